/*
 * Keeps a location as a folder text and a leaf name and does its splitting, joining and comparing
 * on those texts, mostly through temporary 16-bit strings. Case and root rules are asked through
 * virtual methods, so a derived class changes how ascend, setPath and isInside behave by
 * overriding isRootText and isCaseSensitive. The nested table at the end lets components reach the
 * same operations: it turns type numbers and buffers into the path's own terms and forwards
 * everything to its owner, whose reference count it shares.
 */
#include "storage/fpath.h"

#include "base/fclassregistry.h"
#include "storage/fpathtext.h"

#include <cstring>

// 0AF38EA1-40F2-4B14-965B-F97CA4FF94D1 and ABB7F02D-FB4C-40CC-818F-7450366BE173
constinit const FUID IPath::iid (0x0AF38EA1, 0x40F24B14, 0x965BF97C, 0xA4FF94D1);
constinit const FUID IPath::iid2 (0xABB7F02D, 0xFB4C40CC, 0x818F7450, 0x366BE173);

MetaClass FPath::metaClass ("FPath", &createFObject<FPath>, nullptr, &CmObject::metaClass);

namespace {

// The type numbers a component may pass; anything unknown is a plain file.
uint16 pathTypeOf (int32 type)
{
	return type == FPath::kFolder || type == FPath::kShellLink || type == FPath::kVolume
	           ? static_cast<uint16> (type)
	           : static_cast<uint16> (FPath::kFile);
}

// Copies the text with its terminator when it has fewer than limit units;
// otherwise the buffer gets an empty text, so that no caller works on a cut
// path.
tresult copyOut (char16* buffer, const std::u16string& text, size_t limit = IPath::kTextBufferSize)
{
	if (!buffer)
		return kResultFalse;
	// The terminator needs a unit too: with the limit of 1024 a text of 1023 units fits and one of
	// 1024 does not.
	if (text.size () >= limit)
	{
		buffer[0] = 0;
		return kResultFalse;
	}
	memcpy (buffer, text.c_str (), (text.size () + 1) * sizeof (char16));
	return kResultOk;
}

} // namespace

//------------------------------------------------------------------------------
// Construction

FPath::FPath () : pathInterface (this), flags (0), type (kFile)
{
	name.assign (u"");
	folder.assign (u"");
}

FPath::FPath (const char16* nameText, const char16* folderText, PathType pathType)
: pathInterface (this), flags (0), type (pathType)
{
	name.assign (nameText ? nameText : u"");
	folder.assign (folderText ? folderText : u"");
}

FPath::FPath (const char16* path, PathType pathType) : pathInterface (this), flags (0), type (kFile)
{
	name.assign (u"");
	folder.assign (u"");
	// During construction virtual calls stop at FPath, so setPath and the isRootText it asks are
	// the versions of this class, even when a derived path is being built.
	setPath (path, pathType);
}

FPath::FPath (const char16* nameText, const FPath& parent, PathType pathType)
: pathInterface (this), flags (0), type (pathType)
{
	name.assign (nameText ? nameText : u"");
	std::u16string folderText = pathtext::of (parent.folder);
	if (parent.isFolder ())
	{
		folderText += pathtext::of (parent.name);
		folderText += kSeparator;
	}
	folder.assign (folderText.c_str ());
}

// The table is built anew with this object as its owner; one taken from the other path would
// forward calls and references to that path.
FPath::FPath (const FPath& other)
: CmObject (), pathInterface (this), fileType (other.fileType), flags (other.flags), type (other.type)
{
	name.assign (other.name);
	folder.assign (other.folder);
}

FPath::FPath (const IPath* other) : pathInterface (this), flags (0), type (kFile)
{
	name.assign (u"");
	folder.assign (u"");
	assignFrom (other);
}

FPath::~FPath () {}

void FPath::assignFrom (const IPath* other)
{
	if (!other)
		return;
	// The table's operations are not const, though they only read here.
	auto* source = const_cast<IPath*> (other);
	// The type and the buffers start out as an empty file, so an operation of the source that
	// writes nothing still leaves defined values to take over.
	int32 sourceType = kFile;
	source->getType (&sourceType);
	char16 text[IPath::kTextBufferSize] = {};
	source->getPath (text);
	FileTypeRecord record {};
	source->getFileType (&record);
	// Going through the own table turns an unknown type number into a plain file and reaches the
	// class's own setPath.
	pathInterface.setPath (text, sourceType);
	pathInterface.setFileType (&record);
}

