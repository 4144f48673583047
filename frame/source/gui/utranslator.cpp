// The translation table, translated texts and the translation interface.

#include "gui/utranslator.h"

#include "base/fclassregistry.h"
#include "base/fmemorystream.h"
#include "base/widelit.h"
#include "graphed/gpreference.h"
#include "graphed/gpreferencemanager.h"
#include "gui/app/languagetable.h"
#include "gui/app/ulistvalue.h"
#include "gui/dialogs/ualertcontroller.h"
#include "gui/dialogs/usavefailure.h"
#include "gui/draw/udrawdevice.h"
#include "gui/os/win/languagesettings.h"
#include "gui/os/win/platformresource.h"
#include "gui/skin/uiwizard.h"
#include "storage/fattrfile.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Null until the first table is constructed and again after that table is destroyed. As a
// constant-initialized pointer it can be read by constructors of other static objects, and lookup
// then returns the key.
FTranslationTable* processTable = nullptr;
// How often the translated texts were told to look themselves up again.
std::atomic<uint32> textsForgotten {0};

// Two nulls are equal, a null and a text are not. equalCode differs: there a null equals nothing,
// so without a language no code matches.
bool equalText (const char16* a, const char16* b)
{
	if (!a || !b)
		return a == b;
	while (*a && *a == *b)
	{
		a++;
		b++;
	}
	return *a == *b;
}

bool equalCode (const char8* a, const char8* b)
{
	return a && b && std::strcmp (a, b) == 0;
}

int32 length16 (const char16* text)
{
	int32 n = 0;
	while (text[n])
		n++;
	return n;
}

// Hashes the key alone, as Pair's comparison does, so a probe without a text finds its pair.
int32 hashPair (const FTranslationTable::Pair& pair, int32 bucketCount)
{
	return FTranslationTable::hashKey (pair.key, bucketCount);
}

const char16* emptyText ()
{
	return ConstString (static_cast<const char16*> (nullptr)).text16 ();
}

} // namespace

//------------------------------------------------------------------------------

bool FTranslationTable::Pair::operator== (const Pair& other) const
{
	return equalText (key, other.key);
}

int32 FTranslationTable::hashKey (const char16* key, int32 bucketCount)
{
	if (!key || bucketCount <= 0)
		return 0;
	// Takes at most 30 units; longer keys with the same start share a bucket and are told apart by
	// comparison. The remainder at each step keeps the value below bucketCount: "OK" in 100
	// buckets gives 79, then 79 * 63 + 75 = 5052, so 52.
	uint32 h = 0;
	for (int32 i = 0; i < 30 && key[i]; i++)
		h = (h * 63 + static_cast<uint16> (key[i])) % static_cast<uint32> (bucketCount);
	return static_cast<int32> (h);
}

FTranslationTable::FTranslationTable ()
: translations (hashPair, kBucketCount),
  languageCode (nullptr),
  codeBuffer {0, 0, 0},
  enabled (false),
  translationOff (false)
{
	// The first table becomes the process-wide one; later tables leave it in place.
	if (!processTable)
		processTable = this;
}

FTranslationTable::~FTranslationTable ()
{
	if (processTable == this)
		processTable = nullptr;
	// Ends all texts kept in the pool, and with them the pointers that lookups returned from it.
	for (PoolBlock& block : textPool)
		std::free (block.bytes);
}

FTranslationTable* FTranslationTable::instance ()
{
	return processTable;
}

// Hands out pieces of large blocks that are freed together with the table. Single pieces cannot be
// given back. Returns null when memory runs out.
void* FTranslationTable::allocate (int32 bytes)
{
	// Units of 16-bit texts stay aligned.
	bytes = (bytes + 1) & ~1;
	// Only the last block is asked for room; what is left in earlier blocks stays unused. A
	// request above the block size gets a block of its own size.
	if (textPool.empty () || textPool.back ().size - textPool.back ().used < bytes)
	{
		int32 size = bytes > kPoolBlockSize ? bytes : kPoolBlockSize;
		char* block = static_cast<char*> (std::malloc (size));
		if (!block)
			return nullptr;
		// When the list grows, the records move but the blocks do not, so pointers handed out
		// earlier stay valid.
		textPool.push_back ({block, size, 0});
	}
	PoolBlock& block = textPool.back ();
	void* result = block.bytes + block.used;
	block.used += bytes;
	return result;
}

