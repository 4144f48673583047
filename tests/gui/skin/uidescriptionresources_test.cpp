// What a description loads and makes for the whole program: cursors through
// its file system, presets, scripts on an optional engine, window
// compositions, and the scheme it stores.

#include "base/fattributes.h"
#include "base/fattrxml.h"
#include "base/fmemorystream.h"
#include "collect/cmarray.h"
#include "gui/app/ucursor.h"
#include "gui/app/uvalue.h"
#include "gui/dialogs/uwindowcomposerdescription.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/uscheme.h"
#include "gui/script/uiscript.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uidescriptionxmlhandler.h"
#include "gui/skin/uielementkinds.h"
#include "gui/testscriptengine.h"
#include "storage/fnpath.h"
#include "storage/fpreset.h"
#include "storage/fpresetpool.h"
#include "storage/fvfilesystem.h"
#include "storage/tempfolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Parses a null-terminated text and gives the caller the description, who must release it. Text
// that does not parse gives null, so each caller checks the result before using it.
UIDescription* readDescription (const char8* text)
{
	// The handler is told the length without the terminating zero, so text has to stay valid until
	// the parse below is done.
	UIDescriptionXmlHandler handler (text, static_cast<int32> (std::strlen (text)));
	if (!handler.parse (nullptr))
		return nullptr;
	return handler.takeDescription (true);
}

// A folder file system that counts the files it opens, by name.
class CountingFileSystem: public FVFileSystem
{
public:
	using FVFileSystem::FVFileSystem;

	// Counts before the real open is tried, so an open that fails counts as well. That lets a test
	// tell a cursor that was kept from one that was asked for again.
	FStream* openStream (FPath* path, int32 mode, int32* systemError) override
	{
		// The key is the path's name in narrow text; 65001 is the Windows code page number of
		// UTF-8. Tests therefore look up "hand.cur" without its folder.
		String name (path->getName ());
		name.makeNarrow (65001);
		opened[name.text8 ()]++;
		return FVFileSystem::openStream (path, mode, systemError);
	}

	// Reading a name through [] adds it with count 0. A test that wants to see the map empty must
	// not look up a name before that.
	std::map<std::string, int> opened;
};

// Appends the low byte first, as cursor files need whatever the host's byte order is: 0x0102
// becomes 02 01.
void put16 (std::string& out, uint16_t v)
{
	out += static_cast<char> (v & 0xFF);
	out += static_cast<char> (v >> 8);
}

// Four bytes, lowest first. The image size 304, which is 0x130, becomes 30 01 00 00.
void put32 (std::string& out, uint32_t v)
{
	for (int i = 0; i < 4; i++)
		out += static_cast<char> ((v >> (8 * i)) & 0xFF);
}

// A cursor file with one 32 x 32 image.
std::string cursorFile (uint16_t hotX, uint16_t hotY)
{
	// The parts must agree in size. The three 16-bit values make a 6-byte header and the directory
	// entry takes 16 bytes, so the image starts at offset 22.
	std::string out;
	put16 (out, 0);
	put16 (out, 2);
	put16 (out, 1);
	// Appended as single characters, so the zero byte below is really added and does not act as
	// the end of a string.
	out += '\x20';
	out += '\x20';
	out += '\2';
	out += '\0';
	put16 (out, hotX);
	put16 (out, hotY);
	// The image's size in bytes, which must match what is appended below: 48 + 128 + 128 = 304.
	put32 (out, 48 + 256);
	put32 (out, 22);
	out += std::string (48, '\0');
	// One bit for each pixel: 32 rows of 32 bits are 32 * 4 = 128 bytes, once for each of the two
	// bit planes.
	out += std::string (128, '\x0F');
	out += std::string (128, '\xF0');
	return out;
}

// A description read from text over a counting file system on a temp folder.
struct DescriptionFiles: TempFolder
{
	void SetUp () override
	{
		// The base class goes first, because the file system is built on the folder that win ()
		// names.
		TempFolder::SetUp ();
		FNPath folder (win ().c_str (), FPath::kFolder);
		fileSystem = new CountingFileSystem (&folder, true);
	}
	void TearDown () override
	{
		// Null when a test never loaded a description or its text did not parse. The releases undo
		// SetUp in reverse, with the folder last.
		if (description)
			description->release ();
		fileSystem->release ();
		TempFolder::TearDown ();
	}

