// The native file system's shell services and file selectors.

#include "storage/fnfilesystemshell.h"

#include "base/fonetime.h"
#include "base/fwidechar.h"
#include "collect/cmarray.h"
#include "gui/dialogs/ufileselector.h"
#include "storage/fdefaultpool.h"
#include "storage/ffiletype.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

namespace {

// Opens files through the Windows shell, reads and writes shell links, and runs the file
// selectors. A selector starts in the caller's folder or, without one, in the default folder
// stored for the file type; after a choice the same place takes the folder of the chosen path. The
// type folders share one path object and the last chosen type index is one static value, neither
// of them locked. The link functions create COM objects, so COM must be initialized on the calling
// thread.
constexpr const char8* kGlobalDefaultKey = "Global Default";
// The high word 0x1F4 is the timeout of 500 ms, which the shell reads from there only while the
// flag for no user interface is set.
constexpr DWORD kResolveFlags = 0x1F40003;  // no user interface, any match, at most 500 ms

int32 lastChosenFileTypeIndex = 0;

// The folder the per-type default folders are loaded into.
FNPath& selectorFolder ()
{
	// Built on first use. Every type shares this object, so a pointer to it shows another folder
	// after the next load or choice; whoever receives it must not release it.
	static FNPath folder (FPath::kFolder);
	return folder;
}

bool shellSucceeded (HINSTANCE answer)
{
	return reinterpret_cast<INT_PTR> (answer) > 32;
}

bool hasLinkExtension (const String& text)
{
	static const String extension (u".lnk");
	int32 length = text.length ();
	// The length test comes first because a shorter text would make the start position wrap
	// around. For "a.LNK" the comparison starts at 1 and succeeds.
	return length >= 4 && text.compareAt (static_cast<uint32> (length - 4), extension, 4, kCaseInsensitive) == 0;
}

// The selector's folder after a choice: the given folder, else (for a known
// type) the shared one, stored under the type's key.
void rememberFolder (FNPath* chosen, FNPath* folder, bool typeExists, const String& key)
{
	if (!folder && !typeExists)
		return;
	// A folder given by the caller is itself changed: after choosing C:\A\b.txt it reads C:\A.
	// Only the shared folder is written to the settings.
	FNPath* target = folder ? folder : &selectorFolder ();
	*target = *chosen;
	target->ascend ();
	if (!folder)
	{
		String narrowKey (key);
		narrowKey.makeNarrow ();
		target->storeAsDefault (narrowKey.text8 ());
	}
}

FNPath* runSelector (int32 mode, const char16* title, CmContainer* fileTypes, int16 typeIndex, FNPath* folder,
                     int32 options, UWindow* owner)
{
	FNPath* start = folder;
	bool typeExists = false;
	String key;
	// The start folder stays null when nothing is stored for the type. The key and the flag are
	// kept until after the run, when rememberFolder needs them.
	if (!folder)
		typeExists = loadTypeDefaultFolder (fileTypes, typeIndex, &start, key);
	UFileSelector selector (mode, title, fileTypes, typeIndex, start);
	if (options)
		selector.setFlags (options);
	if (owner)
		selector.setOwnerWindow (owner);
	if (selector.run () <= 0)
		return nullptr;
	FNPath* chosen = selector.getPath (0);
	if (!chosen)
		return nullptr;
	lastChosenFileTypeIndex = selector.getFileTypeIndex ();
	// The selector is a local object, so the path needs its own reference to outlive it; the
	// caller releases that reference.
	chosen->addRef ();
	rememberFolder (chosen, folder, typeExists, key);
	return chosen;
}

FNPath* runWithOneType (int32 mode, const char16* title, const FFileType& type, FPath* folder, int32 options,
                        UWindow* owner)
{
	CmArray types (1);
	// The type belongs to the caller and may be a constant or a local object, so the array must
	// not release it.
	types.ownership = 0;
	types.add (const_cast<FFileType*> (&type));
	FNPath* start = FNPath::cast (folder);
	return mode == UFileSelector::kOpenFile ? selectFileDialog (title, &types, 0, start, options, owner)
	                                        : selectFolderDialog (title, &types, 0, start, options, owner);
}

bool registerSettingsHandlers ()
{
	if (FDefaultPool::instance ())
	{
		FDefaultPool::addLoadHandler (&loadGlobalDefaultPath);
		FDefaultPool::addSaveHandler (&storeGlobalDefaultPath);
	}
	return true;
}

OneTimeProcedure settingsHandlers (true, &registerSettingsHandlers, "FNFileSystem", 50);

} // namespace

//------------------------------------------------------------------------------
// The shell

