/*
 * Keeps the commands by category together with the keys bound to them, and runs a command for a
 * key, a message or a component's call. Bindings name their command by category and name instead
 * of pointing to it; they lie in one array ordered by these names, or in a pending list until
 * insertCommand brings the command. Menu items hold copies of a command's first key and need a
 * refresh after the array changes. Messages pass through the windows, then the handlers, then the
 * application. Macros and bindings are stored as attributes, and bindings also as a binary stream.
 */
#include "graphed/gcommandmanager.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "base/fstream.h"
#include "base/fupdatehandler.h"
#include "collect/cmarchive.h"
#include "graphed/gcommand.h"
#include "graphed/gcommandeditcontroller.h"
#include "graphed/gkeycommand.h"
#include "graphed/gplugcommandhandler.h"
#include "gui/uplugininterfaces.h"
#include "gui/app/uapp.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/dialogs/ualertcontroller.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/dialogs/umenu.h"
#include "gui/dialogs/umenubar.h"
#include "gui/dialogs/usavefailure.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "gui/utranslator.h"
#include "storage/fattrfile.h"
#include "storage/fdefaultpool.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {
// The cast by way of CmObject settles which base the FUnknown pointer belongs to. A manager made
// here is the process-wide one only if there is none yet.
FUnknown* createManager ()
{
	return static_cast<CmObject*> (new (std::nothrow) GCommandManager ());
}
} // namespace

MetaClass GCommandManager::metaClass ("GCommandManager", &createManager, nullptr, &CmObject::metaClass);

namespace {

// Set by the constructor of the first manager and cleared by the destructor of that same one.
// Later managers, such as copies from clone, leave it alone.
GCommandManager* theManager = nullptr;

// Null counts as empty text on both sides, and the comparison respects case.
bool sameText (const String& text, const char8* expected)
{
	const char8* own = text.text8 ();
	return std::strcmp (own ? own : "", expected ? expected : "") == 0;
}

bool isEmptyText (const char8* text)
{
	return !text || !*text;
}

String translatedText (const char8* text)
{
	String key (text ? text : "");
	key.makeWide ();
	return String (FTranslationTable::lookup (key.text16 ()));
}

// The key as a menu shows it: a lower-case letter in upper case.
UKeyCode menuKey (const UKeyCode& key)
{
	UKeyCode shown = key;
	// A key with character 107, 'k', is shown with 75, 'K'. Other characters stay as they are, and
	// the binding itself is not touched because this works on a copy.
	if (shown.character <= 255 && shown.character >= u'a' && shown.character <= u'z')
		shown.character = static_cast<char16> (shown.character - 32);
	return shown;
}

// Every item that is no sub-menu, depth first.
template <class Visit>
void visitItems (UMenu* menu, Visit& visit)
{
	if (!menu)
		return;
	for (int32 i = 0; i < menu->countItems (); i++)
	{
		UMenuItem* item = menu->getItem (i);
		if (UMenu* sub = item->getSubMenu ())
			visitItems (sub, visit);
		else
			visit (item);
	}
}

// The main window's bar can turn up again among the windows. The list of bars already seen keeps
// its items from being visited twice.
void visitBar (UMenuBar* bar, std::vector<UMenuBar*>& seen, auto& visit)
{
	if (!bar)
		return;
	for (UMenuBar* known : seen)
		if (known == bar)
			return;
	seen.push_back (bar);
	visitItems (bar->getApplicationMenu (), visit);
	for (int32 i = 0; i < bar->countMenus (); i++)
		visitItems (bar->getMenu (i), visit);
}

// The items of the main window's menus and of the menus of every window.
template <class Visit>
void visitAllMenuItems (Visit visit)
{
	std::vector<UMenuBar*> seen;
	if (gController)
		visitBar (gController->getMenuBar (), seen, visit);
	if (gDesktop)
		for (int32 i = 0; i < gDesktop->countWindows (); i++)
			if (UWindow* window = gDesktop->getWindow (i))
				if (window->isKindOf ("UWindow"))
					visitBar (window->getMenuBar (), seen, visit);
}

// Delivers queued change messages now instead of later. A successful query hands over a counted
// reference, which the release at the end gives back.
void flushDeferredChanges ()
{
	IUpdateHandler* handler = FObject::getUpdateHandler ();
	IUpdateManager* manager = nullptr;
	if (!handler || handler->queryInterface (IUpdateManager::iid, reinterpret_cast<void**> (&manager)) != kResultOk ||
	    !manager)
		return;
	manager->flushDeferredChanges (nullptr);
	manager->release ();
}

// A probe for the ordered search of a command's bindings.
class BindingProbe: public GKeyCommand
{
public:
	// The key is left empty because the search goes by category and name: one probe has to match
	// all the bindings of a command, whatever their keys.
	BindingProbe (const char8* category, const char8* name) : GKeyCommand (category, name, UKeyCode ()) {}
};

// The class is checked before the cast, so a message that carries some other object under this
// name counts as one without an action.
GAction* actionOf (FMessage* message)
{
	CmObject* object = message ? message->getObject ("Action") : nullptr;
	return object && object->isKindOf ("GAction") ? static_cast<GAction*> (object) : nullptr;
}

// The keys of a command entry: "Key" as one text or as a list of texts.
std::vector<String> storedKeys (FAttributes* entry)
{
	// Reads back what storeCommandKeys writes: a single text for one key, a list for several, and
	// no "Key" at all for a command without keys, which gives an empty result.
	std::vector<String> keys;
	if (const char16* one = entry->getStringPtr ("Key"))
	{
		keys.emplace_back (one);
		return keys;
	}
	String text;
	while (entry->getNextFromStringList ("Key", text))
		keys.push_back (text);
	return keys;
}

void loadHandler ()
{
	GCommandManager::loadKeyCommands ();
}

void saveHandler ()
{
	GCommandManager::storeKeyCommands ();
}

// Returns a value so that the initialiser of a static constant can call it before the program
// starts.
bool registerHandlers ()
{
	FDefaultPool::addLoadHandler (&loadHandler);
	FDefaultPool::addSaveHandler (&saveHandler);
	return true;
}

} // namespace

// The face that the manager shows to components. It is made by the manager's constructor and
// deleted by its destructor, and it keeps no state of its own: each call works on the manager's
// lists.
class GCommandManager::PlugInterface final: public ICommandManager
{
public:
	explicit PlugInterface (GCommandManager& manager) : manager (manager) {}

	tresult queryInterface (const uint8* iid, void** obj) override { return manager.queryInterface (iid, obj); }
	// The count is fixed, because this object lives exactly as long as its manager; a component's
	// release must not delete it.
	uint32 addRef () override { return 1; }
	uint32 release () override { return 1; }

	tresult addCommand (const char8* category, const char8* name) override;
	tresult removeCommand (const char8* category, const char8* name) override;
	tresult addCommandHandler (ICommandTarget* target) override;
	tresult removeCommandHandler (ICommandTarget* target) override;
	tresult executeCommand (const char8* category, const char8* name) override;
	tresult canExecuteCommand (const char8* category, const char8* name) override;
	int32 getCategoryCount () override;
	tresult getCategoryName (int32 categoryIndex, const char8** name) override;
	int32 findCategoryIndex (const char8* name) override;
	tresult getCategoryTitle (int32 categoryIndex, const char8** title) override;
	int32 getCommandCount (int32 categoryIndex) override;
	tresult getCommandName (int32 categoryIndex, int32 commandIndex, const char8** name) override;
	tresult getCommandTitle (int32 categoryIndex, int32 commandIndex, const char8** title) override;
	int32 findCommandIndex (int32 categoryIndex, const char8* name) override;
	tresult getLastCommand (const char8** category, const char8** name) override;
	tresult getCategoryTitle16 (int32 categoryIndex, const char16** title) override;
	tresult getCommandTitle16 (int32 categoryIndex, int32 commandIndex, const char16** title) override;

private:
	// Borrowed; null for a bad index.
	GCommand* commandAt (int32 categoryIndex, int32 commandIndex) const
	{
		GCommandCategory* category = manager.getCategory (categoryIndex);
		return category ? category->getCommand (commandIndex) : nullptr;
	}

