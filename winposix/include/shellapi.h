#pragma once
// Shell execution and file operations (ShellExecuteW, FindExecutableW, SHFileOperationW).

#include "windows.h"
#include "winposix/winshell.h"
