#include "gui/os/win/mseventhandler.h"

#include "base/fwidechar.h"
#include "gui/app/oledragdrop.h"
#include "gui/app/uapp.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/udragpack.h"
#include "gui/app/uscreen.h"
#include "gui/app/uwindow.h"
#include "base/fattributes.h"
#include "base/fsecret.h"
#include "gui/dialogs/umenubar.h"
#include "gui/draw/systemcolors.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ugeometry.h"
#include "gui/os/win/modalscope.h"
#include "storage/fattrfile.h"
#include "storage/fnpath.h"
#include "storage/fsafesave.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <string_view>
#include <vector>

HWND frameWindow = nullptr;
HWND mdiClientWindow = nullptr;
HINSTANCE instanceHandle = nullptr;

HINSTANCE setInstanceHandle (HINSTANCE module)
{
	instanceHandle = module;
	return module;
}
bool keyAlreadyOffered = false;

namespace {

int32 startupMode = 1;
StartupOutcome startupOutcome = StartupOutcome::notStarted;
Point lastPointerPosition {};

constexpr int kLongPathSize = 260;
// How long a second start waits for the running instance to take its
// argument: longer than the GUI thread may be busy with a transfer.
constexpr UINT kHandOverTimeout = 10000;
UINT handOverPatience = kHandOverTimeout;
// The application closes: a second start's argument is not taken.
bool handOversClosed = false;
// The longest argument handed over (characters); a longer one is no
// address or path a host writes.
constexpr DWORD kLaunchArgumentLimit = 32768;
// Arguments handed over by second starts, opened one by one from the queue.
std::deque<std::u16string> handedOverArguments;

// While the frame is being made, a second start looks for it this often
// (milliseconds).
constexpr DWORD kInstanceLookPeriod = 20;
// The longest path a program file can have (characters, with the terminator).
constexpr DWORD kImagePathSize = 32768;
// The mutex of the user session's running instance (modes other than 3);
// instanceOwned: this process is that instance.
HANDLE instanceMutex = nullptr;
bool instanceOwned = false;

bool isSpace (char16 c)
{
	return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

void endInstance ()
{
	if (instanceOwned)
		ReleaseMutex (instanceMutex);
	instanceOwned = false;
	if (instanceMutex)
		CloseHandle (instanceMutex);
	instanceMutex = nullptr;
}

void keepInstance (HANDLE mutex)
{
	endInstance ();
	instanceMutex = mutex;
	instanceOwned = true;
}

// A window of the frame class whose process runs this program's image; null
// while there is none. Another program may make a window of that class.
HWND findInstanceFrame ()
{
	auto name = asWCHAR (frameClassName.text16 ());
	for (HWND window = FindWindowW (name, nullptr); window; window = FindWindowExW (nullptr, window, name, nullptr))
		if (runsThisProgram (window))
			return window;
	return nullptr;
}

// Another instance runs (its mutex is given): the argument goes to its frame,
// which may still be in the making. True when this process must end: the
// argument was taken, or there is none. False when this process does the
// work itself: the instance did not take it in time (hung, or ending), or it
// ended before its frame was found, leaving the mutex to this process.
bool handOverToInstance (HANDLE mutex)
{
	DWORD started = GetTickCount ();
	for (;;)
	{
		if (HWND running = findInstanceFrame ())
		{
			String argument;
			argument.markSecret ();
			bool handedOver = getCommandLineArgument (argument) && handOverArgument (running, argument);
			bool none = argument.isEmpty ();
			// A login redirect carries a token.
			wipeText (argument);
			CloseHandle (mutex);
			return none || handedOver;
		}
		DWORD wait = WaitForSingleObject (mutex, kInstanceLookPeriod);
		if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED)
		{
			keepInstance (mutex);
			return false;
		}
		// Rather than lose the argument.
		if (wait != WAIT_TIMEOUT || GetTickCount () - started >= handOverPatience)
		{
			CloseHandle (mutex);
			return false;
		}
	}
}

// One instance a user session, whatever the program file is called: the first
// start makes the session's mutex and keeps it owned while it runs; a later
// start (or a later start-up of this process) finds it there and hands its
// argument to that instance's frame. True when this process must end.
bool handOverToRunningInstance ()
{
	String name (u"Local\\");
	name.append (frameClassName);
	HANDLE mutex = CreateMutexW (nullptr, TRUE, asWCHAR (name.text16 ()));
	if (!mutex)
		return false;  // no instance can be told: this one goes on alone
	if (GetLastError () != ERROR_ALREADY_EXISTS)
	{
		keepInstance (mutex);
		return false;
	}
	return handOverToInstance (mutex);
}

} // namespace

