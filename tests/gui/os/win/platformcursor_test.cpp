/*
 * Checks how platform cursors are made, applied and given back. Cursors come from a system number,
 * from a pair of mask planes or from a bitmap, and what differs between them is ownership: a
 * system cursor is shared and survives its object, while a made one is destroyed with the object
 * that owns it. The tests therefore keep the raw handle and ask about its shape again after the
 * release. The bitmap test puts a recording engine in place of the graphics factory and has to
 * take it out again at its end.
 */
#include "gui/os/win/platformcursor.h"

#include "gui/draw/ubitmap.h"
#include "gui/draw/udrawdevice.h"
#include "gui/draw/ugeometry.h"
#include "recordingbitmapfactory.h"

#include <gtest/gtest.h>

#include <windows.h>
#ifndef _WIN32
#include "winposix/testing.h"
namespace wt = winposix::testing;
#else
#include "windows/testcontrols.h"
namespace wt = wintesting;
#endif

namespace {

// Answers 0 both for a cursor that is not a system one and for a handle with no shape to report,
// so a comparison with an IDC_ number fails in either case.
WORD standardNumber (HCURSOR cursor)
{
	wt::CursorShape shape;
	return wt::cursorShape (cursor, shape) && shape.standard ? shape.number : 0;
}

// The shared system cursor of an IDC_ value.
HCURSOR systemCursor (const void* id)
{
	return LoadCursorW (nullptr, static_cast<LPCWSTR> (id));
}

} // namespace

TEST (PlatformCursor, StandardNumbersLoadTheirSystemCursors)
{
	struct Case
	{
		int32 number;
		const void* id;  // an IDC_ value, narrow or wide as the headers make it
	} cases[] = {{0, IDC_ARROW},    {1, IDC_CROSS},     {2, IDC_NO},       {3, IDC_HELP},     {4, IDC_IBEAM},
	             {5, IDC_SIZEWE},   {6, IDC_SIZENS},    {7, IDC_SIZENWSE}, {8, IDC_SIZENESW}, {9, IDC_SIZEALL},
	             {10, IDC_WAIT},    {11, IDC_ARROW},    {12, IDC_HAND},    {13, IDC_HAND},    {14, IDC_ARROW},
	             {-1, IDC_ARROW},   {1000, IDC_ARROW}};
	// Numbers 12 and 13 share the hand. 11, 14, the negative number and 1000 give the arrow, so an
	// unknown number still makes a cursor and not null.
	for (const Case& c : cases)
	{
		IPlatformCursor* cursor = PlatformCursor::createSystemCursor (c.number);
		ASSERT_NE (cursor, nullptr) << c.number;
		HCURSOR handle = static_cast<PlatformCursor*> (cursor)->getHandle ();
		// An IDC_ value is a small number carried in a pointer, so the cast to WORD gets the
		// number back.
		EXPECT_EQ (standardNumber (handle), WORD (reinterpret_cast<uintptr_t> (c.id))) << c.number;
		cursor->release ();
		EXPECT_EQ (standardNumber (handle), WORD (reinterpret_cast<uintptr_t> (c.id)))
		    << c.number << ": the shared system cursor outlives its platform object";
	}
}

TEST (PlatformCursor, ApplySetsTheHandleOrTheArrow)
{
	IPlatformCursor* cross = PlatformCursor::createSystemCursor (1);
	ASSERT_NE (cross, nullptr);
	// Gives the first apply a known previous cursor, null; the second apply then has to answer the
	// cross.
	SetCursor (nullptr);
	EXPECT_EQ (cross->apply (), nullptr) << "answers the previous cursor";
	EXPECT_EQ (GetCursor (), systemCursor (IDC_CROSS));

	auto* empty = new PlatformCursor (nullptr, false);
	EXPECT_EQ (empty->apply (), systemCursor (IDC_CROSS));
	EXPECT_EQ (GetCursor (), systemCursor (IDC_ARROW)) << "no handle shows the arrow";
	empty->release ();
	cross->release ();
}

