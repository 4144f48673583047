#pragma once
// UIDescriptionElement: one element of a view description (a skin file or a
// template text), the element table of the 109 kinds, and the attribute lists
// and value forms through which every kind reads and writes its attributes.

#include "base/fstring.h"
#include "base/tarray.h"

class CmArray;
class FStream;
class UColor;
class UIDescription;
class UPoint;
class URect;

// A word of a style table and the value it stands for. A table is an array
// of rows ended by a row whose word is null; it serves as a set of bits or as
// a list of choices.
struct UIStyleWord
{
	const char8* word;
	uint32 valueLow;
	uint32 valueHigh;

	uint64 value () const { return (static_cast<uint64> (valueHigh) << 32) | valueLow; }
};

// The base of every element kind. Not an FObject: an element is owned by its
// parent (a root by its description), is never shared and is deleted through
// its virtual destructor. GUI thread only.
class UIDescriptionElement
{
public:
	using ElementList = TArray<UIDescriptionElement*>;

	static constexpr int32 kNumElementCodes = 109;

	// Null gives the empty name.
	explicit UIDescriptionElement (const char8* name = nullptr);

	// --- Virtual operations, in slot order
	// Destroys the children in list order, then the own fields.
	virtual ~UIDescriptionElement ();
	// The list belongs to the caller and does not outlive the call: copy what is kept.
	virtual void readAttributes (CmArray* attributes);
	// Sets "name" and "data", also when they are empty.
	virtual void writeAttributes (CmArray* attributes);
	virtual bool resolve ();
	virtual bool isValid ();
	virtual void setText (const char8* text);
	virtual const char8* getText ();
	// The parent's description; null without a parent.
	virtual UIDescription* getDescription ();
	// Name, then data, as stored texts; false at the first failure, keeping
	// what was read before.
	virtual bool load (FStream& stream);
	virtual bool save (FStream& stream);
	// A new, empty element of the same kind; the caller owns it.
	virtual UIDescriptionElement* newInstance ();
	virtual int32 getCode ();
	// True for code 0 and the codes of the kind and its bases.
	virtual bool isKindOf (int32 code);

	// --- The element table
	// A new element of the code's row (the caller owns it); null for a row
	// without creator or a code outside the table.
	static UIDescriptionElement* createElement (int32 code);
	// The name of a row; null outside the table.
	static const char8* getElementName (int32 code);
	// The row of a name (exact, case-sensitive); -1 when there is none.
	static int32 findElementCode (const char8* name);
	const char8* getTagName ();

	// --- Tree
	// The child becomes owned.
	void addChild (UIDescriptionElement* child);
	// Inserts at index (0 to count) and becomes the parent.
	void insertChild (int32 index, UIDescriptionElement* child);
	// Hands the first entry that is this pointer back to the caller, who then
	// owns it; its parent link stays as it was.
	bool removeChild (UIDescriptionElement* child);
	int32 indexOfChild (UIDescriptionElement* child);
	// Removes (without destroying) every child whose getCode is the code.
	int32 removeChildrenOfKind (int32 code);
	// Removes and destroys every child whose getCode is the code.
	void deleteChildrenOfKind (int32 code);
	int32 countChildren () { return children.getCount (); }
	// Null outside 0 to count - 1.
	UIDescriptionElement* getChild (int32 index);
	ElementList& getChildren () { return children; }

	UIDescriptionElement* getParent () { return parent; }
	UIDescriptionElement* getRoot ();
	// True when this element is on the other's parent chain.
	bool isAncestorOf (UIDescriptionElement* other);
	// The first ancestor (from the parent up) whose getCode is the code.
	UIDescriptionElement* findAncestorOfKind (int32 code);
	// Appends the outermost view elements below this one; true when any.
	bool collectViews (ElementList& list);
	static bool collectChildrenOfKind (ElementList& list, UIDescriptionElement* parent, int32 kind);
	// The element's size when it is not empty, else the union of the extents
	// of the nearest views below it; empty without any.
	static URect getExtent (UIDescriptionElement* element);

	// --- Search by name (exact, case-sensitive; kind 0 accepts any element)
	// Bisects with the sorted-sections option of the description, else
	// findElement without descending.
	static UIDescriptionElement* findChild (UIDescriptionElement* parent, const char8* name, int32 kind);
	// In list order; with deep, a child that does not match is searched
	// through before its next sibling.
	static UIDescriptionElement* findElement (UIDescriptionElement* parent, const char8* name, int32 kind,
	                                          bool deep);
	// On a list kept in name order.
	static UIDescriptionElement* findSorted (ElementList& list, const char8* name, int32 kind);
	// Where the element goes in a list kept in name order: after every entry
	// whose name is less or equal, so entries of equal name keep their order.
	static int32 getSortedIndex (ElementList& list, UIDescriptionElement* element);

	// --- "property" children (code 41), counted from 0 among those that
	// qualify. Texts belong to the child. Null (0) when there is no such child.
	const char8* getPropertyName (int32 n);
	const char8* getPropertyValueAt (int32 n);
	const char16* getPropertyTitleAt (int32 n);
	const char8* getPropertyExtraAt (int32 n);
	UIDescriptionElement* getPropertyAt (int32 n);
	const char8* getPropertyValue (const char8* name, int32 n = 0);
	const char16* getPropertyTitle (const char8* name, int32 n = 0);
	const char8* getPropertyExtra (const char8* name, int32 n = 0);
	UIDescriptionElement* getProperty (const char8* name, int32 n = 0);
	// Null counts every property child.
	int32 countProperties (const char8* name);
	bool getPropertyBool (const char8* name, bool defaultValue, int32 n = 0);
	int32 getPropertyInt (const char8* name, int32 defaultValue, int32 n = 0);

