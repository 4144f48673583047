/*
 * Makes a text usable as an object of the collections: compared and hashed by content, stored in
 * archives and attributes, and split into pieces for a container. The stored form is a 32-bit byte
 * count followed by the bytes. A wide text goes out as UTF-8 with a marker behind it, and
 * readString widens a text again when it finds that marker. The archive variants only fetch the
 * stream, so the format lives in readString and writeString, which must change together.
 */
#include "collect/cmstring.h"

#include "collect/cmarchive.h"
#include "collect/cmcontainer.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fstream.h"

#include <windows.h>

#include <cstring>
#include <memory>
#include <new>

MetaClass CmString::metaClass ("CmString", &createFObject<CmString>, nullptr, &CmObject::metaClass);

namespace {

// The mark behind (or, from other writers, in front of) a UTF-8 text.
constexpr uint8 kUTF8Marker[3] = {0xEF, 0xBB, 0xBF};

// Reads three bytes, so callers check the count first. The casts matter where char8 is signed:
// 0xEF would be -17 there and never equal 239.
bool isMarker (const char8* bytes)
{
	return static_cast<uint8> (bytes[0]) == kUTF8Marker[0] && static_cast<uint8> (bytes[1]) == kUTF8Marker[1] &&
	       static_cast<uint8> (bytes[2]) == kUTF8Marker[2];
}

// Cuts the first piece off rest until no separator is left; what remains is the last piece. Into
// an empty target, "a,,b," gives a and b, and a third, empty string unless dropEmptyLast is set.
template <class Unit>
int32 splitUnits (const Unit* text, CmContainer* target, Unit separator, bool trim, bool dropEmptyLast)
{
	if (!target)
		return 0;
	// Set before the first add: an accepted piece is not released here, so its creation reference
	// must pass to the target.
	target->ownership = 1;
	String rest (text);
	for (int32 at = rest.findNext (0, separator); at >= 0; at = rest.findNext (0, separator))
	{
		CmString* piece = new (std::nothrow) CmString (rest, at);
		if (piece)
		{
			if (trim)
				piece->trim ();
			// Empty pieces between separators never reach the target.
			if (piece->isEmpty () || !target->add (piece))
				piece->release ();
		}
		// The separator goes too, or findNext would find it again at 0 without end.
		rest.remove (0, at + 1);
	}
	if (trim)
		rest.trim ();
	if (!rest.isEmpty () || !dropEmptyLast)
	{
		CmString* last = new (std::nothrow) CmString (rest);
		if (last && !target->add (last))
			last->release ();
	}
	// Elements the target held before the call are counted as well.
	return target->getCount ();
}

} // namespace

CmString::CmString () {}

CmString::CmString (const char8* text, int32 length, bool isTerminated) : FString (text, length, isTerminated) {}

CmString::CmString (const char16* text, int32 length, bool isTerminated) : FString (text, length, isTerminated) {}

CmString::CmString (const CmString* other)
{
	if (other)
		assign (*other);
}

CmString::CmString (const ConstString& text, int32 n)
{
	assign (text, n);
}

CmString::CmString (const TaggedValue& value)
{
	fromVariant (value);
}

CmString::~CmString () {}

