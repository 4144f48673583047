#include "storage/fpresetpool.h"

#include "base/fattributes.h"
#include "base/fattrxml.h"
#include "base/fclassregistry.h"
#include "base/fsingleton.h"
#include "collect/cmarchive.h"
#include "storage/fattrfile.h"
#include "storage/fdefaultpool.h"
#include "storage/ffilepresetlist.h"
#include "storage/ffiletype.h"
#include "storage/fnfileiterator.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fpreset.h"

#include <windows.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr const char16* kPresetFolderName = u"Presets";
constexpr const char16* kPoolFileName = u"RAMPresets.xml";
constexpr const char16* kPoolSafetyCopyName = u"RAMPresets_old.xml";
constexpr const char16* kOldBinaryFileName = u"Presets2.bin";
constexpr const char16* kOwnListExtension = u".pxml";
// Not "*.pxml": a safety copy left behind must never be merged on load.
constexpr const char16* kOwnListSafetySuffix = u".pxml_old";
constexpr const char8* kDocumentRoot = "Presets";
constexpr const char8* kPoolRoot = "Pool";
constexpr const char8* kListRoot = "PresetList";

FUnknown* createPool ()
{
	return static_cast<FObject*> (new (std::nothrow) FPresetPool);
}

// Made on the first registration, freed with the process-wide pool.
std::vector<FPresetPool::LoadedCallback>* loadedCallbacks = nullptr;

// "Presets2.bin" comes from outside the process: lists and presets by name
// (also the older aliases, which have no base chain); a preset's object may
// be of any framework class.
const char8* const kBinaryClassNames[] = {"FPresetList", "FPresetListOwnFile", "PPresetList", "FPreset", "PPreset",
                                          nullptr};
const char8* const kBinaryKindNames[] = {"CmObject", nullptr};
const CmClassAllowList kBinaryAllowList (kBinaryClassNames, kBinaryKindNames);

void presetLoadHandler ()
{
	if (FPresetPool* pool = FPresetPool::instance ())
		pool->loadPresets ();
}

void presetSaveHandler ()
{
	if (FPresetPool* pool = FPresetPool::instance ())
		pool->savePresets ();
}

bool registerHandlers ()
{
	FDefaultPool::addLoadHandler (&presetLoadHandler);
	FDefaultPool::addSaveHandler (&presetSaveHandler);
	return true;
}

// A folder's content, all levels, into another folder (made when missing).
// A link to a folder is left out: it may lead anywhere, the home folder or
// a folder above, and its target is no part of the presets.
bool copyFolderContent (FNPath& source, FNPath& destination)
{
	if (!nativeFileSystem->createFolder (&destination))
		return false;
	TRefHolder<FFileIterator> iterator (nativeFileSystem->createIterator (&source, 0), false);
	if (!iterator)
		return false;
	FNFileIterator* listing = nullptr;
	if (iterator->isKindOf (FNFileIterator::classID (), true))
		listing = static_cast<FNFileIterator*> (iterator.get ());
	bool copied = true;
	while (FPath* entry = iterator->next ())
	{
		FNPath target (entry->getName ().text16 (), destination, entry->isFolder () ? FPath::kFolder : FPath::kFile);
		if (entry->isFolder ())
		{
			if (listing && (listing->getEntryAttributes () & FILE_ATTRIBUTE_REPARSE_POINT))
				continue;
			FNPath folder (entry->getName ().text16 (), source, FPath::kFolder);
			copied = copyFolderContent (folder, target) && copied;
		}
		else if (!copyFileBetween (nativeFileSystem, entry, nativeFileSystem, &target, nullptr, true, nullptr))
			copied = false;
	}
	return copied;
}

// A list ID or name as a file or folder name of the preset folder; false
// when nothing valid remains.
bool validFileName (const String& id, String& name)
{
	name.assign (id);
	nativeFileSystem->makeValidName (name, 0, true);
	if (name.isEmpty () || name == ConstString (u".") || name == ConstString (u".."))
		return false;
	return true;
}

// One root object in a root-objects document.
struct RootObjectDocument
{
	const char8* rootObjectName;
	CmObject* object;
};

bool writeRootObjectDocument (FStream* stream, void* data)
{
	auto* document = static_cast<RootObjectDocument*> (data);
	FAttrXmlContext context (stream, true);
	return context.addRoot (document->rootObjectName, document->object) && writeRootObjectsXml (context, kDocumentRoot);
}

