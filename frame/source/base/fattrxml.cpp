/*
 * Saves attribute trees and object graphs as XML and reads them back. Writing runs through one
 * XmlWritePass, which builds the text line by line, numbers objects as they are met and queues
 * deeply nested ones to follow the tree. Reading is driven by XmlReader callbacks: an element with
 * content opens a nested parse with its own context, and its children are stored in that context's
 * tree, list or byte stream. Mentions of objects become references that are linked by number once
 * the whole document is parsed. For root objects, names are added before the write, and after
 * readRootObjects they are looked up with getReferencedObject or restoreRoot.
 */
#include "base/fattrxml.h"

#include "base/fattrbinary.h"
#include "base/fattributelist.h"
#include "base/fattributes.h"
#include "base/fattributevalue.h"
#include "base/fclassregistry.h"
#include "base/fidattribute.h"
#include "base/fmemorystream.h"
#include "base/fstring.h"
#include "base/fxmlobject.h"
#include "base/xmlreader.h"
#include "base/xmlwriter.h"
#include "collect/cmarray.h"
#include "collect/cmbuffer.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// Objects nested this deep are written after the tree instead of in place.
constexpr int32 kDeferLevel = 8;

//------------------------------------------------------------------------------
// Writing

// One write: the stream, the objects written so far and those still to come.
// Every object met holds a reference for the pass, so that no address is
// reused while the pass still knows it.
class XmlWritePass
{
public:
	explicit XmlWritePass (FStream* stream)
	: stream (stream)
	{
		gBufferPool.take (line, 1024);
		line.setGrowStep (4096);
	}

	~XmlWritePass ()
	{
		for (CmObject* object : held)
			object->release ();
		// Entries remain here only when a write stopped early; a completed writePending has
		// emptied the queue.
		for (CmObject* object : pending)
			object->release ();
		line.setUsedSize (0);
		gBufferPool.giveBack (line);
	}

	// The number an object is written with: one per object within the
	// document, counted from 1, whatever the object's address or a stored
	// wrapper's number. A wrapper keeps its number for all its mentions.
	uint64 idOf (CmObject* object)
	{
		// Null gets 0, a number no object is given, since counting starts at 1. The reader passes
		// over an "obj" element whose ID is 0.
		if (!object)
			return 0;
		if (object->isKindOf (FXmlObject::classID ()))
		{
			// Wrappers are matched by stored number, not address, so an instance and a reference
			// to it share one written number. For example, a wrapper stored as 500 and met first
			// gets 1, a live object met next gets 2, and another wrapper of 500 gets 1 again.
			uint64 key = static_cast<FXmlObject*> (object)->getId ();
			auto found = wrapperIds.find (key);
			if (found != wrapperIds.end ())
				return found->second;
			hold (object);
			return wrapperIds[key] = ++lastId;
		}
		auto found = objectIds.find (object);
		if (found != objectIds.end ())
			return found->second;
		hold (object);
		return objectIds[object] = ++lastId;
	}

	// Asking also numbers the object when it is new, so numbers follow the order of first mention,
	// not the order in which instances are written.
	bool isWritten (CmObject* object) { return written.count (idOf (object)) != 0; }
	void markWritten (CmObject* object) { written.insert (idOf (object)); }

	void defer (CmObject* object)
	{
		// The queue holds a reference of its own, apart from the one in held; takePending hands it
		// to the caller.
		object->addRef ();
		pending.push_back (object);
	}

	// --- Lines
	void begin (int32 level)
	{
		// Text left from a line that was never ended is dropped here.
		line.setUsedSize (0);
		for (int32 i = 0; i < level; i++)
			line.put ("   ");
	}
	void put (const char8* text) { line.put (text); }
	// A null string is written as an empty one.
	void putEscaped (const char8* text) { escapeXmlText (line, text ? text : "", false); }
	void putEscapedWide (const char16* text) { escapeXmlTextWide (line, text ? text : u""); }
	void attribute (const char8* name, const char8* value)
	{
		put (" ");
		put (name);
		put ("=\"");
		put (value);
		put ("\"");
	}
	void escapedAttribute (const char8* name, const char8* value)
	{
		put (" ");
		put (name);
		put ("=\"");
		putEscaped (value);
		put ("\"");
	}
	void numberAttribute (const char8* name, int64 value)
	{
		char8 text[32];
		std::snprintf (text, sizeof (text), "%" PRId64, value);
		attribute (name, text);
	}
	void idAttribute (const char8* name, uint64 value)
	{
		char8 text[32];
		std::snprintf (text, sizeof (text), "%" PRIu64, value);
		attribute (name, text);
	}
	void floatAttribute (const char8* name, double value)
	{
		char8 text[80];
		// Fifty significant digits are more than enough to read back the same double: 0.1 comes
		// out as 0.1000000000000000055511151231257827021181583404541. With sign, point and
		// exponent the text stays under 60 characters, so the buffer holds it.
		std::snprintf (text, sizeof (text), "%.50g", value);
		attribute (name, text);
	}
	// Ends the line and writes it with CR LF.
	void end ()
	{
		line.put ("\r\n");
		raw (line.getData (), line.getUsedSize ());
		line.setUsedSize (0);
	}
	void line0 (int32 level, const char8* text)
	{
		begin (level);
		put (text);
		end ();
	}
	// A failed or short write does not stop the pass; it is only remembered, and the top-level
	// functions report it through failed () at the end. A missing stream counts as a failure as
	// soon as there are bytes to write.
	void raw (const void* bytes, uint32 count)
	{
		int32 done = 0;
		if (count > 0 && (!stream || stream->write (bytes, static_cast<int32> (count), &done) != kResultOk
		                  || done != static_cast<int32> (count)))
			writeFailed = true;
	}

	bool hasPending () const { return !pending.empty (); }
	// The caller takes over the pass's reference.
	CmObject* takePending ()
	{
		CmObject* object = pending.front ();
		pending.pop_front ();
		return object;
	}

	bool failed () const { return writeFailed; }

