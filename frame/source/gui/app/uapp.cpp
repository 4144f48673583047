// The application object: start-up, the standard menu commands, named values,
// the warnings log and the framework's shutdown.

#include "gui/app/uapp.h"

#include "base/fwidechar.h"
#include "gui/app/idatasource.h"
#include "gui/app/uctrler.h"
#include "gui/app/uschemescope.h"
#include "gui/app/uwindow.h"
#include "gui/app/zlmrclipboard.h"
#include "gui/dialogs/uaboutdialog.h"
#include "gui/dialogs/ualertcontroller.h"
#include "gui/dialogs/umenu.h"
#include "gui/dialogs/umenubar.h"
#include "gui/dialogs/usavefailure.h"
#include "gui/dialogs/uwindowmanager.h"
#include "gui/draw/udrawdevice.h"
#include "gui/draw/systemcolors.h"
#include "gui/draw/uscheme.h"
#include "gui/script/fscript.h"
#include "gui/draw/usystemscheme.h"
#include "gui/skin/uiwizard.h"
#include "gui/utranslator.h"
#include "gui/views/ustringlist.h"
#include "gui/views/utooltip.h"

#include "graphed/gcommandmanager.h"
#include "base/fcomponentregistry.h"
#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "base/fonetime.h"
#include "base/fstream.h"
#include "base/ftaggedvalue.h"
#include "base/fthread.h"
#include "base/fupdatehandler.h"
#include "base/thashtable.h"
#include "collect/cmstring.h"
#include "collect/cmtime.h"
#include "net/nmessenger.h"
#include "storage/ffiletype.h"
#include "storage/fattrfile.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fskinmanager.h"

#include <windows.h>

#include <algorithm>
#include <ctime>
#include <new>
#include <string>

String UApplication::applicationName (u"Uninitialized");
String UApplication::applicationVersion (u"Uninitialized");
String UApplication::applicationBuild;
String UApplication::settingsFolderName;
bool UApplication::translationSelected = true;

UApplication* gApplication = nullptr;

const String& getCompanyName ()
{
	static const String name (u"Zelmorith");
	return name;
}

