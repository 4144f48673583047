/*
 * Checks a growable byte block from construction through appending, moving and comparing to
 * hexadecimal text and text conversion in place. Two sizes run through it: that of the block and
 * the used size within it. Appending, prepending and move work at the used size, while fill,
 * shiftBy, equality and hexadecimal output cover the whole block, so the helpers can read the
 * content by either size. Tests often lower the used size first to show which of the two an
 * operation follows. The failure tests arm a static count of allocations to refuse, and a guard
 * object resets it when its scope ends.
 */
#include "base/fbuffer.h"
#include "base/fstring.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The explicit length keeps zero bytes in the result, which a plain C string would cut off. The
// count must not exceed the block size, as nothing here checks it.
std::string bytesOf (const Buffer& b, uint32 count)
{
	return std::string (static_cast<const char*> (b.getData ()), count);
}

std::string usedBytes (const Buffer& b)
{
	return bytesOf (b, b.getUsedSize ());
}

std::string wholeBlock (const Buffer& b)
{
	return bytesOf (b, b.getSize ());
}

// A buffer whose whole block holds the text's bytes, all of them in use.
Buffer blockOf (const char* text)
{
	// strlen leaves the terminator out, so the block is exactly full and the next append has to
	// allocate.
	return Buffer (text, static_cast<uint32> (strlen (text)));
}

// Makes the next count allocations of Buffer fail; undone when the test ends.
struct FailingAllocations
{
	// The count is static and would carry over into later tests. Resetting it in the destructor
	// also covers a test that a failed ASSERT leaves early.
	explicit FailingAllocations (int32 count) { BufferTesting::failNextAllocations (count); }
	~FailingAllocations () { BufferTesting::failNextAllocations (0); }
};

//------------------------------------------------------------------------
// Construction and sizes
//------------------------------------------------------------------------

TEST (Buffer, ConstructorsAllocateCopyOrStayEmpty)
{
	Buffer empty;
	EXPECT_EQ (empty.getData (), nullptr);
	EXPECT_EQ (empty.getSize (), 0u);
	EXPECT_EQ (empty.getUsedSize (), 0u);
	EXPECT_EQ (empty.getGrowStep (), 4096u);

	Buffer sized (100);
	EXPECT_NE (sized.getData (), nullptr);
	EXPECT_EQ (sized.getSize (), 100u);
	EXPECT_EQ (sized.getUsedSize (), 0u);

	// 0x7E is the tilde. Filling the block does not mark its bytes as used.
	Buffer filled (5, 0x7E);
	EXPECT_EQ (wholeBlock (filled), "~~~~~");
	EXPECT_EQ (filled.getUsedSize (), 0u);

	Buffer copied ("abc", 3);
	EXPECT_EQ (copied.getSize (), 3u);
	EXPECT_EQ (usedBytes (copied), "abc");
}

TEST (Buffer, CopiesTakeTheWholeBlockUsedSizeAndGrowStep)
{
	Buffer source ("abcdef", 6);
	// With a used size of 2, a copy that went by the used size would lose "cdef".
	ASSERT_TRUE (source.setUsedSize (2));
	source.setGrowStep (16);

	Buffer copy (source);
	EXPECT_NE (copy.getData (), source.getData ());
	EXPECT_EQ (wholeBlock (copy), "abcdef");
	EXPECT_EQ (copy.getUsedSize (), 2u);
	EXPECT_EQ (copy.getGrowStep (), 16u);

	Buffer assigned ("xy", 2);
	assigned = source;
	EXPECT_EQ (wholeBlock (assigned), "abcdef");
	EXPECT_EQ (assigned.getUsedSize (), 2u);
	EXPECT_EQ (assigned.getGrowStep (), 16u);

	Buffer& self = assigned;
	assigned = self;
	EXPECT_EQ (wholeBlock (assigned), "abcdef");
}

