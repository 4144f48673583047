// UWindowManager: the process-wide keeper of layouts, workspaces and window
// factories, and its stored forms.

#include "gui/dialogs/uwindowmanager.h"
#include "gui/dialogs/uwindowmanagerready.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fstream.h"
#include "collect/cmarchive.h"
#include "base/fmessage.h"
#include "graphed/gaction.h"
#include "graphed/gapplication.h"
#include "graphed/gcommand.h"
#include "graphed/gcommandmanager.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/app/uapp.h"
#include "gui/app/uctrler.h"
#include "gui/app/ukeyrouting.h"
#include "gui/dialogs/umenu.h"
#include "gui/dialogs/umenubar.h"
#include "gui/dialogs/unewlayoutdialog.h"
#include "gui/dialogs/upopupinput.h"
#include "gui/dialogs/usavefailure.h"
#include "gui/dialogs/uwindowstate.h"
#include "gui/utranslator.h"
#include "storage/fattrfile.h"
#include "storage/fdefaultpool.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr int32 kManagerVersion = 1;
const char16* const kLayoutsFile = u"Window Layouts";
constexpr const char8* kLayoutsRoot = "Layouts";

// Made by the first call of instance and cleared by the destructor. Until ready is set, messages,
// menu updates, loading and saving do nothing.
UWindowManager* theManager = nullptr;
bool ready = false;

FTranslatedString notFoundText ("Not found");
FTranslatedString workspaceText ("Workspace %d");
FTranslatedString newLayoutTitle ("New Window Layout");
FTranslatedString recaptureTitle ("Recapture Layout");
FTranslatedString newWorkspaceTitle ("New Workspace");
FTranslatedString workspaceWindowTitle ("Window");
FTranslatedString workspacesMenuTitle ("Workspaces");
FTranslatedString lockWorkspaceTitle ("Lock Active Workspace");
FTranslatedString unlockWorkspaceTitle ("Unlock Active Workspace");
FTranslatedString organizeItemTitle ("Organize...");
FTranslatedString moreItemTitle ("More...");
FTranslatedString activateWorkspaceLabel ("Activate Workspace:");

// Alt and Ctrl+Alt on the keypad; "W" alone opens the organizer.
constexpr uint8 kPad0 = kKeyNumPad0;
constexpr uint8 kAlt = UKeyCode::kAlt;
constexpr uint8 kCtrl = UKeyCode::kControl;
// The names are matched as text in handleMessage and in buildWorkspacesMenu, so a renamed command
// must be changed in all three places.
const GCommandDescription workspaceCommands[] = {
    {"Workspaces", "New", 0, kPad0, kCtrl, nullptr, nullptr},
    {"Workspaces", "Lock/Unlock Active Workspace", 0, kPad0, kAlt, nullptr, nullptr},
    {"Workspaces", "Organize", 'W', 0, 0, nullptr, nullptr},
    {"Workspaces", "Workspace 1", 0, kPad0 + 1, kAlt, nullptr, nullptr},
    {"Workspaces", "Workspace 2", 0, kPad0 + 2, kAlt, nullptr, nullptr},
    {"Workspaces", "Workspace 3", 0, kPad0 + 3, kAlt, nullptr, nullptr},
    {"Workspaces", "Workspace 4", 0, kPad0 + 4, kAlt, nullptr, nullptr},
    {"Workspaces", "Workspace 5", 0, kPad0 + 5, kAlt, nullptr, nullptr},
    {"Workspaces", "Workspace 6", 0, kPad0 + 6, kAlt, nullptr, nullptr},
    {"Workspaces", "Workspace 7", 0, kPad0 + 7, kAlt, nullptr, nullptr},
    {"Workspaces", "Workspace 8", 0, kPad0 + 8, kAlt, nullptr, nullptr},
    {"Workspaces", "Workspace 9", 0, kPad0 + 9, kAlt, nullptr, nullptr},
    {"Workspaces", "Workspace X", 0, kPad0, kCtrl | kAlt, nullptr, nullptr},
};

// The number in the name from the index on: skips to the first digit; 0
// when there is none. "Workspace 12" from 10 gives 12.
int32 commandNumber (const String& name, int32 from)
{
	int32 length = name.length ();
	int32 at = from;
	while (at < length && !(name.charAt16 (at) >= u'0' && name.charAt16 (at) <= u'9'))
		at++;
	int64 number = 0;
	// The cap is applied after each digit, so a long row of digits ends at 0x7FFFFFFF and the
	// 64-bit product cannot overflow.
	for (; at < length && name.charAt16 (at) >= u'0' && name.charAt16 (at) <= u'9'; at++)
		number = std::min<int64> (number * 10 + (name.charAt16 (at) - u'0'), 0x7FFFFFFF);
	return static_cast<int32> (number);
}

// Compares case-sensitively from the first character: "Workspace 3" starts with "Workspace",
// "workspace 3" does not.
bool commandStartsWith (const String& text, const char8* prefix)
{
	int32 n = static_cast<int32> (std::strlen (prefix));
	if (text.length () < n)
		return false;
	for (int32 i = 0; i < n; i++)
		if (text.charAt16 (i) != static_cast<char16> (prefix[i]))
			return false;
	return true;
}

UWindowLayout* layoutAt (const CmLinkedList& list, int32 index)
{
	return static_cast<UWindowLayout*> (list.at (index));
}

