#include "base/fattrbinary.h"

#include "base/fattributelist.h"
#include "base/fattributes.h"
#include "base/fattributevalue.h"
#include "base/fclassregistry.h"
#include "base/fidattribute.h"
#include "base/fmemorystream.h"
#include "base/fstring.h"
#include "base/fxmlobject.h"
#include "collect/cmarchive.h"
#include "collect/cmarray.h"
#include "collect/cmbuffer.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Object kinds of the entry record.
enum ObjectKind : uint16
{
	kKindOldObjectList = 1,
	kKindIntList = 2,
	kKindFloatList = 3,
	kKindStringList = 4,
	kKindSubList = 5,
	kKindTree = 6,
	kKindBytes = 7,
	kKindOldObject = 8,
	kKindInstance = 20,
	kKindReference = 21,
	kKindUtf8StringList = 41,
	kKindOldNamedObjectList = 101,
	kKindOldNamedObject = 108,
	kKindObjectList = 201
};

// Values of number lists move in runs of this many.
constexpr int32 kValueRun = 512;

// Longer counted strings are refused.
constexpr int32 kMaxStringCount = 50000;

constexpr int32 kNewEntry = FAttributeTable::kNewEntry;
constexpr int32 kAdopt = FAttributeTable::kAdopt;
constexpr int32 kShare = FAttributeTable::kShare;

const uint8 kUtf8Marker[3] = {0xEF, 0xBB, 0xBF};

bool writeBytes (FStream& stream, const void* bytes, int64 count)
{
	return count <= 0 || stream.writeRaw (bytes, count) == count;
}

void writeString8 (FStream& stream, const char8* text)
{
	int32 length = text ? static_cast<int32> (std::strlen (text)) : 0;
	if (length == 0)
	{
		stream.writeInt32 (0);
		return;
	}
	stream.writeInt32 (length + 1);
	writeBytes (stream, text, length + 1);
}

void writeString16 (FStream& stream, const char16* text)
{
	String utf8 (text ? text : u"");
	if (utf8.isEmpty () || !utf8.makeNarrow (65001))
	{
		stream.writeInt32 (0);
		return;
	}
	const char8* bytes = utf8.text8 ();
	int32 length = static_cast<int32> (std::strlen (bytes));
	stream.writeInt32 (length + 1 + 3);
	writeBytes (stream, bytes, length + 1);
	writeBytes (stream, kUtf8Marker, 3);
}

void writeClassName (FStream& stream, const char8* name)
{
	if (!name)
	{
		stream.writeInt32 (0);
		return;
	}
	int32 length = static_cast<int32> (std::strlen (name));
	stream.writeInt32 (length + 1);
	writeBytes (stream, name, length + 1);
}

// Reads a counted string; wide tells which width it was written in.
bool readCountedString (FStream& stream, String& text, bool& wide)
{
	text.assign ("");
	wide = false;
	int32 count = 0;
	if (!stream.readInt32 (count) || count < 0)
		return false;
	if (count == 0)
		return true;
	if (count > kMaxStringCount)
	{
		stream.seek (count, FStreamer::kSeekCurrent);
		return false;
	}
	std::vector<char8> bytes (static_cast<size_t> (count) + 1, 0);
	if (stream.readRaw (bytes.data (), count) != count)
		return false;
	const auto* raw = reinterpret_cast<const uint8*> (bytes.data ());
	const char8* start = bytes.data ();
	if (count >= 3 && std::memcmp (raw + count - 3, kUtf8Marker, 3) == 0)
	{
		wide = true;
		bytes[static_cast<size_t> (count) - 3] = 0;
	}
	else if (count >= 3 && std::memcmp (raw, kUtf8Marker, 3) == 0)
	{
		wide = true;
		start += 3;
	}
	if (!wide)
	{
		text.assign (start);
		return true;
	}
	if (!text.assignUTF8 (start))
		return false;
	text.makeWide ();
	return true;
}

// A name read as 8-bit text.
bool readName (FStream& stream, String& name)
{
	bool wide = false;
	if (!readCountedString (stream, name, wide))
		return false;
	return !wide || name.makeNarrow (0);
}

// A stored reference stands for its target (null when unlinked).
CmObject* throughReference (CmObject* object)
{
	if (object && object->isKindOf (FXmlReference::classID ()))
		return static_cast<FXmlReference*> (object)->getTarget ();
	return object;
}

const char8* storedClassName (CmObject* object)
{
	MetaClass* record = object->getMetaClass ();
	if (record && record->getClassName ())
		return record->getClassName ();
	return object->className ();
}

