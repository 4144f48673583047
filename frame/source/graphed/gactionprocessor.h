#pragma once
// Action processors: GActionProcessorBase, what every processor offers (perform,
// record, undo and redo, find, lock), and GActionProcessor, the processor with
// a tree-shaped undo history, its branches and the iterator over its nodes.

#include "base/tarray.h"
#include "collect/cmobject.h"

class CmContainer;
class GAction;
class GActionNode;
class IActionFilter;

// Reference counted. Processors tell their dependents of every change with the
// codes below (notifyChange) and post "UpdateEditMenus" to the application.
// GUI thread; nothing is locked.
class GActionProcessorBase: public CmObject
{
public:
	DECLARE_CMCLASS (GActionProcessorBase, CmObject)

	enum Change : int32
	{
		kChangedOtherwise = 1,
		kActionRecorded = 1000,
		kActionUndone = 1001,
		kActionRedone = 1002,
		kHistoryCleared = 1003,
		kMultiStepEnded = 1004
	};

	GActionProcessorBase ();
	~GActionProcessorBase () override;

	// Sets the title (when given), executes the action and adds it; false when
	// it does not execute. The lock is not consulted.
	virtual bool performAction (GAction* action, const char16* title);
	// Records an executed action (state 1); false for any other.
	virtual bool addAction (GAction* action) = 0;
	virtual bool undo () = 0;
	virtual bool redo () = 0;
	// Borrowed; null when there is nothing to undo or redo.
	virtual GAction* getUndoAction () = 0;
	virtual GAction* getRedoAction () = 0;
	// The first action the filter selects; borrowed.
	virtual GAction* findAction (IActionFilter* filter) = 0;
	// Appends every selected action; true when there was one.
	virtual bool collectActions (IActionFilter* filter, CmContainer& list) = 0;
	virtual bool clearHistory () = 0;
	// Takes the action out of the history without undoing it.
	virtual bool removeAction (GAction* action) = 0;
	// Takes out the selected actions and operations.
	virtual bool removeMatching (IActionFilter* filter) = 0;
	// Counts locks; a locked processor refuses undo and redo.
	virtual void lock (bool on);
	virtual bool isLocked () const;

	int32 getLockCount () const { return lockCount; }

	// The object when it is a processor, else null.
	static GActionProcessorBase* cast (CmObject* object);
	// Posts "UpdateEditMenus" to the application, once while one is queued.
	static void postUpdateEditMenus ();

	// The application's main processor, not retained; null without one.
	static GActionProcessorBase* getMain ();
	static void setMain (GActionProcessorBase* processor);

	GActionProcessorBase (const GActionProcessorBase&) = delete;
	GActionProcessorBase& operator= (const GActionProcessorBase&) = delete;

protected:
	int32 lockCount;
};

// Told of what a processor does; no processor of the framework installs one.
class IActionProcessorListener
{
public:
	virtual void actionAdded (GAction* action) = 0;
	virtual void actionUndone (GAction* action) = 0;
	virtual void actionRedone (GAction* action) = 0;

protected:
	~IActionProcessorListener () = default;
};

// Walks the actions of a history.
class IActionIterator: public FUnknown
{
public:
	// The action of the next node (null for a node without one), and advances.
	virtual GAction* nextAction () = 0;
	virtual bool isDone () = 0;
	// Back to the start node.
	virtual void reset () = 0;

	static const FUID iid;
};

// The processor with a history tree. The root holds no action; the path from
// it through the active children is the active path, on which the current
// node lies: its action and those above it are executed, those after it
// undone. Every processor is in the process-wide processor list while it
// lives. A clone is a processor with an empty history of its own.
class GActionProcessor: public GActionProcessorBase
{
public:
	DECLARE_CMCLASS (GActionProcessor, GActionProcessorBase)

	enum Flags : uint32
	{
		kBusy = 1,                   // a multi-step operation is running
		kNumbered = 2,               // the branch numbers are up to date
		kTreeChanged = 4,            // since the last delivered notification
		kKeepBranchesChanged = 8     // since the last delivered notification
	};

	static constexpr int32 kMergeWindow = 800;  // milliseconds

	GActionProcessor ();
	~GActionProcessor () override;

	CmObject* clone () override;
	// Clears the changed bits once the dependents were told.
	void changeDone (int32 message) override;

	// GActionProcessorBase
	bool addAction (GAction* action) override;
	bool undo () override;
	bool redo () override;
	GAction* getUndoAction () override;
	GAction* getRedoAction () override;
	GAction* findAction (IActionFilter* filter) override;
	bool collectActions (IActionFilter* filter, CmContainer& list) override;
	bool clearHistory () override;
	bool removeAction (GAction* action) override;
	bool removeMatching (IActionFilter* filter) override;
	bool isLocked () const override;

	// Undoes or redoes this action of the history, also out of order: the
	// action is then moved directly below the current node.
	bool undoAction (GAction* action);
	bool redoAction (GAction* action);

