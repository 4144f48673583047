#include "storage/fnfilesystem.h"

#include "base/ffilestream.h"
#include "storage/fnfileiterator.h"
#include "storage/fnpath.h"
#include "storage/fpathtext.h"

#include <windows.h>

#include <cstring>

namespace {

FNFileSystem theNativeFileSystem;

using NativeText = char16[FNPath::kMaxPath];

// The bytes per sector of the volume that holds a drive path; 0 when unknown.
uint32 bytesPerSectorOf (const char16* text)
{
	if (!pathtext::isLetter (text[0]) || text[1] != u':')
		return 0;
	const char16 root[4] = {text[0], u':', u'\\', 0};
	DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
	if (!GetDiskFreeSpaceW (root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters))
		return 0;
	return bytesPerSector;
}

// Texts from other systems may arrive decomposed; Windows names are composed.
// True when composing changed the text, which then holds the composed form.
bool composeText (NativeText& text)
{
	String composed (static_cast<const char16*> (text));
	if (composed.isNormalized (0) || !composed.normalize (0))
		return false;
	const char16* result = composed.text16 ();
	size_t length = 0;
	while (result[length] && length < FNPath::kMaxPath - 1)
		length++;
	memcpy (text, result, length * sizeof (char16));
	text[length] = 0;
	return true;
}

DWORD accessOf (int32 mode)
{
	DWORD access = 0;
	if (mode & kOpenRead)
		access |= GENERIC_READ;
	if (mode & kOpenWrite)
		access |= GENERIC_WRITE;
	return access;
}

DWORD shareOf (int32 mode)
{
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
	NativeText text;
	path->getNativePath (text);
	if (!text[0])
		return false;
	attributes = GetFileAttributesW (text);
	if (attributes != INVALID_FILE_ATTRIBUTES)
		return true;
	if (!composeText (text))
		return false;
	attributes = GetFileAttributesW (text);
	if (attributes == INVALID_FILE_ATTRIBUTES)
		return false;
	path->setNativePath (text);
	return true;
}

} // namespace

FNFileSystem* nativeFileSystem = &theNativeFileSystem;

FNFileSystem::FNFileSystem ()
{
	nativeFileSystem = this;
}

FNFileSystem::~FNFileSystem () {}

FNPath* FNFileSystem::toNativePath (FPath* path)
{
	FNPath* native = FNPath::cast (path);
	if (native)
		native->addRef ();
	return native;
}

