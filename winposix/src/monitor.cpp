// The monitors, the screen they make, and the system parameters.

#include "gdi_surface.h"
#include "paint_dc.h"
#include "utf.h"
#include "window.h"

#include "winposix/testing.h"
#include "winposix/windisplay.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>

namespace winposix {

namespace {

// Guards the configuration; taken inside the window system's lock, never around it.
std::mutex& monitorLock ()
{
	// Never deleted, so code that runs during static destruction can still lock it. It is not
	// recursive: helpers that expect it held must not take it again.
	static auto* m = new std::mutex;
	return *m;
}

std::vector<testing::MonitorSetup>& monitors ()
{
	// One primary monitor whose work area stops 40 rows above the bottom. The list is never empty,
	// which virtualScreenRect and clampToMonitors rely on.
	static auto* list = new std::vector<testing::MonitorSetup> {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true}};
	return *list;
}

bool screenSaverActive = true;  // under the monitor lock

constexpr uintptr_t firstHandle = 0x40010;

// A handle encodes a position in the list, 4 apart: index 2 gives 0x40018. After setMonitors an
// old handle means whatever monitor now has that position, or none.
HMONITOR handleOf (size_t index) { return reinterpret_cast<HMONITOR> (firstHandle + 4 * index); }

// Under the monitor lock. The index behind a handle, or -1.
int indexOf (HMONITOR monitor)
{
	uintptr_t value = reinterpret_cast<uintptr_t> (monitor);
	// Rejects values between two handles, such as 0x40012, which leaves a remainder of 2.
	if (value < firstHandle || (value - firstHandle) % 4)
		return -1;
	size_t index = (value - firstHandle) / 4;
	return index < monitors ().size () ? static_cast<int> (index) : -1;
}

// Under the monitor lock. setMonitors admits only lists with exactly one primary.
size_t primaryIndex ()
{
	auto& list = monitors ();
	for (size_t i = 0; i < list.size (); i++)
		if (list[i].primary)
			return i;
	return 0;
}

// The distance from a point to a rectangle (0 inside), squared.
long long distance (POINT p, const RECT& r)
{
	// Right and bottom are exclusive, so the last column is right - 1: x = 1920 against a right
	// edge of 1920 is at distance 1, not 0.
	long long dx = p.x < r.left ? r.left - p.x : p.x >= r.right ? p.x - (r.right - 1) : 0;
	long long dy = p.y < r.top ? r.top - p.y : p.y >= r.bottom ? p.y - (r.bottom - 1) : 0;
	return dx * dx + dy * dy;
}

HMONITOR byFlags (DWORD flags, POINT from)
{
	auto& list = monitors ();
	// The flags are compared as whole values, so anything but these two constants gives null.
	if (flags == MONITOR_DEFAULTTOPRIMARY)
		return handleOf (primaryIndex ());
	if (flags != MONITOR_DEFAULTTONEAREST)
		return nullptr;
	// The strict comparison keeps the earlier monitor when two are equally near.
	size_t best = 0;
	for (size_t i = 1; i < list.size (); i++)
		if (distance (from, list[i].rect) < distance (from, list[best].rect))
			best = i;
	return handleOf (best);
}

HMONITOR fromRect (const RECT& r, DWORD flags)
{
	std::lock_guard<std::mutex> guard (monitorLock ());
	auto& list = monitors ();
	long long most = 0;
	int found = -1;
	for (size_t i = 0; i < list.size (); i++)
	{
		RECT in = rectIntersection (r, list[i].rect);
		// Widened before multiplying, so the area of a very large rectangle does not overflow 32
		// bits.
		long long area = rectEmpty (in) ? 0 : static_cast<long long> (width (in)) * height (in);
		// The largest overlap wins and a tie stays with the earlier monitor. With monitors meeting
		// at x = 1920, a rectangle from 1800 to 2100 has 120 columns on the first and 180 on the
		// second, so the second is found.
		if (area > most)
		{
			most = area;
			found = static_cast<int> (i);
		}
	}
	if (found >= 0)
		return handleOf (static_cast<size_t> (found));
	// An empty rectangle counts by its corner.
	if (rectEmpty (r))
		for (size_t i = 0; i < list.size (); i++)
			if (distance ({r.left, r.top}, list[i].rect) == 0)
				return handleOf (i);
	// Nothing overlaps, so the flags decide, and nearness is measured from the rectangle's centre.
	return byFlags (flags, {r.left + width (r) / 2, r.top + height (r) / 2});
}

void copyName (WCHAR* out, size_t size, const std::u16string& text)
{
	// Cuts the text to leave room for the terminator; size must be at least 1. What follows the
	// terminator is left as it was.
	size_t n = std::min (text.size (), size - 1);
	memcpy (out, text.data (), n * sizeof (WCHAR));
	out[n] = 0;
}

// Names count from 1: index 0 is DISPLAY1.
std::u16string displayName (size_t index) { return u"\\\\.\\DISPLAY" + utf8ToUtf16 (std::to_string (index + 1)); }

} // namespace

