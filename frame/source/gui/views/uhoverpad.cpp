/*
 * Sets a control's value while the mouse is over its rectangle and puts it back to 0 afterwards.
 * One HoverHandler per window polls the mouse every 100 ms, writes hover and button bits into the
 * pads registered with it and starts their show or hide timers. The value itself changes when a
 * timer's message reaches the pad, or at once through reset. Pads enter the handler's list in
 * attachedToWindow and leave it in removedFromWindow, so a pad outside a window gets no polls.
 */
#include "gui/views/uhoverpad.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/utimer.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"

#include <new>
#include <vector>

MetaClass UHoverPad::metaClass ("UHoverPad", nullptr, nullptr, &UControl::metaClass);
MetaClass HoverHandler::metaClass ("HoverHandler", nullptr, nullptr, &CmObject::metaClass);

namespace {

constexpr int32 kDefaultShowDelay = 75;
constexpr int32 kDefaultHideDelay = 500;
constexpr int32 kPollInterval = 100;
// Pads without kHesitate or kPersist still go through a timer, so their value changes in a later
// message and not inside the poll.
constexpr int32 kImmediately = 1;

} // namespace

//------------------------------------------------------------------------------
// UHoverPad

UHoverPad::UHoverPad (const URect& frameRect, UValue* valueToUse, uint32 styleBits, int32 showAfter, int32 hideAfter,
                      int32 settingValue)
: UControl (frameRect, nullptr, valueToUse, static_cast<int32> (styleBits))
, showDelay (showAfter > 0 ? showAfter : kDefaultShowDelay)
, hideDelay (hideAfter > 0 ? hideAfter : kDefaultHideDelay)
, setting (settingValue)
{
}

UHoverPad::UHoverPad (const UHoverPad& other)
: UControl (other)
, showDelay (other.showDelay)
, hideDelay (other.hideDelay)
, setting (other.setting)
, hoverState (other.hoverState)
, lastPosition (other.lastPosition)
{
	// A copy's timers would be the original's, which stops them; it starts
	// its own when the mouse comes.
}

UHoverPad::~UHoverPad ()
{
	dropTimer (showTimer);
	dropTimer (hideTimer);
}

CmObject* UHoverPad::clone ()
{
	return new (std::nothrow) UHoverPad (*this);
}

bool UHoverPad::setMouseOver (bool state)
{
	hoverState = state ? (hoverState | kMouseOver) : (hoverState & ~kMouseOver);
	return state;
}

void UHoverPad::setButtonDown (bool state)
{
	hoverState = state ? (hoverState | kButtonDown) : (hoverState & ~kButtonDown);
}

// The poll asks this both ways: a pad under the mouse starts a show timer only when it is false, a
// pad the mouse left starts hiding only when it is true. The value must not be null.
bool UHoverPad::isOnOrPending ()
{
	return value->getIntValue () != 0 || showTimer;
}

void UHoverPad::dropTimer (UTimer*& timer)
{
	if (!timer)
		return;
	UTimer* running = timer;
	timer = nullptr;
	running->stop ();
}

void UHoverPad::setValueAsEdit (int32 v)
{
	value->setIntAndEdit (v);
}

void UHoverPad::startShowTimer ()
{
	// A running timer is left alone, so repeated polls do not push the moment back.
	if (showTimer)
		return;
	// Without a modifier nothing starts, but a later poll that finds the mouse over the pad tries
	// again. No controller counts as no modifier.
	if ((style & kModified) && (!gController || gController->getModifiers () == 0))
		return;
	showTimer = new (std::nothrow) UTimer (this, kShowTag, (style & kHesitate) ? showDelay : kImmediately);
}

void UHoverPad::startHideTimer ()
{
	dropTimer (showTimer);
	if (!hideTimer)
		hideTimer = new (std::nothrow) UTimer (this, kHideTag, (style & kPersist) ? hideDelay : kImmediately);
}

void UHoverPad::reset ()
{
	dropTimer (showTimer);
	dropTimer (hideTimer);
	// Written only when needed: resetAll can run at every poll, and each write is an edit.
	if (value->getIntValue () != 0)
		setValueAsEdit (0);
}

