/*
 * Translates Windows errors into the framework's codes and messages, gives the refusing defaults
 * that concrete file systems override, and builds copying and counting on those overridable
 * operations. A copy reads through one file system and writes through the other, reporting
 * progress and polling for a cancel after each block; a native destination passes through a
 * temporary file first. Iterators hold what they iterate by reference. A component's listing is
 * read one entry ahead, so reset has to come before the first next.
 */
#include "storage/ffilesystem.h"

#include "base/fclassregistry.h"
#include "base/ffilestream.h"
#include "base/fprogress.h"
#include "base/fstring.h"
#include "base/fwidechar.h"
#include "collect/cmbuffer.h"
#include "storage/fattrfile.h"
#include "storage/fnfileiterator.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fpath.h"

#include <windows.h>

MetaClass FFileSystem::metaClass ("FFileSystem", nullptr, nullptr, &CmObject::metaClass);
MetaClass FFileIterator::metaClass ("FFileIterator", nullptr, nullptr, &CmObject::metaClass);

int32 mapWin32FileError (int32 systemError)
{
	// Several system codes fold into one, such as the three that give kFileErrReadWrite, so the
	// system code cannot be recovered from the result. A caller that also wants getSystemErrorText
	// must keep the original value.
	switch (systemError)
	{
	case 0:
		return 0;
	case ERROR_FILE_NOT_FOUND:
		return kFileErrNotFound;
	case ERROR_ACCESS_DENIED:
		return kFileErrNotAllowed;
	case ERROR_WRITE_FAULT:
	case ERROR_READ_FAULT:
	case ERROR_GEN_FAILURE:
		return kFileErrReadWrite;
	case ERROR_DISK_FULL:
		return kFileErrDiskFull;
	case ERROR_INVALID_NAME:
		return kFileErrInvalidName;
	case ERROR_FILE_READ_ONLY:
		return kFileErrReadOnly;
	default:
		return kFileErrUnexpected;
	}
}

namespace {

constexpr const char16* kNoErrorText = u"No error occurred.";

struct FileErrorMessage
{
	int32 code;
	const char16* text;
};

// The order matters at one place: getFileErrorText takes the entry at index 1 for a code it does
// not find, so kFileErrUnexpected has to stay second.
const FileErrorMessage kFileErrorMessages[] = {
    {0, kNoErrorText},
    {kFileErrUnexpected, u"An unexpected error occurred. The system's description is: "},
    {kFileErrReadWrite, u"A reading/writing error occurred. This disk is not working normaly."},
    {kFileErrNotFound, u"The file/folder could not be found at this location."},
    {kFileErrInvalidName, u"This name is too long."},
    {kFileErrDiskFull, u"This disk is full."},
    {kFileErrReadOnly, u"This disk is read only."},
    {kFileErrNotAllowed, u"This operation is not allowed."},
};

constexpr int32 kCopyBlockSize = 65536;
constexpr int64 kLargestProgressValue = 0x7fffffff;

} // namespace

void getFileErrorText (int32 fileError, String& text)
{
	for (const FileErrorMessage& message : kFileErrorMessages)
		if (message.code == fileError)
		{
			text.assign (message.text);
			return;
		}
	text.assign (kFileErrorMessages[1].text);
}

void getSystemErrorText (int32 systemError, String& text)
{
	if (systemError == 0)
	{
		text.assign (kNoErrorText);
		return;
	}
	// With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
	// through this pointer, which is why the pointer's own address is cast to LPWSTR. The buffer
	// must go back through LocalFree. An error without a message gives an empty text.
	LPWSTR message = nullptr;
	DWORD length = FormatMessageW (FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr,
	                               static_cast<DWORD> (systemError), MAKELANGID (LANG_NEUTRAL, SUBLANG_DEFAULT),
	                               reinterpret_cast<LPWSTR> (&message), 0, nullptr);
	if (length > 0 && message)
		text.assign (asChar16 (message));
	else
		text.assign (u"");
	if (message)
		LocalFree (message);
}

FStream* FFileSystem::createFile (FPath* /*path*/, int32 /*mode*/, int32* /*systemError*/)
{
	return nullptr;
}

