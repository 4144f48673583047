/*
 * Builds a window from a list of described parts around a centre, and lets the user show or hide
 * the switchable ones. The controller makes a show value and a title value for each such part and
 * writes the show name into the description's item; that name is the link between check boxes,
 * stored state and views. When the view is first attached, it nests the parts in extensible views,
 * each driven by its show value. The show states are read from the default pool on construction
 * and written back on destruction. The controller must have made its values before the view is
 * built.
 */
#include "gui/dialogs/uwindowcomposer.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fstring.h"
#include "gui/app/utextvalue.h"
#include "gui/app/uvalue.h"
#include "gui/dialogs/uwindowcomposerdescription.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uitemplatebuilder.h"
#include "gui/skin/uiwizard.h"
#include "gui/views/uextensibleview.h"
#include "storage/fdefaultpool.h"

#include <vector>

MetaClass UWindowComposerController::metaClass ("UWindowComposerController", nullptr, nullptr,
                                                &FController::metaClass);
MetaClass UWindowComposerView::metaClass ("UWindowComposerView", nullptr, nullptr, &UView::metaClass);

namespace windowcomposer_local {

constexpr uint32 kSideMask = 0x1F;
// One key serves two purposes: the entry in the pool and the name under which the context knows
// the controller, which is also the controller name used in the template below.
constexpr const char8* kStateKey = "window-composer";
constexpr uint32 kBuilt = 0x1;

// The check boxes are laid out like the window: top, then left and right, then bottom. Each loop
// tries names such as show-left0 and show-left1 and keeps those for which testCondition finds a
// value, so these names must match the ones made in createValues.
const char8* const kTemplateText =
    "<template name=\"WindowComposer\"> <controller name=\"window-composer\"> <font name=\"smalldata\" "
    "color=\"black50\"> <rowcol style=\"vertical|equalsize|table\" spacing=\"20,20,0,0\"> <rowcol "
    "style=\"horizontal|equalsize\"> <view /> <rowcol style=\"vertical|equalsize\" spacing=\"0,0,8,0\"> <for "
    "variable=\"[i]\" range=\"0,10\" condition=\"show-top[i]\"> <checkbox name=\"show-top[i]\" "
    "title-value=\"title-top[i]\" bitmap=\"bmCheckBox\"/> </for> </rowcol> <view /> </rowcol> <rowcol "
    "style=\"horizontal|equalsize\"> <rowcol style=\"vertical|equalsize\" spacing=\"0,0,8,0\"> <for "
    "variable=\"[i]\" range=\"0,10\" condition=\"show-left[i]\"> <checkbox name=\"show-left[i]\" "
    "title-value=\"title-left[i]\" bitmap=\"bmCheckBox\"/> </for> </rowcol> <view /> <rowcol "
    "style=\"vertical|equalsize\" spacing=\"0,0,8,0\"> <for variable=\"[i]\" range=\"0,10\" "
    "condition=\"show-right[i]\"> <checkbox name=\"show-right[i]\" title-value=\"title-right[i]\" "
    "bitmap=\"bmCheckBox\"/> </for> </rowcol> </rowcol> <rowcol style=\"horizontal|equalsize\"> <view /> "
    "<rowcol style=\"vertical|equalsize\" spacing=\"0,0,8,0\"> <for variable=\"[i]\" range=\"0,10\" "
    "condition=\"show-bottom[i]\"> <checkbox name=\"show-bottom[i]\" title-value=\"title-bottom[i]\" "
    "bitmap=\"bmCheckBox\"/> </for> </rowcol> <view /> </rowcol> </rowcol> </font> </controller> </template>";

// The position in kSides is also the index into the counters in createValues and the lists in
// build, so changing the order changes how the parts are nested. The name becomes part of the
// value names.
struct Side
{
	uint32 bit;
	const char8* name;
};

// In the order the build takes the side lists.
constexpr Side kSides[] = {{UWindowComposerItem::kLeft, "left"},
                           {UWindowComposerItem::kRight, "right"},
                           {UWindowComposerItem::kTop, "top"},
                           {UWindowComposerItem::kBottom, "bottom"}};

// The side of an item with exactly one side bit; -1 for the centre, several
// sides or none.
int32 sideIndex (const UWindowComposerItem& item)
{
	// The comparison is with the whole masked value, so an item marked both left and top matches
	// no entry.
	uint32 side = item.location & kSideMask;
	for (int32 i = 0; i < 4; i++)
		if (side == kSides[i].bit)
			return i;
	return -1;
}

FAttributes* asAttributes (FUnknown* unknown)
{
	// Null and objects of another class both give null, so callers need a single test.
	CmObject* object = unknown ? castToCmObject (unknown) : nullptr;
	return object && object->isKindOf ("FAttributes", true) ? static_cast<FAttributes*> (object) : nullptr;
}

UIWizard* mainBuilder ()
{
	return UIWizard::getInstance ();
}

bool templateExists (UIWizard* builder, const String& name)
{
	UIDescription* description = builder ? builder->getDescription () : nullptr;
	return description && !name.isEmpty () && description->findTemplate (name.text8 ()) != nullptr;
}

} // namespace windowcomposer_local

