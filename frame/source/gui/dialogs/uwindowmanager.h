#pragma once
// UWindowLayout, a named record of which windows are open and where, and
// UWindowManager, the process-wide keeper of the user's layouts, the
// project's workspaces and layouts, and the registered window factories.

#include "base/fstring.h"
#include "collect/cmlinkedlist.h"
#include "collect/cmdlinkedlist.h"

#include <vector>

class CmContainer;
class FAttributes;
class String;
class UMenu;
class URect;
class UWindow;
class UWindowFactory;
class UWindowState;

// One state per captured window, the front-to-back order of the windows as
// indexes into the states, and the desktop's size at capture time. Value
// object held by one of the manager's lists (or by a caller that made it);
// GUI thread only.
class UWindowLayout: public CmObject
{
public:
	DECLARE_CMCLASS (UWindowLayout, CmObject)

	enum Flags : uint16
	{
		kComplete = 0x2,   // has z-order and flags of the current form: can be applied
		kWorkspace = 0x4,
		kLocked = 0x8
	};

	UWindowLayout ();
	// Everything, the states as clones.
	UWindowLayout (const UWindowLayout& other);
	~UWindowLayout () override;

	// Binary form versions 0 to 5; fails on more than 1000 states, a state
	// that cannot be read, or a z-order longer than the states.
	bool readFromStream (CmObjectArchive& archive) override;
	// Version 5.
	bool writeToStream (CmObjectArchive& archive) override;
	bool storeAttributes (FAttributes* attributes) override;
	// Sets kComplete; the workspace flag is the reading list's business.
	bool restoreAttributes (FAttributes* attributes) override;
	CmObject* clone () override;

	// Records the desktop's floating and document windows that a registered
	// factory owns, owners before owned windows.
	bool capture (CmObject* context);
	// Opens, closes, moves and stacks windows as recorded. False without
	// kComplete or while another layout is being applied.
	bool apply (CmObject* context);
	// Shows one window as the layout has it; the following apply leaves it
	// where it is. The context is not used.
	bool restoreWindow (CmObject* context, UWindow* window);
	// The state's frame; false for an index out of range.
	bool getWindowRect (int32 stateIndex, URect& rect, String& factoryID);
	// Forgets the window and state that restoreWindow handed to the next apply.
	static void forgetRestoredWindow ();

	int32 getID () const { return id; }
	void setID (int32 value) { id = value; }
	const FString& getName () const { return name; }
	void setName (const char16* text) { name.assign (text ? text : u""); }
	void setName (const ConstString& text) { name.assign (text); }
	bool isComplete () const { return (flags & kComplete) != 0; }
	void setComplete (bool state) { setFlag (kComplete, state); }
	bool isWorkspace () const { return (flags & kWorkspace) != 0; }
	void setWorkspace (bool state) { setFlag (kWorkspace, state); }
	bool isLocked () const { return (flags & kLocked) != 0; }
	void setLocked (bool state) { setFlag (kLocked, state); }
	uint16 getFlags () const { return flags; }
	int32 getScreenWidth () const { return screenWidth; }
	int32 getScreenHeight () const { return screenHeight; }
	void setScreenSize (int32 width, int32 height)
	{
		screenWidth = width;
		screenHeight = height;
	}

	int32 countStates () const { return states.getCount (); }
	// Borrowed; null out of range.
	UWindowState* getState (int32 index) const;
	// Takes over the caller's reference.
	void addState (UWindowState* state);
	const std::vector<int32>& getZOrder () const { return zOrder; }
	void setZOrder (const std::vector<int32>& order) { zOrder = order; }

	UWindowLayout& operator= (const UWindowLayout&) = delete;

private:
	void setFlag (uint16 flag, bool state) { flags = state ? (flags | flag) : (flags & ~flag); }

	int32 id = -1;
	FString name;
	CmDLinkedList states;  // owning, UWindowState
	std::vector<int32> zOrder;
	uint16 flags = 0;
	int32 screenWidth = 0;
	int32 screenHeight = 0;
};

