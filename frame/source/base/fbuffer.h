#pragma once
// Buffer: a growable block of bytes with an allocated size and a used size.

#include "base/ftypes.h"

class ConstString;
class String;

// A plain value object (not an FObject): copies copy the whole block. The block
// comes from the runtime heap (malloc/realloc/free), so a block handed out by
// detachData is freed with free. The used size is the write position of the
// put operations and the read position of get. No lock: one thread at a time.
class Buffer
{
public:
	// --- Construction and assignment. A failed allocation leaves an empty buffer.
	Buffer ();
	// size bytes of undefined content; used size 0.
	explicit Buffer (uint32 size);
	// size bytes, each set to value; used size 0.
	Buffer (uint32 size, uint8 value);
	// A copy of the bytes; used size = allocated size = size. Null bytes give an
	// empty buffer.
	Buffer (const void* bytes, uint32 size);
	// The other's whole block, used size and grow step.
	Buffer (const Buffer& other);
	// Not virtual: nothing deletes a buffer through a base pointer.
	~Buffer ();
	// As the copy; when the block cannot be resized nothing changes.
	Buffer& operator= (const Buffer& other);

	// --- Text in place. Both convert the used bytes and leave the new text
	// terminated, the terminator written but not counted. False leaves the text.
	// Narrow text in the code page (0: the system's) to UTF-16.
	virtual bool toWideString (int32 codePage);
	// UTF-16 to narrow text in the code page.
	virtual bool toMultiByteString (int32 codePage);

	// --- Sizes and content
	// Reallocates to exactly newSize bytes, keeping the content up to the smaller
	// size and lowering the used size to fit. False when memory ran out: then the
	// block, its content and both sizes are as they were.
	[[nodiscard]] bool setSize (uint32 newSize);
	// Makes room for minSize bytes, in whole multiples of the grow step.
	[[nodiscard]] bool grow (uint32 minSize);
	// False for a size past the block.
	bool setUsedSize (uint32 size);
	// Shrinks the block to the used size; always true.
	bool truncateToUsedSize ();
	// Every byte of the block / the bytes from the used size to the end.
	void fill (uint8 value);
	void fillUp (uint8 value);
	// Shifts the whole block's content by amount bytes (positive: toward the end)
	// and sets the bytes so freed to value. The used size stays.
	void shiftBy (int32 amount, uint8 value);
	// The byte's address; past the end, the address of a spare byte shared by all
	// buffers and set to 0 by each such call.
	uint8* byteAt (uint32 index);
	void* getData () const { return data; }
	uint32 getSize () const { return allocatedSize; }
	uint32 getUsedSize () const { return usedSize; }
	uint32 getGrowStep () const { return growStep; }
	// 0 stands for 4096, which it becomes when the buffer next grows.
	void setGrowStep (uint32 step) { growStep = step; }
	// Same allocated size and the same bytes over the whole block; the used sizes
	// are not compared.
	bool operator== (const Buffer& other) const;
	bool operator!= (const Buffer& other) const { return !(*this == other); }
	// Frees this block and takes the other's block and sizes (not its grow step);
	// the other is left empty.
	void adoptData (Buffer& other);
	// The caller owns the returned block (free); the buffer is left empty.
	void* detachData ();
	// Copies count bytes inside the block; overlapping ranges are fine. The block
	// grows to to + count when needed. False for count 0, a source past the
	// block or a failed resize.
	bool copyWithin (uint32 from, uint32 to, uint32 count);
	// amount > 0 opens a gap of amount bytes at position (the gap keeps old
	// bytes) and raises the used size; nothing when the block cannot grow.
	// amount < 0 removes -amount used bytes at position; nothing when that many
	// bytes are not in use.
	void move (uint32 position, int32 amount);

	// --- Appending at the used size. Each grows the block as needed and answers
	// false, changing nothing, when it cannot.
	bool put (const void* bytes, uint32 size);  // false for null
	bool put (uint8 byte);
	bool put (char8 c);
	bool put (char16 c);
	bool put (const char8* text);   // no terminator; false for null
	bool put (const char16* text);  // no terminator; false for null
	// The string's wide text with its terminator: 2 * length + 2 bytes. A narrow
	// view has no wide text (the empty text), so it appends only the terminator.
	bool put (const ConstString& string);
	bool endString8 ();  // one zero byte

	// --- Reading and inserting at the front
	// Copies up to count bytes from the used size on, never past the block, and
	// advances the used size by the number copied, which it answers.
	uint32 get (void* dest, uint32 count);
	// Insert before the used bytes, without terminator. False for a null or empty
	// text, or when the block cannot grow.
	bool prependString8 (const char8* text);
	bool prependString16 (const char16* text);
	bool prepend (char16 c);

	// --- Hexadecimal text
	// Two upper-case digits per byte of the whole block, as narrow text. False
	// when there is no block.
	bool toHexString (String& out) const;
	// Parses pairs of digits (either case) into the block, resized to half the
	// text's length. False for a null, empty or odd-length text and at the first
	// character that is not a digit (the bytes before it are written then).
	bool fromHexString (const char8* text);

protected:
	uint8* data;
	uint32 allocatedSize;
	uint32 usedSize;  // never more than allocatedSize
	uint32 growStep;
};

// Test control: the next count block allocations of Buffer fail as if the heap
// were exhausted. Only tests call it.
namespace BufferTesting {
void failNextAllocations (int32 count);
}
