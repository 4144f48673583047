// Scrolling a table of 10^5 rows (a title and a length per row, lines
// between rows and columns) from the top to the bottom a step at a time, the
// step of the scroll bar's arrow and of a wheel notch (a fifth of the
// visible height), each step painted into the window's pixels before the
// next, in the scheme the application runs with; against cairo drawing the
// same rows' texts and lines into an image of the same size at the same
// positions. Twice: every step painted whole (the table's "noscreencopy"
// style), and as the table scrolls by default, the pixels that stay in
// sight moved and only the uncovered rows painted, cairo moving them too.
// Headless: the window's pixels are memory, as cairo's image is.

#include "benchcontroller.h"
#include "benchpair.h"
#include "standintext.h"

#include "base/fupdatehandler.h"
#include "gui/app/uwindow.h"
#include "gui/draw/udrawdevice.h"
#include "gui/draw/uscheme.h"
#include "gui/views/ucolumnlist.h"
#include "gui/views/umatrixclient.h"
#include "gui/views/umatrixview.h"

#include "winposix/testing.h"

#include <windows.h>

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int32 kRows = 100000;
constexpr int32 kRowHeight = 16;
constexpr int32 kWidth = 384;   // the visible rows, right of them the scroll bar
constexpr int32 kHeight = 400;  // 25 rows
constexpr int32 kStep = kHeight / 5;
constexpr int32 kColumns[] = {240, 80};
constexpr int32 kInset = 4;
constexpr int32 kLastOffset = kRows * kRowHeight - kHeight;  // the bottom row at the bottom

std::string title (int32 row)
{
	char text[32];
	std::snprintf (text, sizeof text, "Track %05d", row);
	return text;
}