// Moves the window to the state's position scaled by the factors and, when it
// can be resized, scales its size; products are truncated toward zero. False
// for a null window or state.
bool scaleWindowToState (UWindow* window, UWindowState* state, double horizontal, double vertical);

// True once UWindowManager::registerCommands ran.
bool isWindowManagerReady ();

// The one window manager of the process, made on first use. Its lists own
// their layouts; the active workspace and layout point into them. The
// factory list holds a reference to each factory; the menus are not counted.
// GUI thread only.
class UWindowManager: public CmObject
{
public:
	DECLARE_CMCLASS (UWindowManager, CmObject)

	enum Flags : uint16
	{
		kModified = 0x2,
		kRecordScreenSize = 0x4,
		kWorkspacesOn = 0x8,
		kUseLayoutIDs = 0x10,
		kUseProjectLayouts = 0x20,
		kAutoInstantiate = 0x40,
		kStoredFlags = 0x70
	};

	UWindowManager ();
	~UWindowManager () override;

	// Borrowed; made on the first call.
	static UWindowManager* instance ();
	// Null while there is none.
	static UWindowManager* peekInstance ();
	// Destroys the process-wide manager; the application's destruction does.
	static void destroyInstance ();

	// Sets the ready flag and joins the command manager's targets.
	static void registerCommands ();

	// ---- Factories
	// Adds a reference; a factory is listed once.
	void addFactory (UWindowFactory* factory);
	// Releases the list's reference; false when the factory was not listed.
	bool removeFactory (UWindowFactory* factory);
	// Borrowed; null when none has the id.
	UWindowFactory* findFactory (const char8* factoryID) const;
	UWindowFactory* findFactoryForWindow (UWindow* window) const;

	// ---- Flags
	void setUseLayoutIDs (bool state);
	void setUseProjectLayouts (bool state);
	void setAutoInstantiate (bool state);
	void enableWorkspaces ();
	void disableWorkspaces ();
	uint16 getFlags () const { return flags; }
	bool hasFlag (uint16 flag) const { return (flags & flag) != 0; }
	void setModified (bool state) { setFlag (kModified, state); }
	bool isModified () const { return hasFlag (kModified); }
	void setRecordScreenSize (bool state) { setFlag (kRecordScreenSize, state); }
	bool isRecordingScreenSize () const { return hasFlag (kRecordScreenSize); }

	// ---- Layouts of the current list (the project's with UseProjectLayouts)
	CmLinkedList& getLayoutList ();
	int32 getLayoutCount ();
	UWindowLayout* getLayoutAt (int32 index);
	int32 indexOfLayout (UWindowLayout* layout);
	// The translated "Not found" out of range.
	String getLayoutName (int32 index);
	int32 getLayoutId (int32 index);
	int32 getActiveLayoutIndex ();
	bool isActiveLayout (int32 index);
	void setActiveLayout (UWindowLayout* layout);
	UWindowLayout* getActiveLayout () const { return activeLayout; }
	// The new layout's index; -1 when it was not made.
	int32 newLayout (bool askName);
	// A new layout (reference for the caller) of the windows now open.
	UWindowLayout* captureNewLayout (CmObject* context);
	bool recaptureActiveLayout ();
	bool activateLayout (int32 index);
	bool removeLayout (int32 index);
	bool renameLayout (int32 index, const char16* name);
	void setLayoutId (int32 index, int32 id);
	bool toggleLayoutLock (int32 index);
	bool layoutToWorkspace (int32 index);

	// ---- Workspaces
	int32 getWorkspaceCount () const { return workspaces.getCount (); }
	UWindowLayout* getWorkspaceAt (int32 index) const;
	String getWorkspaceName (int32 index) const;
	int32 getWorkspaceId (int32 index) const;
	int32 getActiveWorkspaceIndex () const;
	UWindowLayout* getActiveWorkspace () const { return activeWorkspace; }
	// In the workspaces or the current layout list; -1 when none has the ID.
	int32 findIndexById (int32 id, bool inWorkspaces);
	int32 newWorkspace (bool askName);
	bool activateWorkspace (int32 index);
	// Refuses the active workspace.
	bool removeWorkspace (int32 index);
	bool renameWorkspace (int32 index, const char16* name);
	void setWorkspaceId (int32 index, int32 id);
	bool toggleWorkspaceLock (int32 index);
	bool workspaceToLayout (int32 index);

