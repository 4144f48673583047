// Fonts of the Direct2D engine: the collection, faces and their metrics and
// widths, font files added through a collection loader, and faces for Windows
// font descriptions.

#include "gui/os/win/dwfonts.h"

#include "base/fwidechar.h"
#include "gui/os/win/d2dfactory.h"
#include "storage/ffilesystem.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <windows.h>

#ifndef _WIN32
#include "winposix/testing.h"
#else
#include "windows/testcontrols.h"
#include "windows/widecalls.h"
#endif

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

namespace dwfonts_test {

#ifndef _WIN32
namespace wt = winposix::testing;
#else
namespace wt = wintesting;
#endif

// Walks the chain from factory to collection, family and face, and compares the measures with
// values worked out from the fonts' design units. The collection and its families are borrowed and
// are not released here, while a face belongs to whoever created it and is released or put in a
// TRefHolder. DWFontFiles adds a temporary folder with renamed font copies, so that a family found
// there can only come from the registered file. Tests may release the factory early, provided they
// set the pointer to null.
class DWFonts: public ::testing::Test
{
protected:
	void SetUp () override
	{
		ASSERT_TRUE (Graphics::isD2DAvailable ());
		factory = new Graphics::D2DFactory;
		collection = factory->getFontCollection ();
		ASSERT_NE (collection, nullptr);
	}
	void TearDown () override
	{
		// Null when the test released the factory itself or when SetUp stopped before making it.
		if (factory)
			factory->release ();
#ifndef _WIN32
		// The switch outlives the test, so a test that left Arial without fonts would spoil the
		// ones after it.
		wt::setFontFamilyWithoutFonts (u"Arial", false);
#endif
	}

	// Returns a face the caller must release, or null when the family is unknown. The description
	// in between stays with the collection.
	IFontFace* newFace (const char16* family, double size, int32 style)
	{
		IFontDescription* description = collection->findFamily (family);
		return description ? description->createFontFace (size, style) : nullptr;
	}

