/*
 * Shows a menu as a searchable tree in a pop-up window and reports the item picked.
 * UMenuTreeInformer turns menu items into tree entries and filters them by marks stored on the
 * items themselves; UPopupMenuTreeController supplies the values and the tree view for the
 * template and passes value changes to the informer. runMenuTreePopup waits for the choice and
 * returns it, while UMenuTreePopupupSelector leaves the window open between calls and writes the
 * choice in close. Both build the view, measure it, show the window and then call prepareViewer,
 * because measuring leaves the tree collapsed.
 */
#include "gui/dialogs/umenutreepopup.h"

#include "base/fattributetable.h"
#include "base/fclassregistry.h"
#include "base/fobjectdescription.h"
#include "base/fstringmatcher.h"
#include "collect/cmarray.h"
#include "graphed/gtree.h"
#include "graphed/gtreeiterator.h"
#include "graphed/gtreeview.h"
#include "gui/app/udesktop.h"
#include "gui/app/umenuvalue.h"
#include "gui/app/upopupwindow.h"
#include "gui/app/uvalue.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/dialogs/umenu.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiviewelement.h"
#include "gui/skin/uiwizard.h"

#include <algorithm>
#include <new>

MetaClass UMenuTreeInformer::metaClass ("UMenuTreeInformer", nullptr, nullptr, &GTreeInformer::metaClass);
MetaClass UPopupMenuTreeController::metaClass ("UPopupMenuTreeController", nullptr, nullptr,
                                               &UValueContainer::metaClass);
MetaClass UMenuTreePopupupSelector::metaClass ("UMenuTreePopupupSelector", nullptr, nullptr, &CmObject::metaClass);

// Bytes 10 69 1A BF BA AE 41 4F 96 91 A6 3B 05 08 89 2A.
constinit const FUID IPopupSelector::iid (uint32 (0xBF1A6910), uint32 (0xAEBA4F41), uint32 (0x9691A63B),
                                          uint32 (0x0508892A));

namespace menutree_detail {

constexpr const char8* kTemplateName = "MenuTreeSelector";
constexpr const char8* kTemplateText =
    "<template name=\"MenuTreeSelector\" size=\"0,0,230,320\" attach=\"all\"> <label title=\"Search\" "
    "size=\"8,8,60,18\" style=\"autowidth\"/> <edit name=\"filter\" size=\"64,8,150,18\" style=\"led|immediate\" "
    "just=\"left\" attach=\"left|right\"/> <view name=\"tree\" size=\"0,32,230,287\" attach=\"all\"/> </template>";
constexpr tresult kFailed = static_cast<tresult> (0x80004005);
constexpr tresult kInvalidArgument = static_cast<tresult> (0x80070057);
constexpr tresult kBusy = 1;
constexpr int32 kAboveGap = 18;
constexpr int32 kFullyExpandedBelow = 4;
constexpr uint8 kKeyUpArrow = 12;
constexpr uint8 kKeyDownArrow = 14;
constexpr uint32 kPopupStyle = 0x400;
constexpr uint32 kMonitorFitOff = 0x10000;
constexpr uint32 kRunningPopup = 0x1000;
constexpr uint32 kNonModalStyleBit = 0x40000;
constexpr int32 kNonModalInformerFlag = 0x10;

// The private builder with the inline template, made on first need.
UIWizard* privateBuilder ()
{
	// Made once and kept for the life of the program. A failed allocation is kept as well, so
	// later calls return null again and the callers have to accept that.
	static UIWizard* builder = [] {
		// It must not become the builder of code that names none.
		UIWizard* previous = UIWizard::current;
		auto* made = new (std::nothrow) UIWizard;
		UIWizard::current = previous;
		if (made)
			made->addDescriptionText (kTemplateText);
		return made;
	}();
	return builder;
}

// The entry's item when it has a sub-menu.
bool holdsSubMenu (GTreeEntry* entry)
{
	auto* item = dynamic_cast<UMenuItem*> (entry ? entry->getDataObject () : nullptr);
	return item && item->getSubMenu ();
}

// The work area of the monitor (the desktop's rectangle when there is none).
URect workAreaOf (int32 monitorIndex)
{
	URect area;
	if (gDesktop && gDesktop->getMonitorRect (monitorIndex, area, true))
		return area;
	return gDesktop ? gDesktop->getApplicationArea () : URect (0, 0, 1024, 768);
}

void closeWindowOf (CmObject* viewer)
{
	if (auto* view = dynamic_cast<UView*> (viewer))
		if (UWindow* window = view->getWindow ())
			window->close ();
}

// Writes the item into the menu value: its own value (tag) in tag mode,
// else its flat index from the value's minimum.
void writeChoice (UValue* value, UMenu* menu, UMenuItem* item)
{
	// The menu has to be the one the item came from, since the index is counted in it. With a
	// minimum of 10, the item at flat index 3 writes 13. Opening and ending the edit is left to
	// the caller.
	UMenuValue* menuValue = UMenuValue::castFrom (static_cast<IValue*> (value));
	if (menuValue && menuValue->isTagMode ())
		value->setIntAndEdit (item->getTag ());
	else
		value->setIntAndEdit (menu->getFlatIndex (item) + value->getMinValue ());
}

} // namespace menutree_detail

