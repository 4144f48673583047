#pragma once
// UAlignView: a container that keeps its first subview centred or at an
// edge inside itself, can hide it while it does not fit and grow itself to
// it; with "hadjust" or "vadjust" its second subview fills the room right
// of or below the first. A size barrier: ancestors' size walks stop here.

#include "gui/app/uview.h"

class UAlignView: public UView
{
public:
	DECLARE_CMCLASS (UAlignView, UView)

	// The keywords of the "style" attribute of "align".
	enum Style : uint32
	{
		kHCenter = 0x1,
		kVCenter = 0x2,
		kRight = 0x4,
		kBottom = 0x8,
		kHCenterLimitLeft = 0x10,
		kHCenterLimitRight = 0x20,
		kVCenterLimitTop = 0x40,
		kVCenterLimitBottom = 0x80,
		kHideClipped = 0x100,
		kHAdjust = 0x200,
		kVAdjust = 0x400,
		kResizeToChild = 0x800,
		kSplit = kHAdjust | kVAdjust
	};

	// group may be null (no group).
	UAlignView (const URect& frame, uint32 style, const char8* group);
	UAlignView (const UAlignView& other);

	CmObject* clone () override;
	// Aligns after the base's add; false (no alignment) when the base refused.
	bool addView (UView* view) override;
	// Subviews follow their attachment only in split mode; then aligns.
	bool sizeChanged (const URect& oldSize) override;
	bool setSubviewFrame (UView* child, const URect& rect, bool redraw) override;
	// Fits to the shown subviews only while detached with an empty frame, or
	// in split mode.
	void sizeToSubviews (int32 marginX, int32 marginY) override;

	void align ();
	bool isInGroup (const char8* name) const;
	uint32 getAlignStyle () const { return alignStyle; }
	uint32 getGroupHash () const { return groupHash; }

private:
	static uint32 hashOf (const char8* text);

	uint32 alignStyle = 0;
	uint32 groupHash = 0;
};
