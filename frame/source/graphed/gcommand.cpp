/*
 * Turns a user's choice of a command into a GAction built from the command's category and name;
 * execute performs it, or posts it to the command manager while the controller is sending idle,
 * and canExecute only asks whether it could be done. A macro holds borrowed pointers to registered
 * commands and runs them in order inside one recorded group, while a category owns its commands
 * through its list. The last executed command is kept as a copy, so it stays usable after the
 * command itself has been removed. Name comparisons go through strcmp on the narrow texts and are
 * therefore exact and case-sensitive.
 */
#include "graphed/gcommand.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "graphed/gaction.h"
#include "graphed/gactionprocessor.h"
#include "graphed/gcommandmanager.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/uieventrecorder.h"
#include "gui/app/uvalue.h"
#include "gui/utranslator.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Casting to CmObject first fixes the base through which the FUnknown pointer is taken; a failed
// allocation gives null.
template <class T>
FUnknown* create ()
{
	return static_cast<CmObject*> (new (std::nothrow) T);
}

// Null on either side counts as the empty text, so a command without a name matches both null and
// "".
bool textIs (const String& text, const char8* expected)
{
	const char8* own = text.text8 ();
	return std::strcmp (own ? own : "", expected ? expected : "") == 0;
}

int32 compareTexts (const String& a, const String& b)
{
	const char8* x = a.text8 ();
	const char8* y = b.text8 ();
	return std::strcmp (x ? x : "", y ? y : "");
}

// The translation of a narrow text.
String translated (const char8* text)
{
	// The table looks up 16-bit text, so the narrow key is widened before it is read.
	String key (text ? text : "");
	key.makeWide ();
	return String (FTranslationTable::lookup (key.text16 ()));
}

GCommand& lastCommand ()
{
	// Constructed on the first call and empty until setLastCommand stores a copy.
	static GCommand theLastCommand;
	return theLastCommand;
}

} // namespace

MetaClass GCommand::metaClass ("GCommand", &create<GCommand>, nullptr, &CmObject::metaClass);
MetaClass GMacroCommand::metaClass ("GMacroCommand", &create<GMacroCommand>, nullptr, &GCommand::metaClass);
MetaClass GCommandCategory::metaClass ("GCommandCategory", &create<GCommandCategory>, nullptr, &CmObject::metaClass);

//------------------------------------------------------------------------------
// GCommand
//------------------------------------------------------------------------------
GCommand::GCommand () : category (""), name (""), group ("")
{}

GCommand::GCommand (const char8* category, const char8* name, const char16* title, const UKeyCode& key,
                    const char8* group)
: category (category ? category : ""), name (name ? name : ""), group (group ? group : "")
{
	// Inside the body title and name mean the parameters, hence this->title for the member and the
	// null checks. With a null title and the name "Save", the title becomes the translation of
	// "Save"; with neither it stays empty.
	if (title && *title)
		this->title.assign (title);
	else if (name && *name)
		this->title = translated (name);
	addDefaultKey (key);
}

// The base is built fresh instead of copied, so the new object starts with its own base state; the
// assignment then brings over the command's fields.
GCommand::GCommand (const GCommand& other) : CmObject ()
{
	*this = other;
}

GCommand::~GCommand ()
{}

// Leaves the CmObject part of the target alone, so an assigned command keeps its own identity and
// references.
GCommand& GCommand::operator= (const GCommand& other)
{
	if (this != &other)
	{
		category = other.category;
		name = other.name;
		title = other.title;
		group = other.group;
		description = other.description;
		defaultKeys = other.defaultKeys;
		flags = other.flags;
	}
	return *this;
}

void GCommand::setName (const char8* text)
{
	name.assign (text ? text : "");
}

void GCommand::setTitle (const char16* text)
{
	title.assign (text ? text : u"");
}

void GCommand::setDescription (const char16* text)
{
	description.assign (text ? text : u"");
}

// Duplicates are not filtered: adding the same key twice stores it twice.
void GCommand::addDefaultKey (const UKeyCode& key)
{
	if (key.toInt () != 0)
		defaultKeys.push_back (key);
}

void GCommand::removeDefaultKey (const UKeyCode& key)
{
	for (auto it = defaultKeys.begin (); it != defaultKeys.end (); ++it)
		if (it->toInt () == key.toInt ())
		{
			defaultKeys.erase (it);
			// Leaving at once matters, because the erase has invalidated the loop's iterator.
			return;
		}
}

