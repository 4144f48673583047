/*
 * Picks a panel's background colour and keeps a full-screen window on one monitor. The full-screen
 * window starts with the desktop's rect and is then placed by moveToMonitor, which the move by
 * point also uses. Its mouse and key handlers first check whether the window closes itself, and
 * otherwise pass the event to UWindow.
 */
#include "gui/app/udocwindow.h"

#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/draw/uscheme.h"

namespace {

// The style bits a full-screen window drops: resizable, title bar and frame.
constexpr uint32 kFullScreenDroppedStyle = 0xC1;
constexpr int32 kPanelBackground = 19;
constexpr uint8 kFullScreenEscapeKey = 6;
constexpr uint16 kFullScreenRightButton = 4;

URect desktopRect ()
{
	return gDesktop ? gDesktop->getRect () : URect ();
}

} // namespace

UColor UPanel::getBackgroundColor () const
{
	if (hasWindowFlag (kBackgroundSet))
		return UWindow::getBackgroundColor ();
	if (UScheme* s = getScheme ())
		return s->getBrush (kPanelBackground).getColor ();
	return UColor ();
}

UFullScreenWindow::UFullScreenWindow (int32 windowStyle, int32 monitorIndex)
: UWindow (desktopRect (), static_cast<int32> (static_cast<uint32> (windowStyle) & ~kFullScreenDroppedStyle), "FullScreen")
{
	moveToMonitor (monitorIndex < 0 ? 0 : monitorIndex);
}

bool UFullScreenWindow::moveToMonitor (int32 index)
{
	URect area;
	if (index < 0 || !gDesktop || !gDesktop->getMonitorRect (index, area, false))
		return false;
	// Stored only once the rect is known, so a failed move keeps the old index.
	monitor = index;
	return setFrame (area, true);
}

bool UFullScreenWindow::moveToMonitorAt (const UPoint& where)
{
	// Without a desktop, or with the point outside all monitors, monitor 0 is taken.
	int32 index = gDesktop ? gDesktop->getMonitorIndex (where) : -1;
	return moveToMonitor (index < 0 ? 0 : index);
}

bool UFullScreenWindow::mouseDown (const UPoint& where)
{
	// The button state comes from gController; without it a right click goes to UWindow.
	if (closesItself () && gController && (gController->getMouseButtons () & kFullScreenRightButton))
		return close ();
	return UWindow::mouseDown (where);
}

bool UFullScreenWindow::onKeyDown (const UKeyCode& key)
{
	if (closesItself () && key.virtualKey == kFullScreenEscapeKey)
		return close ();
	return UWindow::onKeyDown (key);
}
