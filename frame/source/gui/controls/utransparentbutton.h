#pragma once
// UTransparentButton: a switch drawn from scheme colours instead of a
// filmstrip, with an optional bitmap (centred, or at the left beside the
// caption) and a small caption, which is the view's name.

#include "gui/controls/uswitchbase.h"

class UTransparentButton: public USwitchBase
{
public:
	DECLARE_CMCLASS (UTransparentButton, USwitchBase)

	// What a drawing shows for the current state.
	struct Look
	{
		bool drawn = false;       // false: nothing at all
		bool background = false;  // the size rect filled
		bool rolloverFill = false;  // filled with the rollover colour, not the face brush
		bool bevel = false;
		bool sunken = false;
		UPoint bitmapAt;          // top-left of the bitmap, when there is one
		URect captionRect;        // where the caption goes, when there is one
		int32 captionAlignment = 0;  // 1 left-aligned beside a bitmap, 0 centred
	};

	// A plain value of its own.
	UTransparentButton (const URect& frame, UBitmap* bitmap, int32 style);
	// No bitmap; the title is the caption.
	UTransparentButton (const URect& frame, const char8* title, int32 style);
	// A null value makes the plain value; the name is set only for a title.
	UTransparentButton (const URect& frame, UValue* value, UBitmap* bitmap, int32 style, const char8* title);
	UTransparentButton ();
	UTransparentButton (const UTransparentButton& other);

	CmObject* clone () override;
	bool passRectToSubviews (const URect& rect) override;
	// Buttons that show something may join; a bare "dragtransparent" one may not.
	bool canJoinGroup () override;

	Look getLook ();
};
