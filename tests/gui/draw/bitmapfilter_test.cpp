/*
 * Runs the built-in bitmap filters on small bitmaps in memory and compares output pixels, sizes
 * and result codes with known figures. A test makes a filter by name, sets its parameters as
 * tagged values, sets the input as "Bitmap" and then asks for the output of the same name, which
 * is when the filter computes. The filter keeps that output until a parameter is set, so an output
 * pointer is borrowed and has to be read before the next accepted value. The fixture holds filters
 * and bitmaps until teardown and then expects no bitmap alive. The last test takes the same path
 * through UBitmap.
 */
#include "gui/draw/bitmapfilter.h"
#include "gui/draw/bitmapfilterfactory.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/udrawdevice.h"
#include "gui/draw/geometricfilters.h"
#include "gui/draw/vector.h"
#include "bitmapengine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace bitmapfilter_test {

using namespace testing_draw;

namespace {

// Packs four bytes without masking, so each argument must stay within 0 to 255 or it spills into
// its neighbour. argb (255, 30, 60, 90) gives 0xFF1E3C5A.
constexpr uint32 argb (uint32 a, uint32 r, uint32 g, uint32 b)
{
	return (a << 24) | (r << 16) | (g << 8) | b;
}

// Stores the number as a double. The kind of the tagged value matters: filters refuse an integer
// for a float parameter and the reverse, without converting.
tresult setFloat (IBitmapFilter* filter, const char8* name, double number)
{
	TaggedValue value;
	value.assign (number);
	return filter->setParameter (name, &value);
}

// The 64-bit integer keeps colours positive: 0xFFFF0000 is 4294901760, which a signed 32-bit
// number cannot hold.
tresult setInteger (IBitmapFilter* filter, const char8* name, int64 number)
{
	TaggedValue value;
	value.assign (number);
	return filter->setParameter (name, &value);
}

tresult setObject (IBitmapFilter* filter, const char8* name, FUnknown* object)
{
	TaggedValue value;
	value.assign (object);
	return filter->setParameter (name, &value);
}

tresult setVector (IBitmapFilter* filter, const char8* name, double x, double y)
{
	auto* vector = new Vector (2, x, y);
	const tresult result = setObject (filter, name, static_cast<IVector*> (vector));
	// Gives up the reference from new at once, so a filter that accepts the vector has to hold one
	// of its own.
	vector->release ();
	return result;
}

// The output "Bitmap" (borrowed), or null with the result in *result.
MemoryBitmap* outputOf (IBitmapFilter* filter, tresult* result = nullptr)
{
	TaggedValue value;
	const tresult r = filter->getParameter ("Bitmap", &value, true);
	if (result)
		*result = r;
	// The pointer outlives the tagged value because the filter keeps its output; the caller must
	// not release it.
	return r == kResultOk ? asMemory (static_cast<IPlatformBitmap*> (value.asObject ())) : nullptr;
}

// An engine with bitmaps in memory and a filter factory made for it; every
// bitmap must be gone when a test ends.
struct FilterTest: ::testing::Test
{
	EngineLog log;
	BitmapFactory* engine = nullptr;
	BitmapFilterFactory* filters = nullptr;
	// References the fixture owns; an object put here must not be released by the test as well.
	std::vector<FUnknown*> held;

	void SetUp () override
	{
		engine = new BitmapFactory (log);
		filters = new BitmapFilterFactory (engine);
	}
	void TearDown () override
	{
		// Filters and bitmaps go first, then the filter factory and the engine. Filters hold
		// references to their input and output, so the count below is zero only after they are
		// gone.
		for (FUnknown* object : held)
			object->release ();
		filters->release ();
		engine->release ();
		EXPECT_EQ (MemoryBitmap::alive, 0) << "a bitmap reference leaked";
	}

	// Released at the end of the test.
	IBitmapFilter* make (const char8* name)
	{
		// An unknown name gives null, which is passed on and not put into the held list.
		IBitmapFilter* filter = filters->createFilter (name);
		if (filter)
			held.push_back (filter);
		return filter;
	}
	MemoryBitmap* bitmap (int32 width, int32 height, std::vector<uint32> pixels = {})
	{
		auto* result = new MemoryBitmap (width, height);
		// The given pixels replace the whole array row by row, so there must be width * height of
		// them. Without any, the bitmap keeps the contents it was made with.
		if (!pixels.empty ())
			result->pixels = pixels;
		held.push_back (static_cast<IPlatformBitmap*> (result));
		return result;
	}
	// The filter's output for the input.
	MemoryBitmap* run (IBitmapFilter* filter, MemoryBitmap* input)
	{
		// Setting the input drops an earlier output, so running one filter twice computes twice,
		// and the pointer from the first run may be dead by then.
		EXPECT_EQ (setObject (filter, "Bitmap", static_cast<IPlatformBitmap*> (input)), kResultOk);
		return outputOf (filter);
	}
	uint32 runOnPixel (IBitmapFilter* filter, uint32 pixel)
	{
		MemoryBitmap* output = run (filter, bitmap (1, 1, {pixel}));
		// The marker for a missing output equals none of the expected pixels, so the caller's
		// comparison fails instead of reading through null.
		return output ? output->at (0, 0) : 0xDEADBEEF;
	}
};

// Makes a Mirror whatever name it is asked for. Tests can tell it from a real Tint by parameter 1,
// which is "horizontal" here and "color" there.
IBitmapFilter* countingCreator (const char8* name, IGraphicsFactory* factory)
{
	static std::string lastName;
	lastName = name;
	return BitmapFilterFactory::createBuiltInFilter ("Mirror", factory);
}

} // namespace

