#pragma once
// The binary object archive: CmObjectArchive, the base that every object's
// readFromStream and writeToStream receives, its offset kind CmOffsetArchive,
// the allow-list of classes a reading archive may create, and the archive files.

#include "base/ftypes.h"

class CmObject;
class FFileType;
class FMemoryStream;
class FStream;
class MetaClass;
template <class T, class Compare> class TOrderedArray;

// Told of every error an archive reports; the text may be null.
class IArchiveErrorListener
{
public:
	virtual void reportError (int32 code, const char8* text) = 0;

protected:
	~IArchiveErrorListener () = default;
};

// The error codes of an archive (0: none).
enum ArchiveError : int32
{
	// The stream failed, or an object's writeToStream did; never replaced once set.
	kArchiveStreamFailed = -100,
	// An object cannot be supplied: a dangling reference, the wrong class, a
	// class that cannot be created, a record without a readable class, or a
	// failed readFromStream.
	kArchiveObjectFailed = -99,
	// A class the registry does not know, or one the allow-list refuses; its
	// record was skipped and the object reads as null.
	kArchiveUnknownClass = -98,
	// A negative data length in a record (also an unknown attribute value type).
	kArchiveBadLength = -97
};

// The classes that a reading archive may create. A class is admitted when the
// name of its registry record is one of classNames, or when the record is, by
// its base chain, a kind of one of kindNames. Alias and plain records have no
// base chain ("Attributes", "PPreset"): they are admitted by their own name
// only. Both tables end with a null entry and are not copied: static tables
// that outlive every archive using the list. A null table admits nothing.
// Data from outside the process (files, the network) must be read with one.
class CmClassAllowList
{
public:
	constexpr CmClassAllowList (const char8* const* classNames, const char8* const* kindNames = nullptr)
	: classNames (classNames), kindNames (kindNames)
	{}

	bool allows (const MetaClass& record) const;

private:
	const char8* const* classNames;
	const char8* const* kindNames;
};

// One pass of writing or reading a graph of CmObjects over a stream that the
// archive neither owns nor closes; the stream must outlive it. Used by one
// thread for its whole pass. Destroy the archive before closing the stream.
class CmObjectArchive
{
public:
	CmObjectArchive (FStream* stream, bool writing, IArchiveErrorListener* listener);

	virtual ~CmObjectArchive ();
	// Shared reading: readObject (expectedClass, true).
	virtual CmObject* readObject (const char8* expectedClass);
	// Shared writing: writeObject (object, true).
	virtual bool writeObject (CmObject* object);
	// One object entry; a null object is allowed. With share, an object that
	// this archive wrote before becomes a reference to its first record.
	virtual bool writeObject (CmObject* object, bool share) = 0;
	// The next object entry: a new reference the caller releases, or null
	// (a null entry, or a failure: see getError). With expectedClass, an object
	// that is not a kind of it is refused.
	virtual CmObject* readObject (const char8* expectedClass, bool share) = 0;
	// For the readFromStream of the object being read: the version stored with
	// its class; 0 outside.
	virtual int32 getVersion ();
	// The stored version of a named class; 0 when the archive has none.
	virtual int32 getClassVersion (const char8* className);
	// Hands one more reference to an object that this archive read; the archive
	// releases it when it is destroyed. False when the archive holds no entry
	// for the object (the caller keeps its reference).
	virtual bool retainObject (CmObject* object);
	// A class entry without an object.
	virtual bool writeClass (MetaClass* classRecord) = 0;
	virtual MetaClass* readClass () = 0;

	// The current error; first turns into kArchiveStreamFailed when the stream
	// reports that it is no longer valid.
	int32 getError ();
	// Reports to the listener, then keeps the code unless kArchiveStreamFailed
	// is kept already. Open to the objects being read.
	void setError (int32 code, const char8* text);
	// Back to 0, except for a kept kArchiveStreamFailed.
	void clearError ();

	// The stream through which objects read and write their own values.
	FStream* getStream () const { return stream; }

	// The classes a reading archive may create; null (the default) admits
	// every registered class. The list is not copied and must outlive the
	// archive. A refused class reads as kArchiveUnknownClass and is skipped.
	void setAllowList (const CmClassAllowList* list) { allowList = list; }
	const CmClassAllowList* getAllowList () const { return allowList; }

	CmObjectArchive (const CmObjectArchive&) = delete;
	CmObjectArchive& operator= (const CmObjectArchive&) = delete;

protected:
	// Whether the allow-list admits the class.
	bool isAllowed (const MetaClass& record) const;

	FStream* stream;
	bool writing;
	int32 currentVersion;
	IArchiveErrorListener* listener;
	int32 error;
	const CmClassAllowList* allowList;
};

// The archive whose records carry their class (with its version) and their
// length, and address earlier records by offset from the archive's origin, so
// that a reader can skip what it cannot read. While reading it holds the
// creation reference of every object it made, until it is destroyed.
class CmOffsetArchive: public CmObjectArchive
{
public:
	// A read object by the offset of its record's length field.
	// 16 bytes and no initializers: the table of a large archive doubles many
	// times, and a fresh block is filled only as far as entries are added.
	struct UObjectEntry
	{
		CmObject* object;
		uint32 offset;
		uint16 references;  // held by the archive, released when it is destroyed

