#include "phasestamps.h"
#include "processtexts.h"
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
		tellOnStandardError ("trackloft: no window could be made (no desktop or display): nothing was done\n");
		return 1;
	}
	return 0;
}

int WINAPI WinMain (HINSTANCE instance, HINSTANCE, LPSTR, int)
{
	stampPhase ("WinMain");
	limitLibrarySearch ();
	installCrashHandler ();
	instanceHandle = instance;
	int32 result = runApplication ();
	removeCrashHandler ();
	stampPhase ("WinMain returns");
	writePhaseStamps ();
	return result;
}
