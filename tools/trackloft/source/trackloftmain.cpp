#include "ptrackloftapplication.h"
#include "servicehosts.h"

#include "base/fcrashreport.h"
#include "gui/os/win/mseventhandler.h"

#include <windows.h>

#include <cstdio>
#include <new>

int32 runApplication ()
{
	// The application's making hands the argument to a running instance,
	// waiting this long for it to be taken.
	setHandOverPatience (static_cast<UINT> (ServiceHosts::getHandOverLimit () * 1000));
	PTrackloftApplication* application = new (std::nothrow) PTrackloftApplication;
	if (!application)
		return 0;
	application->run ();
	application->release ();
	// Handing the request to the instance that runs is a success; having no
	// window at all means nothing was done, which the caller must learn.
	if (getStartupOutcome () == StartupOutcome::noWindow)
	{
		const char line[] = "trackloft: no window could be made (no desktop or display): nothing was done\n";
		OutputDebugStringA (line);
		fputs (line, stderr);
		fflush (stderr);
		return 1;
	}
	return 0;
}

int WINAPI WinMain (HINSTANCE instance, HINSTANCE, LPSTR, int)
{
	installCrashHandler ();
	instanceHandle = instance;
	int32 result = runApplication ();
	removeCrashHandler ();
	return result;
}
