/*
 * Takes virtual paths apart and keeps the table of mounted file systems they lead to. The free
 * functions split a path into prefix, mount name, root and inner path, turning a URL into plain
 * text first; the manager looks the mount name up in its table and works with the entry found.
 * When a "vfs" archive is not in the table, archiveFor opens it through a registered component and
 * mounts it. The table owns one reference to each entry, and each entry owns one to its file
 * system.
 */
#include "storage/farchivemanager.h"

#include "base/fcomponentregistry.h"
#include "base/fhostcontext.h"
#include "base/fclassregistry.h"
#include "collect/cmcontainer.h"
#include "net/furl.h"
#include "storage/fcomponentfilesystem.h"
#include "storage/ffilesystem.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fpathtext.h"

#include <mutex>
#include <string>
#include <vector>

MetaClass ArchiveEntry::metaClass ("ArchiveEntry", nullptr, nullptr, &CmObject::metaClass);
MetaClass FArchiveManager::metaClass ("FArchiveManager", nullptr, nullptr, &CmObject::metaClass);

namespace {

using Text = std::u16string;

// Escaped in the source, the marker is three characters, a colon and two backslashes;
// kMarkerLength has to agree with it.
constexpr char16 kMountMarker[] = u":\\\\";
constexpr int32 kMarkerLength = 3;
constexpr const char16* kVirtualPrefixes[] = {u"plxsound:", u"corvane:", u"zrf:", u"vfs:", u"archive:"};

Text textOf (const char16* text)
{
	return text ? Text (text) : Text ();
}

Text fullTextOf (FPath* path)
{
	String full;
	path->getFullPath (full);
	return pathtext::of (full);
}

Text upperOf (Text text)
{
	for (char16& c : text)
		c = ConstString::toUpper (c);
	return text;
}

Text lowerOf (Text text)
{
	for (char16& c : text)
		c = ConstString::toLower (c);
	return text;
}

bool startsWithNoCase (const Text& text, const Text& start)
{
	return text.size () >= start.size () && pathtext::equalNoCase (text.substr (0, start.size ()), start);
}

// The mount marker's index when it has a prefix in front (index 1 or more).
int32 prefixedMarker (const Text& text)
{
	int32 marker = findMountMarker (text.c_str ());
	return marker >= 1 ? marker : -1;
}

// The text a mount prefix is read from: the folder, or the name when the folder is empty.
Text mountTextOf (FPath* plain)
{
	Text folder = pathtext::of (plain->getFolder ());
	return folder.empty () ? pathtext::of (plain->getName ()) : folder;
}

bool isVfsPrefix (const String& prefix)
{
	return pathtext::of (prefix) == u"vfs";
}

} // namespace

//------------------------------------------------------------------------------
// Virtual path texts

int32 findMountMarker (const char16* text)
{
	if (!text)
		return -1;
	int32 matched = 0;
	bool backslashSeen = false;
	// The marker's last character can be at index 14 at most, so the returned index never exceeds
	// 12.
	for (int32 i = 0; text[i] && i < 15; i++)
	{
		char16 c = text[i];
		if (c == u'\\')
			backslashSeen = true;
		// In "zrf:\\LIB" the characters at 3, 4 and 5 match and the result is 3. In "C:\sounds"
		// the colon and one backslash match, then "s" fails after a backslash was seen, so a
		// native path ends the search at once.
		if (c == kMountMarker[matched])
		{
			if (++matched == kMarkerLength)
				return i - 2;
		}
		else if (backslashSeen)
			return -1;
		else
			matched = 0;  // not tried again as the marker's first character
	}
	return -1;
}

bool isVirtualPathText (const char16* text)
{
	if (!text)
		return false;
	Text t = text;
	// compare clips to the text's length, so a text shorter than the prefix is simply unequal.
	for (const char16* prefix : kVirtualPrefixes)
		if (t.compare (0, std::char_traits<char16>::length (prefix), prefix) == 0)
			return true;
	return false;
}

bool isVirtualPath (FPath* path)
{
	return path && isVirtualPathText (fullTextOf (path).c_str ());
}

bool getVolumeComponent (const char16* text, String& out)
{
	Text t = textOf (text);
	int32 marker = prefixedMarker (t);
	if (marker < 0)
		return false;
	size_t start = static_cast<size_t> (marker + kMarkerLength);
	if (start >= t.size ())
		return false;
	size_t end = t.find (u'\\', start);
	// For "zrf:\\Library\folder" the marker is at 3, the name starts at 6 and ends before the
	// backslash at 13, which gives "LIBRARY".
	out.assign (upperOf (t.substr (start, end == Text::npos ? Text::npos : end - start)).c_str ());
	return true;
}

