// The menu tree pop-up: filtering a menu by a search text, how the tree
// opens, where the pop-up goes and the non-modal selector's commands.

#include "gui/dialogs/umenutreepopup.h"

#include "base/fattributetable.h"
#include "graphed/gtree.h"
#include "graphed/gtreeiterator.h"
#include "graphed/gtreeview.h"
#include "gui/app/umenuvalue.h"
#include "gui/app/upopupwindow.h"
#include "gui/dialogs/umenu.h"
#include "gui/skin/uiwizard.h"

#include "dialogtesting.h"

#include <map>
#include <set>
#include <string>

namespace menutreepopup_test {

// Open; Recent > (Alpha, Beta disabled, separator, Gamma > (Deep Match, Other));
// Edit > (Cut, Copy); separator; Disabled (disabled).
struct SampleMenu
{
	SampleMenu ()
	{
		root = new UMenu (u"Main", 0, nullptr);
		add (root, u"Open");
		UMenu* recent = sub (root, u"Recent");
		add (recent, u"Alpha");
		add (recent, u"Beta")->setEnabled (false);
		add (recent, u"~-~");
		UMenu* gamma = sub (recent, u"Gamma");
		add (gamma, u"Deep Match");
		add (gamma, u"Other");
		UMenu* edit = sub (root, u"Edit");
		add (edit, u"Cut");
		add (edit, u"Copy");
		add (root, u"~-~");
		add (root, u"Disabled")->setEnabled (false);
	}
	~SampleMenu () { root->release (); }

	UMenuItem* add (UMenu* menu, const char16* title)
	{
		UMenuItem* item = menu->appendCommandItem (title, 0, nullptr);
		// Titles are the keys, so each item a test looks up needs a title of its own. The two
		// separators share "~-~", and the later one replaces the earlier in the map.
		items[title] = item;
		return item;
	}
	UMenu* sub (UMenu* menu, const char16* title)
	{
		auto* made = new UMenu (title, 0, nullptr);
		menu->appendItem (made);
		items[title] = made;
		return made;
	}
	// The titles of the items without the hidden mark, in no order.
	std::set<std::u16string> shown ()
	{
		// This reads the marks on the items themselves and not the tree, so an item counts as
		// shown even if the menu above it is hidden. The expected sets therefore have to name the
		// parent menus too.
		std::set<std::u16string> titles;
		for (auto& [title, item] : items)
			if (!item->isSeparator () && !item->useAttributes ().contains (UMenuTreeInformer::kHiddenMark))
				titles.insert (title);
		return titles;
	}
	bool anyMark ()
	{
		for (auto& [title, item] : items)
			if (item->useAttributes ().contains (UMenuTreeInformer::kHiddenMark) ||
			    item->useAttributes ().contains (UMenuTreeInformer::kMatchMark))
				return true;
		return false;
	}

	UMenu* root;
	std::map<std::u16string, UMenuItem*> items;
};

std::set<std::u16string> entryTitles (GTree* tree)
{
	std::set<std::u16string> titles;
	// The iterator meets only entries that have been built, so a caller wanting the deeper levels
	// builds them first. The root is left out, as its title "Main" is not an entry to choose.
	GTreeIterator entries (tree, GTreeIterator::kAllEntries);
	while (GTreeEntry* entry = entries.next ())
		if (auto* item = dynamic_cast<UMenuItem*> (entry->getDataObject ()); item && entry != tree->getRoot ())
			titles.insert (item->getTitle ().text16 ());
	return titles;
}

class MenuTreeTest: public DialogTest
{
protected:
	// A controller with its template view built, as the pop-ups make them.
	UView* buildView (UPopupMenuTreeController* controller)
	{
		return getMenuTreeTemplate ()->createViewFromTemplate ("MenuTreeSelector", controller->asController (), 0);
	}
};

// The entry shown in a row, null below the last.
GTreeEntry* entryAtRow (GTreeViewer* viewer, int32 row)
{
	GRowInfo info;
	// The row number is the search key and findRow fills in the entry. The null below the last row
	// is what ends the loops that walk up from row 0.
	info.row = row;
	return viewer->findRow (info) ? info.entry : nullptr;
}

} // namespace menutreepopup_test

