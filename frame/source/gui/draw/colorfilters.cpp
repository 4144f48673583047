/*
 * Computes four per-pixel colour effects on a copy of the input bitmap. Each process reads its
 * parameters, creates an output of the input's size, hands it to setOutput, and then walks both
 * bitmaps with a function that maps one source pixel to one target pixel. AdjustHSL works on
 * premultiplied pixels, the others on straight ones. AdjustHSL also keeps a lightness table and a
 * saturation factor between runs, which setParameter marks stale and process rebuilds.
 */
#include "gui/draw/colorfilters.h"

#include "gui/draw/filterpixels.h"

#include <algorithm>
#include <cmath>

//------------------------------------------------------------------------------
// ReplaceColorFilter

void ReplaceColorFilter::initParameters ()
{
	// Colours are packed as alpha, red, green, blue from the top byte down, so the defaults turn
	// opaque black into opaque mid grey.
	addIntegerParameter ("colorToReplace", 0xFF000000);
	addIntegerParameter ("replaceColor", 0xFF808080);
}

void ReplaceColorFilter::process ()
{
	IPlatformBitmap* input = getInputBitmap ();
	if (!input)
		return;
	const auto key = uint32 (findValue ("colorToReplace").asInteger ());
	const auto replacement = uint32 (findValue ("replaceColor").asInteger ());
	IPlatformBitmap* result = createOutputBitmap (nullptr);
	// The output takes over the reference here, so the returns below need no release. A null
	// result also replaces the old output.
	setOutput (result);
	if (!result)
		return;
	Pixels in (input, kReadStraight);
	Pixels out (result, kWriteStraight);
	if (!in.isOpen () || !out.isOpen ())
		return;
	walkPixels (in, out, [&] (const uint8* s, uint8* d) {
		// Packed through the channel offsets, so the comparison with the key does not depend on
		// the bitmap's byte order.
		uint32 v = (uint32 (s[in.alpha]) << 24) | (uint32 (s[in.red]) << 16) | (uint32 (s[in.green]) << 8)
		           | uint32 (s[in.blue]);
		if (v == key)
			v = replacement;
		d[out.alpha] = uint8 (v >> 24);
		d[out.red] = uint8 (v >> 16);
		d[out.green] = uint8 (v >> 8);
		d[out.blue] = uint8 (v);
	});
}

//------------------------------------------------------------------------------
// DesaturateFilter

void DesaturateFilter::initParameters ()
{
	addFloatParameter ("grayFactor", 1.0);
	addFloatParameter ("alphaFactor", 1.0);
}

void DesaturateFilter::process ()
{
	IPlatformBitmap* input = getInputBitmap ();
	if (!input)
		return;
	// Dividing by 3 here turns the channel sum into an average: 10, 20 and 70 add up to 100 and
	// give 33 at factor 1.
	const double gray = findValue ("grayFactor").asDouble () / 3.0;
	const double alphaFactor = findValue ("alphaFactor").asDouble ();
	IPlatformBitmap* result = createOutputBitmap (nullptr);
	setOutput (result);
	if (!result)
		return;
	Pixels in (input, kReadStraight);
	Pixels out (result, kWriteStraight);
	if (!in.isOpen () || !out.isOpen ())
		return;
	walkPixels (in, out, [&] (const uint8* s, uint8* d) {
		const int32 sum = s[in.red] + s[in.green] + s[in.blue];
		// Unclamped: factors above 1 wrap in the low eight bits.
		const auto value = uint8 (int64 (sum * gray));
		d[out.red] = value;
		d[out.green] = value;
		d[out.blue] = value;
		d[out.alpha] = uint8 (int64 (s[in.alpha] * alphaFactor));
	});
}

//------------------------------------------------------------------------------
// AdjustHSLFilter

