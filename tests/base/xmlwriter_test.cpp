// The XML writer's lines, indentation and escaping, written into memory streams.

#include "base/fbuffer.h"
#include "base/fclassregistry.h"
#include "base/fmemorystream.h"
#include "base/xmlreader.h"
#include "base/xmlwriter.h"
#include "collect/cmarray.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string writtenContent (FMemoryStream& stream)
{
	// Takes the size from the stream, as the data carries no terminator to rely on.
	return std::string (static_cast<const char*> (stream.getData ()), static_cast<size_t> (stream.getSize ()));
}

std::string escaped (const char8* text, bool basic)
{
	Buffer out;
	// A failed escape is reported from here and counts against the calling test.
	EXPECT_TRUE (escapeXmlText (out, text, basic));
	return std::string (static_cast<const char*> (out.getData ()), out.getUsedSize ());
}

// An owning list of one attribute.
struct OneAttribute
{
	CmArray list {0, 10};
	OneAttribute (const char8* name, const char8* value)
	{
		// In mode 1 the list owns the attribute added next and drops it when the list goes, so no
		// test releases it.
		list.ownership = 1;
		list.add (new FXmlAttribute (name, value));
	}
};

TEST (EscapeXmlText, BasicAndFullEscaping)
{
	// Basic escaping replaces "<", "&" and the double quote, and leaves the apostrophe alone.
	EXPECT_EQ (escaped ("x < y and & z \"q\" 'a'", true), "x &lt; y and &amp; z &quot;q&quot; 'a'");
	// Full escaping also names line breaks and several signs. A byte above the ASCII range becomes
	// a named entity or a lower-case hex reference, as the next checks show.
	EXPECT_EQ (escaped ("a\nb\rc$d^e`", false), "a&nl;b&cr;c&dollar;d&circ;e&grave;");
	EXPECT_EQ (escaped ("caf\xE9", false), "caf&#xe9;");
	EXPECT_EQ (escaped ("caf\xE9", true), "caf\xE9");
	EXPECT_EQ (escaped ("\xA0", false), "&nbsp;");
	EXPECT_EQ (escaped ("", true), "");
	Buffer out;
	// Null is refused, while the empty text above succeeds and gives an empty result.
	EXPECT_FALSE (escapeXmlText (out, nullptr, true));
}

TEST (EscapeXmlText, WideTextBecomesEscapedUtf8)
{
	Buffer out;
	// The accented letter becomes two bytes and the euro sign three. The "<" is escaped, the
	// apostrophe is not.
	EXPECT_TRUE (escapeXmlTextWide (out, u"\u00e9<'\u20ac"));
	EXPECT_EQ (std::string (static_cast<const char*> (out.getData ()), out.getUsedSize ()),
	           "\xC3\xA9&lt;'\xE2\x82\xAC");
	EXPECT_FALSE (escapeXmlTextWide (out, nullptr));
}

TEST (FXmlWriter, EscapesValuesOnlyWhenAsked)
{
	// With false the holder takes over the creating reference instead of adding one, so the stream
	// ends with the holder.
	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	{
		FXmlWriter writer (stream, FXmlWriter::kEscapeValues);
		// The line break in the value shows that attribute values get the full escaping, not just
		// the basic one.
		OneAttribute b ("b", "x < y and & z\n");
		EXPECT_TRUE (writer.startElement ("a", &b.list, true));
	}
	EXPECT_EQ (writtenContent (*stream), "<a b=\"x &lt; y and &amp; z&nl;\"/>\r\n");

	TRefHolder<FMemoryStream> plain (new FMemoryStream, false);
	FXmlWriter writer (plain, 0);
	OneAttribute b ("b", "x < y");
	EXPECT_TRUE (writer.startElement ("a", &b.list, true));
	// The writer is still alive here, so the line must be in the stream as soon as startElement
	// returns.
	EXPECT_EQ (writtenContent (*plain), "<a b=\"x < y\"/>\r\n");
}

TEST (FXmlWriter, LeavesOutEmptyValuesOnlyWhenAsked)
{
	for (uint32 options : {0u, uint32 (FXmlWriter::kSkipEmptyValues)})
	{
		TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
		FXmlWriter writer (stream, options);
		OneAttribute b ("b", "");
		writer.startElement ("a", &b.list, true);
		EXPECT_EQ (writtenContent (*stream), options ? "<a/>\r\n" : "<a b=\"\"/>\r\n");
	}
}

