/*
 * Compares line styles and turns a requested bitmap size into whole pixels within a limit.
 */
#include "gui/os/win/graphicstypes.h"

#include <cmath>
#include <cstdlib>

bool LineStyle::operator== (const LineStyle& other) const
{
	if (cap != other.cap || join != other.join || miterLimit != other.miterLimit || dashOffset != other.dashOffset
	    || dashCount != other.dashCount)
		return false;
	// Clamped so that a count out of range does not read outside the array.
	int32 n = dashCount < 0 ? 0 : (dashCount > kMaxDashes ? kMaxDashes : dashCount);
	for (int32 i = 0; i < n; i++)
		if (dashes[i] != other.dashes[i])
			return false;
	return true;
}

bool checkedBitmapSize (double width, double height, int32& w, int32& h)
{
	w = h = 0;
	// Checked as doubles: a cast of one beyond int32 is undefined.
	if (!std::isfinite (width) || !std::isfinite (height) || std::fabs (width) > INT32_MAX
	    || std::fabs (height) > INT32_MAX)
		return false;
	const int64 wide = int64 (width), high = int64 (height);
	// The limit is 536870911 pixels: 20000 by 20000 passes, 30000 by 20000 does not. The 64-bit
	// product cannot overflow after the check above.
	if (std::llabs (wide) * std::llabs (high) > INT32_MAX / 4)
		return false;
	w = int32 (wide);
	h = int32 (high);
	return true;
}
