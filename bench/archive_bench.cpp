// The binary forms: an attribute tree's binary form (a list of tracks, each
// a small tree of named values of mixed types) and the binary object archive
// (small objects of one int32 each, some of them written twice), written and
// read back, against the same bytes written and read by hand.

#include "benchpair.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fmemorystream.h"
#include "base/fstring.h"
#include "collect/cmarchive.h"
#include "collect/cmobject.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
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

// --- By hand: little-endian fields through a pointer into a buffer grown
// by realloc, and a flat open-addressing table, as a careful engineer writes
// them.

class Bytes
{
public:
	Bytes () = default;
	Bytes (const Bytes&) = delete;
	Bytes& operator= (const Bytes&) = delete;
	~Bytes () { std::free (start); }

	const uint8_t* data () const { return start; }
	uint8_t* data () { return start; }
	size_t size () const { return static_cast<size_t> (end - start); }

	// Room for count more bytes; the pointer to them.
	uint8_t* reserve (size_t count)
	{
		if (static_cast<size_t> (limit - end) < count)
		{
			size_t used = size ();
			size_t capacity = std::max<size_t> (2 * static_cast<size_t> (limit - start), used + count);
			capacity = std::max<size_t> (capacity, 4096);
			start = static_cast<uint8_t*> (std::realloc (start, capacity));
			end = start + used;
			limit = start + capacity;
		}
		return end;
	}
	template <class T>
	void put (T value)
	{
		std::memcpy (reserve (sizeof (T)), &value, sizeof (T));
		end += sizeof (T);
	}
	void append (const void* bytes, size_t count)
	{
		std::memcpy (reserve (count), bytes, count);
		end += count;
	}
	// Bytes written through the pointer reserve gave.
	void advance (uint8_t* to) { end = to; }

private:
	uint8_t* start = nullptr;
	uint8_t* end = nullptr;
	uint8_t* limit = nullptr;
};

// A reader's position in bytes it does not own.
struct Reader
{
	const uint8_t* at;
	const uint8_t* end;

	template <class T>
	bool take (T& value)
	{
		if (static_cast<size_t> (end - at) < sizeof (T))
			return false;
		std::memcpy (&value, at, sizeof (T));
		at += sizeof (T);
		return true;
	}
	size_t offset (const uint8_t* origin) const { return static_cast<size_t> (at - origin); }
};

// Key to value as the archive keeps its tables: per bucket the number of its
// last entry (0: none), entries appended in the order of adding, each with
// the number of the one before it in its bucket. The buckets double when
// there are more entries than buckets. A pointer's bucket is its address over
// 32 folded with the bits above the bucket count, as the archive's: objects
// made one after the other meet neighbouring buckets. (A flat table of
// 16-byte slots hashed at random missed the cache at 1e6 objects and took a
// fresh 32 MiB block each run: not the archive's work.)
template <class Key, class Value>
class FlatTable
{
public:
	FlatTable () { heads.resize (1024); }

	// The value's entry, added with a zero value when the key is new.
	std::pair<Value*, bool> insert (Key key)
	{
		uint32_t& head = heads[bucket (key)];
		for (uint32_t n = head; n; n = entries[n - 1].next)
			if (entries[n - 1].key == key)
				return {&entries[n - 1].value, false};
		entries.push_back (Entry {key, Value {}, head});
		head = static_cast<uint32_t> (entries.size ());
		Value* value = &entries.back ().value;
		if (entries.size () > heads.size ())
			grow ();
		return {value, true};
	}
	const Value* lookup (Key key) const
	{
		for (uint32_t n = heads[bucket (key)]; n; n = entries[n - 1].next)
			if (entries[n - 1].key == key)
				return &entries[n - 1].value;
		return nullptr;
	}

private:
	struct Entry
	{
		Key key;
		Value value;
		uint32_t next;
	};

