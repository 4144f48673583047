/*
 * Paints frames of various kinds into a pixel buffer and checks single pixels, then the inner size
 * rectangle, clicks, background colour and style words. Painting goes through the scheme's
 * elements, so the scheme's line colours are set to known values, and one test installs a scheme
 * that records what is asked of it. The second half covers a view that builds its content from a
 * template and replaces it when its subject changes. Those changes are deferred, so the tests
 * change the subject and then flush the update handler before looking at the view.
 */
#include "gui/views/uframe.h"

#include "base/fmessage.h"
#include "base/fupdatehandler.h"
#include "gui/app/icontroller.h"
#include "gui/app/uvalue.h"
#include "gui/skin/uiwizard.h"
#include "paintingengine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace testing_views;

namespace {

// Three distinct colours, so that a pixel tells whether the frame's own colour or one of the
// scheme's two line colours was used.
constexpr uint32 kRed = 0xFFFF0000;
constexpr uint32 kTop = 0xFF00FF00;
constexpr uint32 kBottom = 0xFF0000FF;

class FramePaintingTest: public PaintedWindowTest
{
protected:
	void SetUp () override
	{
		PaintedWindowTest::SetUp ();
		// Entries 7 and 8 are the two colours the scheme uses for the edges of sunken and etched
		// frames in these tests.
		scheme->setColor (7, UColor (kTop), 0);
		scheme->setColor (8, UColor (kBottom), 0);
	}
	UFrame* place (int32 kind, const char8* name = "")
	{
		// 40 x 20 in size; its last pixel is (49, 39), as right and bottom are exclusive. The
		// window takes over the frame.
		UFrame* f = new UFrame (URect (10, 20, 50, 40), kind, kRed, name);
		window.addView (f);
		return f;
	}
};

// Measures the title with the scheme's font at run time, so the expected numbers do not depend on
// a particular font. The result changes with the graphics factory in use, so call it after
// installing one.
int32 titleHeight (const char16* text)
{
	UFont font (UScheme::getMainScheme ()->getFont (1));
	URect bounds;
	font.getStringBounds (text, bounds);
	return bounds.rect.getHeight ();
}

// Notes the clicks that reach it.
class ClickView: public UView
{
public:
	using UView::UView;
	bool mouseDown (const UPoint&) override
	{
		clicks++;
		return true;
	}
	int clicks = 0;
};

} // namespace

TEST_F (FramePaintingTest, SolidAndFramedRectanglesPaintInTheFrameColour)
{
	place (UFrame::kSolidRect);
	paintWindow ();
	EXPECT_EQ (at (10, 20), kRed);
	EXPECT_EQ (at (30, 30), kRed);
	EXPECT_EQ (at (49, 39), kRed);
	EXPECT_EQ (at (50, 39), kBlank);
	EXPECT_EQ (at (9, 20), kBlank);

	window.removeAllViews ();
	// The solid rectangle had painted (30, 30) red; without this the check for an unfilled inside
	// would see the old pixel.
	pixels->pixels.assign (pixels->pixels.size (), 0);
	place (UFrame::kFrameRect);
	paintWindow ();
	EXPECT_EQ (at (10, 20), kRed) << "the outline takes the frame colour's pen";
	EXPECT_EQ (at (49, 39), kRed);
	EXPECT_EQ (at (30, 20), kRed);
	EXPECT_EQ (at (30, 30), kBlank) << "a frame rectangle is not filled";
	EXPECT_EQ (at (50, 30), kBlank);
}

TEST_F (FramePaintingTest, WorkAreaIsTheSchemesSunkenFrameOverTheWholeFrame)
{
	// The size rect starts inside the border, yet the frame covers the view.
	UFrame* f = place (UFrame::kWorkArea);
	EXPECT_EQ (f->getSizeRect ().rect, Rect (2, 2, 38, 18));
	paintWindow ();
	// Sunken means that the two colours swap sides: left and top take the bottom colour, right and
	// bottom the top colour.
	EXPECT_EQ (at (10, 30), kBottom) << "left edge";
	EXPECT_EQ (at (30, 20), kBottom) << "top edge";
	EXPECT_EQ (at (49, 30), kTop) << "right edge";
	EXPECT_EQ (at (30, 39), kTop) << "bottom edge";
	EXPECT_EQ (at (30, 30), kBlank) << "a sunken frame is not filled";
	EXPECT_EQ (at (30, 40), kBlank);
}

