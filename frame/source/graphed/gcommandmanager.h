#pragma once
// GCommandManager: the process-wide register of the editor framework's
// commands and key bindings, and the command target through which actions
// reach the window, handler or application that interprets them.

#include "base/fstring.h"
#include "collect/cmlinkedlist.h"
#include "collect/cmorderedarray.h"
#include "graphed/gaction.h"

#include <vector>

class CmContainer;
class GCommand;
class GCommandCategory;
class GKeyCommand;
class GMacroCommand;
class ICommandManager;
class UMenu;
struct GCommandDescription;
struct UKeyCode;

// The process-wide manager is made before the program starts and lives until
// exit; it is not reference counted (addRef and release answer 1), so a
// pointer to it may be kept. Other managers are owned by whoever made them.
// GUI thread only; other threads reach commands through messages, or
// through ICommandManager::executeCommand, which posts one.
class GCommandManager: public CmObject, public IActionCommandTarget
{
public:
	DECLARE_CMCLASS (GCommandManager, CmObject)

	enum Flags : int32
	{
		kPersistent = 1,  // key commands are loaded and stored with the settings
		kLocked = 2,      // nothing can be registered or bound
		kMacrosOn = 4     // macros are held, stored and shown
	};

	// The first manager made becomes the process-wide one: it heads its own
	// handlers and is installed as the command target of actions.
	GCommandManager ();
	~GCommandManager () override;

	// Borrowed; null once shutdown has begun.
	static GCommandManager* instance ();

	// ICommandManager under both its IDs, then what CmObject answers.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return 1; }
	uint32 release () override { return 1; }
	// The manager's ICommandManager part (not counted: it lives as long as
	// the manager). Its executeCommand may be called from any thread;
	// elsewhere than on the GUI thread it reads nothing of the manager, posts
	// the names to it and answers 0 at once.
	ICommandManager* asCommandManager () const;

	void setPersistent (bool state);
	bool isPersistent () const { return (flags & kPersistent) != 0; }
	bool isLocked () const { return (flags & kLocked) != 0; }
	void setMacrosEnabled (bool state);
	bool areMacrosEnabled () const { return (flags & kMacrosOn) != 0; }

	// ---- Categories and commands. Names are compared case-sensitively.
	// False when locked; does not look for an existing one.
	bool addCategory (const char8* name);
	// Releases the category and its commands; they leave every macro first.
	void removeCategory (const char8* name);
	CmLinkedList& getCategories () { return categories; }
	// Borrowed; null out of range.
	GCommandCategory* getCategory (int32 index) const;
	// In list (categories when null); borrowed, null when none.
	GCommandCategory* findCategory (const char8* name, const CmLinkedList* list = nullptr) const;
	// Borrowed; null when none or either text is null.
	GCommand* findCommand (const char8* category, const char8* name) const;
	// The real category of the command registered under the group.
	bool findGroupCategory (const char8* groupName, const char8* name, String& category) const;
	// findCommand, else the category taken as a group name.
	GCommand* findCommandAnywhere (const char8* category, const char8* name) const;
	// Registers the command (or adds the key to the one registered) and binds
	// a non-zero key unless another command holds it; borrowed, null for
	// empty names or when the manager refuses.
	GCommand* addCommand (const char8* category, const char8* name, const char16* title, const UKeyCode& key,
	                      const char8* group = nullptr);
	// Titles are translated English; nothing while locked or for count < 1.
	void addCommands (const GCommandDescription* table, int32 count);
	// Takes over the caller's reference (released when refused); applies the
	// pending bindings of the command. Borrowed; null when refused.
	GCommand* insertCommand (GCommand* command);
	// Drops the command's bindings, releases it and takes it out of every macro.
	void removeCommand (const char8* category, const char8* name);
	void removeAllCommands ();
	void renameCommand (const char8* category, const char8* name, const char16* newName);
	// Null while locked, with macros off, or when the macro exists. Borrowed.
	GMacroCommand* addMacro (const char8* name, const char16* title);
	// All commands of all categories.
	int32 countCommands () const;

