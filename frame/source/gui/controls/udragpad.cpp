/*
 * Turns a press on a pad into a drag and decides at the receiving pad whether the dragged pad
 * fits. Entering, hovering and dropping all ask accepts, which finds the source pad in the pack
 * and compares type lists. A drop leaves its receiver in the pack; when startDrag returns,
 * mouseDown of the source pad reads it and edits both values. The value doubles as highlight
 * state, which draw reads.
 */
#include "gui/controls/udragpad.h"

#include "base/fclassregistry.h"

#include "collect/cmstring.h"
#include "gui/app/uctrler.h"
#include "gui/app/udragpack.h"
#include "gui/app/uvalue.h"
#include "gui/draw/udrawport.h"

#include <cstring>
#include <new>

MetaClass UDragPad::metaClass ("UDragPad", &createFObject<UDragPad>, nullptr, &UControl::metaClass);

namespace dragpad {

constexpr int32 kTouchDistance = 10;
constexpr int32 kDragInset = 2;

} // namespace dragpad

UDragPad::UDragPad (const URect& frame, UValue* value, const char8* sources, const char8* targets, int32 style,
                    uint32 argb, const URect& margins)
: UControl (frame, nullptr, value, style), color (argb), margins (margins)
{
	sourceTypes.ownership = 1;
	targetTypes.ownership = 1;
	splitTypes (sources, sourceTypes);
	splitTypes (targets, targetTypes);
}

UDragPad::UDragPad ()
{
	sourceTypes.ownership = 1;
	targetTypes.ownership = 1;
}

UDragPad::UDragPad (const UDragPad& other) : UControl (other), color (other.color), margins (other.margins)
{
	sourceTypes.ownership = 1;
	targetTypes.ownership = 1;
	copyTypes (other.sourceTypes, sourceTypes);
	copyTypes (other.targetTypes, targetTypes);
}

UDragPad::~UDragPad () = default;

CmObject* UDragPad::clone ()
{
	return new (std::nothrow) UDragPad (*this);
}

void UDragPad::splitTypes (const char8* text, CmArray& list)
{
	if (!text)
		return;
	const char8* start = text;
	while (*start)
	{
		const char8* end = std::strchr (start, '|');
		int32 length = end ? static_cast<int32> (end - start) : static_cast<int32> (std::strlen (start));
		// Empty pieces are skipped, so "a||b" gives the two types "a" and "b". A string the list
		// did not take is released here, since nothing else refers to it.
		if (length > 0)
			if (CmString* type = new (std::nothrow) CmString (start, length, false))
				if (!list.add (type))
					type->release ();
		if (!end)
			break;
		start = end + 1;
	}
}

void UDragPad::copyTypes (const CmArray& from, CmArray& list)
{
	// Each string is duplicated rather than shared, so the two pads' owning lists hold separate
	// entries.
	for (int32 i = 0; i < from.getCount (); i++)
		if (CmString* type = new (std::nothrow) CmString (static_cast<CmString*> (from.at (i))))
			if (!list.add (type))
				type->release ();
}

//------------------------------------------------------------------------------
// Acceptance
//------------------------------------------------------------------------------
UDragPad* UDragPad::sourcePadOf (UDragPack* pack)
{
	if (!pack)
		return nullptr;
	for (int32 i = 0; i < pack->countItems (); i++)
		if (CmObject* item = pack->getItem (i))
			if (item->isKindOf ("UDragPad"))
				return static_cast<UDragPad*> (item);
	return nullptr;
}

bool UDragPad::offersAllTo (const UDragPad* target) const
{
	// One unmatched type is enough to refuse: "a|b" does not fit a target of "a", while "a" fits
	// "a|b". An empty source list would fit everywhere, but mouseDown starts no drag for such a
	// pad.
	for (int32 i = 0; i < sourceTypes.getCount (); i++)
	{
		auto* type = static_cast<CmString*> (sourceTypes.at (i));
		bool found = false;
		for (int32 j = 0; j < target->targetTypes.getCount () && !found; j++)
			found = static_cast<CmString*> (target->targetTypes.at (j))->compare (type) == 0;
		if (!found)
			return false;
	}
	return true;
}

bool UDragPad::touches (UDragPad* other)
{
	auto windowRect = [] (UDragPad* pad) {
		UPoint origin (0, 0);
		pad->localToWindow (origin);
		Rect r (origin.point.x, origin.point.y, origin.point.x + pad->getWidth (), origin.point.y + pad->getHeight ());
		// The negative inset grows both rectangles, so pads 15 apart still touch: edges at 100 and
		// 115 become 110 and 105.
		r.inset (-dragpad::kTouchDistance);
		return r;
	};
	return windowRect (this).intersects (windowRect (other));
}

