/*
 * Runs the application object of a document editor: it sets up the File and Edit menus, carries
 * out their commands, reads and writes documents through a pointer archive, and maintains the
 * recent file menus and standard preferences. Commands arrive in handleMessage as "CanInterpret"
 * or "Interpret", and interpret maps the action's category and name to methods such as save,
 * revert or openHistory. The current actionProcessor is shared: activateProcessor and
 * setPreferredProcessor switch it, while Undo, Redo, History and the menu titles read it. The
 * constructor makes and registers the main processor, and the destructor unregisters and releases
 * it.
 */
#include "graphed/gapplication.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fonetime.h"
#include "collect/cmlinkedlist.h"
#include "collect/fpointerarchive.h"
#include "graphed/gaction.h"
#include "graphed/gactionprocessor.h"
#include "graphed/gactionprocessorcontroller.h"
#include "graphed/gcommand.h"
#include "graphed/gcommandmanager.h"
#include "graphed/geditor.h"
#include "graphed/gkeycommand.h"
#include "graphed/gpreference.h"
#include "graphed/gpreferencemanager.h"
#include "graphed/grecentdocumentpaths.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/ulistvalue.h"
#include "gui/app/uwindow.h"
#include "gui/app/uwindowfilter.h"
#include "gui/controls/uknob.h"
#include "gui/controls/uslider.h"
#include "gui/dialogs/ualertcontroller.h"
#include "gui/dialogs/ufileselector.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/dialogs/umenu.h"
#include "gui/dialogs/umenubar.h"
#include "gui/dialogs/usavefailure.h"
#include "gui/utranslator.h"
#include "gui/views/utooltip.h"
#include "storage/fattrfile.h"
#include "storage/fdefaultpool.h"
#include "storage/ffiletype.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fsafesave.h"

#include <windows.h>

namespace gapplication_impl {

const char16* tr (const char16* key)
{
	return FTranslationTable::lookup (key);
}

// The menu flag of the application's own menus and items.
constexpr uint32 kApplicationMenuFlag = UMenuItem::kFixedVisibility;

// Only an editor keeps the list: the upload tool's settings stay as they are.
bool registerRecentDocuments ()
{
	if (gController && gApplication && gApplication->isKindOf (GApplication::classID ()))
		FDefaultPool::instance ()->addAutoSaver (gRecentDocumentPaths);
	return true;
}

OneTimeProcedure recentDocumentsAtStartup (true, &registerRecentDocuments, "GApplication", 50);

constexpr uint8 kShift = UKeyCode::kShift;
constexpr uint8 kAlt = UKeyCode::kAlt;
constexpr uint8 kCtrl = UKeyCode::kControl;

// Each row gives a category, a name, a character or else a virtual key, and the modifiers. Rows
// with neither character nor key define a command without a default key. "Delete" stands twice
// because it has two keys.
const GCommandDescription standardCommands[] = {
    {"File", "New", 'N', 0, kCtrl, nullptr, nullptr},
    {"File", "Open", 'O', 0, kCtrl, nullptr, nullptr},
    {"File", "Close", 'W', 0, kCtrl, nullptr, nullptr},
    {"File", "Save", 'S', 0, kCtrl, nullptr, nullptr},
    {"File", "Save New Version", 'S', 0, kCtrl | kAlt, nullptr, nullptr},
    {"File", "Save As", 'S', 0, kCtrl | kShift, nullptr, nullptr},
    {"File", "Revert", 0, 0, 0, nullptr, nullptr},
    {"File", "Quit", 'Q', 0, kCtrl, nullptr, nullptr},
    {"File", "Preferences", 0, 0, 0, nullptr, nullptr},
    {"File", "Key Commands", 0, 0, 0, nullptr, nullptr},
    {"Edit", "Undo", 'Z', 0, kCtrl, nullptr, nullptr},
    {"Edit", "Redo", 'Z', 0, kCtrl | kShift, nullptr, nullptr},
    {"Edit", "History", 0, 0, 0, nullptr, nullptr},
    {"Edit", "Cut", 'X', 0, kCtrl, nullptr, nullptr},
    {"Edit", "Copy", 'C', 0, kCtrl, nullptr, nullptr},
    {"Edit", "Paste", 'V', 0, kCtrl, nullptr, nullptr},
    {"Edit", "Delete", 0, 22, 0, nullptr, nullptr},
    {"Edit", "Delete", 0, 1, 0, nullptr, nullptr},
    {"Edit", "Select All", 'A', 0, kCtrl, nullptr, nullptr},
    {"Edit", "Select None", 'A', 0, kCtrl | kShift, nullptr, nullptr},
    {"Navigate", "Left", 0, 11, 0, nullptr, nullptr},
    {"Navigate", "Right", 0, 13, 0, nullptr, nullptr},
    {"Navigate", "Up", 0, 12, 0, nullptr, nullptr},
    {"Navigate", "Down", 0, 14, 0, nullptr, nullptr},
    {"Navigate", "Add Left", 0, 11, kShift, nullptr, nullptr},
    {"Navigate", "Add Right", 0, 13, kShift, nullptr, nullptr},
    {"Navigate", "Add Up", 0, 12, kShift, nullptr, nullptr},
    {"Navigate", "Add Down", 0, 14, kShift, nullptr, nullptr},
    {"Navigate", "Top", 0, 10, 0, nullptr, nullptr},
    {"Navigate", "Bottom", 0, 9, 0, nullptr, nullptr},
};

// Ties a numbered menu item to a command. The category and name find the command, while itemName
// is a fixed name for the item that, unlike its title, is not translated.
struct MenuBinding
{
	int32 item;
	const char8* category;
	const char8* name;
	const char8* itemName;
};

// Numbers up to 7 belong to the File menu, the rest to the Edit menu. The same numbers are used
// elsewhere: createMenuBar looks for 6, addRecentDocumentsMenu for 7 and updateEditMenus for 8 and
// 9, so renumbering means changing those too.
const MenuBinding standardItems[] = {
    {1, "File", "New", "kNewMenuItem"},           {2, "File", "Open", "kOpenMenuItem"},
    {3, "File", "Close", "kCloseMenuItem"},       {4, "File", "Save", "kSaveMenuItem"},
    {5, "File", "Save As", "kSaveAsMenuItem"},    {6, "File", "Revert", "kRevertMenuItem"},
    {7, "File", "Quit", "quit item"},             {8, "Edit", "Undo", "kUndoMenuItem"},
    {9, "Edit", "Redo", "kRedoMenuItem"},         {10, "Edit", "Cut", "kCutMenuItem"},
    {11, "Edit", "Copy", "kCopyMenuItem"},        {12, "Edit", "Paste", "kPasteMenuItem"},
    {13, "Edit", "Delete", "kDeleteMenuItem"},    {14, "Edit", "Select All", "kSelectAllMenuItem"},
    {15, "Edit", "Select None", "kSelectNoneMenuItem"},
};

bool beginsWith (const String& title, const char16* prefix)
{
	// Only as many characters as the prefix has are compared, so "Undo Move" begins with "Undo"; a
	// title shorter than the prefix is turned down first.
	String head (prefix);
	return title.length () >= head.length () && title.compare (head, head.length ()) == 0;
}

// Sets the Undo or Redo item from the processor's next action.
void refreshItem (UMenuItem* item, const char16* text, GAction* action, bool locked)
{
	// Gives "Undo Move" for an action titled "Move", and the bare "Undo", disabled, when there is
	// no action or the processor is locked. The text must stay at the front, since updateEditMenus
	// recognises the item by it the next time.
	String title (text);
	bool enabled = action && !locked;
	if (enabled)
	{
		title.append (u" ");
		title.append (action->getTitle ());
	}
	item->setTitle (title.text16 ());
	item->setEnabled (enabled);
}

// Why the last saveDocument did not stand (the GUI thread's saves only).
struct DocumentSaveFailure
{
	// Set by createFileBeside or replaceWithWrittenFile; 0 while neither has reported an error.
	int32 systemError = 0;
	bool tooDeep = false;
	String keptText;  // the file that holds the new text, when a replace stopped half way
};
// Carries the cause from saveDocument, which returns only a bool, to reportSaveFailure. It has to
// be reported before the next save resets it.
DocumentSaveFailure lastSaveFailure;

// Counts the failures the archive reports: an object nested deeper than the
// reader takes fails its own level and every one above it.
class ArchiveFailureCount: public IArchiveErrorListener
{
public:
	void reportError (int32, const char8*) override { reports++; }
	int32 reports = 0;
};

// Tells the user why the document at path was not saved.
void reportSaveFailure (FPath* path)
{
	const DocumentSaveFailure& failure = lastSaveFailure;
	String name;
	if (path)
		name.assign (path->getName ());
	name.makeWide ();
	// The last two arguments are null unless a replacement stopped half way or the nesting was too
	// deep, so the message mentions only what applies.
	alertSaveFailure (name.text16 (), failure.systemError, failure.keptText.isEmpty () ? nullptr : failure.keptText.text16 (),
	                  failure.tooDeep ? tr (u"The document is nested deeper than it could be opened again.") : nullptr);
}

} // namespace gapplication_impl

