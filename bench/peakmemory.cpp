// Replaces malloc and its family in the bench program (glibc lets a program
// define them) and counts the bytes held while a stretch is counted, by the
// usable size of each block, so that a block freed later counts what it held.

#include "peakmemory.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

#include <malloc.h>

// A sanitizer brings its own malloc.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BENCH_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define BENCH_SANITIZED 1
#endif
#endif

#ifdef BENCH_SANITIZED

bool bench::memory::start ()
{
	return false;
}

int64_t bench::memory::stop ()
{
	return -1;
}

int64_t bench::memory::heldNow ()
{
	return -1;
}

#else

namespace {

std::atomic<bool> counting {false};
// Whether start () began the stretch that stop () ends.
bool counted = false;
std::atomic<int64_t> held {0};
std::atomic<int64_t> highest {0};

void note (int64_t bytes)
{
	int64_t now = held.fetch_add (bytes, std::memory_order_relaxed) + bytes;
	int64_t top = highest.load (std::memory_order_relaxed);
	while (now > top && !highest.compare_exchange_weak (top, now, std::memory_order_relaxed))
	{
	}
}

int64_t sizeOf (void* block)
{
	return block ? static_cast<int64_t> (malloc_usable_size (block)) : 0;
}

} // namespace

extern "C" {

// The C library's own allocator, exported under these names.
void* __libc_malloc (size_t size);
void __libc_free (void* block);
void* __libc_calloc (size_t count, size_t size);
void* __libc_realloc (void* block, size_t size);
void* __libc_memalign (size_t alignment, size_t size);
void* __libc_valloc (size_t size);
void* __libc_pvalloc (size_t size);

void* malloc (size_t size)
{
	void* block = __libc_malloc (size);
	if (counting.load (std::memory_order_relaxed))
		note (sizeOf (block));
	return block;
}

void free (void* block)
{
	if (block && counting.load (std::memory_order_relaxed))
		note (-sizeOf (block));
	__libc_free (block);
}

void* calloc (size_t count, size_t size)
{
	void* block = __libc_calloc (count, size);
	if (counting.load (std::memory_order_relaxed))
		note (sizeOf (block));
	return block;
}

void* realloc (void* block, size_t size)
{
	bool on = counting.load (std::memory_order_relaxed);
	int64_t before = on ? sizeOf (block) : 0;
	void* moved = __libc_realloc (block, size);
	// A failed realloc keeps the old block; a null result of size 0 freed it.
	if (on && (moved || size == 0))
		note (sizeOf (moved) - before);
	return moved;
}

void* reallocarray (void* block, size_t count, size_t size)
{
	size_t bytes;
	if (__builtin_mul_overflow (count, size, &bytes))
	{
		errno = ENOMEM;
		return nullptr;
	}
	return realloc (block, bytes);
}

void* memalign (size_t alignment, size_t size)
{
	void* block = __libc_memalign (alignment, size);
	if (counting.load (std::memory_order_relaxed))
		note (sizeOf (block));
	return block;
}

void* aligned_alloc (size_t alignment, size_t size)
{
	return memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
	if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
		return EINVAL;
	void* block = memalign (alignment, size);
	if (!block)
		return ENOMEM;
	*result = block;
	return 0;
}

void* valloc (size_t size)
{
	void* block = __libc_valloc (size);
	if (counting.load (std::memory_order_relaxed))
		note (sizeOf (block));
	return block;
}

void* pvalloc (size_t size)
{
	void* block = __libc_pvalloc (size);
	if (counting.load (std::memory_order_relaxed))
		note (sizeOf (block));
	return block;
}

} // extern "C"

bool bench::memory::start ()
{
	counting.store (false);
	// bench/profile counts the loop's instructions, which the count would add to.
	static const bool wanted = !std::getenv ("BENCH_NO_MEMORY_COUNT");
	if (!wanted)
		return false;
	// A block through the program's malloc must be seen, else the count
	// would read 0 for a program linked without these.
	static const bool seen = [] {
		void* (*volatile allocate) (size_t) = malloc;
		void (*volatile release) (void*) = free;
		counting.store (true);
		void* probe = allocate (64);
		counting.store (false);
		bool counts = highest.load () >= 64;
		release (probe);
		return counts;
	}();
	held.store (0);
	highest.store (0);
	counted = seen;
	counting.store (seen);
	return seen;
}

int64_t bench::memory::stop ()
{
	counting.store (false);
	if (!counted)
		return -1;
	counted = false;
	return highest.load ();
}

int64_t bench::memory::heldNow ()
{
	return counted ? held.load () : -1;
}

#endif
