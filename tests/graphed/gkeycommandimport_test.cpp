// Importing key commands: the line-oriented text form with its line rules,
// version and entry pieces, the refusals the user sees, and the attribute-tree
// forms that are restored whole.

#include "gui/dialogs/alertrecorder.h"
#include "storage/tempfolder.h"

#include "base/fattributes.h"
#include "base/fattrxml.h"
#include "base/fmemorystream.h"
#include "graphed/gcommandmanager.h"
#include "graphed/gkeycommand.h"
#include "graphed/gkeycommandimport.h"
#include "gui/dialogs/ukeycode.h"
#include "storage/fnpath.h"
#include "winposix/testing.h"

#include <gtest/gtest.h>

#include <string>

namespace keycommandimport_test {

const UKeyCode kCtrlS (u's', 0, UKeyCode::kControl);
const UKeyCode kF5 (0, 44, 0);

// Looks a key up by its written form and answers "Category/Name", or "none" for a free key, so
// that one comparison checks both whether the key is held and by which command.
std::string ownerOf (GCommandManager& manager, const char16* keyText)
{
	UKeyCode key;
	key.fromString (keyText, false);
	GKeyCommand* binding = manager.findKeyCommand (key);
	return binding ? std::string (binding->getCategory ().text8 ()) + "/" + binding->getName ().text8 () : "none";
}

// Reads the text as a file's contents. The stream is handed over as the write left it, without the
// rewind that xmlForm needs before its own read, so getting to the first byte is left to
// readKeyCommandsText.
KeyCommandsText readText (GCommandManager& manager, const std::string& text)
{
	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	int32 written = 0;
	stream->write (text.data (), static_cast<int32> (text.size ()), &written);
	return readKeyCommandsText (manager, stream);
}

// A manager with File/Save on Ctrl+S, Edit/Cut and View/Zoom on F5.
struct ImportManager
{
	// Two of the four commands hold a key, so an untouched manager counts 2 bindings. Edit/Cut and
	// Pad/Minus start without one and can gain a key only from the imported text.
	ImportManager ()
	{
		manager.addCommand ("File", "Save", nullptr, kCtrlS);
		manager.addCommand ("Edit", "Cut", nullptr, UKeyCode ());
		manager.addCommand ("View", "Zoom", nullptr, kF5);
		manager.addCommand ("Pad", "Minus", nullptr, UKeyCode ());
	}
	GCommandManager manager;
};

// The first two lines of a good file; a test adds the version as the third. The first line may say
// anything but must not be empty.
const std::string kHead = "Exported\r\n# Key Commands File\r\n";

// A memory stream that counts the bytes read from it.
class CountingStream: public FMemoryStream
{
public:
	tresult read (void* buffer, int32 numBytes, int32* numBytesRead) override
	{
		int32 got = 0;
		tresult result = FMemoryStream::read (buffer, numBytes, &got);
		// Counts what arrived, not what was asked for, so a short read at the end does not inflate
		// the sum. The local variable also serves a caller that passes no numBytesRead.
		bytesRead += got;
		if (numBytesRead)
			*numBytesRead = got;
		return result;
	}
	int64 bytesRead = 0;
};

} // namespace keycommandimport_test

using namespace keycommandimport_test;

