/*
 * Offers two undo histories behind the GActionProcessorBase interface. One is a view on a single
 * processor that undoes and redoes the actions its filter selects; the other joins several
 * processors and undoes across them in the order they recorded. Both live by change messages: each
 * registers as a dependent of what it wraps, the filtered one passes messages on, and the joined
 * one turns them into its undo and redo stacks. Those stacks hold processors, not actions, one
 * entry per message.
 */
#include "graphed/gfilteredactionprocessor.h"

#include "base/fclassregistry.h"
#include "graphed/gaction.h"

#include <new>

MetaClass GFilteredActionProcessor::metaClass ("GFilteredActionProcessor", &createFObject<GFilteredActionProcessor>,
                                               nullptr, &GActionProcessorBase::metaClass);
MetaClass GCombinedActionProcessor::metaClass ("GCombinedActionProcessor", &createFObject<GCombinedActionProcessor>,
                                               nullptr, &GActionProcessorBase::metaClass);

//------------------------------------------------------------------------------
// GFilteredActionProcessor
//------------------------------------------------------------------------------
GFilteredActionProcessor::GFilteredActionProcessor () : inner (nullptr), filter (nullptr)
{}

GFilteredActionProcessor::GFilteredActionProcessor (GActionProcessor* inner, IActionFilter* filter)
: inner (inner), filter (filter)
{
	// Counts the inner processor and listens to it, while the filter is taken over without a count
	// and deleted in the destructor.
	if (inner)
	{
		inner->addRef ();
		inner->addDependent (this);
	}
}

GFilteredActionProcessor::~GFilteredActionProcessor ()
{
	if (inner)
	{
		// Deregisters before the release, because that release may destroy the inner processor.
		inner->removeDependent (this);
		inner->release ();
	}
	delete filter;
}

CmObject* GFilteredActionProcessor::clone ()
{
	// Cannot be copied, since a second owner of the same filter would delete it twice; callers
	// must expect null.
	return nullptr;
}

void GFilteredActionProcessor::objectChanged (CmObject* changedObject, int32 message)
{
	if (inner && changedObject == inner)
		notifyChange (message);
}

bool GFilteredActionProcessor::addAction (GAction* action)
{
	// The action is not tested against the filter here; the filter matters only when an action to
	// undo or redo is looked up.
	return inner && inner->addAction (action);
}

bool GFilteredActionProcessor::undo ()
{
	// Undoes the action the filter finds, which need not be the newest one in the inner history.
	return inner && !isLocked () && inner->undoAction (getUndoAction ());
}

bool GFilteredActionProcessor::redo ()
{
	return inner && !isLocked () && inner->redoAction (getRedoAction ());
}

GAction* GFilteredActionProcessor::getUndoAction ()
{
	return inner && filter ? inner->findUndoAction (filter, true) : nullptr;
}

GAction* GFilteredActionProcessor::getRedoAction ()
{
	return inner && filter ? inner->findRedoAction (filter, true) : nullptr;
}

GAction* GFilteredActionProcessor::findAction (IActionFilter* selection)
{
	return inner ? inner->findAction (selection) : nullptr;
}

bool GFilteredActionProcessor::collectActions (IActionFilter* selection, CmContainer& list)
{
	return inner && inner->collectActions (selection, list);
}

bool GFilteredActionProcessor::clearHistory ()
{
	// Clears the whole inner history, including actions the filter does not select.
	if (!inner || !inner->clearHistory ())
		return false;
	notifyChange (kHistoryCleared);
	return true;
}

bool GFilteredActionProcessor::removeAction (GAction* action)
{
	return inner && inner->removeAction (action);
}

bool GFilteredActionProcessor::removeMatching (IActionFilter* selection)
{
	return inner && inner->removeMatching (selection);
}

void GFilteredActionProcessor::lock (bool on)
{
	if (inner)
		inner->lock (on);
}

bool GFilteredActionProcessor::isLocked () const
{
	// Without an inner processor the answer is locked, which also keeps undo and redo from
	// reaching a null pointer.
	return !inner || inner->isLocked ();
}

//------------------------------------------------------------------------------
// GCombinedActionProcessor
//------------------------------------------------------------------------------
GCombinedActionProcessor::GCombinedActionProcessor () : mainProcessor (nullptr)
{
	processors.ownership = 2;
}

GCombinedActionProcessor::~GCombinedActionProcessor ()
{
	// The processors may outlive this object, so each must forget it before the lists are emptied.
	for (int32 i = 0; i < processors.getCount (); i++)
		processorAt (i)->removeDependent (this);
	undoStack.removeAll ();
	redoStack.removeAll ();
	processors.removeAll ();
}