namespace {

[[maybe_unused]] const String& companyNameAtStartup = getCompanyName ();

// The text object of a message attribute or a list entry; null for anything else.
CmString* asText (CmObject* object)
{
	return object && object->isKindOf (CmString::classID ()) ? static_cast<CmString*> (object) : nullptr;
}

int32 startupWaitLimit = 8000;
int32 appIntValue = -1;
uint32 lastTimeStamp = 0;

FTranslatedString applicationText ("Application");
FTranslatedString okText ("OK");
FTranslatedString initializingText ("Initializing: ");
FTranslatedString exportWarningsText ("Export Warnings");

// The warnings list: 600 pixels wide, 10 to 20 rows of 20 pixels, both bars
// hidden while not needed; it may widen to 1000 for long warnings.
constexpr int32 kWarningRowsMin = 10;
constexpr int32 kWarningRowsMax = 20;
constexpr int32 kWarningRowHeight = 20;
constexpr int32 kWarningListWidth = 600;
constexpr int32 kWarningListMaxWidth = 1000;
constexpr uint64 kWarningListStyle = 0x18003;
constexpr int32 kScrollBarWidthMetric = 6;
FTranslatedString ignoredDataText (
    "The project file contains '%s' data which is not supported by this program version. The data is ignored.");
FTranslatedString fileText ("File");
FTranslatedString editText ("Edit");
FTranslatedString newText ("New");
FTranslatedString openText ("Open...");
FTranslatedString closeText ("Close");
FTranslatedString saveText ("Save");
FTranslatedString saveAsText ("Save As...");
FTranslatedString revertText ("Revert");
FTranslatedString quitText ("Quit");
FTranslatedString undoText ("Undo");
FTranslatedString redoText ("Redo");
FTranslatedString cutText ("Cut");
FTranslatedString copyText ("Copy");
FTranslatedString pasteText ("Paste");
FTranslatedString deleteText ("Delete");
FTranslatedString selectAllText ("Select All");
FTranslatedString selectNoneText ("Select None");
FTranslatedString discardedDataText ("The project file contains '%s' data which is not supported by this program "
                                     "version. The data is being discarded.");

// The thread that made the application. Never started: it borrows the
// calling thread's pseudo handle, which is cleared, not closed, at the end.
class GuiThread: public FThread
{
public:
	GuiThread () : FThread ("GUI")
	{
		handle = GetCurrentThread ();
		threadId = GetCurrentThreadId ();
		priority = kDefaultPriority;
	}
	~GuiThread () override { handle = nullptr; }
};

// --- Named values: a table by name with a default entry for missing names.

struct NamedValue
{
	std::string name;
	TaggedValue value;
	bool operator== (const NamedValue& other) const { return name == other.name; }
};

int32 hashName (const NamedValue& entry, int32 bucketCount)
{
	uint32 h = 0;
	for (unsigned char c : entry.name)
		h = h * 31 + c;
	return static_cast<int32> (h % static_cast<uint32> (bucketCount));
}

THashTable<NamedValue>& namedValues ()
{
	static THashTable<NamedValue> table (&hashName, 40);
	return table;
}

const NamedValue& defaultNamedValue ()
{
	static const NamedValue entry {"undefined", TaggedValue ("undefined")};
	return entry;
}

// The entry of the name, or the default entry.
const NamedValue& lookupNamedValue (const char8* name)
{
	if (!name)
		return defaultNamedValue ();
	NamedValue key {name, TaggedValue ()};
	THashTable<NamedValue>& table = namedValues ();
	if (!table.contains (key))
		return defaultNamedValue ();
	return table.find (key);
}

bool isUndefinedText (const TaggedValue& value)
{
	const char8* text = value.asText8 ();
	return (value.typeFlags () & 4) && text && std::string (text) == "undefined";
}

// --- The keys of warnings reported once.

int32 hashKey (const std::string& key, int32 bucketCount)
{
	uint32 h = 0;
	for (unsigned char c : key)
		h = (h << 6) + c;
	return static_cast<int32> (h % static_cast<uint32> (bucketCount));
}

THashTable<std::string>& reportedKeys ()
{
	static THashTable<std::string> keys (&hashKey, 10);
	return keys;
}

// "%s" of the message becomes the text.
void replacePlaceholder (String& message, const char16* text)
{
	std::u16string result = message.text16 ();
	size_t at = result.find (u"%s");
	if (at != std::u16string::npos)
		result.replace (at, 2, text);
	message.assign (result.c_str ());
}

bool writeText (FStream& stream, const char16* text)
{
	int32 length = 0;
	while (text[length])
		length++;
	int32 bytes = length * static_cast<int32> (sizeof (char16));
	int32 written = 0;
	return bytes == 0 || (stream.write (text, bytes, &written) == kResultOk && written == bytes);
}

bool writeLine (FStream& stream, const char16* text)
{
	return writeText (stream, text) && writeText (stream, u"\r\n");
}

} // namespace

// ---- Process-wide values ----------------------------------------------------------------------------------------

void UApplication::setVersion (const char16* version, const char16* build)
{
	applicationVersion.assign (version ? version : u"");
	applicationBuild.assign (build ? build : u"");
}

void UApplication::setApplicationName (const char16* name)
{
	applicationName.assign (name ? name : u"");
}

void UApplication::getSettingsFolderName (String& name)
{
	name.assign (settingsFolderName.isEmpty () ? applicationName.text16 () : settingsFolderName.text16 ());
}

void UApplication::setStartupWaitLimit (int32 milliseconds)
{
	startupWaitLimit = milliseconds;
}

uint32 UApplication::uniqueTimeStamp ()
{
	uint32 stamp = static_cast<uint32> (time (nullptr)) * 1000u + GetTickCount () % 1000u;
	if (stamp <= lastTimeStamp)
		stamp = lastTimeStamp + 1;
	lastTimeStamp = stamp;
	return stamp;
}

