/*
 * Draws a switch by calling a plain function after the inherited bitmap drawing, so the function
 * paints on top and gets the pressed state and the value afresh on each pass.
 */
#include "gui/controls/ucustomswitch.h"

#include "base/fclassregistry.h"
#include "gui/draw/udrawport.h"

#include <new>

MetaClass UCustomSwitch::metaClass ("UCustomSwitch", &createFObject<UCustomSwitch>, nullptr, &USwitch::metaClass);

UCustomSwitch::UCustomSwitch (const URect& frameRect, DrawFunction function, int32 newStyle, UBitmap* newBitmap)
: USwitch (frameRect, newBitmap, newStyle), drawFunction (function)
{
}

UCustomSwitch::UCustomSwitch (const URect& frameRect, UValue* newValue, DrawFunction function, int32 newStyle,
                              UBitmap* newBitmap)
: USwitch (frameRect, newValue, newBitmap, newStyle), drawFunction (function)
{
}

UCustomSwitch::UCustomSwitch () = default;

UCustomSwitch::UCustomSwitch (const UCustomSwitch& other) : USwitch (other), drawFunction (other.drawFunction) {}

CmObject* UCustomSwitch::clone ()
{
	return new (std::nothrow) UCustomSwitch (*this);
}

bool UCustomSwitch::passRectToSubviews (const URect& rect)
{
	if (bitmap)
		USwitch::passRectToSubviews (rect);
	if (drawFunction)
	{
		UDrawPort port (this);
		// Sub-frame 1 counts as pressed and any other index passes false; the rectangle starts at
		// 0, 0, so the function needs no knowledge of where the switch sits.
		drawFunction (port, URect (0, 0, getWidth (), getHeight ()), getSubFrameIndex () == 1, value);
	}
	return true;
}
