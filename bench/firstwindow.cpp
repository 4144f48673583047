// The least a program on the stand-in does to show a window: one window with
// a caption, painted with a colour and a line of text, shown until a timer
// ends the program. It starts as the program does, through the stand-in's
// entry. The start-up pair of the upload benchmark runs it, and its Windows
// build the start-up pair under Wine.

#include <windows.h>

// WCHAR is wchar_t on Windows and char16_t on the stand-in.
#ifdef _WIN32
#define WIDE(text) L##text
#else
#define WIDE(text) u##text
#endif

namespace {

constexpr UINT_PTR kEnd = 1;

LRESULT CALLBACK windowProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	switch (message)
	{
		case WM_PAINT:
		{
			PAINTSTRUCT ps;
			HDC dc = BeginPaint (window, &ps);
			HBRUSH brush = CreateSolidBrush (RGB (240, 240, 240));
			FillRect (dc, &ps.rcPaint, brush);
			DeleteObject (brush);
			RECT line {12, 12, 388, 40};
			DrawTextW (dc, WIDE ("Uploading Track 07"), -1, &line, DT_LEFT | DT_SINGLELINE);
			EndPaint (window, &ps);
			return 0;
		}
		case WM_TIMER:
			if (wParam == kEnd)
				DestroyWindow (window);
			return 0;
		case WM_DESTROY:
			PostQuitMessage (0);
			return 0;
		default:
			return DefWindowProcW (window, message, wParam, lParam);
	}
}

} // namespace

int WINAPI WinMain (HINSTANCE instance, HINSTANCE, LPSTR, int)
{
	WNDCLASSW wc {};
	wc.lpfnWndProc = windowProc;
	wc.hInstance = instance;
	wc.lpszClassName = WIDE ("FirstWindow");
	wc.hCursor = LoadCursorW (nullptr, MAKEINTRESOURCEW (32512));  // IDC_ARROW
	RegisterClassW (&wc);
	HWND window = CreateWindowExW (0, WIDE ("FirstWindow"), WIDE ("First window"), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
	                               400, 300, nullptr, nullptr, instance, nullptr);
	if (!window)
		return 1;
	UpdateWindow (window);
	// Long enough for the display to show it, short for the benchmark's turns.
	SetTimer (window, kEnd, 300, nullptr);
	MSG msg;
	while (GetMessageW (&msg, nullptr, 0, 0) > 0)
	{
		TranslateMessage (&msg);
		DispatchMessageW (&msg);
	}
	return 0;
}