//------------------------------------------------------------------------------
// The factory

TEST_F (FilterTest, FactoryListsTheBuiltInFiltersInOrderAndMatchesNamesWithCase)
{
	const std::vector<std::string> expected = {"AdjustHSL", "Desaturate", "ReplaceColor", "Tint",
	                                            "Mirror",    "Rotate",     "PNMScale"};
	ASSERT_EQ (filters->countFilters (), 7);
	for (int32 i = 0; i < 7; i++)
	{
		// One side is a std::string, so this compares the text and not two pointers.
		EXPECT_EQ (filters->getFilterName (i), expected[size_t (i)]);
		IBitmapFilter* filter = make (expected[size_t (i)].c_str ());
		ASSERT_NE (filter, nullptr) << expected[size_t (i)];
		// The seven filters share one class name, so className cannot tell them apart; the
		// registered name does that.
		EXPECT_STREQ (dynamic_cast<FObject*> (filter)->className (), "FilterBase");
	}
	// An index outside 0 to 6 gives an empty text, not null, while an unknown filter name gives
	// null.
	EXPECT_STREQ (filters->getFilterName (7), "");
	EXPECT_STREQ (filters->getFilterName (-1), "");
	EXPECT_EQ (filters->createFilter ("adjusthsl"), nullptr);
	EXPECT_EQ (filters->createFilter ("Blur"), nullptr);
	EXPECT_EQ (BitmapFilterFactory::createBuiltInFilter ("Blur", engine), nullptr);
}

TEST_F (FilterTest, RegisteringATakenNameKeepsTheFirstAndUnregisteringRemoves)
{
	// Registering reports a taken name with kResultFalse and does not replace the creator.
	EXPECT_EQ (filters->registerFilter (countingCreator, "Tint"), kResultFalse);
	IBitmapFilter* tint = make ("Tint");
	ASSERT_NE (tint, nullptr);
	EXPECT_STREQ (tint->getParameterName (1, false), "color") << "the built-in creator stays";

	EXPECT_EQ (filters->unregisterFilter ("Tint"), kResultOk);
	EXPECT_EQ (filters->createFilter ("Tint"), nullptr);
	EXPECT_EQ (filters->unregisterFilter ("Tint"), kResultFalse);
	EXPECT_EQ (filters->countFilters (), 6);
	// Mirror was at index 4 behind Tint; removing Tint closes the gap and moves it to 3.
	EXPECT_STREQ (filters->getFilterName (3), "Mirror");

	// Six filters are left at 0 to 5, so the new one lands at index 6.
	EXPECT_EQ (filters->registerFilter (countingCreator, "Flip"), kResultOk);
	EXPECT_STREQ (filters->getFilterName (6), "Flip") << "appended at the end";
	IBitmapFilter* flip = make ("Flip");
	ASSERT_NE (flip, nullptr);
	EXPECT_STREQ (flip->getParameterName (1, false), "horizontal");
}

TEST_F (FilterTest, EachEngineKeepsOneFilterFactory)
{
	auto* other = new BitmapFactory (log);
	// Made at the first request and returned again for the same engine. The pointer is borrowed:
	// the test never releases it.
	IBitmapFilterFactory* first = BitmapFilterFactory::forEngine (engine);
	ASSERT_NE (first, nullptr);
	EXPECT_EQ (BitmapFilterFactory::forEngine (engine), first);
	EXPECT_NE (BitmapFilterFactory::forEngine (other), first);
	EXPECT_EQ (first->countFilters (), 7);
	// The kept factories are dropped while both engines are still alive; first must not be used
	// after this.
	BitmapFilterFactory::forgetEngine (other);
	BitmapFilterFactory::forgetEngine (engine);
	other->release ();
}

//------------------------------------------------------------------------------
// Parameters

struct ParameterCase
{
	// The three lists run in parallel: entry i of names, types and defaults describes parameter i,
	// so they must have equal lengths.
	const char8* filter;
	std::vector<std::string> names;
	std::vector<uint32> types;
	std::vector<double> defaults;  // NaN for object values
};