const char16* FTranslationTable::keep (const char16* text)
{
	// Includes the terminator: "Yes" takes (3 + 1) * 2 = 8 bytes.
	int32 bytes = (length16 (text) + 1) * static_cast<int32> (sizeof (char16));
	void* copy = allocate (bytes);
	if (copy)
		std::memcpy (copy, text, bytes);
	return static_cast<const char16*> (copy);
}

const char8* FTranslationTable::keep (const char8* text)
{
	int32 bytes = static_cast<int32> (std::strlen (text)) + 1;
	void* copy = allocate (bytes);
	if (copy)
		std::memcpy (copy, text, bytes);
	return static_cast<const char8*> (copy);
}

int32 FTranslationTable::findLanguage (const char8* code) const
{
	if (!code)
		return -1;
	auto& list = const_cast<TArray<Language>&> (languages);
	// Compares two characters at most, so a longer code finds a language by its first two letters.
	for (int32 i = 0; i < list.getCount (); i++)
		if (std::strncmp (list.at (i).code, code, 2) == 0)
			return i;
	return -1;
}

//------------------------------------------------------------------------------
// Loading

void FTranslationTable::loadTranslations (bool stayInEnglish)
{
	enabled = true;
	translationOff = stayInEnglish;
	if (stayInEnglish)
		return;

	// The language the user chose last time, else the user's own.
	codeBuffer[0] = codeBuffer[1] = codeBuffer[2] = 0;
	{
		FNPath langFile (u"lang.cfg", FNPath::kApplicationDataFolder, FPath::kFile, nullptr, false);
		FStream* stream = nativeFileSystem ? nativeFileSystem->openStream (&langFile, kOpenRead, nullptr) : nullptr;
		if (stream)
		{
			int32 read = 0;
			// The file holds two characters without a terminator; the third byte of codeBuffer
			// stays zero and ends the text. A shorter file counts as no choice.
			if (stream->read (codeBuffer, 2, &read) != kResultOk || read != 2)
				codeBuffer[0] = codeBuffer[1] = 0;
			nativeFileSystem->closeStream (stream);
		}
	}
	// Here languageCode points into this object's own buffer, not into the pool.
	if (codeBuffer[0] && codeBuffer[1])
		languageCode = codeBuffer;
	else
		languageCode = ::getLanguageCode (LanguageSettings::instance ()->getUILanguageIndex ());

	FNPath file (u"translation.xml", FNPath::kApplicationFolder, FPath::kFile, nullptr, false);
	// The file beside the program goes first. If it fails midway, the pairs read so far stay, and
	// the built-in ones fill the gaps, since the first translation of a key wins.
	if (!loadFile (&file, true))
		loadBuiltIn (true);

	// A language that the loaded table does not list is given up, with any of its translations.
	// The English display texts stay and still serve lookups.
	if (findLanguage (languageCode) < 0)
	{
		translations.removeAll ();
		languageCode = "us";
	}
	LanguageSettings::instance ()->setUILanguageIndex (findLanguageByCode (languageCode));

	// Asks for the language index, so it must follow the line that sets it.
	if (UIWizard::instance && isDoubleByteLanguage (LanguageSettings::instance ()->getUILanguageIndex ()))
		UIWizard::instance->defineWord ("Language:Asia");
	addLanguagePreference ();
}

namespace utranslator_detail {

// Reading shows the current language; storing chooses the next start's.
void languagePreferenceCallback (UValue* value, int32 mode)
{
	FTranslationTable* table = FTranslationTable::instance ();
	// Values with another tag are ignored, as is a call without a table.
	if (!value || !table || value->getTag () != FTranslationTable::kLanguagePreferenceId)
		return;
	if (mode == 0)
		value->setIntValue (table->getCurrentLanguageIndex ());
	else
		table->selectLanguage (value->getIntValue ());
}

} // namespace utranslator_detail

