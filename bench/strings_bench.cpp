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

// --- Side by side with the standard library: building a text by appending
// pieces, and formatting, at two sizes.

#include "benchpair.h"

#include "collect/cmstring.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

const char8* const kPiece = "track-0042, ";
const char8* const kPath = "Z:\\home\\me\\Music\\Export\\Track 01.wav";

// Each side checks its output once before the timing against the text both
// must make.
void check (benchmark::State& state, const char* made, const std::string& wanted)
{
	if (!made || wanted != made)
		state.SkipWithError ("the text made differs from the one both sides must make");
}

std::string appended (int64_t n)
{
	std::string text;
	for (int64_t i = 0; i < n; i++)
		text += kPiece;
	return text;
}

std::string formatted (int64_t i) { return "Track-" + std::to_string (i) + " of 99 at -3.50 dB"; }

// Each append is followed by a small allocation that stays, as in a program
// that builds a text while it makes other objects: a text that grows in
// place at the top of the heap would hide the cost of its reallocations.
struct OtherBlocks
{
	std::vector<std::unique_ptr<char[]>> blocks;
	explicit OtherBlocks (int64_t n) { blocks.reserve (static_cast<size_t> (n)); }
	void make () { blocks.emplace_back (new char[32]); }
};

void stringAppend (benchmark::State& state, int64_t n)
{
	{
		String text;
		for (int64_t i = 0; i < n; i++)
			text.append (kPiece);
		check (state, text.text8 (), appended (n));
	}
	for (auto _ : bench::timed (state))
	{
		OtherBlocks others (n);
		String text;
		for (int64_t i = 0; i < n; i++)
		{
			text.append (kPiece);
			others.make ();
		}
		benchmark::DoNotOptimize (text.text8 ());
	}
}

void stdAppend (benchmark::State& state, int64_t n)
{
	{
		std::string text;
		for (int64_t i = 0; i < n; i++)
			text.append (kPiece);
		check (state, text.c_str (), appended (n));
	}
	for (auto _ : bench::timed (state))
	{
		OtherBlocks others (n);
		std::string text;
		for (int64_t i = 0; i < n; i++)
		{
			text.append (kPiece);
			others.make ();
		}
		benchmark::DoNotOptimize (text.data ());
	}
}

// n framework text objects made from a narrow text and widened, as the
// collections and attribute trees hold them.
void cmStringMake (benchmark::State& state, int64_t n)
{
	{
		CmString* s = new CmString (kPath);
		s->append (" (copy)");
		check (state, s->text8 (), std::string (kPath) + " (copy)");
		s->release ();
	}
	for (auto _ : bench::timed (state))
		for (int64_t i = 0; i < n; i++)
		{
			CmString* s = new CmString (kPath);
			s->append (" (copy)");
			benchmark::DoNotOptimize (s->text8 ());
			s->release ();
		}
}

void stdStringMake (benchmark::State& state, int64_t n)
{
	{
		std::string s (kPath);
		s.append (" (copy)");
		check (state, s.c_str (), std::string (kPath) + " (copy)");
	}
	for (auto _ : bench::timed (state))
		for (int64_t i = 0; i < n; i++)
		{
			auto* s = new std::string (kPath);
			s->append (" (copy)");
			benchmark::DoNotOptimize (s->data ());
			delete s;
		}
}

void stringPrintf (benchmark::State& state, int64_t n)
{
	for (int64_t i : {int64_t (0), n - 1})
	{
		String text;
		text.printf ("%s-%d of %d at %.2f dB", "Track", static_cast<int> (i), 99, -3.5);
		check (state, text.text8 (), formatted (i));
	}
	for (auto _ : bench::timed (state))
		for (int64_t i = 0; i < n; i++)
		{
			String text;
			text.printf ("%s-%d of %d at %.2f dB", "Track", static_cast<int> (i), 99, -3.5);
			benchmark::DoNotOptimize (text.text8 ());
		}
}

void snprintfToString (benchmark::State& state, int64_t n)
{
	for (int64_t i : {int64_t (0), n - 1})
	{
		char buffer[4096];
		int length = std::snprintf (buffer, sizeof (buffer), "%s-%d of %d at %.2f dB", "Track", static_cast<int> (i), 99, -3.5);
		check (state, std::string (buffer, length > 0 ? static_cast<size_t> (length) : 0).c_str (), formatted (i));
	}
	for (auto _ : bench::timed (state))
		for (int64_t i = 0; i < n; i++)
		{
			char buffer[4096];
			int length = std::snprintf (buffer, sizeof (buffer), "%s-%d of %d at %.2f dB", "Track", static_cast<int> (i), 99, -3.5);
			std::string text (buffer, length > 0 ? static_cast<size_t> (length) : 0);
			benchmark::DoNotOptimize (text.data ());
		}
}

void registerAll ()
{
	using namespace std::placeholders;
	for (int64_t n : {int64_t (1000), int64_t (100000)})
	{
		bench::registerPair ("String append vs std::string append, between other allocations", n, std::bind (stringAppend, _1, n),
		                     std::bind (stdAppend, _1, n));
		bench::registerPair ("CmString make and append vs std::string", n, std::bind (cmStringMake, _1, n),
		                     std::bind (stdStringMake, _1, n));
		bench::registerPair ("String printf vs snprintf to std::string", n, std::bind (stringPrintf, _1, n),
		                     std::bind (snprintfToString, _1, n));
	}
}

bench::Registrar registrar (registerAll);

} // namespace
