/*
 * Drives a UPhysicalDrawDevice on a recording engine device and compares the logged calls with the
 * expected ones, so coordinates, order and changes of state are checked without a screen. Paths,
 * fonts and permanent window devices come from a recording factory that is set process-wide.
 * Switches on the two recorders make them refuse batches, lines or paths, which leads the device
 * into its fallback branches. The factory, the text hook and the ellipse outline reach beyond one
 * device, so they have to be put back before the next test.
 */
#include "gui/draw/uphysicaldrawdevice.h"

#include "base/fattributetable.h"
#include "collect/cmarray.h"
#include "gui/app/uwindow.h"
#include "gui/draw/udrawdevice.h"
#include "recordingdevice.h"

#include <gtest/gtest.h>

#include "gui/draw/ufont.h"

using namespace testing_draw;

namespace {

// A physical device on a recording engine device, with a recording factory as
// the process-wide one; path building logs into the device's log.
class DrawDeviceTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		// The engine device comes first because the factory is built on its log.
		engine = new RecordingEngineDevice;
		factory = new RecordingFactory (engine->log);
		setGraphicsFactory (factory);
		factory->release ();  // the process-wide reference keeps it
		device = new UPhysicalDrawDevice;
		device->setEngineDevice (engine);
		engine->release ();  // the device keeps it
	}
	void TearDown () override
	{
		device->release ();
		setGraphicsFactory (nullptr);
		// The flag is process-wide, so it is put back here whatever a test did with it.
		setFilledEllipseOutline (false);
		UFontFaceCache::removeAll ();  // faces of this test's engine
	}

	// Gives the device a pen of this width and then empties the log, because setPen itself logs
	// colour, width, style and smoothing, which the expected logs leave out.
	void setPenWidth (int32 width)
	{
		UPen pen;
		pen.setWidth (width);
		device->setPen (pen);
		engine->log.clear ();
	}

	// SetUp gave back its own references to the engine and the factory, so these two pointers are
	// borrowed: they are good while the device and the process-wide setting hold the objects. The
	// device itself is owned and released in TearDown.
	RecordingEngineDevice* engine = nullptr;
	RecordingFactory* factory = nullptr;
	UPhysicalDrawDevice* device = nullptr;
};

// Answers fixed widths and replaces every text it is shown.
class ReplacingHook: public UTextHook
{
public:
	// Keeps the text and the rectangle for the test to look at. The returned literal has static
	// lifetime, so it can still be read after the call.
	const char16* replaceText (UDrawDevice*, const char16* text, const URect& rect) override
	{
		seen = text;
		where = rect;
		return u"replaced";
	}
	// The fixed answers ignore font and text, which makes it plain in a test that a measure came
	// from the hook.
	int32 getStringWidth (const UFont*, const char16*) override { return 77; }
	void getStringBounds (const UFont*, const char16*, URect& bounds) override { bounds = URect (1, 2, 3, 4); }

	std::u16string seen;
	URect where;
};

} // namespace

// The log holds x, y, width, height and a mode, 1 for an outline and 2 for a fill. An outline
// moves to pixel centres and shrinks by one, so 10 to 20 becomes 10.5 with size 9, while a fill
// keeps 10 with size 10. Unlike lines, this does not depend on the pen width.
TEST_F (DrawDeviceTest, RectanglesFollowTheHalfPixelRulesWhateverThePen)
{
	for (int32 width : {1, 2, 3})
	{
		SCOPED_TRACE (width);
		setPenWidth (width);
		device->frameRect (URect (10, 10, 20, 20));
		device->fillRect (URect (10, 10, 20, 20));
		device->clearRect (URect (10, 10, 20, 20));
		EXPECT_EQ (engine->log, (EngineLog {{"drawRect", {10.5, 10.5, 9, 9, 1}},
		                                    {"drawRect", {10, 10, 10, 10, 2}},
		                                    {"clearRect", {10, 10, 10, 10}}}));
	}
}

