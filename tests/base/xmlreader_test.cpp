// The small XML parser against documents in memory streams: the hooks it
// calls, the raw element text, entity decoding, the limits and the errors.

#include "base/fmemorystream.h"
#include "base/fstring.h"
#include "base/xmlreader.h"
#include "collect/cmcontainer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records every hook call as one line of text.
class RecordingReader: public XmlReader
{
public:
	// Takes the whole document at once, so a test only has to call parse and then look at the
	// recorded events. The options go in after the stream is set and before any parsing.
	explicit RecordingReader (const std::string& document, uint32 readerOptions = 0)
	: XmlReader (nullptr, true)
	{
		FMemoryStream* stream = new FMemoryStream;
		int32 written = 0;
		// The length comes from the string object, so a zero byte inside the document reaches the
		// stream together with everything after it. One case in the hook table depends on that.
		stream->write (document.data (), static_cast<int32> (document.size ()), &written);
		// Writing leaves the position behind the last byte. Without the rewind the parser would
		// start at the end and see no data.
		stream->rewind ();
		setStream (stream);
		// Drops the creating reference. The stream lives on through the reader's own, so this must
		// stay after setStream.
		stream->release ();
		options = readerOptions;
	}

	// Builds one line from the name, the attributes in list order, a slash for an empty element
	// and the user argument if it is not zero. For example, <a b="1"/> parsed with argument 7
	// gives "start a b=[1] / #7".
	bool startElement (const char8* name, CmContainer* attributes, bool isEmpty, int32 userArg) override
	{
		std::string line = std::string ("start ") + name;
		for (int32 i = 0; i < attributes->getCount (); i++)
		{
			auto* a = static_cast<FXmlAttribute*> (attributes->at (i));
			line += std::string (" ") + a->name.text8 () + "=[" + a->value.text8 () + "]";
		}
		if (isEmpty)
			line += " /";
		if (userArg)
			line += " #" + std::to_string (userArg);
		events.push_back (line);
		// The skip runs inside the hook, after the event is stored, so the skipped element's own
		// start tag is still in the record.
		if (skipName == name)
			skipContent ();
		// Returning false refuses the element, which ends parsing with error 2. The event has
		// already been recorded by then.
		return refuseName != name;
	}
	bool endElement (const char8* name, int32) override
	{
		events.push_back (std::string ("end ") + name);
		return true;
	}
	void characterData (const char8* text, int32 length, int32) override
	{
		// A call with length zero marks the end of a run of text. It gets a word of its own, so
		// that the tests can see where a run stops.
		if (length == 0)
			events.push_back ("text-end");
		else
			events.push_back ("text " + std::string (text, length));
	}
	void comment (const char8* text, int32, bool isLast) override
	{
		// Ignores the length argument and reads the text up to its terminating zero.
		events.push_back (std::string ("comment ") + text + (isLast ? " (last)" : ""));
	}

	// The character data of the document joined, pieces and ends dropped.
	std::string joinedText () const
	{
		std::string all;
		// The prefix test includes the space, so "text-end" does not match and adds nothing. The
		// five characters cut off are "text" and that space.
		for (const std::string& e : events)
			if (e.rfind ("text ", 0) == 0)
				all += e.substr (5);
		return all;
	}

	std::vector<std::string> events;
	std::string skipName;
	std::string refuseName;
};

using Events = std::vector<std::string>;

struct HookCase
{
	const char* what;
	std::string document;
	Events expected;
};

