#pragma once
// WideLiteralTable: UTF-16 copies of the code's narrow (ASCII) literals, made once
// per literal and kept for the life of the process.
// The key is the literal's address, not its text: two equal literals at
// different addresses get two copies. Keys must be constant literals that live
// as long as the process. Safe to use from any thread and from static
// initialisers; nothing may use it after the exit-time release.

#include "base/ftypes.h"

class WideLiteralTable
{
public:
	// The process-wide table, created on first use.
	static WideLiteralTable& instance ();

	// The wide copy of the literal, created on the first request for its address.
	const char16* getString (const char8* literal);
	// The character sign-extended to 16 bits (0x80 gives 0xFF80).
	char16 getChar (char8 c);

	// Frees every copy and both maps; registered to run at process exit.
	static void releaseAll ();

	// A new heap copy (delete[]) of the text, each byte sign-extended to 16 bits.
	static char16* widen (const char8* text);

private:
	WideLiteralTable ();

	struct LiteralMap;    // literal address -> its wide copy
	struct CharacterMap;  // narrow character -> wide character

	LiteralMap* literals;
	CharacterMap* characters;
};