	GCommandManager& manager;
};

// Made before the program starts, so that it is the first manager.
static const bool managerMade = GCommandManager::instance () != nullptr;
static const bool handlersRegistered = registerHandlers ();

//------------------------------------------------------------------------------
// Construction and flags
//------------------------------------------------------------------------------
GCommandManager::GCommandManager () : plugInterface (new PlugInterface (*this)), keyCommands (0, 10)
{
	// With ownership 1 a list takes over the reference of what is added. After a successful add
	// nobody here releases the object, while after a failed one the caller still has to. The list
	// of handlers is not set up this way, which is why component handlers are released by hand.
	categories.ownership = 1;
	groups.ownership = 1;
	keyCommands.ownership = 1;
	pendingKeyCommands.ownership = 1;
	// Only the first manager becomes the target of actions and a handler in its own list, so a
	// copy does not draw commands away from it.
	if (!theManager)
	{
		theManager = this;
		handlers.append (this);
		GAction::setCommandTarget (this);
	}
}

GCommandManager::~GCommandManager ()
{
	if (theManager == this)
	{
		theManager = nullptr;
		if (GAction::getCommandTarget () == this)
			GAction::setCommandTarget (nullptr);
	}
	// PlugInterface::executeCommand posts messages addressed to the manager from other threads.
	// One that arrived after this point would reach a destroyed object.
	if (gMessenger)
		gMessenger->removePosted (static_cast<CmObject*> (this));
	// Handlers made for components are the manager's own.
	for (int32 i = 0; i < handlers.getCount (); i++)
		if (handlers.at (i)->isA ("GPlugCommandHandler"))
			handlers.at (i)->release ();
	delete plugInterface;
}

GCommandManager* GCommandManager::instance ()
{
	// Never destroyed: menus, values and windows keep pointers to commands
	// until the very end of the process.
	if (!theManager && !isShuttingDown ())
		new (std::nothrow) GCommandManager ();
	// The constructor has entered itself in theManager, so the result of new need not be kept.
	// Null is returned if memory ran out, or during shutdown when there is no manager any more.
	return theManager;
}

void GCommandManager::setPersistent (bool state)
{
	// The flag governs loadKeyCommands and storeKeyCommands; a direct call of saveKeyCommands
	// writes the file regardless of it.
	flags = state ? (flags | kPersistent) : (flags & ~kPersistent);
}

void GCommandManager::setMacrosEnabled (bool state)
{
	// Switching macros off removes none. It stops addMacro, empties a macro menu the next time it
	// is filled and leaves macros out of storing and restoring.
	flags = state ? (flags | kMacrosOn) : (flags & ~kMacrosOn);
}

//------------------------------------------------------------------------------
// Categories and commands
//------------------------------------------------------------------------------
bool GCommandManager::addCategory (const char8* name)
{
	if (isLocked ())
		return false;
	// There is no check here for a category of the same name, and a search would find just the
	// first of two. Callers therefore ask findCategory before, as insertCommand and restoreMacros
	// do.
	auto* category = new (std::nothrow) GCommandCategory (name);
	if (!category)
		return false;
	if (!categories.append (category))
	{
		category->release ();
		return false;
	}
	return true;
}

void GCommandManager::removeCategory (const char8* name)
{
	GCommandCategory* category = findCategory (name);
	if (!category)
		return;
	// The commands go, but their bindings stay in the array, as they hold names only.
	// performKeyCommand then finds no command for such a key, and writeToStream leaves the binding
	// out.
	releaseCategory (category);
	if (name && std::strcmp (name, "Macro") == 0)
		refreshMacroMenus ();
}

void GCommandManager::releaseCategory (GCommandCategory* category)
{
	// A released command must not stay behind as a step of a macro.
	for (int32 i = 0; i < category->countCommands (); i++)
		removeFromMacros (category->getCommand (i));
	categories.removeIdentical (category);
}

GCommandCategory* GCommandManager::getCategory (int32 index) const
{
	return static_cast<GCommandCategory*> (categories.at (index));
}

// Searches the real categories unless another list is given; the groups are searched this way with
// the same code. The first match wins.
GCommandCategory* GCommandManager::findCategory (const char8* name, const CmLinkedList* list) const
{
	if (!name)
		return nullptr;
	const CmLinkedList& in = list ? *list : categories;
	for (int32 i = 0; i < in.getCount (); i++)
	{
		auto* category = static_cast<GCommandCategory*> (in.at (i));
		if (sameText (category->getName (), name))
			return category;
	}
	return nullptr;
}

GCommand* GCommandManager::findCommand (const char8* category, const char8* name) const
{
	if (!category || !name)
		return nullptr;
	GCommandCategory* found = findCategory (category);
	return found ? found->findCommand (name) : nullptr;
}

// The commands in a group are doubles that addCommand made, and each one carries the category of
// the real command. That category is what is handed out; it stays unchanged when nothing is found.
bool GCommandManager::findGroupCategory (const char8* groupName, const char8* name, String& category) const
{
	GCommandCategory* group = findCategory (groupName, &groups);
	GCommand* command = group && name ? group->findCommand (name) : nullptr;
	if (!command)
		return false;
	category = command->getCategory ();
	return true;
}

// Accepts a group's name in place of the category. For a command "Copy" of category "Edit" with
// the group "Common", asking for "Common" and "Copy" fails at first, the group then yields "Edit",
// and the second search finds the real command.
GCommand* GCommandManager::findCommandAnywhere (const char8* category, const char8* name) const
{
	if (GCommand* command = findCommand (category, name))
		return command;
	String real;
	if (!findGroupCategory (category, name, real))
		return nullptr;
	return findCommand (real.text8 (), name);
}

GCommand* GCommandManager::addCommand (const char8* category, const char8* name, const char16* title,
                                       const UKeyCode& key, const char8* group)
{
	if (isEmptyText (category) || isEmptyText (name))
		return nullptr;
	bool hasKey = key.toInt () != 0;
	// A command registered again keeps its title and group; the call can only give it a further
	// key.
	if (GCommand* existing = findCommand (category, name))
	{
		if (hasKey)
		{
			// A key becomes a default only if it could also be bound. If another command has it,
			// it is taken back, so that resetKeyCommands will not try to claim it later.
			existing->addDefaultKey (key);
			if (!addKeyCommand (category, name, key))
				existing->removeDefaultKey (key);
		}
		return existing;
	}
	// insertCommand takes over the new object and releases it on failure, so there is nothing to
	// clean up here.
	GCommand* inserted = insertCommand (new (std::nothrow) GCommand (category, name, title, key, group));
	if (!inserted)
		return nullptr;
	if (!isEmptyText (group))
	{
		// The group gets a command object of its own. Commands are never run through it; it serves
		// findGroupCategory as a pointer from the group's name to the real category.
		GCommandCategory* groupCategory = findCategory (group, &groups);
		if (!groupCategory && (groupCategory = new (std::nothrow) GCommandCategory (group)) != nullptr)
			if (!groups.append (groupCategory))
			{
				groupCategory->release ();
				groupCategory = nullptr;
			}
		if (groupCategory)
			groupCategory->addCommand (new (std::nothrow) GCommand (category, name, title, key, group));
	}
	// The constructor was given the key as a default, which has to be undone when the key already
	// belongs to another command.
	if (hasKey && !addKeyCommand (category, name, key))
		inserted->removeDefaultKey (key);
	return inserted;
}

