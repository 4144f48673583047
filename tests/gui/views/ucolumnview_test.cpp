// The column header: its hover zones, sorting and moving by the mouse, the
// column menu, its width beside the client, its cells and its font, and the
// header that a table's "title" style makes.

#include "gui/views/ucolumnview.h"

#include "base/fbitset.h"
#include "base/fmessage.h"
#include "base/fupdatehandler.h"
#include "gui/app/uchildwindow.h"
#include "gui/app/uctrler.h"
#include "gui/app/windowtesting.h"
#include "gui/dialogs/umenu.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/uscheme.h"
#include "gui/draw/usprite.h"
#include "gui/views/ucolumnlist.h"
#include "gui/views/umatrixview.h"
#include "winposix/testing.h"

#include <string>
#include <vector>

namespace columnview_test {

// The mouse follows a script of window points while the button is down.
class MouseScriptWindow: public TestWindow
{
public:
	// One point is used up by each successful reading of the mouse position.
	std::vector<UPoint> script;
	// Index of the next point. It has to go back to 0 with each new script, or the new one would
	// start in the middle or count as finished.
	size_t next = 0;
	// The frame of a sprite over the window at each reading.
	std::vector<Rect> sprites;
	// The desktop's active window at each reading.
	std::vector<UWindow*> actives;

	// The button counts as down while points are left, so a tracking loop ends after the last one.
	// An empty script therefore makes a plain click.
	uint16 getMouseButtons () override { return next < script.size () ? 1 : 0; }
	bool getMousePosition (UPoint& where) override
	{
		if (next >= script.size ())
			return false;
		// Recorded before the point is handed out, so an entry shows where the previous points had
		// brought the sprite. Readings without a sprite in front add nothing, so this list can be
		// shorter than the script.
		if (UView* front = getLastSubview (); front && front->isA ("USpriteView"))
			sprites.push_back (front->getFrame ().rect);
		actives.push_back (gDesktop->getActiveWindow ());
		where = script[next++];
		return true;
	}
};

// Puts a header above a client view in a scripted window. The tests send mouse events straight to
// the header, and its tracking reads further positions from the window's script. The header has
// two references, its parent's and the test's, so it can be inspected whatever the parent does
// with it.
class ColumnViewTest: public WindowWorldTest
{
protected:
	void SetUp () override
	{
		// The base class is set up first and torn down last, so the window lives entirely within
		// that span.
		WindowWorldTest::SetUp ();
		window = new MouseScriptWindow;
		window->setFrame (URect (0, 0, 600, 300), false);
		// Starts at y 20, right below the header. The window takes over the reference, so
		// TearDown() does not release the client.
		client = new UView (URect (0, 20, 400, 200), nullptr);
		window->addView (client);
	}
	void TearDown () override
	{
		if (header)
			header->release ();
		if (list)
			list->release ();
		window->release ();
		UpdateHandler::instance ()->flushDeferredChanges (nullptr);
		WindowWorldTest::TearDown ();
	}
	// Columns "a" 100, "b" 50 and "c" 80 wide, numbered 0, 1, 2; the header
	// goes into the parent, else into the window.
	void makeHeader (uint16 flags, UView* parent = nullptr)
	{
		// Overwrites list and header, so a test that calls this again must first release both.
		list = new UColumnList (flags);
		list->addColumn (100, u"a", 10);
		list->addColumn (50, u"b", 10);
		list->addColumn (80, u"c", 10);
		header = new UColumnView (URect (0, 0, 400, 20), list, client);
		(parent ? parent : window)->addView (header);
		header->addRef ();  // the test's own, beside the window's
	}
	std::vector<int32> order () const
	{
		std::vector<int32> numbers;
		for (int32 i = 0; i < list->getColumnCount (); i++)
			numbers.push_back (list->getColumnAt (i)->getNumber ());
		return numbers;
	}
	// A press on the column under x that drags through the window x positions.
	void dragFrom (int32 x, std::vector<int32> path)
	{
		// The header finds the column or edge under x in onMouseMove(), so this has to come before
		// the press.
		header->onMouseMove (UPoint (x, 5));
		window->script.clear ();
		// An empty path leaves the script empty, and the press is then a click.
		for (int32 to : path)
			window->script.push_back (UPoint (to, 5));
		window->next = 0;
		press (UPoint (x, 5));
	}
	// A press on the header with the device's button held, as a hand holds it.
	void press (const UPoint& where)
	{
		winposix::testing::pressMouseButton (winposix::testing::MouseButton::left);
		// Returns once the tracking is over, so the device's button stays down for the whole drag
		// and is let go afterwards.
		header->mouseDown (where);
		winposix::testing::releaseMouseButton (winposix::testing::MouseButton::left);
	}

