/*
 * Walks folder trees without recursion, listing one folder to its end before going into another.
 * The start folders are the lasting list: restart clones them into the pending stack, and next
 * takes a folder off its head, lists it through a file iterator and pushes copies of the
 * sub-folders it meets. The iterator and currentFolder are given up together in dropListing, so a
 * listing and the reference to its folder end at the same moment.
 */
#include "storage/folderwalker.h"

#include "collect/cmlinkedlist.h"
#include "storage/fnfileiterator.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <windows.h>

#include <memory>
#include <new>

namespace {

CmLinkedList* newOwningList ()
{
	auto* list = new (std::nothrow) CmLinkedList;
	if (list)
		list->ownership = 1;
	return list;
}

// Folders that a walk goes into. Symbolic links are left out besides what
// the shell hides, so that links leading back up never make a walk endless.
bool isWalked (FPath* entry, uint32 attributes)
{
	return entry->isFolder () && !entry->isShellLink () && entry->isVisible () &&
	       !(attributes & (FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_REPARSE_POINT));
}

} // namespace

FolderWalker::FolderWalker (FNPath* folder)
: iterator (nullptr),
  pending (newOwningList ()),
  startFolders (newOwningList ()),
  currentFolder (nullptr)
{
	// The list takes over the caller's reference when add succeeds; when it fails the reference is
	// released here, since the caller has already given it up.
	if (!folder)
		addVolumes (kDriveAllKinds);
	else if (!startFolders || !startFolders->add (folder))
		folder->release ();
	restart ();
}

FolderWalker::FolderWalker (const CmContainer* folders)
: iterator (nullptr),
  pending (newOwningList ()),
  startFolders (newOwningList ()),
  currentFolder (nullptr)
{
	if (!folders || folders->isEmpty ())
		addVolumes (kDriveAllKinds);
	else if (startFolders)
	{
		std::unique_ptr<CmIterator> each (folders->newIterator ());
		while (each && !each->done ())
			if (FNPath* folder = FNPath::cast (each->next ()))
				if (FNPath* copy = folder->clone ())
					if (!startFolders->add (copy))
						copy->release ();
	}
	restart ();
}

FolderWalker::FolderWalker (int32 kindMask)
: iterator (nullptr),
  pending (newOwningList ()),
  startFolders (newOwningList ()),
  currentFolder (nullptr)
{
	addVolumes (kindMask);
	restart ();
}

FolderWalker::~FolderWalker ()
{
	dropListing ();
	if (pending)
		pending->release ();
	if (startFolders)
		startFolders->release ();
}

void FolderWalker::dropListing ()
{
	// The iterator goes first, because it was built on the folder whose reference is dropped next.
	if (iterator)
		iterator->release ();
	iterator = nullptr;
	if (currentFolder)
		currentFolder->release ();
	currentFolder = nullptr;
}

void FolderWalker::restart ()
{
	dropListing ();
	if (!pending || !startFolders)
		return;
	pending->removeAll ();
	std::unique_ptr<CmIterator> each (startFolders->newIterator ());
	while (each && !each->done ())
		if (CmObject* copy = each->next ()->clone ())
			if (!pending->add (copy))
				copy->release ();
}

// Volumes added after construction are walked from the next restart on, since the pending stack is
// filled there.
void FolderWalker::addVolumes (int32 kindMask)
{
	if (startFolders && nativeFileSystem)
		nativeFileSystem->listVolumes (startFolders, kindMask);
}

FPath* FolderWalker::current ()
{
	return iterator ? iterator->current () : nullptr;
}

FPath* FolderWalker::next ()
{
	if (!pending)
		return nullptr;
	for (;;)
	{
		while (!iterator)
		{
			CmObject* first = pending->removeFirst ();
			if (!first)
				return nullptr;
			FNPath* folder = FNPath::cast (first);
			// A folder can vanish between being listed and being walked, so it is checked again
			// here and skipped.
			if (!folder || !nativeFileSystem || !nativeFileSystem->folderExists (folder))
			{
				first->release ();
				continue;
			}
			iterator = new (std::nothrow) FNFileIterator (folder, 0, false);
			currentFolder = folder;  // the stack's reference
			// Without an iterator the folder's reference is given back and the loop tries the next
			// pending folder.
			if (!iterator)
				dropListing ();
		}

		FPath* entry = iterator->next ();
		if (!entry)
		{
			dropListing ();
			continue;
		}
		char16 text[FNPath::kMaxPath];
		static_cast<FNPath*> (entry)->getNativePath (text);
		if (!text[0])
		{
			// A path too long for the system ends the walk.
			dropListing ();
			// With the stack empty, later calls keep answering null until restart.
			pending->removeAll ();
			return nullptr;
		}
		// The copy is needed because the entry lasts just until the following call. If a listing
		// yields x and then y, the stack starts with y, x, so y is walked first.
		if (isWalked (entry, iterator->getEntryAttributes ()))
			if (CmObject* copy = entry->clone ())
				if (!pending->prepend (copy))
					copy->release ();
		return entry;
	}
}
