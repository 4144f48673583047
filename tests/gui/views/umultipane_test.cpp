/*
 * Tests how UMultiPane holds a set of views as panes, shows one at a time and keeps its active
 * index in step with an attached value, its tabs and the keyboard. MultiPaneTest supplies a main
 * scheme and an attached window, and its NotingPane children record the activation messages they
 * get. The painting tests swap in a scheme that logs each standard element before drawing it, so
 * the order and width of panel and tabs can be compared. Value changes travel through the shared
 * UpdateHandler, so tests that depend on them flush it before checking. Removed views come back to
 * the test, which releases them.
 */
#include "gui/views/umultipane.h"

#include "base/fmessage.h"
#include "base/fupdatehandler.h"
#include "gui/app/ukeyrouting.h"
#include "gui/app/uvalue.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/draw/ufont.h"
#include "gui/draw/uscheme.h"

#include "paintingengine.h"
#include "viewtesting.h"

#include <algorithm>
#include <string>
#include <vector>

namespace multipane_test {

// A pane that notes the "SetActivePane" messages it is sent.
class NotingPane: public UView
{
public:
	NotingPane (const char8* name) : UView (URect (0, 0, 100, 50), name) {}
	// Answers 1 to any message and passes none on to UView; only "SetActivePane" leaves a note.
	int32 handleMessage (FMessage* message) override
	{
		if (message->isMessage ("SetActivePane"))
			notes.push_back ({message->getInt64 ("Index"), message->getInt64 ("onAttach"),
			                  message->getObject ("View") == this});
		return 1;
	}
	// One received message. namesMe tells whether its "View" object was this very pane, so a
	// message sent to the wrong pane shows up.
	struct Note
	{
		int64 index;
		int64 onAttach;
		bool namesMe;
	};
	std::vector<Note> notes;
};

class MultiPaneTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		// Some tests flush deferred changes through this instance, so it has to exist before they
		// run.
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		scheme = new UScheme;
		scheme->setMetric (kTabHeight, 20);
		UScheme::setMainScheme (scheme);
		window = new OpenedTestWindow;
		window->setAttached (true);  // as when shown: added views attach
	}
	void TearDown () override
	{
		// The window goes first, along with views a test left in it, while the scheme is still in
		// place. The main scheme is then cleared before the fixture gives up its own reference.
		window->release ();
		UScheme::setMainScheme (nullptr);
		scheme->release ();
	}

	// Three named panes added to a new multi-pane.
	UMultiPane* make (uint32 style, int32 count = 3)
	{
		auto* view = new UMultiPane (URect (0, 0, 400, 300), style);
		// count may be at most 4, the length of this table. "CC" is the one longer name, which
		// makes it the widest tab.
		static const char8* names[] = {"A", "B", "CC", "D"};
		for (int32 i = 0; i < count; i++)
			view->addView (new NotingPane (names[i]));
		return view;
	}
	// The cast holds only for panes created as NotingPane, as make() does; i must be a valid pane
	// index.
	static NotingPane* pane (UMultiPane* view, int32 i) { return static_cast<NotingPane*> (view->getPane (i)); }

	static constexpr int32 kTabHeight = 12;  // the metric "tabheight"
	OpenedTestWindow* window = nullptr;
	UScheme* scheme = nullptr;
};

} // namespace multipane_test

using namespace multipane_test;

TEST_F (MultiPaneTest, AddedViewsBecomePanesAndOnlyTheFirstIsShown)
{
	UMultiPane* view = make (0);
	EXPECT_EQ (view->countPanes (), 3);
	EXPECT_EQ (view->getActiveIndex (), 0);
	ASSERT_EQ (view->countSubviews (), 1);
	EXPECT_EQ (view->getFirstSubview (), view->getPane (0));
	// A hidden pane stays in the pane list but has no parent; only the shown one is a subview.
	EXPECT_EQ (pane (view, 1)->getParent (), nullptr);
	// Adding the second and third pane must not activate the first again, so one note is all it
	// has.
	ASSERT_EQ (pane (view, 0)->notes.size (), 1u);
	EXPECT_EQ (pane (view, 0)->notes[0].index, 0);
	EXPECT_TRUE (pane (view, 0)->notes[0].namesMe);
	view->release ();
}