void FTranslationTable::addLanguagePreference ()
{
	if (!gPreferenceManager)
		return;
	UStringListValue* list = new (std::nothrow) UStringListValue;
	if (!list)
		return;
	for (int32 i = 0; i < getLanguageCount (); i++)
		list->addString (getLanguageName (i));
	// Keeps one entry to show for index 0, which getCurrentLanguageIndex returns when no language
	// matches.
	if (getLanguageCount () == 0)
		list->addString (u"American English (built-in)");
	GPreferenceValue* preference =
	    new (std::nothrow) GPreferenceValue (GPreferenceValue::kChoice, StandardTexts::language.get (),
	                                         &utranslator_detail::languagePreferenceCallback, kLanguagePreferenceId, list);
	if (!preference)
	{
		// The list was meant for the preference; without one it is released here.
		list->release ();
		return;
	}
	preference->setTitle ("a language");
	// A null ends the path. The group name is looked up, so the translations must be loaded by
	// now.
	const char16* path[] = {lookup (u"General"), nullptr};
	gPreferenceManager->addPreference (preference, path, nullptr, false);
}

void FTranslationTable::loadLanguage (const char8* code)
{
	enabled = true;
	translationOff = false;
	// Copied into the pool, so the caller's text may go. With a null code no text enters the
	// translations; differing "us" texts are still collected for display.
	languageCode = code ? keep (code) : nullptr;
	FNPath file (u"translation.xml", FNPath::kApplicationFolder, FPath::kFile, nullptr, false);
	if (!loadFile (&file, true))
		loadBuiltIn (true);
}

// Like loadLanguage, but with the caller's file and without the built-in table as a fallback. A
// null path just sets the language.
void FTranslationTable::setLanguageAndLoadFile (const char8* code, FNPath* path)
{
	enabled = true;
	translationOff = false;
	languageCode = code ? keep (code) : nullptr;
	if (path)
		loadFile (path, true);
}

bool FTranslationTable::loadBuiltIn (bool readLanguages)
{
	PlatformResource resource (PlatformResource::kRawData, "translation.xml");
	return loadResource (&resource, readLanguages);
}

bool FTranslationTable::loadFile (FNPath* path, bool readLanguages)
{
	if (translationOff || !path || !nativeFileSystem)
		return false;
	FStream* stream = nativeFileSystem->openStream (path, kOpenRead, nullptr);
	if (!stream)
		return false;
	int64 size = 0;
	// Seeking to the end gives the size, and the second seek returns to the start for the read.
	// The upper bound keeps the size within the int32 that the reader works with.
	bool ok = stream->seek (0, FStreamer::kSeekEnd, &size) == kResultOk && size > 0 && size < 0x7FFFFFFF
	          && stream->seek (0, FStreamer::kSeekSet, nullptr) == kResultOk;
	uint8* bytes = ok ? static_cast<uint8*> (std::malloc (static_cast<size_t> (size))) : nullptr;
	int32 read = 0;
	// A short read counts as a failure, so an incomplete text is not parsed.
	ok = bytes && stream->read (bytes, static_cast<int32> (size), &read) == kResultOk && read == size;
	nativeFileSystem->closeStream (stream);
	if (ok)
		ok = loadMemory (bytes, static_cast<int32> (size), readLanguages);
	// Can be freed after the parse because accepted texts were copied into the pool. After a
	// failure the pointer may be null, which free accepts.
	std::free (bytes);
	return ok;
}

bool FTranslationTable::loadResource (PlatformResource* resource, bool readLanguages)
{
	if (translationOff || !resource)
		return false;
	int32 size = resource->getSize ();
	FMemoryStream* stream = size > 0 ? resource->openStream () : nullptr;
	if (!stream)
		return false;
	bool ok = loadMemory (stream->getData (), static_cast<int32> (stream->getSize ()), readLanguages);
	// The parse reads the stream's own memory, so the stream is released after it.
	stream->release ();
	return ok;
}

// The loading paths meet here. The table is its own receiver, so entries arrive during the parse
// and those before an error stay. Errors are shown to the user.
bool FTranslationTable::loadMemory (const void* bytes, int32 size, bool readLanguages)
{
	if (translationOff)
		return false;
	TranslationParseContext context;
	context.receiver = this;
	context.data = static_cast<const uint8*> (bytes);
	context.size = size;
	context.readLanguages = readLanguages;
	return parse (context, true);
}

