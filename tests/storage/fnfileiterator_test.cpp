/*
 * Checks how FNFileIterator walks a folder, with real files and folders that the tests create
 * through host() and writeFile() and then name to the iterator through win(). A walk is reset,
 * then next until it answers null, and current looks at an entry without stepping. The iterator
 * hands out one path object that it refills as it goes, so the tests copy names and values into
 * strings before the next step. The later tests turn to folders that cannot be listed, wildcard
 * patterns, the path length limit, reference counts with clones, and where an entry's file type
 * comes from.
 */
#include "tempfolder.h"

#include "storage/ffiletype.h"
#include "storage/fnfileiterator.h"
#include "storage/fnpath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

std::u16string fullOf (FPath& path)
{
	String full;
	path.getFullPath (full);
	return full.text16 ();
}

std::u16string nameOf (FPath* path)
{
	// The path is dereferenced unchecked, so callers first make sure that current or next did not
	// answer null.
	return path->getName ().text16 ();
}

// The names that a fresh walk (reset, then next until null) lists.
std::vector<std::u16string> namesListed (FFileIterator& iterator)
{
	std::vector<std::u16string> names;
	// Starting over makes the list complete however far the caller had already stepped. Afterwards
	// the iterator stands at its end, so a caller that wants to go on must reset it.
	iterator.reset ();
	while (FPath* entry = iterator.next ())
		names.push_back (nameOf (entry));
	return names;
}

using FNFileIteratorTest = TempFolder;

//------------------------------------------------------------------------------

TEST_F (FNFileIteratorTest, ListsEveryEntryOnceWithTypeSizeAndHiddenFlag)
{
	// The content lengths matter: the tag of an entry is its file size, so "12345" must come back
	// as 5 and "abc" as 3.
	writeFile ("a.txt", "12345");
	writeFile ("B.Key", "abc");
	writeFile (".hidden", "x");
	writeFile ("link.LNK", "");
	std::filesystem::create_directory (host ("sub"));
	std::filesystem::create_directory (host ("dir.lnk"));

	FNPath* folder = new FNPath (win ().c_str (), FPath::kFolder);
	FNFileIterator iterator (folder, 1, false);

	struct Seen
	{
		uint16 type;
		int32 tag;
		bool visible;
		std::u16string full;
		std::u16string dosType;
		bool keyType;
	};
	// The type is spelled "key" while the file is "B.Key", so the match further down also shows
	// that extensions compare without regard to case.
	const FFileType keyType (u"Key", nullptr, u"key", u"key", nullptr, nullptr);
	std::map<std::u16string, Seen> seen;
	iterator.reset ();
	while (FPath* entry = iterator.next ())
	{
		// getTag is read through the native class, so the entry is cast first; a null result would
		// mean that the iterator handed out some other kind of path.
		FNPath* native = FNPath::cast (entry);
		ASSERT_NE (native, nullptr);
		// Read before the next step: the entry path is reused.
		Seen record {entry->getType (), native->getTag (), entry->isVisible (), fullOf (*entry),
		             entry->isFolder () ? u"" : entry->getFileType ().getExtension ().text16 (),
		             entry->getFileType () == keyType};
		// emplace answers false in second when the name is already in the map, which is how a
		// repeated entry is noticed.
		EXPECT_TRUE (seen.emplace (nameOf (entry), record).second) << "listed twice";
	}

	// Four files and two folders were made, which gives six.
	ASSERT_EQ (seen.size (), 6u);  // no "." and no ".."
	EXPECT_EQ (seen[u"a.txt"].type, FPath::kFile);
	EXPECT_EQ (seen[u"a.txt"].tag, 5);
	EXPECT_EQ (seen[u"a.txt"].full, win ("a.txt"));
	EXPECT_EQ (seen[u"a.txt"].dosType, u"txt");
	EXPECT_EQ (seen[u"B.Key"].tag, 3);
	EXPECT_TRUE (seen[u"B.Key"].keyType) << "key files are found by their file type";
	EXPECT_FALSE (seen[u"a.txt"].keyType);
	EXPECT_EQ (seen[u".hidden"].dosType, u"???");
	EXPECT_EQ (seen[u"sub"].type, FPath::kFolder);
	EXPECT_EQ (seen[u"sub"].full, win ("sub"));
	EXPECT_EQ (seen[u"link.LNK"].type, FPath::kShellLink);
	EXPECT_EQ (seen[u"dir.lnk"].type, FPath::kShellLink) << "a folder named .lnk is a shell link too";
	for (auto& [name, record] : seen)
		EXPECT_EQ (record.visible, name != u".hidden") << "the hidden flag stays with its own entry";
	// This drops the test's own reference. The iterator is still in scope and holds another, so
	// the folder lives until the iterator is destroyed.
	folder->release ();
}

