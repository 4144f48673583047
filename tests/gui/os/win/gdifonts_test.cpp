/*
 * Checks how GDI fonts are listed, looked up, turned into faces and measured, using the fonts
 * installed on the machine. The collection tests build fresh collections and compare walking by
 * index with lookup by name. The face tests go from a LOGFONTW record to a face and back, and
 * compare its metrics with what GDI reports. The fixture at the end puts font files in a temporary
 * folder and hands them to a collection through a file iterator. Registration outlives the
 * collection, so the fixture undoes it after each test.
 */
#include "gui/os/win/gdifonts.h"

#include "base/fstring.h"
#include "base/fwidechar.h"
#include "gui/draw/uscheme.h"
#include "gui/os/win/gdibitmap.h"
#include "gui/os/win/gdifactory.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/ffilesystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <stdlib.h>

namespace {

// Height 33, weight 900, underline and strikeout differ from what the tests expect of a finished
// face, so a value carried over by mistake shows up. The name is copied with its terminator and
// without a length check: it must fit the 32 characters of lfFaceName.
LOGFONTW familyRecord (const char16* name, BYTE charset, BYTE quality)
{
	LOGFONTW lf {};
	lf.lfHeight = 33;
	lf.lfWeight = 900;
	lf.lfUnderline = 1;
	lf.lfStrikeOut = 1;
	lf.lfCharSet = charset;
	lf.lfQuality = quality;
	std::memcpy (lf.lfFaceName, name, (std::char_traits<char16>::length (name) + 1) * sizeof (char16));
	return lf;
}

// Walks the list by index and compares exactly, so the answer does not depend on findFamily or its
// case folding.
bool listed (GdiFontCollection* collection, const std::u16string& name)
{
	for (int32 i = 0; i < collection->countFamilies (); i++)
		if (collection->getFamily (i)->getFamilyName () == name)
			return true;
	return false;
}

TEST (GdiFontCollection, ListsEachFamilyOnceAndFindsItWithoutRegardToCase)
{
	TRefHolder<GdiFontCollection> collection (new GdiFontCollection, false);
	ASSERT_GT (collection->countFamilies (), 2);
	int arial = 0;
	for (int32 i = 0; i < collection->countFamilies (); i++)
		if (std::u16string (collection->getFamily (i)->getFamilyName ()) == u"Arial")
			arial++;
	// Enumerated once per character set, listed once.
	EXPECT_EQ (arial, 1);
	// The result carries the family's own spelling, not that of the query.
	IFontDescription* found = collection->findFamily (u"aRIAL");
	ASSERT_NE (found, nullptr);
	EXPECT_EQ (std::u16string (found->getFamilyName ()), u"Arial");
	EXPECT_EQ (collection->findFamily (u"No Such Family"), nullptr);
	EXPECT_EQ (collection->findFamily (nullptr), nullptr);
	EXPECT_EQ (collection->getFamily (collection->countFamilies ()), nullptr);
	EXPECT_EQ (collection->getFamily (-1), nullptr);
	// The enumeration's metrics are kept with the family.
	EXPECT_GT (static_cast<GdiFontDescription*> (found)->getTextMetrics ().tmHeight, 0);
}

TEST (GdiFontCollection, FamiliesFoundByNameFirstKeepTheirPlaceInTheList)
{
	// This collection is listed before any lookup and supplies the reference order.
	TRefHolder<GdiFontCollection> listedFirst (new GdiFontCollection, false);
	std::vector<std::u16string> expected;
	for (int32 i = 0; i < listedFirst->countFamilies (); i++)
		expected.push_back (listedFirst->getFamily (i)->getFamilyName ());

	// Here the lookups come first, before anything asks for the count or an index.
	TRefHolder<GdiFontCollection> collection (new GdiFontCollection, false);
	const char16* names[] = {u"liberation sans", u"Symbol", u"ARIAL"};
	std::vector<IFontDescription*> found;
	for (const char16* name : names)
	{
		found.push_back (collection->findFamily (name));
		ASSERT_NE (found.back (), nullptr) << std::string (name, name + std::char_traits<char16>::length (name));
		// A repeated lookup must return the same object, not a second description of the family.
		EXPECT_EQ (collection->findFamily (name), found.back ());
	}
	// A miss must leave no entry behind; the list comparison below would reveal one.
	EXPECT_EQ (collection->findFamily (u"No Such Family"), nullptr);
	// The same record as the whole enumeration gives.
	EXPECT_EQ (static_cast<GdiFontDescription*> (found[1])->getLogFont ().lfCharSet,
	           static_cast<GdiFontDescription*> (listedFirst->findFamily (u"Symbol"))->getLogFont ().lfCharSet);

	std::vector<std::u16string> listed;
	for (int32 i = 0; i < collection->countFamilies (); i++)
		listed.push_back (collection->getFamily (i)->getFamilyName ());
	// Equal lists mean that the early lookups neither moved, doubled nor dropped a family.
	EXPECT_EQ (listed, expected);
	// Pointers handed out before the listing must still be the ones lookup returns. A listing that
	// replaced the descriptions would fail here.
	for (size_t i = 0; i < found.size (); i++)
		EXPECT_EQ (collection->findFamily (names[i]), found[i]);
}

// Every Windows has the families the scheme's fonts name (the alerts' and
// the labels' text): each is found, and its text reaches the pixels.
TEST (GdiFontCollection, TheSchemesFamiliesAreInstalledAndDrawText)
{
	TRefHolder<Graphics::GdiFactory> factory (new Graphics::GdiFactory, false);
	IFontCollection* collection = factory->getFontCollection ();
	ASSERT_NE (collection, nullptr);
	UScheme scheme;
	scheme.loadDefaultFonts ();
	for (int32 i = 0; i < UScheme::kNumFonts; i++)
	{
		const UFont& font = scheme.getFont (i);
		SCOPED_TRACE (UScheme::getFontName (i));
		IFontDescription* family = collection->findFamily (font.getName ());
		ASSERT_NE (family, nullptr) << font.getName ().text8 ();
		TRefHolder<IFontFace> face (family->createFontFace (font.getSize (), font.getStyle ()), false);

		TRefHolder<GdiBitmap> bitmap (new GdiBitmap (120, 30), false);
		// Opaque white to begin with, so dark pixels can only come from the text.
		bitmap->fillSolid (0xFFFFFFFF);
		// Alpha not in use: GDI itself draws the text.
		bitmap->setOptions (IPlatformBitmapOptions::kAlphaUnused);
		IDrawDevice* device = factory->createBitmapDrawDevice (bitmap);
		ASSERT_NE (device, nullptr);
		const double rect[4] = {0, 0, 120, 30};
		EXPECT_EQ (device->drawText (u"Hello", rect, face, 0xFF000000, kAlignLeft), kResultOk);
		device->release ();
		int dark = 0;
		// Pixels take four bytes and rows have no padding, so 120 * 30 of them lie in sequence.
		// With black text on white, one colour byte per pixel is enough to tell ink from
		// background.
		for (int32 p = 0; p < 120 * 30; p++)
			dark += bitmap->getPixels ()[p * 4 + 1] < 128 ? 1 : 0;
		EXPECT_GT (dark, 20);
	}
}

TEST (GdiFontFace, RecordFollowsSizeAndStyle)
{
	struct Case
	{
		// The first four fields are the input; the rest is what the face's record must contain.
		double size;
		int32 style;
		BYTE charset, quality;
		// A negative height asks GDI for character height instead of cell height. The fraction is
		// cut off, not rounded: 12.9 gives -12 and 9.5 gives -9. Weight is 700 with the bold style
		// and 400 without.
		LONG height, weight;
		BYTE italic, wantCharset, wantQuality;
	} cases[] = {
	    {12.0, IFontDescription::kBold, ANSI_CHARSET, 4, -12, 700, 0, DEFAULT_CHARSET, PROOF_QUALITY},
	    {12.9, IFontDescription::kBold, ANSI_CHARSET, 4, -12, 700, 0, DEFAULT_CHARSET, PROOF_QUALITY},
	    {9.5, IFontDescription::kItalic, RUSSIAN_CHARSET, 0, -9, 400, 1, DEFAULT_CHARSET, PROOF_QUALITY},
	    // A symbol font keeps its character set and its own quality.
	    {20.0, 0, SYMBOL_CHARSET, 4, -20, 400, 0, SYMBOL_CHARSET, 4},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.size);
		TRefHolder<GdiFontDescription> family (new GdiFontDescription (familyRecord (u"Arial", c.charset, c.quality)),
		                                       false);
		TRefHolder<IFontFace> face (family->createFontFace (c.size, c.style), false);
		auto* gdiFace = GdiFontFace::fromUnknown (face);
		ASSERT_NE (gdiFace, nullptr);
		EXPECT_NE (gdiFace->getFont (), nullptr);
		// The face keeps the exact size; only the GDI record loses the fraction, so 12.9 stays
		// 12.9 here.
		EXPECT_EQ (face->getSize (), c.size);
		EXPECT_EQ (face->getStyle (), c.style);
		EXPECT_EQ (face->getDescription (), static_cast<IFontDescription*> (family));
		LOGFONTW lf {};
		EXPECT_EQ (gdiFace->getLogFont (&lf), kResultOk);
		EXPECT_EQ (lf.lfHeight, c.height);
		EXPECT_EQ (lf.lfWidth, 0);
		EXPECT_EQ (lf.lfWeight, c.weight);
		EXPECT_EQ (lf.lfItalic, c.italic);
		// The family's record had underline and strikeout set; a style without them must clear
		// both.
		EXPECT_EQ (lf.lfUnderline, 0);
		EXPECT_EQ (lf.lfStrikeOut, 0);
		EXPECT_EQ (lf.lfCharSet, c.wantCharset);
		EXPECT_EQ (lf.lfQuality, c.wantQuality);
	}
}

