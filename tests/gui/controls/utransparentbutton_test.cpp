/*
 * Checks what a transparent button decides to show without painting it: getLook returns the
 * caption's place, the bitmap's place and the parts to draw, and the tests compare these fields.
 * The look depends on style, caption, bitmap, value and pointer, so it has to be asked for again
 * after one of them changes. The fixture installs a bitmap factory before each test and takes it
 * out afterwards. Construction, cloning and the rule for joining groups are checked through the
 * button's getters.
 */
#include "gui/controls/utransparentbutton.h"

#include "gui/app/uvalue.h"
#include "gui/draw/ubitmap.h"
#include "../draw/bitmapengine.h"

#include <gtest/gtest.h>

using namespace testing_draw;

namespace {

// Memory bitmaps as the engine.
class UTransparentButtonTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		factory = new BitmapFactory (log);
		setGraphicsFactory (factory);
		// Gives up the fixture's own reference once the factory is installed; the member is a
		// plain pointer from here on and holds no count.
		factory->release ();
	}
	// Runs before the fixture's members are destroyed, so the factory is taken out while the log
	// it was given still exists.
	void TearDown () override { setGraphicsFactory (nullptr); }

	BitmapFactory* factory = nullptr;
	EngineLog log;
};

} // namespace

TEST_F (UTransparentButtonTest, ConstructorsNameTheCaption)
{
	TRefHolder<UTransparentButton> titled (new UTransparentButton (URect (0, 0, 80, 20), "Go", USwitchBase::kPush),
	                                       false);
	EXPECT_STREQ (titled->getName ().text8 (), "Go");
	EXPECT_EQ (titled->getBitmap (), nullptr);
	EXPECT_EQ (titled->getValue ()->getMaxValue (), 1);

	UIntValue* value = new UIntValue (0, 3);
	TRefHolder<UTransparentButton> untitled (
	    new UTransparentButton (URect (0, 0, 80, 20), value, nullptr, USwitchBase::kOnOff, nullptr), false);
	// The test drops its reference here, so the comparisons below rely on the button keeping the
	// value alive. The clone must return this same object, not a copy of it.
	value->release ();
	EXPECT_TRUE (untitled->getName ().isEmpty ());
	EXPECT_EQ (untitled->getValue (), value);
	TRefHolder<CmObject> copy (untitled->clone (), false);
	ASSERT_TRUE (copy->isA ("UTransparentButton"));
	EXPECT_EQ (static_cast<UTransparentButton*> (copy.get ())->getValue (), value);
}

TEST_F (UTransparentButtonTest, CaptionSitsBesideTheBitmapOrCentred)
{
	UBitmap* icon = new UBitmap (UPoint (16, 10));
	TRefHolder<UTransparentButton> beside (
	    new UTransparentButton (URect (0, 0, 100, 20), nullptr, icon, USwitchBase::kPush, "Upload"), false);
	UTransparentButton::Look look = beside->getLook ();
	// The bitmap starts at 3 and is 16 wide, so it ends at 19; the caption begins three pixels
	// further on and runs to the button's right edge.
	EXPECT_EQ (look.captionRect.rect.left, 22);
	EXPECT_EQ (look.captionRect.rect.right, 100);
	EXPECT_EQ (look.captionAlignment, 1);
	EXPECT_EQ (look.bitmapAt.point.x, 3);
	EXPECT_EQ (look.bitmapAt.point.y, 5);

	TRefHolder<UTransparentButton> alone (new UTransparentButton (URect (0, 0, 100, 20), icon, USwitchBase::kOnOff),
	                                      false);
	look = alone->getLook ();
	// Without a caption the bitmap is centred both ways: (100 - 16) / 2 = 42 and (20 - 10) / 2 =
	// 5.
	EXPECT_EQ (look.bitmapAt.point.x, 42);
	EXPECT_EQ (look.bitmapAt.point.y, 5);
	// On: the bitmap sinks by one pixel with the bevel.
	alone->getValue ()->setIntValue (1);
	look = alone->getLook ();
	EXPECT_TRUE (look.sunken);
	EXPECT_EQ (look.bitmapAt.point.x, 43);
	EXPECT_EQ (look.bitmapAt.point.y, 6);
	icon->release ();

	TRefHolder<UTransparentButton> text (new UTransparentButton (URect (0, 0, 100, 20), "Go", USwitchBase::kPush),
	                                     false);
	look = text->getLook ();
	EXPECT_EQ (look.captionRect.rect.left, 0);
	EXPECT_EQ (look.captionAlignment, 0);
}

