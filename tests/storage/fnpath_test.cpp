/*
 * The tests check how Windows-style paths are split, joined, compared, typed, stored and made
 * unique, and how the native file system acts on them. Plain tests work on path texts alone, while
 * those with a fixture derived from TempFolder use real files: host() names a place for
 * std::filesystem and win() gives the same place as native path text. Several objects outlive a
 * single test: the four default folders, the file type registry, the class factory and the pool of
 * defaults. DefaultFolders therefore empties its folders around its tests, and registerNativeTypes
 * runs its registrations once.
 */
#include "tempfolder.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fmemorystream.h"
#include "base/fstream.h"
#include "collect/cmarchive.h"
#include "collect/cmstring.h"
#include "storage/fdefaultpool.h"
#include "storage/fdefaults.h"
#include "storage/ffiletype.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The conversion to std::u16string copies the characters, so EXPECT_EQ compares contents with the
// u"" literals instead of pointers, and the result does not depend on the lifetime of the
// argument.
std::u16string nativePathText (const ConstString& text)
{
	return text.text16 ();
}

// The path itself joins folder and name, so the checks also cover where a separator is put between
// them. The result is a copy and outlives the local String.
std::u16string nativePathFull (FPath& path)
{
	String full;
	path.getFullPath (full);
	return full.text16 ();
}

//------------------------------------------------------------------------------

TEST (FFileType, StoresTextsInLowerCaseAndPacksTheMacType)
{
	// The extension and the Unix type go in as "BIN" and "Bin" and come back in lower case, while
	// the display name keeps its case.
	FFileType type (u"Zelmorith BIN File", u"DATA", u"BIN", u"Bin", nullptr, nullptr);
	EXPECT_EQ (nativePathText (type.getName ()), u"Zelmorith BIN File");
	// The four characters are packed with the first in the highest byte: D is 0x44, A is 0x41, T
	// is 0x54, A is 0x41.
	EXPECT_EQ (type.getMacType (), 0x44415441u);
	EXPECT_EQ (nativePathText (type.getExtension ()), u"bin");
	EXPECT_EQ (nativePathText (type.getUnixType ()), u"bin");
	EXPECT_TRUE (type.getMimeType ().isEmpty ());
	EXPECT_TRUE (type.isDefined ());

	// A display name alone does not define a type, but a Mac type alone does. The type "Directory"
	// that folders report depends on this: it has a name and still counts as undefined.
	FFileType named (u"Only a name", nullptr, nullptr, nullptr, nullptr, nullptr);
	EXPECT_FALSE (named.isDefined ());
	EXPECT_TRUE (FFileType (0x54455854u).isDefined ());

	FFileType copy;
	copy = type;
	EXPECT_EQ (nativePathText (copy.getName ()), u"Zelmorith BIN File");
	EXPECT_EQ (copy.getMacType (), 0x44415441u);
	copy.clear ();
	EXPECT_FALSE (copy.isDefined ());
	EXPECT_TRUE (copy.getName ().isEmpty ());
}

// One shared key is enough: the first pair matches by extension although the Unix types differ,
// the second by Unix type although the extensions differ, the third by MIME type without regard to
// case. Mac types and names do not count, and two empty texts are no match, which is why the two
// types named "Same" are unequal.
TEST (FFileType, EqualByExtensionsOrMimeTypeOnly)
{
	struct Case
	{
		FFileType a, b;
		bool equal;
	};
	const Case cases[] = {
	    {FFileType (nullptr, nullptr, u"txt", u"a", nullptr, nullptr), FFileType (nullptr, nullptr, u"TXT", u"b", nullptr, nullptr), true},
	    {FFileType (nullptr, nullptr, u"x", u"txt", nullptr, nullptr), FFileType (nullptr, nullptr, u"y", u"txt", nullptr, nullptr), true},
	    {FFileType (nullptr, nullptr, nullptr, nullptr, u"text/plain", nullptr), FFileType (nullptr, nullptr, nullptr, nullptr, u"Text/Plain", nullptr), true},
	    {FFileType (nullptr, u"TEXT", nullptr, nullptr, nullptr, nullptr), FFileType (nullptr, u"TEXT", nullptr, nullptr, nullptr, nullptr), false},
	    {FFileType (u"Same", nullptr, nullptr, nullptr, nullptr, nullptr), FFileType (u"Same", nullptr, nullptr, nullptr, nullptr, nullptr), false},
	    {FFileType (nullptr, nullptr, u"a", nullptr, nullptr, nullptr), FFileType (nullptr, nullptr, u"b", nullptr, nullptr, nullptr), false},
	};
	for (const Case& c : cases)
		EXPECT_EQ (c.a == c.b, c.equal) << (c.equal ? "equal" : "unequal");
}

// A root text, as isRootText accepts it, goes into the folder whole, and the path becomes a folder
// although a file was asked for. Other texts are cut at the last separator: the folder keeps that
// separator and the rest is the name. A separator at the very end is dropped first, so
// "Z:\tmp\dir\" gives the folder "Z:\tmp\" and the name "dir".
TEST (FNPath, NativeTextsSplitIntoFolderAndName)
{
	struct Case
	{
		const char16_t* text;
		const char16_t* folder;
		const char16_t* name;
		uint16 type;
	};
	const Case cases[] = {
	    {u"c:/Temp/a.txt", u"C:\\Temp\\", u"a.txt", FPath::kFile},
	    {u".\\a.txt", u"", u"a.txt", FPath::kFile},
	    {u"C:\\", u"C:", u"", FPath::kFolder},
	    {u"\\a", u"\\", u"a", FPath::kFile},
	    {u"a", u"a", u"", FPath::kFolder},
	    {u"", u"", u"", FPath::kFolder},
	    {u"Z:\\tmp\\dir\\", u"Z:\\tmp\\", u"dir", FPath::kFile},
	    {u"\\\\server\\share", u"\\\\server\\share", u"", FPath::kFolder},
	};
	for (const Case& c : cases)
	{
		FNPath path (c.text, FPath::kFile);
		// The label holds just the first character of the text. For the empty text that range
		// covers the terminator, so it stays within the literal.
		EXPECT_EQ (nativePathText (path.getFolder ()), c.folder) << std::string (c.text, c.text + 1);
		EXPECT_EQ (nativePathText (path.getName ()), c.name);
		EXPECT_EQ (path.getType (), c.type);
	}
}

// The limit includes the terminator: 259 units and the terminator fill the 260 places. One unit
// more gives an empty text, not a shortened one, so callers have to check for an empty buffer.
TEST (FNPath, NativeTextStaysBelow260Units)
{
	FNPath path (u"C:\\", FPath::kFile);
	// The constructor's split leaves the folder as "C:", so it is set again with its separator,
	// giving the three units that the count below starts from.
	path.setFolder (u"C:\\");
	char16 buffer[FNPath::kMaxPath];
	path.setName (std::u16string (256, u'n').c_str ());  // 3 + 256 = 259
	path.getNativePath (buffer);
	EXPECT_EQ (std::u16string (buffer).size (), 259u);
	path.setName (std::u16string (257, u'n').c_str ());
	path.getNativePath (buffer);
	EXPECT_EQ (buffer[0], 0);
}