bool shellOpen (const char16* text)
{
	return shellSucceeded (ShellExecuteW (nullptr, asWCHAR (u"open"), asWCHAR (text), nullptr, asWCHAR (u""), SW_SHOWNORMAL));
}

bool shellOpenWith (const char16* program, FPath* path)
{
	if (!path)
		return false;
	String text;
	path->getFullPath (text);
	if (!program || !*program)
		return shellSucceeded (ShellExecuteW (nullptr, asWCHAR (u"open"), asWCHAR (text.text16 ()), nullptr, asWCHAR (u""), SW_SHOWNORMAL));
	// The quotes keep a path with spaces, such as C:\My Files\a.txt, together as one argument for
	// the program.
	String parameters (u"\"");
	parameters.append (text);
	parameters.append (u'"');
	return shellSucceeded (ShellExecuteW (nullptr, asWCHAR (u"open"), asWCHAR (program), asWCHAR (parameters.text16 ()), asWCHAR (u""), SW_SHOWNORMAL));
}

bool revealInExplorer (FPath* path)
{
	if (!path || !nativeFileSystem)
		return false;
	// Read before the checks, because folderExists may change the type of the path to folder, and
	// the parameters below depend on the original one.
	uint16 type = path->getType ();
	bool present = type == FPath::kFolder || type == FPath::kVolume ? nativeFileSystem->folderExists (path)
	                                                                 : nativeFileSystem->exists (path);
	if (!present)
		return false;
	String text;
	path->getFullPath (text);
	String parameters;
	// A file gives /select,"C:\A\b.txt", which opens its folder with the file marked; a folder
	// gives just "C:\A" and is opened itself.
	if (type == FPath::kFile)
		parameters.assign (u"/select,");
	parameters.append (u'"');
	parameters.append (text);
	parameters.append (u'"');
	ShellExecuteW (nullptr, asWCHAR (u"open"), asWCHAR (u"explorer.exe"), asWCHAR (parameters.text16 ()), asWCHAR (u""), SW_SHOWNORMAL);
	return false;
}

//------------------------------------------------------------------------------
// Shell links

bool FNFileSystem::resolveShellLink (FNPath& path)
{
	String text;
	path.getFullPath (text);
	if (!hasLinkExtension (text))
		return false;
	IShellLinkW* link = nullptr;
	if (CoCreateInstance (CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
	                      reinterpret_cast<void**> (&link)) != S_OK)
		return false;
	bool resolved = false;
	IPersistFile* file = nullptr;
	if (link->QueryInterface (IID_IPersistFile, reinterpret_cast<void**> (&file)) == S_OK)
	{
		char16 target[MAX_PATH] = {};
		WIN32_FIND_DATAW data;
		// The order matters: the link must be loaded before it can be resolved, and resolving may
		// update the target that GetPath then reads. A link without a file system path leaves the
		// target empty and counts as unresolved.
		if (file->Load (asWCHAR (text.text16 ()), STGM_READ) == S_OK && link->Resolve (nullptr, kResolveFlags) == S_OK &&
		    link->GetPath (asWCHAR (target), MAX_PATH, &data, SLGP_UNCPRIORITY) == S_OK && target[0])
		{
			path.setNativePath (target);
			path.setFileType (FFileType ());
			resolved = true;
		}
		file->Release ();
	}
	link->Release ();
	return resolved;
}

bool createShellLink (FNPath* target, FNPath* link)
{
	if (!target || !link)
		return false;
	// The caller's path object takes the new name, Report becoming Report.lnk, and keeps it even
	// when the link cannot be saved.
	String name (link->getName ());
	name.append (u".lnk");
	link->setName (name.text16 ());
	String targetText;
	String linkText;
	target->getFullPath (targetText);
	link->getFullPath (linkText);

	IShellLinkW* shellLink = nullptr;
	if (CoCreateInstance (CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
	                      reinterpret_cast<void**> (&shellLink)) != S_OK)
		return false;
	bool saved = false;
	IPersistFile* file = nullptr;
	if (shellLink->SetPath (asWCHAR (targetText.text16 ())) == S_OK &&
	    shellLink->QueryInterface (IID_IPersistFile, reinterpret_cast<void**> (&file)) == S_OK)
	{
		saved = file->Save (asWCHAR (linkText.text16 ()), TRUE) == S_OK;
		file->Release ();
	}
	shellLink->Release ();
	return saved;
}

//------------------------------------------------------------------------------
// Selectors

