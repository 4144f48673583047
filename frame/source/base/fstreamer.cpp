/*
 * Encodes numbers, arrays and texts on top of four raw operations that a concrete stream supplies:
 * readRaw, writeRaw, seek and tell. Values wider than a byte go through writeValue and readValue,
 * which reverse them when byteOrder is not 0; array runs that need no reversal are read directly.
 * IBStreamer supplies the raw operations from an IByteStream, and SizeBlock puts a length in front
 * of a section once its end is known. Nothing is read ahead, and a failed operation does not move
 * the position back, so a caller that wants to retry has to seek itself.
 */
#include "base/fstreamer.h"

#include "base/fbuffer.h"
#include "base/fstream.h"
#include "base/fstring.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

static_assert (std::endian::native == std::endian::little, "byte order 0 is the machine's own order");

namespace {

void reverseBytes (void* value, int32 size)
{
	auto* bytes = static_cast<uint8*> (value);
	// Swaps from both ends inward: 11 22 33 44 becomes 44 33 22 11.
	for (int32 i = 0, j = size - 1; i < j; i++, j--)
	{
		uint8 b = bytes[i];
		bytes[i] = bytes[j];
		bytes[j] = b;
	}
}

// The array operations: element by element through the single-value operation.
template <class T, class Write>
bool writeArray (const T* values, int32 count, Write write)
{
	// Elements written before a failure stay in the stream. A count of 0 or less succeeds without
	// touching it.
	for (int32 i = 0; i < count; i++)
		if (!write (values[i]))
			return false;
	return true;
}

template <class T, class Read>
bool readArray (T* values, int32 count, Read read)
{
	for (int32 i = 0; i < count; i++)
		if (!read (values[i]))
			return false;  // the single-value read has left 0 in the element
	return true;
}

} // namespace

FStreamer::FStreamer (int16 byteOrder) : byteOrder (byteOrder) {}

// Reverses the bytes in place, so value must point to storage that may be changed; the
// single-value writers pass the address of their own by-value parameter.
bool FStreamer::writeValue (void* value, int32 size)
{
	if (byteOrder != 0)
		reverseBytes (value, size);
	return writeRaw (value, size) == size;
}

bool FStreamer::readValue (void* value, int32 size)
{
	// Part of a value is worth nothing: 3 bytes out of 4 fail just as none would.
	if (readRaw (value, size) != size)
	{
		memset (value, 0, static_cast<size_t> (size));  // 0 and 0.0 alike
		return false;
	}
	if (byteOrder != 0)
		reverseBytes (value, size);
	return true;
}

//------------------------------------------------------------------------------
// Single values

bool FStreamer::writeChar8 (char8 c)
{
	return writeRaw (&c, 1) == 1;
}

bool FStreamer::writeUChar8 (uint8 c)
{
	return writeRaw (&c, 1) == 1;
}

bool FStreamer::writeByte (uint8 b)
{
	return writeRaw (&b, 1) == 1;
}

// Reads into a local first, so c keeps its old value on failure, unlike the wider reads, which set
// theirs to 0.
bool FStreamer::readChar8 (char8& c)
{
	char8 read;
	if (readRaw (&read, 1) != 1)
		return false;
	c = read;
	return true;
}

bool FStreamer::readUChar8 (uint8& c)
{
	uint8 read;
	if (readRaw (&read, 1) != 1)
		return false;
	c = read;
	return true;
}

bool FStreamer::writeChar16 (char16 c)
{
	return writeValue (&c, 2);
}

bool FStreamer::readChar16 (char16& c)
{
	return readValue (&c, 2);
}

bool FStreamer::writeInt16 (int16 value)
{
	return writeValue (&value, 2);
}

bool FStreamer::readInt16 (int16& value)
{
	return readValue (&value, 2);
}

bool FStreamer::writeUInt16 (uint16 value)
{
	return writeValue (&value, 2);
}

bool FStreamer::readUInt16 (uint16& value)
{
	return readValue (&value, 2);
}

bool FStreamer::writeInt32 (int32 value)
{
	return writeValue (&value, 4);
}

bool FStreamer::readInt32 (int32& value)
{
	return readValue (&value, 4);
}

bool FStreamer::writeUInt32 (uint32 value)
{
	return writeValue (&value, 4);
}

bool FStreamer::readUInt32 (uint32& value)
{
	return readValue (&value, 4);
}

bool FStreamer::writeInt64 (int64 value)
{
	return writeValue (&value, 8);
}

bool FStreamer::readInt64 (int64& value)
{
	return readValue (&value, 8);
}

bool FStreamer::writeUInt64 (uint64 value)
{
	return writeValue (&value, 8);
}

bool FStreamer::readUInt64 (uint64& value)
{
	return readValue (&value, 8);
}

