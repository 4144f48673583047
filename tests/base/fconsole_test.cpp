/*
 * Drives the standard console and the console progress display on an emulated console, then checks
 * the characters, attributes and cursor left in its cells. The fixture puts up a fresh 80 by 25
 * console for each test; input () replaces it by one with preset input and so comes before the
 * FStdConsole is made. Plain writes show at once, while deferred ones wait in the global
 * gMessenger until deliver () is called.
 */
#include "base/fconsole.h"
#include "base/fmessage.h"
#include "base/fmessenger.h"

#include <windows.h>

#include <winposix/testing.h>

#include <gtest/gtest.h>

#include <string>

namespace {

const char16_t kBlock = 0x00DB;

// Each test runs on an emulated 80 x 25 console.
class ConsoleTest: public ::testing::Test
{
protected:
	void SetUp () override { winposix::testing::installConsole (80, 25, u""); }
	void TearDown () override
	{
		// Delivers what a test left posted while the emulated console still exists, so that
		// nothing is carried into the next test.
		gMessenger->deliver ();
		winposix::testing::removeConsole ();
	}
	void input (const char16_t* text) { winposix::testing::installConsole (80, 25, text); }
	static std::u16string row (int r) { return winposix::testing::consoleRow (r); }
	static WORD attr (int column, int r) { return winposix::testing::consoleAttribute (column, r); }
};

} // namespace

TEST (FConsoleColors, AttributesFromColorCodes)
{
	// The background gives the high hex digit and the foreground the low one: 7 on 1 is 0xF7, 1 on
	// 0 is 0x0F. The codes 27 and 400 both come out as digit 0.
	struct Case
	{
		uint32 foreground, background;
		uint16 attribute;
	} cases[] = {
	    {7, 0, 0x07}, {13, 0, 0x0C}, {7, 1, 0xF7}, {1, 0, 0x0F},
	    {16, 19, 0x9A}, {25, 24, 0x6E}, {27, 0, 0x00}, {400, 22, 0xD0},
	};
	winposix::testing::installConsole (80, 25, u"");
	for (const Case& c : cases)
	{
		FStdConsole console;
		console.setForeground (c.foreground);
		console.setBackground (c.background);
		EXPECT_EQ (console.getAttribute (), c.attribute) << c.foreground << " on " << c.background;
		console.swapColors ();
		EXPECT_EQ (console.getForeground (), c.background);
	}
	winposix::testing::removeConsole ();
}

TEST_F (ConsoleTest, WriteColoursTheCellsWritten)
{
	FStdConsole console;
	EXPECT_TRUE (console.isValid ());
	EXPECT_EQ (console.write (u""), 0);
	console.setForeground (13);
	EXPECT_EQ (console.write (u"hi"), 2);
	console.setForeground (7);
	// The count includes the newline: "42-x" and the line end make 5.
	EXPECT_EQ (console.print (u"%d-%s\n", 42, u"x"), 5);
	EXPECT_EQ (row (0), u"hi42-x");
	EXPECT_EQ (attr (0, 0), 0x0C);
	EXPECT_EQ (attr (1, 0), 0x0C);
	// Changing the colour affects later writes only; the cells of "hi" keep theirs.
	EXPECT_EQ (attr (2, 0), 0x07);
	UPoint cursor;
	console.getCursorPosition (cursor);
	EXPECT_EQ (cursor, UPoint (0, 1));
	UPoint size;
	EXPECT_EQ (console.getSize (size), UPoint (80, 25));
}

TEST_F (ConsoleTest, ClearLineAndScreen)
{
	FStdConsole console;
	console.write (u"first\nsecond\n");
	console.clearLine (0);
	EXPECT_EQ (row (0), u"");
	EXPECT_EQ (row (1), u"second");
	UPoint cursor;
	// Clearing a line also moves the cursor to its start, here from row 2 back to row 0.
	EXPECT_EQ (console.getCursorPosition (cursor), UPoint (0, 0));
	console.setBackground (18);
	console.clearScreen ();
	EXPECT_EQ (row (1), u"");
	// The very last cell is checked, so the new background has to reach the whole screen.
	EXPECT_EQ (attr (79, 24), 0x17);
}

