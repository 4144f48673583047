#pragma once
// UBitmapValue: a value holding a counted reference on a bitmap; it reads 1
// while it holds one.

#include "gui/app/uvalue.h"

class UBitmap;

class UBitmapValue: public UValue
{
public:
	DECLARE_CMCLASS (UBitmapValue, UValue)

	UBitmapValue ();
	UBitmapValue (const UBitmapValue& other);
	~UBitmapValue () override;
	CmObject* clone () override;

	// Keeps its own reference; a change when the bitmap differs.
	void setBitmap (UBitmap* bitmap);
	void setBitmapAndEdit (UBitmap* bitmap);
	// Borrowed; may be null.
	UBitmap* getBitmap () const { return bitmap; }

private:
	UBitmap* bitmap;
};
