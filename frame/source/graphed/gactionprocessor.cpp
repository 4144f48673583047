/*
 * Keeps an undo history as a tree below a root without an action, where current is the node of the
 * last executed step. addAction puts an action into the open group, merges it into the previous
 * one or hands it to record, which hangs a new node below current. Undo moves current to the
 * parent and redo to the active child, after moving a node that is out of turn. Group recording
 * uses state shared by all processors, so beginGroupRecording and endGroupRecording have to come
 * in pairs around the actions.
 */
#include "graphed/gactionprocessor.h"

#include "graphed/gapplication.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "collect/cmcontainer.h"
#include "graphed/gaction.h"
#include "graphed/gactionnode.h"
#include "gui/app/uapp.h"
#include "gui/app/uieventrecorder.h"

#include <windows.h>

#include <new>

MetaClass GActionProcessorBase::metaClass ("GActionProcessorBase", nullptr, nullptr, &CmObject::metaClass);
MetaClass GActionProcessor::metaClass ("GActionProcessor", &createFObject<GActionProcessor>, nullptr,
                                       &GActionProcessorBase::metaClass);

namespace {

GActionProcessorBase* theMainProcessor = nullptr;
// Shared by all processors: negative means no limit, 0 keeps no history, and a positive value is
// enforced in record when the next action comes in.
int32 maxUndoSteps = -1;
bool groupRequested = false;
GActionProcessor* recordingProcessor = nullptr;

// Every processor in existence, in creation order. Made on first use and
// never destroyed, so that a processor released during exit still finds it.
TArray<GActionProcessor*>& processorList ()
{
	using List = TArray<GActionProcessor*>;
	alignas (List) static unsigned char storage[sizeof (List)];
	static List* list = new (storage) List (0, 10);
	return *list;
}

} // namespace

//------------------------------------------------------------------------------
// GActionProcessorBase
//------------------------------------------------------------------------------
GActionProcessorBase::GActionProcessorBase () : lockCount (0)
{}

GActionProcessorBase::~GActionProcessorBase ()
{
	if (theMainProcessor == this)
		theMainProcessor = nullptr;
	else if (gApplication && gApplication->isKindOf (GApplication::classID ()))
	{
		auto* application = static_cast<GApplication*> (gApplication);
		// A preferred processor that goes away must not stay the fallback.
		if (application->getPreferredProcessor () == this)
			application->setPreferredProcessor (nullptr);
		if (application->getActionProcessor () == this)
			application->activateProcessor (nullptr);
	}
}

bool GActionProcessorBase::performAction (GAction* action, const char16* title)
{
	if (!action)
		return false;
	if (title)
		action->setTitle (title);
	// The action runs first, since addAction accepts it only in the executed state; a failed
	// execute leaves the history as it was.
	if (!action->execute ())
		return false;
	return addAction (action);
}

void GActionProcessorBase::lock (bool on)
{
	lockCount += on ? 1 : -1;
	// Locks nest. Two calls with true and two with false take the count through 1, 2, 1, 0, and
	// the menus are updated only at the first and the last of them.
	if ((on && lockCount == 1) || (!on && lockCount == 0))
		postUpdateEditMenus ();
}

bool GActionProcessorBase::isLocked () const
{
	return lockCount > 0;
}

GActionProcessorBase* GActionProcessorBase::cast (CmObject* object)
{
	if (object && object->isKindOf (GActionProcessorBase::classID (), true))
		return static_cast<GActionProcessorBase*> (object);
	return nullptr;
}

void GActionProcessorBase::postUpdateEditMenus ()
{
	if (!gMessenger || !gApplication)
		return;
	if (FMessage* message = new (std::nothrow) FMessage ("UpdateEditMenus"))
		gMessenger->post (static_cast<CmObject*> (gApplication), message, true);
}

GActionProcessorBase* GActionProcessorBase::getMain ()
{
	return theMainProcessor;
}

void GActionProcessorBase::setMain (GActionProcessorBase* processor)
{
	// Held without a reference; the destructor clears the pointer when the main processor goes
	// away.
	theMainProcessor = processor;
}

