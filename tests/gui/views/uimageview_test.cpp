/*
 * Builds image views by style word, puts them into a window whose device notes the draws, and
 * checks what each view would paint, own and share. A test makes a view, sends an update rectangle
 * down through it and compares the source and destination rectangles that reached the device.
 * Values and bitmaps carry reference counts, and many checks read these to prove that a view, its
 * copy or a shared cache gave back what it took. Changes of a value wait in the update handler, so
 * a test must flush before it looks at the view. The last tests step film strip animations by hand
 * and ask the global animation list which of them are playing.
 */
#include "gui/views/uimageview.h"

#include "base/fmessage.h"
#include "base/fupdatehandler.h"
#include "gui/app/ubitmapvalue.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/draw/bitmapengine.h"
#include "gui/draw/derivedbitmapcache.h"
#include "gui/draw/ufilmstrip.h"
#include "gui/draw/uphysicaldrawdevice.h"
#include "gui/draw/uanimation.h"
#include "gui/draw/uanimationlist.h"
#include "gui/draw/ufilmstripanimation.h"
#include "gui/draw/uscaledbitmapholder.h"
#include "gui/views/uanimatedimage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace testing_draw;

namespace {

// Notes the bitmap draws that reach the window's device.
class BitmapNotingDevice: public UPhysicalDrawDevice
{
public:
	// The rectangles are copied, but the bitmap is a bare pointer without a reference. Compare it,
	// and read from it only while something else keeps that bitmap alive.
	struct Draw
	{
		UBitmap* bitmap;
		Rect source;
		Rect dest;
		int16 mode;
	};
	void drawBitmapRect (UBitmap* bitmap, const URect& source, const URect& dest, int16 mode) override
	{
		draws.push_back ({bitmap, source.rect, dest.rect, mode});
	}
	// A draw at natural size is noted in the same form as a stretched one, so a test need not know
	// which call the view chose. A 40 x 40 bitmap at (30, 10) is noted with the destination (30,
	// 10, 70, 50).
	void drawBitmap (UBitmap* bitmap, const UPoint& p, int16 mode) override
	{
		Rect dest (p.point.x, p.point.y, p.point.x + bitmap->getWidth (), p.point.y + bitmap->getHeight ());
		draws.push_back ({bitmap, Rect (0, 0, bitmap->getWidth (), bitmap->getHeight ()), dest, mode});
	}
	std::vector<Draw> draws;
};

// Notes the messages it receives.
class MessageNoter: public CmObject
{
public:
	// Each message adds one entry to ids and views, but points grows only when "Where" holds a
	// UPoint. The index of a point therefore matches the index of an id only if each message so
	// far carried a position.
	int32 handleMessage (FMessage* message) override
	{
		ids.push_back (message->getMessageID ());
		if (auto* where = dynamic_cast<UPoint*> (message->getObject ("Where")))
			points.push_back (where->point);
		views.push_back (message->getObject ("View"));
		return 1;
	}
	std::vector<std::string> ids;
	std::vector<Point> points;
	std::vector<CmObject*> views;
};

// Image views in a window whose device notes bitmap draws; bitmaps live in
// memory.
class ImageViewTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		// Dependents are recorded by the update handler, which must exist first.
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		// The graphics factory setting keeps the factory alive after the release below. The member
		// pointer is borrowed from it and ends with the reset in TearDown.
		factory = new BitmapFactory (log);
		setGraphicsFactory (factory);
		factory->release ();
		// The fixture keeps its own reference to the device, because the tests read the notes
		// through this pointer after the window has drawn.
		device = new BitmapNotingDevice;
		window.setDrawDevice (device);
		bitmap = new UBitmap (UPoint (40, 40));
	}
	void TearDown () override
	{
		// The views go first since they hold references to the bitmap and may hold cached copies.
		// The window itself is a member and outlives this method, so it must be parted from the
		// device before the device is released.
		window.removeAllViews ();
		bitmap->release ();
		window.setDrawDevice (nullptr);
		device->release ();
		// Asked with false, the cache may answer null, hence the test. It is emptied while the
		// graphics factory is still set.
		if (DerivedBitmapCache* cache = DerivedBitmapCache::instance (false))
			cache->removeAll ();
		setGraphicsFactory (nullptr);
	}

	// Made by the factory and put into the window.
	UImage* add (const URect& frame, uint32 style, const URect& margins = URect (), UBitmap* shown = nullptr)
	{
		// A null bitmap means the fixture's own one here. A view that is to have no bitmap has to
		// be made with createImageView directly. The window takes over the new view, so a test
		// that removes it again must also release it.
		UImage* view = UImage::createImageView (frame, shown ? shown : bitmap, style, margins);
		window.addView (view);
		return view;
	}
	std::vector<BitmapNotingDevice::Draw> drawn (UImage* view, const URect& update)
	{
		// Clearing first makes the result cover this one pass. The list is returned as a copy, so
		// it stays valid when the next pass clears the notes.
		device->draws.clear ();
		view->passRectToSubviews (update);
		return device->draws;
	}
	// Values report their changes through the update handler, which holds them back. Without this
	// call a view still shows the state from before the change.
	static void flush () { UpdateHandler::instance ()->flushDeferredChanges (nullptr); }

	EngineLog log;
	BitmapFactory* factory = nullptr;
	BitmapNotingDevice* device = nullptr;
	UWindow window;
	UBitmap* bitmap = nullptr;
};

} // namespace

