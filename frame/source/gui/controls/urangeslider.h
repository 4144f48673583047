#pragma once
// URangeSliderView: two values shown as two handles on one track with the
// range between them highlighted; drags one handle, or the whole range.
// RangeSliderMouseWheelOverlay: turns the wheel into moves of the nearer handle.

#include "gui/app/uview.h"

class UBitmap;
class UBitmapSlider;
class UDrawPort;
class UValue;
class URangeSliderView;

class RangeSliderMouseWheelOverlay: public UView
{
public:
	DECLARE_CMCLASS (RangeSliderMouseWheelOverlay, UView)

	RangeSliderMouseWheelOverlay (const URect& frame, URangeSliderView* owner);
	RangeSliderMouseWheelOverlay ();
	RangeSliderMouseWheelOverlay (const RangeSliderMouseWheelOverlay& other);
	CmObject* clone () override;
	int32 handleMessage (FMessage* message) override;
	void setOwner (URangeSliderView* view) { owner = view; }

private:
	URangeSliderView* owner = nullptr;
};

class URangeSliderView: public UView
{
public:
	DECLARE_CMCLASS (URangeSliderView, UView)

	enum Styles : int32
	{
		kVertical = 0x1,
		kHorizontal = 0x2,
		kNoReverse = 0x4,
		kJump = 0x8,
		kRelative = 0x10,
		kRespectHeight = 0x20,
		kRespectWidth = 0x40
	};

	URangeSliderView (const URect& frame, int32 style, UValue* value1, UBitmap* handleBitmap, UBitmap* backgroundBitmap,
	                  UValue* value2, UBitmap* handle2Bitmap, const UPoint& offset);
	URangeSliderView ();
	URangeSliderView (const URangeSliderView& other);
	~URangeSliderView () override;

	void objectChanged (CmObject* object, int32 message) override;
	bool passRectToSubviews (const URect& rect) override;
	bool mouseDown (const UPoint& where) override;
	CmObject* clone () override;

	bool isVertical () const { return (style & kVertical) != 0; }
	UValue* getValue1 () const { return value1; }
	UValue* getValue2 () const { return value2; }
	UBitmapSlider* getSlider1 () const { return slider1; }
	UBitmapSlider* getSlider2 () const { return slider2; }
	UBitmap* getBackground () const { return backgroundBitmap; }
	UBitmap* getHandleBitmap () const { return handleBitmap; }
	bool isNoReverse () const { return (flags & kNoReverseFlag) != 0; }

	// x1 and x2 (horizontal) or y1 and y2 counted from the bottom.
	void getHandlePositions (int32& h1, int32& h2);
	// Strictly between the two positions.
	bool isInRange (const UPoint& where);
	// Along the track, and a quarter of the position across it; false, and
	// nothing written, for a track no longer than its handle.
	bool calcDragPositions (const UPoint& where, double& a, double& b);
	// The inner slider and value on the press side of the point.
	void pressSide (const UPoint& where, UBitmapSlider*& slider, UValue*& value);
	// The wheel turned by distance with the mouse at the point (the overlay's).
	int32 wheel (double distance, const UPoint& where);

	// The inner sliders' style for a range style.
	static int32 innerStyle (int32 style);

protected:
	enum Flags : uint32
	{
		kPressActive = 0x1,
		kNoReverseFlag = 0x2
	};

	// Every bitmap part goes through here.
	virtual void drawBitmapPart (UDrawPort& port, UBitmap* bitmap, const URect& source, const URect& destination);
	void makeDefaultBackground ();
	// Rebuilds the background to the view's length ("respectwidth") and strip
	// thickness ("respectheight") from the bitmap first given, which the
	// view's attributes keep under "Bitmap".
	void fitBackground ();
	UBitmap* makeDefaultHandle ();
	void rangeDrag (double a0, double b0, float p1, float p2);
	bool bothEnabled () const;

	int32 style = 0;
	UValue* value1 = nullptr;
	UValue* value2 = nullptr;
	UBitmap* handleBitmap = nullptr;
	UBitmap* handle2Bitmap = nullptr;
	UBitmapSlider* slider1 = nullptr;
	UBitmapSlider* slider2 = nullptr;
	UBitmap* backgroundBitmap = nullptr;
	UPoint offset;
	uint32 flags = 0;
	RangeSliderMouseWheelOverlay* overlay = nullptr;
};
