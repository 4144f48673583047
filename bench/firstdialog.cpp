// The framework's start to its first window with no network: an application
// on the framework, started as the program starts (its entry, the
// application object's run), that shows the dialog the program shows first,
// the framework's progress dialog with the program's title and a line of
// text, and ends 300 ms later as firstwindow does. Against firstwindow it is
// the like-for-like start-up pair: one window with a title and a line of text
// each, no request read and no token checked.

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "gui/app/uapp.h"
#include "gui/app/uctrler.h"
#include "gui/dialogs/iprogressdialog.h"
#include "gui/os/win/mseventhandler.h"

#include <windows.h>

#include <new>

namespace {

// Long enough for the display to show it, short for the benchmark's turns.
constexpr DWORD kShownFor = 300;

class FirstDialog: public UApplication
{
public:
	FirstDialog (): UApplication (1, "First Dialog") {}

	// As the program: no main window, no menu bar.
	UMenuBar* createMenuBar () override { return nullptr; }

	void startupComplete () override
	{
		UApplication::startupComplete ();
		ClassFactory* factory = ClassFactory::instance (true);
		FUnknown* instance = factory ? factory->createInstanceByID (kProgressDialogClassID) : nullptr;
		if (instance)
		{
			instance->queryInterface (IProgressDialog::iid, reinterpret_cast<void**> (&progress));
			instance->release ();
		}
		// As the program opens it for its first track.
		shown = progress && progress->open (1, u"Uploading", &cancelled) == 0 && progress->setMaximum (100) == 0 &&
		        progress->show () == 0 && progress->setValue (0) == 0 &&
		        progress->setText (u"Uploading Track 07 (1 of 1)") == 0;
		shownAt = GetTickCount ();
		if (gController)
		{
			gController->addIdleListener (this);
			if (!shown)
				gController->postQuit ();
		}
	}

	int32 handleMessage (FMessage* message) override
	{
		if (message && message->isMessage ("Idle") && !ending && GetTickCount () - shownAt >= kShownFor)
		{
			ending = true;
			if (progress)
				progress->close ();
			gController->removeIdleListener (this);
			gController->postQuit ();
			gController->postIdlePass ();
			return 1;
		}
		return UApplication::handleMessage (message);
	}

	bool wasShown () const { return shown; }

	~FirstDialog () override
	{
		if (progress)
			progress->release ();
	}

private:
	IProgressDialog* progress = nullptr;
	bool cancelled = false;
	bool shown = false;
	bool ending = false;
	DWORD shownAt = 0;
};

} // namespace

int WINAPI WinMain (HINSTANCE instance, HINSTANCE, LPSTR, int)
{
	instanceHandle = instance;
	FirstDialog* application = new (std::nothrow) FirstDialog;
	if (!application)
		return 1;
	application->run ();
	bool shown = application->wasShown ();
	application->release ();
	return shown ? 0 : 1;
}
