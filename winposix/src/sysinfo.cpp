// System information on sysconf, with the processor count tests can set.

#include "sysinfo.h"

#include "windows.h"
#include "winposix/testing.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include <unistd.h>

namespace {

std::atomic<int> testCount {0};  // 0: the machine's own
// While this is false testMask is ignored, so a test can set a mask of 0 and still be told apart
// from no mask at all.
std::atomic<bool> testMaskSet {false};
std::atomic<DWORD_PTR> testMask {0};

} // namespace

namespace winposix {

// The result stays within 1 to 64: a test's count is clamped when it is stored, and a sysconf
// failure (-1) is raised to 1 here.
DWORD processorCount ()
{
	if (int count = testCount.load (std::memory_order_acquire); count > 0)
		return DWORD (count);
	// Processors past 64 lie in other processor groups, which the count leaves out.
	return DWORD (std::clamp (sysconf (_SC_NPROCESSORS_ONLN), 1L, 64L));
}

bool testProcessMask (DWORD_PTR& mask)
{
	if (!testMaskSet.load (std::memory_order_acquire))
		return false;
	mask = testMask.load (std::memory_order_acquire);
	return true;
}

} // namespace winposix

void GetSystemInfo (LPSYSTEM_INFO info)
{
	if (!info)
		return;
	*info = SYSTEM_INFO {};
	DWORD processors = winposix::processorCount ();
	long pageSize = sysconf (_SC_PAGESIZE);
	info->dwPageSize = DWORD (pageSize > 0 ? pageSize : 4096);
	info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID> (uintptr_t (0x10000));
	info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID> (uintptr_t (0x7FFFFFFEFFFF));
	// Sets one bit per processor, so 4 processors give (1 << 4) - 1 = 0xF. 64 needs its own case,
	// because shifting a 64-bit value by 64 is undefined.
	info->dwActiveProcessorMask = processors >= 64 ? ~DWORD_PTR (0) : (DWORD_PTR (1) << processors) - 1;
	info->dwNumberOfProcessors = processors;
	info->dwAllocationGranularity = 65536;
}

namespace winposix::testing {

void setProcessorCount (int count)
{
	// Zero or less brings back the machine's own count; 100 is stored as 64.
	testCount.store (std::clamp (count, 0, 64), std::memory_order_release);
}

void setProcessAffinity (ULONG_PTR processMask)
{
	// The mask goes in before the flag: a reader that sees the flag set with acquire then also
	// sees this mask.
	testMask.store (processMask, std::memory_order_release);
	testMaskSet.store (true, std::memory_order_release);
}

void useRealProcessAffinity ()
{
	testMaskSet.store (false, std::memory_order_release);
}

} // namespace winposix::testing

// ---- System version ----
namespace {

struct VersionSetting
{
	DWORD platform = VER_PLATFORM_WIN32_NT;
	DWORD major = 6;
	DWORD minor = 2;
	DWORD build = 9200;
};

// Guards all four fields together, so a reader can't get the major number of one setting with the
// build of another.
std::mutex versionLock;
VersionSetting versionSetting;

} // namespace

BOOL GetVersionExW (LPOSVERSIONINFOW info)
{
	// The caller must fill in the size beforehand; any other size fails and leaves the structure
	// untouched.
	if (!info || info->dwOSVersionInfoSize != sizeof (OSVERSIONINFOW))
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	std::lock_guard<std::mutex> guard (versionLock);
	info->dwMajorVersion = versionSetting.major;
	info->dwMinorVersion = versionSetting.minor;
	info->dwBuildNumber = versionSetting.build;
	info->dwPlatformId = versionSetting.platform;
	info->szCSDVersion[0] = 0;
	return TRUE;
}

namespace winposix::testing {

void setSystemVersion (DWORD platform, DWORD major, DWORD minor, DWORD build)
{
	std::lock_guard<std::mutex> guard (versionLock);
	// Platform 0 restores the defaults of VersionSetting and ignores the other three arguments.
	versionSetting = platform == 0 ? VersionSetting {} : VersionSetting {platform, major, minor, build};
}

} // namespace winposix::testing
// ---- End of system version ----