	// Returns void because ASSERT_NE can only be used in a function without a result. With
	// withFileSystem false the fixture still has its file system, but the description never hears
	// of it.
	void load (const char8* text, bool withFileSystem = true)
	{
		description = readDescription (text);
		ASSERT_NE (description, nullptr);
		if (withFileSystem)
		{
			// No skin.xml is written, as the text comes from memory. The bare name only gives the
			// description a place to start from, so that a path such as "hand.cur" is found in the
			// temp folder.
			FPath base (u"skin.xml", FPath::kFile);
			description->setFileSystem (fileSystem, &base);
		}
	}

	// The fixture holds its own reference until TearDown, so a test can still read the counts
	// after the description has used the file system.
	CountingFileSystem* fileSystem = nullptr;
	UIDescription* description = nullptr;
};

//------------------------------------------------------------------------------
// Cursors
//------------------------------------------------------------------------------
const char8* const kCursors =
	"<skin><scheme><cursor name=\"uidr.scheme\" path=\"s.cur\"/><cursor name=\"uidr.dup\" path=\"s.cur\"/></scheme>"
	"<resources><cursor name=\"uidr.hand\" path=\"hand.cur\" hotspot=\"3,4\"/>"
	"<cursor name=\"uidr.broken\" path=\"broken.cur\"/>"
	"<cursor name=\"uidr.dup\" path=\"hand.cur\"/>"
	"<cursor name=\"uidr.gone\" path=\"missing.cur\"/></resources></skin>";

using DescriptionCursors = DescriptionFiles;

TEST_F (DescriptionCursors, AResourceCursorIsLoadedOnceAndAFailedOneAgainEachTime)
{
	// missing.cur is left out on purpose, so "uidr.gone" fails at the open, while broken.cur opens
	// and fails on its content.
	writeFile ("hand.cur", cursorFile (3, 4));
	writeFile ("broken.cur", "not a cursor and no image either");
	load (kCursors);

	UCursor* hand = description->getCursor ("uidr.hand");
	ASSERT_NE (hand, nullptr);
	// The second request must give the same object without a new open; the count of 1 below proves
	// that it was kept.
	EXPECT_EQ (description->getCursor ("uidr.hand"), hand);
	EXPECT_EQ (fileSystem->opened["hand.cur"], 1);

	// A failed load leaves nothing to keep, so both requests go to the file and the count becomes
	// 2. A cursor file put right later can thus still be picked up.
	EXPECT_EQ (description->getCursor ("uidr.broken"), nullptr);
	EXPECT_EQ (description->getCursor ("uidr.broken"), nullptr);
	EXPECT_EQ (fileSystem->opened["broken.cur"], 2);
	EXPECT_EQ (description->getCursor ("uidr.gone"), nullptr);

	// Not a resource: the system cursor of the name.
	EXPECT_NE (description->getCursor ("arrow"), nullptr);
	EXPECT_EQ (description->getCursor ("arrow"), UCursor::getCursor ("arrow"));
}

TEST_F (DescriptionCursors, RegisteringLoadsSchemeCursorsThenResourceCursors)
{
	// "uidr.dup" is in both sections: the scheme takes it from s.cur and the resources from
	// hand.cur. The two must be registered in that order for the resource to win.
	writeFile ("hand.cur", cursorFile (3, 4));
	writeFile ("s.cur", cursorFile (0, 0));
	load (kCursors);
	description->registerCursors ();

	// getCursor on UCursor asks the program-wide names, so a hit here means that the scheme cursor
	// was registered and not just loaded.
	EXPECT_NE (UCursor::getCursor ("uidr.scheme"), nullptr);
	EXPECT_EQ (UCursor::getCursor ("uidr.hand"), description->getCursor ("uidr.hand"));
	// The resource cursor of a name comes last and stays registered.
	EXPECT_EQ (UCursor::getCursor ("uidr.dup"), description->getCursor ("uidr.dup"));
	// No missing.cur exists, so the name must stay free and not be registered with a null cursor.
	EXPECT_EQ (UCursor::getCursor ("uidr.gone"), nullptr);
	// Loaded cursors are kept: asking again opens nothing.
	EXPECT_EQ (fileSystem->opened["hand.cur"], 2);
	// The 2 opens are one for "uidr.hand" and one for "uidr.dup", since a cursor is kept by its
	// resource and not by its file. This request must not make it 3.
	description->getCursor ("uidr.hand");
	EXPECT_EQ (fileSystem->opened["hand.cur"], 2);
}