void UApplication::setAppIntValue (int32 value)
{
	appIntValue = value;
}

int32 UApplication::getAppIntValue ()
{
	return appIntValue;
}

// ---- Construction and destruction -------------------------------------------------------------------------------

UApplication::UApplication (int32 mode, const char8* name)
: mode (mode)
, quitRequested (false)
, collectWarnings (false)
, skinLoadState (-2)
, auxPath (new FNPath (FPath::kFile))
, fileMenu (nullptr)
, editMenu (nullptr)
, startupWindow (nullptr)
, guiThread (nullptr)
{
	warnings.ownership = 1;
	UpdateHandler::instance (true);
	guiThread = new GuiThread;
	if (name)
		applicationName.assign (name);
	else
		applicationName.assign (applicationText.get ());
	applicationName.makeWide ();
	gApplication = this;
	new UController (mode);
	if (gController && gController->isQuitting ())
		quitRequested = true;
	new UToolTipHandler;
}

UApplication::~UApplication ()
{
	// The program's data must not outlive it on the clipboard.
	if (IDataContainer* empty = createDataContainer ())
		ZlmrClipboard::instance ()->setData (empty);
	if (NMessenger* network = NMessenger::getMessenger ())
		network->close ();
	OneTimeProcedure::runExit ();
	if (FComponentRegistry* registry = FComponentRegistry::getInstance ())
		registry->unloadAll ();
	// Messages still queued for the application or the controller must not
	// reach them once they are gone; the messenger object itself lives on, only
	// the pointer goes.
	if (gMessenger)
	{
		gMessenger->removePosted (this);
		if (gController)
			gMessenger->removePosted (static_cast<CmObject*> (gController));
	}
	gMessenger = nullptr;
	UWindowManager::destroyInstance ();
	if (FSkinManager* skins = FSkinManager::instance)
	{
		FSkinManager::instance = nullptr;
		skins->release ();
	}
	// Whoever still holds the builder keeps it; the process-wide one is gone.
	if (UIWizard* builder = UIWizard::instance)
	{
		UIWizard::instance = nullptr;
		if (UIWizard::current == builder)
			UIWizard::current = nullptr;
		builder->release ();
	}
	// The script engine and the component that supplied it go with the list.
	if (FScriptEngineList* engines = FScriptEngineList::instance ())
		engines->release ();
	if (UToolTipHandler* tips = UToolTipHandler::instance)
		tips->release ();
	delete gController;
	gController = nullptr;
	OneTimeProcedure::discardAll ();
	setTextHook (nullptr);
	delete guiThread;
	guiThread = nullptr;
	if (gApplication == this)
		gApplication = nullptr;
	warnings.removeAll ();
	auxPath->release ();
}

CmObject* UApplication::clone ()
{
	return nullptr;
}

void UApplication::setAuxPath (const FNPath& path)
{
	*auxPath = path;
}

// ---- Run ---------------------------------------------------------------------------------------------------------

