/*
 * Checks a font's values, how it measures text with and without a face from the engine, and the
 * cache that shares faces between fonts. A font gets its face through the process-wide cache,
 * keyed by name, size and style, and then holds its own reference; where no face is found, a width
 * is the number of characters times the size. The main fixture installs a factory with three test
 * families and a log of what the engine was asked for, and many tests read reference counts and
 * that log to see when faces are made, shared and dropped.
 */
#include "gui/draw/ufont.h"

#include "base/fclassregistry.h"
#include "base/fonetime.h"
#include "base/fonetimesaved.h"
#include "gui/app/appfixture.h"
#include "gui/draw/fontengine.h"
#include "gui/draw/udrawdevice.h"
#include "gui/draw/ugeometry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace font_test {

using namespace fonttest;

namespace {

std::u16string text (const String& s)
{
	return s.text16 ();
}

// The engine the fonts reach through the process-wide factory. withCollection
// false: an engine without fonts.
class EngineTest: public ::testing::Test
{
protected:
	void SetUp () override { install (true); }
	void TearDown () override
	{
		// The cache gives up its faces first, then the factory goes, then the fixture's own
		// reference to the collection. Fonts local to the test are already gone by now.
		UFontFaceCache::removeAll ();
		setGraphicsFactory (nullptr);
		if (collection)
			collection->release ();
	}

	void install (bool withCollection)
	{
		// SetUp has run this once before a test calls it again, so it starts by undoing the
		// earlier call. Faces of the old collection left in the cache would still be found by
		// their keys.
		UFontFaceCache::removeAll ();
		if (collection)
			collection->release ();
		collection = nullptr;
		if (withCollection)
		{
			collection = new TestCollection (log);
			// The order fixes the family indices that tests use: Arial is 0, Courier New 1 and
			// default 2.
			collection->addFamily (u"Arial");
			collection->addFamily (u"Courier New");
			collection->addFamily (u"default");
		}
		auto* factory = new TestFactory (collection);
		setGraphicsFactory (factory);
		factory->release ();
	}

	EngineLog log;
	TestCollection* collection = nullptr;
};

using UFontWithoutEngineFonts = EngineTest;

} // namespace

//------------------------------------------------------------------------------
// Values

TEST (UFont, ConstructorsFillTheFields)
{
	UFont plain;
	EXPECT_EQ (plain.getSize (), 12);
	EXPECT_EQ (plain.getStyle (), 0);
	EXPECT_EQ (plain.getOptions (), 0);
	EXPECT_EQ (plain.getColor (), UColor (0));
	EXPECT_TRUE (plain.getName ().isEmpty ());

	UFont named (u"Arial", 14, UFont::kBold, 7, 0.5f);
	EXPECT_EQ (text (named.getName ()), u"Arial");
	EXPECT_EQ (named.getSize (), 14);
	EXPECT_EQ (named.getStyle (), UFont::kBold);
	EXPECT_EQ (named.getOptions (), 7);
	EXPECT_EQ (named.getColor ().alpha, 32767);  // 0.5 * 65535, truncated
	EXPECT_EQ (named.getColor ().red, 0);
	EXPECT_EQ (UFont (u"Arial", 14, 0, 0, 1.0f).getColor (), UColor (0));

	// Index 3 gives the Windows name; the portable name found under the same index is matched by
	// "courier" further down.
	UFont standard (3, 10, 0, 0, 1.0f);
	EXPECT_EQ (text (standard.getName ()), u"Courier New");

	// A missing template is not the same as a default font: the name becomes System instead of
	// staying empty. With a template, as below, the size is the one value that is replaced.
	UFont withoutTemplate (static_cast<const UFont*> (nullptr), 20);
	EXPECT_EQ (text (withoutTemplate.getName ()), u"System");
	EXPECT_EQ (withoutTemplate.getSize (), 20);
	EXPECT_EQ (withoutTemplate.getStyle (), 0);

	named.setColor (UColor (12));
	UFont fromTemplate (&named, 9);
	EXPECT_EQ (text (fromTemplate.getName ()), u"Arial");
	EXPECT_EQ (fromTemplate.getSize (), 9);
	EXPECT_EQ (fromTemplate.getStyle (), UFont::kBold);
	EXPECT_EQ (fromTemplate.getOptions (), 7);
	EXPECT_EQ (fromTemplate.getColor (), UColor (12));
}