	// Around each element with content. The reader opens one level for each,
	// besides the document's, and refuses more than kMaxDepth: false where a
	// tree goes deeper, so that no save writes what never reads back.
	bool enter ()
	{
		// Mirrors the test in the reader's parseContent: open and contexts.size () are both 1 when
		// the first element with content is met, and both are compared with > against the same
		// bound. Change the two together.
		if (open > FAttrBinaryContext::kMaxDepth)
			return false;
		open++;
		return true;
	}
	// Called only when an element was closed properly. After a failure the whole pass is given up,
	// so the count need not balance on those ways out.
	void leave () { open--; }

private:
	void hold (CmObject* object)
	{
		object->addRef ();
		held.push_back (object);
	}

	FStream* stream;
	Buffer line;
	uint64 lastId = 0;
	std::unordered_map<uint64, uint64> wrapperIds;
	std::unordered_map<CmObject*, uint64> objectIds;
	// Numbers whose instance is written, being written or waiting in pending. Later mentions of
	// them need only the number.
	std::unordered_set<uint64> written;
	std::vector<CmObject*> held;
	// Taken from the front in the order of deferral; it can grow while it is being emptied.
	std::deque<CmObject*> pending;
	int32 open = 1;  // the reader's levels: the document's, one for each element with content
	bool writeFailed = false;
};

// Declared ahead because trees, lists and object instances write one another recursively.
bool writeAttributeValuesXml (XmlWritePass& pass, FAttributes* tree, int32 level);

// A stored reference stands for its target (null when unlinked).
CmObject* throughReference (CmObject* object)
{
	if (object && object->isKindOf (FXmlReference::classID ()))
		return static_cast<FXmlReference*> (object)->getTarget ();
	return object;
}

const char8* storedClassName (CmObject* object)
{
	// The name in the metaclass record is preferred; className () stands in where there is no
	// record or it has no name.
	MetaClass* record = object->getMetaClass ();
	if (record && record->getClassName ())
		return record->getClassName ();
	return object->className ();
}

// Writes one object in full, with class, number and contents. The caller must have marked the
// object as written first: if A holds B and B holds A, the inner mention of A then becomes a bare
// number instead of endless recursion.
bool writeObjectInstanceXml (XmlWritePass& pass, CmObject* object, int32 level, const char8* name)
{
	if (!object)
		return false;
	uint64 id = pass.idOf (object);
	FAttributes* tree = nullptr;
	const char8* className = nullptr;
	TRefHolder<FAttributes> made;
	// An instance that still carries its stored tree is written straight from it, under its stored
	// class name, so no live object of that class is needed.
	if (object->isKindOf (FXmlInstance::classID ()) && static_cast<FXmlInstance*> (object)->getAttributes ())
	{
		auto* instance = static_cast<FXmlInstance*> (object);
		className = instance->getClassName ();
		tree = instance->getAttributes ();
	}
	else
	{
		CmObject* real = object;
		if (object->isKindOf (FXmlInstance::classID ()))
		{
			// An instance without a tree can only be written through its live object; with
			// neither, the write fails.
			real = static_cast<FXmlInstance*> (object)->getObject ();
			if (!real)
				return false;
		}
		// The temporary tree is owned by the holder, which frees it on each way out. An object
		// that fails to store its attributes fails the whole write.
		made = TRefHolder<FAttributes> (new (std::nothrow) FAttributes, false);
		if (!made || !real->storeAttributes (made))
			return false;
		tree = made;
		className = storedClassName (real);
	}
	// Checked before the opening tag is put, so a refused object leaves no half-open element of
	// its own.
	if (!pass.enter ())
		return false;
	pass.begin (level);
	pass.put ("<obj");
	pass.attribute ("class", className);
	if (name)
		pass.escapedAttribute ("name", name);
	pass.idAttribute ("ID", id);
	pass.put (">");
	pass.end ();
	if (!writeAttributeValuesXml (pass, tree, level + 1))
		return false;
	pass.line0 (level, "</obj>");
	pass.leave ();
	return true;
}

// Writes upper-case hex, 32 bytes to a line, with one tab per level. Forty bytes give a line of 64
// digits and one of 16, and the byte 0xA5 becomes "A5". The lines go straight to raw and bypass
// the line buffer. The reader skips whatever is not a hex digit, so indentation and line ends do
// no harm.
void writeBytes (XmlWritePass& pass, const uint8* bytes, int64 count, int32 level)
{
	static const char8 kDigits[] = "0123456789ABCDEF";
	for (int64 start = 0; start < count; start += 32)
	{
		std::string text (level, '\t');
		for (int64 i = start; i < count && i < start + 32; i++)
		{
			text += kDigits[bytes[i] >> 4];
			text += kDigits[bytes[i] & 0x0F];
		}
		text += "\r\n";
		pass.raw (text.data (), static_cast<uint32> (text.size ()));
	}
}

