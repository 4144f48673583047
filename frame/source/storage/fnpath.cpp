/*
 * Keeps a native path as two texts, the folder with its closing separator and the leaf name, so
 * that joining them gives the full path. Text comes in through setNativePath, which tidies and
 * splits it, and leaves through getNativePath; a root is all folder and has no name. Questions
 * about the disk go to the global nativeFileSystem, which must exist before those methods are
 * called. The four default folders are shared objects that stay empty until start-up fills them,
 * and setDefaultFolder refuses to build on an empty one. Stored forms are brought back to the same
 * folder and name rule when read.
 */
#include "storage/fnpath.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fstream.h"
#include "collect/cmarchive.h"
#include "collect/cmstring.h"
#include "storage/fdefaultpool.h"
#include "storage/fdefaults.h"
#include "storage/fnfilesystem.h"
#include "storage/fpathtext.h"

#include <cstring>
#include <vector>

namespace {

// D4AD0E4B-4779-4433-B867-CFBC43DD79C4: components create a copy of the
// application-data folder by this class ID.
constexpr FUID kApplicationDataFolderID (0xD4AD0E4B, 0x47794433, 0xB867CFBC, 0x43DD79C4);

// storeAsDefault and loadFromDefault must use the same group, or stored folders are not found
// again.
constexpr const char8* kDefaultPathsGroup = "Default Paths";
constexpr const char16* kUntitled = u"Untitled";

FUnknown* createPlainPath ()
{
	return static_cast<FObject*> (new (std::nothrow) FNPath (FPath::kFile));
}

// The class-ID records hand components the new path's IPath table.
FUnknown* createPathInterface ()
{
	FNPath* path = new (std::nothrow) FNPath (FPath::kFile);
	return path ? path->getInterface () : nullptr;
}

FUnknown* createApplicationDataFolder ()
{
	// A component gets its own copy, taken at the moment of creation, so its changes do not reach
	// the shared folder.
	FNPath* path = new (std::nothrow) FNPath (getApplicationDataFolder ());
	return path ? path->getInterface () : nullptr;
}

// Hands out the shared object itself, not a copy. Null for other kinds tells setDefaultFolder to
// stay with the folder the path already has.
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

// The folder names of a text, without empty ones: "C:\a\\b\" gives C:, a, b.
std::vector<std::u16string> folderNamesOf (const std::u16string& text)
{
	std::vector<std::u16string> names;
	size_t start = 0;
	// A start equal to the size is allowed for a text that ends in a separator; that last round
	// finds an empty name and adds nothing.
	while (start <= text.size ())
	{
		size_t end = text.find (FPath::kSeparator, start);
		if (end == std::u16string::npos)
			end = text.size ();
		if (end > start)
			names.push_back (text.substr (start, end - start));
		start = end + 1;
	}
	return names;
}

// At least two digits: 1 gives "01", 100 gives "100".
std::u16string counterText (int64 counter)
{
	std::u16string digits;
	// The loop runs at least once, so that 0 still gives a digit and, after padding, "00".
	do
	{
		digits.insert (digits.begin (), static_cast<char16> (u'0' + counter % 10));
		counter /= 10;
	} while (counter > 0);
	if (digits.size () < 2)
		digits.insert (digits.begin (), u'0');
	return digits;
}

// Numbers beyond this are not taken from names: counting on from them would
// overflow.
constexpr int64 kLargestCounter = 1000000000;

// The number that ends the text; -1 when it ends in no digit.
int64 trailingNumberOf (const String& text)
{
	int32 index = text.trailingNumberIndex ();
	int64 number = -1;
	// A number above the limit counts as none: "a-5000000000" gives -1, and makeUnique then leaves
	// those digits in the name.
	if (index < 0 || !text.parseInt64 (number, static_cast<uint32> (index)) || number > kLargestCounter)
		return -1;
	return number;
}

} // namespace

MetaClass FNPath::metaClass ("FNPath", &createPlainPath, nullptr, &FPath::metaClass);

namespace {

// Components create native paths by the two IPath identifiers; none of the
// three records has a class name.
MetaClass pathRecord (nullptr, &createPathInterface, IPath::iid);
MetaClass pathRecord2 (nullptr, &createPathInterface, IPath::iid2);
MetaClass applicationDataRecord (nullptr, &createApplicationDataFolder, kApplicationDataFolderID);

} // namespace

// Like the three functions below, creates its object on first use, so it can be called while other
// static objects are still being set up. Callers share the returned object, and a change to it is
// seen everywhere.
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