TEST_F (FNFileIteratorTest, NextAnswersTheCurrentEntryThenMovesOn)
{
	writeFile ("one", "");
	writeFile ("two", "");
	// A path on the stack works here because the iterator is declared after it and is therefore
	// destroyed first, giving its reference back while the path still exists.
	FNPath folder (win ().c_str (), FPath::kFolder);
	FNFileIterator iterator (&folder, 0, false);

	// The constructor starts at the first entry; current does not move.
	FPath* first = iterator.current ();
	ASSERT_NE (first, nullptr);
	std::u16string firstName = nameOf (first);
	EXPECT_EQ (nameOf (iterator.current ()), firstName);
	// The pointers are compared, not the names: next answers the same object that current showed,
	// still carrying the first name.
	EXPECT_EQ (iterator.next (), first) << "one entry path is reused";
	EXPECT_EQ (nameOf (first), firstName);
	FPath* second = iterator.next ();
	ASSERT_NE (second, nullptr);
	EXPECT_NE (nameOf (second), firstName);
	// With two files, the second next has used up the listing. From here current and next both
	// answer null, however often they are asked.
	EXPECT_EQ (iterator.current (), nullptr);
	EXPECT_EQ (iterator.next (), nullptr);
	EXPECT_EQ (iterator.next (), nullptr);

	iterator.reset ();
	ASSERT_NE (iterator.current (), nullptr);
	EXPECT_EQ (nameOf (iterator.current ()), firstName);
}

TEST_F (FNFileIteratorTest, ListsNothingWithoutAListableFolder)
{
	std::filesystem::create_directory (host ("empty"));
	writeFile ("file", "data");

	FNPath empty (win ("empty").c_str (), FPath::kFolder);
	FNPath missing (win ("missing").c_str (), FPath::kFolder);
	FNPath notAFolder (win ("file").c_str (), FPath::kFile);
	FPath abstractPath;  // not a native path
	abstractPath.setFolder (win ().c_str ());
	FNPath emptyText (FPath::kFolder);

	// In order: a folder with no entries, a path that does not exist, an ordinary file, a path of
	// the abstract class, a native path with no text, and no object at all.
	FObject* folders[] = {&empty, &missing, &notAFolder, &abstractPath, &emptyText, nullptr};
	for (FObject* folder : folders)
	{
		FNFileIterator iterator (folder, 1, false);
		EXPECT_EQ (iterator.current (), nullptr);
		EXPECT_TRUE (namesListed (iterator).empty ());
	}
}

TEST_F (FNFileIteratorTest, AFolderTextWithAWildcardIsThePattern)
{
	writeFile ("a.txt", "");
	writeFile ("b.TXT", "");
	writeFile ("c.dat", "");
	// The path is typed as a file, yet its text is taken as the search pattern itself. Matching
	// ignores case, so "*.txt" finds "b.TXT" as well and leaves out "c.dat".
	FNPath pattern ((win () + u"\\*.txt").c_str (), FPath::kFile);
	FNFileIterator iterator (&pattern, 1, false);
	std::vector<std::u16string> names = namesListed (iterator);
	EXPECT_EQ (names, (std::vector<std::u16string> {u"a.txt", u"b.TXT"}));
}

