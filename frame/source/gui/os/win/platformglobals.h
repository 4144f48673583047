#pragma once
// Process-wide values of the platform layer, set during static initialisation,
// and the clean-up they register for the end of the run.

#include "base/fuid.h"
#include "base/tarray.h"

#include <windows.h>

struct FTranslatedString;

// The framework window classes, registered by the window code on first use.
extern const char16* const kWindowClassName;     // ordinary framework windows
extern const char16* const kMdiWindowClassName;  // MDI child windows
extern const char16* const kOdcWindowClassName;  // windows with their own device context
extern const char16* const kPluginWrapperClassName;

// Set by the window code once it registered its classes; the exit procedures
// unregister only what was registered.
extern bool windowClassesRegistered;
extern bool pluginWrapperClassRegistered;

// The rich-text library, loaded at start-up for the native multi-line editor;
// null when it is not there.
extern HMODULE richEditModule;

// The file dialogs' texts.
extern FTranslatedString openButtonText;
extern FTranslatedString saveButtonText;
extern FTranslatedString fileNameLabelText;
extern FTranslatedString lookInLabelText;
extern FTranslatedString fileTypeLabelText;
extern FTranslatedString newFolderText;
extern FTranslatedString namesNeedMemoryText;
extern FTranslatedString namesStillNeedMemoryText;

// The face names of the drawing model's named font roles.
struct FontRoleFace
{
	const char8* role;
	const char16* face;
};
extern const FontRoleFace kFontRoleFaces[14];

// The monitors, filled on demand by the platform information.
extern TArray<HMONITOR> monitorList;

// The identifier by which cursors are queried.
extern const FUID platformCursorIID;

// The device pixel format of the Direct2D engine (32-bit premultiplied BGRA).
extern "C" const GUID GUID_WICPixelFormat32bppPBGRA;