// Writes folder\fileName in one safe save: the previous file stays whole
// until the new one replaces it. A safety copy folder\safetyName that an
// earlier move-aside save left goes once the new file stands.
bool writePoolFile (FNPath& folder, const char16* fileName, const char16* safetyName, const char8* rootObjectName,
                    CmObject* object)
{
	FNPath path (fileName, folder, FPath::kFile);
	FNPath temporary;
	FStream* stream = createFileBeside (path, temporary, nullptr, true);
	RootObjectDocument document {rootObjectName, object};
	bool written = stream && writeRootObjectDocument (stream, &document);
	if (!replaceWithWrittenFile (stream, temporary, path, written))
		return false;
	FNPath safetyCopy (safetyName, folder, FPath::kFile);
	if (nativeFileSystem->exists (&safetyCopy))
		nativeFileSystem->deleteFile (&safetyCopy);
	return true;
}

// Reads a root-objects document; false when the file does not open or is
// no such document. The context is handed to use when it is read.
template <class Use>
bool readRootObjectDocument (FPath* file, Use use)
{
	FStream* stream = nativeFileSystem->openStream (file, kOpenRead | kOpenShareRead, nullptr);
	if (!stream)
		return false;
	bool read;
	{
		FAttrXmlContext context (stream, false);
		read = context.readRootObjects (kDocumentRoot, nullptr, false);
		if (read)
			use (context);
	}
	nativeFileSystem->closeStream (stream);
	return read;
}

} // namespace

MetaClass FPresetPool::metaClass ("FPresetPool", &createPool, nullptr, &CmObject::metaClass);

static FFileType presetFileType (u"Zelmorith Preset File", u"TEXT", u"xml", u"xml", nullptr, nullptr);
static FFileType ownListFileType (u"Zelmorith Preset File", u"TEXT", u"pxml", u"pxml", nullptr, nullptr);

// Only the own-list type is entered: ".xml" keeps the XML file type of the
// attribute files, to which a preset file compares equal all the same.
static const bool fileTypesRegistered = [] () {
	registerFileType (&ownListFileType);
	return true;
}();

static const bool handlersRegistered = registerHandlers ();

// Built before the program starts.
static FPresetPool* const processWidePool = FPresetPool::instance ();

const CmClassAllowList& FPresetPool::getBinaryAllowList ()
{
	return kBinaryAllowList;
}

FFileType& FPresetPool::getPresetFileType ()
{
	return presetFileType;
}

FFileType& FPresetPool::getOwnListFileType ()
{
	return ownListFileType;
}

FPresetPool* FPresetPool::instance ()
{
	static FObject* pool = nullptr;
	return getSingletonInstance<FPresetPool> (pool, true);
}

FPresetPool::FPresetPool ()
{
	lists.ownership = 1;
	fileLists.ownership = 0;
}

FPresetPool::~FPresetPool ()
{
	// Folder lists still held by their users outlive the pool.
	while (CmObject* list = fileLists.removeFirst ())
		static_cast<FFilePresetList*> (list)->setPool (nullptr);
	lists.removeAll ();
	if (this == processWidePool)
	{
		delete loadedCallbacks;
		loadedCallbacks = nullptr;
	}
}

bool FPresetPool::readFromStream (CmObjectArchive& archive)
{
	CmLinkedList read;
	bool ok = read.readFromStream (archive);
	while (CmObject* object = read.removeFirst ())
	{
		if (object->isKindOf (FPresetList::classID ()))
		{
			auto* list = static_cast<FPresetList*> (object);
			list->moveItemsTo (getList (list->getID (), false));
		}
		object->release ();
	}
	return ok && archive.getError () == 0;
}

bool FPresetPool::storeAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	for (int32 i = 0; i < lists.getCount (); i++)
	{
		auto* list = static_cast<FPresetList*> (lists.at (i));
		if (list->getStorageKind () == 0)
			attributes->storeObjectToSubList ("Lists", list, false);
	}
	return true;
}

bool FPresetPool::restoreAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	attributes->rewindList ("Lists");
	while (FAttributes* tree = attributes->getNextFromSubList ("Lists"))
	{
		TRefHolder<FPresetList> list (new (std::nothrow) FPresetList, false);
		if (list && list->restoreAttributes (tree))
			if (FPresetList* target = getList (list->getID (), false))
				target->mergeList (list);
		tree->release ();
	}
	return true;
}

