// Recolouring a builder's description by colour-group transforms.

#include "gui/skin/uiwizarddecorator.h"

#include "gui/draw/ubitmap.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/ucolortransform.h"
#include "gui/draw/udelegatedbitmap.h"
#include "gui/draw/udrawdevice.h"
#include "gui/draw/ugeometry.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uielementkinds.h"
#include "gui/skin/uiwizard.h"
#ifndef _WIN32
#include "winposix/testing.h"
#endif
#include "../draw/bitmapengine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace colortransforms_test {

using namespace testing_draw;

// One run of the "AdjustHSL" filter: the bitmap it shifted, the deltas it was
// given and the thread it ran on.
struct HslRun
{
	// Kept for comparing addresses only; the log holds no reference to the bitmap.
	IPlatformBitmap* input;
	int32 hue, sat, lum;
	std::thread::id thread;
};

// The mutex is needed because decorate may run filters on several threads at once, all adding to
// this one list.
struct HslLog
{
	std::mutex mutex;
	std::vector<HslRun> runs;
};

class HslFilter: public RecordingObject<IBitmapFilter>
{
public:
	explicit HslFilter (HslLog& log) : log (log) {}
	~HslFilter () override
	{
		if (input)
			input->release ();
		if (output)
			output->release ();
	}
	int32 countParameters (bool) override { return 0; }
	const char8* getParameterName (int32, bool) override { return nullptr; }
	uint32 getParameterType (int32, bool) override { return 65535; }
	// Numbers arrive scaled to 0 to 1 with 0.5 meaning no shift. A hue of 10 degrees comes as
	// about 0.5278, and (0.5278 - 0.5) * 360 rounds back to 10; saturation and luminance use a
	// span of 200.
	tresult setParameter (const char8* name, const TaggedValue* value) override
	{
		const std::string key (name);
		// An object value is taken as the input bitmap whatever its parameter name is.
		if (value->typeFlags () == TaggedValue::kObject)
		{
			FUnknown* object = value->asObject ();
			IPlatformBitmap* bitmap = nullptr;
			// The reference obtained here is kept in input until the destructor releases it.
			if (object && object->queryInterface (IPlatformBitmap::iid, reinterpret_cast<void**> (&bitmap)) == kResultOk)
				input = bitmap;
		}
		else if (key == "hueOffset")
			hue = int32 (std::lround ((value->asNumber () - 0.5) * 360.0));
		else if (key == "saturationShift")
			sat = int32 (std::lround ((value->asNumber () - 0.5) * 200.0));
		else if (key == "luminanceShift")
			lum = int32 (std::lround ((value->asNumber () - 0.5) * 200.0));
		return kResultOk;
	}
	// Asking for the output is what counts as a run, so the parameters must be set before this
	// call.
	tresult getParameter (const char8*, TaggedValue* value, bool) override
	{
		// Without an input bitmap the call fails and nothing is logged.
		MemoryBitmap* source = asMemory (input);
		if (!source)
			return kResultFalse;
		{
			// The lock covers only the shared log; the other members belong to this one filter.
			std::lock_guard<std::mutex> guard (log.mutex);
			log.runs.push_back ({input, hue, sat, lum, std::this_thread::get_id ()});
		}
		// The value borrows the output; the filter keeps it until it goes.
		if (output)
			output->release ();
		// The output has the input's size but no shifted pixels, since the tests judge the logged
		// deltas and not the picture.
		output = new MemoryBitmap (source->width, source->height);
		value->assign (static_cast<IPlatformBitmap*> (output));
		return kResultOk;
	}

	HslLog& log;
	IPlatformBitmap* input = nullptr;
	MemoryBitmap* output = nullptr;
	// A parameter that is not set counts as a shift of zero.
	int32 hue = 0, sat = 0, lum = 0;
};

