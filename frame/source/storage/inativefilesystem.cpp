/*
 * Puts the one native file system behind the INativeFileSystem interface, so that components work
 * with interface pointers and result codes instead of the C++ classes. A call turns each path
 * table back into its FNPath, runs the matching operation of nativeFileSystem and translates the
 * answer. The interface object holds no state: its reference counting and queryInterface go to
 * nativeFileSystem, which in turn hands out this object for both file-system IDs. Folder listings
 * are separate counted objects that must be opened before they yield entries.
 */
#include "storage/inativefilesystem.h"

#include "base/fclassregistry.h"
#include "base/fstream.h"
#include "base/uhostlist.h"
#include "collect/cmarray.h"
#include "collect/cmtime.h"
#include "net/furl.h"
#include "storage/fnfilesystem.h"
#include "storage/fnfilesystemshell.h"
#include "storage/fnpath.h"

#include <cstring>
#include <new>
#include <vector>

// 61 b5 2d d4 99 b5 9c 44 b0 1c 8d 1c 0b d6 79 d8 in memory order.
constinit const FUID INativeFileSystem::iid (0xD42DB561, 0xB599449C, 0xB01C8D1C, 0x0BD679D8);
// d7 4f 49 3a f2 9d 90 46 bc 74 e8 31 27 5e 35 7d
constinit const FUID INativeFileSystem::iid2 (0x3A494FD7, 0x9DF24690, 0xBC74E831, 0x275E357D);
// b9 c7 02 0e 1d ed 12 46 ae fc db 68 38 2d 04 ed
constinit const FUID INativeFileIterator::iid (0x0E02C7B9, 0xED1D4612, 0xAEFCDB68, 0x382D04ED);

namespace {

// Other bits of the caller's mode are dropped in openWith and never reach the native file system.
constexpr int32 kOpenModeBits = kOpenRead | kOpenWrite | kOpenShareRead | kOpenShareWrite;

tresult answer (bool done)
{
	return done ? kResultOk : kResultFalse;
}

// The native path behind a path table, or null.
FNPath* nativeOf (IPath* path)
{
	return path ? FNPath::cast (path) : nullptr;
}

// Hands a new path's table to the caller with the path's reference.
void handOut (FNPath* path, IPath** out)
{
	*out = path->getInterface ();
}

// The native file system's operations behind the interface. The one native
// file system keeps the count.
class NativeFileSystemInterface: public INativeFileSystem
{
public:
	tresult queryInterface (const uint8* iid, void** obj) override
	{
		// FNFileSystem::queryInterface answers the two file-system IDs with this same object, so
		// asking from either side leads to the same interface and the same count.
		return nativeFileSystem ? nativeFileSystem->queryInterface (iid, obj) : kNoInterface;
	}
	// The object is static and is never deleted through its count, so a constant 1 will do while
	// there is no native file system.
	uint32 addRef () override { return nativeFileSystem ? nativeFileSystem->addRef () : 1; }
	uint32 release () override { return nativeFileSystem ? nativeFileSystem->release () : 1; }

