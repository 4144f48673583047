#pragma once
// Fixed-width types, text units and result codes shared by the whole framework.

#include <cstddef>
#include <cstdint>

using int8 = int8_t;
using uint8 = uint8_t;
using int16 = int16_t;
using uint16 = uint16_t;
using int32 = int32_t;
using uint32 = uint32_t;
using int64 = int64_t;
using uint64 = uint64_t;

// Narrow text is 8-bit in a Windows code page; wide text is UTF-16.
using char8 = char;
using char16 = char16_t;

// COM-style result code of the interfaces.
using tresult = int32;

enum : tresult {
	kResultOk = 0,           // success
	kResultFalse = 1,        // the false result: nothing done, nothing found
	kNoInterface = static_cast<tresult> (0x80004002),
	kInvalidArgument = static_cast<tresult> (0x80070057),
	kResultFailed = static_cast<tresult> (0x80004005),
	kNotImplemented = static_cast<tresult> (0x80004001),
};

// Run-time class identifier: a zero-terminated class name. Two class IDs are
// equal when their texts are equal byte for byte; addresses are never compared.
using FClassName = const char8*;
