#pragma once
// GTreeViewerBase: the common base of the viewers that show a GTree through
// its informer: the row model (rows are the entries of a row walk, never
// cached), focus, selection, scrolling and sizing, in-place renaming, the
// drop target, clicks, keys, the edit commands and the row drawing that both
// viewers share.

#include "graphed/gviewer.h"
#include "gui/controls/ukeyselector.h"

class CmContainer;
class CmLinkedList;
class GAction;
class GActionProcessorBase;
class GTree;
class GTreeEntry;
class GTreeInformer;
class GTreeIterator;
class UBitmap;
class UColumnList;
class UControl;
class UDrawDevice;
class UScrollView;

// A row record: the row index (-1 none), the entry's depth in the walk and the
// entry. {-1, 0, entry} looks up an entry's row, {row, 0, null} a row's entry.
struct GRowInfo
{
	int32 row = -1;
	int32 depth = 0;
	GTreeEntry* entry = nullptr;
};

// The text source of the type-ahead selector: a walk over the rows. The walk
// between the calls belongs to the client; selectFound deletes it.
class IKeySelectorClient: public UKeySelectorClient
{
public:
	virtual bool getFirstText (int32& index, GTreeIterator*& walk, String& text) = 0;
	virtual bool getNextText (int32& index, GTreeIterator*& walk, String& text) = 0;
	virtual void selectFound (int32 index, GTreeIterator*& walk) = 0;

	// UKeySelectorClient over the operations above.
	bool getStartItem (int32& index, int32& context, String& text) override;
	bool getNextItem (int32& index, int32 context, String& text) override;
	void selectItem (int32 index, int32 context) override;

protected:
	GTreeIterator* keyWalk = nullptr;
};

// Abstract; identity object, reference counted like every view. Holds a
// reference to its informer, owns its column list, selection, edit control
// and key selector; entries (focus, edited) are not retained: they belong to
// the tree. Is in the informer's viewer list and a dependent of the tree and
// of the column list. GUI thread only.
class GTreeViewerBase: public GViewer, public IKeySelectorClient
{
public:
	DECLARE_CMCLASS (GTreeViewerBase, GViewer)

	enum Style : uint32
	{
		kHideRoot = 0x2,
		kMultiSelect = 0x10,
		kNoIcons = 0x20,
		kColumnLines = 0x40,
		kRowLines = 0x80,
		kLastColumnLine = 0x100,
		kRubberSelect = 0x200,
		kDefaultAction = 0x400,
		kKeySelect = 0x800,
		kSinglePass = 0x1000,
		kHoverReports = 0x8000,
		kDropOnRowOnly = 0x10000,
		kFocusAlways = 0x40000,
		kDragCopies = 0x80000,
		kKeepSelection = 0x100000,
		kSelectionBands = 0x200000,
		kQuietFocus = 0x1000000
	};

	// Registers with the informer and the tree and asks the informer for the
	// columns (viewerKind 0 tree viewer, 1 folder viewer).
	GTreeViewerBase (const URect& frame, GTreeInformer* informer, int32 viewerKind);
	// No informer, selection or column list; registers nowhere.
	GTreeViewerBase ();
	// Shares the informer and the column list with references and
	// registrations of its own; no edit control, no key selector.
	GTreeViewerBase (const GTreeViewerBase& other);
	~GTreeViewerBase () override;

	CmObject* clone () override = 0;

	// --- The base's own operations, in slot order
	virtual void setFocusRow (GRowInfo& row, bool scroll, bool select);
	virtual void setFocusEntry (GTreeEntry* entry, bool redrawOld, bool scroll, bool select);
	virtual GTreeEntry* getDropTarget () = 0;
	virtual void selectAll (bool select);
	virtual void invertSelection ();
	virtual void redrawRow (GRowInfo& row) = 0;
	virtual void redrawEntryRow (GTreeEntry* entry, int32 row);
	virtual bool activateFocusEntry () = 0;
	virtual bool computeDataRect (URect& rect) = 0;
	virtual void focusParent () = 0;
	virtual bool redrawEntry (GTreeEntry* entry);
	// A new walk positioned at the first row; the caller deletes it. Null: no rows.
	virtual GTreeIterator* newRowIterator ();
	virtual bool getRowRect (GRowInfo& row, URect& rect) = 0;
	virtual int32 rowCount () = 0;
	virtual int32 rowTop (int32 row) = 0;
	// May answer a row outside the rows.
	virtual int32 rowAtY (int32 y) = 0;
	virtual void horizontalArrow (bool left);
	virtual void expandKey (bool expand);
	virtual void selectRow (GRowInfo& row, URect& cell, bool exclusive) = 0;
	virtual void deselectRow (GRowInfo& row, URect& cell) = 0;

