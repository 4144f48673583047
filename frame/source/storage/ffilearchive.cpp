/*
 * Presents an archive as a file system: paths are looked up in a tree of nodes, and an entry's
 * bytes are read through a window onto the archive's stream. An entry that is created, opened for
 * writing or given an outside source is flagged as changed, and its data then comes from a native
 * file in a cache folder or from that source. Deleting flags the node and leaves it in the tree.
 * The hooks for making nodes and for saving do nothing here, so the tree has to come from a
 * derived class.
 */
#include "storage/ffilearchive.h"

#include <windows.h>
#include <shlobj.h>

#include <atomic>

#include "base/fbufferedstream.h"
#include "base/fclassregistry.h"
#include "base/ffilestream.h"
#include "base/fstring.h"
#include "base/fwidechar.h"
#include "collect/cmstring.h"
#include "base/fconsole.h"
#include "collect/cmtime.h"
#include "graphed/gtree.h"
#include "storage/ffilearchivenode.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/folderwalker.h"

#include <cstdio>
#include <vector>

MetaClass FFileArchive::metaClass ("FFileArchive", nullptr, nullptr, &FFileSystem::metaClass);
MetaClass FFileArchiveSubStream::metaClass ("FFileArchiveSubStream", nullptr, nullptr, &FStreamProxy::metaClass);
MetaClass FFileArchiveIterator::metaClass ("FFileArchiveIterator", nullptr, nullptr, &FFileIterator::metaClass);

namespace {

std::u16string fullText (FPath* path)
{
	String text;
	path->getFullPath (text);
	const char16* t = text.text16 ();
	return t ? std::u16string (t) : std::u16string ();
}

// Empty pieces are dropped, so leading, doubled and trailing backslashes do not count:
// \drums\\kick.wav gives drums and kick.wav, and a lone backslash gives nothing.
std::vector<std::u16string> splitPath (const std::u16string& text)
{
	std::vector<std::u16string> pieces;
	std::u16string piece;
	for (char16 c : text)
	{
		if (c == u'\\')
		{
			if (!piece.empty ())
				pieces.push_back (piece);
			piece.clear ();
		}
		else
			piece += c;
	}
	if (!piece.empty ())
		pieces.push_back (piece);
	return pieces;
}

// Takes the first child whose name matches regardless of case. The node is lent, without a
// reference for the caller.
FFileArchiveNode* findChild (FFileArchiveNode* folder, const std::u16string& name)
{
	String wanted (name.c_str ());
	for (CmILink* link = folder->getChildren ().getFirst (); link; link = link->getNext ())
	{
		auto* child = static_cast<FFileArchiveNode*> (link);
		String childName;
		child->getName (childName);
		if (childName.compare (wanted, kCaseInsensitive) == 0)
			return child;
	}
	return nullptr;
}

std::u16string trimmed (const std::u16string& text)
{
	size_t begin = 0, end = text.size ();
	while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
		begin++;
	while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
		end--;
	return text.substr (begin, end - begin);
}

}  // namespace

// Accepts a name only as a single path component. Separators would add levels, a colon could name
// a drive, and . or .. would point to another folder; characters below 0x20 are refused too. A
// name such as ..a passes, since the dots count only when they are the whole name.
bool isSafeArchiveName (const char16* name)
{
	if (!name || !name[0])
		return false;
	std::u16string text (name);
	if (text == u"." || text == u"..")
		return false;
	for (char16 c : text)
		if (c == u'\\' || c == u'/' || c == u':' || c < 0x20)
			return false;
	return true;
}

// --- FFileArchive

FFileArchive::FFileArchive (FPath* archivePath)
: path (archivePath ? archivePath->clone () : nullptr), stream (nullptr), root (nullptr), cacheFolder (nullptr),
  flags (kArchiveBuffered), tree (nullptr)
{
}

// The caller's stream is shared by reference and flags start without buffering. As path is null,
// close() leaves the stream open and only the destructor lets go of it.
FFileArchive::FFileArchive (FStream* archiveStream)
: path (nullptr), stream (archiveStream), root (nullptr), cacheFolder (nullptr), flags (0), tree (nullptr)
{
	if (stream)
		stream->addRef ();
}