RECT screenRect ()
{
	// This takes the monitor lock, so it must not be called with that lock held; holding the
	// window system's lock is fine.
	std::lock_guard<std::mutex> guard (monitorLock ());
	return monitors ()[primaryIndex ()].rect;
}

RECT workArea ()
{
	std::lock_guard<std::mutex> guard (monitorLock ());
	return monitors ()[primaryIndex ()].workArea;
}

RECT virtualScreenRect ()
{
	std::lock_guard<std::mutex> guard (monitorLock ());
	// Starts from a real monitor, not from zeros, and grows to enclose the rest. A second monitor
	// from x = -1280 beside the default one gives -1280 to 1920.
	RECT all = monitors ()[0].rect;
	for (const auto& m : monitors ())
		all = {std::min (all.left, m.rect.left), std::min (all.top, m.rect.top), std::max (all.right, m.rect.right),
		       std::max (all.bottom, m.rect.bottom)};
	return all;
}

int monitorCount ()
{
	std::lock_guard<std::mutex> guard (monitorLock ());
	return static_cast<int> (monitors ().size ());
}

POINT clampToMonitors (POINT p)
{
	std::lock_guard<std::mutex> guard (monitorLock ());
	const testing::MonitorSetup* nearest = nullptr;
	for (const auto& m : monitors ())
		if (!nearest || distance (p, m.rect) < distance (p, nearest->rect))
			nearest = &m;
	// Limits are the last pixel inside: x = 2000 beside a lone 1920-wide monitor becomes 1919.
	return {std::clamp (p.x, nearest->rect.left, nearest->rect.right - 1),
	        std::clamp (p.y, nearest->rect.top, nearest->rect.bottom - 1)};
}

} // namespace winposix

using namespace winposix;

HMONITOR MonitorFromRect (LPCRECT rect, DWORD flags)
{
	if (!rect)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return nullptr;
	}
	return fromRect (*rect, flags);
}

HMONITOR MonitorFromPoint (POINT point, DWORD flags)
{
	// A rectangle of one pixel, so a point inside a monitor overlaps it by an area of 1 and goes
	// through the same search.
	return fromRect ({point.x, point.y, point.x + 1, point.y + 1}, flags);
}

HMONITOR MonitorFromWindow (HWND window, DWORD flags)
{
	RECT r;
	{
		UserLock lock;
		Window* w = findWindow (window);
		if (!w)
			return nullptr;
		// The desktop counts as the primary monitor's rectangle. A minimized top-level window is
		// judged by its normal rectangle, the place it would be restored to.
		if (w->isDesktop ())
			r = screenRect ();
		else if (w->style & WS_MINIMIZE)
			r = w->isTopLevel () ? w->normalRect : screenWindowRect (w);
		else
			r = screenWindowRect (w);
	}
	return fromRect (r, flags);
}

