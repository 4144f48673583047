// The list of recently used documents: ordering, the limit, the settings and
// the binary form.

#include "documenttesting.h"

#include "base/fattributes.h"
#include "base/fmemorystream.h"
#include "base/fmessage.h"
#include "collect/fpointerarchive.h"
#include "graphed/gapplication.h"
#include "graphed/grecentdocumentpaths.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace grecent_test {

using documenttesting::windowsText;

// The caller owns the one reference of the new path and has to release it.
FNPath* numbered (int i)
{
	std::string name = "/nowhere/doc" + std::to_string (i) + ".doc";
	return new FNPath (windowsText (name).c_str (), FPath::kFile);
}

std::u16string fullText (CmObject* entry)
{
	String text;
	// The cast is unchecked, so the entry must really be an FPath.
	static_cast<FPath*> (entry)->getFullPath (text);
	return text.text16 ();
}

// Fills the list with documents 0 .. n - 1, the last one newest.
void fill (GRecentDocumentPaths& list, int n)
{
	// Adding in ascending order leaves doc n - 1 at index 0 and doc 0 at index n - 1, as long as n
	// stays within the limit.
	for (int i = 0; i < n; i++)
	{
		FNPath* path = numbered (i);
		list.addPath (path);
		// The list holds a clone of its own for a new path, so the helper's reference can go at
		// once.
		path->release ();
	}
}

TEST (GRecentDocumentPaths, AddingMovesAnEqualEntryToTheFrontAndClonesNewOnes)
{
	GRecentDocumentPaths list (100);
	fill (list, 3);  // 2, 1, 0
	FNPath* second = numbered (1);
	// Remembering the stored pointer lets the test tell a moved entry from one replaced by the
	// equal but separate argument.
	CmObject* stored = list.at (1);
	EXPECT_TRUE (list.addPath (second));
	EXPECT_EQ (list.at (0), stored) << "the stored entry moves, not the argument";
	EXPECT_EQ (list.getPaths ().getCount (), 3);
	EXPECT_FALSE (list.addPath (second)) << "already first";
	EXPECT_EQ (second->getRefCount (), 1) << "the caller keeps its path";
	second->release ();
	EXPECT_FALSE (list.addPath (nullptr));

	FNPath* fresh = numbered (7);
	EXPECT_TRUE (list.addPath (fresh));
	EXPECT_NE (list.at (0), fresh);
	EXPECT_TRUE (list.at (0)->isEqual (fresh));
	fresh->release ();

	// The list now reads 7, 1, 2, 0. Removal matches by equality too, since this object was never
	// in the list, and it leaves three entries.
	FNPath* gone = numbered (0);
	EXPECT_TRUE (list.removePath (gone));
	EXPECT_FALSE (list.removePath (gone));
	gone->release ();
	EXPECT_EQ (list.getPaths ().getCount (), 3);
}

TEST (GRecentDocumentPaths, TheLimitDropsTheOldestEntries)
{
	GRecentDocumentPaths full (100);
	fill (full, 100);
	EXPECT_EQ (fullText (full.at (99)), windowsText ("/nowhere/doc0.doc"));
	// Moving 0 to 99 to the front in turn ends in the order the list already had, so doc0 is again
	// the last entry when doc100 needs its place.
	fill (full, 101);  // moves 0..99 around, then adds 100
	EXPECT_EQ (full.getPaths ().getCount (), 100);
	EXPECT_EQ (fullText (full.at (0)), windowsText ("/nowhere/doc100.doc"));

	GRecentDocumentPaths list (100);
	fill (list, 20);
	// Trimming 20 entries to 9 leaves room for one more: the next new path brings the list to
	// exactly 10 without pushing another out.
	list.setLimit (10);
	EXPECT_EQ (list.getLimit (), 10);
	EXPECT_EQ (list.getPaths ().getCount (), 9) << "setLimit leaves one less than the limit";
	FNPath* next = numbered (50);
	EXPECT_TRUE (list.addPath (next));
	next->release ();
	EXPECT_EQ (list.getPaths ().getCount (), 10);

	auto* copy = static_cast<GRecentDocumentPaths*> (list.clone ());
	EXPECT_EQ (copy->getLimit (), 10);
	EXPECT_EQ (copy->getPaths ().getCount (), 10);
	// Compared by pointer: the copied list holds the same path objects, not clones of them.
	EXPECT_EQ (copy->at (0), list.at (0));
	copy->release ();
}

