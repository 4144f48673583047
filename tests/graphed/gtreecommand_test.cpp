// The undoable tree edits: insert, remove and move, done, undone and redone,
// alone and through an action processor, and what they own meanwhile.

#include "treetesting.h"
#include "treeviewertesting.h"

#include "base/fmessage.h"
#include "graphed/gaction.h"
#include "graphed/gactionprocessor.h"
#include "graphed/gtreecommand.h"

#include "gui/nativewindowtesting.h"

using namespace tree_testing;

using TreeCommand = TreeTest;

namespace gtreecommand_test {

// A tree whose root object "top" builds "x" on demand.
GTree* builtTree (TextInformer*& informer)
{
	// With false the holder takes over the reference from text () instead of adding one; the tree,
	// which retains objects, takes its own, so "top" outlives the holder.
	TRefHolder<CmString> top (text ("top"), false);
	GTree* tree = new GTree (u"R", top, GTree::kRetainsObjects | GTree::kSortedTree);
	informer = new TextInformer (tree);
	informer->children["top"] = {"x"};
	tree->getRoot ()->setFolder (true);
	EXPECT_TRUE (tree->buildSubEntries (tree->getRoot ()));
	// The informer handed "x" over with one reference and the retaining tree added another;
	// dropping the first leaves the entry as sole owner. The caller releases both tree and
	// informer.
	tree->getRoot ()->getFirstSubEntry ()->getDataObject ()->release ();
	return tree;
}

// The edits of a viewer in a real window go to the main processor, which
// outlives the window.
class TreeCommandWindow: public NativeWindowTest
{
protected:
	// Runs even when a fatal assertion has left the test early, so a later test does not meet this
	// one's processor. The test itself gives up its reference.
	void TearDown () override
	{
		GActionProcessorBase::setMain (nullptr);
		NativeWindowTest::TearDown ();
	}
};

} // namespace gtreecommand_test

using namespace gtreecommand_test;

// The informer built the root's sub entries, so with keep false the command ends in state 3; with
// keep true it ends in state 1, from which it can be undone. Either way "new" is sorted in before
// "x".
TEST_F (TreeCommand, InsertUnderABuiltParentEndsInState3UnlessAsked)
{
	for (bool keep : {false, true})
	{
		TextInformer* informer = nullptr;
		GTree* tree = builtTree (informer);
		TRefHolder<CmString> object (text ("new"), false);
		GTreeInsertCommand* command = new GTreeInsertCommand (tree, tree->getRoot (), object, nullptr, keep);
		EXPECT_TRUE (command->perform (IActionTarget::kDo));
		EXPECT_EQ (command->getState (), keep ? 1 : 3);
		EXPECT_EQ (subLabels (tree->getRoot ()), "new x");
		command->release ();
		informer->release ();
		tree->release ();
	}
}

// State 1 means done, state 2 undone. Here keep is false as well, but the root was not built on
// demand, so the command ends in state 1 and not in 3.
TEST_F (TreeCommand, InsertUndoRedoBringsTheSameEntryBackSorted)
{
	SmallTree t (GTree::kSortedTree);
	t.root->setSorted (true);
	GTreeInsertCommand* command = new GTreeInsertCommand (t.tree, t.root, nullptr, u"AB", false);
	ASSERT_TRUE (command->perform (IActionTarget::kDo));
	EXPECT_EQ (command->getState (), 1);
	GTreeEntry* created = command->getCreatedEntry ();
	ASSERT_NE (created, nullptr);
	EXPECT_EQ (subLabels (t.root), "A AB B");
	EXPECT_TRUE (t.root->isExpanded ());

	ASSERT_TRUE (command->perform (IActionTarget::kUndo));
	EXPECT_EQ (command->getState (), 2);
	EXPECT_EQ (subLabels (t.root), "A B");
	// The command's: the one it owns while the entry is out of the tree, and
	// the one it keeps on every entry it names.
	EXPECT_EQ (created->getRefCount (), 2);

	ASSERT_TRUE (command->perform (IActionTarget::kRedo));
	EXPECT_EQ (subLabels (t.root), "A AB B");
	EXPECT_EQ (t.root->getSubEntryAt (1), created);
	EXPECT_EQ (created->getParentEntry (), t.root);
	// Leaves the entry out of the tree, so that the command is released while it still owns it.
	ASSERT_TRUE (command->perform (IActionTarget::kUndo));
	command->release ();  // releases the undone entry
}

