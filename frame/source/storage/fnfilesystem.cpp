/*
 * Carries out file and folder operations on Windows paths through Win32 calls. Operations that
 * also serve mounted archives and component volumes test for such a path first and forward it,
 * translated to its inside path, to the file system the archive manager names; the rest goes to
 * the drive. A "file" URL is turned into a native path where toNativePath is used, while other
 * URLs can only be opened for reading, through their handler. Streams handed out here go back
 * through closeStream, which knows who owns each kind. Successful changes are mostly reported
 * through fileChanged.
 */
#include "storage/fnfilesystem.h"

#include "base/ffilestream.h"
#include "base/fwidechar.h"
#include "collect/cmlinkedlist.h"
#include "collect/cmtime.h"
#include "gui/utranslator.h"
#include "net/furl.h"
#include "net/furlhandler.h"
#include "storage/farchivemanager.h"
#include "storage/ffiletype.h"
#include "storage/fnfileiterator.h"
#include "storage/fnpath.h"
#include "storage/fpathtext.h"
#include "storage/fsafesave.h"

#include <windows.h>

#include <shellapi.h>

#include <cstring>

namespace {

FNFileSystem theNativeFileSystem;

using NativeText = char16[FNPath::kMaxPath];

// The bytes per sector of the volume that holds a drive path; 0 when unknown.
uint32 bytesPerSectorOf (const char16* text)
{
	// Network paths such as \\server\share have no drive letter and so count as unknown.
	if (!pathtext::isLetter (text[0]) || text[1] != u':')
		return 0;
	const char16 root[4] = {text[0], u':', u'\\', 0};
	DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
	if (!GetDiskFreeSpaceW (asWCHAR (root), &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters))
		return 0;
	return bytesPerSector;
}

// Texts from other systems may arrive decomposed; Windows names are composed.
// True when composing changed the text, which then holds the composed form.
bool composeText (NativeText& text)
{
	// An "e" followed by the combining acute U+0301 becomes the single character U+00E9, for
	// example. A text that is already composed gives false, which spares callers a second attempt
	// with the same name.
	String composed (static_cast<const char16*> (text));
	if (composed.isNormalized (0) || !composed.normalize (0))
		return false;
	const char16* result = composed.text16 ();
	size_t length = 0;
	// Cut to leave room for the terminator in the fixed buffer.
	while (result[length] && length < FNPath::kMaxPath - 1)
		length++;
	memcpy (text, result, length * sizeof (char16));
	text[length] = 0;
	return true;
}

DWORD accessOf (int32 mode)
{
	// With neither bit the access is 0, which lets a handle query attributes but not read or write
	// data.
	DWORD access = 0;
	if (mode & kOpenRead)
		access |= GENERIC_READ;
	if (mode & kOpenWrite)
		access |= GENERIC_WRITE;
	return access;
}

DWORD shareOf (int32 mode)
{
	// A result of 0 makes the open exclusive. Sharing for deletion is never granted, so others
	// cannot delete or rename the file while the handle is open.
	DWORD share = 0;
	if (mode & kOpenShareRead)
		share |= FILE_SHARE_READ;
	if (mode & kOpenShareWrite)
		share |= FILE_SHARE_WRITE;
	return share;
}

// Whether the file or folder exists, retrying a decomposed text in composed
// form; the path takes the composed text when that one is found.
bool attributesOf (FNPath* path, DWORD& attributes)
{
	// On success the attributes belong to the text the path holds afterwards; on failure they must
	// not be used.
	NativeText text;
	path->getNativePath (text);
	if (!text[0])
		return false;
	attributes = GetFileAttributesW (asWCHAR (text));
	if (attributes != INVALID_FILE_ATTRIBUTES)
		return true;
	if (!composeText (text))
		return false;
	attributes = GetFileAttributesW (asWCHAR (text));
	if (attributes == INVALID_FILE_ATTRIBUTES)
		return false;
	path->setNativePath (text);
	return true;
}

// Existence tests must not stop at a dialog asking for a missing disk.
struct QuietErrors
{
	// The error mode belongs to the whole process, so the former value is put back as soon as the
	// test ends.
	QuietErrors () : previous (SetErrorMode (SEM_FAILCRITICALERRORS)) {}
	~QuietErrors () { SetErrorMode (previous); }
	UINT previous;
};

// Whether an entry directly in a volume root exists: the root's listing is
// asked for the name, ignoring case; with folderOnly only folders count.
bool foundInRoot (FNFileSystem& fileSystem, FNPath* path, bool folderOnly)
{
	// Works on a copy, because ascend changes the path it is called on.
	FNPath root (*path);
	if (!root.ascend ())
		return false;
	std::u16string name = pathtext::of (path->getName ());
	TRefHolder<FFileIterator> iterator (fileSystem.createIterator (&root, 0), false);
	if (!iterator)
		return false;
	iterator->reset ();
	// The first entry with the name settles the answer, even when it is not the folder asked for.
	// The entry belongs to the iterator and is not released here.
	while (FPath* entry = iterator->next ())
		if (pathtext::equalNoCase (pathtext::of (entry->getName ()), name))
			return !folderOnly || entry->isFolder ();
	return false;
}

// A path directly in a volume root: it has a name and the folder above it none.
bool liesInRoot (FNPath* path)
{
	if (path->getName ().isEmpty ())
		return false;
	// For "C:\a.txt" the parent is the bare root without a name, so this holds; for
	// "C:\Data\a.txt" the parent is named "Data" and it does not.
	FNPath parent (*path);
	return parent.ascend () && parent.getName ().isEmpty ();
}

//------------------------------------------------------------------------------
// Mounted archives and component volumes, held by the archive manager.

// The file system that holds a mounted path, or null; no reference added.
FFileSystem* mountedFileSystemFor (FPath* path)
{
	FArchiveManager* manager = FArchiveManager::getInstance ();
	return manager ? manager->archiveFor (path) : nullptr;
}

// The path inside the mounted file system; a new reference, or null.
FPath* internalPathOf (FPath* path)
{
	return toInternalPath (path);
}

// Forwards an operation on a mounted path to its file system; false when the
// path is not mounted or has no inside path.
template <class Operation>
bool forwardMounted (FPath* path, Operation operation)
{
	FFileSystem* mounted = mountedFileSystemFor (path);
	if (!mounted)
		return false;
	// The inside path is a new reference that lives only as long as the holder, so an operation
	// must not keep it. Callers preset their result to the failure value, which stands when the
	// operation is not run.
	TRefHolder<FPath> inside (internalPathOf (path), false);
	if (inside)
		operation (mounted, static_cast<FPath*> (inside));
	return true;
}

} // namespace