	size_t bucket (const void* key) const
	{
		uint64_t address = static_cast<uint64_t> (reinterpret_cast<uintptr_t> (key)) >> 5;
		return (address ^ (address >> bits)) & (heads.size () - 1);
	}
	// An offset over 4, folded the same way: records read one after the other meet neighbouring buckets.
	size_t bucket (int32 key) const
	{
		uint32_t word = static_cast<uint32> (key) >> 2;
		return (word ^ (word >> bits)) & (heads.size () - 1);
	}

	void grow ()
	{
		heads.assign (heads.size () * 2, 0);
		bits++;
		for (uint32_t n = 1; n <= entries.size (); n++)
		{
			uint32_t& head = heads[bucket (entries[n - 1].key)];
			entries[n - 1].next = head;
			head = n;
		}
	}

	std::vector<uint32_t> heads;
	std::vector<Entry> entries;
	int bits = 10;  // log2 of the bucket count
};

// A track as a hand-written program keeps it: the same named values as the
// attribute tree's items, in plain members.
struct HandTrack
{
	int64 id = 0;
	double gain = 0;
	std::string name;      // 8-bit text
	std::u16string title;  // 16-bit text
	int64 loopStart = 0;   // in a nested tree "loop"
};

HandTrack handTrack (int64_t i)
{
	HandTrack t;
	t.id = i;
	t.gain = 0.5 + static_cast<double> (i);
	t.name = "Track number " + std::to_string (i);
	std::string title = "Night take " + std::to_string (i);
	t.title.assign (title.begin (), title.end ());
	t.title += u'\u00e9';
	t.loopStart = i * 441;
	return t;
}

std::vector<HandTrack> handTracks (int64_t n)
{
	std::vector<HandTrack> tracks;
	tracks.reserve (n);
	for (int64_t i = 0; i < n; i++)
		tracks.push_back (handTrack (i));
	return tracks;
}

// The binary form by hand: the same records, names and type words as the
// framework writes.
void putName (Bytes& bytes, const char* name, size_t length)
{
	bytes.put (static_cast<int32> (length + 1));
	bytes.append (name, length + 1);
}

void putText8 (Bytes& bytes, const std::string& text)
{
	bytes.put (static_cast<int32> (text.empty () ? 0 : text.size () + 1));
	if (!text.empty ())
		bytes.append (text.c_str (), text.size () + 1);
}

void putText16 (Bytes& bytes, const std::u16string& text)
{
	if (text.empty ())
		return bytes.put (int32 (0));
	// At most three bytes a unit, then the terminator and the mark behind it.
	uint8_t* count = bytes.reserve (4 + 3 * text.size () + 4);
	uint8_t* p = count + 4;
	for (char16_t c : text)
	{
		if (c < 0x80)
			*p++ = static_cast<uint8_t> (c);
		else if (c < 0x800)
		{
			*p++ = static_cast<uint8_t> (0xC0 | (c >> 6));
			*p++ = static_cast<uint8_t> (0x80 | (c & 0x3F));
		}
		else
		{
			*p++ = static_cast<uint8_t> (0xE0 | (c >> 12));
			*p++ = static_cast<uint8_t> (0x80 | ((c >> 6) & 0x3F));
			*p++ = static_cast<uint8_t> (0x80 | (c & 0x3F));
		}
	}
	static const uint8_t kTail[] = {0, 0xEF, 0xBB, 0xBF};
	std::memcpy (p, kTail, 4);
	p += 4;
	int32 length = static_cast<int32> (p - count - 4);
	std::memcpy (count, &length, 4);
	bytes.advance (p);
}

