/*
 * Pins down the byte format that the streamer's typed reads and writes produce, and what a failed
 * read or write leaves behind. Each test writes to a memory stream and compares the raw bytes, or
 * puts given bytes under a stream and reads them back. Fixed blocks of a few bytes make writes
 * fail halfway. The position is shared by reading and writing, so a stream has to be rewound
 * between the two, and the last tests cover sized sections and access through IByteStream.
 */
#include "base/fmemorystream.h"
#include "base/fstreamer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The bytes of a stream's whole content.
std::string streamerContent (const FMemoryStream& stream)
{
	return std::string (static_cast<const char*> (stream.getData ()), static_cast<size_t> (stream.getSize ()));
}

// A stream over a copy of the bytes, positioned at the start.
struct StreamOver
{
	explicit StreamOver (const std::string& bytes)
	{
		stream.writeRaw (bytes.data (), static_cast<int64> (bytes.size ()));
		stream.rewind ();
	}
	FMemoryStream stream;
};

//------------------------------------------------------------------------------

TEST (FStreamer, MultiByteValuesFollowTheByteOrder)
{
	FMemoryStream little;
	little.writeInt32 (0x01020304);
	EXPECT_EQ (streamerContent (little), std::string ("\x04\x03\x02\x01", 4));

	FMemoryStream big;
	big.setByteOrder (true);
	big.writeInt32 (0x01020304);
	big.writeUInt16 (0xA0B0);
	big.writeInt64 (0x0102030405060708);
	big.writeDouble (1.0);
	// The length is given because the bytes contain zeros: 4 + 2 + 8 + 8 make 22. The last eight
	// are 1.0 as an IEEE double, 0x3FF0000000000000.
	EXPECT_EQ (streamerContent (big), std::string ("\x01\x02\x03\x04\xA0\xB0\x01\x02\x03\x04\x05\x06\x07\x08"
	                                         "\x3F\xF0\x00\x00\x00\x00\x00\x00",
	                                         22));

	big.rewind ();
	int32 i = 0;
	uint16 u = 0;
	int64 l = 0;
	double d = 0;
	EXPECT_TRUE (big.readInt32 (i) && big.readUInt16 (u) && big.readInt64 (l) && big.readDouble (d));
	EXPECT_EQ (i, 0x01020304);
	EXPECT_EQ (u, 0xA0B0);
	EXPECT_EQ (l, 0x0102030405060708);
	EXPECT_EQ (d, 1.0);
}

TEST (FStreamer, BooleansAreSixteenBitWords)
{
	FMemoryStream out;
	out.writeBool (true);
	out.writeBool (false);
	EXPECT_EQ (streamerContent (out), std::string ("\x01\x00\x00\x00", 4));

	// The first word is 0x0200, true although its low byte is 0: the whole word decides, not one
	// byte of it.
	StreamOver in (std::string ("\x00\x02\x00\x00\x05", 5));
	bool value = false;
	EXPECT_TRUE (in.stream.readBool (value));
	EXPECT_TRUE (value);
	EXPECT_TRUE (in.stream.readBool (value));
	EXPECT_FALSE (value);
	value = true;
	EXPECT_FALSE (in.stream.readBool (value));  // one byte left
	EXPECT_FALSE (value);
}

TEST (FStreamer, FailedReadsLeaveZeroOrTheOneByteTargetUnchanged)
{
	// Three bytes cannot fill an int32: the read uses them up, fails and stores 0. The stream is
	// then at its end, so the reads after it get nothing at all.
	StreamOver in (std::string ("\x11\x22\x33", 3));
	int32 i = 77;
	EXPECT_FALSE (in.stream.readInt32 (i));
	EXPECT_EQ (i, 0);
	EXPECT_EQ (in.stream.tell (), 3);  // the bytes that arrived are consumed

	char8 c = 'x';
	EXPECT_FALSE (in.stream.readChar8 (c));
	EXPECT_EQ (c, 'x');
	float f = 2.5f;
	EXPECT_FALSE (in.stream.readFloat (f));
	EXPECT_EQ (f, 0.0f);
}

