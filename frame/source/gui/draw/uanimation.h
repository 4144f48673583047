#pragma once
// UAnimation: a timed animation. Only what an animated bitmap asks of one
// exists so far: drawing in the bitmap's place.

#include "collect/cmobject.h"

class UDrawDevice;
class URect;

class UAnimation: public CmObject
{
public:
	DECLARE_FCLASS (UAnimation, CmObject)

	// Draws in place of the bitmap it runs on; false leaves the drawing to
	// the bitmap.
	virtual bool draw (UDrawDevice& /*port*/, const URect& /*source*/, const URect& /*dest*/) { return false; }
};
