// The aligning view.

#include "gui/views/ualignview.h"

#include "base/fclassregistry.h"
#include "base/fstring.h"

// Positions the first subview of a container according to style bits. A successful add, a resize
// and an accepted change of a child's frame each end in align (), which reads the child's current
// frame, works out a new corner and writes it back. In split mode align () leaves the first
// subview where it is and gives the remaining room to a second one.
MetaClass UAlignView::metaClass ("UAlignView", nullptr, nullptr, &UView::metaClass);

UAlignView::UAlignView (const URect& frame, uint32 style, const char8* group)
: UView (frame, nullptr)
, alignStyle (style)
, groupHash (group ? hashOf (group) : 0)
{
	setNoGrowth (true);
}

UAlignView::UAlignView (const UAlignView& other)
: UView (other)
, alignStyle (other.alignStyle)
, groupHash (other.groupHash)
{}

CmObject* UAlignView::clone ()
{
	return new UAlignView (*this);
}

uint32 UAlignView::hashOf (const char8* text)
{
	return ConstString::hash (text, 0xFFFFFFFF);
}

bool UAlignView::isInGroup (const char8* name) const
{
	return name && hashOf (name) == groupHash;
}

bool UAlignView::addView (UView* view)
{
	if (!UView::addView (view))
		return false;
	align ();
	return true;
}

bool UAlignView::sizeChanged (const URect& oldSize)
{
	if (alignStyle & kSplit)
		UView::sizeChanged (oldSize);
	align ();
	return true;
}

bool UAlignView::setSubviewFrame (UView* child, const URect& rect, bool redraw)
{
	if (!UView::setSubviewFrame (child, rect, redraw))
		return false;
	align ();
	return true;
}

void UAlignView::sizeToSubviews (int32 marginX, int32 marginY)
{
	if (!isAttached () && frame.rect.isEmpty ())
		UView::sizeToSubviews (marginX, marginY);
	else if (alignStyle & kSplit)
		UView::sizeToSubviews (marginX, marginY);
}

void UAlignView::align ()
{
	UView* child = getFirstSubview ();
	if (!child)
		return;
	Rect r = child->getFrame ().rect;
	int32 w = r.getWidth (), h = r.getHeight ();
	int32 width = getWidth (), height = getHeight ();

	if (alignStyle & kSplit)
	{
		if (countSubviews () == 2)
		{
			// With only kHAdjust, a first subview 80 wide in a 300 x 100 view gives the second one
			// the rectangle 80, 0, 300, 100.
			int32 left = (alignStyle & kHAdjust) ? w : 0;
			int32 top = (alignStyle & kVAdjust) ? h : 0;
			getLastSubview ()->setFrame (URect (left, top, width, height), true);
		}
		return;
	}

	if (alignStyle & kResizeToChild)
	{
		// Grows, never shrinks.
		URect f (frame);
		if (w > f.rect.getWidth ())
			f.rect.right = f.rect.left + w;
		if (h > f.rect.getHeight ())
			f.rect.bottom = f.rect.top + h;
		if (f.rect != frame.rect)
		{
			if (parent)
				parent->setSubviewFrame (this, f, isVisible ());
			else
				setFrame (f, false);
		}
		// Read again: the parent may have granted another size than the one asked for.
		width = getWidth ();
		height = getHeight ();
	}

	Point p (r.left, r.top);
	// A child 120 wide in a width of 100 gets x = -10 with kHCenter, 0 with kHCenterLimitLeft and
	// -20 with kHCenterLimitRight: the limits choose which edge stays visible.
	int32 centredX = (width - w) / 2;
	if (alignStyle & kHCenter)
		p.x = centredX;
	else if (alignStyle & kHCenterLimitLeft)
		p.x = w < width ? centredX : 0;
	else if (alignStyle & kHCenterLimitRight)
		p.x = w < width ? centredX : width - w;
	else if (alignStyle & kRight)
		p.x = width - w;
	int32 centredY = (height - h) / 2;
	if (alignStyle & kVCenter)
		p.y = centredY;
	else if (alignStyle & kVCenterLimitTop)
		p.y = h < height ? centredY : 0;
	else if (alignStyle & kVCenterLimitBottom)
		p.y = h < height ? centredY : height - h;
	else if (alignStyle & kBottom)
		p.y = height - h;
	r.moveTo (p);
	// Goes to the child directly, since this view's own setSubviewFrame () would call align ()
	// again.
	child->setFrame (URect (r), true);

	if (alignStyle & kHideClipped)
	{
		if (Rect (0, 0, width, height).rectInside (r))
			child->show ();
		else
			child->hide ();
	}
}