TEST_F (FilterTest, FiltersReportTheirParametersTypesAndDefaultsInOrder)
{
	const double none = NAN;
	// Type 0 is a float, 1 an integer, 2 a bitmap and 3 a vector. The large defaults are colours
	// as plain numbers, which a double holds exactly: 4278190080 is 0xFF000000, 4286611584 is
	// 0xFF808080 and 4294901760 is 0xFFFF0000.
	const std::vector<ParameterCase> cases = {
	    {"AdjustHSL", {"Bitmap", "hueOffset", "saturationShift", "luminanceShift"}, {2, 0, 0, 0}, {none, 0.5, 0.5, 0.5}},
	    {"Desaturate", {"Bitmap", "grayFactor", "alphaFactor"}, {2, 0, 0}, {none, 1.0, 1.0}},
	    {"ReplaceColor", {"Bitmap", "colorToReplace", "replaceColor"}, {2, 1, 1}, {none, 4278190080.0, 4286611584.0}},
	    {"Tint", {"Bitmap", "color", "factor"}, {2, 1, 0}, {none, 4294901760.0, 1.0}},
	    {"Mirror", {"Bitmap", "horizontal", "vertical"}, {2, 0, 0}, {none, 1.0, 0.0}},
	    {"Rotate", {"Bitmap", "angle", "center", "interpolation", "extend"}, {2, 0, 3, 0, 0}, {none, 0.0, none, 0.0, 0.0}},
	    {"PNMScale", {"Bitmap", "destinationSize"}, {2, 3}, {none, none}},
	};
	for (const ParameterCase& c : cases)
	{
		SCOPED_TRACE (c.filter);
		IBitmapFilter* filter = make (c.filter);
		ASSERT_NE (filter, nullptr);
		ASSERT_EQ (filter->countParameters (false), int32 (c.names.size ()));
		for (size_t i = 0; i < c.names.size (); i++)
		{
			EXPECT_EQ (filter->getParameterName (int32 (i), false), c.names[i]);
			EXPECT_EQ (filter->getParameterType (int32 (i), false), c.types[i]);
			TaggedValue value;
			ASSERT_EQ (filter->getParameter (c.names[i].c_str (), &value, false), kResultOk);
			// NaN is unequal even to itself, so the marker has to be found with isnan and not with
			// ==.
			if (!std::isnan (c.defaults[i]))
			{
				EXPECT_EQ (value.asNumber (), c.defaults[i]) << c.names[i];
			}
		}
		// Past the end, an input name is an empty text but an output name, checked further down,
		// is null. A caller that walks the outputs has to test for null.
		EXPECT_STREQ (filter->getParameterName (int32 (c.names.size ()), false), "");
		EXPECT_EQ (filter->getParameterType (int32 (c.names.size ()), false), 65535u);
		EXPECT_EQ (filter->getParameterType (-1, false), 65535u);

		// With true the same methods describe the outputs, and each filter has just the one
		// bitmap.
		EXPECT_EQ (filter->countParameters (true), 1);
		EXPECT_STREQ (filter->getParameterName (0, true), "Bitmap");
		EXPECT_EQ (filter->getParameterName (1, true), nullptr);
		EXPECT_EQ (filter->getParameterName (-1, true), nullptr);
		EXPECT_EQ (filter->getParameterType (0, true), 2u);
		EXPECT_EQ (filter->getParameterType (1, true), 65535u);
	}
	IBitmapFilter* rotate = make ("Rotate");
	TaggedValue center;
	ASSERT_EQ (rotate->getParameter ("center", &center, false), kResultOk);
	EXPECT_TRUE (center.holdsOwnCopy ()) << "the caller gets its own reference";
	IVector* vector = nullptr;
	// The query adds a reference to the one held by the tagged value, which is why the vector is
	// released at the end.
	ASSERT_EQ (center.asObject ()->queryInterface (IVector::iid, reinterpret_cast<void**> (&vector)), kResultOk);
	EXPECT_EQ (vector->getX (), 0.5);
	EXPECT_EQ (vector->getY (), 0.5);
	vector->release ();
}

TEST_F (FilterTest, SetParameterRefusesUnknownNamesWrongKindsAndMissingInterfaces)
{
	IBitmapFilter* tint = make ("Tint");
	IBitmapFilter* rotate = make ("Rotate");
	IBitmapFilter* scale = make ("PNMScale");
	MemoryBitmap* input = bitmap (2, 2);
	auto* vector = new Vector (2, 1, 1);
	held.push_back (static_cast<IVector*> (vector));
	// A value of a third kind, neither number nor object.
	TaggedValue text ("text");

	EXPECT_EQ (setInteger (tint, "factor", 1), kInvalidArgument) << "a float parameter";
	EXPECT_EQ (setFloat (tint, "color", 1.0), kInvalidArgument) << "an integer parameter";
	EXPECT_EQ (setFloat (tint, "Factor", 1.0), kInvalidArgument) << "names match with case";
	EXPECT_EQ (tint->setParameter ("factor", &text), kInvalidArgument);
	// Both are objects, but a bitmap does not offer the vector interface. The kind of the tagged
	// value alone is not enough to be accepted.
	EXPECT_EQ (setObject (scale, "destinationSize", static_cast<IPlatformBitmap*> (input)), kInvalidArgument);
	EXPECT_EQ (setObject (rotate, "center", nullptr), kInvalidArgument);
	EXPECT_EQ (setObject (tint, "Bitmap", nullptr), kInvalidArgument);
	EXPECT_EQ (setObject (tint, "Bitmap", static_cast<IVector*> (vector)), kInvalidArgument);
	EXPECT_EQ (setFloat (tint, "Bitmap", 1.0), kInvalidArgument);

	// After the refusals, matching objects still go in, and the parameter's type stays 3 once it
	// holds a vector.
	EXPECT_EQ (setObject (rotate, "center", static_cast<IVector*> (vector)), kResultOk);
	EXPECT_EQ (rotate->getParameterType (2, false), 3u);
	EXPECT_EQ (setObject (tint, "Bitmap", static_cast<IPlatformBitmap*> (input)), kResultOk);

	// A refused value leaves the cached output in place.
	MemoryBitmap* output = outputOf (tint);
	ASSERT_NE (output, nullptr);
	// Equal pointers before and after show that the refused value did not discard the output.
	EXPECT_EQ (setInteger (tint, "factor", 1), kInvalidArgument);
	EXPECT_EQ (outputOf (tint), output);
}

