/*
 * Converts between entry indexes and positions for a row of sized entries, and holds a zoom factor
 * that can also be set as an integer. The zoom value keeps the exact zoom and its integer step
 * side by side, linked by a square curve, and updates both before it notifies. The scale passes
 * changes of its zoom value on to its own dependents. End positions are summed on demand: adding
 * or removing entries marks them stale, and positionOf and findIndex bring them up to date first.
 */
#include "gui/controls/uscale.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"

#include <algorithm>
#include <cmath>
#include <new>

MetaClass UZoomValue::metaClass ("UZoomValue", nullptr, nullptr, &UIntValue::metaClass);
MetaClass UScale::metaClass ("UScale", nullptr, nullptr, &CmObject::metaClass);


//------------------------------------------------------------------------
// UZoomValue
//------------------------------------------------------------------------

UZoomValue::UZoomValue (double newMin, int32 newMax)
: UIntValue (0, 10000)
, zoomMin (newMin)
, zoomMax (double (newMax))
{}

UZoomValue::UZoomValue (const UZoomValue& other)
: UIntValue (other)
, zoom (other.zoom)
, zoomMin (other.zoomMin)
, zoomMax (other.zoomMax)
{}

CmObject* UZoomValue::clone ()
{
	return new (std::nothrow) UZoomValue (*this);
}

void UZoomValue::applyZoom (double z, bool reportEdit, bool force)
{
	if (z < zoomMin)
		z = zoomMin;
	if (z > zoomMax)
		z = zoomMax;
	// The force flag gets past this test when the range has changed but the zoom has not, since
	// the integer step must still be worked out again.
	if (z == zoom && !force)
		return;
	zoom = z;
	// The inverse of the square in setIntValue. In a range of 0 to 4, zoom 1 gives root 0.5 and
	// step 5000, and step 5000 gives 0.25 * 4 = 1 again. An empty range yields 0 instead of
	// dividing by zero.
	double root = zoomMax == zoomMin ? 0.0 : std::sqrt ((z - zoomMin) / (zoomMax - zoomMin));
	value = min + int32 (root * double (max - min));
	notifyChange (kChanged);
	if (reportEdit)
		performEdit ();
}

void UZoomValue::setZoom (double z, bool reportEdit)
{
	applyZoom (z, reportEdit, false);
}

void UZoomValue::setIntValue (int32 v)
{
	v = constrainValue (v);
	// An unchanged step leaves the zoom alone, so an exact zoom between two steps is not rounded
	// to one of them.
	if (v == value)
		return;
	value = v;
	double t = max == min ? 0.0 : double (v - min) / double (max - min);
	zoom = zoomMin + t * t * (zoomMax - zoomMin);
	notifyChange (kChanged);
}

void UZoomValue::setZoomRange (double newMin, double newMax, bool reportEdit)
{
	// Written as a negation so that NaN limits are refused along with equal or reversed ones.
	if (!(newMin < newMax))
		return;
	zoomMin = newMin;
	zoomMax = newMax;
	applyZoom (zoom, reportEdit, true);
}

//------------------------------------------------------------------------
// UScale
//------------------------------------------------------------------------

UScale::UScale (double zoom, double newZoomMin, double newZoomMax)
: zoomValue (new (std::nothrow) UZoomValue (newZoomMin, int32 (newZoomMax)))
{
	if (zoomValue)
	{
		zoomValue->setOwner (static_cast<FObject*> (this), 0, false);
		zoomValue->addDependent (this);
		zoomValue->setZoom (zoom, false);
	}
	// From here on objectChanged passes changes of the zoom value on.
	notifying = true;
}

UScale::UScale (const UScale& other)
: CmObject ()
, entries (other.entries)
, notifying (other.notifying)
, defaultSize (other.defaultSize)
, zoomValue (other.zoomValue)
, messageTarget (other.messageTarget)
, flags (other.flags)
{
	// The copy shares the zoom value, so a zoom set on either scale shows in both.
	if (zoomValue)
		zoomValue->addRef ();
}

UScale::~UScale ()
{
	if (zoomValue)
	{
		zoomValue->removeDependent (this);
		zoomValue->release ();
	}
}

CmObject* UScale::clone ()
{
	return new (std::nothrow) UScale (*this);
}

bool UScale::isEqual (CmObject* other)
{
	if (!other || !other->isKindOf ("UScale"))
		return false;
	auto* scale = static_cast<UScale*> (other);
	if (getZoomMin () != scale->getZoomMin () || getZoomMax () != scale->getZoomMax () ||
	    getZoom () != scale->getZoom () || defaultSize != scale->defaultSize || getCount () != scale->getCount ())
		return false;
	// Equal counts were checked above, so the index is valid on both sides. End positions are left
	// out because they follow from the sizes and may be stale.
	for (int32 i = 0; i < getCount (); i++)
		if (entries[size_t (i)].size != scale->entries[size_t (i)].size)
			return false;
	return true;
}

void UScale::objectChanged (CmObject* changed, int32 message)
{
	if (changed && changed == zoomValue && notifying)
		notifyChange (1);
}

int32 UScale::handleMessage (FMessage* message)
{
	// Only edit messages about this scale's own zoom value are diverted. They gain a "Scale"
	// entry, so the target can tell which scale is being edited.
	if (message && messageTarget && (message->isMessage ("BeginEdit") || message->isMessage ("EndEdit")) &&
	    zoomValue && message->getObject ("Value") == zoomValue)
	{
		message->setObject ("Scale", this, false);
		messageTarget->handleMessage (message);
		return 1;
	}
	return CmObject::handleMessage (message);
}

