/*
 * Ties an animation's life to its entry in the process-wide list, with the object itself as the
 * key. Starting prepares the first picture, registers the object and then clears the stopped flag;
 * the list calls tick, which advances through step until that returns false. Stopping and
 * destruction both set the flag and take the key out of the list.
 */
#include "gui/draw/uanimation.h"

#include "base/fmessage.h"
#include "gui/app/uview.h"
#include "gui/app/uwindow.h"
#include "gui/draw/uanimationlist.h"

#include <new>

constinit const FUID IAnimationTask::iid (0x6A1E0C31, 0x2B7F4D0E, 0x9C35A8E2, 0x41D7F503);
constinit const FUID IFinishableAnimation::iid (0x0D94B6A2, 0x58E14C7B, 0xA3F20E96, 0x7C1B5D48);
constinit const FUID IAnimationValueTarget::iid (0x93C7E215, 0x4F0A4B86, 0xB6D1273E, 0x05A8C9F1);
constinit const FUID IValueTranslator::iid (0x2E5B8F70, 0xC14A4E39, 0x8D6F03B2, 0x9A7E14C5);

UAnimation::UAnimation (CmObject* newTarget, uint32 newInterval) : interval (newInterval), target (newTarget)
{
}

UAnimation::UAnimation (const UAnimation& other)
: CmObject ()
, IAnimationTask ()
, flags (other.flags)
, interval (other.interval)
, target (other.target)
{
}

UAnimation::~UAnimation ()
{
	flags |= kStopped;
	UAnimationList::removeByKey (this);
}

CmObject* UAnimation::clone ()
{
	return new (std::nothrow) UAnimation (*this);
}

tresult UAnimation::queryInterface (const uint8* iid, void** obj)
{
	if (IAnimationTask::iid == iid)
	{
		addRef ();
		*obj = static_cast<IAnimationTask*> (this);
		return kResultOk;
	}
	return CmObject::queryInterface (iid, obj);
}

bool UAnimation::tick (uint32 /*elapsed*/)
{
	if (step ())
		return true;
	if (target)
	{
		FMessage* message = new (std::nothrow) FMessage ("AnimationDone");
		if (message)
		{
			// The message carries the animation itself, so a target shared by several can tell
			// which one ended.
			message->setObject ("Animation", this, false);
			target->handleMessage (message);
			message->release ();
		}
	}
	notifyChange (1);
	return false;
}

bool UAnimation::start ()
{
	if (!isStopped ())
		return false;
	if (!prepare ())
		return false;
	if (!UAnimationList::addTask (static_cast<IAnimationTask*> (this), this, interval))
		return false;
	flags &= uint16 (~kStopped);
	return true;
}

void UAnimation::stop ()
{
	flags |= kStopped;
	// The list's reference may be the last one, so nothing of this object may be touched after
	// this call.
	UAnimationList::removeByKey (this);
}

void UAnimation::stopAtEnd ()
{
	// The entry stays registered, so ticks go on until step itself returns false.
	flags |= kStopped;
}

void UAnimation::invalidateTarget (bool updateWindow)
{
	if (!target || !target->isKindOf ("UView"))
		return;
	auto* view = static_cast<UView*> (target);
	view->invalid ();
	if (updateWindow)
		if (UWindow* window = view->getWindow ())
			window->update ();
}