BOOL GetMonitorInfoW (HMONITOR monitor, LPMONITORINFO info)
{
	// The size tells which structure the caller passed and must match one of the two exactly; the
	// device name is written only for the larger.
	if (!info || (info->cbSize != sizeof (MONITORINFO) && info->cbSize != sizeof (MONITORINFOEXW)))
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	std::lock_guard<std::mutex> guard (monitorLock ());
	int index = indexOf (monitor);
	if (index < 0)
	{
		SetLastError (ERROR_INVALID_HANDLE);
		return FALSE;
	}
	const testing::MonitorSetup& m = monitors ()[static_cast<size_t> (index)];
	info->rcMonitor = m.rect;
	info->rcWork = m.workArea;
	info->dwFlags = static_cast<size_t> (index) == primaryIndex () ? MONITORINFOF_PRIMARY : 0;
	if (info->cbSize == sizeof (MONITORINFOEXW))
		copyName (static_cast<MONITORINFOEXW*> (info)->szDevice, CCHDEVICENAME, displayName (static_cast<size_t> (index)));
	return TRUE;
}

BOOL GetMonitorInfoA (HMONITOR monitor, LPMONITORINFO info)
{
	if (!info || (info->cbSize != sizeof (MONITORINFO) && info->cbSize != sizeof (MONITORINFOEXA)))
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	// The wide structure is always the extended one, so the device name is there to be narrowed if
	// the caller wants it.
	MONITORINFOEXW wide {};
	wide.cbSize = sizeof (MONITORINFOEXW);
	if (!GetMonitorInfoW (monitor, &wide))
		return FALSE;
	info->rcMonitor = wide.rcMonitor;
	info->rcWork = wide.rcWork;
	info->dwFlags = wide.dwFlags;
	if (info->cbSize == sizeof (MONITORINFOEXA))
	{
		// Device names are ASCII.
		CHAR* out = static_cast<MONITORINFOEXA*> (info)->szDevice;
		for (size_t i = 0; i < CCHDEVICENAME; i++)
			out[i] = static_cast<CHAR> (wide.szDevice[i]);
		out[CCHDEVICENAME - 1] = 0;
	}
	return TRUE;
}

BOOL EnumDisplayMonitors (HDC, LPCRECT clip, MONITORENUMPROC callback, LPARAM data)
{
	if (!callback)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	std::vector<testing::MonitorSetup> list;
	{
		std::lock_guard<std::mutex> guard (monitorLock ());
		// The callback works from this copy with the lock released, so it can call
		// GetMonitorInfoW, which takes the same lock.
		list = monitors ();
	}
	for (size_t i = 0; i < list.size (); i++)
	{
		// With a clip rectangle the callback gets only the part of the monitor inside it, and
		// monitors wholly outside are skipped.
		RECT r = clip ? rectIntersection (*clip, list[i].rect) : list[i].rect;
		if (rectEmpty (r))
			continue;
		// A callback that returns FALSE ends the enumeration and makes the whole call return
		// FALSE.
		if (!callback (handleOf (i), nullptr, &r, data))
			return FALSE;
	}
	return TRUE;
}

BOOL EnumDisplayDevicesW (LPCWSTR device, DWORD index, PDISPLAY_DEVICEW info, DWORD)
{
	if (!info || info->cb < sizeof (DISPLAY_DEVICEW))
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	std::lock_guard<std::mutex> guard (monitorLock ());
	size_t count = monitors ().size ();
	// Without a device name the index picks the adapter; with one, the name picks it and only
	// index 0 is valid.
	size_t display = index;
	if (device)
	{
		// The one monitor of a display.
		display = count;
		// A name that matches no display leaves the value at count, which the test below takes as
		// not found.
		for (size_t i = 0; i < count; i++)
			if (displayName (i) == device)
				display = i;
		if (display == count || index != 0)
			return FALSE;
	}
	else if (display >= count)
		return FALSE;
	DWORD flags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | (display == primaryIndex () ? DISPLAY_DEVICE_PRIMARY_DEVICE : 0);
	std::u16string name = displayName (display);
	copyName (info->DeviceName, 32, device ? name + u"\\Monitor0" : name);
	copyName (info->DeviceString, 128, device ? u"Stand-in monitor" : u"Stand-in display adapter");
	copyName (info->DeviceID, 128, device ? u"MONITOR\\Default_Monitor" : u"PCI\\VEN_0000&DEV_0000");
	copyName (info->DeviceKey, 128, u"");
	info->StateFlags = flags;
	return TRUE;
}

