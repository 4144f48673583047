/*
 * Supplies parse callbacks that do nothing and a stack of objects, so that a derived reader
 * overrides just the events it needs and can push in its start callback and pop in its end
 * callback.
 */
#include "base/xmlhandler.h"

#include "base/fclassregistry.h"
#include "collect/cmarray.h"

#include <new>

// 8BC2E9B899104B12AB3540EA0F9DD7E1
constinit const FUID IXmlHandler::iid (0x8BC2E9B8, 0x99104B12, 0xAB3540EA, 0x0F9DD7E1);

MetaClass XmlHandler::metaClass ("XmlHandler", &createFObject<XmlHandler>, nullptr, &CmObject::metaClass);

XmlHandler::XmlHandler ()
: elementStack (new CmArray (0, 10))
{
	elementStack->ownership = 1;
}

XmlHandler::XmlHandler (const XmlHandler& other)
: CmObject (), IXmlHandler (), elementStack (new CmArray (*other.elementStack))
{
}

XmlHandler::~XmlHandler ()
{
	elementStack->release ();
}

tresult XmlHandler::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IXmlHandler::iid == iid)
	{
		addRef ();
		*obj = static_cast<IXmlHandler*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

// Both bases declare the counting methods; forwarding keeps a single count, whichever base pointer
// the caller holds.
uint32 XmlHandler::addRef () { return FObject::addRef (); }
uint32 XmlHandler::release () { return FObject::release (); }

CmObject* XmlHandler::clone ()
{
	return new (std::nothrow) XmlHandler (*this);
}

void XmlHandler::startElement (IXmlParser2*, const char8*, const char8**) {}
void XmlHandler::endElement (IXmlParser2*, const char8*) {}
void XmlHandler::characterData (IXmlParser2*, const char8*, int32) {}
void XmlHandler::comment (IXmlParser2*, const char8*) {}

void XmlHandler::pushElement (CmObject* element)
{
	// Older entries move up: after pushing A and then B, B is at 0 and A at 1, so reading and
	// popping use index 0.
	elementStack->insertAt (0, element);
}

CmObject* XmlHandler::topElement () const
{
	return elementStack->at (0);
}

void XmlHandler::popElement ()
{
	if (elementStack->getCount () > 0)
		elementStack->removeAt (0);
}