TEST (PlatformCursor, MaskCursorIsOwnedAndDestroyedOnceAcrossClones)
{
	// One bit per pixel: 16 x 16 / 8 = 32 bytes for a plane, two bytes to a row. The bytes not
	// listed are zero.
	const uint8 andPlane[32] = {0xFF, 0x00};
	const uint8 xorPlane[32] = {0x00, 0xFF};
	IPlatformCursor* cursor = PlatformCursor::createMaskCursor (andPlane, xorPlane, UPoint (16, 16), UPoint (3, 5));
	ASSERT_NE (cursor, nullptr);
	auto* owner = static_cast<PlatformCursor*> (cursor);
	HCURSOR handle = owner->getHandle ();
	wt::CursorShape shape;
	ASSERT_TRUE (wt::cursorShape (handle, shape));
	EXPECT_FALSE (shape.standard);
	EXPECT_EQ (shape.hotspot.x, 3);
	EXPECT_EQ (shape.hotspot.y, 5);
	EXPECT_EQ (shape.width, 16);
	EXPECT_EQ (shape.andPlane[0], 0xFF);
	EXPECT_EQ (shape.xorPlane[1], 0xFF);

	// The copy shares the handle without owning it, so it is released first; after the owner's
	// release the copy's handle would be dead.
	CmObject* copy = owner->clone ();
	ASSERT_NE (copy, nullptr);
	EXPECT_EQ (static_cast<PlatformCursor*> (copy)->getHandle (), handle);
	copy->release ();
	EXPECT_TRUE (wt::cursorShape (handle, shape)) << "the copy does not destroy the handle";
	cursor->release ();
	EXPECT_FALSE (wt::cursorShape (handle, shape)) << "the owner does";
}

TEST (PlatformCursor, ShowCursorCountsRequests)
{
	int start = wt::cursorShowCount ();
	PlatformCursor::showCursor (false);
	PlatformCursor::showCursor (false);
	PlatformCursor::showCursor (true);
	// The count is compared with its value at the start, as other code may have changed it before:
	// two hides and one show make -2 + 1 = -1.
	EXPECT_EQ (wt::cursorShowCount (), start - 1);
	PlatformCursor::showCursor (true);
	EXPECT_EQ (wt::cursorShowCount (), start);
}

TEST (PlatformCursor, BitmapCursorTakesTheEnginesColourBitmapAndTheHotSpot)
{
	auto* engine = new RecordingBitmapEngine;
	setGraphicsFactory (engine);
	// The engine is used further down, so the factory setting must hold a reference of its own
	// until it is reset at the end.
	engine->release ();

	auto* recorded = new RecordedBitmap;
	auto* bitmap = new UBitmap (recorded);
	recorded->release ();

	std::vector<uint32_t> pixels (16 * 16, 0xFF00FF00u);
	HBITMAP made = CreateBitmap (16, 16, 1, 32, pixels.data ());
	engine->bitmaps->madeHandle = made;
	IPlatformCursor* cursor = PlatformCursor::createBitmapCursor (bitmap, UPoint (4, 7));
	ASSERT_NE (cursor, nullptr);
	EXPECT_EQ (engine->bitmaps->handleRequests, 1);
	BITMAP shape {};
	// GetObjectW answers 0 for a deleted handle. The cursor stays usable, because Windows copies
	// the bitmaps a cursor is made from.
	EXPECT_EQ (GetObjectW (made, sizeof (shape), &shape), 0) << "the colour bitmap made for the call is deleted";
	HCURSOR handle = static_cast<PlatformCursor*> (cursor)->getHandle ();
	wt::CursorShape cursorShape;
	ASSERT_TRUE (wt::cursorShape (handle, cursorShape));
	EXPECT_EQ (cursorShape.hotspot.x, 4);
	EXPECT_EQ (cursorShape.hotspot.y, 7);
	EXPECT_EQ (cursorShape.width, 16);
	EXPECT_EQ (cursorShape.height, 16);
	cursor->release ();
	EXPECT_FALSE (wt::cursorShape (handle, cursorShape)) << "owned";

	// The engine has no native form of the bitmap: no cursor.
	engine->bitmaps->madeHandle = nullptr;
	EXPECT_EQ (PlatformCursor::createBitmapCursor (bitmap, UPoint (0, 0)), nullptr);
	// A bitmap made with no platform bitmap gives no cursor, just like a null pointer.
	UBitmap invalid;
	EXPECT_EQ (PlatformCursor::createBitmapCursor (&invalid, UPoint (0, 0)), nullptr);
	EXPECT_EQ (PlatformCursor::createBitmapCursor (nullptr, UPoint (0, 0)), nullptr);

	bitmap->release ();
	// Takes the recording engine out again, so that later tests do not draw through it.
	setGraphicsFactory (nullptr);
}
