// The parser component: the small parser reached through IXmlParser, created
// by class ID, reporting to a plain handler table.

#include "base/fclassregistry.h"
#include "base/fmemorystream.h"
#include "base/fonetime.h"
#include "base/fonetimesaved.h"
#include "base/xmlparser.h"
#include "storage/ffiletype.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Returns a stream with one reference that belongs to the caller. The tests usually release it
// right after open, because the parser keeps a reference of its own.
FMemoryStream* memoryStream (const std::string& text)
{
	auto* stream = new FMemoryStream;
	int32 written = 0;
	stream->write (text.data (), static_cast<int32> (text.size ()), &written);
	stream->rewind ();
	return stream;
}

// Records the calls; may abort the parse at a chosen element.
struct Recorder: IXmlParserHandler
{
	std::vector<std::string> events;
	std::vector<std::string> currentAtStart;
	std::string abortAt;
	int32 abortReason = 0;
	bool refuse = false;

	// Names and values come as two parallel arrays of count entries, and only the first and last
	// pair are recorded. For <item x="&lt;"/> with user argument 7 the line is "start item 1 x=<
	// .. x=< / #7", the slash marking an empty element. The event is stored before a possible
	// abort, so the aborting element is the last one listed. Returning false refuses the element
	// and fails the parse.
	bool startElement (IXmlParser* parser, const char8* name, int32 count, const char8** names,
	                   const char8** values, bool isEmpty, int32 userArg) override
	{
		std::string line = std::string ("start ") + name + " " + std::to_string (count);
		if (count > 0)
			line += std::string (" ") + names[0] + "=" + values[0] + " .. " + names[count - 1] + "=" + values[count - 1];
		if (isEmpty)
			line += " /";
		line += " #" + std::to_string (userArg);
		events.push_back (line);
		const char8* current = nullptr;
		parser->getCurrentElement (&current);
		currentAtStart.push_back (current);
		if (abortAt == name)
			parser->abort (abortReason);
		return !refuse;
	}
	bool endElement (IXmlParser*, const char8* name, int32) override
	{
		events.push_back (std::string ("end ") + name);
		return true;
	}
	void characterData (IXmlParser*, const char8* text, int32 length, int32) override
	{
		// Calls with a length of zero are not recorded, so the expected lists do not depend on
		// them.
		if (length > 0)
			events.push_back ("text " + std::string (text, length));
	}
};

// A parser made through the class factory, as a component gets it.
IXmlParser* makeParser (const FUID& classID = IXmlParser::classID)
{
	// The factory's object and the queried interface each hold a reference. Releasing the first
	// leaves the caller with exactly one, which it must release. An unknown class gives null.
	FUnknown* made = ClassFactory::instance ()->createInstanceByID (classID);
	if (!made)
		return nullptr;
	IXmlParser* parser = nullptr;
	made->queryInterface (IXmlParser::classID, reinterpret_cast<void**> (&parser));
	made->release ();
	return parser;
}

// A count of 2 gives ' a0="v0" a1="v1"'. The leading space lets the result follow an element name
// directly.
std::string attributesOf (int32 count)
{
	std::string text;
	for (int32 i = 0; i < count; i++)
		text += " a" + std::to_string (i) + "=\"v" + std::to_string (i) + "\"";
	return text;
}

TEST (FXmlParser, BothClassIDsCreateTheParser)
{
	// An ID prints as 32 hexadecimal digits, and the last place is for the terminator.
	char8 text[33];
	IXmlParser::classID.toString (text);
	EXPECT_STREQ (text, "1E918FA196E911D5BECC00A0C9A636BC");
	IXmlParser::classID2.toString (text);
	EXPECT_STREQ (text, "2537E8B9F40C48858FFD8E5D5FE6C312");

	for (const FUID* id : {&IXmlParser::classID, &IXmlParser::classID2})
	{
		IXmlParser* parser = makeParser (*id);
		ASSERT_NE (parser, nullptr);
		void* other = nullptr;
		EXPECT_EQ (parser->queryInterface (FUnknown::iid, &other), kResultOk);
		// Asking for FUnknown gives the same pointer and adds a reference, which the next line
		// returns. The failed query after it sets the pointer to null and adds nothing, so the
		// final release must reach 0.
		EXPECT_EQ (other, parser);
		parser->release ();
		EXPECT_EQ (parser->queryInterface (IDependent::iid, &other), kNoInterface);
		EXPECT_EQ (other, nullptr);
		EXPECT_EQ (parser->release (), 0u);
	}
}

