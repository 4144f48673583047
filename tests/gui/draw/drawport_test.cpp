/*
 * Draws through a port and compares what reaches the recording engine, the device's clip and pen,
 * and the noting overrides. The fixture chains window, physical device and engine, and puts one
 * view at (30, 40), so an unscaled view point (x, y) is expected at (x + 30, y + 40). The engine
 * logs rectangles as left, top, width and height, while Rect holds left, top, right and bottom. A
 * port changes the device's clip for as long as it lives, so some tests keep it in an inner block
 * and look at the device afterwards.
 */
#include "gui/draw/udrawport.h"

#include "collect/cmarray.h"
#include "gui/app/uscreen.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/uoverlaywindow.h"
#include "gui/draw/uphysicaldrawdevice.h"
#include "recordingdevice.h"

#include <gtest/gtest.h>

#include "gui/draw/ufont.h"

using namespace testing_draw;

namespace {

// A physical device that also notes the bitmap calls it receives.
class BitmapNotingDevice: public UPhysicalDrawDevice
{
public:
	// Nothing goes on to the engine and the bitmap is not looked at, so nullptr will do for it.
	// Source and destination are stored as a pair for each call.
	void drawBitmapRect (UBitmap*, const URect& source, const URect& destination, int16) override
	{
		rects.push_back (source.rect);
		rects.push_back (destination.rect);
	}
	void drawBitmap (UBitmap*, const UPoint& p, int16) override { points.push_back (p.point); }
	void drawBitmapAlpha (UBitmap*, const URect& source, const URect& destination, int32) override
	{
		rects.push_back (source.rect);
		rects.push_back (destination.rect);
	}

	std::vector<Rect> rects;
	std::vector<Point> points;
};

// Notes where the device puts texts.
class PlaceNotingHook: public UTextHook
{
public:
	const char16* replaceText (UDrawDevice*, const char16* text, const URect& rect) override
	{
		places.push_back (rect.rect);
		return text;
	}
	int32 getStringWidth (const UFont*, const char16*) override { return 0; }
	void getStringBounds (const UFont*, const char16*, URect&) override {}

	std::vector<Rect> places;
};

// A window of 200 x 200 drawn through a physical device on a recording engine,
// with a view at (30, 40) of 100 x 100 in it.
class DrawPortTest: public ::testing::Test
{
protected:
	// The order settles ownership: factory and engine are released only after another holder has
	// taken a reference, so both raw pointers stay usable during a test. The device keeps its
	// creator's reference until TearDown.
	void SetUp () override
	{
		engine = new RecordingEngineDevice;
		factory = new RecordingFactory (engine->log);
		setGraphicsFactory (factory);
		factory->release ();  // the process-wide reference keeps it
		device = new BitmapNotingDevice;
		device->setEngineDevice (engine);
		engine->release ();  // the device keeps it
		window.setDrawDevice (device);
		view = new UView (URect (30, 40, 130, 140), "view");
		window.addView (view);
	}
	void TearDown () override
	{
		// The window is a member and outlives TearDown, so it must let go of the device before the
		// device is released.
		window.setDrawDevice (nullptr);
		device->release ();
		setGraphicsFactory (nullptr);
	}

	Rect deviceClip ()
	{
		URect clip;
		device->getClipRect (clip);
		return clip.rect;
	}

	RecordingEngineDevice* engine = nullptr;
	RecordingFactory* factory = nullptr;
	BitmapNotingDevice* device = nullptr;
	UWindow window {URect (0, 0, 200, 200), 0, "window"};
	UView* view = nullptr;
};

} // namespace

TEST_F (DrawPortTest, MapsToTheViewsPlaceAndClipsToItsVisibleArea)
{
	UDrawPort port (view);
	EXPECT_EQ (port.getDevice (), device);
	EXPECT_EQ (deviceClip (), Rect (30, 40, 130, 140));
	EXPECT_EQ (engine->calls ("setClipRect").back (), (EngineCall {"setClipRect", {30, 40, 100, 100}}));

	engine->log.clear ();
	port.fillRect (URect (0, 0, 10, 10));
	port.frameRect (URect (0, 0, 10, 10));
	port.clearRect (URect (0, 0, 10, 10));
	// The frame runs along pixel centres, half a pixel in from (30, 40) and 9 wide instead of 10,
	// so a line of width 1 stays inside the rectangle. The last number is 2 for a fill and 1 for
	// an outline.
	EXPECT_EQ (engine->log, (EngineLog {{"drawRect", {30, 40, 10, 10, 2}},
	                                    {"drawRect", {30.5, 40.5, 9, 9, 1}},
	                                    {"clearRect", {30, 40, 10, 10}}}));
	EXPECT_TRUE (port.isKindOf ("UDrawDevice"));
}

