#pragma once
// Multimedia timer functions (timeGetTime).
#include "windows.h"
