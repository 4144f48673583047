#pragma once
// Answers the framework's alert boxes in tests that run with an application
// controller: each alert that opens while the recorder is installed is noted
// (its message, or the rows of the string list it shows in its place, one
// line each) and answered with the next scripted answer (a button
// number, 0 for the close request; without answers the first button).

#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "gui/app/ucontrol.h"
#include "gui/app/udesktop.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/ualertcontroller.h"
#include "gui/dialogs/umodaldialog.h"
#include "gui/views/ustringlist.h"

#include <string>
#include <vector>

class AlertRecorder: public CmObject
{
public:
	// Looks for alerts whenever the messenger delivers, inside their loops.
	void install () { gMessenger->post (this, new FMessage ("look")); }
	void uninstall () { gMessenger->removePosted (this); }

	int32 handleMessage (FMessage* message) override
	{
		if (!message->isMessage ("look"))
			return 0;
		UWindow* dialog = gDesktop ? gDesktop->findWindowByType (UWindow::kModal) : nullptr;
		UAlertController* alert =
		    dialog ? dynamic_cast<UAlertController*> (castToCmObject (dialog->getController ())) : nullptr;
		if (alert && !dialog->hasWindowFlag (UWindow::kClosing))
		{
			shown.push_back (alert->getMessage () ? alert->getMessage () : listedText (dialog));
			int32 answer = answers.empty () ? 1 : answers.front ();
			if (!answers.empty ())
				answers.erase (answers.begin ());
			UControl* button = answer > 0 ? UModalDialog::findControlByTag (dialog, 100 + answer) : nullptr;
			if (button)
				static_cast<IValue*> (button->getValue ())->setIntAndEdit (button->getValue ()->getMaxValue ());
			else
				dialog->requestClose ();
		}
		install ();
		return 1;
	}

	std::vector<std::u16string> shown;
	std::vector<int32> answers;

private:
	static std::u16string listedText (UWindow* dialog)
	{
		ViewClassFilter filter ("UStringList");
		auto* list = static_cast<UStringList*> (dialog->findView (filter));
		std::u16string text;
		for (int32 i = 0; list && i < list->countStrings (); i++)
		{
			String row (list->getStringAt (i));
			row.makeWide ();
			text += (i > 0 ? u"\n" : u"") + std::u16string (row.text16 () ? row.text16 () : u"");
		}
		return text;
	}
};

// For tests that run without a window system of their own: an application
// controller (in a runtime folder of its own, so that no other test
// process's counts as a running instance), the schemes an application
// makes, and a recorder answering the alerts while it lives.
#include "base/fmessenger.h"
#include "base/fonetimesaved.h"
#include "gui/app/uctrler.h"
#include "gui/draw/uscheme.h"
#include "gui/os/win/mswindow.h"

#ifndef _WIN32
#include "winposix/testing.h"
#endif

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

class AlertWorld
{
public:
	AlertWorld ()
	{
		char pattern[] = "/tmp/trackloft-alerts-XXXXXX";
		if (mkdtemp (pattern))
			folder = pattern;
#ifndef _WIN32
		winposix::testing::useRuntimeFolder (folder.c_str ());
#endif
		MsWindow::setMaker (nullptr);
		controller = new Controller;
		UScheme* scheme = new UScheme;
		scheme->loadDefaultFonts ();
		UScheme::setMainScheme (scheme);
		UScheme::setDialogScheme (scheme);
		scheme->release ();
		recorder->install ();
	}
	~AlertWorld ()
	{
		recorder->uninstall ();
		recorder->release ();
		UScheme::setCurrentOverride (nullptr);
		UScheme::setDialogScheme (nullptr);
		UScheme::setMainScheme (nullptr);
		// A controller is not reference counted: its release frees nothing.
		delete controller;
		gMessenger = savedMessenger;
#ifndef _WIN32
		winposix::testing::useRuntimeFolder (nullptr);
#endif
		if (!folder.empty ())
		{
			std::error_code failed;
			std::filesystem::remove_all (folder, failed);
			EXPECT_FALSE (failed) << "the test's folder could not be removed: " << failed.message ();
		}
	}
	const std::vector<std::u16string>& shown () const { return recorder->shown; }
	void clear () { recorder->shown.clear (); }
	// The buttons the next alerts are answered with (0: the close request).
	void answer (std::vector<int32> buttons) { recorder->answers = std::move (buttons); }

	AlertWorld (const AlertWorld&) = delete;
	AlertWorld& operator= (const AlertWorld&) = delete;

private:
	class Controller: public UController
	{
	public:
		Controller () : UController (1) {}
	};
	// The controller's end runs the exit list: it comes back for the tests after.
	OneTimeListsSaved oneTimeLists;
	std::string folder;
	FMessenger* savedMessenger = gMessenger;
	Controller* controller = nullptr;
	AlertRecorder* recorder = new AlertRecorder;
};
