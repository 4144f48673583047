/*
 * Shows help in two ways: HTML Help topics looked up through a text map, and documents opened by
 * the shell. showHelp needs initialize to have run, which creates the shared instance, reads
 * sections and entries from the map and swaps in localized manual names; a locator then becomes a
 * section's .chm file and a topic. Separately, an XML list fills documentationEntries, whose
 * indexes serve as the menu tags that handleMessage gets back. HTML Help is loaded on first use,
 * and its state stays in file-level variables until forgetHtmlHelp resets them.
 */
#include "gui/dialogs/uonlinehelp.h"

#include "base/fclassregistry.h"
#include "base/fdynlibrary.h"
#include "base/fmessage.h"
#include "base/fonetime.h"
#include "base/fstream.h"
#include "base/fwidechar.h"
#include "base/xmlhandler.h"
#include "base/xmlparser2.h"
#include "collect/cmhashdictionary.h"
#include "collect/cmstring.h"
#include "gui/app/languagetable.h"
#include "gui/app/uctrler.h"
#include "gui/dialogs/ualertcontroller.h"
#include "gui/dialogs/umenu.h"
#include "gui/os/win/languagesettings.h"
#include "gui/os/win/mseventhandler.h"
#include "gui/utranslator.h"
#include "storage/fnfilesystem.h"
#include "storage/fnfilesystemshell.h"

#include <windows.h>

#include <htmlhelp.h>
#include <shellapi.h>

#include <cstring>
#include <new>
#include <string_view>
#include <vector>

MetaClass UDocumentationEntry::metaClass ("UDocumentationEntry", nullptr, nullptr, &CmObject::metaClass);
MetaClass UOnlineHelp::metaClass ("UOnlineHelp", nullptr, nullptr, &CmObject::metaClass);

UOnlineHelp* UOnlineHelp::instance = nullptr;

namespace {

FTranslatedString manualNotFoundText ("Could not find the manual !\n");
FTranslatedString documentationText ("Documentation");
FTranslatedString noReaderText ("Could not find Acrobat Reader. Help cannot be displayed.");

OneTimeProcedure onlineHelpExit (false, &UOnlineHelp::terminate, "UOnlineHelp", 50);

// The section whose manual HTML Help showed last; -1 before the first, so
// that the first manual shown closes whatever HTML Help had open.
int32 lastShownSection = -1;

FFileType& helpFileType ()
{
	// Allocated once and never deleted, so the returned reference stays valid even for code that
	// runs during shutdown.
	static FFileType* type = new FFileType (u"Help File", u"chm ", u"chm", u"chm", u"chm", nullptr);
	return *type;
}

FFileType& pdfFileType ()
{
	static FFileType* type = new FFileType (u"PDF File", u"PDF ", u"pdf", u"pdf", u"pdf", nullptr);
	return *type;
}

//------------------------------------------------------------------------------
// HTML Help, loaded on the first call
//------------------------------------------------------------------------------
enum class HtmlHelpState
{
	kUntried,
	kLoaded,
	kMissing
};

HtmlHelpState htmlHelpState = HtmlHelpState::kUntried;
// HtmlHelpW, the export that hhctrl.ocx has by ordinal.
using HtmlHelpProc = HWND (WINAPI*) (HWND caller, LPCWSTR file, UINT command, DWORD_PTR data);
HtmlHelpProc htmlHelpFunction = nullptr;
HMODULE htmlHelpModule = nullptr;

constexpr const char16* kHtmlHelpControlKey = u"CLSID\\{ADB880A6-D8FF-11CF-9377-00AA003B7A11}\\InprocServer32";
constexpr int32 kHtmlHelpOrdinal = 15;

// The module registered for the HTML Help control; null when none is
// registered or it does not load.
HMODULE loadRegisteredHtmlHelp ()
{
	HKEY key = nullptr;
	if (RegOpenKeyExW (HKEY_CLASSES_ROOT, asWCHAR (kHtmlHelpControlKey), 0, KEY_READ, &key) != ERROR_SUCCESS)
		return nullptr;
	char16 value[MAX_PATH] = {};
	// One character is held back from the size: the registry may return text without a terminating
	// null, and the zeroed last element then supplies it.
	DWORD size = sizeof (value) - sizeof (char16);
	DWORD type = REG_NONE;
	LSTATUS result = RegQueryValueExW (key, nullptr, nullptr, &type, reinterpret_cast<BYTE*> (value), &size);
	RegCloseKey (key);
	if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || value[0] == 0)
		return nullptr;
	char16 expanded[MAX_PATH];
	DWORD length = ExpandEnvironmentStringsW (asWCHAR (value), asWCHAR (expanded), MAX_PATH);
	// A length above MAX_PATH is the size the call would have needed, which means that the buffer
	// doesn't hold the whole path.
	if (length == 0 || length > MAX_PATH)
		return nullptr;
	return LoadLibraryW (asWCHAR (expanded));
}

