// Progress dialogs: opened through their interface on real windows, the
// cancel flag that Abort and Escape set while the dialog stays open, the
// routing of values to the bars of both kinds, and the remaining-time line.

#include "gui/dialogs/uprogressdialog.h"

#include "gui/app/ucontrol.h"
#include "gui/app/ukeyrouting.h"
#include "gui/app/utextvalue.h"
#include "gui/app/utimer.h"
#include "gui/controls/uplatformprogressbar.h"
#include "gui/dialogs/iprogressdialog.h"
#include "gui/dialogs/progressdialogcomponent.h"
#include "gui/dialogs/ukeycode.h"

#include "dialogtesting.h"
#include "winposix/testing.h"

#include <windows.h>

#include <string>

namespace {

std::u16string textOf (UProgressDialog* dialog, int32 tag)
{
	UValue* value = dialog->getValues ()->findValue (tag);
	if (!value || !value->isKindOf (UStringValue::classID ()))
		return u"<none>";
	String text (static_cast<UStringValue*> (value)->getString ());
	text.makeWide ();
	return text.text16 ();
}

// A window that has begun to close may still carry the opened flag, so both flags are needed to
// tell whether it is really open.
bool isOpen (UWindow* window)
{
	return window->hasWindowFlag (UWindow::kOpened) && !window->hasWindowFlag (UWindow::kClosing);
}

// A component whose dialogs cannot be made.
class FailingComponent: public ProgressDialogComponent
{
protected:
	// Takes the place of the real creation inside open, which then has to cope with null.
	UProgressDialog* createDialog (int32, const char16*, bool*) override { return nullptr; }
};

class ProgressDialogTest: public DialogTest
{
protected:
	void TearDown () override
	{
		component->release ();
		DialogTest::TearDown ();
	}

	// Made afresh for each test and released in TearDown; a dialog left open by a failed test is
	// still the component's at that point.
	ProgressDialogComponent* component = new ProgressDialogComponent;
};

} // namespace

// Cancelling is a request to the owner: Abort and Escape set its flag, and the dialog stays until
// the owner closes it through the component.
TEST_F (ProgressDialogTest, AbortAndEscapeSetTheOwnersFlagWhileTheDialogStaysOpen)
{
	// Starts as true so that the clearing done by open can be seen.
	bool cancel = true;
	ASSERT_EQ (component->open (IProgressDialog::kRemainingTime, u"Uploading", &cancel), kResultOk);
	EXPECT_FALSE (cancel) << "open clears the owner's flag";
	UProgressDialog* dialog = component->getDialog ();
	ASSERT_NE (dialog, nullptr);
	EXPECT_FALSE (isOpen (dialog)) << "hidden until show";
	EXPECT_EQ (textOf (dialog, UProgressValues::kTitle), u"Uploading");

	UControl* abort = dialog->getAbortButton ();
	ASSERT_NE (abort, nullptr);
	EXPECT_EQ (dialog->getDefaultButton (), abort);
	EXPECT_STREQ (abort->getName ().text8 (), "Abort");
	// Metric 0 is used as the distance from the dialog's edges and metric 1 as the button's
	// height. In a dialog of 400 by 140 the 100 wide button ends m short of the right and bottom
	// edges.
	const int32 m = dialog->getScheme ()->getMetric (0);
	const int32 h = dialog->getScheme ()->getMetric (1);
	EXPECT_EQ (abort->getFrame ().rect, Rect (300 - m, 140 - m - h, 400 - m, 140 - m)) << "bottom right";

	ASSERT_EQ (component->show (), kResultOk);
	ASSERT_TRUE (isOpen (dialog));

	clickOn (abort);
	// The click's effects are let through before the checks, so a close set off by the click would
	// show up too.
	application.flushAllEvents ();
	EXPECT_TRUE (cancel) << "Abort";
	EXPECT_TRUE (dialog->isCancelled ());
	EXPECT_TRUE (isOpen (dialog));

	// Cleared after Abort had set it, so that Escape is seen to set it on its own. The letter
	// before it is used up as well, but leaves the flag alone.
	cancel = false;
	EXPECT_TRUE (dialog->onKeyDown (UKeyCode (u'a', 0, 0))) << "every key is used";
	EXPECT_FALSE (cancel);
	EXPECT_TRUE (dialog->onKeyDown (UKeyCode (0, kKeyEscape, 0)));
	EXPECT_TRUE (cancel) << "Escape";
	EXPECT_TRUE (isOpen (dialog));

	EXPECT_FALSE (dialog->requestClose ()) << "the close box does not close it";
	// Refusing the request is not enough: a close might also be queued, so the events are run
	// before the dialog is checked again.
	application.flushAllEvents ();
	EXPECT_TRUE (isOpen (dialog));
	EXPECT_EQ (component->getDialog (), dialog);

	EXPECT_EQ (component->close (), kResultOk);
	EXPECT_EQ (component->getDialog (), nullptr);
	EXPECT_EQ (frontDialog (), nullptr);
}