void GCommand::setShownFlag (bool state)
{
	flags = state ? (flags | kShown) : (flags & ~kShown);
}

void GCommand::setHideableFlag (bool state)
{
	flags = state ? (flags | kHideable) : (flags & ~kHideable);
}

void GCommand::setShown (bool shown)
{
	// For a command that is not hideable, setShown (false) evaluates to setShownFlag (true), so
	// the command also becomes visible again if its flag had been cleared.
	setShownFlag (shown || !isHideable ());
}

int32 GCommand::compare (CmObject* other)
{
	if (!other || !other->isKindOf (classID ()))
		return CmObject::compare (other);
	return compareTexts (name, static_cast<GCommand*> (other)->name);
}

// The message code is not looked at: whatever a value reports, the command runs if the value is
// on. As execute is virtual, a macro runs its steps.
void GCommand::objectChanged (CmObject* changedObject, int32 message)
{
	if (changedObject && changedObject->isKindOf ("UValue") &&
	    static_cast<UValue*> (changedObject)->hasOptionBits (UValue::kOn))
		execute (0);
}

// The answer of execute is dropped, since 1 here only says that the message was handled. For
// "MenuCanSelect" the refusal is -1, which keeps it apart from the 0 for messages not known here.
int32 GCommand::handleMessage (FMessage* message)
{
	if (!message)
		return 0;
	if (message->isMessage ("MenuSelect"))
	{
		execute (static_cast<int32> (message->getInt64 ("Key")));
		return 1;
	}
	if (message->isMessage ("MenuCanSelect"))
		return canExecute (message) ? 1 : -1;
	return 0;
}

CmObject* GCommand::clone ()
{
	return new (std::nothrow) GCommand (*this);
}

int32 GCommand::execute (int32 keyCode)
{
	// This comes before the shown check, so a hidden command still becomes the last command. "Key
	// Commands" is left out, so opening the key dialog keeps the command used before it.
	if (!(textIs (category, "File") && textIs (name, "Key Commands")))
		setLastCommand (this);
	if (!isShown ())
		return -1;
	// The listener hears of the command before the action runs, and so whatever the outcome.
	if (IUIEditListener* sink = UIEventRecorder::editSink)
		sink->onCommand (category.text8 (), name.text8 (), title.text16 ());

	GAction* action = new (std::nothrow) GAction (category.text8 (), name.text8 ());
	if (!action)
		return -1;
	// An untitled command lends its name as the title. The temporary String lives until the end of
	// this statement, long enough for the call to read its text.
	action->setTitle (title.isEmpty () ? String (name).text16 () : title.text16 ());
	if (keyCode != 0)
		action->setKeyCommand (keyCode);

	// An action performed from within the idle delivery could open windows or
	// run modal loops there; the manager performs it once the message arrives.
	GCommandManager* manager = GCommandManager::instance ();
	if (gController && gController->isSendingIdle () && gMessenger && manager)
	{
		// If the message cannot be allocated, control falls through and the action is performed
		// right away.
		FMessage* message = new (std::nothrow) FMessage ("PerformAction");
		if (message)
		{
			// The action is not released on this path: its reference goes along with the message.
			message->setObject ("Action", action, true);
			gMessenger->post (static_cast<CmObject*> (manager), message);
			return 1;
		}
	}
	int32 answer = action->perform (true);
	action->release ();
	return answer;
}

// Builds the same kind of action as execute but performs it with false, which only asks. Both 0
// (nobody takes it) and -1 (refused) come out as false.
bool GCommand::canExecute (FMessage* message)
{
	GAction* action = new (std::nothrow) GAction (category.text8 (), name.text8 ());
	if (!action)
		return false;
	// The menu item stays the message's object; the action only borrows it and is released before
	// this method returns.
	if (CmObject* item = message ? message->getObject ("MenuItem") : nullptr)
		action->setObject ("CommandMenuItem", item, false);
	bool can = action->perform (false) > 0;
	action->release ();
	return can;
}

