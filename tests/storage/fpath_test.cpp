/*
 * Pins down how an FPath splits, joins, compares and describes path text, first on the class
 * itself and then through its IPath table. A path is held as a folder part, normally ending in a
 * separator, and a separate name, and most results follow from how a call moves text between the
 * two. These abstract paths have "\" as their root and are case-sensitive, so "C:\" gets no
 * special treatment. Many tests loop over a table of cases and print the text of the case that
 * fails. Tests that take the IPath table hold an extra reference on the path and release it at the
 * end.
 */
#include "base/fclassregistry.h"
#include "storage/fpath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Gives an owning string, so that comparisons go by content and not by pointer.
std::u16string pathText (const ConstString& text)
{
	return text.text16 ();
}

// Joins folder and name. No separator follows the name, even when the path is a folder: folder "\"
// with name "a" gives "\a".
std::u16string pathFull (const FPath& path)
{
	String full;
	path.getFullPath (full);
	return full.text16 ();
}

// Serves failure messages only: the cast keeps one byte per character, and a null text gives an
// empty string.
std::string pathNarrow (const char16_t* text)
{
	std::string out;
	for (; text && *text; text++)
		out += static_cast<char> (*text);
	return out;
}

//------------------------------------------------------------------------------

TEST (FPath, SetPathSplitsAtTheLastSeparator)
{
	struct Case
	{
		const char16_t* text;
		uint16 type;
		const char16_t* folder;
		const char16_t* name;
		// Differs from the given type where setPath overrides it: "\" passed as a file comes out
		// as a folder.
		uint16 resultType;
	};
	// A folder's trailing separator is dropped before the split, so "C:\Temp\" gives "C:\" and
	// "Temp" instead of an empty name. The lone "\" is kept whole.
	const Case cases[] = {
	    {u"C:\\Temp\\a.txt", FPath::kFile, u"C:\\Temp\\", u"a.txt", FPath::kFile},
	    {u"C:\\Temp\\", FPath::kFolder, u"C:\\", u"Temp", FPath::kFolder},
	    {u"plain", FPath::kFile, u"plain", u"", FPath::kFile},  // no separator: all folder
	    {u"\\", FPath::kFile, u"\\", u"", FPath::kFolder},      // the root of an abstract path
	    {u"\\\\a", FPath::kFile, u"\\\\", u"a", FPath::kFile},
	    {u"", FPath::kShellLink, u"", u"", FPath::kShellLink},
	};
	for (const Case& c : cases)
	{
		// A new path for each case, because setPath leaves an older name in place when the text
		// supplies none.
		FPath path;
		EXPECT_TRUE (path.setPath (c.text, c.type));
		EXPECT_EQ (pathText (path.getFolder ()), c.folder) << pathNarrow (c.text);
		EXPECT_EQ (pathText (path.getName ()), c.name) << pathNarrow (c.text);
		EXPECT_EQ (path.getType (), c.resultType) << pathNarrow (c.text);
	}
}

TEST (FPath, SetPathKeepsTheNameWhereTheTextHasNone)
{
	FPath path (u"C:\\Temp\\a.txt", FPath::kFile);
	// The folder part is replaced but a.txt stays, so a path that is used again can carry a name
	// from its earlier text.
	path.setPath (u"\\", FPath::kFile);
	EXPECT_EQ (pathText (path.getName ()), u"a.txt");
	EXPECT_EQ (pathText (path.getFolder ()), u"\\");
	path.setPath (u"nosep", FPath::kFile);
	EXPECT_EQ (pathText (path.getName ()), u"a.txt");
	EXPECT_EQ (pathText (path.getFolder ()), u"nosep");
}