// HtmlHelpW, or 0 without calling anything when it cannot be found; after
// one failure it is not looked for again.
HWND callHtmlHelp (HWND window, const char16* file, UINT command, DWORD_PTR data)
{
	if (htmlHelpState == HtmlHelpState::kUntried)
	{
		// Set before the attempt, so that every failure below leaves kMissing behind and later
		// calls return at once. Only a found function turns it into kLoaded.
		htmlHelpState = HtmlHelpState::kMissing;
		htmlHelpModule = loadRegisteredHtmlHelp ();
		if (!htmlHelpModule)
			htmlHelpModule = static_cast<HMODULE> (loadSystemLibrary (u"hhctrl.ocx"));
		if (htmlHelpModule)
			htmlHelpFunction = reinterpret_cast<HtmlHelpProc> (
			    GetProcAddress (htmlHelpModule, MAKEINTRESOURCEA (kHtmlHelpOrdinal)));
		if (htmlHelpFunction)
			htmlHelpState = HtmlHelpState::kLoaded;
	}
	if (htmlHelpState != HtmlHelpState::kLoaded)
		return nullptr;
	return htmlHelpFunction (window, asWCHAR (file), command, data);
}

//------------------------------------------------------------------------------
// The help map
//------------------------------------------------------------------------------
std::string_view trimTrailingBlanks (const uint8* data, size_t begin, size_t end)
{
	// The view points into data and copies nothing, so it is good only as long as the caller's
	// bytes are; addSection and addEntry copy the text into their own strings.
	while (end > begin && data[end - 1] == ' ')
		end--;
	return std::string_view (reinterpret_cast<const char*> (data) + begin, end - begin);
}

// Reads the lines of "help map.txt": section lines go to section (the
// manual's name), entries to entry (key and topic). Only byte 32 counts as
// blank; a tab is text. False when a topic holds a second ":", which ends
// the reading there.
template <typename Sections, typename Entries>
bool parseHelpMap (const uint8* data, size_t size, Sections section, Entries entry)
{
	size_t at = 0;
	while (at < size)
	{
		// Either line-end byte ends a line; "\r\n" just gives an empty one.
		size_t end = at;
		while (end < size && data[end] != '\r' && data[end] != '\n')
			end++;
		// For a last line without a line end this is size + 1, which the loop condition still
		// handles.
		size_t next = end + 1;
		size_t p = at;
		while (p < end && data[p] == ' ')
			p++;
		if (p < end && data[p] == '<')
		{
			// A section line without ">" takes the rest of the line as its name, and reading goes
			// on with the next line.
			size_t close = p + 1;
			while (close < end && data[close] != '>')
				close++;
			section (trimTrailingBlanks (data, p + 1, close));
			// Text after ">" is read as a line of its own.
			at = close < end ? close + 1 : next;
			continue;
		}
		at = next;
		// Comment lines and, further down, lines without a colon are skipped silently. "intro :
		// pages/intro.htm" gives the key "intro" and the topic "pages/intro.htm"; if either side
		// is empty, the line is dropped.
		if (end - p >= 2 && data[p] == '/' && data[p + 1] == '/')
			continue;
		size_t colon = p;
		while (colon < end && data[colon] != ':')
			colon++;
		if (colon == end)
			continue;
		size_t topic = colon + 1;
		while (topic < end && data[topic] == ' ')
			topic++;
		std::string_view topicText = trimTrailingBlanks (data, topic, end);
		// Entries handed over before this line stay in the map; the caller only learns that the
		// reading was cut short.
		if (topicText.find (':') != std::string_view::npos)
			return false;
		std::string_view keyText = trimTrailingBlanks (data, p, colon);
		if (!keyText.empty () && !topicText.empty ())
			entry (keyText, topicText);
	}
	return true;
}