TEST_F (DrawDeviceTest, EmptyRectanglesAreClearedButNeitherFramedNorFilled)
{
	// No width, no height, and an inverted rectangle whose width would be -10.
	for (const URect& empty : {URect (10, 10, 10, 20), URect (10, 10, 20, 10), URect (20, 10, 10, 20)})
	{
		engine->log.clear ();
		device->frameRect (empty);
		device->fillRect (empty);
		device->fillRoundRect (empty, 4);
		device->clearRect (empty);
		// An assertion that stops the test, since the next line reads the first entry.
		ASSERT_EQ (engine->log.size (), 1u);
		EXPECT_EQ (engine->log[0].name, "clearRect");
	}
}

TEST_F (DrawDeviceTest, LinesGoThroughPixelCentresOnlyForOddPenWidths)
{
	struct Case
	{
		int32 width;
		double shift;
	};
	// Width -1 counts as odd although -1 % 2 is -1 in C++, so a comparison of the remainder with 1
	// would miss it. Width 0 counts as even.
	for (const Case& c : {Case {1, 0.5}, Case {2, 0}, Case {3, 0.5}, Case {0, 0}, Case {-1, 0.5}})
	{
		SCOPED_TRACE (c.width);
		setPenWidth (c.width);
		device->moveTo (UPoint (0, 0));
		device->lineTo (UPoint (10, 0));
		// Each segment takes four values, x and y of both ends. The call gets the number of
		// values, 8, while the engine is asked for a batch of 2 segments.
		int32 segments[] = {0, 0, 10, 0, 5, 5, 5, 15};
		device->drawLines (segments, 8);
		double s = c.shift;
		EXPECT_EQ (engine->log, (EngineLog {{"drawLine", {s, s, 10 + s, s}},
		                                    {"createFastLines", {2}},
		                                    {"addLine", {s, s, 10 + s, s}},
		                                    {"addLine", {5 + s, 5 + s, 5 + s, 15 + s}},
		                                    {"drawFastLines", {}}}));
		EXPECT_EQ (segments[2], 10) << "the device leaves the caller's array alone";
	}
}

TEST_F (DrawDeviceTest, WithoutALineBatchEverySegmentIsDrawnAlone)
{
	// The engine is still asked for a batch first; when it gives none, the segments go out one by
	// one in the same order.
	engine->offerBatches = false;
	setPenWidth (2);
	int32 segments[] = {0, 0, 10, 0, 5, 5, 5, 15};
	device->drawLines (segments, 8);
	EXPECT_EQ (engine->log, (EngineLog {{"createFastLines", {2}},
	                                    {"drawLine", {0, 0, 10, 0}},
	                                    {"drawLine", {5, 5, 5, 15}}}));
}

TEST_F (DrawDeviceTest, ThePenMovesOnlyWhenTheEngineDrewTheLine)
{
	device->moveTo (UPoint (5, 5));
	device->moveBy (UPoint (2, 3));
	EXPECT_EQ (device->getPenPosition (), UPoint (7, 8));

	// The engine's result decides: the pen may move only after the line was really drawn, or the
	// next line would start where nothing ended.
	engine->lineResult = kResultFalse;
	device->lineTo (UPoint (20, 20));
	EXPECT_EQ (device->getPenPosition (), UPoint (7, 8)) << "a failed line keeps the pen";
	engine->lineResult = kResultOk;
	device->lineTo (UPoint (20, 20));
	EXPECT_EQ (device->getPenPosition (), UPoint (20, 20));
	device->lineTo (UPoint (30, 20));
	// The pen position stays in whole coordinates. The half pixel is added for the engine call
	// alone, so 20 becomes 20.5 here and the shift does not add up from line to line.
	EXPECT_EQ (engine->log.back (), (EngineCall {"drawLine", {20.5, 20.5, 30.5, 20.5}})) << "starts at the new pen";
}