TEST (GRecentDocumentPaths, SettingsKeepEveryNativePathWithoutTheLimit)
{
	// The limit of 200 lets all 150 paths into the settings; the list that reads them back has a
	// limit of only 100 and still takes them all.
	GRecentDocumentPaths big (200);
	fill (big, 150);
	TRefHolder<FAttributes> tree (new FAttributes, false);
	ASSERT_TRUE (big.storeAttributes (tree));

	GRecentDocumentPaths list (100);
	fill (list, 5);
	ASSERT_TRUE (list.restoreAttributes (tree));
	ASSERT_EQ (list.getPaths ().getCount (), 150);
	EXPECT_EQ (fullText (list.at (0)), windowsText ("/nowhere/doc149.doc")) << "newest first";
	EXPECT_EQ (fullText (list.at (149)), windowsText ("/nowhere/doc0.doc"));
	FNPath* next = numbered (500);
	// With the new path there would be 151 entries, so this addition cuts the list down to its
	// limit of 100.
	list.addPath (next);
	next->release ();
	EXPECT_EQ (list.getPaths ().getCount (), 100) << "the next addition trims";
}

TEST (GRecentDocumentPaths, TheBinaryFormDropsFilesThatAreGone)
{
	char pattern[] = "/tmp/trackloft-recent-XXXXXX";
	// mkdtemp replaces the six X characters in place, which is why the pattern is a writable array
	// and not a pointer to a literal.
	ASSERT_NE (mkdtemp (pattern), nullptr);
	std::string folder = pattern;
	// The temporary stream closes at the end of this statement, so the file is complete on disk
	// before the list is read back.
	std::ofstream (folder + "/kept.doc") << "x";

	GRecentDocumentPaths list (100);
	FNPath* kept = new FNPath (windowsText (folder + "/kept.doc").c_str (), FPath::kFile);
	FNPath* gone = new FNPath (windowsText (folder + "/gone.doc").c_str (), FPath::kFile);
	// This file is never created, yet the list accepts its path; the check for existence comes
	// only when the binary form is read.
	list.addPath (gone);
	list.addPath (kept);
	FMemoryStream stream;
	{
		// The writing archive ends with this block, before the stream is rewound and a second
		// archive reads from it.
		FPointerArchive archive (&stream, true);
		ASSERT_TRUE (archive.writeObject (&list));
	}
	stream.rewind ();
	FPointerArchive archive (&stream, false);
	TRefHolder<CmObject> back (archive.readObject ("GRecentDocumentPaths"), false);
	ASSERT_TRUE (back);
	auto* read = static_cast<GRecentDocumentPaths*> (static_cast<CmObject*> (back));
	ASSERT_EQ (read->getPaths ().getCount (), 1);
	EXPECT_TRUE (read->at (0)->isEqual (kept));
	kept->release ();
	gone->release ();
	std::filesystem::remove_all (folder);
}

TEST (GRecentDocumentPaths, WithoutAFileSystemTheBinaryFormKeepsEveryPath)
{
	GRecentDocumentPaths list (100);
	fill (list, 2);
	FMemoryStream stream;
	{
		FPointerArchive archive (&stream, true);
		ASSERT_TRUE (archive.writeObject (&list));
	}
	stream.rewind ();
	// The file system pointer is global. It is put back before the first assertion that follows,
	// because a failing ASSERT returns at once and would leave it null for later tests.
	FNFileSystem* saved = nativeFileSystem;
	nativeFileSystem = nullptr;
	TRefHolder<CmObject> back;
	{
		FPointerArchive archive (&stream, false);
		back = TRefHolder<CmObject> (archive.readObject ("GRecentDocumentPaths"), false);
	}
	nativeFileSystem = saved;
	ASSERT_TRUE (back);
	EXPECT_EQ (static_cast<GRecentDocumentPaths*> (static_cast<CmObject*> (back))->getPaths ().getCount (), 2)
	    << "nothing could be checked";
}

TEST (GRecentDocumentPaths, PickingWithoutAnApplicationOpensNothingButAnswers)
{
	GRecentDocumentPaths list (100);
	fill (list, 2);
	FMessage select ("MenuSelect");
	// Tag 0 names the first entry. Both menu messages are answered with 1 although there is no
	// application to open a document, while an unrelated message gets 0.
	select.setInt64 ("Tag", 0);
	EXPECT_EQ (list.handleMessage (&select), 1);
	FMessage canSelect ("MenuCanSelect");
	EXPECT_EQ (list.handleMessage (&canSelect), 1);
	FMessage other ("Other");
	EXPECT_EQ (list.handleMessage (&other), 0);
}

TEST (GApplication, LongPathsAreShortenedAroundThreeDots)
{
	std::u16string hundred;
	// The repeating alphabet makes neighbouring characters differ, so a cut that is off by one
	// shows in the comparison.
	for (int i = 0; i < 100; i++)
		hundred += static_cast<char16_t> (u'a' + i % 26);
	String shortened = GApplication::shortenText (String (hundred.c_str ()), 95);
	// The last 47 of the 100 characters start at 53, so 47 are kept on either side of the dots and
	// the six from 47 to 52 go.
	EXPECT_EQ (std::u16string (shortened.text16 ()), hundred.substr (0, 47) + u"..." + hundred.substr (53));
	// A text of exactly the limit comes back unchanged.
	std::u16string exact = hundred.substr (0, 95);
	EXPECT_EQ (std::u16string (GApplication::shortenText (String (exact.c_str ()), 95).text16 ()), exact);
}

} // namespace grecent_test
