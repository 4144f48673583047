// The translation table: what it takes from the reader, how it answers
// lookups, the language choice through "lang.cfg" and the built-in table.

#include "collect/cmarray.h"
#include "graphed/gpreference.h"
#include "graphed/gpreferencemanager.h"
#include "gui/app/uvalue.h"
#include "dialogs/alertrecorder.h"
#include "gui/app/languagetable.h"
#include "gui/draw/udrawdevice.h"
#include "gui/os/win/languagesettings.h"
#include "gui/utranslator.h"
#include "storage/fnpath.h"
#include "storage/tempfolder.h"
#include "translationfile.h"
#include "savefaults.h"

#include <windows.h>
#ifndef _WIN32
#include <winposix/testing.h>
#endif

#include <gtest/gtest.h>

namespace translationtable_test {

using namespace translationtest;

namespace {

// The names are UTF-8, so makeFile must be called with utf8 set when this list is used. The order
// matters: de is at index 1 and fr at index 2. The last name is split because the letter a would
// otherwise join the hex escape.
const std::vector<std::pair<std::string, std::string>> kLanguages = {{"us", "English"}, {"de", "Deutsch"}, {"fr", "Fran\xC3\xA7" "ais"}};

// Loads from memory and so needs no file on disk. A table can be loaded several times, and each
// load adds to what it already holds.
bool load (FTranslationTable& table, const std::string& file, bool readLanguages = true)
{
	return table.loadMemory (file.data (), static_cast<int32> (file.size ()), readLanguages);
}

// A German table from one file.
struct GermanTable: ::testing::Test
{
	FTranslationTable table;