// Checks the position again, since the mouse can leave between polls: with the default 75 ms the
// timer can fire before the next poll, up to 100 ms away, would cancel it.
void UHoverPad::showTimerFired ()
{
	// Dropped first, or isOnOrPending would stay true and no later poll could start a new show
	// after a miss.
	dropTimer (showTimer);
	bool inside = false;
	if (!isButtonDown ())
	{
		UPoint where;
		inside = getMousePosition (where) && getSizeRect ().rect.pointInside (where.point);
	}
	else
	{
		// The button holds the mouse elsewhere: the position the handler
		// stored last, in the parent's coordinates, against the frame.
		UPoint where (lastPosition);
		if (parent)
			parent->windowToLocal (where);
		inside = frame.rect.pointInside (where.point);
	}
	if (inside)
		setValueAsEdit (setting);
}

void UHoverPad::hideTimerFired ()
{
	dropTimer (hideTimer);
	setValueAsEdit (0);
}

int32 UHoverPad::handleMessage (FMessage* message)
{
	if (!message)
		return 0;
	if (message->isMessage ("Wheel"))
		return 0;
	if (message->isMessage ("Timer"))
	{
		CmObject* timer = message->getObject ("Timer");
		if (timer && timer->isKindOf ("UTimer"))
		{
			// Either handler may end the pad's last reference holder's
			// interest; the pad stays for the rest of the turn.
			addRef ();
			// Compared by identity, so a late message from a timer already dropped matches neither
			// field and changes nothing.
			if (timer == showTimer)
				showTimerFired ();
			else if (timer == hideTimer)
				hideTimerFired ();
			release ();
		}
		return 1;
	}
	return UControl::handleMessage (message);
}

bool UHoverPad::passToSubviews (bool state)
{
	if (!state)
		reset ();
	return UControl::passToSubviews (state);
}

bool UHoverPad::attachedToWindow (UView* parentView)
{
	if (HoverHandler* handler = HoverHandler::forWindow (parentView ? parentView->getWindow () : getWindow ()))
		handler->addPad (this);
	return UControl::attachedToWindow (parentView);
}

bool UHoverPad::removedFromWindow (UView* parentView)
{
	UWindow* window = parentView ? parentView->getWindow () : getWindow ();
	// Looked up directly, as forWindow would make a handler just to take a pad out of it.
	if (window && window->getAttributes ())
		if (CmObject* stored = window->getAttributes ()->getObjectOfClass ("HoverHandler", "HoverHandler"))
		{
			// Without kOffOnRemove a value that is on stays on, because the hide timer is dropped
			// below.
			if ((style & kOffOnRemove) && value->getIntValue () != 0)
				setValueAsEdit (0);
			static_cast<HoverHandler*> (stored)->removePad (this);
		}
	// No timer outlives the window the pad was in.
	dropTimer (showTimer);
	dropTimer (hideTimer);
	return UControl::removedFromWindow (parentView);
}

//------------------------------------------------------------------------------
// HoverHandler

HoverHandler::HoverHandler (UWindow* windowToWatch)
: window (windowToWatch)
, pollTimer (new (std::nothrow) UTimer (this, 0, kPollInterval))
{
}

HoverHandler::~HoverHandler ()
{
	if (pollTimer)
		pollTimer->stop ();
}

HoverHandler* HoverHandler::forWindow (UWindow* window)
{
	if (!window)
		return nullptr;
	if (window->getAttributes ())
		if (CmObject* stored = window->getAttributes ()->getObjectOfClass ("HoverHandler", "HoverHandler"))
			return static_cast<HoverHandler*> (stored);
	auto* handler = new (std::nothrow) HoverHandler (window);
	if (!handler)
		return nullptr;
	if (!window->useAttributes ().setObject ("HoverHandler", handler, FSortedAttributeTable::kAdopt))
	{
		handler->release ();
		return nullptr;
	}
	return handler;
}

void HoverHandler::addPad (UHoverPad* pad)
{
	if (!pad)
		return;
	for (int32 i = 0; i < pads.getCount (); i++)
		if (pads.at (i) == pad)
			return;
	pads.add (pad);
}

