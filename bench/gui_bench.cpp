// The GUI thread's work a user waits for: the view builder making a large
// description's views (1e3 and 1e4 views, rows of ten in a template) against
// the same views made in code, the description read before the timing or
// within it; and
// the time a message posted from a worker thread takes to reach the GUI
// thread through the messenger and the application's own loop, against a
// native message posted to the GUI thread and taken by the same loop.

#include "benchcontroller.h"
#include "benchpair.h"

#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "base/fupdatehandler.h"
#include "gui/app/ubaseview.h"
#include "gui/app/uview.h"
#include "gui/skin/uiwizard.h"

#include <windows.h>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

namespace {

// --- The view builder

constexpr int32 kRow = 10;

// A template of the views: rows of ten small views, each row a view.
std::string description (int64_t views)
{
	int64_t rows = views / kRow;
	std::string text = "<skin><templates><template name=\"Large\" size=\"0,0,400," + std::to_string (rows * 20) + "\">";
	for (int64_t r = 0; r < rows; r++)
	{
		text += "<view size=\"0," + std::to_string (r * 20) + ",400,20\">";
		for (int32 i = 0; i < kRow; i++)
			text += "<view size=\"" + std::to_string (i * 40) + ",2,36,16\"/>";
		text += "</view>";
	}
	return text + "</template></templates></skin>";
}

// The same views in code.
UView* inCode (int64_t views)
{
	int32 rows = static_cast<int32> (views / kRow);
	UView* root = new UBaseView (URect (0, 0, 400, rows * 20), 0, nullptr);
	for (int32 r = 0; r < rows; r++)
	{
		UView* row = new UView (URect (0, r * 20, 400, r * 20 + 20), nullptr);
		for (int32 i = 0; i < kRow; i++)
			row->addView (new UView (URect (i * 40, 2, i * 40 + 36, 18), nullptr));
		root->addView (row);
	}
	return root;
}

// Whether two trees have the same shape and frames.
bool sameViews (UView* a, UView* b)
{
	if (!a || !b || !(a->getFrame ().rect == b->getFrame ().rect) || a->countSubviews () != b->countSubviews ())
		return false;
	for (int32 i = 0; i < a->countSubviews (); i++)
		if (!sameViews (a->getSubviews ()[i], b->getSubviews ()[i]))
			return false;
	return true;
}

int32 countViews (UView* view)
{
	int32 n = 1;
	for (UView* child : view->getSubviews ())
		n += countViews (child);
	return n;
}

void builder (benchmark::State& state, int64_t views)
{
	UIWizard* wizard = new UIWizard;
	wizard->addDescriptionText (description (views).c_str ());
	// Both sides make the same views.
	UView* built = wizard->createViewFromTemplate ("Large", nullptr, static_cast<UBaseView*> (nullptr));
	UView* made = inCode (views);
	if (!sameViews (built, made) || countViews (built) != 1 + views / kRow * (kRow + 1))
		state.SkipWithError ("the built views differ from those made in code");
	if (built)
		built->release ();
	made->release ();
	for (auto _ : bench::timed (state))
	{
		UView* view = wizard->createViewFromTemplate ("Large", nullptr, static_cast<UBaseView*> (nullptr));
		if (!view)
			state.SkipWithError ("no views built");
		else
			view->release ();
	}
	wizard->release ();
	UpdateHandler::instance ()->flushDeferredChanges (nullptr);
}

// The same, the description read anew each time, as a window opened for the
// first time reads it.
void builderWithParse (benchmark::State& state, int64_t views)
{
	std::string text = description (views);
	for (auto _ : bench::timed (state))
	{
		UIWizard* wizard = new UIWizard;
		wizard->addDescriptionText (text.c_str ());
		UView* view = wizard->createViewFromTemplate ("Large", nullptr, static_cast<UBaseView*> (nullptr));
		if (!view || countViews (view) != 1 + views / kRow * (kRow + 1))
			state.SkipWithError ("the built views differ from those made in code");
		if (view)
			view->release ();
		wizard->release ();
	}
	UpdateHandler::instance ()->flushDeferredChanges (nullptr);
}

void code (benchmark::State& state, int64_t views)
{
	for (auto _ : bench::timed (state))
		inCode (views)->release ();
	UpdateHandler::instance ()->flushDeferredChanges (nullptr);
}

// --- Relayout: the root of rows of ten views widened and narrowed in turn.
// Rows stretch with the root; in a row even views stay where they are and
// odd ones move with its right edge. A view that moves or changes size
// notifies its dependents of the change; a box notifies no one, so the pair is
// a floor.

uint32 attachmentOf (int32 index) { return index % 2 ? UView::kAttachRight : UView::kAttachLeft | UView::kAttachTop; }

UView* attachedInCode (int64_t views)
{
	UView* root = inCode (views);
	for (UView* row : root->getSubviews ())
	{
		row->setAttachment (UView::kAttachLeft | UView::kAttachRight | UView::kAttachTop);
		for (int32 i = 0; i < row->countSubviews (); i++)
			row->getSubviews ()[i]->setAttachment (attachmentOf (i));
	}
	return root;
}

// The same tree in plain structures, laid out by the same rules.
struct Box
{
	Rect frame;
	uint32 attachment = 0;
	std::vector<Box> children;

