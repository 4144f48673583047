// The customisable view's settings: items, variants, the stored setup, the
// building of the view's content and the context menu.

#include "gui/views/ucustomviewsettings.h"

#include "base/fattributes.h"
#include "base/fattributetable.h"
#include "base/fattributevalue.h"
#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "collect/cmlinkedlist.h"
#include "gui/app/icontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/umenu.h"
#include "gui/dialogs/updatecollector.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uitemplatebuilder.h"
#include "gui/skin/uiwizard.h"
#include "gui/utranslator.h"
#include "gui/views/ucustomview.h"
#include "gui/views/ucustomviewsetup.h"
#include "gui/views/urowcolumnlayout.h"
#include "storage/fdefaultpool.h"
#include "storage/fpreset.h"
#include "storage/fpresetpool.h"
#include "storage/upresetlistvalue.h"

#include <algorithm>
#include <map>
#include <new>

MetaClass UCustomSettingsItem::metaClass ("UCustomSettingsItem", &createFObject<UCustomSettingsItem>, nullptr,
                                          &CmObject::metaClass);
MetaClass UCustomViewSettings::metaClass ("UCustomViewSettings", &createFObject<UCustomViewSettings>, nullptr,
                                          &CmObject::metaClass);

namespace customsettings_detail {

// Both keys name stored data: a changed spelling would no longer find setups already saved. The
// variant lies in the same tree as the entries named after the items.
const char8 kSetupKey[] = "Setup";
const char8 kVariantKey[] = "Variant";
const char8 kSetupTemplate[] = "CustomViewSetup";

FTranslatedString customizeViewText ("Customize View");
FTranslatedString showAllText ("Show All");
FTranslatedString defaultText ("Default");
FTranslatedString setupEntryText ("Setup...");
FTranslatedString setupTitleText ("Setup");

// Ownership 1 makes the list release its entries when they are removed. Code that only reorders
// items must switch it to 0 meanwhile, as restoreItems and moveItems do.
CmLinkedList* newOwningList ()
{
	auto* list = new CmLinkedList;
	list->ownership = 1;
	return list;
}

CmLinkedList* copyList (const CmLinkedList& other)
{
	auto* list = new CmLinkedList (other);
	list->ownership = 1;
	return list;
}

// Attribute keys, template names and conditions are passed on as 8-bit text. The conversion works
// on a copy, so the item's own string stays as it is.
String narrowName (const String& text)
{
	String result (text);
	result.makeNarrow ();
	return result;
}

// "when the view description is loaded": the process-wide builder exists.
UIWizard* loadedBuilder ()
{
	// Only reads the pointer, so the result can be null and callers have to test it.
	return UIWizard::instance;
}

// What the settings answer as a controller themselves: nothing; everything
// goes on to the enclosing controller.
class SettingsController final: public IController
{
public:
	// The owner is a plain pointer. Counting a reference here would keep the settings alive for
	// ever, since they delete this part only in their own destructor.
	explicit SettingsController (UCustomViewSettings* owner) : owner (owner) {}

	tresult queryInterface (const uint8* iid, void** obj) override { return owner->queryInterface (iid, obj); }
	// References on this part are counted on the settings, so whoever holds the controller keeps
	// the settings and with them this part alive.
	uint32 addRef () override { return owner->addRef (); }
	uint32 release () override { return owner->release (); }

	int32 notify (FMessage* message) override
	{
		IController* parent = owner->getParentController ();
		return parent ? parent->notify (message) : 0;
	}
	CmObject* getObject (const char8* name) override
	{
		IController* parent = owner->getParentController ();
		return parent ? parent->getObject (name) : nullptr;
	}
	bool checkCondition (const char8* name) override
	{
		IController* parent = owner->getParentController ();
		// Without an enclosing controller the condition counts as not met.
		return parent && parent->checkCondition (name);
	}
	IController* getController (const char8* name) override
	{
		IController* parent = owner->getParentController ();
		return parent ? parent->getController (name) : nullptr;
	}
	UValue* getValue (const char8* name) override
	{
		IController* parent = owner->getParentController ();
		return parent ? parent->getValue (name) : nullptr;
	}
	bool testCondition (const char8* name) override
	{
		IController* parent = owner->getParentController ();
		return parent && parent->testCondition (name);
	}
	bool setObject (FUnknown* object, const char8* name) override
	{
		IController* parent = owner->getParentController ();
		return parent && parent->setObject (object, name);
	}
	UView* createView (UIViewElement* element, UIDescription* description) override
	{
		IController* parent = owner->getParentController ();
		return parent ? parent->createView (element, description) : nullptr;
	}
	UView* verifyView (UView* view, UIViewElement* element) override
	{
		IController* parent = owner->getParentController ();
		// Without a parent the view comes back unchanged; null here would lose the view that was
		// just built. processView does the same.
		return parent ? parent->verifyView (view, element) : view;
	}
	void templateViewCreated (UView* view, UIViewElement* element) override
	{
		if (IController* parent = owner->getParentController ())
			parent->templateViewCreated (view, element);
	}
	UCustomViewSettings* getOwner () const { return owner; }