bool writeList (XmlWritePass& pass, const char8* name, FAttrList* list, int32 level)
{
	// An empty list leaves no element, so after reading back the entry is absent rather than an
	// empty list.
	if (list->getCount () == 0)
		return true;
	// The int and float branches walk the list with getNext, which goes on from the list's own
	// position, so that has to be at the start.
	list->rewind ();
	const char8* type = nullptr;
	// The sub list is tested first because it is also a kind of FObjectList and would otherwise be
	// written as "obj".
	if (list->isA (FSubList::classID ()))
		type = "list";
	else if (list->isKindOf (FObjectList::classID ()))
		type = "obj";
	else if (list->isKindOf (FIntList::classID ()))
		type = "int";
	else if (list->isKindOf (FFloatList::classID ()))
		type = "float";
	else if (list->isKindOf (FStringList::classID ()))
		type = "string";
	else
		return true;
	if (!pass.enter ())
		return false;
	pass.begin (level);
	pass.put ("<list");
	pass.escapedAttribute ("name", name);
	pass.attribute ("type", type);
	pass.put (">");
	pass.end ();
	int32 count = list->getCount ();
	for (int32 i = 0; i < count; i++)
	{
		// The first letter of the type is enough to pick the branch: i, f, s, l, and o for objects
		// in the last one.
		if (type[0] == 'i')
		{
			int64 value = 0;
			static_cast<FIntList*> (list)->getNext (value);
			pass.begin (level + 1);
			pass.put ("<item");
			pass.numberAttribute ("value", value);
			pass.put ("/>");
			pass.end ();
		}
		else if (type[0] == 'f')
		{
			double value = 0;
			static_cast<FFloatList*> (list)->getNext (value);
			pass.begin (level + 1);
			pass.put ("<item");
			pass.floatAttribute ("value", value);
			pass.put ("/>");
			pass.end ();
		}
		else if (type[0] == 's')
		{
			pass.begin (level + 1);
			pass.put ("<item value=\"");
			pass.putEscapedWide (static_cast<FStringList*> (list)->at (i));
			pass.put ("\"/>");
			pass.end ();
		}
		else if (type[0] == 'l')
		{
			CmObject* item = static_cast<FObjectList*> (list)->at (i);
			// Entries that are not attribute trees are left out, so the items after them move up
			// when the list is read back.
			if (!item || !item->isKindOf (FAttributes::classID ()))
				continue;
			if (!pass.enter ())
				return false;
			pass.line0 (level + 1, "<item>");
			if (!writeAttributeValuesXml (pass, static_cast<FAttributes*> (item), level + 2))
				return false;
			pass.line0 (level + 1, "</item>");
			pass.leave ();
		}
		else
		{
			// A null item could not be read back: it is left out.
			CmObject* item = throughReference (static_cast<FObjectList*> (list)->at (i));
			if (!item)
				continue;
			// An object written before, or queued, appears as an item with only its number, which
			// readItem turns into a reference.
			if (pass.isWritten (item))
			{
				pass.begin (level + 1);
				pass.put ("<item");
				pass.idAttribute ("value", pass.idOf (item));
				pass.put ("/>");
				pass.end ();
				continue;
			}
			// Marked before its contents are written, so that a mention of the item inside itself
			// becomes a number.
			pass.markWritten (item);
			// List items are written in place at whatever level they stand; kDeferLevel applies to
			// named values only. The depth is still bounded by enter ().
			if (!writeObjectInstanceXml (pass, item, level + 1, nullptr))
				return false;
		}
	}
	// Leaves the list at its start for whoever walks it next.
	list->rewind ();
	pass.line0 (level, "</list>");
	pass.leave ();
	return true;
}

// Writes one element for each storable value of the tree, in table order. A null tree or an empty
// table writes nothing and succeeds. A false return means the document is unfinished and the pass
// must be given up.
bool writeAttributeValuesXml (XmlWritePass& pass, FAttributes* tree, int32 level)
{
	CmArray* entries = tree ? tree->getTable ().peekArray () : nullptr;
	int32 count = entries ? entries->getCount () : 0;
	for (int32 i = 0; i < count; i++)
	{
		auto* value = static_cast<FStringIDAttribute*> (entries->at (i));
		if (!value)
			continue;
		const char8* name = value->getName ().text8 ();
		switch (value->getType ())
		{
			case FAttributeValue::kInteger:
				pass.begin (level);
				pass.put ("<int");
				pass.escapedAttribute ("name", name);
				pass.numberAttribute ("value", value->getInt ());
				pass.put ("/>");
				pass.end ();
				break;
			case FAttributeValue::kFloat:
				pass.begin (level);
				pass.put ("<float");
				pass.escapedAttribute ("name", name);
				pass.floatAttribute ("value", value->getFloat ());
				pass.put ("/>");
				pass.end ();
				break;
			case FAttributeValue::kText:
				pass.begin (level);
				pass.put ("<string");
				pass.escapedAttribute ("name", name);
				pass.put (" value=\"");
				// The wide flag makes the reader store 16-bit text again; without it, plain ASCII
				// comes back as 8-bit text.
				if (value->isWide ())
				{
					pass.putEscapedWide (value->getString16 ());
					pass.put ("\" wide=\"true\"/>");
				}
				else
				{
					pass.putEscaped (value->getString8 ());
					pass.put ("\"/>");
				}
				pass.end ();
				break;
			case FAttributeValue::kObject:
			{
				CmObject* object = value->getObject ();
				if (!object)
					break;
				// The order of the tests matters: trees, lists and byte blocks are written by
				// value, without a number, and only what remains is treated as a numbered object.
				// A tree or list held in two places is therefore written twice and read back as
				// two separate ones.
				if (object->isKindOf (FAttributes::classID ()))
				{
					if (!pass.enter ())
						return false;
					pass.begin (level);
					pass.put ("<member");
					pass.escapedAttribute ("name", name);
					pass.put (">");
					pass.end ();
					if (!writeAttributeValuesXml (pass, static_cast<FAttributes*> (object), level + 1))
						return false;
					pass.line0 (level, "</member>");
					pass.leave ();
					break;
				}
				if (object->isKindOf (FAttrList::classID ()))
				{
					if (!writeList (pass, name, static_cast<FAttrList*> (object), level))
						return false;
					break;
				}
				const uint8* bytes = nullptr;
				int64 size = 0;
				bool isBlock = true;
				if (object->isA (CmBuffer::classID ()))
				{
					auto* buffer = static_cast<CmBuffer*> (object);
					bytes = static_cast<const uint8*> (buffer->getData ());
					size = buffer->getSize ();
				}
				else if (object->isA (FAttrBuffer::classID ()))
				{
					auto* buffer = static_cast<FAttrBuffer*> (object);
					bytes = static_cast<const uint8*> (buffer->getData ());
					size = buffer->getSize ();
				}
				else if (object->isA (FMemoryStream::classID ()))
				{
					auto* memory = static_cast<FMemoryStream*> (object);
					bytes = static_cast<const uint8*> (memory->getData ());
					size = memory->getSize ();
				}
				else
					isBlock = false;
				// A block without data still gets its element, so the entry comes back as an empty
				// stream.
				if (isBlock)
				{
					// A block's size is 32-bit wherever it is handed on
					// (getBinarySize): a larger one would be read back cut.
					if (size > UINT32_MAX || !pass.enter ())
						return false;
					pass.begin (level);
					pass.put ("<bin");
					pass.escapedAttribute ("name", name);
					pass.put (">");
					pass.end ();
					if (bytes)
						writeBytes (pass, bytes, size, level + 1);
					pass.line0 (level, "</bin>");
					pass.leave ();
					break;
				}
				// An unlinked reference has no target; it falls through to the bare element below
				// with ID 0, which the reader ignores.
				CmObject* target = throughReference (object);
				if (target && !pass.isWritten (target))
				{
					// The mark is set before either way of writing, so mentions inside the object
					// itself, or met while it waits in the queue, come out as numbers.
					pass.markWritten (target);
					// At level 7 the object is still written in place with its contents at level
					// 8; a new object found there is queued. Only its number stands at that place,
					// and the instance follows after the tree, starting again at level 1.
					if (level < kDeferLevel)
					{
						if (!writeObjectInstanceXml (pass, target, level, name))
							return false;
						break;
					}
					pass.defer (target);
				}
				// Reached by objects written earlier, those queued just now and unlinked
				// references: the element names the object by number only.
				pass.begin (level);
				pass.put ("<obj");
				pass.escapedAttribute ("name", name);
				pass.idAttribute ("ID", pass.idOf (target));
				pass.put ("/>");
				pass.end ();
				break;
			}
			default:
				break;  // interfaces, identifiers and empty values are not stored
		}
	}
	return true;
}