// The bytes of a byte block; false for an object that is none. The size is
// the whole block's, which may be more than a stored count holds.
bool blockOf (CmObject* object, const void*& bytes, int64& size)
{
	if (object->isA (CmBuffer::classID ()))
	{
		auto* buffer = static_cast<CmBuffer*> (object);
		bytes = buffer->getData ();
		size = buffer->getSize ();
		return true;
	}
	if (object->isA (FAttrBuffer::classID ()))
	{
		auto* buffer = static_cast<FAttrBuffer*> (object);
		bytes = buffer->getData ();
		size = buffer->getSize ();
		return true;
	}
	if (object->isA (FMemoryStream::classID ()))
	{
		auto* memory = static_cast<FMemoryStream*> (object);
		bytes = memory->getData ();
		size = memory->getSize ();
		return true;
	}
	return false;
}

// The kind a list is written as; 0 for a list of no known kind.
uint16 listKind (CmObject* list)
{
	if (list->isA (FSubList::classID ()))
		return kKindSubList;
	if (list->isKindOf (FObjectList::classID ()))
		return kKindObjectList;
	if (list->isKindOf (FIntList::classID ()))
		return kKindIntList;
	if (list->isKindOf (FFloatList::classID ()))
		return kKindFloatList;
	if (list->isKindOf (FStringList::classID ()))
		return kKindStringList;
	return 0;
}

// Whether values may go to the stream a run at a time: a block of the
// stream's own either takes a whole run or fails as a whole, just as value
// after value would, and no byte needs turning.
bool writesRuns (FStream& stream)
{
	if (!stream.isKindOf (FMemoryStream::classID (), true))
		return false;
	auto& memory = static_cast<FMemoryStream&> (stream);
	return memory.ownsBlock () && memory.getByteOrder () == 0;
}

// The items of a number list, count of them, in runs of one write each; the
// same bytes as the typed writes one by one.
bool writeValueRuns (FStream& stream, FAttrList* list, bool integers, int32 count)
{
	int64 intRun[kValueRun];
	double floatRun[kValueRun];
	for (int32 i = 0; i < count;)
	{
		int32 n = count - i < kValueRun ? count - i : kValueRun;
		for (int32 k = 0; k < n; k++)
			if (integers)
				static_cast<FIntList*> (list)->getNext (intRun[k] = 0);
			else
				static_cast<FFloatList*> (list)->getNext (floatRun[k] = 0);
		if (!writeBytes (stream, integers ? static_cast<void*> (intRun) : static_cast<void*> (floatRun), int64 (n) * 8))
			break;
		i += n;
	}
	list->rewind ();
	return true;
}

bool writeList (FAttrBinaryContext& context, FAttrList* list, uint16 kind, FAttrWrittenSet& written)
{
	FStream& stream = *context.getStream ();
	list->rewind ();
	int32 count = list->getCount ();
	switch (kind)
	{
		case kKindIntList:
		case kKindFloatList:
		{
			stream.writeInt32 (count);
			if (writesRuns (stream))
				return writeValueRuns (stream, list, kind == kKindIntList, count);
			for (int32 i = 0; i < count; i++)
			{
				if (kind == kKindIntList)
				{
					int64 value = 0;
					static_cast<FIntList*> (list)->getNext (value);
					stream.writeInt64 (value);
				}
				else
				{
					double value = 0;
					static_cast<FFloatList*> (list)->getNext (value);
					stream.writeDouble (value);
				}
			}
			break;
		}
		case kKindStringList:
			stream.writeInt32 (count);
			for (int32 i = 0; i < count; i++)
				writeString16 (stream, static_cast<FStringList*> (list)->at (i));
			break;
		case kKindSubList:
		{
			// Only trees can be read back as items.
			auto* sub = static_cast<FSubList*> (list);
			int32 trees = 0;
			for (int32 i = 0; i < count; i++)
				if (sub->at (i) && sub->at (i)->isKindOf (FAttributes::classID ()))
					trees++;
			stream.writeInt32 (trees);
			for (int32 i = 0; i < count; i++)
			{
				CmObject* item = sub->at (i);
				if (item && item->isKindOf (FAttributes::classID ())
				    && !writeAttributesBinary (context, static_cast<FAttributes*> (item), written))
					return false;
			}
			break;
		}
		default:
		{
			auto* objects = static_cast<FObjectList*> (list);
			stream.writeInt32 (count);
			for (int32 i = 0; i < count; i++)
			{
				CmObject* item = throughReference (objects->at (i));
				if (!item || written.contains (item))
				{
					stream.writeUInt16 (kKindReference);
					stream.writeUInt64 (written.idOf (item));
					continue;
				}
				stream.writeUInt16 (kKindInstance);
				if (!writeObjectInstanceBinary (context, item, written))
					return false;
			}
			break;
		}
	}
	list->rewind ();
	return true;
}

