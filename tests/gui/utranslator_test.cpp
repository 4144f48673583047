// Translated texts: the key is its own translation until a table exists, and
// the first answer is kept.

#include "gui/utranslator.h"

#include <gtest/gtest.h>

#include <string>

// Checks how a text record gets its translation and how the process-wide table serves plug-ins
// through ITranslator. A record starts without a translation; its first get looks one up and
// stores it, so what the table holds at that moment decides for good. The table is shared by all
// tests in the process, so those that load texts into it hold a TranslationTableSaved. Their
// sample texts come from one file built in memory, which is also reachable as a resource.
TEST (FTranslatedString, WithoutTableTheKeyIsTheTranslationAndIsKept)
{
	static FTranslatedString cancel ("Cancel");
	EXPECT_EQ (cancel.translation, nullptr);
	const char16* first = cancel.get ();
	ASSERT_NE (first, nullptr);
	EXPECT_EQ (std::u16string (first), u"Cancel");
	// Compares addresses, not texts: the record answers with its own key instead of a copy, and
	// the next get returns the same pointer.
	EXPECT_EQ (first, cancel.key);
	EXPECT_EQ (cancel.get (), first);
}

TEST (FTranslatedString, AnEmptyKeyAnswersTheSharedEmptyText)
{
	static FTranslatedString empty ("");
	static FTranslatedString other ("");
	ASSERT_NE (empty.get (), nullptr);
	EXPECT_EQ (empty.get ()[0], u'\0');
	// One shared text, not a copy per record.
	EXPECT_EQ (empty.get (), other.get ());
}

TEST (FTranslatedString, ATranslationInPlaceIsNotLookedUpAgain)
{
	static FTranslatedString yes ("Yes");
	// Filled in by hand, past any table. A new lookup would not find "Ja", so getting it back
	// shows that a translation already present is returned as it is.
	yes.translation = u"Ja";
	EXPECT_EQ (std::u16string (yes.get ()), u"Ja");
}

//------------------------------------------------------------------------------
// With the process-wide table.

#include "base/fclassregistry.h"
#include "gui/utranslatorsaved.h"
#include "translationfile.h"

#include <windows.h>
#ifndef _WIN32
#include <winposix/addresource.h>
#endif

namespace {

// The literal is split after \xBC because a hex escape takes in every hex digit that follows, and
// the "be" of "bersetzt" would count as such. The two bytes are the UTF-8 form of U+00FC.
const std::string germanFile = translationtest::makeFile (
	{{"de", "Deutsch"}}, {{"Translated once", {{"de", "Einmal \xC3\xBC" "bersetzt"}}}, {"Ten chars!", {{"de", "Zehn Text!"}}}}, true);

#ifndef _WIN32
// Runs during static initialization and needs germanFile ready, so it has to stay below it in the
// same source file. The variable exists only for the side effect of its initializer.
[[maybe_unused]] const bool resourceEntered =
	winposixAddResource (RT_RCDATA, u"PLUGIN.XML", germanFile.data (), static_cast<DWORD> (germanFile.size ()));
#else
// On Windows the same file is in the program's resources (tests/windows/testresources.rc).
#endif

// German in the process-wide table; the caller keeps a TranslationTableSaved
// to put the table back.
FTranslationTable& germanProcessTable ()
{
	FTranslationTable* table = FTranslationTable::instance ();
	table->setLanguageAndLoadFile ("de", nullptr);
	return *table;
}

} // namespace

TEST (FTranslatedString, IsLookedUpInTheProcessTableOnFirstUse)
{
	TranslationTableSaved saved;
	// Two records with the same key, one asked before the file is loaded and one after. They end
	// up with different texts, because each keeps the answer of its own first get.
	static FTranslatedString early ("Translated once");
	static FTranslatedString later ("Translated once");
	static FTranslatedString empty ("");
	EXPECT_EQ (std::u16string (early.get ()), u"Translated once");  // before loading: English, and kept
	FTranslationTable& table = germanProcessTable ();
	ASSERT_TRUE (table.loadMemory (germanFile.data (), static_cast<int32> (germanFile.size ()), true));
	EXPECT_EQ (std::u16string (later.get ()), u"Einmal \u00FCbersetzt");
	EXPECT_EQ (std::u16string (early.get ()), u"Translated once");
	EXPECT_EQ (empty.get ()[0], u'\0');
	EXPECT_EQ (std::u16string (FTranslationTable::lookup (u"Ten chars!")), u"Zehn Text!");
}

