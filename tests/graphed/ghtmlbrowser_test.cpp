/*
 * Checks how GHTMLBrowser chooses a program for web addresses and what it hands to the shell for
 * pages, mails and local files. The fixture builds a private folder tree, points BROWSER and
 * TMPDIR into it and has shell opens recorded; a test then opens something and reads the recorded
 * requests. The mode given to the constructor decides where the program is looked up. Environment,
 * folder root and interception belong to the whole process, so TearDown has to undo what SetUp
 * did. The shared browser instance is tested without the fixture, through a subclass that counts
 * its destructions.
 */
#include "graphed/ghtmlbrowser.h"

#include "../../winposix/src/paths.h"
#include "../../winposix/src/utf.h"

#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "base/fonetime.h"
#include "base/fonetimesaved.h"
#include "gui/dialogs/alertrecorder.h"
#include "storage/fnpath.h"
#include "storage/fpath.h"
#include "storage/fregistry.h"

#include <windows.h>
#include <shellapi.h>
#include <winposix/testing.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace ghtmlbrowser_test {

namespace fs = std::filesystem;
using winposix::testing::ShellOpenRequest;

namespace {

// The counter is static and keeps growing from test to test, so the tests compare it with a value
// read beforehand and not with zero.
struct CountedBrowser: GHTMLBrowser
{
	CountedBrowser () : GHTMLBrowser (kShellOnly) {}
	~CountedBrowser () override { destroyed++; }
	static inline int destroyed = 0;
};

// Notes each address offered to it. Its answer decides who opens the address: true means the
// handler did, false leaves it to the shell.
struct UrlHandler: IHTMLBrowserURLHandler
{
	bool answer = false;
	std::vector<std::u16string> seen;
	bool openURL (const char16* url) override
	{
		seen.push_back (url);
		return answer;
	}
};

// A private root for the special folders and the registry, a temporary
// folder of its own, and $BROWSER naming a real program in it; shell opens
// are recorded, not run.
struct Browser: ::testing::Test
{
	std::string root;
	std::string program;
	std::optional<std::string> savedBrowser, savedTemp;

	static std::optional<std::string> swap (const char* name, const std::string& value)
	{
		// An empty optional records that the variable was not set, which is different from an
		// empty value; restore then unsets it. The old text is copied before setenv, which may
		// invalidate the pointer from getenv.
		std::optional<std::string> old;
		if (const char* text = getenv (name))
			old = text;
		setenv (name, value.c_str (), 1);
		return old;
	}
	static void restore (const char* name, const std::optional<std::string>& old)
	{
		if (old)
			setenv (name, old->c_str (), 1);
		else
			unsetenv (name);
	}

	void SetUp () override
	{
		// mkdtemp writes the chosen name over the six X characters, so this must be a writable
		// array. Afterwards it holds the folder's path.
		char pattern[] = "/tmp/ghtmlbrowser-XXXXXX";
		ASSERT_NE (mkdtemp (pattern), nullptr);
		root = pattern;
		winposix::testing::setSpecialFolderRoot (root.c_str ());
		fs::create_directories (root + "/temp");
		program = root + "/bin/my-browser";
		fs::create_directories (root + "/bin");
		// The unnamed stream closes at the end of the statement, so the script is complete on disk
		// before its permissions are set.
		std::ofstream (program) << "#!/bin/sh\nexit 0\n";
		// The owner's execute permission is what makes the script a program that can be started.
		fs::permissions (program, fs::perms::owner_all);
		savedBrowser = swap ("BROWSER", program);
		savedTemp = swap ("TMPDIR", root + "/temp");
		winposix::testing::interceptShellOpens ();
	}
	void TearDown () override
	{
		winposix::testing::stopInterceptingShellOpens ();
		restore ("BROWSER", savedBrowser);
		restore ("TMPDIR", savedTemp);
		winposix::testing::setSpecialFolderRoot (nullptr);
		// The tree is deleted last, once the variables and the folder root no longer point into
		// it.
		fs::remove_all (root);
	}

	static std::vector<ShellOpenRequest> requests () { return winposix::testing::shellOpenRequests (); }
};

} // namespace

