#pragma once
// UBitmap: a reference-counted bitmap. Only its identity exists so far; the
// pixels, sizes and platform bitmap come with the bitmap subsystem.

#include "collect/cmobject.h"

class UBitmap: public CmObject
{
public:
	DECLARE_FCLASS (UBitmap, CmObject)
};