TEST_F (FilterTest, OutputNeedsAnInputAndIsKeptUntilAParameterIsSet)
{
	IBitmapFilter* filter = make ("Desaturate");
	tresult result = kResultOk;
	EXPECT_EQ (outputOf (filter, &result), nullptr);
	// A known output that cannot be computed yet is kResultFailed; an unknown name, or one in the
	// wrong case, is kInvalidArgument.
	EXPECT_EQ (result, kResultFailed) << "asked before an input";
	TaggedValue value;
	EXPECT_EQ (filter->getParameter ("bitmap", &value, true), kInvalidArgument);
	EXPECT_EQ (filter->getParameter ("Nope", &value, false), kInvalidArgument);

	// The filter holds its own reference to the input.
	auto* input = new MemoryBitmap (1, 1);
	input->at (0, 0) = argb (255, 30, 60, 90);
	ASSERT_EQ (setObject (filter, "Bitmap", static_cast<IPlatformBitmap*> (input)), kResultOk);
	// The filter now has the last reference; without one of its own, the computation below would
	// read a freed bitmap.
	input->release ();

	MemoryBitmap* first = outputOf (filter);
	ASSERT_NE (first, nullptr);
	// The mean of 30, 60 and 90 is 180 / 3 = 60, times a grayFactor of 1.0.
	EXPECT_EQ (first->at (0, 0), argb (255, 60, 60, 60));
	EXPECT_EQ (outputOf (filter), first) << "asked twice, computed once";
	// One bitmap came from the engine, the output. The input was made directly and is not in this
	// list.
	EXPECT_EQ (engine->bitmaps.created.size (), 1u);

	// Keep the first alive so that a new output cannot reuse its address.
	first->addRef ();
	held.push_back (static_cast<IPlatformBitmap*> (first));
	// Setting a parameter discards the output even when the value is the same, so the next request
	// computes again.
	ASSERT_EQ (setFloat (filter, "grayFactor", 1.0), kResultOk) << "an unchanged value";
	MemoryBitmap* second = outputOf (filter);
	ASSERT_NE (second, nullptr);
	EXPECT_NE (second, first);
	// The one reference left is the test's own, added above.
	EXPECT_EQ (first->getRefCount (), 1) << "the filter let go of the old output";
}

//------------------------------------------------------------------------------
// Colour filters

TEST_F (FilterTest, DesaturateSumsTheChannelsAndScalesAlpha)
{
	struct Case
	{
		double gray, alpha;
		uint32 pixel, expected;
	};
	// Grey is the mean of the channels times the gray factor, cut to a byte: 60 * 0.5 = 30, and
	// 300 - 256 = 44. Alpha is scaled apart from it: 255 * 0.5 = 127.5 becomes 127. In the last
	// row alpha falls to 0 while the colour bytes stay at 255.
	const Case cases[] = {
	    {1.0, 1.0, argb (255, 30, 60, 90), argb (255, 60, 60, 60)},
	    {0.5, 0.5, argb (255, 30, 60, 90), argb (127, 30, 30, 30)},  // the disabled look
	    {3.0, 1.0, argb (255, 100, 100, 100), argb (255, 44, 44, 44)},  // 300 wraps to 44
	    {1.0, 0.0, argb (200, 255, 255, 255), argb (0, 255, 255, 255)},
	};
	for (const Case& c : cases)
	{
		IBitmapFilter* filter = make ("Desaturate");
		setFloat (filter, "grayFactor", c.gray);
		setFloat (filter, "alphaFactor", c.alpha);
		EXPECT_EQ (runOnPixel (filter, c.pixel), c.expected) << c.gray << " " << c.alpha;
	}
}

TEST_F (FilterTest, ReplaceColorMatchesAllFourBytes)
{
	// With the defaults, opaque black 0xFF000000 becomes 0xFF808080. The second pixel differs from
	// black in alpha alone and the third by one step of red, so both must stay.
	IBitmapFilter* filter = make ("ReplaceColor");
	MemoryBitmap* output = run (filter, bitmap (3, 1, {argb (255, 0, 0, 0), argb (0, 0, 0, 0), argb (255, 1, 0, 0)}));
	ASSERT_NE (output, nullptr);
	EXPECT_EQ (output->at (0, 0), 0xFF808080u);
	EXPECT_EQ (output->at (1, 0), 0u) << "transparent black is another colour";
	EXPECT_EQ (output->at (2, 0), argb (255, 1, 0, 0));
}

