// Message queues: the order Windows gives, sending within and across threads
// (with re-entrancy), posting from many threads, quitting, nested loops,
// filters, the queue status and timers on the driven clock.

#include "window_fixture.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace wintest;

namespace {

// Takes what waits without waiting, dispatching each; answers the messages taken.
std::vector<UINT> takeAll (HWND filter = nullptr)
{
	std::vector<UINT> taken;
	MSG msg;
	// WM_PAINT comes back until its window is validated, so a procedure that never validates would
	// keep this loop going for good. The limit of 100 turns that into a wrong result instead of a
	// hang.
	for (int i = 0; i < 100 && PeekMessageW (&msg, filter, 0, 0, PM_REMOVE); i++)
	{
		taken.push_back (msg.message);
		DispatchMessageW (&msg);
	}
	return taken;
}

// Starts the clock at tick 1000 for the tests that drive it. Exact times further down count from
// there: a 100 ms timer set at once is due at 1100.
class Queue : public WindowTest
{
protected:
	void SetUp () override
	{
		WindowTest::SetUp ();
#ifndef _WIN32
		testing_::useTestClock (1000);
#endif
	}
};

} // namespace

// ---- Order ------------------------------------------------------------------------------------

#ifndef _WIN32
// Stand-in only: test clock.
TEST_F (Queue, SentThenPostedThenInputThenPaintThenTimers)
{
	HWND w = createWindow ("w", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100));
	// Takes away what creating and showing the window left behind, so that only what the test
	// queues is counted.
	takeAll ();
	ASSERT_EQ (GetFocus (), w);

	// The kinds are queued in the reverse of the order expected: timer, paint, key, posts, then
	// the send. The timer is already due at tick 1050 when the clock stands at 1060, so its place
	// at the end comes from its rank and not from its arrival.
	SetTimer (w, 1, 50, nullptr);
	testing_::advanceTestClock (60);
	InvalidateRect (w, nullptr, TRUE);
	testing_::typeKey ('A');
	PostMessageW (w, WM_USER, 0, 0);
	PostMessageW (w, WM_USER + 1, 0, 0);

	// Another thread's send waits for this thread to look at its queue.
	std::atomic<LRESULT> answer {0};
	std::thread sender ([&] { answer = SendMessageW (w, WM_USER + 2, 0, 0); });
	// The high word of the status holds what waits now. Asking for it leaves the sent message
	// alone, while a peek would already run it. The loop gives up after about 5 s.
	for (int i = 0; i < 5000 && !HIWORD (GetQueueStatus (QS_SENDMESSAGE)); i++)
		std::this_thread::sleep_for (std::chrono::milliseconds (1));
	log ().clear ();

	std::vector<UINT> taken = takeAll ();
	// Joined only after the queue was looked at: the sender is blocked until this thread has
	// handled its message, so joining earlier would never end.
	sender.join ();
	// WM_USER+2 is missing here because a sent message goes straight to the window procedure
	// during the peek and is not handed to the caller. Only the log shows it.
	EXPECT_EQ (taken, (std::vector<UINT> {WM_USER, WM_USER + 1, WM_KEYDOWN, WM_KEYUP, WM_PAINT, WM_TIMER}));
	EXPECT_EQ (log ().take ({WM_ERASEBKGND}),
	           (Log {"w WM_USER+2", "w WM_USER", "w WM_USER+1", "w WM_KEYDOWN", "w WM_KEYUP", "w WM_PAINT", "w WM_TIMER"}))
	    << "the sent message is handled before anything is returned";
}
#endif