// The table is left out of the assignment on purpose: its owner stays this object for life.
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

bool FPath::operator== (const FPath& other) const
{
	// compare is the path's own (case rules differ by class) and not const.
	return const_cast<FPath*> (this)->compare (const_cast<FPath*> (&other)) == 0;
}

tresult FPath::queryInterface (const uint8* iid, void** obj)
{
	// The null test comes first because comparing identifiers reads through the pointer.
	if (iid && (IPath::iid == iid || IPath::iid2 == iid))
	{
		// The table has no count of its own, so the reference handed out is one on the path
		// itself.
		addRef ();
		*obj = static_cast<IPath*> (&pathInterface);
		return kResultOk;
	}
	return CmObject::queryInterface (iid, obj);
}

//------------------------------------------------------------------------------
// CmObject

bool FPath::isEqual (CmObject* other)
{
	return other && other->isKindOf (classID (), true) && compare (other) == 0;
}

int32 FPath::compare (CmObject* other)
{
	if (!other || !other->isKindOf (classID (), true))
		return -1;
	auto* path = static_cast<FPath*> (other);
	std::u16string a = pathtext::of (folder) + pathtext::of (name);
	std::u16string b = pathtext::of (path->folder) + pathtext::of (path->name);
	size_t shorter = a.size () < b.size () ? a.size () : b.size ();
	for (size_t i = 0; i < shorter; i++)
	{
		// Plain code order would not keep a folder's contents next to it: '-' (0x2D) is lower than
		// the backslash (0x5C), hence the two separator tests that follow.
		if (a[i] == b[i])
			continue;
		// The separator sorts first, so C:\a\b comes before C:\a-b.
		if (a[i] == kSeparator)
			return -1;
		if (b[i] == kSeparator)
			return 1;
		return a[i] > b[i] ? 1 : -1;
	}
	// One text starts the other, so the shorter sorts first and a folder comes before what lies in
	// it.
	if (a.size () == b.size ())
		return 0;
	return a.size () > b.size () ? 1 : -1;
}

uint32 FPath::hash (uint32 size)
{
	// The remainder below would otherwise divide by zero.
	if (size == 0)
		return 0;
	uint32 h = 0;
	// Folder and name run through one sum as if joined, so paths that compare as equal here hash
	// alike however they are split. For the text AB and size 100, h is 65, then (65 * 64 + 66) %
	// 100 = 26.
	for (const String* text : {&folder, &name})
		for (const char16* c = text->text16 (); *c; c++)
			h = (h * 64 + *c) % size;
	return h;
}

bool FPath::readFromStream (CmObjectArchive& /*archive*/)
{
	return false;
}

bool FPath::writeToStream (CmObjectArchive& /*archive*/)
{
	return false;
}

FPath* FPath::clone ()
{
	return new (std::nothrow) FPath (*this);
}

//------------------------------------------------------------------------------
// Path operations

void FPath::setName (const char16* text)
{
	name.assign (text ? text : u"");
}

String& FPath::getName ()
{
	return name;
}

int32 FPath::extensionDot (bool typed)
{
	std::u16string text = pathtext::of (name);
	// The last dot counts: archive.tar.gz gives position 11 and the extension gz.
	size_t dot = text.rfind (u'.');
	// No dot, or only a leading one (".hidden").
	if (dot == std::u16string::npos || dot < 1)
		return -1;
	std::u16string extension = text.substr (dot + 1);
	// With a defined type the typed search accepts nothing but that type's extensions, while the
	// untyped one takes whatever follows the dot. Without a type a space rules the extension out
	// in both, so "Mr. Smith" has none.
	if (fileType.isDefined ())
	{
		if (typed && !pathtext::equalNoCase (extension, pathtext::of (fileType.getExtension ())) &&
		    !pathtext::equalNoCase (extension, pathtext::of (fileType.getUnixType ())))
			return -1;
	}
	else if (extension.find (u' ') != std::u16string::npos)
		return -1;
	return static_cast<int32> (dot);
}