void UScale::setZoom (double zoom)
{
	if (zoomValue)
		zoomValue->setZoom (zoom, notifying);
}

double UScale::getZoom () const
{
	// Without a zoom value the factor is 1, and the length conversions leave whole pixels
	// unchanged.
	return zoomValue ? zoomValue->getZoom () : 1.0;
}

void UScale::setZoomRange (double newMin, double newMax)
{
	if (zoomValue)
		zoomValue->setZoomRange (newMin, newMax, false);
}

double UScale::getZoomMax () const
{
	return zoomValue ? zoomValue->getZoomMax () : 1.0;
}

double UScale::getZoomMin () const
{
	return zoomValue ? zoomValue->getZoomMin () : 0.0;
}

bool UScale::isZoomEditReported () const
{
	return zoomValue && (zoomValue->getOptions () & UValue::kEditMessages) != 0;
}

void UScale::setDefaultSize (int32 size)
{
	defaultSize = size;
	if (notifying)
		notifyChange (1);
}

int32 UScale::appendEntry (int32, int32 size, int32)
{
	// The end of -1 is a placeholder until validatePositions runs. The count returned is also the
	// new entry's number for removeEntry, which counts from 1.
	entries.push_back (Entry {size, -1});
	setPositionsValid (false);
	if (notifying)
		notifyChange (1);
	return getCount ();
}

bool UScale::removeEntry (int32 n)
{
	int32 index = n - 1;
	if (index < 0 || index >= getCount ())
		return false;
	entries.erase (entries.begin () + index);
	setPositionsValid (false);
	return true;
}

void UScale::removeAllEntries ()
{
	entries.clear ();
	setPositionsValid (false);
	if (notifying)
		notifyChange (1);
}

int32 UScale::getSize (int32 index) const
{
	return index >= 0 && index < getCount () ? entries[size_t (index)].size : 0;
}

void UScale::validatePositions ()
{
	if (arePositionsValid ())
		return;
	int32 sum = 0;
	for (Entry& entry : entries)
	{
		// Sizes 10, 20 and 30 get the ends 10, 30 and 60; each end is the start of the next entry.
		sum += entry.size;
		entry.end = sum;
	}
	setPositionsValid (true);
}

int32 UScale::positionOf (int32 index)
{
	if (index <= 0)
		return 0;
	validatePositions ();
	int32 count = getCount ();
	int64 position = 0;
	// An entry starts where the one before it ends. With ends 10, 30, 60 and default size 5, index
	// 2 gives 30, and index 5 gives 60 + 2 * 5 = 70.
	if (count > 0)
		position = entries[size_t (std::min (index - 1, count - 1))].end;
	// In 64 bits, then held at the largest position: default-sized rows far
	// beyond the entries would overflow.
	if (index > count)
		position += int64 (defaultSize) * (index - count);
	return int32 (std::clamp<int64> (position, INT32_MIN, INT32_MAX));
}

bool UScale::getPosition (int32 index, int32* position, int32)
{
	if (position)
		*position = positionOf (index);
	return true;
}

bool UScale::getPosition (int32 index, int32& position)
{
	position = positionOf (index);
	return true;
}

bool UScale::findIndex (int32 position, int32* index)
{
	validatePositions ();
	int32 count = getCount ();
	int32 result = 0;
	bool inside = true;
	if (count == 0)
	{
		result = defaultSize > 0 ? position / defaultSize : 0;
		inside = false;
	}
	else if (position >= entries[size_t (count - 1)].end)
	{
		int32 end = entries[size_t (count - 1)].end;
		// Positions past the entries count on in default-sized rows: with ends 10, 30, 60 and
		// default size 5, 72 gives 3 + 12 / 5 = 5. The result is then false, though the index is
		// still written.
		result = count + (defaultSize > 0 ? (position - end) / defaultSize : 0);
		inside = false;
	}
	else if (position < entries[0].size)
		result = 0;
	else
	{
		// Binary search over the ends, which must not decrease. An end belongs to the next entry:
		// with ends 10, 30, 60, position 30 gives index 2. The last end was handled above, so m +
		// 1 stays valid here.
		int32 low = 0;
		int32 high = count - 1;
		result = 0;
		while (low <= high)
		{
			int32 m = (low + high) / 2;
			int32 end = entries[size_t (m)].end;
			if (position == end)
			{
				result = m + 1;
				break;
			}
			if (position > end)
				low = m + 1;
			else if (m > 0 && position > entries[size_t (m - 1)].end)
			{
				result = m;
				break;
			}
			else
				high = m - 1;
		}
	}
	if (index)
		*index = result;
	return inside;
}

int32 UScale::unzoomLength (double x) const
{
	return int32 (x / getZoom ());
}

int32 UScale::unzoomLength (int32 x) const
{
	return int32 (double (x) / getZoom ());
}

int32 UScale::zoomLength (double x) const
{
	// The conversions cut toward zero, so a round trip can lose a pixel: at zoom 1.5, 5 becomes 7,
	// and 7 goes back to 4.
	return int32 (x * getZoom ());
}

int32 UScale::zoomLength (int32 x) const
{
	return int32 (double (x) * getZoom ());
}
