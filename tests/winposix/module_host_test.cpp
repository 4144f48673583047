/*
 * Loads, looks up and frees modules through the Windows calls, and checks the outcome against the
 * host's own loader. Host paths become Z: paths before they go in, and a dlopen that loads nothing
 * tells whether the shared library is still resident. That state belongs to the whole process, so
 * a test that leaves testlibrary.so loaded would break the checks in another. The last test needs
 * no library file: it registers a module whose export is a function of this program.
 */
#include <windows.h>
#include "winposix/testing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <dlfcn.h>
#include <stdlib.h>

namespace module_host_test {

namespace {

// The drive goes in front and slashes turn round, so "/tmp/x" becomes "Z:\tmp\x". Bytes are
// widened one by one without decoding, so the path has to be absolute and plain ASCII.
std::u16string windowsText (const std::string& hostPath)
{
	std::u16string text = u"Z:";
	for (char c : hostPath)
		text += c == '/' ? u'\\' : static_cast<char16_t> (c);
	return text;
}

const std::string kLibrary = std::string (TEST_DYNLIB_FOLDER) + "/testlibrary.so";

bool hostHasLibrary ()
{
	// RTLD_NOLOAD gives a handle only when the library is already resident. That handle counts as
	// a reference of its own, so it is closed again, or asking would itself keep the library
	// loaded.
	void* handle = dlopen (kLibrary.c_str (), RTLD_NOW | RTLD_NOLOAD);
	if (!handle)
		return false;
	dlclose (handle);
	return true;
}

} // namespace

TEST (HostModules, DllNamesLoadTheSharedLibraryOfTheSameName)
{
	const std::u16string folder = windowsText (TEST_DYNLIB_FOLDER);
	struct Case
	{
		std::u16string name;
		bool loads;
	} const cases[] = {
	    {folder + u"\\testlibrary.dll", true},
	    {folder + u"\\TESTLIBRARY.DLL", true},  // names without regard to case, as on Windows
	    {folder + u"\\testlibrary", true},      // no extension: ".dll" is implied
	    {folder + u"\\testlibrary.so", true},
	    {folder + u"\\testlibrary.dll.dll", false},
	    {folder + u"\\testlibrary.", false},    // a trailing dot: no extension at all
	    {u"Z:\\no\\such\\folder\\testlibrary.dll", false},
	};
	for (const Case& c : cases)
	{
		// Cleared so that an error left by an earlier case cannot pass for this one's.
		SetLastError (0);
		HMODULE module = LoadLibraryW (c.name.c_str ());
		EXPECT_EQ (module != nullptr, c.loads) << std::string (c.name.begin (), c.name.end ());
		if (module)
			EXPECT_TRUE (FreeLibrary (module));
		else
			EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_MOD_NOT_FOUND));
	}
	EXPECT_FALSE (hostHasLibrary ());
}

TEST (HostModules, ALibraryFileNamedDllLoadsAsNamed)
{
	char pattern[] = "/tmp/trackloft-modules-XXXXXX";
	// mkdtemp writes the folder's real name over the X's, so the pattern is a writable array and
	// is read only afterwards.
	ASSERT_NE (mkdtemp (pattern), nullptr);
	const std::string folder = pattern;
	std::filesystem::copy_file (kLibrary, folder + "/Named.dll");
	const std::u16string named = windowsText (folder) + u"\\Named.dll";

	HMODULE module = LoadLibraryW (named.c_str ());
	ASSERT_NE (module, nullptr);
	auto answer = reinterpret_cast<int (*) ()> (GetProcAddress (module, "testLibraryAnswer"));
	ASSERT_NE (answer, nullptr);
	EXPECT_EQ (answer (), 42);
	EXPECT_TRUE (FreeLibrary (module));
	// Without the file as named, ".dll" is looked for as ".so".
	EXPECT_EQ (LoadLibraryW ((windowsText (folder) + u"\\Named").c_str ()), nullptr);
	std::filesystem::remove_all (folder);
}

TEST (HostModules, EachLoadNeedsItsOwnFree)
{
	const std::u16string name = windowsText (TEST_DYNLIB_FOLDER) + u"\\testlibrary.dll";
	HMODULE first = LoadLibraryW (name.c_str ());
	// The narrow call gets forward slashes where the wide one got backslashes: both spellings have
	// to lead to the same module.
	HMODULE second = LoadLibraryA ((std::string ("Z:") + TEST_DYNLIB_FOLDER + "/testlibrary.dll").c_str ());
	ASSERT_NE (first, nullptr);
	ASSERT_EQ (second, first) << "one library, one handle";

	auto answer = reinterpret_cast<int (*) ()> (GetProcAddress (first, "testLibraryAnswer"));
	ASSERT_NE (answer, nullptr);
	EXPECT_EQ (answer (), 42);
	SetLastError (0);
	EXPECT_EQ (GetProcAddress (first, "noSuchExport"), nullptr);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_PROC_NOT_FOUND));

	// Two loads were counted, so this free leaves one and the next leaves none.
	EXPECT_TRUE (FreeLibrary (first));
	EXPECT_TRUE (hostHasLibrary ()) << "the second load still holds it";
	EXPECT_TRUE (FreeLibrary (second));
	EXPECT_FALSE (hostHasLibrary ());
	EXPECT_FALSE (FreeLibrary (first)) << "a handle freed as often as loaded is no handle";
	EXPECT_EQ (GetProcAddress (first, "testLibraryAnswer"), nullptr);
}

namespace {

int answerSeven () { return 7; }

} // namespace

TEST (OwnModules, ATestModuleAnswersByOrdinalAndByName)
{
	winposix::testing::addModuleExport ("ordinals.ocx", "AnswerSeven", 15, reinterpret_cast<FARPROC> (&answerSeven));
	HMODULE module = LoadLibraryW (u"ordinals.ocx");
	ASSERT_NE (module, nullptr);
	// The ordinal travels in the pointer itself: a value that fits in the low 16 bits is a number,
	// not the address of a name.
	FARPROC byOrdinal = GetProcAddress (module, MAKEINTRESOURCEA (15));
	ASSERT_NE (byOrdinal, nullptr);
	EXPECT_EQ (reinterpret_cast<int (*) ()> (byOrdinal) (), 7);
	EXPECT_EQ (GetProcAddress (module, "AnswerSeven"), byOrdinal);
	EXPECT_EQ (GetProcAddress (module, MAKEINTRESOURCEA (14)), nullptr);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_PROC_NOT_FOUND));
	EXPECT_EQ (GetProcAddress (module, MAKEINTRESOURCEA (0)), nullptr) << "0 is no ordinal";
	EXPECT_TRUE (FreeLibrary (module));

	// Switched off only for one load, then on again, so that the module is not left unavailable.
	winposix::testing::setModuleAvailable ("ordinals.ocx", false);
	EXPECT_EQ (LoadLibraryW (u"ordinals.ocx"), nullptr);
	winposix::testing::setModuleAvailable ("ordinals.ocx", true);
}

} // namespace module_host_test
