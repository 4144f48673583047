/*
 * Gives drawing code fixed answers in place of a real skin and keeps what it paints, so a test can
 * compare exact colours, bitmap pointers and coordinates. The fixture installs the colour and
 * bitmap lookups before it makes a processor and its controller, and takes them out after both are
 * released. A test puts actions on the processor with record, and whatever is drawn into the
 * recorder lands in lists the test reads. Colours come back as the constants the lookup gave out,
 * bitmaps as the platform pointers of the cached ones.
 */
#pragma once
// The undo history window's parts in real windows of the stand-in: a
// processor with journal actions, a controller for it, a skin that supplies
// the named colours and the four blob bitmaps, and a drawing device that
// notes what is drawn with its coordinates.

#include "actiontesting.h"

#include "base/fupdatehandler.h"
#include "graphed/gaction.h"
#include "graphed/gactionprocessor.h"
#include "graphed/gactionprocessorcontroller.h"
#include "graphed/gactionprocessordef.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/udrawdevice.h"
#include "gui/draw/ufont.h"
#include "gui/draw/uskinbitmap.h"
#include "gui/skin/uiwizard.h"

#include "gui/nativewindowtesting.h"

#include <map>
#include <string>
#include <vector>

namespace history_testing {

// The skin's named colours.
constexpr uint32 kActiveBand = 0xFF00C000;
constexpr uint32 kSelectedBand = 0xFF0000C0;
constexpr uint32 kExecutedText = 0xFF112233;
constexpr uint32 kUndoneText = 0xFF445566;
constexpr uint32 kConnection = 0xFF778899;
constexpr uint32 kLine = 0xFFAA0000;
constexpr uint32 kArrow = 0xFF00AA00;
constexpr uint32 kForeground = 0xFF010203;

// The eight values all differ, so a recorded ARGB value tells which named colour was used. An
// unknown name answers false and leaves out as it was.
inline bool skinColor (const char8* name, UColor& out)
{
	static const std::map<std::string, uint32> colors = {
	    {"activeBranchBackgroundColor", kActiveBand}, {"selectedBranchBackgroundColor", kSelectedBand},
	    {"executedActionsTextColor", kExecutedText},  {"undoneActionsTextColor", kUndoneText},
	    {"connectionLineColor", kConnection},         {"executionLineHandleColor", kLine},
	    {"executionLineArrowColor", kArrow},          {"mbResultMvForeColor", kForeground}};
	auto found = colors.find (name);
	if (found == colors.end ())
		return false;
	out.setARGB (found->second);
	return true;
}

// The four blob bitmaps, made once and kept for the process, as the branch
// view keeps the skin bitmaps it resolves from them.
inline std::map<std::string, UBitmap*>& skinBitmaps ()
{
	// The map lives on the heap and is not deleted, so no static destructor takes the bitmaps away
	// at exit.
	static auto* bitmaps = new std::map<std::string, UBitmap*>;
	return *bitmaps;
}

inline UBitmap* skinBitmap (const char8* name)
{
	// An empty map means the bitmaps are not made yet. Later calls find the same pointers, which
	// is what lets a test compare bitmaps by address.
	auto& bitmaps = skinBitmaps ();
	if (bitmaps.empty ())
		for (const char8* known : {"bmExecutedActionBlob", "bmUndoneActionBlob", "bmExecutedSkippedActionBlob",
		                           "bmUndoneSkippedActionBlob"})
			bitmaps[known] = new UBitmap (UPoint (22, 18));
	auto found = bitmaps.find (name);
	return found == bitmaps.end () ? nullptr : found->second;
}

// The platform bitmap of a skin bitmap, to compare what was drawn with.
inline IPlatformBitmap* pixelsOf (const char8* name)
{
	// The name has to be one of the four known ones, because the result of the lookup is used
	// directly.
	return skinBitmap (name)->getPlatformBitmap ();
}

// Direction counts: (0, 0)-(5, 0) and (5, 0)-(0, 0) are unequal.
struct Line
{
	int32 x1, y1, x2, y2;
	bool operator== (const Line&) const = default;
};

// Lets a failed expectation print coordinates instead of raw bytes.
inline std::ostream& operator<< (std::ostream& out, const Line& l)
{
	return out << "(" << l.x1 << ", " << l.y1 << ")-(" << l.x2 << ", " << l.y2 << ")";
}

// Notes fills with their brush colour, lines with the pen colour, whole
// bitmaps with their destination and texts with their rect and colour.
class DrawingRecorder: public UDrawDevice
{
public:
	struct Fill
	{
		Rect rect;
		uint32 color;
	};
	struct Bitmap
	{
		// Not owned. Compare it by address with pixelsOf.
		IPlatformBitmap* pixels;
		Rect destination;
	};
	struct Text
	{
		std::u16string text;
		Rect rect;
		uint32 color;
		int32 alignment;
		int32 inset;
	};

