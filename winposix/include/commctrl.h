#pragma once
// The common controls (InitCommonControlsEx, progress bars, tooltips).

#include "winposix/requirewindows.h"
#include "winposix/wincommctrl.h"