// The lists run here and come back for the tests after this one.
TEST (GHTMLBrowser, ExitDestroysTheProcessBrowser)
{
	// Restores the one-time lists when it leaves the scope, so running them here does not use them
	// up for other tests.
	OneTimeListsSaved saved;
	const int before = CountedBrowser::destroyed;
	GHTMLBrowser::instance = new CountedBrowser;
	EXPECT_TRUE (OneTimeProcedure::runStartup (100));
	// The exit run has to delete the browser and also clear the pointer, so that no later code
	// finds a destroyed object.
	OneTimeProcedure::runExit ();
	EXPECT_EQ (CountedBrowser::destroyed, before + 1);
	EXPECT_EQ (GHTMLBrowser::instance, nullptr);
}

TEST (GHTMLBrowser, DestroyingWithoutBrowserDoesNothing)
{
	// The test only makes sense if no earlier one left a browser behind, so it stops here
	// otherwise.
	ASSERT_EQ (GHTMLBrowser::instance, nullptr);
	EXPECT_TRUE (GHTMLBrowser::destroyInstance ());
	const int before = CountedBrowser::destroyed;
	GHTMLBrowser::instance = new CountedBrowser;
	EXPECT_TRUE (GHTMLBrowser::destroyInstance ());
	EXPECT_EQ (CountedBrowser::destroyed, before + 1);
	EXPECT_EQ (GHTMLBrowser::instance, nullptr);
	// The pointer was cleared by the first call, so the second has nothing to delete: it answers
	// true and the count stays at before + 1.
	EXPECT_TRUE (GHTMLBrowser::destroyInstance ());
	EXPECT_EQ (CountedBrowser::destroyed, before + 1);
}

TEST_F (Browser, TheAssociatedProgramGetsEachAddressAsOneArgument)
{
	// A link planted in the shared temporary folder under the old fixed
	// name must not make the lookup write through it.
	std::ofstream (root + "/victim") << "keep";
	fs::create_symlink (root + "/victim", root + "/temp/Temphtm.htm");
	GHTMLBrowser browser (GHTMLBrowser::kFileAssociation);
	// The lookup ends at the script named by BROWSER, given as a Windows path.
	EXPECT_EQ (std::u16string (browser.getBrowser ().text16 ()), winposix::windowsPath (program));
	std::ifstream victim (root + "/victim");
	EXPECT_EQ (std::string (std::istreambuf_iterator<char> (victim), std::istreambuf_iterator<char> ()), "keep");
	// The probe file lives only while the association is asked.
	std::vector<std::string> left;
	for (auto& entry : fs::directory_iterator (root + "/temp"))
		left.push_back (entry.path ().filename ().string ());
	// The planted link is the only entry left, so the lookup removed its own file and left the
	// link alone.
	EXPECT_EQ (left, std::vector<std::string> {"Temphtm.htm"});
	fs::remove (root + "/temp/Temphtm.htm");

	// Each address holds something that careless quoting would split or change: a space, a tab,
	// quotes, backslashes or shell characters. A backslash at the very end is the subtle one,
	// because under the Windows rules it would turn a closing quote into a literal one.
	const std::vector<std::u16string> addresses = {
	    u"https://example.test/connect?response_type=code_and_token&client_id=ab&redirect_uri=zlmr://k/x",
	    u"https://example.test/a b\tc",
	    u"https://example.test/\"quoted\" x",
	    u"https://example.test/back\\slash\\",
	    u"https://example.test/\\\"mixed\\\\\" $(rm -rf x); `y`",
	};
	for (const std::u16string& address : addresses)
		EXPECT_TRUE (browser.openURL (address.c_str ()));
	std::vector<ShellOpenRequest> seen = requests ();
	// The sizes must match before the loop uses the same index for both lists.
	ASSERT_EQ (seen.size (), addresses.size ());
	for (size_t i = 0; i < addresses.size (); i++)
	{
		EXPECT_EQ (seen[i].verb, u"open");
		EXPECT_EQ (seen[i].show, SW_SHOWNORMAL);
		// The command has exactly two parts, the program and the whole address in UTF-8. An
		// address broken at its space would give three or more.
		std::vector<std::string> command {program, winposix::utf16ToUtf8 (addresses[i])};
		EXPECT_EQ (seen[i].command, command) << i;
	}
}

