/*
 * Keeps encryption keys as raw bytes and gathers named ones into a list. A key is filled from
 * bytes, from hex digits or from the system's random source, and these paths clear the old content
 * first. The list's loaders read key files from a folder or binary values from the registry and
 * pass them to add, which stores a clone, so a key loaded later replaces an earlier one of the
 * same name. The loaders zero their read buffer after each key they take from it.
 */
#include "base/fencryptionkey.h"

#include "base/fclassregistry.h"
#include "base/fstream.h"
#include "collect/cmstring.h"
#include "gui/app/uapp.h"
#include "storage/ffiletype.h"
#include "storage/fnfileiterator.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fregistry.h"

#include <windows.h>

#include <bcrypt.h>

#include <cstring>
#include <vector>

MetaClass FEncryptionKey::metaClass ("FEncryptionKey", &createFObject<FEncryptionKey>, nullptr, &CmObject::metaClass);

namespace {

// A static inside the function is built on the first call, so the type exists even when another
// file's start-up code asks for it before this file's own statics are built.
const FFileType& keyFileType ()
{
	static const FFileType type (u"Key File", nullptr, u"key", u"key", nullptr, nullptr);
	return type;
}

// Built when the program starts, as the other file types are.
[[maybe_unused]] const FFileType& keyFileTypeAtStartup = keyFileType ();

} // namespace

//------------------------------------------------------------------------
// FEncryptionKey
//------------------------------------------------------------------------

FEncryptionKey::FEncryptionKey (const char8* data, int32 length)
{
	bytes.setGrowStep (1);
	if (data)
		setKey (data, length);
}

FEncryptionKey::~FEncryptionKey ()
{
	// The block held a secret; do not leave it in freed memory.
	if (bytes.getData ())
		bytes.fill (0);
}

void FEncryptionKey::clear ()
{
	// Zeroed while the block still has its full size; once the size is 0 the old bytes can no
	// longer be reached.
	if (bytes.getData ())
		bytes.fill (0);
	(void)bytes.setSize (0);
	bytes.setUsedSize (0);
}

bool FEncryptionKey::setKey (const char8* data, int32 length)
{
	clear ();
	if (!data)
		return true;
	// A negative length means zero-terminated text, which ends at the first zero byte; binary keys
	// must come with their length.
	uint32 count = length < 0 ? static_cast<uint32> (strlen (data)) : static_cast<uint32> (length);
	if (count == 0)
		return true;
	return bytes.put (data, count);
}

bool FEncryptionKey::setKey (const FEncryptionKey& other)
{
	// Without this test clear would wipe the source before it is copied.
	if (&other == this)
		return true;
	return setKey (reinterpret_cast<const char8*> (other.getData ()), other.getLength ());
}

void FEncryptionKey::setFromHex (const char16* text, int32 length)
{
	clear ();
	if (!text)
		return;
	ConstString whole (text);
	if (length < 0 || length > whole.length ())
		length = whole.length ();
	for (int32 i = 0; i < length; i += 2)
	{
		// A lone last digit is read on its own: "1" gives 01.
		String pair (text + i, i + 1 < length ? 2 : 1);
		uint8 value = 0;
		// A pair that does not parse counts as 00, so the bytes after it keep their positions.
		if (!ConstString::parseHexByteWide (pair.text16 (), value))
			value = 0;
		if (!bytes.put (value))
			return;
	}
}

String& FEncryptionKey::toHex (String& text) const
{
	static const char16 digits[] = u"0123456789abcdef";
	text.assign (u"");
	const uint8* data = getData ();
	for (int32 i = 0; i < getLength (); i++)
	{
		text.append (digits[data[i] >> 4]);
		text.append (digits[data[i] & 15]);
	}
	return text;
}

// Makes a key of the given number of hex digits, 32 when the number is below 1. Random bytes are
// spelled as hex and the wanted digits read back: 5 digits take 3 random bytes, spelled as 6
// digits, of which the first 5 give 3 bytes, the last between 00 and 0f. When the random source
// fails the key stays empty.
bool FEncryptionKey::generate (int32 hexDigits)
{
	clear ();
	int32 digits = hexDigits < 1 ? 32 : hexDigits;
	// Random bytes from the system's cryptographic source, not identifiers:
	// a GUID has fixed version digits and no promise of unpredictability.
	std::vector<uint8> random (static_cast<size_t> ((digits + 1) / 2));
	// A negative NTSTATUS is a failure.
	if (BCryptGenRandom (nullptr, random.data (), static_cast<ULONG> (random.size ()), BCRYPT_USE_SYSTEM_PREFERRED_RNG) < 0)
	{
		memset (random.data (), 0, random.size ());
		return false;
	}
	String text;
	FEncryptionKey spelled (reinterpret_cast<const char8*> (random.data ()), static_cast<int32> (random.size ()));
	spelled.toHex (text);
	memset (random.data (), 0, random.size ());
	// The first `digits` digits read back: an odd count ends in one lone digit.
	setFromHex (text.text16 (), digits);
	// setFromHex returns nothing and stops early when a byte cannot be stored, so the length is
	// what tells success.
	return getLength () == (digits + 1) / 2;
}

