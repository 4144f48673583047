#pragma once
// Writes a value's own archive form into memory and reads it back through
// real offset archives, with the class version the reader should see.

#include "base/fmemorystream.h"
#include "base/fobject.h"
#include "collect/cmarchive.h"
#include "collect/cmobject.h"

#include <vector>

class ValueArchive
{
public:
	ValueArchive () : stream (new FMemoryStream, false) {}

	bool write (CmObject& object)
	{
		CmOffsetArchive archive (stream, true, nullptr);
		return object.writeToStream (archive);
	}

	// version < 0 reads with the archive's own version (0 outside a record).
	bool read (CmObject& object, int32 version = -1)
	{
		stream->rewind ();
		VersionedArchive archive (stream, version);
		return object.readFromStream (archive);
	}

	// The written bytes as little-endian 32-bit or 16-bit words.
	std::vector<int32> ints ()
	{
		std::vector<int32> result;
		stream->rewind ();
		int32 v = 0;
		while (stream->readInt32 (v))
			result.push_back (v);
		return result;
	}
	std::vector<uint16> words ()
	{
		std::vector<uint16> result;
		stream->rewind ();
		uint16 v = 0;
		while (stream->readUInt16 (v))
			result.push_back (v);
		return result;
	}

	TRefHolder<FMemoryStream> stream;

private:
	class VersionedArchive: public CmOffsetArchive
	{
	public:
		VersionedArchive (FStream* s, int32 version) : CmOffsetArchive (s, false, nullptr), version (version) {}
		int32 getVersion () override { return version < 0 ? CmOffsetArchive::getVersion () : version; }

	private:
		int32 version;
	};
};
