/*
 * Implements a message: an ID string plus a table of named values, usable directly as a CmObject
 * or through an embedded IMessage. The embedded object refers back to its message and forwards to
 * it, reference counting included, so both faces read and change the same ID and table. The typed
 * setters and getters pass straight to the table; the interface turns the setters' bool into a
 * result code. In an archive a message is its ID, a count and that many values, without those
 * meant for this process, so a message read back can hold fewer than the one written.
 */
#include "base/fmessage.h"

#include "base/fattributevalue.h"
#include "base/fclassregistry.h"
#include "base/fidattribute.h"
#include "base/fstream.h"
#include "collect/cmarchive.h"
#include "collect/cmorderedarray.h"
#include "collect/cmstring.h"

#include <cstring>
#include <new>

constinit const FUID IMessage::iid (0x9B3554AA, 0x04E94449, 0x9034D05B, 0x61F454F0);
constinit const FUID IMessage::iid2 (0xBA8586DE, 0xFC4A4737, 0x9BAD0542, 0xC8E6B953);

namespace {

FUnknown* createMessageInterface ()
{
	FMessage* message = new (std::nothrow) FMessage;
	return message ? message->getInterface () : nullptr;
}

} // namespace

// Code that knows only the interface creates messages through its two IDs.
static MetaClass messageByInterface (nullptr, &createMessageInterface, IMessage::iid);
static MetaClass messageByInterface2 (nullptr, &createMessageInterface, IMessage::iid2);
MetaClass FMessage::metaClass ("FMessage", &createFObject<FMessage>, nullptr, &CmObject::metaClass);

FMessage::FMessage ()
: messageInterface (*this)
{}

FMessage::FMessage (const char8* id)
: id (id)
, messageInterface (*this)
{}

// The base starts fresh instead of being copied, and the interface member is bound to the new
// message; copying the other's would forward calls to the wrong object.
FMessage::FMessage (const FMessage& other)
: CmObject ()
, id (other.getMessageID ())
, values (other.values)
, messageInterface (*this)
{}

FMessage::~FMessage () {}

tresult FMessage::queryInterface (const uint8* iid, void** obj)
{
	if (iid && (IMessage::iid == iid || IMessage::iid2 == iid))
	{
		// The caller receives a counted reference, taken on the message itself because the
		// interface has no count of its own.
		addRef ();
		*obj = &messageInterface;
		return kResultOk;
	}
	return CmObject::queryInterface (iid, obj);
}

CmObject* FMessage::clone ()
{
	return new (std::nothrow) FMessage (*this);
}

IMessage* FMessage::getInterface ()
{
	return &messageInterface;
}

bool FMessage::isMessage (const char8* text) const
{
	return text && std::strcmp (getMessageID (), text) == 0;
}

void FMessage::setMessageID (const char8* newID)
{
	id = newID;
}

bool FMessage::writeToStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	if (!stream || !CmString::writeStringToStreamer (id, archive))
		return false;
	// Marked values and identifiers stay in this process.
	constexpr uint16 kNotWritten = FAttributeValue::kMark1 | FAttributeValue::kIdentifier;
	CmOrderedArray* array = values.peekArray ();
	int32 total = array ? array->getCount () : 0;
	int32 written = 0;
	// The count precedes the values in the stream, so it takes a pass of its own. Both loops must
	// apply the same filter: of five values with one marked and one identifier, the count is 3 and
	// three values follow.
	for (int32 i = 0; i < total; i++)
		if (!(static_cast<FAttributeValue*> (array->at (i))->getFlags () & kNotWritten))
			written++;
	if (!stream->writeInt32 (written))
		return false;
	for (int32 i = 0; i < total; i++)
	{
		FAttributeValue* value = static_cast<FAttributeValue*> (array->at (i));
		if (!(value->getFlags () & kNotWritten) && !value->writeToStream (archive))
			return false;
	}
	return true;
}

bool FMessage::readFromStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	if (!stream || !CmString::readStringFromStreamer (id, archive))
		return false;
	// An ID stored as UTF-8 comes back wide; IDs are 8-bit.
	if (id.isWideString ())
		id.makeNarrow (0);
	int32 count = 0;
	if (!stream->readInt32 (count))
		return false;
	// Here only the ID has been replaced; values the message already held stay.
	if (count <= 0)
		return true;
	values.removeAll ();
	for (int32 i = 0; i < count; i++)
	{
		FStringIDAttribute* value = new (std::nothrow) FStringIDAttribute;
		if (!value)
			return false;
		if (value->readFromStream (archive))
		{
			CmOrderedArray* array = values.getArray ();
			// On success the array keeps the reference that came with new, so the value is
			// released here only when it could not be added.
			if (!array || !array->add (value))
			{
				value->release ();
				return false;
			}
			continue;
		}
		value->release ();
		// A value of a kind this program does not know leaves the rest
		// unreadable, as does a broken stream; anything else is skipped.
		int32 error = archive.getError ();
		if (error == kArchiveStreamFailed || error == kArchiveBadLength)
			return false;
		// Clearing keeps a skipped value's error from staying in the archive. If the second of
		// three values is skipped, the message ends up with two and reading still succeeds.
		archive.clearError ();
	}
	return true;
}