namespace mtree = menutree_detail;

//------------------------------------------------------------------------------
// UMenuTreeInformer
//------------------------------------------------------------------------------
UMenuTreeInformer::UMenuTreeInformer (UMenu* shown, UValue* choose)
: GTreeInformer (new GTree (nullptr, shown, GTree::kRetainsObjects), 5), chooseValue (choose), menu (shown)
{
	// The informer holds the tree now.
	if (tree)
		tree->release ();
	if (chooseValue)
		chooseValue->addRef ();
}

UMenuTreeInformer::UMenuTreeInformer (const UMenuTreeInformer& other)
: GTreeInformer (other), chooseValue (other.chooseValue), chosenItem (other.chosenItem), menu (other.menu),
  candidates (other.candidates)
{
	if (chooseValue)
		chooseValue->addRef ();
	if (candidates)
		candidates->addRef ();
}

UMenuTreeInformer::~UMenuTreeInformer ()
{
	// The marks live on the menu items and not in the tree, so they would outlast it, and a later
	// tree over the same menu would start with entries hidden. The menu still has to exist when
	// this runs.
	if (menu)
	{
		removeMarks (menu, kHiddenMark);
		removeMarks (menu, kMatchMark);
	}
	if (candidates)
		candidates->release ();
	if (chooseValue)
		chooseValue->release ();
}

CmObject* UMenuTreeInformer::clone ()
{
	return new (std::nothrow) UMenuTreeInformer (*this);
}

// An item with a sub-menu serves as a folder and cannot be picked, so it gives null just as an
// object that is no menu item does.
UMenuItem* UMenuTreeInformer::choosableItem (CmObject* object)
{
	auto* item = dynamic_cast<UMenuItem*> (object);
	return item && !item->getSubMenu () ? item : nullptr;
}

const char16* UMenuTreeInformer::getObjectTitle (CmObject* object)
{
	auto* item = dynamic_cast<UMenuItem*> (object);
	return item ? item->getTitle ().text16 () : nullptr;
}

bool UMenuTreeInformer::openEntry (GTreeEntry* entry, const URect& /*cell*/, int32 /*column*/, CmObject* viewer,
                                   int32 /*mode*/)
{
	UMenuItem* item = choosableItem (entry ? entry->getDataObject () : nullptr);
	if (!item)
		return false;
	// Stored before the window closes, as runMenuTreePopup reads it when the run is over.
	chosenItem = item;
	mtree::closeWindowOf (viewer);
	return true;
}

bool UMenuTreeInformer::isFolderObject (CmObject* object, GTreeEntry* /*parent*/)
{
	auto* item = dynamic_cast<UMenuItem*> (object);
	return item && item->getSubMenu ();
}

bool UMenuTreeInformer::acceptEntry (GTreeEntry* entry)
{
	// The root and entries that hold no menu item are accepted whatever the filter says, so the
	// tree keeps its top.
	if (!entry || (tree && entry == tree->getRoot ()))
		return true;
	auto* item = dynamic_cast<UMenuItem*> (entry->getDataObject ());
	if (!item)
		return true;
	return !item->useAttributes ().contains (kHiddenMark);
}

