#include "gui/os/win/mseventhandler.h"

#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "gui/app/uctrler.h"

#include "isolatedworld.h"
#include "winposix/testing.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace testing_ = winposix::testing;

namespace {

class Recorder: public CmObject
{
public:
	int32 handleMessage (FMessage* message) override
	{
		ids.push_back (message->getMessageID ());
		onGuiThread = onGuiThread && std::this_thread::get_id () == guiThread;
		return 1;
	}

	std::vector<std::string> ids;
	std::thread::id guiThread = std::this_thread::get_id ();
	bool onGuiThread = true;
};

using Ids = std::vector<std::string>;

// A frame window of the shell's procedure with its 10 ms timer, on the driven clock.
class FrameWindowTest: public ::testing::Test, public IsolatedWorld
{
protected:
	void SetUp () override
	{
		testing_::useTestClock (5000);
		WNDCLASSW windowClass {};
		windowClass.lpfnWndProc = &frameWindowProc;
		windowClass.lpszClassName = u"TestFrameWindow";
		RegisterClassW (&windowClass);
		frame = CreateWindowExW (0, u"TestFrameWindow", u"Frame", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
		                         nullptr, nullptr, nullptr);
		ASSERT_NE (frame, nullptr);
		ASSERT_NE (SetTimer (frame, kFrameTimerID, kFrameTimerPeriod, nullptr), 0u);
	}
	void TearDown () override
	{
		gMessenger->removePosted (&target);
		KillTimer (frame, kFrameTimerID);
		DestroyWindow (frame);
		UnregisterClassW (u"TestFrameWindow", nullptr);
		testing_::useRealClock ();
	}

	static void pump ()
	{
		MSG message;
		while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
			DispatchMessageW (&message);
	}

	HWND frame = nullptr;
	Recorder target;
};

} // namespace

TEST_F (FrameWindowTest, TimerTickDeliversWhatOtherThreadsPosted)
{
	UController controller (1);
	std::thread poster ([this] {
		gMessenger->post (&target, new FMessage ("upload progress"));
		gMessenger->post (&target, new FMessage ("upload done"));
	});
	poster.join ();

	pump ();
	EXPECT_TRUE (target.ids.empty ()) << "posting wakes nobody; only the timer does";

	testing_::advanceTestClock (kFrameTimerPeriod);
	pump ();
	EXPECT_EQ (target.ids, (Ids {"upload progress", "upload done"}));
	EXPECT_TRUE (target.onGuiThread);
}

TEST_F (FrameWindowTest, OnlyTheFrameTimerRunsTheIdlePass)
{
	UController controller (1);
	gMessenger->post (&target, new FMessage ("m"));
	SendMessageW (frame, WM_TIMER, kFrameTimerID + 1, 0);
	EXPECT_TRUE (target.ids.empty ());
	SendMessageW (frame, WM_TIMER, kFrameTimerID, 0);
	EXPECT_EQ (target.ids, (Ids {"m"}));
}

TEST_F (FrameWindowTest, TickWithoutControllerDoesNothing)
{
	ASSERT_EQ (gController, nullptr);
	gMessenger->post (&target, new FMessage ("m"));
	testing_::advanceTestClock (kFrameTimerPeriod);
	pump ();
	EXPECT_TRUE (target.ids.empty ());
	EXPECT_TRUE (gMessenger->hasPosted (&target));
}
