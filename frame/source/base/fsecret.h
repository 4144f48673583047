#pragma once
// Secrets (tokens, credentials) are wiped before their memory goes back to
// the heap.

#include <cstddef>

class String;

// Overwrites the bytes with zeros, stores that the compiler must keep.
void wipeMemory (void* data, size_t size);
// Overwrites a block of the runtime heap with zeros, all the bytes the heap
// gave it; answers how many. Null wipes nothing.
size_t wipeHeapBlock (void* block);
// Wipes a runtime-heap block whole and frees it. Null does nothing.
void freeSecretBlock (void* block);
// Overwrites the text's whole block with zeros and frees it; the text
// becomes empty.
void wipeText (String& text);

// Only tests call it: the watcher sees every block freeSecretBlock gives
// back, after its wipe and before the heap has it again. Null stops it.
using SecretBlockWatcher = void (*) (const void* block, size_t size);
void watchFreedSecretBlocks (SecretBlockWatcher watcher);
