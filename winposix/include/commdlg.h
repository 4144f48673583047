#pragma once
// The common file dialogs (GetOpenFileNameW, GetSaveFileNameW) and the colour chooser (ChooseColorW).

#include "windows.h"
#include "winposix/wincommdlg.h"
