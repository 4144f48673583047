#pragma once
// Test controls of the stand-in. Only tests include this header; the system's
// own code never does.

#include "winposix/wintypes.h"

#include <string>
#include <vector>

struct ID2D1PathGeometry;
struct ID2D1RenderTarget;

namespace winposix::testing {

// Debugger output is kept in memory so that tests can read it back.
const char* debugOutput ();
void clearDebugOutput ();

} // namespace winposix::testing

// Threads, clocks and modules.
namespace winposix::testing {

// GetTickCount and timeGetTime read a test clock, starting at the given value,
// that moves only through advanceTestClock; useRealClock switches back. The
// performance counter always stays on the real clock.
void useTestClock (DWORD startMilliseconds);
void advanceTestClock (DWORD milliseconds);
void useRealClock ();

// Makes QueryPerformanceCounter and QueryPerformanceFrequency fail (or work again).
void setPerformanceCounterAvailable (bool available);

// Withdraws a module of the stand-in ("avrt.dll") or offers it again: a module
// withdrawn cannot be loaded, though one loaded before stays loaded.
void setModuleAvailable (const char* module, bool available);
// Withdraws one entry point of a module ("kernel32.dll", "OpenThread") or offers it again.
void setExportAvailable (const char* module, const char* entryPoint, bool available);
// Adds a module of the test's own (loaded on request, like "avrt.dll"), or an
// entry point to one, reached by name and, unless ordinal is 0, by ordinal.
// The entry is the test's function, cast to FARPROC.
void addModuleExport (const char* module, const char* entryPoint, WORD ordinal, void (*entry) ());
// How often LoadLibrary was asked for the module (whether it loaded or not).
int moduleLoadAttempts (const char* module);
// The search flags of the last LoadLibrary(Ex) for the module, with the
// process's default directories added in; -1 when it was never asked for.
long moduleLoadSearchFlags (const char* module);
// The flags SetDefaultDllDirectories was last given (0: never called), and
// back to none.
DWORD defaultDllDirectories ();
void resetDefaultDllDirectories ();
// Makes a module's factory function ("D2D1CreateFactory", "DWriteCreateFactory")
// answer E_FAIL, or work again.
void setFactoryFunctionFails (const char* entryPoint, bool fails);
// Calls into objects of a module ("d2d1", "Dwrite") made while it was not
// loaded: each is refused and counted.
int refusedObjectCalls (const char* module);
// Objects of the module whose reference count has not reached 0.
int liveModuleObjects (const char* module);
// Makes DirectWrite's family of that name (any case) hold no fonts: it matches none.
void setFontFamilyWithoutFonts (const char16_t* family, bool withoutFonts);
// WIC's component list also offers an encoder whose format it cannot decode (TIFF).
void offerWicEncoderOnlyFormat (bool offered);
// WIC encoders refuse to commit their frame of that index (-1: none), or their whole image.
void setWicEncoderFailures (int failingFrame, bool commitFails);
// Commits asked of WIC encoders so far, refused ones included.
int wicEncoderCommits ();
// The figures written into a Direct2D path geometry, and whether one is filled.
int pathFigureCount (ID2D1PathGeometry* geometry);
bool pathFigureFilled (ID2D1PathGeometry* geometry, int figure);
// Every call a Direct2D render target got, with its float arguments as %g
// ("DrawLine 2.5 5.5 11 5.5 1": points, then the stroke width).
std::vector<std::string> renderTargetCalls (ID2D1RenderTarget* target);
void clearRenderTargetCalls (ID2D1RenderTarget* target);
// BindDC of Direct2D DC render targets fails, or works again.
void setBindDCFails (bool fails);
// EndDraw of every render target answers this (S_OK: its own result again).
void setEndDrawResult (HRESULT result);
// Stroke styles that Direct2D factories made so far.
int strokeStylesMade ();

// The priority given to a multimedia scheduler task (AVRT_PRIORITY), or -100
// when the task handle is unknown; the number of tasks not yet reverted.
int mmTaskPriority (HANDLE task);
int mmTaskCount ();

// How many threads wait on an event, semaphore, mutex or thread right now
// (-1 for a handle that is none of these).
int waitingThreads (HANDLE object);

// How many thread-naming records RaiseException has received.
int threadNamingRecords ();
// How often COM is initialised on the calling thread.
int comInitCount ();

} // namespace winposix::testing