TEST (GdiFontFace, FaceFromAWindowsRecordReadsSizeAndStyleBack)
{
	LOGFONTW lf = familyRecord (u"Liberation Sans", ANSI_CHARSET, 0);
	lf.lfHeight = -15;
	// Counts as bold although it is below 700; the 500 further down does not.
	lf.lfWeight = 600;
	lf.lfItalic = 1;
	TRefHolder<GdiFontFace> face (new GdiFontFace (lf), false);
	EXPECT_EQ (face->getSize (), 15);
	EXPECT_EQ (face->getStyle (), IFontDescription::kBold | IFontDescription::kItalic);
	EXPECT_EQ (std::u16string (face->getDescription ()->getFamilyName ()), u"Liberation Sans");
	LOGFONTW back {};
	face->getLogFont (&back);
	// The record comes back byte for byte, so weight 600 is not normalised to 700. Comparing
	// memory works because both records started zeroed, including the unused end of the face name.
	EXPECT_EQ (std::memcmp (&back, &lf, sizeof (lf)), 0);

	lf.lfWeight = 500;
	lf.lfItalic = 0;
	TRefHolder<GdiFontFace> regular (new GdiFontFace (lf), false);
	EXPECT_EQ (regular->getStyle (), 0);
}

TEST (GdiFontFace, MeasuresWithTheFontsOwnMetrics)
{
	TRefHolder<GdiFontDescription> family (new GdiFontDescription (familyRecord (u"Arial", 0, 0)), false);
	TRefHolder<IFontFace> face (family->createFontFace (20, 0), false);
	// Starts at a value no measurement gives, so a call that leaves it untouched is noticed.
	double width = -1;
	EXPECT_EQ (face->getTextWidth (u"", &width), kResultOk);
	// Empty text measures 1, not 0, which is why the single narrow letter below is compared with
	// 1.
	EXPECT_EQ (width, 1);
	double wide = 0, narrow = 0;
	face->getTextWidth (u"WWW", &wide);
	face->getTextWidth (u"i", &narrow);
	EXPECT_GT (wide, narrow);
	EXPECT_GT (narrow, 1);

	// The order is ascent, descent, line distance including external leading, then the ascent
	// again.
	double metrics[4] = {};
	EXPECT_EQ (face->getMetrics (metrics), kResultOk);
	// The same numbers as GDI reports for the font.
	HDC dc = GetDC (nullptr);
	HGDIOBJ previous = SelectObject (dc, GdiFontFace::fromUnknown (face)->getFont ());
	TEXTMETRICW tm {};
	GetTextMetricsW (dc, &tm);
	// The face's font must not stay selected in a device context that is given back.
	SelectObject (dc, previous);
	ReleaseDC (nullptr, dc);
	EXPECT_EQ (metrics[0], tm.tmAscent);
	EXPECT_EQ (metrics[1], tm.tmDescent);
	EXPECT_EQ (metrics[2], tm.tmHeight + tm.tmExternalLeading);
	EXPECT_EQ (metrics[3], tm.tmAscent);
	EXPECT_GT (metrics[0], metrics[1]);
}