std::string length (int32 row)
{
	int32 seconds = 90 + row * 37 % 400;
	char text[16];
	std::snprintf (text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
	return text;
}

std::u16string wide (const std::string& text)
{
	return std::u16string (text.begin (), text.end ());
}

// Where the check looks: a jump to a position, then steps from there.
struct Position
{
	int32 jump;
	int32 steps;
};
constexpr Position kChecked[] = {{0, 0}, {0, 1}, {0, 7}, {kRows / 2 * kRowHeight, 3}, {kLastOffset - 2 * kStep, 2}};

int32 offsetOf (const Position& p)
{
	return std::min (p.jump + p.steps * kStep, kLastOffset);
}

// The rows each side drew in its last paint, noted only while the check runs.
struct Noted
{
	bool on = false;
	std::vector<std::string> titles;  // by row, top down
};

// What was shown: the first and last row of a whole paint.
std::string shownRows (const Noted& noted)
{
	if (noted.titles.empty ())
		return "no rows";
	return noted.titles.front () + " to " + noted.titles.back ();
}

// --- The framework: a table over a definition that serves the rows' texts.

class Tracks: public UMatrixDef
{
public:
	Tracks ()
	{
		for (int32 row = 0; row < kRows; row++)
		{
			titles.push_back (wide (title (row)));
			lengths.push_back (wide (length (row)));
		}
	}

	bool drawCell (UDrawDevice& port, const URect& rect, int32 column, int32 row) override
	{
		const std::u16string& text = column == 0 ? titles[size_t (row)] : lengths[size_t (row)];
		URect inner (rect);
		inner.rect.left += kInset;
		port.drawStringInRect (text.c_str (), inner, 0x1, 0);
		if (noted.on && column == 0)
			noted.titles.push_back (std::string (text.begin (), text.end ()));
		return true;
	}

	Noted noted;

private:
	std::vector<std::u16string> titles;
	std::vector<std::u16string> lengths;
};

void useApplicationScheme ()
{
	static bool schemed = [] {
		auto* scheme = new UScheme;
		scheme->loadSystemColors ();
		scheme->loadDefaultFonts ();
		UScheme::setMainScheme (scheme);
		scheme->release ();
		// As the application's start-up passes the scheme's change on before
		// any window: a table made while it waits never moves its rows after
		// its scroll value (the check catches it at the first step).
		UpdateHandler::instance ()->flushDeferredChanges (nullptr);
		return true;
	}();
	(void) schemed;
}

struct Table
{
	UWindow* window = nullptr;
	UMatrixView* table = nullptr;  // the window's
	Tracks* rows = nullptr;        // the table's
	HWND handle = nullptr;

	explicit Table (bool moveKept)
	{
		useApplicationScheme ();
		rows = new Tracks;
		auto* columns = new UColumnList (3);
		columns->addColumn (kColumns[0], u"Title", -1, 0, nullptr);
		columns->addColumn (kColumns[1], u"Length", -1, 0, nullptr);
		uint32 style = uint32 (UScrollView::kVScroll) | uint32 (UMatrixView::kHLines) | uint32 (UMatrixView::kVLines);
		if (!moveKept)
			style |= uint32 (UScrollView::kNoScreenCopy);
		int32 bar = GetSystemMetrics (SM_CXVSCROLL);
		table = new UMatrixView (URect (0, 0, kWidth + bar, kHeight), style, 0, rows, columns, 0, 0);
		table->setRowHeight (kRowHeight);
		table->setRowCount (kRows);
		window = new UWindow (URect (40, 40, 40 + kWidth + bar, 40 + kHeight), UWindow::kTitleBar, "Tracks");
		window->addView (table);
		window->show ();
		pump ();
		handle = window->getNativeHandle ();
	}
	~Table ()
	{
		// Closing lets go of the window's reference.
		window->close ();
		pump ();
		UpdateHandler::instance ()->flushDeferredChanges (nullptr);
	}

	static void pump ()
	{
		MSG msg;
		while (PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE))
		{
			TranslateMessage (&msg);
			DispatchMessageW (&msg);
		}
	}

	int32 position () { return table->getVScrollPosition (); }
	Noted& notes () { return rows->noted; }

	// Where a problem keeps the table from being compared, else empty.
	std::string unfit ()
	{
		URect visible;
		UMatrixClient* cells = table->getClientView ();
		if (!handle || !cells || !cells->getVisibleRect (visible))
			return "no window";
		if (visible.rect.getWidth () != kWidth || visible.rect.getHeight () != kHeight)
			return "the rows show in " + std::to_string (visible.rect.getWidth ()) + " x "
			       + std::to_string (visible.rect.getHeight ()) + " pixels";
		return "";
	}

	// One step down as the scroll bar's arrow makes it, painted as the
	// application's loop paints it; false at the bottom.
	bool step ()
	{
		int32 before = position ();
		table->scrollByLine (2);
		UpdateHandler::instance ()->flushDeferredChanges (nullptr);
		UpdateWindow (handle);
		return position () != before;
	}

	void jump (int32 to)
	{
		table->setVScrollPosition (to);
		UpdateHandler::instance ()->flushDeferredChanges (nullptr);
		UpdateWindow (handle);
	}

	void paintWhole ()
	{
		table->invalid ();
		UpdateWindow (handle);
	}

	std::vector<uint32_t> pixels ()
	{
		std::vector<uint32_t> all;
		int width = 0, height = 0;
		std::vector<uint32_t> shown;
		if (!winposix::testing::readWindowPixels (handle, all, width, height) || width < kWidth || height < kHeight)
			return shown;
		for (int y = 0; y < kHeight; y++)
			for (int x = 0; x < kWidth; x++)
				shown.push_back (all[size_t (y) * size_t (width) + size_t (x)] & 0xFFFFFF);
		return shown;
	}
};

// --- cairo: the same rows, lines and texts at the same positions.

struct Cairo
{
	cairo_surface_t* surface = cairo_image_surface_create (CAIRO_FORMAT_RGB24, kWidth, kHeight);
	cairo_t* cr = cairo_create (surface);
	bool moveKept;
	int32 offset = 0;
	double baseline = 0;  // from a row's top
	std::vector<std::string> titles;
	std::vector<std::string> lengths;
	Noted noted;

