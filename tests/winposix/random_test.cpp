#include <windows.h>
#include <bcrypt.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// Windows declares it in ntstatus.h, with the rest of the status codes.
#ifndef STATUS_SUCCESS
#define STATUS_SUCCESS static_cast<NTSTATUS> (0)
#endif

TEST (Random, FillsTheWholeBufferFromTheSystemGenerator)
{
	// A large request may come back from the kernel in parts.
	std::vector<UCHAR> buffer (1 << 20, 0);
	ASSERT_EQ (BCryptGenRandom (nullptr, buffer.data (), static_cast<ULONG> (buffer.size ()),
	                            BCRYPT_USE_SYSTEM_PREFERRED_RNG),
	           STATUS_SUCCESS);
	size_t zeros = 0;
	for (UCHAR byte : buffer)
		zeros += byte == 0;
	EXPECT_LT (zeros, buffer.size () / 128) << "about 1 in 256 bytes is 0";
	EXPECT_NE (memcmp (buffer.data (), buffer.data () + 512 * 1024, 64), 0);
}

TEST (Random, OnlyTheSystemPreferredGeneratorExists)
{
	UCHAR byte = 0;
	EXPECT_EQ (BCryptGenRandom (nullptr, &byte, 1, 0), STATUS_INVALID_HANDLE);
	int algorithm = 0;
	EXPECT_EQ (BCryptGenRandom (&algorithm, &byte, 1, BCRYPT_USE_SYSTEM_PREFERRED_RNG), STATUS_INVALID_HANDLE);
	EXPECT_EQ (BCryptGenRandom (nullptr, nullptr, 1, BCRYPT_USE_SYSTEM_PREFERRED_RNG), STATUS_INVALID_PARAMETER);
	EXPECT_EQ (BCryptGenRandom (nullptr, &byte, 0, BCRYPT_USE_SYSTEM_PREFERRED_RNG), STATUS_SUCCESS);
}
