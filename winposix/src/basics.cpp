// Last error, interlocked operations, GUID creation and debugger output.

#include "windows.h"
#include "winposix/testing.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include <sys/random.h>

namespace {
thread_local DWORD lastError = 0;

std::mutex debugLock;
std::string& debugText ()
{
	static std::string* text = new std::string;
	return *text;
}

// The Win32 interlocked functions operate on plain LONGs; std::atomic_ref gives
// the same processor instructions.
std::atomic_ref<LONG> atom (LONG volatile* target)
{
	return std::atomic_ref<LONG> (*const_cast<LONG*> (target));
}
} // namespace

DWORD GetLastError () { return lastError; }
void SetLastError (DWORD error) { lastError = error; }

LONG InterlockedIncrement (LONG volatile* target) { return atom (target).fetch_add (1) + 1; }
LONG InterlockedDecrement (LONG volatile* target) { return atom (target).fetch_sub (1) - 1; }
LONG InterlockedExchange (LONG volatile* target, LONG value) { return atom (target).exchange (value); }
LONG InterlockedExchangeAdd (LONG volatile* target, LONG value) { return atom (target).fetch_add (value); }

LONG InterlockedCompareExchange (LONG volatile* target, LONG exchange, LONG comparand)
{
	LONG expected = comparand;
	atom (target).compare_exchange_strong (expected, exchange);
	return expected;  // the initial value, whether or not it was replaced
}

HRESULT CoCreateGuid (GUID* guid)
{
	if (!guid)
		return E_INVALIDARG;
	uint8_t bytes[16];
	size_t got = 0;
	while (got < sizeof (bytes))
	{
		ssize_t n = getrandom (bytes + got, sizeof (bytes) - got, 0);
		if (n <= 0)
			return E_FAIL;
		got += static_cast<size_t> (n);
	}
	// A version 4 GUID: random, with the version and variant bits set.
	bytes[7] = static_cast<uint8_t> ((bytes[7] & 0x0F) | 0x40);
	bytes[8] = static_cast<uint8_t> ((bytes[8] & 0x3F) | 0x80);
	guid->Data1 = static_cast<uint32_t> (bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t> (bytes[3]) << 24);
	guid->Data2 = static_cast<uint16_t> (bytes[4] | bytes[5] << 8);
	guid->Data3 = static_cast<uint16_t> (bytes[6] | bytes[7] << 8);
	for (int i = 0; i < 8; i++)
		guid->Data4[i] = bytes[8 + i];
	return S_OK;
}

void OutputDebugStringA (LPCSTR text)
{
	if (!text)
		return;
	std::lock_guard<std::mutex> guard (debugLock);
	debugText () += text;
	if (getenv ("WINPOSIX_DEBUG_OUTPUT"))
		fputs (text, stderr);
}

void OutputDebugStringW (LPCWSTR text)
{
	if (!text)
		return;
	// Debug text is ASCII in practice; other units become '?'.
	std::string narrow;
	for (; *text; ++text)
		narrow += *text < 0x80 ? static_cast<char> (*text) : '?';
	OutputDebugStringA (narrow.c_str ());
}

namespace winposix::testing {

const char* debugOutput ()
{
	std::lock_guard<std::mutex> guard (debugLock);
	static thread_local std::string copy;
	copy = debugText ();
	return copy.c_str ();
}

void clearDebugOutput ()
{
	std::lock_guard<std::mutex> guard (debugLock);
	debugText ().clear ();
}

} // namespace winposix::testing