TEST_F (FramePaintingTest, InvisibleAndClickSwallowingKindsPaintNothing)
{
	// The pixels are not reset between the kinds, since none of them may leave a mark.
	for (int32 kind : {int32 (UFrame::kInvisible), int32 (UFrame::kMouseDownTrue), int32 (UFrame::kWheelMoveTrue)})
	{
		window.removeAllViews ();
		place (kind);
		paintWindow ();
		EXPECT_EQ (at (30, 30), kBlank);
		EXPECT_EQ (at (10, 20), kBlank);
	}
}

TEST_F (FramePaintingTest, SeparatorIsAnEtchedLineAtTheTopOrAtTheLeft)
{
	struct Case
	{
		Rect frame;
		// The two lines' first pixels and a pixel beside them.
		Point top, bottom, beside;
	};
	// The longer dimension decides. 40 x 10 gives lines in rows 20 and 21, with row 22 empty; 6 x
	// 40 gives them in columns 10 and 11, with column 12 empty.
	const Case cases[] = {
	    {Rect (10, 20, 50, 30), Point (30, 20), Point (30, 21), Point (30, 22)},  // wide: horizontal
	    {Rect (10, 20, 16, 60), Point (10, 40), Point (11, 40), Point (12, 40)},  // tall: vertical
	};
	for (const Case& c : cases)
	{
		window.removeAllViews ();
		pixels->pixels.assign (pixels->pixels.size (), 0);
		window.addView (new UFrame (URect (c.frame), UFrame::kSeparator, kRed, ""));
		paintWindow ();
		EXPECT_EQ (at (c.top.x, c.top.y), kTop) << c.frame.right;
		EXPECT_EQ (at (c.bottom.x, c.bottom.y), kBottom) << c.frame.right;
		EXPECT_EQ (at (c.beside.x, c.beside.y), kBlank) << c.frame.right;
	}
}

TEST_F (FramePaintingTest, SizeRectLeavesRoomForTheTitleOfTitledFrames)
{
	struct Case
	{
		int32 kind;
		const char8* name;
		int32 top;  // -1: the title height + 2
		Rect expected;
	};
	const int32 h = titleHeight (u"Options");
	ASSERT_GT (h, 0);
	// Group and dialog frames add the title's height to the border of 2, but only when they have a
	// name. A work area keeps 2 with or without one, and the two plain rectangles have no border
	// at all.
	const Case cases[] = {
	    {UFrame::kGroupFrame, "Options", -1, Rect (2, h + 2, 38, 18)},
	    {UFrame::kDialogFrame, "Options", -1, Rect (2, h + 2, 38, 18)},
	    {UFrame::kGroupFrame, "", 2, Rect (2, 2, 38, 18)},
	    {UFrame::kWorkArea, "Options", 2, Rect (2, 2, 38, 18)},
	    {UFrame::kFrameRect, "Options", 0, Rect (0, 0, 40, 20)},
	    {UFrame::kSolidRect, "", 0, Rect (0, 0, 40, 20)},
	    {UFrame::kSolidRoundRect, "", 2, Rect (2, 2, 38, 18)},
	};
	for (const Case& c : cases)
	{
		UFrame f (URect (10, 20, 50, 40), c.kind, c.name);
		EXPECT_EQ (f.getSizeRect ().rect, c.expected) << c.kind << " " << c.name;
	}
	// Naming refits.
	UFrame group (URect (0, 0, 40, 20), UFrame::kGroupFrame, "");
	group.setName ("Options");
	EXPECT_EQ (group.getSizeRect ().rect.top, h + 2);
	group.setName ("");
	EXPECT_EQ (group.getSizeRect ().rect.top, 2);
}