TEST_F (FilterTest, AdjustHSLWithoutShiftsOutputsTheInputItself)
{
	// The default of 0.5 means no shift for all three values, and with no shift at all the filter
	// skips the computation.
	IBitmapFilter* filter = make ("AdjustHSL");
	MemoryBitmap* input = bitmap (1, 1, {argb (255, 10, 20, 30)});
	EXPECT_EQ (run (filter, input), input);
	EXPECT_EQ (input->getRefCount (), 3) << "the test's, the parameter's and the output's";
	EXPECT_TRUE (engine->bitmaps.created.empty ());
}

TEST_F (FilterTest, AdjustHSLShiftsHueAndLosesOneStepAtTheTop)
{
	IBitmapFilter* filter = make ("AdjustHSL");
	// 0.5 is no shift, so this adds a third of a turn, which takes red to green.
	setFloat (filter, "hueOffset", 0.5 + 120.0 / 360.0);
	MemoryBitmap* output =
	    run (filter, bitmap (4, 1, {argb (255, 255, 0, 0), argb (255, 255, 255, 255), 0, argb (10, 10, 10, 10)}));
	ASSERT_NE (output, nullptr);
	// Going through hue and lightness and back costs one step, 254 instead of 255. White has no
	// hue to turn but loses the step as well.
	EXPECT_EQ (output->at (0, 0), argb (255, 0, 254, 0));
	EXPECT_EQ (output->at (1, 0), argb (255, 254, 254, 254));
	EXPECT_EQ (output->at (2, 0), 0u);
	// A grey's lightness is truncated twice, into the curve and out of it.
	EXPECT_EQ (output->at (3, 0), argb (10, 8, 8, 8));
}

TEST_F (FilterTest, AdjustHSLRebuildsItsCurveWhenLightnessOrSaturationChanges)
{
	IBitmapFilter* filter = make ("AdjustHSL");
	MemoryBitmap* input = bitmap (2, 1, {argb (255, 100, 100, 100), argb (10, 10, 10, 10)});
	setFloat (filter, "luminanceShift", 1.0);
	MemoryBitmap* lighter = run (filter, input);
	ASSERT_NE (lighter, nullptr);
	// The pixels are copied into plain numbers because the next setFloat discards this output. In
	// a grey the three colour bytes are equal, so the lowest one is enough.
	const uint32 grey = lighter->at (0, 0) & 0xFF;
	EXPECT_GT (grey, 150u);
	// A lighter colour byte above its alpha raises the alpha with it.
	const uint32 faint = lighter->at (1, 0);
	EXPECT_GT (faint & 0xFF, 10u);
	// Colour bytes are premultiplied and may not exceed alpha. Where the lighter grey passes 10,
	// alpha rises to the same value.
	EXPECT_EQ (faint >> 24, faint & 0xFF);

	setFloat (filter, "luminanceShift", 0.5);
	// With the lightness back at 0.5, some other shift is needed, or the filter would hand out its
	// input and the pixel would stay 100. Hue does not show on a grey, so 98 comes from the flat
	// curve alone.
	setFloat (filter, "hueOffset", 0.6);
	MemoryBitmap* plain = outputOf (filter);
	ASSERT_NE (plain, nullptr);
	EXPECT_EQ (plain->at (0, 0), argb (255, 98, 98, 98)) << "the curve is flat again";

	setFloat (filter, "saturationShift", 0.0);
	// The lightness of this red is (200 + 0) / 2 = 100, the same as the grey above, so it ends at
	// the same 98.
	MemoryBitmap* grey2 = run (filter, bitmap (1, 1, {argb (255, 200, 0, 0)}));
	ASSERT_NE (grey2, nullptr);
	EXPECT_EQ (grey2->at (0, 0), argb (255, 98, 98, 98)) << "no saturation: grey at its lightness";
}

TEST_F (FilterTest, TintKeepsLumaAndWritesBlueZeroAsOne)
{
	struct Case
	{
		uint32 color;
		double factor;
		uint32 pixel, expected;
	};
	// At factor 0 the pixel passes through, except that a blue of 0 becomes 1; black under a full
	// tint shows the same. A grey tint leaves a grey pixel as it was.
	const Case cases[] = {
	    {0xFFFF0000, 0.0, argb (200, 10, 20, 0), argb (200, 10, 20, 1)},
	    {0xFFFF0000, 0.0, argb (200, 10, 20, 30), argb (200, 10, 20, 30)},
	    {0xFFFF0000, 1.0, argb (77, 0, 0, 0), argb (77, 0, 0, 1)},
	    {0xFFFF0000, 1.0, argb (255, 255, 255, 255), argb (255, 255, 255, 255)},  // red spills into green and blue
	    {0x00FF0000, 1.0, argb (255, 255, 255, 255), argb (255, 255, 255, 255)},  // the tint's alpha is unused
	    {0xFF808080, 1.0, argb (255, 128, 128, 128), argb (255, 128, 128, 128)},
	};
	for (const Case& c : cases)
	{
		IBitmapFilter* filter = make ("Tint");
		setInteger (filter, "color", c.color);
		setFloat (filter, "factor", c.factor);
		EXPECT_EQ (runOnPixel (filter, c.pixel), c.expected) << std::hex << c.color << " " << c.pixel;
	}
	// A mid grey tinted red keeps its luma in a red that cannot hold it all.
	IBitmapFilter* filter = make ("Tint");
	// A full red carries less luma than a grey of 128, so red stops at 255 and the rest goes into
	// the other channels. Green therefore ends above 0 but below its old 128.
	const uint32 red = runOnPixel (filter, argb (255, 128, 128, 128));
	EXPECT_EQ ((red >> 16) & 0xFF, 255u);
	EXPECT_GT ((red >> 8) & 0xFF, 0u);
	EXPECT_LT ((red >> 8) & 0xFF, 128u);
}