TEST (UFont, EqualityComparesNamesExactly)
{
	UFont a (u"Arial", 12, 1, 2, 1.0f);
	EXPECT_TRUE (a == UFont (a));
	EXPECT_TRUE (a != UFont (u"arial", 12, 1, 2, 1.0f));

	// Each entry changes one of the five compared fields, so a field left out of the comparison
	// makes just its own entry fail. The name differs by no more than a space at the end.
	const std::function<void (UFont&)> changes[] = {
		[] (UFont& f) { f.setSize (13); },
		[] (UFont& f) { f.setStyle (3); },
		[] (UFont& f) { f.setOptions (5); },
		[] (UFont& f) { f.setColor (UColor (12)); },
		[] (UFont& f) { f.setName (u"Arial "); },
	};
	for (const auto& change : changes)
	{
		UFont b (a);
		change (b);
		EXPECT_TRUE (a != b);
	}

	UFont assigned;
	assigned = a;
	EXPECT_TRUE (assigned == a);
	// With false the holder takes over the reference that clone returned and adds none.
	TRefHolder<CmObject> clone (a.clone (), false);
	EXPECT_TRUE (*static_cast<UFont*> (clone.get ()) == a);
}

TEST (UFont, ClassRegistryMakesTheDefaultFont)
{
	FUnknown* made = ClassFactory::instance ()->createInstance ("UFont");
	ASSERT_NE (made, nullptr);
	auto* font = dynamic_cast<UFont*> (castToCmObject (made));
	ASSERT_NE (font, nullptr);
	EXPECT_TRUE (*font == UFont ());
	EXPECT_TRUE (font->isKindOf ("CmObject"));
	made->release ();
}

TEST (UFont, StandardFontNames)
{
	UFont font;
	// An index outside 0 to 5 makes the setter fall back to Arial, whereas the name getters below
	// return nullptr for one.
	font.setStandardFont (9);
	EXPECT_EQ (text (font.getName ()), u"Arial");
	font.setStandardFont (-1);
	EXPECT_EQ (text (font.getName ()), u"Arial");
	font.setStandardFont (5);
	EXPECT_EQ (text (font.getName ()), u"Wingdings");

	EXPECT_EQ (UFont::findStandardFontIndex (u"helvetica"), 2);
	EXPECT_EQ (UFont::findStandardFontIndex ("COURIER"), 3);
	EXPECT_EQ (UFont::findStandardFontIndex ("Times"), 4);
	EXPECT_EQ (UFont::findStandardFontIndex (u"Arial"), -1);  // a Windows name, not a portable one
	EXPECT_EQ (UFont::findStandardFontIndex (u""), -1);

	EXPECT_EQ (std::u16string (UFont::getPortableFontName (0)), u"System");
	EXPECT_EQ (std::u16string (UFont::getWindowsFontName (2)), u"Microsoft Sans Serif");
	EXPECT_EQ (UFont::getPortableFontName (6), nullptr);
	EXPECT_EQ (UFont::getWindowsFontName (-1), nullptr);
}

//------------------------------------------------------------------------------
// Measuring without a face

TEST_F (UFontWithoutEngineFonts, MeasuresCharactersTimesSize)
{
	// Two routes lead to the same widths: first an engine without a collection, then a collection
	// that does not know the name.
	for (bool withCollection : {false, true})
	{
		SCOPED_TRACE (withCollection);
		install (withCollection);
		// With a collection the name finds no family.
		UFont font (u"No Such Face", 12, 0, 0, 1.0f);
		// A default font suits only the round without a collection. With one, its empty name is
		// looked up as "default", which has a face.
		if (!withCollection)
			font = UFont ();
		EXPECT_EQ (font.getPlatformFace (), nullptr);
		EXPECT_EQ (font.getStringWidth (u"abc"), 36);
		EXPECT_EQ (font.getStringWidth (nullptr), 0);
		font.setSize (20);
		EXPECT_EQ (font.getStringWidth (u"abcd"), 80);

		URect bounds;
		EXPECT_EQ (font.getStringBounds (u"ab", bounds), 40);
		// The width is 2 * 20 = 40, but the height is the fixed 10 of the default metrics and not
		// the size 20.
		EXPECT_EQ (bounds.rect, Rect (0, 0, 40, 10));
	}
	// A lookup that found no face must leave no entry behind.
	EXPECT_EQ (UFontFaceCache::countEntries (), 0);
}