bool writePending (XmlWritePass& pass)
{
	if (!pass.hasPending ())
		return true;
	pass.raw ("\r\n", 2);
	// Writing one object can defer more, so the queue is asked again on each round instead of
	// being counted beforehand.
	while (pass.hasPending ())
	{
		CmObject* object = pass.takePending ();
		bool ok = writeObjectInstanceXml (pass, object, 1, nullptr);
		// Drops the reference taken over from the queue, whether or not the write worked. The one
		// in held keeps the address reserved until the pass ends.
		object->release ();
		if (!ok)
			return false;
		pass.raw ("\r\n", 2);
	}
	return true;
}

const char8 kDeclaration[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

// The framework object of a table value: an object, or the CmObject behind an
// interface.
CmObject* tableObject (FAttributeValue* value)
{
	return value ? value->getObject () : nullptr;
}

} // namespace

// Writes the tree as the content of the root element, followed by the deferred objects. The root
// name goes out unescaped, so it must be a valid element name, and read needs the same name. On
// false, part of the document may already be in the stream.
bool writeAttributesXml (FAttrXmlContext& context, const char8* rootName, FAttributes* tree)
{
	XmlWritePass pass (context.getStream ());
	std::string root = rootName ? rootName : "";
	pass.line0 (0, kDeclaration);
	pass.line0 (0, ("<" + root + ">").c_str ());
	if (!writeAttributeValuesXml (pass, tree, 1) || !writePending (pass))
		return false;
	pass.line0 (0, ("</" + root + ">").c_str ());
	return !pass.failed ();
}

// Writes the two tables of the context. A reference becomes an empty "root" element with a number,
// and its object follows after the list; a root from addRoot is written in place, with its
// attributes but without class or number.
bool writeRootObjectsXml (FAttrXmlContext& context, const char8* rootName)
{
	XmlWritePass pass (context.getStream ());
	std::string root = rootName ? rootName : "";
	pass.line0 (0, kDeclaration);
	pass.line0 (0, ("<" + root + ">").c_str ());
	pass.line0 (1, "<rootObjects>");

	CmArray* references = context.getReferences ().peekArray ();
	// References come before the roots and before any instance. Their objects are thus already
	// marked when root contents mention them, and a reader looking for one root knows its number
	// before the instances arrive.
	for (int32 i = 0; references && i < references->getCount (); i++)
	{
		auto* value = static_cast<FStringIDAttribute*> (references->at (i));
		CmObject* object = tableObject (value);
		if (!object)
			return false;
		pass.begin (2);
		pass.put ("<root");
		pass.escapedAttribute ("name", value->getName ().text8 ());
		pass.idAttribute ("ID", pass.idOf (object));
		pass.put ("/>");
		pass.end ();
		// Two names for the same object give two "root" elements with one number, but the object
		// is queued once.
		if (!pass.isWritten (object))
		{
			pass.markWritten (object);
			pass.defer (object);
		}
	}

	CmArray* roots = context.getRoots ().peekArray ();
	for (int32 i = 0; roots && i < roots->getCount (); i++)
	{
		auto* value = static_cast<FStringIDAttribute*> (roots->at (i));
		CmObject* object = tableObject (value);
		if (!object)
			return false;
		if (!pass.enter ())
			return false;
		pass.begin (2);
		pass.put ("<root");
		pass.escapedAttribute ("name", value->getName ().text8 ());
		pass.put (">");
		pass.end ();
		TRefHolder<FAttributes> tree (new (std::nothrow) FAttributes, false);
		if (!tree || !object->storeAttributes (tree) || !writeAttributeValuesXml (pass, tree, 3))
			return false;
		pass.line0 (2, "</root>");
		pass.leave ();
	}
	pass.line0 (1, "</rootObjects>");
	// Also writes the objects queued while the contents of the roots were written, not just the
	// referenced ones.
	if (!writePending (pass))
		return false;
	pass.line0 (0, ("</" + root + ">").c_str ());
	return !pass.failed ();
}

//------------------------------------------------------------------------------
// Reading

namespace {

// What the content of the element being read belongs to.
struct XmlReadContext
{
	// The order counts: readItem takes the range from kIntList to kSubList as the kinds that
	// accept items.
	enum Kind : int32
	{
		kInstance = 0,   // an FAttributes: "obj" instance or "root" with content
		kMember = 1,     // an FAttributes: "member"
		kBytes = 2,      // an FMemoryStream: "bin"
		kIntList = 3,
		kFloatList = 4,
		kStringList = 5,
		kObjectList = 6,
		kSubList = 7,
		kSubListItem = 8,  // an FAttributes: "item" of a sub list
		kDocument = 9      // the expected document element name
	};

