#pragma once
// Texture views: each paints the part of one bitmap that falls on it within a
// reference area (itself, an ancestor, the window, the monitor or the
// desktop), so that neighbouring views share one continuous background.

#include "gui/app/uview.h"

class UBitmap;
class UDrawPort;

// Holds one reference to its texture. Views, not controls; reference counted
// like every view; GUI thread only.
class UTextureViewBase: public UView
{
public:
	DECLARE_CMCLASS (UTextureViewBase, UView)

	// Reference areas.
	enum Align : int32
	{
		kClient = 0,
		kParent = 1,
		kAncestor2 = 2,
		kAncestor8 = 8,
		kWindow = 9,
		kMonitor = 10,
		kGlobal = 11
	};

	~UTextureViewBase () override;

	// p, given as a point in view coordinates, in the reference area's
	// coordinates; false for an unknown align.
	bool getOrigin (UPoint& p);
	// The reference area's width and height; unchanged where the area is
	// missing; false for an unknown align.
	bool getReferenceSize (UPoint& size);

	// Borrowed.
	UBitmap* getTexture () const { return texture.get (); }
	int32 getAlign () const { return align; }
	uint16 getOpacity () const { return opacity; }

protected:
	// The texture must not be null.
	UTextureViewBase (const URect& frame, UBitmap* texture, int32 align, uint16 opacity);
	UTextureViewBase (const UTextureViewBase& other);

	// Draws the texture's source part into destination at the view's
	// opacity, leaving the texture's own opacity as it was.
	void drawTexture (UDrawPort& port, const URect& source, const URect& destination);
	bool knownAlign () const { return align >= kClient && align <= kGlobal; }

	TRefHolder<UBitmap> texture;
	int32 align = kClient;
	uint16 opacity = 255;
};

// Repeats the texture from the reference area's origin.
class UTextureTiledView: public UTextureViewBase
{
public:
	DECLARE_CMCLASS (UTextureTiledView, UTextureViewBase)

	UTextureTiledView (const URect& frame, UBitmap* texture, int32 align, uint16 opacity);
	UTextureTiledView (const UTextureTiledView& other);
	~UTextureTiledView () override;

	CmObject* clone () override;
	bool passRectToSubviews (const URect& rect) override;

	// The tile that holds the view's origin, for a view whose origin lies at
	// origin in the reference area.
	static URect firstTile (const UPoint& origin, int32 width, int32 height);
};

// Stretches one copy of the texture over the reference area.
class UTextureScaleView: public UTextureViewBase
{
public:
	DECLARE_CMCLASS (UTextureScaleView, UTextureViewBase)

	UTextureScaleView (const URect& frame, UBitmap* texture, int32 align, uint16 opacity);
	UTextureScaleView (const UTextureScaleView& other);
	~UTextureScaleView () override;

	CmObject* clone () override;
	bool passRectToSubviews (const URect& rect) override;

	// The texture's part that falls on the view; false when there is none.
	bool getSourceRect (URect& source);
};

// Draws the texture once, unscaled, at the view's top-left corner.
class UTextureImageView: public UTextureViewBase
{
public:
	DECLARE_CMCLASS (UTextureImageView, UTextureViewBase)

	UTextureImageView (const URect& frame, UBitmap* texture, uint16 opacity);
	UTextureImageView (const UTextureImageView& other);
	~UTextureImageView () override;

	CmObject* clone () override;
	bool passRectToSubviews (const URect& rect) override;
};