//------------------------------------------------------------------------------
// Construction

FNPath::FNPath (PathType pathType)
{
	type = pathType;
}

FNPath::FNPath (const char16* path, PathType pathType)
{
	// Set before the text, because setNativePath turns the type into kFolder for a root and that
	// must not be overwritten.
	type = pathType;
	setNativePath (path);
}

FNPath::FNPath (const char16* leafName, const FNPath& parent, PathType pathType)
{
	name.assign (leafName ? leafName : u"");
	type = pathType;
	// The parent's own name becomes the last folder: the parent "C:\a\" with the name "b" gives
	// "C:\a\b\". The leaf name is taken as it is, without the tidying of setNativePath.
	std::u16string folderText = pathtext::of (parent.folder) + pathtext::of (parent.name);
	folderText += kSeparator;
	folder.assign (folderText.c_str ());
}

FNPath::FNPath (const char16* leafName, DefaultFolder kind, PathType pathType, const char16* subfolder, bool create)
{
	name.assign (leafName ? leafName : u"");
	type = pathType;
	// A constructor cannot report failure. When the default folder is still empty, the new path
	// has only its leaf name.
	setDefaultFolder (kind, subfolder, create);
}

FNPath::FNPath (const FNPath& other) : FPath (other), tag (other.tag) {}

FNPath::FNPath (const IPath* other)
{
	assignFrom (other);
}

FNPath::~FNPath () {}

// The tag is not assigned, while the copy constructor does carry it over.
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

// Only folder and name count, without regard to case. A file and a folder with the same text are
// equal, even with different file types.
bool FNPath::operator== (const FNPath& other) const
{
	return const_cast<FNPath*> (this)->compare (const_cast<FNPath*> (&other)) == 0;
}

FNPath* FNPath::clone ()
{
	return new (std::nothrow) FNPath (*this);
}

FNPath* FNPath::cast (FUnknown* unknown)
{
	CmObject* object = castToCmObject (unknown);
	return object && object->isKindOf (classID (), true) ? static_cast<FNPath*> (object) : nullptr;
}

//------------------------------------------------------------------------------
// CmObject

bool FNPath::isEqual (CmObject* other)
{
	if (other == this)
		return true;
	return other && other->isKindOf (classID (), true) && compare (other) == 0;
}

// Orders by folder first, so the entries of one folder stay together in a sorted list. Null or an
// object of another class gives -1.
int32 FNPath::compare (CmObject* other)
{
	if (!other || !other->isKindOf (classID (), true))
		return -1;
	auto* path = static_cast<FNPath*> (other);
	int32 result = folder.compare (path->folder, kCaseInsensitive);
	if (result != 0)
		return result;
	return name.compare (path->name, kCaseInsensitive);
}

bool FNPath::readFromStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	// Cleared first, so that a stream that ends early or holds an unknown version leaves no old
	// folder behind.
	folder.assign (u"");
	if (!stream)
		return true;
	// Name and file type come first in each version; the version number behind them decides how
	// the rest is read.
	if (CmString::readString (name, *stream) && fileType.readFromStream (archive))
	{
		int32 version = 0;
		int16 storedType = 0;
		stream->readInt32 (version);
		if (stream->readInt16 (storedType))
			type = static_cast<uint16> (storedType);
		if (version == 0)
		{
			// The oldest form kept a location record that is of no use now.
			int16 a = 0, b = 0;
			int32 c = 0;
			uint8 location[32];
			// These 40 bytes (2, 4, 2 and 32) are read only to bring the stream to the start of
			// whatever follows this path.
			stream->readInt16 (a);
			stream->readInt32 (c);
			stream->readInt16 (b);
			stream->readRaw (location, sizeof (location));
		}
		else if (version == 1 || version == 2)
		{
			String text;
			if (CmString::readString (text, *stream))
			{
				std::u16string folderText = pathtext::of (text);
				// Version 2 holds folders with forward slashes; version 1, the one writeToStream
				// writes, is taken as it stands.
				if (version == 2)
					for (char16& c : folderText)
						if (c == u'/')
							c = kSeparator;
				folder.assign (folderText.c_str ());
			}
		}
	}
	// getNativePath joins without adding anything, so "C:\a" and "b.txt" would become "C:\ab.txt"
	// without this separator.
	if (!folder.isEmpty () && !name.isEmpty () && folder.text16 ()[folder.length () - 1] != kSeparator)
		folder.append (kSeparator);
	return true;
}