//------------------------------------------------------------------------------
// GActionProcessor: life
//------------------------------------------------------------------------------
GActionProcessor::GActionProcessor ()
: root (new (std::nothrow) GActionNode ())
, current (root)
, activeBranch (0)
, branchCount (1)
, flags (0)
, lastTime (0)
, listener (nullptr)
, group (nullptr)
, groupDepth (0)
{
	processorList ().add (this);
}

GActionProcessor::~GActionProcessor ()
{
	// Otherwise endGroupRecording would reach into a destroyed processor.
	if (recordingProcessor == this)
		recordingProcessor = nullptr;
	if (group)
	{
		group->release ();
		group = nullptr;
	}
	if (root)
		deleteSubtree (root);
	processorList ().remove (this);
}

CmObject* GActionProcessor::clone ()
{
	// A copy that shared the tree would delete it a second time.
	return new (std::nothrow) GActionProcessor ();
}

void GActionProcessor::changeDone (int32 message)
{
	flags &= ~(kTreeChanged | kKeepBranchesChanged);
	GActionProcessorBase::changeDone (message);
}

void GActionProcessor::setFlag (uint32 flag, bool on)
{
	if (on)
		flags |= flag;
	else
		flags &= ~flag;
}

void GActionProcessor::markChanged ()
{
	flags &= ~kNumbered;
	flags |= kTreeChanged;
}

bool GActionProcessor::holds (const GActionNode* node) const
{
	// Climbs to the topmost node and compares it with root, so a node of another processor, one in
	// a detached part or null gives false.
	while (node && node->getParent ())
		node = node->getParent ();
	return node && node == root;
}

int32 GActionProcessor::countProcessors ()
{
	return processorList ().getCount ();
}

GActionProcessor* GActionProcessor::getProcessor (int32 index)
{
	TArray<GActionProcessor*>& list = processorList ();
	return index >= 0 && index < list.getCount () ? list.at (index) : nullptr;
}

void GActionProcessor::setMaxUndoSteps (int32 steps)
{
	maxUndoSteps = steps;
}

int32 GActionProcessor::getMaxUndoSteps ()
{
	return maxUndoSteps;
}

//------------------------------------------------------------------------------
// GActionProcessor: recording
//------------------------------------------------------------------------------
bool GActionProcessor::addAction (GAction* action)
{
	if (!action || action->getState () != IActionTarget::kExecuted)
		return false;
	if (listener)
		listener->actionAdded (action);
	// While a group is requested, the first processor to get an action becomes the recording one
	// and opens the group; actions of other processors are recorded as usual.
	if (groupRequested && !recordingProcessor)
	{
		recordingProcessor = this;
		openGroup ();
	}
	if (group)
	{
		group->absorb (action);
		return true;
	}
	// With lastTime at 0xFFFFFFF0 and now at 0x10 the difference comes out as 32.
	uint32 now = GetTickCount ();
	// A signed difference, so that the test holds across the counter's wrap.
	if (GAction* previous = getUndoAction ())
		if (static_cast<int32> (now - lastTime) < kMergeWindow && previous->merge (action))
		{
			previous->setTitle (action->getTitle ().text16 ());
			// Each merge restarts the window, so a long series stays one step as long as every gap
			// is short enough.
			lastTime = now;
			return true;
		}
	if (IUIEditListener* sink = UIEventRecorder::editSink)
	{
		String description;
		action->getDescription (description);
		sink->onAction (action->getCategory ().text8 (), action->getName ().text8 (),
		                action->getTitle ().text16 (), description.text16 ());
	}
	record (action);
	return true;
}