// Without a flag there is nowhere to note a cancel, so the dialog has no Abort button and Escape
// has no effect. A flag set later on the open dialog must bring both to life.
TEST_F (ProgressDialogTest, WithoutAFlagThereIsNoAbortAndCancellingChangesNothing)
{
	ASSERT_EQ (component->open (IProgressDialog::kBusy, nullptr, nullptr), kResultOk);
	UProgressDialog* dialog = component->getDialog ();
	EXPECT_EQ (dialog->getAbortButton (), nullptr);
	// A null title gives the standard one.
	EXPECT_EQ (textOf (dialog, UProgressValues::kTitle), u"Progress");
	dialog->onKeyDown (UKeyCode (0, kKeyEscape, 0));
	EXPECT_FALSE (dialog->isCancelled ());

	// The busy bar is the native one with its marquee running.
	UPlatformProgressBar* bar = dynamic_cast<UPlatformProgressBar*> (dialog->getProgressBar ());
	ASSERT_NE (bar, nullptr);
	EXPECT_TRUE (bar->isMarquee ());
	ASSERT_NE (bar->getMarqueeTimer (), nullptr);
	EXPECT_TRUE (bar->getMarqueeTimer ()->isRunning ());

	// A flag given later brings the standard Abort button as default button.
	bool cancel = false;
	dialog->setCancelFlag (&cancel);
	ASSERT_NE (dialog->getAbortButton (), nullptr);
	EXPECT_EQ (dialog->getDefaultButton (), dialog->getAbortButton ());
	dialog->onKeyDown (UKeyCode (0, kKeyEscape, 0));
	EXPECT_TRUE (cancel);
	EXPECT_EQ (component->close (), kResultOk);
}

// A second open is refused, whatever its kind, and leaves the first dialog in place. After close
// the component behaves as if newly made, and it can open again.
TEST_F (ProgressDialogTest, OneDialogAtATimeAndNoneAfterClose)
{
	bool cancel = false;
	ASSERT_EQ (component->open (IProgressDialog::kRemainingTime, nullptr, &cancel), kResultOk);
	UProgressDialog* first = component->getDialog ();
	EXPECT_EQ (component->open (IProgressDialog::kRemainingTime, nullptr, &cancel), kResultFailed);
	EXPECT_EQ (component->open (IProgressDialog::kMultiStep, nullptr, &cancel), kResultFailed);
	EXPECT_EQ (component->getDialog (), first);
	ASSERT_EQ (component->close (), kResultOk);

	EXPECT_EQ (component->setValue (1), IProgressDialog::kNoDialog);
	EXPECT_EQ (component->setText (u"x"), IProgressDialog::kNoDialog);
	EXPECT_EQ (component->show (), IProgressDialog::kNoDialog);
	EXPECT_EQ (component->close (), IProgressDialog::kNoDialog);

	// An unknown kind answers kResultFalse, which sets it apart from the kResultFailed of an open
	// that was refused or went wrong.
	EXPECT_EQ (component->open (7, nullptr, nullptr), kResultFalse) << "an unknown kind opens nothing";
	EXPECT_EQ (component->getDialog (), nullptr);
	EXPECT_EQ (component->open (IProgressDialog::kRemainingTime, nullptr, nullptr), kResultOk) << "opens again";
	EXPECT_EQ (component->close (), kResultOk);
}

// When creation gives null, open must report the failure and keep no trace of a dialog, so the
// next operation answers that there is none.
TEST_F (ProgressDialogTest, ADialogThatCouldNotBeMadeIsReportedAsAFailure)
{
	FailingComponent* failing = new FailingComponent;
	bool cancel = true;
	EXPECT_EQ (failing->open (IProgressDialog::kRemainingTime, nullptr, &cancel), kResultFailed);
	EXPECT_EQ (failing->setValue (5), IProgressDialog::kNoDialog);
	failing->release ();
}