// Every tree of the sub-list, read into a new layout appended to the list.
void readLayouts (FAttributes* tree, CmLinkedList& list, bool asWorkspaces)
{
	if (!tree)
		return;
	while (FAttributes* entry = tree->getNextFromSubList ("Layouts"))
	{
		auto* layout = new (std::nothrow) UWindowLayout;
		if (layout)
		{
			layout->restoreAttributes (entry);
			// Whether an entry is a workspace follows from the list it is read into, not from the
			// stored tree.
			layout->setWorkspace (asWorkspaces);
			if (!list.append (layout))
				layout->release ();
		}
		entry->release ();
	}
}

void storeLayouts (FAttributes* tree, const CmLinkedList& list)
{
	for (int32 i = 0; i < list.getCount (); i++)
		tree->storeObjectToSubList ("Layouts", list.at (i), false);
}

void loadHandler ()
{
	UWindowManager::loadWindowLayouts ();
}

void saveHandler ()
{
	UWindowManager::saveWindowLayouts ();
}

bool registerHandlers ()
{
	FDefaultPool::addLoadHandler (&loadHandler);
	FDefaultPool::addSaveHandler (&saveHandler);
	return true;
}

} // namespace

MetaClass UWindowManager::metaClass ("UWindowManager", &createFObject<UWindowManager>, nullptr, &CmObject::metaClass);
// The initializer registers the handlers at program start. They may run before a manager exists,
// which loadWindowLayouts and saveWindowLayouts test for.
static const bool handlersRegistered = registerHandlers ();

bool isWindowManagerReady ()
{
	return ready;
}

// Returns the old value so that the caller can put it back.
bool swapWindowManagerReady (bool newReady)
{
	bool old = ready;
	ready = newReady;
	return old;
}

//------------------------------------------------------------------------------
// Singleton and set-up
//------------------------------------------------------------------------------
UWindowManager::UWindowManager ()
{
	// An owning layout list takes over one reference per layout. Code that shares a layout between
	// lists therefore adds a reference before it appends.
	globalLayouts.ownership = 1;
	workspaces.ownership = 1;
	projectLayouts.ownership = 1;
	factories.ownership = 2;
}

UWindowManager::~UWindowManager ()
{
	// An instance that is not the current one must leave the pointer and the command handler
	// alone. The handler is removed so that no command reaches a dead object.
	if (theManager == this)
	{
		theManager = nullptr;
		if (GCommandManager* commands = GCommandManager::instance ())
			commands->removeHandler (this);
	}
	// Both point into the lists and hold no reference, so nothing is released for them.
	activeWorkspace = nullptr;
	activeLayout = nullptr;
}

UWindowManager* UWindowManager::instance ()
{
	if (!theManager)
		theManager = new UWindowManager;
	return theManager;
}

// For callers that must not create the manager as a side effect.
UWindowManager* UWindowManager::peekInstance ()
{
	return theManager;
}

void UWindowManager::destroyInstance ()
{
	// Drops one reference. The pointer is cleared by the destructor, so the manager stays current
	// while others still hold it.
	if (UWindowManager* manager = theManager)
		manager->release ();
}

void UWindowManager::registerCommands ()
{
	// Set before the handler is added, because handleMessage turns down everything until then.
	ready = true;
	UWindowManager* manager = instance ();
	if (GCommandManager* commands = GCommandManager::instance ())
	{
		commands->addCommands (workspaceCommands, static_cast<int32> (std::size (workspaceCommands)));
		commands->addHandler (manager);
	}
}

void UWindowManager::addFactory (UWindowFactory* factory)
{
	// A factory added twice would be listed twice, and removing it once would leave an entry
	// behind.
	if (factory && !factories.containsIdentical (factory))
		factories.append (factory);
}

bool UWindowManager::removeFactory (UWindowFactory* factory)
{
	return factories.removeIdentical (factory);
}

UWindowFactory* UWindowManager::findFactory (const char8* factoryID) const
{
	// Turns the ID stored in a window state back into its factory; the first match wins. Null
	// means that the state's window cannot be restored.
	if (!factoryID)
		return nullptr;
	for (int32 i = 0; i < factories.getCount (); i++)
	{
		auto* factory = static_cast<UWindowFactory*> (factories.at (i));
		const char8* id = factory->getFactoryID ();
		if (id && std::strcmp (id, factoryID) == 0)
			return factory;
	}
	return nullptr;
}

UWindowFactory* UWindowManager::findFactoryForWindow (UWindow* window) const
{
	if (!window)
		return nullptr;
	for (int32 i = 0; i < factories.getCount (); i++)
	{
		auto* factory = static_cast<UWindowFactory*> (factories.at (i));
		// The first factory that claims the window gets it, so the order of registration decides
		// when two would.
		if (factory->ownsWindow (window))
			return factory;
	}
	return nullptr;
}

//------------------------------------------------------------------------------
// Flags, menus and names
//------------------------------------------------------------------------------
void UWindowManager::setUseLayoutIDs (bool state)
{
	setFlag (kUseLayoutIDs, state);
	// The keys shown on the workspace items depend on this flag.
	updateMenus ();
	markModified ();
}

void UWindowManager::setUseProjectLayouts (bool state)
{
	setFlag (kUseProjectLayouts, state);
	// The flag changes which list getLayoutList returns, and the active layout may not be in the
	// new one.
	if (activeLayout)
		forgetActiveLayout ();
	updateMenus ();
	markModified ();
}

void UWindowManager::setAutoInstantiate (bool state)
{
	setFlag (kAutoInstantiate, state);
}