TEST (KeyCommandImport, TheFirstThreeLinesDecideWhetherTheFileIsRead)
{
	struct Case
	{
		const char* name;
		std::string text;
		KeyCommandsText expected;
	};
	const std::string entry = "\"Edit\" \"Cut\" \"F9\"\r\n";
	// Lines count by their position. With the header on line one, the version sits where the
	// header is expected, and without a version line the entry itself is taken for one. Versions
	// 1.0 and 1.1 pass, 0 and 1.2 do not. Text after the header words does no harm.
	Case cases[] = {
	    {"empty first line", "\r\n# Key Commands File\r\n# Version: 1.0\r\n" + entry, KeyCommandsText::kNotKeyCommands},
	    {"header on the first line", "# Key Commands File\r\n# Version: 1.0\r\n" + entry,
	     KeyCommandsText::kNotKeyCommands},
	    {"no header", "Exported\r\n# Keys\r\n# Version: 1.0\r\n" + entry, KeyCommandsText::kNotKeyCommands},
	    {"empty file", "", KeyCommandsText::kNotKeyCommands},
	    {"version 1.1", kHead + "# Version: 1.1\r\n" + entry, KeyCommandsText::kAccepted},
	    {"version 1.0 and more header text", "x\r\n# Key Commands File of Meridel\r\n# Version: 1.0\r\n" + entry,
	     KeyCommandsText::kAccepted},
	    {"version 1.2", kHead + "# Version: 1.2\r\n" + entry, KeyCommandsText::kWrongVersion},
	    {"version 0", kHead + "# Version: 0\r\n" + entry, KeyCommandsText::kWrongVersion},
	    {"no version line", kHead + entry, KeyCommandsText::kWrongVersion},
	    {"empty version line", kHead + "\r\n" + entry, KeyCommandsText::kWrongVersion},
	    {"nothing after the header", kHead, KeyCommandsText::kWrongVersion}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		ImportManager made;
		EXPECT_EQ (readText (made.manager, c.text), c.expected);
		if (c.expected != KeyCommandsText::kAccepted)
		{
			EXPECT_EQ (ownerOf (made.manager, u"Ctrl+S"), "File/Save") << "a refused file changes nothing";
			EXPECT_EQ (ownerOf (made.manager, u"F9"), "none");
		}
		else
			EXPECT_EQ (ownerOf (made.manager, u"F9"), "Edit/Cut");
	}
}

TEST (KeyCommandImport, VersionOneKeysOfTheKeypadAreWrittenByTheirCharacter)
{
	for (const char* version : {"1.0", "1.1"})
	{
		SCOPED_TRACE (version);
		ImportManager made;
		ASSERT_EQ (readText (made.manager, kHead + "# Version: " + version + "\r\n\"Pad\" \"Minus\" \"-\"\r\n"),
		           KeyCommandsText::kAccepted);
		// The same "-" means two different keys: version 1.0 gives it to the keypad, 1.1 to the
		// ordinary minus key. The key not meant is checked as well, so an import that bound both
		// would fail.
		bool old = std::string (version) == "1.0";
		EXPECT_EQ (ownerOf (made.manager, u"Pad -"), old ? "Pad/Minus" : "none");
		EXPECT_EQ (ownerOf (made.manager, u"-"), old ? "none" : "Pad/Minus");
	}
}

TEST (KeyCommandImport, ShiftWithAnArrowIsNeverImported)
{
	for (const char* version : {"1.0", "1.1"})
	{
		SCOPED_TRACE (version);
		ImportManager made;
		ASSERT_EQ (readText (made.manager, kHead + "# Version: " + version +
		                                       "\r\n\"Edit\" \"Cut\" \"Shift+Left Arrow\"\r\n"),
		           KeyCommandsText::kAccepted);
		// The arrow entry is dropped, yet naming a known command was enough to clear the old
		// bindings. Edit/Cut therefore ends without a key and Ctrl+S is free as well.
		EXPECT_FALSE (made.manager.hasKeyCommand ("Edit", "Cut"));
		EXPECT_EQ (ownerOf (made.manager, u"Ctrl+S"), "none") << "the entry still named a known command";
	}
}