bool isVolumeRootText (const char16* text)
{
	Text t = textOf (text);
	int32 marker = prefixedMarker (t);
	if (marker < 0)
		return false;
	Text rest = t.substr (static_cast<size_t> (marker + kMarkerLength));
	if (rest.empty ())
		return false;
	// "zrf:\\LIBRARY" and "zrf:\\LIBRARY\" are roots; "zrf:\\LIBRARY\folder" is not, since text
	// follows the backslash.
	size_t backslash = rest.find (u'\\');
	return backslash == Text::npos || backslash == rest.size () - 1;
}

bool isVolumeRootPath (FPath* path)
{
	TRefHolder<FPath> plain (toPlainPath (path), false);
	return plain && isVolumeRootText (fullTextOf (plain).c_str ());
}

FPath* toPlainPath (FPath* path)
{
	if (!path)
		return nullptr;
	if (path->isKindOf ("FUrl", true))
	{
		// "zrf://LIBRARY/folder/file" reaches the same mount as "zrf:\\LIBRARY\folder\file".
		String full;
		path->getFullPath (full);
		full.makeWide ();
		urlDecode (full);
		full.replaceChars (u"/", u'\\');
		return new (std::nothrow) FPath (full.text16 (), u"", FPath::kFile);
	}
	// The added reference lets callers release the result in the same way whether it is a new path
	// or the one passed in.
	path->addRef ();
	return path;
}

bool getMountPrefix (FPath* path, String& out)
{
	TRefHolder<FPath> plain (toPlainPath (path), false);
	if (!plain)
		return false;
	Text text = mountTextOf (plain);
	if (text.empty ())
		return false;
	// Index 0 would mean an empty prefix and is refused along with a missing marker.
	int32 marker = findMountMarker (text.c_str ());
	if (marker < 1 || marker > 12)
		return false;
	out.assign (text.substr (0, static_cast<size_t> (marker)).c_str ());
	return true;
}

bool getMountName (FPath* path, String& out)
{
	TRefHolder<FPath> plain (toPlainPath (path), false);
	if (!plain)
		return false;
	String prefix;
	if (getMountPrefix (plain, prefix) && isVfsPrefix (prefix))
	{
		// vfs:\\<archive path>\\<inside>; a nested archive's path is a vfs path itself.
		Text folder = pathtext::of (path->getFolder ());
		// With the folder "vfs:\\C:\kit.pak\\", first is 4 and both second and last are 16, so the
		// name is the ten characters from 6, "C:\kit.pak". With "vfs:\\C:\a.pak\\b.pak\\", second
		// is 14 and last is 21, so the name is everything before 21, "vfs:\\C:\a.pak\\b.pak",
		// which can itself be resolved as a virtual path.
		size_t first = folder.find (u"\\\\");
		if (first == Text::npos || first < 1)
			return false;
		size_t second = folder.find (u"\\\\", first + 2);
		// In "vfs:\\\\server\share\a.pak\\" the pair right after the marker belongs to the network
		// path, so the search goes on behind it.
		if (second == first + 2)  // a network path: \\server\share\...
			second = folder.find (u"\\\\", first + 4);
		size_t last = folder.rfind (u"\\\\");
		// Only the marker's own backslashes were found, so nothing separates an archive from a
		// path inside it.
		if (last == Text::npos || last <= first)
			return false;
		Text name = second == last ? folder.substr (first + 2, last - first - 2) : folder.substr (0, last);
		if (name.empty ())
			return false;
		out.assign (name.c_str ());
		return true;
	}
	return getVolumeComponent (mountTextOf (plain).c_str (), out);
}

bool getMountRoot (FPath* path, String& out)
{
	String prefix, name;
	if (!getMountPrefix (path, prefix) || !getMountName (path, name))
		return false;
	Text root = pathtext::of (prefix) + kMountMarker;
	// Without a name in the root, toInternalPath cuts "file:\\C:\x" after seven characters and
	// keeps the drive: "C:\x".
	if (pathtext::of (prefix) != u"file")
		root += pathtext::of (name);
	out.assign (root.c_str ());
	return true;
}

