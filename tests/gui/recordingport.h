/*
 * Stands in for a drawing device, so a test can call drawing code and then read public fields to
 * see what was asked for. The setters for pen, brush and font store a copy that the matching
 * getters hand back, so code that reads its state again finds what it set. Calls without a record
 * do nothing, and strings measure 0 wide. Lists and counters grow from call to call, so a test
 * that checks a second step clears them or allows for the first.
 */
#pragma once
// A drawing port for tests that draw cells or views by hand: it draws
// nothing and notes texts (with their font colours and alignment), bitmaps,
// frames, lines and the last pen, brush and font.

#include "gui/draw/ubitmap.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/udrawdevice.h"
#include "gui/draw/ufont.h"
#include "gui/draw/ugeometry.h"

#include <string>
#include <utility>
#include <vector>

class RecordingPort: public UDrawDevice
{
public:
	void lineTo (const UPoint&) override { lines++; }
	void moveTo (const UPoint&) override {}
	void moveBy (const UPoint&) override {}
	// The whole batch counts as one line, however many segments it holds.
	void drawLines (int32*, int32) override { lines++; }
	void clearRect (const URect&) override {}
	void frameRect (const URect&) override { frames++; }
	void fillRect (const URect&) override {}
	void fillRoundRect (const URect&, int32) override {}
	void drawRects (CmContainer&, bool) override {}
	void frameArc (const URect&, float, float) override {}
	void fillArc (const URect&, float, float) override {}
	void framePolygon (const UPolygon&) override {}
	void fillPolygon (const UPolygon&) override {}
	void drawPolyline (const UPolygon&) override { lines++; }
	void setPenColor (int32) override {}
	void setPen (const UPen& p) override { pen = p; }
	UPen& getPen () override { return pen; }
	void setBrushColor (int32) override {}
	void setBrush (const UBrush& b) override { brush = b; }
	UBrush& getBrush () override { return brush; }
	void setFont (const UFont& f) override { font = f; }
	UFont& getFont () override { return font; }
	void drawString (const char16*, const UPoint&) override {}
	void drawStringInRect (const char16* text, const URect&, int32 alignment, int32 inset) override
	{
		strings.push_back (text);
		textColors.push_back (font.getColor ());
		codes = {alignment, inset};
	}
	void drawChar (char16, const UPoint&) override {}
	int32 getStringWidth (const char16*) override { return 0; }
	void getStringBounds (const char16*, URect&) override {}
	void getFontMetrics (UFontMetrics&) override {}
	void drawBitmapRect (UBitmap*, const URect&, const URect&, int16) override {}
	void drawBitmap (UBitmap* bitmap, const UPoint& p, int16 mode) override
	{
		// Keeps the bare pointer without a reference: good for comparing, not for use once the
		// bitmap is gone.
		bitmaps.push_back (bitmap);
		at = p;
		bitmapMode = mode;
	}
	void drawBitmapAlpha (UBitmap*, const URect&, const URect&, int32) override {}
	void setClipRect (const URect&) override {}
	void getClipRect (URect&) override {}

	UPen pen;
	UBrush brush;
	UFont font;
	std::vector<std::u16string> strings;
	std::vector<UColor> textColors;  // the font's colour as each text was drawn
	// Alignment and inset of the latest drawStringInRect, where the lists keep one entry a call.
	std::pair<int32, int32> codes {0, 0};
	std::vector<UBitmap*> bitmaps;
	UPoint at;
	// Stays -1 until drawBitmap is called, which tells mode 0 from no call.
	int16 bitmapMode = -1;
	int32 frames = 0;
	int32 lines = 0;
};
