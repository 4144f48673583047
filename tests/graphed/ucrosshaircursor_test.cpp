// The cross-hair cursor: its bands and lines through a recording port, what a
// move erases and keeps, and the settings it takes up.

#include "gui/dialogs/dialogtesting.h"

#include "graphed/ucrosshaircursor.h"

#include "gui/app/ucolorvalue.h"
#include "gui/app/uview.h"
#include "gui/controls/ucolorcell.h"
#include "gui/controls/ucolorselector.h"
#include "gui/draw/udrawport.h"
#ifndef _WIN32
#include "winposix/testing.h"
namespace testing_ = winposix::testing;
#else
#include "windows/testcontrols.h"
#include "windows/widecalls.h"
namespace testing_ = wintesting;
#endif

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace ucrosshaircursor_test {

using Log = std::vector<std::string>;

// The four numbers are edges, not a position and size: "fill 29,0,32,80" is 3 wide and 80 high.
std::string rectText (const char* name, const URect& r)
{
	std::ostringstream out;
	out << name << " " << r.rect.left << "," << r.rect.top << "," << r.rect.right << "," << r.rect.bottom;
	return out.str ();
}

// Records the drawing calls; forwards nothing (its view has no device).
class RecordingPort: public UDrawPort
{
public:
	RecordingPort (UView* view, Log& log) : UDrawPort (view), log (log) {}
	void fillRect (const URect& r) override { log.push_back (rectText ("fill", r)); }
	void moveTo (const UPoint& p) override { from = p; }
	void lineTo (const UPoint& p) override
	{
		log.push_back (rectText ("line", URect (from.point.x, from.point.y, p.point.x, p.point.y)));
	}
	void setPen (const UPen& p) override { pen = p; }
	void setBrush (const UBrush& b) override { brush = b; }

	Log& log;
	UPoint from;
	UPen pen;
	UBrush brush;
};

// A view 100 x 80 that logs invalidations and, like a repaint, can run a
// drawing pass at each one.
class LoggingView: public UView
{
public:
	LoggingView () : UView (URect (0, 0, 100, 80), "crosshair") {}
	bool invalidRect (const URect& r) override
	{
		log.push_back (rectText ("invalid", r));
		// Runs inside the cursor's own call, after the rectangle is logged, so the callback sees
		// the cursor in the middle of its change.
		if (onInvalid)
			onInvalid ();
		return true;
	}
	Log log;
	std::function<void ()> onInvalid;
};

// The cross-hair settings are static, so they are reset on both sides of a test. Cursors are
// locals of the test bodies and are gone before TearDown releases the view they were given.
class CrossHairTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		UCrossHairSettings::restoreDefaults ();
		view = new LoggingView;
	}
	void TearDown () override
	{
		UCrossHairSettings::restoreDefaults ();
		view->release ();
	}
	Log drawn (UCrossHairCursor& cursor)
	{
		Log log;
		RecordingPort port (view, log);
		cursor.draw (port);
		return log;
	}
	LoggingView* view = nullptr;
};

// A real window whose pixels are read back after a full repaint.
class CrossHairPixels: public DialogTest
{
protected:
	static uint32 pixelAfterPaint (UWindow& window, int x, int y)
	{
		HWND handle = window.getNativeHandle ();
		InvalidateRect (handle, nullptr, FALSE);
		// UpdateWindow paints before it returns, so the pixel read next shows the current state.
		// The mask drops the top byte: a line colour of 0xFF0000FF is compared as 0x0000FF.
		UpdateWindow (handle);
		return testing_::windowPixel (handle, x, y) & 0xFFFFFFu;
	}
};

} // namespace ucrosshaircursor_test

using namespace ucrosshaircursor_test;

TEST_F (CrossHairTest, BandsAreTwiceTheMaskWidthLessOne)
{
	struct Case
	{
		int32 maskWidth;
		Log expected;
	};
	// A mask width w covers position - (w - 1) up to, but not including, position + w. For w = 2
	// at x = 30 that is 29 to 32, 3 pixels. The horizontal band starts at x = 1, and both lines
	// come after both bands, so no band covers a line.
	const Case cases[] = {
	    {1, {"fill 30,0,31,80", "fill 1,20,100,21", "line 30,0,30,80", "line 0,20,100,20"}},
	    {2, {"fill 29,0,32,80", "fill 1,19,100,22", "line 30,0,30,80", "line 0,20,100,20"}},
	    {3, {"fill 28,0,33,80", "fill 1,18,100,23", "line 30,0,30,80", "line 0,20,100,20"}},
	};
	for (const Case& c : cases)
	{
		UCrossHairSettings::setMaskWidth (c.maskWidth);
		UCrossHairCursor cursor (view, 0);
		cursor.applySettings ();
		cursor.setPosition (UPoint (30, 20));
		cursor.show ();
		EXPECT_EQ (drawn (cursor), c.expected) << c.maskWidth;
	}
}

