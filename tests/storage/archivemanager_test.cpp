/*
 * Checks how virtual paths such as zrf:\\LIBRARY\a.wav are taken apart, mounted and served. The
 * first tests parse path texts and need no mount; the next work on the mount table, where entries
 * are counted, found by name and purged; the last go mainly through nativeFileSystem, which
 * forwards a virtual path to the file system mounted for it. A vfs path is mounted on first use
 * through a component, here a fake that records its calls. The manager is one shared instance,
 * made again on demand, so the fixtures destroy it after a test to keep mounts from reaching the
 * next.
 */
#include "storage/farchivemanager.h"

#include "base/fcomponentregistry.h"
#include "collect/cmlinkedlist.h"
#include "net/furl.h"
#include "storage/fcomponentfilesystem.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fvfilesystem.h"

#include "fakevfscomponent.h"
#include "tempfolder.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

std::u16string textOf (FPath* path)
{
	// A missing path becomes a text that can be compared, so a test fails with a readable message
	// instead of a crash.
	if (!path)
		return u"<null>";
	String full;
	path->getFullPath (full);
	return std::u16string (full.text16 ());
}

std::u16string textOf (const String& text)
{
	return std::u16string (text.text16 ());
}

std::u16string mountNameOf (const char16* text)
{
	FPath path (text, FPath::kFile);
	String name;
	// The marker text keeps a path without a mount name apart from one whose name is empty.
	return getMountName (&path, name) ? textOf (name) : u"<none>";
}

std::u16string internalOf (FPath* path)
{
	// With false as its second argument the holder takes over the reference it is given instead of
	// adding one, so an object fresh from new stays at a count of 1. The reference counts checked
	// further down rely on this.
	TRefHolder<FPath> inside (toInternalPath (path), false);
	return textOf (inside);
}

// Every test leaves the process without mounts.
struct EmptyManager: TempFolder
{
	void TearDown () override
	{
		// The mounts go before the base's TearDown, since a mounted file system may still use the
		// temporary folder.
		FArchiveManager::destroyInstance ();
		TempFolder::TearDown ();
	}
	// Asks for the instance at each call instead of keeping it: after destroyInstance an old
	// pointer would be stale, while getInstance makes a new, empty manager.
	FArchiveManager* manager () { return FArchiveManager::getInstance (); }
};

