#include "base/widelit.h"

#include <cassert>
#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>
#include <unordered_map>

// Keyed by address: lookups never compare texts.
struct WideLiteralTable::LiteralMap: std::unordered_map<const char8*, const char16*>
{
};
struct WideLiteralTable::CharacterMap: std::map<char8, char16>
{
};

namespace {
WideLiteralTable* gLiteralTable = nullptr;
// Constant-initialised, so usable from any static initialiser; one lock makes
// lookup and insertion a single step for both maps.
std::mutex gLiteralLock;
}

WideLiteralTable& WideLiteralTable::instance ()
{
	// A function-local static is built exactly once even when threads race here.
	static WideLiteralTable* table = [] {
		gLiteralTable = new WideLiteralTable;
		atexit (&WideLiteralTable::releaseAll);
		return gLiteralTable;
	}();
	return *table;
}

WideLiteralTable::WideLiteralTable ()
: literals (new LiteralMap),
  characters (new CharacterMap)
{
}

const char16* WideLiteralTable::getString (const char8* literal)
{
	std::lock_guard<std::mutex> guard (gLiteralLock);
	assert (literals && "the wide-literal table is used after its release");
	auto it = literals->find (literal);
	if (it != literals->end ())
		return it->second;
	const char16* copy = widen (literal);
	literals->emplace (literal, copy);
	return copy;
}

char16 WideLiteralTable::getChar (char8 c)
{
	std::lock_guard<std::mutex> guard (gLiteralLock);
	assert (characters && "the wide-literal table is used after its release");
	auto it = characters->find (c);
	if (it != characters->end ())
		return it->second;
	char16 wide = static_cast<char16> (static_cast<int16> (static_cast<int8> (c)));
	characters->emplace (c, wide);
	return wide;
}

void WideLiteralTable::releaseAll ()
{
	WideLiteralTable* table = gLiteralTable;
	if (!table)
		return;
	std::lock_guard<std::mutex> guard (gLiteralLock);
	if (table->literals)
	{
		for (auto& entry : *table->literals)
			delete[] entry.second;
		delete table->literals;
		table->literals = nullptr;
	}
	delete table->characters;
	table->characters = nullptr;
}

char16* WideLiteralTable::widen (const char8* text)
{
	size_t n = 0;
	if (text)
		while (text[n])
			n++;
	// Saturate instead of wrapping, so that an impossible size fails the allocation.
	size_t units = n < std::numeric_limits<size_t>::max () / sizeof (char16) - 1 ? n + 1
	                                                                             : std::numeric_limits<size_t>::max ();
	char16* copy = new char16[units];
	for (size_t i = 0; i < n; i++)
		copy[i] = static_cast<char16> (static_cast<int16> (static_cast<int8> (text[i])));
	copy[n] = 0;
	return copy;
}
