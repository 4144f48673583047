#pragma once
// FNFileIterator: the listing of a folder of the local Windows drives.

#include "storage/ffilesystem.h"

class FNPath;

// Lists the folder through the system's find-first/find-next search, without
// "." and "..". Owns its search and one entry path that it fills anew for each
// entry. Used by one thread at a time.
class FNFileIterator: public FFileIterator
{
public:
	DECLARE_CMCLASS (FNFileIterator, FFileIterator)

	// Takes a reference to the folder; anything but an FNPath lists nothing.
	// flags are kept and do not filter; with skipFileTypes entries get no file
	// type from their extension. Starts at the first entry.
	FNFileIterator (FObject* folder, uint8 flags, bool skipFileTypes);
	// The same folder and flags with a search of its own, from the first entry.
	FNFileIterator (const FNFileIterator& other);
	~FNFileIterator () override;

	// CmObject
	FNFileIterator* clone () override;

	// FFileIterator. An entry is a copy of the folder descended into the found
	// name: a name ending in ".lnk" (any case) is a shell link, another folder
	// a folder, anything else a file. It carries the hidden attribute in its
	// flags and the low 32 bits of the size in its tag.
	FPath* current () override;
	FPath* next () override;
	// A folder text that holds "*" is the search pattern itself; otherwise "*"
	// or "\*" is added, and a pattern that would reach 260 characters lists
	// nothing.
	void reset () override;

	uint8 getFlags () const { return flags; }
	// The system's attribute bits (FILE_ATTRIBUTE_*) of the entry that current
	// or next answered last; 0 before the first.
	uint32 getEntryAttributes () const { return entryAttributes; }

private:
	struct FindRecord;

	void closeSearch ();
	// Moves the search one entry on; at end when there is none.
	void step ();

	FNPath* entry;
	uint8 flags;
	bool skipFileTypes;
	FNPath* folder;
	void* search;
	FindRecord* findRecord;
	bool atEnd;
	uint32 entryAttributes;
};