TEST_F (Queue, PaintWaitsWhileAnythingIsPostedEvenWhenPostedLater)
{
	HWND w = createWindow ("w", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100));
	takeAll ();
	InvalidateRect (w, nullptr, FALSE);
	PostMessageW (w, WM_USER, 0, 0);
	MSG msg;
	ASSERT_TRUE (PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE));
	EXPECT_EQ (msg.message, static_cast<UINT> (WM_USER));
	// By now the window has been waiting for its paint since before this post, and the post still
	// goes first.
	PostMessageW (w, WM_USER + 1, 0, 0);
	ASSERT_TRUE (PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE));
	EXPECT_EQ (msg.message, static_cast<UINT> (WM_USER + 1));
	ASSERT_TRUE (PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE));
	EXPECT_EQ (msg.message, static_cast<UINT> (WM_PAINT));
	// Painting stays until the window is validated.
	ASSERT_TRUE (PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE));
	EXPECT_EQ (msg.message, static_cast<UINT> (WM_PAINT));
	// The dispatch lets the window paint, which empties its update region. WM_PAINT is made from
	// that region and not stored in the queue, so the next peek finds nothing.
	DispatchMessageW (&msg);
	EXPECT_FALSE (PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F (Queue, QuitComesOnceAfterWhatWasPostedThenTheLoopWaitsAgain)
{
	// Without a window the message goes to the calling thread's own queue.
	PostMessageW (nullptr, WM_USER, 0, 0);
	// Quitting is a state of the queue, not an entry in it. It is reported once no posted message
	// is left, so WM_USER+1 still overtakes it although it is posted later.
	PostQuitMessage (3);
	PostMessageW (nullptr, WM_USER + 1, 0, 0);
	MSG msg;
	EXPECT_TRUE (GetMessageW (&msg, nullptr, 0, 0));
	EXPECT_EQ (msg.message, static_cast<UINT> (WM_USER));
	EXPECT_TRUE (GetMessageW (&msg, nullptr, 0, 0));
	EXPECT_EQ (msg.message, static_cast<UINT> (WM_USER + 1));
	EXPECT_FALSE (GetMessageW (&msg, nullptr, 0, 0));
	EXPECT_EQ (msg.message, static_cast<UINT> (WM_QUIT));
	EXPECT_EQ (msg.wParam, 3u);
	EXPECT_FALSE (PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE)) << "quit comes once";

	DWORD me = GetCurrentThreadId ();
	// The post comes about 20 ms after the wait began. Had the quit state survived its first
	// report, GetMessage would answer FALSE at once instead of waiting.
	std::thread later ([me] {
		std::this_thread::sleep_for (std::chrono::milliseconds (20));
		PostThreadMessageW (me, WM_USER + 2, 0, 0);
	});
	EXPECT_TRUE (GetMessageW (&msg, nullptr, 0, 0));
	EXPECT_EQ (msg.message, static_cast<UINT> (WM_USER + 2)) << "the loop waited for the next message";
	later.join ();
}

// ---- Sending across threads ---------------------------------------------------------------------

TEST_F (Queue, SendingToAnotherThreadRunsTheProcedureThereAndReturnsItsAnswer)
{
	HWND remote = nullptr;
	std::atomic<DWORD> ranOn {0};
	{
		// The window has to be made on the other thread, since a window's messages are handled by
		// the thread that created it. The handle is used right after construction, so the set-up
		// function must have run by then.
		GuiThread gui ([&] {
			remote = createWindow ("remote", WS_POPUP, at (0, 0, 10, 10), nullptr, 0,
			                       [&] (HWND, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
				                       if (m != WM_USER)
					                       return std::nullopt;
				                       ranOn = GetCurrentThreadId ();
				                       // Both parameters enter the answer: 4 and 2 give 4 * 10 + 2
				                       // = 42, so a lost or swapped one would show.
				                       return static_cast<LRESULT> (wp) * 10 + lp;
			                       });
		});
		EXPECT_EQ (SendMessageW (remote, WM_USER, 4, 2), 42);
		EXPECT_EQ (ranOn.load (), gui.id ());
		EXPECT_NE (ranOn.load (), GetCurrentThreadId ());
	}
	EXPECT_EQ (SendMessageW (remote, WM_USER, 4, 2), 0) << "the window went with its thread";
}

TEST_F (Queue, SenderHandlesWhatIsSentToItWhileItWaits)
{
	HWND local = createWindow ("local", WS_POPUP, at (0, 0, 10, 10), nullptr, 0,
	                           [] (HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
		                           if (m == WM_USER + 1)
			                           return 7;
		                           return std::nullopt;
	                           });
	HWND remote = nullptr;
	GuiThread gui ([&] {
		remote = createWindow ("remote", WS_POPUP, at (0, 0, 10, 10), nullptr, 0,
		                       [local] (HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
			                       if (m == WM_USER)  // asks back while the sender waits
				                       return SendMessageW (local, WM_USER + 1, 0, 0) + 100;
			                       return std::nullopt;
		                       });
	});
	log ().clear ();
	// The remote handler gets 7 from the local window and adds 100. The local procedure runs on
	// this thread, inside this very call. If the waiting sender did not take sent messages, each
	// thread would wait for the other for ever.
	EXPECT_EQ (SendMessageW (remote, WM_USER, 0, 0), 107);
	EXPECT_EQ (log ().take (), (Log {"remote WM_USER", "local WM_USER+1"}));
}

