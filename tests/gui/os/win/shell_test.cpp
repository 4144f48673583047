// The application shell: start-up modes, the frame, and the hand-off of a
// second start's argument to the running instance, between two real processes.

#include "gui/os/win/mseventhandler.h"

#include "gui/app/uapp.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "storage/fattrfile.h"
#include "storage/fnpath.h"
#include "base/fattributes.h"
#include "base/fmessenger.h"
#include "gui/draw/ugeometry.h"

#include "winposix/testing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The environment of this process, which runSecondStart copies for its child.
extern char** environ;

namespace testing_ = winposix::testing;

namespace {

// Remembers what the shell opened.
class RecordingApplication: public UApplication
{
public:
	// Building an application already runs the platform's start-up, so right after this
	// constructor the tests can look at frameWindow and isQuitRequested ().
	explicit RecordingApplication (int32 mode, const char8* name = "Recording") : UApplication (mode, name) {}

	bool openDocument (FNPath* path, int32 flags) override
	{
		String text;
		path->getFullPath (text);
		opened.push_back (std::u16string (text.text16 ()));
		lastFlags = flags;
		return true;
	}
	void shellActivated () override { activated++; }

	std::vector<std::u16string> opened;
	// Starts at -1, so a later 0 shows that openDocument really passed flags on.
	int32 lastFlags = -1;
	int activated = 0;
};

// Widens byte by byte, which is right for ASCII text only; the paths made by these tests keep to
// that.
std::u16string wide (const std::string& text)
{
	return std::u16string (text.begin (), text.end ());
}

// The Windows form the stand-in shows a POSIX path in.
std::u16string windowsForm (const std::string& posix)
{
	// For example, "/tmp/a b.xml" becomes "Z:\tmp\a b.xml".
	std::u16string text = u"Z:" + wide (posix);
	for (char16_t& c : text)
		if (c == u'/')
			c = u'\\';
	return text;
}

// Handles what is queued now and returns instead of waiting for more. A handed-over argument is
// opened in here, since taking it merely posts a message.
void pump ()
{
	MSG message;
	while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
		DispatchMessageW (&message);
}

bool hasQueued (UINT messageId)
{
	MSG message;
	// PM_NOREMOVE leaves the message in the queue, so a following pump () still handles it.
	return PeekMessageW (&message, nullptr, messageId, messageId, PM_NOREMOVE) != FALSE;
}

// A second start of this program: the shell's start-up with the argument the
// environment gives; exit code 0 when start-up declined to go on.
class SecondStart: public ::testing::Environment
{
public:
	// Runs before the first test. In an ordinary run the variable is not set and the tests follow;
	// in a child started by runSecondStart this function does not return.
	void SetUp () override
	{
		const char* folder = getenv ("TRACKLOFT_SECOND_START");
		if (!folder)
			return;
		// The folder, the arguments and the patience must be set before the application is built,
		// because its constructor runs the start-up that uses them.
		testing_::useRuntimeFolder (folder);
		const char* argument = getenv ("TRACKLOFT_SECOND_ARGUMENT");
		testing_::setProgramArguments (argument ? std::vector<std::string> {argument} : std::vector<std::string> {});
		if (const char* patience = getenv ("TRACKLOFT_SECOND_PATIENCE"))
			setHandOverPatience (static_cast<UINT> (atoi (patience)));
		RecordingApplication application (1);
		// Ends the child at once, before a test could run in it. Code 0 means the argument was
		// left to the running instance, 1 that this process would go on by itself.
		std::_Exit (application.isQuitRequested () ? 0 : 1);
	}
};

::testing::Environment* const secondStart = ::testing::AddGlobalTestEnvironment (new SecondStart);

// Starts this program again as a second start and waits for it to end; its
// exit code. Unless held, this process takes what is sent to it meanwhile;
// held, its thread is busy elsewhere until the second start has ended. A
// patience (milliseconds) shortens the second start's wait for the hand-over.
int runSecondStart (const std::string& folder, const char* argument, bool held = false, int patience = 0)
{
	std::vector<std::string> env;
	// Variables with this prefix are dropped, so an argument or patience inherited from outside
	// cannot slip into a start that should have none.
	for (char** e = environ; *e; e++)
		if (std::string (*e).rfind ("TRACKLOFT_SECOND", 0) != 0)
			env.push_back (*e);
	env.push_back ("TRACKLOFT_SECOND_START=" + folder);
	if (argument)
		env.push_back (std::string ("TRACKLOFT_SECOND_ARGUMENT=") + argument);
	if (patience > 0)
		env.push_back ("TRACKLOFT_SECOND_PATIENCE=" + std::to_string (patience));
	// These pointers lead into the strings of env, so env must not be changed from here until the
	// child has been spawned.
	std::vector<char*> envp;
	for (std::string& e : env)
		envp.push_back (e.data ());
	envp.push_back (nullptr);
	// The link gives the full path of the running program, whatever directory or name it was
	// started with.
	std::string exe = std::filesystem::read_symlink ("/proc/self/exe");
	std::string filter = "--gtest_filter=ShellTest.*";  // environments run only when a test is chosen
	char* argv[] = {exe.data (), filter.data (), nullptr};
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init (&actions);
	// Keeps the child's test output out of this run's; its error output still comes through.
	posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
	pid_t pid = -1;
	int spawned = posix_spawn (&pid, exe.c_str (), &actions, nullptr, argv, envp.data ());
	posix_spawn_file_actions_destroy (&actions);
	// -1 stands for a child that could not be started, could not be waited for or did not exit
	// normally. It cannot be mistaken for an exit code, which lies between 0 and 255.
	if (spawned != 0)
		return -1;
	// The second start waits for this process's frame to take its argument:
	// the messages sent to it are delivered while it waits.
	int status = 0;
	for (;;)
	{
		// WNOHANG makes this a poll. A blocking wait would stop this thread from answering the
		// message the child sends, and the child would sit out its whole patience.
		pid_t done = waitpid (pid, &status, WNOHANG);
		if (done == pid)
			break;
		if (done < 0)
			return -1;
		MSG message;
		// Peeking delivers sent messages, while PM_NOREMOVE leaves posted ones queued, so a test
		// can still check with hasQueued what the hand-over posted.
		if (!held)
			PeekMessageW (&message, nullptr, 0, 0, PM_NOREMOVE);
		usleep (1000);
	}
	return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

// Gives each test a folder of its own for the runtime files, the special folders and the files it
// makes.
class ShellTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		// An array and not a pointer to a literal, because mkdtemp writes the final name into it.
		char pattern[] = "/tmp/trackloft-shell-XXXXXX";
		ASSERT_NE (mkdtemp (pattern), nullptr);
		base = pattern;
		testing_::useRuntimeFolder (base.c_str ());
		testing_::setSpecialFolderRoot (base.c_str ());
		// Clears arguments left by an earlier test, which the next start-up would otherwise pick
		// up.
		testing_::setProgramArguments ({});
		savedMessenger = gMessenger;
	}
	void TearDown () override
	{
		// The application's end cleared the messenger pointer.
		gMessenger = savedMessenger;
		// Closes a frame that is still open while the test folder is in place, because the end of
		// a mode 0 frame writes its placement file there.
		if (frameWindow)
			MsEventHandler::instance ()->shutdown (false);
		MSG message;
		// Taken out but not dispatched: a leftover quit or launch message must not reach the next
		// test's frame.
		while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
			;
		testing_::setSpecialFolderRoot (nullptr);
		testing_::useRuntimeFolder (nullptr);
		std::filesystem::remove_all (base);
	}

