/*
 * Checks a column list as its callers use it: columns are added with a width, title, minimum and
 * options, then hidden, moved, resized, sorted or removed, and the list is stored and read back. A
 * column is known by its number, which stays with it when the order changes, while positions and
 * visible indices follow the order on screen. Dependents hear of changes through the update
 * handler, some at once and width changes after a flush. The fixture supplies the main scheme
 * whose font measures the titles.
 */
#include "gui/views/ucolumnlist.h"

#include "base/fbitset.h"
#include "base/fmemorystream.h"
#include "base/fupdatehandler.h"
#include "collect/cmarchive.h"
#include "collect/cmstring.h"
#include "gui/draw/ufont.h"
#include "gui/draw/uscheme.h"
#include "storage/fdefaultpool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace columnlist_test {

// Notes the list's flags as each change reaches it.
class FlagRecorder: public CmObject
{
public:
	// Registers itself with the list and keeps a reference to it, so a recorder must be declared
	// after its list and be destroyed before it.
	explicit FlagRecorder (UColumnList& list) : list (list) { list.addDependent (this); }
	~FlagRecorder () override { list.removeDependent (this); }
	void objectChanged (CmObject* changed, int32) override
	{
		// The flags are copied during the call, because the list clears its change bits once its
		// dependents have been told.
		if (changed == &list)
			seen.push_back (list.getFlags ());
	}
	UColumnList& list;
	std::vector<uint16> seen;
};

// Gives the numbers from left to right, hidden columns included, so a changed order shows up as a
// changed sequence.
std::vector<int32> numbersInOrder (const UColumnList& list)
{
	std::vector<int32> numbers;
	for (int32 i = 0; i < list.getColumnCount (); i++)
		numbers.push_back (list.getColumnAt (i)->getNumber ());
	return numbers;
}

void flushChanges ()
{
	UpdateHandler::instance ()->flushDeferredChanges (nullptr);
}

class ColumnListTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		ASSERT_NE (UpdateHandler::instance (), nullptr) << "dependents are told through it";
		scheme = new UScheme;
		UScheme::setMainScheme (scheme);
		// The main scheme holds on to the object, so the pointer stays usable in the tests until
		// TearDown takes the scheme away.
		scheme->release ();
	}
	void TearDown () override
	{
		// Changes still waiting are delivered while the scheme is in place.
		flushChanges ();
		UScheme::setMainScheme (nullptr);
	}
	UScheme* scheme = nullptr;
};

} // namespace columnlist_test

using namespace columnlist_test;

TEST_F (ColumnListTest, AColumnWithoutWidthIsAsWideAsItsTitleAndNoTitleOrWidthAddsNothing)
{
	UColumnList list (0x1F);
	UFont font (scheme->getFont (13));
	UColumn* column = list.addColumn (-1, u"Duration", -1, 0, nullptr);
	ASSERT_NE (column, nullptr);
	EXPECT_GT (font.getStringWidth (u"Duration"), 0);
	// A width of -1 asks for the title's width in the scheme's font plus 11. Without a title there
	// is nothing to measure, and a width of 0 is refused even with one.
	EXPECT_EQ (column->getWidth (), font.getStringWidth (u"Duration") + 11);
	EXPECT_EQ (list.addColumn (-1, nullptr, -1, 0, nullptr), nullptr);
	EXPECT_EQ (list.addColumn (0, u"Zero", -1, 0, nullptr), nullptr);
	EXPECT_EQ (list.getColumnCount (), 1);
}

