#include "storage/fsettingsfile.h"

#include "base/fattributes.h"
#include "base/fattrxml.h"
#include "base/ffilestream.h"
#include "base/fstring.h"
#include "storage/ffilesystem.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <new>

namespace {

FNPath* settingsPath (const char16* fileName, bool create)
{
	if (!fileName || !fileName[0])
		return nullptr;
	String name (fileName);
	name.append (u".xml");
	auto* path = new (std::nothrow) FNPath (FPath::kFile);
	if (!path)
		return nullptr;
	path->setName (name.text16 ());
	if (!path->setDefaultFolder (FNPath::kApplicationDataFolder, nullptr, create))
	{
		path->release ();
		return nullptr;
	}
	return path;
}

} // namespace

bool loadSettingsFile (const char16* fileName, const char8* rootName, CmObject* object)
{
	TRefHolder<FNPath> path (settingsPath (fileName, false), false);
	if (!object || !path || !nativeFileSystem)
		return false;
	FStream* stream = nativeFileSystem->openStream (path, kOpenRead, nullptr);
	if (!stream)
		return false;
	TRefHolder<FAttributes> tree (new (std::nothrow) FAttributes, false);
	bool read = false;
	if (tree)
	{
		FAttrXmlContext context (stream, false);
		read = context.read (rootName, tree);
	}
	nativeFileSystem->closeStream (stream);
	return read && object->restoreAttributes (tree);
}

bool saveSettingsFile (const char16* fileName, const char8* rootName, CmObject* object)
{
	TRefHolder<FNPath> path (settingsPath (fileName, true), false);
	if (!object || !path || !nativeFileSystem)
		return false;
	TRefHolder<FAttributes> tree (new (std::nothrow) FAttributes, false);
	if (!tree || !object->storeAttributes (tree))
		return false;
	FStream* stream = nativeFileSystem->createFile (path, kOpenWrite, nullptr);
	if (!stream)
		return false;
	bool written;
	{
		FAttrXmlContext context (stream, true);
		written = writeAttributesXml (context, rootName, tree);
	}
	if (stream->isKindOf (FFileStream::classID (), true) && static_cast<FFileStream*> (stream)->hasError ())
		written = false;
	nativeFileSystem->closeStream (stream);
	if (!written)
		nativeFileSystem->deleteFile (path);
	return written;
}
