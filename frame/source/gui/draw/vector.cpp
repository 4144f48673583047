/*
 * Each setter stores its value before announcing it, so a dependent that reads back sees the new
 * one; setting an equal value announces again.
 */
#include "gui/draw/vector.h"

constinit const FUID IVector::iid (0xBE0DA6A9, 0x193B4F9F, 0x9278C537, 0xCB72F74C);

Vector::Vector (int32 count, double x, double y, double z, double w) : count (count), x (x), y (y), z (z), w (w) {}

// FObject is default-constructed, so the copy does not take over the other's base state.
Vector::Vector (const Vector& other)
: FObject (), IVector (), count (other.count), x (other.x), y (other.y), z (other.z), w (other.w)
{}

Vector::~Vector () = default;

tresult Vector::queryInterface (const uint8* iid, void** obj)
{
	if (IVector::iid == iid)
	{
		// This reference belongs to the caller, who must release it.
		addRef ();
		*obj = static_cast<IVector*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

void Vector::setCount (int32 value)
{
	count = value;
	notifyChange (1);
}

void Vector::setX (double value)
{
	x = value;
	notifyChange (1);
}

void Vector::setY (double value)
{
	y = value;
	notifyChange (1);
}

void Vector::setZ (double value)
{
	z = value;
	notifyChange (1);
}

void Vector::setW (double value)
{
	w = value;
	notifyChange (1);
}
