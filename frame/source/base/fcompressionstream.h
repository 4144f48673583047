#pragma once
// FCompressionStream: compresses what is written to it into another stream,
// or decompresses another stream while it is read, through a compression
// engine found among the components. FCompressionEngine is what such a
// component offers; free functions copy and measure whole streams.

#include "base/fstream.h"
#include "base/fuid.h"

class CmBuffer;
class FEncryptionKey;
class FMemoryStream;
class ProgressReporter;

// Compresses into a target stream. Owned by the compression stream that asked
// the engine for it, which finishes it before it destroys it.
class FCompressor
{
public:
	virtual ~FCompressor ();
	// Starts compressing into target at the level (0 fastest to 1 smallest).
	virtual bool init (FStream* target, float level) = 0;
	// False when the bytes could not be taken (or the target refused them).
	virtual bool write (const void* buffer, int32 count) = 0;
	// Writes everything still held to the target; the data is complete only then.
	virtual void finish () = 0;
	// Pushes out what can be written so far.
	virtual void flush () = 0;
};

// Decompresses from a source stream. Owned as the compressor.
class FDecompressor
{
public:
	virtual ~FDecompressor ();
	// Starts reading compressed data from the source's position.
	virtual bool init (FStream* source) = 0;
	// Bytes delivered, up to count; 0 at the end, negative for damaged data.
	virtual int32 read (void* buffer, int32 count) = 0;
	virtual void finish () = 0;
	virtual bool canSeek () = 0;
	virtual int64 seek (int64 position, int32 mode) = 0;
};

// The abstract engine of the component category "Compression Engine". The
// format of the compressed bytes is the engine's. Reference counted as every
// CmObject; an engine may live in a plug-in module, so everything it made
// goes before its last reference.
class FCompressionEngine: public CmObject
{
public:
	DECLARE_FCLASS (FCompressionEngine, CmObject)

	static constexpr const char8* kCategory = "Compression Engine";

	// Bits of getFlags.
	enum Flags : int32
	{
		kCompressAlways = 2  // compress without a trial of how well it does
	};

	FCompressionEngine ();
	~FCompressionEngine () override;

	// A new compressor or decompressor for the caller to delete, or null.
	virtual FCompressor* createCompressor () = 0;
	virtual FDecompressor* createDecompressor () = 0;
	virtual void getClassID (FUID& id) = 0;
	// 1 marks an engine that may be chosen when no engine is named.
	virtual int32 getKind () = 0;
	// 0 by default.
	virtual int32 getFlags ();
	// The engine's key, borrowed; empty until set.
	virtual FEncryptionKey* getKey ();
	// Replaces the key by a copy of the other's bytes.
	virtual bool setKey (const FEncryptionKey& newKey);

	// The object when it is an engine, else null; no reference added.
	static FCompressionEngine* cast (FUnknown* object);

private:
	FEncryptionKey* key;  // owned
};

// A stream over the compressed side: one direction is started, then only
// written (compression) or only read and sought (decompression). Holds one
// reference to the stream and one to the engine. One thread at a time.
class FCompressionStream: public FStream
{
public:
	DECLARE_FCLASS (FCompressionStream, FStream)

	// Keeps the stream (may be null) and the engine; without an engine the
	// first component of the category whose kind is 1.
	FCompressionStream (FStream* stream, FCompressionEngine* engine);
	// The engine made by the component registry for the class ID; none when
	// that is no compression engine.
	FCompressionStream (FStream* stream, const FUID& engineClass);
	// Finishes the compressor (completing the compressed data) or the
	// decompressor, then lets go of the engine and the stream.
	~FCompressionStream () override;

	// False without an engine or a compressor; else the compressor's init.
	bool startCompression (float level);
	// Keeps the size the caller knows (-1: unknown). False without an engine
	// or a decompressor; else the decompressor's init.
	bool startDecompression (int64 size);

	// FStreamer. Writing without a started compression takes nothing (0);
	// reading without a started decompression fails (-1).
	int64 readRaw (void* buffer, int64 size) override;
	int64 writeRaw (const void* buffer, int64 size) override;
	// A decompressor that can seek moves itself. Otherwise forward moves read
	// and drop the bytes in between; a position from the start below the
	// current one starts again at the beginning and answers 0; moves from the
	// end do nothing. Answers the position.
	int64 seek (int64 position, int32 mode) override;
	int64 tell () override;
	using FStream::seek;
	using FStream::tell;

	// FStream
	// Null: a compressor's or decompressor's state cannot be shared or copied.
	FStream* clone () override;
	// Reading starts again from the beginning of the compressed stream.
	void rewind () override;
	void flush () override;

	FCompressionEngine* getEngine () const { return engine; }
	// The compressed side, borrowed.
	FStream* getStream () const { return stream; }
	int64 getUncompressedSize () const { return uncompressedSize; }

	// The object behind the interface when it is a compression stream, else
	// null; no reference added.
	static FCompressionStream* asCompressionStream (FUnknown* object);

private:
	void takeDefaultEngine ();

	FStream* stream;
	FCompressionEngine* engine;
	FCompressor* compressor;
	FDecompressor* decompressor;
	int64 uncompressedSize;
	int64 position;
};

// Compresses the source from its position into the target at its position,
// 65536 bytes at a time. False when compression cannot start, a read or write
// fails or the reporter (may be null) reports a cancel.
bool compressStream (FStream* source, FStream* target, FCompressionEngine* engine, float level,
                     ProgressReporter* progress);
// The other way: decompresses the source into the target through a buffer of
// bufferSize bytes (65536 for 0 or less). False when decompression cannot
// start, the data is damaged, a write takes fewer bytes or on a cancel.
bool decompressStream (FStream* source, FStream* target, FCompressionEngine* engine, ProgressReporter* progress,
                       int32 bufferSize);
// Compressed bytes / bytes read over about the first 8192 bytes of the source;
// 1.0 when nothing could be measured (no engine, an empty source, a failed write).
float estimateCompressionRatio (FStream* source, FCompressionEngine* engine, float level);
// A compression stream with a known size becomes a new memory stream of its
// whole decompressed content, at its start; null when the content cannot be
// held, the size passes 512 MB or fewer bytes arrive than the size says. The
// memory grows with the bytes that arrive, never ahead of them by the size. A compression stream of
// unknown size gives an empty memory stream. Any other stream comes back
// itself. The result carries one reference for the caller.
IByteStream* decompressToMemory (IByteStream* stream);

// A memory view of a compression stream of known size, holding what the
// stream delivers up to that size (at most 512 MB), for code that reads a
// block in place; any other stream is seen as it is.
// Lives on the caller's stack; the stream must outlive it.
class DecompressedView
{
public:
	explicit DecompressedView (FStream* stream);
	~DecompressedView ();

	// The memory stream when there is one, else the stream; borrowed.
	FStream* getStream () const;

	DecompressedView (const DecompressedView&) = delete;
	DecompressedView& operator= (const DecompressedView&) = delete;

private:
	FStream* stream;
	FMemoryStream* memoryStream;
	CmBuffer* buffer;  // null: the memory stream owns the bytes
};
