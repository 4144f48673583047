// GDI+ font families, faces and the font collection with private font files.

#include "gui/os/win/gdiplusfonts.h"

#include "gdiplusfixture.h"
#include "base/fwidechar.h"
#include "storage/ffilesystem.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using GdiPlusFonts = GdiPlusEngine;

// Turns null into a visible text, so a missing name fails the comparison with a readable message
// instead of building a string from null.
std::u16string textOf (const char16* text)
{
	return text ? std::u16string (text) : std::u16string (u"(null)");
}

// A temporary folder, removed at the end, as a native folder path.
struct TemporaryFolder
{
	TemporaryFolder ()
	{
		// mkdtemp writes the final name over the X characters, so this must be a writable array
		// and not a pointer to a literal. If it fails, the folder name stays empty.
		char pattern[] = "/tmp/trackloft-gdiplus-XXXXXX";
		if (mkdtemp (pattern))
			folder = pattern;
	}
	~TemporaryFolder () { std::filesystem::remove_all (folder); }

	FNPath path () const
	{
		// Z: is the drive under which Wine shows the Unix root, so /tmp/a becomes Z:\tmp\a.
		// Widening byte by byte is enough because the pattern is plain ASCII.
		std::u16string text = u"Z:";
		for (char c : folder)
			text += c == '/' ? u'\\' : char16_t (c);
		return FNPath (text.c_str (), FPath::kFolder);
	}

	std::string folder;
};

} // namespace

TEST_F (GdiPlusFonts, FamiliesAreFoundWithoutRegardToCaseAndUnknownNamesGetTheDefault)
{
	IFontCollection* fonts = factory->getFontCollection ();
	ASSERT_GT (fonts->countFamilies (), 0);
	// The count itself is one past the last valid index, so it must give null just as -1 does.
	EXPECT_EQ (fonts->getFamily (fonts->countFamilies ()), nullptr);
	EXPECT_EQ (fonts->getFamily (-1), nullptr);

	IFontDescription* sans = sansFamily ();
	ASSERT_NE (sans, nullptr);
	std::u16string name = sans->getFamilyName ();
	std::u16string otherCase = name;
	// Swaps the case of ASCII letters by their distance of 32, so "Arial" becomes "aRIAL". The
	// search must still return the very same object.
	for (char16_t& c : otherCase)
		c = c >= u'a' && c <= u'z' ? c - 32 : c >= u'A' && c <= u'Z' ? c + 32 : c;
	EXPECT_EQ (fonts->findFamily (otherCase.c_str ()), sans);
	EXPECT_EQ (textOf (fonts->findFamily (name.c_str ())->getFamilyName ()), name);

	IFontDescription* fallback = fonts->findFamily (u"No Such Family");
	ASSERT_NE (fallback, nullptr);
	EXPECT_EQ (textOf (fallback->getFamilyName ()), u"default");
	Owned<IFontFace> face (fallback->createFontFace (12, 0));
	ASSERT_TRUE (face);
	double width = 0;
	EXPECT_EQ (face->getTextWidth (u"Hello", &width), kResultOk);
	EXPECT_GT (width, 10);
	// The fallback can be found through an unknown name but must not show up in the list of
	// families.
	for (int32 i = 0; i < fonts->countFamilies (); i++)
		EXPECT_NE (textOf (fonts->getFamily (i)->getFamilyName ()), u"default");
}

TEST_F (GdiPlusFonts, FacesReportSizeStyleMetricsAndWidth)
{
	IFontDescription* family = sansFamily ();
	ASSERT_NE (family, nullptr);
	// Bold and italic combine as bits, which the style reports as 3 below.
	Owned<IFontFace> face (family->createFontFace (20, IFontDescription::kBold | IFontDescription::kItalic));
	ASSERT_TRUE (face);
	EXPECT_EQ (face->getDescription (), family);
	EXPECT_DOUBLE_EQ (face->getSize (), 20);
	EXPECT_EQ (face->getStyle (), 3);

	// Arial and its twin Liberation Sans: em 2048, ascent 1854, descent 434, line gap 67.
	double metrics[4] = {0, 0, 0, 0};
	ASSERT_EQ (face->getMetrics (metrics), kResultOk);
	EXPECT_NEAR (metrics[0], 1854 * 20.0 / 2048, 0.01);
	EXPECT_NEAR (metrics[1], 434 * 20.0 / 2048, 0.01);
	EXPECT_NEAR (metrics[2], (1854 + 434 + 67) * 20.0 / 2048, 0.01);
	EXPECT_DOUBLE_EQ (metrics[3], metrics[0]);

	// An empty text measures nothing and gets the extra pixel.
	double width = -1;
	EXPECT_EQ (face->getTextWidth (u"", &width), kResultOk);
	EXPECT_DOUBLE_EQ (width, 1.0);
	double one = 0, two = 0;
	face->getTextWidth (u"W", &one);
	face->getTextWidth (u"WW", &two);
	// The extra pixel is added once per text, not per letter, so it is taken off before doubling.
	// With an advance of 18, one letter gives 19 and two give 37, and 36 = 2 * 18.
	EXPECT_NEAR (two - 1.0, 2 * (one - 1.0), 0.01);
}

