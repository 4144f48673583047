/*
 * Writes XML as indented text lines to a stream. A stack holds the names of the open elements:
 * startElement pushes, endElement checks the name and pops, and the stack's count gives the
 * indentation, so calls must nest properly. A start tag is composed in a buffer that the writer
 * reuses, then goes through writeLine and writeBytes to the stream. A writer made by class ID
 * starts without a stream, so setStream has to come before any output. The two escaping functions
 * work on a caller's Buffer and need no writer.
 */
#include "base/xmlwriter.h"

#include "base/fclassregistry.h"
#include "base/fstream.h"
#include "base/xmlreader.h"
#include "collect/cmarray.h"
#include "collect/cmlinkedlist.h"
#include "collect/cmstring.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

// B17ED555CA824F33AF3AE93C6B7260B7
constinit const FUID IXmlWriter::iid (0xB17ED555, 0xCA824F33, 0xAF3AE93C, 0x6B7260B7);

namespace {

FUnknown* createWriterInterface ()
{
	FXmlWriter* writer = new (std::nothrow) FXmlWriter (nullptr, FXmlWriter::kEscapeValues);
	// The cast picks the FUnknown under IXmlWriter, the interface this class ID stands for.
	return writer ? static_cast<IXmlWriter*> (writer) : nullptr;
}

// Known only by class ID: components create the writer through it.
MetaClass writerByClassID (nullptr, &createWriterInterface, IXmlWriter::iid);

struct BasicEntity
{
	char8 code;
	const char8* name;
	bool escape;
};

const BasicEntity kBasicEntities[] = {
	{'&', "amp", true}, {'<', "lt", true}, {'>', "gt", true}, {'\'', "apos", false}, {'"', "quot", true}};

const BasicEntity* findBasic (char16 c)
{
	// The apostrophe's row has its flag off and is passed over, so an apostrophe stays as it is.
	for (const BasicEntity& e : kBasicEntities)
		if (e.escape && static_cast<char16> (e.code) == c)
			return &e;
	return nullptr;
}

const XmlEntityTable::Row* findFull (uint8 byte)
{
	for (const XmlEntityTable::Row& row : XmlEntityTable::rows)
		if (row.escapeOnWrite && row.latin1Code == byte)
			return &row;
	return nullptr;
}

const char8 kLineEnd[] = "\r\n";

} // namespace

bool escapeXmlText (Buffer& out, const char8* text, bool basic)
{
	if (!text)
		return false;
	bool ok = true;
	for (const char8* p = text; *p; p++)
	{
		// Where char8 is signed, 0xE9 would turn negative without this cast and miss the test
		// against 0x80.
		uint8 byte = static_cast<uint8> (*p);
		if (basic)
		{
			if (const BasicEntity* e = findBasic (byte))
			{
				// Once a put fails, ok stops all later ones; what was appended before stays in
				// out.
				ok = ok && out.put ('&') && out.put (e->name) && out.put (';');
				continue;
			}
		}
		else if (const XmlEntityTable::Row* row = findFull (byte))
		{
			ok = ok && out.put ('&') && out.put (row->name) && out.put (';');
			continue;
		}
		else if (byte >= 0x80)
		{
			// The longest reference, such as "&#xe9;", takes 6 characters and the terminator, so 8
			// bytes are enough.
			char8 reference[8];
			std::snprintf (reference, sizeof (reference), "&#x%x;", byte);
			ok = ok && out.put (reference);
			continue;
		}
		ok = ok && out.put (static_cast<char8> (byte));
	}
	return ok;
}

bool escapeXmlTextWide (Buffer& out, const char16* text)
{
	if (!text)
		return false;
	if (!*text)
		return true;
	std::u16string escaped;
	for (const char16* p = text; *p; p++)
	{
		if (const BasicEntity* e = findBasic (*p))
		{
			escaped += u'&';
			for (const char8* n = e->name; *n; n++)
				escaped += static_cast<char16> (*n);
			escaped += u';';
		}
		else
			escaped += *p;
	}
	// Converted in one go after escaping, so both halves of a surrogate pair meet the converter
	// together. A failed conversion leaves out untouched.
	String converted (escaped.c_str ());
	if (!converted.makeNarrow (65001))
		return false;
	return out.put (converted.text8 ());
}

//------------------------------------------------------------------------------

MetaClass FXmlWriter::metaClass ("FXmlWriter", &createFObject<FXmlWriter>, nullptr, &CmObject::metaClass);

FXmlWriter::FXmlWriter (FStream* stream, uint32 options)
: stream (stream), elementStack (new CmStack), options (options)
{
	elementStack->ownership = 1;
	if (stream)
		stream->addRef ();
}

// The copy gets its own stack object, so opening or closing elements in one writer does not change
// the depth of the other.
FXmlWriter::FXmlWriter (const FXmlWriter& other)
: CmObject (), IXmlWriter (), stream (other.stream), elementStack (new CmStack (*other.elementStack)),
  options (other.options), line (other.line)
{
	// Both writers release the stream when they go.
	if (stream)
		stream->addRef ();
}

FXmlWriter::~FXmlWriter ()
{
	if (stream)
		stream->release ();
	elementStack->release ();
}

