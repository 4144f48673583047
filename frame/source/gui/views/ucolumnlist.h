#pragma once
// UColumn and UColumnList: the column model of a table view, shared with its
// header and the choose-columns dialog. A column's number is its identity;
// positions are list indexes and change with moves.

#include "base/fattributes.h"
#include "base/fstring.h"
#include "collect/cmlinkedlist.h"

class BitSet;

// One column: widths, name and shown title, tooltip, number and flags.
// Owned by its list; GUI thread only.
class UColumn: public CmObject
{
public:
	DECLARE_CMCLASS (UColumn, CmObject)

	enum Flags : uint32
	{
		kMovable = 0x1,
		kVisible = 0x2,
		kSortable = 0x4,
		kHideable = 0x8,
		kNoTranslation = 0x10,
		kFixedWidth = 0x20,
		kBitmapTitle = 0x40
	};

	// minWidth -1 means the width.
	UColumn (int32 width = 0, const char16* name = nullptr, int32 minWidth = -1, bool translate = false,
	         const char16* tip = nullptr);
	UColumn (const UColumn& other);
	~UColumn () override;

	bool readFromStream (CmObjectArchive& archive) override;
	bool writeToStream (CmObjectArchive& archive) override;
	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;
	CmObject* clone () override;

	int32 getWidth () const { return width; }
	void setWidth (int32 w) { width = w; }
	int32 getMinWidth () const { return minWidth; }
	void setMinWidth (int32 w) { minWidth = w; }
	int32 getNumber () const { return number; }
	void setNumber (int32 n) { number = n; }
	uint32 getFlags () const { return flags; }
	void setFlags (uint32 bits) { flags = bits; }
	bool hasFlag (uint32 bit) const { return (flags & bit) != 0; }
	void setFlag (uint32 bit, bool state) { flags = state ? (flags | bit) : (flags & ~bit); }
	bool isMovable () const { return hasFlag (kMovable); }
	bool isVisible () const { return hasFlag (kVisible); }
	bool isSortable () const { return hasFlag (kSortable); }
	bool isHideable () const { return hasFlag (kHideable); }
	bool isFixedWidth () const { return hasFlag (kFixedWidth); }
	bool isPressed () const { return pressed; }
	void setPressed (bool state) { pressed = state; }

	const String& getName () const { return name; }
	// The title follows: the name's translation unless flag 0x10.
	void setName (const char16* text);
	const String& getTitle () const { return title; }
	void setTitle (const char16* text) { title.assign (text ? text : u""); }
	const String& getTip () const { return tip; }
	void setTip (const char16* text) { tip.assign (text ? text : u""); }
	FAttributes& getAttributes () { return attributes; }

private:
	void updateTitle ();

	FAttributes attributes;
	int32 width;
	int32 minWidth;
	String name;
	String title;
	String tip;
	int32 number = 0;
	uint32 flags;
	bool pressed = false;
};

// The ordered columns of a table, its sorting column and direction, and the
// stored arrangement. Owns its columns. Dependents read the change bits only
// inside their change reaction: changeDone clears them. GUI thread only.
class UColumnList: public CmObject
{
public:
	DECLARE_CMCLASS (UColumnList, CmObject)

	enum Flags : uint16
	{
		kMove = 0x1,
		kSize = 0x2,
		kTranslate = 0x4,
		kSort = 0x8,
		kHideable = 0x10,
		kDescending = 0x20,
		kSortingChanged = 0x40,
		kDirectionChanged = 0x80,
		kVisibilityChanged = 0x100,
		kWidthChanged = 0x200,
		kChangeBits = 0x3C0
	};

	// Options of addColumn and insertColumn.
	enum Options : uint32
	{
		kNotMovable = 0x1,
		kFixedWidth = 0x2,
		kNoTranslation = 0x4,
		kNotSortable = 0x8,
		kNotHideable = 0x10
	};

	// Asked for a column's optimal width; not owned by the list.
	class IWidthProvider
	{
	public:
		virtual ~IWidthProvider () = default;
		virtual int32 getOptimalWidth (int32 number) = 0;
	};