FPath* toInternalPath (FPath* path)
{
	String rootText, prefix;
	if (!getMountRoot (path, rootText) || !getMountPrefix (path, prefix))
		return nullptr;
	TRefHolder<FPath> plain (toPlainPath (path), false);
	if (!plain)
		return nullptr;
	Text full = fullTextOf (plain);
	auto type = static_cast<FPath::PathType> (plain->getType ());
	if (isVfsPrefix (prefix))
	{
		// The component's file system reads vfs paths itself.
		FPath* inside = new (std::nothrow) FPath;
		if (inside)
			inside->setPath (full.c_str (), type);
		return inside;
	}
	Text root = pathtext::of (rootText);
	// The root carries the name in upper case while the path keeps its own spelling, so case must
	// not count. "zrf:\\Library\kick.wav" matches the root "zrf:\\LIBRARY", and cutting 13
	// characters leaves "\kick.wav".
	if (!startsWithNoCase (full, root))
		return nullptr;
	if (full.size () == root.size ())
		full += u'\\';
	FPath* inside = new (std::nothrow) FPath;
	if (inside)
		inside->setPath (full.substr (root.size ()).c_str (), type);
	return inside;
}

bool isNonContainerPath (FPath* path)
{
	if (!path)
		return true;
	// Case-sensitive, as in isVirtualPathText: a path beginning with "VFS:" counts as a
	// non-container path.
	if (fullTextOf (path).compare (0, 4, u"vfs:") != 0)
		return true;
	String extension;
	if (!path->getExtension (extension))
		return true;
	Text e = pathtext::of (extension);
	return e != u"aaf" && e != u"mxf";
}

//------------------------------------------------------------------------------
// ArchiveEntry

ArchiveEntry* ArchiveEntry::forArchive (FFileSystem* fileSystem, const String& prefix, const FUID& classID)
{
	if (!fileSystem || prefix.isEmpty () || !classID.isValid ())
		return nullptr;
	// Room for 32 digits and the closing zero. The text becomes the entry's name, and unmount
	// parses it back into a class ID to find the mount.
	char8 text[33] = {};
	classID.toString (text);
	return new (std::nothrow) ArchiveEntry (fileSystem, prefix, String (text));
}

ArchiveEntry* ArchiveEntry::forFileSystem (FFileSystem* fileSystem, const String& prefix, const String& name)
{
	if (!fileSystem || prefix.isEmpty () || name.isEmpty ())
		return nullptr;
	return new (std::nothrow) ArchiveEntry (fileSystem, prefix, name);
}

// The name is stored in upper case, also for an archive's file path: "C:\Kit.pak" becomes
// "C:\KIT.PAK". findEntry relies on this when it tries the upper-case form of a name.
ArchiveEntry::ArchiveEntry (FFileSystem* fileSystem, const String& prefix, const String& name)
: prefix (prefix), name (upperOf (pathtext::of (name)).c_str ()), fileSystem (fileSystem), mountCount (0)
{
	if (fileSystem)
		fileSystem->addRef ();
}

ArchiveEntry::ArchiveEntry (const ArchiveEntry& other)
: CmObject (), prefix (other.prefix), name (other.name), fileSystem (other.fileSystem), mountCount (other.mountCount)
{
	if (fileSystem)
		fileSystem->addRef ();
}

ArchiveEntry::~ArchiveEntry ()
{
	if (fileSystem)
		fileSystem->release ();
}

ArchiveEntry* ArchiveEntry::clone ()
{
	return new (std::nothrow) ArchiveEntry (*this);
}

//------------------------------------------------------------------------------
// FArchiveManager

// Ten buckets keyed by the entry's name, each in insertion order; the walks
// run bucket by bucket.
struct FArchiveManager::MountTable
{
	static constexpr uint32 kBuckets = 10;
	std::vector<ArchiveEntry*> buckets[kBuckets];

	static uint32 bucketOf (const Text& key)
	{
		// Reduced at each step, so h stays below 10 and the shift cannot overflow. For "AB", 65
		// gives 5, then 5 * 64 + 66 = 386 gives bucket 6.
		uint32 h = 0;
		for (char16 c : key)
			h = ((h << 6) + c) % kBuckets;
		return h;
	}

	ArchiveEntry* find (const Text& key)
	{
		for (ArchiveEntry* entry : buckets[bucketOf (key)])
			if (pathtext::of (entry->getName ()) == key)
				return entry;
		return nullptr;
	}

	// Takes over the caller's reference and does not look for duplicates; addEntry has done so
	// before.
	void add (ArchiveEntry* entry) { buckets[bucketOf (pathtext::of (entry->getName ()))].push_back (entry); }

