#pragma once
// FPresetPool: the process-wide owner of preset lists, with the files in the
// folder "Presets" that its settings load and save handlers read and write.

#include "collect/cmlinkedlist.h"

class CmClassAllowList;
class FFilePresetList;
class FFileType;
class FNPath;
class FPresetList;
class String;

// Lists are found by ID and made on demand. Kinds 0 and 1 live in the pool
// (1: saved in a file of its own); other kinds are folder lists, which the
// pool only knows while a user holds them. GUI thread only; nothing is locked.
class FPresetPool: public CmObject
{
public:
	DECLARE_CMCLASS (FPresetPool, CmObject)

	// A function called after the presets were loaded.
	using LoadedCallback = void (*) ();

	FPresetPool ();
	~FPresetPool () override;

	// The process-wide pool, made before the program runs, released at exit.
	static FPresetPool* instance ();

	// The older binary form ("Presets2.bin"): one container record of lists,
	// whose presets join the pool's lists of the same IDs.
	bool readFromStream (CmObjectArchive& archive) override;
	// Each list of storage kind 0 as one tree of the sub-list "Lists".
	bool storeAttributes (FAttributes* attributes) override;
	// Every stored list is merged into the pool's list of its ID.
	bool restoreAttributes (FAttributes* attributes) override;
	// A pool holding the same lists.
	CmObject* clone () override;

	// Kind 0 and 1: the pool's list of that ID, made when missing (no
	// reference for the caller). Other kinds: the folder list of that name,
	// on "Presets" inside folder (or the application-data folder) descended
	// into the name; the caller holds a reference and gives it back with
	// releaseList. Null when no list can be had.
	FPresetList* getPresetList (const String& name, int32 kind, FNPath* folder);
	bool hasPresetList (const String& name, int32 kind);
	// The list of that ID in lists, made when missing; no reference added.
	FPresetList* getList (const String& id, bool ownFile);
	static void addLoadedCallback (LoadedCallback callback);

	// The settings load handler's work: the preset folder in the
	// application-data folder (filled from the program folder's when it is
	// missing), else the program folder's, else "Presets2.bin" beside the
	// program, which is deleted after it was opened. Then the callbacks.
	void loadPresets ();
	// The settings save handler's work: saveToFolder of the application-data
	// folder's "Presets".
	void savePresets ();
	// "RAMPresets.xml" and the ".pxml" files of the folder; true when one of
	// them was found.
	bool loadFromFolder (FNPath* folder);
	// Nothing for a pool without lists. Each file replaces its previous
	// version only when written completely; false when one was not written.
	bool saveToFolder (FNPath* folder);

	// Forgets a folder list (its last user released it).
	void removeFileList (FFilePresetList* list);

	CmLinkedList& getLists () { return lists; }
	CmLinkedList& getFileLists () { return fileLists; }

	// The classes that "Presets2.bin" may hold.
	static const CmClassAllowList& getBinaryAllowList ();

	// "Zelmorith Preset File", Mac type "TEXT", DOS and Unix type "xml".
	static FFileType& getPresetFileType ();
	// "Zelmorith Preset File", Mac type "TEXT", DOS and Unix type "pxml".
	static FFileType& getOwnListFileType ();

	FPresetPool (const FPresetPool&) = delete;
	FPresetPool& operator= (const FPresetPool&) = delete;

private:
	CmLinkedList lists;      // FPresetList and FPresetListOwnFile, owned
	CmLinkedList fileLists;  // FFilePresetList, not owned
};
