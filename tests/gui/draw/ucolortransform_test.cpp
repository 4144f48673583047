// Colour groups: transforms made from the description's "ColorTransforms",
// their deltas kept in the settings, the controller's three values, and what
// an element receives from its group.

#include "gui/draw/ucolortransform.h"

#include "base/fattributes.h"
#include "base/fupdatehandler.h"
#include "gui/app/uvalue.h"
#include "gui/skin/uiwizard.h"
#include "storage/fdefaultpool.h"
#include "storage/fdefaults.h"
#include "storage/fnpath.h"
#include "storage/tempfolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Gives the text as UTF-8 from a copy, since makeNarrow works in place; a null result becomes an
// empty string.
std::string narrow (const String& text)
{
	String copy (text);
	copy.makeNarrow (65001);
	return copy.text8 () ? copy.text8 () : "";
}

// The 16 bytes as they lie in memory, in hex.
std::string storageOrder (const FUID& id)
{
	std::string text;
	// Room for two hex digits and the closing zero that snprintf writes after each byte.
	char8 digits[3];
	for (int32 i = 0; i < 16; i++)
	{
		std::snprintf (digits, sizeof (digits), "%02X", id.bytes ()[i]);
		text += digits;
	}
	return text;
}

// A skin read by the builder, with the settings group emptied before and
// after; the handler made from it by the start-up work.
struct ColorGroupTest: TempFolder
{
	void SetUp () override
	{
		TempFolder::SetUp ();
		settings ()->removeAll ();
	}
	void TearDown () override
	{
		// The handler is one per process. Shutting it down here, and checking that it is gone,
		// lets the next test start one from its own skin and settings.
		UColorGroupHandler::shutdown ();
		EXPECT_EQ (UColorGroupHandler::getInstance (), nullptr);
		settings ()->removeAll ();
		UIWizard::getInstance ()->setDescription (nullptr);
		TempFolder::TearDown ();
	}

	// Can be called while no handler exists: SetUp empties the settings before the start-up, and a
	// test places stored deltas there for the start-up to find.
	static FDefaults* settings () { return UColorGroupHandler::getSettings (); }

	// Wraps the given resources in a minimal skin and loads it. It must run before
	// UColorGroupHandler::startup, which makes the transforms from the loaded description. A
	// failed ASSERT in here leaves only this helper; the test itself goes on.
	void load (const std::string& resources)
	{
		writeFile ("skin.xml", "<skin><resources>" + resources + "</resources><templates><template name=\"Main\"/>"
		                       "</templates></skin>");
		FNPath path (win ("skin.xml").c_str (), FPath::kFile);
		ASSERT_TRUE (UIWizard::getInstance ()->loadSkin (&path));
	}

	// Answers null when the handler has no transform at the index. The handler is used unchecked,
	// so startup must have succeeded. The pointer is borrowed: the tests do not release it.
	UColorTransform* transform (int32 index)
	{
		IColorTransform* found = nullptr;
		if (UColorGroupHandler::getInstance ()->getTransform (index, found) != kResultOk)
			return nullptr;
		return static_cast<UColorTransform*> (found);
	}
};

// The property names are the group words and their values are empty. Their order gives the
// indexes: chassis becomes transform 0 and display transform 1.
const char8* const kGroups = "<propertycollection name=\"ColorTransforms\">"
                             "<property name=\"chassis\" value=\"\"/><property name=\"display\" value=\"\"/>"
                             "</propertycollection>";

} // namespace

TEST (UColorTransform, InterfaceIdentifiersInStorageOrder)
{
	// Compares the bytes as they lie in memory, so an identifier whose fields were stored in
	// another byte order fails here even if its written form looks the same.
	EXPECT_EQ (storageOrder (IColorTransform::iid), "B6CA98AFAA6FCE4786F84A9D27988C42");
	EXPECT_EQ (storageOrder (IColorGroupHandler::iid), "FDB5047DC9E2FB439CE95C9038994D1C");
}

TEST (UColorTransform, NamesFollowTheGroupWords)
{
	const struct
	{
		uint32 group;
		const char8* name;
	} cases[] = {{kGroupChassis, "ColorTransformChassis"},
	             {kGroupDisplay, "ColorTransformDisplay"},
	             {kGroupChassis | kGroupDisplay, "ColorTransformChassisDisplay"},
	             {0, "ColorTransform"}};
	// Each group bit adds its word, Chassis before Display, and no bits leave the bare prefix.
	for (const auto& c : cases)
	{
		String name;
		UColorTransform::makeName (c.group, name);
		EXPECT_EQ (narrow (name), c.name);
	}
	// Words are separated by "|" and may come in either order. A word must match whole: "chassisx"
	// begins with a group word and still counts for nothing, as does "sat", which names no group.
	EXPECT_EQ (UColorTransform::parseGroup ("display|chassis"), uint32 (kGroupChassis | kGroupDisplay));
	EXPECT_EQ (UColorTransform::parseGroup ("sat|chassisx"), 0u);
}

