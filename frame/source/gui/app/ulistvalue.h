#pragma once
// The list values: an integer selection over an owned list of texts (list
// boxes, pop-up selectors), and a list of the most recent entries.

#include "gui/app/uvalue.h"

class CmContainer;
class CmLinkedList;

// The list side of a string list value; shares the value's reference count.
class IStringList: public FUnknown
{
public:
	virtual void addString (const char16* text) = 0;
	// Until the first null entry; nothing for null.
	virtual void addStrings (const char16* const* strings) = 0;
	// False outside the list.
	virtual bool setStringAt (int32 index, const char16* text) = 0;
	// Null outside the list; the text belongs to the list.
	virtual const char16* getStringAt (int32 index) = 0;
	virtual void removeAllStrings () = 0;
	virtual bool removeStringAt (int32 index) = 0;
	virtual int32 getCount () = 0;
	virtual bool contains (const char16* text) = 0;

	static const FUID iid;
};

// The value is the index of the selected text; -1 selects nothing. While the
// list holds n texts the range is 0 to n - 1; an empty list has -1 to -1.
class UStringListValue: public UIntDefValue, public IStringList
{
public:
	DECLARE_CMCLASS (UStringListValue, UIntDefValue)

	// The texts of a null-terminated array (null: none); nothing selected.
	explicit UStringListValue (const char16* const* strings = nullptr);
	UStringListValue (const UStringListValue& other);
	~UStringListValue () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return UValue::addRef (); }
	uint32 release () override { return UValue::release (); }

	CmObject* clone () override;
	// The selected text; empty without a selection.
	void toString (String& text) override;
	// The count and the texts; the selection is not stored.
	bool readFromStream (CmObjectArchive& archive) override;
	bool writeToStream (CmObjectArchive& archive) override;
	// "Value", "Min", "Max" and the list "Strings".
	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;

	// Before the first text that sorts after it (case-sensitive); the
	// selected index is not moved.
	virtual void addStringSorted (const char16* text);
	// At the head; the selected text stays selected.
	virtual void prependString (const char16* text);
	// Appends at the count, heads at 0; false elsewhere.
	virtual bool insertStringAt (int32 index, const char16* text);
	void removeAllStrings () override;
	bool removeStringAt (int32 index) override;

	// IStringList
	void addString (const char16* text) override;
	void addStrings (const char16* const* strings) override;
	bool setStringAt (int32 index, const char16* text) override;
	const char16* getStringAt (int32 index) override;
	int32 getCount () override;
	bool contains (const char16* text) override;

	// IValue: selects the first equal text (case-sensitive) with an edit.
	int32 getValueType () override { return 1; }
	tresult setText (const char16* text) override;

	// -1 when absent.
	int32 indexOf (const char16* text);
	// As setText, but an edit only when the selection moves.
	void selectString (const char16* text);
	// Adds every text to target, copies when target owns its elements.
	void copyStrings (CmContainer& target);

protected:
	// min 0 and max count - 1, or -1 and -1 for an empty list, set directly.
	void setRange ();

	CmLinkedList* strings;
};

// The newest entry first, at most a maximum of entries.
class URecentStringListValue: public UStringListValue
{
public:
	DECLARE_CMCLASS (URecentStringListValue, UStringListValue)

	explicit URecentStringListValue (int32 maximum);
	URecentStringListValue (const URecentStringListValue& other);
	CmObject* clone () override;

	// Moves an existing entry to the front; drops the oldest when full.
	void addString (const char16* text) override;
	// Also "Max Recent"; restoring it does not trim the list.
	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;

	// Drops the oldest entries beyond n.
	virtual void setMaxRecent (int32 n);
	int32 getMaxRecent () const { return maximum; }

private:
	int32 maximum;
};