//------------------------------------------------------------------------------
// Creation

TEST_F (ImageViewTest, StyleWordChoosesTheClass)
{
	// Kinds can't be told by testing single bits one after another: 8 alone gives horizontal
	// margins, but 40, which is 32 + 8, gives the animated view. Likewise 1 scales, while 3 falls
	// back to the plain class.
	struct Case
	{
		uint32 style;
		const char8* className;
	} cases[] = {
	    {0, "UImage"},
	    {1, "UScaledImage"},
	    {0x10001, "UScaledImage"},
	    {2, "URepeatedImage"},
	    {4, "URepeatedImage"},
	    {6, "URepeatedImage"},
	    {3, "UImage"},  // "scale" with "hrepeat" is no kind of its own
	    {8, "URepeatedHorizontalMarginImage"},
	    {16, "URepeatedVerticalMarginImage"},
	    {40, "UAnimatedImage"},
	    {41, "UAnimatedImage"},
	    {128, "UTiledMarginImage"},
	    {129, "UScaledMarginImage"},
	    {256, "UTiledBorderImage"},
	    {512, "USnapScaledImage"},
	    {1024, "USnapScaledImage"},
	    {0x10000, "UImage"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.style);
		UImage* view = UImage::createImageView (URect (0, 0, 50, 50), bitmap, c.style, URect ());
		ASSERT_NE (view, nullptr);
		EXPECT_EQ (std::string (view->className ()), c.className);
		EXPECT_TRUE (view->isKindOf (UImage::classID ()));
		EXPECT_EQ (view->getCurrentFrame (), bitmap);
		// These views never enter the window, so nobody else releases them.
		view->release ();
	}
	// Style 129 took sections from the shared cache. Zero entries here show that they were given
	// back when the view went.
	EXPECT_EQ (UImageSectionCache::countEntries (), 0);
}

TEST_F (ImageViewTest, EmptyFrameSidesTakeTheBitmapSize)
{
	// Both sides are empty, so the right and bottom edges become 5 + 40 = 45 and the origin stays
	// where it was.
	UImage* sized = add (URect (5, 5, 5, 5), 0);
	EXPECT_EQ (sized->getFrame ().rect, Rect (5, 5, 45, 45));
	EXPECT_EQ (sized->getSizeRect ().rect, Rect (0, 0, 40, 40));
	// Each side is judged alone: the width of 100 is kept and only the height of 0 becomes 40.
	UImage* wide = add (URect (0, 0, 100, 0), 0);
	EXPECT_EQ (wide->getFrame ().rect, Rect (0, 0, 100, 40));
	// With no bitmap there is no size to take, so the frame stays empty. Drawing such a view is
	// allowed and answers false.
	UImage* empty = UImage::createImageView (URect (0, 0, 0, 0), nullptr, 0, URect ());
	EXPECT_EQ (empty->getFrame ().rect, Rect (0, 0, 0, 0));
	EXPECT_EQ (empty->getCurrentFrame (), nullptr);
	EXPECT_FALSE (empty->passRectToSubviews (URect (0, 0, 10, 10)));
	empty->release ();
}