bool UMenuTreeInformer::getSubObjects (CmObject* object, CmContainer* list, uint8& /*options*/)
{
	auto* item = dynamic_cast<UMenuItem*> (object);
	UMenu* sub = item ? item->getSubMenu () : nullptr;
	if (!sub || !list)
		return false;
	// Separators and disabled items get no entry. A disabled item with a sub-menu takes its whole
	// branch with it, as its children are then not asked for.
	for (int32 i = 0; i < sub->countItems (); i++)
		if (UMenuItem* child = sub->getItem (i); child && !child->isSeparator () && child->isEnabled ())
			list->add (child);
	return true;
}

void UMenuTreeInformer::selectionChanged (CmObject* viewer)
{
	if (!chooseValue)
		return;
	auto* treeViewer = dynamic_cast<GTreeViewer*> (viewer);
	GTreeEntry* focus = treeViewer ? treeViewer->getFocusEntry () : nullptr;
	// The choose value is enabled just while the focus is on an item that can be picked; no focus
	// disables it.
	chooseValue->setEnabled (choosableItem (focus ? focus->getDataObject () : nullptr) != nullptr);
}

void UMenuTreeInformer::objectChanged (CmObject* changedObject, int32 message)
{
	if (message == 1 && changedObject && changedObject->isKindOf ("GTreeViewer"))
		selectionChanged (changedObject);
	else
		GTreeInformer::objectChanged (changedObject, message);
}

void UMenuTreeInformer::removeMarks (UMenu* from, const char8* mark)
{
	for (int32 i = 0; i < from->countItems (); i++)
	{
		UMenuItem* item = from->getItem (i);
		if (!item)
			continue;
		item->useAttributes ().remove (mark);
		// The test against from stops an endless recursion when an item answers the very menu
		// being walked.
		if (UMenu* sub = item->getSubMenu (); sub && sub != from)
			removeMarks (sub, mark);
	}
}

void UMenuTreeInformer::fillCandidates (UMenu* from)
{
	for (int32 i = 0; i < from->countItems (); i++)
	{
		UMenuItem* item = from->getItem (i);
		if (!item || item->isSeparator ())
			continue;
		// Sub-menu titles are listed beside plain items, so a search can hit a folder too. The
		// list is flat; markHidden brings the nesting back in.
		candidates->add (static_cast<CmObject*> (item), item->getTitle ().text16 (), nullptr);
		if (UMenu* sub = item->getSubMenu (); sub && sub != from)
			fillCandidates (sub);
	}
}

// Works from the bottom up and returns whether something in this menu matched. An item stays shown
// when it matches itself, when its direct parent matches or when something below it matches. With
// a sub-menu Color holding Red and Blue, a match on Red keeps Color and Red and hides Blue; a
// match on Color alone keeps all three.
bool UMenuTreeInformer::markHidden (UMenu* from, bool parentMatched)
{
	bool anyMatched = false;
	for (int32 i = 0; i < from->countItems (); i++)
	{
		UMenuItem* item = from->getItem (i);
		if (!item || item->isSeparator ())
			continue;
		FSortedAttributeTable& marks = item->useAttributes ();
		bool matched = marks.contains (kMatchMark);
		UMenu* sub = item->getSubMenu ();
		bool childMatched = sub && sub != from ? markHidden (sub, matched) : false;
		if (matched || parentMatched || childMatched)
			marks.remove (kHiddenMark);
		else
			marks.setInt (kHiddenMark, 1);
		// A match further down counts too: the items above it stay shown.
		anyMatched = anyMatched || matched || childMatched;
	}
	return anyMatched;
}

void UMenuTreeInformer::filter (const char16* text)
{
	if (!tree || !menu)
		return;
	// With no text the match marks may stay: acceptEntry looks at the hidden marks alone, and the
	// next search clears the old matches first.
	if (!text || !*text)
		removeMarks (menu, kHiddenMark);
	else
	{
		// Matches may sit in collapsed branches, so the tree is opened before entries are hidden.
		tree->expandAll (true);
		// The first search collects the titles; later ones reuse that list and have to clear the
		// previous matches instead.
		if (!candidates)
		{
			candidates = createObjectDescriptionList ();
			if (candidates)
				fillCandidates (menu);
		}
		else
			removeMarks (menu, kMatchMark);
		if (IStringMatcher* matcher = createStringMatcher (text))
		{
			if (IStringMatchList* matches = candidates ? matcher->matchList (candidates) : nullptr)
			{
				for (int32 i = 0; i < matches->getCount (); i++)
				{
					IObjectDescription* description = matches->getDescription (i);
					FUnknown* object = description ? description->getObject () : nullptr;
					if (auto* item = dynamic_cast<UMenuItem*> (object))
						item->useAttributes ().setInt (kMatchMark, 1);
				}
				matches->release ();
			}
			matcher->release ();
		}
		markHidden (menu, false);
	}
	GTreeIterator entries (tree, GTreeIterator::kAllEntries);
	while (GTreeEntry* entry = entries.next ())
		if (entry->getDataObject ())
			entryChanged (entry, false, false);
	entryChanged (tree->getRoot (), true, false);
}

