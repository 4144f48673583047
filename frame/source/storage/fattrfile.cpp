#include "storage/fattrfile.h"

#include "base/fattributes.h"
#include "base/fattrxml.h"
#include "base/ffilestream.h"
#include "base/fstring.h"
#include "base/fwidechar.h"
#include "base/xmldocument.h"
#include "gui/dialogs/ualertcontroller.h"
#include "gui/utranslator.h"
#include "storage/ffiletype.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fpathtext.h"

#include <windows.h>

#include <sddl.h>

#include <new>
#include <string>

namespace {

FTranslatedString replaceQuestion ("Do you want to replace ");

// A stream keeps a reference to its path, which may outlive the caller's
// (often a local) path: streams get a copy of their own.
FNPath* ownCopy (FNPath& path)
{
	return new (std::nothrow) FNPath (path);
}

FStream* openForReading (FNPath& path)
{
	TRefHolder<FNPath> own (ownCopy (path), false);
	return own ? nativeFileSystem->openStream (own, kOpenRead | kOpenShareRead, nullptr) : nullptr;
}

// Full access for the user this process runs as and for the system, nobody
// else, nothing inherited: the cache holds access tokens. The user is named by
// SID, not as the file's owner: an elevated run's files belong to the
// administrators, and the user's next normal run must still read and replace
// them. Null when the process's user cannot be found; freed with LocalFree.
PSECURITY_DESCRIPTOR makeUserOnlyDescriptor ()
{
	HANDLE token = nullptr;
	if (!OpenProcessToken (GetCurrentProcess (), TOKEN_QUERY, &token))
		return nullptr;
	DWORD size = 0;
	GetTokenInformation (token, TokenUser, nullptr, 0, &size);
	char8* block = size ? new (std::nothrow) char8[size] : nullptr;
	LPWSTR sid = nullptr;
	if (block && GetTokenInformation (token, TokenUser, block, size, &size))
		ConvertSidToStringSidW (reinterpret_cast<TOKEN_USER*> (block)->User.Sid, &sid);
	delete[] block;
	CloseHandle (token);
	if (!sid)
		return nullptr;
	// The user may read, write and delete the file and change its entries
	// (not run it: it holds data).
	String text (u"D:P(A;;FA;;;SY)(A;;FRFWSDRCWDWO;;;");
	text.append (asChar16 (sid));
	text.append (u")");
	LocalFree (sid);
	PSECURITY_DESCRIPTOR descriptor = nullptr;
	if (!ConvertStringSecurityDescriptorToSecurityDescriptorW (asWCHAR (text.text16 ()), SDDL_REVISION_1, &descriptor,
	                                                           nullptr))
		return nullptr;
	return descriptor;
}

// A new file, which must not exist yet, that only its user may open: a
// stream of the native file system (closed with its closeStream). Made here
// because the native file system makes files without a descriptor; a file
// that exists keeps its own permissions, so it is never reused.
FFileStream* createOwnerOnlyFile (FNPath& path)
{
	if (!nativeFileSystem->createFolder (&path))
		return nullptr;
	char16 text[FNPath::kMaxPath];
	path.getNativePath (text);
	TRefHolder<FNPath> own (ownCopy (path), false);
	TRefHolder<FFileStream> stream (new (std::nothrow) FFileStream (kOpenWrite), false);
	if (!text[0] || !own || !stream)
		return nullptr;
	PSECURITY_DESCRIPTOR descriptor = makeUserOnlyDescriptor ();
	if (!descriptor)
		return nullptr;
	SECURITY_ATTRIBUTES security {sizeof (SECURITY_ATTRIBUTES), descriptor, FALSE};
	HANDLE handle = CreateFileW (asWCHAR (text), GENERIC_WRITE, 0, &security, CREATE_NEW, 0, nullptr);
	LocalFree (descriptor);
	if (handle == INVALID_HANDLE_VALUE)
		return nullptr;
	stream->setPath (own);
	stream->setFileType (path.getFileType ());
	stream->setHandle (handle);
	return stream.detach ();
}

bool hasStreamError (FStream* stream)
{
	return stream->isKindOf (FFileStream::classID (), true) && static_cast<FFileStream*> (stream)->hasError ();
}

// Copies a file into a stream open for writing; false when a read or a
// write failed. The stream stays open.
bool copyStreamTo (FNPath& source, FStream* out)
{
	FStream* in = openForReading (source);
	if (!in)
		return false;
	constexpr int64 kBlockSize = 64 * 1024;
	char8* block = new (std::nothrow) char8[kBlockSize];
	bool copied = block != nullptr;
	while (copied)
	{
		int64 count = in->readRaw (block, kBlockSize);
		// A failed read answers the bytes it moved and keeps the error.
		if (count < 0 || hasStreamError (in))
			copied = false;
		else if (count == 0)
			break;
		else if (out->writeRaw (block, count) != count)
			copied = false;
	}
	delete[] block;
	nativeFileSystem->closeStream (in);
	return copied;
}

// Copies a file to a new owner-only file that must not exist yet; a failed
// copy leaves no destination behind.
bool copyToOwnerOnlyFile (FNPath& source, FNPath& destination)
{
	FStream* out = createOwnerOnlyFile (destination);
	if (!out)
		return false;
	bool copied = copyStreamTo (source, out);
	if (!closeWrittenFile (out))
		copied = false;
	if (!copied)
		nativeFileSystem->deleteFile (&destination);
	return copied;
}

// The full native text of a path, for renames across folders; empty when too long.
String nativeText (FNPath& path)
{
	char16 text[FNPath::kMaxPath];
	path.getNativePath (text);
	return String (text);
}

bool moveFile (FNPath& from, FNPath& to)
{
	String target = nativeText (to);
	if (target.isEmpty ())
		return false;
	FNPath moving (from);  // rename gives the path its new name; the caller's stays
	return nativeFileSystem->rename (&moving, target.text16 ());
}

// Puts a closed file in the place of another in one step, written through,
// without taking on anything of the file it replaces.
bool moveOver (FNPath& from, FNPath& to)
{
	String source = nativeText (from), target = nativeText (to);
	return !source.isEmpty () && !target.isEmpty () &&
	       MoveFileExW (asWCHAR (source.text16 ()), asWCHAR (target.text16 ()),
	                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

// The path of an attribute file name in a default folder with the file type's
// extension; false when the folder is not there (or cannot be made).
bool attributeFilePath (FNPath& path, const char16* name, FNPath::DefaultFolder kind, bool create,
                        const FFileType& type)
{
	if (!name || !name[0])
		return false;
	path = FNPath (FPath::kFile);
	path.setName (name);
	if (!path.setDefaultFolder (kind, nullptr, create))
		return false;
	path.setFileType (type);
	path.appendExtension (false);
	return true;
}

bool dataFilePath (FNPath& path, const char16* name, bool create = false)
{
	return attributeFilePath (path, name, FNPath::kApplicationDataFolder, create, getAttributeFileType ());
}

bool safetyCopyPath (FNPath& path, const char16* name)
{
	String oldName (name);
	oldName.append (u"_old");
	return dataFilePath (path, oldName.text16 ());
}

// Whether the user agrees to replace the file N.
bool userAgreesToReplace (const char16* name)
{
	String message (replaceQuestion.get ());
	message.append (name);
	message.append (u"?");
	return UAlertController::showAlert (message.text16 (), 1, StandardTexts::replace.get (),
	                                    StandardTexts::cancel.get (), nullptr, nullptr) == 1;
}

struct TreeWrite
{
	const char8* rootName;
	FAttributes* tree;
	CmObject* object;  // when set, its stored state is the tree
};

bool writeTree (FStream* stream, void* data)
{
	auto* job = static_cast<TreeWrite*> (data);
	FAttributes* tree = job->tree;
	TRefHolder<FAttributes> stored (job->object ? new (std::nothrow) FAttributes : nullptr, false);
	if (job->object)
	{
		if (!stored || !job->object->storeAttributes (stored))
			return false;
		tree = stored;
	}
	FAttrXmlContext context (stream, true);
	return writeAttributesXml (context, job->rootName, tree);
}

bool saveTree (const char16* name, TreeWrite& job, bool confirmReplace)
{
	FNPath safetyCopy;
	FStream* stream = openAttributeFileForWriting (name, confirmReplace, safetyCopy);
	if (!stream)
		return false;
	bool written = writeTree (stream, &job);
	written = closeWrittenFile (stream) && written;
	return finishAttributeFileWrite (name, written, safetyCopy);
}

} // namespace

//------------------------------------------------------------------------------
FStream* openFileForSafeWriting (FNPath& path, FNPath& safetyCopy, bool ownerOnly, bool& movedAside)
{
	movedAside = false;
	if (!nativeFileSystem)
		return nullptr;
	if (nativeFileSystem->exists (&path))
	{
		if (nativeFileSystem->exists (&safetyCopy) && !nativeFileSystem->deleteFile (&safetyCopy))
			return nullptr;
		// Without a safety copy a failed write would lose the file: stop here.
		if (!moveFile (path, safetyCopy))
			return nullptr;
		movedAside = true;
	}
	FStream* stream = nullptr;
	if (ownerOnly)
		stream = createOwnerOnlyFile (path);
	else if (TRefHolder<FNPath> own {ownCopy (path), false})
		stream = nativeFileSystem->createFile (own, kOpenWrite, nullptr);
	if (!stream && movedAside && moveFile (safetyCopy, path))
		movedAside = false;
	return stream;
}

bool closeWrittenFile (FStream* stream)
{
	if (!stream)
		return false;
	stream->flush ();
	bool sound = !hasStreamError (stream);
	if (stream->isKindOf (FFileStream::classID (), true))
	{
		// Closed here, where its answer is seen: a file system may report a
		// failed write only when the file is closed.
		auto* file = static_cast<FFileStream*> (stream);
		if (file->isOpen ())
		{
			if (!CloseHandle (file->getHandle ()))
				sound = false;
			file->setHandle (nullptr);
		}
	}
	nativeFileSystem->closeStream (stream);
	return sound;
}

bool finishSafeFileWrite (FNPath& path, FNPath& safetyCopy, bool movedAside, bool written)
{
	if (!written)
	{
		nativeFileSystem->deleteFile (&path);
		if (movedAside)
			moveFile (safetyCopy, path);
	}
	else if (movedAside)
		nativeFileSystem->deleteFile (&safetyCopy);
	return written;
}

bool writeFileSafely (FNPath& path, FNPath& safetyCopy, bool ownerOnly, SafeFileWriter writer, void* data)
{
	if (!writer)
		return false;
	bool movedAside = false;
	FStream* stream = openFileForSafeWriting (path, safetyCopy, ownerOnly, movedAside);
	if (!stream)
		return false;
	bool written = writer (stream, data);
	written = closeWrittenFile (stream) && written;
	return finishSafeFileWrite (path, safetyCopy, movedAside, written);
}

namespace {

constexpr int32 kTemporaryNames = 100;

// The parts of a leaf name that a temporary's name is made of: "a.b.xml" is
// "a.b" and ".xml"; a name without a dot (or only a leading one) has no extension.
void splitLeaf (const std::u16string& leaf, std::u16string& base, std::u16string& extension)
{
	size_t dot = leaf.rfind (u'.');
	if (dot == std::u16string::npos || dot == 0)
	{
		base = leaf;
		extension.clear ();
		return;
	}
	base = leaf.substr (0, dot);
	extension = leaf.substr (dot);
}

// The temporary names of a target "name.ext", in the order they are tried:
// "~name.ext", then "~name-1.ext", "~name-2.ext" and on.
std::u16string temporaryName (const std::u16string& leaf, int32 number)
{
	if (number == 0)
		return u"~" + leaf;
	std::u16string base, extension;
	splitLeaf (leaf, base, extension);
	std::u16string digits;
	for (int32 rest = number; rest > 0; rest /= 10)
		digits.insert (digits.begin (), static_cast<char16> (u'0' + rest % 10));
	return u"~" + base + u"-" + digits + extension;
}

// Whether entry is one of the temporary names of a save of leaf.
bool isTemporaryNameOf (const std::u16string& entry, const std::u16string& leaf)
{
	if (pathtext::equalNoCase (entry, u"~" + leaf))
		return true;
	std::u16string base, extension;
	splitLeaf (leaf, base, extension);
	size_t head = 1 + base.size ();
	if (entry.size () < head + 2 + extension.size () || entry[0] != u'~' || entry[head] != u'-' ||
	    !pathtext::equalNoCase (entry.substr (1, base.size ()), base) ||
	    !pathtext::equalNoCase (entry.substr (entry.size () - extension.size ()), extension))
		return false;
	for (size_t i = head + 1; i < entry.size () - extension.size (); i++)
		if (entry[i] < u'0' || entry[i] > u'9')
			return false;
	return true;
}

// The native text of a path; empty when it has none or it is too long.
std::u16string nativeTextOf (const FNPath& path)
{
	char16 text[FNPath::kMaxPath] = {};
	path.getNativePath (text);
	return text;
}

// The file a save of path writes: the path itself or, when it is a symbolic
// link, the file the link leads to, so that the link stays a link. False when
// path has no full text or a link's file cannot be reached.
bool saveTargetOf (const FPath& path, FNPath& target)
{
	String full;
	if (!nativeFileSystem || !path.getFullPath (full) || full.isEmpty ())
		return false;
	target = FNPath (full.text16 (), FPath::kFile);
	std::u16string text = nativeTextOf (target);
	if (text.empty ())
		return false;
	DWORD attributes = GetFileAttributesW (asWCHAR (text.c_str ()));
	if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
		return true;
	HANDLE file = CreateFileW (asWCHAR (text.c_str ()), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
	                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
	if (file == INVALID_HANDLE_VALUE)
		return false;
	WCHAR final[FNPath::kMaxPath + 8] = {};
	DWORD length = GetFinalPathNameByHandleW (file, final, FNPath::kMaxPath + 8, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
	CloseHandle (file);
	if (length == 0 || length >= FNPath::kMaxPath + 8)
		return false;
	// "\\?\C:\x" is "C:\x", "\\?\UNC\server\x" is "\\server\x".
	std::u16string resolved (asChar16 (final), length);
	if (resolved.rfind (u"\\\\?\\UNC\\", 0) == 0)
		resolved = u"\\" + resolved.substr (7);
	else if (resolved.rfind (u"\\\\?\\", 0) == 0)
		resolved = resolved.substr (4);
	if (resolved.size () >= FNPath::kMaxPath)
		return false;
	target = FNPath (resolved.c_str (), FPath::kFile);
	return true;
}

// Deletes what crashed saves of target left beside it. Only plain files of
// the temporaries' names go: a link is no file a save made, and a temporary
// that a save still writes is open without sharing its deletion and stays.
void removeLeftTemporaries (const FNPath& target)
{
	std::u16string folder = nativeTextOf (target);
	size_t separator = folder.rfind (u'\\');
	if (separator == std::u16string::npos || separator + 1 == folder.size ())
		return;
	std::u16string leaf = folder.substr (separator + 1);
	folder.resize (separator + 1);
	WIN32_FIND_DATAW found;
	HANDLE search = FindFirstFileW (asWCHAR ((folder + u"~*").c_str ()), &found);
	if (search == INVALID_HANDLE_VALUE)
		return;
	do
	{
		std::u16string name (asChar16 (found.cFileName));
		if (!(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
		    isTemporaryNameOf (name, leaf))
			DeleteFileW (asWCHAR ((folder + name).c_str ()));
	} while (FindNextFileW (search, &found));
	FindClose (search);
}

// Moves the written temporary into target's place: over the old file with
// ReplaceFileW, which keeps the old file's permissions, owner and attributes;
// to a name that is free only when nothing is there (replace false, or no old
// file), so that a file that appeared meanwhile is never overwritten.
bool moveIntoPlace (const FNPath& temporary, const FPath& path, bool replace)
{
	FNPath target;
	if (!saveTargetOf (path, target))
		return false;
	std::u16string from = nativeTextOf (temporary), to = nativeTextOf (target);
	if (from.empty () || to.empty ())
		return false;
	if (replace && GetFileAttributesW (asWCHAR (to.c_str ())) != INVALID_FILE_ATTRIBUTES)
	{
		// A file in use that may not be deleted cannot be replaced: nothing is
		// begun (Wine's ReplaceFileW leaves a file of its own behind then).
		HANDLE probe = CreateFileW (asWCHAR (to.c_str ()), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
		                            nullptr, OPEN_EXISTING, 0, nullptr);
		if (probe == INVALID_HANDLE_VALUE)
			return false;
		CloseHandle (probe);
		DWORD before = GetFileAttributesW (asWCHAR (to.c_str ()));
		DWORD marks = before == INVALID_FILE_ATTRIBUTES ? 0 : before & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
		if (ReplaceFileW (asWCHAR (to.c_str ()), asWCHAR (from.c_str ()), nullptr, 0, nullptr, nullptr))
		{
			// Not every Win32 merges the hidden and system marks (Wine does not).
			DWORD now = GetFileAttributesW (asWCHAR (to.c_str ()));
			if (now != INVALID_FILE_ATTRIBUTES && (now & marks) != marks)
				SetFileAttributesW (asWCHAR (to.c_str ()), now | marks);
			return true;
		}
		// The old file went and the new one kept its name: it is complete, so
		// it takes the place.
		if (GetLastError () == ERROR_UNABLE_TO_MOVE_REPLACEMENT)
			return MoveFileExW (asWCHAR (from.c_str ()), asWCHAR (to.c_str ()), MOVEFILE_WRITE_THROUGH);
		return false;
	}
	// The rename is the one step in which the target changes, written through
	// to the disk.
	return MoveFileExW (asWCHAR (from.c_str ()), asWCHAR (to.c_str ()), MOVEFILE_WRITE_THROUGH);
}

bool finishWrittenFile (FStream* stream, FNPath& temporary, const FPath& path, bool written, bool replace)
{
	if (!stream)
		return false;
	written = closeWrittenFile (stream) && written;
	if (written && moveIntoPlace (temporary, path, replace))
		return true;
	// Deleted by its own name: a failed move leaves it where it was.
	DeleteFileW (asWCHAR (nativeTextOf (temporary).c_str ()));
	return false;
}

} // namespace

bool isSaveTemporary (FPath* entry)
{
	if (!entry || !entry->isFile ())
		return false;
	std::u16string name = pathtext::of (entry->getName ());
	return name.size () > 1 && name[0] == u'~';
}

FStream* createFileBeside (const FPath& path, FNPath& temporary, int32* systemError, bool ownerOnly)
{
	FNPath target;
	if (!saveTargetOf (path, target) || !nativeFileSystem->createFolder (&target))
		return nullptr;
	removeLeftTemporaries (target);
	std::u16string leaf = pathtext::of (target.getName ());
	PSECURITY_DESCRIPTOR descriptor = ownerOnly ? makeUserOnlyDescriptor () : nullptr;
	if (ownerOnly && !descriptor)
		return nullptr;
	SECURITY_ATTRIBUTES security {sizeof (SECURITY_ATTRIBUTES), descriptor, FALSE};
	HANDLE handle = INVALID_HANDLE_VALUE;
	DWORD error = NO_ERROR;
	// A new file under a name nobody has: whatever stands under a name, a
	// file or a link planted there, is left alone and the next name tried.
	for (int32 number = 0; number < kTemporaryNames && handle == INVALID_HANDLE_VALUE; number++)
	{
		temporary = target;
		temporary.setName (temporaryName (leaf, number).c_str ());
		std::u16string text = nativeTextOf (temporary);
		if (text.empty ())
			break;
		handle = CreateFileW (asWCHAR (text.c_str ()), GENERIC_WRITE, 0, ownerOnly ? &security : nullptr, CREATE_NEW,
		                      0, nullptr);
		error = handle == INVALID_HANDLE_VALUE ? GetLastError () : NO_ERROR;
		if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
			break;
	}
	if (descriptor)
		LocalFree (descriptor);
	TRefHolder<FNPath> own (ownCopy (temporary), false);
	TRefHolder<FFileStream> stream (own ? new (std::nothrow) FFileStream (kOpenWrite) : nullptr, false);
	if (handle == INVALID_HANDLE_VALUE || !stream)
	{
		if (handle != INVALID_HANDLE_VALUE)
		{
			CloseHandle (handle);
			DeleteFileW (asWCHAR (nativeTextOf (temporary).c_str ()));
		}
		if (systemError && error != NO_ERROR)
			*systemError = static_cast<int32> (error);
		return nullptr;
	}
	stream->setPath (own);
	stream->setFileType (target.getFileType ());
	stream->setHandle (handle);
	return stream.detach ();
}

bool replaceWithWrittenFile (FStream* stream, FNPath& temporary, const FPath& path, bool written)
{
	return finishWrittenFile (stream, temporary, path, written, true);
}

bool placeWrittenFile (FStream* stream, FNPath& temporary, const FPath& path, bool written)
{
	return finishWrittenFile (stream, temporary, path, written, false);
}

bool replaceFile (const FNPath& temporary, const FPath& path)
{
	return moveIntoPlace (temporary, path, true);
}

//------------------------------------------------------------------------------
FFileType& getAttributeFileType ()
{
	static FFileType type (u"Zelmorith XML File", u"TEXT", u"xml", u"xml", nullptr, nullptr);
	return type;
}

FFileType& getAttributeFileBackupType ()
{
	static FFileType type (u"Zelmorith XML File (Backup)", u"TEXT", u"xml.backup", u"xml.backup", nullptr, nullptr);
	return type;
}

namespace {

bool readTreeFile (FStream* stream, const char8* rootName, FAttributes* target)
{
	bool read;
	{
		FAttrXmlContext context (stream, false);
		read = context.read (rootName, target);
	}
	nativeFileSystem->closeStream (stream);
	return read;
}

// Whether the file holds a well-formed XML document.
bool isWellFormed (FNPath& path)
{
	FStream* stream = openForReading (path);
	if (!stream)
		return false;
	bool loaded;
	{
		Document document;
		loaded = document.load (stream);
	}
	nativeFileSystem->closeStream (stream);
	return loaded;
}

} // namespace

FStream* openAttributeFileForReading (const char16* name)
{
	if (!nativeFileSystem)
		return nullptr;
	FNPath path;
	if (dataFilePath (path, name))
		if (FStream* stream = openForReading (path))
			return stream;
	// A file the user has never written may ship beside the program.
	if (attributeFilePath (path, name, FNPath::kApplicationFolder, false, getAttributeFileType ()))
		return openForReading (path);
	return nullptr;
}

bool loadAttributesFromXmlFile (const char16* name, const char8* rootName, FAttributes* target)
{
	if (!target)
		return false;
	if (!nativeFileSystem)
		return false;
	// A save that ended half way leaves N.xml missing or broken beside the
	// safety copy N_old.xml, which then holds the last good state.
	FNPath path, old;
	bool haveOld = dataFilePath (path, name) && safetyCopyPath (old, name) && nativeFileSystem->exists (&old);
	if (haveOld)
	{
		bool wasEmpty = target->getTable ().count () == 0;
		if (FStream* stream = openForReading (path))
		{
			if (readTreeFile (stream, rootName, target))
				return true;
			// What the broken file gave is dropped where nothing else was there.
			if (wasEmpty)
				target->removeAll ();
		}
		if (FStream* stream = openForReading (old))
			return readTreeFile (stream, rootName, target);
	}
	FStream* stream = openAttributeFileForReading (name);
	return stream && readTreeFile (stream, rootName, target);
}

bool loadObjectFromXmlFile (const char16* name, const char8* rootName, CmObject* object)
{
	if (!object)
		return false;
	TRefHolder<FAttributes> tree (new (std::nothrow) FAttributes, false);
	if (!tree || !loadAttributesFromXmlFile (name, rootName, tree))
		return false;
	return object->restoreAttributes (tree);
}

FStream* openAttributeFileForWriting (const char16* name, bool confirmReplace, FNPath& safetyCopy)
{
	safetyCopy = FNPath (FPath::kFile);
	FNPath path, old;
	if (!nativeFileSystem || !dataFilePath (path, name, true) || !safetyCopyPath (old, name))
		return nullptr;
	if (confirmReplace && nativeFileSystem->exists (&path) && !userAgreesToReplace (name))
		return nullptr;
	// A missing or broken N.xml beside a sound safety copy is what a crashed
	// save left: the copy holds the last good state and stays the safety copy
	// of this save, rather than making way for the broken file.
	bool exists = nativeFileSystem->exists (&path);
	bool keepOld = (!exists || !isWellFormed (path)) && isWellFormed (old);
	if (keepOld && exists && !nativeFileSystem->deleteFile (&path))
		return nullptr;
	bool movedAside = false;
	FStream* stream = openFileForSafeWriting (path, old, true, movedAside);
	if (stream && (movedAside || keepOld))
		safetyCopy = old;
	return stream;
}

bool finishAttributeFileWrite (const char16* name, bool written, FNPath& safetyCopy)
{
	FNPath path;
	if (!dataFilePath (path, name))
		return false;
	return finishSafeFileWrite (path, safetyCopy, !safetyCopy.getName ().isEmpty (), written);
}

bool saveAttributesToXmlFile (const char16* name, const char8* rootName, FAttributes* tree, bool confirmReplace)
{
	if (!tree)
		return false;
	TreeWrite job {rootName, tree, nullptr};
	return saveTree (name, job, confirmReplace);
}

bool saveObjectToXmlFile (const char16* name, const char8* rootName, CmObject* object, bool confirmReplace)
{
	if (!object)
		return false;
	TreeWrite job {rootName, nullptr, object};
	return saveTree (name, job, confirmReplace);
}

bool deleteAttributeFile (const char16* name)
{
	FNPath path;
	return dataFilePath (path, name) && nativeFileSystem->deleteFile (&path);
}

bool attributeFileExists (const char16* name)
{
	FNPath path;
	return dataFilePath (path, name) && nativeFileSystem->exists (&path);
}

bool getAttributeFilePath (const char16* name, FNPath& path)
{
	return dataFilePath (path, name);
}

bool renameAttributeFile (const char16* name, const char16* newName)
{
	FNPath path;
	return newName && dataFilePath (path, name) && nativeFileSystem->rename (&path, newName);
}

bool backupAttributeFile (const char16* name)
{
	FNPath path, backup;
	return dataFilePath (path, name) &&
	       attributeFilePath (backup, name, FNPath::kApplicationDataFolder, false, getAttributeFileBackupType ()) &&
	       !nativeFileSystem->exists (&backup) && copyToOwnerOnlyFile (path, backup);
}

bool restoreAttributeFileBackup (const char16* name)
{
	FNPath path, backup;
	if (!dataFilePath (path, name) ||
	    !attributeFilePath (backup, name, FNPath::kApplicationDataFolder, false, getAttributeFileBackupType ()))
		return false;
	if (!nativeFileSystem->exists (&backup) || !nativeFileSystem->exists (&path))
		return false;
	// The backup's copy takes N.xml's place in one step, and N.xml stands as
	// it was before that step. Attribute files are the user's alone, so the copy is
	// made so and does not take on the permissions of the file it replaces.
	FNPath temporary;
	FStream* out = createFileBeside (path, temporary, nullptr, true);
	if (!out)
		return false;
	bool copied = copyStreamTo (backup, out);
	bool placed = closeWrittenFile (out) && copied && moveOver (temporary, path);
	if (!placed)
	{
		nativeFileSystem->deleteFile (&temporary);
		return false;
	}
	return nativeFileSystem->deleteFile (&backup);
}