TEST (FStreamer, ArrayReadStopsAtTheFirstShortElement)
{
	StreamOver in (std::string ("\x01\x00\x02", 3));
	int16 values[2] = {9, 9};
	EXPECT_FALSE (in.stream.readInt16Array (values, 2));
	EXPECT_EQ (values[0], 1);
	EXPECT_EQ (values[1], 0);

	EXPECT_TRUE (in.stream.readInt16Array (values, 0));
	// A count of zero or less succeeds without touching the array, so the null pointer is harmless
	// here.
	EXPECT_TRUE (in.stream.writeDoubleArray (nullptr, -1));
}

TEST (FStreamer, ArraysRoundTripElementByElement)
{
	FMemoryStream stream;
	stream.setByteOrder (true);
	const uint32 out[3] = {1, 0xFFFFFFFF, 0x12345678};
	EXPECT_TRUE (stream.writeUInt32Array (out, 3));
	EXPECT_EQ (stream.getSize (), 12);
	stream.rewind ();
	uint32 in[3] = {};
	EXPECT_TRUE (stream.readUInt32Array (in, 3));
	EXPECT_EQ (memcmp (in, out, sizeof (out)), 0);
}

TEST (FStreamer, LongArraysKeepTheElementByElementResults)
{
	// Longer than one run of the machine's own byte order, and turned.
	for (bool bigEndian : {false, true})
	{
		std::vector<int64> out (10000);
		for (size_t i = 0; i < out.size (); i++)
			out[i] = static_cast<int64> (i) * -7919;
		FMemoryStream stream;
		stream.setByteOrder (bigEndian);
		EXPECT_TRUE (stream.writeInt64Array (out.data (), static_cast<int32> (out.size ())));
		EXPECT_EQ (stream.getSize (), 80000);
		// Element 1 fills bytes 8 to 15. Its lowest byte, 0x11, comes first in little-endian
		// order, at 8, and last in big-endian order, at 15.
		EXPECT_EQ (static_cast<uint8> (streamerContent (stream)[bigEndian ? 15 : 8]), 0x11);  // -7919 = ..FF E1 11
		stream.rewind ();
		std::vector<int64> in (out.size ());
		EXPECT_TRUE (stream.readInt64Array (in.data (), static_cast<int32> (in.size ())));
		EXPECT_EQ (in, out);
	}

	// A fixed block takes the elements that fit.
	uint8 block[20] = {};
	FMemoryStream fixed (block, sizeof (block));
	const double values[4] = {1.5, 2.5, 3.5, 4.5};
	// Twenty bytes hold two doubles and half a third. The half is not written, so the position
	// stops at 16 and the call fails.
	EXPECT_FALSE (fixed.writeDoubleArray (values, 4));
	double first = 0;
	memcpy (&first, block + 8, 8);
	EXPECT_EQ (first, 2.5);
	EXPECT_EQ (fixed.tell (), 16);

	// Reading: the elements that arrived, 0 for the short one, the rest untouched.
	memcpy (block + 16, "\x05\x00\x00\x00", 4);
	fixed.rewind ();
	int64 in[4] = {9, 9, 9, 9};
	// Two elements arrive whole. The third finds 4 of its 8 bytes, uses them up and becomes 0,
	// which leaves the position at 20.
	EXPECT_FALSE (fixed.readInt64Array (in, 4));
	EXPECT_EQ (in[2], 0);
	EXPECT_EQ (in[3], 9);
	EXPECT_EQ (fixed.tell (), 20);
}

TEST (FStreamer, NarrowStringsCarryTheirLengthAndTerminator)
{
	FMemoryStream stream;
	EXPECT_TRUE (stream.writeNarrowString ("ab"));
	EXPECT_TRUE (stream.writeNarrowString (nullptr));
	// The length counts the terminator, so "ab" is stored with 3, while a null text is a bare
	// length of 0: 4 + 3 + 4 make 11 bytes. The literal is split because a and b are hex digits
	// and would otherwise join the escape before them.
	EXPECT_EQ (streamerContent (stream), std::string ("\x03\x00\x00\x00" "ab\x00" "\x00\x00\x00\x00", 11));
	EXPECT_EQ (FStreamer::narrowStringSize ("ab"), 7);

	stream.rewind ();
	char8* text = stream.readNarrowString ();
	ASSERT_NE (text, nullptr);
	EXPECT_STREQ (text, "ab");
	// The text comes from malloc and belongs to the caller, who has to release it with free.
	free (text);
	EXPECT_EQ (stream.readNarrowString (), nullptr);  // the length 0
	EXPECT_EQ (stream.tell (), 11);
}