TEST_F (FilterTest, TintWithBlackRefusesRatherThanDividingByZero)
{
	// Black has a luma of 0, which cannot be divided by. The setter accepts it all the same, and
	// the failure shows when the output is asked for.
	IBitmapFilter* filter = make ("Tint");
	EXPECT_EQ (setInteger (filter, "color", 0xFF000000), kResultOk) << "the value is still stored";
	TaggedValue stored;
	filter->getParameter ("color", &stored, false);
	EXPECT_EQ (stored.asInteger (), 0xFF000000);
	// The input is set so that the failure below comes from the colour and not from a missing
	// bitmap.
	ASSERT_EQ (setObject (filter, "Bitmap", static_cast<IPlatformBitmap*> (bitmap (1, 1, {argb (255, 9, 9, 9)}))),
	           kResultOk);
	tresult result = kResultOk;
	EXPECT_EQ (outputOf (filter, &result), nullptr);
	EXPECT_EQ (result, kResultFailed);
}

//------------------------------------------------------------------------------
// Geometric filters

TEST_F (FilterTest, MirrorFlipsRowsColumnsOrBoth)
{
	// Plain numbers that differ from each other; Mirror moves pixels and does not look into them.
	const uint32 A = 1, B = 2, C = 3, D = 4;
	IBitmapFilter* mirror = make ("Mirror");
	// By default horizontal is 1 and vertical 0, so the columns are reversed and the rows stay.
	MemoryBitmap* row = run (mirror, bitmap (3, 1, {A, B, C}));
	ASSERT_NE (row, nullptr);
	EXPECT_EQ (row->pixels, (std::vector<uint32>{C, B, A}));

	IBitmapFilter* both = make ("Mirror");
	setFloat (both, "vertical", 1.0);
	// Reversing rows and columns together reverses the whole pixel list: A B over C D becomes D C
	// over B A.
	MemoryBitmap* square = run (both, bitmap (2, 2, {A, B, C, D}));
	ASSERT_NE (square, nullptr);
	EXPECT_EQ (square->pixels, (std::vector<uint32>{D, C, B, A}));

	IBitmapFilter* vertical = make ("Mirror");
	setFloat (vertical, "horizontal", 0.0);
	// A flag is on from 0.5 upwards; 0.49, further down, is off.
	setFloat (vertical, "vertical", 0.5);
	// The rows are A B, C D and A C. The first and the last change places, and the middle one
	// stays.
	MemoryBitmap* column = run (vertical, bitmap (2, 3, {A, B, C, D, A, C}));
	ASSERT_NE (column, nullptr);
	EXPECT_EQ (column->pixels, (std::vector<uint32>{A, C, C, D, A, B}));

	IBitmapFilter* none = make ("Mirror");
	setFloat (none, "horizontal", 0.49);
	MemoryBitmap* input = bitmap (2, 1, {A, B});
	// With both flags off the output is the input itself, not a copy.
	EXPECT_EQ (run (none, input), input);
}

TEST (PNMScaleFilter, FixedPointScaleIsTheLargestPowerOfTwoMultipleOfTheWidth)
{
	// The width is doubled while it stays within 4096: 3 * 1024 = 3072, as 6144 would be too much,
	// and 100 * 32 = 3200. 3000 cannot be doubled and stays; a width above 4096, such as 5000,
	// gives 4096.
	const std::pair<int32, uint32> cases[] = {{1, 4096}, {2, 4096}, {3, 3072}, {100, 3200},
	                                          {3000, 3000}, {4096, 4096}, {5000, 4096}};
	for (auto [width, scale] : cases)
		EXPECT_EQ (PNMScaleFilter::fixedPointScale (width), scale) << width;
}

