/*
 * Finds module files, keeps one module object per file in an owning list, and records in a
 * settings pool what each module registered. scanFolder and loadModule share one path:
 * createModule makes the object, a module already listed is dropped, and takeIn tries the cached
 * group before it registers through the module. createModule, restoreModuleClasses and
 * registerModuleClasses are the hooks a derived manager fills; with the versions here no module is
 * ever made. The cache pool is created and loaded on first use and written back after a scan or by
 * unloadAll.
 */
#include "base/fmodulemanager.h"

#include "base/fclassregistry.h"
#include "base/fmodulebase.h"
#include "collect/cmlinkedlist.h"
#include "collect/cmtime.h"
#include "gui/app/uapp.h"
#include "gui/dialogs/umenu.h"
#include "storage/fdefaultpool.h"
#include "storage/fdefaults.h"
#include "storage/ffiletype.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/folderwalker.h"

#include <new>

namespace modulecache {

constexpr char8 kLastModified[] = "LastModified";
// The cache file "Module Cache" lives in the settings folder "ModuleManager".
constexpr char16 kCacheFolder[] = u"ModuleManager";
constexpr char8 kCacheRootName[] = "ModuleManager";

// The cache's file name: the file in its settings folder.
String cacheFileName (const String& cacheName)
{
	String text (kCacheFolder);
	text.append (FPath::kSeparator);
	text.append (cacheName);
	return text;
}

// The module file's last modification as the 32-bit local-time value; 0 when
// the file system does not tell it.
int32 lastModified (FModuleBase* module)
{
	CmTime modified, created;
	FPath* path = module->getPath ();
	if (!path || !nativeFileSystem || !nativeFileSystem->getFileTimes (path, modified, created))
		return 0;
	return static_cast<int32> (modified.getSeconds ());
}

// The default module folder: the manager's name inside the program's folder.
FNPath defaultFolder (const String& name)
{
	return FNPath (name.text16 (), getApplicationFolder (), FPath::kFolder);
}

} // namespace modulecache


FModuleManager::FModuleManager (const char16* name)
: modules (new CmLinkedList),
  name (name ? name : u""),
  cacheName (u"Module Cache"),
  cachePool (nullptr),
  cacheVersion (1),
  modulesLoaded (false),
  folderBeingScanned (nullptr)
{
	// The list owns one reference per entry: append takes over the caller's, and removal gives it
	// back.
	modules->ownership = 1;
}

FModuleManager::FModuleManager (const FModuleManager& other)
: CmObject (),
  modules (new CmLinkedList),
  name (other.name),
  cacheName (other.cacheName),
  cachePool (other.cachePool),
  cacheVersion (other.cacheVersion),
  modulesLoaded (other.modulesLoaded),
  folderBeingScanned (nullptr)
{
	modules->ownership = 1;
	// The modules are shared, not cloned, so each needs an extra reference for this list to
	// release later. Because modulesLoaded was copied too, a copy of a manager that has already
	// scanned answers 0 from loadModulesOnce.
	for (int32 i = 0; i < other.countModules (); i++)
	{
		FModuleBase* module = other.getModule (i);
		module->addRef ();
		modules->append (module);
	}
	if (cachePool)
		cachePool->addRef ();
}

FModuleManager::~FModuleManager ()
{
	if (cachePool)
		cachePool->release ();
	modules->removeAll ();
	delete modules;
}

CmObject* FModuleManager::clone ()
{
	return new (std::nothrow) FModuleManager (*this);
}

const FFileType& FModuleManager::getModuleFileType ()
{
	static const FFileType type (u"Module", u"shlb", u"dll", u"dll", nullptr, nullptr);
	return type;
}

bool FModuleManager::isModuleFile (FPath* path)
{
	if (!path)
		return false;
	if (path->isKindOf (FNPath::classID (), true) && path->getType () == FPath::kVolume)
		return true;
	return path->getFileType () == getModuleFileType ();
}

void FModuleManager::unloadAll ()
{
	// Must come before the list is emptied, because saveCache writes nothing when no module is
	// listed.
	saveCache ();
	modules->removeAll ();
}

FModuleBase* FModuleManager::createModule (FPath* /*path*/)
{
	return nullptr;
}

bool FModuleManager::restoreModuleClasses (FDefaults* /*group*/, FModuleBase* /*module*/)
{
	// False sends takeIn on to registerAndCache, so without an override every module is registered
	// anew.
	return false;
}

bool FModuleManager::registerModuleClasses (FDefaults* /*group*/, FModuleBase* /*module*/)
{
	return true;
}

int32 FModuleManager::countModules () const
{
	return modules->getCount ();
}

FModuleBase* FModuleManager::getModule (int32 index) const
{
	return FModuleBase::castToModule (modules->at (index));
}

FModuleBase* FModuleManager::takeModule (int32 index)
{
	FModuleBase* module = getModule (index);
	if (!module)
		return nullptr;
	// The list's reference goes to the caller: one more before the list drops its own.
	module->addRef ();
	modules->removeAt (index);
	return module;
}

