#pragma once
// The interface through which the test modules tell the tests what happened
// to them: the tests offer it through the host context.

#include "base/funknown.h"

class IModuleProbe: public FUnknown
{
public:
	// "context", "factory released", "exit".
	virtual void report (const char8* event) = 0;

	static constexpr uint8 iid[16] = {0x9c, 0x41, 0x0e, 0x7a, 0x23, 0x55, 0x4f, 0x1d,
	                                  0x86, 0xb0, 0x3a, 0x12, 0x6e, 0xd4, 0x08, 0xf5};
};
