/*
 * Tests two ways of keeping derived bitmaps: filters that cache a copy per source and colour, and
 * a table of faded copies counted by their users. The fixture installs a factory with in-memory
 * pixels and a log of filter runs, so a test can tell a cached answer from a fresh computation.
 * Reference counts and the number of living bitmaps show who holds what. A filter holds its
 * sources until the description changes or the filter ends, whereas the faded table holds no
 * source at all. Copies are handed out without a reference for the caller, so the tests release
 * just the sources.
 */
#include "gui/draw/ucachedbitmapfilter.h"

#include "gui/draw/ubitmap.h"
#include "gui/draw/ucolor.h"
#include "bitmapengine.h"

#include <gtest/gtest.h>

using namespace testing_draw;

namespace {

// Memory bitmaps and logging filters as the process-wide engine.
class CachedFilterTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		factory = new BitmapFactory (log);
		setGraphicsFactory (factory);
		// The test gives up its own reference here; the installed engine keeps the factory alive,
		// and the member stays a borrowed pointer until TearDown.
		factory->release ();
	}
	void TearDown () override
	{
		setGraphicsFactory (nullptr);
		// With the factory removed, a count above zero means that some test left a bitmap
		// referenced, so each test has to balance its own releases.
		EXPECT_EQ (MemoryBitmap::alive, 0);
	}

	// Opaque pixels, the last one fully transparent.
	static UBitmap* make (int32 width, int32 height)
	{
		// The caller owns the one reference this bitmap starts with and has to release it.
		UBitmap* bitmap = new UBitmap (UPoint (width, height));
		MemoryBitmap* pixels = asMemory (bitmap->getPlatformBitmap ());
		// Alpha 0xC0 is neither empty nor full, so a filter that replaced alpha would be noticed.
		// In a 1 x 1 bitmap the only pixel is also the last one and ends up transparent.
		pixels->fill (0xC0102030);
		pixels->pixels.back () = 0x00405060;
		return bitmap;
	}
	static MemoryBitmap* pixels (UBitmap* bitmap) { return asMemory (bitmap->getPlatformBitmap ()); }

	// Counts the logged runs of one filter; a count that stays the same after a request means the
	// cache answered.
	size_t runsOf (const std::string& name) const
	{
		size_t count = 0;
		for (const FilterRun& run : factory->filters.runs)
			count += run.name == name;
		return count;
	}

	EngineLog log;
	BitmapFactory* factory = nullptr;
};

// Counts the copies it filters.
class CountingFilter: public UCachedBitmapFilter
{
public:
	// Leaves the pixels alone, so a test reads nothing but how often a copy had to be made.
	void apply (UBitmap*, CmObject*) override { applied++; }
	int32 applied = 0;
};

struct RecordingDecoration: IBitmapDecoration
{
	// Takes no reference, so the stored pointers may be compared only while the filter still holds
	// the copies.
	void decorate (UBitmap* bitmap) override { decorated.push_back (bitmap); }
	std::vector<UBitmap*> decorated;
};

} // namespace

//------------------------------------------------------------------------------
// Cached filters

TEST_F (CachedFilterTest, SameSourceAndEqualColourGiveTheSameCopy)
{
	UBitmap* source = make (2, 1);
	{
		UColorizeBitmapFilter filter (nullptr);
		// Two separate objects with equal values show that the lookup compares colours, not
		// addresses. These literals do not fit a signed int, so they are unsigned and taken as
		// packed ARGB rather than as a table index.
		UColor red (0xFFFF0000), sameRed (0xFFFF0000), blue (0x800000FF);

		UBitmap* first = filter.getFilteredBitmap (source, &red);
		ASSERT_NE (first, nullptr);
		EXPECT_NE (first, source);
		EXPECT_EQ (filter.getFilteredBitmap (source, &sameRed), first);
		// Recoloured where not transparent, keeping the alpha; the source untouched.
		EXPECT_EQ (pixels (first)->pixels, (std::vector<uint32> {0xC0FF0000, 0x00405060}));
		EXPECT_EQ (pixels (source)->pixels, (std::vector<uint32> {0xC0102030, 0x00405060}));

		UBitmap* second = filter.getFilteredBitmap (source, &blue);
		ASSERT_NE (second, nullptr);
		EXPECT_NE (second, first);
		// The pixel keeps its own alpha 0xC0; the 0x80 of the requested blue has no influence.
		EXPECT_EQ (pixels (second)->pixels[0], 0xC00000FFu);
		EXPECT_EQ (filter.getFilteredBitmap (source, &red), first) << "the first copy stays cached";

		// The key is a clone: changing the caller's colour leaves the cached copy under the old one.
		red.setARGB (0xFF00FF00);
		EXPECT_NE (filter.getFilteredBitmap (source, &red), first);
		EXPECT_EQ (filter.getFilteredBitmap (source, &sameRed), first);
		// By now the red, blue and green copies all exist for this source. The two references are
		// the test's and the cache's.
		EXPECT_EQ (source->getRefCount (), 2) << "one reference for the cache, whatever the copies";
	}
	EXPECT_EQ (source->getRefCount (), 1) << "the filter's end releases its sources";
	source->release ();
}

