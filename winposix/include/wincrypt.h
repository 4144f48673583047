#pragma once
// Data protection for the current user.

#include "winposix/requirewindows.h"
#include "winposix/wincrypt.h"