TEST_F (FilterTest, PNMScaleAveragesAreasOfPremultipliedPixels)
{
	const uint32 white = argb (255, 255, 255, 255), black = argb (255, 0, 0, 0);
	IBitmapFilter* half = make ("PNMScale");
	setVector (half, "destinationSize", 1, 1);
	MemoryBitmap* grey = run (half, bitmap (2, 1, {white, black}));
	ASSERT_NE (grey, nullptr);
	// (255 + 0) / 2 = 127.5, cut to 127; both pixels are opaque, so alpha stays at 255.
	EXPECT_EQ (grey->at (0, 0), argb (255, 127, 127, 127));

	IBitmapFilter* same = make ("PNMScale");
	setVector (same, "destinationSize", 3, 2);
	const std::vector<uint32> pixels = {white, black, argb (128, 100, 50, 0), 0, argb (255, 1, 2, 3), white};
	MemoryBitmap* input = bitmap (3, 2, pixels);
	MemoryBitmap* copy = run (same, input);
	ASSERT_NE (copy, nullptr);
	// At equal size this filter still makes a new bitmap, unlike AdjustHSL and Mirror when they
	// have nothing to do. The pixels must come through without any rounding loss.
	EXPECT_NE (copy, input);
	EXPECT_EQ (copy->pixels, pixels);

	// Down by half in both directions: each output pixel is one 2 x 2 block.
	IBitmapFilter* block = make ("PNMScale");
	setVector (block, "destinationSize", 2, 2);
	const uint32 red = argb (255, 255, 0, 0), blue = argb (255, 0, 0, 255);
	// The rows are red red blue blue twice, then 0 0 white white twice. Each block has one colour,
	// so a value mixed from two of them would mean that the areas overlap.
	MemoryBitmap* blocks =
	    run (block, bitmap (4, 4, {red, red, blue, blue, red, red, blue, blue, 0, 0, white, white, 0, 0, white, white}));
	ASSERT_NE (blocks, nullptr);
	EXPECT_EQ (blocks->pixels, (std::vector<uint32>{red, blue, 0, white}));

	// Up: every output pixel takes the one input pixel.
	IBitmapFilter* up = make ("PNMScale");
	setVector (up, "destinationSize", 3, 2);
	MemoryBitmap* grown = run (up, bitmap (1, 1, {red}));
	ASSERT_NE (grown, nullptr);
	EXPECT_EQ (grown->pixels, std::vector<uint32> (6, red));
}

TEST_F (FilterTest, PNMScaleOfATallOrWideStripEnds)
{
	// A step of 0 rows per output row once filled nothing and looped forever.
	const uint32 white = argb (255, 255, 255, 255);
	// 5000 is beyond the 4096 where fixedPointScale stops, once as the height and once as the
	// width. All pixels are white, so the average must be white again, whatever the number of
	// pixels summed.
	for (auto [width, height] : {std::pair {1, 5000}, std::pair {5000, 1}})
	{
		IBitmapFilter* filter = make ("PNMScale");
		setVector (filter, "destinationSize", 1, 1);
		MemoryBitmap* output = run (filter, bitmap (width, height, std::vector<uint32> (5000, white)));
		ASSERT_NE (output, nullptr) << width;
		EXPECT_EQ (output->at (0, 0), white) << width;
	}
}

TEST_F (FilterTest, PNMScaleOfNothingOrToNothingGivesNoOutput)
{
	// Input width and height, then the size asked for: an empty input, one without height, a size
	// of zero, and a height of 0.5, which leaves no whole row.
	const std::tuple<int32, int32, double, double> cases[] = {{0, 0, 4, 4}, {3, 0, 4, 4}, {2, 2, 0, 0}, {2, 2, 5, 0.5}};
	for (auto [w, h, dw, dh] : cases)
	{
		IBitmapFilter* filter = make ("PNMScale");
		// The setter takes any size; a useless one is reported when the output is requested.
		EXPECT_EQ (setVector (filter, "destinationSize", dw, dh), kResultOk);
		ASSERT_EQ (setObject (filter, "Bitmap", static_cast<IPlatformBitmap*> (bitmap (w, h))), kResultOk);
		tresult result = kResultOk;
		EXPECT_EQ (outputOf (filter, &result), nullptr);
		EXPECT_EQ (result, kResultFailed) << w << "x" << h << " to " << dw << "x" << dh;
	}
}

TEST_F (FilterTest, RotateWithExtendGrowsToTheTurnedBox)
{
	struct Case
	{
		double angle;
		int32 width, height;
	};
	// The angle counts full turns, so 0.25 is 90 degrees and swaps the sides. At 45 degrees both
	// sides of the box come to about (100 + 50) * 0.707 = 106, and whole pixels make that 105 x
	// 106.
	const Case cases[] = {{0.0, 100, 50}, {0.25, 50, 100}, {0.125, 105, 106}, {0.5, 100, 50}};
	for (const Case& c : cases)
	{
		IBitmapFilter* filter = make ("Rotate");
		setFloat (filter, "extend", 1.0);
		setFloat (filter, "angle", c.angle);
		MemoryBitmap* output = run (filter, bitmap (100, 50));
		ASSERT_NE (output, nullptr);
		EXPECT_EQ (output->width, c.width) << c.angle;
		EXPECT_EQ (output->height, c.height) << c.angle;
	}
	IBitmapFilter* plain = make ("Rotate");
	setFloat (plain, "angle", 0.125);
	// Here exactly 0.5 counts as off, while for Mirror it counts as on. The output keeps the 100 x
	// 50 of the input and the turned corners are cut.
	setFloat (plain, "extend", 0.5);  // a flag only above one half
	MemoryBitmap* output = run (plain, bitmap (100, 50));
	ASSERT_NE (output, nullptr);
	EXPECT_EQ (output->width, 100);
	EXPECT_EQ (output->height, 50);
}

