#include "storage/fnpath.h"

#include "base/fclassregistry.h"
#include "storage/fnfilesystem.h"
#include "storage/fpathtext.h"

#include <cstring>

namespace {

FUnknown* createPlainPath ()
{
	return static_cast<FObject*> (new (std::nothrow) FNPath (FPath::kFile));
}

FNPath* defaultFolderOf (int32 kind)
{
	switch (kind)
	{
	case FNPath::kApplicationDataFolder:
		return &getApplicationDataFolder ();
	case FNPath::kTemporaryFolder:
		return &getTemporaryFolder ();
	case FNPath::kApplicationFolder:
		return &getApplicationFolder ();
	case FNPath::kSystemFolder:
		return &getSystemFolder ();
	default:
		return nullptr;
	}
}

// Creates the folder when it is missing; false when it stays missing.
bool ensureFolder (const std::u16string& folderText, bool create)
{
	FNPath folder (folderText.c_str (), FPath::kFolder);
	if (nativeFileSystem->folderExists (&folder))
		return true;
	return create && nativeFileSystem->createFolder (&folder);
}

} // namespace

MetaClass FNPath::metaClass ("FNPath", &createPlainPath, nullptr, &FPath::metaClass);

FNPath& getApplicationDataFolder ()
{
	static FNPath path (FPath::kFolder);
	return path;
}

FNPath& getTemporaryFolder ()
{
	static FNPath path (FPath::kFolder);
	return path;
}

FNPath& getApplicationFolder ()
{
	static FNPath path (FPath::kFolder);
	return path;
}

FNPath& getSystemFolder ()
{
	static FNPath path (FPath::kFolder);
	return path;
}

FNPath::FNPath (PathType pathType)
{
	type = pathType;
}

FNPath::FNPath (const char16* path, PathType pathType)
{
	type = pathType;
	setNativePath (path);
}

FNPath::FNPath (const char16* leafName, DefaultFolder kind, PathType pathType, const char16* subfolder, bool create)
{
	name.assign (leafName ? leafName : u"");
	type = pathType;
	setDefaultFolder (kind, subfolder, create);
}

FNPath::FNPath (const FNPath& other) : FPath (other), tag (other.tag) {}

FNPath::~FNPath () {}

FNPath& FNPath::operator= (const FNPath& other)
{
	if (&other != this)
	{
		name.assign (other.name);
		type = other.type;
		fileType = other.fileType;
		folder.assign (other.folder);
	}
	return *this;
}

FNPath* FNPath::clone ()
{
	return new (std::nothrow) FNPath (*this);
}

void FNPath::appendExtension (bool replace)
{
	String existing;
	if (fileType.isDefined () && getExtension (existing))
		return;
	std::u16string extension = pathtext::of (fileType.getExtension ());
	std::u16string leaf = pathtext::of (name);
	if (replace)
	{
		// The untyped rule: a dot after the first character, no space behind it.
		size_t dot = leaf.rfind (u'.');
		if (dot != std::u16string::npos && dot >= 1 && leaf.find (u' ', dot + 1) == std::u16string::npos)
			leaf.resize (dot);
	}
	// 259, so that name, dot and extension stay below the 260-unit limit.
	size_t maxLength = extension.size () < 259 ? 259 - extension.size () : 0;
	if (leaf.size () > maxLength)
		leaf.resize (maxLength);
	leaf += u'.';
	leaf += extension;
	name.assign (leaf.c_str ());
}

void FNPath::updateFileType (bool /*probeContent*/)
{
	fileType.clear ();
	if (type == kFolder)
		return;
	String extension;
	const char16* text = getExtension (extension) ? extension.text16 () : u"???";
	fileType.setDosType (text);
	fileType.setUnixType (text);
}

bool FNPath::isAbsolute ()
{
	return nativeFileSystem->isAbsolutePath (this);
}

bool FNPath::isRootText (const char16* text)
{
	return nativeFileSystem->isRootText (text);
}

void FNPath::getNativePath (char16* buffer) const
{
	std::u16string full = pathtext::of (folder) + pathtext::of (name);
	if (full.size () >= static_cast<size_t> (kMaxPath))
		full.clear ();
	memcpy (buffer, full.c_str (), (full.size () + 1) * sizeof (char16));
}

void FNPath::setNativePath (const char16* text)
{
	if (!text)
		return;
	std::u16string t = text;
	for (char16& c : t)
		if (c == u'/')
			c = kSeparator;
	if (t.size () >= 2 && t[1] == u':' && pathtext::isLetter (t[0]))
		t[0] = ConstString::toUpper (t[0]);
	if (t.size () >= 2 && t[0] == u'.' && t[1] == kSeparator)
		t.erase (0, 2);
	if (t.size () > 1 && t.back () == kSeparator)
		t.pop_back ();
	if (isRootText (t.c_str ()))
	{
		folder.assign (t.c_str ());
		name.assign (u"");
		type = kFolder;
		return;
	}
	size_t last = t.rfind (kSeparator);
	if (last == 0)
	{
		name.assign (t.substr (1).c_str ());
		folder.assign (u"\\");
	}
	else if (last == std::u16string::npos)
	{
		folder.assign (u"");
		name.assign (t.c_str ());
	}
	else
	{
		folder.assign (t.substr (0, last + 1).c_str ());
		name.assign (t.substr (last + 1).c_str ());
	}
}

bool FNPath::setDefaultFolder (DefaultFolder kind, const char16* subfolder, bool create)
{
	std::u16string folderText = pathtext::of (folder);
	if (FNPath* base = defaultFolderOf (kind))
	{
		String full;
		base->getFullPath (full);
		// Until start-up has filled the default folder there is nothing to build on.
		if (full.isEmpty ())
			return false;
		folderText = pathtext::of (full);
		if (folderText.back () != kSeparator)
			folderText += kSeparator;
		folder.assign (folderText.c_str ());
	}
	if (!ensureFolder (folderText, create))
		return false;
	if (subfolder)
	{
		folderText += subfolder;
		folder.assign (folderText.c_str ());
		if (create && !ensureFolder (folderText, true))
			return false;
		folderText += kSeparator;
		folder.assign (folderText.c_str ());
	}
	return true;
}

FNPath* FNPath::cast (FUnknown* unknown)
{
	CmObject* object = castToCmObject (unknown);
	return object && object->isKindOf (classID (), true) ? static_cast<FNPath*> (object) : nullptr;
}