TEST_F (UFontWithoutEngineFonts, MetricsAreTheFixedDefaults)
{
	install (false);
	UFont font;
	UFontMetrics metrics;
	font.getFontMetrics (metrics);
	EXPECT_EQ (metrics.height, 10);
	EXPECT_EQ (metrics.ascent, 7);
	EXPECT_EQ (metrics.descent, 3);
	EXPECT_EQ (metrics.lineHeight, 3);
}

//------------------------------------------------------------------------------
// Measuring through the engine

TEST_F (EngineTest, MeasuresThroughTheFaceRoundingUp)
{
	UFont font (u"Arial", 12, 0, 0, 1.0f);
	EXPECT_EQ (font.getStringWidth (u"abc"), 7);  // 3 * 2.25 = 6.75

	UFontMetrics metrics;
	font.getFontMetrics (metrics);
	EXPECT_EQ (metrics.ascent, 8);
	EXPECT_EQ (metrics.descent, 3);
	EXPECT_EQ (metrics.lineHeight, 13);
	// The height is ascent plus descent, 8 + 3, and does not include the rest of the line height
	// 13.
	EXPECT_EQ (metrics.height, 11);

	URect bounds;
	// 4 * 2.25 is exactly 9, so rounding up adds nothing here.
	EXPECT_EQ (font.getStringBounds (u"abcd", bounds), 9);
	EXPECT_EQ (bounds.rect, Rect (0, 0, 9, 11));
}

TEST_F (EngineTest, FailingEngineFallsBackOrLeavesMetrics)
{
	// A failed width falls back to 3 * 12 = 36. Failed metrics have no such fallback and the
	// caller's structure is left as it was, so its fields start with four different negative
	// values that would show any write.
	collection->settings.failWidth = true;
	collection->settings.failMetrics = true;
	UFont font (u"Arial", 12, 0, 0, 1.0f);
	EXPECT_EQ (font.getStringWidth (u"abc"), 36);

	UFontMetrics metrics;
	metrics.height = -1;
	metrics.ascent = -2;
	metrics.descent = -3;
	metrics.lineHeight = -4;
	font.getFontMetrics (metrics);
	EXPECT_EQ (metrics.height, -1);
	EXPECT_EQ (metrics.ascent, -2);
	EXPECT_EQ (metrics.descent, -3);
	EXPECT_EQ (metrics.lineHeight, -4);
}

TEST_F (EngineTest, FaceGetsSizeAndOnlyBoldAndItalic)
{
	UFont font (u"Courier New", 14, UFont::kBold | UFont::kItalic | 4, 0, 1.0f);
	ASSERT_NE (font.getPlatformFace (), nullptr);
	ASSERT_EQ (log.faceRequests.size (), 1u);
	EXPECT_EQ (log.faceRequests[0].first, 14.0);
	EXPECT_EQ (log.faceRequests[0].second, IFontDescription::kBold | IFontDescription::kItalic);
	EXPECT_EQ (font.getStyle (), UFont::kBold | UFont::kItalic | 4);  // kept as given

	UFont unnamed;
	ASSERT_NE (unnamed.getPlatformFace (), nullptr);
	EXPECT_EQ (log.familyLookups.back (), u"default");
}

//------------------------------------------------------------------------------
// The face cache

TEST_F (EngineTest, LookupsHandOutNoReference)
{
	IFontFace* face = UFontFaceCache::lookup (u"Arial", 12, 0);
	ASSERT_NE (face, nullptr);
	auto* object = static_cast<TestFace*> (face);
	EXPECT_EQ (object->getRefCount (), 1);  // the cache's own
	EXPECT_EQ (UFontFaceCache::lookup (u"Arial", 12, 0), face);
	EXPECT_EQ (log.facesCreated, 1);

	{
		UFont a (u"Arial", 12, 0, 0, 1.0f);
		UFont b (u"Arial", 12, 0, 0, 1.0f);
		EXPECT_EQ (a.getPlatformFace (), face);
		EXPECT_EQ (b.getPlatformFace (), face);
		// The cache, a and b hold one reference each. Copying a hands its face to the copy as
		// well, which makes four.
		EXPECT_EQ (object->getRefCount (), 3);
		UFont copy (a);
		EXPECT_EQ (object->getRefCount (), 4);

		// Emptying the cache leaves the fonts their faces.
		UFontFaceCache::removeAll ();
		EXPECT_EQ (object->getRefCount (), 3);
		// The copy still measures with the face it holds although the cache is empty: 2 * 2.25 =
		// 4.5, rounded up to 5. Without a face it would be 24.
		EXPECT_EQ (copy.getStringWidth (u"ab"), 5);
	}
	EXPECT_EQ (log.facesDestroyed, 1);
}