void UWindowManager::enableWorkspaces ()
{
	setFlag (kWorkspacesOn, true);
	updateMenus ();
}

void UWindowManager::disableWorkspaces ()
{
	setFlag (kWorkspacesOn, false);
	updateMenus ();
}

// Rebuilds each registered menu and retitles the window menus. Any change to a workspace's name,
// ID, lock or position has to end here, because the items hold copies of these.
void UWindowManager::updateMenus ()
{
	if (!ready)
		return;
	bool on = hasFlag (kWorkspacesOn);
	for (int32 i = 0; i < menus.getCount (); i++)
	{
		auto* menu = static_cast<UMenu*> (menus.at (i));
		menu->removeAllItems ();
		menu->setEnabled (on);
		if (on)
			buildWorkspacesMenu (menu);
	}

	String title (workspaceWindowTitle.get ());
	int32 active = getActiveWorkspaceIndex ();
	if (on && active >= 0)
	{
		String number;
		// The third workspace gives "Window (3)", or "Window (3.)" when it is locked.
		number.printf (activeWorkspace->isLocked () ? " (%d.)" : " (%d)", active + 1);
		title.append (number);
	}
	auto retitle = [&title] (UMenuBar* bar) {
		UMenu* windowMenu = bar ? bar->getWindowMenu () : nullptr;
		// Only a title that really changes is set and announced.
		if (windowMenu && !(windowMenu->getTitle () == title))
		{
			windowMenu->setTitle (title.text16 ());
			windowMenu->sendChange (UMenuItem::kTitleChanged);
		}
	};
	// With a main menu bar there is one window menu to retitle; otherwise the bar of each desktop
	// window is tried.
	if (UMenuBar* main = gController ? gController->getMenuBar () : nullptr)
		retitle (main);
	else
		for (int32 i = 0; gDesktop && i < gDesktop->countWindows (); i++)
			retitle (gDesktop->getWindow (i)->getMenuBar ());
	notifyChange (1);
}

UMenu* UWindowManager::createWorkspacesMenu ()
{
	auto* menu = new (std::nothrow) UMenu (workspacesMenuTitle.get (), UMenuItem::kFixedState | UMenuItem::kNoCleanUp, nullptr);
	if (!menu)
		return nullptr;
	menu->setEnabled (hasFlag (kWorkspacesOn));
	buildWorkspacesMenu (menu);
	// From now on updateMenus refills this menu, so it must be taken off with removeMenu before it
	// goes away.
	menus.append (menu);
	return menu;
}

void UWindowManager::buildWorkspacesMenu (UMenu* menu)
{
	if (!menu)
		return;
	// An editor application shows the commands' keys on the items.
	GApplication* editor =
	    gApplication && gApplication->isKindOf ("GApplication") ? static_cast<GApplication*> (gApplication) : nullptr;
	auto bind = [editor] (UMenuItem* item, const char8* name) {
		if (editor)
			editor->bindKeyCommand (item, "Workspaces", name);
	};
	// The first entry names the action that would happen, so it depends on the active workspace's
	// lock. Without an active workspace it is disabled.
	bool locked = activeWorkspace && activeWorkspace->isLocked ();
	UMenuItem* lock = menu->appendCommandItem (locked ? unlockWorkspaceTitle.get () : lockWorkspaceTitle.get (), kMenuLockWorkspace, this);
	if (lock && !activeWorkspace)
		lock->setEnabled (false);
	bind (lock, "Lock/Unlock Active Workspace");
	bind (menu->appendCommandItem (newWorkspaceTitle.get (), kMenuNewWorkspace, this), "New");
	bind (menu->appendCommandItem (organizeItemTitle.get (), kMenuOrganizer, this), "Organize");
	menu->appendCommandItem (u"~-~", 0, nullptr);
	for (int32 n = 1; n <= workspaces.getCount (); n++)
	{
		// Nine workspaces are listed. From the tenth on, a single "More..." entry opens the
		// organizer instead.
		if (n == 10)
		{
			menu->appendCommandItem (moreItemTitle.get (), kMenuOrganizer, this);
			break;
		}
		UWindowLayout* workspace = getWorkspaceAt (n - 1);
		String title;
		title.printf (workspace->isLocked () ? "(%d.) - " : "(%d) - ", n);
		title.append (workspace->getName ());
		// handleMessage turns tags from kMenuFirstWorkspace on back into an index, so n = 1 must
		// land on that first tag.
		UMenuItem* item = menu->appendCommandItem (title.text16 (), kMenuNewWorkspace + n, this);
		if (!item)
			continue;
		if (workspace == activeWorkspace)
			item->setChecked (true);
		// The key shown must be the one that reaches this workspace. With layout IDs in use, the
		// second workspace with ID 5 shows the key of "Workspace 5"; without them it shows that of
		// "Workspace 2".
		int32 k = hasFlag (kUseLayoutIDs) ? workspace->getID () : n;
		if (k >= 1 && k <= 9)
		{
			String name;
			name.printf ("Workspace %d", k);
			bind (item, name.text8 ());
		}
	}
}

