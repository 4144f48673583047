// Dialog controllers build their template into a dialog with the template's
// buttons and run it until the controller closes it.

#include "gui/dialogs/udialogcontroller.h"

#include "gui/app/ucontrol.h"
#include "gui/dialogs/umodaldialog.h"
#include "gui/skin/uiwizard.h"

#include "dialogtesting.h"
#ifndef _WIN32
#include "winposix/testing.h"
namespace testing_ = winposix::testing;
#else
#include "windows/testcontrols.h"
namespace testing_ = wintesting;
#endif

#include <windows.h>

namespace {

// The button list gives "ok" and "cancel" the tags 1 and -1, which the case table below expects
// back through the controller.
const char8* const kTemplates =
    "<template name=\"AskBoth\" title=\"Both\" buttons=\"ok|cancel\"> <view size=\"0,0,120,40\"/> </template>"
    ;

// Closes its dialog when a standard button reports, noting the tag.
class AskController: public UDialogController
{
public:
	explicit AskController (const char8* name) : UDialogController (name, nullptr) {}
	// A UValue that reports is taken as a button: its tag is kept and the dialog closed, which is
	// what lets runDialog return. Other objects go to the base class, so its own handling still
	// runs.
	void objectChanged (CmObject* object, int32 message) override
	{
		if (UValue* value = dynamic_cast<UValue*> (object))
		{
			pressed.push_back (value->getTag ());
			closeDialog ();
			return;
		}
		UDialogController::objectChanged (object, message);
	}
	std::vector<int32> pressed;
};

class DialogControllerTest: public DialogTest
{
protected:
	// The global wizard is swapped for a new one that knows just this template, and the old one is
	// kept for TearDown. The text has to be added before a controller runs, since the controller
	// finds its template by name.
	void SetUp () override
	{
		DialogTest::SetUp ();
		saved = UIWizard::instance;
		UIWizard::instance = new UIWizard;
		UIWizard::instance->addDescriptionText (kTemplates);
	}
	void TearDown () override
	{
		UIWizard::instance->release ();
		UIWizard::instance = saved;
		DialogTest::TearDown ();
	}
	UIWizard* saved = nullptr;
};

} // namespace

TEST_F (DialogControllerTest, TemplateButtonsReportToTheControllerWhichClosesTheDialog)
{
	struct Case
	{
		const char* name;
		std::function<void ()> input;
		std::vector<int32> pressed;
	};
	Case cases[] = {
	    {"Return presses OK", [] { testing_::typeKey (VK_RETURN); }, {1}},
	    {"click on Cancel", [this] { clickOn (UModalDialog::findControlByTag (frontDialog (), -1)); }, {-1}},
	};
	for (Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		AskController* controller = new AskController ("AskBoth");
		std::string title;
		bool running = false;
		// The step is handed over before runDialog because that call does not return until the
		// dialog closes. Title and controller link are read first, as the input ends the dialog.
		then ([&] {
			title = frontDialog ()->getName ().text8 ();
			running = controller->getDialog () == frontDialog ();
			c.input ();
		});
		controller->runDialog (0, nullptr, nullptr);
		EXPECT_EQ (controller->pressed, c.pressed);
		EXPECT_EQ (title, "Both") << "the template's title";
		EXPECT_TRUE (running);
		EXPECT_EQ (controller->getDialog (), nullptr) << "forgotten after the run";
		// Closing again with no dialog left must do no harm.
		controller->closeDialog ();
		controller->release ();
	}
}

TEST_F (DialogControllerTest, WithoutTemplateNothingRuns)
{
	AskController* controller = new AskController (nullptr);
	controller->runDialog (0, nullptr, nullptr);
	EXPECT_EQ (controller->getDialog (), nullptr);
	controller->release ();
}