	UView* processView (UView* view, UIViewElement* element) override
	{
		IController* parent = owner->getParentController ();
		return parent ? parent->processView (view, element) : view;
	}
	void viewCreated (UView* view, UIViewElement* element) override
	{
		if (IController* parent = owner->getParentController ())
			parent->viewCreated (view, element);
	}

private:
	UCustomViewSettings* owner;
};

// Gives the settings a second interface, for reading and applying their state as an attribute
// tree. It shares the settings' reference count in the same way as SettingsController.
class SettingsStateAccess final: public IPlugStateAccess
{
public:
	explicit SettingsStateAccess (UCustomViewSettings* owner) : owner (owner) {}

	tresult queryInterface (const uint8* iid, void** obj) override { return owner->queryInterface (iid, obj); }
	uint32 addRef () override { return owner->addRef (); }
	uint32 release () override { return owner->release (); }

	// The tree is new and its reference belongs to the caller, who releases it as runCommand does.
	CmObject* getState () override { return owner->createState (); }
	bool setState (CmObject* object) override { return owner->applyState (object); }

private:
	UCustomViewSettings* owner;
};

// The id becomes the entry's tag. On selection the handler gets a "MenuSelect" message, and
// runCommand picks the action by that tag alone.
UCommandMenuItem* newEntry (const char16* title, int32 id, CmObject* handler, CmObject* icon = nullptr)
{
	return new UCommandMenuItem (title, id, handler, icon, UMenuItem::kEnabled);
}

UCommandMenuItem* newSeparator ()
{
	return new UCommandMenuItem (u"~-~", 0, nullptr, nullptr, UMenuItem::kEnabled);
}

} // namespace customsettings_detail

using namespace customsettings_detail;

//------------------------------------------------------------------------------
// UCustomSettingsItem
//------------------------------------------------------------------------------

UCustomSettingsItem::UCustomSettingsItem (const char8* name, const char16* title, const char8* condition,
                                          uint16 flags)
: name (name ? name : ""), title (title ? title : u""), condition (condition ? condition : ""), flags (flags)
{
}

UCustomSettingsItem::UCustomSettingsItem (const UCustomSettingsItem& other)
: CmObject (), name (other.name), alternative (other.alternative), title (other.title),
  condition (other.condition), controller (other.controller), family (other.family), group (other.group),
  index (other.index), flags (other.flags)
{
}

CmObject* UCustomSettingsItem::clone ()
{
	return new UCustomSettingsItem (*this);
}

//------------------------------------------------------------------------------
// UCustomViewSettings: the object
//------------------------------------------------------------------------------

UCustomViewSettings::UCustomViewSettings (const char16* name, const char16* title)
: controllerPart (new SettingsController (this)), statePart (new SettingsStateAccess (this)),
  items (newOwningList ()), variants (newOwningList ()), name (name ? name : u""), title (title ? title : u"")
{
}

// The copy gets parts of its own, because a part points back at its owner; sharing them would send
// calls to the original. The parent controller is not taken along, so no reference is counted for
// it here.
UCustomViewSettings::UCustomViewSettings (const UCustomViewSettings& other)
: CmObject (), controllerPart (new SettingsController (this)), statePart (new SettingsStateAccess (this)),
  items (copyList (*other.items)), variants (copyList (*other.variants)), name (other.name), title (other.title),
  style (other.style), currentVariant (other.currentVariant), view (other.view), layout (other.layout)
{
}

// The view and the layout are borrowed and not released. The two parts have no count of their own,
// so they are deleted directly, through their real types.
UCustomViewSettings::~UCustomViewSettings ()
{
	if (parentController)
		parentController->release ();
	items->release ();
	variants->release ();
	delete static_cast<SettingsController*> (controllerPart);
	delete static_cast<SettingsStateAccess*> (statePart);
}

