/*
 * Keeps one value in a 64-bit union, with a flags word that decides how the bits are read and
 * whether a reference has to be released. A setter releases the old content while the old flags
 * still describe it, writes the payload, then rebuilds the flags from the kept marks, the new type
 * and its ownership. Text getters can change the value too, because they convert owned text in
 * place and first copy a borrowed text of the other width. Copying, destruction and archive
 * reading follow the same ownership bits, so payload and flags have to change together.
 */
#include "base/fattributevalue.h"

#include "base/fclassregistry.h"
#include "base/fstream.h"
#include "base/fstring.h"
#include "collect/cmarchive.h"
#include "collect/cmdelegatingunknown.h"
#include "collect/cmstring.h"

#include <cstdlib>
#include <cstring>
#include <new>

// Constant initialization sets the identifier before any dynamic initializer runs, so static
// objects in other source files can use it.
constinit const FUID ICopyable::iid (0xD45406B9, 0x3A2D4443, 0x9DAD9BA9, 0x85A1454B);

MetaClass FAttributeValue::metaClass ("FAttributeValue", &createFObject<FAttributeValue>, nullptr,
                                      &CmObject::metaClass);

//------------------------------------------------------------------------
// Text objects
//------------------------------------------------------------------------
// Owned texts live in a CmString, which archives store as a counted string.
// Everything the value does with such an object goes through the helpers below.

namespace {

CmObject* newTextObject (const char8* text)
{
	return new (std::nothrow) CmString (text);
}

CmObject* newTextObject (const char16* text)
{
	return new (std::nothrow) CmString (text);
}

// The text of a CmString; null for any other object (and for null).
String* textOf (CmObject* object)
{
	if (!object || !object->isKindOf (CmString::classID (), true))
		return nullptr;
	return static_cast<CmString*> (object);
}

// Whether the pointer lies in the text's own buffer.
bool isOwnText (const String& text, const void* pointer)
{
	const auto* start = static_cast<const uint8*> (text.rawBuffer ());
	const auto* at = static_cast<const uint8*> (pointer);
	// The terminator counts as part of the buffer, so a pointer to an empty text is still
	// recognized: a wide text of 3 units covers (3 + 1) * 2 = 8 bytes.
	size_t units = static_cast<size_t> (text.length ()) + 1;
	size_t bytes = units * (text.isWideString () ? sizeof (char16) : sizeof (char8));
	return start && at && at >= start && at < start + bytes;
}

} // namespace

//------------------------------------------------------------------------
// FAttributeValue
//------------------------------------------------------------------------

FAttributeValue::FAttributeValue (int32 marks)
: flags (static_cast<uint16> ((((marks & 8) * 4) | (marks & 3)) * 64))
{
	// The initializer moves the mark bits into place: 1 gives 0x40, 2 gives 0x80 and 8 gives 8 * 4
	// * 64 = 0x800, while 4 is masked out.
	payload.bits = 0;
}