// Answers 1 for a message it dealt with, 0 for one that is not its own and -1 when it cannot act.
// Commands come as "Interpret" with an action, menu choices as "MenuSelect" with a tag.
int32 UWindowManager::handleMessage (FMessage* message)
{
	if (!ready || !message)
		return -1;
	if (message->isMessage ("Interpret"))
	{
		if (!hasFlag (kWorkspacesOn))
			return 0;
		CmObject* object = message->getObject ("Action");
		if (!object || !object->isKindOf ("GAction"))
			return -1;
		auto* action = static_cast<GAction*> (object);
		const String& name = action->getName ();
		if (action->getCategory () == "Window Layout")
		{
			if (name == "New")
				newLayout (true);
			else if (name == "Recapture")
				recaptureActiveLayout ();
			else if (name == "Organize")
				openOrganizer ();
			else if (commandStartsWith (name, "Layout"))
			{
				// The search for digits starts behind "Layout ", so "Layout 3" gives 3. That is
				// the layout with ID 3 when IDs are in use, otherwise the one at index 2.
				int32 number = commandNumber (name, 7);
				if (number > 0)
					activateLayout (hasFlag (kUseLayoutIDs) ? findIndexById (number, false) : number - 1);
			}
			return 1;
		}
		if (action->getCategory () == "Workspaces")
		{
			if (name == "New")
				newWorkspace (true);
			else if (name == "Lock/Unlock Active Workspace")
				toggleWorkspaceLock (getActiveWorkspaceIndex ());
			else if (name == "Organize")
				openOrganizer ();
			else if (commandStartsWith (name, "Workspace"))
			{
				int32 number = 0;
				// Tested before the number is parsed, because this name has no digits: the user is
				// asked for the number instead.
				if (name == "Workspace X")
				{
					if (!UPopupInput::askNumber (number, activateWorkspaceLabel.get (), 1, 2500, 700))
						return -1;
				}
				else
					number = commandNumber (name, 10);
				// 0 means that the name held no number; the command still counts as handled.
				if (number > 0)
					activateWorkspace (hasFlag (kUseLayoutIDs) ? findIndexById (number, true) : number - 1);
			}
			return 1;
		}
		return 0;
	}
	if (message->isMessage ("MenuSelect"))
	{
		// Menu choices are turned down with -1 while workspaces are off, where commands get 0.
		if (!hasFlag (kWorkspacesOn))
			return -1;
		int32 tag = static_cast<int32> (message->getInt64 ("Tag"));
		if (tag == kMenuNewLayout)
			newLayout (true);
		else if (tag == kMenuLayoutOrganizer || tag == kMenuOrganizer)
			openOrganizer ();
		else if (tag >= kMenuFirstLayout && tag <= kMenuLastLayout)
			activateLayout (tag - kMenuFirstLayout);
		else if (tag == kMenuRecapture)
			recaptureActiveLayout ();
		else if (tag == kMenuNewWorkspace)
			newWorkspace (true);
		else if (tag >= kMenuFirstWorkspace && tag <= kMenuLastWorkspace)
			activateWorkspace (tag - kMenuFirstWorkspace);
		else if (tag == kMenuLockWorkspace)
			toggleWorkspaceLock (getActiveWorkspaceIndex ());
		return 1;
	}
	return 0;
}

void UWindowManager::removeMenu (UMenu* menu)
{
	menus.removeIdentical (menu);
}

void UWindowManager::forgetActiveLayout ()
{
	// Only the pointer is dropped; the layout stays in its list.
	activeLayout = nullptr;
	updateMenus ();
	markModified ();
}

bool UWindowManager::askLayoutName (UWindowLayout* layout, const char16* title)
{
	if (!layout)
		return false;
	// The dialog works on the layout itself. False means cancelled or no dialog, and the caller
	// then discards a new layout.
	auto* dialog = new (std::nothrow) UNewLayoutDialog (layout, title);
	if (!dialog)
		return false;
	dialog->runModal ();
	bool confirmed = dialog->isConfirmed ();
	dialog->release ();
	return confirmed;
}

// The copy belongs to the caller, who must append it to a list or release it.
UWindowLayout* UWindowManager::cloneAsWorkspace (UWindowLayout* layout)
{
	auto* copy = static_cast<UWindowLayout*> (layout->clone ());
	if (copy)
		copy->setWorkspace (true);
	return copy;
}

//------------------------------------------------------------------------------
// Layouts
//------------------------------------------------------------------------------
CmLinkedList& UWindowManager::getLayoutList ()
{
	// The methods that take a layout index count in this list, so an index is valid only as long
	// as the flag does not change.
	return hasFlag (kUseProjectLayouts) ? projectLayouts : globalLayouts;
}

int32 UWindowManager::getLayoutCount ()
{
	return getLayoutList ().getCount ();
}

UWindowLayout* UWindowManager::getLayoutAt (int32 index)
{
	return layoutAt (getLayoutList (), index);
}

int32 UWindowManager::indexOfLayout (UWindowLayout* layout)
{
	// Answers -1 also for a layout that is in the other list, not the current one.
	return layout ? getLayoutList ().indexOfIdentical (layout) : -1;
}

String UWindowManager::getLayoutName (int32 index)
{
	UWindowLayout* layout = getLayoutAt (index);
	return layout ? String (layout->getName ()) : String (notFoundText.get ());
}

int32 UWindowManager::getLayoutId (int32 index)
{
	UWindowLayout* layout = getLayoutAt (index);
	return layout ? layout->getID () : -1;
}

int32 UWindowManager::getActiveLayoutIndex ()
{
	return indexOfLayout (activeLayout);
}

bool UWindowManager::isActiveLayout (int32 index)
{
	UWindowLayout* layout = getLayoutAt (index);
	return layout && layout == activeLayout;
}