void HoverHandler::removePad (UHoverPad* pad)
{
	for (int32 i = 0; i < pads.getCount (); i++)
		if (pads.at (i) == pad)
		{
			pads.removeAt (i);
			return;
		}
}

int32 HoverHandler::handleMessage (FMessage* message)
{
	if (message && message->isMessage ("Timer"))
	{
		poll ();
		return 1;
	}
	return CmObject::handleMessage (message);
}

namespace {

// The pads of one turn, each held: setting a value may run any code,
// including code that takes a pad out of its window.
class HeldPads
{
public:
	explicit HeldPads (const CmArray& from)
	{
		pads.reserve (static_cast<size_t> (from.getCount ()));
		for (int32 i = 0; i < from.getCount (); i++)
		{
			auto* pad = static_cast<UHoverPad*> (from.at (i));
			pad->addRef ();
			pads.push_back (pad);
		}
	}
	~HeldPads ()
	{
		for (UHoverPad* pad : pads)
			pad->release ();
	}
	HeldPads (const HeldPads&) = delete;
	HeldPads& operator= (const HeldPads&) = delete;

	std::vector<UHoverPad*> pads;
};

} // namespace

void HoverHandler::resetAll ()
{
	HeldPads held (pads);
	for (UHoverPad* pad : held.pads)
		pad->reset ();
	// The next poll that gets through must work out the hover bits again even if the mouse has not
	// moved; reset leaves those bits alone.
	positionKnown = false;
}

// The checks at the top either reset all pads or return and leave values and timers as they stand.
// After them come three passes: hover bits, then show timers for pads under the mouse, then hide
// timers for the rest.
void HoverHandler::poll ()
{
	if (!window)
		return;
	if (window->getWindowType () == 8 || window->isMinimized ())
	{
		resetAll ();
		return;
	}
	// Typing in a field leaves the pads as they are.
	if (gDesktop)
		if (UView* edit = gDesktop->getActiveTextField (); edit && edit->isKindOf ("UTextEdit"))
			return;
	// An inactive document window: its pads stay off until it is active.
	if (window->getWindowType () == UWindow::kDocument && gDesktop && gDesktop->getActiveWindow () != window)
	{
		resetAll ();
		return;
	}
	if (UController::getBusyWindow ())
		return;
	if (gController && !gController->isActive ())
	{
		resetAll ();
		return;
	}

	uint16 buttons = window->getMouseButtons ();
	UPoint where;
	if (buttons == 0)
	{
		// Outside the window the pads go to 0 at once, without the kPersist delay.
		if (!window->getMousePosition (where) || !window->isInside (where))
		{
			resetAll ();
			return;
		}
	}
	else
	{
		// With a button held the position comes from the controller in screen coordinates, and a
		// position outside the window does not reset the pads.
		if (!gController)
			return;
		where = UPoint (gController->getMousePosition ());
		window->screenToLocal (where);
	}
	HeldPads held (pads);
	if (buttons != 0 || !positionKnown || where.point != lastPosition.point)
	{
		lastPosition = where;
		positionKnown = true;
		for (UHoverPad* pad : held.pads)
		{
			pad->setLastPosition (where);
			UPoint local (where);
			pad->windowToLocal (local);
			pad->setMouseOver (pad->getSizeRect ().rect.pointInside (local.point));
			pad->setButtonDown (buttons != 0);
		}
	}
	// Also with the mouse still: a modifier pressed since, or a pad whose
	// value went off under the mouse, turns it on.
	std::vector<UValue*> hovered;
	for (UHoverPad* pad : held.pads)
		if (pad->isMouseOver ())
		{
			if (!pad->isOnOrPending ())
				pad->startShowTimer ();
			hovered.push_back (pad->getValue ());
		}
	for (UHoverPad* pad : held.pads)
		if (!pad->isMouseOver ())
		{
			// Two pads may share one value: with the mouse over the first, the second sees it on
			// too and would switch it off.
			bool shared = false;
			for (UValue* v : hovered)
				shared = shared || v == pad->getValue ();
			if (!shared && pad->isOnOrPending ())
				pad->startHideTimer ();
		}
}