TEST_F (ColumnListTest, NewColumnsTakeTheListsFlagsUnlessTheOptionsRefuseThem)
{
	UColumnList list (0x1F);
	UColumn* plain = list.addColumn (50, u"a", -1, 0, nullptr);
	// The option bits take abilities away: 0x1 moving, 0x8 sorting and 0x10 hiding, while 0x2
	// fixes the width. The list allows the abilities, so what the column lacks is due to its
	// options.
	UColumn* refused = list.addColumn (50, u"b", -1, 0x1 | 0x2 | 0x8 | 0x10, nullptr);
	EXPECT_EQ (plain->getFlags () & 0x2F, uint32 (0x1 | 0x2 | 0x4 | 0x8));
	EXPECT_FALSE (refused->isMovable ());
	EXPECT_FALSE (refused->isSortable ());
	EXPECT_FALSE (refused->isHideable ());
	EXPECT_TRUE (refused->isFixedWidth ());
	EXPECT_EQ (refused->getNumber (), 1);
	// Inserted columns get the next free number and no fixed width.
	UColumn* inserted = list.insertColumn (0, 40, u"c", -1, 0x2, nullptr);
	EXPECT_EQ (inserted->getNumber (), 2);
	EXPECT_FALSE (inserted->isFixedWidth ());
	// The inserted column stands first but has number 2: inserting does not renumber the others.
	EXPECT_EQ (numbersInOrder (list), (std::vector<int32> {2, 0, 1}));
}

TEST_F (ColumnListTest, AColumnThatIsNotHideableStaysVisible)
{
	UColumnList list (0x10);
	list.addColumn (50, u"a", -1, 0x10, nullptr);
	list.addColumn (50, u"b", -1, 0, nullptr);
	EXPECT_FALSE (list.setColumnVisible (0, false));
	EXPECT_TRUE (list.findColumn (0)->isVisible ());
	EXPECT_TRUE (list.setColumnVisible (1, false));
	EXPECT_FALSE (list.findColumn (1)->isVisible ());
	// An empty set asks for both columns to be hidden. The call succeeds, yet the column that
	// refuses hiding stays visible.
	BitSet none (2);
	list.setColumnVisible (1, true);
	EXPECT_TRUE (list.setVisibleColumns (none));
	EXPECT_TRUE (list.findColumn (0)->isVisible ());
	EXPECT_FALSE (list.findColumn (1)->isVisible ());
}

TEST_F (ColumnListTest, HidingTheSortingColumnMovesSortingToTheFirstVisibleSortableColumn)
{
	struct Case
	{
		uint32 secondOptions;
		int32 expected;
	};
	// With option 0 the second column can be sorted by and takes over. With 0x8 it refuses
	// sorting, so no candidate is left and the sorting column becomes -1.
	const Case cases[] = {{0, 1}, {0x8, -1}};
	for (const Case& c : cases)
	{
		UColumnList list (0x18);
		list.addColumn (50, u"a", -1, 0, nullptr);
		list.addColumn (50, u"b", -1, c.secondOptions, nullptr);
		list.setSortingColumnNumber (0);
		FlagRecorder recorder (list);
		ASSERT_TRUE (list.setColumnVisible (0, false));
		EXPECT_EQ (list.getSortingColumnNumber (), c.expected);
		// Both changes arrive in a single notification, with both bits set in it.
		ASSERT_EQ (recorder.seen.size (), 1u);
		EXPECT_TRUE (recorder.seen[0] & UColumnList::kVisibilityChanged);
		EXPECT_TRUE (recorder.seen[0] & UColumnList::kSortingChanged);
		EXPECT_FALSE (list.getFlags () & UColumnList::kChangeBits) << "cleared once told";
	}
}

TEST_F (ColumnListTest, WidthsKeepTheMinimumAndTheSameWidthNotifiesNothing)
{
	UColumnList list (3);
	list.addColumn (100, u"a", 60, 0, nullptr);
	FlagRecorder recorder (list);
	// The minimum is 60, so asking for 20 succeeds but gives 60.
	EXPECT_TRUE (list.setColumnWidth (0, 20));
	EXPECT_EQ (list.findColumn (0)->getWidth (), 60);
	EXPECT_TRUE (recorder.seen.empty ()) << "a width change is deferred";
	flushChanges ();
	ASSERT_EQ (recorder.seen.size (), 1u);
	EXPECT_TRUE (recorder.seen[0] & UColumnList::kWidthChanged);
	// The column is 60 wide already, so the call succeeds and even a flush brings no second
	// notification.
	EXPECT_TRUE (list.setColumnWidth (0, 60));
	flushChanges ();
	EXPECT_EQ (recorder.seen.size (), 1u);
	EXPECT_FALSE (list.setColumnWidth (7, 60));
	// A larger minimum widens the column and tells at once.
	EXPECT_TRUE (list.setMinWidth (0, 90));
	EXPECT_EQ (list.findColumn (0)->getWidth (), 90);
	EXPECT_EQ (recorder.seen.size (), 2u);
}