void GActionProcessor::record (GAction* action)
{
	if (!root)
		return;
	// With no steps allowed the action gets no node and the remaining history goes too;
	// deleteSubtree moves current back to the root.
	if (maxUndoSteps == 0)
	{
		deleteChildren (root);
		return;
	}
	lastTime = GetTickCount ();
	action->setTimeNow ();
	GActionNode* node = new (std::nothrow) GActionNode (action);
	if (!node)
		return;
	// Deletes what could still be redone from here. When branches are kept, it stays as a sibling
	// and the new node becomes the active child beside it.
	if (!getKeepBranches ())
		deleteChildren (current);
	current->appendActiveChild (node);
	current = node;

	if (maxUndoSteps > 0)
	{
		GActionNode* oldest = nullptr;
		int32 counted = 0;
		// Counts from the new node upwards. With a limit of 3 and the path root, A, B, C, D, the
		// count reaches 3 at B: B is taken from A, A is deleted with its other branches, and B
		// goes below the root. Taking B out first is what keeps B, C and D from being deleted
		// along with A.
		for (GActionNode* walk = node; walk; walk = walk->getParent ())
			if (walk->getAction () && ++counted == maxUndoSteps)
			{
				oldest = walk;
				break;
			}
		if (oldest && oldest->getParent () != root)
		{
			// The kept part hangs under the root, branches below it included.
			oldest->getParent ()->removeChild (oldest);
			deleteChildren (root);
			root->appendActiveChild (oldest);
		}
	}
	markChanged ();
	postUpdateEditMenus ();
	notifyChange (kActionRecorded);
}

void GActionProcessor::openGroup ()
{
	if (group)
	{
		groupDepth++;
		return;
	}
	group = new (std::nothrow) GAction ();
	groupDepth = group ? 1 : 0;
}

bool GActionProcessor::beginGroupRecording ()
{
	if (groupRequested)
		return false;
	groupRequested = true;
	recordingProcessor = nullptr;
	return true;
}

bool GActionProcessor::endGroupRecording (const char16* title)
{
	GActionProcessor* processor = recordingProcessor;
	recordingProcessor = nullptr;
	groupRequested = false;
	if (!processor)
		return false;
	if (--processor->groupDepth > 0 || !processor->group)
		return false;
	GAction* collected = processor->group;
	// Cleared before record, so that isLocked no longer reports the group when kActionRecorded is
	// sent. As record is called directly, the group skips the listener and the merge test of
	// addAction.
	processor->group = nullptr;
	bool recorded = false;
	if (collected->countOperations () > 0)
	{
		if (title)
			collected->setTitle (title);
		processor->record (collected);
		recorded = true;
	}
	collected->release ();
	return recorded;
}

//------------------------------------------------------------------------------
// GActionProcessor: undo and redo
//------------------------------------------------------------------------------
bool GActionProcessor::isLocked () const
{
	// An open group blocks undo and redo as well; its actions are not in the tree yet.
	return lockCount > 0 || group != nullptr;
}

GAction* GActionProcessor::getUndoAction ()
{
	return current ? current->getAction () : nullptr;
}

GAction* GActionProcessor::getRedoAction ()
{
	if (!current || !current->getActiveChild ())
		return nullptr;
	return current->getActiveChild ()->getAction ();
}

bool GActionProcessor::undoAction (GAction* action)
{
	if (isLocked () || !action || !holds (action->getNode ()) || action->getState () != IActionTarget::kExecuted)
		return false;
	if (!action->undo ())
		return false;
	GActionNode* node = action->getNode ();
	// With A, B, C executed and C current, undoing B gives the order A, C, B. C is then B's parent
	// and stays current, and B is what redo takes next.
	if (node != current)
	{
		// Out of order: the action becomes the first to redo. A refused move
		// leaves the node where it is.
		node->moveAfter (current);
		markChanged ();
	}
	current = node->getParent ();
	postUpdateEditMenus ();
	notifyChange (kActionUndone);
	if (listener)
		listener->actionUndone (action);
	return true;
}

bool GActionProcessor::redoAction (GAction* action)
{
	if (isLocked () || !action || !holds (action->getNode ()) || action->getState () != IActionTarget::kUndone)
		return false;
	if (!action->redo ())
		return false;
	GActionNode* node = action->getNode ();
	// With A current and B, C undone below it, redoing C gives A, C, B: C becomes current and B
	// remains the next to redo.
	if (node != current->getActiveChild ())
	{
		node->moveAfter (current);
		markChanged ();
	}
	current = node;
	postUpdateEditMenus ();
	notifyChange (kActionRedone);
	if (listener)
		listener->actionRedone (action);
	return true;
}

bool GActionProcessor::undo ()
{
	return undoAction (getUndoAction ());
}

bool GActionProcessor::redo ()
{
	return redoAction (getRedoAction ());
}