	int32 kind;
	// What this points to depends on kind: for kDocument the expected name, otherwise the object
	// being filled. It is not owned here; the function that opened the context releases the object
	// if the parse fails.
	void* object;
	// A hex digit waiting for its partner. It lives in the context because the text may arrive in
	// several pieces: "A" at the end of one call and "5" at the start of the next still make 0xA5.
	int32 nibbleCount = 0;
	uint8 nibbles[2] = {0, 0};
};

// Each nested parse gets the index of its context as userArg, and the callbacks use it to find
// where values belong. Containers hold their own references to instances and references, beside
// the ones the reader keeps until it is destroyed or hands them over.
class FAttributesXmlReader: public XmlReader
{
public:
	FAttributesXmlReader (FStream* stream, FAttributes* target, FAttributeTable* references,
	                      FAttributeTable* roots)
	: XmlReader (stream, true), target (target), referenceTable (references), rootTable (roots)
	{
		longValues = true;
	}

	~FAttributesXmlReader () override
	{
		for (auto& entry : instances)
			entry.second->release ();
		// Empty if handOverReferences was called, as the context then releases them.
		for (FXmlReference* reference : referencesRead)
			reference->release ();
		for (FXmlInstance* instance : heldInstances)
			instance->release ();
	}

	void setWantedRootName (const char8* name) { wantedRootName = name; }
	void handOverReferences (FAttrXmlContext& context) { context.keepReadReferences (referencesRead); }

	// Parses the document with the expected document element name.
	bool readDocument (const char8* rootName)
	{
		bool parsed = parseContent ({XmlReadContext::kDocument, const_cast<char8*> (rootName ? rootName : "")});
		// Well-formed XML is not enough: the expected document element must have been met.
		if (!parsed || !rootSeen)
			return false;
		// Left until the end because a mention may come before its instance, as with root
		// references and deferred objects.
		resolveReferences ();
		return true;
	}

	bool startElement (const char8* name, CmContainer* attributes, bool isEmpty, int32 userArg) override;
	void characterData (const char8* text, int32 length, int32 userArg) override;

private:
	// Parses the content of the element just opened in the given context.
	bool parseContent (XmlReadContext context)
	{
		// Each level is a call level: nesting is bounded as in the binary form.
		if (contexts.size () > static_cast<size_t> (FAttrBinaryContext::kMaxDepth))
		{
			error = kMalformed;
			return false;
		}
		contexts.push_back (context);
		bool result = parse (static_cast<int32> (contexts.size () - 1));
		contexts.pop_back ();
		return result;
	}

	XmlReadContext& contextOf (int32 userArg) { return contexts[static_cast<size_t> (userArg)]; }

	// The tree that named values go into at this place, or null where none can stand, as inside
	// lists and byte blocks. At document level it is target, which is null when root objects are
	// read.
	FAttributes* valuesTree (const XmlReadContext& context) const
	{
		if (context.kind == XmlReadContext::kDocument)
			return target;
		if (context.kind == XmlReadContext::kInstance || context.kind == XmlReadContext::kMember
		    || context.kind == XmlReadContext::kSubListItem)
		{
			auto* object = static_cast<CmObject*> (context.object);
			if (object && object->isKindOf (FAttributes::classID ()))
				return static_cast<FAttributes*> (object);
		}
		return nullptr;
	}

	static const FString* attributeOf (CmContainer* attributes, const char8* name)
	{
		for (int32 i = 0; attributes && i < attributes->getCount (); i++)
		{
			auto* attribute = static_cast<FXmlAttribute*> (attributes->at (i));
			// The first attribute of that name wins. The result points into the given container
			// and is valid only as long as that is.
			if (attribute && !attribute->name.isWideString () && std::strcmp (attribute->name.text8 (), name) == 0)
				return &attribute->value;
		}
		return nullptr;
	}

	static const char8* narrowOf (const FString* value)
	{
		// A 16-bit value is treated like a missing one, so callers need only one null test.
		return value && !value->isWideString () ? value->text8 () : nullptr;
	}

	static int64 intOf (const FString* value)
	{
		int64 number = 0;
		if (value)
			value->parseInt64 (number, 0, true);
		return number;
	}

	// Missing, 16-bit or non-numeric text gives 0.0 instead of an error.
	static double floatOf (const FString* value)
	{
		double number = 0.0;
		const char8* text = narrowOf (value);
		if (text && std::sscanf (text, "%lf", &number) != 1)
			number = 0.0;
		return number;
	}

	bool readString (FAttributes* values, CmContainer* attributes);
	bool readItem (XmlReadContext& context, CmContainer* attributes, bool isEmpty);
	bool readObject (XmlReadContext& context, FAttributes* values, CmContainer* attributes, bool isEmpty);
	bool readRoot (CmContainer* attributes, bool isEmpty);

	// The result is only lent to the caller: the reader keeps the creation reference, so whoever
	// stores the pointer needs one of their own. It is also registered with links, without which
	// it would never get a target.
	FXmlReference* newReference (uint64 id)
	{
		auto* reference = new (std::nothrow) FXmlReference (id);
		if (reference)
		{
			referencesRead.push_back (reference);  // the reader's reference
			links.addReference (reference);
		}
		return reference;
	}

	void resolveReferences ()
	{
		using Instances = std::unordered_map<uint64, FXmlInstance*>;
		// The map travels through link as an untyped pointer and is cast back in the callback. A
		// number without an instance yields null.
		links.link (
		    [] (const void* table, uint64 id) -> FXmlInstance* {
			    auto* all = static_cast<const Instances*> (table);
			    auto found = all->find (id);
			    return found != all->end () ? found->second : nullptr;
		    },
		    &instances);
	}

