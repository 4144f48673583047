/*
 * Runs a one-slider popup from press to release. openPopupSlider closes an open one, builds the
 * popup, places it at the anchor, moves the pointer onto the handle, shows it, lets the slider
 * track the button and closes it again. The constructor prefers content from a template, which
 * reaches the value and reports the slider through getObject and processView, and otherwise builds
 * a plain slider with a border. The position must be set before the pointer is placed, because the
 * handle's screen point depends on it.
 */
#include "gui/controls/upopupslider.h"

#include "base/fstring.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/uvalue.h"
#include "gui/controls/uslider.h"
#include "gui/draw/uscheme.h"
#include "gui/skin/uiviewelement.h"
#include "gui/skin/uiwizard.h"
#include "gui/views/uframe.h"

#include <cstring>
#include <new>

namespace {

constexpr int32 kPopupStyle = 0x10000;
constexpr uint32 kValueReversed = 0x4;
const char8* const kSliderName = "popupSlider";

} // namespace

UPopupSlider::UPopupSlider (UValue* newValue, int32 orientation)
: UPopupWindow ((orientation & 1) ? URect (0, 0, 20, 150) : URect (0, 0, 150, 20), kPopupStyle, nullptr),
  value (newValue)
{
	if (value)
		value->addRef ();
	URect limits;
	getSizeLimits (limits);
	limits.rect.left = 20;
	limits.rect.top = 20;
	setSizeLimits (limits);

	bool vertical = (orientation & 1) != 0;
	UIWizard* builder = UIWizard::current ? UIWizard::current : UIWizard::getInstance ();
	// The popup passes itself as the controller, so processView can set the slider while the
	// template is being built. That is why the test below asks for both a view and a slider.
	UView* view = builder ? builder->createViewFromTemplate (vertical ? "PopupSliderVertical" : "PopupSliderHorizontal",
	                                                          static_cast<IController*> (this), 0)
	                      : nullptr;
	if (view && slider)
	{
		setFrame (URect (0, 0, view->getWidth (), view->getHeight ()));
		addView (view);
		return;
	}
	// A template view in which no "popupSlider" was found is given up here and replaced by the
	// plain slider.
	if (view)
		view->release ();
	slider = nullptr;
	UScheme* scheme = UScheme::currentOrDefault (getScheme ());
	// The plain slider lies 3 pixels inside the popup: 14 x 144 when vertical, 144 x 14 when
	// horizontal. Just the horizontal one gets kNoReverse, which getHandlePoint reads back.
	URect sliderFrame = vertical ? URect (3, 3, 17, 147) : URect (3, 3, 147, 17);
	int32 style = orientation | (vertical ? 0 : USlider::kNoReverse);
	UControl* control = scheme ? scheme->createStandardControl (UScheme::kSlider, sliderFrame, style, value, nullptr)
	                           : nullptr;
	if (control)
	{
		addView (control);
		slider = control;
	}
	if (UFrame* border = new (std::nothrow) UFrame (getSizeRect (), 2, nullptr))
		addView (border);
}

UPopupSlider::UPopupSlider (const UPopupSlider& other)
: UPopupWindow (other), slider (other.slider), value (other.value)
{
	if (value)
		value->addRef ();
}

UPopupSlider::~UPopupSlider ()
{
	if (value)
		value->release ();
	// Undoes the jump made by placeMouseOnHandle, once the popup is gone.
	if (gDesktop)
		gDesktop->setMousePosition (savedMousePosition);
}

CmObject* UPopupSlider::clone ()
{
	return new (std::nothrow) UPopupSlider (*this);
}

tresult UPopupSlider::queryInterface (const uint8* iid, void** obj)
{
	if (IController::iid == iid)
	{
		// The caller receives a reference of its own. The cast matters: IController is a second
		// base, with an address different from the window's.
		addRef ();
		*obj = static_cast<IController*> (this);
		return kResultOk;
	}
	return UPopupWindow::queryInterface (iid, obj);
}

CmObject* UPopupSlider::getObject (const char8* name)
{
	// The value is lent without a new reference, under the same name that processView looks for.
	return name && std::strcmp (name, kSliderName) == 0 ? value : nullptr;
}

UView* UPopupSlider::processView (UView* view, UIViewElement* element)
{
	if (element && element->getName () == kSliderName)
		slider = view;
	return view;
}

void UPopupSlider::objectChanged (CmObject* object, int32 message)
{
	// The message is not examined: whatever a value with tag 1 reports ends the popup. Dependents
	// hear change 2 before the window closes.
	if (object && object->isKindOf ("UValue") && static_cast<UValue*> (object)->getTag () == 1)
	{
		notifyChange (2);
		closeWindow ();
		return;
	}
	UPopupWindow::objectChanged (object, message);
}

