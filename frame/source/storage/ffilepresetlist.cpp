/*
 * Presents a native folder as a preset list: files of the preset type become presets and
 * subfolders become nested lists. The folder is read once, on the first call that needs its items,
 * so methods taking an index or a name scan before they look anything up. Preset objects are not
 * kept from the scan but read from their XML file on request. Adding, renaming and removing change
 * the disk first and the items only after that succeeded.
 */
#include "storage/ffilepresetlist.h"

#include "base/fattributes.h"
#include "base/fattrxml.h"
#include "base/fclassregistry.h"
#include "storage/fattrfile.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fpresetpool.h"

#include <windows.h>

#include <algorithm>
#include <new>
#include <vector>

namespace {

FUnknown* createFileList ()
{
	return static_cast<FObject*> (new (std::nothrow) FFilePresetList);
}

// The preset's file; null for a preset without one.
FNPath* fileOf (FPreset* preset)
{
	return preset ? FNPath::cast (preset->getPresetObject ()) : nullptr;
}

// A copy of a listed entry, which belongs to the iterator.
FNPath* copyEntry (FPath* entry)
{
	// The holder drops the converted path at the end; the copy returned carries its own reference,
	// which the caller must hand on or release.
	TRefHolder<FNPath> native (FNFileSystem::toNativePath (entry), false);
	return native ? new (std::nothrow) FNPath (*native) : nullptr;
}

} // namespace

MetaClass FFilePresetList::metaClass ("FFilePresetList", &createFileList, nullptr, &FPresetList::metaClass);

// Without a folder there is nothing to read, so the list counts as scanned from the start.
FFilePresetList::FFilePresetList () : folder (nullptr), pool (nullptr), scanned (true) {}

// Takes over the caller's reference to folderPath. Without a title the folder name serves, with
// spaces replaced: "My Sounds" becomes "My_Sounds".
FFilePresetList::FFilePresetList (FNPath* folderPath, const char8* listTitle)
: folder (folderPath), pool (nullptr), scanned (false)
{
	if (folder)
	{
		ID.assign (folder->getName ());
		name.assign (ID);
	}
	if (listTitle)
		title.assign (listTitle);
	else
	{
		title.assign (ID);
		title.replaceChars (u" ", u'_');
	}
}

// The copy shares the folder path under a reference of its own but belongs to no pool, so its
// destructor does not unregister it from the original's pool.
FFilePresetList::FFilePresetList (const FFilePresetList& other)
: FPresetList (other), folder (other.folder), pool (nullptr), scanned (other.scanned), title (other.title)
{
	if (folder)
		folder->addRef ();
}

FFilePresetList::~FFilePresetList ()
{
	if (pool)
		pool->removeFileList (this);
	if (folder)
		folder->release ();
}

CmObject* FFilePresetList::clone ()
{
	return new (std::nothrow) FFilePresetList (*this);
}

// A title "My_Sounds" gives "My_SoundsPreset". Reading and writing both take the root name from
// here, so the two stay in step.
void FFilePresetList::getRootName (String& out) const
{
	out.assign (title);
	out.append ("Preset");
}

void FFilePresetList::scanFolder ()
{
	if (scanned)
		return;
	// Set before any work, so a missing folder or file system is not tried again on later calls.
	scanned = true;
	if (!folder || !nativeFileSystem)
		return;
	TRefHolder<FFileIterator> iterator (nativeFileSystem->createIterator (folder, 0), false);
	while (iterator)
	{
		FPath* entry = iterator->next ();
		if (!entry)
			break;
		if (isSaveTemporary (entry))
			continue;
		if (entry->isFolder ())
		{
			if (FNPath* subFolder = copyEntry (entry))
			{
				// The sub-list takes the subFolder reference and scans itself when first asked, so
				// a deep tree is read level by level. It gets this list's title, and with it the
				// same root name.
				auto* list = new (std::nothrow) FFilePresetList (subFolder, title.text8 ());
				if (list)
					addItem (list);
				else
					subFolder->release ();
			}
		}
		else if (entry->isFile () && entry->getFileType () == FPresetPool::getPresetFileType ())
		{
			String presetName;
			entry->getNameWithoutExtension (presetName, true);
			if (FNPath* file = copyEntry (entry))
			{
				auto* preset = new (std::nothrow) FPreset (file, presetName);
				if (preset)
					addItem (preset);
				else
					file->release ();
			}
		}
	}
	sortItems ();
}

