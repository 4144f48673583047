#pragma once
// Two stream adapters: FStreamCounter, a stream that stores nothing and only
// counts what a writer produces, and IStreamWrapper, which lends a framework
// byte stream to COM code (the image decoders) as an IStream.

#include "base/fstream.h"

#include <objidl.h>

// Takes every write without keeping the bytes: it keeps the position and the
// largest position reached, the size a writer's output would have. Reads
// deliver nothing. Reference counted as every stream; one thread at a time.
class FStreamCounter: public FStream
{
public:
	DECLARE_FCLASS (FStreamCounter, FStream)

	// Size and position 0.
	FStreamCounter ();
	FStreamCounter (const FStreamCounter& other);

	// FStreamer
	// 0: nothing is ever read.
	int64 readRaw (void* buffer, int64 size) override;
	// Moves the position by size and answers size.
	int64 writeRaw (const void* buffer, int64 size) override;
	// Mode 2 counts back from the size. A position below 0 becomes 0, one past
	// the size moves the size; -1 and no change for an unknown mode.
	int64 seek (int64 position, int32 mode) override;
	int64 tell () override;
	using FStream::seek;
	using FStream::tell;

	// FStream
	// Same size and position.
	FStreamCounter* clone () override;
	// Position and size 0.
	void rewind () override;

private:
	int64 size;      // the largest position reached
	int64 position;
};

// A COM IStream over an IByteStream, for COM code that reads or writes
// framework streams. Made with one reference that its creator owns and
// releases with Release; it holds one reference to the stream for its whole
// life. The count is not locked: one thread at a time.
class IStreamWrapper: public IStream
{
public:
	// A null stream makes a wrapper whose reads, writes and seeks fail.
	explicit IStreamWrapper (IByteStream* stream);

	// IUnknown: IUnknown, ISequentialStream and IStream are the wrapper itself.
	HRESULT QueryInterface (REFIID iid, void** object) override;
	ULONG AddRef () override;
	// Destroys the wrapper when the count reaches 0 and then answers 0.
	ULONG Release () override;

	// ISequentialStream. S_FALSE and a count of 0 when the stream read or
	// wrote nothing, also at its end. Counts above 2^31 - 1 move at most that.
	HRESULT Read (void* buffer, ULONG size, ULONG* read) override;
	HRESULT Write (const void* buffer, ULONG size, ULONG* written) override;

	// IStream
	// S_FALSE, and the position not stored, when the stream refused the seek.
	HRESULT Seek (LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override;
	// E_NOTIMPL for a stream that cannot be resized; S_FALSE when it refused.
	HRESULT SetSize (ULARGE_INTEGER size) override;
	// E_NOTIMPL.
	HRESULT CopyTo (IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read, ULARGE_INTEGER* written) override;
	// Commit, Revert and the region locks do nothing and succeed.
	HRESULT Commit (DWORD flags) override;
	HRESULT Revert () override;
	HRESULT LockRegion (ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) override;
	HRESULT UnlockRegion (ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) override;
	// Type STGTY_STREAM and the stream's size; no name, whatever the flags.
	// The stream's position is left as it was. S_OK, also for a null stat.
	HRESULT Stat (STATSTG* stat, DWORD flags) override;
	// STG_E_INSUFFICIENTMEMORY: a wrapper cannot be copied.
	HRESULT Clone (IStream** copy) override;

	IStreamWrapper (const IStreamWrapper&) = delete;
	IStreamWrapper& operator= (const IStreamWrapper&) = delete;

protected:
	// Only Release destroys a wrapper.
	virtual ~IStreamWrapper ();

private:
	ULONG refCount;
	IByteStream* stream;
};
