/*
 * Exercises the viewer that shows a stream as lines of text, its keyword list, and the controller
 * that opens and saves files for it. The drawing tests use a device that records each piece of
 * text with its place and colour, so that layout can be compared as numbers. The controller tests
 * work on real files in a temporary folder: a test scripts the file dialog's answer, presses a
 * command through its value, and then looks at the files, the window title, the dialog requests or
 * the recorded alerts. Scripts have to be set before the press, since the command asks for its
 * file within that call.
 */
#include "gui/views/utextstreamviewer.h"

#include "savefaults.h"
#include "../dialogs/alertrecorder.h"

#include "base/fmemorystream.h"
#include "base/fupdatehandler.h"
#include "collect/cmtmpstring.h"
#include "base/fmessage.h"
#include "gui/app/udesktop.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/draw/uphysicaldrawdevice.h"
#include "gui/draw/uscheme.h"
#include "gui/skin/uiviewelement.h"
#include "gui/views/uscrollview.h"
#include "storage/ffilesystem.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/tempfolder.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <windows.h>
#include <winposix/testing.h>

#include <string>
#include <utility>
#include <vector>

namespace textstreamviewer_test {

namespace wt = winposix::testing;

// With one fixed width, every expected x is a multiple of 7 and does not depend on the fonts
// installed.
constexpr int32 kCharWidth = 7;

// Notes every text drawn at a point, with the colour of its font; every
// character is kCharWidth wide.
class TokenDevice: public UPhysicalDrawDevice
{
public:
	struct Token
	{
		std::u16string text;
		int32 x;
		int32 y;
		UColor color;
	};

	void setFont (const UFont& newFont) override
	{
		UPhysicalDrawDevice::setFont (newFont);
		// drawString is given no colour, so the font set last is kept to take the colour from.
		current = newFont;
	}
	void drawString (const char16* text, const UPoint& at) override
	{
		tokens.push_back ({text, at.point.x, at.point.y, current.getColor ()});
	}
	int32 getStringWidth (const char16* text) override
	{
		// Counts UTF-16 units, which equals characters for the texts used here.
		return kCharWidth * static_cast<int32> (std::u16string (text).size ());
	}

	UFont current;
	std::vector<Token> tokens;
};

FMemoryStream* memoryStream (const std::string& bytes)
{
	auto* stream = new FMemoryStream;
	stream->writeRaw (bytes.data (), static_cast<int64> (bytes.size ()));
	// Writing leaves the position at the end; a reader going on from there would find nothing. The
	// caller owns the stream returned.
	stream->rewind ();
	return stream;
}

std::vector<int64> lineStartsOf (const UTextStreamViewer& viewer)
{
	std::vector<int64> starts;
	for (int64 i = 0; i < viewer.countLines (); i++)
		starts.push_back (viewer.getLineStart (i));
	return starts;
}

class ViewerTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		scheme = new UScheme;
		UScheme::setMainScheme (scheme);
		device = new TokenDevice;
		window.setDrawDevice (device);
	}
	void TearDown () override
	{
		// The views go while the device and the scheme they draw with still exist. After that the
		// device is taken off the window, and the scheme out of its global place, before the
		// fixture's own references are released.
		window.removeAllViews ();
		window.setDrawDevice (nullptr);
		device->release ();
		UScheme::setMainScheme (nullptr);
		scheme->release ();
	}

	// A viewer of the bytes in the window, drawn whole.
	UTextStreamViewer* shown (const std::string& bytes, UKeywordList* keywords = nullptr)
	{
		FMemoryStream* stream = memoryStream (bytes);
		auto* viewer = new UTextStreamViewer (URect (0, 0, 300, 200), stream);
		// The viewer holds a reference of its own, so the one from memoryStream can go at once.
		stream->release ();
		viewer->setKeywords (keywords);
		window.addView (viewer);
		// Cleared right before drawing, so that the record holds this one pass and the tests can
		// count its tokens exactly.
		device->tokens.clear ();
		viewer->passRectToSubviews (URect (0, 0, 300, 200));
		return viewer;
	}

	UScheme* scheme = nullptr;
	TokenDevice* device = nullptr;
	UWindow window;
};