TEST_F (DescriptionCursors, PreloadingLoadsTheResourceCursorsOnce)
{
	writeFile ("hand.cur", cursorFile (3, 4));
	load (kCursors);
	// broken.cur and missing.cur do not exist in this test, so preloading also has to get past
	// cursors that cannot be loaded.
	description->preloadResources ();
	// "uidr.hand" and the resource "uidr.dup" both come from it.
	EXPECT_EQ (fileSystem->opened["hand.cur"], 2);
	EXPECT_EQ (fileSystem->opened["s.cur"], 0) << "scheme cursors are not resources";
	// Served from what preloading kept, so the count checked next stays at 2.
	ASSERT_NE (description->getCursor ("uidr.hand"), nullptr);
	EXPECT_EQ (fileSystem->opened["hand.cur"], 2);
}

TEST_F (DescriptionCursors, WithoutAFileSystemNoCursorIsLoaded)
{
	// The file is there and valid, so a null cursor below can only come from the absent file
	// system.
	writeFile ("hand.cur", cursorFile (3, 4));
	load ("<skin><resources><cursor name=\"uidr.nofs\" path=\"hand.cur\"/></resources></skin>", false);
	description->registerCursors ();
	EXPECT_EQ (UCursor::getCursor ("uidr.nofs"), nullptr);
	EXPECT_EQ (description->getCursor ("uidr.nofs"), nullptr);
	// Holds only because nothing in this test has read opened through [], which would have added
	// an entry.
	EXPECT_TRUE (fileSystem->opened.empty ());
}

//------------------------------------------------------------------------------
// Presets
//------------------------------------------------------------------------------
using DescriptionPresets = DescriptionFiles;

// A preset file whose root element is rootName, holding an int value under "Preset".
std::string presetFile (const char8* rootName, int32 number)
{
	// The stored value is the part a test can recognise later: 40 goes in here and is read back
	// from the preset list.
	TRefHolder<UIntValue> value (new UIntValue (0, 100), false);
	value->setIntValue (number);
	TRefHolder<FAttributes> tree (new FAttributes, false);
	// The object has to be stored under "Preset", whatever the root element is called. The root
	// name is what the tests vary.
	tree->setObject ("Preset", value, false);
	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	FAttrXmlContext context (stream, true);
	// EXPECT_TRUE and not ASSERT_TRUE, since this function returns a value.
	EXPECT_TRUE (writeAttributesXml (context, rootName, tree));
	// Built from pointer and size, so the stream's data needs no terminating zero.
	return std::string (static_cast<const char*> (stream->getData ()), static_cast<size_t> (stream->getSize ()));
}

