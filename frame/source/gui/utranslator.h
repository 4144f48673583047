#pragma once
// Translated texts: a static user-interface text named by its English wording
// and translated once, on first use.

#include "base/ftypes.h"

// A plain record in static storage. Nothing it points to is ever freed: the
// key is the process-wide wide copy of the literal, the translation is the
// key itself, the shared empty text or a text that lives as long as the
// process. No lock: two threads filling it at once store the same pointer.
struct FTranslatedString
{
	// The key becomes the wide copy of the literal, which must live for the
	// whole run; the translation stays null until the first request.
	explicit FTranslatedString (const char8* literal);

	const char16* key;
	const char16* translation;

	// The translation, looked up on the first call and kept. Without a
	// translation table the key is its own translation. A null or empty result
	// gives the shared empty text.
	const char16* get ();
};
