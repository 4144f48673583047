#pragma once
#include "windows.h"
#include "winposix/winshellobj.h"