TEST_F (ColumnListTest, MovingAcrossAColumnThatIsNotMovableFailsAndKeepsTheOrder)
{
	UColumnList list (3);
	list.addColumn (50, u"a", -1, 0, nullptr);
	list.addColumn (50, u"b", -1, 0x1, nullptr);
	list.addColumn (50, u"c", -1, 0, nullptr);
	list.addColumn (50, u"d", -1, 0, nullptr);
	// The way from 0 to 3 leads over the second column, which refuses to move, so the whole move
	// is refused and not carried out in part.
	EXPECT_FALSE (list.moveColumn (0, 3));
	EXPECT_FALSE (list.moveColumn (1, 2)) << "the column itself is fixed";
	EXPECT_EQ (numbersInOrder (list), (std::vector<int32> {0, 1, 2, 3}));
	FlagRecorder recorder (list);
	// The last two columns swap without touching the fixed one. The arguments are places in the
	// order, not column numbers.
	EXPECT_TRUE (list.moveColumn (3, 2));
	EXPECT_EQ (numbersInOrder (list), (std::vector<int32> {0, 1, 3, 2}));
	ASSERT_EQ (recorder.seen.size (), 1u);
	EXPECT_FALSE (recorder.seen[0] & UColumnList::kChangeBits) << "a move sets no change bit";
}

TEST_F (ColumnListTest, PositionsOnABoundaryBelongToTheColumnOnTheRight)
{
	UColumnList list (3);
	list.addColumn (30, u"a", -1, 0, nullptr);
	list.addColumn (40, u"b", -1, 0, nullptr);
	list.addColumn (50, u"c", -1, 0, nullptr);
	// A hidden column takes up no room: the first covers 0 to 29 and the third 30 to 79.
	list.findColumn (1)->setFlag (UColumn::kVisible, false);
	struct Case
	{
		int32 x;
		int32 number;
		int32 visibleIndex;
	};
	// At 30 the answer is number 2 but visible index 1, as the hidden column is skipped in the
	// index and keeps its number. The right edge, 80, is outside and gives -1.
	const Case cases[] = {{0, 0, 0}, {29, 0, 0}, {30, 2, 1}, {79, 2, 1}, {80, -1, -1}, {500, -1, -1}};
	for (const Case& c : cases)
	{
		EXPECT_EQ (list.getColumnAtPosition (c.x), c.number) << c.x;
		EXPECT_EQ (list.getVisibleIndexAtPosition (c.x), c.visibleIndex) << c.x;
	}
	int32 left = 0;
	int32 right = 0;
	ASSERT_TRUE (list.getColumnRange (2, left, right));
	EXPECT_EQ (left, 30);
	EXPECT_EQ (right, 80);
	EXPECT_EQ (list.getTotalWidth (), 80);
	EXPECT_EQ (list.getVisiblePosition (1), -1);
}

TEST_F (ColumnListTest, RemovingAVisibleColumnRenumbersTheOthersAndKeepsTheSortingColumn)
{
	UColumnList list (0xB);
	list.addColumn (30, u"a", -1, 0, nullptr);
	list.addColumn (30, u"b", -1, 0, nullptr);
	list.addColumn (30, u"c", -1, 0, nullptr);
	list.setSortingColumnNumber (2);
	// The argument is a visible index. The columns numbered 1 and 2 become 0 and 1, and the
	// sorting number goes from 2 to 1, so it still means the column titled "c".
	EXPECT_TRUE (list.removeVisibleColumn (0));
	EXPECT_EQ (numbersInOrder (list), (std::vector<int32> {0, 1}));
	EXPECT_EQ (list.getSortingColumnNumber (), 1);
	EXPECT_EQ (list.findColumn (1)->getName (), ConstString (u"c"));
	EXPECT_FALSE (list.removeVisibleColumn (5));
}

