// The program's load configuration (IMAGE_LOAD_CONFIG_DIRECTORY64, the layout
// of the PE format's documentation): GNU ld links the structure in but leaves
// the image's directory entry empty; scripts/pe-load-config sets it after the
// link. It is here for one field: the loader resolves the program's imports
// from the system folder only, never from the program's own (a downloads
// folder, where a DLL named as a system one may lie). A loader that does not
// read it (Wine's) gets the same limit before the static initialisers run,
// which already load DLLs (common controls, which loads the theme library).

#include "base/fdynlibrary.h"

#include <cstddef>
#include <cstdint>

namespace {

struct LoadConfiguration
{
	uint32_t size;
	uint32_t timeDateStamp;
	uint16_t majorVersion;
	uint16_t minorVersion;
	uint32_t globalFlagsClear;
	uint32_t globalFlagsSet;
	uint32_t criticalSectionDefaultTimeout;
	uint64_t deCommitFreeBlockThreshold;
	uint64_t deCommitTotalFreeThreshold;
	uint64_t lockPrefixTable;
	uint64_t maximumAllocationSize;
	uint64_t virtualMemoryThreshold;
	uint64_t processAffinityMask;
	uint32_t processHeapFlags;
	uint16_t csdVersion;
	uint16_t dependentLoadFlags;
	// From the edit list to the EH continuation count (no security cookie, no
	// control flow guard): all zero.
	uint64_t rest[25];
};

static_assert (offsetof (LoadConfiguration, dependentLoadFlags) == 78);
static_assert (sizeof (LoadConfiguration) == 280);

constexpr uint16_t kLoadLibrarySearchSystem32 = 0x0800;

} // namespace

// The name the loader's directory entry is set from (scripts/pe-load-config).
extern "C" [[gnu::used]] const LoadConfiguration _load_config_used {
	sizeof (LoadConfiguration), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kLoadLibrarySearchSystem32, {}};

// Before every C++ static initialiser (those have the default priority).
[[gnu::constructor (101)]] static void limitSearchBeforeStaticInitialisers ()
{
	limitLibrarySearch ();
}