// Of count 8-byte values still to come, held read the first ones, as many as
// a memory stream still holds (count itself may be forged).
int32 credibleCount (FStream& stream, int32 count, int32 held)
{
	if (count <= held || !stream.isKindOf (FMemoryStream::classID (), true))
		return held;
	auto& memory = static_cast<FMemoryStream&> (stream);
	int64 left = (memory.getSize () - memory.tell ()) / 8;
	return held + (left <= 0 ? 0 : (left < count - held ? static_cast<int32> (left) : count - held));
}

// Copies size bytes in chunks, so that a size read from a damaged file does
// not reserve memory for bytes that are not there.
bool copyBytes (FStream& from, FMemoryStream& to, int32 size)
{
	// On the heap: nested trees are read through the frames that call this,
	// and a Windows main thread has 1 to 2 MB of stack.
	std::vector<uint8> chunkBlock (8192);
	uint8* chunk = chunkBlock.data ();
	const int32 chunkSize = static_cast<int32> (chunkBlock.size ());
	for (int32 left = size; left > 0;)
	{
		int64 wanted = left < chunkSize ? left : chunkSize;
		if (from.readRaw (chunk, wanted) != wanted || to.writeRaw (chunk, wanted) != wanted)
			return false;
		left -= static_cast<int32> (wanted);
	}
	return true;
}

// An object made by class name, as a stored instance makes it, and restored
// from the tree; null when it cannot be made, is refused, or refuses the tree.
CmObject* createRestored (FAttrBinaryContext& context, const char8* className, FAttributes* tree)
{
	if (!className || !className[0] || !context.mayCreate (className))
		return nullptr;
	ClassFactory* factory = ClassFactory::instance ();
	FUnknown* created = factory ? factory->createInstance (className) : nullptr;
	if (!created)
		return nullptr;
	CmObject* object = castToCmObject (created);
	if (!object)
	{
		created->release ();
		return nullptr;
	}
	if (!object->restoreAttributes (tree))
	{
		object->release ();
		return nullptr;
	}
	return object;
}

// A class name and a tree record, as the older named-object kinds hold them.
// False when either cannot be read; object is null when none could be made.
bool readNamedObject (FAttrBinaryContext& context, FAttrInstanceTable& instances, FAttrReferenceList& references,
                      CmObject*& object)
{
	object = nullptr;
	String className;
	bool wide = false;
	if (!readCountedString (*context.getStream (), className, wide) || (wide && !className.makeNarrow (0)))
		return false;
	TRefHolder<FAttributes> tree (new (std::nothrow) FAttributes, false);
	if (!tree || !readAttributesBinary (context, tree, instances, references))
		return false;
	object = createRestored (context, className.text8 (), tree);
	return true;
}

// A tree whose record is being read on this thread; the frames of the reads
// one inside the other form a chain.
struct TreeFrame
{
	const FAttributes* tree;
	const TreeFrame* outer;
};

thread_local const TreeFrame* innermostTree = nullptr;

// An archive hands a tree it is still reading to a back reference inside
// that tree's own record; held there, the tree would hold itself and no
// release would ever free it.
bool isTreeBeingRead (const CmObject* object)
{
	for (const TreeFrame* frame = innermostTree; frame; frame = frame->outer)
		if (frame->tree == object)
			return true;
	return false;
}

// An object of the archive's own records; false when the stream failed or
// the object is a tree still being read.
bool readArchiveObject (CmObjectArchive* archive, CmObject*& object)
{
	object = archive->readObject (nullptr);
	if (object && isTreeBeingRead (object))
	{
		object->release ();
		object = nullptr;
		return false;
	}
	return object || archive->getError () != kArchiveStreamFailed;
}

