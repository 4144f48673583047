#pragma once
// The one conversion between the code's UTF-16 texts (char16) and the wide
// characters of the Win32 calls (WCHAR): a 16-bit wchar_t on Windows, char16_t
// itself on the stand-in. Used at the call, so the code keeps its texts in char16.

#include "base/ftypes.h"

#ifdef _WIN32
static_assert (sizeof (wchar_t) == sizeof (char16), "WCHAR is a UTF-16 unit on Windows");

inline wchar_t* asWCHAR (char16* text) { return reinterpret_cast<wchar_t*> (text); }
inline const wchar_t* asWCHAR (const char16* text) { return reinterpret_cast<const wchar_t*> (text); }
inline char16* asChar16 (wchar_t* text) { return reinterpret_cast<char16*> (text); }
inline const char16* asChar16 (const wchar_t* text) { return reinterpret_cast<const char16*> (text); }
#else
inline char16* asWCHAR (char16* text) { return text; }
inline const char16* asWCHAR (const char16* text) { return text; }
inline char16* asChar16 (char16* text) { return text; }
inline const char16* asChar16 (const char16* text) { return text; }
#endif