using namespace gapplication_impl;

namespace {
// interpret leaves the message to the base.
constexpr int32 kPassOn = -100;
} // namespace

//------------------------------------------------------------------------------
// GDocument
//------------------------------------------------------------------------------
MetaClass GDocument::metaClass ("GDocument", nullptr, nullptr, &CmObject::metaClass);

// A null path marks a document that has no file yet; save then asks for one.
GDocument::GDocument () : path (nullptr)
{}

GDocument::GDocument (const GDocument& other) : path (other.path)
{
	// Both documents share one path object, each with its own reference. A later setPath on one
	// replaces only its own pointer.
	if (path)
		path->addRef ();
}

GDocument::~GDocument ()
{
	if (path)
		path->release ();
}

CmObject* GDocument::clone ()
{
	return new GDocument (*this);
}

void GDocument::setPath (FPath* newPath)
{
	// The new path is retained before the old one is released, because they may be the same
	// object, as when save sets the current path again. In the other order the last reference
	// could go before the path is stored.
	if (newPath)
		newPath->addRef ();
	if (path)
		path->release ();
	path = newPath;
}

// Leaves the path as it came, so the save dialog starts from an empty suggestion unless a subclass
// fills one in.
void GDocument::getDefaultPath (FNPath& /*out*/)
{}

//------------------------------------------------------------------------------
// GApplication
//------------------------------------------------------------------------------
GApplication::GApplication (int32 kind, const char8* name)
: UApplication (kind, name), actionProcessor (nullptr), preferredProcessor (nullptr), extraObject (nullptr)
{
	// The members are already null here, so an application that is about to quit goes on without a
	// processor of its own. That is why the methods below test for null.
	if (isQuitRequested ())
		return;
	GActionProcessor* processor = new GActionProcessor;
	// The reference from new is kept through the main pointer; the destructor fetches it back with
	// getMain to release it.
	GActionProcessorBase::setMain (processor);
	actionProcessor = processor;
	gRecentDocumentPaths->setApplication (this);
}

GApplication::~GApplication ()
{
	if (gController)
		gController->removeIdleListener (this);
	// The main processor is released, not actionProcessor, which may point at an activated or
	// preferred one that this object holds no reference to. The global pointer is cleared first,
	// so that nothing reaches the processor through getMain while it is being destroyed.
	GActionProcessorBase* main = GActionProcessorBase::getMain ();
	GActionProcessorBase::setMain (nullptr);
	if (main)
		main->release ();
	actionProcessor = nullptr;
	preferredProcessor = nullptr;
	if (gPreferenceManager)
	{
		// The same order as for the main processor: the global is cleared before the release.
		GPreferenceManager* manager = gPreferenceManager;
		gPreferenceManager = nullptr;
		manager->release ();
	}
	if (gRecentDocumentPaths->getApplication () == this)
		gRecentDocumentPaths->setApplication (nullptr);
	if (extraObject)
		extraObject->release ();
	documents.removeAll ();
	recentMenus.removeAll ();
}

