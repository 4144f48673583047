#pragma once
// The registry; windows.h brings it in too.

#include "windows.h"