FAttributeValue::FAttributeValue (const FAttributeValue& source)
: CmObject (), flags (0)
{
	// The new value has to be a valid empty one already, because the text setters called below
	// first look at what it holds.
	payload.bits = 0;
	uint16 type = source.getType ();
	switch (type)
	{
		case kInteger:
		case kFloat:
		case kIdentifier:
			payload.bits = source.payload.bits;
			flags = type;
			break;

		case kText:
			if (source.flags & kBorrowed)
			{
				// Both values now point to the caller's text, which must outlive the copy as well.
				payload.bits = source.payload.bits;
				flags = source.flags & (kText | kBorrowed | kWide);
			}
			else if (String* text = textOf (source.ownedText ()))
			{
				// Read in the setter's width, converting the source like a getter.
				if (source.flags & kWide)
					setString16 (text->text16 (), false);
				else
					setString8 (text->text8 (), false);
			}
			else
				flags = source.flags & (kText | kWide);
			break;

		case kObject:
			if (source.flags & kAdopted)
			{
				payload.object = source.payload.object ? source.payload.object->clone () : nullptr;
				flags = kObject | kAdopted;
			}
			else
			{
				payload.object = source.payload.object;
				flags = source.flags & (kObject | kOwnershipMask);
				// Each sharing value releases once, so the copy needs a reference of its own; with
				// neither ownership bit both values only point to the object.
				if ((flags & kShared) && payload.object)
					payload.object->addRef ();
			}
			break;

		case kInterface:
		{
			FUnknown* unknown = source.payload.unknown;
			flags = source.flags & (kInterface | kOwnershipMask);
			if ((source.flags & kAdopted) && unknown)
			{
				ICopyable* copyable = nullptr;
				FUnknown* copy = nullptr;
				if (unknown->queryInterface (ICopyable::iid, reinterpret_cast<void**> (&copyable)) == kResultOk
				    && copyable)
				{
					copy = copyable->createCopy ();
					copyable->release ();
				}
				if (copy)
				{
					// The reference from createCopy matches the adopted bit already in flags.
					payload.unknown = copy;
					break;
				}
				// Without a copy of its own the copy shares the interface.
				flags = static_cast<uint16> ((flags & ~kAdopted) | kShared);
			}
			payload.unknown = unknown;
			// An adopted interface that gave no copy arrives here with 0x0120 changed to 0x0110,
			// so this adds the reference that the copy will release.
			if ((flags & (kShared | kAdopted)) == kShared && unknown)
				unknown->addRef ();
			break;
		}

		default:
			break;
	}
	// The text setters ran while the new value had no marks, so the source's marks are put in
	// last, for every type.
	flags = static_cast<uint16> ((flags & ~kMarkMask) | source.marks ());
}

FAttributeValue::~FAttributeValue ()
{
	clear ();
}

CmObject* FAttributeValue::clone ()
{
	return new (std::nothrow) FAttributeValue (*this);
}

//------------------------------------------------------------------------
// Setters
//------------------------------------------------------------------------

CmObject* FAttributeValue::ownedText () const
{
	return (getType () == kText && !(flags & kBorrowed)) ? payload.textObject : nullptr;
}

// Type and ownership come from the flags, so this has to run before a setter changes them. The
// payload still holds the old pointer afterwards; clear zeroes it.
void FAttributeValue::releasePayload ()
{
	switch (getType ())
	{
		case kObject:
			if ((flags & kOwnershipMask) && payload.object)
				payload.object->release ();
			break;
		case kInterface:
			if ((flags & kOwnershipMask) && payload.unknown)
				payload.unknown->release ();
			break;
		case kText:
			if (!(flags & kBorrowed) && payload.textObject)
				payload.textObject->release ();
			break;
		default:
			break;
	}
}

void FAttributeValue::clear ()
{
	releasePayload ();
	// The type and ownership bits stay, so the zero is what makes a second clear harmless:
	// releasePayload then finds null.
	payload.bits = 0;
}

void FAttributeValue::setInt (int64 value)
{
	clear ();
	payload.integer = value;
	// Old type, ownership and width bits drop out here: a shared object with mark 0x40 (0x0052)
	// becomes 0x0041.
	flags = marks () | kInteger;
}

void FAttributeValue::setFloat (double value)
{
	clear ();
	payload.number = value;
	flags = marks () | kFloat;
}

void FAttributeValue::setId (uint32 id)
{
	clear ();
	// This writes 32 bits only; the upper half is 0 because clear zeroed the whole word.
	payload.id = id;
	flags = marks () | kIdentifier;
}

// widthBit has to match Unit, since for a borrowed text it alone tells the getters which pointer
// member to read.
template <class Unit>
void FAttributeValue::setText (const Unit* text, bool borrow, uint16 widthBit)
{
	if (getType () == kText && !(flags & kBorrowed))
	{
		String* own = textOf (payload.textObject);
		if (borrow && own && isOwnText (*own, text))
			return;  // borrowing the value's own text would free it under the caller
		if (!borrow && own)
		{
			own->assign (text);
			flags = marks () | kText | widthBit;
			return;
		}
		// Reached when a text from elsewhere is to be borrowed, or when the payload is no
		// CmString, such as null after a failed allocation.
		clear ();
	}
	else if (getType () == kText)
		payload.bits = 0;  // a borrowed text stays the caller's
	else
		clear ();

	if (borrow)
	{
		if constexpr (sizeof (Unit) == 1)
			payload.text8 = text;
		else
			payload.text16 = text;
		flags = marks () | kText | kBorrowed | widthBit;
		return;
	}
	// Without memory the payload is null and the value is still a text; the text getters then
	// answer null.
	payload.textObject = newTextObject (text);
	flags = marks () | kText | widthBit;
}

