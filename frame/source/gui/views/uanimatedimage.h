#pragma once
// UAnimatedImage: the image view that plays a film strip through an animation
// of its own and draws the animation's current frame; "AnimationDone" goes on
// to the message target.

#include "gui/views/uimageview.h"

class UAnimation;

// GUI thread only.
class UAnimatedImage: public UImage
{
public:
	DECLARE_CMCLASS (UAnimatedImage, UImage)

	enum Options : uint32
	{
		kAutoStart = 0x1
	};

	UAnimatedImage () = default;
	// A film-strip bitmap gets an animation targeting this view, repeating
	// as the low nibble of animationFlags says; the value is retained.
	UAnimatedImage (const URect& frame, UBitmap* bitmap, uint32 options, UValue* value, uint32 animationFlags);
	// The animation is a copy targeting the copy; the value is shared.
	UAnimatedImage (const UAnimatedImage& other);
	~UAnimatedImage () override;

	CmObject* clone () override;
	// Without an animation the current frame as a plain image view draws it.
	bool passRectToSubviews (const URect& rect) override;
	// "AnimationDone" is handed to the message target (when set) and handled.
	int32 handleMessage (FMessage* message) override;
	// The animation runs while the view is shown in a window and autostart is
	// on or the bound value is not 0.
	bool attachedToWindow (UView* parentView) override;
	bool removedFromWindow (UView* parentView) override;
	bool show () override;
	bool hide () override;
	// Only the bound value's changes count.
	void objectChanged (CmObject* object, int32 message) override;

	void startAnimation ();

	void setAutoStart (bool state);
	bool getAutoStart () const { return (options & kAutoStart) != 0; }
	uint32 getOptions () const { return options; }
	// Borrowed; null when the bitmap was no film strip.
	UAnimation* getAnimation () const { return animation; }
	// Retains the new one and releases the old.
	void setAnimation (UAnimation* newAnimation);
	// The value that drives the animation; retained.
	void setValue (UValue* newValue) override;
	UValue* getAnimationValue () const { return animationValue; }

private:
	UAnimation* animation = nullptr;
	uint32 options = 0;
	UValue* animationValue = nullptr;
};
