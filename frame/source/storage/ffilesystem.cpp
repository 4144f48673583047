#include "storage/ffilesystem.h"

#include "base/fclassregistry.h"
#include "base/fstring.h"

#include <windows.h>

MetaClass FFileSystem::metaClass ("FFileSystem", nullptr, nullptr, &CmObject::metaClass);
MetaClass FFileIterator::metaClass ("FFileIterator", nullptr, nullptr, &CmObject::metaClass);

int32 mapWin32FileError (int32 systemError)
{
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

void getSystemErrorText (int32 systemError, String& text)
{
	if (systemError == 0)
	{
		text.assign (u"No error occurred.");
		return;
	}
	LPWSTR message = nullptr;
	DWORD length = FormatMessageW (FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr,
	                               static_cast<DWORD> (systemError), MAKELANGID (LANG_NEUTRAL, SUBLANG_DEFAULT),
	                               reinterpret_cast<LPWSTR> (&message), 0, nullptr);
	if (length > 0 && message)
		text.assign (reinterpret_cast<const char16*> (message));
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

bool FFileSystem::createFolder (FPath* /*path*/)
{
	return false;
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
