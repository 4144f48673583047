#pragma once
// The process's own memory and loaded images, as the exception services and
// image help look at them. Everything here may run in a signal handler: no
// heap, no stdio. Image look-ups take the dynamic loader's lock.

#include <climits>
#include <cstddef>
#include <cstdint>

#include <link.h>

namespace winposix {

struct LoadedImage
{
	uintptr_t base = 0;  // the first page of the lowest loadable segment
	uintptr_t bias = 0;  // what the segments' addresses are relative to
	const ElfW (Phdr)* segments = nullptr;
	int segmentCount = 0;
	bool program = false;      // the program itself, not a library
	char path[PATH_MAX] = {};  // host path; the program's own through /proc/self/exe

	// Whether a loadable segment holds the address.
	bool holds (uintptr_t address) const;
};

// The image with a loadable segment that holds address; false when none.
bool findImageHolding (uintptr_t address, LoadedImage& image);
// The image loaded at base; false when none is.
bool findImageAt (uintptr_t base, LoadedImage& image);

// One line of /proc/self/maps.
struct Mapping
{
	uintptr_t start = 0;
	uintptr_t end = 0;
	bool read = false;
	bool write = false;
	bool execute = false;
	bool shared = false;
	bool file = false;  // a file is mapped there (not [heap], [stack] or anonymous memory)
};

// The mapping that holds address, or false with next set to the start of the
// next mapping above it (0 when there is none).
bool findMapping (uintptr_t address, Mapping& mapping, uintptr_t& next);

// Whether every byte of the range lies in mappings that allow reading (or,
// with write, writing). False for an empty or wrapping range.
bool memoryAccessible (uintptr_t address, size_t size, bool write = false);

// Copies size bytes from address when memoryAccessible says they can be read.
bool readMemory (uintptr_t address, void* buffer, size_t size);

} // namespace winposix