TEST_F (FilterTest, RotateByNothingCopiesWithOrWithoutSmoothing)
{
	const std::vector<uint32> pixels = {argb (255, 1, 2, 3), argb (128, 4, 5, 6), 0, argb (9, 9, 9, 9), 7, 8};
	// First with the nearest pixel, then with smoothing. At angle 0 each output pixel falls on a
	// whole input pixel, so blending must not change a value.
	for (double interpolation : {0.0, 1.0})
	{
		IBitmapFilter* filter = make ("Rotate");
		setFloat (filter, "interpolation", interpolation);
		MemoryBitmap* output = run (filter, bitmap (3, 2, pixels));
		ASSERT_NE (output, nullptr);
		EXPECT_EQ (output->pixels, pixels) << interpolation;
	}
}

TEST_F (FilterTest, RotateTurnsAboutItsCentre)
{
	// A half turn about the top-left corner leaves only that pixel in place.
	const uint32 A = argb (255, 1, 1, 1), B = argb (255, 2, 2, 2);
	IBitmapFilter* filter = make ("Rotate");
	setFloat (filter, "angle", 0.5);
	EXPECT_EQ (setVector (filter, "center", 0, 0), kResultOk);
	// About pixel (0, 0) a half turn takes (x, y) to (-x, -y). The three others look outside the
	// input and become 0.
	MemoryBitmap* output = run (filter, bitmap (2, 2, {A, B, B, B}));
	ASSERT_NE (output, nullptr);
	EXPECT_EQ (output->pixels, (std::vector<uint32>{A, 0, 0, 0}));

	// Smoothing at a whole-pixel position gives the pixel itself all the weight.
	IBitmapFilter* smooth = make ("Rotate");
	setFloat (smooth, "angle", 0.5);
	setFloat (smooth, "interpolation", 1.0);
	setVector (smooth, "center", 0, 0);
	MemoryBitmap* blended = run (smooth, bitmap (2, 2, {A, B, B, B}));
	ASSERT_NE (blended, nullptr);
	// The corner is the pixel that maps onto itself, so its neighbours B get no weight.
	EXPECT_EQ (blended->at (0, 0), A);
}

//------------------------------------------------------------------------------
// Through UBitmap

namespace {

// The memory engine handing out the filter factory kept for it.
class FilterEngine: public BitmapFactory
{
public:
	using BitmapFactory::BitmapFactory;
	// The filter factory is kept under the engine's address, so its entry has to go with the
	// engine.
	~FilterEngine () override { BitmapFilterFactory::forgetEngine (this); }
	IBitmapFilterFactory* getBitmapFilterFactory () override { return BitmapFilterFactory::forEngine (this); }
};

} // namespace

// Uses no fixture, so it installs and removes the global factory itself and checks the bitmap
// count after the engine is gone.
TEST (BitmapFilterFactory, BitmapOperationsRunTheEnginesFilters)
{
	EngineLog log;
	auto* engine = new FilterEngine (log);
	setGraphicsFactory (engine);
	{
		auto* bitmap = new UBitmap (UPoint (2, 1));
		MemoryBitmap* pixels = asMemory (bitmap->getPlatformBitmap ());
		ASSERT_NE (pixels, nullptr);
		pixels->pixels = {argb (255, 30, 60, 90), argb (255, 255, 255, 255)};

		// The bitmap takes the filter's output as its new pixels, so the pointer fetched above is
		// not used again and the lines below ask for the platform bitmap each time.
		ASSERT_TRUE (bitmap->desaturate (1.0f, 1.0f));
		EXPECT_EQ (asMemory (bitmap->getPlatformBitmap ())->at (0, 0), argb (255, 60, 60, 60));

		// Mirroring along no axis hands back the bitmap's own pixels.
		IPlatformBitmap* before = bitmap->getPlatformBitmap ();
		ASSERT_TRUE (bitmap->mirror (false, false));
		EXPECT_EQ (bitmap->getPlatformBitmap (), before);
		ASSERT_TRUE (bitmap->mirror (true, false));
		// The grey of 60 was at (0, 0) and is now at the right.
		EXPECT_EQ (asMemory (bitmap->getPlatformBitmap ())->at (1, 0), argb (255, 60, 60, 60));

		UBitmap* scaled = bitmap->createScaledCopy (Point (1, 1), 1);
		ASSERT_NE (scaled, nullptr);
		// The two pixels are 255 and 60: 315 / 2 = 157.5, cut to 157.
		EXPECT_EQ (asMemory (scaled->getPlatformBitmap ())->at (0, 0), argb (255, 157, 157, 157));
		scaled->release ();

		// This method takes degrees, while the Rotate filter counts turns. The 2 x 1 bitmap comes
		// out as 1 x 2, so the result has grown to the turned box.
		UBitmap* turned = bitmap->createRotatedCopy (90.0f, true);
		ASSERT_NE (turned, nullptr);
		EXPECT_EQ (turned->getWidth (), 1);
		EXPECT_EQ (turned->getHeight (), 2);
		turned->release ();
		bitmap->release ();
	}
	// The global setting is cleared before the engine's last reference is dropped here.
	setGraphicsFactory (nullptr);
	engine->release ();
	EXPECT_EQ (MemoryBitmap::alive, 0);
}

} // namespace bitmapfilter_test