namespace {

// One HSL channel from the hue angle in degrees.
inline double hueToChannel (double p, double q, double t)
{
	// The callers add or subtract 120 degrees and a shift, so the angle is first brought into 0 to
	// 360: -30 becomes 330, 480 becomes 120.
	while (t < 0.0)
		t += 360.0;
	while (t > 360.0)
		t -= 360.0;
	// The channel climbs from p to q over the first 60 degrees, stays at q up to 180, falls back
	// to p by 240 and stays there. An angle of exactly 360 gives p, the same as 0.
	if (t < 60.0)
		return p + (q - p) * t / 60.0;
	if (t < 180.0)
		return q;
	if (t < 240.0)
		return p + (q - p) * (240.0 - t) / 60.0;
	return p;
}

} // namespace

void AdjustHSLFilter::initParameters ()
{
	addFloatParameter ("hueOffset", 0.5);
	addFloatParameter ("saturationShift", 0.5);
	addFloatParameter ("luminanceShift", 0.5);
}

tresult AdjustHSLFilter::setParameter (const char8* name, const TaggedValue* value)
{
	if (name && value)
	{
		// Must run before the base class stores the new value, as it compares with the old one.
		// The hue is applied per pixel and is not in the table, so changing it leaves the table
		// valid.
		const std::string key (name);
		if ((key == "saturationShift" || key == "luminanceShift")
		    && findValue (name).asDouble () != value->asDouble ())
			tableStale = true;
	}
	return FilterBase::setParameter (name, value);
}

void AdjustHSLFilter::rebuildTable (double saturationShift, double lightnessShift)
{
	// Shifts of -100 to 100 become factors of 0 to 2; a parameter of 0.75 is a shift of 50 and a
	// factor of 1.5.
	saturationFactor = std::clamp (saturationShift / 100.0, -1.0, 1.0) + 1.0;
	const auto whole = int32 (lightnessShift);  // |L| < 1 is no change
	const int32 sign = whole > 0 ? 1 : whole < 0 ? -1 : 0;
	const double a = sign != 0 ? std::clamp (std::fabs (lightnessShift) / 100.0, 0.0, 1.0) : 0.0;
	// The exponent runs from 1 for no change to 2.25 for a full shift. With 1 the brightening
	// formula below reduces to x itself.
	const double e = (1.0 + a / 2.0) * (1.0 + a / 2.0);
	for (int32 i = 0; i < 256; i++)
	{
		const double x = i / 255.0;
		if (sign >= 0)
		{
			// Since x + u is 1, this is 1 - u^e: black and white stay fixed and the middle rises.
			// At a full shift 0.5 becomes about 0.79.
			const double u = 1.0 - x;
			lightnessTable[i] = x + u - std::pow (u, e);
		}
		else
		{
			// Here u runs from 1 down to 0.1, so black stays 0 while white is lowered too, to
			// about 0.74 at a full shift.
			const double u = 0.1 + 0.9 * (1.0 - x);
			lightnessTable[i] = x + u - std::pow (u, 1.0 / e);
		}
	}
	tableStale = false;
}