FStream* FFileSystem::openStream (FPath* /*path*/, int32 /*mode*/, int32* /*systemError*/)
{
	return nullptr;
}

bool FFileSystem::closeStream (FStream* /*stream*/)
{
	return false;
}

bool FFileSystem::deleteFile (FPath* /*path*/)
{
	return false;
}

bool FFileSystem::exists (FPath* /*path*/)
{
	return false;
}

bool FFileSystem::rename (FPath* /*path*/, const char16* /*newName*/)
{
	return false;
}

bool FFileSystem::move (FPath* /*source*/, FPath* /*destination*/, bool /*updateSource*/)
{
	return false;
}

FPath* FFileSystem::copy (FPath* source, FPath* destination, ProgressReporter* progress, int32* systemError)
{
	return copyFileBetween (this, source, this, destination, progress, false, systemError);
}

bool FFileSystem::createFolder (FPath* /*path*/)
{
	return false;
}

bool FFileSystem::setCurrentFolder (FPath* /*path*/)
{
	return false;
}

bool FFileSystem::getVolumeName (FPath* /*path*/, String& /*name*/)
{
	return false;
}

bool FFileSystem::removeFolder (FPath* /*path*/, bool /*recursive*/)
{
	return false;
}

bool FFileSystem::getFileTimes (FPath* /*path*/, CmTime& /*modified*/, CmTime& /*created*/)
{
	return true;
}

int64 FFileSystem::getSize (FStream* /*stream*/)
{
	return 0;
}

int64 FFileSystem::getFileSize (FPath* /*path*/)
{
	return 0;
}

int32 FFileSystem::reservedQuery (FPath* /*path*/)
{
	return 0;
}

bool FFileSystem::isComponentPath (FPath* /*path*/)
{
	return false;
}

bool FFileSystem::makeValidName (String& /*name*/, char16 /*replacement*/, bool /*trim*/)
{
	return true;
}

FFileIterator* FFileSystem::createIterator (FPath* /*folder*/, int32 /*flags*/)
{
	return nullptr;
}

namespace {

// A symbolic link or junction to a folder is listed as a folder, but what it
// leads to may be anywhere (the home folder, a folder above): a walk counts
// it and does not go in.
bool isFolderLink (FFileIterator& iterator)
{
	// Only the native iterator can tell its entry's attributes, so the class is checked before the
	// cast. For any other iterator the answer is false and a recursive walk enters the folder.
	return iterator.isKindOf (FNFileIterator::classID (), true) &&
	       (static_cast<FNFileIterator&> (iterator).getEntryAttributes () & FILE_ATTRIBUTE_REPARSE_POINT);
}

} // namespace

int32 FFileSystem::countEntries (FPath* folder, bool countFolders, bool recursive, int64* totalSize)
{
	FFileIterator* iterator = createIterator (folder, 1);
	if (!iterator)
		return 0;
	// A folder with two files and a sub-folder holding three files gives 2 + 1 + 3 = 6 when
	// recursive and counting folders, and 5 without counting folders. The sizes are only added to
	// totalSize, here and in the recursive calls, so the caller must set it to zero first.
	int32 count = 0;
	iterator->reset ();
	while (FPath* entry = iterator->next ())
	{
		if (entry->isFolder ())
		{
			if (countFolders)
				count++;
			if (recursive && !isFolderLink (*iterator))
			{
				// The entry is the iterator's and changes with its next step.
				TRefHolder<FPath> below (entry->clone (), false);
				if (below)
					count += countEntries (below, countFolders, recursive, totalSize);
			}
		}
		else
		{
			count++;
			if (totalSize)
				*totalSize += getFileSize (entry);
		}
	}
	iterator->release ();
	return count;
}

//------------------------------------------------------------------------------
// Copying