CmObject* GCombinedActionProcessor::clone ()
{
	GCombinedActionProcessor* copy = new (std::nothrow) GCombinedActionProcessor ();
	if (!copy)
		return nullptr;
	// Goes through addProcessor so that the copy is also registered as a dependent. The stacks are
	// not copied: the copy has nothing to undo until one of the processors reports a new action.
	for (int32 i = 0; i < processors.getCount (); i++)
		copy->addProcessor (processorAt (i));
	copy->mainProcessor = mainProcessor;
	return copy;
}

GActionProcessorBase* GCombinedActionProcessor::processorAt (int32 index) const
{
	return static_cast<GActionProcessorBase*> (processors.at (index));
}

bool GCombinedActionProcessor::addProcessor (GActionProcessorBase* processor)
{
	if (!processor || !processors.add (processor))
		return false;
	processor->addDependent (this);
	return true;
}

void GCombinedActionProcessor::objectChanged (CmObject* changedObject, int32 message)
{
	GActionProcessorBase* processor = cast (changedObject);
	if (!processor)
		return;
	switch (message)
	{
	// A new action ends every pending redo, whichever processor recorded it. Example: A records,
	// then B, giving undo A, B. Undoing B leaves undo A and redo B. If A records now, redo is
	// empty and undo is A, A.
	case kActionRecorded:
		redoStack.removeAll ();
		undoStack.push (processor);
		break;
	case kActionUndone:
		redoStack.push (processor);
		undoStack.removeIdentical (processor);  // the topmost entry
		break;
	case kActionRedone:
		undoStack.push (processor);
		redoStack.removeIdentical (processor);
		break;
	case kHistoryCleared:
		// A processor has one entry for each action it reported, so removal repeats until none is
		// left; entries of other processors keep their order.
		while (undoStack.removeIdentical (processor))
			;
		while (redoStack.removeIdentical (processor))
			;
		break;
	default:
		break;
	}
}

bool GCombinedActionProcessor::addAction (GAction* action)
{
	// An explicitly set main processor takes precedence over the one getMain gives.
	GActionProcessorBase* recorder = mainProcessor ? mainProcessor : getMain ();
	return recorder && recorder->addAction (action);
}

bool GCombinedActionProcessor::undo ()
{
	GActionProcessorBase* top = cast (undoStack.top ());
	// Leaves the stacks alone: the processor's own kActionUndone message moves its entry to the
	// redo stack in objectChanged. An empty stack gives false.
	return top && top->undo ();
}

bool GCombinedActionProcessor::redo ()
{
	GActionProcessorBase* top = cast (redoStack.top ());
	// As with undo, the entry moves back only when the processor reports kActionRedone.
	return top && top->redo ();
}

GAction* GCombinedActionProcessor::getUndoAction ()
{
	GActionProcessorBase* top = cast (undoStack.top ());
	return top ? top->getUndoAction () : nullptr;
}

GAction* GCombinedActionProcessor::getRedoAction ()
{
	GActionProcessorBase* top = cast (redoStack.top ());
	return top ? top->getRedoAction () : nullptr;
}

GAction* GCombinedActionProcessor::findAction (IActionFilter* selection)
{
	// Searches in the order the processors were added, not in the order of recording.
	for (int32 i = 0; i < processors.getCount (); i++)
		if (GAction* found = processorAt (i)->findAction (selection))
			return found;
	return nullptr;
}

bool GCombinedActionProcessor::collectActions (IActionFilter* selection, CmContainer& list)
{
	bool found = false;
	// Goes on after a hit, so the list gathers the matches of all processors.
	for (int32 i = 0; i < processors.getCount (); i++)
		if (processorAt (i)->collectActions (selection, list))
			found = true;
	return found;
}

bool GCombinedActionProcessor::clearHistory ()
{
	for (int32 i = 0; i < processors.getCount (); i++)
		processorAt (i)->clearHistory ();
	undoStack.removeAll ();
	redoStack.removeAll ();
	// objectChanged updates the stacks without telling this object's own dependents, so they are
	// notified here.
	notifyChange (kHistoryCleared);
	return true;
}

bool GCombinedActionProcessor::removeAction (GAction* action)
{
	// Stops at the first processor that removes the action, unlike removeMatching, which asks all
	// of them.
	for (int32 i = 0; i < processors.getCount (); i++)
		if (processorAt (i)->removeAction (action))
			return true;
	return false;
}

bool GCombinedActionProcessor::removeMatching (IActionFilter* selection)
{
	bool removed = false;
	for (int32 i = 0; i < processors.getCount (); i++)
		if (processorAt (i)->removeMatching (selection))
			removed = true;
	return removed;
}

void GCombinedActionProcessor::lock (bool on)
{
	for (int32 i = 0; i < processors.getCount (); i++)
		processorAt (i)->lock (on);
}

bool GCombinedActionProcessor::isLocked () const
{
	// One locked processor makes the whole locked; with no processors the answer is false.
	for (int32 i = 0; i < processors.getCount (); i++)
		if (processorAt (i)->isLocked ())
			return true;
	return false;
}