// A narrow text of the help map as the wide text of a path or topic.
String wideFromMap (const char8* text)
{
	// The help map is read in the system's ANSI code page, unlike the XML documentation list,
	// whose attributes are UTF-8.
	String wide (text);
	wide.makeWide (CP_ACP);
	return wide;
}

// The manual of a section: the help folder + name + ".chm" as a native text;
// empty when it would not fit.
String manualPath (const FNPath& folder, const char8* name)
{
	FNPath path (wideFromMap (name).text16 (), folder, FPath::kFile);
	path.setFileType (helpFileType ());
	path.appendExtension (false);
	char16 buffer[FNPath::kMaxPath];
	path.getNativePath (buffer);
	return String (buffer);
}

// "[7]topic": the number after "[" (sign and digits; anything else reads 0)
// and the topic without the prefix. False when the text has no such prefix.
bool splitSectionPrefix (String& topic, int32& index)
{
	if (topic.length () == 0 || topic.charAt8 (0) != '[')
		return false;
	// For "[7]topic" the bracket is found at 2, the digits between 1 and 2 give 7, and removing
	// the first 3 characters leaves "topic".
	int32 close = topic.findNext (1, ']');
	if (close <= 0)
		return false;
	const char8* text = topic.text8 ();
	int32 i = 1;
	bool negative = false;
	if (text[i] == '-' || text[i] == '+')
		negative = text[i++] == '-';
	// The loop stops once the number reaches 0x7FFFFFFF, so the 64-bit sum can't overflow however
	// many digits follow. The result may still be no valid section, which is why showHelp clamps
	// it.
	int64 number = 0;
	for (; i < close && text[i] >= '0' && text[i] <= '9' && number < 0x7FFFFFFF; i++)
		number = number * 10 + (text[i] - '0');
	index = static_cast<int32> (negative ? -number : number);
	topic.remove (0, close + 1);
	return true;
}

void showWarning (const String& text)
{
	UAlertController::showAlert (text.text16 (), UAlertController::kWarning, nullptr, nullptr, nullptr, nullptr);
}

//------------------------------------------------------------------------------
// The documentation list
//------------------------------------------------------------------------------

// A "file" of the list must stay inside the list's folder: no absolute or
// drive path and no ".." that climbs above it ("sub\..\a.pdf" is fine,
// "..\a.pdf" and "C:\a.pdf" are not), so that a list cannot have the shell
// open whatever lies elsewhere.
bool staysInsideFolder (const String& relative)
{
	int32 length = relative.length ();
	// Refusing every colon rules out drive letters in any position.
	if (length == 0 || relative.findNext (0, u':') >= 0)
		return false;
	char16 first = relative.charAt16 (0);
	if (first == u'\\' || first == u'/')
		return false;
	// Depth counts the folders entered so far. "sub\..\a.pdf" runs 1, 0, 1 and passes;
	// "a\..\..\b.pdf" runs 1, 0, -1 and is refused at the second "..", even though a later part
	// would bring the count up again. Empty parts and "." leave it unchanged.
	int32 depth = 0;
	int32 start = 0;
	for (int32 i = 0; i <= length; i++)
	{
		// The end of the text acts as one more separator, so that the last part is checked as
		// well.
		char16 c = i < length ? relative.charAt16 (i) : u'\\';
		if (c != u'\\' && c != u'/')
			continue;
		String part;
		relative.extract (part, start, i - start);
		start = i + 1;
		if (part == ConstString (u".."))
		{
			if (--depth < 0)
				return false;
		}
		else if (part.length () > 0 && part != ConstString (u"."))
			depth++;
	}
	return true;
}

