/*
 * Tests a string object that holds either narrow or wide text, and checks that each operation
 * keeps, converts or ignores that width as expected. The helpers at the top build expected byte
 * sequences and read raw contents back, so a stored form is compared byte by byte and not only
 * through a matching reader. Writing, reading and archiving share one stream whose position
 * matters: what was written is read only after a rewind. Objects come with one reference, which a
 * holder takes over and releases at the end of its scope.
 */
#include "collect/cmstring.h"

#include "collect/cmarchive.h"
#include "collect/cmlinkedlist.h"
#include "collect/containervalue.h"

#include "base/fclassregistry.h"
#include "base/fmemorystream.h"
#include "base/ftaggedvalue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8>;

// The false tells the base not to add a reference: the one that comes with new is taken over. The
// reference counts checked further down (2 while an interface is held, 1 afterwards) rely on this.
struct StringHolder: TRefHolder<CmString>
{
	explicit StringHolder (CmString* string) : TRefHolder<CmString> (string, false) {}
};

struct StreamHolder: TRefHolder<FMemoryStream>
{
	StreamHolder () : TRefHolder<FMemoryStream> (new FMemoryStream, false) {}
	// Writing leaves the position behind the last byte, so without the rewind a read would start
	// at the end and find nothing.
	explicit StreamHolder (const Bytes& bytes) : StreamHolder ()
	{
		get ()->writeRaw (bytes.data (), static_cast<int64> (bytes.size ()));
		get ()->rewind ();
	}
};

// Copies from the start of the buffer up to its size, wherever the stream position stands, so it
// works right after writing.
Bytes contentOf (FMemoryStream* stream)
{
	const uint8* data = static_cast<const uint8*> (stream->getData ());
	return Bytes (data, data + stream->getSize ());
}

Bytes writtenForm (const ConstString& text)
{
	StreamHolder stream;
	// An EXPECT and not an ASSERT, because the fatal Google Test macros can't be used in a
	// function that returns a value.
	EXPECT_TRUE (CmString::writeString (text, *stream.get ()));
	return contentOf (stream.get ());
}

// The little-endian int32 count followed by the bytes.
Bytes stored (int32 count, const Bytes& bytes)
{
	Bytes form;
	// Lowest byte first: a count of 7 gives 07 00 00 00. The cast to unsigned keeps negative
	// counts well defined: -5 gives FB FF FF FF.
	for (int32 shift = 0; shift < 32; shift += 8)
		form.push_back (static_cast<uint8> (static_cast<uint32> (count) >> shift));
	for (uint8 b : bytes)
		form.push_back (b);
	return form;
}

// Gives an empty result for narrow text, so comparing with a non-empty expectation also fails when
// the width is wrong.
std::u16string wideOf (const ConstString& text)
{
	return text.isWideString () ? std::u16string (static_cast<const char16*> (text.rawBuffer ()), text.length ())
	                            : std::u16string ();
}

// The counterpart of wideOf. The null test is needed because an empty text can have no buffer at
// all, and std::string must not be built from a null pointer.
std::string narrowOf (const ConstString& text)
{
	return text.isWideString () || !text.rawBuffer ()
	           ? std::string ()
	           : std::string (static_cast<const char8*> (text.rawBuffer ()), text.length ());
}

TEST (CmString, WritesNarrowAndWideTextsByteForByte)
{
	// The count includes the closing zero byte: three letters and the zero make 4. An empty or
	// null text has no zero byte either, just a count of 0.
	EXPECT_EQ (writtenForm (String ("abc")), stored (4, {0x61, 0x62, 0x63, 0x00}));
	EXPECT_EQ (writtenForm (String ("")), stored (0, {}));
	EXPECT_EQ (writtenForm (String (u"")), stored (0, {}));
	EXPECT_EQ (writtenForm (ConstString (static_cast<const char8*> (nullptr))), stored (0, {}));
	// Wide text is marked by EF BB BF behind the zero byte, and the marker is counted: 3 + 1 + 3 =
	// 7. In the next case the two characters take 2 and 3 bytes, so the count is 5 + 1 + 3 = 9.
	EXPECT_EQ (writtenForm (String (u"abc")), stored (7, {0x61, 0x62, 0x63, 0x00, 0xEF, 0xBB, 0xBF}));
	// Beyond ASCII the wide text goes out as UTF-8.
	EXPECT_EQ (writtenForm (String (u"\u00e9\u20ac")),
	           stored (9, {0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0x00, 0xEF, 0xBB, 0xBF}));
}