template <size_t N>
void putEntry (Bytes& bytes, const char (&name)[N], uint16 type)
{
	putName (bytes, name, N - 1);
	bytes.put (type);
}
void handTreeWrite (Bytes& bytes, const std::vector<HandTrack>& tracks)
{
	bytes.put (int32 (1));
	putEntry (bytes, "tracks", 2);
	bytes.put (uint16 (5));
	bytes.put (static_cast<int32> (tracks.size ()));
	for (const HandTrack& t : tracks)
	{
		bytes.put (int32 (5));
		putEntry (bytes, "id", 1);
		bytes.put (t.id);
		putEntry (bytes, "gain", 4);
		bytes.put (t.gain);
		putEntry (bytes, "name", 8);
		putText8 (bytes, t.name);
		putEntry (bytes, "title", 8);
		putText16 (bytes, t.title);
		putEntry (bytes, "loop", 2);
		bytes.put (uint16 (6));
		bytes.put (int32 (1));
		putEntry (bytes, "start", 1);
		bytes.put (t.loopStart);
	}
}

bool takeText (Reader& in, const uint8_t*& text, int32& count)
{
	if (!in.take (count) || count < 0 || static_cast<size_t> (in.end - in.at) < static_cast<size_t> (count))
		return false;
	text = in.at;
	in.at += count;
	return true;
}