TEST_F (DrawPortTest, ThePortClipIsLimitedToTheDevicesEarlierClipWhichComesBackAtTheEnd)
{
	device->setClipRect (URect (0, 0, 80, 80));
	{
		UDrawPort port (view);
		// The view reaches from (30, 40) to (130, 140) and the clip ends at (80, 80), which leaves
		// (30, 40, 80, 80). Less the view's origin that is (0, 0, 50, 40).
		EXPECT_EQ (port.getPortClip ().rect, Rect (0, 0, 50, 40)) << "view coordinates";
		EXPECT_EQ (deviceClip (), Rect (30, 40, 80, 80));

		port.setClipRect (URect (-50, -50, 500, 500));
		EXPECT_EQ (deviceClip (), Rect (30, 40, 80, 80)) << "never beyond the visible part";
		port.setClipRect (URect (10, 10, 20, 20));
		EXPECT_EQ (deviceClip (), Rect (40, 50, 50, 60));
		URect asked;
		port.getClipRect (asked);
		EXPECT_EQ (asked.rect, Rect (10, 10, 20, 20)) << "reported in view coordinates";
	}
	EXPECT_EQ (deviceClip (), Rect (0, 0, 80, 80));
	EXPECT_EQ (engine->calls ("setClipRect").back (), (EngineCall {"setClipRect", {0, 0, 80, 80}}));
}

TEST_F (DrawPortTest, AScaledPortScalesPointsAndMovesButAddsNoOriginToMoves)
{
	UDrawPort port (view);
	// A coordinate is scaled first and the view's origin is added unscaled: 5 * 2 + 30 = 40.
	port.getTransform ().scale (UPoint (2, 2));
	// A line of even width needs no half-pixel shift, so the engine is expected to get whole
	// numbers.
	UPen even;
	even.setWidth (2);
	port.setPen (even);
	engine->log.clear ();

	port.moveTo (UPoint (0, 0));
	EXPECT_EQ (device->getPenPosition (), UPoint (30, 40));
	port.lineTo (UPoint (5, 5));
	EXPECT_EQ (engine->log, (EngineLog {{"drawLine", {30, 40, 40, 50}}}));
	// A distance has no origin: (10, 10) is added to the pen at (40, 50). Adding the view's place
	// again would end at (80, 100).
	port.moveBy (UPoint (5, 5));
	EXPECT_EQ (device->getPenPosition (), UPoint (50, 60)) << "moved by (10, 10)";

	port.fillRect (URect (1, 1, 2, 2));
	EXPECT_EQ (engine->log.back (), (EngineCall {"drawRect", {32, 42, 2, 2, 2}}));
}

TEST_F (DrawPortTest, LineArraysAndRectangleCollectionsAreRewrittenInPlace)
{
	UDrawPort port (view);
	engine->log.clear ();
	int32 segments[] = {0, 0, 10, 0, 5, 5, 5, 15};
	// The count is of numbers, not lines: 8 values make two segments. The device coordinates are
	// written back into the caller's array, so drawing the same array again would map it twice.
	port.drawLines (segments, 8);
	const int32 mapped[] = {30, 40, 40, 40, 35, 45, 35, 55};
	for (int32 i = 0; i < 8; i++)
		EXPECT_EQ (segments[i], mapped[i]) << "index " << i;
	EXPECT_EQ (engine->calls ("addLine")[0], (EngineCall {"addLine", {30.5, 40.5, 40.5, 40.5}}));

	CmArray rects;
	rects.ownership = 1;
	auto* first = new URect (0, 0, 10, 10);
	rects.add (first);
	port.drawRects (rects, true);
	EXPECT_EQ (first->rect, Rect (30, 40, 40, 50));
	EXPECT_EQ (engine->calls ("addRect").back (), (EngineCall {"addRect", {30, 40, 10, 10}}));
}