// Moves B's only sub entry to the end of A. B, left without sub entries, has to lose its expanded
// flag. The pointer checks show that the same entry travels there, back and there again.
TEST_F (TreeCommand, MoveAndUndoReturnTheEntryAndCollapseTheEmptiedParent)
{
	SmallTree t;
	t.a->setFlag (GTreeEntry::kExpanded | GTreeEntry::kOpen, true);
	GTreeEntry* only = t.tree->addNamedEntry (t.b, u"B1", -1);
	t.b->setFlag (GTreeEntry::kExpanded, true);
	GTreeMoveCommand* command = new GTreeMoveCommand (t.tree, only, t.a, false);
	ASSERT_TRUE (command->perform (IActionTarget::kDo));
	EXPECT_EQ (subLabels (t.a), "A1 A2 B1");
	EXPECT_FALSE (t.b->isExpanded ());
	ASSERT_TRUE (command->perform (IActionTarget::kUndo));
	EXPECT_EQ (only->getParentEntry (), t.b);
	EXPECT_EQ (subLabels (t.a), "A1 A2");
	ASSERT_TRUE (command->perform (IActionTarget::kRedo));
	EXPECT_EQ (only->getParentEntry (), t.a);
	command->release ();
}

// The root has no parent to be taken from, so each step succeeds without touching the tree: the
// count stays 5, for R, A, A1, A2 and B, and no step gains or loses a reference.
TEST_F (TreeCommand, RemovingTheRootChangesNothingAndSucceeds)
{
	SmallTree t;
	GTreeRemoveCommand* command = new GTreeRemoveCommand (t.tree, t.root, false);
	EXPECT_TRUE (command->perform (IActionTarget::kDo));
	EXPECT_TRUE (command->perform (IActionTarget::kUndo));
	EXPECT_TRUE (command->perform (IActionTarget::kRedo));
	EXPECT_EQ (t.tree->getRoot (), t.root);
	EXPECT_EQ (t.tree->countEntries (9), 5);
	EXPECT_EQ (t.root->getRefCount (), 2) << "the tree's and the command's";
	command->release ();
	EXPECT_EQ (t.root->getRefCount (), 1);
}

TEST_F (TreeCommand, UndoingARefusedRemovalInsertsNothing)
{
	TextInformer* informer = nullptr;
	GTree* tree = builtTree (informer);
	GTreeEntry* x = tree->getRoot ()->getFirstSubEntry ();
	// The informer now refuses the removal, yet perform () still returns true: the result does not
	// tell whether the entry went.
	informer->allowRemove = false;
	GTreeRemoveCommand* command = new GTreeRemoveCommand (tree, x, true);
	EXPECT_TRUE (command->perform (IActionTarget::kDo));
	EXPECT_EQ (subLabels (tree->getRoot ()), "x");
	// Undo has to know that nothing was taken out; inserting "x" now would link an entry a second
	// time into the list it already stands in.
	EXPECT_TRUE (command->perform (IActionTarget::kUndo));
	EXPECT_EQ (subLabels (tree->getRoot ()), "x");
	EXPECT_EQ (tree->getRoot ()->countSubEntries (false), 1);
	EXPECT_EQ (x->getRefCount (), 2) << "the tree's and the command's";
	command->release ();
	EXPECT_EQ (x->getRefCount (), 1);
	informer->release ();
	tree->release ();
}

TEST_F (TreeCommand, ARemoveLeftInState3ReleasesTheEntry)
{
	TextInformer* informer = nullptr;
	GTree* tree = builtTree (informer);
	GTreeEntry* x = tree->getRoot ()->getFirstSubEntry ();
	// Without false the holder adds its own reference, so the object outlives its entry and its
	// count can still be read at the end.
	TRefHolder<CmObject> object (x->getDataObject ());
	GTreeRemoveCommand* command = new GTreeRemoveCommand (tree, x, false);
	EXPECT_TRUE (command->perform (IActionTarget::kDo));
	EXPECT_EQ (command->getState (), 3);
	EXPECT_EQ (tree->getRoot ()->getSubEntries (), nullptr);
	EXPECT_EQ (object->getRefCount (), 2);  // the entry's and ours
	// State 3 leaves the detached entry to the command, which frees it here; the entry drops its
	// reference and the object's count falls from 2 to 1. After this line x must not be used.
	command->release ();
	EXPECT_EQ (object->getRefCount (), 1);
	informer->release ();
	tree->release ();
}

