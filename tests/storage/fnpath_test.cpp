#include "tempfolder.h"

#include "base/fclassregistry.h"
#include "base/fstream.h"
#include "storage/ffiletype.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string textOf (const ConstString& text)
{
	return text.text16 ();
}

std::u16string fullOf (FPath& path)
{
	String full;
	path.getFullPath (full);
	return full.text16 ();
}

//------------------------------------------------------------------------------

TEST (FFileType, StoresTextsInLowerCaseAndPacksTheMacType)
{
	FFileType type (u"Zelmorith BIN File", u"DATA", u"BIN", u"Bin", nullptr, nullptr);
	EXPECT_EQ (textOf (type.getName ()), u"Zelmorith BIN File");
	EXPECT_EQ (type.getMacType (), 0x44415441u);
	EXPECT_EQ (textOf (type.getExtension ()), u"bin");
	EXPECT_EQ (textOf (type.getUnixType ()), u"bin");
	EXPECT_TRUE (type.getMimeType ().isEmpty ());
	EXPECT_TRUE (type.isDefined ());

	FFileType named (u"Only a name", nullptr, nullptr, nullptr, nullptr, nullptr);
	EXPECT_FALSE (named.isDefined ());
	EXPECT_TRUE (FFileType (0x54455854u).isDefined ());

	FFileType copy;
	copy = type;
	EXPECT_EQ (textOf (copy.getName ()), u"Zelmorith BIN File");
	EXPECT_EQ (copy.getMacType (), 0x44415441u);
	copy.clear ();
	EXPECT_FALSE (copy.isDefined ());
	EXPECT_TRUE (copy.getName ().isEmpty ());
}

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
		EXPECT_EQ (textOf (path.getFolder ()), c.folder) << std::string (c.text, c.text + 1);
		EXPECT_EQ (textOf (path.getName ()), c.name);
		EXPECT_EQ (path.getType (), c.type);
	}
}

TEST (FNPath, NativeTextStaysBelow260Units)
{
	FNPath path (u"C:\\", FPath::kFile);
	path.setFolder (u"C:\\");
	char16 buffer[FNPath::kMaxPath];
	path.setName (std::u16string (256, u'n').c_str ());  // 3 + 256 = 259
	path.getNativePath (buffer);
	EXPECT_EQ (std::u16string (buffer).size (), 259u);
	path.setName (std::u16string (257, u'n').c_str ());
	path.getNativePath (buffer);
	EXPECT_EQ (buffer[0], 0);
}

TEST (FNPath, AppendExtensionAddsTheDosType)
{
	FFileType bin (u"Zelmorith BIN File", u"DATA", u"bin", u"bin", nullptr, nullptr);
	FNPath path (u"C:\\data\\Key Commands", FPath::kFile);
	path.setFileType (bin);
	path.appendExtension (false);
	EXPECT_EQ (textOf (path.getName ()), u"Key Commands.bin");
	path.appendExtension (false);
	EXPECT_EQ (textOf (path.getName ()), u"Key Commands.bin");

	FNPath upper (u"C:\\Presets2.BIN", FPath::kFile);
	upper.setFileType (bin);
	upper.appendExtension (false);
	EXPECT_EQ (textOf (upper.getName ()), u"Presets2.BIN");

	FNPath other (u"C:\\notes.txt", FPath::kFile);
	other.setFileType (bin);
	FNPath replaced (other);
	other.appendExtension (false);
	EXPECT_EQ (textOf (other.getName ()), u"notes.txt.bin");
	replaced.appendExtension (true);
	EXPECT_EQ (textOf (replaced.getName ()), u"notes.bin");

	FNPath longName (std::u16string (300, u'x').c_str (), FPath::kFile);
	longName.setFileType (FFileType (nullptr, nullptr, u"txt", u"txt", nullptr, nullptr));
	longName.appendExtension (false);
	EXPECT_EQ (textOf (longName.getName ()), std::u16string (256, u'x') + u".txt");
}

TEST (FNPath, FileTypeFollowsTheExtensionWhenUnset)
{
	FNPath file (u"C:\\x\\Song.WAV", FPath::kFile);
	EXPECT_EQ (textOf (file.getFileType ().getExtension ()), u"wav");
	FNPath bare (u"C:\\x\\README", FPath::kFile);
	EXPECT_EQ (textOf (bare.getFileType ().getUnixType ()), u"???");
	FNPath folder (u"C:\\x\\dir", FPath::kFolder);
	EXPECT_EQ (textOf (folder.getFileType ().getName ()), u"Directory");
	EXPECT_FALSE (folder.getFileType ().isDefined ());
}