TEST_F (DrawPortTest, PolygonsAreMovedByTheOffsetButNotScaled)
{
	UDrawPort port (view);
	port.getTransform ().scale (UPoint (2, 2));
	UPolygon polygon;
	polygon.setStartPoint (1, 2);
	polygon.addPoint (11, 2);
	engine->log.clear ();

	port.framePolygon (polygon);
	// 1 + 30 + 0.5 = 31.5 and 2 + 40 + 0.5 = 42.5. With the scale applied it would be 32.5 and
	// 44.5.
	EXPECT_EQ (engine->calls ("beginFigure")[0], (EngineCall {"beginFigure", {31.5, 42.5, 0}}));
	EXPECT_EQ (engine->calls ("pathLine")[0], (EngineCall {"pathLine", {41.5, 42.5}}));
	EXPECT_EQ (polygon.getCoordinates ()[0], 1.0) << "the caller's polygon stays";

	port.fillPolygon (polygon);
	port.drawPolyline (polygon);
	EXPECT_EQ (engine->calls ("drawPath"), (EngineLog {{"drawPath", {1}}, {"drawPath", {2}}, {"drawPath", {1}}}));
	EXPECT_EQ (engine->calls ("beginFigure")[2], (EngineCall {"beginFigure", {31.5, 42.5, 0}}));
}

TEST_F (DrawPortTest, TextAndBitmapsArePlacedInDeviceCoordinates)
{
	PlaceNotingHook hook;
	// The hook is a local object that is set for all drawing, so it must be taken out before the
	// test returns.
	setTextHook (&hook);
	UDrawPort port (view);
	port.drawString (u"a", UPoint (5, 6));
	port.drawChar (u'b', UPoint (7, 8));
	port.drawStringInRect (u"c", URect (0, 0, 50, 20), 0, 0);
	setTextHook (nullptr);
	// A text drawn at a point reports a 1 x 1 rectangle there; a text drawn in a rectangle reports
	// both mapped corners.
	EXPECT_EQ (hook.places, (std::vector<Rect> {Rect (35, 46, 36, 47), Rect (37, 48, 38, 49), Rect (30, 40, 80, 60)}));

	port.drawBitmap (nullptr, UPoint (1, 2), 0);
	port.drawBitmapRect (nullptr, URect (0, 0, 8, 8), URect (10, 10, 18, 18), 0);
	port.drawBitmapAlpha (nullptr, URect (2, 2, 4, 4), URect (0, 0, 2, 2), 128);
	EXPECT_EQ (device->points, std::vector<Point> {Point (31, 42)});
	EXPECT_EQ (device->rects, (std::vector<Rect> {Rect (0, 0, 8, 8), Rect (40, 50, 48, 58), Rect (2, 2, 4, 4),
	                                              Rect (30, 40, 32, 42)}))
	    << "sources are bitmap coordinates and stay";
}

TEST_F (DrawPortTest, ContentMappingShiftsOnceAndTheClipFollows)
{
	// Content row 20 now shows at the top of the view. In content mapping it must hit the pixel
	// that view row 0 hits otherwise: (y - 20) + 20 = y.
	view->getSizeRect ().rect = Rect (0, 20, 100, 120);  // scrolled down by 20
	UDrawPort port (view);
	const int32 x = port.getTransform ().getOffsetX ();
	const int32 y = port.getTransform ().getOffsetY ();
	const Rect viewClip = port.getPortClip ().rect;
	const Rect shown = deviceClip ();

	port.attachView ();
	port.attachView ();
	EXPECT_EQ (port.getState () & UDrawPort::kContentMapping, UDrawPort::kContentMapping);
	EXPECT_EQ (port.getTransform ().getOffsetX (), x);
	EXPECT_EQ (port.getTransform ().getOffsetY (), y - 20) << "shifted once";
	Rect contentClip = viewClip;
	contentClip.top += 20;
	contentClip.bottom += 20;
	EXPECT_EQ (port.getPortClip ().rect, contentClip);
	EXPECT_EQ (deviceClip (), shown) << "the same pixels in either coordinates";

	// The second call must find the flag cleared and change nothing; shifting back twice would
	// give y + 20.
	port.updateViewMapping ();
	port.updateViewMapping ();
	EXPECT_EQ (port.getState () & UDrawPort::kContentMapping, 0);
	EXPECT_EQ (port.getTransform ().getOffsetY (), y);
	EXPECT_EQ (port.getPortClip ().rect, viewClip);
	EXPECT_EQ (deviceClip (), shown);
}

TEST_F (DrawPortTest, ACopySharesTheDeviceAndEachPutsTheClipBack)
{
	device->setClipRect (URect (0, 0, 150, 150));
	{
		UDrawPort port (view);
		UDrawPort copy (port);
		EXPECT_EQ (copy.getDevice (), device);
		copy.fillRect (URect (0, 0, 10, 10));
		EXPECT_EQ (engine->log.back (), (EngineCall {"drawRect", {30, 40, 10, 10, 2}}));
	}
	EXPECT_EQ (deviceClip (), Rect (0, 0, 150, 150));
}

