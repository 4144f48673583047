#pragma once
// FPointerArchive: the compact binary object archive of documents and network
// messages. Classes and shared objects are numbered in the order the writer
// first meets them and later written as their number; records carry no
// length, so every object must read exactly what it wrote.

#include "collect/cmarchive.h"
#include "collect/cmobject.h"

class CmBTreeDictionary;
template <class T> class TArray;

// The key of the writer's number table: the address of a written object or
// class record, ordered by the full address. Not creatable by name.
class FPointer: public CmObject
{
public:
	DECLARE_FCLASS (FPointer, CmObject)

	explicit FPointer (const void* pointer);
	FPointer (const FPointer& other);
	~FPointer () override;

	// 1 when this address is the greater, -1 when the smaller, 0 when equal.
	// Anything that is no FPointer sorts after this one.
	int32 compare (CmObject* other) override;
	CmObject* clone () override;

	const void* getPointer () const { return pointer; }

private:
	const void* pointer;
};

// The value of the writer's number table: the number an address received.
class FIndex: public CmObject
{
public:
	DECLARE_FCLASS (FIndex, CmObject)

	explicit FIndex (int32 number);
	FIndex (const FIndex& other);
	~FIndex () override;

	CmObject* clone () override;

	int32 getNumber () const { return number; }

private:
	int32 number;
};

// One pass in one direction over a stream it neither owns nor closes.
// Writing: classes get a number when defined, objects written with sharing
// when their class part is written; an object written twice with sharing
// becomes its number. A failed writeToStream fails the entry and the archive
// (kArchiveStreamFailed); nothing is written after that.
// Reading: the reader must read each entry with the sharing it was written
// with. A reference is handed out only when its number names a shared object
// (not a class, nor an object whose reading failed) of the expected class;
// inside its own reading that is the object itself (a cycle). The archive holds a
// reference to every shared object it read until it is destroyed, so a
// reference never reaches an object that its reader already dropped. With an
// allow list only the classes it admits are created; a refused class counts as
// an unknown one. An unknown class reads as null with kArchiveObjectFailed; its
// data cannot be skipped, so the caller stops at the first error. An object
// nested deeper than kMaxDepth is not made: its data cannot be skipped either,
// so the archive fails (kArchiveStreamFailed, reported with the class name).
// The writer stops at the same depth with the same failure, so that nothing
// is written that no reader takes back.
class FPointerArchive: public CmObjectArchive
{
public:
	// The listener (optional, not owned) is told of every error, also of
	// those that a reader inside an object clears again.
	FPointerArchive (FStream* stream, bool writing, IArchiveErrorListener* listener = nullptr);
	~FPointerArchive () override;

	using CmObjectArchive::readObject;
	using CmObjectArchive::writeObject;

	// False on an archive for reading, after a failure, or when the object's
	// writeToStream fails.
	bool writeObject (CmObject* object, bool share) override;
	// Null on an archive for writing.
	CmObject* readObject (const char8* expectedClass, bool share) override;
	// A class part alone; it takes a number like any class definition.
	bool writeClass (MetaClass* classRecord) override;
	// Enters the class as readObject would; the current version stays.
	MetaClass* readClass () override;

	// The number written for the key, or 0.
	int32 findNumber (const void* key);
	// Gives the key the next number.
	void addNumber (const void* key);
	// Reads a class part. Null for a null entry (tag 0), a reference (tag > 0)
	// and a class that is unknown, refused or not readable (tag negative).
	MetaClass* readClassHeader (int32& tag, int16& version);
	// A class reference, or the class's definition.
	bool writeClassHeader (MetaClass* classRecord);

	// Objects read or written inside objects deeper than this fail the archive.
	static constexpr int32 kMaxDepth = 256;

private:
	struct ReadEntry;

	void clearEntry (int32 index);

	int32 nextNumber;
	int32 readDepth = 0;   // objects being read, one inside the other
	int32 writeDepth = 0;  // objects being written, one inside the other
	TArray<ReadEntry>* readTable;
	CmBTreeDictionary* writtenNumbers;
};
