#pragma once
// The transform-matrix filter: maps every output pixel back through an affine
// matrix into the input and copies the pixel found there. No filter name
// makes it: a user constructs it and calls initParameters.

#include "gui/draw/bitmapfilter.h"

// A 2 x 3 affine matrix, the identity when made. Reference counted.
class TransformMatrixObject: public ITransformMatrix, public FObject
{
public:
	DECLARE_FCLASS (TransformMatrixObject, FObject)

	TransformMatrixObject ();

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	// Nothing is notified: a filter holding the object keeps its output.
	tresult setMatrix (const double m[6]) override;
	tresult getMatrix (double m[6]) override;

private:
	double matrix[6];  // a, b, c, d, tx, ty
};

// Parameters "Bitmap" and "TransformMatrix" (type 4). The output has the
// input's size; an output pixel whose source falls outside the input keeps
// the value it was created with. A matrix without an inverse (determinant 0)
// copies no pixel.
class TransformMatrixFilter: public FilterBase
{
public:
	explicit TransformMatrixFilter (IGraphicsFactory* factory) : FilterBase (factory, true) {}
	void initParameters () override;
	void process () override;
};