	void moveTo (const UPoint& p) override { position = p.point; }
	void lineTo (const UPoint& p) override
	{
		// The three lists grow together, so one index gives a line, its colour and its width. The
		// end becomes the new start: moveTo (0, 0), lineTo (5, 0), lineTo (5, 9) notes (0, 0)-(5,
		// 0) and (5, 0)-(5, 9).
		lines.push_back ({position.x, position.y, p.point.x, p.point.y});
		lineColors.push_back (pen.getColor ().getARGB ());
		lineWidths.push_back (pen.getWidth ());
		position = p.point;
	}
	// An empty override leaves no trace in the lists, and this one does not move the position
	// either.
	void moveBy (const UPoint&) override {}
	void drawLines (int32*, int32) override {}
	void clearRect (const URect&) override {}
	void frameRect (const URect&) override {}
	void fillRect (const URect& r) override { fills.push_back ({r.rect, brush.getColor ().getARGB ()}); }
	void fillRoundRect (const URect&, int32) override {}
	void drawRects (CmContainer&, bool) override {}
	void frameArc (const URect&, float, float) override {}
	void fillArc (const URect&, float, float) override {}
	void framePolygon (const UPolygon&) override {}
	// Keeps the colour but not the corners, so a test can tell that a polygon was filled and how,
	// but not where.
	void fillPolygon (const UPolygon&) override { polygonColors.push_back (brush.getColor ().getARGB ()); }
	void drawPolyline (const UPolygon&) override {}
	// Ignored, like setBrushColor: a colour counts when it is set through the pen or brush object.
	void setPenColor (int32) override {}
	void setPen (const UPen& p) override { pen = p; }
	UPen& getPen () override { return pen; }
	void setBrushColor (int32) override {}
	void setBrush (const UBrush& b) override { brush = b; }
	UBrush& getBrush () override { return brush; }
	void setFont (const UFont& f) override { font = f; }
	UFont& getFont () override { return font; }
	void drawString (const char16*, const UPoint&) override {}
	void drawStringInRect (const char16* text, const URect& r, int32 alignment, int32 inset) override
	{
		texts.push_back ({text, r.rect, font.getColor ().getARGB (), alignment, inset});
	}
	void drawChar (char16, const UPoint&) override {}
	// Text measures zero wide, and the two calls below leave their results untouched, so a layout
	// computed from text sizes gets no real numbers here.
	int32 getStringWidth (const char16*) override { return 0; }
	void getStringBounds (const char16*, URect&) override {}
	void getFontMetrics (UFontMetrics&) override {}
	void drawBitmapRect (UBitmap* bitmap, const URect&, const URect& destination, int16) override
	{
		bitmaps.push_back ({bitmap->getPlatformBitmap (), destination.rect});
	}
	void drawBitmap (UBitmap*, const UPoint&, int16) override {}
	void drawBitmapAlpha (UBitmap*, const URect&, const URect&, int32) override {}
	void setClipRect (const URect&) override {}
	void getClipRect (URect&) override {}

	bool hasLine (const Line& line) const
	{
		for (const Line& l : lines)
			if (l == line)
				return true;
		return false;
	}
	std::vector<std::u16string> textsOnly () const
	{
		std::vector<std::u16string> only;
		for (const Text& t : texts)
			only.push_back (t.text);
		return only;
	}

	UPen pen;
	UBrush brush;
	UFont font;
	Point position;
	std::vector<Fill> fills;
	std::vector<Line> lines;
	std::vector<uint32> lineColors;
	std::vector<int32> lineWidths;
	std::vector<uint32> polygonColors;
	std::vector<Bitmap> bitmaps;
	std::vector<Text> texts;
};

// A processor with branches kept, a controller for it and the skin.
class HistoryTest: public NativeWindowTest
{
protected:
	void SetUp () override
	{
		NativeWindowTest::SetUp ();
		UScheme* scheme = UScheme::getMainScheme ();
		scheme->setMetric (6, 18);
		scheme->setMetric (7, 16);
		scheme->setMetric (15, 16);
		UColor::setNamedColorLookup (&skinColor);
		USkinBitmap::setLookup (&skinBitmap);
		GActionProcessor::setMaxUndoSteps (-1);
		// Static, so it would reach later tests if TearDown did not turn it off again.
		GActionProcessor::setKeepBranches (true);
		// The previous builder is kept aside so that TearDown can put it back.
		savedBuilder = UIWizard::instance;
		UIWizard::instance = new UIWizard;
		processor = new GActionProcessor;
		controller = new GActionProcessorController (processor, nullptr);
	}
	void TearDown () override
	{
		// Windows close first, then queued messages and updates are delivered while the controller
		// and processor still exist. Releasing these two earlier could leave a late message with a
		// dead receiver.
		if (gDesktop)
			gDesktop->closeAllWindows ();
		if (gMessenger)
			gMessenger->deliver ();
		flushChanges ();
		controller->release ();
		processor->release ();
		// Gives up the reference each action got from new in record, once the processor is gone.
		for (GAction* action : made)
			action->release ();
		GActionFilterItem::removeAllFilters ();
		GActionProcessor::setKeepBranches (false);
		UIWizard::instance->release ();
		UIWizard::instance = savedBuilder;
		USkinBitmap::setLookup (nullptr);
		UColor::setNamedColorLookup (nullptr);
		NativeWindowTest::TearDown ();
	}

	// Performs a new journal action named name.
	GAction* record (const char* name, const char* description = nullptr)
	{
		auto* action = new GAction ("Test", name);
		// Widens the name char by char, which is right for ASCII names.
		std::u16string title (name, name + std::char_traits<char>::length (name));
		action->setTitle (title.c_str ());
		auto* operation = new JournalOperation (name, journal);
		if (description)
			operation->description = description;
		action->addOperation (operation, false);
		// Noted before it is performed, so TearDown releases it whatever performAction answers.
		made.push_back (action);
		// Apart enough that nothing merges.
		winposix::testing::advanceTestClock (1000);
		EXPECT_TRUE (processor->performAction (action, nullptr)) << name;
		return action;
	}
	// Names the action that undo would take back, or "(root)" when there is none.
	std::string current () const
	{
		GAction* action = processor->getUndoAction ();
		return action ? action->getName ().text8 () : "(root)";
	}

	UIWizard* savedBuilder = nullptr;
	GActionProcessor* processor = nullptr;
	GActionProcessorController* controller = nullptr;
	Journal journal;
	std::vector<GAction*> made;
};

} // namespace history_testing