	// ---- Projects and single windows
	bool storeProjectData (FAttributes* tree);
	bool restoreProjectData (FAttributes* tree);
	// The container's layouts go over to the workspaces; may be null.
	void resetProjectData (CmContainer* layouts);
	// A layout with a reference for the caller, or null.
	UWindowLayout* readLayoutFromStream (CmObjectArchive& archive);
	bool openWindowFromLayout (UWindow* window, CmObject* context, CmObject* object);

	// ---- Commands, menus and context
	// The numbers of the items the manager answers ("MenuSelect" tags).
	enum MenuNumbers : int32
	{
		kMenuNewLayout = 2,
		kMenuLayoutOrganizer = 3,
		kMenuFirstLayout = 4,
		kMenuLastLayout = 1003,
		kMenuRecapture = 0x400,
		kMenuNewWorkspace = 0x401,
		kMenuFirstWorkspace = 0x402,
		kMenuLastWorkspace = 0x7E9,
		kMenuOrganizer = 0x7FE,
		kMenuLockWorkspace = 0x800
	};
	// The key commands' "Interpret" and the items' "MenuSelect"; -1 for
	// every message before registerCommands.
	int32 handleMessage (FMessage* message) override;
	// A new Workspaces menu for a window menu (the caller owns it); the
	// manager keeps it up to date until it is destroyed.
	UMenu* createWorkspacesMenu ();
	void buildWorkspacesMenu (UMenu* menu);
	// Brings the organizer forward, or opens it from the template
	// "WindowLayoutManager"; nothing without the template.
	static void openOrganizer ();
	// Nothing while not ready; otherwise refills the Workspaces menus, titles
	// the window menu and tells the dependents (message 1).
	void updateMenus ();
	// A menu that goes away is forgotten.
	void removeMenu (UMenu* menu);
	CmObject* getContext () const { return context; }
	void setContext (CmObject* object) { context = object; }

	// ---- Stored forms (the file "Window Layouts" and the binary form)
	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;
	bool writeToStream (CmObjectArchive& archive) override;
	bool readFromStream (CmObjectArchive& archive) override;
	// The settings' load and save handlers.
	static void loadWindowLayouts ();
	static void saveWindowLayouts ();

	// The binary layout list: int32 marker 0, int32 count, the layouts. A
	// marker of -1 reads as empty. Read layouts are appended to list.
	static bool writeLayoutList (CmObjectArchive& archive, CmContainer& list);
	static bool readLayoutList (CmObjectArchive& archive, CmContainer& list);

	UWindowManager (const UWindowManager&) = delete;
	UWindowManager& operator= (const UWindowManager&) = delete;

private:
	void setFlag (uint16 flag, bool state) { flags = state ? (flags | flag) : (flags & ~flag); }
	void markModified () { setFlag (kModified, true); }
	void forgetActiveLayout ();
	// The name dialog on the layout; whether it was confirmed.
	bool askLayoutName (UWindowLayout* layout, const char16* title);
	// A clone of the layout marked as workspace (reference for the caller).
	static UWindowLayout* cloneAsWorkspace (UWindowLayout* layout);
	// Replaces the global layouts by those of the tree's sub-list "Layouts".
	void replaceGlobalLayouts (CmLinkedList& replacement);

	uint16 flags = kAutoInstantiate;
	int16 reserved = -1;
	CmLinkedList globalLayouts;   // owning
	CmLinkedList workspaces;      // owning
	CmLinkedList projectLayouts;  // owning
	UWindowLayout* activeWorkspace = nullptr;
	UWindowLayout* activeLayout = nullptr;
	CmLinkedList factories;       // sharing
	CmLinkedList menus;           // plain
	CmObject* context = nullptr;
};
