#pragma once
// GTreeViewer: the viewer that shows a GTree as an indented outline (rows of
// the expanded entries, tree lines, expanders, icons, labels and further
// column cells) and keeps the current folder that a folder viewer follows.

#include "graphed/gtreeviewerbase.h"

class UDrawDevice;

// Reference counted like every view; GUI thread only. Entries (focus, current
// folder) are not retained: they belong to the tree.
class GTreeViewer: public GTreeViewerBase
{
public:
	DECLARE_CMCLASS (GTreeViewer, GTreeViewerBase)

	// The style word bits this viewer reads beyond the base's.
	enum TreeStyle : uint32
	{
		kShowLeaves = 0x1,          // the constructor's argument bit hides them
		kExpandAll = 0x8,
		kClickPastLastColumn = 0x100,
		kClickAnywhere = 0x2000,
		kTransparent = 0x4000,
		kNoTreeLines = 0x20000,
		kModifierDrag = 0x80000,
		kFixedTreeColumn = 0x400000
	};

	// style: the argument form (bit 0 hides leaves; bit 2 belongs to the
	// enclosing tree view; 0x800 makes a type-ahead selector).
	GTreeViewer (const URect& frame, GTreeInformer* informer, uint32 style);
	GTreeViewer ();
	GTreeViewer (const GTreeViewer& other);
	~GTreeViewer () override;

	// --- CmObject and UView
	void objectChanged (CmObject* changed, int32 message) override;
	CmObject* clone () override;
	bool draw (const URect& update) override;
	bool mouseDown (const UPoint& where) override;
	bool hasTooltip () const override;
	void getTooltip (FString& text, const UPoint& where) override;

	// --- GTreeViewerBase
	void setFocusRow (GRowInfo& row, bool scroll, bool select) override;
	void setFocusEntry (GTreeEntry* entry, bool collapseOld, bool scrollTo, bool select) override;
	GTreeEntry* getDropTarget () override;
	void selectAll (bool select) override;
	void redrawRow (GRowInfo& row) override;
	bool activateFocusEntry () override;
	bool computeDataRect (URect& rect) override;
	void focusParent () override;
	GTreeIterator* newRowIterator () override;
	bool getRowRect (GRowInfo& row, URect& rect) override;
	int32 rowCount () override;
	int32 rowTop (int32 index) override;
	int32 rowAtY (int32 y) override;
	void horizontalArrow (bool left) override;
	void expandKey (bool expand) override;
	void selectRow (GRowInfo& row, URect& cell, bool exclusive) override;
	void deselectRow (GRowInfo& row, URect& cell) override;

	// Expands or collapses the focus entry; true when that changed anything.
	virtual bool toggleFocusExpansion ();

	// --- The current folder
	// keepOpen: the old folder keeps its open mark and its branch.
	void setCurrentFolder (GTreeEntry* entry, bool keepOpen);
	GTreeEntry* getCurrentFolder () const { return currentFolder; }
	void setTypeAhead (bool on);

	// --- Rows and drawing
	bool showsLeaves () const { return hasStyle (kShowLeaves); }
	// The left edge of the informer's tree column; 0 without columns.
	int32 treeColumnX ();
	// toLastChild: the rows from the entry's row to its last child's row;
	// else every visible row below it. 0 for a collapsed entry.
	int32 countRowsBelow (GTreeEntry* entry, bool toLastChild);
	// Whether a later sibling passes the informer's filter (and is a folder
	// with foldersOnly).
	bool hasLaterVisibleSibling (GTreeEntry* entry, bool foldersOnly);
	void drawExpander (UDrawDevice& port, const UPoint& at, bool expanded);
	// column: the identifier of the column drawn, -1 for the one area
	// without columns.
	void drawColumn (UDrawDevice& port, const URect& columnArea, const URect& update, int32 column);
	// Toggles the entry when the point is on its expander.
	bool hitExpander (const UPoint& where, GRowInfo& row);
	bool toggleAt (const UPoint& where);

	// Raised by the preference editor when its tree viewers must lay their
	// rows out again.
	static bool relayoutNeeded;

	GTreeViewer& operator= (const GTreeViewer&) = delete;

protected:
	// Moves the open mark from the current folder to entry (null: none).
	void moveCurrentFolder (GTreeEntry* entry);
	// Collapses the ancestors of entry that have an entry as parent, nearest first.
	void collapseBranch (GTreeEntry* entry);
	// Expands the ancestors of entry from the outermost inward.
	void expandAncestors (GTreeEntry* entry);
	// The row's cell drawn now in a port of its own, or invalidated.
	void showRowCell (GRowInfo& row, URect& cell, bool fromDeselect);
	bool viewerIsOpen ();

	GTreeEntry* currentFolder = nullptr;  // not counted

	// Carries a current folder across a rebuild of sub entries; one for all
	// tree viewers.
	static GTreeEntry* pendingFolder;
};
