/*
 * Shows a folder or a container file as a file system of its own by translating paths and
 * forwarding calls to a target. For a folder the target is the shared native file system and paths
 * are placed below the root; for a file a registered factory makes the target, and paths go
 * through unchanged. Calls that change files are checked against the access flags first. A file
 * created on the native disk is written beside its destination and put in place by closeStream, so
 * its stream must be closed through the same object.
 */
#include "storage/fvfilesystem.h"

#include "base/fclassregistry.h"
#include "base/fstring.h"
#include "collect/cmlinkedlist.h"
#include "storage/ffiletype.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fsafesave.h"

#include <mutex>
#include <string>
#include <vector>

MetaClass FVfsHandler::metaClass ("FVfsHandler", nullptr, nullptr, &CmObject::metaClass);
MetaClass FVFileSystem::metaClass ("FVFileSystem", nullptr, nullptr, &FFileSystem::metaClass);
MetaClass FVFileIterator::metaClass ("FVFileIterator", nullptr, nullptr, &FFileIterator::metaClass);

namespace {

CmLinkedList* handlers ()
{
	// Made on first use, so handlers can be registered during static initialisation in any order.
	// The list lives until the process ends.
	static CmLinkedList* list = [] {
		auto* made = new CmLinkedList;
		made->ownership = 1;
		return made;
	}();
	return list;
}

std::vector<std::u16string> components (FPath* path)
{
	String text;
	path->getFullPath (text);
	std::vector<std::u16string> pieces;
	std::u16string piece;
	const char16* t = text.text16 ();
	for (; t && *t; t++)
	{
		if (*t == u'\\')
		{
			if (!piece.empty ())
				pieces.push_back (piece);
			piece.clear ();
		}
		else
			piece += *t;
	}
	if (!piece.empty ())
		pieces.push_back (piece);
	return pieces;
}

// Holds a translated path for one call.
struct Translated
{
	// A refused path leaves this null, which the callers test before they forward; the destructor
	// releases the copy on every way out.
	Translated (FVFileSystem* fs, FPath* path) : path (path ? fs->toTargetPath (path) : nullptr) {}
	~Translated ()
	{
		if (path)
			path->release ();
	}
	FPath* path;
};

}  // namespace

void registerVfsHandler (FFileType* type, VfsFactory factory)
{
	// The list owns the handler. Register it before a file system of its type is constructed, as
	// the constructor looks it up only once.
	handlers ()->add (new FVfsHandler (type, factory));
}

FVFileSystem::FVFileSystem (FPath* rootPath, bool readOnly)
: root (rootPath ? rootPath->clone () : nullptr), target (nullptr), targetIsNative (false), nativeRoot (nullptr),
  access (readOnly ? kAccessRead : kAccessRead | kAccessWrite)
{
	// Without a native root the target stays null: isMounted answers false and the file operations
	// fail.
	if (!root || !root->isKindOf ("FNPath"))
		return;
	if (root->isFolder ())
	{
		// The native file system is shared and not referenced here; targetIsNative keeps the
		// destructor from releasing it.
		target = nativeFileSystem;
		targetIsNative = true;
		nativeRoot = static_cast<FNPath*> (root->clone ());
		return;
	}
	FFileType& type = root->getFileType ();
	CmIterator* it = handlers ()->newIterator ();
	while (!it->done ())
	{
		auto* handler = static_cast<FVfsHandler*> (it->next ());
		if (handler && handler->getType () && *handler->getType () == type)
		{
			// The reference from the factory is kept until the destructor. The first handler of
			// the type decides, even if its factory gives null.
			target = handler->getFactory () (root);
			break;
		}
	}
	delete it;
}

// No reference is added, yet the destructor releases a target that is not native: the caller's
// reference passes to this object. With no native root, paths are only copied.
FVFileSystem::FVFileSystem (FFileSystem* fileSystem, bool readOnly)
: root (nullptr), target (fileSystem), targetIsNative (fileSystem == nativeFileSystem), nativeRoot (nullptr),
  access (readOnly ? kAccessRead : kAccessRead | kAccessWrite)
{
}

// Pending saves are not copied, so a file created through the original must be closed there.
FVFileSystem::FVFileSystem (const FVFileSystem& other)
: root (other.root ? other.root->clone () : nullptr), target (other.target),
  targetIsNative (other.targetIsNative),
  nativeRoot (other.nativeRoot ? static_cast<FNPath*> (other.nativeRoot->clone ()) : nullptr), access (other.access)
{
	if (target && !targetIsNative)
		target->addRef ();
}

