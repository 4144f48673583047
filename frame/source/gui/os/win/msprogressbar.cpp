/*
 * Shows a framework value in the Windows progress control. The range is fixed at 0 to 100, and
 * valueChanged scales the value into it; in marquee mode it ignores the number and moves the bar
 * one step per call. applyMarquee stores the owner's mode and matches the native style to it.
 */
#include "gui/os/win/msprogressbar.h"

#include "base/fclassregistry.h"
#include "gui/app/uvalue.h"
#include "gui/controls/uplatformprogressbar.h"

#include <windows.h>

#include <commctrl.h>

MetaClass MsProgressBar::metaClass ("MsProgressBar", nullptr, nullptr, &MsControl::metaClass);

MsProgressBar::MsProgressBar (UPlatformProgressBar* owner, const URect& frame, HWND parent)
: MsControl (owner, u"msctls_progress32", owner->isMarquee () ? PBS_MARQUEE : 0, frame, parent, WS_EX_NOPARENTNOTIFY)
{
	applyMarquee ();
	SendMessageW (window, PBM_SETRANGE, 0, MAKELPARAM (0, 100));
}

void MsProgressBar::applyMarquee ()
{
	marquee = static_cast<UPlatformProgressBar*> (owner)->isMarquee ();
	if (!window)
		return;
	DWORD style = static_cast<DWORD> (GetWindowLongW (window, GWL_STYLE));
	DWORD wanted = marquee ? (style | PBS_MARQUEE) : (style & ~static_cast<DWORD> (PBS_MARQUEE));
	if (wanted != style)
		SetWindowLongW (window, GWL_STYLE, static_cast<LONG> (wanted));
}

void MsProgressBar::updateStyle ()
{
	applyMarquee ();
}

void MsProgressBar::valueChanged (UValue* value)
{
	if (marquee)
	{
		SendMessageW (window, PBM_STEPIT, 0, 0);
		return;
	}
	if (!value)
		return;
	int32 minimum = value->getMinValue ();
	int32 maximum = value->getMaxValue ();
	// The 64-bit subtraction keeps wide ranges from overflowing, and equal limits give 0 instead
	// of a division by zero. With limits 20 and 70, the value 45 gives 0.5 and position 50.
	float position = maximum == minimum ? 0.f
	                                    : static_cast<float> (static_cast<int64> (value->getIntValue ()) - minimum)
	                                          / static_cast<float> (static_cast<int64> (maximum) - minimum);
	SendMessageW (window, PBM_SETPOS, static_cast<WPARAM> (static_cast<int32> (position * 100.f + 0.5f)), 0);
}
