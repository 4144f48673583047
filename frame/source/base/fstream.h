#pragma once
// FStream: the abstract base of every byte stream, with the byte-stream
// interfaces through which code that knows only interfaces uses a stream.

#include "base/fstreamer.h"
#include "collect/cmobject.h"
#include "storage/ffiletype.h"

class Buffer;
class ProgressReporter;

// The plain byte interface of a stream. Every operation answers 0 (done),
// 1 (not done) or kInvalidArgument.
class IByteStream: public FUnknown
{
public:
	// 1 when nothing could be read: at the end the count is left alone, after
	// a failure it becomes 0.
	virtual tresult read (void* buffer, int32 numBytes, int32* numBytesRead) = 0;
	// 1, with the count left alone, when fewer bytes than asked were written.
	virtual tresult write (const void* buffer, int32 numBytes, int32* numBytesWritten) = 0;
	// Modes as FStreamer::SeekMode; any other mode counts from the start. The
	// new position is stored even when negative, and then the answer is 1.
	virtual tresult seek (int64 position, int32 mode, int64* newPosition) = 0;
	// kInvalidArgument for a null pointer.
	virtual tresult tell (int64* position) = 0;

	static const FUID iid;
};

// Streams whose end can be asked and moved.
class ISizeableByteStream: public FUnknown
{
public:
	virtual tresult getStreamSize (int64* size) = 0;
	virtual tresult setStreamSize (int64 size) = 0;

	static const FUID iid;
};

// An identity object, reference counted as every CmObject; a stream built on
// another stream holds one reference to it. The position, the end and the
// content belong to the concrete class. One thread at a time.
class FStream: public CmObject, public FStreamer, public virtual IByteStream
{
public:
	DECLARE_CMCLASS (FStream, CmObject)

	// Byte order 0 and an empty file type.
	FStream ();
	// The other's file type and byte order, nothing of its content or position.
	FStream (const FStream& other);
	~FStream () override;

	// FUnknown: IByteStream, then what FObject answers.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// Every concrete stream makes a copy of its own kind (or null when it cannot).
	CmObject* clone () override = 0;

	// --- Stream operations
	virtual void rewind () = 0;
	// Pushes written data to its final place; nothing by default.
	virtual void flush ();
	// Whether the stream is still usable; true by default.
	virtual bool isValid ();
	// Copies size bytes from the source's position to this stream's position in
	// chunks. False when a read or write failed or was cancelled; a source that
	// ends early stops the copy without failing it.
	virtual bool copyFrom (FStream* source, uint32 size);
	// Copies the whole content, from the start, to the target's position. False
	// when the target took fewer bytes than it was given or a read failed.
	virtual bool copyAllTo (FStream* target);
	// The reporter stays the caller's; step is the distance in bytes below
	// which position changes are not reported. Nothing by default.
	virtual void setProgress (ProgressReporter* reporter, uint32 step);

	FFileType& getFileType () { return fileType; }
	void setFileType (const FFileType& type);
	void setByteOrder (bool bigEndian);

	// As copyFrom, from this stream to the target.
	bool copyTo (FStream* target, uint32 size);
	// Compares the whole content of the two streams, from their starts. A
	// failed read compares unequal.
	bool isEqualContent (FStream* other);
	// Reads one line of 8-bit text into the line's bytes, terminated but the
	// 0 not counted in its used size, and moves behind the line and the empty
	// lines after it. trim 1 drops blanks and tabs at both ends. False at the
	// end of the stream, leaving the line as it was.
	bool readLine (Buffer& line, uint8 trim);
	// The UTF-16 units in the machine's order, never reversed, with their
	// terminator when asked; what writeRaw answered.
	int64 writeText16 (const char16* text, bool withTerminator);

	// IByteStream
	tresult read (void* buffer, int32 numBytes, int32* numBytesRead) override;
	tresult write (const void* buffer, int32 numBytes, int32* numBytesWritten) override;
	tresult seek (int64 position, int32 mode, int64* newPosition) override;
	tresult tell (int64* position) override;

	// FStreamer's seek and tell stay visible beside the interface's.
	using FStreamer::seek;
	using FStreamer::tell;

protected:
	// The chunked copy of copyFrom and copyTo.
	static bool copyInChunks (FStream* source, FStream* target, uint32 size);

	FFileType fileType;
};
