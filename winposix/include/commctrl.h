#pragma once
// The common controls (InitCommonControlsEx, progress bars, tooltips).

#include "windows.h"
#include "winposix/wincontrols.h"