// Empty texts and a zero type are left out, because restoreAttributes falls back to exactly these
// values when an entry is missing.
bool FNPath::storeAttributes (FAttributes* attributes)
{
	if (!name.isEmpty ())
		attributes->setString ("Name", name);
	if (!folder.isEmpty ())
		attributes->setString ("Path", folder);
	if (type != 0)
		attributes->setInt64 ("Type", type);
	if (!isFolder () && fileType.isDefined ())
		attributes->storeObject ("FileType", &fileType);
	return true;
}

bool FNPath::restoreAttributes (FAttributes* attributes)
{
	String text;
	name.assign (attributes->getString ("Name", text) ? text.text16 () : u"");
	std::u16string folderText;
	if (attributes->getString ("Path", text))
		folderText = pathtext::of (text);
	// A missing "PathType" counts as 1, text that needs no conversion. storeAttributes writes no
	// such entry, so its own data takes this way.
	int32 separatorStyle = 1;
	if (attributes->getInt32 ("PathType", separatorStyle) && separatorStyle != 1)
		for (char16& c : folderText)
			if (c == u'/')
				c = kSeparator;
	folder.assign (folderText.c_str ());
	uint16 storedType = 0;
	// The type has to be known before the file type is read, since folders carry none.
	type = attributes->getUInt16 ("Type", storedType) ? storedType : 0;
	if (!isFolder ())
		attributes->restoreObject ("FileType", &fileType);
	if (!folder.isEmpty () && !name.isEmpty () && folder.text16 ()[folder.length () - 1] != kSeparator)
		folder.append (kSeparator);
	return true;
}

bool FNPath::writeToStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	if (!stream)
		return false;
	// The order must match readFromStream, and the 1 is the version that selects its plain folder
	// text. The first failed write stops the rest.
	bool written = CmString::writeString (name, *stream) && fileType.writeToStream (archive) &&
	               stream->writeInt32 (1) && stream->writeInt16 (static_cast<int16> (type)) &&
	               CmString::writeString (folder, *stream);
	return written && archive.getError () == 0;
}

//------------------------------------------------------------------------------
// FPath

bool FNPath::makeUnique ()
{
	// Changes only the name and creates nothing on disk. A free name stays as it is; otherwise
	// "song.txt" becomes "song-01.txt", "song-02.txt" and so on until one is free.
	if (name.isEmpty ())
		name.assign (kUntitled);
	auto occupied = [this] () {
		return isFolder () ? nativeFileSystem->folderExists (this) : nativeFileSystem->exists (this);
	};
	if (!occupied ())
		return true;

	int64 counter = 1;
	String baseText, extensionText;
	getNameWithoutExtension (baseText, false);
	bool hasExtension = getExtension (extensionText);
	std::u16string base = pathtext::of (baseText);
	std::u16string extension = pathtext::of (extensionText);
	if (base.empty ())
		base = u"file";

	// "name-07" counts on from 8.
	size_t digits = base.size ();
	while (digits > 0 && ConstString::isDigit (base[digits - 1]))
		digits--;
	// The digits count as a counter only behind a hyphen and some text: "name-07" is cut to
	// "name", while "take7" stays whole and becomes "take7-01".
	if (digits < base.size () && digits > 0 && base[digits - 1] == u'-')
	{
		int64 number = trailingNumberOf (String (base.c_str ()));
		if (number >= 0)
		{
			counter = number + 1;
			base.resize (digits - 1);
		}
	}

	// Leaves room for the hyphen, two digits, the dot and the extension. With "txt" the base may
	// have 253 characters; counters above 100 take two more away.
	int64 maxLength = hasExtension ? 256 - static_cast<int64> (extension.size ()) : 257;
	if (counter > 100)
		maxLength -= 2;
	auto cutBase = [&base, &maxLength] () {
		// A very long extension can push the limit below zero, which would turn into a huge size
		// in the cast below.
		if (maxLength < 0)
			maxLength = 0;
		if (static_cast<int64> (base.size ()) > maxLength)
			base.resize (static_cast<size_t> (maxLength));
	};
	cutBase ();

	bool listed = false;
	for (;;)
	{
		std::u16string candidate = base + u"-" + counterText (counter);
		if (hasExtension)
			candidate += u"." + extension;
		counter++;
		// The check looks at this path itself, so the candidate must be in place first; when it is
		// free, it already is the result.
		name.assign (candidate.c_str ());
		if (!occupied ())
			return true;
		// Folders simply count on. For files the listing spares a check for each number: with
		// "a-01.txt" to "a-40.txt" present, the second try is already "a-41.txt".
		if (listed || isFolder ())
			continue;

		// Once, look at the numbers the folder's similar names carry already.
		listed = true;
		int64 highest = 0;
		TRefHolder<FNPath> container (new (std::nothrow) FNPath (folder.text16 (), kFolder), false);
		FFileIterator* iterator = container ? nativeFileSystem->createIterator (container, 0) : nullptr;
		if (!iterator)
			continue;
		iterator->reset ();
		while (FPath* entry = iterator->next ())
		{
			std::u16string entryName = pathtext::of (entry->getName ());
			// Neighbours have the same length, so "a-007.txt" is passed over when the candidate is
			// "a-01.txt".
			if (entryName.size () != candidate.size ())
				continue;
			// The three characters that may differ are the counter's end, in front of
			// the extension: "a-07.txt" is a neighbour of "a-01.txt".
			size_t tail = hasExtension ? extension.size () + 1 : 0;
			// For "a-01.txt" the tail is the 4 characters of ".txt" and the compared front is 8 -
			// 4 - 3 = 1, the "a". The test keeps the unsigned subtraction from wrapping when the
			// base was cut to nothing.
			size_t compared = candidate.size () - tail > 3 ? candidate.size () - tail - 3 : 0;
			if (!pathtext::equalNoCase (entryName.substr (0, compared), candidate.substr (0, compared)) ||
			    !pathtext::equalNoCase (entryName.substr (entryName.size () - tail), candidate.substr (candidate.size () - tail)))
				continue;
			String entryBase;
			entry->getNameWithoutExtension (entryBase, false);
			int64 number = trailingNumberOf (entryBase);
			if (number >= 0 && number + 1 > highest)
				highest = number + 1;
		}
		iterator->release ();
		// Zero means that no numbered neighbour was found, and the count goes on as before.
		if (highest > 0)
		{
			counter = highest;
			if (highest > 100)
			{
				maxLength -= 2;
				cutBase ();
			}
		}
	}
}