FFileArchive::~FFileArchive ()
{
	close ();
	if (path)
		path->release ();
	else if (stream)
		stream->release ();
	if (cacheFolder)
	{
		if (!keepsCache () && nativeFileSystem && nativeFileSystem->folderExists (cacheFolder))
			nativeFileSystem->removeFolder (cacheFolder, true);
		cacheFolder->release ();
	}
}

void FFileArchive::setBuffered (bool state)
{
	flags = state ? (flags | kArchiveBuffered) : (flags & ~kArchiveBuffered);
}

// Finds a power of ten that brings a byte total into the 32-bit range of the progress display:
// 5000000000 is too large for divisor 1, and 10 makes it 500000000, so 10 is returned.
int32 FFileArchive::stepDivisor (int64 total)
{
	int32 divisor = 1;
	while (total / divisor > 2147483647LL)
		divisor *= 10;
	return divisor;
}

FFileArchiveNode* FFileArchive::findNode (FPath* archivePath)
{
	if (!root || !archivePath)
		return nullptr;
	// A path without pieces yields the root. Removed nodes are found as well, so callers have to
	// test kNodeRemoved where it matters.
	FFileArchiveNode* node = root;
	for (const auto& piece : splitPath (fullText (archivePath)))
	{
		FFileArchiveNode* child = findChild (node, piece);
		if (!child)
		{
			// The spelling as given is tried first, so names that really have outer blanks stay
			// reachable.
			std::u16string trim = trimmed (piece);
			if (trim != piece)
				child = findChild (node, trim);
		}
		if (!child)
			return nullptr;
		node = child;
	}
	return node;
}

// Makes the folders missing on the way and then, for a file path, a new file node without looking
// for an existing one; callers try findNode() first to avoid a duplicate.
FFileArchiveNode* FFileArchive::addNode (FPath* archivePath)
{
	if (!root)
		root = newNode (true);
	if (!root || !archivePath)
		return nullptr;
	std::u16string folderText;
	if (archivePath->isFolder ())
		folderText = fullText (archivePath);
	else
	{
		const char16* t = archivePath->getFolder ().text16 ();
		folderText = t ? t : u"";
	}
	FFileArchiveNode* current = root;
	for (const auto& piece : splitPath (folderText))
	{
		FFileArchiveNode* child = current->findChildFolder (piece.c_str ());
		if (!child)
		{
			child = newNode (true);
			if (!child)
				return nullptr;
			child->setName (piece.c_str ());
			current->addChild (child);
			// The parent's list keeps the node alive after this release, so child stays usable.
			child->release ();
		}
		current = child;
	}
	if (archivePath->getType () == FPath::kFile)
	{
		FFileArchiveNode* file = newNode (false);
		if (!file)
			return nullptr;
		file->setName (archivePath->getName ().text16 ());
		current->addChild (file);
		file->release ();
		return file;
	}
	return current;
}