BOOL SystemParametersInfoW (UINT action, UINT uiParam, PVOID pvParam, UINT winIni)
{
	// A case that succeeds returns from inside the switch; a null buffer or an unknown action
	// breaks out to the shared error at the end.
	switch (action)
	{
	case SPI_GETWORKAREA:
		if (!pvParam)
			break;
		*static_cast<RECT*> (pvParam) = workArea ();
		return TRUE;
	case SPI_GETSCREENSAVEACTIVE:
		if (!pvParam)
			break;
	{
		std::lock_guard<std::mutex> guard (monitorLock ());
		*static_cast<BOOL*> (pvParam) = screenSaverActive ? TRUE : FALSE;
		return TRUE;
	}
	case SPI_SETSCREENSAVEACTIVE:
	{
		{
			// The inner scope drops the lock before the broadcast, because a window answering
			// WM_SETTINGCHANGE may ask for this very setting.
			std::lock_guard<std::mutex> guard (monitorLock ());
			screenSaverActive = uiParam != 0;
		}
		if (winIni & SPIF_SENDCHANGE)
			SendMessageW (HWND_BROADCAST, WM_SETTINGCHANGE, action, 0);
		return TRUE;
	}
	default: break;
	}
	SetLastError (ERROR_INVALID_PARAMETER);
	return FALSE;
}

namespace winposix::testing {

bool setMonitors (std::vector<MonitorSetup> list)
{
	// An empty list restores the default monitor.
	if (list.empty ())
		list = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true}};
	int primaries = 0;
	for (const MonitorSetup& m : list)
	{
		// The work area must equal its own intersection with the monitor, so it has to lie fully
		// inside: a bottom of 1100 on a 1080-high monitor is cut to 1080, differs and is refused.
		RECT work = rectIntersection (m.workArea, m.rect);
		if (rectEmpty (m.rect) || rectEmpty (work) || work.left != m.workArea.left || work.top != m.workArea.top ||
		    work.right != m.workArea.right || work.bottom != m.workArea.bottom)
			return false;
		if (m.primary)
		{
			primaries++;
			// The primary's top left corner is the origin of the screen, so other monitors may
			// have negative coordinates but this one may not.
			if (m.rect.left != 0 || m.rect.top != 0)
				return false;
		}
	}
	if (primaries != 1)
		return false;
	{
		std::lock_guard<std::mutex> guard (monitorLock ());
		// Replaced only after every check has passed, so a refused list leaves the old
		// configuration whole.
		monitors () = std::move (list);
	}
	// The primary monitor alone, not the union of all; it starts at 0, 0.
	RECT screen = screenRect ();
	setScreenSize (screen.right - screen.left, screen.bottom - screen.top);
	{
		// The window system's lock comes first, and clampToMonitors then takes the monitor lock
		// inside it.
		UserLock lock;
		Window& d = desktop ();
		d.rect = d.client = d.normalRect = screen;
		resizeSurface (d);
		// The cursor may have been on a monitor that is gone, so it moves to the nearest pixel of
		// those that remain.
		cursorPosition () = clampToMonitors (cursorPosition ());
	}
	// The top-level windows learn of the change as on Windows. Posted, not
	// sent: the caller may be a thread that other windows' threads wait for.
	int32_t width = GetSystemMetrics (SM_CXSCREEN);
	int32_t height = GetSystemMetrics (SM_CYSCREEN);
	// The 32 is the colour depth in bits per pixel; the width goes in the low word and the height
	// in the high word.
	PostMessageW (HWND_BROADCAST, WM_DISPLAYCHANGE, 32, MAKELPARAM (width, height));
	return true;
}

} // namespace winposix::testing
