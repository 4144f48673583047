#pragma once
// GTreeInformer: what a tree and its viewers ask about the data objects
// (titles, icons, children, consent to edits, sort order), the viewer list
// and the look of the rows; GTreeObjectsInformer asks a list of informers.

#include "collect/cmlinkedlist.h"
#include "gui/draw/ucolor.h"

class CmContainer;
class GTree;
class GTreeEntry;
class UBitmap;
class UBitmapFont;
class UBrush;
class UColumnList;
class UDragPack;
class UDrawPort;
class UFont;
class URect;
class UScheme;
struct UKeyCode;

// The look of the rows, held by value in the informer. Icons and the scheme
// are borrowed; the brush and the font are owned (one reference each).
struct GTreeAppearance
{
	GTreeAppearance ();
	GTreeAppearance (const GTreeAppearance& other);
	~GTreeAppearance ();
	GTreeAppearance& operator= (const GTreeAppearance&) = delete;

	// The own brush, else the scheme's brush 28.
	const UBrush* getBackground () const;
	// One process-wide font object, filled anew on each call.
	UFont* getLabelFont () const;
	void setBackground (const UBrush& brush);
	void setBackgroundColor (int32 predefinedColor);
	void setLabelFont (const UFont& font);
	void setFolderIcons (UBitmap* closed, UBitmap* open);
	void setExpanderIcons (UBitmap* collapsed, UBitmap* expanded);

	// Set by the row drawing while a selected row is drawn.
	static bool selectedRowDrawing;

	UColor focusFrameColor;
	UColor selectionColor;
	UColor expanderColor;
	UColor dropTargetColor;
	UColor folderColor;
	UColor lineColor;
	UColor color6;
	UColor gridColor;
	UColor selectedTextColor;
	UColor selectionBandColor;
	UBitmap* closedFolderIcon;
	UBitmap* openFolderIcon;
	UBitmap* collapsedBoxIcon;
	UBitmap* expandedBoxIcon;
	UBrush* background;
	UFont* labelFont;
	UScheme* scheme;
};

// The adapter between one tree and its viewers. Holds a reference to the
// tree and registers with it when the tree has no informer yet; viewers are
// kept without references. GUI thread.
class GTreeInformer: public CmObject
{
public:
	DECLARE_CMCLASS (GTreeInformer, CmObject)

	enum Options : int32
	{
		kNoRenaming = 0x1,
		kClickSelectsAlone = 0x2,
		kNoMoving = 0x4,
		kNoDeleting = 0x8,
		kNoDrops = 0x10,
		kCopyAllowed = 0x20,
		kPasteAllowed = 0x40,
		kSpanningSelection = 0x80
	};

	GTreeInformer ();
	GTreeInformer (GTree* tree, int32 options);
	GTreeInformer (const GTreeInformer& other);
	~GTreeInformer () override;

	CmObject* clone () override;

	// The informer interface, in slot order.
	virtual const char16* getObjectTitle (CmObject* object);
	virtual bool setEntryTitle (GTreeEntry* entry, const char16* text);
	virtual int32 getObjectIcon (CmObject* object, bool open, UBitmap*& icon);
	virtual bool getEntryIcon (GTreeEntry* entry, bool open, UBitmap*& icon);
	virtual bool drawCell (GTreeEntry* entry, UDrawPort* port, const URect& rect, int32 column, int32 row);
	virtual bool getColumns (CmObject* object, UColumnList* columns, int32 viewerKind);
	virtual bool canSelectInColumn (int32 column);
	virtual bool openEntry (GTreeEntry* entry, const URect& cell, int32 column, CmObject* viewer, int32 mode);
	virtual bool commitEdit (GTreeEntry* entry, int32 column, FUnknown* value, const URect& cell);
	virtual bool keyDown (GTreeEntry* entry, CmObject* viewer, const UKeyCode& key);
	virtual bool isFolderObject (CmObject* object, GTreeEntry* parent);
	virtual bool acceptEntry (GTreeEntry* entry);
	// options: bit 1 inverts the tree's sorting, bit 2 keeps the given order.
	virtual bool getSubObjects (CmObject* object, CmContainer* list, uint8& options);
	virtual bool getSubObjectsOfEntry (GTreeEntry* entry, CmContainer* list, uint8& options);
	// -1 not known, 0 no, other yes.
	virtual int32 hasSubObjects (CmObject* object, bool foldersOnly);
	virtual bool insertObjects (CmContainer* objects, GTreeEntry* parent);
	virtual bool removeObjects (CmContainer* objects, CmObject* parentObject);
	virtual bool moveObjects (CmContainer* objects, CmObject* oldParent, CmObject* newParent);
	// 0 not handled, 1 done, other cancelled.
	virtual int32 removeEntries (CmContainer* entries);
	virtual bool moveEntries (CmContainer* entries, GTreeEntry* target);
	virtual bool copyEntries (CmContainer* entries, GTreeEntry* target);
	virtual int32 dropObjects (CmContainer* objects, GTreeEntry* target, UDragPack* dragPack);
	virtual bool prepareObjects (CmContainer* source, CmContainer* destination);
	// what: a container of dropped objects, an object, an entry, or null.
	virtual bool canAcceptObjects (CmObject* what, CmObject* target);
	virtual bool canRemoveObject (CmObject* object, int32 mode);
	virtual bool canRename (CmObject* object);
	virtual int32 getNameColumn ();
	virtual bool expanderClicked (GTreeEntry* entry);
	virtual int32 compareEntries (GTreeEntry* a, GTreeEntry* b);
	virtual void saveSelection (CmObject* selection, CmObject* state);
	virtual int32 saveFocus (GTreeEntry* focus);
	virtual GTreeEntry* restoreFocus (GTreeEntry* entry, int32 token);
	virtual void restoreSelection (GTreeEntry* entry, CmObject* selection, CmObject* state);
	virtual void hoverChanged (GTreeEntry* entry, int32 row, int32 column);
	virtual CmObject* mapSelectedObject (CmObject* object);
	virtual GTree* getTree ();
	// The bitmap font that draws the entry labels (borrowed), or null: the
	// label font does.
	virtual UBitmapFont* getTextDrawer ();
	virtual void selectionChanged (CmObject* viewer);

