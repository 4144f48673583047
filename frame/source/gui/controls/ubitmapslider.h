#pragma once
// UBitmapSlider: a slider drawn from a background and a handle bitmap.
// UMultiHandleBitmapSlider: one of several handle bitmaps, chosen by values.

#include "gui/controls/uslider.h"
#include "gui/draw/ucolor.h"

#include <vector>

class UBitmap;

class UBitmapSlider: public USlider
{
public:
	DECLARE_CMCLASS (UBitmapSlider, USlider)

	enum BitmapStyles : int32
	{
		kStretchSplitTop = 0x10000,
		kScale = 0x800000,
		kTiled = 0x1000000,
		kSegments = 0x2000000,
		kShowValue = 0x4000000,
		kSplit = 0x8000000,
		kSplitCentered = 0x10000000,
		kSplitReversed = 0x20000000,
		kLightStripHandle = 0x40000000
	};

	UBitmapSlider (const URect& frame, int32 style, UValue* value, UBitmap* handleBitmap, UBitmap* backgroundBitmap,
	               const UPoint& offset);
	UBitmapSlider ();
	UBitmapSlider (const UBitmapSlider& other);
	~UBitmapSlider () override;

	void setStripColor (const UColor& color) { stripColor = color; }
	const UColor& getStripColor () const { return stripColor; }
	UBitmap* getHandleBitmap () const { return handleBitmap; }
	UBitmap* getBackgroundBitmap () const { return backgroundBitmap; }

	void drawBackground (UDrawPort& port, const URect& updateRect, int32 reserved) override;
	void drawHandle (UDrawPort& port, const URect& handleRect, int32 reserved) override;
	bool calcLightStripRect (const URect& handleRect, URect& result) override;
	bool sizeChanged (const URect& oldSize) override;
	CmObject* clone () override;

	// A horizontal "showvalue" handle for value texts of the width: the
	// width with a margin, rounded up by its own remainder of 8.
	static int32 handleSizeForText (int32 textWidth);

protected:
	// Every bitmap part goes through here.
	virtual void drawBitmapPart (UDrawPort& port, UBitmap* bitmap, const URect& source, const URect& destination);
	// Covers the rectangle with black at 40 %.
	virtual void dim (UDrawPort& port, const URect& rect);
	void initBitmapSlider ();
	void drawTiled (UDrawPort& port);
	void drawSplit (UDrawPort& port);

	UBitmap* backgroundBitmap = nullptr;
	UPoint offset;
	UBitmap* handleBitmap = nullptr;
	UColor stripColor;
};

class UMultiHandleBitmapSlider: public UBitmapSlider
{
public:
	DECLARE_CMCLASS (UMultiHandleBitmapSlider, UBitmapSlider)

	UMultiHandleBitmapSlider (const URect& frame, int32 style, UValue* value, UBitmap* handleBitmap,
	                          UBitmap* backgroundBitmap, const UPoint& offset);
	UMultiHandleBitmapSlider ();
	UMultiHandleBitmapSlider (const UMultiHandleBitmapSlider& other);
	~UMultiHandleBitmapSlider () override;

	virtual void addHandleBitmap (UBitmap* bitmap);
	virtual void addHandleSelector (UValue* selector);
	virtual void selectHandle (int32 index);

	void objectChanged (CmObject* object, int32 message) override;
	CmObject* clone () override;

	// One selector: its integer; several: bit i set for selector i above 0.
	int32 getHandleIndex ();

private:
	std::vector<UBitmap*> handleBitmaps;
	std::vector<UValue*> selectorValues;
};
