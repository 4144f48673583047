#pragma once
// The colour filters: "ReplaceColor", "Desaturate", "AdjustHSL" and "Tint".
// Made by the bitmap filter factory; see bitmapfilter.h for the model.

#include "gui/draw/bitmapfilter.h"

// Swaps one exact colour (alpha included) for another.
class ReplaceColorFilter: public FilterBase
{
public:
	explicit ReplaceColorFilter (IGraphicsFactory* factory) : FilterBase (factory, true) {}
	void initParameters () override;
	void process () override;
};

// Grey from the plain sum of the channels; alpha scaled. Results beyond a
// byte wrap (low eight bits).
class DesaturateFilter: public FilterBase
{
public:
	explicit DesaturateFilter (IGraphicsFactory* factory) : FilterBase (factory, true) {}
	void initParameters () override;
	void process () override;
};

// Hue, saturation and lightness shifts; all three at 0.5 output the input
// bitmap itself. The lightness curve is kept between runs.
class AdjustHSLFilter: public FilterBase
{
public:
	explicit AdjustHSLFilter (IGraphicsFactory* factory) : FilterBase (factory, true) {}
	void initParameters () override;
	void process () override;
	tresult setParameter (const char8* name, const TaggedValue* value) override;

private:
	void rebuildTable (double saturationShift, double lightnessShift);

	double saturationFactor = 1.0;
	double lightnessTable[256] = {};
	bool tableStale = true;
};

// Recolours towards one colour, keeping each pixel's luma. A black tint
// colour has no luma to share out and gives no output.
class TintFilter: public FilterBase
{
public:
	explicit TintFilter (IGraphicsFactory* factory) : FilterBase (factory, true) {}
	void initParameters () override;
	void process () override;
};
