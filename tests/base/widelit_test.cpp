/*
 * Checks a process-wide table that turns 8-bit literals into 16-bit texts and keeps one copy for
 * each literal address. The cases ask the table for the same address again and compare pointers,
 * not just texts, so a second conversion would be noticed even if it gave equal characters. Two
 * texts are fetched before main starts and compared later with what the table and an empty String
 * answer then. The last case lets eight threads ask for one new literal together.
 */
#include "base/widelit.h"
#include "base/fstring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Made before main runs, as process-wide wide texts are.
const char8 kStaticLiteral[] = "made at start-up";
const char16* const gStaticWide = WideLiteralTable::instance ().getString (kStaticLiteral);
// A String read during static initialisation gets the shared empty wide text.
const char16* const gStaticEmpty = String ().text16 ();

TEST (WideLiteralTable, WidensOnceAndAnswersTheSameCopy)
{
	WideLiteralTable& table = WideLiteralTable::instance ();
	EXPECT_EQ (&table, &WideLiteralTable::instance ());
	static const char8 literal[] = "%I64d";
	const char16* first = table.getString (literal);
	EXPECT_EQ (std::u16string (first), u"%I64d");
	EXPECT_EQ (table.getString (literal), first);
}

TEST (WideLiteralTable, KeysByAddressNotByText)
{
	// Two equal texts at different addresses get two copies.
	static const char8 one[] = "same text";
	static const char8 two[] = "same text";
	// Named arrays are separate objects, whereas a compiler may merge equal string literals. If
	// the two addresses were one, the pointer comparison below would prove nothing.
	ASSERT_NE (static_cast<const void*> (one), static_cast<const void*> (two));
	const char16* a = WideLiteralTable::instance ().getString (one);
	const char16* b = WideLiteralTable::instance ().getString (two);
	EXPECT_NE (a, b);
	EXPECT_EQ (std::u16string (a), std::u16string (b));

	// The address is not read again: a changed text keeps its first copy.
	static char8 changing[] = "before";
	const char16* kept = WideLiteralTable::instance ().getString (changing);
	// The address stays the same and only the content changes, so the lookup still finds the copy
	// that reads "before".
	changing[0] = 'B';
	EXPECT_EQ (WideLiteralTable::instance ().getString (changing), kept);
	EXPECT_EQ (std::u16string (kept), u"before");
}

TEST (WideLiteralTable, EmptyLiteralIsOnlyTheTerminator)
{
	static const char8 empty[] = "";
	const char16* copy = WideLiteralTable::instance ().getString (empty);
	ASSERT_NE (copy, nullptr);
	EXPECT_EQ (copy[0], 0);
}

TEST (WideLiteralTable, CharactersAreSignExtended)
{
	WideLiteralTable& table = WideLiteralTable::instance ();
	EXPECT_EQ (table.getChar (','), u',');
	EXPECT_EQ (table.getChar (' '), u' ');
	// A signed 8-bit 0x80 is -128, which becomes 0xFF80 in 16 bits and not 0x0080. Asking twice
	// checks that a repeated request gives the same value.
	EXPECT_EQ (table.getChar ('\x80'), 0xFF80);
	EXPECT_EQ (table.getChar ('\x80'), 0xFF80);

	// Called directly, widen hands over an array that the caller must delete, unlike getString,
	// whose copies stay with the table.
	char16* copy = WideLiteralTable::widen ("a\xFF");
	EXPECT_EQ (copy[0], u'a');
	EXPECT_EQ (copy[1], 0xFFFF);
	EXPECT_EQ (copy[2], 0);
	delete[] copy;
}

TEST (WideLiteralTable, StaticInitialisersGetLastingCopies)
{
	ASSERT_NE (gStaticWide, nullptr);
	EXPECT_EQ (std::u16string (gStaticWide), u"made at start-up");
	EXPECT_EQ (WideLiteralTable::instance ().getString (kStaticLiteral), gStaticWide);

	ASSERT_NE (gStaticEmpty, nullptr);
	EXPECT_EQ (gStaticEmpty[0], 0);
	EXPECT_EQ (String ().text16 (), gStaticEmpty);
}

TEST (WideLiteralTable, ConcurrentFirstUseGivesOneCopy)
{
	static const char8 contested[] = "asked by every thread at once";
	constexpr int kThreads = 8;
	std::vector<const char16*> seen (kThreads, nullptr);
	// Serves as a starting gate: no thread asks for the literal until the count has reached eight.
	std::atomic<int> ready {0};
	std::vector<std::thread> threads;
	for (int t = 0; t < kThreads; t++)
		threads.emplace_back ([&, t] {
			ready++;
			while (ready.load () < kThreads)
				std::this_thread::yield ();
			// Each thread writes only its own slot of a vector sized beforehand, and the slots are
			// read after the joins, so no lock is needed.
			seen[t] = WideLiteralTable::instance ().getString (contested);
			// Other literals at the same time, so that the map grows under the race.
			static const char8 others[4][8] = {"w", "x", "y", "z"};
			for (const auto& other : others)
				WideLiteralTable::instance ().getString (other);
		});
	for (auto& thread : threads)
		thread.join ();
	for (const char16* copy : seen)
		EXPECT_EQ (copy, seen[0]);
	EXPECT_EQ (std::u16string (seen[0]), u"asked by every thread at once");
}

} // namespace