using namespace menutreepopup_test;

TEST_F (MenuTreeTest, TheFilterShowsMatchesWithTheirMenusAndSubItems)
{
	SampleMenu menu;
	using Titles = std::set<std::u16string>;
	const Titles everything = {u"Open", u"Recent", u"Alpha", u"Beta", u"Gamma", u"Deep Match", u"Other",
	                           u"Edit", u"Cut", u"Copy", u"Disabled"};
	struct Case
	{
		const char16* text;
		Titles shown;
	};
	// All cases run on one informer in this order, so each filter call must also undo the marks of
	// the one before. After "deep" has hidden Open, Edit and others, the empty text has to bring
	// everything back. In "amm" the match is inside Gamma: Recent stays as the way to it, while
	// its sibling Alpha goes.
	Case cases[] = {
	    // Lower case finds capitals; the item's menu shows, not its siblings.
	    {u"copy", {u"Edit", u"Copy", u"Beta", u"Disabled"}},
	    // A matching top-level item keeps its direct sub-items.
	    {u"edit", {u"Edit", u"Cut", u"Copy", u"Beta", u"Disabled"}},
	    // A matching sub-menu keeps its menu above and its items below.
	    {u"amm", {u"Recent", u"Gamma", u"Deep Match", u"Other", u"Beta", u"Disabled"}},
	    // A match two menus down keeps the whole way to it reachable.
	    {u"deep", {u"Recent", u"Gamma", u"Deep Match", u"Beta", u"Disabled"}},
	    {u"", everything},
	};
	{
		auto* informer = new UMenuTreeInformer (menu.root, nullptr);
		for (const Case& c : cases)
		{
			// The trace text is narrowed one character at a time, which works because the search
			// texts are plain ASCII.
			SCOPED_TRACE (std::string (c.text, c.text + std::char_traits<char16_t>::length (c.text)));
			informer->filter (c.text);
			Titles shown = menu.shown ();
			// Disabled items are never entries; their marks do not matter.
			shown.insert (u"Beta");
			shown.insert (u"Disabled");
			Titles expected = c.shown;
			EXPECT_EQ (shown, expected);
		}
		// The last case was the empty text, which hides nothing. Filtering once more makes sure
		// there are marks to clear when the informer goes; otherwise the check after the block
		// would prove little.
		informer->filter (u"copy");
		informer->release ();
	}
	EXPECT_FALSE (menu.anyMark ()) << "the informer takes its marks along when it goes";
}

TEST_F (MenuTreeTest, DisabledItemsAndSeparatorsAreNeverEntries)
{
	SampleMenu menu;
	auto* informer = new UMenuTreeInformer (menu.root, nullptr);
	// Without building all levels first, the iterator could miss the items inside Recent, Gamma
	// and Edit.
	informer->getTree ()->buildAllSubEntries ();
	informer->getTree ()->expandAll (true);
	EXPECT_EQ (entryTitles (informer->getTree ()), (std::set<std::u16string> {u"Open", u"Recent", u"Alpha", u"Gamma",
	                                                                          u"Deep Match", u"Other", u"Edit", u"Cut",
	                                                                          u"Copy"}));
	// Open was appended first and is enabled, so it is the root's first entry.
	GTreeEntry* open = informer->getTree ()->getRoot ()->getFirstSubEntry ();
	ASSERT_NE (open, nullptr);
	// The mark is set by hand, without a filter call, to show that acceptEntry goes by the mark on
	// the item.
	menu.items[u"Open"]->useAttributes ().setInt (UMenuTreeInformer::kHiddenMark, 1);
	EXPECT_FALSE (informer->acceptEntry (open));
	EXPECT_TRUE (informer->acceptEntry (informer->getTree ()->getRoot ()));
	menu.items[u"Open"]->useAttributes ().remove (UMenuTreeInformer::kHiddenMark);
	informer->release ();
}