	int32 getOptions () const { return options; }
	void setOptions (int32 newOptions) { options = newOptions; }
	GTreeEntry* getDropTarget () const { return dropTarget; }
	void setDropTarget (GTreeEntry* entry) { dropTarget = entry; }
	CmLinkedList& getViewers () { return viewers; }
	GTreeAppearance& getAppearance () { return appearance; }

	// Null for an index out of range.
	CmObject* getViewer (int32 index) const;
	// mode 0 adds the selected entries, 1 their data objects; true when the
	// container grew. viewer null: every viewer of the list.
	bool getSelectedObjects (CmContainer* container, int32 mode, CmObject* viewer);
	void entryChanged (CmObject* objectOrEntry, bool layoutChanged, bool rebuild);
	// The nearest data object above the object's entry of the class, or null.
	CmObject* findEnclosingObject (CmObject* object, const char8* className);

	GTreeInformer& operator= (const GTreeInformer&) = delete;

protected:
	GTree* tree;  // one reference
	GTreeEntry* dropTarget;
	int32 options;
	CmLinkedList viewers;  // ownership 0
	GTreeAppearance appearance;
};

// An informer that asks its sub-informers in list order.
class GTreeObjectsInformer: public GTreeInformer
{
public:
	DECLARE_CMCLASS (GTreeObjectsInformer, GTreeInformer)

	GTreeObjectsInformer ();
	GTreeObjectsInformer (GTree* tree, int32 options);
	// Holds copies of the other's sub-informers.
	GTreeObjectsInformer (const GTreeObjectsInformer& other);
	~GTreeObjectsInformer () override;

	CmObject* clone () override;

	const char16* getObjectTitle (CmObject* object) override;
	bool setEntryTitle (GTreeEntry* entry, const char16* text) override;
	int32 getObjectIcon (CmObject* object, bool open, UBitmap*& icon) override;
	bool getEntryIcon (GTreeEntry* entry, bool open, UBitmap*& icon) override;
	bool drawCell (GTreeEntry* entry, UDrawPort* port, const URect& rect, int32 column, int32 row) override;
	bool getColumns (CmObject* object, UColumnList* columns, int32 viewerKind) override;
	bool openEntry (GTreeEntry* entry, const URect& cell, int32 column, CmObject* viewer, int32 mode) override;
	bool commitEdit (GTreeEntry* entry, int32 column, FUnknown* value, const URect& cell) override;
	bool isFolderObject (CmObject* object, GTreeEntry* parent) override;
	bool acceptEntry (GTreeEntry* entry) override;
	bool getSubObjects (CmObject* object, CmContainer* list, uint8& options) override;
	int32 hasSubObjects (CmObject* object, bool foldersOnly) override;
	bool canRename (CmObject* object) override;

	// Takes over the caller's reference; false for null.
	virtual bool addInformer (GTreeInformer* informer);

private:
	template <class Ask>
	bool askUntilTrue (Ask ask);

	CmLinkedList informers;  // ownership 1
};