// Ties each stream from createFile to its temporary file and its final path until closeStream
// takes the entry out.
struct FVFileSystem::PendingSaves
{
	struct Save
	{
		FStream* stream;  // the caller's
		FNPath temporary;
		FNPath path;
	};
	std::mutex lock;
	std::vector<Save> saves;
};

FVFileSystem::~FVFileSystem ()
{
	// Only the records go here. Close created streams before this point, or their files are not
	// put in place.
	delete pendingSaves;
	if (target && !targetIsNative)
		target->release ();
	if (root)
		root->release ();
	if (nativeRoot)
		nativeRoot->release ();
}

CmObject* FVFileSystem::clone ()
{
	return new FVFileSystem (*this);
}

bool FVFileSystem::isMounted ()
{
	return target != nullptr;
}

void FVFileSystem::setWriteAccess (bool state)
{
	access = state ? (kAccessRead | kAccessWrite) : kAccessRead;
}

FPath* FVFileSystem::toTargetPath (FPath* path)
{
	if (!path)
		return nullptr;
	auto pieces = components (path);
	// A virtual path stays below its root.
	for (const auto& piece : pieces)
		if (piece == u".." || piece == u".")
			return nullptr;
	// A copy even when nothing changes, so the caller releases the result in both cases.
	if (!nativeRoot)
		return path->clone ();
	auto* result = static_cast<FNPath*> (nativeRoot->clone ());
	if (pieces.empty ())
		return result;
	for (size_t i = 0; i < pieces.size (); i++)
	{
		bool last = i + 1 == pieces.size ();
		result->descend (pieces[i].c_str (), last && path->getType () == FPath::kFile ? FPath::kFile : FPath::kFolder);
	}
	return result;
}

FPath* FVFileSystem::toVirtualPath (FPath* path)
{
	if (!path)
		return nullptr;
	if (!nativeRoot)
		return path->clone ();
	String rootText;
	nativeRoot->getFullPath (rootText);
	std::u16string folder (path->getFolder ().text16 () ? path->getFolder ().text16 () : u"");
	std::u16string prefix (rootText.text16 () ? rootText.text16 () : u"");
	size_t at = prefix.empty () ? std::u16string::npos : folder.find (prefix);
	if (at != std::u16string::npos)
		folder.erase (at, prefix.size ());
	return new FPath (path->getName ().text16 (), folder.c_str (), path->isFolder () ? FPath::kFolder : FPath::kFile);
}

FStream* FVFileSystem::createFile (FPath* path, int32 mode, int32* systemError)
{
	if (!target || !isWritable ())
		return nullptr;
	Translated t (this, path);
	if (!t.path)
		return nullptr;
	FNPath* native = targetIsNative ? FNPath::cast (t.path) : nullptr;
	// Only native files go through a temporary one; another target creates the file itself, and
	// closeStream later finds no entry for it.
	if (!native)
		return target->createFile (t.path, mode, systemError);
	if (!pendingSaves)
		pendingSaves = new (std::nothrow) PendingSaves;
	if (!pendingSaves)
		return nullptr;
	FNPath temporary;
	FStream* stream = createFileBeside (*native, temporary, systemError);
	if (!stream)
		return nullptr;
	std::lock_guard<std::mutex> guard (pendingSaves->lock);
	// The paths are stored by value, because the translated path is released when this call
	// returns.
	pendingSaves->saves.push_back ({stream, temporary, *native});
	return stream;
}

FStream* FVFileSystem::openStream (FPath* path, int32 mode, int32* systemError)
{
	if (!target)
		return nullptr;
	// A read-only file system hands out no stream that could change a file.
	if ((mode & (kOpenWrite | kOpenForceWritable)) && !isWritable ())
		return nullptr;
	Translated t (this, path);
	return t.path ? target->openStream (t.path, mode, systemError) : nullptr;
}

bool FVFileSystem::closeStream (FStream* stream)
{
	if (pendingSaves && stream)
	{
		std::unique_lock<std::mutex> guard (pendingSaves->lock);
		for (auto save = pendingSaves->saves.begin (); save != pendingSaves->saves.end (); ++save)
			if (save->stream == stream)
			{
				// Copied out because erase destroys the entry. The lock is given up before the
				// file work, so other threads need not wait for the disk.
				PendingSaves::Save done = *save;
				pendingSaves->saves.erase (save);
				guard.unlock ();
				return replaceWithWrittenFile (stream, done.temporary, done.path, true);
			}
	}
	return target ? target->closeStream (stream) : false;
}