bool UDragPad::accepts (UDragPack* pack)
{
	UDragPad* source = sourcePadOf (pack);
	if (!source || !source->offersAllTo (this))
		return false;
	// The styles are combined, so the flag on either pad is enough to refuse a close neighbour.
	if (((source->style | style) & kIgnoreTouching) && touches (source))
		return false;
	return true;
}

//------------------------------------------------------------------------------
// Drag operations
//------------------------------------------------------------------------------
void UDragPad::setHighlight (bool on)
{
	// Uses the plain setter, not the user-edit one, so that hovering is not reported as a
	// completed drop.
	value->setIntValue (on ? value->getMaxValue () : value->getMinValue ());
}

bool UDragPad::onDragEnter (const UPoint&, UDragPack* pack)
{
	bool accepted = accepts (pack);
	// The source pad is already lit by mouseDown and stays so until the drag ends, hence it is
	// left alone here and in onDragLeave. A null pack is never accepted, so it is not
	// dereferenced.
	if (accepted && !pack->isSource (this))
		setHighlight (true);
	return accepted;
}

bool UDragPad::onDragLeave (const UPoint&, UDragPack* pack)
{
	if (!pack || !pack->isSource (this))
		setHighlight (false);
	return true;
}

bool UDragPad::onDragInside (const UPoint&, UDragPack* pack)
{
	return accepts (pack);
}

int32 UDragPad::onDrop (const UPoint&, UDragPack* pack)
{
	if (!accepts (pack))
		return 0;
	pack->receiver = this;
	if ((style & kAllowCopy) && pack->isCopyModifier (pack->getModifiers ()))
		return 2;
	return 1;
}

bool UDragPad::mouseDown (const UPoint& where)
{
	if (sourceTypes.getCount () == 0 || !gController)
		return UControl::mouseDown (where);
	auto* pack = new (std::nothrow) UDragPack (this, this, (style & kAllowCopy) ? UDragPack::kOptionCopyAllowed : 0);
	if (!pack)
		return UControl::mouseDown (where);
	// The drag runs to its end inside startDrag, and other code may let go of the pad meanwhile;
	// the holder keeps it valid for the lines after.
	TRefHolder<UDragPad> self (this);
	Rect area (0, 0, getWidth (), getHeight ());
	area.inset (dragpad::kDragInset);
	pack->setDragRect (URect (area));
	setHighlight (true);
	int32 result = pack->startDrag (nullptr, nullptr);
	setHighlight (false);
	CmObject* receiver = pack->receiver;
	// A drop on the pad itself or on something other than a pad causes no edits.
	if (result != 0 && receiver && receiver != this && receiver->isKindOf ("UDragPad"))
	{
		UValue* target = static_cast<UDragPad*> (receiver)->getValue ();
		TRefHolder<UValue> own (value);
		TRefHolder<UValue> other (target);
		// The target's flash is nested in the source's: when the target reaches its maximum, the
		// source is still at its own, which lets a listener pair the two. Both end at their
		// minimum, unlit.
		own->setIntAndEdit (own->getMaxValue ());
		other->setIntAndEdit (other->getMaxValue ());
		other->setIntAndEdit (other->getMinValue ());
		own->setIntAndEdit (own->getMinValue ());
	}
	pack->release ();
	return true;
}

//------------------------------------------------------------------------------
// Drawing
//------------------------------------------------------------------------------
bool UDragPad::draw (const URect& /*rect*/)
{
	// A value whose minimum equals its maximum counts as lit all the time.
	if (value->getIntValue () != value->getMaxValue () || !(style & (kFilled | kFramed)))
		return true;
	UDrawPort port (this);
	if (!port.getDevice ())
		return true;
	// The margins are four insets, not a rectangle: a 100 by 40 pad with margins 2, 3, 4, 5 gives
	// an area from 2, 3 to 96, 35.
	Rect area (margins.rect.left, margins.rect.top, getWidth () - margins.rect.right,
	           getHeight () - margins.rect.bottom);
	// Filling wins when both styles are set; a frame is two nested outlines.
	if (style & kFilled)
	{
		port.setBrush (UBrush (color));
		port.fillRect (URect (area));
		return true;
	}
	port.setPen (UPen (color));
	port.frameRect (URect (area));
	area.inset (1);
	port.frameRect (URect (area));
	return true;
}