	FAttributes* target;
	FAttributeTable* referenceTable;
	FAttributeTable* rootTable;
	// Only the pointer is kept, so the caller's string must last until the document is read. Null
	// means all roots are wanted.
	const char8* wantedRootName = nullptr;
	// The number of the wanted root once its element was met; 0 means no instance is filtered out.
	uint64 wantedId = 0;
	// A deque, because startElement and its helpers hold a reference to a context while nested
	// parses push and pop others. Growth at the end does not move the elements of a deque, while a
	// vector could.
	std::deque<XmlReadContext> contexts;
	std::unordered_map<uint64, FXmlInstance*> instances;  // the first instance of each number
	std::vector<FXmlReference*> referencesRead;
	std::vector<FXmlInstance*> heldInstances;  // later instances of a number already read
	FAttrLinks links;
	bool rootSeen = false;
};

constexpr int32 kNewEntry = FAttributeTable::kNewEntry;

bool FAttributesXmlReader::startElement (const char8* name, CmContainer* attributes, bool isEmpty, int32 userArg)
{
	// Once enough has been read, further elements are accepted without effect.
	if (suppressCallbacks || stopRequested)
		return true;
	XmlReadContext& context = contextOf (userArg);
	FAttributes* values = valuesTree (context);
	const char8* entryName = narrowOf (attributeOf (attributes, "name"));

	if (std::strcmp (name, "int") == 0)
	{
		// A value where no tree can take it is an error, whereas one without a name is merely
		// skipped.
		if (!values)
			return false;
		if (entryName)
			values->getTable ().setInt (entryName, intOf (attributeOf (attributes, "value")), kNewEntry);
		return true;
	}
	if (std::strcmp (name, "float") == 0)
	{
		if (!values)
			return false;
		if (entryName)
			values->getTable ().setFloat (entryName, floatOf (attributeOf (attributes, "value")), kNewEntry);
		return true;
	}
	if (std::strcmp (name, "string") == 0)
		return values && readString (values, attributes);
	if (std::strcmp (name, "bin") == 0)
	{
		if (!values || !entryName)
			return false;
		auto* memory = new (std::nothrow) FMemoryStream;
		if (!memory)
			return false;
		if (!isEmpty && !parseContent ({XmlReadContext::kBytes, memory}))
		{
			memory->release ();
			return false;
		}
		// With kAdopt the table takes over the creation reference; if the entry cannot be made, it
		// is dropped here. The member, list and root trees follow the same pattern.
		return values->getTable ().setObject (entryName, memory, FAttributeTable::kAdopt, kNewEntry)
		       || (memory->release (), false);
	}
	if (std::strcmp (name, "member") == 0)
	{
		if (!values)
			return false;
		if (!entryName)
			return true;
		auto* tree = new (std::nothrow) FAttributes;
		if (!tree)
			return false;
		if (!isEmpty && !parseContent ({XmlReadContext::kMember, tree}))
		{
			tree->release ();
			return false;
		}
		return values->getTable ().setObject (entryName, tree, FAttributeTable::kAdopt)
		       || (tree->release (), false);
	}
	if (std::strcmp (name, "list") == 0)
	{
		const char8* type = narrowOf (attributeOf (attributes, "type"));
		if (!values || !entryName || !type)
			return false;
		FAttrList* list = nullptr;
		int32 kind = 0;
		if (std::strcmp (type, "obj") == 0)
			list = new (std::nothrow) FObjectList (true), kind = XmlReadContext::kObjectList;
		else if (std::strcmp (type, "list") == 0)
			list = new (std::nothrow) FSubList, kind = XmlReadContext::kSubList;
		else if (std::strcmp (type, "int") == 0)
			list = new (std::nothrow) FIntList, kind = XmlReadContext::kIntList;
		else if (std::strcmp (type, "float") == 0)
			list = new (std::nothrow) FFloatList, kind = XmlReadContext::kFloatList;
		else if (std::strcmp (type, "string") == 0)
			list = new (std::nothrow) FStringList (true), kind = XmlReadContext::kStringList;
		else
			return true;
		if (!list)
			return false;
		if (!isEmpty && !parseContent ({kind, list}))
		{
			list->release ();
			return false;
		}
		// Adding items may leave the position elsewhere; the list is handed on ready for getNext.
		list->rewind ();
		return values->getTable ().setObject (entryName, list, FAttributeTable::kAdopt, kNewEntry)
		       || (list->release (), false);
	}
	if (std::strcmp (name, "item") == 0)
		return readItem (context, attributes, isEmpty);
	if (std::strcmp (name, "obj") == 0)
	{
		if (!attributes || attributes->getCount () == 0)
			return true;
		return readObject (context, values, attributes, isEmpty);
	}
	// No nested parse is opened, so the roots inside arrive in the document context.
	if (std::strcmp (name, "rootObjects") == 0)
		return true;
	if (std::strcmp (name, "root") == 0)
		return readRoot (attributes, isEmpty);
	if (context.kind == XmlReadContext::kDocument)
	{
		// Tested after all the known elements, so the root name must differ from them. As no
		// nested parse is opened here either, the contents of the document element arrive in this
		// same context and its values go into target.
		if (std::strcmp (name, static_cast<const char8*> (context.object)) == 0)
		{
			rootSeen = true;
			return true;
		}
		error = kMalformed;
		return false;
	}
	return false;
}

// The stored width depends on the text and the flag: 16-bit values and those flagged wide are
// stored as 16-bit, plain ASCII as 8-bit, and other bytes are converted to 16-bit even without the
// flag. A missing name or value skips the entry.
bool FAttributesXmlReader::readString (FAttributes* values, CmContainer* attributes)
{
	const char8* wideFlag = narrowOf (attributeOf (attributes, "wide"));
	bool wide = wideFlag && (std::strcmp (wideFlag, "true") == 0 || std::strcmp (wideFlag, "1") == 0);
	const char8* entryName = narrowOf (attributeOf (attributes, "name"));
	const FString* value = attributeOf (attributes, "value");
	if (!entryName || !value)
		return true;
	FAttributeTable& table = values->getTable ();
	if (value->isWideString ())
		return table.setString16 (entryName, value->text16 (), false, kNewEntry);
	const char8* bytes = value->text8 ();
	if (wide)
	{
		String converted;
		// Text flagged wide must convert from UTF-8; otherwise the read fails rather than storing
		// damaged text.
		if (!converted.assignUTF8 (bytes))
			return false;
		converted.makeWide ();
		return table.setString16 (entryName, converted.text16 () ? converted.text16 () : u"", false, kNewEntry);
	}
	bool ascii = true;
	for (const char8* p = bytes; *p; p++)
		if (static_cast<uint8> (*p) >= 0x80)
			ascii = false;
	if (ascii)
		return table.setString8 (entryName, bytes, false, kNewEntry);
	String converted (bytes);
	converted.makeWide (0);
	return table.setString16 (entryName, converted.text16 (), false, kNewEntry);
}

bool FAttributesXmlReader::readItem (XmlReadContext& context, CmContainer* attributes, bool isEmpty)
{
	if (context.kind < XmlReadContext::kIntList || context.kind > XmlReadContext::kSubList)
		return true;  // an item elsewhere is ignored
	auto* list = static_cast<CmObject*> (context.object);
	const FString* value = attributeOf (attributes, "value");
	switch (context.kind)
	{
		case XmlReadContext::kIntList:
			// Number, string and object items carry everything in attributes, so one with content
			// is rejected.
			if (!isEmpty || !list->isKindOf (FIntList::classID ()))
				return false;
			return static_cast<FIntList*> (list)->add (intOf (value));
		case XmlReadContext::kFloatList:
			if (!isEmpty || !list->isKindOf (FFloatList::classID ()))
				return false;
			return static_cast<FFloatList*> (list)->add (floatOf (value));
		case XmlReadContext::kStringList:
		{
			if (!isEmpty || !list->isKindOf (FStringList::classID ()))
				return false;
			if (!value)
				return true;
			String text (*value);
			// Text that cannot be converted becomes an empty item, which keeps the positions of
			// the others. Code page 65001 is UTF-8.
			if (!text.isWideString () && !text.makeWide (codePage == 65001 ? 65001 : 0))
				text.assign (u"");
			const char16* wide = text.text16 ();
			return static_cast<FStringList*> (list)->add (wide ? wide : u"", true, true);
		}
		case XmlReadContext::kObjectList:
		{
			if (!isEmpty || !list->isKindOf (FObjectList::classID ()) || list->isA (FSubList::classID ()))
				return false;
			int64 id = intOf (value);
			// An object item has to name an object, so a missing or zero number fails the read,
			// unlike the "obj" element, where it is passed over.
			if (id == 0)
				return false;
			FXmlReference* reference = newReference (static_cast<uint64> (id));
			if (!reference)
				return false;
			reference->addRef ();  // the list's
			return static_cast<FObjectList*> (list)->add (reference) || (reference->release (), false);
		}
		default:  // a sub list
		{
			// Sub list items hold a whole tree, so an empty element is rejected; the writer puts
			// an opening and a closing tag even around an empty tree.
			if (isEmpty || !list->isA (FSubList::classID ()))
				return false;
			auto* tree = new (std::nothrow) FAttributes;
			if (!tree)
				return false;
			if (!parseContent ({XmlReadContext::kSubListItem, tree}))
			{
				tree->release ();
				return false;
			}
			return static_cast<FSubList*> (list)->add (tree) || (tree->release (), false);
		}
	}
}

// With a class, the element is an instance and its contents are read; without one it is a mention
// and becomes a reference to be linked later. Either is stored under its name in the tree or
// appended to the object list it stands in.
bool FAttributesXmlReader::readObject (XmlReadContext& context, FAttributes* values, CmContainer* attributes,
                                       bool isEmpty)
{
	const char8* className = narrowOf (attributeOf (attributes, "class"));
	const char8* entryName = narrowOf (attributeOf (attributes, "name"));
	uint64 id = 0;
	if (const FString* idText = attributeOf (attributes, "ID"))
		idText->parseUInt64 (id, 0, true);
	bool isObjectList = context.kind == XmlReadContext::kObjectList
	                    && !static_cast<CmObject*> (context.object)->isA (FSubList::classID ());
	if (id == 0)
	{
		// The content has to be skipped as a whole, otherwise its values would be reported in the
		// surrounding context and end up in the wrong tree.
		if (className && !isEmpty)
			return skipContent ();
		return true;
	}
	if (className)
	{
		// When a single root is wanted, instances with other numbers are passed over together with
		// their contents.
		if (wantedId != 0 && wantedId != id)
			return isEmpty || skipContent ();
		auto* tree = new (std::nothrow) FAttributes;
		if (!tree)
			return false;
		// Paired with leaveInstance on every way out, with null when no instance came of it.
		// Nested instances make nested pairs.
		links.enterInstance ();
		if (!isEmpty && !parseContent ({XmlReadContext::kInstance, tree}))
		{
			links.leaveInstance (nullptr);
			tree->release ();
			return false;
		}
		auto* instance = new (std::nothrow) FXmlInstance (id, className, tree);
		links.leaveInstance (instance);
		if (!instance)
		{
			tree->release ();
			return false;
		}
		// The creation reference goes to the map, or to heldInstances for a repeated number, and
		// the destructor drops either. That is why the table shares the instance below and the
		// list gets an added reference.
		if (!instances.emplace (id, instance).second)
		{
			// A second instance of a number: kept where it stands, never linked.
			heldInstances.push_back (instance);
		}
		bool stored = true;
		// An instance with neither a name nor a list around it, such as a deferred one, is stored
		// nowhere here; it is reached only through references linked to its number.
		if (values && entryName)
			stored = values->getTable ().setObject (entryName, instance, FAttributeTable::kShare, kNewEntry);
		else if (isObjectList)
		{
			instance->addRef ();
			stored = static_cast<FObjectList*> (context.object)->add (instance) || (instance->release (), false);
		}
		// If the root's own reference is the only one read so far, there is nothing else left to
		// link and the rest of the document can be ignored.
		if (wantedId != 0 && wantedId == id && referencesRead.size () == 1)
			stopRequested = true;
		return stored;
	}
	if (isObjectList)
	{
		FXmlReference* reference = newReference (id);
		if (!reference)
			return false;
		reference->addRef ();
		return static_cast<FObjectList*> (context.object)->add (reference) || (reference->release (), false);
	}
	if (entryName && values)
	{
		FXmlReference* reference = newReference (id);
		return reference && values->getTable ().setObject (entryName, reference, FAttributeTable::kShare, kNewEntry);
	}
	return true;
}

// Reads both forms written by writeRootObjectsXml: an empty element puts a reference by number
// into referenceTable, and one with content puts a tree into rootTable.
bool FAttributesXmlReader::readRoot (CmContainer* attributes, bool isEmpty)
{
	const char8* rootName = narrowOf (attributeOf (attributes, "name"));
	// A plain tree document has nowhere to put roots.
	if (!rootName || !referenceTable || !rootTable)
		return false;
	if (isEmpty)
	{
		const char8* idText = narrowOf (attributeOf (attributes, "ID"));
		uint64 id = 0;
		// Negative numbers are taken as signed 32-bit values and turned into their unsigned form:
		// "-2" becomes 4294967294.
		if (idText && idText[0] == '-')
		{
			int64 negative = 0;
			String::parseInt64Narrow (idText, negative);
			id = static_cast<uint32> (static_cast<int32> (negative));
		}
		else if (idText)
			String::parseUInt64Narrow (idText, id);
		if (id == 0)
			return false;
		if (wantedRootName)
		{
			// Other roots are skipped without error; the matching one sets the number by which
			// readObject filters the instances that follow.
			if (std::strcmp (rootName, wantedRootName) != 0)
				return true;
			wantedId = id;
		}
		FXmlReference* reference = newReference (id);
		return reference && referenceTable->setObject (rootName, reference, FAttributeTable::kShare, kNewEntry);
	}
	auto* tree = new (std::nothrow) FAttributes;
	if (!tree)
		return false;
	if (!parseContent ({XmlReadContext::kInstance, tree}))
	{
		tree->release ();
		return false;
	}
	return rootTable->setObject (rootName, tree, FAttributeTable::kAdopt, kNewEntry) || (tree->release (), false);
}

int32 hexValue (char8 c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	return -1;
}

void FAttributesXmlReader::characterData (const char8* text, int32 length, int32 userArg)
{
	XmlReadContext& context = contextOf (userArg);
	if (context.kind != XmlReadContext::kBytes)
		return;
	auto* memory = static_cast<FMemoryStream*> (context.object);
	// An empty piece closes the block: the stream is cut at the current position and set back to
	// its start for reading.
	if (length == 0)
	{
		memory->truncateAtPosition ();
		memory->rewind ();
		return;
	}
	// Collects bytes so that the stream is written in blocks of up to 512 instead of one byte at a
	// time; 1024 digits fill it once.
	uint8 bytes[512];
	int32 count = 0;
	for (int32 i = 0; i < length; i++)
	{
		int32 nibble = hexValue (text[i]);
		// Skips the tabs and line ends that writeBytes puts between the digits.
		if (nibble < 0)
			continue;
		context.nibbles[context.nibbleCount++] = static_cast<uint8> (nibble);
		if (context.nibbleCount == 2)
		{
			// The first digit is the high half: '4' and '1' give 4 << 4 | 1, which is 0x41.
			bytes[count++] = static_cast<uint8> (context.nibbles[0] << 4 | context.nibbles[1]);
			context.nibbleCount = 0;
			if (count == sizeof (bytes))
			{
				int32 written = 0;
				memory->write (bytes, count, &written);
				count = 0;
			}
		}
	}
	// Writes the last, partly filled block. An odd digit is not in it but stays in the context for
	// the next call.
	int32 written = 0;
	if (count > 0)
		memory->write (bytes, count, &written);
}

} // namespace

