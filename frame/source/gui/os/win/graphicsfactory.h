#pragma once
// Choosing the graphics engine by name, and the paths that the physical draw
// device builds for pie slices and rounded rectangles.

#include "base/ftypes.h"

class IGraphicsFactory;
class IGraphicsPath;
class URect;

// "GDI", "GDI+" or "D2D", compared case-sensitively; "default" stands for the
// default engine, GDI. New, or null for any other name, for "D2D" where
// Direct2D is missing, and when the factory cannot be made.
IGraphicsFactory* createGraphicsFactory (const char8* name);

// The pie slice of the ellipse inscribed in rect, angles in radians: new,
// built through the process-wide factory, or null for a sweep of 0 and when
// the factory gives no path or accessor. A negative sweep adds no arc.
IGraphicsPath* buildPiePath (const URect& rect, float startAngle, float sweep);
// A rectangle with rounded corners; a radius of -1 is a tenth of the width.
// New, or null as for buildPiePath.
IGraphicsPath* buildRoundRectPath (const URect& rect, double radius);
