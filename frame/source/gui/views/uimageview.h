#pragma once
// UImage: the view that shows a bitmap. It keeps a list of frames (bitmaps),
// one of them current, and draws the current one; its subclasses lay the
// bitmap into the view in other ways (scaled, repeated, with margins, scaled
// to a snapped size). createImageView picks the class from a style word, and a
// bound value picks the frame (or, as a bitmap value, supplies the bitmap).

#include "gui/app/uview.h"

#include <memory>
#include <vector>

class FMessage;
class UDrawDevice;
class UScaledBitmapHolder;

// GUI thread only. The view holds one reference on every frame.
class UImage: public UView
{
public:
	DECLARE_CMCLASS (UImage, UView)

	// Style words of view descriptions; the low 16 bits pick the class.
	enum Style : uint32
	{
		kScale = 0x1,
		kHRepeat = 0x2,
		kVRepeat = 0x4,
		kHRepeatMargin = 0x8,
		kVRepeatMargin = 0x10,
		kAnimate = 0x28,
		kTiledMargin = 0x80,
		kTiledBorder = 0x100,
		kHCacheScale = 0x200,
		kVCacheScale = 0x400,
		kKeepAspect = 0x10000
	};

	UImage ();
	// A frame without width or height takes the bitmap's; the bitmap becomes
	// frame 0, selected.
	UImage (const URect& frame, UBitmap* bitmap);
	// count frames loaded as resources first + i of the module; frame 0 selected.
	UImage (const URect& frame, int32 firstResourceId, int32 count, void* module);
	// Shares the frames, the current frame, the message target and the bound
	// value, with references of its own.
	UImage (const UImage& other);
	~UImage () override;

	// A new view (count 1) of the class the style word's low 16 bits choose;
	// margins are used by the margin kinds only.
	static UImage* createImageView (const URect& frame, UBitmap* bitmap, uint32 style, const URect& margins);

	CmObject* clone () override;
	void objectChanged (CmObject* object, int32 message) override;
	// Draws the current frame at its natural size; false without one.
	bool passRectToSubviews (const URect& rect) override;
	// Report "MouseDown", "MouseUp" and "MouseMove" to the message target
	// first, then handle the event as a view.
	bool mouseDown (const UPoint& where) override;
	bool mouseUp (const UPoint& where) override;
	bool onMouseMove (const UPoint& where) override;
	// Mouse moves are wanted exactly when a message target is set.
	virtual bool wantsMouseMove () const { return messageTarget != nullptr; }

	// The frame at the index becomes current (none when out of range); the
	// view is invalidated when that changes anything. True.
	virtual bool selectFrame (int16 index);
	// Replaces the current frame with the bitmap (retained); null removes it.
	virtual bool setBitmap (UBitmap* bitmap);
	// Releases every frame; callers select a frame next.
	virtual void removeAllFrames ();
	// Binds a value (retained, the view its dependent); a bitmap value supplies
	// the bitmap, any other selects the frame by its integer.
	virtual void setValue (UValue* value);

	// Appends a frame (retained); false for null. Selects frame 0 when none
	// is current.
	bool addFrame (UBitmap* bitmap);
	// Not retained.
	void setMessageTarget (CmObject* target) { messageTarget = target; }
	CmObject* getMessageTarget () const { return messageTarget; }
	void setDrawMode (int16 mode) { drawMode = mode; }
	int16 getDrawMode () const { return drawMode; }

	UBitmap* getCurrentFrame () const { return currentFrame; }
	int32 countFrames () const { return int32 (frames.size ()); }
	UBitmap* getFrameAt (int32 index) const;
	UValue* getValue () const { return value; }

protected:
	// The bitmap value's bitmap becomes the only frame, selected.
	void reloadFromBitmapValue ();
	bool sendMouseMessage (const char8* id, const UPoint& where);

	UBitmap* currentFrame = nullptr;
	std::vector<UBitmap*> frames;
	CmObject* messageTarget = nullptr;
	UValue* value = nullptr;
	int16 drawMode = 0;
};

// The bitmap stretched into the view, or with "keepaspect" fitted and centred.
class UScaledImage: public UImage
{
public:
	DECLARE_CMCLASS (UScaledImage, UImage)

	UScaledImage () = default;
	// options: the style with its low 16 bits cleared.
	UScaledImage (const URect& frame, UBitmap* bitmap, uint32 options);
	CmObject* clone () override;
	bool passRectToSubviews (const URect& rect) override;
	// A new size scales the whole picture anew: all of it is redrawn.
	bool sizeChanged (const URect& oldSize) override;
	uint32 getOptions () const { return options; }

private:
	uint32 options = 0;
};

// Repeated horizontally (style bit 2), vertically (bit 4, or neither) or both.
class URepeatedImage: public UImage
{
public:
	DECLARE_CMCLASS (URepeatedImage, UImage)

	URepeatedImage () = default;
	URepeatedImage (const URect& frame, UBitmap* bitmap, uint32 style);
	CmObject* clone () override;
	bool passRectToSubviews (const URect& rect) override;

private:
	uint32 style = 0;
};

