#pragma once
// Removable file systems, whose life the archive manager controls; the file
// system of an archive that a "VirtualFileSystem" component reads, with the
// component interfaces it calls and the stream proxies over the component's
// streams; the iterator that shows a mounted file system's listing as full
// virtual paths.

#include "base/fstream.h"
#include "storage/ffilesystem.h"
#include "storage/fnpath.h"

class ArchiveEntry;
struct FileTypeRecord;

// The stream interface components see; every FStream answers it.
using IComponentStream = IByteStream;

class IComponentFileSystem;

// The first operations of every component.
class IComponentBase: public FUnknown
{
public:
	virtual tresult initialize (FUnknown* context) = 0;
	virtual tresult terminate () = 0;

	static const FUID iid;
};

// A component of category "VirtualFileSystem": it tells the file type whose
// files it reads and makes a file system over such a file's stream.
class IFileSystemComponent: public IComponentBase
{
public:
	virtual tresult getFileType (FileTypeRecord* record) = 0;
	// 0 when the component has the capability ("CanRead", "CanWrite", "CanIterate").
	virtual tresult canDo (const char8* capability) = 0;
	// A new reference, or null.
	virtual IComponentFileSystem* createFileSystem (IComponentStream* stream) = 0;

	static const FUID iid;
};

// The file system a component made; paths come as their IPath tables (null
// stays null). Results: 0 done. Streams delivered through out pointers carry
// one reference for the caller.
class IComponentFileSystem: public FUnknown
{
public:
	virtual tresult openStream (IPath* path, int32 mode, IComponentStream** stream) = 0;
	// 0 when the entry exists.
	virtual tresult exists (IPath* path, int32 reserved) = 0;
	virtual tresult getFileSize (IPath* path, int64* size) = 0;
	// A new reference, or null.
	virtual IComponentFileIterator* createIterator (int32 flags, IPath* folder) = 0;
	virtual tresult createFile (IPath* path, int32 mode, IComponentStream** stream) = 0;
	virtual tresult deleteFile (IPath* path) = 0;
	virtual tresult rename (IPath* path, const char16* newName) = 0;
	virtual tresult move (IPath* source, IPath* destination, int32 updateSource) = 0;
	virtual tresult createFolder (IPath* path) = 0;
};

// A file system the archive manager may drop once it is idle. The count of
// open streams changes atomically; everything else belongs to one thread.
// File systems are not cloned.
class FRemovableFileSystem: public FFileSystem
{
public:
	DECLARE_CMCLASS (FRemovableFileSystem, FFileSystem)

	FRemovableFileSystem ();

	// Lets go of what keeps the file system alive; nothing here.
	virtual void unload ();

	// Both answer the new count.
	int32 addOpenStream ();
	int32 removeOpenStream ();
	int32 countOpenStreams () const { return openStreams; }
	bool isIdle () const { return openStreams < 1; }

private:
	int32 openStreams;
};

// The file system of one archive file, served by its component. Holds the
// component's file system, the component and the archive's stream (the file
// stays open while this lives). An operation whose capability the component
// lacks fails without asking it. Answers to the class name of its base.
class ComponentFileSystem: public FRemovableFileSystem
{
public:
	enum Capability : int32
	{
		kCanRead = 1,
		kCanWrite = 2,
		kCanIterate = 4
	};

	// Takes its own references. The capabilities come from the component's
	// canDo; without allowWrite the file system does not write.
	ComponentFileSystem (IComponentFileSystem* fileSystem, FUnknown* component, FStream* stream, bool allowWrite);
	~ComponentFileSystem () override;