TEST (TranslationInterface, TheTableAnswersBothIdsAndTheClassRegistryHandsItOut)
{
	FTranslationTable* table = FTranslationTable::instance ();
	ASSERT_NE (table, nullptr);
	void* first = nullptr;
	void* second = nullptr;
	void* unknown = nullptr;
	EXPECT_EQ (table->queryInterface (ITranslator::iid, &first), kResultOk);
	EXPECT_EQ (table->queryInterface (ITranslator::iid2, &second), kResultOk);
	EXPECT_EQ (table->queryInterface (FUnknown::iid, &unknown), kResultOk);
	EXPECT_EQ (first, second);
	EXPECT_EQ (first, unknown);
	// Starts out non-null, so that the check below proves that a failed query clears the pointer.
	void* other = &first;
	EXPECT_EQ (table->queryInterface (FUID (0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10), &other), kNoInterface);
	EXPECT_EQ (other, nullptr);

	// 32 hex digits and the terminator.
	char8 text[33];
	ITranslator::iid.toString (text);
	EXPECT_STREQ (text, "ACA41C61EEA94EFE9C61A09FFC185D47");
	ITranslator::iid2.toString (text);
	EXPECT_STREQ (text, "4363441641C14C3B85593DE8AA53E652");

	for (const FUID* id : {&ITranslator::iid, &ITranslator::iid2})
	{
		MetaClass* record = ClassFactory::instance ()->getMetaClasses ()->findByClassID (*id);
		ASSERT_NE (record, nullptr);
		// The registry's create function hands out the one existing table, not a new object.
		EXPECT_EQ (static_cast<void*> (record->getCreateFunction () ()), first);
	}
	// Both calls answer 1: the table isn't counted, so a client's release can't destroy it.
	EXPECT_EQ (table->addRef (), 1u);
	EXPECT_EQ (table->release (), 1u);
}

TEST (TranslationInterface, TranslatesIntoTheCallersBuffer)
{
	TranslationTableSaved saved;
	ITranslator* translator = &germanProcessTable ();
	// The file also defines the language "de". The count is taken before reading, to show that
	// readTranslations takes over texts but adds no languages.
	int32 languages = FTranslationTable::instance ()->getLanguageCount ();
	EXPECT_EQ (translator->readTranslations (germanFile.data (), static_cast<int32> (germanFile.size ()), nullptr), kResultOk);
	int32 result = -1;
	EXPECT_EQ (translator->readTranslations ("<Bad/>", 6, &result), kResultFalse);
	EXPECT_EQ (result, 0);
	EXPECT_EQ (FTranslationTable::instance ()->getLanguageCount (), languages);  // no language definitions

	char16 buffer[4] = {u'x', u'x', u'x', u'x'};
	// The size includes the terminator: of "Zehn Text!" three characters fit into four places. A
	// size of 0 leaves no room even for the terminator and is refused.
	EXPECT_EQ (translator->translate (u"Ten chars!", buffer, 4), kResultOk);
	EXPECT_EQ (std::u16string (buffer), u"Zeh");
	EXPECT_EQ (translator->translate (u"Ten chars!", buffer, 0), kInvalidArgument);
	EXPECT_EQ (translator->translate (nullptr, buffer, 4), kInvalidArgument);
	EXPECT_EQ (translator->translate (u"Ten chars!", nullptr, 4), kInvalidArgument);
	EXPECT_EQ (std::u16string (translator->translateText (u"Untranslated")), u"Untranslated");
	EXPECT_EQ (translator->translateText (nullptr), nullptr);

	char8 code[3] = {'x', 'x', 'x'};
	EXPECT_EQ (translator->getLanguageCode (code), kResultOk);
	EXPECT_STREQ (code, "de");
	EXPECT_EQ (translator->getLanguageCode (nullptr), kResultOk);
	EXPECT_EQ (translator->reserved (nullptr), kNotImplemented);
}

TEST (TranslationInterface, AResourceIsReadOncePerTag)
{
	TranslationTableSaved saved;
	ITranslator* translator = &germanProcessTable ();
	EXPECT_EQ (translator->loadResourceTranslations (nullptr, "plugin.xml", u"plug-in"), kResultOk);
	EXPECT_EQ (std::u16string (FTranslationTable::lookup (u"Ten chars!")), u"Zehn Text!");
	// The tag is known: the resource is not looked for again.
	EXPECT_EQ (translator->loadResourceTranslations (nullptr, "missing.xml", u"plug-in"), kResultOk);
	// A failed load doesn't make its tag known. Otherwise the second call with "other" would
	// return kResultOk, as it does for "plug-in".
	EXPECT_EQ (translator->loadResourceTranslations (nullptr, "missing.xml", u"other"), kResultFalse);
	EXPECT_EQ (translator->loadResourceTranslations (nullptr, "missing.xml", u"other"), kResultFalse);
	EXPECT_EQ (translator->loadResourceTranslations (nullptr, "missing.xml", nullptr), kResultFalse);
}

namespace {

// The override is empty because only the listing is tested, which the base class does in its
// constructor and destructor.
struct Client: FTranslationClient
{
	void translationChanged () override {}
};

} // namespace

TEST (FTranslationClient, IsListedFromConstructionToDestruction)
{
	// Other clients may already be listed, so the test works relative to this count. New clients
	// are appended, which makes "before" the index of the first one, and an index past the end
	// again once both are gone.
	int32 before = FTranslationClient::countClients ();
	{
		Client first;
		Client second;
		ASSERT_EQ (FTranslationClient::countClients (), before + 2);
		EXPECT_EQ (FTranslationClient::getClient (before), &first);
		EXPECT_EQ (FTranslationClient::getClient (before + 1), &second);
	}
	EXPECT_EQ (FTranslationClient::countClients (), before);
	EXPECT_EQ (FTranslationClient::getClient (before), nullptr);
}
