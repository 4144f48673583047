/*
 * Draws the box of a check box or radio button from one bitmap of six stacked frames and leaves
 * the rest to UCheckBoxBase. drawBox asks getFrameIndex for the frame of the current state, then
 * copies that slice to the view's left edge. UBitmapRadioButton differs by a flag and its clone,
 * so drawing and bitmap counting are shared.
 */
#include "gui/controls/ubitmapcheckbox.h"

#include "gui/app/uvalue.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/udrawport.h"

#include <new>

namespace {

constexpr int32 kFrameCount = 6;

} // namespace

UBitmapCheckBox::UBitmapCheckBox (const URect& frameRect, UValue* newValue, const char8* title, UBitmap* newBitmap)
: UCheckBoxBase (frameRect, newValue, title), bitmap (newBitmap)
{
	if (bitmap)
		bitmap->addRef ();
	sizeToSubviews (0, 0);
}

UBitmapCheckBox::UBitmapCheckBox (const UBitmapCheckBox& other) : UCheckBoxBase (other), bitmap (other.bitmap)
{
	if (bitmap)
		bitmap->addRef ();
}

UBitmapCheckBox::~UBitmapCheckBox ()
{
	if (bitmap)
		bitmap->release ();
}

CmObject* UBitmapCheckBox::clone ()
{
	return new (std::nothrow) UBitmapCheckBox (*this);
}

int32 UBitmapCheckBox::getBoxWidth ()
{
	return bitmap ? bitmap->getWidth () : 0;
}

int32 UBitmapCheckBox::getFrameIndex ()
{
	int32 index = isOn () ? 3 : 0;
	// Disabled wins over pressed: an on box that is both gives 3 + 2 = 5.
	if (!value->isEnabled ())
		index += 2;
	else if (isPressed ())
		index += 1;
	return index;
}

void UBitmapCheckBox::drawBox (UDrawPort& port)
{
	if (!bitmap)
		return;
	// A strip 120 high has frames 20 high; frame 4 is read from y 80, and a view 30 high shows it
	// from y 5.
	const int32 h = bitmap->getHeight () / kFrameCount;
	const int32 w = bitmap->getWidth ();
	const int32 source = getFrameIndex () * h;
	const int32 top = (getHeight () - h) / 2;
	port.drawBitmapRect (bitmap, URect (0, source, w, source + h), URect (0, top, w, top + h), 0);
}

UBitmapRadioButton::UBitmapRadioButton (const URect& frameRect, UValue* newValue, const char8* title,
                                        UBitmap* newBitmap)
: UBitmapCheckBox (frameRect, newValue, title, newBitmap)
{
	flags |= kRadio;
}

UBitmapRadioButton::UBitmapRadioButton (const UBitmapRadioButton& other) = default;

CmObject* UBitmapRadioButton::clone ()
{
	return new (std::nothrow) UBitmapRadioButton (*this);
}