TEST_F (EngineTest, KeysAreCaseSensitive)
{
	UFont upper (u"Arial", 12, 0, 0, 1.0f);
	UFont lower (u"arial", 12, 0, 0, 1.0f);
	IFontFace* a = upper.getPlatformFace ();
	IFontFace* b = lower.getPlatformFace ();
	ASSERT_NE (a, nullptr);
	ASSERT_NE (b, nullptr);
	// The engine finds one family for both names, yet the cache keeps two faces.
	EXPECT_EQ (a->getDescription (), b->getDescription ());
	EXPECT_NE (a, b);
	EXPECT_EQ (UFontFaceCache::countEntries (), 2);
	EXPECT_EQ (log.facesCreated, 2);
}

TEST_F (EngineTest, KeysHoldSizeAndStyle)
{
	IFontFace* plain = UFontFaceCache::lookup (u"Arial", 12, 0);
	EXPECT_NE (UFontFaceCache::lookup (u"Arial", 13, 0), plain);
	EXPECT_NE (UFontFaceCache::lookup (u"Arial", 12, 1), plain);
	// Bit 2 is not passed to the engine but is part of the key.
	EXPECT_NE (UFontFaceCache::lookup (u"Arial", 12, 4), plain);
	EXPECT_EQ (UFontFaceCache::lookup (u"Arial", 12, 0), plain);
	// The four keys are size 12 plain, size 13 plain, size 12 with style 1 and size 12 with style
	// 4. The repeated lookup adds none.
	EXPECT_EQ (UFontFaceCache::countEntries (), 4);
}

TEST_F (EngineTest, TheFiftyFirstFaceEmptiesTheCache)
{
	// This font brings in the face of size 1 and the loop adds sizes 2 to 50, which fills the
	// cache. Its reference keeps that first face alive when the cache is emptied.
	UFont held (u"Arial", 1, 0, 0, 1.0f);
	IFontFace* first = held.getPlatformFace ();
	for (int32 size = 2; size <= UFontFaceCache::kMaxEntries; size++)
		ASSERT_NE (UFontFaceCache::lookup (u"Arial", size, 0), nullptr);
	EXPECT_EQ (UFontFaceCache::countEntries (), 50);

	// A hit on a full cache keeps it.
	EXPECT_EQ (UFontFaceCache::lookup (u"Arial", 50, 0), UFontFaceCache::lookup (u"Arial", 50, 0));
	EXPECT_EQ (UFontFaceCache::countEntries (), 50);
	EXPECT_EQ (log.facesDestroyed, 0);

	// Size 51 is a miss on a full cache: all 50 entries go and the new one enters, which leaves 1.
	// Old entries are not dropped one at a time.
	ASSERT_NE (UFontFaceCache::lookup (u"Arial", 51, 0), nullptr);
	EXPECT_EQ (UFontFaceCache::countEntries (), 1);
	// Every face but the one a font still holds is gone.
	EXPECT_EQ (log.facesDestroyed, 49);
	EXPECT_EQ (held.getPlatformFace (), first);
	EXPECT_EQ (held.getStringWidth (u"a"), 3);

	// A face that was emptied out is made anew on the next miss.
	EXPECT_NE (UFontFaceCache::lookup (u"Arial", 1, 0), nullptr);
	// 50 faces to fill the cache, one for size 51 and one for size 1 made again. The cache does
	// not know that held still has the first face of size 1.
	EXPECT_EQ (log.facesCreated, 52);
	EXPECT_EQ (UFontFaceCache::countEntries (), 2);
}

TEST_F (EngineTest, MissOnAFullCacheEmptiesItEvenWhenNoFaceIsMade)
{
	for (int32 size = 1; size <= UFontFaceCache::kMaxEntries; size++)
		UFontFaceCache::lookup (u"Arial", size, 0);
	// The full cache is emptied whether or not a face is found, so one unknown name costs all 50
	// entries.
	EXPECT_EQ (UFontFaceCache::lookup (u"No Such Face", 12, 0), nullptr);
	EXPECT_EQ (UFontFaceCache::countEntries (), 0);
}

