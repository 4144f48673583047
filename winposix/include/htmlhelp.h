#pragma once
// HTML Help: the commands of HtmlHelpW. The function itself is the export
// with ordinal 15 of the HTML Help control's module, which callers load at
// run time; no module of the stand-in offers it.

#include "winposix/requirewindows.h"

#define HH_DISPLAY_TOPIC 0x0000
#define HH_DISPLAY_TOC 0x0001
#define HH_DISPLAY_INDEX 0x0002
#define HH_CLOSE_ALL 0x0012
#define HH_INITIALIZE 0x001C
#define HH_UNINITIALIZE 0x001D

// HWND HtmlHelpW (HWND caller, LPCWSTR file, UINT command, DWORD_PTR data)
