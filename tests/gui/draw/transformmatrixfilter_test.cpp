// The transform-matrix filter: its parameters, the back mapping of every
// output pixel through the inverse matrix, and its output on the memory
// engine and on the real GDI engine.

#include "gui/draw/transformmatrixfilter.h"

#include "gui/draw/ubitmap.h"
#include "gui/draw/vector.h"
#include "gui/os/win/graphicsfactory.h"
#include "gui/os/win/graphicstypes.h"
#include "bitmapengine.h"

#include <gtest/gtest.h>

#include <vector>

using namespace testing_draw;

namespace {

// Hands back the filter's own answer, so tests can check refusals as well as successes.
tresult setObject (IBitmapFilter* filter, const char8* name, FUnknown* object)
{
	TaggedValue value;
	value.assign (object);
	return filter->setParameter (name, &value);
}

// Passing true asks for the output side; the input bitmap has the same name. The tests use the
// result without releasing it. The cast is unchecked and relies on the value holding an
// IPlatformBitmap pointer.
IPlatformBitmap* outputOf (IBitmapFilter* filter)
{
	TaggedValue value;
	if (filter->getParameter ("Bitmap", &value, true) != kResultOk)
		return nullptr;
	return static_cast<IPlatformBitmap*> (value.asObject ());
}

// A matrix object of the values; the caller releases it.
TransformMatrixObject* matrixOf (double a, double b, double c, double d, double tx, double ty)
{
	auto* matrix = new TransformMatrixObject;
	const double m[6] = {a, b, c, d, tx, ty};
	matrix->setMatrix (m);
	return matrix;
}

// A filter on the memory engine whose input is a 20 x 2 strip: pixel x of
// row y holds 0xFF000000 | (y << 8) | x + 1.
struct MatrixFilterTest: ::testing::Test
{
	void SetUp () override
	{
		engine = new BitmapFactory (log);
		filter = new TransformMatrixFilter (engine);
		filter->initParameters ();
		input = new MemoryBitmap (20, 2);
		// Pixel (3, 1) becomes 0xFF000104. No two pixels are equal and none is 0, so a 0 in an
		// output marks a pixel the filter did not write.
		for (int32 y = 0; y < 2; y++)
			for (int32 x = 0; x < 20; x++)
				input->at (x, y) = 0xFF000000u | uint32 (y << 8) | uint32 (x + 1);
		ASSERT_EQ (setObject (filter, "Bitmap", static_cast<IPlatformBitmap*> (input)), kResultOk);
	}
	void TearDown () override
	{
		// The filter goes first, since it holds bitmaps and uses the engine. After that the count
		// shows whether any bitmap, outputs included, was left behind.
		filter->release ();
		input->release ();
		engine->release ();
		EXPECT_EQ (MemoryBitmap::alive, 0);
	}

	// The matrix is released before the output is fetched, so the filter has to keep it alive
	// itself. Setting a matrix drops the previous output, so finish with one result before the
	// next run. EXPECT is used because ASSERT cannot return from a function with a result.
	MemoryBitmap* run (double a, double b, double c, double d, double tx, double ty)
	{
		TransformMatrixObject* matrix = matrixOf (a, b, c, d, tx, ty);
		EXPECT_EQ (setObject (filter, "TransformMatrix", static_cast<ITransformMatrix*> (matrix)), kResultOk);
		matrix->release ();
		return asMemory (outputOf (filter));
	}

	EngineLog log;
	BitmapFactory* engine = nullptr;
	TransformMatrixFilter* filter = nullptr;
	MemoryBitmap* input = nullptr;
};

} // namespace

