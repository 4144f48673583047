/*
 * Connects a UScrollBar's value to a native scroll bar in both directions. Value changes reach
 * valueChanged and are written to the control by updateScrollInfo; scroll codes reach scroll,
 * which works out a new position and sets it on the value. The scrolling flag marks a running
 * gesture and separates the two paths, and the holding window hears by message when a gesture
 * starts and ends.
 */
#include "gui/os/win/msscrollbar.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/controls/uscrollbar.h"

#include <cstdint>
#include <new>

MetaClass MsScrollBar::metaClass ("MsScrollBar", nullptr, nullptr, &MsControl::metaClass);

MsScrollBar::MsScrollBar (UScrollBar* owner, const URect& frame, HWND parent)
: MsControl (owner, u"SCROLLBAR", owner->getStyle () != 0 ? SBS_VERT : SBS_HORZ, frame, parent, WS_EX_NOPARENTNOTIFY)
{}

UScrollBar* MsScrollBar::getScrollBar () const
{
	return owner && owner->isKindOf ("UScrollBar") ? static_cast<UScrollBar*> (owner) : nullptr;
}

void MsScrollBar::valueChanged (UValue* /*value*/)
{
	if (!scrolling)
		updateScrollInfo ();
}

void MsScrollBar::updateScrollInfo ()
{
	UScrollBar* bar = getScrollBar ();
	if (!bar)
		return;
	UValue* value = bar->getValue ();
	int32 minimum = value->getMinValue ();
	int32 maximum = value->getMaxValue ();
	int32 page = bar->getPageSize ();
	SCROLLINFO info {};
	info.cbSize = sizeof (info);
	info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
	info.nMin = minimum;
	// Windows lets the thumb reach nMax - nPage + 1 at most, so the page is added here. With a
	// range of 0 to 100 and a page of 10, nMax is 109 and the last position is 109 - 10 + 1 = 100.
	info.nMax = maximum - 1 + page;
	info.nPage = static_cast<UINT> (page);
	info.nPos = value->getIntValue ();
	SetScrollInfo (window, SB_CTL, &info, TRUE);
	if (scrolling)
		return;
	// Widened to 64 bits because the distance between two int32 limits can overflow int32.
	if (static_cast<int64> (maximum) - minimum < 1)
		EnableScrollBar (window, SB_CTL, ESB_DISABLE_BOTH);
	else
	{
		EnableScrollBar (window, SB_CTL, ESB_ENABLE_BOTH);
		EnableWindow (window, TRUE);
	}
}

void MsScrollBar::tellWindow (const char8* messageID)
{
	UWindow* holder = owner ? owner->getWindow () : nullptr;
	FMessage* message = holder ? new (std::nothrow) FMessage (messageID) : nullptr;
	if (!message)
		return;
	holder->handleMessage (message);
	message->release ();
}

bool MsScrollBar::scroll (int32 code)
{
	UScrollBar* bar = getScrollBar ();
	if (!bar || !bar->getWindow ())
		return false;
	// What the window does with the messages may release the bar.
	TRefHolder<UControl> keep (owner);
	if (!scrolling)
	{
		// Sent before the flag is set, as "ScrollDone" is sent after it is cleared, so a value
		// change made while handling either message still moves the bar.
		tellWindow (bar->getStyle () != 0 ? "VerticalScroll" : "HorizontalScroll");
		scrolling = true;
	}
	UValue* value = bar->getValue ();
	int32 current = value->getIntValue ();
	int64 next = current;
	switch (code)
	{
		case SB_LINEUP: next = int64 (current) - bar->getLineSize (); break;
		case SB_LINEDOWN: next = int64 (current) + bar->getLineSize (); break;
		case SB_PAGEUP: next = int64 (current) - bar->getScrollStep (); break;
		case SB_PAGEDOWN: next = int64 (current) + bar->getScrollStep (); break;
		case SB_THUMBPOSITION:
		case SB_THUMBTRACK:
		{
			SCROLLINFO info {};
			info.cbSize = sizeof (info);
			// Asks for the full 32-bit drag position; the scroll message itself carries only 16
			// bits of it.
			info.fMask = SIF_TRACKPOS;
			if (GetScrollInfo (window, SB_CTL, &info))
				next = info.nTrackPos;
			break;
		}
		case SB_TOP: next = value->getMinValue (); break;
		case SB_BOTTOM: next = value->getMaxValue (); break;
		case SB_ENDSCROLL:
			scrolling = false;
			tellWindow ("ScrollDone");
			return true;
		default: break;
	}
	int32 wanted = static_cast<int32> (next < INT32_MIN ? INT32_MIN : (next > INT32_MAX ? INT32_MAX : next));
	int32 constrained = value->constrainValue (wanted);
	if (constrained != current)
	{
		value->setIntAndEdit (constrained);
		// Called directly because valueChanged leaves the bar alone while scrolling is set.
		updateScrollInfo ();
	}
	return true;
}