//------------------------------------------------------------------------------
// Receiving

tresult FTranslationTable::addLanguage (const char8* code, const char16* name)
{
	if (!code || !name || findLanguage (code) >= 0)
		return kResultOk;  // the first definition of a language wins
	Language entry;
	// If one copy fails, the language is left out; the other copy stays in the pool until the
	// table goes.
	entry.name = keep (name);
	entry.code = keep (code);
	if (entry.name && entry.code)
		languages.add (entry);
	return kResultOk;
}

tresult FTranslationTable::addTranslation (const char16* key, const char8* language, const char16* text)
{
	if (!key || !text || !language)
		return kResultFalse;
	// Whole codes are compared here, not just two characters. Texts in the current language go to
	// the hash table, differing "us" texts to the fallback list, and others are refused with
	// kResultFalse, which does not stop the reader.
	if (!equalCode (language, languageCode))
	{
		if (!equalCode (language, "us") || equalText (key, text))
			return kResultFalse;
		// Display texts of keys that are not plain English.
		Pair pair;
		pair.key = keep (key);
		pair.text = keep (text);
		if (!pair.key || !pair.text)
			return kResultFalse;
		// No test for duplicates; lookupHere walks the list from the front and takes the first
		// match.
		englishTexts.add (pair);
		return kResultOk;
	}
	bool isKey = text[0] == u'=' && text[1] == 0;
	Pair probe;
	// The probe borrows the caller's key, so a duplicate costs no space in the pool.
	probe.key = key;
	if (translations.contains (probe))
		return kResultFalse;  // the first translation of a key wins
	Pair pair;
	pair.key = keep (key);
	// For "=" or a text equal to the key, both members share one copy: "Save" with "=" is stored
	// once and translates to itself.
	pair.text = (isKey || equalText (key, text)) ? pair.key : keep (text);
	if (!pair.key || !pair.text)
		return kResultFalse;
	translations.add (pair);
	return kResultOk;
}

//------------------------------------------------------------------------------
// Queries

const char16* FTranslationTable::lookup (const char16* key)
{
	if (!key)
		return nullptr;
	// Without a table the key serves as its own text, so callers get something to show at any
	// time.
	if (!processTable)
		return key;
	return processTable->lookupHere (key);
}

// Tries the current language, then the English display texts, then gives back the key. In that
// last case the result is the caller's own pointer and lives as long as the key does.
const char16* FTranslationTable::lookupHere (const char16* key) const
{
	if (!key)
		return nullptr;
	if (!enabled || translationOff)
		return key;
	auto& table = const_cast<THashTable<Pair>&> (translations);
	if (table.getCount () > 0)
	{
		Pair probe;
		probe.key = key;
		const Pair& found = table.find (probe);
		// A miss is recognized by its null key.
		if (found.key)
			return found.text;
	}
	auto& fallbacks = const_cast<TArray<Pair>&> (englishTexts);
	for (int32 i = 0; i < fallbacks.getCount (); i++)
		if (equalText (fallbacks.at (i).key, key))
			return fallbacks.at (i).text;
	return key;
}

// The reverse of lookupHere. There is no index by text, so it walks the pairs; when several keys
// share a text, the first one met is returned.
const char16* FTranslationTable::findKey (const char16* text) const
{
	if (translationOff || !text)
		return nullptr;
	auto& table = const_cast<THashTable<Pair>&> (translations);
	if (table.getCount () > 0)
	{
		TIterator<Pair>* iterator = table.newIterator ();
		const char16* result = nullptr;
		while (iterator && !iterator->done () && !result)
		{
			const Pair& pair = iterator->next ();
			if (equalText (pair.text, text))
				result = pair.key;
		}
		delete iterator;
		// Once there are translations, the English texts are not asked, even after a miss.
		return result;
	}
	auto& fallbacks = const_cast<TArray<Pair>&> (englishTexts);
	for (int32 i = 0; i < fallbacks.getCount (); i++)
		if (equalText (fallbacks.at (i).text, text))
			return fallbacks.at (i).key;
	return nullptr;
}

