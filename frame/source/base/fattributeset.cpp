/*
 * Serves a sorted attribute table through a plain interface and creates such sets by identifier.
 * Calls go to the table, which finds or makes the value of the name; the set itself keeps just the
 * table pointer and whether to free it. Byte blocks are stored as CmBuffer objects, so pointers
 * handed out for them point into the table and last no longer than the entry.
 */
#include "base/fattributeset.h"

#include "base/fattributetable.h"
#include "base/fattributevalue.h"
#include "base/fclassregistry.h"
#include "base/fidattribute.h"
#include "collect/cmbuffer.h"
#include "collect/cmorderedarray.h"

#include <new>

namespace {

// Constant bytes rather than FUID objects, so the registrations below can use them during static
// initialization, before the FUIDs further down are constructed.
constexpr uint8 kSetId1[16] = {0xfb, 0x95, 0x2a, 0xe7, 0xbc, 0xcb, 0x0e, 0x46,
                               0xb8, 0xde, 0xde, 0x53, 0x82, 0xf7, 0x9f, 0x25};
constexpr uint8 kSetId2[16] = {0xe4, 0xd0, 0x76, 0xda, 0xca, 0x50, 0x1f, 0x4f,
                               0xb5, 0xcf, 0x91, 0x7f, 0xc1, 0x46, 0x58, 0x3d};

FUnknown* createAttributeSet ()
{
	auto* set = new (std::nothrow) FAttributeSet;
	return set ? static_cast<IAttributeSet*> (set) : nullptr;
}

// Registered by identifier only: components ask for a set by either one.
MetaClass setRecord1 (nullptr, &createAttributeSet, kSetId1);
MetaClass setRecord2 (nullptr, &createAttributeSet, kSetId2);

CmBuffer* bufferOf (FSortedAttributeTable* table, const char8* name)
{
	CmObject* object = table->getObjectOfClass (name, CmBuffer::classID ());
	return object ? static_cast<CmBuffer*> (object) : nullptr;
}

} // namespace

const FUID IAttributeSet::iid (kSetId1);
const FUID IAttributeSet::iid2 (kSetId2);

FAttributeSet::FAttributeSet (FSortedAttributeTable* lent)
: table (lent), ownsTable (0)
{
	if (!table)
	{
		// If this allocation fails, table stays null and the value methods answer as an empty set
		// would; deleting null later is harmless.
		table = new (std::nothrow) FSortedAttributeTable;
		ownsTable = 1;
	}
}

FAttributeSet::~FAttributeSet ()
{
	if (ownsTable)
		delete table;  // releases its collection
}

tresult FAttributeSet::queryInterface (const uint8* iid, void** obj)
{
	if (IAttributeSet::iid == iid || IAttributeSet::iid2 == iid)
	{
		addRef ();
		*obj = static_cast<IAttributeSet*> (this);
		return kResultOk;
	}
	return CmObject::queryInterface (iid, obj);
}

uint32 FAttributeSet::addRef ()
{
	// Both bases declare the counting methods; this override sends calls through either one to the
	// single count in CmObject.
	return CmObject::addRef ();
}

uint32 FAttributeSet::release ()
{
	return CmObject::release ();
}

bool FAttributeSet::setInt (const char8* name, int64 value)
{
	return table && table->setInt (name, value);
}

bool FAttributeSet::getInt (const char8* name, int64* out)
{
	// True says only that the name exists: an entry holding 2.5 answers true with 0 in out, while
	// a missing name leaves out untouched.
	FAttributeValue* value = table ? table->find (name) : nullptr;
	if (!value || !out)
		return false;
	*out = value->getInt ();
	return true;
}

int64 FAttributeSet::getInt (const char8* name)
{
	int64 value = 0;
	getInt (name, &value);
	return value;
}

bool FAttributeSet::setFloat (const char8* name, double value)
{
	return table && table->setFloat (name, value);
}

bool FAttributeSet::getFloat (const char8* name, double* out)
{
	FAttributeValue* value = table ? table->find (name) : nullptr;
	if (!value || !out)
		return false;
	*out = value->getFloat ();
	return true;
}

double FAttributeSet::getFloat (const char8* name)
{
	double value = 0.0;
	getFloat (name, &value);
	return value;
}

bool FAttributeSet::setString (const char8* name, const char16* text)
{
	return table && table->setString16 (name, text, false);
}

const char16* FAttributeSet::getString (const char8* name)
{
	return table ? table->getString16 (name) : nullptr;
}

bool FAttributeSet::contains (const char8* name)
{
	return table && table->contains (name);
}

bool FAttributeSet::remove (const char8* name)
{
	return table && table->remove (name);
}

bool FAttributeSet::isEmpty ()
{
	return !table || table->isEmpty ();
}

void FAttributeSet::copyTo (IAttributeSet* other)
{
	CmOrderedArray* values = table ? table->peekArray () : nullptr;
	for (int32 i = 0; other && values && i < values->getCount (); i++)
	{
		auto* value = static_cast<FStringIDAttribute*> (values->at (i));
		if (!value)
			continue;
		const char8* name = value->getName ().text8 ();
		switch (value->getType ())
		{
			case FAttributeValue::kInteger:
				other->setInt (name, value->getInt ());
				break;
			case FAttributeValue::kFloat:
				other->setFloat (name, value->getFloat ());
				break;
			case FAttributeValue::kText:
				// The pointer belongs to this set's value, so the receiver has to copy the text.
				other->setString (name, value->getString16 ());
				break;
			default:
				break;
		}
	}
}

bool FAttributeSet::setBinary (const char8* name, const void* data, uint32 size)
{
	if (!table || !name || !data || size == 0)
		return false;
	auto* buffer = new (std::nothrow) CmBuffer (data, size);
	// A constructor cannot return a failed allocation, so the size the buffer really holds is
	// compared with the request.
	if (!buffer || buffer->getUsedSize () != size)
	{
		if (buffer)
			buffer->release ();
		return false;
	}
	// On success the table owns the buffer's one reference. On failure it took nothing, so the
	// comma expression releases the buffer and yields false.
	return table->setObject (name, buffer, FSortedAttributeTable::kAdopt) || (buffer->release (), false);
}

const void* FAttributeSet::getBinaryPointer (const char8* name, uint32 minSize)
{
	CmBuffer* buffer = table ? bufferOf (table, name) : nullptr;
	// A block of 12 bytes satisfies a minSize of 12 but gives null for 16.
	return buffer && buffer->getUsedSize () >= minSize ? buffer->getData () : nullptr;
}

bool FAttributeSet::getBinary (const char8* name, const void** data, uint32* size)
{
	CmBuffer* buffer = table && data && size ? bufferOf (table, name) : nullptr;
	if (!buffer)
		return false;
	*data = buffer->getData ();
	*size = buffer->getUsedSize ();
	return true;
}

bool FAttributeSet::setInterface (const char8* name, FUnknown* object)
{
	if (!table)
		return false;
	if (!object)
	{
		table->remove (name);
		return true;
	}
	// This branch decides who releases the object later. If the table answers false, nothing was
	// stored and the reference stays the caller's.
	if (CmObject* framework = castToCmObject (object))
	{
		// Only pointed to: the caller keeps it alive.
		return table->setObject (name, framework, FSortedAttributeTable::kPointOnly);
	}
	// The set takes over the caller's reference.
	return table->setUnknown (name, object, FSortedAttributeTable::kAdopt);
}

CmObject* FAttributeSet::getObject (const char8* name)
{
	return table ? table->getObjectOfClass (name, "CmObject") : nullptr;
}