void UWindowManager::setActiveLayout (UWindowLayout* layout)
{
	// Avoids rebuilding the menus when nothing changes.
	if (layout == activeLayout)
		return;
	activeLayout = layout;
	updateMenus ();
	markModified ();
}

int32 UWindowManager::newLayout (bool askName)
{
	String name;
	// Counted from the current list: with two layouts the proposal is "Layout 3". It may repeat an
	// existing name after a removal.
	name.printf ("Layout %d", getLayoutCount () + 1);
	auto* layout = new (std::nothrow) UWindowLayout;
	if (!layout)
		return -1;
	layout->setName (name);
	// Without flag 0x4: a layout the user makes records no screen size.
	if (!layout->capture (context) || (askName && !askLayoutName (layout, newLayoutTitle.get ())))
	{
		// Covers a failed capture and a cancelled dialog; the list has not seen the layout yet.
		layout->release ();
		return -1;
	}
	if (!getLayoutList ().append (layout))
	{
		layout->release ();
		return -1;
	}
	setActiveLayout (layout);
	updateMenus ();
	markModified ();
	return indexOfLayout (layout);
}

// The result is in no list and belongs to the caller.
UWindowLayout* UWindowManager::captureNewLayout (CmObject* captureContext)
{
	auto* layout = new (std::nothrow) UWindowLayout;
	if (!layout)
		return nullptr;
	// Makes capture store the desktop size, which apply needs to scale the windows on a smaller
	// screen.
	setFlag (kRecordScreenSize, true);
	layout->capture (captureContext);
	setFlag (kRecordScreenSize, false);
	return layout;
}

bool UWindowManager::recaptureActiveLayout ()
{
	if (!activeLayout || !askLayoutName (activeLayout, recaptureTitle.get ()))
		return false;
	// The same object is filled again, so its index and the active pointer stay valid.
	activeLayout->capture (context);
	updateMenus ();
	markModified ();
	return true;
}

bool UWindowManager::activateLayout (int32 index)
{
	UWindowLayout* layout = getLayoutAt (index);
	if (!layout)
		return false;
	setActiveLayout (layout);
	layout->apply (nullptr);
	// A locked workspace keeps its stored windows, although the screen now shows the layout's.
	if (activeWorkspace && !activeWorkspace->isLocked ())
	{
		// The unlocked workspace takes the layout over, keeping its name.
		int32 at = workspaces.indexOfIdentical (activeWorkspace);
		if (UWindowLayout* copy = cloneAsWorkspace (layout); copy && at >= 0)
		{
			// The name is read before replaceAt, which may destroy the old workspace; the active
			// pointer then moves to the copy.
			copy->setName (activeWorkspace->getName ());
			workspaces.replaceAt (at, copy);
			activeWorkspace = copy;
		}
		else if (copy)
			copy->release ();
	}
	notifyChange (1);
	return true;
}

bool UWindowManager::removeLayout (int32 index)
{
	UWindowLayout* layout = getLayoutAt (index);
	if (!layout)
		return false;
	// Done before the removal, which may drop the last reference to the layout.
	if (layout == activeLayout)
		forgetActiveLayout ();
	bool removed = getLayoutList ().removeIdentical (layout);
	if (removed)
	{
		updateMenus ();
		markModified ();
	}
	return removed;
}

bool UWindowManager::renameLayout (int32 index, const char16* name)
{
	if (UWindowLayout* layout = getLayoutAt (index))
	{
		layout->setName (name);
		updateMenus ();
		markModified ();
	}
	// An index without a layout also answers true.
	return true;
}

void UWindowManager::setLayoutId (int32 index, int32 id)
{
	if (UWindowLayout* layout = getLayoutAt (index))
	{
		layout->setID (id);
		updateMenus ();
		markModified ();
	}
}

bool UWindowManager::toggleLayoutLock (int32 index)
{
	UWindowLayout* layout = getLayoutAt (index);
	if (!layout)
		return false;
	layout->setLocked (!layout->isLocked ());
	markModified ();
	// The workspace menus do not show layouts, so listeners are told without rebuilding them.
	notifyChange (1);
	return true;
}

bool UWindowManager::layoutToWorkspace (int32 index)
{
	UWindowLayout* layout = getLayoutAt (index);
	if (!layout)
		return false;
	// The workspace gets a copy, so later changes to it do not reach the layout.
	UWindowLayout* copy = cloneAsWorkspace (layout);
	if (!copy || !workspaces.append (copy))
	{
		if (copy)
			copy->release ();
		return false;
	}
	updateMenus ();
	markModified ();
	return true;
}

//------------------------------------------------------------------------------
// Workspaces
//------------------------------------------------------------------------------
UWindowLayout* UWindowManager::getWorkspaceAt (int32 index) const
{
	return layoutAt (workspaces, index);
}

String UWindowManager::getWorkspaceName (int32 index) const
{
	UWindowLayout* workspace = getWorkspaceAt (index);
	return workspace ? String (workspace->getName ()) : String (notFoundText.get ());
}

int32 UWindowManager::getWorkspaceId (int32 index) const
{
	UWindowLayout* workspace = getWorkspaceAt (index);
	return workspace ? workspace->getID () : -1;
}

int32 UWindowManager::getActiveWorkspaceIndex () const
{
	return activeWorkspace ? workspaces.indexOfIdentical (activeWorkspace) : -1;
}

