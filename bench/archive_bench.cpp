// The binary forms: an attribute tree's binary form (a list of tracks, each
// a small tree of named values of mixed types) and the binary object archive
// (small objects of one int32 each, some of them written twice), written and
// read back, against the same bytes written and read by hand in a
// std::vector<uint8_t>.

#include "benchpair.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fmemorystream.h"
#include "collect/cmarchive.h"
#include "collect/cmobject.h"

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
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
void putName (std::vector<uint8_t>& bytes, const char* name, size_t length)
{
	put (bytes, static_cast<int32> (length + 1));
	bytes.insert (bytes.end (), name, name + length + 1);
}

void putText8 (std::vector<uint8_t>& bytes, const std::string& text)
{
	put (bytes, static_cast<int32> (text.empty () ? 0 : text.size () + 1));
	if (!text.empty ())
		bytes.insert (bytes.end (), text.c_str (), text.c_str () + text.size () + 1);
}

void putText16 (std::vector<uint8_t>& bytes, const std::u16string& text)
{
	size_t countAt = bytes.size ();
	put (bytes, int32 (0));
	if (text.empty ())
		return;
	size_t start = bytes.size ();
	for (char16_t c : text)
	{
		if (c < 0x80)
			bytes.push_back (static_cast<uint8_t> (c));
		else if (c < 0x800)
		{
			bytes.push_back (static_cast<uint8_t> (0xC0 | (c >> 6)));
			bytes.push_back (static_cast<uint8_t> (0x80 | (c & 0x3F)));
		}
		else
		{
			bytes.push_back (static_cast<uint8_t> (0xE0 | (c >> 12)));
			bytes.push_back (static_cast<uint8_t> (0x80 | ((c >> 6) & 0x3F)));
			bytes.push_back (static_cast<uint8_t> (0x80 | (c & 0x3F)));
		}
	}
	static const uint8_t kTail[] = {0, 0xEF, 0xBB, 0xBF};
	bytes.insert (bytes.end (), kTail, kTail + 4);
	int32 count = static_cast<int32> (bytes.size () - start);
	std::memcpy (bytes.data () + countAt, &count, 4);
}

template <size_t N>
void putEntry (std::vector<uint8_t>& bytes, const char (&name)[N], uint16 type)
{
	putName (bytes, name, N - 1);
	put (bytes, type);
}

void handTreeWrite (std::vector<uint8_t>& bytes, const std::vector<HandTrack>& tracks)
{
	put (bytes, int32 (1));
	putEntry (bytes, "tracks", 2);
	put (bytes, uint16 (5));
	put (bytes, static_cast<int32> (tracks.size ()));
	for (const HandTrack& t : tracks)
	{
		put (bytes, int32 (5));
		putEntry (bytes, "id", 1);
		put (bytes, t.id);
		putEntry (bytes, "gain", 4);
		put (bytes, t.gain);
		putEntry (bytes, "name", 8);
		putText8 (bytes, t.name);
		putEntry (bytes, "title", 8);
		putText16 (bytes, t.title);
		putEntry (bytes, "loop", 2);
		put (bytes, uint16 (6));
		put (bytes, int32 (1));
		putEntry (bytes, "start", 1);
		put (bytes, t.loopStart);
	}
}

bool takeText (const std::vector<uint8_t>& bytes, size_t& at, const uint8_t*& text, int32& count)
{
	if (!take (bytes, at, count) || count < 0 || at + static_cast<size_t> (count) > bytes.size ())
		return false;
	text = bytes.data () + at;
	at += static_cast<size_t> (count);
	return true;
}