FNPath* FFileArchive::getCacheFolder ()
{
	if (cacheFolder)
		return cacheFolder;
	// Entries being written wait in a folder of the user's own (the program's
	// application data), never in a shared temporary folder where others can
	// plant names; where no program set one, in the user's own local
	// application data, whose folders are the user's alone.
	String dataFolder;
	getApplicationDataFolder ().getFullPath (dataFolder);
	char16 known[MAX_PATH] = {};
	if (dataFolder.isEmpty () && SHGetSpecialFolderPathW (nullptr, asWCHAR (known), CSIDL_LOCAL_APPDATA, TRUE) &&
	    known[0])
	{
		FNPath cacheRoot (u"~Cache", FNPath (known, FPath::kFolder), FPath::kFolder);
		if (nativeFileSystem && !nativeFileSystem->folderExists (&cacheRoot))
			nativeFileSystem->createFolder (&cacheRoot);
		cacheFolder = new FNPath (u"File Archive", cacheRoot, FPath::kFolder);
	}
	else
		cacheFolder = new FNPath (u"File Archive", FNPath::kApplicationDataFolder, FPath::kFolder, u"~Cache", true);
	if (path)
	{
		String name (path->getName ());
		if (keepsCache ())
		{
			String full;
			path->getFullPath (full);
			char prefix[16];
			// Lets archives of the same name in different folders have different caches, short of
			// a hash collision. The remainder runs from 0 to 65534, so four hex digits suffice: a
			// hash of 65545 leaves 10 and gives (000A).
			snprintf (prefix, sizeof prefix, "(%04X)", unsigned (String::hash (full.text16 (), 0xFFFFFFFFu) % 65535));
			String prefixed (prefix);
			prefixed.append (name);
			name = prefixed;
		}
		cacheFolder->setName (name.text16 ());
	}
	// The name is made legal first, so that makeUnique() works on the final one. A kept cache
	// skips that second step, because its name must come out the same next time.
	cacheFolder->makeLegal (0);
	if (!keepsCache ())
		cacheFolder->makeUnique ();
	return cacheFolder;
}

// Answers the native file behind an entry, with a reference the caller releases: the node's source
// if it has one, otherwise a path in the cache folder that repeats the archive path. Missing
// folders on the way are created, the file itself is not.
FNPath* FFileArchive::cachePathFor (FPath* archivePath, FFileArchiveNode* node)
{
	if (node && node->getSource ())
	{
		FPath* source = node->getSource ();
		if (!source->isKindOf ("FNPath"))
			return nullptr;
		source->addRef ();
		return static_cast<FNPath*> (source);
	}
	if (!archivePath || !nativeFileSystem)
		return nullptr;
	auto pieces = splitPath (fullText (archivePath));
	if (pieces.empty ())
		return nullptr;
	// Names come from the archive file: none may lead out of the cache folder.
	for (const auto& piece : pieces)
		if (!isSafeArchiveName (piece.c_str ()))
			return nullptr;
	FNPath* folder = getCacheFolder ();
	auto* result = static_cast<FNPath*> (folder->clone ());
	if (!nativeFileSystem->folderExists (result))
		nativeFileSystem->createFolder (result);
	for (size_t i = 0; i < pieces.size (); i++)
	{
		bool last = i + 1 == pieces.size ();
		bool file = last && archivePath->getType () == FPath::kFile;
		result->descend (pieces[i].c_str (), file ? FPath::kFile : FPath::kFolder);
		if (!file && !nativeFileSystem->folderExists (result))
			nativeFileSystem->createFolder (result);
	}
	// A path of 260 characters is the longest that passes; folders already made stay behind.
	if (fullText (result).size () >= 261)
	{
		result->release ();
		return nullptr;
	}
	return result;
}

FStream* FFileArchive::createFile (FPath* archivePath, int32 mode, int32* systemError)
{
	if (!archivePath || archivePath->getType () != FPath::kFile)
		return nullptr;
	FFileArchiveNode* node = findNode (archivePath);
	if (!node)
		node = addNode (archivePath);
	if (!node)
		return nullptr;
	// For a node with a source this is the source file itself, so writing goes there and not into
	// the cache folder.
	FNPath* cache = cachePathFor (archivePath, node);
	if (!cache)
		return nullptr;
	node->setFlag (FFileArchiveNode::kNodeChanged, true);
	FStream* result = nativeFileSystem->createFile (cache, mode, systemError);
	cache->release ();
	return result;
}