TEST_F (FramePaintingTest, GroupFrameDrawsItsTitleAtTheFramesTopAndTheLineThroughIt)
{
	EngineLog paths;
	// With fonts switched on, this factory lets text be drawn and logs it, so the title's place
	// can be checked without comparing glyph pixels.
	RecordingFactory* factory = new RecordingFactory (paths);
	factory->giveFonts = true;
	setGraphicsFactory (factory);
	factory->release ();
	// Measured after the factory was installed, so that the test and the frame use the same font
	// measurements.
	const int32 h = titleHeight (u"Ab");
	ASSERT_GT (h, 4);
	auto* f = new UFrame (URect (10, 20, 90, 60), UFrame::kGroupFrame, kRed, "Ab");
	window.addView (f);
	// Makes sure that the size rect really starts lower than the frame; otherwise the check of the
	// title's position would prove nothing.
	ASSERT_EQ (f->getSizeRect ().rect.top, h + 2);
	paintWindow ();
	ASSERT_FALSE (engine->texts.empty ());
	EXPECT_EQ (engine->texts.back (), u"Ab");
	const EngineLog drawn = engine->calls ("drawText");
	ASSERT_FALSE (drawn.empty ());
	EXPECT_EQ (drawn.back ().values[1], 20.0) << "the title box starts at the frame's top, not the size rect's";
	// The etched line runs at half the title's height; the frame is not filled.
	EXPECT_EQ (at (88, 20 + h / 2), kBottom);
	// Column 88 lies near the right edge, well clear of the short title. With a title height of
	// 12, for example, the line would be in row 26 and row 25 would stay empty.
	EXPECT_EQ (at (88, 20 + h / 2 - 1), kBlank);
	EXPECT_EQ (at (10, 50), kBottom);
	EXPECT_EQ (at (89, 50), kTop);
	EXPECT_EQ (at (50, 45), kBlank);
	// The frame and the cached font faces go before the factory that supplied the fonts is taken
	// away.
	window.removeAllViews ();
	UFontFaceCache::removeAll ();
	setGraphicsFactory (nullptr);
}

namespace {

// Notes what the frames ask of the scheme.
class NotingScheme: public UScheme
{
public:
	struct Element
	{
		int32 kind;
		Rect rect;
		std::u16string title;
		bool operator== (const Element&) const = default;
	};
	bool drawElement (UDrawDevice* port, const URect& rect, int32 kind, const char16* text) override
	{
		// A missing title is recorded as "(none)", which keeps it apart from an empty one. The
		// call is then passed on, so painting goes ahead as usual.
		elements.push_back ({kind, rect.rect, text ? text : u"(none)"});
		return UScheme::drawElement (port, rect, kind, text);
	}
	std::vector<Element> elements;
};

} // namespace

TEST_F (FramePaintingTest, EveryKindButInvisibleIsTheSchemesElementOverTheWholeFrame)
{
	NotingScheme* noting = new NotingScheme;
	UScheme::setMainScheme (noting);
	// The scheme stays installed as the main one, so only the test's own reference is given up
	// here.
	noting->release ();
	struct Case
	{
		int32 kind;
		const char8* name;
		std::vector<NotingScheme::Element> expected;
	};
	// The kind's number reaches the scheme unchanged, negative ones included. The rectangle is in
	// the frame's own coordinates and is not reduced by the border, hence (0, 0, 40, 20). An empty
	// name arrives as no title.
	const Case cases[] = {
	    {UFrame::kWorkArea, "", {{0, Rect (0, 0, 40, 20), u"(none)"}}},
	    {UFrame::kDialogFrame, "Title", {{2, Rect (0, 0, 40, 20), u"Title"}}},
	    {UFrame::kTopTabInactive, "", {{14, Rect (0, 0, 40, 20), u"(none)"}}},
	    {UFrame::kSolidRoundRect, "", {{-2, Rect (0, 0, 40, 20), u"(none)"}}},
	    {UFrame::kMouseDownTrue, "", {{-5, Rect (0, 0, 40, 20), u"(none)"}}},
	    {UFrame::kInvisible, "", {}},
	};
	for (const Case& c : cases)
	{
		window.removeAllViews ();
		noting->elements.clear ();
		place (c.kind, c.name);
		paintWindow ();
		EXPECT_EQ (noting->elements, c.expected) << c.kind;
	}
}

TEST (UFrame, ContentSizeResizesTheFrameAroundTheSizeRect)
{
	UFrame f (URect (10, 10, 50, 30), UFrame::kWorkArea, "");
	f.setContentSize (URect (0, 0, 100, 60), false);
	// 100 + 2 + 2 = 104 wide and 60 + 2 + 2 = 64 high, measured from the unchanged origin (10,
	// 10).
	EXPECT_EQ (f.getFrame ().rect, Rect (10, 10, 114, 74));
	EXPECT_EQ (f.getSizeRect ().rect, Rect (2, 2, 102, 62));
	// Also 100 x 60, only moved by 5: the position of the given rectangle does not matter.
	f.setContentSize (URect (5, 5, 105, 65), false);
	EXPECT_EQ (f.getFrame ().rect, Rect (10, 10, 114, 74)) << "the same size changes nothing";
}