// The float's bytes are treated like those of an integer of the same size, so byteOrder applies to
// them in the same way.
bool FStreamer::writeFloat (float value)
{
	return writeValue (&value, 4);
}

bool FStreamer::readFloat (float& value)
{
	return readValue (&value, 4);
}

bool FStreamer::writeDouble (double value)
{
	return writeValue (&value, 8);
}

bool FStreamer::readDouble (double& value)
{
	return readValue (&value, 8);
}

bool FStreamer::writeBool (bool value)
{
	// A bool takes two bytes: true is 01 00 with byte order 0 and 00 01 otherwise.
	return writeInt16 (value ? 1 : 0);
}

bool FStreamer::readBool (bool& value)
{
	int16 word = 0;
	bool ok = readInt16 (word);
	// Any word other than 0 reads as true. After a failed read the word is 0, so value becomes
	// false.
	value = word != 0;
	return ok;
}

//------------------------------------------------------------------------------
// Arrays

namespace {
// With 8-byte elements a run asks for 32768 bytes at most, far inside the int32 to which
// IBStreamer narrows a size.
constexpr int32 kRunElements = 4096;
}

// Does the work of readArray with fewer raw reads, which is possible only while the stored bytes
// are already in the machine's order. On failure the array ends up as readArray would leave it.
template <class T, class Read>
bool FStreamer::readRun (T* values, int32 count, Read read)
{
	if (byteOrder != 0)
		return readArray (values, count, read);
	for (int32 i = 0; i < count; i += kRunElements)
	{
		// 5000 elements are read as 4096 and then 904.
		int32 n = count - i < kRunElements ? count - i : kRunElements;
		int64 bytes = static_cast<int64> (n) * static_cast<int64> (sizeof (T));
		// If 20 bytes of 8-byte elements arrive, 20 / 8 = 2: elements 0 and 1 stand and element 2
		// is set to 0. A negative answer counts as no element at all.
		int64 got = readRaw (values + i, bytes);
		if (got == bytes)
			continue;
		// The element that did not arrive whole reads as 0; those behind it
		// are untouched.
		values[i + (got > 0 ? got / static_cast<int64> (sizeof (T)) : 0)] = 0;
		return false;
	}
	return true;
}

bool FStreamer::writeInt16Array (const int16* values, int32 count)
{
	return writeArray (values, count, [this] (int16 v) { return writeInt16 (v); });
}

bool FStreamer::readInt16Array (int16* values, int32 count)
{
	return readArray (values, count, [this] (int16& v) { return readInt16 (v); });
}

bool FStreamer::writeUInt16Array (const uint16* values, int32 count)
{
	return writeArray (values, count, [this] (uint16 v) { return writeUInt16 (v); });
}

bool FStreamer::readUInt16Array (uint16* values, int32 count)
{
	return readArray (values, count, [this] (uint16& v) { return readUInt16 (v); });
}

bool FStreamer::writeInt32Array (const int32* values, int32 count)
{
	return writeArray (values, count, [this] (int32 v) { return writeInt32 (v); });
}

bool FStreamer::readInt32Array (int32* values, int32 count)
{
	return readArray (values, count, [this] (int32& v) { return readInt32 (v); });
}

bool FStreamer::writeUInt32Array (const uint32* values, int32 count)
{
	return writeArray (values, count, [this] (uint32 v) { return writeUInt32 (v); });
}

bool FStreamer::readUInt32Array (uint32* values, int32 count)
{
	return readArray (values, count, [this] (uint32& v) { return readUInt32 (v); });
}

bool FStreamer::writeInt64Array (const int64* values, int32 count)
{
	return writeArray (values, count, [this] (int64 v) { return writeInt64 (v); });
}

// This and readDoubleArray read in runs; the other array reads make one raw read per element.
bool FStreamer::readInt64Array (int64* values, int32 count)
{
	return readRun (values, count, [this] (int64& v) { return readInt64 (v); });
}

bool FStreamer::writeUInt64Array (const uint64* values, int32 count)
{
	return writeArray (values, count, [this] (uint64 v) { return writeUInt64 (v); });
}

bool FStreamer::readUInt64Array (uint64* values, int32 count)
{
	return readArray (values, count, [this] (uint64& v) { return readUInt64 (v); });
}

bool FStreamer::writeFloatArray (const float* values, int32 count)
{
	return writeArray (values, count, [this] (float v) { return writeFloat (v); });
}

bool FStreamer::readFloatArray (float* values, int32 count)
{
	return readArray (values, count, [this] (float& v) { return readFloat (v); });
}

bool FStreamer::writeDoubleArray (const double* values, int32 count)
{
	return writeArray (values, count, [this] (double v) { return writeDouble (v); });
}

