#pragma once
// Shell special folders (SHGetSpecialFolderPathW, SHGetFolderPathW, CSIDL_*).

#include "windows.h"
#include "winposix/winshell.h"