// With false the extension is added behind whatever the name holds, unless the name already ends
// with it; with true it takes the place of an existing extension.
TEST (FNPath, AppendExtensionAddsTheDosType)
{
	FFileType bin (u"Zelmorith BIN File", u"DATA", u"bin", u"bin", nullptr, nullptr);
	FNPath path (u"C:\\data\\Key Commands", FPath::kFile);
	path.setFileType (bin);
	path.appendExtension (false);
	EXPECT_EQ (nativePathText (path.getName ()), u"Key Commands.bin");
	// A second call changes nothing, so the extension may be requested repeatedly without piling
	// up.
	path.appendExtension (false);
	EXPECT_EQ (nativePathText (path.getName ()), u"Key Commands.bin");

	// The existing extension is compared without case and left as it was written.
	FNPath upper (u"C:\\Presets2.BIN", FPath::kFile);
	upper.setFileType (bin);
	upper.appendExtension (false);
	EXPECT_EQ (nativePathText (upper.getName ()), u"Presets2.BIN");

	FNPath other (u"C:\\notes.txt", FPath::kFile);
	other.setFileType (bin);
	// Copied before other is changed, so both calls start from "notes.txt". The copy brings the
	// file type along; otherwise there would be no "bin" to append.
	FNPath replaced (other);
	other.appendExtension (false);
	EXPECT_EQ (nativePathText (other.getName ()), u"notes.txt.bin");
	replaced.appendExtension (true);
	EXPECT_EQ (nativePathText (replaced.getName ()), u"notes.bin");

	// The stem is cut to make room for the extension: 256 + 4 = 260 units. The extension survives
	// in full, since losing it would change the type of the file.
	FNPath longName (std::u16string (300, u'x').c_str (), FPath::kFile);
	longName.setFileType (FFileType (nullptr, nullptr, u"txt", u"txt", nullptr, nullptr));
	longName.appendExtension (false);
	EXPECT_EQ (nativePathText (longName.getName ()), std::u16string (256, u'x') + u".txt");
}

TEST (FNPath, FileTypeFollowsTheExtensionWhenUnset)
{
	FNPath file (u"C:\\x\\Song.WAV", FPath::kFile);
	EXPECT_EQ (nativePathText (file.getFileType ().getExtension ()), u"wav");
	FNPath bare (u"C:\\x\\README", FPath::kFile);
	EXPECT_EQ (nativePathText (bare.getFileType ().getUnixType ()), u"???");
	FNPath folder (u"C:\\x\\dir", FPath::kFolder);
	EXPECT_EQ (nativePathText (folder.getFileType ().getName ()), u"Directory");
	EXPECT_FALSE (folder.getFileType ().isDefined ());
}

// Going up drops the name and turns the last folder level into the new name: "C:\Temp\a.txt"
// becomes "C:\Temp". At the drive root no level is left, and the false result is what ends a loop
// that climbs.
TEST (FNPath, AscendEndsAtTheDriveRoot)
{
	FNPath path (u"C:\\Temp", FPath::kFile);
	EXPECT_TRUE (path.ascend ());
	EXPECT_EQ (nativePathText (path.getFolder ()), u"C:");
	EXPECT_TRUE (path.getName ().isEmpty ());
	EXPECT_EQ (path.getType (), FPath::kFolder);
	EXPECT_FALSE (path.ascend ());

	FNPath deep (u"C:\\Temp\\a.txt", FPath::kFile);
	EXPECT_TRUE (deep.ascend ());
	EXPECT_EQ (nativePathFull (deep), u"C:\\Temp");
}

// The current name becomes the last level of the folder before the new name is set, so "\" and "a"
// turn into "\a\" and "b". The type passed in describes the new name.
TEST (FNPath, DescendJoinsTheNameToTheFolder)
{
	FNPath path;
	path.descend (u"a", FPath::kFolder);
	EXPECT_EQ (nativePathText (path.getFolder ()), u"\\");
	EXPECT_EQ (nativePathText (path.getName ()), u"a");
	path.descend (u"b", FPath::kFile);
	EXPECT_EQ (nativePathText (path.getFolder ()), u"\\a\\");
	EXPECT_EQ (nativePathText (path.getName ()), u"b");
	EXPECT_TRUE (path.isFile ());

	FNPath root (u"C:\\", FPath::kFolder);  // folder "C:", no name
	// The folder "C:" has no separator of its own, so joining must add one; "C:x.txt" would mean a
	// file relative to the drive's current folder.
	root.descend (u"x.txt", FPath::kFile);
	EXPECT_EQ (nativePathFull (root), u"C:\\x.txt");
}

// The copy constructor takes the tag and the flags along, while assignment brings over the path
// without them. Replacing one form by the other therefore changes what reaches the target.
TEST (FNPath, TagTravelsWithCopiesNotAssignments)
{
	FNPath path (u"C:\\a.txt", FPath::kFile);
	EXPECT_EQ (path.getTag (), 0) << "no tag reads as 0";
	path.setTag (1234);
	path.setFlags (FPath::kHidden);
	EXPECT_FALSE (path.isVisible ());
	FNPath copy (path);
	EXPECT_EQ (copy.getTag (), 1234);
	EXPECT_FALSE (copy.isVisible ());
	FNPath assigned;
	assigned = path;
	EXPECT_EQ (assigned.getTag (), 0);
	EXPECT_TRUE (assigned.isVisible ());
	EXPECT_EQ (nativePathFull (assigned), u"C:\\a.txt");
}

// The type set before is discarded, not merged: the MIME type and the name of the text type are
// gone, and what remains comes from "Song.WAV". The argument false means that the file's content
// is not consulted.
TEST (FNPath, UpdatingTheFileTypeStartsAfresh)
{
	FNPath file (u"C:\\x\\Song.WAV", FPath::kFile);
	file.setFileType (FFileType (u"Text", nullptr, u"txt", u"txt", u"text/plain", nullptr));
	file.updateFileType (false);
	EXPECT_EQ (nativePathText (file.getFileType ().getExtension ()), u"wav");
	EXPECT_TRUE (file.getFileType ().getMimeType ().isEmpty ());
	EXPECT_TRUE (file.getFileType ().getName ().isEmpty ());

	// The name "dir.d" looks as if it had an extension, but for a folder it is not read as one.
	FNPath folder (u"C:\\x\\dir.d", FPath::kFolder);
	folder.setFileType (FFileType (nullptr, nullptr, u"txt", nullptr, nullptr, nullptr));
	folder.updateFileType (false);
	EXPECT_FALSE (folder.getFileType ().isDefined ()) << "a folder takes no type from its name";
}

