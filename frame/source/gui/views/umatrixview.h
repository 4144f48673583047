#pragma once
// UMatrixDef, the data source and behaviour delegate of a table, and
// UMatrixView, the table: rows laid out by a row scale, columns by a column
// list, a row selection and a focus cell; its cell view (UMatrixClient,
// gui/views/umatrixclient.h) draws the rows and takes mouse and keys.

#include "base/fbitset.h"
#include "gui/views/uscrollview.h"

class BitSet;
class UColumnView;
class FMessage;
class String;
class UBitmap;
class UColumnList;
class UDrawDevice;
struct UKeyCode;
class UMatrixClient;
class UMatrixView;
class UScale;

// Every operation has a harmless default, so a subclass overrides only what
// it needs. Holds no reference on its view; the view tells it when it takes
// it and lets it go. GUI thread only.
class UMatrixDef: public CmObject
{
public:
	DECLARE_CMCLASS (UMatrixDef, CmObject)

	UMatrixDef ();
	// Points to the same view.
	UMatrixDef (const UMatrixDef& other);
	~UMatrixDef () override;

	CmObject* clone () override;

	// Once, when the cell view is first attached to a window.
	virtual bool initialize ();
	// column is the column number; the port carries clip, font and text colour.
	virtual bool drawCell (UDrawDevice& port, const URect& rect, int32 column, int32 row);
	// False: the table paints the default focus mark.
	virtual bool drawCellFocus (UDrawDevice& port, const URect& rect, int32 column, int32 row);
	// False: the table fills the row with the selection colour.
	virtual bool drawRowSelection (UDrawDevice& port, const URect& rect, int32 row);
	// True when an in-place edit control was opened. A click on no cell asks
	// with an empty rect, column -1 and row -1.
	virtual bool editCell (const URect& cellRect, int32 column, int32 row, bool byKeyboard);
	// False keeps the old focus cell.
	virtual bool canFocusCell (int32 column, int32 row);
	virtual bool focusMoved (int32 row, int32 column, bool byMouse);
	// The width of the text in font 11 of the view's scheme; 0 without either.
	virtual int32 getTextWidth (const char8* text, bool bold);
	virtual void refresh ();
	// With table style 0x1000000 the selection store itself, else a
	// notification after the table set its own bit.
	virtual bool selectRow (int32 row);
	virtual bool deselectRow (int32 row);
	// Asked only with table style 0x1000000; true by default.
	virtual bool isRowSelected (int32 row);
	virtual void willSelectRow (int32 row);
	virtual bool reservedQuery1 ();
	virtual bool reservedQuery2 ();
	virtual bool dragOver (FObject* dragData, int32 column, int32 row);
	virtual bool drop (FObject* dragData, int32 column, int32 row);
	// First for every key the cell view gets; true consumes it.
	virtual bool keyDown (const UKeyCode& key);
	virtual bool mouseDown (const UPoint& where);
	virtual bool mouseOverCell (int32 column, int32 row);
	// The text of a row for type-ahead; false: none.
	virtual bool getRowText (int32 row, String& text);
	// An update pass: beginDraw, one rowDone per row from row 0 in order
	// (also for rows above the update), endDraw.
	virtual void beginDraw ();
	virtual void rowDone ();
	virtual void endDraw ();
	// Not counted; null lets go.
	virtual void setMatrixView (UMatrixView* view);
	virtual void setAttached (bool attached);
	virtual void focusChanged (bool focused);

	UMatrixView* getMatrixView () const { return matrixView; }
	// The cell view's colour; requires a view.
	const UColor& getColor (int32 index) const;
	// Nothing without a view.
	void setColor (int32 index, const UColor& color);
	void setColorFromScheme (int32 index, const char8* name);
	// The definition becomes the value's owner under tag and the value gets
	// number. Without an editor an in-place editor is made for the value's
	// kind and installed in the cell view. Releases the caller's reference to
	// the value and answers it (borrowed).
	UValue* editValue (UValue* value, int32 tag, int32 number, const URect& rect, UView* editor);
	// Moves a row marker with the mouse until the buttons are released or
	// Escape is pressed; whether the row changed.
	bool trackRowDrag (int32& row);

protected:
	UMatrixView* matrixView = nullptr;
};

// The table. A scroll view whose target is its cell view. Holds its
// definition (the reference its creator handed over), its column list and
// its row scale. Reference counted like every view; GUI thread only.
class UMatrixView: public UScrollView
{
public:
	DECLARE_CMCLASS (UMatrixView, UScrollView)

	// Style bits of the table (the low ones are the scroll view's).
	enum MatrixStyle : uint64
	{
		kVLines = 0x80000,
		kHLines = 0x100000,
		kSelect = 0x200000,
		kExclusive = 0x400000,
		kSelectAlways = 0x800000,
		kDefinitionSelection = 0x1000000,
		kKeepMultiSelection = 0x2000000,
		kCellFocus = 0x4000000,
		kDragAndDrop = 0x8000000,
		kClose = 0x10000000,
		kKeySelection = 0x20000000,
		kEditMultiSelection = 0x40000000,
		kDoubleLines = 0x80000000,
		kFocusAlwaysShown = 0x100000000ull,
		kVLinesToBottom = 0x200000000ull,
		kExtLastCol = 0x400000000ull
	};