TEST (UColorTransform, ElementsReceiveDeltasByTheirFollowBits)
{
	UColorTransform chassis (kGroupChassis, 30, -20, 10);
	// A group bit without follow bits passes on all three deltas. As soon as one follow bit is
	// set, components without one receive 0, and the others their full delta or the named
	// percentage: Sat50 makes -10 of -20, and Lum75 makes 7 of 10, as 7.5 is truncated.
	const struct
	{
		uint32 flags;
		int32 hue, sat, lum;
	} cases[] = {
		{kGroupChassis, 30, -20, 10},
		{kGroupChassis | kGroupSat50 | kGroupLum, 0, -10, 10},
		{kGroupSat | kGroupSat25, 0, -5, 0},         // the later bit replaces
		{kGroupLum25 | kGroupHue, 30, 0, 2},         // 2.5 truncated
		{kGroupSat75 | kGroupLum75, 0, -15, 7},
	};
	for (const auto& c : cases)
	{
		int32 h, s, l;
		UColorTransform::getElementDeltas (&chassis, c.flags, h, s, l);
		EXPECT_EQ (h, c.hue) << std::hex << c.flags;
		EXPECT_EQ (s, c.sat) << std::hex << c.flags;
		EXPECT_EQ (l, c.lum) << std::hex << c.flags;
	}

	UColorTransform still (kGroupDisplay, 0, 0, 0);
	EXPECT_FALSE (still.isActive ());
	// Moves one delta at a time, the saturation downwards, so each of the three must count on its
	// own and a negative one as well.
	for (int32 which = 0; which < 3; which++)
	{
		UColorTransform moved (kGroupDisplay, which == 0, which == 1 ? -1 : 0, which == 2);
		EXPECT_TRUE (moved.isActive ()) << which;
	}
}

TEST_F (ColorGroupTest, TheDescriptionsGroupsBecomeTransformsWithStoredDeltas)
{
	load (kGroups);
	// A key is the transform's name followed by the delta in brackets. The keys are written before
	// startup because the deltas are read when the transforms are made. Display is left without
	// its "(dL)" key on purpose.
	settings ()->setInt ("ColorTransformChassis(dH)", 30);
	settings ()->setInt ("ColorTransformChassis(dS)", -20);
	settings ()->setInt ("ColorTransformChassis(dL)", 10);
	settings ()->setInt ("ColorTransformDisplay(dH)", 45);
	settings ()->setInt ("ColorTransformDisplay(dS)", 5);
	ASSERT_TRUE (UColorGroupHandler::startup ());

	UColorGroupHandler* handler = UColorGroupHandler::getInstance ();
	ASSERT_NE (handler, nullptr);
	int32 count = 0;
	EXPECT_EQ (handler->getCount (count), kResultOk);
	EXPECT_EQ (count, 2);
	ASSERT_NE (transform (0), nullptr);
	ASSERT_NE (transform (1), nullptr);
	EXPECT_EQ (transform (2), nullptr);
	EXPECT_EQ (narrow (transform (0)->getName ()), "ColorTransformChassis");
	EXPECT_EQ (narrow (transform (1)->getName ()), "ColorTransformDisplay");
	// The saturation bit in the request is ignored; the group bit alone picks the transform.
	EXPECT_EQ (handler->findTransform (kGroupDisplay | kGroupSat), transform (1));

	UColorTransform* chassis = transform (0);
	EXPECT_EQ (chassis->getDeltaHue (), 30);
	EXPECT_EQ (chassis->getDeltaSat (), -20);
	EXPECT_EQ (chassis->getDeltaLum (), 10);

	// Two of three keys: the defaults, and the missing key is written.
	UColorTransform* display = transform (1);
	EXPECT_EQ (display->getDeltaHue (), 0);
	EXPECT_EQ (display->getDeltaSat (), 0);
	// Starts at 99 so that the 0 below must have been read from the settings.
	int32 stored = 99;
	EXPECT_TRUE (settings ()->getInt ("ColorTransformDisplay(dL)", stored));
	EXPECT_EQ (stored, 0);
	EXPECT_TRUE (settings ()->getInt ("ColorTransformDisplay(dH)", stored));
	EXPECT_EQ (stored, 45) << "a stored key keeps its value";
	EXPECT_EQ (handler->reserved (nullptr), kResultFalse);
}

TEST_F (ColorGroupTest, WithoutGroupsTheHandlerHasNoTransforms)
{
	load ("");
	ASSERT_TRUE (UColorGroupHandler::startup ());
	// Starts at -1 to show that the count is written as 0 even though the call answers
	// kResultFalse.
	int32 count = -1;
	EXPECT_EQ (UColorGroupHandler::getInstance ()->getCount (count), kResultFalse);
	EXPECT_EQ (count, 0);
	EXPECT_EQ (transform (0), nullptr);
}