//------------------------------------------------------------------------------
// Private font files
//------------------------------------------------------------------------------

class GdiFontFiles: public ::testing::Test
{
protected:
	void SetUp () override
	{
		// A writable array, because mkdtemp replaces the X characters in place.
		char pattern[] = "/tmp/trackloft-gdifonts-XXXXXX";
		ASSERT_NE (mkdtemp (pattern), nullptr);
		root = pattern;
	}
	// A registered font file is in use: it is given back before it goes, or
	// the system keeps a family whose file is gone. It is given back as often
	// as it was taken: where a GDI factory lives, its GDI+ companion took the
	// file too, which this platform counts among the process's fonts.
	void TearDown () override
	{
		// The call succeeds once per registration still held and then fails, which ends the inner
		// loop. A file that was never registered fails at once. Path and flag must match those
		// used to register it.
		for (const std::string& name : written)
			while (RemoveFontResourceExW (
			    asWCHAR ((windowsPath () + u"\\" + std::u16string (name.begin (), name.end ())).c_str ()), FR_PRIVATE,
			    nullptr))
				;
		std::filesystem::remove_all (root);
	}

	// The same folder as the Windows side sees it, with drive Z: standing for the Unix root:
	// /tmp/a becomes Z:\tmp\a. Each char is widened by itself, which is enough for the ASCII path
	// used here.
	std::u16string windowsPath () const
	{
		std::u16string text = u"Z:";
		for (char c : root)
			text += c == '/' ? u'\\' : char16_t (c);
		return text;
	}

