// The stretch and offset views and their control classes.

#include "gui/views/ustretchview.h"

#include "base/fclassregistry.h"
#include "gui/app/icontroller.h"
#include "gui/app/uvalue.h"
#include "gui/skin/uidescriptionelement.h"
#include "gui/skin/uiviewelement.h"
#include "gui/skin/uviewclass.h"

#include <cmath>
#include <new>

MetaClass UStretchView::metaClass ("UStretchView", nullptr, nullptr, &UControl::metaClass);
MetaClass UOffsetView::metaClass ("UOffsetView", nullptr, nullptr, &UControl::metaClass);

//------------------------------------------------------------------------------
// UValueFollowingView
//------------------------------------------------------------------------------

UValueFollowingView::UValueFollowingView (const URect& frameRect, UValue* x, UValue* y, uint32 styleBits)
: UControl (frameRect, nullptr, nullptr, static_cast<int32> (styleBits))
{
	xValue = x;
	yValue = y;
	// One value may serve both directions. It is then bound twice, which the two unbind calls in
	// the destructor match.
	bind (xValue);
	bind (yValue);
}

UValueFollowingView::UValueFollowingView (const UValueFollowingView& other)
: UControl (other), xValue (other.xValue), yValue (other.yValue)
{
	// The copy shares the values with the source, so it needs its own references and its own
	// registration; its destructor gives them back separately.
	bind (xValue);
	bind (yValue);
}

UValueFollowingView::~UValueFollowingView ()
{
	unbind (xValue);
	unbind (yValue);
}

void UValueFollowingView::bind (UValue* v)
{
	if (!v)
		return;
	v->addRef ();
	v->addDependent (this);
}

void UValueFollowingView::unbind (UValue*& v)
{
	if (!v)
		return;
	// The dependency goes before the reference, since the release may destroy the value. The
	// parameter is a reference to the member, so the member itself ends up null.
	v->removeDependent (this);
	v->release ();
	v = nullptr;
}

void UValueFollowingView::objectChanged (CmObject* object, int32 message)
{
	// Messages other than a change from either value stop here and do not reach the base class.
	// Messages from other objects go to the base class.
	if (object && (object == static_cast<CmObject*> (xValue) || object == static_cast<CmObject*> (yValue)))
	{
		if (message == UValue::kChanged)
			layout ();
		return;
	}
	UControl::objectChanged (object, message);
}

bool UValueFollowingView::removedFromWindow (UView* parentView)
{
	bool result = UControl::removedFromWindow (parentView);
	layout ();
	return result;
}

bool UValueFollowingView::attachedToWindow (UView* parentView)
{
	bool result = UControl::attachedToWindow (parentView);
	layout ();
	return result;
}

// The value must not be null; the callers check that first. With the invert bit set, 0.25 becomes
// 0.75.
double UValueFollowingView::normalized (UValue* v, uint32 invertBit) const
{
	double f = v->getNormalized ();
	if (static_cast<uint32> (style) & invertBit)
		f = 1.0 - f;
	return f;
}

//------------------------------------------------------------------------------
// UStretchView
//------------------------------------------------------------------------------

UStretchView::UStretchView (const URect& frameRect, UValue* x, UValue* y, uint32 styleBits, float xMin, float yMin)
: UValueFollowingView (frameRect, x, y, styleBits), xMinFraction (xMin), yMinFraction (yMin)
{
	if (xValue)
		xValue->deferChange (UValue::kChanged);
	if (yValue)
		yValue->deferChange (UValue::kChanged);
	// The call is made here and not in the shared base constructor, where layout is still pure
	// virtual. It does nothing as long as there is no subview.
	layout ();
}

UStretchView::UStretchView (const UStretchView& other)
: UValueFollowingView (other), xMinFraction (other.xMinFraction), yMinFraction (other.yMinFraction)
{
}

CmObject* UStretchView::clone ()
{
	return new (std::nothrow) UStretchView (*this);
}

