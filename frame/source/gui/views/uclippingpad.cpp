/*
 * Compares the parent's size with a remembered initial size and reports the result through the
 * control's value. The check runs when the pad is attached and when the pad itself is resized, so
 * the pad needs an attachment that makes it follow its parent. The factory at the end builds pads
 * from "clipping-pad" elements and is registered during static initialisation.
 */
#include "gui/views/uclippingpad.h"

#include "base/fclassregistry.h"
#include "base/fonetime.h"
#include "gui/app/icontroller.h"
#include "gui/app/uvalue.h"
#include "gui/skin/uiviewelement.h"
#include "gui/skin/uviewclass.h"

#include <new>

MetaClass UClippingPad::metaClass ("UClippingPad", nullptr, nullptr, &UControl::metaClass);

UClippingPad::UClippingPad (const URect& frameRect, UValue* valueToUse, const URect& initial)
    : UControl (frameRect, nullptr, valueToUse, 0), initialSize (0, 0, initial.rect.getWidth (), initial.rect.getHeight ())
{
}

UClippingPad::UClippingPad (const UClippingPad& other) : UControl (other), initialSize (other.initialSize) {}

UClippingPad::~UClippingPad () = default;

CmObject* UClippingPad::clone ()
{
	return new (std::nothrow) UClippingPad (*this);
}

bool UClippingPad::sizeChanged (const URect& oldSize)
{
	updateClipState ();
	return UControl::sizeChanged (oldSize);
}

bool UClippingPad::attachedToWindow (UView* parentView)
{
	updateClipState ();
	return UControl::attachedToWindow (parentView);
}

void UClippingPad::updateClipState ()
{
	if (!parent || !value)
		return;
	const Rect& p = parent->getFrame ().rect;
	// An equal size still fits. With an initial size of 300 x 200, a parent of 300 x 150 fails on
	// height and selects the maximum.
	const bool fits = initialSize.rect.getWidth () <= p.getWidth () && initialSize.rect.getHeight () <= p.getHeight ();
	int32 wanted = fits ? value->getMinValue () : value->getMaxValue ();
	// Resizing calls this repeatedly; the comparison limits edits to real changes of state.
	if (value->getIntValue () != wanted)
		value->setIntAndEdit (wanted);
}

namespace {

// A "control" element of class "clipping-pad": "initWidth" and "initHeight"
// default to the element's own size; "attach" gives the attachment.
UView* createClippingPad (UIViewElement* element, IController* controller)
{
	if (!element)
		return nullptr;
	URect frame;
	element->getSizeRect (frame);
	// Stays null without a controller or a value name, and updateClipState then does nothing.
	UValue* value = nullptr;
	if (controller && !element->getData ().isEmpty ())
		value = controller->getValue (element->getData ().text8 ());
	int32 width = frame.rect.getWidth ();
	int32 height = frame.rect.getHeight ();
	// Only a control element has these attributes, so the kind is tested before the cast.
	if (element->isKindOf (UIControlElement::kElementCode))
	{
		static_cast<UIControlElement*> (element)->getIntAttribute ("initWidth", width);
		static_cast<UIControlElement*> (element)->getIntAttribute ("initHeight", height);
	}
	auto* pad = new (std::nothrow) UClippingPad (frame, value, URect (0, 0, width, height));
	if (pad)
		pad->setAttachment (element->attachment & 0xFFFF);
	return pad;
}

bool registerClippingPad ()
{
	return UControlClass::registerClass ("clipping-pad", &createClippingPad);
}

} // namespace

OneTimeProcedure clippingPadStartup (true, &registerClippingPad, "UClippingPad", 25);