TEST_F (CrossHairTest, TakesColoursAndStyleFromTheSettings)
{
	// Without applySettings the cursor does not take up the mask width: it stays at 0, while the
	// configured default is 2.
	UCrossHairCursor fresh (view, 0);
	EXPECT_EQ (fresh.getHalfWidth (), 0);
	EXPECT_EQ (UCrossHairSettings::getMaskColor (), 0xFFDEDEDEu);
	EXPECT_EQ (UCrossHairSettings::getLineColor (), 0xFF000000u);

	UCrossHairSettings::setMaskColor (0x00123456);
	UCrossHairSettings::setLineColor (0xFF00FF00);
	UCrossHairSettings::setLineStyle (1);
	UCrossHairCursor cursor (view, 0);
	cursor.applySettings ();
	EXPECT_EQ (cursor.getHalfWidth (), 2);
	EXPECT_EQ (cursor.getPen ().getColor ().getARGB (), 0xFF00FF00u);
	EXPECT_EQ (cursor.getPen ().getStyle (), 1);
	// The band is translucent whatever the setting's alpha: 0xcccc of 0xffff.
	EXPECT_EQ (cursor.getBrush ().getColor ().getARGB (), 0xCC123456u);
}

TEST_F (CrossHairTest, ShowAndHideInvalidateTheLineRectangles)
{
	UCrossHairCursor cursor (view, 0);
	cursor.applySettings ();
	cursor.setPosition (UPoint (30, 20));
	EXPECT_TRUE (view->log.empty ());
	cursor.show ();
	cursor.show ();
	// The second show adds nothing. With mask width 2 each rectangle reaches past its band, by 1
	// pixel before and 2 after: the vertical band 29 to 32 is invalidated as 28 to 34.
	EXPECT_EQ (view->log, (Log {"invalid 0,18,100,24", "invalid 28,0,34,80"}));
	view->log.clear ();
	cursor.hide ();
	cursor.hide ();
	EXPECT_EQ (view->log, (Log {"invalid 0,18,100,24", "invalid 28,0,34,80"}));
	EXPECT_TRUE (drawn (cursor).empty ());
}

TEST_F (CrossHairTest, MovingAlongALineKeepsThatLine)
{
	UCrossHairCursor cursor (view, 0);
	cursor.applySettings ();
	cursor.setPosition (UPoint (30, 20));
	cursor.show ();
	view->log.clear ();

	// During the erase the repaint draws only the repair of the kept line.
	Log repaint;
	// A move hides the cursor while the old line is erased. Passes run while it is shown are left
	// out, so repaint holds only what is drawn in that hidden phase.
	view->onInvalid = [&] () {
		if (!cursor.isShown ())
		{
			Log pass = drawn (cursor);
			repaint.insert (repaint.end (), pass.begin (), pass.end ());
		}
	};
	cursor.setPosition (UPoint (50, 20));
	EXPECT_EQ (view->log, (Log {"invalid 28,0,34,80", "invalid 48,0,54,80"}));
	// The erased strip 28 to 34 is widened by 1 on each side to 27 and 35 and then rounded
	// outwards to even numbers, giving 26 and 36. Only this piece of the horizontal line at y = 20
	// is redrawn.
	EXPECT_EQ (repaint, (Log {"fill 26,19,36,22", "line 26,20,36,20"}));
	EXPECT_TRUE (cursor.isShown ());

	// Straight down: only the horizontal line moves.
	view->log.clear ();
	repaint.clear ();
	cursor.setPosition (UPoint (50, 41));
	EXPECT_EQ (view->log, (Log {"invalid 0,18,100,24", "invalid 0,39,100,45"}));
	// The same rule along y: 18 to 24 becomes 17 and 25, then 16 and 26.
	EXPECT_EQ (repaint, (Log {"fill 49,16,52,26", "line 50,16,50,26"}));

	// The same point again changes nothing.
	view->log.clear ();
	cursor.setPosition (UPoint (50, 41));
	EXPECT_TRUE (view->log.empty ());
}

