/*
 * Runs the folder walker and the folder operations of nativeFileSystem on real folders below a
 * temporary one. A test lays out its tree through host () paths, hands the code under test the
 * matching win () paths, and then compares what was answered or what is left on disk. Expected
 * entries stand in exact order where the walk order matters, and are sorted or put in a set where
 * it does not. The cases centre on what must not be entered or deleted through: symbolic links,
 * names ending in .lnk, and hidden or system folders.
 */
#include "tempfolder.h"

#include "base/fwidechar.h"
#include "collect/cmlinkedlist.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/folderwalker.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The result owns its text, so it can be kept in a list while the walker moves on to other
// entries.
std::u16string fullOf (FPath& path)
{
	String full;
	path.getFullPath (full);
	return full.text16 ();
}

// Relative names are written with forward slashes, and an empty one means the temp folder itself.
struct FolderOperations: TempFolder
{
	// Missing parents are made too, so "a/x" gives both a and a/x, and a folder that already
	// exists is no error.
	void makeFolders (std::initializer_list<const char*> relatives)
	{
		for (const char* relative : relatives)
			std::filesystem::create_directories (host (relative));
	}

	// A symbolic link to a folder; the Windows C++ runtime makes none.
	void linkFolder (const std::string& target, const std::string& link)
	{
#ifdef _WIN32
		// Windows tells folder links from file links, hence the directory flag. The other flag
		// lets an account without elevated rights make the link where developer mode is on.
		ASSERT_TRUE (CreateSymbolicLinkW (asWCHAR (win (link).c_str ()), asWCHAR (win (target).c_str ()),
		                                  SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE));
#else
		std::filesystem::create_directory_symlink (host (target), host (link));
#endif
	}

	// The entries a walk of the folder answers, relative to the temp folder,
	// in the order answered.
	std::vector<std::string> walk (const std::string& relative = "")
	{
		FolderWalker walker (new FNPath (win (relative).c_str (), FPath::kFolder));
		std::vector<std::string> entries;
		// The base ends in a separator, so cutting it off leaves names with no leading backslash.
		// It stays the temp folder even when the walk starts lower: walk ("tree") answers
		// "tree/sub", not "sub".
		std::u16string base = win () + u"\\";
		while (FPath* entry = walker.next ())
		{
			std::u16string full = fullOf (*entry);
			std::string relativeName;
			// The cast keeps one byte per character, so names in these tests have to be ASCII.
			for (char16_t c : full.substr (base.size ()))
				relativeName += c == u'\\' ? '/' : static_cast<char> (c);
			entries.push_back (relativeName);
			// Stops a walk that goes round in a cycle: after 1001 entries the comparison fails
			// instead of the test hanging.
			if (entries.size () > 1000)
				break;
		}
		return entries;
	}

	// The iterator does not descend into links to folders by default. Folders get a trailing
	// slash, so a file and a folder of the same name cannot pass for each other.
	std::set<std::string> treeOf (const std::string& relative)
	{
		std::set<std::string> tree;
		std::string base = host (relative);
		for (auto& entry : std::filesystem::recursive_directory_iterator (base))
			tree.insert (entry.path ().lexically_relative (base).generic_string () + (entry.is_directory () ? "/" : ""));
		return tree;
	}
};

//------------------------------------------------------------------------------
// The walker

TEST_F (FolderOperations, AFolderIsListedBeforeItsSubFoldersTheLastFoundFirst)
{
	// A folder's own entries are all answered before one of its sub folders is opened, so a/g.txt
	// comes after f.txt. b is opened before a but is empty and adds nothing.
	makeFolders ({"a/x", "b"});
	writeFile ("f.txt", "");
	writeFile ("a/g.txt", "");
	// Entries come sorted by name: a, b, f.txt; then b (found last), then a, then a/x.
	EXPECT_EQ (walk (), (std::vector<std::string> {"a", "b", "f.txt", "a/g.txt", "a/x"}));
}