CmObject* FPresetPool::clone ()
{
	auto* copy = new (std::nothrow) FPresetPool;
	if (!copy)
		return nullptr;
	for (int32 i = 0; i < lists.getCount (); i++)
	{
		CmObject* list = lists.at (i);
		list->addRef ();
		if (!copy->lists.add (list))
			list->release ();
	}
	return copy;
}

FPresetList* FPresetPool::getList (const String& id, bool ownFile)
{
	for (int32 i = 0; i < lists.getCount (); i++)
	{
		auto* list = static_cast<FPresetList*> (lists.at (i));
		if (list->getID ().compare (id, kCaseSensitive) == 0)
			return list;
	}
	FPresetList* list = ownFile ? new (std::nothrow) FPresetListOwnFile (id) : new (std::nothrow) FPresetList (id);
	if (!list)
		return nullptr;
	if (!lists.add (list))
	{
		list->release ();
		return nullptr;
	}
	return list;
}

FPresetList* FPresetPool::getPresetList (const String& name, int32 kind, FNPath* folder)
{
	if (kind == 0 || kind == 1)
		return getList (name, kind == 1);

	// The name becomes a folder name inside "Presets".
	String leaf;
	if (!nativeFileSystem || !validFileName (name, leaf))
		return nullptr;
	for (int32 i = 0; i < fileLists.getCount (); i++)
	{
		auto* list = static_cast<FFilePresetList*> (fileLists.at (i));
		if (list->getID ().compare (leaf, kCaseSensitive) == 0)
		{
			list->retain ();
			return list;
		}
	}

	FNPath* path = folder ? new (std::nothrow) FNPath (kPresetFolderName, *folder, FPath::kFolder)
	                      : new (std::nothrow) FNPath (kPresetFolderName, FNPath::kApplicationDataFolder,
	                                                   FPath::kFolder, nullptr, false);
	if (!path)
		return nullptr;
	path->descend (leaf.text16 (), FPath::kFolder);
	auto* list = new (std::nothrow) FFilePresetList (path, nullptr);
	if (!list)
	{
		path->release ();
		return nullptr;
	}
	list->setPool (this);
	fileLists.add (list);
	return list;
}

bool FPresetPool::hasPresetList (const String& name, int32 kind)
{
	bool inPool = kind == 0 || kind == 1;
	// Folder lists are known by the folder name that getPresetList made.
	String id (name);
	if (!inPool && (!nativeFileSystem || !validFileName (name, id)))
		return false;
	CmLinkedList& where = inPool ? lists : fileLists;
	for (int32 i = 0; i < where.getCount (); i++)
		if (static_cast<FPresetList*> (where.at (i))->getID ().compare (id, kCaseSensitive) == 0)
			return true;
	return false;
}

void FPresetPool::addLoadedCallback (LoadedCallback callback)
{
	if (!callback)
		return;
	if (!loadedCallbacks)
	{
		loadedCallbacks = new (std::nothrow) std::vector<LoadedCallback>;
		if (loadedCallbacks)
			loadedCallbacks->reserve (5);
	}
	if (loadedCallbacks)
		loadedCallbacks->push_back (callback);
}

void FPresetPool::removeFileList (FFilePresetList* list)
{
	fileLists.removeIdentical (list);
}

void FPresetPool::loadPresets ()
{
	if (!nativeFileSystem)
		return;
	FNPath folder (kPresetFolderName, FNPath::kApplicationDataFolder, FPath::kFolder, nullptr, false);
	FNPath oldFolder (kPresetFolderName, FNPath::kApplicationFolder, FPath::kFolder, nullptr, false);
	bool hasOldFolder = nativeFileSystem->folderExists (&oldFolder);
	if (!nativeFileSystem->folderExists (&folder) && hasOldFolder)
		copyFolderContent (oldFolder, folder);

	bool found = loadFromFolder (&folder);
	if (!found && hasOldFolder)
		found = loadFromFolder (&oldFolder);
	if (!found)
	{
		FNPath oldFile (kOldBinaryFileName, FNPath::kApplicationFolder, FPath::kFile, nullptr, false);
		if (FStream* stream = nativeFileSystem->openStream (&oldFile, kOpenRead | kOpenShareRead, nullptr))
		{
			{
				CmOffsetArchive archive (stream, false, nullptr);
				archive.setAllowList (&getBinaryAllowList ());
				readFromStream (archive);
			}
			nativeFileSystem->closeStream (stream);
			// Deleted even when unreadable: it is never read twice.
			nativeFileSystem->deleteFile (&oldFile);
		}
	}

	if (loadedCallbacks)
	{
		std::vector<LoadedCallback> callbacks (*loadedCallbacks);
		for (LoadedCallback callback : callbacks)
			callback ();
	}
}

