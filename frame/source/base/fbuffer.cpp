#include "base/fbuffer.h"

#include "base/fstring.h"
#include "base/fwidechar.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32 kDefaultGrowStep = 4096;
constexpr uint64 kMaxSize = 0xFFFFFFFFu;
// A String's length field has 30 bits, so a hex text of more units cannot be held.
constexpr uint64 kMaxTextLength = 0x3FFFFFFF;

std::atomic<int32> gFailingAllocations {0};

bool allocationRefused ()
{
	int32 left = gFailingAllocations.load (std::memory_order_relaxed);
	while (left > 0)
	{
		if (gFailingAllocations.compare_exchange_weak (left, left - 1, std::memory_order_relaxed))
			return true;
	}
	return false;
}

uint8* allocateBlock (uint32 size)
{
	if (allocationRefused ())
		return nullptr;
	return static_cast<uint8*> (malloc (size));
}

uint8* reallocateBlock (uint8* block, uint32 size)
{
	if (allocationRefused ())
		return nullptr;
	return static_cast<uint8*> (realloc (block, size));
}

// Shared by all buffers: what byteAt answers for an index past the block.
uint8 gSpareByte = 0;

int hexDigitValue (char8 c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	return -1;
}

} // namespace

namespace BufferTesting {
void failNextAllocations (int32 count)
{
	gFailingAllocations.store (count, std::memory_order_relaxed);
}
} // namespace BufferTesting

//------------------------------------------------------------------------
// Construction and assignment
//------------------------------------------------------------------------

Buffer::Buffer () : data (nullptr), allocatedSize (0), usedSize (0), growStep (kDefaultGrowStep) {}

Buffer::Buffer (uint32 size) : Buffer ()
{
	if (size > 0 && (data = allocateBlock (size)))
		allocatedSize = size;
}

Buffer::Buffer (uint32 size, uint8 value) : Buffer (size)
{
	fill (value);
}

Buffer::Buffer (const void* bytes, uint32 size) : Buffer (bytes ? size : 0)
{
	if (data)
	{
		memcpy (data, bytes, size);
		usedSize = size;
	}
}

Buffer::Buffer (const Buffer& other) : Buffer (other.data, other.allocatedSize)
{
	if (data)
		usedSize = other.usedSize;
	growStep = other.growStep;
}

Buffer::~Buffer ()
{
	free (data);
}

Buffer& Buffer::operator= (const Buffer& other)
{
	if (&other == this)
		return *this;
	// A failed resize keeps the old block, which need not fit the other's.
	if (!setSize (other.allocatedSize))
		return *this;
	if (allocatedSize > 0)
		memcpy (data, other.data, allocatedSize);
	usedSize = other.usedSize;
	growStep = other.growStep;
	return *this;
}

//------------------------------------------------------------------------
// Sizes and content
//------------------------------------------------------------------------

bool Buffer::setSize (uint32 newSize)
{
	if (newSize == allocatedSize)
		return (newSize != 0) == (data != nullptr);

	if (newSize == 0)
	{
		free (data);
		data = nullptr;
	}
	else if (!data)
	{
		data = allocateBlock (newSize);
		if (!data)
			return false;
	}
	else
	{
		uint8* resized = reallocateBlock (data, newSize);
		if (!resized)
		{
			// realloc may fail where a fresh block still fits; when that fails too,
			// the old block stays, content and all.
			resized = allocateBlock (newSize);
			if (!resized)
				return false;
			memcpy (resized, data, newSize < allocatedSize ? newSize : allocatedSize);
			free (data);
		}
		data = resized;
	}

	allocatedSize = newSize;
	if (usedSize > allocatedSize)
		usedSize = allocatedSize;
	return true;
}

bool Buffer::grow (uint32 minSize)
{
	if (minSize <= allocatedSize)
		return true;
	if (growStep == 0)
		growStep = kDefaultGrowStep;
	uint64 rounded = (static_cast<uint64> (minSize) + growStep - 1) / growStep * growStep;
	// Near 4 GB the last granule would not fit the size field; the exact size does.
	return setSize (rounded > kMaxSize ? minSize : static_cast<uint32> (rounded));
}

bool Buffer::setUsedSize (uint32 size)
{
	if (size > allocatedSize)
		return false;
	usedSize = size;
	return true;
}

bool Buffer::truncateToUsedSize ()
{
	if (usedSize < allocatedSize)
		(void)setSize (usedSize);
	return true;
}

void Buffer::fill (uint8 value)
{
	if (data)
		memset (data, value, allocatedSize);
}

void Buffer::fillUp (uint8 value)
{
	if (data && usedSize < allocatedSize)
		memset (data + usedSize, value, allocatedSize - usedSize);
}

