#pragma once
// Data protection for the current user.

#include "windows.h"
#include "winposix/wincrypt.h"