TEST (Buffer, AppendingGrowsInGranulesOfTheGrowStep)
{
	Buffer one;
	ASSERT_TRUE (one.put (uint8 (7)));
	EXPECT_EQ (one.getSize (), 4096u);
	EXPECT_EQ (one.getUsedSize (), 1u);

	std::string big (4097, 'x');
	Buffer two;
	ASSERT_TRUE (two.put (big.data (), 4097));
	// 4097 bytes are rounded up to the next multiple of the step: 2 * 4096 = 8192.
	EXPECT_EQ (two.getSize (), 8192u);

	// Small appends reallocate only when a granule is full.
	Buffer many;
	for (int i = 0; i < 4096; i++)
		ASSERT_TRUE (many.put ('a'));
	EXPECT_EQ (many.getSize (), 4096u);
	ASSERT_TRUE (many.put ('b'));
	EXPECT_EQ (many.getSize (), 8192u);
	EXPECT_EQ (many.getUsedSize (), 4097u);

	Buffer noStep;
	// A step of 0 would leave nothing to round to, so the default of 4096 takes its place and is
	// also what getGrowStep answers.
	noStep.setGrowStep (0);
	ASSERT_TRUE (noStep.put ('a'));
	EXPECT_EQ (noStep.getSize (), 4096u);
	EXPECT_EQ (noStep.getGrowStep (), 4096u);

	Buffer custom;
	custom.setGrowStep (10);
	ASSERT_TRUE (custom.grow (11));
	// 11 rounded up to a multiple of 10 is 20.
	EXPECT_EQ (custom.getSize (), 20u);
	ASSERT_TRUE (custom.grow (5));  // fits already
	EXPECT_EQ (custom.getSize (), 20u);
}

TEST (Buffer, SetSizeKeepsContentAndLowersTheUsedSize)
{
	Buffer b = blockOf ("abcdef");
	// setSize takes the exact size, without rounding to the grow step. The check reads six bytes
	// because the test expects nothing of the four new ones.
	ASSERT_TRUE (b.setSize (10));
	EXPECT_EQ (bytesOf (b, 6), "abcdef");
	EXPECT_EQ (b.getUsedSize (), 6u);

	ASSERT_TRUE (b.setSize (4));
	EXPECT_EQ (wholeBlock (b), "abcd");
	EXPECT_EQ (b.getUsedSize (), 4u);

	// Size 0 gives up the block and counts as success, also when there is no block left. A null
	// data pointer is therefore not a sign of failure by itself.
	EXPECT_TRUE (b.setSize (0));
	EXPECT_EQ (b.getData (), nullptr);
	EXPECT_EQ (b.getSize (), 0u);
	EXPECT_EQ (b.getUsedSize (), 0u);
	EXPECT_TRUE (b.setSize (0));

	ASSERT_TRUE (b.setSize (3));
	EXPECT_NE (b.getData (), nullptr);
}

TEST (Buffer, UsedSizeStaysWithinTheBlock)
{
	Buffer b (8);
	EXPECT_TRUE (b.setUsedSize (8));
	// A value past the block is refused and the former used size stays.
	EXPECT_FALSE (b.setUsedSize (9));
	EXPECT_EQ (b.getUsedSize (), 8u);

	ASSERT_TRUE (b.setUsedSize (3));
	EXPECT_TRUE (b.truncateToUsedSize ());
	EXPECT_EQ (b.getSize (), 3u);
	EXPECT_TRUE (b.truncateToUsedSize ());
	EXPECT_EQ (b.getSize (), 3u);
}

TEST (Buffer, FillSetsTheBlockAndFillUpOnlyTheUnusedTail)
{
	Buffer b = blockOf ("abcdef");
	ASSERT_TRUE (b.setUsedSize (2));
	// With two bytes in use, fillUp writes bytes 2 to 5, while fill below starts at byte 0.
	// Neither changes the used size.
	b.fillUp ('-');
	EXPECT_EQ (wholeBlock (b), "ab----");
	b.fill ('=');
	EXPECT_EQ (wholeBlock (b), "======");
	EXPECT_EQ (b.getUsedSize (), 2u);
}

//------------------------------------------------------------------------
// Allocation failures
//------------------------------------------------------------------------