TEST (FNPath, AscendEndsAtTheDriveRoot)
{
	FNPath path (u"C:\\Temp", FPath::kFile);
	EXPECT_TRUE (path.ascend ());
	EXPECT_EQ (textOf (path.getFolder ()), u"C:");
	EXPECT_TRUE (path.getName ().isEmpty ());
	EXPECT_EQ (path.getType (), FPath::kFolder);
	EXPECT_FALSE (path.ascend ());

	FNPath deep (u"C:\\Temp\\a.txt", FPath::kFile);
	EXPECT_TRUE (deep.ascend ());
	EXPECT_EQ (fullOf (deep), u"C:\\Temp");
}

TEST (FNPath, DescendJoinsTheNameToTheFolder)
{
	FNPath path;
	path.descend (u"a", FPath::kFolder);
	EXPECT_EQ (textOf (path.getFolder ()), u"\\");
	EXPECT_EQ (textOf (path.getName ()), u"a");
	path.descend (u"b", FPath::kFile);
	EXPECT_EQ (textOf (path.getFolder ()), u"\\a\\");
	EXPECT_EQ (textOf (path.getName ()), u"b");
	EXPECT_TRUE (path.isFile ());

	FNPath root (u"C:\\", FPath::kFolder);  // folder "C:", no name
	root.descend (u"x.txt", FPath::kFile);
	EXPECT_EQ (fullOf (root), u"C:\\x.txt");
}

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
	EXPECT_EQ (fullOf (assigned), u"C:\\a.txt");
}

TEST (FNPath, UpdatingTheFileTypeStartsAfresh)
{
	FNPath file (u"C:\\x\\Song.WAV", FPath::kFile);
	file.setFileType (FFileType (u"Text", nullptr, u"txt", u"txt", u"text/plain", nullptr));
	file.updateFileType (false);
	EXPECT_EQ (textOf (file.getFileType ().getExtension ()), u"wav");
	EXPECT_TRUE (file.getFileType ().getMimeType ().isEmpty ());
	EXPECT_TRUE (file.getFileType ().getName ().isEmpty ());

	FNPath folder (u"C:\\x\\dir.d", FPath::kFolder);
	folder.setFileType (FFileType (nullptr, nullptr, u"txt", nullptr, nullptr, nullptr));
	folder.updateFileType (false);
	EXPECT_FALSE (folder.getFileType ().isDefined ()) << "a folder takes no type from its name";
}

TEST (FNPath, CopiesAndRecords)
{
	FNPath original (u"C:\\a\\b.txt", FPath::kFile);
	FNPath* copy = original.clone ();
	ASSERT_NE (copy, nullptr);
	EXPECT_EQ (fullOf (*copy), u"C:\\a\\b.txt");
	EXPECT_EQ (FNPath::cast (static_cast<FObject*> (copy)), copy);
	EXPECT_EQ (FPath::cast (static_cast<FObject*> (copy)), copy);
	copy->release ();

	FUnknown* made = ClassFactory::instance ()->createInstance ("FNPath");
	ASSERT_NE (made, nullptr);
	FNPath* path = FNPath::cast (made);
	ASSERT_NE (path, nullptr);
	EXPECT_TRUE (path->isFile ());
	EXPECT_TRUE (path->isKindOf ("FPath"));
	made->release ();

	FFileType type;
	EXPECT_EQ (FNPath::cast (nullptr), nullptr);
	EXPECT_EQ (FNPath::cast (static_cast<FObject*> (&type)), nullptr);
}

//------------------------------------------------------------------------------

struct DefaultFolders: TempFolder
{
	void TearDown () override
	{
		getTemporaryFolder () = FNPath (FPath::kFolder);
		TempFolder::TearDown ();
	}
};

TEST_F (DefaultFolders, PathsAreBuiltInsideAFilledFolder)
{
	FNPath early (u"a.bin", FNPath::kTemporaryFolder, FPath::kFile, nullptr, false);
	EXPECT_TRUE (early.getFolder ().isEmpty ());  // not set up yet

	getTemporaryFolder () = FNPath (win ().c_str (), FPath::kFolder);
	FNPath inside (u"a.bin", FNPath::kTemporaryFolder, FPath::kFile, nullptr, false);
	EXPECT_EQ (fullOf (inside), win ("a.bin"));

	FNPath missing (u"b.bin", FNPath::kTemporaryFolder, FPath::kFile, u"sub", false);
	EXPECT_EQ (fullOf (missing), win ("sub/b.bin"));
	EXPECT_FALSE (fileExists ("sub"));
	EXPECT_TRUE (missing.setDefaultFolder (FNPath::kTemporaryFolder, u"sub", true));
	EXPECT_TRUE (fileExists ("sub"));
}

