#pragma once
// Translation: every user-visible text is written in English and looked up at
// run time in the process-wide translation table, filled from a translation
// file ("translation.xml" beside the program, or the one built in). Static
// texts are FTranslatedStrings, translated once on first use.

#include "base/fstring.h"
#include "base/funknown.h"
#include "base/tarray.h"
#include "base/thashtable.h"

#include <vector>

class FNPath;
class PlatformResource;

//------------------------------------------------------------------------------
// The reader's receiver: the translation table, or the format checker.
class ITranslationReceiver
{
public:
	virtual ~ITranslationReceiver () = default;
	virtual tresult addLanguage (const char8* code, const char16* name) = 0;
	// kResultFailed stops the read with an error; any other result lets it
	// go on (0 counts the translation).
	virtual tresult addTranslation (const char16* key, const char8* language, const char16* text) = 0;
};

// One read of a translation file.
struct TranslationParseContext
{
	ITranslationReceiver* receiver = nullptr;
	const uint8* data = nullptr;
	int32 size = 0;
	bool readLanguages = false;  // false: language definitions are not handed on
	String errorText;            // empty until a read fails
	int32 errorLine = -1;
};

// Verifies that the printf placeholders of every translation match its key.
// On failure message holds "printf mismatch at line %d" (or the reader's error
// text when the file itself is faulty) and line the error line.
bool checkPrintfFormats (const void* bytes, int32 size, String& message, int32& line);

//------------------------------------------------------------------------------
// The translation interface that components reach through the class registry.
class ITranslator: public FUnknown
{
public:
	// Reads the translations of a file in memory without its language
	// definitions; result (when given) becomes 0. 0 on success, 1 on failure.
	virtual tresult readTranslations (const void* bytes, int32 size, int32* result) = 0;
	// Not implemented: answers kNotImplemented.
	virtual tresult reserved (void* argument) = 0;
	// Copies the language code with its terminator into 3 bytes.
	virtual tresult getLanguageCode (char8* buffer) = 0;
	// The translation cut to size - 1 units and terminated.
	virtual tresult translate (const char16* key, char16* buffer, int32 size) = 0;
	virtual const char16* translateText (const char16* key) = 0;
	// Reads a raw-data resource of a module once per tag (null tag: always).
	virtual tresult loadResourceTranslations (void* module, const char8* resourceName, const char16* tag) = 0;

	static const FUID iid;
	// A second ID that answers the same interface.
	static const FUID iid2;
};

//------------------------------------------------------------------------------
// The translations of one language, the languages the loaded files offer and
// the English display texts of keys that are not plain English. No lock: it is
// filled on the GUI thread at start-up; afterwards lookups only read it.
class FTranslationTable: public ITranslationReceiver, public ITranslator
{
public:
	static constexpr int32 kBucketCount = 2048;
	static constexpr int32 kPoolBlockSize = 40960;
	static constexpr int32 kLanguagePreferenceId = 1000;

	// The first table made becomes the process-wide one.
	FTranslationTable ();
	~FTranslationTable () override;
	FTranslationTable (const FTranslationTable&) = delete;
	FTranslationTable& operator= (const FTranslationTable&) = delete;

	// The process-wide table, null when there is none.
	static FTranslationTable* instance ();

	// The application's entry point: the language of "lang.cfg" or the
	// user's, the translations of "translation.xml" or the built-in ones.
	// With stayInEnglish every lookup answers its key.
	void loadTranslations (bool stayInEnglish);
	// Takes the code as it is and loads "translation.xml" or the built-in file.
	void loadLanguage (const char8* code);
	void setLanguageAndLoadFile (const char8* code, FNPath* path);
	// One translation source each, with alerts on errors; false at once while
	// translation is off.
	bool loadFile (FNPath* path, bool readLanguages);
	bool loadResource (PlatformResource* resource, bool readLanguages);
	bool loadMemory (const void* bytes, int32 size, bool readLanguages);

	// Reads the context's data; a failure fills its error text and line and,
	// with showErrors, is shown in an alert.
	static bool parse (TranslationParseContext& context, bool showErrors);

	// ITranslationReceiver
	tresult addLanguage (const char8* code, const char16* name) override;
	tresult addTranslation (const char16* key, const char8* language, const char16* text) override;

	// The translation of the key in the process-wide table; the key itself
	// without table, before loading, with translation off or without a
	// translation or English display text.
	static const char16* lookup (const char16* key);
	// The same in this table.
	const char16* lookupHere (const char16* key) const;
	// The key whose translation (or, without translations, English display
	// text) is the text; null when there is none.
	const char16* findKey (const char16* text) const;