// The address is a constant, so the pointer is set before constructors of static objects run. Each
// FNFileSystem constructed later takes the pointer over, and its destructor clears it only if it
// still points to that object.
FNFileSystem* nativeFileSystem = &theNativeFileSystem;

FNFileSystem::FNFileSystem ()
: globalDefaultPath (new (std::nothrow) FNPath (FPath::kFile)),
  volumeListeners (new (std::nothrow) CmLinkedList)
{
	nativeFileSystem = this;
}

FNFileSystem::~FNFileSystem ()
{
	if (globalDefaultPath)
		globalDefaultPath->release ();
	globalDefaultPath = nullptr;
	if (volumeListeners)
	{
		volumeListeners->removeAll ();
		volumeListeners->release ();
	}
	volumeListeners = nullptr;
	if (nativeFileSystem == this)
		nativeFileSystem = nullptr;
	// The archive manager's life ends with the file system; operations ask getInstance anew each
	// time instead of keeping a pointer.
	FArchiveManager::destroyInstance ();
}

// Gives a new reference that the caller must release, or null for a path that is neither native
// nor a "file" URL. A native path comes back as the same object, so later changes to its text or
// type reach the caller's path; for a URL they touch only a temporary path.
FNPath* FNFileSystem::toNativePath (FPath* path)
{
	if (FNPath* native = FNPath::cast (path))
	{
		native->addRef ();
		return native;
	}
	FUrl* url = FUrl::cast (path);
	if (!url || url->getProtocol () != "file")
		return nullptr;
	// Escapes are decoded before the slashes are turned: "a%20b/c.txt" becomes "a b\c.txt", and an
	// escaped slash ends up as a backslash too.
	String text (url->getFile ());
	text.makeWide ();
	urlDecode (text);
	text.replaceChars (u"/", u'\\');
	return new (std::nothrow) FNPath (text.text16 (), FPath::kFile);
}

