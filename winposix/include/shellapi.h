#pragma once
// Shell execution and file operations (ShellExecuteW, FindExecutableW, SHFileOperationW).

#include "winposix/requirewindows.h"
#include "winposix/winshell.h"