	explicit UColumnList (uint16 flags = 3);
	// Cloned columns, flags and sorting column; no name, no width provider.
	UColumnList (const UColumnList& other);
	~UColumnList () override;

	void changeDone (int32 message) override;
	bool readFromStream (CmObjectArchive& archive) override;
	bool writeToStream (CmObjectArchive& archive) override;
	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;
	CmObject* clone () override;

	// Cloned columns, flags, sorting column, width provider and name.
	void assign (const UColumnList& other);

	// width -1 with a title: the title's width in the "column" font + 11.
	// Null when the width is not positive. The list owns the column.
	UColumn* addColumn (int32 width, const char16* title, int32 minWidth = -1, uint32 options = 0,
	                    const char16* tip = nullptr);
	UColumn* insertColumn (int32 position, int32 width, const char16* title, int32 minWidth = -1,
	                       uint32 options = 0, const char16* tip = nullptr);
	bool removeVisibleColumn (int32 n);
	int32 getColumnCount () const { return columns.getCount (); }
	void removeAll ();
	bool removeColumn (UColumn* column);
	// Null outside the list.
	UColumn* getColumnAt (int32 position) const;
	int32 getVisibleColumnCount () const;
	int32 getTotalWidth () const;
	UColumn* findColumn (int32 number) const;
	UColumn* findColumnByName (const ConstString& name) const;
	UColumn* getVisibleColumn (int32 n) const;
	int32 getVisibleColumnNumber (int32 n) const;
	int32 getVisiblePosition (int32 number) const;
	bool getColumnRange (int32 number, int32& left, int32& right) const;
	bool getRangeAtIndex (int32 position, int32& left, int32& right) const;
	// -1 at or beyond the total width; a boundary belongs to the right column.
	int32 getColumnAtPosition (int32 x) const;
	int32 getVisibleIndexAtPosition (int32 x) const;
	bool getVisibleSet (BitSet& set) const;
	bool setColumnVisible (int32 number, bool visible);
	bool setVisibleColumns (const BitSet& set);
	// Announced through deferChange: dependents learn of it at the next flush.
	bool setColumnWidth (int32 number, int32 width);
	// Notifies at once when the width had to grow.
	bool setMinWidth (int32 number, int32 minWidth);
	bool moveColumn (int32 from, int32 to);
	void resetSortingColumn (bool notify);
	void setSortingColumnNumber (int32 number) { sortingColumn = number; }
	int32 getSortingColumnNumber () const { return sortingColumn; }

	uint16 getFlags () const { return flags; }
	bool hasFlag (uint16 bit) const { return (flags & bit) != 0; }
	void setFlag (uint16 bit, bool state) { flags = state ? uint16 (flags | bit) : uint16 (flags & ~bit); }
	bool isMovable () const { return hasFlag (kMove); }
	bool isResizable () const { return hasFlag (kSize); }
	bool isTranslate () const { return hasFlag (kTranslate); }
	void setTranslate (bool state) { setFlag (kTranslate, state); }
	bool isSortable () const { return hasFlag (kSort); }
	bool isHideable () const { return hasFlag (kHideable); }
	bool isDescending () const { return hasFlag (kDescending); }
	void setDescending (bool state) { setFlag (kDescending, state); }
	bool isWidthChanged () const { return hasFlag (kWidthChanged); }

	void setWidthProvider (IWidthProvider* provider) { widthProvider = provider; }
	IWidthProvider* getWidthProvider () const { return widthProvider; }
	// Stores the settings name, then restores the arrangement stored under it.
	void setName (const char8* text);
	// The settings name alone: nothing is restored.
	void setSettingsName (const String& text) { name = text; }
	const String& getName () const { return name; }
	void restoreSetup ();
	void storeSetup ();

	const CmLinkedList& getColumns () const { return columns; }

private:
	uint32 newColumnFlags (uint32 options, bool translate) const;
	bool applyVisible (UColumn* column, bool visible);

	CmLinkedList columns;
	uint16 flags;
	int32 sortingColumn = 0;
	IWidthProvider* widthProvider = nullptr;
	String name;
};
