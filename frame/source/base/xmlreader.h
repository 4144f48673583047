#pragma once
// XmlReader: the framework's own small XML parser. It reads 8-bit XML text from
// a stream through a block buffer and drives the hooks of a derived reader.
// Lenient on purpose: names are not validated, character data is delivered raw
// (entities are decoded only in attribute values), CDATA sections and document
// type declarations are skipped, and the text inside an element runs raw up to
// that element's own end tag.

#include "base/fbuffer.h"
#include "base/fstring.h"
#include "collect/cmobject.h"

#include <vector>

class CmArray;
class CmContainer;
class CmStack;
class FStream;

// One attribute of a start tag, in document order.
class FXmlAttribute: public CmObject
{
public:
	DECLARE_CMCLASS (FXmlAttribute, CmObject)

	FXmlAttribute ();
	// Both texts are copied up to their terminators; null gives the empty text.
	FXmlAttribute (const char8* name, const char8* value);
	FXmlAttribute (const FXmlAttribute& other);

	CmObject* clone () override;

	FString name;
	FString value;
};

// The named character entities the parser decodes and the writer encodes: two
// parallel tables with the same names and flags, one with ISO 8859-1 codes and
// one with Mac OS Roman codes.
struct XmlEntityTable
{
	struct Row
	{
		const char8* name;
		uint8 latin1Code;
		uint8 macRomanCode;
		bool escapeOnWrite;
	};

	static constexpr int32 kRowCount = 130;
	static const Row rows[kRowCount];

	// The code of the first row whose name equals the given bytes exactly; 0
	// when no row has that name.
	static uint8 decode (const char8* name, int32 length, bool macRoman);
};

// Character data collected by a hook, and the flags that shape it.
struct XmlTextBuffer
{
	enum Flags : uint32
	{
		kLineBreaksAsSpace = 0x01,  // else a line feed
		kDecodeEntities = 0x02
	};

	uint32 flags = 0;
	char8* bytes = nullptr;  // room for at least as many bytes as the text has
};

// Drops the white space at the start of every line, turns each line break into
// one space or line feed and, when asked, decodes entities. Answers the number
// of bytes written, without terminator.
int32 normalizeXmlText (XmlTextBuffer& out, const char8* text, int32 length);

class XmlReader
{
public:
	enum Options : uint32
	{
		kDeliverComments = 0x01,
		kBackslashQuotes = 0x02,
		kSplitNestedComments = 0x04,
		kSpacesInTokens = 0x08,
		kStopAtRootEnd = 0x10,
		kWideHighValues = 0x20,
		kMacRomanEntities = 0x40
	};

	enum Errors : int32
	{
		kNoError = 0,
		kMalformed = 1,
		kUnexpectedTag = 2,
		kUnexpectedEnd = 3,
		kMissingAttributes = 4,  // for readers that need attributes
		kUnknownTag = 5          // for readers that know their elements
	};

	static constexpr int32 kTokenLimit = 4096;
	static constexpr int32 kNameLimit = 48;    // this many name bytes fail
	static constexpr int32 kValueLimit = 2048;  // this many value bytes fail

	// Adds a reference to the stream. Every reader of this system asks for the
	// buffered form; both forms end with a 4096-byte block.
	XmlReader (FStream* stream, bool buffered);
	virtual ~XmlReader ();

	// Keeps a reference to the new stream. The block and the read position are
	// not reset.
	void setStream (FStream* stream);
	FStream* getStream () const { return stream; }

	// Clears the error and parses until the end of the data, the first error, a
	// stop request or, when parse runs from a hook, the end of the element that
	// was open when it was called. True when no error was set.
	bool parse (int32 userArg);
	// From inside startElement: consumes the content of the element just
	// opened. Meanwhile only start tags and comments reach the hooks.
	bool skipContent ();

	// The text of the current error; empty for none.
	const char16* XmlErrorText () const;
	// "Line %d", counting from 1.
	void XmlErrorLineText (String& out) const;
	int32 getError () const { return error; }
	int32 getLineCount () const { return lineCount; }

