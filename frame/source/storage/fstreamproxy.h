#pragma once
// FStreamProxy: a window of another stream (a start and a size) shown as a
// stream of its own; positions are relative to the window start and reads
// never reach past its end.

#include "base/fstream.h"

class FStreamProxy: public FStream
{
public:
	DECLARE_CMCLASS (FStreamProxy, FStream)

	// The parent is not referenced and must outlive the proxy. A size of 0 or
	// less runs the window to the parent's end.
	FStreamProxy (FStream* parent = nullptr, int64 start = 0, int64 size = 0);
	FStreamProxy (const FStreamProxy& other);
	~FStreamProxy () override;

	CmObject* clone () override;

	int64 readRaw (void* buffer, int64 count) override;
	int64 writeRaw (const void* buffer, int64 count) override;
	int64 seek (int64 offset, int32 mode) override;
	int64 tell () override;
	using FStream::seek;
	using FStream::tell;

	void rewind () override;
	void flush () override;

	FStream* getParent () const { return parent; }
	int64 getWindowSize () const { return size; }

	FStreamProxy& operator= (const FStreamProxy&) = delete;

protected:
	// How many of count bytes the window lets through at the parent's position.
	int64 clampCount (int64 count);

	FStream* parent;  // not referenced
	int64 start;
	int64 position;   // absolute in the parent
	int64 size;
};
