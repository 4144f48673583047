/*
 * Runs the key command dialog: createView builds the trees, lists and key field, and changes of
 * the tagged values arrive in objectChanged and are passed on by performAction. The key actions
 * work on the command focused in the command tree, change the bindings in the GCommandManager
 * directly and then refill the views from it. Alternative sets are XML files in one settings
 * folder, and a row of their list is the index into a fresh reading of that folder. Macros are
 * edited through the second tree, whose controls are either in the window or held by the
 * controller, as macroControlsHidden tells. The modified flag collects the edits, so the menus are
 * brought up to date once, in the destructor.
 */
#include "graphed/gcommandeditcontroller.h"

#include "base/fattributes.h"
#include "base/fattrxml.h"
#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fonetime.h"
#include "base/fstream.h"
#include "base/fstring.h"
#include "base/xmlparser.h"
#include "collect/cmlinkedlist.h"
#include "collect/cmregularexpression.h"
#include "graphed/gaction.h"
#include "graphed/gcommand.h"
#include "graphed/gcommandinformer.h"
#include "graphed/gcommandmanager.h"
#include "graphed/gkeycommand.h"
#include "graphed/gkeycommandimport.h"
#include "graphed/gtree.h"
#include "graphed/gtreeiterator.h"
#include "graphed/gtreeview.h"
#include "graphed/gtreeviewer.h"
#include "graphed/ukeycodeedit.h"
#include "gui/app/fcontroller.h"
#include "gui/app/upopupwindow.h"
#include "gui/app/uvalue.h"
#include "gui/app/uview.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/ualertcontroller.h"
#include "gui/dialogs/ucommondialog.h"
#include "gui/dialogs/udialogcontroller.h"
#include "gui/dialogs/umodaldialog.h"
#include "gui/dialogs/updatecollector.h"
#include "gui/dialogs/usavefailure.h"
#include "gui/draw/uscheme.h"
#include "gui/skin/uiviewelement.h"
#include "gui/utranslator.h"
#include "gui/views/ucolumnlist.h"
#include "gui/views/ustringlist.h"
#include "storage/ffilesystem.h"
#include "storage/fattrfile.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fpresetpool.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <windows.h>

MetaClass GCommandEditController::metaClass ("GCommandEditController", nullptr, nullptr,
                                             &UDialogController::metaClass);