TEST (FPath, AscendWalksUpToTheRoot)
{
	FPath path (u"a.txt", u"C:\\Temp\\", FPath::kFile);
	// The last part of the folder becomes the name: "C:\Temp\" loses its trailing separator and is
	// then split into "C:\" and "Temp".
	EXPECT_TRUE (path.ascend ());
	EXPECT_EQ (pathText (path.getFolder ()), u"C:\\");
	EXPECT_EQ (pathText (path.getName ()), u"Temp");
	EXPECT_TRUE (path.isFolder ());
	// C:\ is no root of an abstract path, and no separator lies above it.
	EXPECT_FALSE (path.ascend ());
	// A false answer does not mean an unchanged path: the trailing separator was dropped before
	// the search for another one failed, and the old name stays.
	EXPECT_EQ (pathText (path.getFolder ()), u"C:");
	EXPECT_EQ (pathText (path.getName ()), u"Temp");

	// With the root as folder, the first ascend only clears the name. The second has nowhere left
	// to go.
	FPath rooted (u"x", u"\\", FPath::kFile);
	EXPECT_TRUE (rooted.ascend ());
	EXPECT_EQ (pathText (rooted.getFolder ()), u"\\");
	EXPECT_TRUE (rooted.getName ().isEmpty ());
	EXPECT_FALSE (rooted.ascend ());

	FPath empty;
	EXPECT_FALSE (empty.ascend ());
	EXPECT_EQ (empty.getType (), FPath::kFolder) << "ascend always leaves a folder";

	FPath noSeparator (u"n", u"top\\\\", FPath::kFile);
	EXPECT_FALSE (noSeparator.ascend ());
	EXPECT_EQ (pathText (noSeparator.getFolder ()), u"top") << "trailing separators are dropped";
}

TEST (FPath, DescendMakesTheNameAFolder)
{
	FPath path;
	// Descending from an empty path starts at the root, so the folder becomes "\".
	path.descend (u"a", FPath::kFolder);
	EXPECT_EQ (pathText (path.getFolder ()), u"\\");
	EXPECT_EQ (pathText (path.getName ()), u"a");
	path.descend (u"b", FPath::kFile);
	// The old name moves into the folder part with a separator after it: "\" and "a" become "\a\",
	// and b is the new name. ascend undoes this step.
	EXPECT_EQ (pathText (path.getFolder ()), u"\\a\\");
	EXPECT_EQ (pathText (path.getName ()), u"b");
	EXPECT_TRUE (path.isFile ());
	EXPECT_TRUE (path.ascend ());
	EXPECT_EQ (pathFull (path), u"\\a");
}

TEST (FPath, ComparePutsTheSeparatorFirst)
{
	struct Case
	{
		const char16_t* a;
		const char16_t* b;
		int32 result;
	};
	// In the first pair the texts differ at index 4, "\" against "-". By character code "-" would
	// come first; ranking the separator lowest keeps the contents of a folder ahead of siblings
	// such as a-b. A text that is the start of another sorts before it.
	const Case cases[] = {
	    {u"C:\\a\\b", u"C:\\a-b", -1},
	    {u"C:\\a-b", u"C:\\a\\b", 1},
	    {u"C:\\a", u"C:\\a", 0},
	    {u"C:\\A", u"C:\\a", -1},  // case counts
	    {u"C:\\a", u"C:\\ab", -1},
	    {u"C:\\ab", u"C:\\a", 1},
	};
	for (const Case& c : cases)
	{
		FPath a (c.a, FPath::kFile);
		FPath b (c.b, FPath::kFile);
		EXPECT_EQ (a.compare (&b), c.result) << pathNarrow (c.a) << " / " << pathNarrow (c.b);
		// Both forms of equality have to agree with compare, or sorting and searching would
		// contradict each other.
		EXPECT_EQ (a.isEqual (&b), c.result == 0);
		EXPECT_EQ (a == b, c.result == 0);
	}
	FPath path (u"C:\\a", FPath::kFile);
	CmObject other;
	// Null and objects of another class give -1 rather than 0, so they can never count as equal to
	// a path.
	EXPECT_EQ (path.compare (nullptr), -1);
	EXPECT_EQ (path.compare (&other), -1);
	EXPECT_FALSE (path.isEqual (&other));
}

TEST (FPath, IsInsideNeedsAWholeFolderName)
{
	FPath file (u"x.txt", u"C:\\Temp\\", FPath::kFile);
	// This and tempNamed are two spellings of the same folder, one with an empty name and one with
	// Temp as the name. Both must contain the file.
	FPath temp (u"", u"C:\\Temp\\", FPath::kFolder);
	FPath tempNamed (u"Temp", u"C:\\", FPath::kFolder);
	FPath other (u"x", u"C:\\Temporary\\", FPath::kFile);
	FPath upper (u"TEMP", u"C:\\", FPath::kFolder);
	FPath tempAsFile (u"Temp", u"C:\\", FPath::kFile);

	EXPECT_TRUE (file.isInside (temp));
	EXPECT_TRUE (file.isInside (tempNamed));
	// "C:\Temporary\x" starts with the text "C:\Temp", but no separator follows there, so it lies
	// in a different folder.
	EXPECT_FALSE (other.isInside (tempNamed));
	EXPECT_FALSE (file.isInside (upper)) << "an abstract path is case-sensitive";
	EXPECT_FALSE (file.isInside (tempAsFile)) << "only a folder holds paths";
	EXPECT_FALSE (tempNamed.isInside (tempNamed)) << "a path is not inside itself";
	// An empty text is the start of any text, yet an empty folder path must contain nothing.
	EXPECT_FALSE (file.isInside (FPath (u"", u"", FPath::kFolder)));
}

