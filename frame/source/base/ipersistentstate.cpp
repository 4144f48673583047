/*
 * Defines the interface ID of IPersistentState, set before any dynamic initialiser runs.
 */
#include "base/ipersistentstate.h"

constinit const FUID IPersistentState::iid (0xBA1A4637, 0x3C9F46D0, 0xA65DBA0E, 0xB85DA829);