// A new path for a file of the list, named relative to the list's folder
// (slashes count as backslashes); the caller releases it.
FNPath* documentPath (const FNPath& folder, const String& relative)
{
	String text;
	folder.getFullPath (text);
	text.append (u"\\").append (relative);
	return new (std::nothrow) FNPath (text.text16 (), FPath::kFile);
}

const char8* findAttribute (const char8** attributes, const char8* name)
{
	// The array holds names and values in turn and ends with a null name, hence the step of 2. The
	// returned value still belongs to the array.
	for (int32 i = 0; attributes && attributes[i]; i += 2)
		if (std::strcmp (attributes[i], name) == 0)
			return attributes[i + 1];
	return nullptr;
}

String wideFromUtf8 (const char8* text)
{
	// A missing attribute gives an empty text, so the length checks of the callers treat it like
	// an empty one.
	String wide;
	if (text)
	{
		wide.assign (text);
		wide.makeWide (CP_UTF8);
	}
	return wide;
}

// Builds one entry at a time: the start of a "doc" creates pending, a matching "translation"
// inside it may replace its title and path, and the end of the "doc" moves it into the list. A
// "doc" that was refused leaves pending null, so its translations are ignored. The list, folder
// and condition are borrowed and must outlive the parse.
class DocumentationXmlHandler: public XmlHandler
{
public:
	DocumentationXmlHandler (CmArray* entries, FNPath* baseFolder, IDocumentCondition* condition)
	: entries (entries), baseFolder (baseFolder), condition (condition)
	{
	}
	~DocumentationXmlHandler () override
	{
		if (pending)
			pending->release ();
	}
	DocumentationXmlHandler (const DocumentationXmlHandler&) = delete;
	DocumentationXmlHandler& operator= (const DocumentationXmlHandler&) = delete;

	void startElement (IXmlParser2* /*parser*/, const char8* name, const char8** attributes) override
	{
		if (std::strcmp (name, "doc") == 0)
			startDocument (attributes);
		else if (std::strcmp (name, "translation") == 0)
			applyTranslation (attributes);
	}

	void endElement (IXmlParser2* /*parser*/, const char8* name) override
	{
		if (std::strcmp (name, "doc") == 0 && pending)
		{
			// On success the list takes over the handler's reference; it is dropped here only when
			// add fails.
			if (!entries->add (pending))
				pending->release ();
			pending = nullptr;
		}
	}

private:
	void startDocument (const char8** attributes)
	{
		// A result of 0 lets the document in. With no condition object, each document that carries
		// a condition is left out, while those without one are unaffected.
		if (const char8* test = findAttribute (attributes, "condition"))
			if (!condition || condition->evaluate (test) != 0)
				return;
		String file = wideFromUtf8 (findAttribute (attributes, "file"));
		String title = wideFromUtf8 (findAttribute (attributes, "title"));
		if (file.length () == 0 || title.length () == 0 || !staysInsideFolder (file))
			return;
		FNPath* path = documentPath (*baseFolder, file);
		if (!path)
			return;
		// Only a "doc" nested in another finds an entry here; the outer one is then dropped in
		// favour of the inner.
		if (pending)
			pending->release ();
		pending = new (std::nothrow) UDocumentationEntry (title.text16 (), path);
		// The entry would have taken over the path's reference; without an entry it has to be
		// released here.
		if (!pending)
			path->release ();
	}