FStream* FFileArchive::openStream (FPath* archivePath, int32 mode, int32* systemError)
{
	if (!archivePath || archivePath->getType () != FPath::kFile || !stream)
		return nullptr;
	FFileArchiveNode* node = findNode (archivePath);
	if (!node)
	{
		// A kept cache may hold a file that the tree does not know. It is given a node flagged as
		// changed, so later calls find it there.
		if (!keepsCache ())
			return nullptr;
		FNPath* cache = cachePathFor (archivePath, nullptr);
		if (!cache)
			return nullptr;
		FStream* result = nullptr;
		if (nativeFileSystem->exists (cache))
		{
			node = addNode (archivePath);
			if (node)
			{
				node->setFlag (FFileArchiveNode::kNodeChanged, true);
				result = nativeFileSystem->openStream (cache, mode, systemError);
			}
		}
		cache->release ();
		return result;
	}
	if (node->hasFlag (FFileArchiveNode::kNodeRemoved))
		return nullptr;
	// The first opening for writing copies the entry out of the archive. The flag follows the
	// copy, because the copy reads through this archive and a flagged entry would be looked for in
	// the cache. The node's own path is used, since the caller's may differ in case or outer
	// blanks.
	if ((mode & kOpenWrite) && !node->hasFlag (FFileArchiveNode::kNodeChanged))
	{
		FPath entryPath;
		node->getPath (entryPath);
		FNPath* cache = cachePathFor (&entryPath, node);
		if (cache)
		{
			if (copyFileBetween (this, &entryPath, nativeFileSystem, cache, nullptr, true, systemError))
			{
				node->setFlag (FFileArchiveNode::kNodeChanged, true);
				FStream* result = nativeFileSystem->openStream (cache, mode, systemError);
				cache->release ();
				return result;
			}
			cache->release ();
		}
	}
	if (node->hasFlag (FFileArchiveNode::kNodeChanged))
	{
		FNPath* cache = cachePathFor (archivePath, node);
		if (!cache)
			return nullptr;
		// A source can be a file outside the cache, so it is opened in a way that lets others read
		// it meanwhile.
		int32 nativeMode = node->hasSource () ? (mode | kOpenShareRead) : mode;
		FStream* result = nativeFileSystem->openStream (cache, nativeMode, systemError);
		cache->release ();
		return result;
	}
	// An unchanged entry of size 0 gives no stream, so null does not prove that the entry is
	// missing.
	if (node->isFolder () || node->getOffset () < 0 || node->getSize () <= 0)
		return nullptr;
	return openEntryStream (node);
}

bool FFileArchive::closeStream (FStream* entryStream)
{
	return nativeFileSystem ? nativeFileSystem->closeStream (entryStream) : false;
}

bool FFileArchive::deleteFile (FPath* archivePath)
{
	FFileArchiveNode* node = findNode (archivePath);
	if (!node)
		return false;
	// Only a file in the cache is deleted; a source is left on disk.
	if (node->hasFlag (FFileArchiveNode::kNodeChanged) && !node->hasSource ())
	{
		if (FNPath* cache = cachePathFor (archivePath, node))
		{
			nativeFileSystem->deleteFile (cache);
			cache->release ();
		}
	}
	node->setFlag (FFileArchiveNode::kNodeRemoved, true);
	return true;
}

bool FFileArchive::exists (FPath* archivePath)
{
	FFileArchiveNode* node = findNode (archivePath);
	return node && !node->hasFlag (FFileArchiveNode::kNodeRemoved);
}

bool FFileArchive::rename (FPath* archivePath, const char16* newName)
{
	FFileArchiveNode* node = findNode (archivePath);
	// The new name may later become a file name in the cache or on extraction, so it has to pass
	// the same test.
	if (!node || node->hasFlag (FFileArchiveNode::kNodeRemoved) || !isSafeArchiveName (newName))
		return false;
	node->setName (newName);
	return true;
}

bool FFileArchive::getFileTimes (FPath* archivePath, CmTime& modified, CmTime& created)
{
	FFileArchiveNode* node = findNode (archivePath);
	if (!node)
		return false;
	if (node->hasFlag (FFileArchiveNode::kNodeChanged))
	{
		FNPath* cache = cachePathFor (archivePath, node);
		bool result = cache && nativeFileSystem->getFileTimes (cache, modified, created);
		if (cache)
			cache->release ();
		return result;
	}
	// An unchanged entry reports the times of the archive file; an archive built on a stream has
	// none to give.
	return path && nativeFileSystem->getFileTimes (path, modified, created);
}