	// A file under the test folder; its Windows form.
	std::u16string makeFile (const std::string& relative)
	{
		std::string path = base + "/" + relative;
		// Makes the folders in between as well, so "Upload Requests/request 1.xml" needs no
		// preparation.
		std::filesystem::create_directories (std::filesystem::path (path).parent_path ());
		std::ofstream (path) << "<AudioExportDescription/>";
		return windowsForm (path);
	}

	std::string base;
	FMessenger* savedMessenger = nullptr;
};

} // namespace

// Runs the whole way with a real second process: it hands its argument over and quits, the frame
// here posts a message to itself, and pump () opens the path.
TEST_F (ShellTest, SecondStartHandsAQuotedPathWithBlanksToTheRunningHiddenFrame)
{
	RecordingApplication application (1);
	ASSERT_FALSE (application.isQuitRequested ()) << "the controller started the platform";
	ASSERT_FALSE (IsWindowVisible (frameWindow)) << "mode 1 never shows the frame";
	std::u16string request = makeFile ("Upload Requests/request 1.xml");

	ASSERT_EQ (runSecondStart (base, (base + "/Upload Requests/request 1.xml").c_str ()), 0);
	ASSERT_TRUE (hasQueued (kLaunchArgumentMessage)) << "posted before the second start ended";
	pump ();
	EXPECT_EQ (application.opened, (std::vector<std::u16string> {request})) << "opened without its quotes";
	EXPECT_EQ (application.lastFlags, 0);

	ASSERT_EQ (runSecondStart (base, nullptr), 0) << "without an argument the second start still ends";
	EXPECT_FALSE (hasQueued (kLaunchArgumentMessage)) << "and posts nothing";
}

