/*
 * Mirrors, rotates and resizes bitmaps on premultiplied pixels. Each process reads its parameters,
 * makes an output bitmap, registers it with setOutput and only then opens pixel access on both
 * sides, leaving early when a step fails. The mirror copies whole pixels or rows, the rotation
 * walks the output and looks up the source position of each pixel, and the resize streams source
 * rows through fixed-point accumulators. Parameters are looked up by name, so the strings in
 * initParameters and process have to match.
 */
#include "gui/draw/geometricfilters.h"

#include "gui/draw/vector.h"
#include "gui/os/win/igraphics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

// A float flag: a float value above (or at) one half.
bool flagAtLeastHalf (const TaggedValue& value)
{
	// A value of another type counts as off, whatever it holds.
	return value.typeFlags () == TaggedValue::kFloat && value.asDouble () >= 0.5;
}

// Differs from flagAtLeastHalf at exactly 0.5, which is off here and on there, so the two cannot
// be merged without changing a filter.
bool flagAboveHalf (const TaggedValue& value)
{
	return value.typeFlags () == TaggedValue::kFloat && value.asDouble () > 0.5;
}

// The first two components of a vector parameter; false without one.
bool readVector (const TaggedValue& value, double result[2])
{
	FUnknown* object = value.asObject ();
	IVector* vector = nullptr;
	// A successful queryInterface hands over a reference, released below once both components are
	// read. On failure result stays unwritten, so callers must test the answer before using it.
	if (!object || object->queryInterface (IVector::iid, reinterpret_cast<void**> (&vector)) != kResultOk || !vector)
		return false;
	result[0] = vector->getX ();
	result[1] = vector->getY ();
	vector->release ();
	return true;
}

} // namespace

//------------------------------------------------------------------------------
// MirrorFilter

void MirrorFilter::initParameters ()
{
	addFloatParameter ("horizontal", 1.0);
	addFloatParameter ("vertical", 0.0);
}

void MirrorFilter::process ()
{
	IPlatformBitmap* input = getInputBitmap ();
	if (!input)
		return;
	const bool horizontal = flagAtLeastHalf (findValue ("horizontal"));
	const bool vertical = flagAtLeastHalf (findValue ("vertical"));
	if (!horizontal && !vertical)
	{
		// With no axis set there is nothing to copy, so no second bitmap is made.
		outputInput (input);
		return;
	}
	IPlatformBitmap* result = createOutputBitmap (nullptr);
	setOutput (result);
	if (!result)
		return;
	Pixels in (input, kReadPremultiplied);
	Pixels out (result, kWritePremultiplied);
	if (!in.isOpen () || !out.isOpen ())
		return;
	const int32 width = std::min (in.width, out.width);
	const int32 height = std::min (in.height, out.height);
	if (horizontal)
	{
		// Pixel x lands at width - 1 - x: in a row of 5, pixel 0 goes to 4 and pixel 2 stays.
		// Copying four bytes at a time keeps the channels of a pixel together.
		for (int32 y = 0; y < height; y++)
		{
			const uint8* source = in.row (y);
			uint8* dest = out.row (y);
			if (!source || !dest)
				break;
			for (int32 x = 0; x < width; x++)
				std::memcpy (dest + 4 * (width - 1 - x), source + 4 * x, 4);
		}
		if (vertical)
		{
			// The output already holds the horizontally mirrored picture, so the vertical turn
			// swaps its rows in place through one spare row. Going only to height / 2 matters, as
			// a full pass would swap every pair back; with 5 rows, 0 and 4 then 1 and 3 change
			// places and row 2 stays.
			std::vector<uint8> buffer (size_t (out.getRowBytes ()));
			for (int32 i = 0; i < height / 2; i++)
			{
				uint8* top = out.row (i);
				uint8* bottom = out.row (height - i - 1);
				if (!top || !bottom)
					break;
				std::memcpy (buffer.data (), bottom, buffer.size ());
				std::memcpy (bottom, top, buffer.size ());
				std::memcpy (top, buffer.data (), buffer.size ());
			}
		}
		return;
	}
	// The two bitmaps may pad their rows differently; the smaller size keeps the copy inside both.
	const auto rowBytes = size_t (std::min (in.getRowBytes (), out.getRowBytes ()));
	for (int32 i = 0; i < height; i++)
	{
		const uint8* source = in.row (i);
		uint8* dest = out.row (height - i - 1);
		if (!source || !dest)
			break;
		std::memcpy (dest, source, rowBytes);
	}
}

//------------------------------------------------------------------------------
// RotateFilter