// A pane is shown inside the multi-pane: itself, a view above it, a pane
// already or a view held by another view would be held twice or go round.
TEST_F (MultiPaneTest, RefusesItselfItsAncestorsItsPanesAndViewsWithAParent)
{
	UMultiPane* view = make (0, 2);
	window->addView (view);
	UView* elsewhere = new UView (URect (0, 0, 10, 10), "elsewhere");
	window->addView (elsewhere);
	// Pane 1 is hidden and has no parent, so a parent check alone would let it in twice; it has to
	// be found among the panes. The window is refused because it already contains the multi-pane.
	for (UView* refused : {static_cast<UView*> (view), static_cast<UView*> (window), static_cast<UView*> (pane (view, 0)),
	                       static_cast<UView*> (pane (view, 1)), elsewhere})
		EXPECT_FALSE (view->addView (refused)) << refused->getName ().text8 ();
	EXPECT_FALSE (view->addView (nullptr));
	EXPECT_EQ (view->countPanes (), 2);
	EXPECT_EQ (view->countSubviews (), 1);
	EXPECT_EQ (elsewhere->getParent (), window);
}

TEST_F (MultiPaneTest, RespectValueShowsThePaneOfTheValueOnAttachment)
{
	auto* value = new UIntValue (0, 1);
	UMultiPane* view = make (UMultiPane::kRespectValue);
	EXPECT_EQ (view->countSubviews (), 0) << "adding does not activate pane 0";
	// Starts the maximum too low on purpose, so that setValue has to raise it to 2, the last index
	// of three panes.
	value->setMaxValue (0);
	view->setValue (value);
	EXPECT_EQ (value->getMaxValue (), 2) << "raised to the last pane";
	value->setIntValue (2);
	// The window is already attached, so this attaches the multi-pane, and that is when the
	// value's 2 is turned into a shown pane.
	window->addView (view);
	EXPECT_EQ (view->getActiveIndex (), 2);
	EXPECT_EQ (view->getFirstSubview (), view->getPane (2));
	ASSERT_FALSE (pane (view, 2)->notes.empty ());
	EXPECT_EQ (pane (view, 2)->notes.back ().onAttach, 1);
	EXPECT_EQ (pane (view, 2)->notes.back ().index, 2);
	window->removeView (view);
	view->release ();
	value->release ();
}

TEST_F (MultiPaneTest, ValueAndPaneFollowEachOther)
{
	auto* value = new UIntValue (0, 0);
	UMultiPane* view = make (0);
	view->setValue (value);
	view->setActivePane (1);
	UpdateHandler::instance ()->flushDeferredChanges (nullptr);
	EXPECT_EQ (value->getIntValue (), 1);
	value->setIntValue (2);
	// The multi-pane hears of the new value through the update handler, so the pending change is
	// delivered before the shown pane is checked.
	UpdateHandler::instance ()->flushDeferredChanges (nullptr);
	EXPECT_EQ (view->getFirstSubview (), view->getPane (2));
	view->release ();
	value->release ();
}

TEST_F (MultiPaneTest, ControlTabStepsThroughThePanes)
{
	UMultiPane* view = make (0);
	// The steps build on each other: from 0 back to 2, forward past the end to 0, then on to 1.
	// Reordering them changes the expected indexes.
	const struct
	{
		uint8 modifiers;
		int32 expected;
	} steps[] = {
	    {UKeyCode::kControl | UKeyCode::kShift, 2},  // back from 0 wraps to the last
	    {UKeyCode::kControl, 0},
	    {UKeyCode::kControl, 1},
	};
	for (const auto& s : steps)
	{
		EXPECT_TRUE (view->onKeyDown (UKeyCode (0, kKeyTab, s.modifiers)));
		EXPECT_EQ (view->getActiveIndex (), s.expected);
	}
	EXPECT_FALSE (view->handleScrollKey (UKeyCode (0, kKeyTab, 0))) << "Tab alone is not the pane's";
	view->release ();
}

TEST_F (MultiPaneTest, TabsAreAsWideAsTheWidestBoldNameUnlessTheyWouldNotFit)
{
	UFont bold (scheme->getFont (12));
	bold.setStyle (static_cast<int16> (bold.getStyle () | UFont::kBold));
	const int32 widest = bold.getStringWidth (u"CC") + 18;

	// The second width is too small for four full tabs, as 4 * widest exceeds 2 * widest. With a
	// widest of 40, the view is 80 wide and each tab shrinks to 80 / 4 = 20.
	for (int32 width : {400, 2 * widest})
	{
		auto* view = new UMultiPane (URect (0, 0, width, 300), UMultiPane::kTabsTop);
		window->addView (view);
		for (const char8* name : {"A", "B", "CC", "D"})
			view->addView (new NotingPane (name));
		const int32 expected = 4 * widest <= width ? widest : width / 4;
		EXPECT_EQ (view->getTabWidth (), expected) << width;
		EXPECT_EQ (frameOf (view).getWidth (), width);
		URect tab (view->getTabRect (1));
		// Tabs start 6 from the left edge and follow without gaps, so tab 1 begins one tab width
		// after that. With a tab width of 20 it runs from 26 to 46.
		EXPECT_EQ (tab.rect, Rect (6 + expected, 0, 6 + 2 * expected, scheme->getMetric (12)));
		window->removeView (view);
		view->release ();
	}
}