TEST (CmString, WritingAWideTextLeavesItWide)
{
	String text (u"abc");
	// Only the effect on the source matters here, so the returned bytes are dropped. The
	// conversion to UTF-8 must not happen in the caller's text.
	writtenForm (text);
	EXPECT_TRUE (text.isWideString ());
	EXPECT_EQ (wideOf (text), u"abc");
}

TEST (CmString, StoredTextsReadBackInTheirWidth)
{
	for (const String& original : {String ("abc"), String (u"abc"), String (u"\u00e9t\u00e9 \u20ac"), String ("x")})
	{
		StreamHolder stream;
		ASSERT_TRUE (CmString::writeString (original, *stream.get ()));
		stream->rewind ();
		String text;
		ASSERT_TRUE (CmString::readString (text, *stream.get ()));
		EXPECT_EQ (text.isWideString (), original.isWideString ());
		EXPECT_EQ (text.length (), original.length ());
		EXPECT_EQ (text.compare (original), 0);
		// A reader that left the zero byte or the marker behind would still give the right text,
		// but would put the next value in the stream out of step.
		EXPECT_EQ (stream->tell (), stream->getSize ()) << "the whole form is consumed";
	}
}

// The writer puts the marker behind the text and closes with a zero byte, but the reader must also
// accept a marker in front and a missing zero. The marker alone decides the width, and neither it
// nor the zero becomes part of the text: count 6 with the marker in front is 3 + 2 + 1 and reads
// as "ab".
TEST (CmString, ReadsTheMarkerFormsAndTextsWithoutZeroByte)
{
	struct Case
	{
		const char* name;
		Bytes form;
		bool wide;
		const char* text;
	};
	const Case cases[] = {
		{"marker in front", stored (6, {0xEF, 0xBB, 0xBF, 0x61, 0x62, 0x00}), true, "ab"},
		{"marker in front, no 0", stored (5, {0xEF, 0xBB, 0xBF, 0x61, 0x62}), true, "ab"},
		{"marker behind, no 0", stored (6, {0x61, 0x62, 0x63, 0xEF, 0xBB, 0xBF}), true, "abc"},
		{"marker alone", stored (3, {0xEF, 0xBB, 0xBF}), true, ""},
		{"narrow without 0", stored (3, {0x61, 0x62, 0x63}), false, "abc"},
		{"narrow 0 alone", stored (1, {0x00}), false, ""},
	};
	for (const Case& c : cases)
	{
		StreamHolder stream (c.form);
		// Starts with other content, so that the cases expecting an empty text prove that the old
		// one was replaced.
		String text ("old");
		EXPECT_TRUE (CmString::readString (text, *stream.get ())) << c.name;
		EXPECT_EQ (text.isWideString (), c.wide) << c.name;
		EXPECT_EQ (text.compare (ConstString (c.text)), 0) << c.name;
	}
}

TEST (CmString, AnEmptyOrNegativeCountReadsAnEmptyText)
{
	for (int32 count : {0, -5})
	{
		// The extra byte 0x61 must stay unread. Only the four bytes of the count are consumed, and
		// the read counts as a success.
		StreamHolder stream (stored (count, {0x61}));
		String text ("old");
		EXPECT_TRUE (CmString::readString (text, *stream.get ()));
		EXPECT_TRUE (text.isEmpty ());
		EXPECT_EQ (text.rawBuffer (), nullptr);
		EXPECT_EQ (stream->tell (), 4);
	}
}

TEST (CmString, CountsUpTo50000AreReadAndLargerOnesSkipped)
{
	// The limit applies to the stored count, zero byte included, so the longest text here has
	// 49999 characters.
	Bytes body (50000, 'x');
	body.back () = 0;
	{
		StreamHolder stream (stored (50000, body));
		String text;
		EXPECT_TRUE (CmString::readString (text, *stream.get ()));
		EXPECT_EQ (text.length (), 49999);
	}
	// One byte more: the text is skipped whole, so that what follows reads.
	body.push_back (0);
	// Two forms follow each other: 4 + 50001 bytes that are refused and then a normal "abc". The
	// refused read must leave the text alone and stop at position 50005, where the second count
	// begins.
	Bytes form = stored (50001, body);
	Bytes after = stored (4, {0x61, 0x62, 0x63, 0x00});
	for (uint8 b : after)
		form.push_back (b);
	StreamHolder stream (form);
	String text ("kept");
	EXPECT_FALSE (CmString::readString (text, *stream.get ()));
	EXPECT_EQ (narrowOf (text), "kept");
	EXPECT_EQ (stream->tell (), 4 + 50001);
	EXPECT_TRUE (CmString::readString (text, *stream.get ()));
	EXPECT_EQ (narrowOf (text), "abc");
}