bool FMessage::setInt64 (const char8* name, int64 value)
{
	return values.setInt (name, value);
}

int64 FMessage::getInt64 (const char8* name) const
{
	return values.getInt64 (name);
}

bool FMessage::setFloat (const char8* name, double value)
{
	return values.setFloat (name, value);
}

double FMessage::getFloat (const char8* name) const
{
	return values.getFloat (name);
}

bool FMessage::setString (const char8* name, const char16* text)
{
	return values.setString16 (name, text, false);
}

const char16* FMessage::getString (const char8* name) const
{
	return values.getString16 (name);
}

bool FMessage::setObject (const char8* name, CmObject* object, bool adopt)
{
	// The caller chooses between adopting and merely pointing; the interface's setObject passes
	// kShare instead.
	return values.setObject (name, object, adopt ? FSortedAttributeTable::kAdopt : FSortedAttributeTable::kPointOnly);
}

CmObject* FMessage::getObject (const char8* name) const
{
	return values.getObjectOfClass (name);
}

bool FMessage::setIdentifier (const char8* name, int32 identifier)
{
	// The table takes identifiers unsigned. The casts here and in getIdentifier undo each other,
	// so -1 goes in as 0xFFFFFFFF and comes out as -1.
	return values.setId (name, static_cast<uint32> (identifier));
}

int32 FMessage::getIdentifier (const char8* name) const
{
	return static_cast<int32> (values.getId (name));
}

bool FMessage::hasAttribute (const char8* name) const
{
	return values.contains (name);
}

bool FMessage::removeAttribute (const char8* name)
{
	return values.remove (name);
}

//------------------------------------------------------------------------------

tresult FMessage::MessageInterface::queryInterface (const uint8* iid, void** obj)
{
	return owner.queryInterface (iid, obj);
}

uint32 FMessage::MessageInterface::addRef ()
{
	return owner.addRef ();
}

uint32 FMessage::MessageInterface::release ()
{
	// The interface is a member of the message, so the release that ends the message ends this
	// object too; nothing here may be touched after the call.
	return owner.release ();
}

bool FMessage::MessageInterface::isMessage (const char8* id)
{
	return owner.isMessage (id);
}

const char8* FMessage::MessageInterface::getMessageID ()
{
	return owner.getMessageID ();
}

tresult FMessage::MessageInterface::setMessageID (const char8* id)
{
	owner.setMessageID (id);
	return kResultOk;
}

tresult FMessage::MessageInterface::setInt (const char8* name, int64 value)
{
	return owner.values.setInt (name, value) ? kResultOk : kResultFalse;
}

tresult FMessage::MessageInterface::getInt (const char8* name, int64* value)
{
	// Presence is tested apart from the value, so a stored 0 (kResultOk) differs from a missing
	// name (kResultFalse, with 0 written). The test goes by name alone, not by the kind of value.
	// A null value pointer makes this a plain presence check.
	bool found = owner.values.contains (name);
	if (value)
		*value = found ? owner.values.getInt64 (name) : 0;
	return found ? kResultOk : kResultFalse;
}

tresult FMessage::MessageInterface::setFloat (const char8* name, double value)
{
	return owner.values.setFloat (name, value) ? kResultOk : kResultFalse;
}

tresult FMessage::MessageInterface::getFloat (const char8* name, double* value)
{
	// Works as getInt does: a missing name writes 0.0 and answers kResultFalse.
	bool found = owner.values.contains (name);
	if (value)
		*value = found ? owner.values.getFloat (name) : 0.0;
	return found ? kResultOk : kResultFalse;
}

tresult FMessage::MessageInterface::setString8 (const char8* name, const char8* text)
{
	return owner.values.setString8 (name, text, false) ? kResultOk : kResultFalse;
}

const char8* FMessage::MessageInterface::getString8 (const char8* name)
{
	return owner.values.getString8 (name);
}

tresult FMessage::MessageInterface::setObject (const char8* name, FUnknown* object)
{
	return owner.values.setUnknown (name, object, FSortedAttributeTable::kShare) ? kResultOk : kResultFalse;
}

FUnknown* FMessage::MessageInterface::getObject (const char8* name)
{
	return owner.values.getUnknown (name);
}

tresult FMessage::MessageInterface::setString16 (const char8* name, const char16* text)
{
	return owner.values.setString16 (name, text, false) ? kResultOk : kResultFalse;
}

const char16* FMessage::MessageInterface::getString16 (const char8* name)
{
	return owner.values.getString16 (name);
}

tresult FMessage::MessageInterface::setString (const char8* name, const char16* text)
{
	// The same path as setString16, so text set through either name is found by both getters.
	return setString16 (name, text);
}

const char16* FMessage::MessageInterface::getString (const char8* name)
{
	return getString16 (name);
}
