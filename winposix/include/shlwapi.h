#pragma once
// Shell text and path helpers (StrStrIW, StrCmpIW, PathStripToRootW).

#include "windows.h"
#include "winposix/winshell.h"