CmObject* UCustomViewSettings::clone ()
{
	return new UCustomViewSettings (*this);
}

// The two interfaces are answered by separate part objects. The reference is added to the
// settings, and a release through the part comes back to them, so the counts match.
tresult UCustomViewSettings::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IController::iid == iid)
	{
		addRef ();
		*obj = controllerPart;
		return kResultOk;
	}
	if (iid && IPlugStateAccess::iid == iid)
	{
		addRef ();
		*obj = statePart;
		return kResultOk;
	}
	return CmObject::queryInterface (iid, obj);
}

// Recognises the settings' own controller part by its type; null or another controller gives null.
// The result carries no new reference.
UCustomViewSettings* UCustomViewSettings::fromController (IController* controller)
{
	auto* part = dynamic_cast<SettingsController*> (controller);
	return part ? part->getOwner () : nullptr;
}

bool UCustomViewSettings::initialize ()
{
	return true;
}

// Takes over the caller's reference, also when adding fails. The index is the position at the time
// of adding, 2 for the third item; reordering in restoreItems or moveItems does not change it.
void UCustomViewSettings::addItem (UCustomSettingsItem* item)
{
	if (!item)
		return;
	item->index = static_cast<int16> (items->getCount ());
	if (!items->add (item))
		item->release ();
}

void UCustomViewSettings::addVariant (UCustomSettingsItem* item)
{
	if (item && !variants->add (item))
		item->release ();
}

int32 UCustomViewSettings::countItems () const
{
	return items->getCount ();
}

int32 UCustomViewSettings::countVariants () const
{
	return variants->getCount ();
}

// Any index is allowed. runCommand relies on this, as its command range can be larger than the
// number of items.
UCustomSettingsItem* UCustomViewSettings::getItem (int32 index) const
{
	if (index < 0 || index >= items->getCount ())
		return nullptr;
	return static_cast<UCustomSettingsItem*> (items->at (index));
}

UCustomSettingsItem* UCustomViewSettings::getVariant (int32 index) const
{
	if (index < 0 || index >= variants->getCount ())
		return nullptr;
	return static_cast<UCustomSettingsItem*> (variants->at (index));
}

int32 UCustomViewSettings::indexOfItem (UCustomSettingsItem* item) const
{
	return item ? items->indexOfIdentical (item) : -1;
}

// The new parent is referenced before the old one is released, because both can be the same
// object: the view's destructor passes the current parent back in. View and layout are kept
// without a reference.
void UCustomViewSettings::attachView (UCustomView* newView, IController* newParent, URowColumnLayout* newLayout)
{
	view = newView;
	layout = newLayout;
	if (newParent)
		newParent->addRef ();
	if (parentController)
		parentController->release ();
	parentController = newParent;
}

// Items are searched before variants, so an item wins over a variant of the same name.
UCustomSettingsItem* UCustomViewSettings::findItem (const char8* wanted) const
{
	if (!wanted)
		return nullptr;
	for (CmLinkedList* list : {items, variants})
		for (int32 i = 0; i < list->getCount (); i++)
		{
			auto* item = static_cast<UCustomSettingsItem*> (list->at (i));
			if (item->name == ConstString (wanted))
				return item;
		}
	return nullptr;
}

//------------------------------------------------------------------------------
// The stored setup
//------------------------------------------------------------------------------

bool UCustomViewSettings::storeItems (FAttributes* attributes)
{
	if (!attributes)
		return false;
	// Each item gets a subtree under its narrowed name. With A, B and C, where B is hidden, A
	// stores order 0, B order 1 and the hidden mark, and C order 2. A shown item has no mark,
	// which restoreItems reads as shown.
	for (int32 i = 0; i < items->getCount (); i++)
	{
		UCustomSettingsItem* item = getItem (i);
		auto* tree = new (std::nothrow) FAttributes;
		if (!tree)
			return false;
		if (item->isHidden ())
			tree->setInt64 ("Hidden", 1);
		tree->setInt64 ("Order", i);
		String key (narrowName (item->name));
		if (!attributes->setObject (key.text8 (), tree, true))
			return false;
	}
	return true;
}

