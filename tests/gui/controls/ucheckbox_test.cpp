/*
 * Checks how check boxes and radio buttons switch their value, size themselves, get created and
 * copied, and draw. Behaviour tests bind a box to a value from 0 to 10 whose owner is an edit log,
 * send clicks or keys, and compare the logged edits in order. Drawing tests take one of two paths:
 * they show a native window and read its pixels back, or they give the window a BaselineDevice
 * that records strings and lines. The log is shared by all cases of a test, so it has to be
 * cleared before each one.
 */
#include "gui/controls/ubitmapcheckbox.h"
#include "gui/controls/ucheckbox.h"
#include "gui/controls/uplatformcheckbox.h"
#include "gui/controls/uradiobutton.h"

#include "base/fwidechar.h"
#include "graphed/gcommandmanager.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/uphysicaldrawdevice.h"
#include "gui/draw/usystemscheme.h"
#include "gui/app/udesktop.h"
#include "gui/os/win/mseventhandler.h"
#include "gui/os/win/mswindow.h"
#include "gui/os/win/platformglobals.h"

#ifndef _WIN32
#include "winposix/testing.h"
namespace testing_ = winposix::testing;
#else
#include "windows/testcontrols.h"
namespace testing_ = wintesting;
#endif

#include <windows.h>

#include "checkboxtesting.h"

#include <gtest/gtest.h>

#include <string>

