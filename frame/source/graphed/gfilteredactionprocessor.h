#pragma once
// Processors without a history of their own: GFilteredActionProcessor shows
// the actions of one processor that a filter selects; GCombinedActionProcessor
// joins several processors into one undo and redo order.

#include "collect/cmlinkedlist.h"
#include "graphed/gactionprocessor.h"

// Undo reverts the most recent selected action of the inner processor, also
// when newer unselected actions follow it; redo repeats the next selected one.
// Retains the inner processor and owns the filter; depends on the inner
// processor and announces its changes again. Without both it answers false or
// null. Not cloned: a copy would delete the filter a second time.
class GFilteredActionProcessor: public GActionProcessorBase
{
public:
	DECLARE_CMCLASS (GFilteredActionProcessor, GActionProcessorBase)

	GFilteredActionProcessor ();
	// Takes over the filter.
	GFilteredActionProcessor (GActionProcessor* inner, IActionFilter* filter);
	~GFilteredActionProcessor () override;

	// Null.
	CmObject* clone () override;
	void objectChanged (CmObject* changedObject, int32 message) override;

	bool addAction (GAction* action) override;
	bool undo () override;
	bool redo () override;
	GAction* getUndoAction () override;
	GAction* getRedoAction () override;
	GAction* findAction (IActionFilter* filter) override;
	bool collectActions (IActionFilter* filter, CmContainer& list) override;
	// The inner processor clears; this one then announces 1003 itself.
	bool clearHistory () override;
	bool removeAction (GAction* action) override;
	bool removeMatching (IActionFilter* filter) override;
	void lock (bool on) override;
	// True without an inner processor.
	bool isLocked () const override;

	GActionProcessor* getInner () const { return inner; }

private:
	GActionProcessor* inner;  // one reference
	IActionFilter* filter;    // owned
};

// Undoes the most recent action of whichever processor recorded last and
// redoes in the reverse order of the undos. Retains its processors and depends
// on each; its stacks hold only the changes announced after a processor was
// added. A clone combines the same processors, with empty stacks.
class GCombinedActionProcessor: public GActionProcessorBase
{
public:
	DECLARE_CMCLASS (GCombinedActionProcessor, GActionProcessorBase)

	GCombinedActionProcessor ();
	~GCombinedActionProcessor () override;

	CmObject* clone () override;
	void objectChanged (CmObject* changedObject, int32 message) override;

	// Adds a reference; false for null.
	bool addProcessor (GActionProcessorBase* processor);
	// The processor that records new actions, not retained; null falls back
	// on the process-wide main processor.
	void setMainProcessor (GActionProcessorBase* processor) { mainProcessor = processor; }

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
	void lock (bool on) override;
	bool isLocked () const override;

private:
	GActionProcessorBase* processorAt (int32 index) const;

	CmLinkedList processors;  // retaining, in the order added
	CmStack undoStack;        // not retaining; top: the most recent
	CmStack redoStack;        // not retaining; top: the most recently undone
	GActionProcessorBase* mainProcessor;
};
