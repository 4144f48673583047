#include "ptrackloftapplication.h"

#include <windows.h>

int32 runApplication ()
{
	PTrackloftApplication* application = new PTrackloftApplication;
	application->run ();
	application->release ();
	return 0;
}

int WINAPI WinMain (HINSTANCE, HINSTANCE, LPSTR, int)
{
	return runApplication ();
}