void UApplication::run ()
{
	if (!gController || gController->isQuitting ())
	{
		quitRequested = true;
		return;
	}

	if (createSchemes ())
	{
		// Each distinct default scheme once: colours, then fonts and metrics.
		UScheme* schemes[] = {UScheme::getMainScheme (), UScheme::getDialogScheme (), UScheme::getSystemScheme ()};
		for (int32 i = 0; i < 3; i++)
		{
			UScheme* scheme = schemes[i];
			if (!scheme || (i > 0 && scheme == schemes[0]) || (i > 1 && scheme == schemes[1]))
				continue;
			scheme->loadSystemColors ();
			scheme->loadDefaultFonts ();
		}
	}

	FNPath babelfish (u"BABELFISH", FNPath::kApplicationFolder, FPath::kFile, nullptr, false);
	if (FTranslationTable* table = FTranslationTable::instance ())
	{
		if (nativeFileSystem && nativeFileSystem->exists (&babelfish))
			table->loadLanguage ("us");
		else if (translationSelected)
			table->loadTranslations (false);
		// Deferred: the program loads its language once it has chosen it.
	}

	uint32 start = GetTickCount ();
	initialize ();
	if (quitRequested)
		return;

	showAbout (true);
	initFramework ();
	if (quitRequested)
	{
		closeStartupWindow ();
		OneTimeProcedure::discardAll ();
		return;
	}

	if (!OneTimeProcedure::runStartup (99))
	{
		// Cut short silently: the program ends.
		closeStartupWindow ();
		OneTimeProcedure::discardAll ();
		quitRequested = true;
		return;
	}

	if (UMenuBar* bar = createMenuBar ())
		gController->setMenuBar (bar);

	// The splash stays until a button or modifier is held or the limit passed.
	while (startupWindow)
	{
		if (gController->getPhysicalMouseButtons () != 0 || gController->getModifiers () != 0 ||
		    static_cast<int32> (GetTickCount () - start) > startupWaitLimit)
			break;
		FThread::sleep (20);
	}

	if (gController->isQuitting ())
		return;
	startupComplete ();
	gController->run (this);
}

bool UApplication::initFramework ()
{
	return OneTimeProcedure::runStartup (0);
}

void UApplication::startupComplete ()
{
	OneTimeProcedure::runStartup (100);

	String folder;
	UController::getApplicationFolder ().getFullPath (folder);
	if (!folder.isEmpty ())
		SetCurrentDirectoryW (asWCHAR (folder.text16 ()));

	if (skinLoadState.load () != -2)
	{
		while (skinLoadState.load () == 1)
			FThread::sleep (100);
		if (skinLoadState.load () == -1 && gController)
			gController->quit (nullptr);
	}
	closeStartupWindow ();
}

namespace {

// One entry of the standard menus; a null title is a separator.
struct StandardItem
{
	FTranslatedString* title;
	int32 command;
	const char8* name;
	char16 key;         // with Ctrl
	uint8 virtualKey;   // without modifier
	uint32 flags;
};

void appendStandardItems (UMenu* menu, const StandardItem* entries, int32 count, CmObject* handler)
{
	for (int32 i = 0; i < count; i++)
	{
		const StandardItem& entry = entries[i];
		if (!entry.title)
		{
			menu->appendCommandItem (u"~-~", 0, nullptr);
			continue;
		}
		UMenuItem* item = menu->appendCommandItem (entry.title->get (), entry.command, handler, nullptr, entry.flags);
		if (!item)
			continue;
		item->setName (entry.name);
		if (entry.key)
			item->setKeyCode (UKeyCode (entry.key, 0, UKeyCode::kControl));
		else if (entry.virtualKey)
			item->setKeyCode (UKeyCode (0, entry.virtualKey, 0));
	}
}

} // namespace

UMenuBar* UApplication::createMenuBar ()
{
	UMenuBar* bar = new (std::nothrow) UMenuBar;
	if (!bar)
		return nullptr;
	static const StandardItem fileItems[] = {
	    {&newText, 1, "kNewMenuItem", u'N', 0, 0},
	    {&openText, 2, "kOpenMenuItem", u'O', 0, 0},
	    {&closeText, 3, "kCloseMenuItem", u'W', 0, 0},
	    {nullptr, 0, nullptr, 0, 0, 0},
	    {&saveText, 4, "kSaveMenuItem", u'S', 0, 0},
	    {&saveAsText, 5, "kSaveAsMenuItem", 0, 0, 0},
	    {&revertText, 6, "kRevertMenuItem", 0, 0, 0},
	    {nullptr, 0, nullptr, 0, 0, 0},
	    {&quitText, 7, "quit item", u'Q', 0, 0},
	};
	static const StandardItem editItems[] = {
	    {&undoText, 8, "kUndoMenuItem", u'Z', 0, UMenuItem::kFixedState},
	    {&redoText, 9, "kRedoMenuItem", u'Y', 0, UMenuItem::kFixedState},
	    {nullptr, 0, nullptr, 0, 0, 0},
	    {&cutText, 10, "kCutMenuItem", u'X', 0, 0},
	    {&copyText, 11, "kCopyMenuItem", u'C', 0, 0},
	    {&pasteText, 12, "kPasteMenuItem", u'V', 0, 0},
	    {&deleteText, 13, "kDeleteMenuItem", 0, 22, 0},
	    {nullptr, 0, nullptr, 0, 0, 0},
	    {&selectAllText, 14, "kSelectAllMenuItem", u'A', 0, 0},
	    {&selectNoneText, 15, "kSelectNoneMenuItem", 0, 0, 0},
	};
	if ((fileMenu = new (std::nothrow) UMenu (fileText.get (), 0, nullptr)))
	{
		appendStandardItems (fileMenu, fileItems, 9, this);
		bar->addMenu (fileMenu);
	}
	if ((editMenu = new (std::nothrow) UMenu (editText.get (), UMenuItem::kCannotDisable, nullptr)))
	{
		appendStandardItems (editMenu, editItems, 10, this);
		bar->addMenu (editMenu);
	}
	return bar;
}