TEST_F (Queue, TwoThreadsSendingToEachOtherAtOnceBothFinish)
{
	HWND local = createWindow ("local", WS_POPUP, at (0, 0, 10, 10), nullptr, 0,
	                           [] (HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
		                           return m == WM_USER + 1 ? std::optional<LRESULT> (1) : std::nullopt;
	                           });
	// Both events are manual-reset: once set they stay set, so it does not matter whether the wait
	// or the signal comes first.
	HANDLE made = CreateEventW (nullptr, TRUE, FALSE, nullptr);
	HANDLE answered = CreateEventW (nullptr, TRUE, FALSE, nullptr);
	// Written by the other thread and read by this one, so it is atomic. The event made tells when
	// the value is there.
	std::atomic<HWND> remote {nullptr};
	std::atomic<LRESULT> theirAnswer {0};
	std::thread other ([&] {
		HWND mine = createWindow ("remote", WS_POPUP, at (0, 0, 10, 10), nullptr, 0,
		                          [] (HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
			                          return m == WM_USER ? std::optional<LRESULT> (2) : std::nullopt;
		                          });
		remote = mine;
		SetEvent (made);
		// Waits in its own send while the main thread sends to it.
		theirAnswer = SendMessageW (local, WM_USER + 1, 0, 0);
		// Its send may end before the main thread's message has reached it: the
		// window answers that too before it goes.
		for (int i = 0; i < 5000 && WaitForSingleObject (answered, 1) == WAIT_TIMEOUT; i++)
		{
			MSG msg;
			// Called for its side effect: a peek handles the sent messages that wait, even when it
			// finds nothing to return. PM_NOREMOVE leaves posted messages where they are.
			PeekMessageW (&msg, nullptr, 0, 0, PM_NOREMOVE);
		}
		// A window can be destroyed only by the thread that created it, so this happens here and
		// not in the main thread.
		DestroyWindow (mine);
	});
	ASSERT_EQ (WaitForSingleObject (made, patience), WAIT_OBJECT_0);
	// While this call waits for the 2, it also serves the other thread's send to the local window,
	// if that one is under way.
	EXPECT_EQ (SendMessageW (remote, WM_USER, 0, 0), 2);
	// Set only once the answer is in hand. The other thread keeps its window until then, so the
	// send above cannot meet a destroyed one.
	SetEvent (answered);
	// The other thread's send may still wait for this thread: look at the queue.
	for (int i = 0; i < 5000 && theirAnswer.load () == 0; i++)
	{
		MSG msg;
		PeekMessageW (&msg, nullptr, 0, 0, PM_NOREMOVE);
		std::this_thread::sleep_for (std::chrono::milliseconds (1));
	}
	other.join ();
	EXPECT_EQ (theirAnswer.load (), 1);
	CloseHandle (made);
	CloseHandle (answered);
}

