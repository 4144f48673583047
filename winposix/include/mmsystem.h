#pragma once
// Multimedia timer functions (timeGetTime).
#include "winposix/requirewindows.h"
