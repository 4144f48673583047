/*
 * Puts the XmlReader parser behind a reference-counted interface that can be created from either
 * of two class IDs. A caller opens the object with a stream and a handler and then calls parse;
 * XmlReader does the reading and comes back through the startElement, endElement and characterData
 * overrides, which pass the event to the handler. The handler pointer also marks the object as
 * opened: parse and abort refuse to work without it. At start-up the code registers the XML file
 * type.
 */
#include "base/xmlparser.h"

#include "base/fclassregistry.h"
#include "base/fonetime.h"
#include "base/fstream.h"
#include "collect/cmcontainer.h"
#include "collect/cmlinkedlist.h"
#include "collect/cmstring.h"
#include "storage/ffiletype.h"

#include <new>

const FUID IXmlParser::classID (0x1E918FA1, 0x96E911D5, 0xBECC00A0, 0xC9A636BC);
const FUID IXmlParser::classID2 (0x2537E8B9, 0xF40C4885, 0x8FFD8E5D, 0x5FE6C312);

namespace {

FUnknown* createXmlParser ()
{
	// The object starts with count 1, so the caller receives that reference without an addRef.
	FXmlParser* parser = new (std::nothrow) FXmlParser;
	return parser ? static_cast<IXmlParser*> (parser) : nullptr;
}

// Known by class ID only.
MetaClass parserRecord (nullptr, &createXmlParser, IXmlParser::classID);
MetaClass parserRecord2 (nullptr, &createXmlParser, IXmlParser::classID2);

bool registerXmlFileType ()
{
	static bool done = false;
	if (!done)
	{
		// Set before the registration, so that a nested call would not register the type a second
		// time.
		done = true;
		registerFileType (&getXmlFileType ());
	}
	return true;
}

OneTimeProcedure xmlFileTypeStartup (true, &registerXmlFileType, "FXmlParser", 0);

} // namespace

FFileType& getXmlFileType ()
{
	// Built on the first call, so start-up code can ask for it whatever the order in which static
	// objects are constructed.
	static FFileType type (u"XML File", nullptr, u"xml", u"xml", u"text/xml", nullptr);
	return type;
}

FXmlParser::FXmlParser () : XmlReader (nullptr, true) {}

FXmlParser::~FXmlParser () {}

tresult FXmlParser::queryInterface (const uint8* iid, void** obj)
{
	if (!obj)
		return kInvalidArgument;
	// FUnknown gets the same pointer as the two class IDs, so comparing FUnknown pointers
	// identifies the object.
	if (iid && (FUnknown::iid == iid || IXmlParser::classID == iid || IXmlParser::classID2 == iid))
	{
		addRef ();
		*obj = static_cast<IXmlParser*> (this);
		return kResultOk;
	}
	*obj = nullptr;
	return kNoInterface;
}

uint32 FXmlParser::addRef ()
{
	return static_cast<uint32> (refCount.fetch_add (1) + 1);
}

uint32 FXmlParser::release ()
{
	int32 left = refCount.fetch_sub (1) - 1;
	if (left == 0)
		delete this;
	return static_cast<uint32> (left < 0 ? 0 : left);
}

tresult FXmlParser::open (FUnknown* unknown, IXmlParserHandler* newHandler)
{
	if (handler)
		return kResultFalse;
	handler = newHandler;
	if (!unknown)
		return kInvalidArgument;
	FObject* object = nullptr;
	if (unknown->queryInterface (FObject::iid, reinterpret_cast<void**> (&object)) != kResultOk || !object)
		return kInvalidArgument;
	tresult result = kInvalidArgument;
	if (object->isKindOf ("FStream"))
	{
		setStream (static_cast<FStream*> (object));
		result = kResultOk;
	}
	// Gives back the reference that queryInterface added, whether or not the object was an
	// FStream.
	object->release ();
	return result;
}

tresult FXmlParser::parse (int32 userArg)
{
	if (!handler)
		return kNotReady;
	return XmlReader::parse (userArg) ? kResultOk : kResultFalse;
}

tresult FXmlParser::abort (int32 reason)
{
	if (!handler)
		return kNotReady;
	error = reason == 1 ? kUnexpectedTag : kMalformed;
	return kResultOk;
}

tresult FXmlParser::getCurrentElement (const char8** name)
{
	if (!name)
		return kInvalidArgument;
	auto* open = static_cast<CmString*> (elementStack->top ());
	*name = open ? open->text8 () : "";
	return kResultOk;
}

tresult FXmlParser::setSpacesInText (bool on)
{
	if (on)
		options |= kSpacesInTokens;
	else
		options &= ~static_cast<uint32> (kSpacesInTokens);
	return kResultOk;
}

tresult FXmlParser::stopAfterRoot ()
{
	options |= kStopAtRootEnd;
	return kResultOk;
}

tresult FXmlParser::giveBackUnread ()
{
	if (stream)
	{
		// The position of the next byte the parser has not consumed.
		int64 unread = getPosition ();
		stream->seek (unread, FStreamer::kSeekSet, nullptr);
	}
	return kResultOk;
}

bool FXmlParser::startElement (const char8* name, CmContainer* attributes, bool isEmpty, int32 userArg)
{
	int32 count = attributes ? attributes->getCount () : 0;
	if (count > kMaxAttributes)
		return false;
	// One slot more than the limit and zero-filled, so both lists end with a null pointer even at
	// 50 attributes. The arrays live on the stack and are gone once the callback returns, so a
	// handler must not keep them.
	const char8* names[kMaxAttributes + 1] = {};
	const char8* values[kMaxAttributes + 1] = {};
	for (int32 i = 0; i < count; i++)
	{
		auto* attribute = static_cast<FXmlAttribute*> (attributes->at (i));
		names[i] = attribute->name.text8 ();
		values[i] = attribute->value.text8 ();
	}
	if (!handler)
		return false;
	return handler->startElement (this, name, count, names, values, isEmpty, userArg);
}

bool FXmlParser::endElement (const char8* name, int32 userArg)
{
	return handler ? handler->endElement (this, name, userArg) : false;
}

void FXmlParser::characterData (const char8* text, int32 length, int32 userArg)
{
	if (handler)
		handler->characterData (this, text, length, userArg);
}