FStream* FNFileSystem::openStream (FPath* path, int32 mode, int32* systemError)
{
	TRefHolder<FNPath> native (toNativePath (path), false);
	if (!native || native->isFolder ())
		return nullptr;
	NativeText text;
	native->getNativePath (text);
	if (!text[0])
		return nullptr;
	TRefHolder<FFileStream> stream (new (std::nothrow) FFileStream (mode), false);
	if (!stream)
		return nullptr;
	stream->setPath (native);

	DWORD flags = 0;
	if (mode & kOpenSequential)
		flags |= FILE_FLAG_SEQUENTIAL_SCAN;
	if (mode & kOpenDirect)
	{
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

	HANDLE handle = CreateFileW (text, access, share, nullptr, OPEN_EXISTING, flags, nullptr);
	DWORD error = handle == INVALID_HANDLE_VALUE ? GetLastError () : NO_ERROR;
	if (handle == INVALID_HANDLE_VALUE && composeText (text))
	{
		handle = CreateFileW (text, access, share, nullptr, OPEN_EXISTING, flags, nullptr);
		if (handle != INVALID_HANDLE_VALUE)
			native->setNativePath (text);
		else
			error = GetLastError ();
	}
	if (handle == INVALID_HANDLE_VALUE && (mode & kOpenWrite) && (mode & kOpenForceWritable) &&
	    setWritable (native, true))
	{
		handle = CreateFileW (text, access, share, nullptr, OPEN_EXISTING, 0, nullptr);
		if (handle == INVALID_HANDLE_VALUE)
			error = GetLastError ();
	}
	if (handle == INVALID_HANDLE_VALUE)
	{
		if (systemError)
			*systemError = static_cast<int32> (error);
		return nullptr;
	}
	stream->setHandle (handle);
	return stream.detach ();
}

FStream* FNFileSystem::createFile (FPath* path, int32 mode, int32* systemError)
{
	TRefHolder<FNPath> native (toNativePath (path), false);
	if (!native || !createFolder (native))
		return nullptr;
	TRefHolder<FFileStream> stream (new (std::nothrow) FFileStream (mode), false);
	if (!stream)
		return nullptr;
	stream->setPath (native);
	stream->setFileType (native->getFileType ());
	NativeText text;
	native->getNativePath (text);
	if (!text[0])
		return nullptr;
	if ((mode & kOpenWrite) && (mode & kOpenDirect))
		stream->setSectorSize (bytesPerSectorOf (text));

	DWORD access = accessOf (mode);
	DWORD share = shareOf (mode);
	HANDLE handle = CreateFileW (text, access, share, nullptr, CREATE_ALWAYS, 0, nullptr);
	DWORD error = handle == INVALID_HANDLE_VALUE ? GetLastError () : NO_ERROR;
	if (handle == INVALID_HANDLE_VALUE && (mode & kOpenWrite) && (mode & kOpenForceWritable) &&
	    setWritable (native, true))
	{
		handle = CreateFileW (text, access, share, nullptr, CREATE_ALWAYS, 0, nullptr);
		if (handle == INVALID_HANDLE_VALUE)
			error = GetLastError ();
	}
	if (handle == INVALID_HANDLE_VALUE)
	{
		if (systemError)
			*systemError = static_cast<int32> (error);
		return nullptr;
	}
	stream->setHandle (handle);
	return stream.detach ();
}

bool FNFileSystem::closeStream (FStream* stream)
{
	if (!stream)
		return true;
	if (stream->isKindOf (FFileStream::classID (), true))
	{
		auto* fileStream = static_cast<FFileStream*> (stream);
		if (fileStream->isOpen ())
		{
			CloseHandle (fileStream->getHandle ());
			fileStream->setHandle (nullptr);
		}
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
	bool deleted = DeleteFileW (text);
	if (!deleted && exists (native) && setWritable (native, true))
		deleted = DeleteFileW (text);
	if (deleted)
		fileChanged (2, native, nullptr);
	return deleted;
}

bool FNFileSystem::exists (FPath* path)
{
	TRefHolder<FNPath> native (toNativePath (path), false);
	DWORD attributes = 0;
	return native && attributesOf (native, attributes);
}

bool FNFileSystem::folderExists (FPath* path)
{
	FNPath* native = FNPath::cast (path);
	DWORD attributes = 0;
	if (!native || !attributesOf (native, attributes) || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
		return false;
	native->setType (FPath::kFolder);
	return true;
}

bool FNFileSystem::rename (FPath* path, const char16* newName)
{
	TRefHolder<FNPath> native (toNativePath (path), false);
	if (!native || !newName)
		return false;
	FNPath oldPath (*native);
	NativeText oldText;
	oldPath.getNativePath (oldText);
	if (!oldText[0])
		return false;

	FNPath target (newName, FPath::kFile);
	bool absolute = target.isAbsolute ();
	if (!absolute)
	{
		target = *native;
		target.setName (newName);
	}
	NativeText newText;
	target.getNativePath (newText);
	if (!newText[0] || !MoveFileW (oldText, newText))
		return false;
	if (absolute)
		native->setNativePath (newName);  // the file type stays the path's own
	else
		native->setName (newName);
	fileChanged (4, native, &oldPath);
	return true;
}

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
	if (native->isRoot ())
		return false;
	FNPath parent (*native);
	if (!parent.ascend () || !createFolder (&parent))
		return false;
	NativeText text;
	native->getNativePath (text);
	if (!text[0] || !CreateDirectoryW (text, nullptr))
		return false;
	native->setType (FPath::kFolder);
	fileChanged (1, native, nullptr);
	return true;
}

int64 FNFileSystem::getFileSize (FPath* path)
{
	TRefHolder<FNPath> native (toNativePath (path), false);
	if (!native)
		return 0;
	NativeText text;
	native->getNativePath (text);
	if (!text[0])
		return 0;
	HANDLE handle = CreateFileW (text, 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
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
	char16 substitute = replacement ? replacement : u'_';
	if (name.replaceChars (u"\\*?/:<>|\"", substitute))
		changed = true;
	return changed;
}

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

FFileIterator* FNFileSystem::createIterator (FPath* folder, int32 flags)
{
	TRefHolder<FNPath> native (toNativePath (folder), false);
	return new (std::nothrow) FNFileIterator (native, static_cast<uint8> (flags), false);
}

bool FNFileSystem::setWritable (FPath* path, bool writable)
{
	FNPath* native = FNPath::cast (path);
	if (!native)
		return false;
	NativeText text;
	native->getNativePath (text);
	if (!text[0])
		return false;
	DWORD attributes = GetFileAttributesW (text);
	if (attributes == INVALID_FILE_ATTRIBUTES)
		return false;
	bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
	if (readOnly != writable)
		return false;  // already as asked
	DWORD changed = writable ? attributes & ~FILE_ATTRIBUTE_READONLY : attributes | FILE_ATTRIBUTE_READONLY;
	if (SetFileAttributesW (text, changed))
		return true;
	if (!writable || native->isRoot ())
		return false;
	FNPath parent (*native);
	if (!parent.ascend ())
		return false;
	setWritable (&parent, true);
	return SetFileAttributesW (text, changed);
}

bool FNFileSystem::isAbsolutePath (FPath* path)
{
	if (!path)
		return false;
	std::u16string folder = pathtext::of (path->getFolder ());
	if (folder.size () > 2 && folder[0] == u'.' && folder[1] == u'.')
		return false;
	if (folder.size () < 2)
		return false;
	if (folder[0] == u'\\' && folder[1] == u'\\')
		return true;
	return pathtext::isLetter (folder[0]) && folder[1] == u':';
}

bool FNFileSystem::isRootText (const char16* text)
{
	if (!text)
		return false;
	std::u16string t = text;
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
	size_t shareEnd = t.find (u'\\', serverEnd + 1);
	return shareEnd == std::u16string::npos || shareEnd == t.size () - 1;
}

void FNFileSystem::fileChanged (int32 /*kind*/, FPath* /*path*/, FPath* /*oldPath*/) {}