TEST (UFrame, ClickAndWheelSwallowingKinds)
{
	for (int32 kind : {int32 (UFrame::kMouseDownTrue), int32 (UFrame::kInvisible)})
	{
		VisibleRoot window (URect (0, 0, 200, 200), "root");
		UFrame* f = new UFrame (URect (0, 0, 100, 100), kind, "");
		window.addView (f);
		ClickView* inner = new ClickView (URect (10, 10, 30, 30), "inner");
		f->addView (inner);
		EXPECT_TRUE (f->mouseDown (UPoint (20, 20)));
		// Both kinds report the click as handled, but for different reasons: one takes it before
		// the inner view sees it, the other lets it through to the inner view, which returns true.
		EXPECT_EQ (inner->clicks, kind == UFrame::kMouseDownTrue ? 0 : 1) << kind;
	}
	FMessage wheel ("Wheel");
	EXPECT_EQ (UFrame (URect (0, 0, 10, 10), UFrame::kWheelMoveTrue, "").handleMessage (&wheel), 1);
	EXPECT_EQ (UFrame (URect (0, 0, 10, 10), UFrame::kSolidRect, "").handleMessage (&wheel), 0);
}

TEST (UFrame, PanelsShowTheirParentsBackgroundOtherKindsTheirOwnColour)
{
	UView parent (URect (0, 0, 100, 100), "parent");
	UFrame* panel = new UFrame (URect (0, 0, 10, 10), UFrame::kGroupFrame, kRed, "");
	UFrame* solid = new UFrame (URect (0, 0, 10, 10), UFrame::kSolidRect, kRed, "");
	parent.addView (panel);
	parent.addView (solid);
	// A group frame has no fill of its own, so views inside it have to see the parent's colour.
	EXPECT_EQ (panel->getBackgroundColor (), parent.getBackgroundColor ());
	EXPECT_EQ (solid->getBackgroundColor (), UColor (kRed));
	// Without a parent there is nothing to pass on, and the frame's own colour is the fallback.
	UFrame alone (URect (0, 0, 10, 10), UFrame::kGroupFrame, kRed, "");
	EXPECT_EQ (alone.getBackgroundColor (), UColor (kRed));
}

TEST (UFrame, DecorStyleGivesOneKind)
{
	// 0 is both the work area and the answer for unknown text. Words have to match as a whole, so
	// "my-separator" and "separators" end there too.
	const std::pair<const char8*, int32> cases[] = {
	    {"groupframe", 3},        {"dialogframe", 2},      {"toptab-inactive", 14}, {"separator", 17},
	    {"solidroundrect", -2},   {"solidrect", -1},       {"framerect", -3},       {"invisible", -4},
	    {"mousedowntrue", -5},    {"wheelmovetrue", -6},   {"workarea", 0},         {"", 0},
	    {"my-separator", 0},      {"separators", 0},
	};
	for (const auto& [style, kind] : cases)
		EXPECT_EQ (UFrame::parseKind (style), kind) << style;
}

//------------------------------------------------------------------------------
// UDependentContentView
//------------------------------------------------------------------------------
namespace {

// Builds views of a set size for the template "content"; nothing for others.
class TestBuilder: public UIWizard
{
public:
	UView* createViewFromTemplate (const char8* name, IController* controller, int32) override
	{
		// Noted before the template is checked, so requests that build nothing are recorded as
		// well.
		controllers.push_back (controller);
		if (std::string (name) != "content" || !buildSomething)
			return nullptr;
		// The origin (7, 9) is deliberately not zero; it shows whether the dependent view moves
		// its content into place.
		UView* view = new UView (URect (7, 9, 7 + contentSize.point.x, 9 + contentSize.point.y), "built");
		built.push_back (view);
		view->addRef ();  // kept for the test's checks
		return view;
	}
	~TestBuilder () override
	{
		for (UView* view : built)
			view->release ();
	}
	std::vector<UView*> built;
	std::vector<IController*> controllers;
	UPoint contentSize {60, 30};
	bool buildSomething = true;
};

class Provider: public FObject, public IController
{
public:
	tresult queryInterface (const uint8* iid, void** obj) override { return FObject::queryInterface (iid, obj); }
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }
	int32 notify (FMessage*) override { return 0; }
	// Only the key "sub" leads to the second controller, which is borrowed and is null unless a
	// test sets it.
	IController* getController (const char8* name) override { return std::string (name) == "sub" ? sub : nullptr; }
	IController* sub = nullptr;
};

class DependentContentTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		handler = UpdateHandler::instance ();
		builder = new TestBuilder;
		subject = new UIntValue (0, 10);
	}
	void TearDown () override
	{
		subject->release ();
		builder->release ();
	}
	void change ()
	{
		// Adds 1 because setting the same number would be no change. The subject ends at 10, so a
		// test can call this at most ten times with effect.
		subject->setIntValue (subject->getIntValue () + 1);
		handler->flushDeferredChanges (nullptr);
	}

	UpdateHandler* handler = nullptr;
	TestBuilder* builder = nullptr;
	UIntValue* subject = nullptr;
	Provider provider;
};

} // namespace

