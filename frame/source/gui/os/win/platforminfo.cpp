/*
 * Answers questions about the machine, such as its monitors, window borders, names and Windows
 * version, and copies parts of the screen. Monitor queries go through a table of USER32 functions
 * looked up on first use; if one is missing, a single made-up monitor covering the primary screen
 * answers instead. Queries by index first bring the shared monitor list in line with the current
 * count, then turn the index into a handle and ask for its details. The version index is worked
 * out once and kept.
 */
#include "gui/os/win/platforminfo.h"

#include "base/fgeometry.h"
#include "base/fstring.h"
#include "base/fwidechar.h"
#include "gui/os/win/igraphics.h"
#include "gui/os/win/modalscope.h"
#include "gui/os/win/mseventhandler.h"
#include "gui/os/win/platformglobals.h"

#include <windows.h>

#include <algorithm>

constinit const FUID IPlatformInfo::iid (0x7C41D2A9, 0x35E84F06, 0xA1B3C85D, 0x62F09E14);

namespace {

// The multiple-monitor functions of USER32, taken by name once; all or none.
struct MonitorFunctions
{
	int (WINAPI* getSystemMetrics) (int) = nullptr;
	HMONITOR (WINAPI* monitorFromWindow) (HWND, DWORD) = nullptr;
	HMONITOR (WINAPI* monitorFromRect) (LPCRECT, DWORD) = nullptr;
	HMONITOR (WINAPI* monitorFromPoint) (POINT, DWORD) = nullptr;
	BOOL (WINAPI* enumDisplayMonitors) (HDC, LPCRECT, MONITORENUMPROC, LPARAM) = nullptr;
	BOOL (WINAPI* enumDisplayDevices) (LPCWSTR, DWORD, PDISPLAY_DEVICEW, DWORD) = nullptr;
	BOOL (WINAPI* getMonitorInfo) (HMONITOR, LPMONITORINFO) = nullptr;
	// Set once a lookup was tried, even a failed one, so that it is not repeated at each query.
	bool loaded = false;
};

MonitorFunctions monitorFunctions;

// Stores null when the module or the function is missing, and answers false so that a chain of
// calls stops there.
template <typename Function>
bool take (HMODULE module, const char8* name, Function& function)
{
	function = module ? reinterpret_cast<Function> (GetProcAddress (module, name)) : nullptr;
	return function != nullptr;
}

// The table, or null when the single-monitor fall-back answers instead.
const MonitorFunctions* monitorTable ()
{
	MonitorFunctions& f = monitorFunctions;
	if (!f.loaded)
		PlatformInfo::loadMonitorFunctions ();
	// This function is looked up last and a failed lookup clears the table, so one pointer speaks
	// for all of them.
	return f.getMonitorInfo ? &f : nullptr;
}

// The fall-back's one monitor: the handle value Windows itself uses then.
const HMONITOR kFallbackMonitor = reinterpret_cast<HMONITOR> (static_cast<uintptr_t> (0x12340042));

RECT screenRect ()
{
	return RECT {0, 0, GetSystemMetrics (SM_CXSCREEN), GetSystemMetrics (SM_CYSCREEN)};
}

// The fall-back's answer for a point or window query.
HMONITOR fallbackMonitor (bool onScreen, DWORD flags)
{
	// The one monitor is both the primary and the nearest. Only a query with MONITOR_DEFAULTTONULL
	// for something off the screen gets null.
	return onScreen || flags == MONITOR_DEFAULTTOPRIMARY || flags == MONITOR_DEFAULTTONEAREST ? kFallbackMonitor
	                                                                                         : nullptr;
}

BOOL CALLBACK appendMonitor (HMONITOR monitor, HDC, LPRECT, LPARAM)
{
	monitorList.add (monitor);
	// TRUE keeps the enumeration going to the next monitor.
	return TRUE;
}

// The kept list follows the monitor count: rebuilt whenever the count changed.
void refreshMonitors (int32 count)
{
	if (monitorList.getCount () == count)
		return;
	// The callback only appends, so the old handles have to go first.
	monitorList.removeAll ();
	if (const MonitorFunctions* f = monitorTable ())
		f->enumDisplayMonitors (nullptr, nullptr, appendMonitor, 0);
	else
		monitorList.add (kFallbackMonitor);
}

bool monitorInfo (int32 index, MONITORINFO& info)
{
	// Checked against the list itself, because the enumeration may deliver fewer monitors than the
	// count promised.
	if (index < 0 || index >= monitorList.getCount ())
		return false;
	// GetMonitorInfo fails unless the size is set beforehand. This size is the plain structure
	// without the device name.
	info.cbSize = sizeof (MONITORINFO);
	return PlatformInfo::getMonitorInfo (monitorList.at (index), info);
}

// The release names, by version index; the last one is for releases not known.
constexpr const char8* kVersionTexts[10] = {" 95", " NT 3", " NT 4", " 98", " ME", " 2000", " XP", " Vista", " 7", ""};

} // namespace

