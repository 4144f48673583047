#pragma once
// The undoable edits of a GTree: inserting, removing and moving an entry, each
// an operation that an action performs, undoes and redoes.

#include "base/fstring.h"
#include "graphed/gaction.h"

class GTree;
class GTreeEntry;

// The common part: the tree and the flags. Each step that changes the tree
// ends with a deferred change 1 on it. A command holds a reference to its
// tree and to the entries it names: a processor's history may keep it after
// the viewer, its informer and the tree's other holders are gone.
class GTreeCommand: public GActionTarget
{
public:
	DECLARE_CMCLASS (GTreeCommand, GActionTarget)

	enum Flags : uint16
	{
		// Do not end in state 3 when the parent's sub entries were built on demand.
		kKeepStateWhenBuilt = 0x2
	};

	GTreeCommand (GTree* tree, bool keepStateWhenBuilt);
	GTreeCommand (const GTreeCommand& other);
	~GTreeCommand () override;

	GTree* getTree () const { return tree; }

protected:
	// State 3 when the parent's sub entries were built on demand.
	void markBuiltParent (GTreeEntry* parent);
	void treeChanged ();
	// Asks the filter about the object and, for an entry, its data object.
	static bool acceptsEntryOrObject (IActionFilter* filter, CmObject* object);

	GTree* tree;
	uint16 flags;
};

// Inserts a new entry for a data object (or a given entry) under a parent.
// Owns the entry while it is undone; the data object is not counted.
class GTreeInsertCommand: public GTreeCommand
{
public:
	DECLARE_CMCLASS (GTreeInsertCommand, GTreeCommand)

	GTreeInsertCommand (GTree* tree, GTreeEntry* parent, CmObject* object, const char16* name,
	                    bool keepStateWhenBuilt);
	GTreeInsertCommand (const GTreeInsertCommand& other);
	~GTreeInsertCommand () override;

	CmObject* clone () override;
	bool execute () override;
	bool undo () override;
	bool redo () override;
	bool accept (IActionFilter* filter, int32 mode, GActionTargetList* list) override;

	GTreeEntry* getCreatedEntry () const { return created; }

private:
	GTreeEntry* parent;
	GTreeEntry* created;  // null until done
	CmObject* object;
	String name;
	bool holdsEntry;  // the command owns created: it is out of the tree
};

// Removes an entry; owns it while it is out of the tree.
class GTreeRemoveCommand: public GTreeCommand
{
public:
	DECLARE_CMCLASS (GTreeRemoveCommand, GTreeCommand)

	GTreeRemoveCommand (GTree* tree, GTreeEntry* entry, bool keepStateWhenBuilt);
	GTreeRemoveCommand (const GTreeRemoveCommand& other);
	~GTreeRemoveCommand () override;

	CmObject* clone () override;
	bool execute () override;
	bool undo () override;
	bool redo () override;
	bool accept (IActionFilter* filter, int32 mode, GActionTargetList* list) override;

private:
	GTreeEntry* entry;
	GTreeEntry* parent;  // null until done
	bool holdsEntry;     // the removal took place and was not undone
	int32 position = -1; // among the parent's sub entries when removed
};

// Moves an entry to another parent and back.
class GTreeMoveCommand: public GTreeCommand
{
public:
	DECLARE_CMCLASS (GTreeMoveCommand, GTreeCommand)

	GTreeMoveCommand (GTree* tree, GTreeEntry* entry, GTreeEntry* targetParent, bool keepStateWhenBuilt);
	GTreeMoveCommand (const GTreeMoveCommand& other);
	~GTreeMoveCommand () override;

	CmObject* clone () override;
	bool execute () override;
	bool undo () override;
	bool redo () override;
	bool accept (IActionFilter* filter, int32 mode, GActionTargetList* list) override;

private:
	bool moveOver ();

	GTreeEntry* entry;
	GTreeEntry* otherParent;  // the target, after each step the parent to go back to
};
