// Menus a person works on the display. A pop-up menu is a window of its own
// (a pop-up without a frame, which the display shows as a window the window
// manager leaves alone); the menu bar is drawn in the frame of its window.
// The menu loop holds the capture, so every press and move comes to it, and
// takes the keys the focus window would get, until an item is chosen or the
// menu is closed.

#include "menu_shown.h"

#include "display.h"
#include "gdi_surface.h"
#include "menu.h"
#include "paint_dc.h"

#include <algorithm>
#include <memory>
#include <set>
#include <windowsx.h>

namespace winposix {

// Named, so that none of these meets another file's helpers in a unity build.
namespace shownmenu {

// Heights, widths and gaps in pixels, shared by layout, drawing and the placing of sub-menus, so a
// change to one moves items and their hit areas together.
constexpr int itemHeight = 20;
constexpr int separatorHeight = 9;
constexpr int edge = 2;          // inside a pop-up menu's border
constexpr int markColumn = 22;   // check marks and item bitmaps
constexpr int arrowColumn = 18;  // a sub-menu's arrow
constexpr int acceleratorGap = 24;
constexpr int barPadding = 8;  // beside a bar item's text

const char16_t* const menuClass = u"WinposixMenu";

LONG rectWidth (const RECT& r) { return r.right - r.left; }
LONG rectHeight (const RECT& r) { return r.bottom - r.top; }

// A copy of the menu's items, taken under the lock.
std::vector<MenuItem> itemsOf (HMENU menu)
{
	// The lock is held just for the copy, so layout and drawing can then send messages to the
	// owner without it. Changes made to the menu later don't reach a level already open; a handle
	// that is gone gives an empty list.
	UserLock lock;
	Menu* m = lookupMenu (menu);
	return m ? m->items : std::vector<MenuItem> {};
}

// Greyed items count as selectable: they can be highlighted like others, and choose() is what
// refuses them.
bool selectable (const MenuItem& item) { return !(item.type & MFT_SEPARATOR); }
bool enabled (const MenuItem& item) { return !(item.state & (MF_GRAYED | MF_DISABLED)); }

// Without a tab, find() answers npos and the whole text is the label. "Open\tCtrl+O" gives the
// label "Open" and the accelerator "Ctrl+O".
std::u16string labelOf (const MenuItem& item) { return item.text.substr (0, item.text.find (u'\t')); }
std::u16string acceleratorOf (const MenuItem& item)
{
	size_t tab = item.text.find (u'\t');
	return tab == std::u16string::npos ? std::u16string () : item.text.substr (tab + 1);
}

// An open level works on copied items, so a sub-menu handle in it may have been destroyed since;
// openSubMenu asks here before using one.
bool menuExists (HMENU menu)
{
	UserLock lock;
	return lookupMenu (menu) != nullptr;
}

// Folds a to z alone; other characters come back unchanged and so match just themselves.
char16_t upper (char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t> (c - 32) : c; }

// The underlined letter of an item (after a single '&'), or 0.
char16_t mnemonicOf (const MenuItem& item)
{
	const std::u16string& t = item.text;
	// A doubled "&&" stands for a plain ampersand and is stepped over as a pair: "Save && E&xit"
	// gives 'X'. An '&' at the very end has no letter after it, and the scan stops at the tab, so
	// accelerators are not searched.
	for (size_t i = 0; i + 1 < t.size () && t[i] != u'\t'; i++)
		if (t[i] == u'&')
		{
			if (t[i + 1] != u'&')
				return upper (t[i + 1]);
			i++;
		}
	return 0;
}

HFONT menuFont () { return static_cast<HFONT> (GetStockObject (DEFAULT_GUI_FONT)); }

SIZE textSize (HDC dc, const std::u16string& text)
{
	// DT_CALCRECT makes DrawTextW grow this rectangle without drawing; an empty text keeps the
	// size 0 by 0.
	RECT r {0, 0, 0, 0};
	if (!text.empty ())
		DrawTextW (dc, reinterpret_cast<LPCWSTR> (text.c_str ()), -1, &r, DT_SINGLELINE | DT_CALCRECT);
	return {r.right - r.left, r.bottom - r.top};
}

// The owner's measure of an owner-drawn item, or of an item's bitmap drawn by the owner.
SIZE ownerMeasure (HWND owner, const MenuItem& item)
{
	// Width and height start at 0, which is what comes back if the owner doesn't fill them in. The
	// message runs the owner's code, so the lock must not be held here.
	MEASUREITEMSTRUCT mis {ODT_MENU, 0, item.id, 0, 0, item.data};
	SendMessageW (owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM> (&mis));
	return {static_cast<LONG> (mis.itemWidth), static_cast<LONG> (mis.itemHeight)};
}

void ownerDraw (HWND owner, HWND window, HDC dc, const MenuItem& item, const RECT& r, bool selected)
{
	DRAWITEMSTRUCT dis {};
	dis.CtlType = ODT_MENU;
	dis.itemID = item.id;
	dis.itemAction = ODA_DRAWENTIRE;
	dis.itemState = (selected ? ODS_SELECTED : 0) | (enabled (item) ? 0 : ODS_GRAYED) |
	                ((item.state & MF_CHECKED) ? ODS_CHECKED : 0);
	dis.hwndItem = window;
	dis.hDC = dc;
	dis.rcItem = r;
	dis.itemData = item.data;
	SendMessageW (owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM> (&dis));
}

void fill (HDC dc, const RECT& r, COLORREF colour)
{
	// The right and bottom edges are not painted, so {x, y, x + 1, y + 1} is a single pixel; the
	// check mark, arrow and lines below count on that.
	HBRUSH brush = CreateSolidBrush (colour);
	FillRect (dc, &r, brush);
	DeleteObject (brush);
}

// ---- One open menu: a pop-up, or the menu bar ---------------------------------------------

struct Tracker;

// Levels stand in Tracker::levels from the outermost to the innermost; with a menu bar, the bar is
// level 0. A pop-up's window keeps a plain pointer to its Level, so the Level must stay at one
// address and outlive the window. `items` and `places` share their indices.
struct Level
{
	Tracker* tracker = nullptr;
	HMENU menu = nullptr;
	bool bar = false;
	HWND window = nullptr;    // the pop-up's window, or the window of the menu bar
	RECT screen {0, 0, 0, 0};  // where it is on the screen
	std::vector<MenuItem> items;
	std::vector<RECT> places;  // of the items, from the corner of `screen`
	std::vector<LONG> columnLines;  // left edges of columns that MFT_MENUBARBREAK divides by a line
	// Width of the column for marks, at least markColumn; layoutPopup widens it for bitmaps the
	// owner draws.
	int markWidth = markColumn;
	// Index into `items`, or -1 when nothing is highlighted.
	int selected = -1;
};

// State of one run of the menu loop, living on the stack of the function that starts it. Handlers
// set `done` to end the loop. `chosen` is the command, where 0 means no choice, so an item with id
// 0 reads as none.
struct Tracker
{
	HWND owner = nullptr;  // gets the menu loop's messages
	bool barMode = false;
	UINT flags = 0;
	std::vector<std::unique_ptr<Level>> levels;
	HWND captureWindow = nullptr;
	bool done = false;
	UINT chosen = 0;
};

// The menu bar's items laid out along the bar (from its corner).
void layoutBar (Level& level)
{
	level.places.clear ();
	HDC dc = GetDC (nullptr);
	HGDIOBJ old = SelectObject (dc, menuFont ());
	LONG x = 0, h = rectHeight (level.screen);
	for (const MenuItem& item : level.items)
	{
		LONG w = 0;
		// A level made just for drawing has no tracker; its own window is then the owner to ask.
		if (item.type & MFT_OWNERDRAW)
			w = ownerMeasure (level.tracker ? level.tracker->owner : level.window, item).cx;
		else if (selectable (item))
			w = textSize (dc, labelOf (item)).cx + 2 * barPadding;
		// Separators are added with width 0 to keep the indices in step with `items`. A label 30
		// pixels wide takes 30 + 2 * 8 = 46.
		level.places.push_back ({x, 0, x + w, h});
		x += w;
	}
	SelectObject (dc, old);
	ReleaseDC (nullptr, dc);
}

// A pop-up menu's items one under the other, in columns: an item marked
// MFT_MENUBREAK or MFT_MENUBARBREAK starts a new one, and so does an item that
// would reach below maxHeight, so that a menu taller than the screen shows
// every item. The columns are as wide as the widest item. Answers the menu's size.
SIZE layoutPopup (Level& level, HWND owner, LONG maxHeight)
{
	// Works in two passes: the first measures heights and the widest parts, the second places the
	// items, because the column width isn't known until each item has been measured.
	level.places.clear ();
	level.columnLines.clear ();
	HDC dc = GetDC (nullptr);
	HGDIOBJ old = SelectObject (dc, menuFont ());
	LONG labels = 0, accelerators = 0, ownerWidth = 0;
	level.markWidth = markColumn;
	std::vector<LONG> heights;
	for (const MenuItem& item : level.items)
	{
		LONG h = itemHeight;
		if (item.type & MFT_SEPARATOR)
			h = separatorHeight;
		else if (item.type & MFT_OWNERDRAW)
		{
			SIZE s = ownerMeasure (owner, item);
			ownerWidth = std::max (ownerWidth, s.cx);
			// At least one pixel, so that an item the owner measured as 0 high still has a place
			// to be hit.
			h = std::max<LONG> (1, s.cy);
		}
		else
		{
			labels = std::max (labels, textSize (dc, labelOf (item)).cx);
			accelerators = std::max (accelerators, textSize (dc, acceleratorOf (item)).cx);
			if (item.bitmap == HBMMENU_CALLBACK)
			{
				SIZE s = ownerMeasure (owner, item);
				// The extra 6 and 4 pixels are the margins drawItem leaves around the bitmap, 3 at
				// each side and 2 above and below; change them together.
				level.markWidth = std::max<int> (level.markWidth, s.cx + 6);
				h = std::max<LONG> (h, s.cy + 4);
			}
		}
		heights.push_back (h);
	}
	SelectObject (dc, old);
	ReleaseDC (nullptr, dc);
	// With labels up to 80 and accelerators up to 40 wide this is 22 + 80 + 24 + 40 + 18 = 184.
	// Without accelerators the gap goes too: 22 + 80 + 18 = 120. A wider owner-drawn item wins
	// over either.
	LONG inner = std::max (ownerWidth, level.markWidth + labels + (accelerators ? acceleratorGap + accelerators : 0) +
	                                       arrowColumn);
	// The lowest point an item may reach, with room for at least one ordinary item. For maxHeight
	// 100 it is 98: four items of 20 end at 82, the fifth would end at 102 and starts a new
	// column.
	const LONG bottom = std::max<LONG> (maxHeight - edge, edge + itemHeight);
	LONG x = edge, y = edge, tallest = edge;
	for (size_t i = 0; i < heights.size (); i++)
	{
		const UINT type = level.items[i].type;
		// A break on the first item is ignored, since it would leave an empty column before it.
		const bool marked = i > 0 && (type & (MFT_MENUBREAK | MFT_MENUBARBREAK));
		// The test y > edge keeps an item taller than the whole column from starting another
		// column when it is already at the top of one.
		if (marked || (y > edge && y + heights[i] > bottom))
		{
			x += inner;
			y = edge;
			if (type & MFT_MENUBARBREAK)
				level.columnLines.push_back (x);
		}
		level.places.push_back ({x, y, x + inner, y + heights[i]});
		y += heights[i];
		tallest = std::max (tallest, y);
	}
	// The tallest column sets the height. An empty menu still gets a size: 2 + 40 + 2 wide and 4
	// high.
	return {x + inner + edge, tallest + edge};
}

void drawCheck (HDC dc, const RECT& column, bool radio, COLORREF colour)
{
	LONG cx = (column.left + column.right) / 2, cy = (column.top + column.bottom) / 2;
	if (radio)
	{
		// Two overlapping bars, 6 by 4 and 4 by 6, make a round dot: a 6 by 6 square without its
		// corner pixels.
		fill (dc, {cx - 3, cy - 2, cx + 3, cy + 2}, colour);
		fill (dc, {cx - 2, cy - 3, cx + 2, cy + 3}, colour);
		return;
	}
	// A tick, two pixels thick.
	for (LONG i = 0; i < 3; i++)
		fill (dc, {cx - 4 + i, cy - 1 + i, cx - 3 + i, cy + 1 + i}, colour);
	// The long stroke goes on one column to the right of the short one and rises from cy + 1 to cy
	// - 3.
	for (LONG i = 0; i < 5; i++)
		fill (dc, {cx - 1 + i, cy + 1 - i, cx + i, cy + 3 - i}, colour);
}

void drawArrow (HDC dc, const RECT& r, COLORREF colour)
{
	// Four columns one pixel wide, 7, 5, 3 and 1 high, form a triangle pointing right, near the
	// middle of the arrow column.
	LONG x = r.right - arrowColumn / 2 - 2, cy = (r.top + r.bottom) / 2;
	for (LONG i = 0; i < 4; i++)
		fill (dc, {x + i, cy - 3 + i, x + i + 1, cy + 4 - i}, colour);
}

// Draws one item of a level into dc at r.
void drawItem (HDC dc, const Level& level, HWND owner, size_t index, const RECT& r)
{
	const MenuItem& item = level.items[index];
	bool selected = static_cast<int> (index) == level.selected && selectable (item);
	// Tested before the separator, so an owner-drawn separator goes to its owner as well. The
	// background is filled first, for owners that draw just their text.
	if (item.type & MFT_OWNERDRAW)
	{
		fill (dc, r, GetSysColor (selected ? COLOR_HIGHLIGHT : COLOR_MENU));
		ownerDraw (owner, level.window, dc, item, r, selected);
		return;
	}
	if (item.type & MFT_SEPARATOR)
	{
		fill (dc, r, GetSysColor (COLOR_MENU));
		LONG y = (r.top + r.bottom) / 2;
		fill (dc, {r.left + 2, y, r.right - 2, y + 1}, GetSysColor (COLOR_BTNSHADOW));
		return;
	}
	fill (dc, r, GetSysColor (selected ? COLOR_HIGHLIGHT : COLOR_MENU));
	// Grey wins over the highlight colour, so a disabled item stays recognisable while selected.
	COLORREF ink = GetSysColor (!enabled (item) ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
	// Otherwise the text would paint its own background over the highlight.
	SetBkMode (dc, TRANSPARENT);
	SetTextColor (dc, ink);
	HGDIOBJ old = SelectObject (dc, menuFont ());
	std::u16string label = labelOf (item);
	// The bar shows just the centred label: no mark, accelerator or arrow.
	if (level.bar)
	{
		RECT text = r;
		DrawTextW (dc, reinterpret_cast<LPCWSTR> (label.c_str ()), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
		SelectObject (dc, old);
		return;
	}
	RECT mark {r.left, r.top, r.left + level.markWidth, r.bottom};
	if (item.bitmap == HBMMENU_CALLBACK)
		ownerDraw (owner, level.window, dc, item, {mark.left + 3, mark.top + 2, mark.right - 3, mark.bottom - 2}, selected);
	else if (item.state & MF_CHECKED)
		drawCheck (dc, mark, (item.type & MFT_RADIOCHECK) != 0, ink);
	RECT text {mark.right, r.top, r.right - arrowColumn, r.bottom};
	DrawTextW (dc, reinterpret_cast<LPCWSTR> (label.c_str ()), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
	// Drawn into the same rectangle as the label but right-aligned, so accelerators line up at the
	// right of the column. DT_NOPREFIX shows an '&' here as it is, since this part has no
	// mnemonic.
	std::u16string accelerator = acceleratorOf (item);
	if (!accelerator.empty ())
		DrawTextW (dc, reinterpret_cast<LPCWSTR> (accelerator.c_str ()), -1, &text,
		           DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
	if (item.subMenu)
		drawArrow (dc, r, ink);
	SelectObject (dc, old);
}

void paintPopup (HWND window, HDC dc)
{
	// Set in WM_NCCREATE from the creation parameter; without it just the empty frame is painted.
	auto* level = reinterpret_cast<Level*> (GetWindowLongPtrW (window, GWLP_USERDATA));
	RECT client;
	GetClientRect (window, &client);
	fill (dc, client, GetSysColor (COLOR_MENU));
	// A line around, as the frame.
	COLORREF frame = GetSysColor (COLOR_BTNSHADOW);
	fill (dc, {0, 0, client.right, 1}, frame);
	fill (dc, {0, client.bottom - 1, client.right, client.bottom}, frame);
	fill (dc, {0, 0, 1, client.bottom}, frame);
	fill (dc, {client.right - 1, 0, client.right, client.bottom}, frame);
	if (!level)
		return;
	for (size_t i = 0; i < level->items.size () && i < level->places.size (); i++)
		drawItem (dc, *level, level->tracker->owner, i, level->places[i]);
	// The line takes the last pixel column left of the new column, inside the border at top and
	// bottom.
	for (LONG x : level->columnLines)
		fill (dc, {x - 1, edge, x, client.bottom - edge}, frame);
}

LRESULT CALLBACK menuProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	switch (message)
	{
	case WM_NCCREATE:
		// Stored this early so that the Level is there before the first WM_PAINT. The message
		// still goes on to DefWindowProcW, whose answer lets the creation continue.
		SetWindowLongPtrW (window, GWLP_USERDATA,
		                   reinterpret_cast<LONG_PTR> (reinterpret_cast<CREATESTRUCTW*> (lParam)->lpCreateParams));
		break;
	// A press on the menu must not activate it: run() ends the loop as soon as the active window
	// changes.
	case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
	// Claims the erasing is done, because paintPopup fills the whole client area; erasing first
	// would flicker.
	case WM_ERASEBKGND: return 1;
	case WM_PAINT:
	{
		PAINTSTRUCT ps;
		HDC dc = BeginPaint (window, &ps);
		paintPopup (window, dc);
		EndPaint (window, &ps);
		return 0;
	}
	default: break;
	}
	return DefWindowProcW (window, message, wParam, lParam);
}

bool registerMenuClass ()
{
	// The static initialiser runs once, on the first call, and its result is kept: after a failure
	// later calls answer false without trying again.
	static const bool registered = [] {
		WNDCLASSW wc {};
		wc.style = CS_SAVEBITS;
		wc.lpfnWndProc = menuProc;
		wc.hCursor = LoadCursorW (nullptr, IDC_ARROW);
		wc.lpszClassName = menuClass;
		return RegisterClassW (&wc) != 0;
	}();
	return registered;
}

RECT screenArea ()
{
	return {0, 0, GetSystemMetrics (SM_CXSCREEN), GetSystemMetrics (SM_CYSCREEN)};
}

// ---- The menu loop ----------------------------------------------------------------------------

void redraw (Level& level)
{
	if (level.bar)
		drawMenuBarShown (level.window, level.selected);
	else
	{
		// UpdateWindow paints at once instead of leaving the WM_PAINT until the queue is otherwise
		// empty, so the highlight keeps up with the pointer.
		InvalidateRect (level.window, nullptr, FALSE);
		UpdateWindow (level.window);
	}
}

void closeFrom (Tracker& t, size_t depth)
{
	// Keeps the levels below index `depth` and closes the others from the innermost outwards;
	// depth 0 closes everything.
	while (t.levels.size () > depth)
	{
		// Taken off the list before its window is destroyed, so code run by those messages doesn't
		// find a dying level in the tracker, while the Level itself lives on until the window is
		// gone. A bar's window belongs to the program and is left alone.
		std::unique_ptr<Level> level = std::move (t.levels.back ());
		t.levels.pop_back ();
		if (level->bar)
			continue;
		DestroyWindow (level->window);
		SendMessageW (t.owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM> (level->menu), 0);
	}
}

UINT selectFlags (const MenuItem& item)
{
	// The high word of WM_MENUSELECT: state bits are passed through, while owner drawing and a
	// sub-menu are translated from the item's other fields.
	UINT flags = (item.state & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT)) | MF_HILITE;
	if (item.type & MFT_OWNERDRAW)
		flags |= MF_OWNERDRAW;
	if (item.subMenu)
		flags |= MF_POPUP;
	return flags;
}

// Opens the sub-menu of the selected item of the level at depth.
bool openSubMenu (Tracker& t, size_t depth)
{
	// Answers true also when the sub-menu is open already, and false for an item without a usable
	// one; onKey takes false as the sign to try the item as a command.
	Level& parent = *t.levels[depth];
	if (parent.selected < 0)
		return false;
	const MenuItem& item = parent.items[static_cast<size_t> (parent.selected)];
	if (!item.subMenu || !enabled (item) || !menuExists (item.subMenu))
		return false;
	// Without this, each pointer move inside the parent item would close the sub-menu and build it
	// again.
	if (t.levels.size () > depth + 1 && t.levels[depth + 1]->menu == item.subMenu)
		return true;  // open already
	closeFrom (t, depth + 1);
	HMENU sub = item.subMenu;
	RECT anchor = offsetRect (parent.places[static_cast<size_t> (parent.selected)], parent.screen.left, parent.screen.top);
	// Sent before the items are copied, so that what the owner adds, removes or greys in reply is
	// laid out and shown.
	SendMessageW (t.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM> (sub), MAKELPARAM (parent.selected, FALSE));
	auto level = std::make_unique<Level> ();
	level->tracker = &t;
	level->menu = sub;
	level->items = itemsOf (sub);
	SIZE size = layoutPopup (*level, t.owner, rectHeight (screenArea ()));
	RECT area = screenArea ();
	POINT at;
	if (parent.bar)
	{
		// Drops below the bar item, and goes above it when it would pass the bottom of the screen
		// and there is room above.
		at = {anchor.left, anchor.bottom};
		if (at.y + size.cy > area.bottom && anchor.top - size.cy >= area.top)
			at.y = anchor.top - size.cy;
	}
	else
	{
		// Moved up by the border's width so that the first sub-item is level with the parent item:
		// a parent at 100 puts the window at 98 and its first item at 98 + 2. Past the right edge
		// it opens to the left of the parent instead.
		at = {anchor.right - edge, anchor.top - edge};
		if (at.x + size.cx > area.right)
			at.x = parent.screen.left - size.cx + edge;
		if (at.y + size.cy > area.bottom)
			at.y = area.bottom - size.cy;
	}
	// The left limit is applied last, so a menu wider than the screen shows its left part.
	at.x = std::max (area.left, std::min (at.x, area.right - size.cx));
	at.y = std::max (area.top, at.y);
	level->screen = {at.x, at.y, at.x + size.cx, at.y + size.cy};
	// The unique_ptr moves into the list, but the Level stays where it is, so this pointer remains
	// good as the creation parameter.
	Level* made = level.get ();
	t.levels.push_back (std::move (level));
	made->window = CreateWindowExW (WS_EX_TOPMOST | WS_EX_NOACTIVATE, menuClass, u"", WS_POPUP, at.x, at.y, size.cx,
	                                size.cy, GetAncestor (t.owner, GA_ROOT), nullptr, nullptr, made);
	if (!made->window)
	{
		// A level whose window couldn't be made is not kept, since redraw and closeFrom use the
		// window.
		t.levels.pop_back ();
		return false;
	}
	ShowWindow (made->window, SW_SHOWNOACTIVATE);
	UpdateWindow (made->window);
	return true;
}

// Selects the item at index of the level at depth (-1: none); the menus
// opened below that level close.
void select (Tracker& t, size_t depth, int index)
{
	Level& level = *t.levels[depth];
	// Selecting the same item again does nothing, which also leaves its sub-menu open.
	if (level.selected == index)
		return;
	closeFrom (t, depth + 1);
	level.selected = index;
	redraw (level);
	if (index < 0)
		return;
	const MenuItem& item = level.items[static_cast<size_t> (index)];
	// WM_MENUSELECT names an item with a sub-menu by its position and a command by its id.
	UINT what = item.subMenu ? static_cast<UINT> (index) : item.id;
	SendMessageW (t.owner, WM_MENUSELECT, MAKEWPARAM (what, selectFlags (item)), reinterpret_cast<LPARAM> (level.menu));
}

// The next item that can be selected from the one at `from`, going by step, around the end.
int nextSelectable (const Level& level, int from, int step)
{
	int n = static_cast<int> (level.items.size ());
	for (int i = 1; i <= n; i++)
	{
		// With nothing selected, going down starts before the first item and going up starts from
		// item 0. For 4 items, -1 upwards gives (0 - 1) % 4 + 4 = 3, the last. The final try is
		// `from` itself, so a lone selectable item is found again; a menu without one answers -1.
		int start = from >= 0 ? from : (step > 0 ? -1 : 0);
		int at = ((start + step * i) % n + n) % n;
		if (selectable (level.items[static_cast<size_t> (at)]))
			return at;
	}
	return -1;
}

void choose (Tracker& t, const MenuItem& item)
{
	// Refusing leaves `done` alone, so the menu stays open on a greyed item or one with a
	// sub-menu.
	if (item.subMenu || !enabled (item) || !selectable (item))
		return;
	t.chosen = item.id;
	t.done = true;
}

// The level and item under a point on the screen, the innermost first.
bool hit (const Tracker& t, POINT p, size_t& depth, int& index)
{
	// Innermost first, because a sub-menu overlaps its parent's edge and lies on top. Index -1
	// with a true answer means inside the menu but on no selectable item, such as the border or a
	// separator.
	for (size_t d = t.levels.size (); d-- > 0;)
	{
		const Level& level = *t.levels[d];
		if (!rectContains (level.screen, p))
			continue;
		depth = d;
		index = -1;
		POINT in {p.x - level.screen.left, p.y - level.screen.top};
		for (size_t i = 0; i < level.places.size (); i++)
			if (rectContains (level.places[i], in) && selectable (level.items[i]))
				index = static_cast<int> (i);
		return true;
	}
	return false;
}

// Opens the bar's item at index with its pop-up; with first, its first item selected.
void openBarItem (Tracker& t, int index, bool first)
{
	select (t, 0, index);
	// Selects in the new pop-up just when one opened; a bar item without a sub-menu is merely
	// highlighted.
	if (openSubMenu (t, 0) && first)
		select (t, t.levels.size () - 1, nextSelectable (*t.levels.back (), -1, 1));
}

bool isMouseMessage (UINT m)
{
	return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}

void onMouse (Tracker& t, const MSG& msg)
{
	UINT m = msg.message;
	POINT p {GET_X_LPARAM (msg.lParam), GET_Y_LPARAM (msg.lParam)};
	bool client = m >= WM_MOUSEFIRST && m <= WM_MOUSELAST;
	// The wheel is swallowed: it neither scrolls nor closes the menu.
	if (m == WM_MOUSEWHEEL || m == WM_MOUSEHWHEEL)
		return;
	// Client messages carry coordinates relative to their window, non-client ones are already in
	// screen coordinates, which is what hit() compares.
	if (client)
		ClientToScreen (msg.hwnd, &p);
	bool press = m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN || m == WM_LBUTTONDBLCLK ||
	             m == WM_RBUTTONDBLCLK || m == WM_NCLBUTTONDOWN || m == WM_NCRBUTTONDOWN || m == WM_NCLBUTTONDBLCLK;
	bool release = m == WM_LBUTTONUP || m == WM_RBUTTONUP || m == WM_MBUTTONUP || m == WM_NCLBUTTONUP ||
	               m == WM_NCRBUTTONUP;
	bool move = m == WM_MOUSEMOVE || m == WM_NCMOUSEMOVE;
	size_t depth = 0;
	int index = -1;
	bool inside = hit (t, p, depth, index);
	Level* level = inside ? t.levels[depth].get () : nullptr;
	if (move)
	{
		// Leaving the menu or crossing a separator keeps the selection, and with it the open
		// sub-menus.
		if (!inside || index < 0)
			return;
		if (level->bar)
		{
			// Along the bar the open pop-up follows the pointer.
			if (t.levels.size () > 1 && index != level->selected)
				openBarItem (t, index, false);
			return;
		}
		select (t, depth, index);
		openSubMenu (t, depth);
		return;
	}
	if (press)
	{
		if (!inside)
		{
			t.done = true;  // a press elsewhere closes the menu
			return;
		}
		if (level->bar)
		{
			if (index >= 0 && index == level->selected && t.levels.size () > 1)
				t.done = true;  // the open item pressed again
			else if (index >= 0)
				openBarItem (t, index, false);
			return;
		}
		// A press selects and opens, but the choice waits for the release. A press on a border or
		// separator changes nothing.
		if (index >= 0)
		{
			select (t, depth, index);
			openSubMenu (t, depth);
		}
		return;
	}
	// A release outside the pop-ups is ignored, so letting go of the button that opened the menu
	// doesn't close it, while dragging from the bar to an item and releasing chooses it.
	if (release && inside && !level->bar && index >= 0)
		choose (t, level->items[static_cast<size_t> (index)]);
}

void onKey (Tracker& t, const MSG& msg)
{
	// Keys go to the innermost open level.
	Level& in = *t.levels.back ();
	size_t depth = t.levels.size () - 1;
	size_t first = t.barMode ? 1 : 0;  // the outermost pop-up
	if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR)
	{
		char16_t key = upper (static_cast<char16_t> (msg.wParam));
		std::vector<int> matches;
		for (size_t i = 0; i < in.items.size (); i++)
			if (selectable (in.items[i]) && mnemonicOf (in.items[i]) == key)
				matches.push_back (static_cast<int> (i));
		if (matches.empty ())
			return;
		if (matches.size () > 1)
		{
			// Several items share the letter: each press goes to the next.
			auto next = std::upper_bound (matches.begin (), matches.end (), in.selected);
			select (t, depth, next == matches.end () ? matches.front () : *next);
			return;
		}
		if (in.bar)
			openBarItem (t, matches[0], true);
		else
		{
			select (t, depth, matches[0]);
			if (openSubMenu (t, depth))
				select (t, depth + 1, nextSelectable (*t.levels.back (), -1, 1));
			else
				choose (t, in.items[static_cast<size_t> (matches[0])]);
		}
		return;
	}
	if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)
		return;
	switch (msg.wParam)
	{
	case VK_ESCAPE:
		// With a bar, `first` is 1: depth 2 closes a sub-menu, depth 1 returns to the bar, and
		// depth 0 ends the loop. Without a bar, depth 0 ends it.
		if (depth > first)
			closeFrom (t, depth);
		else if (t.barMode && depth == 1)
			closeFrom (t, 1);  // back to the bar
		else
			t.done = true;
		break;
	case VK_MENU:
	case VK_F10: t.done = true; break;
	case VK_UP:
	case VK_DOWN:
		if (in.bar)
			openBarItem (t, in.selected, true);
		else
			select (t, depth, nextSelectable (in, in.selected, msg.wParam == VK_DOWN ? 1 : -1));
		break;
	case VK_RIGHT:
		// The call opens the sub-menu as part of the test. When there is none, the key moves on
		// along the bar, or does nothing for a pop-up without a bar.
		if (!in.bar && openSubMenu (t, depth))
			select (t, depth + 1, nextSelectable (*t.levels.back (), -1, 1));
		else if (t.barMode)
		{
			Level& bar = *t.levels[0];
			// Read before the selection moves, because select() closes the pop-ups. If one was
			// open the neighbour opens too, otherwise just the highlight moves.
			bool opened = t.levels.size () > 1;
			int next = nextSelectable (bar, bar.selected, 1);
			if (opened)
				openBarItem (t, next, true);
			else
				select (t, 0, next);
		}
		break;
	case VK_LEFT:
		// Closes a sub-menu first; from the outermost pop-up it moves to the bar item on the left.
		if (!in.bar && depth > first)
			closeFrom (t, depth);
		else if (t.barMode)
		{
			Level& bar = *t.levels[0];
			bool opened = t.levels.size () > 1;
			int previous = nextSelectable (bar, bar.selected, -1);
			if (opened)
				openBarItem (t, previous, true);
			else
				select (t, 0, previous);
		}
		break;
	case VK_RETURN:
		if (in.selected < 0)
			break;
		if (in.bar)
			openBarItem (t, in.selected, true);
		else if (openSubMenu (t, depth))
			select (t, depth + 1, nextSelectable (*t.levels.back (), -1, 1));
		else
			choose (t, in.items[static_cast<size_t> (in.selected)]);
		break;
	default: break;
	}
}

// Runs the menu loop until a choice or a close.
void run (Tracker& t)
{
	// The pop-ups are shown without activation, so any later change of the active window comes
	// from elsewhere.
	HWND active = GetActiveWindow ();
	SetCapture (t.captureWindow);
	MSG msg;
	while (!t.done && !t.levels.empty ())
	{
		// Checked before each message, since the one handled last may have moved the capture or
		// destroyed the owner.
		if (GetCapture () != t.captureWindow || GetActiveWindow () != active || !IsWindow (t.owner))
			break;  // another window took the mouse, or the program lost the activation
		if (!GetMessageW (&msg, nullptr, 0, 0))
		{
			// GetMessageW has taken WM_QUIT off the queue; it is posted again with its exit code
			// so that the program's own loop ends too.
			PostQuitMessage (static_cast<int> (msg.wParam));
			break;
		}
		if (isMouseMessage (msg.message))
			onMouse (t, msg);
		else if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST)
		{
			// Queues the WM_CHAR or WM_SYSCHAR that comes round this loop later and finds
			// mnemonics. Key messages are not dispatched, so the focus window doesn't see them.
			if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN)
				TranslateMessage (&msg);
			onKey (t, msg);
		}
		else
			DispatchMessageW (&msg);
	}
	// If another window has taken the capture, it must keep it.
	if (GetCapture () == t.captureWindow)
		ReleaseCapture ();
}