TEST (KeyCommandImport, TheFirstKnownEntryReplacesEveryBinding)
{
	ImportManager unknown;
	// Gone/Away names no command and the second entry starts with #, so neither one sets off the
	// clearing and both original bindings stay.
	EXPECT_EQ (readText (unknown.manager, kHead + "# Version: 1.1\r\n\"Gone\" \"Away\" \"F9\"\r\n# \"Edit\" \"Cut\" \"F8\"\r\n"),
	           KeyCommandsText::kAccepted);
	EXPECT_EQ (ownerOf (unknown.manager, u"Ctrl+S"), "File/Save") << "only unknown commands and comments";
	EXPECT_EQ (ownerOf (unknown.manager, u"F5"), "View/Zoom");
	EXPECT_EQ (unknown.manager.countKeyCommands (), 2);

	ImportManager one;
	EXPECT_EQ (readText (one.manager, kHead + "# Version: 1.1\r\n\"Edit\" \"Cut\" \"F9\"\r\n"), KeyCommandsText::kAccepted);
	// Of the two old bindings and the new one only the new one is left: Ctrl+S and F5 were given
	// up when the known entry was met.
	EXPECT_EQ (one.manager.countKeyCommands (), 1);
	EXPECT_EQ (ownerOf (one.manager, u"F9"), "Edit/Cut");

	ImportManager twice;
	// The second line takes F9 away from Edit/Cut. A plain addKeyCommand would refuse it, because
	// there the first binding of a key wins, so the import has to free the key before it binds it
	// again.
	EXPECT_EQ (readText (twice.manager, kHead + "# Version: 1.1\r\n\"Edit\" \"Cut\" \"F9\"\r\n\"File\" \"Save\" \"F9\"\r\n"),
	           KeyCommandsText::kAccepted);
	EXPECT_EQ (ownerOf (twice.manager, u"F9"), "File/Save") << "the later line takes the key";
	EXPECT_FALSE (twice.manager.hasKeyCommand ("Edit", "Cut"));
}

TEST (KeyCommandImport, PiecesAreCutAtQuotesAndEmptyOnesAreDropped)
{
	struct Case
	{
		const char* name;
		std::string entries;
		// Where a row expects "none" for F5 or Ctrl+S, keys that were bound before the import, the
		// entry was good enough to clear the old bindings but gave no readable key to put in their
		// place.
		const char16* key;
		const char* owner;
	};
	// The last row passes its length because a plain literal would end at the NUL: 17 bytes for
	// the first entry, 1 for the NUL, 18 for the second entry and 2 for the line end make 38. The
	// second entry is then read as a line of its own.
	Case cases[] = {
	    // The separator after the category becomes the name: no command "View"/" ".
	    {"empty name field", "\"View\" \"\" \"Zoom\" \"F9\"\r\n", u"F9", "none"},
	    {"bare line feeds", "\"Edit\" \"Cut\" \"F9\"\n\"File\" \"Save\" \"F8\"\n", u"F8", "File/Save"},
	    {"bare line feed, first entry", "\"Edit\" \"Cut\" \"F9\"\n", u"F9", "Edit/Cut"},
	    {"a key piece starting with a line feed", "\"Edit\" \"Cut\" \"\n", u"F5", "none"},
	    {"fields carry over to a line without pieces", "\"Edit\" \"Cut\" \"F9\"\r\n\r\n", u"F9", "Edit/Cut"},
	    {"a key nobody can read", "\"Edit\" \"Cut\" \"Hyper+Q\"\r\n", u"Ctrl+S", "none"},
	    {"text after the key", "\"Edit\" \"Cut\" \"F9\" trailing\r\n", u"F9", "Edit/Cut"},
	    {"a NUL ends the line", std::string ("\"Edit\" \"Cut\" \"F9\"\0\"File\" \"Save\" \"F8\"\r\n", 38), u"F8",
	     "File/Save"}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		ImportManager made;
		EXPECT_EQ (readText (made.manager, kHead + "# Version: 1.1\r\n" + c.entries), KeyCommandsText::kAccepted);
		EXPECT_EQ (ownerOf (made.manager, c.key), c.owner);
	}
}