void UMenuTreeInformer::prepareViewer (GTreeViewer* viewer)
{
	if (!tree || !tree->getRoot ())
		return;
	// The loop below counts entries, so those under collapsed branches have to exist first.
	tree->buildAllSubEntries ();
	int32 withSubMenus = 0;
	GTreeEntry* checked = nullptr;
	GTreeIterator entries (tree, GTreeIterator::kAllEntries);
	while (GTreeEntry* entry = entries.next ())
	{
		// The root holds the menu itself, not an item of it.
		if (entry != tree->getRoot () && mtree::holdsSubMenu (entry))
			withSubMenus++;
		auto* item = dynamic_cast<UMenuItem*> (entry->getDataObject ());
		if (!checked && item && entry != tree->getRoot () && item->isChecked ())
			checked = entry;
	}
	// Up to three sub-menus are opened in full. From four on the branches stay as they are, apart
	// from the path to the focus.
	if (withSubMenus < mtree::kFullyExpandedBelow)
		tree->expandAll (true);
	if (!viewer)
		return;
	GTreeEntry* focus = checked ? checked : tree->getRoot ()->getFirstSubEntry ();
	if (!focus)
		return;
	// A collapsed parent would hide the focus.
	for (GTreeEntry* parent = focus->getParentEntry (); parent; parent = parent->getParentEntry ())
		tree->setExpanded (parent, true);
	viewer->setFocusEntry (focus, false, true, true);
	selectionChanged (viewer);
	int32 row = viewer->rowOfEntry (focus);
	// The frame and the scroll ranges have to reflect the expanded rows before makeRectVisible can
	// scroll to one of them. A negative row skips the scrolling.
	viewer->updateFrameSize (true, true);
	UView* parent = viewer->getParent ();
	for (; parent && !parent->isKindOf ("UScrollView"); parent = parent->getParent ())
		;
	if (parent)
		static_cast<UScrollView*> (parent)->updateScrollRanges ();
	if (parent && row >= 0)
		static_cast<UScrollView*> (parent)->makeRectVisible (
		    URect (0, viewer->rowTop (row), viewer->getWidth (), viewer->rowTop (row) + viewer->getRowHeight ()), 0);
}

bool UMenuTreeInformer::chooseFocus (GTreeViewer* viewer)
{
	GTreeEntry* focus = viewer ? viewer->getFocusEntry () : nullptr;
	UMenuItem* item = choosableItem (focus ? focus->getDataObject () : nullptr);
	if (!item)
		return false;
	chosenItem = item;
	mtree::closeWindowOf (viewer);
	return true;
}

//------------------------------------------------------------------------------
// UPopupMenuTreeController
//------------------------------------------------------------------------------
UPopupMenuTreeController::UPopupMenuTreeController (UMenu* menu)
{
	// The values report their changes to the controller.
	FUnknown* self = static_cast<IController*> (this);
	addStringValue (self, kFilter, "filter");
	// These values run from 0 to 1 and act as triggers: objectChanged reacts to 1 and ignores the
	// return to 0.
	addIntValue (0, 1, self, kResetFilter, "resetFilter");
	addIntValue (0, 1, self, kExpandAll, "expandAll");
	addIntValue (0, 1, self, kCollapseAll, "collapseAll");
	addIntValue (0, 1, self, kCloseWindow, "closeWindow");
	UValue* choose = addIntValue (0, 1, self, kChooseSelected, "chooseSelected");
	// The choose value is passed on because the informer enables and disables it. The informer may
	// be null after this, so users of the controller test it.
	informer = new (std::nothrow) UMenuTreeInformer (menu, choose);
}

