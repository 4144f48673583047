#include "base/fdynlibrary.h"

#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#ifndef _WIN32
#include "winposix/testing.h"

#include <dlfcn.h>
#endif

namespace {

// The Windows text of a file in the test library's folder: Z:\...\name.
std::u16string libraryPath (const char* name)
{
	std::u16string text = u"Z:";
	for (char c : std::string (TEST_DYNLIB_FOLDER) + "/" + name)
		text += c == '/' ? u'\\' : static_cast<char16_t> (c);
	return text;
}

// Whether the host still has the test library loaded.
bool hostHasLibrary ()
{
#ifdef _WIN32
	return GetModuleHandleA ("testlibrary.dll") != nullptr;
#else
	void* handle = dlopen (TEST_DYNLIB_FOLDER "/testlibrary.so", RTLD_NOW | RTLD_NOLOAD);
	if (!handle)
		return false;
	dlclose (handle);
	return true;
#endif
}

using AnswerFunction = int (*) ();

} // namespace

TEST (FDynLibrary, AppendsDllToTheNameWhenAsked)
{
	struct Case
	{
		const char* name;
		bool addExtension;
		bool loads;
		const char* why;
	} const cases[] = {
	    {"testlibrary", true, true, "the name followed by .dll"},
	    {"testlibrary.dll", false, true, "the name unchanged"},
	    {"testlibrary.dll", true, false, "a second .dll is appended: no such file"},
	    {"missing", true, false, "no such library"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.why);
		FDynLibrary library;
		EXPECT_EQ (library.init (libraryPath (c.name).c_str (), c.addExtension), c.loads);
		EXPECT_EQ (library.isLoaded (), c.loads);
		EXPECT_EQ (library.getModuleHandle () != nullptr, c.loads);
	}
}

TEST (FDynLibrary, FindsExportsOfALoadedLibraryOnly)
{
	FDynLibrary library (libraryPath ("testlibrary").c_str (), true);
	ASSERT_TRUE (library.isLoaded ());
	auto answer = reinterpret_cast<AnswerFunction> (library.getProcAddress ("testLibraryAnswer"));
	ASSERT_NE (answer, nullptr);
	EXPECT_EQ (answer (), 42);
	EXPECT_EQ (library.getProcAddress ("noSuchExport"), nullptr);

	FDynLibrary failed (libraryPath ("missing").c_str (), true);
	EXPECT_FALSE (failed.isLoaded ());
	EXPECT_EQ (failed.getProcAddress ("testLibraryAnswer"), nullptr);
	EXPECT_FALSE (failed.unload ());
}

TEST (FDynLibrary, InitOnALoadedObjectLoadsNothingMore)
{
	FDynLibrary library (libraryPath ("testlibrary").c_str (), true);
	void* handle = library.getModuleHandle ();
	EXPECT_TRUE (library.init (libraryPath ("missing").c_str (), true)) << "already loaded";
	EXPECT_EQ (library.getModuleHandle (), handle);
	ASSERT_TRUE (library.unload ());
	EXPECT_FALSE (hostHasLibrary ()) << "one load, one unload";
	EXPECT_FALSE (library.unload ());
	EXPECT_EQ (library.getProcAddress ("testLibraryAnswer"), nullptr);
}

TEST (FDynLibrary, DestroyingALoadedObjectUnloadsTheLibrary)
{
	{
		FDynLibrary library (libraryPath ("testlibrary").c_str (), true);
		ASSERT_TRUE (library.isLoaded ());
		EXPECT_TRUE (hostHasLibrary ());
	}
	EXPECT_FALSE (hostHasLibrary ());

	auto* counted = new FDynLibrary (libraryPath ("testlibrary").c_str (), true);
	EXPECT_TRUE (hostHasLibrary ());
	counted->release ();
	EXPECT_FALSE (hostHasLibrary ());

	FDynLibrary never;  // nothing to free
	EXPECT_FALSE (never.isLoaded ());
}

// A library of the same name beside the program or in the current folder is
// never what the system's own libraries are loaded from.
TEST (SystemLibrary, ANameFoundOutsideTheSystemFolderIsNotLoaded)
{
#ifdef _WIN32
	// The test library's folder made current: a plain load by bare name finds it there.
	wchar_t previous[MAX_PATH];
	ASSERT_NE (GetCurrentDirectoryW (MAX_PATH, previous), 0u);
	std::u16string folder = libraryPath ("");
	ASSERT_TRUE (SetCurrentDirectoryW (reinterpret_cast<const wchar_t*> (folder.c_str ())));
	const char16* name = u"testlibrary";
	HMODULE plain = LoadLibraryW (L"testlibrary");
#else
	// The host's library search plays the part of the folders outside the system's.
	const char16* name = u"libm.so.6.";
	HMODULE plain = LoadLibraryW (name);
#endif
	ASSERT_NE (plain, nullptr) << "the name is found by the ordinary search";
	FreeLibrary (plain);
	void* system = loadSystemLibrary (name);
	EXPECT_EQ (system, nullptr);
	if (system)
		FreeLibrary (static_cast<HMODULE> (system));
#ifdef _WIN32
	SetCurrentDirectoryW (previous);
#endif
}

TEST (SystemLibrary, TheSystemsOwnLibrariesLoad)
{
	void* module = loadSystemLibrary (u"avrt.dll");
	ASSERT_NE (module, nullptr);
	EXPECT_NE (GetProcAddress (static_cast<HMODULE> (module), "AvSetMmThreadCharacteristicsW"), nullptr);
	FreeLibrary (static_cast<HMODULE> (module));
}

#ifndef _WIN32
// Stand-in only: the default directories are process-wide and cannot be put
// back on Windows. After the program's first step, even a plain load by bare
// name keeps to the system folder, and a full path still loads.
TEST (SystemLibrary, TheProgramsFirstStepKeepsEveryLoadToTheSystemFolder)
{
	limitLibrarySearch ();
	EXPECT_EQ (winposix::testing::defaultDllDirectories (), static_cast<DWORD> (LOAD_LIBRARY_SEARCH_SYSTEM32));
	HMODULE host = LoadLibraryW (u"libm.so.6.");
	EXPECT_EQ (host, nullptr);
	if (host)
		FreeLibrary (host);
	FDynLibrary library;
	EXPECT_TRUE (library.init (libraryPath ("testlibrary").c_str ()));
	winposix::testing::resetDefaultDllDirectories ();
}
#endif