TEST_F (FNFileIteratorTest, ListsNothingWhenThePatternWouldReachTheLengthLimit)
{
	// Folder texts of 257 and 258 characters: with "\*" the patterns have 259
	// and 260 characters; written with their separator (258 and 259
	// characters), "*" gives the same lengths.
	const size_t base = win ().size () + 1;
	// Keeps the subtraction below well above zero: with a base under 200, the shorter case still
	// leaves a name of at least 58 characters.
	ASSERT_LT (base, 200u);
	struct Case
	{
		size_t textLength;
		bool lists;
	};
	for (Case c : {Case {257, true}, Case {258, false}})
	{
		// Pads the folder name so that the whole text gets the wanted length. With a base of 40, a
		// text of 257 characters needs a name of 217.
		std::string name (c.textLength - base, 'n');
		std::filesystem::create_directory (host (name));
		writeFile (name + "/inside", "");

		FNPath plain (win (name).c_str (), FPath::kFolder);
		char16 text[FNPath::kMaxPath];
		plain.getNativePath (text);
		// Confirms the padding before the limit is tested, since one character more or less would
		// change the expected answer.
		ASSERT_EQ (std::u16string (text).size (), c.textLength);

		FNPath separated (FPath::kFolder);
		separated.setFolder ((win (name) + u"\\").c_str ());
		for (FNPath* folder : {&plain, &separated})
		{
			FNFileIterator iterator (folder, 1, false);
			// The folder holds one file, so a listing that works gives exactly one name, and one
			// that is refused gives none.
			EXPECT_EQ (namesListed (iterator).size (), c.lists ? 1u : 0u) << "text of " << c.textLength;
		}
	}
}

TEST_F (FNFileIteratorTest, HoldsTheFolderAndClonesWithASearchOfTheirOwn)
{
	writeFile ("one", "");
	writeFile ("two", "");
	writeFile ("three", "");
	FNPath* folder = new FNPath (win ().c_str (), FPath::kFolder);

	FNFileIterator* iterator = new FNFileIterator (folder, 1, false);
	// One reference belongs to the test and one to the iterator.
	EXPECT_EQ (folder->getRefCount (), 2);
	EXPECT_EQ (iterator->getObject (), folder);
	std::vector<std::u16string> all = namesListed (*iterator);
	ASSERT_EQ (all.size (), 3u);

	iterator->reset ();
	// Moves the original past its first entry, so that a clone which took over the position would
	// be told apart from one that starts afresh.
	iterator->next ();
	FNFileIterator* copy = iterator->clone ();
	ASSERT_NE (copy, nullptr);
	EXPECT_EQ (folder->getRefCount (), 3);
	EXPECT_EQ (copy->getFlags (), 1);
	// The copy starts from the first entry; the original keeps its place.
	EXPECT_EQ (nameOf (copy->current ()), all[0]);
	EXPECT_EQ (nameOf (iterator->next ()), all[1]);
	// Walking the copy to its end must not disturb the original, which goes on to the third name
	// right after.
	EXPECT_EQ (namesListed (*copy), all);
	EXPECT_EQ (nameOf (iterator->next ()), all[2]);

	copy->release ();
	iterator->release ();
	// Both iterators have given back their references, from three down to the one the test holds.
	EXPECT_EQ (folder->getRefCount (), 1);
	folder->release ();
}

TEST_F (FNFileIteratorTest, SkippingFileTypesKeepsTheFolderType)
{
	writeFile ("a.txt", "");
	FNPath folder (win ().c_str (), FPath::kFolder);
	// The folder path gets a type that differs from the file's own extension, so the two iterators
	// below show which of the two an entry carries.
	folder.setFileType (FFileType (nullptr, nullptr, u"dat", u"dat", nullptr, nullptr));

	FNFileIterator typed (&folder, 0, false);
	// With the last argument true the entry is not typed by its name and keeps "dat" from the
	// folder; with false, "a.txt" gives "txt".
	FNFileIterator untyped (&folder, 0, true);
	EXPECT_EQ (std::u16string (typed.current ()->getFileType ().getExtension ().text16 ()), u"txt");
	EXPECT_EQ (std::u16string (untyped.current ()->getFileType ().getExtension ().text16 ()), u"dat");
}

} // namespace
