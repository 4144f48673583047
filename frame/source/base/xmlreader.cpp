/*
 * Pulls bytes from a stream, cuts them into tokens and turns these into calls on the hooks of a
 * derived reader. parse is the loop: it asks readToken for a token and passes control to the
 * method for that kind, which reads the rest through the same get, peek and unget. Names of open
 * elements wait on elementStack, which decides where text ends, which end tag fits and where a
 * nested parse stops. One token buffer is reused, so its content must be used before the next
 * readToken. Attribute records circulate between attributePool and the list given to startElement.
 */
#include "base/xmlreader.h"

#include "base/fclassregistry.h"
#include "base/fstream.h"
#include "collect/cmarray.h"
#include "collect/cmlinkedlist.h"
#include "collect/cmstring.h"

#include <cstring>
#include <new>

MetaClass FXmlAttribute::metaClass ("FXmlAttribute", &createFObject<FXmlAttribute>, nullptr, &CmObject::metaClass);

FXmlAttribute::FXmlAttribute () {}

FXmlAttribute::FXmlAttribute (const char8* name, const char8* value)
: name (name ? name : ""), value (value ? value : "")
{
}

FXmlAttribute::FXmlAttribute (const FXmlAttribute& other)
: CmObject (), name (other.name), value (other.value)
{
}

CmObject* FXmlAttribute::clone ()
{
	// Null when memory runs out, so a caller has to test the result.
	return new (std::nothrow) FXmlAttribute (*this);
}

//------------------------------------------------------------------------------

const XmlEntityTable::Row XmlEntityTable::rows[kRowCount] = {
// name, ISO 8859-1 code, Mac OS Roman code, escaped on write
	{"quot", 34, 34, true},
	{"amp", 38, 38, true},
	{"lt", 60, 60, true},
	{"gt", 62, 62, true},
	{"bsol", 92, 92, false},
	{"apos", 39, 39, false},
	{"excl", 33, 33, false},
	{"num", 35, 35, false},
	{"dollar", 36, 36, true},
	{"percnt", 37, 37, false},
	{"lpar", 40, 40, false},
	{"rpar", 41, 41, false},
	{"ast", 42, 42, false},
	{"plus", 43, 43, false},
	{"comma", 44, 44, false},
	{"hyphen", 45, 45, false},
	{"period", 46, 46, false},
	{"sol", 47, 47, false},
	{"colon", 58, 58, false},
	{"semi", 59, 59, false},
	{"equals", 61, 61, false},
	{"quest", 63, 63, false},
	{"commat", 64, 64, false},
	{"lsqb", 91, 91, false},
	{"rsqb", 93, 93, false},
	{"circ", 94, 94, true},
	{"horbar", 95, 95, false},
	{"grave", 96, 96, true},
	{"lcub", 123, 123, false},
	{"verbar", 124, 124, false},
	{"rcub", 125, 125, false},
	{"tilde", 126, 126, false},
	{"nl", 10, 10, true},
	{"cr", 13, 13, true},
	{"nbsp", 160, 255, true},
	{"iexcl", 161, 193, false},
	{"cent", 162, 162, false},
	{"pound", 163, 163, false},
	{"curren", 164, 219, false},
	{"yen", 165, 180, false},
	{"brvbar", 166, 255, false},
	{"sect", 167, 164, false},
	{"uml", 168, 172, false},
	{"copy", 169, 169, false},
	{"ordf", 170, 187, false},
	{"laquo", 171, 199, false},
	{"not", 172, 194, false},
	{"reg", 174, 168, false},
	{"macr", 175, 248, false},
	{"deg", 176, 161, false},
	{"plusmn", 177, 177, false},
	{"sup2", 178, 255, false},
	{"sup3", 179, 255, false},
	{"acute", 180, 171, false},
	{"micro", 181, 181, false},
	{"para", 182, 166, false},
	{"middot", 183, 225, false},
	{"cedil", 184, 252, false},
	{"sup1", 185, 255, false},
	{"ordm", 186, 188, false},
	{"raquo", 187, 200, false},
	{"frac14", 188, 255, false},
	{"frac12", 189, 255, false},
	{"half", 189, 255, false},
	{"frac34", 190, 255, false},
	{"iquest", 191, 192, false},
	{"Agrave", 192, 203, false},
	{"Aacute", 193, 231, false},
	{"Acirc", 194, 229, false},
	{"Atilde", 195, 204, false},
	{"Auml", 196, 128, false},
	{"Aring", 197, 129, false},
	{"AElig", 198, 174, false},
	{"Ccedil", 199, 130, false},
	{"Egrave", 200, 233, false},
	{"Eacute", 201, 131, false},
	{"Ecirc", 202, 230, false},
	{"Euml", 203, 232, false},
	{"Igrave", 204, 237, false},
	{"Iacute", 205, 234, false},
	{"Icirc", 206, 235, false},
	{"Iuml", 207, 236, false},
	{"ETH", 208, 255, false},
	{"Ntilde", 209, 132, false},
	{"Ograve", 210, 241, false},
	{"Oacute", 211, 238, false},
	{"Ocirc", 212, 239, false},
	{"Otilde", 213, 205, false},
	{"Ouml", 214, 133, false},
	{"times", 215, 255, false},
	{"Oslash", 216, 175, false},
	{"Ugrave", 217, 244, false},
	{"Uacute", 218, 242, false},
	{"Ucirc", 219, 243, false},
	{"Uuml", 220, 134, false},
	{"Yacute", 221, 255, false},
	{"THORN", 222, 255, false},
	{"szlig", 223, 167, false},
	{"agrave", 224, 136, false},
	{"aacute", 225, 135, false},
	{"acirc", 226, 137, false},
	{"atilde", 227, 139, false},
	{"auml", 228, 138, false},
	{"aring", 229, 140, false},
	{"aelig", 230, 190, false},
	{"ccedil", 231, 141, false},
	{"egrave", 232, 143, false},
	{"eacute", 233, 142, false},
	{"ecirc", 234, 144, false},
	{"euml", 235, 145, false},
	{"igrave", 236, 147, false},
	{"iacute", 237, 146, false},
	{"icirc", 238, 148, false},
	{"iuml", 239, 149, false},
	{"eth", 240, 255, false},
	{"ntilde", 241, 150, false},
	{"ograve", 242, 152, false},
	{"oacute", 243, 151, false},
	{"ocirc", 244, 153, false},
	{"otilde", 245, 155, false},
	{"ouml", 246, 154, false},
	{"divide", 247, 214, false},
	{"oslash", 248, 191, false},
	{"ugrave", 249, 157, false},
	{"uacute", 250, 156, false},
	{"ucirc", 251, 158, false},
	{"uuml", 252, 159, false},
	{"yacute", 253, 255, false},
	{"thorn", 254, 255, false},
	{"yuml", 255, 216, false},
};