// The text of a global atom ends at 255 characters; the file name alone has 300, so the path must
// travel another way.
TEST_F (ShellTest, ArgumentLongerThanAnAtomIsHandedOverWhole)
{
	RecordingApplication application (1);
	ASSERT_FALSE (application.isQuitRequested ()) << "the controller started the platform";
	HWND running = frameWindow;
	std::string path = base + "/" + std::string (300, 'a');
	// Set after the application was built, so that only the explicit startup call below sees the
	// argument.
	testing_::setProgramArguments ({path});
	EXPECT_FALSE (MsEventHandler::instance ()->startup (1)) << "this process's own frame counts as the running one";
	// A start-up that declines must leave the running frame in place instead of making a second
	// one.
	EXPECT_EQ (frameWindow, running);
	ASSERT_TRUE (hasQueued (kLaunchArgumentMessage)) << "the frame took it and will open it";
	pump ();
	// The file was not created: the path goes to the application whether or not it exists.
	EXPECT_EQ (application.opened, (std::vector<std::u16string> {windowsForm (path)}));
}

TEST_F (ShellTest, LaunchMessageWithAtomZeroAnswersZeroAndOpensNothing)
{
	RecordingApplication application (1);
	ASSERT_FALSE (application.isQuitRequested ()) << "the controller started the platform";
	// Sent rather than posted, so the handler has run and its answer is known without pump ().
	EXPECT_EQ (SendMessageW (frameWindow, kLaunchArgumentMessage, 0, 0), 0);
	EXPECT_TRUE (application.opened.empty ());
	EXPECT_EQ (SendMessageW (frameWindow, kInstanceQueryMessage, 0, 0), kInstanceSignature);
}

// Any process may post message 1066: a global atom it names is never opened.
TEST_F (ShellTest, ALaunchMessageNamingAnAtomOpensNothing)
{
	RecordingApplication application (1);
	ASSERT_FALSE (application.isQuitRequested ()) << "the controller started the platform";
	// The file exists and could be opened, so an empty list afterwards can only come from the
	// message being ignored.
	std::u16string request = makeFile ("planted.xml");
	ATOM atom = GlobalAddAtomW (request.c_str ());
	ASSERT_NE (atom, 0);
	// Tried both ways: this one waits for pump (), the one sent below is answered at once.
	ASSERT_TRUE (PostMessageW (frameWindow, kLaunchArgumentMessage, atom, 0));
	EXPECT_EQ (SendMessageW (frameWindow, kLaunchArgumentMessage, atom, 0), 0);
	pump ();
	EXPECT_TRUE (application.opened.empty ());
	// A global atom is not freed when the process ends, so the test removes it by hand.
	GlobalDeleteAtom (atom);
}

namespace {

// A second start's WM_COPYDATA with the given deadline (GetTickCount's value).
bool sendHandOver (const std::u16string& argument, DWORD takeBy, ULONG_PTR tag = kHandOverTag)
{
	// The block is the header followed directly by the UTF-16 text, without a closing zero: the
	// receiver has to work out the length from the byte count. An argument of 11 characters adds
	// 22 bytes.
	HandOverHeader header {takeBy, 0};
	std::string bytes (reinterpret_cast<const char*> (&header), sizeof (header));
	bytes.append (reinterpret_cast<const char*> (argument.data ()), argument.size () * sizeof (char16_t));
	COPYDATASTRUCT data {tag, static_cast<DWORD> (bytes.size ()), bytes.data ()};
	// WM_COPYDATA has to be sent, not posted, because the data lives in this function's locals.
	// Any answer other than kHandOverTaken counts as refused.
	return SendMessageW (frameWindow, WM_COPYDATA, 0, reinterpret_cast<LPARAM> (&data)) == kHandOverTaken;
}

} // namespace