TEST_F (TreeCommand, CommandsRunThroughAnActionProcessor)
{
	SmallTree t;
	// Declared after the tree, so it is destroyed first and lets go of its commands while the tree
	// still exists.
	GActionProcessor processor;
	GTreeRemoveCommand* command = new GTreeRemoveCommand (t.tree, t.a, false);
	EXPECT_TRUE (command->perform (u"Remove", &processor));
	// The processor keeps its own reference, so undo and redo work after the test has dropped the
	// command.
	command->release ();
	EXPECT_EQ (subLabels (t.root), "B");
	EXPECT_TRUE (processor.undo ());
	EXPECT_EQ (subLabels (t.root), "A B") << "back in its place";
	EXPECT_EQ (t.a->getParentEntry (), t.root);
	EXPECT_TRUE (processor.redo ());
	EXPECT_EQ (subLabels (t.root), "B");
}

TEST_F (TreeCommand, ACommandRefersToTheObjectsItInvolves)
{
	struct Wanted: IActionFilter
	{
		bool accept (CmObject* object) override { return object == wanted; }
		CmObject* wanted = nullptr;
	};
	SmallTree t (GTree::kTakesObjects);
	CmString* object = text ("o");
	GTreeEntry* entry = t.tree->addEntry (t.a, object, nullptr, -1);
	Wanted filter;
	GTreeRemoveCommand remove (t.tree, entry, false);
	GTreeMoveCommand move (t.tree, t.a1, t.b, false);
	GTreeInsertCommand insert (t.tree, t.a, nullptr, u"n", false);
	struct Case
	{
		CmObject* wanted;
		bool remove, move, insert;
	};
	// A removal refers to its entry and the entry's data object, a move to the new parent, an
	// insertion to the parent it inserts under. The row with A also shows a limit: A is the
	// present parent of both the removed and the moved entry, yet neither of those commands
	// reports it.
	for (Case c : {Case {object, true, false, false}, Case {entry, true, false, false},
	               Case {t.b, false, true, false}, Case {t.a, false, false, true}})
	{
		filter.wanted = c.wanted;
		EXPECT_EQ (remove.accept (&filter, 0, nullptr), c.remove);
		EXPECT_EQ (move.accept (&filter, 0, nullptr), c.move);
		EXPECT_EQ (insert.accept (&filter, 0, nullptr), c.insert);
	}
}

// Records three edits by different routes: the viewer's new folder, a Delete action sent as a
// message, and a move performed with no processor given. The three undos prove that each went to
// the main processor.
TEST_F (TreeCommandWindow, UndoAndRedoStillWorkAfterTheViewersWindowHasGone)
{
	auto* processor = new GActionProcessor;
	GActionProcessorBase::setMain (processor);
	{
		SmallTree t;
		auto* informer = new GTreeInformer (t.tree, 0);
		auto* window = new UWindow (URect (100, 100, 500, 400), 0, "tree");
		auto* viewer = new treeviewer_testing::FlatViewer (URect (0, 0, 300, 200), informer, 0);
		window->addView (viewer);
		informer->release ();
		ASSERT_TRUE (window->show ());

		viewer->newFolder (t.a);
		viewer->setEditControl (nullptr);
		viewer->getSelection ()->removeAll ();
		viewer->getSelection ()->add (t.a1);
		auto* remove = new GAction ("Edit", "Delete");
		FMessage message ("Interpret");
		message.setObject ("Action", remove, false);
		EXPECT_EQ (viewer->handleMessage (&message), 1);
		remove->release ();
		auto* move = new GTreeMoveCommand (t.tree, t.a2, t.b, false);
		EXPECT_TRUE (move->perform (u"Move", nullptr));
		move->release ();
		EXPECT_EQ (subLabels (t.a), "New Folder");
		EXPECT_EQ (subLabels (t.b), "A2");
		window->closeWindow ();
		flushChanges ();
	}
	// The window, its viewer, the informer and the test's own tree are gone.
	for (int i = 0; i < 3; i++)
		EXPECT_TRUE (processor->undo ()) << i;
	EXPECT_EQ (processor->getUndoAction (), nullptr);
	for (int i = 0; i < 3; i++)
		EXPECT_TRUE (processor->redo ()) << i;
	EXPECT_EQ (processor->getRedoAction (), nullptr);
	// The processor is released with two commands done and one undone, so it has to let go of both
	// kinds after the tree's other owners have gone.
	EXPECT_TRUE (processor->undo ());
	flushChanges ();
	processor->release ();
}
