// The font selector through the system's font chooser, answered by the
// stand-in's scripted dialog, over the default graphics engine.

#include "gui/os/win/nativefontchooser.h"

#include "gui/dialogs/ufontselector.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/udrawdevice.h"
#include "gui/draw/ufont.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <commdlg.h>
#include "winposix/testing.h"

#include <string>

namespace nativefontchooser_test {

namespace wt = winposix::testing;

// The length is counted plus one, so the terminating zero is copied as well. lfFaceName holds
// LF_FACESIZE (32) characters, so a name may have at most 31.
LOGFONTW logFontNamed (const char16_t* name, LONG height)
{
	LOGFONTW font {};
	// A negative height such as -20 asks for the height of the characters themselves, not of the
	// line cell.
	font.lfHeight = height;
	font.lfWeight = 700;
	std::char_traits<char16_t>::copy (font.lfFaceName, name, std::char_traits<char16_t>::length (name) + 1);
	return font;
}

// The scripted answers and the recorded requests outlive a test, so they are cleared before and
// after each one. The counts of one request below rest on that.
class FontChooserTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		ASSERT_NE (getGraphicsFactory (), nullptr);
		wt::clearFontDialogs ();
	}
	void TearDown () override { wt::clearFontDialogs (); }
};

} // namespace nativefontchooser_test

using namespace nativefontchooser_test;

TEST_F (FontChooserTest, ChosenFontAndColourReplaceTheSelectorsFont)
{
	UFont start (u"Arial", 12, 0, 0, 1.0f);
	start.setColor (UColor (0xFF102030u));
	UFontSelector selector (start);
	// RGB keeps red in the lowest byte, so this colour is 0x00CCBBAA, while getARGB has red above
	// green and blue. The check for 0xAABBCC therefore fails if the channels are passed on
	// unswapped.
	wt::scriptFontDialog ({true, logFontNamed (u"Courier New", -20), RGB (0xAA, 0xBB, 0xCC)});
	ASSERT_TRUE (selector.run ());
	EXPECT_EQ (selector.getFont ().getColor ().getARGB () & 0xFFFFFF, 0xAABBCCu);
	ASSERT_NE (selector.getFont ().getPlatformFace (), nullptr) << "a face of the engine for the chosen font";
	EXPECT_FALSE (selector.getFont ().getName ().isEmpty ());

	std::vector<wt::FontDialogRequest> requests = wt::fontDialogRequests ();
	ASSERT_EQ (requests.size (), 1u);
	EXPECT_EQ (requests[0].flags, DWORD (CF_SCREENFONTS | CF_EFFECTS | CF_NOSCRIPTSEL | CF_INITTOLOGFONTSTRUCT));
	EXPECT_EQ (requests[0].structSize, sizeof (CHOOSEFONTW));
	EXPECT_EQ (requests[0].initialColor, RGB (0x10, 0x20, 0x30));
	EXPECT_NE (requests[0].initialFont.lfFaceName[0], 0) << "the font's own description starts the dialog";
}

TEST_F (FontChooserTest, CancelKeepsTheFontAndAnUnnamedFontStartsEmpty)
{
	// No dialog is scripted here, so run comes back false as for a cancel, but the request is
	// still recorded.
	UFontSelector selector;
	selector.getFont ().setColor (UColor (0xFF0000FFu));
	EXPECT_FALSE (selector.run ());
	EXPECT_EQ (selector.getFont ().getColor ().getARGB () & 0xFFFFFF, 0x0000FFu);
	EXPECT_TRUE (selector.getFont ().getName ().isEmpty ());
	std::vector<wt::FontDialogRequest> requests = wt::fontDialogRequests ();
	ASSERT_EQ (requests.size (), 1u);
	// Without a name there is no description to start from, so the flag must be missing. The
	// colour is handed over all the same.
	EXPECT_EQ (requests[0].flags & CF_INITTOLOGFONTSTRUCT, 0u);
	EXPECT_EQ (requests[0].initialColor, RGB (0, 0, 0xFF));
}