TEST (XmlReader, CallsTheHooksAsTheDocumentSays)
{
	// Every document here must parse without error, including the one with unclosed elements. The
	// zero byte case passes its length, 4 + 1 + 4 = 9, because a plain literal would stop at the
	// zero and lose <b/>. In the reference case, 256 has a low byte of zero and is left as
	// written, like the unknown name and the &amp that lacks its semicolon.
	const HookCase cases[] = {
		{"element with text", "<a>x</a>", {"start a", "text x", "text-end", "end a"}},
		{"empty element", "<a/>", {"start a /"}},
		{"leading spaces dropped, trailing kept", "<a>  hello world </a>",
		 {"start a", "text hello world ", "text-end", "end a"}},
		{"entities stay in text", "<a>1 &lt; 2</a>", {"start a", "text 1 &lt; 2", "text-end", "end a"}},
		{"entities decoded in values", "<a b=\"1 &lt; 2\" c='&#xE9;'/>", {"start a b=[1 < 2] c=[\xE9] /"}},
		{"unknown and zero-byte references stay", "<a b=\"&#256;&bogus;&amp\"/>",
		 {"start a b=[&#256;&bogus;&amp] /"}},
		{"nested tags are text", "<a>t<b>x</b>u</a>", {"start a", "text t<b>x</b>u", "text-end", "end a"}},
		{"open elements at the end are no error", "<a><b>", {"start a", "start b"}},
		{"CDATA gives nothing", "<a><![CDATA[<x>&]]></a>", {"start a", "end a"}},
		{"nested comment skipped as one", "<!-- a <!-- b --> c --><a/>", {"start a /"}},
		{"end tag compares the open name's length", "<a></ab>", {"start a", "end a"}},
		{"zero byte ends the data", std::string ("<a/>\0<b/>", 9), {"start a /"}},
		{"declaration skipped", "<!DOCTYPE a [<!ENTITY x \">\">]><a/>", {"start a /"}},
		{"line breaks and spaces between tags", "<a>\r\n\t<b/>\n</a>", {"start a", "start b /", "end a"}},
	};
	for (const HookCase& c : cases)
	{
		RecordingReader reader (c.document);
		EXPECT_TRUE (reader.parse (0)) << c.what;
		EXPECT_EQ (reader.events, c.expected) << c.what;
	}
}

TEST (XmlReader, PassesTheUserArgumentToTheHooks)
{
	RecordingReader reader ("<a/>");
	EXPECT_TRUE (reader.parse (7));
	EXPECT_EQ (reader.events, (Events {"start a / #7"}));
}

struct ErrorCase
{
	const char* what;
	std::string document;
	int32 error;
};

TEST (XmlReader, FailsWithTheErrorCodeOfTheFault)
{
	// These two strings sit exactly on the limits: 47 characters for a name and 2047 for a value
	// still pass, and one more character gives error 1.
	const std::string name47 (47, 'n');
	const std::string value2047 (2047, 'v');
	// Malformed tags give 1, and so does a tag that breaks off. Input that ends inside a comment,
	// a CDATA section or text gives 3. Code 0 marks the rows that must succeed.
	const ErrorCase cases[] = {
		{"47-character name", "<a " + name47 + "=\"1\"/>", 0},
		{"48-character name", "<a " + name47 + "n=\"1\"/>", 1},
		{"2047-character value", "<a b=\"" + value2047 + "\"/>", 0},
		{"2048-character value", "<a b=\"" + value2047 + "v\"/>", 1},
		{"space before the end tag's close", "<a></a >", 1},
		{"end tag without open element", "</a>", 1},
		{"unquoted value", "<a b=1/>", 1},
		{"slash not closing the tag", "<a /x>", 1},
		{"unknown markup", "<!x>", 1},
		{"tag cut off", "<a b=\"1\"", 1},
		{"comment cut off", "<!-- a", 3},
		{"CDATA cut off", "<a><![CDATA[x", 3},
		{"text after the root running into the end", "<a/>x <", 3},
		{"processing instruction over two lines", "<?xml version=\"1.0\"\nencoding=\"utf-8\"?>", 1},
	};
	for (const ErrorCase& c : cases)
	{
		RecordingReader reader (c.document);
		// The return value and the code must agree: parse returns true exactly when the expected
		// error is 0.
		EXPECT_EQ (reader.parse (0), c.error == 0) << c.what;
		EXPECT_EQ (reader.getError (), c.error) << c.what;
	}
}

