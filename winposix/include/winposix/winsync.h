#pragma once
// Interlocked operations (threads and synchronisation objects join later).

#include "winposix/wintypes.h"

WINPOSIX_API LONG InterlockedIncrement (LONG volatile* target);
WINPOSIX_API LONG InterlockedDecrement (LONG volatile* target);
WINPOSIX_API LONG InterlockedExchange (LONG volatile* target, LONG value);
WINPOSIX_API LONG InterlockedExchangeAdd (LONG volatile* target, LONG value);
WINPOSIX_API LONG InterlockedCompareExchange (LONG volatile* target, LONG exchange, LONG comparand);