// Like the base: a second application object is never wanted.
CmObject* GApplication::clone ()
{
	return nullptr;
}

void GApplication::startupComplete ()
{
	UApplication::startupComplete ();
	// In startup mode 0, addRecentDocumentsMenu leaves its menu without entries; all recent menus
	// are filled here.
	updateRecentDocumentsMenus (nullptr);
}

bool GApplication::initFramework ()
{
	return UApplication::initFramework ();
}

UMenuBar* GApplication::createMenuBar ()
{
	UMenuBar* bar = UApplication::createMenuBar ();
	UMenu* file = getFileMenu ();
	UMenu* edit = getEditMenu ();
	for (const MenuBinding& binding : standardItems)
	{
		UMenu* menu = binding.item <= 7 ? file : edit;
		if (!menu)
			continue;
		// An item the menu does not have is skipped, so a bar with fewer standard items still
		// works.
		if (UMenuItem* item = bindMenuItem (menu, binding.item, binding.category, binding.name))
			item->setName (binding.itemName);
	}
	if (file)
	{
		// All three insertions use the same index, so each pushes the earlier ones down and the
		// final order is the reverse of the code. With "Revert" at 5 the index is 6, and the menu
		// ends up with the separator at 6, "Preferences..." at 7 and "Key Commands..." at 8.
		UMenuItem* revert = file->findItem (6);
		int32 index = revert ? revert->getIndexInParent () + 1 : -1;
		insertCommandItem (file, "File", "Key Commands", tr (u"Key Commands..."), index, 0, nullptr, 0);
		if (UMenuItem* item = insertCommandItem (file, "File", "Preferences", tr (u"Preferences..."), index, 0,
		                                         nullptr, 0))
			item->setName ("preferences item");
		file->insertItem (new UCommandMenuItem (u"~-~", 0, nullptr, nullptr, 0), index);
	}
	return bar;
}

void GApplication::removeObject (CmObject* object)
{
	// The object is offered to each holder in turn, and the first one that knew it ends the
	// search; only an object that neither list held reaches the base.
	if (recentMenus.removeIdentical (object))
		return;
	GCommandManager* manager = GCommandManager::instance ();
	if (manager && object && object->isKindOf (UMenu::classID ())
	    && manager->removeMacroMenu (static_cast<UMenu*> (object)))
		return;
	UApplication::removeObject (object);
}

bool GApplication::canOpen (FPath* path)
{
	if (!path)
		return false;
	CmLinkedList types;
	getFileTypes (true, types);
	const FFileType& type = path->getFileType ();
	// The list gives null past its end, which stops the loop. Types are compared by value, so the
	// path's type need not be the same object.
	for (int32 i = 0; CmObject* entry = types.at (i); i++)
		if (*static_cast<FFileType*> (entry) == type)
			return true;
	return false;
}

bool GApplication::canOpenDocument (FNPath* path)
{
	return canOpen (path);
}

bool GApplication::openDocument (FNPath* path, int32 /*flags*/)
{
	// A null path is turned down here, so this entry never brings up the file selector that the
	// other overload shows for null.
	if (!canOpen (path))
		return false;
	// The cast picks the overload that takes an FPath and returns the document.
	return openDocument (static_cast<FPath*> (path), false) != nullptr;
}

// Reads a document from the path, or from a file the user picks when the path is null, then lists
// and shows it. The result is null when the user cancels, the file cannot be opened or read, the
// archived object is no document, or its own open refuses.
GDocument* GApplication::openDocument (FPath* path, bool /*revert*/)
{
	FPath* chosen = path;
	FNPath* picked = nullptr;
	if (!chosen)
	{
		CmLinkedList types;
		getFileTypes (true, types);
		UFileSelector selector (UFileSelector::kOpenFile, tr (u"Open"), &types, 0, nullptr);
		if (selector.run () <= 0 || !selector.getPath (0))
			return nullptr;
		// The selector and its paths end with this block, so the choice is cloned; picked
		// remembers the clone for the release at the end.
		picked = static_cast<FNPath*> (selector.getPath (0)->clone ());
		chosen = picked;
	}
	GDocument* document = nullptr;
	if (FStream* stream = nativeFileSystem->openStream (chosen, kOpenRead, nullptr))
	{
		CmObject* object = nullptr;
		{
			// The inner block ends the archive before the stream under it is closed.
			FPointerArchive archive (stream, false);
			object = archive.readObject (nullptr, false);
			// A document whose reader let a failed part pass (one nested too
			// deep, say) was not read as it was written.
			if (object && archive.getError () == kArchiveStreamFailed)
			{
				object->release ();
				object = nullptr;
			}
		}
		nativeFileSystem->closeStream (stream);
		// An archive can hold an object of another class, so the type is tested before the cast,
		// and a stranger is released.
		if (object && object->isKindOf (GDocument::classID ()))
		{
			document = static_cast<GDocument*> (object);
			// The path is set before open runs, so that a document can already ask where it came
			// from.
			document->setPath (chosen);
			if (!document->open ())
			{
				document->release ();
				document = nullptr;
			}
		}
		else if (object)
			object->release ();
	}
	if (document)
	{
		// Reached only after a complete read, so a file that failed does not enter the recent
		// list.
		addRecentDocument (chosen);
		addDocument (document);
		document->show (0);
	}
	if (picked)
		picked->release ();
	return document;
}