	explicit Cairo (bool moveKept) : moveKept (moveKept)
	{
		for (int32 row = 0; row < kRows; row++)
		{
			titles.push_back (title (row));
			lengths.push_back (length (row));
		}
		// The file the stand-in shows for the scheme's list font, at its size
		// in pixels, antialiased in grey without hinting as the stand-in
		// draws; lines without antialiasing, as the stand-in's pen.
		cairo_select_font_face (cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
		cairo_set_font_size (cr, 11);
		bench::drawTextAsTheStandIn (cr);
		cairo_set_antialias (cr, CAIRO_ANTIALIAS_NONE);
		cairo_set_line_width (cr, 1);
		cairo_font_extents_t extents;
		cairo_font_extents (cr, &extents);
		// Centred in the row, as the table's cells place their text.
		baseline = (kRowHeight - 1 + extents.ascent - extents.descent) / 2;
	}
	~Cairo ()
	{
		cairo_destroy (cr);
		cairo_surface_destroy (surface);
	}

	// The rows in [from, to) of the visible area, as the table paints them:
	// the ground, per row the line under it and each cell's text clipped to
	// the cell, then the lines between the columns.
	void paint (int32 from, int32 to)
	{
		cairo_save (cr);
		cairo_rectangle (cr, 0, from, kWidth, to - from);
		cairo_clip (cr);
		cairo_set_source_rgb (cr, 1, 1, 1);
		cairo_paint (cr);
		if (noted.on)
			noted.titles.clear ();
		for (int32 row = (offset + from) / kRowHeight; row < kRows && row * kRowHeight - offset < to; row++)
		{
			int32 top = row * kRowHeight - offset;
			cairo_set_source_rgb (cr, 0.63, 0.63, 0.63);
			cairo_move_to (cr, 0, top + kRowHeight - 0.5);
			cairo_line_to (cr, kWidth, top + kRowHeight - 0.5);
			cairo_stroke (cr);
			cairo_set_source_rgb (cr, 0, 0, 0);
			int32 x = 0;
			for (int32 column = 0; column < 2; column++)
			{
				cairo_save (cr);
				cairo_rectangle (cr, x, top, kColumns[column] - 1, kRowHeight - 1);
				cairo_clip (cr);
				cairo_move_to (cr, x + kInset, top + baseline);
				cairo_show_text (cr, (column == 0 ? titles : lengths)[size_t (row)].c_str ());
				cairo_restore (cr);
				x += kColumns[column];
			}
			if (noted.on)
				noted.titles.push_back (titles[size_t (row)]);
		}
		cairo_set_source_rgb (cr, 0.63, 0.63, 0.63);
		for (int32 x = kColumns[0]; x <= kColumns[0] + kColumns[1]; x += kColumns[1])
		{
			cairo_move_to (cr, x - 0.5, from);
			cairo_line_to (cr, x - 0.5, to);
		}
		cairo_stroke (cr);
		cairo_restore (cr);
		cairo_surface_flush (surface);
	}

	void jump (int32 to)
	{
		offset = to;
		paint (0, kHeight);
	}

	bool step ()
	{
		int32 next = std::min (offset + kStep, kLastOffset);
		int32 dy = next - offset;
		if (dy <= 0)
			return false;
		offset = next;
		if (!moveKept)
		{
			paint (0, kHeight);
			return true;
		}
		unsigned char* data = cairo_image_surface_get_data (surface);
		int stride = cairo_image_surface_get_stride (surface);
		std::memmove (data, data + size_t (dy) * size_t (stride), size_t (kHeight - dy) * size_t (stride));
		cairo_surface_mark_dirty (surface);
		paint (kHeight - dy, kHeight);
		return true;
	}

	void paintWhole () { paint (0, kHeight); }
	Noted& notes () { return noted; }

	std::vector<uint32_t> pixels ()
	{
		std::vector<uint32_t> shown;
		const unsigned char* data = cairo_image_surface_get_data (surface);
		int stride = cairo_image_surface_get_stride (surface);
		for (int y = 0; y < kHeight; y++)
			for (int x = 0; x < kWidth; x++)
				shown.push_back (reinterpret_cast<const uint32_t*> (data + size_t (y) * size_t (stride))[x] & 0xFFFFFF);
		return shown;
	}
};

// What a side's pixels lack, empty when every row shows text: dark ink in
// the band of each row.
std::string inkless (const std::vector<uint32_t>& pixels)
{
	if (pixels.size () != size_t (kWidth) * kHeight)
		return "no pixels";
	auto dark = [] (uint32_t p) { return (p >> 16) < 0x80 && ((p >> 8) & 0xFF) < 0x80 && (p & 0xFF) < 0x80; };
	for (int32 band = 0; band + kRowHeight <= kHeight; band += kRowHeight)
	{
		int ink = 0;
		for (int32 y = band; y < band + kRowHeight; y++)
			for (int32 x = 0; x < kWidth; x++)
				ink += dark (pixels[size_t (y) * kWidth + size_t (x)]);
		if (ink < 10)
			return "no text in the row at " + std::to_string (band);
	}
	return "";
}

// Brings a side to the position, stepping as the timed loop does, and says
// what it shows: the first and last row of a whole paint there, after
// checking that the steps left the pixels that paint gives (the moved ones
// included) and a text in every row.
template <typename Side>
std::string showing (Side& side, const Position& p, const char* name)
{
	side.jump (p.jump);
	for (int32 i = 0; i < p.steps; i++)
		side.step ();
	std::vector<uint32_t> stepped = side.pixels ();
	side.notes ().on = true;
	side.notes ().titles.clear ();
	side.paintWhole ();
	side.notes ().on = false;
	std::string at = " at " + std::to_string (offsetOf (p));
	if (stepped != side.pixels ())
		return std::string (name) + " shows other pixels after its steps than painted whole" + at;
	std::string missing = inkless (stepped);
	if (!missing.empty ())
		return std::string (name) + " shows " + missing + at;
	return shownRows (side.notes ());
}

// Whether both sides show the same rows at each checked position; the
// reason when not. Made once per way of scrolling.
std::string sameRows (bool moveKept)
{
	static std::map<bool, std::string> found;
	auto known = found.find (moveKept);
	if (known != found.end ())
		return known->second;
	std::string problem;
	if (!bench::controllerStarted ())
		problem = "the controller cannot be used";
	else
	{
		Table ours (moveKept);
		Cairo base (moveKept);
		problem = ours.unfit ();
		for (const Position& p : kChecked)
		{
			if (!problem.empty ())
				break;
			std::string a = showing (ours, p, "the table");
			std::string b = showing (base, p, "cairo");
			if (ours.position () != offsetOf (p))
				problem = "the table stands at " + std::to_string (ours.position ()) + ", not "
				          + std::to_string (offsetOf (p));
			else if (a != b)
				problem = "the table shows " + a + ", cairo " + b + " at " + std::to_string (offsetOf (p));
		}
	}
	return found[moveKept] = problem;
}

void framework (benchmark::State& state, bool moveKept)
{
	std::string problem = sameRows (moveKept);
	if (!problem.empty ())
		return state.SkipWithError (problem.c_str ());
	Table ours (moveKept);
	for (auto _ : bench::timed (state))
	{
		state.PauseTiming ();
		ours.jump (0);
		state.ResumeTiming ();
		while (ours.step ())
		{
		}
	}
}

void cairoSide (benchmark::State& state, bool moveKept)
{
	std::string problem = sameRows (moveKept);
	if (!problem.empty ())
		return state.SkipWithError (problem.c_str ());
	Cairo base (moveKept);
	for (auto _ : bench::timed (state))
	{
		state.PauseTiming ();
		base.jump (0);
		state.ResumeTiming ();
		while (base.step ())
		{
		}
	}
}

void registerAll ()
{
	bench::registerPair ("scroll a table top to bottom a step at a time, each step painted whole, vs cairo painting the "
	                     "visible rows' texts and lines (rows)",
	                     kRows, [] (benchmark::State& s) { framework (s, false); },
	                     [] (benchmark::State& s) { cairoSide (s, false); });
	bench::registerPair ("scroll a table top to bottom a step at a time, the kept pixels moved, vs cairo moving them and "
	                     "painting the uncovered rows (rows)",
	                     kRows, [] (benchmark::State& s) { framework (s, true); },
	                     [] (benchmark::State& s) { cairoSide (s, true); });
}

bench::Registrar registrar (registerAll);

} // namespace
