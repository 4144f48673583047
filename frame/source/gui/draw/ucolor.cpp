/*
 * Stores a colour as four 16-bit channels and converts it to and from packed ARGB, text, a table
 * of named colours, HSV and HSL. The conversions work with bytes: from8 puts one in a channel's
 * high half and hi takes it out, so the low half is lost on the way. HSV and HSL components run
 * from 0 to 255, not in degrees or percent. Changing one component reads all three, replaces one
 * and writes them back, which leaves alpha alone but can shift the colour by rounding. One lookup
 * function, shared by the whole process, is asked before text is parsed.
 */
#include "gui/draw/ucolor.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fstream.h"
#include "collect/cmarchive.h"
#include "gui/utranslator.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

MetaClass UColor::metaClass ("UColor", &createFObject<UColor>, nullptr, &CmObject::metaClass);

namespace {

struct Predefined
{
	const char8* keyword;
	uint8 r, g, b;
};

// A colour's position is its index, and displayNames uses the same one, so an entry has to be
// added at the same place in both tables and counted in kNumPredefined.
constexpr Predefined kPredefined[UColor::kNumPredefined] = {
	{"black", 0, 0, 0},           {"white", 255, 255, 255},     {"gray5", 235, 235, 235},
	{"gray10", 235, 235, 235},    {"gray20", 222, 222, 222},    {"gray30", 200, 200, 200},
	{"gray40", 180, 180, 180},    {"gray50", 160, 160, 160},    {"gray60", 140, 140, 140},
	{"gray70", 120, 120, 120},    {"gray80", 110, 110, 110},    {"gray90", 80, 80, 80},
	{"red", 255, 0, 0},           {"lightred", 255, 125, 125},  {"darkred", 90, 0, 0},
	{"green", 0, 255, 0},         {"lightgreen", 140, 255, 140}, {"darkgreen", 0, 90, 0},
	{"blue", 0, 0, 255},          {"lightblue", 153, 193, 255}, {"darkblue", 0, 0, 90},
	{"magenta", 255, 0, 255},     {"lightmagenta", 255, 163, 255}, {"darkmagenta", 112, 0, 112},
	{"yellow", 255, 255, 0},      {"lightyellow", 255, 255, 200}, {"darkyellow", 100, 100, 0},
	{"orange", 255, 165, 0},      {"lightorange", 255, 213, 100}, {"darkorange", 159, 103, 0},
	{"gold", 255, 204, 102},      {"black50", 50, 50, 50},      {"black70", 70, 70, 70},
};

FTranslatedString displayNames[UColor::kNumPredefined] = {
	FTranslatedString ("Black"),        FTranslatedString ("White"),
	FTranslatedString ("Gray 5"),       FTranslatedString ("Gray 10"),
	FTranslatedString ("Gray 20"),      FTranslatedString ("Gray 30"),
	FTranslatedString ("Gray 40"),      FTranslatedString ("Gray 50"),
	FTranslatedString ("Gray 60"),      FTranslatedString ("Gray 70"),
	FTranslatedString ("Gray 80"),      FTranslatedString ("Gray 90"),
	FTranslatedString ("Red"),          FTranslatedString ("Light Red"),
	FTranslatedString ("Dark Red"),     FTranslatedString ("Green"),
	FTranslatedString ("Light Green"),  FTranslatedString ("Dark Green"),
	FTranslatedString ("Blue"),         FTranslatedString ("Light Blue"),
	FTranslatedString ("Dark Blue"),    FTranslatedString ("Magenta"),
	FTranslatedString ("Light Magenta"), FTranslatedString ("Dark Magenta"),
	FTranslatedString ("Yellow"),       FTranslatedString ("Light Yellow"),
	FTranslatedString ("Dark Yellow"),  FTranslatedString ("Orange"),
	FTranslatedString ("Light Orange"), FTranslatedString ("Dark Orange"),
	FTranslatedString ("Gold"),         FTranslatedString ("Black 50"),
	FTranslatedString ("Black 70"),
};

// While this is null, text goes straight to parseString.
UColor::NamedColorLookup namedColorLookup = nullptr;

inline int32 hi (uint16 channel)
{
	return channel >> 8;
}

// Expects 0 to 255. 255 becomes 0xFF00, not 0xFFFF, and 256 would wrap to 0.
inline uint16 from8 (int32 value)
{
	return static_cast<uint16> (value * 256);
}

int32 clamp (int32 v, int32 low, int32 high)
{
	return v < low ? low : (v > high ? high : v);
}

} // namespace