TEST (FNPath, CopiesAndRecords)
{
	FNPath original (u"C:\\a\\b.txt", FPath::kFile);
	// clone hands its caller a reference of its own, which is given back by release below.
	FNPath* copy = original.clone ();
	ASSERT_NE (copy, nullptr);
	EXPECT_EQ (nativePathFull (*copy), u"C:\\a\\b.txt");
	EXPECT_EQ (FNPath::cast (static_cast<FObject*> (copy)), copy);
	EXPECT_EQ (FPath::cast (static_cast<FObject*> (copy)), copy);
	copy->release ();

	FUnknown* made = ClassFactory::instance ()->createInstance ("FNPath");
	ASSERT_NE (made, nullptr);
	// cast returns the same object that the factory made and adds no reference, so a single
	// release of made is enough.
	FNPath* path = FNPath::cast (made);
	ASSERT_NE (path, nullptr);
	EXPECT_TRUE (path->isFile ());
	EXPECT_TRUE (path->isKindOf ("FPath"));
	made->release ();

	FFileType type;
	// cast accepts null, and it answers null for an object of an unrelated class, so its result
	// can be tested without checking the argument first.
	EXPECT_EQ (FNPath::cast (nullptr), nullptr);
	EXPECT_EQ (FNPath::cast (static_cast<FObject*> (&type)), nullptr);
}

//------------------------------------------------------------------------------

struct DefaultFolders: TempFolder
{
	// Empty at the start too: tests of other files run before may have set them up.
	void SetUp () override
	{
		TempFolder::SetUp ();
		clear ();
	}
	// The default folders outlive the fixture, so they are emptied here as well; otherwise a later
	// test would build its paths inside this test's folder.
	void TearDown () override
	{
		clear ();
		TempFolder::TearDown ();
	}
	static void clear ()
	{
		// The accessors return references to the shared objects, so assigning through these
		// pointers changes what later paths of those kinds are built on.
		for (FNPath* folder : {&getApplicationDataFolder (), &getTemporaryFolder (), &getApplicationFolder (),
		                       &getSystemFolder ()})
			*folder = FNPath (FPath::kFolder);
	}
};

TEST_F (DefaultFolders, PathsAreBuiltInsideAFilledFolder)
{
	// With an empty default folder the constructor still makes a path, but its folder stays empty.
	// The last argument says whether a missing folder is to be created.
	FNPath early (u"a.bin", FNPath::kTemporaryFolder, FPath::kFile, nullptr, false);
	EXPECT_TRUE (early.getFolder ().isEmpty ());  // not set up yet

	getTemporaryFolder () = FNPath (win ().c_str (), FPath::kFolder);
	FNPath inside (u"a.bin", FNPath::kTemporaryFolder, FPath::kFile, nullptr, false);
	EXPECT_EQ (nativePathFull (inside), win ("a.bin"));

	// The subfolder goes into the path text even though it does not exist, and false leaves the
	// disk untouched. The call of setDefaultFolder with true below is what creates it.
	FNPath missing (u"b.bin", FNPath::kTemporaryFolder, FPath::kFile, u"sub", false);
	EXPECT_EQ (nativePathFull (missing), win ("sub/b.bin"));
	EXPECT_FALSE (fileExists ("sub"));
	EXPECT_TRUE (missing.setDefaultFolder (FNPath::kTemporaryFolder, u"sub", true));
	EXPECT_TRUE (fileExists ("sub"));
}

//------------------------------------------------------------------------------

TEST (FFileSystem, Win32ErrorsMapOntoFileErrors)
{
	// Several system codes share one file error: 29, 30 and 31 give -2001, and both 3 and 32 give
	// -2000, while 2 has a code of its own. The mapping therefore cannot be reversed, and 0 stays
	// 0.
	const std::pair<int32, int32> cases[] = {
	    {0, 0},         {2, -2002},    {3, -2000},    {5, -2006},  {29, -2001}, {30, -2001},
	    {31, -2001},    {112, -2004},  {123, -2003},  {6009, -2005}, {32, -2000},
	};
	for (auto [system, file] : cases)
		EXPECT_EQ (mapWin32FileError (system), file) << system;
}

TEST (FFileSystem, SystemErrorTexts)
{
	String text;
	getSystemErrorText (0, text);
	EXPECT_EQ (nativePathText (text), u"No error occurred.");
	// The wording for a real error is not fixed here, just that there is one and that it differs
	// from the text for success.
	getSystemErrorText (2, text);
	EXPECT_FALSE (text.isEmpty ());
	EXPECT_NE (nativePathText (text), u"No error occurred.");
}

TEST (FNFileSystem, RootTextsAndAbsolutePaths)
{
	// A drive is a root with or without its backslash, and a share with or without a trailing one.
	// A further level, as in "C:\a" or "\\srv\share\x", ends that. Texts of a single character
	// count as roots, which explains why the path "a" is split into a folder without a name.
	const std::pair<const char16_t*, bool> roots[] = {
	    {u"", true},          {u"a", true},           {u"C:", true},           {u"CC", false},
	    {u"C:\\", true},      {u"C:x", false},        {u"C:\\a", false},       {u"\\\\srv\\share", true},
	    {u"\\\\srv\\share\\", true}, {u"\\\\srv\\share\\x", false}, {u"\\\\srv", true},
	};
	for (auto [text, root] : roots)
		EXPECT_EQ (nativeFileSystem->isRootText (text), root);
	// Null is not a root, although the empty text is.
	EXPECT_FALSE (nativeFileSystem->isRootText (nullptr));

	// A drive or a server share at the front makes a path absolute. A folder that begins with ".."
	// does not, nor does a name without a folder.
	FNPath drive (u"C:\\a\\b", FPath::kFile);
	FNPath share (u"\\\\srv\\share\\b", FPath::kFile);
	FNPath relative (u"..\\a\\b", FPath::kFile);
	FNPath bare (u"b.txt", FPath::kFile);
	EXPECT_TRUE (drive.isAbsolute ());
	EXPECT_TRUE (share.isAbsolute ());
	EXPECT_FALSE (relative.isAbsolute ());
	EXPECT_FALSE (bare.isAbsolute ());
}

struct NativeFiles: TempFolder
{
};

TEST_F (NativeFiles, ExistsDeleteAndRename)
{
	writeFile ("old.txt", "x");
	FNPath path (win ("old.txt").c_str (), FPath::kFile);
	EXPECT_TRUE (nativeFileSystem->exists (&path));
	FNPath upper (win ("OLD.TXT").c_str (), FPath::kFile);
	EXPECT_TRUE (nativeFileSystem->exists (&upper));  // names without case

	// Given a bare name, rename stays in the same folder. The path object is updated too, so it
	// goes on naming the file and can be used for the next step.
	EXPECT_TRUE (nativeFileSystem->rename (&path, u"new.txt"));
	EXPECT_EQ (nativePathText (path.getName ()), u"new.txt");
	EXPECT_TRUE (fileExists ("new.txt"));
	EXPECT_FALSE (fileExists ("old.txt"));

	// Given a full path, rename moves the file there and the path takes over the whole text.
	std::u16string moved = win ("moved.txt");
	EXPECT_TRUE (nativeFileSystem->rename (&path, moved.c_str ()));
	EXPECT_EQ (nativePathFull (path), moved);
	EXPECT_TRUE (fileExists ("moved.txt"));

	// A read-only file is made writable to be deleted.
	EXPECT_FALSE (nativeFileSystem->setWritable (&path, true));  // already writable
	// setWritable reports whether it changed something: it answered false above for a file that
	// was already writable, and answers true here.
	EXPECT_TRUE (nativeFileSystem->setWritable (&path, false));
	EXPECT_TRUE (nativeFileSystem->deleteFile (&path));
	EXPECT_FALSE (fileExists ("moved.txt"));
	// The path still holds the name of the deleted file. Both asking for the file and deleting it
	// again answer false.
	EXPECT_FALSE (nativeFileSystem->exists (&path));
	EXPECT_FALSE (nativeFileSystem->deleteFile (&path));
}