tresult CmString::queryInterface (const uint8* iid, void** obj)
{
	// Each interface is its own part of the object, so the pointer is cast to that type before it
	// goes out as void*.
	if (iid && IStringResult::iid == iid)
	{
		addRef ();
		*obj = static_cast<IStringResult*> (this);
		return kResultOk;
	}
	if (iid && IString::iid == iid)
	{
		addRef ();
		*obj = static_cast<IString*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

uint32 CmString::addRef ()
{
	return FObject::addRef ();
}

uint32 CmString::release ()
{
	return FObject::release ();
}

bool CmString::isEqual (CmObject* other)
{
	if (!other || !other->isKindOf (classID (), true))
		return CmObject::isEqual (other);
	const CmString& that = *static_cast<CmString*> (other);
	// Two narrow texts are equal by the case-sensitive compare exactly when
	// strcmp finds them equal; strcmp gets there without a case test per unit.
	if (!isEmpty () && !that.isEmpty () && !isWideString () && !that.isWideString ())
		return strcmp (static_cast<const char*> (rawBuffer ()), static_cast<const char*> (that.rawBuffer ())) == 0;
	// Wide and mixed texts need this way: strcmp stops at the first zero byte, which in UTF-16 is
	// already half of a plain Latin letter.
	return ConstString::compare (that, kCaseSensitive) == 0;
}

int32 CmString::compare (CmObject* other)
{
	if (other && other->isKindOf (classID (), true))
		return ConstString::compare (*static_cast<CmString*> (other), kCaseSensitive);
	return CmObject::compare (other);
}

uint32 CmString::hash (uint32 size)
{
	// The raw buffer, so that hashing never converts the text.
	if (isWideString ())
		return ConstString::hash (static_cast<const char16*> (rawBuffer ()), size);
	return ConstString::hash (static_cast<const char8*> (rawBuffer ()), size);
}

bool CmString::readFromStream (CmObjectArchive& archive)
{
	return readStringFromStreamer (*this, archive);
}

bool CmString::writeToStream (CmObjectArchive& archive)
{
	return writeStringToStreamer (*this, archive);
}

bool CmString::storeAttributes (FAttributes* attributes)
{
	return attributes && attributes->setString ("s", *this);
}

bool CmString::restoreAttributes (FAttributes* attributes)
{
	return attributes && attributes->getString ("s", *this);
}

CmObject* CmString::clone ()
{
	return new (std::nothrow) CmString (this);
}

int32 CmString::compareText (const ConstString& other, CompareMode mode) const
{
	return ConstString::compare (other, mode);
}

void CmString::setText (const char8* text)
{
	assign (text);
}

void CmString::setText8 (const char8* text)
{
	assign (text);
}

void CmString::setText16 (const char16* text)
{
	assign (text);
}

const char8* CmString::getText8 ()
{
	return text8 ();
}

const char16* CmString::getText16 ()
{
	return text16 ();
}

void CmString::take (void* buffer, bool isWide)
{
	adoptBuffer (buffer, isWide);
}

bool CmString::isWideString () const
{
	// The qualified name is needed: a plain isWideString () would call this method again without
	// end.
	return ConstString::isWideString ();
}

//------------------------------------------------------------------------------
// Texts in binary streams

bool CmString::readString (String& text, FStream& stream)
{
	int32 count = 0;
	bool countRead = stream.readInt32 (count);
	if (!countRead)
		count = 0;
	if (!countRead || count > kMaxStoredBytes)
	{
		// Steps over the bytes of a text that is too long, so that the data behind it can still be
		// read. When the count itself could not be read, the step is 0.
		stream.seek (count, FStreamer::kSeekCurrent);
		return false;
	}
	// The old text is gone from here on, even if a later step fails. A count of 0 or below leaves
	// the text empty and succeeds.
	text.resize (0, text.isWideString ());
	if (count <= 0)
		return true;

	// One byte more than stored, for a text written without its 0 byte.
	std::unique_ptr<char8[]> bytes (new (std::nothrow) char8[static_cast<size_t> (count) + 1]);
	if (!bytes)
		return false;
	if (stream.readRaw (bytes.get (), count) != count)
		return false;

	// start: the first byte of the text; last: its last byte, or the 0 behind it.
	int32 start = 0;
	int32 last = count - 1;
	bool isUTF8 = false;
	// A wide é is stored as C3 A9 00 EF BB BF, count 6: last becomes 2, the 0 byte, and length 2.
	// A marker alone, count 3, falls to the next branch, where start 3 lies behind last 2 and
	// length stays 0.
	if (count > 3 && isMarker (bytes.get () + count - 3))
	{
		isUTF8 = true;
		last = count - 4;
	}
	else if (count >= 3 && isMarker (bytes.get ()))
	{
		isUTF8 = true;
		start = 3;
	}
	int32 length = 0;
	// A final 0 byte is not part of the length: "abc" gives 3 whether stored in 4 bytes or in 3.
	if (last >= start)
		length = bytes[last] != 0 ? last + 1 - start : last - start;

	text.assign (bytes.get () + start, length, false);
	if (text.length () != length)
		return false;  // no room for the text
	if (isUTF8)
		return text.makeWide (CP_UTF8);
	return true;
}

bool CmString::readStringFromStreamer (String& text, CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	return stream && readString (text, *stream);
}

bool CmString::writeString (const ConstString& text, FStream& stream)
{
	int32 length = text.length ();
	if (length == 0)
		return stream.writeInt32 (0);

	if (!text.isWideString ())
	{
		// The narrow bytes as they are, and a 0 byte.
		static const char8 terminator = 0;
		// "abc" becomes the count 4 and the bytes 61 62 63 00. A failed write ends the chain, and
		// what was written before it stays in the stream.
		return stream.writeInt32 (length + 1) && stream.writeRaw (text.text8 (), length) == length &&
		       stream.writeRaw (&terminator, 1) == 1;
	}

	// A converted copy: the caller's text keeps its width.
	String utf8 (text);
	if (!utf8.makeNarrow (CP_UTF8))
		return false;
	// Asked again after the conversion, because the count is in bytes: é is one unit in text but
	// two bytes here.
	int32 bytes = utf8.length ();
	static const uint8 ending[4] = {0, kUTF8Marker[0], kUTF8Marker[1], kUTF8Marker[2]};
	return stream.writeInt32 (bytes + 4) && stream.writeRaw (utf8.text8 (), bytes) == bytes &&
	       stream.writeRaw (ending, 4) == 4;
}

bool CmString::writeStringToStreamer (const ConstString& text, CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	return stream && writeString (text, *stream);
}

//------------------------------------------------------------------------------
// Splitting

int32 CmString::splitString8 (const char8* text, CmContainer* target, char8 separator, bool trim, bool dropEmptyLast)
{
	// Unit is deduced from text and separator together, so both must have the same character type.
	return splitUnits (text, target, separator, trim, dropEmptyLast);
}

int32 CmString::splitString16 (const char16* text, CmContainer* target, char16 separator, bool trim,
                               bool dropEmptyLast)
{
	return splitUnits (text, target, separator, trim, dropEmptyLast);
}
