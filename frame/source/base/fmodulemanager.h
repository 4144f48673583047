#pragma once
// FModuleManager: finds module files in folders, keeps one module per file and
// remembers per file, in the settings pool "Module Cache", what was learnt of
// it, so that an unchanged module need not be loaded to know its classes.

#include "base/fstring.h"
#include "collect/cmobject.h"

class CmLinkedList;
class FDefaultPool;
class FDefaults;
class FFileType;
class FModuleBase;
class FPath;
class UMenu;

// The component registry is the manager of the program: it makes the modules
// and reads and writes the classes of a cache group. The manager decides which
// files are modules, walks the folders, keys the cache and judges whether a
// group is still valid. GUI thread; no lock of its own.
class FModuleManager: public CmObject
{
public:
	DECLARE_FCLASS (FModuleManager, CmObject)

	// The name is also the name of the default module folder inside the
	// program's folder.
	explicit FModuleManager (const char16* name);
	// The same modules (each with a reference of the copy's), texts, version,
	// flags and cache pool.
	FModuleManager (const FModuleManager& other);
	// Releases the modules and the cache pool; does not save the cache.
	~FModuleManager () override;

	CmObject* clone () override;

	// "Module": extension and Unix type "dll", Macintosh type "shlb".
	virtual const FFileType& getModuleFileType ();
	// A native volume path, or a path of the module file type.
	virtual bool isModuleFile (FPath* path);
	// Saves the cache and releases every module, which unloads them.
	virtual void unloadAll ();
	// A new module for the file (one reference for the caller); null here: a
	// manager that scans makes its own kind of module.
	virtual FModuleBase* createModule (FPath* path);
	// Takes the module's classes from its cache group (group may be null when
	// the pool gives none); false here.
	virtual bool restoreModuleClasses (FDefaults* group, FModuleBase* module);
	// Registers the module's classes through the module itself and writes them
	// into its cache group (which may be null); true here.
	virtual bool registerModuleClasses (FDefaults* group, FModuleBase* module);

	int32 countModules () const;
	// Borrowed; null out of range.
	FModuleBase* getModule (int32 index) const;
	// Takes the module out of the list and hands over the list's reference.
	FModuleBase* takeModule (int32 index);
	// The first module whose display name is the name (case-sensitive); -1.
	int32 indexOfModule (const char16* name) const;
	// A new menu (the caller releases it): one command item per module with its
	// display name and its index as tag; the target receives the selection.
	UMenu* buildModuleMenu (CmObject* target) const;

	// The manager's own pool, made and loaded on first use; the process-wide
	// pool while it cannot be made. Borrowed.
	FDefaultPool* getCachePool ();
	// Writes the manager's own pool when it holds modules.
	void saveCache ();

	// Takes in every module below the folder that is new to the manager (of
	// the file type, or isModuleFile without one); a shell link counts with
	// its target. Answers how many were taken in; 0 for a missing folder.
	int32 scanFolder (FPath* folder, const FFileType* fileType);
	// Takes in the one module of the file; false when it is listed already or
	// refused.
	bool loadModule (FPath* path);
	// Scans the default module folder the first time; 0 afterwards.
	int32 loadModulesOnce ();
	// Forgets that the default folder was scanned and scans it.
	int32 reloadModules ();
	// While a folder is scanned: the path relative to it (Sub\Reverb.dll), its
	// case ignored, and true. Otherwise the empty text and false.
	bool getSubPath (FPath* path, String& out) const;

	// A new settings pool (the caller releases it), not loaded; null when
	// none can be made.
	static FDefaultPool* createCachePool ();

	const String& getName () const { return name; }
	int32 getCacheVersion () const { return cacheVersion; }
	// The module's cache group name, narrow text in the system code page:
	// name, the module's folder below the default folder (a single backslash
	// outside it), and its file name without extension.
	void makeCacheKey (FModuleBase* module, String& key) const;

protected:
	// The cached classes when the group is as new as the file; takes the
	// module in (the list takes over the caller's reference) and answers true.
	// Otherwise the group is removed.
	bool restoreFromCache (FModuleBase* module);
	// Registers through the module and stamps its group with the file's time;
	// takes the module in as above. A refused module leaves no group behind.
	bool registerAndCache (FModuleBase* module);

	CmLinkedList* modules;  // owning, never two modules of the same file
	String name;
	String cacheName;
	FDefaultPool* cachePool;  // one reference; null until made
	int32 cacheVersion;
	bool modulesLoaded;
	FPath* folderBeingScanned;  // not owned; null outside scanFolder

private:
	// The cache group of the module, made when missing; null when the pool gives none.
	FDefaults* getCacheGroup (FModuleBase* module, String& key);
	bool takeIn (FModuleBase* module);
};
