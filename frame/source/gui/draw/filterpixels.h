#pragma once
// The pixel walk shared by the filters: input and output rows advance
// together, four bytes per pixel, and the walk ends when either side runs
// out of rows. fn (const uint8* in, uint8* out) per pixel, inlined.

#include "gui/draw/bitmapfilter.h"

#include <algorithm>

template <class Pixels, class Fn>
inline void walkPixels (const Pixels& in, const Pixels& out, Fn fn)
{
	const int32 width = std::min (in.width, out.width);
	for (int32 y = 0;; y++)
	{
		const uint8* source = in.row (y);
		uint8* dest = out.row (y);
		if (!source || !dest)
			break;
		for (int32 x = 0; x < width; x++, source += 4, dest += 4)
			fn (source, dest);
	}
}