// Turns the numbers Windows reports into an index for kVersionTexts. NT 5.1 gives 6, which is XP,
// and 4.10 of the older family gives 3, which is 98. NT 6.2 and 10.0 are not in the table and give
// 9, the empty text.
int32 PlatformInfo::versionIndexOf (uint32 platform, uint32 major, uint32 minor)
{
	if (platform == VER_PLATFORM_WIN32_WINDOWS && major == 4)
	{
		switch (minor)
		{
		case 0: return 0;
		case 10: return 3;
		case 90: return 4;
		default: return 9;
		}
	}
	if (platform != VER_PLATFORM_WIN32_NT)
		return 9;
	switch (major)
	{
	case 3: return 1;
	case 4: return 2;
	case 5: return minor == 0 ? 5 : minor == 1 ? 6 : 9;
	case 6: return minor == 0 ? 7 : minor == 1 ? 8 : 9;
	default: return 9;
	}
}

namespace {

bool readVersion (OSVERSIONINFOW& version)
{
	version = {};
	// The call fails unless the structure states its own size. From Windows 8.1 on it reports the
	// release the program's manifest declares support for, so the numbers can be lower than the
	// real ones.
	version.dwOSVersionInfoSize = sizeof (OSVERSIONINFOW);
	return GetVersionExW (&version) != FALSE;
}

// Both names fit a buffer of 256 characters; a failure leaves name alone.
bool assignName (String& name, BOOL (*query) (LPWSTR, LPDWORD))
{
	char16 buffer[256] = {0};
	// Goes in as the room in characters, including the closing zero.
	DWORD size = 256;
	if (!query (asWCHAR (buffer), &size))
		return false;
	name = buffer;
	return true;
}

} // namespace

IPlatformInfo* PlatformInfo::instance ()
{
	// Created at the first call and not deleted, so it can still be used while static objects are
	// destroyed. Callers get the pointer without a reference added for them.
	static PlatformInfo* info = new PlatformInfo;
	return info;
}

