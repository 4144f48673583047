#pragma once
// UStringList: the framework's list of texts, a one-column table over the
// rows it owns, with its selection mirrored in an integer value. Rows may be
// translation keys, "~-~" rows are separators, and the context menu can copy
// all rows to the clipboard. UStringListWithTranslation shows translated
// texts sorted by what is shown while keeping the keys.

#include "collect/cmlinkedlist.h"
#include "collect/cmstring.h"
#include "gui/app/uvalue.h"
#include "gui/draw/ufont.h"
#include "gui/views/umatrixview.h"

class CmContainer;
class CmIterator;
class UStringList;

// A string with an integer identifier; equal and ordered by its text.
class CmStringWithId: public CmString
{
public:
	DECLARE_CMCLASS (CmStringWithId, CmString)

	CmStringWithId (const char16* text = nullptr, int32 id = 0);
	CmStringWithId (const CmStringWithId& other);
	CmObject* clone () override;

	int32 getId () const { return id; }

private:
	int32 id;
};

// Serves the rows of a string list. Points to the list's rows and font
// (not owned).
class UStringListDef: public UMatrixDef
{
public:
	DECLARE_CMCLASS (UStringListDef, UMatrixDef)

	UStringListDef (CmLinkedList* rows = nullptr, bool translate = false, UFont* font = nullptr);
	// Without an iteration.
	UStringListDef (const UStringListDef& other);
	~UStringListDef () override;
	CmObject* clone () override;

	// The text of an in-place edit goes into the selected row.
	void objectChanged (CmObject* changed, int32 message) override;
	bool drawCell (UDrawDevice& port, const URect& rect, int32 column, int32 row) override;
	bool editCell (const URect& rect, int32 column, int32 row, bool byKeyboard) override;
	bool getRowText (int32 row, String& out) override;
	void beginDraw () override;
	void rowDone () override;
	void endDraw () override;

	bool isTranslating () const { return translate; }

private:
	// The iterator's row while drawing, else the row at the index; null when
	// there is none.
	CmString* rowAt (int32 row) const;
	UStringList* getList () const;

	CmLinkedList* rows;
	UFont* font;
	CmIterator* iterator = nullptr;
	bool translate;
};

// Reference counted like every view; owns its rows. GUI thread only.
class UStringList: public UMatrixView
{
public:
	DECLARE_CMCLASS (UStringList, UMatrixView)

	enum ListFlags : uint32
	{
		kEditOnDoubleClick = 0x1,
		kEditOnClick = 0x2,
		kTranslate = 0x4,
		kCopyCommand = 0x8
	};

	static constexpr int32 kCopyTag = 1234;

	// title null: no header.
	UStringList (const URect& rect, uint64 style, uint32 listFlags, const char16* title);
	UStringList (const UStringList& other);
	~UStringList () override;
	CmObject* clone () override;

	// "ContextMenu" offers "Copy To Clipboard"; its "MenuSelect" copies every
	// row, each followed by "\n".
	int32 handleMessage (FMessage* message) override;
	void selectRow (int32 row) override;
	void deselectRow (int32 row) override;
	void selectNone () override;

	void setFont (const UFont& newFont) { font = newFont; }
	const UFont& getFont () const { return font; }
	int32 countStrings () const { return rows.getCount (); }
	bool removeAll ();
	bool removeStringAt (int32 index);
	void setStringAt (int32 index, const char16* text);
	void insertString (int32 index, const char16* text);
	void appendString (const char16* text);
	// With list flag 0x4 the rows come in the order of their translations.
	void addStringSorted (const char16* text);
	void setStrings (const CmContainer& strings);
	// A shared empty text when the row does not exist.
	const String& getStringAt (int32 index) const;
	int32 getSelectedIndex () { return selection.getIntValue (); }
	void setSelectedIndex (int32 index) { selection.setIntValue (index); }
	// The owner is not retained.
	void setSelectionOwner (FUnknown* owner, int32 tag) { selection.setOwner (owner, tag, false); }
	UIntValue& getSelectionValue () { return selection; }
	// Widens the view to its widest row plus extra, at most maxWidth; never
	// narrows it.
	void growToFitWidest (int32 extra, int32 maxWidth);
	int32 getMarkedRow () const { return markedRow; }
	uint32 getFlags () const { return listFlags; }
	const CmLinkedList& getRows () const { return rows; }

protected:
	void rowsChanged ();
	bool isAutoWidth () const { return (style & 0x8001) != 0; }
	void checkWidth (const char16* text);

	int32 markedRow = -1;
	uint32 listFlags;
	UIntValue selection {0, 1};
	UFont font;
	CmLinkedList rows;
};

// Rows are CmStringWithId whose identifier is the index of their key.
class UStringListWithTranslation: public UStringList
{
public:
	DECLARE_CMCLASS (UStringListWithTranslation, UStringList)

	UStringListWithTranslation (const URect& rect, int32 style, const char16* title);
	UStringListWithTranslation (const UStringListWithTranslation& other);
	~UStringListWithTranslation () override;
	CmObject* clone () override;

	void addString (const char16* text, bool translate, const char16* key);
	// displayed: the shown text, else the row's key; null when missing.
	const char16* getString (int32 index, bool displayed);
	bool removeAll ();

private:
	CmLinkedList keys;
};
