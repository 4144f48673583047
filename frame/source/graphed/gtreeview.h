#pragma once
// GTreeView: a scroll view holding a tree viewer (GTreeViewer) over a tree
// informer, with an optional column header above it.
// Least version: GTreeViewer's rows, expanders, drawing, keys and selection
// list; every entry is a row, the focus entry is the selection and
// a click selects its row or hands a cell of a further column to the informer.

#include "gui/views/uscrollview.h"

class GTree;
class GTreeEntry;
class GTreeInformer;
class UColumnList;

// Holds one reference to its informer. GUI thread.
class GTreeViewer: public UView
{
public:
	DECLARE_FCLASS (GTreeViewer, UView)

	static constexpr int32 kRowHeight = 16;

	GTreeViewer (const URect& rect, GTreeInformer* informer, int32 style);
	~GTreeViewer () override;

	bool mouseDown (const UPoint& where) override;
	// Up Arrow and Down Arrow focus the row above or below.
	bool onKeyDown (const UKeyCode& key) override;

	GTreeInformer* getInformer () const { return informer; }
	GTree* getTree () const;
	int32 getViewerFlags () const { return viewerFlags; }
	void setViewerFlag (int32 flag, bool state) { viewerFlags = state ? (viewerFlags | flag) : (viewerFlags & ~flag); }
	bool hasViewerFlag (int32 flag) const { return (viewerFlags & flag) != 0; }

	GTreeEntry* getFocusEntry () const { return focusEntry; }
	// Focuses and selects the entry and tells the dependents (message 1).
	void selectEntry (GTreeEntry* entry);
	// The rows: every entry below the root, depth first.
	int32 countRows () const;
	GTreeEntry* getEntryAtRow (int32 row) const;
	// Height of its rows; the width of its frame is kept at least.
	void fitToContent ();

	// Retained; null removes.
	void setColumnList (UColumnList* list);
	UColumnList* getColumnList () const { return columns; }
	// The cell of a column other than the first goes to the informer; a
	// click in the first column (or without columns) selects the row.
	bool clickCell (GTreeEntry* entry, int32 column, const URect& cell);

	// Raised when the tree viewers must lay their rows out again.
	static bool relayoutNeeded;

	GTreeViewer (const GTreeViewer&) = delete;
	GTreeViewer& operator= (const GTreeViewer&) = delete;

private:
	GTreeInformer* informer;
	GTreeEntry* focusEntry;  // not counted
	UColumnList* columns;
	int32 style;
	int32 viewerFlags;
};

// GUI thread.
class GTreeView: public UScrollView
{
public:
	DECLARE_FCLASS (GTreeView, UScrollView)

	GTreeView (const URect& rect, GTreeInformer* informer, uint32 style, uint32 scrollStyle, int32 barWidth);

	GTreeViewer* getViewer () const;
	// Given to the header when there is one and to the viewer.
	void setColumnList (UColumnList* list);
	// Takes over the caller's reference; null removes the header.
	void setColumnHeader (UView* header);
	UView* getColumnHeader () const { return header; }

private:
	UView* header = nullptr;  // a subview while shown
};