	// The current code, or while none is set the system's default language.
	const char8* getLanguageCode () const;
	int32 getLanguageCount () const;
	const char16* getLanguageName (int32 index) const;
	const char8* getLanguageCodeAt (int32 index) const;
	// The index of the current code in the language list, 0 when absent.
	int32 getCurrentLanguageIndex () const;
	bool hasTranslations () const;
	// Writes the language's code to "lang.cfg" for the next start.
	void selectLanguage (int32 index);
	// The preference "Language" under "General", with the installed
	// preference manager only.
	void addLanguagePreference ();

	bool isEnabled () const { return enabled; }
	bool isTranslationOff () const { return translationOff; }

	// FUnknown and ITranslator
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return 1; }
	uint32 release () override { return 1; }
	tresult readTranslations (const void* bytes, int32 size, int32* result) override;
	tresult reserved (void* argument) override;
	tresult getLanguageCode (char8* buffer) override;
	tresult translate (const char16* key, char16* buffer, int32 size) override;
	const char16* translateText (const char16* key) override;
	tresult loadResourceTranslations (void* module, const char8* resourceName, const char16* tag) override;

	// Equal by key; the text rides along.
	struct Pair
	{
		const char16* key = nullptr;
		const char16* text = nullptr;
		bool operator== (const Pair& other) const;
	};
	struct Language
	{
		const char8* code = nullptr;
		const char16* name = nullptr;
		bool operator== (const Language& other) const { return code == other.code && name == other.name; }
	};

	// h = (h * 63 + c) mod buckets over the first 30 units of the key.
	static int32 hashKey (const char16* key, int32 bucketCount);

private:
	// The built-in table: the raw-data resource "translation.xml" of the program.
	bool loadBuiltIn (bool readLanguages);
	// Copies into the text pool; never moved or freed one by one.
	const char16* keep (const char16* text);
	const char8* keep (const char8* text);
	void* allocate (int32 bytes);
	int32 findLanguage (const char8* code) const;  // first two characters; -1

	THashTable<Pair> translations;
	TArray<Language> languages;
	TArray<Pair> englishTexts;
	const char8* languageCode;
	char8 codeBuffer[3];
	struct PoolBlock
	{
		char* bytes;
		int32 size;
		int32 used;
	};
	std::vector<PoolBlock> textPool;
	bool enabled;
	bool translationOff;
	std::vector<String> loadedTags;
	friend class TranslationTableSaved;
};

//------------------------------------------------------------------------------
// A static user-interface text named by its English wording and translated
// once, on first use (again after forgetAll). A plain record in static
// storage; nothing it points to is ever freed. No lock: two threads filling
// it at once store the same pointer.
struct FTranslatedString
{
	// The key becomes the wide copy of the literal, which must live for the
	// whole run; the translation stays null until the first request.
	explicit FTranslatedString (const char8* literal);

	const char16* key;
	const char16* translation;
	uint32 forgottenAt = 0;  // forgetAll's calls when it was looked up

	// The translation, looked up on the first call and kept. A null or empty
	// result gives the shared empty text.
	const char16* get ();
	// Every text is looked up again on its next use: for a program that
	// showed texts before it loaded the language they belong in. GUI thread,
	// before other threads use texts.
	static void forgetAll ();
};

// The texts that the whole framework shares.
namespace StandardTexts {
extern FTranslatedString yes;
extern FTranslatedString no;
extern FTranslatedString cancel;
extern FTranslatedString ok;
extern FTranslatedString continueText;
extern FTranslatedString save;
extern FTranslatedString dontSave;
extern FTranslatedString apply;
extern FTranslatedString reset;
extern FTranslatedString replace;
extern FTranslatedString deleteText;
extern FTranslatedString remove;
extern FTranslatedString selectAll;
extern FTranslatedString selectNone;
extern FTranslatedString general;
extern FTranslatedString language;
extern FTranslatedString restartNotice;
extern FTranslatedString abort;
extern FTranslatedString progress;
} // namespace StandardTexts

//------------------------------------------------------------------------------
// Objects that show translated texts with bitmap fonts: registered in a
// process-wide client list from construction to destruction.
class FTranslationClient
{
public:
	FTranslationClient ();
	virtual ~FTranslationClient ();
	FTranslationClient (const FTranslationClient&) = delete;
	FTranslationClient& operator= (const FTranslationClient&) = delete;

	virtual void translationChanged () = 0;

	// The registered clients in the order of registration.
	static int32 countClients ();
	static FTranslationClient* getClient (int32 index);
};
