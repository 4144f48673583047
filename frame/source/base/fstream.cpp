#include "base/fstream.h"

#include "base/fbuffer.h"
#include "base/fclassregistry.h"

#include <cstring>

// a2 6e bf c3 99 30 52 47 9b 6b f9 90 1e e3 3e 9b in memory order.
constinit const FUID IByteStream::iid (0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
// 9e 54 f9 04 2f e0 6e 4e 87 e8 6a 87 47 f4 e1 7f in memory order.
constinit const FUID ISizeableByteStream::iid (0x04F9549E, 0xE02F4E6E, 0x87E86A87, 0x47F4E17F);

// Abstract: a record in the class chain, with no create function.
MetaClass FStream::metaClass ("FStream", nullptr, nullptr, &CmObject::metaClass);

namespace {

constexpr int32 kChunkSize = 1024;

bool isLineBreak (uint8 c)
{
	return c == 13 || c == 10;
}

} // namespace

FStream::FStream () : FStreamer (0) {}

FStream::FStream (const FStream& other) : IByteStream (), CmObject (), FStreamer (other.byteOrder), fileType (other.fileType) {}

FStream::~FStream () {}

tresult FStream::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IByteStream::iid == iid)
	{
		addRef ();
		*obj = static_cast<IByteStream*> (this);
		return kResultOk;
	}
	return CmObject::queryInterface (iid, obj);
}

uint32 FStream::addRef ()
{
	return CmObject::addRef ();
}

uint32 FStream::release ()
{
	return CmObject::release ();
}

void FStream::flush () {}

bool FStream::isValid ()
{
	return true;
}

bool FStream::copyFrom (FStream* source, uint32 size)
{
	return copyInChunks (source, this, size);
}

bool FStream::copyTo (FStream* target, uint32 size)
{
	return copyInChunks (this, target, size);
}

bool FStream::copyInChunks (FStream* source, FStream* target, uint32 size)
{
	if (!source || !target)
		return false;
	uint8 chunk[kChunkSize];
	uint32 wholeChunks = size / kChunkSize;
	uint32 rest = size % kChunkSize;
	for (uint32 i = 0; i <= wholeChunks; i++)
	{
		int64 wanted = i < wholeChunks ? kChunkSize : rest;
		if (wanted == 0)
			break;
		int64 read = source->readRaw (chunk, wanted);
		// A cancelled or failed read must never reach writeRaw as a count.
		if (read < 0)
			return false;
		if (read == 0)
			break;  // the source has ended
		// A target that takes fewer bytes (full, failed) ends the copy as failed.
		if (target->writeRaw (chunk, read) != read)
			return false;
	}
	return true;
}

bool FStream::copyAllTo (FStream* target)
{
	if (!target)
		return false;
	if (tell () != 0)
		rewind ();
	uint8 chunk[kChunkSize];
	for (;;)
	{
		int64 read = readRaw (chunk, kChunkSize);
		if (read < 0)
			return false;
		if (read > 0 && target->writeRaw (chunk, read) != read)
			return false;
		if (read < kChunkSize)
			return true;
	}
}

void FStream::setProgress (ProgressReporter* /*reporter*/, uint32 /*step*/) {}

void FStream::setFileType (const FFileType& type)
{
	fileType = type;
}

void FStream::setByteOrder (bool bigEndian)
{
	byteOrder = bigEndian ? 1 : 0;
}

bool FStream::isEqualContent (FStream* other)
{
	if (!other)
		return false;
	if (tell () != 0)
		rewind ();
	if (other->tell () != 0)
		other->rewind ();
	uint8 mine[kChunkSize];
	uint8 theirs[kChunkSize];
	for (;;)
	{
		int64 a = readRaw (mine, kChunkSize);
		int64 b = other->readRaw (theirs, kChunkSize);
		if (a < 0 || b < 0 || a != b)
			return false;
		if (memcmp (mine, theirs, static_cast<size_t> (a)) != 0)
			return false;
		if (a < kChunkSize)
			return true;
	}
}

bool FStream::readLine (Buffer& line, uint8 trim)
{
	int64 position = tell ();  // of the byte in c
	uint8 c;
	if (readRaw (&c, 1) != 1)
		return false;

	int64 first = -1;
	int64 last = -1;
	int64 after = -1;  // where the next line starts
	while (!isLineBreak (c))
	{
		if (trim == 0 || (c != ' ' && c != '\t'))
		{
			last = position;
			if (first < 0)
				first = position;
		}
		position++;
		if (readRaw (&c, 1) != 1)
		{
			after = position;  // the line ends with the stream
			break;
		}
	}
	if (after < 0)
	{
		// Line breaks in a row end the line together, so empty lines are skipped.
		for (;;)
		{
			position++;
			if (readRaw (&c, 1) != 1 || !isLineBreak (c))
				break;
		}
		after = position;
	}

	bool ok = true;
	if (first < 0)
	{
		ok = line.grow (1);
		if (ok)
		{
			line.setUsedSize (0);
			line.put (char8 (0));
			line.setUsedSize (0);
		}
	}
	else
	{
		int64 length = last - first + 1;
		ok = line.grow (static_cast<uint32> (length + 1));
		if (ok)
		{
			seek (first, kSeekSet);
			ok = readRaw (line.getData (), length) == length;
		}
		if (ok)
		{
			line.setUsedSize (static_cast<uint32> (length));
			line.put (char8 (0));
			line.setUsedSize (static_cast<uint32> (length));
		}
	}
	seek (after, kSeekSet);
	return ok;
}

int64 FStream::writeText16 (const char16* text, bool withTerminator)
{
	if (!text)
		text = u"";
	int64 length = 0;
	while (text[length])
		length++;
	return writeRaw (text, length * 2 + (withTerminator ? 2 : 0));
}

//------------------------------------------------------------------------------
// IByteStream

tresult FStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
	int64 read = readRaw (buffer, numBytes);
	if (read <= 0)
	{
		// At the end the caller's count stays as it was; a failure never
		// leaves it looking like a successful read.
		if (read < 0 && numBytesRead)
			*numBytesRead = 0;
		return kResultFalse;
	}
	if (numBytesRead)
		*numBytesRead = static_cast<int32> (read);
	return kResultOk;
}

tresult FStream::write (const void* buffer, int32 numBytes, int32* numBytesWritten)
{
	int64 written = writeRaw (buffer, numBytes);
	if (written < 0 || written < numBytes)
		return kResultFalse;
	if (numBytesWritten)
		*numBytesWritten = static_cast<int32> (written);
	return kResultOk;
}

tresult FStream::seek (int64 position, int32 mode, int64* newPosition)
{
	if (mode != kSeekSet && mode != kSeekCurrent && mode != kSeekEnd)
		mode = kSeekSet;
	int64 result = seek (position, mode);
	if (newPosition)
		*newPosition = result;
	return result < 0 ? kResultFalse : kResultOk;
}

tresult FStream::tell (int64* position)
{
	if (!position)
		return kInvalidArgument;
	*position = tell ();
	return kResultOk;
}