namespace {

// Reports the copy of one file and lends the reporter a cancel flag when it
// has none, for the length of the copy.
class CopyProgress
{
public:
	CopyProgress (ProgressReporter* reporter, int64 size, FPath* source) : reporter (reporter)
	{
		if (!reporter)
			return;
		// A scale below 1 counts as 1. For 5,000,000,000 bytes at scale 1 the divisor becomes
		// 5,000,000,000 / 2,147,483,647 + 1 = 3, and the maximum 1,666,666,666 fits an int32.
		// report divides by the same divisor, so value and maximum stay comparable.
		divisor = reporter->getScale ();
		if (divisor < 1)
			divisor = 1;
		// The value must fit 31 bits.
		if (size > kLargestProgressValue && divisor == 1)
			divisor = size / kLargestProgressValue + 1;
		if (!reporter->getCancelFlag ())
		{
			// The flag is a member of this object, so the destructor has to take it back, or the
			// reporter would keep a pointer to a variable that no longer exists. A flag the
			// reporter already had is left alone.
			reporter->setCancelFlag (&localCancel);
			lentFlag = true;
		}
		reporter->begin ();
		reporter->setMinimum (0);
		reporter->setMaximum (static_cast<int32> (size / divisor));
		reporter->setValue (0);
		String text (u"Copying File: ");
		text.append (source->getName ());
		reporter->setText (text.text16 ());
	}
	~CopyProgress ()
	{
		if (!reporter)
			return;
		reporter->end ();
		if (lentFlag)
			reporter->setCancelFlag (nullptr);
	}

	// The bytes copied so far; true when the copy is to stop.
	bool report (int64 copied)
	{
		if (!reporter)
			return false;
		reporter->setValue (static_cast<int32> (copied / divisor));
		return reporter->isCancelled ();
	}

	CopyProgress (const CopyProgress&) = delete;
	CopyProgress& operator= (const CopyProgress&) = delete;

private:
	ProgressReporter* reporter;
	int64 divisor = 1;
	bool localCancel = false;
	bool lentFlag = false;
};

// A file stream answers 0 for a failed read as for the end; its kept error
// tells them apart.
bool readFailed (FStream* stream, int64 read)
{
	// A negative count is a failure for every stream. Zero is ambiguous only for an FFileStream,
	// whose error state is asked; for other streams zero means the end.
	if (read < 0)
		return true;
	if (read == 0 && stream->isKindOf (FFileStream::classID (), true))
		return static_cast<FFileStream*> (stream)->hasError ();
	return false;
}

} // namespace

FPath* copyFileBetween (FFileSystem* sourceSystem, FPath* source, FFileSystem* destinationSystem,
                        FPath* destination, ProgressReporter* progress, bool overwrite, int32* systemError)
{
	if (!sourceSystem || !source || !destinationSystem || !destination)
		return nullptr;
	if (!sourceSystem->exists (source) || (!overwrite && destinationSystem->exists (destination)))
		return nullptr;
	int64 size = 0;
	if (progress)
	{
		// Without a known size there is no maximum to report against, so the reporter is dropped.
		// Since report then answers false, such a copy does not react to a cancel either.
		size = sourceSystem->getFileSize (source);
		if (size <= 0)
			progress = nullptr;
	}

	FStream* input = sourceSystem->openStream (source, kOpenRead | kOpenShareRead, systemError);
	if (!input)
		return nullptr;  // nothing made yet, nothing to undo
	// A native destination is written beside itself first and then put in
	// place in one step: a failed copy leaves a file it was to overwrite as it
	// was, and without overwriting a file that appeared meanwhile is kept.
	FNPath temporary;
	const bool beside = destinationSystem == nativeFileSystem;
	FStream* output = beside ? createFileBeside (*destination, temporary, systemError)
	                         : destinationSystem->createFile (destination, kOpenWrite, systemError);
	if (!output)
	{
		sourceSystem->closeStream (input);
		return nullptr;
	}

	bool failed = false;
	{
		// The inner block ends the report before the streams are closed and the file is put in
		// place, so end is called and a lent cancel flag withdrawn on every way out of the loop.
		CopyProgress report (progress, size, source);
		CmBuffer block (kCopyBlockSize);
		if (!block.getData ())
			failed = true;
		int64 copied = 0;
		while (!failed)
		{
			// A file of 150,000 bytes arrives as 65,536, 65,536 and 18,928 bytes, then 0 ends the
			// loop. A short read is no error, as just the bytes read are written; a short write is
			// one.
			int64 read = input->readRaw (block.getData (), kCopyBlockSize);
			if (readFailed (input, read))
			{
				failed = true;
				break;
			}
			if (read == 0)
				break;
			if (output->writeRaw (block.getData (), read) != read)
			{
				failed = true;
				break;
			}
			copied += read;
			// A cancel seen after the last block still fails the copy, although all bytes have
			// been written by then.
			if (report.report (copied))
				failed = true;
		}
	}
	sourceSystem->closeStream (input);
	if (beside)
	{
		// The output stream is not closed here on this branch: it goes to the helper together with
		// the temporary path and the outcome. The call is therefore made after a failed copy too.
		bool placed = overwrite ? replaceWithWrittenFile (output, temporary, *destination, !failed)
		                        : placeWrittenFile (output, temporary, *destination, !failed);
		return placed ? destination : nullptr;
	}
	destinationSystem->closeStream (output);

	// No partial copy stays behind.
	if (failed)
	{
		destinationSystem->deleteFile (destination);
		return nullptr;
	}
	return destination;
}

