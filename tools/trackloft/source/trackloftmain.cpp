#include "ptrackloftapplication.h"

#include "base/fcrashreport.h"
#include "gui/os/win/mseventhandler.h"

#include <windows.h>

#include <new>

int32 runApplication ()
{
	PTrackloftApplication* application = new (std::nothrow) PTrackloftApplication;
	if (!application)
		return 0;
	application->run ();
	application->release ();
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
