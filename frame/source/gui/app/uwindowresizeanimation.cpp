/*
 * Moves a window step by step from its present frame to a target frame, and times a full redraw of
 * a window. resizeAnimated creates the animation and hands it to the value animation, which calls
 * setAnimationValue with values from 0 to 1. The animation holds a reference to its window and
 * listens for its closing; stop () undoes both and marks it as finished by clearing the window
 * pointer. An attribute on the window names the running animation, so a new resize can stop the
 * old one first.
 */
#include "gui/app/uwindowresizeanimation.h"

#include "base/fattributetable.h"
#include "base/fclassregistry.h"
#include "base/fstopwatch.h"
#include "gui/app/uctrler.h"
#include "gui/draw/uanimationlist.h"

#include <new>

// 79BD33F594998244B3380439E5721379 in stored byte order.
const FUID IWindowRedrawMeasure::iid (0xF533BD79, 0x99944482, 0xB3380439, 0xE5721379);

namespace windowresizeanimation_local {

constexpr const char8* kAttributeName = "ResizeAnimation";

// The difference is taken in double, so ends that lie far apart cannot overflow int32. From 10 to
// 25 at 0.5 gives 17; from -10 to -25 gives -17.
int32 between (int32 from, int32 to, double t)
{
	// Truncated toward zero, never rounded.
	return static_cast<int32> (from + (static_cast<double> (to) - from) * t);
}

FUnknown* createRedrawMeasure ()
{
	auto* measure = new (std::nothrow) UWindowRedrawMeasure;
	return measure ? static_cast<IWindowRedrawMeasure*> (measure) : nullptr;
}

// Known by class ID only.
MetaClass redrawMeasureByClassID (nullptr, &createRedrawMeasure, IWindowRedrawMeasure::iid);

} // namespace windowresizeanimation_local

using namespace windowresizeanimation_local;

//------------------------------------------------------------------------------
// UWindow::resizeAnimated
//------------------------------------------------------------------------------
bool UWindow::resizeAnimated (const URect& target, int32 length)
{
	// Starts from where the window is now, so a resize that interrupts another goes on from the
	// frame reached so far.
	URect current (frame);
	// Must come before removeByKey: a stopped animation has no window, so its destructor does not
	// make the window jump to the old target.
	if (UWindowResizeAnimation* running = UWindowResizeAnimation::of (this))
		running->stop ();
	UAnimationList::removeByKey (this);
	auto* animation = new UWindowResizeAnimation (this, current, target);
	animateValue (animation, -1, 0.0, 1.0, static_cast<uint32> (length > 0 ? length : 0), this);
	// The value animation holds the animation from here on; the attribute
	// only names it.
	// A copy of the window must not name it: it is neither stored nor copied.
	useAttributes ().setUnknown (kAttributeName, static_cast<FObject*> (animation), 0,
	                             FSortedAttributeTable::kMarkNotStored | FSortedAttributeTable::kMarkNotCopied);
	animation->release ();
	return true;
}

//------------------------------------------------------------------------------
// UWindowResizeAnimation
//------------------------------------------------------------------------------
UWindowResizeAnimation::UWindowResizeAnimation (UWindow* target, const URect& fromRect, const URect& toRect)
: window (target)
, from (fromRect)
, to (toRect)
{
	if (window)
	{
		window->addRef ();
		window->getIWindow ()->addListener (this);
	}
}

UWindowResizeAnimation::~UWindowResizeAnimation ()
{
	// Still set only if the animation was not stopped; the window then gets its exact target,
	// whatever the last step was.
	if (window)
	{
		window->setFrame (to);
		stop ();
	}
}

tresult UWindowResizeAnimation::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IAnimationValueTarget::iid == iid)
	{
		addRef ();
		*obj = static_cast<IAnimationValueTarget*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

// Each edge moves on its own. From (0, 0, 100, 50) to (50, 20, 300, 150), 0.5 gives (25, 10, 200,
// 100); 0 and 1 give the end frames exactly.
URect UWindowResizeAnimation::interpolate (const URect& a, const URect& b, double t)
{
	const Rect& f = a.rect;
	const Rect& g = b.rect;
	int32 left = between (f.left, g.left, t);
	int32 right = between (f.right, g.right, t);
	int32 top = between (f.top, g.top, t);
	int32 bottom = between (f.bottom, g.bottom, t);
	return URect (left, top, right, bottom);
}

bool UWindowResizeAnimation::setAnimationValue (int32, double value)
{
	// Stopped: the value animation has nothing left to move.
	if (!window)
		return false;
	window->setFrame (interpolate (from, to, value));
	return true;
}

void UWindowResizeAnimation::windowClosed (IWindow*)
{
	// May free this animation (its destructor gives the window its target).
	if (window)
		UAnimationList::removeByKey (window);
}

// Can be called repeatedly; after the first time it returns at once.
void UWindowResizeAnimation::stop ()
{
	if (!window)
		return;
	// The member is cleared first, so calls coming back find the animation stopped. The local
	// pointer serves until the release, which may free the window.
	UWindow* was = window;
	window = nullptr;
	was->getIWindow ()->removeListener (this);
	// The attribute is removed only if it still names this animation and not another one.
	if (of (was) == this)
		was->removeAttribute (kAttributeName);
	was->release ();
}

UWindowResizeAnimation* UWindowResizeAnimation::of (UWindow* window)
{
	FSortedAttributeTable* table = window ? window->getAttributes () : nullptr;
	FUnknown* stored = table ? table->getUnknown (kAttributeName) : nullptr;
	if (!stored)
		return nullptr;
	// Only this class stores the name, always as its FObject.
	auto* object = static_cast<FObject*> (stored);
	return object->isA ("UWindowResizeAnimation") ? static_cast<UWindowResizeAnimation*> (object) : nullptr;
}

//------------------------------------------------------------------------------
// UWindowRedrawMeasure
//------------------------------------------------------------------------------
tresult UWindowRedrawMeasure::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IWindowRedrawMeasure::iid == iid)
	{
		addRef ();
		*obj = static_cast<IWindowRedrawMeasure*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

// Returns the elapsed time in Stopwatch units, or -1 if the target is no UWindow or has no
// platform window.
int64 UWindowRedrawMeasure::measure (FUnknown* target)
{
	UWindow* window = UWindow::castFrom (target);
	if (!window || !window->hasPlatformWindow ())
		return -1;
	UWindow::setExclusiveUpdateWindow (window);
	// Keeps idle work out of the measured time. While it is suspended, UWindow::runModal does not
	// start a loop.
	if (gController)
		gController->suspendIdle (true);
	// Invalidated before the clock starts; the time covers only the flushEvents call.
	window->invalid ();
	int64 t0 = Stopwatch::now ();
	if (gController)
		gController->flushEvents ();
	int64 t1 = Stopwatch::now ();
	if (gController)
		gController->suspendIdle (false);
	UWindow::setExclusiveUpdateWindow (nullptr);
	return t1 - t0;
}