const char8* FTranslationTable::getLanguageCode () const
{
	if (languageCode)
		return languageCode;
	// Without a chosen language the system's code is returned but not stored.
	return ::getLanguageCode (LanguageSettings::instance ()->getSystemLanguageIndex ());
}

int32 FTranslationTable::getLanguageCount () const
{
	return languages.getCount ();
}

const char16* FTranslationTable::getLanguageName (int32 index) const
{
	// The index is not checked here; callers keep it below getLanguageCount.
	return const_cast<TArray<Language>&> (languages).at (index).name;
}

const char8* FTranslationTable::getLanguageCodeAt (int32 index) const
{
	return const_cast<TArray<Language>&> (languages).at (index).code;
}

int32 FTranslationTable::getCurrentLanguageIndex () const
{
	for (int32 i = 0; i < languages.getCount (); i++)
		if (equalCode (getLanguageCodeAt (i), languageCode))
			return i;
	// Also the answer when nothing matches, so the preference shows its first entry.
	return 0;
}

bool FTranslationTable::hasTranslations () const
{
	return translations.getCount () > 0;
}

// Stores the choice for the next start. The running table keeps its language and texts, which is
// why the user is told to restart.
void FTranslationTable::selectLanguage (int32 index)
{
	if (translationOff || index < 0 || index >= languages.getCount ())
		return;
	const char8* code = getLanguageCodeAt (index);
	if (equalCode (code, languageCode))
		return;
	FNPath langFile (u"lang.cfg", FNPath::kApplicationDataFolder, FPath::kFile, nullptr, false);
	// A failure is told; the file then keeps the language it had.
	FNPath temporary;
	int32 error = 0;
	bool saved = false;
	if (FStream* stream = createFileBeside (langFile, temporary, &error))
	{
		int32 written = 0;
		// Two characters without a terminator, just what loadTranslations reads back.
		stream->write (code, 2, &written);
		// The code goes to a temporary file first, which then replaces lang.cfg. Whether both
		// bytes were written is passed along.
		saved = replaceWithWrittenFile (stream, temporary, langFile, written == 2, &error);
	}
	if (!saved)
	{
		String kept;
		// With this error the new file still lies under its temporary name, so the message can
		// give its path.
		if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
			temporary.getFullPath (kept);
		alertSaveFailure (u"lang.cfg", error, kept.isEmpty () ? nullptr : kept.text16 ());
		// No restart notice after a failure, because the next start would not bring the new
		// language.
		return;
	}
	// A text hook in place can take the new language at once.
	if (!getTextHook ())
		UAlertController::showAlert (StandardTexts::restartNotice.get (), 0, nullptr, nullptr, nullptr, nullptr);
}

//------------------------------------------------------------------------------
// The translation interface

// Interface IDs as stored: ACA41C61EEA94EFE9C61A09FFC185D47 and 4363441641C14C3B85593DE8AA53E652.
constinit const FUID ITranslator::iid (0xACA41C61, 0xEEA94EFE, 0x9C61A09F, 0xFC185D47);
constinit const FUID ITranslator::iid2 (0x43634416, 0x41C14C3B, 0x85593DE8, 0xAA53E652);

tresult FTranslationTable::queryInterface (const uint8* iid, void** obj)
{
	if (!obj)
		return kInvalidArgument;
	// Both translator IDs and the base interface's ID lead to the same pointer. No reference is
	// added.
	if (iid && (FUnknown::iid == iid || ITranslator::iid == iid || ITranslator::iid2 == iid))
	{
		*obj = static_cast<ITranslator*> (this);
		return kResultOk;
	}
	*obj = nullptr;
	return kNoInterface;
}

tresult FTranslationTable::readTranslations (const void* bytes, int32 size, int32* result)
{
	// Adds pairs to the table but no languages. The result is set to 0 whether or not the reading
	// succeeds.
	bool ok = loadMemory (bytes, size, false);
	if (result)
		*result = 0;
	return ok ? kResultOk : kResultFalse;
}

tresult FTranslationTable::reserved (void*)
{
	return kNotImplemented;
}