	Graphics::D2DFactory* factory = nullptr;
	// Borrowed from the factory, so it must not be used once the factory is released.
	IFontCollection* collection = nullptr;
};

TEST_F (DWFonts, FamiliesAreFoundWithoutRegardToCase)
{
	EXPECT_EQ (factory->getFontCollection (), collection);
	ASSERT_GT (collection->countFamilies (), 2);
	IFontDescription* arial = collection->findFamily (u"arial");
	ASSERT_NE (arial, nullptr);
	// Only the search ignores case; the family keeps its own spelling.
	EXPECT_EQ (std::u16string (arial->getFamilyName ()), u"Arial");
	EXPECT_EQ (collection->findFamily (u"No Such Family"), nullptr);
	// Valid indexes run from 0 to the count less one, so the count itself and -1 both give null.
	EXPECT_EQ (collection->getFamily (collection->countFamilies ()), nullptr);
	EXPECT_EQ (collection->getFamily (-1), nullptr);
}

TEST_F (DWFonts, FaceDescribesItselfAsAWindowsFont)
{
	// The style is a set of bits: 1 makes the weight 700 instead of 400 and 2 sets italic, so 3
	// gives both.
	struct Case
	{
		int32 style;
		LONG weight;
		BYTE italic;
	} cases[] = {{3, 700, 1}, {0, 400, 0}, {1, 700, 0}, {2, 400, 1}};
	for (const Case& c : cases)
	{
		// With false the holder takes over the reference that createFontFace returned instead of
		// adding one, which would leak the face.
		TRefHolder<IFontFace> face (newFace (u"Arial", 12, c.style), false);
		ASSERT_TRUE (face);
		EXPECT_EQ (face->getStyle (), c.style);
		EXPECT_FLOAT_EQ (float (face->getSize ()), 12.0f);
		auto* native = static_cast<DWFontFace*> (face.get ());
		LOGFONTW font;
		// Filled with a pattern rather than zeros, so a field that getLogFont leaves unwritten
		// shows up in the checks for 0 below.
		std::memset (&font, 0x55, sizeof font);
		ASSERT_EQ (native->getLogFont (&font), kResultOk);
		// A negative lfHeight asks Windows for a character height instead of a cell height, so a
		// size of 12 becomes -12.
		EXPECT_EQ (font.lfHeight, -12) << c.style;
		EXPECT_EQ (font.lfWeight, c.weight) << c.style;
		EXPECT_EQ (font.lfItalic, c.italic) << c.style;
		EXPECT_EQ (font.lfWidth, 0);
		EXPECT_EQ (font.lfUnderline, 0);
		EXPECT_EQ (font.lfCharSet, DEFAULT_CHARSET);
		EXPECT_EQ (font.lfQuality, PROOF_QUALITY);
		EXPECT_EQ (font.lfPitchAndFamily, 0);
		EXPECT_EQ (std::u16string (asChar16 (font.lfFaceName)), u"Arial");
		// The rest of the name field is zeros.
		EXPECT_EQ (font.lfFaceName[LF_FACESIZE - 1], 0);
	}
}

// lfFaceName holds LF_FACESIZE, that is 32, units including the closing zero. The 31 units left
// end with the space after "than".
TEST_F (DWFonts, LongFamilyNameIsCutTo31Units)
{
	IFontFace* face = newFace (u"Arial", 10, 0);
	ASSERT_NE (face, nullptr);
	// Arial's DirectWrite family is paired with an invented name, so the face works normally and
	// only its name is too long.
	auto* family = static_cast<DWFontFamiliy*> (face->getDescription ());
	TRefHolder<DWFontFamiliy> longName (
	    new DWFontFamiliy (family->getFamily (), nullptr, u"A family name much longer than thirty-one units"), false);
	TRefHolder<IFontFace> longFace (longName->createFontFace (10, 0), false);
	face->release ();
	ASSERT_TRUE (longFace);
	LOGFONTW font {};
	static_cast<DWFontFace*> (longFace.get ())->getLogFont (&font);
	EXPECT_EQ (std::u16string (asChar16 (font.lfFaceName)), u"A family name much longer than ");
}

TEST_F (DWFonts, TextWidthIncludesTrailingSpaces)
{
	TRefHolder<IFontFace> face (newFace (u"Arial", 20, 0), false);
	ASSERT_TRUE (face);
	// Starting at -1 shows that the width of an empty text is really written as 0.
	double word = 0, spaced = 0, empty = -1;
	ASSERT_EQ (face->getTextWidth (u"Word", &word), kResultOk);
	ASSERT_EQ (face->getTextWidth (u"Word   ", &spaced), kResultOk);
	ASSERT_EQ (face->getTextWidth (u"", &empty), kResultOk);
	EXPECT_GT (word, 20);
	// Three spaces of a 20 px Arial are about 16.7 px.
	EXPECT_NEAR (spaced - word, 3 * 20 * 569.0 / 2048, 0.5);
	EXPECT_EQ (empty, 0);
	// A null text is a failure, unlike the empty one, which has a width of 0.
	EXPECT_EQ (face->getTextWidth (nullptr, &word), kResultFalse);
}

TEST_F (DWFonts, MetricsComeFromTheDesignMetricsScaledToTheSize)
{
	// At this size one design unit is 20.48 / 2048 = 0.01 px, so an ascent of 1854 units must read
	// 18.54.
	TRefHolder<IFontFace> face (newFace (u"Arial", 20.48, 0), false);
	ASSERT_TRUE (face);
	double m[4] = {};
	ASSERT_EQ (face->getMetrics (m), kResultOk);
	// Liberation Sans, which stands for Arial: 2048 units per em, ascent 1854,
	// descent 434, line gap 67, cap height 1409.
	EXPECT_NEAR (m[0], 18.54, 0.01);
	// The array holds ascent, descent, line gap and cap height, in that order.
	EXPECT_NEAR (m[1], 4.34, 0.01);
	EXPECT_NEAR (m[2], 0.67, 0.01);
	EXPECT_NEAR (m[3], 14.09, 0.01);
}

#ifndef _WIN32
// Stand-in only: setFontFamilyWithoutFonts.
TEST_F (DWFonts, FamilyWithoutMatchingFontHasNoMetrics)
{
	// The face is created while Arial still has fonts, because the metrics are read only when
	// first asked for.
	TRefHolder<IFontFace> face (newFace (u"Arial", 12, 1), false);
	ASSERT_TRUE (face);
	wt::setFontFamilyWithoutFonts (u"Arial", true);
	double m[4] = {-1, -1, -1, -1};
	EXPECT_EQ (face->getMetrics (m), kResultFalse);
	// A failure is not remembered: asking again fails in the same way, and the call after the
	// fonts return succeeds.
	EXPECT_EQ (face->getMetrics (m), kResultFalse);
	EXPECT_EQ (m[0], -1);
	// Once read, the metrics are kept.
	wt::setFontFamilyWithoutFonts (u"Arial", false);
	ASSERT_EQ (face->getMetrics (m), kResultOk);
	wt::setFontFamilyWithoutFonts (u"Arial", true);
	// The fonts are gone again, so this success can only come from the metrics kept by the call
	// before.
	EXPECT_EQ (face->getMetrics (m), kResultOk);
}
#endif

TEST_F (DWFonts, FaceForAWindowsFontDescription)
{
	LOGFONTW font {};
	font.lfHeight = -20;
	font.lfWeight = 700;
	font.lfItalic = 1;
	// sizeof of the literal counts its closing zero, so the name arrives terminated.
	std::memcpy (font.lfFaceName, u"Times New Roman", sizeof u"Times New Roman");
	TRefHolder<IFontFace> face (factory->createFontFace (&font), false);
	ASSERT_TRUE (face);
	// Weight 700 gives 1 and italic gives 2, the reverse of what getLogFont does.
	EXPECT_EQ (face->getStyle (), 3);
	EXPECT_FLOAT_EQ (float (face->getSize ()), 20.0f);
	EXPECT_EQ (std::u16string (face->getDescription ()->getFamilyName ()), u"Times New Roman");
	// The family is the face's own, not one of the collection.
	EXPECT_NE (face->getDescription (), collection->findFamily (u"Times New Roman"));

	// A positive height gives the size unchanged, just as -20 gave 20: the sign is dropped.
	font.lfHeight = 15;
	font.lfWeight = 400;
	font.lfItalic = 0;
	TRefHolder<IFontFace> positive (factory->createFontFace (&font), false);
	ASSERT_TRUE (positive);
	EXPECT_EQ (positive->getStyle (), 0);
	EXPECT_FLOAT_EQ (float (positive->getSize ()), 15.0f);

	// This name is shorter than the one before it, but its closing zero is copied too, so what
	// remains behind it does not count.
	std::memcpy (font.lfFaceName, u"No Such Face", sizeof u"No Such Face");
	EXPECT_EQ (factory->createFontFace (&font), nullptr);
	EXPECT_EQ (factory->createFontFace (nullptr), nullptr);
}

#ifndef _WIN32
// Stand-in only: refusedObjectCalls.
TEST_F (DWFonts, FacesOutlivingTheFactoryDropTheirReferencesWithoutCalls)
{
	// The face is held on purpose while the factory, and with it DirectWrite, goes away.
	IFontFace* face = newFace (u"Arial", 12, 0);
	ASSERT_NE (face, nullptr);
	int refused = wt::refusedObjectCalls ("Dwrite");
	factory->release ();
	factory = nullptr;
	// A face without its engine answers a size of 0 and fails to measure, instead of calling into
	// the unloaded library.
	EXPECT_EQ (face->getSize (), 0.0);
	double width = -1;
	EXPECT_EQ (face->getTextWidth (u"x", &width), kResultFalse);
	face->release ();
	EXPECT_EQ (wt::refusedObjectCalls ("Dwrite"), refused);
}
#endif

//------------------------------------------------------------------------------
// Font files

class DWFontFiles: public DWFonts
{
protected:
	void SetUp () override
	{
		DWFonts::SetUp ();
		// mkdtemp writes the final name over the X characters, so this has to be a writable array
		// and not a pointer to a literal.
		char pattern[] = "/tmp/trackloft-dwfonts-XXXXXX";
		ASSERT_NE (mkdtemp (pattern), nullptr);
		root = pattern;
	}
	void TearDown () override
	{
		// The fonts are let go before their files are deleted, since the collection may still be
		// reading from them.
		DWFonts::TearDown ();
		std::filesystem::remove_all (root);
	}

