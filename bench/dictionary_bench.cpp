// The framework's hash table and B-tree dictionary against the standard
// containers: inserting, looking up and removing string keys.

#include "collect/cmbtree.h"
#include "collect/cmhashtable.h"
#include "collect/cmstring.h"

#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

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

	explicit ObjectKeys (const std::vector<std::string>& texts)
	{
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

void fillHashTable (CmHashTable& table, const ObjectKeys& keys)
{
	table.setGrowing (true);
	for (CmString* k : keys.keys)
		table.add (k);
}

void fillTree (CmBTreeDictionary& tree, const ObjectKeys& keys)
{
	for (CmString* k : keys.keys)
		tree.put (k, k);
}

void HashTableInsert (benchmark::State& state)
{
	ObjectKeys keys (makeKeys (state.range (0)));
	for (auto _ : state)
	{
		CmHashTable table (16);
		fillHashTable (table, keys);
		benchmark::DoNotOptimize (table.getCount ());
	}
}

void HashTableLookup (benchmark::State& state)
{
	ObjectKeys keys (makeKeys (state.range (0)));
	CmHashTable table (16);
	fillHashTable (table, keys);
	for (auto _ : state)
		for (CmString* k : keys.keys)
			benchmark::DoNotOptimize (table.find (k));
}

void HashTableRemove (benchmark::State& state)
{
	ObjectKeys keys (makeKeys (state.range (0)));
	for (auto _ : state)
	{
		state.PauseTiming ();
		CmHashTable table (16);
		fillHashTable (table, keys);
		state.ResumeTiming ();
		for (CmString* k : keys.keys)
			table.remove (k);
	}
}

void TreeDictionaryInsert (benchmark::State& state)
{
	ObjectKeys keys (makeKeys (state.range (0)));
	for (auto _ : state)
	{
		CmBTreeDictionary tree (16);
		fillTree (tree, keys);
		benchmark::DoNotOptimize (tree.getCount ());
	}
}

void TreeDictionaryLookup (benchmark::State& state)
{
	ObjectKeys keys (makeKeys (state.range (0)));
	CmBTreeDictionary tree (16);
	fillTree (tree, keys);
	for (auto _ : state)
		for (CmString* k : keys.keys)
			benchmark::DoNotOptimize (tree.getValue (k));
}

void TreeDictionaryRemove (benchmark::State& state)
{
	ObjectKeys keys (makeKeys (state.range (0)));
	for (auto _ : state)
	{
		state.PauseTiming ();
		CmBTreeDictionary tree (16);
		fillTree (tree, keys);
		state.ResumeTiming ();
		for (CmString* k : keys.keys)
			tree.remove (k);
	}
}

template <class Map>
void StdInsert (benchmark::State& state)
{
	std::vector<std::string> keys = makeKeys (state.range (0));
	for (auto _ : state)
	{
		Map map;
		for (const std::string& k : keys)
			map.emplace (k, 1);
		benchmark::DoNotOptimize (map.size ());
	}
}

template <class Map>
void StdLookup (benchmark::State& state)
{
	std::vector<std::string> keys = makeKeys (state.range (0));
	Map map;
	for (const std::string& k : keys)
		map.emplace (k, 1);
	for (auto _ : state)
		for (const std::string& k : keys)
			benchmark::DoNotOptimize (map.find (k));
}

template <class Map>
void StdRemove (benchmark::State& state)
{
	std::vector<std::string> keys = makeKeys (state.range (0));
	for (auto _ : state)
	{
		state.PauseTiming ();
		Map map;
		for (const std::string& k : keys)
			map.emplace (k, 1);
		state.ResumeTiming ();
		for (const std::string& k : keys)
			map.erase (k);
	}
}

using UnorderedMap = std::unordered_map<std::string, int>;
using OrderedMap = std::map<std::string, int>;

} // namespace

#define DICTIONARY_BENCHMARK(f) BENCHMARK (f)->Arg (100000)->Arg (1000000)->Unit (benchmark::kMillisecond)

DICTIONARY_BENCHMARK (HashTableInsert);
DICTIONARY_BENCHMARK (HashTableLookup);
DICTIONARY_BENCHMARK (HashTableRemove);
DICTIONARY_BENCHMARK (TreeDictionaryInsert);
DICTIONARY_BENCHMARK (TreeDictionaryLookup);
DICTIONARY_BENCHMARK (TreeDictionaryRemove);
DICTIONARY_BENCHMARK (StdInsert<UnorderedMap>);
DICTIONARY_BENCHMARK (StdLookup<UnorderedMap>);
DICTIONARY_BENCHMARK (StdRemove<UnorderedMap>);
DICTIONARY_BENCHMARK (StdInsert<OrderedMap>);
DICTIONARY_BENCHMARK (StdLookup<OrderedMap>);
DICTIONARY_BENCHMARK (StdRemove<OrderedMap>);
