// Text costs the framework leans on: comparing with a literal through a view on
// the stack, widening a literal through the cache, natural ordering and hashing.

#include "base/fstring.h"
#include "base/widelit.h"

#include <benchmark/benchmark.h>

static void CompareWithLiteral (benchmark::State& state)
{
	String s ("latest request file", -1, true);
	for (auto _ : state)
		benchmark::DoNotOptimize (s.compare (ConstString ("latest request file"), kCaseInsensitive));
}
BENCHMARK (CompareWithLiteral);

static void WideLiteralLookup (benchmark::State& state)
{
	WideLiteralTable& table = WideLiteralTable::instance ();
	static const char8* const literals[] = {"%I64d", "%lf", ",", ".", " ", "0", "Quit", "Idle"};
	for (const char8* l : literals)
		table.getString (l);
	for (auto _ : state)
		for (const char8* l : literals)
			benchmark::DoNotOptimize (table.getString (l));
}
BENCHMARK (WideLiteralLookup);

static void NaturalCompare (benchmark::State& state)
{
	String a (u"Take 0012 of Track 9", -1, true);
	String b (u"Take 12 of Track 10", -1, true);
	for (auto _ : state)
		benchmark::DoNotOptimize (a.naturalCompare (b, kCaseInsensitive));
}
BENCHMARK (NaturalCompare);

static void HashWide (benchmark::State& state)
{
	const char16* text = u"ZelmorithTrackloftCache";
	for (auto _ : state)
		benchmark::DoNotOptimize (ConstString::hash (text, 50));
}
BENCHMARK (HashWide);

static void WidenNarrowText (benchmark::State& state)
{
	for (auto _ : state)
	{
		String s ("C:\\Users\\me\\Music\\Export\\Track 01.wav", -1, true);
		benchmark::DoNotOptimize (s.text16 ());
	}
}
BENCHMARK (WidenNarrowText);