// Files and special folders.
namespace winposix::testing {

// The special folders and the registry store lie under this POSIX folder in
// place of the user's own; null or empty goes back to the real ones.
void setSpecialFolderRoot (const char* posixFolder);

} // namespace winposix::testing

// Processors.
namespace winposix::testing {

// GetSystemInfo reports count processors (at most 64); 0 goes back to the
// machine's own count.
void setProcessorCount (int count);
// GetProcessAffinityMask reports processMask for this process; a mask of 0
// makes it fail, as when no processor is left to the process. Thread masks are
// still checked against the real process mask.
void setProcessAffinity (ULONG_PTR processMask);
void useRealProcessAffinity ();

} // namespace winposix::testing

// The cycle counter.
namespace winposix::testing {

// __rdtsc answers what source answers instead of the processor's cycle count;
// null gives the processor's count back.
void setCycleCounterSource (unsigned long long (*source) ());

} // namespace winposix::testing

// Registry, shell and the machine's names.
#include <functional>
#include <string>
#include <vector>

namespace winposix::testing {

// The registry store file in use: <application data>/winposix/registry, under
// the private root when one is set.
std::string registryFile ();

// GetComputerNameW answers name (as given, not cut or upper-cased); null goes
// back to the machine's own name.
void setComputerName (const char16_t* name);

// What ShellExecuteW was asked, and the argument vector it would run (empty
// when it found nothing to run).
struct ShellOpenRequest
{
	std::u16string verb;
	std::u16string file;
	std::u16string parameters;
	std::u16string directory;
	int show = 0;
	std::vector<std::string> command;
};

// From now on ShellExecuteW starts nothing: it records each request and
// answers result (above 32 is success), or what handler answers when one is
// given (it runs on the calling thread). Requests that fail before a program
// is chosen (a missing file) are answered as usual and not recorded.
void interceptShellOpens (INT_PTR result = 42, std::function<INT_PTR (const ShellOpenRequest&)> handler = {});
// Starts programs for real again and forgets the recorded requests.
void stopInterceptingShellOpens ();
std::vector<ShellOpenRequest> shellOpenRequests ();

} // namespace winposix::testing

// The window system: the windows there are, their pixels, and input as a user
// would give it. Input goes through SendInput; the messages it makes wait in
// the queues until the threads take them.
#include "winposix/wininput.h"
#include "winposix/winuser.h"

#include <cstdint>
#include <vector>

