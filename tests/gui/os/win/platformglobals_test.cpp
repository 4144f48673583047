// Start-up values of the platform layer and the clean-up they register.

#include "gui/os/win/platformglobals.h"

#include "base/fonetime.h"
#include "base/fonetimesaved.h"
#include "gui/os/win/mseventhandler.h"
#include "gui/utranslator.h"

#ifndef _WIN32
#include "winposix/testing.h"
namespace testing_ = winposix::testing;
#else
#include "windows/testcontrols.h"
#include "windows/widecalls.h"
#endif
#include "base/fwidechar.h"
#ifdef _WIN32
namespace testing_ = wintesting;
#endif

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// Reads the globals before other code has changed them: the texts without a translation, the
// monitor list still empty. Of the font role faces exactly two have to be the monospaced one, and
// the loop names the role of a face that is neither of the two expected.
TEST (PlatformGlobals, HoldTheirStartUpValues)
{
	// Start-up values are seen only in a process that ran nothing before: a new one.
	GTEST_FLAG_SET (death_test_style, "threadsafe");
	// Checks that fail in the child process do not count in the parent by themselves, so the child
	// turns them into its exit code: 1 if something failed, else 0, which is what the parent
	// demands. std::_Exit ends the child at once, without running exit handlers or static
	// destructors.
	EXPECT_EXIT (
		{
			EXPECT_EQ (std::u16string (kWindowClassName), u"ZelmorithWindowClass");
			EXPECT_EQ (std::u16string (kMdiWindowClassName), u"ZelmorithMDIWindowClass");
			EXPECT_EQ (std::u16string (kOdcWindowClassName), u"ZelmorithWindowClassODC");
			EXPECT_EQ (std::u16string (kPluginWrapperClassName), u"ZelmorithPluginWrapper");
			EXPECT_EQ (std::u16string (openButtonText.key), u"Open");
			EXPECT_EQ (openButtonText.translation, nullptr) << "translated on first use";
			EXPECT_EQ (std::u16string (fileTypeLabelText.key), u"Files of type:");
			EXPECT_EQ (std::u16string (namesStillNeedMemoryText.key),
			           u"Error: The selected file names still require too much memory. Operation canceled.");
			int monospaced = 0;
			for (const FontRoleFace& role : kFontRoleFaces)
				if (std::u16string (role.face) == u"Courier New")
					monospaced++;
				else
					EXPECT_EQ (std::u16string (role.face), u"Microsoft Sans Serif") << role.role;
			EXPECT_EQ (monospaced, 2);
			EXPECT_EQ (monitorList.getCount (), 0);
			EXPECT_EQ (platformCursorIID, FUID (0xE6F7A48D, 0xD8B64DB5, 0xB421442A, 0xCCE06277));
			EXPECT_EQ (GUID_WICPixelFormat32bppPBGRA.Data1, 0x6FDDC324u);
			WNDCLASSW info {};
			EXPECT_TRUE (GetClassInfoW (nullptr, u"msctls_progress32", &info)) << "common controls are ready";
			std::_Exit (::testing::Test::HasFailure () ? 1 : 0);
		},
		::testing::ExitedWithCode (0), "");
}

#ifndef _WIN32
// Stand-in only: moduleLoadAttempts.
// The lists run here and come back for the tests after this one.
TEST (PlatformGlobals, ExitProceduresUnregisterOnlyWhatWasRegistered)
{
	// Start-up values are seen only in a process that ran nothing before: a new one.
	GTEST_FLAG_SET (death_test_style, "threadsafe");
	// Both classes are really registered with Windows, but only the first has its flag set, so the
	// check shows that the exit procedures go by the flags and not by what Windows knows. The load
	// attempts are counted from before runStartup, as the counter may not start at 0. The wrapper
	// class survives runExit and is unregistered by hand. A failing ASSERT returns from the block,
	// which a death test also counts as a failure, so it cannot pass unnoticed.
	EXPECT_EXIT (
		{
			OneTimeListsSaved saved;
			WNDCLASSW windowClass {};
			windowClass.lpfnWndProc = &DefWindowProcW;
			windowClass.hInstance = instanceHandle;
			windowClass.lpszClassName = kWindowClassName;
			ASSERT_NE (RegisterClassW (&windowClass), 0);
			windowClassesRegistered = true;
			windowClass.lpszClassName = kPluginWrapperClassName;
			ASSERT_NE (RegisterClassW (&windowClass), 0);
			ASSERT_FALSE (pluginWrapperClassRegistered);

			int attempts = winposix::testing::moduleLoadAttempts ("Riched20");
			EXPECT_TRUE (OneTimeProcedure::runStartup (100));
			EXPECT_EQ (winposix::testing::moduleLoadAttempts ("Riched20"), attempts + 1) << "loaded though no editor exists";
			EXPECT_EQ (winposix::testing::moduleLoadSearchFlags ("Riched20"), LOAD_LIBRARY_SEARCH_SYSTEM32);

			OneTimeProcedure::runExit ();
			WNDCLASSW info {};
			EXPECT_FALSE (GetClassInfoW (instanceHandle, kWindowClassName, &info));
			EXPECT_FALSE (windowClassesRegistered);
			EXPECT_TRUE (GetClassInfoW (instanceHandle, kPluginWrapperClassName, &info)) << "it was never marked registered";
			EXPECT_EQ (richEditModule, nullptr);
			UnregisterClassW (kPluginWrapperClassName, instanceHandle);
			std::_Exit (::testing::Test::HasFailure () ? 1 : 0);
		},
		::testing::ExitedWithCode (0), "");
}
#endif
