/*
 * Derives one colour from another in HSV or HSL space and remembers each result by the packed
 * input colour. mapColor runs a kind's apply only on a miss, and the kinds share one pattern:
 * split the colour, change the parts, clamp them, write them back. Remembered results hold only
 * while the kind's parameters stand, so UValueHSLOffsetEffect clears them when a value it follows
 * changes. The process-wide list lets one call empty the cache of every living effect.
 */
#include "gui/draw/ucoloreffect.h"

#include "gui/app/uvalue.h"
#include "gui/draw/ucolor.h"

#include <algorithm>
#include <vector>

namespace {

// Plain pointers in construction order. Never destroyed: effects that are
// statics of their own may leave it during exit in any order.
std::vector<UColorEffect*>& effectList ()
{
	static auto* list = new std::vector<UColorEffect*>;
	return *list;
}

} // namespace

UColorEffect::UColorEffect ()
{
	effectList ().push_back (this);
}

UColorEffect::~UColorEffect ()
{
	auto& list = effectList ();
	list.erase (std::remove (list.begin (), list.end (), this), list.end ());
}

void UColorEffect::mapColor (UColor& color)
{
	// The key includes alpha, so the same red at two opacities takes two entries.
	const uint32 key = color.getARGB ();
	if (auto it = cache.find (key); it != cache.end ())
	{
		color.setARGB (it->second);
		return;
	}
	UColor copy (color);
	apply (copy);
	cache[key] = copy.getARGB ();
	color.set (copy.red, copy.green, copy.blue, copy.alpha);
}

void UColorEffect::clearCache ()
{
	cache.clear ();
}

void UColorEffect::clearAllEffectCaches ()
{
	for (UColorEffect* effect : effectList ())
		effect->clearCache ();
}

// The limits also bind parts an effect leaves unchanged: a saturation of 0 comes out as 5.
void UColorEffect::clamp (int32& h, int32& s, int32& v)
{
	h = std::clamp (h, 0, 255);
	s = std::clamp (s, 5, 250);
	v = std::clamp (v, 5, 250);
}

void UHSVScaleEffect::apply (UColor& color)
{
	int32 h, s, v;
	color.getHSV (h, s, v);
	// The products may leave the scale until clamp: value 200 with factor 1.5 gives 300, then 250.
	s = int32 (float (s) * saturationFactor);
	v = int32 (float (v) * valueFactor);
	clamp (h, s, v);
	color.setHSV (h, s, v);
}

void UHSVSetEffect::apply (UColor& color)
{
	int32 h, s, v;
	color.getHSV (h, s, v);
	if (saturation >= 0)
		s = saturation;
	if (value >= 0)
		v = value;
	clamp (h, s, v);
	color.setHSV (h, s, v);
}

void UHSLSetEffect::apply (UColor& color)
{
	int32 h, s, l;
	color.getHSL (h, s, l);
	if (saturation >= 0)
		s = saturation;
	if (lightness >= 0)
		l = lightness;
	clamp (h, s, l);
	color.setHSL (h, s, l);
}

void UHSLOffsetEffect::apply (UColor& color)
{
	int32 h, s, l;
	color.getHSL (h, s, l);
	s += saturationOffset;
	l += lightnessOffset;
	clamp (h, s, l);
	color.setHSL (h, s, l);
}

void UInvertLightnessEffect::apply (UColor& color)
{
	int32 h, s, l;
	color.getHSL (h, s, l);
	// l is at most 255, so the divisor is at least 1.
	const int32 inverted = 256 - l;
	// Needs the old lightness, so it precedes the assignment below. With l 200 and s 100, inverted
	// is 56 and s becomes 20000 / 56 = 357, which clamp cuts to 250.
	s = l * s / inverted;
	l = inverted;
	clamp (h, s, l);
	color.setHSL (h, s, l);
}

//------------------------------------------------------------------------------
// UValueHSLOffsetEffect

UValueHSLOffsetEffect::UValueHSLOffsetEffect (UValue* saturation, UValue* lightness, int32 flags)
: UHSLOffsetEffect (0, 0), saturationValue (saturation), lightnessValue (lightness), flags (flags)
{
	if (saturationValue)
	{
		saturationValue->addRef ();
		saturationValue->addDependent (this);
		saturationOffset = offsetOf (saturationValue, kNegateSaturation);
	}
	if (lightnessValue)
	{
		lightnessValue->addRef ();
		lightnessValue->addDependent (this);
		lightnessOffset = offsetOf (lightnessValue, kNegateLightness);
	}
}

UValueHSLOffsetEffect::~UValueHSLOffsetEffect ()
{
	for (UValue* value : {saturationValue, lightnessValue})
		if (value)
		{
			// Unregisters while the reference is still held, since release may destroy the value.
			value->removeDependent (this);
			value->release ();
		}
}

int32 UValueHSLOffsetEffect::offsetOf (UValue* value, int32 negateFlag)
{
	const int32 number = value->getIntValue ();
	return (flags & negateFlag) ? -number : number;
}

void UValueHSLOffsetEffect::update (FUnknown* changedObject, int32 message)
{
	if (message != UValue::kChanged || !changedObject)
		return;
	CmObject* changed = castToCmObject (changedObject);
	if (!changed)
		return;
	if (saturationValue && changed == static_cast<CmObject*> (saturationValue))
		saturationOffset = offsetOf (saturationValue, kNegateSaturation);
	else if (lightnessValue && changed == static_cast<CmObject*> (lightnessValue))
		lightnessOffset = offsetOf (lightnessValue, kNegateLightness);
	else
		return;
	// Results computed with the old offset would otherwise still be served.
	clearCache ();
}