TEST_F (ConsoleTest, CursorShapeAndVisibility)
{
	FStdConsole console;
	EXPECT_TRUE (console.isCursorVisible ());
	console.showCursor (false);
	EXPECT_FALSE (console.isCursorVisible ());
	console.showCursor (true);

	HANDLE out = GetStdHandle (STD_OUTPUT_HANDLE);
	CONSOLE_CURSOR_INFO info {};
	// The size is the percentage of the cell that the cursor fills. Codes 1 and 3 give the same
	// shape, and code 0 gives the smallest size the system accepts.
	for (auto [code, expected] : {std::pair<uint32, DWORD> {1, 50}, {3, 50}, {0, 1}, {2, 100}})
	{
		console.setCursorSize (code);
		ASSERT_TRUE (GetConsoleCursorInfo (out, &info));
		EXPECT_EQ (info.dwSize, expected) << "code " << code;
	}
}

TEST_F (ConsoleTest, ReadLineEatsCarriageReturnAndLineFeed)
{
	input (u"abc\r\nxy");
	FStdConsole console;
	String line;
	// The count leaves out the line end, but both of its characters are consumed; otherwise the
	// next line would start with the line feed.
	EXPECT_EQ (console.readLine (line), 3);
	EXPECT_EQ (std::u16string (line.text16 ()), u"abc");
	// The input ends without a carriage return: the line ends there.
	EXPECT_EQ (console.readLine (line), 2);
	EXPECT_EQ (std::u16string (line.text16 ()), u"xy");
	EXPECT_EQ (console.readLine (line), 0);
	EXPECT_EQ (console.readChar (), 0);
}

TEST_F (ConsoleTest, WithoutStandardHandlesNothingHappens)
{
	// The handles are missing only while the console is constructed. It stays without them
	// although they are back before the first call.
	winposix::testing::setStdHandlesAvailable (false);
	FStdConsole console;
	winposix::testing::setStdHandlesAvailable (true);
	EXPECT_EQ (console.write (u"text"), 0);
	EXPECT_EQ (console.print (u"%d", 5), 0);
	EXPECT_EQ (console.readChar (), 0);
	// Starts with other values, so the zero size below cannot be a leftover.
	UPoint p (3, 4);
	EXPECT_EQ (console.getSize (p), UPoint (0, 0));
	EXPECT_FALSE (console.isCursorVisible ());
	EXPECT_EQ (row (0), u"");
}

TEST_F (ConsoleTest, DeferredWritesWaitForDelivery)
{
	FStdConsole console;
	console.writeDeferred (u"");
	// An empty text posts no message at all.
	EXPECT_FALSE (gMessenger->hasPosted (static_cast<CmObject*> (&console)));
	console.writeDeferred (u"one ");
	// write8 is deferred too, and delivery keeps the order of the two texts.
	EXPECT_EQ (console.write8 ("two"), kResultOk);
	EXPECT_EQ (row (0), u"");
	gMessenger->deliver ();
	EXPECT_EQ (row (0), u"one two");
}

TEST_F (ConsoleTest, DeferredWriteWithoutMessengerIsImmediate)
{
	FStdConsole console;
	FMessenger* saved = gMessenger;
	gMessenger = nullptr;
	console.writeDeferred (u"now");
	// Has to be restored before the test ends, because the tear-down calls deliver () through it.
	gMessenger = saved;
	EXPECT_EQ (row (0), u"now");
}

TEST_F (ConsoleTest, DeferredWriteDroppedWithItsConsole)
{
	FStdConsole* console = new FStdConsole;
	console->writeDeferred (u"never");
	EXPECT_TRUE (gMessenger->hasPosted (static_cast<CmObject*> (console)));
	// Releasing the console must also drop its pending message, or the delivery below would reach
	// a deleted object.
	console->release ();
	gMessenger->deliver ();
	EXPECT_EQ (row (0), u"");
}