TEST_F (MenuTreeTest, FewerThanFourSubMenusOpenExpandedAndTheCheckedItemIsFocused)
{
	// Three and four lie on either side of the limit at which the tree stops opening fully
	// expanded.
	for (int32 subMenus : {3, 4})
	{
		SCOPED_TRACE (subMenus);
		UMenu* root = new UMenu (u"Main", 0, nullptr);
		UMenuItem* checked = nullptr;
		for (int32 i = 0; i < subMenus; i++)
		{
			auto* sub = new UMenu (u"Menu", 0, nullptr);
			// Each pass overwrites the pointer, so it ends up at the last item of the last menu.
			// With three menus that is the last of 39 entries below the root (3 menus and 36
			// items), enough to need scrolling.
			for (int32 k = 0; k < 12; k++)
				checked = sub->appendCommandItem (u"Item", 0, nullptr);
			root->appendItem (sub);
		}
		checked->setChecked (true);
		checked->setFlag (UMenuItem::kChecked, true);

		auto* controller = new UPopupMenuTreeController (root);
		UView* view = buildView (controller);
		ASSERT_NE (view, nullptr);
		GTreeViewer* viewer = controller->getViewer ();
		ASSERT_NE (viewer, nullptr);
		// The viewer exists only once the view is built, so this comes after buildView. The
		// expansion, focus and scroll position below are all read after this call.
		controller->getInformer ()->prepareViewer (viewer);
		GTree* tree = controller->getInformer ()->getTree ();
		int32 expanded = 0;
		// Only the menus directly below the root are counted, which is enough since this menu has
		// no deeper ones.
		for (GTreeEntry* entry = tree->getRoot ()->getFirstSubEntry (); entry; entry = entry->getNextEntry ())
			expanded += entry->isExpanded () ? 1 : 0;
		if (subMenus == 3)
			EXPECT_EQ (expanded, 3) << "fully expanded";
		else
			EXPECT_LE (expanded, 1) << "collapsed but for the way to the checked item";
		ASSERT_NE (viewer->getFocusEntry (), nullptr);
		EXPECT_EQ (viewer->getFocusEntry ()->getDataObject (), checked);
		if (subMenus == 3)
		{
			// The checked item is the last row, far below the first screen.
			int32 top = controller->getTreeView ()->getVScrollPosition ();
			int32 row = viewer->rowCount () - 1;
			EXPECT_EQ (entryAtRow (viewer, row), viewer->getFocusEntry ());
			EXPECT_GT (top, 0) << "scrolled to the checked item";
			EXPECT_LE (top, viewer->rowTop (row));
		}
		// The menu goes last, because the controller and its view were built over it.
		view->release ();
		controller->release ();
		root->release ();
	}
}

TEST (MenuTreePlacement, ThePopupOpensBelowWhenThereIsRoomToTheWorkAreasBottom)
{
	struct Case
	{
		const char* name;
		URect workArea;
		int32 anchorY;
		int32 preferred;
		bool below;
		int32 height;
		int32 top;
	};
	// With the anchor at 900 and the bottom at 1000 only 100 are left, so the pop-up goes above: a
	// height of 500 from 382 ends at 882, 18 short of the anchor. With the anchor at 600 there are
	// 400 left, less than the 700 preferred, yet it stays below and is cut to 400. In the lower
	// work area the room is 2000 - 1100 = 900; using the area's height of 1000 instead of its
	// bottom would give -100 and wrongly send the pop-up above.
	Case cases[] = {
	    {"no room below", URect (0, 0, 1920, 1000), 900, 700, false, 500, 382},
	    {"room enough", URect (0, 0, 1920, 1000), 100, 300, true, 300, 100},
	    {"the room below as height", URect (0, 0, 1920, 1000), 600, 700, true, 400, 600},
	    // A monitor under the first: its work area starts at 1000.
	    {"work area lower down", URect (0, 1000, 1920, 2000), 1100, 300, true, 300, 1100},
	    {"task bar at the top", URect (0, 40, 1920, 1080), 600, 300, true, 300, 600},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		MenuTreePlacement placement = placeMenuTree (UPoint (10, c.anchorY), c.workArea, c.preferred);
		EXPECT_EQ (placement.below, c.below);
		EXPECT_EQ (placement.height, c.height);
		EXPECT_EQ (placement.topLeft.point.y, c.top);
		EXPECT_EQ (placement.topLeft.point.x, 10);
	}
}

