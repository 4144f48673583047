#pragma once
// The stand-in's umbrella header: the Win32 names the system calls, declared by
// us from what the system expects of them and implemented on POSIX.

#define WINPOSIX_WINDOWS_H

#include "winposix/wintypes.h"
#include "winposix/winhandle.h"
#include "winposix/winsync.h"
#include "winposix/wintext.h"
#include "winposix/winmisc.h"
#include "winposix/winthread.h"
#include "winposix/wintime.h"
#include "winposix/winlocale.h"
#include "winposix/winmodule.h"
#include "winposix/winfile.h"
#include "winposix/winvolume.h"
#include "winposix/winsysinfo.h"
#include "winposix/windef.h"
#include "winposix/wingdi.h"
#include "winposix/winreg.h"
#include "winposix/winuser.h"
#include "winposix/wininput.h"
#include "winposix/winpaint.h"
#include "winposix/winmenu.h"
#include "winposix/windisplay.h"
#include "winposix/winprocess.h"
#include "winposix/wincontrols.h"
#include "winposix/winatom.h"
#include "winposix/winexcept.h"
#include "winposix/winresource.h"
#include "winposix/winole.h"
#include "winposix/winconsole.h"
#include "winposix/winsecurity.h"