void FFilePresetList::sortItems ()
{
	std::vector<FPresetItem*> sorted;
	for (int32 i = 0; i < items.getCount (); i++)
		sorted.push_back (static_cast<FPresetItem*> (items.at (i)));
	// Presets in name order (their compare), sub-lists behind them by name.
	std::stable_sort (sorted.begin (), sorted.end (), [] (FPresetItem* a, FPresetItem* b) {
		if (a->isList () != b->isList ())
			return b->isList ();
		if (!a->isList ())
			return a->compare (b) < 0;
		return a->getName ().compare (b->getName (), kCaseSensitive) < 0;
	});
	// With ownership off, removeAll lets go of the items without releasing them; the raw pointers
	// in sorted would otherwise dangle. Ownership returns once all are back in the list.
	items.ownership = 0;
	items.removeAll ();
	for (FPresetItem* item : sorted)
		items.add (item);
	items.ownership = 1;
}

// With refusePaths, "a/b" fails; without it the text goes on to makeValidName to be turned into a
// usable name. Success also implies that nativeFileSystem is set.
bool FFilePresetList::makeFileName (const String& text, String& out, bool refusePaths)
{
	// A new name that is a path (separators, a drive, "..") is refused rather
	// than turned into some other file's name.
	if (text.isEmpty () || !nativeFileSystem)
		return false;
	if (refusePaths && (text.findNext (0, u'\\') >= 0 || text.findNext (0, u'/') >= 0 || text.findNext (0, u':') >= 0))
		return false;
	out.assign (text);
	nativeFileSystem->makeValidName (out, 0, true);
	return !out.isEmpty () && out != ConstString (u".") && out != ConstString (u"..");
}

const char16* FFilePresetList::getPresetName (int32 index)
{
	scanFolder ();
	return FPresetList::getPresetName (index);
}

// Null when the preset has no file, or the file cannot be opened or read. The XML context ends
// with its block, before the stream under it is closed.
CmObject* FFilePresetList::getPresetObject (int32 index)
{
	scanFolder ();
	FNPath* file = fileOf (getPreset (index));
	if (!file || !nativeFileSystem)
		return nullptr;
	FStream* stream = nativeFileSystem->openStream (file, kOpenRead | kOpenShareRead, nullptr);
	if (!stream)
		return nullptr;
	TRefHolder<FAttributes> tree (new (std::nothrow) FAttributes, false);
	bool read = false;
	if (tree)
	{
		String rootName;
		getRootName (rootName);
		FAttrXmlContext context (stream, false);
		read = context.read (rootName.text8 (), tree);
	}
	nativeFileSystem->closeStream (stream);
	return read ? tree->getObject ("Preset", CmObject::classID ()) : nullptr;
}

bool FFilePresetList::renamePreset (int32 index, const String& newName)
{
	scanFolder ();
	FPreset* preset = getPreset (index);
	FNPath* file = fileOf (preset);
	String validName;
	if (!file || !preset->isModifiable () || !makeFileName (newName, validName, true))
		return false;
	String fileName (validName);
	String extension;
	// The old extension is carried over: renaming "Bass.ext" to "Lead" asks for "Lead.ext".
	if (file->getExtension (extension))
	{
		fileName.append (u".");
		fileName.append (extension);
	}
	if (!nativeFileSystem->rename (file, fileName.text16 ()))
		return false;
	// The name a new reading of the folder would show.
	preset->setName (validName);
	return true;
}

bool FFilePresetList::isPresetModifiable (int32 index)
{
	scanFolder ();
	return FPresetList::isPresetModifiable (index);
}

bool FFilePresetList::isPresetRenamed (int32 index)
{
	scanFolder ();
	return FPresetList::isPresetRenamed (index);
}

FPreset* FFilePresetList::markPresetUnrenamed (int32 index)
{
	scanFolder ();
	return FPresetList::markPresetUnrenamed (index);
}

