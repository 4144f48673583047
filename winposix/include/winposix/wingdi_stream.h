#pragma once
// The COM stream interface through which GDI+ reads and writes images.

#include "winposix/wintypes.h"
#include "winposix/wintime.h"

#include <objidl.h>
