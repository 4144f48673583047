#pragma once
// The process-wide translation table kept aside and put back, so that a test
// may load a language and leave English texts for the tests after it.
#include "base/ftypes.h"

class TranslationTableSaved
{
public:
	// Copies the table's translations, languages and switches as they stand.
	TranslationTableSaved ();
	// Puts the copies back in place of whatever the table holds now.
	~TranslationTableSaved ();
	TranslationTableSaved (const TranslationTableSaved&) = delete;
	TranslationTableSaved& operator= (const TranslationTableSaved&) = delete;

private:
	void* state;
};