bool readObjectEntry (FAttrBinaryContext& context, FAttributes* target, const char8* name,
                      FAttrInstanceTable& instances, FAttrReferenceList& references)
{
	FStream& stream = *context.getStream ();
	FAttributeTable& table = target->getTable ();
	uint16 kind = 0;
	if (!stream.readUInt16 (kind))
		return false;
	switch (kind)
	{
		case kKindTree:
		{
			auto* tree = new (std::nothrow) FAttributes;
			if (!tree || !readAttributesBinary (context, tree, instances, references)
			    || !table.setObject (name, tree, kAdopt))
			{
				if (tree)
					tree->release ();
				return false;
			}
			return true;
		}
		case kKindObjectList:
		{
			int32 count = 0;
			if (!stream.readInt32 (count) || count < 0)
				return false;
			TRefHolder<FObjectList> list (new (std::nothrow) FObjectList (true), false);
			if (!list)
				return false;
			for (int32 i = 0; i < count; i++)
			{
				uint16 tag = 0;
				if (!stream.readUInt16 (tag))
					return false;
				FXmlObject* item = nullptr;
				if (tag == kKindInstance)
					item = readObjectInstanceBinary (context, instances, references);
				else if (tag == kKindReference)
				{
					uint64 id = 0;
					if (stream.readUInt64 (id))
						item = references.make (id);
				}
				if (!item)
					return false;
				item->addRef ();  // the list's
				if (!list->add (item))
				{
					item->release ();
					return false;
				}
			}
			list->rewind ();
			FObjectList* made = list;
			made->addRef ();
			return table.setObject (name, made, kAdopt, kNewEntry) || (made->release (), false);
		}
		case kKindSubList:
		{
			int32 count = 0;
			if (!stream.readInt32 (count) || count < 0)
				return false;
			TRefHolder<FSubList> list (new (std::nothrow) FSubList, false);
			if (!list)
				return false;
			for (int32 i = 0; i < count; i++)
			{
				auto* tree = new (std::nothrow) FAttributes;
				if (!tree || !readAttributesBinary (context, tree, instances, references) || !list->add (tree))
				{
					if (tree)
						tree->release ();
					return false;
				}
			}
			list->rewind ();
			FSubList* made = list;
			made->addRef ();
			return table.setObject (name, made, kAdopt, kNewEntry) || (made->release (), false);
		}
		case kKindIntList:
		case kKindFloatList:
		{
			int32 count = 0;
			if (!stream.readInt32 (count) || count < 0)
				return false;
			// The first item finds or makes the list under the name; the
			// others go straight to that list instead of looking it up again.
			FIntList* ints = nullptr;
			FFloatList* floats = nullptr;
			// Read in runs; the values of a run are counted only as far as the
			// stream delivered them, as one read after the other would. The
			// runs live on the heap: nested trees are read through this frame,
			// and a Windows main thread has 1 to 2 MB of stack.
			std::vector<int64> intRunBlock (kind == kKindIntList ? kValueRun : 0);
			std::vector<double> floatRunBlock (kind == kKindIntList ? 0 : kValueRun);
			int64* intRun = intRunBlock.data ();
			double* floatRun = floatRunBlock.data ();
			for (int32 i = 0; i < count;)
			{
				int32 n = count - i < kValueRun ? count - i : kValueRun;
				int64 before = stream.tell ();
				bool whole = kind == kKindIntList ? stream.readInt64Array (intRun, n) : stream.readDoubleArray (floatRun, n);
				int32 arrived = n;
				if (!whole)
				{
					int64 delivered = stream.tell () - before;
					arrived = delivered > 0 ? static_cast<int32> (delivered / 8) : 0;
					arrived = arrived < n ? arrived : n - 1;
				}
				for (int32 k = 0; k < arrived;)
				{
					// Once the list is known, the rest of the run goes to it at once.
					if (ints || floats)
					{
						if (!(ints ? ints->add (intRun + k, arrived - k) : floats->add (floatRun + k, arrived - k)))
							return false;
						i += arrived - k;
						k = arrived;
						continue;
					}
					bool added = kind == kKindIntList ? target->addToIntList (name, intRun[k])
					                                  : target->addToFloatList (name, floatRun[k]);
					if (!added)
						return false;
					k++, i++;
					if (kind == kKindIntList && (ints = objectCast<FIntList> (table.getObjectOfClass (name))))
						ints->reserve (ints->getCount () + credibleCount (stream, count - i, n - k));
					if (kind == kKindFloatList && (floats = objectCast<FFloatList> (table.getObjectOfClass (name))))
						floats->reserve (floats->getCount () + credibleCount (stream, count - i, n - k));
				}
				if (!whole)
					return false;
			}
			if (FAttrList* list = objectCast<FAttrList> (table.getObjectOfClass (name)))
				list->rewind ();
			return true;
		}
		case kKindStringList:
		case kKindUtf8StringList:
		{
			int32 count = 0;
			if (!stream.readInt32 (count) || count < 0)
				return false;
			TRefHolder<FStringList> list (new (std::nothrow) FStringList (true), false);
			if (!list)
				return false;
			for (int32 i = 0; i < count; i++)
			{
				String text;
				bool wide = false;
				if (!readCountedString (stream, text, wide))
					return false;
				if (!wide && !text.makeWide (kind == kKindUtf8StringList ? 65001 : 0))
					text.assign (u"");
				const char16* item = text.isWideString () ? text.text16 () : nullptr;
				if (!list->add (item ? item : u"", true, true))
					return false;
			}
			FStringList* made = list;
			made->addRef ();
			return table.setObject (name, made, kAdopt, kNewEntry) || (made->release (), false);
		}
		case kKindBytes:
		{
			int32 size = 0;
			if (!stream.readInt32 (size) || size < 0)
				return false;
			TRefHolder<FMemoryStream> memory (new (std::nothrow) FMemoryStream, false);
			if (!memory || !copyBytes (stream, *memory, size))
				return false;
			memory->rewind ();
			FMemoryStream* made = memory;
			made->addRef ();
			return table.setObject (name, made, kAdopt, kNewEntry) || (made->release (), false);
		}
		case kKindInstance:
		{
			FXmlInstance* instance = readObjectInstanceBinary (context, instances, references);
			return instance && table.setObject (name, instance, kShare, kNewEntry);
		}
		case kKindReference:
		{
			uint64 id = 0;
			if (!stream.readUInt64 (id))
				return false;
			FXmlReference* reference = references.make (id);
			return reference && table.setObject (name, reference, kShare, kNewEntry);
		}
		case kKindOldObjectList:
		{
			CmObjectArchive* archive = context.getArchive ();
			int32 count = 0;
			if (!archive || !stream.readInt32 (count) || count < 0)
				return false;
			TRefHolder<FObjectList> list (new (std::nothrow) FObjectList (true), false);
			if (!list)
				return false;
			for (int32 i = 0; i < count; i++)
			{
				CmObject* object = nullptr;
				if (!readArchiveObject (archive, object))
					return false;
				if (object && !list->add (object))
				{
					object->release ();
					return false;
				}
			}
			list->rewind ();
			FObjectList* made = list;
			made->addRef ();
			return table.setObject (name, made, kAdopt, kNewEntry) || (made->release (), false);
		}
		case kKindOldObject:
		{
			CmObjectArchive* archive = context.getArchive ();
			CmObject* object = nullptr;
			if (!archive || !readArchiveObject (archive, object))
				return false;
			return !object || table.setObject (name, object, kAdopt) || (object->release (), false);
		}
		case kKindOldNamedObjectList:
		{
			int32 count = 0;
			if (!stream.readInt32 (count) || count < 0)
				return false;
			TRefHolder<FObjectList> list (new (std::nothrow) FObjectList (true), false);
			if (!list)
				return false;
			for (int32 i = 0; i < count; i++)
			{
				CmObject* object = nullptr;
				if (!readNamedObject (context, instances, references, object))
					return false;
				if (object && !list->add (object))
				{
					object->release ();
					return false;
				}
			}
			list->rewind ();
			FObjectList* made = list;
			made->addRef ();
			return table.setObject (name, made, kAdopt, kNewEntry) || (made->release (), false);
		}
		case kKindOldNamedObject:
		{
			CmObject* object = nullptr;
			if (!readNamedObject (context, instances, references, object))
				return false;
			return !object || table.setObject (name, object, kAdopt, kNewEntry) || (object->release (), false);
		}
		default:
			// Nothing tells how long an unknown record is.
			return false;
	}
}

} // namespace