	MouseScriptWindow* window = nullptr;
	UView* client = nullptr;
	UColumnList* list = nullptr;
	UColumnView* header = nullptr;
};

TEST_F (ColumnViewTest, TheResizeZoneIsThreePixelsOnEachSideOfARightEdge)
{
	makeHeader (UColumnList::kMove | UColumnList::kSize);
	// The right edges lie at 100, 150 and 230. Around the first the zone runs from 97 to 103
	// inclusive, so 96 still hovers "a" and 104 hovers "b". A resize column and a hover column
	// exclude each other, and 400 is past the last column, so it has neither.
	struct Case
	{
		int32 x;
		int32 resize;  // column number, -1 none
		int32 hover;
	} cases[] = {
	    {50, -1, 0},  {96, -1, 0},  {97, 0, -1},  {100, 0, -1}, {103, 0, -1},  // wins over "b"
	    {104, -1, 1}, {147, 1, -1}, {153, 1, -1}, {160, -1, 2}, {400, -1, -1},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.x);
		header->onMouseMove (UPoint (c.x, 5));
		EXPECT_EQ (header->getResizeColumn () ? header->getResizeColumn ()->getNumber () : -1, c.resize);
		EXPECT_EQ (header->getHoverColumn () ? header->getHoverColumn ()->getNumber () : -1, c.hover);
	}

	// 99 lies in the zone tested above; with the flag set, the same point counts as hovering "a".
	list->findColumn (0)->setFlag (UColumn::kFixedWidth, true);
	header->onMouseMove (UPoint (99, 5));
	EXPECT_EQ (header->getResizeColumn (), nullptr) << "a fixed column has no resize zone";
	EXPECT_EQ (header->getHoverColumn (), list->findColumn (0));

	header->onMouseLeave (UPoint (0, 0));
	EXPECT_EQ (header->getHoverColumn (), nullptr);
}

TEST_F (ColumnViewTest, AClickSortsByTheColumnAndASecondClickTogglesTheDirection)
{
	makeHeader (UColumnList::kSort);
	// 120 lies in "b", which spans 100 to 150. The first click on it sorts ascending.
	dragFrom (120, {});
	EXPECT_EQ (list->getSortingColumnNumber (), 1);
	EXPECT_FALSE (list->isDescending ());
	dragFrom (120, {});
	EXPECT_EQ (list->getSortingColumnNumber (), 1);
	EXPECT_TRUE (list->isDescending ());
	dragFrom (200, {});
	EXPECT_EQ (list->getSortingColumnNumber (), 2);
	EXPECT_FALSE (list->isDescending ()) << "another column sorts ascending";
	// The pressed state must be gone once the mouse is up.
	EXPECT_EQ (header->getHeaderFlags () & UColumnView::kPressed, 0u);

	list->findColumn (0)->setFlag (UColumn::kSortable, false);
	// 50 lies in "a", which can no longer be sorted by, so the sorting stays with column 2.
	dragFrom (50, {});
	EXPECT_EQ (list->getSortingColumnNumber (), 2);
}

// Notes the header cells, sort marks and titles the column view asks for.
class HeaderScheme: public UScheme
{
public:
	struct Call
	{
		std::string what;
		Rect rect;
		// Pressed for a cell or a title, descending for a sort mark.
		bool flag;
		std::u16string title;
		// Lets the whole list of calls be compared at once, order included.
		bool operator== (const Call&) const = default;
	};
	void drawColumnHeader (UDrawDevice* port, const URect& rect, int32 part, bool pressed) override
	{
		// Noted first and then passed on, so the normal drawing still takes place.
		calls.push_back ({"cell", rect.rect, pressed, u""});
		UScheme::drawColumnHeader (port, rect, part, pressed);
	}
	void drawSortMark (UDrawDevice* port, const URect& rect, bool descending) override
	{
		calls.push_back ({"mark", rect.rect, descending, u""});
		UScheme::drawSortMark (port, rect, descending);
	}
	void drawColumnTitle (UDrawDevice* port, const URect& rect, const char16* title, bool pressed) override
	{
		calls.push_back ({"title", rect.rect, pressed, title});
		UScheme::drawColumnTitle (port, rect, title, pressed);
	}
	std::vector<Call> calls;
};