		static int32 compare (const UObjectEntry& a, const UObjectEntry& b);
		bool operator== (const UObjectEntry& other) const { return offset == other.offset; }
	};

	// A read class definition by the offset of its tag.
	struct UClassEntry
	{
		uint32 offset = 0;
		MetaClass* classRecord = nullptr;  // null: the registry does not know the name
		int16 version = 0;                 // -1 for an unknown class

		static int32 compare (const UClassEntry& a, const UClassEntry& b);
		bool operator== (const UClassEntry& other) const { return offset == other.offset; }
	};

	// A written object or class record, by address.
	struct UWrittenEntry
	{
		const void* key = nullptr;
		int32 offset = 0;

		static int32 hash (const UWrittenEntry& entry, int32 bucketCount);
		bool operator== (const UWrittenEntry& other) const { return key == other.key; }
	};

	// The origin of every offset is the stream's position now.
	CmOffsetArchive (FStream* stream, bool writing, IArchiveErrorListener* listener);
	~CmOffsetArchive () override;

	using CmObjectArchive::readObject;
	using CmObjectArchive::writeObject;

	// False on an archive for reading.
	bool writeObject (CmObject* object, bool share) override;
	// Null on an archive for writing. share is not used: every object read
	// can be referred to again.
	CmObject* readObject (const char8* expectedClass, bool share) override;
	int32 getClassVersion (const char8* className) override;
	bool retainObject (CmObject* object) override;
	bool writeClass (MetaClass* classRecord) override;
	// Makes the stored version the current one.
	MetaClass* readClass () override;

	// Reads a class part and the length behind it. Null for a null entry (tag
	// 0), a reference (tag > 0), a skipped record (tag 0, error set) or a
	// record without a readable class (tag negative).
	MetaClass* readClassHeader (int32& tag, int16& version, int32& length);
	// A class reference, or the definitions of the class and of those of its
	// bases that are not defined yet.
	bool writeClassHeader (MetaClass* classRecord);
	// The offset written for the key, or -1.
	int32 findWritten (const void* key);
	// Keeps the first offset of a key.
	void addWritten (const void* key, int32 offset);

	int32 getOrigin () const { return origin; }

	// Objects read inside objects deeper than this fail to read; writing one
	// fails the archive (kArchiveStreamFailed), as no reader would take it back.
	static constexpr int32 kMaxDepth = 256;

private:
	struct WrittenTable;

	MetaClass* lookUpClass (const char8* name);
	// addWritten for a key known to be absent: no search first.
	void insertWritten (const void* key, int32 offset);
	// getError; a memory stream's validity is asked without a virtual call.
	int32 writeError ();
	// The writer's own fields, straight into a memory stream's block where
	// it can take them.
	bool putInt32 (int32 value);
	int64 reserveLength ();
	bool fillInLength (int64 lengthPosition);
	bool readDefinitionAt (uint32 classOffset);
	bool skipRecord (int32 length);
	void removeObjectEntry (uint32 offset, CmObject* object);
	int32 position ();

	int32 origin;
	int32 readDepth = 0;    // records being read, one inside the other
	int32 writeDepth = 0;   // records being written, one inside the other
	int64 recordEnd = -1;   // the end of the innermost of them; -1 at the top
	TOrderedArray<UObjectEntry, UObjectEntry>* objectTable;
	TOrderedArray<UClassEntry, UClassEntry>* classTable;
	WrittenTable* writtenTable;
	// The stream, when it is a plain memory stream.
	FMemoryStream* memory = nullptr;
	// The class record referred to last, and the offset of its definition.
	MetaClass* lastClass = nullptr;
	int32 lastClassOffset = -1;
};

// --- Archive files: one top-level object's data, no record around it, in a
// file named name + ".bin". Writing goes to the program's data folder;
// reading tries it first, then the program's folder.

// Writes a new file that replaces the previous one only when it is whole:
// when the object or the stream fails, the previous file (or none) stays.
bool writeObjectToFile (const char16* name, CmObject* object);
// The object reads its data from the file; nested objects may only be of the
// classes the list admits. False when neither folder has the file.
bool readObjectFromFile (const char16* name, CmObject* object, const CmClassAllowList& allowed);
bool archiveFileExists (const char16* name);
bool removeArchiveFile (const char16* name);
// Gives the file the leaf name that newName gets as an archive file.
bool renameArchiveFile (const char16* name, const char16* newName);

// "Zelmorith BIN File", Mac type "DATA", DOS and Unix type "bin".
const FFileType& getArchiveFileType ();

// A process-wide list of procedures, run in the order of adding.
using ArchiveProcedure = void (*) ();
void addArchiveProcedure (ArchiveProcedure procedure);
void runArchiveProcedures ();