TEST (Buffer, FailedResizeKeepsTheOldBlockAndContent)
{
	Buffer b = blockOf ("abcdef");
	ASSERT_TRUE (b.setUsedSize (4));
	// Kept to show that a failed resize leaves the very same block in place, so that pointers into
	// it stay valid.
	void* block = b.getData ();
	{
		// Both the reallocation and the fresh block are refused.
		FailingAllocations failing (2);
		EXPECT_FALSE (b.setSize (1 << 20));
	}
	EXPECT_EQ (b.getData (), block);
	EXPECT_EQ (b.getSize (), 6u);
	EXPECT_EQ (b.getUsedSize (), 4u);
	EXPECT_EQ (wholeBlock (b), "abcdef");
}

TEST (Buffer, ResizeFallsBackToAFreshBlockWhenReallocationFails)
{
	Buffer b = blockOf ("abcdef");
	{
		// The single refusal is spent on the reallocation. The fresh block then succeeds and
		// receives the bytes that fit, three of the six.
		FailingAllocations failing (1);
		ASSERT_TRUE (b.setSize (3));
	}
	EXPECT_EQ (wholeBlock (b), "abc");
	EXPECT_EQ (b.getUsedSize (), 3u);
}

TEST (Buffer, FailedAllocationLeavesEveryOperationWithoutEffect)
{
	{
		FailingAllocations failing (1);
		Buffer none (100);
		// A constructor cannot return a failure, so a caller has to look at the data pointer or
		// the size, which is 0 here and not the 100 asked for.
		EXPECT_EQ (none.getData (), nullptr);
		EXPECT_EQ (none.getSize (), 0u);
	}
	{
		FailingAllocations failing (1);
		Buffer none ("abc", 3);
		EXPECT_EQ (none.getSize (), 0u);
		EXPECT_EQ (none.getUsedSize (), 0u);
	}

	Buffer b = blockOf ("abc");
	Buffer target ("xyz", 3);
	Buffer larger ("12345", 5);
	Buffer text ("ab", 2);
	// Two of eight bytes are in use, so the narrow terminator fits without an allocation and the
	// refusal below hits the wide block alone.
	ASSERT_TRUE (text.setSize (8));

	// Armed after the setup, which needs its own allocations. The count is far above what the
	// calls below use up, so it does not run out between them.
	FailingAllocations failing (1000);
	EXPECT_FALSE (b.put ('d'));
	EXPECT_FALSE (b.put ("def"));
	EXPECT_FALSE (b.prependString8 ("x"));
	EXPECT_FALSE (b.prepend (u'x'));
	// move returns nothing, so its failure shows just in the content and used size checked below.
	b.move (0, 2);
	// Bytes 2 to 4 would be written, past the three-byte block, so this copy has to grow the block
	// first.
	EXPECT_FALSE (b.copyWithin (0, 2, 3));
	EXPECT_EQ (wholeBlock (b), "abc");
	EXPECT_EQ (b.getUsedSize (), 3u);

	// Assignment has no failure result either: the target keeps its old bytes.
	target = larger;
	EXPECT_EQ (wholeBlock (target), "xyz");

	// The narrow text stays (its terminator appended) when the wide block is refused.
	EXPECT_FALSE (text.toWideString (0));
	EXPECT_EQ (usedBytes (text), std::string ("ab\0", 3));
}

//------------------------------------------------------------------------
// Appending and reading
//------------------------------------------------------------------------

TEST (Buffer, PutAppendsTheBytesOfEachKind)
{
	Buffer b;
	ASSERT_TRUE (b.put ("abc"));
	EXPECT_EQ (b.getUsedSize (), 3u);
	// An empty text succeeds and adds nothing, because put leaves the terminator out. endString8
	// below is what appends a zero byte.
	ASSERT_TRUE (b.put (""));
	EXPECT_EQ (b.getUsedSize (), 3u);
	ASSERT_TRUE (b.put (u'Z'));
	ASSERT_TRUE (b.put (u"hi"));
	ASSERT_TRUE (b.endString8 ());
	ASSERT_TRUE (b.put ("xy", 2));

	std::string expected ("abc");
	// Wide characters go in as two bytes with the low byte first. The lengths are given because
	// the literals contain zero bytes.
	expected += std::string ("Z\0h\0i\0", 6);
	expected += std::string ("\0xy", 3);
	EXPECT_EQ (usedBytes (b), expected);

	// The casts pick the overload; a bare nullptr would be ambiguous. A null source is refused and
	// the used size stays.
	EXPECT_FALSE (b.put (static_cast<const char8*> (nullptr)));
	EXPECT_FALSE (b.put (static_cast<const char16*> (nullptr)));
	EXPECT_FALSE (b.put (static_cast<const void*> (nullptr), 4));
	EXPECT_EQ (b.getUsedSize (), expected.size ());
}