// The command still carried by an enabled item under menu, once the loop is over.
bool stillOffered (HMENU menu, UINT command, std::set<HMENU>& seen)
{
	// Looks at the live menu, not the copies, because the owner may have changed it while the loop
	// ran. `seen` stops the recursion when a menu contains itself. Needs the lock, which finish()
	// holds.
	Menu* m = lookupMenu (menu);
	if (!m || !seen.insert (menu).second)
		return false;
	for (const MenuItem& item : m->items)
		if (enabled (item) && !(item.type & MFT_SEPARATOR) &&
		    (item.subMenu ? stillOffered (item.subMenu, command, seen) : item.id == command))
			return true;
	return false;
}

UINT finish (Tracker& t, HMENU menu)
{
	closeFrom (t, t.barMode ? 1 : 0);
	// Flags 0xFFFF with a null menu tell the owner that the menu has closed.
	SendMessageW (t.owner, WM_MENUSELECT, MAKEWPARAM (0, 0xFFFF), 0);
	if (t.barMode)
	{
		// closeFrom left the bar's level; it goes before the bar is drawn again without a
		// highlight.
		t.levels.clear ();
		drawMenuBarShown (t.owner);
	}
	SendMessageW (t.owner, WM_EXITMENULOOP, t.barMode ? FALSE : TRUE, 0);
	if (!t.chosen)
		return 0;
	// Taken after the last message to the owner, whose handlers need the lock released.
	UserLock lock;
	std::set<HMENU> seen;
	return stillOffered (menu, t.chosen, seen) ? t.chosen : 0;
}

} // namespace shownmenu

