/*
 * Exercises shell icons, folder items, the shell allocator and the reported system version through
 * the Windows API. The testing hooks give the view from the other side: cursorShape tells the size
 * behind an icon handle, and shellIconRequests lists the icon requests made. That list and the
 * system version outlast a call, so a test empties the list before counting its entries, and the
 * version test ends by setting zeros, which brings the default back.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include "winposix/testing.h"

namespace wt = winposix::testing;

TEST (ShellIcons, IconsAreNewAndSizedByTheFlags)
{
	wt::clearShellIconRequests ();
	SHFILEINFOW info {};
	ASSERT_NE (SHGetFileInfoW (u"C:\\nowhere\\a.txt", FILE_ATTRIBUTE_NORMAL, &info, sizeof (info),
	                           SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES),
	           0u);
	wt::CursorShape shape;
	ASSERT_TRUE (wt::cursorShape (info.hIcon, shape));
	EXPECT_EQ (shape.width, 16);
	SHFILEINFOW large {};
	ASSERT_NE (SHGetFileInfoW (u"C:\\nowhere\\a.txt", FILE_ATTRIBUTE_NORMAL, &large, sizeof (large),
	                           SHGFI_ICON | SHGFI_USEFILEATTRIBUTES),
	           0u);
	// The same path asked for twice gives two handles, so each one has to be destroyed on its own.
	EXPECT_NE (large.hIcon, info.hIcon);
	ASSERT_TRUE (wt::cursorShape (large.hIcon, shape));
	EXPECT_EQ (shape.width, 32);
	EXPECT_TRUE (DestroyIcon (info.hIcon));
	EXPECT_TRUE (DestroyIcon (large.hIcon));
	EXPECT_FALSE (wt::cursorShape (info.hIcon, shape)) << "the caller's to destroy";

	auto requests = wt::shellIconRequests ();
	ASSERT_EQ (requests.size (), 2u);
	EXPECT_EQ (requests[0].path, u"C:\\nowhere\\a.txt");
	EXPECT_EQ (requests[0].attributes, DWORD (FILE_ATTRIBUTE_NORMAL));
	EXPECT_EQ (requests[0].flags, UINT (SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES));
	// The icon is already destroyed here; only the handle's value is compared.
	EXPECT_EQ (requests[0].icon, info.hIcon);
}

TEST (ShellIcons, WithoutFileAttributesTheFileMustExist)
{
	SHFILEINFOW info {};
	// With no SHGFI_USEFILEATTRIBUTES the path is looked up on disk, so a missing file gives 0.
	EXPECT_EQ (SHGetFileInfoW (u"C:\\nowhere\\a.txt", 0, &info, sizeof (info), SHGFI_ICON), 0u);
	EXPECT_EQ (SHGetFileInfoW (u"Z:\\", 0, nullptr, 0, SHGFI_ICON), 0u) << "no place for the icon";
	ASSERT_NE (SHGetFileInfoW (u"Z:\\", 0, &info, sizeof (info), SHGFI_ICON), 0u);
	DestroyIcon (info.hIcon);
}

TEST (ShellIcons, SpecialFolderItemsAndTheAllocator)
{
	IMalloc* allocator = nullptr;
	ASSERT_EQ (SHGetMalloc (&allocator), S_OK);
	ASSERT_NE (allocator, nullptr);

	for (int folder : {CSIDL_DESKTOP, CSIDL_DRIVES, CSIDL_BITBUCKET})
	{
		PIDLIST_ABSOLUTE item = nullptr;
		ASSERT_EQ (SHGetSpecialFolderLocation (nullptr, folder, &item), S_OK) << folder;
		// The buffer starts with an x, so the check below proves that the failing call emptied it.
		char16_t path[MAX_PATH] = {u'x', 0};
		EXPECT_FALSE (SHGetPathFromIDListW (item, path)) << folder << ": a virtual item has no path";
		EXPECT_EQ (path[0], 0);

		wt::clearShellIconRequests ();
		SHFILEINFOW info {};
		// SHGFI_PIDL makes the first argument an item list instead of a string, hence the cast.
		ASSERT_NE (SHGetFileInfoW (reinterpret_cast<LPCWSTR> (item), 0, &info, sizeof (info), SHGFI_ICON | SHGFI_PIDL),
		           0u);
		DestroyIcon (info.hIcon);
		auto requests = wt::shellIconRequests ();
		ASSERT_EQ (requests.size (), 1u);
		// An item is recorded as "::" and its folder number in decimal, so CSIDL_DRIVES (0x11)
		// becomes "::17".
		EXPECT_EQ (requests[0].path, u"::" + std::u16string (folder == CSIDL_DESKTOP ? u"0" : folder == CSIDL_DRIVES ? u"17" : u"10"));
		// The item belongs to the caller and goes back through the shell's allocator, after its
		// last use.
		allocator->Free (item);
	}

	PIDLIST_ABSOLUTE item = nullptr;
	EXPECT_EQ (SHGetSpecialFolderLocation (nullptr, 0x7777, &item), E_INVALIDARG);
	EXPECT_EQ (item, nullptr);
	allocator->Release ();
}

TEST (SystemVersion, DefaultAndTestVersions)
{
	OSVERSIONINFOW version {};
	EXPECT_FALSE (GetVersionExW (&version)) << "the size must be set";
	EXPECT_EQ (GetLastError (), DWORD (ERROR_INVALID_PARAMETER));

	version.dwOSVersionInfoSize = sizeof (version);
	ASSERT_TRUE (GetVersionExW (&version));
	EXPECT_EQ (version.dwPlatformId, DWORD (VER_PLATFORM_WIN32_NT));
	EXPECT_EQ (version.dwMajorVersion, 6u);
	EXPECT_EQ (version.dwMinorVersion, 2u);
	EXPECT_EQ (version.dwBuildNumber, 9200u);

	wt::setSystemVersion (VER_PLATFORM_WIN32_WINDOWS, 4, 10, 1998);
	ASSERT_TRUE (GetVersionExW (&version));
	EXPECT_EQ (version.dwPlatformId, DWORD (VER_PLATFORM_WIN32_WINDOWS));
	EXPECT_EQ (version.dwMinorVersion, 10u);
	EXPECT_EQ (version.dwBuildNumber, 1998u);
	// Four zeros stand for no test version, so the major version is 6 again.
	wt::setSystemVersion (0, 0, 0, 0);
	ASSERT_TRUE (GetVersionExW (&version));
	EXPECT_EQ (version.dwMajorVersion, 6u);
}