TEST_F (FolderOperations, LinksHiddenAndSystemFoldersAreListedNotWalked)
{
	// An inner entry in the result shows that its parent was walked, and open/inner is the only
	// one expected. folder.LNK is a real folder, kept out by its name alone and in upper case.
	makeFolders ({"open/inner", ".hidden/inner", "folder.LNK/inner", "marked/inner", "system/inner"});
	writeFile ("shortcut.lnk", "");
	// These two have ordinary names, so only the attribute can keep the walk out of them.
	ASSERT_TRUE (SetFileAttributesW (asWCHAR (win ("marked").c_str ()), FILE_ATTRIBUTE_HIDDEN));
	ASSERT_TRUE (SetFileAttributesW (asWCHAR (win ("system").c_str ()), FILE_ATTRIBUTE_SYSTEM));
	std::vector<std::string> entries = walk ();
	std::sort (entries.begin (), entries.end ());
	EXPECT_EQ (entries, (std::vector<std::string> {".hidden", "folder.LNK", "marked", "open", "open/inner", "shortcut.lnk",
	                                               "system"}));
}

TEST_F (FolderOperations, SymbolicLinksAreNotFollowedSoCyclesEnd)
{
	makeFolders ({"tree/sub"});
	writeFile ("tree/sub/file", "");
	// Two links back up: followed, they would double the walk at every level.
	linkFolder ("tree", "tree/sub/up");
	linkFolder ("tree", "tree/sub/again");
	std::vector<std::string> entries = walk ("tree");
	std::sort (entries.begin (), entries.end ());
	EXPECT_EQ (entries, (std::vector<std::string> {"tree/sub", "tree/sub/again", "tree/sub/file", "tree/sub/up"}));

	// The listing still shows a link to a folder as a folder.
	FNPath up (win ("tree/sub/up").c_str (), FPath::kFile);
	// The path was made as kFile, yet the answer is true: the type the path carries does not
	// decide it.
	EXPECT_TRUE (nativeFileSystem->folderExists (&up));
}

TEST_F (FolderOperations, WalkerRestartsAndSkipsFoldersThatWent)
{
	makeFolders ({"one", "two"});
	writeFile ("one/a", "");
	FolderWalker walker (new FNPath (win ().c_str (), FPath::kFolder));
	std::vector<std::u16string> first;
	while (FPath* entry = walker.next ())
		first.push_back (fullOf (*entry));
	// The first walk gives "one", "two" and "one/a". Asking again after the end must still answer
	// null.
	EXPECT_EQ (walker.next (), nullptr);
	ASSERT_EQ (first.size (), 3u);

	walker.restart ();
	FPath* entry = walker.next ();
	ASSERT_NE (entry, nullptr);
	EXPECT_EQ (fullOf (*entry), first[0]);
	// current () is one ahead: after next () answered "one" it already names "two", the entry the
	// coming next () will answer.
	EXPECT_EQ (fullOf (*walker.current ()), first[1]);
	// "one" is listed but gone before the walk reaches it.
	std::filesystem::remove_all (host ("one"));
	std::vector<std::u16string> rest;
	while (FPath* next = walker.next ())
		rest.push_back (fullOf (*next));
	// "two" was read with the same listing as "one" and is still answered. The missing folder adds
	// no entry and does not end the walk with an error.
	EXPECT_EQ (rest, (std::vector<std::u16string> {first[1]}));
}

TEST_F (FolderOperations, WalkerStartsFromCopiesOfTheGivenFolders)
{
	makeFolders ({"x", "y"});
	writeFile ("x/1", "");
	writeFile ("y/2", "");
	CmLinkedList folders;
	folders.ownership = 1;
	folders.add (new FNPath (win ("x").c_str (), FPath::kFolder));
	folders.add (new FNPath (win ("y").c_str (), FPath::kFolder));
	FolderWalker walker (&folders);
	// The list is emptied before the first next (), so the walk can rest only on what the walker
	// took in its constructor.
	folders.removeAll ();
	std::vector<std::u16string> entries;
	while (FPath* entry = walker.next ())
		entries.push_back (fullOf (*entry));
	// Starting folders are walked in list order, x before y, unlike sub folders, where the last
	// found goes first.
	EXPECT_EQ (entries, (std::vector<std::u16string> {win ("x/1"), win ("y/2")}));
}