//------------------------------------------------------------------------------

bool FAttrBinaryContext::mayCreate (const char8* className) const
{
	const CmClassAllowList* allowList = archive ? archive->getAllowList () : nullptr;
	if (!allowList)
		return true;
	ClassFactory* factory = ClassFactory::instance ();
	MetaClass* record = factory && className ? factory->findByName (className) : nullptr;
	return record && allowList->allows (*record);
}

FAttrWrittenSet::~FAttrWrittenSet ()
{
	for (CmObject* object : held)
		object->release ();
}

uint64 FAttrWrittenSet::idOf (CmObject* object)
{
	if (!object)
		return 0;
	if (object->isKindOf (FXmlObject::classID ()))
	{
		uint64 key = static_cast<FXmlObject*> (object)->getId ();
		auto found = wrapperIds.find (key);
		if (found != wrapperIds.end ())
			return found->second;
		object->addRef ();
		held.push_back (object);
		return wrapperIds[key] = ++lastId;
	}
	auto found = objectIds.find (object);
	if (found != objectIds.end ())
		return found->second;
	// Held for the write, so that no address is reused while it is known.
	object->addRef ();
	held.push_back (object);
	return objectIds[object] = ++lastId;
}

FAttrInstanceTable::~FAttrInstanceTable ()
{
	for (FXmlInstance* instance : all)
		instance->release ();
}

