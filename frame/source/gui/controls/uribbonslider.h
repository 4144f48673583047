#pragma once
// URibbonSlider: a slider whose track is one frame of a film strip chosen by
// the value. UVolumeSlider: a horizontal jump slider drawn as a volume wedge.

#include "gui/controls/uslider.h"

class UBitmap;
class UFilmStrip;

class URibbonSlider: public USlider
{
public:
	DECLARE_CMCLASS (URibbonSlider, USlider)

	URibbonSlider (const URect& frame, int32 style, UValue* value, UFilmStrip* filmStrip, int32 rotaryMultiplier,
	               UBitmap* handleBitmap);
	URibbonSlider ();
	URibbonSlider (const URibbonSlider& other);
	~URibbonSlider () override;

	void drawBackground (UDrawPort& port, const URect& updateRect, int32 reserved) override;
	void drawHandle (UDrawPort& port, const URect& handleRect, int32 reserved) override;
	CmObject* clone () override;

	// The film-strip position for the value: runs through the strip
	// rotaryMultiplier times over the range.
	float getFramePosition ();

private:
	UFilmStrip* filmStrip = nullptr;
	UBitmap* handleBitmap = nullptr;
	int32 rotaryMultiplier = 0;
};

class UVolumeSlider: public USlider
{
public:
	DECLARE_CMCLASS (UVolumeSlider, USlider)

	static constexpr int32 kVolumeStyle = kVolume | kJump | kHorizontalSmall | kHorizontal;

	UVolumeSlider (const URect& frame, UValue* value);
	UVolumeSlider ();
	UVolumeSlider (const UVolumeSlider& other);
	CmObject* clone () override;
};