TEST_F (DrawDeviceTest, RectangleBatchesShiftOutlinesButSingleRectanglesStayAsTheyAre)
{
	CmArray rects;
	// The test does not delete the rectangles it adds; with ownership set they are the array's to
	// free.
	rects.ownership = 1;
	rects.add (new URect (10, 10, 20, 20));
	rects.add (new URect (0, 0, 4, 2));

	// False asks for outlines and true for fills, which the engine sees as modes 1 and 2. In a
	// batch the outline of 0, 0, 4, 2 becomes 0.5, 0.5 with size 3 by 1.
	device->drawRects (rects, false);
	device->drawRects (rects, true);
	EXPECT_EQ (engine->log, (EngineLog {{"createFastRects", {2}},
	                                    {"addRect", {10.5, 10.5, 9, 9}},
	                                    {"addRect", {0.5, 0.5, 3, 1}},
	                                    {"drawFastRects", {1}},
	                                    {"createFastRects", {2}},
	                                    {"addRect", {10, 10, 10, 10}},
	                                    {"addRect", {0, 0, 4, 2}},
	                                    {"drawFastRects", {2}}}));

	engine->log.clear ();
	engine->offerBatches = false;
	// Without a batch the outlines go out unshifted and unshrunk, 10 with size 10, where frameRect
	// would send 10.5 with size 9. Routing this branch through frameRect would change the result.
	device->drawRects (rects, false);
	EXPECT_EQ (engine->log, (EngineLog {{"createFastRects", {2}},
	                                    {"drawRect", {10, 10, 10, 10, 1}},
	                                    {"drawRect", {0, 0, 4, 2, 1}}}));
}

TEST_F (DrawDeviceTest, PolygonPointsGoToPixelCentresWhateverThePen)
{
	UPolygon polygon;
	polygon.setStartPoint (1, 2);
	polygon.addPoint (11, 2);
	polygon.addPoint (6, 12);
	// The third value of beginFigure tells whether the figure is to be filled, 0 for an outline.
	const EngineLog points {{"beginFigure", {1.5, 2.5, 0}}, {"pathLine", {11.5, 2.5}}, {"pathLine", {6.5, 12.5}}};

	// An even width is tried as well because lines drop the half-pixel shift there and polygons
	// keep it.
	for (int32 width : {1, 2})
	{
		SCOPED_TRACE (width);
		setPenWidth (width);
		device->framePolygon (polygon);
		EngineLog expected = points;
		// The figure is closed and the accessor that builds the path is let go before the path is
		// drawn; the order is part of what is checked.
		expected.insert (expected.end (), {{"endFigure", {1}}, {"accessorReleased", {}}, {"drawPath", {1}}});
		EXPECT_EQ (engine->log, expected);
	}

	engine->log.clear ();
	device->fillPolygon (polygon);
	EngineLog filled = points;
	// A fill differs from an outline in two numbers: the figure begins with 1 instead of 0, and
	// the path is drawn with mode 2 instead of 1.
	filled[0].values[2] = 1;
	filled.insert (filled.end (), {{"endFigure", {1}}, {"accessorReleased", {}}, {"drawPath", {2}}});
	EXPECT_EQ (engine->log, filled);
}

TEST_F (DrawDeviceTest, PolylinesStayOpenAndAreAlwaysSmoothed)
{
	UPolygon polygon;
	polygon.setStartPoint (1, 2);
	polygon.addPoint (11, 2);

	// The pen in use is not antialiased, so smoothing is switched on for this one path and off
	// again afterwards. There is no endFigure call, which leaves the figure open.
	device->drawPolyline (polygon);
	EXPECT_EQ (engine->log, (EngineLog {{"setAntialias", {1}},
	                                    {"beginFigure", {1.5, 2.5, 0}},
	                                    {"pathLine", {11.5, 2.5}},
	                                    {"accessorReleased", {}},
	                                    {"drawPath", {1}},
	                                    {"setAntialias", {0}}}));

	UPen smooth;
	smooth.setAntialias (true);
	device->setPen (smooth);
	// Setting the pen logs a setAntialias call of its own, which must not be counted below.
	engine->log.clear ();
	device->drawPolyline (polygon);
	EXPECT_EQ (engine->calls ("setAntialias").size (), 0u) << "an antialiased pen needs no switch";
}