int32 UWindowManager::findIndexById (int32 id, bool inWorkspaces)
{
	CmLinkedList& list = inWorkspaces ? workspaces : getLayoutList ();
	// IDs need not be unique; the first match wins. -1 means that no entry has the ID.
	for (int32 i = 0; i < list.getCount (); i++)
		if (layoutAt (list, i)->getID () == id)
			return i;
	return -1;
}

int32 UWindowManager::newWorkspace (bool askName)
{
	// Taken before the append, so it is the new workspace's number: with three present it is 4, at
	// index 3.
	int32 number = workspaces.getCount () + 1;
	auto* workspace = new (std::nothrow) UWindowLayout;
	if (!workspace)
		return -1;
	workspace->setWorkspace (true);
	String name;
	name.printf (workspaceText.get (), number);
	workspace->setName (name);
	if (askName && !askLayoutName (workspace, newWorkspaceTitle.get ()))
	{
		workspace->release ();
		return -1;
	}
	if (!workspaces.append (workspace))
	{
		workspace->release ();
		return -1;
	}
	markModified ();
	// Activation first captures the windows into the unlocked workspace being left, so the new one
	// must already be in the list.
	activateWorkspace (number - 1);
	return number - 1;
}

bool UWindowManager::activateWorkspace (int32 index)
{
	UWindowLayout* workspace = getWorkspaceAt (index);
	// An unlocked active workspace already stands for the current windows. A locked one may be
	// activated again, which brings its stored windows back.
	if (!workspace || (workspace == activeWorkspace && !workspace->isLocked ()))
		return false;
	setFlag (kRecordScreenSize, true);
	if (activeWorkspace && activeWorkspace != workspace && !activeWorkspace->isLocked ())
	{
		// The windows go into the workspace being left, as a new object.
		auto* saved = new (std::nothrow) UWindowLayout;
		if (saved)
		{
			saved->setWorkspace (true);
			saved->setName (activeWorkspace->getName ());
			saved->setID (activeWorkspace->getID ());
			int32 at = workspaces.indexOfIdentical (activeWorkspace);
			// The capture must succeed before the old workspace is replaced; otherwise its earlier
			// windows stay stored.
			if (at >= 0 && saved->capture (context))
				workspaces.replaceAt (at, saved);
			else
				saved->release ();
		}
	}
	// Set before the menus are rebuilt. The former pointer may be dead after replaceAt, while
	// workspace sits in another slot and is still valid.
	activeWorkspace = workspace;
	workspace->apply (context);
	updateMenus ();
	setFlag (kRecordScreenSize, false);
	return true;
}

bool UWindowManager::removeWorkspace (int32 index)
{
	UWindowLayout* workspace = getWorkspaceAt (index);
	// The active workspace cannot be removed, so activeWorkspace is not left pointing to a dead
	// object.
	if (!workspace || workspace == activeWorkspace)
		return false;
	workspaces.removeIdentical (workspace);
	updateMenus ();
	markModified ();
	return true;
}

bool UWindowManager::renameWorkspace (int32 index, const char16* name)
{
	if (UWindowLayout* workspace = getWorkspaceAt (index))
	{
		workspace->setName (name);
		updateMenus ();
		markModified ();
	}
	return true;
}

void UWindowManager::setWorkspaceId (int32 index, int32 id)
{
	if (UWindowLayout* workspace = getWorkspaceAt (index))
	{
		workspace->setID (id);
		updateMenus ();
		markModified ();
	}
}

bool UWindowManager::toggleWorkspaceLock (int32 index)
{
	UWindowLayout* workspace = getWorkspaceAt (index);
	if (!workspace)
		return false;
	// Unlocking, or locking a workspace that is not active, only flips the flag: its stored
	// windows are already what it should keep.
	if (workspace->isLocked () || workspace != activeWorkspace)
	{
		workspace->setLocked (!workspace->isLocked ());
		updateMenus ();
		return true;
	}
	// Locking the active workspace keeps the windows as they are now.
	setFlag (kRecordScreenSize, true);
	// Captured into a new object, so a failure leaves the unlocked workspace as it was.
	auto* locked = new (std::nothrow) UWindowLayout;
	bool captured = false;
	if (locked)
	{
		locked->setWorkspace (true);
		locked->setLocked (true);
		locked->setName (workspace->getName ());
		locked->setID (workspace->getID ());
		captured = locked->capture (context);
	}
	if (captured)
	{
		bool wasActive = workspace == activeWorkspace;
		// Replacing may destroy the old object, so the active pointer has to move to the locked
		// one.
		workspaces.replaceAt (index, locked);
		if (wasActive)
			activeWorkspace = locked;
		updateMenus ();
	}
	else if (locked)
		locked->release ();
	setFlag (kRecordScreenSize, false);
	return captured;
}

bool UWindowManager::workspaceToLayout (int32 index)
{
	UWindowLayout* workspace = getWorkspaceAt (index);
	if (!workspace)
		return false;
	UWindowLayout* layout = nullptr;
	// An unlocked active workspace is captured when it is left or locked, so its stored windows
	// may be out of date. The layout therefore takes the windows from the screen.
	if (workspace == activeWorkspace && !workspace->isLocked ())
	{
		layout = new (std::nothrow) UWindowLayout;
		if (!layout)
			return false;
		layout->setName (workspace->getName ());
		layout->setID (workspace->getID ());
		if (!layout->capture (context))
		{
			layout->release ();
			return false;
		}
	}
	else
	{
		layout = static_cast<UWindowLayout*> (workspace->clone ());
		if (!layout)
			return false;
		// The clone carries the workspace mark over, which a plain layout must not have.
		layout->setWorkspace (false);
	}
	if (!getLayoutList ().append (layout))
	{
		layout->release ();
		return false;
	}
	updateMenus ();
	markModified ();
	return true;
}

