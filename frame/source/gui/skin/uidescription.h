#pragma once
// UIDescription: one view description held in memory. So far only its
// process-wide options word and the translation of description texts; the
// element tree, its sections and the lookups come with the reader.

#include "base/ftypes.h"

class UIDescription
{
public:
	// Bits of the options word.
	enum Options : uint32
	{
		kResetScheme = 0x01,     // reset the default scheme before a top-level file is read
		kKeepComments = 0x02,    // the reader turns comments into comment elements
		kFollowIncludes = 0x04,  // the builder also loads the includes a description names
		kSortedSections = 0x08,  // templates and resources stay in name order for bisection
		kTranslate = 0x10        // translate passes texts through the translation table
	};

	static constexpr uint32 kDefaultOptions = 0x1D;

	// Process-wide, GUI thread only.
	static uint32 options;

	// Null for null. Otherwise the text widened into one process-wide buffer
	// and, with kTranslate set, looked up in the translation table (which
	// answers the text itself when it has no translation). Valid until the
	// next call; not for two threads at once.
	static const char16* translate (const char8* text);
};