namespace ucheckbox_test {

using namespace checktest;

namespace {

using TrackedCheckBox = Tracked<UCustomCheckBox>;
using TrackedRadio = Tracked<UCustomRadioButton>;

class CheckBoxTest: public SchemeFixture
{
protected:
	// A value from 0 to 10 at start whose edits the log sees.
	UIntValue* makeValue (int32 start)
	{
		UIntValue* value = keep (new UIntValue (0, 10));
		value->setIntValue (start);
		// The owner is set after the start value, so that setting the start does not show up in
		// the log as an edit.
		value->setOwner (&log, 0, false);
		return value;
	}
	EditLog log;
};

// Has no character; the key is identified by its second field alone.
const UKeyCode kSpace (0, 7, 0);

} // namespace

TEST_F (CheckBoxTest, AClickSwitchesTheValueByTheBoxKind)
{
	struct Case
	{
		const char* name;
		uint16 flags;
		int32 start;
		// The values the log must hold, in order. An empty list means that the value was never
		// edited, not that it was set again to the same number.
		std::vector<int32> edits;
	};
	const Case cases[] = {
	    {"off check box goes to the maximum", 0, 0, {10}},
	    {"check box at the maximum goes to the minimum", 0, 10, {0}},
	    {"check box between the ends counts as on", 0, 5, {0}},
	    {"off radio button goes to the maximum", UCheckBoxBase::kRadio, 0, {10}},
	    {"a radio button that is on stays untouched", UCheckBoxBase::kRadio, 5, {}},
	    {"push box: on and at once off", UCheckBoxBase::kPush, 0, {10, 0}},
	};
	for (const Case& c : cases)
	{
		log.edits.clear ();
		UIntValue* value = makeValue (c.start);
		TrackedCheckBox box (URect (0, 0, 100, 20), value, "Box");
		box.setFlags (c.flags);
		// The click counts as taken even where nothing changes, as with the radio button that is
		// already on.
		EXPECT_TRUE (box.click ()) << c.name;
		EXPECT_EQ (log.edits, c.edits) << c.name;
		// The pressed state must be gone after every kind of click, the push box included.
		EXPECT_FALSE (box.isPressed ()) << c.name;
	}

	// The radio class sets its own flag.
	log.edits.clear ();
	// The value starts at the maximum, so the radio button is already on and its click must leave
	// the log empty.
	TrackedRadio radio (URect (0, 0, 100, 20), makeValue (10), "Radio");
	// Compares the whole flag word, so any further flag set by the constructor would fail here
	// too.
	EXPECT_EQ (radio.getFlags (), uint16 (UCheckBoxBase::kRadio));
	radio.click ();
	EXPECT_TRUE (log.edits.empty ());
}

TEST_F (CheckBoxTest, OnlyAReleaseInsideTheBoxCounts)
{
	struct Case
	{
		const char* name;
		// Pointer positions seen while the button is held; the last one is where it is released.
		// An empty path means that it was up before the first position was read.
		std::vector<UPoint> path;
		bool switches;
	};
	const Case cases[] = {
	    {"released inside", {UPoint (3, 3)}, true},
	    {"released right of it", {UPoint (3, 3), UPoint (400, 5)}, false},
	    {"released above it", {UPoint (3, -1)}, false},
	    {"back inside before the release", {UPoint (400, 5), UPoint (2, 2)}, true},
	    {"released before the first look", {}, true},
	};
	for (const Case& c : cases)
	{
		log.edits.clear ();
		TrackedCheckBox box (URect (0, 0, 100, 20), makeValue (0), "Box");
		EXPECT_TRUE (box.clickAlong (c.path)) << c.name;
		// Each box starts at 0, so a switch is exactly one edit and a cancelled click is none.
		EXPECT_EQ (log.edits.size (), c.switches ? 1u : 0u) << c.name;
		EXPECT_FALSE (box.isPressed ()) << c.name;
	}
}

TEST_F (CheckBoxTest, SpaceTogglesUnlessACommandOutsideADialogClaimsIt)
{
	GCommandManager* manager = GCommandManager::instance ();
	ASSERT_NE (manager, nullptr);
	manager->addKeyCommand ("Transport", "Start", kSpace);
	// If the command could not be found, the dialog and pop-up cases would pass without having
	// overruled anything.
	ASSERT_NE (manager->findKeyCommand (kSpace), nullptr);

	struct Case
	{
		const char* name;
		int32 windowType;  // -1: no window
		uint16 flags;
		int32 start;
		// Whether the box used the key, which is separate from whether the value changed: a radio
		// button that is on uses the key and logs no edit.
		bool handled;
		std::vector<int32> edits;
	};
	// Compared with a click, the push box differs: by key it logs only the 10, without the 0 that
	// follows at once on a click.
	const Case cases[] = {
	    {"document window: the key command runs", UWindow::kDocument, 0, 0, false, {}},
	    {"modal dialog toggles anyway", UWindow::kModal, 0, 0, true, {10}},
	    {"pop-up toggles anyway", UWindow::kPopup, 0, 10, true, {0}},
	    {"push box toggles by key", UWindow::kModal, UCheckBoxBase::kPush, 0, true, {10}},
	    {"radio button that is on: used, unchanged", UWindow::kModal, UCheckBoxBase::kRadio, 3, true, {}},
	    {"radio button that is off goes on", UWindow::kModal, UCheckBoxBase::kRadio, 0, true, {10}},
	    {"not in a window", -1, 0, 0, false, {}},
	};
	for (const Case& c : cases)
	{
		log.edits.clear ();
		// Made on the heap because a window takes the box over. With a window only the window is
		// released, and without one the test has to release the box itself.
		UCustomCheckBox* box = new UCustomCheckBox (URect (10, 10, 100, 30), makeValue (c.start), "Box");
		box->setFlags (c.flags);
		TypedWindow* window = c.windowType >= 0 ? new TypedWindow (c.windowType) : nullptr;
		if (window)
			window->addView (box);
		EXPECT_EQ (box->onKeyDown (kSpace), c.handled) << c.name;
		EXPECT_EQ (log.edits, c.edits) << c.name;
		if (window)
			window->release ();
		else
			box->release ();
	}

	// Other keys are not the box's.
	TypedWindow* window = new TypedWindow (UWindow::kModal);
	UCustomCheckBox* box = new UCustomCheckBox (URect (10, 10, 100, 30), makeValue (0), "Box");
	window->addView (box);
	log.edits.clear ();
	// The modal dialog is the setting in which the space key does toggle, so a refusal here
	// depends on the key and not on the window.
	EXPECT_FALSE (box->handleScrollKey (UKeyCode (0, 4, 0))) << "Return";
	EXPECT_TRUE (log.edits.empty ());
	window->release ();
}

TEST_F (CheckBoxTest, ADisabledValueTakesClickAndSpaceWithoutChange)
{
	UIntValue* value = makeValue (0);
	value->setEnabled (false);
	TypedWindow* window = new TypedWindow (UWindow::kModal);
	TrackedCheckBox* box = new TrackedCheckBox (URect (10, 10, 100, 30), value, "Box");
	window->addView (box);
	EXPECT_TRUE (box->click ());
	// The disabled state is checked before the mouse loop starts, so the loop must not run even
	// once.
	EXPECT_EQ (box->rounds, 0) << "no tracking at all";
	// The key is still reported as used, although the value stays as it is.
	EXPECT_TRUE (box->onKeyDown (kSpace));
	EXPECT_TRUE (log.edits.empty ());
	EXPECT_EQ (value->getIntValue (), 0);
	window->release ();
}

TEST_F (CheckBoxTest, WidthFitsTheBoxAndTheTitle)
{
	UCustomCheckBox empty (URect (5, 6, 200, 26), nullptr, "");
	// The box is 13 pixels wide, and 13 + 4 = 17 replaces the 195 pixels asked for; position and
	// height stay.
	EXPECT_EQ (empty.getFrame ().rect, Rect (5, 6, 5 + 17, 26)) << "box width + 4, height kept";

	// With a label width of 0 the next check would compare only the fixed part and say nothing
	// about the title.
	ASSERT_GT (labelWidth (u"Do not ask again"), 0);
	UCustomCheckBox titled (URect (5, 6, 200, 26), nullptr, "Do not ask again");
	// With a title, 9 pixels are added to the 13 of the box instead of 4, followed by the title
	// itself.
	EXPECT_EQ (titled.getFrame ().rect.getWidth (), 13 + 9 + labelWidth (u"Do not ask again"));
	EXPECT_EQ (titled.getWidth (), titled.getFrame ().rect.getWidth ()) << "the size follows";

	// Renaming inside a parent goes through the parent.
	UView parent (URect (0, 0, 400, 100), "parent");
	// The frame is 1 pixel wide on purpose, so the width expected below can only come from
	// measuring the title.
	UCustomRadioButton* radio = new UCustomRadioButton (URect (20, 30, 21, 50), nullptr, "A");
	parent.addView (radio);
	radio->setName ("A much longer title");
	// The 22 is 13 for the box plus 9 beside it; renaming moves the right edge only.
	EXPECT_EQ (radio->getFrame ().rect, Rect (20, 30, 20 + 22 + labelWidth (u"A much longer title"), 50));

	// An own font measures the title.
	UFont big (u"Big", 20, 0, 0, 1.0f);
	radio->setFont (big);
	// setFont sets this flag itself and resizes the box at once, with no further call.
	EXPECT_TRUE (radio->getFlags () & UCheckBoxBase::kOwnFont);
	EXPECT_EQ (radio->getFrame ().rect.getWidth (), 22 + big.getStringWidth (u"A much longer title"));

	// Bitmap boxes are as wide as their bitmap, or 0 without one.
	UBitmap* strip = keep (new UBitmap (UPoint (16, 6 * 10)));
	UBitmapCheckBox withBitmap (URect (0, 0, 1, 20), nullptr, "", strip);
	// The bitmap's 16 pixels plus the same 4 as for an empty title.
	EXPECT_EQ (withBitmap.getFrame ().rect.getWidth (), 20);
	UBitmapCheckBox withoutBitmap (URect (0, 0, 1, 20), nullptr, "", nullptr);
	EXPECT_EQ (withoutBitmap.getFrame ().rect.getWidth (), 4);
}

TEST_F (CheckBoxTest, SchemesMakeTheirOwnKindOfBoxes)
{
	UIntValue* value = makeValue (0);
	struct Case
	{
		// The same kind number goes to both schemes; only the scheme decides which class comes
		// back.
		int32 kind;
		const char8* drawn;
		const char8* native;
	};
	const Case cases[] = {{UScheme::kCheckBox, "UCustomCheckBox", "UPlatformCheckBox"},
	                      {UScheme::kRadioButton, "UCustomRadioButton", "UPlatformRadioButton"}};
	USystemScheme* system = keep (new USystemScheme);
	for (const Case& c : cases)
	{
		UControl* drawn = UScheme::getMainScheme ()->createStandardControl (c.kind, URect (0, 0, 50, 20), 0, value,
		                                                                    u"Title");
		ASSERT_NE (drawn, nullptr);
		EXPECT_STREQ (drawn->className (), c.drawn);
		// className gives the exact class, while this query by name must also find the base class.
		EXPECT_TRUE (drawn->isKindOf ("UCheckBoxBase"));
		EXPECT_EQ (drawn->getValue (), value);
		EXPECT_EQ (drawn->getName (), ConstString ("Title"));
		// The control comes with a reference that belongs to the caller, and no window takes it
		// over here.
		drawn->release ();
		UControl* native = system->createStandardControl (c.kind, URect (0, 0, 50, 20), 0, value, u"Title");
		ASSERT_NE (native, nullptr);
		EXPECT_STREQ (native->className (), c.native);
		native->release ();
	}

	// A drawn box made by the scheme toggles its value on a click.
	Tracked<UCustomCheckBox> box (URect (0, 0, 50, 20), value, "Title");
	// Built directly and not through the scheme, because the click call comes from Tracked. It
	// uses the same value, which must still be 0 for the click to lead to 10.
	box.click ();
	EXPECT_EQ (value->getIntValue (), 10);
}

TEST_F (CheckBoxTest, CopiesKeepTheirClassFontFlagsAndBitmap)
{
	UCrossCheckBox cross (URect (0, 0, 50, 20), nullptr, "Cross");
	// The class reports its base's name, so the name cannot tell whether a copy kept its class;
	// the dynamic_cast below does that.
	EXPECT_STREQ (cross.className (), "UCheckBoxBase");
	cross.setFlags (UCheckBoxBase::kPush);
	cross.setSchemeFont (1, UColor (0xFF112233), UFont::kBold);
	CmObject* copy = cross.clone ();
	ASSERT_NE (dynamic_cast<UCrossCheckBox*> (copy), nullptr);
	auto* crossCopy = static_cast<UCrossCheckBox*> (copy);
	// Only kPush was set by hand. kOwnFont was added by setSchemeFont, and both must reach the
	// copy.
	EXPECT_EQ (crossCopy->getFlags (), uint16 (UCheckBoxBase::kPush | UCheckBoxBase::kOwnFont));
	EXPECT_EQ (crossCopy->getFont ().getColor (), UColor (0xFF112233));
	EXPECT_EQ (crossCopy->getFont ().getStyle (), UFont::kBold);
	// Compares pointers: original and copy refer to the same value, not to equal ones.
	EXPECT_EQ (crossCopy->getValue (), cross.getValue ());
	copy->release ();

	UBitmap* strip = keep (new UBitmap (UPoint (16, 60)));
	UBitmapRadioButton radio (URect (0, 0, 50, 20), nullptr, "Radio", strip);
	EXPECT_STREQ (radio.className (), "UCheckBoxBase");
	copy = radio.clone ();
	ASSERT_NE (dynamic_cast<UBitmapRadioButton*> (copy), nullptr);
	// The copy uses the same bitmap object and does not duplicate the strip.
	EXPECT_EQ (static_cast<UBitmapRadioButton*> (copy)->getBitmap (), strip);
	EXPECT_EQ (static_cast<UBitmapRadioButton*> (copy)->getFlags (), uint16 (UCheckBoxBase::kRadio));
	copy->release ();
}

//------------------------------------------------------------------------------
// Drawing
//------------------------------------------------------------------------------
namespace {

// Notes the strings drawn at a baseline, with the font colour, and answers
// fixed font metrics.
class BaselineDevice: public UPhysicalDrawDevice
{
public:
	struct Text
	{
		std::u16string text;
		Point at;
		uint32 color;
	};
	void drawString (const char16* text, const UPoint& p) override
	{
		// A null text is stored as an empty string, since a std::u16string cannot be built from a
		// null pointer. The colour is read now because the font may change before the test looks.
		texts.push_back ({text ? text : u"", p.point, getFont ().getColor ().getARGB ()});
	}
	void getFontMetrics (UFontMetrics& metrics) override
	{
		// Fixed metrics make the expected baseline independent of the fonts installed on the
		// machine.
		metrics.ascent = 9;
		metrics.descent = 3;
		metrics.height = 12;
	}
	// Every text is reported as 30 x 12, whatever its length, so the focus frame has known
	// corners.
	void getStringBounds (const char16* /*text*/, URect& bounds) override { bounds = URect (0, 0, 30, 12); }
	void moveTo (const UPoint& p) override { points.push_back (p.point); }
	void lineTo (const UPoint& p) override
	{
		// moveTo notes a start and each lineTo an end with its pen style, so a closed frame leaves
		// five points but only four styles.
		points.push_back (p.point);
		penStyles.push_back (getPen ().getStyle ());
	}
	std::vector<Text> texts;
	std::vector<Point> points;
	std::vector<int32> penStyles;
};

// Boxes in a shown native window whose pixels are read back.
class CheckBoxDrawTest: public SchemeFixture
{
protected:
	void SetUp () override
	{
		SchemeFixture::SetUp ();
		// Remembered before a window exists, so that TearDown can tell whether the classes were
		// registered during this test.
		classesWereRegistered = windowClassesRegistered;
		// Creates a desktop only if there is none. Otherwise the member stays null, and the delete
		// in TearDown does nothing.
		if (!gDesktop)
			desktop = new UDesktop;
	}
	void TearDown () override
	{
		delete desktop;
		// Only classes registered during the test are removed. UnregisterClass fails while a
		// window of the class exists, so the tests' windows have to be gone by now.
		if (!classesWereRegistered && windowClassesRegistered)
		{
			for (const char16* name : {kWindowClassName, kMdiWindowClassName, kOdcWindowClassName})
				UnregisterClassW (asWCHAR (name), instanceHandle);
			// The flag has to follow the real state, or it would claim classes that no longer
			// exist.
			windowClassesRegistered = false;
		}
		SchemeFixture::TearDown ();
	}
	// The window's pixel at (x, y) after a full repaint, without alpha.
	static uint32 pixelAfterPaint (UWindow& window, int x, int y)
	{
		HWND handle = window.getNativeHandle ();
		// A null rectangle marks the whole client area. UpdateWindow then sends the paint message
		// at once, so the pixel is read after painting and not before.
		InvalidateRect (handle, nullptr, FALSE);
		UpdateWindow (handle);
		return testing_::windowPixel (handle, x, y) & 0xFFFFFFu;
	}