	// Takes the entry out without releasing it.
	void remove (ArchiveEntry* entry)
	{
		for (auto& bucket : buckets)
			for (auto it = bucket.begin (); it != bucket.end (); ++it)
				if (*it == entry)
				{
					bucket.erase (it);
					// Leaving at once is necessary, because erase has made the iterator invalid.
					return;
				}
	}

	// The entries in walking order.
	std::vector<ArchiveEntry*> all () const
	{
		// A copy, so callers can take entries out of the buckets while they loop over the result.
		std::vector<ArchiveEntry*> entries;
		for (const auto& bucket : buckets)
			entries.insert (entries.end (), bucket.begin (), bucket.end ());
		return entries;
	}
};

namespace {

FArchiveManager* theManager = nullptr;
// Only guards making the instance; constant-initialised, so usable at any time.
std::mutex instanceMutex;

} // namespace

FArchiveManager* FArchiveManager::getInstance ()
{
	std::lock_guard<std::mutex> guard (instanceMutex);
	// If the allocation fails, the caller gets null and the next call tries again.
	if (!theManager)
		theManager = new (std::nothrow) FArchiveManager;
	return theManager;
}

void FArchiveManager::destroyInstance ()
{
	FArchiveManager* manager = nullptr;
	{
		std::lock_guard<std::mutex> guard (instanceMutex);
		manager = theManager;
		// Cleared under the mutex but released after it: the mutex is not re-entrant, so a
		// destructor that led back to getInstance would otherwise block forever.
		theManager = nullptr;
	}
	if (manager)
		manager->release ();
}

FArchiveManager::FArchiveManager () : mounts (new (std::nothrow) MountTable), lock ("FLock") {}

FArchiveManager::~FArchiveManager ()
{
	if (!mounts)
		return;
	for (ArchiveEntry* entry : mounts->all ())
	{
		mounts->remove (entry);
		entry->release ();
	}
	delete mounts;
	mounts = nullptr;
}

// Owns the entry from the call on, so each way out either stores it or releases it. A null entry,
// which the factories return for bad arguments, becomes false here.
bool FArchiveManager::addEntry (ArchiveEntry* entry)
{
	if (!entry)
		return false;
	if (!mounts)
	{
		entry->release ();
		return false;
	}
	FGuard guard (lock);
	// Only the name decides, not the prefix or the file system: mounting "KIT" under "corvane"
	// after "zrf" raises the count of the "zrf" entry. The nested lock in findEntry relies on the
	// lock being re-entrant.
	if (ArchiveEntry* existing = findEntry (entry->getName ()))
	{
		existing->setMountCount (existing->getMountCount () + 1);
		entry->release ();
		return true;
	}
	entry->setMountCount (1);
	mounts->add (entry);
	return true;
}

bool FArchiveManager::mountArchive (FFileSystem* fileSystem, const String& prefix, const FUID& classID)
{
	return addEntry (ArchiveEntry::forArchive (fileSystem, prefix, classID));
}

bool FArchiveManager::mountFileSystem (FFileSystem* fileSystem, const String& prefix, const String& name)
{
	return addEntry (ArchiveEntry::forFileSystem (fileSystem, prefix, name));
}

bool FArchiveManager::unmount (const String& prefix, const FUID& classID, bool force)
{
	if (!mounts)
		return false;
	FGuard guard (lock);
	Text wantedPrefix = pathtext::of (prefix);
	for (ArchiveEntry* entry : mounts->all ())
	{
		FUID entryID;
		String name (entry->getName ());
		name.makeNarrow ();
		// An entry mounted under a plain name does not parse as a class ID and is passed over.
		if (!entryID.fromString (name.text8 ()) || entryID != classID ||
		    pathtext::of (entry->getPrefix ()) != wantedPrefix)
			continue;
		// With a count of 2, the first call without force leaves 1 and answers false; the second
		// removes the entry and answers true. False therefore does not tell a remaining mount from
		// an unknown one.
		if (entry->getMountCount () >= 2 && !force)
		{
			entry->setMountCount (entry->getMountCount () - 1);
			return false;
		}
		mounts->remove (entry);
		entry->release ();
		return true;
	}
	return false;
}

bool FArchiveManager::unmount (const String& prefix, const char8* classID, bool force)
{
	FUID id;
	if (!classID || !id.fromString (classID))
		return false;
	return unmount (prefix, id, force);
}