namespace winposix::testing {

// Top-level windows of the process, front to back, hidden ones too;
// message-only windows are not listed.
std::vector<HWND> topLevelWindows ();

// A window's client area as 0xAARRGGBB pixels, rows top-down, with its visible
// child windows over it; false for a stale handle.
bool readWindowPixels (HWND window, std::vector<uint32_t>& pixels, int& width, int& height);
// One pixel of the client area (with the children over it); 0 outside.
uint32_t windowPixel (HWND window, int x, int y);
// The constant alpha a layered window is shown with, whichever of
// SetLayeredWindowAttributes and UpdateLayeredWindow gave it; -1 when none did.
int layeredWindowAlpha (HWND window);

// The mouse inputs SendInput took, in order, since the last clear (this
// header's input helpers go through SendInput too).
std::vector<MOUSEINPUT> sentMouseInputs ();
void clearSentMouseInputs ();

enum class MouseButton
{
	left,
	right,
	middle
};

// The pointer to a screen point (a move, as SetCursorPos).
void moveMouseTo (int x, int y);
// Physical buttons: with swapped buttons the left one gives right-button messages.
void pressMouseButton (MouseButton button);
void releaseMouseButton (MouseButton button);
// Move there, press and release.
void clickAt (int x, int y, MouseButton button = MouseButton::left);
void turnMouseWheel (int delta);
void setMouseButtonsSwapped (bool swapped);

// Keys by virtual key (left keys for VK_SHIFT, VK_CONTROL, VK_MENU); extended
// marks the right-hand and dedicated keys (right Ctrl, keypad Enter, ...).
void pressKey (UINT virtualKey, bool extended = false);
void releaseKey (UINT virtualKey, bool extended = false);
void typeKey (UINT virtualKey, bool extended = false);
// Characters without keys (VK_PACKET), as an input method gives them.
void typeText (const char16_t* text);

// The user turns to another program: the foreground thread loses activation
// and focus (WM_NCACTIVATE, WM_ACTIVATE, WM_KILLFOCUS, WM_ACTIVATEAPP).
void activateOtherApplication ();
// The process ids AllowSetForegroundWindow was given, in order, and back to none.
std::vector<DWORD> foregroundAllowances ();
void clearForegroundAllowances ();

// A gesture scripted in advance for loops that poll the input (tracking
// loops): each message-pump pass (PeekMessageW) whose thread has taken the
// input of the event before releases the next event, and
// GetCursorPos, GetKeyState and GetAsyncKeyState answer what the events
// released so far make true. Once the script runs out the left button is
// released, so no polling loop runs forever.
struct ScriptedInput
{
	enum Kind
	{
		move,        // the pointer to the screen point (x, y)
		buttonDown,  // the left button
		buttonUp,
		keyDown,  // virtualKey (VK_SHIFT, VK_CONTROL, VK_MENU, VK_ESCAPE, ...)
		keyUp
	};
	Kind kind;
	int x = 0;
	int y = 0;
	UINT virtualKey = 0;

	static ScriptedInput moveTo (int x, int y) { return {move, x, y, 0}; }
	static ScriptedInput press (UINT key) { return {keyDown, 0, 0, key}; }
	static ScriptedInput release (UINT key) { return {keyUp, 0, 0, key}; }
	static ScriptedInput up () { return {buttonUp, 0, 0, 0}; }
	static ScriptedInput down () { return {buttonDown, 0, 0, 0}; }
};
// Appends to the script of the calling process.
void scriptInput (const std::vector<ScriptedInput>& events);
// Drops what is left, releasing nothing.
void clearInputScript ();
// Events not yet released.
int pendingScriptedInputs ();

} // namespace winposix::testing

// Host names (Winsock).
namespace winposix::testing {

// gethostname reports name in place of this machine's name; null gives the
// machine's name back. While no address is given for it (addHostAddress) the
// name resolves to 127.0.0.1.
void setHostName (const char* name);
// Makes name (compared without regard to case) resolve to a loopback address
// such as "127.0.0.2", after any addresses it was given before, and that
// address resolve back to the first name given it. Answers false, changing
// nothing, for an address outside 127.0.0.0/8 or a text that is no address.
bool addHostAddress (const char* name, const char* loopbackAddress);
// Forgets every name given to addHostAddress.
void clearHostAddresses ();

} // namespace winposix::testing

// Menus and message boxes: what they showed and the answers a user gives.
#include "winposix/winmenu.h"

#include <string>