	tresult createFile (IPath* path, uint8 mode, IByteStream** stream) override
	{
		return openWith (path, mode, stream, true);
	}
	tresult openStream (IPath* path, uint8 mode, IByteStream** stream) override
	{
		return openWith (path, mode, stream, false);
	}
	tresult closeStream (IByteStream* stream) override
	{
		// The stream comes in as an interface, but the native file system closes FStream objects.
		// The class is therefore checked before the downcast, and a null or foreign stream is
		// refused.
		CmObject* object = castToCmObject (stream);
		if (!object || !object->isKindOf (FStream::classID ()))
			return kInvalidArgument;
		nativeFileSystem->closeStream (static_cast<FStream*> (object));
		return kResultOk;
	}
	tresult remove (IPath* path) override
	{
		FNPath* native = nativeOf (path);
		if (!native)
			return kInvalidArgument;
		// The path's own kind decides, not what is on the disk; the true asks for a recursive
		// removal.
		if (native->isFolder ())
			return answer (nativeFileSystem->removeFolder (native, true));
		return answer (nativeFileSystem->deleteFile (native));
	}
	tresult exists (IPath* path, bool* result) override
	{
		FNPath* native = nativeOf (path);
		if (!native)
			return kInvalidArgument;
		bool found = nativeFileSystem->exists (native);
		if (result)
			*result = found;
		return answer (found);
	}
	tresult rename (IPath* path, const char16* newName) override
	{
		FNPath* native = nativeOf (path);
		if (!native)
			return kInvalidArgument;
		return answer (nativeFileSystem->rename (native, newName));
	}
	tresult move (IPath* source, IPath* destination, bool updateSource) override
	{
		FNPath* from = nativeOf (source);
		FNPath* to = nativeOf (destination);
		if (!from || !to)
			return kInvalidArgument;
		return answer (nativeFileSystem->move (from, to, updateSource));
	}
	tresult makeValidName (char16* text) override
	{
		if (!text)
			return kInvalidArgument;
		// The work is done in a String and copied back over the caller's buffer. That buffer's
		// size is not known here, so the result must fit where the input stood, terminator
		// included.
		String name (text);
		nativeFileSystem->makeValidName (name, u'_', true);
		// Trimming and replacing never make the text longer.
		int32 length = name.length ();
		std::memcpy (text, name.text16 (), static_cast<size_t> (length) * sizeof (char16));
		text[length] = 0;
		return kResultOk;
	}
	tresult createPath (const char16* text, IPath** path) override
	{
		if (!path)
			return kInvalidArgument;
		// A text with a URL file part is decoded and its slashes are turned: the part
		// "C:/My%20Files/a.txt" becomes "C:\My Files\a.txt". With an empty file part the text is
		// taken as a native path, unchanged.
		FUrl url (text);
		String pathText;
		if (!url.getFile ().isEmpty ())
		{
			pathText.assign (url.getFile ());
			pathText.makeWide ();
			urlDecode (pathText);
			pathText.replaceChars (u"/", u'\\');
		}
		else
			pathText.assign (text);
		// The path is made as a file path whatever the text names.
		handOut (new FNPath (pathText.text16 (), FPath::kFile), path);
		return kResultOk;
	}
	tresult selectPath (bool folder, const char16* title, const FileTypeRecord* record, IPath** path) override
	{
		if (!path)
			return kInvalidArgument;
		// Without a record the type keeps its default state and still goes to the selector.
		FFileType type;
		if (record)
			type.fromRecord (*record);
		FNPath* chosen = folder ? nativeFileSystem->runFolderSelector (title, type, nullptr, 0, nullptr)
		                        : nativeFileSystem->runFileSelector (title, type, nullptr, 0, nullptr);
		if (!chosen)
			return kResultFalse;
		handOut (chosen, path);
		return kResultOk;
	}
	tresult folderExists (IPath* path) override
	{
		FNPath* native = nativeOf (path);
		if (!native)
			return kInvalidArgument;
		return answer (nativeFileSystem->folderExists (native));
	}
	tresult createFolder (IPath* path) override
	{
		FNPath* native = nativeOf (path);
		if (!native)
			return kInvalidArgument;
		return answer (nativeFileSystem->createFolder (native));
	}
	tresult getVolumeSerial (IPath* path, uint32* serial) override
	{
		FNPath* native = nativeOf (path);
		if (!native || !serial)
			return kInvalidArgument;
		*serial = nativeFileSystem->getVolumeSerialNumber (native);
		return kResultOk;
	}
	tresult selectDefaultFolder (int32, const char16* title, IPath* folder, IPath** path) override
	{
		if (!path)
			return kInvalidArgument;
		// The leading :: reaches the free function; without it the name would find this method.
		FNPath* chosen = ::selectDefaultFolder (title, nativeOf (folder));
		if (!chosen)
			return kResultFalse;
		handOut (chosen, path);
		return kResultOk;
	}
	tresult getFileTime (IPath* path, int32 kind, ITime* time) override
	{
		FNPath* native = nativeOf (path);
		CmObject* object = castToCmObject (time);
		// The result is assigned through a CmTime downcast below, so any other ITime
		// implementation has to be refused here, as does a kind other than 0 and 1.
		if (!native || !object || !object->isKindOf (CmTime::classID ()) || (kind != 0 && kind != 1))
			return kInvalidArgument;
		CmTime modified;
		CmTime created;
		if (!nativeFileSystem->getFileTimes (native, modified, created))
			return kResultFalse;
		*static_cast<CmTime*> (object) = kind == 0 ? created : modified;
		return kResultOk;
	}
	tresult selectPaths (const char16* title, const FileTypeRecord* records, int32 count, int16 typeIndex,
	                     IPath* folder, int32 flags, IHostList** list) override
	{
		if (!list || !records)
			return kInvalidArgument;
		// The list points at the types without owning them: the file dialog
		// leaves it so anyway.
		std::vector<FFileType> types (count > 0 ? static_cast<size_t> (count) : 0);
		// The list keeps pointers into the vector, which therefore gets its full size at once and
		// must not grow afterwards. A negative count is treated as zero.
		CmArray typeList (count > 0 ? count : 0);
		typeList.ownership = 0;
		for (size_t i = 0; i < types.size (); i++)
		{
			types[i].fromRecord (records[i]);
			typeList.add (&types[i]);
		}
		FNPath* start = nativeOf (folder);
		CmArray chosen;
		chosen.ownership = 1;
		// The bits are tested in this order, so flags 6 open the folder selector, not the file
		// selector.
		if (flags & 4)
		{
			if (FNPath* path = selectFolderDialog (title, &typeList, typeIndex, start, 0, nullptr))
				chosen.add (path);
		}
		else if (flags & 2)
		{
			if (FNPath* path = selectFileDialog (title, &typeList, typeIndex, start, 0, nullptr))
				chosen.add (path);
		}
		else
			selectFilesDialog (title, &chosen, &typeList, typeIndex, start, 0, nullptr);
		// An empty choice counts as cancelled; the caller's list pointer is left untouched.
		if (chosen.getCount () == 0)
			return kResultFalse;

		// The cast below relies on the class registered under this ID handing out its IHostList
		// side. The new object's reference passes to the caller.
		FUnknown* made = ClassFactory::instance () ? ClassFactory::instance ()->createInstanceByID (IHostList::iid)
		                                           : nullptr;
		if (!made)
			return kResultFailed;
		auto* hostList = static_cast<IHostList*> (made);
		for (int32 i = 0; i < chosen.getCount (); i++)
			if (FNPath* path = FNPath::cast (chosen.at (i)))
				hostList->add (path->getInterface ());
		*list = hostList;
		return kResultOk;
	}

private:
	// Shared by createFile and openStream. The output is written on failure too, so the caller
	// then finds null there along with kResultFalse.
	tresult openWith (IPath* path, uint8 mode, IByteStream** out, bool create)
	{
		FNPath* native = nativeOf (path);
		if (!native || !out)
			return kInvalidArgument;
		int32 openMode = mode & kOpenModeBits;
		FStream* stream = create ? nativeFileSystem->createFile (native, openMode, nullptr)
		                         : nativeFileSystem->openStream (native, openMode, nullptr);
		*out = stream;
		return answer (stream != nullptr);
	}
};

// The operations use nativeFileSystem without a check, so they may be called only while it exists;
// just the three FUnknown methods can do without it.
NativeFileSystemInterface fileSystemInterface;

// Creating an instance really means taking one more reference on the native file system, which the
// caller gives back through the interface's release.
FUnknown* createFileSystemInterface ()
{
	if (!nativeFileSystem)
		return nullptr;
	nativeFileSystem->addRef ();
	return &fileSystemInterface;
}

// The cast selects the INativeFileIterator side of the object, which is what a caller asking by
// that ID will use the pointer as.
FUnknown* createFileIterator ()
{
	auto* iterator = new (std::nothrow) NativeFileIteratorObject;
	return iterator ? static_cast<INativeFileIterator*> (iterator) : nullptr;
}

// The three class IDs: both file-system IDs hand out the one native file
// system, the iterator ID a new listing.
MetaClass fileSystemByFirstID (nullptr, &createFileSystemInterface, INativeFileSystem::iid);
MetaClass fileSystemBySecondID (nullptr, &createFileSystemInterface, INativeFileSystem::iid2);
MetaClass fileIteratorByID (nullptr, &createFileIterator, INativeFileIterator::iid);

} // namespace

