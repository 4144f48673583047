#pragma once
// IXmlHandler: what the expat-based parser reports while it reads; XmlHandler:
// a base with empty callbacks, so a reader overrides only what it needs.

#include "collect/cmobject.h"

class CmArray;
class IXmlParser2;

// Texts are UTF-8 as the parser delivers them.
class IXmlHandler: public FUnknown
{
public:
	// attributes: a null-terminated array of alternating names and values.
	virtual void startElement (IXmlParser2* parser, const char8* name, const char8** attributes) = 0;
	virtual void endElement (IXmlParser2* parser, const char8* name) = 0;
	// Not terminated; one run of text may come in several calls.
	virtual void characterData (IXmlParser2* parser, const char8* text, int32 length) = 0;
	virtual void comment (IXmlParser2* parser, const char8* text) = 0;

	static const FUID iid;
};

class XmlHandler: public CmObject, public IXmlHandler
{
public:
	DECLARE_CMCLASS (XmlHandler, CmObject)

	XmlHandler ();
	XmlHandler (const XmlHandler& other);
	~XmlHandler () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;
	CmObject* clone () override;

	void startElement (IXmlParser2* parser, const char8* name, const char8** attributes) override;
	void endElement (IXmlParser2* parser, const char8* name) override;
	void characterData (IXmlParser2* parser, const char8* text, int32 length) override;
	void comment (IXmlParser2* parser, const char8* text) override;

	// The open elements of a subclass, top at index 0; the stack owns them.
	void pushElement (CmObject* element);
	CmObject* topElement () const;
	void popElement ();

protected:
	CmArray* elementStack;
};