namespace winposix::testing {

struct MenuItemRecord
{
	UINT id;
	UINT type;
	UINT state;
	std::u16string text;
	HMENU subMenu;
};

// A pop-up menu as TrackPopupMenu showed it, after its owner prepared it
// (WM_INITMENUPOPUP); the items are those of the menu itself.
struct PopupMenuRecord
{
	HMENU menu;
	UINT flags;
	POINT point;
	HWND owner;
	std::vector<MenuItemRecord> items;
};

// The commands the next pop-up menus choose, in order (0: the user closes the
// menu). With a handler, the handler answers instead. With neither, the menu
// is closed without a choice. A command that no enabled item of the menu or
// its sub-menus carries chooses nothing.
void answerPopupMenus (std::vector<UINT> commands);
void setPopupMenuHandler (std::function<UINT (const PopupMenuRecord&)> handler);
// The pop-up menus shown since the last clear.
std::vector<PopupMenuRecord> popupMenus ();
// Forgets the records, the scripted answers and the handler.
void clearPopupMenus ();
// The user chooses a command from a window's menu bar: the window gets the
// messages of the menu loop and then WM_COMMAND (posted). False when the
// window has no menu bar or no enabled item carries the command.
bool chooseFromMenuBar (HWND window, UINT command);

struct MessageBoxRecord
{
	HWND owner;
	std::u16string text;
	std::u16string caption;
	UINT type;
};

// The answers of the next message boxes, in order; with a handler, the
// handler answers (it runs while the box shows). With neither, the box
// answers its default button.
void answerMessageBoxes (std::vector<int> answers);
void setMessageBoxHandler (std::function<int (const MessageBoxRecord&)> handler);
std::vector<MessageBoxRecord> messageBoxes ();
// Forgets the records, the scripted answers and the handler.
void clearMessageBoxes ();

} // namespace winposix::testing

// Monitors.
namespace winposix::testing {

struct MonitorSetup
{
	RECT rect;      // on the virtual screen
	RECT workArea;  // inside rect
	bool primary;
};

// The monitors from now on, in enumeration order; exactly one is primary and
// starts at (0, 0). An empty list gives back the default single monitor
// (1920 x 1080, work area 1920 x 1040). False, changing nothing, for a list
// that breaks these rules. Every top-level window is then posted
// WM_DISPLAYCHANGE with the primary monitor's size, as Windows tells them.
bool setMonitors (std::vector<MonitorSetup> monitors);

} // namespace winposix::testing

// The process's command line and window ghosting.
namespace winposix::testing {

// GetCommandLineW from now on shows these arguments (POSIX form, as a shell
// would pass them) after the program; an empty list gives no argument. Until
// it is called, the process's own arguments show.
void setProgramArguments (std::vector<std::string> arguments);
// Whether DisableProcessWindowsGhosting was called.
bool windowsGhostingDisabled ();

} // namespace winposix::testing

// Reaching the user's other processes.
namespace winposix::testing {

// From now on the runtime folder, where the user's processes meet and keep the
// global atoms, is <folder>/winposix, folder being made owner-only when
// missing (null or empty: the usual one again, which lies under the private
// root of the special folders while one is set). The process stops listening
// and listens again, in the new folder, with its next top-level window.
void useRuntimeFolder (const char* folder);
// The runtime folder in use ("" when it fails its checks).
std::string runtimeFolder ();
// The socket through which other processes reach this one ("" when it is not
// listening).
std::string crossProcessSocket ();
// Asks the process listening on the socket for a top-level window by class
// and title, as FindWindowW asks the user's other processes, but without
// looking at the runtime folder first; null when it found none or did not answer.
HWND findWindowThrough (const std::string& socket, const char16_t* className, const char16_t* windowName);

} // namespace winposix::testing

// Timers.
namespace winposix::testing {

// While refused, SetTimer answers 0, as when the system has no timer left.
void refuseTimers (bool refuse);
// Whether the thread waits for messages in its queue right now (GetMessageW,
// WaitMessage): a clock moved on meanwhile does not make it hung.
bool waitsForMessages (DWORD threadId);

} // namespace winposix::testing

// Languages, locales, the local clock and the time zone.
#include "winposix/winlocale.h"

namespace winposix::testing {

// GetUserDefaultUILanguage, GetSystemDefaultLangID and GetUserDefaultLCID
// answer these in place of what the environment says; 0 goes back to it.
void setUserUILanguage (LANGID language);
void setSystemDefaultLanguage (LANGID language);
void setUserLocale (LCID locale);

// GetLocalTime answers this time (its weekday worked out from the date) until
// it is called with null.
void setLocalTime (const SYSTEMTIME* time);

// The local time zone, as a TZ text ("EST5EDT", "CET-1CEST", "UTC0"), for the
// C library's zone state and GetLocalTime; null gives back the zone the
// process started with.
void setTimeZone (const char* zone);

} // namespace winposix::testing