class HslFilterFactory: public RecordingObject<IBitmapFilterFactory>
{
public:
	// The caller owns the new filter; names other than "AdjustHSL" get null.
	IBitmapFilter* createFilter (const char8* name) override
	{
		return std::string (name) == "AdjustHSL" ? new HslFilter (log) : nullptr;
	}
	int32 countFilters () override { return 0; }
	const char8* getFilterName (int32) override { return ""; }
	tresult registerFilter (BitmapFilterCreator, const char8*) override { return kResultFalse; }
	tresult unregisterFilter (const char8*) override { return kResultFalse; }

	// Kept in the factory so that the runs can still be read after the filters have been released.
	HslLog log;
};

class HslFactory: public BitmapFactory
{
public:
	explicit HslFactory (EngineLog& log) : BitmapFactory (log) {}
	// Returns a member without adding a reference, so it is valid only as long as this factory.
	IBitmapFilterFactory* getBitmapFilterFactory () override { return &hsl; }
	HslFilterFactory hsl;
};

// The transform list a module hands over.
class TransformList: public RecordingObject<IColorGroupHandler>
{
public:
	~TransformList () override
	{
		for (UColorTransform* t : transforms)
			t->release ();
	}
	tresult reserved (void*) override { return kResultFalse; }
	// An empty list reports failure, though the count is still set to 0.
	tresult getCount (int32& count) override
	{
		count = int32 (transforms.size ());
		return transforms.empty () ? kResultFalse : kResultOk;
	}
	tresult getTransform (int32 index, IColorTransform*& transform) override
	{
		if (index < 0 || index >= int32 (transforms.size ()))
			return kResultFalse;
		// The transform is lent without an added reference; the list releases it in its
		// destructor.
		transform = transforms[size_t (index)];
		return kResultOk;
	}
	void add (uint32 group, int32 hue, int32 sat, int32 lum)
	{
		transforms.push_back (new UColorTransform (group, hue, sat, lum));
	}
	std::vector<UColorTransform*> transforms;
};

class ColorTransforms: public ::testing::Test
{
protected:
	void SetUp () override
	{
		factory = new HslFactory (engineLog);
		// Must come before the bitmaps are made, because they take their platform bitmaps from the
		// installed factory.
		setGraphicsFactory (factory);
		wizard = new UIWizard;
		list = new TransformList;
	}
	// Some tests call this and SetUp again for every case, so the pair must leave a state from
	// which SetUp can start afresh. The wizard with its bitmaps goes before the factory.
	void TearDown () override
	{
		list->release ();
		wizard->release ();
		setGraphicsFactory (nullptr);
		factory->release ();
#ifndef _WIN32
		winposix::testing::setProcessorCount (0);
#endif
	}

	// A resource of the kind whose image is the given one (a new 1 x 1
	// bitmap for null); answers the image's platform bitmap.
	IPlatformBitmap* addBitmap (int32 code, const char8* name, uint32 group, UBitmap* image = nullptr)
	{
		auto* element = static_cast<UIBitmapElement*> (UIDescriptionElement::createElement (code));
		element->setName (name);
		element->group = group;
		// A passed image is taken over: its reference is released below, so the caller must not
		// release it again.
		UBitmap* bitmap = image ? image : new UBitmap (UPoint (1, 1));
		element->setImage (bitmap);
		// The element holds its own reference by now, which keeps the bitmap alive for the return
		// below.
		bitmap->release ();
		UIDescription::addToSection (wizard->getDescription ()->getResourcesSection (), element);
		// Sections and delegating bitmaps are followed to their root, so elements that share a
		// root answer the same pointer.
		return UIWizardDecorator::getRootImage (bitmap)->getPlatformBitmap ();
	}

	// Copied without the lock, which is fine once decorate has returned and no filter is running.
	std::vector<HslRun> runs () { return factory->hsl.log.runs; }

	EngineLog engineLog;
	HslFactory* factory = nullptr;
	UIWizard* wizard = nullptr;
	TransformList* list = nullptr;
};

} // namespace colortransforms_test

using namespace colortransforms_test;