tresult FXmlWriter::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IXmlWriter::iid == iid)
	{
		addRef ();
		*obj = static_cast<IXmlWriter*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

// Both bases lead to the one count in FObject, so a reference taken through IXmlWriter keeps the
// whole writer alive.
uint32 FXmlWriter::addRef () { return FObject::addRef (); }
uint32 FXmlWriter::release () { return FObject::release (); }

CmObject* FXmlWriter::clone ()
{
	return new (std::nothrow) FXmlWriter (*this);
}

int32 FXmlWriter::getDepth () const
{
	return elementStack->getCount ();
}

bool FXmlWriter::writeBytes (const void* bytes, int32 count)
{
	if (!stream)
		return false;
	int32 written = 0;
	// A short write counts as a failure, even when the stream reports success.
	return stream->write (bytes, count, &written) == kResultOk && written == count;
}

bool FXmlWriter::writeLine (const char8* text, int32 depth)
{
	if (!text || !*text)
		return true;
	for (int32 i = 0; i < depth; i++)
		if (!writeBytes ("\t", 1))
			return false;
	if (!writeBytes (text, static_cast<int32> (std::strlen (text))))
		return false;
	writeBytes (kLineEnd, 2);
	return true;
}

void FXmlWriter::newLine ()
{
	writeBytes (kLineEnd, 2);
}

bool FXmlWriter::startElement (const char8* name, CmContainer* attributes, bool isEmpty)
{
	line.setUsedSize (0);
	line.put ('<');
	line.put (name ? name : "");
	int32 count = attributes ? attributes->getCount () : 0;
	for (int32 i = 0; i < count; i++)
	{
		FXmlAttribute* attribute = static_cast<FXmlAttribute*> (attributes->at (i));
		if (!attribute)
			continue;
		const char8* value = attribute->value.text8 ();
		// Tested before the space and the name go out, so a skipped attribute leaves no trace in
		// the tag.
		if ((options & kSkipEmptyValues) && !*value)
			continue;
		line.put (' ');
		line.put (attribute->name.text8 ());
		line.put ("=\"");
		// Without the option the value goes out unchanged, and the caller must pass text that is
		// already escaped.
		if (options & kEscapeValues)
			escapeXmlText (line, value, false);
		else
			line.put (value);
		line.put ('"');
	}
	int32 depth;
	if (isEmpty)
	{
		line.put ("/>");
		depth = getDepth ();
	}
	else
	{
		line.put ('>');
		// Pushed before the tag is written: with two elements open the count becomes 3, and less 1
		// gives 2 tabs. The element counts as open even if the write then fails.
		elementStack->push (new CmString (name ? name : ""));
		depth = getDepth () - 1;
	}
	// writeLine measures the text with strlen, and escapeXmlText appends no terminator. The cast
	// makes this a character, not a null pointer.
	line.put (static_cast<char8> (0));
	return writeLine (static_cast<const char8*> (line.getData ()), depth);
}

tresult FXmlWriter::endElement (const char8* name)
{
	CmString* open = static_cast<CmString*> (elementStack->top ());
	if (!open || !name || std::strcmp (open->text8 (), name) != 0)
		return kResultFalse;
	std::string text = std::string ("</") + name + ">";
	// Popped before getDepth is asked, so the end tag lines up with its start tag: 3 open elements
	// become 2, giving 2 tabs.
	elementStack->pop ()->release ();
	return writeLine (text.c_str (), getDepth ()) ? kResultOk : kResultFalse;
}

tresult FXmlWriter::characters (const char8* text, int32 length)
{
	if (length == 0 || !text)
		return kResultFalse;
	const char8* start = text;
	for (;;)
	{
		// At depth 1, "a\n\nb" gives two lines, each with one tab; the empty piece between the
		// breaks is dropped.
		const char8* end = std::strchr (start, '\n');
		std::string piece = end ? std::string (start, end - start) : std::string (start);
		if (!piece.empty ())
			writeLine (piece.c_str (), getDepth ());
		if (!end)
			break;
		start = end + 1;
	}
	return kResultOk;
}

bool FXmlWriter::writeComment (const char8* text)
{
	if (!text)
		return true;
	const char8* begin = text;
	// strchr also finds the terminating 0, so the test of *begin is what stops the loop at the end
	// of a blank text.
	while (*begin && std::strchr (" \t\r\n", *begin))
		begin++;
	const char8* end = begin + std::strlen (begin);
	while (end > begin && std::strchr (" \t\r\n", end[-1]))
		end--;
	if (end == begin)
		return true;
	std::string comment = "<!-- " + std::string (begin, end - begin) + " -->";
	writeLine (comment.c_str (), getDepth ());
	return true;
}

tresult FXmlWriter::setStream (FUnknown* newStream)
{
	// Stays null for a null argument or an object of another kind, and the writer then has no
	// stream. Open elements are kept across the change.
	FStream* kept = nullptr;
	if (newStream)
	{
		FObject* object = nullptr;
		if (newStream->queryInterface (FObject::iid, reinterpret_cast<void**> (&object)) == kResultOk && object)
		{
			if (object->isKindOf ("FStream"))
				kept = static_cast<FStream*> (static_cast<CmObject*> (object));
			else
				object->release ();
		}
	}
	// Released only after the query took its reference, so setting the same stream again cannot
	// destroy it in between.
	if (stream)
		stream->release ();
	stream = kept;  // the reference of the query is the writer's
	return kResultOk;
}

tresult FXmlWriter::startElement (const char8* name, int32 count, const char8** names, const char8** values,
                                  bool isEmpty)
{
	// Lives just for this call; the other overload has copied names and values into the line
	// buffer by the time it returns.
	CmArray list (0, 10);
	list.ownership = 1;
	for (int32 i = 0; i < count; i++)
		list.add (new FXmlAttribute (names ? names[i] : nullptr, values ? values[i] : nullptr));
	return startElement (name, &list, isEmpty) ? kResultOk : kResultFalse;
}