	// ---- Key bindings. A key is bound to at most one command.
	// The first binding of a key wins: false for a key bound already or while
	// locked; a key of no character and no virtual key binds nothing (true).
	bool addKeyCommand (const char8* category, const char8* name, const UKeyCode& key);
	// The binding of the key, in array order; borrowed, null when unbound.
	GKeyCommand* findKeyCommand (const UKeyCode& key) const;
	bool removeKeyCommandForKey (const UKeyCode& key);
	// Appends the command's bindings to the list (which points to them without
	// references unless its ownership says otherwise); false when none.
	bool getKeyCommands (const char8* category, const char8* name, CmContainer& list);
	bool hasKeyCommand (const char8* category, const char8* name);
	bool removeKeyCommands (const char8* category, const char8* name);
	bool clearKeyCommands ();
	// Back to the default keys of every command.
	bool resetKeyCommands ();
	// "(Ctrl+S, F2)": the display texts of the command's keys; false without keys.
	bool getKeyText (const char8* category, const char8* name, String& text);
	// Executes the command bound to the key; false for the modifier keys
	// alone, unbound keys, and a command that nobody took unless Alt is held.
	bool performKeyCommand (const UKeyCode& key);
	int32 countKeyCommands () const { return keyCommands.getCount (); }
	int32 countPendingKeyCommands () const { return pendingKeyCommands.getCount (); }

	// ---- Menus
	// Every menu item of the command, in every window's menus, shows the key.
	static void updateMenuShortcuts (GCommand* command, const UKeyCode& key);
	// Every command item shows the first key of its command, or none.
	void refreshMenuShortcuts ();
	// Null with macros off; the manager keeps a pointer to the menu until
	// removeMacroMenu. The caller owns the menu.
	UMenu* createMacroMenu ();
	void fillMacroMenu (UMenu* menu);
	void refreshMacroMenus ();
	bool removeMacroMenu (UMenu* menu);
	// Runs the key-command editor when the view descriptions hold its template.
	void openKeyCommandEditor ();

	// ---- Messages
	// Handlers are not counted and are asked in order; a handler is added once.
	void addHandler (CmObject* handler);
	void removeHandler (CmObject* handler);
	// The first answer that is not 0; 0 when all answer 0.
	int32 dispatchToHandlers (FMessage* message);
	// The first handler that claims the message's action with
	// "EditorCanInterpret" interprets it; whether it did.
	bool interpretInEditor (FMessage* message);
	// IActionCommandTarget: modal, popup, floating and document windows, the
	// handlers, then the application; the first answer that is not 0.
	int32 routeMessage (FMessage* message) override;
	// "Toggle Alternate Key Commands", "PerformAction", and "MenuSelect"
	// with the "Category" and "Name" of a command that another thread asked
	// to execute.
	int32 handleMessage (FMessage* message) override;


	// ---- Storage of key bindings and macros
	// "Categories" (and "Macros" while macros are on).
	bool storeAttributes (FAttributes* attributes) override;
	// Replaces the bindings of the commands the tree names; bindings of
	// unknown commands wait for their registration.
	bool restoreAttributes (FAttributes* attributes) override;
	// The command's keys into its record of "Commands": one "Key" text, or a
	// list of them for several; nothing without keys.
	void storeCommandKeys (GCommand* command, FAttributes* record);
	// The macros (other commands are passed over) as the list "Macros", each
	// with its "Name" and the "Category" and "Name" of its steps.
	void storeMacros (FAttributes* attributes, const std::vector<GCommand*>& macros);
	// The binary form of "Key Commands.bin": a count, then GKeyCommand records.
	bool readFromStream (CmObjectArchive& archive) override;
	bool writeToStream (CmObjectArchive& archive) override;
	// A new manager (owned by the caller) with copies of the lists and flags.
	CmObject* clone () override;
	// Writes "Key Commands" into the settings folder, persistent or not;
	// when that fails, systemError (may be null) has the reason when there is
	// one, and with tellFailure the user is told it.
	bool saveKeyCommands (int32* systemError = nullptr, bool tellFailure = false);
	// The settings' load and save handlers of the process-wide manager.
	static void loadKeyCommands ();
	static void storeKeyCommands ();

private:
	// The bindings of the command, as indexes into keyCommands.
	int32 firstKeyCommand (const char8* category, const char8* name);
	// Every macro gives up the command (before the command is released).
	void removeFromMacros (GCommand* command);
	void releaseCategory (GCommandCategory* category);
	bool restoreMacros (FAttributes* attributes);
	void restoreBindings (FAttributes* attributes);
	// A binding of the key held by any command goes first.
	void bindReplacing (const char8* category, const char8* name, const UKeyCode& key);
	// The command, or a temporary one for names nobody registered, executed
	// with key code 0: its answer as a result code.
	tresult executeByName (const char8* category, const char8* name);

	class PlugInterface;
	PlugInterface* plugInterface;  // owned

	CmLinkedList handlers;            // not owning
	CmLinkedList categories;          // owning, GCommandCategory
	CmLinkedList groups;              // owning, GCommandCategory of copies
	CmLinkedList macroMenus;          // not owning, UMenu
	CmOrderedArray keyCommands;       // owning, GKeyCommand by category, then name
	CmLinkedList pendingKeyCommands;  // owning, GKeyCommand
	int32 flags = kPersistent;
};