bool FVFileSystem::deleteFile (FPath* path)
{
	if (!target || !isWritable ())
		return false;
	Translated t (this, path);
	return t.path && target->deleteFile (t.path);
}

bool FVFileSystem::exists (FPath* path)
{
	if (!target)
		return false;
	Translated t (this, path);
	return t.path && target->exists (t.path);
}

bool FVFileSystem::rename (FPath* path, const char16* newName)
{
	if (!target || !isWritable ())
		return false;
	Translated t (this, path);
	return t.path && target->rename (t.path, newName);
}

bool FVFileSystem::move (FPath* source, FPath* destination, bool updateSource)
{
	if (!target || !isWritable ())
		return false;
	Translated from (this, source), to (this, destination);
	return from.path && to.path && target->move (from.path, to.path, updateSource);
}

FPath* FVFileSystem::copy (FPath* source, FPath* destination, ProgressReporter* progress, int32* systemError)
{
	// A copy writes its destination.
	if (!target || !isWritable ())
		return nullptr;
	Translated from (this, source), to (this, destination);
	if (!from.path || !to.path)
		return nullptr;
	FPath* copied = target->copy (from.path, to.path, progress, systemError);
	if (!copied)
		return nullptr;
	// The target's answer only signals success, as it is in the target's terms. The caller gets
	// its own destination back, not a new path to release.
	return destination;
}

bool FVFileSystem::createFolder (FPath* path)
{
	if (!target || !isWritable ())
		return false;
	Translated t (this, path);
	return t.path && target->createFolder (t.path);
}

bool FVFileSystem::setCurrentFolder (FPath* path)
{
	if (!target)
		return false;
	Translated t (this, path);
	return t.path && target->setCurrentFolder (t.path);
}

bool FVFileSystem::getVolumeName (FPath* path, String& name)
{
	if (!target)
	{
		name = u"";
		return false;
	}
	Translated t (this, path);
	return t.path && target->getVolumeName (t.path, name);
}

bool FVFileSystem::removeFolder (FPath* path, bool recursive)
{
	if (!target || !isWritable ())
		return false;
	Translated t (this, path);
	return t.path && target->removeFolder (t.path, recursive);
}

bool FVFileSystem::getFileTimes (FPath* path, CmTime& modified, CmTime& created)
{
	if (!target)
		return false;
	Translated t (this, path);
	return t.path && target->getFileTimes (t.path, modified, created);
}

int64 FVFileSystem::getSize (FStream* stream)
{
	// The stream already belongs to the target, so there is no path to translate.
	return target ? target->getSize (stream) : 0;
}

int64 FVFileSystem::getFileSize (FPath* path)
{
	if (!target)
		return 0;
	Translated t (this, path);
	return t.path ? target->getFileSize (t.path) : 0;
}

bool FVFileSystem::makeValidName (String& name, char16 replacement, bool trim)
{
	return target ? target->makeValidName (name, replacement, trim) : false;
}

FFileIterator* FVFileSystem::createIterator (FPath* folder, int32 flags)
{
	// Also refuses an unmounted file system and a path that cannot be translated, so the iterator
	// starts with a target and an existing folder.
	if (!exists (folder))
		return nullptr;
	return new FVFileIterator (this, folder, flags);
}

// --- FVFileIterator

FVFileIterator::FVFileIterator (FVFileSystem* owner, FPath* folder, int32 flags)
: FFileIterator (nullptr), fileSystem (owner), iterator (nullptr), entry (nullptr),
  targetFolder (owner->toTargetPath (folder))
{
	// The owner is held without a reference and used again in next, so it must outlive the
	// iterator.
	if (targetFolder && owner->getTarget ())
		iterator = owner->getTarget ()->createIterator (targetFolder, flags);
}

FVFileIterator::~FVFileIterator ()
{
	if (iterator)
		iterator->release ();
	if (entry)
		entry->release ();
	if (targetFolder)
		targetFolder->release ();
}

FPath* FVFileIterator::current ()
{
	return entry;
}

FPath* FVFileIterator::next ()
{
	// The entry belongs to the iterator and lasts until the following call or the iterator's end;
	// a caller who needs it longer must clone it.
	if (entry)
		entry->release ();
	entry = nullptr;
	if (!iterator)
		return nullptr;
	if (FPath* found = iterator->next ())
		entry = fileSystem->toVirtualPath (found);
	return entry;
}

void FVFileIterator::reset ()
{
	// The entry stays as it is, so current still answers the old one until next is called.
	if (iterator)
		iterator->reset ();
}