INativeFileSystem* getNativeFileSystemInterface ()
{
	return &fileSystemInterface;
}

// The reference taken here is on the native file system itself, and the returned interface's
// release forwards to it, so the two balance.
tresult FNFileSystem::queryInterface (const uint8* iid, void** obj)
{
	if (iid && (INativeFileSystem::iid == iid || INativeFileSystem::iid2 == iid))
	{
		addRef ();
		*obj = &fileSystemInterface;
		return kResultOk;
	}
	return FFileSystem::queryInterface (iid, obj);
}

//------------------------------------------------------------------------------
// NativeFileIteratorObject

NativeFileIteratorObject::NativeFileIteratorObject ()
: current (nullptr)
{
}

NativeFileIteratorObject::~NativeFileIteratorObject ()
{
	if (current)
		current->release ();
}

tresult NativeFileIteratorObject::queryInterface (const uint8* iid, void** obj)
{
	if (iid && INativeFileIterator::iid == iid)
	{
		addRef ();
		*obj = static_cast<INativeFileIterator*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

tresult NativeFileIteratorObject::open (IPath* folder, int32 flags)
{
	FNPath* native = nativeOf (folder);
	if (!native)
		return kInvalidArgument;
	// The old listing goes before the new one is tried. A failed open thus leaves no listing,
	// while a path that is not native has already returned and leaves the old one in place.
	if (current)
		current->release ();
	current = nativeFileSystem ? nativeFileSystem->createIterator (native, flags) : nullptr;
	return current ? kResultOk : kResultFailed;
}

// Null stands both for the end of the listing and for a listing that was never opened.
IPath* NativeFileIteratorObject::next ()
{
	FPath* entry = current ? current->next () : nullptr;
	return entry ? entry->getInterface () : nullptr;
}

tresult NativeFileIteratorObject::reset ()
{
	if (!current)
		return kUnexpected;
	current->reset ();
	return kResultOk;
}
