#pragma once
// Message cracking helpers.
#include "windows.h"

// Signed coordinates packed into an LPARAM (client or screen coordinates).
#define GET_X_LPARAM(lp) ((int) (short) LOWORD (lp))
#define GET_Y_LPARAM(lp) ((int) (short) HIWORD (lp))
