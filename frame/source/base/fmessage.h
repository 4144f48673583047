#pragma once
// FMessage, a named message with a table of named values, and its interface
// IMessage, through which code that knows no framework class reads and fills it.

#include "collect/cmobject.h"

#include "base/fattributetable.h"
#include "base/fstring.h"

// A message as an interface. Names are narrow texts; results are 0 for success
// and 1 for failure or absence. Getters borrow: texts and objects stay valid
// while the message holds the value unchanged.
class IMessage: public FUnknown
{
public:
	virtual bool isMessage (const char8* id) = 0;
	virtual const char8* getMessageID () = 0;
	virtual tresult setMessageID (const char8* id) = 0;
	virtual tresult setInt (const char8* name, int64 value) = 0;
	// A missing value gives 1 and writes 0.
	virtual tresult getInt (const char8* name, int64* value) = 0;
	virtual tresult setFloat (const char8* name, double value) = 0;
	// A missing value gives 1 and writes 0.0.
	virtual tresult getFloat (const char8* name, double* value) = 0;
	// Texts are copied.
	virtual tresult setString8 (const char8* name, const char8* text) = 0;
	virtual const char8* getString8 (const char8* name) = 0;
	// The value adds a reference of its own.
	virtual tresult setObject (const char8* name, FUnknown* object) = 0;
	// No reference is added.
	virtual FUnknown* getObject (const char8* name) = 0;
	virtual tresult setString16 (const char8* name, const char16* text) = 0;
	virtual const char16* getString16 (const char8* name) = 0;
	// Text in the platform's character type, which is 16-bit.
	virtual tresult setString (const char8* name, const char16* text) = 0;
	virtual const char16* getString (const char8* name) = 0;

	static const FUID iid;
	// A second ID under which messages offer the same interface.
	static const FUID iid2;
};

// A message: an ID ("Idle", "Quit", "upload progress"), compared byte for byte
// and case-sensitively, plus values sorted by name. Reference counted; made
// with one reference, then sent (the sender keeps and releases it) or posted
// (the messenger takes the reference over). One thread at a time.
//
// IMessage is reached through queryInterface or getInterface; it shares the
// message's reference count.
class FMessage: public CmObject
{
public:
	DECLARE_CMCLASS (FMessage, CmObject)

	FMessage ();
	explicit FMessage (const char8* id);
	// Copies the ID and clones of the values, leaving out those marked 0x80.
	FMessage (const FMessage& other);
	~FMessage () override;

	// FUnknown: IMessage under both its IDs, then what FObject answers.
	tresult queryInterface (const uint8* iid, void** obj) override;

	// The ID as a stored text, an int32 count, then each value's own record,
	// leaving out values marked 0x40 and identifiers. Writing stops with false
	// at the first value that fails. Reading stops with false on a stream
	// failure or an unknown value type and skips other values it cannot read.
	bool readFromStream (CmObjectArchive& archive) override;
	bool writeToStream (CmObjectArchive& archive) override;
	// A new message made by the copy constructor.
	CmObject* clone () override;

	// The message's IMessage, without an added reference.
	IMessage* getInterface ();

	// Whether the ID equals the text; false for null.
	bool isMessage (const char8* id) const;
	const char8* getMessageID () const { return id.text8 (); }
	void setMessageID (const char8* newID);

	// --- Values by narrow name. Setters answer false when no memory is left;
	// a missing value reads as 0, 0.0 or null.

	bool setInt64 (const char8* name, int64 value);
	// Read as FAttributeValue::getInt reads (a text is scanned for a number).
	int64 getInt64 (const char8* name) const;
	bool setFloat (const char8* name, double value);
	double getFloat (const char8* name) const;
	// Stores a copy of the text.
	bool setString (const char8* name, const char16* text);
	// The 16-bit text, converted from 8-bit or taken from a text object when
	// needed; null for a value that holds no text.
	const char16* getString (const char8* name) const;
	// adopt true takes over the caller's reference; false keeps the pointer
	// without one (the caller keeps the object alive). A null object removes
	// the value.
	bool setObject (const char8* name, CmObject* object, bool adopt);
	// A framework object as stored, the CmObject behind a stored interface,
	// else null. No reference is added.
	CmObject* getObject (const char8* name) const;
	bool setIdentifier (const char8* name, int32 identifier);
	// 0 for a value of another kind.
	int32 getIdentifier (const char8* name) const;
	bool hasAttribute (const char8* name) const;
	// False when there is no such value.
	bool removeAttribute (const char8* name);

	// The table itself, for code that walks the values or marks them.
	FSortedAttributeTable& getValues () { return values; }
	const FSortedAttributeTable& getValues () const { return values; }

	FMessage& operator= (const FMessage&) = delete;

private:
	class MessageInterface: public IMessage
	{
	public:
		explicit MessageInterface (FMessage& owner) : owner (owner) {}

		tresult queryInterface (const uint8* iid, void** obj) override;
		uint32 addRef () override;
		uint32 release () override;

		bool isMessage (const char8* id) override;
		const char8* getMessageID () override;
		tresult setMessageID (const char8* id) override;
		tresult setInt (const char8* name, int64 value) override;
		tresult getInt (const char8* name, int64* value) override;
		tresult setFloat (const char8* name, double value) override;
		tresult getFloat (const char8* name, double* value) override;
		tresult setString8 (const char8* name, const char8* text) override;
		const char8* getString8 (const char8* name) override;
		tresult setObject (const char8* name, FUnknown* object) override;
		FUnknown* getObject (const char8* name) override;
		tresult setString16 (const char8* name, const char16* text) override;
		const char16* getString16 (const char8* name) override;
		tresult setString (const char8* name, const char16* text) override;
		const char16* getString (const char8* name) override;

	private:
		FMessage& owner;
	};

	FString id;
	FSortedAttributeTable values;  // no array until the first store
	MessageInterface messageInterface;
};