TEST_F (ColorTransforms, ATransformWithoutDeltasChangesNothing)
{
	addBitmap (8, "a", kGroupDisplay);
	wizard->getDescription ()->setColor ("c", UColor (0xFF804020u));
	static_cast<UIColorElement*> (wizard->getDescription ()->getSchemeSection ()->getChild (0))->group = kGroupDisplay;
	list->add (kGroupDisplay, 0, 0, 0);
	UIWizardDecorator::decorate (wizard, list);
	// With all deltas zero the filter is not even started.
	EXPECT_TRUE (runs ().empty ());
	UColor color;
	ASSERT_TRUE (wizard->getDescription ()->getColor ("c", color));
	EXPECT_EQ (color.getARGB (), 0xFF804020u);
}

TEST_F (ColorTransforms, BitmapsTakeTheDeltasTheirGroupWordsAsk)
{
	struct Case
	{
		uint32 group;
		int32 hue, sat, lum;  // of the display transform
		// When false no run is expected and the three expected deltas are not read.
		bool shifted;
		int32 expectedHue, expectedSat, expectedLum;
	};
	// A word with only the group takes all three deltas in full. Once it names a component, the
	// others become 0. Percentages cut off the fraction: 25% of -25 is -6.25 and gives -6, 75% of
	// 30 is 22.5 and gives 22. Where kGroupSat and kGroupSat50 meet, the half counts. A different
	// group takes nothing.
	const Case cases[] = {
		{kGroupDisplay | kGroupLum50, 10, 20, 30, true, 0, 0, 15},
		{kGroupDisplay, 10, 20, 30, true, 10, 20, 30},
		{kGroupDisplay | kGroupLum25, 0, 0, -25, true, 0, 0, -6},
		{kGroupDisplay | kGroupHue | kGroupSat75, 40, 30, 50, true, 40, 22, 0},
		{kGroupDisplay | kGroupSat | kGroupSat50, 0, 30, 0, true, 0, 15, 0},
		{kGroupChassis, 10, 20, 30, false, 0, 0, 0},
		{kGroupChassis | kGroupLum, 10, 20, 30, false, 0, 0, 0},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (testing::Message () << "group " << std::hex << c.group);
		// Each case needs an empty description, list and log; gtest has already called SetUp once,
		// so the tear-down comes first.
		TearDown ();
		SetUp ();
		IPlatformBitmap* pixels = addBitmap (8, "b", c.group);
		list->add (kGroupDisplay, c.hue, c.sat, c.lum);
		UIWizardDecorator::decorate (wizard, list);
		std::vector<HslRun> done = runs ();
		if (!c.shifted)
		{
			EXPECT_TRUE (done.empty ());
			continue;
		}
		ASSERT_EQ (done.size (), 1u);
		EXPECT_EQ (done[0].input, pixels);
		EXPECT_EQ (done[0].hue, c.expectedHue);
		EXPECT_EQ (done[0].sat, c.expectedSat);
		EXPECT_EQ (done[0].lum, c.expectedLum);
	}
}

TEST_F (ColorTransforms, ColoursOfTheGroupShiftByTheirDeltas)
{
	UIDescription* description = wizard->getDescription ();
	description->setColor ("shifted", UColor (0xFF406080u));
	description->setColor ("other", UColor (0xFF406080u));
	UIDescriptionElement* scheme = description->getSchemeSection ();
	// Children stand in the order in which setColor added them, so 0 is "shifted" and 1 is
	// "other".
	static_cast<UIColorElement*> (scheme->getChild (0))->group = kGroupDisplay | kGroupLum50;
	static_cast<UIColorElement*> (scheme->getChild (1))->group = kGroupChassis;
	list->add (kGroupDisplay, 0, 0, 30);
	UIWizardDecorator::decorate (wizard, list);

	UColor expected (0xFF406080u);
	// Half of the transform's 30, as kGroupLum50 asks.
	expected.adjustHSL (0.0f, 0.0f, 15.0f);
	UColor color;
	ASSERT_TRUE (description->getColor ("shifted", color));
	EXPECT_EQ (color.getARGB (), expected.getARGB ());
	// Makes sure that the shift is visible at all; otherwise the check above could pass on an
	// untouched colour.
	EXPECT_NE (color.getARGB (), 0xFF406080u);
	ASSERT_TRUE (description->getColor ("other", color));
	EXPECT_EQ (color.getARGB (), 0xFF406080u);
}