TEST (Buffer, PutOfAStringAppendsItsWideTextWithTerminator)
{
	Buffer b;
	String narrow ("abc");
	ASSERT_TRUE (b.put (narrow));
	// Three characters and the terminator make four wide units, or 8 bytes. A raw wide text, as in
	// the test above, goes in without its terminator.
	EXPECT_EQ (b.getUsedSize (), 8u);
	EXPECT_EQ (usedBytes (b), std::string ("a\0b\0c\0\0\0", 8));

	ASSERT_TRUE (b.put (ConstString (u"\u00e9")));
	// One character and its terminator add 4 bytes to the 8 already there, so the low byte of the
	// new character is byte 8.
	EXPECT_EQ (b.getUsedSize (), 12u);
	EXPECT_EQ (*b.byteAt (8), 0xE9);
}

TEST (Buffer, GetReadsFromTheUsedSizeUpToTheEndOfTheBlock)
{
	Buffer b = blockOf ("abcdef");
	// The used size doubles as the read position. Reading starts at byte 2 and moves it on by what
	// was read: 2 + 3 = 5, after which one byte is left of the 8 asked for.
	ASSERT_TRUE (b.setUsedSize (2));
	char dest[8] = {};
	EXPECT_EQ (b.get (dest, 3), 3u);
	EXPECT_EQ (std::string (dest, 3), "cde");
	EXPECT_EQ (b.getUsedSize (), 5u);
	EXPECT_EQ (b.get (dest, 8), 1u);
	EXPECT_EQ (dest[0], 'f');
	EXPECT_EQ (b.get (dest, 8), 0u);
	EXPECT_EQ (b.getUsedSize (), 6u);
}

TEST (Buffer, PrependInsertsBeforeTheUsedBytes)
{
	Buffer b;
	ASSERT_TRUE (b.put ("cd"));
	ASSERT_TRUE (b.prependString8 ("ab"));
	EXPECT_EQ (usedBytes (b), "abcd");

	Buffer w;
	ASSERT_TRUE (w.put (u"c"));
	ASSERT_TRUE (w.prependString16 (u"ab"));
	ASSERT_TRUE (w.prepend (u'>'));
	EXPECT_EQ (usedBytes (w), std::string (">\0a\0b\0c\0", 8));

	EXPECT_FALSE (b.prependString8 (nullptr));
	// Unlike put, which accepts an empty text, prepending one answers false. The content is
	// unchanged in both cases.
	EXPECT_FALSE (b.prependString8 (""));
	EXPECT_FALSE (b.prependString16 (u""));
	EXPECT_EQ (usedBytes (b), "abcd");
}

TEST (Buffer, MoveOpensAndClosesGapsInTheUsedBytes)
{
	Buffer b;
	ASSERT_TRUE (b.put ("abcdef"));
	// Opens a gap of three bytes at position 2, so "cdef" moves to byte 5 and the used size
	// becomes 9. What the gap holds is not checked; a caller has to write it.
	b.move (2, 3);
	EXPECT_EQ (b.getUsedSize (), 9u);
	EXPECT_EQ (bytesOf (b, 2), "ab");
	EXPECT_EQ (usedBytes (b).substr (5), "cdef");

	// A negative amount removes bytes from the position on. Taking out bytes 2 to 4 closes the gap
	// and brings the text back.
	b.move (2, -3);
	EXPECT_EQ (usedBytes (b), "abcdef");
	b.move (0, -1);
	EXPECT_EQ (usedBytes (b), "bcdef");
	// Removing as many bytes as are in use, or more, does nothing.
	b.move (0, -5);
	EXPECT_EQ (usedBytes (b), "bcdef");
	// A position past the used bytes only lowers the used size.
	b.move (10, -2);
	EXPECT_EQ (usedBytes (b), "bcd");
}