//------------------------------------------------------------------------------
// Projects and single windows
//------------------------------------------------------------------------------
bool UWindowManager::storeProjectData (FAttributes* tree)
{
	if (!tree)
		return false;
	auto* spaces = new FAttributes;
	// Stored as a position in the list, -1 for none, since a pointer would mean nothing after
	// loading.
	spaces->setInt64 ("Active Workspace Index", getActiveWorkspaceIndex ());
	storeLayouts (spaces, workspaces);
	tree->setObject ("Workspaces", spaces, true);
	auto* layouts = new FAttributes;
	// While project layouts are not in use, these are the global ones.
	storeLayouts (layouts, getLayoutList ());
	tree->setObject ("Project Layouts", layouts, true);
	return true;
}

bool UWindowManager::restoreProjectData (FAttributes* tree)
{
	FAttributes* spaces = tree ? tree->getSubAttributes ("Workspaces") : nullptr;
	// A tree without workspaces changes nothing, so the caller can set up defaults instead.
	if (!spaces)
		return false;
	// Cleared first, because removing the workspaces may destroy the object it points to.
	activeWorkspace = nullptr;
	workspaces.removeAll ();
	readLayouts (spaces, workspaces, true);
	int32 activeIndex = -1;
	if (spaces->getInt32 ("Active Workspace Index", activeIndex))
		activeWorkspace = getWorkspaceAt (activeIndex);

	// This part may be missing; the project layouts then stay as they are.
	if (FAttributes* layouts = tree->getSubAttributes ("Project Layouts"))
	{
		if (activeLayout)
			forgetActiveLayout ();
		projectLayouts.removeAll ();
		readLayouts (layouts, projectLayouts, false);
	}

	// A lone workspace is filled up from the global layouts, starting at the second. With three
	// global layouts, copies of numbers 2 and 3 are added, which makes three workspaces.
	if (hasFlag (kAutoInstantiate) && workspaces.getCount () == 1 && globalLayouts.getCount () > 1)
		for (int32 i = 1; i < globalLayouts.getCount (); i++)
			if (UWindowLayout* copy = cloneAsWorkspace (layoutAt (globalLayouts, i)); copy && !workspaces.append (copy))
				copy->release ();
	updateMenus ();
	return true;
}

// Sets up a project without stored data. The workspaces come from the given layouts, else from
// copies of the global ones when kAutoInstantiate is set, else from a single new one named "Main".
void UWindowManager::resetProjectData (CmContainer* layouts)
{
	activeWorkspace = nullptr;
	workspaces.removeAll ();
	if (layouts && !layouts->isEmpty ())
	{
		// The workspaces hold a reference of their own.
		for (int32 i = 0; i < layouts->getCount (); i++)
			if (CmObject* layout = layouts->at (i); layout && layout->isKindOf ("UWindowLayout"))
			{
				layout->addRef ();
				if (!workspaces.append (layout))
					layout->release ();
			}
	}
	else if (hasFlag (kAutoInstantiate) && !globalLayouts.isEmpty ())
	{
		// Starts at 0, unlike restoreProjectData, because no workspace exists yet.
		for (int32 i = 0; i < globalLayouts.getCount (); i++)
			if (UWindowLayout* copy = cloneAsWorkspace (layoutAt (globalLayouts, i)); copy && !workspaces.append (copy))
				copy->release ();
	}
	else if (auto* main = new (std::nothrow) UWindowLayout)
	{
		main->setWorkspace (true);
		main->setName (String ("Main"));
		if (!workspaces.append (main))
			main->release ();
	}
	// The first workspace becomes active without being applied, so the open windows stay as they
	// are.
	activeWorkspace = getWorkspaceAt (0);

	// The active layout may live in the project list that is emptied next.
	if (hasFlag (kUseProjectLayouts) && activeLayout)
		forgetActiveLayout ();
	// The same objects: a rename through one list shows in the other.
	projectLayouts.removeAll ();
	for (int32 i = 0; i < globalLayouts.getCount (); i++)
	{
		CmObject* layout = globalLayouts.at (i);
		layout->addRef ();
		if (!projectLayouts.append (layout))
			layout->release ();
	}
	updateMenus ();
}

UWindowLayout* UWindowManager::readLayoutFromStream (CmObjectArchive& archive)
{
	CmLinkedList list;
	list.ownership = 1;
	FStream* stream = archive.getStream ();
	int32 index = -1;
	if (!stream || !readLayoutList (archive, list) || !stream->readInt32 (index))
		return nullptr;
	// The stream holds a whole list and then the index of the wanted layout.
	UWindowLayout* layout = layoutAt (list, index);
	if (layout)
		layout->addRef ();
	return layout;
}

bool UWindowManager::openWindowFromLayout (UWindow* window, CmObject* openContext, CmObject* object)
{
	bool restored = false;
	if (object && object->isKindOf ("UWindowLayout"))
	{
		auto* layout = static_cast<UWindowLayout*> (object);
		setFlag (kRecordScreenSize, true);
		// The window gets its state first, so it is ready before the rest of the layout opens.
		// apply then recognizes it and leaves it open.
		restored = layout->restoreWindow (openContext, window);
		if (restored)
			layout->apply (openContext);
		setFlag (kRecordScreenSize, false);
	}
	// Without a matching state the window is simply shown.
	if (!restored && window)
	{
		window->show ();
		window->activate ();
	}
	// apply may refuse before it takes the pair, so it is cleared here in each case.
	UWindowLayout::forgetRestoredWindow ();
	return restored;
}

