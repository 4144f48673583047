// The colour scheme's drawing of progress bars.

#include "gui/draw/uscheme.h"

#include "gui/draw/udrawdevice.h"
#include "gui/draw/ugeometry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32 kBarFont = 5;
constexpr int32 kBarPredefinedColor = 18;

} // namespace

void UScheme::drawProgressBar (UDrawDevice* port, const URect& rect, float fraction, bool busy, const char16* text)
{
	if (!port)
		return;
	if (!busy)
	{
		UFont font (getFont (kBarFont));
		font.setColor (getStandardColor (kDataFieldFore));
		font.setOptions (0);
		drawLevelBar (port, rect, std::min (fraction, 1.f), false, text, UBrush (kBarPredefinedColor), font);
		return;
	}
	// The busy block is a quarter of the bar and travels from edge to edge.
	const auto [l, t, r, b] = rect.rect;
	const int32 block = std::max<int32> ((r - l) / 4, 1);
	const float position = std::clamp (fraction, 0.f, 1.f);
	const int32 x = l + static_cast<int32> (std::trunc ((r - l - block) * double (position)));
	port->setBrush (getBrush (kDataFieldBack));
	port->fillRect (rect);
	port->setBrush (UBrush (kBarPredefinedColor));
	port->fillRect (URect (x, t, x + block, b));
}

void UScheme::drawFrame (UDrawDevice* port, const URect& rect)
{
	drawSunkenFrame (port, rect, false);
}
