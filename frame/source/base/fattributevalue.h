#pragma once
// FAttributeValue: the value of one named entry of an attribute tree or
// attribute table, with the rule by which it owns what it holds.

#include "collect/cmobject.h"

// The interface that a value asks an adopted interface object for when the
// value is copied: an object that offers it is copied, any other is shared.
class ICopyable: public FUnknown
{
public:
	// A new copy of the object with one reference, which the caller owns; null
	// when no copy can be made.
	virtual FUnknown* createCopy () = 0;

	static const FUID iid;
};

// A small tagged union: a 64-bit integer, a double, an 8-bit or 16-bit text
// (an owned text object or the caller's pointer), a CmObject, an interface or
// a 32-bit identifier, plus marks that survive every change of type. The value
// has no name of its own; tables and identifier attributes add the key.
// Reference counted like every CmObject; one thread at a time, since reading a
// text in the other width converts it in place.
class FAttributeValue: public CmObject
{
public:
	DECLARE_CMCLASS (FAttributeValue, CmObject)

	// The flags word. The type is (flags & kTypeMask): one type bit, or none
	// for an empty value.
	enum Flags : uint16
	{
		kInteger = 0x0001,
		kObject = 0x0002,      // a CmObject
		kFloat = 0x0004,
		kText = 0x0008,
		// Object or interface: the value added a reference when it took the
		// pointer and releases it when it lets go. Text: the caller's pointer,
		// never copied, never freed.
		kShared = 0x0010,
		kBorrowed = 0x0010,
		// Object or interface: the value took over the caller's reference and
		// releases it when it lets go.
		kAdopted = 0x0020,
		kMark1 = 0x0040,       // left out when a table is stored into a tree
		kMark2 = 0x0080,       // left out when a tree is copied
		kInterface = 0x0100,   // an FUnknown
		kIdentifier = 0x0200,
		kWide = 0x0400,        // text: made by the 16-bit setter
		kMark3 = 0x0800,       // the object is always archived in full

		kTypeMask = 0x030F,
		kOwnershipMask = 0x0030,
		kMarkMask = 0x08C0
	};

	// An empty value. Mark bit 0 gives kMark1, bit 1 kMark2, bit 3 kMark3; bit 2
	// is the new-entry request of the tables and is not stored.
	explicit FAttributeValue (int32 marks = 0);
	// The source's content as the setters would make it, and its marks. An
	// owned text is read from the source in the width its setter gave it, which
	// converts the source's text in place when it holds the other width. An
	// adopted object is cloned; an adopted interface is copied through
	// ICopyable, else shared.
	FAttributeValue (const FAttributeValue& source);
	// Lets go of the content as clear does.
	~FAttributeValue () override;

	// The binary record: the flags word, then the payload. Writing fails for a
	// borrowed text, an identifier and an empty value (only the flags word is
	// written); make borrowed texts owned first. Reading reports
	// kArchiveBadLength (-97) for an unreadable flags word or a type that has no
	// payload record.
	bool readFromStream (CmObjectArchive& archive) override;
	bool writeToStream (CmObjectArchive& archive) override;
	// A new value made by the copy constructor.
	CmObject* clone () override;

	// --- Setters. Each lets go of the old content first (except where a text
	// is changed in place) and keeps the marks.
	void setInt (int64 value);
	void setFloat (double value);
	void setId (uint32 id);
	// borrow true keeps the caller's pointer, which must outlive the value;
	// false copies the text into an owned text object (one the value already
	// owns is reused and changes width). A null text copies as the empty text.
	void setString8 (const char8* text, bool borrow);
	void setString16 (const char16* text, bool borrow);
	// ownership 0 (the caller keeps the object alive), kShared (a reference is
	// added now) or kAdopted (the caller's reference is taken over). Setting
	// the object the value already holds changes nothing, ownership included.
	void setObject (CmObject* object, uint16 ownership);
	void setInterface (FUnknown* object, uint16 ownership);
	// Releases a shared or adopted object or interface and an owned text
	// object, and sets the payload to 0; the type bits stay.
	void clear ();
	// The object of an object value, whose payload becomes 0 without a release:
	// the caller takes over whatever reference the value held. Null for other
	// types.
	CmObject* takeObject ();
	// Turns a borrowed text into an owned copy of the same width; nothing for
	// any other value.
	void makeTextOwned ();

	// --- Getters. They never fail: a missing conversion gives 0, 0.0 or null.
	uint16 getType () const { return flags & kTypeMask; }
	// The whole flags word: type, ownership and marks.
	uint16 getFlags () const { return flags; }
	// The integer; a text (also of a text object held as object) is scanned
	// for its first number ("x=12" gives 12, "1.9" gives 1). A double gives 0.
	int64 getInt ();
	// The double; a text is read with the first comma as decimal point
	// ("3,75" gives 3.75). An integer gives 0.0.
	double getFloat ();
	// The text in the asked width: of a text value, or of a text object held as
	// object; null for everything else. An owned text in the other width is
	// converted in place, and a borrowed text in the other width is first
	// copied into an owned one (the caller's text is not touched). So a
	// pointer answered earlier stays valid only until the value changes or is
	// read in the other width (getInt and getFloat read the 16-bit text).
	const char8* getString8 ();
	const char16* getString16 ();
	// The identifier of an identifier value, else 0.
	uint32 getId () const;
	// The object of an object value, the CmObject behind an interface value
	// (null when it is none), null for other types. No reference is added.
	CmObject* getObject () const;
	// The pointer of an object or interface value as it is held (no
	// conversion, no reference); null for other types.
	FUnknown* getUnknown () const;
	// Whether the text is 16-bit now: for a borrowed text, which setter made it;
	// for an owned text or a text object, its current width.
	bool isWide () const;

protected:
	// The owned text object of a text value, or null.
	CmObject* ownedText () const;
	// Lets go of the content of an object or interface value, or of an owned
	// text, without touching the flags.
	void releasePayload ();
	uint16 marks () const { return flags & kMarkMask; }

	// The bits of the payload by type. An identifier keeps the upper 32 bits 0.
	union Payload
	{
		uint64 bits;
		int64 integer;
		double number;
		uint32 id;
		CmObject* object;
		FUnknown* unknown;
		CmObject* textObject;  // owned text
		const char8* text8;    // borrowed 8-bit text
		const char16* text16;  // borrowed 16-bit text
	};

	Payload payload;
	uint16 flags;

private:
	template <class Unit>
	void setText (const Unit* text, bool borrow, uint16 widthBit);
};