	// Returns an iterator the caller must release, or null if the folder cannot be listed. It is
	// reset first so that it starts at the first file.
	FFileIterator* listFolder ()
	{
		// The file system classes take Windows paths, so "/tmp/x" becomes "Z:\tmp\x".
		std::u16string text = u"Z:";
		for (char c : root)
			text += c == '/' ? u'\\' : char16_t (c);
		folder.setPath (text.c_str (), FPath::kFolder);
		FFileIterator* iterator = nativeFileSystem->createIterator (&folder, 0);
		if (iterator)
			iterator->reset ();
		return iterator;
	}

	// A copy of a system font whose family is renamed (same length, so the
	// tables stay intact), so that it can only come from the file.
	bool writeRenamedFont (const std::string& name, const std::string& source, const std::string& from,
	                       const std::string& to)
	{
		std::ifstream in ("/usr/share/fonts/truetype/liberation2/" + source, std::ios::binary);
		std::string bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char> ());
		// Lets the caller skip the test on a machine without these fonts.
		if (bytes.empty ())
			return false;
		// Font files store a name either as big-endian UTF-16 or in single bytes. The first form
		// puts a zero before each ASCII letter, so L becomes 00 4C, and both forms have to be
		// replaced.
		std::string from16, to16;
		for (size_t i = 0; i < from.size (); i++)
		{
			// Both names are read with the same index, so the new one must not be shorter than the
			// old.
			from16 += '\0', from16 += from[i];
			to16 += '\0', to16 += to[i];
		}
		for (auto [a, b] : {std::pair {from16, to16}, std::pair {from, to}})
			for (size_t at = bytes.find (a); at != std::string::npos; at = bytes.find (a, at + b.size ()))
				bytes.replace (at, a.size (), b);
		// The temporary stream is closed at the end of this statement, so the file is complete
		// before anyone registers it.
		std::ofstream (root + "/" + name, std::ios::binary) << bytes;
		return true;
	}