void GCommandManager::addCommands (const GCommandDescription* table, int32 count)
{
	if (isLocked () || !table || count < 1)
		return;
	for (int32 i = 0; i < count; i++)
	{
		const GCommandDescription& record = table[i];
		// Declared outside the condition, because addCommand is given a pointer into this text. A
		// record without a title passes null and not an empty text.
		String title;
		if (record.title)
			title = translatedText (record.title);
		UKeyCode key (static_cast<char16> (static_cast<int16> (record.character)), record.virtualKey,
		              record.modifiers);
		addCommand (record.category, record.name, record.title ? title.text16 () : nullptr, key, record.group);
	}
}

// Takes over the reference to the command: it ends up in its category or, if the manager is locked
// or the category cannot be made, is released here. The pointer returned is borrowed from the
// category.
GCommand* GCommandManager::insertCommand (GCommand* command)
{
	if (!command)
		return nullptr;
	const char8* categoryName = command->getCategory ().text8 ();
	GCommandCategory* category = isLocked () ? nullptr : findCategory (categoryName);
	if (!category && !isLocked () && addCategory (categoryName))
		category = findCategory (categoryName);
	if (!category)
	{
		command->release ();
		return nullptr;
	}
	category->addCommand (command);

	// The matching bindings are gathered first, since taking them out of the pending list during
	// the walk would shift the indexes.
	std::vector<GKeyCommand*> pending;
	for (int32 i = 0; i < pendingKeyCommands.getCount (); i++)
	{
		auto* binding = static_cast<GKeyCommand*> (pendingKeyCommands.at (i));
		if (binding->getCategory () == command->getCategory () && binding->getName () == command->getName ())
			pending.push_back (binding);
	}
	for (GKeyCommand* binding : pending)
	{
		// A key that was loaded before its command existed wins over whatever command holds that
		// key by now. The binding is dropped from the pending list only afterwards, as its key is
		// still read here.
		bindReplacing (command->getCategory ().text8 (), command->getName ().text8 (), binding->getKey ());
		pendingKeyCommands.removeIdentical (binding);
	}
	deferChange (1);
	return command;
}

void GCommandManager::removeCommand (const char8* category, const char8* name)
{
	GCommandCategory* found = findCategory (category);
	GCommand* command = found && name ? found->findCommand (name) : nullptr;
	if (!command)
		return;
	// Bindings and macro steps go first, while the command still exists; taking it out of its
	// category may destroy it.
	removeKeyCommands (category, name);
	removeFromMacros (command);
	found->removeCommand (command);
	deferChange (1);
	// The items of a macro menu have the macro as their handler, so they must be rebuilt once it
	// is gone.
	if (std::strcmp (category, "Macro") == 0)
		refreshMacroMenus ();
}

void GCommandManager::removeFromMacros (GCommand* command)
{
	GCommandCategory* macros = findCategory ("Macro");
	for (int32 i = 0; macros && i < macros->countCommands (); i++)
	{
		GCommand* macro = macros->getCommand (i);
		// Plain commands can be in this category too, because addCommand accepts any category
		// name, so the class is checked before the cast.
		if (macro->isKindOf (GMacroCommand::classID ()))
			static_cast<GMacroCommand*> (macro)->removeCommand (command);
	}
}

void GCommandManager::removeAllCommands ()
{
	// With the bindings gone first, each removeCommand below finds no keys left to take out.
	keyCommands.removeAll ();
	pendingKeyCommands.removeAll ();
	for (int32 i = 0; i < categories.getCount (); i++)
	{
		auto* category = static_cast<GCommandCategory*> (categories.at (i));
		String name (category->getName ());
		// Takes the first command again and again, since the rest move up after each removal.
		while (GCommand* command = category->getCommand (0))
		{
			int32 before = category->countCommands ();
			// Works with copies of both names, because the command that owns the original is
			// released during the call.
			removeCommand (name.text8 (), String (command->getName ()).text8 ());
			// If the count has not gone down, the same command would come up for ever. The loop
			// ends then, and the removal of all categories below deals with what is left.
			if (category->countCommands () == before)
				break;
		}
	}
	categories.removeAll ();
	groups.removeAll ();
}

void GCommandManager::renameCommand (const char8* category, const char8* name, const char16* newName)
{
	GCommand* command = findCommand (category, name);
	if (!command || !newName)
		return;
	String narrow (newName);
	narrow.makeNarrow ();
	// The bindings must leave the array before their names change; the ordered search could not
	// find them at a place that belongs to the old name.
	std::vector<GKeyCommand*> bindings;
	for (int32 i = firstKeyCommand (category, name); i >= 0 && i < keyCommands.getCount ();)
	{
		auto* binding = static_cast<GKeyCommand*> (keyCommands.at (i));
		if (!sameText (binding->getCategory (), category) || !sameText (binding->getName (), name))
			break;
		// removeAt drops the array's reference, so one is taken before. The index stays where it
		// is: with bindings at 4 and 5, removing 4 brings the second one to 4.
		binding->addRef ();
		keyCommands.removeAt (i);
		bindings.push_back (binding);
	}
	command->setName (narrow.text8 ());
	command->setTitle (newName);
	// The array is ordered by name: the bindings go back at their new place.
	for (GKeyCommand* binding : bindings)
	{
		binding->setName (narrow.text8 ());
		// The array takes over the reference added above. If it refuses the binding, that
		// reference is given back and the key is lost.
		if (!keyCommands.add (binding))
			binding->release ();
	}
	if (!bindings.empty ())
		if (GKeyCommand* first = static_cast<GKeyCommand*> (keyCommands.at (firstKeyCommand (category, narrow.text8 ()))))
			updateMenuShortcuts (command, first->getKey ());
}

GMacroCommand* GCommandManager::addMacro (const char8* name, const char16* title)
{
	if (isLocked () || !areMacrosEnabled () || findCommand ("Macro", name))
		return nullptr;
	GCommand* inserted = insertCommand (new (std::nothrow) GMacroCommand (name, title));
	if (inserted)
		refreshMacroMenus ();
	// insertCommand returns the very object it was given or null, so the cast back to the macro
	// holds.
	return static_cast<GMacroCommand*> (inserted);
}

int32 GCommandManager::countCommands () const
{
	int32 count = 0;
	for (int32 i = 0; i < categories.getCount (); i++)
		count += static_cast<GCommandCategory*> (categories.at (i))->countCommands ();
	return count;
}

//------------------------------------------------------------------------------
// Key bindings
//------------------------------------------------------------------------------
bool GCommandManager::addKeyCommand (const char8* category, const char8* name, const UKeyCode& key)
{
	if (isLocked ())
		return false;
	// An empty key counts as success without a binding. Modifiers alone do not make a key: with
	// character and virtual key both 0 nothing is bound, whatever the modifiers are.
	if (key.character == 0 && key.virtualKey == 0)
		return true;
	// A key belongs to one command at most, and the first to bind it keeps it. Callers that want
	// the newcomer to win go through bindReplacing.
	if (findKeyCommand (key))
		return false;
	GKeyCommand* binding = new (std::nothrow) GKeyCommand (category, name, key);
	if (!binding)
		return false;
	if (!keyCommands.add (binding))
	{
		binding->release ();
		return false;
	}
	return true;
}

GKeyCommand* GCommandManager::findKeyCommand (const UKeyCode& key) const
{
	// Compares the combined code instead of the separate fields. The array is ordered by names, so
	// a search by key has to look at one binding after the other.
	uint32 code = GKeyCommand::keyCode (key);
	for (int32 i = 0; i < keyCommands.getCount (); i++)
	{
		auto* binding = static_cast<GKeyCommand*> (keyCommands.at (i));
		if (binding->getCode () == code)
			return binding;
	}
	return nullptr;
}