TEST_F (CrossHairTest, RepairEndsAreEvenWithTheDividendsSign)
{
	UCrossHairCursor cursor (view, 0);
	cursor.applySettings ();
	// A negative x brings out the sign of the remainder: -5 % 2 is -1 in C++, so taking it away
	// moves the end inwards to -4, where a remainder of 1 would give -6.
	cursor.setPosition (UPoint (-2, 20));
	cursor.show ();
	Log repaint;
	view->onInvalid = [&] () {
		if (!cursor.isShown ())
			repaint = drawn (cursor);
	};
	// Vertical band (-4, .., 2): a0 = -5 - (-1) = -4, a1 = 3 + 1 = 4.
	cursor.setPosition (UPoint (7, 20));
	EXPECT_EQ (repaint, (Log {"fill -4,19,4,22", "line -4,20,4,20"}));
}

TEST_F (CrossHairTest, WithoutAHorizontalLineNothingHorizontalIsTouched)
{
	UCrossHairCursor cursor (view, UCrossHairCursor::kNoHorizontal);
	cursor.applySettings ();
	// Starts non-empty so that the check proves getLineRects cleared it.
	URect horizontal (1, 1, 2, 2), vertical;
	cursor.getLineRects (horizontal, vertical);
	EXPECT_TRUE (horizontal.rect.isEmpty ());
	cursor.setPosition (UPoint (30, 20));
	cursor.show ();
	EXPECT_EQ (drawn (cursor), (Log {"fill 29,0,32,80", "line 30,0,30,80"}));
	// Only y changes, which the vertical line does not depend on, so the two logged entries are
	// from show and hide.
	cursor.setPosition (UPoint (30, 60));
	cursor.hide ();
	for (const std::string& entry : view->log)
		EXPECT_EQ (entry, "invalid 28,0,34,80");
	EXPECT_EQ (view->log.size (), 2u);
}

TEST_F (CrossHairPixels, LinesAndBandsReachThePixels)
{
	UCrossHairSettings::restoreDefaults ();
	UCrossHairSettings::setLineColor (0xFF0000FF);
	UCrossHairSettings::setMaskColor (0xFF00FF00);
	UWindow window (URect (0, 0, 200, 100), 0, "window");
	auto* view = new UCrossHairView (URect (0, 0, 200, 100), "hair");
	window.addView (view);
	ASSERT_TRUE (window.show ());
	const uint32 back = pixelAfterPaint (window, 150, 80);
	view->onMouseEnter (UPoint (50, 40));
	EXPECT_EQ (pixelAfterPaint (window, 50, 10), 0x0000FFu) << "the vertical line";
	EXPECT_EQ (pixelAfterPaint (window, 120, 40), 0x0000FFu) << "the horizontal line";
	const uint32 band = pixelAfterPaint (window, 51, 10);
	EXPECT_NE (band, back) << "the band beside the line";
	// With 0xCC of 0xFF opacity the green mask contributes about 0xCC by itself, whatever lies
	// underneath.
	EXPECT_GT (band & 0x00FF00u, 0x008000u) << "mostly the mask colour";
	EXPECT_EQ (pixelAfterPaint (window, 49, 10), band);
	EXPECT_EQ (pixelAfterPaint (window, 52, 10), back) << "the band is 3 wide";
	EXPECT_EQ (pixelAfterPaint (window, 48, 10), back);

	view->onMouseLeave (UPoint (50, 40));
	EXPECT_EQ (pixelAfterPaint (window, 50, 10), back);
	EXPECT_EQ (pixelAfterPaint (window, 120, 40), back);
	window.hide ();
	// The fixture adds no reset of its own, so the test undoes its changes to the static settings.
	UCrossHairSettings::restoreDefaults ();
}

TEST_F (CrossHairPixels, ColourCellRunsTheColourDialogForItsValue)
{
	auto* preference = new UCrossHairPreference;
	auto* mask = static_cast<UColorValue*> (preference->getValue ("maskColor"));
	mask->setPackedColor (0xFF808080, false);
	auto* cell = new UColorCell (URect (0, 0, 20, 20), mask, 0, 0);
	int32 dialogs = 0;
	// Queued before the click, because mouseDown returns only after the dialog has closed. A
	// failed ASSERT_NE leaves just this lambda, with dialogs still 0, so the test body notices as
	// well.
	then ([&] {
		auto* dialog = dynamic_cast<UColorSelectorDialog*> (frontDialog ());
		ASSERT_NE (dialog, nullptr);
		dialogs++;
		dialog->getColorValue ()->setPackedColor (0xFF204060, true);
		testing_::typeKey (VK_RETURN);
	});
	cell->mouseDown (UPoint (5, 5));
	EXPECT_EQ (dialogs, 1);
	EXPECT_EQ (mask->getPackedColor (), 0xFF204060u);
	cell->release ();
	preference->release ();
}