TEST_F (ConsoleTest, DeferWriteMessageWithoutTextIsRefused)
{
	FStdConsole console;
	FMessage message ("DeferWrite");
	// -1 marks a known message that lacks its text; 0 below marks a message the console does not
	// handle.
	EXPECT_EQ (console.handleMessage (&message), -1);
	FMessage other ("Other");
	EXPECT_EQ (console.handleMessage (&other), 0);
}

TEST_F (ConsoleTest, ProgressBarOnEightyColumns)
{
	FStdConsole console;
	console.write (u"\n\n");
	FConsoleProgress progress (&console, FConsoleProgress::kBar, "Copy");
	progress.begin ();
	// At 0 % the bar is empty and the percentage stands in normal colours.
	EXPECT_EQ (row (2), std::u16string (36, u' ') + u"0.00 %");
	EXPECT_EQ (attr (36, 2), 0x07);

	progress.setValue (50);
	// The percentage starts at column 36 whatever its length: 36 cells, the 8 characters of
	// "100.00 %" and 36 more fill the 80 columns. At 50 % its seven characters, columns 36 to 42,
	// stand in swapped colours.
	EXPECT_EQ (row (2), std::u16string (36, kBlock) + u"50.00 %");
	EXPECT_EQ (attr (35, 2), 0x07);
	EXPECT_EQ (attr (36, 2), 0x70);
	EXPECT_EQ (attr (42, 2), 0x70);
	// Drawing in swapped colours must not leave them set on the console.
	EXPECT_EQ (console.getForeground (), 7u);

	progress.end ();
	EXPECT_EQ (progress.getValue (), 100);
	EXPECT_EQ (row (2), std::u16string (36, kBlock) + u"100.00 %" + std::u16string (36, kBlock));
}

TEST_F (ConsoleTest, ProgressTextLine)
{
	FStdConsole console;
	FConsoleProgress progress (&console, FConsoleProgress::kText, "Upload");
	progress.setValue (25);
	progress.setText (u"track.wav");
	EXPECT_EQ (row (0), u"(25.00 %) Upload track.wav...");
	// 25 + 100 is held at the maximum of 100.
	progress.addValue (100);
	EXPECT_EQ (row (0), u"(100.00 %) Upload track.wav...");
}

TEST_F (ConsoleTest, ProgressRangeComesFromTheBase)
{
	FStdConsole console;
	FConsoleProgress progress (&console, FConsoleProgress::kText, "Copy");
	ProgressReporter& base = progress;
	base.setMinimum (100);
	base.setMaximum (500);
	progress.setValue (200);
	// The share of the range counts: (200 - 100) / (500 - 100) is 25 %.
	EXPECT_EQ (row (0), u"(25.00 %) Copy ...");
	progress.setValue (900);
	EXPECT_EQ (progress.getValue (), 500) << "kept within the range";
	EXPECT_EQ (row (0), u"(100.00 %) Copy ...");
}

TEST_F (ConsoleTest, SpinnerTurnsInOneCell)
{
	FStdConsole console;
	console.write (u"wait: ");
	FConsoleProgress progress (&console, FConsoleProgress::kSpinner, "");
	std::u16string seen;
	for (int i = 0; i < 5; i++)
	{
		progress.setValue (i);
		seen += winposix::testing::consoleChar (6, 0);
	}
	// Four signs take turns, so the fifth value shows the first again, still in column 6 behind
	// "wait: ".
	EXPECT_EQ (seen, u"|/-\\|");
	EXPECT_EQ (row (0), u"wait: |");
}

TEST_F (ConsoleTest, UnbalancedEndDoesNotDraw)
{
	FStdConsole console;
	FConsoleProgress progress (&console, FConsoleProgress::kText, "T");
	progress.end ();
	// An end without a begin takes the count to -1, and the next begin only brings it back to 0,
	// so neither draws.
	EXPECT_EQ (progress.getNestingCount (), -1);
	progress.begin ();
	EXPECT_EQ (progress.getNestingCount (), 0);
	EXPECT_EQ (row (0), u"");
}