TEST (CmString, ShortOrMissingDataFailsTheRead)
{
	{
		// The count promises 10 bytes and two follow. In the second block even the count is cut
		// short after two of its four bytes, and there the old text must survive.
		StreamHolder stream (stored (10, {0x61, 0x62}));
		String text;
		EXPECT_FALSE (CmString::readString (text, *stream.get ()));
	}
	{
		StreamHolder stream (Bytes {0x01, 0x00});
		String text ("kept");
		EXPECT_FALSE (CmString::readString (text, *stream.get ()));
		EXPECT_EQ (narrowOf (text), "kept");
	}
}

TEST (CmString, EqualityAndOrderFollowTheTextExactly)
{
	StringHolder a (new CmString ("a"));
	StringHolder upperA (new CmString ("A"));
	StringHolder otherA (new CmString (u"a"));
	StringHolder b (new CmString ("b"));
	EXPECT_TRUE (a->isEqual (otherA));
	EXPECT_TRUE (otherA->isEqual (a));
	EXPECT_FALSE (a->isEqual (upperA));
	EXPECT_FALSE (a->isEqual (nullptr));
	EXPECT_EQ (a->compare (otherA), 0);
	EXPECT_LT (a->compare (b), 0);
	EXPECT_GT (b->compare (a), 0);
	// The same pair differs under isEqual and is equal here: the case rule is chosen by the
	// argument, and isEqual uses the strict one.
	EXPECT_EQ (a->compareText (ConstString ("A"), kCaseInsensitive), 0);
	EXPECT_NE (a->compareText (ConstString ("A"), kCaseSensitive), 0);
}

// Narrow and wide objects with the same text must be interchangeable, also beyond ASCII: the
// narrow byte E9 equals the wide character U+00E9, and differs from E8 in either width.
TEST (CmString, EqualityIsTheCaseSensitiveCompareInEitherWidth)
{
	struct Case
	{
		const char* narrowA;
		const char16_t* wideA;
		const char* narrowB;
		const char16_t* wideB;
		bool equal;
	};
	// Each pair is compared narrow with narrow, wide with wide and across.
	const Case cases[] = {
	    {"", u"", "", u"", true},
	    {"", u"", "a", u"a", false},
	    {"ab", u"ab", "abc", u"abc", false},
	    {"abc", u"abc", "abd", u"abd", false},
	    {"track-17-3", u"track-17-3", "track-17-3", u"track-17-3", true},
	    {"Key", u"Key", "key", u"key", false},
	    {"caf\xE9", u"caf\u00E9", "caf\xE9", u"caf\u00E9", true},
	    {"caf\xE9", u"caf\u00E9", "caf\xE8", u"caf\u00E8", false},
	};
	for (const Case& c : cases)
	{
		StringHolder narrowA (new CmString (c.narrowA));
		StringHolder wideA (new CmString (c.wideA));
		StringHolder narrowB (new CmString (c.narrowB));
		StringHolder wideB (new CmString (c.wideB));
		// Runs the four width combinations of a pair, in both directions, and ties isEqual to
		// compare giving 0. If the two disagreed, sorting and searching would treat the same
		// objects differently.
		for (CmString* a : {narrowA.get (), wideA.get ()})
			for (CmString* b : {narrowB.get (), wideB.get ()})
			{
				EXPECT_EQ (a->isEqual (b), c.equal) << c.narrowA << " / " << c.narrowB;
				EXPECT_EQ (b->isEqual (a), c.equal) << c.narrowB << " / " << c.narrowA;
				EXPECT_EQ (a->isEqual (b), a->compare (b) == 0) << c.narrowA << " / " << c.narrowB;
			}
	}
}

TEST (CmString, AnObjectThatIsNoStringIsComparedByIdentityAndAddress)
{
	StringHolder text (new CmString ("a"));
	TRefHolder<CmObject> plain (new CmObject, false);
	EXPECT_FALSE (text->isEqual (plain));
	int32 order = text->compare (plain);
	EXPECT_NE (order, 0);
	// With an object of another kind the order comes from the two addresses, so it is never 0 for
	// two different objects. The pointers are compared as integers because < on unrelated pointers
	// has no specified result.
	EXPECT_EQ (order, reinterpret_cast<uintptr_t> (text.get ()) > reinterpret_cast<uintptr_t> (plain.get ()) ? 1 : -1);
	EXPECT_EQ (text->compare (text), 0);
}

