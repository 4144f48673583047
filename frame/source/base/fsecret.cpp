#include "base/fsecret.h"

#include "base/fstring.h"

#include <atomic>
#include <cstdlib>

#include <malloc.h>

namespace {

std::atomic<SecretBlockWatcher> freedBlockWatcher {nullptr};

} // namespace

void wipeMemory (void* data, size_t size)
{
	volatile unsigned char* bytes = static_cast<volatile unsigned char*> (data);
	for (size_t i = 0; i < size; i++)
		bytes[i] = 0;
}

size_t wipeHeapBlock (void* block)
{
	if (!block)
		return 0;
	// A text keeps spare room behind its terminator, where a longer text it
	// once held may still be: the whole block goes.
#ifdef _WIN32
	size_t size = _msize (block);
#else
	size_t size = malloc_usable_size (block);
#endif
	wipeMemory (block, size);
	return size;
}

void freeSecretBlock (void* block)
{
	if (!block)
		return;
	size_t size = wipeHeapBlock (block);
	if (SecretBlockWatcher watcher = freedBlockWatcher.load ())
		watcher (block, size);
	free (block);
}

void wipeText (String& text)
{
	freeSecretBlock (text.detachBuffer ());
}

void watchFreedSecretBlocks (SecretBlockWatcher watcher)
{
	freedBlockWatcher.store (watcher);
}