// The same operations mean different things in the two kinds. In the single-step dialog the value
// and its advances share one bar; in the multi-step one setMaximum and setValue drive the step
// bar, while the sub operations drive the progress bar.
TEST_F (ProgressDialogTest, SingleAndMultiStepDialogsRouteTheOperationsToTheirBars)
{
	ASSERT_EQ (component->open (IProgressDialog::kRemainingTime, nullptr, nullptr), kResultOk);
	UProgressDialog* single = component->getDialog ();
	EXPECT_EQ (component->setMaximum (40), kResultOk);
	EXPECT_EQ (component->setValue (10), kResultOk);
	// With a single bar the advance is added to the main value: 10 + 5 = 15.
	EXPECT_EQ (component->advanceSubValue (5), kResultOk);
	EXPECT_EQ (single->getProgressValue ()->getMaxValue (), 40);
	EXPECT_EQ (single->getProgressValue ()->getIntValue (), 15);
	// The text goes to the info line here, but to the step line in the multi-step dialog, where
	// setInfo fills the info line.
	EXPECT_EQ (component->setText (u"Sending"), kResultOk);
	EXPECT_EQ (textOf (single, UProgressValues::kInfo), u"Sending");
	EXPECT_EQ (component->setSubMaximum (3), kResultFalse) << "a single-step dialog has no sub range";
	EXPECT_EQ (component->setInfo (u"x"), kResultFalse);
	// The refused setInfo must not have overwritten the text set before.
	EXPECT_EQ (textOf (single, UProgressValues::kInfo), u"Sending");
	ASSERT_EQ (component->close (), kResultOk);

	ASSERT_EQ (component->open (IProgressDialog::kMultiStep, nullptr, nullptr), kResultOk);
	UProgressDialog* multi = component->getDialog ();
	// Checked with an assertion because the cast to the multi-step class further down relies on
	// it.
	ASSERT_TRUE (multi->isA ("UMultiStepProgressDialog"));
	EXPECT_EQ (textOf (multi, UProgressValues::kTitle), u"Progress");
	EXPECT_EQ (component->setMaximum (4), kResultOk);
	EXPECT_EQ (component->setValue (2), kResultOk);
	EXPECT_EQ (component->setSubMaximum (50), kResultOk);
	EXPECT_EQ (component->advanceSubValue (10), kResultOk);
	// The advances add up, 10 + 10 = 20, and leave the step value at 2.
	EXPECT_EQ (component->advanceSubValue (10), kResultOk);
	EXPECT_EQ (component->setText (u"Track 3"), kResultOk);
	EXPECT_EQ (component->setInfo (u"Uploading"), kResultOk);
	EXPECT_EQ (multi->getStepProgressValue ()->getMaxValue (), 4);
	EXPECT_EQ (multi->getStepValue (), 2);
	EXPECT_EQ (multi->getProgressValue ()->getMaxValue (), 50);
	EXPECT_EQ (multi->getProgressValue ()->getIntValue (), 20);
	EXPECT_EQ (textOf (multi, UProgressValues::kStep), u"Track 3");
	EXPECT_EQ (textOf (multi, UProgressValues::kInfo), u"Uploading");
	UControl* stepBar = static_cast<UMultiStepProgressDialog*> (multi)->getStepBar ();
	ASSERT_NE (stepBar, nullptr);
	EXPECT_EQ (stepBar->getValue (), multi->getStepProgressValue ());
	EXPECT_EQ (stepBar->getStyle (), UProgressDialog::kStepBarStyle);
	EXPECT_EQ (component->close (), kResultOk);
}

// Once the program is quitting a new dialog is refused as a failure, and the component is left
// without one.
TEST_F (ProgressDialogTest, OpenFailsWhileTheProgramQuits)
{
	application.quit (nullptr);
	ASSERT_TRUE (application.isQuitting ());
	EXPECT_EQ (component->open (IProgressDialog::kRemainingTime, nullptr, nullptr), kResultFailed);
	EXPECT_EQ (component->getDialog (), nullptr);
}

// The time line on the test clock, without an application to breathe with.
class ProgressTimeLine: public ::testing::Test
{
protected:
	// The dialogs here are made directly, without the application fixture, so the main scheme has
	// to be set by hand. It holds its own reference, so the test's is given up at once.
	void SetUp () override
	{
		winposix::testing::useTestClock (200000);
		scheme = new UScheme;
		UScheme::setMainScheme (scheme);
		scheme->release ();
	}
	// The override is cleared together with the main scheme, so no scheme of this test is left for
	// the next one.
	void TearDown () override
	{
		UScheme::setCurrentOverride (nullptr);
		UScheme::setMainScheme (nullptr);
		winposix::testing::useRealClock ();
	}
	// Not owned: valid while it is the main scheme, that is until TearDown.
	UScheme* scheme = nullptr;
};