// A thread that has not looked at its queue for 5 s, and does not wait for
// messages, is hung: SMTO_ABORTIFHUNG gives up on it at once and leaves
// nothing to be handled later. Waiting for messages, however long, is not
// hanging.
TEST_F (Queue, AbortIfHungGivesUpAtOnceOnAThreadThatStoppedTakingMessages)
{
	// The event busy tells that the remote handler has begun, release lets it end. Between the two
	// the remote thread is stuck on purpose.
	HANDLE busy = CreateEventW (nullptr, TRUE, FALSE, nullptr);
	HANDLE release = CreateEventW (nullptr, TRUE, FALSE, nullptr);
	std::atomic<int> asked {0};
	HWND remote = nullptr;
	{
		GuiThread gui ([&] {
			remote = createWindow ("remote", WS_POPUP, at (0, 0, 10, 10), nullptr, 0,
			                       [&] (HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
				                       if (m == WM_USER)
				                       {
					                       SetEvent (busy);
					                       // Waits without looking at the queue, which is what
					                       // makes the thread count as hung. The limit of 120 s is
					                       // longer than the waits below, so the handler does not
					                       // come back by itself in the middle of them.
					                       WaitForSingleObject (release, 120000);
					                       return 0;
				                       }
				                       if (m == WM_USER + 1)
				                       {
					                       asked++;
					                       return 5;
				                       }
				                       return std::nullopt;
			                       });
		});
#ifndef _WIN32
		// The clock moves on once the thread waits in its loop: before that
		// it has not looked at its queue for all that time, and is hung.
		for (int i = 0; i < 5000 && !testing_::waitsForMessages (gui.id ()); i++)
			std::this_thread::sleep_for (std::chrono::milliseconds (1));
		ASSERT_TRUE (testing_::waitsForMessages (gui.id ()));
		// 10 s is twice the limit for hanging, but the thread is waiting in its loop, so the send
		// below still has to be answered.
		testing_::advanceTestClock (10000);
#endif
		ULONG_PTR result = 0;
		EXPECT_TRUE (SendMessageTimeoutW (remote, WM_USER + 1, 0, 0, SMTO_ABORTIFHUNG, 20000, &result))
		    << "waiting for messages is not hanging";
		EXPECT_EQ (result, 5u);
		EXPECT_FALSE (IsHungAppWindow (remote));

		// Posted and not sent: a send would hold this thread in the very handler that it has to
		// release later.
		ASSERT_TRUE (PostMessageW (remote, WM_USER, 0, 0));
		// The handler must be running before the clock moves. Until then the thread may still be
		// waiting for messages, and time spent like that does not make it hung.
		ASSERT_EQ (WaitForSingleObject (busy, patience), WAIT_OBJECT_0);
#ifndef _WIN32
		testing_::advanceTestClock (5000);
#endif
		// Where the clock is not driven, the 5 s have to pass for real. The limit is 600 rounds of
		// 50 ms, 30 s in all.
		for (int i = 0; i < 600 && !IsHungAppWindow (remote); i++)
			Sleep (50);
		ASSERT_TRUE (IsHungAppWindow (remote));
		result = 0;
		SetLastError (0);
		// The timeout of 20 s is not meant to run out. The call fails because the thread is
		// already hung, yet reports the same ERROR_TIMEOUT as a wait that ended.
		EXPECT_FALSE (SendMessageTimeoutW (remote, WM_USER + 1, 0, 0, SMTO_ABORTIFHUNG, 20000, &result));
		EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_TIMEOUT));
		SetEvent (release);
		// What is sent after it comes when all sent before it has been handled.
		EXPECT_EQ (SendMessageW (remote, WM_USER + 1, 0, 0), 5);
		// The two are the send before the hang and the one just now. A message kept for later
		// would have made it three.
		EXPECT_EQ (asked.load (), 2) << "the message given up on never reached the window";
	}
	CloseHandle (busy);
	CloseHandle (release);
}

TEST_F (Queue, PostsFromManyThreadsAllArrive)
{
	// Counted on the window's thread and read on this one, hence atomic.
	std::atomic<int> received {0};
	HANDLE done = CreateEventW (nullptr, TRUE, FALSE, nullptr);
	HWND target = nullptr;
	{
		GuiThread gui ([&] {
			target = createWindow ("target", WS_POPUP, at (0, 0, 10, 10), nullptr, 0,
			                       [&] (HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
				                       if (m == WM_USER)
					                       received++;
				                       if (m == WM_USER + 1)
					                       SetEvent (done);
				                       return std::nullopt;
			                       });
		});
		std::vector<std::thread> posters;
		for (int t = 0; t < 4; t++)
			posters.emplace_back ([target] {
				for (int i = 0; i < 250; i++)
					PostMessageW (target, WM_USER, 0, 0);
			});
		// All posters have to be done before the marker goes out. The queue keeps the order of
		// arrival, so the marker's handler then runs after the 4 * 250 = 1000 counted messages.
		for (auto& p : posters)
			p.join ();
		// Posts keep their order, so this one comes last.
		PostMessageW (target, WM_USER + 1, 0, 0);
		EXPECT_EQ (WaitForSingleObject (done, patience), WAIT_OBJECT_0);
	}
	CloseHandle (done);
	// Read after the GUI thread's scope has closed, and after the marker was seen.
	EXPECT_EQ (received.load (), 1000);
}