// The deadline travels with the argument: one that has passed is refused,
// and so is a hand-over without one.
TEST_F (ShellTest, AHandOverPastItsDeadlineIsRefused)
{
	RecordingApplication application (1);
	ASSERT_FALSE (application.isQuitRequested ()) << "the controller started the platform";
	std::u16string request = makeFile ("request.xml");
	// One millisecond too late is already enough for a refusal.
	EXPECT_FALSE (sendHandOver (request, GetTickCount () - 1));
	// The deadline is good here, so the refusal can only come from the tag.
	EXPECT_FALSE (sendHandOver (request, GetTickCount () + 5000, kLaunchArgumentMessage)) << "the form without a deadline";
	EXPECT_FALSE (hasQueued (kLaunchArgumentMessage));
	pump ();
	EXPECT_TRUE (application.opened.empty ());

	// The same argument with five seconds left is taken, which shows that the refusals above were
	// not about its text.
	EXPECT_TRUE (sendHandOver (request, GetTickCount () + 5000));
	pump ();
	EXPECT_EQ (application.opened, (std::vector<std::u16string> {request}));
}

// An instance that closes takes no argument: the second start does its work
// itself. One taken just before, whose opening the ended loop never reached,
// is still given to the application.
TEST_F (ShellTest, AClosingInstanceRefusesAHandOverAndOpensWhatItTookBefore)
{
	RecordingApplication application (1);
	ASSERT_FALSE (application.isQuitRequested ()) << "the controller started the platform";
	std::u16string taken = makeFile ("taken.xml");
	std::u16string refused = makeFile ("refused.xml");
	// Taken but not pumped: its message is still waiting when the instance stops taking arguments.
	EXPECT_TRUE (sendHandOver (taken, GetTickCount () + 5000));
	takeNoMoreHandOvers ();
	EXPECT_FALSE (sendHandOver (refused, GetTickCount () + 5000));
	EXPECT_TRUE (application.opened.empty ());
	// Opens what was taken without any message loop, so it also works after the loop has ended.
	openArgumentsLeft ();
	EXPECT_EQ (application.opened, (std::vector<std::u16string> {taken}));
}

// The running instance's thread is held past the second start's deadline:
// the second start does the work itself, and the copy the system delivers
// once the thread is free again is refused.
TEST_F (ShellTest, ALateHandOverIsRefusedOnceTheSenderGaveUp)
{
	RecordingApplication application (1);
	ASSERT_FALSE (application.isQuitRequested ()) << "the controller started the platform";
	std::u16string request = makeFile ("request.xml");
	// Held means that no messages are delivered here, so the child gives up after 300 milliseconds
	// and ends with 1. Its message is still on the way and reaches the frame in the pump () below.
	EXPECT_EQ (runSecondStart (base, (base + "/request.xml").c_str (), true, 300), 1)
	    << "not taken in time: the second start goes on itself";
	pump ();
	EXPECT_TRUE (application.opened.empty ());

	// The same request with messages being delivered: this shows that the refusal was due to time
	// alone.
	EXPECT_EQ (runSecondStart (base, (base + "/request.xml").c_str (), false, 2000), 0) << "taken in time";
	pump ();
	EXPECT_EQ (application.opened, (std::vector<std::u16string> {request}));
}