bool FArchiveManager::unmountFileSystem (FFileSystem* fileSystem)
{
	if (!mounts || !fileSystem)
		return false;
	FGuard guard (lock);
	for (ArchiveEntry* entry : mounts->all ())
		if (entry->getFileSystem () == fileSystem)
		{
			mounts->remove (entry);
			// This may drop the last reference to the file system, so a caller that goes on using
			// its pointer needs a reference of its own.
			entry->release ();
			return true;
		}
	return false;
}

ArchiveEntry* FArchiveManager::findEntry (const String& name)
{
	if (!mounts)
		return nullptr;
	FGuard guard (lock);
	Text key = pathtext::of (name);
	// The table compares keys exactly, so each spelling needs a lookup of its own, in its own
	// bucket.
	if (ArchiveEntry* entry = mounts->find (key))
		return entry;
	if (ArchiveEntry* entry = mounts->find (upperOf (key)))
		return entry;
	return mounts->find (lowerOf (key));
}

bool FArchiveManager::hasEntry (const String& name)
{
	return findEntry (name) != nullptr;
}

bool FArchiveManager::isMounted (FPath* path)
{
	TRefHolder<FPath> plain (toPlainPath (path), false);
	String name;
	return plain && getMountName (plain, name) && hasEntry (name);
}

bool FArchiveManager::isMounted (const char16* text)
{
	Text t = textOf (text);
	int32 marker = prefixedMarker (t);
	if (marker < 0)
		return false;
	// Skips the three marker characters; a text that ends right after them gives an empty name,
	// which counts as not mounted.
	size_t start = static_cast<size_t> (marker + kMarkerLength);
	size_t end = t.find (u'\\', start);
	Text name = t.substr (start, end == Text::npos ? Text::npos : end - start);
	return !name.empty () && hasEntry (String (name.c_str ()));
}

FNPath* FArchiveManager::getMountRootPath (const String& name)
{
	ArchiveEntry* entry = findEntry (name);
	if (!entry)
		return nullptr;
	Text root = pathtext::of (entry->getPrefix ()) + kMountMarker + pathtext::of (entry->getName ());
	return new (std::nothrow) FNPath (root.c_str (), FPath::kFolder);
}

void FArchiveManager::addVolumes (CmContainer* list)
{
	if (!list || !mounts)
		return;
	FGuard guard (lock);
	for (ArchiveEntry* entry : mounts->all ())
	{
		// Archives reached by their file path are not listed as volumes.
		if (isVfsPrefix (entry->getPrefix ()))
			continue;
		Text root = pathtext::of (entry->getPrefix ()) + kMountMarker + pathtext::of (entry->getName ());
		// A successful add hands the reference to the list; only a refused volume is released
		// here.
		if (FNPath* volume = new (std::nothrow) FNPath (root.c_str (), FPath::kFolder))
			if (!list->add (volume))
				volume->release ();
	}
}

void FArchiveManager::purgeUnused ()
{
	if (!mounts)
		return;
	FGuard guard (lock);
	// Dropping one file system may free another's last stream: walk again
	// until a walk drops nothing.
	bool dropped = true;
	// Each further round needs at least one dropped entry, so the loop ends when the table stops
	// shrinking.
	while (dropped)
	{
		dropped = false;
		for (ArchiveEntry* entry : mounts->all ())
		{
			FFileSystem* fileSystem = entry->getFileSystem ();
			if (!fileSystem || !fileSystem->isKindOf ("FRemovableFileSystem", true))
				continue;
			auto* removable = static_cast<FRemovableFileSystem*> (fileSystem);
			// Kept while it is counted more than once or still busy.
			if (entry->getMountCount () > 1 || !removable->isIdle ())
				continue;
			// Must come before the release, which may destroy the file system that removable
			// points to.
			removable->unload ();
			mounts->remove (entry);
			entry->release ();
			dropped = true;
		}
	}
}