TEST_F (NativeFiles, CreateFolderMakesEveryMissingLevel)
{
	FNPath folder (win ("a/b/c").c_str (), FPath::kFolder);
	EXPECT_FALSE (nativeFileSystem->folderExists (&folder));
	// None of the three levels exists yet, so a single call has to make a, then b, then c.
	// Creating a folder that is already there counts as success.
	EXPECT_TRUE (nativeFileSystem->createFolder (&folder));
	EXPECT_TRUE (std::filesystem::is_directory (host ("a/b/c")));
	EXPECT_TRUE (nativeFileSystem->createFolder (&folder));  // exists already

	// folderExists does more than answer: when it finds a directory it corrects the path's type
	// from file to folder. Callers that rely on the type must expect this change.
	FNPath typedAsFile (win ("a/b").c_str (), FPath::kFile);
	EXPECT_TRUE (nativeFileSystem->folderExists (&typedAsFile));
	EXPECT_EQ (typedAsFile.getType (), FPath::kFolder);

	// A plain file exists without being a folder, so the two questions have to be kept apart.
	writeFile ("a/plain", "x");
	FNPath file (win ("a/plain").c_str (), FPath::kFile);
	EXPECT_FALSE (nativeFileSystem->folderExists (&file));
	EXPECT_TRUE (nativeFileSystem->exists (&file));
}

TEST_F (NativeFiles, ForceWritableOpensAReadOnlyFile)
{
	writeFile ("ro.txt", "abc");
	FNPath path (win ("ro.txt").c_str (), FPath::kFile);
	ASSERT_TRUE (nativeFileSystem->setWritable (&path, false));
	int32 error = 0;
	// The stream is null on failure, and the error comes back as a system code, which
	// mapWin32FileError turns into a file error.
	EXPECT_EQ (nativeFileSystem->openStream (&path, kOpenWrite, &error), nullptr);
	EXPECT_EQ (mapWin32FileError (error), kFileErrNotAllowed);
	FStream* stream = nativeFileSystem->openStream (&path, kOpenWrite | kOpenForceWritable, &error);
	ASSERT_NE (stream, nullptr);
	// Writing starts at the beginning without emptying the file first, so one byte turns "abc"
	// into "Xbc".
	EXPECT_EQ (stream->writeRaw ("X", 1), 1);
	// The stream is closed before the file is read back, so that the written byte is certain to be
	// in the file.
	nativeFileSystem->closeStream (stream);
	EXPECT_EQ (readFile ("ro.txt"), "Xbc");
}

TEST_F (NativeFiles, DecomposedNamesAreComposedAndTaken)
{
	// Stored composed, as Windows names are; named by a wide path, which
	// Windows does not read in the ANSI code page.
	std::ofstream (std::filesystem::path (root) / std::filesystem::path (u"caf\u00E9.txt")) << "x";
	// Here the name is spelled with a plain e followed by the combining accent U+0301, while the
	// file on disk uses the single character U+00E9. Opening finds the file all the same and puts
	// the composed spelling into the path, so later calls with this path name the file as it is
	// stored.
	FNPath path ((win () + u"\\cafe\u0301.txt").c_str (), FPath::kFile);
	FStream* stream = nativeFileSystem->openStream (&path, kOpenRead, nullptr);
	ASSERT_NE (stream, nullptr);
	EXPECT_EQ (nativePathText (path.getName ()), u"caf\u00E9.txt");
	nativeFileSystem->closeStream (stream);
}

//------------------------------------------------------------------------------

TEST (FNPath, MoreNativeTexts)
{
	struct Case
	{
		const char16_t* text;
		const char16_t* folder;
		const char16_t* name;
		uint16 type;
	};
	// The drive letter is put in upper case and slashes become backslashes, in the address as
	// well. "a.txt" becomes a name, unlike the single character "a" of the earlier table, which
	// counts as a root.
	const Case cases[] = {
	    {u"a.txt", u"", u"a.txt", FPath::kFile},  // a bare name
	    {u"c:", u"C:", u"", FPath::kFolder},
	    {u"c:\\", u"C:", u"", FPath::kFolder},
	    {u"d:/x/", u"D:\\", u"x", FPath::kFile},
	    // The browser's redirect address is split like any other text.
	    {u"zlmr://host/successfullLogin?t=1", u"zlmr:\\\\host\\", u"successfullLogin?t=1", FPath::kFile},
	};
	for (const Case& c : cases)
	{
		FNPath path (c.text, FPath::kFile);
		EXPECT_EQ (nativePathText (path.getFolder ()), c.folder);
		EXPECT_EQ (nativePathText (path.getName ()), c.name);
		EXPECT_EQ (path.getType (), c.type);
	}

	FNPath path (u"C:\\a", FPath::kFile);
	// A null text is ignored and leaves the path as it was.
	path.setNativePath (nullptr);
	EXPECT_EQ (nativePathFull (path), u"C:\\a");
	// setPath of a native path takes the native rules.
	EXPECT_TRUE (path.setPath (u"e:/one/two.txt", FPath::kShellLink));
	EXPECT_EQ (nativePathFull (path), u"E:\\one\\two.txt");
	EXPECT_TRUE (path.isShellLink ());
	EXPECT_FALSE (path.isCaseSensitive ());
}

// Comparison ignores case in both parts. It looks at the folder first: "C:\a\z" comes before
// "C:\b\a" although z follows a.
TEST (FNPath, ComparesFolderThenNameWithoutCase)
{
	FNPath a (u"C:\\TEMP\\a", FPath::kFile);
	FNPath b (u"c:\\temp\\A", FPath::kFile);
	EXPECT_EQ (a.compare (&b), 0);
	EXPECT_TRUE (a.isEqual (&b));
	EXPECT_TRUE (a == b);
	EXPECT_FALSE (a != b);

	// The folder decides before the name.
	FNPath first (u"C:\\a\\z", FPath::kFile);
	FNPath second (u"C:\\b\\a", FPath::kFile);
	EXPECT_LT (first.compare (&second), 0);
	EXPECT_GT (second.compare (&first), 0);
	EXPECT_TRUE (first != second);

	// This constructor takes the name first and then the folder. The texts equal those of a, so
	// the -1 comes from the other path not being native and says nothing about order.
	FPath abstract (u"a", u"C:\\TEMP\\", FPath::kFile);
	EXPECT_EQ (a.compare (&abstract), -1);
	EXPECT_FALSE (a.isEqual (&abstract));
	EXPECT_FALSE (a.isEqual (nullptr));
	EXPECT_TRUE (a.isEqual (&a));
}

// The parent's name becomes a folder level even when the parent is a file, as "b.txt" shows; the
// constructor does not check its type. A root parent contributes just "C:" and gets the missing
// separator.
TEST (FNPath, BuiltInsideAParentWhateverItsType)
{
	FNPath file (u"C:\\a\\b.txt", FPath::kFile);
	FNPath inside (u"x", file, FPath::kFile);
	EXPECT_EQ (nativePathFull (inside), u"C:\\a\\b.txt\\x");
	FNPath root (u"C:\\", FPath::kFolder);
	FNPath top (u"y", root, FPath::kFolder);
	EXPECT_EQ (nativePathFull (top), u"C:\\y");
	EXPECT_TRUE (top.isFolder ());
}