TEST (FolderWalker, WithoutFoldersItWalksTheVolumes)
{
	// The first entries come from the first volume the system lists.
	WCHAR drives[256] = {};
	// The buffer receives zero-terminated roots one after the other, so its start is the first
	// volume. A result of 0 means the call failed.
	ASSERT_GT (GetLogicalDriveStringsW (256, drives), 0u);
	// The cast picks the constructor for a single path; a bare nullptr would fit the one for a
	// list as well.
	FolderWalker walker (static_cast<FNPath*> (nullptr));
	FPath* entry = walker.next ();
	ASSERT_NE (entry, nullptr);
	String folder = entry->getFolder ();
	// Two characters are compared, the drive letter and its colon, as in "C:".
	EXPECT_EQ (std::u16string (folder.text16 ()).substr (0, 2), std::u16string (reinterpret_cast<const char16*> (drives), 2));
}

//------------------------------------------------------------------------------
// Folder operations

TEST_F (FolderOperations, CopyFolderTreeIntoItselfCopiesTheTreeOnce)
{
	// The destination lies inside the source. A copy that met its own output would go on into
	// src/copy/copy, and the expected set rules that out.
	makeFolders ({"src/a/deep", "src/b"});
	writeFile ("src/a/file", "x");
	FNPath source (win ("src").c_str (), FPath::kFolder);
	FNPath destination (win ("src/copy").c_str (), FPath::kFolder);
	EXPECT_TRUE (nativeFileSystem->copyFolderTree (&source, &destination));
	EXPECT_EQ (treeOf ("src/copy"), (std::set<std::string> {"a/", "a/deep/", "b/"})) << "folders only, once";

	// By now src holds the result of the first call, so copy/ and its folders belong to the second
	// result. The parent "other" does not exist beforehand and has to be made.
	FNPath elsewhere (win ("other/place").c_str (), FPath::kFolder);
	EXPECT_TRUE (nativeFileSystem->copyFolderTree (&source, &elsewhere));
	EXPECT_EQ (treeOf ("other/place"), (std::set<std::string> {"a/", "a/deep/", "b/", "copy/", "copy/a/", "copy/a/deep/",
	                                                          "copy/b/"}));
}

TEST_F (FolderOperations, CopyFolderGoesAsDeepAsAsked)
{
	makeFolders ({"src/a/b"});
	writeFile ("src/top", "1");
	writeFile ("src/a/mid", "2");
	writeFile ("src/a/b/low", "3");
	// Neither this file nor the symbolic link a/loop appears in an expected tree: links are left
	// out at all three depths.
	writeFile ("src/link.lnk", "");
	linkFolder ("src", "src/a/loop");
	FNPath source (win ("src").c_str (), FPath::kFolder);

	struct Case
	{
		// Counts the levels below the source: 0 copies just the files directly in src, 1 adds a
		// with its files but not a/b, and -1 sets no limit.
		int32 depth;
		std::set<std::string> tree;
	};
	const Case cases[] = {
	    {0, {"top"}},
	    {1, {"top", "a/", "a/mid"}},
	    {-1, {"top", "a/", "a/mid", "a/b/", "a/b/low"}},
	};
	for (const Case& c : cases)
	{
		std::string target = "copy" + std::to_string (c.depth);
		std::filesystem::create_directory (host (target));
		FNPath destination (win (target).c_str (), FPath::kFolder);
		nativeFileSystem->copyFolder (&source, &destination, c.depth);
		EXPECT_EQ (treeOf (target), c.tree) << "depth " << c.depth;
	}
	EXPECT_EQ (readFile ("copy-1/a/b/low"), "3");
}

TEST_F (FolderOperations, RemoveEmptyFoldersKeepsWhatHoldsFiles)
{
	makeFolders ({"root/empty/emptier", "root/full/empty", "root/alone"});
	writeFile ("root/full/file", "");
	FNPath folder (win ("root").c_str (), FPath::kFolder);
	// Removal has to work from the bottom up: "empty" can go only after "emptier" has gone. The
	// answer is false because root still holds full/file, although three branches were removed.
	EXPECT_FALSE (nativeFileSystem->removeEmptyFolders (&folder));
	EXPECT_EQ (treeOf ("root"), (std::set<std::string> {"full/", "full/file"}));

	makeFolders ({"bare/a/b", "bare/c"});
	FNPath bare (win ("bare").c_str (), FPath::kFolder);
	EXPECT_TRUE (nativeFileSystem->removeEmptyFolders (&bare));
	EXPECT_TRUE (std::filesystem::is_directory (host ("bare"))) << "the folder itself stays";
	EXPECT_TRUE (nativeFileSystem->isFolderEmpty (&bare));

	// A link counts as content: nothing is removed through it.
	makeFolders ({"target/inner", "linked"});
	linkFolder ("target", "linked/to");
	FNPath linked (win ("linked").c_str (), FPath::kFolder);
	// False here means that something is left in the folder, namely the link.
	EXPECT_FALSE (nativeFileSystem->removeEmptyFolders (&linked));
	EXPECT_TRUE (std::filesystem::is_directory (host ("target/inner")));
}