TEST (UTextStreamViewer, LinesStartAfterEachBreakOfCrLfOrTheirPairs)
{
	struct Case
	{
		const char* name;
		std::string bytes;
		// Offsets of the first byte of each line. Two different break bytes in a row are one
		// break, two equal ones are two: in "a CR LF b" the b starts at 3 as the second line,
		// while "a CR CR b" has an empty line at 2 before it.
		std::vector<int64> starts;
	};
	// An empty stream still has its one line at 0. A break at the very end opens no further line:
	// "ab CR LF cd CR LF" is 8 bytes long, and offset 8 is not listed.
	const Case cases[] = {
	    {"empty stream", "", {0}},
	    {"a CR LF b", "a\r\nb", {0, 3}},
	    {"a LF CR b", "a\n\rb", {0, 3}},
	    {"a CR CR b", "a\r\rb", {0, 2, 3}},
	    {"a LF LF b", "a\n\nb", {0, 2, 3}},
	    {"a CR b", "a\rb", {0, 2}},
	    {"ending with CR LF", "ab\r\ncd\r\n", {0, 4}},
	    {"ending with CR CR", "ab\r\r", {0, 3}},
	    {"CR LF CR LF", "a\r\n\r\nb", {0, 3, 5}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		FMemoryStream* stream = memoryStream (c.bytes);
		UTextStreamViewer viewer (URect (0, 0, 100, 100), stream);
		EXPECT_EQ (lineStartsOf (viewer), c.starts);
		stream->release ();
	}
}

TEST (UTextStreamViewer, EmptyStreamIsTwoLinesHighWithoutParent)
{
	FMemoryStream* stream = memoryStream ("");
	UTextStreamViewer viewer (URect (0, 0, 100, 100), stream);
	stream->release ();
	ASSERT_EQ (viewer.countLines (), 1);
	viewer.updateSize ();
	// One line and one spare line of 14 pixels each give 28. With no parent to fill, the width is
	// the viewer's own wanted width.
	EXPECT_EQ (viewer.getFrame ().rect.getHeight (), (1 + 1) * 14);
	EXPECT_EQ (viewer.getFrame ().rect.getWidth (), UTextStreamViewer::kWantedWidth);
}

// A line count and a pixel height past what an int32 holds stop at the
// largest coordinate rather than wrapping round to a negative height.
TEST (UTextStreamViewer, TallFilesStopAtTheLargestCoordinate)
{
	const struct
	{
		// 64 bits wide, because two of the cases have more lines than an int32 can hold.
		int64 lines;
		int32 lineHeight;
		int32 height;
	} cases[] = {
	    {0, 12, 0},
	    {3, 12, 36},
	    {178956970, 12, 2147483640},    // the last count that fits
	    {178956971, 12, INT32_MAX},     // 2147483652 pixels
	    {180000000, 12, INT32_MAX},
	    {(int64 (1) << 31) + 5, 1, INT32_MAX},  // more lines than an int32 counts
	    {(int64 (1) << 32) + 3, 12, INT32_MAX},  // wraps to 36 in 32 bits
	    {-1, 12, 0},
	};
	// The results stay between 0 and INT32_MAX: a negative count gives 0 just as an empty file
	// does, and a product too large gives the maximum.
	for (const auto& c : cases)
		EXPECT_EQ (UTextStreamViewer::heightOfLines (c.lines, c.lineHeight), c.height) << c.lines;
}

TEST (UTextStreamViewer, ParentSizeIsTheLeastSize)
{
	FMemoryStream* stream = memoryStream ("a\nb\nc");
	auto* viewer = new UTextStreamViewer (URect (0, 0, 100, 100), stream);
	stream->release ();
	UView parent (URect (0, 0, 3000, 500), nullptr);
	parent.addView (viewer);
	viewer->updateSize ();
	// Three lines and the spare one need only 4 * 14 = 56 pixels, so the parent's 500 decides; the
	// width follows the parent's 3000 in the same way.
	EXPECT_EQ (viewer->getFrame ().rect.getHeight (), 500);
	EXPECT_EQ (viewer->getFrame ().rect.getWidth (), 3000);
}

TEST_F (ViewerTest, LettersAndDigitsAreTokensAndKeywordsAreBlue)
{
	auto* keywords = new UKeywordList;
	keywords->addKeyword ("abc");
	shown ("abc123 ABC", keywords);
	keywords->release ();

	const int32 x0 = kCharWidth;  // an indent of one blank
	// "abc123" is cut where letters turn into digits, and the blank ends the second piece, which
	// makes three tokens. The keyword is compared with a token, so "abc" is found although digits
	// follow it directly.
	ASSERT_EQ (device->tokens.size (), 3u);
	EXPECT_EQ (device->tokens[0].text, u"abc");
	EXPECT_EQ (device->tokens[0].x, x0);
	EXPECT_EQ (device->tokens[0].y, 14);
	EXPECT_EQ (device->tokens[0].color, UColor (18));
	EXPECT_EQ (device->tokens[1].text, u"123");
	// The second token starts right behind the first: 7 + 3 * 7 = 28.
	EXPECT_EQ (device->tokens[1].x, x0 + 3 * kCharWidth);
	// The ordinary text colour is read from a font built here, so the check does not write down a
	// colour of its own.
	EXPECT_EQ (device->tokens[1].color, UFont (3, 14, 0, 0, 1.0f).getColor ());
	EXPECT_EQ (device->tokens[2].text, u"ABC") << "keywords are compared with case";
	EXPECT_NE (device->tokens[2].color, UColor (18));
}

TEST_F (ViewerTest, ByteAboveC0KeepsTheWordOneToken)
{
	// The s behind the escape is no hex digit, so \xE9 stays a single byte. If that byte were not
	// counted as a letter, the word would fall into several tokens.
	shown ("caf\xE9s 1.5");
	ASSERT_EQ (device->tokens.size (), 2u);
	EXPECT_EQ (device->tokens[0].text, u"caf\u00E9s") << "shown in the system code page";
	EXPECT_EQ (device->tokens[1].text, u"1.5") << "digits and punctuation are one class";
}

TEST_F (ViewerTest, TabsAndBlanksAdvanceByBlankWidths)
{
	struct Case
	{
		const char* name;
		std::string bytes;
		// The gap between the two letters in widths of a blank. A control byte takes no room, yet
		// it still parts the text into two tokens.
		int32 blanks;
	};
	// The last literal is written in two parts because b is a hex digit and would otherwise be
	// read as part of the escape.
	const Case cases[] = {
	    {"a tab", "a\tb", 4},
	    {"two blanks", "a  b", 2},
	    {"a control byte", "a\x01" "b", 0},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		// shown adds another viewer to the same window each time, so the one of the case before is
		// removed first.
		window.removeAllViews ();
		shown (c.bytes);
		ASSERT_EQ (device->tokens.size (), 2u);
		// The indent, the letter a and then the gap: for the tab 7 + 7 + 4 * 7 = 42.
		EXPECT_EQ (device->tokens[1].x, kCharWidth + kCharWidth + c.blanks * kCharWidth);
	}
}

TEST_F (ViewerTest, EachLineDrawnOneLineHeightLower)
{
	shown ("one\r\ntwo\rthree");
	ASSERT_EQ (device->tokens.size (), 3u);
	// The y of a line is its number plus one times the line height of 14, whichever kind of break
	// came before it.
	EXPECT_EQ (device->tokens[0].y, 14);
	EXPECT_EQ (device->tokens[1].y, 28);
	EXPECT_EQ (device->tokens[2].text, u"three");
	EXPECT_EQ (device->tokens[2].y, 42);
}

// With a tall font a few dozen lines reach past the largest coordinate: the
// viewer's height and the lines drawn near its bottom stop there, rather
// than wrapping round to a negative height and lines drawn far above.
TEST_F (ViewerTest, ATallFontStopsAtTheLargestCoordinate)
{
	std::string text;
	for (int line = 0; line < 30; line++)
		text += std::to_string (line) + "\n";
	UTextStreamViewer* viewer = shown (text);
	const int32 lineHeight = 100000000;  // 31 lines: 3.1e9 pixels
	// A copy of the viewer's font with a new height, which the viewer also takes as its line
	// height.
	viewer->setFont (UFont (&viewer->getFont (), lineHeight));
	viewer->updateSize ();
	EXPECT_EQ (viewer->getFrame ().rect.top, 0);
	EXPECT_EQ (viewer->getFrame ().rect.bottom, INT32_MAX);

	device->tokens.clear ();
	viewer->passRectToSubviews (URect (0, 2000000000, 300, INT32_MAX));
	std::vector<std::pair<std::u16string, int32>> drawn;
	for (const auto& token : device->tokens)
		drawn.emplace_back (token.text, token.y);
	// Line 21 would stand at 2.2e9, past the largest coordinate.
	EXPECT_EQ (drawn, (std::vector<std::pair<std::u16string, int32>> {{u"19", 2000000000}, {u"20", 2100000000}}));
}

TEST_F (ViewerTest, ALongLineWidensTheViewer)
{
	auto* viewer = shown (std::string (500, 'x'));
	// 500 letters without a break are one line: the indent of 7 and 3500 for the text make 3507
	// pixels, far beyond the 300 the viewer was made with.
	EXPECT_EQ (viewer->getWidth (), kCharWidth + 500 * kCharWidth);
}

TEST (UTextStreamViewer, FindSearchesFromTheStartLineOn)
{
	FMemoryStream* stream = memoryStream ("0\n1\n2\nneedle\n4\n5\n6\nNEEDLE");
	UTextStreamViewer viewer (URect (0, 0, 100, 100), stream);
	stream->release ();
	EXPECT_TRUE (viewer.find ("needle", 0));
	EXPECT_TRUE (viewer.find ("needle", 3));
	EXPECT_FALSE (viewer.find ("needle", 5)) << "line 3 lies before the start";
	EXPECT_FALSE (viewer.find ("needle", 4)) << "case counts";
	EXPECT_TRUE (viewer.find ("NEEDLE", 5));
	// A viewer without a stream has no text to look through and answers false.
	UTextStreamViewer empty (URect (0, 0, 100, 100), nullptr);
	EXPECT_FALSE (empty.find ("needle", 0));
}

TEST (UKeywordList, LooksUpWithoutCopyingAndWithCase)
{
	// The null marks the end of the array, since the constructor is given no count.
	const char8* words[] = {"begin", "end", nullptr};
	UKeywordList keywords (words);
	EXPECT_TRUE (keywords.contains ("begin"));
	EXPECT_TRUE (keywords.contains ("end"));
	EXPECT_FALSE (keywords.contains ("End"));
	// The start of a keyword is no match; the whole word has to agree.
	EXPECT_FALSE (keywords.contains ("beg"));
	EXPECT_FALSE (keywords.contains (nullptr));
	UKeywordList copy (keywords);
	EXPECT_TRUE (copy.contains ("end"));

	std::string text = "borrowed";
	{
		// Uses the characters of text without copying them, so text must outlive it. The inner
		// block ends its life before text is compared, which also covers what its destructor does.
		CmTmpString borrowed (text.c_str ());
		CmString owned ("borrowed");
		EXPECT_TRUE (owned.isEqual (&borrowed));
		// Equal strings must hash alike whichever class holds them, or a lookup with a borrowed
		// string would miss a stored one.
		EXPECT_EQ (owned.hash (20), borrowed.hash (20));
	}
	EXPECT_EQ (text, "borrowed") << "the borrowed text is left alone";
}

//------------------------------------------------------------------------------
// The file commands

class TextEditControllerTest: public TempFolder
{
protected:
	void SetUp () override
	{
		TempFolder::SetUp ();
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		// Scripted answers and recorded requests outlast a test, so they are cleared before and
		// after each one.
		wt::clearFileDialogs ();
	}
	void TearDown () override
	{
		wt::clearFileDialogs ();
		TempFolder::TearDown ();
	}

	// Read, letting others read and write (mode 5 lets nobody write).
	FStream* openShown (const std::string& relative, int32 mode = kOpenRead | kOpenShareRead | kOpenShareWrite)
	{
		// The stream keeps the path.
		auto* path = new FNPath (win (relative).c_str (), FPath::kFile);
		// The default mode shares reading and writing, so that the file can be opened again while
		// it is shown. Callers check the result for null before they use it.
		FStream* stream = nativeFileSystem->openStream (path, mode, nullptr);
		path->release ();
		return stream;
	}
	static void press (UTextEditController& controller, int32 tag)
	{
		// Each command is a value found by its tag. Setting it with an edit runs the command
		// before the call returns, so the tests can look at the outcome straight away.
		controller.findValue (tag)->setIntAndEdit (1);
	}
};

TEST_F (TextEditControllerTest, SaveWithoutStreamAsksNothing)
{
	auto* controller = new UTextEditController (nullptr);
	press (*controller, UTextEditController::kSaveFileTag);
	// With nothing to save, the command ends before it asks for a file name.
	EXPECT_TRUE (wt::fileDialogRequests ().empty ());
	controller->release ();
}

TEST_F (TextEditControllerTest, SaveCopiesTheShownStreamToTheChosenFile)
{
	writeFile ("shown.txt", "line one\r\nline two\r\n");
	FStream* stream = openShown ("shown.txt");
	ASSERT_NE (stream, nullptr);
	auto* controller = new UTextEditController (stream);
	// The controller has taken its own reference, so the stream stays open for the save.
	stream->release ();

	// The true stands for a confirmed dialog and is followed by the chosen path; a cancelled one
	// has false and no path.
	wt::scriptFileDialog ({true, {win ("copy.txt")}, 0});
	press (*controller, UTextEditController::kSaveFileTag);
	ASSERT_EQ (wt::fileDialogRequests ().size (), 1u);
	EXPECT_EQ (wt::fileDialogRequests ()[0].kind, wt::FileDialogKind::Save);
	EXPECT_EQ (readFile ("copy.txt"), "line one\r\nline two\r\n");
	controller->release ();
}

// Replacing a file asks first: the alerts answer with their first button.
TEST_F (TextEditControllerTest, AFailedStepOfASaveKeepsTheFileItWouldReplaceAndIsReported)
{
	AlertWorld alerts;
	// The two texts differ in length and content, so a file replaced only in part would match
	// neither.
	writeFile ("shown.txt", "the shown text, longer than the old one\r\n");
	writeFile ("old.txt", "old\r\n");
	FStream* stream = openShown ("shown.txt");
	ASSERT_NE (stream, nullptr);
	auto* controller = new UTextEditController (stream);
	stream->release ();
	// The callback is one complete save. It clears the alerts and scripts the dialog's answer
	// anew, so that it can be run again and again, and it reports success when the question to
	// replace was the only alert.
	std::string problems = savefaults::failEachStep (host ("old.txt"), win ("old.txt"), true, [&] {
		alerts.clear ();
		wt::scriptFileDialog ({true, {win ("old.txt")}, 0});
		press (*controller, UTextEditController::kSaveFileTag);
		return alerts.shown ().size () == 1u;  // the question to replace, and no failure
	}, true);
	EXPECT_EQ (problems, "");
	// Once no step fails any more the save goes through, so the file ends with the new text.
	EXPECT_EQ (readFile ("old.txt"), "the shown text, longer than the old one\r\n");
	controller->release ();
}

// A Save over a read-only file or onto a full disk says why; the file keeps
// its text and the title stays the shown file's.
TEST_F (TextEditControllerTest, AFailedSaveSaysWhyAndKeepsTheFileAndTheTitle)
{
	AlertWorld alerts;
	// A desktop is created only when there is none, and only that one is released at the end.
	UDesktop* ownDesktop = gDesktop ? nullptr : new UDesktop;
	writeFile ("shown.txt", "the shown text\r\n");
	FStream* stream = openShown ("shown.txt");
	ASSERT_NE (stream, nullptr);
	auto* controller = new UTextEditController (stream);
	stream->release ();
	auto* window = new UWindow (URect (0, 0, 300, 200), 0, "before");
	window->setController (controller->asController ());
	gDesktop->addWindow (window);
	FMessage beforeOpen ("Before Open");
	// This message gives the window the name of the shown file. Without it the title would still
	// be "before", and the check after the failed save would compare the wrong name.
	controller->handleMessage (&beforeOpen);
	struct Case
	{
		const char* what;
		bool readOnly;
		std::u16string words;
	} cases[] = {
	    {"read-only", true, u"\"old.txt\" could not be saved. The file is read-only."},
	    {"full disk", false, u"\"old.txt\" could not be saved. The disk is full."},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.what);
		writeFile ("old.txt", "old\r\n");
		// Two ways to make the same save fail: the target carries the read-only attribute, or file
		// writes fail from the very first one on.
		if (c.readOnly)
			ASSERT_TRUE (SetFileAttributesW (asWCHAR (win ("old.txt").c_str ()), FILE_ATTRIBUTE_READONLY));
		else
			winposix::testing::failFileWritesAfter (0);
		alerts.clear ();
		wt::scriptFileDialog ({true, {win ("old.txt")}, 0});
		press (*controller, UTextEditController::kSaveFileTag);
		// Both faults are taken back before the checks: -1 ends the failing writes, and the
		// attribute has to go so that the next round can write old.txt again.
		winposix::testing::failFileWritesAfter (-1);
		SetFileAttributesW (asWCHAR (win ("old.txt").c_str ()), FILE_ATTRIBUTE_NORMAL);
		ASSERT_EQ (alerts.shown ().size (), 2u) << "the question to replace, then the failure";
		EXPECT_EQ (alerts.shown ()[1], c.words);
		EXPECT_EQ (readFile ("old.txt"), "old\r\n");
		EXPECT_EQ (String (window->getName ()), ConstString ("shown.txt"));
		// The folder holds just the two files, so a failed save leaves no temporary file behind.
		EXPECT_EQ (savefaults::namesIn (root), (std::set<std::string> {"old.txt", "shown.txt"}));
	}
	// The window leaves the desktop and lets go of the controller before either is released.
	gDesktop->removeWindow (window);
	window->setController (nullptr);
	window->release ();
	controller->release ();
	if (ownDesktop)
		ownDesktop->release ();
}

