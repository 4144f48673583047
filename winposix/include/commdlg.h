#pragma once
// The common file dialogs (GetOpenFileNameW, GetSaveFileNameW) and the colour chooser (ChooseColorW).

#include "winposix/requirewindows.h"
#include "winposix/wincommdlg.h"
