// Resources of the program: entered by the build, found by type and name.

#include <windows.h>
#include <winposix/addresource.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

const char testBytes[] = "resource bytes";
[[maybe_unused]] const bool entered =
	winposixAddResource (RT_RCDATA, u"Test.Data", testBytes, sizeof (testBytes) - 1)
	&& winposixAddResource (MAKEINTRESOURCEW (7), MAKEINTRESOURCEW (42), testBytes, 3);

} // namespace

TEST (Resources, FoundByNameWithoutRegardToCase)
{
	for (LPCSTR name : {"Test.Data", "TEST.DATA", "test.data"})
	{
		HRSRC found = FindResourceA (nullptr, name, MAKEINTRESOURCEA (10));
		ASSERT_NE (found, nullptr) << name;
		EXPECT_EQ (SizeofResource (nullptr, found), sizeof (testBytes) - 1);
		const void* bytes = LockResource (LoadResource (nullptr, found));
		EXPECT_EQ (bytes, testBytes);  // read in place
	}
	HRSRC wide = FindResourceW (GetModuleHandleW (nullptr), u"test.DATA", RT_RCDATA);
	EXPECT_NE (wide, nullptr);
	EXPECT_NE (FindResourceW (nullptr, MAKEINTRESOURCEW (42), MAKEINTRESOURCEW (7)), nullptr);
}

TEST (Resources, MissingNamesAndTypesFailWithTheirErrors)
{
	SetLastError (0);
	EXPECT_EQ (FindResourceA (nullptr, "Other.Data", MAKEINTRESOURCEA (10)), nullptr);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_RESOURCE_NAME_NOT_FOUND));
	EXPECT_EQ (FindResourceA (nullptr, "Test.Data", MAKEINTRESOURCEA (99)), nullptr);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_RESOURCE_TYPE_NOT_FOUND));
	// The numbered resource is not found by the text of its number.
	EXPECT_EQ (FindResourceW (nullptr, u"42", MAKEINTRESOURCEW (7)), nullptr);
	// Only the program has resources.
	HMODULE kernel = GetModuleHandleA ("kernel32");
	ASSERT_NE (kernel, nullptr);
	EXPECT_EQ (FindResourceA (kernel, "Test.Data", MAKEINTRESOURCEA (10)), nullptr);
	EXPECT_EQ (SizeofResource (nullptr, nullptr), 0u);
}