TEST (FXmlWriter, IndentsByOpenElementsAndChecksEndTags)
{
	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	FXmlWriter writer (stream, 0);
	EXPECT_TRUE (writer.startElement ("a", nullptr, false));
	EXPECT_TRUE (writer.startElement ("b", nullptr, false));
	// Only the innermost open element can be closed. That is b at this point, and the refusal
	// leaves it open for the calls below.
	EXPECT_EQ (writer.endElement ("a"), kResultFalse);  // not the innermost: nothing written
	// Eight characters with an empty line in the middle. Each line with text gets its own
	// indentation and the empty one is dropped.
	EXPECT_EQ (writer.characters ("one\n\ntwo", 8), kResultOk);
	EXPECT_EQ (writer.characters ("x", 0), kResultFalse);
	// An empty element is closed at once and adds no depth, so the comment below is indented like
	// <c/>.
	EXPECT_TRUE (writer.startElement ("c", nullptr, true));
	// A comment of blanks succeeds but writes nothing. The next one is trimmed and gets one space
	// on either side.
	EXPECT_TRUE (writer.writeComment ("   "));
	EXPECT_TRUE (writer.writeComment ("  note "));
	EXPECT_EQ (writer.endElement ("b"), kResultOk);
	EXPECT_EQ (writer.endElement ("a"), kResultOk);
	// No element is open any more, so there is nothing to close.
	EXPECT_EQ (writer.endElement ("a"), kResultFalse);
	EXPECT_EQ (writtenContent (*stream),
	           "<a>\r\n"
	           "\t<b>\r\n"
	           "\t\tone\r\n"
	           "\t\ttwo\r\n"
	           "\t\t<c/>\r\n"
	           "\t\t<!-- note -->\r\n"
	           "\t</b>\r\n"
	           "</a>\r\n");
}

TEST (FXmlWriter, ReportsAFailedWrite)
{
	char8 block[8];
	// The stream works on the caller's 8 bytes and cannot grow. The line needs 22 characters and a
	// line end, so the write fails and startElement passes that on.
	TRefHolder<FMemoryStream> small (new FMemoryStream (block, sizeof (block)), false);
	FXmlWriter writer (small, 0);
	EXPECT_FALSE (writer.startElement ("a-long-element-name", nullptr, true));

	FXmlWriter streamless (nullptr, 0);
	EXPECT_FALSE (streamless.startElement ("a", nullptr, true));
}

TEST (FXmlWriter, CreatedByClassIdThroughItsInterface)
{
	// The caller owns the new object and releases it at the end of the test.
	FUnknown* made = ClassFactory::instance ()->createInstanceByID (IXmlWriter::iid);
	ASSERT_NE (made, nullptr);
	IXmlWriter* writer = static_cast<IXmlWriter*> (made);
	// Room for 32 hex digits and the terminating zero.
	char8 text[33];
	IXmlWriter::iid.toString (text);
	EXPECT_STREQ (text, "B17ED555CA824F33AF3AE93C6B7260B7");

	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	EXPECT_EQ (writer->setStream (static_cast<FObject*> (stream.get ())), kResultOk);
	const char8* names[] = {"b"};
	const char8* values[] = {"1&2"};
	// The "&" comes out escaped although no option was set, so a writer made by the factory
	// escapes values from the start.
	EXPECT_EQ (writer->startElement ("a", 1, names, values, false), kResultOk);
	EXPECT_EQ (writer->characters ("t", 1), kResultOk);
	EXPECT_EQ (writer->endElement ("a"), kResultOk);
	EXPECT_EQ (writtenContent (*stream), "<a b=\"1&amp;2\">\r\n\tt\r\n</a>\r\n");

	// Something that is not a stream leaves the writer without one.
	TRefHolder<CmArray> notAStream (new CmArray, false);
	// The call succeeds but replaces the earlier stream with none, which shows only when the next
	// write returns false.
	EXPECT_EQ (writer->setStream (static_cast<FObject*> (notAStream.get ())), kResultOk);
	EXPECT_EQ (writer->startElement ("a", 0, nullptr, nullptr, true), kResultFalse);
	writer->release ();
}

TEST (FXmlWriter, CloneKeepsItsOwnReferenceToTheStream)
{
	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	FXmlWriter* writer = new FXmlWriter (stream, 0);
	writer->startElement ("a", nullptr, false);
	FXmlWriter* copy = static_cast<FXmlWriter*> (writer->clone ());
	writer->release ();
	// The original is gone by now. The copy still knows that a is open and still reaches the
	// stream, so clone carries over both.
	EXPECT_EQ (copy->endElement ("a"), kResultOk);
	copy->release ();
	EXPECT_EQ (writtenContent (*stream), "<a>\r\n</a>\r\n");
	// Both writers have given back their references, which leaves only the holder's.
	EXPECT_EQ (stream->getRefCount (), 1);
}

} // namespace