bool FEncryptionKey::isEqual (CmObject* other)
{
	FEncryptionKey* key = asEncryptionKey (other);
	if (!key)
		return CmObject::isEqual (other);
	// Two empty keys are equal; memcmp is left out for them, as an empty key may have no data
	// pointer.
	return key->getLength () == getLength () &&
	       (getLength () == 0 || memcmp (key->getData (), getData (), static_cast<size_t> (getLength ())) == 0);
}

CmObject* FEncryptionKey::clone ()
{
	auto* copy = new FEncryptionKey;
	if (!copy->setKey (*this))
	{
		copy->release ();
		return nullptr;
	}
	return copy;
}

FEncryptionKey* FEncryptionKey::asEncryptionKey (CmObject* object)
{
	return object && object->isKindOf (classID (), true) ? static_cast<FEncryptionKey*> (object) : nullptr;
}

const FFileType& FEncryptionKey::getKeyFileType ()
{
	return keyFileType ();
}

//------------------------------------------------------------------------
// FEncryptionKeyList
//------------------------------------------------------------------------

FEncryptionKeyList::FEncryptionKeyList (const char16* listName)
: name (listName && *listName ? listName : u"Keys")
{
	keys.ownership = 1;
}

FEncryptionKeyList::~FEncryptionKeyList () {}

// Gives out the list's own object, not a copy; null when the name is null or not in the list.
FEncryptionKey* FEncryptionKeyList::find (const char16* keyName) const
{
	if (!keyName)
		return nullptr;
	CmString probe (keyName);
	return FEncryptionKey::asEncryptionKey (keys.getValue (&probe));
}

// Stores a clone under the name, so the caller keeps its own key and may change or release it
// afterwards. An entry of the same name is removed first. A null name or key leaves the list as it
// is.
void FEncryptionKeyList::add (const char16* keyName, FEncryptionKey* key)
{
	if (!keyName || !key)
		return;
	CmString probe (keyName);
	keys.remove (&probe);
	CmObject* copy = key->clone ();
	if (!copy)
		return;
	auto* storedName = new CmString (keyName);
	// A refused put leaves both new objects with this method, which has to release them.
	if (!keys.put (storedName, copy))
	{
		storedName->release ();
		copy->release ();
	}
}

// Adds the folder's key files, each under its file name without the extension. The result is the
// size of the whole list, including keys that were there before, not the number loaded now.
int32 FEncryptionKeyList::loadFromFolder (FPath* folder)
{
	if (!folder || !nativeFileSystem)
		return count ();
	TRefHolder<FNFileIterator> iterator (new FNFileIterator (folder, 0, false), false);
	std::vector<char8> data (FEncryptionKey::kMaxKeyFileSize + 1);
	while (FPath* entry = iterator->next ())
	{
		if (entry->isFolder () || entry->getFileType () != FEncryptionKey::getKeyFileType ())
			continue;
		String keyName;
		entry->getNameWithoutExtension (keyName, false);
		FStream* stream = nativeFileSystem->openStream (entry, kOpenRead, nullptr);
		if (!stream)
			continue;
		// One byte more than a key may have tells a larger file apart, also
		// one that grew after it was listed.
		int64 total = 0;
		while (total < static_cast<int64> (data.size ()))
		{
			// A read may deliver less than was asked for, so reading goes on behind the bytes
			// already there until the buffer is full or nothing more comes.
			int64 got = stream->readRaw (data.data () + total, static_cast<int64> (data.size ()) - total);
			if (got <= 0)
				break;
			total += got;
		}
		nativeFileSystem->closeStream (stream);
		if (total > 0 && total <= FEncryptionKey::kMaxKeyFileSize)
		{
			TRefHolder<FEncryptionKey> key (new FEncryptionKey (data.data (), static_cast<int32> (total)), false);
			add (keyName.text16 (), key);
		}
		memset (data.data (), 0, static_cast<size_t> (total));
	}
	return count ();
}

int32 FEncryptionKeyList::loadFromRegistry ()
{
	if (!gRegistry)
		return count ();
	String keyText;
	// With the default list name the path is Software, the company name, then Keys; each value
	// there is one key, the value's name being the key's name.
	keyText.printf (u"Software\\%s\\%s", getCompanyName ().text16 (), name.text16 ());
	FNPath keyPath (keyText.text16 (), FPath::kFolder);
	uint32 values = gRegistry->countEntries (FRegistry::kLocalMachine, &keyPath, true);
	std::vector<uint8> data (FEncryptionKey::kMaxKeyFileSize);
	for (uint32 i = 0; i < values; i++)
	{
		FNPath valuePath;
		if (!gRegistry->enumerate (valuePath, FRegistry::kLocalMachine, &keyPath, i, true))
			continue;
		int64 got = gRegistry->getBinary (FRegistry::kLocalMachine, &valuePath, data.data (),
		                                  FEncryptionKey::kMaxKeyFileSize);
		if (got > 0)
		{
			TRefHolder<FEncryptionKey> key (
			    new FEncryptionKey (reinterpret_cast<const char8*> (data.data ()), static_cast<int32> (got)), false);
			add (valuePath.getName ().text16 (), key);
			memset (data.data (), 0, static_cast<size_t> (got));
		}
	}
	return count ();
}