TEST (FPath, HashRunsOverFolderThenName)
{
	EXPECT_EQ (FPath ().hash (1000), 0u);
	FPath path (u"b", u"a", FPath::kFile);
	// With a = 97 and b = 98 this is 97 * 64 + 98 = 6306, below the table size, so the modulo
	// leaves it as it is.
	EXPECT_EQ (path.hash (100000), (u'a' * 64u + u'b') % 100000u);
	// Unsigned 32-bit arithmetic: h * 64 wraps before the modulo.
	const uint32 size = 0xFFFFFFF0u;
	FPath wide (u"\uFFFF\uFFFF", u"\uFFFF\uFFFF\uFFFF\uFFFF", FPath::kFile);
	// Repeats the hash by hand for six units, four of the folder and two of the name, with the
	// modulo taken after each one. The third step gives 272691135, so the multiplication in the
	// fourth is the first to exceed 32 bits.
	uint32 h = 0;
	for (int i = 0; i < 6; i++)
		h = (h * 64 + 0xFFFFu) % size;
	EXPECT_EQ (wide.hash (size), h);
	// The type takes no part in the hash: a file and a folder with the same text fall into the
	// same slot.
	FPath same (u"b", u"a", FPath::kFolder);
	EXPECT_EQ (path.hash (97), same.hash (97));
}

TEST (FPath, ExtensionsFollowTheFileType)
{
	struct Case
	{
		const char16_t* name;
		bool typed;  // the file type txt is set
		bool found;
		const char16_t* extension;
		const char16_t* base;
	};
	// A leading dot starts no extension, and neither does a dot whose tail holds a space. With
	// several dots the last one counts. A set file type must match the tail, ignoring case, but
	// the extension is returned as written: TXT, not txt.
	const Case cases[] = {
	    {u".hidden", false, false, u"", u".hidden"},
	    {u"a.b c", false, false, u"", u"a.b c"},
	    {u"a.TXT", true, true, u"TXT", u"a"},
	    {u"a.wav", true, false, u"", u"a.wav"},
	    {u"a.b.wav", false, true, u"wav", u"a.b"},
	    {u"noext", false, false, u"", u"noext"},
	};
	for (const Case& c : cases)
	{
		FPath path (c.name, u"C:\\", FPath::kFile);
		if (c.typed)
			path.setFileType (FFileType (nullptr, nullptr, u"txt", nullptr, nullptr, nullptr));
		// The preset text shows that a failing getExtension leaves its argument alone.
		String extension (u"unchanged");
		EXPECT_EQ (path.getExtension (extension), c.found) << pathNarrow (c.name);
		EXPECT_EQ (pathText (extension), c.found ? c.extension : u"unchanged");
		String base;
		EXPECT_TRUE (path.getNameWithoutExtension (base, true));
		EXPECT_EQ (pathText (base), c.base) << pathNarrow (c.name);
	}

	// Untyped, the defined type does not decide, so its spaces do not matter either.
	FPath typed (u"song.wav", u"C:\\", FPath::kFile);
	typed.setFileType (FFileType (nullptr, nullptr, u"txt", nullptr, nullptr, nullptr));
	String base;
	// With false the set type is ignored and .wav is cut off, whereas a.wav in the table, asked
	// with true against the type txt, keeps its whole name.
	typed.getNameWithoutExtension (base, false);
	EXPECT_EQ (pathText (base), u"song");
}