// The remaining time is the time spent scaled by the share still to do over the share done. The
// dialogs are never shown; the text is read from their values.
TEST_F (ProgressTimeLine, SingleStepEstimatesFromTheBarAfterHalfASecond)
{
	UProgressDialog* dialog = new UProgressDialog (nullptr, nullptr, UProgressDialog::kShowTime);
	dialog->setProgressMaximum (100);
	// Setting 0 starts the clock, and the later times count from here.
	dialog->setProgressValue (0);
	winposix::testing::advanceTestClock (400);
	dialog->setProgressValue (10);
	EXPECT_EQ (textOf (dialog, UProgressValues::kTime), u"") << "nothing in the first half second";
	// With the 400 ms before, 10 s have passed; half the bar is done, so the other half takes
	// another 10 s.
	winposix::testing::advanceTestClock (9600);
	dialog->setProgressValue (50);
	EXPECT_EQ (textOf (dialog, UProgressValues::kTime), u"Estimated Time Remaining: 10sec");
	// Back to 0 starts the measuring again: half the bar after 1 s leaves 1 s, where the old start
	// would have given 11 s.
	dialog->setProgressValue (0);
	winposix::testing::advanceTestClock (1000);
	dialog->setProgressValue (50);
	EXPECT_EQ (textOf (dialog, UProgressValues::kTime), u"Estimated Time Remaining: 1sec") << "0 restarted the clock";
	dialog->release ();
}

// The estimate takes the finished steps and the current bar together, so it moves on within a step
// as well.
TEST_F (ProgressTimeLine, MultiStepCountsFinishedStepsAndTheShareOfTheCurrentOne)
{
	UMultiStepProgressDialog* dialog = new UMultiStepProgressDialog (nullptr, nullptr, UProgressDialog::kShowTime);
	dialog->setStepMaximum (4);
	dialog->setProgressMaximum (100);
	dialog->setStepValue (0);
	winposix::testing::advanceTestClock (3000);
	dialog->setProgressValue (50);
	// The bar still stands at 50 when the step changes, so both count: 1.5 of 4 steps is 0.375, 3
	// s / 0.375 = 8 s in all, and 3 of them are over.
	dialog->setStepValue (1);
	// (1 + 0.5) / 4 done after 3 s leaves 5 s.
	EXPECT_EQ (textOf (dialog, UProgressValues::kTime), u"Estimated Time Remaining: 5sec");
	dialog->release ();
}

// A skin's controls are matched to their roles by the value they carry. verifyView passes each
// view back unchanged, and on the way the dialog adopts it as its bar or its Abort button.
TEST_F (ProgressTimeLine, ControlsOfASkinLayoutBecomeTheDialogsBarAndAbortButton)
{
	UProgressDialog* dialog = new UProgressDialog (nullptr, nullptr, UProgressDialog::kBusy);
	UProgressValues* values = dialog->getValues ();
	EXPECT_FALSE (values->testCondition ("canCancel"));

	// What the builder reports while it builds a skin's template.
	UControl* bar = new UControl (URect (0, 0, 100, 10), "progress", values->findValue (UProgressValues::kProgress), 0);
	UControl* abort = new UControl (URect (0, 20, 100, 40), "abort", values->findValue (UProgressValues::kAbort), 0);
	// The controls belong to the dialog once added and are not released separately.
	dialog->addView (bar);
	dialog->addView (abort);
	EXPECT_EQ (values->verifyView (bar, nullptr), bar);
	EXPECT_EQ (values->verifyView (abort, nullptr), abort);
	EXPECT_EQ (dialog->getProgressBar (), bar);
	EXPECT_EQ (bar->getStyle (), UProgressDialog::kBusy) << "the bar takes the dialog's options";
	EXPECT_EQ (dialog->getAbortButton (), abort);
	// The button is adopted but stays hidden, since the dialog was made without a cancel flag.
	EXPECT_FALSE (abort->getViewFlags () & UView::kShown) << "no flag yet, so no Abort";

	bool cancel = false;
	// Giving a flag now must show the adopted button; the standard one is made when there is none.
	dialog->setCancelFlag (&cancel);
	EXPECT_TRUE (values->testCondition ("canCancel"));
	EXPECT_EQ (dialog->getAbortButton (), abort) << "the skin's button, not a new one";
	EXPECT_TRUE (abort->getViewFlags () & UView::kShown);
	// Changing the button's value as an edit does what a click would, without a window on screen.
	static_cast<IValue*> (abort->getValue ())->setIntAndEdit (1);
	EXPECT_TRUE (cancel);
	dialog->release ();
}