bool FStreamer::readDoubleArray (double* values, int32 count)
{
	return readRun (values, count, [this] (double& v) { return readDouble (v); });
}

//------------------------------------------------------------------------------
// Narrow texts

int64 FStreamer::writeNarrowText (const char8* text, bool withTerminator)
{
	if (!text)
		text = "";
	// No length goes ahead of the text, so without the terminator the reader has to know the size
	// from elsewhere: "abc" gives 3 bytes, or 4 with it.
	int64 size = static_cast<int64> (strlen (text)) + (withTerminator ? 1 : 0);
	return writeRaw (text, size);
}

bool FStreamer::writeNarrowString (const char8* text)
{
	// Length 0 marks a null text. An empty one has length 1 for its terminator, so
	// readNarrowString can answer null for the first and an empty text for the second.
	if (!text)
		return writeInt32 (0);
	int32 length = static_cast<int32> (strlen (text)) + 1;
	if (!writeInt32 (length))
		return false;
	return writeRaw (text, length) == length;
}

int32 FStreamer::narrowStringSize (const char8* text)
{
	// The 5 is the int32 length plus the terminator: "abc" takes 3 + 5 = 8 bytes.
	return static_cast<int32> (text ? strlen (text) : 0) + 5;
}

// The counterpart of writeNarrowString. The text comes from malloc and belongs to the caller, who
// gives it back with free. Null stands for a stored null text, a failed read or a lack of memory.
char8* FStreamer::readNarrowString ()
{
	int32 length = 0;
	if (!readInt32 (length) || length < 1)
		return nullptr;
	// One byte more than stored, so that the text ends in a 0 whatever the
	// stream held; a text that ends early is no text at all.
	auto* text = static_cast<char8*> (malloc (static_cast<size_t> (length) + 1));
	if (!text)
		return nullptr;
	if (readRaw (text, length) != length)
	{
		free (text);
		return nullptr;
	}
	text[length] = 0;
	return text;
}

int64 FStreamer::readNarrowLine (char8* buffer, int64 size)
{
	if (size <= 0 || !buffer)
		return 0;
	int64 stored = 0;
	// One byte at a time, so that nothing behind the line break is consumed.
	while (stored < size)
	{
		char8 c;
		if (readRaw (&c, 1) != 1)
			break;
		buffer[stored++] = c;
		if (c == '\n' || c == 0)
			break;
	}
	// Only the pair is cut off; a lone line feed stays in the text. With room to spare, "ab\r\n"
	// answers 2 and "ab\n" answers 3. An empty line ended by the pair answers 0, as the end of the
	// stream does.
	if (stored >= 2 && buffer[stored - 1] == '\n' && buffer[stored - 2] == '\r')
		buffer[stored - 2] = 0;
	if (stored < size)
		buffer[stored] = 0;
	else
		buffer[size - 1] = 0;  // the byte that filled the last place is lost
	return static_cast<int64> (strlen (buffer));
}

//------------------------------------------------------------------------------
// Converted texts

bool FStreamer::writeText (const char16* text)
{
	if (!text)
		text = u"";
	bool ascii = true;
	for (const char16* c = text; *c; c++)
		if (*c >= 128)
		{
			ascii = false;
			break;
		}
	// Characters below 128 need no marker; any other text goes out as UTF-8, code page 65001.
	uint32 codePage = ascii ? 0 : 65001;
	if (!ascii)
	{
		// The UTF-8 byte order mark. readText looks for these three bytes to choose the code page
		// and takes 0 without them.
		static const uint8 kMarker[3] = {0xEF, 0xBB, 0xBF};
		if (writeRaw (kMarker, 3) != 3)
			return false;
	}
	// The size is asked first: UTF-8 may need more bytes than the text has characters.
	int32 size = ConstString::wideToMultiByte (nullptr, text, 0, codePage);
	std::vector<char8> bytes (size > 0 ? static_cast<size_t> (size) : 1, 0);
	if (size <= 0 || ConstString::wideToMultiByte (bytes.data (), text, size, codePage) != size)
	{
		bytes.assign (1, 0);  // a text that cannot be converted goes as a single 0 byte
		size = 1;
	}
	return writeRaw (bytes.data (), size) == size;
}

