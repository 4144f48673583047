#include "storage/fattrfile.h"

#include "base/fattributes.h"
#include "base/fattrxml.h"
#include "base/ffilestream.h"
#include "base/fstring.h"
#include "base/xmldocument.h"
#include "gui/dialogs/ualertcontroller.h"
#include "gui/utranslator.h"
#include "storage/ffiletype.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <new>

namespace {

FTranslatedString replaceQuestion ("Do you want to replace ");

// A stream keeps a reference to its path, which may outlive the caller's
// (often a local) path: streams get a copy of their own.
FNPath* ownCopy (FNPath& path)
{
	return new (std::nothrow) FNPath (path);
}

FStream* openForReading (FNPath& path)
{
	TRefHolder<FNPath> own (ownCopy (path), false);
	return own ? nativeFileSystem->openStream (own, kOpenRead | kOpenShareRead, nullptr) : nullptr;
}

bool hasStreamError (FStream* stream)
{
	return stream->isKindOf (FFileStream::classID (), true) && static_cast<FFileStream*> (stream)->hasError ();
}

// Copies a file into a stream open for writing; false when a read or a
// write failed. The stream stays open.
bool copyStreamTo (FNPath& source, FStream* out)
{
	FStream* in = openForReading (source);
	if (!in)
		return false;
	constexpr int64 kBlockSize = 64 * 1024;
	char8* block = new (std::nothrow) char8[kBlockSize];
	bool copied = block != nullptr;
	while (copied)
	{
		int64 count = in->readRaw (block, kBlockSize);
		// A failed read answers the bytes it moved and keeps the error.
		if (count < 0 || hasStreamError (in))
			copied = false;
		else if (count == 0)
			break;
		else if (out->writeRaw (block, count) != count)
			copied = false;
	}
	delete[] block;
	nativeFileSystem->closeStream (in);
	return copied;
}

bool copyFileInto (FStream* out, void* source)
{
	return copyStreamTo (*static_cast<FNPath*> (source), out);
}

// The path of an attribute file name in a default folder with the file type's
// extension; false when the folder is not there (or cannot be made).
bool attributeFilePath (FNPath& path, const char16* name, FNPath::DefaultFolder kind, bool create,
                        const FFileType& type)
{
	if (!name || !name[0])
		return false;
	path = FNPath (FPath::kFile);
	path.setName (name);
	if (!path.setDefaultFolder (kind, nullptr, create))
		return false;
	path.setFileType (type);
	path.appendExtension (false);
	return true;
}

bool dataFilePath (FNPath& path, const char16* name, bool create = false)
{
	return attributeFilePath (path, name, FNPath::kApplicationDataFolder, create, getAttributeFileType ());
}

bool safetyCopyPath (FNPath& path, const char16* name)
{
	String oldName (name);
	oldName.append (u"_old");
	return dataFilePath (path, oldName.text16 ());
}

// Whether the user agrees to replace the file N.
bool userAgreesToReplace (const char16* name)
{
	String message (replaceQuestion.get ());
	message.append (name);
	message.append (u"?");
	return UAlertController::showAlert (message.text16 (), 1, StandardTexts::replace.get (),
	                                    StandardTexts::cancel.get (), nullptr, nullptr) == 1;
}

struct TreeWrite
{
	const char8* rootName;
	FAttributes* tree;
	CmObject* object;  // when set, its stored state is the tree
};

bool writeTree (FStream* stream, void* data)
{
	auto* job = static_cast<TreeWrite*> (data);
	FAttributes* tree = job->tree;
	TRefHolder<FAttributes> stored (job->object ? new (std::nothrow) FAttributes : nullptr, false);
	if (job->object)
	{
		if (!stored || !job->object->storeAttributes (stored))
			return false;
		tree = stored;
	}
	FAttrXmlContext context (stream, true);
	return writeAttributesXml (context, job->rootName, tree);
}

bool saveTree (const char16* name, TreeWrite& job, bool confirmReplace, int32* systemError)
{
	FNPath temporary;
	FStream* stream = openAttributeFileForWriting (name, confirmReplace, temporary, systemError);
	if (!stream)
		return false;
	bool written = writeTree (stream, &job);
	written = closeWrittenFile (stream, systemError) && written;
	return finishAttributeFileWrite (name, written, temporary, systemError);
}

} // namespace

//------------------------------------------------------------------------------
FFileType& getAttributeFileType ()
{
	static FFileType type (u"Zelmorith XML File", u"TEXT", u"xml", u"xml", nullptr, nullptr);
	return type;
}

FFileType& getAttributeFileBackupType ()
{
	static FFileType type (u"Zelmorith XML File (Backup)", u"TEXT", u"xml.backup", u"xml.backup", nullptr, nullptr);
	return type;
}

namespace {

bool readTreeFile (FStream* stream, const char8* rootName, FAttributes* target)
{
	bool read;
	{
		FAttrXmlContext context (stream, false);
		read = context.read (rootName, target);
	}
	nativeFileSystem->closeStream (stream);
	return read;
}

} // namespace

