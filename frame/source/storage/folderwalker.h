#pragma once
// FolderWalker: walks the folders of the local drives, each folder listed
// completely before its sub-folders.

#include "base/ftypes.h"

class CmContainer;
class CmLinkedList;
class FNFileIterator;
class FNPath;
class FPath;

// A plain walker over native folders. Sub-folders are walked later, the one
// found last first; shell links, hidden and system folders and symbolic links
// are listed but not walked, so a walk ends even where links form a cycle.
// Owns its start and pending folders; used by one thread at a time.
class FolderWalker
{
public:
	// Walks the folder, taking over the caller's reference to it; null walks
	// every volume of the known kinds.
	explicit FolderWalker (FNPath* folder);
	// Walks copies of the container's folders; null or empty: every volume.
	explicit FolderWalker (const CmContainer* folders);
	// Walks the volumes of a drive kind mask (DriveKind).
	explicit FolderWalker (int32 kindMask);
	~FolderWalker ();

	// The next entry, or null when the walk is over. It belongs to the walker
	// and stays valid until the following call; copy it to keep it.
	FPath* next ();
	// The entry at the current listing's position, or null.
	FPath* current ();
	// From the start folders again.
	void restart ();
	// Appends the volumes of the kind mask to the start folders.
	void addVolumes (int32 kindMask);

	FolderWalker (const FolderWalker&) = delete;
	FolderWalker& operator= (const FolderWalker&) = delete;

private:
	void dropListing ();

	FNFileIterator* iterator;
	CmLinkedList* pending;       // a stack: the head is walked next
	CmLinkedList* startFolders;
	FNPath* currentFolder;
};