TEST (FPath, FileTypeComesFromTheExtensionOnFirstAsk)
{
	FPath file (u"Song.WAV", u"C:\\", FPath::kFile);
	// No type was set, so this call derives one from the name, with the extension in lower case.
	EXPECT_EQ (pathText (file.getFileType ().getExtension ()), u"wav");
	EXPECT_EQ (pathText (file.getFileType ().getUnixType ()), u"wav");
	FPath bare (u"README", u"C:\\", FPath::kFile);
	// A name without an extension still gets a file type, with this placeholder as its extension.
	EXPECT_EQ (pathText (bare.getFileType ().getExtension ()), u"???");
	FPath folder (u"dir", u"C:\\", FPath::kFolder);
	EXPECT_EQ (pathText (folder.getFileType ().getName ()), u"Directory");
	// A volume is described as a directory as well, even with an empty name.
	FPath volume (u"", u"C:", FPath::kVolume);
	EXPECT_EQ (pathText (volume.getFileType ().getName ()), u"Directory");
}

TEST (FPath, ConstructorsAndCopies)
{
	FPath parentFolder (u"Temp", u"C:\\", FPath::kFolder);
	// A folder given as parent contributes its own name, giving "C:\Temp\". A file given as parent
	// contributes only its folder, so the new path lands beside it.
	FPath inFolder (u"a.txt", parentFolder, FPath::kFile);
	EXPECT_EQ (pathFull (inFolder), u"C:\\Temp\\a.txt");
	FPath parentFile (u"b.txt", u"C:\\Temp\\", FPath::kFile);
	FPath beside (u"a.txt", parentFile, FPath::kFile);
	EXPECT_EQ (pathFull (beside), u"C:\\Temp\\a.txt");

	FPath original (u"a.txt", u"C:\\Temp\\", FPath::kFile);
	// Flags and file type are set so that a copy which took over only the text would be noticed.
	original.setFlags (FPath::kHidden);
	original.setFileType (FFileType (u"T", nullptr, u"txt", nullptr, nullptr, nullptr));
	FPath copy (original);
	FPath assigned;
	assigned = original;
	for (FPath* path : {&copy, &assigned})
	{
		EXPECT_EQ (pathFull (*path), u"C:\\Temp\\a.txt");
		EXPECT_FALSE (path->isVisible ());
		EXPECT_EQ (pathText (path->getFileType ().getName ()), u"T");
	}
	FPath* cloned = original.clone ();
	ASSERT_NE (cloned, nullptr);
	EXPECT_TRUE (cloned->isA ("FPath"));
	EXPECT_TRUE (*cloned == original);
	// The clone comes with a reference that belongs to the caller, and it is given back with
	// release (), not delete.
	cloned->release ();

	// Creates the object from its class name alone, which works only if FPath is registered with
	// the factory.
	FUnknown* made = ClassFactory::instance ()->createInstance ("FPath");
	ASSERT_NE (made, nullptr);
	EXPECT_NE (FPath::cast (made), nullptr);
	made->release ();
}

TEST (FPath, TypeTests)
{
	struct Case
	{
		uint16 type;
		bool file, folder, link, volume;
	};
	const Case cases[] = {
	    {FPath::kFile, true, false, false, false},
	    {FPath::kFolder, false, true, false, false},
	    {FPath::kShellLink, false, false, true, false},
	    {FPath::kVolume, false, true, false, true},
	};
	for (const Case& c : cases)
	{
		FPath path;
		path.setType (c.type);
		EXPECT_EQ (path.isFile (), c.file) << c.type;
		EXPECT_EQ (path.isFolder (), c.folder) << c.type;
		EXPECT_EQ (path.isShellLink (), c.link) << c.type;
		EXPECT_EQ (path.isVolume (), c.volume) << c.type;
	}
	FPath path;
	EXPECT_TRUE (path.isRootText (u"\\"));
	EXPECT_FALSE (path.isRootText (u"C:\\"));
	EXPECT_FALSE (path.isRootText (nullptr));
	EXPECT_TRUE (FPath (u"\\", FPath::kFolder).isRoot ());
	EXPECT_TRUE (FPath (u"x", u"\\", FPath::kFile).isAbsolute ());
	// Only the "\" root makes an abstract path absolute; a drive such as "C:\" does not.
	EXPECT_FALSE (FPath (u"x", u"C:\\", FPath::kFile).isAbsolute ());
	EXPECT_TRUE (path.isCaseSensitive ());
	EXPECT_FALSE (path.makeUnique ());

	// A missing trailing separator is added, but an empty folder stays empty, since a separator
	// there would turn it into the root.
	path.setFolder (u"C:\\a");
	EXPECT_EQ (pathText (path.getFolder ()), u"C:\\a\\");
	path.setFolder (u"");
	EXPECT_EQ (pathText (path.getFolder ()), u"");
}

