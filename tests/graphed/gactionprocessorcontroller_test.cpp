// The "Edit History" window built from the built-in description (or a
// skin's): one window per processor, its name, the filter menu, the branch
// commands with their questions (answered as a user would) and the switch
// that turns branches off.

#include "historytesting.h"

#include "../gui/dialogs/alertrecorder.h"

#include "base/fmessage.h"
#include "graphed/gactionbranchview.h"
#include "gui/app/ulistvalue.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindowfilter.h"
#include "gui/views/umatrixview.h"
#include "gui/views/uextensibleview.h"

namespace historydialog_test {

using namespace history_testing;

// Fixture that plays the user of the history dialog. The recorder answers each question from its
// answers list, and the window helpers search gDesktop again on each call, so a test that closes
// and reopens the dialog never works on a stale pointer.
class HistoryDialogTest: public HistoryTest
{
protected:
	void SetUp () override
	{
		HistoryTest::SetUp ();
		// The alert loops wait for the recorder's posted messages.
		winposix::testing::useRealClock ();
		alerts = new AlertRecorder;
		alerts->install ();
		owner = new UWindow (URect (50, 50, 350, 250), UWindow::kTitleBar, "Song");
		ASSERT_TRUE (owner->show ());
	}
	void TearDown () override
	{
		// The recorder is uninstalled before its reference is given up, so it is not released
		// while still installed for alerts.
		alerts->uninstall ();
		alerts->release ();
		for (GActionProcessor* other : others)
			other->release ();
		HistoryTest::TearDown ();
	}

	// The history window of the processor, or null.
	UWindow* historyWindow (GActionProcessor* of = nullptr)
	{
		// With no argument the fixture's own processor is looked up. Pass another one to find that
		// processor's window.
		WindowModelFilter filter (of ? of : processor);
		return gDesktop ? gDesktop->findWindow (filter) : nullptr;
	}
	// Counts by the type of the controller, whatever its processor, so the windows of two
	// processors count as two. Windows without a controller, such as a plain owner, are skipped.
	int32 countHistoryWindows ()
	{
		int32 count = 0;
		for (int32 i = 0; i < gDesktop->countWindows (); i++)
			if (UWindow* window = gDesktop->getWindow (i))
				if (window->getController () &&
				    dynamic_cast<GActionProcessorController*> (castToCmObject (window->getController ())))
					count++;
		return count;
	}
	// Null when no window is open or its controller is of another type. Assert on the result
	// before using it if the window may be gone.
	GActionProcessorController* shownController ()
	{
		UWindow* window = historyWindow ();
		return window ? dynamic_cast<GActionProcessorController*> (castToCmObject (window->getController ()))
		              : nullptr;
	}
	UView* find (const char8* className)
	{
		UWindow* window = historyWindow ();
		ViewClassFilter filter (className);
		return window ? window->findView (filter) : nullptr;
	}
	// The static casts rely on the dialog's UMatrixView having a GActionProcessorDef as its matrix
	// definition. The pointer belongs to the open window, so fetch it again after reopening.
	GActionProcessorDef* table ()
	{
		auto* view = static_cast<UMatrixView*> (find ("UMatrixView"));
		return view ? static_cast<GActionProcessorDef*> (view->getMatrixDef ()) : nullptr;
	}
	// Acts as a push button: 1 is set as a user's edit, then the value goes back to 0 so that the
	// next press is a change from 0 to 1 again. A failed null check leaves only this helper, and
	// the test goes on.
	static void press (UValue* value)
	{
		ASSERT_NE (value, nullptr);
		static_cast<IValue*> (value)->setIntAndEdit (1);
		value->setIntValue (0);
	}
	// Unlike press, this leaves the value as set, as a switch or a menu choice needs.
	static void setSwitch (UValue* value, int32 on) { static_cast<IValue*> (value)->setIntAndEdit (on); }
	// a, b; b undone; c: two branches.
	void twoBranches (GActionProcessor* in = nullptr)
	{
		// record works on the member processor, so another one is swapped in while recording and
		// the old one put back before the changes are flushed. Afterwards branch 0 is a, b and the
		// active branch is a, c.
		GActionProcessor* saved = processor;
		if (in)
			processor = in;
		record ("a");
		record ("b");
		processor->undo ();
		record ("c");
		processor = saved;
		flushChanges ();
	}
	bool open () { return GActionProcessorController::showHistory (processor, owner); }

