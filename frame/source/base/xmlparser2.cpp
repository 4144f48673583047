/*
 * Reads XML through expat and writes XML line by line. For reading, parse feeds the stream to
 * expat block by block; expat calls the static callbacks, which find the object through the user
 * data pointer and pass the event to the handler. The handler may stop or suspend the parse from
 * inside a callback, and resume carries on after a suspension. For writing, tags and attributes
 * gather in a line buffer that flush sends out with its indentation, while text and numbers go
 * straight to the stream, so a start tag must be flushed before its content is written.
 */
#include "base/xmlparser2.h"

#include "base/fclassregistry.h"
#include "base/fstream.h"
#include "base/fstring.h"
#include "base/xmlhandler.h"
#include "base/xmlwriter.h"

#include <expat.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>

// F36C8ED396534BCCB627E1B84951078F: interface and class alike.
constinit const FUID IXmlParser2::iid (0xF36C8ED3, 0x96534BCC, 0xB627E1B8, 0x4951078F);

namespace {

FUnknown* createParserInterface ()
{
	FXmlParser2* parser = new (std::nothrow) FXmlParser2;
	return parser ? static_cast<IXmlParser2*> (parser) : nullptr;
}

MetaClass parserByClassID (nullptr, &createParserInterface, IXmlParser2::iid);

} // namespace

MetaClass FXmlParser2::metaClass ("FXmlParser2", &createFObject<FXmlParser2>, nullptr, &CmObject::metaClass);

FXmlParser2::FXmlParser2 (IXmlHandler* handler, const char8* encodingName)
: parser (XML_ParserCreate (encodingName))
{
	setHandler (handler);
	installHandlers ();
}

FXmlParser2::FXmlParser2 (const FXmlParser2& other)
: CmObject (), IXmlParser2 (), parser (XML_ParserCreate (nullptr))
{
	setHandler (other.handler);
	installHandlers ();
}

FXmlParser2::~FXmlParser2 ()
{
	if (parser)
		XML_ParserFree (parser);
	if (handler)
		handler->release ();
}

// Runs again after a reset, since XML_ParserReset clears the user data and the callbacks.
void FXmlParser2::installHandlers ()
{
	if (!parser)
		return;
	XML_SetUserData (parser, this);
	XML_SetElementHandler (parser, &onStartElement, &onEndElement);
	XML_SetCharacterDataHandler (parser, &onCharacterData);
	XML_SetCommentHandler (parser, &onComment);
}

