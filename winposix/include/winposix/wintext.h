#pragma once
// Code-page conversions, case mapping and string folding.

#include "winposix/wintypes.h"
