// Standard dialogs run modally under scripted input: Return, Escape and the
// buttons' own clicks end them, the controller's veto keeps them open.

#include "gui/dialogs/ustandarddialog.h"

#include "gui/app/ucontrol.h"
#include "gui/controls/utextbutton.h"

#include "dialogtesting.h"
#ifndef _WIN32
#include "winposix/testing.h"
namespace testing_ = winposix::testing;
#else
#include "windows/testcontrols.h"
namespace testing_ = wintesting;
#endif

#include <windows.h>

namespace ustandarddialog_test {

namespace {

// Runs standard dialogs to their end under input queued beforehand. Steps handed to then run while
// runView is busy with its modal loop, so they must be queued before the call. The result of
// runView tells how the dialog ended, true for accepting and false for cancelling. A new content
// view goes into each run, and the tests do not release it.
UView* content ()
{
	return new UView (URect (0, 0, 200, 80), "Content");
}

// Used inside a queued step, as the dialog exists only while runView is running.
UControl* buttonWithTag (UWindow* dialog, int32 tag)
{
	return UModalDialog::findControlByTag (dialog, tag);
}

} // namespace

TEST_F (DialogTest, ReturnEscapeAndTheButtonsEndTheDialog)
{
	struct Case
	{
		const char* name;
		std::function<void ()> input;
		bool expected;
	};
	Case cases[] = {
	    {"Return", [] { testing_::typeKey (VK_RETURN); }, true},
	    {"keypad Enter", [] { testing_::typeKey (VK_RETURN, true); }, true},
	    {"Escape", [] { testing_::typeKey (VK_ESCAPE); }, false},
	    {"click OK", [this] { clickOn (buttonWithTag (frontDialog (), 1)); }, true},
	    {"click Cancel", [this] { clickOn (buttonWithTag (frontDialog (), -1)); }, false},
	};
	for (Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		then (c.input);
		EXPECT_EQ (UStandardDialog::runView (content (), 0, true, u"Question", nullptr), c.expected);
		EXPECT_EQ (frontDialog (), nullptr) << "the dialog is gone";
	}
}

TEST_F (DialogTest, WithoutCancelTheDialogEndsTrueEvenOnEscape)
{
	// The third argument is false here; with true, as above, Escape gives false.
	then ([] { testing_::typeKey (VK_ESCAPE); });
	EXPECT_TRUE (UStandardDialog::runView (content (), 0, false, u"Note", nullptr));
}

TEST_F (DialogTest, ControllerRefusingApplyKeepsTheDialogOpen)
{
	TestDialogController* controller = new TestDialogController;
	// The first apply is refused and the second accepted, hence the count of two.
	controller->applyAnswers = {-1, 1};
	bool stillOpen = false;
	then ([] { testing_::typeKey (VK_RETURN); });
	then ([&] {
		// Read before the second Return is typed, as that one ends the dialog.
		stillOpen = frontDialog () != nullptr;
		testing_::typeKey (VK_RETURN);
	});
	EXPECT_TRUE (UStandardDialog::runView (content (), 0, true, nullptr, controller));
	EXPECT_TRUE (stillOpen);
	EXPECT_EQ (controller->count ("modal apply"), 2u);
	controller->release ();
}

} // namespace ustandarddialog_test