RECT menuBarRect (const Window& w)
{
	using namespace shownmenu;
	if (!hasMenuBar (w) || (w.style & WS_MINIMIZE))
		return {0, 0, 0, 0};
	// The bar is the difference between the frame with a menu and without: top insets of 30 and 50
	// put it from 30 to 50.
	RECT without = frameInsets (w.style, w.exStyle, false, false);
	RECT with = frameInsets (w.style, w.exStyle, true, false);
	return {without.left, without.top, rectWidth (w.rect) - without.right, with.top};
}

UINT trackPopupMenuShown (HWND owner, HMENU menu, UINT flags, POINT at, const std::function<void ()>& prepared)
{
	using namespace shownmenu;
	if (!registerMenuClass ())
		return 0;
	Tracker t;
	t.owner = owner;
	t.flags = flags;
	SendMessageW (owner, WM_ENTERMENULOOP, TRUE, 0);
	SendMessageW (owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM> (menu), MAKELPARAM (0, FALSE));
	// After the owner's WM_INITMENUPOPUP and before the items are copied, so changes made by
	// either are shown.
	if (prepared)
		prepared ();
	auto level = std::make_unique<Level> ();
	level->tracker = &t;
	level->menu = menu;
	level->items = itemsOf (menu);
	SIZE size = layoutPopup (*level, owner, rectHeight (screenArea ()));
	// Alignment needs the finished size, so it follows the layout; without a flag the point is the
	// top left corner.
	if (flags & TPM_RIGHTALIGN)
		at.x -= size.cx;
	else if (flags & TPM_CENTERALIGN)
		at.x -= size.cx / 2;
	if (flags & TPM_BOTTOMALIGN)
		at.y -= size.cy;
	else if (flags & TPM_VCENTERALIGN)
		at.y -= size.cy / 2;
	RECT area = screenArea ();
	// Turned over at the screen's edges, so that the pointer stays off the items.
	if (at.x + size.cx > area.right)
		at.x = at.x - size.cx >= area.left ? at.x - size.cx : area.right - size.cx;
	if (at.y + size.cy > area.bottom)
		at.y = at.y - size.cy >= area.top ? at.y - size.cy : area.bottom - size.cy;
	at.x = std::max (at.x, area.left);
	at.y = std::max (at.y, area.top);
	level->screen = {at.x, at.y, at.x + size.cx, at.y + size.cy};
	Level* made = level.get ();
	t.levels.push_back (std::move (level));
	made->window = CreateWindowExW (WS_EX_TOPMOST | WS_EX_NOACTIVATE, menuClass, u"", WS_POPUP, at.x, at.y, size.cx,
	                                size.cy, GetAncestor (owner, GA_ROOT), nullptr, nullptr, made);
	if (made->window)
	{
		ShowWindow (made->window, SW_SHOWNOACTIVATE);
		UpdateWindow (made->window);
		t.captureWindow = made->window;
		run (t);
	}
	else
		t.levels.clear ();
	// Runs also when no window could be made, so the owner's WM_ENTERMENULOOP is matched by
	// WM_EXITMENULOOP.
	return finish (t, menu);
}

