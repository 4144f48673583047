/*
 * Replaces an XML file by way of a renamed old copy, so the steps must keep their order: remove a
 * stale copy, rename the current file, write and close the new one, then delete either the copy or
 * the failed file. A copy found while fileName itself is missing is left untouched.
 */
#include "storage/fpresetfile.h"

#include "base/fattrxml.h"
#include "base/ffilestream.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

bool writeRootObjectFile (FNPath& folder, const char16* fileName, const char16* safetyName, const char8* rootElement,
                          const char8* rootObjectName, CmObject* object)
{
	if (!object || !nativeFileSystem)
		return false;
	FNPath path (fileName, folder, FPath::kFile);
	FNPath safetyCopy (safetyName, folder, FPath::kFile);

	bool hasSafetyCopy = false;
	if (nativeFileSystem->exists (&path))
	{
		if (nativeFileSystem->exists (&safetyCopy) && !nativeFileSystem->deleteFile (&safetyCopy))
			return false;
		// Without a safety copy the only good version would be emptied below.
		FNPath moved (path);
		if (!nativeFileSystem->rename (&moved, safetyName))
			return false;
		hasSafetyCopy = true;
	}

	auto restore = [&] () {
		if (hasSafetyCopy)
			nativeFileSystem->rename (&safetyCopy, fileName);
	};

	FStream* stream = nativeFileSystem->createFile (&path, kOpenWrite, nullptr);
	if (!stream)
	{
		restore ();
		return false;
	}
	bool written;
	{
		// The context ends with this block, so it never outlives the stream closed below.
		FAttrXmlContext context (stream, true);
		written = context.addRoot (rootObjectName, object) && writeRootObjectsXml (context, rootElement);
	}
	// The file stream keeps the first failed write (a full disk).
	if (stream->isKindOf (FFileStream::classID (), true) && static_cast<FFileStream*> (stream)->hasError ())
		written = false;
	nativeFileSystem->closeStream (stream);

	if (!written)
	{
		// The partial file goes first, which frees its name for the rename in restore.
		nativeFileSystem->deleteFile (&path);
		restore ();
		return false;
	}
	if (hasSafetyCopy)
		nativeFileSystem->deleteFile (&safetyCopy);
	return true;
}