// Since isEqual ignores the width, the hash must ignore it too, or a lookup with a wide key would
// miss an equal narrow one. The result is a bucket index below the given size, so size 1 leaves
// only 0.
TEST (CmString, NarrowAndWideAsciiTextsHashAlike)
{
	for (const char* ascii : {"", "a", "hello world", "Key Commands"})
	{
		StringHolder narrow (new CmString (ascii));
		String wideText (ascii);
		wideText.makeWide ();
		StringHolder wide (new CmString (wideText));
		// Makes sure that the comparison really crosses widths, also for the empty text.
		ASSERT_TRUE (wide->isWideString ());
		for (uint32 size : {1u, 10u, 50u, 1000u})
		{
			EXPECT_EQ (narrow->hash (size), wide->hash (size)) << ascii;
			EXPECT_LT (narrow->hash (size), size);
		}
		EXPECT_FALSE (narrow->isWideString ()) << "hashing converts nothing";
	}
}

TEST (CmString, ConstructorsKeepTheWidthOfTheirSource)
{
	StringHolder wide (new CmString (u"abcdef"));
	// The number limits the length: three of the six characters are copied, and the width follows
	// the source.
	StringHolder firstThree (new CmString (wide->getString (), 3));
	EXPECT_TRUE (firstThree->isWideString ());
	EXPECT_EQ (wideOf (*firstThree), u"abc");

	// The cast picks the constructor that takes a pointer to another string. Given null, the same
	// constructor makes an empty text.
	StringHolder copy (new CmString (static_cast<const CmString*> (wide)));
	EXPECT_EQ (wideOf (*copy), u"abcdef");
	StringHolder fromNull (new CmString (static_cast<const CmString*> (nullptr)));
	EXPECT_TRUE (fromNull->isEmpty ());

	StringHolder narrowPart (new CmString ("abcdef", 2, false));
	EXPECT_EQ (narrowOf (*narrowPart), "ab");

	TaggedValue number;
	// A number in a tagged value is turned into its decimal text, 42 into "42".
	number.assign (static_cast<int64> (42));
	StringHolder fromValue (new CmString (number));
	EXPECT_EQ (fromValue->compareText (ConstString ("42"), kCaseSensitive), 0);

	StringHolder cloned (static_cast<CmString*> (wide->clone ()));
	EXPECT_STREQ (cloned->className (), "CmString");
	EXPECT_TRUE (cloned->isWideString ());
	EXPECT_TRUE (cloned->isEqual (wide));
}

TEST (CmString, OffersTheTextInterfaces)
{
	StringHolder text (new CmString);
	IString* asString = nullptr;
	ASSERT_EQ (text->queryInterface (IString::iid, reinterpret_cast<void**> (&asString)), kResultOk);
	// A successful query adds a reference that the caller must release. The count is back at 1 at
	// the end only because both interface pointers are released.
	EXPECT_EQ (text->getRefCount (), 2);
	asString->setText16 (u"wide");
	EXPECT_TRUE (asString->isWideString ());
	EXPECT_STREQ (asString->getText8 (), "wide");
	EXPECT_FALSE (asString->isWideString ()) << "getText8 converts in place";
	// take gets the buffer itself and the test never frees it, so it is allocated with malloc and
	// not on the stack. The true says that it holds wide characters.
	char16* buffer = static_cast<char16*> (malloc (3 * sizeof (char16)));
	buffer[0] = u'o';
	buffer[1] = u'k';
	buffer[2] = 0;
	asString->take (buffer, true);
	EXPECT_EQ (wideOf (*text), u"ok");
	asString->release ();

	IStringResult* result = nullptr;
	ASSERT_EQ (text->queryInterface (IStringResult::iid, reinterpret_cast<void**> (&result)), kResultOk);
	result->setText ("narrow");
	EXPECT_EQ (narrowOf (*text), "narrow");
	result->release ();
	EXPECT_EQ (text->getRefCount (), 1);

	// The way back from an interface pointer must end at the same object. Below, isKindOf with
	// true accepts a base class name, while isA wants the exact class.
	EXPECT_EQ (castToCmObject (static_cast<IString*> (text.get ())), text.get ());
	EXPECT_TRUE (text->isKindOf ("CmObject", true));
	EXPECT_FALSE (text->isA ("CmObject"));
}