bool GCommand::isHideable ()
{
	// Names must match to the letter: "PageSetup" has no space while "Save As" has one. A command
	// "File"/"Save" is therefore not hideable even when its flag is set.
	static const char8* const kStandard[][2] = {
	    {"File", "PageSetup"}, {"File", "Print"},     {"File", "Close"},       {"File", "New"},
	    {"File", "Open"},      {"File", "Save"},      {"File", "Save As"},     {"File", "Revert"},
	    {"File", "Preferences"}, {"File", "Key Commands"}, {"File", "Quit"},  {"Edit", "Undo"},
	    {"Edit", "Redo"},      {"Edit", "Cut"},       {"Edit", "Copy"},        {"Edit", "Paste"}};
	if (!hasHideableFlag ())
		return false;
	for (const auto& standard : kStandard)
		if (textIs (category, standard[0]) && textIs (name, standard[1]))
			return false;
	return true;
}

const GCommand& GCommand::getLastCommand ()
{
	return lastCommand ();
}

// Null keeps the previous copy. Passing the stored command itself is harmless, because the
// assignment checks for itself.
void GCommand::setLastCommand (const GCommand* command)
{
	if (command)
		lastCommand () = *command;
}

//------------------------------------------------------------------------------
// GMacroCommand
//------------------------------------------------------------------------------
GMacroCommand::GMacroCommand () : GCommand ("Macro", nullptr)
{}

GMacroCommand::GMacroCommand (const char8* name, const char16* title) : GCommand ("Macro", name, title)
{}

GMacroCommand::GMacroCommand (const GMacroCommand& other) : GCommand (other), commands (other.commands)
{}

GMacroCommand::~GMacroCommand ()
{}

CmObject* GMacroCommand::clone ()
{
	return new (std::nothrow) GMacroCommand (*this);
}

// Does not go through GCommand::execute for the macro itself, so the macro does not become the
// last command; the steps it runs do. The modal window and empty checks come first, so an early
// return leaves neither a group open nor mouse tracking changed.
int32 GMacroCommand::execute (int32 keyCode)
{
	if (gDesktop && gDesktop->findWindowByType (UWindow::kModal))
		return 0;
	if (commands.isEmpty ())
		return 0;
	bool grouped = GActionProcessor::beginGroupRecording ();
	bool tracking = gController ? gController->setMouseTracking (true) : false;
	int32 answer = 0;
	// The count is read again on each turn, so the bound follows a list that changes while a step
	// runs.
	for (int32 i = 0; i < commands.getCount (); i++)
	{
		auto* step = static_cast<GCommand*> (commands.at (i));
		answer = step->execute (keyCode);
		// Only -1 ends the macro; a step that nobody took (0) does not. With answers 1, 0, -1 the
		// third step is the last to run. Leaving by break still restores the tracking and closes
		// the group below.
		if (answer == -1)
			break;
		// The effects of one step settle before the next begins.
		if (gController)
			gController->onIdle (true);
	}
	if (gController)
		gController->setMouseTracking (tracking);
	if (grouped)
	{
		// An untitled macro takes over its name as title for good here, since the recorded group
		// needs a text.
		if (getTitle ().isEmpty ())
			setTitle (String (getName ()).text16 ());
		// A recorded group counts as success even if a later step refused: answers 1 then -1 give
		// 1 when the group was recorded.
		if (GActionProcessor::endGroupRecording (getTitle ().text16 ()))
			return 1;
	}
	return answer;
}

// Only the first step is asked, and without the message, so the macro's menu item does not reach
// the step's action. getCommand gives null for an empty macro, which yields false.
bool GMacroCommand::canExecute (FMessage* message)
{
	GCommand* first = getCommand (0);
	return first && first->canExecute (nullptr);
}

GCommand* GMacroCommand::addCommand (const char8* category, const char8* name, const char16* title)
{
	GCommandManager* manager = GCommandManager::instance ();
	// The new command gets an empty key; if there is no manager, the null pointer is ignored by
	// appendCommand.
	GCommand* command = manager ? manager->addCommand (category, name, title, UKeyCode (), nullptr) : nullptr;
	appendCommand (command);
	return command;
}

void GMacroCommand::removeCommand (const char8* category, const char8* name)
{
	GCommandManager* manager = GCommandManager::instance ();
	if (GCommand* command = manager ? manager->findCommand (category, name) : nullptr)
		commands.removeIdentical (command);
}

void GMacroCommand::appendCommand (GCommand* command)
{
	if (command)
		commands.append (command);
}