TEST_F (ImageViewTest, ResourceFramesAreLoadedInOrder)
{
	// The view gets the first number and a count, and works out the rest: 201 with 3 frames loads
	// 201, 202 and 203. The second part of a noted load is that number.
	factory->bitmaps.resources = {201, 202, 203};
	auto* view = new UImage (URect (0, 0, 8, 8), 201, 3, nullptr);
	ASSERT_EQ (view->countFrames (), 3);
	EXPECT_EQ (view->getCurrentFrame (), view->getFrameAt (0));
	ASSERT_EQ (factory->bitmaps.resourceLoads.size (), 3u);
	EXPECT_EQ (factory->bitmaps.resourceLoads[2].second, 203);
	// Frames count from 0, so 2 is the last of the three.
	view->selectFrame (2);
	EXPECT_EQ (view->getCurrentFrame ()->getWidth (), 8);
	view->release ();
}

TEST_F (ImageViewTest, MarginsAddingUpToZeroBecome18)
{
	// The four numbers are added before the choice: 5 + 0 - 5 + 0 is 0 and gives 18 on each side,
	// while 1 + 2 + 3 + 4 is 10 and leaves the margins alone.
	struct Case
	{
		uint32 style;
		Rect given;
		Rect kept;
	} cases[] = {
	    {128, Rect (0, 0, 0, 0), Rect (18, 18, 18, 18)},
	    {128, Rect (5, 0, -5, 0), Rect (18, 18, 18, 18)},  // only the sum counts
	    {128, Rect (1, 2, 3, 4), Rect (1, 2, 3, 4)},
	    {129, Rect (0, 0, 0, 0), Rect (18, 18, 18, 18)},
	    {256, Rect (0, 0, 0, 0), Rect (18, 18, 18, 18)},
	    {8, Rect (0, 0, 0, 0), Rect (0, 0, 0, 0)},  // repeated margins stay
	    {16, Rect (0, 0, 0, 0), Rect (0, 0, 0, 0)},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.style);
		UImage* view = UImage::createImageView (URect (0, 0, 50, 50), bitmap, c.style, URect (c.given));
		Rect margins;
		// The style decided which class was made, so the view is asked for each margin class in
		// turn until one fits, and that class reads out the margins.
		if (auto* v = dynamic_cast<UTiledMarginImage*> (view))
			margins = v->getMargins ().rect;
		else if (auto* v = dynamic_cast<UScaledMarginImage*> (view))
			margins = v->getMargins ().rect;
		else if (auto* v = dynamic_cast<UTiledBorderImage*> (view))
			margins = v->getMargins ().rect;
		else if (auto* v = dynamic_cast<URepeatedHorizontalMarginImage*> (view))
			margins = v->getMargins ().rect;
		else if (auto* v = dynamic_cast<URepeatedVerticalMarginImage*> (view))
			margins = v->getMargins ().rect;
		EXPECT_EQ (margins, c.kept);
		view->release ();
	}
}

//------------------------------------------------------------------------------
// Drawing

TEST_F (ImageViewTest, PlainViewDrawsTheNaturalSizeClippedToTheUpdate)
{
	// The bitmap lies at the origin and covers (0, 0, 40, 40). Cut with the update (10, 5, 60,
	// 60), that leaves (10, 5, 40, 40), and source and destination are equal because nothing is
	// scaled.
	UImage* view = add (URect (0, 0, 100, 100), 3);
	view->setDrawMode (3);
	auto draws = drawn (view, URect (10, 5, 60, 60));
	ASSERT_EQ (draws.size (), 1u);
	EXPECT_EQ (draws[0].source, Rect (10, 5, 40, 40));
	EXPECT_EQ (draws[0].dest, Rect (10, 5, 40, 40));
	EXPECT_EQ (draws[0].mode, 3);
	// An update beside the bitmap draws nothing.
	EXPECT_TRUE (drawn (view, URect (50, 50, 60, 60)).empty ());
}