TEST_F (MenuTreeTest, TheSelectorMovesTheSelectionByKeysAndWritesTheChoice)
{
	SampleMenu menu;
	auto* value = new UMenuValue (menu.root, 0);
	IPopupSelector* selector = UMenuTreePopupupSelector::create (value, nullptr, 0);
	ASSERT_NE (selector, nullptr);
	// The literal is unsigned, so the cast gives both sides of the comparison the same type.
	EXPECT_EQ (selector->moveSelection (1), static_cast<tresult> (0x80004005)) << "not open";
	ASSERT_EQ (selector->open (), kResultOk);
	// The viewer is reached through the controller, which the test gets from the concrete class
	// that create belongs to.
	auto* self = static_cast<UMenuTreePopupupSelector*> (selector);
	GTreeViewer* viewer = self->getController ()->getViewer ();
	ASSERT_NE (viewer, nullptr);
	// A step of zero is refused even while the pop-up is open, and with another code than the one
	// for a closed selector.
	EXPECT_EQ (selector->moveSelection (0), static_cast<tresult> (0x80070057));

	// The focus is looked up anew at each call, so the result follows every move.
	auto rowOfFocus = [viewer] { return viewer->rowOfEntry (viewer->getFocusEntry ()); };
	// Steps are relative to the focused row: five down from row 0 gives 5, then three up gives 2.
	ASSERT_EQ (selector->moveSelection (5), kResultOk);
	EXPECT_EQ (rowOfFocus (), 5);
	ASSERT_EQ (selector->moveSelection (-3), kResultOk);
	EXPECT_EQ (rowOfFocus (), 2) << "three Up Arrow keys";

	// "Copy" goes into the value as its flat index.
	GTreeEntry* copy = nullptr;
	// Only entries with a row can be found this way, so Edit must be open. The sample has three
	// sub-menus with Gamma counted, below the four at which the tree opens collapsed. Adding more
	// sub-menus to the sample could leave Copy without a row.
	for (int32 row = 0; GTreeEntry* entry = entryAtRow (viewer, row); row++)
		if (entry->getDataObject () == menu.items[u"Copy"])
			copy = entry;
	ASSERT_NE (copy, nullptr);
	viewer->setFocusEntry (copy, false, true, true);
	// Closing with true takes the focused entry as the choice, so the focus has to be set before
	// this call.
	EXPECT_EQ (selector->close (true), kResultOk);
	EXPECT_EQ (value->getIntValue (), menu.root->getFlatIndex (menu.items[u"Copy"]));
	EXPECT_EQ (selector->close (true), static_cast<tresult> (0x80004005)) << "a selector serves one pop-up";
	selector->release ();
	value->release ();
}