// OLE.
struct IDropTarget;

namespace winposix::testing {

// Whether a drop target is registered for the window now.
bool hasDropTarget (HWND window);
// How often OLE is initialised on the calling thread.
int oleInitCount ();
// The target registered for the window, with a reference for the caller;
// null when none is.
IDropTarget* dropTargetOf (HWND window);
// Called on the dragging thread at every turn of DoDragDrop after the first,
// in place of waiting for input: the test gives its input there (moves,
// buttons, keys) and ends the drag by releasing the buttons or pressing
// Escape. An empty function makes the loop wait for input again.
void setDragLoopStep (std::function<void ()> step);
// How many turns the last DoDragDrop took.
int dragLoopTurns ();

} // namespace winposix::testing

// The console.
namespace winposix::testing {

// Replaces the standard output and input handles' console by an emulated one of
// the given size, reading the given input (UTF-16 units) and then end of input.
// The handles GetStdHandle answers stay the same.
void installConsole (int columns, int rows, const char16_t* input);
// Takes the standard handles back to the process's own streams.
void removeConsole ();
// The character and attribute of a cell of the emulated console; 0 outside it.
char16_t consoleChar (int column, int row);
WORD consoleAttribute (int column, int row);
// The text of a row, trailing spaces removed.
std::u16string consoleRow (int row);
// The standard handles answer null, as in a process without a console.
void setStdHandlesAvailable (bool available);

} // namespace winposix::testing

// Faults of the file calls.
namespace winposix::testing {

// From now on WriteFile on files writes only the next bytes bytes in all (over
// every handle), then fails with error after a partial write, as a full disk
// does; a negative count lifts the limit.
void failFileWritesAfter (long long bytes, DWORD error = 112 /* ERROR_DISK_FULL */);
// While error is not 0, CreateFileW fails with it for every file that does not
// exist yet; files that exist open and empty as usual.
void failFileCreation (DWORD error);
// While error is not 0, FlushFileBuffers fails with it on files open for
// writing, as when the disk reports the written data lost; so does the flush
// of the folder after a write-through move or a replace (ReplaceFileW).
void failFileFlushes (DWORD error);
// The next count calls of MoveFileExW fail with error before they change
// anything; 0 lifts it.
void failFileMoves (int count, DWORD error = 5 /* ERROR_ACCESS_DENIED */);
// While error (an errno value) is not 0, every hard link the file calls make
// fails with it, as on a file system without links (ENOSYS through FUSE):
// ReplaceFileW then gives the replaced file its backup name by a copy.
void failFileLinks (int error);
// While error (an errno value) is not 0, every lock LockFileEx takes fails
// with it, as on a file system that refuses locks (ENOLCK: a home on NFS
// without its lock service); unlocking is not refused.
void failFileLocks (int error);
// The next count calls of ReplaceFileW stop half way, as Windows's does when
// the replacement cannot be renamed: the replaced file has left its name (to
// the backup name when one is given, else it is gone), the replacement stays
// under its own, and the call fails with ERROR_UNABLE_TO_MOVE_REPLACEMENT_2
// (backup) or ERROR_UNABLE_TO_MOVE_REPLACEMENT (none); 0 lifts it.
void stopFileReplacesHalfWay (int count);
// While set, every ReplaceFileW stops between its steps, once the replaced
// file also has the backup name (when one is given) and before the
// replacement takes its name, and runs whileStopped there: the files are as a
// kill at that moment leaves them. It runs with the file calls' share table
// held: it may read the host's files, not call the file functions. Empty
// lifts it.
void stopFileReplacesBetweenSteps (std::function<void ()> whileStopped);

} // namespace winposix::testing