TEST_F (ImageViewTest, ScaledViewStretchesOrFitsTheBitmap)
{
	// The update covers just 10 x 10 pixels, yet the whole bitmap goes to the whole view. Clipping
	// a stretched draw is left to the device, so the scale can't shift with the update.
	UImage* stretched = add (URect (0, 0, 100, 60), 1);
	auto draws = drawn (stretched, URect (0, 0, 10, 10));
	ASSERT_EQ (draws.size (), 1u);
	EXPECT_EQ (draws[0].source, Rect (0, 0, 40, 40));
	EXPECT_EQ (draws[0].dest, Rect (0, 0, 100, 60));

	// The offsets are (100 - 40) / 2 = 30 and (60 - 40) / 2 = 10. The check takes the last draw,
	// so others may come before it.
	UImage* fitted = add (URect (0, 0, 100, 60), 0x10001);
	draws = drawn (fitted, URect (0, 0, 100, 60));
	ASSERT_FALSE (draws.empty ());
	EXPECT_EQ (draws.back ().dest, Rect (30, 10, 70, 50));  // natural size, centred
}

namespace {

// Notes where its subview stood whenever it was invalidated.
class InvalidNotingImage: public UScaledImage
{
public:
	using UScaledImage::UScaledImage;
	// The state is noted before the base class acts, so childLeft tells where the first subview
	// stood at the moment of the call. Both lists grow together, and -1 stands for no subview.
	bool invalidRect (const URect& rect) override
	{
		invalidated.push_back (rect.rect);
		childLeft.push_back (getFirstSubview () ? getFirstSubview ()->getFrame ().rect.left : -1);
		return UScaledImage::invalidRect (rect);
	}
	std::vector<Rect> invalidated;
	std::vector<int32> childLeft;
};

} // namespace

TEST_F (ImageViewTest, ResizedScaledViewRedrawsWholeThenLaysOutItsSubviews)
{
	auto* view = new InvalidNotingImage (URect (0, 0, 100, 60), bitmap, 0);
	window.addView (view);
	UView* corner = new UView (URect (80, 0, 100, 20), nullptr);
	corner->setAttachment (UView::kAttachRight);
	view->addView (corner);
	// Adding the subview may have invalidated something already. Emptying the notes makes entry 0
	// the first one caused by the resize.
	view->invalidated.clear ();
	view->childLeft.clear ();

	view->setFrame (URect (0, 0, 150, 60), false);
	ASSERT_FALSE (view->invalidated.empty ());
	EXPECT_EQ (view->invalidated[0], Rect (0, 0, 150, 60)) << "the whole of the new size";
	// The subview still has its old left edge, which proves the order: first the whole area is
	// marked, then the layout runs.
	EXPECT_EQ (view->childLeft[0], 80) << "before the subviews are laid out";
	// Attached to the right edge, the subview moves with it. The view grew by 50, so 80 becomes
	// 130 and 100 becomes 150, with the width unchanged.
	EXPECT_EQ (corner->getFrame ().rect, Rect (130, 0, 150, 20));
}

TEST_F (ImageViewTest, RepeatedViewsFollowTheirDirection)
{
	// Copies of the 40 pixel bitmap start at 0, 40 and 80. The third reaches past the edge at 100,
	// so a partly visible copy counts as well.
	UImage* across = add (URect (0, 0, 100, 40), 2);
	auto draws = drawn (across, URect (0, 0, 100, 40));
	ASSERT_EQ (draws.size (), 3u);
	EXPECT_EQ (draws[2].dest.left, 80);
	UImage* down = add (URect (0, 0, 40, 100), 4);
	draws = drawn (down, URect (0, 0, 40, 100));
	ASSERT_EQ (draws.size (), 3u);
	EXPECT_EQ (draws[2].dest.top, 80);
	// Style 6 joins 2 and 4, so the copies run both ways: 80 / 40 = 2 across and 2 down.
	UImage* tiled = add (URect (0, 0, 80, 80), 6);
	EXPECT_EQ (drawn (tiled, URect (0, 0, 80, 80)).size (), 4u);
}