tresult PlatformInfo::queryInterface (const uint8* iid, void** obj)
{
	if (IPlatformInfo::iid == iid)
	{
		*obj = static_cast<IPlatformInfo*> (this);
		addRef ();
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

bool PlatformInfo::loadMonitorFunctions ()
{
	// Filled locally and published as a whole at the end, so the shared table does not hold a
	// partial set.
	MonitorFunctions f;
	f.loaded = true;
	// This adds no reference to the module, so there is nothing to free afterwards.
	HMODULE user = GetModuleHandleW (asWCHAR (u"USER32"));
	// The older Windows family has only the narrow form of the monitor information.
	OSVERSIONINFOW version;
	// A version that cannot be read counts as NT, which selects the wide form.
	bool nt = !readVersion (version) || version.dwPlatformId == VER_PLATFORM_WIN32_NT;
	bool all = take (user, "GetSystemMetrics", f.getSystemMetrics) && take (user, "MonitorFromWindow", f.monitorFromWindow)
	           && take (user, "MonitorFromRect", f.monitorFromRect) && take (user, "MonitorFromPoint", f.monitorFromPoint)
	           && take (user, "EnumDisplayMonitors", f.enumDisplayMonitors)
	           && take (user, "EnumDisplayDevicesW", f.enumDisplayDevices)
	           && take (user, nt ? "GetMonitorInfoW" : "GetMonitorInfoA", f.getMonitorInfo);
	// Drops whatever was found before the first failure but keeps loaded set, so monitorTable
	// answers null from now on without another lookup.
	if (!all)
		f = MonitorFunctions {.loaded = true};
	monitorFunctions = f;
	// The list may hold handles from before this lookup; emptied, it is filled again by the next
	// query by index.
	monitorList.removeAll ();
	return all;
}

HMONITOR PlatformInfo::monitorFromPoint (POINT point, DWORD flags)
{
	if (const MonitorFunctions* f = monitorTable ())
		return f->monitorFromPoint (point, flags);
	RECT screen = screenRect ();
	// Right and bottom lie outside the screen: with a width of 1920, x = 1919 is on it and x =
	// 1920 is not.
	bool onScreen = point.x >= screen.left && point.x < screen.right && point.y >= screen.top && point.y < screen.bottom;
	return fallbackMonitor (onScreen, flags);
}

HMONITOR PlatformInfo::monitorFromWindow (HWND window, DWORD flags)
{
	if (const MonitorFunctions* f = monitorTable ())
		return f->monitorFromWindow (window, flags);
	RECT screen = screenRect (), area {};
	// Any overlap counts, mere touching does not: a window whose right edge is at 0 is off the
	// screen. So is a null window or one whose rectangle cannot be read.
	bool onScreen = window && GetWindowRect (window, &area) && area.left < screen.right && area.right > screen.left
	                && area.top < screen.bottom && area.bottom > screen.top;
	return fallbackMonitor (onScreen, flags);
}

// The caller sets info.cbSize beforehand, both for Windows and for the fall-back, which reads it
// to learn which structure it was given.
bool PlatformInfo::getMonitorInfo (HMONITOR monitor, MONITORINFO& info)
{
	if (const MonitorFunctions* f = monitorTable ())
		return f->getMonitorInfo (monitor, &info) != FALSE;
	if (monitor != kFallbackMonitor)
		return false;
	info.rcMonitor = screenRect ();
	SystemParametersInfoW (SPI_GETWORKAREA, 0, &info.rcWork, 0);
	info.dwFlags = MONITORINFOF_PRIMARY;
	// The larger size says that the caller passed a MONITORINFOEXW; only then is there a device
	// name to write and the cast valid. The copy takes 8 characters, the closing zero included.
	if (info.cbSize >= sizeof (MONITORINFOEXW))
	{
		char16* device = asChar16 (static_cast<MONITORINFOEXW&> (info).szDevice);
		const char16 name[] = u"DISPLAY";
		std::copy (name, name + sizeof name / sizeof name[0], device);
	}
	return true;
}

int32 PlatformInfo::getMonitorCount ()
{
	const MonitorFunctions* f = monitorTable ();
	int32 count = f ? f->getSystemMetrics (SM_CMONITORS) : 1;
	// A count of zero is raised to one, so callers can rely on at least one monitor.
	return count > 0 ? count : 1;
}

int32 PlatformInfo::getPrimaryMonitorIndex ()
{
	int32 count = getMonitorCount ();
	refreshMonitors (count);
	// A single monitor is the primary one, so there is no need to ask.
	if (count < 2)
		return 0;
	for (int32 i = 0; i < monitorList.getCount (); i++)
	{
		MONITORINFO info {};
		if (monitorInfo (i, info) && (info.dwFlags & MONITORINFOF_PRIMARY))
			return i;
	}
	// No monitor was marked as primary, so the first one stands in.
	return 0;
}

// The rectangle is in virtual screen coordinates, which are negative left of or above the primary
// monitor. For an index outside the list the answer is false and rect stays as it was.
bool PlatformInfo::getMonitorRect (int32 index, bool workArea, Rect& rect)
{
	refreshMonitors (getMonitorCount ());
	MONITORINFO info {};
	if (!monitorInfo (index, info))
		return false;
	const RECT& r = workArea ? info.rcWork : info.rcMonitor;
	rect = Rect (r.left, r.top, r.right, r.bottom);
	return true;
}

bool PlatformInfo::getScreenRect (Rect& rect)
{
	if (getMonitorCount () > 1)
	{
		// The origin can be negative. With a second monitor of 1920 pixels directly left of an
		// equally wide primary one, x is -1920 and the width 3840, so the right edge is at 1920.
		int32 x = GetSystemMetrics (SM_XVIRTUALSCREEN);
		int32 y = GetSystemMetrics (SM_YVIRTUALSCREEN);
		rect = Rect (x, y, x + GetSystemMetrics (SM_CXVIRTUALSCREEN), y + GetSystemMetrics (SM_CYVIRTUALSCREEN));
	}
	else
		rect = Rect (0, 0, GetSystemMetrics (SM_CXSCREEN), GetSystemMetrics (SM_CYSCREEN));
	return true;
}

bool PlatformInfo::getDesktopRect (Rect& rect)
{
	RECT client;
	// The frame window's client area serves as the desktop when it can be read in startup mode 0;
	// otherwise the whole screen does.
	if (getStartupMode () == 0 && frameWindow && GetClientRect (frameWindow, &client))
	{
		// GetClientRect answers relative to the window, so both corners are moved to screen
		// coordinates.
		POINT topLeft {client.left, client.top};
		POINT bottomRight {client.right, client.bottom};
		ClientToScreen (frameWindow, &topLeft);
		ClientToScreen (frameWindow, &bottomRight);
		rect = Rect (topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
		return true;
	}
	return getScreenRect (rect);
}

// The result is four widths, not an area: left, top, right and bottom. With a frame of 4, an edge
// of 2 and a caption of 23, the sides and the bottom are 6 and the top is 29. Without the frame
// bit, or for a type outside 0 to 3, the answer is false and borders is not touched.
bool PlatformInfo::getWindowBorders (int32 windowType, uint8 style, Rect& borders)
{
	constexpr uint8 kFrameStyle = 0x80;
	if (!(style & kFrameStyle) || windowType < 0 || windowType > 3)
		return false;
	// Documents and dialogs have the raised edge, panels and popups the thin border.
	bool edge = windowType == 0 || windowType == 2;
	int32 side = GetSystemMetrics (SM_CXFRAME) + GetSystemMetrics (edge ? SM_CXEDGE : SM_CXBORDER);
	int32 bottom = GetSystemMetrics (SM_CYFRAME) + GetSystemMetrics (edge ? SM_CYEDGE : SM_CYBORDER);
	borders = Rect (side, bottom + GetSystemMetrics (SM_CYCAPTION), side, bottom);
	return true;
}

// A selector of zero or more gets 32 without asking the device; a negative one measures the
// screen, with 0 when there is no device context.
int32 PlatformInfo::getScreenDepth (int32 selector)
{
	if (selector >= 0)
		return 32;
	HDC screen = GetDC (nullptr);
	int32 depth = screen ? GetDeviceCaps (screen, BITSPIXEL) : 0;
	if (screen)
		ReleaseDC (nullptr, screen);
	return depth;
}

bool PlatformInfo::getUserName (String& name)
{
	return assignName (name, GetUserNameW);
}

bool PlatformInfo::getComputerName (String& name)
{
	return assignName (name, GetComputerNameW);
}

bool PlatformInfo::getPlatformName (String& name)
{
	name = "Win32";
	return true;
}

int32 PlatformInfo::getWindowsVersionIndex ()
{
	static int32 index = 9;
	static bool known = false;
	if (!known)
	{
		OSVERSIONINFOW version;
		index = readVersion (version)
		            ? versionIndexOf (version.dwPlatformId, version.dwMajorVersion, version.dwMinorVersion)
		            : 9;
		// Set after a failed reading too, so the index 9 is then kept for the rest of the run.
		known = true;
	}
	return index;
}

bool PlatformInfo::getSystemName (String& name)
{
	name = "Windows";
	// The index is within 0 to 9 and so fits the ten texts. Index 8 gives "Windows 7", index 9
	// plain "Windows".
	name.append (kVersionTexts[getWindowsVersionIndex ()]);
	return true;
}

bool PlatformInfo::getSystemVersion (uint32& major, uint32& minor, uint32& build)
{
	OSVERSIONINFOW version;
	readVersion (version);
	major = version.dwMajorVersion;
	minor = version.dwMinorVersion;
	build = version.dwBuildNumber;
	return true;
}

// Call this right after the failing function, since other Windows calls in between can replace the
// thread's error code.
void PlatformInfo::showLastError ()
{
	LPWSTR text = nullptr;
	// With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is where the
	// call stores the address of the text it allocated.
	DWORD length = FormatMessageW (FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr,
	                               GetLastError (), 0, reinterpret_cast<LPWSTR> (&text), 0, nullptr);
	if (length > 0 && text)
	{
		HWND owner = nullptr;
		getDialogOwner (owner);
		ModalScope scope (owner);
		MessageBoxW (owner, text, asWCHAR (u"Error"), MB_ICONEXCLAMATION);
	}
	// The text was allocated by FormatMessageW, and LocalFree is the matching way to free it.
	if (text)
		LocalFree (text);
}

// Tries the engine's own screen copy first and falls back to GDI. An empty area, a missing factory
// or one without the native interface gives null.
IPlatformBitmap* PlatformInfo::captureScreen (IBitmapFactory* factory, const Rect& area)
{
	int32 width = area.right - area.left;
	int32 height = area.bottom - area.top;
	if (width <= 0 || height <= 0 || !factory)
		return nullptr;
	INativeBitmapFactory* native = nullptr;
	if (factory->queryInterface (INativeBitmapFactory::iid, reinterpret_cast<void**> (&native)) != kResultOk || !native)
		return nullptr;
	// The engine takes position and size here, not two corners.
	const double rect[4] = {double (area.left), double (area.top), double (width), double (height)};
	IPlatformBitmap* bitmap = native->createBitmapFromScreen (rect);
	if (!bitmap)
	{
		// The engine cannot copy the screen itself: copy it through a bitmap of ours.
		HDC screen = GetDC (nullptr);
		// Each step depends on the one before, so a failure leaves the later handles null and the
		// clean-up below frees just what exists.
		HDC dc = screen ? CreateCompatibleDC (screen) : nullptr;
		HBITMAP copy = dc ? CreateCompatibleBitmap (screen, width, height) : nullptr;
		if (copy)
		{
			HGDIOBJ old = SelectObject (dc, copy);
			BOOL copied = BitBlt (dc, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
			// A bitmap still selected into a device context cannot be deleted or reliably used
			// elsewhere, so the old one goes back before the copy is handed on.
			SelectObject (dc, old);
			if (copied)
				bitmap = native->createBitmapFromHandle (copy);
			DeleteObject (copy);
		}
		if (dc)
			DeleteDC (dc);
		if (screen)
			ReleaseDC (nullptr, screen);
	}
	native->release ();
	return bitmap;
}
