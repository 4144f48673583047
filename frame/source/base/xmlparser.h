#pragma once
// FXmlParser: the small XML parser behind the component interface IXmlParser,
// for code that knows only interfaces; IXmlParserHandler, the plain callback
// table it reports to. Its start-up procedure registers the "XML File" type.

#include "base/funknown.h"
#include "base/xmlreader.h"

#include <atomic>

class FFileType;
class IXmlParser;

// Not reference counted and without an interface ID: the parser keeps a plain
// pointer, and the handler must outlive the parse.
class IXmlParserHandler
{
public:
	// names and values hold count attributes in document order. False fails
	// the parse with error 2.
	virtual bool startElement (IXmlParser* parser, const char8* name, int32 count, const char8** names,
	                           const char8** values, bool isEmpty, int32 userArg) = 0;
	virtual bool endElement (IXmlParser* parser, const char8* name, int32 userArg) = 0;
	// Raw bytes, not terminated; a call with length 0 ends a run of text.
	virtual void characterData (IXmlParser* parser, const char8* text, int32 length, int32 userArg) = 0;
};

// Results: 0 done, 1 not done, kInvalidArgument, kNotReady (no handler yet),
// kNoInterface.
class IXmlParser: public FUnknown
{
public:
	static constexpr tresult kNotReady = static_cast<tresult> (0x8000FFFF);

	// Only once: a second call answers 1 and changes nothing. The handler is
	// kept even when the stream is refused (null or no FStream).
	virtual tresult open (FUnknown* stream, IXmlParserHandler* handler) = 0;
	// 0 when the document parsed, 1 when it failed.
	virtual tresult parse (int32 userArg) = 0;
	// Reason 1 sets error 2, anything else error 1; a running parse stops
	// before its next token.
	virtual tresult abort (int32 reason) = 0;
	// The innermost open element, or an empty text.
	virtual tresult getCurrentElement (const char8** name) = 0;
	// Option 0x08 (spaces inside tokens).
	virtual tresult setSpacesInText (bool on) = 0;
	// Option 0x10: the parse ends with the root element's end tag.
	virtual tresult stopAfterRoot () = 0;
	// Seeks the stream back over the bytes read ahead into the block, so that
	// the stream's next user reads them again.
	virtual tresult giveBackUnread () = 0;

	// The two class IDs that create the parser; both also answer its interface.
	static const FUID classID;
	static const FUID classID2;
};

class FXmlParser: public XmlReader, public IXmlParser
{
public:
	static constexpr int32 kMaxAttributes = 50;

	// Count 1, no stream, no handler.
	FXmlParser ();
	~FXmlParser () override;

	static const char8* className () { return "FXmlParser"; }

	// IXmlParser
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;
	tresult open (FUnknown* stream, IXmlParserHandler* handler) override;
	tresult parse (int32 userArg) override;
	tresult abort (int32 reason) override;
	tresult getCurrentElement (const char8** name) override;
	tresult setSpacesInText (bool on) override;
	tresult stopAfterRoot () override;
	tresult giveBackUnread () override;

	// XmlReader: forwarded to the handler.
	bool startElement (const char8* name, CmContainer* attributes, bool isEmpty, int32 userArg) override;
	bool endElement (const char8* name, int32 userArg) override;
	void characterData (const char8* text, int32 length, int32 userArg) override;

	IXmlParserHandler* getHandler () const { return handler; }

	// ---- Option word ----
	// One bit each of the option word, which is 0 after construction.
	bool getDeliverComments () const { return hasOption (kDeliverComments); }
	bool getBackslashQuotes () const { return hasOption (kBackslashQuotes); }
	bool getSplitNestedComments () const { return hasOption (kSplitNestedComments); }
	bool getSpacesInTokens () const { return hasOption (kSpacesInTokens); }
	bool getStopAtRootEnd () const { return hasOption (kStopAtRootEnd); }
	bool getWideHighValues () const { return hasOption (kWideHighValues); }
	bool getMacRomanEntities () const { return hasOption (kMacRomanEntities); }
	void setSpacesInTokens (bool on) { setOption (kSpacesInTokens, on); }
	void setStopAtRootEnd (bool on) { setOption (kStopAtRootEnd, on); }
	// ---- End of option word ----

private:
	// ---- Option word ----
	bool hasOption (uint32 bit) const { return (options & bit) != 0; }
	void setOption (uint32 bit, bool on) { options = on ? (options | bit) : (options & ~bit); }
	// ---- End of option word ----

	std::atomic<int32> refCount {1};
	IXmlParserHandler* handler = nullptr;
};

// The "XML File" type (xml, text/xml), registered at start-up.
FFileType& getXmlFileType ();
