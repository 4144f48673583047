/*
 * Performs edits of a tree and takes them back, with execute recording what undo and redo later
 * work from. A removal or insertion remembers the entry and its parent, while a move swaps its two
 * parents, so that one routine serves all three directions. Counted links keep the tree and
 * entries alive for the life of a command; a separate reference, marked by holdsEntry, stands for
 * an entry that is out of the tree. The steps return true even when the tree refuses the edit, so
 * a refusal shows only in those fields. Execute has to run before undo or redo.
 */
#include "graphed/gtreecommand.h"

#include "base/fclassregistry.h"
#include "graphed/gtree.h"
#include "graphed/gtreeinformer.h"

#include <new>

MetaClass GTreeCommand::metaClass ("GTreeCommand", nullptr, nullptr, &GActionTarget::metaClass);
MetaClass GTreeInsertCommand::metaClass ("GTreeInsertCommand", nullptr, nullptr, &GTreeCommand::metaClass);
MetaClass GTreeRemoveCommand::metaClass ("GTreeRemoveCommand", nullptr, nullptr, &GTreeCommand::metaClass);
MetaClass GTreeMoveCommand::metaClass ("GTreeMoveCommand", nullptr, nullptr, &GTreeCommand::metaClass);

namespace gtree_command {
// The references a command keeps on its tree and its entries, apart from the
// one it owns while an entry is out of the tree.
void keepTreeLink (CmObject* object)
{
	if (object)
		object->addRef ();
}

void dropTreeLink (CmObject* object)
{
	if (object)
		object->release ();
}
}  // namespace gtree_command

//------------------------------------------------------------------------------
// GTreeCommand
//------------------------------------------------------------------------------
GTreeCommand::GTreeCommand (GTree* commandTree, bool keepStateWhenBuilt)
: tree (commandTree), flags (keepStateWhenBuilt ? kKeepStateWhenBuilt : 0)
{
	// The initialiser has already stored the pointer, so the link is counted on the member. A null
	// tree is allowed here, and the steps of the commands test for it.
	gtree_command::keepTreeLink (tree);
}

GTreeCommand::GTreeCommand (const GTreeCommand& other) : GActionTarget (), tree (other.tree), flags (other.flags)
{
	// The base is default constructed rather than copied, so the state has to be carried over by
	// hand.
	state = other.state;
	gtree_command::keepTreeLink (tree);
}

GTreeCommand::~GTreeCommand ()
{
	gtree_command::dropTreeLink (tree);
}

void GTreeCommand::markBuiltParent (GTreeEntry* parent)
{
	// Must be asked before the edit, since inserting or building can change what isBuilt answers.
	// With kKeepStateWhenBuilt set the state stays as it was and the action remains undoable.
	if (parent && parent->isBuilt () && !(flags & kKeepStateWhenBuilt))
		setState (kNothingToUndo);
}

void GTreeCommand::treeChanged ()
{
	if (tree)
		tree->deferChange (1);
}

bool GTreeCommand::acceptsEntryOrObject (IActionFilter* filter, CmObject* object)
{
	// The filter is used without a test: each accept below checks it first. The object may be
	// null, as an insertion has no created entry before it is executed.
	if (!object)
		return false;
	if (filter->accept (object))
		return true;
	// An entry is offered to the filter as itself first and only then through its data object, so
	// a filter may match either kind.
	if (object->isKindOf ("GTreeEntry"))
	{
		CmObject* data = static_cast<GTreeEntry*> (object)->getDataObject ();
		return data && filter->accept (data);
	}
	return false;
}

namespace gtree_command {
// Clears the folder flag of an entry going back under parent when its object
// may not have sub entries.
void checkFolder (GTree* tree, GTreeEntry* entry, GTreeEntry* parent)
{
	// Only ever clears the flag. The default isFolderObject answers false, so under an informer
	// that does not override it an entry with a data object loses its folder flag on the way back
	// in.
	GTreeInformer* informer = tree->getInformer ();
	if (informer && entry->getDataObject () && !informer->isFolderObject (entry->getDataObject (), parent))
		entry->setFolder (false);
}
}  // namespace gtree_command

//------------------------------------------------------------------------------
// GTreeInsertCommand
//------------------------------------------------------------------------------
GTreeInsertCommand::GTreeInsertCommand (GTree* commandTree, GTreeEntry* parentEntry, CmObject* insertedObject,
                                        const char16* entryName, bool keepStateWhenBuilt)
: GTreeCommand (commandTree, keepStateWhenBuilt)
, parent (parentEntry)
, created (nullptr)
, object (insertedObject)
, name (entryName ? entryName : u"")
, holdsEntry (false)
{
	// Only the parent is linked here; created gets its link in execute, once an entry exists.
	gtree_command::keepTreeLink (parent);
}

