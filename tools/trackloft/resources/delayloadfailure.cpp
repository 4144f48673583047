// What the program does when a delay-loaded system DLL (cmake/windows.cmake:
// TRACKLOFT_DELAY_LOADED) or one of its functions cannot be had: without this
// hook the delay-load helper raises an exception that nothing handles, and the
// program dies without a word (common controls are first called by a static
// initialiser). It names the DLL and the function in a message box and ends
// the program with status 1: nothing of the request went up, and its file is
// kept for another try. The translation is not loaded this early, so the
// words are English.

#include <windows.h>
#include <delayimp.h>

#include <cstdio>
#include <cwchar>

namespace {

FARPROC WINAPI delayLoadFailed (unsigned notification, PDelayLoadInfo info)
{
	if ((notification != dliFailLoadLib && notification != dliFailGetProc) || info == nullptr)
		return nullptr;
	wchar_t function[128];
	if (info->dlp.fImportByName)
		std::swprintf (function, 128, L"%hs", info->dlp.szProcName);
	else
		std::swprintf (function, 128, L"#%lu", static_cast<unsigned long> (info->dlp.dwOrdinal));
	wchar_t text[512];
	if (notification == dliFailLoadLib)
		std::swprintf (text, 512,
		               L"The Zelmorith Trackloft cannot run: the Windows system library \"%hs\" could not be loaded "
		               L"(needed for \"%ls\", error %lu). Nothing was uploaded.",
		               info->szDll, function, static_cast<unsigned long> (info->dwLastError));
	else
		std::swprintf (text, 512,
		               L"The Zelmorith Trackloft cannot run: the Windows system library \"%hs\" has no function \"%ls\" "
		               L"(error %lu). Nothing was uploaded.",
		               info->szDll, function, static_cast<unsigned long> (info->dwLastError));
	// Also where a console or a log catches it.
	std::fwprintf (stderr, L"%ls\n", text);
	std::fflush (stderr);
	// The manifest's activation context sends the box's own controls to
	// common controls 6, which may be the library that is missing: the box
	// is made in the empty context, with the system's plain controls.
	const HANDLE emptyContext = reinterpret_cast<HANDLE> (static_cast<LONG_PTR> (-3));
	ULONG_PTR cookie = 0;
	BOOL activated = ActivateActCtx (emptyContext, &cookie);
	MessageBoxW (nullptr, text, L"Zelmorith Trackloft", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
	if (activated)
		DeactivateActCtx (0, cookie);
	ExitProcess (1);
	return nullptr;
}

} // namespace

// The delay-load helper asks this hook before it gives up.
PfnDliHook __pfnDliFailureHook2 = delayLoadFailed;  // declared extern "C" by delayimp.h