//------------------------------------------------------------------------------

FAttrXmlContext::FAttrXmlContext (FStream* stream, bool isWrite)
: stream (stream), isWrite (isWrite)
{
}

FAttrXmlContext::~FAttrXmlContext ()
{
	for (FXmlReference* reference : readReferences)
	{
		// Trees or tables may still hold the reference, so its target is cleared before the
		// context gives up its own hold.
		reference->setTarget (nullptr);
		reference->release ();
	}
	references.removeAll ();
	roots.removeAll ();
	gBufferPool.trim (0);
}

bool FAttrXmlContext::read (const char8* rootName, FAttributes* target)
{
	if (!target)
		return false;
	FAttributesXmlReader reader (stream, target, nullptr, nullptr);
	bool result = reader.readDocument (rootName);
	lastError = reader.getError ();
	return result;
}

bool FAttrXmlContext::addReference (const char8* name, CmObject* object)
{
	// A null object is refused, as writeRootObjectsXml fails on an entry without one. The object
	// must stay alive until the write is done.
	return object && references.setObject (name, object, FAttributeTable::kPointOnly, FAttributeTable::kNewEntry);
}

bool FAttrXmlContext::addRoot (const char8* name, CmObject* object)
{
	return object && roots.setObject (name, object, FAttributeTable::kPointOnly, FAttributeTable::kNewEntry);
}

