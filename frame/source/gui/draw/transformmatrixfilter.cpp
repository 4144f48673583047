/*
 * Carries pixels from an input bitmap to a new output of the filter by looking backwards: the
 * matrix is inverted once, then for each output position the source position is computed and the
 * pixel there copied. The matrix travels as a reference-counted object inside a filter parameter,
 * so initParameters has to run before process can find it. The output is handed over before the
 * matrix is read, which is why an early return still leaves a result.
 */
#include "gui/draw/transformmatrixfilter.h"

#include "gui/draw/ubitmap.h"
#include "gui/os/win/graphicstypes.h"
#include "gui/os/win/igraphics.h"

#include <cmath>
#include <cstring>

//------------------------------------------------------------------------------
// TransformMatrixObject

TransformMatrixObject::TransformMatrixObject () : matrix {1, 0, 0, 1, 0, 0}
{
}

tresult TransformMatrixObject::queryInterface (const uint8* iid, void** obj)
{
	if (ITransformMatrix::iid == iid)
	{
		addRef ();
		*obj = static_cast<ITransformMatrix*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

tresult TransformMatrixObject::setMatrix (const double m[6])
{
	std::memcpy (matrix, m, sizeof (matrix));
	return kResultOk;
}

tresult TransformMatrixObject::getMatrix (double m[6])
{
	std::memcpy (m, matrix, sizeof (matrix));
	return kResultOk;
}

//------------------------------------------------------------------------------
// TransformMatrixFilter

void TransformMatrixFilter::initParameters ()
{
	addObjectParameter ("TransformMatrix", static_cast<ITransformMatrix*> (new TransformMatrixObject));
}

namespace {

// A source coordinate as the accessor takes it: truncated toward zero and
// read as unsigned, so that negative ones (and ones past the range) miss.
uint32 sourceCoordinate (double value)
{
	const double truncated = std::trunc (value);
	// Written as a negated range test so that NaN fails it too. A value of -0.5 truncates to zero
	// and still reads column 0, while -1.0 misses.
	if (!(truncated >= 0 && truncated < 4294967296.0))
		return 0xFFFFFFFFu;
	return uint32 (truncated);
}

} // namespace

void TransformMatrixFilter::process ()
{
	IPlatformBitmap* input = getInputBitmap ();
	if (!input)
		return;
	IPlatformBitmap* result = createOutputBitmap (nullptr);
	setOutput (result);
	if (!result)
		return;
	TaggedValue value (findValue ("TransformMatrix"));
	TRefHolder<ITransformMatrix> matrix (value.asObject (), ITransformMatrix::iid);
	if (!matrix)
		return;
	double size[2] = {0, 0};
	input->getSize (size);
	double m[6];
	matrix->getMatrix (m);
	const double a = m[0], b = m[1], c = m[2], d = m[3], tx = m[4], ty = m[5];
	// The inverse map; a matrix without one leaves the output as created.
	const double determinant = a * d - b * c;
	if (determinant == 0 || !std::isfinite (determinant))
		return;
	// These undo x' = a*x + b*y + tx and y' = c*x + d*y + ty. With a = d = 2 and the rest 0 the
	// determinant is 4 and p0 is 0.5, so output column 5 reads source 2.5, truncated to 2.
	const double p0 = d / determinant, p1 = -b / determinant, p2 = -c / determinant, p3 = a / determinant;
	const double p4 = (b * ty - d * tx) / determinant, p5 = (c * tx - a * ty) / determinant;

	UBitmapAccess in (input, 0);
	UBitmapAccess out (result, kAccessWrite);
	if (!in.isOpen () || !out.isOpen ())
		return;
	for (double y = 0; y < size[1]; y++)
		for (double x = 0; x < size[0]; x++)
		{
			if (!out.moveTo (uint32 (x), uint32 (y)))
				continue;
			if (in.moveTo (sourceCoordinate (p0 * x + p1 * y + p4), sourceCoordinate (p2 * x + p3 * y + p5)))
				out.setPixel (in.getPixel ());
		}
}
