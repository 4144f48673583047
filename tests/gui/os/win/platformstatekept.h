#pragma once
// The platform's process-wide records a test may fill, put back as it found
// them: the window classes registered on first use (the exit list leaves them
// when no start-up ran) and the kept monitor list.

#include "base/fwidechar.h"
#include "gui/os/win/mseventhandler.h"
#include "gui/os/win/platformglobals.h"

#include <windows.h>

class PlatformStateKept
{
public:
	PlatformStateKept () = default;
	~PlatformStateKept ()
	{
		if (!classesWereRegistered && windowClassesRegistered)
		{
			for (const char16* name : {kWindowClassName, kMdiWindowClassName, kOdcWindowClassName})
				UnregisterClassW (asWCHAR (name), instanceHandle);
			windowClassesRegistered = false;
		}
		if (!monitorsWereKept)
			monitorList.removeAll ();
	}
	PlatformStateKept (const PlatformStateKept&) = delete;
	PlatformStateKept& operator= (const PlatformStateKept&) = delete;

private:
	bool classesWereRegistered = windowClassesRegistered;
	bool monitorsWereKept = monitorList.getCount () > 0;
};