	enum Options : uint32
	{
		kRefreshOnEnable = 0x1,
		kFillFocus = 0x2,
		kStriped = 0x4,
		kShortFills = 0x8,
		kSortHighlight = 0x10,
		kSortBold = 0x20,
		kSelectedBold = 0x40,
		kFirstColumnBold = 0x80,
		kToggleSelection = 0x100,
		kToggleExclusive = 0x200,
		kLeaveLeft = 0x400,
		kLeaveRight = 0x800,
		kSlowEdit = 0x4000,
		kSlowEditExceptFirst = 0x8000,
		kKeepHorizontal = 0x10000
	};

	// Takes over the caller's references to def and columns. Without columns
	// the table makes one untitled column 100 wide. titleHeight -1 is the
	// scheme's column header height.
	UMatrixView (const URect& frame, uint32 style, uint32 styleHigh, UMatrixDef* def, UColumnList* columns,
	             int32 titleHeight, uint32 options);
	UMatrixView ();
	UMatrixView (const UMatrixView& other);
	~UMatrixView () override;

	void objectChanged (CmObject* changed, int32 message) override;
	CmObject* clone () override;
	bool setEnabled (bool enable) override;
	void setName (const char8* text) override;
	bool sizeChanged (const URect& previousSize) override;

	// The most rows a table holds: their selection set stays small and their
	// positions fit 32 bits at any usual row height.
	static constexpr int32 kMaxRowCount = 1 << 24;

	virtual int32 getColumnCount () const;
	// Counts above kMaxRowCount are cut to it.
	virtual void setRowCount (int32 count);
	virtual int32 getRowCount () const { return rowCount; }
	virtual void setRowHeight (int32 height);
	virtual int32 getRowHeight () const;
	virtual bool isRowSelected (int32 row) const;
	virtual void selectRow (int32 row);
	virtual void deselectRow (int32 row);
	virtual void selectAll ();
	virtual void selectNone ();
	virtual void makeCellVisible (int32 column, int32 row);
	// -1 redraws the whole view; rows outside the table do nothing.
	virtual void invalidateRow (int32 row);
	// A new bitmap of up to 20 selected rows (the caller owns it); null when
	// none is selected.
	virtual UBitmap* createSelectionImage ();
	// Borrowed.
	virtual UScale* getRowScale () const { return rowScale; }
	// Adds its own reference.
	virtual void setRowScale (UScale* scale);
	// Takes over the caller's reference; null and the current one are ignored.
	virtual void setMatrixDef (UMatrixDef* def);
	virtual URect& getContentRect (URect& r);

	// -1 when none.
	int32 getFirstSelectedRow () const;
	UMatrixDef* getMatrixDef () const { return matrixDef; }
	UColumnList* getColumns () const { return columns; }
	// Takes over the caller's reference; null is ignored.
	void setColumns (UColumnList* list);
	UMatrixClient* getClientView () const;
	uint32 getOptions () const { return options; }
	UView* getEditControl () const;
	int32 getVisibleWidth ();
	bool isLastColumnExtended () const;
	// The column header of the "title" style, or null.
	UColumnView* getColumnView () const;
	void setFocusRow (int32 row);
	int32 getFocusRow () const;
	void setFocusColumn (int32 column);
	int32 getFocusColumn () const;
	void setSelectionColumn (int32 column) { selectionColumn = column; }
	int32 getSelectionColumn () const { return selectionColumn; }
	bool isTracking () const { return tracking; }
	void setTracking (bool state) { tracking = state; }
	bool hasContent (URect& r);
	void updateContentSize ();
	// Takes over the caller's reference to the control.
	void setEditControl (UView* control, bool takeFocus);
	void openTextEditor (const URect& rect, const String& text);
	bool hitTest (const UPoint& where, int32& column, int32& row, URect& cellRect);
	// The enclosing modal dialog gets its OK notification, a popup window
	// closes; false for anything else.
	static bool closeEnclosingWindow (UWindow* window);
	// Whether a selected row exists in the bit set (the table's own store).
	const BitSet& getSelection () const { return selection; }

private:
	friend class UMatrixClient;

	// Widens the last visible column until the columns fill the header.
	void extendLastColumn ();

	// Collects the window's redraws for a bulk change and updates it after.
	class RedrawCollector
	{
	public:
		explicit RedrawCollector (UView* view);
		~RedrawCollector ();

	private:
		UWindow* window = nullptr;
		bool wasCollecting = false;
	};

	UScale* rowScale = nullptr;
	int32 rowCount = 0;
	bool tracking = false;
	int32 selectionColumn = -1;
	UMatrixDef* matrixDef = nullptr;
	UColumnList* columns = nullptr;
	BitSet selection;
	uint32 options = 0;
};
