// The cross-hair preference: its values and their texts, the stored forms,
// the on/off command, defaults that wait for apply, and its page template.

#include "graphed/ucrosshaircursor.h"

#include "base/fattributes.h"
#include "base/fmessage.h"
#include "graphed/gaction.h"
#include "graphed/gcommandmanager.h"
#include "graphed/gpreferencemanager.h"
#include "gui/app/ucolorvalue.h"
#include "gui/views/uvaluebox.h"
#include "gui/app/uvalue.h"
#include "gui/app/uview.h"
#include "gui/skin/uiwizard.h"
#include "storage/fdefaultpool.h"
#include "storage/fdefaults.h"

#include <gtest/gtest.h>

#include <string>

namespace ucrosshairpreference_test {

std::string textOf (UValue* value)
{
	String text;
	value->toString (text);
	return text.text8 ();
}

// The command's name travels in a GAction under "Action", while the id says whether the preference
// is asked about the command or told to carry it out. The result is 1 when the preference answers
// and 0 when it does not.
int32 sendCommand (UCrossHairPreference& preference, const char8* id, const char8* name)
{
	FMessage* message = new FMessage (id);
	GAction* action = new GAction ("Preferences", name);
	message->setObject ("Action", action, true);
	int32 result = preference.handleMessage (message);
	message->release ();
	return result;
}

// Both the static settings and the stored "UCrossHairCursor" group outlive a preference, so each
// test clears the two before and after. The preference is created after the reset.
class CrossHairPreferenceTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		UCrossHairSettings::restoreDefaults ();
		FDefaultPool::instance ()->removeDefaults ("UCrossHairCursor", 0);
		preference = new UCrossHairPreference;
	}
	void TearDown () override
	{
		preference->release ();
		UCrossHairSettings::restoreDefaults ();
		FDefaultPool::instance ()->removeDefaults ("UCrossHairCursor", 0);
	}
	UColorValue* colorValue (const char8* name) { return static_cast<UColorValue*> (preference->getValue (name)); }
	UCrossHairPreference* preference = nullptr;
};

} // namespace ucrosshairpreference_test

using namespace ucrosshairpreference_test;

TEST_F (CrossHairPreferenceTest, MaskWidthShowsTheBandWidth)
{
	UValue* width = preference->getValue ("maskWidth");
	ASSERT_NE (width, nullptr);
	EXPECT_EQ (preference->getValue ("maskWidth"), width);
	EXPECT_EQ (preference->getValue ("other"), nullptr);
	struct Shown
	{
		int32 value;
		const char* text;
	};
	// The value n is shown as the band width 2n - 1.
	for (const Shown& c : {Shown {1, "1"}, Shown {2, "3"}, Shown {3, "5"}})
	{
		width->setIntValue (c.value);
		EXPECT_EQ (textOf (width), c.text);
	}
	struct Typed
	{
		const char16* text;
		int32 value;
	};
	// Typed text goes back through the band width: 5 is (5 + 1) / 2 = 3, and 4, which no value
	// shows, ends at 2. By the same rule 9 would be 5 and stops at the top value 3. The rows share
	// one value, so "x" ends at the 1 set before it.
	for (const Typed& c : {Typed {u"4", 2}, Typed {u"5", 3}, Typed {u"1", 1}, Typed {u"x", 1}, Typed {u"9", 3}})
	{
		width->setText (c.text);
		EXPECT_EQ (width->getIntValue (), c.value);
	}
}

TEST_F (CrossHairPreferenceTest, StoredColoursComeBackOpaque)
{
	FAttributes* stored = new FAttributes;
	stored->setInt64 ("Enabled", 0);
	stored->setInt64 ("MaskWidth", 3);
	stored->setInt64 ("LineStyle", 1);
	stored->setInt64 ("UserMaskColor", 0x00112233);
	stored->setInt64 ("UserLineColor", 0x80445566);
	// Fetched before the restore, so the test also covers a value that already exists and has to
	// be updated.
	UColorValue* mask = colorValue ("maskColor");
	EXPECT_TRUE (preference->restoreAttributes (stored));
	EXPECT_FALSE (UCrossHairSettings::isEnabled ());
	EXPECT_EQ (UCrossHairSettings::getMaskWidth (), 3);
	EXPECT_EQ (UCrossHairSettings::getLineStyle (), 1);
	// Alpha 00 of the mask colour is replaced by FF, while the line colour keeps its alpha 80.
	EXPECT_EQ (UCrossHairSettings::getMaskColor (), 0xFF112233u);
	EXPECT_EQ (UCrossHairSettings::getLineColor (), 0x80445566u);
	EXPECT_EQ (mask->getPackedColor (), 0xFF112233u);
	stored->release ();

	// Storing takes the page's value where there is one, else the setting.
	mask->setPackedColor (0xFFABCDEF, false);
	FAttributes* out = new FAttributes;
	preference->storeAttributes (out);
	// The 64-bit entry has to hold the colour as a positive number. Sign-extended from 32 bits it
	// would be 0xFFFFFFFFFFABCDEF and differ from the unsigned literal.
	EXPECT_EQ (out->getInt64 ("UserMaskColor"), 0xFFABCDEF);
	EXPECT_EQ (out->getInt64 ("UserLineColor"), 0x80445566);
	EXPECT_EQ (out->getInt64 ("Enabled"), 0);
	EXPECT_EQ (out->getInt64 ("MaskWidth"), 3);
	out->release ();
}

