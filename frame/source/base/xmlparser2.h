#pragma once
// FXmlParser2: the conforming XML parser, a thin object over expat that reads a
// byte stream in 32768-byte blocks and reports to an IXmlHandler. And
// XmlLineWriter, a small line-oriented XML writer.

#include "base/fbuffer.h"
#include "collect/cmobject.h"

class IByteStream;
class IStringResult;
class IXmlHandler;
struct XML_ParserStruct;

class IXmlParser2: public FUnknown
{
public:
	// Keeps a reference to the handler; null delivers nothing.
	virtual void setHandler (IXmlHandler* handler) = 0;
	// True when the document element was read whole; anything after it is
	// left unread, with the stream standing at it.
	virtual bool parse (IByteStream* stream) = 0;
	// From a callback: the running parse fails.
	virtual void stop () = 0;
	// From a callback: the running parse returns true at once.
	virtual bool suspend () = 0;
	virtual bool resume (IByteStream* stream) = 0;
	virtual bool reset (const char8* encodingName) = 0;
	// False while a parse runs or is suspended.
	virtual bool setEncoding (const char8* encodingName) = 0;
	// "Xml Error: <message> \r\nLine: <n>"; false when there is no error.
	virtual bool getErrorText (IStringResult* out) = 0;

	static const FUID iid;
};

class FXmlParser2: public CmObject, public IXmlParser2
{
public:
	DECLARE_CMCLASS (FXmlParser2, CmObject)

	static constexpr int32 kBlockSize = 32768;

	// encodingName null lets expat find the encoding.
	explicit FXmlParser2 (IXmlHandler* handler = nullptr, const char8* encodingName = nullptr);
	// A parser of its own with the other's handler and no encoding.
	FXmlParser2 (const FXmlParser2& other);
	~FXmlParser2 () override;
	FXmlParser2& operator= (const FXmlParser2&) = delete;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;
	CmObject* clone () override;

	void setHandler (IXmlHandler* handler) override;
	bool parse (IByteStream* stream) override;
	void stop () override;
	bool suspend () override;
	bool resume (IByteStream* stream) override;
	bool reset (const char8* encodingName) override;
	bool setEncoding (const char8* encodingName) override;
	bool getErrorText (IStringResult* out) override;

	// 1-based; one less after an aborted parse.
	int32 getLineNumber () const;
	// Expat's error code; 0 for none.
	int32 getErrorCode () const;

	IXmlHandler* getHandler () const { return handler; }

private:
	void installHandlers ();

	static void onStartElement (void* userData, const char* name, const char** attributes);
	static void onEndElement (void* userData, const char* name);
	static void onCharacterData (void* userData, const char* text, int length);
	static void onComment (void* userData, const char* text);

	XML_ParserStruct* parser;
	IXmlHandler* handler = nullptr;
};

// Writes XML one line at a time: the level gives the indentation (a tab or
// three spaces per level), and every flushed line ends with CR LF unless
// noLineBreak is set.
class XmlLineWriter
{
public:
	explicit XmlLineWriter (IByteStream* stream);
	~XmlLineWriter ();
	XmlLineWriter (const XmlLineWriter&) = delete;
	XmlLineWriter& operator= (const XmlLineWriter&) = delete;

	bool writeDeclaration (bool withEncoding);
	bool beginElement (const char8* name, bool isEmpty);
	void openElement (const char8* name);
	void addAttribute (const char8* name, const char8* value);
	void addAttribute (const char8* name, const char16* value);
	void addAttribute (const char8* name, int64 value);
	void addAttribute (const char8* name, uint64 value);
	void addAttribute (const char8* name, double value);
	bool closeStartTag (bool isEmpty);
	bool endElement (const char8* name, bool breakLine);
	bool comment (const char8* text);
	bool comment (const char16* text);
	bool writeText (const char8* text);
	bool writeText (const char16* text);
	bool writeNumber (int64 value);
	bool writeNumber (double value);
	bool newLine ();

	int32 level = 0;
	bool noLineBreak = false;
	bool indentWithSpaces = false;

private:
	bool flush (int32 atLevel);
	bool writeBytes (const void* bytes, int32 count);

	IByteStream* stream;
	Buffer line;
};