// Applies the hidden flags item by item, but the order only as a whole. It needs a subtree and a
// distinct order for each item and no fixed item moved; otherwise the present order stays.
void UCustomViewSettings::restoreItems (FAttributes* attributes)
{
	if (!attributes)
		return;
	// The slots by stored order; a map, so that an order far beyond the
	// items costs no room.
	std::map<int64, UCustomSettingsItem*> slots;
	int32 position = 0;
	bool complete = true;
	bool unchanged = true;
	for (int32 i = 0; i < items->getCount (); i++)
	{
		UCustomSettingsItem* item = getItem (i);
		String key (narrowName (item->name));
		FAttributes* tree = attributes->getSubAttributes (key.text8 ());
		if (!tree)
		{
			complete = false;
			continue;
		}
		int64 hidden = 0;
		// A fixed item is shown even if the stored setup says hidden.
		item->setHidden (tree->getInt64 ("Hidden", hidden) && hidden > 0 && !item->isFixed ());

		int64 order = 0;
		if (!tree->getInt64 ("Order", order))
			complete = false;
		else
		{
			if (order < 0)
				order = 0;
			// The map keeps the first item of an order. Stored orders 0, 0 and 1 therefore make
			// the setup incomplete, and no item is moved. A negative order was raised to 0 before
			// and can collide in the same way.
			if (!slots.emplace (order, item).second)
				complete = false;
			if (order != position)
			{
				unchanged = false;
				if (item->isFixed ())
					complete = false;
			}
		}
		position++;
	}
	// Stored orders 2, 0 and 1 for A, B and C give B, C, A, as the map runs through its keys in
	// rising order. Gaps between the orders do no harm.
	if (complete && !unchanged)
	{
		// The items are moved, not released.
		items->ownership = 0;
		items->removeAll ();
		items->ownership = 1;
		for (const auto& slot : slots)
			items->add (slot.second);
	}
	// A restored item setup shows the items and not a variant; restoreSetup sets the stored
	// variant after this call.
	currentVariant = -1;
}

// Settings without a name have no place in the default pool and keep what they were made with, as
// they do when nothing is stored yet.
void UCustomViewSettings::restoreSetup ()
{
	if (name.isEmpty ())
		return;
	String group (narrowName (name));
	CmObject* stored = FDefaultPool::instance ()->getObject (group.text8 (), kSetupKey, "FAttributes", 0);
	if (!stored)
		return;
	auto* tree = static_cast<FAttributes*> (stored);
	restoreItems (tree);
	int64 variant = -1;
	// Has to come after restoreItems, which sets the variant to -1.
	if (tree->getInt64 (kVariantKey, variant))
		currentVariant = static_cast<int16> (variant);
}

// The counterpart of restoreSetup, run when the served view is destroyed. The variant is stored
// even when it is -1, which stands for showing the items.
void UCustomViewSettings::storeSetup ()
{
	if (name.isEmpty ())
		return;
	auto* tree = new (std::nothrow) FAttributes;
	if (!tree)
		return;
	storeItems (tree);
	tree->setInt64 (kVariantKey, currentVariant);
	String group (narrowName (name));
	FDefaultPool::instance ()->setObject (group.text8 (), kSetupKey, tree, 0);
}

// Holds the items' order and hidden flags but not the variant, so applying a state leads back to
// the items. The caller owns the tree; null means that it could not be filled.
FAttributes* UCustomViewSettings::createState ()
{
	auto* tree = new (std::nothrow) FAttributes;
	if (tree && !storeItems (tree))
	{
		tree->release ();
		return nullptr;
	}
	return tree;
}

// Refuses null and objects of another class without changing anything. Listeners are told last,
// when the view already shows the new state; the holder keeps the settings alive until then.
bool UCustomViewSettings::applyState (CmObject* object)
{
	if (!object || !object->isKindOf ("FAttributes"))
		return false;
	TRefHolder<UCustomViewSettings> hold (this);
	restoreItems (static_cast<FAttributes*> (object));
	rebuildView ();
	notifyChange (1);
	return true;
}

//------------------------------------------------------------------------------
// Building the view
//------------------------------------------------------------------------------

bool UCustomViewSettings::isItemAvailable (UCustomSettingsItem* item)
{
	// An item without a condition is available even without a builder; one with a condition is
	// not. Conditions are evaluated with the controller part, which passes questions on to the
	// enclosing controller.
	if (!item || item->condition.isEmpty ())
		return true;
	UIWizard* builder = UIWizard::getInstance ();
	String condition (narrowName (item->condition));
	return builder && builder->evaluateCondition (condition.text8 (), controllerPart);
}