// The left and right margins at natural size, the middle repeated between.
class URepeatedHorizontalMarginImage: public UImage
{
public:
	DECLARE_CMCLASS (URepeatedHorizontalMarginImage, UImage)

	URepeatedHorizontalMarginImage () = default;
	URepeatedHorizontalMarginImage (const URect& frame, UBitmap* bitmap, uint32 style, const URect& margins);
	CmObject* clone () override;
	bool passRectToSubviews (const URect& rect) override;
	const URect& getMargins () const { return margins; }

private:
	uint32 style = 0;
	URect margins;
};

// The top and bottom margins at natural size, the middle repeated between.
class URepeatedVerticalMarginImage: public UImage
{
public:
	DECLARE_CMCLASS (URepeatedVerticalMarginImage, UImage)

	URepeatedVerticalMarginImage () = default;
	URepeatedVerticalMarginImage (const URect& frame, UBitmap* bitmap, uint32 style, const URect& margins);
	CmObject* clone () override;
	bool passRectToSubviews (const URect& rect) override;
	const URect& getMargins () const { return margins; }

private:
	uint32 style = 0;
	URect margins;
};

// Nine pieces: corners at natural size, edges and centre repeated. Margins
// adding up to 0 become 18 each.
class UTiledMarginImage: public UImage
{
public:
	DECLARE_CMCLASS (UTiledMarginImage, UImage)

	UTiledMarginImage () = default;
	UTiledMarginImage (const URect& frame, UBitmap* bitmap, const URect& margins, uint32 style);
	CmObject* clone () override;
	bool passRectToSubviews (const URect& rect) override;
	// Invalidates the whole view after resetting the size.
	void sizeToFit () override;
	const URect& getMargins () const { return margins; }

private:
	URect margins;
	uint32 style = 0;
};

// The frame of corners and repeated edges; the centre is not drawn.
class UTiledBorderImage: public UImage
{
public:
	DECLARE_CMCLASS (UTiledBorderImage, UImage)

	UTiledBorderImage () = default;
	UTiledBorderImage (const URect& frame, UBitmap* bitmap, const URect& margins, uint32 style);
	CmObject* clone () override;
	bool passRectToSubviews (const URect& rect) override;
	void sizeToFit () override;
	const URect& getMargins () const { return margins; }

private:
	URect margins;
	uint32 style = 0;
};

// A copy scaled to the view's width (snap mode 9) or height (10), raised to
// the next multiple of 32, drawn repeated horizontally. The copy is of the
// bitmap given at construction; frame changes do not reach it.
class USnapScaledImage: public UImage
{
public:
	DECLARE_CMCLASS (USnapScaledImage, UImage)

	enum SnapMode : int32
	{
		kHorizontal = 9,
		kVertical = 10
	};

	USnapScaledImage ();
	USnapScaledImage (const URect& frame, UBitmap* bitmap, int32 snapMode);
	USnapScaledImage (const USnapScaledImage& other);
	~USnapScaledImage () override;
	CmObject* clone () override;
	bool passRectToSubviews (const URect& rect) override;
	UScaledBitmapHolder* getHolder () const { return holder.get (); }

private:
	std::unique_ptr<UScaledBitmapHolder> holder;
	int32 snapMode = kHorizontal;
};

// Nine pieces: corners at natural size, edges and centre stretched from five
// sections cut from the bitmap and shared with other views through the
// section cache. Margins adding up to 0 become 18 each.
class UScaledMarginImage: public UImage
{
public:
	DECLARE_CMCLASS (UScaledMarginImage, UImage)

	UScaledMarginImage () = default;
	UScaledMarginImage (const URect& frame, UBitmap* bitmap, const URect& margins, uint32 style);
	UScaledMarginImage (const UScaledMarginImage& other);
	~UScaledMarginImage () override;
	CmObject* clone () override;
	bool passRectToSubviews (const URect& rect) override;
	void sizeToFit () override;
	bool selectFrame (int16 index) override;
	bool setBitmap (UBitmap* bitmap) override;
	void removeAllFrames () override;

	const URect& getMargins () const { return margins; }
	// Top, left, centre, right, bottom; borrowed, null when missing.
	UBitmap* getSection (int32 index) const;

private:
	void takeSections ();
	void giveSectionsBack ();
	void sectionRects (UBitmap* bitmap, URect rects[5]) const;

	std::vector<UBitmap*> sections;
	URect margins;
	uint32 style = 0;
	UBitmap* cutFrom = nullptr;
};

// The process-wide cache of bitmap sections that scaled margin views share,
// keyed by the source bitmap (identity) and the rectangle.
class UImageSectionCache
{
public:
	// The section, with its use count raised (a blank bitmap of the size when
	// it cannot be cut); borrowed, the cache holds it.
	static UBitmap* take (UBitmap* source, const URect& rect);
	// Lowers the use count; at 0 the entry goes and its section is released.
	static void giveBack (UBitmap* source, const URect& rect);
	static int32 countEntries ();
};