void FAttributeValue::setString8 (const char8* text, bool borrow)
{
	setText (text, borrow, 0);
}

void FAttributeValue::setString16 (const char16* text, bool borrow)
{
	setText (text, borrow, kWide);
}

void FAttributeValue::setObject (CmObject* object, uint16 ownership)
{
	if (getType () == kObject && payload.object == object)
		return;
	ownership &= kOwnershipMask;
	// The new reference first: the old object may be all that keeps it alive.
	if ((ownership & kShared) && object)
		object->addRef ();
	clear ();
	payload.object = object;
	flags = marks () | kObject | ownership;
}

void FAttributeValue::setInterface (FUnknown* object, uint16 ownership)
{
	if (getType () == kInterface && payload.unknown == object)
		return;
	ownership &= kOwnershipMask;
	// As in setObject, clearing first could destroy the new interface if the old one held its last
	// reference.
	if ((ownership & kShared) && object)
		object->addRef ();
	clear ();
	payload.unknown = object;
	flags = marks () | kInterface | ownership;
}

CmObject* FAttributeValue::takeObject ()
{
	if (getType () != kObject)
		return nullptr;
	CmObject* object = payload.object;
	// The ownership bits stay set, but a later clear finds null and so cannot release the
	// reference the caller now has.
	payload.bits = 0;
	return object;
}

void FAttributeValue::makeTextOwned ()
{
	if (getType () != kText || !(flags & kBorrowed))
		return;
	// The pointer is passed by value, so setText can zero the payload and still read the text.
	if (flags & kWide)
		setString16 (payload.text16, false);
	else
		setString8 (payload.text8, false);
}

//------------------------------------------------------------------------
// Getters
//------------------------------------------------------------------------

int64 FAttributeValue::getInt ()
{
	if (getType () == kInteger)
		return payload.integer;
	int64 value = 0;
	if (const char16* text = getString16 ())
		ConstString::parseInt64Wide (text, value, true);
	return value;
}

double FAttributeValue::getFloat ()
{
	if (getType () == kFloat)
		return payload.number;
	double value = 0.0;
	if (const char16* text = getString16 ())
		ConstString (text).parseFloat (value, 0, true);
	return value;
}

const char8* FAttributeValue::getString8 ()
{
	switch (getType ())
	{
		case kText:
			if (flags & kBorrowed)
			{
				if (!(flags & kWide))
					return payload.text8;
				// The copy keeps the caller's width and text8 converts it afterwards, in memory
				// the value owns. kWide then stays set although the text has become 8-bit.
				setString16 (payload.text16, false);
			}
			if (String* text = textOf (payload.textObject))
				return text->text8 ();
			return nullptr;
		case kObject:
			// The CmString may be shared, and a conversion here then changes it for its other
			// holders too.
			if (String* text = textOf (payload.object))
				return text->text8 ();
			return nullptr;
		default:
			return nullptr;
	}
}

const char16* FAttributeValue::getString16 ()
{
	switch (getType ())
	{
		case kText:
			if (flags & kBorrowed)
			{
				if (flags & kWide)
					return payload.text16;
				setString8 (payload.text8, false);
			}
			if (String* text = textOf (payload.textObject))
				return text->text16 ();
			return nullptr;
		case kObject:
			if (String* text = textOf (payload.object))
				return text->text16 ();
			return nullptr;
		default:
			return nullptr;
	}
}

uint32 FAttributeValue::getId () const
{
	return getType () == kIdentifier ? payload.id : 0;
}

FUnknown* FAttributeValue::getUnknown () const
{
	switch (getType ())
	{
		case kObject:
			return payload.object;
		case kInterface:
			return payload.unknown;
		default:
			return nullptr;
	}
}

CmObject* FAttributeValue::getObject () const
{
	switch (getType ())
	{
		case kObject:
			return payload.object;
		case kInterface:
			return castToCmObject (payload.unknown);
		default:
			return nullptr;
	}
}

