#pragma once
// FFilePresetList: a preset list whose presets are attribute files in a
// folder, one file per preset, and whose sub-lists are its sub-folders.

#include "storage/fpreset.h"

class FNPath;
class FPresetPool;

// Reads its folder lazily, the first time it is asked about its content, and
// writes, renames and deletes its preset files itself. Preset names become
// file names only through the file system's makeValidName and stay inside the
// folder. Held by its users through retain and releaseList; GUI thread only.
class FFilePresetList: public FPresetList
{
public:
	DECLARE_CMCLASS (FFilePresetList, FPresetList)

	// No folder, read already, empty title.
	FFilePresetList ();
	// Takes over the caller's reference to the folder path. Without a title
	// the ID with every space replaced by "_" is the title.
	FFilePresetList (FNPath* folder, const char8* title);
	// The same folder (a reference of its own), flag and title.
	FFilePresetList (const FFilePresetList& other);
	// Releases the folder; leaves the pool's folder lists.
	~FFilePresetList () override;

	CmObject* clone () override;

	// FPresetList
	const char16* getPresetName (int32 index) override;
	// Reads the preset's file anew: the object under "Preset", with a
	// reference the caller releases; null when the file is unreadable.
	CmObject* getPresetObject (int32 index) override;
	// Renames the file, keeping its extension. Refused for a read-only preset
	// and for a name that is a path (absolute, or holding a separator or "..").
	bool renamePreset (int32 index, const String& name) override;
	bool isPresetModifiable (int32 index) override;
	bool isPresetRenamed (int32 index) override;
	FPreset* markPresetUnrenamed (int32 index) override;
	// Writes the preset file; the index argument is not used. -1 for an empty
	// name, a name whose file exists, or a file that cannot be written.
	int32 addPreset (CmObject* object, const String& name, bool modifiable, int32 index) override;
	// Deletes the file of a modifiable preset.
	bool removePreset (int32 index) override;
	// Nothing; false.
	bool collectObjects (CmContainer* container) override;
	// One more reference for the caller.
	void retain () override;
	// Leaves the pool's folder lists when the caller holds the last reference,
	// then releases it.
	void releaseList () override;
	int32 countSubLists () override;
	FPresetList* getSubList (int32 index) override;
	FPresetList* findSubList (const String& name) override;
	// A new folder list on the sub-folder of that name (not created); null
	// for a name that is no valid folder name.
	FPresetList* addSubList (const String& name) override;
	int32 getStorageKind () override;

	// Reads the folder when needed, then countPresets (false).
	virtual int32 countPresetsRead ();

	// The root element of every preset file: the title followed by "Preset".
	void getRootName (String& out) const;
	const String& getTitle () const { return title; }
	// No reference added.
	FNPath* getFolder () const { return folder; }
	bool isScanned () const { return scanned; }
	// The pool whose folder lists hold this list (not counted); null for none.
	void setPool (FPresetPool* newPool) { pool = newPool; }

	FFilePresetList& operator= (const FFilePresetList&) = delete;

private:
	// Reads the folder once per list object.
	void scanFolder ();
	// Presets in name order, sub-lists behind them.
	void sortItems ();
	// The name made a valid file name (makeValidName); false when nothing
	// valid remains ("", ".", "..") or, with refusePaths, when it is a path.
	bool makeFileName (const String& name, String& out, bool refusePaths);

	FNPath* folder;
	FPresetPool* pool;
	bool scanned;
	String title;
};