TEST (FXmlParser, ForwardsElementsAttributesAndText)
{
	IXmlParser* parser = makeParser ();
	ASSERT_NE (parser, nullptr);
	Recorder recorder;
	FMemoryStream* stream = memoryStream ("<root" + attributesOf (50) + "><item x=\"&lt;\"/>text</root>");
	// The cast chooses one base of the stream to pass. open accepts a general object and finds out
	// for itself whether it is a stream; a file type is refused in a later case.
	ASSERT_EQ (parser->open (static_cast<FObject*> (stream), &recorder), kResultOk);
	stream->release ();
	EXPECT_EQ (parser->parse (7), kResultOk);
	// Fifty attributes still pass, as the last pair a49=v49 shows. The empty item has a start
	// event marked with a slash and no end event, so a handler has to close such an element
	// itself.
	const std::vector<std::string> expected = {"start root 50 a0=v0 .. a49=v49 #7", "start item 1 x=< .. x=< / #7",
	                                           "text text", "end root"};
	EXPECT_EQ (recorder.events, expected);
	EXPECT_EQ (recorder.currentAtStart, (std::vector<std::string> {"root", "root"}))
	    << "an empty element is never open";
	const char8* current = nullptr;
	EXPECT_EQ (parser->getCurrentElement (&current), kResultOk);
	// Once the root has ended no element is open, and the name given is an empty text, not null.
	EXPECT_STREQ (current, "");
	parser->release ();
}

TEST (FXmlParser, MoreThanFiftyAttributesFailWithError2)
{
	auto* parser = new FXmlParser;
	Recorder recorder;
	// One attribute more than the fifty that pass above. The element is rejected as a whole: the
	// handler does not get a shortened list.
	FMemoryStream* stream = memoryStream ("<root" + attributesOf (51) + "/>");
	ASSERT_EQ (parser->open (static_cast<FObject*> (stream), &recorder), kResultOk);
	stream->release ();
	EXPECT_EQ (parser->parse (0), kResultFalse);
	EXPECT_EQ (parser->getError (), XmlReader::kUnexpectedTag);
	EXPECT_TRUE (recorder.events.empty ()) << "the handler is not called";
	parser->release ();
}

TEST (FXmlParser, OpensOnceAndKeepsTheHandlerOfARefusedStream)
{
	auto* parser = new FXmlParser;
	Recorder recorder;
	Recorder other;
	EXPECT_EQ (parser->parse (0), IXmlParser::kNotReady) << "before open";
	EXPECT_EQ (parser->abort (1), IXmlParser::kNotReady);

	// The missing stream makes open fail, yet the handler has been stored and this counts as the
	// one open allowed. So the next open is refused, and the parse that follows runs without a
	// stream.
	EXPECT_EQ (parser->open (nullptr, &recorder), kInvalidArgument);
	EXPECT_EQ (parser->getHandler (), &recorder) << "the handler is stored first";
	FMemoryStream* stream = memoryStream ("<a/>");
	EXPECT_EQ (parser->open (static_cast<FObject*> (stream), &other), kResultFalse) << "a second open";
	EXPECT_EQ (parser->getHandler (), &recorder);
	EXPECT_EQ (parser->getStream (), nullptr);
	EXPECT_EQ (parser->parse (0), kResultOk) << "no stream: an empty document";
	parser->release ();

	// Something that is no stream.
	parser = new FXmlParser;
	// A file type is a valid object that is not a stream, so open must turn it down after asking
	// and not merely check for null.
	FFileType* notAStream = new FFileType;
	EXPECT_EQ (parser->open (notAStream, &recorder), kInvalidArgument);
	EXPECT_EQ (parser->getStream (), nullptr);
	notAStream->release ();
	parser->release ();

	// The first stream and handler stay.
	parser = new FXmlParser;
	// The stream refused earlier is used again here, which is why the test has kept its own
	// reference until the end.
	ASSERT_EQ (parser->open (static_cast<FObject*> (stream), &recorder), kResultOk);
	FMemoryStream* second = memoryStream ("<b/>");
	EXPECT_EQ (parser->open (static_cast<FObject*> (second), &other), kResultFalse);
	second->release ();
	EXPECT_EQ (parser->parse (0), kResultOk);
	// An empty element has no end event, so its start is the last thing recorded.
	EXPECT_EQ (recorder.events.back (), "start a 0 / #0");
	EXPECT_TRUE (other.events.empty ());
	stream->release ();
	parser->release ();
}

