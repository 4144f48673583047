#pragma once
// FZlibEngine: a compression engine on zlib's deflate format.

#include "base/fcompressionstream.h"

// The data is a zlib stream (deflate with a checksum), so damaged or cut data
// is found while reading. Levels 0 to 1 map onto zlib's 0 to 9; a negative
// level is zlib's default. The program does not register the engine: archives
// it writes could not be read by builds without it. Tests and tools register
// it as a component of the category "Compression Engine".
class FZlibEngine: public FCompressionEngine
{
public:
	DECLARE_FCLASS (FZlibEngine, FCompressionEngine)

	FCompressor* createCompressor () override;
	FDecompressor* createDecompressor () override;
	void getClassID (FUID& id) override;
	// 1: may serve as the default engine.
	int32 getKind () override;

	static const FUID cid;

	// Adds the engine to the process-wide component registry; false when
	// there is no registry or it is registered already.
	static bool registerComponent ();
	static void unregisterComponent ();
};
