#pragma once
// UDragPad: an area that can be dragged onto another drag pad. A pad offers
// its source types when dragged and accepts a pad whose every source type
// is one of its target types; it lights up while an acceptable pad hovers,
// and a completed drop makes both pads' values flash through the user-edit
// setter, so that the application learns which pad went onto which.

#include "collect/cmarray.h"
#include "gui/app/ucontrol.h"
#include "gui/draw/ucolor.h"

class UDragPack;

// Reference counted like every view; GUI thread only. The value shows the
// highlight: the pad is highlighted while its value is at the maximum.
class UDragPad: public UControl
{
public:
	DECLARE_CMCLASS (UDragPad, UControl)

	enum PadStyle : int32
	{
		kIgnoreTouching = 0x1,
		kFramed = 0x2,
		kFilled = 0x4,
		kAllowCopy = 0x8
	};

	// The type lists are split at "|"; argb is 0xAARRGGBB; the margins are
	// insets from the pad's edges for the highlight.
	UDragPad (const URect& frame, UValue* value, const char8* sourceTypes, const char8* targetTypes, int32 style,
	          uint32 argb, const URect& margins);
	UDragPad ();
	UDragPad (const UDragPad& other);
	~UDragPad () override;

	CmObject* clone () override;
	bool draw (const URect& rect) override;
	// Drags the pad; without source types (or drag and drop) a plain click.
	bool mouseDown (const UPoint& where) override;
	bool onDragEnter (const UPoint& where, UDragPack* pack) override;
	bool onDragLeave (const UPoint& where, UDragPack* pack) override;
	bool onDragInside (const UPoint& where, UDragPack* pack) override;
	// 0 refused, 2 a copy (with "allow-copy"), else 1.
	int32 onDrop (const UPoint& where, UDragPack* pack) override;

	// Whether the pack's source pad may be dropped here.
	bool accepts (UDragPack* pack);
	// The first pad among the pack's items; borrowed, null when none.
	static UDragPad* sourcePadOf (UDragPack* pack);

	const CmArray& getSourceTypes () const { return sourceTypes; }
	const CmArray& getTargetTypes () const { return targetTypes; }
	const UColor& getColor () const { return color; }
	const URect& getMargins () const { return margins; }

private:
	static void splitTypes (const char8* text, CmArray& list);
	static void copyTypes (const CmArray& from, CmArray& list);
	bool offersAllTo (const UDragPad* target) const;
	// Both size rectangles in window terms, each grown by 10, meet.
	bool touches (UDragPad* other);
	void setHighlight (bool on);

	CmArray sourceTypes;
	CmArray targetTypes;
	UColor color;
	URect margins;
};