TEST_F (DrawDeviceTest, PolygonsDrawNothingWithoutPointsOrPath)
{
	UPolygon empty;
	device->framePolygon (empty);
	device->fillPolygon (empty);
	device->drawPolyline (empty);
	EXPECT_TRUE (engine->log.empty ());

	UPolygon polygon;
	polygon.setStartPoint (1, 2);
	// Now the polygon has a point but the factory gives no path, so there is nothing to hand to
	// drawPath.
	factory->givePaths = false;
	device->framePolygon (polygon);
	device->fillPolygon (polygon);
	EXPECT_TRUE (engine->calls ("drawPath").empty ());
}

TEST_F (DrawDeviceTest, FullTurnsAreEllipsesAndOtherSweepsPieSlices)
{
	// As a float this is about 6.2831855, slightly more than the double it came from, so a full
	// turn can't be recognised by comparing for equality with the double.
	const float fullTurn = static_cast<float> (6.283185307179586);
	URect rect (0, 0, 40, 20);

	device->frameArc (rect, 0, fullTurn);
	device->fillArc (rect, 0, fullTurn);
	// With the outline flag set, the same fill is sent with mode 3, filled and outlined in one
	// call, instead of mode 2.
	setFilledEllipseOutline (true);
	device->fillArc (rect, 0, fullTurn);
	setFilledEllipseOutline (false);
	EXPECT_EQ (engine->log, (EngineLog {{"drawEllipse", {0, 0, 40, 20, 1}},
	                                    {"drawEllipse", {0, 0, 40, 20, 2}},
	                                    {"drawEllipse", {0, 0, 40, 20, 3}}}));

	engine->log.clear ();
	device->fillArc (rect, 0, 0);
	EXPECT_TRUE (engine->log.empty ()) << "a fill of sweep 0 draws nothing";

	device->frameArc (rect, 0, 1.5f);
	device->fillArc (rect, 0, 1.5f);
	// The points of the pie are not compared, only that each call draws one path, first with mode
	// 1 and then with mode 2.
	EngineLog paths = engine->calls ("drawPath");
	EXPECT_EQ (paths, (EngineLog {{"drawPath", {1}}, {"drawPath", {2}}}));
	EXPECT_EQ (engine->calls ("beginFigure").size (), 2u) << "each is a pie path";
}

TEST_F (DrawDeviceTest, PensGoToTheEngineAsColourWidthStyleAndSmoothing)
{
	UPen pen (UColor (0x80102030u));
	pen.setWidth (3);
	pen.setAntialias (true);
	device->setPen (pen);
	// The log stores doubles, which hold every 32-bit colour value exactly.
	EXPECT_EQ (engine->log, (EngineLog {{"setLineColor", {double (0x80102030u)}},
	                                    {"setLineWidth", {3}},
	                                    {"setLineStyle", {}},
	                                    {"setAntialias", {1}}}));
	EXPECT_TRUE (engine->lineStyles.back ().isPlainSolid ());
	EXPECT_EQ (device->getPen ().getWidth (), 3);

	pen.setStyle (UPen::kDotted);
	device->setPen (pen);
	// Bound by reference to the latest style, so it is read before the next setPen records another
	// one.
	const LineStyle& dotted = engine->lineStyles.back ();
	EXPECT_EQ (dotted.dashCount, 2);
	EXPECT_EQ (dotted.dashes[0], 1.0);
	EXPECT_EQ (dotted.dashes[1], 1.0);
	EXPECT_EQ (dotted.cap, 0);
	EXPECT_EQ (dotted.dashOffset, 0.0);

	LineStyle own;
	own.cap = 1;
	own.dashCount = 1;
	own.dashes[0] = 4;
	pen.setLineStyle (own);
	// The pen carries its own line style beside the built-in ones; kCustom selects it, and it
	// reaches the engine unchanged.
	pen.setStyle (UPen::kCustom);
	device->setPen (pen);
	EXPECT_EQ (engine->lineStyles.back (), own);

	engine->log.clear ();
	// Setting just a colour replaces the whole pen: the width falls from 3 to 1 and the custom
	// style gives way to a plain solid line.
	device->setPenColor (2);
	EXPECT_EQ (engine->log[0], (EngineCall {"setLineColor", {double (UColor::getPredefinedARGB (2))}}));
	EXPECT_EQ (engine->log[1], (EngineCall {"setLineWidth", {1}}));
	EXPECT_TRUE (engine->lineStyles.back ().isPlainSolid ());
}