TEST_F (Browser, WithoutABrowserTheShellOpensTheAddressItself)
{
	// SetUp has set the variable, so it is taken away for this test; TearDown puts the saved value
	// back.
	unsetenv ("BROWSER");
	for (int32 mode : {GHTMLBrowser::kLauncherScript, GHTMLBrowser::kShellOnly})
	{
		GHTMLBrowser browser (mode);
		EXPECT_EQ (browser.getBrowser ().length (), 0);
		EXPECT_TRUE (browser.openURL (u"https://example.test/page?a=1&b=2"));
	}
	std::vector<ShellOpenRequest> seen = requests ();
	ASSERT_EQ (seen.size (), 2u);
	for (const ShellOpenRequest& request : seen)
	{
		// With no program found, the address itself is the file to open and there are no
		// parameters, so the shell picks the program.
		EXPECT_EQ (request.file, u"https://example.test/page?a=1&b=2");
		EXPECT_EQ (request.parameters, u"");
	}
}

TEST_F (Browser, ARefusedStartIsAnsweredFalseWithoutASecondAttempt)
{
	// Intercepting again replaces the setting from SetUp: shell opens now fail with this error
	// code.
	winposix::testing::interceptShellOpens (SE_ERR_NOASSOC);
	GHTMLBrowser browser (GHTMLBrowser::kFileAssociation);
	ASSERT_GT (browser.getBrowser ().length (), 0);
	EXPECT_FALSE (browser.openURL (u"https://example.test/"));
	// A program was found and its start refused. A single request shows that the browser does not
	// go on to let the shell open the address directly.
	EXPECT_EQ (requests ().size (), 1u);
}

TEST_F (Browser, AHandlerThatOpensTheAddressKeepsTheShellOut)
{
	GHTMLBrowser browser (GHTMLBrowser::kShellOnly);
	UrlHandler handler;
	browser.setURLHandler (&handler);
	handler.answer = true;
	EXPECT_TRUE (browser.openURL (u"https://example.test/one"));
	EXPECT_TRUE (requests ().empty ());
	handler.answer = false;
	// The handler declines this one, so the shell opens it and the call still succeeds. The
	// handler has seen both addresses, as it is asked first each time.
	EXPECT_TRUE (browser.openURL (u"https://example.test/two"));
	ASSERT_EQ (requests ().size (), 1u);
	EXPECT_EQ (requests ()[0].file, u"https://example.test/two");
	EXPECT_EQ (handler.seen.size (), 2u);
	// The handler is declared after the browser and destroyed before it, so the browser must not
	// keep the pointer.
	browser.setURLHandler (nullptr);
}

TEST_F (Browser, MailTextsAreBuiltAsTheyCome)
{
	struct Case
	{
		const char16* address;
		const char16* subject;
		const char16* body;
		std::u16string expected;
	};
	// The first part is joined with a question mark and the next with an ampersand. Texts are not
	// escaped, so the space in "Hi there" stays. An address that already begins with mailto: gets
	// no second prefix, and without an address the subject and body are dropped as well.
	const std::vector<Case> cases = {
	    {u"a@example.test", u"Hi there", u"Text", u"mailto:a@example.test?subject=Hi there&body=Text"},
	    {u"a@example.test", nullptr, u"Text", u"mailto:a@example.test?body=Text"},
	    {u"a@example.test", u"Hi", nullptr, u"mailto:a@example.test?subject=Hi"},
	    {u"mailto:a@example.test", nullptr, nullptr, u"mailto:a@example.test"},
	    {nullptr, u"Hi", u"Text", u"mailto:"},
	};
	// This mode finds the program from BROWSER, yet the requests below carry the mail text as the
	// file: mails go to the shell and not to the web browser.
	GHTMLBrowser browser (GHTMLBrowser::kFileAssociation);
	for (const Case& c : cases)
		EXPECT_TRUE (browser.mailTo (c.address, c.subject, c.body));
	std::vector<ShellOpenRequest> seen = requests ();
	ASSERT_EQ (seen.size (), cases.size ());
	for (size_t i = 0; i < cases.size (); i++)
		EXPECT_EQ (seen[i].file, cases[i].expected) << i;
}