TEST (TransformMatrixObject, StartsAsTheIdentityAndAnswersItsInterface)
{
	auto* matrix = new TransformMatrixObject;
	// Filled with nines so that an element getMatrix failed to write would show.
	double m[6] = {9, 9, 9, 9, 9, 9};
	EXPECT_EQ (matrix->getMatrix (m), kResultOk);
	EXPECT_EQ (std::vector<double> (m, m + 6), (std::vector<double> {1, 0, 0, 1, 0, 0}));
	EXPECT_STREQ (matrix->className (), "TransformMatrixObject");
	void* found = nullptr;
	ASSERT_EQ (matrix->queryInterface (ITransformMatrix::iid, &found), kResultOk);
	EXPECT_EQ (found, static_cast<ITransformMatrix*> (matrix));
	// Gives back the reference queryInterface added; the count of 1 checked below proves it had
	// added exactly one.
	matrix->release ();
	char8 text[33];
	FUID id (ITransformMatrix::iid);
	const uint8* bytes = id.bytes ();
	// Checks only the first four bytes of the id, two hex digits each.
	std::snprintf (text, sizeof (text), "%02X%02X%02X%02X", bytes[0], bytes[1], bytes[2], bytes[3]);
	EXPECT_STREQ (text, "DE0B995F");
	EXPECT_EQ (matrix->getRefCount (), 1);
	matrix->release ();
}

TEST_F (MatrixFilterTest, ReportsBitmapAndMatrixParametersAndRefusesOtherObjects)
{
	EXPECT_EQ (filter->countParameters (false), 2);
	EXPECT_STREQ (filter->getParameterName (0, false), "Bitmap");
	EXPECT_STREQ (filter->getParameterName (1, false), "TransformMatrix");
	EXPECT_EQ (filter->getParameterType (0, false), uint32 (kFilterBitmap));
	EXPECT_EQ (filter->getParameterType (1, false), uint32 (kFilterMatrix));
	EXPECT_STREQ (filter->className (), "FilterBase");

	// A vector is a valid object but no matrix, so this tests that the kind of object is checked
	// and not just its presence.
	auto* vector = new Vector (2, 1.0, 2.0);
	EXPECT_EQ (setObject (filter, "TransformMatrix", static_cast<IVector*> (vector)), kInvalidArgument);
	vector->release ();

	// Another matrix object drops the cached output; changing the held
	// object's matrix does not.
	IPlatformBitmap* first = outputOf (filter);
	// The only matrix offered so far was refused, so this output comes from the filter's starting
	// state.
	ASSERT_NE (first, nullptr);
	TransformMatrixObject* other = matrixOf (1, 0, 0, 1, 3, 0);
	EXPECT_EQ (setObject (filter, "TransformMatrix", static_cast<ITransformMatrix*> (other)), kResultOk);
	MemoryBitmap* second = asMemory (outputOf (filter));
	ASSERT_NE (second, nullptr);
	EXPECT_EQ (second->at (3, 0), input->at (0, 0));
	const double distant[6] = {1, 0, 0, 1, 10, 0};
	other->setMatrix (distant);
	// Compares pointers: the same bitmap is answered, though the held matrix now shifts by 10
	// instead of 3.
	EXPECT_EQ (asMemory (outputOf (filter)), second) << "the output computed before stays";
	other->release ();
}

TEST_F (MatrixFilterTest, TheIdentityCopiesEveryPixel)
{
	MemoryBitmap* output = run (1, 0, 0, 1, 0, 0);
	ASSERT_NE (output, nullptr);
	EXPECT_NE (output, input);
	EXPECT_EQ (output->width, 20);
	EXPECT_EQ (output->height, 2);
	EXPECT_EQ (output->pixels, input->pixels);
}

TEST_F (MatrixFilterTest, TranslationsMoveThePictureAndTruncateTowardZero)
{
	// Output column x reads input column x - 10. Columns 0 to 9 would read -10 to -1, outside the
	// picture, and are left alone; column 19 reads 9.
	MemoryBitmap* moved = run (1, 0, 0, 1, 10, 0);
	ASSERT_NE (moved, nullptr);
	for (int32 x = 0; x < 10; x++)
		EXPECT_EQ (moved->at (x, 1), 0u) << "column " << x << " keeps its created value";
	for (int32 x = 10; x < 20; x++)
		EXPECT_EQ (moved->at (x, 1), input->at (x - 10, 1)) << x;

	// Column 0 maps back to -0.5, which truncates to 0; rounding down would give -1 and leave the
	// pixel empty. Column 1 maps to 0.5 and so to 0, column 2 to 1.5 and so to 1.
	MemoryBitmap* half = run (1, 0, 0, 1, 0.5, 0);
	ASSERT_NE (half, nullptr);
	EXPECT_EQ (half->at (0, 0), input->at (0, 0));
	EXPECT_EQ (half->at (1, 0), input->at (0, 0));
	EXPECT_EQ (half->at (2, 0), input->at (1, 0));
}