bool FAttributeValue::isWide () const
{
	switch (getType ())
	{
		case kText:
			if (flags & kBorrowed)
				return (flags & kWide) != 0;
			// kWide only records the setter; a getter may have converted the text since, so the
			// object itself is asked.
			if (String* text = textOf (payload.textObject))
				return text->isWideString ();
			return false;
		case kObject:
			if (String* text = textOf (payload.object))
				return text->isWideString ();
			return false;
		default:
			return false;
	}
}

//------------------------------------------------------------------------
// Binary record
//------------------------------------------------------------------------

bool FAttributeValue::writeToStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	if (!stream)
		return false;
	if (!stream->writeUInt16 (flags))
	{
		archive.setError (kArchiveStreamFailed, nullptr);
		return false;
	}
	bool written = true;
	switch (getType ())
	{
		case kObject:
			written = archive.writeObject (payload.object, !(flags & kMark3));
			break;
		case kText:
			// No archive error is set on this path, so only the return value tells the caller.
			if (flags & kBorrowed)
				return false;
			written = archive.writeObject (payload.textObject, true);
			break;
		case kInteger:
			written = stream->writeInt64 (payload.integer);
			break;
		case kFloat:
			written = stream->writeDouble (payload.number);
			break;
		case kInterface:
		{
			// The wrapper writes the object's class and its data.
			CmDelegatingUnknown wrapper (payload.unknown);
			// A null interface counts as a failed write and leads to the archive error below.
			written = payload.unknown && wrapper.writeToStream (archive);
			break;
		}
		default:
			// Identifiers and empty values have no payload record.
			return false;
	}
	// An error the archive already holds is kept, as it may name the cause more closely.
	if (!written && archive.getError () == 0)
		archive.setError (kArchiveStreamFailed, nullptr);
	return written && archive.getError () == 0;
}

bool FAttributeValue::readFromStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	uint16 stored = 0;
	if (!stream || !stream->readUInt16 (stored))
	{
		archive.setError (kArchiveBadLength, "FAttributeValue");
		return false;
	}
	// The old content goes only after the flags word has been read; a failure above leaves the
	// value as it was.
	clear ();
	payload.bits = 0;
	bool read = true;
	// The masked word must equal one type bit exactly; a mix such as 0x0003 ends in the default
	// case.
	switch (stored & kTypeMask)
	{
		case kObject:
			// The value holds the one reference that reading made, so it always
			// releases it, whatever ownership the writer's value had.
			flags = stored;
			payload.object = archive.readObject (CmObject::classID (), true);
			// A stored 0x0002 becomes 0x0022, while 0x0012 stays, since either ownership bit makes
			// releasePayload release.
			if (!(flags & kOwnershipMask))
				flags |= kAdopted;
			break;
		case kText:
			// With the borrowed bit left in, the text object would be taken for a character
			// pointer and never released.
			flags = static_cast<uint16> (stored & ~kBorrowed);
			payload.textObject = archive.readObject (CmString::classID (), true);
			break;
		case kInteger:
			flags = stored;
			read = stream->readInt64 (payload.integer);
			break;
		case kFloat:
			flags = stored;
			read = stream->readDouble (payload.number);
			break;
		case kInterface:
		{
			// The wrapper makes the object; the value keeps it with a reference
			// of its own, which it releases when it lets go.
			CmDelegatingUnknown wrapper;
			void* object = nullptr;
			// The reference obtained from queryInterface keeps the object alive when the wrapper
			// goes out of scope.
			if (!wrapper.readFromStream (archive)
			    || wrapper.queryInterface (FUnknown::iid, &object) != kResultOk || !object)
			{
				// With only the marks kept and the payload still 0, the value is empty.
				flags = stored & kMarkMask;
				if (archive.getError () == 0)
					archive.setError (kArchiveObjectFailed, "FAttributeValue");
				return false;
			}
			payload.unknown = static_cast<FUnknown*> (object);
			flags = stored;
			if (!(flags & kOwnershipMask))
				flags |= kAdopted;
			break;
		}
		default:
			flags = stored & kMarkMask;
			archive.setError (kArchiveBadLength, "FAttributeValue");
			return false;
	}
	if (!read)
	{
		// A partly read number is dropped; the type stays, so the value reads as 0.
		payload.bits = 0;
		archive.setError (kArchiveStreamFailed, nullptr);
		return false;
	}
	// Object and text reads do not touch read, so their failures show only in the archive's error.
	return archive.getError () == 0;
}
