// One message queue per thread: sending across threads, posting, getting and
// peeking in the Windows order, dispatching, timers and the queue status.

#include "clock.h"
#include "controls.h"
#include "crossproc.h"
#include "display.h"
#include "input_script.h"
#include "paint_dc.h"
#include "utf.h"
#include "window.h"
#include "wipe.h"
#include "winposix/testing.h"

#include "richedit.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <cstring>
#include <unordered_map>

namespace winposix {

struct SentMessage
{
	HWND window;
	UINT message;
	WPARAM wParam;
	LPARAM lParam;
	std::shared_ptr<ThreadQueue> sender;
	LRESULT result = 0;
	bool done = false;
	// A WM_COPYDATA whose sender may stop waiting keeps its own copy.
	COPYDATASTRUCT copy {};
	std::string bytes;
	// A handed-over argument may carry a secret (a login redirect's token).
	~SentMessage () { wipeWorkingCopy (bytes); }
};

namespace {

std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>>& queues ()
{
	static auto* map = new std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>>;
	return *map;
}

void clockMoved ()
{
	UserLock lock;
	for (auto& entry : queues ())
		entry.second->wake.notify_all ();
}

void finishSent (SentMessage& sent, LRESULT result)
{
	sent.result = result;
	sent.done = true;
	sent.sender->wake.notify_all ();
}

// Under the lock. Removes what a thread leaves behind: its windows (without
// messages: nobody is left to take them), and the sends waiting for it.
void threadEnded (ThreadQueue& q)
{
	q.alive = false;
	queues ().erase (q.threadId);
	for (auto& sent : q.sent)
		finishSent (*sent, 0);
	q.sent.clear ();
	std::vector<HWND> mine;
	for (Window* w : allWindows ())
		if (w->threadId == q.threadId)
			mine.push_back (w->handle);
	struct Remover
	{
		static void subtree (Window& w)
		{
			std::vector<Window*> children = w.children;
			for (Window* c : children)
				subtree (*c);
			removeWindow (w);
		}
	};
	for (HWND h : mine)
		if (Window* w = lookupWindow (h))
			Remover::subtree (*w);
	q.timers.clear ();
}

struct QueueHolder
{
	std::shared_ptr<ThreadQueue> queue;
	~QueueHolder ()
	{
		if (!queue)
			return;
		UserLock lock;
		threadEnded (*queue);
	}
};

thread_local QueueHolder holder;

// Windows calls a thread hung that has not looked at its queue for this long
// and is not waiting for messages (IsHungAppWindow).
constexpr DWORD kHungAfter = 5000;

bool isHung (const ThreadQueue& q)
{
	return q.waiting == 0 && GetTickCount () - q.lastLook >= kHungAfter;
}

// Under the lock: the thread waits on its queue's wake.
template <class Wait>
void waitForMessages (ThreadQueue& q, Wait&& wait)
{
	q.waiting++;
	wait ();
	q.waiting--;
	q.lastLook = GetTickCount ();
}

bool dueNow (const Timer& t, DWORD now) { return static_cast<LONG> (now - t.due) >= 0; }

bool inRange (UINT message, UINT minimum, UINT maximum)
{
	if (minimum == 0 && maximum == 0)
		return true;
	if (minimum > maximum)  // a reversed range leaves out what lies between
		return message <= maximum || message >= minimum;
	return message >= minimum && message <= maximum;
}

// Under the lock. Whether a message for `target` passes the window filter.
bool windowPasses (HWND target, HWND filter)
{
	if (!filter)
		return true;
	if (filter == reinterpret_cast<HWND> (static_cast<intptr_t> (-1)))
		return target == nullptr;
	if (target == filter)
		return true;
	Window* w = lookupWindow (target);
	Window* f = lookupWindow (filter);
	return w && f && isDescendant (w, f);
}

UINT inputKind (UINT message)
{
	if (message >= WM_KEYFIRST && message <= WM_KEYLAST)
		return QS_KEY;
	if (message == WM_MOUSEMOVE || message == WM_NCMOUSEMOVE)
		return QS_MOUSEMOVE;
	return QS_MOUSEBUTTON;
}

DWORD packedCursor ()
{
	POINT p = cursorPosition ();
	return static_cast<DWORD> (MAKELONG (p.x, p.y));
}

POINT unpack (DWORD pos) { return {static_cast<SHORT> (LOWORD (pos)), static_cast<SHORT> (HIWORD (pos))}; }

// Lock released. Handles one message sent from another thread.
void handleSent (ThreadQueue& me, const std::shared_ptr<SentMessage>& sent)
{
	std::shared_ptr<Window> target;
	{
		UserLock lock;
		target = retainWindow (sent->window);
		if (target && target->threadId != me.threadId)
			target = nullptr;
		me.inSend++;
	}
	LRESULT result = target ? callWindowProc (target, sent->message, sent->wParam, sent->lParam) : 0;
	UserLock lock;
	me.inSend--;
	finishSent (*sent, result);
}

// Under the lock (released while sent messages are handled). Takes the next
// message for GetMessageW or PeekMessageW; false when none is there.
// -1 in *status means a stale filter.
bool takeMessage (UserLock& lock, ThreadQueue& q, MSG* out, HWND filter, UINT minimum, UINT maximum, UINT flags,
                  bool wait, int* status)
{
	UINT kinds = flags >> 16;
	if (!kinds)
		kinds = QS_ALLINPUT | QS_ALLPOSTMESSAGE;
	bool remove = (flags & PM_REMOVE) != 0 || wait;
	const HWND threadOnly = reinterpret_cast<HWND> (static_cast<intptr_t> (-1));
	q.changeBits = 0;
	q.lastLook = GetTickCount ();
	for (;;)
	{
		if (filter && filter != threadOnly && !lookupWindow (filter))
		{
			SetLastError (ERROR_INVALID_WINDOW_HANDLE);
			*status = -1;
			return false;
		}
		// 1. Messages sent from other threads are handled here and never returned.
		if ((kinds & QS_SENDMESSAGE) && !q.sent.empty ())
		{
			std::shared_ptr<SentMessage> sent = q.sent.front ();
			q.sent.pop_front ();
			lock.unlock ();
			handleSent (q, sent);
			lock.lock ();
			continue;
		}
		// Input from an X display becomes messages here, as it is taken.
		if (display::hasWork (q.threadId))
		{
			lock.unlock ();
			display::runWork (q.threadId);
			lock.lock ();
			continue;
		}
		DWORD now = GetTickCount ();
		auto deliver = [&] (const MSG& m) {
			*out = m;
			if (remove)
			{
				q.messageTime = m.time;
				q.messagePos = static_cast<DWORD> (MAKELONG (m.pt.x, m.pt.y));
			}
			*status = m.message != WM_QUIT;
			return true;
		};
		// 2. Posted messages.
		if (kinds & QS_POSTMESSAGE)
			for (auto it = q.posted.begin (); it != q.posted.end (); ++it)
				if (windowPasses (it->hwnd, filter) && inRange (it->message, minimum, maximum))
				{
					MSG m = *it;
					if (remove)
						q.posted.erase (it);
					return deliver (m);
				}
		// 3. Input.
		for (auto it = q.input.begin (); it != q.input.end (); ++it)
			if ((kinds & inputKind (it->msg.message)) && windowPasses (it->msg.hwnd, filter) &&
			    inRange (it->msg.message, minimum, maximum))
			{
				InputMessage input = *it;
				if (remove)
				{
					q.input.erase (it);
					applyInputKeys (q, input);
				}
				return deliver (input.msg);
			}
		// 4. The quit request, once the queue has nothing else posted.
		if (q.quit && (kinds & QS_POSTMESSAGE) && !filter && inRange (WM_QUIT, minimum, maximum))
		{
			MSG m {nullptr, WM_QUIT, static_cast<WPARAM> (q.quitCode), 0, now, unpack (packedCursor ()), 0};
			if (remove)
				q.quit = false;
			return deliver (m);
		}
		// 5. Painting, while a window of the thread needs it.
		if ((kinds & QS_PAINT) && inRange (WM_PAINT, minimum, maximum))
		{
			Window* f = filter && filter != threadOnly ? lookupWindow (filter) : nullptr;
			if (filter != threadOnly)
				if (Window* w = windowNeedingPaint (q.threadId, f))
					return deliver ({w->handle, WM_PAINT, 0, 0, now, unpack (packedCursor ()), 0});
		}
		// 6. Timers: the one that has waited longest.
		Timer* due = nullptr;
		if ((kinds & QS_TIMER) && inRange (WM_TIMER, minimum, maximum))
			for (Timer& t : q.timers)
				if (dueNow (t, now) && windowPasses (t.window, filter) &&
				    (!due || static_cast<LONG> (t.due - due->due) < 0))
					due = &t;
		if (due)
		{
			MSG m {due->window, WM_TIMER, due->id, reinterpret_cast<LPARAM> (due->proc), now, unpack (packedCursor ()), 0};
			if (remove)
				due->due = now + due->elapse;
			return deliver (m);
		}
		if (!wait)
			return false;

		// Nothing yet: wait for a message, or for the next timer on the real clock.
		bool haveTimer = false;
		DWORD next = 0;
		if (kinds & QS_TIMER)
			for (const Timer& t : q.timers)
				if (windowPasses (t.window, filter) && (!haveTimer || static_cast<LONG> (t.due - next) < 0))
				{
					haveTimer = true;
					next = t.due;
				}
		// The tick count is whole milliseconds of a clock that runs with the
		// wait's: the wait ends at the due tick or after it, never before, so
		// a frame's 10 ms timer does not drift to 11 ms.
		waitForMessages (q, [&] {
			if (haveTimer && !testClockActive ())
				q.wake.wait_for (lock.native (), std::chrono::milliseconds (static_cast<LONG> (next - now)));
			else
				q.wake.wait (lock.native ());
		});
	}
}

} // namespace

std::shared_ptr<ThreadQueue> currentQueue ()
{
	if (holder.queue)
		return holder.queue;
	auto q = std::make_shared<ThreadQueue> ();
	q->threadId = GetCurrentThreadId ();
	q->lastLook = GetTickCount ();
	bool held = UserLock::heldByThisThread ();
	checkInvariant (!held, "a thread's queue is made under the lock");
	{
		UserLock lock;
		queues ()[q->threadId] = q;
		setClockListener (clockMoved);
	}
	holder.queue = q;
	return q;
}

ThreadQueue* queueOf (DWORD threadId)
{
	auto it = queues ().find (threadId);
	return it == queues ().end () ? nullptr : it->second.get ();
}

void wakeQueue (ThreadQueue& queue, UINT bits)
{
	queue.changeBits |= bits;
	queue.wake.notify_all ();
}

void wakeThread (DWORD threadId, UINT bits)
{
	if (ThreadQueue* q = queueOf (threadId))
		wakeQueue (*q, bits);
}

bool carriesPointer (UINT message)
{
	// The system messages whose wParam or lParam is an address: a posted copy
	// would reach the receiver after the sender's memory is gone, or in another
	// process where the address means nothing.
	static constexpr UINT kPointerMessages[] = {
	    WM_CREATE, WM_SETTEXT, WM_GETTEXT,
	    0x001A,  // WM_SETTINGCHANGE: the section name
	    0x001B,  // WM_DEVMODECHANGE
	    WM_GETMINMAXINFO, WM_DRAWITEM, WM_MEASUREITEM,
	    0x002D,  // WM_DELETEITEM
	    0x0039,  // WM_COMPAREITEM
	    WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_COPYDATA, WM_NOTIFY,
	    0x0053,  // WM_HELP
	    WM_STYLECHANGING, WM_STYLECHANGED, WM_NCCREATE, WM_NCCALCSIZE, WM_GETDLGCODE,
	    0x00B0,  // EM_GETSEL
	    0x00B2, 0x00B3, 0x00B4,  // EM_GETRECT, EM_SETRECT, EM_SETRECTNP
	    0x00C2,  // EM_REPLACESEL
	    0x00C4,  // EM_GETLINE
	    0x00CB,  // EM_SETTABSTOPS
	    0x0140,  // CB_GETEDITSEL
	    0x0143, 0x0145, 0x0148, 0x014A, 0x014C, 0x014D,  // CB_ADDSTRING .. CB_SELECTSTRING
	    0x0152,  // CB_GETDROPPEDCONTROLRECT
	    0x0158,  // CB_FINDSTRINGEXACT
	    0x0180, 0x0181, 0x0189, 0x018C, 0x018D, 0x018F,  // LB_ADDSTRING .. LB_FINDSTRING
	    0x0191, 0x0192, 0x0196, 0x0198, 0x01A2,  // LB_GETSELITEMS .. LB_FINDSTRINGEXACT
	    0x0213,  // WM_NEXTMENU
	    WM_SIZING, WM_MOVING,
	    0x0220,  // WM_MDICREATE
	};
	for (UINT pointerMessage : kPointerMessages)
		if (message == pointerMessage)
			return true;
	return false;
}

bool postToThread (DWORD threadId, const MSG& msg)
{
	ThreadQueue* q = queueOf (threadId);
	if (!q)
		return false;
	q->posted.push_back (msg);
	wakeQueue (*q, QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
	return true;
}

void postInput (ThreadQueue& queue, const InputMessage& input)
{
	// The pointer's moves merge: a move behind a move of the same window replaces it.
	UINT m = input.msg.message;
	if ((m == WM_MOUSEMOVE || m == WM_NCMOUSEMOVE) && !queue.input.empty ())
	{
		InputMessage& last = queue.input.back ();
		if (last.msg.message == m && last.msg.hwnd == input.msg.hwnd && last.msg.wParam == input.msg.wParam)
		{
			last = input;
			wakeQueue (queue, QS_MOUSEMOVE);
			return;
		}
	}
	queue.input.push_back (input);
	wakeQueue (queue, inputKind (m));
}

void killWindowTimers (Window& w)
{
	if (ThreadQueue* q = queueOf (w.threadId))
		std::erase_if (q->timers, [&w] (const Timer& t) { return t.window == w.handle; });
}

} // namespace winposix

using namespace winposix;

// ---- Sending and posting ----------------------------------------------------------------------

namespace {

enum class Sent
{
	answered,
	gone,      // no such window of this process, or its thread ended
	timedOut,
	elsewhere  // a window of another process
};

// Sends to a window of this process; with a deadline the wait ends there.
// abortIfHung: a hung thread is not sent to at all (timed out at once).
Sent sendHere (HWND window, UINT message, WPARAM wParam, LPARAM lParam,
               std::optional<std::chrono::steady_clock::time_point> deadline, bool block, bool abortIfHung,
               LRESULT& answer)
{
	answer = 0;
	std::shared_ptr<ThreadQueue> me = currentQueue ();
	UserLock lock;
	std::shared_ptr<Window> target = retainWindow (window);
	if (!target)
		return lookupWindow (window) ? Sent::gone : Sent::elsewhere;
	if (target->isDesktop () || target->threadId == me->threadId)
	{
		lock.unlock ();
		answer = callWindowProc (target, message, wParam, lParam);
		return Sent::answered;
	}
	ThreadQueue* other = queueOf (target->threadId);
	if (!other)
		return Sent::gone;
	if (abortIfHung && isHung (*other))
		return Sent::timedOut;
	auto sent = std::make_shared<SentMessage> (SentMessage {window, message, wParam, lParam, me});
	if (message == WM_COPYDATA && deadline && lParam)
	{
		// The receiver may take it after this caller has given up and
		// freed its data.
		const auto* data = reinterpret_cast<const COPYDATASTRUCT*> (lParam);
		sent->copy = *data;
		if (data->lpData && data->cbData)
			sent->bytes.assign (static_cast<const char*> (data->lpData), data->cbData);
		sent->copy.lpData = sent->bytes.empty () ? nullptr : sent->bytes.data ();
		sent->lParam = reinterpret_cast<LPARAM> (&sent->copy);
	}
	other->sent.push_back (sent);
	wakeQueue (*other, QS_SENDMESSAGE);
	// While waiting, this thread handles what is sent to it (the target may
	// send back to it from inside the message). What arrived before the answer
	// is handled before the answer is returned.
	for (;;)
	{
		if (!block && !me->sent.empty ())
		{
			std::shared_ptr<SentMessage> incoming = me->sent.front ();
			me->sent.pop_front ();
			lock.unlock ();
			handleSent (*me, incoming);
			lock.lock ();
			continue;
		}
		if (sent->done)
		{
			answer = sent->result;
			return Sent::answered;
		}
		bool timedOut = false;
		// Meanwhile this thread takes what is sent to it: it is not hung.
		waitForMessages (*me, [&] {
			if (!deadline)
				me->wake.wait (lock.native ());
			else
				timedOut = me->wake.wait_until (lock.native (), *deadline) == std::cv_status::timeout;
		});
		if (timedOut && !sent->done)
			return Sent::timedOut;
	}
}

} // namespace

LRESULT SendMessageW (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	checkInvariant (!UserLock::heldByThisThread (), "SendMessageW under the window system's lock");
	if (window == HWND_BROADCAST)
	{
		std::vector<HWND> all;
		{
			UserLock lock;
			for (Window* w : topLevelWindows ())
				all.push_back (w->handle);
		}
		for (HWND h : all)
			SendMessageW (h, message, wParam, lParam);
		return 0;
	}
	LRESULT answer = 0;
	sendHere (window, message, wParam, lParam, std::nullopt, false, false, answer);
	return answer;
}

LRESULT SendMessageTimeoutW (HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                             ULONG_PTR* result)
{
	checkInvariant (!UserLock::heldByThisThread (), "SendMessageTimeoutW under the window system's lock");
	if (result)
		*result = 0;
	auto deadline = std::chrono::steady_clock::now () + std::chrono::milliseconds (timeout);
	LRESULT answer = 0;
	Sent outcome = window == HWND_BROADCAST ? Sent::gone
	                                        : sendHere (window, message, wParam, lParam, deadline, (flags & SMTO_BLOCK) != 0,
	                                                    (flags & SMTO_ABORTIFHUNG) != 0, answer);
	if (outcome == Sent::elsewhere)
	{
		std::optional<crossproc::Answer> remote = crossproc::send (window, message, wParam, lParam, flags, timeout);
		if (!remote)
			outcome = Sent::gone;
		else if (remote->timedOut)
			outcome = Sent::timedOut;
		else if (remote->delivered)
		{
			answer = static_cast<LRESULT> (remote->result);
			outcome = Sent::answered;
		}
		else
			outcome = Sent::gone;
	}
	switch (outcome)
	{
	case Sent::answered:
		if (result)
			*result = static_cast<ULONG_PTR> (answer);
		return TRUE;
	case Sent::timedOut: SetLastError (ERROR_TIMEOUT); return FALSE;
	default: SetLastError (ERROR_INVALID_WINDOW_HANDLE); return FALSE;
	}
}

LRESULT SendMessageA (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	switch (message)
	{
	case WM_SETTEXT:
	{
		LPCSTR text = reinterpret_cast<LPCSTR> (lParam);
		std::u16string wide;
		if (text)
		{
			int n = MultiByteToWideChar (CP_ACP, 0, text, -1, nullptr, 0);
			wide.resize (static_cast<size_t> (std::max (n, 1)));
			MultiByteToWideChar (CP_ACP, 0, text, -1, wide.data (), n);
		}
		return SendMessageW (window, message, wParam, text ? reinterpret_cast<LPARAM> (wide.c_str ()) : 0);
	}
	case WM_GETTEXT:
	{
		LPSTR out = reinterpret_cast<LPSTR> (lParam);
		int size = static_cast<int> (wParam);
		if (!out || size <= 0)
			return 0;
		int length = static_cast<int> (SendMessageW (window, WM_GETTEXTLENGTH, 0, 0));
		std::u16string wide (static_cast<size_t> (length) + 1, u'\0');
		int got = static_cast<int> (SendMessageW (window, WM_GETTEXT, wide.size (), reinterpret_cast<LPARAM> (wide.data ())));
		int bytes = WideCharToMultiByte (CP_ACP, 0, wide.c_str (), got, nullptr, 0, nullptr, nullptr);
		std::string narrow (static_cast<size_t> (bytes), '\0');
		WideCharToMultiByte (CP_ACP, 0, wide.c_str (), got, narrow.data (), bytes, nullptr, nullptr);
		int count = std::min (bytes, size - 1);
		memcpy (out, narrow.data (), static_cast<size_t> (count));
		out[count] = 0;
		return count;
	}
	case EM_GETSELTEXT:
	{
		// Only the rich edit knows the message; it answers wide text.
		LPSTR out = reinterpret_cast<LPSTR> (lParam);
		if (!out || !controls::isClass (window, RICHEDIT_CLASSW))
			return SendMessageW (window, message, wParam, lParam);
		DWORD start = 0, end = 0;
		SendMessageW (window, EM_GETSEL, reinterpret_cast<WPARAM> (&start), reinterpret_cast<LPARAM> (&end));
		std::u16string wide (static_cast<size_t> (end - start) + 1, u'\0');
		int got = static_cast<int> (SendMessageW (window, EM_GETSELTEXT, 0, reinterpret_cast<LPARAM> (wide.data ())));
		// The message takes no size: the whole selection is written, up to
		// two bytes a character under a double-byte code page.
		int bytes = WideCharToMultiByte (CP_ACP, 0, wide.c_str (), got, nullptr, 0, nullptr, nullptr);
		bytes = WideCharToMultiByte (CP_ACP, 0, wide.c_str (), got, out, bytes, nullptr, nullptr);
		out[bytes] = 0;
		return bytes;
	}
	case WM_GETTEXTLENGTH:
	{
		int length = static_cast<int> (SendMessageW (window, WM_GETTEXTLENGTH, 0, 0));
		std::u16string wide (static_cast<size_t> (length) + 1, u'\0');
		int got = static_cast<int> (SendMessageW (window, WM_GETTEXT, wide.size (), reinterpret_cast<LPARAM> (wide.data ())));
		return WideCharToMultiByte (CP_ACP, 0, wide.c_str (), got, nullptr, 0, nullptr, nullptr);
	}
	default: return SendMessageW (window, message, wParam, lParam);
	}
}

BOOL PostMessageW (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	if (carriesPointer (message))
	{
		SetLastError (ERROR_MESSAGE_SYNC_ONLY);
		return FALSE;
	}
	if (!window)
		return PostThreadMessageW (GetCurrentThreadId (), message, wParam, lParam);
	if (window == HWND_BROADCAST)
	{
		UserLock lock;
		for (Window* w : topLevelWindows ())
			postToThread (w->threadId, {w->handle, message, wParam, lParam, GetTickCount (), cursorPosition (), 0});
		return TRUE;
	}
	{
		UserLock lock;
		if (Window* w = lookupWindow (window))
		{
			if (w->isDesktop ())
				return TRUE;
			return postToThread (w->threadId, {window, message, wParam, lParam, GetTickCount (), cursorPosition (), 0});
		}
	}
	// A window of another process: the message is in its thread's queue when this returns.
	if (std::optional<bool> posted = crossproc::post (window, message, wParam, lParam))
		return *posted ? TRUE : FALSE;
	SetLastError (ERROR_INVALID_WINDOW_HANDLE);
	return FALSE;
}

BOOL PostThreadMessageW (DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
	if (carriesPointer (message))
	{
		SetLastError (ERROR_MESSAGE_SYNC_ONLY);
		return FALSE;
	}
	if (threadId == GetCurrentThreadId ())
		currentQueue ();
	UserLock lock;
	if (!postToThread (threadId, {nullptr, message, wParam, lParam, GetTickCount (), cursorPosition (), 0}))
	{
		SetLastError (ERROR_INVALID_THREAD_ID);
		return FALSE;
	}
	return TRUE;
}

// ---- Getting and dispatching ----------------------------------------------------------------------

BOOL GetMessageW (LPMSG message, HWND window, UINT minimum, UINT maximum)
{
	std::shared_ptr<ThreadQueue> q = currentQueue ();
	UserLock lock;
	int status = 0;
	takeMessage (lock, *q, message, window, minimum, maximum, PM_REMOVE, true, &status);
	return status;
}

BOOL PeekMessageW (LPMSG message, HWND window, UINT minimum, UINT maximum, UINT remove)
{
	std::shared_ptr<ThreadQueue> q = currentQueue ();
	// The next scripted event waits until the input of the last one is taken.
	bool inputTaken = false;
	{
		UserLock lock;
		inputTaken = q->input.empty ();
	}
	if (inputTaken)
		releaseScriptedInput ();
	UserLock lock;
	int status = 0;
	return takeMessage (lock, *q, message, window, minimum, maximum, remove, false, &status) ? TRUE : FALSE;
}

LRESULT DispatchMessageW (const MSG* message)
{
	if (!message)
		return 0;
	if (message->message == WM_TIMER && message->lParam)
	{
		// Only a procedure of a live timer is called.
		TIMERPROC proc = nullptr;
		{
			std::shared_ptr<ThreadQueue> q = currentQueue ();
			UserLock lock;
			for (const Timer& t : q->timers)
				if (t.window == message->hwnd && t.id == message->wParam &&
				    reinterpret_cast<LPARAM> (t.proc) == message->lParam)
					proc = t.proc;
		}
		if (proc)
			proc (message->hwnd, WM_TIMER, message->wParam, GetTickCount ());
		return 0;
	}
	if (!message->hwnd)
		return 0;
	std::shared_ptr<Window> target;
	{
		UserLock lock;
		target = retainWindow (message->hwnd);
		if (!target)
			return 0;
		if (!target->isDesktop () && target->threadId != GetCurrentThreadId ())
		{
			SetLastError (ERROR_WINDOW_OF_OTHER_THREAD);
			return 0;
		}
	}
	return callWindowProc (target, message->message, message->wParam, message->lParam);
}

void PostQuitMessage (int exitCode)
{
	std::shared_ptr<ThreadQueue> q = currentQueue ();
	UserLock lock;
	q->quit = true;
	q->quitCode = exitCode;
	wakeQueue (*q, QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
}

DWORD GetQueueStatus (UINT flags)
{
	std::shared_ptr<ThreadQueue> q = currentQueue ();
	bool scripted = hasScriptedInput ();
	UserLock lock;
	UINT now = 0;
	if (!q->posted.empty () || q->quit)
		now |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
	if (!q->sent.empty ())
		now |= QS_SENDMESSAGE;
	for (const InputMessage& input : q->input)
		now |= [] (UINT m) {
			if (m >= WM_KEYFIRST && m <= WM_KEYLAST)
				return QS_KEY;
			return (m == WM_MOUSEMOVE || m == WM_NCMOUSEMOVE) ? QS_MOUSEMOVE : QS_MOUSEBUTTON;
		}(input.msg.message);
	DWORD tick = GetTickCount ();
	for (const Timer& t : q->timers)
		if (static_cast<LONG> (tick - t.due) >= 0)
			now |= QS_TIMER;
	if (windowNeedingPaint (q->threadId, nullptr))
		now |= QS_PAINT;
	// A scripted event waits to be released by the next pump pass.
	if (scripted)
		now |= QS_MOUSEMOVE;
	UINT fresh = q->changeBits & flags;
	q->changeBits &= ~flags;
	return static_cast<DWORD> (((now & flags) << 16) | fresh);
}

LONG GetMessageTime ()
{
	std::shared_ptr<ThreadQueue> q = currentQueue ();
	UserLock lock;
	return static_cast<LONG> (q->messageTime);
}

DWORD GetMessagePos ()
{
	std::shared_ptr<ThreadQueue> q = currentQueue ();
	UserLock lock;
	return q->messagePos;
}

BOOL WaitMessage ()
{
	std::shared_ptr<ThreadQueue> q = currentQueue ();
	UserLock lock;
	q->lastLook = GetTickCount ();
	for (;;)
	{
		if (!q->sent.empty ())
		{
			std::shared_ptr<SentMessage> sent = q->sent.front ();
			q->sent.pop_front ();
			lock.unlock ();
			handleSent (*q, sent);
			lock.lock ();
			continue;
		}
		if (display::hasWork (q->threadId))
		{
			lock.unlock ();
			display::runWork (q->threadId);
			lock.lock ();
		}
		if (q->changeBits & ~QS_SENDMESSAGE)
			return TRUE;
		DWORD now = GetTickCount ();
		bool haveTimer = false;
		DWORD next = 0;
		for (const Timer& t : q->timers)
		{
			if (static_cast<LONG> (now - t.due) >= 0)
				return TRUE;
			if (!haveTimer || static_cast<LONG> (t.due - next) < 0)
			{
				haveTimer = true;
				next = t.due;
			}
		}
		waitForMessages (*q, [&] {
			if (haveTimer && !testClockActive ())
				q->wake.wait_for (lock.native (), std::chrono::milliseconds (static_cast<LONG> (next - now)));
			else
				q->wake.wait (lock.native ());
		});
	}
}

BOOL IsHungAppWindow (HWND window)
{
	UserLock lock;
	Window* w = lookupWindow (window);
	ThreadQueue* q = w ? queueOf (w->threadId) : nullptr;
	return q && isHung (*q) ? TRUE : FALSE;
}

bool winposix::testing::waitsForMessages (DWORD threadId)
{
	UserLock lock;
	ThreadQueue* q = queueOf (threadId);
	return q && q->waiting > 0;
}

BOOL InSendMessage ()
{
	std::shared_ptr<ThreadQueue> q = currentQueue ();
	UserLock lock;
	return q->inSend > 0;
}

// ---- Timers -------------------------------------------------------------------------------------------

namespace { std::atomic<bool> timersRefused {false}; }

void winposix::testing::refuseTimers (bool refuse)
{
	timersRefused = refuse;
}

UINT_PTR SetTimer (HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
	static UINT_PTR nextThreadTimer = 0x7FF0;  // under the lock
	if (timersRefused)
		return 0;
	std::shared_ptr<ThreadQueue> q = currentQueue ();
	UserLock lock;
	if (window)
	{
		Window* w = findWindow (window);
		if (!w)
			return 0;
		if (w->threadId != q->threadId)
		{
			SetLastError (ERROR_WINDOW_OF_OTHER_THREAD);
			return 0;
		}
	}
	elapse = std::clamp<UINT> (elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
	DWORD due = GetTickCount () + elapse;
	if (!window && id)
	{
		// A thread timer is replaced only through the ID SetTimer gave it.
		auto it = std::find_if (q->timers.begin (), q->timers.end (),
		                        [id] (const Timer& t) { return !t.window && t.id == id; });
		if (it == q->timers.end ())
			id = 0;
	}
	if (!window && !id)
		id = nextThreadTimer++;
	for (Timer& t : q->timers)
		if (t.window == window && t.id == id)
		{
			t = {window, id, elapse, due, proc};
			return id ? id : 1;
		}
	q->timers.push_back ({window, id, elapse, due, proc});
	q->wake.notify_all ();
	return id ? id : 1;
}

BOOL KillTimer (HWND window, UINT_PTR id)
{
	std::shared_ptr<ThreadQueue> q = currentQueue ();
	UserLock lock;
	auto it = std::find_if (q->timers.begin (), q->timers.end (),
	                        [&] (const Timer& t) { return t.window == window && t.id == id; });
	if (it == q->timers.end ())
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	q->timers.erase (it);
	return TRUE;
}
