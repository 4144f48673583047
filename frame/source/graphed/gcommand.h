#pragma once
// Commands of the editor framework: GCommand (a named thing the user can do,
// performed as an action through the process-wide command target),
// GMacroCommand (a command made of other commands), GCommandCategory and
// GCommandDescription, the record of built-in command tables.

#include "base/fstring.h"
#include "collect/cmlinkedlist.h"
#include "collect/cmobject.h"
#include "gui/dialogs/ukeycode.h"

#include <vector>

class FMessage;

// Identity object, reference counted; the command manager's categories own
// the registered commands, so a pointer to one may be kept while it stays
// registered. GUI thread only. As the owner of a command value it hears the
// value's edits through objectChanged.
class GCommand: public CmObject
{
public:
	DECLARE_CMCLASS (GCommand, CmObject)

	enum Flags : int32
	{
		kShown = 1,
		kHideable = 2
	};

	// Empty texts, no keys, shown and hideable.
	GCommand ();
	// Null texts give empty ones. Without a title (null or empty) a command
	// with a name takes the name's translation. A non-zero key becomes the
	// first default key.
	GCommand (const char8* category, const char8* name, const char16* title = nullptr,
	          const UKeyCode& key = UKeyCode (), const char8* group = nullptr);
	GCommand (const GCommand& other);
	~GCommand () override;
	// Copies category, name, title, group, description, default keys and flags.
	GCommand& operator= (const GCommand& other);

	const String& getCategory () const { return category; }
	const String& getName () const { return name; }
	const String& getTitle () const { return title; }
	const String& getGroup () const { return group; }
	void setName (const char8* text);
	void setTitle (const char16* text);
	// What the command does, in the user's words; empty unless set.
	const String& getDescription () const { return description; }
	void setDescription (const char16* text);

	// ---- Keys the command was registered with
	const std::vector<UKeyCode>& getDefaultKeys () const { return defaultKeys; }
	// A zero key is ignored.
	void addDefaultKey (const UKeyCode& key);
	// Takes out the first default key with the same packed code.
	void removeDefaultKey (const UKeyCode& key);

	// ---- Flags
	int32 getFlags () const { return flags; }
	void setShownFlag (bool state);
	bool isShown () const { return (flags & kShown) != 0; }
	void setHideableFlag (bool state);
	bool hasHideableFlag () const { return (flags & kHideable) != 0; }
	// Hides the command only when it is hideable and shown is false; shows it
	// in every other case.
	void setShown (bool shown);

	// By name, case-sensitively; the category plays no part. Other objects
	// are ordered as CmObject orders them.
	int32 compare (CmObject* other) override;
	// A value the command depends on that was switched on (value flag 0x100)
	// executes the command with key code 0.
	void objectChanged (CmObject* changedObject, int32 message) override;
	// "MenuSelect" executes with the message's "Key" and answers 1;
	// "MenuCanSelect" answers 1 when the command can execute, else -1.
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;

	// 1 done, -1 refused (also for a command that is not shown), 0 nobody
	// took the action. While the controller delivers "Idle" the action is
	// posted to the command manager and the answer is 1.
	virtual int32 execute (int32 keyCode);
	// Whether the command target could interpret the command's action; the
	// message's "MenuItem" goes along with the action.
	virtual bool canExecute (FMessage* message);
	// False without the hideable flag and for the standard File and Edit
	// commands, which menus always show.
	virtual bool isHideable ();

	// The copy of the command executed last; made empty before the program
	// starts. "File"/"Key Commands" does not replace it.
	static const GCommand& getLastCommand ();
	static void setLastCommand (const GCommand* command);

private:
	String category;
	String name;
	String title;
	String group;
	String description;
	std::vector<UKeyCode> defaultKeys;
	int32 flags = kShown | kHideable;
};

// A command of the category "Macro" that runs other commands in order. It
// points to them without references: they belong to their categories, and
// the command manager takes a command out of every macro as it goes.
class GMacroCommand: public GCommand
{
public:
	DECLARE_CMCLASS (GMacroCommand, GCommand)

	GMacroCommand ();
	GMacroCommand (const char8* name, const char16* title);
	GMacroCommand (const GMacroCommand& other);
	~GMacroCommand () override;

	CmObject* clone () override;

	// 0 while a modal window is open and for an empty macro. Otherwise the
	// steps run as one undo step, stopping at the first that answers -1;
	// 1 when that group was recorded, else the last step's answer.
	int32 execute (int32 keyCode) override;
	// False for an empty macro; otherwise what the first step answers.
	bool canExecute (FMessage* message) override;

	// Registers the command with the process-wide manager (without key or
	// group) and appends the registered command; borrowed, null when the
	// manager gives none.
	GCommand* addCommand (const char8* category, const char8* name, const char16* title);
	void removeCommand (const char8* category, const char8* name);
	// Appends a registered command as a step (not counted).
	void appendCommand (GCommand* command);
	// Puts the step before the one at index; an index outside the steps appends.
	void insertCommand (GCommand* command, int32 index);
	// Whether the command is one of the steps (not looking into inner macros).
	bool containsCommand (GCommand* command) const;
	// Takes every occurrence of this very command out of the steps.
	void removeCommand (GCommand* command);
	int32 countCommands () const { return commands.getCount (); }
	// Borrowed; null out of range.
	GCommand* getCommand (int32 index) const;

	// Whether a command may be a macro step: all but "Edit"/"Undo" and "Edit"/"Redo".
	static bool isRecordable (const char8* category, const char8* name);
	// Whether running the command would run the macro: the command is the
	// macro or a macro with it among its steps at any depth.
	static bool runsMacro (GCommand* command, GMacroCommand* macro);

private:
	CmLinkedList commands;  // not owning
};

// The commands of one category (or of one group) in registration order,
// owned by the category. Identity object, reference counted.
class GCommandCategory: public CmObject
{
public:
	DECLARE_CMCLASS (GCommandCategory, CmObject)

	GCommandCategory ();
	// The title is the name's translation.
	explicit GCommandCategory (const char8* name);
	~GCommandCategory () override;

	const String& getName () const { return name; }
	const String& getTitle () const { return title; }

	// By name; other objects as CmObject orders them.
	int32 compare (CmObject* other) override;
	CmObject* clone () override;

	// Takes over the caller's reference.
	void addCommand (GCommand* command);
	// Removes exactly that command and releases it.
	void removeCommand (GCommand* command);
	// Borrowed; null out of range.
	GCommand* getCommand (int32 index) const;
	int32 countCommands () const { return commands.getCount (); }
	// The first command of the name; borrowed, null when none.
	GCommand* findCommand (const char8* commandName) const;

private:
	String name;
	String title;
	CmLinkedList commands;  // owning
};

// One entry of a built-in command table (GCommandManager::addCommands).
struct GCommandDescription
{
	const char8* category;
	const char8* name;
	int8 character;  // widened with its sign
	uint8 virtualKey;
	uint8 modifiers;
	const char8* title;  // English; translated when registered; may be null
	const char8* group;  // may be null
};
