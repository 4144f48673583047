/*
 * Checks how the framework's MDI child procedure handles WM_MDIACTIVATE and what that does to the
 * messenger's dispatch flag. The fixture builds a frame whose procedure creates the MDI client
 * during WM_CREATE, then two visible documents in that client. The client handle is a global
 * shared by the frame procedure and the tests, and TearDown clears it along with the flag.
 */
#include "gui/os/win/mswindow.h"
#include "base/fwidechar.h"

#include "base/fmessage.h"
#include "base/fmessenger.h"

#include <gtest/gtest.h>

namespace mswindow_test {

namespace {

// Still null for the messages that reach the frame before WM_CREATE; DefFrameProcW takes a null
// client for a frame that has none.
HWND mdiClient = nullptr;

// The frame makes its MDI client while it is created, as the shell's frame does.
LRESULT CALLBACK testFrameProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	if (message == WM_CREATE)
	{
		CLIENTCREATESTRUCT clientInfo {nullptr, 0xFF00};
		mdiClient = CreateWindowExW (0, asWCHAR (u"MDICLIENT"), nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0,
		                             window, reinterpret_cast<HMENU> (1), nullptr, &clientInfo);
	}
	return DefFrameProcW (window, mdiClient, message, wParam, lParam);
}

// An MDI frame with two document windows of the framework's MDI procedure.
class MdiActivationTest: public ::testing::Test
{
protected:
	// Both classes are registered before the first window, and the frame is created before the
	// documents because its creation supplies the client they need as parent.
	void SetUp () override
	{
		WNDCLASSW frameClass {};
		frameClass.lpfnWndProc = &testFrameProc;
		frameClass.lpszClassName = asWCHAR (u"TestMdiFrame");
		RegisterClassW (&frameClass);
		WNDCLASSW documentClass {};
		documentClass.lpfnWndProc = &frameworkMdiChildProc;
		documentClass.lpszClassName = asWCHAR (u"TestFrameworkDocument");
		RegisterClassW (&documentClass);

		frame = CreateWindowExW (0, asWCHAR (u"TestMdiFrame"), asWCHAR (u"Frame"), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 800, 600,
		                         nullptr, nullptr, nullptr, nullptr);
		ASSERT_NE (frame, nullptr);
		ASSERT_NE (mdiClient, nullptr);
		for (HWND& document : documents)
		{
			document = CreateWindowExW (WS_EX_MDICHILD, asWCHAR (u"TestFrameworkDocument"), asWCHAR (u"Document"),
			                            WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, mdiClient, nullptr, nullptr,
			                            nullptr);
			ASSERT_NE (document, nullptr);
		}
	}
	void TearDown () override
	{
		// Destroying the frame also destroys the client and both documents. A class can be
		// unregistered only when no window of it is left, so this comes first.
		DestroyWindow (frame);
		mdiClient = nullptr;
		UnregisterClassW (asWCHAR (u"TestFrameworkDocument"), nullptr);
		UnregisterClassW (asWCHAR (u"TestMdiFrame"), nullptr);
		gMessenger->setDispatchFlag (false);
	}

	HWND active () const { return reinterpret_cast<HWND> (SendMessageW (mdiClient, WM_MDIGETACTIVE, 0, 0)); }

	HWND frame = nullptr;
	HWND documents[2] = {};
};

} // namespace

TEST_F (MdiActivationTest, ActivationLeavesTheHoldFlagAsItFoundIt)
{
	for (bool hold : {false, true})
	{
		gMessenger->setDispatchFlag (hold);
		// The second document was created last, so starting with the first makes both activations
		// real changes.
		for (HWND document : {documents[0], documents[1]})
		{
			SendMessageW (mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM> (document), 0);
			ASSERT_EQ (active (), document);
			// The setter returns the previous value, so this call reads the flag and puts it back
			// at the same time.
			EXPECT_EQ (gMessenger->setDispatchFlag (hold), hold) << "activation with the flag " << hold;
		}
	}
}

TEST_F (MdiActivationTest, FrameworkHandlesActivationAndLeavesOtherMessages)
{
	HWND gaining = documents[0];
	HWND losing = documents[1];
	LPARAM gainingParam = reinterpret_cast<LPARAM> (gaining);
	WPARAM losingParam = reinterpret_cast<WPARAM> (losing);
	// In the message a child receives, wParam names the window losing activation and lParam the
	// one gaining it, so both documents get the same pair.
	EXPECT_EQ (handleFrameworkWindowMessage (gaining, WM_MDIACTIVATE, losingParam, gainingParam), 0);
	EXPECT_EQ (handleFrameworkWindowMessage (losing, WM_MDIACTIVATE, losingParam, gainingParam), 0);
	EXPECT_EQ (handleFrameworkWindowMessage (gaining, WM_USER, 0, 0), kNotHandled);
	EXPECT_FALSE (gMessenger->setDispatchFlag (false));
}

} // namespace mswindow_test