	void resize (const Rect& to)
	{
		int32 dw = (to.right - to.left) - (frame.right - frame.left);
		int32 dh = (to.bottom - to.top) - (frame.bottom - frame.top);
		frame = to;
		if (dw == 0 && dh == 0)
			return;
		for (Box& child : children)
		{
			Rect r = child.frame;
			if (child.attachment & UView::kAttachRight)
			{
				r.right += dw;
				if (!(child.attachment & UView::kAttachLeft))
					r.left += dw;
			}
			if (child.attachment & UView::kAttachBottom)
			{
				r.bottom += dh;
				if (!(child.attachment & UView::kAttachTop))
					r.top += dh;
			}
			if (r != child.frame)
				child.resize (r);
		}
	}
};

Box boxesOf (UView* view)
{
	Box box {view->getFrame ().rect, view->getAttachment (), {}};
	for (UView* child : view->getSubviews ())
		box.children.push_back (boxesOf (child));
	return box;
}

bool sameFrames (UView* view, const Box& box)
{
	if (!(view->getFrame ().rect == box.frame) || view->countSubviews () != static_cast<int32> (box.children.size ()))
		return false;
	for (int32 i = 0; i < view->countSubviews (); i++)
		if (!sameFrames (view->getSubviews ()[i], box.children[static_cast<size_t> (i)]))
			return false;
	return true;
}

Rect rootFrame (int64_t views, int turn) { return Rect (0, 0, turn % 2 ? 600 : 400, static_cast<int32> (views / kRow * 20)); }

void relayout (benchmark::State& state, int64_t views)
{
	UView* root = attachedInCode (views);
	Box boxes = boxesOf (root);
	// Both sides reach the same frames.
	for (int turn : {1, 0, 1})
	{
		root->setFrame (URect (rootFrame (views, turn)), false);
		boxes.resize (rootFrame (views, turn));
	}
	if (!sameFrames (root, boxes))
		state.SkipWithError ("the relaid views differ from the boxes laid out by the same rules");
	int turn = 1;
	for (auto _ : bench::timed (state))
		root->setFrame (URect (rootFrame (views, ++turn)), false);
	root->release ();
	UpdateHandler::instance ()->flushDeferredChanges (nullptr);
}

void relayoutBoxes (benchmark::State& state, int64_t views)
{
	UView* root = attachedInCode (views);
	Box boxes = boxesOf (root);
	root->release ();
	UpdateHandler::instance ()->flushDeferredChanges (nullptr);
	int turn = 1;
	for (auto _ : bench::timed (state))
	{
		boxes.resize (rootFrame (views, ++turn));
		benchmark::DoNotOptimize (boxes.children.back ().frame);
	}
}

// --- A message from a worker to the GUI thread

using Clock = std::chrono::steady_clock;

// A worker that, each time it is let go, waits a while (0 to 10 ms, in steps
// of 0.1 ms in a fixed order: posts come at any moment of the GUI thread's
// 10 ms idle cycle, as a worker's do), notes the time and hands a message on
// by the way given.
class Worker
{
public:
	explicit Worker (void (*send) ()) : send (send), thread ([this] { run (); }) {}
	~Worker ()
	{
		ending = true;
		go.release ();
		thread.join ();
	}
	void release () { go.release (); }
	Clock::time_point sent;

private:
	void run ()
	{
		for (;;)
		{
			go.acquire ();
			if (ending)
				return;
			step = (step + 37) % 100;
			std::this_thread::sleep_for (std::chrono::microseconds (100 * step));
			sent = Clock::now ();
			send ();
		}
	}