void FAttrInstanceTable::add (FXmlInstance* instance)
{
	if (!instance)
		return;
	all.push_back (instance);
	first.emplace (instance->getId (), instance);
}

FXmlInstance* FAttrInstanceTable::find (uint64 id) const
{
	auto found = first.find (id);
	return found != first.end () ? found->second : nullptr;
}

FAttrReferenceList::~FAttrReferenceList ()
{
	for (FXmlReference* reference : references)
		reference->release ();
}

FXmlReference* FAttrReferenceList::make (uint64 id)
{
	auto* reference = new (std::nothrow) FXmlReference (id);
	if (reference)
	{
		references.push_back (reference);
		links.addReference (reference);
	}
	return reference;
}

void FAttrReferenceList::resolve (const FAttrInstanceTable& instances)
{
	links.link ([] (const void* table, uint64 id) { return static_cast<const FAttrInstanceTable*> (table)->find (id); },
	            &instances);
}

void FAttrLinks::enterInstance ()
{
	if (!open.empty ())
		nodes[open.back ()].inner.push_back (nodes.size ());
	open.push_back (nodes.size ());
	nodes.emplace_back ();
}

void FAttrLinks::leaveInstance (FXmlInstance* made)
{
	nodes[open.back ()].instance = made;
	open.pop_back ();
}

void FAttrLinks::addReference (FXmlReference* reference)
{
	if (open.empty ())
		outside.push_back (reference);
	else
		nodes[open.back ()].references.push_back (reference);
}

void FAttrLinks::link (Finder find, const void* table)
{
	// The tree's own references hold no instance's state: no cycle runs through them.
	for (FXmlReference* reference : outside)
		if (!reference->getTarget ())
			if (FXmlInstance* instance = find (table, reference->getId ()))
				reference->setTarget (instance);
	std::unordered_map<FXmlInstance*, size_t> nodeOf;
	for (size_t i = 0; i < nodes.size (); i++)
		if (nodes[i].instance)
			nodeOf.emplace (nodes[i].instance, i);
	// A walk along what holds what: a link back to an instance whose walk has
	// not ended would close a cycle and holds no reference. An instance held
	// inside the state of one the walk is in closes one as well: then the last
	// link on the way to it lets its reference go.
	enum : uint8 { kNew, kWalking, kDone };
	std::vector<uint8> state (nodes.size (), kNew);
	struct Step
	{
		size_t node;
		size_t next;                  // inner instances first, then references
		FXmlReference* via;           // the link that led here; null for a held instance
	};
	std::vector<Step> walk;
	for (size_t start = 0; start < nodes.size (); start++)
	{
		if (state[start] != kNew)
			continue;
		state[start] = kWalking;
		walk.push_back ({start, 0, nullptr});
		while (!walk.empty ())
		{
			Step& step = walk.back ();
			const Node& at = nodes[step.node];
			if (step.next == at.inner.size () + at.references.size ())
			{
				state[step.node] = kDone;
				walk.pop_back ();
				continue;
			}
			if (step.next < at.inner.size ())
			{
				size_t to = at.inner[step.next++];
				if (state[to] == kNew)
				{
					state[to] = kWalking;
					walk.push_back ({to, 0, nullptr});
				}
				else if (state[to] == kWalking)
				{
					// Held inside a state the walk is in: it came through a link.
					for (size_t i = walk.size (); i-- > 0 && walk[i].node != to;)
						if (walk[i].via)
						{
							walk[i].via->setTargetUnheld (walk[i].via->getTarget ());
							walk[i].via = nullptr;
							break;
						}
				}
				continue;
			}
			FXmlReference* reference = at.references[step.next++ - at.inner.size ()];
			FXmlInstance* instance = reference->getTarget () ? nullptr : find (table, reference->getId ());
			if (!instance)
				continue;
			auto found = nodeOf.find (instance);
			if (found == nodeOf.end ())
			{
				reference->setTarget (instance);
				continue;
			}
			size_t to = found->second;
			if (state[to] == kWalking)
			{
				reference->setTargetUnheld (instance);
				continue;
			}
			reference->setTarget (instance);
			if (state[to] == kNew)
			{
				state[to] = kWalking;
				walk.push_back ({to, 0, reference});  // step refers into walk: not used again
			}
		}
	}
}

//------------------------------------------------------------------------------
// Writing