TEST (FNPath, ComponentsCreateNativePathsByIdentifier)
{
	// Both identifiers must lead to the same kind of object, so callers that ask by either one are
	// served.
	for (const FUID* id : {&IPath::iid, &IPath::iid2})
	{
		FUnknown* made = ClassFactory::instance ()->createInstanceByID (*id);
		ASSERT_NE (made, nullptr);
		// The static_cast is valid only if the factory's pointer is the IPath table itself; the
		// comparison with getInterface below confirms that.
		auto* table = static_cast<IPath*> (made);
		FNPath* path = FNPath::cast (made);
		ASSERT_NE (path, nullptr);
		EXPECT_EQ (table, path->getInterface ()) << "the record hands out the path's table";
		EXPECT_TRUE (path->isFile ());
		table->setPath (u"c:/x/y.txt", 0);
		EXPECT_EQ (nativePathFull (*path), u"C:\\x\\y.txt");

		// This copy is built from the interface pointer, not from the FNPath behind it.
		FNPath copy (static_cast<const IPath*> (table));
		EXPECT_EQ (nativePathFull (copy), u"C:\\x\\y.txt");
		table->release ();
	}
}

TEST (FNPath, MakeLegalReplacesWhatNamesCannotHold)
{
	// Spaces around the name are trimmed, and with 0 as replacement each forbidden character in it
	// becomes an underscore: "a:b?/c.txt" gives "a_b__c.txt". In the folder the drive's colon
	// stays, other colons become underscores, "?" becomes S, "*" becomes x, and the four
	// characters after t become four underscores.
	FNPath path (FPath::kFile);
	path.setFolder (u"C:\\x:y\\q?\\s*\\t|<>\"\\");
	path.setName (u"  a:b?/c.txt ");
	EXPECT_TRUE (path.makeLegal (0));
	EXPECT_EQ (nativePathText (path.getName ()), u"a_b__c.txt");
	EXPECT_EQ (nativePathText (path.getFolder ()), u"C:\\x_y\\qS\\sx\\t____\\");

	// A given replacement is used for every forbidden character, so "?" becomes a dash here and
	// not S.
	FNPath dashed (FPath::kFile);
	dashed.setFolder (u"C:\\x:y?\\");
	dashed.setName (u"a*b");
	dashed.makeLegal (u'-');
	EXPECT_EQ (nativePathText (dashed.getName ()), u"a-b");
	EXPECT_EQ (nativePathText (dashed.getFolder ()), u"C:\\x-y-\\");

	// Names are cut to 260 units, here from 300.
	FNPath longName (FPath::kFile);
	longName.setName (std::u16string (300, u'n').c_str ());
	longName.makeLegal (0);
	EXPECT_EQ (longName.getName ().length (), 260);

	// The result tells whether something was changed, so a text that is already valid gives false.
	// False is no sign of failure.
	String name (u"fine.txt");
	EXPECT_FALSE (nativeFileSystem->makeValidName (name, 0, true));
	String folder (u"C:\\fine\\");
	EXPECT_FALSE (nativeFileSystem->makeValidFolderText (folder, 0));
}

// makeRelative writes one "..\" for each base level below the common part and then the target's
// remaining levels. From C:\a\b to C:\a\c\x.txt they share C:\a, so b is left by one "..\" and
// "c\" follows. Levels are compared without case, as "c:\A\y.txt" shows.
TEST (FNPath, RelativePathsAndBack)
{
	FNPath base (u"C:\\a\\b", FPath::kFolder);
	struct Case
	{
		const char16_t* target;
		const char16_t* folder;
		const char16_t* name;
	};
	const Case cases[] = {
	    {u"C:\\a\\c\\x.txt", u"..\\c\\", u"x.txt"},
	    {u"C:\\a\\b\\x.txt", u"", u"x.txt"},
	    {u"C:\\a\\b\\d\\e\\x.txt", u"d\\e\\", u"x.txt"},
	    {u"c:\\A\\y.txt", u"..\\", u"y.txt"},
	    {u"C:\\z.txt", u"..\\..\\", u"z.txt"},
	};
	for (const Case& c : cases)
	{
		FNPath target (c.target, FPath::kFile);
		// Set by hand so that the check below can tell whether makeRelative carries the file type
		// over.
		target.setFileType (FFileType (nullptr, nullptr, u"txt", nullptr, nullptr, nullptr));
		FNPath relative;
		ASSERT_TRUE (relative.makeRelative (base, target));
		EXPECT_EQ (nativePathText (relative.getFolder ()), c.folder);
		EXPECT_EQ (nativePathText (relative.getName ()), c.name);
		EXPECT_EQ (nativePathText (relative.getFileType ().getExtension ()), u"txt");
		// makeAbsolute returns a new path that belongs to the caller, or null. Resolving against
		// the same base must lead back to the target.
		FNPath* back = relative.makeAbsolute (base);
		ASSERT_NE (back, nullptr);
		EXPECT_TRUE (*back == target) << std::string (c.target, c.target + 1);
		EXPECT_TRUE (back->isFile ());
		back->release ();
	}

	// The base relative to itself is the name "." with an empty folder, and makeAbsolute resolves
	// that to the base again.
	FNPath same;
	EXPECT_TRUE (same.makeRelative (base, base));
	EXPECT_EQ (nativePathText (same.getName ()), u".");
	EXPECT_TRUE (same.getFolder ().isEmpty ());
	FNPath* resolved = same.makeAbsolute (base);
	ASSERT_NE (resolved, nullptr);
	EXPECT_TRUE (*resolved == base);
	resolved->release ();

	// Different drives have no common part, so the target is copied in full and stays absolute.
	FNPath otherDrive (u"D:\\x\\y.txt", FPath::kFile);
	FNPath copied;
	EXPECT_TRUE (copied.makeRelative (base, otherDrive));
	EXPECT_EQ (nativePathFull (copied), u"D:\\x\\y.txt");
	EXPECT_EQ (copied.makeAbsolute (base), nullptr) << "an absolute path has nothing to resolve";

	// The base has to be a folder and the target has to be absolute. If either is not so,
	// makeRelative answers false and leaves the path untouched.
	FNPath unchanged (u"C:\\keep", FPath::kFile);
	EXPECT_FALSE (unchanged.makeRelative (FNPath (u"C:\\a\\b.txt", FPath::kFile), otherDrive));
	EXPECT_FALSE (unchanged.makeRelative (base, FNPath (u"rel\\x", FPath::kFile)));
	EXPECT_EQ (nativePathFull (unchanged), u"C:\\keep");

	// The name counts as a step like the folder levels: "..\" leaves b and the name ".." leaves a,
	// which ends at the drive.
	FNPath up (u"..\\..", FPath::kFile);  // folder "..\", name ".."
	FNPath* above = up.makeAbsolute (base);
	ASSERT_NE (above, nullptr);
	EXPECT_EQ (nativePathFull (*above), u"C:");
	above->release ();
}

