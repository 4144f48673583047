#include "storage/fpath.h"

#include "base/fclassregistry.h"
#include "storage/fpathtext.h"

MetaClass FPath::metaClass ("FPath", &createFObject<FPath>, nullptr, &CmObject::metaClass);

FPath::FPath () : flags (0), type (kFile)
{
	name.assign (u"");
	folder.assign (u"");
}

FPath::FPath (const FPath& other) : CmObject (), fileType (other.fileType), flags (other.flags), type (other.type)
{
	name.assign (other.name);
	folder.assign (other.folder);
}

FPath::~FPath () {}

FPath& FPath::operator= (const FPath& other)
{
	if (&other != this)
	{
		name.assign (other.name);
		folder.assign (other.folder);
		type = other.type;
		fileType = other.fileType;
		flags = other.flags;
	}
	return *this;
}

FPath* FPath::clone ()
{
	return new (std::nothrow) FPath (*this);
}

void FPath::setName (const char16* text)
{
	name.assign (text ? text : u"");
}

String& FPath::getName ()
{
	return name;
}

bool FPath::getExtension (String& out)
{
	std::u16string text = pathtext::of (name);
	size_t dot = text.rfind (u'.');
	if (dot == std::u16string::npos || dot < 1)
		return false;
	std::u16string extension = text.substr (dot + 1);
	if (fileType.isDefined ())
	{
		if (!pathtext::equalNoCase (extension, pathtext::of (fileType.getExtension ())) &&
		    !pathtext::equalNoCase (extension, pathtext::of (fileType.getUnixType ())))
			return false;
	}
	else if (extension.find (u' ') != std::u16string::npos)
		return false;
	out.assign (extension.c_str ());
	return true;
}

void FPath::setFileType (const FFileType& newType)
{
	fileType = newType;
}

void FPath::appendExtension (bool /*replace*/) {}

void FPath::updateFileType (bool /*probeContent*/)
{
	String extension;
	const char16* text = getExtension (extension) ? extension.text16 () : u"???";
	fileType.setDosType (text);
	fileType.setUnixType (text);
}

bool FPath::isFile ()
{
	return type == kFile;
}

bool FPath::isFolder ()
{
	return type == kFolder || type == kVolume;
}

bool FPath::isVisible ()
{
	return (flags & kHidden) == 0;
}

void FPath::descend (const char16* newName, uint16 newType)
{
	std::u16string folderText = pathtext::of (folder);
	if (folderText.empty () || folderText.back () != kSeparator)
		folderText += kSeparator;
	if (!name.isEmpty ())
	{
		folderText += pathtext::of (name);
		folderText += kSeparator;
	}
	folder.assign (folderText.c_str ());
	name.assign (newName ? newName : u"");
	type = newType;
}

bool FPath::ascend ()
{
	type = kFolder;
	std::u16string folderText = pathtext::of (folder);
	if (isRootText (folderText.c_str ()))
	{
		if (name.isEmpty ())
			return false;
		name.assign (u"");
		// A drive root gives up its separator: the folder C:\ becomes C:.
		if (!folderText.empty () && folderText.back () == kSeparator && folderText.front () != kSeparator)
		{
			folderText.pop_back ();
			folder.assign (folderText.c_str ());
		}
		return true;
	}
	if (folderText.empty ())
		return false;
	while (!folderText.empty () && folderText.back () == kSeparator)
		folderText.pop_back ();
	size_t last = folderText.rfind (kSeparator);
	if (last == std::u16string::npos)
	{
		folder.assign (folderText.c_str ());
		return false;
	}
	name.assign (folderText.substr (last + 1).c_str ());
	folder.assign (folderText.substr (0, last + 1).c_str ());
	return true;
}

bool FPath::isRoot ()
{
	std::u16string full = pathtext::of (folder) + pathtext::of (name);
	return isRootText (full.c_str ());
}

bool FPath::isAbsolute ()
{
	return folder.isEmpty () || folder.text16 ()[0] == kSeparator;
}

String& FPath::getFolder ()
{
	return folder;
}

void FPath::setFolder (const char16* text)
{
	std::u16string folderText = text ? text : u"";
	if (!folderText.empty () && folderText.back () != kSeparator)
		folderText += kSeparator;
	folder.assign (folderText.c_str ());
}

bool FPath::getFullPath (String& out)
{
	out.assign ((pathtext::of (folder) + pathtext::of (name)).c_str ());
	return true;
}

bool FPath::isRootText (const char16* text)
{
	return text && text[0] == kSeparator && text[1] == 0;
}

FFileType& FPath::getFileType ()
{
	if (isFolder ())
	{
		if (fileType.getName ().isEmpty ())
			fileType.setName (u"Directory");
	}
	else if (!fileType.isDefined ())
		updateFileType (true);
	return fileType;
}

FPath* FPath::cast (FUnknown* unknown)
{
	CmObject* object = castToCmObject (unknown);
	return object && object->isKindOf (classID (), true) ? static_cast<FPath*> (object) : nullptr;
}