TEST_F (FolderOperations, RemoveFolderRecursiveTakesLinksNotTheirTargets)
{
	makeFolders ({"keep", "doomed/sub", "doomed/named.lnk/inner"});
	writeFile ("keep/precious", "x");
	writeFile ("doomed/sub/file", "");
	// Windows refuses to delete a read-only file until that attribute is cleared, so the recursive
	// removal has to cope with one.
	chmod (host ("doomed/sub/file").c_str (), 0444);
	linkFolder ("keep", "doomed/link");
	FNPath doomed (win ("doomed").c_str (), FPath::kFolder);
	// Has to run before the recursive call, while there is still content to refuse.
	EXPECT_FALSE (nativeFileSystem->removeFolder (&doomed, false)) << "not empty";
	EXPECT_TRUE (nativeFileSystem->removeFolder (&doomed, true));
	EXPECT_FALSE (fileExists ("doomed"));
	EXPECT_EQ (readFile ("keep/precious"), "x");
}

TEST_F (FolderOperations, IsFolderEmpty)
{
	makeFolders ({"empty", "full"});
	writeFile ("full/.dot", "");
	FNPath empty (win ("empty").c_str (), FPath::kFolder);
	FNPath full (win ("full").c_str (), FPath::kFolder);
	FNPath missing (win ("missing").c_str (), FPath::kFolder);
	EXPECT_TRUE (nativeFileSystem->isFolderEmpty (&empty));
	EXPECT_FALSE (nativeFileSystem->isFolderEmpty (&full));
	// A missing folder counts as empty, so a true answer does not prove that the folder exists.
	EXPECT_TRUE (nativeFileSystem->isFolderEmpty (&missing));
}

TEST_F (FolderOperations, FindFilesNamedSearchesEveryLevelExactly)
{
	makeFolders ({"a/b", "c", "skip.lnk"});
	writeFile ("Take.wav", "");
	writeFile ("a/b/Take.wav", "");
	writeFile ("c/take.wav", "");
	writeFile ("skip.lnk/Take.wav", "");
	FNPath folder (win ().c_str (), FPath::kFolder);
	CmLinkedList results;
	results.ownership = 1;
	// The match is exact in case, so c/take.wav is passed over, and skip.lnk is not searched
	// although it is a real folder.
	EXPECT_TRUE (nativeFileSystem->findFilesNamed (u"Take.wav", &folder, &results));
	std::set<std::u16string> found;
	// newIterator () hands over an object that the caller has to delete.
	std::unique_ptr<CmIterator> each (results.newIterator ());
	while (!each->done ())
		found.insert (fullOf (*FPath::cast (each->next ())));
	EXPECT_EQ (found, (std::set<std::u16string> {win ("Take.wav"), win ("a/b/Take.wav")}));

	CmLinkedList none;
	none.ownership = 1;
	EXPECT_FALSE (nativeFileSystem->findFilesNamed (u"Nothing", &folder, &none));
}

TEST_F (FolderOperations, MatchNameCaseTakesTheNameAsStored)
{
	writeFile ("MixedCase.Wav", "");
	FNPath path (win ("mixedcase.wav").c_str (), FPath::kFile);
	EXPECT_TRUE (nativeFileSystem->matchNameCase (&path));
	EXPECT_EQ (fullOf (path), win ("MixedCase.Wav"));
	FNPath missing (win ("absent.wav").c_str (), FPath::kFile);
	// On failure the path keeps the text it was given.
	EXPECT_FALSE (nativeFileSystem->matchNameCase (&missing));
	EXPECT_EQ (fullOf (missing), win ("absent.wav"));
}

} // namespace