UView* UCustomViewSettings::createItemView (UCustomSettingsItem* item, IController* controller)
{
	UIWizard* builder = UIWizard::getInstance ();
	if (!item || !builder)
		return nullptr;
	// The item can name a sub-controller for its view. If the enclosing controller does not know
	// it, the view is built with the controller that was passed in.
	if (!item->controller.isEmpty () && controller)
	{
		String subName (narrowName (item->controller));
		if (IController* sub = controller->getController (subName.text8 ()))
			controller = sub;
	}
	String templateName (narrowName (item->name));
	UView* built = builder->createViewFromTemplate (templateName.text8 (), controller, 0);
	// The alternative is a second template name, tried only when the first gives no view.
	if (!built && !item->alternative.isEmpty ())
	{
		String alternative (narrowName (item->alternative));
		built = builder->createViewFromTemplate (alternative.text8 (), controller, 0);
	}
	return collapseSingleChildView (built);
}

void UCustomViewSettings::buildItemViews ()
{
	if (!view || !layout)
		return;
	// Keeps the layout quiet while the views are added one by one; a single pass at the end
	// arranges them all.
	layout->setBusy (true);
	Rect u;
	bool first = true;
	for (int32 i = 0; i < items->getCount (); i++)
	{
		UCustomSettingsItem* item = getItem (i);
		if (item->isHidden () || !isItemAvailable (item))
			continue;
		UView* itemView = createItemView (item, controllerPart);
		if (!itemView)
			continue;
		URect r;
		itemView->getSize (r);
		// Each view starts where the area used so far ends. In a row, a first item from 0 to 50
		// puts the next at 50; if that is 30 wide, the area then ends at 80. In a column the
		// bottom edge counts instead.
		Point origin = (style & kVertical) ? Point (u.left, u.bottom) : Point (u.right, u.top);
		r.rect.moveTo (origin);
		itemView->setFrame (r, true);
		view->addView (itemView);
		// The first frame replaces the starting rectangle instead of being joined with it, so the
		// empty rectangle does not widen the area.
		if (first)
			u = itemView->getFrame ().rect;
		else
		{
			const Rect& f = itemView->getFrame ().rect;
			u = Rect (std::min (u.left, f.left), std::min (u.top, f.top), std::max (u.right, f.right),
			          std::max (u.bottom, f.bottom));
		}
		first = false;
	}
	layout->setBusy (false);
	layout->layout (view);
}

// Does nothing here. rebuildView calls it once the new content is in place, before it invalidates
// the view.
void UCustomViewSettings::viewsBuilt () {}

// Tells the enclosing controller which content comes next: the names of the items not hidden, or
// the name of the one variant. Conditions are not tested, so an item can be named although
// buildItemViews leaves it out.
void UCustomViewSettings::sendResetState ()
{
	if (!loadedBuilder () || !parentController || !view)
		return;
	TRefHolder<FMessage> message (new FMessage ("Reset State"), false);
	message->setObject ("Parent", view, false);
	auto* names = new (std::nothrow) FAttributes;
	if (names)
	{
		if (currentVariant < 0)
		{
			for (int32 i = 0; i < items->getCount (); i++)
				if (!getItem (i)->isHidden ())
					names->addToStringList ("Names", getItem (i)->name.text16 (), true);
		}
		else if (UCustomSettingsItem* variant = getVariant (currentVariant))
			names->addToStringList ("Names", variant->name.text16 (), true);
		message->setObject ("Current Custom Item Names", names, true);
	}
	parentController->notify (message);
}