GTreeInsertCommand::GTreeInsertCommand (const GTreeInsertCommand& other)
: GTreeCommand (other)
, parent (other.parent)
, created (other.created)
, object (other.object)
, name (other.name)
, holdsEntry (other.holdsEntry)
{
	// A copy made while the insertion is undone takes two references on created: this one for
	// ownership, matching holdsEntry, and the usual link below. The destructor gives back the same
	// two.
	if (holdsEntry && created)
		created->addRef ();
	gtree_command::keepTreeLink (parent);
	gtree_command::keepTreeLink (created);
}

GTreeInsertCommand::~GTreeInsertCommand ()
{
	if (holdsEntry && created)
		created->release ();
	gtree_command::dropTreeLink (created);
	gtree_command::dropTreeLink (parent);
}

CmObject* GTreeInsertCommand::clone ()
{
	return new (std::nothrow) GTreeInsertCommand (*this);
}

bool GTreeInsertCommand::execute ()
{
	if (!tree || !parent)
		return true;
	// Comes before the insertion and before buildSubEntries, so that it judges the parent as it
	// was.
	markBuiltParent (parent);
	GTreeEntry* made = nullptr;
	// A given entry goes in as it is; any other object, null included, gets a new entry around it.
	// If the tree refuses, made stays null, created becomes null with it, and undo and redo then
	// do nothing.
	if (object && object->isKindOf ("GTreeEntry"))
	{
		GTreeEntry* entry = static_cast<GTreeEntry*> (object);
		if (tree->insertEntry (parent, entry, -1))
			made = entry;
	}
	else
		made = parent->addSubEntry (tree, name.isEmpty () ? nullptr : name.text16 (), object, -1);
	if (made != created)
	{
		gtree_command::keepTreeLink (made);
		gtree_command::dropTreeLink (created);
		created = made;
	}
	// A parent that still shows nothing gets its sub entries built, so that the test for expanding
	// below sees the final content.
	if (!parent->hasAnySubEntry ())
		tree->buildSubEntries (parent);
	if (parent->hasAnySubEntry () && !parent->isExpanded ())
	{
		// The row count is dropped along with the change of the flag, as the expanded parent now
		// takes up more rows.
		parent->invalidateRowCount ();
		parent->setFlag (GTreeEntry::kExpanded, true);
	}
	treeChanged ();
	return true;
}

bool GTreeInsertCommand::undo ()
{
	// A non-null created proves that execute ran past its test of tree and parent, so neither is
	// tested again here. With holdsEntry set the entry is already out and a second undo is
	// ignored.
	if (!created || holdsEntry)
		return true;
	// Taken before the removal, so that ownership is in hand when the tree lets go. A refused
	// removal gives it back and leaves holdsEntry false.
	created->addRef ();
	if (tree->removeEntry (created))
		holdsEntry = true;
	else
		created->release ();
	treeChanged ();
	return true;
}

bool GTreeInsertCommand::redo ()
{
	if (!created || !holdsEntry)
		return true;
	gtree_command::checkFolder (tree, created, parent);
	// On success the owned reference passes to the tree, which is why holdsEntry is cleared
	// without a release. On failure the command goes on owning the entry.
	if (parent->insertSubEntry (tree, created, -1))
		holdsEntry = false;
	treeChanged ();
	return true;
}

bool GTreeInsertCommand::accept (IActionFilter* filter, int32 /*mode*/, GActionTargetList* /*list*/)
{
	if (!filter)
		return false;
	return (object && filter->accept (object)) || acceptsEntryOrObject (filter, created) ||
	       acceptsEntryOrObject (filter, parent);
}

//------------------------------------------------------------------------------
// GTreeRemoveCommand
//------------------------------------------------------------------------------
GTreeRemoveCommand::GTreeRemoveCommand (GTree* commandTree, GTreeEntry* removed, bool keepStateWhenBuilt)
: GTreeCommand (commandTree, keepStateWhenBuilt), entry (removed), parent (nullptr), holdsEntry (false)
{
	gtree_command::keepTreeLink (entry);
}

GTreeRemoveCommand::GTreeRemoveCommand (const GTreeRemoveCommand& other)
: GTreeCommand (other), entry (other.entry), parent (other.parent), holdsEntry (other.holdsEntry),
  position (other.position)
{
	if (holdsEntry && entry)
		entry->addRef ();
	gtree_command::keepTreeLink (entry);
	gtree_command::keepTreeLink (parent);
}

GTreeRemoveCommand::~GTreeRemoveCommand ()
{
	// Also in state 3: the command still holds the removed entry.
	if (holdsEntry && entry)
		entry->release ();
	gtree_command::dropTreeLink (parent);
	gtree_command::dropTreeLink (entry);
}

CmObject* GTreeRemoveCommand::clone ()
{
	return new (std::nothrow) GTreeRemoveCommand (*this);
}