TEST_F (Queue, PostingToAThreadNeedsItsQueue)
{
	// A thread that lives without a queue, and one that has ended.
	HANDLE asked = CreateEventW (nullptr, TRUE, FALSE, nullptr);
	std::atomic<DWORD> plain {0};
	std::thread waiting ([&] {
		plain = GetCurrentThreadId ();
		// Waiting on an event makes no message queue, and this thread calls nothing that would.
		// The wait also keeps it alive until the first post has been refused.
		WaitForSingleObject (asked, patience);
	});
	// A thread ID is never 0, so the loop ends as soon as the thread has published its own.
	while (!plain.load ())
		std::this_thread::yield ();
	EXPECT_FALSE (PostThreadMessageW (plain, WM_USER, 0, 0));
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_THREAD_ID));
	SetEvent (asked);
	waiting.join ();
	CloseHandle (asked);
	EXPECT_FALSE (PostThreadMessageW (plain, WM_USER, 0, 0));
	// No window and no set-up function: a thread that runs a message loop has a queue all the
	// same.
	GuiThread gui (nullptr);
	EXPECT_TRUE (PostThreadMessageW (gui.id (), WM_USER, 0, 0));
}

// ---- Nested loops ------------------------------------------------------------------------------

#ifndef _WIN32
// Stand-in only: test clock.
TEST_F (Queue, NestedLoopRunsTimersAndSentMessagesUntilItIsDone)
{
	// Collects what the inner loop takes, so that the outer loop's share can be told apart
	// afterwards.
	std::vector<UINT> nested;
	HWND w = createWindow ("w", WS_POPUP, at (0, 0, 10, 10), nullptr, 0,
	                       [&] (HWND self, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
		                       if (m != WM_USER)
			                       return std::nullopt;
		                       // A modal loop of its own inside the handler.
		                       SetTimer (self, 9, 10, nullptr);
		                       // Makes the timer due before the inner loop begins: the clock
		                       // stands still unless driven, so waiting alone would not bring it.
		                       testing_::advanceTestClock (10);
		                       // SendMessage returns only when the window has answered, and the
		                       // post follows it. Seeing WM_USER+4 in the loop therefore proves
		                       // that WM_USER+2 has been handled.
		                       std::thread sender ([self] {
			                       SendMessageW (self, WM_USER + 2, 0, 0);
			                       PostMessageW (self, WM_USER + 4, 0, 0);
		                       });
		                       bool timerSeen = false, sendDone = false;
		                       MSG msg;
		                       // The comparison with 0 ends the loop on WM_QUIT, which gives 0,
		                       // and also on an error, which gives -1.
		                       while (!(timerSeen && sendDone) && GetMessageW (&msg, nullptr, 0, 0) > 0)
		                       {
			                       nested.push_back (msg.message);
			                       if (msg.message == WM_TIMER)
			                       {
				                       // Killed on its first message, so that no timer is left for
				                       // the outer loop.
				                       KillTimer (self, 9);
				                       timerSeen = true;
			                       }
			                       sendDone = sendDone || msg.message == WM_USER + 4;
			                       DispatchMessageW (&msg);
		                       }
		                       // Cannot block for long: WM_USER+4 has been taken, so the sender
		                       // has nothing left to wait for.
		                       sender.join ();
		                       return 1;
	                       });
	PostMessageW (w, WM_USER, 0, 0);
	// Already queued when WM_USER is dispatched, so the inner loop finds it first, ahead of the
	// timer, which ranks below posted messages.
	PostMessageW (w, WM_USER + 3, 0, 0);
	log ().clear ();
	MSG msg;
	ASSERT_TRUE (GetMessageW (&msg, nullptr, 0, 0));
	EXPECT_EQ (msg.message, static_cast<UINT> (WM_USER));
	// The answer 1 is returned only after the inner loop has ended: this one dispatch contains
	// that whole loop.
	EXPECT_EQ (DispatchMessageW (&msg), 1);
	// The nested loop took the later post, the timer and the other thread's send.
	ASSERT_FALSE (nested.empty ());
	EXPECT_EQ (nested.front (), static_cast<UINT> (WM_USER + 3));
	EXPECT_NE (std::find (nested.begin (), nested.end (), static_cast<UINT> (WM_TIMER)), nested.end ());
	Log seen = log ().take ();
	EXPECT_NE (std::find (seen.begin (), seen.end (), "w WM_USER+2"), seen.end ()) << "sent into the nested loop";
	EXPECT_FALSE (PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE)) << "the outer loop finds nothing left";
}
#endif

// ---- Filters and status -----------------------------------------------------------------------------