//------------------------------------------------------------------------------
// Stored forms

FNPath* roundTrip (FNPath& path)
{
	FMemoryStream stream;
	{
		// The writing archive is confined to this block, so it is gone before the stream is
		// rewound and read by a second one.
		CmOffsetArchive archive (&stream, true, nullptr);
		EXPECT_TRUE (archive.writeObject (&path, false));
	}
	stream.rewind ();
	CmOffsetArchive archive (&stream, false, nullptr);
	CmObject* read = archive.readObject ("FNPath", false);
	FNPath* back = FNPath::cast (read);
	// An object of another class would have no owner after the failed cast, so it is released
	// here. A path that is returned has to be released by the caller.
	if (!back && read)
		read->release ();
	return back;
}

TEST (FNPath, ArchiveFormRoundTrips)
{
	FNPath folder (u"C:\\Music\\Takes", FPath::kFolder);
	FNPath file (u"C:\\Music\\take one.wav", FPath::kFile);
	file.setFileType (FFileType (u"Wave", u"WAVE", u"wav", u"wav", nullptr, nullptr));
	FNPath link (u"\\\\srv\\share\\x.lnk", FPath::kShellLink);
	for (FNPath* path : {&folder, &file, &link})
	{
		FNPath* back = roundTrip (*path);
		ASSERT_NE (back, nullptr);
		EXPECT_EQ (nativePathFull (*back), nativePathFull (*path));
		EXPECT_EQ (back->getType (), path->getType ());
		EXPECT_EQ (back->getFileType ().getMacType (), path->getFileType ().getMacType ());
		// Undefined types have no extension or MIME type to match by and so compare unequal even
		// to their like. The folder's type is such a case and is let through.
		EXPECT_TRUE (back->getFileType () == path->getFileType () || !path->getFileType ().isDefined ());
		back->release ();
	}
}

// The fields of a stored path as an older writer wrote them.
void writeStoredPath (FMemoryStream& stream, const char8* name, int32 version, int16 type)
{
	// Name, file type, version and path type come in this order. What follows depends on the
	// version, so the caller adds the folder or the location record.
	CmString::writeString (ConstString (name), stream);
	stream.writeUInt32 (0);                        // file type: no Mac type,
	for (int i = 0; i < 3; i++)
		CmString::writeString (ConstString (""), stream);  // no texts
	stream.writeInt32 (version);
	stream.writeInt16 (type);
}

TEST (FNPath, ReadsEveryStoredVersion)
{
	struct Case
	{
		int32 version;
		const char8* folder;  // null: none written
		const char16_t* full;
	};
	const Case cases[] = {
	    {1, "C:\\Users\\x", u"C:\\Users\\x\\a.txt"},  // a missing separator is added
	    {2, "/Users/x/", u"\\Users\\x\\a.txt"},
	    {7, nullptr, u"a.txt"},
	};
	for (const Case& c : cases)
	{
		FMemoryStream stream;
		writeStoredPath (stream, "a.txt", c.version, FPath::kShellLink);
		if (c.folder)
			CmString::writeString (ConstString (c.folder), stream);
		// This marker follows the record. Reading it back intact shows that the reader took
		// exactly the bytes of that version, neither fewer nor more; otherwise the next object in
		// an archive would be misread.
		stream.writeInt32 (0x600DF00D);
		stream.rewind ();
		CmOffsetArchive archive (&stream, false, nullptr);
		// The path starts with another folder, name and type, so leftovers would show. In version
		// 7, which stores no folder, the result must be "a.txt" without "C:\old\".
		FNPath path (u"C:\\old\\stays.not", FPath::kFile);
		EXPECT_TRUE (path.readFromStream (archive));
		EXPECT_EQ (nativePathFull (path), c.full) << c.version;
		EXPECT_TRUE (path.isShellLink ());
		int32 marker = 0;
		EXPECT_TRUE (stream.readInt32 (marker));
		EXPECT_EQ (marker, 0x600DF00D) << "the record is read to its end, version " << c.version;
	}

	// Version 0 kept a location record of 40 bytes, read and dropped.
	FMemoryStream old;
	writeStoredPath (old, "b.txt", 0, FPath::kFile);
	// The fields add up to the size of the record: 2 + 4 + 2 + 32 = 40 bytes.
	old.writeInt16 (1);
	old.writeInt32 (2);
	old.writeInt16 (3);
	uint8 location[32] = {};
	old.writeRaw (location, sizeof (location));
	old.writeInt32 (0x600DF00D);
	old.rewind ();
	CmOffsetArchive archive (&old, false, nullptr);
	FNPath path (FPath::kFile);
	EXPECT_TRUE (path.readFromStream (archive));
	EXPECT_EQ (nativePathFull (path), u"b.txt");
	int32 marker = 0;
	EXPECT_TRUE (old.readInt32 (marker));
	EXPECT_EQ (marker, 0x600DF00D);

	// A name that cannot be read leaves the folder empty.
	FMemoryStream cut;
	// The stream ends after these four bytes. readFromStream still answers true, so its result
	// does not reveal the damage, but the earlier folder "C:\x\" must not survive.
	cut.writeInt32 (100);
	cut.rewind ();
	CmOffsetArchive cutArchive (&cut, false, nullptr);
	FNPath damaged (u"C:\\x\\y", FPath::kFile);
	EXPECT_TRUE (damaged.readFromStream (cutArchive));
	EXPECT_TRUE (damaged.getFolder ().isEmpty ());
}

//------------------------------------------------------------------------------
// File types of native paths

FFileType registeredNative (u"Registered", nullptr, u"tlkn", u"tlkn", nullptr, nullptr);
// Both types have static storage because their addresses are given away, one to the registry and
// the other as the detector's result, and the registrations are not undone after the test.
FFileType probedNative (u"Probed", nullptr, u"tlkp", u"tlkp", nullptr, nullptr);

FFileType* probeDetector (const char8* data, int32 size)
{
	// The size is tested first, so memcmp does not read past the end of short data. Null means
	// that the content was not recognized.
	return size >= 8 && memcmp (data, "TLKPROBE", 8) == 0 ? &probedNative : nullptr;
}

void registerNativeTypes ()
{
	// The registry lasts as long as the process, so the flag keeps a second call from registering
	// the same type and detector again.
	static bool done = false;
	if (!done)
	{
		done = true;
		registerFileType (&registeredNative);
		registerFileTypeDetector (&probeDetector);
	}
}

struct NativeFileTypes: TempFolder
{
};