TEST_F (ShellTest, ModeOneMakesAHiddenFrameWithItsIdleTimerAndNoDropTarget)
{
	RecordingApplication application (1);
	ASSERT_FALSE (application.isQuitRequested ()) << "the controller started the platform";
	// Named after the application, not its program file: copies find each other.
	EXPECT_EQ (std::u16string (frameClassName.text16 ()), u"ZlmrMain Recording");
	ASSERT_NE (frameWindow, nullptr);
	ASSERT_NE (mdiClientWindow, nullptr);
	EXPECT_EQ (GetParent (mdiClientWindow), frameWindow);
	EXPECT_FALSE (testing_::hasDropTarget (frameWindow));
	EXPECT_TRUE (testing_::windowsGhostingDisabled ());
	EXPECT_TRUE (gDesktop->getFlags () & UDesktop::kDesktopWindowReady);

	// The application hears of the activation even though mode 1 keeps the frame hidden.
	MsEventHandler::instance ()->activate (&application);
	EXPECT_FALSE (IsWindowVisible (frameWindow));
	EXPECT_EQ (application.activated, 1);
	EXPECT_TRUE (application.opened.empty ());

	MsEventHandler::instance ()->shutdown (false);
	// Holds whether shutdown clears frameWindow or leaves a handle that is no longer valid.
	EXPECT_FALSE (IsWindow (frameWindow) && frameWindow);
	// Mode 1 must not store a placement; comparing rfind (..., 0) with 0 tests whether a file name
	// begins with "Frame".
	for (const auto& entry : std::filesystem::recursive_directory_iterator (base))
		EXPECT_NE (entry.path ().filename ().string ().rfind ("Frame", 0), 0u) << entry.path ();
}

TEST_F (ShellTest, ModeZeroShowsTheFrameAndRegistersADropTarget)
{
	RecordingApplication application (0);
	ASSERT_FALSE (application.isQuitRequested ()) << "the controller started the platform";
	EXPECT_TRUE (testing_::hasDropTarget (frameWindow));
	MsEventHandler::instance ()->activate (&application);
	EXPECT_TRUE (IsWindowVisible (frameWindow));
	// Kept aside because the drop target is asked for after shutdown, when frameWindow need no
	// longer name this window.
	HWND frame = frameWindow;
	MsEventHandler::instance ()->shutdown (false);
	EXPECT_FALSE (testing_::hasDropTarget (frame)) << "revoked when the frame was destroyed";
}

// Mode 3 is the form that runs inside another program: several frames may exist side by side, and
// the end of one must not end the host's message loop.
TEST_F (ShellTest, ModeThreeSkipsTheInstanceCheckAndItsQuitOnDestroy)
{
	RecordingApplication application (3, "Host Plugin");
	ASSERT_FALSE (application.isQuitRequested ()) << "the controller started the platform";
	EXPECT_EQ (std::u16string (frameClassName.text16 ()), u"Host PluginFrameWindowClass");
	HWND first = frameWindow;
	// In mode 1 the same call would find the frame of this process and decline, as the test with
	// the long argument shows.
	EXPECT_TRUE (MsEventHandler::instance ()->startup (3)) << "a second frame, no hand-off";
	EXPECT_NE (frameWindow, first);
	EXPECT_FALSE (hasQueued (kLaunchArgumentMessage));
	// Destroys the older frame by hand; the newer one is left to TearDown.
	DestroyWindow (first);
	EXPECT_FALSE (hasQueued (WM_QUIT));
}

TEST_F (ShellTest, ClosingTheFrameAsksTheControllerToQuit)
{
	RecordingApplication application (1);
	ASSERT_FALSE (application.isQuitRequested ()) << "the controller started the platform";
	// The answer 1 means the frame handled the message itself; the system's default handling would
	// have destroyed the window.
	EXPECT_EQ (SendMessageW (frameWindow, WM_CLOSE, 0, 0), 1);
	EXPECT_TRUE (gController->isQuitting ());
	EXPECT_TRUE (IsWindow (frameWindow)) << "the controller decides; the frame stays";
	// Answering 1 lets the session end.
	EXPECT_EQ (SendMessageW (frameWindow, WM_QUERYENDSESSION, 0, 0), 1);
}

TEST_F (ShellTest, LongFormIsTakenOnlyWhenItFitsTheBuffer)
{
	RecordingApplication application (1);
	std::string deep = "deep";
	// Each round adds 24 characters: 4 + 12 * 24 = 292, the first length of at least 280. The
	// length comes from many short folders because file systems limit a single name to about 255
	// characters.
	while (deep.size () < 280)
		deep += "/folder-with-a-long-name";
	std::u16string longPath = makeFile (deep + "/request.xml");
	ASSERT_GT (longPath.size (), 260u);
	// Called directly, so neither a message nor a second process is involved.
	openLaunchArgument (&application, (u"\"" + longPath + u"\"").c_str ());
	std::u16string shortPath = makeFile ("a b.xml");
	openLaunchArgument (&application, (u"\"" + shortPath + u"\"").c_str ());
	// A name without a file is still passed on, without its quotes. The empty argument after it
	// opens nothing, so the list ends with three entries.
	openLaunchArgument (&application, u"\"no such request\"");
	openLaunchArgument (&application, u"");
	EXPECT_EQ (application.opened,
	           (std::vector<std::u16string> {longPath, shortPath, u"no such request"}));
}