using namespace windowcomposer_local;

//------------------------------------------------------------------------------
// UWindowComposerController
//------------------------------------------------------------------------------
UWindowComposerController::UWindowComposerController (UWindowComposerDescription* description, IController* context)
: description (description)
, context (context)
, values (new UValueContainer)
{
	// The description is counted because the destructor still needs its items and storage ID.
	if (description)
		description->addRef ();
	// The text is added only when the skin has no template of that name, so a skin's own layout is
	// kept and a second controller adds nothing.
	if (UIWizard* builder = mainBuilder ())
		if (UIDescription* skin = builder->getDescription ())
			if (!skin->findTemplate (kTemplateName))
				builder->addDescriptionText (kTemplateText);
	// The values must exist before the stored state is read, because restoreFrom skips items
	// without one.
	createValues ();
	if (description && !description->getStorageID ().isEmpty ())
	{
		CmObject* stored = FDefaultPool::instance ()->getObject (description->getStorageID ().text8 (), kStateKey,
		                                                         "FAttributes", 0);
		if (FAttributes* attributes = asAttributes (stored))
			restoreFrom (*attributes);
	}
	// Registered last, when values and restored states are complete for whoever asks the context.
	if (context)
		context->setObject (asController (), kStateKey);
}

UWindowComposerController::~UWindowComposerController ()
{
	// The states have to be saved before the values are released below. Without a storage ID
	// nothing is kept.
	if (description && !description->getStorageID ().isEmpty ())
	{
		auto* attributes = new FAttributes;
		storeInto (*attributes);
		// The pool adopts the attributes.
		if (!FDefaultPool::instance ()->setObject (description->getStorageID ().text8 (), kStateKey, attributes, 0))
			attributes->release ();
	}
	// A check box may keep a value alive: it must not tell a gone controller.
	for (int32 i = 0; i < values->countValues (); i++)
		if (UValue* value = values->getValueAt (i))
			value->removeDependent (this);
	values->release ();
	if (description)
		description->release ();
}

tresult UWindowComposerController::queryInterface (const uint8* iid, void** obj)
{
	// The caller receives a counted pointer, as the interface rules demand; other interfaces are
	// left to the base class.
	if (iid && obj && IPersistentState::iid == iid)
	{
		addRef ();
		*obj = static_cast<IPersistentState*> (this);
		return kResultOk;
	}
	return FController::queryInterface (iid, obj);
}

CmObject* UWindowComposerController::clone ()
{
	// The copy runs the whole constructor: it takes its states from the defaults and the pool, not
	// from this controller's current values, and registers itself with the same context.
	return new UWindowComposerController (description, context);
}

void UWindowComposerController::createValues ()
{
	if (!description)
		return;
	int32 counts[4] = {0, 0, 0, 0};
	for (int32 i = 0; i < description->countItems (); i++)
	{
		UWindowComposerItem* item = description->getItem (i);
		if (!item || !item->isSwitchable ())
			continue;
		// Parts in the centre, or with no single side, get no value and so no check box.
		int32 side = sideIndex (*item);
		if (side < 0)
			continue;
		// Numbers run separately for each side. Switchable items left, left, top become
		// show-left0, show-left1 and show-top0; items that are not switchable use up no number.
		int32 number = counts[side]++;
		String showName, titleName;
		showName.printf ("show-%s%d", kSides[side].name, number);
		titleName.printf ("title-%s%d", kSides[side].name, number);
		item->showName.assign (showName);

		// Passing the present count as the position appends the value.
		UValue* show = values->addPlainValue (nullptr, values->countValues (), showName.text8 ());
		if (!show)
			continue;
		// The default is set before this controller becomes a dependent, so it does not pass
		// through the exclusive rule in objectChanged.
		if (item->style & UWindowComposerItem::kDefaultShow)
			show->setIntValue (1);
		show->addDependent (this);
		if (UValue* title = values->addStringValue (nullptr, values->countValues (), titleName.text8 ()))
			static_cast<UStringValue*> (title)->setString (item->title.text16 ());
	}
}

