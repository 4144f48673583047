#pragma once
// Bitmaps that forward to another bitmap, their target: UDelegatedBitmap
// forwards everything; UBitmapSection is a rectangular part of its target in
// its own coordinates; UDynamicBitmap draws its target in nine parts (fixed
// corners, edges and centre stretched or repeated); UAnimatedBitmap lets a
// running animation draw in its place.

#include "gui/draw/ubitmap.h"

class UAnimation;

// Holds one reference to its target, which may be null: then it is invalid,
// its sizes are 0 and it draws nothing.
class UDelegatedBitmap: public UBitmap
{
public:
	DECLARE_CMCLASS (UDelegatedBitmap, UBitmap)

	explicit UDelegatedBitmap (UBitmap* target = nullptr);
	// A reference of the copy's own to the same target.
	UDelegatedBitmap (const UDelegatedBitmap& other);
	~UDelegatedBitmap () override;

	CmObject* clone () override;

	IPlatformBitmap* getPlatformBitmap () override;
	int32 getWidth () override;
	int32 getHeight () override;
	int32 getBitsPerPixel () override;
	UBitmap* getSourceBitmap () override { return target; }
	void makeColorTransparent (const UColor& key) override;
	bool drawBitmapInto (UBitmap* source, const URect& sourceRect, const URect& destRect, uint16 mode) override;
	UBitmap* createSection (const URect& rect) override;
	bool draw (UPhysicalDrawDevice* device, const URect& sourceRect, const URect& destRect, uint16 mode) override;
	void getOrigin (UPoint& origin) override { origin = UPoint (0, 0); }

	// The target's scaled copy; null without a size or a target.
	virtual UBitmap* createScaledTargetCopy (const UPoint* size, int32 quality);

	UBitmap* getTarget () const { return target; }
	// Takes a reference to the new target before releasing the old one (so the
	// same target stays alive); answers the old pointer, which may be gone.
	UBitmap* setTarget (UBitmap* newTarget);

protected:
	UBitmap* target = nullptr;
};

class UBitmapSection: public UDelegatedBitmap
{
public:
	DECLARE_CMCLASS (UBitmapSection, UDelegatedBitmap)

	UBitmapSection ();
	UBitmapSection (UBitmap* target, const URect& section);
	UBitmapSection (const UBitmapSection& other);
	~UBitmapSection () override;

	CmObject* clone () override;

	int32 getWidth () override;
	int32 getHeight () override;
	// Rectangles in the section's coordinates, moved into the target's.
	bool drawBitmapInto (UBitmap* source, const URect& sourceRect, const URect& destRect, uint16 mode) override;
	UBitmap* createSection (const URect& rect) override;
	// Same size: the target draws the moved source; otherwise a copy of the
	// moved source is scaled into the destination.
	bool draw (UPhysicalDrawDevice* device, const URect& sourceRect, const URect& destRect, uint16 mode) override;
	void getOrigin (UPoint& origin) override;

	const URect& getSection () const { return section; }

private:
	URect moved (const URect& rect) const;

	URect section;
};

class UDynamicBitmap: public UDelegatedBitmap
{
public:
	DECLARE_CMCLASS (UDynamicBitmap, UDelegatedBitmap)

	enum Options : int32
	{
		kTileHorizontally = 1 << 0,  // repeat instead of stretching across
		kTileVertically = 1 << 1     // repeat instead of stretching down
	};

	UDynamicBitmap ();
	// centerRect: the stretchable centre in the target's coordinates; the
	// bands around it are the fixed margins. Keeps the target's size.
	UDynamicBitmap (UBitmap* target, int32 options, const URect& centerRect);
	UDynamicBitmap (const UDynamicBitmap& other);
	~UDynamicBitmap () override;

	CmObject* clone () override;

	// Corners unscaled, edges and centre stretched or repeated. A destination
	// lower than both fixed bands shortens the top band and has no middle.
	bool draw (UPhysicalDrawDevice* device, const URect& sourceRect, const URect& destRect, uint16 mode) override;

	const URect& getCenterRect () const { return centerRect; }
	int32 getOptions () const { return options; }

private:
	// A corner: the part of it inside the requested source, unscaled.
	void drawCorner (UPhysicalDrawDevice* device, const Rect& part, const Rect& source, int32 x, int32 y,
	                 uint16 mode);
	// An edge or the centre over dest, repeated in the flagged directions
	// and stretched in the others.
	void drawPart (UPhysicalDrawDevice* device, const Rect& part, const Rect& dest, bool repeatAcross,
	               bool repeatDown, uint16 mode);

	URect centerRect;
	int32 options = 0;
	uint8 tileHorizontally = 0;
	uint8 tileVertically = 0;
};

class UAnimatedBitmap: public UDelegatedBitmap
{
public:
	DECLARE_CMCLASS (UAnimatedBitmap, UDelegatedBitmap)

	explicit UAnimatedBitmap (UBitmap* target = nullptr);
	UAnimatedBitmap (const UAnimatedBitmap& other);
	~UAnimatedBitmap () override;

	CmObject* clone () override;

	// The override first; on none or a false answer the target.
	bool draw (UPhysicalDrawDevice* device, const URect& sourceRect, const URect& destRect, uint16 mode) override;

	UAnimation* getDrawOverride () const { return drawOverride; }
	// Keeps a reference; null removes it.
	void setDrawOverride (UAnimation* animation);

private:
	UAnimation* drawOverride = nullptr;
};