TEST_F (CrossHairPreferenceTest, SettingsGroupRoundTrips)
{
	UCrossHairSettings::setMaskWidth (1);
	UCrossHairSettings::setLineColor (0xFF0000FF);
	UCrossHairSettings::setEnabled (false);
	preference->storeToSettings ();
	FDefaults* group = FDefaultPool::instance ()->getDefaults ("UCrossHairCursor", 0, false);
	ASSERT_NE (group, nullptr);
	EXPECT_EQ (group->getInt ("Mask Width"), 1);
	EXPECT_EQ (static_cast<uint32> (group->getInt ("Line Color")), 0xFF0000FFu);
	EXPECT_EQ (group->getInt ("Show Cursor"), 0);

	// Back to the defaults, so that what is found after restoreFromSettings can only come from the
	// group.
	UCrossHairSettings::restoreDefaults ();
	group->setInt ("Mask Color", 0x00010203);
	// Created while the setting is on, so the 0 at the end shows that restoreFromSettings also
	// updates existing values.
	UValue* enabled = preference->getValue ("enabled");
	preference->restoreFromSettings ();
	EXPECT_EQ (UCrossHairSettings::getMaskWidth (), 1);
	EXPECT_EQ (UCrossHairSettings::getLineColor (), 0xFF0000FFu);
	EXPECT_EQ (UCrossHairSettings::getMaskColor (), 0xFF010203u);
	EXPECT_FALSE (UCrossHairSettings::isEnabled ());
	EXPECT_EQ (enabled->getIntValue (), 0);
}

TEST_F (CrossHairPreferenceTest, CommandSwitchesTheCrossHair)
{
	const char8* command = "Tools - Use Cross Hair Cursor";
	// "CanInterpret" only asks: it answers 1 and leaves the setting on. Each "Interpret" with this
	// name flips it and carries the new state into the existing value.
	EXPECT_EQ (sendCommand (*preference, "CanInterpret", command), 1);
	EXPECT_TRUE (UCrossHairSettings::isEnabled ());
	UValue* enabled = preference->getValue ("enabled");
	EXPECT_EQ (sendCommand (*preference, "Interpret", command), 1);
	EXPECT_FALSE (UCrossHairSettings::isEnabled ());
	EXPECT_EQ (enabled->getIntValue (), 0);
	EXPECT_EQ (sendCommand (*preference, "Interpret", command), 1);
	EXPECT_TRUE (UCrossHairSettings::isEnabled ());
	EXPECT_EQ (enabled->getIntValue (), 1);
	EXPECT_EQ (sendCommand (*preference, "Interpret", "Tools - Something Else"), 0);
	EXPECT_TRUE (UCrossHairSettings::isEnabled ());
	FMessage* other = new FMessage ("Other");
	EXPECT_EQ (preference->handleMessage (other), 0);
	other->release ();
}

TEST_F (CrossHairPreferenceTest, DefaultsReachTheSettingsOnlyThroughApply)
{
	UCrossHairSettings::setMaskWidth (3);
	UCrossHairSettings::setMaskColor (0xFF102030);
	UCrossHairSettings::setLineStyle (1);
	preference->restoreFromSettings ();
	// Asks for all five values up front, so that resetToDefault and apply have every one of them
	// to work on.
	for (const char8* name : {"enabled", "maskWidth", "maskColor", "lineColor", "lineStyle"})
		ASSERT_NE (preference->getValue (name), nullptr) << name;
	preference->resetToDefault ();
	EXPECT_EQ (preference->getValue ("maskWidth")->getIntValue (), 2);
	EXPECT_EQ (colorValue ("maskColor")->getPackedColor (), UCrossHairSettings::getDefaultMaskColor ());
	// The page's values now differ from the settings, width 2 against 3. Closing the view must not
	// write them, and must not lose them either, since apply uses them below.
	preference->closeView ();
	EXPECT_EQ (UCrossHairSettings::getMaskWidth (), 3);
	EXPECT_EQ (UCrossHairSettings::getMaskColor (), 0xFF102030u);
	EXPECT_EQ (UCrossHairSettings::getLineStyle (), 1);

	preference->apply ();
	EXPECT_EQ (UCrossHairSettings::getMaskWidth (), 2);
	EXPECT_EQ (UCrossHairSettings::getMaskColor (), 0xFFDEDEDEu);
	EXPECT_EQ (UCrossHairSettings::getLineStyle (), 0);
	EXPECT_TRUE (UCrossHairSettings::isEnabled ());
}