int64 FFileArchive::getSize (FStream* entryStream)
{
	if (!entryStream)
		return 0;
	// Changed entries open as native file streams, unchanged ones as proxies, whose window length
	// is the entry's size.
	if (entryStream->isKindOf ("FFileStream"))
		return nativeFileSystem->getSize (entryStream);
	if (entryStream->isKindOf ("FStreamProxy"))
		return static_cast<FStreamProxy*> (entryStream)->getWindowSize ();
	return 0;
}

int64 FFileArchive::getFileSize (FPath* archivePath)
{
	FFileArchiveNode* node = findNode (archivePath);
	if (!node)
		return 0;
	if (node->hasFlag (FFileArchiveNode::kNodeChanged))
	{
		FNPath* cache = cachePathFor (archivePath, node);
		int64 size = cache ? nativeFileSystem->getFileSize (cache) : 0;
		if (cache)
			cache->release ();
		return size;
	}
	return node->isFolder () ? 0 : node->getSize ();
}

FFileIterator* FFileArchive::createIterator (FPath* folder, int32)
{
	if (!exists (folder))
		return nullptr;
	return new FFileArchiveIterator (this, folder);
}

bool FFileArchive::createFromFolder (FPath*, int32, ProgressReporter*, const FUID*)
{
	return false;
}

bool FFileArchive::open ()
{
	if (!path)
		return stream != nullptr;
	// Opening again starts over, since close() also drops the nodes and the tree.
	if (stream)
		close ();
	FStream* native = nativeFileSystem ? nativeFileSystem->openStream (path, kOpenRead | kOpenShareRead, nullptr) : nullptr;
	if (native && isBuffered ())
	{
		stream = new FBufferedStream (native, 4096, false, nullptr);
		// The buffer holds the native stream by now, so the reference from openStream() is given
		// up.
		native->release ();
	}
	else
		stream = native;
	return stream != nullptr;
}

bool FFileArchive::save (int32, ProgressReporter*, FPath*)
{
	return false;
}

bool FFileArchive::close ()
{
	// A stream passed in by the caller is left alone, so such an archive still answers true to
	// isOpen() afterwards.
	if (path && stream)
	{
		nativeFileSystem->closeStream (stream);
		stream = nullptr;
	}
	if (root)
		root->release ();
	root = nullptr;
	if (tree)
		tree->release ();
	tree = nullptr;
	return true;
}

GTree* FFileArchive::getTree ()
{
	if (!tree && root)
		tree = new GTree (u"", root, 4);
	return tree;
}

namespace {

void dumpNode (FConsole* console, FFileArchiveNode* node, int32 depth)
{
	for (int32 i = 0; i < depth; i++)
		console->print (u"\t");
	String name;
	node->getName (name);
	if (node->isFolder ())
	{
		console->print (u"<%s>\n", name.isEmpty () ? u"root" : name.text16 ());
		for (CmILink* link = node->getChildren ().getFirst (); link; link = link->getNext ())
			dumpNode (console, static_cast<FFileArchiveNode*> (link), depth + 1);
	}
	else
		console->print (u"\"%s\" size = %I64d Bytes, offset = %I64d\n", name.text16 (), node->getSize (),
		                node->getOffset ());
}

}  // namespace

void FFileArchive::dump (FConsole* console)
{
	if (console && root)
		dumpNode (console, root, 0);
}

bool FFileArchive::isOpen ()
{
	return stream != nullptr;
}

// Looks beside the archive for a folder that has its name without the extension, such as
// D:\Kits\Rock for D:\Kits\Rock.bin, and makes each file found there the source of the entry with
// the same relative path. Files without an entry are skipped unless addMissing is set. True means
// that the folder exists, even if nothing in it matched.
bool FFileArchive::attachOverlayFolder (bool addMissing)
{
	if (!path || !nativeFileSystem)
		return false;
	String full;
	path->getFullPath (full);
	FNPath overlay (full.text16 (), FPath::kFile);
	String stem;
	path->getNameWithoutExtension (stem, false);
	if (!overlay.ascend ())
		return false;
	overlay.descend (stem.text16 (), FPath::kFolder);
	if (!nativeFileSystem->folderExists (&overlay))
		return false;
	std::u16string prefix = fullText (&overlay);
	FolderWalker walker (&overlay);
	while (FPath* found = walker.next ())
	{
		if (found->getType () != FPath::kFile)
			continue;
		std::u16string text = fullText (found);
		if (text.compare (0, prefix.size (), prefix) != 0)
			continue;
		FPath archivePath (text.substr (prefix.size ()).c_str (), FPath::kFile);
		FFileArchiveNode* node = findNode (&archivePath);
		if (!node && addMissing)
			node = addNode (&archivePath);
		if (!node)
			continue;
		node->setFlag (FFileArchiveNode::kNodeChanged, true);
		FPath* source = found->clone ();
		node->setSource (source);
		source->release ();
	}
	return true;
}