UValue* UWindowComposerController::getShowValue (UWindowComposerItem* item)
{
	// Null tells the caller that the part cannot be switched; build hands that on to the
	// extensible view.
	if (!item || item->showName.isEmpty ())
		return nullptr;
	return values->getValue (item->showName.text8 ());
}

UValue* UWindowComposerController::getValue (const char8* name)
{
	return values->getValue (name);
}

bool UWindowComposerController::testCondition (const char8* name)
{
	// A condition holds when a value of that name exists, whatever its state, so a hidden part
	// still gets its check box.
	return values->getValue (name) != nullptr;
}

int32 UWindowComposerController::notify (FMessage* message)
{
	return values->notify (message);
}

void UWindowComposerController::storeInto (FAttributes& attributes)
{
	for (int32 i = 0; description && i < description->countItems (); i++)
	{
		UWindowComposerItem* item = description->getItem (i);
		if (!item || !item->isSwitchable ())
			continue;
		// The show name is the key, so stored states follow the numbering: if switchable items on
		// a side are added or reordered, a state can land on another item.
		if (UValue* show = getShowValue (item))
			attributes.setInt64 (item->showName.text8 (), show->getIntValue ());
	}
}

void UWindowComposerController::restoreFrom (FAttributes& attributes)
{
	for (int32 i = 0; description && i < description->countItems (); i++)
	{
		UWindowComposerItem* item = description->getItem (i);
		if (!item || !item->isSwitchable ())
			continue;
		UValue* show = getShowValue (item);
		int32 state = 0;
		// An item without a stored entry keeps its default. Since this controller already depends
		// on the values, a restored state can also trigger the exclusive rule.
		if (show && attributes.getLong (item->showName.text8 (), state))
			show->setIntValue (state);
	}
}

tresult UWindowComposerController::storeState (FUnknown* unknown)
{
	FAttributes* attributes = asAttributes (unknown);
	// Anything but attributes is refused before a state is touched.
	if (!attributes)
		return kInvalidArgument;
	storeInto (*attributes);
	return kResultOk;
}

tresult UWindowComposerController::restoreState (FUnknown* unknown)
{
	FAttributes* attributes = asAttributes (unknown);
	if (!attributes)
		return kInvalidArgument;
	restoreFrom (*attributes);
	return kResultOk;
}

void UWindowComposerController::objectChanged (CmObject* object, int32 message)
{
	// A value going away tells its dependents while the container is
	// releasing it: it must not be looked up.
	if (message == UValue::kDestroyed || !description)
		return;
	// The sender is found by identity and turned into its name, because the items know their
	// values by name alone.
	const char8* name = nullptr;
	for (int32 i = 0; i < values->countValues () && !name; i++)
		if (values->getValueAt (i) == object)
			name = values->getNameAt (i);
	if (!name)
		return;
	UWindowComposerItem* changed = nullptr;
	for (int32 i = 0; i < description->countItems () && !changed; i++)
	{
		UWindowComposerItem* item = description->getItem (i);
		if (item && !item->showName.isEmpty () && item->showName == ConstString (name))
			changed = item;
	}
	UValue* show = getShowValue (changed);
	// Only switching on matters. Switching off leaves the others alone, so a whole exclusive group
	// may be hidden.
	if (!changed || !show || show->getIntValue () == 0 || changed->exclusive.isEmpty ())
		return;
	// With A, B and C in one group and A just shown, B and C are set to 0. Notifications that
	// follow from this end at the zero test above, so the calls do not go round in circles.
	for (int32 i = 0; i < description->countItems (); i++)
	{
		UWindowComposerItem* other = description->getItem (i);
		if (!other || other == changed || !(other->exclusive == changed->exclusive))
			continue;
		if (UValue* otherShow = getShowValue (other))
			otherShow->setIntValue (0);
	}
}