TEST_F (GdiPlusFonts, FacesFromWindowsFontDescriptionsKeepOnlyBoldAndItalic)
{
	LOGFONTW description {};
	// A negative height in LOGFONTW means the em height and not the cell height, so -16 must give
	// a face of size 16.
	description.lfHeight = -16;
	description.lfWeight = FW_BOLD;
	description.lfUnderline = TRUE;
	ASSERT_NE (sansFamily (), nullptr);
	std::u16string name = sansFamily ()->getFamilyName ();
	// copy writes no terminator; the zeroed structure supplies it. The name must stay shorter than
	// the face name array.
	name.copy (asChar16 (description.lfFaceName), name.size ());
	Owned<IFontFace> face (static_cast<INativeGraphicsFactory*> (factory)->createFontFace (&description));
	ASSERT_TRUE (face);
	EXPECT_EQ (face->getStyle (), IFontDescription::kBold);
	EXPECT_DOUBLE_EQ (face->getSize (), 16);
	ASSERT_NE (face->getDescription (), nullptr);
	EXPECT_EQ (textOf (face->getDescription ()->getFamilyName ()), name);

	TRefHolder<INativeFontFace> native (face, INativeFontFace::iid);
	ASSERT_TRUE (native);
	LOGFONTW back {};
	EXPECT_EQ (native->getLogFont (&back), kResultOk);
	EXPECT_EQ (back.lfHeight, -16);
	EXPECT_EQ (back.lfWeight, FW_BOLD);
	// The underline is absent from the face's style but comes back here, so the face has to carry
	// it apart from the style.
	EXPECT_TRUE (back.lfUnderline);

	Owned<IFontFace> screenFont (static_cast<INativeGraphicsFactory*> (factory)->createFontFace (nullptr));
	EXPECT_TRUE (screenFont);
}

TEST_F (GdiPlusFonts, OnlyTrueTypeFilesAreRegistered)
{
	IFontCollection* fonts = factory->getFontCollection ();
	// The count before any registration is the baseline, and also the index at which the first
	// added family is expected.
	int32 installed = fonts->countFamilies ();
	TemporaryFolder temporary;
	std::filesystem::path folder (temporary.folder);
	{
		// A folder without ttf files adds nothing.
		std::FILE* text = std::fopen ((folder / "notes.txt").string ().c_str (), "w");
		ASSERT_NE (text, nullptr);
		std::fclose (text);
		// The content is a valid TrueType font, so its refusal shows that the extension decides
		// and not the data.
		std::filesystem::copy_file ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", folder / "font.otf");
		FNPath path = temporary.path ();
		Owned<FFileIterator> listing (nativeFileSystem->createIterator (&path, 0));
		ASSERT_TRUE (listing);
		EXPECT_EQ (fonts->registerFontFiles (listing), kResultFalse);
		EXPECT_EQ (fonts->countFamilies (), installed);
	}
	// The upper-case extension shows that the check ignores case. The folder is listed anew
	// afterwards, so that the listing includes this file.
	std::filesystem::copy_file ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", folder / "Private.TTF");
	FNPath path = temporary.path ();
	Owned<FFileIterator> listing (nativeFileSystem->createIterator (&path, 0));
	EXPECT_EQ (fonts->registerFontFiles (listing), kResultOk);
	ASSERT_EQ (fonts->countFamilies (), installed + 1);
	IFontDescription* added = fonts->getFamily (installed);
	EXPECT_EQ (textOf (added->getFamilyName ()), u"DejaVu Sans");
	// Still usable after the private collection is gone.
	Owned<IFontFace> face (added->createFontFace (12, 0));
	ASSERT_TRUE (face);
	double width = 0;
	EXPECT_EQ (face->getTextWidth (u"abc", &width), kResultOk);
	EXPECT_GT (width, 5);
}
