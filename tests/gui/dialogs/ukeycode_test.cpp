// Key codes: the packed form, normalising, and the text form both ways.

#include "gui/dialogs/ukeycode.h"
#include "gui/dialogs/ukeynamesreset.h"

#include "base/fstring.h"
#include "gui/app/uctrler.h"
#include "gui/utranslator.h"
#include "gui/utranslatorsaved.h"
#include "../translationfile.h"

#include <gtest/gtest.h>

#include <string>

namespace ukeycode_test {

namespace {

// Returns the text form as a copy that outlives the local String. It is widened before text16 is
// read, so that the comparisons are made on 16-bit text.
std::u16string text (const UKeyCode& key, bool translated = false, bool modifiersOnly = false)
{
	String out;
	key.toString (out, translated, modifiersOnly);
	out.makeWide ();
	return out.text16 ();
}

// Starts from an empty key, so fields that the text does not set show up as 0 in the checks.
UKeyCode parse (const char16* text, bool translated = false)
{
	UKeyCode key;
	key.fromString (text, translated);
	return key;
}

} // namespace

TEST (KeyCode, PacksIntoOneInteger)
{
	UKeyCode key (0, 40, UKeyCode::kControl);
	// The number is 0x04280000: modifiers 4 in the top byte, virtual key 40 (0x28) in the next,
	// and the character in the low 16 bits, here 0.
	EXPECT_EQ (key.toInt (), 69730304u);
	UKeyCode back;
	back.fromInt (69730304u);
	EXPECT_EQ (back.modifiers, 4);
	EXPECT_EQ (back.virtualKey, 40);
	EXPECT_EQ (back.character, 0);
	// Read the other way, 0x01 is the modifier byte, 0x00 the virtual key and 0x003F the character
	// '?'.
	back.fromInt (0x0100003Fu);
	EXPECT_EQ (back.character, u'?');
	EXPECT_EQ (back.modifiers, 1);
}

// Comparison works on normalised keys. A letter of either case becomes its virtual key, 'a' and
// 'A' both 145, and a space becomes 7. Shift is dropped for '?', where the character already
// implies it, but kept for letters, so Shift+A differs from A.
TEST (KeyCode, NormalizingMakesLettersVirtualKeysAndFoldsShiftIntoCaselessCharacters)
{
	EXPECT_TRUE (UKeyCode (u'a', 0, 0).isEqual (UKeyCode (0, 145, 0)));
	EXPECT_TRUE (UKeyCode (u'a', 0, 0).isEqual (UKeyCode (u'A', 0, 0)));
	EXPECT_TRUE (UKeyCode (u'?', 0, UKeyCode::kShift).isEqual (UKeyCode (u'?', 0, 0)));
	EXPECT_TRUE (UKeyCode (u'a', 0, UKeyCode::kShift).isNotEqual (UKeyCode (u'a', 0, 0)));
	EXPECT_TRUE (UKeyCode (u' ', 0, 0).isEqual (UKeyCode (0, 7, 0)));
}

TEST (KeyCode, WritesModifiersInTheirOrderAndTheKeyByName)
{
	struct Case
	{
		UKeyCode key;
		const char16* expected;
	} cases[] = {
		{UKeyCode (u'a', 0, UKeyCode::kControl | UKeyCode::kShift), u"Ctrl+Shift+A"},
		{UKeyCode (0, 40, UKeyCode::kAlt), u"Alt+F1"},
		{UKeyCode (u'+', 0, UKeyCode::kControl), u"Ctrl++"},
		{UKeyCode (u'?', 0, UKeyCode::kShift), u"?"},
		{UKeyCode (u' ', 0, 0), u"Space"},
		{UKeyCode (0, 35, UKeyCode::kMeta | UKeyCode::kAlt), u"Meta+Alt+Pad +"},
		{UKeyCode (0, 0, UKeyCode::kControl), u""},   // modifiers without a key
		{UKeyCode (0, 100, UKeyCode::kControl), u"Ctrl+"},  // a key without a name
		{UKeyCode (0, 100, 0), u""},
	};
	for (const Case& c : cases)
		EXPECT_EQ (text (c.key), c.expected) << int (c.key.virtualKey);

	// In modifiers-only mode the modifiers are written without a trailing "+". The same kind of
	// key gives an empty text in normal mode, as the table shows.
	EXPECT_EQ (text (UKeyCode (0, 0, UKeyCode::kControl | UKeyCode::kShift), false, true), u"Ctrl+Shift");
	EXPECT_EQ (text (UKeyCode (u'x', 0, 0), false, true), u"");
}

// A final "+" belongs to the key: "Ctrl++" is Ctrl with the character '+', and "Ctrl+Pad +" is
// Ctrl with key 35. An unknown key name leaves character and virtual key 0 but keeps the modifiers
// found before it. "Command" and "Option" are read as the control and alt bits.
TEST (KeyCode, ReadsTextsAsThePartsBeforeAndAfterTheLastPlus)
{
	struct Case
	{
		const char16* text;
		char16 character;
		uint8 virtualKey;
		uint8 modifiers;
	} cases[] = {
		{u"Ctrl++", u'+', 0, UKeyCode::kControl},
		{u"Ctrl+Pad +", 0, 35, UKeyCode::kControl},
		{u"Shift", 0, 54, 0},  // no "+": the modifier found in the text is dropped
		{u"Ctrl+Shift", 0, 54, UKeyCode::kControl | UKeyCode::kShift},
		{u"a", u'a', 145, 0},
		{u"Space", u' ', 7, 0},
		{u"Alt+F12", 0, 51, UKeyCode::kAlt},
		{u"Command+Option+Z", u'Z', 170, UKeyCode::kControl | UKeyCode::kAlt},
		{u"Ctrl+Unknown", 0, 0, UKeyCode::kControl},
		{u"", 0, 0, 0},
	};
	for (const Case& c : cases)
	{
		UKeyCode key = parse (c.text);
		EXPECT_EQ (key.character, c.character) << std::u16string (c.text).size ();
		EXPECT_EQ (key.virtualKey, c.virtualKey);
		EXPECT_EQ (key.modifiers, c.modifiers);
	}
}

// Each text here is already in the form that toString writes, with names and modifier order as it
// uses them, so reading and writing must give it back unchanged. "Command+Option+Z" would not
// qualify, as it is written with other names.
TEST (KeyCode, TextsRoundTrip)
{
	for (const char16* t : {u"Ctrl++", u"Ctrl+Shift+A", u"Alt+F1", u"Ctrl+Pad +", u"Meta+Del", u"Space"})
		EXPECT_EQ (text (parse (t)), t);
	// Ctrl with the Shift key itself reads back with both modifiers.
	UKeyCode shiftKey (0, 54, UKeyCode::kControl);
	EXPECT_EQ (text (shiftKey), u"Ctrl+Shift");
	EXPECT_TRUE (parse (u"Ctrl+Shift").isNotEqual (shiftKey));
}

// Letters and digits have a character, 145 giving 'A' and 137 giving '9'. Space, key 7, answers 0
// here although it has a character in the text form.
TEST (KeyCode, VirtualKeyCharactersAndTheKeyboardGrid)
{
	EXPECT_EQ (UKeyCode::virtualKeyCharacter (145), u'A');
	EXPECT_EQ (UKeyCode::virtualKeyCharacter (137), u'9');
	EXPECT_EQ (UKeyCode::virtualKeyCharacter (7), 0);
	EXPECT_EQ (UKeyCode::virtualKeyCharacter (200), 0);

	// Scan code 0 stands for a grid position without a key, such as row 5, column 0, and is also
	// the answer for column 18.
	EXPECT_EQ (UKeyCode::getGridScanCode (1, 0), 1u);
	EXPECT_EQ (UKeyCode::getGridScanCode (5, 0), 0u);
	EXPECT_EQ (UKeyCode::getGridScanCode (0, 18), 0u);
	// Both start at 9 so that the values 3 and 1 must come from the search.
	uint32 row = 9, column = 9;
	ASSERT_TRUE (UKeyCode::findGridPosition (0x1E, row, column));
	EXPECT_EQ (row, 3u);
	EXPECT_EQ (column, 1u);
	EXPECT_FALSE (UKeyCode::findGridPosition (0x99, row, column));
	EXPECT_EQ (KeyPosition ({3, 1}), KeyPosition ({3, 1}));
}

TEST (ModifierText, NamesAndReadsTheBits)
{
	EXPECT_STREQ (UController::getModifierText (5), "Shift+Ctrl");
	EXPECT_STREQ (UController::getModifierText (6), "Ctrl+Alt");
	EXPECT_STREQ (UController::getModifierText (0), "");
	// "Control" and "Ctrl" are different bits here: 9 is 8 for Control plus 1 for Shift, whereas
	// getModifierText names bit 4 "Ctrl" and bit 2 "Alt".
	EXPECT_EQ (UController::parseModifierText ("Control+Shift"), 9u);
	EXPECT_EQ (UController::parseModifierText ("none"), 0u);
}

// The names are built once per process and kept; this test builds its own.
TEST (KeyCode, TranslatedNamesComeFromTheKeySuffixedTranslations)
{
	// Static storage keeps the bytes in place for the rest of the process. One translation carries
	// the "[Key]" suffix and the other does not; both must come out without it, as "Strg" and "Pos
	// 1".
	static const std::string file = translationtest::makeFile (
		{{"de", "Deutsch"}}, {{"Ctrl[Key]", {{"de", "Strg[Key]"}}}, {"Home[Key]", {{"de", "Pos 1"}}}}, true);
	FTranslationTable* table = FTranslationTable::instance ();
	ASSERT_NE (table, nullptr);
	// English names an earlier test built go; they come again on demand.
	forgetKeyNameTables ();
	{
		// The name tables have to be built inside this block, while the German translations are
		// loaded. The checks after the block use the names built here.
		TranslationTableSaved saved;
		table->setLanguageAndLoadFile ("de", nullptr);
		ASSERT_TRUE (table->loadMemory (file.data (), static_cast<int32> (file.size ()), true));
		ASSERT_TRUE (buildKeyNameTables ());
	}

	UKeyCode key (0, 10, UKeyCode::kControl);
	EXPECT_EQ (text (key, true), u"Strg+Pos 1");
	EXPECT_EQ (text (key, false), u"Ctrl+Home");
	UKeyCode back = parse (u"Strg+Pos 1", true);
	EXPECT_EQ (back.virtualKey, 10);
	EXPECT_EQ (back.modifiers, UKeyCode::kControl);
	// Untranslated names stay English.
	EXPECT_EQ (text (UKeyCode (0, 40, UKeyCode::kAlt), true), u"Alt+F1");
	forgetKeyNameTables ();  // the German names stay with this test
}

} // namespace ukeycode_test
