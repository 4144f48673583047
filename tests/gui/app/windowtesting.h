#pragma once
// Windows for the window and desktop tests: a controller that logs what it is
// told and answers as set, windows of a chosen type, and a fixture with an
// application controller (which makes the desktop) and fake native windows.

#include "appfixture.h"
#include "fakeplatformwindow.h"

#include "base/fmessage.h"
#include "base/fupdatehandler.h"
#include "gui/app/icontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

using MessageLog = std::vector<std::string>;

// Logs "<name>:<message id>" into a shared log; answers per message id (0
// when not set).
class LogController: public FObject, public IController
{
public:
	LogController (const char* name, MessageLog& log) : name (name), log (log) {}
	tresult queryInterface (const uint8* iid, void** obj) override { return FObject::queryInterface (iid, obj); }
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }
	int32 notify (FMessage* message) override
	{
		log.push_back (name + ":" + message->getMessageID ());
		FMessage*& kept = last[message->getMessageID ()];
		if (kept)
			kept->release ();
		kept = static_cast<FMessage*> (message->clone ());
		auto at = answers.find (message->getMessageID ());
		return at == answers.end () ? 0 : at->second;
	}
	~LogController () override
	{
		for (auto& entry : last)
			entry.second->release ();
	}
	// The last message of the id (kept by the controller) or null.
	FMessage* lastOf (const std::string& id) const
	{
		auto at = last.find (id);
		return at == last.end () ? nullptr : at->second;
	}

	std::string name;
	MessageLog& log;
	std::map<std::string, int32> answers;

private:
	std::map<std::string, FMessage*> last;
};

class TestWindow: public UWindow
{
public:
	explicit TestWindow (int32 windowType = kModal, int32 windowStyle = 0, const char8* title = "w")
	: UWindow (URect (0, 0, 200, 100), windowStyle, title)
	, windowType (windowType)
	{}
	int32 getWindowType () const override { return windowType; }
	int32 windowType;
};

// Holds one reference of its own, so a window can be looked at after closing
// released the reference that was handed to it.
class Held
{
public:
	explicit Held (UWindow* w) : window (w) { window->addRef (); }
	~Held () { window->release (); }
	UWindow* operator-> () const { return window; }
	UWindow* get () const { return window; }
	Held (const Held&) = delete;
	Held& operator= (const Held&) = delete;

private:
	UWindow* window;
};

class WindowWorldTest: public PrivateWorldTest
{
protected:
	void SetUp () override
	{
		PrivateWorldTest::SetUp ();
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		makeController ();
		ASSERT_NE (gDesktop, nullptr);
	}
	void TearDown () override
	{
		controllers.clear ();
		PrivateWorldTest::TearDown ();
	}

	// A window with a logging controller of the name.
	TestWindow* makeWindow (const char* name, int32 type = UWindow::kModal, int32 style = 0)
	{
		auto* window = new TestWindow (type, style, name);
		auto* controller = new LogController (name, log);
		window->setController (controller);
		controllers.emplace_back (controller);
		return window;
	}
	LogController* controllerOf (UWindow* window) { return static_cast<LogController*> (window->getController ()); }
	// Delivers what was posted.
	void pump () { gMessenger->deliver (); }

	struct Releaser
	{
		void operator() (LogController* c) const { c->release (); }
	};
	MessageLog log;
	std::vector<std::unique_ptr<LogController, Releaser>> controllers;
	FakeWindowMaker maker;
};
