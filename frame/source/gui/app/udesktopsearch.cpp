// The desktop's window searches and its monitor and screen queries.

#include "gui/app/udesktop.h"

#include "collect/cmcontainer.h"
#include "gui/app/uwindow.h"
#include "gui/app/uwindowfilter.h"
#include "gui/draw/ugeometry.h"
#include "gui/os/win/mseventhandler.h"
#include "gui/os/win/platforminfo.h"

namespace {

// The frame passed to window kind 0 when asking for the frame insets: every
// frame and title bit of a document window.
constexpr uint8 kMaxClientStyle = 0xFD;
// An application area that meets the primary monitor in a strip narrower than
// this is not worth keeping: the primary monitor is taken whole.
constexpr int32 kMinClientStrip = 100;

} // namespace

//------------------------------------------------------------------------------
// Window search
//------------------------------------------------------------------------------
UWindow* UDesktop::findWindow (WindowFilter& filter) const
{
	// Entries are asked in getWindow order and the first accepted one wins, so that order decides
	// which of several matches is returned. An index may yield null, which is skipped before the
	// filter sees it.
	for (int32 i = 0; i < countWindows (); i++)
		if (UWindow* window = getWindow (i); window && filter.accept (window))
			return window;
	return nullptr;
}

// True only when this call put something into the list; what the list held before does not count.
// A window that the filter accepts but list.add refuses is not counted either.
bool UDesktop::collectWindows (WindowFilter& filter, CmContainer& list) const
{
	bool added = false;
	for (int32 i = 0; i < countWindows (); i++)
		if (UWindow* window = getWindow (i); window && filter.accept (window) && list.add (window))
			added = true;
	return added;
}

UWindow* UDesktop::findWindowByType (int32 type) const
{
	WindowTypeFilter filter (type);
	return findWindow (filter);
}

// Gives the matches in window order, and an empty vector when no window has the type.
std::vector<UWindow*> UDesktop::collectWindows (int32 type) const
{
	std::vector<UWindow*> found;
	WindowTypeFilter filter (type);
	for (int32 i = 0; i < countWindows (); i++)
		if (UWindow* window = getWindow (i); window && filter.accept (window))
			found.push_back (window);
	return found;
}

bool UDesktop::isFrontWindowOfType (UWindow* window) const
{
	// In front means first in the search order among windows of the same type, not among all
	// windows. With document A, panel P and document B at indexes 0, 1 and 2, the answer is true
	// for A and P and false for B.
	return window && findWindowByType (window->getWindowType ()) == window;
}

UWindow* UDesktop::findWindowByController (IController* controller) const
{
	WindowControllerFilter filter (controller);
	return findWindow (filter);
}

UWindow* UDesktop::findWindowByName (const char8* name) const
{
	ViewNameFilter filter (name);
	return findWindow (filter);
}

bool UDesktop::collectWindowsByClass (const char8* className, CmContainer& list) const
{
	WindowClassFilter filter (className);
	return collectWindows (filter, list);
}

UWindow* UDesktop::findWindowByControllerClass (const char8* className) const
{
	WindowControllerClassFilter filter (className);
	return findWindow (filter);
}

bool UDesktop::collectWindowsByControllerClass (const char8* className, CmContainer& list) const
{
	WindowControllerClassFilter filter (className);
	return collectWindows (filter, list);
}

UWindow* UDesktop::findWindowByNameAndModel (const char8* keyName, CmObject* model) const
{
	WindowKeyNameFilter name (keyName);
	WindowModelFilter shows (model);
	// The compound is given the addresses of the two filters, so they are declared before it and
	// stay alive until the search has returned. The other class and model searches follow the same
	// pattern.
	CompoundWindowFilter both;
	both.addFilter (&name);
	both.addFilter (&shows);
	return findWindow (both);
}

UWindow* UDesktop::findWindowByClassAndModel (const char8* className, CmObject* model) const
{
	WindowClassFilter ofClass (className);
	WindowModelFilter shows (model);
	CompoundWindowFilter both;
	both.addFilter (&ofClass);
	both.addFilter (&shows);
	return findWindow (both);
}

UWindow* UDesktop::findWindowByClassAndModels (const char8* className, CmContainer* models) const
{
	WindowClassFilter ofClass (className);
	WindowModelFilter shows (models);
	CompoundWindowFilter both;
	both.addFilter (&ofClass);
	both.addFilter (&shows);
	return findWindow (both);
}

bool UDesktop::collectWindowsByClassAndModel (const char8* className, CmContainer& list, CmObject* model) const
{
	WindowClassFilter ofClass (className);
	WindowModelFilter shows (model);
	CompoundWindowFilter both;
	both.addFilter (&ofClass);
	both.addFilter (&shows);
	return collectWindows (both, list);
}

bool UDesktop::collectWindowsByClassAndModels (const char8* className, CmContainer& list, CmContainer* models) const
{
	WindowClassFilter ofClass (className);
	WindowModelFilter shows (models);
	CompoundWindowFilter both;
	both.addFilter (&ofClass);
	both.addFilter (&shows);
	return collectWindows (both, list);
}