// Replaces the whole content from the current order, hidden flags and variant, so callers change
// these first. Without a view it does nothing.
void UCustomViewSettings::rebuildView ()
{
	if (!view)
		return;
	// Removing views and notifying the controller can drop references, so the settings and the
	// view are both held to the end.
	TRefHolder<UCustomViewSettings> hold (this);
	TRefHolder<UCustomView> holdView (view);
	// Sent while the old subviews still exist.
	sendResetState ();
	{
		UpdateCollector collector (view, false);
		view->removeAllViews ();
		// Settings that have only variants would show nothing at -1, so the first variant is
		// taken.
		if (items->getCount () == 0 && currentVariant < 0)
			currentVariant = 0;
		if (currentVariant < 0)
			buildItemViews ();
		else if (UCustomSettingsItem* variant = getVariant (currentVariant))
		{
			if (UView* variantView = createItemView (variant, controllerPart))
			{
				// The view takes the variant's size and keeps its top left corner: at 10, 20 with
				// a variant 200 wide and 50 high it reaches to 210, 70. Going through the parent
				// lets that one lay out its children again.
				URect r (view->getFrame ());
				r.rect.right = r.rect.left + variantView->getFrame ().rect.getWidth ();
				r.rect.bottom = r.rect.top + variantView->getFrame ().rect.getHeight ();
				if (UView* parent = view->getParent ())
					parent->setSubviewFrame (view, r, false);
				else
					view->setFrame (r, false);
				view->addView (variantView);
			}
		}
		viewsBuilt ();
	}
	view->invalid ();
	// Comes after the content is complete, as the window takes its size from its subviews.
	if (style & kSizeWindow)
		if (UWindow* window = view->getWindow ())
			window->sizeToSubviews (0, 0);
}

void UCustomViewSettings::showItem (UCustomSettingsItem* item, bool show, bool broadcast)
{
	if (!item)
		return;
	if (!show)
	{
		if (!item->isHidden ())
		{
			// The last item still shown cannot be hidden, or the view would be empty. The call
			// then ends without a message to the family and without a rebuild.
			int32 shown = 0;
			for (int32 i = 0; i < items->getCount (); i++)
				if (!getItem (i)->isHidden ())
					shown++;
			if (shown == 1)
				return;
		}
		item->setHidden (true);
	}
	else
		item->setHidden (false);
	// Broadcast is true for a choice in the menu and false for a received family message;
	// otherwise each receiver would post again and the messages would never end.
	if (broadcast && !item->family.isEmpty ())
		postFamilyMessage (item->family, show);
	rebuildView ();
}

// Posts to the custom views of all desktop windows, the sender's own included, so other items of
// the same family in that view follow too. The name is made wide because the receiver compares it
// with wide text.
void UCustomViewSettings::postFamilyMessage (const String& family, bool show)
{
	if (!gDesktop || !gMessenger)
		return;
	String familyName (family);
	familyName.makeWide ();
	for (int32 w = 0; w < gDesktop->countWindows (); w++)
	{
		UWindow* window = gDesktop->getWindow (w);
		if (!window)
			continue;
		CmLinkedList found;
		// The list only borrows the views, so it must not release them when it goes.
		found.ownership = 0;
		window->collectViewsOfClass ("UCustomView", found, true);
		for (int32 i = 0; i < found.getCount (); i++)
		{
			auto* message = new (std::nothrow) FMessage ("ShowFamliyItems");
			if (!message)
				return;
			message->setString ("FamilyName", familyName.text16 ());
			message->setInt64 ("Show", show ? 1 : 0);
			gMessenger->post (found.at (i), message);
		}
	}
}

// Supplies no icon. buildMenu ignores the result and uses the icon pointer, so null gives an entry
// without one.
bool UCustomViewSettings::getItemIcon (UCustomSettingsItem*, CmObject*& icon)
{
	icon = nullptr;
	return false;
}

//------------------------------------------------------------------------------
// The context menu and its commands
//------------------------------------------------------------------------------

bool UCustomViewSettings::anyListedItemHidden ()
{
	// Uses the same tests as buildMenu, so only items that have an entry in the menu can enable
	// "Show All".
	for (int32 i = 0; i < items->getCount (); i++)
	{
		UCustomSettingsItem* item = getItem (i);
		if (!item->isFixed () && isItemAvailable (item) && item->isHidden ())
			return true;
	}
	return false;
}