// Reads the entries of one track by name, as a hand-written reader would.
bool handTrackRead (const std::vector<uint8_t>& bytes, size_t& at, HandTrack& t)
{
	int32 entries = 0;
	if (!take (bytes, at, entries))
		return false;
	for (int32 e = 0; e < entries; e++)
	{
		const uint8_t* name = nullptr;
		int32 length = 0;
		uint16 type = 0;
		if (!takeText (bytes, at, name, length) || !take (bytes, at, type))
			return false;
		std::string_view key (reinterpret_cast<const char*> (name), length > 0 ? length - 1 : 0);
		const uint8_t* text = nullptr;
		int32 count = 0;
		if (type == 1 && key == "id")
		{
			if (!take (bytes, at, t.id))
				return false;
		}
		else if (type == 4 && key == "gain")
		{
			if (!take (bytes, at, t.gain))
				return false;
		}
		else if (type == 8 && key == "name")
		{
			if (!takeText (bytes, at, text, count))
				return false;
			t.name.assign (reinterpret_cast<const char*> (text), count > 0 ? count - 1 : 0);
		}
		else if (type == 8 && key == "title")
		{
			if (!takeText (bytes, at, text, count) || count < 4)
				return false;
			t.title.clear ();
			const uint8_t* end = text + count - 4;
			for (const uint8_t* p = text; p < end;)
			{
				if (*p < 0x80)
					t.title += static_cast<char16_t> (*p++);
				else if ((*p & 0xE0) == 0xC0 && p + 1 < end)
				{
					t.title += static_cast<char16_t> (((p[0] & 0x1F) << 6) | (p[1] & 0x3F));
					p += 2;
				}
				else if (p + 2 < end)
				{
					t.title += static_cast<char16_t> (((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
					p += 3;
				}
				else
					return false;
			}
		}
		else if (type == 2 && key == "loop")
		{
			uint16 kind = 0;
			int32 inner = 0;
			if (!take (bytes, at, kind) || kind != 6 || !take (bytes, at, inner) || inner != 1
			    || !takeText (bytes, at, name, length) || !take (bytes, at, type) || type != 1
			    || !take (bytes, at, t.loopStart))
				return false;
		}
		else
			return false;
	}
	return true;
}

bool handTreeRead (const std::vector<uint8_t>& bytes, std::vector<HandTrack>& tracks)
{
	size_t at = 0;
	int32 entries = 0;
	const uint8_t* name = nullptr;
	int32 length = 0;
	uint16 type = 0;
	uint16 kind = 0;
	int32 count = 0;
	if (!take (bytes, at, entries) || entries != 1 || !takeText (bytes, at, name, length) || !take (bytes, at, type)
	    || !take (bytes, at, kind) || kind != 5 || !take (bytes, at, count) || count < 0)
		return false;
	tracks.resize (static_cast<size_t> (count));
	for (HandTrack& t : tracks)
		if (!handTrackRead (bytes, at, t))
			return false;
	return true;
}

void handTreeWriteBench (benchmark::State& state, int64_t n)
{
	std::vector<HandTrack> tracks = handTracks (n);
	for (auto _ : state)
	{
		std::vector<uint8_t> bytes;
		handTreeWrite (bytes, tracks);
		benchmark::DoNotOptimize (bytes.data ());
	}
}

void handTreeReadBench (benchmark::State& state, int64_t n)
{
	std::vector<uint8_t> bytes;
	handTreeWrite (bytes, handTracks (n));
	for (auto _ : state)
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

void putDefinition (std::vector<uint8_t>& bytes, int32 tag, const char* name, size_t length)
{
	put (bytes, tag);
	putName (bytes, name, length);
	put (bytes, int16 (0));
}

void handObjectsWrite (std::vector<uint8_t>& bytes, const std::vector<TRefHolder<BenchValue>>& objects)
{
	std::unordered_map<const void*, int32> written;
	int32 classAt = -1;
	put (bytes, static_cast<int32> (objects.size ()));
	for (const auto& o : objects)
	{
		auto [entry, added] = written.try_emplace (o.get (), 0);
		if (!added)
		{
			put (bytes, entry->second);
			continue;
		}
		if (classAt < 0)
		{
			putDefinition (bytes, -2, "CmObject", 8);
			classAt = static_cast<int32> (bytes.size ());
			putDefinition (bytes, -1, "BenchValue", 10);
		}
		else
			put (bytes, kClassReferenceBit | classAt);
		size_t lengthAt = bytes.size ();
		entry->second = static_cast<int32> (lengthAt);
		put (bytes, int32 (0));
		put (bytes, o->value);
		int32 length = static_cast<int32> (bytes.size () - lengthAt - 4);
		std::memcpy (bytes.data () + lengthAt, &length, 4);
	}
}

bool takeDefinition (const std::vector<uint8_t>& bytes, size_t& at, std::string_view& name)
{
	const uint8_t* text = nullptr;
	int32 count = 0;
	int16 version = 0;
	if (!takeText (bytes, at, text, count) || count < 1 || !take (bytes, at, version))
		return false;
	name = std::string_view (reinterpret_cast<const char*> (text), static_cast<size_t> (count - 1));
	return true;
}

// Reads the archive's form back: new objects for records of BenchValue, the
// same object again for a back reference.
bool handObjectsRead (const std::vector<uint8_t>& bytes, std::vector<TRefHolder<BenchValue>>& objects)
{
	size_t at = 0;
	int32 count = 0;
	if (!take (bytes, at, count) || count < 0)
		return false;
	objects.reserve (static_cast<size_t> (count));
	std::unordered_map<int32, BenchValue*> read;
	int32 classAt = -1;
	for (int32 i = 0; i < count; i++)
	{
		int32 tag = 0;
		size_t tagAt = at;
		if (!take (bytes, at, tag))
			return false;
		if (tag == 0)
		{
			objects.emplace_back ();
			continue;
		}
		if (tag > 0)
		{
			auto found = read.find (tag);
			if (found == read.end ())
				return false;
			objects.push_back (found->second);
			continue;
		}
		std::string_view name;
		while (tag == -2)
		{
			if (!takeDefinition (bytes, at, name))
				return false;
			tagAt = at;
			if (!take (bytes, at, tag))
				return false;
		}
		if (tag == -1)
		{
			if (!takeDefinition (bytes, at, name) || name != "BenchValue")
				return false;
			classAt = static_cast<int32> (tagAt);
		}
		else if (classAt < 0 || tag != (kClassReferenceBit | classAt))
			return false;
		int32 length = 0;
		if (!take (bytes, at, length) || length < 4 || at + static_cast<size_t> (length) > bytes.size ())
			return false;
		auto* object = new BenchValue;
		objects.emplace_back (object, false);
		read.emplace (static_cast<int32> (at - 4), object);
		size_t end = at + static_cast<size_t> (length);
		take (bytes, at, object->value);
		at = end;
	}
	return true;
}

void handObjectsWriteBench (benchmark::State& state, int64_t n)
{
	auto objects = benchObjects (n);
	for (auto _ : state)
	{
		std::vector<uint8_t> bytes;
		handObjectsWrite (bytes, objects);
		benchmark::DoNotOptimize (bytes.data ());
	}
}

void handObjectsReadBench (benchmark::State& state, int64_t n)
{
	std::vector<uint8_t> bytes;
	handObjectsWrite (bytes, benchObjects (n));
	for (auto _ : state)
	{
		std::vector<TRefHolder<BenchValue>> objects;
		if (!handObjectsRead (bytes, objects))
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

void attributeWrite (benchmark::State& state, int64_t n)
{
	auto tree = trackTree (n);
	// The pair writes the same bytes.
	std::vector<uint8_t> hand;
	handTreeWrite (hand, handTracks (n));
	auto written = writeTree (tree);
	if (written->getSize () != static_cast<int64> (hand.size ())
	    || std::memcmp (written->getData (), hand.data (), hand.size ()) != 0)
		state.SkipWithError ("the hand-written form differs from the framework's");
	for (auto _ : state)
		benchmark::DoNotOptimize (writeTree (tree).get ());
}

void attributeRead (benchmark::State& state, int64_t n)
{
	auto stream = writeTree (trackTree (n));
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

bool sameBytes (FMemoryStream* stream, const std::vector<uint8_t>& bytes)
{
	return stream->getSize () == static_cast<int64> (bytes.size ())
	       && std::memcmp (stream->getData (), bytes.data (), bytes.size ()) == 0;
}

void archiveWrite (benchmark::State& state, int64_t n)
{
	auto objects = benchObjects (n);
	// The pair writes the same bytes.
	std::vector<uint8_t> hand;
	handObjectsWrite (hand, objects);
	if (!sameBytes (writeObjects (objects), hand))
		state.SkipWithError ("the hand-written form differs from the archive's");
	for (auto _ : state)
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
	std::vector<uint8_t> bytes (static_cast<const uint8_t*> (stream->getData ()),
	                            static_cast<const uint8_t*> (stream->getData ()) + stream->getSize ());
	std::vector<TRefHolder<BenchValue>> hand;
	if (!handObjectsRead (bytes, hand) || !isTheGraph (hand, written) || !isTheGraph (readObjects (stream), written))
		state.SkipWithError ("the readers do not read the written graph");
	for (auto _ : state)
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