int32 FModuleManager::indexOfModule (const char16* text) const
{
	if (!text)
		return -1;
	ConstString wanted (text);
	for (int32 i = 0; i < countModules (); i++)
	{
		String display;
		getModule (i)->getDisplayName (display);
		if (display.compare (wanted, kCaseSensitive) == 0)
			return i;
	}
	return -1;
}

UMenu* FModuleManager::buildModuleMenu (CmObject* target) const
{
	auto* menu = new (std::nothrow) UMenu (u"", 0, nullptr);
	if (!menu)
		return nullptr;
	for (int32 i = 0; i < countModules (); i++)
	{
		String display;
		getModule (i)->getDisplayName (display);
		// The tag is a list position and fits only while the list is not shortened: after
		// takeModule (1), the item with tag 2 stands for the module now at index 1.
		menu->appendCommandItem (display.text16 (), i, target);
	}
	return menu;
}

FDefaultPool* FModuleManager::createCachePool ()
{
	ClassFactory* factory = ClassFactory::instance ();
	FUnknown* created = factory ? factory->createInstanceByID (IDefaultPoolFile::iid) : nullptr;
	if (!created)
		return nullptr;
	CmObject* object = castToCmObject (created);
	// The static_cast at the end relies on this class test. On failure the creation's reference is
	// given back through the pointer it came with.
	if (!object || !object->isKindOf (FDefaultPool::classID (), true))
	{
		created->release ();
		return nullptr;
	}
	// The creation's reference now stands for the pool object.
	return static_cast<FDefaultPool*> (object);
}

FDefaultPool* FModuleManager::getCachePool ()
{
	if (!cachePool)
	{
		// A failed creation leaves cachePool null, so the next call tries again. The process-wide
		// pool is handed out but not stored, which keeps the destructor from releasing it and
		// saveCache from writing it.
		cachePool = createCachePool ();
		if (cachePool)
		{
			IDefaultPoolFile* file = nullptr;
			if (cachePool->queryInterface (IDefaultPoolFile::iid, reinterpret_cast<void**> (&file)) == kResultOk && file)
			{
				// A missing file is an empty cache.
				file->load (modulecache::cacheFileName (cacheName).text16 (), modulecache::kCacheRootName);
				file->release ();
			}
		}
	}
	return cachePool ? cachePool : FDefaultPool::instance ();
}

void FModuleManager::saveCache ()
{
	// With no module listed the existing cache file is left as it is, rather than overwritten by a
	// manager that found nothing.
	if (!cachePool || countModules () == 0)
		return;
	// The attribute file is written into the settings folder, but its own
	// folder is not made there.
	FNPath folder (modulecache::kCacheFolder, getApplicationDataFolder (), FPath::kFolder);
	if (nativeFileSystem && !nativeFileSystem->folderExists (&folder))
		nativeFileSystem->createFolder (&folder);
	IDefaultPoolFile* file = nullptr;
	if (cachePool->queryInterface (IDefaultPoolFile::iid, reinterpret_cast<void**> (&file)) == kResultOk && file)
	{
		file->save (modulecache::cacheFileName (cacheName).text16 (), modulecache::kCacheRootName);
		file->release ();
	}
}

void FModuleManager::makeCacheKey (FModuleBase* module, String& key) const
{
	// Example: for the name "Components", a default folder C:\App\Components (17 characters) and a
	// module folder text C:\App\Components\Sub\, the character at index 17 is the separator, so
	// "\Sub\" is appended and Reverb.dll gets the key Components\Sub\Reverb. A module outside the
	// default folder gets Components\Reverb.
	key.assign (name);
	FPath* path = module ? module->getPath () : nullptr;
	String folder (path ? path->getFolder () : String ());
	String base;
	modulecache::defaultFolder (name).getFullPath (base);
	// Only a prefix that ends at a separator of the module's folder: the
	// folder "Components2" is no sub-folder of "Components".
	if (!base.isEmpty () && folder.findNext (0, base, -1, kCaseSensitive) == 0 &&
	    folder.charAt16 (base.length ()) == FPath::kSeparator)
		key.append (ConstString (folder, base.length ()));
	else
		key.append (FPath::kSeparator);
	String leaf;
	if (path)
		path->getNameWithoutExtension (leaf, false);
	key.append (leaf);
	// Comes last, after all the wide text is appended, because the callers read the key through
	// text8.
	key.makeNarrow ();
}

FDefaults* FModuleManager::getCacheGroup (FModuleBase* module, String& key)
{
	makeCacheKey (module, key);
	FDefaultPool* pool = getCachePool ();
	return pool ? pool->getDefaults (key.text8 (), cacheVersion, true) : nullptr;
}