TEST_F (CachedFilterTest, DescriptionChangeEmptiesTheCache)
{
	UBitmap* source = make (2, 2);
	CountingFilter filter;
	UColor color (0xFF123456);
	ASSERT_NE (filter.getFilteredBitmap (source, &color), nullptr);
	EXPECT_NE (filter.getFilteredBitmap (source, &color), nullptr);
	EXPECT_EQ (filter.applied, 1);
	// One source and one copy.
	EXPECT_EQ (MemoryBitmap::alive, 2);

	// Goes through the builder instead of calling the filter, which shows that the filter
	// registered itself there.
	UIWizard::getInstance ()->notifyClients ();
	EXPECT_EQ (source->getRefCount (), 1) << "the source was not let go";
	EXPECT_EQ (MemoryBitmap::alive, 1) << "the copy was not let go";

	ASSERT_NE (filter.getFilteredBitmap (source, &color), nullptr);
	EXPECT_EQ (filter.applied, 2) << "a fresh copy after the change";
	source->release ();  // the cache still holds it
	// Drops the last reference to the source along with its copy, so both are gone before TearDown
	// counts.
	filter.descriptionChanged ();
}

TEST_F (CachedFilterTest, FilterLeavesTheBuilderWhenDestroyed)
{
	UBitmap* source = make (1, 1);
	UColor color (0xFF000000);
	{
		// The block ends the filter while the source lives on, so the notification afterwards runs
		// without it.
		CountingFilter filter;
		filter.getFilteredBitmap (source, &color);
	}
	UIWizard::getInstance ()->notifyClients ();  // would reach a destroyed filter
	EXPECT_EQ (source->getRefCount (), 1);
	source->release ();
}

TEST_F (CachedFilterTest, NoCopyWithoutSourcePixels)
{
	CountingFilter filter;
	UColor color (0xFF000000);
	EXPECT_EQ (filter.getFilteredBitmap (nullptr, &color), nullptr);

	// A bitmap built without a size has no pixels to copy.
	UBitmap* empty = new UBitmap;
	EXPECT_EQ (filter.getFilteredBitmap (empty, &color), nullptr);
	EXPECT_EQ (filter.getFilteredBitmap (empty, &color), nullptr) << "a failed copy is not stored";
	EXPECT_EQ (filter.applied, 0);
	EXPECT_EQ (empty->getRefCount (), 2) << "the source stays in the cache, without copies";
	filter.descriptionChanged ();
	EXPECT_EQ (empty->getRefCount (), 1);
	empty->release ();
}

TEST_F (CachedFilterTest, ColorizeHandsTheCopyToItsDecoration)
{
	UBitmap* source = make (1, 1);
	// Declared before the filter, so it is destroyed after it and the filter's pointer stays valid
	// throughout.
	RecordingDecoration decoration;
	UColorizeBitmapFilter filter (&decoration);
	UColor color (0xFF00FF00);
	UBitmap* copy = filter.getFilteredBitmap (source, &color);
	ASSERT_EQ (decoration.decorated.size (), 1u);
	EXPECT_EQ (decoration.decorated[0], copy);
	filter.descriptionChanged ();
	source->release ();
}