namespace {

// A framework window over a plain native one, for checking visibility. Its window class is
// registered in ShellWindowsTest::SetUp, so it can be used in tests of that fixture only.
class NativeWindow: public UWindow
{
public:
	NativeWindow (int32 type, uint32 style, bool visible) : UWindow (type, style)
	{
		setNativeHandle (CreateWindowExW (0, u"TestShellWindow", u"", WS_POPUP | (visible ? WS_VISIBLE : 0), 0, 0, 50,
		                                  50, nullptr, nullptr, nullptr, nullptr));
	}
	~NativeWindow () override { DestroyWindow (getNativeHandle ()); }
};

// Global because the window procedure has no other way to hand its findings to the test; SetUp
// empties it.
std::vector<MSG> hostMessages;

LRESULT CALLBACK hostProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	// Gives the same answer as a real frame does, so this window can pass for a running host.
	if (message == kInstanceQueryMessage)
		return kInstanceSignature;
	if (message == WM_KEYDOWN || message == WM_KEYUP)
	{
		// Only the message and its key are copied; the other fields stay zero and must not be
		// compared.
		MSG copy {};
		copy.message = message;
		copy.wParam = wParam;
		hostMessages.push_back (copy);
		return 0;
	}
	return DefWindowProcW (window, message, wParam, lParam);
}

class ShellWindowsTest: public ShellTest
{
protected:
	void SetUp () override
	{
		ShellTest::SetUp ();
		WNDCLASSW windowClass {};
		windowClass.lpfnWndProc = &hostProc;
		windowClass.lpszClassName = u"TestShellWindow";
		RegisterClassW (&windowClass);
		hostMessages.clear ();
	}
	void TearDown () override
	{
		// The shutdown goes first, because a window class cannot be unregistered while one of its
		// windows still exists.
		ShellTest::TearDown ();
		UnregisterClassW (u"TestShellWindow", nullptr);
	}
};

} // namespace

TEST_F (ShellWindowsTest, InactiveApplicationHidesFloatingWindowsUntilItComesBack)
{
	RecordingApplication application (1);
	ASSERT_FALSE (application.isQuitRequested ()) << "the controller started the platform";
	// Declared before the window it owns: locals are destroyed in reverse order, so the owner
	// outlives the owned one.
	NativeWindow document (UWindow::kDocument, 0, true);
	NativeWindow shown (UWindow::kFloating, 0, true);
	NativeWindow hidden (UWindow::kFloating, 0, false);
	NativeWindow owned (UWindow::kFloating, UWindow::kOwnedFloating, true);
	owned.setOwner (&document);

	// Going inactive hides the visible floating windows and marks them with RestoreVisible. A
	// window that was hidden already gets no mark, so the return does not bring it up.
	setApplicationActive (false);
	EXPECT_FALSE (gController->isActive ());
	EXPECT_FALSE (shown.isVisible ());
	EXPECT_EQ (shown.getIntAttribute ("RestoreVisible"), 1);
	EXPECT_FALSE (hidden.hasAttribute ("RestoreVisible"));
	EXPECT_FALSE (owned.isVisible ());

	// The return shows a marked window and removes the mark, but an owned one has to wait until
	// its owner is the active window.
	setApplicationActive (true);
	EXPECT_TRUE (gController->isActive ());
	EXPECT_TRUE (shown.isVisible ());
	EXPECT_FALSE (shown.hasAttribute ("RestoreVisible"));
	EXPECT_FALSE (hidden.isVisible ());
	EXPECT_FALSE (owned.isVisible ()) << "its owner is not the active window";

	setApplicationActive (false);
	// Set while the application is inactive, so it is the return below that brings the owned
	// window back.
	gDesktop->setActiveWindow (&document);
	setApplicationActive (true);
	EXPECT_TRUE (owned.isVisible ());
}

