// The bitmap filters on a 1024 x 1024 bitmap in memory: one full run per
// iteration (setting the input again drops the cached output).

#include "base/ftaggedvalue.h"
#include "gui/draw/bitmapfilterfactory.h"
#include "gui/draw/vector.h"
#include "../tests/gui/draw/bitmapengine.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace {

using namespace testing_draw;

// Wraps the number in a TaggedValue on the stack, so the value is gone once setParameter returns.
void setFloat (IBitmapFilter* filter, const char8* name, double number)
{
	TaggedValue value;
	value.assign (number);
	filter->setParameter (name, &value);
}

void setSize (IBitmapFilter* filter, double width, double height)
{
	// The new vector's own reference is given up by the release below, which must stay after
	// setParameter.
	auto* vector = new Vector (2, width, height);
	TaggedValue value;
	// Casting by way of IVector settles which FUnknown base goes into the value.
	value.assign (static_cast<FUnknown*> (static_cast<IVector*> (vector)));
	filter->setParameter ("destinationSize", &value);
	vector->release ();
}

// setUp runs once, before timing, so its parameters stay in force for all iterations; the loop
// sets only the bitmap.
void runFilter (benchmark::State& state, const char8* name, const std::function<void (IBitmapFilter*)>& setUp)
{
	EngineLog log;
	auto* engine = new BitmapFactory (log);
	auto* filters = new BitmapFilterFactory (engine);
	auto* input = new MemoryBitmap (1024, 1024);
	// Repeatable test pixels: the multiplier scatters the index and the OR forces the top byte to
	// FF. Index 1 gives 0x9E3779B1, shifted to 0x9E3779, so the pixel is 0xFF9E3779.
	for (size_t i = 0; i < input->pixels.size (); i++)
		input->pixels[i] = 0xFF000000u | uint32 (i * 2654435761u >> 8);
	IBitmapFilter* filter = filters->createFilter (name);
	setUp (filter);
	TaggedValue bitmap;
	bitmap.assign (static_cast<FUnknown*> (static_cast<IPlatformBitmap*> (input)));
	for (auto _ : state)
	{
		filter->setParameter ("Bitmap", &bitmap);
		// Declared inside the loop, so each pass starts with an empty value and ends by dropping
		// its result.
		TaggedValue output;
		filter->getParameter ("Bitmap", &output, true);
		benchmark::DoNotOptimize (output.asObject ());
	}
	// Counts input pixels, 1048576 per pass, even where a scaling filter produces another number.
	state.SetItemsProcessed (state.iterations () * 1024 * 1024);
	// The log is a local declared first, so it still exists while the engine is released.
	filter->release ();
	input->release ();
	filters->release ();
	engine->release ();
}

} // namespace

static void Desaturate (benchmark::State& state)
{
	runFilter (state, "Desaturate", [] (IBitmapFilter* f) { setFloat (f, "grayFactor", 0.5); });
}
BENCHMARK (Desaturate)->Unit (benchmark::kMillisecond);

static void ReplaceColor (benchmark::State& state)
{
	// With no set-up, the filter runs on its own defaults.
	runFilter (state, "ReplaceColor", [] (IBitmapFilter*) {});
}
BENCHMARK (ReplaceColor)->Unit (benchmark::kMillisecond);

static void AdjustHSL (benchmark::State& state)
{
	runFilter (state, "AdjustHSL", [] (IBitmapFilter* f) {
		setFloat (f, "hueOffset", 0.6);
		setFloat (f, "luminanceShift", 0.7);
	});
}
BENCHMARK (AdjustHSL)->Unit (benchmark::kMillisecond);

static void Tint (benchmark::State& state)
{
	runFilter (state, "Tint", [] (IBitmapFilter* f) { setFloat (f, "factor", 0.7); });
}
BENCHMARK (Tint)->Unit (benchmark::kMillisecond);

static void MirrorBothAxes (benchmark::State& state)
{
	runFilter (state, "Mirror", [] (IBitmapFilter* f) { setFloat (f, "vertical", 1.0); });
}
BENCHMARK (MirrorBothAxes)->Unit (benchmark::kMillisecond);

static void RotateSmoothExtended (benchmark::State& state)
{
	runFilter (state, "Rotate", [] (IBitmapFilter* f) {
		setFloat (f, "angle", 0.125);
		setFloat (f, "interpolation", 1.0);
		setFloat (f, "extend", 1.0);
	});
}
BENCHMARK (RotateSmoothExtended)->Unit (benchmark::kMillisecond);

static void ScaleDownToHalf (benchmark::State& state)
{
	// Half of 1024 on each axis, so 262144 output pixels, a quarter of the input.
	runFilter (state, "PNMScale", [] (IBitmapFilter* f) { setSize (f, 512, 512); });
}
BENCHMARK (ScaleDownToHalf)->Unit (benchmark::kMillisecond);

static void ScaleUpByHalf (benchmark::State& state)
{
	// One and a half times each axis makes 2359296 output pixels, 2.25 times the number the
	// reported rate counts.
	runFilter (state, "PNMScale", [] (IBitmapFilter* f) { setSize (f, 1536, 1536); });
}
BENCHMARK (ScaleUpByHalf)->Unit (benchmark::kMillisecond);