// Builds the menu afresh at each call from the present state; check marks and enabled entries are
// not updated later. The caller owns the result.
UMenu* UCustomViewSettings::buildMenu ()
{
	auto* menu = new UMenu (customizeViewText.get (), UMenuItem::kEnabled, nullptr);
	for (int32 i = 0; i < items->getCount (); i++)
	{
		UCustomSettingsItem* item = getItem (i);
		if (item->isFixed () || !isItemAvailable (item))
			continue;
		CmObject* icon = nullptr;
		getItemIcon (item, icon);
		String itemTitle (item->title);
		itemTitle.makeWide ();
		// The tag carries the item's position in the full list, including those skipped. With the
		// first item fixed, the first entry has kFirstItemCommand + 1, and runCommand finds the
		// right item by subtracting.
		UCommandMenuItem* entry = newEntry (itemTitle.text16 (), kFirstItemCommand + i, this, icon);
		// While a variant is shown no item is checked, whatever its hidden flag says.
		if (currentVariant < 0 && !item->isHidden ())
			entry->setChecked (true);
		menu->appendItem (entry);
	}
	if (items->getCount () > 0)
	{
		menu->appendItem (newSeparator ());
		UCommandMenuItem* showAll = newEntry (showAllText.get (), kShowAllCommand, this);
		showAll->setEnabled (anyListedItemHidden () || currentVariant >= 0);
		menu->appendItem (showAll);
		menu->appendItem (newEntry (defaultText.get (), kDefaultCommand, this));
	}
	if (variants->getCount () > 0)
	{
		if (menu->countItems () > 0)
			menu->appendItem (newSeparator ());
		for (int32 i = 0; i < variants->getCount (); i++)
		{
			String variantTitle (getVariant (i)->title);
			variantTitle.makeWide ();
			UCommandMenuItem* entry = newEntry (variantTitle.text16 (), kFirstVariantCommand + i, this);
			if (i == currentVariant)
				entry->setChecked (true);
			menu->appendItem (entry);
		}
	}
	if (!name.isEmpty () && FPresetPool::instance ()->hasPresetList (name, 0))
	{
		FPresetList* list = FPresetPool::instance ()->getPresetList (name, 0, nullptr);
		const int32 count = list ? list->countPresets (false) : 0;
		if (count > 0)
		{
			menu->appendItem (newSeparator ());
			// Ends at the last id of the preset range, so that a long list cannot reach into the
			// ids of other commands.
			for (int32 i = 0; i < count && i <= kLastPresetCommand - kFirstPresetCommand; i++)
			{
				const char16* presetName = list->getPresetName (i);
				menu->appendItem (newEntry (presetName ? presetName : u"", kFirstPresetCommand + i, this));
			}
		}
	}
	UIWizard* builder = loadedBuilder ();
	// The setup entry appears only if the loaded description has the template that its dialog is
	// built from.
	if (builder && builder->getDescription ()->findTemplate (kSetupTemplate))
	{
		menu->appendItem (newSeparator ());
		menu->appendItem (newEntry (setupEntryText.get (), kSetupCommand, this));
	}
	return menu;
}

// The point is in the view's coordinates and is converted for the menu. The settings are held
// because a command chosen in the menu may release the last other reference to them.
void UCustomViewSettings::popupMenu (const UPoint& where)
{
	UMenu* menu = buildMenu ();
	UPoint screen (where);
	if (view)
		view->localToScreen (screen);
	TRefHolder<UCustomViewSettings> hold (this);
	menu->popup (screen);
	menu->release ();
}

void UCustomViewSettings::runCommand (UMenuItem* menuItem)
{
	if (menuItem)
		runCommand (menuItem->getTag ());
}

// The id ranges must not overlap, as the first match wins. Positions are found by subtracting the
// first id of the range, and the holder covers commands that rebuild the view.
void UCustomViewSettings::runCommand (int32 id)
{
	TRefHolder<UCustomViewSettings> hold (this);
	if (id >= kFirstItemCommand && id <= kLastItemCommand)
	{
		currentVariant = -1;
		if (UCustomSettingsItem* item = getItem (id - kFirstItemCommand))
			showItem (item, item->isHidden (), true);
	}
	else if (id == kShowAllCommand)
	{
		// Only this view is changed; unlike a single item's command, this one posts no family
		// message.
		currentVariant = -1;
		for (int32 i = 0; i < items->getCount (); i++)
			getItem (i)->setHidden (false);
		rebuildView ();
	}
	else if (id >= kFirstVariantCommand && id <= kLastVariantCommand)
	{
		// An id beyond the variants keeps the current choice.
		if (getVariant (id - kFirstVariantCommand))
			currentVariant = static_cast<int16> (id - kFirstVariantCommand);
		rebuildView ();
	}
	else if (id == kDefaultCommand)
	{
		// Asks the description for new settings of the same name and applies their state here,
		// which brings back its order and hidden flags. The new settings serve only as the source
		// and are released at the end.
		UIWizard* builder = UIWizard::getInstance ();
		String key (narrowName (name));
		UCustomViewSettings* fresh = builder ? builder->getDescription ()->getCustomSettings (key.text8 ()) : nullptr;
		if (!fresh)
			return;
		if (FAttributes* tree = fresh->createState ())
		{
			applyState (tree);
			tree->release ();
		}
		fresh->release ();
	}
	else if (id >= kFirstPresetCommand && id <= kLastPresetCommand)
	{
		if (name.isEmpty ())
			return;
		FPresetList* list = FPresetPool::instance ()->getPresetList (name, 0, nullptr);
		// A missing list or preset gives null, which applyState refuses.
		if (CmObject* preset = list ? list->getPresetObject (id - kFirstPresetCommand) : nullptr)
			applyState (preset);
	}
	else if (id == kSetupCommand)
	{
		auto* setup = new (std::nothrow) UCustomViewSetupController (kSetupTemplate, this);
		if (!setup)
			return;
		setup->runDialog (0x2000, setupTitleText.get (), nullptr);
		setup->release ();
	}
}