TEST_F (ColumnListTest, AStoredSetupPutsTheNamedColumnsFirstAndTheOthersAfterThem)
{
	UColumnList list (3);
	for (const char16* title : {u"a", u"b", u"c", u"d"})
		list.addColumn (50, title, -1, 0, nullptr);
	auto* setup = new FAttributes;
	// Each entry is number, width and visibility. Columns 2 and 0 come first in the stored order,
	// 1 and 3 follow in their old one, and number 9 belongs to no column and is passed over.
	const int32 stored[][3] = {{2, 70, 0}, {0, 80, 1}, {9, 10, 1}};
	for (const auto& entry : stored)
	{
		auto* tree = new FAttributes;
		tree->setInt64 ("number", entry[0]);
		tree->setInt64 ("width", entry[1]);
		tree->setInt64 ("visible", entry[2]);
		setup->addToSubList ("columns", tree);
	}
	ASSERT_TRUE (FDefaultPool::instance ()->setObject ("ColumnListTestSetup", "ColumnListSetup", setup, 0));
	// Naming the list is what loads the setup stored under that name, so the columns must have
	// been added before.
	list.setName ("ColumnListTestSetup");
	EXPECT_EQ (numbersInOrder (list), (std::vector<int32> {2, 0, 1, 3}));
	EXPECT_EQ (list.findColumn (2)->getWidth (), 70);
	EXPECT_FALSE (list.findColumn (2)->isVisible ());
	EXPECT_EQ (list.findColumn (0)->getWidth (), 80);

	// Stored again and restored into a fresh list of the same columns.
	list.storeSetup ();
	UColumnList other (3);
	for (const char16* title : {u"a", u"b", u"c", u"d"})
		other.addColumn (50, title, -1, 0, nullptr);
	other.setName ("ColumnListTestSetup");
	EXPECT_EQ (numbersInOrder (other), (std::vector<int32> {2, 0, 1, 3}));
	EXPECT_FALSE (other.findColumn (2)->isVisible ());
	// The pool is shared by the whole process, so the entry is taken out to keep it from later
	// tests.
	FDefaultPool::instance ()->removeDefaults ("ColumnListTestSetup", 0);
}

