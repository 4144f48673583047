/*
 * Checks the console calls in two settings: on an installed console of a few cells, whose rows and
 * attributes the tests read back, and on plain standard streams without a console. Tests of the
 * first kind install a console of known size, write or fill through the output handle and remove
 * the console at the end. Tests of the second kind depend on what standard input and output are,
 * so input is replaced by a pipe for the length of a scope. Console, handles and descriptors
 * belong to the whole process, so each change is undone for the next test.
 */
#include <windows.h>
#include <winposix/testing.h>

#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

namespace console_test {

namespace {

// Returns the number of UTF-16 units the console says it took.
DWORD writeText (const std::u16string& text)
{
	DWORD written = 0;
	EXPECT_TRUE (WriteConsoleW (GetStdHandle (STD_OUTPUT_HANDLE), text.data (), DWORD (text.size ()), &written, nullptr));
	return written;
}

COORD cursor ()
{
	CONSOLE_SCREEN_BUFFER_INFO info {};
	EXPECT_TRUE (GetConsoleScreenBufferInfo (GetStdHandle (STD_OUTPUT_HANDLE), &info));
	return info.dwCursorPosition;
}

// Moves standard input onto a pipe holding the given bytes for one scope.
struct PipedInput
{
	// The bytes are written before anybody reads, so they must fit into the pipe's buffer. Closing
	// the write end lets the reader reach the end of input instead of waiting for more.
	explicit PipedInput (const std::string& bytes)
	{
		int fds[2];
		EXPECT_EQ (pipe (fds), 0);
		EXPECT_EQ (write (fds[1], bytes.data (), bytes.size ()), ssize_t (bytes.size ()));
		close (fds[1]);
		saved = dup (0);
		dup2 (fds[0], 0);
		close (fds[0]);
	}
	~PipedInput ()
	{
		dup2 (saved, 0);
		close (saved);
	}
	// A duplicate of the original standard input, kept so that the destructor can put it back.
	int saved;
};

} // namespace

TEST (Console, StandardHandlesAreStable)
{
	HANDLE out = GetStdHandle (STD_OUTPUT_HANDLE);
	EXPECT_NE (out, nullptr);
	EXPECT_EQ (GetStdHandle (STD_OUTPUT_HANDLE), out);
	EXPECT_NE (GetStdHandle (STD_INPUT_HANDLE), out);
	// An unknown number is an error and gives INVALID_HANDLE_VALUE; a process without standard
	// handles gets null.
	EXPECT_EQ (GetStdHandle (12345), INVALID_HANDLE_VALUE);
	winposix::testing::setStdHandlesAvailable (false);
	EXPECT_EQ (GetStdHandle (STD_INPUT_HANDLE), nullptr);
	winposix::testing::setStdHandlesAvailable (true);
}

TEST (Console, TextWrapsAndTheBufferScrolls)
{
	winposix::testing::installConsole (4, 3, u"");
	EXPECT_EQ (writeText (u"abcdef"), 6u);
	EXPECT_EQ (winposix::testing::consoleRow (0), u"abcd");
	EXPECT_EQ (winposix::testing::consoleRow (1), u"ef");
	EXPECT_EQ (cursor ().X, 2);
	// The line end moves to the last row, where "1" goes. Each further line feed scrolls by one
	// row and starts at column 0, so "abcd" and "ef" leave the buffer.
	writeText (u"\r\n1\n2\n3");
	EXPECT_EQ (winposix::testing::consoleRow (0), u"1");
	EXPECT_EQ (winposix::testing::consoleRow (1), u"2");
	EXPECT_EQ (winposix::testing::consoleRow (2), u"3");
	winposix::testing::removeConsole ();
}

TEST (Console, FillsStopAtTheEndOfTheBuffer)
{
	winposix::testing::installConsole (4, 2, u"");
	HANDLE out = GetStdHandle (STD_OUTPUT_HANDLE);
	DWORD done = 0;
	// Starting at column 2 of the last row of a 4 by 2 buffer, only two of the 100 cells exist.
	EXPECT_TRUE (FillConsoleOutputCharacterW (out, u'x', 100, COORD {2, 1}, &done));
	EXPECT_EQ (done, 2u);
	// Three cells from the end of row 0 run on into columns 0 and 1 of row 1, so column 2 there
	// keeps 0x07.
	EXPECT_TRUE (FillConsoleOutputAttribute (out, 0x1F, 3, COORD {3, 0}, &done));
	EXPECT_EQ (winposix::testing::consoleRow (1), u"  xx");
	EXPECT_EQ (winposix::testing::consoleAttribute (3, 0), 0x1F);
	EXPECT_EQ (winposix::testing::consoleAttribute (1, 1), 0x1F);
	EXPECT_EQ (winposix::testing::consoleAttribute (2, 1), 0x07);
	EXPECT_FALSE (FillConsoleOutputAttribute (out, 0, 1, COORD {4, 0}, &done));
	EXPECT_FALSE (SetConsoleCursorPosition (out, COORD {0, 2}));
	// A cursor size of 0 is outside the valid 1 to 100 per cent.
	CONSOLE_CURSOR_INFO bad {0, TRUE};
	EXPECT_FALSE (SetConsoleCursorInfo (out, &bad));
	winposix::testing::removeConsole ();
}

TEST (Console, StreamInputArrivesAsConsoleLines)
{
	// Without a console the stream is read; a line feed arrives as CR LF, and
	// CR LF in the stream stays one line end.
	PipedInput piped ("ab\nc\r\n\xC3\xA9");
	HANDLE in = GetStdHandle (STD_INPUT_HANDLE);
	char16_t buffer[16];
	DWORD read = 0;
	ASSERT_TRUE (ReadConsoleW (in, buffer, 16, &read, nullptr));
	EXPECT_EQ (std::u16string (buffer, read), u"ab\r\n");
	ASSERT_TRUE (ReadConsoleW (in, buffer, 16, &read, nullptr));
	EXPECT_EQ (std::u16string (buffer, read), u"c\r\n");
	ASSERT_TRUE (ReadConsoleW (in, buffer, 16, &read, nullptr));
	// The last line has no line end and arrives without one; its two UTF-8 bytes become one
	// character.
	EXPECT_EQ (std::u16string (buffer, read), u"\u00E9");
	EXPECT_FALSE (ReadConsoleW (in, buffer, 16, &read, nullptr));
	EXPECT_EQ (read, 0u);
}

TEST (Console, StreamOutputHasNoScreenBuffer)
{
	if (isatty (1))
		GTEST_SKIP () << "standard output is a terminal here";
	CONSOLE_SCREEN_BUFFER_INFO info {};
	EXPECT_FALSE (GetConsoleScreenBufferInfo (GetStdHandle (STD_OUTPUT_HANDLE), &info));
	DWORD read = 0;
	char16_t c;
	// Each handle works in its own direction only.
	EXPECT_FALSE (WriteConsoleW (GetStdHandle (STD_INPUT_HANDLE), u"x", 1, &read, nullptr));
	EXPECT_FALSE (ReadConsoleW (GetStdHandle (STD_OUTPUT_HANDLE), &c, 1, &read, nullptr));
}

} // namespace console_test
