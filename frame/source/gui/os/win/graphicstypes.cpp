#include "gui/os/win/graphicstypes.h"

bool LineStyle::operator== (const LineStyle& other) const
{
	if (cap != other.cap || join != other.join || miterLimit != other.miterLimit || dashOffset != other.dashOffset
	    || dashCount != other.dashCount)
		return false;
	int32 n = dashCount < 0 ? 0 : (dashCount > kMaxDashes ? kMaxDashes : dashCount);
	for (int32 i = 0; i < n; i++)
		if (dashes[i] != other.dashes[i])
			return false;
	return true;
}
