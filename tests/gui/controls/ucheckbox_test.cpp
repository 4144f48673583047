#include "gui/controls/ubitmapcheckbox.h"
#include "gui/controls/ucheckbox.h"
#include "gui/controls/uplatformcheckbox.h"
#include "gui/controls/uradiobutton.h"

#include "graphed/gcommandmanager.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/usystemscheme.h"

#include "checkboxtesting.h"

#include <gtest/gtest.h>

#include <string>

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
		value->setOwner (&log, 0, false);
		return value;
	}
	EditLog log;
};

const UKeyCode kSpace (0, 7, 0);

} // namespace

TEST_F (CheckBoxTest, AClickSwitchesTheValueByTheBoxKind)
{
	struct Case
	{
		const char* name;
		uint16 flags;
		int32 start;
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
		EXPECT_TRUE (box.click ()) << c.name;
		EXPECT_EQ (log.edits, c.edits) << c.name;
		EXPECT_FALSE (box.isPressed ()) << c.name;
	}

	// The radio class sets its own flag.
	log.edits.clear ();
	TrackedRadio radio (URect (0, 0, 100, 20), makeValue (10), "Radio");
	EXPECT_EQ (radio.getFlags (), uint16 (UCheckBoxBase::kRadio));
	radio.click ();
	EXPECT_TRUE (log.edits.empty ());
}

TEST_F (CheckBoxTest, OnlyAReleaseInsideTheBoxCounts)
{
	struct Case
	{
		const char* name;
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
		EXPECT_EQ (log.edits.size (), c.switches ? 1u : 0u) << c.name;
		EXPECT_FALSE (box.isPressed ()) << c.name;
	}
}

TEST_F (CheckBoxTest, SpaceTogglesUnlessACommandOutsideADialogClaimsIt)
{
	GCommandManager* manager = GCommandManager::instance ();
	ASSERT_NE (manager, nullptr);
	manager->addKeyCommand ("Transport", "Start", kSpace);
	ASSERT_NE (manager->findKeyCommand (kSpace), nullptr);

	struct Case
	{
		const char* name;
		int32 windowType;  // -1: no window
		uint16 flags;
		int32 start;
		bool handled;
		std::vector<int32> edits;
	};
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
	EXPECT_EQ (box->rounds, 0) << "no tracking at all";
	EXPECT_TRUE (box->onKeyDown (kSpace));
	EXPECT_TRUE (log.edits.empty ());
	EXPECT_EQ (value->getIntValue (), 0);
	window->release ();
}

TEST_F (CheckBoxTest, WidthFitsTheBoxAndTheTitle)
{
	UCustomCheckBox empty (URect (5, 6, 200, 26), nullptr, "");
	EXPECT_EQ (empty.getFrame ().rect, Rect (5, 6, 5 + 17, 26)) << "box width + 4, height kept";

	ASSERT_GT (labelWidth (u"Do not ask again"), 0);
	UCustomCheckBox titled (URect (5, 6, 200, 26), nullptr, "Do not ask again");
	EXPECT_EQ (titled.getFrame ().rect.getWidth (), 13 + 9 + labelWidth (u"Do not ask again"));
	EXPECT_EQ (titled.getWidth (), titled.getFrame ().rect.getWidth ()) << "the size follows";

	// Renaming inside a parent goes through the parent.
	UView parent (URect (0, 0, 400, 100), "parent");
	UCustomRadioButton* radio = new UCustomRadioButton (URect (20, 30, 21, 50), nullptr, "A");
	parent.addView (radio);
	radio->setName ("A much longer title");
	EXPECT_EQ (radio->getFrame ().rect, Rect (20, 30, 20 + 22 + labelWidth (u"A much longer title"), 50));

	// An own font measures the title.
	UFont big (u"Big", 20, 0, 0, 1.0f);
	radio->setFont (big);
	EXPECT_TRUE (radio->getFlags () & UCheckBoxBase::kOwnFont);
	EXPECT_EQ (radio->getFrame ().rect.getWidth (), 22 + big.getStringWidth (u"A much longer title"));

	// Bitmap boxes are as wide as their bitmap, or 0 without one.
	UBitmap* strip = keep (new UBitmap (UPoint (16, 6 * 10)));
	UBitmapCheckBox withBitmap (URect (0, 0, 1, 20), nullptr, "", strip);
	EXPECT_EQ (withBitmap.getFrame ().rect.getWidth (), 20);
	UBitmapCheckBox withoutBitmap (URect (0, 0, 1, 20), nullptr, "", nullptr);
	EXPECT_EQ (withoutBitmap.getFrame ().rect.getWidth (), 4);
}

TEST_F (CheckBoxTest, SchemesMakeTheirOwnKindOfBoxes)
{
	UIntValue* value = makeValue (0);
	struct Case
	{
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
		EXPECT_TRUE (drawn->isKindOf ("UCheckBoxBase"));
		EXPECT_EQ (drawn->getValue (), value);
		EXPECT_EQ (drawn->getName (), ConstString ("Title"));
		drawn->release ();
		UControl* native = system->createStandardControl (c.kind, URect (0, 0, 50, 20), 0, value, u"Title");
		ASSERT_NE (native, nullptr);
		EXPECT_STREQ (native->className (), c.native);
		native->release ();
	}

	// A drawn box made by the scheme toggles its value on a click.
	Tracked<UCustomCheckBox> box (URect (0, 0, 50, 20), value, "Title");
	box.click ();
	EXPECT_EQ (value->getIntValue (), 10);
}

TEST_F (CheckBoxTest, CopiesKeepTheirClassFontFlagsAndBitmap)
{
	UCrossCheckBox cross (URect (0, 0, 50, 20), nullptr, "Cross");
	EXPECT_STREQ (cross.className (), "UCheckBoxBase");
	cross.setFlags (UCheckBoxBase::kPush);
	cross.setSchemeFont (1, UColor (0xFF112233), UFont::kBold);
	CmObject* copy = cross.clone ();
	ASSERT_NE (dynamic_cast<UCrossCheckBox*> (copy), nullptr);
	auto* crossCopy = static_cast<UCrossCheckBox*> (copy);
	EXPECT_EQ (crossCopy->getFlags (), uint16 (UCheckBoxBase::kPush | UCheckBoxBase::kOwnFont));
	EXPECT_EQ (crossCopy->getFont ().getColor (), UColor (0xFF112233));
	EXPECT_EQ (crossCopy->getFont ().getStyle (), UFont::kBold);
	EXPECT_EQ (crossCopy->getValue (), cross.getValue ());
	copy->release ();

	UBitmap* strip = keep (new UBitmap (UPoint (16, 60)));
	UBitmapRadioButton radio (URect (0, 0, 50, 20), nullptr, "Radio", strip);
	EXPECT_STREQ (radio.className (), "UCheckBoxBase");
	copy = radio.clone ();
	ASSERT_NE (dynamic_cast<UBitmapRadioButton*> (copy), nullptr);
	EXPECT_EQ (static_cast<UBitmapRadioButton*> (copy)->getBitmap (), strip);
	EXPECT_EQ (static_cast<UBitmapRadioButton*> (copy)->getFlags (), uint16 (UCheckBoxBase::kRadio));
	copy->release ();
}