	// May return null, which the callers assert on; otherwise the caller owns the iterator.
	FFileIterator* listFolder ()
	{
		// The iterator refers to the folder, which must outlive it.
		folder.setPath (windowsPath ().c_str (), FPath::kFolder);
		FFileIterator* iterator = nativeFileSystem->createIterator (&folder, 0);
		if (iterator)
			iterator->reset ();
		return iterator;
	}

	// A copy of a system font whose family is renamed, so that it can only
	// come from the registered file. Same length, so the tables stay intact.
	bool writeRenamedFont (const std::string& name)
	{
		std::ifstream in ("/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf", std::ios::binary);
		std::string bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char> ());
		// Without the system font there is nothing to copy, and the tests skip themselves.
		if (bytes.empty ())
			return false;
		const std::string from = "Liberation Mono", to = "Trackloft Fixed";
		// Font files can store names as big-endian UTF-16, where each ASCII letter follows a zero
		// byte, as well as in single bytes. Both forms are replaced.
		std::string from16, to16;
		for (size_t i = 0; i < from.size (); i++)
		{
			from16 += '\0', from16 += from[i];
			to16 += '\0', to16 += to[i];
		}
		int replaced = 0;
		// Both names have 15 characters, so each replacement covers 15 or 30 bytes and no offset
		// in the file moves. The search resumes behind the replaced text.
		for (auto [a, b] : {std::pair {from16, to16}, std::pair {from, to}})
			for (size_t at = bytes.find (a); at != std::string::npos; at = bytes.find (a, at + b.size ()), replaced++)
				bytes.replace (at, a.size (), b);
		// The temporary stream closes at the end of the statement, so the file is complete before
		// it is registered.
		std::ofstream (root + "/" + name, std::ios::binary) << bytes;
		written.push_back (name);
		// Without a replacement the copy could not be told from the installed family.
		return replaced > 0;
	}

	std::string root;
	std::vector<std::string> written;
	FNPath folder {FPath::kFolder};
};

TEST_F (GdiFontFiles, RegisteredTtfFilesAddTheirFamilies)
{
	// The upper-case extension must be accepted too.
	if (!writeRenamedFont ("Fixed.TTF"))
		GTEST_SKIP () << "no Liberation Mono to copy";
	TRefHolder<GdiFontCollection> collection (new GdiFontCollection, false);
	// Counting fills the list before the registration, so the new family has to reach a list
	// already in use.
	int32 before = collection->countFamilies ();
	ASSERT_FALSE (listed (collection, u"Trackloft Fixed"));
	// This miss must not be remembered, as the same name is found after registration.
	EXPECT_EQ (collection->findFamily (u"Trackloft Fixed"), nullptr);

	TRefHolder<FFileIterator> files (listFolder (), false);
	ASSERT_TRUE (files);
	EXPECT_EQ (collection->registerFontFiles (files), kResultOk);
	EXPECT_TRUE (listed (collection, u"Trackloft Fixed"));
	EXPECT_EQ (collection->countFamilies (), before + 1);
	IFontDescription* found = collection->findFamily (u"Trackloft Fixed");
	ASSERT_NE (found, nullptr);
	EXPECT_GT (static_cast<GdiFontDescription*> (found)->getTextMetrics ().tmHeight, 0);
}

TEST_F (GdiFontFiles, OnlyTtfFilesAreRegistered)
{
	// The content is the same usable font as above, so only the extension can keep it out.
	if (!writeRenamedFont ("Fixed.otf"))
		GTEST_SKIP () << "no Liberation Mono to copy";
	// The opposite case: the right extension, but content that yields no font.
	std::ofstream (root + "/broken.ttf") << "not a font";
	TRefHolder<GdiFontCollection> collection (new GdiFontCollection, false);
	int32 before = collection->countFamilies ();
	TRefHolder<FFileIterator> files (listFolder (), false);
	ASSERT_TRUE (files);
	// With no file accepted the result is kResultFalse, not an error, and the list stays as it
	// was. A null iterator gives the same result.
	EXPECT_EQ (collection->registerFontFiles (files), kResultFalse);
	EXPECT_EQ (collection->countFamilies (), before);
	EXPECT_EQ (collection->registerFontFiles (nullptr), kResultFalse);
}

} // namespace