TEST_F (TextEditControllerTest, SavingOntoTheShownFileKeepsIt)
{
	writeFile ("shown.txt", "keep me\r\n");
	FStream* stream = openShown ("shown.txt");
	ASSERT_NE (stream, nullptr);
	auto* controller = new UTextEditController (stream);
	stream->release ();

	// The target is the file the stream still reads from; a save that emptied the target first
	// would have nothing left to copy.
	wt::scriptFileDialog ({true, {win ("shown.txt")}, 0});
	press (*controller, UTextEditController::kSaveFileTag);
	EXPECT_EQ (readFile ("shown.txt"), "keep me\r\n");
	controller->release ();
}

TEST_F (TextEditControllerTest, OpenShowsTheChosenFileInTheViewer)
{
	writeFile ("other.txt", "a\nb\nc");
	auto* controller = new UTextEditController (nullptr);
	wt::scriptFileDialog ({true, {win ("other.txt")}, 0});
	press (*controller, UTextEditController::kOpenFileTag);
	ASSERT_EQ (wt::fileDialogRequests ().size (), 1u);
	EXPECT_EQ (wt::fileDialogRequests ()[0].kind, wt::FileDialogKind::Open);
	ASSERT_NE (controller->getStream (), nullptr);

	// A cancelled choice keeps the stream.
	FStream* before = controller->getStream ();
	// The false is a cancelled dialog; the empty path list must not be read.
	wt::scriptFileDialog ({false, {}, 0});
	press (*controller, UTextEditController::kOpenFileTag);
	EXPECT_EQ (controller->getStream (), before);
	controller->release ();
}