bool FPath::getExtension (String& out)
{
	int32 dot = extensionDot (true);
	if (dot < 0)
		return false;
	out.assign (pathtext::of (name).substr (dot + 1).c_str ());
	return true;
}

bool FPath::getNameWithoutExtension (String& out, bool typed)
{
	std::u16string text = pathtext::of (name);
	int32 dot = extensionDot (typed);
	// The dot's position is also the length to keep: song.wav has its dot at 4 and becomes song.
	if (dot >= 0)
		text.resize (dot);
	out.assign (text.c_str ());
	return true;
}

bool FPath::makeUnique ()
{
	return false;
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

bool FPath::isFile () const
{
	return type == kFile;
}

bool FPath::isFolder () const
{
	return type == kFolder || type == kVolume;
}

bool FPath::isShellLink () const
{
	return type == kShellLink;
}

bool FPath::isVolume () const
{
	return type == kVolume;
}

bool FPath::isVisible () const
{
	return (flags & kHidden) == 0;
}

void FPath::descend (const char16* newName, uint16 newType)
{
	std::u16string folderText = pathtext::of (folder);
	if (folderText.empty () || folderText.back () != kSeparator)
		folderText += kSeparator;
	// An empty name adds no level; joining it would double the separator.
	if (!name.isEmpty ())
	{
		folderText += pathtext::of (name);
		folderText += kSeparator;
	}
	folder.assign (folderText.c_str ());
	name.assign (newName ? newName : u"");
	type = newType;
}

// The type becomes folder before anything else is checked, so it changes even when the answer is
// false.
bool FPath::ascend ()
{
	type = kFolder;
	std::u16string folderText = pathtext::of (folder);
	if (isRootText (folderText.c_str ()))
	{
		// Root folder and no name: the path is at the top already.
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
	// A root may be held in either part or across both, so the joined text is tested.
	std::u16string full = pathtext::of (folder) + pathtext::of (name);
	return isRootText (full.c_str ());
}

bool FPath::isAbsolute ()
{
	return folder.isEmpty () || folder.text16 ()[0] == kSeparator;
}

bool FPath::isInside (const FPath& container)
{
	if (!container.isFolder ())
		return false;
	std::u16string a = pathtext::of (container.folder) + pathtext::of (container.name);
	std::u16string b = pathtext::of (folder) + pathtext::of (name);
	// A path of equal length can at best be the container itself, which is not inside itself. The
	// test also guarantees that the unit after the container's text exists when it is read at the
	// end.
	if (a.empty () || a.size () >= b.size ())
		return false;
	// Paths with different case rules have no common way to be compared, so neither holds the
	// other.
	if (container.isCaseSensitive () != isCaseSensitive ())
		return false;
	for (size_t i = 0; i < a.size (); i++)
	{
		if (a[i] == b[i])
			continue;
		// Differing units pass when both paths ignore case and the units match in lower case.
		if (container.isCaseSensitive () || ConstString::toLower (a[i]) != ConstString::toLower (b[i]))
			return false;
	}
	// C:\Temp holds C:\Temp\x but not C:\Temporary\x.
	return a.back () == kSeparator || b[a.size ()] == kSeparator;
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

bool FPath::getFullPath (String& out) const
{
	out.assign ((pathtext::of (folder) + pathtext::of (name)).c_str ());
	return true;
}

bool FPath::setPath (const char16* text, uint16 newType)
{
	type = newType;
	std::u16string t = text ? text : u"";
	// The whole text goes into the folder first; for a root or an empty text that is already the
	// result, and the name is left alone.
	folder.assign (t.c_str ());
	if (isRootText (t.c_str ()))
	{
		// A root overrides the type asked for, so even a volume is stored as a folder here.
		type = kFolder;
		return true;
	}
	if (t.empty ())
		return true;
	if (t.back () == kSeparator)
		t.pop_back ();
	size_t last = t.rfind (kSeparator);
	if (last == std::u16string::npos)
	{
		// No separator: the whole text stays the folder, the name as it was.
		folder.assign (t.c_str ());
		return true;
	}
	std::u16string leaf = t.substr (last + 1);
	// The leaf is empty when the text ended in two separators, as in C:\a\\; the name then becomes
	// empty and the folder C:\a\.
	size_t start = leaf.find_first_not_of (kSeparator);
	name.assign (start == std::u16string::npos ? u"" : leaf.substr (start).c_str ());
	folder.assign (t.substr (0, last + 1).c_str ());
	return true;
}

bool FPath::isCaseSensitive () const
{
	return true;
}

bool FPath::isRootText (const char16* text)
{
	return text && text[0] == kSeparator && text[1] == 0;
}

FFileType& FPath::getFileType ()
{
	// The type is worked out on first use and then kept, so a later setName does not refresh it;
	// updateFileType does. A folder's existing type name is kept too.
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

//------------------------------------------------------------------------------
// The IPath table

tresult FPath::Interface::queryInterface (const uint8* iid, void** obj)
{
	return owner->queryInterface (iid, obj);
}

uint32 FPath::Interface::addRef ()
{
	return owner->addRef ();
}

uint32 FPath::Interface::release ()
{
	// The last release destroys the path and with it this table, which is a member of it, so
	// neither may be touched afterwards.
	return owner->release ();
}

tresult FPath::Interface::getPath (char16* buffer)
{
	String full;
	owner->getFullPath (full);
	return copyOut (buffer, pathtext::of (full));
}

tresult FPath::Interface::setPath (const char16* text, int32 newType)
{
	// The call is virtual, so a component that sets a path on a derived class gets that class's
	// splitting rules.
	owner->setPath (text, pathTypeOf (newType));
	return kResultOk;
}

tresult FPath::Interface::setName (const char16* text)
{
	owner->setName (text);
	return kResultOk;
}

tresult FPath::Interface::getName (char16* buffer)
{
	return copyOut (buffer, pathtext::of (owner->getName ()));
}

tresult FPath::Interface::getFolder (char16* buffer)
{
	return copyOut (buffer, pathtext::of (owner->getFolder ()));
}

tresult FPath::Interface::getType (int32* out)
{
	if (!out)
		return kResultFalse;
	*out = owner->getType ();
	return kResultOk;
}

tresult FPath::Interface::descend (const char16* newName, int32 newType)
{
	owner->descend (newName, pathTypeOf (newType));
	return kResultOk;
}

tresult FPath::Interface::ascend ()
{
	owner->ascend ();
	return kResultOk;
}

tresult FPath::Interface::getFileType (FileTypeRecord* record)
{
	if (!record)
		return kResultFalse;
	// Asking for the type can change the path: an undefined one is derived and stored first.
	owner->getFileType ().toRecord (*record);
	return kResultOk;
}

tresult FPath::Interface::setFileType (const FileTypeRecord* record)
{
	if (!record)
		return kResultFalse;
	// The record fills a fresh object, so nothing of the former file type is carried over.
	FFileType newType;
	newType.fromRecord (*record);
	owner->setFileType (newType);
	return kResultOk;
}

tresult FPath::Interface::makeUnique ()
{
	owner->makeUnique ();
	return kResultOk;
}

tresult FPath::Interface::clone (IPath** path)
{
	if (!path)
		return kResultFalse;
	// The copy's creation reference becomes the caller's.
	FPath* copy = owner->clone ();
	*path = copy ? copy->getInterface () : nullptr;
	return kResultOk;
}

tresult FPath::Interface::appendExtension (int32 replace)
{
	owner->appendExtension (replace != 0);
	return kResultOk;
}

tresult FPath::Interface::getExtension (char16* buffer)
{
	String extension;
	// Without an extension the buffer stays untouched, whereas one that is too long leaves an
	// empty text in it.
	if (!owner->getExtension (extension))
		return kResultFalse;
	return copyOut (buffer, pathtext::of (extension), 32);
}

tresult FPath::Interface::getNameWithoutExtension (char16* buffer)
{
	String base;
	// The file type is not consulted here: a.bak with a defined type of another extension still
	// gives a, although getExtension reports none for it.
	if (!owner->getNameWithoutExtension (base, false))
		return kResultFalse;
	return copyOut (buffer, pathtext::of (base));
}
