/*
 * Defines the values the platform layer shares and ties their set-up and clean-up to the run of
 * the program. The procedure objects pass the functions above them on for start-up or exit, and
 * the common controls are initialised during static initialisation. Each exit function checks a
 * flag or handle defined here, undoes the matching step and resets the value, so running it again
 * does nothing.
 */
#include "gui/os/win/platformglobals.h"

#include "base/fdynlibrary.h"
#include "base/fonetime.h"
#include "base/fwidechar.h"
#include "gui/os/win/mseventhandler.h"
#include "gui/utranslator.h"

#include <windows.h>

#include <commctrl.h>

// The exit procedures find the window classes by these names, so registration has to use the same
// ones.
const char16* const kWindowClassName = u"ZelmorithWindowClass";
const char16* const kMdiWindowClassName = u"ZelmorithMDIWindowClass";
const char16* const kOdcWindowClassName = u"ZelmorithWindowClassODC";
const char16* const kPluginWrapperClassName = u"ZelmorithPluginWrapper";

bool windowClassesRegistered = false;
bool pluginWrapperClassRegistered = false;
HMODULE richEditModule = nullptr;

namespace {

bool unregisterWindowClasses ()
{
	if (windowClassesRegistered)
	{
		// Windows looks a class up by name and module together, so this must be the instance the
		// classes were registered with.
		UnregisterClassW (asWCHAR (kWindowClassName), instanceHandle);
		UnregisterClassW (asWCHAR (kMdiWindowClassName), instanceHandle);
		UnregisterClassW (asWCHAR (kOdcWindowClassName), instanceHandle);
		windowClassesRegistered = false;
	}
	return true;
}

bool unregisterPluginWrapperClass ()
{
	if (pluginWrapperClassRegistered)
	{
		UnregisterClassW (asWCHAR (kPluginWrapperClassName), instanceHandle);
		pluginWrapperClassRegistered = false;
	}
	return true;
}

bool loadRichEdit ()
{
	// The answer is true even without the library; a null richEditModule is the sign that it is
	// missing.
	richEditModule = static_cast<HMODULE> (loadSystemLibrary (u"Riched20"));
	return true;
}

bool freeRichEdit ()
{
	if (richEditModule)
		FreeLibrary (richEditModule);
	// Cleared so that no later test takes the freed module for a loaded one.
	richEditModule = nullptr;
	return true;
}

// The first argument is true for the start-up procedure and false for the exit ones. Loading and
// freeing the rich-text library share one name and number.
OneTimeProcedure windowClassesAtExit (false, &unregisterWindowClasses, "MsWindow", 50);
OneTimeProcedure pluginWrapperAtExit (false, &unregisterPluginWrapperClass, "PlugViewWrapperView", 50);
OneTimeProcedure richEditAtStartup (true, &loadRichEdit, "MsTextEditorView", 50);
OneTimeProcedure richEditAtExit (false, &freeRichEdit, "MsTextEditorView", 50);

bool initCommonControls ()
{
	INITCOMMONCONTROLSEX init {sizeof (INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
	return InitCommonControlsEx (&init) != FALSE;
}

// The constant's initialiser is what makes the call happen during static initialisation.
const bool commonControlsReady = initCommonControls ();

} // namespace

FTranslatedString openButtonText ("Open");
FTranslatedString saveButtonText ("Save");
FTranslatedString fileNameLabelText ("File name:");
FTranslatedString lookInLabelText ("Look in:");
FTranslatedString fileTypeLabelText ("Files of type:");
FTranslatedString newFolderText ("New Folder");
FTranslatedString namesNeedMemoryText (
	"Error: The selected file names require an unexpected amount of memory. Please retry now...");
FTranslatedString namesStillNeedMemoryText (
	"Error: The selected file names still require too much memory. Operation canceled.");

// The table gives faces, not sizes, so the small and large variants of a role repeat the same
// face; the two monospaced roles are the ones with Courier New.
const FontRoleFace kFontRoleFaces[14] = {
	{"message", u"Microsoft Sans Serif"}, {"label", u"Microsoft Sans Serif"},
	{"smalllabel", u"Microsoft Sans Serif"}, {"tinylabel", u"Microsoft Sans Serif"},
	{"largelabel", u"Microsoft Sans Serif"}, {"data", u"Microsoft Sans Serif"},
	{"smalldata", u"Microsoft Sans Serif"}, {"largedata", u"Microsoft Sans Serif"},
	{"dataXL", u"Microsoft Sans Serif"}, {"monospaced", u"Courier New"},
	{"smallmonospaced", u"Courier New"}, {"list", u"Microsoft Sans Serif"},
	{"tab", u"Microsoft Sans Serif"}, {"column", u"Microsoft Sans Serif"}};

// Windows owns the monitor handles, so emptying the list needs no release.
TArray<HMONITOR> monitorList (0, 10);

// {E6F7A48D-D8B6-4DB5-B421-442ACCE06277}
const FUID platformCursorIID (0xE6F7A48D, 0xD8B64DB5, 0xB421442A, 0xCCE06277);

// {6FDDC324-4E03-4BFE-B185-3D77768DC910}; on Windows the windowscodecs import
// library defines it, beside the other WIC GUIDs the program uses.
#ifndef _WIN32
const GUID GUID_WICPixelFormat32bppPBGRA = {0x6FDDC324, 0x4E03, 0x4BFE, {0xB1, 0x85, 0x3D, 0x77, 0x76, 0x8D, 0xC9, 0x10}};
#endif
