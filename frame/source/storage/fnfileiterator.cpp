/*
 * Lists one local folder with the Win32 find-first/find-next search. The search stands one entry
 * ahead of the caller: reset opens it and passes over "." and "..", current builds a path from the
 * record at hand, and next does the same and then steps on. One entry path is refilled for each
 * answer, so a caller that wants to keep an entry must copy it before asking again.
 */
#include "storage/fnfileiterator.h"

#include "base/fclassregistry.h"
#include "base/fwidechar.h"
#include "storage/fnpath.h"
#include "storage/fpathtext.h"

#include <windows.h>

#include <new>

struct FNFileIterator::FindRecord
{
	WIN32_FIND_DATAW data;
};

MetaClass FNFileIterator::metaClass ("FNFileIterator", nullptr, nullptr, &FFileIterator::metaClass);

namespace {

bool isName (const WCHAR* name, const char16* text)
{
	return std::u16string_view (asChar16 (name)) == text;
}

// Shell links are judged by the name alone, folders included.
bool isShellLinkName (const std::u16string& name)
{
	// The last dot decides: "a.LNK" is a link, "a.lnk.txt" is not.
	size_t dot = name.rfind (u'.');
	return dot != std::u16string::npos && pathtext::equalNoCase (name.substr (dot), u".lnk");
}

} // namespace

FNFileIterator::FNFileIterator (FObject* folderObject, uint8 iteratorFlags, bool skipTypes)
: FFileIterator (folderObject),
  entry (new (std::nothrow) FNPath (FPath::kFile)),
  flags (iteratorFlags),
  skipFileTypes (skipTypes),
  folder (FNPath::cast (folderObject)),
  search (nullptr),
  findRecord (new (std::nothrow) FindRecord),
  atEnd (true),
  entryAttributes (0)
{
	reset ();
}

FNFileIterator::FNFileIterator (const FNFileIterator& other)
: FFileIterator (other),
  entry (new (std::nothrow) FNPath (FPath::kFile)),
  flags (other.flags),
  skipFileTypes (other.skipFileTypes),
  folder (other.folder),
  search (nullptr),
  findRecord (new (std::nothrow) FindRecord),
  atEnd (true),
  entryAttributes (0)
{
	reset ();
}

FNFileIterator::~FNFileIterator ()
{
	delete findRecord;
	closeSearch ();
	if (entry)
		entry->release ();
}

FNFileIterator* FNFileIterator::clone ()
{
	return new (std::nothrow) FNFileIterator (*this);
}

void FNFileIterator::closeSearch ()
{
	if (search)
		FindClose (search);
	search = nullptr;
}

void FNFileIterator::reset ()
{
	closeSearch ();
	atEnd = true;
	// A folder that is no FNPath, or a failed allocation, leaves atEnd set, so current never
	// reaches a null record.
	if (!folder || !entry || !findRecord)
		return;
	char16 pattern[FNPath::kMaxPath + 2];
	folder->getNativePath (pattern);
	std::u16string_view text (pattern);
	if (text.empty ())
		return;
	if (text.find (u'*') == std::u16string_view::npos)
	{
		// The finished pattern has at most 259 characters plus the terminator: "C:\Data" (7)
		// becomes "C:\Data\*" (9), "C:\" becomes "C:\*".
		size_t length = text.size ();
		if (text.back () == FPath::kSeparator)
		{
			if (length >= 259)
				return;
			pattern[length] = u'*';
			pattern[length + 1] = 0;
		}
		else
		{
			if (length >= 258)
				return;
			pattern[length] = FPath::kSeparator;
			pattern[length + 1] = u'*';
			pattern[length + 2] = 0;
		}
	}
	HANDLE handle = FindFirstFileW (asWCHAR (pattern), &findRecord->data);
	if (handle == INVALID_HANDLE_VALUE)
		return;
	search = handle;
	atEnd = false;
	if (isName (findRecord->data.cFileName, u"."))
		step ();
	// Looks at the record that step has just loaded. A drive root lists neither name, and its
	// first entry is then kept.
	if (!atEnd && isName (findRecord->data.cFileName, u".."))
		step ();
}

void FNFileIterator::step ()
{
	// A failed step leaves the handle open; reset or the destructor closes it.
	if (!search || !FindNextFileW (search, &findRecord->data))
		atEnd = true;
}

FPath* FNFileIterator::current ()
{
	if (atEnd || !folder)
		return nullptr;
	const WIN32_FIND_DATAW& data = findRecord->data;
	std::u16string name (asChar16 (data.cFileName));
	uint16 type = FPath::kFile;
	if (isShellLinkName (name))
		type = FPath::kShellLink;
	else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
		type = FPath::kFolder;

	// Kept apart from the record, which next overwrites before its caller can ask.
	entryAttributes = data.dwFileAttributes;
	*entry = *folder;
	entry->descend (name.c_str (), type);
	// A file of 3000000000 bytes gives -1294967296 here.
	entry->setTag (static_cast<int32> (data.nFileSizeLow));
	uint16 entryFlags = entry->getFlags () & ~FPath::kHidden;
	if (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN)
		entryFlags |= FPath::kHidden;
	entry->setFlags (entryFlags);
	if (!skipFileTypes)
		entry->updateFileType (false);
	return entry;
}

FPath* FNFileIterator::next ()
{
	FPath* result = current ();
	if (result)
		step ();
	return result;
}