TEST_F (Browser, TheRegistryCommandLosesItsPlaceholder)
{
	FPath key (u"Software\\Classes\\HtmlDefBrowser\\shell\\open\\command\\", FPath::kFolder);
	struct Case
	{
		const char16* stored;
		std::u16string expected;
	};
	// The first command loses its last three characters, the space and %1. The text "ab" is
	// shorter than that and must come back unchanged.
	for (const Case& c : {Case {u"C:\\Browser\\run.exe %1", u"C:\\Browser\\run.exe"}, Case {u"ab", u"ab"},
	                      Case {u"", u""}})
	{
		// The value is written before the browser is made, and each row uses a new browser, so no
		// earlier lookup can answer for it.
		ASSERT_TRUE (gRegistry->setString (FRegistry::kLocalMachine, &key, c.stored));
		GHTMLBrowser browser (GHTMLBrowser::kRegistry);
		EXPECT_EQ (std::u16string (browser.getBrowser ().text16 ()), c.expected);
	}
}

TEST_F (Browser, PostedAddressesOpenOnDeliveryAndDieWithTheBrowser)
{
	ASSERT_NE (gMessenger, nullptr);
	auto* browser = new GHTMLBrowser (GHTMLBrowser::kShellOnly);
	browser->postOpenURL (u"https://example.test/later");
	browser->postMailTo (u"b@example.test");
	// Posting only queues the address. Nothing reaches the shell until the messenger delivers.
	EXPECT_TRUE (requests ().empty ());
	gMessenger->deliver ();
	std::vector<ShellOpenRequest> seen = requests ();
	ASSERT_EQ (seen.size (), 2u);
	EXPECT_EQ (seen[0].file, u"https://example.test/later");
	EXPECT_EQ (seen[1].file, u"mailto:b@example.test");

	FMessage empty ("openURL");
	// An openURL message without an address counts as handled but opens nothing; the final count
	// of 2 covers this too. A message of another name is answered with 0.
	EXPECT_EQ (browser->handleMessage (&empty), 1);
	FMessage other ("other");
	EXPECT_EQ (browser->handleMessage (&other), 0);

	browser->postOpenURL (u"https://example.test/never");
	// The browser goes away while its message is still waiting. The delivery after it must not
	// reach the destroyed object, so the number of requests stays at 2.
	browser->release ();
	gMessenger->deliver ();
	EXPECT_EQ (requests ().size (), 2u);
}

TEST_F (Browser, LocalFilesOpenWithTheirAnchorAndMissingOnesAreReported)
{
	std::string page = root + "/help/page.htm";
	fs::create_directories (root + "/help");
	// The file must really exist, because a missing one is reported and not opened.
	std::ofstream (page) << "<html/>";
	FNPath present (winposix::windowsPath (page).c_str (), FPath::kFile);
	EXPECT_TRUE (GHTMLBrowser::openLocalFile (present, u"part-2"));
	EXPECT_TRUE (GHTMLBrowser::openLocalFile (present, nullptr));
	std::vector<ShellOpenRequest> seen = requests ();
	ASSERT_EQ (seen.size (), 2u);
	EXPECT_EQ (seen[0].file, u"file:///" + winposix::windowsPath (page) + u"#part-2");
	EXPECT_EQ (seen[1].file, winposix::windowsPath (page));

	// Collects the alerts from here on, so the message can be read as text.
	AlertWorld alerts;
	FNPath missing (winposix::windowsPath (root + "/help/gone.htm").c_str (), FPath::kFile);
	// A missing file is answered with false, one alert naming its path and no further shell
	// request.
	EXPECT_FALSE (GHTMLBrowser::openLocalFile (missing, nullptr));
	EXPECT_EQ (requests ().size (), 2u);
	ASSERT_EQ (alerts.shown ().size (), 1u);
	EXPECT_EQ (alerts.shown ()[0], u"The file " + winposix::windowsPath (root + "/help/gone.htm") +
	                              u" could not be found.\nYou may want to check your installation...");
}

} // namespace ghtmlbrowser_test