	// --- GViewer and UView
	void objectChanged (CmObject* changed, int32 message) override;
	int32 handleMessage (FMessage* message) override;
	bool mouseUp (const UPoint& where) override;
	bool onMouseMove (const UPoint& where) override;
	bool onMouseEnter (const UPoint& where) override;
	bool onMouseLeave (const UPoint& where) override;
	bool onKeyDown (const UKeyCode& key) override;
	void focusGained () override;
	void focusLost () override;
	bool onDragLeave (const UPoint& where, UDragPack* pack) override;
	int32 onDrop (const UPoint& where, UDragPack* pack) override;
	bool acceptDrag (const UPoint& where, UDragPack* pack) override;
	bool getSelectionRect (GSelection* selection, URect& rect) override;
	GSelection* createSelection () override;
	bool attachedToWindow (UView* parent) override;

	// --- IKeySelectorClient
	bool getFirstText (int32& index, GTreeIterator*& walk, String& text) override;
	bool getNextText (int32& index, GTreeIterator*& walk, String& text) override;
	void selectFound (int32 index, GTreeIterator*& walk) override;

	// --- Rows
	// By entry when the record has one (overwriting row), else by row.
	bool findRow (GRowInfo& row);
	// -1 when the entry is not shown.
	int32 rowOfEntry (GTreeEntry* entry);
	bool rowAt (const UPoint& where, GTreeEntry** entry, int32* row);
	bool rowAtPoint (const UPoint& where, GRowInfo& row);
	int32 indentX (int32 depth) const { return indentWidth * depth + leftMargin; }
	bool rowAtScrollPoint (UScrollView* view, const UPoint& where, GTreeEntry** entry, int32* row);
	bool getRowCell (GRowInfo& row, URect& rect);
	// After a change of a shown entry: the whole view when its sub entries
	// were rebuilt (0x200) or it moved, else its row; 0x100 asks to redraw.
	void redrawChangedRow (GTreeEntry* entry, int32 message);
	void selectRowAt (int32 row, bool select);

	// --- Scrolling and layout
	void scrollToRow (int32 row);
	void showEntry (GTreeEntry* entry, bool withRowsBelow);
	// filter: what GTree::collectEntries asks of each entry.
	bool revealEntries (class GTreeEntryPredicate* filter, bool collapseFirst);
	void expandAll (bool expand);
	// Never smaller than the parent; always true.
	bool updateFrameSize (bool useDataRect, bool countRows);
	void setMargins (int32 left, int32 top);
	void getMargins (int32& left, int32& top) const;
	// Retained; false when it is the list already.
	bool setColumnList (UColumnList* list);

	// --- In-place renaming
	bool beginEdit (GTreeEntry* entry, const URect& cell);
	// Ends the open edit (writing its text back) and installs control, whose
	// reference passes to the viewer; null only ends.
	void setEditControl (UControl* control);
	void setEditControlFor (URect* cell, int32 state, UControl* control);
	void setEditTarget (GTreeEntry* entry, int32 column);

	// --- Drop target and row geometry
	void hideDropTarget (UDragPack* pack);
	bool canDropOn (CmLinkedList& objects, GTreeEntry* entry, GTreeInformer* withInformer);
	int32 iconWidth (GTreeEntry* entry);
	void expanderBox (const UPoint& at, URect& box);
	bool pointInExpander (const UPoint& where);
	void adaptDialogBackground ();

	// --- Clicks, keys and edit commands
	// Whether the pointer ended on another row than the pressed one.
	bool trackClick (const UPoint& where, bool forDrag);
	bool keyDown (const UKeyCode& key);
	int32 deleteSelected (GAction* action, bool canOnly);
	void newFolder (GTreeEntry* parent);
	void sendWindowAction (int32 tag);
	void sendEntrySelected (GTreeEntry* entry);