// Returns the preset's index after sorting, or -1; the requested index is ignored because name
// order decides. An invalid name, an existing file or a failed write is reported through
// failedFileName and failedFileError.
int32 FFilePresetList::addPreset (CmObject* object, const String& presetName, bool modifiable, int32 /*index*/)
{
	// The caller's reference is used up on every path.
	TRefHolder<CmObject> held (object, false);
	failedFileName.assign (u"");
	failedFileError = 0;
	String validName;
	if (!folder || !makeFileName (presetName, validName, false))
	{
		failedFileName.assign (presetName);
		failedFileError = ERROR_INVALID_NAME;
		return -1;
	}
	auto* path = new (std::nothrow) FNPath (validName.text16 (), *folder, FPath::kFile);
	if (!path)
		return -1;
	TRefHolder<FNPath> pathHolder (path, false);
	path->setFileType (FPresetPool::getPresetFileType ());
	path->appendExtension (false);
	auto fail = [&] (int32 error) {
		failedFileName.assign (path->getName ());
		failedFileName.makeWide ();
		failedFileError = error;
		return -1;
	};
	// Never overwritten: the caller removes the old preset first.
	if (nativeFileSystem->exists (path))
		return fail (ERROR_FILE_EXISTS);

	// Must come before the new file is in place: a later first scan would find that file and list
	// the preset a second time beside the one added below.
	scanFolder ();
	// Written beside and then put in place only where no file is: a preset
	// that appears meanwhile is not overwritten, and no half preset ever shows.
	FNPath temporary;
	int32 error = 0;
	FStream* stream = createFileBeside (*path, temporary, &error);
	if (!stream)
		return fail (error);
	bool written = false;
	TRefHolder<FAttributes> tree (new (std::nothrow) FAttributes, false);
	if (tree)
	{
		tree->setInt64 ("Can Modify", modifiable ? 1 : 0);
		if (object)
			tree->setObject ("Preset", object, false);
		String rootName;
		getRootName (rootName);
		FAttrXmlContext context (stream, true);
		written = writeAttributesXml (context, rootName.text8 (), tree);
	}
	// Called even when nothing was written, since it is also what finishes with the stream and the
	// temporary file.
	if (!placeWrittenFile (stream, temporary, *path, written, &error))
		return fail (error);

	String fileName;
	path->getNameWithoutExtension (fileName, true);
	// detach passes the path's reference to the preset, so the name is taken from the path
	// beforehand.
	auto* preset = new (std::nothrow) FPreset (pathHolder.detach (), fileName);
	if (!preset)
		return -1;
	preset->setPresetFlags (modifiable ? uint32 (FPreset::kModifiable) : 0u);
	if (!addItem (preset))
		return -1;
	sortItems ();
	// Looked up only now, because sorting may have moved the preset from the end.
	return indexOfPreset (preset);
}

bool FFilePresetList::removePreset (int32 index)
{
	scanFolder ();
	FPreset* preset = getPreset (index);
	FNPath* file = fileOf (preset);
	// The file goes first; if it cannot be deleted, the preset stays listed.
	if (!file || !preset->isModifiable () || !nativeFileSystem->deleteFile (file))
		return false;
	return items.remove (preset);
}

bool FFilePresetList::collectObjects (CmContainer* /*container*/)
{
	return false;
}

void FFilePresetList::retain ()
{
	addRef ();
}

void FFilePresetList::releaseList ()
{
	// On the last reference the list leaves the pool while it is still whole. Clearing pool keeps
	// the destructor from unregistering it again.
	if (getRefCount () == 1 && pool)
	{
		pool->removeFileList (this);
		pool = nullptr;
	}
	release ();
}

int32 FFilePresetList::countSubLists ()
{
	scanFolder ();
	return FPresetList::countSubLists ();
}

FPresetList* FFilePresetList::getSubList (int32 index)
{
	scanFolder ();
	return FPresetList::getSubList (index);
}

FPresetList* FFilePresetList::findSubList (const String& listName)
{
	scanFolder ();
	return FPresetList::findSubList (listName);
}

FPresetList* FFilePresetList::addSubList (const String& listName)
{
	scanFolder ();
	String validName;
	if (!folder || !makeFileName (listName, validName, false))
		return nullptr;
	auto* subFolder = new (std::nothrow) FNPath (validName.text16 (), *folder, FPath::kFolder);
	if (!subFolder)
		return nullptr;
	// The new list takes over subFolder, so it is released here only when no list was made.
	auto* list = new (std::nothrow) FFilePresetList (subFolder, nullptr);
	if (!list)
	{
		subFolder->release ();
		return nullptr;
	}
	return addItem (list) ? list : nullptr;
}

int32 FFilePresetList::getStorageKind ()
{
	return 2;
}

// Scans first, so the count covers the folder's presets even when nothing has asked for them yet.
int32 FFilePresetList::countPresetsRead ()
{
	scanFolder ();
	return countPresets (false);
}