//------------------------------------------------------------------------------
// The component table

IPath* tableOf (FPath& path)
{
	// A successful query adds a reference to the path, and the caller gives it back by releasing
	// the table.
	IPath* table = nullptr;
	EXPECT_EQ (path.queryInterface (IPath::iid, reinterpret_cast<void**> (&table)), kResultOk);
	return table;
}

TEST (IPath, IdentifiersHaveTheirTextForms)
{
	// The text form is 32 hexadecimal digits, so with its terminator it needs 33 of these 40
	// characters.
	char8 text[40];
	IPath::iid.toString (text);
	EXPECT_STREQ (text, "0AF38EA140F24B14965BF97CA4FF94D1");
	IPath::iid2.toString (text);
	EXPECT_STREQ (text, "ABB7F02DFB4C40CC818F7450366BE173");

	FPath path;
	for (const FUID* id : {&IPath::iid, &IPath::iid2})
	{
		void* table = nullptr;
		EXPECT_EQ (path.queryInterface (*id, &table), kResultOk);
		EXPECT_EQ (table, path.getInterface ());
		// One reference is the path's own and one came from queryInterface. Without the release
		// below, the second round would find 3.
		EXPECT_EQ (path.getRefCount (), 2);
		path.release ();
	}
	// Back from the table to the object.
	EXPECT_EQ (FPath::cast (path.getInterface ()), &path);
}

TEST (IPath, TypesMapToTheirNumbers)
{
	FPath path;
	IPath* table = tableOf (path);
	// Starts at a number that is no type, so the check fails if getType writes nothing.
	int32 type = -1;
	EXPECT_EQ (table->getType (&type), kResultOk);
	EXPECT_EQ (type, 0);
	for (int32 given : {1, 2, 3})
	{
		table->setPath (u"C:\\a", given);
		table->getType (&type);
		EXPECT_EQ (type, given);
	}
	// Numbers outside the known types fall back to a plain file, here 7 and below -1.
	table->setPath (u"C:\\a", 7);
	table->getType (&type);
	EXPECT_EQ (type, 0);
	table->descend (u"b", -1);
	EXPECT_EQ (path.getType (), FPath::kFile);
	table->descend (u"c", 3);
	EXPECT_TRUE (path.isVolume ());
	// Ascending turns the volume into an ordinary folder, as on the class itself.
	EXPECT_EQ (table->ascend (), kResultOk);
	EXPECT_EQ (path.getType (), FPath::kFolder);
	table->release ();
}

TEST (IPath, TextsAreCopiedIntoBoundedBuffers)
{
	FPath path (u"a.txt", u"C:\\Temp\\", FPath::kFile);
	IPath* table = tableOf (path);
	// The getters take no length, so a caller has to supply the full kTextBufferSize units each
	// time.
	char16 buffer[IPath::kTextBufferSize];
	EXPECT_EQ (table->getPath (buffer), kResultOk);
	EXPECT_EQ (std::u16string (buffer), u"C:\\Temp\\a.txt");
	EXPECT_EQ (table->getName (buffer), kResultOk);
	EXPECT_EQ (std::u16string (buffer), u"a.txt");
	EXPECT_EQ (table->getFolder (buffer), kResultOk);
	EXPECT_EQ (std::u16string (buffer), u"C:\\Temp\\");
	EXPECT_EQ (table->getExtension (buffer), kResultOk);
	EXPECT_EQ (std::u16string (buffer), u"txt");
	EXPECT_EQ (table->getNameWithoutExtension (buffer), kResultOk);
	EXPECT_EQ (std::u16string (buffer), u"a");

	// 1023 units fit with the terminator, 1024 do not: the caller gets an
	// empty text, never a cut path, and nothing is written past the buffer.
	char16 guarded[IPath::kTextBufferSize + 8];
	for (char16& c : guarded)
		c = u'#';
	// With an empty folder the full path is the name alone, so its length can be set to the exact
	// limit.
	path.setFolder (u"");
	path.setName (std::u16string (1023, u'n').c_str ());
	EXPECT_EQ (table->getPath (guarded), kResultOk);
	EXPECT_EQ (std::u16string (guarded).size (), 1023u);
	path.setName (std::u16string (5000, u'n').c_str ());
	for (char16& c : guarded)
		c = u'#';
	// Only the first unit is written on failure; the mark in the second shows that no part of the
	// long path was copied.
	EXPECT_EQ (table->getPath (guarded), kResultFalse);
	EXPECT_EQ (guarded[0], 0);
	EXPECT_EQ (guarded[1], u'#');
	EXPECT_EQ (table->getName (guarded), kResultFalse);
	EXPECT_EQ (table->getNameWithoutExtension (guarded), kResultFalse);
	path.setFolder (std::u16string (2000, u'f').c_str ());
	EXPECT_EQ (table->getFolder (guarded), kResultFalse);

	// Extensions of 32 characters or more are refused.
	path.setName ((u"a." + std::u16string (31, u'e')).c_str ());
	// 31 characters and the terminator fill 32 units. One more is refused.
	EXPECT_EQ (table->getExtension (buffer), kResultOk);
	path.setName ((u"a." + std::u16string (32, u'e')).c_str ());
	EXPECT_EQ (table->getExtension (buffer), kResultFalse);
	path.setName (u"noext");
	// A missing extension gives the same result code as one that is too long, so the caller cannot
	// tell them apart by it.
	EXPECT_EQ (table->getExtension (buffer), kResultFalse);
	table->release ();
}