// Exact, case-sensitive search: "Auml" and "auml" are different rows. The name comes from the
// middle of a text and has no terminator, so the length is compared before the bytes. Since 0
// means not found, no row may carry the code 0.
uint8 XmlEntityTable::decode (const char8* name, int32 length, bool macRoman)
{
	for (const Row& row : rows)
		if (static_cast<int32> (std::strlen (row.name)) == length && std::memcmp (row.name, name, length) == 0)
			return macRoman ? row.macRomanCode : row.latin1Code;
	return 0;
}

namespace {

bool isSpace (int32 c) { return c == ' ' || c == '\t'; }
bool isLineBreak (int32 c) { return c == '\r' || c == '\n'; }
bool isWhite (int32 c) { return isSpace (c) || isLineBreak (c); }
bool isLetter (int32 c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The byte a character reference or entity name stands for; 0 for none (a
// number whose low byte is 0 included).
uint8 resolveEntity (const char8* name, int32 length, bool macRoman)
{
	// "#65" gives 6 * 10 + 5 = 65 and "#x41" gives 4 * 16 + 1 = 65, both an A.
	if (length >= 1 && name[0] == '#')
	{
		bool hex = length >= 2 && (name[1] == 'x');
		int32 start = hex ? 2 : 1;
		if (start >= length)
			return 0;
		uint32 value = 0;
		for (int32 i = start; i < length; i++)
		{
			char8 c = name[i];
			uint32 digit;
			if (c >= '0' && c <= '9')
				digit = c - '0';
			else if (hex && c >= 'a' && c <= 'f')
				digit = c - 'a' + 10;
			else if (hex && c >= 'A' && c <= 'F')
				digit = c - 'A' + 10;
			else
				return 0;
			// A long number wraps around in 32 bits, which does not change its low byte, the part
			// that is kept: "#321" gives 321 - 256 = 65.
			value = value * (hex ? 16 : 10) + digit;
		}
		return static_cast<uint8> (value);
	}
	return XmlEntityTable::decode (name, length, macRoman);
}

// Decodes the references of an attribute value in place; answers the new
// length and whether a decoded byte was 0x80 or more.
int32 decodeEntities (char8* text, int32 length, bool macRoman, bool& highByte)
{
	int32 i = 0;
	while (i < length)
	{
		if (text[i] != '&')
		{
			i++;
			continue;
		}
		// When no semicolon follows, no later reference can be complete either, so the loop ends.
		const char8* semicolon = static_cast<const char8*> (std::memchr (text + i + 1, ';', length - i - 1));
		if (!semicolon)
			break;
		int32 end = static_cast<int32> (semicolon - text);
		uint8 byte = resolveEntity (text + i + 1, end - i - 1, macRoman);
		// The ampersand stays and the scan moves on by one byte. In "a & b &lt; c" the name " b
		// &lt" fails, but the real reference inside it is still found.
		if (byte == 0)
		{
			i++;
			continue;
		}
		if (byte >= 0x80)
			highByte = true;
		text[i] = static_cast<char8> (byte);
		// The tail closes up behind the decoded byte and i steps past it, so a decoded ampersand
		// is not read again: in the 8 bytes of "&amp;lt;" the tail "lt;" moves to index 1, the
		// length drops by 4 and "&lt;" remains.
		std::memmove (text + i + 1, text + end + 1, length - end - 1);
		length -= end - i;
		i++;
	}
	return length;
}

// One row per error code.
const char16* const kErrorTexts[] = {
	u"",
	u"Xml data malformed!",
	u"Unexpected tag or invalid attributes!",
	u"Unexpected end of file!",
	u"Not enough actual attributes in tag!",
	u"Unexpected Tag!"};

} // namespace

// A step writes at most one byte for the one or more it consumes, so the output is never longer
// than the input. lineStart begins as true, so blanks at the very start of the text go too.
int32 normalizeXmlText (XmlTextBuffer& out, const char8* text, int32 length)
{
	if (!text || !out.bytes)
		return 0;
	int32 written = 0;
	bool lineStart = true;
	int32 i = 0;
	while (i < length)
	{
		char8 c = text[i];
		if (lineStart && isSpace (c))
		{
			i++;
			continue;
		}
		lineStart = false;
		if (isLineBreak (c))
		{
			out.bytes[written++] = (out.flags & XmlTextBuffer::kLineBreaksAsSpace) ? ' ' : '\n';
			i++;
			if (i < length && isLineBreak (text[i]))
				i++;
			lineStart = true;
			continue;
		}
		if (c == '&' && (out.flags & XmlTextBuffer::kDecodeEntities))
		{
			if (i == length - 1)
				break;  // a trailing ampersand is dropped
			int32 j = i + 1;
			// Looks at most 10 bytes ahead for the semicolon and gives up at white space. Without
			// a known name the ampersand is written as it is and the bytes after it follow as
			// ordinary text.
			while (j < length && j - (i + 1) < 10 && text[j] != ';' && !isWhite (text[j]))
				j++;
			if (j < length && text[j] == ';')
			{
				// No reader options reach this function, so names resolve to their ISO 8859-1
				// codes here.
				uint8 byte = resolveEntity (text + i + 1, j - i - 1, false);
				if (byte != 0)
				{
					out.bytes[written++] = static_cast<char8> (byte);
					i = j + 1;
					continue;
				}
			}
			out.bytes[written++] = '&';
			i++;
			continue;
		}
		out.bytes[written++] = c;
		i++;
	}
	return written;
}

//------------------------------------------------------------------------------

XmlReader::XmlReader (FStream* stream, bool buffered)
: elementStack (new CmStack), attributePool (new CmArray (0, 10))
{
	// One byte beyond the limit, for the terminator written at token[tokenLength].
	tokenBytes.resize (kTokenLimit + 1);
	token = tokenBytes.data ();
	block.setGrowStep (4096);
	(void)block.grow (buffered ? 2048 : 1);
	setStream (stream);
}

XmlReader::~XmlReader ()
{
	if (stream)
		stream->release ();
	// Names are left here when a parse ended inside an element, through an error, a stop request
	// or the end of the data.
	while (CmObject* name = elementStack->pop ())
		name->release ();
	elementStack->release ();
	for (int32 i = 0; i < attributePool->getCount (); i++)
		attributePool->at (i)->release ();
	attributePool->release ();
}

void XmlReader::setStream (FStream* newStream)
{
	// Taken before the old reference is given up, so that setting the same stream again cannot
	// destroy it.
	if (newStream)
		newStream->addRef ();
	if (stream)
		stream->release ();
	stream = newStream;
}

bool XmlReader::refill ()
{
	uint8* data = static_cast<uint8*> (block.getData ());
	uint32 size = block.getSize ();
	uint32 filled = 0;
	// A byte that peek took from the stream comes before what the stream delivers next, so it
	// opens the new block. The cast strips the 0x100 marker.
	if (lookAheadByte)
	{
		data[0] = static_cast<uint8> (lookAheadByte);
		lookAheadByte = 0;
		filled = 1;
	}
	int32 got = 0;
	if (stream && size > filled)
	{
		// A failed read counts as no bytes, so the parser sees a read error as the end of the
		// data.
		if (stream->read (data + filled, static_cast<int32> (size - filled), &got) != kResultOk || got < 0)
			got = 0;
	}
	block.setUsedSize (filled + got);
	readPosition = 0;
	return filled + got > 0;
}

int32 XmlReader::getAfterRefill ()
{
	if (!refill ())
		return -1;
	uint8 byte = static_cast<const uint8*> (block.getData ())[readPosition];
	if (byte == 0)
		return -1;  // stays unread: the data ends here for every later read too
	readPosition++;
	return byte;
}

int32 XmlReader::peek ()
{
	if (readPosition < block.getUsedSize ())
	{
		uint8 byte = static_cast<const uint8*> (block.getData ())[readPosition];
		return byte == 0 ? -1 : byte;
	}
	// With the block used up, one byte is read on its own. A refill would overwrite the byte read
	// last, and unget could no longer just step back.
	if (!lookAheadByte)
	{
		uint8 byte = 0;
		int32 got = 0;
		if (!stream || stream->read (&byte, 1, &got) != kResultOk || got != 1)
			return -1;
		// The marker keeps a zero byte distinct from the 0 that means none.
		lookAheadByte = 0x100 | byte;
	}
	uint8 byte = static_cast<uint8> (lookAheadByte);
	return byte == 0 ? -1 : byte;
}

// c must be the byte read last, and several bytes go back in reverse order. Its value is tested
// just for the end of the data, which consumed nothing; the byte itself is not stored again.
// Stepping back over the start of a block needs a stream that can tell and seek.
void XmlReader::unget (int32 c)
{
	if (c < 0)
		return;
	if (readPosition > 0)
	{
		readPosition--;
		return;
	}
	// The byte lies in the block before: read a block that starts with it.
	int64 position = 0;
	if (!stream || stream->tell (&position) != kResultOk)
		return;
	// The stream stands behind the block and any byte read ahead. At 8192, with a block of 4096
	// bytes and nothing read ahead, the wanted byte is at 8192 - 4097 = 4095.
	position -= block.getUsedSize () + 1 + (lookAheadByte ? 1 : 0);
	if (position < 0)
		return;
	int64 reached = 0;
	if (stream->seek (position, FStreamer::kSeekSet, &reached) != kResultOk)
		return;
	// Dropped because the stream delivers this byte again after the seek.
	lookAheadByte = 0;
	block.setUsedSize (0);
	refill ();
}

int64 XmlReader::getPosition () const
{
	int64 position = 0;
	if (!stream || stream->tell (&position) != kResultOk)
		return 0;
	// With 4096 bytes read into the block and 100 consumed this gives 4096 - 4096 + 100 = 100.
	// With the block used up and one byte read ahead it gives 4097 - 4096 + 4096 - 1 = 4096.
	return position - block.getUsedSize () + readPosition - (lookAheadByte ? 1 : 0);
}

void XmlReader::setMacRomanEntities (bool on)
{
	if (on)
		options |= kMacRomanEntities;
	else
		options &= ~static_cast<uint32> (kMacRomanEntities);
}

const char16* XmlReader::XmlErrorText () const
{
	// Derived readers can set error themselves, so a code outside the table gives the empty text.
	if (error < 1 || error > 5)
		return kErrorTexts[0];
	return kErrorTexts[error];
}

void XmlReader::XmlErrorLineText (String& out) const
{
	out.printf (u"Line %d", lineCount + 1);
}

bool XmlReader::endElement (const char8*, int32) { return true; }
void XmlReader::characterData (const char8*, int32, int32) {}
void XmlReader::comment (const char8*, int32, bool) {}

bool XmlReader::putTokenGrowing (int32 byte, bool unlimited)
{
	if (tokenLength >= kTokenLimit && !unlimited)
		return false;
	// Keeps one byte free for the terminator: the first 4097 bytes of room become 8194 when byte
	// 4097 of a long token arrives.
	if (tokenLength + 1 >= static_cast<int32> (tokenBytes.size ()))
	{
		tokenBytes.resize (tokenBytes.size () * 2);
		// resize may move the bytes, which makes pointers taken into the old token stale.
		token = tokenBytes.data ();
	}
	token[tokenLength++] = static_cast<char8> (byte);
	return true;
}

// rest may have at most 4 bytes, the size of read. In "--->" the first hyphen finds "-" and then
// "-" instead of ">", and both go back, so that the next hyphen can match.
bool XmlReader::followedBy (const char8* rest)
{
	int32 read[4];
	int32 count = 0;
	for (; rest[count]; count++)
	{
		read[count] = get ();
		if (read[count] != static_cast<uint8> (rest[count]))
		{
			// The last byte goes back first, as unget demands. The mismatch may be -1, which unget
			// ignores.
			while (count >= 0)
				unget (read[count--]);
			return false;
		}
	}
	return true;
}

void XmlReader::setError (int32 code)
{
	// The first error wins: a hook that sets error to 4 and then answers false keeps 4, although
	// kUnexpectedTag is reported after it.
	if (error == kNoError)
		error = code;
}

void XmlReader::finishLineBreak (int32 c)
{
	// Only peeked at, because in LF LF the second byte is a line break of its own and has to stay
	// unread.
	int32 next = peek ();
	if ((c == '\r' && next == '\n') || (c == '\n' && next == '\r'))
		get ();
}

//------------------------------------------------------------------------------
// Tokens

XmlReader::Token XmlReader::readToken (bool inTag)
{
	tokenLength = 0;
	int32 c = get ();
	if (c < 0)
		return Token::End;
	// Outside tags, kSpacesInTokens lets a blank start a text token, so that leading blanks reach
	// characterData.
	if (isSpace (c) && !(options & kSpacesInTokens))
	{
		while (isSpace (c))
			c = get ();
		unget (c);
		return Token::Spaces;
	}
	if (isLineBreak (c))
	{
		finishLineBreak (c);
		lineCount++;
		return Token::LineBreak;
	}
	if (inTag)
	{
		if (c == '/')
			return get () == '>' ? Token::EmptyTagEnd : Token::Malformed;
		if (c == '>')
			return Token::TagEnd;
		if (c == '?')
			return get () == '>' ? Token::PIEnd : Token::Malformed;
		return readAttributeToken (c);
	}
	if (c != '<')
		return readTextToken (c);

	int32 d = get ();
	if (d == '/')
	{
		for (;;)
		{
			int32 e = get ();
			if (e < 0 || isWhite (e) || tokenLength >= kTokenLimit)
				return Token::Malformed;
			if (e == '>')
				break;
			token[tokenLength++] = static_cast<char8> (e);
		}
		token[tokenLength] = 0;
		return Token::EndTag;
	}
	if (d == '!')
	{
		int32 e = get ();
		int32 skip = 0;
		Token kind = Token::Malformed;
		if (e == '-')
			skip = 1, kind = Token::CommentStart;
		else if (e == '[')
			skip = 6, kind = Token::CDataStart;
		else if (e == 'D' || e == 'd')
			skip = 6, kind = Token::Declaration;
		// The rest of the opening is skipped by count and not compared: one hyphen for a comment,
		// 6 bytes for "CDATA[" or "OCTYPE".
		for (int32 i = 0; i < skip; i++)
			get ();
		return kind;
	}
	Token kind = Token::StartTag;
	if (d == '?')
		kind = Token::ProcessingInstruction;
	else
		unget (d);
	for (;;)
	{
		int32 e = get ();
		// Not reported here: the tag loop that follows gets End from its next readToken and sets
		// the error.
		if (e < 0)
			break;
		// The byte that ends the name goes back, because the tag loop needs it to see "/>", ">" or
		// a line break to count. In a processing instruction "/" and ">" do not end the name.
		if (isWhite (e) || (kind == Token::StartTag && (e == '/' || e == '>')))
		{
			unget (e);
			break;
		}
		if (tokenLength >= kTokenLimit)
			return Token::Malformed;
		token[tokenLength++] = static_cast<char8> (e);
	}
	token[tokenLength] = 0;
	return kind;
}

XmlReader::Token XmlReader::readTextToken (int32 c)
{
	// With p open, "a <b>x</b></p>" gives the single token "a <b>x</b>", and no hook hears of b.
	// With no element open, the next "<" ends the text.
	CmString* open = static_cast<CmString*> (elementStack->top ());
	const char8* openName = open ? open->text8 () : nullptr;
	int32 openLength = openName ? static_cast<int32> (std::strlen (openName)) : 0;
	for (;;)
	{
		if (c < 0)
		{
			tokenLength = 0;  // a text that runs into the end of the data is dropped
			return Token::End;
		}
		if (c == '<')
		{
			if (!openName)
			{
				unget (c);
				break;
			}
			// The end tag of the innermost open element ends the text; any
			// other "<" belongs to it.
			char8 seen[kTokenLimit + 2];
			int32 seenCount = 0;
			bool isEndTag = true;
			// With ab open, "</ac" matches "/" and "a"; the c goes back, "</a" joins the token and
			// c is then read as text. A mismatch that is itself a "<" gets its own chance to start
			// the end tag.
			for (int32 k = 0; k <= openLength; k++)
			{
				int32 expected = k == 0 ? '/' : static_cast<uint8> (openName[k - 1]);
				int32 d = get ();
				if (d != expected)
				{
					unget (d);  // looked at again as text
					isEndTag = false;
					break;
				}
				seen[seenCount++] = static_cast<char8> (d);
			}
			if (isEndTag)
			{
				// Gives back the whole start of the end tag, last byte first, so that handleText
				// and then readToken meet it again.
				while (seenCount > 0)
					unget (static_cast<uint8> (seen[--seenCount]));
				unget (c);
				break;
			}
			token[tokenLength++] = '<';
			int32 taken = 0;
			while (taken < seenCount && tokenLength < kTokenLimit)
				token[tokenLength++] = seen[taken++];
			// The token is full: matched bytes that did not fit go back, and handleText carries on
			// with them.
			if (taken < seenCount)
			{
				while (seenCount > taken)
					unget (static_cast<uint8> (seen[--seenCount]));
				break;
			}
		}
		else
			token[tokenLength++] = static_cast<char8> (c);
		if (tokenLength >= kTokenLimit)
			break;
		c = get ();
	}
	token[tokenLength] = 0;
	return Token::Text;
}

XmlReader::Token XmlReader::readAttributeToken (int32 c)
{
	// Collects the attribute as written, both quotes included, for parseAttribute to split.
	// longValues lifts the limit for the whole token, the name too, which is why parseAttribute
	// tests the name's length itself.
	auto append = [this] (int32 byte) { return putToken (byte, longValues); };
	for (;;)
	{
		if (c < 0 || !append (c))
			return Token::Malformed;
		if (c == '=')
			break;
		c = get ();
	}
	c = get ();
	while (isWhite (c))
	{
		if (!append (c))
			return Token::Malformed;
		c = get ();
	}
	if (c != '"' && c != '\'')
		return Token::Malformed;
	int32 quote = c;
	if (!append (c))
		return Token::Malformed;
	// With kBackslashQuotes a quote after a backslash does not end the value, and the backslash
	// stays in it. parseAttribute finds the closing quote by the same rule, and the two must stay
	// in step.
	int32 previous = 0;
	for (;;)
	{
		c = get ();
		if (c < 0 || !append (c))
			return Token::Malformed;
		if (c == quote && !((options & kBackslashQuotes) && previous == '\\'))
			break;
		previous = c;
	}
	token[tokenLength] = 0;
	return Token::Attribute;
}

//------------------------------------------------------------------------------
// The parse loop

bool XmlReader::parse (int32 userArg)
{
	// A hook may call parse with an argument of its own, so the outer one is put back at the end.
	int32 savedUserArg = currentUserArg;
	currentUserArg = userArg;
	error = kNoError;
	// In a nested parse the element whose hook is running is already on the stack: for b inside a
	// the count is 2, and the parse ends when "</b>" brings it to 1. A call with an empty stack
	// cannot reach -1 and runs on. An empty element was not pushed, so a nested parse from its
	// hook would run to the parent's end tag; hooks must look at isEmpty first.
	int32 openAtStart = elementStack->getCount ();
	// parse does not clear stopRequested: while it is set, a further call returns true without
	// reading.
	while (error == kNoError && !stopRequested)
	{
		Token kind = readToken (false);
		// The end of the data is no error here, even with elements still open.
		if (kind == Token::End)
			break;
		switch (kind)
		{
			case Token::Spaces:
			case Token::LineBreak:
				break;
			case Token::StartTag:
				handleStartTag ();
				break;
			case Token::EndTag:
				handleEndTag ();
				break;
			case Token::Text:
				handleText ();
				break;
			case Token::ProcessingInstruction:
				handleProcessingInstruction ();
				break;
			case Token::CommentStart:
				if (options & kDeliverComments)
					deliverComment (userArg);
				else
					skipComment ();
				break;
			case Token::CDataStart:
				skipCData ();
				break;
			case Token::Declaration:
				skipDeclaration ();
				break;
			default:
				setError (kMalformed);
				break;
		}
		if (kind == Token::EndTag && error == kNoError)
		{
			int32 open = elementStack->getCount ();
			// What follows the root element stays unread in the stream.
			if ((options & kStopAtRootEnd) && open == 0)
				break;
			if (open == openAtStart - 1)
				break;
		}
	}
	currentUserArg = savedUserArg;
	return error == kNoError;
}

bool XmlReader::skipContent ()
{
	// parse ends at the end tag of the element on top of the stack, and endElement is not called
	// for that one either. Hooks that still run get 0 as userArg.
	suppressCallbacks = true;
	bool result = parse (0);
	suppressCallbacks = false;
	return result;
}

void XmlReader::recycle (CmArray& list)
{
	for (int32 i = 0; i < list.getCount (); i++)
		attributePool->add (list.at (i));
	list.removeAll ();
}

bool XmlReader::parseAttribute (CmArray& list)
{
	int32 i = 0;
	while (i < tokenLength && token[i] != '=' && !isWhite (token[i]))
		i++;
	int32 nameLength = i;
	// 47 bytes are the longest name, as the buffer below also needs its terminator.
	if (nameLength >= kNameLimit)
		return false;  // names stay short even for long values
	while (i < tokenLength && isWhite (token[i]))
		i++;
	if (i >= tokenLength || token[i] != '=')
		return false;
	i++;
	while (i < tokenLength && isWhite (token[i]))
		i++;
	if (i >= tokenLength || (token[i] != '"' && token[i] != '\''))
		return false;
	char8 quote = token[i++];
	int32 valueStart = i;
	while (i < tokenLength && !(token[i] == quote && !((options & kBackslashQuotes) && i > valueStart && token[i - 1] == '\\')))
		i++;
	int32 valueLength = i - valueStart;
	// Measured on the value as written, before decoding shortens it.
	if (valueLength >= kValueLimit && !longValues)
		return false;

	char8 name[kNameLimit];
	std::memcpy (name, token, nameLength);
	name[nameLength] = 0;
	char8* value = token + valueStart;
	bool highByte = false;
	// The closing quote was found before decoding, so a "&quot;" inside the value cannot end it.
	// The value does not grow, so its terminator lands on the closing quote at the latest.
	valueLength = decodeEntities (value, valueLength, (options & kMacRomanEntities) != 0, highByte);
	value[valueLength] = 0;

	// A record from an earlier tag is used again if the pool has one; new ones are made just while
	// tags in progress hold all the others.
	FXmlAttribute* record = nullptr;
	int32 pooled = attributePool->getCount ();
	if (pooled > 0)
	{
		record = static_cast<FXmlAttribute*> (attributePool->at (pooled - 1));
		attributePool->removeAt (pooled - 1);
		record->name.assign (name);
		record->value.assign (value);
	}
	else
	{
		record = new (std::nothrow) FXmlAttribute (name, value);
		if (!record)
			return false;
	}
	// highByte comes from decoded references; a byte of 0x80 or more that stood raw in the
	// document does not set it.
	if ((options & kWideHighValues) && highByte)
		record->value.makeWide (0);
	list.add (record);
	return true;
}

void XmlReader::handleStartTag ()
{
	// This first reference is held until the hook has returned, because a nested parse pops the
	// name and releases the stack's reference while startElement may still use the text.
	CmString* name = new (std::nothrow) CmString (token, tokenLength, false);
	if (!name)
	{
		setError (kMalformed);
		return;
	}
	CmArray list (0, 10);
	bool isEmpty = false;
	for (bool done = false; !done && error == kNoError;)
	{
		switch (readToken (true))
		{
			case Token::Attribute:
				if (!parseAttribute (list))
					setError (kMalformed);
				break;
			case Token::Spaces:
			case Token::LineBreak:
				break;
			case Token::EmptyTagEnd:
				isEmpty = true;
				done = true;
				break;
			case Token::TagEnd:
				done = true;
				break;
			default:
				setError (kMalformed);
				break;
		}
	}
	if (error == kNoError)
	{
		if (!isEmpty)
		{
			// Pushed before the hook runs, since parse and skipContent called there rely on it. An
			// empty element is not pushed and gets no endElement call.
			name->addRef ();
			elementStack->push (name);
		}
		if (!startElement (name->text8 (), &list, isEmpty, currentUserArg))
			setError (kUnexpectedTag);
	}
	name->release ();
	// Done after the hook, so that tags read by a nested parse cannot take these records from the
	// pool while the hook still uses them.
	recycle (list);
}

void XmlReader::handleEndTag ()
{
	CmString* open = static_cast<CmString*> (elementStack->pop ());
	if (!open)
	{
		setError (kMalformed);
		return;
	}
	const char8* openName = open->text8 ();
	size_t length = std::strlen (openName);
	if (static_cast<size_t> (tokenLength) < length || std::memcmp (token, openName, length) != 0)
		setError (kMalformed);
	else if (!suppressCallbacks && !endElement (openName, currentUserArg))
		setError (kUnexpectedTag);
	// Released last, since openName points into it and was handed to the hook.
	open->release ();
}

// Delivers the token, then reads on for text the token could not take. An entity or a line may be
// cut between two calls, so a hook should join the pieces before it calls normalizeXmlText. Pieces
// after the first have no terminator; the length counts.
void XmlReader::handleText ()
{
	if (!suppressCallbacks)
		characterData (token, tokenLength, currentUserArg);
	char8 piece[kTokenLimit];
	int32 count = 0;
	for (;;)
	{
		int32 c = get ();
		if (c < 0)
		{
			setError (kUnexpectedEnd);
			break;
		}
		if (c == '<')
		{
			// A "<" before anything else, as in "a < b", is data. peek leaves the "<" in the
			// block, so unget is a plain step back.
			int32 next = peek ();
			if (next == '/' || next == '?' || next == '!' || next == '_' || isLetter (next))
			{
				unget (c);
				break;
			}
		}
		piece[count++] = static_cast<char8> (c);
		if (count == kTokenLimit)
		{
			if (!suppressCallbacks)
				characterData (piece, count, currentUserArg);
			count = 0;
		}
	}
	if (count > 0 && !suppressCallbacks)
		characterData (piece, count, currentUserArg);
	// Left out after an error, so a hook must not count on this closing call to free what it
	// collected.
	if (error == kNoError && !suppressCallbacks)
		characterData (piece, 0, currentUserArg);
}

void XmlReader::handleProcessingInstruction ()
{
	CmArray list (0, 10);
	for (bool done = false; !done && error == kNoError;)
	{
		switch (readToken (true))
		{
			case Token::Attribute:
				if (!parseAttribute (list))
					setError (kMalformed);
				break;
			case Token::Spaces:
				break;
			case Token::PIEnd:
				done = true;
				break;
			default:
				setError (kMalformed);
				break;
		}
	}
	for (int32 i = 0; i < list.getCount (); i++)
	{
		FXmlAttribute* attribute = static_cast<FXmlAttribute*> (list.at (i));
		// 65001 is the Windows code page number of UTF-8. Other values leave codePage as it was,
		// and the name of the instruction is not looked at.
		if (std::strcmp (attribute->name.text8 (), "encoding") == 0 && std::strcmp (attribute->value.text8 (), "utf-8") == 0)
			codePage = 65001;
	}
	recycle (list);
}

void XmlReader::skipComment ()
{
	// Counts comments opened inside this one: in "<!-- a <!-- b --> c -->" the first "-->" takes
	// depth from 1 to 0 and the second ends the comment.
	int32 depth = 0;
	for (;;)
	{
		int32 c = get ();
		if (c < 0)
		{
			setError (kUnexpectedEnd);
			return;
		}
		if (isLineBreak (c))
		{
			finishLineBreak (c);
			lineCount++;
		}
		else if (c == '-' && followedBy ("->"))
		{
			if (depth == 0)
				return;
			depth--;
		}
		else if (c == '<' && followedBy ("!--"))
			depth++;
	}
}

void XmlReader::deliverComment (int32 userArg)
{
	// piece has one byte more for the terminator, because the comment hook gets no length.
	static constexpr int32 kPieceLimit = 4094;
	char8 piece[kPieceLimit + 1];
	int32 count = 0;
	int32 depth = 0;
	auto deliver = [&] (bool isLast) {
		piece[count] = 0;
		comment (piece, userArg, isLast);
		count = 0;
	};
	auto collect = [&] (int32 byte) {
		piece[count++] = static_cast<char8> (byte);
		if (count == kPieceLimit)
			deliver (false);
	};
	for (;;)
	{
		int32 c = get ();
		if (c < 0)
		{
			setError (kUnexpectedEnd);
			return;
		}
		if (isLineBreak (c))
		{
			// Line breaks are passed on as they stand, both bytes of a pair, but a pair counts as
			// one line.
			collect (c);
			int32 next = peek ();
			if ((c == '\r' && next == '\n') || (c == '\n' && next == '\r'))
				collect (get ());
			lineCount++;
			continue;
		}
		if (c == '-' && followedBy ("->"))
		{
			if (depth == 0)
			{
				// A comment without text, such as "<!---->", causes no call.
				if (count > 0)
					deliver (true);
				return;
			}
			depth--;
			continue;
		}
		if (c == '<' && followedBy ("!--"))
		{
			// For "a<!--b-->c-->" without this option the hook gets "abc", with the inner marks
			// left out. With it the hook gets "a" and "b", both marked as last, and "c-->" is then
			// parsed as content, since depth was not raised.
			if (options & kSplitNestedComments)
			{
				if (count > 0)
					deliver (true);
			}
			else
				depth++;
			continue;
		}
		collect (c);
	}
}

void XmlReader::skipCData ()
{
	// Reached when a section stands where a token begins; after text in the same element it
	// belongs to that raw text. "]]]>" ends it too, because followedBy gives back what did not
	// match.
	for (;;)
	{
		int32 c = get ();
		if (c < 0)
		{
			setError (kUnexpectedEnd);
			return;
		}
		if (isLineBreak (c))
		{
			finishLineBreak (c);
			lineCount++;
		}
		else if (c == ']' && followedBy ("]>"))
			return;
	}
}

void XmlReader::skipDeclaration ()
{
	// A ">" in double quotes or brackets does not end the declaration: in "<!DOCTYPE a [<!ELEMENT
	// b ANY>]>" the first ">" falls inside the brackets and the last one ends the skipping.
	bool inQuotes = false;
	bool inBrackets = false;
	for (;;)
	{
		int32 c = get ();
		if (c < 0)
		{
			setError (kUnexpectedEnd);
			return;
		}
		if (isLineBreak (c))
		{
			finishLineBreak (c);
			lineCount++;
		}
		else if (c == '"' && !inBrackets)
			inQuotes = !inQuotes;
		else if (c == '[' && !inQuotes)
			inBrackets = true;
		else if (c == ']' && !inQuotes)
			inBrackets = false;
		else if (c == '>' && !inQuotes && !inBrackets)
			return;
	}
}