	GActionNode* getRoot () const { return root; }
	GActionNode* getCurrent () const { return current; }

	// ---- Flags (announce nothing)
	uint32 getFlags () const { return flags; }
	void setBusyFlag (bool on) { setFlag (kBusy, on); }
	void setNumberedFlag (bool on) { setFlag (kNumbered, on); }
	void setTreeChangedFlag (bool on) { setFlag (kTreeChanged, on); }
	void setKeepBranchesChangedFlag (bool on) { setFlag (kKeepBranchesChanged, on); }
	bool isNumbered () const { return (flags & kNumbered) != 0; }
	// What every structural change applies: numbers stale, tree changed.
	void markChanged ();

	void setListener (IActionProcessorListener* newListener) { listener = newListener; }

	// ---- Process-wide settings
	// Negative: unlimited; 0: nothing is kept; n: at most n actions on the
	// path to the newest one.
	static void setMaxUndoSteps (int32 steps);
	static int32 getMaxUndoSteps ();
	// Collects the actions that the next processor to receive one gets, until
	// endGroupRecording, into one step. False while a group is requested.
	static bool beginGroupRecording ();
	// Records the group (with the title when given); false without a
	// recording processor or when the group stays open or is empty.
	static bool endGroupRecording (const char16* title);

	// ---- Branches
	void renumber ();
	int32 getActiveBranch ();
	int32 getBranchCount ();
	// Undoes back to where branch b leaves the active path and redoes along
	// b. Stops at the first step that fails and answers false.
	bool setActiveBranch (int32 branch);
	// Deletes every child off the active path, with its subtree.
	bool removeInactiveBranches ();
	static void setKeepBranches (bool on);
	static bool getKeepBranches ();
	static bool hasAnyBranches ();
	// Off announces change 1004.
	void setBusy (bool on);

	// ---- Searching and stepping
	// From the current node up (down the active path); with stopAtBranch an
	// unselected node with two or more children ends the search with null.
	GAction* findUndoAction (IActionFilter* filter, bool stopAtBranch);
	GAction* findRedoAction (IActionFilter* filter, bool stopAtBranch);
	// Undoes up to and including the most recent selected action.
	bool undoTo (IActionFilter* filter);
	// Redoes up to and including the next selected action and the
	// unselected ones after it.
	bool redoTo (IActionFilter* filter);

	// ---- Listing
	// -1 the active path, -2 every node, 0 or more that branch; the caller
	// owns the one reference. Valid while the tree stays as it is.
	IActionIterator* newActionIterator (int32 branch);
	// The actions of the active path: executed ones most recent first,
	// the others in path order; both containers retain them.
	bool getActions (CmContainer& executed, CmContainer& undone);
	bool getActions (IActionFilter* filter, CmContainer& executed, CmContainer& undone);

	// The processor list, in creation order.
	static int32 countProcessors ();
	static GActionProcessor* getProcessor (int32 index);

private:
	void setFlag (uint32 flag, bool on);
	// Whether the node is in this processor's tree.
	bool holds (const GActionNode* node) const;
	void record (GAction* action);
	bool removeNode (GActionNode* node);
	void deleteSubtree (GActionNode* node);
	bool deleteChildren (GActionNode* node);
	// Every node except the root, in the all-nodes order.
	void collectNodes (TArray<GActionNode*>& nodes);
	void openGroup ();
	// Ends a multi-step operation: bit 0 cleared, change 1004.
	bool endBusy (bool result);

	GActionNode* root;  // owned, with the whole tree
	GActionNode* current;
	int32 activeBranch;
	int32 branchCount;
	uint32 flags;
	uint32 lastTime;  // tick count of the last recording or merge
	IActionProcessorListener* listener;
	GAction* group;   // owned while a group is open
	int32 groupDepth;
};

// Walks the nodes of a history: the active path (-1), all nodes (-2: the
// active path first, then every postponed child with its own active path), or
// one branch (0 or more). Holds plain node pointers: valid while the tree
// stays as it is.
class GActionNodeIterator: public CmObject, public IActionIterator
{
public:
	DECLARE_CMCLASS (GActionNodeIterator, CmObject)

	GActionNodeIterator (GActionNode* start, int32 branch);
	GActionNodeIterator (const GActionNodeIterator& other);
	~GActionNodeIterator () override;

	CmObject* clone () override;

	// FUnknown: IActionIterator, then what FObject answers.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// The node the next step answers, and advances; null when done.
	GActionNode* nextNode ();

	// IActionIterator
	GAction* nextAction () override;
	bool isDone () override;
	void reset () override;

	GActionNodeIterator& operator= (const GActionNodeIterator&) = delete;

private:
	TArray<GActionNode*> pending;  // first in, first out
	GActionNode* currentNode;
	GActionNode* startNode;
	int32 branch;
};