TEST (FStreamer, NarrowStringReadIsTerminatedAndRefusesAShortText)
{
	// A stored text without its 0 byte still comes back terminated.
	StreamOver whole (std::string ("\x02\x00\x00\x00" "ab", 6));
	char8* text = whole.stream.readNarrowString ();
	ASSERT_NE (text, nullptr);
	EXPECT_STREQ (text, "ab");
	free (text);

	// The block ends inside the text.
	StreamOver cut (std::string ("\x10\x00\x00\x00" "abc", 7));
	// The length promises 16 bytes and 3 follow, so no partial text is returned. Null also stands
	// for a stored length of 0, so the result alone does not tell the two apart.
	EXPECT_EQ (cut.stream.readNarrowString (), nullptr);

	StreamOver negative (std::string ("\xFF\xFF\xFF\xFF", 4));
	EXPECT_EQ (negative.stream.readNarrowString (), nullptr);
}

TEST (FStreamer, NarrowTextWritesTheBytesAndOptionallyTheTerminator)
{
	FMemoryStream stream;
	EXPECT_EQ (stream.writeNarrowText ("xy", false), 2);
	EXPECT_EQ (stream.writeNarrowText ("z", true), 2);
	EXPECT_EQ (streamerContent (stream), std::string ("xyz\x00", 4));
}

TEST (FStreamer, NarrowLineReading)
{
	struct Case
	{
		const char* input;
		// The size of the buffer with its terminator. With 4, the line gets "abc" and the 0; the d
		// has been read by then and is in neither the line nor the rest.
		int64 size;
		const char* line;
		const char* left;  // what stays on the stream
	};
	const Case cases[] = {
	    {"abcdef\n", 4, "abc", "ef\n"},  // the byte in the last place is lost
	    {"ab\r\ncd", 10, "ab", "cd"},    // CR LF both dropped
	    {"ab\ncd", 10, "ab\n", "cd"},    // a lone LF kept
	    {"ab", 10, "ab", ""},            // the end of the stream
	};
	for (const Case& c : cases)
	{
		StreamOver in (c.input);
		char8 buffer[16];
		memset (buffer, 'x', sizeof (buffer));
		EXPECT_EQ (in.stream.readNarrowLine (buffer, c.size), static_cast<int64> (strlen (c.line))) << c.input;
		EXPECT_STREQ (buffer, c.line) << c.input;
		char8 rest[16] = {};
		in.stream.readRaw (rest, sizeof (rest) - 1);
		EXPECT_STREQ (rest, c.left) << c.input;
	}

	StreamOver in ("ab");
	char8 untouched = 'q';
	EXPECT_EQ (in.stream.readNarrowLine (&untouched, 0), 0);
	EXPECT_EQ (untouched, 'q');
	EXPECT_EQ (in.stream.tell (), 0);
}

TEST (FStreamer, TextsGoAsAnsiOrAsUtf8BehindAMarker)
{
	FMemoryStream ascii;
	EXPECT_TRUE (ascii.writeText (u"abc"));
	EXPECT_EQ (streamerContent (ascii), std::string ("abc\x00", 4));

	FMemoryStream wide;
	EXPECT_TRUE (wide.writeText (u"a\u00E9\u20AC"));
	// Three bytes of marker, then 1, 2 and 3 bytes for the characters and the terminator make 10.
	// The marker is what tells readText to decode UTF-8.
	EXPECT_EQ (streamerContent (wide), std::string ("\xEF\xBB\xBF" "a\xC3\xA9\xE2\x82\xAC\x00", 10));

	wide.rewind ();
	char16 text[8];
	EXPECT_EQ (wide.readText (text, 8), 3);
	EXPECT_EQ (std::u16string (text), u"a\u00E9\u20AC");
	EXPECT_EQ (wide.tell (), 10);
}

