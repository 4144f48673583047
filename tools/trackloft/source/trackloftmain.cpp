#include "phasestamps.h"
#include "processtexts.h"
#include "ptrackloftapplication.h"
#include "requestreads.h"
#include "sentnote.h"
#include "servicehosts.h"

#include "base/fcrashreport.h"
#include "base/fdynlibrary.h"
#include "base/fsecret.h"
#include "base/fwidechar.h"
#include "gui/os/win/mseventhandler.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#ifdef _WIN32
#include <bcrypt.h>
#include <corecrt_startup.h>
#include <wincrypt.h>
#endif

void tellOnStandardError (const char* line)
{
	// A GUI program has no console of its own.
	OutputDebugStringA (line);
	HANDLE error = GetStdHandle (STD_ERROR_HANDLE);
	if (error && error != INVALID_HANDLE_VALUE)
	{
		fputs (line, stderr);
		fflush (stderr);
		return;
	}
	// Once for the process; a later try fails as the console is attached.
	static const bool attached = AttachConsole (ATTACH_PARENT_PROCESS) != FALSE;
	if (!attached)
		return;
	HANDLE console = CreateFileW (asWCHAR (u"CONOUT$"), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
	                              0, nullptr);
	if (console == INVALID_HANDLE_VALUE)
		return;
	DWORD written = 0;
	WriteFile (console, line, static_cast<DWORD> (strlen (line)), &written, nullptr);
	CloseHandle (console);
}

namespace {

std::atomic<bool> workBegun {false};

// The system DLLs the Windows build delay-loads rather than imports
// (cmake/windows.cmake), loaded once the search is limited: every later load
// by name, the program's own and the system's (a theme library loading
// msimg32), finds these and looks in no folder. Those every upload calls (the
// system's certificate store, TLS's random numbers) are loaded through the
// delay-load helper, whose hook names one that cannot be had now, before
// anything is read, rather than a failed connection telling nothing later.
void loadDelayedSystemLibraries ()
{
	for (const char16* name : {u"winmm.dll", u"msimg32.dll"})
		loadSystemLibrary (name);
#ifdef _WIN32
	// Through a harmless call each: GNU ld leaves the image's delay-import
	// directory empty, so the helper cannot be asked to load a DLL by name.
	// bcrypt first: crypt32 imports it, and would be named in its place.
	unsigned char seed[1];
	BCryptGenRandom (nullptr, seed, sizeof (seed), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
	CertFreeCertificateContext (nullptr);
#else
	for (const char16* name : {u"crypt32.dll", u"bcrypt.dll"})
		loadSystemLibrary (name);
#endif
}

#ifdef _WIN32

template <typename Char>
size_t lengthOf (const Char* text)
{
	size_t length = 0;
	while (text[length])
		length++;
	return length;
}

// The argument part of a command line: from the blank after the program's
// name (quoted or not) to the end.
template <typename Char>
void wipeArgumentPart (Char* line)
{
	if (!line)
		return;
	size_t length = lengthOf (line);
	size_t at = 0;
	if (line[0] == '"')
		for (at = 1; at < length && line[at] != '"'; at++)
			;
	while (at < length && line[at] != ' ')
		at++;
	wipeMemory (line + at, (length - at) * sizeof (Char));
}

template <typename Char>
void wipeArguments (Char** arguments, int count)
{
	for (int i = 1; arguments && i < count; i++)
		if (Char* argument = arguments[i])
			wipeMemory (argument, lengthOf (argument) * sizeof (Char));
}

#endif

} // namespace

void wipeNarrowCommandLines ()
{
#ifdef _WIN32
	wipeArgumentPart (GetCommandLineA ());
	// The runtime's own copy, which WinMain's text points into.
	if (_acmdln != GetCommandLineA ())
		wipeArgumentPart (_acmdln);
	wipeArguments (__argv, __argc);
	// The runtime's wide copies, where it made them; GetCommandLineW's own
	// text is the frame's to wipe once it has read it.
	if (_wcmdln != GetCommandLineW ())
		wipeArgumentPart (_wcmdln);
	wipeArguments (__wargv, __argc);
#endif
}

bool workHasBegun ()
{
	return workBegun.load ();
}

int32 runApplication ()
{
	workBegun = true;
	// The application's making hands the argument to a running instance,
	// waiting this long for it to be taken.
	setHandOverPatience (static_cast<UINT> (ServiceHosts::getHandOverLimit () * 1000));
	PTrackloftApplication* application = new (std::nothrow) PTrackloftApplication;
	if (!application)
		return PTrackloftApplication::kExitNotAllSent;
	stampPhase ("application made");
	application->run ();
	stampPhase ("loop ended");
	int32 status = application->getExitStatus ();
	if (RequestReads::stillRunning () > 0)
	{
		// A read an Abort left is held by its share: nothing may wait for
		// it, nor be taken away under it.
		tellOnStandardError ("trackloft: a read of the request's files does not end: the program ends without it\n");
		stampPhase ("loop ended without the reads");
		writePhaseStamps ();
		std::_Exit (status);
	}
	application->release ();
	stampPhase ("application released");
	// Handing the request to the instance that runs is a success (that one
	// says what came of it); having no window at all means nothing was
	// done, which the caller must learn.
	switch (getStartupOutcome ())
	{
	case StartupOutcome::handedOver: return PTrackloftApplication::kExitAllSent;
	case StartupOutcome::noWindow:
		tellOnStandardError ("trackloft: no window could be made (no desktop or display): nothing was done\n");
		return PTrackloftApplication::kExitNotAllSent;
	default: return status;
	}
}

int WINAPI WinMain (HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
	// The program reads its argument from the wide command line only.
	wipeNarrowCommandLines ();
	if (commandLine)
		wipeMemory (commandLine, strlen (commandLine));
	stampPhase ("WinMain");
	limitLibrarySearch ();
	loadDelayedSystemLibraries ();
	installCrashHandler ();
	instanceHandle = instance;
	SentNote::beginDigestWarmUp ();
	int32 result = runApplication ();
	SentNote::endDigestWarmUp ();
	removeCrashHandler ();
	stampPhase ("WinMain returns");
	writePhaseStamps ();
	return result;
}