// Opens something that exists and never creates it; createFile is there for new files. systemError
// is written only when the system refused a native file, so a caller should preset it. Other
// failures, such as a folder path or an empty text, return null and leave it alone.
FStream* FNFileSystem::openStream (FPath* path, int32 mode, int32* systemError)
{
	if (mountedFileSystemFor (path))
	{
		// Entries of archives are read only, whatever was asked.
		FStream* stream = nullptr;
		// Direct access is refused for mounted entries, and the result stays null.
		if (!(mode & kOpenDirect))
			forwardMounted (path, [&] (FFileSystem* mounted, FPath* inside) {
				stream = mounted->openStream (inside, kOpenRead | kOpenShareRead, nullptr);
			});
		return stream;
	}
	TRefHolder<FNPath> native (toNativePath (path), false);
	if (!native)
		return FUrl::cast (path) && (mode & kOpenRead) ? openUrlStream (path) : nullptr;
	if (native->isFolder ())
		return nullptr;
	NativeText text;
	native->getNativePath (text);
	if (!text[0])
		return nullptr;
	// The stream is made before the file is opened, so a failed allocation cannot leave a handle
	// behind. The holder frees the stream on each early return.
	TRefHolder<FFileStream> stream (new (std::nothrow) FFileStream (mode), false);
	if (!stream)
		return nullptr;
	stream->setPath (native);

	DWORD flags = 0;
	if (mode & kOpenSequential)
		flags |= FILE_FLAG_SEQUENTIAL_SCAN;
	if (mode & kOpenDirect)
	{
		// Direct writing goes through the cache straight to the disk. Direct reading bypasses the
		// cache, which obliges the reader to use offsets, sizes and buffers aligned to the sector;
		// that is why the stream is told the size. When it is unknown, as on a network share, the
		// file is opened with normal buffering.
		if (mode & kOpenWrite)
			flags |= FILE_FLAG_WRITE_THROUGH;
		else if (uint32 sectorSize = bytesPerSectorOf (text))
		{
			flags |= FILE_FLAG_NO_BUFFERING;
			stream->setSectorSize (sectorSize);
		}
	}
	DWORD access = accessOf (mode);
	DWORD share = shareOf (mode);

	HANDLE handle = CreateFileW (asWCHAR (text), access, share, nullptr, OPEN_EXISTING, flags, nullptr);
	DWORD error = handle == INVALID_HANDLE_VALUE ? GetLastError () : NO_ERROR;
	// The second attempt is made only if composing changed the text; otherwise the first error
	// stands. When it succeeds the path takes the composed text, so that it names the file really
	// opened.
	if (handle == INVALID_HANDLE_VALUE && composeText (text))
	{
		handle = CreateFileW (asWCHAR (text), access, share, nullptr, OPEN_EXISTING, flags, nullptr);
		if (handle != INVALID_HANDLE_VALUE)
			native->setNativePath (text);
		else
			error = GetLastError ();
	}
	// A save stopped half way may have kept the file's only text beside it.
	if (handle == INVALID_HANDLE_VALUE && error == ERROR_FILE_NOT_FOUND && restoreKeptText (*native))
	{
		handle = CreateFileW (asWCHAR (text), access, share, nullptr, OPEN_EXISTING, flags, nullptr);
		error = handle == INVALID_HANDLE_VALUE ? GetLastError () : NO_ERROR;
	}
	// setWritable answers true only when it has just removed the read-only attribute, so a file
	// refused for another reason is not tried again. This attempt passes no flags.
	if (handle == INVALID_HANDLE_VALUE && (mode & kOpenWrite) && (mode & kOpenForceWritable) &&
	    setWritable (native, true))
	{
		handle = CreateFileW (asWCHAR (text), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
		if (handle == INVALID_HANDLE_VALUE)
			error = GetLastError ();
	}
	if (handle == INVALID_HANDLE_VALUE)
	{
		if (systemError)
			*systemError = static_cast<int32> (error);
		return nullptr;
	}
	// From here the stream owns the open handle and the caller owns the stream; closeStream ends
	// both.
	stream->setHandle (handle);
	return stream.detach ();
}

FStream* FNFileSystem::createFile (FPath* path, int32 mode, int32* systemError)
{
	// For a file path createFolder makes the missing folders above it, so the file can be created
	// in a new tree.
	TRefHolder<FNPath> native (toNativePath (path), false);
	if (!native || !createFolder (native))
		return nullptr;
	// Made by the one writer: whatever stood under the name, a link planted
	// in a shared folder too, is replaced by a new file, never followed.
	FStream* stream = createFreshFile (native, mode, systemError);
	// The cast relies on createFreshFile handing out an FFileStream. The sector size is 0 when the
	// volume's is unknown.
	if (stream && (mode & kOpenWrite) && (mode & kOpenDirect))
	{
		NativeText text;
		native->getNativePath (text);
		static_cast<FFileStream*> (stream)->setSectorSize (bytesPerSectorOf (text));
	}
	return stream;
}

// Ends the caller's use of a stream: it must not be touched afterwards. Null counts as closed.
bool FNFileSystem::closeStream (FStream* stream)
{
	if (!stream)
		return true;
	if (FUrlStream* urlStream = FUrlStream::cast (stream))
	{
		// The handler owns the streams it hands out.
		FUrl* url = urlStream->getUrl ();
		// Closing goes through the handler and the stream is not released here, since
		// openUrlStream passed it on without a reference. Only a stream without a handler is
		// closed and released directly.
		if (url && url->ensureHandler () && url->getHandler ())
		{
			url->getHandler ()->close ();
			return true;
		}
		urlStream->close ();
		urlStream->release ();
		return true;
	}
	if (stream->isKindOf (FFileStream::classID (), true))
	{
		auto* fileStream = static_cast<FFileStream*> (stream);
		if (fileStream->isOpen ())
		{
			// The handle is closed before the change is reported, so a listener could open the
			// file at once. Clearing it marks the stream as closed.
			CloseHandle (fileStream->getHandle ());
			fileStream->setHandle (nullptr);
		}
		// Sharing for writing counts as a possible change as well, even if this stream only read.
		if (fileStream->getMode () & (kOpenWrite | kOpenShareWrite))
			fileChanged (1, fileStream->getPath (), nullptr);
	}
	stream->release ();
	return true;
}

bool FNFileSystem::deleteFile (FPath* path)
{
	TRefHolder<FNPath> native (toNativePath (path), false);
	if (!native)
		return false;
	NativeText text;
	native->getNativePath (text);
	if (!text[0])
		return false;
	// Windows refuses to delete a read-only file. The second attempt follows only when the
	// attribute was there and could be removed.
	bool deleted = DeleteFileW (asWCHAR (text));
	if (!deleted && exists (native) && setWritable (native, true))
		deleted = DeleteFileW (asWCHAR (text));
	if (deleted)
		fileChanged (2, native, nullptr);
	return deleted;
}

bool FNFileSystem::exists (FPath* path)
{
	if (isVirtualPath (path))
	{
		bool found = false;
		// Inside a mounted volume only file paths are asked about here; a folder path answers
		// false and belongs to folderExists.
		if (path->isFile ())
			forwardMounted (path, [&] (FFileSystem* mounted, FPath* inside) { found = mounted->exists (inside); });
		return found;
	}
	TRefHolder<FNPath> native (toNativePath (path), false);
	if (!native)
		return false;
	QuietErrors quiet;
	// Entries right below a root are looked up in the root's listing, others by their attributes.
	// Either way a folder of that name counts as existing too.
	if (liesInRoot (native))
		return foundInRoot (*this, native, false);
	DWORD attributes = 0;
	return attributesOf (native, attributes);
}

bool FNFileSystem::folderExists (FPath* path)
{
	if (isVirtualPath (path))
	{
		bool found = false;
		if (path->isFolder ())
			forwardMounted (path, [&] (FFileSystem* mounted, FPath* inside) { found = mounted->exists (inside); });
		return found;
	}
	FNPath* native = FNPath::cast (path);
	if (!native)
		return false;
	QuietErrors quiet;
	bool found = false;
	if (liesInRoot (native))
		found = foundInRoot (*this, native, true);
	else
	{
		DWORD attributes = 0;
		found = attributesOf (native, attributes) && (attributes & FILE_ATTRIBUTE_DIRECTORY);
	}
	// Success also marks the caller's path as a folder. Callers that must keep the type pass a
	// copy, as copy does with its probes.
	if (found)
		native->setType (FPath::kFolder);
	return found;
}

bool FNFileSystem::rename (FPath* path, const char16* newName)
{
	TRefHolder<FNPath> native (toNativePath (path), false);
	if (!native || !newName)
		return false;
	// The old path is copied first, because the path itself takes the new name further down and
	// the report needs both.
	FNPath oldPath (*native);
	NativeText oldText;
	oldPath.getNativePath (oldText);
	if (!oldText[0])
		return false;

	// An absolute text such as "D:\b.txt" is the whole target and may lie in another folder;
	// "b.txt" replaces just the name. The caller's path is changed only after the system has moved
	// the file.
	FNPath target (newName, FPath::kFile);
	bool absolute = target.isAbsolute ();
	if (!absolute)
	{
		target = *native;
		target.setName (newName);
	}
	NativeText newText;
	target.getNativePath (newText);
	if (!newText[0] || !MoveFileW (asWCHAR (oldText), asWCHAR (newText)))
		return false;
	if (absolute)
		native->setNativePath (newName);  // the file type stays the path's own
	else
		native->setName (newName);
	fileChanged (4, native, &oldPath);
	return true;
}

// Makes a folder and the missing ones above it, from the top down. For the file "C:\a\b\c.txt" it
// climbs to "C:\a\b", then "C:\a", until a folder exists, and creates "C:\a" and "C:\a\b" on the
// way back. If a deeper one fails, those already made remain.
bool FNFileSystem::createFolder (FPath* path)
{
	TRefHolder<FNPath> native (toNativePath (path), false);
	if (!native || native->getFolder ().isEmpty ())
		return false;
	if (native->isFile ())
	{
		FNPath above (*native);
		return above.ascend () && createFolder (&above);
	}
	if (folderExists (native))
		return true;
	// Ends the climb: a root that does not exist, such as a missing drive, cannot be created.
	if (native->isRoot ())
		return false;
	FNPath parent (*native);
	if (!parent.ascend () || !createFolder (&parent))
		return false;
	NativeText text;
	native->getNativePath (text);
	if (!text[0] || !CreateDirectoryW (asWCHAR (text), nullptr))
		return false;
	native->setType (FPath::kFolder);
	fileChanged (1, native, nullptr);
	return true;
}

bool FNFileSystem::move (FPath* source, FPath* destination, bool updateSource)
{
	FNPath* from = FNPath::cast (source);
	FNPath* to = FNPath::cast (destination);
	// An existing destination is never overwritten. The texts are fetched after this test because
	// exists may put the composed form of the name into the path.
	if (!from || !to || exists (to) || !exists (from))
		return false;
	NativeText fromText, toText;
	from->getNativePath (fromText);
	to->getNativePath (toText);
	if (!fromText[0] || !toText[0] || !MoveFileW (asWCHAR (fromText), asWCHAR (toText)))
		return false;
	if (updateSource)
		from->setNativePath (toText);
	return true;
}

FPath* FNFileSystem::copy (FPath* source, FPath* destination, ProgressReporter* progress, int32* /*systemError*/)
{
	FNPath* from = FNPath::cast (source);
	FNPath* to = FNPath::cast (destination);
	if (!from || !to || from->isFolder ())
		return nullptr;
	{
		// folderExists sets the type of the path it finds, so it gets a copy and the source stays
		// as it was.
		FNPath probe (*from);
		if (folderExists (&probe))
			return nullptr;
	}
	TRefHolder<FNPath> inside;
	FNPath probe (*to);
	if (folderExists (&probe))
	{
		// An existing destination folder receives the file under its own name: "a.txt" copied to
		// "C:\out" goes to "C:\out\a.txt". A folder path that does not exist is refused below.
		inside = TRefHolder<FNPath> (new (std::nothrow) FNPath (from->getName ().text16 (), probe, FPath::kFile), false);
		if (!inside)
			return nullptr;
		inside->setFileType (from->getFileType ());
		to = inside;
	}
	else if (to->isFolder ())
		return nullptr;

	// Each side may lie in a mounted volume, so both file systems are looked up on their own.
	FFileSystem* sourceSystem = mountedFileSystemFor (from);
	FFileSystem* destinationSystem = mountedFileSystemFor (to);
	FPath* copied = copyFileBetween (sourceSystem ? sourceSystem : this, from,
	                                 destinationSystem ? destinationSystem : this, to, progress, false, nullptr);
	// When the result is the path built above, detach passes its reference to the caller; the
	// holder would otherwise free it on return. In the other cases the holder releases it as
	// usual.
	if (!copied || copied != static_cast<FPath*> (inside))
		return copied;
	return inside.detach ();
}

bool FNFileSystem::setCurrentFolder (FPath* path)
{
	FNPath* native = FNPath::cast (path);
	if (!native)
		return false;
	NativeText text;
	native->getNativePath (text);
	// The current folder is shared by the whole process, so relative paths in all threads are
	// affected.
	return text[0] && SetCurrentDirectoryW (asWCHAR (text));
}

bool FNFileSystem::removeFolder (FPath* path, bool recursive)
{
	TRefHolder<FNPath> native (toNativePath (path), false);
	if (!native)
		return false;
	if (recursive)
	{
		// Contents go first, depth first, since Windows removes only empty folders. The first
		// entry that fails stops the work, and what was deleted before it stays deleted.
		TRefHolder<FFileIterator> iterator (createIterator (native, 0), false);
		// Native listings tell symbolic links apart.
		FNFileIterator* listing = iterator && iterator->isKindOf (FNFileIterator::classID (), true)
		                              ? static_cast<FNFileIterator*> (static_cast<FFileIterator*> (iterator))
		                              : nullptr;
		if (iterator)
		{
			iterator->reset ();
			while (FPath* entry = iterator->next ())
			{
				// A symbolic link goes itself; what it leads to is not emptied.
				// A folder named like a shell link is still a folder.
				uint32 attributes = listing ? listing->getEntryAttributes () : 0;
				bool link = attributes & FILE_ATTRIBUTE_REPARSE_POINT;
				bool folder = listing ? (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 : entry->isFolder ();
				// A linked folder is removed without recursion, which takes away the link alone.
				// The entry path stays valid during the nested call because this loop fetches the
				// next entry only afterwards.
				bool done = folder ? removeFolder (entry, !link) : deleteFile (entry);
				if (!done)
					return false;
			}
		}
	}
	// The iterator has gone out of scope by now, so its search handle no longer holds the folder
	// that is to be removed.
	NativeText text;
	native->getNativePath (text);
	if (!text[0] || !RemoveDirectoryW (asWCHAR (text)))
		return false;
	fileChanged (2, native, nullptr);
	return true;
}

bool FNFileSystem::getFileTimes (FPath* path, CmTime& modified, CmTime& created)
{
	if (isVirtualPath (path))
	{
		bool answered = false;
		forwardMounted (path, [&] (FFileSystem* mounted, FPath* inside) {
			answered = mounted->getFileTimes (inside, modified, created);
		});
		return answered;
	}
	TRefHolder<FNPath> native (toNativePath (path), false);
	if (!native)
		return false;
	NativeText text;
	native->getNativePath (text);
	if (!text[0])
		return false;
	// Access 0 is enough for the times and works without the right to read the data. The backup
	// flag is needed to open a folder.
	HANDLE handle = CreateFileW (asWCHAR (text), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
	                             FILE_FLAG_BACKUP_SEMANTICS, nullptr);
	if (handle == INVALID_HANDLE_VALUE)
		return false;
	FILETIME creation {}, lastWrite {};
	bool known = GetFileTime (handle, &creation, nullptr, &lastWrite);
	CloseHandle (handle);
	if (!known)
		return false;
	auto toTime = [] (const FILETIME& fileTime, CmTime& time) {
		// Times become local time in whole seconds, using the offset from UTC in force now and not
		// the one on the file's date. If a conversion fails the caller's value is left as it was.
		FILETIME local {};
		SYSTEMTIME fields {};
		if (!FileTimeToLocalFileTime (&fileTime, &local) || !FileTimeToSystemTime (&local, &fields))
			return;
		CmDate date (fields.wDay, fields.wMonth, fields.wYear);
		time = CmTime (date, fields.wHour, fields.wMinute, fields.wSecond);
	};
	toTime (lastWrite, modified);
	toTime (creation, created);
	return true;
}

int64 FNFileSystem::getSize (FStream* stream)
{
	if (!stream || !stream->isKindOf (FFileStream::classID (), true))
		return 0;
	return static_cast<FFileStream*> (stream)->getSize ();
}

// The answer 0 can mean an empty file, a missing one or one that could not be opened. Folders give
// 0 too, as they cannot be opened without the backup flag.
int64 FNFileSystem::getFileSize (FPath* path)
{
	if (isVirtualPath (path))
	{
		int64 size = 0;
		forwardMounted (path, [&] (FFileSystem* mounted, FPath* inside) { size = mounted->getFileSize (inside); });
		return size;
	}
	TRefHolder<FNPath> native (toNativePath (path), false);
	if (!native)
		return 0;
	NativeText text;
	native->getNativePath (text);
	if (!text[0])
		return 0;
	HANDLE handle = CreateFileW (asWCHAR (text), 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
	if (handle == INVALID_HANDLE_VALUE)
		return 0;
	LARGE_INTEGER size {};
	bool known = GetFileSizeEx (handle, &size);
	CloseHandle (handle);
	return known ? static_cast<int64> (size.QuadPart) : 0;
}

bool FNFileSystem::makeValidName (String& name, char16 replacement, bool trim)
{
	bool changed = false;
	if (trim && name.trim ())
		changed = true;
	if (name.length () > FNPath::kMaxPath)
	{
		name.remove (FNPath::kMaxPath);
		changed = true;
	}
	// With no replacement given, "a?b:c" becomes "a_b_c". A given replacement is used unchecked,
	// so it must itself be allowed in a name.
	char16 substitute = replacement ? replacement : u'_';
	if (name.replaceChars (u"\\*?/:<>|\"", substitute))
		changed = true;
	return changed;
}

// Backslashes stay, since the text is a whole folder path. With replacement 0, "C:\a*b?c:d"
// becomes "C:\axbSc_d"; any other replacement takes the place of every substitute. The result
// tells whether the text was changed.
bool FNFileSystem::makeValidFolderText (String& text, char16 replacement)
{
	std::u16string folderText = pathtext::of (text);
	bool changed = false;
	bool driveColon = true;
	for (char16& c : folderText)
	{
		char16 substitute = 0;
		switch (c)
		{
		case u':':
			// The first colon is the drive's.
			if (driveColon)
			{
				driveColon = false;
				continue;
			}
			substitute = u'_';
			break;
		case u'?':
			substitute = u'S';
			break;
		case u'*':
			substitute = u'x';
			break;
		case u'/':
		case u'"':
		case u'<':
		case u'>':
		case u'|':
			substitute = u'_';
			break;
		default:
			continue;
		}
		c = replacement ? replacement : substitute;
		changed = true;
	}
	if (changed)
		text.assign (folderText.c_str ());
	return changed;
}

bool FNFileSystem::isComponentPath (FPath* path)
{
	// Only mounted volumes can be served by a component.
	FArchiveManager* manager = isVirtualPath (path) ? FArchiveManager::getInstance () : nullptr;
	return manager && manager->isComponentPath (path);
}

FFileIterator* FNFileSystem::createIterator (FPath* folder, int32 flags)
{
	// The archive manager is asked first, and only a folder it does not list goes to the drive.
	if (FArchiveManager* manager = FArchiveManager::getInstance ())
		if (FFileIterator* iterator = manager->createIterator (folder))
			return iterator;
	TRefHolder<FNPath> native (toNativePath (folder), false);
	// A folder that cannot be made native still gives an iterator, one without entries. The
	// iterator takes its own reference to the folder, since the holder drops this one on return.
	return new (std::nothrow) FNFileIterator (native, static_cast<uint8> (flags), false);
}

bool FNFileSystem::moveToRecycleBin (FPath* path)
{
	FNPath* native = FNPath::cast (path);
	if (!native)
		return false;
	// The shell takes a list of texts, closed by a second zero.
	char16 text[FNPath::kMaxPath + 1] = {};
	native->getNativePath (text);
	if (!text[0])
		return false;
	SHFILEOPSTRUCTW operation {};
	operation.hwnd = nullptr;
	operation.wFunc = FO_DELETE;
	operation.pFrom = asWCHAR (text);
	// FOF_ALLOWUNDO is what sends the file to the recycle bin; without it the shell deletes for
	// good. The other flags suppress every dialog.
	operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
	// The shell can return 0 although part of the work was aborted, so both are checked.
	if (SHFileOperationW (&operation) != 0 || operation.fAnyOperationsAborted)
		return false;
	fileChanged (2, native, nullptr);
	return true;
}

bool FNFileSystem::changeFileType (FPath* path, const FFileType& type)
{
	FNPath* native = FNPath::cast (path);
	if (!native)
		return true;
	// The path gets its new type and name first; the copy still names the file on disk and serves
	// as the source of the rename.
	FNPath oldPath (*native);
	native->setFileType (type);
	native->appendExtension (true);
	rename (&oldPath, native->getName ().text16 ());
	return true;
}

bool FNFileSystem::formatFileSize (FPath* path, String& text, int32 unitLevel)
{
	static FTranslatedString bytesText ("Bytes");
	static FTranslatedString kilobytesText ("KB");
	static FTranslatedString megabytesText ("MB");
	static FTranslatedString gigabytesText ("GB");

	int64 size = getFileSize (path);
	// An empty or unreadable file gives no text, and the caller's string stays untouched.
	if (size <= 0)
		return false;
	double value = static_cast<double> (size);
	int32 level = 1;
	// unitLevel is a ceiling, not a fixed unit. Without one in the way 1536 bytes give "1.500 KB".
	// With 2, 3145728 bytes stop at "3072.000 KB" instead of "3.000 MB". The comparison is strict,
	// so exactly 1024 is not divided.
	if (unitLevel != 1)
		while (value > 1024.0 && level != unitLevel && level != 4)
		{
			value /= 1024.0;
			level++;
		}
	const char16* unit = bytesText.get ();
	switch (level)
	{
	case 2: unit = kilobytesText.get (); break;
	case 3: unit = megabytesText.get (); break;
	case 4: unit = gigabytesText.get (); break;
	default: value /= 1000.0; break;
	}
	text.printf (u"%.3f %s", value, unit);
	return true;
}

// Null, an empty text and a file that cannot be found count as hidden; a path that is neither
// mounted nor native counts as visible.
bool FNFileSystem::isHidden (FPath* path)
{
	if (!path)
		return true;
	if (isVirtualPath (path))
		return !path->isVisible ();
	FNPath* native = FNPath::cast (path);
	if (!native)
		return false;
	NativeText text;
	native->getNativePath (text);
	if (!text[0])
		return true;
	DWORD attributes = GetFileAttributesW (asWCHAR (text));
	return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_HIDDEN);
}

FStream* FNFileSystem::openUrlStream (FPath* path)
{
	FUrl* url = FUrl::cast (path);
	if (!url || !url->ensureHandler ())
		return nullptr;
	FUrlHandler* handler = url->getHandler ();
	if (!handler || !handler->open ())
		return nullptr;
	// The stream still belongs to the handler, so the caller must not release it but give it to
	// closeStream.
	return handler->getStream ();
}

bool FNFileSystem::isNonContainerPath (FPath* path)
{
	// The leading :: picks the free function; without it the method would call itself.
	return ::isNonContainerPath (path);
}

// True only when the attribute was really changed. A file already in the wanted state gives false,
// which openStream and deleteFile use to avoid a pointless retry.
bool FNFileSystem::setWritable (FPath* path, bool writable)
{
	if (isVirtualPath (path))
		return false;
	FNPath* native = FNPath::cast (path);
	if (!native)
		return false;
	NativeText text;
	native->getNativePath (text);
	if (!text[0])
		return false;
	DWORD attributes = GetFileAttributesW (asWCHAR (text));
	if (attributes == INVALID_FILE_ATTRIBUTES)
		return false;
	bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
	if (readOnly != writable)
		return false;  // already as asked
	DWORD changed = writable ? attributes & ~FILE_ATTRIBUTE_READONLY : attributes | FILE_ATTRIBUTE_READONLY;
	if (SetFileAttributesW (asWCHAR (text), changed))
		return true;
	if (!writable || native->isRoot ())
		return false;
	FNPath parent (*native);
	if (!parent.ascend ())
		return false;
	// The folder above is made writable and the change is tried once more. Its result does not
	// matter here, as the second attempt decides. The climb ends at a root or at a folder that is
	// not read-only, and folders changed on the way stay writable.
	setWritable (&parent, true);
	return SetFileAttributesW (asWCHAR (text), changed);
}

bool FNFileSystem::isAbsolutePath (FPath* path)
{
	if (!path)
		return false;
	std::u16string folder = pathtext::of (path->getFolder ());
	// A folder text that starts with ".." and goes on is relative, even before the test for
	// mounted volumes.
	if (folder.size () > 2 && folder[0] == u'.' && folder[1] == u'.')
		return false;
	if (isVirtualPath (path))
		return true;
	if (folder.size () < 2)
		return false;
	if (folder[0] == u'\\' && folder[1] == u'\\')
		return true;
	// The drive letter and colon suffice; no backslash is required after them.
	return pathtext::isLetter (folder[0]) && folder[1] == u':';
}

bool FNFileSystem::isRootText (const char16* text)
{
	if (!text)
		return false;
	// A volume root by its text alone, mounted or not.
	if (isVirtualPathText (text))
		return isVolumeRootText (text);
	std::u16string t = text;
	// An empty text or a single character counts as a root. With a drive, "C:" and "C:\" do, but
	// "C:\a" does not.
	if (t.size () < 2)
		return true;
	if (t.size () == 2)
		return t[1] == u':';
	if (t.size () == 3)
		return t[1] == u':' && t[2] == u'\\';
	if (t[0] != u'\\' || t[1] != u'\\')
		return false;
	// The share root is \\server\share; only a final backslash may follow it.
	size_t serverEnd = t.find (u'\\', 2);
	if (serverEnd == std::u16string::npos)
		return true;
	// In "\\srv\data\" the server ends at index 5 and the share at 10, the last of 11 characters,
	// so it is a root. "\\srv" and "\\srv\data" are roots too, while "\\srv\data\x" is not.
	size_t shareEnd = t.find (u'\\', serverEnd + 1);
	return shareEnd == std::u16string::npos || shareEnd == t.size () - 1;
}

// Does nothing here. Callers pass 1 after making a folder or closing a stream opened for writing
// or shared writing, 2 after a removal and 4 after a rename, the one case with an old path.
void FNFileSystem::fileChanged (int32 /*kind*/, FPath* /*path*/, FPath* /*oldPath*/) {}
