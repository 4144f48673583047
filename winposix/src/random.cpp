// BCryptGenRandom on the kernel's random source (getrandom).

#include "windows.h"
#include "bcrypt.h"

#include <cerrno>

#include <sys/random.h>

NTSTATUS BCryptGenRandom (BCRYPT_ALG_HANDLE algorithm, PUCHAR buffer, ULONG count, ULONG flags)
{
	if (algorithm || !(flags & BCRYPT_USE_SYSTEM_PREFERRED_RNG))
		return STATUS_INVALID_HANDLE;
	if (!buffer && count > 0)
		return STATUS_INVALID_PARAMETER;
	ULONG filled = 0;
	while (filled < count)
	{
		// Blocks only until the kernel's pool is first seeded; large requests
		// may come back short or be interrupted, so keep asking.
		ssize_t got = getrandom (buffer + filled, count - filled, 0);
		if (got < 0)
		{
			if (errno == EINTR)
				continue;
			return STATUS_UNSUCCESSFUL;
		}
		filled += static_cast<ULONG> (got);
	}
	return STATUS_SUCCESS;
}