String frameClassName;

int32 getStartupMode ()
{
	return startupMode;
}

void setStartupMode (int32 mode)
{
	startupMode = mode;
}

StartupOutcome getStartupOutcome ()
{
	return startupOutcome;
}

// ---- The shell object ---------------------------------------------------------------------------------

constinit const FUID IPlatformEvents::iid (0x3F0C9B52, 0x6E1D4A77, 0x9B2A51C8, 0x0D7E4F13);

MsEventHandler::MsEventHandler ()
: running (false)
, screenSaverChanged (false)
, savedScreenSaverActive (0)
, currentMessage {}
{
}

MsEventHandler::MsEventHandler (const MsEventHandler& other)
: FObject ()
, IPlatformEvents ()
, running (other.running)
, screenSaverChanged (other.screenSaverChanged)
, savedScreenSaverActive (other.savedScreenSaverActive)
, currentMessage (other.currentMessage)
{
}

MsEventHandler* MsEventHandler::object ()
{
	static MsEventHandler handler;
	return &handler;
}

IPlatformEvents* MsEventHandler::instance ()
{
	return object ();
}

tresult MsEventHandler::queryInterface (const uint8* iid, void** obj)
{
	if (IPlatformEvents::iid == iid)
	{
		*obj = static_cast<IPlatformEvents*> (this);
		addRef ();
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

namespace {

// The frame's placement between runs (mode 0 only).
const char16* const kFrameFile = u"Frame";
const char8* const kFrameRoot = "frame";
const char8* const kSize = "size";
const char8* const kMaximized = "maximized";

// A stored rectangle that lies off the desktop (a monitor gone since) goes to
// the top left corner, keeping its size.
void restoreFramePlacement (RECT& start)
{
	FAttributes frame;
	if (!loadAttributesFromXmlFile (kFrameFile, kFrameRoot, &frame))
		return;
	URect stored (start.left, start.top, start.right, start.bottom);
	if (!frame.restoreObject (kSize, &stored))
		return;
	Rect r = stored.rect;
	int32 left = GetSystemMetrics (SM_XVIRTUALSCREEN), top = GetSystemMetrics (SM_YVIRTUALSCREEN);
	Rect desktop (left + 50, top + 50, left + GetSystemMetrics (SM_CXVIRTUALSCREEN) - 50,
	              top + GetSystemMetrics (SM_CYVIRTUALSCREEN) - 50);
	bool visible = r.left < desktop.right && desktop.left < r.right && r.top < desktop.bottom && desktop.top < r.bottom;
	if (!visible)
		r = Rect (0, 0, r.right - r.left, r.bottom - r.top);
	start = RECT {r.left, r.top, r.right, r.bottom};
}

void saveFramePlacement ()
{
	bool maximized = IsZoomed (frameWindow) != FALSE;
	RECT kept {};
	if (!maximized && !IsIconic (frameWindow))
		GetWindowRect (frameWindow, &kept);
	else
	{
		WINDOWPLACEMENT placement {};
		placement.length = 44;
		GetWindowPlacement (frameWindow, &placement);
		kept = placement.rcNormalPosition;
	}
	FAttributes frame;
	frame.setInt64 (kMaximized, maximized ? 1 : 0);
	URect size (kept.left, kept.top, kept.right, kept.bottom);
	frame.storeObject (kSize, &size);
	saveAttributesToXmlFile (kFrameFile, kFrameRoot, &frame, false);
}

} // namespace

bool MsEventHandler::startup (int32 mode)
{
	startupMode = mode;
	startupOutcome = StartupOutcome::noWindow;
	handOversClosed = false;
	OleInitialize (nullptr);

	if (mode == 3)
	{
		frameClassName.assign (gApplication ? UApplication::getApplicationName ().text16 () : u"");
		frameClassName.append (u"FrameWindowClass");
	}
	else
	{
		frameClassName.assign (u"ZlmrMain ");
		frameClassName.append (UApplication::getApplicationName ());
	}
	WNDCLASSW frameClass {};
	frameClass.lpfnWndProc = &frameWindowProc;
	frameClass.hInstance = instanceHandle;
	frameClass.hIcon = LoadIconW (instanceHandle, MAKEINTRESOURCEW (1));
	frameClass.lpszClassName = asWCHAR (frameClassName.text16 ());
	RegisterClassW (&frameClass);

	if (mode != 3 && handOverToRunningInstance ())
	{
		startupOutcome = StartupOutcome::handedOver;
		return false;
	}

	RECT start {0, 0, GetSystemMetrics (SM_CXMAXTRACK) - 20, GetSystemMetrics (SM_CYMAXTRACK) - 50};
	if (mode == 0)
		restoreFramePlacement (start);
	String title = gApplication ? gApplication->getTitle () : String ();
	mdiClientWindow = nullptr;
	frameWindow = CreateWindowExW (WS_EX_WINDOWEDGE, asWCHAR (frameClassName.text16 ()), asWCHAR (title.text16 ()), 0x02CF0000,
	                               start.left, start.top, start.right - start.left, start.bottom - start.top, nullptr,
	                               nullptr, instanceHandle, nullptr);
	if (!frameWindow || !mdiClientWindow)
	{
		if (frameWindow)
			DestroyWindow (frameWindow);
		frameWindow = nullptr;
		endInstance ();
		return false;
	}

	// In the desktop mode the frame's drops go to the desktop's views.
	if (mode == 0)
		if (auto* target = new (std::nothrow) OleDropTarget (gDesktop))
		{
			RegisterDragDrop (frameWindow, target);
			target->Release ();
		}

	SetTimer (frameWindow, kFrameTimerID, kFrameTimerPeriod, nullptr);
	if (gDesktop)
		gDesktop->setFlag (UDesktop::kDesktopWindowReady, true);
	if (mode != 3)
		DisableProcessWindowsGhosting ();
	startupOutcome = StartupOutcome::started;
	return true;
}

bool MsEventHandler::shutdown (bool startupFailed)
{
	if (frameWindow)
		KillTimer (frameWindow, kFrameTimerID);
	if (screenSaverChanged)
		SystemParametersInfoW (SPI_SETSCREENSAVEACTIVE, static_cast<UINT> (savedScreenSaverActive), nullptr, 0);
	if (!startupFailed && startupMode == 0 && frameWindow)
		saveFramePlacement ();
	// The class starts without a brush; one made on a colour change goes with it.
	auto classBrush = frameWindow ? reinterpret_cast<HBRUSH> (GetClassLongPtrW (frameWindow, GCLP_HBRBACKGROUND)) : nullptr;
	if (frameWindow)
		DestroyWindow (frameWindow);
	frameWindow = nullptr;
	mdiClientWindow = nullptr;
	// Only now may a later start become the instance: this one takes no argument any more.
	endInstance ();
	UnregisterClassW (asWCHAR (frameClassName.text16 ()), instanceHandle);
	if (classBrush)
		DeleteObject (classBrush);
	OleSetClipboard (nullptr);
	OleUninitialize ();
	return true;
}

void MsEventHandler::activate (UApplication* application)
{
	showFrameWindow ();
	String argument;
	if (getCommandLineArgument (argument))
	{
		// A login redirect carries a token: it goes from the command line,
		// which other programs can read for as long as the process runs.
		wipeCommandLineArgument ();
		openLaunchArgument (application, argument.text16 ());
	}
	wipeText (argument);
	SetForegroundWindow (frameWindow);
	if (application)
		application->shellActivated ();
}

void MsEventHandler::cancelMode ()
{
	SendMessageW (frameWindow, WM_CANCELMODE, 0, 0);
}

// ---- Launch argument ------------------------------------------------------------------------------------

namespace {

// The blank after the program's name (quoted or not), where the argument
// part begins; npos when there is none.
size_t argumentBlank (std::u16string_view line)
{
	if (!line.empty () && line[0] == u'"')
	{
		size_t closing = line.find (u'"', 1);
		if (closing == std::u16string_view::npos)
			return std::u16string_view::npos;
		return line.find (u' ', closing);
	}
	return line.find (u' ');
}

} // namespace

bool splitCommandLineArgument (const char16* commandLine, String& out)
{
	// Read in place: the argument may carry a token, and a copy would go back
	// to the heap unwiped.
	std::u16string_view line = commandLine ? commandLine : u"";
	size_t blank = argumentBlank (line);
	if (blank == std::u16string_view::npos || blank == 0)
		return false;
	size_t first = blank + 1;
	size_t last = line.size ();
	while (first < last && isSpace (line[first]))
		first++;
	while (last > first && isSpace (line[last - 1]))
		last--;
	out.assign (line.data () + first, static_cast<int32> (last - first));
	return !out.isEmpty ();
}

bool getCommandLineArgument (String& out)
{
	return splitCommandLineArgument (asChar16 (GetCommandLineW ()), out);
}

void wipeCommandLineArgument ()
{
	char16* line = asChar16 (GetCommandLineW ());
	if (!line)
		return;
	std::u16string_view text (line);
	size_t blank = argumentBlank (text);
	if (blank != std::u16string_view::npos)
		wipeMemory (line + blank, (text.size () - blank) * sizeof (char16));
}

void setHandOverPatience (UINT milliseconds)
{
	handOverPatience = milliseconds > 0 && milliseconds < kHandOverTimeout ? milliseconds : kHandOverTimeout;
}

UINT getHandOverPatience ()
{
	return handOverPatience;
}

namespace {

// This process's program file; empty when it cannot be told.
std::u16string ownImagePath ()
{
	std::u16string path (kImagePathSize, u'\0');
	DWORD length = GetModuleFileNameW (nullptr, asWCHAR (path.data ()), kImagePathSize);
	if (length == 0 || length >= kImagePathSize)
		return {};
	path.resize (length);
	return path;
}

// Another process's program file; empty when it cannot be told.
std::u16string processImagePath (DWORD processId)
{
	HANDLE process = OpenProcess (PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
	if (!process)
		return {};
	std::u16string path (kImagePathSize, u'\0');
	DWORD length = kImagePathSize;
	bool found = QueryFullProcessImageNameW (process, 0, asWCHAR (path.data ()), &length) && length < kImagePathSize;
	CloseHandle (process);
	if (!found)
		return {};
	path.resize (length);
	return path;
}

// Windows paths name the same file in any case.
bool samePathText (std::u16string a, std::u16string b)
{
	if (a.size () != b.size ())
		return false;
	CharUpperBuffW (asWCHAR (a.data ()), static_cast<DWORD> (a.size ()));
	CharUpperBuffW (asWCHAR (b.data ()), static_cast<DWORD> (b.size ()));
	return a == b;
}

// Whether two files hold the same bytes; false when either cannot be read.
bool sameContent (const std::u16string& first, const std::u16string& second)
{
	HANDLE files[2] = {};
	const std::u16string* paths[2] = {&first, &second};
	LARGE_INTEGER sizes[2] = {};
	bool open = true;
	for (int i = 0; i < 2; i++)
	{
		// A running program's file is open for reading by its process.
		files[i] = openFileForReading (paths[i]->c_str (), ReadAccess::data, FILE_FLAG_SEQUENTIAL_SCAN);
		open = open && files[i] != INVALID_HANDLE_VALUE && GetFileSizeEx (files[i], &sizes[i]);
	}
	bool same = open && sizes[0].QuadPart == sizes[1].QuadPart;
	constexpr DWORD kChunk = 1 << 16;
	std::vector<uint8> bytes[2] = {std::vector<uint8> (kChunk), std::vector<uint8> (kChunk)};
	for (LONGLONG left = sizes[0].QuadPart; same && left > 0;)
	{
		DWORD wanted = left < kChunk ? static_cast<DWORD> (left) : kChunk;
		DWORD read[2] = {};
		same = ReadFile (files[0], bytes[0].data (), wanted, &read[0], nullptr) &&
		       ReadFile (files[1], bytes[1].data (), wanted, &read[1], nullptr) && read[0] == wanted &&
		       read[1] == wanted && memcmp (bytes[0].data (), bytes[1].data (), wanted) == 0;
		left -= wanted;
	}
	for (HANDLE file : files)
		if (file && file != INVALID_HANDLE_VALUE)
			CloseHandle (file);
	return same;
}

} // namespace

bool runsThisProgram (HWND window)
{
	DWORD processId = 0;
	if (!window || !GetWindowThreadProcessId (window, &processId) || processId == 0)
		return false;
	if (processId == GetCurrentProcessId ())
		return true;
	std::u16string own = ownImagePath ();
	std::u16string other = processImagePath (processId);
	if (own.empty () || other.empty ())
		return false;
	return samePathText (own, other) || sameContent (own, other);
}

bool handOverArgument (HWND running, const String& argument)
{
	if (argument.isEmpty () || static_cast<DWORD> (argument.length ()) > kLaunchArgumentLimit)
		return false;
	// The argument may be a login code: it goes to this program alone.
	if (!runsThisProgram (running))
		return false;
	// The receiver takes it only until a fifth of the wait is left: its
	// answer must reach this process before it stops waiting, or both would
	// do the work.
	UINT patience = handOverPatience;
	HandOverHeader header {GetTickCount () + patience - patience / 5, 0};
	size_t textBytes = static_cast<size_t> (argument.length ()) * sizeof (char16);
	std::vector<uint8> payload (sizeof (header) + textBytes);
	memcpy (payload.data (), &header, sizeof (header));
	memcpy (payload.data () + sizeof (header), argument.text16 (), textBytes);
	COPYDATASTRUCT data {};
	data.dwData = kHandOverTag;
	data.cbData = static_cast<DWORD> (payload.size ());
	data.lpData = payload.data ();
	DWORD_PTR taken = 0;
	// The receiver brings its window to the front (after a browser login
	// above all); Windows lets it only when the process the user works in,
	// this one, passes its right on.
	DWORD receiver = 0;
	if (GetWindowThreadProcessId (running, &receiver) && receiver != 0)
		AllowSetForegroundWindow (receiver);
	// A hung instance is not waited for: this process does the work then.
	bool answered = SendMessageTimeoutW (running, WM_COPYDATA, 0, reinterpret_cast<LPARAM> (&data), SMTO_ABORTIFHUNG,
	                                     patience, &taken) != 0;
	// A login redirect carries a token.
	wipeMemory (payload.data (), payload.size ());
	return answered && taken == static_cast<DWORD_PTR> (kHandOverTaken);
}

void openLaunchArgument (UApplication* application, const char16* text)
{
	if (!text || !*text)
		return;
	// The quotes go first: the long form of a quoted text is never found.
	std::u16string argument;
	argument.reserve (std::char_traits<char16>::length (text));
	for (const char16* c = text; *c; c++)
		if (*c != u'"')
			argument += *c;
	char16 longForm[kLongPathSize] = {};
	DWORD length = GetLongPathNameW (asWCHAR (argument.c_str ()), asWCHAR (longForm), kLongPathSize);
	// A longer form than the buffer holds was not written: keep the text.
	if (length > 0 && length < kLongPathSize)
		argument = longForm;
	if (!application)
		return;
	FNPath* path = new FNPath (argument.c_str (), FPath::kFile);
	// A login redirect carries a token: the working copies go wiped.
	wipeMemory (argument.data (), argument.capacity () * sizeof (char16));
	wipeMemory (longForm, sizeof (longForm));
	application->openDocument (path, 0);
	path->release ();
}

// ---- Frame window -------------------------------------------------------------------------------------------

void showFrameWindow ()
{
	if (startupMode != 0 || !frameWindow)
		return;
	if (gApplication)
		SetWindowTextW (frameWindow, asWCHAR (gApplication->getTitle ().text16 ()));
	bool maximized = true;
	FAttributes frame;
	if (loadAttributesFromXmlFile (kFrameFile, kFrameRoot, &frame))
		maximized = frame.getInt64 (kMaximized) != 0;
	ShowWindow (frameWindow, maximized ? SW_SHOWMAXIMIZED : SW_SHOW);
	UpdateWindow (frameWindow);
}

void setApplicationActive (bool active)
{
	if (!gController || gController->isActive () == active)
		return;
	if (gDesktop)
	{
		UWindow* activeWindow = gDesktop->getActiveWindow ();
		for (UWindow* window : gDesktop->collectWindows (UWindow::kFloating))
		{
			if (!active)
			{
				if (window->isVisible ())
				{
					window->hide ();
					window->setIntAttribute ("RestoreVisible", 1);
				}
			}
			else if (!window->isVisible ())
			{
				bool free = !(window->getStyle () & UWindow::kOwnedFloating) || !window->getOwner () ||
				            window->getOwner () == activeWindow;
				if (free && window->getIntAttribute ("RestoreVisible") > 0)
				{
					window->removeAttribute ("RestoreVisible");
					window->show ();
				}
			}
		}
	}
	gController->setActive (active);
}

void trackPointerLeave ()
{
	// A drag owns the pointer: leaving is the drop targets' business then.
	if (UDragPack::currentPack)
		return;
	POINT where {};
	GetCursorPos (&where);
	if (where.x == lastPointerPosition.x && where.y == lastPointerPosition.y)
		return;
	lastPointerPosition = Point (where.x, where.y);
	if (!gDesktop)
		return;
	UWindow* window = gDesktop->getMouseWindow ();
	if (!window || window == gDesktop->getCaptureWindow () || !window->getNativeHandle ())
		return;
	HWND native = window->getNativeHandle ();
	HWND under = WindowFromPoint (where);
	if (under == native || IsChild (native, under))
		return;
	POINT local = where;
	ScreenToClient (native, &local);
	window->onMouse (UWindow::kMouseLeft, Point (local.x, local.y), 0, 0);
}

namespace {

void createMdiClient (HWND frame)
{
	CLIENTCREATESTRUCT clientInfo {nullptr, 0};
	mdiClientWindow = CreateWindowExW (WS_EX_CLIENTEDGE, asWCHAR (u"MDICLIENT"), nullptr, 0x52300001, 0, 0, 0, 0, frame,
	                                   reinterpret_cast<HMENU> (1), instanceHandle, &clientInfo);
}

// Opens the next argument a second start handed over. Its parameters are
// not read: any process may post the message, and a global atom it named
// would be opened unchecked.
void handleLaunchArgument ()
{
	if (handedOverArguments.empty ())
		return;
	std::u16string argument = std::move (handedOverArguments.front ());
	handedOverArguments.pop_front ();
	if (argument.empty ())
		return;
	bringFrameToFront ();
	openLaunchArgument (gApplication, argument.c_str ());
	wipeMemory (argument.data (), argument.capacity () * sizeof (char16));
}

// A second start's argument: taken at once and opened from the queue, so
// that the sender is answered before the (maybe long) opening begins.
bool takeHandedOverArgument (const COPYDATASTRUCT* data)
{
	if (!data || data->dwData != kHandOverTag || !data->lpData || data->cbData < sizeof (HandOverHeader))
		return false;
	// An instance that is ending opens nothing more: the sender does its work itself.
	if (handOversClosed || (gController && gController->isQuitting ()))
		return false;
	DWORD textBytes = data->cbData - sizeof (HandOverHeader);
	if (textBytes % sizeof (char16) != 0 || textBytes / sizeof (char16) > kLaunchArgumentLimit)
		return false;
	HandOverHeader header {};
	memcpy (&header, data->lpData, sizeof (header));
	// Past its deadline the sender has stopped waiting and does the work
	// itself (a copy the system delivers late, once this thread is free
	// again): taking it too would do that work twice.
	if (static_cast<int32> (GetTickCount () - header.takeBy) > 0)
		return false;
	std::u16string argument (textBytes / sizeof (char16), u'\0');
	memcpy (argument.data (), static_cast<const uint8*> (data->lpData) + sizeof (header), textBytes);
	argument.erase (std::find (argument.begin (), argument.end (), u'\0'), argument.end ());
	if (argument.empty ())
		return false;
	handedOverArguments.push_back (std::move (argument));
	if (PostMessageW (frameWindow, kLaunchArgumentMessage, 0, 0))
		return true;
	std::u16string& refused = handedOverArguments.back ();
	wipeMemory (refused.data (), refused.capacity () * sizeof (char16));
	handedOverArguments.pop_back ();
	return false;
}

void handleActivateApp (HWND window, WPARAM wParam)
{
	if (gController && gController->isQuitting ())
		return;
	bool active = wParam != 0 && !IsIconic (frameWindow);
	setApplicationActive (active);
	if (!IsWindowEnabled (window))
		return;
	SendMessageW (window, WM_NCACTIVATE, active, 0);
	if (active && startupMode == 0 && gDesktop)
	{
		UWindow* document = gDesktop->findWindowByType (UWindow::kDocument);
		if (document && document != gDesktop->getActiveWindow ())
			document->activate ();
	}
}

// Owner-drawn menu items carry their bitmap as item data; anything else is
// left to the default procedure.
UBitmap* menuItemBitmap (UINT type, ULONG_PTR data)
{
	if (type != ODT_MENU || !data)
		return nullptr;
	CmObject* object = reinterpret_cast<CmObject*> (data);
	return object->isKindOf (UBitmap::classID ()) ? static_cast<UBitmap*> (object) : nullptr;
}

bool measureMenuItem (MEASUREITEMSTRUCT* item)
{
	UBitmap* bitmap = item ? menuItemBitmap (item->CtlType, item->itemData) : nullptr;
	if (!bitmap)
		return false;
	item->itemWidth = UINT (bitmap->getWidth ());
	item->itemHeight = UINT (bitmap->getHeight ());
	return true;
}

void drawMenuItem (const DRAWITEMSTRUCT* item)
{
	UBitmap* bitmap = item ? menuItemBitmap (item->CtlType, item->itemData) : nullptr;
	if (!bitmap)
		return;
	const RECT& area = item->rcItem;
	URect itemRect (area.left, area.top, area.right, area.bottom);
	UScreen screen (item->hDC, itemRect);
	int32 width = bitmap->getWidth ();
	int32 height = bitmap->getHeight ();
	int32 left = area.left + (area.right - area.left - width) / 2;
	int32 top = area.top + (area.bottom - area.top - height) / 2;
	bool grey = (item->itemState & (ODS_GRAYED | ODS_DISABLED)) != 0;
	screen.drawBitmapRect (bitmap, URect (0, 0, width, height), URect (left, top, left + width, top + height),
	                       grey ? 5 : 0);
}

} // namespace

void takeNoMoreHandOvers ()
{
	handOversClosed = true;
}

void openArgumentsLeft ()
{
	while (!handedOverArguments.empty ())
		handleLaunchArgument ();
}

LRESULT CALLBACK frameWindowProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	if (handleKeyMessage (window, message, wParam, lParam))
		return 0;
	switch (message)
	{
		case WM_CREATE:
			createMdiClient (window);
			break;
		case WM_DESTROY:
			RevokeDragDrop (window);
			if (startupMode != 3)
				PostQuitMessage (0);
			break;
		case WM_SIZE:
			if (gController && !gController->isActive () && GetForegroundWindow () == window)
				setApplicationActive (true);
			break;
		case WM_CLOSE:
			if (startupMode != 3 && gController)
				gController->quit (nullptr);
			return 1;
		case WM_QUERYENDSESSION:
			if (startupMode != 3 && gController)
				return gController->quit (nullptr) ? 1 : 0;
			return 1;
		case WM_SETTINGCHANGE:
		case WM_FONTCHANGE:
		case WM_NCDESTROY:
			return 0;
		case WM_ACTIVATEAPP:
			handleActivateApp (window, wParam);
			break;
		case WM_NCACTIVATE:
			if (wParam == 0 && IsWindowEnabled (window) && gController && gController->isActive () &&
			    !(gDesktop && gDesktop->isInModalState ()))
				return 1;
			break;
		case WM_TIMER:
			if (wParam == kFrameTimerID)
			{
				trackPointerLeave ();
				if (gController)
					gController->onIdle (false);
			}
			break;
		case WM_ENTERMENULOOP:
		case WM_EXITMENULOOP:
			if (gController)
				gController->setInMenu (message == WM_ENTERMENULOOP);
			break;
		case WM_SETCURSOR:
			if (LOWORD (lParam) == HTCLIENT)
			{
				if (gDesktop)
					gDesktop->refreshCursor ();
				return 1;
			}
			break;
		case WM_COMMAND:
			if (UMenuBar* bar = gController ? gController->getMenuBar () : nullptr)
				bar->onCommand (0, LOWORD (wParam));
			break;
		case WM_MENUSELECT:
			if (UMenuBar* bar = gController ? gController->getMenuBar () : nullptr)
				if (HIWORD (wParam) & MF_POPUP)
					if (HMENU opening = GetSubMenu (reinterpret_cast<HMENU> (lParam), LOWORD (wParam)))
						bar->onMenuOpen (opening);
			break;
		case WM_SYSCOLORCHANGE:
		{
			HBRUSH face = CreateSolidBrush (GetSysColor (COLOR_BTNFACE));
			auto old = reinterpret_cast<HBRUSH> (SetClassLongPtrW (window, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR> (face)));
			if (old)
				DeleteObject (old);
			systemColorsChanged ();
			break;
		}
		case WM_MEASUREITEM:
			if (measureMenuItem (reinterpret_cast<MEASUREITEMSTRUCT*> (lParam)))
				return 1;
			break;
		case WM_DRAWITEM:
			drawMenuItem (reinterpret_cast<const DRAWITEMSTRUCT*> (lParam));
			break;
		case kLaunchArgumentMessage:
			handleLaunchArgument ();
			return 0;
		case WM_COPYDATA:
			return takeHandedOverArgument (reinterpret_cast<const COPYDATASTRUCT*> (lParam)) ? kHandOverTaken : 0;
		case kInstanceQueryMessage:
			return kInstanceSignature;
	}
	return DefFrameProcW (window, mdiClientWindow, message, wParam, lParam);
}