// Broadcasts and host names for the network messenger (Winsock).
namespace winposix::testing {

// While on, a datagram sent to the limited broadcast address 255.255.255.255
// goes to 127.255.255.255, the loopback network's broadcast address: the
// sockets of this machine bound to its port receive it, and nothing leaves
// the machine. Off at start.
void keepBroadcastsOnLoopback (bool on);
// Makes name resolve to a loopback address whose reverse lookup finds no
// name (answered here, no name server is asked). False, changing nothing, as
// addHostAddress. clearHostAddresses forgets these too.
bool addForwardOnlyHostAddress (const char* name, const char* loopbackAddress);

} // namespace winposix::testing

// Drives and volumes.
#include "winposix/winvolume.h"

#include <string>

namespace winposix::testing {

// A drive besides Z:, shown in the drive list and reached by its letter.
struct TestDrive
{
	char16_t letter = 0;
	UINT type = DRIVE_REMOVABLE;
	// The POSIX folder the drive's root shows; empty: no medium in the drive
	// (its paths fail with ERROR_NOT_READY).
	std::string hostFolder;
	std::u16string label;
	DWORD serial = 0;
	// The sizes the volume reports; -1: those of the host folder's file system.
	int64_t freeBytes = -1;
	int64_t totalBytes = -1;
	// The storage device number; -1: the device answers none.
	LONG deviceNumber = -1;
};

// Adds the drive or replaces the one of its letter; false, changing nothing,
// for Z:, a text that is no letter, or an unknown type.
bool addDrive (const TestDrive& drive);
// False when the letter has no test drive.
bool removeDrive (char16_t letter);
void removeAllDrives ();

// Sends WM_DEVICECHANGE with the event (DBT_DEVICEARRIVAL, ...) and a volume
// record (DEV_BROADCAST_VOLUME with the unit mask and flags) to every
// top-level window, hidden ones too, as the system broadcasts it; returns
// when every window handled it.
void broadcastVolumeChange (UINT event, DWORD unitMask, WORD flags);

} // namespace winposix::testing

// File dialogs and the folder browser (GetOpenFileNameW, GetSaveFileNameW,
// SHBrowseForFolderW): each takes the next answer of one process-wide queue
// and records what it was asked.
#include <string>
#include <vector>

namespace winposix::testing {

enum class FileDialogKind
{
	Open,
	Save,
	Folder
};

// One thing the user does in a hooked file dialog once it is shown.
struct FileDialogEvent
{
	enum Kind
	{
		SelectionChange,  // CDN_SELCHANGE
		FolderChange,     // CDN_FOLDERCHANGE
		TypeChange,       // CDN_TYPECHANGE
		OkText,           // the dialog sets a text on its OK button
		Resize            // the dialog's client area gets a new size (WM_SIZE to the hook)
	};
	Kind kind = SelectionChange;
	std::u16string folder;    // the current folder from now on; empty keeps it
	std::u16string spec;      // the typed or selected name(s), CDM_GETSPEC
	std::u16string filePath;  // CDM_GETFILEPATH
	DWORD filterIndex = 0;    // TypeChange: the new 1-based filter
	std::u16string text;      // OkText
	int width = 0;            // Resize
	int height = 0;
};

struct FileDialogAnswer
{
	bool confirm = false;  // false: the user cancels
	// Windows texts; several only for an open dialog with OFN_ALLOWMULTISELECT
	// (all in one folder). A folder browser takes the first.
	std::vector<std::u16string> paths;
	DWORD filterIndex = 0;  // 1-based filter the user chose; 0 keeps the preselected one
	std::vector<FileDialogEvent> events {};  // in a hooked dialog, in order
	bool move = false;                    // the user moves the dialog to moveTo before it closes
	POINT moveTo {0, 0};
	// A folder browser: the items of the folder it shows (paths, or "::" and
	// a CSIDL number for a virtual item), which it lists through the filter
	// its callback set, if any.
	std::vector<std::u16string> items {};
};

struct FileDialogRequest
{
	FileDialogKind kind = FileDialogKind::Open;
	HWND owner = nullptr;
	std::u16string title;
	std::u16string initialFolder;
	std::u16string fileName;             // the name the file-name buffer started with
	std::vector<std::u16string> filter;  // display texts and patterns in turn
	DWORD filterIndex = 0;
	DWORD flags = 0;                     // OFN_ or BIF_ flags
	DWORD bufferSize = 0;                // nMaxFile, in characters
	// A hooked file dialog: whether the hook ran, the dialog's rectangle after
	// CDN_INITDONE, its title after each event, and the texts of its controls
	// (stc2, stc3, stc4, IDOK, IDCANCEL) when it closed.
	bool hooked = false;
	RECT shownAt {0, 0, 0, 0};
	std::vector<std::u16string> titles;
	std::u16string typeLabel, nameLabel, folderLabel, okText, cancelText;
	// A folder browser with a callback: the texts its OK, Cancel and
	// new-folder buttons had when it closed (in okText, cancelText and
	// newFolderText), its title (titles), and each path the callback
	// selected with BFFM_SETSELECTIONW.
	std::u16string newFolderText;
	std::vector<std::u16string> selections;
	// A folder browser: whether its callback set a folder filter, and the
	// scripted items it listed.
	bool folderFilter = false;
	std::vector<std::u16string> listed;
};

// Queues an answer for the next dialog (of any kind).
void scriptFileDialog (const FileDialogAnswer& answer);
// Every dialog asked since the last clear, in order.
std::vector<FileDialogRequest> fileDialogRequests ();
// Forgets the requests and the answers not yet used.
void clearFileDialogs ();

} // namespace winposix::testing

