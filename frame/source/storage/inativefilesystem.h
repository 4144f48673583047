#pragma once
// INativeFileSystem and INativeFileIterator: the native file system and its
// folder listings as components reach them, through interface pointers and
// result codes. Paths cross as IPath tables of FNPath objects, streams as
// their IByteStream.

#include "base/funknown.h"
#include "storage/ffiletype.h"

class FFileIterator;
class IByteStream;
class IHostList;
class IPath;
class ITime;

// Answers 0 (done), 1 (the operation answered no) or kInvalidArgument for a
// path that is no native path and a missing output.
class INativeFileSystem: public FUnknown
{
public:
	// The low four bits of the mode count (read, write, share read, share
	// write); out receives the stream with the caller's reference.
	virtual tresult createFile (IPath* path, uint8 mode, IByteStream** stream) = 0;
	virtual tresult openStream (IPath* path, uint8 mode, IByteStream** stream) = 0;
	virtual tresult closeStream (IByteStream* stream) = 0;
	// A folder or volume with its contents, else the file.
	virtual tresult remove (IPath* path) = 0;
	// 0 when it exists; result may be null.
	virtual tresult exists (IPath* path, bool* result) = 0;
	virtual tresult rename (IPath* path, const char16* newName) = 0;
	virtual tresult move (IPath* source, IPath* destination, bool updateSource) = 0;
	// The text made a valid name in place (underscores, trimmed).
	virtual tresult makeValidName (char16* text) = 0;
	// A new path (the caller's reference) of a native text or a file URL.
	virtual tresult createPath (const char16* text, IPath** path) = 0;
	// A file or folder chosen for the one type; 1 when cancelled.
	virtual tresult selectPath (bool folder, const char16* title, const FileTypeRecord* type, IPath** path) = 0;
	virtual tresult folderExists (IPath* path) = 0;
	virtual tresult createFolder (IPath* path) = 0;
	virtual tresult getVolumeSerial (IPath* path, uint32* serial) = 0;
	// The first argument is not used; a folder that is no native path counts
	// as none. 1 when nothing was chosen.
	virtual tresult selectDefaultFolder (int32 unused, const char16* title, IPath* folder, IPath** path) = 0;
	// Kind 0 the creation time, 1 the last modification, into a CmTime.
	virtual tresult getFileTime (IPath* path, int32 kind, ITime* time) = 0;
	// count records (76 bytes apart). Flags value 4: a folder selector; 2: one
	// file; else several files. out receives a host list of the chosen paths.
	virtual tresult selectPaths (const char16* title, const FileTypeRecord* types, int32 count, int16 typeIndex,
	                             IPath* folder, int32 flags, IHostList** list) = 0;

	// Both are answered; each is also the class ID that hands out the native
	// file system's interface.
	static const FUID iid;
	static const FUID iid2;
};

// A folder listing through the native file system.
class INativeFileIterator: public FUnknown
{
public:
	// Drops the previous listing. kResultFailed when the folder cannot be
	// listed, kInvalidArgument for a path that is no native path.
	virtual tresult open (IPath* folder, int32 flags) = 0;
	// The next entry's table, which belongs to the listing (no reference), or null.
	virtual IPath* next () = 0;
	// kUnexpected without a listing.
	virtual tresult reset () = 0;

	// The answer of reset before open.
	static constexpr tresult kUnexpected = static_cast<tresult> (0x8000FFFF);

	// Also the class ID that makes a new NativeFileIteratorObject.
	static const FUID iid;
};

// The object behind INativeFileIterator.
class NativeFileIteratorObject: public FObject, public INativeFileIterator
{
public:
	NativeFileIteratorObject ();
	~NativeFileIteratorObject () override;

	// INativeFileIterator, then what FObject answers.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	tresult open (IPath* folder, int32 flags) override;
	IPath* next () override;
	tresult reset () override;

	NativeFileIteratorObject (const NativeFileIteratorObject&) = delete;
	NativeFileIteratorObject& operator= (const NativeFileIteratorObject&) = delete;

private:
	FFileIterator* current;  // owned; null until open
};

// The native file system's component interface; no reference added.
INativeFileSystem* getNativeFileSystemInterface ();