	// --- Row cells, icons, lines and dragging (called by the viewers)
	int32 drawRowCell (UDrawDevice& port, const URect& cell, GTreeEntry* entry, bool ignoreSelection, bool drawFocus);
	bool drawEntryIcon (UDrawDevice& port, const UPoint& at, GTreeEntry* entry);
	bool drawFolderGlyph (UDrawDevice& port, const UPoint& at, bool open);
	void drawColumnLines (const URect& update);
	void drawRowLines (const URect& update);
	void dragSelectedRows ();
	// The picture of the selected entries that have rows, drawn at their
	// places within bounds; the caller releases it.
	UBitmap* createDragPicture (const URect& bounds);

	// --- Accessors
	GTreeInformer* getInformer () const { return informer; }
	GTree* getTree () const;
	int32 getRowHeight () const { return rowHeight; }
	int32 getIndentWidth () const { return indentWidth; }
	UColumnList* getColumnList () const { return columns; }
	GTreeEntry* getFocusEntry () const { return focusEntry; }
	UControl* getEditControl () const { return editControl; }
	GTreeEntry* getEditEntry () const { return editEntry; }
	URect* getEditRect () const { return editRect; }
	int32 getEditColumn () const { return editColumn; }
	int32 getEditRow () const { return editRow; }
	int32 getEditState () const { return editState; }
	bool isEditing () const { return editControl && editEntry; }
	uint32 getStyleFlags () const { return styleFlags; }
	void setStyleFlags (uint32 flags) { styleFlags = flags; }
	bool hasStyle (uint32 bit) const { return (styleFlags & bit) != 0; }
	void setStyle (uint32 bit, bool state) { styleFlags = state ? (styleFlags | bit) : (styleFlags & ~bit); }
	// The informer's option flags 0x1, 0x2 and 0x4, inverted (true: clear).
	bool canRenameEntries () const;
	void setCanRenameEntries (bool state);
	bool clickSelectsAlone () const;
	void setClickSelectsAlone (bool state);
	bool canMoveEntries () const;
	void setCanMoveEntries (bool state);
	void setFullRowSelection (bool state);
	bool hasFullRowSelection () const { return (getViewerFlags () & kFullRowSelection) != 0; }
	bool sendsEntrySelected () const { return (getViewerFlags () & kSendsEntrySelected) != 0; }
	static void setSelectedRowDrawing (bool state);
	UKeySelector* getKeySelector () const { return keySelector; }
	// Takes over the caller's reference.
	void setKeySelector (UKeySelector* selector);
	uint32 getDragModifiers (int32 index) const { return dragModifiers[index & 1]; }
	void setDragModifiers (int32 index, uint32 bits) { dragModifiers[index & 1] = bits; }

	// Set by other code to end a running click tracking.
	static void cancelTracking () { trackingCancelled = true; }
	// The optional default folder icons (not retained); null removes them.
	static void setDefaultFolderIcons (UBitmap* closed, UBitmap* open);

	GTreeViewerBase& operator= (const GTreeViewerBase&) = delete;

protected:
	// The processor edits run through: the edit controller's, else the
	// process-wide one; null without either.
	GActionProcessorBase* findActionProcessor () const;
	// The dragged objects of a pack, as a drop considers them.
	void listDraggedObjects (UDragPack* pack, CmLinkedList& objects);
	void commitRename (FUnknown* value);
	void resetEditControl (FMessage* message);
	int32 interpretAction (FMessage* message, GAction* action, bool canOnly);
	int32 paste (GAction* action, bool canOnly);
	void openFocusEntry ();
	bool arrowKey (const UKeyCode& key);
	void redrawAllViewers (bool includingThis);

	int32 indentWidth = 20;
	int32 rowHeight = 16;
	GTreeInformer* informer = nullptr;  // counted
	uint32 styleFlags = 0;
	UColumnList* columns = nullptr;     // counted
	GTreeEntry* focusEntry = nullptr;   // not counted
	UControl* editControl = nullptr;    // counted
	GTreeEntry* editEntry = nullptr;    // not counted
	int32 editColumn = 0;
	int32 editRow = -1;
	URect* editRect = nullptr;
	int32 editState = -1;
	UKeySelector* keySelector = nullptr;  // counted
	int32 leftMargin = 6;
	int32 topMargin = 6;
	uint32 dragModifiers[2] = {0, 4};

	static bool trackingCancelled;
};
