/*
 * Fits a native text button to its title and lets Return or Enter trigger its value. The width
 * comes from the platform's preferred size and the scheme's minimum, and placeButtonWidth then
 * decides which edge stays put. applyFittedFrame passes the new frame through the parent if there
 * is one. The default-button flag and key code are only stored here, with the native control told
 * when the flag changes.
 */
#include "gui/controls/utextbutton.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "gui/app/iplatformcontrol.h"
#include "gui/app/uvalue.h"
#include "gui/draw/uscheme.h"

#include <algorithm>
#include <new>

MetaClass UTextButton::metaClass ("UTextButton", &createFObject<UTextButton>, nullptr, &UPlatformControl::metaClass);

namespace {

constexpr uint8 kKeyReturn = 4;
constexpr uint8 kKeyEnter = 19;
constexpr int32 kButtonHeightMetric = 1;
constexpr int32 kButtonWidthMetric = 2;
constexpr uint32 kPlacementBits = 0x500;

} // namespace

// Keeps the left or right edge when exactly that one is attached, and otherwise the centre: a
// frame from 10 to 110 with width 60 starts at (110 - 60 + 10) / 2 = 30 and ends at 90.
Rect placeButtonWidth (const Rect& frame, int32 width, uint32 attachment)
{
	Rect r (frame);
	switch (attachment & kPlacementBits)
	{
	case UView::kAttachLeft: r.right = r.left + width; break;
	case UView::kAttachRight: r.left = r.right - width; break;
	default:
		r.left = (frame.right - width + frame.left) / 2;
		r.right = r.left + width;
		break;
	}
	return r;
}

void applyFittedFrame (UView* view, const URect& newFrame)
{
	if (UView* parent = view->getParent ())
		parent->setSubviewFrame (view, newFrame, view->isVisible ());
	else
		view->setFrame (newFrame);
}

UTextButton::UTextButton (const URect& frame, UValue* value, const char8* title, int32 style)
: UPlatformControl (frame, title, value, style)
{
	setFocusable (true);
	// An empty frame asks for automatic size; without a title it stays empty.
	if (frame.rect.isEmpty ())
		sizeToSubviews (0, 0);
}

UTextButton::UTextButton ()
{
	setFocusable (true);
}

UTextButton::UTextButton (const UTextButton& other)
: UPlatformControl (other), defaultButton (other.defaultButton), keyCode (other.keyCode)
{}

UTextButton::~UTextButton () = default;

CmObject* UTextButton::clone ()
{
	return new (std::nothrow) UTextButton (*this);
}

int32 UTextButton::handleMessage (FMessage* message)
{
	// Returned as unhandled before the base class can see it.
	if (message->isMessage ("Wheel"))
		return 0;
	return UPlatformControl::handleMessage (message);
}

bool UTextButton::onKeyDown (const UKeyCode& key)
{
	if (handleScrollKey (key))
		return true;
	return UPlatformControl::onKeyDown (key);
}

bool UTextButton::handleScrollKey (const UKeyCode& key)
{
	// Without a value the key is left to the base class.
	if (!value || (key.virtualKey != kKeyReturn && key.virtualKey != kKeyEnter))
		return false;
	value->setIntAndEdit (value->getMaxValue ());
	return true;
}

void UTextButton::sizeToSubviews (int32 /*marginX*/, int32 /*marginY*/)
{
	if (name.isEmpty ())
		return;
	URect preferred (frame);
	// With no preferred size from the platform the frame stays as it is.
	if (!getPlatformButtonSize (this, preferred))
		return;
	UScheme* scheme = UScheme::currentOrDefault (getScheme ());
	int32 minWidth = scheme ? scheme->getMetric (kButtonWidthMetric) : 0;
	int32 minHeight = scheme ? scheme->getMetric (kButtonHeightMetric) : 0;
	// The width may shrink to the preferred size, but the height only grows. A frame of 100 by 18
	// with preferred width 70 and minimums 80 and 22 becomes 80 by 22.
	int32 w = std::max (preferred.rect.getWidth (), minWidth);
	int32 h = std::max (frame.rect.getHeight (), minHeight);
	URect r (frame);
	if (frame.rect.getWidth () != w)
		r.rect = placeButtonWidth (frame.rect, w, viewFlags);
	r.rect.bottom = r.rect.top + h;
	if (r.rect != frame.rect)
		applyFittedFrame (this, r);
}

void UTextButton::setDefault (bool state)
{
	// Stored first, so the flag is kept even while no native control exists.
	defaultButton = state;
	if (IPlatformControl* native = getNativeControl ())
		native->updateStyle ();
}

bool UTextButton::getKeyCode (UKeyCode& key) const
{
	// A code with all three fields 0 means no key, and the caller's key is left untouched.
	if (keyCode.character == 0 && keyCode.virtualKey == 0 && keyCode.modifiers == 0)
		return false;
	key = keyCode;
	return true;
}

bool UTextButton::setKeyCode (const UKeyCode& key)
{
	keyCode = key;
	return true;
}
