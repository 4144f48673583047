// The memory stream in an attribute tree: its content as the byte block "Data".

#include "base/fattributes.h"
#include "base/fattrxml.h"
#include "base/fmemorystream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Tree = TRefHolder<FAttributes>;

// A stream without a block gives an empty vector, which keeps pointer arithmetic away from null.
std::vector<uint8> attrStreamContent (const FMemoryStream& stream)
{
	const uint8* data = static_cast<const uint8*> (stream.getData ());
	return data ? std::vector<uint8> (data, data + stream.getSize ()) : std::vector<uint8> ();
}

// Writes at the current position, so a stream that stands at its end has the bytes appended.
void attrStreamFill (FMemoryStream& stream, const std::vector<uint8>& bytes)
{
	int32 written = 0;
	stream.write (bytes.data (), static_cast<int32> (bytes.size ()), &written);
}

} // namespace

TEST (FMemoryStreamAttributes, TheContentIsTheByteBlockData)
{
	std::vector<uint8> bytes (300);
	// 7 and 256 have no common factor, so the first 256 entries contain each byte value once; i =
	// 37 gives 259, stored as 3.
	for (size_t i = 0; i < bytes.size (); i++)
		bytes[i] = static_cast<uint8> (i * 7);
	TRefHolder<FMemoryStream> source (new FMemoryStream, false);
	attrStreamFill (*source, bytes);
	Tree tree (new FAttributes, false);
	// The tree takes no copy of the bytes, so the stream must live on and keep its block unchanged
	// while the value is in use.
	ASSERT_TRUE (source->storeAttributes (tree));
	ASSERT_EQ (tree->getBinarySize ("Data"), 300u);
	// The value refers to the stream's own block.
	EXPECT_EQ (tree->getBinaryData ("Data"), source->getData ());

	TRefHolder<FMemoryStream> back (new FMemoryStream, false);
	// The old content is longer than the 300 bytes to come, so a restore that merely overwrote it
	// would leave a tail.
	attrStreamFill (*back, std::vector<uint8> (1000, 0xEE));
	ASSERT_TRUE (back->restoreAttributes (tree));
	EXPECT_EQ (attrStreamContent (*back), bytes);
	EXPECT_EQ (back->tell (), 0);
	EXPECT_NE (back->getData (), source->getData ());
}

TEST (FMemoryStreamAttributes, NoDataEmptiesTheStream)
{
	Tree tree (new FAttributes, false);
	FMemoryStream empty;
	ASSERT_TRUE (empty.storeAttributes (tree));
	EXPECT_EQ (tree->getBinarySize ("Data"), 0u);

	FMemoryStream back;
	attrStreamFill (back, {1, 2, 3});
	ASSERT_TRUE (back.restoreAttributes (tree));
	EXPECT_EQ (back.getSize (), 0);
	// Filled again, so that the next check sees the restore empty the stream and not a leftover of
	// the last one.
	attrStreamFill (back, {1, 2, 3});
	tree->remove ("Data");
	ASSERT_TRUE (back.restoreAttributes (tree));
	EXPECT_EQ (back.getSize (), 0);
	// "Data" that holds no byte block counts as none.
	tree->setInt64 ("Data", 5);
	ASSERT_TRUE (back.restoreAttributes (tree));
	EXPECT_EQ (back.getSize (), 0);
	EXPECT_FALSE (back.storeAttributes (nullptr));
	EXPECT_FALSE (back.restoreAttributes (nullptr));
}

TEST (FMemoryStreamAttributes, ASizeThatCannotBeHadFailsTheRestore)
{
	uint8 bytes[64] = {9};
	Tree tree (new FAttributes, false);
	ASSERT_EQ (tree->setBinary ("Data", bytes, sizeof (bytes), true), 0);
	FMemoryStream back;
	// One failure suffices because the stream has no block yet. The second restore works on the
	// same stream, so the failure must not stick.
	MemoryStreamTesting::failNextAllocations (1);
	EXPECT_FALSE (back.restoreAttributes (tree));
	MemoryStreamTesting::failNextAllocations (0);
	ASSERT_TRUE (back.restoreAttributes (tree));
	EXPECT_EQ (back.getSize (), 64);
	EXPECT_EQ (static_cast<uint8*> (back.getData ())[0], 9);
}

TEST (FMemoryStreamAttributes, TheBlockSurvivesTheXmlText)
{
	std::vector<uint8> bytes = {0, 1, 2, 0xFF, 0x80, 0x3C, 0x26};
	FMemoryStream source;
	attrStreamFill (source, bytes);
	Tree tree (new FAttributes, false);
	ASSERT_TRUE (source.storeAttributes (tree));

	TRefHolder<FMemoryStream> text (new FMemoryStream, false);
	{
		FAttrXmlContext writer (text, true);
		ASSERT_TRUE (writeAttributesXml (writer, "Stream", tree));
	}
	// Writing leaves the position behind the text, so it has to go back before the reader starts.
	text->rewind ();
	Tree back (new FAttributes, false);
	FAttrXmlContext reader (text, false);
	ASSERT_TRUE (reader.read ("Stream", back));
	FMemoryStream restored;
	ASSERT_TRUE (restored.restoreAttributes (back));
	EXPECT_EQ (attrStreamContent (restored), bytes);
}