bool FFileArchive::extractFile (FPath* archivePath, FPath* folder, ProgressReporter* progress)
{
	if (!folder || !folder->isKindOf ("FNPath") || !archivePath || archivePath->getType () != FPath::kFile)
		return false;
	// Only the last name is used, so the entry lands directly in folder whatever its depth in the
	// archive.
	const char16* leaf = archivePath->getName ().text16 ();
	if (!isSafeArchiveName (leaf))
		return false;
	FNPath destination (leaf, *static_cast<FNPath*> (folder), FPath::kFile);
	return copyFileBetween (this, archivePath, nativeFileSystem, &destination, progress, true, nullptr) != nullptr;
}

bool FFileArchive::extractFolder (FPath* archivePath, FPath* folder, ProgressReporter* progress)
{
	if (!folder || !folder->isKindOf ("FNPath") || !archivePath || !archivePath->isFolder ())
		return false;
	FFileArchiveNode* node = findNode (archivePath);
	if (!node)
		return false;
	TRefHolder<FNPath> target (static_cast<FNPath*> (folder->clone ()), false);
	const char16* leaf = archivePath->getName ().text16 ();
	// The root has an empty name, so its contents go straight into folder without a level of their
	// own.
	if (leaf && leaf[0])
	{
		if (!isSafeArchiveName (leaf))
			return false;
		target->descend (leaf, FPath::kFolder);
		if (!nativeFileSystem->folderExists (target) && !nativeFileSystem->createFolder (target))
			return false;
	}
	bool cancel = false;
	if (progress)
	{
		int64 total = 0;
		node->countEntries (false, true, &total);
		int32 divisor = stepDivisor (total);
		progress->setScale (divisor);
		progress->setCancelFlag (&cancel);
		progress->setText (u"");
		progress->setMinimum (0);
		progress->setMaximum (int32 (total / divisor));
		progress->setValue (0);
		progress->begin ();
	}
	bool result = extractNode (node, target, progress, &cancel);
	if (progress)
	{
		progress->end ();
		// The flag is a local variable, so the reporter must forget its address before this method
		// returns.
		progress->setCancelFlag (nullptr);
	}
	return result;
}

// Copies the children depth first. Cancelling answers true, so false is left for real failures: a
// refused name, a folder that cannot be made or a copy that fails. What was written before stays
// on disk.
bool FFileArchive::extractNode (FFileArchiveNode* folder, FNPath* nativeFolder, ProgressReporter* progress, bool* cancel)
{
	for (CmILink* link = folder->getChildren ().getFirst (); link; link = link->getNext ())
	{
		if (cancel && *cancel)
			return true;
		if (progress && progress->isCancelled ())
			return true;
		auto* child = static_cast<FFileArchiveNode*> (link);
		if (child->hasFlag (FFileArchiveNode::kNodeRemoved))
			continue;
		String name;
		child->getName (name);
		if (!isSafeArchiveName (name.text16 ()))
			return false;
		if (child->isFolder ())
		{
			FNPath sub (name.text16 (), *nativeFolder, FPath::kFolder);
			if (!nativeFileSystem->folderExists (&sub) && !nativeFileSystem->createFolder (&sub))
				return false;
			if (!extractNode (child, &sub, progress, cancel))
				return false;
			continue;
		}
		FPath entryPath;
		child->getPath (entryPath);
		bool done;
		if (progress)
		{
			progress->setText (name.text16 ());
			OffsetProgressReporter nested (progress);
			done = extractFile (&entryPath, nativeFolder, &nested);
		}
		else
			done = extractFile (&entryPath, nativeFolder, nullptr);
		if (!done)
			return (cancel && *cancel) || (progress && progress->isCancelled ());
	}
	return true;
}

