// The framework's B-tree dictionary, hash dictionary and hash table against
// the standard containers: inserting, looking up, removing and walking string
// keys of the form "track-<random>-<i>", at 1e5 and 1e6 keys. Both sides store
// references to keys made before timing (our key objects, string_views of the
// baseline's texts); both hash sides start with the same bucket count, or
// neither is sized; lookups and removals go through a second set of keys,
// equal to the stored ones but not the same objects. Each side checks its
// output outside the timing: every key held, every probe found, nothing left
// after the removals, every key walked once.

#include "benchpair.h"

#include "collect/cmbtree.h"
#include "collect/cmdictionary.h"
#include "collect/cmhashdictionary.h"
#include "collect/cmhashtable.h"
#include "collect/cmstring.h"

#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

constexpr int32 kTreeOrder = 16;
// The hash containers get as many buckets as keys, a prime as callers choose
// it, or grow from 16 buckets by the table's own growth step.
constexpr int32 kFirstBuckets = 16;

int32 bucketsFor (int64_t count)
{
	return count >= 1000000 ? 1000003 : count >= 100000 ? 100003 : 1009;
}

std::vector<std::string> makeKeys (int64_t count)
{
	std::mt19937 random (17);
	std::vector<std::string> keys;
	keys.reserve (count);
	for (int64_t i = 0; i < count; i++)
		keys.push_back ("track-" + std::to_string (random ()) + "-" + std::to_string (i));
	return keys;
}

// The keys as framework objects; released when the set goes.
struct ObjectKeys
{
	std::vector<CmString*> keys;

	explicit ObjectKeys (int64_t count)
	{
		std::vector<std::string> texts = makeKeys (count);
		keys.reserve (texts.size ());
		for (const std::string& t : texts)
			keys.push_back (new CmString (t.c_str ()));
	}
	~ObjectKeys ()
	{
		for (CmString* k : keys)
			k->release ();
	}
};

// --- The framework's containers behind one face.

struct TreeDictionary
{
	CmBTreeDictionary dictionary {kTreeOrder};
	explicit TreeDictionary (int64_t) {}
	void insert (CmString* k) { dictionary.put (k, k); }
	CmObject* lookup (CmString* k) const { return dictionary.getValue (k); }
	void erase (CmString* k) { dictionary.remove (k); }
	CmContainer& container () { return dictionary; }
};

struct HashDictionary
{
	CmHashDictionary dictionary;
	explicit HashDictionary (int64_t n) : dictionary (n ? bucketsFor (n) : kFirstBuckets)
	{
		dictionary.setGrowing (n == 0);
	}
	void insert (CmString* k) { dictionary.put (k, k); }
	CmObject* lookup (CmString* k) const { return dictionary.getValue (k); }
	void erase (CmString* k) { dictionary.remove (k); }
	CmContainer& container () { return dictionary; }
};

struct HashTable
{
	CmHashTable table;
	explicit HashTable (int64_t n) : table (n ? bucketsFor (n) : kFirstBuckets) { table.setGrowing (n == 0); }
	void insert (CmString* k) { table.add (k); }
	CmObject* lookup (CmString* k) const { return table.find (k); }
	void erase (CmString* k) { table.remove (k); }
	CmContainer& container () { return table; }
};

template <class Ours>
void fill (Ours& ours, const ObjectKeys& keys)
{
	for (CmString* k : keys.keys)
		ours.insert (k);
}

// hint: the count of keys to size a hash container for; 0 lets it grow.
template <class Ours>
void oursInsert (benchmark::State& state, int64_t n, int64_t hint)
{
	ObjectKeys keys (n);
	for (auto _ : bench::timed (state))
	{
		Ours ours (hint);
		fill (ours, keys);
		if (ours.container ().getCount () != n)
			state.SkipWithError ("the container does not hold every key");
	}
}

template <class Ours>
void oursLookup (benchmark::State& state, int64_t n, int64_t hint)
{
	ObjectKeys keys (n);
	ObjectKeys probes (n);
	Ours ours (hint);
	fill (ours, keys);
	for (CmString* k : probes.keys)
		if (ours.lookup (k) == nullptr)
		{
			state.SkipWithError ("a probe was not found");
			break;
		}
	for (auto _ : bench::timed (state))
		for (CmString* k : probes.keys)
			benchmark::DoNotOptimize (ours.lookup (k));
}

template <class Ours>
void oursRemove (benchmark::State& state, int64_t n, int64_t hint)
{
	ObjectKeys keys (n);
	ObjectKeys probes (n);
	for (auto _ : bench::timed (state))
	{
		state.PauseTiming ();
		auto ours = std::make_unique<Ours> (hint);
		fill (*ours, keys);
		state.ResumeTiming ();
		for (CmString* k : probes.keys)
			ours->erase (k);
		state.PauseTiming ();
		if (ours->container ().getCount () != 0)
			state.SkipWithError ("keys are left after removing them all");
		ours.reset ();
		state.ResumeTiming ();
	}
}