bool copyFolderFilesBetween (FFileSystem* sourceSystem, FPath* folder, FFileSystem* destinationSystem,
                             ProgressReporter* progress)
{
	if (!sourceSystem || !destinationSystem)
		return false;
	if (progress)
		progress->begin ();
	bool copied = true;
	if (FFileIterator* iterator = sourceSystem->createIterator (folder, 1))
	{
		iterator->reset ();
		while (FPath* entry = iterator->current ())
		{
			// The same path object serves as source and destination. It belongs to the iterator,
			// so the step to the next entry comes only after the copy is done. Each copy's own
			// begin and end nest inside the pair made here.
			if (!copyFileBetween (sourceSystem, entry, destinationSystem, entry, progress, true, nullptr))
			{
				copied = false;
				break;
			}
			iterator->next ();
		}
		iterator->release ();
	}
	if (progress)
		progress->end ();
	return copied;
}

FFileIterator::FFileIterator (FObject* iterated) : object (iterated)
{
	if (object)
		object->addRef ();
}

FFileIterator::FFileIterator (const FFileIterator& other) : CmObject (), object (other.object)
{
	if (object)
		object->addRef ();
}

FFileIterator::~FFileIterator ()
{
	if (object)
		object->release ();
}

FFileIterator* FFileIterator::clone ()
{
	return new (std::nothrow) FFileIterator (*this);
}

FPath* FFileIterator::current ()
{
	return nullptr;
}

FPath* FFileIterator::next ()
{
	return nullptr;
}

void FFileIterator::reset () {}

//------------------------------------------------------------------------------
// ComponentFileIterator

ComponentFileIterator::ComponentFileIterator (IComponentFileIterator* componentIterator)
: FFileIterator (nullptr), iterator (componentIterator), entry (nullptr), returned (nullptr)
{
	if (iterator)
		iterator->addRef ();
}

ComponentFileIterator::~ComponentFileIterator ()
{
	// The two pointers never share an entry, because next moves the reference from one to the
	// other; one release each is right.
	if (entry)
		entry->release ();
	if (returned)
		returned->release ();
	if (iterator)
		iterator->release ();
}

FPath* ComponentFileIterator::fetch ()
{
	if (!iterator)
		return nullptr;
	FPath* path = new (std::nothrow) FPath;
	if (!path)
		return nullptr;
	// Any result but kResultOk counts as the end of the listing, and the unfilled path is
	// released. A failed allocation looks like the end to the caller as well.
	if (iterator->next (path->getInterface ()) == kResultOk)
		return path;
	path->release ();
	return nullptr;
}

void ComponentFileIterator::reset ()
{
	if (entry)
		entry->release ();
	entry = nullptr;
	if (returned)
		returned->release ();
	returned = nullptr;
	if (iterator)
		iterator->reset ();
	entry = fetch ();
}

FPath* ComponentFileIterator::current ()
{
	return entry;
}

FPath* ComponentFileIterator::next ()
{
	// The entry handed out now must outlive the fetch of the following one.
	if (returned)
		returned->release ();
	// For a listing of A and B, reset fetches A. The first next answers A and fetches B; the
	// second releases A, answers B and finds the end; the third releases B and answers null. Later
	// calls stay null without asking the component again.
	returned = entry;
	if (!returned)
		return nullptr;
	entry = fetch ();
	return returned;
}
