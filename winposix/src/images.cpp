// The process's memory map and its loaded images, read without the heap so
// that a signal handler may ask.

#include "images.h"

#include "windows.h"

#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace winposix {

namespace {

// Answers what lies at an address in this process, from two sources: the dynamic loader's image
// list, walked by findImage and visitImage, and /proc/self/maps, parsed line by line by
// forEachMapping. findMapping and memoryAccessible are visitors over the map and rely on its lines
// coming in ascending address order. readMemory copies only after memoryAccessible agrees, and
// VirtualQuery joins both sources into one region description. Buffers live on the stack, and the
// map is read anew on each request, so an answer holds only until the mappings change.
uintptr_t pageSize ()
{
	static const uintptr_t size = static_cast<uintptr_t> (sysconf (_SC_PAGESIZE));
	return size;
}

// UINTPTR_MAX means that the image has no loadable segment; visitImage passes over such an image.
uintptr_t lowestSegment (const dl_phdr_info* info)
{
	uintptr_t lowest = UINTPTR_MAX;
	for (int i = 0; i < info->dlpi_phnum; i++)
		if (info->dlpi_phdr[i].p_type == PT_LOAD && info->dlpi_phdr[i].p_vaddr < lowest)
			lowest = info->dlpi_phdr[i].p_vaddr;
	return lowest;
}

// Carries the request and the place for the answer through dl_iterate_phdr's single data pointer.
struct Search
{
	uintptr_t address;
	// True to match an image's first page exactly, false to match any address within its loadable
	// segments.
	bool byBase;
	LoadedImage* image;
	bool found;
};

int visitImage (dl_phdr_info* info, size_t, void* data)
{
	auto* search = static_cast<Search*> (data);
	uintptr_t lowest = lowestSegment (info);
	if (lowest == UINTPTR_MAX)
		return 0;
	LoadedImage candidate;
	candidate.bias = info->dlpi_addr;
	// The load bias plus the lowest address, rounded down to a page: 0x7f0000000000 plus 0x1234
	// gives 0x7f0000001000 with 4096-byte pages.
	candidate.base = (info->dlpi_addr + lowest) & ~(pageSize () - 1);
	candidate.segments = info->dlpi_phdr;
	candidate.segmentCount = info->dlpi_phnum;
	bool match = search->byBase ? candidate.base == search->address : candidate.holds (search->address);
	if (!match)
		return 0;

	LoadedImage& image = *search->image;
	// The fields are copied one by one, which spares copying the candidate's PATH_MAX path array.
	image.base = candidate.base;
	image.bias = candidate.bias;
	image.segments = candidate.segments;
	image.segmentCount = candidate.segmentCount;
	image.path[0] = 0;
	// The program itself comes without a name.
	image.program = !info->dlpi_name || !info->dlpi_name[0];
	if (!image.program)
	{
		strncpy (image.path, info->dlpi_name, sizeof (image.path) - 1);
		// strncpy writes no terminator when the name fills the space.
		image.path[sizeof (image.path) - 1] = 0;
	}
	else
	{
		// readlink does not terminate its result, and it answers -1 on failure, which leaves an
		// empty path.
		ssize_t n = readlink ("/proc/self/exe", image.path, sizeof (image.path) - 1);
		image.path[n > 0 ? n : 0] = 0;
	}
	search->found = true;
	// A nonzero answer stops dl_iterate_phdr at this image.
	return 1;
}

// When nothing matches, image is left as the caller passed it.
bool findImage (uintptr_t address, bool byBase, LoadedImage& image)
{
	Search search {address, byBase, &image, false};
	dl_iterate_phdr (&visitImage, &search);
	return search.found;
}

// Moves p to the first character that is not a digit or a lower-case a to f, the form the map
// uses. Without any digits the value is 0 and p stays put, so the separator check in parseMapping
// decides.
uintptr_t parseHex (const char*& p)
{
	uintptr_t value = 0;
	for (;; p++)
	{
		char c = *p;
		if (c >= '0' && c <= '9')
			value = value * 16 + static_cast<uintptr_t> (c - '0');
		else if (c >= 'a' && c <= 'f')
			value = value * 16 + static_cast<uintptr_t> (c - 'a' + 10);
		else
			return value;
	}
}

void skipField (const char*& p)
{
	while (*p == ' ')
		p++;
	while (*p && *p != ' ')
		p++;
	while (*p == ' ')
		p++;
}

// "7f00-7f10 r-xp 00000000 08:01 1234   /usr/lib/libc.so.6"
bool parseMapping (const char* line, Mapping& m)
{
	const char* p = line;
	m.start = parseHex (p);
	if (*p++ != '-')
		return false;
	m.end = parseHex (p);
	// The length check guarantees that the four permission characters read next are there.
	if (*p++ != ' ' || strlen (p) < 4)
		return false;
	m.read = p[0] == 'r';
	m.write = p[1] == 'w';
	m.execute = p[2] == 'x';
	m.shared = p[3] == 's';
	p += 4;
	skipField (p);  // permissions' end
	skipField (p);  // offset
	skipField (p);  // device
	while (*p && *p != ' ')
		p++;        // inode
	while (*p == ' ')
		p++;
	m.file = *p == '/';
	return true;
}

// Reads /proc/self/maps line by line; visit answers false to stop. Lines
// longer than the line buffer are cut: only their start matters.
template <class Visit>
bool forEachMapping (Visit visit)
{
	int fd = open ("/proc/self/maps", O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return false;
	char block[4096];
	char line[256];
	// Kept across reads, so a line split between two blocks is put together again.
	size_t lineLength = 0;
	bool more = true;
	bool ok = true;
	while (more)
	{
		ssize_t n = read (fd, block, sizeof (block));
		if (n < 0)
		{
			ok = false;
			break;
		}
		if (n == 0)
			break;
		for (ssize_t i = 0; i < n && more; i++)
		{
			if (block[i] != '\n')
			{
				// One byte stays free for the terminator; characters past the 255th are dropped
				// while the line's end is still awaited.
				if (lineLength < sizeof (line) - 1)
					line[lineLength++] = block[i];
				continue;
			}
			line[lineLength] = 0;
			lineLength = 0;
			// A fresh record for each line, so nothing carries over from the one before. Lines
			// that do not parse are passed over.
			Mapping m;
			if (parseMapping (line, m))
				more = visit (m);
		}
	}
	close (fd);
	return ok;
}

} // namespace

bool LoadedImage::holds (uintptr_t address) const
{
	for (int i = 0; i < segmentCount; i++)
	{
		const ElfW (Phdr)& s = segments[i];
		// Subtracting start from the address, rather than adding the size to start, keeps the
		// comparison from overflowing. The memory size counts, so zero-filled data belongs to the
		// segment.
		uintptr_t start = bias + s.p_vaddr;
		if (s.p_type == PT_LOAD && address >= start && address - start < s.p_memsz)
			return true;
	}
	return false;
}

bool findImageHolding (uintptr_t address, LoadedImage& image) { return findImage (address, false, image); }

bool findImageAt (uintptr_t base, LoadedImage& image) { return findImage (base, true, image); }

// With mappings 0x1000-0x2000 and 0x5000-0x6000, address 0x3000 is in neither: the answer is false
// with next 0x5000. A map that can't be opened reads as no mapping, with next 0.
bool findMapping (uintptr_t address, Mapping& mapping, uintptr_t& next)
{
	bool found = false;
	next = 0;
	forEachMapping ([&] (const Mapping& m) {
		if (address < m.start)
		{
			next = m.start;
			return false;
		}
		if (address < m.end)
		{
			mapping = m;
			found = true;
			return false;
		}
		return true;
	});
	return found;
}

bool memoryAccessible (uintptr_t address, size_t size, bool write)
{
	// A range whose end wraps to exactly 0, one that touches the last address, is refused too.
	if (size == 0 || address + size < address)
		return false;
	// The first byte not yet covered. For 0x1800 with size 0x1000 and readable mappings
	// 0x1000-0x2000 and 0x2000-0x3000, it moves to 0x2000 and then 0x3000, past the end at 0x2800.
	uintptr_t cursor = address;
	uintptr_t end = address + size;
	forEachMapping ([&] (const Mapping& m) {
		if (m.end <= cursor)
			return true;
		// A gap before the mapping, or one that may not be touched, ends the range.
		if (m.start > cursor || !(write ? m.write : m.read))
			return false;
		cursor = m.end;
		return cursor < end;
	});
	return cursor >= end;
}

// Whatever the sanitizers think of the bytes (a stack's red zones, say), they
// are readable: a crash report looks at memory it does not own.
__attribute__ ((no_sanitize_address)) bool readMemory (uintptr_t address, void* buffer, size_t size)
{
	if (!memoryAccessible (address, size))
		return false;
	// Reading through volatile keeps the loop a plain byte copy; a memcpy call in its place could
	// go through the sanitizer's checked version.
	auto* from = reinterpret_cast<const volatile unsigned char*> (address);
	auto* to = static_cast<unsigned char*> (buffer);
	for (size_t i = 0; i < size; i++)
		to[i] = from[i];
	return true;
}

} // namespace winposix

