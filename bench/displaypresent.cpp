// Showing a window's pixels on an X display: a full repaint of an 800 x 600
// client area and a small invalidated area, painted and put on the server (with
// shared memory, and without it as to a server on another machine). Starts an
// Xvfb server of its own; without Xvfb the benchmarks report why and stop.
// Timed by the wall clock, so that the server's share of the work counts.

#include <windows.h>

#include "winposix/testing.h"
#include "xvfbserver.h"

#include <benchmark/benchmark.h>

namespace {

// Stopped when the program ends.
XvfbServer& server ()
{
	static XvfbServer s;
	static bool started = s.start (1280, 1024);
	(void) started;
	return s;
}

COLORREF shade = RGB (30, 60, 90);

LRESULT CALLBACK paintProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	if (message != WM_PAINT)
		return DefWindowProcW (window, message, wParam, lParam);
	PAINTSTRUCT ps;
	HDC dc = BeginPaint (window, &ps);
	HBRUSH brush = CreateSolidBrush (shade);
	FillRect (dc, &ps.rcPaint, brush);
	DeleteObject (brush);
	EndPaint (window, &ps);
	return 0;
}

// A shown window of an 800 x 600 client area on the display; null when there
// is no display.
HWND showWindow (benchmark::State& state, bool sharedMemory)
{
	if (server ().name ().empty ())
	{
		state.SkipWithError (("no X server: " + server ().error ()).c_str ());
		return nullptr;
	}
	if (!winposix::testing::useDisplay (server ().name ().c_str (), sharedMemory))
	{
		state.SkipWithError ("the X server cannot be used");
		return nullptr;
	}
	static bool registered = false;
	if (!registered)
	{
		WNDCLASSW wc {};
		wc.lpfnWndProc = paintProc;
		wc.lpszClassName = u"PresentBench";
		RegisterClassW (&wc);
		registered = true;
	}
	RECT r {0, 0, 800, 600};
	AdjustWindowRect (&r, WS_OVERLAPPEDWINDOW, FALSE);
	HWND window = CreateWindowExW (0, u"PresentBench", u"Present", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20,
	                               r.right - r.left, r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
	UpdateWindow (window);
	winposix::testing::flushDisplay ();
	MSG msg;
	while (PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE))
		DispatchMessageW (&msg);
	return window;
}

void finish (HWND window)
{
	if (window)
		DestroyWindow (window);
	MSG msg;
	while (PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE))
		DispatchMessageW (&msg);
	winposix::testing::useDisplay (nullptr);
}

// Invalidates the area, paints it and waits until the server has it.
void present (benchmark::State& state, const RECT* area, LONG pixels)
{
	HWND window = showWindow (state, state.range (0) != 0);
	if (!window)
		return;
	int round = 0;
	for (auto _ : state)
	{
		shade = RGB (30, 60, (round++ * 7) & 0xFF);
		InvalidateRect (window, area, FALSE);
		UpdateWindow (window);
		winposix::testing::flushDisplay ();
	}
	state.SetBytesProcessed (static_cast<int64_t> (state.iterations ()) * pixels * 4);
	finish (window);
}

void BM_PresentFullRepaint800x600 (benchmark::State& state) { present (state, nullptr, 800 * 600); }
BENCHMARK (BM_PresentFullRepaint800x600)->ArgName ("sharedMemory")->Arg (1)->Arg (0)->UseRealTime ()->Unit (benchmark::kMicrosecond);

void BM_PresentSmallArea (benchmark::State& state)
{
	RECT area {200, 150, 264, 182};  // a caret line or a changed label
	present (state, &area, 64 * 32);
}
BENCHMARK (BM_PresentSmallArea)->ArgName ("sharedMemory")->Arg (1)->Arg (0)->UseRealTime ()->Unit (benchmark::kMicrosecond);

} // namespace