	// Streams are FPluginStreamProxy objects counted as open until destroyed.
	FStream* createFile (FPath* path, int32 mode, int32* systemError) override;
	FStream* openStream (FPath* path, int32 mode, int32* systemError) override;
	// Releases the caller's reference; true.
	bool closeStream (FStream* stream) override;
	bool deleteFile (FPath* path) override;
	bool exists (FPath* path) override;
	// The path object stays as it was.
	bool rename (FPath* path, const char16* newName) override;
	bool move (FPath* source, FPath* destination, bool updateSource) override;
	FPath* copy (FPath* source, FPath* destination, ProgressReporter* progress, int32* systemError) override;
	bool createFolder (FPath* path) override;
	bool setCurrentFolder (FPath* path) override;
	bool getVolumeName (FPath* path, String& name) override;
	bool removeFolder (FPath* path, bool recursive) override;
	bool getFileTimes (FPath* path, CmTime& modified, CmTime& created) override;
	// -1: the size of a stream is not known here.
	int64 getSize (FStream* stream) override;
	// -1 without "CanRead"; 0 when the component fails.
	int64 getFileSize (FPath* path) override;
	int32 reservedQuery (FPath* path) override;
	bool isComponentPath (FPath* path) override;
	// False, name untouched.
	bool makeValidName (String& name, char16 replacement, bool trim) override;
	// A ComponentFileIterator over the component's listing, or null.
	FFileIterator* createIterator (FPath* folder, int32 flags) override;
	int32 countEntries (FPath* folder, bool countFolders, bool recursive, int64* totalSize) override;

	// FRemovableFileSystem: the component is told to terminate.
	void unload () override;

	bool canRead () const { return capabilities & kCanRead; }
	bool canWrite () const { return capabilities & kCanWrite; }
	bool canIterate () const { return capabilities & kCanIterate; }
	void setCanRead (bool state) { setCapability (kCanRead, state); }
	void setCanWrite (bool state) { setCapability (kCanWrite, state); }
	void setCanIterate (bool state) { setCapability (kCanIterate, state); }

	ComponentFileSystem (const ComponentFileSystem&) = delete;
	ComponentFileSystem& operator= (const ComponentFileSystem&) = delete;

private:
	void setCapability (int32 bit, bool state) { capabilities = state ? capabilities | bit : capabilities & ~bit; }
	// A proxy over a stream the component delivered, which gives up its
	// reference once the proxy holds one; null for a failed call.
	FStream* adoptStream (tresult result, IComponentStream* stream);

	IComponentFileSystem* fileSystem;
	FUnknown* component;
	FStream* stream;
	int32 capabilities;
};

// An FStream over a component's stream, holding one reference to it.
class IStreamProxy: public FStream
{
public:
	DECLARE_CMCLASS (IStreamProxy, FStream)

	explicit IStreamProxy (IComponentStream* stream);
	~IStreamProxy () override;

	// FStream's own interfaces first, then the wrapped stream's.
	tresult queryInterface (const uint8* iid, void** obj) override;
	// A proxy over the same component stream.
	CmObject* clone () override;

	// -1 when the component reported no count or position. Modes other than
	// 0, 1 and 2 seek from the start.
	int64 readRaw (void* buffer, int64 size) override;
	int64 writeRaw (const void* buffer, int64 size) override;
	int64 seek (int64 position, int32 mode) override;
	int64 tell () override;
	using FStream::seek;
	using FStream::tell;
	void rewind () override;

	IStreamProxy& operator= (const IStreamProxy&) = delete;

protected:
	IComponentStream* stream;
};

// A stream a removable file system handed out; it counts as open in its
// owner, which it holds, until destroyed.
class FPluginStreamProxy: public IStreamProxy
{
public:
	DECLARE_CMCLASS (FPluginStreamProxy, IStreamProxy)

	// Counts no stream: the owner counted it when it handed this one out.
	FPluginStreamProxy (IComponentStream* stream, FRemovableFileSystem* owner);
	~FPluginStreamProxy () override;

	// One more open stream of the owner.
	CmObject* clone () override;

private:
	FRemovableFileSystem* owner;
};

// Lists a folder of a mounted file system; every entry it answers is the
// mount root followed by the entry's full text inside the mount. The answer
// is one path object, reused and valid until the next call.
class FFileIteratorUrlWrapper: public FFileIterator
{
public:
	DECLARE_CMCLASS (FFileIteratorUrlWrapper, FFileIterator)

	// The listing of the internal path in the entry's file system.
	FFileIteratorUrlWrapper (FPath* internalPath, ArchiveEntry* entry);
	// Shares the mounted file system's iterator.
	FFileIteratorUrlWrapper (const FFileIteratorUrlWrapper& other);
	~FFileIteratorUrlWrapper () override;

	FFileIteratorUrlWrapper* clone () override;

	FPath* current () override;
	FPath* next () override;

	FFileIteratorUrlWrapper& operator= (const FFileIteratorUrlWrapper&) = delete;

private:
	FPath* wrap (FPath* inner);

	FNPath currentPath;
	FPath* internalPath;
	String rootText;
	FFileIterator* inner;
};