	void (*send) ();
	int step = 0;
	std::binary_semaphore go {0};
	std::atomic<bool> ending {false};
	std::thread thread;
};

// Takes the posted message on the GUI thread.
class Receiver: public CmObject
{
public:
	int32 handleMessage (FMessage* message) override
	{
		if (!message->isMessage ("ping"))
			return 0;
		arrived = Clock::now ();
		done = true;
		return 1;
	}
	Clock::time_point arrived;
	bool done = false;
};

Receiver* receiver ()
{
	static auto* r = new Receiver;
	return r;
}


void messenger (benchmark::State& state)
{
	if (!(bench::controllerStarted () && gMessenger))
	{
		state.SkipWithError ("the application's loop did not start");
		return;
	}
	Worker worker ([] { gMessenger->post (receiver (), new FMessage ("ping")); });
	for (auto _ : state)
	{
		receiver ()->done = false;
		worker.release ();
		// The application's loop: native messages, the idle pass on the frame's timer.
		MSG msg;
		while (!receiver ()->done && GetMessageW (&msg, nullptr, 0, 0) > 0)
		{
			TranslateMessage (&msg);
			DispatchMessageW (&msg);
		}
		state.SetIterationTime (std::chrono::duration<double> (receiver ()->arrived - worker.sent).count ());
	}
}

// The same loop woken by the native message a worker posts to the GUI
// thread: what the loop costs without the messenger's idle pass.
constexpr UINT kPing = WM_APP + 7;
DWORD guiThread = 0;

void postedMessage (benchmark::State& state)
{
	if (!bench::controllerStarted ())
	{
		state.SkipWithError ("the application's loop did not start");
		return;
	}
	guiThread = GetCurrentThreadId ();
	Worker worker ([] { PostThreadMessageW (guiThread, kPing, 0, 0); });
	for (auto _ : state)
	{
		worker.release ();
		Clock::time_point arrived {};
		MSG msg;
		while (GetMessageW (&msg, nullptr, 0, 0) > 0)
		{
			if (msg.hwnd == nullptr && msg.message == kPing)
			{
				arrived = Clock::now ();
				break;
			}
			TranslateMessage (&msg);
			DispatchMessageW (&msg);
		}
		state.SetIterationTime (std::chrono::duration<double> (arrived - worker.sent).count ());
	}
}

// --- Idle: a second of the GUI thread's loop with nothing to do, timed by the
// thread's CPU time: the application's loop, which wakes on the frame's 10 ms
// idle timer, against a loop of a thread without the frame, asleep in
// GetMessageW until its one timer of a second.

double threadSeconds ()
{
	timespec t {};
	clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
	return static_cast<double> (t.tv_sec) + static_cast<double> (t.tv_nsec) * 1e-9;
}

// The thread's CPU time over a second of its loop; negative without a timer.
double idleSecond ()
{
	UINT_PTR timer = SetTimer (nullptr, 0, 1000, nullptr);
	if (!timer)
		return -1;
	double start = threadSeconds ();
	MSG msg;
	while (GetMessageW (&msg, nullptr, 0, 0) > 0)
	{
		if (msg.hwnd == nullptr && msg.message == WM_TIMER && msg.wParam == timer)
			break;
		TranslateMessage (&msg);
		DispatchMessageW (&msg);
	}
	double used = threadSeconds () - start;
	KillTimer (nullptr, timer);
	return used;
}

void idleApplication (benchmark::State& state)
{
	if (!bench::controllerStarted ())
	{
		state.SkipWithError ("the application's loop did not start");
		return;
	}
	for (auto _ : state)
	{
		double used = idleSecond ();
		if (used < 0)
			state.SkipWithError ("no timer");
		state.SetIterationTime (std::max (used, 1e-9));
	}
}

void idleSleeper (benchmark::State& state)
{
	for (auto _ : state)
	{
		double used = 0;
		std::thread ([&used] { used = idleSecond (); }).join ();
		if (used < 0)
			state.SkipWithError ("no timer");
		state.SetIterationTime (std::max (used, 1e-9));
	}
}

void registerAll ()
{
	// Freed memory stays in the process. By default the C library hands the
	// heap's top back to the kernel after a large free (and moves its mmap
	// threshold as blocks come and go), so a side whose views lie at the top
	// faults all their pages in again on every run while a side whose views
	// fit a hole left by an earlier benchmark does not: the order of the
	// benchmarks, not their work, chose which side paid.
	mallopt (M_TRIM_THRESHOLD, 1 << 30);
	mallopt (M_MMAP_THRESHOLD, 32 << 20);
	for (int64_t n : {int64_t (1000), int64_t (10000)})
		bench::registerPair (
		    "view builder vs the same views in code (views)", n, [n] (benchmark::State& s) { builder (s, n); },
		    [n] (benchmark::State& s) { code (s, n); });
	bench::registerPair ("relayout of a view tree vs plain boxes by the same rules, which notify no one, a floor (views)",
	                     10000,
	                     [] (benchmark::State& s) { relayout (s, 10000); },
	                     [] (benchmark::State& s) { relayoutBoxes (s, 10000); });
	for (int64_t n : {int64_t (1000), int64_t (10000)})
		bench::registerPair (
		    "view builder with the parse vs the same views in code (views)", n,
		    [n] (benchmark::State& s) { builderWithParse (s, n); }, [n] (benchmark::State& s) { code (s, n); });
	// Wall-clock time from the post to the handler, 200 messages per side.
	for (const char* side : {"ours", "base"})
		benchmark::RegisterBenchmark ((std::string ("message from a worker to the GUI thread vs PostThreadMessageW, the same loop "
		                                            "(design-bound: delivered on the 10 ms idle pass)/")
		                               + side + "/1")
		                                  .c_str (),
		                              side[0] == 'o' ? messenger : postedMessage)
		    ->Iterations (200)
		    ->UseManualTime ()
		    ->Unit (benchmark::kMillisecond);
	// The CPU time a second of idling takes, two seconds per side.
	for (const char* side : {"ours", "base"})
		benchmark::RegisterBenchmark ((std::string ("idle GUI thread, CPU time a second, vs a loop asleep in GetMessageW "
		                                            "(design-bound: the 10 ms idle timer)/")
		                               + side + "/1")
		                                  .c_str (),
		                              side[0] == 'o' ? idleApplication : idleSleeper)
		    ->Iterations (2)
		    ->UseManualTime ()
		    ->Unit (benchmark::kMillisecond);
}

bench::Registrar registrar (registerAll);

} // namespace
