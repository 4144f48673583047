/*
 * Draws a switch frame with one of two icons centred on it, chosen by the value and replaced by a
 * desaturated variant while the value is disabled. The variants are made on first use through a
 * shared cache and kept until an icon changes or the switch goes away. Each is tied to its source
 * bitmap, so it has to be returned before that source is replaced.
 */
#include "gui/controls/uiconswitch.h"

#include "base/fclassregistry.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ucachedbitmapfilter.h"
#include "gui/draw/udrawport.h"

#include <new>

MetaClass UIconSwitch::metaClass ("UIconSwitch", &createFObject<UIconSwitch>, nullptr, &USwitch::metaClass);

namespace iconswitch {

void take (UBitmap*& slot, UBitmap* bitmap)
{
	// The new reference comes before the release, so that storing the bitmap already in the slot
	// cannot destroy it.
	if (bitmap)
		bitmap->addRef ();
	if (slot)
		slot->release ();
	slot = bitmap;
}

} // namespace iconswitch

UIconSwitch::UIconSwitch (const URect& frameRect, UBitmap* newBitmap, UBitmap* newIcon, int32 newStyle)
: UIconSwitch (frameRect, newBitmap, newIcon, nullptr, newStyle, nullptr)
{
}

UIconSwitch::UIconSwitch (const URect& frameRect, UBitmap* newBitmap, UBitmap* newIcon, UBitmap* newIconOn,
                          int32 newStyle, UValue* newValue)
: USwitch (frameRect, newValue, newBitmap, newStyle)
{
	iconswitch::take (icon, newIcon);
	iconswitch::take (iconOn, newIconOn);
}

UIconSwitch::UIconSwitch () = default;

UIconSwitch::UIconSwitch (const UIconSwitch& other) : USwitch (other), iconOffset (other.iconOffset)
{
	iconswitch::take (icon, other.icon);
	iconswitch::take (iconOn, other.iconOn);
	// Each holder of a faded variant is one user of the cache entry.
	if (other.iconInactive)
		fadedOf (icon, iconInactive);
	if (other.iconOnInactive)
		fadedOf (iconOn, iconOnInactive);
}

UIconSwitch::~UIconSwitch ()
{
	// The cache entry is found by its source, so the variants go back before the icons are
	// released.
	returnFaded (icon, iconInactive);
	returnFaded (iconOn, iconOnInactive);
	iconswitch::take (icon, nullptr);
	iconswitch::take (iconOn, nullptr);
}

CmObject* UIconSwitch::clone ()
{
	return new (std::nothrow) UIconSwitch (*this);
}

void UIconSwitch::returnFaded (UBitmap* source, UBitmap*& faded)
{
	if (!faded)
		return;
	// Two claims end here: the use counted by the cache and the switch's own reference.
	if (source)
		UDesaturatedBitmapCache::getInstance ().release (source);
	faded->release ();
	faded = nullptr;
}

UBitmap* UIconSwitch::fadedOf (UBitmap* source, UBitmap*& faded)
{
	if (!source)
		return nullptr;
	if (!faded)
	{
		// If the cache gives nothing, the slot stays null and the next call asks again.
		faded = UDesaturatedBitmapCache::getInstance ().acquire (source);
		if (faded)
			faded->addRef ();
	}
	return faded;
}

void UIconSwitch::redrawIfShown ()
{
	if (isVisible () && getWindow ())
		invalid ();
}

void UIconSwitch::setIcon (UBitmap* newIcon)
{
	// Must run while icon still names the source the variant was acquired with.
	returnFaded (icon, iconInactive);
	returnFaded (iconOn, iconOnInactive);
	iconswitch::take (icon, newIcon);
	redrawIfShown ();
}

void UIconSwitch::setIconOn (UBitmap* newIcon)
{
	returnFaded (icon, iconInactive);
	returnFaded (iconOn, iconOnInactive);
	iconswitch::take (iconOn, newIcon);
	redrawIfShown ();
}

UBitmap* UIconSwitch::getShownIcon ()
{
	// Without an on icon a non-zero value still shows the plain icon.
	bool useOn = iconOn && value->getIntValue () != 0;
	if (value->isEnabled ())
		return useOn ? iconOn : icon;
	return useOn ? fadedOf (iconOn, iconOnInactive) : fadedOf (icon, iconInactive);
}

bool UIconSwitch::passRectToSubviews (const URect& /*rect*/)
{
	UDrawPort port (this);
	drawFrame (port, 0);
	if (UBitmap* shown = getShownIcon ())
	{
		// A view 100 wide with an icon 24 wide and an x offset of 3 gives (100 - 24) / 2 + 3 = 41.
		// An icon larger than the view gets a negative start.
		int32 x = (getWidth () - shown->getWidth ()) / 2 + iconOffset.point.x;
		int32 y = (getHeight () - shown->getHeight ()) / 2 + iconOffset.point.y;
		port.drawBitmap (shown, UPoint (x, y), 0);
	}
	return true;
}
