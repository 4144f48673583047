// The binary forms: an attribute tree's binary form (a list of small
// integers) and the binary object archive (small objects of one int32 each),
// written and read back, against the same fields serialised by hand into a
// std::vector<uint8_t>.

#include "benchpair.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fmemorystream.h"
#include "collect/cmarchive.h"
#include "collect/cmobject.h"

#include <cstring>
#include <vector>

namespace {

// One int32, stored as the archive asks.
class BenchValue: public CmObject
{
public:
	DECLARE_CMCLASS (BenchValue, CmObject)

	explicit BenchValue (int32 value = 0) : value (value) {}

	bool readFromStream (CmObjectArchive& archive) override { return archive.getStream ()->readInt32 (value); }
	bool writeToStream (CmObjectArchive& archive) override { return archive.getStream ()->writeInt32 (value); }

	int32 value;
};
MetaClass BenchValue::metaClass ("BenchValue", &createFObject<BenchValue>, nullptr, &CmObject::metaClass);

const char8* const kAllowed[] = {"BenchValue", nullptr};
const CmClassAllowList kAllowList (kAllowed);

// --- By hand: little-endian fields appended to a byte vector.

template <class T>
void put (std::vector<uint8_t>& bytes, T value)
{
	size_t at = bytes.size ();
	bytes.resize (at + sizeof (T));
	std::memcpy (bytes.data () + at, &value, sizeof (T));
}

template <class T>
bool take (const std::vector<uint8_t>& bytes, size_t& at, T& value)
{
	if (at + sizeof (T) > bytes.size ())
		return false;
	std::memcpy (&value, bytes.data () + at, sizeof (T));
	at += sizeof (T);
	return true;
}

void handInt64Write (benchmark::State& state, int64_t n)
{
	std::vector<int64> values (n);
	for (int64_t i = 0; i < n; i++)
		values[i] = i * 7;
	for (auto _ : state)
	{
		std::vector<uint8_t> bytes;
		put (bytes, static_cast<int32> (n));
		for (int64 v : values)
			put (bytes, v);
		benchmark::DoNotOptimize (bytes.data ());
	}
}

void handInt64Read (benchmark::State& state, int64_t n)
{
	std::vector<uint8_t> bytes;
	put (bytes, static_cast<int32> (n));
	for (int64_t i = 0; i < n; i++)
		put (bytes, int64 (i * 7));
	for (auto _ : state)
	{
		size_t at = 0;
		int32 count = 0;
		take (bytes, at, count);
		std::vector<int64> values;
		values.reserve (count);
		for (int32 i = 0; i < count; i++)
		{
			int64 v = 0;
			if (!take (bytes, at, v))
				break;
			values.push_back (v);
		}
		benchmark::DoNotOptimize (values.data ());
	}
}

// The objects by hand: a count, then each object's one field; reading makes
// the objects again.
void handObjectsWrite (benchmark::State& state, int64_t n)
{
	std::vector<TRefHolder<BenchValue>> objects;
	for (int64_t i = 0; i < n; i++)
		objects.emplace_back (new BenchValue (static_cast<int32> (i)), false);
	for (auto _ : state)
	{
		std::vector<uint8_t> bytes;
		put (bytes, static_cast<int32> (n));
		for (const auto& o : objects)
			put (bytes, o->value);
		benchmark::DoNotOptimize (bytes.data ());
	}
}

void handObjectsRead (benchmark::State& state, int64_t n)
{
	std::vector<uint8_t> bytes;
	put (bytes, static_cast<int32> (n));
	for (int64_t i = 0; i < n; i++)
		put (bytes, static_cast<int32> (i));
	for (auto _ : state)
	{
		size_t at = 0;
		int32 count = 0;
		take (bytes, at, count);
		std::vector<TRefHolder<BenchValue>> objects;
		objects.reserve (count);
		for (int32 i = 0; i < count; i++)
		{
			int32 v = 0;
			if (!take (bytes, at, v))
				break;
			objects.emplace_back (new BenchValue (v), false);
		}
		benchmark::DoNotOptimize (objects.data ());
	}
}

// --- The framework's forms.

TRefHolder<FAttributes> intListTree (int64_t n)
{
	TRefHolder<FAttributes> tree (new FAttributes, false);
	for (int64_t i = 0; i < n; i++)
		tree->addToIntList ("v", i * 7);
	return tree;
}

TRefHolder<FMemoryStream> writeTree (FAttributes* tree)
{
	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	CmOffsetArchive archive (stream, true, nullptr);
	tree->writeToStream (archive);
	return stream;
}

void attributeWrite (benchmark::State& state, int64_t n)
{
	auto tree = intListTree (n);
	for (auto _ : state)
		benchmark::DoNotOptimize (writeTree (tree).get ());
}

void attributeRead (benchmark::State& state, int64_t n)
{
	auto stream = writeTree (intListTree (n));
	for (auto _ : state)
	{
		stream->rewind ();
		TRefHolder<FAttributes> tree (new FAttributes, false);
		CmOffsetArchive archive (stream, false, nullptr);
		if (!tree->readFromStream (archive))
			state.SkipWithError ("the binary attribute form did not read back");
	}
}

TRefHolder<FMemoryStream> writeObjects (const std::vector<TRefHolder<BenchValue>>& objects)
{
	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	CmOffsetArchive archive (stream, true, nullptr);
	stream->writeInt32 (static_cast<int32> (objects.size ()));
	for (const auto& o : objects)
		archive.writeObject (o.get ());
	return stream;
}

void archiveWrite (benchmark::State& state, int64_t n)
{
	std::vector<TRefHolder<BenchValue>> objects;
	for (int64_t i = 0; i < n; i++)
		objects.emplace_back (new BenchValue (static_cast<int32> (i)), false);
	for (auto _ : state)
		benchmark::DoNotOptimize (writeObjects (objects).get ());
}

void archiveRead (benchmark::State& state, int64_t n)
{
	std::vector<TRefHolder<BenchValue>> written;
	for (int64_t i = 0; i < n; i++)
		written.emplace_back (new BenchValue (static_cast<int32> (i)), false);
	auto stream = writeObjects (written);
	written.clear ();
	for (auto _ : state)
	{
		stream->rewind ();
		CmOffsetArchive archive (stream, false, nullptr);
		archive.setAllowList (&kAllowList);
		int32 count = 0;
		stream->readInt32 (count);
		std::vector<TRefHolder<CmObject>> objects;
		objects.reserve (count);
		for (int32 i = 0; i < count; i++)
			objects.emplace_back (archive.readObject ("BenchValue"), false);
		if (objects.empty () || !objects.back ())
			state.SkipWithError ("the archive did not read back");
	}
}

void registerAll ()
{
	using namespace std::placeholders;
	// Each form grows with the count of items or objects.
	for (int64_t n : {int64_t (100000), int64_t (1000000)})
	{
		bench::registerPair ("binary object archive vs by hand: read", n, std::bind (archiveRead, _1, n),
		                     std::bind (handObjectsRead, _1, n));
		bench::registerPair ("attribute tree binary form vs by hand: write", n, std::bind (attributeWrite, _1, n),
		                     std::bind (handInt64Write, _1, n));
		bench::registerPair ("attribute tree binary form vs by hand: read", n, std::bind (attributeRead, _1, n),
		                     std::bind (handInt64Read, _1, n));
		bench::registerPair ("binary object archive vs by hand: write", n, std::bind (archiveWrite, _1, n),
		                     std::bind (handObjectsWrite, _1, n));
	}
}

bench::Registrar registrar (registerAll);

} // namespace