	AlertRecorder* alerts = nullptr;
	UWindow* owner = nullptr;
	// Processors made by a test beside the fixture's own. Put each one here, as TearDown releases
	// them.
	std::vector<GActionProcessor*> others;
};

TEST_F (HistoryDialogTest, HistoryTwiceBringsTheFirstWindowToTheFront)
{
	record ("a");
	ASSERT_TRUE (open ());
	UWindow* first = historyWindow ();
	ASSERT_NE (first, nullptr);
	// The owner is brought to the front in between. Otherwise the history window would still be
	// active from the first call, and the last check would pass without the second call doing
	// anything.
	owner->activate ();
	application.flushAllEvents ();
	ASSERT_TRUE (open ());
	EXPECT_EQ (historyWindow (), first);
	EXPECT_EQ (countHistoryWindows (), 1);
	EXPECT_EQ (gDesktop->getActiveWindow (), first);

	// Another processor gets a window of its own.
	auto* other = new GActionProcessor;
	others.push_back (other);
	EXPECT_TRUE (GActionProcessorController::showHistory (other, nullptr));
	EXPECT_EQ (countHistoryWindows (), 2);
}

TEST_F (HistoryDialogTest, TheBuiltInDialogShowsTheTableAndTheBranchesOfThisProcessor)
{
	record ("a");
	record ("b");
	ASSERT_TRUE (open ());
	ASSERT_NE (table (), nullptr);
	EXPECT_EQ (table ()->countActions (), 2);
	EXPECT_NE (find ("GActionBranchView"), nullptr);
	// No filter has been added, so the dialog has no filter menu.
	EXPECT_EQ (find ("UOptionMenu"), nullptr);
	GActionProcessorController* shown = shownController ();
	ASSERT_NE (shown, nullptr);
	FMessage same ("ModelCompare");
	same.setObject ("Model", processor, false);
	EXPECT_EQ (shown->handleMessage (&same), 1);
	// The owner window is an object that is not the processor, which shows that the controller
	// compares the object and does not answer 1 to each ModelCompare.
	FMessage other ("ModelCompare");
	other.setObject ("Model", owner, false);
	EXPECT_NE (shown->handleMessage (&other), 1);
}

TEST_F (HistoryDialogTest, ANamedOwnerIsAddedToTheDialogName)
{
	owner->setName ("");
	ASSERT_TRUE (open ());
	// The name is copied into a string because its window is closed before the comparison. Taking
	// it from a dialog with an unnamed owner keeps the test independent of the dialog's actual
	// title.
	std::string own = historyWindow ()->getFirstSubview ()->getName ().text8 ();
	historyWindow ()->closeWindow ();
	application.flushAllEvents ();
	// The first window must really be gone, or the next open would only bring it to the front with
	// its old name.
	ASSERT_EQ (historyWindow (), nullptr);

	owner->setName ("Song");
	ASSERT_TRUE (open ());
	EXPECT_EQ (std::string (historyWindow ()->getFirstSubview ()->getName ().text8 ()), own + " - Song");
}

TEST_F (HistoryDialogTest, ASkinsOwnTemplateWins)
{
	// The template must be there before the dialog opens. It has a matrix and nothing else, so a
	// branch view or an extensible view found later could only come from the built-in description.
	UIWizard::instance->addDescriptionText (
	    "<skin><template name=\"UndoRedoDialog\" size=\"0,0,300,200\">"
	    "<view name=\"matrix\" size=\"0,0,300,200\"/></template></skin>");
	record ("a");
	ASSERT_TRUE (open ());
	EXPECT_NE (table (), nullptr);
	EXPECT_EQ (find ("GActionBranchView"), nullptr);
	EXPECT_EQ (find ("UExtensibleView"), nullptr);
}

TEST_F (HistoryDialogTest, TheFilterMenuListsTheFiltersAndDashShowsAll)
{
	GActionFilterItem::addFilter (new NameFilter ({"a"}), true, u"Only a");
	GActionFilterItem::addFilter (new NameFilter ({"b"}), true, u"Only b");
	record ("a");
	record ("b");
	record ("a");
	ASSERT_TRUE (open ());
	EXPECT_NE (find ("UOptionMenu"), nullptr);
	GActionProcessorController* shown = shownController ();
	auto* list = static_cast<UStringListValue*> (shown->getValue ("filterList"));
	ASSERT_NE (list, nullptr);
	ASSERT_EQ (list->getCount (), 3);
	EXPECT_EQ (std::u16string (list->getStringAt (0)), u"-");
	EXPECT_EQ (std::u16string (list->getStringAt (1)), u"Only a");
	EXPECT_EQ (std::u16string (list->getStringAt (2)), u"Only b");

	struct Case
	{
		int32 entry;
		int32 rows;
	};
	// Entry 0 is the dash, so entry n stands for filter n - 1. Of the actions a, b, a, entry 1
	// leaves two rows and entry 2 leaves one. The dash comes last to show that it lifts a filter
	// already set.
	for (Case c : {Case {1, 2}, Case {2, 1}, Case {0, 3}})
	{
		setSwitch (list, c.entry);
		flushChanges ();
		EXPECT_EQ (table ()->countActions (), c.rows) << c.entry;
	}
}

TEST_F (HistoryDialogTest, RemoveInactiveIsDisabledForOneBranchAndAsksFirst)
{
	record ("a");
	ASSERT_TRUE (open ());
	GActionProcessorController* shown = shownController ();
	EXPECT_FALSE (shown->getValue ("removeInactive")->isEnabled ());
	// Undoing "a" and recording "b" leaves two branches that start at the root, with "b" on the
	// active one.
	processor->undo ();
	record ("b");
	flushChanges ();
	ASSERT_EQ (processor->getBranchCount (), 2);
	EXPECT_TRUE (shown->getValue ("removeInactive")->isEnabled ());

	// Answer 2 declines and answer 1 continues. After a refusal both branches must still be there.
	alerts->answers = {2};
	press (shown->getValue ("removeInactive"));
	ASSERT_EQ (alerts->shown.size (), 1u);
	EXPECT_EQ (alerts->shown[0], u"This will remove all inactive redo branches.\n\nDo you want to continue?");
	EXPECT_EQ (processor->getBranchCount (), 2);

	alerts->answers = {1};
	press (shown->getValue ("removeInactive"));
	EXPECT_EQ (processor->getBranchCount (), 1);
	EXPECT_EQ (current (), "b");
	flushChanges ();
	EXPECT_FALSE (shown->getValue ("removeInactive")->isEnabled ());
}

// Keeping branches is a static setting of GActionProcessor, so the second processor is pruned as
// well, although it has no history window.
TEST_F (HistoryDialogTest, TurningBranchesOffAsksAndContinuePrunesEveryProcessor)
{
	auto* other = new GActionProcessor;
	others.push_back (other);
	twoBranches ();
	twoBranches (other);
	ASSERT_TRUE (open ());
	GActionProcessorController* shown = shownController ();
	UValue* enabled = shown->getValue ("branchesEnabled");
	ASSERT_EQ (enabled->getIntValue (), 1);
	ASSERT_NE (find ("GActionBranchView"), nullptr);
	EXPECT_TRUE (find ("GActionBranchView")->isVisible ());

	alerts->answers = {2};
	setSwitch (enabled, 0);
	EXPECT_EQ (alerts->shown.size (), 1u);
	// A refusal must also put the switch back to 1, or it would disagree with the setting that is
	// still on.
	EXPECT_EQ (enabled->getIntValue (), 1);
	EXPECT_TRUE (GActionProcessor::getKeepBranches ());
	EXPECT_EQ (other->getBranchCount (), 2);

	alerts->answers = {1};
	setSwitch (enabled, 0);
	flushChanges ();
	application.flushAllEvents ();
	EXPECT_FALSE (GActionProcessor::getKeepBranches ());
	EXPECT_EQ (processor->getBranchCount (), 1);
	EXPECT_EQ (other->getBranchCount (), 1);
	// The view may be either removed or hidden once branches are off. The test accepts both.
	UView* branches = find ("GActionBranchView");
	EXPECT_TRUE (!branches || !branches->isVisible ());
}

TEST_F (HistoryDialogTest, ActivateSelectedIsOnlyForAnotherBranchAndReturnsToTheActivePath)
{
	twoBranches ();
	ASSERT_TRUE (open ());
	GActionProcessorController* shown = shownController ();
	UValue* activate = shown->getValue ("activateSelected");
	// The table starts on the active path, so there is nothing to activate until another branch is
	// selected.
	EXPECT_FALSE (activate->isEnabled ());
	shown->selectBranch (0);
	flushChanges ();
	EXPECT_TRUE (activate->isEnabled ());
	EXPECT_FALSE (table ()->isShowingActivePath ());

	press (activate);
	flushChanges ();
	// Activating branch 0 replaces "c" by "b" as the current action. The controller then goes back
	// to -1, its number for the active path, and does not stay on the literal 0.
	EXPECT_EQ (processor->getActiveBranch (), 0);
	EXPECT_EQ (current (), "b");
	EXPECT_EQ (shown->getBranch (), -1);
	EXPECT_TRUE (table ()->isShowingActivePath ());
	EXPECT_FALSE (activate->isEnabled ());

	// The active branch's number selects the active path.
	shown->selectBranch (0);
	EXPECT_EQ (shown->getBranch (), -1);
}

TEST_F (HistoryDialogTest, ANewActionReturnsTheTableToTheActivePath)
{
	twoBranches ();
	ASSERT_TRUE (open ());
	GActionProcessorController* shown = shownController ();
	shown->selectBranch (0);
	// The log starts after the branch was selected, so it holds only what recording "d" sends.
	// Both codes must be there, in this order, as soon as record returns.
	ChangeLog log (shown);
	record ("d");
	EXPECT_EQ (shown->getBranch (), -1);
	EXPECT_EQ (log.codes, (std::vector<int32> {1000, 1001}));
}

// Uses the fixture's controller alone: its commands and conditions need no dialog, and an unknown
// condition name answers false.
TEST_F (HistoryDialogTest, ControllerCommandsWithoutAWindow)
{
	record ("a");
	record ("b");
	press (controller->getValue ("performUndo"));
	EXPECT_EQ (current (), "a");
	press (controller->getValue ("performRedo"));
	EXPECT_EQ (current (), "b");
	EXPECT_FALSE (controller->getCondition ("hasFilters"));
	EXPECT_TRUE (controller->getCondition ("showBranches"));
	EXPECT_FALSE (controller->getCondition ("other"));

	auto* replacement = new GActionProcessor;
	others.push_back (replacement);
	ChangeLog log (controller);
	EXPECT_TRUE (controller->setProcessor (replacement));
	EXPECT_FALSE (controller->setProcessor (replacement));
	// One code for two calls: setting the processor that is already set returns false and reports
	// nothing.
	EXPECT_EQ (log.codes, std::vector<int32> {1001});
	EXPECT_EQ (controller->getProcessor (), replacement);
}

} // namespace historydialog_test