	// The data words that mark elements for the description.
	bool isReference ();
	bool isTemporary ();

	const String& getName () const { return name; }
	const String& getData () const { return data; }
	void setName (const char8* text) { name.assign (text); }
	void setData (const char8* text) { data.assign (text); }

	// --- Attribute lists: CmArrays of FXmlAttribute. Names are compared
	// exactly; the first attribute of a name wins.
	// A new, empty list that owns what is put into it; the caller releases it.
	static CmArray* newAttributeList ();
	// The value text, owned by the list; null when absent.
	static const char8* getAttribute (CmArray* list, const char8* name);
	// Absent or empty: the default. "#" and hexadecimal digits: their low 8
	// bits (the default when no digit follows). Else the first decimal
	// number's low 32 bits, 0 when there is none.
	static int32 getAttributeInt (CmArray* list, const char8* name, int32 defaultValue);
	// False, out unchanged, when absent or empty; else the decimal rule.
	static bool readAttributeInt (CmArray* list, const char8* name, int32& out);
	// Four numbers left, top, right, bottom; "*" stands for 2147483647.
	static bool getAttributeRect (CmArray* list, const char8* name, URect& rect);
	// Four numbers x, y, width, height; false for a text holding a letter,
	// which is a size expression.
	static bool getAttributeSize (CmArray* list, const char8* name, UPoint& point, int32& width, int32& height);
	static bool getAttributeColor (CmArray* list, const char8* name, UColor& color);
	// A new owning list with a clone of every attribute, in order.
	static CmArray* copyAttributeList (CmArray* list);
	// Count, then name and value per attribute; false at the first failed write.
	static bool writeAttributeList (CmArray* list, FStream& stream);
	static bool readAttributeList (CmArray* list, FStream& stream);

	// Writers: each sets the first attribute of the name, or appends one.
	static bool setAttribute (CmArray* list, const char8* name, const char8* text);
	// The present value, the separator (when both texts are non-empty and
	// the separator is not 0) and the text.
	static bool appendAttribute (CmArray* list, const char8* name, const char8* text, char8 separator);
	// "%d", or with hex "#%X" of the value as unsigned 32 bits.
	static bool setAttributeInt (CmArray* list, const char8* name, int32 value, bool hex = false);
	static bool setAttributeRect (CmArray* list, const char8* name, const URect& rect);
	static bool setAttributeSize (CmArray* list, const char8* name, const UPoint& point, int32 width,
	                              int32 height);
	static bool setAttributePoint (CmArray* list, const char8* name, const UPoint& point);
	static bool setAttributeColor (CmArray* list, const char8* name, const UColor& color);
	static bool copyAttributes (CmArray* target, CmArray* source);

	// --- Value forms
	// Whole words: a word counts at its first occurrence only, and only when
	// neither neighbour is a letter or "-".
	static uint64 parseFlags (const char8* text, const UIStyleWord* table);
	static uint64 parseChoice (const char8* text, const UIStyleWord* table);
	static void formatFlags (String& out, uint64 value, const UIStyleWord* table);
	static void formatChoice (String& out, uint64 value, const UIStyleWord* table);
	static uint32 parseAlignment (const char8* text, uint32 defaultValue);
	static void formatAlignment (String& out, uint32 value, uint32 defaultValue);
	// A literal colour, a scheme colour name or a named colour of the
	// default scheme; false for a null or empty text.
	static bool parseColor (const char8* text, UColor& color);
	// The colour's text form: a predefined colour's keyword, else "#RRGGBB"
	// with "AA" appended when alpha is not full.
	static void formatColor (String& out, const UColor& color);
	static uint32 parseBitmapGroup (const char8* text);
	static void formatBitmapGroup (uint32 value, String& out);
	static uint32 parseAnimationMode (const char8* text);
	// The widths a "charwidth" text gives, for 8-bit character codes: entries
	// "a=5" or "[0-9]=0.5", each ended by "," or ";". A number with a point
	// and not above 1.0 is that fraction of the cell width. Sets widths[c]
	// and hasWidth[c] of every character an entry names.
	static void parseCharWidths (const char8* text, int32 cellWidth, int32 widths[256], bool hasWidth[256]);

	// Stream forms of values inside element streams.
	static bool writeColor (FStream& stream, const UColor& color);
	static bool readColor (FStream& stream, UColor& color);
	static bool writeRect (FStream& stream, const URect& rect);
	static bool readRect (FStream& stream, URect& rect);
	static bool writePoint (FStream& stream, const UPoint& point);
	static bool readPoint (FStream& stream, UPoint& point);
	// The framework's stored text record.
	static bool writeString (FStream& stream, const ConstString& text);
	static bool readString (FStream& stream, String& text);

	static const UIStyleWord justificationWords[];
	static const UIStyleWord bitmapGroupWords[];
	static const UIStyleWord animationModeWords[];

protected:
	UIDescriptionElement* parent;
	ElementList children;
	String name;
	String data;
};

// Makes a word table row from a 64-bit value.
constexpr UIStyleWord uiStyleWord (const char8* word, uint64 value)
{
	return UIStyleWord {word, static_cast<uint32> (value), static_cast<uint32> (value >> 32)};
}