TEST_F (DescriptionPresets, OnlyFilesRootedAtTheListNameAndPresetAreAdded)
{
	// The root must be the list name followed by "Preset": data "UidrList" asks for
	// "UidrListPreset". Of the five presets below, Warm and Temp pass, Other has another root,
	// Broken stops inside a tag and Missing has no file.
	writeFile ("warm.xml", presetFile ("UidrListPreset", 40));
	writeFile ("temp.xml", presetFile ("UidrListPreset", 60));
	writeFile ("other.xml", presetFile ("OtherPreset", 80));
	writeFile ("broken.xml", "<UidrListPreset><int name=");
	load ("<skin><resources>"
	      "<preset name=\"Warm\" path=\"warm.xml\" data=\"UidrList\"/>"
	      "<preset name=\"Other\" path=\"other.xml\" data=\"UidrList\"/>"
	      "<preset name=\"Broken\" path=\"broken.xml\" data=\"UidrList\"/>"
	      "<preset name=\"Missing\" path=\"missing.xml\" data=\"UidrList\"/>"
	      "<preset name=\"Temp\" path=\"temp.xml\" data=\"UidrList\" flags=\"temporary\"/>"
	      "</resources></skin>");
	description->loadPresets ();

	// The pool is shared by the whole program, so the list name must be one that no other test
	// fills; otherwise the count below would be off.
	FPresetList* list = FPresetPool::instance ()->getPresetList ("UidrList", 0, nullptr);
	ASSERT_NE (list, nullptr);
	// In the resources' name order.
	ASSERT_EQ (list->countPresets (false), 2);
	// Warm comes first in the document and Temp last, so index 0 being Temp shows that the order
	// is by name and not by place.
	EXPECT_EQ (std::u16string (list->getPresetName (0)), u"Temp");
	EXPECT_EQ (std::u16string (list->getPresetName (1)), u"Warm");
	// Temp has the "temporary" flag and cannot be modified; Warm has no flags and can.
	EXPECT_FALSE (list->isPresetModifiable (0));
	EXPECT_TRUE (list->isPresetModifiable (1));
	CmObject* warm = list->getPresetObject (1);
	ASSERT_NE (warm, nullptr);
	// Checked with ASSERT because the static_cast that follows is valid only for this kind.
	ASSERT_TRUE (warm->isKindOf ("UIntValue"));
	EXPECT_EQ (static_cast<UIntValue*> (warm)->getIntValue (), 40);
	// Refused files are opened once too, as their root is known only after reading. missing.xml is
	// left out of this check.
	for (const char8* name : {"warm.xml", "other.xml", "broken.xml", "temp.xml"})
		EXPECT_EQ (fileSystem->opened[name], 1) << name;
}

TEST_F (DescriptionPresets, WithoutAFileSystemNothingIsRead)
{
	// A valid file with the right root, so only the absent file system can keep the list from
	// being made.
	writeFile ("warm.xml", presetFile ("UidrNoFsPreset", 40));
	load ("<skin><resources><preset name=\"Warm\" path=\"warm.xml\" data=\"UidrNoFs\"/></resources></skin>",
	      false);
	description->loadPresets ();
	// Asks whether the list exists rather than fetching it. The list name is used by no other test
	// here, so nothing else can have made it.
	EXPECT_FALSE (FPresetPool::instance ()->hasPresetList ("UidrNoFs", 0));
}

//------------------------------------------------------------------------------
// Scripts
//------------------------------------------------------------------------------
class DescriptionScripts: public ::testing::Test
{
protected:
	void TearDown () override
	{
		// The description goes first, while the engine that its compiled scripts belong to is
		// still running.
		if (description)
			description->release ();
		testscriptengine::stopGuiScripts ();
	}
	void load (const char8* text)
	{
		description = readDescription (text);
		ASSERT_NE (description, nullptr);
		// No file system is needed, as script text is in the description itself. The path matters
		// all the same: its file name becomes part of the label that a script is compiled with.
		FPath base (u"Z:\\skins\\main.xml", FPath::kFile);
		description->setFileSystem (nullptr, &base);
	}

	UIDescription* description = nullptr;
	// Refers to settings shared by all tests, not to a copy. The counts below hold only if
	// compiled is empty and compileResult is 0 when a test starts.
	testscriptengine::Settings& engine = testscriptengine::settings;
};

const char8* const kScripts =
	"<skin><scripts><script name=\"onLoad\">loaded = 1</script><script name=\"other\">x = 2</script></scripts></skin>";

TEST_F (DescriptionScripts, WithoutAnEngineThereIsNoScriptAndOnLoadDoesNothing)
{
	load (kScripts);
	// A precondition: an engine left running by an earlier test would make the null results below
	// meaningless.
	ASSERT_EQ (UIScriptContext::instance (), nullptr);
	EXPECT_EQ (description->getScript ("onLoad"), nullptr);
	// Has nothing to check afterwards; the point is that it returns although no script can be
	// made.
	description->runOnLoad ();
	EXPECT_EQ (description->getScript ("missing"), nullptr);
}