bool FModuleManager::restoreFromCache (FModuleBase* module)
{
	String key;
	FDefaults* group = getCacheGroup (module, key);
	if (!group)
		return false;
	// The stamp is tested for equality, not for age, so replacing a file with an older one also
	// invalidates its group. The test stands first so that restoreModuleClasses does not see an
	// outdated group.
	if (group->getInt (modulecache::kLastModified) == modulecache::lastModified (module) &&
	    restoreModuleClasses (group, module))
	{
		modules->append (module);
		return true;
	}
	// Removes the rejected group so that registerAndCache, which runs next, starts from a new one
	// without old entries.
	getCachePool ()->removeDefaults (key.text8 (), cacheVersion);
	return false;
}

bool FModuleManager::registerAndCache (FModuleBase* module)
{
	String key;
	// Without a group (a closed pool) the module still registers, uncached.
	FDefaults* group = getCacheGroup (module, key);
	// The time stamp is written only after registration succeeds. getCacheGroup has already made
	// the group by then, so a refusal has to remove it again.
	if (registerModuleClasses (group, module))
	{
		if (group)
			group->setInt (modulecache::kLastModified, modulecache::lastModified (module));
		modules->append (module);
		return true;
	}
	if (group)
		getCachePool ()->removeDefaults (key.text8 (), cacheVersion);
	return false;
}

bool FModuleManager::takeIn (FModuleBase* module)
{
	// On true the list has taken over the caller's reference; on false the reference is still the
	// caller's, who must release it.
	return restoreFromCache (module) || registerAndCache (module);
}

int32 FModuleManager::scanFolder (FPath* folder, const FFileType* fileType)
{
	if (!folder || !nativeFileSystem || !nativeFileSystem->folderExists (folder))
		return 0;
	TRefHolder<FNPath> start (FNFileSystem::toNativePath (folder), false);
	if (!start)
		return 0;
	// Borrowed from the caller so that getSubPath works for hooks called during the scan. It is
	// reset after the loop, so a return added inside the loop would have to reset it too.
	folderBeingScanned = folder;
	int32 count = 0;
	FolderWalker walker (start->clone ());
	while (FPath* entry = walker.next ())
	{
		// Works on a clone because resolving a shell link rewrites the path in place; the file
		// type test and createModule then see the link's target.
		TRefHolder<FPath> candidate (entry->clone (), false);
		if (!candidate)
			continue;
		FNPath* native = FNPath::cast (candidate);
		if (native && native->isShellLink () && nativeFileSystem->resolveShellLink (*native))
			native->setType (FPath::kFile);
		bool wanted = fileType ? candidate->getFileType () == *fileType : isModuleFile (candidate);
		if (!wanted)
			continue;
		FModuleBase* module = createModule (candidate);
		if (!module)
			continue;
		if (modules->contains (module))
		{
			module->release ();
			continue;
		}
		count++;
		if (!takeIn (module))
		{
			module->release ();
			count--;
		}
	}
	folderBeingScanned = nullptr;
	// Saves once per scan, not once per module. loadModule does not save, so its group reaches the
	// file with a later saveCache.
	saveCache ();
	return count;
}

bool FModuleManager::loadModule (FPath* path)
{
	FModuleBase* module = createModule (path);
	if (!module)
		return false;
	if (modules->contains (module) || !takeIn (module))
	{
		module->release ();
		return false;
	}
	return true;
}

int32 FModuleManager::loadModulesOnce ()
{
	if (modulesLoaded)
		return 0;
	if (gApplication)
		gApplication->setStartupInfo (name.text16 ());
	// Set before the scan, so a call made from within it returns 0 instead of starting a second
	// scan. A missing folder also counts as scanned.
	modulesLoaded = true;
	FNPath folder = modulecache::defaultFolder (name);
	int32 count = scanFolder (&folder, nullptr);
	if (gApplication)
		gApplication->setStartupInfo (u"");
	return count;
}

int32 FModuleManager::reloadModules ()
{
	// Modules already listed stay; the new scan adds and counts only those not yet in the list.
	modulesLoaded = false;
	return loadModulesOnce ();
}

bool FModuleManager::getSubPath (FPath* path, String& out) const
{
	out.assign (u"");
	if (!folderBeingScanned || !path)
		return false;
	String text;
	if (path->getType () == FPath::kVolume)
	{
		text.assign (path->getFolder ());
		if (text.length () > 0 && text.charAt16 (text.length () - 1) == FPath::kSeparator)
			text.remove (text.length () - 1);
	}
	else
		path->getFullPath (text);
	String scanned;
	folderBeingScanned->getFullPath (scanned);
	if (scanned.isEmpty () || text.findNext (0, scanned, -1, kCaseInsensitive) != 0)
		return false;
	// The extra 1 skips the separator: with C:\App\Components the cut is 18, and
	// C:\App\Components\Sub\Reverb.dll gives Sub\Reverb.dll. For the scanned folder itself the cut
	// is limited to the text's length, which gives an empty text and true.
	int32 cut = scanned.length () + 1;
	if (cut > text.length ())
		cut = text.length ();
	out.assign (ConstString (text, cut));
	return true;
}
