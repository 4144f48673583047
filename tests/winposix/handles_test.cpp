/*
 * Small checks of handle errors, GUID creation and interlocked arithmetic, each independent of the
 * others.
 */
#include <windows.h>

#include <gtest/gtest.h>

TEST (CloseHandle, UnknownHandleFailsWithInvalidHandle)
{
	SetLastError (0);
	EXPECT_FALSE (CloseHandle (reinterpret_cast<HANDLE> (0x12345)));
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_HANDLE));
}

TEST (CoCreateGuid, MakesRandomVersionFourGuids)
{
	GUID a, b;
	ASSERT_EQ (CoCreateGuid (&a), S_OK);
	ASSERT_EQ (CoCreateGuid (&b), S_OK);
	EXPECT_NE (0, memcmp (&a, &b, sizeof (GUID)));
	// The top four bits of Data3 hold the GUID version.
	EXPECT_EQ (a.Data3 >> 12, 4);
	EXPECT_EQ (CoCreateGuid (nullptr), E_INVALIDARG);
}

TEST (Interlocked, CompareExchangeAnswersTheInitialValue)
{
	LONG v = 5;
	// 5 differs from the comparand 4, so nothing is stored; the old value comes back either way.
	EXPECT_EQ (InterlockedCompareExchange (&v, 9, 4), 5);
	EXPECT_EQ (v, 5);
	EXPECT_EQ (InterlockedCompareExchange (&v, 9, 5), 5);
	EXPECT_EQ (v, 9);
	EXPECT_EQ (InterlockedIncrement (&v), 10);
	EXPECT_EQ (InterlockedExchange (&v, 1), 10);
}