TEST_F (TextEditControllerTest, EditViewIsAScrollViewRoundAViewerOfTheStream)
{
	FMemoryStream* stream = memoryStream ("a\nb");
	auto* controller = new UTextEditController (stream);
	stream->release ();
	UIViewElement other;
	other.setName ("other");
	// The controller makes a view for the name "editView" and answers null for another name.
	EXPECT_EQ (controller->createView (&other, nullptr), nullptr);

	UIViewElement element;
	element.setName ("editView");
	element.setSizeRect (URect (10, 20, 210, 120));
	UView* view = controller->createView (&element, nullptr);
	ASSERT_NE (view, nullptr);
	ASSERT_TRUE (view->isKindOf (UScrollView::classID ()));
	auto* scrollView = static_cast<UScrollView*> (view);
	// The element's rectangle goes to the scroll view. The viewer inside it starts at 0, 0, since
	// its place is relative to the scroll view's content.
	EXPECT_EQ (scrollView->getFrame ().rect, Rect (10, 20, 210, 120));
	EXPECT_EQ (scrollView->getStyle (), UTextEditController::kScrollStyle);
	UTextStreamViewer* viewer = controller->getViewer ();
	ASSERT_NE (viewer, nullptr);
	EXPECT_EQ (scrollView->getClient (), viewer);
	EXPECT_EQ (viewer->getStream (), stream);
	EXPECT_EQ (viewer->getFrame ().rect.left, 0);
	EXPECT_EQ (viewer->getFrame ().rect.top, 0);

	// Another stream reaches the viewer.
	FMemoryStream* next = memoryStream ("x\ny\nz");
	controller->setStream (next);
	next->release ();
	// The viewer that already exists gets the new stream and counts its lines again, here x, y and
	// z.
	EXPECT_EQ (viewer->getStream (), next);
	EXPECT_EQ (viewer->countLines (), 3);
	view->release ();
	controller->release ();
}