FStream* openAttributeFileForReading (const char16* name)
{
	if (!nativeFileSystem)
		return nullptr;
	FNPath path;
	if (dataFilePath (path, name))
		if (FStream* stream = openForReading (path))
			return stream;
	// A file the user has never written may ship beside the program.
	if (attributeFilePath (path, name, FNPath::kApplicationFolder, false, getAttributeFileType ()))
		return openForReading (path);
	return nullptr;
}

bool loadAttributesFromXmlFile (const char16* name, const char8* rootName, FAttributes* target)
{
	if (!target)
		return false;
	if (!nativeFileSystem)
		return false;
	// A save that ended half way leaves N.xml missing or broken beside the
	// safety copy N_old.xml, which then holds the last good state.
	FNPath path, old;
	bool haveOld = dataFilePath (path, name) && safetyCopyPath (old, name) && nativeFileSystem->exists (&old);
	if (haveOld)
	{
		bool wasEmpty = target->getTable ().count () == 0;
		if (FStream* stream = openForReading (path))
		{
			if (readTreeFile (stream, rootName, target))
				return true;
			// What the broken file gave is dropped where nothing else was there.
			if (wasEmpty)
				target->removeAll ();
		}
		if (FStream* stream = openForReading (old))
			return readTreeFile (stream, rootName, target);
	}
	FStream* stream = openAttributeFileForReading (name);
	return stream && readTreeFile (stream, rootName, target);
}

bool loadObjectFromXmlFile (const char16* name, const char8* rootName, CmObject* object)
{
	if (!object)
		return false;
	TRefHolder<FAttributes> tree (new (std::nothrow) FAttributes, false);
	if (!tree || !loadAttributesFromXmlFile (name, rootName, tree))
		return false;
	return object->restoreAttributes (tree);
}

FStream* openAttributeFileForWriting (const char16* name, bool confirmReplace, FNPath& temporary, int32* systemError)
{
	temporary = FNPath (FPath::kFile);
	FNPath path;
	if (!nativeFileSystem || !dataFilePath (path, name, true))
		return nullptr;
	if (confirmReplace && nativeFileSystem->exists (&path) && !userAgreesToReplace (name))
		return nullptr;
	return createFileBeside (path, temporary, systemError, true);
}

bool finishAttributeFileWrite (const char16* name, bool written, FNPath& temporary, int32* systemError)
{
	FNPath path, old;
	bool placed = false;
	if (dataFilePath (path, name) && written)
		placed = replaceFile (temporary, path, true, systemError);
	if (!placed)
	{
		// A file that stays the user's alone takes the place in one rename,
		// which never stops half way: N.xml is as it was.
		nativeFileSystem->deleteFile (&temporary);
		return false;
	}
	// An earlier version's safety copy is stale once N.xml is whole.
	if (safetyCopyPath (old, name) && nativeFileSystem->exists (&old))
		nativeFileSystem->deleteFile (&old);
	return true;
}

bool saveAttributesToXmlFile (const char16* name, const char8* rootName, FAttributes* tree, bool confirmReplace,
                              int32* systemError)
{
	if (!tree)
		return false;
	TreeWrite job {rootName, tree, nullptr};
	return saveTree (name, job, confirmReplace, systemError);
}

bool saveObjectToXmlFile (const char16* name, const char8* rootName, CmObject* object, bool confirmReplace,
                          int32* systemError)
{
	if (!object)
		return false;
	TreeWrite job {rootName, nullptr, object};
	return saveTree (name, job, confirmReplace, systemError);
}

bool deleteAttributeFile (const char16* name)
{
	FNPath path;
	return dataFilePath (path, name) && nativeFileSystem->deleteFile (&path);
}

bool attributeFileExists (const char16* name)
{
	FNPath path;
	return dataFilePath (path, name) && nativeFileSystem->exists (&path);
}

bool getAttributeFilePath (const char16* name, FNPath& path)
{
	return dataFilePath (path, name);
}

bool renameAttributeFile (const char16* name, const char16* newName)
{
	FNPath path;
	return newName && dataFilePath (path, name) && nativeFileSystem->rename (&path, newName);
}

bool backupAttributeFile (const char16* name)
{
	FNPath path, backup, temporary;
	if (!dataFilePath (path, name) ||
	    !attributeFilePath (backup, name, FNPath::kApplicationDataFolder, false, getAttributeFileBackupType ()) ||
	    nativeFileSystem->exists (&backup) || !nativeFileSystem->exists (&path))
		return false;
	// An existing backup is never overwritten, even one that appears meanwhile.
	FStream* out = createFileBeside (backup, temporary, nullptr, true);
	return out && placeWrittenFile (out, temporary, backup, copyStreamTo (path, out));
}

bool restoreAttributeFileBackup (const char16* name)
{
	FNPath path, backup;
	if (!dataFilePath (path, name) ||
	    !attributeFilePath (backup, name, FNPath::kApplicationDataFolder, false, getAttributeFileBackupType ()))
		return false;
	if (!nativeFileSystem->exists (&backup) || !nativeFileSystem->exists (&path))
		return false;
	// The backup's copy takes N.xml's place in one step, and N.xml stands as
	// it was before that step. Attribute files are the user's alone, so the
	// copy is made so and does not take on the rights of the file it replaces.
	if (!writeFileSafely (path, true, &copyFileInto, &backup))
		return false;
	return nativeFileSystem->deleteFile (&backup);
}