TEST (IPath, FileTypesTravelAsRecords)
{
	FPath path (u"a.xyz", u"C:\\", FPath::kFile);
	IPath* table = tableOf (path);
	FileTypeRecord record {};
	strcpy (record.dosType, "ABC");
	strcpy (record.name, "Abc Data");
	record.macType = 0x41424320;
	EXPECT_EQ (table->setFileType (&record), kResultOk);
	// The extension is turned to lower case on the way in, while the descriptive name keeps its
	// case. The record read back below therefore holds "abc", not "ABC".
	EXPECT_EQ (pathText (path.getFileType ().getExtension ()), u"abc");
	EXPECT_EQ (pathText (path.getFileType ().getName ()), u"Abc Data");

	FileTypeRecord out;
	// Filling the record first shows that getFileType writes the fields and terminates the texts
	// itself, instead of relying on zeroed memory.
	memset (&out, 0x55, sizeof (out));
	EXPECT_EQ (table->getFileType (&out), kResultOk);
	EXPECT_EQ (out.macType, 0x41424320u);
	EXPECT_STREQ (out.dosType, "abc");
	EXPECT_STREQ (out.name, "Abc Data");
	table->release ();
}

TEST (IPath, ClonesAndPathsBuiltFromATable)
{
	// A type other than plain file is used, so that losing it in a copy would show.
	FPath original (u"a.txt", u"C:\\Temp\\", FPath::kShellLink);
	original.setFileType (FFileType (u"Text", nullptr, u"txt", nullptr, nullptr, nullptr));
	IPath* table = tableOf (original);
	IPath* copy = nullptr;
	EXPECT_EQ (table->clone (&copy), kResultOk);
	ASSERT_NE (copy, nullptr);
	FPath* copied = FPath::cast (copy);
	ASSERT_NE (copied, nullptr);
	EXPECT_NE (copied, &original);
	EXPECT_EQ (pathFull (*copied), u"C:\\Temp\\a.txt");
	EXPECT_EQ (copied->getRefCount (), 1) << "the caller holds the only reference";
	copy->release ();

	// The cast selects the constructor that reads another path through its table. Text, type and
	// file type all have to come across.
	FPath rebuilt (static_cast<const IPath*> (table));
	EXPECT_EQ (pathFull (rebuilt), u"C:\\Temp\\a.txt");
	EXPECT_EQ (rebuilt.getType (), FPath::kShellLink);
	EXPECT_EQ (pathText (rebuilt.getFileType ().getName ()), u"Text");
	EXPECT_EQ (pathText (rebuilt.getFileType ().getExtension ()), u"txt");
	table->release ();

	// A null table gives an empty path instead of a crash.
	FPath fromNull (static_cast<const IPath*> (nullptr));
	EXPECT_TRUE (fromNull.getName ().isEmpty ());
}

} // namespace