TEST_F (MultiPaneTest, ClickOnATabShowsItsPaneUnlessTheValueIsDisabled)
{
	auto* value = new UIntValue (0, 2);
	auto* view = new UMultiPane (URect (0, 0, 400, 300), UMultiPane::kTabsTop);
	view->setFixedTabWidth (50);
	window->addView (view);
	for (const char8* name : {"A", "B", "C"})
		view->addView (new NotingPane (name));
	view->setValue (value);
	const URect& size = view->getSizeRect ();
	EXPECT_EQ (size.rect, Rect (0, 22, 400, 300)) << "the panes live below the tabs";
	// Local coordinates start below the tabs.
	UPoint onThird (6 + 2 * 50 + 10 - size.rect.left, 5 - size.rect.top);
	value->setEnabled (false);
	// The click on a tab is still reported as handled while the value is disabled; it just leaves
	// the active pane alone.
	EXPECT_TRUE (view->mouseDown (onThird));
	EXPECT_EQ (view->getActiveIndex (), 0);
	value->setEnabled (true);
	EXPECT_TRUE (view->mouseDown (onThird));
	EXPECT_EQ (view->getActiveIndex (), 2);
	// x is 166 here, past the end of the last tab at 156, so the click is not taken.
	EXPECT_FALSE (view->mouseDown (UPoint (6 + 3 * 50 + 10 - size.rect.left, 5 - size.rect.top)));
	window->removeView (view);
	view->release ();
	value->release ();
}

TEST_F (MultiPaneTest, RemovingTheShownPaneShowsPaneZero)
{
	UMultiPane* view = make (0);
	UView* second = view->getPane (1);
	UView* third = view->getPane (2);
	view->setActivePane (2);
	// removeView returns false even though the pane is gone, as the count below shows, so the
	// result can't be read as a failure. The removed view is then the test's to release.
	EXPECT_FALSE (view->removeView (third));
	EXPECT_EQ (view->countPanes (), 2);
	EXPECT_EQ (view->getActiveIndex (), 0);
	EXPECT_EQ (view->getFirstSubview (), view->getPane (0));
	third->release ();

	EXPECT_FALSE (view->removeView (second)) << "inactive";
	EXPECT_EQ (view->getFirstSubview (), view->getPane (0));
	EXPECT_EQ (view->getActiveIndex (), 0);
	second->release ();
	view->release ();
}

// The shown pane 0 gives way to the next pane; the last one leaves nothing.
TEST_F (MultiPaneTest, RemovingTheShownPaneZeroShowsTheNextPane)
{
	UMultiPane* view = make (0, 2);
	UView* first = view->getPane (0);
	UView* second = view->getPane (1);
	EXPECT_FALSE (view->removeView (first));
	// The index stays 0 but now means another pane, so the newcomer still has to be put in as
	// subview and sent its message.
	EXPECT_EQ (view->getActiveIndex (), 0);
	EXPECT_EQ (view->getFirstSubview (), second);
	EXPECT_EQ (pane (view, 0)->notes.back ().index, 0) << "told it is shown";
	first->release ();
	EXPECT_FALSE (view->removeView (second));
	EXPECT_EQ (view->countSubviews (), 0);
	// With no panes left the active index is -1, not 0.
	EXPECT_EQ (view->getActiveIndex (), -1);
	second->release ();
	view->release ();
}

// The shown pane and its value keep to the same pane when one before it goes.
TEST_F (MultiPaneTest, RemovingAPaneBeforeTheShownOneKeepsItShown)
{
	auto* value = new UIntValue (0, 0);
	UMultiPane* view = make (0);
	view->setValue (value);
	UView* first = view->getPane (0);
	UView* third = view->getPane (2);
	view->setActivePane (2);
	EXPECT_FALSE (view->removeView (first));
	UpdateHandler::instance ()->flushDeferredChanges (nullptr);
	// Pane 2 of three becomes pane 1 of two, so the index drops by one while the same view stays
	// shown; the value follows to 1.
	EXPECT_EQ (view->getActiveIndex (), 1);
	EXPECT_EQ (view->getPane (view->getActiveIndex ()), third);
	EXPECT_EQ (view->getFirstSubview (), third);
	EXPECT_EQ (value->getIntValue (), 1);
	// Stepping back starts from the corrected index 1 and reaches 0. Had the index stayed at 2,
	// the step would land on 1, the pane already shown.
	view->handleScrollKey (UKeyCode (0, kKeyTab, UKeyCode::kControl | UKeyCode::kShift));
	EXPECT_EQ (view->getFirstSubview (), view->getPane (0)) << "the previous of the shown pane";
	first->release ();
	view->release ();
	value->release ();
}

