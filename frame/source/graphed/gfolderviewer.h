#pragma once
// GFolderViewer: the direct sub entries of one folder entry as a flat list,
// optionally in columns with a cell cursor; it follows a tree viewer and
// shows that viewer's current folder.

#include "graphed/gtreeviewerbase.h"

class CmObject;
class GTreeViewer;
class UDrawDevice;

// Reference counted like every view; GUI thread only. Holds a reference to
// its owner tree viewer and is its dependent; the folder shown is not
// retained. The base's editColumn is the cell cursor; editRow the row of the
// last click the informer's cell editor took.
class GFolderViewer: public GTreeViewerBase
{
public:
	DECLARE_CMCLASS (GFolderViewer, GTreeViewerBase)

	// The style word bits this viewer reads beyond the base's.
	enum FolderStyle : uint32
	{
		kClickAnywhere = 0x2000,
		kTransparent = 0x4000
	};

	// Moves of moveEditCell.
	enum CellMove : int32
	{
		kPreviousCell = 0,
		kNextCell = 1,
		kCellAbove = 2,
		kCellBelow = 3,
		kPageUpStays = 4,
		kPageDownStays = 5
	};

	GFolderViewer (const URect& frame, GTreeViewer* owner);
	// Without an owner: shows only what showFolder is given.
	GFolderViewer (const URect& frame, GTreeInformer* informer);
	GFolderViewer ();
	GFolderViewer (const GFolderViewer& other);
	~GFolderViewer () override;

	// --- CmObject and UView
	void objectChanged (CmObject* changed, int32 message) override;
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;
	bool draw (const URect& update) override;
	bool mouseDown (const UPoint& where) override;
	bool onKeyDown (const UKeyCode& key) override;
	bool sizeChanged (const URect& oldSize) override;
	bool getSelectionRect (GSelection* selection, URect& rect) override;

	// --- GTreeViewerBase
	GTreeEntry* getDropTarget () override;
	void redrawRow (GRowInfo& row) override;
	bool activateFocusEntry () override;
	bool computeDataRect (URect& rect) override;
	void focusParent () override;
	bool redrawEntry (GTreeEntry* entry) override;
	GTreeIterator* newRowIterator () override;
	bool getRowRect (GRowInfo& row, URect& rect) override;
	int32 rowCount () override;
	int32 rowTop (int32 index) override;
	int32 rowAtY (int32 y) override;
	void horizontalArrow (bool left) override;
	void selectRow (GRowInfo& row, URect& cell, bool exclusive) override;
	void deselectRow (GRowInfo& row, URect& cell) override;

	// The folder shown: the owner's current folder, else the one last shown.
	GTreeEntry* folder () const;
	void showFolder (GTreeEntry* folder);
	// Makes the owner tree viewer show and select entry.
	void openInTree (GTreeEntry* entry);
	// direction: one of CellMove.
	void moveEditCell (int32 direction);
	// position: among the visible columns. Whether the column fits.
	bool scrollColumnIntoView (int32 position);
	void drawFolderRow (UDrawDevice& port, GTreeEntry* entry, int32 y, int32 width);

	GTreeViewer* getOwner () const { return owner; }
	GTreeEntry* getShownFolder () const { return shownFolder; }
	// The cell cursor: the identifier of the column that Left and Right move.
	int32 getCellCursor () const { return editColumn; }

	GFolderViewer& operator= (const GFolderViewer&) = delete;

protected:
	void follow (GTreeViewer* newOwner);
	void entryChanged (GTreeEntry* entry, int32 message);
	// The sort key the column list asks for: ±(column + 1).
	int16 sortKeyOfColumns () const;

	GTreeViewer* owner = nullptr;         // counted
	GTreeEntry* shownFolder = nullptr;    // not counted

	// Carried across one rebuild of a folder's sub entries, for all folder viewers.
	static CmObject* savedSelection;
	static int32 savedFocusKey;
	static int32 savedFocusRow;
	static GTreeEntry* rebuiltFolder;
};