TEST_F (Queue, PeekFiltersByWindowRangeAndKind)
{
	HWND parent = createWindow ("parent", WS_POPUP, at (0, 0, 10, 10));
	HWND child = createWindow ("child", WS_CHILD, at (0, 0, 10, 10), parent);
	HWND other = createWindow ("other", WS_POPUP, at (0, 0, 10, 10));
	PostMessageW (other, WM_USER, 0, 0);
	PostMessageW (child, WM_USER + 1, 0, 0);
	PostThreadMessageW (GetCurrentThreadId (), WM_USER + 2, 0, 0);
	PostMessageW (other, WM_USER + 3, 0, 0);

	MSG msg;
	// The post to the other window is older but does not match the filter, so the child's message
	// is found behind it. PM_NOREMOVE keeps that one for the last peek of the test.
	ASSERT_TRUE (PeekMessageW (&msg, parent, 0, 0, PM_NOREMOVE));
	EXPECT_EQ (msg.hwnd, child) << "a window filter takes its children too";
	// The window -1 stands for messages without a window, here the one posted to the thread.
	ASSERT_TRUE (PeekMessageW (&msg, reinterpret_cast<HWND> (-1), 0, 0, PM_REMOVE));
	EXPECT_EQ (msg.message, static_cast<UINT> (WM_USER + 2));
	// Equal ends take exactly one message number, and 0 to 0 means no limit at all.
	ASSERT_TRUE (PeekMessageW (&msg, nullptr, WM_USER + 3, WM_USER + 3, PM_REMOVE));
	EXPECT_EQ (msg.hwnd, other);
#ifndef _WIN32
	// What a reversed range takes, Windows does not say.
	ASSERT_TRUE (PeekMessageW (&msg, nullptr, WM_USER + 1, WM_USER, PM_REMOVE)) << "a reversed range leaves out its inside";
#else
	ASSERT_TRUE (PeekMessageW (&msg, nullptr, WM_USER, WM_USER, PM_REMOVE));
#endif
	EXPECT_EQ (msg.message, static_cast<UINT> (WM_USER));
	// WM_USER+1 still waits, but the flag lets only painting through and nothing has to be
	// painted. The next peek asks for posted messages and gets it.
	EXPECT_FALSE (PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT));
	EXPECT_TRUE (PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_POSTMESSAGE));
	EXPECT_EQ (msg.message, static_cast<UINT> (WM_USER + 1));

	DestroyWindow (other);
	// GetMessage has three outcomes, and -1 counts as true. A loop that tests only for truth would
	// carry on with a message that was not filled in.
	EXPECT_EQ (GetMessageW (&msg, other, 0, 0), -1) << "a stale window filter";
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_WINDOW_HANDLE));
}

#ifndef _WIN32
// Stand-in only: test clock.
TEST_F (Queue, StatusTellsWhatWaitsAndWhatIsNew)
{
	HWND w = createWindow ("w", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100));
	takeAll ();
	EXPECT_EQ (GetQueueStatus (QS_ALLINPUT), 0u);
	PostMessageW (w, WM_USER, 0, 0);
	// The high word tells what waits, the low word what has arrived since the status was last
	// asked for. Asking clears the low word, so the same question a moment later has only the high
	// one set.
	EXPECT_EQ (GetQueueStatus (QS_POSTMESSAGE), static_cast<DWORD> ((QS_POSTMESSAGE << 16) | QS_POSTMESSAGE));
	EXPECT_EQ (GetQueueStatus (QS_POSTMESSAGE), static_cast<DWORD> (QS_POSTMESSAGE << 16)) << "no longer new";

	testing_::clickAt (50, 50);
	EXPECT_TRUE (HIWORD (GetQueueStatus (QS_MOUSEBUTTON)) & QS_MOUSEBUTTON);
	InvalidateRect (w, nullptr, FALSE);
	EXPECT_TRUE (HIWORD (GetQueueStatus (QS_PAINT)) & QS_PAINT);
	SetTimer (w, 1, 10, nullptr);
	// A running timer does not count as input until it is due, 10 ms after it was set.
	EXPECT_FALSE (HIWORD (GetQueueStatus (QS_TIMER)) & QS_TIMER);
	testing_::advanceTestClock (10);
	EXPECT_TRUE (HIWORD (GetQueueStatus (QS_TIMER)) & QS_TIMER);
	takeAll ();
	// Only the high word is compared, since the question is what still waits. The timer goes on
	// running but is not due again while the clock stands still.
	EXPECT_EQ (HIWORD (GetQueueStatus (QS_ALLINPUT)), 0u);
}
#endif

