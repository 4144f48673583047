#pragma once
// Security descriptors from their text form.

#include "winposix/requirewindows.h"
#include "winposix/winsecurity.h"
