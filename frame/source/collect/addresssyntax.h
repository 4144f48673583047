#pragma once
// Coarse shape checks of web and e-mail addresses, for code that decides
// whether a text is a link before it shows or opens it.

#include "base/ftypes.h"

// A scheme before the first ':', something more than two characters after
// the first '/', and a non-empty part after the last '.' of that rest. No
// grammar of addresses is checked and any scheme passes. False for null and
// for the empty text.
bool isUrlAddress (const char16* text);
// Something before the first '@', and after it a domain whose part after its
// last '.' is not empty. False for null and for the empty text.
bool isEmailAddress (const char16* text);