bool writeObjectInstanceBinary (FAttrBinaryContext& context, CmObject* object, FAttrWrittenSet& written)
{
	if (!object)
		return false;
	written.add (object);
	uint64 id = written.idOf (object);
	FAttributes* tree = nullptr;
	const char8* className = nullptr;
	TRefHolder<FAttributes> made;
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
			real = static_cast<FXmlInstance*> (object)->getObject ();
			if (!real)
				return false;
		}
		made = TRefHolder<FAttributes> (new (std::nothrow) FAttributes, false);
		if (!made || !real->storeAttributes (made))
			return false;
		tree = made;
		className = storedClassName (real);
	}
	FStream& stream = *context.getStream ();
	writeClassName (stream, className);
	stream.writeUInt64 (id);
	return writeAttributesBinary (context, tree, written);
}

namespace {

bool writeTreeRecord (FAttrBinaryContext& context, FAttributes* tree, FAttrWrittenSet& written);

} // namespace

bool writeAttributesBinary (FAttrBinaryContext& context, FAttributes* tree, FAttrWrittenSet& written)
{
	// Counted as readAttributesBinary counts: a deeper tree would be written
	// whole and never read back.
	bool result = context.enterTree () && writeTreeRecord (context, tree, written);
	context.leaveTree ();
	return result;
}

namespace {

bool writeTreeRecord (FAttrBinaryContext& context, FAttributes* tree, FAttrWrittenSet& written)
{
	FStream& stream = *context.getStream ();
	CmArray* entries = tree ? tree->getTable ().peekArray () : nullptr;
	int32 count = entries ? entries->getCount () : 0;

	// Entries that would leave a record no reader can follow are left out,
	// so the count is known only after looking at them.
	std::vector<FStringIDAttribute*> kept;
	kept.reserve (static_cast<size_t> (count));
	for (int32 i = 0; i < count; i++)
	{
		auto* value = static_cast<FStringIDAttribute*> (entries->at (i));
		if (!value)
			continue;
		if (value->getType () == FAttributeValue::kObject)
		{
			CmObject* object = value->getObject ();
			if (!object || (object->isKindOf (FAttrList::classID ()) && listKind (object) == 0))
				continue;
		}
		kept.push_back (value);
	}
	stream.writeInt32 (static_cast<int32> (kept.size ()));

	for (FStringIDAttribute* value : kept)
	{
		uint16 type = value->getType ();
		writeString8 (stream, value->getName ().text8 ());
		stream.writeUInt16 (type);
		switch (type)
		{
			case FAttributeValue::kInteger:
				stream.writeInt64 (value->getInt ());
				break;
			case FAttributeValue::kFloat:
				stream.writeDouble (value->getFloat ());
				break;
			case FAttributeValue::kText:
				if (value->isWide ())
					writeString16 (stream, value->getString16 ());
				else
					writeString8 (stream, value->getString8 ());
				break;
			case FAttributeValue::kObject:
			{
				CmObject* object = value->getObject ();
				const void* bytes = nullptr;
				int64 size = 0;
				if (object->isKindOf (FAttributes::classID ()))
				{
					stream.writeUInt16 (kKindTree);
					if (!writeAttributesBinary (context, static_cast<FAttributes*> (object), written))
						return false;
				}
				else if (object->isKindOf (FAttrList::classID ()))
				{
					uint16 kind = listKind (object);
					stream.writeUInt16 (kind);
					if (!writeList (context, static_cast<FAttrList*> (object), kind, written))
						return false;
				}
				else if (blockOf (object, bytes, size))
				{
					// The reader refuses a negative count: a larger block
					// would be written cut, or not read at all.
					if (size > INT32_MAX)
						return false;
					stream.writeUInt16 (kKindBytes);
					stream.writeInt32 (static_cast<int32> (size));
					writeBytes (stream, bytes, bytes ? size : 0);
				}
				else
				{
					CmObject* target = throughReference (object);
					if (!target || written.contains (target))
					{
						stream.writeUInt16 (kKindReference);
						stream.writeUInt64 (written.idOf (target));
					}
					else
					{
						stream.writeUInt16 (kKindInstance);
						if (!writeObjectInstanceBinary (context, target, written))
							return false;
					}
				}
				break;
			}
			default:
				break;  // interfaces, identifiers and empty values carry no data
		}
	}
	return true;
}

} // namespace

//------------------------------------------------------------------------------
// Reading

namespace {

bool readTreeRecord (FAttrBinaryContext& context, FAttributes* target, FAttrInstanceTable& instances,
                     FAttrReferenceList& references);

} // namespace

