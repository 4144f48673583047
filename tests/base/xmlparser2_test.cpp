// The expat-based parser over memory streams: callbacks, documents back to
// back, large documents, errors, suspend and resume; the handler base.

#include "base/fclassregistry.h"
#include "base/fmemorystream.h"
#include "base/fstring.h"
#include "base/xmlhandler.h"
#include "base/xmlparser2.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The parser reads from the current position, so the stream must be rewound after it has been
// filled.
TRefHolder<FMemoryStream> streamOf (const std::string& text)
{
	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	int32 written = 0;
	stream->write (text.data (), static_cast<int32> (text.size ()), &written);
	stream->rewind ();
	return stream;
}

// The starting value -1 matches no real position, so a tell that sets nothing makes the comparison
// fail.
int64 positionOf (FMemoryStream& stream)
{
	int64 position = -1;
	stream.tell (&position);
	return position;
}

// Records the callbacks; character data of a run is joined per element.
class Recorder: public XmlHandler
{
public:
	// The attributes come as one flat list, name then value, closed by a null, hence the step of
	// two. For <a x="1"> the line recorded is "start a x=1". Suspending and stopping happen from
	// inside the callback and after the event has been recorded, so the element that triggers them
	// still shows in the list.
	void startElement (IXmlParser2* parser, const char8* name, const char8** attributes) override
	{
		std::string line = std::string ("start ") + name;
		for (int32 i = 0; attributes[i]; i += 2)
			line += std::string (" ") + attributes[i] + "=" + attributes[i + 1];
		events.push_back (line);
		if (suspendAt == name)
			parser->suspend ();
		if (stopAt == name)
			parser->stop ();
	}
	void endElement (IXmlParser2*, const char8* name) override { events.push_back (std::string ("end ") + name); }
	void characterData (IXmlParser2*, const char8* text, int32 length) override
	{
		// Expat may deliver one run of text in several calls: t&amp;u can arrive as t, & and u,
		// and is recorded as the single event "text t&u". The length is needed because expat does
		// not end the text with a zero. The rfind from position 0 only tests whether the last
		// event begins with "text ".
		if (!events.empty () && events.back ().rfind ("text ", 0) == 0)
			events.back ().append (text, length);
		else
			events.push_back ("text " + std::string (text, length));
	}
	void comment (IXmlParser2*, const char8* text) override { events.push_back (std::string ("comment ") + text); }

	std::vector<std::string> events;
	std::string suspendAt;
	std::string stopAt;
};

TEST (FXmlParser2, ReportsElementsTextAndComments)
{
	TRefHolder<Recorder> recorder (new Recorder, false);
	FXmlParser2 parser (recorder, nullptr);
	auto stream = streamOf ("<?xml version=\"1.0\"?><a x=\"1\"><!--c-->t&amp;u<b/></a>");
	EXPECT_TRUE (parser.parse (stream));
	// The declaration causes no event, and the empty tag <b/> gives both a start and an end.
	EXPECT_EQ (recorder->events,
	           (std::vector<std::string> {"start a x=1", "comment c", "text t&u", "start b", "end b", "end a"}));
}

TEST (FXmlParser2, StopsAfterTheDocumentAndLeavesTheStreamAtTheNext)
{
	const std::string first = "<?xml version=\"1.0\"?>\n<a>1</a>\n";
	const std::string second = "<?xml version=\"1.0\"?>\n<b>2</b>";
	// The first document is 31 bytes long: 22 for the declaration line and 9 for the element line.
	// The parser must leave the stream at 31, after the final line break, because a declaration is
	// allowed only at the very start of a document and the second parser begins there.
	auto stream = streamOf (first + second);

	TRefHolder<Recorder> one (new Recorder, false);
	FXmlParser2 parser (one, nullptr);
	EXPECT_TRUE (parser.parse (stream));
	EXPECT_EQ (positionOf (*stream), static_cast<int64> (first.size ()));

	TRefHolder<Recorder> two (new Recorder, false);
	FXmlParser2 next (two, nullptr);
	EXPECT_TRUE (next.parse (stream));
	EXPECT_EQ (two->events, (std::vector<std::string> {"start b", "text 2", "end b"}));
}