#ifndef _WIN32
// Stand-in only: test clock.
TEST_F (Queue, MessageTimeIsTheTickWhenItWasPosted)
{
	PostMessageW (nullptr, WM_USER, 0, 0);
	// The clock stands at 1500 when the message is taken. The expected 1000 is thus the time of
	// posting, not of taking.
	testing_::advanceTestClock (500);
	MSG msg;
	ASSERT_TRUE (GetMessageW (&msg, nullptr, 0, 0));
	EXPECT_EQ (msg.time, 1000u);
	EXPECT_EQ (GetMessageTime (), 1000);
}
#endif

TEST_F (Queue, WaitMessageReturnsWhenSomethingArrives)
{
	DWORD me = GetCurrentThreadId ();
	std::thread later ([me] {
		std::this_thread::sleep_for (std::chrono::milliseconds (10));
		PostThreadMessageW (me, WM_USER, 0, 0);
	});
	// WaitMessage only waits and takes nothing, so the message is still there for the peek below.
	EXPECT_TRUE (WaitMessage ());
	later.join ();
	MSG msg;
	EXPECT_TRUE (PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE));
}

// ---- Timers -----------------------------------------------------------------------------------------

#ifndef _WIN32
// Stand-in only: test clock.
TEST_F (Queue, TimersFireOnTheDrivenClockOncePerTurn)
{
	HWND w = createWindow ("w", WS_POPUP, at (0, 0, 10, 10));
	ASSERT_EQ (SetTimer (w, 7, 100, nullptr), 7u);
	MSG msg;
	EXPECT_FALSE (PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE));
	// Tick 1099, one short of the period. The next step reaches 1100 and the timer fires.
	testing_::advanceTestClock (99);
	EXPECT_FALSE (PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE));
	testing_::advanceTestClock (1);
	ASSERT_TRUE (PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE));
	EXPECT_EQ (msg.message, static_cast<UINT> (WM_TIMER));
	EXPECT_EQ (msg.hwnd, w);
	EXPECT_EQ (msg.wParam, 7u);
	EXPECT_EQ (msg.time, 1100u);

	// Many periods later there is still only one.
	testing_::advanceTestClock (350);
	// The clock went from 1100 to 1450, past the dues at 1200, 1300 and 1400. A timer is marked as
	// due and not queued once per period, so missed periods melt into one message.
	EXPECT_TRUE (PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE));
	EXPECT_FALSE (PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE));
	testing_::advanceTestClock (100);
	EXPECT_TRUE (PeekMessageW (&msg, nullptr, 0, 0, PM_NOREMOVE));
	EXPECT_TRUE (PeekMessageW (&msg, nullptr, 0, 0, PM_NOREMOVE)) << "looking does not take it";
	// The timer is due and was just seen, but its message was not taken. Killing it takes that
	// away too, and a second kill finds no such timer.
	EXPECT_TRUE (KillTimer (w, 7));
	EXPECT_FALSE (PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE));
	EXPECT_FALSE (KillTimer (w, 7));

	// The shortest period is 10 ms.
	SetTimer (w, 1, 1, nullptr);
	testing_::advanceTestClock (9);
	EXPECT_FALSE (PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE));
	testing_::advanceTestClock (1);
	EXPECT_TRUE (PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE));
	DestroyWindow (w);
	testing_::advanceTestClock (100);
	EXPECT_FALSE (PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE)) << "a window's timers go with it";
}
#endif

namespace {

#ifndef _WIN32
// A timer procedure gets no pointer to data of the test, so its calls are collected here. The test
// that uses it has to empty it first.
std::vector<std::pair<UINT_PTR, DWORD>> procCalls;

void CALLBACK timerProc (HWND, UINT message, UINT_PTR id, DWORD tick)
{
	EXPECT_EQ (message, static_cast<UINT> (WM_TIMER));
	procCalls.push_back ({id, tick});
}
#endif

} // namespace