bool GCommandManager::removeKeyCommandForKey (const UKeyCode& key)
{
	uint32 code = GKeyCommand::keyCode (key);
	for (int32 i = 0; i < keyCommands.getCount (); i++)
		if (static_cast<GKeyCommand*> (keyCommands.at (i))->getCode () == code)
			return keyCommands.removeAt (i);
	return false;
}

// The index of the command's first binding, or a negative number if it has none. Its other
// bindings follow directly behind, which the walks in this file depend on.
int32 GCommandManager::firstKeyCommand (const char8* category, const char8* name)
{
	BindingProbe probe (category, name);
	return keyCommands.indexOf (&probe);
}

bool GCommandManager::getKeyCommands (const char8* category, const char8* name, CmContainer& list)
{
	BindingProbe probe (category, name);
	bool found = false;
	// Equal bindings lie side by side, so the walk ends at the first one that belongs to another
	// command.
	for (int32 i = keyCommands.indexOf (&probe); i >= 0 && i < keyCommands.getCount (); i++)
	{
		CmObject* binding = keyCommands.at (i);
		if (!binding->isEqual (&probe))
			break;
		// The call of add has to stand on the left. With found first, the evaluation would stop
		// after one success and the command's other keys would never reach the list.
		found = list.add (binding) || found;
	}
	return found;
}

bool GCommandManager::hasKeyCommand (const char8* category, const char8* name)
{
	return firstKeyCommand (category, name) >= 0;
}

bool GCommandManager::removeKeyCommands (const char8* category, const char8* name)
{
	bool removed = false;
	// Searches afresh after each removal, because the next binding has moved into the free place.
	// A failed removal ends the loop, which would otherwise find the same binding again.
	for (int32 i; (i = firstKeyCommand (category, name)) >= 0;)
	{
		if (!keyCommands.removeAt (i))
			break;
		removed = true;
	}
	return removed;
}

bool GCommandManager::clearKeyCommands ()
{
	keyCommands.removeAll ();
	// Pending bindings are cleared too; otherwise a command registered later would still receive a
	// key from before.
	pendingKeyCommands.removeAll ();
	return true;
}

bool GCommandManager::resetKeyCommands ()
{
	// Starts from nothing and binds the default keys in the order of categories and commands. A
	// key that is already bound is refused, so the earlier command has it. Menu shortcuts and
	// change messages are left to the caller.
	clearKeyCommands ();
	for (int32 c = 0; c < categories.getCount (); c++)
	{
		auto* category = static_cast<GCommandCategory*> (categories.at (c));
		for (int32 i = 0; i < category->countCommands (); i++)
		{
			GCommand* command = category->getCommand (i);
			for (const UKeyCode& key : command->getDefaultKeys ())
				addKeyCommand (category->getName ().text8 (), command->getName ().text8 (), key);
		}
	}
	return true;
}

bool GCommandManager::getKeyText (const char8* category, const char8* name, String& text)
{
	BindingProbe probe (category, name);
	int32 first = keyCommands.indexOf (&probe);
	if (first < 0)
		return false;
	// Two keys give "(first, second)". For a command without keys the text is not touched and the
	// result is false.
	text.assign (u"(");
	for (int32 i = first; i < keyCommands.getCount (); i++)
	{
		auto* binding = static_cast<GKeyCommand*> (keyCommands.at (i));
		if (!binding->isEqual (&probe))
			break;
		String part;
		binding->getKey ().toString (part, true);
		if (i > first)
			text.append (u", ");
		text.append (part);
	}
	text.append (u")");
	return true;
}

// True means that the key is used up and should go no further.
bool GCommandManager::performKeyCommand (const UKeyCode& key)
{
	// Shift, Ctrl or Alt pressed alone.
	if (key.virtualKey == 0x36 || key.virtualKey == 0x37 || key.virtualKey == 0x38)
		return false;
	GKeyCommand* binding = findKeyCommand (key);
	if (!binding)
		return false;
	GCommand* command = findCommand (binding->getCategory ().text8 (), binding->getName ().text8 ());
	// The key is bound to a command that does not exist at present. It is still used up, so it
	// does not fall through to something else.
	if (!command)
		return true;
	// The command may be removed by what it runs.
	TRefHolder<GCommand> hold (command);
	int32 answer = command->execute (static_cast<int32> (key.toInt ()));
	// Any answer but 0 counts as handled, a failure with -1 included. The changes it caused are
	// delivered before the next key comes in.
	if (answer != 0)
	{
		flushDeferredChanges ();
		return true;
	}
	// A key with Alt is reported as used up even though the command did not take it.
	return (key.modifiers & UKeyCode::kAlt) != 0;
}

void GCommandManager::bindReplacing (const char8* category, const char8* name, const UKeyCode& key)
{
	// This has to come first, since addKeyCommand refuses a key that is still bound.
	removeKeyCommandForKey (key);
	addKeyCommand (category, name, key);
}

//------------------------------------------------------------------------------
// Menus
//------------------------------------------------------------------------------
void GCommandManager::updateMenuShortcuts (GCommand* command, const UKeyCode& key)
{
	// Needed for more than the null pointer itself: an item without a handler would compare equal
	// to a null command and be given its key. readFromStream passes the result of a search
	// straight in.
	if (!command)
		return;
	UKeyCode shown = menuKey (key);
	visitAllMenuItems ([&] (UMenuItem* item) {
		if (item->getHandler () == command)
			item->setKeyCode (shown);
	});
}

void GCommandManager::refreshMenuShortcuts ()
{
	// Items whose handler is no command keep their shortcut. A command without a binding gets an
	// empty key, which clears what its item showed before.
	visitAllMenuItems ([&] (UMenuItem* item) {
		CmObject* handler = item->getHandler ();
		if (!handler || !handler->isKindOf (GCommand::classID ()))
			return;
		auto* command = static_cast<GCommand*> (handler);
		BindingProbe probe (command->getCategory ().text8 (), command->getName ().text8 ());
		// Without a binding the index is -1, and the code relies on at giving null for it.
		auto* first = static_cast<GKeyCommand*> (keyCommands.at (keyCommands.indexOf (&probe)));
		item->setKeyCode (first ? menuKey (first->getKey ()) : UKeyCode ());
	});
}

UMenu* GCommandManager::createMacroMenu ()
{
	if (!areMacrosEnabled ())
		return nullptr;
	String title (translatedText ("Macros"));
	UMenu* menu = new (std::nothrow) UMenu (title.text16 (), 0x404, nullptr);
	if (!menu)
		return nullptr;
	// From here on refreshMacroMenus refills the menu whenever macros change, until
	// removeMacroMenu takes it off the list.
	macroMenus.append (menu);
	fillMacroMenu (menu);
	return menu;
}

void GCommandManager::fillMacroMenu (UMenu* menu)
{
	if (!menu)
		return;
	// The menu is built anew each time instead of being compared with the macros. With macros
	// switched off it stays empty.
	menu->removeAllItems ();
	GCommandCategory* macros = areMacrosEnabled () ? findCategory ("Macro") : nullptr;
	for (int32 i = 0; macros && i < macros->countCommands (); i++)
	{
		GCommand* macro = macros->getCommand (i);
		UMenuItem* item = menu->appendCommandItem (macro->getTitle ().text16 (), 0, macro);
		BindingProbe probe ("Macro", macro->getName ().text8 ());
		auto* first = static_cast<GKeyCommand*> (keyCommands.at (keyCommands.indexOf (&probe)));
		if (item && first)
			item->setKeyCode (menuKey (first->getKey ()));
	}
}