TEST (FStreamer, TextReadingDecidesTheCodePageByTheMarker)
{
	char16 text[8];
	StreamOver marked (std::string ("\xEF\xBB\xBF" "a\x00", 5));
	EXPECT_EQ (marked.stream.readText (text, 8), 1);
	EXPECT_EQ (std::u16string (text), u"a");

	// EF BB without BF is ANSI text, read whole.
	StreamOver unmarked (std::string ("\xEF\xBB" "A\x00", 4));
	// The two bytes read while looking for the marker are not dropped: they come back as the first
	// two characters of the text.
	EXPECT_EQ (unmarked.stream.readText (text, 8), 3);
	EXPECT_EQ (std::u16string (text), u"\u00EF\u00BB" u"A");

	// The end of the stream ends the text; a long text is cut to fit.
	StreamOver unterminated ("abcdefgh");
	// Four units hold three characters and the terminator. The rest of the text is still read from
	// the stream, so a following value would be found in its place.
	EXPECT_EQ (unterminated.stream.readText (text, 4), 3);
	EXPECT_EQ (std::u16string (text), u"abc");
	EXPECT_EQ (unterminated.stream.tell (), 8);

	StreamOver empty ("");
	text[0] = u'z';
	EXPECT_EQ (empty.stream.readText (text, 8), 0);
	EXPECT_EQ (text[0], 0);
}

TEST (FStreamer, SkipAndPadStopAtTheFirstByteThatFails)
{
	StreamOver in ("abc");
	EXPECT_TRUE (in.stream.skip (0));
	EXPECT_TRUE (in.stream.skip (2));
	EXPECT_FALSE (in.stream.skip (2));
	EXPECT_EQ (in.stream.tell (), 3);

	FMemoryStream out;
	EXPECT_TRUE (out.pad (3));
	EXPECT_EQ (streamerContent (out), std::string (3, '\0'));

	char block[2] = {'x', 'y'};
	FMemoryStream fixed (block, 2);
	// Zeros go out one at a time, so both bytes of the block are overwritten before the third
	// fails.
	EXPECT_FALSE (fixed.pad (3));
	EXPECT_EQ (std::string (block, 2), std::string (2, '\0'));

	char small[2];
	FMemoryStream tooSmall (small, 2);
	EXPECT_FALSE (tooSmall.writeInt32 (1));
}

TEST (SizeBlock, CountsTheBytesOfItsSection)
{
	FMemoryStream stream;
	stream.setByteOrder (true);
	stream.writeByte (0xAA);
	SizeBlock writer (&stream);
	// Answers the 4 bytes of the size field, which endWrite fills in later. The size counts the
	// content alone, here 10, and endWrite returns to the end of the section, so the total is 1 +
	// 4 + 10 + 1 = 16.
	EXPECT_EQ (writer.beginWrite (), 4);
	stream.pad (10);
	EXPECT_EQ (writer.endWrite (), 10);
	stream.writeByte (0xBB);
	EXPECT_EQ (streamerContent (stream).substr (0, 5), std::string ("\xAA\x00\x00\x00\x0A", 5));
	EXPECT_EQ (stream.tell (), 16);

	stream.seek (1, FStreamer::kSeekSet);
	SizeBlock reader (&stream);
	EXPECT_EQ (reader.beginRead (), 10);
	stream.skip (3);
	// Three of the ten bytes are read, so this skips the other seven and lands on the 0xBB.
	// Readers can thus pass over content they do not know.
	reader.skipToEnd ();
	uint8 after = 0;
	EXPECT_TRUE (stream.readUChar8 (after));
	EXPECT_EQ (after, 0xBB);

	// Without a begin call there is no section, so both end calls must leave the stream as it is.
	SizeBlock unused (&stream);
	EXPECT_EQ (unused.endWrite (), 0);
	int64 before = stream.tell ();
	unused.skipToEnd ();
	EXPECT_EQ (stream.tell (), before);
}

TEST (IBStreamer, ReadsAndWritesThroughTheByteInterface)
{
	FMemoryStream stream;
	IByteStream* bytes = &stream;
	IBStreamer streamer (bytes, 1);
	EXPECT_TRUE (streamer.writeInt32 (0x01020304));
	EXPECT_EQ (streamerContent (stream), std::string ("\x01\x02\x03\x04", 4));
	EXPECT_EQ (streamer.tell (), 4);
	EXPECT_EQ (streamer.seek (1, FStreamer::kSeekSet), 1);
	int16 value = 0;
	EXPECT_TRUE (streamer.readInt16 (value));
	EXPECT_EQ (value, 0x0203);
	EXPECT_EQ (streamer.seek (-5, FStreamer::kSeekSet), -5);  // the interface passes a failed seek on
	EXPECT_EQ (stream.getRefCount (), 1);                       // neither retained nor released
}

} // namespace
