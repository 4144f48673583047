/*
 * Keeps an owning list of paths, newest at index 0, and carries it between menus, settings and
 * archives. A menu pick arrives in handleMessage with the list index as its tag and leads to the
 * application, which has to be set beforehand for anything to open. Trimming happens in addPath
 * and setLimit; a restored list may exceed the limit until one of them runs.
 */
#include "graphed/grecentdocumentpaths.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "collect/cmcontainer.h"
#include "graphed/gapplication.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

namespace {

FUnknown* createRecentDocumentPaths ()
{
	return static_cast<CmObject*> (new GRecentDocumentPaths (100));
}

GRecentDocumentPaths theRecentDocumentPaths (100);

} // namespace

MetaClass GRecentDocumentPaths::metaClass ("GRecentDocumentPaths", &createRecentDocumentPaths, nullptr,
                                           &CmObject::metaClass);

GRecentDocumentPaths* gRecentDocumentPaths = &theRecentDocumentPaths;

GRecentDocumentPaths::GRecentDocumentPaths (int32 limit) : limit (limit), application (nullptr)
{
	paths.ownership = 1;
}

GRecentDocumentPaths::GRecentDocumentPaths (const GRecentDocumentPaths& other)
: limit (other.limit), application (other.application)
{
	paths.ownership = 1;
	for (int32 i = 0; CmObject* entry = other.paths.at (i); i++)
	{
		// The list takes over a reference on append, so the shared entry gets one for the new list
		// first.
		entry->addRef ();
		paths.append (entry);
	}
}

GRecentDocumentPaths::~GRecentDocumentPaths ()
{
	paths.removeAll ();
}

CmObject* GRecentDocumentPaths::clone ()
{
	return new GRecentDocumentPaths (*this);
}

void GRecentDocumentPaths::setLimit (int32 n)
{
	limit = n;
	// Removes from the old end until n - 1 entries are left, making room for the next path: 8
	// entries with a limit of 5 shrink to 4. The count test ends the loop for a limit of 0 or
	// less.
	while (paths.getCount () > 0 && paths.getCount () >= n)
		paths.removeAt (paths.getCount () - 1);
}

bool GRecentDocumentPaths::addPath (FPath* path)
{
	if (!path)
		return false;
	bool changed = false;
	int32 index = paths.indexOf (path);
	if (index > 0)
	{
		CmObject* stored = paths.at (index);
		// The list's reference moves with the entry.
		stored->addRef ();
		paths.removeAt (index);
		paths.prepend (stored);
		changed = true;
	}
	else if (index < 0)
	{
		// The list keeps a clone, so the caller's path stays the caller's own.
		paths.prepend (path->clone ());
		changed = true;
	}
	while (paths.getCount () > limit && paths.getCount () > 0)
	{
		paths.removeAt (paths.getCount () - 1);
		changed = true;
	}
	return changed;
}

bool GRecentDocumentPaths::removePath (FPath* path)
{
	if (!path)
		return false;
	int32 index = paths.indexOf (path);
	if (index < 0)
		return false;
	return paths.removeAt (index);
}

int32 GRecentDocumentPaths::handleMessage (FMessage* message)
{
	if (message->isMessage ("MenuSelect"))
	{
		if (application)
		{
			auto* entry = static_cast<FPath*> (paths.at (static_cast<int32> (message->getInt64 ("Tag"))));
			if (entry && application->checkRecentDocument (entry))
			{
				// The copy stays valid even if opening the document moves or removes the list
				// entry.
				FPath* copy = entry->clone ();
				application->openDocument (copy, false);
				copy->release ();
			}
		}
		return 1;
	}
	if (message->isMessage ("MenuCanSelect"))
		return 1;
	return 0;
}

bool GRecentDocumentPaths::storeAttributes (FAttributes* attributes)
{
	for (int32 i = 0; CmObject* entry = paths.at (i); i++)
		if (entry->isKindOf (FNPath::classID ()))
			attributes->storeObjectToSubList ("Paths", entry, false);
	return true;
}

bool GRecentDocumentPaths::restoreAttributes (FAttributes* attributes)
{
	paths.removeAll ();
	attributes->rewindList ("Paths");
	for (;;)
	{
		// A fresh path is needed for each attempt; the one that finds nothing more is released.
		auto* path = new FNPath;
		if (!attributes->restoreNextObjectFromSubList ("Paths", path))
		{
			path->release ();
			break;
		}
		paths.append (path);
	}
	return true;
}

bool GRecentDocumentPaths::writeToStream (CmObjectArchive& archive)
{
	return paths.writeToStream (archive);
}

bool GRecentDocumentPaths::readFromStream (CmObjectArchive& archive)
{
	if (!paths.readFromStream (archive))
		return false;
	// Without a file system nothing can be checked: the paths stay.
	for (int32 i = paths.getCount () - 1; nativeFileSystem && i >= 0; i--)
	{
		// Going from the end keeps the indices still to be visited valid when an entry is removed.
		CmObject* entry = paths.at (i);
		if (entry && entry->isKindOf (FNPath::classID ()) && !nativeFileSystem->exists (static_cast<FPath*> (entry)))
			paths.removeAt (i);
	}
	return true;
}
