#pragma once
// IAttributeSet, the plain interface through which components loaded at run
// time exchange named values, and FAttributeSet, which serves it over a
// sorted attribute table.

#include "base/funknown.h"
#include "collect/cmobject.h"

class FSortedAttributeTable;

// Names are 8-bit texts. Getters that find nothing answer false, 0, 0.0 or null.
class IAttributeSet: public FUnknown
{
public:
	virtual bool setInt (const char8* name, int64 value) = 0;
	// An integer as it is, a text by its first number; a double gives 0.
	virtual bool getInt (const char8* name, int64* out) = 0;
	virtual int64 getInt (const char8* name) = 0;
	virtual bool setFloat (const char8* name, double value) = 0;
	// A double as it is, a text parsed; an integer gives 0.0.
	virtual bool getFloat (const char8* name, double* out) = 0;
	virtual double getFloat (const char8* name) = 0;
	// Stores a copy of the text.
	virtual bool setString (const char8* name, const char16* text) = 0;
	virtual const char16* getString (const char8* name) = 0;
	virtual bool contains (const char8* name) = 0;
	virtual bool remove (const char8* name) = 0;
	virtual bool isEmpty () = 0;
	// Hands the numbers and texts (not objects or byte blocks) to other.
	virtual void copyTo (IAttributeSet* other) = 0;
	// A copy of size bytes; false for a null name or data, or size 0.
	virtual bool setBinary (const char8* name, const void* data, uint32 size) = 0;
	// The bytes when there are at least minSize of them.
	virtual const void* getBinaryPointer (const char8* name, uint32 minSize) = 0;
	virtual bool getBinary (const char8* name, const void** data, uint32* size) = 0;
	// A framework object is only pointed to (the caller keeps it alive); any
	// other interface hands its reference to the set. Null removes the name.
	virtual bool setInterface (const char8* name, FUnknown* object) = 0;
	// The stored framework object, without a reference for the caller.
	virtual CmObject* getObject (const char8* name) = 0;

	// Both identifiers answer this interface and create a new set.
	static const FUID iid;
	static const FUID iid2;
};

// Works on a table lent by its creator, which it never frees and must not
// outlive, or on one of its own. One thread at a time.
class FAttributeSet: public CmObject, public IAttributeSet
{
public:
	explicit FAttributeSet (FSortedAttributeTable* table = nullptr);
	~FAttributeSet () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	bool setInt (const char8* name, int64 value) override;
	bool getInt (const char8* name, int64* out) override;
	int64 getInt (const char8* name) override;
	bool setFloat (const char8* name, double value) override;
	bool getFloat (const char8* name, double* out) override;
	double getFloat (const char8* name) override;
	bool setString (const char8* name, const char16* text) override;
	const char16* getString (const char8* name) override;
	bool contains (const char8* name) override;
	bool remove (const char8* name) override;
	bool isEmpty () override;
	void copyTo (IAttributeSet* other) override;
	bool setBinary (const char8* name, const void* data, uint32 size) override;
	const void* getBinaryPointer (const char8* name, uint32 minSize) override;
	bool getBinary (const char8* name, const void** data, uint32* size) override;
	bool setInterface (const char8* name, FUnknown* object) override;
	CmObject* getObject (const char8* name) override;

	FAttributeSet (const FAttributeSet&) = delete;
	FAttributeSet& operator= (const FAttributeSet&) = delete;

private:
	FSortedAttributeTable* table;
	uint16 ownsTable;
};
