#pragma once
// The geometric filters: "Mirror", "Rotate" and "PNMScale". They move or
// average premultiplied pixels and never convert colours.

#include "gui/draw/bitmapfilter.h"

// Neither axis outputs the input bitmap itself.
class MirrorFilter: public FilterBase
{
public:
	explicit MirrorFilter (IGraphicsFactory* factory) : FilterBase (factory, true) {}
	void initParameters () override;
	void process () override;
};

// Turns about a centre given as fractions of the size; "extend" grows the
// result to hold the turned picture.
class RotateFilter: public FilterBase
{
public:
	explicit RotateFilter (IGraphicsFactory* factory) : FilterBase (factory, true) {}
	void initParameters () override;
	void process () override;
};

// Area-averaging resize in fixed point. An empty input or destination gives
// no output.
class PNMScaleFilter: public FilterBase
{
public:
	explicit PNMScaleFilter (IGraphicsFactory* factory) : FilterBase (factory, true) {}
	void initParameters () override;
	void process () override;

	// The fixed-point unit for an input width.
	static uint32 fixedPointScale (int32 sourceWidth);
};