bool FAttrXmlContext::readRootObjects (const char8* rootName, const char8* wantedRootName, bool macRomanEntities)
{
	// There is no target tree, so plain values directly under the document element fail the read;
	// only roots and numbered objects belong there.
	FAttributesXmlReader reader (stream, nullptr, &references, &roots);
	reader.setMacRomanEntities (macRomanEntities);
	reader.setWantedRootName (wantedRootName);
	bool result = reader.readDocument (rootName);
	lastError = reader.getError ();
	// Done after a failed read as well, and before the reader is destroyed, since the references
	// table may already hold some of them. The context then keeps them until its own end.
	reader.handOverReferences (*this);
	return result;
}

void FAttrXmlContext::keepReadReferences (std::vector<FXmlReference*>& read)
{
	// The pointers move together with the reader's hold on them, without addRef. Clearing the
	// source keeps the reader's destructor from releasing them a second time.
	readReferences.insert (readReferences.end (), read.begin (), read.end ());
	read.clear ();
}

// Looks up a name added by addReference or found by readRootObjects. The result carries a
// reference that the caller must release; null means an unknown name, no live object behind the
// entry, or an object of another class.
CmObject* FAttrXmlContext::getReferencedObject (const char8* name, const char8* className)
{
	CmObject* entry = references.getObjectOfClass (name);
	CmObject* object = entry;
	// After a read the entry is a wrapper, so the live object behind it is returned rather than
	// the wrapper itself.
	if (entry && entry->isKindOf (FXmlObject::classID ()))
		object = static_cast<FXmlObject*> (entry)->getObject ();
	if (!object || (className && !object->isKindOf (className)))
		return nullptr;
	object->addRef ();
	return object;
}

bool FAttrXmlContext::restoreRoot (const char8* name, CmObject* object)
{
	// Only entries read with content are trees, so a name stored as a bare reference is not found
	// here. The result is also false when the object itself refuses the attributes.
	CmObject* tree = roots.getObjectOfClass (name, FAttributes::classID ());
	return tree && object && object->restoreAttributes (static_cast<FAttributes*> (tree));
}