bool readAttributesBinary (FAttrBinaryContext& context, FAttributes* target, FAttrInstanceTable& instances,
                           FAttrReferenceList& references)
{
	TreeFrame frame {target, innermostTree};
	innermostTree = &frame;
	bool read = context.enterTree () && readTreeRecord (context, target, instances, references);
	context.leaveTree ();
	innermostTree = frame.outer;
	return read;
}

namespace {

bool readTreeRecord (FAttrBinaryContext& context, FAttributes* target, FAttrInstanceTable& instances,
                     FAttrReferenceList& references)
{
	FStream* stream = context.getStream ();
	int32 count = 0;
	if (!target || !stream || !stream->readInt32 (count) || count < 0)
		return false;
	FAttributeTable& table = target->getTable ();
	for (int32 i = 0; i < count; i++)
	{
		String name;
		uint16 type = 0;
		if (!readName (*stream, name) || !stream->readUInt16 (type))
			return false;
		const char8* key = name.text8 ();
		switch (type)
		{
			case FAttributeValue::kInteger:
			{
				int64 value = 0;
				if (!stream->readInt64 (value) || !table.setInt (key, value, kNewEntry))
					return false;
				break;
			}
			case FAttributeValue::kFloat:
			{
				double value = 0;
				if (!stream->readDouble (value) || !table.setFloat (key, value, kNewEntry))
					return false;
				break;
			}
			case FAttributeValue::kText:
			{
				String text;
				bool wide = false;
				if (!readCountedString (*stream, text, wide))
					return false;
				if (text.isEmpty ())
					break;
				bool stored = wide ? table.setString16 (key, text.text16 (), false, kNewEntry)
				                   : table.setString8 (key, text.text8 (), false, kNewEntry);
				if (!stored)
					return false;
				break;
			}
			case FAttributeValue::kObject:
				if (!readObjectEntry (context, target, key, instances, references))
					return false;
				break;
			case 0:
			case FAttributeValue::kInterface:
			case FAttributeValue::kIdentifier:
				break;  // written without data, not restored
			default:
				return false;
		}
	}
	return true;
}

} // namespace

FXmlInstance* readObjectInstanceBinary (FAttrBinaryContext& context, FAttrInstanceTable& instances,
                                        FAttrReferenceList& references)
{
	FStream* stream = context.getStream ();
	String className;
	bool wide = false;
	uint64 id = 0;
	if (!stream || !readCountedString (*stream, className, wide) || (wide && !className.makeNarrow (0))
	    || !stream->readUInt64 (id))
		return nullptr;
	auto* tree = new (std::nothrow) FAttributes;
	if (!tree)
		return nullptr;
	references.enterInstance ();
	if (!readAttributesBinary (context, tree, instances, references))
	{
		references.leaveInstance (nullptr);
		tree->release ();
		return nullptr;
	}
	FXmlInstance* instance = nullptr;
	if (context.mayCreate (className.text8 ()))
		instance = new (std::nothrow) FXmlInstance (id, className.text8 (), tree);
	else
	{
		// Refused: the record is read past and stands for no object.
		if (CmObjectArchive* archive = context.getArchive ())
			archive->setError (kArchiveUnknownClass, className.text8 ());
		tree->release ();
		tree = nullptr;
		instance = new (std::nothrow) FXmlInstance (id, "", nullptr);
	}
	references.leaveInstance (instance);
	if (!instance)
	{
		if (tree)
			tree->release ();
		return nullptr;
	}
	instances.add (instance);
	return instance;
}

bool readRootObjectsBinary (FAttrBinaryContext& context)
{
	FStream* stream = context.getStream ();
	FAttrInstanceTable instances;
	FAttrReferenceList references;
	int32 count = 0;
	if (!stream || !stream->readInt32 (count) || count < 0)
		return false;
	for (int32 i = 0; i < count; i++)
	{
		String name;
		if (!readName (*stream, name))
			return false;
		FXmlInstance* instance = readObjectInstanceBinary (context, instances, references);
		if (!instance)
			return false;
		instance->addRef ();
		if (!context.getReferences ().setObject (name.text8 (), instance, kAdopt, kNewEntry))
		{
			instance->release ();
			return false;
		}
	}
	if (!stream->readInt32 (count) || count < 0)
		return false;
	for (int32 i = 0; i < count; i++)
	{
		String name;
		if (!readName (*stream, name))
			return false;
		auto* tree = new (std::nothrow) FAttributes;
		if (!tree || !readAttributesBinary (context, tree, instances, references)
		    || !context.getRoots ().setObject (name.text8 (), tree, kAdopt, kNewEntry))
		{
			if (tree)
				tree->release ();
			return false;
		}
	}
	references.resolve (instances);
	references.handOverTo (context);
	return true;
}