UPopupMenuTreeController::UPopupMenuTreeController (const UPopupMenuTreeController& other)
: UValueContainer (other), informer (other.informer)
{
	if (informer)
		informer->addRef ();
}

UPopupMenuTreeController::~UPopupMenuTreeController ()
{
	// The controller's own reference keeps the tree view alive after the window has gone, so the
	// viewer can still be reached to undo what createView linked.
	if (treeView)
	{
		if (GTreeViewer* viewer = getViewer ())
		{
			viewer->removeDependent (informer);
			if (informer)
				informer->getViewers ().remove (viewer);
		}
		treeView->release ();
	}
	if (informer)
		informer->release ();
}

CmObject* UPopupMenuTreeController::clone ()
{
	return new (std::nothrow) UPopupMenuTreeController (*this);
}

GTreeViewer* UPopupMenuTreeController::getViewer () const
{
	return treeView ? treeView->getViewer () : nullptr;
}

UView* UPopupMenuTreeController::createView (UIViewElement* element, UIDescription* /*description*/)
{
	// Answers for the element called tree alone, and once per controller, because a second view
	// would displace the one whose links the destructor undoes.
	if (!element || !(element->getName () == "tree") || !informer || treeView)
		return nullptr;
	URect size;
	element->getSizeRect (size);
	auto* view = new (std::nothrow) GTreeView (size, informer, 2, 0x802, 0x10);
	if (!view)
		return nullptr;
	// The controller keeps the view until it goes; the viewer reports its
	// selection to the informer and is listed among its viewers.
	view->addRef ();
	treeView = view;
	if (GTreeViewer* viewer = getViewer ())
	{
		viewer->addDependent (informer);
		if (!informer->getViewers ().containsIdentical (viewer))
			informer->getViewers ().add (viewer);
	}
	return view;
}

void UPopupMenuTreeController::refreshTree ()
{
	if (informer && informer->getTree ())
		informer->entryChanged (informer->getTree ()->getRoot (), true, false);
}

void UPopupMenuTreeController::objectChanged (CmObject* changedObject, int32 message)
{
	auto* value = dynamic_cast<UValue*> (changedObject);
	if (!value || message != UValue::kChanged || !informer)
	{
		UValueContainer::objectChanged (changedObject, message);
		return;
	}
	GTree* tree = informer->getTree ();
	switch (value->getTag ())
	{
		case kFilter:
		{
			String text;
			value->toString (text);
			informer->filter (text.text16 ());
			break;
		}
		case kResetFilter:
			if (value->getIntValue () != 0)
			{
				String text;
				// Clearing the filter value makes it report in turn, and the kFilter case then
				// unhides the items. If the text is empty already, nothing is set.
				if (UValue* filterValue = findValue (kFilter))
				{
					filterValue->toString (text);
					if (!text.isEmpty ())
						filterValue->setText (u"");
				}
			}
			break;
		case kExpandAll:
		case kCollapseAll:
			if (value->getIntValue () != 0 && tree)
			{
				tree->expandAll (value->getTag () == kExpandAll);
				refreshTree ();
			}
			break;
		case kCloseWindow:
			if (value->getIntValue () != 0 && treeView)
				if (UWindow* window = treeView->getWindow ())
					window->close ();
			break;
		case kChooseSelected:
			if (value->getIntValue () != 0)
				informer->chooseFocus (getViewer ());
			break;
		default:
			break;
	}
}

int32 UPopupMenuTreeController::getPreferredHeight (UView* templateView)
{
	GTreeViewer* viewer = getViewer ();
	GTree* tree = informer ? informer->getTree () : nullptr;
	if (!viewer || !tree)
		return templateView ? templateView->getHeight () : 0;
	// rowCount depends on the expansion, so the tree is opened for measuring and collapsed again
	// below, whatever its state was. With 12 rows of 16, a tree top at 32 and the margin of 20,
	// the result is 192 + 32 + 20 = 244.
	tree->expandAll (true);
	int32 content = viewer->rowCount () * viewer->getRowHeight ();
	// The viewer's top in the template view's terms.
	int32 top = 0;
	for (UView* view = treeView; view && view != templateView; view = view->getParent ())
		top += view->getFrame ().rect.top;
	tree->expandAll (false);
	return content + top + 20;
}

