#pragma once
// The framework's 50 user-interface languages: each has a fixed number (its
// index), a two-letter code of the framework's own ("us", "jp", "bp"), the
// Windows primary language identifier that selects it and an English name.
// Constant data; safe from any thread.

#include "base/ftypes.h"

constexpr int32 kLanguageCount = 50;

// The index operations expect an index of 0 to 49; for any other they answer
// null, 0 or false.

const char8* getLanguageCode (int32 index);
// The first index whose code is exactly the text (case-sensitive); 0 ("us")
// when none is, for null and for the empty text too.
int32 findLanguageByCode (const char8* code);

// The English name, a wide text that lives as long as the process.
const char16* getLanguageName (int32 index);
// The first index whose English name is exactly the text; 0 when none is.
int32 findLanguageByName (const char16* name);

// The Windows primary language identifier.
uint16 getLanguageId (int32 index);
// The first index with that primary identifier, so "pt" for 22 and "hr" for
// 26, never "bp" or "sr"; 0 when none has it.
int32 findLanguageById (uint16 primaryId);

// Japanese, Chinese and Korean write with two-byte characters.
bool isDoubleByteLanguage (int32 index);
// Whether the byte starts a two-byte character of the language's encoding;
// always false for a single-byte language.
bool isLeadByte (int32 index, uint8 byte);