// The lists run here and come back for the tests after this one.
TEST_F (EngineTest, ExitEmptiesTheCache)
{
	OneTimeListsSaved saved;
	// lookup adds no reference for the caller, so the cache alone holds these two faces and
	// emptying it destroys both.
	ASSERT_NE (UFontFaceCache::lookup (u"Arial", 12, 0), nullptr);
	ASSERT_NE (UFontFaceCache::lookup (u"Arial", 14, 0), nullptr);
	EXPECT_TRUE (OneTimeProcedure::runStartup (100));
	OneTimeProcedure::runExit ();
	EXPECT_EQ (UFontFaceCache::countEntries (), 0);
	EXPECT_EQ (log.facesDestroyed, 2);
}

//------------------------------------------------------------------------------
// The cached face of a font

TEST_F (EngineTest, OnlyNameSizeAndStyleChangesDropTheFace)
{
	struct Case
	{
		const char* what;
		std::function<void (UFont&)> change;
		bool keepsFace;
	};
	const Case cases[] = {
		{"same size", [] (UFont& f) { f.setSize (12); }, true},
		{"other size", [] (UFont& f) { f.setSize (13); }, false},
		{"same style", [] (UFont& f) { f.setStyle (UFont::kBold); }, true},
		{"other style", [] (UFont& f) { f.setStyle (0); }, false},
		{"add a set bit", [] (UFont& f) { f.addStyle (UFont::kBold); }, true},
		{"add a new bit", [] (UFont& f) { f.addStyle (UFont::kItalic); }, false},
		{"remove an unset bit", [] (UFont& f) { f.removeStyle (UFont::kItalic); }, true},
		{"remove a set bit", [] (UFont& f) { f.removeStyle (UFont::kBold); }, false},
		{"same name", [] (UFont& f) { f.setName (u"Arial"); }, true},
		{"name in other case", [] (UFont& f) { f.setName (u"ARIAL"); }, false},
		{"same standard font", [] (UFont& f) { f.setStandardFont (1); }, true},
		{"other standard font", [] (UFont& f) { f.setStandardFont (3); }, false},
		{"colour", [] (UFont& f) { f.setColor (UColor (12)); }, true},
		{"options", [] (UFont& f) { f.setOptions (3); }, true},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.what);
		// The entries marked as the same repeat these values: Arial, 12 and bold. Standard font 1
		// keeps the face too, as its name is Arial.
		UFont font (u"Arial", 12, UFont::kBold, 0, 1.0f);
		IFontFace* face = font.getPlatformFace ();
		ASSERT_NE (face, nullptr);
		// Two references are held here, the cache's and the font's. A change that matters must
		// drop the font's at once and leave 1; the cache's keeps the face alive, so the old
		// pointer can still be read and compared below.
		int32 held = static_cast<TestFace*> (face)->getRefCount ();
		c.change (font);
		EXPECT_EQ (static_cast<TestFace*> (face)->getRefCount (), c.keepsFace ? held : held - 1);
		IFontFace* now = font.getPlatformFace ();
		EXPECT_EQ (now == face, c.keepsFace);
	}
}

TEST_F (EngineTest, SetPlatformFaceTakesNameSizeAndStyle)
{
	TestFamily* family = collection->families[1];
	// The face comes straight from the family, so the cache has no share in the counts below: the
	// holder has one reference and the font takes the second.
	TRefHolder<IFontFace> face (family->createFontFace (13.7, 7), false);
	UFont font;
	font.setColor (UColor (12));
	font.setPlatformFace (face);
	EXPECT_EQ (font.getPlatformFace (), face.get ());
	EXPECT_EQ (text (font.getName ()), u"Courier New");
	// The size 13.7 is cut to 13, and of the style 7 only the bold and italic bits remain, which
	// make 3.
	EXPECT_EQ (font.getSize (), 13);
	EXPECT_EQ (font.getStyle (), 3);
	EXPECT_EQ (font.getColor (), UColor (12));
	EXPECT_EQ (static_cast<TestFace*> (face.get ())->getRefCount (), 2);

	// Again with the face it holds: the reference survives.
	font.setPlatformFace (face);
	EXPECT_EQ (static_cast<TestFace*> (face.get ())->getRefCount (), 2);

	// Null gives up the face and its reference but keeps the name and size that were taken from
	// it.
	font.setPlatformFace (nullptr);
	EXPECT_EQ (static_cast<TestFace*> (face.get ())->getRefCount (), 1);
	EXPECT_EQ (text (font.getName ()), u"Courier New");
	EXPECT_EQ (font.getSize (), 13);
}

