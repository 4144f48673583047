/*
 * Provides a bitmap and a fast-lines object that satisfy the interfaces but have no engine data
 * behind them: the bitmap reports 4 x 4 and gives no accessor, and the lines are accepted and
 * dropped.
 */
#pragma once
// Objects of another engine, which the GDI engine must refuse without casting.

#include "base/fobject.h"
#include "gui/os/win/igraphics.h"

class ForeignBitmap: public FObject, public IPlatformBitmap
{
public:
	tresult queryInterface (const uint8* iid, void** obj) override
	{
		if (iid && IPlatformBitmap::iid == iid)
		{
			// The pointer handed out carries its own reference, which the caller has to release.
			addRef ();
			*obj = static_cast<IPlatformBitmap*> (this);
			return kResultOk;
		}
		return FObject::queryInterface (iid, obj);
	}
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }
	double* getSize (double size[2]) override
	{
		size[0] = size[1] = 4;
		return size;
	}
	IBitmapAccessor* openAccessor (uint32) override { return nullptr; }
};

class ForeignFastLines: public FObject, public IFastLines
{
public:
	// Unlike the bitmap, this class adds no answer for its own interface.
	tresult queryInterface (const uint8* iid, void** obj) override { return FObject::queryInterface (iid, obj); }
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }
	tresult addLine (const double*, const double*) override { return kResultOk; }
};
