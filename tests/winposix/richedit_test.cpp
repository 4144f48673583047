// "RichEdit20W", which loading "Riched20" makes available: paragraphs of one
// character, undo and redo over several steps and their limit, searching in
// both directions, the selected text in both widths.

#include "window_fixture.h"

#include <richedit.h>

#include <string>

using namespace wintest;

namespace richedit_test {

class RichEditField : public WindowTest
{
protected:
	void SetUp () override
	{
		WindowTest::SetUp ();
		module = LoadLibraryW (u"Riched20");
		ASSERT_NE (module, nullptr);
		parent = createWindow ("parent", WS_POPUP | WS_VISIBLE, {100, 100, 500, 400});
		field = CreateWindowExW (0, RICHEDIT_CLASSW, u"", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 300, 200, parent,
		                         nullptr, nullptr, nullptr);
		ASSERT_NE (field, nullptr);
	}
	void TearDown () override
	{
		// The library's class goes with it: its windows first.
		DestroyWindow (field);
		FreeLibrary (module);
		WindowTest::TearDown ();
	}
	// The text with each line break as "\n": Windows gives them as "\r\n".
	std::u16string text ()
	{
		char16_t buffer[256];
		int n = GetWindowTextW (field, buffer, 256);
		std::u16string all (buffer, static_cast<size_t> (n)), out;
		for (size_t i = 0; i < all.size (); i++)
			if (!(all[i] == u'\r' && i + 1 < all.size () && all[i + 1] == u'\n'))
				out += all[i];
		return out;
	}
	LRESULT findFrom (LONG from, LONG to, const char16_t* what, WPARAM flags, CHARRANGE* match = nullptr)
	{
		FINDTEXTEXW find {{from, to}, asWCHAR (what), {-1, -1}};
		LRESULT at = SendMessageW (field, EM_FINDTEXTEXW, flags, reinterpret_cast<LPARAM> (&find));
		if (match)
			*match = find.chrgText;
		return at;
	}

	HMODULE module = nullptr;
	HWND parent = nullptr;
	HWND field = nullptr;
};

} // namespace richedit_test

using namespace richedit_test;

#ifndef _WIN32
// Stand-in only: missing modules.
TEST (RichEditModule, UnavailableLibraryLoadsNothing)
{
	winposix::testing::setModuleAvailable ("Riched20", false);
	EXPECT_EQ (LoadLibraryW (u"Riched20"), nullptr);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_MOD_NOT_FOUND));
	winposix::testing::setModuleAvailable ("Riched20", true);
	HMODULE module = LoadLibraryW (u"Riched20");
	ASSERT_NE (module, nullptr);
	WNDCLASSW info {};
	EXPECT_TRUE (GetClassInfoW (nullptr, RICHEDIT_CLASSW, &info));
	FreeLibrary (module);
}
#endif

TEST_F (RichEditField, LineBreaksCountOnceAndUndoKeepsItsLimit)
{
	SetWindowTextW (field, u"a\r\nb\rc");
	EXPECT_EQ (text (), u"a\nb\nc");
	EXPECT_EQ (SendMessageW (field, EM_LINEINDEX, 2, 0), 4);

	SendMessageW (field, EM_SETUNDOLIMIT, 2, 0);
	// Typing in a row may make one step: each key here is one of its own.
	SendMessageW (field, EM_SETSEL, 5, 5);
	for (char16_t c : std::u16string (u"xyz"))
	{
		SendMessageW (field, WM_CHAR, c, 0);
		SendMessageW (field, EM_STOPGROUPTYPING, 0, 0);
	}
	EXPECT_TRUE (SendMessageW (field, EM_UNDO, 0, 0));
	EXPECT_TRUE (SendMessageW (field, EM_UNDO, 0, 0));
	EXPECT_FALSE (SendMessageW (field, EM_UNDO, 0, 0)) << "only two steps are kept";
	EXPECT_EQ (text (), u"a\nb\ncx");
	EXPECT_TRUE (SendMessageW (field, EM_REDO, 0, 0));
	EXPECT_EQ (text (), u"a\nb\ncxy");
}

TEST_F (RichEditField, FindsForwardBackwardAndByWholeWord)
{
	SetWindowTextW (field, u"Cat cat concat cat");
	CHARRANGE match {};
	EXPECT_EQ (findFrom (1, -1, u"cat", FR_DOWN, &match), 4);
	EXPECT_EQ (match.cpMax, 7);
	EXPECT_EQ (findFrom (0, -1, u"cat", FR_DOWN | FR_MATCHCASE | FR_WHOLEWORD), 4);
	EXPECT_EQ (findFrom (5, -1, u"cat", FR_DOWN | FR_WHOLEWORD), 15) << "concat is no whole word";
	EXPECT_EQ (findFrom (14, 0, u"cat", 0), 11) << "backward from 14";
	EXPECT_EQ (findFrom (0, -1, u"dog", FR_DOWN), -1);
}

TEST_F (RichEditField, SelectedTextInBothWidths)
{
	SetWindowTextW (field, u"gr\u00FC\u00DFe");
	SendMessageW (field, EM_SETSEL, 1, 4);
	char16_t wide[8] = {};
	EXPECT_EQ (SendMessageW (field, EM_GETSELTEXT, 0, reinterpret_cast<LPARAM> (wide)), 3);
	EXPECT_EQ (std::u16string (wide), u"r\u00FC\u00DF");
#ifndef _WIN32
	// Sent through SendMessageA to a Unicode field: what comes back is not promised
	// (Wine gives the text wide).
	char narrow[8] = {};
	EXPECT_EQ (SendMessageA (field, EM_GETSELTEXT, 0, reinterpret_cast<LPARAM> (narrow)), 3);
	EXPECT_EQ (std::string (narrow), "r\xFC\xDF") << "code page 1252";
#endif
}