TEST_F (ColumnListTest, TheBinaryFormRoundTripsAndVersionZeroReadsItsFlagsFromAnInt32)
{
	UColumnList list (0x13);
	list.addColumn (60, u"Name", 20, 0, u"tip");
	list.addColumn (70, u"Size", -1, 0x1, nullptr);
	list.findColumn (1)->getAttributes ().setInt64 ("extra", 5);
	list.setSortingColumnNumber (1);

	// One stream serves both halves of the test: it is read as written, then patched in place and
	// read again.
	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	{
		CmOffsetArchive writer (stream, true, nullptr);
		ASSERT_TRUE (writer.writeObject (&list));
	}
	stream->rewind ();
	{
		CmOffsetArchive reader (stream, false, nullptr);
		TRefHolder<CmObject> back (reader.readObject ("UColumnList"), false);
		ASSERT_NE (back.get (), nullptr);
		auto* read = static_cast<UColumnList*> (back.get ());
		// Bit 0x4 is expected on top of the 0x13 the list was made with.
		EXPECT_EQ (read->getFlags (), uint16 (0x13 | 0x4));
		EXPECT_EQ (read->getSortingColumnNumber (), 1);
		ASSERT_EQ (read->getColumnCount (), 2);
		EXPECT_EQ (read->findColumn (0)->getMinWidth (), 20);
		EXPECT_EQ (read->findColumn (0)->getName (), ConstString (u"Name"));
		EXPECT_FALSE (read->findColumn (1)->isMovable ());
		EXPECT_EQ (read->findColumn (1)->getAttributes ().getInt64 ("extra"), 5);
	}

	// The class header's version of "UColumnList" made 0: the four bytes of
	// flags and sorting column are then one int32 of flags.
	auto* bytes = static_cast<uint8*> (stream->getData ());
	int64 size = stream->getSize ();
	const char name[] = "UColumnList";
	bool patched = false;
	// The stored name ends in a zero byte, which sizeof counts, so the version's two bytes follow
	// directly at i + 12. The loop bound keeps both of them inside the data, and the search stops
	// at the first match.
	for (int64 i = 0; i + int64 (sizeof name) + 2 <= size && !patched; i++)
		if (std::memcmp (bytes + i, name, sizeof name) == 0)
		{
			bytes[i + sizeof name] = 0;
			bytes[i + sizeof name + 1] = 0;
			patched = true;
		}
	// Without a match the second read would meet the current version again and prove nothing about
	// the old one.
	ASSERT_TRUE (patched);
	stream->rewind ();
	CmOffsetArchive reader (stream, false, nullptr);
	TRefHolder<CmObject> back (reader.readObject ("UColumnList"), false);
	ASSERT_NE (back.get (), nullptr);
	auto* read = static_cast<UColumnList*> (back.get ());
	EXPECT_EQ (read->getFlags (), uint16 (0x13 | 0x4));
	EXPECT_EQ (read->getSortingColumnNumber (), 0) << "kept as constructed";
	EXPECT_EQ (read->getColumnCount (), 2);
}

TEST_F (ColumnListTest, TheAttributeFormRoundTripsWithItsDefaults)
{
	UColumnList list (0x9);
	list.addColumn (60, u"Name", 20, 0, u"tip");
	list.addColumn (70, u"Size", -1, 0, nullptr);
	list.setSortingColumnNumber (1);
	FAttributes tree;
	ASSERT_TRUE (list.storeAttributes (&tree));
	// Made with other flags than the stored list, so the 0x9 checked below can come just from the
	// attributes.
	UColumnList back (3);
	ASSERT_TRUE (back.restoreAttributes (&tree));
	EXPECT_EQ (back.getFlags (), uint16 (0x9));
	EXPECT_EQ (back.getSortingColumnNumber (), 1);
	ASSERT_EQ (back.getColumnCount (), 2);
	EXPECT_EQ (back.findColumn (0)->getTip (), ConstString (u"tip"));
	EXPECT_EQ (back.findColumn (1)->getWidth (), 70);

	// With no attributes to read, the width becomes 100 and the minimum 50; the 5 given to the
	// constructor is not kept.
	FAttributes empty;
	UColumn column (5, u"x", 5, false, nullptr);
	ASSERT_TRUE (column.restoreAttributes (&empty));
	EXPECT_EQ (column.getWidth (), 100);
	EXPECT_EQ (column.getMinWidth (), 50);
}

TEST_F (ColumnListTest, ReadingKeepsOnlyColumnsOfWhatTheArchiveHolds)
{
	UColumnList list (3);
	list.addColumn (60, u"Name", -1, 0, nullptr);
	// A damaged archive may name any class among the columns.
	const_cast<CmLinkedList&> (list.getColumns ()).append (new CmString (u"not a column"));
	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	{
		CmOffsetArchive writer (stream, true, nullptr);
		ASSERT_TRUE (writer.writeObject (&list));
	}
	stream->rewind ();
	CmOffsetArchive reader (stream, false, nullptr);
	TRefHolder<CmObject> back (reader.readObject ("UColumnList"), false);
	ASSERT_NE (back.get (), nullptr);
	auto* read = static_cast<UColumnList*> (back.get ());
	// The string was written with the rest but is dropped on reading. The total width of 60 shows
	// that going through the columns meets just the real one.
	ASSERT_EQ (read->getColumnCount (), 1);
	EXPECT_EQ (read->getTotalWidth (), 60);
}
