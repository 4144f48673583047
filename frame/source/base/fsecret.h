#pragma once
// Secrets (tokens, credentials) are wiped before their memory goes back to
// the heap.

#include <cstddef>

class String;

// Overwrites the bytes with zeros, stores that the compiler must keep.
void wipeMemory (void* data, size_t size);
// Overwrites the text's buffer with zeros and frees it; the text becomes empty.
void wipeText (String& text);