TEST (FXmlParser2, AnEmptyStreamFailsWithExpatsMessage)
{
	FXmlParser2 parser;
	auto stream = streamOf ("");
	// A stream without any element is an error and not an empty document. The message can be
	// fetched afterwards, whereas a parser that has met no error answers false when asked for one.
	EXPECT_FALSE (parser.parse (stream));
	TRefHolder<StringObject> text (new StringObject, false);
	EXPECT_TRUE (parser.getErrorText (text));
	EXPECT_EQ (String (text->getText8 ()), String ("Xml Error: no element found \r\nLine: 1"));

	FXmlParser2 clean;
	EXPECT_FALSE (clean.getErrorText (text));
}

TEST (FXmlParser2, LargeDocumentGivesTheSameTextAsASmallOne)
{
	std::string body;
	// Each piece of the body contains a two-byte character. If one were split between two reads,
	// it would still have to come out whole.
	for (int32 i = 0; body.size () < 100000; i++)
		body += "line " + std::to_string (i) + " caf\xC3\xA9 ";
	auto stream = streamOf ("<a><b>" + body + "</b><c/></a>");
	TRefHolder<Recorder> recorder (new Recorder, false);
	FXmlParser2 parser (recorder, nullptr);
	EXPECT_TRUE (parser.parse (stream));
	// The seven events are start a, start b, the text, end b, start c, end c and end a. The count
	// holds only because the recorder joins the pieces of the long text.
	ASSERT_EQ (recorder->events.size (), 7u);
	// Comparing inside EXPECT_TRUE keeps a failure from printing two texts of 100000 bytes.
	EXPECT_TRUE (recorder->events[2] == "text " + body);
	EXPECT_EQ (recorder->events[6], "end a");
}

TEST (FXmlParser2, SuspendReturnsEarlyAndResumeContinues)
{
	TRefHolder<Recorder> recorder (new Recorder, false);
	recorder->suspendAt = "b";
	FXmlParser2 parser (recorder, nullptr);
	auto stream = streamOf ("<a><b/><c/></a>");
	// Suspending is no error, so parse answers true although c and the end of a have not been
	// reported yet.
	EXPECT_TRUE (parser.parse (stream));
	// The empty tag's end comes with its start, before the parser halts.
	EXPECT_EQ (recorder->events, (std::vector<std::string> {"start a", "start b", "end b"}));
	// Resuming needs the same stream; the parser carries on after b and reaches the end of the
	// root.
	EXPECT_TRUE (parser.resume (stream));
	EXPECT_EQ (recorder->events.back (), "end a");
}

TEST (FXmlParser2, StopFromACallbackFailsTheParse)
{
	TRefHolder<Recorder> recorder (new Recorder, false);
	recorder->stopAt = "b";
	FXmlParser2 parser (recorder, nullptr);
	auto stream = streamOf ("<a>\n<b/><c/></a>");
	// Unlike suspending, stopping makes parse answer false, even though the text itself is well
	// formed.
	EXPECT_FALSE (parser.parse (stream));
	EXPECT_EQ (parser.getErrorCode (), 35);
	// The element b stands on the second line of the text, for which this call gives 1.
	EXPECT_EQ (parser.getLineNumber (), 1);
	// The reset readies the stopped parser for another document. The recorder must also forget its
	// stopping point, or an element b in a later document would end that parse too.
	EXPECT_TRUE (parser.reset (nullptr));
	auto again = streamOf ("<z/>");
	recorder->stopAt.clear ();
	EXPECT_TRUE (parser.parse (again));
}

TEST (FXmlParser2, WithoutHandlerTheDocumentIsStillChecked)
{
	// With no handler nothing is reported, but the result still tells a well-formed document from
	// one with a mismatched end tag.
	FXmlParser2 parser;
	auto good = streamOf ("<a><b/></a>");
	EXPECT_TRUE (parser.parse (good));
	FXmlParser2 other;
	auto bad = streamOf ("<a><b></a>");
	EXPECT_FALSE (other.parse (bad));
}