TEST_F (EngineTest, SetFromFaceAndFromFamilyIndex)
{
	UFont font (u"Keep", 30, 0, 0, 1.0f);
	// The font changes only when a face was found; after a failure it keeps its name and size.
	EXPECT_FALSE (font.setFromFace (u"No Such Face", 10, 0));
	EXPECT_EQ (text (font.getName ()), u"Keep");
	EXPECT_EQ (font.getSize (), 30);

	EXPECT_TRUE (font.setFromFace (u"Arial", 10, UFont::kItalic));
	EXPECT_EQ (text (font.getName ()), u"Arial");
	EXPECT_EQ (font.getSize (), 10);
	EXPECT_EQ (font.getStyle (), UFont::kItalic);

	EXPECT_FALSE (font.setFromFamilyIndex (-1, 10, 0));
	// With three families the valid indices are 0 to 2, so 3 is the first one past the end.
	EXPECT_FALSE (font.setFromFamilyIndex (3, 10, 0));
	EXPECT_EQ (text (font.getName ()), u"Arial");

	EXPECT_TRUE (font.setFromFamilyIndex (1, 11, UFont::kBold));
	EXPECT_EQ (text (font.getName ()), u"Courier New");
	EXPECT_EQ (font.getSize (), 11);
	EXPECT_EQ (font.getStyle (), UFont::kBold);
	// The family's entry is keyed by its name.
	EXPECT_EQ (UFontFaceCache::lookup (u"Courier New", 11, UFont::kBold), font.getPlatformFace ());
	// One face for Arial at 10 and one for Courier New at 11; the lookup just above is a hit and
	// makes none.
	EXPECT_EQ (log.facesCreated, 2);
}

TEST_F (EngineTest, FamilyIndexByExactName)
{
	EXPECT_EQ (UFont::findFamilyIndex (u"Courier New"), 1);
	// Case matters in this search, unlike in findStandardFontIndex, which accepts "COURIER".
	EXPECT_EQ (UFont::findFamilyIndex (u"courier new"), -1);
	EXPECT_EQ (UFont::findFamilyIndex (u"Times"), -1);
	install (false);
	EXPECT_EQ (UFont::getFontCollection (), nullptr);
	EXPECT_EQ (UFont::findFamilyIndex (u"Arial"), -1);
	UFont font;
	EXPECT_FALSE (font.setFromFamilyIndex (0, 12, 0));
}

//------------------------------------------------------------------------------
// The program's font folder

class FontFolderTest: public PrivateWorldTest
{
protected:
	void SetUp () override
	{
		// The base is set up first and taken down last, so its world is there for as long as the
		// factory and the collection are in use.
		PrivateWorldTest::SetUp ();
		collection = new TestCollection (log);
		auto* factory = new TestFactory (collection);
		setGraphicsFactory (factory);
		factory->release ();
	}
	void TearDown () override
	{
		setGraphicsFactory (nullptr);
		collection->release ();
		PrivateWorldTest::TearDown ();
	}

	EngineLog log;
	TestCollection* collection = nullptr;
};

// The flag that remembers success lives as long as the process, so the steps
// run in one test.
TEST_F (FontFolderTest, RegistersTheFontsFolderOnceItSucceeded)
{
	// No application controller: nothing is asked of the engine.
	EXPECT_FALSE (UFont::registerFontFolder ());
	EXPECT_EQ (log.registrations, 0);

	makeController ();
	// A failed registration is not remembered: the next call asks the engine again and the count
	// goes to 2. After the success a further call returns true without asking, so the count stays
	// at 2.
	collection->registrationResult = kResultFalse;
	EXPECT_FALSE (UFont::registerFontFolder ());
	EXPECT_EQ (log.registrations, 1);
	EXPECT_EQ (log.registeredFolder, u"fonts");

	collection->registrationResult = kResultOk;
	EXPECT_TRUE (UFont::registerFontFolder ());
	EXPECT_EQ (log.registrations, 2);
	EXPECT_TRUE (UFont::registerFontFolder ());
	EXPECT_EQ (log.registrations, 2);
}

} // namespace font_test