void AdjustHSLFilter::process ()
{
	IPlatformBitmap* input = getInputBitmap ();
	if (!input)
		return;
	const double hueShift = (findValue ("hueOffset").asDouble () - 0.5) * 360.0;
	const double lightnessShift = (findValue ("luminanceShift").asDouble () - 0.5) * 200.0;
	const double saturationShift = (findValue ("saturationShift").asDouble () - 0.5) * 200.0;
	if (hueShift == 0.0 && lightnessShift == 0.0 && saturationShift == 0.0)
	{
		outputInput (input);
		return;
	}
	IPlatformBitmap* result = createOutputBitmap (nullptr);
	setOutput (result);
	if (!result)
		return;
	if (tableStale)
		rebuildTable (saturationShift, lightnessShift);
	Pixels in (input, kReadPremultiplied);
	Pixels out (result, kWritePremultiplied);
	if (!in.isOpen () || !out.isOpen ())
		return;
	// Slightly below 1/255, so that white loses one step: 255 gives 254.
	constexpr double kByteToUnit = 0.0039215686;
	walkPixels (in, out, [&] (const uint8* s, uint8* d) {
		const uint8 A = s[in.alpha], R = s[in.red], G = s[in.green], B = s[in.blue];
		// A shortcut: the full path would also give zeros, because lightnessTable[0] is 0.
		if ((A | R | G | B) == 0)
		{
			d[out.alpha] = d[out.red] = d[out.green] = d[out.blue] = 0;
			return;
		}
		const double r = R * kByteToUnit, g = G * kByteToUnit, b = B * kByteToUnit;
		const double mx = std::max ({r, g, b}), mn = std::min ({r, g, b});
		const double l = (mx + mn) / 2.0;
		double h = 0.0, sat = 0.0;
		// Greys skip this block, which would divide by a zero delta; they keep hue and saturation
		// 0.
		if (mx != mn)
		{
			const double delta = mx - mn;
			sat = l <= 0.5 ? delta / (mx + mn) : delta / (2.0 - mx - mn);
			if (mx == r)
				h = (g - b) / delta;
			else if (mx == g)
				h = (b - r) / delta + 2.0;
			else
				h = (r - g) / delta + 4.0;
			// Until here h counts sixths of the circle; pure blue gives 4, which becomes 0.667 and
			// then 240 degrees. It is negative when red is largest and blue exceeds green.
			h *= 0.16666666667;
			if (h < 0.0)
				h += 1.0;
		}
		const double hue = h * 360.0 + hueShift;
		const double light = lightnessTable[int32 (l * 255.0) % 256];
		const double satNew = std::clamp (sat * saturationFactor, 0.0, 1.0);
		double rn = light, gn = light, bn = light;
		if (satNew != 0.0)
		{
			// q is the highest and p the lowest channel value, with light as their mean: light 0.5
			// at full saturation gives 1 and 0.
			const double q = light < 0.5 ? light * (1.0 + satNew) : light + satNew - light * satNew;
			const double p = 2.0 * light - q;
			rn = hueToChannel (p, q, hue + 120.0);
			gn = hueToChannel (p, q, hue);
			bn = hueToChannel (p, q, hue - 120.0);
		}
		const auto Rn = int32 (rn * 255.0), Gn = int32 (gn * 255.0), Bn = int32 (bn * 255.0);
		// Raising alpha keeps the colour valid premultiplied.
		const int32 An = std::max ({int32 (A), Rn, Gn, Bn});
		d[out.red] = uint8 (Rn);
		d[out.green] = uint8 (Gn);
		d[out.blue] = uint8 (Bn);
		d[out.alpha] = uint8 (An);
	});
}

//------------------------------------------------------------------------------
// TintFilter

namespace {

// Luma weights of red, green and blue; they sum to 1, so white has luma 1.
constexpr float kWeights[3] = {0.349f, 0.537f, 0.114f};
// The weights of two receivers summed, indexed by the channel left out.
constexpr float kPairWeights[3] = {0.651f, 0.463f, 0.886f};
// The clipping passes: red, green, blue, green, red, green, blue.
constexpr int32 kPassOrder[7] = {0, 1, 2, 1, 0, 1, 2};

} // namespace

void TintFilter::initParameters ()
{
	addIntegerParameter ("color", 0xFFFF0000);
	addFloatParameter ("factor", 1.0);
}

