// The owner of system dialogs and the scope that disables the program's tool
// windows while one is open.

#include "gui/os/win/modalscope.h"

#include "gui/app/uapp.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/os/win/mseventhandler.h"

#include "base/fonetimesaved.h"
#include "isolatedworld.h"
#ifndef _WIN32
#include "winposix/testing.h"
#else
#include "windows/testcontrols.h"
#include "windows/widecalls.h"
#endif
#include "base/fwidechar.h"

#include <gtest/gtest.h>

#include <memory>

#ifndef _WIN32
namespace testing_ = winposix::testing;
#else
namespace testing_ = wintesting;
#endif

namespace {

class ModalTest: public ::testing::Test, public IsolatedWorld
{
protected:
	void SetUp () override
	{
		ASSERT_FALSE (controller.isQuitting ()) << "the controller started the platform";
		WNDCLASSW windowClass {};
		windowClass.lpfnWndProc = &DefWindowProcW;
		windowClass.lpszClassName = asWCHAR (u"TestToolWindow");
		RegisterClassW (&windowClass);
	}
	void TearDown () override
	{
		// The UWindow objects go before the native windows whose handles they hold. The class
		// comes last, because Windows does not unregister a class that still has windows.
		windows.clear ();
		for (HWND w : natives)
			DestroyWindow (w);
		UnregisterClassW (u"TestToolWindow", nullptr);
		// Without a filter this takes out whatever the destroyed windows left in the thread's
		// queue, before the controller member ends.
		MSG message;
		while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
			;
	}

	// The window is visible unless the caller passes a style without WS_VISIBLE. TearDown destroys
	// it, so tests must not do so themselves.
	HWND makeNative (DWORD exStyle, DWORD style = WS_POPUP | WS_VISIBLE)
	{
		HWND w = CreateWindowExW (exStyle, u"TestToolWindow", u"", style, 0, 0, 50, 50, nullptr, nullptr, nullptr,
		                          nullptr);
		natives.push_back (w);
		return w;
	}
	// The pointer is valid until windows is cleared; the native window belongs to natives and
	// outlives it. Its extended style is 0, so it never counts as a tool window.
	UWindow* makeWindow (int32 type, bool native = true)
	{
		windows.push_back (std::make_unique<UWindow> (type));
		if (native)
			windows.back ()->setNativeHandle (makeNative (0));
		return windows.back ().get ();
	}

	// A controller's end runs the exit list; the lists come back for the tests after.
	OneTimeListsSaved oneTimeLists;
	UController controller {1};
	// Bound once the controller above has started the platform, so it must stay declared after it.
	UDesktop& desktop {*gDesktop};
	std::vector<HWND> natives;
	std::vector<std::unique_ptr<UWindow>> windows;
};

// Starts from null because getDialogOwner leaves an owner that is already set untouched.
HWND ownerNow ()
{
	HWND owner = nullptr;
	getDialogOwner (owner);
	return owner;
}

} // namespace

// Each step adds a candidate that outranks the earlier ones: the frame, a floating window, a
// document window, the active window, and last a modal one. The active window is itself a floating
// one, so it is being active that puts it ahead of the document.
TEST_F (ModalTest, OwnerOfABackgroundApplicationsDialog)
{
	EXPECT_EQ (ownerNow (), frameWindow) << "nothing else: the hidden frame";
	UWindow* withoutNative = makeWindow (UWindow::kFloating, false);
	EXPECT_EQ (ownerNow (), frameWindow) << "a window without native window gives the frame";
	windows.clear ();
	UWindow* floating = makeWindow (UWindow::kFloating);
	EXPECT_EQ (ownerNow (), floating->getNativeHandle ());
	UWindow* document = makeWindow (UWindow::kDocument);
	EXPECT_EQ (ownerNow (), document->getNativeHandle ());
	UWindow* active = makeWindow (UWindow::kFloating);
	desktop.setActiveWindow (active);
	EXPECT_EQ (ownerNow (), active->getNativeHandle ());
	UWindow* modal = makeWindow (UWindow::kModal);
	EXPECT_EQ (ownerNow (), modal->getNativeHandle ());

	HWND given = floating->getNativeHandle ();
	getDialogOwner (given);
	EXPECT_EQ (given, floating->getNativeHandle ()) << "an owner already set stays";
	(void) withoutNative;
}

TEST_F (ModalTest, NestedScopesDisableToolWindowsOnceAndTheOutermostEnablesThem)
{
	HWND tool = makeNative (WS_EX_TOOLWINDOW);
	HWND hiddenTool = makeNative (WS_EX_TOOLWINDOW, WS_POPUP);
	HWND plain = makeNative (0);
	UWindow* dialog = makeWindow (UWindow::kModal);
	// The override names a window other than the dialog, so the test can tell that the scope picks
	// the modal window as owner, clears the override meanwhile and restores it at its end.
	setDialogParentOverride (plain);
	{
		HWND outerOwner = nullptr;
		ModalScope outer (outerOwner);
		EXPECT_EQ (outerOwner, dialog->getNativeHandle ());
		EXPECT_EQ (getDialogParentOverride (), nullptr) << "cleared for the dialog's time";
		EXPECT_FALSE (IsWindowEnabled (tool));
		EXPECT_TRUE (IsWindowEnabled (hiddenTool));
		EXPECT_TRUE (IsWindowEnabled (plain));
		EXPECT_TRUE (IsWindowEnabled (frameWindow));
		// Of the windows made here just the visible tool window is collected; the hidden one, the
		// plain one and the dialog's own are left out.
		EXPECT_EQ (countModalToolWindows (), 1);
		// Enabled by hand so that it would show if the inner scope disabled tool windows again.
		EnableWindow (tool, TRUE);
		{
			HWND innerOwner = nullptr;
			ModalScope inner (innerOwner);
			EXPECT_EQ (innerOwner, dialog->getNativeHandle ());
			EXPECT_EQ (desktop.getModalLevel (), 2);
			EXPECT_TRUE (IsWindowEnabled (tool)) << "the desktop was already modal: nothing collected again";
			// Disabled by hand for the opposite check: if the inner scope enabled tool windows at
			// its end, this one would come back too early.
			EnableWindow (tool, FALSE);
		}
		EXPECT_FALSE (IsWindowEnabled (tool)) << "the inner scope enables nothing";
		EXPECT_EQ (desktop.getModalLevel (), 1);
	}
	EXPECT_TRUE (IsWindowEnabled (tool));
	EXPECT_FALSE (desktop.isInModalState ());
	EXPECT_EQ (getDialogParentOverride (), plain);
	// The override is not tied to the fixture, so it is cleared here before plain is destroyed.
	setDialogParentOverride (nullptr);
}

TEST_F (ModalTest, FrameFunctionsOfTheDesktopModeOnly)
{
	// The fixture's controller is made with 1, the mode in which the frame stays hidden. The
	// background colour is refused there, while enabling and disabling the frame still work.
	EXPECT_FALSE (setMdiBackgroundColor (0xFF336699)) << "mode 1";
	enableFrame (false);
	EXPECT_FALSE (IsWindowEnabled (frameWindow));
	enableFrame (true);
	EXPECT_TRUE (IsWindowEnabled (frameWindow));
	bringFrameToFront ();
	EXPECT_FALSE (IsWindowVisible (frameWindow)) << "mode 1 never brings the hidden frame up";
}