namespace gcommandeditcontroller_detail {

// The same folder name is used below the application folder, where the supplied sets lie, and
// below the application data folder, where the user's sets live.
constexpr const char16* kSetFolder = u"Alt_Keycommands";
constexpr uint64 kListStyle = 0x400000 | 0x200000 | 0x10 | 0x2;
constexpr uint32 kTreeStyle = 6;
constexpr uint32 kTreeScrollStyle = 0x18803;
constexpr int32 kScrollBarWidth = 16;
constexpr uint32 kGridLines = 0x40 | 0x80;

// The focused command when the dialog last closed; the next opening focuses it.
GCommand& rememberedCommand ()
{
	// A full copy and not a pointer, so it outlives the command it came from. An empty name means
	// that there is nothing to focus yet.
	static GCommand command;
	return command;
}

// The position in folder order of the set that toggleAlternateKeyCommands loads next, not of the
// one it loaded last.
int32 alternateSetIndex = 0;

const char16* editorText (const char16* text)
{
	return FTranslationTable::lookup (text);
}

String translatedName (const String& name)
{
	// Widens a copy, so the caller's narrow name stays as it is.
	String wide (name);
	wide.makeWide ();
	return String (FTranslationTable::lookup (wide.text16 ()));
}

// The translated format with its "%s" parts replaced by the arguments in turn.
String formatted (const char16* format, std::initializer_list<const char16*> arguments)
{
	std::u16string text (editorText (format));
	size_t from = 0;
	for (const char16* argument : arguments)
	{
		size_t at = text.find (u"%s", from);
		if (at == std::u16string::npos)
			break;
		std::u16string inserted (argument ? argument : u"");
		text.replace (at, 2, inserted);
		// The search goes on behind the inserted text, so a "%s" inside an argument is never taken
		// for a placeholder. For "%s->%s" with "Edit" and "Copy", the first replacement sets from
		// to 4, and the second finds its mark at 6, giving "Edit->Copy". Surplus arguments are
		// dropped, and surplus marks stay in the text.
		from = at + inserted.size ();
	}
	return String (text.c_str ());
}

bool hasName (UIViewElement* element, const char8* name)
{
	return element && std::strcmp (element->getName ().text8 (), name) == 0;
}

// Macros pass this test too, as GMacroCommand derives from GCommand; code that treats them
// differently asks isEditorMacro as well.
bool isEditorCommand (CmObject* object)
{
	return object && object->isKindOf (GCommand::classID ());
}

bool isEditorMacro (CmObject* object)
{
	return object && object->isKindOf (GMacroCommand::classID ());
}

// This widened text is what the key list shows, and assignKey compares against it, so both must be
// made here.
String keyText (const UKeyCode& key)
{
	String text;
	key.toString (text, true);
	text.makeWide ();
	return text;
}

// The folder of the alternative sets in the settings folder.
FNPath setFolder ()
{
	return FNPath (kSetFolder, FNPath::kApplicationDataFolder, FPath::kFolder, nullptr, false);
}

// Copies of the paths of the sets' "XML File" files, in folder order; the
// caller releases them.
std::vector<FNPath*> setPaths ()
{
	// Reads the folder anew on each call. The list of sets is filled in this order and its rows
	// are later used as indexes, so filter and order must be the same for filling, loading and
	// deleting.
	std::vector<FNPath*> paths;
	FNPath folder = setFolder ();
	if (!nativeFileSystem)
		return paths;
	TRefHolder<FFileIterator> iterator (nativeFileSystem->createIterator (&folder, 0), false);
	while (iterator)
	{
		FPath* entry = iterator->next ();
		if (!entry)
			break;
		FNPath* native = FNPath::cast (entry);
		// Temporary files of a save are kept out, so they do not show up as sets. A clone is
		// stored because the entry came from the iterator, which ends with this function.
		if (native && entry->isFile () && entry->getFileType () == getXmlFileType () && !isSaveTemporary (entry))
			if (FNPath* copy = native->clone ())
				paths.push_back (copy);
	}
	return paths;
}

void releasePaths (std::vector<FNPath*>& paths)
{
	for (FNPath* path : paths)
		path->release ();
	// Clearing leaves no pointers behind to paths already released.
	paths.clear ();
}

bool readSet (FPath* path, FAttributes* tree)
{
	FStream* stream = nativeFileSystem ? nativeFileSystem->openStream (path, kOpenRead, nullptr) : nullptr;
	if (!stream)
		return false;
	// Declared outside the block so that the XML context, which works on the stream, is gone
	// before the stream is closed.
	bool read;
	{
		FAttrXmlContext context (stream, false);
		read = context.read ("KeyCommands", tree);
	}
	nativeFileSystem->closeStream (stream);
	return read;
}

// A set name is a plain file name: no folder, drive or device, and none of
// the names that mean the current or the parent folder.
bool isPlainSetName (const String& name)
{
	std::u16string text (name.text16 () ? name.text16 () : u"");
	if (text.empty () || text == u"." || text == u"..")
		return false;
	// Besides the characters that Windows forbids in file names, this refuses control characters,
	// whose codes lie below 32.
	for (char16 c : text)
		if (c < 32 || c == u'\\' || c == u'/' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<'
		    || c == u'>' || c == u'|')
			return false;
	// Windows takes a device name with any extension as the device.
	std::u16string stem = text.substr (0, text.find (u'.'));
	// Spaces before the extension do not make a different name: "nul .old" is cut to "nul " and
	// then to "nul".
	while (!stem.empty () && stem.back () == u' ')
		stem.pop_back ();
	// Upper case makes the comparison with the device names independent of how the user typed
	// them.
	for (char16& c : stem)
		c = ConstString::toUpper (c);
	static const char16* const devices[] = {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"};
	for (const char16* device : devices)
		if (stem == device)
			return false;
	// "com1.backup" has the stem "COM1" and is refused; "COM10" has five characters and passes.
	if (stem.size () == 4 && (stem.compare (0, 3, u"COM") == 0 || stem.compare (0, 3, u"LPT") == 0)
	    && stem[3] >= u'0' && stem[3] <= u'9')
		return false;
	return true;
}

// "New Command" -> "New Command 01", "New Command 01" -> "New Command 02".
String nextNumberedName (const String& name)
{
	std::string text (name.text8 () ? name.text8 () : "");
	// Walks back over the trailing digits, so digits ends as the index of the first one, or as the
	// text's length when there are none.
	size_t digits = text.size ();
	while (digits > 0 && text[digits - 1] >= '0' && text[digits - 1] <= '9')
		digits--;
	if (digits == text.size ())
		return String ((text + " 01").c_str ());
	// At least one digit is present here, so stoll has something to read, and at most nine are
	// taken, so it cannot overflow.
	long long number = std::stoll (text.substr (digits, 9)) + 1;
	char buffer[32];
	// Two places are the minimum and not a limit: "New Command 09" becomes "New Command 10", and
	// "New Command 99" becomes "New Command 100".
	std::snprintf (buffer, sizeof (buffer), "%02lld", number);
	return String ((text.substr (0, digits) + buffer).c_str ());
}

GTreeViewer* viewerOf (GTreeView* view)
{
	return view ? view->getViewer () : nullptr;
}

void copyStartupSets ()
{
	if (!nativeFileSystem)
		return;
	FNPath target = setFolder ();
	FNPath source (kSetFolder, FNPath::kApplicationFolder, FPath::kFolder, nullptr, false);
	if (target.getName ().isEmpty () || source.getName ().isEmpty ())
		return;
	// Copies only while the user has no folder of sets yet, so sets the user changed or deleted
	// are not brought back at a later start.
	if (!nativeFileSystem->folderExists (&target) && nativeFileSystem->folderExists (&source))
		nativeFileSystem->copyFolder (&source, &target, -1);
}

bool copySetsAtStartup ()
{
	copyStartupSets ();
	// The answer is true whether or not anything was copied.
	return true;
}

OneTimeProcedure setsAtStartup (true, &copySetsAtStartup, "GCommandEditController", 50);

} // namespace gcommandeditcontroller_detail

using namespace gcommandeditcontroller_detail;

//------------------------------------------------------------------------------
// Construction
//------------------------------------------------------------------------------
GCommandEditController::GCommandEditController (GCommandManager* manager, const char8* templateName)
: UDialogController (templateName, nullptr), values (new (std::nothrow) UValueContainer), manager (manager)
{
	if (!values)
		return;
	// The controller is the owner of the values, so their changes come back to objectChanged.
	FUnknown* owner = static_cast<CmObject*> (this);
	const struct
	{
		const char8* name;
		int32 tag;
		bool text;
	} named[] = {{"ok", kOk, false},
	             {"resetAll", kResetAll, false},
	             {"resetCurrent", kResetCurrent, false},
	             {"showMacros", kShowMacros, false},
	             {"newMacro", kNewMacro, false},
	             {"deleteMacro", kDeleteMacro, false},
	             {"addToMacro", kAddToMacro, false},
	             {"expandAll", kExpandAll, false},
	             {"collapseAll", kCollapseAll, false},
	             {"removeKeyCommand", kRemoveKeyCommand, false},
	             {"assignKeyCommand", kAssignKeyCommand, false},
	             {"findCommandFromKey", kFindCommandFromKey, false},
	             {"search", kSearch, false},
	             {"storageFilter", kStorageFilter, false},
	             {"importKeyFile", kImportKeyFile, false},
	             {"storeAlternateSet", kStoreAlternateSet, false},
	             {"deleteAlternateSet", kDeleteAlternateSet, false},
	             {"loadAlternateSet", kLoadAlternateSet, false},
	             {"searchText", kSearchText, true},
	             {"assignedCommand", kAssignedCommand, true}};
	// The name is how getValue finds a value, the tag is how performAction tells them apart. A new
	// control therefore needs a row in this table and a case there.
	for (const auto& value : named)
		if (value.text)
			values->addStringValue (owner, value.tag, value.name);
		else
			values->addPlainValue (owner, value.tag, value.name);
}

// Copies the pointers as they are; only the value container is cloned. isCopy marks the object, so
// its destructor leaves the shared views and the preset controller to the original.
GCommandEditController::GCommandEditController (const GCommandEditController& other)
: UDialogController (other), IPresetHandler (), presetController (other.presetController),
  showMacrosView (other.showMacrosView), macroControls (other.macroControls),
  macroControlsParent (other.macroControlsParent), keyList (other.keyList), altSetList (other.altSetList),
  keyField (other.keyField), values (other.values ? static_cast<UValueContainer*> (other.values->clone ()) : nullptr),
  macroInformer (other.macroInformer), manager (other.manager), commandInformer (other.commandInformer),
  commandView (other.commandView), macroView (other.macroView), macroControlsHidden (other.macroControlsHidden),
  modified (other.modified), isCopy (true)
{}

GCommandEditController::~GCommandEditController ()
{
	if (isCopy)
	{
		// A copy holds nothing of its own but its values.
		if (values)
			values->release ();
		return;
	}
	// Done once at the end instead of after each edit. Copies returned above, so they do not
	// refresh the menus even if they took over the flag.
	if (modified && manager)
	{
		manager->refreshMenuShortcuts ();
		manager->refreshMacroMenus ();
	}
	if (presetController)
		presetController->release ();
	// Hidden controls have no parent view, so the reference is the controller's to release; shown
	// ones belong to their parent. After "Before Close" the pointer is null, so nothing is
	// released twice.
	if (macroControlsHidden && macroControls)
		macroControls->release ();
	if (values)
		values->release ();
}

CmObject* GCommandEditController::clone ()
{
	return new (std::nothrow) GCommandEditController (*this);
}

//------------------------------------------------------------------------------
// IController
//------------------------------------------------------------------------------
UValue* GCommandEditController::getValue (const char8* name)
{
	// The dialog's own values come first; other names go on to the base class.
	if (UValue* value = values ? values->getValue (name) : nullptr)
		return value;
	return UDialogController::getValue (name);
}

bool GCommandEditController::testCondition (const char8* name)
{
	if (name && std::strcmp (name, "macroCommands") == 0)
		return manager && manager->areMacrosEnabled ();
	return false;
}

// Makes the preset controller on the first request and keeps it until the destructor. Without a
// manager or preset pool it answers null, and a later request tries again.
IController* GCommandEditController::getController (const char8* name)
{
	if (!name || std::strcmp (name, "Preset") != 0)
		return nullptr;
	if (!presetController && manager && FPresetPool::instance ())
	{
		FPresetList* list = FPresetPool::instance ()->getPresetList (String ("KeyCommands"), 2, nullptr);
		if (list)
		{
			// Passing this as the handler makes presets come back to provideObject when stored and
			// to applyPreset when chosen.
			UPresetListValue* value =
			    new (std::nothrow) UPresetListValue (static_cast<CmObject*> (manager), list, this, 0);
			// The list is given back only after the value has been built with it.
			list->releaseList ();
			if (value)
				presetController = new (std::nothrow) UPresetController (value);
			// Without a controller nobody else holds the new value, so it is released here.
			if (value && !presetController)
				value->release ();
		}
	}
	return presetController ? presetController->asController () : nullptr;
}

UView* GCommandEditController::createView (UIViewElement* element, UIDescription* description)
{
	if (!element)
		return UDialogController::createView (element, description);
	URect frame;
	element->getSizeRect (frame);
	if (hasName (element, "commandTree") && manager)
	{
		// This tree is sorted, whereas the macro tree below is not: there the order of the entries
		// is the order in which the steps run.
		GTree* tree = new (std::nothrow) GTree (nullptr, static_cast<CmObject*> (manager), GTree::kSortedTree);
		if (!tree)
			return nullptr;
		auto* informer = new (std::nothrow) GCommandInformer (manager, tree);
		if (!informer)
		{
			tree->release ();
			return nullptr;
		}
		// The dialog starts in plain mode, in which storeKeyCommands stores everything;
		// setStorageMode switches to storing the checked entries.
		informer->setOptions (informer->getOptions () | GCommandInformer::kPlainMode);
		auto* view = new (std::nothrow) GTreeView (frame, informer, kTreeStyle, kTreeScrollStyle, kScrollBarWidth);
		if (view)
		{
			// Both pointers are borrowed and are set only if the view exists, since the view is
			// what keeps the informer and its tree alive.
			commandInformer = informer;
			commandView = view;
			// Changes in the viewer, such as a new focus, reach objectChanged this way. "Before
			// Close" takes the registration back.
			if (GTreeViewer* viewer = viewerOf (view))
				viewer->addDependent (this);
		}
		// Drops the creation references in both cases: an existing view keeps what it needs, and
		// without a view this frees tree and informer.
		informer->release ();
		tree->release ();
		return view;
	}
	if (hasName (element, "macroView") && manager)
	{
		GTree* tree = new (std::nothrow) GTree (nullptr, static_cast<CmObject*> (manager), 0);
		if (!tree)
			return nullptr;
		// This informer also gets the controller, unlike the one of the command tree.
		auto* informer = new (std::nothrow) GMacroCommandInformer (manager, tree, this);
		if (!informer)
		{
			tree->release ();
			return nullptr;
		}
		auto* view = new (std::nothrow) GTreeView (frame, informer, kTreeStyle, kTreeScrollStyle, kScrollBarWidth);
		if (view)
		{
			macroInformer = informer;
			macroView = view;
			view->setName16 (editorText (u"Macros"));
		}
		informer->release ();
		tree->release ();
		return view;
	}
	if (hasName (element, "keyList") || hasName (element, "altKeySetList"))
	{
		bool keys = hasName (element, "keyList");
		auto* list = new (std::nothrow)
		    UStringList (frame, kListStyle, 0, editorText (keys ? u"Keys" : u"Alternative Key Sets"));
		if (!list)
			return nullptr;
		if (keys)
		{
			// Only the key list reports its selection; the list of sets is asked for its row when
			// a button is pressed.
			list->setSelectionOwner (static_cast<CmObject*> (this), kKeyListSelection);
			keyList = list;
		}
		else
			altSetList = list;
		return list;
	}
	if (hasName (element, "keyInput"))
	{
		keyField = new (std::nothrow) UKeyCodeEdit (frame, 1);
		if (keyField)
			keyField->addDependent (this);
		return keyField;
	}
	return UDialogController::createView (element, description);
}

// Only remembers the two views by their template names and returns each view unchanged.
UView* GCommandEditController::verifyView (UView* view, UIViewElement* element)
{
	if (hasName (element, "showMacros"))
		showMacrosView = view;
	else if (hasName (element, "macroControls"))
		macroControls = view;
	return view;
}

void GCommandEditController::templateViewCreated (UView*, UIViewElement*)
{
	// The parent can be asked only now that the views are put together; it is kept because the
	// controls lose it when they are taken out. The dialog starts with the macro controls hidden.
	macroControlsParent = macroControls ? macroControls->getParent () : nullptr;
	showMacroControls (false);
}

int32 GCommandEditController::notify (FMessage* message)
{
	if (!message)
		return 0;
	if (message->isMessage ("Before Open"))
	{
		fillAlternateSetList ();
		// The sub-entries are built before the remembered command is selected, because
		// selectCommand can only focus an entry that the tree already has.
		if (commandInformer)
			if (GTree* tree = commandInformer->getTree ())
				tree->buildAllSubEntries ();
		const GCommand& remembered = rememberedCommand ();
		if (!remembered.getName ().isEmpty ())
			selectCommand (remembered.getCategory ().text8 (), remembered.getName ().text8 ());
		return 0;
	}
	if (message->isMessage ("Before Close"))
	{
		// Copies the focused command while the tree view is still there to be asked.
		if (GCommand* current = getCurrentCommand ())
			rememberedCommand () = *current;
		// Viewer and key field must not report to a controller that is going away.
		if (GTreeViewer* viewer = commandViewer ())
			viewer->removeDependent (this);
		if (keyField)
			keyField->removeDependent (this);
		// Releases the controls if they are held here and then forgets them, so neither the
		// destructor nor a late "MsgWindowSized" touches them again.
		if (macroControlsHidden && macroControls)
			macroControls->release ();
		macroControls = nullptr;
		macroControlsHidden = false;
		macroControlsParent = nullptr;
		return 1;
	}
	if (message->isMessage ("MsgWindowSized"))
	{
		windowSized (message);
		return 1;
	}
	if (message->isMessage ("Interpret"))
	{
		CmObject* object = message->getObject ("Action");
		auto* action = object && object->isKindOf ("GAction") ? static_cast<GAction*> (object) : nullptr;
		// With the dialog open, "File"/"Key Commands" closes it and is answered here; other
		// actions go on to the base class.
		if (action && action->getCategory () == "File" && action->getName () == "Key Commands")
		{
			closeDialog ();
			return 1;
		}
	}
	return UDialogController::notify (message);
}

// While hidden, the macro controls are outside the view tree and miss the window's resizing. This
// adjusts their frame by the attachment of the window's first subview, so they fit when they are
// put back.
void GCommandEditController::windowSized (FMessage* message)
{
	UWindow* window = getDialog ();
	if (CmObject* given = message->getObject ("Window"))
		if (auto* asWindow = dynamic_cast<UWindow*> (given))
			window = asWindow;
	// The cast gives null for a missing or different object, which the next check catches.
	auto* oldSize = dynamic_cast<URect*> (message->getObject ("OldSize"));
	if (!macroControlsHidden || !macroControls || !window || !oldSize)
		return;
	UView* first = window->getFirstSubview ();
	uint32 attachment = first ? first->getAttachment () : 0;
	if (!attachment)
		return;
	URect frame (macroControls->getFrame ());
	int32 dx = window->getWidth () - oldSize->rect.getWidth ();
	int32 dy = window->getHeight () - oldSize->rect.getHeight ();
	// If the window grows from 600 to 650, dx is 50. Attached right only, both edges move by 50
	// and the controls shift; attached left and right, only the right edge moves and they widen.
	if (attachment & UView::kAttachRight)
	{
		frame.rect.right += dx;
		if (!(attachment & UView::kAttachLeft))
			frame.rect.left += dx;
	}
	if (attachment & UView::kAttachBottom)
	{
		frame.rect.bottom += dy;
		if (!(attachment & UView::kAttachTop))
			frame.rect.top += dy;
	}
	// The frame is set only when an edge has really moved.
	const URect& old = macroControls->getFrame ();
	if (frame.rect.left != old.rect.left || frame.rect.top != old.rect.top || frame.rect.right != old.rect.right
	    || frame.rect.bottom != old.rect.bottom)
		macroControls->setFrame (frame, false);
}

//------------------------------------------------------------------------------
// Changes
//------------------------------------------------------------------------------
void GCommandEditController::objectChanged (CmObject* object, int32 message)
{
	if (!object)
		return;
	if (object->isKindOf ("UValue"))
	{
		auto* value = static_cast<UValue*> (object);
		// Values of other owners are ignored, and no value goes on to the base class, because the
		// branch returns in every case.
		if (message == UValue::kChanged && values && values->indexOf (value) >= 0)
			performAction (value->getTag (), value->getIntValue ());
		return;
	}
	// Viewer and key field are recognized by identity. A new focus refills the key list, a new key
	// looks up its owner, and a changed macro updates its entry in the command tree.
	if (commandView && object == static_cast<CmObject*> (commandViewer ()))
		fillKeyList ();
	else if (keyField && object == static_cast<CmObject*> (keyField))
		keyFieldChanged ();
	else if (isEditorMacro (object) && commandInformer)
		commandInformer->entryChanged (object, true, false);
	else
		UDialogController::objectChanged (object, message);
}

void GCommandEditController::performAction (int32 tag, int32 value)
{
	// These act on every change; the buttons only when they are set.
	switch (tag)
	{
		case kOk:
			closeDialog ();
			if (manager)
				manager->saveKeyCommands (nullptr, true);
			return;
		case kShowMacros:
			// Passing the hidden state as the wish to show makes this a toggle.
			showMacroControls (macroControlsHidden);
			return;
		case kStorageFilter:
			setStorageMode (value > 0);
			return;
		// A changed text searches at once; kSearch runs the same search again and so moves on to
		// the next match.
		case kSearchText:
			search ();
			return;
		default:
			break;
	}
	// A value going back to 0 also reports a change, which must not run the action a second time.
	if (value == 0)
		return;
	switch (tag)
	{
		case kResetAll: resetAll (); break;
		case kResetCurrent: resetCurrent (); break;
		case kNewMacro: newMacro (); break;
		case kDeleteMacro: deleteMacro (); break;
		case kAddToMacro: addToMacro (); break;
		case kExpandAll:
		case kCollapseAll:
			if (GTreeViewer* viewer = commandViewer ())
				viewer->expandAll (tag == kExpandAll);
			break;
		case kRemoveKeyCommand: removeKey (); break;
		case kAssignKeyCommand: assignKey (); break;
		case kFindCommandFromKey: findCommandFromKey (); break;
		case kSearch: search (); break;
		case kImportKeyFile:
			// The views are rebuilt only if the import reports success; macros are included, since
			// the import may concern the whole set.
			if (manager && importKeyCommands (manager))
				keyCommandsChanged (true);
			break;
		case kStoreAlternateSet: storeAlternateSet (); break;
		case kDeleteAlternateSet: deleteAlternateSet (); break;
		case kLoadAlternateSet: loadAlternateSet (); break;
		default: break;
	}
}

GTreeViewer* GCommandEditController::commandViewer () const
{
	return viewerOf (commandView);
}

GTreeViewer* GCommandEditController::macroViewer () const
{
	return viewerOf (macroView);
}

// Null while a category is focused, because its data object is not a GCommand; the key actions
// then do nothing.
GCommand* GCommandEditController::getCurrentCommand ()
{
	GTreeViewer* viewer = commandViewer ();
	GTreeEntry* focus = viewer ? viewer->getFocusEntry () : nullptr;
	CmObject* object = focus ? focus->getDataObject () : nullptr;
	return isEditorCommand (object) ? static_cast<GCommand*> (object) : nullptr;
}

void GCommandEditController::selectCommand (const char8* category, const char8* name)
{
	if (!commandInformer || !manager)
		return;
	GCommand* command = manager->findCommand (category, name);
	GTree* tree = commandInformer->getTree ();
	GTreeViewer* viewer = commandViewer ();
	if (!command || !tree || !viewer)
		return;
	// By identity: commands of two categories may share a name.
	if (GTreeEntry* entry = tree->findEntry (command))
		viewer->setFocusEntry (entry, true, true, true);
}

// Row i of the list is binding i of getKeyCommands. removeKey relies on this, so nothing may be
// skipped or sorted here.
void GCommandEditController::fillKeyList ()
{
	if (!keyList)
		return;
	keyList->removeAll ();
	if (GCommand* command = getCurrentCommand ())
	{
		CmLinkedList bindings;
		if (manager && manager->getKeyCommands (command->getCategory ().text8 (), command->getName ().text8 (), bindings))
			for (int32 i = 0; i < bindings.getCount (); i++)
				keyList->appendString (keyText (static_cast<GKeyCommand*> (bindings.at (i))->getKey ()).text16 ());
	}
	// Selecting the first row gives the remove button a key to act on without a click.
	keyList->selectRow (0);
}

// Shows who holds the key now in the field, for example "File - Save", built from the translated
// category and the command's title. An empty field, a free key or a binding whose command is not
// registered clears the text.
void GCommandEditController::keyFieldChanged ()
{
	if (!values)
		return;
	String owner;
	if (keyField && manager)
	{
		String shown;
		keyField->getText (shown);
		shown.makeWide ();
		GKeyCommand* binding = shown.isEmpty () ? nullptr : manager->findKeyCommand (keyField->getKey ());
		GCommand* command =
		    binding ? manager->findCommand (binding->getCategory ().text8 (), binding->getName ().text8 ()) : nullptr;
		if (command)
		{
			owner = translatedName (binding->getCategory ());
			owner.append (u" - ");
			owner.append (command->getTitle ().text16 ());
		}
	}
	owner.makeWide ();
	values->setText (kAssignedCommand, owner.text16 () ? owner.text16 () : u"");
}

void GCommandEditController::redrawCommandViewer ()
{
	if (GTreeViewer* viewer = commandViewer ())
		viewer->invalid ();
}

// The common end of edits that may touch many bindings. The callers that replace whole sets pass
// true, because macros may have come or gone with them and the trees must be rebuilt.
void GCommandEditController::keyCommandsChanged (bool withMacros)
{
	if (withMacros)
		refresh ();
	modified = true;
	redrawCommandViewer ();
	fillKeyList ();
	keyFieldChanged ();
}

void GCommandEditController::refresh ()
{
	modified = true;
	UpdateCollector hold (commandView, false);
	// The macro tree is rebuilt from its root, since macros may have been added or removed at the
	// top level.
	if (macroInformer && manager)
		if (GTree* tree = macroInformer->getTree ())
			if (tree->getRoot ())
				macroInformer->entryChanged (tree->getRoot (), true, true);
	if (commandInformer && manager)
	{
		GTree* tree = commandInformer->getTree ();
		// In the command tree only the "Macro" branch needs rebuilding. If that category has no
		// entry yet, as after the first macro was made, the whole tree is rebuilt from the root
		// instead.
		GCommandCategory* macros = manager->findCategory ("Macro");
		GTreeEntry* entry = macros && tree ? tree->findEntry (macros) : nullptr;
		if (entry)
			commandInformer->entryChanged (entry, true, true);
		else if (tree && tree->getRoot ())
			commandInformer->entryChanged (tree->getRoot (), true, true);
	}
	redrawCommandViewer ();
	if (GTreeViewer* viewer = macroViewer ())
		viewer->invalid ();
}

bool GCommandEditController::storeKeyCommands (FAttributes* attributes)
{
	if (!attributes || !manager)
		return false;
	// In plain mode nothing can be picked, so the manager stores everything. Otherwise only
	// checked commands are written, and false tells the caller that none was checked.
	if (!commandInformer || (commandInformer->getOptions () & GCommandInformer::kPlainMode))
	{
		manager->storeAttributes (attributes);
		return true;
	}
	GTree* tree = commandInformer->getTree ();
	if (!tree)
		return false;
	FAttributes* category = nullptr;
	String categoryName;
	std::vector<GCommand*> macros;
	bool stored = false;
	GTreeIterator walk (tree, GTreeIterator::kAllEntries);
	while (GTreeEntry* entry = walk.next ())
	{
		CmObject* object = entry->getDataObject ();
		if (!entry->isChecked () || !isEditorCommand (object))
			continue;
		auto* command = static_cast<GCommand*> (object);
		// A category record stays open while commands of the same category follow and is handed
		// over when another begins. For File/Open, File/Save, Edit/Copy the third command closes
		// "File" and opens "Edit", which is added after the loop. The walk must therefore deliver
		// the commands of a category together.
		if (!category || !(command->getCategory () == categoryName))
		{
			// The list takes over the reference when it accepts the record; otherwise it is
			// released here.
			if (category && !attributes->addToSubList ("Categories", category))
				category->release ();
			category = new (std::nothrow) FAttributes;
			if (!category)
				return false;
			categoryName = command->getCategory ();
			category->setString8 ("Name", categoryName.text8 ());
		}
		if (FAttributes* record = new (std::nothrow) FAttributes)
		{
			record->setString8 ("Name", command->getName ().text8 ());
			manager->storeCommandKeys (command, record);
			if (!category->addToSubList ("Commands", record))
				record->release ();
		}
		// Macros are collected as well, because their steps are stored apart from their keys.
		if (isEditorMacro (command))
			macros.push_back (command);
		stored = true;
	}
	// Once a command was stored, category is not null, so the last record can be added without
	// another check.
	if (!stored)
		return false;
	if (!attributes->addToSubList ("Categories", category))
		category->release ();
	manager->storeMacros (attributes, macros);
	return true;
}

//------------------------------------------------------------------------------
// Key actions
//------------------------------------------------------------------------------
void GCommandEditController::resetAll ()
{
	if (!manager)
		return;
	// Answer 1 is the first button; with any other answer nothing is changed.
	if (UAlertController::showAlert (editorText (u"Do you want to reset all key commands?"), 1,
	                                 editorText (u"Reset All"), editorText (u"Cancel"), nullptr, nullptr)
	    != 1)
		return;
	manager->resetKeyCommands ();
	keyCommandsChanged (true);
}

void GCommandEditController::resetCurrent ()
{
	GCommand* command = getCurrentCommand ();
	if (!command || !manager)
		return;
	// Copies of both texts, so the calls below do not depend on the command while the manager
	// changes the bindings.
	String category (command->getCategory ());
	String name (command->getName ());
	manager->removeKeyCommands (category.text8 (), name.text8 ());
	for (const UKeyCode& key : command->getDefaultKeys ())
	{
		// A default key may meanwhile belong to another command. It is taken away there first,
		// without asking, so that the key ends up with this command alone.
		manager->removeKeyCommandForKey (key);
		manager->addKeyCommand (category.text8 (), name.text8 (), key);
	}
	modified = true;
	redrawCommandViewer ();
	fillKeyList ();
	keyFieldChanged ();
}

void GCommandEditController::assignKey ()
{
	GCommand* command = getCurrentCommand ();
	if (!keyList || !keyField || !command || !manager)
		return;
	UKeyCode key = keyField->getKey ();
	String text = keyText (key);
	// An empty text means that no key was entered.
	if (text.isEmpty ())
		return;
	// A key the command already has ends the method here; otherwise the user would be asked to
	// take it from the very same command.
	for (int32 i = 0; i < keyList->countStrings (); i++)
		if (keyList->getStringAt (i) == text)
			return;
	if (GKeyCommand* binding = manager->findKeyCommand (key))
	{
		// The question is asked only if the holder of the key is still registered; a binding
		// without a command is replaced silently.
		if (GCommand* owner = manager->findCommand (binding->getCategory ().text8 (), binding->getName ().text8 ()))
		{
			String question = formatted (u"\"%s\" is already used as key command by \"%s->%s\".\nDo you want to "
			                             u"reassign this existing key command?",
			                             {text.text16 (), translatedName (binding->getCategory ()).text16 (),
			                              owner->getTitle ().text16 ()});
			if (UAlertController::showAlert (question.text16 (), 0, editorText (u"Assign"), editorText (u"Cancel"),
			                                 nullptr, nullptr)
			    != 1)
				return;
		}
		// The old binding must go before the new one is added, so that the key does not lead to
		// two commands.
		manager->removeKeyCommandForKey (key);
	}
	manager->addKeyCommand (command->getCategory ().text8 (), command->getName ().text8 (), key);
	modified = true;
	redrawCommandViewer ();
	fillKeyList ();
	keyFieldChanged ();
}

void GCommandEditController::removeKey ()
{
	if (!keyList || !manager)
		return;
	int32 row = keyList->getSelectedIndex ();
	if (row < 0 || row >= keyList->countStrings ())
		return;
	// A copy, because the text is still compared with the key field after the row has been
	// removed.
	String text (keyList->getStringAt (row));
	GKeyCommand* binding = nullptr;
	CmLinkedList bindings;
	if (GCommand* command = getCurrentCommand ())
		if (manager->getKeyCommands (command->getCategory ().text8 (), command->getName ().text8 (), bindings))
			binding = static_cast<GKeyCommand*> (bindings.at (row));
	String question = formatted (u"Do you want to remove this key command\n\"%s\" ?", {text.text16 ()});
	if (UAlertController::showAlert (question.text16 (), 1, editorText (u"Remove"), editorText (u"Cancel"), nullptr,
	                                 nullptr)
	    != 1)
		return;
	// The key is copied out of the binding before the manager removes it. Without a binding it is
	// read back from the text shown in the row.
	UKeyCode key;
	if (binding)
		key = binding->getKey ();
	else
		key.fromString (text.text16 (), true);
	// If the manager removes nothing, the row stays and the dialog does not count as modified.
	if (!manager->removeKeyCommandForKey (key))
		return;
	keyList->removeStringAt (row);
	modified = true;
	redrawCommandViewer ();
	if (keyField)
	{
		String shown;
		keyField->getText (shown);
		shown.makeWide ();
		if (shown == text)
		{
			// The field still shows the key just removed. Clearing it and reporting the change
			// runs keyFieldChanged, which also clears the name of the former owner.
			keyField->setText (u"");
			keyField->notifyChange (1);
		}
	}
}

void GCommandEditController::findCommandFromKey ()
{
	if (!keyField || !manager)
		return;
	String shown;
	keyField->getText (shown);
	if (shown.isEmpty ())
		return;
	if (GKeyCommand* binding = manager->findKeyCommand (keyField->getKey ()))
	{
		// Copies of the names, so the selection does not depend on the binding object.
		String category (binding->getCategory ());
		String name (binding->getName ());
		selectCommand (category.text8 (), name.text8 ());
	}
}

void GCommandEditController::search ()
{
	if (!commandInformer || !values)
		return;
	String text;
	values->toString (kSearchText, text);
	text.makeWide ();
	if (text.isEmpty ())
		return;
	// The text may stand anywhere in a title: "save" becomes "*save*". An asterisk typed at either
	// end is not doubled, and "*" alone stays as it is.
	std::u16string pattern (text.text16 ());
	if (pattern.front () != u'*')
		pattern.insert (0, u"*");
	if (pattern.back () != u'*')
		pattern.push_back (u'*');
	CmRegularExpression expression (pattern.c_str (), false);
	GTree* tree = commandInformer->getTree ();
	GTreeViewer* viewer = commandViewer ();
	if (!tree || !viewer)
		return;
	GCommand* current = getCurrentCommand ();
	// The search begins behind the focused command and wraps around. With the commands A, B, C, D
	// and the focus on B, the first pass tries C and D, the second starts at A. Repeating the
	// search thus steps from match to match.
	for (int32 pass = 0; pass < 2; pass++)
	{
		bool skipping = current != nullptr && pass == 0;
		CmObject* lastCategory = nullptr;
		GTreeIterator walk (tree, GTreeIterator::kAllEntries | GTreeIterator::kAskInformer);
		while (GTreeEntry* entry = walk.next ())
		{
			CmObject* object = entry->getDataObject ();
			if (skipping)
			{
				if (object == static_cast<CmObject*> (current))
					skipping = false;
				// The category is followed while skipping, too. Otherwise the command after the
				// focused one would count as the first of its category and match by the category's
				// name, and a repeated search would crawl through that category instead of going
				// to the next.
				if (isEditorCommand (object))
					lastCategory = entry->getParent ();
				continue;
			}
			if (!isEditorCommand (object))
				continue;
			auto* command = static_cast<GCommand*> (object);
			bool match = expression.matches (command->getTitle ().text16 ());
			// The first command of a category also matches by the category's name.
			if (!match && entry->getParent () != lastCategory)
				match = expression.matches (translatedName (command->getCategory ()).text16 ());
			lastCategory = entry->getParent ();
			if (match)
			{
				viewer->setFocusEntry (entry, true, true, true);
				return;
			}
		}
		// Without a focused command the first pass has already tried everything.
		if (!current)
			return;
	}
}

void GCommandEditController::setStorageMode (bool on)
{
	GTreeViewer* viewer = commandViewer ();
	if (!commandInformer || !commandView || !viewer)
		return;
	UpdateCollector hold (commandView, false);
	int32 options = commandInformer->getOptions ();
	// The option has to be set first, because the informer is asked for its columns right
	// afterwards and they depend on the mode.
	commandInformer->setOptions (on ? (options & ~GCommandInformer::kPlainMode)
	                                : (options | GCommandInformer::kPlainMode));
	UColumnList* columns = new (std::nothrow) UColumnList;
	if (!columns)
		return;
	commandInformer->getColumns (nullptr, columns, 0);
	viewer->setStyle (kGridLines, on);
	commandView->setColumnList (columns);
	// The view was given the list, so only the creation reference is dropped here.
	columns->release ();
}

//------------------------------------------------------------------------------
// Alternative sets
//------------------------------------------------------------------------------
void GCommandEditController::fillAlternateSetList ()
{
	if (!altSetList)
		return;
	altSetList->removeAll ();
	std::vector<FNPath*> paths = setPaths ();
	// One row for each path, without gaps, since the row number is later used as index into
	// setPaths.
	for (FNPath* path : paths)
	{
		String name;
		path->getNameWithoutExtension (name, true);
		name.makeWide ();
		altSetList->appendString (name.text16 ());
	}
	releasePaths (paths);
}

void GCommandEditController::storeAlternateSet ()
{
	String name;
	if (!UCommonDialog::askText (editorText (u"Name"), editorText (u"Name"), u"", name, 0))
		return;
	name.makeWide ();
	TRefHolder<FAttributes> tree (new (std::nothrow) FAttributes, false);
	// The set is put together before any file is touched; if no command is checked in storage
	// mode, nothing is written.
	if (!tree || !storeKeyCommands (tree))
		return;
	FNPath folder = setFolder ();
	String folderText;
	folder.getFullPath (folderText);
	// The typed name becomes a file name: it must stay one, inside the folder.
	if (!isPlainSetName (name) || folderText.isEmpty ())
	{
		UAlertController::showAlert (editorText (u"This name cannot be used for a key command set."), 0, nullptr,
		                             nullptr, nullptr, nullptr);
		return;
	}
	FNPath path (name.text16 (), folder, FPath::kFile);
	path.getFileType () = getXmlFileType ();
	path.appendExtension (false);
	// A second test, now on the finished path: it must still lie inside the folder of the sets.
	if (!nativeFileSystem || !path.isInside (folder))
		return;
	// A set of the same name is replaced only by a complete new one.
	FNPath temporary;
	int32 error = 0;
	FStream* stream = createFileBeside (path, temporary, &error);
	bool written = false;
	// The block ends the XML context before the stream is handed on. Without a stream, written
	// stays false and the failure is reported below.
	if (stream)
	{
		FAttrXmlContext context (stream, true);
		written = writeAttributesXml (context, "KeyCommands", tree);
	}
	if (!replaceWithWrittenFile (stream, temporary, path, written, &error))
	{
		String fileName (path.getName ()), kept;
		fileName.makeWide ();
		// With this Windows error the replacement file keeps its own name, here the temporary one.
		// Its path goes into the alert, so the user can find the new set.
		if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
			temporary.getFullPath (kept);
		alertSaveFailure (fileName.text16 (), error, kept.isEmpty () ? nullptr : kept.text16 ());
	}
	// Runs after a failure as well, so the list shows what is really in the folder.
	fillAlternateSetList ();
}

void GCommandEditController::deleteAlternateSet ()
{
	if (!altSetList || !nativeFileSystem)
		return;
	int32 row = altSetList->getSelectedIndex ();
	std::vector<FNPath*> paths = setPaths ();
	// No selection gives a negative row and does nothing; the paths are released below in every
	// case.
	if (row >= 0 && row < static_cast<int32> (paths.size ()))
		if (UAlertController::showAlert (editorText (u"Do you want to remove this key command set?"), 1,
		                                 editorText (u"Remove"), editorText (u"Cancel"), nullptr, nullptr)
		    == 1)
		{
			nativeFileSystem->deleteFile (paths[row]);
			fillAlternateSetList ();
		}
	releasePaths (paths);
}

void GCommandEditController::loadAlternateSet ()
{
	if (!altSetList || !manager)
		return;
	int32 row = altSetList->getSelectedIndex ();
	std::vector<FNPath*> paths = setPaths ();
	if (row >= 0 && row < static_cast<int32> (paths.size ()))
	{
		TRefHolder<FAttributes> tree (new (std::nothrow) FAttributes, false);
		// The file is read completely into the tree before the manager is changed, so an
		// unreadable set leaves the current keys alone.
		if (tree && readSet (paths[row], tree))
		{
			manager->restoreAttributes (tree);
			keyCommandsChanged (true);
		}
	}
	releasePaths (paths);
}

// Loads the sets one after the other, into the process-wide manager and without a dialog. The
// answer is false only if there was no set to try; a set that could not be read still gives true.
bool GCommandEditController::toggleAlternateKeyCommands ()
{
	std::vector<FNPath*> paths = setPaths ();
	int32 count = static_cast<int32> (paths.size ());
	// Sets may have been deleted since the last call, so an index behind the end starts again at
	// the first.
	if (alternateSetIndex >= count && alternateSetIndex > 0)
		alternateSetIndex = 0;
	if (alternateSetIndex < 0 || alternateSetIndex >= count)
	{
		releasePaths (paths);
		return false;
	}
	FNPath* path = paths[alternateSetIndex];
	FStream* stream = nativeFileSystem ? nativeFileSystem->openStream (path, kOpenRead, nullptr) : nullptr;
	if (stream)
	{
		TRefHolder<FAttributes> tree (new (std::nothrow) FAttributes, false);
		bool read;
		{
			FAttrXmlContext context (stream, false);
			read = tree && context.read ("KeyCommands", tree);
		}
		GCommandManager* global = GCommandManager::instance ();
		// The index moves on only after a successful load. With three sets it goes 0, 1, 2 and
		// back to 0; a set that fails is tried again at the next call.
		if (read && global && global->restoreAttributes (tree))
		{
			String name;
			path->getNameWithoutExtension (name, true);
			name.makeWide ();
			String message = formatted (u"'%s' Key Commands Loaded", {name.text16 ()});
			// The popup takes narrow text, whereas the format was put together in 16-bit text.
			message.makeNarrow ();
			UPopupWindow::showPopupMessage (message.text8 (), 1400);
			if (++alternateSetIndex >= count)
				alternateSetIndex = 0;
		}
		nativeFileSystem->closeStream (stream);
	}
	releasePaths (paths);
	return true;
}

int32 GCommandEditController::getAlternateSetIndex ()
{
	return alternateSetIndex;
}

void GCommandEditController::setAlternateSetIndex (int32 index)
{
	// Stored unchecked: toggleAlternateKeyCommands brings an index that is too large back to 0 and
	// answers false for a negative one.
	alternateSetIndex = index;
}

//------------------------------------------------------------------------------
// Presets
//------------------------------------------------------------------------------
CmObject* GCommandEditController::provideObject (FUnknown*)
{
	// The new tree goes to the caller with its reference. Null also means that storage mode is on
	// and no command is checked.
	FAttributes* tree = new (std::nothrow) FAttributes;
	if (tree && !storeKeyCommands (tree))
	{
		tree->release ();
		return nullptr;
	}
	return tree;
}

void GCommandEditController::applyPreset (FUnknown*, CmObject* object)
{
	// An object of another kind, or null, fails the cast and leaves the keys as they are.
	auto* tree = dynamic_cast<FAttributes*> (object);
	if (!tree || !manager)
		return;
	manager->restoreAttributes (tree);
	keyCommandsChanged (true);
}

//------------------------------------------------------------------------------
// Macros
//------------------------------------------------------------------------------
void GCommandEditController::showMacroControls (bool show)
{
	// Acts only if the state really changes: showing needs hidden controls and hiding needs shown
	// ones. Without this test a second call would add or remove the view twice and upset who holds
	// its reference. The margin must be the same both ways, so that hiding undoes what showing
	// did.
	if (macroControls && macroControlsParent && show == macroControlsHidden)
	{
		UScheme* scheme = UScheme::currentOrDefault ();
		int32 margin = scheme ? scheme->getMetric (UScheme::getMetricIndex ("margin")) : 0;
		if (show)
		{
			// The parent takes over the controller's reference.
			macroControlsParent->addViewAtEdge (macroControls, margin, 0);
			macroControlsHidden = false;
		}
		else
		{
			// Removing hands the parent's reference to the controller.
			macroControlsParent->removeViewAtEdge (macroControls, margin, 0);
			macroControlsHidden = true;
		}
	}
	// The button names the opposite of the present state, and it is set even if nothing moved.
	if (showMacrosView)
		showMacrosView->setName16 (editorText (show ? u"Hide Macros" : u"Show Macros"));
}

void GCommandEditController::newMacro ()
{
	if (!manager)
		return;
	String name ("New Command");
	// Tries "New Command", then "New Command 01", "New Command 02" and so on until a name is free.
	while (manager->findCommand ("Macro", name.text8 ()))
		name = nextNumberedName (name);
	String title (name);
	title.makeWide ();
	GMacroCommand* macro = manager->addMacro (name.text8 (), title.text16 ());
	if (!macro)
		return;
	// The tree gets an entry for the new macro only through this, so it comes before the entry is
	// looked up.
	refresh ();
	GTree* tree = macroInformer ? macroInformer->getTree () : nullptr;
	GTreeViewer* viewer = macroViewer ();
	GTreeEntry* root = tree ? tree->getRoot () : nullptr;
	GTreeEntry* entry = root ? root->findSubEntry (macro) : nullptr;
	if (entry && viewer)
	{
		viewer->setCurrentFolder (entry, false);
		viewer->activateFocusEntry ();
	}
}

void GCommandEditController::addToMacro ()
{
	GTreeViewer* viewer = macroViewer ();
	GTreeEntry* focus = viewer ? viewer->getFocusEntry () : nullptr;
	CmObject* object = focus ? focus->getDataObject () : nullptr;
	if (!isEditorCommand (object) || !macroInformer)
		return;
	GMacroCommand* target = nullptr;
	GTreeEntry* targetEntry = nullptr;
	// Stays -1 when the command is to be appended.
	int32 position = -1;
	GTreeEntry* parent = focus->getParentEntry ();
	// A macro at the top level is the target itself. A macro that is a step of another has a
	// command as parent, so the next branch adds to the outer macro, right behind that step.
	if (isEditorMacro (object) && (!parent || !isEditorCommand (parent->getDataObject ())))
	{
		target = static_cast<GMacroCommand*> (object);
		targetEntry = focus;
	}
	else if (parent && isEditorMacro (parent->getDataObject ()))
	{
		target = static_cast<GMacroCommand*> (parent->getDataObject ());
		targetEntry = parent;
		CmIDLinkedList* siblings = parent->getSubEntries ();
		for (int32 i = 0; siblings && i < siblings->getCount (); i++)
			if (parent->getSubEntryAt (i) == focus)
				position = i + 1;
	}
	// The target came from the macro tree; the command to add is the one focused in the command
	// tree.
	GCommand* command = getCurrentCommand ();
	// A macro that would run itself never ends: not even through another.
	if (!target || !command || GMacroCommand::runsMacro (command, target))
		return;
	if (!GMacroCommand::isRecordable (command->getCategory ().text8 (), command->getName ().text8 ()))
	{
		UAlertController::showAlert (editorText (u"This command is not allowed to be used in a macro!"), 0, nullptr,
		                             nullptr, nullptr, nullptr);
		return;
	}
	modified = true;
	if (position >= 0)
		target->insertCommand (command, position);
	else
		target->appendCommand (command);
	// The tree entries are rebuilt from the changed macro, so the new step can be found by its
	// position below.
	macroInformer->entryChanged (targetEntry, true, true);
	if (position < 0)
	{
		if (!targetEntry->isExpanded ())
		{
			if (GTree* tree = macroInformer->getTree ())
				tree->setExpanded (targetEntry, true);
			viewer->updateFrameSize (true, true);
			viewer->invalid ();
		}
	}
	else if (GTreeEntry* step = targetEntry->getSubEntryAt (position))
		viewer->setCurrentFolder (step, false);
}

void GCommandEditController::deleteMacro ()
{
	GTreeViewer* viewer = macroViewer ();
	GTreeEntry* focus = viewer ? viewer->getFocusEntry () : nullptr;
	CmObject* object = focus ? focus->getDataObject () : nullptr;
	GTreeEntry* parent = focus ? focus->getParentEntry () : nullptr;
	GTree* tree = macroInformer ? macroInformer->getTree () : nullptr;
	if (!object || !parent || !tree || !manager)
		return;
	// The entry to focus afterwards is chosen while the old one still has its neighbours: the
	// previous one, else the next, else the parent.
	GTreeEntry* next = focus->getPreviousEntry ();
	if (!next)
		next = focus->getNextEntry ();
	if (!next)
		next = parent;
	if (isEditorMacro (parent->getDataObject ()))
	{
		// A step: only this occurrence leaves the macro.
		auto* macro = static_cast<GMacroCommand*> (parent->getDataObject ());
		int32 index = -1;
		// The tree is not sorted, so the place among the siblings is also the index of the step in
		// the macro.
		for (int32 i = 0; GTreeEntry* sibling = parent->getSubEntryAt (i); i++)
			if (sibling == focus)
				index = i;
		// The focus moves away before its entry is removed.
		viewer->setCurrentFolder (next, false);
		tree->removeEntry (focus);
		tree->deferChange (1);
		std::vector<GCommand*> steps;
		for (int32 i = 0; i < macro->countCommands (); i++)
			steps.push_back (macro->getCommand (i));
		if (index >= 0 && index < static_cast<int32> (steps.size ()))
		{
			GCommand* step = steps[index];
			steps.erase (steps.begin () + index);
			// removeCommand takes out every occurrence, so the others are put back by the
			// remembered order. Deleting index 2 from A, B, A, C leaves steps as A, B, C; the call
			// reduces the macro to B, C, and the loop inserts A at 0. Going upwards, everything
			// before i is already in place.
			macro->removeCommand (step);
			for (int32 i = 0; i < static_cast<int32> (steps.size ()); i++)
				if (steps[i] == step)
					macro->insertCommand (step, i);
		}
		modified = true;
		return;
	}
	if (!isEditorMacro (object))
		return;
	auto* macro = static_cast<GMacroCommand*> (object);
	if (GCommandCategory* macros = manager->findCategory ("Macro"))
		for (int32 i = 0; i < macros->countCommands (); i++)
		{
			GCommand* other = macros->getCommand (i);
			// Looks at direct steps only, and the macro to be deleted is not compared with itself.
			if (other == macro || !isEditorMacro (other) || !static_cast<GMacroCommand*> (other)->containsCommand (macro))
				continue;
			String otherName (other->getName ());
			otherName.makeWide ();
			String warning = formatted (u"This macro is used in another macro ('%s'). Deleting it will remove it "
			                            u"from that macro as well.",
			                            {otherName.text16 ()});
			if (UAlertController::showAlert (warning.text16 (), 0, editorText (u"Delete"), editorText (u"Cancel"),
			                                 nullptr, nullptr)
			    != 1)
				return;
			// One warning is enough, even if several macros use this one.
			break;
		}
	viewer->setCurrentFolder (next, false);
	// A copy of the name, because removing the command may end the macro that the text belongs to.
	String name (macro->getName ());
	manager->removeCommand ("Macro", name.text8 ());
	refresh ();
}