TEST_F (DependentContentTest, BuildsAtOnceAndFitsAroundTheContent)
{
	UView parent (URect (0, 0, 300, 300), "parent");
	auto* view = new UDependentContentView (URect (5, 5, 200, 200), subject, "content", &provider, "", builder, 0);
	parent.addView (view);
	ASSERT_EQ (builder->built.size (), 1u);
	UView* content = view->getContent ();
	EXPECT_EQ (content, builder->built[0]);
	EXPECT_EQ (content->getParent (), view);
	EXPECT_EQ (content->getFrame ().rect, Rect (0, 0, 60, 30)) << "moved to the size rect's origin";
	EXPECT_EQ (content->getAttachment (), uint32 (UView::kAttachAll));
	// The view started 195 x 195 and now encloses the 60 x 30 content, with its origin kept at (5,
	// 5).
	EXPECT_EQ (view->getFrame ().rect, Rect (5, 5, 65, 35));
	EXPECT_EQ (builder->controllers[0], &provider);
}

TEST_F (DependentContentTest, EachChangeReplacesAndReleasesTheContent)
{
	auto* view = new UDependentContentView (URect (0, 0, 100, 100), subject, "content", &provider, "", builder, 0);
	change ();
	change ();
	// One view from the constructor and one for each of the two changes.
	ASSERT_EQ (builder->built.size (), 3u);
	EXPECT_EQ (view->getContent (), builder->built[2]);
	EXPECT_EQ (view->countSubviews (), 1);
	for (int i = 0; i < 2; i++)
	{
		EXPECT_EQ (builder->built[i]->getParent (), nullptr);
		// addRef returns the new count, so 2 means one reference before the call. The release
		// below takes the probe back.
		EXPECT_EQ (builder->built[i]->addRef (), 2u) << "only the test's reference is left";
		builder->built[i]->release ();
	}
	// The view was never added to a parent, so this is its last reference. The next change would
	// reach a destroyed object if the view had not ended its dependency.
	view->release ();
	change ();
	EXPECT_EQ (builder->built.size (), 3u) << "a destroyed view no longer depends on the subject";
}

TEST_F (DependentContentTest, NothingBuiltShrinksToZeroAtItsOrigin)
{
	builder->buildSomething = false;
	UDependentContentView view (URect (5, 6, 100, 100), subject, "content", &provider, "", builder, 0);
	EXPECT_EQ (view.getContent (), nullptr);
	// Right equals left and bottom equals top: the view is empty but stays where it was placed.
	EXPECT_EQ (view.getFrame ().rect, Rect (5, 6, 5, 6));
	// Without a controller nothing is built either.
	builder->buildSomething = true;
	// The builder works again here, so the missing controller alone must be the reason for the
	// empty result.
	UDependentContentView orphan (URect (5, 6, 100, 100), subject, "content", nullptr, "", builder, 0);
	EXPECT_EQ (orphan.getContent (), nullptr);
	EXPECT_EQ (orphan.getFrame ().rect, Rect (5, 6, 5, 6));
}

TEST_F (DependentContentTest, StylesSizeTheChildOrTheView)
{
	UDependentContentView child (URect (0, 0, 100, 80), subject, "content", &provider, "", builder,
	                             UDependentContentView::kSizeChild | UDependentContentView::kSizeWindow);
	// With both styles set, sizing the child wins: the 60 x 30 content is stretched to the view's
	// 100 x 80.
	EXPECT_EQ (child.getContent ()->getFrame ().rect, Rect (0, 0, 100, 80)) << "the content takes the size rect";
	EXPECT_EQ (child.getFrame ().rect, Rect (0, 0, 100, 80));

	UDependentContentView window (URect (0, 0, 100, 80), subject, "content", &provider, "", builder,
	                              UDependentContentView::kSizeWindow);
	EXPECT_EQ (window.getFrame ().rect, Rect (0, 0, 60, 30)) << "the view follows the content";
}

TEST_F (DependentContentTest, KeyChoosesTheProvidersSubController)
{
	Provider sub;
	provider.sub = &sub;
	UDependentContentView view (URect (0, 0, 100, 80), subject, "content", &provider, "sub", builder, 0);
	ASSERT_EQ (builder->controllers.size (), 1u);
	// The view asks the provider for the controller under its key and passes that one to the
	// builder in place of the provider.
	EXPECT_EQ (builder->controllers[0], &sub);
}