	// The language must be set before the load, because the table decides while reading which
	// texts it keeps. The entries cover a language that is neither German nor English, a second
	// German text for one key, "=" for the key itself, keys with only an English text, and a key
	// that comes twice.
	void SetUp () override
	{
		table.setLanguageAndLoadFile ("de", nullptr);
		ASSERT_TRUE (load (table, makeFile (kLanguages,
		                                    {{"Cancel", {{"fr", "Annuler"}, {"de", "Abbrechen"}, {"de", "Stopp"}}},
		                                     {"OK", {{"de", "="}}},
		                                     {"Copy{{Noun}}", {{"us", "Copy"}, {"de", "Kopie"}}},
		                                     {"Alt[Key]", {{"us", "Alt"}}},
		                                     {"Plain", {{"us", "Plain"}}},
		                                     {"Cancel", {{"de", "Nein"}}}},
		                                    true)));
	}
};

} // namespace

TEST (TranslationTable, HashesTheFirstThirtyUnitsTimesSixtyThree)
{
	std::u16string key = u"Some key";
	// The expected hash is worked out by hand: each unit is added to 63 times the value so far,
	// modulo the table size. For "So" that is 83, then 83 * 63 + 111 = 5340, which leaves 1244.
	// The key has 8 units, so the limit of 30 plays no part yet.
	uint32 h = 0;
	for (char16_t c : key)
		h = (h * 63 + c) % 2048;
	EXPECT_EQ (FTranslationTable::hashKey (key.c_str (), 2048), static_cast<int32> (h));
	// The tails begin after unit 30 and so do not enter the hash: both keys fall into the same
	// slot.
	std::u16string longA (30, u'x'), longB (30, u'x');
	longA += u"tail A";
	longB += u"tail B";
	EXPECT_EQ (FTranslationTable::hashKey (longA.c_str (), 2048), FTranslationTable::hashKey (longB.c_str (), 2048));

	// Keys that share their first 30 units are still told apart.
	FTranslationTable table;
	table.setLanguageAndLoadFile ("de", nullptr);
	table.addTranslation (longA.c_str (), "de", u"A");
	table.addTranslation (longB.c_str (), "de", u"B");
	// A lookup must therefore compare the whole key within a slot, or one of the two would answer
	// for the other.
	EXPECT_EQ (text (table.lookupHere (longA.c_str ())), u"A");
	EXPECT_EQ (text (table.lookupHere (longB.c_str ())), u"B");
}

TEST_F (GermanTable, FirstTranslationWinsAndEqualsStandsForTheKey)
{
	// The French text before it is passed over. Neither the second German text in the same entry
	// nor the one in the later entry replaces the first.
	EXPECT_EQ (text (table.lookupHere (u"Cancel")), u"Abbrechen");
	// The file holds only "=" here, and the lookup gives the key's text instead of the sign.
	EXPECT_EQ (text (table.lookupHere (u"OK")), u"OK");
	EXPECT_EQ (text (table.lookupHere (u"Copy{{Noun}}")), u"Kopie");
	// A null key is allowed and gives null back.
	EXPECT_EQ (table.lookupHere (nullptr), nullptr);
	EXPECT_TRUE (table.hasTranslations ());
	// The texts are the table's own copies.
	const char16* key = u"Cancel";
	EXPECT_NE (table.lookupHere (key), key);
}

TEST_F (GermanTable, KeysWithoutTranslationFallBackToTheirEnglishText)
{
	// "Alt[Key]" has no German text but an English one; "Plain" has an
	// English entry equal to its key, which is not kept.
	EXPECT_EQ (text (table.lookupHere (u"Alt[Key]")), u"Alt");
	EXPECT_EQ (text (table.lookupHere (u"Plain")), u"Plain");
	const char16* unknown = u"Neither{{Here}}";
	// An unknown key comes back as the very pointer that was passed in, braces included. Such a
	// result lives only as long as the caller's own string.
	EXPECT_EQ (table.lookupHere (unknown), unknown);
	// kResultFalse means the entry was not kept: here the text equals its key, and in the next
	// line the language is neither the table's own nor English.
	EXPECT_EQ (table.addTranslation (u"Same", "us", u"Same"), kResultFalse);
	EXPECT_EQ (table.addTranslation (u"Other", "fr", u"Autre"), kResultFalse);
}

TEST_F (GermanTable, LanguagesAreListedOnceInFileOrder)
{
	// The list already holds us, de and fr. The second de neither adds an entry nor changes the
	// name, and it is appended, which makes four.
	ASSERT_TRUE (load (table, makeFile ({{"de", "German again"}, {"it", "Italiano"}}, {}, true)));
	ASSERT_EQ (table.getLanguageCount (), 4);
	EXPECT_EQ (std::string (table.getLanguageCodeAt (1)), "de");
	EXPECT_EQ (text (table.getLanguageName (1)), u"Deutsch");
	EXPECT_EQ (text (table.getLanguageName (2)), u"Fran\u00E7ais");
	EXPECT_EQ (std::string (table.getLanguageCodeAt (3)), "it");
	// The index is a place in the table's own list, so it depends on the order in which the files
	// named the languages.
	EXPECT_EQ (table.getCurrentLanguageIndex (), 1);
	EXPECT_EQ (std::string (table.getLanguageCode ()), "de");
	// Without language definitions nothing is added.
	ASSERT_TRUE (load (table, makeFile ({{"es", "Espa\xC3\xB1ol"}}, {}, true), false));
	EXPECT_EQ (table.getLanguageCount (), 4);
}

TEST_F (GermanTable, FindKeyIsTheReverseLookup)
{
	EXPECT_EQ (text (table.findKey (u"Abbrechen")), u"Cancel");
	EXPECT_EQ (table.findKey (u"Alt"), nullptr);  // English texts are not searched while there are translations
	EXPECT_EQ (table.findKey (nullptr), nullptr);

	FTranslationTable english;
	english.setLanguageAndLoadFile ("us", nullptr);
	// Both languages have the same text, but an English table keeps only the English one. With no
	// translations present, that is what findKey searches.
	ASSERT_TRUE (load (english, makeFile (kLanguages, {{"Alt[Key]", {{"us", "Alt"}, {"de", "Alt"}}}}, true)));
	EXPECT_EQ (text (english.findKey (u"Alt")), u"Alt[Key]");
}

TEST (TranslationTable, BeforeLoadingAndInEnglishEveryKeyAnswersItself)
{
	FTranslationTable table;
	EXPECT_FALSE (table.isEnabled ());
	// The entry is accepted with kResultOk even though the table is not enabled, yet the lookup
	// below still answers with the key's own pointer.
	EXPECT_EQ (table.addTranslation (u"Cancel", "us", u"Cancel!"), kResultOk);
	const char16* key = u"Cancel";
	EXPECT_EQ (table.lookupHere (key), key);

	// With true the table becomes enabled and translation is off. From then on a load is refused,
	// lookups return the key, and the reverse lookup no longer finds the text added before.
	table.loadTranslations (true);
	EXPECT_TRUE (table.isEnabled ());
	EXPECT_TRUE (table.isTranslationOff ());
	EXPECT_EQ (table.lookupHere (key), key);
	EXPECT_FALSE (load (table, makeFile (kLanguages, {{"Cancel", {{"de", "Abbrechen"}}}}, true)));
	EXPECT_EQ (table.findKey (u"Cancel!"), nullptr);
}

TEST (TranslationTable, AFaultyFileKeepsWhatItDeliveredAndShowsItsError)
{
	// Must exist before the load, as it collects the alert that the load shows.
	AlertWorld alerts;
	FTranslationTable table;
	table.setLanguageAndLoadFile ("de", nullptr);
	// The first string is complete before the fault, so it has already reached the table when the
	// read stops. Nothing is taken back.
	std::string file = "<Translation><StringTable><String Key=\"a\"><de>b</de></String><Bad/></StringTable></Translation>";
	EXPECT_FALSE (load (table, file));
	EXPECT_EQ (text (table.lookupHere (u"a")), u"b");
	auto shown = alerts.shown ();
	ASSERT_EQ (shown.size (), 1u);
	EXPECT_EQ (shown[0].rfind (u"You must set the string key first!\n\n", 0), 0u);
}

//------------------------------------------------------------------------------
// Loading at start-up: "lang.cfg" in the application-data folder and
// "translation.xml" in the program folder.

namespace {

// Both application folders are process-wide and are set through the references that the two
// functions return. Each test gets its own empty folders, so a start-up finds only the files that
// the test wrote.
struct StartUp: TempFolder
{
	// The base comes first because host and win build their paths from its folder. The first form
	// is for the file system of the machine, the second for FNPath.
	void SetUp () override
	{
		TempFolder::SetUp ();
		std::filesystem::create_directories (host ("data"));
		std::filesystem::create_directories (host ("program"));
		getApplicationDataFolder () = FNPath (win ("data").c_str (), FPath::kFolder);
		getApplicationFolder () = FNPath (win ("program").c_str (), FPath::kFolder);
#ifndef _WIN32
		// Drops what earlier tests left, so a later check for no message boxes speaks of this test
		// alone.
		winposix::testing::clearMessageBoxes ();
#endif
	}
	// The folder paths are reset before the base cleans up, so neither points into the temporary
	// folder afterwards.
	void TearDown () override
	{
		getApplicationDataFolder () = FNPath (FPath::kFolder);
		getApplicationFolder () = FNPath (FPath::kFolder);
		TempFolder::TearDown ();
	}
};

} // namespace

TEST_F (StartUp, LangCfgChoosesTheLanguageOfTheBuiltInTable)
{
	writeFile ("data/lang.cfg", "de");
	FTranslationTable table;
	// The program folder is empty here, so the texts can only come from the built-in table.
	table.loadTranslations (false);
	EXPECT_EQ (std::string (table.getLanguageCode ()), "de");
	EXPECT_EQ (text (table.lookupHere (u"Cancel")), u"Abbrechen");
	EXPECT_EQ (text (table.lookupHere (u"Copy{{Noun}}")), u"Kopie");
	EXPECT_EQ (text (table.lookupHere (u"Network Drive")), u"Netzlaufwerk");
	EXPECT_EQ (text (table.lookupHere (u"Internal program error.\nError Code: %i")), u"Interner Programmfehler.\nFehlercode: %i");
	// The language settings number the languages in a list of their own, so the index is looked up
	// by code. It need not equal the table's index, which is checked further down.
	EXPECT_EQ (LanguageSettings::instance ()->getUILanguageIndex (), findLanguageByCode ("de"));
	ASSERT_EQ (table.getLanguageCount (), 7);
	// This order gives the indices that selectLanguage takes: 1 for de, 2 for fr, 6 for zh.
	const char* codes[] = {"us", "de", "fr", "it", "es", "jp", "zh"};
	for (int32 i = 0; i < 7; i++)
		EXPECT_EQ (std::string (table.getLanguageCodeAt (i)), codes[i]);
	EXPECT_EQ (table.getCurrentLanguageIndex (), 1);
#ifndef _WIN32
	// The stand-in's record of message boxes; on Windows one would wait for an answer.
	EXPECT_TRUE (winposix::testing::messageBoxes ().empty ());
#endif
}

TEST_F (StartUp, EveryBuiltInLanguageTranslatesTheFrameworkTexts)
{
	const char* codes[] = {"de", "fr", "it", "es", "jp", "zh"};
	for (const char* code : codes)
	{
		// Every code gets a new file and a new table, as the language is chosen while a table
		// loads.
		writeFile ("data/lang.cfg", code);
		FTranslationTable table;
		table.loadTranslations (false);
		EXPECT_EQ (std::string (table.getLanguageCode ()), code);
		// A missing text would come back as its key, so a text that differs from the key proves a
		// translation. The comparison is by content, not by address.
		for (const char16* key : {u"Cancel", u"Replace", u"Do you want to replace ", u"Harddisk", u"Bytes",
		                          u"You must restart the application for the language switch to take effect.",
		                          u"The file \"%s\" could not be found."})
			EXPECT_NE (text (table.lookupHere (key)), key) << code;
	}
	// The built-in table passes its own printf check.
	HRSRC resource = FindResourceA (nullptr, "translation.xml", MAKEINTRESOURCEA (10));
	// Fatal, because the calls below use the handle.
	ASSERT_NE (resource, nullptr);
	String message;
	int32 line = 0;
	// The size comes from the resource itself, so the data needs no terminating zero. Nothing is
	// freed: the memory belongs to the loaded module.
	EXPECT_TRUE (checkPrintfFormats (LockResource (LoadResource (nullptr, resource)),
	                                 static_cast<int32> (SizeofResource (nullptr, resource)), message, line))
		<< std::string (message.text8 ());
}

TEST_F (StartUp, ACodeNoFileOffersLeavesTheTableEnglish)
{
	// "DE" differs from an offered code only in case, which shows that codes are compared exactly.
	// "pl" is not among the seven.
	for (const char* code : {"DE", "pl"})
	{
		writeFile ("data/lang.cfg", code);
		// An index other than 0 is set first. The 0 expected at the end then proves that the load
		// wrote it back, and is not just a starting value.
		LanguageSettings::instance ()->setUILanguageIndex (5);
		FTranslationTable table;
		table.loadTranslations (false);
		EXPECT_EQ (std::string (table.getLanguageCode ()), "us") << code;
		EXPECT_FALSE (table.hasTranslations ());
		EXPECT_EQ (text (table.lookupHere (u"Cancel")), u"Cancel");
		// The English entry of the built-in table still applies and removes the part in braces.
		EXPECT_EQ (text (table.lookupHere (u"Copy{{Noun}}")), u"Copy");
		EXPECT_EQ (LanguageSettings::instance ()->getUILanguageIndex (), 0);
	}
}

TEST_F (StartUp, WithoutLangCfgTheUsersLanguageIsTaken)
{
	// An empty file and a single letter are both too short for a language code, and they are
	// treated as if there were no file.
	for (const char* content : {"", "d"})
	{
		writeFile ("data/lang.cfg", content);
		// This index plays the user's language: with no usable code in the file, the load falls
		// back on it.
		LanguageSettings::instance ()->setUILanguageIndex (findLanguageByCode ("fr"));
		FTranslationTable table;
		table.loadTranslations (false);
		EXPECT_EQ (std::string (table.getLanguageCode ()), "fr");
		EXPECT_EQ (text (table.lookupHere (u"Cancel")), u"Annuler");
	}
}

TEST_F (StartUp, TranslationXmlInTheProgramFolderComesFirst)
{
	AlertWorld alerts;
	// The controller names its own folders; the test's come back.
	getApplicationDataFolder () = FNPath (win ("data").c_str (), FPath::kFolder);
	getApplicationFolder () = FNPath (win ("program").c_str (), FPath::kFolder);
	writeFile ("data/lang.cfg", "fr");
	// Written without a byte-order mark, so the name is in code page 1252, where E7 is the c with
	// cedilla.
	writeFile ("program/translation.xml",
	           makeFile ({{"fr", "Fran\xE7" "ais"}}, {{"Cancel", {{"fr", "Annuler tout"}}}}, false));
	FTranslationTable table;
	table.loadTranslations (false);
	EXPECT_EQ (text (table.lookupHere (u"Cancel")), u"Annuler tout");
	EXPECT_EQ (text (table.lookupHere (u"Replace")), u"Replace");  // the built-in table was not read
	// Only the language named in this file is listed, not the seven of the built-in table.
	EXPECT_EQ (table.getLanguageCount (), 1);

	// A faulty file is reported and the built-in table is read as well.
	writeFile ("program/translation.xml", "<Translation><StringTable><String Key=\"Cancel\"><fr>Non</fr></String><x y=\"1\"/>");
	// The language element x has an attribute, which ends the read, but "Non" was delivered
	// before. Because the first translation of a key wins, the built-in table read afterwards does
	// not replace it and only fills in the rest, such as "Remplacer".
	FTranslationTable second;
	second.loadTranslations (false);
	// The first table loaded its file without an alert, so the single one belongs to the second.
	EXPECT_EQ (alerts.shown ().size (), 1u);
	EXPECT_EQ (text (second.lookupHere (u"Cancel")), u"Non");
	EXPECT_EQ (text (second.lookupHere (u"Replace")), u"Remplacer");
}

TEST_F (StartUp, ChoosingALanguageWritesLangCfgForTheNextStart)
{
	AlertWorld alerts;
	// Set again because AlertWorld has changed both folders since SetUp.
	getApplicationDataFolder () = FNPath (win ("data").c_str (), FPath::kFolder);
	getApplicationFolder () = FNPath (win ("program").c_str (), FPath::kFolder);
	writeFile ("data/lang.cfg", "de");
	FTranslationTable table;
	table.loadTranslations (false);
	table.selectLanguage (1);  // the current one: nothing happens
	EXPECT_EQ (readFile ("data/lang.cfg"), "de");
	EXPECT_TRUE (alerts.shown ().empty ());

	// Index 2 is fr. The choice goes to the file and the notice is shown, while the loaded table
	// keeps its texts.
	table.selectLanguage (2);
	EXPECT_EQ (readFile ("data/lang.cfg"), "fr");
	ASSERT_EQ (alerts.shown ().size (), 1u);
	EXPECT_EQ (alerts.shown ()[0], u"You must restart the application for the language switch to take effect.");
	EXPECT_EQ (std::string (table.getLanguageCode ()), "de");  // from the next start on
	// One past the last index, 6. The call is ignored and the file keeps the earlier choice.
	table.selectLanguage (7);
	EXPECT_EQ (readFile ("data/lang.cfg"), "fr");
}

// Stands in for a hook that switches the texts itself.
class SilentTextHook: public UTextHook
{
public:
	// Hands the text back as it came. The drawing functions need no real answers, since the test
	// only asks whether a hook is installed.
	const char16* replaceText (UDrawDevice*, const char16* text, const URect&) override { return text; }
	int32 getStringWidth (const UFont*, const char16*) override { return 0; }
	void getStringBounds (const UFont*, const char16*, URect&) override {}
};

TEST_F (StartUp, WithATextHookInstalledTheLanguageIsWrittenWithoutTheRestartNotice)
{
	AlertWorld alerts;
	getApplicationDataFolder () = FNPath (win ("data").c_str (), FPath::kFolder);
	getApplicationFolder () = FNPath (win ("program").c_str (), FPath::kFolder);
	writeFile ("data/lang.cfg", "de");
	FTranslationTable table;
	table.loadTranslations (false);
	SilentTextHook hook;
	setTextHook (&hook);
	table.selectLanguage (2);
	// The hook is a local object and the setting is process-wide: left in place, it would point to
	// a dead object once the test returns.
	setTextHook (nullptr);
	EXPECT_EQ (readFile ("data/lang.cfg"), "fr");
	EXPECT_TRUE (alerts.shown ().empty ());
}

TEST_F (StartUp, AFailedStepOfWritingLangCfgKeepsTheLanguageItHeld)
{
	AlertWorld alerts;
	getApplicationDataFolder () = FNPath (win ("data").c_str (), FPath::kFolder);
	getApplicationFolder () = FNPath (win ("program").c_str (), FPath::kFolder);
	writeFile ("data/lang.cfg", "de");
	FTranslationTable table;
	table.loadTranslations (false);
	// The lambda is the operation under test and returns true in each run, because selectLanguage
	// gives no result to pass on. What counts is the file. The returned string lists the problems,
	// so an empty one means none were found.
	std::string problems = savefaults::failEachStep (host ("data/lang.cfg"), win ("data/lang.cfg"), false, [&] {
		table.selectLanguage (2);
		return true;
	}, true);
	EXPECT_EQ (problems, "");
	EXPECT_EQ (readFile ("data/lang.cfg"), "fr");
}

TEST_F (StartUp, AGivenLanguageIsTakenWithoutLangCfg)
{
	// The file names another language than the call below, so an Italian text proves that it was
	// not consulted.
	writeFile ("data/lang.cfg", "de");
	FTranslationTable table;
	table.loadLanguage ("it");
	EXPECT_TRUE (table.isEnabled ());
	EXPECT_EQ (std::string (table.getLanguageCode ()), "it");
	EXPECT_EQ (text (table.lookupHere (u"Cancel")), u"Annulla");
	EXPECT_EQ (table.getLanguageCount (), 7);

	// A language no file offers is kept as it is given: lookups answer keys.
	FTranslationTable other;
	// Unlike a start-up with the same code in "lang.cfg", which ends in "us", the code is kept. As
	// it is not in the list, the index falls back to 0.
	other.loadLanguage ("pl");
	EXPECT_EQ (std::string (other.getLanguageCode ()), "pl");
	EXPECT_EQ (text (other.lookupHere (u"Cancel")), u"Cancel");
	EXPECT_EQ (other.getCurrentLanguageIndex (), 0);
}

TEST_F (StartUp, InstalledPreferenceManagerGetsTheLanguagePreference)
{
	writeFile ("data/lang.cfg", "de");
	GPreferenceManager* manager = new GPreferenceManager;
	// The manager must be in place before the load, because that is when the preference is
	// registered with it.
	gPreferenceManager = manager;
	FTranslationTable table;
	table.loadTranslations (false);
	CmArray found;
	found.ownership = 1;  // each preference is handed over with a reference
	// The path to the preference group is a list that ends with null. The group's name goes
	// through the static lookup, so it matches in whatever language the process-wide table uses.
	const char16* general[] = {FTranslationTable::lookup (u"General"), nullptr};
	ASSERT_TRUE (manager->getPreferences (general, &found));
	ASSERT_EQ (found.getCount (), 1);
	auto* preference = static_cast<GPreferenceValue*> (found.at (0));
	EXPECT_EQ (preference->getKind (), GPreferenceValue::kChoice);
	EXPECT_EQ (preference->getTitle (), ConstString ("a language"));
	ASSERT_NE (preference->getValue (), nullptr);
	EXPECT_EQ (preference->getValue ()->getTag (), FTranslationTable::kLanguagePreferenceId);
	// The choices run from 0, so the largest value is the number of languages less one.
	EXPECT_EQ (preference->getValue ()->getMaxValue (), 6) << "seven languages";
	ASSERT_NE (FTranslationTable::instance (), nullptr);
	EXPECT_EQ (preference->getValue ()->getIntValue (), FTranslationTable::instance ()->getCurrentLanguageIndex ())
	    << "the process-wide table answers";
	// The global pointer is cleared before the release, so nothing can reach the manager once it
	// is gone. The load below also needs it to be null.
	gPreferenceManager = nullptr;
	manager->release ();

	FTranslationTable without;
	without.loadTranslations (false);  // no manager: nothing to register, no fault
}

} // namespace translationtable_test