TEST_F (ImageViewTest, ScaledMarginViewStretchesFiveSectionsBetweenCorners)
{
	// The cast relies on style 129 giving this class. Four corners come straight from the bitmap
	// and five stretched parts from sections, which makes the nine draws counted below.
	auto* view = static_cast<UScaledMarginImage*> (add (URect (0, 0, 100, 60), 129, URect (10, 10, 10, 10)));
	auto draws = drawn (view, URect (0, 0, 100, 60));
	ASSERT_EQ (draws.size (), 9u);
	// Top-right corner at natural size, from the bitmap itself.
	EXPECT_EQ (draws[2].bitmap, bitmap);
	// The right margin of 10 is measured from the right edge on both sides: 40 - 10 = 30 in the
	// bitmap and 100 - 10 = 90 in the view.
	EXPECT_EQ (draws[2].source, Rect (30, 0, 40, 10));
	EXPECT_EQ (draws[2].dest, Rect (90, 0, 100, 10));
	// The centre: section 2 whole, stretched.
	EXPECT_EQ (draws[4].bitmap, view->getSection (2));
	// A section is a bitmap of its own, so its source starts at 0. The centre measures 40 - 10 -
	// 10 = 20 each way and is stretched over 80 x 40.
	EXPECT_EQ (draws[4].source, Rect (0, 0, 20, 20));
	EXPECT_EQ (draws[4].dest, Rect (10, 10, 90, 50));
	// An update inside the top band draws only what it meets.
	draws = drawn (view, URect (0, 0, 20, 5));
	// The update ends at x = 20 and y = 5. It meets the top left corner and the top band, but not
	// the right corner, which starts at 90. The two destinations are whole, not cut to the update.
	ASSERT_EQ (draws.size (), 2u);
	EXPECT_EQ (draws[0].dest, Rect (0, 0, 10, 10));
	EXPECT_EQ (draws[1].dest, Rect (10, 0, 90, 10));
}

TEST_F (ImageViewTest, ScaledMarginViewsShareSections)
{
	auto* first = static_cast<UScaledMarginImage*> (add (URect (0, 0, 100, 60), 129, URect (10, 10, 10, 10)));
	EXPECT_EQ (UImageSectionCache::countEntries (), 5);
	// Same bitmap and same margins, but another view size. The count stays at 5, so the size of
	// the view plays no part in finding a section.
	auto* second = static_cast<UScaledMarginImage*> (add (URect (0, 0, 80, 80), 129, URect (10, 10, 10, 10)));
	EXPECT_EQ (UImageSectionCache::countEntries (), 5);
	for (int32 i = 0; i < 5; i++)
		EXPECT_EQ (first->getSection (i), second->getSection (i));
	UBitmap* top = first->getSection (0);
	// The extra reference keeps this section readable after the cache has dropped it, so its count
	// can still be checked.
	top->addRef ();
	window.removeView (first);
	first->release ();
	EXPECT_EQ (UImageSectionCache::countEntries (), 5);
	// One reference is the test's and one still serves the second view. Had the first view taken
	// the section away with it, the count would be 1.
	EXPECT_EQ (top->getRefCount (), 2);
	// Another frame gives the old sections back and takes new ones.
	UBitmap* other = new UBitmap (UPoint (30, 30));
	second->setBitmap (other);
	other->release ();
	EXPECT_EQ (top->getRefCount (), 1);
	// The sections now come from the 30 x 30 bitmap: 30 - 10 - 10 = 10.
	EXPECT_EQ (second->getSection (2)->getWidth (), 10);
	second->removeAllFrames ();
	EXPECT_EQ (UImageSectionCache::countEntries (), 0);
	top->release ();
}

TEST_F (ImageViewTest, SnapScaledViewAsksForTheNextMultipleOf32)
{
	// The size goes to the next multiple above it, even when it already is one: 64 becomes 96, not
	// 64. Style 512 snaps the width and 1024 the height, and the other side keeps the size of the
	// view.
	struct Case
	{
		uint32 style;
		Rect frame;
		int32 width;
		int32 height;
	} cases[] = {
	    {512, Rect (0, 0, 64, 40), 96, 40},
	    {512, Rect (0, 0, 65, 40), 96, 40},
	    {512, Rect (0, 0, 31, 40), 32, 40},
	    {1024, Rect (0, 0, 40, 100), 40, 128},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.frame.getWidth ());
		auto* view = static_cast<USnapScaledImage*> (add (URect (c.frame), c.style));
		// The holder is read after a drawing pass, and the bitmap that was drawn must have just
		// the size the holder was asked for.
		auto draws = drawn (view, URect (c.frame));
		EXPECT_EQ (view->getHolder ()->getWantedWidth (), c.width);
		EXPECT_EQ (view->getHolder ()->getWantedHeight (), c.height);
		ASSERT_FALSE (draws.empty ());
		EXPECT_EQ (draws[0].bitmap->getWidth (), c.width);
		EXPECT_EQ (draws[0].bitmap->getHeight (), c.height);
	}
}