TEST_F (CrossHairPreferenceTest, AnswersItsControllerAndLocation)
{
	IController* controller = nullptr;
	ASSERT_EQ (preference->queryInterface (IController::iid, reinterpret_cast<void**> (&controller)), kResultOk);
	EXPECT_EQ (controller->getValue ("lineStyle"), preference->getValue ("lineStyle"));
	controller->release ();
	String location;
	EXPECT_TRUE (preference->getLocationPath (location));
	EXPECT_EQ (std::string (location.text8 ()), "Cross Hair Cursor");
	EXPECT_FALSE (preference->isValue ());

	// A copy holds the same values with references of its own.
	UValue* width = preference->getValue ("maskWidth");
	auto* copy = static_cast<UCrossHairPreference*> (preference->clone ());
	EXPECT_EQ (copy->getValue ("maskWidth"), width);
	copy->release ();
	// The copy is gone by now; if it had released references it did not take, width would no
	// longer be valid.
	width->setIntValue (3);
	EXPECT_EQ (preference->getValue ("maskWidth")->getIntValue (), 3);
}

TEST_F (CrossHairPreferenceTest, PageComesFromItsTemplateAtTheAreasCorner)
{
	EXPECT_EQ (preference->createView (URect (0, 0, 100, 100)), nullptr);
	// The wizard is global, so the test swaps in its own, given just one template, and puts the
	// saved one back at the end.
	UIWizard* saved = UIWizard::instance;
	UIWizard::instance = new UIWizard;
	UIWizard::instance->addDescriptionText (
	    "<template name=\"CrossHairCursorPreference\" size=\"0,0,220,90\">"
	    "<checkbox name=\"enabled\" size=\"0,0,100,20\"/>"
	    "<valuebox name=\"maskWidth\" size=\"0,30,60,50\"/>"
	    "<valuebox name=\"lineStyle\" size=\"70,30,130,50\"/></template>");
	UCrossHairSettings::setMaskWidth (3);
	UView* view = preference->createView (URect (15, 25, 40, 40));
	ASSERT_NE (view, nullptr);
	// Position comes from the area, size from the template: 15 + 220 = 235 and 25 + 90 = 115. The
	// area's own size, 25 by 15, is ignored.
	EXPECT_EQ (view->getFrame ().rect, Rect (15, 25, 235, 115));
	EXPECT_EQ (preference->getValue ("maskWidth")->getIntValue (), 3);
	ViewClassFilter boxes ("UValueBox");
	auto* box = static_cast<UValueBox*> (view->findView (boxes));
	ASSERT_NE (box, nullptr);
	// Both value boxes match the filter; the search is expected to return the first, the one for
	// maskWidth.
	EXPECT_EQ (box->getValue (), preference->getValue ("maskWidth"));
	view->release ();
	UIWizard::instance->release ();
	UIWizard::instance = saved;
}

TEST_F (CrossHairPreferenceTest, InstallAddsTheCommandAndThePage)
{
	auto* manager = new GPreferenceManager;
	gPreferenceManager = manager;
	const char16* path[] = {u"Editing", nullptr};
	// path ends with null and names only the parent; install adds the page's own name, "Cross Hair
	// Cursor", below it.
	UCrossHairPreference::install (path, true);
	EXPECT_NE (GCommandManager::instance ()->findCommand ("Preferences", "Tools - Use Cross Hair Cursor"), nullptr);
	const char16* page[] = {u"Editing", u"Cross Hair Cursor", nullptr};
	GPreference* installed = manager->findPreference (page);
	ASSERT_NE (installed, nullptr);
	EXPECT_TRUE (installed->isKindOf ("UCrossHairPreference"));
	// Cleared before the release, so the global does not point to a destroyed manager.
	gPreferenceManager = nullptr;
	manager->release ();
}