const uint8 kClassA[16] = {0x10, 0x32, 0x54, 0x76, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

//------------------------------------------------------------------------------
// Virtual path texts

TEST (VirtualPath, FindsTheMountMarker)
{
	// index is where the marker's colon stands, which is also the length of the prefix: 3 for zrf.
	// -1 means that there is no marker.
	struct Case
	{
		const char16* text;
		int32 index;
	} cases[] = {
	    {u"zrf:\\\\LIBRARY\\a", 3},
	    {u":\\\\LIBRARY", 0},                // no prefix: callers take it as missing
	    {u"abcdefghijkl:\\\\x", 12},         // the longest prefix
	    {u"abcdefghijklm:\\\\x", -1},        // the marker ends too late
	    {u"a\\b:\\\\x", -1},                 // a backslash before the marker
	    {u"C:\\folder\\a.txt", -1},
	    {u"a::\\\\x", -1},                   // the second colon does not restart the match
	    {u"", -1},
	};
	// Building the std::string from the char16 range narrows each character, which is enough for
	// these ASCII texts in a failure message.
	for (const Case& c : cases)
		EXPECT_EQ (findMountMarker (c.text), c.index) << std::string (c.text, c.text + std::char_traits<char16>::length (c.text));
	EXPECT_EQ (findMountMarker (nullptr), -1);
	// The marker is found at index 0 here, but a text without a prefix is still no volume root.
	EXPECT_FALSE (isVolumeRootText (u":\\\\LIBRARY"));
}

TEST (VirtualPath, PrefixesAreCaseSensitive)
{
	// The last text shows how little is needed: a known prefix and its colon, without backslashes
	// or a name.
	for (const char16* text : {u"plxsound:\\\\A", u"corvane:\\\\A", u"zrf:\\\\A", u"vfs:\\\\C:\\a.pak\\\\b", u"archive:"})
		EXPECT_TRUE (isVirtualPathText (text));
	// Turned down are a known prefix in the wrong case, the prefix file even with a full marker, a
	// prefix without its colon, and one that does not stand at the start.
	for (const char16* text : {u"VFS:\\\\C:\\a.pak\\\\b", u"Zrf:\\\\A", u"file:\\\\A", u"zrf", u"C:\\zrf:\\\\A", u""})
		EXPECT_FALSE (isVirtualPathText (text));
	EXPECT_FALSE (isVirtualPath (nullptr));
	// The text decides, not the class: a native path object that holds a virtual text counts as
	// virtual.
	FNPath native (u"zrf:\\\\LIBRARY\\a.wav", FPath::kFile);
	EXPECT_TRUE (isVirtualPath (&native));
}

TEST (VirtualPath, VolumeComponentsAndRoots)
{
	String out;
	// The component comes out in upper case, however the path spells it.
	ASSERT_TRUE (getVolumeComponent (u"zrf:\\\\library\\Folder\\a.wav", out));
	EXPECT_EQ (textOf (out), u"LIBRARY");
	// With three backslashes the component between the second and the third is empty, which still
	// counts as found. A text that ends right after the marker has no component at all.
	ASSERT_TRUE (getVolumeComponent (u"zrf:\\\\\\a.wav", out));
	EXPECT_EQ (textOf (out), u"");
	EXPECT_FALSE (getVolumeComponent (u"zrf:\\\\", out));
	EXPECT_FALSE (getVolumeComponent (u"C:\\a", out));

	// A root is a volume name with at most one backslash after it. The root of a drive, C:\, is
	// not one in this sense.
	struct Case
	{
		const char16* text;
		bool root;
	} cases[] = {
	    {u"zrf:\\\\LIBRARY", true},  {u"zrf:\\\\LIBRARY\\", true}, {u"zrf:\\\\LIBRARY\\a", false},
	    {u"zrf:\\\\", false},        {u"C:\\", false},
	};
	for (const Case& c : cases)
		EXPECT_EQ (isVolumeRootText (c.text), c.root);
	FPath root (u"zrf:\\\\LIBRARY", FPath::kFolder);
	EXPECT_TRUE (isVolumeRootPath (&root));
	EXPECT_FALSE (isVolumeRootPath (nullptr));
	// The native file system judges such texts alone, mounted or not.
	EXPECT_TRUE (nativeFileSystem->isRootText (u"archive:\\\\NOWHERE\\"));
	EXPECT_FALSE (nativeFileSystem->isRootText (u"archive:\\\\NOWHERE\\a"));
}

TEST (VirtualPath, MountNamesAndRoots)
{
	// Under zrf the name is the first component in upper case; folders and file do not count.
	EXPECT_EQ (mountNameOf (u"zrf:\\\\Library\\folder\\a.wav"), u"LIBRARY");
	// Under vfs the archive file's path keeps its case.
	EXPECT_EQ (mountNameOf (u"vfs:\\\\C:\\Sounds\\kit.pak\\\\kick.wav"), u"C:\\Sounds\\kit.pak");
	// A network path: from its two backslashes on.
	EXPECT_EQ (mountNameOf (u"vfs:\\\\\\\\server\\share\\kit.pak\\\\kick.wav"), u"\\\\server\\share\\kit.pak");
	// Nested: the whole virtual path of the inner archive.
	EXPECT_EQ (mountNameOf (u"vfs:\\\\C:\\outer.pak\\\\inner.pak\\\\kick.wav"), u"vfs:\\\\C:\\outer.pak\\\\inner.pak");
	// Without a second double backslash the text names the archive file but nothing inside it, so
	// there is no mount name.
	EXPECT_EQ (mountNameOf (u"vfs:\\\\C:\\kit.pak"), u"<none>");
	EXPECT_EQ (mountNameOf (u"C:\\kit.pak"), u"<none>");

	FPath path (u"zrf:\\\\Library\\folder\\a.wav", FPath::kFile);
	String prefix, root;
	ASSERT_TRUE (getMountPrefix (&path, prefix));
	EXPECT_EQ (textOf (prefix), u"zrf");
	ASSERT_TRUE (getMountRoot (&path, root));
	EXPECT_EQ (textOf (root), u"zrf:\\\\LIBRARY");
	// Under file the root ends with the marker: Drive is not taken into it as LIBRARY is above.
	FPath filePath (u"file:\\\\Drive\\a.wav", FPath::kFile);
	ASSERT_TRUE (getMountRoot (&filePath, root));
	EXPECT_EQ (textOf (root), u"file:\\\\");
}

TEST (VirtualPath, InternalPaths)
{
	// The root's text ends without a backslash, yet inside the mount it is the single backslash,
	// not an empty path.
	FNPath root (u"zrf:\\\\LIBRARY", FPath::kFolder);
	EXPECT_EQ (internalOf (&root), u"\\");
	// The mount is cut off and the rest keeps its case; only the volume name is compared without
	// regard to it.
	FPath inside (u"zrf:\\\\library\\Folder\\a.wav", FPath::kFile);
	EXPECT_EQ (internalOf (&inside), u"\\Folder\\a.wav");
	TRefHolder<FPath> internal (toInternalPath (&inside), false);
	EXPECT_TRUE (internal->isFile ());
	// The component reads vfs paths whole.
	FPath vfs (u"vfs:\\\\C:\\kit.pak\\\\kick.wav", FPath::kFile);
	EXPECT_EQ (internalOf (&vfs), u"vfs:\\\\C:\\kit.pak\\\\kick.wav");
	FPath plain (u"C:\\a.wav", FPath::kFile);
	// A path without a mount has no inside: the answer is null, not a copy of the path.
	EXPECT_EQ (toInternalPath (&plain), nullptr);
}

TEST (VirtualPath, OnlyVfsFilesOfAafAndMxfAreNoContainers)
{
	// The flag is the answer expected from isNonContainerPath. It is false for vfs files ending in
	// lower-case mxf or aaf, and true for the others, upper-case MXF and the same ending under zrf
	// included.
	struct Case
	{
		const char16* text;
		bool container;
	} cases[] = {
	    {u"vfs:\\\\C:\\a.pak\\\\clip.mxf", false}, {u"vfs:\\\\C:\\a.pak\\\\clip.aaf", false},
	    {u"vfs:\\\\C:\\a.pak\\\\clip.MXF", true},  {u"zrf:\\\\LIBRARY\\clip.mxf", true},
	    {u"C:\\clip.mxf", true},                   {u"vfs:\\\\C:\\a.pak\\\\clip.wav", true},
	};
	for (const Case& c : cases)
	{
		FPath path (c.text, FPath::kFile);
		EXPECT_EQ (isNonContainerPath (&path), c.container);
		// The file system's method has to agree with the free function.
		EXPECT_EQ (nativeFileSystem->isNonContainerPath (&path), c.container);
	}
	EXPECT_TRUE (isNonContainerPath (nullptr));
}

TEST (VirtualPath, UrlsReachTheSameMountAsTheirText)
{
	// The URL's protocol, host and file become prefix, volume and inner path; %20 is decoded and
	// the slash becomes a backslash.
	FUrl url (u"zrf", u"LIBRARY", u"my%20folder/a.wav");
	TRefHolder<FPath> plain (toPlainPath (&url), false);
	EXPECT_EQ (textOf (plain), u"zrf:\\\\LIBRARY\\my folder\\a.wav");
	EXPECT_TRUE (plain->getFolder ().isEmpty ());
	EXPECT_EQ (internalOf (&url), u"\\my folder\\a.wav");
	FPath path (u"C:\\a", FPath::kFile);
	// A path that is no URL comes back as itself. The holder will release it like a new object, so
	// toPlainPath has to add a reference, or that release would hit the path on the stack.
	TRefHolder<FPath> same (toPlainPath (&path), false);
	EXPECT_EQ (static_cast<FPath*> (same), &path);
	EXPECT_EQ (toPlainPath (nullptr), nullptr);
}

//------------------------------------------------------------------------------
// The mount table

TEST_F (EmptyManager, MountingTwiceNeedsTwoUnmounts)
{
	FUID id (kClassA);
	// 33 characters hold the 32 hex digits of the 16 bytes and the closing zero. An archive
	// mounted by class id is entered under this text as its name.
	char8 idText[33];
	id.toString (idText);
	TRefHolder<FFileSystem> first (new FFileSystem, false);
	TRefHolder<FFileSystem> second (new FFileSystem, false);
	ASSERT_TRUE (manager ()->mountArchive (first, String (u"zrf"), id));
	ASSERT_TRUE (manager ()->mountArchive (second, String (u"zrf"), id));
	ArchiveEntry* entry = manager ()->findEntry (String (idText));
	ASSERT_NE (entry, nullptr);
	EXPECT_EQ (entry->getMountCount (), 2);
	EXPECT_EQ (entry->getFileSystem (), static_cast<FFileSystem*> (first));  // the first stays in use
	// The second file system was not kept: the one reference left is the test's own.
	EXPECT_EQ (second->getRefCount (), 1);

	EXPECT_FALSE (manager ()->unmount (String (u"archive"), id, false));  // prefix must match
	// unmount answers true when the entry goes, not when the count drops: from 2 to 1 is false,
	// and the next call, which takes the last mount away, is true.
	EXPECT_FALSE (manager ()->unmount (String (u"zrf"), id, false));
	EXPECT_EQ (entry->getMountCount (), 1);
	EXPECT_TRUE (manager ()->unmount (String (u"zrf"), idText, false));
	EXPECT_FALSE (manager ()->hasEntry (String (idText)));
	EXPECT_EQ (first->getRefCount (), 1);

	// A text that is no class id names nothing to unmount, so even force does not help.
	EXPECT_FALSE (manager ()->unmount (String (u"zrf"), "not a class id", true));
	// An empty class id, an empty prefix and a null file system are refused at the mount, so that
	// no entry arises that could not be found or used.
	EXPECT_FALSE (manager ()->mountArchive (first, String (u"zrf"), FUID ()));
	EXPECT_FALSE (manager ()->mountArchive (first, String (u""), id));
	EXPECT_FALSE (manager ()->mountArchive (nullptr, String (u"zrf"), id));
}

TEST_F (EmptyManager, ForcedUnmountIgnoresTheCount)
{
	FUID id (kClassA);
	TRefHolder<FFileSystem> fileSystem (new FFileSystem, false);
	manager ()->mountArchive (fileSystem, String (u"zrf"), id);
	manager ()->mountArchive (fileSystem, String (u"zrf"), id);
	EXPECT_TRUE (manager ()->unmount (String (u"zrf"), id, true));
	// One forced call was enough for two mounts; the count of 1 shows that the manager has let go
	// of the file system.
	EXPECT_EQ (fileSystem->getRefCount (), 1);
}

TEST_F (EmptyManager, NamedMountsLeaveOnlyByTheirFileSystem)
{
	TRefHolder<FFileSystem> fileSystem (new FFileSystem, false);
	ASSERT_TRUE (manager ()->mountFileSystem (fileSystem, String (u"zrf"), String (u"Library")));
	// An entry made by name has no class id, so an unmount by id does not find it, not even a
	// forced one.
	EXPECT_FALSE (manager ()->unmount (String (u"zrf"), FUID (kClassA), true));
	EXPECT_TRUE (manager ()->hasEntry (String (u"library")));  // upper, then lower case are tried
	EXPECT_TRUE (manager ()->hasEntry (String (u"LIBRARY")));
	EXPECT_EQ (textOf (manager ()->findEntry (String (u"Library"))->getName ()), u"LIBRARY");

	EXPECT_TRUE (manager ()->isMounted (u"zrf:\\\\LIBRARY\\a.wav"));
	EXPECT_TRUE (manager ()->isMounted (u"corvane:\\\\library"));  // the text form asks only by name
	// No volume component follows the marker, so there is no name to look up.
	EXPECT_FALSE (manager ()->isMounted (u"zrf:\\\\"));
	FNPath path (u"zrf:\\\\Library\\a.wav", FPath::kFile);
	EXPECT_TRUE (manager ()->isMounted (&path));

	// The root is made from the entry and not from the question: asked for library, it answers
	// with the prefix and the name as stored, LIBRARY.
	TRefHolder<FNPath> root (manager ()->getMountRootPath (String (u"library")), false);
	ASSERT_TRUE (root);
	EXPECT_EQ (textOf (root), u"zrf:\\\\LIBRARY");
	EXPECT_TRUE (root->isFolder ());
	EXPECT_EQ (manager ()->getMountRootPath (String (u"other")), nullptr);

	EXPECT_TRUE (manager ()->unmountFileSystem (fileSystem));
	EXPECT_FALSE (manager ()->hasEntry (String (u"LIBRARY")));
	// The first call removed the entry, so a second one finds nothing and says so.
	EXPECT_FALSE (manager ()->unmountFileSystem (fileSystem));
}

TEST_F (EmptyManager, ListsMountedVolumesButNotVfsArchives)
{
	TRefHolder<FFileSystem> fileSystem (new FFileSystem, false);
	manager ()->mountFileSystem (fileSystem, String (u"zrf"), String (u"Library"));
	// This mount has the same file system as the one above and differs in its prefix, which alone
	// keeps it out of the list.
	manager ()->mountFileSystem (fileSystem, String (u"vfs"), String (u"C:\\kit.pak"));
	CmLinkedList list;
	// The list is set to own the paths put into it, as the test releases none of them itself.
	list.ownership = 1;
	ASSERT_TRUE (nativeFileSystem->listVolumes (&list, kDriveMounted));
	ASSERT_EQ (list.getCount (), 1);
	auto* volume = static_cast<FPath*> (list.at (0));
	EXPECT_EQ (textOf (volume), u"zrf:\\\\LIBRARY");
	EXPECT_TRUE (volume->isFolder ());
	EXPECT_EQ (nativeFileSystem->getDriveKind (volume), kDriveMounted);
	// Only a mask with the mounted kind asks for them.
	CmLinkedList drives;
	drives.ownership = 1;
	// Which drives come back depends on the machine, and there may be none, so the test checks
	// just that no virtual path is among them.
	nativeFileSystem->listVolumes (&drives, kDriveHarddisk);
	for (int32 i = 0; i < drives.getCount (); i++)
		EXPECT_FALSE (isVirtualPath (static_cast<FPath*> (drives.at (i))));
}

// A removable file system that records its unload.
struct Removable: FRemovableFileSystem
{
	// Points to a counter of the test, which must outlive the object; the test therefore declares
	// it first.
	int32* unloads;
	explicit Removable (int32* unloads) : unloads (unloads) {}
	void unload () override { (*unloads)++; }
};

// A purge drops an entry when three things hold together: its file system is removable, it is
// mounted once and no stream is open. The first purge meets an open stream and two mounts, the
// second two mounts, the third an open stream, and the fourth neither, so that one unloads.
TEST_F (EmptyManager, PurgeDropsIdleRemovablesMountedOnce)
{
	int32 unloads = 0;
	TRefHolder<Removable> removable (new Removable (&unloads), false);
	TRefHolder<FFileSystem> plain (new FFileSystem, false);
	FUID id (kClassA);
	manager ()->mountArchive (removable, String (u"zrf"), id);
	manager ()->mountArchive (removable, String (u"zrf"), id);
	manager ()->mountFileSystem (plain, String (u"zrf"), String (u"Plain"));
	removable->addOpenStream ();

	manager ()->purgeUnused ();
	EXPECT_EQ (unloads, 0);  // a stream is open and it is mounted twice
	removable->removeOpenStream ();
	manager ()->purgeUnused ();
	EXPECT_EQ (unloads, 0);  // still mounted twice
	// False because the entry stays: this takes the count from 2 to 1.
	EXPECT_FALSE (manager ()->unmount (String (u"zrf"), id, false));
	removable->addOpenStream ();
	manager ()->purgeUnused ();
	EXPECT_EQ (unloads, 0);  // mounted once, but a stream is open
	removable->removeOpenStream ();
	manager ()->purgeUnused ();
	EXPECT_EQ (unloads, 1);
	// The purge also gave up the manager's reference; the object lives on through the test's
	// holder.
	EXPECT_EQ (removable->getRefCount (), 1);
	EXPECT_TRUE (manager ()->hasEntry (String (u"PLAIN")));  // not removable
}

TEST_F (EmptyManager, DestroyingTheManagerReleasesItsMounts)
{
	TRefHolder<FFileSystem> fileSystem (new FFileSystem, false);
	manager ()->mountFileSystem (fileSystem, String (u"zrf"), String (u"A"));
	manager ()->mountFileSystem (fileSystem, String (u"zrf"), String (u"B"));
	// One reference is the test's, and each of the two entries has its own.
	EXPECT_EQ (fileSystem->getRefCount (), 3);
	FArchiveManager::destroyInstance ();
	EXPECT_EQ (fileSystem->getRefCount (), 1);
	EXPECT_FALSE (manager ()->hasEntry (String (u"A")));  // a new, empty one
}

TEST (ArchiveEntry, CopiesTakeTheirOwnReference)
{
	TRefHolder<FFileSystem> fileSystem (new FFileSystem, false);
	TRefHolder<ArchiveEntry> entry (ArchiveEntry::forArchive (fileSystem, String (u"zrf"), FUID (kClassA)), false);
	ASSERT_TRUE (entry);
	char8 idText[33];
	FUID (kClassA).toString (idText);
	EXPECT_EQ (entry->getName (), String (idText));
	TRefHolder<ArchiveEntry> copy (entry->clone (), false);
	// The holder, the entry and the copy make 3. Without a reference of its own the copy, when it
	// ends, would take away the one that the entry relies on.
	EXPECT_EQ (fileSystem->getRefCount (), 3);
	EXPECT_EQ (textOf (copy->getPrefix ()), u"zrf");
	// An empty name gives no entry, since nothing could find it.
	EXPECT_EQ (ArchiveEntry::forFileSystem (fileSystem, String (u"zrf"), String (u"")), nullptr);
}

//------------------------------------------------------------------------------
// The native file system forwards virtual paths

struct MountedFolder: EmptyManager
{
	TRefHolder<FVFileSystem> folder;

	void SetUp () override
	{
		// The base comes first because it prepares the temporary folder that writeFile writes
		// into.
		EmptyManager::SetUp ();
		writeFile ("a.txt", "alpha");
		FNPath root (win ().c_str (), FPath::kFolder);
		// A folder on disk plays the mounted volume: its a.txt is reached as zrf:\\LIBRARY\a.txt.
		folder = TRefHolder<FVFileSystem> (new FVFileSystem (&root, false), false);
		ASSERT_TRUE (manager ()->mountFileSystem (folder, String (u"zrf"), String (u"Library")));
	}
};

TEST_F (MountedFolder, NativeOperationsReachTheMountedFileSystem)
{
	FNPath file (u"zrf:\\\\Library\\a.txt", FPath::kFile);
	EXPECT_TRUE (nativeFileSystem->exists (&file));
	EXPECT_EQ (nativeFileSystem->getFileSize (&file), 5);
	// Entries are read, whatever the mode asks.
	FStream* stream = nativeFileSystem->openStream (&file, kOpenWrite, nullptr);
	ASSERT_NE (stream, nullptr);
	// Eight zeroed bytes take the five of alpha, so a zero follows them and the array can be read
	// as a C string.
	char bytes[8] = {};
	EXPECT_EQ (stream->readRaw (bytes, 8), 5);
	EXPECT_EQ (std::string (bytes), "alpha");
	nativeFileSystem->closeStream (stream);
	// Direct access is refused for a mounted file even where plain reading works; callers must
	// expect null here.
	EXPECT_EQ (nativeFileSystem->openStream (&file, kOpenRead | kOpenDirect, nullptr), nullptr);

	// Two ways of not existing: here the volume is mounted but has no such file, below the volume
	// itself is not mounted.
	FNPath missing (u"zrf:\\\\Library\\b.txt", FPath::kFile);
	EXPECT_FALSE (nativeFileSystem->exists (&missing));
	FNPath elsewhere (u"zrf:\\\\Other\\a.txt", FPath::kFile);
	EXPECT_FALSE (nativeFileSystem->exists (&elsewhere));

	String name;
	EXPECT_TRUE (nativeFileSystem->getVolumeName (&file, name));
	EXPECT_EQ (textOf (name), u"zrf:\\\\LIBRARY");
	// Starting at -1 shows that the 0 was written by the call: it succeeds and reports no free
	// space.
	int64 free = -1;
	EXPECT_TRUE (nativeFileSystem->getFreeSpace (&file, &free, nullptr));
	EXPECT_EQ (free, 0);
	// A mount made by hand is not a component's; the vfs archives below answer true here.
	EXPECT_FALSE (nativeFileSystem->isComponentPath (&file));

	// A URL of the prefix's protocol reaches the same file.
	FUrl url (u"zrf", u"LIBRARY", u"a.txt");
	EXPECT_EQ (manager ()->archiveFor (&url), static_cast<FFileSystem*> (folder));
	FStream* viaUrl = nativeFileSystem->openStream (&url, kOpenRead, nullptr);
	ASSERT_NE (viaUrl, nullptr);
	EXPECT_EQ (viaUrl->readRaw (bytes, 8), 5);
	nativeFileSystem->closeStream (viaUrl);
}

TEST_F (MountedFolder, ListingsShowFullVirtualPaths)
{
	FNPath root (u"zrf:\\\\library", FPath::kFolder);
	TRefHolder<FFileIterator> listing (nativeFileSystem->createIterator (&root, 0), false);
	ASSERT_TRUE (listing);
	// The wrapper marks a listing of a mount: through it the entries come out as full virtual
	// paths, which can be given back to nativeFileSystem as they are.
	EXPECT_TRUE (listing->isKindOf ("FFileIteratorUrlWrapper"));
	listing->reset ();
	std::vector<std::u16string> found;
	while (FPath* entry = listing->next ())
		found.push_back (textOf (entry));
	EXPECT_EQ (found, std::vector<std::u16string> {u"zrf:\\\\LIBRARY\\a.txt"});

	FNPath unmounted (u"zrf:\\\\Other", FPath::kFolder);
	TRefHolder<FFileIterator> native (nativeFileSystem->createIterator (&unmounted, 0), false);
	// Without a mount the native side may answer an iterator of its own or null; both pass, as
	// long as it is not the wrapper.
	EXPECT_FALSE (native && native->isKindOf ("FFileIteratorUrlWrapper"));
}

//------------------------------------------------------------------------------
// "vfs" archives, mounted on first use through a component

FFileType& archiveType ()
{
	// Both are function statics: the type keeps one address for the whole process and is
	// registered once, on the first call, however many tests ask for it.
	static FFileType type (u"Fake Archive", nullptr, u"zvf", u"zvf", nullptr, nullptr);
	static bool registered = [] {
		registerFileType (&type);
		return true;
	}();
	(void) registered;
	return type;
}

const uint8 kComponentID[16] = {0xfa, 0x4e, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
// makeComponent is a plain function that cannot reach the fixture, so the component it hands out
// is kept here. SetUp fills it and TearDown clears it.
fakevfs::Component* theComponent = nullptr;
int32 instancesMade = 0;

// Hands out the same component at each call, with a reference added for the receiver, so that the
// fixture's own reference is still good when the receiver lets go. That is why the tests can read
// the fake's records after a mount has gone.
FUnknown* makeComponent (void*, FComponentDescription*)
{
	instancesMade++;
	theComponent->addRef ();
	return theComponent;
}

struct VfsArchive: EmptyManager
{
	std::u16string archiveText;

	void SetUp () override
	{
		EmptyManager::SetUp ();
		theComponent = new fakevfs::Component;
		// The component serves the type with the ending zvf, which is what leads from kit.zvf to
		// it; with another type the archive is not mounted.
		theComponent->type = archiveType ();
		// The fake serves these contents whatever is in the archive file, whose own text, ARCHIVE,
		// is there to show that it was read.
		theComponent->contents[u"inner.txt"] = "inside";
		instancesMade = 0;
		ASSERT_TRUE (FComponentRegistry::instance->registerComponent ("VirtualFileSystem", "Fake Archive", 1,
		                                                              &makeComponent, kComponentID));
		writeFile ("kit.zvf", "ARCHIVE");
		archiveText = win ("kit.zvf");
	}
	void TearDown () override
	{
		// The order matters: the mounts still use the component, so the manager goes first; then
		// the description, so that makeComponent cannot be called once theComponent is null; then
		// the fixture's reference. The base's TearDown destroys the manager a second time, which
		// must be harmless.
		FArchiveManager::destroyInstance ();
		FComponentRegistry::instance->removeDescription (FUID (kComponentID));
		theComponent->release ();
		theComponent = nullptr;
		EmptyManager::TearDown ();
	}
	// Builds a path such as vfs:\\C:\kit.zvf\\inner.txt, where the second double backslash parts
	// the archive file from what lies inside it.
	std::u16string inArchive (const char16* inside) { return u"vfs:\\\\" + archiveText + u"\\\\" + inside; }
};

TEST_F (VfsArchive, FirstUseMountsTheArchiveThroughItsComponent)
{
	FNPath file (inArchive (u"inner.txt").c_str (), FPath::kFile);
	// No mount was asked for: opening the path is enough to find the component, read the archive
	// and enter the mount.
	FStream* stream = nativeFileSystem->openStream (&file, kOpenRead, nullptr);
	ASSERT_NE (stream, nullptr);
	char bytes[8] = {};
	EXPECT_EQ (stream->readRaw (bytes, 8), 6);
	EXPECT_EQ (std::string (bytes), "inside");
	EXPECT_EQ (theComponent->archiveBytes, "ARCHIVE");  // the component read the archive file
	EXPECT_EQ (theComponent->initializeCalls, 1);

	String name;
	ASSERT_TRUE (getMountName (&file, name));
	ArchiveEntry* entry = manager ()->findEntry (name);
	ASSERT_NE (entry, nullptr);
	EXPECT_EQ (textOf (entry->getPrefix ()), u"vfs");
	// The cast relies on the vfs prefix checked above: such a mount, made through a component, is
	// a ComponentFileSystem.
	auto* mounted = static_cast<ComponentFileSystem*> (entry->getFileSystem ());
	EXPECT_TRUE (mounted->canWrite ());
	EXPECT_EQ (mounted->countOpenStreams (), 1);
	EXPECT_TRUE (nativeFileSystem->isComponentPath (&file));
	EXPECT_EQ (nativeFileSystem->getFileSize (&file), 6);

	// A second path of the archive uses the same mount.
	FNPath again (inArchive (u"inner.txt").c_str (), FPath::kFile);
	EXPECT_TRUE (nativeFileSystem->exists (&again));
	EXPECT_EQ (theComponent->madeFileSystems, 1);

	// Idle and mounted once: the purge lets the component go.
	manager ()->purgeUnused ();
	// Mounted once, but its stream is still open, so the purge has to leave the entry.
	EXPECT_TRUE (manager ()->hasEntry (name));
	nativeFileSystem->closeStream (stream);
	// This purge removes the entry, so entry and mounted must not be used after it.
	manager ()->purgeUnused ();
	EXPECT_FALSE (manager ()->hasEntry (name));
	EXPECT_EQ (theComponent->terminateCalls, 1);
}

TEST_F (VfsArchive, ReadOnlyComponentGetsTheArchiveForReading)
{
	// Without a capability for writing the mount cannot be written to, whereas the fake's default
	// one can; the archive is still read in full.
	theComponent->capabilities = {"CanRead", "CanIterate"};
	FNPath file (inArchive (u"inner.txt").c_str (), FPath::kFile);
	FFileSystem* mounted = manager ()->archiveFor (&file);
	ASSERT_NE (mounted, nullptr);
	EXPECT_FALSE (static_cast<ComponentFileSystem*> (mounted)->canWrite ());
	EXPECT_EQ (theComponent->archiveBytes, "ARCHIVE");
}

TEST_F (VfsArchive, NothingIsMountedWhenNoComponentServesTheArchive)
{
	FNPath file (inArchive (u"inner.txt").c_str (), FPath::kFile);

	theComponent->type = FFileType (u"Other", nullptr, u"oth", u"oth", nullptr, nullptr);
	EXPECT_EQ (manager ()->archiveFor (&file), nullptr);
	// The type is compared before the component is initialized, so a component of another type is
	// left untouched.
	EXPECT_EQ (theComponent->initializeCalls, 0);

	theComponent->type = archiveType ();
	// Now the type fits but initialize fails, and the mount stops before a file system is made.
	theComponent->initializeResult = kResultFalse;
	EXPECT_EQ (manager ()->archiveFor (&file), nullptr);
	EXPECT_EQ (theComponent->madeFileSystems, 0);

	// The next use tries again.
	theComponent->initializeResult = kResultOk;
	EXPECT_NE (manager ()->archiveFor (&file), nullptr);
	// One call failed and one succeeded: the failure was not remembered against the archive.
	EXPECT_EQ (theComponent->initializeCalls, 2);

	// A missing archive file is not mounted either.
	FNPath missing ((u"vfs:\\\\" + win ("none.zvf") + u"\\\\inner.txt").c_str (), FPath::kFile);
	EXPECT_EQ (manager ()->archiveFor (&missing), nullptr);
}

TEST_F (VfsArchive, NestedArchiveMountsItsOuterArchiveFirst)
{
	// inner.zvf is an entry of kit.zvf and an archive itself. The one fake component serves both,
	// so inner.txt is found inside the inner archive too.
	theComponent->contents[u"inner.zvf"] = "NESTED";
	// The inner archive is opened through the native file system while the
	// lookup of the nested path holds the manager's lock.
	FNPath file (inArchive (u"inner.zvf\\\\inner.txt").c_str (), FPath::kFile);
	FStream* stream = nativeFileSystem->openStream (&file, kOpenRead, nullptr);
	ASSERT_NE (stream, nullptr);
	// One file system for the outer archive and one for the inner.
	EXPECT_EQ (theComponent->madeFileSystems, 2);
	EXPECT_EQ (theComponent->archiveBytes, "NESTED");  // the inner one was made last
	// The outer archive is entered under its native path, the inner one under its whole virtual
	// path, so the two names cannot clash.
	EXPECT_TRUE (manager ()->hasEntry (String (archiveText.c_str ())));
	EXPECT_TRUE (manager ()->hasEntry (String (inArchive (u"inner.zvf").c_str ())));
	nativeFileSystem->closeStream (stream);
}

TEST_F (VfsArchive, ConcurrentFirstUsesMountOnce)
{
	FNPath file (inArchive (u"inner.txt").c_str (), FPath::kFile);
	std::vector<FFileSystem*> answers (4, nullptr);
	std::vector<std::thread> threads;
	// i is captured by value, as the loop goes on changing it while the threads run. Each thread
	// writes its own slot of answers, which needs no lock because the slots are read after the
	// joins.
	for (size_t i = 0; i < answers.size (); i++)
		threads.emplace_back ([&, i] {
			// Each thread asks with its own copy of the path, so that the manager is what they
			// compete for, not the path object.
			FNPath own (file);
			answers[i] = manager ()->archiveFor (&own);
		});
	for (auto& thread : threads)
		thread.join ();
	// The threads that came late must get the mount made by the first instead of making another.
	EXPECT_EQ (theComponent->madeFileSystems, 1);
	for (FFileSystem* answer : answers)
		EXPECT_EQ (answer, answers[0]);
	// The comparison above would also pass if the four answers were null.
	EXPECT_NE (answers[0], nullptr);
}

TEST_F (VfsArchive, VfsFolderListingsComeFromTheComponent)
{
	FNPath folder (inArchive (u"samples").c_str (), FPath::kFolder);
	// Asking for the archive mounts it, so that the listing that follows finds an entry for the
	// folder.
	ASSERT_NE (manager ()->archiveFor (&folder), nullptr);
	TRefHolder<FFileIterator> listing (manager ()->createIterator (&folder), false);
	ASSERT_TRUE (listing);
	listing->reset ();
	FPath* entry = listing->next ();
	ASSERT_NE (entry, nullptr);
	// Asked of the manager and not of nativeFileSystem, the listing has no wrapper: the entry
	// comes as the component gives it, without prefix and archive.
	EXPECT_EQ (textOf (entry), u"\\inner.txt");
}

} // namespace
