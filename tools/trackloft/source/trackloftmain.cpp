#include "phasestamps.h"
#include "ptrackloftapplication.h"
#include "servicehosts.h"

#include "base/fcrashreport.h"
#include "base/fdynlibrary.h"
#include "base/fwidechar.h"
#include "gui/os/win/mseventhandler.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// A GUI program has no console of its own: the line goes to the standard
// error it was given, else to the console of the program that started it
// (a command prompt), and always to the debugger's log.
void tellNoWindow (const char* line)
{
	OutputDebugStringA (line);
	HANDLE error = GetStdHandle (STD_ERROR_HANDLE);
	if (error && error != INVALID_HANDLE_VALUE)
	{
		fputs (line, stderr);
		fflush (stderr);
		return;
	}
	if (!AttachConsole (ATTACH_PARENT_PROCESS))
		return;
	HANDLE console = CreateFileW (asWCHAR (u"CONOUT$"), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
	                              0, nullptr);
	if (console == INVALID_HANDLE_VALUE)
		return;
	DWORD written = 0;
	WriteFile (console, line, static_cast<DWORD> (strlen (line)), &written, nullptr);
	CloseHandle (console);
}

// The system DLLs the Windows build delay-loads rather than imports
// (cmake/windows.cmake), loaded once the search is limited: every later load
// by name, the program's own and the system's (a theme library loading
// msimg32), finds these and looks in no folder.
void loadDelayedSystemLibraries ()
{
	for (const char16* name : {u"winmm.dll", u"msimg32.dll", u"crypt32.dll", u"bcrypt.dll"})
		loadSystemLibrary (name);
}

} // namespace

int32 runApplication ()
{
	// The application's making hands the argument to a running instance,
	// waiting this long for it to be taken.
	setHandOverPatience (static_cast<UINT> (ServiceHosts::getHandOverLimit () * 1000));
	PTrackloftApplication* application = new (std::nothrow) PTrackloftApplication;
	if (!application)
		return 0;
	stampPhase ("application made");
	application->run ();
	stampPhase ("loop ended");
	application->release ();
	stampPhase ("application released");
	// Handing the request to the instance that runs is a success; having no
	// window at all means nothing was done, which the caller must learn.
	if (getStartupOutcome () == StartupOutcome::noWindow)
	{
		tellNoWindow ("trackloft: no window could be made (no desktop or display): nothing was done\n");
		return 1;
	}
	return 0;
}

int WINAPI WinMain (HINSTANCE instance, HINSTANCE, LPSTR, int)
{
	stampPhase ("WinMain");
	limitLibrarySearch ();
	loadDelayedSystemLibraries ();
	installCrashHandler ();
	instanceHandle = instance;
	int32 result = runApplication ();
	removeCrashHandler ();
	stampPhase ("WinMain returns");
	writePhaseStamps ();
	return result;
}