TEST_F (DrawDeviceTest, BrushesGoToTheEngineAsFillColourAndSmoothing)
{
	UBrush brush (UColor (0xFF336699u));
	brush.setAntialias (true);
	device->setBrush (brush);
	// As with the pen, a colour alone makes a new brush, so the smoothing set just before is
	// switched off again.
	device->setBrushColor (0);
	EXPECT_EQ (engine->log, (EngineLog {{"setFillColor", {double (0xFF336699u)}},
	                                    {"setAntialias", {1}},
	                                    {"setFillColor", {double (UColor::getPredefinedARGB (0))}},
	                                    {"setAntialias", {0}}}));
	EXPECT_EQ (device->getBrush ().getColor ().getARGB (), UColor::getPredefinedARGB (0));
}

TEST_F (DrawDeviceTest, RoundRectanglesAreEdgedWithTheBrushColourAndThePenComesBack)
{
	UPen pen (UColor (0xFF0000FFu));
	pen.setWidth (4);
	device->setPen (pen);
	device->setBrush (UBrush (UColor (0xFF00FF00u)));
	engine->log.clear ();

	// Mode 3 also strokes the edge, and the engine strokes with its line settings. So these are
	// changed to the brush colour, width 1 and smoothing for the one path, then set back from the
	// device's pen.
	device->fillRoundRect (URect (0, 0, 40, 20), 5);
	EngineLog settings;
	// The log also holds the path's points; the comparison keeps to some of the pen settings and
	// the drawing call.
	for (const EngineCall& call : engine->log)
		if (call.name == "setLineColor" || call.name == "setLineWidth" || call.name == "setAntialias" ||
		    call.name == "drawPath")
			settings.push_back (call);
	EXPECT_EQ (settings, (EngineLog {{"setLineColor", {double (0xFF00FF00u)}},
	                                 {"setLineWidth", {1}},
	                                 {"setAntialias", {1}},
	                                 {"drawPath", {3}},
	                                 {"setLineColor", {double (0xFF0000FFu)}},
	                                 {"setLineWidth", {4}},
	                                 {"setAntialias", {0}}}));
	EXPECT_EQ (device->getPen ().getWidth (), 4);
	EXPECT_EQ (device->getPen ().getColor ().getARGB (), 0xFF0000FFu);
}

// The device keeps what it was given, with inverted edges collapsed; the
// engine receives the kept rectangle, so both agree that nothing shows.
TEST_F (DrawDeviceTest, InvertedClipRectanglesClipEverythingOnDeviceAndEngineAlike)
{
	struct Case
	{
		URect given;
		URect stored;
		std::vector<double> engine;
	};
	// In the first case left 30 lies beyond right 10, so left is pulled back to 10 and the width
	// becomes 0; the right edge stays. The second does the same for top and bottom. The third is
	// in order and goes to the engine as position and size, 50 - 5 = 45 by 60 - 6 = 54.
	const Case cases[] = {
	    {URect (30, 0, 10, 10), URect (10, 0, 10, 10), {10, 0, 0, 10}},
	    {URect (0, 30, 10, 10), URect (0, 10, 10, 10), {0, 10, 10, 0}},
	    {URect (5, 6, 50, 60), URect (5, 6, 50, 60), {5, 6, 45, 54}},
	};
	for (const Case& c : cases)
	{
		engine->log.clear ();
		device->setClipRect (c.given);
		URect stored;
		device->getClipRect (stored);
		EXPECT_EQ (stored.rect, c.stored.rect);
		EXPECT_EQ (engine->log, (EngineLog {{"setClipRect", c.engine}}));
		EXPECT_GE (engine->log[0].values[2], 0) << "never a negative width";
	}
}