TEST_F (MatrixFilterTest, ScalesMapThroughTheTrueInverseAndNoInverseCopiesNothing)
{
	// Twice as large: output column x shows input column x / 2.
	MemoryBitmap* doubled = run (2, 0, 0, 2, 0, 0);
	// Row 1 maps back to 0.5 and so to row 0, which is why the input is read there. Columns 18 and
	// 19 both show column 9.
	ASSERT_NE (doubled, nullptr);
	for (int32 x = 0; x < 20; x++)
		EXPECT_EQ (doubled->at (x, 1), input->at (x / 2, 0)) << x;

	MemoryBitmap* nothing = run (0, 0, 0, 0, 5, 5);
	ASSERT_NE (nothing, nullptr) << "the output exists";
	for (uint32 pixel : nothing->pixels)
		EXPECT_EQ (pixel, 0u);
	// No entry of the 2 x 2 part is zero, yet its determinant is 1 * 4 - 2 * 2 = 0, so there is no
	// inverse here either.
	MemoryBitmap* flat = run (1, 2, 2, 4, 0, 0);
	ASSERT_NE (flat, nullptr);
	for (uint32 pixel : flat->pixels)
		EXPECT_EQ (pixel, 0u);
}

TEST (TransformMatrixFilter, OnTheGdiEngineTheIdentityKeepsStraightColours)
{
	IGraphicsFactory* factory = createGraphicsFactory ("GDI");
	ASSERT_NE (factory, nullptr);
	const double size[2] = {3, 1};
	IPlatformBitmap* input = factory->getBitmapFactory ()->createBitmap (size);
	ASSERT_NE (input, nullptr);
	// One opaque pixel and two translucent ones, with alpha 0x80 and 0x40.
	const uint32 pixels[3] = {0xFF204080, 0x80FF8040, 0x40336699};
	{
		// The block ends the write access before the bitmap is opened for reading.
		UBitmapAccess write (input, kAccessWrite);
		ASSERT_TRUE (write.moveTo (0, 0));
		for (uint32 pixel : pixels)
		{
			write.setPixel (pixel);
			write.next ();
		}
	}
	// What the input itself reads back serves as the reference, so rounding when translucent
	// colours are stored is not blamed on the filter.
	uint32 straight[3];
	{
		UBitmapAccess read (input, 0);
		for (uint32 x = 0; x < 3; x++)
		{
			ASSERT_TRUE (read.moveTo (x, 0));
			straight[x] = read.getPixel ();
		}
	}
	auto* filter = new TransformMatrixFilter (factory);
	filter->initParameters ();
	// No matrix is set, so the identity is the one the filter starts with.
	ASSERT_EQ (setObject (filter, "Bitmap", input), kResultOk);
	IPlatformBitmap* output = outputOf (filter);
	ASSERT_NE (output, nullptr);
	UBitmapAccess read (output, 0);
	for (uint32 x = 0; x < 3; x++)
	{
		ASSERT_TRUE (read.moveTo (x, 0));
		EXPECT_EQ (read.getPixel (), straight[x]) << x;
	}
	// The loop stopped at column 2, so the position has to be set again. Only the opaque pixel is
	// held to the value originally written.
	EXPECT_EQ (read.moveTo (0, 0) && read.getPixel () == pixels[0], true) << "opaque exactly";
	filter->release ();
	input->release ();
	factory->release ();
}