template <class Ours>
void oursIterate (benchmark::State& state, int64_t n, int64_t hint)
{
	ObjectKeys keys (n);
	Ours ours (hint);
	fill (ours, keys);
	{
		int64_t visited = 0;
		std::unique_ptr<CmIterator> iterator (ours.container ().newIterator ());
		for (; !iterator->done (); iterator->next ())
			visited++;
		if (visited != n)
			state.SkipWithError ("the walk does not visit every key once");
	}
	for (auto _ : bench::timed (state))
	{
		std::unique_ptr<CmIterator> iterator (ours.container ().newIterator ());
		while (!iterator->done ())
			benchmark::DoNotOptimize (iterator->next ());
	}
}

// --- The standard containers, keyed by views of texts made before timing.

// The map, sized like ours: the same bucket count when hint is not 0.
template <class Map>
std::unique_ptr<Map> stdMake (int64_t hint)
{
	auto map = std::make_unique<Map> ();
	if constexpr (requires { map->rehash (1); })
		if (hint)
			map->rehash (static_cast<size_t> (bucketsFor (hint)));
	return map;
}

template <class Map>
void stdFill (Map& map, const std::vector<std::string>& keys)
{
	for (const std::string& k : keys)
		map.emplace (std::string_view (k), 1);
}

template <class Map>
void stdInsert (benchmark::State& state, int64_t n, int64_t hint)
{
	std::vector<std::string> keys = makeKeys (n);
	for (auto _ : bench::timed (state))
	{
		auto map = stdMake<Map> (hint);
		stdFill (*map, keys);
		if (map->size () != static_cast<size_t> (n))
			state.SkipWithError ("the container does not hold every key");
	}
}

template <class Map>
void stdLookup (benchmark::State& state, int64_t n, int64_t hint)
{
	std::vector<std::string> keys = makeKeys (n);
	std::vector<std::string> probes = makeKeys (n);
	auto map = stdMake<Map> (hint);
	stdFill (*map, keys);
	for (const std::string& k : probes)
		if (map->find (std::string_view (k)) == map->end ())
		{
			state.SkipWithError ("a probe was not found");
			break;
		}
	for (auto _ : bench::timed (state))
		for (const std::string& k : probes)
			benchmark::DoNotOptimize (map->find (std::string_view (k)));
}

template <class Map>
void stdRemove (benchmark::State& state, int64_t n, int64_t hint)
{
	std::vector<std::string> keys = makeKeys (n);
	std::vector<std::string> probes = makeKeys (n);
	for (auto _ : bench::timed (state))
	{
		state.PauseTiming ();
		auto map = stdMake<Map> (hint);
		stdFill (*map, keys);
		state.ResumeTiming ();
		for (const std::string& k : probes)
			map->erase (std::string_view (k));
		state.PauseTiming ();
		if (!map->empty ())
			state.SkipWithError ("keys are left after removing them all");
		map.reset ();
		state.ResumeTiming ();
	}
}

template <class Map>
void stdIterate (benchmark::State& state, int64_t n, int64_t hint)
{
	std::vector<std::string> keys = makeKeys (n);
	auto map = stdMake<Map> (hint);
	stdFill (*map, keys);
	if (std::distance (map->begin (), map->end ()) != n)
		state.SkipWithError ("the walk does not visit every key once");
	for (auto _ : bench::timed (state))
		for (const auto& entry : *map)
			benchmark::DoNotOptimize (&entry);
}

template <class Ours, class Map>
void registerContainer (const std::string& what)
{
	using namespace std::placeholders;
	for (int64_t n : {int64_t (100000), int64_t (1000000)})
	{
		bench::registerPair (what + " insert", n, std::bind (oursInsert<Ours>, _1, n, n),
		                     std::bind (stdInsert<Map>, _1, n, n));
		bench::registerPair (what + " lookup", n, std::bind (oursLookup<Ours>, _1, n, n),
		                     std::bind (stdLookup<Map>, _1, n, n));
		bench::registerPair (what + " remove", n, std::bind (oursRemove<Ours>, _1, n, n),
		                     std::bind (stdRemove<Map>, _1, n, n));
		bench::registerPair (what + " iterate", n, std::bind (oursIterate<Ours>, _1, n, n),
		                     std::bind (stdIterate<Map>, _1, n, n));
	}
}

// The table's own growth (ten times the buckets whenever it holds twice as
// many elements as buckets) from 16 buckets.
template <class Ours, class Map>
void registerGrowing (const std::string& what)
{
	using namespace std::placeholders;
	int64_t n = 1000000;
	bench::registerPair (what + " insert, grown from 16 buckets", n, std::bind (oursInsert<Ours>, _1, n, 0),
	                     std::bind (stdInsert<Map>, _1, n, 0));
	bench::registerPair (what + " lookup, grown from 16 buckets", n, std::bind (oursLookup<Ours>, _1, n, 0),
	                     std::bind (stdLookup<Map>, _1, n, 0));
}

using UnorderedMap = std::unordered_map<std::string_view, int>;
using OrderedMap = std::map<std::string_view, int>;

void registerAll ()
{
	registerContainer<TreeDictionary, OrderedMap> ("B-tree dictionary vs std::map:");
	registerContainer<HashDictionary, UnorderedMap> ("hash dictionary vs std::unordered_map:");
	registerContainer<HashTable, UnorderedMap> ("hash table vs std::unordered_map:");
	registerGrowing<HashTable, UnorderedMap> ("hash table vs std::unordered_map:");
}

bench::Registrar registrar (registerAll);

} // namespace
