/*
 * Plays a film strip inside an image view and ties playback to visibility, an autostart option and
 * a bound value. The animation holds this view as its target and draws the current frame whenever
 * passRectToSubviews runs. Attaching to a window registers the view as a dependent of the value,
 * whose changes then arrive in objectChanged and start or stop playback. Hiding the view or
 * removing it from the window stops the animation.
 */
#include "gui/views/uanimatedimage.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "gui/app/uvalue.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/ufilmstrip.h"
#include "gui/draw/ufilmstripanimation.h"

#include <new>

MetaClass UAnimatedImage::metaClass ("UAnimatedImage", &createFObject<UAnimatedImage>, nullptr, &UImage::metaClass);

UAnimatedImage::UAnimatedImage (const URect& frame, UBitmap* bitmap, uint32 options, UValue* value,
                                uint32 animationFlags)
: UImage (frame, bitmap), options (options)
{
	// The class test is what permits the static_cast. For any other bitmap the animation stays
	// null and the view draws as a plain image.
	if (bitmap && bitmap->isKindOf (UFilmStrip::classID ()))
	{
		animation = new (std::nothrow) UFilmStripAnimation (this, static_cast<UFilmStrip*> (bitmap));
		if (animation)
			animation->setRepeat (uint16 (animationFlags));
	}
	if (value)
	{
		value->addRef ();
		animationValue = value;
	}
}

UAnimatedImage::UAnimatedImage (const UAnimatedImage& other) : UImage (other), options (other.options)
{
	// Only a film strip animation can be rebuilt for the copy, because it needs the new view as
	// its target. With another kind the copy has none.
	if (auto* strip = dynamic_cast<UFilmStripAnimation*> (other.animation))
	{
		animation = new (std::nothrow) UFilmStripAnimation (this, strip->getFilmStrip ());
		if (animation)
		{
			animation->setRepeat (other.animation->getRepeat ());
			animation->setMode (other.animation->getMode ());
		}
	}
	if (other.animationValue)
	{
		animationValue = other.animationValue;
		animationValue->addRef ();
	}
}

UAnimatedImage::~UAnimatedImage ()
{
	if (animation)
	{
		// The running list must not step an animation aimed at a dead view.
		animation->stop ();
		animation->release ();
	}
	if (animationValue)
		animationValue->release ();
}

CmObject* UAnimatedImage::clone ()
{
	return new (std::nothrow) UAnimatedImage (*this);
}

void UAnimatedImage::setAutoStart (bool state)
{
	options = state ? (options | kAutoStart) : (options & ~uint32 (kAutoStart));
}

void UAnimatedImage::setAnimation (UAnimation* newAnimation)
{
	// Retaining before releasing keeps the object alive when the same animation is set again.
	if (newAnimation)
		newAnimation->addRef ();
	if (animation)
		animation->release ();
	animation = newAnimation;
}

void UAnimatedImage::setValue (UValue* newValue)
{
	if (newValue)
		newValue->addRef ();
	if (animationValue)
		animationValue->release ();
	animationValue = newValue;
}

bool UAnimatedImage::passRectToSubviews (const URect& rect)
{
	if (!animation)
		return UImage::passRectToSubviews (rect);
	UDrawPort port (this);
	port.attachView ();
	animation->draw (port, rect, size);
	return true;
}

int32 UAnimatedImage::handleMessage (FMessage* message)
{
	if (message->isMessage ("AnimationDone"))
	{
		if (messageTarget)
			messageTarget->handleMessage (message);
		return 1;
	}
	return CmObject::handleMessage (message);
}

void UAnimatedImage::startAnimation ()
{
	if (animation)
		animation->start ();
}

bool UAnimatedImage::attachedToWindow (UView* parentView)
{
	if (animation && getAutoStart () && isVisible ())
		animation->start ();
	if (animationValue)
	{
		// Balanced by removeDependent in removedFromWindow.
		animationValue->addDependent (this);
		// A value that is already non-zero sends no change message, so it has to be checked here.
		if (animation && animationValue->getInt () != 0 && isVisible ())
			animation->start ();
	}
	return UImage::attachedToWindow (parentView);
}

bool UAnimatedImage::removedFromWindow (UView* parentView)
{
	if (animation)
		animation->stop ();
	if (animationValue)
		animationValue->removeDependent (this);
	return UImage::removedFromWindow (parentView);
}

bool UAnimatedImage::show ()
{
	if (animation && getAutoStart ())
		animation->start ();
	return UImage::show ();
}

bool UAnimatedImage::hide ()
{
	if (animation)
		animation->stop ();
	return UImage::hide ();
}

void UAnimatedImage::objectChanged (CmObject* object, int32 /*message*/)
{
	if (!animationValue || object != animationValue)
		return;
	// Any non-zero value counts as on, negative ones included.
	if (animationValue->getInt () != 0)
		startAnimation ();
	else
	{
		invalid ();
		if (animation)
			animation->stop ();
	}
}
