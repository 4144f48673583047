#pragma once
// Shell special folders (SHGetSpecialFolderPathW, SHGetFolderPathW, CSIDL_*),
// shell links and the folder browser.

#include "windows.h"
#include "winposix/winshell.h"
#include "winposix/winshellobj.h"