void GCommandManager::refreshMacroMenus ()
{
	if (!areMacrosEnabled ())
		return;
	for (int32 i = 0; i < macroMenus.getCount (); i++)
		fillMacroMenu (static_cast<UMenu*> (macroMenus.at (i)));
}

bool GCommandManager::removeMacroMenu (UMenu* menu)
{
	return macroMenus.removeIdentical (menu);
}

void GCommandManager::openKeyCommandEditor ()
{
	UIDescription* description = UIWizard::instance ? UIWizard::instance->getDescription () : nullptr;
	// Without a user interface description, or without this template in it, the call does nothing.
	if (!description || !description->findTemplate ("KeyCommands"))
		return;
	auto* controller = new (std::nothrow) GCommandEditController (this, "KeyCommands");
	if (!controller)
		return;
	String title (translatedText ("Key Commands"));
	controller->runDialog (0x3001, title.text16 (), nullptr);
	controller->release ();
}

//------------------------------------------------------------------------------
// Messages
//------------------------------------------------------------------------------
void GCommandManager::addHandler (CmObject* handler)
{
	// A handler is listed once however often it is added, so it is asked once per message and one
	// removal is enough.
	if (handler && !handlers.containsIdentical (handler))
		handlers.append (handler);
}

void GCommandManager::removeHandler (CmObject* handler)
{
	handlers.removeIdentical (handler);
}

int32 GCommandManager::dispatchToHandlers (FMessage* message)
{
	// A handler may take itself or another out while it is asked.
	std::vector<CmObject*> snapshot;
	for (int32 i = 0; i < handlers.getCount (); i++)
		snapshot.push_back (handlers.at (i));
	// The snapshot holds bare pointers. Each is looked up by its address in the current list
	// before it is used, so a handler that left meanwhile is not called. The first answer other
	// than 0 ends the round, also a negative one.
	for (CmObject* handler : snapshot)
		if (handlers.containsIdentical (handler))
			if (int32 answer = handler->handleMessage (message))
				return answer;
	return 0;
}

// Asks the handlers in turn whether they can interpret the action and gives the message itself to
// the first that agrees.
bool GCommandManager::interpretInEditor (FMessage* message)
{
	GAction* action = actionOf (message);
	if (!action)
		return false;
	FMessage* ask = new (std::nothrow) FMessage ("EditorCanInterpret");
	if (!ask)
		return false;
	ask->setObject ("Action", action, false);
	std::vector<CmObject*> snapshot;
	for (int32 i = 0; i < handlers.getCount (); i++)
		snapshot.push_back (handlers.at (i));
	bool interpreted = false;
	for (CmObject* handler : snapshot)
		if (handlers.containsIdentical (handler) && handler->handleMessage (ask) > 0)
		{
			// That handler's result is final: if it fails after having agreed, no other one is
			// tried.
			interpreted = handler->handleMessage (message) > 0;
			break;
		}
	ask->release ();
	return interpreted;
}

// Passes the message on from the windows in front to the ones behind: popup, floating, document,
// then the handlers and last the application. The first answer other than 0 ends the search.
int32 GCommandManager::routeMessage (FMessage* message)
{
	UWindow* popup = nullptr;
	UWindow* floating = nullptr;
	if (gDesktop)
	{
		// A modal window has the last word, also when it takes nothing.
		if (UWindow* modal = gDesktop->findWindowByType (UWindow::kModal))
			return modal->handleMessage (message);
		if ((popup = gDesktop->findWindowByType (UWindow::kPopup)) != nullptr)
			if (int32 answer = popup->handleMessage (message))
				return answer;
		if ((floating = gDesktop->findWindowByType (UWindow::kFloating)) != nullptr)
			if (int32 answer = floating->handleMessage (message))
				return answer;
		UWindow* document = nullptr;
		// In this mode child windows take the place of document windows. The active one is
		// preferred, and any other child window is asked only if the active window is none.
		if (gApplication && gApplication->getStartupMode () == 3)
		{
			UWindow* active = gDesktop->getActiveWindow ();
			document = active && active->getWindowType () == UWindow::kChild
			               ? active
			               : gDesktop->findWindowByType (UWindow::kChild);
			// A window that has already been asked as popup or floating window is not asked a
			// second time.
			if (document == popup || document == floating)
				document = nullptr;
		}
		else
			document = gDesktop->findWindowByType (UWindow::kDocument);
		if (document)
			if (int32 answer = document->handleMessage (message))
				return answer;
	}
	if (int32 answer = dispatchToHandlers (message))
		return answer;
	return gApplication ? gApplication->handleMessage (message) : 0;
}

// The first manager stands in its own handler list and so gets messages from dispatchToHandlers as
// well. It answers 0 for whatever it does not know, so that the next handler is asked.
int32 GCommandManager::handleMessage (FMessage* message)
{
	if (!message)
		return 0;
	bool interpret = message->isMessage ("Interpret");
	if (interpret || message->isMessage ("CanInterpret"))
	{
		GAction* action = actionOf (message);
		if (!action || !sameText (action->getName (), "Toggle Alternate Key Commands"))
			return 0;
		// "CanInterpret" only asks, so the switch of key sets must not happen for it.
		if (!interpret)
			return 1;
		return GCommandEditController::toggleAlternateKeyCommands () ? 1 : -1;
	}
	if (message->isMessage ("PerformAction"))
	{
		if (GAction* action = actionOf (message))
			action->perform (true);
		return 1;
	}
	// Such a message comes from PlugInterface::executeCommand on another thread. A "MenuSelect"
	// without a category attribute is not meant for this branch and is answered with 0.
	if (message->isMessage ("MenuSelect") && message->hasAttribute ("Category"))
	{
		String category (message->getString ("Category"));
		String name (message->getString ("Name"));
		category.makeNarrow ();
		name.makeNarrow ();
		executeByName (category.text8 (), name.text8 ());
		return 1;
	}
	return 0;
}

//------------------------------------------------------------------------------
// The interface for separately built components
//------------------------------------------------------------------------------
namespace {

// Made before the program starts: the process-wide manager by either ID.
FUnknown* createManagerInterface ()
{
	GCommandManager* manager = GCommandManager::instance ();
	if (!manager)
		return nullptr;
	manager->addRef ();
	return manager->asCommandManager ();
}

MetaClass managerInterfaceRecords[2] = {MetaClass (nullptr, &createManagerInterface, ICommandManager::iid),
                                        MetaClass (nullptr, &createManagerInterface, ICommandManager::iid2)};

// Titles converted for the caller, each valid until the next call of the same
// operation; reserved so that a title that fits keeps the buffer's address.
std::string& titleBuffer (int32 which)
{
	static std::string buffers[2] = {std::string (), std::string ()};
	if (buffers[which].capacity () < 512)
		buffers[which].reserve (512);
	return buffers[which];
}

// Buffer 0 is for category titles and buffer 1 for command titles, so a caller can hold one of
// each at the same time.
const char8* narrowTitle (const String& title, int32 which)
{
	String converted (title);
	converted.makeNarrow ();
	std::string& buffer = titleBuffer (which);
	buffer.assign (converted.text8 () ? converted.text8 () : "");
	return buffer.c_str ();
}

bool isGuiThread ()
{
	// Without a controller the calling thread counts as the GUI thread, so executeCommand runs the
	// command directly.
	return !gController || gController->isGuiThread ();
}

} // namespace

tresult GCommandManager::queryInterface (const uint8* iid, void** obj)
{
	// Both IDs lead to the same interface object. No reference is added for it, since its count is
	// fixed.
	if (obj && (isPlugId (iid, ICommandManager::iid) || isPlugId (iid, ICommandManager::iid2)))
	{
		*obj = plugInterface;
		return kResultOk;
	}
	return CmObject::queryInterface (iid, obj);
}