TEST_F (ColumnViewTest, TheSchemeDrawsTheCellsTheSortMarkInItsDirectionAndTheTitles)
{
	auto* scheme = new HeaderScheme;
	// Without spacing the cells meet exactly at 100, 150 and 230, as the expected rectangles
	// assume.
	scheme->setMetric (UScheme::getMetricIndex ("columnheaderspacing"), 0);
	UScheme* saved = UScheme::getMainScheme ();
	// Keeps the previous scheme alive while another one is the main scheme, so that it can be put
	// back at the end.
	if (saved)
		saved->addRef ();
	UScheme::setMainScheme (scheme);
	makeHeader (UColumnList::kSort);
	list->setSortingColumnNumber (1);
	URect size;
	header->getSize (size);
	const int32 end = size.rect.right;
	// The columns end at 230. The header must be wider, or there would be no empty cell after them
	// to expect.
	ASSERT_GT (end, 230);
	using Call = HeaderScheme::Call;
	for (bool descending : {false, true})
	{
		list->setDescending (descending);
		// The same flag presses "c", so the second round also checks that the pressed state
		// reaches its cell and title and no others.
		list->findColumn (2)->setPressed (descending);
		// Drops the calls of the previous round, which would otherwise come before the expected
		// ones.
		scheme->calls.clear ();
		header->passRectToSubviews (size);
		// Column b's mark takes the square at its left end; its title starts after it.
		const std::vector<Call> expected = {
		    {"cell", Rect (0, 0, 100, 20), false, u""},      {"title", Rect (0, 0, 100, 20), false, u"a"},
		    {"cell", Rect (100, 0, 150, 20), false, u""},    {"mark", Rect (100, 0, 120, 20), descending, u""},
		    {"title", Rect (120, 0, 150, 20), false, u"b"},  {"cell", Rect (150, 0, 230, 20), descending, u""},
		    {"title", Rect (150, 0, 230, 20), descending, u"c"}, {"cell", Rect (230, 0, end, 20), false, u""},
		};
		EXPECT_EQ (scheme->calls, expected) << (descending ? "descending" : "ascending");
	}
	UScheme::setMainScheme (saved);
	if (saved)
		saved->release ();
	scheme->release ();
}

TEST_F (ColumnViewTest, DroppingAColumnMovesItWhereItsLeftEdgeLands)
{
	// The column shifts by the last point minus the press. From 50 to 150 is 100, which takes the
	// left edge of "a" from 0 to 100, where "b" starts. From 200 to 40 is -160, which takes "c"
	// from 150 to -10, ahead of everything.
	struct Case
	{
		int32 pressX;
		std::vector<int32> path;
		std::vector<int32> expected;
	} cases[] = {
	    {50, {60, 50}, {0, 1, 2}},          // back in its own place: dx 0
	    {50, {100, 300, 500}, {1, 2, 0}},   // beyond the last column: to the end
	    {50, {150}, {1, 0, 2}},          // its left edge reaches the next one's
	    {200, {40}, {2, 0, 1}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.pressX);
		makeHeader (UColumnList::kMove);
		dragFrom (c.pressX, c.path);
		EXPECT_EQ (order (), c.expected);
		window->removeView (header);
		// Two releases: one for the reference that removeView() leaves to the caller, one for the
		// test's own.
		header->release ();
		header->release ();
		// Cleared so that TearDown() does not release it again.
		header = nullptr;
		list->release ();
		list = nullptr;
	}
}

TEST_F (ColumnViewTest, TheDragImageOfTheCellFollowsTheMouseAndGoesAtTheEnd)
{
	makeHeader (UColumnList::kMove);
	window->sprites.clear ();
	dragFrom (125, {135, 265});
	// One sprite for each of the two readings. The first is taken before any movement; the second
	// shows the 10 pixels from 125 to 135.
	ASSERT_EQ (window->sprites.size (), 2u);
	EXPECT_EQ (window->sprites[0], Rect (100, 0, 150, 20)) << "over column b";
	EXPECT_EQ (window->sprites[1], Rect (110, 0, 160, 20));
	EXPECT_FALSE (window->getLastSubview ()->isA ("USpriteView"));
	// The last point has no sprite entry but decides the drop: 265 - 125 = 140 takes the left edge
	// of "b" from 100 to 240, beyond the end of "c" at 230.
	EXPECT_EQ (order (), (std::vector<int32> {0, 2, 1}));
}