TEST (FXmlParser2, ForcedUtf8AndCreatedByClassId)
{
	TRefHolder<Recorder> recorder (new Recorder, false);
	// The forced encoding wins over the declared one. Read as ISO-8859-1, the bytes C3 A9 would be
	// two characters and come out as four bytes of UTF-8; read as UTF-8 they are a single letter
	// and stay as they are.
	FXmlParser2 forced (recorder, "UTF-8");
	auto stream = streamOf ("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xC3\xA9</a>");
	EXPECT_TRUE (forced.parse (stream));
	EXPECT_EQ (recorder->events[1], "text \xC3\xA9");

	FUnknown* made = ClassFactory::instance ()->createInstanceByID (IXmlParser2::iid);
	ASSERT_NE (made, nullptr);
	auto* parser = static_cast<IXmlParser2*> (made);
	TRefHolder<Recorder> second (new Recorder, false);
	parser->setHandler (second);
	auto doc = streamOf ("<x/>");
	EXPECT_TRUE (parser->parse (doc));
	EXPECT_EQ (second->events, (std::vector<std::string> {"start x", "end x"}));
	parser->release ();
	// The parser held a reference to its handler and gave it back when it was released, leaving
	// only the test's own.
	EXPECT_EQ (second->getRefCount (), 1);
}

TEST (XmlHandler, AnswersItsInterfaceAndDoesNothingByDefault)
{
	TRefHolder<XmlHandler> handler (new XmlHandler, false);
	IXmlHandler* face = nullptr;
	ASSERT_EQ (handler->queryInterface (IXmlHandler::iid, reinterpret_cast<void**> (&face)), kResultOk);
	EXPECT_EQ (face, static_cast<IXmlHandler*> (handler.get ()));
	// A successful query adds a reference, which the caller must release.
	EXPECT_EQ (handler->getRefCount (), 2);
	face->release ();
	FUnknown* unknown = nullptr;
	ASSERT_EQ (handler->queryInterface (FUnknown::iid, reinterpret_cast<void**> (&unknown)), kResultOk);
	// The cast goes through FObject to name which FUnknown base of the handler is meant, since the
	// query has to answer with exactly that pointer.
	EXPECT_EQ (unknown, static_cast<FUnknown*> (static_cast<FObject*> (handler.get ())));
	unknown->release ();

	// The base handler's callbacks do nothing, so a document with attributes, text and a comment
	// passes through without failing.
	FXmlParser2 parser (handler, nullptr);
	auto stream = streamOf ("<a b=\"1\">t<!--c--></a>");
	EXPECT_TRUE (parser.parse (stream));

	handler->pushElement (new CmObject);
	CmObject* top = new CmObject;
	// The stack gives back the last object first, and asking an empty stack for its top gives
	// null.
	handler->pushElement (top);
	EXPECT_EQ (handler->topElement (), top);
	handler->popElement ();
	EXPECT_NE (handler->topElement (), nullptr);
	handler->popElement ();
	EXPECT_EQ (handler->topElement (), nullptr);
}

TEST (XmlLineWriter, WritesIndentedLines)
{
	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	{
		// The inner block ends the writer's life before the bytes are compared.
		XmlLineWriter writer (stream);
		writer.writeDeclaration (true);
		writer.beginElement ("a", false);
		writer.openElement ("b");
		// The cast picks the integer version of addAttribute. The values that follow go in as a
		// floating-point number, an 8-bit text and a 16-bit text, the last of which is written as
		// UTF-8.
		writer.addAttribute ("n", int64 (-5));
		writer.addAttribute ("d", 0.5);
		// In the value the < becomes &lt; and the line break becomes &nl;, so the attribute stays
		// on one line.
		writer.addAttribute ("s", "x<\n");
		writer.addAttribute ("w", u"\u00e9");
		writer.closeStartTag (true);
		writer.comment ("note");
		// Changes only the lines written from here on: b was indented with a tab, while c at the
		// same depth gets three spaces. The comment in between is not indented at all.
		writer.indentWithSpaces = true;
		writer.beginElement ("c", false);
		writer.endElement ("c", false);
		writer.endElement ("a", false);
	}
	std::string content (static_cast<const char*> (stream->getData ()), static_cast<size_t> (stream->getSize ()));
	EXPECT_EQ (content,
	           "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
	           "<a>\r\n"
	           "\t<b n=\"-5\" d=\"0.5\" s=\"x&lt;&nl;\" w=\"\xC3\xA9\"/>\r\n"
	           "<!-- note -->\r\n"
	           "   <c>\r\n"
	           "   </c>\r\n"
	           "</a>\r\n");
}

} // namespace