TEST (DrawPort, AViewWithoutDeviceGivesAPortThatDrawsNothing)
{
	auto* loose = new UView (URect (0, 0, 10, 10), "loose");
	{
		UDrawPort port (loose);
		EXPECT_EQ (port.getDevice (), nullptr);
		port.fillRect (URect (0, 0, 5, 5));
		port.setClipRect (URect (0, 0, 5, 5));
		int32 segments[] = {0, 0, 1, 1};
		port.drawLines (segments, 4);
		EXPECT_EQ (port.getStringWidth (u"x"), 0);
	}
	loose->release ();
}

TEST_F (DrawPortTest, APortForARectangleDrawsOnANewScreenOfTheWindow)
{
	UDrawPort port (view, URect (0, 0, 10, 10));
	ASSERT_NE (port.getDevice (), nullptr);
	EXPECT_TRUE (port.getDevice ()->isKindOf ("UScreen"));
	EXPECT_NE (port.getDevice (), device);
	EXPECT_EQ (port.getTransform ().getOffsetX (), 30);
	EXPECT_EQ (port.getTransform ().getOffsetY (), 40);
	EXPECT_TRUE (port.getPortClip ().rect.isEmpty ());
}

TEST_F (DrawPortTest, FontsFollowTheVerticalScaleAndMeasureInDeviceUnits)
{
	// The face cache is shared by the whole process, and a face left in it could change the widths
	// measured here.
	UFontFaceCache::removeAll ();
	UDrawPort port (view);
	UFont font;
	port.setFont (font);
	EXPECT_EQ (port.getFont ().getSize (), 12);

	port.getTransform ().scale (UPoint (3, 2));
	port.setFont (font);
	// The vertical scale gives 12 * 2 = 24 and the horizontal 3 is ignored. Without a face, "ab"
	// then measures 2 * 24 = 48.
	EXPECT_EQ (device->getFont ().getSize (), 24);
	EXPECT_EQ (font.getSize (), 12) << "the caller's font stays";
	EXPECT_EQ (port.getStringWidth (u"ab"), 48) << "device units";
	UFontMetrics metrics;
	port.getFontMetrics (metrics);
	EXPECT_EQ (metrics.height, 10);
}

namespace drawport_overlay_test {

// A device that an overlay window owns.
class OverlayOwnedDevice: public UPhysicalDrawDevice
{
public:
	explicit OverlayOwnedDevice (UView* owner) { view = owner; }
};

} // namespace drawport_overlay_test

TEST_F (DrawPortTest, AViewDrawnIntoAnOverlayOfAnotherWindowLandsOverTheOverlaysView)
{
	// The overlay lies on a panel at (10, 20) inside a box at (5, 6).
	auto* box = new UView (URect (5, 6, 150, 150), "box");
	auto* panel = new UView (URect (10, 20, 110, 120), "panel");
	box->addView (panel);
	window.addView (box);
	auto* overlay = new UOverlayWindow (panel, 0);
	auto* overlayDevice = new drawport_overlay_test::OverlayOwnedDevice (overlay);
	overlayDevice->setEngineDevice (engine);
	view->setDrawDevice (overlayDevice);
	{
		UDrawPort port (view);
		engine->log.clear ();
		// The panel's own (10, 20) is not taken off as well, which would give (15, 14).
		port.fillRect (URect (0, 0, 10, 10));
		// The view at (30, 40) in its window, less the box's place (5, 6).
		EXPECT_EQ (engine->log, (EngineLog {{"drawRect", {25, 34, 10, 10, 2}}}));
	}
	// A device of the view's own window is mapped as any other.
	auto* plainDevice = new drawport_overlay_test::OverlayOwnedDevice (&window);
	plainDevice->setEngineDevice (engine);
	view->setDrawDevice (plainDevice);
	{
		UDrawPort port (view);
		engine->log.clear ();
		port.fillRect (URect (0, 0, 10, 10));
		// This device is set on the view itself and belongs to the view's window, so its origin is
		// the view's corner and (30, 40) is not added.
		EXPECT_EQ (engine->log, (EngineLog {{"drawRect", {0, 0, 10, 10, 2}}}));
	}
	// The view lets go of the device first. The overlay is released last because overlayDevice was
	// made with a pointer to it.
	view->setDrawDevice (nullptr);
	plainDevice->release ();
	overlayDevice->release ();
	overlay->release ();
}