// Turns the command's answer into a result code: 1 becomes kResultOk, -1 kResultFailed, and
// anything else, such as 0, kResultFalse.
tresult GCommandManager::executeByName (const char8* category, const char8* name)
{
	int32 answer;
	if (GCommand* command = findCommandAnywhere (category, name))
		answer = command->execute (0);
	else
	{
		// A name that is not registered is tried all the same, with a command made for this one
		// call, so that execute decides and not the lookup.
		GCommand* temporary = new (std::nothrow) GCommand (category, name);
		if (!temporary)
			return kResultFailed;
		answer = temporary->execute (0);
		temporary->release ();
	}
	if (answer == 1)
		return kResultOk;
	return answer == -1 ? kResultFailed : kResultFalse;
}


// The command comes without title or key. For a name that exists already the existing command is
// used, and it becomes a fixed item as well.
tresult GCommandManager::PlugInterface::addCommand (const char8* category, const char8* name)
{
	GCommand* command = manager.addCommand (category, name, nullptr, UKeyCode ());
	if (!command)
		return kResultFalse;
	// Menus show it as a fixed item.
	command->setHideableFlag (false);
	return kResultOk;
}

tresult GCommandManager::PlugInterface::removeCommand (const char8* category, const char8* name)
{
	// Reports success also if there was no such command.
	manager.removeCommand (category, name);
	return kResultOk;
}

tresult GCommandManager::PlugInterface::addCommandHandler (ICommandTarget* target)
{
	GPlugCommandHandler* handler = new (std::nothrow) GPlugCommandHandler (target);
	if (!handler)
		return kResultFailed;
	// The reference from new stays with the list until removeCommandHandler or the manager's
	// destructor releases it.
	manager.handlers.append (handler);
	return kResultOk;
}

tresult GCommandManager::PlugInterface::removeCommandHandler (ICommandTarget* target)
{
	// The list holds wrappers, not the targets themselves, so the search compares the target
	// inside each. One wrapper goes per call: a target added twice has to be removed twice.
	for (int32 i = 0; i < manager.handlers.getCount (); i++)
	{
		CmObject* handler = manager.handlers.at (i);
		if (handler->isA ("GPlugCommandHandler") && static_cast<GPlugCommandHandler*> (handler)->getTarget () == target)
		{
			manager.handlers.removeAt (i);
			handler->release ();
			return kResultOk;
		}
	}
	return kResultFalse;
}

tresult GCommandManager::PlugInterface::executeCommand (const char8* category, const char8* name)
{
	// On the GUI thread the caller gets the command's real result. On other threads kResultOk says
	// nothing about how the command ends, since it runs later.
	if (isGuiThread ())
		return manager.executeByName (category, name);
	// The command may be gone before the message arrives: only the names
	// travel, and the GUI thread looks the command up when it executes.
	FMessage* message = new (std::nothrow) FMessage ("MenuSelect");
	if (!message)
		return kResultOk;
	String categoryText (category ? category : "");
	String nameText (name ? name : "");
	// The names travel as wide texts; handleMessage makes them narrow again before the lookup.
	categoryText.makeWide ();
	nameText.makeWide ();
	message->setString ("Category", categoryText.text16 ());
	message->setString ("Name", nameText.text16 ());
	// The messenger is handed the message together with its reference. Without a messenger it is
	// released here and the command does not run.
	if (gMessenger)
		gMessenger->post (static_cast<CmObject*> (&manager), message);
	else
		message->release ();
	return kResultOk;
}

// Uses the same fallback as executeByName, so a name that is not registered is asked through a
// temporary command and not simply denied.
tresult GCommandManager::PlugInterface::canExecuteCommand (const char8* category, const char8* name)
{
	bool can;
	if (GCommand* command = manager.findCommandAnywhere (category, name))
		can = command->canExecute (nullptr);
	else
	{
		GCommand* temporary = new (std::nothrow) GCommand (category, name);
		if (!temporary)
			return kResultFailed;
		can = temporary->canExecute (nullptr);
		temporary->release ();
	}
	return can ? kResultOk : kResultFalse;
}

// Indexes are positions in the manager's current lists. Removing a category or command shifts
// those behind it, so an index should not be kept across such a change.
int32 GCommandManager::PlugInterface::getCategoryCount ()
{
	return manager.categories.getCount ();
}

tresult GCommandManager::PlugInterface::getCategoryName (int32 categoryIndex, const char8** name)
{
	GCommandCategory* category = manager.getCategory (categoryIndex);
	if (!category || !name)
		return kInvalidArgument;
	*name = category->getName ().text8 ();
	return kResultOk;
}

int32 GCommandManager::PlugInterface::findCategoryIndex (const char8* name)
{
	for (int32 i = 0; i < manager.categories.getCount (); i++)
		if (sameText (static_cast<GCommandCategory*> (manager.categories.at (i))->getName (), name))
			return i;
	return -1;
}

tresult GCommandManager::PlugInterface::getCategoryTitle (int32 categoryIndex, const char8** title)
{
	GCommandCategory* category = manager.getCategory (categoryIndex);
	if (!category || !title)
		return kInvalidArgument;
	*title = narrowTitle (category->getTitle (), 0);
	return kResultOk;
}

int32 GCommandManager::PlugInterface::getCommandCount (int32 categoryIndex)
{
	GCommandCategory* category = manager.getCategory (categoryIndex);
	// -1 marks a bad index and so differs from 0, an existing category without commands.
	return category ? category->countCommands () : -1;
}

tresult GCommandManager::PlugInterface::getCommandName (int32 categoryIndex, int32 commandIndex, const char8** name)
{
	GCommand* command = commandAt (categoryIndex, commandIndex);
	if (!command || !name)
		return kInvalidArgument;
	*name = command->getName ().text8 ();
	return kResultOk;
}

tresult GCommandManager::PlugInterface::getCommandTitle (int32 categoryIndex, int32 commandIndex, const char8** title)
{
	GCommand* command = commandAt (categoryIndex, commandIndex);
	if (!command || !title)
		return kInvalidArgument;
	*title = narrowTitle (command->getTitle (), 1);
	return kResultOk;
}

int32 GCommandManager::PlugInterface::findCommandIndex (int32 categoryIndex, const char8* name)
{
	GCommandCategory* category = manager.getCategory (categoryIndex);
	if (!category || !name)
		return kInvalidArgument;
	for (int32 i = 0; i < category->countCommands (); i++)
		if (sameText (category->getCommand (i)->getName (), name))
			return i;
	return -1;
}

tresult GCommandManager::PlugInterface::getLastCommand (const char8** category, const char8** name)
{
	if (!category || !name)
		return kInvalidArgument;
	const GCommand& last = GCommand::getLastCommand ();
	*category = last.getCategory ().text8 ();
	*name = last.getName ().text8 ();
	// Both pointers have been set by now, whatever the result; kResultFalse tells that at least
	// one of the texts is empty.
	return isEmptyText (*category) || isEmptyText (*name) ? kResultFalse : kResultOk;
}

// The wide title needs no conversion, so unlike getCategoryTitle this does not use a shared
// buffer.
tresult GCommandManager::PlugInterface::getCategoryTitle16 (int32 categoryIndex, const char16** title)
{
	GCommandCategory* category = manager.getCategory (categoryIndex);
	if (!category || !title)
		return kInvalidArgument;
	*title = category->getTitle ().text16 ();
	return kResultOk;
}

tresult GCommandManager::PlugInterface::getCommandTitle16 (int32 categoryIndex, int32 commandIndex, const char16** title)
{
	GCommand* command = commandAt (categoryIndex, commandIndex);
	if (!command || !title)
		return kInvalidArgument;
	*title = command->getTitle ().text16 ();
	return kResultOk;
}