TEST_F (DescriptionScripts, AScriptIsCompiledOnceWithItsLabelAndRunOnLoad)
{
	load (kScripts);
	// Started after the description was read, which works because a script is compiled when first
	// asked for and not while reading.
	testscriptengine::Context* context = testscriptengine::startGuiScripts ();
	ASSERT_NE (context, nullptr);
	UIScript* script = description->getScript ("onLoad");
	ASSERT_NE (script, nullptr);
	EXPECT_TRUE (script->isKindOf ("UIScript"));
	EXPECT_EQ (script->getContext (), UIScriptContext::instance ());
	// The same object again, and compiled keeps one entry, so the second request did not reach the
	// engine.
	EXPECT_EQ (description->getScript ("onLoad"), script);
	ASSERT_EQ (engine.compiled.size (), 1u);
	EXPECT_EQ (engine.compiled[0], "loaded = 1");
	// The length leaves out the terminating zero: "loaded = 1" has 10 characters.
	EXPECT_EQ (engine.lastCompileLength, 10);
	// The label is the base path's file name, "@" and the script's name. The folder Z:\skins is
	// dropped.
	EXPECT_EQ (engine.lastSourceName, "main.xml@onLoad");

	// Runs the script already compiled above: runs goes to 1 while compiled still has one entry at
	// the end.
	description->runOnLoad ();
	EXPECT_EQ (context->runs, 1);
	EXPECT_EQ (context->variables["loaded"].asInteger (), 1);
	EXPECT_EQ (description->getScript ("missing"), nullptr);
	EXPECT_EQ (engine.compiled.size (), 1u);
}

TEST_F (DescriptionScripts, AScriptThatDoesNotCompileIsTriedAgain)
{
	load (kScripts);
	testscriptengine::Context* context = testscriptengine::startGuiScripts ();
	ASSERT_NE (context, nullptr);
	// Any compile from here on fails, until the value is set back to 0.
	engine.compileResult = 1;
	EXPECT_EQ (description->getScript ("other"), nullptr);
	// "onLoad" is compiled for the first time here and fails, so there is nothing to run. The
	// attempt is still recorded in compiled.
	description->runOnLoad ();
	EXPECT_EQ (context->runs, 0);
	engine.compileResult = 0;
	EXPECT_NE (description->getScript ("other"), nullptr);
	// "other" twice, "onLoad" once.
	EXPECT_EQ (engine.compiled.size (), 3u);
}

TEST_F (DescriptionScripts, OnLoadRunsNothingWhenTheDescriptionHasNoSuchScript)
{
	// Has a script, but not one called "onLoad". The empty compiled list shows that the others are
	// not compiled along the way.
	load ("<skin><scripts><script name=\"other\">x = 1</script></scripts></skin>");
	testscriptengine::Context* context = testscriptengine::startGuiScripts ();
	ASSERT_NE (context, nullptr);
	description->runOnLoad ();
	EXPECT_TRUE (engine.compiled.empty ());
	EXPECT_EQ (context->runs, 0);
}

//------------------------------------------------------------------------------
// Window compositions
//------------------------------------------------------------------------------
TEST (UIDescriptionWindowComposer, ACompositionIsMadeAnewFromItsItems)
{
	// The first item sets its name and the second only a template, so that both ways of naming an
	// item are covered.
	UIDescription* description = readDescription (
		"<skin><windowcomposer name=\"main\" storage-id=\"Layout\">"
		"<windowcomposeritem name=\"Browser\" location=\"left\" style=\"optional|default-show\" "
		"exclusive=\"side\" titleNT=\"Files\"/>"
		"<windowcomposeritem template=\"Editor\" location=\"center\"/>"
		"</windowcomposer></skin>");
	ASSERT_NE (description, nullptr);
	// Each call hands over an object that the caller releases. The items stay with the composer
	// and are not released here.
	UWindowComposerDescription* composer = description->getWindowComposer ("main");
	ASSERT_NE (composer, nullptr);
	EXPECT_TRUE (composer->isKindOf ("UWindowComposerDescription"));
	EXPECT_STREQ (composer->getStorageID ().text8 (), "Layout");
	ASSERT_EQ (composer->countItems (), 2);
	UWindowComposerItem* browser = composer->getItem (0);
	EXPECT_STREQ (browser->name.text8 (), "Browser");
	EXPECT_EQ (browser->location, UWindowComposerItem::kLeft);
	// The style text is split at "|" and its flags are combined, so both must be set and no other.
	EXPECT_EQ (browser->style, UWindowComposerItem::kOptional | UWindowComposerItem::kDefaultShow);
	EXPECT_STREQ (browser->exclusive.text8 (), "side");
	EXPECT_TRUE (browser->isSwitchable ());
	UWindowComposerItem* editor = composer->getItem (1);
	// The item has no name attribute; its template name is taken instead.
	EXPECT_STREQ (editor->name.text8 (), "Editor");
	EXPECT_FALSE (editor->isSwitchable ());

	// The first composer is still held, so a new object cannot get its address. Releasing it
	// earlier would make the comparison below unreliable.
	UWindowComposerDescription* again = description->getWindowComposer ("main");
	EXPECT_NE (again, composer);
	again->release ();
	composer->release ();
	EXPECT_EQ (description->getWindowComposer ("other"), nullptr);
	description->release ();
}

