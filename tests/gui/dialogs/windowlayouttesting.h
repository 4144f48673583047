#pragma once
// Window layouts on the stand-in's window system: document and floating
// windows made by test factories, a fresh window manager per test and
// monitors that a test changes while it runs.

#include "base/fattributes.h"
#include "base/fmessenger.h"
#include "base/fmemorystream.h"
#include "collect/cmarchive.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/udocwindow.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/uwindowmanager.h"
#include "gui/dialogs/uwindowmanagerready.h"
#include "gui/dialogs/uwindowstate.h"
#include "gui/draw/ugeometry.h"
#include "gui/draw/uscheme.h"
#include "gui/os/win/mswindow.h"

#include "../os/win/isolatedworld.h"
#include "winposix/testing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace layout_test {

constexpr int32 kWindowStyle = UWindow::kResizable | UWindow::kMaximizeBox | UWindow::kMinimizeBox;

// A document window, or a panel (floating), made by the factory of its id.
class DocumentWindow: public UWindow
{
public:
	DocumentWindow (const std::string& id, const URect& frame) : UWindow (frame, kWindowStyle, id.c_str ()), id (id) {}
	int32 getWindowType () const override { return kDocument; }
	std::string id;
};

class PanelWindow: public UPanel
{
public:
	PanelWindow (const std::string& id, const URect& frame) : UPanel (frame, kWindowStyle, id.c_str ()), id (id) {}
	std::string id;
};

inline const std::string* idOf (UWindow* window)
{
	if (auto* d = dynamic_cast<DocumentWindow*> (window))
		return &d->id;
	if (auto* p = dynamic_cast<PanelWindow*> (window))
		return &p->id;
	return nullptr;
}

// Makes the one window of its id (a panel when asked) or finds the open one.
class TestFactory: public UWindowFactory
{
public:
	TestFactory (const std::string& id, bool panel = false) : id (id), panel (panel) {}
	const char8* getFactoryID () override { return id.c_str (); }
	bool ownsWindow (UWindow* window) override
	{
		const std::string* own = idOf (window);
		return own && *own == id;
	}
	bool isManaged (UWindow*, CmObject*) override { return managed; }
	UWindow* createWindow (CmObject*) override
	{
		created++;
		if (refuse)
			return nullptr;
		if (UWindow* open = find ())
			return open;
		URect frame (100, 100, 400, 300);
		return panel ? static_cast<UWindow*> (new PanelWindow (id, frame)) : new DocumentWindow (id, frame);
	}
	bool applyState (UWindow* window, FAttributes* state) override
	{
		applied++;
		return UWindowFactory::applyState (window, state);
	}
	UWindow* find () const
	{
		for (int32 i = 0; gDesktop && i < gDesktop->countWindows (); i++)
			if (const std::string* own = idOf (gDesktop->getWindow (i)); own && *own == id)
				return gDesktop->getWindow (i);
		return nullptr;
	}

	std::string id;
	bool panel;
	bool managed = true;
	bool refuse = false;
	int created = 0;
	int applied = 0;
};

class WindowLayoutTest: public ::testing::Test, public IsolatedWorld
{
protected:
	void SetUp () override
	{
		MsWindow::setMaker (nullptr);
		UWindowManager::destroyInstance ();
		UScheme* scheme = new UScheme;
		UScheme::setMainScheme (scheme);
		scheme->release ();
		setDesktop (1920, 1200);
	}
	void TearDown () override
	{
		if (gDesktop)
		{
			gDesktop->setFlag (UDesktop::kDesktopWindowReady, false);
			gDesktop->closeAllWindows ();
		}
		pump ();
		for (TestFactory* factory : factories)
		{
			UWindowManager::instance ()->removeFactory (factory);
			factory->release ();
		}
		UWindowManager::destroyInstance ();
		// Registering the commands makes the manager ready for good: not for the next test.
		swapWindowManagerReady (wasReady);
		winposix::testing::setMonitors ({});
		UScheme::setMainScheme (nullptr);
	}
	const bool wasReady = isWindowManagerReady ();

	static void setDesktop (int32 width, int32 height)
	{
		RECT full {0, 0, width, height};
		RECT work {0, 0, width, height - 40};
		ASSERT_TRUE (winposix::testing::setMonitors ({{full, work, true}}));
	}
	static void pump ()
	{
		if (gMessenger)
			gMessenger->deliver ();
		MSG message;
		for (int i = 0; i < 1000 && PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE); i++)
			DispatchMessageW (&message);
	}
	TestFactory* factory (const std::string& id, bool panel = false)
	{
		auto* made = new TestFactory (id, panel);
		factories.push_back (made);
		return made;
	}
	// Shown at the frame.
	UWindow* open (TestFactory* maker, const URect& frame)
	{
		UWindow* window = maker->createWindow (nullptr);
		window->show ();
		window->setFrame (frame, true);
		window->activate ();
		return window;
	}
	// The desktop's windows of the test factories, front-most first.
	static std::vector<std::string> frontToBack ()
	{
		std::vector<std::string> ids;
		for (int32 i = 0; gDesktop && i < gDesktop->countWindows (); i++)
			if (const std::string* own = idOf (gDesktop->getWindow (i)))
				ids.push_back (*own);
		return ids;
	}
	static UWindowManager& manager () { return *UWindowManager::instance (); }

	UController application {1};
	std::vector<TestFactory*> factories;
};

// Holds a reference of its own to a window that is nobody's test factory's.
class Held
{
public:
	explicit Held (UWindow* w) : window (w) { window->addRef (); }
	~Held ()
	{
		if (gDesktop && gDesktop->hasWindow (window))
			window->closeWindow ();
		window->release ();
	}
	UWindow* operator-> () const { return window; }
	UWindow* get () const { return window; }
	Held (const Held&) = delete;
	Held& operator= (const Held&) = delete;

private:
	UWindow* window;
};

// An archive over a memory stream, for the binary forms.
struct MemoryArchive
{
	explicit MemoryArchive (FMemoryStream* stream, bool writing) : archive (stream, writing, nullptr) {}
	CmOffsetArchive archive;
};

} // namespace layout_test