#ifndef _WIN32
// Stand-in only: test clock.
TEST_F (Queue, ThreadTimersGetTheirOwnIdsAndProceduresRunOnDispatch)
{
	procCalls.clear ();
	// Without a window the given ID is ignored unless it names a running timer, and the system
	// picks a free one. The caller has to keep the result, or it cannot kill the timer.
	UINT_PTR first = SetTimer (nullptr, 0, 20, timerProc);
	UINT_PTR second = SetTimer (nullptr, 0, 30, nullptr);
	EXPECT_NE (first, 0u);
	EXPECT_NE (second, first);
	EXPECT_EQ (SetTimer (nullptr, first, 50, timerProc), first) << "replaced through its ID";
	// At tick 1050 both are due: the first at 1000 + 50 after its replacement, the second at 1030.
	// Two messages are taken, but the second timer has neither procedure nor window, so its
	// dispatch calls nothing.
	testing_::advanceTestClock (50);
	std::vector<UINT> taken = takeAll ();
	EXPECT_EQ (taken.size (), 2u);
	ASSERT_EQ (procCalls.size (), 1u);
	EXPECT_EQ (procCalls[0].first, first);
	EXPECT_EQ (procCalls[0].second, 1050u);
	// No window takes these timers with it when it goes, so they have to be killed by hand or they
	// would keep firing on this thread.
	KillTimer (nullptr, first);
	KillTimer (nullptr, second);
}
#endif

#ifndef _WIN32
// Stand-in only: test clock.
TEST_F (Queue, TimersCountAcrossTheWrapOfTheTickCount)
{
	// The due tick is 0xFFFFFF00 + 0x200, which wraps to 0x100 in 32 bits. A plain comparison of
	// the two would find the timer due at once, because the start is the larger number.
	testing_::useTestClock (0xFFFFFF00u);
	HWND w = createWindow ("w", WS_POPUP, at (0, 0, 10, 10));
	SetTimer (w, 1, 0x200, nullptr);
	MSG msg;
	testing_::advanceTestClock (0x1FF);
	EXPECT_FALSE (PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE));
	testing_::advanceTestClock (1);
	EXPECT_EQ (GetTickCount (), 0x100u);
	EXPECT_TRUE (PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE));
}
#endif

#ifndef _WIN32
// Stand-in only: test clock.
TEST_F (Queue, WaitingLoopWakesWhenTheClockIsDrivenOrSleptThrough)
{
	HWND w = createWindow ("w", WS_POPUP, at (0, 0, 10, 10));
	// Due at tick 2000, which the standing clock does not reach by itself. GetMessage below has to
	// be woken by the driver thread and must not sleep out a delay worked out beforehand.
	SetTimer (w, 1, 1000, nullptr);
	std::thread driver ([] {
		std::this_thread::sleep_for (std::chrono::milliseconds (10));
		testing_::advanceTestClock (1000);
	});
	MSG msg;
	ASSERT_TRUE (GetMessageW (&msg, nullptr, 0, 0));
	EXPECT_EQ (msg.message, static_cast<UINT> (WM_TIMER));
	driver.join ();

	// Sleep moves the driven clock: a wait on the tick count ends.
	Sleep (1000);
	ASSERT_TRUE (GetMessageW (&msg, nullptr, 0, 0));
	EXPECT_EQ (msg.message, static_cast<UINT> (WM_TIMER));
}
#endif

TEST_F (Queue, TimersWorkOnTheRealClockToo)
{
	testing_::useRealClock ();
	HWND w = createWindow ("w", WS_POPUP, at (0, 0, 10, 10));
	// Read before the timer is set, so the first interval cannot come out shorter than the period
	// by the order of the calls.
	DWORD last = GetTickCount ();
	SetTimer (w, 1, 10, nullptr);
	// Waits end on the due tick or after it: no timer comes early, neither
	// through GetMessage nor through WaitMessage.
	for (int i = 0; i < 3; i++)
	{
		// The third round waits in WaitMessage first. Were that to return before the due tick,
		// GetMessage would only wait on, and the time check below still holds for the message.
		if (i == 2)
			ASSERT_TRUE (WaitMessage ());
		MSG msg;
		ASSERT_TRUE (GetMessageW (&msg, nullptr, 0, 0));
		EXPECT_EQ (msg.message, static_cast<UINT> (WM_TIMER));
#ifndef _WIN32
		// Windows' message times count in steps of its clock's tick.
		EXPECT_GE (static_cast<LONG> (msg.time - last), 10) << "timer message " << i;
#endif
		last = msg.time;
	}
}
