/*
 * Runs a list of operations as one undoable step and rolls back the completed ones when a later
 * one fails. Each operation has its own state, and the action keeps a second one that gates the
 * calls: execute does work only from kReady, undo from kExecuted and redo from kUndone. The first
 * operation added supplies the starting state, after which a processor can drive the action.
 * Arguments live apart from the operations, in a table made on the first store. A request takes
 * another path: the action is wrapped in a message for the one command target that the whole
 * process shares.
 */
#include "graphed/gaction.h"

#include "base/fattributetable.h"
#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "graphed/gactionnode.h"
#include "graphed/gactionprocessor.h"

#include <new>

// constinit forces initialisation before any dynamic initialiser runs, so static constructors in
// other files can already compare against this identifier.
constinit const FUID IActionTarget::iid (0x6E73F99C, 0xCFCD4069, 0x82DAA0D1, 0x0C56795D);

MetaClass GActionTarget::metaClass ("GActionTarget", nullptr, nullptr, &CmObject::metaClass);
MetaClass GAction::metaClass ("GAction", nullptr, nullptr, &CmObject::metaClass);

namespace {

IActionCommandTarget* theCommandTarget = nullptr;

} // namespace

//------------------------------------------------------------------------------
// GActionTarget
//------------------------------------------------------------------------------
GActionTarget::GActionTarget () : state (kReady)
{}

GActionTarget::~GActionTarget ()
{}

