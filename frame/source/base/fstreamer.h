#pragma once
// FStreamer: typed binary reading and writing on top of four raw operations;
// IBStreamer, the same over an IByteStream; SizeBlock, length-prefixed sections.

#include "base/ftypes.h"

class IByteStream;

// Every typed operation is one raw call (arrays one per element, texts one per
// byte) and answers true only when the raw call moved exactly the bytes asked
// for. Byte order 0 is the machine's own (little-endian); any other value
// reverses every multi-byte value as a whole on the way in and out. A failed
// multi-byte read leaves 0 in the target, a failed one-byte read leaves it as
// it was; the bytes that did arrive are consumed.
class FStreamer
{
public:
	// Seek modes, shared with IByteStream.
	enum SeekMode : int32
	{
		kSeekSet = 0,      // from the start
		kSeekCurrent = 1,  // from the current position
		kSeekEnd = 2       // from the end
	};

	explicit FStreamer (int16 byteOrder = 0);

	// Bytes read: 0 at the end, negative on failure.
	virtual int64 readRaw (void* buffer, int64 size) = 0;
	// Bytes written; negative on failure.
	virtual int64 writeRaw (const void* buffer, int64 size) = 0;
	// The new position; negative on failure.
	virtual int64 seek (int64 position, int32 mode) = 0;
	virtual int64 tell () = 0;

	// --- Single values
	bool writeChar8 (char8 c);
	bool writeUChar8 (uint8 c);
	bool writeByte (uint8 b);
	bool readChar8 (char8& c);
	bool readUChar8 (uint8& c);
	bool writeChar16 (char16 c);
	bool readChar16 (char16& c);
	bool writeInt16 (int16 value);
	bool readInt16 (int16& value);
	bool writeUInt16 (uint16 value);
	bool readUInt16 (uint16& value);
	bool writeInt32 (int32 value);
	bool readInt32 (int32& value);
	bool writeUInt32 (uint32 value);
	bool readUInt32 (uint32& value);
	bool writeInt64 (int64 value);
	bool readInt64 (int64& value);
	bool writeUInt64 (uint64 value);
	bool readUInt64 (uint64& value);
	bool writeFloat (float value);
	bool readFloat (float& value);
	bool writeDouble (double value);
	bool readDouble (double& value);
	// A 16-bit 1 or 0; any non-zero 16-bit value reads as true.
	bool writeBool (bool value);
	bool readBool (bool& value);

	// --- Arrays: element after element. A count below 1 does nothing and
	// answers true. Writing stops at the first element that fails; reading
	// sets that element to 0 and stops.
	bool writeInt16Array (const int16* values, int32 count);
	bool readInt16Array (int16* values, int32 count);
	bool writeUInt16Array (const uint16* values, int32 count);
	bool readUInt16Array (uint16* values, int32 count);
	bool writeInt32Array (const int32* values, int32 count);
	bool readInt32Array (int32* values, int32 count);
	bool writeUInt32Array (const uint32* values, int32 count);
	bool readUInt32Array (uint32* values, int32 count);
	bool writeInt64Array (const int64* values, int32 count);
	bool readInt64Array (int64* values, int32 count);
	bool writeUInt64Array (const uint64* values, int32 count);
	bool readUInt64Array (uint64* values, int32 count);
	bool writeFloatArray (const float* values, int32 count);
	bool readFloatArray (float* values, int32 count);
	bool writeDoubleArray (const double* values, int32 count);
	bool readDoubleArray (double* values, int32 count);

	// --- Narrow texts, bytes as they are
	// The text's bytes, and its 0 byte when asked; what writeRaw answered.
	int64 writeNarrowText (const char8* text, bool withTerminator);
	// An int32 length (the text's bytes + 1, or 0 for null), then the text and
	// its 0 byte.
	bool writeNarrowString (const char8* text);
	// The bytes writeNarrowString writes for a non-null text: its length + 5.
	static int32 narrowStringSize (const char8* text);
	// Reads what writeNarrowString wrote. Null for a length below 1, an
	// unreadable length or a text that ends early; otherwise a terminated
	// runtime-heap block the caller frees (free).
	char8* readNarrowString ();
	// One line of at most size - 1 bytes, terminated; CR LF at its end is
	// dropped, a lone LF kept. Answers the text's length.
	int64 readNarrowLine (char8* buffer, int64 size);

	// --- Wide texts, 8-bit on the stream: ANSI when every character is below
	// 128, else UTF-8 behind the marker EF BB BF; always with a 0 byte.
	bool writeText (const char16* text);
	// At most maxChars units including the terminator; answers the length.
	int32 readText (char16* text, int32 maxChars);

	// --- Skipping and padding, byte by byte; false at the first byte that fails.
	bool skip (uint32 count);
	bool pad (uint32 count);

protected:
	// Not deleted through this base: streams are released as objects.
	~FStreamer () = default;

	int16 byteOrder;

private:
	bool writeValue (void* value, int32 size);
	bool readValue (void* value, int32 size);
	// Reads arrays of 64-bit elements in runs of one transfer each, when the
	// bytes need no turning; same results as element after element. (Writes
	// stay single: a caller's fixed block must take the elements that fit.)
	template <class T, class Read>
	bool readRun (T* values, int32 count, Read read);
};

// An FStreamer over a byte-stream interface that it neither retains nor releases.
class IBStreamer: public FStreamer
{
public:
	IBStreamer (IByteStream* stream, int16 byteOrder);

	int64 readRaw (void* buffer, int64 size) override;
	int64 writeRaw (const void* buffer, int64 size) override;
	int64 seek (int64 position, int32 mode) override;
	int64 tell () override;

private:
	IByteStream* stream;
};

// A section written as an int32 byte count (in the streamer's byte order)
// followed by exactly that many bytes. The streamer must outlive the block.
class SizeBlock
{
public:
	explicit SizeBlock (FStreamer* streamer);

	// Notes the position and writes a 4-byte placeholder; what writeRaw answered.
	int64 beginWrite ();
	// Writes the section's size over the placeholder and goes back to the end;
	// answers the size, 0 when beginWrite was not called.
	int32 endWrite ();
	// Reads the count (0 when it cannot be read) and notes the section's end.
	int32 beginRead ();
	// Moves behind the section, whatever the reader consumed.
	void skipToEnd ();

private:
	FStreamer* streamer;
	int64 position;
};
