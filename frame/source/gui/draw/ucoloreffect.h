#pragma once
// UColorEffect: one colour derived from another in the HSV or HSL space (a
// paler shade of a knob, the inverted lightness of a switch), each result
// remembered by the input colour so that drawing the same colour again costs
// one lookup.

#include "base/fobject.h"

#include <unordered_map>

class UColor;
class UValue;

// Every effect is a member of one process-wide list from construction to
// destruction. Results are kept packed (0xAARRGGBB), so a remembered result
// carries only the high byte of each channel. GUI thread only; nothing locks.
class UColorEffect
{
public:
	UColorEffect ();
	virtual ~UColorEffect ();

	UColorEffect (const UColorEffect&) = delete;
	UColorEffect& operator= (const UColorEffect&) = delete;

	// The remembered result of the colour, else apply on a copy, remembered.
	void mapColor (UColor& color);
	// The kind's computation; alpha is left alone.
	virtual void apply (UColor& color) = 0;
	void clearCache ();
	static void clearAllEffectCaches ();

protected:
	// The new hue to 0..255, saturation and value or lightness to 5..250.
	static void clamp (int32& h, int32& s, int32& v);

private:
	std::unordered_map<uint32, uint32> cache;
};

// s' = s * saturationFactor, v' = v * valueFactor, each truncated.
class UHSVScaleEffect: public UColorEffect
{
public:
	UHSVScaleEffect (float saturationFactor, float valueFactor)
	: saturationFactor (saturationFactor), valueFactor (valueFactor)
	{}
	void apply (UColor& color) override;

private:
	float saturationFactor;
	float valueFactor;
};

// A negative number keeps the colour's own saturation or value.
class UHSVSetEffect: public UColorEffect
{
public:
	UHSVSetEffect (int32 saturation, int32 value) : saturation (saturation), value (value) {}
	void apply (UColor& color) override;

private:
	int32 saturation;
	int32 value;
};

// A negative number keeps the colour's own saturation or lightness.
class UHSLSetEffect: public UColorEffect
{
public:
	UHSLSetEffect (int32 saturation, int32 lightness) : saturation (saturation), lightness (lightness) {}
	void apply (UColor& color) override;

private:
	int32 saturation;
	int32 lightness;
};

class UHSLOffsetEffect: public UColorEffect
{
public:
	UHSLOffsetEffect (int32 saturationOffset, int32 lightnessOffset)
	: saturationOffset (saturationOffset), lightnessOffset (lightnessOffset)
	{}
	void apply (UColor& color) override;

protected:
	int32 saturationOffset;
	int32 lightnessOffset;
};

// The offsets follow two values: their integers, the saturation's negated
// with flag bit 0 and the lightness's with bit 1. A change of either value
// takes its integer and forgets the remembered results. Holds a reference
// to each value and is its dependent.
class UValueHSLOffsetEffect: public UHSLOffsetEffect, public FObject
{
public:
	enum Flags : int32
	{
		kNegateSaturation = 0x1,
		kNegateLightness = 0x2
	};

	// Either value may be null.
	UValueHSLOffsetEffect (UValue* saturation, UValue* lightness, int32 flags);
	~UValueHSLOffsetEffect () override;

	void update (FUnknown* changedObject, int32 message) override;

private:
	int32 offsetOf (UValue* value, int32 negateFlag);

	UValue* saturationValue;
	UValue* lightnessValue;
	int32 flags;
};

// l' = 256 - l and s' = l * s / (256 - l), from the HSL form.
class UInvertLightnessEffect: public UColorEffect
{
public:
	void apply (UColor& color) override;
};
