// The colour selector: the dialog's brightness, palette and component
// arithmetic, its buttons, the modal run, and the system chooser path.

#include "gui/controls/ucolorselector.h"

#include "../dialogs/dialogtesting.h"

#include "gui/app/ucolorvalue.h"
#include "gui/controls/ucolorcell.h"

#include "winposix/testing.h"

#include <windows.h>
#include <commdlg.h>

namespace colorselector_test {

namespace testing_ = winposix::testing;

// An index into the predefined palette, not a packed colour; its components are 255, 165 and 0.
constexpr int32 kOrange = 27;  // 0xFFFFA500

// Components on the dialog's 0 to 255 scale, unlike UColor, whose channels run to 0xFFFF. The
// defaulted comparison lets a test check all three at once.
struct Rgb
{
	int32 r, g, b;
	bool operator== (const Rgb&) const = default;
};

// Has to stay in the namespace of Rgb, where argument-dependent lookup finds it when a failed
// expectation prints its operands.
inline std::ostream& operator<< (std::ostream& out, const Rgb& c)
{
	return out << c.r << "," << c.g << "," << c.b;
}

class ColorSelectorTest: public DialogTest
{
protected:
	void TearDown () override
	{
		testing_::clearColorDialogs ();
		DialogTest::TearDown ();
	}
	// The caller owns the returned reference and must release it. The dialog gets a pointer to the
	// selector, so the selector has to be declared first and outlive it.
	UColorSelectorDialog* open (UColorSelector& selector)
	{
		return new UColorSelectorDialog (URect (0, 0, 400, 310), &selector);
	}
	static Rgb components (UColorSelectorDialog* dialog)
	{
		return {dialog->getRed ()->getIntValue (), dialog->getGreen ()->getIntValue (), dialog->getBlue ()->getIntValue ()};
	}
	// The cast is unchecked: it holds as long as the preview's value is a UColorValue. The result
	// is packed as ARGB with eight bits a channel.
	static uint32 previewColor (UColorSelectorDialog* dialog)
	{
		return static_cast<UColorValue*> (dialog->getPreview ()->getValue ())->getPackedColor ();
	}
	// A press of the dialog's button with the tag, as a click would make it.
	static void press (UColorSelectorDialog* dialog, int32 tag)
	{
		// The buttons sit on the dialog itself and report to it.
		UControl* button = nullptr;
		// isKindOf must come before the cast, since not every subview need be a control. The owner
		// test then passes over controls with the same tag whose value reports elsewhere. If
		// several match, the last one is used.
		for (UView* view : dialog->getSubviews ())
			if (view->isKindOf ("UControl") && static_cast<UControl*> (view)->getValueTag () == tag &&
			    static_cast<UControl*> (view)->getValue ()->getOwner () == static_cast<FUnknown*> (static_cast<CmObject*> (dialog)))
				button = static_cast<UControl*> (view);
		// A failed assertion leaves only this helper, not the calling test, which runs on with the
		// button not pressed.
		ASSERT_NE (button, nullptr) << tag;
		// The maximum stands for the pressed state. Setting it through setIntAndEdit makes it
		// count as a user's change, which the dialog reacts to as it would to a click.
		button->getValue ()->setIntAndEdit (button->getValue ()->getMaxValue ());
	}
};

TEST_F (ColorSelectorTest, OpensOnTheSelectorsColourAndOkGivesItBackOpaque)
{
	UColorSelector selector (UColor (0x8000, 0x4000, 0x2000, 0x1234), 0);
	UColorSelectorDialog* dialog = open (selector);
	// The brightness is the largest component: 0x8000 >> 8 is 128, against 64 and 32.
	EXPECT_EQ (dialog->getBrightness ()->getIntValue (), 128);
	EXPECT_EQ (components (dialog), (Rgb {128, 64, 32}));
	EXPECT_EQ (dialog->getColorValue ()->getPackedColor () & 0xFFFFFF, 0x804020u);
	// Closing gives up the reference the dialog was made with.
	dialog->addRef ();
	press (dialog, UColorSelectorDialog::kOk);
	const UColor& c = selector.getColor ();
	// The trip through eight bits loses nothing here because the low bytes are zero: 128 x 256 is
	// 0x8000 again. Only the alpha changes, from 0x1234 to fully opaque.
	EXPECT_EQ (c.red, 0x8000);
	EXPECT_EQ (c.green, 0x4000);
	EXPECT_EQ (c.blue, 0x2000);
	EXPECT_EQ (c.alpha, 0xFFFF);
	dialog->release ();
}

TEST_F (ColorSelectorTest, BrightnessScalesTheReferenceColour)
{
	struct Case
	{
		int32 palette;  // -1: none chosen, the reference is white
		int32 brightness;
		Rgb expected;
	};
	// Brightness scales the reference, not the components on show, so the first case gives grey
	// 100 although the selector opened on 128, 64, 32. In the second, 165 x 128 / 255 is 82.8 and
	// becomes 83.
	const Case cases[] = {
	    {-1, 100, {100, 100, 100}},        // white first
	    {kOrange, 128, {128, 83, 0}},      // 165 x 128 / 255 rounded
	    {0, 200, {200, 200, 200}},         // black makes the reference white: greys
	};
	for (const Case& c : cases)
	{
		// A new selector and dialog for each case, since a palette choice would otherwise stay on
		// as the reference for the next one.
		UColorSelector selector (UColor (0x8000, 0x4000, 0x2000, 0xFFFF), 0);
		UColorSelectorDialog* dialog = open (selector);
		// The palette choice has to come before the brightness, because choosing an entry sets the
		// brightness itself and would overwrite the case's value.
		if (c.palette >= 0)
			dialog->getPaletteIndex ()->setIntAndEdit (c.palette);
		dialog->getBrightness ()->setIntAndEdit (c.brightness);
		EXPECT_EQ (components (dialog), c.expected) << c.palette;
		EXPECT_EQ (previewColor (dialog), 0xFF000000u | uint32 (c.expected.r) << 16 | uint32 (c.expected.g) << 8 |
		                                      uint32 (c.expected.b))
		    << c.palette;
		dialog->release ();
	}
}

TEST_F (ColorSelectorTest, APaletteChoiceShowsTheColourAndItsBrightness)
{
	UColorSelector selector (UColor (0x8000, 0x4000, 0x2000, 0xFFFF), 0);
	UColorSelectorDialog* dialog = open (selector);
	dialog->getPaletteIndex ()->setIntAndEdit (kOrange);
	EXPECT_EQ (components (dialog), (Rgb {255, 165, 0}));
	EXPECT_EQ (dialog->getBrightness ()->getIntValue (), 255);
	EXPECT_EQ (previewColor (dialog), 0xFFFFA500u);
	EXPECT_EQ (dialog->getReferenceColor ().getARGB () & 0xFFFFFF, 0xFFA500u);
	dialog->release ();
}

TEST_F (ColorSelectorTest, ComponentsAndTheColourTextFollowEachOther)
{
	UColorSelector selector (UColor (0x8000, 0x4000, 0x2000, 0xFFFF), 0);
	UColorSelectorDialog* dialog = open (selector);
	dialog->getGreen ()->setIntAndEdit (200);
	// The largest of 128, 200 and 32 is now the green. The brightness follows the components here,
	// and this change must not scale them in turn.
	EXPECT_EQ (dialog->getBrightness ()->getIntValue (), 200);
	EXPECT_EQ (components (dialog), (Rgb {128, 200, 32})) << "the brightness keeps the new components";
	EXPECT_EQ (dialog->getColorValue ()->getPackedColor () & 0xFFFFFF, 0x80C820u);
	// The way back: 0x10, 0x20 and 0x30 arrive as 16, 32 and 48, and the brightness becomes the
	// largest, 48.
	dialog->getColorValue ()->setPackedColor (0xFF102030u, true);
	EXPECT_EQ (components (dialog), (Rgb {16, 32, 48}));
	EXPECT_EQ (dialog->getBrightness ()->getIntValue (), 48);
	EXPECT_EQ (previewColor (dialog), 0xFF102030u);
	dialog->release ();
}

TEST_F (ColorSelectorTest, CancelAfterApplyKeepsTheAppliedColourAndRunAnswersTrue)
{
	UColorSelector selector (UColor (0x8000, 0x4000, 0x2000, 0xFFFF), 0);
	// Queued before run, because run does not return until the dialog is closed. The step works on
	// the dialog from inside that modal loop, and its Cancel is what ends it.
	then ([this] {
		auto* dialog = static_cast<UColorSelectorDialog*> (frontDialog ());
		ASSERT_NE (dialog, nullptr);
		dialog->getRed ()->setIntAndEdit (10);
		press (dialog, UColorSelectorDialog::kApply);
		dialog->getRed ()->setIntAndEdit (20);
		press (dialog, UColorSelectorDialog::kCancel);
	});
	EXPECT_TRUE (selector.run ());
	// Red 10 was applied and is kept as 10 x 256; the later 20 is dropped by Cancel. run answers
	// true because the selector's colour did change.
	EXPECT_EQ (selector.getColor ().red, 10 * 256);
	EXPECT_EQ (selector.getColor ().green, 0x4000);
}

TEST_F (ColorSelectorTest, TheSystemChooserAnswersTheUsersChoiceAndKeepsItsPlace)
{
	UColorSelector selector (UColor (0xFF102030u), 1);
	// The cancelled answer still carries a colour, which must be ignored, and a move to 40, 50,
	// which must be remembered for the next run.
	testing_::scriptColorDialog ({false, RGB (1, 2, 3), true, {40, 50}});
	EXPECT_FALSE (selector.run ());
	EXPECT_EQ (selector.getColor ().getARGB () & 0xFFFFFF, 0x102030u) << "a cancel keeps the colour";
	testing_::scriptColorDialog ({true, RGB (0xAA, 0xBB, 0xCC), false, {}});
	EXPECT_TRUE (selector.run ());
	EXPECT_EQ (selector.getColor ().getARGB () & 0xFFFFFF, 0xAABBCCu);

	auto requests = testing_::colorDialogRequests ();
	ASSERT_EQ (requests.size (), 2u);
	// RGB puts red in the lowest byte, whereas getARGB has blue there, so the two forms can't be
	// compared directly.
	EXPECT_EQ (requests[0].initial, RGB (0x10, 0x20, 0x30));
	EXPECT_EQ (requests[0].flags, DWORD (CC_RGBINIT | CC_ENABLEHOOK | CC_ANYCOLOR));
	ASSERT_EQ (requests[0].customColors.size (), 16u);
	for (int32 i = 0; i < 16; i++)
	{
		// The int32 argument picks a predefined colour by index; the unsigned literals used
		// elsewhere give a packed colour. The channels are 16 bits wide, hence the shift by 8.
		UColor predefined (i);
		EXPECT_EQ (requests[0].customColors[static_cast<size_t> (i)],
		           RGB (predefined.red >> 8, predefined.green >> 8, predefined.blue >> 8))
		    << "custom colour " << i << " starts as the predefined one";
	}
	EXPECT_EQ (requests[0].shownAt.left, 300) << "the default place";
	EXPECT_EQ (requests[0].shownAt.top, 300);
	EXPECT_EQ (requests[1].shownAt.left, 40) << "where the user left it";
	EXPECT_EQ (requests[1].shownAt.top, 50);
}

} // namespace colorselector_test
