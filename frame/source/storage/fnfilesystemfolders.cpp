// The folder operations of the native file system.

#include "storage/fnfilesystem.h"

#include "collect/cmlinkedlist.h"
#include "gui/app/uctrler.h"
#include "storage/fnfileiterator.h"
#include "storage/fnpath.h"
#include "storage/folderwalker.h"
#include "storage/fpathtext.h"

#include <windows.h>

#include <memory>
#include <new>
#include <vector>

namespace {

// Copies, prunes and searches folder trees and corrects the case of names for the native file
// system. The tree copy uses a FolderWalker; the others read one folder at a time, mostly through
// listingOf, which hands out a native listing set to its start, or null. Those that call
// themselves do so on a copy of the listed path, and isLink is asked right after next, while the
// listing still stands on that entry.
std::u16string fullTextOf (FPath& path)
{
	String text;
	path.getFullPath (text);
	return pathtext::of (text);
}

// A native listing of the folder, or null.
TRefHolder<FNFileIterator> listingOf (FNFileSystem& fileSystem, FPath* folder, int32 flags)
{
	FFileIterator* iterator = fileSystem.createIterator (folder, flags);
	if (iterator && !iterator->isKindOf (FNFileIterator::classID (), true))
	{
		iterator->release ();
		iterator = nullptr;
	}
	TRefHolder<FNFileIterator> listing (static_cast<FNFileIterator*> (iterator), false);
	if (listing)
		listing->reset ();
	return listing;
}

// Symbolic links are not followed by the folder operations: they may lead
// back up and make them endless.
bool isLink (const FNFileIterator& listing)
{
	// Junctions and mounted folders carry this attribute as well, so they are left out like
	// symbolic links.
	return listing.getEntryAttributes () & FILE_ATTRIBUTE_REPARSE_POINT;
}

} // namespace

bool FNFileSystem::copyFolderTree (FPath* source, FPath* destination)
{
	FNPath* from = FNPath::cast (source);
	FNPath* to = FNPath::cast (destination);
	if (!from || !to)
		return false;
	FNPath sourceFolder (*from);
	sourceFolder.setType (FPath::kFolder);
	FNPath destinationFolder (*to);
	destinationFolder.setType (FPath::kFolder);
	std::u16string sourceText = fullTextOf (sourceFolder);
	std::u16string destinationText = fullTextOf (destinationFolder);
	// The copy never copies into itself.
	bool destinationInside = destinationFolder.isInside (sourceFolder);

	FolderWalker walker (sourceFolder.clone ());
	while (FPath* entry = walker.next ())
	{
		if (!entry->isFolder ())
			continue;
		FNPath* folder = static_cast<FNPath*> (entry);
		// Folders created by this copy may turn up in the running walk; without the test a copy
		// from C:\A to C:\A\New would go on into New\New.
		if (destinationInside &&
		    (pathtext::equalNoCase (fullTextOf (*folder), destinationText) || folder->isInside (destinationFolder)))
			continue;

		// The names from the entry up to the source.
		std::vector<std::u16string> names;
		FNPath up (*folder);
		// From C:\A to D:\X, the entry C:\A\B\C yields the names C and B; taken backwards they
		// lead from D:\X to D:\X\B\C. Reaching a root first means that the entry does not lie
		// below the source, which ends the copy.
		while (!pathtext::equalNoCase (fullTextOf (up), sourceText))
		{
			if (up.isRoot ())
				return false;
			names.push_back (pathtext::of (up.getName ()));
			if (!up.ascend ())
				return false;
		}
		FNPath target (destinationFolder);
		for (auto name = names.rbegin (); name != names.rend (); ++name)
			target.descend (name->c_str (), FPath::kFolder);
		createFolder (&target);
	}
	return true;
}