//------------------------------------------------------------------------
// Whole-block operations
//------------------------------------------------------------------------

TEST (Buffer, CopyWithinHandlesOverlapInBothDirections)
{
	Buffer up = blockOf ("abcdef");
	// The arguments are source, destination and count. Bytes 0 to 3 go to 2 to 5, so a plain
	// forward copy would overwrite "cd" before reading it.
	ASSERT_TRUE (up.copyWithin (0, 2, 4));
	EXPECT_EQ (wholeBlock (up), "ababcd");

	Buffer down = blockOf ("abcdef");
	ASSERT_TRUE (down.copyWithin (2, 0, 4));
	EXPECT_EQ (wholeBlock (down), "cdefef");

	Buffer grows = blockOf ("abcd");
	// The copy ends at 3 + 3 = 6, past the four bytes, so the block grows to exactly 6. The
	// destination may pass the end, but the source may not: below, 2 + 3 = 5 is refused.
	ASSERT_TRUE (grows.copyWithin (1, 3, 3));
	EXPECT_EQ (wholeBlock (grows), "abcbcd");

	Buffer refused = blockOf ("abcd");
	EXPECT_FALSE (refused.copyWithin (0, 1, 0));
	EXPECT_FALSE (refused.copyWithin (2, 0, 3));
	EXPECT_EQ (wholeBlock (refused), "abcd");
}

TEST (Buffer, ShiftByMovesTheWholeBlockAndFillsWhatItFrees)
{
	struct Case
	{
		int32 amount;
		const char* result;
	};
	// Positive amounts move bytes towards the end. Amounts as large as the block or larger leave
	// just fill bytes. INT32_MIN has no positive counterpart in 32 bits, so a plain negation to
	// get the distance would overflow.
	const Case cases[] = {
	    {2, "\0\0ab"}, {-1, "bcd\0"}, {0, "abcd"}, {4, "\0\0\0\0"}, {-7, "\0\0\0\0"}, {INT32_MIN, "\0\0\0\0"},
	};
	for (const Case& c : cases)
	{
		Buffer b = blockOf ("abcd");
		// One used byte shows that the shift covers the whole block and leaves the used size
		// alone.
		ASSERT_TRUE (b.setUsedSize (1));
		b.shiftBy (c.amount, 0);
		EXPECT_EQ (wholeBlock (b), std::string (c.result, 4)) << "amount " << c.amount;
		EXPECT_EQ (b.getUsedSize (), 1u);
	}

	Buffer dotted = blockOf ("abcd");
	dotted.shiftBy (1, '.');
	EXPECT_EQ (wholeBlock (dotted), ".abc");

	Buffer none;
	none.shiftBy (3, 0);
	EXPECT_EQ (none.getData (), nullptr);
}

TEST (Buffer, ByteAtPastTheEndAnswersAZeroedSpareByte)
{
	Buffer b = blockOf ("ab");
	EXPECT_EQ (b.byteAt (1), static_cast<uint8*> (b.getData ()) + 1);

	// Index 2 is just past the end, so this is the spare byte, which separate buffers share. It is
	// zeroed again on the next such call, so the 0x55 is gone: a value written there cannot be
	// relied on and never reaches a buffer.
	uint8* spare = b.byteAt (2);
	*spare = 0x55;
	EXPECT_EQ (*b.byteAt (1000), 0);
	Buffer other;
	EXPECT_EQ (other.byteAt (0), spare);
}

TEST (Buffer, EqualityComparesTheWholeBlockNotTheUsedSize)
{
	Buffer a = blockOf ("abc");
	Buffer b = blockOf ("abc");
	ASSERT_TRUE (b.setUsedSize (1));
	EXPECT_TRUE (a == b);

	Buffer longer = blockOf ("abc");
	// The used size stays 3 while the block grows to 4. The new byte then gets a known value, so
	// the comparison does not depend on leftover memory.
	ASSERT_TRUE (longer.setSize (4));
	*longer.byteAt (3) = 'd';
	EXPECT_TRUE (a != longer);  // same used bytes, other size

	*b.byteAt (2) = 'x';  // past its used size, still compared
	EXPECT_FALSE (a == b);

	EXPECT_TRUE (Buffer () == Buffer ());
}