void UColor::setNamedColorLookup (NamedColorLookup lookup)
{
	namedColorLookup = lookup;
}

UColor::UColor ()
{
	setPredefined (0);
}

// The argument's type decides its meaning: an int32 1 is table entry 1, white, while a uint32 1 is
// packed ARGB with blue 1 and alpha 0.
UColor::UColor (int32 predefined)
{
	setPredefined (predefined);
}

UColor::UColor (uint16 red, uint16 green, uint16 blue, uint16 alpha)
: red (red), green (green), blue (blue), alpha (alpha)
{}

UColor::UColor (uint32 argb)
{
	setARGB (argb);
}

// The lookup comes first, so it can override the built-in keywords and the other notations. Alpha
// starts opaque because the "$" form without a fourth number does not set it.
UColor::UColor (const char8* text, const UColor& fallback)
: red (0), green (0), blue (0), alpha (0xFFFF)
{
	if (text && namedColorLookup && namedColorLookup (text, *this))
		return;
	if (parseString (text))
		return;
	*this = fallback;
}

UColor::UColor (const UColor& other)
: CmObject (), red (other.red), green (other.green), blue (other.blue), alpha (other.alpha)
{}

UColor::~UColor () = default;

// Compares 8 bits per channel, so colours that differ only in their low halves are equal here but
// not for operator==. hash uses the same packed value, which keeps equal colours in the same
// bucket.
bool UColor::isEqual (CmObject* other)
{
	if (!other || !other->isKindOf (UColor::classID ()))
		return false;
	return getARGB () == static_cast<UColor*> (other)->getARGB ();
}

// Orders colours by luminance, so a result of 0 does not mean that isEqual holds; alpha plays no
// part.
int32 UColor::compare (CmObject* other)
{
	if (!other || !other->isKindOf (UColor::classID ()))
		return CmObject::compare (other);
	float mine = getLuminance ();
	float theirs = static_cast<UColor*> (other)->getLuminance ();
	if (mine == theirs)
		return 0;
	return mine > theirs ? 1 : -1;
}

uint32 UColor::hash (uint32 size)
{
	return size ? getARGB () % size : 0;
}

bool UColor::readFromStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	if (!stream)
		return false;
	// The stored order is red, blue, green, and writeToStream must keep to it. Alpha is not
	// stored, so a colour that is read becomes opaque.
	uint16 r = 0, b = 0, g = 0;
	bool ok = stream->readUInt16 (r);
	ok = stream->readUInt16 (b) && ok;
	ok = stream->readUInt16 (g) && ok;
	red = r;
	blue = b;
	green = g;
	alpha = 0xFFFF;
	return ok && archive.getError () == 0;
}

bool UColor::writeToStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	if (!stream)
		return false;
	bool ok = stream->writeUInt16 (red);
	ok = stream->writeUInt16 (blue) && ok;
	ok = stream->writeUInt16 (green) && ok;
	return ok && archive.getError () == 0;
}

bool UColor::storeAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	attributes->setInt64 ("Red", red);
	attributes->setInt64 ("Green", green);
	attributes->setInt64 ("Blue", blue);
	attributes->setInt64 ("Alpha", alpha);
	return true;
}

bool UColor::restoreAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	attributes->getUInt16 ("Red", red);
	attributes->getUInt16 ("Green", green);
	attributes->getUInt16 ("Blue", blue);
	// Without an "Alpha" entry the colour becomes opaque instead of keeping the alpha it had.
	if (!attributes->getUInt16 ("Alpha", alpha))
		alpha = 0xFFFF;
	return true;
}

CmObject* UColor::clone ()
{
	return new (std::nothrow) UColor (*this);
}