// A second open takes the first pop-up down without a choice and ends what
// its open began: the value's pop-up bracket and its edit.
TEST_F (MenuTreeTest, ASecondOpenTakesTheFirstPopupDown)
{
	// Keeps the message names in order of arrival, so the test can check how the brackets nest and
	// not just that they were sent.
	struct Owner: CmObject
	{
		int32 handleMessage (FMessage* message) override
		{
			heard.push_back (message->getMessageID ());
			return 1;
		}
		std::vector<std::string> heard;
	};
	using Heard = std::vector<std::string>;
	auto* owner = new Owner;
	SampleMenu menu;
	auto* value = new UMenuValue (menu.root, 0);
	// The test gives back its own reference on its last line and reads the heard messages until
	// shortly before, so the owner must outlive whatever the value does with it.
	owner->addRef ();
	value->setOwner (owner, 0, true);
	value->setPopupMessages (true);
	IPopupSelector* selector = UMenuTreePopupupSelector::create (value, nullptr, 0);
	ASSERT_EQ (selector->open (), kResultOk);
	auto* self = static_cast<UMenuTreePopupupSelector*> (selector);
	UWindow* first = self->getController ()->getViewer ()->getWindow ();
	ASSERT_NE (first, nullptr);
	// Holds the window object past the second open, which closes it; without this the flag check
	// below could read a deleted window.
	first->addRef ();
	ASSERT_EQ (selector->open (), kResultOk);
	// Lets messages still waiting be handled before the state of both windows is checked.
	gMessenger->deliver ();
	EXPECT_TRUE (first->hasWindowFlag (UWindow::kClosing)) << "the first pop-up went";
	EXPECT_NE (self->getController ()->getViewer ()->getWindow (), first);
	// The first bracket is closed before the second begins, so they never overlap. The last one is
	// still open here, since the second pop-up is.
	EXPECT_EQ (owner->heard, (Heard {"MenuValueBeforePopup", "MenuValueAfterPopup", "MenuValueBeforePopup"}));
	// Closing without a choice still has to end the bracket and the edit that open began.
	EXPECT_EQ (selector->close (false), kResultOk);
	EXPECT_EQ (owner->heard.back (), "MenuValueAfterPopup");
	EXPECT_FALSE (value->isEditing ()) << "every edit begun was ended";
	first->release ();
	selector->release ();
	value->release ();
	owner->release ();
}

TEST_F (MenuTreeTest, TheModalPopupChoosesTheSelectedItemWithoutSubMenu)
{
	SampleMenu menu;
	auto* value = new UMenuValue (menu.root, 0);
	// The step is handed over before the pop-up exists, because selectFromMenuTree returns only
	// when the pop-up has gone. Capturing by reference works since that call is made in this same
	// function, while the menu and value are alive.
	then ([&] {
		UPopupWindow* popup = UPopupWindow::getCurrentPopup ();
		ASSERT_NE (popup, nullptr);
		// The static casts lead from the interface to the controller base class; the dynamic cast
		// then checks the real class and gives null for any other controller.
		auto* controller = dynamic_cast<UPopupMenuTreeController*> (static_cast<FController*> (
		    static_cast<IController*> (popup->getController ())));
		ASSERT_NE (controller, nullptr);
		GTreeViewer* viewer = controller->getViewer ();
		// An item with a sub-menu is never chosen.
		for (int32 row = 0; GTreeEntry* entry = entryAtRow (viewer, row); row++)
			if (entry->getDataObject () == menu.items[u"Edit"])
				viewer->setFocusEntry (entry, false, true, true);
		// Edit has the focus here, so the command must do nothing and leave the pop-up open.
		controller->setIntAndEdit (UPopupMenuTreeController::kChooseSelected, 1);
		// Back to 0, so that the 1 sent at the end is a change again.
		controller->setIntValue (UPopupMenuTreeController::kChooseSelected, 0);
		EXPECT_FALSE (popup->hasWindowFlag (UWindow::kClosing));
		for (int32 row = 0; GTreeEntry* entry = entryAtRow (viewer, row); row++)
			if (entry->getDataObject () == menu.items[u"Cut"])
				viewer->setFocusEntry (entry, false, true, true);
		EXPECT_TRUE (controller->isEnabled (UPopupMenuTreeController::kChooseSelected));
		// With the leaf item Cut focused, the same command now makes the choice and ends the
		// pop-up, which lets the call below return true.
		controller->setIntAndEdit (UPopupMenuTreeController::kChooseSelected, 1);
	});
	EXPECT_TRUE (selectFromMenuTree (value, UPoint (100, 100)));
	// As with the non-modal selector, the value receives the item's flat index in the whole menu,
	// not its place within Edit.
	EXPECT_EQ (value->getIntValue (), menu.root->getFlatIndex (menu.items[u"Cut"]));
	value->release ();
}