TEST_F (CachedFilterTest, TintFilterTintsTheCopyByItsFactor)
{
	UBitmap* source = make (1, 1);
	UTintBitmapFilter filter (0.25f);
	UColor color (0x80102030);
	ASSERT_NE (filter.getFilteredBitmap (source, &color), nullptr);
	ASSERT_EQ (factory->filters.runs.size (), 1u);
	const FilterRun& run = factory->filters.runs[0];
	EXPECT_EQ (run.name, "Tint");
	// The colour is logged as the unsigned packed value 2148540464. It and 0.25 are exact as
	// doubles, so plain equality works.
	EXPECT_EQ (run.parameters.at ("color"), (std::vector<double> {double (0x80102030)}));
	EXPECT_EQ (run.parameters.at ("factor"), (std::vector<double> {0.25}));
	filter.descriptionChanged ();
	source->release ();
}

//------------------------------------------------------------------------------
// Faded copies

TEST_F (CachedFilterTest, FadedCopyLivesFromFirstAcquireToLastRelease)
{
	UDesaturatedBitmapCache cache (0.25f, 0.75f);
	UBitmap* source = make (3, 2);

	UBitmap* faded = cache.acquire (source);
	ASSERT_NE (faded, nullptr);
	EXPECT_NE (faded, source);
	EXPECT_EQ (faded->getWidth (), 3);
	// A second acquire adds a user to the existing entry, so two releases are needed below.
	EXPECT_EQ (cache.acquire (source), faded);
	EXPECT_EQ (runsOf ("Desaturate"), 1u) << "made once";
	EXPECT_EQ (factory->filters.runs.back ().parameters.at ("grayFactor"), (std::vector<double> {0.25}));
	EXPECT_EQ (factory->filters.runs.back ().parameters.at ("alphaFactor"), (std::vector<double> {0.75}));
	// Since the table adds no reference, whoever acquires a copy has to keep the source alive
	// until the matching release.
	EXPECT_EQ (source->getRefCount (), 1) << "the table keeps no source alive";
	EXPECT_EQ (cache.getCount (), 1);

	cache.release (source);
	EXPECT_EQ (cache.getCount (), 1) << "one user left";
	cache.release (source);
	EXPECT_EQ (cache.getCount (), 0);
	EXPECT_EQ (MemoryBitmap::alive, 1) << "the copy went with the last user";
	cache.release (source);  // no user left: nothing happens
	EXPECT_EQ (cache.getCount (), 0);

	ASSERT_NE (cache.acquire (source), nullptr);
	EXPECT_EQ (runsOf ("Desaturate"), 2u) << "made again after the last release";
	cache.release (source);
	source->release ();
}

TEST_F (CachedFilterTest, CopyKeptByAUserOutlivesItsEntry)
{
	UDesaturatedBitmapCache cache (0.5f, 0.5f);
	UBitmap* source = make (1, 1);
	UBitmap* kept = cache.acquire (source);
	// This extra reference belongs to the user. The table's release then drops just its own, and
	// the copy dies at the user's release.
	kept->addRef ();
	cache.release (source);
	EXPECT_TRUE (kept->isValid ());
	kept->release ();
	source->release ();
}

TEST_F (CachedFilterTest, BitmapWithoutCopyLeavesNoEntry)
{
	UBitmap* empty = new UBitmap;
	// The shared instance outlasts this test, so its count has to be back at zero for whatever
	// runs next.
	UDesaturatedBitmapCache& cache = UDesaturatedBitmapCache::getInstance ();
	EXPECT_EQ (cache.getGrayFactor (), 0.5f);
	EXPECT_EQ (cache.getAlphaFactor (), 0.5f);
	EXPECT_EQ (cache.acquire (empty), nullptr);
	EXPECT_EQ (cache.acquire (nullptr), nullptr);
	EXPECT_EQ (cache.getCount (), 0);
	// Releasing a source that has no entry is ignored, so a caller need not remember that its
	// acquire returned null.
	cache.release (empty);
	EXPECT_EQ (cache.getCount (), 0);
	empty->release ();
}