TEST (KeyCommandImport, ALongLineLosesItsThousandTwentyFourthByteAndReadingGoesOn)
{
	// 1023 bytes of comment, one lost byte, then an entry read as the next line.
	std::string comment = "#" + std::string (1022, 'x');
	ImportManager made;
	// The mark and 1022 letters fill the line with 1023 bytes, the L is the 1024th and vanishes,
	// and the quote after it opens the next line, which is an ordinary entry.
	EXPECT_EQ (readText (made.manager, kHead + "# Version: 1.1\r\n" + comment + "L\"Edit\" \"Cut\" \"F9\"\r\n"),
	           KeyCommandsText::kAccepted);
	EXPECT_EQ (ownerOf (made.manager, u"F9"), "Edit/Cut");

	ImportManager kept;
	// Same lengths, but now a # sits in the lost place. If that byte were kept, the rest would be
	// a comment and F9 would stay free.
	EXPECT_EQ (readText (kept.manager, kHead + "# Version: 1.1\r\n" + comment + "#\"Edit\" \"Cut\" \"F9\"\r\n"),
	           KeyCommandsText::kAccepted);
	EXPECT_EQ (ownerOf (kept.manager, u"F9"), "Edit/Cut") << "the lost byte was the comment mark";
}

namespace keycommandimport_test {

// The manager's tree in the attribute file form, root "KeyCommands".
std::string xmlForm (GCommandManager& manager)
{
	TRefHolder<FAttributes> tree (new FAttributes, false);
	manager.storeAttributes (tree);
	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	{
		// The inner scope ends the context before the stream is measured, so whatever it still
		// writes on closing is part of the size.
		FAttrXmlContext context (stream, true);
		writeAttributesXml (context, "KeyCommands", tree);
	}
	std::string bytes (static_cast<size_t> (stream->getSize ()), '\0');
	// Writing left the position at the end; without the rewind the read would find nothing.
	stream->rewind ();
	int32 got = 0;
	stream->read (bytes.data (), static_cast<int32> (bytes.size ()), &got);
	return bytes;
}

struct KeyCommandFile: TempFolder
{
	FNPath pathOf (const std::string& relative) { return FNPath (win (relative).c_str (), FPath::kFile); }
};

} // namespace keycommandimport_test

TEST_F (KeyCommandFile, TheXmlFormIsRestoredWholeAndTheRefusalsAreShown)
{
	ImportManager made;
	// Macros are on from the start, so the refusal of macros.mac further down cannot come from
	// their being switched off.
	made.manager.setMacrosEnabled (true);
	GCommandManager source;
	// Key 44 is F5 in kF5, so 48 is four keys further: F9. This is the only binding in the stored
	// tree.
	source.addCommand ("Edit", "Cut", nullptr, UKeyCode (0, 48, 0));
	writeFile ("set.key", xmlForm (source));
	FNPath xml = pathOf ("set.key");
	ASSERT_TRUE (importKeyCommandsFile (&made.manager, &xml));
	EXPECT_EQ (ownerOf (made.manager, u"F9"), "Edit/Cut");
	EXPECT_EQ (ownerOf (made.manager, u"Ctrl+S"), "File/Save") << "a restore replaces only what it names";

	AlertWorld alerts;
	// The empty first line alone spoils this file, as its version is a good one. The next file has
	// a good header and fails by its version alone, so each brings up its own message.
	writeFile ("old.key", "\r\n# Key Commands File\r\n# Version: 1.0\r\n");
	writeFile ("new.key", kHead + "# Version: 2.0\r\n");
	FNPath old = pathOf ("old.key");
	FNPath later = pathOf ("new.key");
	EXPECT_FALSE (importKeyCommandsFile (&made.manager, &old));
	EXPECT_FALSE (importKeyCommandsFile (&made.manager, &later));
	ASSERT_EQ (alerts.shown ().size (), 2u);
	EXPECT_EQ (alerts.shown ()[0], u"This is not a key commands file!");
	EXPECT_EQ (alerts.shown ()[1], u"Cannot import this version of key commands file!");

	// Under a .key name this text would be accepted, header, version and entry alike. The ending
	// decides here, and the refusal shows no alert, so the count stays at 2.
	writeFile ("macros.mac", kHead + "# Version: 1.0\r\n\"Edit\" \"Cut\" \"F8\"\r\n");
	FNPath macros = pathOf ("macros.mac");
	EXPECT_FALSE (importKeyCommandsFile (&made.manager, &macros)) << "a macro file is never read as text";
	EXPECT_EQ (alerts.shown ().size (), 2u);
	FNPath missing = pathOf ("missing.key");
	EXPECT_FALSE (importKeyCommandsFile (&made.manager, &missing));
	EXPECT_EQ (alerts.shown ().size (), 2u) << "an unopenable file fails silently";
}