bool loadTypeDefaultFolder (CmContainer* fileTypes, int16 typeIndex, FNPath** out, String& key)
{
	FFileType* type = fileTypes ? FFileType::cast (fileTypes->at (typeIndex)) : nullptr;
	if (!type)
		return false;
	String extension (type->getExtension ());
	extension.makeNarrow ();
	key.assign ("Default Path for \".");
	key.append (extension.text8 ());
	key.append ("\" Files");
	String narrowKey (key);
	narrowKey.makeNarrow ();
	// For the extension txt the key reads: Default Path for ".txt" Files. The answer true only
	// tells that the type exists; out is changed only when a stored folder was loaded, so callers
	// set it beforehand.
	if (selectorFolder ().loadFromDefault (narrowKey.text8 ()) && out)
		*out = &selectorFolder ();
	return true;
}

int32 getLastChosenFileTypeIndex ()
{
	return lastChosenFileTypeIndex;
}

FNPath* selectFileDialog (const char16* title, CmContainer* fileTypes, int16 typeIndex, FNPath* folder, int32 options,
                          UWindow* owner)
{
	FNPath* chosen = runSelector (UFileSelector::kOpenFile, title, fileTypes, typeIndex, folder, options, owner);
	// From here on the list does not own its types, even after a cancelled dialog;
	// selectFolderDialog leaves the ownership as it was.
	if (fileTypes)
		fileTypes->ownership = 0;
	return chosen;
}

FNPath* selectFolderDialog (const char16* title, CmContainer* fileTypes, int16 typeIndex, FNPath* folder,
                            int32 options, UWindow* owner)
{
	return runSelector (UFileSelector::kSaveFile, title, fileTypes, typeIndex, folder, options, owner);
}

int32 selectFilesDialog (const char16* title, CmContainer* results, CmContainer* fileTypes, int16 typeIndex,
                         FNPath* folder, int32 options, UWindow* owner)
{
	FNPath* start = folder;
	bool typeExists = false;
	String key;
	if (!folder)
		typeExists = loadTypeDefaultFolder (fileTypes, typeIndex, &start, key);
	UFileSelector selector (UFileSelector::kOpenFiles, title, fileTypes, typeIndex, start);
	if (options)
		selector.setFlags (options);
	if (owner)
		selector.setOwnerWindow (owner);
	int32 count = selector.run ();
	if (count <= 0)
		return 0;
	lastChosenFileTypeIndex = selector.getFileTypeIndex ();
	if (results)
	{
		// Set before the first add: the paths come from the local selector and no reference is
		// added by hand here, so keeping them rests on the container's ownership mode.
		results->ownership = 2;
		for (int32 i = 0; i < count; i++)
			if (FNPath* path = selector.getPath (i))
				results->add (path);
	}
	if (FNPath* first = selector.getPath (0))
		rememberFolder (first, folder, typeExists, key);
	return count;
}

FNPath* FNFileSystem::runFileSelector (const char16* title, const FFileType& type, FPath* folder, int32 options,
                                       UWindow* owner)
{
	return runWithOneType (UFileSelector::kOpenFile, title, type, folder, options, owner);
}

FNPath* FNFileSystem::runFolderSelector (const char16* title, const FFileType& type, FPath* folder, int32 options,
                                         UWindow* owner)
{
	return runWithOneType (UFileSelector::kSaveFile, title, type, folder, options, owner);
}

FNPath* selectDefaultFolder (const char16* title, FNPath* folder)
{
	FNPath* start = folder ? folder : (nativeFileSystem ? nativeFileSystem->getGlobalDefaultPath () : nullptr);
	UFileSelector selector (UFileSelector::kChooseFolder, title, start);
	if (selector.run () <= 0)
		return nullptr;
	FNPath* chosen = selector.getPath (0);
	// Besides the check, this call sets the type of the chosen path to folder, so the copy into
	// the start folder below is a folder path too.
	if (!chosen || !nativeFileSystem || !nativeFileSystem->folderExists (chosen))
		return nullptr;
	// Without a folder from the caller this changes the process-wide default in memory; it reaches
	// the settings when storeGlobalDefaultPath runs.
	if (start)
		*start = *chosen;
	chosen->addRef ();
	return chosen;
}

//------------------------------------------------------------------------------
// The global default folder in the settings

void loadGlobalDefaultPath ()
{
	// The pool's load handler, also callable directly; without a file system or a default path it
	// does nothing.
	if (nativeFileSystem && nativeFileSystem->getGlobalDefaultPath ())
		nativeFileSystem->getGlobalDefaultPath ()->loadFromDefault (kGlobalDefaultKey);
}

void storeGlobalDefaultPath ()
{
	if (nativeFileSystem && nativeFileSystem->getGlobalDefaultPath ())
		nativeFileSystem->getGlobalDefaultPath ()->storeAsDefault (kGlobalDefaultKey);
}