TEST_F (ImageViewTest, HolderHandsOutTheSourceAtItsOwnSize)
{
	{
		// The block ends both holders before the cache is counted again. No size has been wanted
		// yet, so the source itself comes back and the cache stays empty.
		UScaledBitmapHolder holder (bitmap, 1);
		EXPECT_EQ (holder.getBitmap (), bitmap);
		EXPECT_EQ (DerivedBitmapCache::instance (true)->countEntries (), 0);
		holder.setWantedSize (80, 40);
		UBitmap* scaled = holder.getBitmap ();
		ASSERT_NE (scaled, nullptr);
		EXPECT_EQ (scaled->getWidth (), 80);
		EXPECT_EQ (DerivedBitmapCache::instance (true)->countEntries (), 1);
		// A second holder shares the cached copy.
		UScaledBitmapHolder other (bitmap, 1);
		other.setWantedSize (80, 40);
		EXPECT_EQ (other.getBitmap (), scaled);
	}
	// Dropped by both holders, the copy leaves the cache.
	EXPECT_EQ (DerivedBitmapCache::instance (true)->countEntries (), 0);
	// A holder without a source is legal and hands out null.
	UScaledBitmapHolder empty (nullptr, 1);
	EXPECT_EQ (empty.getBitmap (), nullptr);
}

//------------------------------------------------------------------------------
// Frames and values

TEST_F (ImageViewTest, IntegerValueSelectsTheFrame)
{
	UImage* view = add (URect (0, 0, 40, 40), 0);
	UBitmap* second = new UBitmap (UPoint (10, 10));
	UBitmap* third = new UBitmap (UPoint (20, 20));
	// The refused null takes no place in the list, so the frames are 0 for the fixture's bitmap, 1
	// for second and 2 for third.
	EXPECT_FALSE (view->addFrame (nullptr));
	view->addFrame (second);
	view->addFrame (third);
	UIntValue* value = new UIntValue (0, 10);
	value->setIntValue (2);
	view->setValue (value);
	flush ();
	EXPECT_EQ (view->getCurrentFrame (), third);
	// The value allows 0 to 10, but the view has just three frames. A number past the end is not
	// clamped: the view shows no frame and drawing answers false.
	value->setIntValue (7);
	flush ();
	EXPECT_EQ (view->getCurrentFrame (), nullptr);
	EXPECT_FALSE (view->passRectToSubviews (URect (0, 0, 40, 40)));
	value->setIntValue (1);
	flush ();
	EXPECT_EQ (view->getCurrentFrame (), second);
	// One reference is the test's and one the view's.
	EXPECT_EQ (value->getRefCount (), 2);
	view->setValue (nullptr);
	EXPECT_EQ (value->getRefCount (), 1);
	// Frame 0 is the fixture's bitmap. A view still bound would switch to it at the flush.
	value->setIntValue (0);
	flush ();
	EXPECT_EQ (view->getCurrentFrame (), second);  // unbound
	value->release ();
	second->release ();
	third->release ();
}

TEST_F (ImageViewTest, BitmapValueSuppliesTheBitmap)
{
	UImage* view = add (URect (0, 0, 40, 40), 0);
	UBitmap* shown = new UBitmap (UPoint (10, 10));
	UBitmapValue* value = new UBitmapValue;
	value->setBitmap (shown);
	view->setValue (value);
	// No flush is needed here, as binding reads the value at once. Only later changes of the value
	// wait for the update handler.
	EXPECT_EQ (view->countFrames (), 1);
	EXPECT_EQ (view->getCurrentFrame (), shown);
	value->setBitmap (nullptr);
	flush ();
	EXPECT_EQ (view->countFrames (), 0);
	EXPECT_EQ (view->getCurrentFrame (), nullptr);
	// Just the test's reference is left, so the value and the view have both let go of the bitmap.
	EXPECT_EQ (shown->getRefCount (), 1);
	view->setValue (nullptr);
	value->release ();
	shown->release ();
}

