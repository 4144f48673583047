/*
 * Builds the 32-bit atomics on the Windows Interlocked calls, which act as full memory barriers.
 */
#include "base/fatomic.h"

#include <windows.h>

static_assert (sizeof (LONG) == sizeof (int32));

static LONG volatile* asLong (int32* variable)
{
	return reinterpret_cast<LONG volatile*> (variable);
}

int32 atomicIncrement (int32* variable)
{
	return InterlockedExchangeAdd (asLong (variable), 1);
}

int32 atomicDecrement (int32* variable)
{
	return InterlockedExchangeAdd (asLong (variable), -1);
}

int32 atomicExchangeAdd (int32* variable, int32 amount)
{
	return InterlockedExchangeAdd (asLong (variable), amount);
}

int32 atomicAdd (int32* variable, int32 amount)
{
	// The call answers the old value, say 5; adding amount 3 again gives the stored 8.
	return InterlockedExchangeAdd (asLong (variable), amount) + amount;
}

bool atomicCompareAndSwap (int32* variable, int32 expected, int32 newValue)
{
	// The call answers the value it found, which equals expected only when the swap happened.
	return InterlockedCompareExchange (asLong (variable), newValue, expected) == expected;
}