void TintFilter::process ()
{
	IPlatformBitmap* input = getInputBitmap ();
	if (!input)
		return;
	const auto color = uint32 (findValue ("color").asInteger ());
	const float tint[3] = {float ((color >> 16) & 0xFF) / 255.0f, float ((color >> 8) & 0xFF) / 255.0f,
	                       float (color & 0xFF) / 255.0f};
	const float tintLuma = kWeights[0] * tint[0] + kWeights[1] * tint[1] + kWeights[2] * tint[2];
	// A colour without luma has no shares to hand out.
	if (!(tintLuma > 0.0f))
		return;
	// The part of the tint's luma that comes from each channel; the three add up to 1, and pure
	// red gives 1, 0, 0.
	const float share[3] = {kWeights[0] * tint[0] / tintLuma, kWeights[1] * tint[1] / tintLuma,
	                        kWeights[2] * tint[2] / tintLuma};
	const auto factor = float (findValue ("factor").asDouble ());
	IPlatformBitmap* result = createOutputBitmap (nullptr);
	setOutput (result);
	if (!result)
		return;
	Pixels in (input, kReadStraight);
	Pixels out (result, kWriteStraight);
	if (!in.isOpen () || !out.isOpen ())
		return;
	walkPixels (in, out, [&] (const uint8* s, uint8* d) {
		const uint8 source[3] = {s[in.red], s[in.green], s[in.blue]};
		const float luma = kWeights[0] * (source[0] / 255.0f) + kWeights[1] * (source[1] / 255.0f)
		                   + kWeights[2] * (source[2] / 255.0f);
		// The luma to spread over the channels. Dividing a luma amount by a channel's weight gives
		// the change in that channel. For a red tint on white, delta is 0.651 and red reaches
		// about 2.87; clipping it to 1 passes the 0.651 on to green and blue, which both rise to
		// 1, so white stays white.
		const float delta = luma - tintLuma;
		// The tint colour scaled to the pixel's luma, the red share at once.
		float target[3] = {tint[0] + delta * share[0] / kWeights[0], tint[1], tint[2]};
		float pending[3] = {0.0f, delta * share[1], delta * share[2]};
		bool clipped[3] = {false, false, false};
		for (int32 pass = 0; pass < 7; pass++)
		{
			const int32 c = kPassOrder[pass];
			// The first three passes always run; later ones revisit a channel only when clipping
			// has left it luma to take. Green in pass 3 can have got some only from blue in pass
			// 2.
			if (pass >= 3 && (pending[c] == 0.0f || (pass == 3 && !clipped[2])))
				continue;
			if (pass > 0)
				target[c] += pending[c] / kWeights[c];
			// Cleared once applied, or a later pass over the same channel would add it again.
			pending[c] = 0.0f;
			if (pass == 6)
			{
				// No channel follows the last pass, so any excess left here is dropped.
				target[c] = std::clamp (target[c], 0.0f, 1.0f);
				continue;
			}
			if (target[c] >= 0.0f && target[c] <= 1.0f)
				continue;
			// Clip and hand the excess luma to the later channels still free.
			const float excess = target[c] > 1.0f ? (target[c] - 1.0f) * kWeights[c] : target[c] * kWeights[c];
			// Below 0 the excess is negative and lowers the receivers. A clipped channel is marked
			// so that it receives nothing more.
			target[c] = target[c] > 1.0f ? 1.0f : 0.0f;
			clipped[c] = true;
			int32 receivers[2] = {-1, -1};
			int32 count = 0;
			for (int32 later = pass + 1; later < 7 && count < 2; later++)
			{
				const int32 x = kPassOrder[later];
				if (!clipped[x] && x != receivers[0])
					receivers[count++] = x;
			}
			if (count == 1)
				pending[receivers[0]] += excess;
			else if (count == 2)
			{
				// The indexes sum to 3, so this finds the channel left out: receivers 1 and 2 give
				// index 0. Sharing by weight changes both receivers by the same amount.
				const float pair = kPairWeights[3 - receivers[0] - receivers[1]];
				pending[receivers[0]] += excess * kWeights[receivers[0]] / pair;
				pending[receivers[1]] += excess * kWeights[receivers[1]] / pair;
			}
		}
		uint8 result[3];
		// Blends source and target by factor and rounds down: source 100 and target 1 at factor
		// 0.5 give 177.
		for (int32 c = 0; c < 3; c++)
			result[c] = uint8 (int32 (std::floor ((1.0f - factor) * source[c] + factor * 255.0f * target[c])));
		d[out.red] = result[0];
		d[out.green] = result[1];
		// Blue is not written as 0: a pure red pixel with the default tint comes out as 255, 0, 1.
		d[out.blue] = result[2] == 0 ? 1 : result[2];
		d[out.alpha] = s[in.alpha];
	});
}