	void applyTranslation (const char8** attributes)
	{
		const char8* id = findAttribute (attributes, "id");
		if (!id || !pending || findLanguageByCode (id) != LanguageSettings::instance ()->getUILanguageIndex ())
			return;
		String file = wideFromUtf8 (findAttribute (attributes, "file"));
		String title = wideFromUtf8 (findAttribute (attributes, "title"));
		if (file.length () == 0 || title.length () == 0 || !staysInsideFolder (file))
			return;
		FNPath* path = documentPath (*baseFolder, file);
		if (!path)
			return;
		// A translated file that isn't there leaves the entry as it was, so title and path always
		// change together and the menu keeps offering the untranslated document.
		if (!nativeFileSystem || !nativeFileSystem->exists (path))
		{
			path->release ();
			return;
		}
		pending->setTitle (title.text16 ());
		pending->setPath (path);
	}

	CmArray* entries;
	FNPath* baseFolder;
	IDocumentCondition* condition;
	UDocumentationEntry* pending = nullptr;
};

} // namespace

//------------------------------------------------------------------------------
// UDocumentationEntry
//------------------------------------------------------------------------------
UDocumentationEntry::UDocumentationEntry (const char16* title, FNPath* path)
: title (title ? title : u""), path (path)
{
}

// The copy shares the path object and therefore needs a reference of its own. The constructor
// above adds none, because it takes over the one its caller holds.
UDocumentationEntry::UDocumentationEntry (const UDocumentationEntry& other)
: CmObject (), title (other.title.text16 ()), path (other.path)
{
	if (path)
		path->addRef ();
}

UDocumentationEntry::~UDocumentationEntry ()
{
	if (path)
		path->release ();
}

CmObject* UDocumentationEntry::clone ()
{
	return new (std::nothrow) UDocumentationEntry (*this);
}

void UDocumentationEntry::setPath (FNPath* newPath)
{
	// The entry takes over the caller's reference to newPath; the old path loses the entry's
	// reference.
	if (path)
		path->release ();
	path = newPath;
}

//------------------------------------------------------------------------------
// UOnlineHelp: life
//------------------------------------------------------------------------------
UOnlineHelp::UOnlineHelp () : sections (10), documentationEntries (10)
{
	sections.ownership = 1;
	documentationEntries.ownership = 1;
}

UOnlineHelp::UOnlineHelp (const UOnlineHelp& other)
: CmObject (),
  helpFolder (other.helpFolder),
  helpMap (other.helpMap),
  sections (other.sections),
  documentationEntries (other.documentationEntries),
  cookie (other.cookie)
{
	// The copy uses the same dictionary as the original, not a duplicate, so both hold a reference
	// to it.
	if (helpMap)
		helpMap->addRef ();
}

UOnlineHelp::~UOnlineHelp ()
{
	if (helpMap)
		helpMap->release ();
	// Windows are closed first, since HH_UNINITIALIZE ends the session that initialize opened with
	// this cookie and must be the last HTML Help call.
	callHtmlHelp (nullptr, nullptr, HH_CLOSE_ALL, 0);
	callHtmlHelp (nullptr, nullptr, HH_UNINITIALIZE, reinterpret_cast<DWORD_PTR> (&cookie));
}

CmObject* UOnlineHelp::clone ()
{
	return new (std::nothrow) UOnlineHelp (*this);
}

bool UOnlineHelp::terminate ()
{
	// Releasing the instance lets its destructor shut HTML Help down; the pointer is cleared so
	// that a later initialize can create a new one.
	if (instance)
		instance->release ();
	instance = nullptr;
	return true;
}

void UOnlineHelp::forgetHtmlHelp ()
{
	// Belongs after the instance is gone: its destructor still calls HTML Help, and with the state
	// back at kUntried that call would load the module again.
	if (htmlHelpModule)
		FreeLibrary (htmlHelpModule);
	htmlHelpModule = nullptr;
	htmlHelpFunction = nullptr;
	htmlHelpState = HtmlHelpState::kUntried;
}

