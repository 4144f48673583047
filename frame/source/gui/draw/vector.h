#pragma once
// Vector: up to four doubles, the value that filters take as an object
// parameter (a size, a point, a centre).

#include "base/fobject.h"

class IVector: public FUnknown
{
public:
	virtual int32 getCount () = 0;
	virtual void setCount (int32 count) = 0;
	virtual void setX (double value) = 0;
	virtual void setY (double value) = 0;
	virtual void setZ (double value) = 0;
	virtual void setW (double value) = 0;
	virtual double getX () = 0;
	virtual double getY () = 0;
	virtual double getZ () = 0;
	virtual double getW () = 0;

	static const FUID iid;
};

// Every setter announces a change (message 1) to the dependents.
class Vector: public FObject, public IVector
{
public:
	DECLARE_FCLASS (Vector, FObject)

	Vector (int32 count = 2, double x = 0.0, double y = 0.0, double z = 0.0, double w = 0.0);
	Vector (const Vector& other);
	~Vector () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	int32 getCount () override { return count; }
	void setCount (int32 value) override;
	void setX (double value) override;
	void setY (double value) override;
	void setZ (double value) override;
	void setW (double value) override;
	double getX () override { return x; }
	double getY () override { return y; }
	double getZ () override { return z; }
	double getW () override { return w; }

	Vector& operator= (const Vector&) = delete;

private:
	int32 count;
	double x;
	double y;
	double z;
	double w;
};
