#pragma once
// Atomic operations on 32-bit integers, usable from any thread on the same variable.

#include "base/ftypes.h"

int32 atomicIncrement (int32* variable);                    // answers the value before
int32 atomicDecrement (int32* variable);                    // answers the value before
int32 atomicExchangeAdd (int32* variable, int32 amount);    // answers the value before
int32 atomicAdd (int32* variable, int32 amount);            // answers the value after
bool atomicCompareAndSwap (int32* variable, int32 expected, int32 newValue);