// ---- Colour chooser (ChooseColorW) ----
namespace winposix::testing {

struct ColorDialogAnswer
{
	bool confirm = false;  // false: the user cancels
	COLORREF color = 0;
	bool move = false;     // the user moves the dialog to moveTo before it closes
	POINT moveTo {0, 0};
};

struct ColorDialogRequest
{
	HWND owner = nullptr;
	COLORREF initial = 0;
	DWORD flags = 0;
	DWORD structSize = 0;
	RECT shownAt {0, 0, 0, 0};  // the dialog's rectangle after WM_INITDIALOG
	std::vector<COLORREF> customColors;  // the 16 the dialog was given, when it was given them
};

// Queues an answer for the next colour dialog; without one it is cancelled.
void scriptColorDialog (const ColorDialogAnswer& answer);
std::vector<ColorDialogRequest> colorDialogRequests ();
void clearColorDialogs ();

} // namespace winposix::testing

// ---- Font chooser (ChooseFontW) ----
#include "winposix/wingdi.h"

namespace winposix::testing {

struct FontDialogAnswer
{
	bool confirm = false;  // false: the user cancels
	LOGFONTW font {};
	COLORREF color = 0;
};

struct FontDialogRequest
{
	HWND owner = nullptr;
	DWORD flags = 0;
	DWORD structSize = 0;
	COLORREF initialColor = 0;
	LOGFONTW initialFont {};  // with CF_INITTOLOGFONTSTRUCT
};

// Queues an answer for the next font dialog; without one it is cancelled.
void scriptFontDialog (const FontDialogAnswer& answer);
std::vector<FontDialogRequest> fontDialogRequests ();
void clearFontDialogs ();

} // namespace winposix::testing

// ---- Cursors ----
namespace winposix::testing {

// What a cursor handle was made of; false for an unknown handle. For a
// monochrome cursor the planes hold the AND plane then the XOR plane as given
// to CreateCursor; a standard cursor reports its resource number.
struct CursorShape
{
	bool standard = false;
	WORD number = 0;
	POINT hotspot {0, 0};
	int width = 0;
	int height = 0;
	std::vector<uint8_t> andPlane;
	std::vector<uint8_t> xorPlane;
};
bool cursorShape (HCURSOR cursor, CursorShape& shape);
// The drawn message icon (IDI_ERROR, IDI_QUESTION, IDI_WARNING or
// IDI_INFORMATION) that LoadIconW gives when no icon theme has one: size by
// size 0xAARRGGBB, rows top-down; empty for any other icon.
std::vector<uint32_t> drawnMessageIcon (LPCWSTR id, int size);
// The show counter of ShowCursor.
int cursorShowCount ();

} // namespace winposix::testing

