// A helper of the Windows end-to-end test: presses keys in a window of the
// program as a person would, through Win32 alone.
//
//   presskey <title> <key>[,<key>...] [<seconds> [<file>]]
//   presskey --window
//
// Waits (at most the given seconds, default 60) for a visible top-level
// window whose title is exactly <title>, posts each key to it (key down, key
// up), then waits as long again for that window to go. With a file, the keys
// wait (as long again) until the file exists: a test starts presskey before
// the program and says when to press, which a process that Wine starts late
// could not do in time. Keys: Return, Escape,
// Tab, Space, Left, Right, Up, Down, or one letter or digit. Before the
// keys it prints the text of each of the window's children on standard output,
// one a line (a system message box's words are its static child's).
// Exit code 0 when the window took the keys and went, 1 when no such window
// came, 2 when it stayed, 3 on bad arguments. --window only makes a hidden
// window and says whether it could (exit 0 or 1): Wine makes none when its
// desktop did not come up.

#include <windows.h>

#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

namespace {

struct Search
{
	const wchar_t* title;
	HWND found;
};

BOOL CALLBACK visit (HWND window, LPARAM data)
{
	auto* search = reinterpret_cast<Search*> (data);
	if (!IsWindowVisible (window))
		return TRUE;  // the program's hidden frame window carries the title too
	// Not GetWindowTextW: under Wine it asks the window's thread, which may be busy.
	wchar_t text[512] = {};
	InternalGetWindowText (window, text, 512);
	if (std::wcscmp (text, search->title) != 0)
		return TRUE;
	search->found = window;
	return FALSE;
}

HWND findWindow (const wchar_t* title)
{
	Search search {title, nullptr};
	EnumWindows (visit, reinterpret_cast<LPARAM> (&search));
	return search.found;
}

UINT keyCode (const std::wstring& name)
{
	static const struct
	{
		const wchar_t* name;
		UINT key;
	} names[] = {{L"Return", VK_RETURN}, {L"Escape", VK_ESCAPE}, {L"Tab", VK_TAB}, {L"Space", VK_SPACE},
	             {L"Left", VK_LEFT},     {L"Right", VK_RIGHT},   {L"Up", VK_UP},   {L"Down", VK_DOWN}};
	for (auto& entry : names)
		if (name == entry.name)
			return entry.key;
	if (name.size () == 1 && std::iswalnum (name[0]))
		return std::towupper (name[0]);
	return 0;
}

BOOL CALLBACK printText (HWND child, LPARAM)
{
	wchar_t text[1024] = {};
	if (InternalGetWindowText (child, text, 1024) > 0)
		std::wprintf (L"%ls\n", text);
	return TRUE;
}

bool gone (HWND window)
{
	return !IsWindow (window) || !IsWindowVisible (window);
}

} // namespace

int wmain (int argc, wchar_t** argv)
{
	if (argc == 2 && std::wcscmp (argv[1], L"--window") == 0)
	{
		HWND window = CreateWindowExW (0, L"STATIC", L"presskey", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
		if (!window)
		{
			std::fwprintf (stderr, L"presskey: no window could be made (error %lu)\n", GetLastError ());
			return 1;
		}
		DestroyWindow (window);
		return 0;
	}
	if (argc < 3 || argc > 5)
	{
		std::fwprintf (stderr, L"usage: presskey <title> <key>[,<key>...] [<seconds> [<file>]]\n");
		return 3;
	}
	const wchar_t* title = argv[1];
	std::vector<UINT> keys;
	std::wstring list = argv[2];
	for (size_t start = 0; start <= list.size ();)
	{
		size_t end = list.find (L',', start);
		if (end == std::wstring::npos)
			end = list.size ();
		UINT key = keyCode (list.substr (start, end - start));
		if (key == 0)
		{
			std::fwprintf (stderr, L"presskey: unknown key in \"%ls\"\n", argv[2]);
			return 3;
		}
		keys.push_back (key);
		start = end + 1;
	}
	DWORD limit = (argc >= 4 ? std::wcstoul (argv[3], nullptr, 10) : 60) * 1000;
	const wchar_t* signal = argc == 5 ? argv[4] : nullptr;

	// A test that started presskey first learns that it looks now.
	std::fwprintf (stderr, L"presskey: looking for \"%ls\"\n", title);
	std::fflush (stderr);
	HWND window = nullptr;
	for (DWORD t0 = GetTickCount (); !(window = findWindow (title)); Sleep (50))
		if (GetTickCount () - t0 > limit)
		{
			std::fwprintf (stderr, L"presskey: no window \"%ls\"\n", title);
			return 1;
		}

	std::fwprintf (stderr, L"presskey: found \"%ls\"\n", title);
	std::fflush (stderr);
	for (DWORD t0 = GetTickCount (); signal && GetFileAttributesW (signal) == INVALID_FILE_ATTRIBUTES; Sleep (20))
		if (GetTickCount () - t0 > limit)
		{
			std::fwprintf (stderr, L"presskey: no file \"%ls\"\n", signal);
			return 1;
		}
	EnumChildWindows (window, printText, 0);
	std::fflush (stdout);
	for (UINT key : keys)
	{
		LPARAM scan = static_cast<LPARAM> (MapVirtualKeyW (key, MAPVK_VK_TO_VSC) & 0xFF) << 16;
		PostMessageW (window, WM_KEYDOWN, key, scan | 1);
		// The key-down may have closed the window already.
		PostMessageW (window, WM_KEYUP, key, scan | 0xC0000001);
	}

	DWORD said = 0;
	for (DWORD t0 = GetTickCount (); !gone (window); Sleep (50))
	{
		DWORD waited = GetTickCount () - t0;
		if (waited / 5000 > said)
		{
			said = waited / 5000;
			std::fwprintf (stderr, L"presskey: still there after %lu ms\n", waited);
			std::fflush (stderr);
		}
		if (waited > limit)
		{
			std::fwprintf (stderr, L"presskey: the window \"%ls\" stayed\n", title);
			return 2;
		}
	}
	return 0;
}