// Centres the popup along the slider's length; the other coordinate stays the anchor's. With a
// height of 150 on a desktop 1080 high, an anchor at y 300 gives 225; at 1060 it gives 985, which
// would end at 1135, so 930 is used; at 40 it gives -35, so 0.
UPoint UPopupSlider::placeAt (const URect& popupFrame, const Rect& desktop, const UPoint& anchor, int32 orientation)
{
	UPoint pos (anchor);
	int32 w = popupFrame.rect.getWidth ();
	int32 h = popupFrame.rect.getHeight ();
	if (orientation & 1)
	{
		pos.point.y = anchor.point.y - h / 2;
		if (pos.point.y + h > desktop.getHeight ())
			pos.point.y = desktop.getHeight () - h;
		else if (pos.point.y < desktop.top)
			pos.point.y = 0;
	}
	else
	{
		pos.point.x = anchor.point.x - w / 2;
		if (pos.point.x + w > desktop.getWidth ())
			pos.point.x = desktop.getWidth () - w;
		else if (pos.point.x < desktop.left)
			pos.point.x = 0;
	}
	return pos;
}

UPoint UPopupSlider::getHandlePoint (int32 orientation)
{
	if (!slider || !value)
		return UPoint ();
	const Rect& s = slider->getFrame ().rect;
	float p = value->getNormalized ();
	int32 handle = slider->isKindOf ("USlider") ? static_cast<USlider*> (slider)->getHandleSize () : 0;
	bool noReverse = slider->isKindOf ("UControl") && (static_cast<UControl*> (slider)->getStyle () & USlider::kNoReverse);
	// A reversed value counts from the other end, unless the slider itself ignores reversal.
	if ((value->getOptions () & kValueReversed) && !noReverse)
		p = 1.f - p;
	if (orientation & 1)
	{
		// The handle's centre travels the slider's length less one handle. For a slider from y 3
		// to 147, a handle of 10 and a position of 0.25, t is 134 * 0.25 = 33 and y is 147 - 1 - 5
		// - 33 = 108.
		int32 t = static_cast<int32> ((s.getHeight () - handle) * p);
		return UPoint (s.left + s.getWidth () / 2, s.bottom - 1 - handle / 2 - t);
	}
	int32 t = static_cast<int32> ((s.getWidth () - handle) * p);
	return UPoint (s.left - 1 + handle / 2 + t, s.top + s.getHeight () / 2);
}

void UPopupSlider::placeMouseOnHandle (int32 orientation)
{
	// The old position must be read before the pointer moves, as the destructor returns to it.
	if (gDesktop)
		gDesktop->getMousePosition (savedMousePosition);
	UPoint at = getHandlePoint (orientation);
	clientToScreen (at);
	if (gDesktop)
		gDesktop->setMousePosition (at);
}

void UPopupSlider::track ()
{
	UWindow* previous = gDesktop ? gDesktop->getActiveWindow () : nullptr;
	if (gDesktop)
		gDesktop->setActiveWindow (this);
	if (slider && slider->isKindOf ("USlider"))
	{
		auto* s = static_cast<USlider*> (slider);
		// The button is already down, so the press is handed to the slider by hand at the
		// pointer's present place, which placeMouseOnHandle has put on the handle.
		s->setMessageLoop (true);
		UPoint where;
		s->getMousePosition (where);
		s->mouseDown (where);
	}
	// The earlier window may have been closed during tracking, so the desktop is asked whether it
	// still has it.
	if (gDesktop && previous && gDesktop->hasWindow (previous))
		gDesktop->setActiveWindow (previous);
}

void openPopupSlider (UView* caller, const UPoint& anchor, UValue* value, int32 orientation)
{
	if (!caller || !gDesktop)
		return;
	// Handlers that run during tracking may let go of the caller, which is still needed for the
	// focus step at the end.
	TRefHolder<UView> keep (caller);
	// At most one is open.
	for (int32 i = gDesktop->getWindowCount () - 1; i >= 0; i--)
		if (UWindow* open = gDesktop->getWindow (i); open && open->isA ("UPopupSlider"))
			open->closeWindow ();
	auto* popup = new (std::nothrow) UPopupSlider (value, orientation);
	if (!popup)
		return;
	popup->setPosition (UPopupSlider::placeAt (popup->getFrame (), gDesktop->getFrame ().rect, anchor, orientation));
	popup->placeMouseOnHandle (orientation);
	popup->show ();
	if (gController)
		gController->flushEvents ();
	popup->track ();
	// Closing gives up the popup's own reference.
	popup->closeWindow ();
	if (UWindow* window = caller->getWindow ())
		if (window->getFocusView () == caller)
		{
			window->setFocusView (nullptr);
			gDesktop->restoreWindowFocus (window);
		}
}