TEST_F (ShellWindowsTest, EmbeddedProgramForwardsUnhandledKeysToItsHost)
{
	RecordingApplication application (3, "Embedded");
	ASSERT_FALSE (application.isQuitRequested ()) << "the controller started the platform";
	HWND host = CreateWindowExW (0, u"TestShellWindow", u"Host", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
	                             nullptr, nullptr);
	ASSERT_NE (host, nullptr);
	// The low 16 bits hold the repeat count, the next 8 the scan code: 1 | (0x1E << 16) is
	// 0x001E0001.
	LPARAM param = 1 | (0x1E << 16);

	// True means the key went to the host and must not be handled here as well.
	EXPECT_TRUE (handleKeyMessage (frameWindow, WM_KEYDOWN, 'A', param));
	EXPECT_TRUE (handleKeyMessage (frameWindow, WM_KEYUP, 'A', param)) << "the release of the forwarded key";
	// The press of B was not forwarded, so its release is not either; otherwise the host would see
	// a release without a press.
	EXPECT_FALSE (handleKeyMessage (frameWindow, WM_KEYUP, 'B', 1 | (0x30 << 16))) << "a release of another key stays";
	EXPECT_FALSE (handleKeyMessage (frameWindow, WM_KEYDOWN, VK_SHIFT, 1 | (0x2A << 16)));
	EXPECT_FALSE (handleKeyMessage (frameWindow, WM_SYSKEYDOWN, VK_MENU, 1 | (0x38 << 16))) << "Alt is not swallowed";
	// Lets posted messages reach hostProc before they are counted. Exactly two may arrive: the
	// press and the release of A.
	pump ();
	ASSERT_EQ (hostMessages.size (), 2u);
	EXPECT_EQ (hostMessages[0].message, static_cast<UINT> (WM_KEYDOWN));
	EXPECT_EQ (hostMessages[1].message, static_cast<UINT> (WM_KEYUP));

	// Must be paired with leaveModal (), or the desktop would still count as modal in what
	// follows.
	gDesktop->enterModal ();
	EXPECT_FALSE (handleKeyMessage (frameWindow, WM_KEYDOWN, 'A', param)) << "nothing goes out while modal";
	gDesktop->leaveModal ();
	// Done by hand, since the window class can be unregistered in TearDown only when this window
	// is gone.
	DestroyWindow (host);
}

TEST_F (ShellWindowsTest, FrameFollowsTheApplicationsActivation)
{
	RecordingApplication application (1);
	ASSERT_FALSE (application.isQuitRequested ()) << "the controller started the platform";
	// Released when the quit closes all windows.
	auto* floating = new NativeWindow (UWindow::kFloating, 0, true);

	// For WM_ACTIVATEAPP the wParam tells the direction: FALSE when the application loses the
	// activation, TRUE when it gains it.
	SendMessageW (frameWindow, WM_ACTIVATEAPP, FALSE, 0);
	EXPECT_FALSE (gController->isActive ());
	EXPECT_FALSE (floating->isVisible ());

	SendMessageW (frameWindow, WM_ACTIVATEAPP, TRUE, 0);
	EXPECT_TRUE (gController->isActive ());
	EXPECT_TRUE (floating->isVisible ());

	// Closes all windows, so the floating window must not be touched after this call.
	gController->quit (nullptr);
	SendMessageW (frameWindow, WM_ACTIVATEAPP, FALSE, 0);
	EXPECT_TRUE (gController->isActive ()) << "ignored while quitting";
}

namespace {

// Stores the placement that the next mode 0 start finds; an application run
// first sets up the program's folders.
void storeFramePlacement (const Rect& rect, bool maximized)
{
	{
		FMessenger* messenger = gMessenger;
		// Mode 1 leaves no placement file of its own, so the next start finds just the one written
		// below.
		RecordingApplication application (1);
		MsEventHandler::instance ()->shutdown (false);
		gMessenger = messenger;
	}
	FAttributes frame;
	frame.setInt64 ("maximized", maximized ? 1 : 0);
	URect size (rect);
	frame.storeObject ("size", &size);
	// An assertion in a helper returns from the helper alone; the calling test goes on and will
	// then miss the expected placement.
	ASSERT_TRUE (saveAttributesToXmlFile (u"Frame", "frame", &frame, false));
}

Rect windowRect (HWND window)
{
	// Zeroed, so a window that cannot be read gives an empty rectangle instead of random numbers.
	RECT r {};
	GetWindowRect (window, &r);
	return Rect (r.left, r.top, r.right, r.bottom);
}

} // namespace