tresult FTranslationTable::getLanguageCode (char8* buffer)
{
	if (buffer)
	{
		const char8* code = getLanguageCode ();
		// The buffer needs room for three characters. strncpy adds no terminator after two copied
		// ones, so the next line sets it.
		std::strncpy (buffer, code ? code : "", 2);
		buffer[2] = 0;
	}
	return kResultOk;
}

tresult FTranslationTable::translate (const char16* key, char16* buffer, int32 size)
{
	if (!key || !buffer || size <= 0)
		return kInvalidArgument;
	// Asks the process-wide table, which need not be this object.
	const char16* text = lookup (key);
	int32 n = 0;
	if (text)
		while (n < size - 1 && text[n])
		{
			buffer[n] = text[n];
			n++;
		}
	buffer[n] = 0;
	return kResultOk;
}

const char16* FTranslationTable::translateText (const char16* key)
{
	return key ? lookup (key) : nullptr;
}

tresult FTranslationTable::loadResourceTranslations (void* module, const char8* resourceName, const char16* tag)
{
	// A tag loads its resource once; later calls with it return success at once. Without a tag the
	// resource is read at each call.
	if (tag)
		for (const String& loaded : loadedTags)
			if (equalText (loaded.text16 (), tag))
				return kResultOk;
	PlatformResource resource (PlatformResource::kRawData, resourceName, module);
	bool ok = loadResource (&resource, false);
	// Remembered after success only, so a failed load can be tried again with the same tag.
	if (ok && tag)
		loadedTags.emplace_back (tag);
	return ok ? kResultOk : kResultFalse;
}

namespace {

FUnknown* createTranslator ()
{
	// Creates nothing: the table that already exists is handed out, or null when there is none.
	FTranslationTable* table = FTranslationTable::instance ();
	return table ? static_cast<ITranslator*> (table) : nullptr;
}

// The two records share one creator, so the translator is registered under either ID.
MetaClass translatorRecord (nullptr, createTranslator, ITranslator::iid);
MetaClass translatorRecord2 (nullptr, createTranslator, ITranslator::iid2);

// The process-wide table, made before the program runs.
FTranslationTable theTranslationTable;

} // namespace

//------------------------------------------------------------------------------
// Translated texts

FTranslatedString::FTranslatedString (const char8* literal)
: key (literal ? WideLiteralTable::instance ().getString (literal) : nullptr),
  translation (nullptr)
{}

const char16* FTranslatedString::get ()
{
	// Read before the lookup: if forgetAll runs in between, the older count is stored and the next
	// get looks the text up again.
	uint32 forgotten = textsForgotten.load (std::memory_order_relaxed);
	if (translation && forgottenAt == forgotten)
		return translation;
	const char16* result = FTranslationTable::lookup (key);
	if (!result || !result[0])
		result = emptyText ();
	translation = result;
	forgottenAt = forgotten;
	return translation;
}

void FTranslatedString::forgetAll ()
{
	// Touches no text itself. The new count makes each stored translation outdated, and it is
	// renewed at its next get.
	textsForgotten++;
}

namespace StandardTexts {
FTranslatedString yes ("Yes");
FTranslatedString no ("No");
FTranslatedString cancel ("Cancel");
FTranslatedString ok ("OK");
// Named with a suffix, as deleteText is, because the plain word is reserved in C++.
FTranslatedString continueText ("Continue");
FTranslatedString save ("Save");
FTranslatedString dontSave ("Don't Save");
FTranslatedString apply ("Apply");
FTranslatedString reset ("Reset");
FTranslatedString replace ("Replace");
FTranslatedString deleteText ("Delete");
FTranslatedString remove ("Remove");
FTranslatedString selectAll ("Select All");
FTranslatedString selectNone ("Select None");
FTranslatedString general ("General");
FTranslatedString language ("Language");
FTranslatedString restartNotice ("You must restart the application for the language switch to take effect.");
FTranslatedString abort ("Abort");
FTranslatedString progress ("Progress");
} // namespace StandardTexts

//------------------------------------------------------------------------------
// Translation clients