void FPresetPool::savePresets ()
{
	if (!nativeFileSystem)
		return;
	FNPath folder (kPresetFolderName, FNPath::kApplicationDataFolder, FPath::kFolder, nullptr, false);
	saveToFolder (&folder);
}

bool FPresetPool::loadFromFolder (FNPath* folder)
{
	if (!folder || !nativeFileSystem)
		return false;
	bool found = false;

	// A save of an earlier version moved the file aside to its safety copy
	// first: when it ended half way, the file is missing or broken and the
	// copy holds the last good state.
	FNPath poolFile (kPoolFileName, *folder, FPath::kFile);
	FNPath poolSafetyCopy (kPoolSafetyCopyName, *folder, FPath::kFile);
	auto restorePool = [this] (FAttrXmlContext& context) { context.restoreRoot (kPoolRoot, this); };
	bool poolExists = nativeFileSystem->exists (&poolFile);
	if (!readRootObjectDocument (&poolFile, restorePool))
		readRootObjectDocument (&poolSafetyCopy, restorePool);
	found = poolExists || nativeFileSystem->exists (&poolSafetyCopy);

	std::vector<std::u16string> seen;
	TRefHolder<FFileIterator> iterator (nativeFileSystem->createIterator (folder, 0), false);
	while (iterator)
	{
		FPath* entry = iterator->next ();
		if (!entry)
			break;
		if (!entry->isFile () || isSaveTemporary (entry))
			continue;
		// "N.pxml", or its safety copy "N.pxml_old" where N.pxml went missing.
		std::u16string name (entry->getName ().text16 ());
		std::u16string suffix (kOwnListSafetySuffix);
		bool safetyCopy = name.size () > suffix.size () && name.compare (name.size () - suffix.size (), suffix.size (), suffix) == 0;
		if (!safetyCopy && entry->getFileType () != ownListFileType)
			continue;
		std::u16string base = safetyCopy ? name.substr (0, name.size () - suffix.size ()) : name.substr (0, name.rfind (u'.'));
		if (std::find (seen.begin (), seen.end (), base) != seen.end ())
			continue;
		seen.push_back (base);
		FNPath listFile ((base + kOwnListExtension).c_str (), *folder, FPath::kFile);
		FNPath listSafetyCopy ((base + kOwnListSafetySuffix).c_str (), *folder, FPath::kFile);
		auto restoreList = [&] (FAttrXmlContext& context) {
			TRefHolder<FPresetListOwnFile> list (new (std::nothrow) FPresetListOwnFile, false);
			if (list && context.restoreRoot (kListRoot, list))
			{
				if (FPresetList* target = getList (list->getID (), true))
					target->mergeList (list);
				found = true;
			}
		};
		if (!readRootObjectDocument (&listFile, restoreList))
			readRootObjectDocument (&listSafetyCopy, restoreList);
	}
	return found;
}

bool FPresetPool::saveToFolder (FNPath* folder)
{
	if (!folder || !nativeFileSystem)
		return false;
	if (lists.isEmpty ())
		return true;

	bool saved = writePoolFile (*folder, kPoolFileName, kPoolSafetyCopyName, kPoolRoot, this);
	for (int32 i = 0; i < lists.getCount (); i++)
	{
		auto* list = static_cast<FPresetList*> (lists.at (i));
		if (list->getStorageKind () != 1)
			continue;
		String name;
		if (!validFileName (list->getID (), name))
		{
			saved = false;
			continue;
		}
		String fileName (name), safetyName (name);
		fileName.append (kOwnListExtension);
		safetyName.append (kOwnListSafetySuffix);
		if (!writePoolFile (*folder, fileName.text16 (), safetyName.text16 (), kListRoot, list))
			saved = false;
	}
	return saved;
}