// Reads the entries of one track by name, as a hand-written reader would.
bool handTrackRead (Reader& in, HandTrack& t)
{
	int32 entries = 0;
	if (!in.take (entries))
		return false;
	for (int32 e = 0; e < entries; e++)
	{
		const uint8_t* name = nullptr;
		int32 length = 0;
		uint16 type = 0;
		if (!takeText (in, name, length) || !in.take (type))
			return false;
		std::string_view key (reinterpret_cast<const char*> (name), length > 0 ? length - 1 : 0);
		const uint8_t* text = nullptr;
		int32 count = 0;
		if (type == 1 && key == "id")
		{
			if (!in.take (t.id))
				return false;
		}
		else if (type == 4 && key == "gain")
		{
			if (!in.take (t.gain))
				return false;
		}
		else if (type == 8 && key == "name")
		{
			if (!takeText (in, text, count))
				return false;
			t.name.assign (reinterpret_cast<const char*> (text), count > 0 ? count - 1 : 0);
		}
		else if (type == 8 && key == "title")
		{
			if (!takeText (in, text, count) || count < 4)
				return false;
			const uint8_t* end = text + count - 4;
			t.title.resize (static_cast<size_t> (end - text));
			char16_t* out = t.title.data ();
			for (const uint8_t* p = text; p < end;)
			{
				if (*p < 0x80)
					*out++ = static_cast<char16_t> (*p++);
				else if ((*p & 0xE0) == 0xC0 && p + 1 < end)
				{
					*out++ = static_cast<char16_t> (((p[0] & 0x1F) << 6) | (p[1] & 0x3F));
					p += 2;
				}
				else if (p + 2 < end)
				{
					*out++ = static_cast<char16_t> (((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
					p += 3;
				}
				else
					return false;
			}
			t.title.resize (static_cast<size_t> (out - t.title.data ()));
		}
		else if (type == 2 && key == "loop")
		{
			uint16 kind = 0;
			int32 inner = 0;
			if (!in.take (kind) || kind != 6 || !in.take (inner) || inner != 1 || !takeText (in, name, length)
			    || !in.take (type) || type != 1 || !in.take (t.loopStart))
				return false;
		}
		else
			return false;
	}
	return true;
}

bool handTreeRead (const Bytes& bytes, std::vector<HandTrack>& tracks)
{
	Reader in {bytes.data (), bytes.data () + bytes.size ()};
	int32 entries = 0;
	const uint8_t* name = nullptr;
	int32 length = 0;
	uint16 type = 0;
	uint16 kind = 0;
	int32 count = 0;
	if (!in.take (entries) || entries != 1 || !takeText (in, name, length) || !in.take (type) || !in.take (kind)
	    || kind != 5 || !in.take (count) || count < 0)
		return false;
	tracks.resize (static_cast<size_t> (count));
	for (HandTrack& t : tracks)
		if (!handTrackRead (in, t))
			return false;
	return true;
}

bool operator== (const HandTrack& a, const HandTrack& b)
{
	return a.id == b.id && a.gain == b.gain && a.name == b.name && a.title == b.title && a.loopStart == b.loopStart;
}

void handTreeWriteBench (benchmark::State& state, int64_t n)
{
	std::vector<HandTrack> tracks = handTracks (n);
	for (auto _ : bench::timed (state))
	{
		Bytes bytes;
		handTreeWrite (bytes, tracks);
		benchmark::DoNotOptimize (bytes.data ());
	}
}

void handTreeReadBench (benchmark::State& state, int64_t n)
{
	Bytes bytes;
	handTreeWrite (bytes, handTracks (n));
	for (auto _ : bench::timed (state))
	{
		std::vector<HandTrack> tracks;
		if (!handTreeRead (bytes, tracks))
			state.SkipWithError ("the hand-written form did not read back");
		benchmark::DoNotOptimize (tracks.data ());
	}
}

// The objects: n entries, each a distinct object except every 16th, which
// names an earlier one again (a back reference in the archive's form).
std::vector<TRefHolder<BenchValue>> benchObjects (int64_t n)
{
	std::vector<TRefHolder<BenchValue>> objects;
	objects.reserve (n);
	for (int64_t i = 0; i < n; i++)
		if (i % 16 == 15)
			objects.push_back (objects[i / 2]);
		else
			objects.emplace_back (new BenchValue (static_cast<int32> (i)), false);
	return objects;
}

// The archive's form by hand: a count, then per entry the class (defined the
// first time, then referred to by its offset), a length filled in behind the
// value, or the offset of an object written before.
constexpr int32 kClassReferenceBit = INT32_MIN;

void putDefinition (Bytes& bytes, int32 tag, const char* name, size_t length)
{
	bytes.put (tag);
	putName (bytes, name, length);
	bytes.put (int16 (0));
}

void handObjectsWrite (Bytes& bytes, const std::vector<TRefHolder<BenchValue>>& objects)
{
	FlatTable<const void*, int32> written;
	int32 classAt = -1;
	bytes.put (static_cast<int32> (objects.size ()));
	for (const auto& o : objects)
	{
		auto [offset, added] = written.insert (o.get ());
		if (!added)
		{
			bytes.put (*offset);
			continue;
		}
		if (classAt < 0)
		{
			putDefinition (bytes, -2, "CmObject", 8);
			classAt = static_cast<int32> (bytes.size ());
			putDefinition (bytes, -1, "BenchValue", 10);
		}
		else
			bytes.put (kClassReferenceBit | classAt);
		// The length is filled in behind the record, as for a record of any size.
		*offset = static_cast<int32> (bytes.size ());
		bytes.put (int32 (0));
		bytes.put (o->value);
		int32 length = static_cast<int32> (bytes.size ()) - *offset - 4;
		std::memcpy (bytes.data () + *offset, &length, 4);
	}
}

bool takeDefinition (Reader& in, std::string_view& name)
{
	const uint8_t* text = nullptr;
	int32 count = 0;
	int16 version = 0;
	if (!takeText (in, text, count) || count < 1 || !in.take (version))
		return false;
	name = std::string_view (reinterpret_cast<const char*> (text), static_cast<size_t> (count - 1));
	return true;
}

// Reads the archive's form back: new objects for records of BenchValue, the
// same object again for a back reference.
bool handObjectsRead (const uint8_t* data, size_t size, std::vector<TRefHolder<BenchValue>>& objects)
{
	Reader in {data, data + size};
	int32 count = 0;
	if (!in.take (count) || count < 0)
		return false;
	objects.reserve (static_cast<size_t> (count));
	FlatTable<int32, BenchValue*> read;
	int32 classAt = -1;
	for (int32 i = 0; i < count; i++)
	{
		int32 tag = 0;
		size_t tagAt = in.offset (data);
		if (!in.take (tag))
			return false;
		if (tag == 0)
		{
			objects.emplace_back ();
			continue;
		}
		if (tag > 0)
		{
			BenchValue* const* found = read.lookup (tag);
			if (!found)
				return false;
			objects.push_back (*found);
			continue;
		}
		std::string_view name;
		while (tag == -2)
		{
			if (!takeDefinition (in, name))
				return false;
			tagAt = in.offset (data);
			if (!in.take (tag))
				return false;
		}
		if (tag == -1)
		{
			if (!takeDefinition (in, name) || name != "BenchValue")
				return false;
			classAt = static_cast<int32> (tagAt);
		}
		else if (classAt < 0 || tag != (kClassReferenceBit | classAt))
			return false;
		int32 lengthAt = static_cast<int32> (in.offset (data));
		int32 length = 0;
		if (!in.take (length) || length < 4 || static_cast<size_t> (in.end - in.at) < static_cast<size_t> (length))
			return false;
		auto* object = new BenchValue;
		objects.emplace_back (object, false);
		*read.insert (lengthAt).first = object;
		std::memcpy (&object->value, in.at, 4);
		in.at += length;
	}
	return true;
}

void handObjectsWriteBench (benchmark::State& state, int64_t n)
{
	auto objects = benchObjects (n);
	for (auto _ : bench::timed (state))
	{
		Bytes bytes;
		handObjectsWrite (bytes, objects);
		benchmark::DoNotOptimize (bytes.data ());
	}
}

void handObjectsReadBench (benchmark::State& state, int64_t n)
{
	Bytes bytes;
	handObjectsWrite (bytes, benchObjects (n));
	for (auto _ : bench::timed (state))
	{
		std::vector<TRefHolder<BenchValue>> objects;
		if (!handObjectsRead (bytes.data (), bytes.size (), objects))
			state.SkipWithError ("the hand-written form did not read back");
		benchmark::DoNotOptimize (objects.data ());
	}
}

// --- The framework's forms.

// The same tracks as a sub list of small trees.
TRefHolder<FAttributes> trackTree (int64_t n)
{
	TRefHolder<FAttributes> tree (new FAttributes, false);
	for (int64_t i = 0; i < n; i++)
	{
		HandTrack t = handTrack (i);
		auto* item = new FAttributes;
		item->setInt64 ("id", t.id);
		item->setFloat ("gain", t.gain);
		item->setString8 ("name", t.name.c_str ());
		item->setString16 ("title", t.title.c_str ());
		auto* loop = new FAttributes;
		loop->setInt64 ("start", t.loopStart);
		item->setObject ("loop", loop, true);
		tree->addToSubList ("tracks", item);
	}
	return tree;
}

TRefHolder<FMemoryStream> writeTree (FAttributes* tree)
{
	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	CmOffsetArchive archive (stream, true, nullptr);
	tree->writeToStream (archive);
	return stream;
}

bool sameBytes (FMemoryStream* stream, const Bytes& bytes)
{
	return stream->getSize () == static_cast<int64> (bytes.size ())
	       && std::memcmp (stream->getData (), bytes.data (), bytes.size ()) == 0;
}

void attributeWrite (benchmark::State& state, int64_t n)
{
	auto tree = trackTree (n);
	// The pair writes the same bytes.
	Bytes hand;
	handTreeWrite (hand, handTracks (n));
	if (!sameBytes (writeTree (tree), hand))
		state.SkipWithError ("the hand-written form differs from the framework's");
	for (auto _ : bench::timed (state))
		benchmark::DoNotOptimize (writeTree (tree).get ());
}

// The tracks a read tree holds, as the hand reader keeps them; false when an
// entry is missing.
bool tracksOf (FAttributes* tree, std::vector<HandTrack>& tracks)
{
	while (FAttributes* item = tree->getNextFromSubList ("tracks"))
	{
		TRefHolder<FAttributes> held (item, false);
		HandTrack t;
		String title;
		const char8* name = item->getString8Ptr ("name");
		FAttributes* loop = item->getSubAttributes ("loop");
		if (!item->getInt64 ("id", t.id) || !item->getFloat ("gain", t.gain) || !name
		    || !item->getString ("title", title) || !loop || !loop->getInt64 ("start", t.loopStart))
			return false;
		t.name = name;
		t.title = title.text16 ();
		tracks.push_back (std::move (t));
	}
	return true;
}

void attributeRead (benchmark::State& state, int64_t n)
{
	auto stream = writeTree (trackTree (n));
	// Both readers give back the tracks written.
	{
		std::vector<HandTrack> written = handTracks (n);
		Bytes bytes;
		bytes.append (stream->getData (), static_cast<size_t> (stream->getSize ()));
		std::vector<HandTrack> hand;
		std::vector<HandTrack> ours;
		TRefHolder<FAttributes> read (new FAttributes, false);
		stream->rewind ();
		CmOffsetArchive reader (stream, false, nullptr);
		if (!handTreeRead (bytes, hand) || hand != written || !read->readFromStream (reader) || !tracksOf (read, ours)
		    || ours != written)
			state.SkipWithError ("the readers do not give back the written tracks");
	}
	for (auto _ : bench::timed (state))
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
	auto objects = benchObjects (n);
	// The pair writes the same bytes.
	Bytes hand;
	handObjectsWrite (hand, objects);
	if (!sameBytes (writeObjects (objects), hand))
		state.SkipWithError ("the hand-written form differs from the archive's");
	for (auto _ : bench::timed (state))
		benchmark::DoNotOptimize (writeObjects (objects).get ());
}

// Whether objects read back are the written graph: the same values, and one
// object wherever the writer named one twice.
template <class T>
bool isTheGraph (const std::vector<TRefHolder<T>>& read, const std::vector<TRefHolder<BenchValue>>& written)
{
	if (read.size () != written.size ())
		return false;
	for (size_t i = 0; i < read.size (); i++)
		if (!read[i] || static_cast<BenchValue*> (read[i].get ())->value != written[i]->value
		    || (written[i].get () == written[i / 2].get ()) != (read[i].get () == read[i / 2].get ()))
			return false;
	return true;
}

std::vector<TRefHolder<CmObject>> readObjects (FMemoryStream* stream)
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
	return objects;
}

void archiveRead (benchmark::State& state, int64_t n)
{
	auto written = benchObjects (n);
	auto stream = writeObjects (written);
	// Both readers read the same bytes into the same graph.
	std::vector<TRefHolder<BenchValue>> hand;
	if (!handObjectsRead (static_cast<const uint8_t*> (stream->getData ()), static_cast<size_t> (stream->getSize ()), hand) || !isTheGraph (hand, written) || !isTheGraph (readObjects (stream), written))
		state.SkipWithError ("the readers do not read the written graph");
	for (auto _ : bench::timed (state))
	{
		auto objects = readObjects (stream);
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
		                     std::bind (handObjectsReadBench, _1, n));
		bench::registerPair ("binary object archive vs by hand: write", n, std::bind (archiveWrite, _1, n),
		                     std::bind (handObjectsWriteBench, _1, n));
	}
	// Tracks of five named values each (an integer, a double, an 8-bit and a
	// 16-bit text, a nested tree).
	for (int64_t n : {int64_t (10000), int64_t (100000)})
	{
		bench::registerPair ("attribute tree binary form vs by hand: write", n, std::bind (attributeWrite, _1, n),
		                     std::bind (handTreeWriteBench, _1, n));
		bench::registerPair ("attribute tree binary form vs by hand: read", n, std::bind (attributeRead, _1, n),
		                     std::bind (handTreeReadBench, _1, n));
	}
}

bench::Registrar registrar (registerAll);

} // namespace