TEST_F (ColorTransforms, EachRootImageIsShiftedOnceByItsFirstElement)
{
	UBitmap* root = new UBitmap (UPoint (4, 4));
	// A section and a delegating bitmap share the root of "c"; the resources
	// are in name order.
	UBitmap* section = new UBitmapSection (root, URect (0, 0, 2, 2));
	UBitmap* delegated = new UDelegatedBitmap (root);
	IPlatformBitmap* pixels = addBitmap (13, "a", kGroupDisplay | kGroupLum50, section);
	addBitmap (10, "b", kGroupDisplay, delegated);
	// The root is passed last because addBitmap gives up the reference made here, and the section
	// and the delegate had to be built from it before.
	addBitmap (8, "c", kGroupDisplay, root);
	IPlatformBitmap* own = addBitmap (8, "z", kGroupDisplay);
	list->add (kGroupDisplay, 0, 0, 40);
	list->add (kGroupDisplay, 0, 0, 20);
	UIWizardDecorator::decorate (wizard, list);

	std::vector<HslRun> done = runs ();
	// Two transforms times two distinct roots; the three elements that share a root count once.
	ASSERT_EQ (done.size (), 4u);
	// Per transform: the shared root once, with the section's half, then "z".
	EXPECT_EQ (done[0].input, pixels);
	// "a" comes first by name and its word asks for half of 40. Had "b" or "c" decided, the value
	// would be 40.
	EXPECT_EQ (done[0].lum, 20);
	EXPECT_EQ (done[1].input, own);
	EXPECT_EQ (done[1].lum, 40);
	// The second transform decides in the same way: half of 20 for the shared root, then the full
	// 20 for "z".
	EXPECT_EQ (done[2].lum, 10);
	EXPECT_EQ (done[3].lum, 20);
	EXPECT_NE (done[2].input, done[3].input);
}

#ifndef _WIN32
// the stand-in's processor count (setProcessorCount)
TEST_F (ColorTransforms, EightyBitmapsShareTheWorkWhenThereAreProcessors)
{
	struct Case
	{
		int32 bitmaps;
		int processors;
		bool onCallingThread;
	};
	// Work leaves the calling thread from 80 bitmaps on, provided there are at least two
	// processors; 79 bitmaps or a single processor keep it there.
	const Case cases[] = {{79, 4, true}, {80, 4, false}, {80, 2, false}, {80, 1, true}, {160, 8, false}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (testing::Message () << c.bitmaps << " bitmaps, " << c.processors << " processors");
		TearDown ();
		SetUp ();
		// Has to follow TearDown, which resets the count.
		winposix::testing::setProcessorCount (c.processors);
		std::vector<IPlatformBitmap*> pixels;
		for (int32 i = 0; i < c.bitmaps; i++)
			pixels.push_back (addBitmap (8, ("b" + std::to_string (i)).c_str (), kGroupDisplay));
		// Its group does not match, so it adds no run. It also brings the first case to 80
		// resources, which shows that only bitmaps to be shifted count towards the limit.
		addBitmap (8, "chassis", kGroupChassis);
		list->add (kGroupDisplay, 0, 0, 10);
		UIWizardDecorator::decorate (wizard, list);

		std::vector<HslRun> done = runs ();
		ASSERT_EQ (int32 (done.size ()), c.bitmaps);
		// Sets are compared because threads finish in no fixed order. Together with the equal
		// number of runs, this proves that each bitmap was shifted exactly once.
		std::set<IPlatformBitmap*> inputs;
		int32 onCaller = 0;
		for (const HslRun& run : done)
		{
			inputs.insert (run.input);
			if (run.thread == std::this_thread::get_id ())
				onCaller++;
		}
		EXPECT_EQ (inputs, std::set<IPlatformBitmap*> (pixels.begin (), pixels.end ()));
		// When the work is shared the calling thread runs no filter itself, so the expected count
		// is 0 and not a part of the total.
		EXPECT_EQ (onCaller, c.onCallingThread ? c.bitmaps : 0);
	}
}
#endif