TEST_F (ColorGroupTest, AControllerGivesItsValuesTheTransformsLimits)
{
	// A second collection, named like the transform, carries its ranges and default deltas. Only
	// display has one, so chassis shows the limits used without it.
	load (std::string (kGroups)
	      + "<propertycollection name=\"ColorTransformDisplay\"><property name=\"rangeSat\" value=\"40\"/>"
	        "<property name=\"deltaSat\" value=\"10\"/></propertycollection>");
	ASSERT_TRUE (UColorGroupHandler::startup ());
	UColorTransform* chassis = transform (0);
	UColorTransform* display = transform (1);
	ASSERT_NE (display, nullptr);
	EXPECT_EQ (display->getRangeSat (), 40);
	EXPECT_EQ (display->getDefaultSat (), 10);
	EXPECT_EQ (display->getDeltaSat (), 10) << "no settings: the description's default";

	ASSERT_NE (UpdateHandler::instance (), nullptr);
	auto* controller = new UColorTransformController (chassis);
	UValue* hue = controller->getValue ("deltaH");
	ASSERT_NE (hue, nullptr);
	// An unknown name answers null.
	EXPECT_EQ (controller->getObject ("deltaX"), nullptr);
	EXPECT_EQ (hue->getMinValue (), -180);
	EXPECT_EQ (hue->getMaxValue (), 180);
	EXPECT_TRUE (hue->isEnabled ());

	// Editing a value moves the transform's delta.
	hue->setImmediateNotification (true);
	hue->setIntValue (45);
	EXPECT_EQ (chassis->getDeltaHue (), 45);
	EXPECT_TRUE (controller->isModified ());
	// Reverting puts back the delta the transform had before the edit, 0.
	controller->revertIfModified ();
	EXPECT_EQ (chassis->getDeltaHue (), 0);

	// The controller keeps its three value objects when it changes to another transform and only
	// gives them new limits and contents, so the hue pointer taken above can still be used below.
	controller->setTransform (display);
	UValue* sat = controller->getValue ("deltaS");
	// The limits lie around the default, not around 0: 10 - 40 is -30 and 10 + 40 is 50.
	EXPECT_EQ (sat->getMinValue (), -30);
	EXPECT_EQ (sat->getMaxValue (), 50);
	EXPECT_EQ (sat->getIntValue (), 10);

	// The attribute form applies all three or nothing.
	auto* attributes = new FAttributes;
	attributes->setInt64 ("dH", 5);
	attributes->setInt64 ("dS", 6);
	// With "dL" missing nothing is applied: the hue delta stays 0 although "dH" was there.
	EXPECT_FALSE (controller->restoreAttributes (attributes));
	EXPECT_EQ (display->getDeltaHue (), 0);
	attributes->setInt64 ("dL", 7);
	EXPECT_TRUE (controller->restoreAttributes (attributes));
	EXPECT_EQ (display->getDeltaLum (), 7);
	attributes->release ();

	// Without a transform the values remain but are disabled and show 0.
	controller->setTransform (nullptr);
	EXPECT_FALSE (hue->isEnabled ());
	EXPECT_EQ (hue->getIntValue (), 0);
	EXPECT_STREQ (controller->className (), "CmObject");
	controller->release ();
}

// The change a value edit defers reaches the controller's dependents while
// the controller lives, and is dropped with it.
TEST (UColorTransformController, ItsDeferredChangeGoesWithIt)
{
	ASSERT_NE (UpdateHandler::instance (), nullptr);
	// Keeps the messages in the order they arrive, so a test can check both their number and their
	// kind.
	struct Recorder: CmObject
	{
		void update (FUnknown*, int32 message) override { heard.push_back (message); }
		std::vector<int32> heard;
	};
	auto* recorder = new Recorder;
	auto* transform = new UColorTransform (kGroupDisplay, 0, 0, 0);
	auto* controller = new UColorTransformController (transform);
	controller->addDependent (recorder);
	UValue* hue = controller->getValue ("deltaH");
	// This makes only the value notify at once. The controller's own change is still deferred, so
	// the recorder hears nothing before the flush.
	hue->setImmediateNotification (true);
	hue->setIntValue (45);
	EXPECT_TRUE (recorder->heard.empty ()) << "deferred";
	UpdateHandler::instance ()->flushDeferredChanges (nullptr);
	EXPECT_EQ (recorder->heard, std::vector<int32> {1});

	// Leaves a second change pending and then releases the controller before the flush. The
	// pending change has to be dropped with it, as there is no longer an object to send it for.
	hue->setIntValue (60);
	controller->release ();
	UpdateHandler::instance ()->flushDeferredChanges (nullptr);
	EXPECT_EQ (recorder->heard, std::vector<int32> {1}) << "nothing from a controller that is gone";
	// The controller is gone, so the recorder cannot be taken off through it. It is removed from
	// the update handler itself, without naming a subject, before it is deleted.
	UpdateHandler::instance ()->removeDependent (nullptr, recorder);
	transform->release ();
	recorder->release ();
}