//------------------------------------------------------------------------------
// Placement and the modal run
//------------------------------------------------------------------------------
MenuTreePlacement placeMenuTree (const UPoint& anchor, const URect& workArea, int32 preferredHeight)
{
	// The height is capped at half the work area, and 30 percent of it is the least room accepted
	// below once the tree has to shrink. In an area from 0 to 1000 with a preferred height of 400,
	// an anchor at 500 leaves 500 and gets 400 below; at 650 the remaining 350 is used; at 800 the
	// remaining 200 is too little, so the pop-up goes above with its top at 800 - 400 - 18 = 382.
	int32 h = workArea.rect.getHeight ();
	int32 minimum = static_cast<int32> (h * 0.3);
	int32 maximum = static_cast<int32> (h * 0.5);
	// The room under the anchor reaches to the work area's bottom, wherever
	// its top lies.
	int32 below = workArea.rect.bottom - anchor.point.y;
	int32 height = std::min (preferredHeight, maximum);
	MenuTreePlacement placement;
	// This test comes first, so a short tree stays below even when the room is under the 30
	// percent: a height of 100 fits into 150.
	if (below > height)
		placement.height = height;
	else if (below >= minimum)
		placement.height = below;
	else
	{
		placement.below = false;
		placement.height = height;
	}
	placement.topLeft = placement.below ? anchor
	                                    : UPoint (anchor.point.x, anchor.point.y - placement.height - mtree::kAboveGap);
	return placement;
}

UIWizard* getMenuTreeTemplate ()
{
	// A template of that name in the shared builder's description takes precedence over the
	// built-in one.
	if (UIWizard* builder = UIWizard::instance)
		if (UIDescription* description = builder->getDescription ())
			if (description->findTemplate (mtree::kTemplateName))
				return builder;
	return mtree::privateBuilder ();
}

UMenuItem* runMenuTreePopup (const UPoint& anchor, UMenu* menu, UWindow* owner)
{
	if (!menu)
		return nullptr;
	auto* controller = new (std::nothrow) UPopupMenuTreeController (menu);
	if (!controller)
		return nullptr;
	UIWizard* builder = getMenuTreeTemplate ();
	// The tree view comes from the controller's createView, which needs the informer, so a missing
	// informer counts as failure here.
	UView* view = builder && controller->getInformer ()
	                  ? builder->createViewFromTemplate (mtree::kTemplateName, controller->asController (), 0)
	                  : nullptr;
	if (!view)
	{
		controller->release ();
		return nullptr;
	}
	int32 preferred = controller->getPreferredHeight (view);
	URect area = mtree::workAreaOf (gDesktop ? gDesktop->getMonitorIndex (anchor) : 0);
	MenuTreePlacement placement = placeMenuTree (anchor, area, preferred);
	int32 width = view->getWidth ();
	view->setFrame (URect (0, 0, width, placement.height), false);

	const Point& at = placement.topLeft.point;
	auto* popup = new (std::nothrow) UPopupWindow (URect (at.x, at.y, at.x + width, at.y + placement.height),
	                                               static_cast<int32> (mtree::kPopupStyle), nullptr);
	UMenuItem* chosen = nullptr;
	if (popup)
	{
		popup->setPopupFlag (mtree::kRunningPopup, true);
		popup->setPopupFlag (mtree::kMonitorFitOff, true);
		popup->setController (controller->asController ());
		popup->addView (view);
		popup->setFocusView (controller->getViewer ());
		if (owner)
			popup->setOwner (owner);
		popup->show ();
		controller->getInformer ()->prepareViewer (controller->getViewer ());
		// Closing drops the window's own reference; this one lasts the run.
		popup->addRef ();
		UPopupWindow::runPopup (popup);
		if (!popup->hasWindowFlag (UWindow::kClosing))
			popup->closeWindow ();
		popup->release ();
		// Read while the controller still holds the informer. The item belongs to the menu, so the
		// caller must keep the menu while using it.
		chosen = controller->getInformer ()->getChosenItem ();
	}
	else
		view->release ();
	controller->release ();
	return chosen;
}