TEST (XmlReader, AHookRefusingAnElementGivesErrorTwoAndTheTexts)
{
	RecordingReader reader ("<r>\n\n<bad/>\n<after/></r>");
	reader.refuseName = "bad";
	EXPECT_FALSE (reader.parse (0));
	EXPECT_EQ (reader.getError (), 2);
	EXPECT_EQ (String (reader.XmlErrorText ()), String ("Unexpected tag or invalid attributes!"));
	String line;
	reader.XmlErrorLineText (line);
	EXPECT_EQ (line, String ("Line 3"));
	// The refused element is the last event, so neither <after/> nor the end of r reached a hook.
	EXPECT_EQ (reader.events.back (), "start bad /");

	RecordingReader clean ("<a/>");
	clean.parse (0);
	EXPECT_EQ (String (clean.XmlErrorText ()), String (""));
}

TEST (XmlReader, EncodingDeclarationSetsTheCodePageOnlyForLowerCaseUtf8)
{
	RecordingReader utf8 ("<?xml version=\"1.0\" encoding=\"utf-8\"?><a/>");
	EXPECT_TRUE (utf8.parse (0));
	EXPECT_EQ (utf8.getCodePage (), 65001u);

	// The name is compared with its case, so capitals leave the code page at 0.
	RecordingReader capitals ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>");
	EXPECT_TRUE (capitals.parse (0));
	EXPECT_EQ (capitals.getCodePage (), 0u);
}

TEST (XmlReader, DeliversCommentsWhenAsked)
{
	// Hyphens, a "<" and the line break inside the comment come through unchanged.
	RecordingReader reader ("<!--x-y<z\r\nw--><a/>", XmlReader::kDeliverComments);
	EXPECT_TRUE (reader.parse (0));
	EXPECT_EQ (reader.events, (Events {"comment x-y<z\r\nw (last)", "start a /"}));
	EXPECT_EQ (reader.getLineCount (), 1);

	// With splitting on, the start of the inner comment ends the outer piece, so a and b arrive as
	// two comments, each marked last. The c behind the inner comment is not delivered.
	RecordingReader split ("<!--a<!--b-->c-->", XmlReader::kDeliverComments | XmlReader::kSplitNestedComments);
	EXPECT_TRUE (split.parse (0));
	EXPECT_EQ (split.events, (Events {"comment a (last)", "comment b (last)"}));
}

TEST (XmlReader, SkipContentConsumesTheOpenElementWithOnlyStartTagsReported)
{
	// Inside the skipped element, <c/> still reaches the start hook, while the text and the end
	// tag of skip are swallowed. Normal reporting resumes with <d/>.
	RecordingReader reader ("<r><skip><c/>text</skip><d/></r>");
	reader.skipName = "skip";
	EXPECT_TRUE (reader.parse (0));
	EXPECT_EQ (reader.events, (Events {"start r", "start skip", "start c /", "start d /", "end r"}));
}

TEST (XmlReader, MacRomanEntitiesWhenAsked)
{
	RecordingReader reader ("<a b=\"&eacute;&curren;\"/>");
	reader.setMacRomanEntities (true);
	EXPECT_TRUE (reader.parse (0));
	EXPECT_EQ (reader.events, (Events {"start a b=[\x8E\xDB] /"}));
}

// The block holds 4096 bytes: texts and end tags that straddle its edge must
// come through whole, also where the parser steps back over the edge.
TEST (XmlReader, TextAcrossBlockEdgesComesThroughWhole)
{
	// The text starts at offset 3, behind <t>. Length 4090 puts the end tag at bytes 4093 to 4096,
	// so only its last byte lies in the second block; length 4093 starts it exactly at 4096.
	// Length 9000 runs through three blocks.
	for (size_t length : {4090u, 4091u, 4092u, 4093u, 4094u, 4095u, 4096u, 4097u, 5000u, 9000u})
	{
		std::string text;
		// The repeating alphabet makes a lost or doubled byte at a block edge show up in the
		// comparison.
		for (size_t i = 0; i < length; i++)
			text += static_cast<char> ('a' + i % 26);
		// A "<" that starts no markup does not end the text.
		text[length / 2] = '<';
		// A digit cannot begin an element name, so the "<" before it stays text.
		text[length / 2 + 1] = '1';
		RecordingReader reader ("<t>" + text + "</t><u/>");
		EXPECT_TRUE (reader.parse (0)) << length;
		EXPECT_TRUE (reader.joinedText () == text) << length;
		// Stops here if events are missing, since the unsigned size minus 2 would otherwise wrap
		// round and index far outside the vector.
		ASSERT_GE (reader.events.size (), 2u);
		EXPECT_EQ (reader.events[reader.events.size () - 2], "end t") << length;
		EXPECT_EQ (reader.events.back (), "start u /") << length;
	}
}