// Depth 0 copies the files only; depth 1 also takes the direct sub-folders with their files,
// because the inner call gets 0. A depth of -1 is passed on unchanged.
void FNFileSystem::copyFolder (FPath* source, FPath* destination, int32 depth)
{
	FNPath* to = FNPath::cast (destination);
	TRefHolder<FNFileIterator> listing (listingOf (*this, source, 1));
	if (!to || !listing)
		return;
	while (FPath* entry = listing->next ())
	{
		if (entry->getType () == FPath::kFile)
		{
			FNPath target (entry->getName ().text16 (), *to, FPath::kFile);
			// The answer is either the target object, which lives on this stack and must not be
			// released, or a new path with a reference.
			FPath* copied = copy (entry, &target, nullptr, nullptr);
			if (copied && copied != &target)
				copied->release ();  // it went into a folder of that name
		}
		else if (entry->getType () == FPath::kFolder && (depth == -1 || depth >= 1) && !isLink (*listing))
		{
			FNPath target (entry->getName ().text16 (), *to, FPath::kFolder);
			FNPath folder (*static_cast<FNPath*> (entry));
			createFolder (&target);
			copyFolder (&folder, &target, depth == -1 ? -1 : depth - 1);
		}
	}
}

bool FNFileSystem::removeEmptyFolders (FPath* folder)
{
	TRefHolder<FNFileIterator> listing (listingOf (*this, folder, 0));
	if (!listing)
		return true;
	bool empty = true;
	while (FPath* entry = listing->next ())
	{
		if (entry->getType () != FPath::kFolder || isLink (*listing))
		{
			empty = false;
			continue;
		}
		FNPath subFolder (*static_cast<FNPath*> (entry));
		// Works from the bottom up: in X\A\B the call for A removes B, then A itself is empty and
		// goes. If X\C holds a file, C stays and X answers false, but the loop still clears the
		// other branches.
		if (!removeEmptyFolders (&subFolder) || !removeFolder (&subFolder, false))
			empty = false;
	}
	return empty;
}

bool FNFileSystem::isFolderEmpty (FPath* folder)
{
	TRefHolder<FFileIterator> iterator (createIterator (folder, 0), false);
	// No iterator counts as empty, so true does not prove that the folder exists.
	return !iterator || !iterator->current ();
}

bool FNFileSystem::findFilesNamed (const char16* name, FPath* folder, CmContainer* results)
{
	if (!name || !results)
		return false;
	std::u16string wanted (name);
	// Sub-folders are noted as clones and searched after the inner block has given up the listing,
	// so a deep search does not hold one listing for each level.
	CmLinkedList folders;
	folders.ownership = 1;
	{
		TRefHolder<FNFileIterator> listing (listingOf (*this, folder, 1));
		while (listing)
		{
			FPath* entry = listing->next ();
			if (!entry)
				break;
			if (pathtext::of (entry->getName ()) == wanted)
				if (CmObject* found = entry->clone ())
					if (!results->add (found))
						found->release ();
			if (entry->isFolder () && !entry->isShellLink () && !isLink (*listing))
				if (CmObject* noted = entry->clone ())
					if (!folders.add (noted))
						noted->release ();
		}
	}
	// A deep search keeps the user interface alive between folders.
	if (gController && gController->isGuiThread ())
		gController->processEvents ();
	std::unique_ptr<CmIterator> each (folders.newIterator ());
	while (each && !each->done ())
		findFilesNamed (name, FPath::cast (each->next ()), results);
	return !results->isEmpty ();
}

bool FNFileSystem::matchNameCase (FPath* path)
{
	FNPath* native = FNPath::cast (path);
	if (!native)
		return false;
	FNPath parent (*native);
	if (!parent.ascend ())
		return false;
	std::u16string name = pathtext::of (native->getName ());
	TRefHolder<FNFileIterator> listing (listingOf (*this, &parent, 1));
	while (listing)
	{
		FPath* entry = listing->next ();
		if (!entry)
			break;
		if (pathtext::equalNoCase (pathtext::of (entry->getName ()), name))
		{
			native->setName (entry->getName ().text16 ());
			return true;
		}
	}
	return false;
}