UMenuItem* UApplication::getMenuItem (int32 command)
{
	UMenu* menu = nullptr;
	if (command >= 1 && command <= 7)
		menu = fileMenu;
	else if (command >= 8 && command <= 15)
		menu = editMenu;
	else if (command == 16)
	{
		UMenuBar* bar = gController ? gController->getMenuBar () : nullptr;
		menu = bar ? bar->getApplicationMenu () : nullptr;
	}
	return menu ? menu->findItem (command) : nullptr;
}

void UApplication::removeObject (CmObject* object)
{
	// The standard menus belong to the menu bar; they may go before us.
	if (object && object == fileMenu)
		fileMenu = nullptr;
	if (object && object == editMenu)
		editMenu = nullptr;
	if (UWindowManager* manager = UWindowManager::peekInstance ())
		if (auto* menu = dynamic_cast<UMenu*> (object))
			manager->removeMenu (menu);
}

bool UApplication::createSchemes ()
{
	// The setters keep their own references.
	if (auto* scheme = new (std::nothrow) UScheme)
	{
		UScheme::setMainScheme (scheme);
		UScheme::setDialogScheme (scheme);
		scheme->release ();
	}
	if (auto* system = new (std::nothrow) USystemScheme)
	{
		UScheme::setSystemScheme (system);
		system->release ();
	}
	setSystemColorsChangedHook (&UScheme::reloadSystemColors);
	return true;
}

void UApplication::showAbout (bool atStartup)
{
	if (!atStartup)
		UAlertController::showAlert (getApplicationName ().text16 (), 0, nullptr, nullptr, nullptr, nullptr);
}

void UApplication::closeStartupWindow ()
{
	if (startupWindow)
		startupWindow->close ();
	startupWindow = nullptr;
}

void UApplication::setStartupInfo (const char16* text)
{
	if (!startupWindow || !startupWindow->isKindOf ("UAboutDialog", true))
		return;
	auto* about = static_cast<UAboutDialog*> (startupWindow);
	if (about->isSplash ())
	{
		String line (initializingText.get ());
		if (text)
			line.append (text);
		about->setInfoText (line.text16 ());
	}
	else if (text && text[0])
		about->setInfoText (text);
	// The text shows at once, not at the next turn of a loop that is not running yet.
	if (gController)
		gController->flushEvents ();
}

void UApplication::showStartupStatus (const char16* text)
{
	if (!gApplication)
		return;
	UWindow* startup = gApplication->getStartupWindow ();
	if (!startup || !startup->isKindOf ("UAboutDialog", true))
		return;
	if (!text || !text[0])
	{
		static_cast<UAboutDialog*> (startup)->setInfoText (u"");
		return;
	}
	String line (initializingText.get ());
	line.append (text);
	static_cast<UAboutDialog*> (startup)->setInfoText (line.text16 ());
	if (gController)
		gController->flushEvents ();
}

