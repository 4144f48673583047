#pragma once
// UColor: the colour value of the GUI, with its 33 predefined colours, its
// text forms, HSV and HSL on a 0..255 scale and its stored forms.

#include "collect/cmobject.h"

// Four 16-bit channels, each an 8-bit value times 256 (0xFF00 for full). A
// value copied wherever it is taken; the reference count only serves the
// object model. Operations that read a channel as 8 bits take its high byte.
class UColor: public CmObject
{
public:
	DECLARE_CMCLASS (UColor, CmObject)

	enum { kNumPredefined = 33 };

	// Finds a colour by name in the process-wide view description; set by the
	// view description while it is loaded, null otherwise.
	using NamedColorLookup = bool (*) (const char8* name, UColor& out);
	static void setNamedColorLookup (NamedColorLookup lookup);

	// Predefined colour 0, opaque black.
	UColor ();
	// An index outside 0..32 gives colour 0.
	explicit UColor (int32 predefined);
	UColor (uint16 red, uint16 green, uint16 blue, uint16 alpha);
	// Packed 0xAARRGGBB.
	explicit UColor (uint32 argb);
	// A named colour of the view description, else the text form, else the
	// fallback's channels. Alpha starts at 0xFFFF.
	UColor (const char8* text, const UColor& fallback);
	UColor (const UColor& other);
	~UColor () override;

	// Packed values equal; false for an object that is not a UColor.
	bool isEqual (CmObject* other) override;
	// By luminance: 1 when this colour is brighter, 0 when equal, -1 otherwise.
	int32 compare (CmObject* other) override;
	uint32 hash (uint32 size) override;
	// Red, blue, green as 16-bit values; alpha is not stored and reads as 0xFFFF.
	bool readFromStream (CmObjectArchive& archive) override;
	bool writeToStream (CmObjectArchive& archive) override;
	// "Red", "Green", "Blue", "Alpha"; a missing channel keeps its value,
	// except a missing "Alpha", which becomes 0xFFFF.
	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;
	CmObject* clone () override;

	UColor& operator= (const UColor& other);
	bool operator== (const UColor& other) const;
	bool operator!= (const UColor& other) const { return !(*this == other); }

	void setPredefined (int32 index);
	void setARGB (uint32 argb);
	void set (uint16 r, uint16 g, uint16 b, uint16 a);
	// a in 0..1 (limited to it), stored as a * 65535 truncated.
	void setAlpha (float a);
	uint32 getARGB () const;

	// The translated display name; "Unknown Color" for an index outside 0..32.
	static const char16* getPredefinedName (int32 index);
	// The keyword that the text form reads for a predefined colour; null for an
	// index outside 0..32.
	static const char8* getPredefinedKeyword (int32 index);

	// "#rrggbb", "#rrggbbaa", "$ hue sat val [alpha]" or a keyword
	// (case-sensitive). False, colour unchanged, when the text is none of them.
	bool parseString (const char8* text);

	// --- Arithmetic on 8-bit values; none of it touches alpha.
	void invert ();
	float getLuminance () const;
	bool isBrighterThan (float threshold) const { return getLuminance () > threshold; }
	float getDistance (const UColor& other) const;
	bool isSimilar (const UColor& other, float threshold) const { return getDistance (other) < threshold; }
	void mix (const UColor& other, float f);

	void getHSV (int32& h, int32& s, int32& v) const;
	void setHSV (int32 h, int32 s, int32 v);
	void getHSL (int32& h, int32& s, int32& l) const;
	void setHSL (int32 h, int32 s, int32 l);

	// --- Conversions under the colour class, on a 0..255 scale.
	// The HSL channel for a hue in degrees; 360 itself is not folded to 0.
	static double hueToChannel (double m1, double m2, double hueDegrees);
	// Packed 0xAARRGGBB of a predefined colour; any other index gives black.
	static uint32 getPredefinedARGB (uint32 index);
	// Degrees and percent to bytes and back, each rounded up.
	static void hsvPercentToBytes (int32& hue, int32& saturation, int32& value);
	static void hsvBytesToPercent (int32& hue, int32& saturation, int32& value);
	void setComponents (uint16 r, uint16 g, uint16 b, uint16 a) { set (r, g, b, a); }
	static uint32 expandComponent (uint8 c) { return uint32 (c) << 8; }
	static uint32 reduceComponent (uint32 c) { return c >> 8; }
	// Computed in double precision.
	static float powerF (float x, float y);

	void setHue (int32 h);
	int32 getHue () const;
	void setSaturation (int32 s);
	int32 getSaturation () const;
	// Replaces the HSL lightness; its getter answers the HSL saturation.
	void setLightness (int32 l);
	int32 getLightness () const;
	void scaleLightness (float f);
	void contrastShift (float f);
	void adjustHSL (float hueDegrees, float saturationPercent, float lightnessPercent);

	uint16 red;
	uint16 green;
	uint16 blue;
	uint16 alpha;
};
