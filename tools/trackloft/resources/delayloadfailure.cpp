// What the program does when a delay-loaded system DLL (cmake/windows.cmake:
// TRACKLOFT_DELAY_LOADED) or one of its functions cannot be had: without this
// hook the delay-load helper raises an exception that nothing handles, and the
// program dies without a word (common controls are first called by a static
// initialiser). It names the DLL and the function in a message box and ends
// the program with status 1, its request file kept for another try. The DLLs
// every upload needs are loaded through it at the start (trackloftmain.cpp),
// when nothing was uploaded; one that fails later may come after files went
// up, and the words say so. The translation is not loaded this early, so the
// words are English.

#include <windows.h>
#include <delayimp.h>

#include "../source/processtexts.h"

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
	// Before the work begins nothing can have gone up.
	const wchar_t* outcome = workHasBegun () ? L"cannot go on" : L"cannot run";
	const wchar_t* uploaded = workHasBegun () ? L"Files that were uploaded before remain uploaded; the others were not."
	                                          : L"Nothing was uploaded.";
	wchar_t text[640];
	if (notification == dliFailLoadLib)
		std::swprintf (text, 640,
		               L"The Zelmorith Trackloft %ls: the Windows system library \"%hs\" could not be loaded "
		               L"(needed for \"%ls\", error %lu). %ls",
		               outcome, info->szDll, function, static_cast<unsigned long> (info->dwLastError), uploaded);
	else
		std::swprintf (text, 640,
		               L"The Zelmorith Trackloft %ls: the Windows system library \"%hs\" has no function \"%ls\" "
		               L"(error %lu). %ls",
		               outcome, info->szDll, function, static_cast<unsigned long> (info->dwLastError), uploaded);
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