FFileSystem* FArchiveManager::archiveFor (FPath* path)
{
	TRefHolder<FPath> plain (toPlainPath (path), false);
	String name;
	if (!plain || !getMountName (plain, name))
		return nullptr;
	// Held through the whole automatic mount; a nested archive comes back here
	// on this thread to mount its outer archive first.
	FGuard guard (lock);
	// Any mounted name is answered here, whatever its prefix; only a "vfs" path goes on to the
	// automatic mount.
	if (ArchiveEntry* entry = findEntry (name))
		return entry->getFileSystem ();
	String prefix;
	if (!getMountPrefix (plain, prefix) || !isVfsPrefix (prefix))
		return nullptr;
	// For a nested archive the name is a "vfs" path itself, so opening its stream through the
	// native file system leads back here for the outer archive.
	TRefHolder<FNPath> archivePath (new (std::nothrow) FNPath (name.text16 (), FPath::kFile), false);
	if (!archivePath)
		return nullptr;
	TRefHolder<FFileSystem> opened (openVirtualFileSystem (archivePath), false);
	// The new entry takes its own reference, so the file system outlives the holder, which lets go
	// on return. A failed mount leaves the holder's reference as the last one given up here.
	if (!opened || !mountFileSystem (opened, String (u"vfs"), name))
		return nullptr;
	// The entry holds its own reference now.
	return opened;
}

bool FArchiveManager::isComponentPath (FPath* path)
{
	if (!path)
		return false;
	FFileSystem* fileSystem = archiveFor (path);
	return fileSystem && fileSystem->isComponentPath (path);
}

FFileIterator* FArchiveManager::createIterator (FPath* path)
{
	TRefHolder<FPath> plain (toPlainPath (path), false);
	String name;
	if (!plain || !getMountName (plain, name))
		return nullptr;
	FGuard guard (lock);
	// Nothing is mounted here: a "vfs" archive that archiveFor has not opened yet gives null.
	ArchiveEntry* entry = findEntry (name);
	if (!entry)
		return nullptr;
	TRefHolder<FPath> inside (toInternalPath (plain), false);
	String prefix;
	getMountPrefix (plain, prefix);
	// A "vfs" file system lists itself from the full virtual path. For other prefixes the wrapper
	// gets the inner path together with the entry it belongs to.
	if (isVfsPrefix (prefix))
		return inside && entry->getFileSystem () ? entry->getFileSystem ()->createIterator (inside, 1) : nullptr;
	if (!inside)
		return nullptr;
	return new (std::nothrow) FFileIteratorUrlWrapper (inside, entry);
}

FFileSystem* FArchiveManager::openVirtualFileSystem (FPath* archivePath)
{
	// Components are chosen by file type, so a path without a defined one cannot be matched.
	if (!archivePath || !archivePath->getFileType ().isDefined ())
		return nullptr;
	FComponentRegistry* registry = FComponentRegistry::getInstance ();
	if (!registry)
		return nullptr;
	const FFileType& wanted = archivePath->getFileType ();
	int32 count = registry->countComponents ("VirtualFileSystem");
	for (int32 index = 0; index < count; index++)
	{
		FComponentDescription* description = registry->getDescriptionAt ("VirtualFileSystem", index);
		if (!description)
			continue;
		// Each candidate has to be created before it can be asked for its file type; the holders
		// release those that do not fit at the end of the turn.
		TRefHolder<FUnknown> instance (registry->createInstance (description->getClassID (), false), false);
		TRefHolder<IFileSystemComponent> component (static_cast<FUnknown*> (instance), IFileSystemComponent::iid);
		if (!component)
			continue;
		FileTypeRecord record {};
		if (component->getFileType (&record) != kResultOk)
			continue;
		FFileType served;
		served.fromRecord (record);
		if (!(served == wanted))
			continue;

		// The chosen component: a failure from here on ends the search.
		if (component->initialize (FHostContext::instance ()) != kResultOk)
			return nullptr;
		// Writing takes both a component that can write and a stream that opens for writing. If
		// either fails, the archive is opened for reading only and the file system is told so
		// through writable.
		bool writable = component->canDo ("CanWrite") == kResultOk;
		FStream* stream = nullptr;
		if (writable)
			stream = nativeFileSystem->openStream (archivePath, kOpenRead | kOpenWrite | kOpenShareRead | kOpenShareWrite,
			                                       nullptr);
		if (!stream)
		{
			writable = false;
			stream = nativeFileSystem->openStream (archivePath, kOpenRead | kOpenShareRead, nullptr);
		}
		if (!stream)
			return nullptr;
		// The holders give up the stream, the component and its file system on every return, so
		// the result has to keep references of its own to outlast this call.
		TRefHolder<FStream> archiveStream (stream, false);
		TRefHolder<IComponentFileSystem> fileSystem (
		    component->createFileSystem (static_cast<IComponentStream*> (stream)), false);
		if (!fileSystem)
			return nullptr;
		return new (std::nothrow) ComponentFileSystem (fileSystem, instance, stream, writable);
	}
	return nullptr;
}
