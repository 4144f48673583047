#pragma once
// The registry; windows.h brings it in too.

#include "winposix/requirewindows.h"