//------------------------------------------------------------------------------
// GActionProcessor: queries and removal
//------------------------------------------------------------------------------
void GActionProcessor::collectNodes (TArray<GActionNode*>& nodes)
{
	if (!root)
		return;
	// The result is a snapshot, which lets removeMatching change the tree while it goes through
	// the list.
	GActionNodeIterator walk (root, -2);
	walk.nextNode ();  // the root
	while (GActionNode* node = walk.nextNode ())
		nodes.add (node);
}

GAction* GActionProcessor::findAction (IActionFilter* filter)
{
	TArray<GActionNode*> nodes (0, 20);
	collectNodes (nodes);
	for (int32 i = 0; i < nodes.getCount (); i++)
		if (GAction* action = nodes.at (i)->getAction ())
			if (action->filter (filter, 0, nullptr))
				return action;
	return nullptr;
}

bool GActionProcessor::collectActions (IActionFilter* filter, CmContainer& list)
{
	TArray<GActionNode*> nodes (0, 20);
	collectNodes (nodes);
	bool found = false;
	for (int32 i = 0; i < nodes.getCount (); i++)
		if (GAction* action = nodes.at (i)->getAction ())
			if (action->filter (filter, 0, nullptr))
			{
				list.add (action);
				found = true;
			}
	return found;
}

bool GActionProcessor::removeNode (GActionNode* node)
{
	// Read before detach, which sets it to null. The children move up to this parent, so only the
	// one action disappears; the root has no parent and is refused. The callers notify, so
	// removeMatching sends one message for a whole batch.
	GActionNode* parent = node->getParent ();
	if (!node->detach ())
		return false;
	if (node == current)
		current = parent;
	delete node;
	markChanged ();
	return true;
}

bool GActionProcessor::removeAction (GAction* action)
{
	if (!action || !holds (action->getNode ()))
		return false;
	bool removed = removeNode (action->getNode ());
	if (removed)
	{
		postUpdateEditMenus ();
		notifyChange (kChangedOtherwise);
	}
	return removed;
}

bool GActionProcessor::removeMatching (IActionFilter* filter)
{
	TArray<GActionNode*> nodes (0, 20);
	collectNodes (nodes);
	GActionTargetList extracted (0, 10);
	bool removed = false;
	for (int32 i = 0; i < nodes.getCount (); i++)
	{
		// The pointers still ahead in the list stay valid, because removeNode deletes the single
		// node and not its subtree.
		GActionNode* node = nodes.at (i);
		if (node->getAction ()->filter (filter, 1, &extracted) && removeNode (node))
			removed = true;
	}
	for (int32 i = 0; i < extracted.getCount (); i++)
		extracted.at (i)->release ();
	if (removed)
	{
		postUpdateEditMenus ();
		notifyChange (kChangedOtherwise);
	}
	return removed;
}

//------------------------------------------------------------------------------
// GActionProcessor: deleting
//------------------------------------------------------------------------------
void GActionProcessor::deleteSubtree (GActionNode* node)
{
	GActionNode* parent = node->getParent ();
	if (parent)
		parent->removeChild (node);
	else if (node == root)
		root = current = nullptr;

	bool hadCurrent = false;
	TArray<GActionNode*> queue (0, 20);
	queue.add (node);
	for (int32 next = 0; next < queue.getCount (); next++)
	{
		GActionNode* doomed = queue.at (next);
		// A node's destructor does not delete its children, so they are queued before the node
		// goes.
		for (int32 i = 0; i < doomed->countChildren (); i++)
			queue.add (doomed->getChildNode (i));
		if (doomed == current)
			hadCurrent = true;
		delete doomed;
	}
	// An undo position inside the deleted part moves to the parent of that part. When the root
	// itself goes, current is already null.
	if (hadCurrent && parent)
		current = parent;
	markChanged ();
}

bool GActionProcessor::deleteChildren (GActionNode* node)
{
	if (!node)
		return false;
	// Index 0 serves each round, because deleteSubtree takes the child out of its parent and the
	// rest move up.
	while (node->countChildren () > 0)
		deleteSubtree (node->getChildNode (0));
	return true;
}

bool GActionProcessor::clearHistory ()
{
	if (root)
	{
		// The root stays, so recording can go on. The notification below is sent even if there was
		// nothing to delete.
		deleteChildren (root);
		current = root;
	}
	notifyChange (kHistoryCleared);
	return true;
}