using namespace winposix;

SIZE_T VirtualQuery (LPCVOID address, PMEMORY_BASIC_INFORMATION buffer, SIZE_T length)
{
	if (!buffer || length < sizeof (MEMORY_BASIC_INFORMATION))
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return 0;
	}
	auto at = reinterpret_cast<uintptr_t> (address);
	// The region described begins at the page that holds the address, not at the start of the
	// mapping.
	uintptr_t page = at & ~(pageSize () - 1);
	MEMORY_BASIC_INFORMATION info {};
	info.BaseAddress = reinterpret_cast<PVOID> (page);
	Mapping m;
	uintptr_t next = 0;
	if (!findMapping (at, m, next))
	{
		// A gap: free up to the next mapping (or the end of the address space).
		info.State = MEM_FREE;
		info.Protect = PAGE_NOACCESS;
		info.RegionSize = (next ? next : UINTPTR_MAX - page + 1) - page;
		*buffer = info;
		return sizeof (info);
	}
	static const DWORD kProtection[2][2][2] = {
		// [execute][write][read]
		{{PAGE_NOACCESS, PAGE_READONLY}, {PAGE_READWRITE, PAGE_READWRITE}},
		{{PAGE_EXECUTE, PAGE_EXECUTE_READ}, {PAGE_EXECUTE_READWRITE, PAGE_EXECUTE_READWRITE}},
	};
	info.State = MEM_COMMIT;
	// Readable and executable memory picks [1][0][1], PAGE_EXECUTE_READ. Writable memory without
	// read permission is reported as readable, as Windows has no write-only protection.
	info.Protect = kProtection[m.execute][m.write][m.read];
	info.AllocationProtect = info.Protect;
	// In a mapping 0x1000-0x5000, address 0x2345 gives base 0x2000 and size 0x3000.
	info.RegionSize = m.end - page;
	LoadedImage image;
	if (findImageHolding (at, image))
	{
		info.Type = MEM_IMAGE;
		// All segments of an image share this base, the value that ImageNtHeader and findImageAt
		// accept.
		info.AllocationBase = reinterpret_cast<PVOID> (image.base);
	}
	else
	{
		info.Type = m.file ? MEM_MAPPED : MEM_PRIVATE;
		info.AllocationBase = reinterpret_cast<PVOID> (m.start);
	}
	*buffer = info;
	return sizeof (info);
}