TEST_F (ColumnViewTest, APressThatBecomesADragMovesASortableColumnWithoutSorting)
{
	namespace testing_ = winposix::testing;
	makeHeader (UColumnList::kMove | UColumnList::kSort);
	// Sorting starts with "c", so a sort by the pressed column "a" would show.
	list->setSortingColumnNumber (2);
	// The controller sees the press turn into a drag.
	testing_::moveMouseTo (300, 300);
	testing_::pressMouseButton (testing_::MouseButton::left);
	// Tells the controller where the press began. The device then moves 100 pixels away with its
	// button down, which makes it a drag and not a click.
	gController->setMouseEvent (Point (300, 300), 1);
	testing_::moveMouseTo (400, 300);
	dragFrom (50, {100, 300, 500});
	testing_::releaseMouseButton (testing_::MouseButton::left);
	EXPECT_EQ (order (), (std::vector<int32> {1, 2, 0}));
	EXPECT_EQ (list->getSortingColumnNumber (), 2);
}

TEST_F (ColumnViewTest, DraggingARightEdgeResizesTheColumnDownToItsMinimum)
{
	makeHeader (UColumnList::kMove | UColumnList::kSize);
	int notices = 0;
	// Counts the notices with message 1 and ignores other messages.
	struct Counter: public FObject
	{
		int& count;
		explicit Counter (int& c) : count (c) {}
		void update (FUnknown*, int32 message) override { count += message == 1 ? 1 : 0; }
	} counter (notices);
	list->addDependent (&counter);

	// From the edge at 100 to 130, then back past the minimum of 10.
	window->script = {UPoint (100, 5), UPoint (115, 5), UPoint (130, 5)};
	window->next = 0;
	header->onMouseMove (UPoint (101, 5));
	ASSERT_EQ (header->getResizeColumn (), list->findColumn (0));
	press (UPoint (101, 5));
	// The shift counts from the first scripted point, not from the press at 101: 100 + (130 - 100)
	// = 130.
	EXPECT_EQ (list->findColumn (0)->getWidth (), 130);
	EXPECT_GE (notices, 1) << "published at once";
	EXPECT_FALSE (list->isWidthChanged ()) << "no change bit";

	window->script = {UPoint (230, 5), UPoint (40, 5)};
	window->next = 0;
	// The edge is now at 130, so 129 is within its zone.
	header->onMouseMove (UPoint (129, 5));
	press (UPoint (129, 5));
	// 130 + (40 - 230) would be -60, so the minimum of 10 applies.
	EXPECT_EQ (list->findColumn (0)->getWidth (), 10);
	// The counter is on the stack and the list outlives it, so it must be taken off the list
	// before the test ends.
	list->removeDependent (&counter);
}

// A header in a child window: the window around it is active while the edge
// is dragged; in a top-level window the active window stays as it was.
TEST_F (ColumnViewTest, AResizeInAChildWindowActivatesTheWindowAroundItForItsDuration)
{
	Held before (new TestWindow (UWindow::kDocument));
	before->release ();  // the holder's reference is the only one
	gDesktop->addWindow (before.get ());
	for (bool inChild : {true, false})
	{
		SCOPED_TRACE (inChild ? "in a child window" : "in the window itself");
		// Set anew in each round, so both start from the same active window.
		gDesktop->setActiveWindow (before.get ());
		auto* child = new UChildWindow (nullptr, URect (0, 0, 400, 40), 0, "child");
		window->addView (child);
		makeHeader (UColumnList::kSize, inChild ? child : nullptr);
		// Even inside the child the header's window is the outer one, so the same mouse script
		// drives both rounds.
		ASSERT_EQ (header->getWindow (), window);

		window->script = {UPoint (100, 5), UPoint (120, 5), UPoint (140, 5)};
		window->next = 0;
		window->actives.clear ();
		header->onMouseMove (UPoint (101, 5));
		ASSERT_EQ (header->getResizeColumn (), list->findColumn (0));
		press (UPoint (101, 5));
		EXPECT_EQ (list->findColumn (0)->getWidth (), 140) << "the drag itself is unchanged";
		UWindow* during = inChild ? static_cast<UWindow*> (window) : before.get ();
		// Three readings, one per point, and the same window in each: the activation comes before
		// the first reading and lasts through the drag.
		EXPECT_EQ (window->actives, std::vector<UWindow*> (3, during));
		EXPECT_EQ (gDesktop->getActiveWindow (), before.get ()) << "the previous one again";

		// Drops the test's own reference; the view that the header was added to still holds the
		// other.
		header->release ();
		header = nullptr;
		list->release ();
		list = nullptr;
		window->removeView (child);
		child->release ();
	}
	// Nothing may point to the window as the active one when it leaves the desktop and its holder
	// lets go of it.
	gDesktop->setActiveWindow (nullptr);
	gDesktop->removeWindow (before.get ());
}