TEST (Buffer, AdoptAndDetachHandOverTheBlock)
{
	Buffer source = blockOf ("abcd");
	ASSERT_TRUE (source.setUsedSize (2));
	void* block = source.getData ();

	Buffer target ("xy", 2);
	target.setGrowStep (8);
	// The block changes hands without a copy, and its size and used size come with it. The target
	// keeps its own grow step of 8, whereas assignment would take the source's.
	target.adoptData (source);
	EXPECT_EQ (target.getData (), block);
	EXPECT_EQ (target.getSize (), 4u);
	EXPECT_EQ (target.getUsedSize (), 2u);
	EXPECT_EQ (target.getGrowStep (), 8u);
	EXPECT_EQ (source.getData (), nullptr);
	EXPECT_EQ (source.getSize (), 0u);
	EXPECT_EQ (source.getUsedSize (), 0u);

	// After detaching, the caller owns the block and has to release it with free; the buffer no
	// longer knows it.
	void* detached = target.detachData ();
	EXPECT_EQ (detached, block);
	EXPECT_EQ (target.getData (), nullptr);
	EXPECT_EQ (target.getSize (), 0u);
	free (detached);
}

//------------------------------------------------------------------------
// Hexadecimal text
//------------------------------------------------------------------------

TEST (Buffer, HexTextIsUpperCaseOverTheWholeBlock)
{
	const uint8 bytes[] = {0x0A, 0xFF};
	Buffer b (bytes, 2);
	ASSERT_TRUE (b.setUsedSize (0));  // bytes past the used size count too
	String hex;
	ASSERT_TRUE (b.toHexString (hex));
	EXPECT_FALSE (hex.isWideString ());
	EXPECT_STREQ (hex.text8 (), "0AFF");

	String untouched ("keep");
	EXPECT_FALSE (Buffer ().toHexString (untouched));
	EXPECT_STREQ (untouched.text8 (), "keep");
}

TEST (Buffer, HexTextRoundTripsEveryByte)
{
	Buffer all (256);
	// Writing through byteAt leaves the used size at 0. The hexadecimal text still covers the 256
	// bytes, and the comparison at the end ignores that the used sizes differ.
	for (uint32 i = 0; i < 256; i++)
		*all.byteAt (i) = static_cast<uint8> (i);
	String hex;
	ASSERT_TRUE (all.toHexString (hex));
	EXPECT_EQ (hex.length (), 512);

	Buffer back;
	ASSERT_TRUE (back.fromHexString (hex.text8 ()));
	EXPECT_EQ (back.getUsedSize (), 256u);
	EXPECT_TRUE (back == all);
}

TEST (Buffer, FromHexStringParsesEitherCaseAndRejectsBadText)
{
	Buffer b;
	ASSERT_TRUE (b.fromHexString ("0aff"));
	EXPECT_EQ (b.getSize (), 2u);
	EXPECT_EQ (b.getUsedSize (), 2u);
	EXPECT_EQ (*b.byteAt (0), 0x0A);
	EXPECT_EQ (*b.byteAt (1), 0xFF);

	// In turn: an odd number of digits, a letter that is no digit, an empty text, no text at all,
	// and a space in place of the second digit.
	const char* rejected[] = {"abc", "0G", "", nullptr, "1 "};
	for (const char* text : rejected)
	{
		Buffer r = blockOf ("xyz");
		EXPECT_FALSE (r.fromHexString (text)) << (text ? text : "(null)");
		// A failed parse also drops the three bytes that were in use before.
		EXPECT_EQ (r.getUsedSize (), 0u);
	}

	// The bytes before a bad digit are written already.
	Buffer partial;
	EXPECT_FALSE (partial.fromHexString ("AB12zz"));
	// The block is sized from the text length up front, 6 / 2 = 3 bytes, before any digit is
	// checked. The used size of 0 keeps the two bytes already parsed from counting as content.
	EXPECT_EQ (partial.getSize (), 3u);
	EXPECT_EQ (*partial.byteAt (0), 0xAB);
	EXPECT_EQ (*partial.byteAt (1), 0x12);
	EXPECT_EQ (partial.getUsedSize (), 0u);
}