TEST_F (KeyCommandFile, TheUserPicksTheFileAmongTheTwoTypes)
{
	ImportManager made;
	writeFile ("chosen.key", kHead + "# Version: 1.1\r\n\"Edit\" \"Cut\" \"F9\"\r\n");
	winposix::testing::clearFileDialogs ();
	winposix::testing::FileDialogAnswer cancel;
	// Each scripted answer serves one dialog, in order. This one leaves confirm unset and counts
	// as a cancel, which makes the import answer false.
	winposix::testing::scriptFileDialog (cancel);
	EXPECT_FALSE (importKeyCommands (&made.manager));
	winposix::testing::FileDialogAnswer pick;
	pick.confirm = true;
	pick.paths = {win ("chosen.key")};
	winposix::testing::scriptFileDialog (pick);
	EXPECT_TRUE (importKeyCommands (&made.manager));
	EXPECT_EQ (ownerOf (made.manager, u"F9"), "Edit/Cut");
	std::vector<winposix::testing::FileDialogRequest> asked = winposix::testing::fileDialogRequests ();
	ASSERT_EQ (asked.size (), 2u);
	EXPECT_EQ (asked[1].title, u"Import Key Commands");
	// The filter list is read as pairs of label and pattern, so indexes 1 and 3 are the patterns
	// of the first and second type. The size is asserted first because both are indexed below.
	ASSERT_GE (asked[1].filter.size (), 4u);
	EXPECT_NE (asked[1].filter[1].find (u"key"), std::u16string::npos) << "key commands first";
	EXPECT_NE (asked[1].filter[3].find (u"mac"), std::u16string::npos);
	winposix::testing::clearFileDialogs ();
}

TEST (KeyCommandImport, AFileIsRefusedByItsHeaderWithoutReadingTheRest)
{
	// 4194304 bytes without a line break. At 1023 bytes kept and one lost per line that is exactly
	// 4096 lines, so in the accepted case the line end after it survives and the entry starts on a
	// fresh line.
	const std::string body = std::string (4 << 20, 'x');
	const std::string entry = "\"Edit\" \"Cut\" \"F9\"\r\n";
	struct Case
	{
		std::string text;
		KeyCommandsText expected;
		bool readWhole;
	};
	const Case cases[] = {
	    {"Exported\r\nNo header\r\n" + body, KeyCommandsText::kNotKeyCommands, false},
	    {kHead + "# Version: 9\r\n" + body, KeyCommandsText::kWrongVersion, false},
	    {kHead + "# Version: 1.1\r\n" + body + "\r\n" + entry, KeyCommandsText::kAccepted, true},
	};
	for (const Case& c : cases)
	{
		ImportManager made;
		TRefHolder<CountingStream> stream (new CountingStream, false);
		int32 written = 0;
		stream->write (c.text.data (), static_cast<int32> (c.text.size ()), &written);
		EXPECT_EQ (readKeyCommandsText (made.manager, stream), c.expected);
		if (c.readWhole)
		{
			// Equality also shows that no byte was read twice.
			EXPECT_EQ (stream->bytesRead, int64 (c.text.size ()));
			EXPECT_EQ (ownerOf (made.manager, u"F9"), "Edit/Cut") << "the entry after the long line counts";
		}
		else
			EXPECT_LE (stream->bytesRead, 8192) << "read past the header lines";
	}
}