tresult GActionTarget::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IActionTarget::iid == iid)
	{
		// The caller receives a counted reference. The cast matters because the class has two
		// bases, and its IActionTarget part may lie at a different address than the object itself.
		addRef ();
		*obj = static_cast<IActionTarget*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

// Overrides the counting of both bases at once, so references taken through IActionTarget and
// through CmObject reach the same FObject counter.
uint32 GActionTarget::addRef ()
{
	return FObject::addRef ();
}

uint32 GActionTarget::release ()
{
	return FObject::release ();
}

void GActionTarget::setState (int32 newState)
{
	state = newState;
}

bool GActionTarget::perform (int32 mode)
{
	bool done = false;
	switch (mode)
	{
	case kDo:
		// A subclass may set kNothingToUndo inside execute. That state must survive here, because
		// GAction::execute reads it afterwards to decide which operations to drop.
		if ((done = execute ()) && state != kNothingToUndo)
			setState (kExecuted);
		break;
	case kUndo:
		if ((done = undo ()))
			setState (kUndone);
		break;
	case kRedo:
		if ((done = redo ()))
			setState (kExecuted);
		break;
	default:
		break;
	}
	// An unknown mode ends here too, since done is still false. A failed undo or redo also makes
	// the operation kNotUsable, not only a failed execute.
	if (!done)
		setState (kNotUsable);
	return done;
}

int32 GActionTarget::getState ()
{
	return state;
}

bool GActionTarget::getDescription (String& /*text*/)
{
	return false;
}

// With this default, GAction::merge fails at the operation and the two actions stay separate; a
// subclass must override it to take part in merging.
bool GActionTarget::merge (IActionTarget* /*other*/)
{
	return false;
}

void GActionTarget::unmerge (IActionTarget* /*other*/)
{}

// Puts the operation object itself to the filter. An operation that should be selected by the
// objects it changes has to override this.
bool GActionTarget::accept (IActionFilter* filter, int32 /*mode*/, GActionTargetList* /*list*/)
{
	return filter && filter->accept (this);
}

bool GActionTarget::perform (const char16* title, GActionProcessorBase* processor)
{
	if (!processor)
		processor = GActionProcessorBase::getMain ();
	if (!processor)
		return false;
	GAction* action = new (std::nothrow) GAction ();
	if (!action)
		return false;
	action->addOperation (static_cast<IActionTarget*> (this), true);
	bool performed = processor->performAction (action, title);
	// Gives up the builder's reference. If nobody else kept the action, it is destroyed here and
	// releases the reference it added to this operation.
	action->release ();
	return performed;
}

//------------------------------------------------------------------------------
// GAction: construction and identity
//------------------------------------------------------------------------------
GAction::GAction (const char8* category, const char8* name)
: operations (0, 10)
, state (IActionTarget::kNotUsable)
, category (category ? category : "")
, name (name ? name : "")
, arguments (nullptr)
, node (nullptr)
{}

GAction::GAction (const GAction& other)
: CmObject ()
, operations (0, 10)
, state (other.state)
, category (other.category.text8 ())
, name (other.name.text8 ())
, arguments (nullptr)
, time (other.time)
, node (nullptr)
{
	title.assign (other.title);
	for (int32 i = 0; i < other.operations.getCount (); i++)
	{
		// The reference is added only after the list has taken the pointer, so the destructor's
		// releases match the stored entries exactly.
		IActionTarget* operation = other.operations.at (i);
		if (operations.add (operation))
			operation->addRef ();
	}
	if (other.arguments)
		arguments = new (std::nothrow) FSortedAttributeTable (*other.arguments);
}

GAction::~GAction ()
{
	delete arguments;
	for (int32 i = 0; i < operations.getCount (); i++)
		operations.at (i)->release ();
	operations.removeAll ();
}

CmObject* GAction::clone ()
{
	return new (std::nothrow) GAction (*this);
}

void GAction::setCategory (const char8* text)
{
	category.assign (text ? text : "");
}

void GAction::setName (const char8* text)
{
	name.assign (text ? text : "");
}

void GAction::setTitle (const char16* text)
{
	title.assign (text ? text : u"");
}

void GAction::addOperation (IActionTarget* operation, bool shared)
{
	if (!operation)
		return;
	// Later operations leave the state alone: an action begun with a kReady operation stays kReady
	// whatever state the second one is in.
	if (operations.getCount () == 0)
		state = operation->getState ();
	if (!operations.add (operation))
	{
		// A failed add uses up an unshared reference too, so the caller must not release it after
		// this call in either case.
		if (!shared)
			operation->release ();
		return;
	}
	if (shared)
		operation->addRef ();
}

IActionTarget* GAction::getOperation (int32 index) const
{
	if (index < 0 || index >= operations.getCount ())
		return nullptr;
	return operations.at (index);
}

bool GAction::hasOperation (IActionTarget* operation) const
{
	for (int32 i = 0; i < operations.getCount (); i++)
		if (operations.at (i) == operation)
			return true;
	return false;
}

int32 GAction::countSuccessors () const
{
	return node ? node->countChildren () : 0;
}

GAction* GAction::getPredecessor () const
{
	if (!node || !node->getParent ())
		return nullptr;
	return node->getParent ()->getAction ();
}

void GAction::setTimeNow ()
{
	time.setNow ();
}

//------------------------------------------------------------------------------
// GAction: doing and undoing
//------------------------------------------------------------------------------
void GAction::removeOperations (GActionTargetList& remove)
{
	for (int32 i = 0; i < remove.getCount (); i++)
	{
		// Each entry of the list takes out one occurrence, so an operation added twice needs two
		// entries. The release gives back the action's reference and may destroy the operation.
		IActionTarget* operation = remove.at (i);
		for (int32 at = 0; at < operations.getCount (); at++)
			if (operations.at (at) == operation)
			{
				operations.removeAt (at);
				operation->release ();
				break;
			}
	}
}

bool GAction::execute ()
{
	int32 count = operations.getCount ();
	// A new action without operations (state 4) ends as one that holds
	// nothing to record, as one whose operations all finished does.
	if (count == 0 && (state == IActionTarget::kReady || state == IActionTarget::kNotUsable))
	{
		state = IActionTarget::kNothingToUndo;
		return false;
	}
	if (state != IActionTarget::kReady)
		return false;
	GActionTargetList finished (0, 10);  // done with nothing to undo: dropped afterwards
	for (int32 i = 0; i < count; i++)
	{
		IActionTarget* operation = operations.at (i);
		if (!operation->perform (IActionTarget::kDo))
		{
			// The roll-back goes from the last completed operation to the first. If index 2 fails,
			// operations 1 and 0 are undone in that order, and 2 is left out because it did not
			// complete.
			state = IActionTarget::kNotUsable;
			for (int32 back = i - 1; back >= 0; back--)
				operations.at (back)->perform (IActionTarget::kUndo);
			break;
		}
		if (operation->getState () == IActionTarget::kNothingToUndo)
			finished.add (operation);
	}
	if (state != IActionTarget::kNotUsable)
		state = IActionTarget::kExecuted;
	// Removal waits until the loop is over, because taking entries out earlier would shift the
	// indexes that both the loop and the roll-back use.
	removeOperations (finished);
	// Once every operation has been dropped there is no step left to undo. The answer is false, as
	// it is for a failure, so callers tell the two apart by kNothingToUndo against kNotUsable.
	if (operations.getCount () == 0)
		state = IActionTarget::kNothingToUndo;
	return state == IActionTarget::kExecuted;
}

bool GAction::undo ()
{
	if (state != IActionTarget::kExecuted)
		return false;
	int32 count = operations.getCount ();
	for (int32 i = count - 1; i >= 0; i--)
		if (!operations.at (i)->perform (IActionTarget::kUndo))
		{
			// Restores what was already undone, in forward order. With three operations and a
			// failure at index 1, operation 2 is redone, operation 0 was never touched and the
			// action stays kExecuted.
			for (int32 again = i + 1; again < count; again++)
				operations.at (again)->perform (IActionTarget::kRedo);
			return false;
		}
	state = IActionTarget::kUndone;
	return true;
}

bool GAction::redo ()
{
	if (state != IActionTarget::kUndone)
		return false;
	int32 count = operations.getCount ();
	for (int32 i = 0; i < count; i++)
		if (!operations.at (i)->perform (IActionTarget::kRedo))
		{
			// Mirrors undo: a failure at index 2 undoes 1 and then 0, and the action stays
			// kUndone.
			for (int32 back = i - 1; back >= 0; back--)
				operations.at (back)->perform (IActionTarget::kUndo);
			return false;
		}
	state = IActionTarget::kExecuted;
	return true;
}

bool GAction::merge (GAction* next)
{
	// Operations are paired by index, so the counts must agree. Two actions without operations
	// pass this test and merge successfully.
	if (!next || next->operations.getCount () != operations.getCount ())
		return false;
	for (int32 i = 0; i < operations.getCount (); i++)
		if (!operations.at (i)->merge (next->operations.at (i)))
		{
			// Takes the merges back last first. The pair that failed is skipped, as it was not
			// merged.
			for (int32 back = i - 1; back >= 0; back--)
				operations.at (back)->unmerge (next->operations.at (back));
			return false;
		}
	return true;
}

bool GAction::absorb (GAction* other)
{
	// Null and the action itself count as success with nothing moved. Absorbing itself would
	// append to the list being walked, whose count is read anew on each pass, so the loop would
	// keep chasing its own end.
	if (!other || other == this)
		return true;
	for (int32 i = 0; i < other->operations.getCount (); i++)
	{
		IActionTarget* operation = other->operations.at (i);
		// The reference moves with the operation.
		if (!operations.add (operation))
			operation->release ();
	}
	// Empties the list without releasing, since the references now belong to this action.
	// Otherwise the other action's destructor would release them a second time.
	other->operations.removeAll ();
	state = other->state;
	return true;
}

// Mode 0 answers true when the filter accepts the action or one of its operations. Mode 1 answers
// true when the action is accepted as a whole, with nothing taken out, or when extraction emptied
// it. Other modes call accept on each operation for its effects and then answer false.
bool GAction::filter (IActionFilter* filter, int32 mode, GActionTargetList* list)
{
	if (!filter)
		return false;
	if (filter->accept (this))
		return true;
	int32 count = operations.getCount ();
	if (mode == 0)
	{
		for (int32 i = 0; i < count; i++)
			if (operations.at (i)->accept (filter, mode, list))
				return true;
		return false;
	}
	if (mode != 1)
	{
		for (int32 i = 0; i < count; i++)
			operations.at (i)->accept (filter, mode, list);
		return false;
	}
	GActionTargetList extracted (0, 10);
	for (int32 i = 0; i < count; i++)
	{
		IActionTarget* operation = operations.at (i);
		if (!operation->accept (filter, mode, list))
			continue;
		// The list needs a reference of its own, because removeOperations gives up the action's
		// below. The extracted array only borrows its pointers.
		if (list && list->add (operation))
			operation->addRef ();
		extracted.add (operation);
	}
	removeOperations (extracted);
	if (extracted.getCount () > 0 && operations.getCount () == 0)
	{
		state = IActionTarget::kNotUsable;
		return true;
	}
	return false;
}

//------------------------------------------------------------------------------
// GAction: arguments
//------------------------------------------------------------------------------
FSortedAttributeTable* GAction::getArguments ()
{
	if (!arguments)
		arguments = new (std::nothrow) FSortedAttributeTable ();
	return arguments;
}

bool GAction::setObject (const char8* name, CmObject* object, bool adopt)
{
	FSortedAttributeTable* table = getArguments ();
	if (!table)
		return false;
	// The table adds a reference of its own, so an adopted object gives the
	// caller's back once it is stored.
	bool stored = table->setObject (name, object, adopt ? FSortedAttributeTable::kShare : FSortedAttributeTable::kPointOnly);
	if (stored && adopt && object)
		object->release ();
	return stored;
}

CmObject* GAction::getObject (const char8* name) const
{
	return arguments ? arguments->getObjectOfClass (name) : nullptr;
}

bool GAction::setInt (const char8* name, int64 value)
{
	FSortedAttributeTable* table = getArguments ();
	return table && table->setInt (name, value);
}

int64 GAction::getInt (const char8* name) const
{
	return arguments ? arguments->getInt64 (name) : 0;
}

bool GAction::setFloat (const char8* name, double value)
{
	FSortedAttributeTable* table = getArguments ();
	return table && table->setFloat (name, value);
}

double GAction::getFloat (const char8* name) const
{
	return arguments ? arguments->getFloat (name) : 0.0;
}

bool GAction::setString (const char8* name, const char16* text)
{
	FSortedAttributeTable* table = getArguments ();
	return table && table->setString16 (name, text, false);
}

const char16* GAction::getString (const char8* name) const
{
	return arguments ? arguments->getString16 (name) : nullptr;
}

bool GAction::setId (const char8* name, int32 id)
{
	FSortedAttributeTable* table = getArguments ();
	return table && table->setId (name, static_cast<uint32> (id));
}

int64 GAction::getId (const char8* name) const
{
	// The narrowing cast restores the sign: an id of -1 goes in as 4294967295 and comes back as
	// -1.
	return arguments ? static_cast<int32> (arguments->getId (name)) : 0;
}

bool GAction::removeAttribute (const char8* name)
{
	return arguments && arguments->remove (name);
}

void GAction::clearArguments ()
{
	if (arguments)
		arguments->removeAll ();
}

void GAction::setKeyCommand (int32 code)
{
	setInt (kKeyCommand, static_cast<int64> (static_cast<uint32> (code)));
}

int32 GAction::getKeyCommand () const
{
	return static_cast<int32> (static_cast<uint32> (getInt (kKeyCommand)));
}

bool GAction::getDescription (String& text) const
{
	if (const char16* stored = getString (kDescriptionID))
	{
		text.assign (stored);
		return true;
	}
	text.assign (u"");
	bool found = false;
	for (int32 i = 0; i < operations.getCount (); i++)
	{
		String part;
		if (!operations.at (i)->getDescription (part))
			continue;
		if (text.isEmpty ())
			text.assign (part);
		else
			text.append (u", ").append (part);
		found = true;
		// The length is tested after a whole part was added, so no part is cut in the middle. Two
		// parts of 60 characters give 60 + 2 + 60 = 122, then " ..." is appended and a third part
		// is not asked for.
		if (text.length () >= kDescriptionLimit)
		{
			text.append (u" ...");
			break;
		}
	}
	return found;
}

void GAction::setDescription (const char16* text)
{
	// Removing the entry lets getDescription go back to joining the operations' texts.
	if (!text || !*text)
		removeAttribute (kDescriptionID);
	else
		setString (kDescriptionID, text);
}

//------------------------------------------------------------------------------
// GAction: as a request
//------------------------------------------------------------------------------
int32 GAction::perform (bool interpret)
{
	// Having no target and running out of memory both answer -1, the value a target also uses for
	// a refusal.
	if (!theCommandTarget)
		return -1;
	FMessage* message = new (std::nothrow) FMessage (interpret ? "Interpret" : "CanInterpret");
	if (!message)
		return -1;
	message->setObject ("Action", this, false);
	int32 answer = theCommandTarget->routeMessage (message);
	message->release ();
	return answer;
}

// Keeps the bare pointer, so the target must be replaced or cleared with null before it is
// destroyed.
void GAction::setCommandTarget (IActionCommandTarget* target)
{
	theCommandTarget = target;
}

IActionCommandTarget* GAction::getCommandTarget ()
{
	return theCommandTarget;
}