void RotateFilter::initParameters ()
{
	// The angle counts whole turns, not degrees: process multiplies it by 360 before converting to
	// radians, so 0.25 is a quarter turn.
	addFloatParameter ("angle", 0.0);
	addObjectParameter ("center", static_cast<IVector*> (new Vector (2, 0.5, 0.5)));
	addFloatParameter ("interpolation", 0.0);
	addFloatParameter ("extend", 0.0);
}

void RotateFilter::process ()
{
	IPlatformBitmap* input = getInputBitmap ();
	if (!input)
		return;
	const bool extend = flagAboveHalf (findValue ("extend"));
	const bool interpolation = flagAboveHalf (findValue ("interpolation"));
	const double radians = 360.0 * findValue ("angle").asDouble () * std::numbers::pi / 180.0;
	double center[2];
	// Without a readable centre there is no output at all, not an unrotated one.
	if (!readVector (findValue ("center"), center))
		return;
	double inputSize[2] = {0, 0};
	input->getSize (inputSize);
	const double w = inputSize[0], h = inputSize[1];
	const double cosine = std::cos (radians), sine = std::sin (radians);
	double size[2] = {w, h};
	if (extend)
	{
		// The box around the four turned corners gives the new size. For a 4 x 2 input and angle
		// 0.25 the corners span x from -2 to 0 and y from 0 to 4, so the output becomes 2 x 4.
		const double corners[4][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
		double minX = 0, maxX = 0, minY = 0, maxY = 0;
		for (int32 i = 0; i < 4; i++)
		{
			const double x = cosine * corners[i][0] - sine * corners[i][1];
			const double y = sine * corners[i][0] + cosine * corners[i][1];
			minX = i ? std::min (minX, x) : x;
			maxX = i ? std::max (maxX, x) : x;
			minY = i ? std::min (minY, y) : y;
			maxY = i ? std::max (maxY, y) : y;
		}
		// Up to one pixel narrower than the exact extent on each side.
		const double left = std::ceil (minX), top = std::ceil (minY);
		size[0] = std::floor (maxX - left);
		size[1] = std::floor (maxY - top);
	}
	IPlatformBitmap* result = createOutputBitmap (size);
	setOutput (result);
	if (!result)
		return;
	Pixels in (input, kReadPremultiplied);
	Pixels out (result, kWritePremultiplied);
	if (!in.isOpen () || !out.isOpen ())
		return;
	// The centre is a fraction of each bitmap's own size, so with "extend" the same relative point
	// of the input and of the larger output coincide; 0.5, 0.5 keeps middle on middle.
	const double sourceX0 = center[0] * w, sourceY0 = center[1] * h;
	const double destX0 = center[0] * out.width, destY0 = center[1] * out.height;
	const int32 inChannels[4] = {in.red, in.green, in.blue, in.alpha};
	const int32 outChannels[4] = {out.red, out.green, out.blue, out.alpha};
	// Every input row once, so that neighbours need no call per pixel.
	std::vector<const uint8*> rows (size_t (in.height));
	for (int32 y = 0; y < in.height; y++)
		rows[size_t (y)] = in.row (y);
	// Takes whole coordinates and answers null outside the input or for a row that could not be
	// had. The range test has to come before the index into rows.
	auto pixelAt = [&] (double x, double y) -> const uint8* {
		if (x < 0 || y < 0 || x >= in.width || y >= in.height)
			return nullptr;
		const uint8* row = rows[size_t (y)];
		return row ? row + 4 * int32 (x) : nullptr;
	};
	for (int32 y = 0; y < out.height; y++)
	{
		uint8* dest = out.row (y);
		if (!dest)
			break;
		// Works backwards from output to source, so no output pixel is missed through rounding.
		// The part that depends only on y is computed once per row.
		const double v = y - destY0;
		const double rowX = -sine * v + sourceX0, rowY = cosine * v + sourceY0;
		for (int32 x = 0; x < out.width; x++, dest += 4)
		{
			const double u = x - destX0;
			const double sx = cosine * u + rowX, sy = sine * u + rowY;
			if (!interpolation)
			{
				// The sign is tested before truncation because -0.5 truncates to -0, which pixelAt
				// would accept as column 0. Output pixels that fall outside the input are not
				// written in this mode.
				if (sx >= 0 && sy >= 0)
					if (const uint8* source = pixelAt (std::trunc (sx), std::trunc (sy)))
						for (int32 c = 0; c < 4; c++)
							dest[outChannels[c]] = source[inChannels[c]];
				continue;
			}
			// floor, unlike truncation, keeps ax and ay in the range 0 up to 1 for negative
			// positions too, which the weights below rely on.
			const double fx = std::floor (sx), fy = std::floor (sy);
			const double ax = sx - fx, ay = sy - fy;
			const uint8* p00 = pixelAt (fx, fy);
			const uint8* p10 = pixelAt (fx + 1, fy);
			const uint8* p01 = pixelAt (fx, fy + 1);
			const uint8* p11 = pixelAt (fx + 1, fy + 1);
			// Not bilinear: the weights lean on the top-left neighbour.
			const double w00 = ((1 - ax) + (1 - ay)) / 2, w10 = ax / 4, w01 = ay / 4, w11 = (ax + ay) / 4;
			// The weights add up to 1, so a sum stays within a byte: for ax = ay = 0.5 they are
			// 0.5, 0.125, 0.125 and 0.25. A neighbour outside the input adds 0, which fades the
			// edges towards transparent.
			for (int32 c = 0; c < 4; c++)
			{
				const int32 i = inChannels[c];
				const double sum = (p00 ? w00 * p00[i] : 0) + (p10 ? w10 * p10[i] : 0) + (p01 ? w01 * p01[i] : 0)
				                   + (p11 ? w11 * p11[i] : 0);
				dest[outChannels[c]] = uint8 (int32 (sum));
			}
		}
	}
}

//------------------------------------------------------------------------------
// PNMScaleFilter

void PNMScaleFilter::initParameters ()
{
	addObjectParameter ("destinationSize", static_cast<IVector*> (new Vector (2, 200.0, 200.0)));
}

uint32 PNMScaleFilter::fixedPointScale (int32 sourceWidth)
{
	// Widths outside 1 to 4096 get the plain unit, as no multiple of them fits.
	if (sourceWidth <= 0 || sourceWidth > 4096)
		return 4096;
	// The largest multiple of the width by a power of two up to 4096.
	uint32 s = 4096;
	// Width 3 halves s from 4096 to 1024 and gives 3072; width 200 stops at 16 and gives 3200. A
	// unit divisible by the width lets the horizontal step come out whole.
	while (uint32 (sourceWidth) * s > 4096)
		s /= 2;
	return uint32 (sourceWidth) * s;
}

void PNMScaleFilter::process ()
{
	IPlatformBitmap* input = getInputBitmap ();
	if (!input)
		return;
	double size[2];
	if (!readVector (findValue ("destinationSize"), size))
		return;
	double inputSize[2] = {0, 0};
	// The destination tests below are negated comparisons so that a NaN size is refused as well.
	input->getSize (inputSize);
	// Nothing to average from or into: the ratios would divide by zero.
	if (inputSize[0] < 1 || inputSize[1] < 1 || !(size[0] >= 1) || !(size[1] >= 1))
		return;
	IPlatformBitmap* result = createOutputBitmap (size);
	setOutput (result);
	if (!result)
		return;
	Pixels in (input, kReadPremultiplied);
	Pixels out (result, kWritePremultiplied);
	if (!in.isOpen () || !out.isOpen () || in.width < 1 || in.height < 1 || out.width < 1 || out.height < 1)
		return;
	const int32 srcW = in.width, srcH = in.height, dstW = out.width, dstH = out.height;
	const uint32 scale = fixedPointScale (srcW);
	// Sums start at half a unit, so the later division by scale rounds to nearest instead of down.
	const uint32 half = scale / 2;
	// At least 1: a step of 0 (a 1 x 5000 input to 1 x 1) would never fill a row.
	const uint32 xStep = std::max (uint32 (1), uint32 (scale * (double (dstW) / srcW)));
	const uint32 yStep = std::max (uint32 (1), uint32 (scale * (double (dstH) / srcH)));
	const int32 inChannels[4] = {in.red, in.green, in.blue, in.alpha};
	const int32 outChannels[4] = {out.red, out.green, out.blue, out.alpha};

	// One premultiplied pixel from weighted sums; the alpha sum is at least
	// one half, never 0.
	auto combine = [&] (const uint32 sums[4], uint8* dest, const int32 channels[4]) {
		// Colours are divided by the alpha sum and multiplied by the rounded alpha again, so no
		// colour can exceed its alpha. With scale 4096 and a single source pixel of colour 128 and
		// alpha 255, the sums 526336 and 1046528 give straight 128, a 255 and a stored 128.
		const uint32 a = std::min (uint32 (255), sums[3] / scale);
		for (int32 c = 0; c < 3; c++)
		{
			const auto straight = uint32 (std::min (uint64 (255), uint64 (sums[c]) * 255 / sums[3]));
			dest[channels[c]] = uint8 (straight * a / 255);
		}
		dest[channels[3]] = uint8 (a);
	};

	std::vector<uint32> accumulators (size_t (srcW) * 4, half);
	std::vector<uint8> rowBuffer (dstH != srcH ? size_t (srcW) * 4 : 0);
	// These four carry over from one output row to the next: a source row may be used up by
	// several output rows, and needRow says whether the current one is spent.
	int32 rowsRead = 0;
	uint32 fracRowLeft = yStep;
	bool needRow = true;
	const uint8* current = nullptr;

	for (int32 outY = 0; outY < dstH; outY++)
	{
		const uint8* row = nullptr;
		if (dstH == srcH)
			row = in.row (outY);
		else
		{
			uint32 fracRowToFill = scale;
			// An output row takes scale units of height and a source row supplies yStep. From 4
			// rows to 2 at scale 4096 the step is 2048: the first source row is accumulated here
			// and the second completes the output row below.
			while (fracRowLeft < fracRowToFill)
			{
				if (needRow && rowsRead < srcH)
					current = in.row (rowsRead++);
				if (!current)
					return;
				for (int32 x = 0; x < srcW; x++)
					for (int32 c = 0; c < 4; c++)
						accumulators[size_t (x) * 4 + size_t (c)] += fracRowLeft * current[4 * x + inChannels[c]];
				fracRowToFill -= fracRowLeft;
				fracRowLeft = yStep;
				needRow = true;
			}
			// Once the source rows have run out, current keeps pointing at the last one, which
			// then fills any shortfall left by the truncated step.
			if (needRow && rowsRead < srcH)
			{
				current = in.row (rowsRead++);
				needRow = false;
			}
			if (!current)
				return;
			// The row buffer is laid out as the input, so that equal heights read rows directly.
			for (int32 x = 0; x < srcW; x++)
			{
				uint32 sums[4];
				uint32* acc = &accumulators[size_t (x) * 4];
				for (int32 c = 0; c < 4; c++)
				{
					sums[c] = acc[c] + fracRowToFill * current[4 * x + inChannels[c]];
					// Reset to half, not 0, so that the next output row rounds the same way.
					acc[c] = half;
				}
				combine (sums, &rowBuffer[size_t (x) * 4], inChannels);
			}
			fracRowLeft -= fracRowToFill;
			if (fracRowLeft == 0)
			{
				fracRowLeft = yStep;
				needRow = true;
			}
			row = rowBuffer.data ();
		}
		uint8* dest = out.row (outY);
		if (!row || !dest)
			return;
		if (dstW == srcW)
		{
			std::memcpy (dest, row, size_t (dstW) * 4);
			continue;
		}
		uint32 sums[4] = {half, half, half, half};
		uint32 fracColToFill = scale;
		bool needCol = false;
		int32 position = 0;
		for (int32 x = 0; x < srcW; x++)
		{
			const uint8* pixel = row + 4 * x;
			uint32 fracColLeft = xStep;
			// Emits a pixel each time the source pixel can fill what is missing. Going from 2
			// columns to 4 at scale 4096, xStep is 8192 and each source pixel passes here twice.
			while (fracColLeft >= fracColToFill)
			{
				// Moving on is put off until more input arrives, so position does not step past
				// the last pixel when the row ends exactly on a boundary.
				if (needCol)
				{
					position++;
					std::fill (sums, sums + 4, half);
				}
				for (int32 c = 0; c < 4; c++)
					sums[c] += fracColToFill * pixel[inChannels[c]];
				// The forced step of 1 may start more pixels than the row holds.
				if (position < dstW)
					combine (sums, dest + 4 * position, outChannels);
				fracColLeft -= fracColToFill;
				fracColToFill = scale;
				needCol = true;
			}
			if (fracColLeft > 0)
			{
				if (needCol)
				{
					position++;
					needCol = false;
					std::fill (sums, sums + 4, half);
				}
				for (int32 c = 0; c < 4; c++)
					sums[c] += fracColLeft * pixel[inChannels[c]];
				fracColToFill -= fracColLeft;
			}
		}
		// A truncated step can leave the last output pixel short; the last source pixel tops it
		// up. When needCol is set that pixel was already written and this sum is dropped.
		if (fracColToFill > 0)
			for (int32 c = 0; c < 4; c++)
				sums[c] += fracColToFill * row[4 * (srcW - 1) + inChannels[c]];
		if (!needCol && position < dstW)
			combine (sums, dest + 4 * position, outChannels);
	}
}