//------------------------------------------------------------------------------
// Storing a scheme
//------------------------------------------------------------------------------
std::string written (UIDescription* description)
{
	// Holds the stream until the text has been copied out of it.
	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	description->write (stream);
	return std::string (static_cast<const char*> (stream->getData ()), static_cast<size_t> (stream->getSize ()));
}

// Counts direct children only; elements nested deeper are not looked at.
int32 countOfKind (UIDescriptionElement* section, int32 code)
{
	int32 n = 0;
	for (int32 i = 0; i < section->countChildren (); i++)
		n += section->getChild (i)->getCode () == code ? 1 : 0;
	return n;
}

// Compares the kind as well as the name, which is what lets callers cast the result to that kind.
// Gives the first match, still owned by its section, or null.
UIDescriptionElement* childNamed (UIDescriptionElement* section, int32 code, const char8* name)
{
	for (int32 i = 0; i < section->countChildren (); i++)
		if (section->getChild (i)->getCode () == code && section->getChild (i)->getName () == name)
			return section->getChild (i);
	return nullptr;
}

TEST (UIDescriptionStoreScheme, ColoursSizesAndFontsReplaceTheOldOnesAndReadBack)
{
	// The names are matched with their case: "Label" is not found although "label" is a font name.
	// Index 13 is the last of 14 fonts, so 14 gives null.
	EXPECT_EQ (UScheme::getFontIndex ("smallmonospaced"), 10);
	EXPECT_EQ (UScheme::getFontIndex ("Label"), -1);
	EXPECT_STREQ (UScheme::getFontName (13), "column");
	EXPECT_EQ (UScheme::getFontName (14), nullptr);

	TRefHolder<UScheme> scheme (new UScheme, false);
	// A different colour for each index, so a mix-up shows. No byte overflows into the next: with
	// 40 colours the largest step is 39 * 6 = 234, and the top byte stays FF.
	for (int32 i = 0; i < UScheme::kNumColors; i++)
		scheme->setColor (i, UColor (0xFF000000u | static_cast<uint32> (i) * 0x060503u), 0);
	for (int32 i = 0; i < UScheme::kNumMetrics; i++)
		scheme->setMetric (i, 100 + i);
	for (int32 i = 0; i < UScheme::kNumFonts; i++)
	{
		// Sizes run from 8 to 21, and style and mode alternate between 0 and 1, so a font stored
		// under a wrong name is noticed.
		UFont font (u"Courier New", 8 + i, static_cast<int16> (i % 2), static_cast<int16> (i % 2), 1.0f);
		font.setColor (UColor (0xFF000000u | static_cast<uint32> (i) * 0x030507u));
		scheme->setFont (i, font);
	}

	// One element of each kind. Storing must remove the old colour, size and font but leave the
	// cursor, which a UScheme does not supply.
	UIDescription* description = readDescription (
		"<skin><scheme><color name=\"old\" color=\"#102030\"/><size name=\"oldsize\" value=\"5\"/>"
		"<cursor name=\"c\" path=\"c.cur\"/><font name=\"oldfont\" face=\"Arial\"/></scheme></skin>");
	ASSERT_NE (description, nullptr);
	description->storeScheme (scheme);
	UIDescriptionElement* section = description->getSchemeSection ();
	EXPECT_EQ (countOfKind (section, UIColorElement::kElementCode), 40);
	EXPECT_EQ (countOfKind (section, UISizeElement::kElementCode), 24);
	EXPECT_EQ (countOfKind (section, UIFontElement::kElementCode), 14);
	EXPECT_EQ (countOfKind (section, UICursorElement::kElementCode), 1);
	UColor old;
	// Since "old" is no standard colour name, it would survive if storing only overwrote equal
	// names.
	EXPECT_FALSE (description->getColor ("old", old));

	// Written and read again.
	const std::string text = "<skin>" + written (description) + "</skin>";
	// Everything needed is in text now. The scheme itself is kept, as the values read back are
	// compared with it.
	description->release ();
	UIDescription* back = readDescription (text.c_str ());
	ASSERT_NE (back, nullptr) << text;
	UIDescriptionElement* backSection = back->getSchemeSection ();
	EXPECT_EQ (backSection->countChildren (), 40 + 24 + 14 + 1);
	for (int32 i = 0; i < UScheme::kNumColors; i++)
	{
		UColor color;
		ASSERT_TRUE (back->getColor (UScheme::getColorName (i), color)) << i;
		EXPECT_EQ (color, scheme->getStandardColor (i)) << UScheme::getColorName (i);
	}
	for (int32 i = 0; i < UScheme::kNumMetrics; i++)
	{
		// Casting a null result is harmless and gives null, so the ASSERT_NE that follows still
		// catches a missing element.
		auto* size = static_cast<UISizeElement*> (childNamed (backSection, UISizeElement::kElementCode,
		                                                       UScheme::getMetricName (i)));
		ASSERT_NE (size, nullptr) << UScheme::getMetricName (i);
		EXPECT_EQ (size->value, 100 + i);
	}
	for (int32 i = 0; i < UScheme::kNumFonts; i++)
	{
		auto* font = static_cast<UIFontElement*> (childNamed (backSection, UIFontElement::kElementCode,
		                                                       UScheme::getFontName (i)));
		ASSERT_NE (font, nullptr) << UScheme::getFontName (i);
		EXPECT_STREQ (font->face.text8 (), "Courier New");
		EXPECT_EQ (font->size, 8 + i);
		EXPECT_EQ (font->style, i % 2);
		EXPECT_EQ (font->mode, i % 2);
		UColor color;
		// The colour is stored as text, so it is parsed before comparing; comparing the texts
		// would tie the test to one way of writing a colour.
		EXPECT_TRUE (UIDescriptionElement::parseColor (font->color.text8 (), color));
		EXPECT_EQ (color, scheme->getFont (i).getColor ());
	}
	back->release ();
}