bool selectFromMenuTree (UValue* value, const UPoint& anchor)
{
	if (!value)
		return false;
	UMenuValueRef opened (UMenuValue::castFrom (static_cast<IValue*> (value)));
	UMenu* menu = buildMenu (value, nullptr, 0, false);
	if (!menu)
		return false;
	// chosen points into menu, so the menu is released after the value has been written. Without a
	// choice no edit is opened.
	UMenuItem* chosen = runMenuTreePopup (anchor, menu, nullptr);
	if (chosen)
	{
		value->beginEdit ();
		mtree::writeChoice (value, menu, chosen);
		value->endEdit (true);
	}
	menu->release ();
	return chosen != nullptr;
}

//------------------------------------------------------------------------------
// UMenuTreePopupupSelector
//------------------------------------------------------------------------------
UMenuTreePopupupSelector::UMenuTreePopupupSelector (UValue* shownValue, UWindow* ownerWindow, int32 monitor)
: value (shownValue), owner (ownerWindow), monitorIndex (monitor)
{
	if (value)
		value->addRef ();
	if (owner)
		owner->addRef ();
}

UMenuTreePopupupSelector::~UMenuTreePopupupSelector ()
{
	// The informer clears its marks from the menu as it goes, so the controller is dropped while
	// the menu is still held.
	dropController ();
	if (menu)
		menu->release ();
	if (value)
		value->release ();
	if (owner)
		owner->release ();
}

tresult UMenuTreePopupupSelector::queryInterface (const uint8* iid, void** obj)
{
	if (iid && obj && IPopupSelector::iid == iid)
	{
		addRef ();
		*obj = static_cast<IPopupSelector*> (this);
		return kResultOk;
	}
	return CmObject::queryInterface (iid, obj);
}

IPopupSelector* UMenuTreePopupupSelector::create (UValue* value, UWindow* owner, int32 monitorIndex)
{
	auto* selector = new (std::nothrow) UMenuTreePopupupSelector (value, owner, monitorIndex);
	return selector ? static_cast<IPopupSelector*> (selector) : nullptr;
}

void UMenuTreePopupupSelector::dropController ()
{
	if (controller)
		controller->release ();
	controller = nullptr;
}

tresult UMenuTreePopupupSelector::open ()
{
	// close clears the value, so a selector that has been closed cannot be opened again.
	if (!value)
		return mtree::kFailed;
	if (busy)
		return mtree::kBusy;
	if (controller)
	{
		// A second open replaces the pop-up that is up: that one goes without
		// a choice, and the value stays for the new one.
		value->addRef ();
		UValue* kept = value;
		close (false);
		// A completed close has released the value and cleared it, leaving the extra reference to
		// become the member's. If close returned early, the value is still set and the extra
		// reference is dropped. Either way one reference remains.
		if (value)
			value->release ();
		value = kept;
	}
	busy = true;
	auto* menuValue = UMenuValue::castFrom (static_cast<IValue*> (value));
	if (menuValue)
		menuValue->beforePopup ();
	// Every failure from here ends the popup bracket it opened.
	auto fail = [&] {
		if (menuValue)
			menuValue->afterPopup ();
		busy = false;
		return mtree::kFailed;
	};
	UMenu* built = buildMenu (value, nullptr, 0, false);
	if (menu)
		menu->release ();
	menu = built;
	if (!menu)
		return fail ();
	dropController ();
	controller = new (std::nothrow) UPopupMenuTreeController (menu);
	UMenuTreeInformer* informer = controller ? controller->getInformer () : nullptr;
	if (informer)
		informer->setOptions (informer->getOptions () | mtree::kNonModalInformerFlag);
	UIWizard* builder = getMenuTreeTemplate ();
	UView* view = builder && informer
	                  ? builder->createViewFromTemplate (mtree::kTemplateName, controller->asController (), 0)
	                  : nullptr;
	if (!view)
		return fail ();
	// Without kEditBracketed the edit stays open for as long as the window does and is ended in
	// close. With it, close opens and ends the edit around the write alone.
	if (!value->hasOptionBits (UValue::kEditBracketed))
		value->beginEdit ();

	URect area = mtree::workAreaOf (monitorIndex);
	// Centred on the monitor and at most two thirds of its work area high. In an area of 1600 by
	// 900, a tree of 230 by 244 stays under the limit of 600 and lands 685 from the left and 328
	// from the top.
	int32 height = std::min (controller->getPreferredHeight (view), area.rect.getHeight () * 2 / 3);
	int32 width = view->getWidth ();
	if (view->getHeight () != height)
		view->setFrame (URect (0, 0, width, height), false);
	int32 left = area.rect.left + (area.rect.getWidth () - width) / 2;
	int32 top = area.rect.top + (area.rect.getHeight () - height) / 2;

	auto* popup = new (std::nothrow) UPopupWindow (URect (left, top, left + width, top + height),
	                                               static_cast<int32> (mtree::kPopupStyle), nullptr);
	if (!popup)
	{
		// No window took the view over, so it is released here, and the edit opened above is ended
		// before the popup bracket.
		view->release ();
		if (!value->hasOptionBits (UValue::kEditBracketed))
			value->endEdit (true);
		return fail ();
	}
	popup->setPopupFlag (mtree::kMonitorFitOff, true);
	popup->setStyleFlag (mtree::kNonModalStyleBit, true);
	popup->setController (controller->asController ());
	popup->addView (view);
	if (owner)
		popup->setOwner (owner);
	popup->setFocusView (controller->getViewer ());
	// show returns while the window is up, and the selector keeps no pointer to it; close finds it
	// again through the viewer.
	popup->show ();
	informer->prepareViewer (controller->getViewer ());
	busy = false;
	return kResultOk;
}