void Buffer::shiftBy (int32 amount, uint8 value)
{
	if (!data || amount == 0)
		return;
	// In 64 bits: the most negative amount has no positive int32.
	int64 distance = amount < 0 ? -static_cast<int64> (amount) : amount;
	if (distance >= allocatedSize)
	{
		fill (value);
		return;
	}
	uint32 n = static_cast<uint32> (distance);
	uint32 kept = allocatedSize - n;
	if (amount > 0)
	{
		memmove (data + n, data, kept);
		memset (data, value, n);
	}
	else
	{
		memmove (data, data + n, kept);
		memset (data + kept, value, n);
	}
}

uint8* Buffer::byteAt (uint32 index)
{
	if (data && index < allocatedSize)
		return data + index;
	gSpareByte = 0;
	return &gSpareByte;
}

bool Buffer::operator== (const Buffer& other) const
{
	if (&other == this)
		return true;
	if (allocatedSize != other.allocatedSize)
		return false;
	return allocatedSize == 0 || memcmp (data, other.data, allocatedSize) == 0;
}

void Buffer::adoptData (Buffer& other)
{
	if (&other == this)
		return;
	free (data);
	data = other.data;
	allocatedSize = other.allocatedSize;
	usedSize = other.usedSize;
	other.data = nullptr;
	other.allocatedSize = 0;
	other.usedSize = 0;
}

void* Buffer::detachData ()
{
	void* block = data;
	data = nullptr;
	allocatedSize = 0;
	usedSize = 0;
	return block;
}

bool Buffer::copyWithin (uint32 from, uint32 to, uint32 count)
{
	if (count == 0 || static_cast<uint64> (from) + count > allocatedSize)
		return false;
	uint64 end = static_cast<uint64> (to) + count;
	if (end > kMaxSize)
		return false;
	if (end > allocatedSize && !setSize (static_cast<uint32> (end)))
		return false;
	// memmove reads the source as it was before the copy, so a destination that
	// starts inside the source gets the original bytes: "abcdef", 0 -> 2, 4
	// bytes gives "ababcd", not "ababab".
	memmove (data + to, data + from, count);
	return true;
}

void Buffer::move (uint32 position, int32 amount)
{
	if (amount > 0)
	{
		uint32 n = static_cast<uint32> (amount);
		if (static_cast<uint64> (usedSize) + n > kMaxSize || !grow (usedSize + n))
			return;
		if (position < usedSize)
			memmove (data + position + n, data + position, usedSize - position);
		usedSize += n;
	}
	else if (amount < 0)
	{
		int64 n = -static_cast<int64> (amount);
		if (usedSize == 0 || n >= usedSize)
			return;
		if (position < usedSize)
		{
			// Bytes behind the removed ones; none when the caller removes past the end.
			int64 behind = static_cast<int64> (usedSize) - position - n;
			if (behind > 0)
				memmove (data + position, data + position + n, static_cast<size_t> (behind));
		}
		usedSize -= static_cast<uint32> (n);
	}
}

//------------------------------------------------------------------------
// Appending
//------------------------------------------------------------------------

bool Buffer::put (const void* bytes, uint32 size)
{
	if (!bytes)
		return false;
	if (static_cast<uint64> (usedSize) + size > kMaxSize || !grow (usedSize + size))
		return false;
	if (size > 0)
		memcpy (data + usedSize, bytes, size);
	usedSize += size;
	return true;
}

bool Buffer::put (uint8 byte)
{
	return put (&byte, 1);
}

bool Buffer::put (char8 c)
{
	return put (&c, 1);
}

bool Buffer::put (char16 c)
{
	return put (&c, sizeof (char16));
}

bool Buffer::put (const char8* text)
{
	if (!text)
		return false;
	size_t n = strlen (text);
	if (n > kMaxSize)
		return false;
	return put (static_cast<const void*> (text), static_cast<uint32> (n));
}

bool Buffer::put (const char16* text)
{
	if (!text)
		return false;
	size_t n = 0;
	while (text[n])
		n++;
	if (n * sizeof (char16) > kMaxSize)
		return false;
	return put (static_cast<const void*> (text), static_cast<uint32> (n * sizeof (char16)));
}

bool Buffer::put (const ConstString& string)
{
	// text16 first: a String widens itself there, and only then is its length
	// counted in wide units.
	const char16* text = string.text16 ();
	uint32 n = string.isWideString () ? static_cast<uint32> (string.length ()) : 0;
	return put (static_cast<const void*> (text), (n + 1) * static_cast<uint32> (sizeof (char16)));
}

bool Buffer::endString8 ()
{
	return put (char8 (0));
}

//------------------------------------------------------------------------
// Reading and inserting at the front
//------------------------------------------------------------------------

uint32 Buffer::get (void* dest, uint32 count)
{
	if (!dest || !data || usedSize >= allocatedSize)
		return 0;
	uint32 left = allocatedSize - usedSize;
	uint32 n = count < left ? count : left;
	memcpy (dest, data + usedSize, n);
	usedSize += n;
	return n;
}