UColor& UColor::operator= (const UColor& other)
{
	red = other.red;
	green = other.green;
	blue = other.blue;
	alpha = other.alpha;
	return *this;
}

bool UColor::operator== (const UColor& other) const
{
	return red == other.red && blue == other.blue && green == other.green && alpha == other.alpha;
}

// An index outside the table selects black. Alpha becomes 0xFF00, so operator== tells such a
// colour from one read from a stream, whose alpha is 0xFFFF, though their ARGB values agree.
void UColor::setPredefined (int32 index)
{
	if (index < 0 || index >= kNumPredefined)
		index = 0;
	const Predefined& p = kPredefined[index];
	set (from8 (p.r), from8 (p.g), from8 (p.b), 0xFF00);
}

void UColor::setARGB (uint32 argb)
{
	set (from8 ((argb >> 16) & 0xFF), from8 ((argb >> 8) & 0xFF), from8 (argb & 0xFF), from8 (argb >> 24));
}

void UColor::set (uint16 r, uint16 g, uint16 b, uint16 a)
{
	red = r;
	green = g;
	blue = b;
	alpha = a;
}

void UColor::setAlpha (float a)
{
	// Outside 0..1 the product would not fit the channel.
	a = a < 0 ? 0 : (a > 1 ? 1 : a);
	// Uses the whole 16-bit range, unlike from8: 0.5 gives 32767, which getARGB reports as 127.
	alpha = static_cast<uint16> (a * 65535.0);
}

uint32 UColor::getARGB () const
{
	return (static_cast<uint32> (hi (alpha)) << 24) | (static_cast<uint32> (hi (red)) << 16)
	       | (static_cast<uint32> (hi (green)) << 8) | static_cast<uint32> (hi (blue));
}

const char8* UColor::getPredefinedKeyword (int32 index)
{
	if (index < 0 || index >= kNumPredefined)
		return nullptr;
	return kPredefined[index].keyword;
}

const char16* UColor::getPredefinedName (int32 index)
{
	if (index < 0 || index >= kNumPredefined)
		return u"Unknown Color";
	return displayNames[index].get ();
}

// Accepts "#" with hex digits, "$" with decimal HSV numbers, or an exact, case-sensitive keyword.
// When the result is false the colour is unchanged, which the constructor's fallback and other
// callers can build on.
bool UColor::parseString (const char8* text)
{
	if (!text || !*text)
		return false;

	if (text[0] == '#')
	{
		// Six digits, or eight with alpha at the end rather than in front as in packed ARGB:
		// "#FF800040" is red 255, green 128, blue 0, alpha 64.
		size_t length = std::strlen (text);
		if (length != 7 && length != 9)
			return false;
		unsigned int r = 0, g = 0, b = 0, a = 255;
		int scanned = std::sscanf (text, "%*c%2x%2x%2x%2x", &r, &g, &b, &a);
		// The skipped "#" is not counted by sscanf, so the count is that of the channels; a
		// non-hex digit that cuts it short rejects the text.
		if (scanned < (length == 9 ? 4 : 3))
			return false;
		if (length == 7)
			a = 255;
		set (from8 (r), from8 (g), from8 (b), from8 (a));
		return true;
	}

	if (text[0] == '$')
	{
		int hue = 0, saturation = 0, value = 0, alphaPercent = 100;
		// One character is skipped before each number, so "$120,50,100,50" gives hue 120,
		// saturation 50, value 100 and alpha 50 percent. Numbers not found keep their initial
		// values, so "$120" alone ends as black.
		int scanned = std::sscanf (text, " %*c %d %*c %d %*c %d %*c %d", &hue, &saturation, &value, &alphaPercent);
		// Brings the hue within one turn: 480 becomes 120.
		hue %= 360;  // a negative hue keeps its sign
		saturation = clamp (saturation, 0, 100);
		value = clamp (value, 0, 100);
		alphaPercent = clamp (alphaPercent, 0, 100);
		hsvPercentToBytes (hue, saturation, value);
		setHSV (hue, saturation, value);
		// With fewer than four numbers the previous alpha stays.
		if (scanned == 4)
			setAlpha (alphaPercent / 100.0f);
		return true;
	}

	for (int32 i = 0; i < kNumPredefined; i++)
	{
		if (std::strcmp (text, kPredefined[i].keyword) == 0)
		{
			setPredefined (i);
			return true;
		}
	}
	return false;
}