bool UApplication::openDocument (FNPath* /*path*/, int32 /*flags*/)
{
	return false;
}

bool UApplication::openDocuments (const CmContainer& paths)
{
	bool opened = false;
	for (int32 i = 0; i < paths.getCount (); i++)
	{
		CmObject* entry = paths.at (i);
		if (entry && entry->isKindOf (FNPath::classID ()) && openDocument (static_cast<FNPath*> (entry), 0))
			opened = true;
	}
	return opened;
}

bool UApplication::handleKeyCommand (const UKeyCode& key)
{
	GCommandManager* manager = GCommandManager::instance ();
	if (manager && manager->countKeyCommands () > 0)
		return manager->performKeyCommand (key);
	UMenuBar* bar = gController ? gController->getMenuBar () : nullptr;
	return bar && bar->findShortcut (key);
}

int32 UApplication::handleMessage (FMessage* message)
{
	if (!message)
		return 0;
	bool select = message->isMessage ("MenuSelect");
	if (!select && !message->isMessage ("MenuCanSelect"))
		return 0;
	int64 tag = message->getInt64 ("Tag");
	if (tag != 7 && tag != 16)
		return 0;
	if (select)
	{
		if (tag == 7)
		{
			if (gController)
				gController->quit (nullptr);
		}
		else
			showAbout (false);
	}
	return 1;
}

// ---- Named values ------------------------------------------------------------------------------------------------

int32 UApplication::isNamedValueSet (const char8* name)
{
	const TaggedValue& value = lookupNamedValue (name).value;
	bool number = (value.typeFlags () & (1 | 2)) != 0;
	return number && value.asNumber () != 0.0 ? kResultOk : kResultFalse;
}

int32 UApplication::getNamedValue (const char8* name, TaggedValue& value)
{
	const NamedValue& entry = lookupNamedValue (name);
	if (&entry == &defaultNamedValue () || isUndefinedText (entry.value))
		return kResultFalse;
	value = entry.value;
	return kResultOk;
}

void UApplication::setNamedValues (const NamedFloat* values, int32 count)
{
	if (!values)
		return;
	THashTable<NamedValue>& table = namedValues ();
	for (int32 i = 0; i < count; i++)
	{
		if (!values[i].name)
			continue;
		NamedValue entry {values[i].name, TaggedValue ()};
		if (table.contains (entry))
			continue;
		entry.value.assign (static_cast<double> (values[i].value));
		table.add (entry);
	}
}

// ---- The warnings log --------------------------------------------------------------------------------------------

void UApplication::addWarning (const char16* text)
{
	if (collectWarnings && text && *text)
		warnings.add (new CmString (text));
}

void UApplication::addWarningOnce (const char8* key, const char16* text)
{
	if (!collectWarnings || !key || isWarningReported (key))
		return;
	reportedKeys ().add (key);
	addWarning (text);
}

void UApplication::addUnsupportedDataWarning (const char8* key, const char16* kindName, bool ignored)
{
	if (!collectWarnings || !key || !kindName || isWarningReported (key))
		return;
	reportedKeys ().add (key);
	String message ((ignored ? ignoredDataText : discardedDataText).get ());
	replacePlaceholder (message, kindName);
	warnings.add (new CmString (message.text16 ()));
}

bool UApplication::isWarningReported (const char8* key) const
{
	return key && reportedKeys ().contains (key);
}

void UApplication::clearWarnings ()
{
	warnings.removeAll ();
	reportedKeys ().removeAll ();
}

