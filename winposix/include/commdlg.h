#pragma once
// The common file dialogs (GetOpenFileNameW, GetSaveFileNameW).

#include "windows.h"
#include "winposix/wincommdlg.h"