TEST (FXmlParser, AbortFromAHandlerEndsTheParse)
{
	struct Case
	{
		int32 reason;
		int32 error;
	};
	// The reason passed to abort decides the error reported: 1 gives kUnexpectedTag and 0 gives
	// kMalformed. In both cases neither c nor the end of a is reported after b.
	for (const Case& c : {Case {1, XmlReader::kUnexpectedTag}, Case {0, XmlReader::kMalformed}})
	{
		auto* parser = new FXmlParser;
		Recorder recorder;
		recorder.abortAt = "b";
		recorder.abortReason = c.reason;
		FMemoryStream* stream = memoryStream ("<a><b/><c/></a>");
		ASSERT_EQ (parser->open (static_cast<FObject*> (stream), &recorder), kResultOk);
		stream->release ();
		EXPECT_EQ (parser->parse (0), kResultFalse);
		EXPECT_EQ (parser->getError (), c.error) << "reason " << c.reason;
		EXPECT_EQ (recorder.events.back (), "start b 0 / #0") << "nothing after the abort";
		parser->release ();
	}

	// A handler that refuses an element fails the parse with error 2.
	auto* parser = new FXmlParser;
	Recorder recorder;
	recorder.refuse = true;
	FMemoryStream* stream = memoryStream ("<a/>");
	ASSERT_EQ (parser->open (static_cast<FObject*> (stream), &recorder), kResultOk);
	stream->release ();
	EXPECT_EQ (parser->parse (0), kResultFalse);
	EXPECT_EQ (parser->getError (), XmlReader::kUnexpectedTag);
	parser->release ();
}

TEST (FXmlParser, GivesBackWhatItReadAheadAfterTheRoot)
{
	const std::string document = "<root><x/></root>";
	const std::string rest = "<next/>tail";
	auto* parser = new FXmlParser;
	Recorder recorder;
	FMemoryStream* stream = memoryStream (document + rest);
	ASSERT_EQ (parser->open (static_cast<FObject*> (stream), &recorder), kResultOk);
	// Has to be set before parsing. The text goes on after the root, and the parse is meant to end
	// there successfully.
	EXPECT_EQ (parser->stopAfterRoot (), kResultOk);
	EXPECT_EQ (parser->parse (0), kResultOk);
	EXPECT_EQ (recorder.events.back (), "end root");
	// The parser may have read past the root into its own buffer. This call moves the stream back
	// to position 17, the length of the document, so the next reader gets the remaining 11 bytes
	// from their start.
	EXPECT_EQ (parser->giveBackUnread (), kResultOk);
	int64 position = -1;
	stream->tell (&position);
	EXPECT_EQ (position, static_cast<int64> (document.size ()));
	char buffer[32] = {};
	int32 got = 0;
	stream->read (buffer, sizeof buffer, &got);
	EXPECT_EQ (std::string (buffer, got), rest);
	stream->release ();
	parser->release ();
}

TEST (FXmlParser, SpacesInTextIsAnOption)
{
	auto* parser = new FXmlParser;
	EXPECT_EQ (parser->setSpacesInText (true), kResultOk);
	// The mask looks at this one bit alone, so other options may be set without affecting the
	// result.
	EXPECT_EQ (parser->getOptions () & XmlReader::kSpacesInTokens, static_cast<uint32> (XmlReader::kSpacesInTokens));
	parser->setSpacesInText (false);
	EXPECT_EQ (parser->getOptions () & XmlReader::kSpacesInTokens, 0u);
	parser->release ();
}

TEST (FXmlParser, RegistersTheXmlFileTypeAtStartup)
{
	// The start-up list and mark come back for the tests after; the types stay.
	OneTimeListsSaved saved;
	// Start-up has to run before the lookup, since it is what registers the file type.
	EXPECT_TRUE (OneTimeProcedure::runStartup (0));
	// The extension is asked for in capitals although the type holds it in small letters, so the
	// search ignores case.
	FFileType* found = findFileTypeByExtension (u"XML");
	ASSERT_NE (found, nullptr);
	EXPECT_EQ (found, &getXmlFileType ()) << "the first type of the extension wins";
	EXPECT_EQ (std::u16string (found->getName ().text16 ()), u"XML File");
	EXPECT_EQ (std::u16string (found->getUnixType ().text16 ()), u"xml");
	EXPECT_EQ (std::u16string (found->getMimeType ().text16 ()), u"text/xml");
	EXPECT_EQ (found->getMacType (), 0u);
	// The same search also accepts the MIME type and must lead to the same object.
	EXPECT_EQ (findFileTypeByExtension (u"text/xml"), found);
}

} // namespace