// ---- System version ----
namespace winposix::testing {

// GetVersionExW answers this version from now on; platform 0 gives back the
// default (NT 6.2, build 9200).
void setSystemVersion (DWORD platform, DWORD major, DWORD minor, DWORD build);

} // namespace winposix::testing
// ---- End of system version ----

// ---- System code page ----
namespace winposix::testing {

// CP_ACP stands for this code page from now on (1252, 932 or 65001); 0 gives
// back 1252. False, changing nothing, for a code page the stand-in lacks.
bool setSystemCodePage (UINT codePage);

} // namespace winposix::testing
// ---- End of system code page ----

// ---- Shell icons ----
namespace winposix::testing {

// One SHGetFileInfoW request: the path as given (for an item list, its path,
// or "::" and the CSIDL number for a virtual item), attributes, flags and the
// icon it made (null when it made none).
struct ShellIconRequest
{
	std::u16string path;
	DWORD attributes;
	UINT flags;
	HICON icon;
};
std::vector<ShellIconRequest> shellIconRequests ();
void clearShellIconRequests ();

} // namespace winposix::testing
// ---- End of shell icons ----

// ---- System colours ----
namespace winposix::testing {

// GetSysColor (and the colour's system brush) answers this COLORREF for a
// COLOR_ index from now on; false for an index without a system colour.
bool setSystemColour (int index, DWORD colour);
// Every system colour back to the stand-in's default.
void resetSystemColours ();

} // namespace winposix::testing
// ---- End of system colours ----

// ---- Windows and texts of a child process ----
// A program that a test starts as a process of its own is scripted through
// its environment (child_script.cpp):
//   WINPOSIX_WINDOW_KEYS="<title>=<key>[,<key>...];..."  each entry answers the
//       next top-level window shown with that title: its keys (Return, Escape,
//       Tab, Space, a letter or digit) are typed 300 ms after it appears;
//   WINPOSIX_TEXT_LOG=<file>  every text drawn is appended, one line per call,
//       line breaks as "\n".
//   WINPOSIX_REFUSE_THREADS=1  CreateThread fails with ERROR_NOT_ENOUGH_MEMORY
//       and returns null, as when the system has no room for another thread
//       (threads made by std::thread or pthread_create are not affected).
//   WINPOSIX_NO_DESKTOP=1  CreateWindowExW makes no top-level window (last
//       error ERROR_ACCESS_DENIED), as for a process without a desktop; child
//       and message-only windows are made.
//   WINPOSIX_HOLD_FIRST_WINDOW=<folder>  the process's first top-level window
//       is made only once <folder>/go exists (at most 120 s); while it waits,
//       <folder>/held-<process ID> exists. A test lines up what two processes
//       do before their windows are there.
// ---- End of windows and texts of a child process ----

// ---- Message boxes of a child process ----
// A program that a test starts as a process of its own cannot be scripted
// through the calls above. Its environment does it instead:
//   WINPOSIX_MESSAGE_BOX_ANSWERS="1,2"  the answers of its first message boxes,
//                                       in order (then the default button);
//   WINPOSIX_MESSAGE_BOX_LOG=<file>     each box's text is appended to the file,
//                                       one line per box, line breaks as "\n".
// ---- End of message boxes of a child process ----

// ---- An X display ----
namespace winposix::testing {
// From now on the windows are shown on the X display of that name (":5") and
// take its input, as a program does with DISPLAY set; null goes back to
// headless. Without sharedMemory the pixels go to the server in requests
// (XPutImage), as to a server on another machine. False when the display
// cannot be used.
bool useDisplay (const char* name, bool sharedMemory = true);
// Waits until the display has everything asked of it so far and the input its
// server sent before now waits in the threads' queues (turned into messages
// when they next look); false without a display.
bool flushDisplay ();
// The X window that shows a top-level window (after a flush); 0 for none.
unsigned long displayWindowOf (HWND window);
} // namespace winposix::testing
