#pragma once
// Two streams that sit on another stream and move its bytes in whole blocks:
// FBufferedStream, a read and write cache of one block, and FBlockStreamReader,
// a read-only stream that serves small reads from the block it holds.

#include "base/fstream.h"
#include "collect/cmbuffer.h"

class ProgressReporter;

// A cache of one block over a source stream, of which it holds one reference.
// Reads load the block the position lies in; writes change the block and mark
// it dirty, and a dirty block goes back to the source whole when the position
// moves to another block, on flush and when the stream ends. Writes of whole
// blocks at a block boundary go straight to the source. Every transfer seeks
// the source first, so streams may share a source. The stream's end (size)
// grows as writes pass it; at the end a file source is cut or extended to
// exactly that size. One thread at a time.
class FBufferedStream: public FStream
{
public:
	DECLARE_FCLASS (FBufferedStream, FStream)

	// The block has at least blockSize bytes: from the pool (which must outlive
	// the stream, and gets the block back at its end) or, without one, rounded
	// up to a multiple of 4096 bytes; the block size is what the block got. A
	// stream whose block could not be had (or was asked with size 0) fails
	// every transfer.
	FBufferedStream (FStream* source, uint32 blockSize, bool writable, CmBufferPool* pool);
	// No source and no block.
	FBufferedStream ();
	// A writable stream writes its dirty block back and cuts a file source to
	// the stream's size.
	~FBufferedStream () override;

	// Writes a dirty block back to the previous source, then takes the new one
	// (null: none): its byte order, its position and its end as the size.
	void setSource (FStream* newSource);

	// FStreamer. Transfers answer -1 when the reporter reports a cancel (the
	// position stays), without a source or block, and writes on a stream made
	// read-only. Reads stop early where the content ends.
	int64 readRaw (void* buffer, int64 count) override;
	int64 writeRaw (const void* buffer, int64 count) override;
	// Never below 0; a read-only stream never beyond its size. An unknown mode
	// keeps the position.
	int64 seek (int64 pos, int32 mode) override;
	int64 tell () override;
	using FStream::seek;
	using FStream::tell;

	// FStream
	// Writes a dirty block back first; the copy shares the source, holds a copy
	// of the block, and has no progress reporter. Null when it cannot be made.
	FBufferedStream* clone () override;
	void rewind () override;
	// Writes a dirty block back (all of it, also past its valid bytes) and
	// drops the block.
	void flush () override;
	// The reporter stays the caller's; it is told the position when it moved
	// further than step from the reporter's value.
	void setProgress (ProgressReporter* reporter, uint32 step) override;

	int64 getSize () const { return size; }
	uint32 getBlockSize () const { return block.getSize (); }

private:
	enum : uint16
	{
		kWritable = 0x1,
		kDirty = 0x2
	};

	FBufferedStream (const FBufferedStream& other);

	// Reads the block at blockIndex from the source, as much of it as lies
	// before the size.
	void loadBlock ();

	FStream* source;
	CmBuffer block;  // allocated size: the block size; used size: valid bytes
	int64 blockIndex;
	int64 position;
	int64 size;
	uint32 progressStep;
	uint16 flags;
	ProgressReporter* progress;
	CmBufferPool* pool;
};

// Reads a source stream, of which it holds one reference, in blocks of a fixed
// size and serves small reads from the block it holds; reads of whole blocks go
// from the source straight into the caller's memory. The source runs ahead of
// the reader's position by the bytes the block still holds, so nothing else
// should move the source meanwhile (flush takes over its position). One thread
// at a time.
class FBlockStreamReader: public FStream
{
public:
	DECLARE_FCLASS (FBlockStreamReader, FStream)

	// Takes the source's position. Without a block (size 0 or no memory) every
	// read goes straight to the source.
	FBlockStreamReader (FStream* source, uint32 blockSize);
	// No source: reads deliver nothing and seeks fail.
	FBlockStreamReader ();
	~FBlockStreamReader () override;

	// FStreamer
	// Stops where the source delivers nothing.
	int64 readRaw (void* buffer, int64 count) override;
	// Writes nothing and answers 0.
	int64 writeRaw (const void* buffer, int64 count) override;
	// Modes 0 and 1. A target inside the block moves within it; another goes
	// to the source and drops the block. -1 for mode 2 and other modes, and
	// when the source refused the seek (the reader then follows the source).
	int64 seek (int64 pos, int32 mode) override;
	int64 tell () override;
	using FStream::seek;
	using FStream::tell;

	// FStream
	// The copy shares the source (and so its position) and holds a copy of
	// the block. Null when it cannot be made.
	FBlockStreamReader* clone () override;
	void rewind () override;
	// Flushes the source, drops the block and takes the source's position.
	void flush () override;

private:
	FBlockStreamReader (const FBlockStreamReader& other);

	FStream* source;
	CmBuffer block;  // allocated size: the block size
	int64 position;
	uint32 blockOffset;     // next byte of the block not handed out
	uint32 blockAvailable;  // bytes of the block not handed out
};
