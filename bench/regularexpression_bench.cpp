// Wildcard matching where a search without memory of its failures would retry
// the same places without end: many stars, or a run of question marks, over a
// long text that does not match. The time should grow with text length times
// pattern length.

#include "collect/cmregularexpression.h"

#include <benchmark/benchmark.h>

#include <string>

static void ManyStarsOverALongRun (benchmark::State& state)
{
	CmRegularExpression expression (u"*a*a*a*a*a*a*b", true);
	std::u16string text (static_cast<size_t> (state.range (0)), u'a');
	for (auto _ : state)
		benchmark::DoNotOptimize (expression.matches (text.c_str ()));
	state.SetComplexityN (state.range (0));
}
BENCHMARK (ManyStarsOverALongRun)->RangeMultiplier (4)->Range (256, 65536)->Complexity ();

static void ManyStarsAnyCase (benchmark::State& state)
{
	CmRegularExpression expression (u"*A*A*A*A*A*A*B", false);
	std::u16string text (static_cast<size_t> (state.range (0)), u'a');
	for (auto _ : state)
		benchmark::DoNotOptimize (expression.matches (text.c_str ()));
}
BENCHMARK (ManyStarsAnyCase)->Arg (16384);

static void QuestionMarkRun (benchmark::State& state)
{
	std::u16string pattern (static_cast<size_t> (state.range (0)), u'?');
	pattern += u"b";
	CmRegularExpression expression (pattern.c_str (), true);
	std::u16string text (static_cast<size_t> (state.range (0)), u'a');
	for (auto _ : state)
		benchmark::DoNotOptimize (expression.matches (text.c_str ()));
}
BENCHMARK (QuestionMarkRun)->Arg (16)->Arg (64)->Arg (256);

// The everyday case: a short filter text over a list entry.
static void ShortFilter (benchmark::State& state)
{
	CmRegularExpression expression (u"*track*", false);
	const char16* entry = u"Upload Track 07 to the Server";
	for (auto _ : state)
		benchmark::DoNotOptimize (expression.matches (entry));
}
BENCHMARK (ShortFilter);