TEST_F (NativeFileTypes, RegistryFirstThenContentThenExtension)
{
	registerNativeTypes ();
	// No such file is written, so the type can come only from the registry, which matches the
	// extension without case.
	FNPath registered ((win () + u"\\x.TLKN").c_str (), FPath::kFile);
	registered.updateFileType (true);
	EXPECT_EQ (nativePathText (registered.getFileType ().getName ()), u"Registered");

	writeFile ("probe", "TLKPROBE and more");
	writeFile ("probe.bin", "TLKPROBE again");
	FNPath probe (win ("probe").c_str (), FPath::kFile);
	probe.updateFileType (false);
	EXPECT_EQ (nativePathText (probe.getFileType ().getExtension ()), u"???") << "no probe asked";
	probe.updateFileType (true);
	EXPECT_EQ (nativePathText (probe.getFileType ().getName ()), u"Probed");

	FNPath withExtension (win ("probe.bin").c_str (), FPath::kFile);
	// No type has been set or updated here, so getFileType works it out. The content decides:
	// "probe.bin" becomes "Probed" in spite of its extension.
	FNPath fresh (withExtension);
	EXPECT_EQ (nativePathText (fresh.getFileType ().getName ()), u"Probed") << "getFileType probes an undefined type";

	// A file that does not exist offers no content to probe, so the extension is what remains.
	FNPath missing (win ("missing.dat").c_str (), FPath::kFile);
	missing.updateFileType (true);
	EXPECT_EQ (nativePathText (missing.getFileType ().getExtension ()), u"dat");
}

//------------------------------------------------------------------------------

TEST_F (DefaultFolders, EveryKindHasItsFolder)
{
	struct Case
	{
		FNPath::DefaultFolder kind;
		FNPath* folder;
		const char* relative;
	};
	// The table holds pointers to the shared folders, so the assignment in the first loop reaches
	// the objects that the constructor and setDefaultFolder use.
	const Case cases[] = {
	    {FNPath::kApplicationDataFolder, &getApplicationDataFolder (), "data"},
	    {FNPath::kTemporaryFolder, &getTemporaryFolder (), "temp"},
	    {FNPath::kApplicationFolder, &getApplicationFolder (), "program"},
	    {FNPath::kSystemFolder, &getSystemFolder (), "system"},
	};
	for (const Case& c : cases)
	{
		std::filesystem::create_directory (host (c.relative));
		*c.folder = FNPath (win (c.relative).c_str (), FPath::kFolder);
	}
	// A second loop is needed because all four folders must be filled first. Only then would a
	// kind that used another kind's folder give a wrong path.
	for (const Case& c : cases)
	{
		FNPath path (u"f.txt", c.kind, FPath::kFile, nullptr, false);
		EXPECT_EQ (nativePathFull (path), win (std::string (c.relative) + "/f.txt")) << c.kind;
		FNPath inSub (FPath::kFile);
		inSub.setName (u"g.txt");
		EXPECT_TRUE (inSub.setDefaultFolder (c.kind, u"sub", true));
		EXPECT_EQ (nativePathFull (inSub), win (std::string (c.relative) + "/sub/g.txt"));
		EXPECT_TRUE (fileExists (std::string (c.relative) + "/sub"));
	}

	// Another kind keeps the folder and only checks it.
	FNPath other ((win ("data") + u"\\h.txt").c_str (), FPath::kFile);
	// The value 9 is none of the four kinds. The path keeps "data" as its folder, and the result
	// says whether that folder exists.
	EXPECT_TRUE (other.setDefaultFolder (static_cast<FNPath::DefaultFolder> (9), nullptr, false));
	EXPECT_EQ (nativePathFull (other), win ("data/h.txt"));
	FNPath gone ((win ("nowhere") + u"\\h.txt").c_str (), FPath::kFile);
	EXPECT_FALSE (gone.setDefaultFolder (static_cast<FNPath::DefaultFolder> (9), nullptr, false));

	// A missing default folder is made only when asked.
	std::filesystem::remove (host ("system/sub"));
	// std::filesystem::remove deletes a directory only when it is empty, so "sub" has to go first.
	std::filesystem::remove (host ("system"));
	// The constructor has no result to report the missing folder; setDefaultFolder does, and
	// answers false until it is allowed to create it.
	FNPath refused (u"x", FNPath::kSystemFolder, FPath::kFile, nullptr, false);
	EXPECT_FALSE (refused.setDefaultFolder (FNPath::kSystemFolder, nullptr, false));
	EXPECT_TRUE (refused.setDefaultFolder (FNPath::kSystemFolder, nullptr, true));
	EXPECT_TRUE (fileExists ("system"));

	// Components get a copy of the application-data folder by class ID.
	const uint8 id[16] = {0x4B, 0x0E, 0xAD, 0xD4, 0x79, 0x47, 0x33, 0x44,
	                      0xB8, 0x67, 0xCF, 0xBC, 0x43, 0xDD, 0x79, 0xC4};
	FUnknown* made = ClassFactory::instance ()->createInstanceByID (id);
	ASSERT_NE (made, nullptr);
	FNPath* copy = FNPath::cast (made);
	ASSERT_NE (copy, nullptr);
	// The component must receive an object of its own, because changes to the shared folder would
	// move the default for everyone.
	EXPECT_NE (copy, &getApplicationDataFolder ());
	EXPECT_EQ (nativePathFull (*copy), win ("data"));
	made->release ();
}

TEST (FNPath, StoredDefaultPaths)
{
	FNPath stored (u"C:\\Projects\\Song.trk", FPath::kFile);
	stored.storeAsDefault ("Test Project");
	// With false as the last argument the group is looked up but not created, so finding it shows
	// that it is really there. The path is kept in it as full native text under the given name.
	FDefaults* group = FDefaultPool::instance ()->getDefaults ("Default Paths", 0, false);
	ASSERT_NE (group, nullptr);
	ASSERT_NE (group->getString ("Test Project"), nullptr);
	EXPECT_EQ (std::u16string (group->getString ("Test Project")), u"C:\\Projects\\Song.trk");

	// The path starts with a type, a flag and a file type that differ from what a stored file
	// would suggest. Loading replaces folder and name and drops the old file type; since the path
	// is still a folder, it reports "Directory".
	FNPath loaded (u"D:\\elsewhere", FPath::kFolder);
	loaded.setFlags (FPath::kHidden);
	loaded.setFileType (FFileType (nullptr, nullptr, u"old", nullptr, nullptr, nullptr));
	EXPECT_TRUE (loaded.loadFromDefault ("Test Project"));
	EXPECT_EQ (nativePathFull (loaded), u"C:\\Projects\\Song.trk");
	EXPECT_TRUE (loaded.isFolder ()) << "the path keeps its own type";
	EXPECT_FALSE (loaded.isVisible ()) << "and its flags";
	EXPECT_EQ (nativePathText (loaded.getFileType ().getName ()), u"Directory");

	// An unknown name and a null name both answer false and leave the path as it was, so a caller
	// can set a fallback before loading.
	FNPath untouched (u"D:\\elsewhere", FPath::kFile);
	EXPECT_FALSE (untouched.loadFromDefault ("Never Stored"));
	EXPECT_FALSE (untouched.loadFromDefault (nullptr));
	EXPECT_EQ (nativePathFull (untouched), u"D:\\elsewhere");

	// Empty and null names are ignored on storing, so no entry without a name appears in the
	// group.
	FNPath ignored (u"C:\\ignored", FPath::kFile);
	ignored.storeAsDefault ("");
	ignored.storeAsDefault (nullptr);
	EXPECT_EQ (group->getString (""), nullptr);

	// A later store replaces the text.
	FNPath newer (u"C:\\Projects\\Newer.trk", FPath::kFile);
	newer.storeAsDefault ("Test Project");
	EXPECT_TRUE (untouched.loadFromDefault ("Test Project"));
	EXPECT_EQ (nativePathFull (untouched), u"C:\\Projects\\Newer.trk");
}