ICommandManager* GCommandManager::asCommandManager () const
{
	return plugInterface;
}

//------------------------------------------------------------------------------
// Storage
//------------------------------------------------------------------------------
bool GCommandManager::storeAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	// Commands with a group are written under the group's name.
	std::vector<std::pair<String, std::vector<GCommand*>>> entries;
	// Gathers the commands under their storage names in the order in which these first appear. A
	// group and a category of the same name share one entry, and restoreBindings finds the real
	// command again through findCommandAnywhere.
	for (int32 c = 0; c < categories.getCount (); c++)
	{
		auto* category = static_cast<GCommandCategory*> (categories.at (c));
		for (int32 i = 0; i < category->countCommands (); i++)
		{
			GCommand* command = category->getCommand (i);
			String key (command->getGroup ().isEmpty () ? category->getName () : command->getGroup ());
			key.makeNarrow ();
			auto entry = entries.begin ();
			while (entry != entries.end () && !sameText (entry->first, key.text8 ()))
				++entry;
			if (entry == entries.end ())
			{
				entries.emplace_back (key, std::vector<GCommand*> ());
				// Appending may move the vector's contents, which makes the old iterator invalid,
				// so it is taken anew.
				entry = entries.end () - 1;
			}
			entry->second.push_back (command);
		}
	}
	for (auto& entry : entries)
	{
		FAttributes* group = new (std::nothrow) FAttributes;
		if (!group)
			return false;
		group->setString8 ("Name", entry.first.text8 ());
		for (GCommand* command : entry.second)
		{
			// A command without a name could not be found again when the record is read.
			if (command->getName ().isEmpty ())
				continue;
			FAttributes* stored = new (std::nothrow) FAttributes;
			if (!stored)
				continue;
			stored->setString8 ("Name", command->getName ().text8 ());
			storeCommandKeys (command, stored);
			// The list takes over the record if it accepts it; otherwise the reference is still
			// ours to release.
			if (!group->addToSubList ("Commands", stored))
				stored->release ();
		}
		if (!attributes->addToSubList ("Categories", group))
			group->release ();
	}
	// This part holds the steps of the macros. Their keys are already written above, where "Macro"
	// is a category like the others.
	if (GCommandCategory* macros = areMacrosEnabled () ? findCategory ("Macro") : nullptr)
	{
		std::vector<GCommand*> list;
		for (int32 i = 0; i < macros->countCommands (); i++)
			list.push_back (macros->getCommand (i));
		storeMacros (attributes, list);
	}
	return !attributes->getTable ().isEmpty ();
}

void GCommandManager::storeCommandKeys (GCommand* command, FAttributes* record)
{
	if (!command || !record)
		return;
	std::vector<String> keys;
	BindingProbe probe (command->getCategory ().text8 (), command->getName ().text8 ());
	for (int32 i = keyCommands.indexOf (&probe); i >= 0 && i < keyCommands.getCount (); i++)
	{
		auto* binding = static_cast<GKeyCommand*> (keyCommands.at (i));
		if (!binding->isEqual (&probe))
			break;
		keys.emplace_back ();
		binding->getKey ().toString (keys.back (), false);
		keys.back ().makeWide ();
	}
	// One key is written as a plain text, several as a list. A command without keys writes no
	// "Key", and its bare record is what makes restoreBindings clear its keys.
	if (keys.size () == 1)
		record->setString16 ("Key", keys[0].text16 ());
	else
		for (String& key : keys)
			record->addToStringList ("Key", key.text16 (), true);
}

void GCommandManager::storeMacros (FAttributes* attributes, const std::vector<GCommand*>& macros)
{
	if (!attributes)
		return;
	for (GCommand* macro : macros)
	{
		if (!macro || macro->getName ().isEmpty () || !macro->isKindOf (GMacroCommand::classID ()))
			continue;
		FAttributes* stored = new (std::nothrow) FAttributes;
		if (!stored)
			continue;
		stored->setString8 ("Name", macro->getName ().text8 ());
		auto* steps = static_cast<GMacroCommand*> (macro);
		for (int32 s = 0; s < steps->countCommands (); s++)
		{
			GCommand* step = steps->getCommand (s);
			FAttributes* storedStep = new (std::nothrow) FAttributes;
			if (!storedStep)
				continue;
			// The group's name stands in for the category, as in storeAttributes; reading resolves
			// it with findCommandAnywhere.
			const String& category = step->getGroup ().isEmpty () ? step->getCategory () : step->getGroup ();
			storedStep->setString8 ("Category", category.text8 ());
			storedStep->setString8 ("Name", step->getName ().text8 ());
			if (!stored->addToSubList ("Commands", storedStep))
				storedStep->release ();
		}
		if (!attributes->addToSubList ("Macros", stored))
			stored->release ();
	}
}

bool GCommandManager::restoreAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	// Macros come before bindings: a macro must exist as a command when its key is read, or the
	// key would only be put on the pending list.
	if (areMacrosEnabled ())
		restoreMacros (attributes);
	restoreBindings (attributes);
	// Menus are brought up to date once, after macros and bindings are both in place.
	refreshMacroMenus ();
	refreshMenuShortcuts ();
	deferChange (1);
	return true;
}

bool GCommandManager::restoreMacros (FAttributes* attributes)
{
	// Holds a reference to each macro and to its record until the last loop has filled the macro
	// in.
	std::vector<std::pair<GMacroCommand*, FAttributes*>> restored;
	while (FAttributes* stored = attributes->getNextFromSubList ("Macros"))
	{
		const char8* name = stored->getString8Ptr ("Name");
		GMacroCommand* macro = nullptr;
		if (name)
		{
			String title (name);
			title.makeWide ();
			macro = new (std::nothrow) GMacroCommand (name, title.text16 ());
		}
		if (macro)
			restored.emplace_back (macro, stored);
		else
			stored->release ();
	}
	if (restored.empty ())
		return false;
	GCommandCategory* category = findCategory ("Macro");
	if (!category && addCategory ("Macro"))
		category = findCategory ("Macro");
	// Clears out all macros that are about to be replaced before the first new one is added.
	// Macros whose names are not among the stored ones stay.
	for (auto& [macro, stored] : restored)
	{
		if (category)
			if (GCommand* old = category->findCommand (macro->getName ().text8 ()))
			{
				// The macro replaced must not stay behind as a step of another.
				removeFromMacros (old);
				category->removeCommand (old);
			}
	}
	for (auto& [macro, stored] : restored)
	{
		if (category)
		{
			// The category takes over one reference, and the release at the end of this round
			// drops the other.
			macro->addRef ();
			category->addCommand (macro);
			// A step that would run its own macro, even through another, never ends.
			while (FAttributes* step = stored->getNextFromSubList ("Commands"))
			{
				const char8* stepCategory = step->getString8Ptr ("Category");
				const char8* stepName = step->getString8Ptr ("Name");
				if (stepCategory && stepName && GMacroCommand::isRecordable (stepCategory, stepName))
					if (GCommand* command = findCommandAnywhere (stepCategory, stepName))
						if (!GMacroCommand::runsMacro (command, macro))
							macro->appendCommand (command);
				step->release ();
			}
		}
		macro->release ();
		stored->release ();
	}
	return true;
}