//------------------------------------------------------------------------------
// UOnlineHelp: the help map and HTML Help
//------------------------------------------------------------------------------
bool UOnlineHelp::initialize ()
{
	FNPath mapPath (getApplicationFolder ());
	mapPath.descend (u"Help", FPath::kFolder);
	mapPath.descend (u"help map.txt", FPath::kFile);

	// The instance is created before the map is opened, so it exists for the documentation list
	// and openManual even when there is no help map and initialize returns false. Running
	// initialize again keeps the instance and its cookie.
	if (!instance)
	{
		instance = new (std::nothrow) UOnlineHelp;
		if (!instance)
			return false;
		callHtmlHelp (nullptr, nullptr, HH_INITIALIZE, reinterpret_cast<DWORD_PTR> (&instance->cookie));
	}
	FStream* stream = nativeFileSystem ? nativeFileSystem->openStream (&mapPath, kOpenRead, nullptr) : nullptr;
	if (!stream)
		return false;
	// ascend takes the file name off again, leaving the Help folder in which the manuals are
	// looked for.
	instance->helpFolder = mapPath;
	instance->helpFolder.ascend ();
	if (instance->helpMap)
		instance->helpMap->release ();
	instance->helpMap = new (std::nothrow) CmHashDictionary (50);
	if (instance->helpMap)
		instance->helpMap->ownership = 1;
	bool complete = instance->readHelpMap (stream);
	nativeFileSystem->closeStream (stream);
	// Has to follow the reading, as it works on the section names just collected and on
	// helpFolder. It also runs when the map was cut short.
	instance->localizeSections ();
	return complete;
}

bool UOnlineHelp::readHelpMap (FStream* stream)
{
	std::vector<uint8> bytes;
	uint8 block[4096];
	int32 got = 0;
	while (stream->read (block, sizeof (block), &got) == kResultOk && got > 0)
		bytes.insert (bytes.end (), block, block + got);

	String prefix;
	auto addSection = [this, &prefix] (std::string_view name) {
		// Taken before the section is added, so the count equals the index the section is about to
		// get: the first is "[0]", the second "[1]". Entries that follow carry this prefix until
		// the next section line.
		prefix.printf ("[%d]", sections.getCount ());
		CmString* text = new (std::nothrow) CmString (name.data (), static_cast<int32> (name.size ()), false);
		if (text && !sections.add (text))
			text->release ();
	};
	auto addEntry = [this, &prefix] (std::string_view key, std::string_view topic) {
		if (!helpMap)
			return;
		CmString* keyText = new (std::nothrow) CmString (key.data (), static_cast<int32> (key.size ()), false);
		// Under the second section, the topic "pages/a.htm" is stored as "[1]pages/a.htm". Entries
		// ahead of the first section line have no prefix, and showHelp takes them as belonging to
		// section 0.
		String value (prefix);
		value.append (topic.data (), static_cast<int32> (topic.size ()));
		CmString* valueText = new (std::nothrow) CmString (value.text8 ());
		if (keyText && valueText)
		{
			// A later entry of the same key replaces the earlier one.
			helpMap->remove (keyText);
			// put takes over both references on success. Otherwise whichever text was created is
			// released below.
			if (helpMap->put (keyText, valueText))
				return;
		}
		if (keyText)
			keyText->release ();
		if (valueText)
			valueText->release ();
	};
	return parseHelpMap (bytes.data (), bytes.size (), addSection, addEntry);
}

void UOnlineHelp::localizeSections ()
{
	const char8* code = getLanguageCode (LanguageSettings::instance ()->getUILanguageIndex ());
	if (!code || !*code || std::strcmp (code, "us") == 0 || !nativeFileSystem)
		return;
	for (int32 i = 0; i < sections.getCount (); i++)
	{
		CmString* name = dynamic_cast<CmString*> (sections.at (i));
		if (!name)
			continue;
		// With the code "de", the section "Guide" becomes "Guide_de" if Guide_de.chm exists in the
		// help folder, and else keeps its name. Names change in place, so the section numbers in
		// the stored topics stay right.
		String localized (name->text8 ());
		localized.append ("_").append (code);
		FNPath path (wideFromMap (localized.text8 ()).text16 (), helpFolder, FPath::kFile);
		path.setFileType (helpFileType ());
		path.appendExtension (false);
		if (nativeFileSystem->exists (&path))
			name->assign (localized.text8 ());
	}
}