TEST_F (ImageViewTest, SetBitmapReplacesTheCurrentFrame)
{
	UImage* view = add (URect (0, 0, 40, 40), 0);
	UBitmap* next = new UBitmap (UPoint (10, 10));
	EXPECT_EQ (bitmap->getRefCount (), 2);
	view->setBitmap (next);
	EXPECT_EQ (bitmap->getRefCount (), 1);
	EXPECT_EQ (view->countFrames (), 1);
	EXPECT_EQ (view->getCurrentFrame (), next);
	// Null removes the frame instead of storing an empty one, which is why the count drops to 0.
	view->setBitmap (nullptr);
	EXPECT_EQ (view->countFrames (), 0);
	EXPECT_EQ (next->getRefCount (), 1);
	next->release ();
}

TEST_F (ImageViewTest, CopiesTakeTheirOwnReferences)
{
	UImage* view = add (URect (0, 0, 40, 40), 0);
	UIntValue* value = new UIntValue (0, 10);
	view->setValue (value);
	auto* copy = static_cast<UImage*> (view->clone ());
	EXPECT_EQ (copy->getCurrentFrame (), bitmap);
	// The three holders are the fixture, the view and its copy. The same sum holds for the value,
	// with the test in place of the fixture.
	EXPECT_EQ (bitmap->getRefCount (), 3);
	EXPECT_EQ (value->getRefCount (), 3);
	window.removeView (view);
	view->release ();
	EXPECT_EQ (bitmap->getRefCount (), 2);
	// The copy still follows the value.
	copy->addFrame (new UBitmap (UPoint (5, 5)));
	// This gives up the reference from creation. The frame now lives through the copy alone and
	// goes with it.
	copy->getFrameAt (1)->release ();
	value->setIntValue (1);
	flush ();
	EXPECT_EQ (copy->getCurrentFrame (), copy->getFrameAt (1));
	copy->release ();
	EXPECT_EQ (bitmap->getRefCount (), 1);
	EXPECT_EQ (value->getRefCount (), 1);
	value->release ();
}

//------------------------------------------------------------------------------
// Mouse messages

TEST_F (ImageViewTest, MouseEventsReachTheMessageTarget)
{
	UImage* view = add (URect (0, 0, 40, 40), 0);
	MessageNoter target;
	// Without a target the view neither sends messages nor asks for mouse moves.
	view->mouseDown (UPoint (3, 4));
	EXPECT_FALSE (view->wantsMouseMove ());
	EXPECT_TRUE (target.ids.empty ());

	view->setMessageTarget (&target);
	EXPECT_TRUE (view->wantsMouseMove ());
	view->mouseDown (UPoint (3, 4));
	view->onMouseMove (UPoint (5, 6));
	view->mouseUp (UPoint (7, 8));
	EXPECT_EQ (target.ids, (std::vector<std::string> {"MouseDown", "MouseMove", "MouseUp"}));
	// The view sits at the window's origin, so the positions arrive with the numbers they were
	// given.
	EXPECT_EQ (target.points, (std::vector<Point> {Point (3, 4), Point (5, 6), Point (7, 8)}));
	EXPECT_EQ (target.views[0], view);
}

//------------------------------------------------------------------------------
// Animated image

TEST_F (ImageViewTest, AnimatedViewPlaysOnlyFilmStrips)
{
	// Style 41 makes the animated class, but an ordinary bitmap gives it nothing to play. It has
	// no animation and draws like a still image.
	auto* plain = static_cast<UAnimatedImage*> (add (URect (0, 0, 40, 40), 41));
	EXPECT_EQ (plain->getAnimation (), nullptr);
	EXPECT_TRUE (plain->getAutoStart ());
	auto draws = drawn (plain, URect (0, 0, 40, 40));
	ASSERT_EQ (draws.size (), 1u);
	EXPECT_EQ (draws[0].bitmap, bitmap);

	// Four frames stacked in a bitmap 40 high are 10 high each, which is why the view below is 40
	// x 10.
	UFilmStrip* strip = new UFilmStrip (bitmap, 4, UFilmStrip::kVertical, 100, 0);
	auto* animated = static_cast<UAnimatedImage*> (add (URect (0, 0, 40, 10), 40, URect (), strip));
	strip->release ();
	ASSERT_NE (animated->getAnimation (), nullptr);
	EXPECT_FALSE (animated->getAutoStart ());
	EXPECT_EQ (animated->getAnimation ()->getTarget (), animated);
	EXPECT_EQ (animated->getAnimation ()->getRepeat (), 1);
	// Starting by itself is the lowest bit of the options, so 40 turns into 41.
	animated->setAutoStart (true);
	EXPECT_EQ (animated->getOptions (), 41u);

	// An animation has one target. The copy needs its own, or the frames played would go to the
	// original view.
	auto* copy = static_cast<UAnimatedImage*> (animated->clone ());
	ASSERT_NE (copy->getAnimation (), nullptr);
	EXPECT_NE (copy->getAnimation (), animated->getAnimation ());
	EXPECT_EQ (copy->getAnimation ()->getTarget (), copy);
	copy->release ();
}