TEST (CmString, SurvivesAnArchiveInEitherWidth)
{
	for (CmString* original : {new CmString ("narrow"), new CmString (u"wid\u00e9")})
	{
		StringHolder holder (original);
		TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
		{
			// The inner scope ends the writing archive before the stream is rewound and a second
			// archive reads from it.
			CmOffsetArchive archive (stream, true, nullptr);
			EXPECT_TRUE (archive.writeObject (original));
		}
		stream->rewind ();
		CmOffsetArchive archive (stream, false, nullptr);
		StringHolder read (static_cast<CmString*> (archive.readObject ("CmString")));
		ASSERT_NE (read.get (), nullptr);
		EXPECT_EQ (archive.getError (), 0);
		EXPECT_TRUE (read->isEqual (original));
		EXPECT_EQ (read->isWideString (), original->isWideString ());
	}
}

// Lists the pieces as narrow strings, so one expectation serves both widths. The narrowing works
// on a copy, which leaves the pieces wide for the check made later. The caller owns the iterator
// and deletes it.
std::vector<std::string> piecesOf (const CmContainer& container)
{
	std::vector<std::string> pieces;
	CmIterator* iterator = container.newIterator ();
	while (!iterator->done ())
	{
		CmString* piece = static_cast<CmString*> (iterator->next ());
		String narrow (piece->getString ());
		narrow.makeNarrow ();
		pieces.push_back (narrow.text8 ());
	}
	delete iterator;
	return pieces;
}

TEST (CmString, SplitDropsEmptyPiecesButKeepsAnEmptyLastOneUnlessAsked)
{
	struct Case
	{
		const char* text;
		bool trim;
		bool dropEmptyLast;
		std::vector<std::string> pieces;
	};
	// Trimming comes before the test for emptiness: in "a, ,b, " the middle blank becomes empty
	// and is dropped, and the last becomes empty and is kept unless dropEmptyLast is set. By the
	// same rule "" has one piece, an empty last one.
	const Case cases[] = {
		{"a,,b,", false, false, {"a", "b", ""}},
		{"a,,b,", false, true, {"a", "b"}},
		{" a , b ", true, false, {"a", "b"}},
		{" a , b ", false, false, {" a ", " b "}},
		{"a, ,b, ", true, false, {"a", "b", ""}},
		{"a, ,b, ", true, true, {"a", "b"}},
		{"", false, false, {""}},
		{"", false, true, {}},
		{",,", false, true, {}},
		{"solo", false, true, {"solo"}},
	};
	for (const Case& c : cases)
	{
		CmLinkedList narrowTarget;
		EXPECT_EQ (CmString::splitString8 (c.text, &narrowTarget, ',', c.trim, c.dropEmptyLast),
		           static_cast<int32> (c.pieces.size ()));
		// The test releases no piece itself; the list's ownership reads 1 after the split.
		EXPECT_EQ (narrowTarget.ownership, 1);
		EXPECT_EQ (piecesOf (narrowTarget), c.pieces) << c.text;

		String wideText (c.text);
		wideText.makeWide ();
		CmLinkedList wideTarget;
		EXPECT_EQ (CmString::splitString16 (wideText.text16 (), &wideTarget, u',', c.trim, c.dropEmptyLast),
		           static_cast<int32> (c.pieces.size ()));
		EXPECT_EQ (piecesOf (wideTarget), c.pieces) << c.text;
		// Some cases leave the list empty, and then there is no first piece to look at.
		if (!wideTarget.isEmpty ())
		{
			EXPECT_TRUE (static_cast<CmString*> (wideTarget.at (0))->isWideString ());
		}
	}
	EXPECT_EQ (CmString::splitString8 ("a,b", nullptr, ',', false, false), 0);
}

TEST (CmString, SplitAppendsToWhatTheTargetHolds)
{
	CmLinkedList target;
	CmString::splitString8 ("a,b", &target, ',', false, false);
	// The result counts what the target holds afterwards, not what was added: two pieces from
	// before and one new make 3.
	EXPECT_EQ (CmString::splitString8 ("c", &target, ',', false, false), 3);
	EXPECT_EQ (piecesOf (target), (std::vector<std::string> {"a", "b", "c"}));
}

TEST (CmString, IsCreatedByName)
{
	// The create function hands out an object with one reference, which the test must release. A
	// string made this way is empty and already wide.
	FUnknown* created = CmString::metaClass.getCreateFunction () ();
	CmObject* object = castToCmObject (created);
	ASSERT_NE (object, nullptr);
	EXPECT_STREQ (object->className (), "CmString");
	EXPECT_TRUE (static_cast<CmString*> (object)->isEmpty ());
	EXPECT_TRUE (static_cast<CmString*> (object)->isWideString ());
	object->release ();
}

} // namespace