	UDesktop* desktop = nullptr;
	bool classesWereRegistered = false;
};

// Drops the alpha byte, as pixelAfterPaint does, so that both sides compare as 0x00RRGGBB.
constexpr uint32 rgb (uint32 argb)
{
	return argb & 0xFFFFFFu;
}

} // namespace

TEST_F (CheckBoxDrawTest, BoxesShowStateAndEnabledStateInTheSchemeColours)
{
	// Boxes at (10, 10) 20 high: the 13-pixel box spans y 13 to 26.
	enum Kind
	{
		kCheck,
		kCross,
		kRadio
	};
	struct Probe
	{
		// The probe {4, 6} is read at window position (10 + 4, 13 + 6) = (14, 19).
		int x, y;  // within the box
		uint32 color;
	};
	struct Case
	{
		const char* name;
		Kind kind;
		int32 start;
		bool enabled;
		std::vector<Probe> probes;
	};
	// A disabled box keeps its mark: only the fill changes to the dialog colour, while {4, 6}
	// stays in the mark's colour.
	const Case cases[] = {
	    {"check box off: the data field", kCheck, 0, true, {{4, 6, kFieldBack}, {8, 9, kFieldBack}}},
	    {"check box on: the mark", kCheck, 10, true, {{4, 6, kFieldFore}, {4, 4, kFieldBack}, {8, 9, kFieldBack}}},
	    {"disabled check box: the dialog panel", kCheck, 10, false, {{8, 9, kDialogBack}, {4, 6, kFieldFore}}},
	    {"cross box on: the diagonals", kCross, 10, true, {{4, 4, kFieldFore}, {8, 4, kFieldFore}, {6, 2, kFieldBack}}},
	    {"radio off", kRadio, 0, true, {{6, 6, kFieldBack}}},
	    {"radio on: the dot", kRadio, 10, true, {{6, 6, kFieldFore}}},
	    {"disabled radio: the background shows", kRadio, 0, false, {{6, 6, kWindowBack}}},
	};
	for (const Case& c : cases)
	{
		UWindow window (URect (0, 0, 200, 60), 0, "window");
		UIntValue* value = keep (new UIntValue (0, 10));
		value->setIntValue (c.start);
		value->setEnabled (c.enabled);
		URect frame (10, 10, 100, 30);
		UCheckBoxBase* box = nullptr;
		switch (c.kind)
		{
		case kCheck: box = new UCustomCheckBox (frame, value, "Box"); break;
		case kCross: box = new UCrossCheckBox (frame, value, "Box"); break;
		case kRadio: box = new UCustomRadioButton (frame, value, "Box"); break;
		}
		window.addView (box);
		ASSERT_TRUE (window.show ()) << c.name;
		for (const Probe& p : c.probes)
			EXPECT_EQ (pixelAfterPaint (window, 10 + p.x, 13 + p.y), rgb (p.color))
			    << c.name << " at " << p.x << "," << p.y;
		// Window position (16, 11) lies inside the control's frame but above the 13-pixel box, so
		// the window must show through there.
		EXPECT_EQ (pixelAfterPaint (window, 10 + 6, 11), rgb (kWindowBack)) << c.name << ": no background";
		window.hide ();
	}
}

TEST_F (CheckBoxDrawTest, BitmapBoxesPickTheirStripFrameByState)
{
	// Six frames of 8 x 4, each one colour.
	const uint32 colors[6] = {0xFF000011, 0xFF000022, 0xFF000033, 0xFF000044, 0xFF000055, 0xFF000066};
	UBitmap* strip = keep (new UBitmap (UPoint (8, 24)));
	{
		// The inner block ends the write access before the strip is drawn for the first time.
		UBitmapAccess access (strip->getPlatformBitmap (), kAccessWrite);
		ASSERT_TRUE (access.isOpen ());
		for (int32 y = 0; y < 24; y++)
		{
			ASSERT_TRUE (access.moveTo (0, uint32 (y)));
			// The row number divided by the frame height picks the colour: rows 0 to 3 get the
			// first, row 9 gets colors[2].
			for (int32 x = 0; x < 8; x++, access.next ())
				access.setPixel (colors[y / 4]);
		}
	}
	struct Case
	{
		int32 start;
		bool enabled;
		int frame;
	};
	// The index is 3 when on, plus 2 when disabled: off gives 0 or 2, on gives 3 or 5.
	const Case cases[] = {{0, true, 0}, {10, true, 3}, {0, false, 2}, {10, false, 5}};
	for (const Case& c : cases)
	{
		UWindow window (URect (0, 0, 200, 60), 0, "window");
		UIntValue* value = keep (new UIntValue (0, 10));
		value->setIntValue (c.start);
		value->setEnabled (c.enabled);
		UBitmapCheckBox* box = new UBitmapCheckBox (URect (10, 10, 100, 30), value, "Box", strip);
		window.addView (box);
		ASSERT_TRUE (window.show ());
		// The 4-pixel frame is centred: y 18 to 22.
		EXPECT_EQ (pixelAfterPaint (window, 12, 19), rgb (colors[c.frame])) << "frame " << c.frame;
		// One row above the centred frame, where the bitmap must not reach.
		EXPECT_EQ (pixelAfterPaint (window, 12, 17), rgb (kWindowBack));
		EXPECT_EQ (box->getFrameIndex (), c.frame);
		window.hide ();
	}

	// Pressed adds 1 while enabled, and only while the pointer is inside.
	UIntValue* value = keep (new UIntValue (0, 10));
	Tracked<UBitmapCheckBox> box (URect (0, 0, 100, 20), value, "Box", strip);
	std::vector<int32> seen;
	// Notes the frame index during the press, when the pressed state can be seen; after the
	// release it is gone.
	box.step = [&] () { seen.push_back (box.getFrameIndex ()); };
	box.clickAlong ({UPoint (1, 1), UPoint (500, 1), UPoint (2, 2)});
	// The last three entries follow the points in, out and in again; outside, the box shows its
	// plain off frame 0.
	EXPECT_EQ (seen, (std::vector<int32> {1, 1, 0, 1}));
	// The release inside set the value to 10, so the frame is the one for on without the pressed
	// step.
	EXPECT_EQ (box.getFrameIndex (), 3) << "on, released";
}

TEST_F (CheckBoxDrawTest, TheTitleSitsOnTheCentredBaselineInTheLabelColours)
{
	struct Case
	{
		const char* name;
		bool enabled;
		bool ownFont;
		uint32 color;
	};
	// The inactive label colour wins over an own font's colour, so a disabled box looks the same
	// with either font.
	const Case cases[] = {
	    {"enabled: labelcolor", true, false, kLabel},
	    {"disabled: labelcolorinactive", false, false, kLabelInactive},
	    {"own font: its colour", true, true, 0xFF0000AA},
	    {"own font, disabled: labelcolorinactive", false, true, kLabelInactive},
	};
	for (const Case& c : cases)
	{
		BaselineDevice* device = new BaselineDevice;
		UWindow window (URect (0, 0, 200, 60), 0, "window");
		window.setDrawDevice (device);
		UIntValue* value = keep (new UIntValue (0, 1));
		value->setEnabled (c.enabled);
		UCustomCheckBox* box = new UCustomCheckBox (URect (10, 10, 100, 35), value, "Title");
		if (c.ownFont)
			box->setSchemeFont (1, UColor (0xFF0000AA), 0);
		window.addView (box);
		// The window is never shown in this test; the drawing pass is started by hand and ends in
		// the recording device.
		box->passRectToSubviews (URect (0, 0, 10, 10));
		ASSERT_EQ (device->texts.size (), 1u) << c.name;
		EXPECT_EQ (device->texts[0].text, u"Title");
		// (25 - 9 - 3) / 2 + 9 below the top, 13 + 5 right of the left edge.
		EXPECT_EQ (device->texts[0].at, Point (10 + 18, 10 + 15)) << c.name;
		EXPECT_EQ (device->texts[0].color, c.color) << c.name;
		// The window lives until the end of this round, so it has to let go of the device before
		// the device is released.
		window.setDrawDevice (nullptr);
		device->release ();
	}
}

TEST_F (CheckBoxDrawTest, TheFocusFrameDotsAroundTheTitleOfAnEnabledBox)
{
	struct Case
	{
		const char* name;
		bool focused;
		bool enabled;
		bool drawn;
	};
	// The focus alone is not enough: a disabled box draws no frame even when it is told that it
	// has the focus.
	const Case cases[] = {
	    {"focused", true, true, true},
	    {"not focused", false, true, false},
	    {"disabled", true, false, false},
	};
	for (const Case& c : cases)
	{
		BaselineDevice* device = new BaselineDevice;
		UWindow window (URect (0, 0, 300, 60), 0, "window");
		window.setDrawDevice (device);
		UIntValue* value = keep (new UIntValue (0, 1));
		value->setEnabled (c.enabled);
		UCustomCheckBox* box = new UCustomCheckBox (URect (10, 10, 100, 35), value, "A title for the focus");
		window.addView (box);
		// Called directly, so the test does not depend on a shown window or on real keyboard
		// focus.
		box->drawFocus (c.focused);
		if (!c.drawn)
			EXPECT_TRUE (device->points.empty ()) << c.name;
		else
		{
			// The 30 x 12 text rect moved by (18, 6), grown by (2, 1), in
			// window coordinates.
			const std::vector<Point> corners = {{26, 15}, {60, 15}, {60, 29}, {26, 29}, {26, 15}};
			// Moving gives (18, 6) to (48, 18), growing gives (16, 5) to (50, 19), and the box's
			// origin (10, 10) leads to (26, 15) and (60, 29). The first corner comes again because
			// the outline is closed.
			EXPECT_EQ (device->points, corners);
			EXPECT_EQ (device->penStyles, std::vector<int32> (4, UPen::kDotted));
		}
		window.setDrawDevice (nullptr);
		device->release ();
	}
}

} // namespace ucheckbox_test
