#pragma once
// FXmlWriter: writes XML text line by line, one tab of indentation per open
// element and CR LF at every line end; and the text escaping that every XML
// writer of the system uses.

#include "base/fbuffer.h"
#include "collect/cmobject.h"

class CmContainer;
class CmStack;
class FStream;

// The writer for code that knows only interfaces. Its start-element operation
// takes what the small parser's hook gets, so parser callbacks can feed it.
class IXmlWriter: public FUnknown
{
public:
	// A stream that is not a framework stream leaves the writer without one.
	virtual tresult setStream (FUnknown* stream) = 0;
	virtual tresult startElement (const char8* name, int32 count, const char8** names,
	                              const char8** values, bool isEmpty) = 0;
	virtual tresult endElement (const char8* name) = 0;
	virtual tresult characters (const char8* text, int32 length) = 0;

	static const FUID iid;
};

class FXmlWriter: public CmObject, public IXmlWriter
{
public:
	DECLARE_CMCLASS (FXmlWriter, CmObject)

	enum Options : uint32
	{
		kSkipEmptyValues = 0x01,
		kEscapeValues = 0x02  // attribute values in full escaping
	};

	explicit FXmlWriter (FStream* stream = nullptr, uint32 options = 0);
	FXmlWriter (const FXmlWriter& other);
	~FXmlWriter () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;
	CmObject* clone () override;

	// attributes holds FXmlAttribute records. The start tag of a non-empty
	// element is indented by the elements open around it; an empty element's
	// tag by all open elements.
	bool startElement (const char8* name, CmContainer* attributes, bool isEmpty);
	bool writeComment (const char8* text);
	void newLine ();
	// depth tabs, the text and CR LF; an empty text writes nothing.
	virtual bool writeLine (const char8* text, int32 depth);

	// IXmlWriter
	tresult setStream (FUnknown* stream) override;
	tresult startElement (const char8* name, int32 count, const char8** names, const char8** values,
	                      bool isEmpty) override;
	// 1, writing nothing, unless the name is the innermost open element's.
	tresult endElement (const char8* name) override;
	// Each line of the text on a line of its own; not escaped.
	tresult characters (const char8* text, int32 length) override;

	uint32 getOptions () const { return options; }
	int32 getDepth () const;

	// ---- Option bits ----
	bool getSkipEmptyValues () const { return (options & kSkipEmptyValues) != 0; }
	bool getEscapeValues () const { return (options & kEscapeValues) != 0; }
	// ---- End of option bits ----

private:
	bool writeBytes (const void* bytes, int32 count);

	FStream* stream = nullptr;
	CmStack* elementStack;
	uint32 options;
	Buffer line;
};

// Appends the escaped text to out, without terminator. Basic escaping turns
// & < > and the double quote into entities; full escaping writes the entity of
// every byte whose row is marked for writing and "&#x..;" for other bytes of
// 0x80 or more. Null gives false.
bool escapeXmlText (Buffer& out, const char8* text, bool basic);
// Basic escaping of a wide text, appended in UTF-8.
bool escapeXmlTextWide (Buffer& out, const char16* text);