// Writes the document to the given path, or to its own when that is null. A given path neither
// becomes the document's path nor enters the recent list. After a false result for a failed write,
// lastSaveFailure holds what is known of the cause.
bool GApplication::saveDocument (GDocument* document, FPath* path)
{
	if (!document)
		return false;
	FPath* target = path ? path : document->getPath ();
	if (!target)
		return false;
	// Written beside the target first: a write that fails half-way leaves the
	// saved version as it was.
	lastSaveFailure = DocumentSaveFailure ();
	FNPath temporary;
	FStream* stream = createFileBeside (*target, temporary, &lastSaveFailure.systemError);
	if (!stream)
		return false;
	bool written = false;
	{
		// The listener is declared before the archive so that it outlives it, and the block ends
		// both before the stream is handed on.
		ArchiveFailureCount failures;
		FPointerArchive archive (stream, true, &failures);
		written = archive.writeObject (document, false);
		// A nesting failure is reported once for its own level and once for each level above, so
		// more than kMaxDepth reports point to depth rather than to a single failed write.
		lastSaveFailure.tooDeep = !written && failures.reports > FPointerArchive::kMaxDepth;
	}
	// Called after a failed write as well, with written false, because it also takes over the
	// stream and the temporary file.
	written = replaceWithWrittenFile (stream, temporary, *target, written, &lastSaveFailure.systemError);
	if (!written)
	{
		// With this Windows error the new file could not be moved into place and the old one may
		// no longer carry its name. The new text is still in the temporary file, so its path is
		// kept for the message.
		if (lastSaveFailure.systemError == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
			temporary.getFullPath (lastSaveFailure.keptText);
		return false;
	}
	if (!path)
		addRecentDocument (target);
	// Comes last: the document may count as saved only once the finished file is in place.
	document->saved ();
	return true;
}

bool GApplication::getFileTypes (bool /*forOpen*/, CmLinkedList& list)
{
	// Offers the same single type for opening and for saving.
	list.add (getDocumentFileType ());
	return true;
}

FFileType* GApplication::getDocumentFileType ()
{
	// One object serves all callers, so the pointer is not theirs to delete.
	static FFileType documentType;
	return &documentType;
}

UMenuItem* GApplication::insertCommandItem (UMenu* menu, const char8* category, const char8* name,
                                            const char16* title, int32 index, int32 tag, CmObject* icon,
                                            int32 /*reserved*/)
{
	return menu ? menu->addCommand (category, name, title, index, tag, icon) : nullptr;
}

UMenuItem* GApplication::bindMenuItem (UMenu* menu, int32 itemNumber, const char8* category, const char8* name)
{
	UMenuItem* item = menu ? menu->findItem (itemNumber) : nullptr;
	if (item)
		attachCommand (item, category, name, nullptr);
	return item;
}

void GApplication::attachCommand (UMenuItem* item, const char8* category, const char8* name, const char16* title)
{
	if (!item)
		return;
	GCommandManager* manager = GCommandManager::instance ();
	// Unlike bindKeyCommand, this registers a command that does not exist yet, with an empty key,
	// so that the item always has something to trigger.
	GCommand* command = manager->findCommand (category, name);
	if (!command)
		command = manager->addCommand (category, name, title, UKeyCode ());
	if (!command)
		return;
	item->setHandler (command, false);
	// An item whose command cannot be hidden is marked as fixed. Hiding goes one way here: a
	// command that is shown does not unhide the item.
	item->setFlag (UMenuItem::kFixedVisibility, !command->hasHideableFlag ());
	if (!command->isShown ())
		item->setHidden (true);
	CmLinkedList keys;
	manager->getKeyCommands (category, name, keys);
	// The list is empty for a command without keys; at (0) is then null and the item keeps its key
	// code.
	if (auto* first = static_cast<GKeyCommand*> (keys.at (0)))
	{
		UKeyCode key = first->getKey ();
		// Letters are put into upper case for the menu, so a key stored as 's' becomes 'S'. Other
		// characters pass unchanged.
		if (key.character >= u'a' && key.character <= u'z')
			key.character = static_cast<char16> (key.character - u'a' + u'A');
		item->setKeyCode (key);
	}
}

void GApplication::bindKeyCommand (UMenuItem* item, const char8* category, const char8* name)
{
	GCommandManager* manager = GCommandManager::instance ();
	GCommand* command = item && manager ? manager->findCommand (category, name) : nullptr;
	if (!command)
		return;
	if (command->hasHideableFlag ())
		item->setHidden (!command->isShown ());
	CmLinkedList bindings;
	if (manager->getKeyCommands (category, name, bindings))
		item->setKeyCode (static_cast<GKeyCommand*> (bindings.at (0))->getKey ());
}

UMenu* GApplication::addRecentDocumentsMenu (const char16* title)
{
	UMenu* menu = new UMenu (title, 0, nullptr);
	menu->setFlag (kApplicationMenuFlag, true);
	// recentMenus keeps the reference from new; the file menu gets a second one through addRef
	// further down, so each holder can let go of its own.
	recentMenus.append (menu);
	UMenu* file = getFileMenu ();
	// With another startup mode or no file menu, the menu is returned without being placed. In
	// startup mode 0 the entries have to wait for startupComplete.
	if (getStartupMode () != 0 || !file)
	{
		if (getStartupMode () != 0)
			updateRecentDocumentsMenus (menu);
		return menu;
	}
	auto* separator = new UCommandMenuItem (u"~-~", 0, nullptr, nullptr, 0);
	separator->setFlag (kApplicationMenuFlag, true);
	// Before the separator that precedes "Quit".
	UMenuItem* quit = file->findItem (7);
	// This is the place of the separator above "Quit". With "Quit" at 10 the index is 9: the menu
	// goes in at 9, then the new separator at 9 pushes it to 10, and the old separator and "Quit"
	// follow at 11 and 12. Without "Quit" both are appended instead.
	int32 index = quit ? quit->getIndexInParent () - 1 : -1;
	menu->addRef ();
	if (index >= 0)
	{
		file->insertItem (menu, index);
		file->insertItem (separator, index);
	}
	else
	{
		file->appendItem (separator);
		file->appendItem (menu);
	}
	return menu;
}

bool GApplication::addRecentDocument (FPath* path)
{
	if (!path)
		return true;
	// The menus are rebuilt only when addPath reports a change.
	if (gRecentDocumentPaths->addPath (path))
		updateRecentDocumentsMenus (nullptr);
	return true;
}

void GApplication::updateRecentDocumentsMenus (UMenu* only)
{
	// Works on a list of its own, holding either the one menu or all recent menus, so that both
	// cases share the loop.
	CmLinkedList menus;
	if (only)
		menus.append (only);
	else
		menus = recentMenus;
	for (int32 m = 0; auto* menu = static_cast<UMenu*> (menus.at (m)); m++)
	{
		menu->removeAllItems ();
		int32 added = 0;
		CmLinkedList& entries = getRecentDocumentList ();
		for (int32 i = 0; i < 30; i++)
		{
			auto* entry = static_cast<FPath*> (entries.at (i));
			if (!entry)
				break;
			String full;
			entry->getFullPath (full);
			String title;
			// The user sees numbers from 1, while the item's tag below counts from 0 like the
			// list. The shortened text is a temporary that lasts until the end of this statement,
			// long enough for printf.
			title.printf (u"%d %s", i + 1, shortenText (full, 95).text16 ());
			menu->appendCommandItem (title.text16 (), i, gRecentDocumentPaths);
			added++;
		}
		menu->setEnabled (added > 0);
	}
	// The local list only borrows the menus. Without this, an ownership mode copied from
	// recentMenus could make removeAll release menus that are still in use.
	menus.ownership = 0;
	menus.removeAll ();
}

// True only when the file exists. For a missing file that is in the recent list the user may drop
// the entry, but the answer is false whatever is chosen.
bool GApplication::checkRecentDocument (FPath* path)
{
	if (!path)
		return false;
	if (nativeFileSystem->exists (path))
		return true;
	if (!gRecentDocumentPaths->getPaths ().contains (path))
		return false;
	String question;
	question.printf (tr (u"File \"%s\" does not exist. Do you want to remove it from the recent file list?"),
	                 path->getName ().text16 ());
	if (UAlertController::showAlert (question.text16 (), UAlertController::kQuestion, tr (u"Remove"), tr (u"Keep"),
	                                 nullptr, nullptr)
	    == 1)
	{
		gRecentDocumentPaths->removePath (path);
		updateRecentDocumentsMenus (nullptr);
	}
	return false;
}

GRecentDocumentPaths* GApplication::getRecentDocumentPaths ()
{
	return gRecentDocumentPaths;
}

CmLinkedList& GApplication::getRecentDocumentList ()
{
	return gRecentDocumentPaths->getPaths ();
}

int32 GApplication::getRecentDocumentLimit ()
{
	return gRecentDocumentPaths->getLimit ();
}

String GApplication::shortenText (const String& text, int32 n)
{
	int32 length = text.length ();
	if (length <= n)
		return text;
	// Keeps both ends, as a path tells most by its drive and file name. For n 95 and a text of
	// 120, half is 47: characters 0 to 46, three dots and characters 73 to 119 make 97. So n is
	// the length up to which text is left alone, not a limit on the result.
	int32 half = n / 2;
	String head, tail;
	text.extract (head, 0, half);
	text.extract (tail, static_cast<uint32> (length - half), half);
	head.append (u"...");
	head.append (tail);
	return head;
}

void GApplication::addStandardCommands ()
{
	GCommandManager::instance ()->addCommands (standardCommands,
	                                           static_cast<int32> (sizeof standardCommands / sizeof *standardCommands));
}

GActionProcessorBase* GApplication::getPreferredProcessor () const
{
	// The main processor stands in while no preferred one is set.
	return preferredProcessor ? preferredProcessor : GActionProcessorBase::getMain ();
}

void GApplication::activateProcessor (GActionProcessorBase* processor)
{
	// Null means back to the default: the preferred processor, or else the main one. If that is
	// already current, no menu update is posted.
	GActionProcessorBase* next = processor ? processor : getPreferredProcessor ();
	if (next == actionProcessor)
		return;
	actionProcessor = next;
	if (actionProcessor)
		GActionProcessorBase::postUpdateEditMenus ();
}

void GApplication::setPreferredProcessor (GActionProcessorBase* processor)
{
	// The processor is stored without a reference, so its owner has to clear it here before
	// destroying it. The current processor changes only if it was the default one: main when a
	// preferred one is set, the former preferred one when it is cleared. One that an editor
	// activated stays current.
	GActionProcessorBase* main = GActionProcessorBase::getMain ();
	GActionProcessorBase* previous = preferredProcessor;
	preferredProcessor = processor;
	if (processor)
	{
		if (actionProcessor == main)
		{
			actionProcessor = processor;
			GActionProcessorBase::postUpdateEditMenus ();
		}
	}
	else if (previous && actionProcessor == previous)
	{
		actionProcessor = main;
		if (main)
			GActionProcessorBase::postUpdateEditMenus ();
	}
}

void GApplication::setExtraObject (CmObject* object)
{
	// Retained before the old object is released, as both may be the same.
	if (object)
		object->addRef ();
	if (extraObject)
		extraObject->release ();
	extraObject = object;
}

GActionProcessorBase* GApplication::castToActionProcessor (CmObject* object)
{
	// The cast goes through GActionProcessor, the class that was tested. Another kind of processor
	// gives null, which openHistory uses to start its search through the enclosing windows.
	return object && object->isKindOf ("GActionProcessor") ? static_cast<GActionProcessorBase*> (
	                                                              static_cast<GActionProcessor*> (object))
	                                                        : nullptr;
}

CmObject* GApplication::castToEditController (CmObject* object)
{
	return object && object->isKindOf ("GEditController") ? object : nullptr;
}

CmObject* GApplication::findEditController (FUnknown* controller)
{
	return GEditController::castFromController (controller);
}

void GApplication::updateEditMenus ()
{
	if (getStartupMode () == 1)
	{
		// Every window has its own menu bar, refreshed with its editor's history.
		CmLinkedList windows;
		if (gDesktop)
			gDesktop->collectWindowsByClass ("UWindow", windows);
		for (int32 i = 0; i < windows.getCount (); i++)
		{
			auto* window = static_cast<UWindow*> (windows.at (i));
			// A window without a menu bar or a controller has nothing to refresh.
			if (!window->getMenuBar () || !window->getController ())
				continue;
			auto* editor = static_cast<GEditController*> (findEditController (window->getController ()));
			if (GActionProcessorBase* processor = editor ? editor->getActionProcessor () : nullptr)
				updateEditMenus (window->getMenuBar (), processor);
		}
		return;
	}
	// In the other modes one menu bar serves all windows and shows the current processor.
	if (gController)
		updateEditMenus (gController->getMenuBar (), actionProcessor);
}

void GApplication::updateEditMenus (UMenuBar* bar, GActionProcessorBase* processor)
{
	if (!bar || !processor)
		return;
	const char16* undoText = tr (u"Undo");
	const char16* redoText = tr (u"Redo");
	bool locked = processor->isLocked ();
	// Undo and Redo are the two items sought; once both are found the remaining menus are not
	// searched.
	int32 counted = 0;
	for (int32 m = 0; m < bar->countMenus () && counted < 2; m++)
	{
		UMenu* menu = bar->getMenu (m);
		// The number alone is not enough, since another menu may use 8 for an item of its own; the
		// title must start with the translated text as well.
		if (UMenuItem* undo = menu->findItem (8); undo && beginsWith (undo->getTitle (), undoText))
		{
			refreshItem (undo, undoText, processor->getUndoAction (), locked);
			counted++;
		}
		if (UMenuItem* redo = menu->findItem (9); redo && beginsWith (redo->getTitle (), redoText))
		{
			refreshItem (redo, redoText, processor->getRedoAction (), locked);
			counted++;
		}
	}
}

int32 GApplication::handleMessage (FMessage* message)
{
	if (message->isMessage ("UpdateEditMenus"))
	{
		updateEditMenus ();
		return 1;
	}
	if (message->isMessage ("ServiceAction"))
	{
		const char16* command = message->getString ("Command");
		// A service command other than "OpenFile" is answered with 0 and does not reach the base.
		if (!command || String (command).compare (ConstString ("OpenFile")) != 0)
			return 0;
		// Calling through UApplication selects the overload that takes an FNPath and flags, which
		// checks the file type first.
		if (auto* application = static_cast<UApplication*> (gApplication))
		{
			CmObject* path = message->getObject ("Path");
			if (path && path->isKindOf (FNPath::classID ()))
				application->openDocument (static_cast<FNPath*> (path), 0);
		}
		return 1;
	}
	bool perform = message->isMessage ("Interpret");
	if (perform || message->isMessage ("CanInterpret"))
	{
		int32 answer = interpret (message, perform);
		// kPassOn lies outside the answers 1, 0 and -1, so a refusal ends here while an unknown
		// command goes on to the base.
		if (answer != kPassOn)
			return answer;
	}
	return UApplication::handleMessage (message);
}

// With perform false this only tells whether the command is possible and must change nothing, so
// each branch checks its conditions first and acts only when perform is set. Categories and names
// are compared with the untranslated texts of the command table.
int32 GApplication::interpret (FMessage* message, bool perform)
{
	CmObject* object = message->getObject ("Action");
	if (!object || !object->isKindOf (GAction::classID ()))
		return kPassOn;
	auto* action = static_cast<GAction*> (object);
	const String& category = action->getCategory ();
	const String& name = action->getName ();
	auto is = [] (const String& text, const char8* expected) { return text.compare (ConstString (expected)) == 0; };

	if (is (category, "File"))
	{
		if (is (name, "New"))
		{
			if (perform)
				newDocument (nullptr);
			return 1;
		}
		if (is (name, "Open"))
		{
			if (perform)
				openDocument (static_cast<FPath*> (nullptr), false);
			return 1;
		}
		if (is (name, "Close"))
		{
			UWindow* window = gDesktop ? gDesktop->findWindowByType (0) : nullptr;
			if (!window)
				return 1;
			// canClose only asks, while requestClose below really starts closing the window.
			if (!perform)
				return window->canClose () ? 1 : 0;
			return window->requestClose () ? 1 : -1;
		}
		if (is (name, "Save") || is (name, "Save New Version"))
		{
			GDocument* document = getActiveDocument ();
			if (!document || !document->canSave ())
				return -1;
			// Both commands share this branch; the name decides whether save writes to a new file
			// name.
			return perform ? save (is (name, "Save New Version")) : 1;
		}
		if (is (name, "Save As"))
		{
			if (!getActiveDocument ())
				return -1;
			return perform ? saveAs () : 1;
		}
		if (is (name, "Revert"))
		{
			GDocument* document = getActiveDocument ();
			if (!document || !document->getPath ())
				return -1;
			return perform ? revert () : 1;
		}
		if (is (name, "Preferences"))
		{
			if (!gPreferenceManager)
				return -1;
			if (perform)
				gPreferenceManager->openEditor (nullptr);
			return 1;
		}
		if (is (name, "Key Commands"))
		{
			if (perform)
				GCommandManager::instance ()->openKeyCommandEditor ();
			return 1;
		}
		if (is (name, "Quit"))
		{
			if (perform && gController)
				gController->quit (nullptr);
			return 1;
		}
		return kPassOn;
	}
	if (is (category, "Edit"))
	{
		GActionProcessorBase* processor = actionProcessor;
		bool undo = is (name, "Undo");
		if (undo || is (name, "Redo"))
		{
			if (perform)
			{
				// The processor may be missing or locked by the time the command is carried out,
				// so only the query below answers with the real state.
				if (processor)
					undo ? processor->undo () : processor->redo ();
				return 1;
			}
			if (!processor || processor->isLocked ())
				return 0;
			return (undo ? processor->getUndoAction () : processor->getRedoAction ()) ? 1 : 0;
		}
		if (is (name, "History"))
		{
			if (!processor)
				return 0;
			return perform ? openHistory () : 1;
		}
		return kPassOn;
	}
	if (is (category, "Windows"))
	{
		UMenuBar* bar = gController ? gController->getMenuBar () : nullptr;
		// A 0 from the menu bar means it did not take the command, so the base gets a chance.
		int32 answer = bar ? bar->handleMessage (message) : 0;
		return answer != 0 ? answer : kPassOn;
	}
	return kPassOn;
}

int32 GApplication::save (bool newVersion)
{
	GDocument* document = getActiveDocument ();
	if (!document || !document->canSave ())
		return -1;
	// Without a path the user has to choose one first, and a new version makes no difference then.
	FPath* path = document->getPath ();
	if (!path)
	{
		FNPath suggested;
		document->getDefaultPath (suggested);
		CmLinkedList types;
		getFileTypes (false, types);
		UFileSelector selector (UFileSelector::kSaveFile, tr (u"Save As"), &types, 0, nullptr);
		selector.addPath (static_cast<FNPath*> (suggested.clone ()));
		if (selector.run () > 0 && selector.getPath (0))
		{
			FPath* chosen = selector.getPath (0)->clone ();
			document->setPath (chosen);
			if (!saveDocument (document, nullptr))
				reportSaveFailure (chosen);
			chosen->release ();
		}
		return 1;
	}
	FPath* target = path;
	if (newVersion)
	{
		// The path is cloned before makeUnique renames it, so the old path object is not changed
		// and the earlier version keeps its file.
		target = path->clone ();
		target->makeUnique ();
	}
	else
		target->addRef ();
	document->setPath (target);
	if (!saveDocument (document, nullptr))
		reportSaveFailure (target);
	// Either way target carried one reference of its own, from clone or addRef, which kept it
	// alive through the save and the message.
	target->release ();
	return 1;
}

int32 GApplication::saveAs ()
{
	GDocument* document = getActiveDocument ();
	if (!document)
		return -1;
	FNPath suggested;
	if (FPath* current = document->getPath ())
	{
		// The dialog starts at the document's present file; only a document without a path uses
		// the default.
		String full;
		current->getFullPath (full);
		suggested.setPath (full.text16 (), current->getType ());
	}
	else
		document->getDefaultPath (suggested);
	CmLinkedList types;
	getFileTypes (false, types);
	UFileSelector selector (UFileSelector::kSaveFile, tr (u"Save As"), &types, 0, nullptr);
	selector.addPath (static_cast<FNPath*> (suggested.clone ()));
	if (selector.run () <= 0 || !selector.getPath (0))
		return -1;
	FPath* chosen = selector.getPath (0)->clone ();
	FPath* old = document->getPath ();
	// setPath drops the document's reference to the old path, so it is held here in case it has to
	// be put back.
	if (old)
		old->addRef ();
	document->setPath (chosen);
	// After a failure the document returns to its old file, or to none if it had none, so the next
	// Save does not go to the failed target.
	if (!saveDocument (document, nullptr))
	{
		reportSaveFailure (chosen);
		document->setPath (old);
	}
	chosen->release ();
	if (old)
		old->release ();
	return 1;
}

int32 GApplication::revert ()
{
	GDocument* document = getActiveDocument ();
	FPath* path = document ? document->getPath () : nullptr;
	if (!path)
		return -1;
	if (UAlertController::showAlert (tr (u"Revert to the previously saved version?"), UAlertController::kQuestion,
	                                 tr (u"Revert"), tr (u"Cancel"), nullptr, nullptr)
	    != 1)
		return -1;
	if (gController)
		gController->setWaitCursor (true);
	// The path belongs to the document that may be closed below, so it is held while the file is
	// read.
	path->addRef ();
	// The saved version is opened as a second document, and the edited one is closed only when
	// that worked. A file that cannot be read therefore leaves the edited document open.
	GDocument* reverted = openDocument (path, true);
	path->release ();
	if (reverted)
		document->close ();
	if (gController)
		gController->setWaitCursor (false);
	return -1;
}

namespace {

// The undo history a window shows: its edit controller's processor.
GActionProcessorBase* processorOfWindow (UWindow* window)
{
	CmObject* editor = GApplication::findEditController (window ? window->getController () : nullptr);
	return editor ? static_cast<GEditController*> (editor)->getActionProcessor () : nullptr;
}

// A window that shows the given undo history.
class WindowProcessorFilter: public WindowFilter
{
public:
	explicit WindowProcessorFilter (GActionProcessorBase* processor) : processor (processor) {}
	bool accept (CmObject* object) override
	{
		// The class is tested before the cast. A window without an editor has a null processor and
		// so does not match a real one.
		return object && object->isKindOf ("UWindow") && processorOfWindow (static_cast<UWindow*> (object)) == processor;
	}

private:
	GActionProcessorBase* processor;
};

} // namespace

int32 GApplication::openHistory ()
{
	// Finds the window that shows the current history, so that showHistory can be given both. When
	// the processor is not a GActionProcessor, the search starts at that window itself and climbs
	// towards the desktop.
	WindowProcessorFilter filter (actionProcessor);
	UWindow* window = actionProcessor && gDesktop ? gDesktop->findWindow (filter) : nullptr;
	if (auto* current = static_cast<GActionProcessor*> (castToActionProcessor (actionProcessor)))
		return GActionProcessorController::showHistory (current, window) ? 1 : 0;
	// A combined or filtered processor: the nearest enclosing window with a
	// history of its own shows that one.
	for (UView* view = window; view && view != gDesktop; view = view->getParent ())
	{
		if (!view->isKindOf ("UWindow"))
			continue;
		if (auto* found = static_cast<GActionProcessor*> (castToActionProcessor (processorOfWindow (static_cast<UWindow*> (view)))))
			return GActionProcessorController::showHistory (found, static_cast<UWindow*> (view)) ? 1 : 0;
	}
	return 0;
}

//------------------------------------------------------------------------------
// Standard editor preferences
//------------------------------------------------------------------------------
void GApplication::addStandardPreferences (int32 flags)
{
	if (!gPreferenceManager)
		return;
	// The category paths end with null, and "Controls" lies one level below "Editing".
	const char16* general[] = {tr (u"General"), nullptr};
	const char16* editing[] = {tr (u"Editing"), nullptr};
	const char16* controls[] = {tr (u"Editing"), tr (u"Controls"), nullptr};
	auto add = [] (GPreferenceValue* preference, const char8* key, const char8* title, bool titleFirst,
	               const char16* const* path) {
		if (titleFirst)
			preference->setTitle (title);
		preference->setLocation ("GApplication", key);
		if (!titleFirst)
			preference->setTitle (title);
		gPreferenceManager->addPreference (preference, path, nullptr, false);
	};
	if (flags & kKnobMode)
	{
		// The chosen entry's value goes into UKnob::knobMode as it is, so the order of the texts
		// decides which mode each one means.
		const char16* modes[] = {tr (u"Circular"), tr (u"Relative Circular"), tr (u"Linear"), nullptr};
		add (new GPreferenceValue (GPreferenceValue::kChoice, tr (u"Knob Mode"), &applyStandardPreference, 1003,
		                           new UStringListValue (modes)),
		     "Knob Mode", "z Controls", true, controls);
	}
	if (flags & kSliderMode)
	{
		const char16* modes[] = {tr (u"Jump (Control)"), tr (u"Touch (Control)"), tr (u"Ramp"), tr (u"Relative"),
		                         nullptr};
		add (new GPreferenceValue (GPreferenceValue::kChoice, tr (u"Slider Mode"), &applyStandardPreference, 1005,
		                           new UStringListValue (modes)),
		     "Slider Mode", "z Controls", true, controls);
	}
	if (flags & kShowTips)
		add (new GPreferenceValue (GPreferenceValue::kCheckBox, tr (u"Show Tips"), &applyStandardPreference, 1000,
		                           nullptr),
		     "Show Tips", "edit", false, general);
	if (flags & kDragDelay)
	{
		// Made apart from the others because the unit has to be set before the preference is
		// added.
		auto* preference = new GPreferenceValue (GPreferenceValue::kNumber, tr (u"Drag Delay"),
		                                         &applyStandardPreference, 1004, new UIntValue (0, 500));
		preference->setUnit (u"ms");
		add (preference, "Drag Delay", "edit", false, editing);
	}
	// The top of the range, 100000, stands for no limit: GMaxUndoValue shows it as "oo", and
	// applyStandardPreference passes it on as -1.
	if (flags & kMaxUndo)
		add (new GPreferenceValue (GPreferenceValue::kNumber, tr (u"Maximum Undo Steps"), &applyStandardPreference,
		                           1001, new GMaxUndoValue (1, 100000)),
		     "Maximum Undo", "edit undo", false, general);
	if (flags & kUndoBranches)
		add (new GPreferenceValue (GPreferenceValue::kCheckBox, tr (u"Use Undo Branches"), &applyStandardPreference,
		                           1002, nullptr),
		     "Undo Branches", "edit undo", false, general);
}

// Moves one setting between the program and its preference value. Direction 0 reads the setting
// into the value, and any other direction writes the value back. The tags are the numbers that
// addStandardPreferences gives its preferences, so both lists must change together.
void GApplication::applyStandardPreference (UValue* value, int32 direction)
{
	if (!value)
		return;
	bool toValue = direction == 0;
	switch (value->getTag ())
	{
		case 1000:
			if (toValue)
			{
				// Reading the setting makes the tooltip handler first if there is none yet.
				if (!UToolTipHandler::instance)
					new UToolTipHandler;
				value->setIntValue (UToolTipHandler::isTipExEnabled () ? 1 : 0);
			}
			else
				UToolTipHandler::setTipExEnabled (value->getIntValue () != 0);
			break;
		case 1001:
			if (toValue)
			{
				int32 steps = GActionProcessor::getMaxUndoSteps ();
				// -1 becomes the value's maximum, and the branch below turns the maximum back into
				// -1. With a maximum of 100000, a limit of 500 passes through both ways as 500.
				value->setIntValue (steps == -1 ? value->getMaxValue () : steps);
			}
			else
			{
				int32 steps = value->getIntValue ();
				GActionProcessor::setMaxUndoSteps (steps == value->getMaxValue () ? -1 : steps);
			}
			break;
		case 1002:
			if (toValue)
				value->setIntValue (GActionProcessor::getKeepBranches () ? 1 : 0);
			else
				GActionProcessor::setKeepBranches (value->getIntValue () > 0);
			break;
		case 1003:
			if (toValue)
				value->setIntValue (UKnob::knobMode);
			else
			{
				UKnob::knobMode = static_cast<int16> (value->getIntValue ());
				// Knobs read the shared mode, but an editor application is also told, so it can
				// react at once.
				if (gApplication && gApplication->isKindOf (GApplication::classID ()))
					static_cast<GApplication*> (gApplication)->knobModeChanged (UKnob::knobMode);
			}
			break;
		case 1004:
			if (!gController)
				break;
			if (toValue)
				value->setIntValue (gController->getDragDelay ());
			else
				gController->setDragDelay (value->getIntValue ());
			break;
		case 1005:
			if (toValue)
				value->setIntValue (USlider::getSliderMode ());
			else
				USlider::setSliderMode (static_cast<int16> (value->getIntValue ()));
			break;
		default:
			break;
	}
}

//------------------------------------------------------------------------------
// GMaxUndoValue
//------------------------------------------------------------------------------
MetaClass GMaxUndoValue::metaClass ("GMaxUndoValue", nullptr, nullptr, &UIntValue::metaClass);

GMaxUndoValue::GMaxUndoValue (int32 minimum, int32 maximum) : UIntValue (minimum, maximum)
{}

GMaxUndoValue::GMaxUndoValue (const GMaxUndoValue& other) : UIntValue (other)
{}

CmObject* GMaxUndoValue::clone ()
{
	// The copy must be of this class too, or it would lose the special text for the maximum.
	return new GMaxUndoValue (*this);
}

void GMaxUndoValue::toString (String& text)
{
	// With the range 1 to 100000, 100000 gives "oo" and 99999 is written as a number.
	if (value == max)
		text.assign (u"oo");
	else
		UIntValue::toString (text);
}

tresult GMaxUndoValue::setText (const char16* text)
{
	// Only text that starts with a digit is read as a number. Everything else sets the maximum:
	// "oo" as written by toString, but also null, an empty text, "-3" or a number after a space.
	if (text && *text >= u'0' && *text <= u'9')
		return UIntValue::setText (text);
	setIntValue (max);
	return kResultOk;
}