TEST_F (DrawDeviceTest, ResetStateAndTheEngineStateStack)
{
	UPen pen;
	pen.setWidth (5);
	device->setPen (pen);
	device->setClipRect (URect (1, 2, 3, 4));
	// Both calls are passed on to the engine once each; the pen kept by the device is the same
	// afterwards.
	device->saveState ();
	device->restoreState ();
	EXPECT_EQ (device->getPen ().getWidth (), 5) << "only the engine's state is saved";
	EXPECT_EQ (engine->calls ("saveState").size (), 1u);
	EXPECT_EQ (engine->calls ("restoreState").size (), 1u);

	device->resetState ();
	URect clip;
	device->getClipRect (clip);
	// After a reset the clip is a finite rectangle, 60000 on each side. An empty one would clip
	// everything.
	EXPECT_EQ (clip.rect, Rect (-30000, -30000, 30000, 30000));
	EXPECT_EQ (device->getPen ().getWidth (), 1);
	EXPECT_EQ (device->getPen ().getColor ().getARGB (), UColor::getPredefinedARGB (0));
	EXPECT_EQ (device->getBrush ().getColor ().getARGB (), UColor::getPredefinedARGB (1));
}

TEST_F (DrawDeviceTest, ACopySharesTheEngineDeviceAndCopiesTheState)
{
	device->moveTo (UPoint (3, 4));
	device->setClipRect (URect (1, 2, 30, 40));
	UPen pen;
	pen.setWidth (2);
	device->setPen (pen);

	// The copy takes over pen position, pen and clip as values, but points to the same engine
	// device and needs a reference of its own to it.
	auto* copy = new UPhysicalDrawDevice (*device);
	EXPECT_EQ (copy->getEngineDevice (), engine);
	EXPECT_EQ (copy->getPenPosition (), UPoint (3, 4));
	EXPECT_EQ (copy->getPen ().getWidth (), 2);
	URect clip;
	copy->getClipRect (clip);
	EXPECT_EQ (clip.rect, Rect (1, 2, 30, 40));
	// If the copy had not added a reference, this release would destroy the engine device under
	// the original, which draws with it below.
	copy->release ();

	engine->log.clear ();
	device->fillRect (URect (0, 0, 1, 1));
	EXPECT_EQ (engine->log.size (), 1u) << "the original's engine device outlived the copy";
}

TEST_F (DrawDeviceTest, WithoutAnEngineDeviceNothingIsDrawnAndThePenStays)
{
	auto* bare = new UPhysicalDrawDevice;
	bare->moveTo (UPoint (1, 1));
	// With no engine device no line is drawn, so the pen stays at 1, 1, the same rule as for a
	// failed line.
	bare->lineTo (UPoint (9, 9));
	EXPECT_EQ (bare->getPenPosition (), UPoint (1, 1));
	bare->frameRect (URect (0, 0, 10, 10));
	bare->fillArc (URect (0, 0, 10, 10), 0, 1);
	UPolygon polygon;
	polygon.setStartPoint (1, 1);
	bare->framePolygon (polygon);
	int32 segments[] = {0, 0, 1, 1};
	bare->drawLines (segments, 4);
	// Inverted edges are collapsed in the device itself, so this works without an engine: left 30
	// becomes 10.
	bare->setClipRect (URect (30, 0, 10, 10));
	URect clip;
	bare->getClipRect (clip);
	EXPECT_EQ (clip.rect, Rect (10, 0, 10, 10));
	EXPECT_TRUE (bare->isKindOf ("UDrawDevice"));
	EXPECT_TRUE (bare->isKindOf ("CmObject"));
	bare->release ();
	// The recording factory logs into this log too, so its being empty also shows that no path was
	// built for the polygon or the pie slice.
	EXPECT_TRUE (engine->log.empty ());
}