bool UDesktop::collectViewsByClass (const char8* className, CmContainer& list, bool deep) const
{
	bool added = false;
	for (int32 i = 0; i < countWindows (); i++)
		if (UWindow* window = getWindow (i))
		{
			// The growth of the list shows whether this window contributed. The count is taken
			// anew for each window: a list that goes from 3 to 5 entries sets the flag, and a
			// later window that adds nothing leaves it set.
			int32 before = list.getCount ();
			window->collectViewsOfClass (className, list, deep);
			if (list.getCount () > before)
				added = true;
		}
	return added;
}

//------------------------------------------------------------------------------
// Screen and monitors
//------------------------------------------------------------------------------
URect& UDesktop::getRect ()
{
	// The frame is read from the platform again on each call; without platform information it
	// keeps its last value. The size is the same extent moved to the origin: a frame from -1920 to
	// 1920 across gives a size from 0 to 3840.
	if (IPlatformInfo* info = PlatformInfo::instance ())
		info->getScreenRect (frame.rect);
	size.rect = Rect (0, 0, frame.rect.getWidth (), frame.rect.getHeight ());
	return frame;
}

int32 UDesktop::getMonitorCount () const
{
	IPlatformInfo* info = PlatformInfo::instance ();
	// Without platform information the desktop counts as one monitor with index 0. The primary
	// index and getMonitorRect fall back to match.
	return info ? info->getMonitorCount () : 1;
}

int32 UDesktop::getPrimaryMonitor () const
{
	IPlatformInfo* info = PlatformInfo::instance ();
	return info ? info->getPrimaryMonitorIndex () : 0;
}

bool UDesktop::getMonitorRect (int32 index, URect& rect, bool workArea) const
{
	// Refused before the fallback below, so the -1 of a failed getMonitorIndex can be passed
	// straight in and gives false.
	if (index < 0)
		return false;
	IPlatformInfo* info = PlatformInfo::instance ();
	if (!info)
	{
		// Here every index from 0 up gets the desktop frame, and workArea makes no difference.
		rect = frame;
		return true;
	}
	return info->getMonitorRect (index, workArea, rect.rect);
}

int32 UDesktop::getMonitorIndex (const UPoint& p) const
{
	int32 count = getMonitorCount ();
	for (int32 i = 0; i < count; i++)
	{
		// Tests the full monitor rect, not the work area, so a point over the task bar still finds
		// its monitor. A point in no monitor, such as in the gap beside a shorter one, ends in -1.
		URect monitor;
		if (getMonitorRect (i, monitor, false) && monitor.rect.pointInside (p.point))
			return i;
	}
	return -1;
}

bool UDesktop::moveRectOntoMonitor (const UPoint& where, URect& rect, int32 inset) const
{
	URect monitor;
	if (!getMonitorRect (getMonitorIndex (where), monitor, false))
		return false;
	monitor.rect.inset (inset);
	// A rect too big for the monitor stays where it is.
	rect.rect.moveInside (monitor.rect);
	// True says that a monitor was found, not that the rect had to move.
	return true;
}

URect& UDesktop::getApplicationArea () const
{
	// One object serves all callers and is overwritten by the next call, so copy the rect if it
	// must last.
	static URect area;
	IPlatformInfo* info = PlatformInfo::instance ();
	if (!info || !info->getDesktopRect (area.rect))
		area = frame;
	return area;
}

void UDesktop::getMonitorCenterAtMouse (UPoint& out) const
{
	if (getMonitorCount () <= 1)
	{
		getApplicationArea ().getCenter (out);
		return;
	}
	Point mouse;
	// Stays -1 when the mouse position can't be read; a mouse outside all monitors gives -1 too.
	// Both cases then use the primary monitor, and the application area if that has no rect.
	int32 index = -1;
	if (MsEventHandler::instance ()->getMousePosition (mouse))
		index = getMonitorIndex (UPoint (mouse));
	if (index < 0)
		index = getPrimaryMonitor ();
	URect monitor;
	if (getMonitorRect (index, monitor, false))
		monitor.getCenter (out);
	else
		getApplicationArea ().getCenter (out);
}

URect& UDesktop::getMaxClientArea () const
{
	static URect area;
	// Taken by value, because the clipping below must not change the shared area.
	Rect r = getApplicationArea ().rect;
	URect primary;
	if (getMonitorCount () >= 2 && getMonitorRect (getPrimaryMonitor (), primary, false))
	{
		Rect clipped = r;
		clipped.bound (primary.rect);
		// Only the width is tested. An application area from 0 to 1950 beside a primary monitor
		// starting at 1900 leaves a strip of 50, below 100, so the whole primary rect is used.
		r = clipped.getWidth () < kMinClientStrip ? primary.rect : clipped;
	}
	int32 width = r.getWidth ();
	int32 height = r.getHeight ();
	Rect insets;
	IPlatformInfo* info = PlatformInfo::instance ();
	if (info && info->getWindowBorders (UWindow::kDocument, kMaxClientStyle, insets))
	{
		// With 1920 by 1080 and insets of 8 left, 31 top, 8 right and 8 bottom, 1904 by 1041
		// remains. If the insets can't be had, the area is not reduced.
		width -= insets.left + insets.right;
		height -= insets.top + insets.bottom;
	}
	// Only the size is meaningful to callers: the position is dropped and the rect starts at the
	// origin.
	area.rect = Rect (0, 0, width, height);
	return area;
}