TEST_F (ShellTest, ModeZeroPlacesTheFrameWhereItWasLeft)
{
	struct Case
	{
		Rect stored;
		Rect expected;
	} cases[] = {
	    {Rect (100, 120, 700, 520), Rect (100, 120, 700, 520)},
	    // Off the desktop (a monitor gone since): to the corner, same size.
	    {Rect (9000, 9000, 9600, 9400), Rect (0, 0, 600, 400)},
	};
	for (const Case& c : cases)
	{
		// Has to come before the application is built, as the frame is placed during its start-up.
		storeFramePlacement (c.stored, false);
		RecordingApplication application (0);
		ASSERT_NE (frameWindow, nullptr);
		// Checked before activate: the position is already set while the frame is still to be
		// shown.
		EXPECT_EQ (windowRect (frameWindow), c.expected);
		MsEventHandler::instance ()->activate (&application);
		EXPECT_TRUE (IsWindowVisible (frameWindow));
		EXPECT_FALSE (IsZoomed (frameWindow)) << "shown as it was left";
		// The frame must be gone before the next round, or the next start would take it for a
		// running instance and decline.
		MsEventHandler::instance ()->shutdown (false);
		gMessenger = savedMessenger;
	}
}

TEST_F (ShellTest, ModeZeroKeepsThePlacementForTheNextRun)
{
	{
		RecordingApplication application (0);
		MsEventHandler::instance ()->activate (&application);
		EXPECT_TRUE (IsZoomed (frameWindow)) << "maximized when nothing was kept";
		// Leaves the maximized state first, so that the move below sets the normal position.
		ShowWindow (frameWindow, SW_RESTORE);
		// MoveWindow takes a width and a height, the stored rectangle has corners: 30 + 500 = 530
		// and 40 + 300 = 340.
		MoveWindow (frameWindow, 30, 40, 500, 300, TRUE);
		MsEventHandler::instance ()->shutdown (false);
		gMessenger = savedMessenger;
	}
	FAttributes kept;
	ASSERT_TRUE (loadAttributesFromXmlFile (u"Frame", "frame", &kept));
	URect size;
	ASSERT_TRUE (kept.restoreObject ("size", &size));
	EXPECT_EQ (size.rect, Rect (30, 40, 530, 340));
	EXPECT_EQ (kept.getInt64 ("maximized"), 0);

	{
		// The second run starts from the placement just kept and only maximizes, so the normal
		// rectangle must come through unchanged.
		RecordingApplication application (0);
		MsEventHandler::instance ()->activate (&application);
		ShowWindow (frameWindow, SW_MAXIMIZE);
		MsEventHandler::instance ()->shutdown (false);
		gMessenger = savedMessenger;
	}
	FAttributes maximized;
	ASSERT_TRUE (loadAttributesFromXmlFile (u"Frame", "frame", &maximized));
	ASSERT_TRUE (maximized.restoreObject ("size", &size));
	EXPECT_EQ (size.rect, Rect (30, 40, 530, 340)) << "the normal position, not the maximized one";
	EXPECT_EQ (maximized.getInt64 ("maximized"), 1);
}

TEST_F (ShellTest, FailedStartupKeepsThePlacementFile)
{
	storeFramePlacement (Rect (10, 20, 410, 320), true);
	{
		RecordingApplication application (0);
		// Moves the frame away from the stored place, so that a save by mistake would show in the
		// file.
		MoveWindow (frameWindow, 50, 50, 100, 100, TRUE);
		// Passing true reports a failed start, and the placement is then not written: the file
		// still holds (10, 20, 410, 320).
		MsEventHandler::instance ()->shutdown (true);
		gMessenger = savedMessenger;
	}
	FAttributes kept;
	ASSERT_TRUE (loadAttributesFromXmlFile (u"Frame", "frame", &kept));
	URect size;
	ASSERT_TRUE (kept.restoreObject ("size", &size));
	EXPECT_EQ (size.rect, Rect (10, 20, 410, 320));
}