uint32 UWindowComposerController::getExtensibleStyle (const UWindowComposerItem& item)
{
	// Translates the item's flags into those of the extensible view. The side must stand alone
	// here too; a combination adds no side flag.
	uint32 result = UExtensibleView::kNoDefaultSize;
	switch (item.location & kSideMask)
	{
		case UWindowComposerItem::kTop: result |= UExtensibleView::kTop; break;
		case UWindowComposerItem::kLeft: result |= UExtensibleView::kLeft; break;
		case UWindowComposerItem::kRight: result |= UExtensibleView::kRight; break;
		case UWindowComposerItem::kBottom: result |= UExtensibleView::kBottom; break;
		default: break;
	}
	if (item.style & UWindowComposerItem::kSizable)
		result |= UExtensibleView::kSeparatorBeneathExtension | UExtensibleView::kSeparator;
	bool resize = (item.style & UWindowComposerItem::kResize) != 0;
	bool invert = (item.style & UWindowComposerItem::kAttachInvert) != 0;
	if (resize)
		result |= invert ? (UExtensibleView::kResize | UExtensibleView::kInverse) : UExtensibleView::kResize;
	else if (invert)
		result |= UExtensibleView::kInverse;
	// Only a part that can be both resized and hidden has an extension worth remembering. A
	// switchable, sizable left part gets kNoDefaultSize, kLeft, both separator flags and
	// kRememberExtension.
	if (item.isSwitchable () && (item.style & UWindowComposerItem::kSizable))
		result |= UExtensibleView::kRememberExtension;
	return result;
}

//------------------------------------------------------------------------------
// UWindowComposerView
//------------------------------------------------------------------------------
UWindowComposerView::UWindowComposerView (UWindowComposerController* controller, const URect& size)
: UView (size, nullptr)
, controller (controller)
{
	if (controller)
		controller->addRef ();
}

UWindowComposerView::UWindowComposerView (const UWindowComposerView& other)
: UView (other)
, controller (other.controller)
, flags (other.flags)
{
	// The copy shares the controller, so it takes its own reference, which its destructor gives
	// back.
	if (controller)
		controller->addRef ();
}

UWindowComposerView::~UWindowComposerView ()
{
	if (controller)
		controller->release ();
}

CmObject* UWindowComposerView::clone ()
{
	return new UWindowComposerView (*this);
}

bool UWindowComposerView::attachedToWindow (UView* parentView)
{
	// The parts are built at the first attachment; later ones find the flag set and keep the
	// existing views. A copy takes over the flag, so a copy of a built view does not build again.
	if (!(flags & kBuilt) && controller)
	{
		flags |= kBuilt;
		build ();
	}
	return UView::attachedToWindow (parentView);
}

void UWindowComposerView::build ()
{
	// Without a description the view is left empty.
	removeAllViews ();
	UWindowComposerDescription* description = controller->getDescription ();
	if (!description)
		return;

	std::vector<UWindowComposerItem*> order;
	std::vector<UWindowComposerItem*> sides[4];
	for (int32 i = 0; i < description->countItems (); i++)
	{
		UWindowComposerItem* item = description->getItem (i);
		if (!item)
			continue;
		if ((item->location & kSideMask) == UWindowComposerItem::kCenter)
		{
			// The first centre item starts the order and further ones are dropped.
			if (order.empty ())
				order.push_back (item);
			continue;
		}
		int32 side = sideIndex (*item);
		if (side >= 0)
			sides[side].push_back (item);
	}
	// Inner parts lie closest to the centre: they are wrapped first.
	for (bool inner : {true, false})
		for (auto& list : sides)
			for (auto it = list.rbegin (); it != list.rend (); ++it)
				if ((((*it)->location & UWindowComposerItem::kInner) != 0) == inner)
					order.push_back (*it);

	UIWizard* builder = mainBuilder ();
	IController* context = controller->getContext ();
	URect area;
	getSize (area);
	UView* current = nullptr;
	for (UWindowComposerItem* item : order)
	{
		// Items whose template the skin lacks are left out, and the rest are nested as if they
		// were not there.
		if (!templateExists (builder, item->name))
			continue;
		// The first usable item becomes the core. Without a centre item this is a side part, which
		// is then created directly and gets no extensible view or show value.
		if (!current)
		{
			current = collapseSingleChildView (builder->createViewFromTemplate (item->name.text8 (), context, 0));
			continue;
		}
		// Each step puts what has been built so far into a new extensible view, which then becomes
		// the core of the next. After C, B, A the outermost view is the one for A.
		current = new UExtensibleView (area, controller->getShowValue (item),
		                               UWindowComposerController::getExtensibleStyle (*item), current, context,
		                               item->name.text8 (), -1, -1, -1);
	}
	if (!current)
		return;
	// Only the outermost view is added here; it fills this view and follows its size, and the
	// others lie inside it.
	current->setFrame (area, false);
	current->setAttachment (kAttachAll);
	addView (current);
}