tresult FXmlParser2::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IXmlParser2::iid == iid)
	{
		addRef ();
		*obj = static_cast<IXmlParser2*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

uint32 FXmlParser2::addRef () { return FObject::addRef (); }
uint32 FXmlParser2::release () { return FObject::release (); }

CmObject* FXmlParser2::clone ()
{
	return new (std::nothrow) FXmlParser2 (*this);
}

void FXmlParser2::setHandler (IXmlHandler* newHandler)
{
	// Taken before the old reference is released, so that setting the same handler again cannot
	// destroy it in between.
	if (newHandler)
		newHandler->addRef ();
	if (handler)
		handler->release ();
	handler = newHandler;
}

bool FXmlParser2::parse (IByteStream* stream)
{
	if (!parser)
		return false;
	for (;;)
	{
		void* buffer = XML_GetBuffer (parser, kBlockSize);
		if (!buffer)
			return false;
		int32 count = 0;
		// A failed read or a null stream counts as the end of the data. A count of 0 makes the
		// call final, and expat then reports an error if the document is incomplete. Reads of
		// 32768, 7232 and 0 bytes thus make three calls, the last one final.
		if (!stream || stream->read (buffer, kBlockSize, &count) != kResultOk || count < 0)
			count = 0;
		XML_Status status = XML_ParseBuffer (parser, count, count == 0);
		if (status == XML_STATUS_ERROR)
			break;
		if (status == XML_STATUS_SUSPENDED || count == 0)
			return true;
	}
	// Expat raises this error only after the root element has closed, so the handler has received
	// the complete element and the parse counts as a success. A stop from a callback gives a
	// different error and ends in false.
	if (XML_GetErrorCode (parser) == XML_ERROR_JUNK_AFTER_DOC_ELEMENT)
	{
		// What follows the document is left for the next reader.
		XML_Index index = XML_GetCurrentByteIndex (parser);
		if (index > 0 && stream)
			stream->seek (index, FStreamer::kSeekSet, nullptr);
		return true;
	}
	return false;
}

void FXmlParser2::stop ()
{
	if (parser)
		XML_StopParser (parser, XML_FALSE);
}

bool FXmlParser2::suspend ()
{
	if (parser)
		XML_StopParser (parser, XML_TRUE);
	return true;
}

bool FXmlParser2::resume (IByteStream* stream)
{
	if (!parser)
		return false;
	// Expat first works off the bytes it still holds, which may suspend the parse again or fail.
	XML_Status status = XML_ResumeParser (parser);
	if (status == XML_STATUS_ERROR)
		return false;
	if (status == XML_STATUS_SUSPENDED)
		return true;
	// If the final block had already been handed over before the suspension, the document is
	// finished and a further parse call would fail.
	XML_ParsingStatus state;
	XML_GetParsingStatus (parser, &state);
	if (state.parsing == XML_FINISHED)
		return true;
	return parse (stream);
}

bool FXmlParser2::reset (const char8* encodingName)
{
	if (!parser)
		return false;
	XML_ParserReset (parser, encodingName);
	installHandlers ();
	return true;
}

bool FXmlParser2::setEncoding (const char8* encodingName)
{
	return parser && XML_SetEncoding (parser, encodingName) == XML_STATUS_OK;
}

int32 FXmlParser2::getErrorCode () const
{
	return parser ? static_cast<int32> (XML_GetErrorCode (parser)) : 0;
}

int32 FXmlParser2::getLineNumber () const
{
	if (!parser)
		return 0;
	int32 line = static_cast<int32> (XML_GetCurrentLineNumber (parser));
	return getErrorCode () == XML_ERROR_ABORTED ? line - 1 : line;
}

bool FXmlParser2::getErrorText (IStringResult* out)
{
	// Code 0, no error, falls outside the range and gives no text.
	int32 code = getErrorCode ();
	if (code < 1 || code > 40 || !out)
		return false;
	const XML_LChar* message = XML_ErrorString (static_cast<XML_Error> (code));
	if (!message)
		return false;
	char8 text[512];
	std::snprintf (text, sizeof (text), "Xml Error: %s \r\nLine: %" PRId64, message,
	               static_cast<int64> (getLineNumber ()));
	out->setText (text);
	return true;
}

void FXmlParser2::onStartElement (void* userData, const char* name, const char** attributes)
{
	auto* self = static_cast<FXmlParser2*> (userData);
	if (self->handler)
		self->handler->startElement (self, name, attributes);
}

void FXmlParser2::onEndElement (void* userData, const char* name)
{
	auto* self = static_cast<FXmlParser2*> (userData);
	if (self->handler)
		self->handler->endElement (self, name);
}

void FXmlParser2::onCharacterData (void* userData, const char* text, int length)
{
	auto* self = static_cast<FXmlParser2*> (userData);
	if (self->handler)
		self->handler->characterData (self, text, length);
}

void FXmlParser2::onComment (void* userData, const char* text)
{
	auto* self = static_cast<FXmlParser2*> (userData);
	if (self->handler)
		self->handler->comment (self, text);
}

//------------------------------------------------------------------------------

XmlLineWriter::XmlLineWriter (IByteStream* stream)
: stream (stream)
{
	if (stream)
		stream->addRef ();
}

XmlLineWriter::~XmlLineWriter ()
{
	if (stream)
		stream->release ();
}

bool XmlLineWriter::writeBytes (const void* bytes, int32 count)
{
	if (count == 0)
		return true;
	int32 written = 0;
	return stream && stream->write (bytes, count, &written) == kResultOk && written == count;
}

bool XmlLineWriter::flush (int32 atLevel)
{
	// An empty line writes nothing, not even its indentation. Otherwise level 2 gives two tabs or
	// six spaces.
	if (line.getUsedSize () == 0)
		return true;
	bool ok = true;
	for (int32 i = 0; ok && i < atLevel; i++)
		ok = indentWithSpaces ? writeBytes ("   ", 3) : writeBytes ("\t", 1);
	ok = ok && writeBytes (line.getData (), static_cast<int32> (line.getUsedSize ()));
	if (ok && !noLineBreak)
		ok = writeBytes ("\r\n", 2);
	// Cleared after a failure too, so the next line does not start with leftovers.
	line.setUsedSize (0);
	return ok;
}

bool XmlLineWriter::writeDeclaration (bool withEncoding)
{
	if (withEncoding)
	{
		static const uint8 kMark[] = {0xEF, 0xBB, 0xBF};
		line.put (kMark, 3);
		line.put ("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
	}
	else
		line.put ("<?xml version=\"1.0\"?>");
	return flush (0);
}

bool XmlLineWriter::beginElement (const char8* name, bool isEmpty)
{
	line.put ('<');
	line.put (name);
	line.put (isEmpty ? "/>" : ">");
	// The tag is indented by the level before the increase, and endElement lowers the level first,
	// so both tags line up: without noLineBreak, an element at level 1 gets one tab before each
	// tag and its children get two.
	int32 atLevel = level;
	if (!isEmpty)
		level++;
	return flush (atLevel);
}

// Starts a tag that stays in the buffer until closeStartTag; addAttribute calls belong between the
// two.
void XmlLineWriter::openElement (const char8* name)
{
	line.put ('<');
	line.put (name);
}

void XmlLineWriter::addAttribute (const char8* name, const char8* value)
{
	line.put (' ');
	line.put (name);
	line.put ("=\"");
	escapeXmlText (line, value, false);
	line.put ('"');
}

void XmlLineWriter::addAttribute (const char8* name, const char16* value)
{
	line.put (' ');
	line.put (name);
	line.put ("=\"");
	escapeXmlTextWide (line, value);
	line.put ('"');
}

void XmlLineWriter::addAttribute (const char8* name, int64 value)
{
	char8 text[32];
	std::snprintf (text, sizeof (text), "%" PRId64, value);
	addAttribute (name, static_cast<const char8*> (text));
}

void XmlLineWriter::addAttribute (const char8* name, uint64 value)
{
	char8 text[32];
	std::snprintf (text, sizeof (text), "%" PRIu64, value);
	addAttribute (name, static_cast<const char8*> (text));
}

void XmlLineWriter::addAttribute (const char8* name, double value)
{
	// Fifty significant digits with sign, point and exponent stay below 60 characters, so the
	// buffer holds any double. 0.5 is written as 0.5, but 0.1 as a long decimal starting
	// 0.1000000000000000055.
	char8 text[80];
	std::snprintf (text, sizeof (text), "%.50g", value);
	addAttribute (name, static_cast<const char8*> (text));
}

bool XmlLineWriter::closeStartTag (bool isEmpty)
{
	line.put (isEmpty ? "/>" : ">");
	int32 atLevel = level;
	if (!isEmpty)
		level++;
	return flush (atLevel);
}

bool XmlLineWriter::endElement (const char8* name, bool breakLine)
{
	level--;
	line.put ("</");
	line.put (name);
	line.put ('>');
	// With noLineBreak set, the end tag follows the text directly, without indentation. breakLine
	// then ends that run: it writes one CR LF and clears noLineBreak, so that later tags get lines
	// of their own again.
	bool ok = flush (noLineBreak ? 0 : level);
	if (noLineBreak && breakLine)
	{
		noLineBreak = false;
		ok = writeBytes ("\r\n", 2) && ok;
	}
	return ok;
}

bool XmlLineWriter::comment (const char8* text)
{
	line.put ("<!-- ");
	line.put (text);
	line.put (" -->");
	// Comments start at the left margin, whatever the level.
	return flush (0);
}

bool XmlLineWriter::comment (const char16* text)
{
	String utf8 (text);
	utf8.makeNarrow (65001);
	return comment (utf8.text8 ());
}

bool XmlLineWriter::writeText (const char8* text)
{
	Buffer escaped;
	escapeXmlText (escaped, text, true);
	return writeBytes (escaped.getData (), static_cast<int32> (escaped.getUsedSize ()));
}

bool XmlLineWriter::writeText (const char16* text)
{
	Buffer escaped;
	escapeXmlTextWide (escaped, text);
	return writeBytes (escaped.getData (), static_cast<int32> (escaped.getUsedSize ()));
}

bool XmlLineWriter::writeNumber (int64 value)
{
	char8 text[32];
	// An int64 takes at most 20 characters, so n is the length really stored.
	int n = std::snprintf (text, sizeof (text), "%" PRId64, value);
	return writeBytes (text, n);
}

bool XmlLineWriter::writeNumber (double value)
{
	char8 text[80];
	int n = std::snprintf (text, sizeof (text), "%.50g", value);
	return writeBytes (text, n);
}

bool XmlLineWriter::newLine ()
{
	return writeBytes ("\r\n", 2);
}