void UStretchView::stretch (int32& nearEdge, int32& farEdge, int32 extent, UValue* v, float minFraction,
                            uint32 nearBit, uint32 farBit, uint32 invertBit) const
{
	const uint32 bits = static_cast<uint32> (style);
	const bool fromNear = (bits & nearBit) != 0;
	const bool fromFar = (bits & farBit) != 0;
	// Without a value or a stretch bit, both edges keep what the caller passed in, so the child is
	// unchanged in that direction.
	if (!v || (!fromNear && !fromFar))
		return;
	const double f = normalized (v, invertBit);
	double m = minFraction;
	if (m == 0.0)
	{
		// A range such as -60..0 has the maximum 0: no minimum then, rather
		// than an infinite fraction.
		const double max = v->getMaxValue ();
		// A value running from 20 to 80 gives a minimum fraction of 0.25.
		m = max != 0.0 ? double (v->getMinValue ()) / max : 0.0;
		if (!std::isfinite (m))
			m = 0.0;
	}

	if (fromNear && fromFar)
	{
		// Stretching from both edges grows the child around the middle and ignores its old
		// position. With extent 200, m 0.25 and f 0.5, h is 100 and a is 25, so the far edge is
		// 162 and the near edge 38. An odd extent leaves its last pixel uncovered, because h is
		// rounded down.
		const int32 h = extent / 2;
		const int32 a = static_cast<int32> (h * m);
		farEdge = static_cast<int32> (h + a + (h - a) * f);
		nearEdge = 2 * h - farEdge;
	}
	else if (fromNear)
	{
		// The far edge stays put and the near edge moves towards 0. With the far edge at 100 and m
		// 0.25, f 0 puts the near edge at 75, f 1 puts it at 0.
		const int32 a = static_cast<int32> (farEdge * m);
		nearEdge = static_cast<int32> ((farEdge - a) * (1.0 - f));
	}
	else
	{
		// The near edge stays put. With the near edge at 20, extent 120, m 0.25 and f 0.5, a is 25
		// and the far edge becomes 82; f 1 takes it to the full extent of 120.
		const int32 a = static_cast<int32> ((extent - nearEdge) * m);
		farEdge = static_cast<int32> (nearEdge + a + (extent - nearEdge - a) * f);
	}
}

void UStretchView::layout ()
{
	UView* child = getFirstSubview ();
	if (!child)
		return;
	// The child's present frame supplies the fixed edge. As stretch does not alter that edge,
	// repeated layouts with the same value give the same frame.
	URect c (child->getFrame ());
	stretch (c.rect.left, c.rect.right, frame.rect.getWidth (), xValue, xMinFraction, kStretchLeft, kStretchRight,
	         kInvertX);
	stretch (c.rect.top, c.rect.bottom, frame.rect.getHeight (), yValue, yMinFraction, kStretchTop, kStretchBottom,
	         kInvertY);
	child->setFrame (c, true);
}

//------------------------------------------------------------------------------
// UOffsetView
//------------------------------------------------------------------------------

UOffsetView::UOffsetView (const URect& frameRect, UValue* x, UValue* y, uint32 styleBits)
: UValueFollowingView (frameRect, x, y, styleBits)
{
	layout ();
}

UOffsetView::UOffsetView (const UOffsetView& other) : UValueFollowingView (other) {}

CmObject* UOffsetView::clone ()
{
	return new (std::nothrow) UOffsetView (*this);
}