TEST_F (TextEditControllerTest, TitleFollowsTheShownFileAndTheSavedName)
{
	UDesktop* ownDesktop = gDesktop ? nullptr : new UDesktop;
	writeFile ("shown.txt", "text");
	FStream* stream = openShown ("shown.txt");
	ASSERT_NE (stream, nullptr);
	auto* controller = new UTextEditController (stream);
	stream->release ();
	auto* window = new UWindow (URect (0, 0, 300, 200), 0, "before");
	window->setController (controller->asController ());
	gDesktop->addWindow (window);

	FMessage beforeOpen ("Before Open");
	EXPECT_EQ (controller->handleMessage (&beforeOpen), 1);
	EXPECT_EQ (String (window->getName ()), ConstString ("shown.txt"));

	wt::scriptFileDialog ({true, {win ("copy.txt")}, 0});
	press (*controller, UTextEditController::kSaveFileTag);
	// After a save the title names the file written, not the one that was opened.
	EXPECT_EQ (String (window->getName ()), ConstString ("copy.txt"));

	// Without a stream there is no file name to show, and the title falls back to "Untitled".
	controller->setStream (nullptr);
	EXPECT_EQ (String (window->getName ()), ConstString ("Untitled"));

	gDesktop->removeWindow (window);
	window->setController (nullptr);
	window->release ();
	controller->release ();
	if (ownDesktop)
		ownDesktop->release ();
}

} // namespace textstreamviewer_test
