/*
 * Holds one counted bitmap reference and turns a real change of bitmap into an option state and a
 * change notice; copying goes through the same setter, so a copy counts its own reference.
 */
#include "gui/app/ubitmapvalue.h"

#include "base/fclassregistry.h"
#include "gui/draw/ubitmap.h"

#include <new>

namespace {

FUnknown* createBitmapValue ()
{
	UBitmapValue* value = new (std::nothrow) UBitmapValue;
	return value ? static_cast<IValue*> (value) : nullptr;
}

} // namespace

MetaClass UBitmapValue::metaClass ("UBitmapValue", &createBitmapValue, nullptr, &UValue::metaClass);

UBitmapValue::UBitmapValue () : bitmap (nullptr) {}

UBitmapValue::UBitmapValue (const UBitmapValue& other) : UValue (other), bitmap (nullptr)
{
	setBitmap (other.bitmap);
}

UBitmapValue::~UBitmapValue ()
{
	if (bitmap)
		bitmap->release ();
}

CmObject* UBitmapValue::clone ()
{
	return new (std::nothrow) UBitmapValue (*this);
}

void UBitmapValue::setBitmap (UBitmap* newBitmap)
{
	if (newBitmap == bitmap)
		return;
	// The new bitmap is referenced and stored before the old one is released, so the member does
	// not point at a released object in between.
	if (newBitmap)
		newBitmap->addRef ();
	UBitmap* old = bitmap;
	bitmap = newBitmap;
	if (old)
		old->release ();
	changeOptions (kOn, bitmap != nullptr);
	notifyChange (kChanged);
}

void UBitmapValue::setBitmapAndEdit (UBitmap* newBitmap)
{
	setBitmap (newBitmap);
	performEdit ();
}