TEST_F (DrawDeviceTest, TheTextHookMeasuresAndReplacesTextUntilSuspended)
{
	ReplacingHook hook;
	// The hook is process-wide and lives on this test's stack, so it must be unset before the test
	// returns.
	setTextHook (&hook);
	EXPECT_EQ (device->getStringWidth (u"abc"), 77);
	URect bounds;
	device->getStringBounds (u"abc", bounds);
	EXPECT_EQ (bounds.rect, Rect (1, 2, 3, 4));

	// The hook sees the original text and the rectangle as the caller gave it, not reduced by the
	// inset of 2.
	device->drawStringInRect (u"label", URect (10, 20, 110, 40), 0x11, 2);
	EXPECT_EQ (hook.seen, u"label");
	EXPECT_EQ (hook.where.rect, Rect (10, 20, 110, 40));
	device->drawString (u"at", UPoint (5, 6));
	EXPECT_EQ (hook.seen, u"at");
	EXPECT_EQ (hook.where.rect, Rect (5, 6, 6, 7)) << "a one-pixel rectangle at the position";

	{
		// Takes the hook out for the length of this block; leaving the block puts the same hook
		// back, as checked right after it.
		TextHookSuspender suspended;
		EXPECT_EQ (getTextHook (), nullptr);
		EXPECT_NE (device->getStringWidth (u"abc"), 77);
	}
	EXPECT_EQ (getTextHook (), &hook);
	setTextHook (nullptr);
}

//------------------------------------------------------------------------------
// Kept window devices
//------------------------------------------------------------------------------
TEST_F (DrawDeviceTest, AWindowKeepsItsPermanentDeviceUntilItIsRemoved)
{
	factory->givePermanentDevices = true;
	UWindow window (URect (0, 0, 100, 100), 0, "w");
	EXPECT_EQ (getPermanentDrawDevice (&window, true), nullptr) << "no native window yet";
	// Without a native handle the factory is not even asked.
	EXPECT_TRUE (factory->permanentRequests.empty ());

	// A made-up value that is not null. The recording factory notes it, and the test compares it.
	HWND handle = reinterpret_cast<HWND> (static_cast<uintptr_t> (0x4321));
	window.setNativeHandle (handle);
	EXPECT_EQ (getPermanentDrawDevice (&window, false), nullptr) << "not made unless asked";
	// The counter is static and shared, so the test compares with its value at this point, not
	// with 0.
	int32 before = RecordingPermanentDevice::alive;
	IPermanentDrawDevice* kept = getPermanentDrawDevice (&window, true);
	ASSERT_NE (kept, nullptr);
	EXPECT_EQ (factory->permanentRequests, std::vector<HWND> {handle});
	EXPECT_EQ (getPermanentDrawDevice (&window, true), kept) << "found again, not made again";
	EXPECT_EQ (factory->permanentRequests.size (), 1u);
	EXPECT_EQ (RecordingPermanentDevice::alive, before + 1);

	// The window's attribute holds the device and the test had a borrowed pointer, so kept must
	// not be used after this call.
	removePermanentDrawDevice (&window);
	EXPECT_EQ (RecordingPermanentDevice::alive, before) << "removing the attribute releases the device";
	EXPECT_EQ (getPermanentDrawDevice (&window, false), nullptr);
	// The made-up handle is cleared before the window object is destroyed, so that nothing in its
	// destruction can act on it.
	window.setNativeHandle (nullptr);
}

TEST_F (DrawDeviceTest, EnginesWithoutPermanentDevicesGiveNone)
{
	UWindow window (URect (0, 0, 100, 100), 0, "w");
	window.setNativeHandle (reinterpret_cast<HWND> (static_cast<uintptr_t> (0x4321)));
	EXPECT_EQ (getPermanentDrawDevice (&window, true), nullptr);
	// The factory was asked once and gave nothing; the next check sees that no empty attribute was
	// stored for it.
	EXPECT_EQ (factory->permanentRequests.size (), 1u);
	// The attribute table itself may be null, which counts as having no device.
	EXPECT_EQ (window.getAttributes () ? window.getAttributes ()->getUnknown ("permanentDD") : nullptr, nullptr);
	window.setNativeHandle (nullptr);
}