void trackMenuBarShown (HWND window, POINT at, bool keyboard, char16_t key)
{
	using namespace shownmenu;
	HMENU bar = GetMenu (window);
	RECT place;
	{
		UserLock lock;
		Window* w = lookupWindow (window);
		if (!w || !bar)
			return;
		place = menuBarRect (*w);
		if (rectEmpty (place))
			return;
		// menuBarRect answers window coordinates, while the tracker compares points on the screen.
		RECT onScreen = screenWindowRect (w);
		place = offsetRect (place, onScreen.left, onScreen.top);
	}
	if (keyboard && key)
	{
		// Alt with a letter no item of the bar underlines opens nothing.
		std::vector<MenuItem> items = itemsOf (bar);
		// Decided before any message is sent, so a letter that doesn't match leaves no trace of a
		// menu loop.
		if (std::none_of (items.begin (), items.end (),
		                  [key] (const MenuItem& item) { return selectable (item) && mnemonicOf (item) == upper (key); }))
			return;
	}
	if (!registerMenuClass ())
		return;
	Tracker t;
	t.owner = window;
	t.barMode = true;
	t.captureWindow = window;
	SendMessageW (window, WM_ENTERMENULOOP, FALSE, 0);
	SendMessageW (window, WM_INITMENU, reinterpret_cast<WPARAM> (bar), 0);
	auto level = std::make_unique<Level> ();
	level->tracker = &t;
	level->menu = bar;
	level->bar = true;
	level->window = window;
	level->screen = place;
	// Copied after WM_INITMENU, in which the owner may still change the bar.
	level->items = itemsOf (bar);
	layoutBar (*level);
	t.levels.push_back (std::move (level));
	Level& first = *t.levels[0];
	size_t depth = 0;
	int index = -1;
	if (!keyboard)
	{
		if (hit (t, at, depth, index) && index >= 0)
			openBarItem (t, index, false);
	}
	else if (key)
	{
		// The letter goes through the same path as one typed during the loop, so shared letters
		// and opening behave alike.
		MSG typed {window, WM_SYSCHAR, key, 0, 0, {0, 0}, 0};
		onKey (t, typed);
	}
	else
		select (t, 0, nextSelectable (first, -1, 1));
	// A press on an empty part of the bar selects nothing, and the loop is skipped; finish() still
	// sends the closing messages.
	if (first.selected >= 0)
		run (t);
	UINT chosen = finish (t, bar);
	// Posted, not sent, so the command runs after this function has let go of the menu.
	if (chosen)
		PostMessageW (window, WM_COMMAND, MAKEWPARAM (chosen, 0), 0);
}