TEST_F (ColumnViewTest, TheMenuShowsAndHidesTheHideableColumns)
{
	makeHeader (UColumnList::kHideable);
	// Hidden beforehand: "b" must still be listed, without a check mark, so that it can be shown
	// again.
	list->findColumn (1)->setFlag (UColumn::kVisible, false);
	TRefHolder<UMenu> menu (new UMenu (u"m", 0, nullptr), false);
	FMessage context ("ContextMenu");
	context.setObject ("Menu", menu, false);
	// The header fills the menu passed in the message and returns 1.
	EXPECT_EQ (header->handleMessage (&context), 1);
	std::vector<std::u16string> titles;
	for (int32 i = 0; i < menu->countItems (); i++)
		titles.push_back (menu->getItem (i)->getTitle ().text16 ());
	EXPECT_EQ (titles, (std::vector<std::u16string> {u"a", u"b", u"c", u"~-~", u"Show All", u"Hide All", u"~-~",
	                                                   u"More..."}));
	EXPECT_TRUE (menu->getItem (0)->isChecked ());
	EXPECT_FALSE (menu->getItem (1)->isChecked ());
	EXPECT_EQ (menu->getItem (1)->getTag (), UColumnView::kFirstColumnTag + 1);

	FMessage select ("MenuSelect");
	// The choice is made by tag. Column tags count up from kFirstColumnTag, so + 1 is "b", and
	// choosing it turns a hidden column visible.
	select.setInt64 ("Tag", UColumnView::kFirstColumnTag + 1);
	select.setObject ("MenuItem", menu->getItem (1), false);
	EXPECT_EQ (header->handleMessage (&select), 1);
	EXPECT_TRUE (list->findColumn (1)->isVisible ());

	FMessage hideAll ("MenuSelect");
	hideAll.setInt64 ("Tag", UColumnView::kHideAllTag);
	EXPECT_EQ (header->handleMessage (&hideAll), 1);
	// Hiding all leaves no column at all; none is kept back.
	EXPECT_EQ (list->getVisibleColumnCount (), 0);
	FMessage showAll ("MenuSelect");
	showAll.setInt64 ("Tag", UColumnView::kShowAllTag);
	EXPECT_EQ (header->handleMessage (&showAll), 1);
	EXPECT_EQ (list->getVisibleColumnCount (), 3);
}

TEST_F (ColumnViewTest, AListWithoutHideableColumnsOffersNoMenu)
{
	makeHeader (UColumnList::kMove);
	TRefHolder<UMenu> menu (new UMenu (u"m", 0, nullptr), false);
	FMessage context ("ContextMenu");
	context.setObject ("Menu", menu, false);
	// With nothing to offer, the result is 2 and the menu stays empty.
	EXPECT_EQ (header->handleMessage (&context), 2);
	EXPECT_EQ (menu->countItems (), 0);

	// One hideable column: no "Show All" and the rest.
	list->findColumn (2)->setFlag (UColumn::kHideable, true);
	// The menu is still empty from the first call, so the single item counted next comes from this
	// one.
	EXPECT_EQ (header->handleMessage (&context), 1);
	EXPECT_EQ (menu->countItems (), 1);
}

