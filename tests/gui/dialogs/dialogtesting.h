#pragma once
// Dialogs on the stand-in's window system: an application controller with
// real native windows, steps that run inside a modal loop (posted to a
// script object before the loop starts), and input a user would give:
// clicks on a control's pixels and typed keys.

#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "gui/app/fcontroller.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/uvalue.h"
#include "gui/app/uview.h"
#include "gui/app/uwindow.h"
#include "gui/draw/uscheme.h"
#include "gui/os/win/mswindow.h"

#include "../os/win/isolatedworld.h"
#ifndef _WIN32
#include "winposix/testing.h"
#else
#include "windows/input.h"
#endif

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

class DialogController: public UController
{
public:
	DialogController () : UController (1) {}
};

// Runs the steps it is posted, one per message, in order.
class Script: public CmObject
{
public:
	int32 handleMessage (FMessage* message) override
	{
		if (!message->isMessage ("step") || next >= steps.size ())
			return 0;
		steps[next++] ();
		return 1;
	}
	// Posts the step; it runs once the messenger delivers (inside a loop).
	void then (std::function<void ()> step)
	{
		steps.push_back (std::move (step));
		gMessenger->post (this, new FMessage ("step"));
	}

	std::vector<std::function<void ()>> steps;
	size_t next = 0;
};

// Counts what the controller is told and answers "modal apply" as set.
// Closes the modal dialog that is still open when its time is up, so that a
// key or click that went astray fails the test instead of hanging it.
class Watchdog: public CmObject
{
public:
	int32 handleMessage (FMessage* message) override
	{
		if (!message->isMessage ("bark"))
			return 0;
		if (UWindow* dialog = gDesktop ? gDesktop->findWindowByType (UWindow::kModal) : nullptr)
		{
			barked = true;
			dialog->close ();
		}
		return 1;
	}
	// Forgets the earlier arming.
	void arm ()
	{
		gMessenger->removePosted (this);
		gMessenger->post (this, new FMessage ("bark"), false, 5000);
	}

	bool barked = false;
};

class TestDialogController: public UValueContainer
{
public:
	int32 notify (FMessage* message) override
	{
		messages.push_back (message->getMessageID ());
		if (message->isMessage ("modal apply"))
			return applyAnswers.empty () ? 0 : takeFirst (applyAnswers);
		if (message->isMessage ("EnquireActionButtonName") && !actionName.empty ())
		{
			message->setString ("ActionButtonName", actionName.c_str ());
			return 1;
		}
		return UValueContainer::notify (message);
	}
	bool testCondition (const char8* name) override
	{
		if (skipButtons && std::string (name) == "skipAddStandardButtons")
			return true;
		for (const std::string& option : options)
			if (option == name)
				return true;
		return false;
	}
	void objectChanged (CmObject* object, int32 message) override
	{
		if (UValue* value = dynamic_cast<UValue*> (object))
			changes.push_back (value->getTag ());
		UValueContainer::objectChanged (object, message);
	}
	size_t count (const char* id) const
	{
		size_t n = 0;
		for (const std::string& m : messages)
			n += m == id;
		return n;
	}

	std::vector<std::string> messages;
	std::vector<int32> applyAnswers;
	std::vector<int32> changes;
	std::u16string actionName;
	bool skipButtons = false;
	// Further options the controller answers true.
	std::vector<std::string> options;

private:
	static int32 takeFirst (std::vector<int32>& list)
	{
		int32 first = list.front ();
		list.erase (list.begin ());
		return first;
	}
};

class DialogTest: public ::testing::Test, public IsolatedWorld
{
protected:
	void SetUp () override
	{
		MsWindow::setMaker (nullptr);
		// The schemes an application would make.
		UScheme* scheme = new UScheme;
		scheme->loadDefaultFonts ();
		UScheme::setMainScheme (scheme);
		UScheme::setDialogScheme (scheme);
		scheme->release ();
	}
	void TearDown () override
	{
		if (gDesktop)
			gDesktop->clearFocus ();
		script->release ();
		gMessenger->removePosted (watchdog);
		EXPECT_FALSE (watchdog->barked) << "a dialog stayed open";
		watchdog->release ();
		UScheme::setCurrentOverride (nullptr);
		UScheme::setDialogScheme (nullptr);
		UScheme::setMainScheme (nullptr);
	}

	// A step for the next modal loop, with the watchdog armed anew.
	void then (std::function<void ()> step)
	{
		watchdog->arm ();
		script->then (std::move (step));
	}
	// A user's click in the middle of the view, on its pixels.
	static void clickOn (UView* view)
	{
		UPoint centre (view->getWidth () / 2, view->getHeight () / 2);
		view->localToScreen (centre);
#ifndef _WIN32
		winposix::testing::clickAt (centre.point.x, centre.point.y);
#else
		wininput::clickAt (centre.point.x, centre.point.y);
#endif
	}
	// The topmost window, whatever it is: the dialog the code under test opened.
	static UWindow* frontDialog ()
	{
		return gDesktop ? gDesktop->findWindowByType (UWindow::kModal) : nullptr;
	}

	DialogController application;
	Script* script = new Script;
	Watchdog* watchdog = new Watchdog;
};
