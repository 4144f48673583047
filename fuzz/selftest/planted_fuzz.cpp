// A target that crashes on one input, for scripts/fuzz-selftest: a run of
// scripts/fuzz on it must fail and name the reproducer.

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	if (size == 4 && std::memcmp (data, "boom", 4) == 0)
	{
		volatile int* nowhere = nullptr;
		*nowhere = 1;
	}
	return 0;
}