tresult UMenuTreePopupupSelector::moveSelection (int32 steps)
{
	if (steps == 0)
		return mtree::kInvalidArgument;
	GTreeViewer* viewer = controller ? controller->getViewer () : nullptr;
	if (!viewer)
		return mtree::kFailed;
	// The steps go to the viewer as arrow keys: -3 sends three up keys.
	UKeyCode key (0, steps < 0 ? mtree::kKeyUpArrow : mtree::kKeyDownArrow, 0);
	for (int32 i = 0; i < (steps < 0 ? -steps : steps); i++)
		viewer->onKeyDown (key);
	return kResultOk;
}

tresult UMenuTreePopupupSelector::toggleExpanded ()
{
	GTreeViewer* viewer = controller ? controller->getViewer () : nullptr;
	GTree* tree = viewer ? viewer->getTree () : nullptr;
	if (!tree)
		return mtree::kFailed;
	GTreeEntry* focus = viewer->getFocusEntry ();
	// The root is not toggled, and with nothing to toggle the answer is still kResultOk.
	if (focus && focus != tree->getRoot ())
	{
		tree->setExpanded (focus, !focus->isExpanded ());
		if (UMenuTreeInformer* informer = controller->getInformer ())
			informer->entryChanged (focus, true, false);
	}
	return kResultOk;
}

tresult UMenuTreePopupupSelector::close (bool choose)
{
	if (busy)
		return mtree::kBusy;
	GTreeViewer* viewer = controller ? controller->getViewer () : nullptr;
	if (!controller || !value || !viewer)
		return mtree::kFailed;
	busy = true;
	// Members are still written after the calls to the window and the value below, so the object
	// holds itself until the end.
	TRefHolder<UMenuTreePopupupSelector> keep (this, true);
	UMenuItem* candidate = nullptr;
	if (choose)
	{
		// Taken before the window closes, while the viewer still has its focus.
		GTreeEntry* focus = viewer->getFocusEntry ();
		candidate = UMenuTreeInformer::choosableItem (focus ? focus->getDataObject () : nullptr);
	}
	if (UWindow* window = viewer->getWindow ())
		window->close ();
	// With a choice and kEditBracketed, the edit is opened and ended here. Without the flag, the
	// one begun in open is ended, with or without a choice. With the flag and no choice the value
	// is left alone.
	bool bracketed = value->hasOptionBits (UValue::kEditBracketed);
	if (candidate && menu)
	{
		if (bracketed)
			value->beginEdit ();
		mtree::writeChoice (value, menu, candidate);
		value->endEdit (true);
	}
	else if (!bracketed)
		value->endEdit (true);

	if (menu)
		menu->release ();
	menu = nullptr;
	dropController ();
	// menuValue is obtained from value, so afterPopup has to come before the release.
	if (auto* menuValue = UMenuValue::castFrom (static_cast<IValue*> (value)))
		menuValue->afterPopup ();
	value->release ();
	value = nullptr;
	busy = false;
	return kResultOk;
}