TEST (UIDescriptionStoreScheme, AResetSchemeStoresDefaultFonts)
{
	TRefHolder<UScheme> scheme (new UScheme, false);
	// Gives reset () something to undo, so the defaults below do not just come from a new scheme.
	scheme->setFont (1, UFont (u"Arial", 20, 1, 0, 1.0f));
	scheme->reset ();
	// Made without reading any text, so storing has to work on a description that starts empty.
	UIDescription* description = new UIDescription;
	description->storeScheme (scheme);
	auto* label = static_cast<UIFontElement*> (
		childNamed (description->getSchemeSection (), UIFontElement::kElementCode, "label"));
	ASSERT_NE (label, nullptr);
	EXPECT_EQ (label->face, String ("Microsoft Sans Serif"));
	EXPECT_EQ (label->size, 11);
	EXPECT_EQ (label->style, 0);
	description->release ();
}

TEST (UIDescriptionStoreScheme, WithoutASchemeTheMainSchemeIsStored)
{
	UScheme* previous = UScheme::getMainScheme ();
	// Holds a reference, so that the old main scheme cannot go away while another one takes its
	// place.
	if (previous)
		previous->addRef ();
	TRefHolder<UScheme> main (new UScheme, false);
	// Index 6 is the colour called "frame", which is the name it is looked up by below.
	main->setColor (6, UColor (0xFF112233u), 0);
	UScheme::setMainScheme (main);

	UIDescription* description = new UIDescription;
	description->storeScheme (nullptr);
	UColor frame;
	EXPECT_TRUE (description->getColor ("frame", frame));
	EXPECT_EQ (frame, UColor (0xFF112233u));
	description->release ();

	// Put back while the main holder is still in scope, so the program is never left with a scheme
	// that has gone. Null is put back as null.
	UScheme::setMainScheme (previous);
	if (previous)
		previous->release ();
}

} // namespace