TEST_F (ColumnViewTest, ASingleVisibleColumnSpansTheHeaderWhichIsThirtyPixelsWiderThanTheClient)
{
	makeHeader (UColumnList::kMove);
	std::vector<URect> cells;
	bool rest = false;
	header->getCellRects (cells, rest);
	// Three columns and the empty part from 230 to 400. The rest flag tells that the last cell is
	// no column.
	ASSERT_EQ (cells.size (), 4u);
	EXPECT_EQ (cells[1].rect, Rect (100, 0, 150, 20));
	EXPECT_EQ (cells[3].rect, Rect (230, 0, 400, 20));
	EXPECT_TRUE (rest);

	client->setFrame (URect (0, 20, 500, 200), false);
	// The header is told of the client's new frame by hand. With several columns visible it takes
	// exactly the client's width.
	header->objectChanged (client, 11);
	EXPECT_EQ (header->getFrame ().rect.getWidth (), 500);

	// With "a" and "c" hidden, "b" is the single visible column; hidden columns get no cell, and
	// there is no rest.
	list->findColumn (0)->setFlag (UColumn::kVisible, false);
	list->findColumn (2)->setFlag (UColumn::kVisible, false);
	header->getCellRects (cells, rest);
	ASSERT_EQ (cells.size (), 1u);
	EXPECT_EQ (cells[0].rect, Rect (0, 0, 500, 20));
	EXPECT_FALSE (rest);
	// The header changes its width on this call, not on hiding: until now it was 500, and now it
	// is the client's 500 plus 30.
	header->objectChanged (client, 11);
	EXPECT_EQ (header->getFrame ().rect.getWidth (), 530);
}

TEST_F (ColumnViewTest, ADarkHeaderFontOnADarkBackgroundTurnsLightInItsOwnHue)
{
	makeHeader (UColumnList::kMove);
	window->setBackgroundColor (UBrush (UColor (0xFF101018u)));
	UFont font (header->getFont ());
	font.setColor (UColor (0xFF000060u));
	header->setFont (font);
	int32 h0 = 0, s0 = 0, l0 = 0;
	// The hue is read before drawing, because drawing replaces the colour of the header's font.
	font.getColor ().getHSL (h0, s0, l0);

	header->passRectToSubviews (URect (0, 0, 400, 20));
	int32 h = 0, s = 0, l = 0;
	header->getFont ().getColor ().getHSL (h, s, l);
	int32 hb = 0, sb = 0, lb = 0;
	UColor (0xFF101018u).getHSL (hb, sb, lb);
	// Within the rounding of the colour's HSL conversion.
	EXPECT_NEAR (h, h0, 1);
	// The new lightness mirrors that of the background: 0x101018 has about 20 of 255, so the font
	// gets about 235.
	EXPECT_NEAR (l, 255 - lb, 1);

	// A light font on the dark background stays.
	font.setColor (UColor (0xFFE0E0E0u));
	// Sets the font anew, since the first drawing changed it. The colour must then come through
	// exactly, without a conversion.
	header->setFont (font);
	header->passRectToSubviews (URect (0, 0, 400, 20));
	EXPECT_EQ (header->getFont ().getColor ().getARGB (), UColor (0xFFE0E0E0u).getARGB ());
}

TEST_F (ColumnViewTest, TheTitleStyleGivesATableItsHeaderAndExtLastColFillsIt)
{
	// The table is 300 wide and the first column takes 100, so the last one grows from 50 to the
	// remaining 200, unless its width is fixed.
	struct Case
	{
		bool fixed;
		int32 expected;
	} cases[] = {{false, 200}, {true, 50}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.fixed);
		auto* columns = new UColumnList (3);
		columns->addColumn (100, u"one");
		columns->addColumn (50, u"two", -1, c.fixed ? uint32 (UColumnList::kFixedWidth) : 0u);
		auto* table = new UMatrixView (URect (0, 0, 300, 200), UScrollView::kTitle, 0x4, nullptr, columns, 16, 0);
		window->addView (table);
		UColumnView* view = table->getColumnView ();
		ASSERT_NE (view, nullptr);
		EXPECT_EQ (view->getColumnList (), columns);
		EXPECT_EQ (view->getAttachment (), 0x700u);
		EXPECT_TRUE (table->getStyle () & UScrollView::kMoveTitle);
		// Only the height changes, from 200 to 220; the fill is checked after this new frame.
		table->setFrame (URect (0, 0, 300, 220), true);
		EXPECT_EQ (columns->findColumn (1)->getWidth (), c.expected);
		window->removeView (table);
		table->release ();
	}
}

TEST_F (ColumnViewTest, ATableWithoutTheTitleStyleHasNoHeader)
{
	auto* table = new UMatrixView (URect (0, 0, 300, 200), 0, 0, nullptr, nullptr, 16, 0);
	EXPECT_EQ (table->getColumnView (), nullptr);
	// The table was not added to a window, so this release drops its one reference.
	table->release ();
}

} // namespace columnview_test