// Moves the listed items next to the anchor and keeps their order in the list. For A B C D with
// anchor B and the list D, A, moving after gives B D A C and moving before gives D A B C. The view
// is not rebuilt here.
void UCustomViewSettings::moveItems (UCustomSettingsItem* anchor, CmContainer& list, bool after)
{
	if (!anchor || indexOfItem (anchor) < 0)
		return;
	// The items are moved, not released.
	items->ownership = 0;
	UCustomSettingsItem* previous = anchor;
	for (int32 i = 0; i < list.getCount (); i++)
	{
		auto* item = static_cast<UCustomSettingsItem*> (list.at (i));
		// The anchor stays where it is, as the others are placed by it. Objects that are not among
		// the items are passed over, so nothing foreign gets into the owning list.
		if (item == anchor || indexOfItem (item) < 0)
			continue;
		items->removeIdentical (item);
		if (after)
		{
			items->insertAfter (previous, item);
			// The next item goes behind this one; inserting each directly behind the anchor would
			// reverse their order.
			previous = item;
		}
		else
			items->insertBefore (anchor, item);
	}
	items->ownership = 1;
}

void UCustomViewSettings::moveBefore (UCustomSettingsItem* anchor, CmContainer& list)
{
	moveItems (anchor, list, false);
}

void UCustomViewSettings::moveAfter (UCustomSettingsItem* anchor, CmContainer& list)
{
	moveItems (anchor, list, true);
}

// The view calls this when it leaves its window. Without an enclosing controller or a loaded
// builder nothing is sent.
void UCustomViewSettings::sendCloseState ()
{
	if (!parentController || !loadedBuilder ())
		return;
	TRefHolder<FMessage> message (new FMessage ("Close State"), false);
	parentController->notify (message);
}

//------------------------------------------------------------------------------
// Messages
//------------------------------------------------------------------------------

int32 UCustomViewSettings::handleMessage (FMessage* message)
{
	if (!message)
		return 0;
	// The settings are the handler of the menu entries made in newEntry, so a choice arrives here.
	// The message counts as handled even if it carries no menu item.
	if (message->isMessage ("MenuSelect"))
	{
		CmObject* object = message->getObject ("MenuItem");
		if (object && object->isKindOf ("UMenuItem"))
			runCommand (static_cast<UMenuItem*> (object));
		return 1;
	}
	if (message->isMessage ("MenuCanSelect"))
		return 100;  // the state the menu was built with
	if (message->isMessage ("ShowFamliyItems"))
	{
		const char16* family = message->getString ("FamilyName");
		if (!family)
			return 1;
		// Only the 64-bit value 1 shows; anything else, a text "1" included,
		// hides.
		FAttributeValue* value = message->getValues ().find ("Show");
		const bool show = value && value->getType () == FAttributeValue::kInteger && value->getInt () == 1;
		String wanted (family);
		for (int32 i = 0; i < items->getCount (); i++)
		{
			// Both names are wide when compared. Items without a family are skipped, so an empty
			// family name in the message matches nothing.
			UCustomSettingsItem* item = getItem (i);
			String itemFamily (item->family);
			itemFamily.makeWide ();
			if (!itemFamily.isEmpty () && itemFamily == wanted)
				showItem (item, show, false);
		}
		return 1;
	}
	return CmObject::handleMessage (message);
}