bool UApplication::showWarnings (const FNPath* document)
{
	if (warnings.getCount () == 0)
		return false;
	// The current scheme is the one the list is made and shown with.
	USchemeScope scope (UScheme::currentOrDefault ());
	UScheme* scheme = UScheme::currentOrDefault ();

	// Between 10 and 20 rows show; more scroll.
	int32 rows = std::clamp (warnings.getCount (), kWarningRowsMin, kWarningRowsMax);
	// An export that failed keeps the warnings: the box shows them again, to
	// be exported elsewhere or closed.
	for (;;)
	{
		auto* list = new (std::nothrow) UStringList (URect (0, 0, kWarningListWidth, rows * kWarningRowHeight),
		                                             kWarningListStyle, 0, nullptr);
		if (!list)
			break;
		list->setRowHeight (kWarningRowHeight);
		list->setStepSizes (-1, kWarningRowHeight);
		if (scheme)
			list->setFont (scheme->getFont (0));
		for (int32 i = 0; i < warnings.getCount (); i++)
			if (CmString* text = asText (warnings.at (i)))
			{
				String wide (*text);
				wide.makeWide ();
				list->appendString (wide.text16 ());
			}
		list->setSelectedIndex (0);
		list->growToFitWidest ((scheme ? scheme->getMetric (kScrollBarWidthMetric) : 0) + 8, kWarningListMaxWidth);

		int32 chosen =
		    UAlertController::showAlertWithView (list, 0, okText.get (), exportWarningsText.get (), nullptr, nullptr);
		if (chosen != 2 || exportWarnings (document))
			break;
	}
	clearWarnings ();
	return true;
}

bool UApplication::exportWarnings (const FNPath* document)
{
	if (!nativeFileSystem)
		return true;
	// "<application> Warnings[ - <document>].txt" is proposed.
	String name (getApplicationName ());
	name.append (u" Warnings");
	if (document)
	{
		name.append (u" - ");
		name.append (const_cast<FNPath*> (document)->getName ());
	}
	const FFileType& textType = FFileType::getTextFileType ();
	name.append (u".");
	name.append (textType.getExtension ());
	FNPath proposal (FPath::kFile);
	proposal.setName (name.text16 ());
	// A cancelled selector ends the export.
	FNPath* chosen = nativeFileSystem->runFolderSelector (exportWarningsText.get (), textType, &proposal, 0, nullptr);
	if (!chosen)
		return true;
	int32 error = 0;
	String kept;
	bool written = writeWarnings (*chosen, document, &error, &kept);
	if (!written)
	{
		String fileName (chosen->getName ());
		fileName.makeWide ();
		alertSaveFailure (fileName.text16 (), error, kept.isEmpty () ? nullptr : kept.text16 ());
	}
	chosen->release ();
	return written;
}

bool UApplication::writeWarnings (FNPath& file, const FNPath* document, int32* systemError, String* keptText)
{
	if (keptText)
		keptText->assign (u"");
	if (!nativeFileSystem)
		return false;
	FNPath temporary;
	FStream* stream = createFileBeside (file, temporary, systemError);
	if (!stream)
		return false;

	static const char16 byteOrderMark[] = {0xFEFF, 0};
	String separator;
	for (int i = 0; i < 54; i++)
		separator.append (u"-");

	String date;
	CmDate today;
	today.format (date, 0);
	CmTime now;
	now.setNow ();
	String time;
	now.toString (time, true);

	String title (getApplicationName ());
	title.append (u" Warnings (");
	title.append (date.text16 ());
	title.append (u" ");
	title.append (time.text16 ());
	title.append (u")");

	bool ok = writeText (*stream, byteOrderMark) && writeLine (*stream, title.text16 ());
	if (ok && document)
	{
		String path;
		document->getFullPath (path);
		String line (u"On loading: ");
		line.append (path.text16 ());
		ok = writeLine (*stream, line.text16 ());
	}
	ok = ok && writeLine (*stream, separator.text16 ()) && writeLine (*stream, u"");
	for (int32 i = 0; ok && i < warnings.getCount (); i++)
		if (CmString* text = asText (warnings.at (i)))
			ok = writeLine (*stream, text->text16 ());
	ok = ok && writeLine (*stream, u"") && writeLine (*stream, separator.text16 ());
	int32 error = 0;
	if (replaceWithWrittenFile (stream, temporary, file, ok, &error))
		return true;
	if (systemError)
		*systemError = error;
	if (keptText && error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
		temporary.getFullPath (*keptText);
	return false;
}