//------------------------------------------------------------------------------

TEST (FFileSystem, Win32ErrorsMapOntoFileErrors)
{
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
	EXPECT_EQ (textOf (text), u"No error occurred.");
	getSystemErrorText (2, text);
	EXPECT_FALSE (text.isEmpty ());
	EXPECT_NE (textOf (text), u"No error occurred.");
}

TEST (FNFileSystem, RootTextsAndAbsolutePaths)
{
	const std::pair<const char16_t*, bool> roots[] = {
	    {u"", true},          {u"a", true},           {u"C:", true},           {u"CC", false},
	    {u"C:\\", true},      {u"C:x", false},        {u"C:\\a", false},       {u"\\\\srv\\share", true},
	    {u"\\\\srv\\share\\", true}, {u"\\\\srv\\share\\x", false}, {u"\\\\srv", true},
	};
	for (auto [text, root] : roots)
		EXPECT_EQ (nativeFileSystem->isRootText (text), root);
	EXPECT_FALSE (nativeFileSystem->isRootText (nullptr));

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

	EXPECT_TRUE (nativeFileSystem->rename (&path, u"new.txt"));
	EXPECT_EQ (textOf (path.getName ()), u"new.txt");
	EXPECT_TRUE (fileExists ("new.txt"));
	EXPECT_FALSE (fileExists ("old.txt"));

	std::u16string moved = win ("moved.txt");
	EXPECT_TRUE (nativeFileSystem->rename (&path, moved.c_str ()));
	EXPECT_EQ (fullOf (path), moved);
	EXPECT_TRUE (fileExists ("moved.txt"));

	// A read-only file is made writable to be deleted.
	EXPECT_FALSE (nativeFileSystem->setWritable (&path, true));  // already writable
	EXPECT_TRUE (nativeFileSystem->setWritable (&path, false));
	EXPECT_TRUE (nativeFileSystem->deleteFile (&path));
	EXPECT_FALSE (fileExists ("moved.txt"));
	EXPECT_FALSE (nativeFileSystem->exists (&path));
	EXPECT_FALSE (nativeFileSystem->deleteFile (&path));
}

TEST_F (NativeFiles, CreateFolderMakesEveryMissingLevel)
{
	FNPath folder (win ("a/b/c").c_str (), FPath::kFolder);
	EXPECT_FALSE (nativeFileSystem->folderExists (&folder));
	EXPECT_TRUE (nativeFileSystem->createFolder (&folder));
	EXPECT_TRUE (std::filesystem::is_directory (host ("a/b/c")));
	EXPECT_TRUE (nativeFileSystem->createFolder (&folder));  // exists already

	FNPath typedAsFile (win ("a/b").c_str (), FPath::kFile);
	EXPECT_TRUE (nativeFileSystem->folderExists (&typedAsFile));
	EXPECT_EQ (typedAsFile.getType (), FPath::kFolder);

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
	EXPECT_EQ (nativeFileSystem->openStream (&path, kOpenWrite, &error), nullptr);
	EXPECT_EQ (mapWin32FileError (error), kFileErrNotAllowed);
	FStream* stream = nativeFileSystem->openStream (&path, kOpenWrite | kOpenForceWritable, &error);
	ASSERT_NE (stream, nullptr);
	EXPECT_EQ (stream->writeRaw ("X", 1), 1);
	nativeFileSystem->closeStream (stream);
	EXPECT_EQ (readFile ("ro.txt"), "Xbc");
}

TEST_F (NativeFiles, DecomposedNamesAreComposedAndTaken)
{
	writeFile ("caf\xC3\xA9.txt", "x");  // stored composed, as Windows names are
	FNPath path ((win () + u"\\cafe\u0301.txt").c_str (), FPath::kFile);
	FStream* stream = nativeFileSystem->openStream (&path, kOpenRead, nullptr);
	ASSERT_NE (stream, nullptr);
	EXPECT_EQ (textOf (path.getName ()), u"caf\u00E9.txt");
	nativeFileSystem->closeStream (stream);
}

} // namespace