void GCommandManager::restoreBindings (FAttributes* attributes)
{
	// Noted before the loop, which itself adds to the list. If bindings were already waiting from
	// an earlier load, the ones read here for unknown commands are ignored.
	bool pendingWasEmpty = pendingKeyCommands.isEmpty ();
	while (FAttributes* group = attributes->getNextFromSubList ("Categories"))
	{
		String groupName (group->getString8Ptr ("Name"));
		bool skip = group->getString8Ptr ("Name") == nullptr || (!areMacrosEnabled () && groupName == "Macro");
		while (FAttributes* stored = skip ? nullptr : group->getNextFromSubList ("Commands"))
		{
			String name (stored->getString8Ptr ("Name"));
			if (stored->getString8Ptr ("Name"))
			{
				name.makeNarrow ();
				groupName.makeNarrow ();
				// The stored name may be that of a group, so the binding below is made with the
				// category of the command that was found.
				GCommand* command = findCommandAnywhere (groupName.text8 (), name.text8 ());
				String category (command ? command->getCategory () : groupName);
				category.makeNarrow ();
				// The record replaces all keys of the command. It is cleared even if no key
				// follows, which is how a command that was stored without keys loses its defaults.
				if (command)
					removeKeyCommands (category.text8 (), name.text8 ());
				for (String& text : storedKeys (stored))
				{
					UKeyCode key;
					text.makeWide ();
					key.fromString (text.text16 (), false);
					// A text that names no key binds nothing.
					if (GKeyCommand::keyCode (key) == 0)
						continue;
					if (command)
					{
						// The key is taken from any other command that has it, so of two records
						// with the same key the later one wins.
						removeKeyCommandForKey (key);
						GKeyCommand* binding = new (std::nothrow) GKeyCommand (category.text8 (), name.text8 (), key);
						if (binding && !keyCommands.add (binding))
							binding->release ();
					}
					else if (pendingWasEmpty)
					{
						GKeyCommand* binding = new (std::nothrow) GKeyCommand (category.text8 (), name.text8 (), key);
						if (binding && !pendingKeyCommands.append (binding))
							binding->release ();
					}
				}
			}
			stored->release ();
		}
		group->release ();
	}
}

// Reads a number and then that many bindings. Bindings read before a failure stay in force.
bool GCommandManager::readFromStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	int32 count = 0;
	if (!stream || !stream->readInt32 (count))
		return false;
	for (int32 i = 0; i < count; i++)
	{
		GKeyCommand* binding = new (std::nothrow) GKeyCommand;
		if (!binding)
			return false;
		if (!binding->readFromStream (archive))
		{
			binding->release ();
			String text (translatedText ("Could not read keycommands"));
			UAlertController::showAlert (text.text16 (), 0, nullptr, nullptr, nullptr, nullptr);
			return false;
		}
		const char8* category = binding->getCategory ().text8 ();
		const char8* name = binding->getName ().text8 ();
		if (!findCommand (category, name))
		{
			// The command is not known yet, so its key waits for insertCommand. A record with an
			// empty key has nothing to wait for.
			if (binding->getCode () == 0 || !pendingKeyCommands.append (binding))
				binding->release ();
		}
		else if (binding->getCode () == 0)
		{
			// The command has no key.
			removeKeyCommands (category, name);
			binding->release ();
		}
		else
		{
			// The key read from the file takes the place of a binding of the same key to any
			// command.
			removeKeyCommandForKey (binding->getKey ());
			if (!keyCommands.add (binding))
				binding->release ();
		}
	}
	// Menus show a command's first key only. If one command's bindings are at 0 and 1 and the next
	// command's is at 2, the update runs for 0 and 2, and 1 is skipped as equal to the one before.
	GKeyCommand* previous = nullptr;
	for (int32 i = 0; i < keyCommands.getCount (); i++)
	{
		auto* binding = static_cast<GKeyCommand*> (keyCommands.at (i));
		if (previous && binding->isEqual (previous))
			continue;
		previous = binding;
		updateMenuShortcuts (findCommand (binding->getCategory ().text8 (), binding->getName ().text8 ()),
		                     binding->getKey ());
	}
	return archive.getError () == 0;
}

bool GCommandManager::writeToStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	if (!stream)
		return false;
	// Everything is collected first, because the number of records has to be written ahead of
	// them.
	CmLinkedList records;
	// With ownership 2 the list takes a reference of its own. The bindings can thus stay in the
	// array as well, and an empty one made below is released right after it is added.
	records.ownership = 2;
	for (int32 i = 0; i < keyCommands.getCount (); i++)
	{
		auto* binding = static_cast<GKeyCommand*> (keyCommands.at (i));
		// A binding whose command does not exist at present is left out.
		if (findCommand (binding->getCategory ().text8 (), binding->getName ().text8 ()))
			records.append (binding);
	}
	// A command without key is written with a zero key, so that reading it
	// back takes away the keys it was registered with.
	for (int32 c = 0; c < categories.getCount (); c++)
	{
		auto* category = static_cast<GCommandCategory*> (categories.at (c));
		for (int32 i = 0; i < category->countCommands (); i++)
		{
			GCommand* command = category->getCommand (i);
			if (hasKeyCommand (category->getName ().text8 (), command->getName ().text8 ()))
				continue;
			GKeyCommand* none =
			    new (std::nothrow) GKeyCommand (category->getName ().text8 (), command->getName ().text8 (), UKeyCode ());
			if (none)
			{
				records.append (none);
				none->release ();
			}
		}
	}
	if (!stream->writeInt32 (records.getCount ()))
		return false;
	for (int32 i = 0; i < records.getCount (); i++)
		if (!records.at (i)->writeToStream (archive))
			return false;
	return archive.getError () == 0;
}

CmObject* GCommandManager::clone ()
{
	auto* copy = new (std::nothrow) GCommandManager;
	if (!copy)
		return nullptr;
	copy->categories = categories;
	copy->groups = groups;
	copy->macroMenus = macroMenus;
	copy->keyCommands = keyCommands;
	copy->pendingKeyCommands = pendingKeyCommands;
	// The original does not become a handler of its copy, or messages to the copy would be
	// answered by the original.
	for (int32 i = 0; i < handlers.getCount (); i++)
		if (handlers.at (i) != this)
		{
			copy->addHandler (handlers.at (i));
			// Each manager releases the component handlers it holds.
			if (handlers.at (i)->isA ("GPlugCommandHandler"))
				handlers.at (i)->addRef ();
		}
	copy->flags = flags;
	return copy;
}

bool GCommandManager::saveKeyCommands (int32* systemError, bool tellFailure)
{
	int32 error = 0;
	if (saveObjectToXmlFile (u"Key Commands", "KeyCommands", this, false, &error))
		return true;
	// Written on failure only, so a caller who reads it has to set it to a value beforehand.
	if (systemError)
		*systemError = error;
	if (tellFailure)
		alertAttributeFileSaveFailure (u"Key Commands", error);
	return false;
}

void GCommandManager::loadKeyCommands ()
{
	GCommandManager* manager = instance ();
	if (!manager || !manager->isPersistent ())
		return;
	// The binary file is opened only when loading the XML file has not succeeded.
	if (loadObjectFromXmlFile (u"Key Commands", "KeyCommands", manager))
		return;
	if (!nativeFileSystem)
		return;
	FNPath path (u"Key Commands.bin", FNPath::kApplicationFolder, FPath::kFile, nullptr, false);
	FStream* stream = nativeFileSystem->openStream (&path, kOpenRead, nullptr);
	if (!stream)
		return;
	bool read;
	{
		// The block ends the archive's life before the stream it works on is closed.
		CmOffsetArchive archive (stream, false, nullptr);
		read = manager->readFromStream (archive);
	}
	nativeFileSystem->closeStream (stream);
	// A file that cannot be read would show its message at every start.
	if (!read)
		nativeFileSystem->deleteFile (&path);
}

void GCommandManager::storeKeyCommands ()
{
	GCommandManager* manager = instance ();
	// Told when the user saves them, on the editor's OK; not with the settings.
	if (manager && manager->isPersistent ())
		manager->saveKeyCommands ();
}