bool UOnlineHelp::showHelp (const char8* locator)
{
	const char8* asked = locator ? locator : "";
	// Shift, Alt and Control together: the help author's view of the locator.
	if (gController && gController->getModifiers () == 7)
	{
		String text (u"Help Locator: ");
		text.append (wideFromMap (asked));
		showWarning (text);
		return true;
	}
	if (sections.getCount () == 0)
	{
		showWarning (String (manualNotFoundText.get ()));
		return false;
	}

	CmString key (asked);
	CmString* entry = helpMap ? dynamic_cast<CmString*> (helpMap->getValue (&key)) : nullptr;
	bool found = entry != nullptr;
	// A locator missing from the map is kept as it is, because "toc" and "index" are handled below
	// without an entry. They open the manual of section 0.
	String topic (found ? entry->text8 () : asked);
	int32 index = 0;
	if (found)
		splitSectionPrefix (topic, index);
	if (index < 0)
		index = 0;
	// The map's text decides the index, so it is brought into range before sections is read; the
	// empty list was turned away above, so the last index is at least 0.
	if (index >= sections.getCount ())
		index = sections.getCount () - 1;

	CmString* name = dynamic_cast<CmString*> (sections.at (index));
	if (!name)
		return false;
	String manual = manualPath (helpFolder, name->text8 ());

	// Help windows of the previous manual are closed only when the section changes; further topics
	// of the same manual leave them open.
	if (index != lastShownSection)
	{
		callHtmlHelp (nullptr, nullptr, HH_CLOSE_ALL, 0);
		lastShownSection = index;
	}
	if (found)
	{
		// HTML Help expects the manual and the topic joined by "::", as in
		// "Guide.chm::pages/a.htm".
		String file (manual);
		file.append (u"::").append (wideFromMap (topic.text8 ()));
		callHtmlHelp (frameWindow, file.text16 (), HH_DISPLAY_TOPIC, 0);
	}
	else if (topic == ConstString ("toc"))
		callHtmlHelp (frameWindow, manual.text16 (), HH_DISPLAY_TOC, 0);
	else if (topic == ConstString ("index"))
		callHtmlHelp (frameWindow, manual.text16 (), HH_DISPLAY_INDEX, 0);
	else
		return false;
	return true;
}

//------------------------------------------------------------------------------
// UOnlineHelp: the documentation list and PDF manuals
//------------------------------------------------------------------------------
bool UOnlineHelp::loadDocumentationList (FNPath* path, IDocumentCondition* condition)
{
	// The list is loaded once: with entries already present this returns false and leaves them
	// alone, so false doesn't mean that the list is empty.
	if (!path || documentationEntries.getCount () > 0 || !nativeFileSystem)
		return false;
	FStream* stream = nativeFileSystem->openStream (path, kOpenRead | kOpenShareRead, nullptr);
	if (!stream)
		return false;
	FNPath baseFolder (*path);
	baseFolder.ascend ();
	bool parsed = false;
	DocumentationXmlHandler* handler =
	    new (std::nothrow) DocumentationXmlHandler (&documentationEntries, &baseFolder, condition);
	FXmlParser2* parser = handler ? new (std::nothrow) FXmlParser2 (handler) : nullptr;
	if (parser)
	{
		parsed = parser->parse (stream);
		parser->release ();
	}
	if (handler)
		handler->release ();
	nativeFileSystem->closeStream (stream);
	// Entries read before the error are thrown away, so a damaged list never shows in part, and a
	// later call can try again.
	if (!parsed)
		documentationEntries.removeAll ();
	return parsed;
}