void UColor::invert ()
{
	// 0xFF00 is the channel form of 255, so table black and white change places exactly: 0x4000
	// becomes 0xBF00. Alpha is kept.
	red = static_cast<uint16> (0xFF00 - red);
	green = static_cast<uint16> (0xFF00 - green);
	blue = static_cast<uint16> (0xFF00 - blue);
}

float UColor::getLuminance () const
{
	// The weights add up to 1, so the result stays below 1; table white with its channels of
	// 0xFF00 gives about 0.996.
	float weighted = static_cast<float> (0.587 * green + 0.299 * red + 0.114 * blue);
	return weighted * (1.0f / 65536.0f);
}

float UColor::getDistance (const UColor& other) const
{
	double dr = (static_cast<double> (red) - other.red) * 30.0 / 255.0;
	double dg = (static_cast<double> (green) - other.green) * 59.0 / 255.0;
	double db = (static_cast<double> (blue) - other.blue) * 11.0 / 255.0;
	// A weighted sum of squares without a root, so it suits comparing distances rather than adding
	// them. The divisor brings the range to about 0 to 1: table black against table white gives
	// about 0.98.
	return static_cast<float> ((dr * dr + dg * dg + db * db) / 3e8);
}

// f runs from 0, this colour, to 1, the other; values beyond could leave the byte range that from8
// expects. The step is cut towards zero, so halfway from 100 to 201 is 150, but from 201 to 100 it
// is 151. Alpha is not mixed.
void UColor::mix (const UColor& other, float f)
{
	auto blend = [f] (uint16 mine, uint16 theirs) {
		int32 a = hi (mine);
		int32 b = hi (theirs);
		return from8 (a + static_cast<int32> ((b - a) * f));
	};
	red = blend (red, other.red);
	green = blend (green, other.green);
	blue = blend (blue, other.blue);
}

void UColor::getHSV (int32& h, int32& s, int32& v) const
{
	int32 r = hi (red), g = hi (green), b = hi (blue);
	int32 max = r > g ? (r > b ? r : b) : (g > b ? g : b);
	int32 min = r < g ? (r < b ? r : b) : (g < b ? g : b);
	v = max;
	h = s = 0;
	if (max == 0)
		return;
	// Whenever max and min differ this is at least 1, because max is at most 255. The return for 0
	// below therefore also keeps d from being 0.
	s = (max - min) * 255 / max;
	if (s == 0)
		return;
	double d = max - min;
	// Each is a channel's distance from the maximum as a share of the spread. The largest channel
	// chooses the third of the circle, and the other two shift the hue within it. Red 255, green
	// 128, blue 0 gives hh of about 0.5 and hue 21.
	double rc = (max - r) / d, gc = (max - g) / d, bc = (max - b) / d;
	double hh;
	if (r == max)
		hh = bc - gc;
	else if (g == max)
		hh = 2 + rc - bc;
	else
		hh = 4 + gc - rc;
	// Reds that lean towards blue come out negative and are moved up by a full turn of six
	// sectors.
	if (hh < 0)
		hh += 6;
	h = static_cast<int32> (hh / 6 * 255);
}

// One channel's curve around the hue circle: it rises from m1 to m2 over the first 60 degrees,
// stays there until 180, falls back by 240 and rests at m1. setHSL reads the same curve for all
// three channels, shifted by 120 degrees.
double UColor::hueToChannel (double m1, double m2, double h)
{
	while (h < 0)
		h += 360;
	while (h > 360)
		h -= 360;
	if (h < 60)
		return m1 + (m2 - m1) * h / 60;
	if (h < 180)
		return m2;
	if (h < 240)
		return m1 + (m2 - m1) * (240 - h) / 60;
	return m1;
}