namespace {

std::vector<FTranslationClient*>& clientList ()
{
	// Created at first use, so clients that are static objects in other source files find a list
	// whatever the order of construction.
	static std::vector<FTranslationClient*> clients;
	return clients;
}

} // namespace

FTranslationClient::FTranslationClient ()
{
	clientList ().push_back (this);
}

FTranslationClient::~FTranslationClient ()
{
	auto& clients = clientList ();
	for (size_t i = 0; i < clients.size (); i++)
		if (clients[i] == this)
		{
			// Erasing moves the later clients down by one, so an index from before is no longer
			// reliable.
			clients.erase (clients.begin () + static_cast<std::ptrdiff_t> (i));
			break;
		}
}

int32 FTranslationClient::countClients ()
{
	return static_cast<int32> (clientList ().size ());
}

FTranslationClient* FTranslationClient::getClient (int32 index)
{
	auto& clients = clientList ();
	// An index outside the list gives null.
	return index >= 0 && index < static_cast<int32> (clients.size ()) ? clients[index] : nullptr;
}

//------------------------------------------------------------------------------
// Test support

#include "gui/utranslatorsaved.h"

namespace {

// A flat copy of the table's contents: the pairs and languages keep their pointers, and the texts
// themselves are not duplicated.
struct SavedTable
{
	std::vector<FTranslationTable::Pair> translations;
	std::vector<FTranslationTable::Language> languages;
	std::vector<FTranslationTable::Pair> englishTexts;
	const char8* languageCode = nullptr;
	// Tells whether the code pointed into the table's own buffer, whose bytes may change before
	// the restore.
	bool codeInBuffer = false;
	char8 codeBuffer[3] = {0, 0, 0};
	bool enabled = false;
	bool translationOff = false;
	std::vector<String> loadedTags;
};

} // namespace

// The pooled texts are never freed before the table goes, so the copies may
// keep pointing into the pool.
TranslationTableSaved::TranslationTableSaved () : state (nullptr)
{
	FTranslationTable* table = processTable;
	if (!table)
		return;
	auto* saved = new SavedTable;
	if (TIterator<FTranslationTable::Pair>* iterator = table->translations.newIterator ())
	{
		while (!iterator->done ())
			saved->translations.push_back (iterator->next ());
		// The caller owns the iterator and deletes it after the walk.
		delete iterator;
	}
	for (int32 i = 0; i < table->languages.getCount (); i++)
		saved->languages.push_back (table->languages.at (i));
	for (int32 i = 0; i < table->englishTexts.getCount (); i++)
		saved->englishTexts.push_back (table->englishTexts.at (i));
	saved->languageCode = table->languageCode;
	saved->codeInBuffer = table->languageCode == table->codeBuffer;
	std::memcpy (saved->codeBuffer, table->codeBuffer, sizeof saved->codeBuffer);
	saved->enabled = table->enabled;
	saved->translationOff = table->translationOff;
	saved->loadedTags = table->loadedTags;
	state = saved;
}

TranslationTableSaved::~TranslationTableSaved ()
{
	auto* saved = static_cast<SavedTable*> (state);
	FTranslationTable* table = processTable;
	// Without a snapshot, or when the table has already gone, nothing is put back and just the
	// copy is freed.
	if (!saved || !table)
	{
		delete saved;
		return;
	}
	// Emptied first, so entries added since the snapshot disappear instead of mixing with the
	// saved ones.
	table->translations.removeAll ();
	for (const FTranslationTable::Pair& pair : saved->translations)
		table->translations.add (pair);
	table->languages.removeAll ();
	for (const FTranslationTable::Language& language : saved->languages)
		table->languages.add (language);
	table->englishTexts.removeAll ();
	for (const FTranslationTable::Pair& pair : saved->englishTexts)
		table->englishTexts.add (pair);
	std::memcpy (table->codeBuffer, saved->codeBuffer, sizeof saved->codeBuffer);
	// A code that lay in the buffer points there again, now that its bytes are back; another code
	// keeps its saved pointer.
	table->languageCode = saved->codeInBuffer ? table->codeBuffer : saved->languageCode;
	table->enabled = saved->enabled;
	table->translationOff = saved->translationOff;
	table->loadedTags = saved->loadedTags;
	delete saved;
}