	std::string root;
	// A member, because the iterator is created from its address and is used after listFolder has
	// returned.
	FNPath folder {FPath::kFolder};
};

TEST_F (DWFontFiles, OnlyTtfFilesAddTheirFamilies)
{
	// The upper-case extension must be accepted, and the .otf file is a sound font refused for its
	// extension alone.
	if (!writeRenamedFont ("A.TTF", "LiberationMono-Regular.ttf", "Liberation Mono", "Trackloft Fixed")
	    || !writeRenamedFont ("b.otf", "LiberationSans-Regular.ttf", "Liberation Sans", "Trackloft Other"))
		GTEST_SKIP () << "no Liberation fonts to copy";
	// The right extension with useless content: it must be passed over without making the
	// registration fail.
	std::ofstream (root + "/broken.ttf") << "not a font";
	int32 before = collection->countFamilies ();
	TRefHolder<FFileIterator> files (listFolder (), false);
	ASSERT_TRUE (files);

	EXPECT_EQ (collection->registerFontFiles (files), kResultOk);
	ASSERT_EQ (collection->countFamilies (), before + 1);
	// New families are appended, so the first one added has the old count as its index.
	IFontDescription* added = collection->getFamily (before);
	EXPECT_EQ (std::u16string (added->getFamilyName ()), u"Trackloft Fixed");
	EXPECT_EQ (collection->findFamily (u"trackloft fixed"), added);
	EXPECT_EQ (collection->findFamily (u"Trackloft Other"), nullptr);

	// Its faces measure and describe themselves from the file.
	TRefHolder<IFontFace> face (added->createFontFace (10, 0), false);
	ASSERT_TRUE (face);
	double width = 0, m[4] = {};
	ASSERT_EQ (face->getTextWidth (u"abcd", &width), kResultOk);
	// Each letter of this font is 1229 of 2048 units wide, so four at size 10 take about 24 px.
	EXPECT_NEAR (width, 4 * 10 * 1229.0 / 2048, 0.05);  // a monospaced font
	EXPECT_EQ (face->getMetrics (m), kResultOk);

	// No iterator means nothing to add, which counts as success and leaves the families registered
	// earlier in place.
	EXPECT_EQ (collection->registerFontFiles (nullptr), kResultOk);
	EXPECT_EQ (collection->countFamilies (), before + 1);
}

} // namespace dwfonts_test