TEST (FDefaultPool, GroupsByExactNameAndVersion)
{
	FDefaultPool* pool = FDefaultPool::instance ();
	EXPECT_EQ (pool->getDefaults ("Test Versions", 1, false), nullptr);
	FDefaults* first = pool->getDefaults ("Test Versions", 1, true);
	ASSERT_NE (first, nullptr);
	first->setString ("k", u"v1");
	EXPECT_EQ (pool->getDefaults ("Test Versions", 1, false), first);
	EXPECT_EQ (pool->getDefaults ("test versions", 1, false), nullptr) << "names match exactly";

	// Requesting another version with creation allowed replaces the group. Its entries are lost,
	// and a lookup of version 1 then finds nothing, so the pointer first must not be used after
	// this call.
	FDefaults* second = pool->getDefaults ("Test Versions", 2, true);
	ASSERT_NE (second, nullptr);
	EXPECT_EQ (second->getString ("k"), nullptr) << "another version starts empty";
	EXPECT_EQ (pool->getDefaults ("Test Versions", 1, false), nullptr) << "the old version was dropped";
	// Without a name there is no group, even when creation is allowed.
	EXPECT_EQ (pool->getDefaults ("", 0, true), nullptr);
	EXPECT_EQ (pool->getDefaults (nullptr, 0, true), nullptr);
	// addRef and release both report 1, so counting has no effect on the shared pool.
	EXPECT_EQ (pool->addRef (), 1u);
	EXPECT_EQ (pool->release (), 1u);
}

//------------------------------------------------------------------------------

struct UniqueNames: TempFolder
{
	// A new path is made for each call, so the result depends only on the given name and the files
	// on disk. The folder check ensures that makeUnique changed nothing but the name.
	std::u16string nameAfterMakeUnique (const std::string& relative, FPath::PathType type = FPath::kFile)
	{
		FNPath path (win (relative).c_str (), type);
		EXPECT_TRUE (path.makeUnique ());
		EXPECT_EQ (nativePathText (path.getFolder ()), win () + u"\\");
		return nativePathText (path.getName ());
	}
};

TEST_F (UniqueNames, NumberedFromOneWithTwoDigits)
{
	EXPECT_EQ (nameAfterMakeUnique ("free.txt"), u"free.txt") << "a free name stays";
	writeFile ("a.txt", "");
	// makeUnique only picks a name and creates no file. That is why the test writes "a-01.txt"
	// itself before it expects "a-02.txt".
	EXPECT_EQ (nameAfterMakeUnique ("a.txt"), u"a-01.txt");
	writeFile ("a-01.txt", "");
	EXPECT_EQ (nameAfterMakeUnique ("a.txt"), u"a-02.txt");
	writeFile ("A-07.TXT", "");
	EXPECT_EQ (nameAfterMakeUnique ("a-07.txt"), u"a-08.txt") << "a numbered name counts on";
	writeFile ("plain", "");
	EXPECT_EQ (nameAfterMakeUnique ("plain"), u"plain-01");
	writeFile ("n-99", "");
	// Two digits are the least, not a limit: after 99 the number grows to three.
	EXPECT_EQ (nameAfterMakeUnique ("n-99"), u"n-100");
}

TEST_F (UniqueNames, ListingSkipsPastTakenNumbers)
{
	// b-01 is taken; the folder shows b-09 as the highest of the same length.
	for (const char* name : {"b", "b-01", "b-03", "B-09"})
		writeFile (name, "");
	// The number continues from the highest one found, 9 + 1 = 10. The free b-02 is passed over,
	// so gaps are not filled.
	EXPECT_EQ (nameAfterMakeUnique ("b"), u"b-10");
}

TEST_F (UniqueNames, ListingSeesNumbersInFrontOfTheExtension)
{
	// a-01.txt is taken; the folder's highest neighbour is A-07.TXT, and a-09.doc
	// with another extension is no neighbour.
	for (const char* name : {"a.txt", "a-01.txt", "A-07.TXT", "a-09.doc", "ab-12.txt"})
		writeFile (name, "");
	// "ab-12.txt" does not count either, as it belongs to another stem. From 07 the next number is
	// 08, although a-02.txt is free.
	EXPECT_EQ (nameAfterMakeUnique ("a.txt"), u"a-08.txt");
}

TEST_F (UniqueNames, EmptyNamesAndFolders)
{
	// An empty name is replaced by "Untitled", and that replacement is then numbered like any
	// other name once it is taken.
	FNPath untitled (FPath::kFile);
	untitled.setFolder (win ().c_str ());
	EXPECT_TRUE (untitled.makeUnique ());
	EXPECT_EQ (nativePathText (untitled.getName ()), u"Untitled");
	writeFile ("Untitled", "");
	EXPECT_TRUE (untitled.makeUnique ());
	EXPECT_EQ (nativePathText (untitled.getName ()), u"Untitled-01");

	std::filesystem::create_directory (host ("dir"));
	// An existing directory makes a name taken just as a file does.
	EXPECT_EQ (nameAfterMakeUnique ("dir", FPath::kFolder), u"dir-01");
	writeFile (".txt", "");
	EXPECT_EQ (nameAfterMakeUnique (".txt"), u".txt-01") << "a leading dot is no extension";

	// Through the component table, too.
	writeFile ("c.txt", "");
	FNPath path (win ("c.txt").c_str (), FPath::kFile);
	EXPECT_EQ (path.getInterface ()->makeUnique (), kResultOk);
	EXPECT_EQ (nativePathText (path.getName ()), u"c-01.txt");
}

} // namespace

// The attribute form keeps name, folder and type, writes nothing that is
// empty, and reads a folder stored with slashes.
TEST (FNPath, AttributeFormRoundTrips)
{
	FNPath original (u"Z:\\docs\\song.doc", FPath::kFile);
	TRefHolder<FAttributes> tree (new FAttributes, false);
	ASSERT_TRUE (original.storeAttributes (tree));
	// The path starts as a folder, so the type kFile checked below can only come from the
	// attributes.
	FNPath back (FPath::kFolder);
	ASSERT_TRUE (back.restoreAttributes (tree));
	EXPECT_TRUE (back.isEqual (&original));
	EXPECT_EQ (back.getType (), FPath::kFile);

	FNPath empty (FPath::kFile);
	TRefHolder<FAttributes> none (new FAttributes, false);
	ASSERT_TRUE (empty.storeAttributes (none));
	String text;
	EXPECT_FALSE (none->getString ("Name", text));
	EXPECT_FALSE (none->getString ("Path", text));

	TRefHolder<FAttributes> slashed (new FAttributes, false);
	slashed->setString ("Name", String ("a.doc"));
	// The stored folder has no separator at its end. Restoring must turn the slash into a
	// backslash and also place one before the name, which gives "Z:\docs\a.doc".
	slashed->setString ("Path", String ("Z:/docs"));
	slashed->setInt64 ("PathType", 2);
	FNPath read (FPath::kFile);
	ASSERT_TRUE (read.restoreAttributes (slashed));
	String full;
	read.getFullPath (full);
	EXPECT_EQ (std::u16string (full.text16 ()), u"Z:\\docs\\a.doc");
}