//------------------------------------------------------------------------
// Text conversion in place
//------------------------------------------------------------------------

TEST (Buffer, ToWideStringTerminatesAndConvertsInPlace)
{
	Buffer b;
	ASSERT_TRUE (b.put ("ab"));
	ASSERT_TRUE (b.toWideString (0));
	// Two characters and the added terminator take three wide units, or 6 bytes. The used size
	// leaves the terminator out and is 4.
	EXPECT_EQ (b.getSize (), 6u);
	EXPECT_EQ (b.getUsedSize (), 4u);
	EXPECT_EQ (wholeBlock (b), std::string ("a\0b\0\0\0", 6));

	// Code page 1252 by default: 0xE9 is e with acute accent.
	Buffer latin;
	ASSERT_TRUE (latin.put ("caf\xE9"));
	// The text already ends in a zero byte here, and the result is still four characters, 8 bytes:
	// an existing terminator is not counted as text.
	ASSERT_TRUE (latin.endString8 ());
	ASSERT_TRUE (latin.toWideString (0));
	EXPECT_EQ (std::u16string (static_cast<const char16*> (latin.getData ())), u"caf\u00e9");
	EXPECT_EQ (latin.getUsedSize (), 8u);

	Buffer utf8;
	ASSERT_TRUE (utf8.put ("\xE6\x97\xA5\xF0\x9F\x8E\xB5"));  // U+65E5 and a surrogate pair
	ASSERT_TRUE (utf8.toWideString (65001));
	EXPECT_EQ (std::u16string (static_cast<const char16*> (utf8.getData ())), u"\u65e5\U0001F3B5");
	// The three-byte sequence becomes one wide unit and the four-byte one becomes two, so 3 * 2 =
	// 6 bytes are in use.
	EXPECT_EQ (utf8.getUsedSize (), 6u);

	Buffer empty;
	EXPECT_TRUE (empty.toWideString (0));
	EXPECT_EQ (empty.getData (), nullptr);
}

TEST (Buffer, ToMultiByteStringSizesTheOutputForLongerEncodings)
{
	// Three CJK characters: 6 bytes wide, 9 bytes of UTF-8.
	Buffer b;
	ASSERT_TRUE (b.put (u"\u65e5\u672c\u8a9e"));
	ASSERT_TRUE (b.toMultiByteString (65001));
	// UTF-8 needs three bytes for each of these characters, so the output of 9 bytes plus
	// terminator is longer than the 6 bytes it came from. A block sized by the input would be too
	// small.
	EXPECT_EQ (b.getUsedSize (), 9u);
	EXPECT_EQ (b.getSize (), 10u);
	EXPECT_STREQ (static_cast<const char*> (b.getData ()), "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E");

	ASSERT_TRUE (b.toWideString (65001));
	EXPECT_EQ (std::u16string (static_cast<const char16*> (b.getData ())), u"\u65e5\u672c\u8a9e");
}

TEST (Buffer, ToMultiByteStringKeepsATerminatedWideText)
{
	Buffer b;
	ASSERT_TRUE (b.put (String ("hello")));  // with its wide terminator
	// The wide terminator put in by the String is converted as the end of the text: five bytes are
	// in use and the zero sits behind them at byte 5.
	ASSERT_TRUE (b.toMultiByteString (0));
	EXPECT_EQ (usedBytes (b), "hello");
	EXPECT_EQ (b.getSize (), 6u);
	EXPECT_EQ (*b.byteAt (5), 0);

	// Characters that code page 1252 lacks become its default character.
	Buffer lossy;
	ASSERT_TRUE (lossy.put (u"a\u65e5"));
	ASSERT_TRUE (lossy.toMultiByteString (0));
	EXPECT_EQ (usedBytes (lossy), "a?");

	// Shift-JIS: two bytes per character.
	Buffer sjis;
	ASSERT_TRUE (sjis.put (u"\u65e5\u672c"));
	ASSERT_TRUE (sjis.toMultiByteString (932));
	// Two characters give four used bytes, with the terminator again left out of the used size.
	EXPECT_EQ (usedBytes (sjis), "\x93\xFA\x96\x7B");
}

} // namespace