uint32 UColor::getPredefinedARGB (uint32 index)
{
	static uint32 table[kNumPredefined];
	static bool filled = false;
	// The table is filled during the first call without a lock, so that call must not run on two
	// threads at once.
	if (!filled)
	{
		for (int32 i = 0; i < kNumPredefined; i++)
			table[i] = 0xFF000000u | uint32 (kPredefined[i].r) << 16 | uint32 (kPredefined[i].g) << 8 | kPredefined[i].b;
		filled = true;
	}
	return table[index < uint32 (kNumPredefined) ? index : 0];
}

void UColor::hsvPercentToBytes (int32& hue, int32& saturation, int32& value)
{
	hue = static_cast<int32> (std::ceil (hue / 360.0 * 255.0));
	saturation = static_cast<int32> (std::ceil (saturation * 255.0 / 100.0));
	value = static_cast<int32> (std::ceil (value * 255.0 / 100.0));
}

// Rounds up as well, so going there and back can add one: 50 percent becomes 128 and returns as
// 51.
void UColor::hsvBytesToPercent (int32& hue, int32& saturation, int32& value)
{
	hue = static_cast<int32> (std::ceil (hue * 360.0 / 255.0));
	saturation = static_cast<int32> (std::ceil (saturation / 255.0 * 100.0));
	value = static_cast<int32> (std::ceil (value / 255.0 * 100.0));
}

float UColor::powerF (float x, float y)
{
	return static_cast<float> (std::pow (double (x), double (y)));
}

void UColor::setHSV (int32 h, int32 s, int32 v)
{
	// A grey needs no hue; with saturation 0 the hue argument is ignored.
	if (s == 0)
	{
		red = green = blue = from8 (v);
		return;
	}
	// The factor is 1/256, so hue 255 gives about 5.98 and stays in the last of the six sectors, 0
	// to 5.
	double h6 = int32 (h * 6) * 0.00390625;
	int32 sector = static_cast<int32> (h6);
	double f = h6 - sector;
	// p is the lowest channel level, q falls and t rises across the sector. Hue 85 at full
	// saturation and value lies in sector 1 with f about 0.99, giving red 1, green 255, blue 0.
	int32 p = static_cast<int32> ((1 - s / 255.0) * v);
	int32 q = static_cast<int32> ((1 - s * f / 255.0) * v);
	int32 t = static_cast<int32> ((1 - s * (1 - f) / 255.0) * v);
	int32 r = 0, g = 0, b = 0;
	switch (sector)
	{
		case 0: r = v, g = t, b = p; break;
		case 1: r = q, g = v, b = p; break;
		case 2: r = p, g = v, b = t; break;
		case 3: r = p, g = q, b = v; break;
		case 4: r = t, g = p, b = v; break;
		case 5: r = v, g = p, b = q; break;
		default: break;
	}
	red = from8 (r);
	green = from8 (g);
	blue = from8 (b);
}

void UColor::getHSL (int32& h, int32& s, int32& l) const
{
	double r = hi (red) / 255.0, g = hi (green) / 255.0, b = hi (blue) / 255.0;
	double max = r > g ? (r > b ? r : b) : (g > b ? g : b);
	double min = r < g ? (r < b ? r : b) : (g < b ? g : b);
	double L = (max + min) / 2;
	double H = 0, S = 0;
	if (max != min)
	{
		double d = max - min;
		// Divides the spread by the largest one possible at this lightness. Neither divisor can be
		// 0, since max and min differ.
		S = L <= 0.5 ? d / (max + min) : d / (2 - max - min);
		if (r == max)
			H = (g - b) / d;
		else if (g == max)
			H = 2 + (b - r) / d;
		else
			H = 4 + (r - g) / d;
		H /= 6;
		if (H < 0)
			H += 1;
	}
	h = static_cast<int32> (H * 255);
	s = static_cast<int32> (S * 255);
	l = static_cast<int32> (L * 255);
}