UMenu* UOnlineHelp::createDocumentationMenu (FNPath* path, IDocumentCondition* condition)
{
	// The result is ignored on purpose of the check below: what counts is whether entries exist,
	// whether from this call or an earlier one.
	loadDocumentationList (path, condition);
	int32 count = documentationEntries.getCount ();
	if (count == 0)
		return nullptr;
	UMenu* menu = new (std::nothrow) UMenu (documentationText.get (), 0, nullptr);
	if (!menu)
		return nullptr;
	// The entry's index is the item's tag, which handleMessage uses to find the entry again; the
	// list must therefore keep its order while the menu is in use.
	for (int32 i = 0; i < count; i++)
		if (UDocumentationEntry* entry = dynamic_cast<UDocumentationEntry*> (documentationEntries.at (i)))
			menu->appendCommandItem (entry->getTitle ().text16 (), i, this, nullptr, 0);
	return menu;
}

int32 UOnlineHelp::handleMessage (FMessage* message)
{
	if (!message || !message->isMessage ("MenuSelect"))
		return 0;
	int64 tag = message->getInt64 ("Tag");
	// The range is tested on the 64-bit tag before narrowing; 4294967296 would otherwise turn into
	// index 0. A "MenuSelect" with a tag outside the list opens nothing but still counts as
	// handled.
	UDocumentationEntry* entry = tag >= 0 && tag < documentationEntries.getCount ()
	                                 ? dynamic_cast<UDocumentationEntry*> (documentationEntries.at (static_cast<int32> (tag)))
	                                 : nullptr;
	if (entry && !shellOpenWith (nullptr, entry->getPath ()))
		showWarning (String (manualNotFoundText.get ()));
	return 1;
}

bool UOnlineHelp::openManual (const char16* name, FNPath* folder, bool checkOnly)
{
	if (!name || !nativeFileSystem)
		return false;
	FNPath documents (FPath::kFolder);
	if (folder)
		documents = *folder;
	else
	{
		documents = getApplicationFolder ();
		documents.descend (u"documentation", FPath::kFolder);
	}

	String fileName (name);
	const char8* code = getLanguageCode (LanguageSettings::instance ()->getUILanguageIndex ());
	// For the name "Guide" and the code "de", Guide_de.pdf is tried first and Guide.pdf second.
	// With "us" or no code only the plain name is tried.
	bool localized = code && *code && std::strcmp (code, "us") != 0;
	if (localized)
		fileName.append (u"_").append (String (code));

	FNPath path (fileName.text16 (), documents, FPath::kFile);
	path.setFileType (pdfFileType ());
	path.appendExtension (false);
	bool found = nativeFileSystem->exists (&path);
	if (!found && localized)
	{
		path.setName (name);
		path.appendExtension (false);
		found = nativeFileSystem->exists (&path);
	}
	if (!found)
	{
		// The warning names the path tried last, which is the plain one after a failed localized
		// attempt. With checkOnly neither a warning nor a document appears.
		if (!checkOnly)
			showManualNotFound (&path);
		return false;
	}
	if (checkOnly)
		return true;

	String text;
	path.getFullPath (text);
	String workingFolder (path.getFolder ());
	HINSTANCE result = ShellExecuteW (nullptr, asWCHAR (u"open"), asWCHAR (text.text16 ()), nullptr, asWCHAR (workingFolder.text16 ()), SW_SHOW);
	// ShellExecuteW reports success with a value above 32; the handle it returns is really a
	// status number.
	if (reinterpret_cast<INT_PTR> (result) <= 32)
	{
		showWarning (String (noReaderText.get ()));
		return false;
	}
	return true;
}

void UOnlineHelp::showManualNotFound (FPath* path)
{
	String text (manualNotFoundText.get ());
	if (path)
	{
		String full;
		path->getFullPath (full);
		text.append (full);
	}
	showWarning (text);
}