TEST_F (MultiPaneTest, AnIndexPastTheLastPaneShowsNothing)
{
	UMultiPane* view = make (0);
	view->setActivePane (5);
	EXPECT_EQ (view->countSubviews (), 0);
	// The index is kept as given, not clamped to 2, and a later valid index brings a pane back.
	EXPECT_EQ (view->getActiveIndex (), 5);
	view->setActivePane (1);
	EXPECT_EQ (view->getFirstSubview (), view->getPane (1));
	view->release ();
}

TEST_F (MultiPaneTest, ResizingMovesEveryPaneByItsAttachment)
{
	UMultiPane* view = make (UMultiPane::kTabsTop);
	window->addView (view);
	for (int32 i = 0; i < 3; i++)
		view->getPane (i)->setAttachment (UView::kAttachAll);
	// Pane 2 is hidden, since pane 0 is active, so it has no parent to resize it; the multi-pane
	// must do that itself when it grows from 400 to 500.
	const Rect before = frameOf (view->getPane (2));
	view->setFrame (URect (0, 0, 500, 300));
	EXPECT_EQ (frameOf (view->getPane (2)).getWidth (), before.getWidth () + 100) << "a hidden pane follows too";
	window->removeView (view);
	view->release ();
}

namespace multipane_test {

// Notes the kinds of the standard elements it draws.
class KindScheme: public UScheme
{
public:
	bool drawElement (UDrawDevice* port, const URect& rect, int32 kind, const char16* text) override
	{
		kinds.push_back (kind);
		widths.push_back (rect.rect.getWidth ());
		return UScheme::drawElement (port, rect, kind, text);
	}
	std::vector<int32> kinds;
	std::vector<int32> widths;
};

class MultiPanePainting: public testing_views::PaintedWindowTest
{
protected:
	void SetUp () override
	{
		PaintedWindowTest::SetUp ();
		kindScheme = new KindScheme;
		kindScheme->setMetric (12, 20);
		UScheme::setMainScheme (kindScheme);
	}
	void TearDown () override
	{
		// The base fixture is torn down first, so the scheme is still alive while it does its
		// work.
		PaintedWindowTest::TearDown ();
		kindScheme->release ();
	}
	KindScheme* kindScheme = nullptr;
};

} // namespace multipane_test

TEST_F (MultiPanePainting, DrawsThePanelAndOneTabPerPaneMarkingTheActiveOne)
{
	// Expected kinds in drawing order: the panel, then the tabs from first to last. Pane 1 is
	// active, so the middle tab differs: 13 among 14s with kTabsTop, 15 among 16s without.
	// kHideFrame drops the panel's 11, and kHideTabs leaves nothing else.
	const struct
	{
		uint32 style;
		std::vector<int32> kinds;
	} cases[] = {
	    {UMultiPane::kTabsTop, {11, 14, 13, 14}},
	    {0, {12, 16, 15, 16}},
	    {UMultiPane::kTabsTop | UMultiPane::kHideFrame, {14, 13, 14}},
	    {UMultiPane::kTabsTop | UMultiPane::kHideTabs, {11}},
	};
	auto* root = new testing_views::VisibleRoot (URect (0, 0, 100, 100), nullptr);
	window.addView (root);
	for (const auto& c : cases)
	{
		auto* view = new UMultiPane (URect (0, 0, 100, 100), c.style);
		view->setFixedTabWidth (25);
		root->addView (view);
		for (const char8* name : {"A", "B", "C"})
			view->addView (new UView (URect (0, 0, 10, 10), name));
		view->setActivePane (1);
		// Drops what earlier cases or the setup above may have logged, so just this paint is
		// compared.
		kindScheme->kinds.clear ();
		kindScheme->widths.clear ();
		paintWindow ();
		EXPECT_EQ (kindScheme->kinds, c.kinds) << c.style;
		// Tabs are drawn after the panel, so the last width is a tab's and must equal the fixed
		// 25. With hidden tabs the last entry would be the panel.
		if (!(c.style & UMultiPane::kHideTabs))
			EXPECT_EQ (kindScheme->widths.back (), 25);
		root->removeView (view);
		view->release ();
	}
}