bool FFileArchive::extractAll (FPath* folder, ProgressReporter* progress)
{
	FPath rootPath (u"", u"\\", FPath::kFolder);
	return extractFolder (&rootPath, folder, progress);
}

bool FFileArchive::setEntrySource (FPath* archivePath, FPath* source)
{
	if (!archivePath || archivePath->getType () != FPath::kFile)
		return false;
	FFileArchiveNode* node = findNode (archivePath);
	if (!node)
		node = addNode (archivePath);
	if (!node)
		return false;
	node->setFlag (FFileArchiveNode::kNodeChanged, true);
	node->setSource (source);
	return true;
}

// Makes nothing here, so addNode() answers null for a missing entry unless a derived class
// supplies nodes.
FFileArchiveNode* FFileArchive::newNode (bool)
{
	return nullptr;
}

// With a native stream of its own, an entry does not share a read position with the others. When
// the archive file cannot be opened again, the shared stream serves instead.
FStream* FFileArchive::openEntryStream (FFileArchiveNode* node)
{
	if (ownsEntryHandles () && path)
	{
		FStream* native = nativeFileSystem->openStream (path, kOpenRead | kOpenShareRead, nullptr);
		if (native)
			return new FFileArchiveSubStream (this, native, node->getOffset (), node->getSize ());
	}
	return new FStreamProxy (stream, node->getOffset (), node->getSize ());
}

void FFileArchive::getDisplayName (String& name)
{
	if (path)
		name = path->getName ();
	else
		name = u"";
}

// --- FFileArchiveSubStream

FFileArchiveSubStream::FFileArchiveSubStream (FFileArchive* archive, FStream* nativeStream, int64 start, int64 size)
: FStreamProxy (nativeStream, start, size), archive (archive)
{
}

FFileArchiveSubStream::~FFileArchiveSubStream ()
{
	// The native stream was opened for this entry alone and ends with it. Clearing parent keeps
	// the base class from dealing with it again.
	if (parent && nativeFileSystem)
		nativeFileSystem->closeStream (parent);
	parent = nullptr;
}

// --- FFileArchiveIterator

FFileArchiveIterator::FFileArchiveIterator (FFileArchive* archive, FPath* folderPath)
: FFileIterator (nullptr), folder (archive->findNode (folderPath)), link (nullptr), started (false), entry (new FPath)
{
	// The reference keeps the folder node alive even if the archive is closed during the walk.
	if (folder)
		folder->addRef ();
}

FFileArchiveIterator::~FFileArchiveIterator ()
{
	if (folder)
		folder->release ();
	entry->release ();
}

FPath* FFileArchiveIterator::current ()
{
	if (!link)
		return nullptr;
	// The same path object is refilled each time, so a caller that needs a result beyond the next
	// step must clone it.
	link->getPath (*entry);
	return entry;
}

FPath* FFileArchiveIterator::next ()
{
	if (!folder)
		return nullptr;
	// Before the first child and after the last one link is null; started tells the two apart, so
	// the end stays the end until reset().
	CmILink* following = started ? (link ? link->getNext () : nullptr) : folder->getChildren ().getFirst ();
	started = true;
	link = static_cast<FFileArchiveNode*> (following);
	return current ();
}

void FFileArchiveIterator::reset ()
{
	link = nullptr;
	started = false;
}

namespace {
// One switch for all archives of the process; being atomic, it can be changed from several threads
// without a lock.
std::atomic<bool> showArchiveErrors {true};
} // namespace

void FFileArchive::setShowErrors (bool state)
{
	showArchiveErrors = state;
}

bool FFileArchive::getShowErrors ()
{
	return showArchiveErrors;
}