void FNPath::appendExtension (bool replace)
{
	String existing;
	// A path with a known file type that already has an extension is left alone, even when
	// replacing was asked for.
	if (fileType.isDefined () && getExtension (existing))
		return;
	std::u16string extension = pathtext::of (fileType.getExtension ());
	std::u16string leaf = pathtext::of (name);
	if (replace)
	{
		// The untyped rule: a dot after the first character, no space behind it.
		size_t dot = leaf.rfind (u'.');
		// "v1.old" is cut to "v1". "Mr. Smith" stays whole because of the space behind the dot,
		// and ".cfg" because its dot comes first.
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

// Tries the extension first, because that needs no disk access, and opens the file only when asked
// to and when the extension is not registered. Folders end up with no file type.
void FNPath::updateFileType (bool probeContent)
{
	fileType.clear ();
	if (type == kFolder)
		return;
	String extension;
	bool hasExtension = getExtension (extension);
	if (hasExtension)
	{
		if (FFileType* registered = findFileTypeByExtension (extension.text16 ()))
		{
			setFileType (*registered);
			return;
		}
	}
	if (probeContent)
	{
		if (FStream* stream = nativeFileSystem->openStream (this, kOpenRead | kOpenShareRead, nullptr))
		{
			FFileType* detected = detectFileType (stream);
			nativeFileSystem->closeStream (stream);
			if (detected)
			{
				setFileType (*detected);
				return;
			}
		}
	}
	const char16* text = hasExtension ? extension.text16 () : u"???";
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

bool FNPath::setPath (const char16* text, uint16 newType)
{
	// The given type does not survive a root text, which setNativePath turns into a folder. A null
	// text changes the type alone.
	type = newType;
	setNativePath (text);
	return true;
}

bool FNPath::isCaseSensitive () const
{
	return false;
}

//------------------------------------------------------------------------------
// Native operations

bool FNPath::makeLegal (char16 replacement)
{
	nativeFileSystem->makeValidName (name, replacement, true);
	nativeFileSystem->makeValidFolderText (folder, replacement);
	return true;
}

// The buffer must hold kMaxPath characters. A longer path gives an empty text and not a cut one,
// since a cut path could name a different file.
void FNPath::getNativePath (char16* buffer) const
{
	std::u16string full = pathtext::of (folder) + pathtext::of (name);
	if (full.size () >= static_cast<size_t> (kMaxPath))
		full.clear ();
	memcpy (buffer, full.c_str (), (full.size () + 1) * sizeof (char16));
}

// "c:/music/a.wav" becomes the folder "C:\music\" and the name "a.wav". Null leaves the path
// unchanged.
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
	// Without this the last folder of "C:\a\b\" would end up in the folder text and the name would
	// be empty. A lone separator is kept, as it is a root of its own.
	if (t.size () > 1 && t.back () == kSeparator)
		t.pop_back ();
	// Tested after the tidying, so that different spellings of a root are stored alike. The type
	// is forced because a root cannot be a file.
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
		// The separator stays with the folder, as getNativePath relies on it when joining.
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
	// The base folder is settled before the subfolder, which would otherwise have no place to be
	// created in. Without create it must already exist.
	if (!ensureFolder (folderText, create))
		return false;
	if (subfolder)
	{
		folderText += subfolder;
		folder.assign (folderText.c_str ());
		// Without create the subfolder is not looked for, and the path may point to one that does
		// not exist yet.
		if (create && !ensureFolder (folderText, true))
			return false;
		folderText += kSeparator;
		folder.assign (folderText.c_str ());
	}
	return true;
}

//------------------------------------------------------------------------------
// Stored default paths

void FNPath::storeAsDefault (const char8* key)
{
	if (!key || !*key)
		return;
	FDefaults* group = FDefaultPool::instance ()->getDefaults (kDefaultPathsGroup, 0, true);
	if (!group)
		return;
	String full;
	getFullPath (full);
	group->setString (key, full.text16 ());
}

bool FNPath::loadFromDefault (const char8* key)
{
	FDefaults* group = FDefaultPool::instance ()->getDefaults (kDefaultPathsGroup, 0, true);
	if (!group)
		return false;
	const char16* text = group->getString (key);
	if (!text)
		return false;
	// Read as a file, so "D:\Songs\Mix" splits into "D:\Songs\" and "Mix". The type of this path
	// is not touched and decides what the text stands for.
	FNPath stored (text, kFile);
	name.assign (stored.name);
	folder.assign (stored.folder);
	fileType = stored.fileType;
	return true;
}

//------------------------------------------------------------------------------
// Relative paths

bool FNPath::makeRelative (const FNPath& base, const FNPath& target)
{
	FNPath& absoluteTarget = const_cast<FNPath&> (target);
	if (!base.isFolder () || !absoluteTarget.isAbsolute ())
		return false;
	if (base == target)
	{
		folder.assign (u"");
		name.assign (u".");
		type = target.type;
		fileType = target.fileType;
		return true;
	}
	// The base is itself a folder, so its name is one of the steps to climb out of. The target
	// gives only its folder here; its name is added at the end as the leaf.
	std::vector<std::u16string> from = folderNamesOf (pathtext::of (base.folder) + pathtext::of (base.name));
	std::vector<std::u16string> to = folderNamesOf (pathtext::of (target.folder));
	size_t common = 0;
	while (common < from.size () && common < to.size () && pathtext::equalNoCase (from[common], to[common]))
		common++;
	// Nothing in common, as with C: and D:, means that no relative way exists. The full target is
	// taken and the answer is still true.
	if (common == 0)
	{
		*this = target;
		return true;
	}
	// C:\a\b to C:\a\c\x.txt: ..\c\ and x.txt.
	std::u16string relative;
	for (size_t i = common; i < from.size (); i++)
		relative += u"..\\";
	for (size_t i = common; i < to.size (); i++)
		relative += to[i] + kSeparator;
	folder.assign (relative.c_str ());
	name.assign (target.name);
	type = target.type;
	fileType = target.fileType;
	return true;
}

// The reverse of makeRelative. Null also means that the path is absolute already and can be used
// as it is; a result belongs to the caller.
FNPath* FNPath::makeAbsolute (const FNPath& base)
{
	if (isAbsolute ())
		return nullptr;
	FNPath* result = new (std::nothrow) FNPath (base);
	if (!result)
		return nullptr;
	result->setFileType (fileType);
	std::vector<std::u16string> names = folderNamesOf (pathtext::of (folder));
	size_t i = 0;
	// makeRelative puts its ".." steps in front. From C:\a\b, "..\c\" climbs to C:\a and then goes
	// down to C:\a\c, where the leaf is added.
	for (; i < names.size () && names[i] == u".."; i++)
		result->ascend ();
	for (; i < names.size (); i++)
		result->descend (names[i].c_str (), kFolder);
	std::u16string leaf = pathtext::of (name);
	// The leaf can be a step as well: ".." climbs once more, and ".", which makeRelative writes
	// for equal paths, leaves the base itself as the result.
	if (leaf == u"..")
		result->ascend ();
	else if (leaf != u".")
		result->descend (leaf.c_str (), type);
	return result;
}
