#pragma once
// Real native windows of the stand-in for the tests of what is laid over or
// into windows: an application controller, the main scheme, the update
// handler and a test clock for the animation list.

#include "base/fonetimesaved.h"
#include "base/fmessenger.h"
#include "base/fupdatehandler.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/draw/uanimationlist.h"
#include "gui/draw/uscheme.h"
#include "gui/os/win/mswindow.h"

#include "os/win/isolatedworld.h"
#include "winposix/testing.h"

#include <gtest/gtest.h>

#include <ostream>

inline std::ostream& operator<< (std::ostream& out, const Rect& r)
{
	return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

class NativeWindowTest: public ::testing::Test, public IsolatedWorld
{
protected:
	void SetUp () override
	{
		MsWindow::setMaker (nullptr);
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		UScheme* scheme = new UScheme;
		UScheme::setMainScheme (scheme);
		scheme->release ();
		winposix::testing::useTestClock (100000);
	}
	void TearDown () override
	{
		UAnimationList::removeAll ();
		if (gDesktop)
			gDesktop->closeAllWindows ();
		if (gMessenger)
			gMessenger->deliver ();
		winposix::testing::useRealClock ();
		UScheme::setMainScheme (nullptr);
	}
	// One step of the animation list after the time passed.
	static void tickAfter (DWORD milliseconds)
	{
		winposix::testing::advanceTestClock (milliseconds);
		UAnimationList::instance ().onTimer (nullptr);
	}
	static void flushChanges () { UpdateHandler::instance ()->flushDeferredChanges (nullptr); }
	// The pixel the window shows, after a real paint.
	static uint32 paintedPixel (HWND handle, int x, int y)
	{
		UpdateWindow (handle);
		return winposix::testing::windowPixel (handle, x, y);
	}

	// Made before the controller and put back after its end has run the exit list.
	OneTimeListsSaved oneTimeLists;
	UController application {1};
};

// Holds one reference of its own for the test's life.
template <class T>
class Kept
{
public:
	explicit Kept (T* object) : object (object) { object->addRef (); }
	~Kept () { object->release (); }
	T* operator-> () const { return object; }
	T* get () const { return object; }
	Kept (const Kept&) = delete;
	Kept& operator= (const Kept&) = delete;

private:
	T* object;
};