// Answers the number of characters stored, without the terminator. The stream is consumed through
// the 0 byte even when maxChars cuts the text, so the next value can be read right after it.
int32 FStreamer::readText (char16* text, int32 maxChars)
{
	if (!text || maxChars <= 0)
		return 0;
	text[0] = 0;

	Buffer bytes;
	bytes.setGrowStep (1024);
	for (;;)
	{
		char8 c;
		if (readRaw (&c, 1) != 1)
			c = 0;  // the end of the stream ends the text as its 0 byte would
		if (!bytes.put (c))
			return 0;
		if (c == 0)
			break;
	}

	const auto* data = static_cast<const uint8*> (bytes.getData ());
	uint32 count = bytes.getUsedSize ();
	uint32 start = 0;
	uint32 codePage = 0;
	if (count > 2 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
	{
		start = 3;
		codePage = 65001;
	}
	// The closing 0 byte is part of the count, so 1 means an empty text, for which text[0] is
	// already 0.
	if (count > 1)
	{
		const auto* source = reinterpret_cast<const char8*> (data + start);
		// Converted whole, then cut: a partial conversion leaves nothing defined.
		int32 wide = ConstString::multiByteToWide (nullptr, source, 0, codePage);
		if (wide > 0)
		{
			std::vector<char16> converted (static_cast<size_t> (wide));
			if (ConstString::multiByteToWide (converted.data (), source, wide, codePage) == wide)
			{
				int32 n = wide < maxChars ? wide : maxChars;
				memcpy (text, converted.data (), static_cast<size_t> (n) * sizeof (char16));
			}
		}
	}
	// With maxChars 4 and 6 converted characters, 4 are copied and the last gives way to this 0,
	// which leaves 3 to count.
	text[maxChars - 1] = 0;
	int32 length = 0;
	while (text[length])
		length++;
	return length;
}

//------------------------------------------------------------------------------
// Skipping and padding

bool FStreamer::skip (uint32 count)
{
	// Reads the bytes and drops them instead of seeking, so the end of the stream is noticed: with
	// 3 bytes left, skipping 5 fails after taking those 3.
	for (uint32 i = 0; i < count; i++)
	{
		uint8 b;
		if (readRaw (&b, 1) != 1)
			return false;
	}
	return true;
}

bool FStreamer::pad (uint32 count)
{
	for (uint32 i = 0; i < count; i++)
	{
		uint8 zero = 0;
		if (writeRaw (&zero, 1) != 1)
			return false;
	}
	return true;
}

//------------------------------------------------------------------------------
// IBStreamer

IBStreamer::IBStreamer (IByteStream* stream, int16 byteOrder) : FStreamer (byteOrder), stream (stream) {}

// The size must fit in int32 and the stream must be set, as neither is tested. The result code is
// dropped: with an FStream behind the interface, its end and a failed read both arrive as 0.
int64 IBStreamer::readRaw (void* buffer, int64 size)
{
	int32 count = 0;
	stream->read (buffer, static_cast<int32> (size), &count);
	return count;
}

int64 IBStreamer::writeRaw (const void* buffer, int64 size)
{
	// FStream::write leaves the count alone when fewer bytes went out than asked, so a partial
	// write is answered with 0.
	int32 count = 0;
	stream->write (buffer, static_cast<int32> (size), &count);
	return count;
}

int64 IBStreamer::seek (int64 position, int32 mode)
{
	// Stays -1 when the stream stores no new position.
	int64 result = -1;
	stream->seek (position, mode, &result);
	return result;
}

int64 IBStreamer::tell ()
{
	int64 result = 0;
	stream->tell (&result);
	return result;
}

//------------------------------------------------------------------------------
// SizeBlock

SizeBlock::SizeBlock (FStreamer* streamer) : streamer (streamer), position (-1) {}

// Remembers where the length belongs and holds its place with 4 bytes, which endWrite overwrites.
// The streamer must therefore be able to seek back. Nested sections need a SizeBlock each, closed
// from the inside out.
int64 SizeBlock::beginWrite ()
{
	position = streamer->tell ();
	static const uint8 kPlaceholder[4] = {0, 0, 0, 0};
	return streamer->writeRaw (kPlaceholder, 4);
}

int32 SizeBlock::endWrite ()
{
	// Still -1 when beginWrite has not run: there is no place for a length, so nothing is written.
	if (position < 0)
		return 0;
	int64 end = streamer->tell ();
	streamer->seek (position, FStreamer::kSeekSet);
	// The length leaves out its own 4 bytes: a block begun at 100 and ended at 130 stores 26.
	auto size = static_cast<int32> (end - position - 4);
	streamer->writeInt32 (size);
	// Back behind the block, or the next write would overwrite its content.
	streamer->seek (end, FStreamer::kSeekSet);
	return size;
}

int32 SizeBlock::beginRead ()
{
	position = streamer->tell ();
	int32 size = 0;
	if (!streamer->readInt32 (size))
		size = 0;
	// From here on position is the end of the block, not its start: a size of 26 read at 100 gives
	// 130. For this reason endWrite must not follow on the same object.
	position += static_cast<int64> (size) + 4;
	return size;
}

void SizeBlock::skipToEnd ()
{
	// Lands behind the block however much of it was read, so a reader may leave the rest of its
	// content unread.
	if (position >= 0)
		streamer->seek (position, FStreamer::kSeekSet);
}