namespace {

// Inserts size bytes before the used bytes of the buffer; false changes nothing.
bool prependBytes (Buffer& buffer, const void* bytes, size_t size)
{
	if (size == 0 || size > 0x7FFFFFFF)
		return false;
	uint32 n = static_cast<uint32> (size);
	uint64 needed = static_cast<uint64> (buffer.getUsedSize ()) + n;
	// move does nothing when it cannot grow, so the room is made first.
	if (needed > kMaxSize || !buffer.grow (static_cast<uint32> (needed)))
		return false;
	buffer.move (0, static_cast<int32> (n));
	memcpy (buffer.getData (), bytes, n);
	return true;
}

} // namespace

bool Buffer::prependString8 (const char8* text)
{
	if (!text)
		return false;
	return prependBytes (*this, text, strlen (text));
}

bool Buffer::prependString16 (const char16* text)
{
	if (!text)
		return false;
	size_t n = 0;
	while (text[n])
		n++;
	return prependBytes (*this, text, n * sizeof (char16));
}

bool Buffer::prepend (char16 c)
{
	return prependBytes (*this, &c, sizeof (char16));
}

//------------------------------------------------------------------------
// Hexadecimal text
//------------------------------------------------------------------------

bool Buffer::toHexString (String& out) const
{
	if (!data || allocatedSize == 0 || static_cast<uint64> (allocatedSize) * 2 > kMaxTextLength)
		return false;
	static const char8 kDigits[] = "0123456789ABCDEF";
	size_t length = static_cast<size_t> (allocatedSize) * 2;
	char8* text = static_cast<char8*> (malloc (length + 1));
	if (!text)
		return false;
	for (uint32 i = 0; i < allocatedSize; i++)
	{
		text[2 * i] = kDigits[data[i] >> 4];
		text[2 * i + 1] = kDigits[data[i] & 0x0F];
	}
	text[length] = 0;
	out.adoptBuffer (text, false);
	return true;
}

bool Buffer::fromHexString (const char8* text)
{
	usedSize = 0;
	if (!text)
		return false;
	size_t length = strlen (text);
	if (length == 0 || length % 2 != 0 || length / 2 > kMaxSize)
		return false;
	uint32 size = static_cast<uint32> (length / 2);
	if (!setSize (size))
		return false;
	for (uint32 i = 0; i < size; i++)
	{
		int high = hexDigitValue (text[2 * i]);
		int low = hexDigitValue (text[2 * i + 1]);
		if (high < 0 || low < 0)
			return false;
		data[i] = static_cast<uint8> ((high << 4) | low);
	}
	usedSize = size;
	return true;
}

//------------------------------------------------------------------------
// Text in place
//------------------------------------------------------------------------

bool Buffer::toWideString (int32 codePage)
{
	if (usedSize == 0)
		return true;
	if (data[usedSize - 1] != 0 && !endString8 ())
		return false;
	// Each byte gives at most one UTF-16 unit, so usedSize units always suffice.
	if (usedSize > 0x7FFFFFFF)
		return false;
	Buffer wide (usedSize * 2);
	if (!wide.data)
		return false;
	int units = MultiByteToWideChar (static_cast<UINT> (codePage), 0, reinterpret_cast<LPCSTR> (data), -1,
	                                 asWCHAR (static_cast<char16*> (wide.getData ())), static_cast<int> (usedSize));
	if (units <= 0)
		return false;
	adoptData (wide);
	usedSize = static_cast<uint32> (units - 1) * 2;
	return true;
}

bool Buffer::toMultiByteString (int32 codePage)
{
	if (usedSize == 0)
		return true;
	// The wide text is the used bytes taken as whole units; a stray odd byte at
	// the end is no part of it.
	usedSize &= ~1u;
	char16 last = 0;
	if (usedSize >= 2)
		memcpy (&last, data + usedSize - 2, sizeof (char16));
	if ((usedSize == 0 || last != 0) && !put (char16 (0)))
		return false;

	// UTF-8 of non-Latin text takes more bytes than the wide text had, so the
	// size is asked for first.
	LPCWSTR source = asWCHAR (static_cast<const char16*> (getData ()));
	int bytes = WideCharToMultiByte (static_cast<UINT> (codePage), 0, source, -1, nullptr, 0, nullptr, nullptr);
	if (bytes <= 0)
		return false;
	Buffer narrow (static_cast<uint32> (bytes));
	if (!narrow.data)
		return false;
	bytes = WideCharToMultiByte (static_cast<UINT> (codePage), 0, source, -1, reinterpret_cast<LPSTR> (narrow.data),
	                             bytes, nullptr, nullptr);
	if (bytes <= 0)
		return false;
	adoptData (narrow);
	usedSize = static_cast<uint32> (bytes - 1);
	return true;
}