TEST_F (UTransparentButtonTest, RolloverAndNoDrawShowOnlyWhenActive)
{
	// One row per button: the first fields set it up, the last four are the expected look. A
	// rollover button counts as active when it is on or under the pointer. Without kRollover,
	// kNoDraw hides the button even when it is on; with it, the active row without a caption shows
	// a bevel but neither background nor fill.
	struct Case
	{
		const char* what;
		int32 style;
		const char* title;
		bool on;
		bool mouseOver;
		bool drawn, background, rolloverFill, bevel;
	};
	const int32 rollover = USwitchBase::kOnOff | USwitchBase::kRollover;
	const int32 noDraw = USwitchBase::kOnOff | USwitchBase::kNoDraw;
	const Case cases[] = {
	    {"plain off", USwitchBase::kOnOff, "a", false, false, true, true, false, true},
	    {"rollover at rest", rollover, "a", false, false, true, false, false, false},
	    {"rollover under the pointer", rollover, "a", false, true, true, true, true, true},
	    {"rollover on", rollover, "a", true, false, true, true, true, true},
	    {"nodraw without rollover", noDraw, "a", true, false, false, false, false, false},
	    {"nodraw rollover at rest", noDraw | USwitchBase::kRollover, "a", false, false, false, false, false, false},
	    {"nodraw rollover on, no caption", noDraw | USwitchBase::kRollover, nullptr, true, false, true, false, false,
	     true},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.what);
		// A new button for each row, so that neither the value nor the pointer state carries over
		// from the row before.
		TRefHolder<UTransparentButton> button (
		    new UTransparentButton (URect (0, 0, 60, 20), nullptr, nullptr, c.style, c.title), false);
		button->getValue ()->setIntValue (c.on ? 1 : 0);
		if (c.mouseOver)
			button->onMouseEnter (UPoint (1, 1));
		UTransparentButton::Look look = button->getLook ();
		EXPECT_EQ (look.drawn, c.drawn);
		EXPECT_EQ (look.background, c.background);
		EXPECT_EQ (look.rolloverFill, c.rolloverFill);
		EXPECT_EQ (look.bevel, c.bevel);
	}
}

TEST_F (UTransparentButtonTest, OnlyABareDragTransparentButtonStaysOutOfGroups)
{
	int32 drag = USwitchBase::kPush | USwitchBase::kDragTransparent;
	TRefHolder<UTransparentButton> bare (new UTransparentButton (URect (0, 0, 20, 20), nullptr, nullptr, drag, nullptr),
	                                     false);
	// Refused for the combination: drag transparent, no caption, no bitmap and no kNoDraw. The
	// buttons below each change one of these, by a title, by kNoDraw or by leaving out
	// kDragTransparent, and that alone lets them join.
	EXPECT_FALSE (bare->canJoinGroup ());
	TRefHolder<UTransparentButton> titled (new UTransparentButton (URect (0, 0, 20, 20), "x", drag), false);
	EXPECT_TRUE (titled->canJoinGroup ());
	TRefHolder<UTransparentButton> invisible (
	    new UTransparentButton (URect (0, 0, 20, 20), nullptr, nullptr, drag | USwitchBase::kNoDraw, nullptr), false);
	EXPECT_TRUE (invisible->canJoinGroup ());
	TRefHolder<UTransparentButton> plain (
	    new UTransparentButton (URect (0, 0, 20, 20), nullptr, nullptr, USwitchBase::kPush, nullptr), false);
	EXPECT_TRUE (plain->canJoinGroup ());
}