void UColor::setHSL (int32 h, int32 s, int32 l)
{
	double H = h / 255.0 * 360.0, S = s / 255.0, L = l / 255.0;
	// m2 and m1 are the highest and lowest channel levels, with L halfway between them; a larger S
	// moves them apart.
	double m2 = L < 0.5 ? L * (1 + S) : L + S - L * S;
	double m1 = 2 * L - m2;
	double r, g, b;
	if (S == 0)
		r = g = b = L;
	else
	{
		r = UColor::hueToChannel (m1, m2, H + 120);
		g = UColor::hueToChannel (m1, m2, H);
		b = UColor::hueToChannel (m1, m2, H - 120);
	}
	// The mask wraps instead of limiting, so 256 would turn into 0; lightness has to arrive within
	// 0 to 255.
	red = from8 (static_cast<int32> (r * 255) & 0xFF);
	green = from8 (static_cast<int32> (g * 255) & 0xFF);
	blue = from8 (static_cast<int32> (b * 255) & 0xFF);
}

// Has no effect on a grey, because setHSV ignores the hue at saturation 0.
void UColor::setHue (int32 h)
{
	int32 oldH, s, v;
	getHSV (oldH, s, v);
	setHSV (h, s, v);
}

int32 UColor::getHue () const
{
	int32 h, s, v;
	getHSV (h, s, v);
	return h;
}

// A grey reports hue 0, so raising its saturation turns it towards red.
void UColor::setSaturation (int32 s)
{
	int32 h, oldS, v;
	getHSV (h, oldS, v);
	setHSV (h, s, v);
}

int32 UColor::getSaturation () const
{
	int32 h, s, v;
	getHSV (h, s, v);
	return s;
}

// Works in HSL, whereas setHue and setSaturation work in HSV, so the saturation kept here is a
// different measure from theirs.
void UColor::setLightness (int32 l)
{
	int32 h, s, oldL;
	getHSL (h, s, oldL);
	setHSL (h, s, l);
}

int32 UColor::getLightness () const
{
	int32 h, s, l;
	getHSL (h, s, l);
	return s;
}

void UColor::scaleLightness (float f)
{
	int32 h, s, l;
	getHSL (h, s, l);
	// Multiplying would leave black black, so brightening starts from the excess of the factor:
	// 1.5 gives lightness 127.
	if (l == 0 && f > 1)
		l = static_cast<int32> ((f - 1) * 255);
	else
		l = static_cast<int32> (l * f);
	if (l >= 256)
		l = 255;
	setHSL (h, s, l);
}

void UColor::contrastShift (float f)
{
	int32 h, s, l;
	getHSL (h, s, l);
	// The lightness moves around a circle of 256 values: 200 becomes 119 and 50 becomes 225, so
	// light and dark tend to change sides.
	setHSL (h, static_cast<int32> (s * f), (l + 175) % 256);
}

void UColor::adjustHSL (float hueDegrees, float saturationPercent, float lightnessPercent)
{
	// Degrees become the 255-step scale of the hue: 180 gives 127.
	int32 hueShift = static_cast<int32> (hueDegrees / 360.0 * 255.0);
	double amount = std::fabs (lightnessPercent) / 100.0;
	if (amount > 1)
		amount = 1;
	double saturationChange = saturationPercent / 100.0;
	saturationChange = saturationChange < -1 ? -1 : (saturationChange > 1 ? 1 : saturationChange);
	double factor = 1 + saturationChange;

	int32 h, s, l;
	getHSL (h, s, l);
	// x is the distance from white, and raising it to the power p bends the lightness curve. With
	// p above 1 the power is smaller than x and the colour gets lighter: lightness 51 at plus 100
	// percent has x 0.8 and p 2.25 and becomes 100. Amount 0 gives p 1 and no change.
	double x = 1 - l / 255.0;
	double e = 1 + amount * 0.5;
	double p;
	if (lightnessPercent >= 0)
		p = e * e;
	else
	{
		// Keeps x at 0.1 or more; at 0 the power would also be 0 and white could not be darkened.
		// At minus 100 percent white goes to 188, while black stays black.
		x = x * 0.9 + 0.1;
		p = 1 / (e * e);
	}
	int32 newL = static_cast<int32> (l + (x - std::pow (x, p)) * 255);
	int32 newS = clamp (static_cast<int32> (s * factor), 0, 255);
	// The shifted hue may leave 0 to 255; hueToChannel brings it back onto the circle.
	setHSL (h + hueShift, newS, newL);
}