TEST (XmlReader, PositionIsTheOffsetOfTheNextUnreadByte)
{
	struct PositionReader: RecordingReader
	{
		using RecordingReader::RecordingReader;
		bool startElement (const char8* name, CmContainer* attributes, bool isEmpty, int32 userArg) override
		{
			// Taken while the hook runs, when the tag has been read up to and including its ">".
			positions.push_back (getPosition ());
			return RecordingReader::startElement (name, attributes, isEmpty, userArg);
		}
		std::vector<int64> positions;
	};
	PositionReader reader ("<a/>  <bb x='1'/>");
	EXPECT_TRUE (reader.parse (0));
	// The first tag has 4 bytes. Two spaces and the 11 bytes of the second tag bring the position
	// to 4 + 2 + 11 = 17.
	EXPECT_EQ (reader.positions, (std::vector<int64> {4, 17}));
}

struct NormalizeCase
{
	const char* text;
	uint32 flags;
	const char* expected;
};

TEST (NormalizeXmlText, DropsIndentationJoinsLinesAndDecodes)
{
	// A line break together with the indentation after it becomes one "\n", or one space with the
	// flag, also at the very end. With decoding on, unknown or overlong names stay as written, but
	// a lone "&" at the end is dropped.
	const NormalizeCase cases[] = {
		{"  one\r\n\t two", 0, "one\ntwo"},
		{"one\r\ntwo\n", XmlTextBuffer::kLineBreaksAsSpace, "one two "},
		{"a &lt; b &amp;c", XmlTextBuffer::kDecodeEntities, "a < b &c"},
		{"a &lt; b", 0, "a &lt; b"},
		{"x &unknown; &#233; &", XmlTextBuffer::kDecodeEntities, "x &unknown; \xE9 "},
		{"&toolongentityname;", XmlTextBuffer::kDecodeEntities, "&toolongentityname;"},
	};
	for (const NormalizeCase& c : cases)
	{
		std::string text (c.text);
		std::vector<char8> out (text.size () + 1);
		XmlTextBuffer buffer {c.flags, out.data ()};
		int32 written = normalizeXmlText (buffer, text.data (), static_cast<int32> (text.size ()));
		// Uses the returned length, so the check does not depend on a terminating zero in the
		// output.
		EXPECT_EQ (std::string (out.data (), written), c.expected) << c.text;
	}
}

TEST (XmlEntityTable, HoldsBothCodeSetsInRowOrder)
{
	EXPECT_EQ (XmlEntityTable::decode ("quot", 4, false), 34);
	EXPECT_EQ (XmlEntityTable::decode ("nl", 2, false), 10);
	EXPECT_EQ (XmlEntityTable::decode ("half", 4, false), 189);
	EXPECT_EQ (XmlEntityTable::decode ("yuml", 4, false), 255);
	// 0 is the answer for a name that the chosen code set does not hold.
	EXPECT_EQ (XmlEntityTable::decode ("shy", 3, false), 0);
	EXPECT_EQ (XmlEntityTable::decode ("Quot", 4, false), 0);  // case matters
	EXPECT_EQ (XmlEntityTable::decode ("curren", 6, true), 0xDB);
	EXPECT_EQ (XmlEntityTable::decode ("thorn", 5, true), 255);
	EXPECT_EQ (XmlEntityTable::decode ("eacute", 6, true), 0x8E);
	// Pins two rows by index, so inserting or moving a row above them fails here.
	EXPECT_EQ (std::string (XmlEntityTable::rows[33].name), "cr");
	EXPECT_EQ (std::string (XmlEntityTable::rows[129].name), "yuml");
}

} // namespace