void drawMenuBarShown (HWND window, int selected)
{
	using namespace shownmenu;
	HMENU bar = GetMenu (window);
	RECT place;
	{
		UserLock lock;
		Window* w = lookupWindow (window);
		if (!w || !bar)
			return;
		place = menuBarRect (*w);
	}
	if (rectEmpty (place))
		return;
	// Just for this drawing: it has no tracker, and its `screen` holds window coordinates, of
	// which layoutBar uses the height alone.
	Level level;
	level.menu = bar;
	level.bar = true;
	level.window = window;
	level.screen = place;
	level.items = itemsOf (bar);
	level.selected = selected;
	layoutBar (level);
	// Drawn aside, then put into the frame: only the bar is shown again.
	int w = rectWidth (place), h = rectHeight (place);
	std::vector<uint32_t> pixels (static_cast<size_t> (w) * h);
	// The drawing's origin is the bar's corner, with 4 bytes for each pixel and rows of w pixels.
	HDC dc = createSurfaceDC (pixels.data (), w, h, w * 4);
	if (!dc)
		return;
	fill (dc, {0, 0, w, h}, GetSysColor (COLOR_MENU));
	for (size_t i = 0; i < level.items.size (); i++)
		drawItem (dc, level, window, i, level.places[i]);
	DeleteDC (dc);
	UserLock lock;
	Window* target = lookupWindow (window);
	// Owner drawing ran the window's code without the lock, so the window may be gone or its bar
	// moved or resized; the finished pixels then no longer fit and are dropped.
	if (!target || !sameRect (menuBarRect (*target), place))
		return;
	Surface& s = windowSurface (*target);
	// Stops at the edges of the surface, which may be smaller than the bar's rectangle. The top
	// byte of each copied pixel is set to 0xFF whatever the drawing left there.
	for (int y = 0; y < h && place.top + y < s.height; y++)
		for (int x = 0; x < w && place.left + x < s.width; x++)
			s.pixels[static_cast<size_t> (place.top + y) * s.width + place.left + x] =
			    pixels[static_cast<size_t> (y) * w + x] | 0xFF000000u;
	pixelsDrawn (*target, place);
}

} // namespace winposix