	// The stream offset of the next unread byte (a byte read ahead singly
	// counts as unread).
	int64 getPosition () const;

	void setMacRomanEntities (bool on);
	uint32 getCodePage () const { return codePage; }
	uint32 getOptions () const { return options; }
	void setOptions (uint32 value) { options = value; }

	// The hooks. attributes holds FXmlAttribute records in document order; they
	// are reused after the hook returns. False makes the parse fail with error 2.
	virtual bool startElement (const char8* name, CmContainer* attributes, bool isEmpty, int32 userArg) = 0;
	virtual bool endElement (const char8* name, int32 userArg);
	// Raw bytes of the document; a call with length 0 ends a text run.
	virtual void characterData (const char8* text, int32 length, int32 userArg);
	// isLast marks the last piece of a comment.
	virtual void comment (const char8* text, int32 userArg, bool isLast);

	XmlReader (const XmlReader&) = delete;
	XmlReader& operator= (const XmlReader&) = delete;

protected:
	FStream* stream = nullptr;
	// Set by readers whose values may be long: attribute tokens and values
	// then have no length limit. Other readers keep the limits.
	bool longValues = false;
	int32 lineCount = 0;
	bool suppressCallbacks = false;
	bool stopRequested = false;  // a hook may set it: the parse then ends successfully
	uint32 readPosition = 0;
	uint32 lookAheadByte = 0;  // 0: none; else the byte + 0x100
	int32 error = 0;
	Buffer block;
	CmStack* elementStack;
	CmArray* attributePool;
	uint32 options = 0;
	uint32 codePage = 0;

private:
	enum class Token
	{
		End,
		Spaces,
		LineBreak,
		StartTag,
		EndTag,
		ProcessingInstruction,
		CommentStart,
		CDataStart,
		Declaration,
		Text,
		EmptyTagEnd,
		TagEnd,
		PIEnd,
		Attribute,
		Malformed
	};

	// The byte source; -1 is the end of the data (a zero byte included).
	// Inline while the block holds bytes: it runs once per byte of a file.
	int32 get ()
	{
		if (readPosition < block.getUsedSize ())
		{
			uint8 byte = static_cast<const uint8*> (block.getData ())[readPosition];
			if (byte == 0)
				return -1;  // stays unread: the data ends here for every later read too
			readPosition++;
			return byte;
		}
		return getAfterRefill ();
	}
	int32 getAfterRefill ();
	int32 peek ();
	void unget (int32 c);
	bool refill ();

	Token readToken (bool inTag);
	Token readTextToken (int32 first);
	Token readAttributeToken (int32 first);
	// After a CR or LF: swallows the other half of a CR LF or LF CR pair.
	void finishLineBreak (int32 c);
	// Reads the bytes of rest when they come next; otherwise gives back what
	// it read and answers false.
	bool followedBy (const char8* rest);
	void setError (int32 code);

	void handleStartTag ();
	void handleEndTag ();
	void handleText ();
	void handleProcessingInstruction ();
	bool parseAttribute (CmArray& list);
	void skipComment ();
	void deliverComment (int32 userArg);
	void skipCData ();
	void skipDeclaration ();
	void recycle (CmArray& list);

	// Appends a byte to the token; false at the token limit. Inline while the
	// token has room: it runs once per byte of every name and value.
	bool putToken (int32 byte, bool unlimited = false)
	{
		if (tokenLength < kTokenLimit && tokenLength + 1 < static_cast<int32> (tokenBytes.size ()))
		{
			token[tokenLength++] = static_cast<char8> (byte);
			return true;
		}
		return putTokenGrowing (byte, unlimited);
	}
	bool putTokenGrowing (int32 byte, bool unlimited);

	std::vector<char8> tokenBytes;
	char8* token;  // tokenBytes' data, renewed when it grows
	int32 tokenLength = 0;
	int32 currentUserArg = 0;
};
