/*
 * Shows a short text in a small popup centred on the monitor under the mouse and returns at once,
 * without running a loop. A duration above 0 makes it close by itself.
 */
#include "gui/app/upopupwindow.h"

#include "gui/app/udesktop.h"
#include "gui/controls/ulabel.h"
#include "gui/draw/uscheme.h"

#include <new>

namespace {

constexpr int32 kMessageFont = 8;
constexpr int32 kMessageTextColor = 13;
constexpr int32 kMessageBackground = 12;
constexpr int32 kMarginX = 5;
constexpr int32 kMarginY = 2;

} // namespace

UPopupWindow* UPopupWindow::showPopupMessage (const char8* text, int32 durationMs)
{
	if (gDesktop)
	{
		// Popups already open are closed first, so messages do not pile up.
		ViewClassFilter popups ("UPopupWindow");
		gDesktop->closeWindows (popups);
	}
	ULabel* label = new (std::nothrow) ULabel (URect (0, 0, 10, 10), text, 0, ULabel::kAutoWidth | ULabel::kAutoHeight);
	if (!label)
		return nullptr;
	UScheme* scheme = UScheme::currentOrDefault ();
	UFont font (scheme ? scheme->getFont (kMessageFont) : UFont ());
	if (!schemeColours)
		font.setColor (popupTextColour);
	else if (scheme)
		font.setColor (scheme->getStandardColor (kMessageTextColor));
	label->setFont (font);

	URect rect (label->getFrame ());
	// Negative insets enlarge: a label of 60 by 14 becomes 70 by 18, and the popup takes the same
	// size.
	rect.rect.inset (-kMarginX, -kMarginY);
	rect.rect.moveTo (Point (0, 0));
	label->setFrame (rect, false);
	if (gDesktop)
	{
		UPoint centre;
		gDesktop->getMonitorCenterAtMouse (centre);
		rect.rect.moveTo (Point (centre.point.x - rect.rect.getWidth () / 2, centre.point.y - rect.rect.getHeight () / 2));
	}

	int32 style = durationMs <= 0 ? kFrame : (kFrame | kNoActivate);
	UPopupWindow* popup = new (std::nothrow) UPopupWindow (rect, style, nullptr);
	if (!popup)
	{
		// No popup took the label over, so it is released here.
		label->release ();
		return nullptr;
	}
	if (!schemeColours)
		popup->setBackgroundColor (UBrush (popupBackgroundColour));
	else if (scheme)
		popup->setBackgroundColor (scheme->getBrush (kMessageBackground));
	popup->addView (label);
	popup->show ();
	// With this flag, losing activation closes the popup.
	popup->setWindowFlag (kRunningPopup, true);
	if (durationMs > 0)
		popup->setAutoClose (durationMs);
	return popup;
}