//------------------------------------------------------------------------------
// Text through the current font
//------------------------------------------------------------------------------
TEST_F (DrawDeviceTest, StringsSitOnTheirBaselineInTheFontsColour)
{
	factory->giveFonts = true;
	UFont font;
	font.setColor (UColor (0xFF112233u));
	device->setFont (font);
	const double color = 0xFF112233u;

	// Ascent 8.2 and descent 2.1 round up to 9 and 3; "ab" is 13.4, so 14 wide.
	device->drawString (u"ab", UPoint (10, 20));
	// The given point lies on the baseline, so the top of the text is y less the rounded ascent:
	// 20 - 9 = 11 for the string and 9 - 9 = 0 for this character. The height is 9 + 3 = 12 for
	// both.
	device->drawChar (u'x', UPoint (0, 9));
	EXPECT_EQ (engine->log, (EngineLog {{"drawText", {10, 11, 14, 12, color, kAlignLeft | kAlignTop}},
	                                    {"drawText", {0, 0, 7, 12, color, kAlignLeft | kAlignTop}}}));
	EXPECT_EQ (engine->texts, (std::vector<std::u16string> {u"ab", u"x"}));
}

TEST_F (DrawDeviceTest, TextInARectangleAlignsByTheFlagPairs)
{
	factory->giveFonts = true;
	device->setFont (UFont ());
	struct Case
	{
		int32 alignment;
		int32 inset;
		std::vector<double> rect;
		uint32 engine;
	};
	// The low digit aligns horizontally and the high digit vertically: 1 is left or top, 2 is
	// right or bottom, 0 passes no flag. With both bits set, as in 0x33, left and top win. The
	// inset works on the left and right alone: 5 moves x from 10 to 15 and narrows 100 to 90,
	// while the height stays 20.
	const Case cases[] = {
	    {0x11, 0, {10, 20, 100, 20}, kAlignLeft | kAlignTop},
	    {0x22, 0, {10, 20, 100, 20}, kAlignRight | kAlignBottom},
	    {0x00, 0, {10, 20, 100, 20}, 0},
	    {0x33, 0, {10, 20, 100, 20}, kAlignLeft | kAlignTop},
	    {0x02, 5, {15, 20, 90, 20}, kAlignRight},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.alignment);
		engine->log.clear ();
		device->drawStringInRect (u"t", URect (10, 20, 110, 40), c.alignment, c.inset);
		std::vector<double> expected = c.rect;
		// A font whose colour was not set draws in predefined colour 0.
		expected.push_back (UColor::getPredefinedARGB (0));
		expected.push_back (c.engine);
		EXPECT_EQ (engine->log, (EngineLog {{"drawText", expected}}));
	}
}

TEST_F (DrawDeviceTest, WithoutAFontFaceNoTextIsDrawnAndMeasuresFallBack)
{
	// A face cached earlier would still serve the text, so the cache is emptied; the factory is
	// not told to give fonts here.
	UFontFaceCache::removeAll ();
	device->setFont (UFont ());
	device->drawString (u"abc", UPoint (0, 0));
	device->drawChar (u'a', UPoint (0, 0));
	device->drawStringInRect (u"abc", URect (0, 0, 50, 50), 0, 0);
	EXPECT_TRUE (engine->log.empty ());

	// Three characters at the default size of 12 give 36.
	EXPECT_EQ (device->getStringWidth (u"abc"), 36) << "characters times size";
	URect bounds;
	device->getStringBounds (u"abc", bounds);
	EXPECT_EQ (bounds.rect, Rect (0, 0, 36, 10));
	UFontMetrics metrics;
	device->getFontMetrics (metrics);
	// The fallback ascent of 7 and descent of 3 add up to the height of 10 in the bounds above.
	EXPECT_EQ (metrics.ascent, 7);
	EXPECT_EQ (metrics.descent, 3);
}