void UOffsetView::layout ()
{
	Rect u;
	for (UView* view : subviews)
		u.join (view->getFrame ().rect);
	int32 dx = 0;
	int32 dy = 0;
	// Subtracting the union's current left edge makes the target absolute, so repeated layouts do
	// not drift. With a width of 200, a union 50 wide at 10 and a value of 0.5, the target is 75
	// and dx is 65. A union wider than the view gives a negative target, which scrolls it to the
	// left.
	if (xValue)
		dx = static_cast<int32> ((frame.rect.getWidth () - u.getWidth ()) * normalized (xValue, kInvertX)) - u.left;
	if (yValue)
		dy = static_cast<int32> ((frame.rect.getHeight () - u.getHeight ()) * normalized (yValue, kInvertY)) - u.top;
	if (dx == 0 && dy == 0)
		return;
	// A copy: a moved view's handlers may change the list.
	std::vector<UView*> views (subviews);
	for (UView* view : views)
	{
		URect r (view->getFrame ());
		r.rect.left += dx;
		r.rect.right += dx;
		r.rect.top += dy;
		r.rect.bottom += dy;
		view->setFrame (r, true);
	}
}

//------------------------------------------------------------------------------
// Control classes
//------------------------------------------------------------------------------

namespace stretchview_classes {

// These bits repeat the invert and stretch flags of the two Style enums in the header and must
// change with them. The null entry ends the table.
const UIStyleWord kStretchWords[] = {
	{"invert-xvalue", 0x1, 0}, {"invert-yvalue", 0x2, 0},   {"stretch-left", 0x10, 0},
	{"stretch-top", 0x20, 0},   {"stretch-right", 0x40, 0}, {"stretch-bottom", 0x80, 0},
	{"stretch-all", 0xF0, 0},   {nullptr, 0, 0}};

const UIStyleWord kOffsetWords[] = {{"invert-xvalue", 0x1, 0}, {"invert-yvalue", 0x2, 0}, {nullptr, 0, 0}};

// The values named by "xvalue" and "yvalue", as the controller resolves them.
UValue* namedValue (UIControlElement* element, IController* controller, const char8* attribute)
{
	// A missing controller, attribute or name gives null, which the views accept as a direction
	// that stays as it is.
	const char8* name = element->getAttribute (attribute);
	return controller && name && *name ? controller->getValue (name) : nullptr;
}

// The element's frame and style words; false for an element that is no
// "control".
bool readControl (UIViewElement* viewElement, const UIStyleWord* words, UIControlElement*& element, URect& frame,
                  uint32& style)
{
	// The element code is checked before the cast. On false, none of the outputs has been written,
	// so callers must not use the element.
	if (!viewElement || !viewElement->isKindOf (UIControlElement::kElementCode))
		return false;
	element = static_cast<UIControlElement*> (viewElement);
	element->getSizeRect (frame);
	style = static_cast<uint32> (UIDescriptionElement::parseFlags (element->getAttribute ("style"), words));
	return true;
}

UView* createStretchView (UIViewElement* viewElement, IController* controller)
{
	UIControlElement* element = nullptr;
	URect frame;
	uint32 style = 0;
	if (!readControl (viewElement, kStretchWords, element, frame, style))
		return nullptr;
	// Percentages become fractions, so 25 is passed on as 0.25. A percentage of 0 lets the view
	// take the minimum from the value's own range.
	int32 xPercent = 0;
	int32 yPercent = 0;
	element->getIntAttribute ("xminpercent", xPercent);
	element->getIntAttribute ("yminpercent", yPercent);
	return new (std::nothrow)
	    UStretchView (frame, namedValue (element, controller, "xvalue"), namedValue (element, controller, "yvalue"),
	                  style, static_cast<float> (xPercent / 100.0), static_cast<float> (yPercent / 100.0));
}

UView* createOffsetView (UIViewElement* viewElement, IController* controller)
{
	UIControlElement* element = nullptr;
	URect frame;
	uint32 style = 0;
	if (!readControl (viewElement, kOffsetWords, element, frame, style))
		return nullptr;
	return new (std::nothrow) UOffsetView (frame, namedValue (element, controller, "xvalue"),
	                                       namedValue (element, controller, "yvalue"), style);
}

} // namespace stretchview_classes

bool UStretchView::registerClasses ()
{
	using namespace stretchview_classes;
	UControlClass::registerClass ("uoffsetview", &createOffsetView);
	UControlClass::registerClass ("ustretchview", &createStretchView);
	return true;
}