void GMacroCommand::insertCommand (GCommand* command, int32 index)
{
	if (!command)
		return;
	// An index equal to the count also lands here, which means behind the last step.
	if (index < 0 || index >= commands.getCount ())
	{
		commands.append (command);
		return;
	}
	// The list's insertAt places by the object at index, which a step that
	// stands twice in the macro would misplace: rebuild in order instead.
	std::vector<CmObject*> steps;
	for (int32 i = 0; i < commands.getCount (); i++)
		steps.push_back (commands.at (i));
	// With the steps A, B, A and index 2, inserting C gives A, B, C, A.
	steps.insert (steps.begin () + index, command);
	commands.removeAll ();
	for (CmObject* step : steps)
		commands.append (step);
}

bool GMacroCommand::containsCommand (GCommand* command) const
{
	return command && commands.containsIdentical (command);
}

void GMacroCommand::removeCommand (GCommand* command)
{
	// Repeats until the list no longer finds the command, because a macro may hold the same step
	// several times.
	while (command && commands.removeIdentical (command))
		;
}

GCommand* GMacroCommand::getCommand (int32 index) const
{
	return static_cast<GCommand*> (commands.at (index));
}

bool GMacroCommand::isRecordable (const char8* category, const char8* name)
{
	if (!category || std::strcmp (category, "Edit") != 0 || !name)
		return true;
	return std::strcmp (name, "Undo") != 0 && std::strcmp (name, "Redo") != 0;
}

namespace {

// Searches depth first. The seen list is shared by all branches and ends the recursion when macros
// contain each other: if A holds B and B holds A, a search for C visits A and B once and answers
// false. The identity test comes first, so a macro counts as running itself.
bool runsMacroBelow (GCommand* command, GMacroCommand* macro, std::vector<GCommand*>& seen)
{
	if (command == macro)
		return true;
	if (!command || !command->isKindOf (GMacroCommand::classID ()))
		return false;
	if (std::find (seen.begin (), seen.end (), command) != seen.end ())
		return false;
	seen.push_back (command);
	auto* steps = static_cast<GMacroCommand*> (command);
	for (int32 i = 0; i < steps->countCommands (); i++)
		if (runsMacroBelow (steps->getCommand (i), macro, seen))
			return true;
	return false;
}

} // namespace

bool GMacroCommand::runsMacro (GCommand* command, GMacroCommand* macro)
{
	std::vector<GCommand*> seen;
	return runsMacroBelow (command, macro, seen);
}

//------------------------------------------------------------------------------
// GCommandCategory
//------------------------------------------------------------------------------
GCommandCategory::GCommandCategory () : name ("")
{
	// Makes the list own its commands; addCommand and removeCommand rely on it for the references.
	commands.ownership = 1;
}

GCommandCategory::GCommandCategory (const char8* name) : name (name ? name : ""), title (translated (name))
{
	commands.ownership = 1;
}

GCommandCategory::~GCommandCategory ()
{}

int32 GCommandCategory::compare (CmObject* other)
{
	if (!other || !other->isKindOf (classID ()))
		return CmObject::compare (other);
	return compareTexts (name, static_cast<GCommandCategory*> (other)->name);
}

// A deep copy: each command is cloned through its virtual clone, so macros stay macros. The title
// is translated anew from the name, and commands that could not be cloned are left out.
CmObject* GCommandCategory::clone ()
{
	auto* copy = new (std::nothrow) GCommandCategory (name.text8 ());
	if (copy)
		for (int32 i = 0; i < commands.getCount (); i++)
			if (CmObject* command = commands.at (i)->clone ())
				copy->addCommand (static_cast<GCommand*> (command));
	return copy;
}

void GCommandCategory::addCommand (GCommand* command)
{
	// When the list does not accept the command, the reference is released here, so the caller has
	// given it up in both cases.
	if (command && !commands.append (command))
		command->release ();
}

void GCommandCategory::removeCommand (GCommand* command)
{
	commands.removeIdentical (command);
}

GCommand* GCommandCategory::getCommand (int32 index) const
{
	return static_cast<GCommand*> (commands.at (index));
}

// A linear search in registration order; a null name finds the first command whose name is empty.
GCommand* GCommandCategory::findCommand (const char8* commandName) const
{
	for (int32 i = 0; i < commands.getCount (); i++)
	{
		auto* command = static_cast<GCommand*> (commands.at (i));
		if (textIs (command->getName (), commandName))
			return command;
	}
	return nullptr;
}
