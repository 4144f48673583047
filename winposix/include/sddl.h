#pragma once
// Security descriptors from their text form.

#include "windows.h"
#include "winposix/winsecurity.h"