TEST_F (ImageViewTest, AnimationDoneGoesToTheMessageTarget)
{
	auto* view = static_cast<UAnimatedImage*> (add (URect (0, 0, 40, 40), 40));
	FMessage* done = new FMessage ("AnimationDone");
	EXPECT_EQ (view->handleMessage (done), 1);  // answered without a target
	MessageNoter target;
	view->setMessageTarget (&target);
	EXPECT_EQ (view->handleMessage (done), 1);
	EXPECT_EQ (target.ids, (std::vector<std::string> {"AnimationDone"}));
	done->release ();
	// The name begins with the handled one, so this proves that whole names are compared. An
	// unknown message answers 0 and is not passed on.
	FMessage* other = new FMessage ("AnimationDoneLater");
	EXPECT_EQ (view->handleMessage (other), 0);
	other->release ();
	EXPECT_EQ (target.ids.size (), 1u);
}

TEST_F (ImageViewTest, AnimationFollowsTheBoundValueAndShowing)
{
	UFilmStrip* strip = new UFilmStrip (bitmap, 4, UFilmStrip::kVertical, 100, 0);
	auto* value = new UIntValue (0, 1);
	auto* view = new UAnimatedImage (URect (0, 0, 40, 10), strip, 40, value, 0x11);
	strip->release ();
	window.addView (view);
	// The pointer is borrowed from the view, and the test holds no reference to it.
	UAnimation* animation = view->getAnimation ();
	ASSERT_NE (animation, nullptr);
	value->addDependent (view);  // as entering a window does

	value->setInt (1, false);
	flush ();
	EXPECT_TRUE (UAnimationList::contains (animation));
	// Two ticks move the strip from frame 0 to frame 2, whose top lies at 2 * 10 = 20 in the
	// bitmap.
	animation->tick (0);
	animation->tick (100);
	auto draws = drawn (view, URect (0, 0, 40, 10));
	ASSERT_EQ (draws.size (), 1u);
	EXPECT_EQ (draws[0].source, Rect (0, 20, 40, 30)) << "the frame after the two shown";
	value->setInt (0, false);
	flush ();
	EXPECT_TRUE (animation->isStopped ());
	EXPECT_FALSE (UAnimationList::contains (animation));
	EXPECT_TRUE (drawn (view, URect (0, 0, 40, 10)).empty ()) << "blank while stopped";
	value->setInt (1, false);
	flush ();
	EXPECT_TRUE (UAnimationList::contains (animation));
	EXPECT_EQ (static_cast<UFilmStripAnimation*> (animation)->getCurrentFrame (), 0) << "from its first frame";

	// Hidden it stops; shown with autostart it plays from the start again.
	view->setAutoStart (true);
	// The tick moves the strip off its first frame. Otherwise frame 0 after showing could not be
	// told from a strip that had never moved.
	animation->tick (100);
	view->hide ();
	EXPECT_FALSE (UAnimationList::contains (animation));
	view->show ();
	EXPECT_TRUE (UAnimationList::contains (animation));
	EXPECT_EQ (static_cast<UFilmStripAnimation*> (animation)->getCurrentFrame (), 0);

	// The test added this dependent by hand, so it has to take it off before the view goes. After
	// that the animation is asked for by address only, as it may have gone with its view.
	value->removeDependent (view);
	window.removeAllViews ();
	EXPECT_FALSE (UAnimationList::contains (animation)) << "a view gone from its window plays nothing";
	value->release ();
}
