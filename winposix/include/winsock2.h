#pragma once
// Windows Sockets 2 (see winposix/winsock.h). Like the platform's header it
// brings windows.h along; windows.h does not bring it.

#include <windows.h>

#include "winposix/winsock.h"
