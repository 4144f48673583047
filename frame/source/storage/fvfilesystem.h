#pragma once
// FVFileSystem: the contents of one root shown as a file system of its own,
// read-only or read-write. A folder root is served by the native file system
// below it; a file root by a file system that a handler for its type makes.

#include "storage/ffilesystem.h"

class FFileType;
class FNPath;

// Makes a file system (a new reference) for a root file, or null.
using VfsFactory = FFileSystem* (*) (FPath* root);

class FVfsHandler: public CmObject
{
public:
	DECLARE_CMCLASS (FVfsHandler, CmObject)

	FVfsHandler (FFileType* type, VfsFactory factory) : type (type), factory (factory) {}

	FFileType* getType () const { return type; }
	VfsFactory getFactory () const { return factory; }

private:
	FFileType* type;  // not owned
	VfsFactory factory;
};

// Appends a handler for the process; handlers are never removed.
void registerVfsHandler (FFileType* type, VfsFactory factory);

class FVFileSystem: public FFileSystem
{
public:
	DECLARE_CMCLASS (FVFileSystem, FFileSystem)

	enum Access : uint8
	{
		kAccessRead = 1,
		kAccessWrite = 2
	};

	FVFileSystem (FPath* root, bool readOnly);
	// Owns the file system unless it is the native one.
	FVFileSystem (FFileSystem* target, bool readOnly);
	FVFileSystem (const FVFileSystem& other);
	~FVFileSystem () override;

	CmObject* clone () override;

	// Over a native folder the new file is written beside the one it
	// replaces, which stays as it was until closeStream puts the new one in
	// its place (a failed write leaves it as it was; closeStream says false).
	FStream* createFile (FPath* path, int32 mode, int32* systemError) override;
	FStream* openStream (FPath* path, int32 mode, int32* systemError) override;
	bool closeStream (FStream* stream) override;
	bool deleteFile (FPath* path) override;
	bool exists (FPath* path) override;
	bool rename (FPath* path, const char16* newName) override;
	bool move (FPath* source, FPath* destination, bool updateSource) override;
	FPath* copy (FPath* source, FPath* destination, ProgressReporter* progress, int32* systemError) override;
	bool createFolder (FPath* path) override;
	bool setCurrentFolder (FPath* path) override;
	bool getVolumeName (FPath* path, String& name) override;
	bool removeFolder (FPath* path, bool recursive) override;
	bool getFileTimes (FPath* path, CmTime& modified, CmTime& created) override;
	int64 getSize (FStream* stream) override;
	int64 getFileSize (FPath* path) override;
	bool makeValidName (String& name, char16 replacement, bool trim) override;
	FFileIterator* createIterator (FPath* folder, int32 flags) override;

	virtual bool isMounted ();
	virtual void setWriteAccess (bool state);
	// A new path of the target, or null for a path that would leave the root
	// (a ".." or "." component).
	virtual FPath* toTargetPath (FPath* path);
	virtual FPath* toVirtualPath (FPath* path);

	FFileSystem* getTarget () const { return target; }
	bool isWritable () const { return access & kAccessWrite; }

	FVFileSystem& operator= (const FVFileSystem&) = delete;

private:
	FPath* root;            // owned
	FFileSystem* target;    // one reference unless native
	bool targetIsNative;
	FNPath* nativeRoot;     // owned
	uint8 access;
	// Files made over a native folder, each written beside the file it
	// replaces until its stream is closed (owned; made on the first).
	struct PendingSaves;
	PendingSaves* pendingSaves = nullptr;
};

class FVFileIterator: public FFileIterator
{
public:
	DECLARE_CMCLASS (FVFileIterator, FFileIterator)

	FVFileIterator (FVFileSystem* fileSystem, FPath* folder, int32 flags);
	~FVFileIterator () override;
	FVFileIterator* clone () override { return nullptr; }

	FPath* current () override;
	FPath* next () override;
	void reset () override;

	FVFileIterator (const FVFileIterator&) = delete;

private:
	FVFileSystem* fileSystem;  // not referenced
	FFileIterator* iterator;   // owned
	FPath* entry;              // the current virtual path
	FPath* targetFolder;
};