bool GTreeRemoveCommand::execute ()
{
	if (!tree || !entry || holdsEntry)
		return true;
	// The reference that becomes the owned one when the removal succeeds; a refusal releases it
	// below.
	entry->addRef ();
	// Parent and position have to be read while the entry is still in the tree. Redo comes through
	// here too and records them afresh.
	GTreeEntry* from = entry->getParentEntry ();
	if (from != parent)
	{
		// The new parent is counted before the old one is dropped. The entry may have no parent,
		// which the link helpers accept.
		gtree_command::keepTreeLink (from);
		gtree_command::dropTreeLink (parent);
		parent = from;
	}
	markBuiltParent (parent);
	// Counts the entries in front: with two before it, the position is 2, and undo inserts at 2 to
	// make it third again.
	position = 0;
	for (GTreeEntry* before = entry->getPreviousEntry (); before; before = before->getPreviousEntry ())
		position++;
	if (tree->removeEntry (entry))
	{
		holdsEntry = true;
		treeChanged ();
	}
	else
		entry->release ();
	return true;
}

bool GTreeRemoveCommand::undo ()
{
	// A refused removal left the entry in its parent: nothing to put back.
	if (!holdsEntry || !parent)
		return true;
	gtree_command::checkFolder (tree, entry, parent);
	// Back in its place: the commands of one action are undone last first, so
	// each finds its neighbours as they were. A sorted parent sorts it in.
	int32 at = parent->isSorted () ? -1 : position;
	// If the recorded place is refused, the entry is tried once more with -1. A sorted parent
	// starts with -1, so the second attempt is skipped there as it would repeat the first.
	if (parent->insertSubEntry (tree, entry, at) || (at >= 0 && parent->insertSubEntry (tree, entry, -1)))
		holdsEntry = false;
	treeChanged ();
	return true;
}

bool GTreeRemoveCommand::redo ()
{
	return execute ();
}

bool GTreeRemoveCommand::accept (IActionFilter* filter, int32 /*mode*/, GActionTargetList* /*list*/)
{
	return filter && acceptsEntryOrObject (filter, entry);
}

//------------------------------------------------------------------------------
// GTreeMoveCommand
//------------------------------------------------------------------------------
GTreeMoveCommand::GTreeMoveCommand (GTree* commandTree, GTreeEntry* moved, GTreeEntry* targetParent,
                                    bool keepStateWhenBuilt)
: GTreeCommand (commandTree, keepStateWhenBuilt), entry (moved), otherParent (targetParent)
{
	gtree_command::keepTreeLink (entry);
	gtree_command::keepTreeLink (otherParent);
}

GTreeMoveCommand::GTreeMoveCommand (const GTreeMoveCommand& other)
: GTreeCommand (other), entry (other.entry), otherParent (other.otherParent)
{
	gtree_command::keepTreeLink (entry);
	gtree_command::keepTreeLink (otherParent);
}

GTreeMoveCommand::~GTreeMoveCommand ()
{
	gtree_command::dropTreeLink (otherParent);
	gtree_command::dropTreeLink (entry);
}

CmObject* GTreeMoveCommand::clone ()
{
	return new (std::nothrow) GTreeMoveCommand (*this);
}

bool GTreeMoveCommand::moveOver ()
{
	if (!tree || !entry)
		return true;
	// Read before the move, since afterwards the entry names its new parent. For an entry moved
	// from A to B, otherParent goes from B to A; undo moves it back to A and stores B for redo.
	GTreeEntry* oldParent = entry->getParentEntry ();
	// After a refused move the entry stays where it is, and so does the way back.
	if (tree->moveEntry (entry, otherParent))
	{
		// The way back is held as the way there was.
		gtree_command::keepTreeLink (oldParent);
		// The link on the target can go, as the entry now sits under it and can name it again on
		// the next step.
		gtree_command::dropTreeLink (otherParent);
		otherParent = oldParent;
		// A parent left empty has nothing to show open, so both flags are cleared; moving the
		// entry back does not set them again here.
		if (oldParent && !oldParent->hasAnySubEntry ())
			oldParent->setFlag (GTreeEntry::kExpanded | GTreeEntry::kOpen, false);
		treeChanged ();
	}
	return true;
}

bool GTreeMoveCommand::execute ()
{
	// Only the first move can change the state; undo and redo go straight to moveOver.
	if (entry)
		markBuiltParent (entry->getParentEntry ());
	return moveOver ();
}

bool GTreeMoveCommand::undo ()
{
	return moveOver ();
}

bool GTreeMoveCommand::redo ()
{
	return moveOver ();
}

bool GTreeMoveCommand::accept (IActionFilter* filter, int32 /*mode*/, GActionTargetList* /*list*/)
{
	return filter && (acceptsEntryOrObject (filter, entry) || acceptsEntryOrObject (filter, otherParent));
}