//------------------------------------------------------------------------------
// Stored forms
//------------------------------------------------------------------------------
void UWindowManager::replaceGlobalLayouts (CmLinkedList& replacement)
{
	// The active layout must not outlive the list it points into.
	if (activeLayout && globalLayouts.containsIdentical (activeLayout))
		forgetActiveLayout ();
	globalLayouts.removeAll ();
	// removeFirst hands over the list's reference, so nothing is added; the replacement ends up
	// empty.
	while (CmObject* layout = replacement.removeFirst ())
		if (!globalLayouts.append (layout))
			layout->release ();
}

bool UWindowManager::storeAttributes (FAttributes* a)
{
	if (!a)
		return false;
	// Workspaces are not stored here; they go with the project in storeProjectData.
	storeLayouts (a, globalLayouts);
	a->setInt64 ("UseLayoutIDs", hasFlag (kUseLayoutIDs) ? 1 : 0);
	a->setInt64 ("UseProjectLayouts", hasFlag (kUseProjectLayouts) ? 1 : 0);
	a->setInt64 ("AutoInstantiate", hasFlag (kAutoInstantiate) ? 1 : 0);
	return true;
}

bool UWindowManager::restoreAttributes (FAttributes* a)
{
	if (!a)
		return false;
	CmLinkedList read;
	read.ownership = 1;
	// Read into a list of its own first, so the old layouts stay in place until all new ones
	// exist.
	readLayouts (a, read, false);
	replaceGlobalLayouts (read);
	int64 value = 0;
	// A flag missing from the tree keeps its present value.
	if (a->getInt64 ("UseLayoutIDs", value))
		setFlag (kUseLayoutIDs, value != 0);
	if (a->getInt64 ("UseProjectLayouts", value))
		setFlag (kUseProjectLayouts, value != 0);
	if (a->getInt64 ("AutoInstantiate", value))
		setFlag (kAutoInstantiate, value != 0);
	updateMenus ();
	return true;
}

bool UWindowManager::writeToStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	// The mask keeps passing states, such as the one for recording the screen size, out of the
	// stream if they lie outside kStoredFlags. reserved is written back as it was read.
	return stream && stream->writeInt32 (kManagerVersion) && stream->writeUInt16 (flags & kStoredFlags) &&
	       writeLayoutList (archive, globalLayouts) && stream->writeInt16 (reserved);
}

bool UWindowManager::readFromStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	int32 version = 0;
	if (!stream || !stream->readInt32 (version))
		return false;
	// Another version counts as read: nothing changes and the rest of the stream is left unread.
	if (version != kManagerVersion)
		return true;
	uint16 stored = 0;
	if (!stream->readUInt16 (stored))
		return false;
	// Bits outside kStoredFlags belong to the running program and keep their values.
	flags = static_cast<uint16> ((flags & ~kStoredFlags) | (stored & kStoredFlags));
	// Layouts read before a failure stay.
	CmLinkedList empty;
	// An empty replacement clears the list and forgets an active layout that was in it.
	replaceGlobalLayouts (empty);
	bool read = readLayoutList (archive, globalLayouts);
	updateMenus ();
	return read && stream->readInt16 (reserved);
}

bool UWindowManager::writeLayoutList (CmObjectArchive& archive, CmContainer& list)
{
	FStream* stream = archive.getStream ();
	// The leading 0 is the marker that readLayoutList expects before the count.
	if (!stream || !stream->writeInt32 (0) || !stream->writeInt32 (list.getCount ()))
		return false;
	for (int32 i = 0; i < list.getCount (); i++)
		if (!list.at (i)->writeToStream (archive))
			return false;
	return true;
}

bool UWindowManager::readLayoutList (CmObjectArchive& archive, CmContainer& list)
{
	FStream* stream = archive.getStream ();
	int32 marker = 0;
	if (!stream || !stream->readInt32 (marker))
		return false;
	// -1 stands for no list at all, and no count follows it.
	if (marker == -1)
		return true;
	int32 count = 0;
	if (!stream->readInt32 (count) || count < 0)
		return false;
	for (int32 i = 0; i < count; i++)
	{
		auto* layout = new (std::nothrow) UWindowLayout;
		if (!layout)
			return false;
		// The position in the stream is lost after a failed layout, so reading stops. The layouts
		// before it stay in the list.
		if (!layout->readFromStream (archive))
		{
			layout->release ();
			return false;
		}
		if (!list.add (layout))
			layout->release ();
	}
	return true;
}

void UWindowManager::loadWindowLayouts ()
{
	// Uses the existing manager and does not create one, so loading settings early has no effect
	// here.
	if (ready && theManager)
		loadObjectFromXmlFile (kLayoutsFile, kLayoutsRoot, theManager);
}

void UWindowManager::saveWindowLayouts ()
{
	int32 error = 0;
	// The file is written from the attributes that storeAttributes fills; a failure is shown to
	// the user with its error number.
	if (ready && theManager && !saveObjectToXmlFile (kLayoutsFile, kLayoutsRoot, theManager, false, &error))
		alertAttributeFileSaveFailure (kLayoutsFile, error);
}
