// The application object: construction, the start-up stages and the loop,
// quitting, the standard messages, named values and the warnings log.

#include "../dialogs/alertrecorder.h"
#include "gui/app/uapp.h"

#include "appfixture.h"
#include "savefaults.h"

#include "base/fcomponentregistry.h"
#include "base/fmessage.h"
#include "base/fonetime.h"
#include "base/fonetimesaved.h"
#include "base/ftaggedvalue.h"
#include "collect/cmlinkedlist.h"
#include "collect/cmstring.h"
#include "graphed/gcommand.h"
#include "graphed/gcommandmanager.h"
#include "gui/app/fcontroller.h"
#include "gui/app/ubaseview.h"
#include "gui/app/uwindow.h"
#include "gui/controls/ulabel.h"
#include "gui/dialogs/uaboutdialog.h"
#include "gui/dialogs/umenu.h"
#include "gui/dialogs/umenubar.h"
#include "gui/dialogs/uwindowmanager.h"
#include "gui/app/zlmrclipboard.h"
#include "gui/draw/udrawdevice.h"
#include "gui/skin/uiviewelement.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/uviewclass.h"
#include "gui/views/ustringlist.h"
#include "storage/fskinmanager.h"
#include "gui/os/win/mseventhandler.h"
#include "storage/fnpath.h"
#include "winposix/testing.h"

#include <fstream>
#include <iterator>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <string>
#include <vector>

namespace testing_ = winposix::testing;

namespace {

// What ran, in order, across the start-up procedures and the application.
std::vector<std::string> journal;

// The procedures from here on append one line to the journal and return their outcome: true lets
// the start-up go on, false makes the level fail. The level in the text is a label; the real level
// is the number handed to add (), so the two must be kept in step by the tests.
bool record0 ()
{
	journal.push_back ("level 0");
	return true;
}
// Fails at the level whose failure run () survives: the later levels are dropped, yet the
// completion and the loop still follow. fail50 below makes run () end instead.
bool fail0 ()
{
	journal.push_back ("level 0 fails");
	return false;
}
bool record50 ()
{
	journal.push_back ("level 50");
	return true;
}
bool fail50 ()
{
	journal.push_back ("level 50 fails");
	return false;
}
// Lies between the failing level 50 and level 100, to show that a failure also stops levels that
// belong to the same stretch of the start-up.
bool record70 ()
{
	journal.push_back ("level 70");
	return true;
}
bool record100 ()
{
	journal.push_back ("level 100");
	return true;
}
// Lies above the last level that run () reaches, so its line may not appear in the journal at all,
// not even after the application has ended.
bool record150 ()
{
	journal.push_back ("level 150");
	return true;
}

// An application that records its stages and ends its loop by a posted quit.
class StagedApplication: public UApplication
{
public:
	// The title matters beyond display: the test with a running instance builds its mutex and
	// window class names from "Staged". Changing it here without changing it there would let the
	// platform start-up succeed.
	explicit StagedApplication (bool baseCompletion) : UApplication (1, "Staged"), baseCompletion (baseCompletion) {}

	// Posting the quit this early is enough to end the loop later. It stays queued while the
	// stages run, which is why "canQuit" comes after "startupComplete" in the journals. Without it
	// run () would have nothing to end its loop.
	void initialize () override
	{
		journal.push_back ("initialize");
		gController->postQuit ();
	}
	void startupComplete () override
	{
		journal.push_back ("startupComplete");
		// The upload tool's completion runs none of the base steps.
		if (baseCompletion)
			UApplication::startupComplete ();
	}
	// Agreeing lets the posted quit end the loop. The journal line also proves that the loop was
	// reached, so its absence shows that run () gave up earlier.
	bool canQuit (UWindow* /*window*/) override
	{
		journal.push_back ("canQuit");
		return true;
	}

	// True passes startupComplete on to the base class, which is where level 100 runs; false
	// leaves that out, as the upload tool does.
	bool baseCompletion;
};

class ApplicationTest: public PrivateWorldTest
{
protected:
	// The program's own procedures are put aside before the lists are emptied. In the other order
	// there would be nothing left to put back, and later tests would run without them.
	void SetUp () override
	{
		PrivateWorldTest::SetUp ();
		journal.clear ();
		saved.emplace ();
		OneTimeProcedure::discardAll ();
	}
	// The order matters. The lists are emptied before records destroys the procedures they point
	// to, and saved is reset last, so that the program's own records return to lists that hold
	// nothing of this test.
	void TearDown () override
	{
		PrivateWorldTest::TearDown ();
		OneTimeProcedure::discardAll ();
		records.clear ();
		saved.reset ();
	}
	// A start-up procedure of the level; the lists keep it until discarded.
	void add (OneTimeProcedure::Function function, uint32 level)
	{
		// Constructing the procedure is what enters it in the start-up lists; no other call does
		// so. The vector only keeps the object alive for them.
		records.push_back (std::make_unique<OneTimeProcedure> (true, function, "test", level));
	}

	// Owns the procedures of the running test. It may be cleared only after discardAll, because
	// the lists refer to these objects.
	std::vector<std::unique_ptr<OneTimeProcedure>> records;
	// The program's own records, back for the tests after this one.
	std::optional<OneTimeListsSaved> saved;
};

} // namespace

TEST_F (ApplicationTest, ConstructionPublishesTheApplicationAndItsController)
{
	application = new UApplication (1, "Zelmorith Trackloft");
	EXPECT_EQ (gApplication, application);
	ASSERT_NE (gController, nullptr);
	EXPECT_FALSE (gController->isQuitting ());
	EXPECT_FALSE (application->isQuitRequested ());
	// The start-up mode is the constructor's first argument. The load state of -2 further down is
	// the value before anyone has called setSkinLoadState.
	EXPECT_EQ (application->getStartupMode (), 1);
	EXPECT_EQ (std::u16string (application->getTitle ().text16 ()), u"Zelmorith Trackloft");
	EXPECT_EQ (application->getSkinLoadState (), -2);
	EXPECT_FALSE (application->isCollectingWarnings ());
	EXPECT_EQ (application->getCreatorCode (), 0x3F3F3F3Fu);
	endApplication ();
	EXPECT_EQ (gApplication, nullptr);
	EXPECT_EQ (gController, nullptr);

	// A null title is allowed and falls back to a fixed name, which the static getApplicationName
	// also returns.
	application = new UApplication (1, nullptr);
	EXPECT_EQ (std::u16string (UApplication::getApplicationName ().text16 ()), u"Application");
}

TEST_F (ApplicationTest, TheProgramsDataDoesNotOutliveItOnTheClipboard)
{
	application = new UApplication (1, "Clipped");
	// OleInitialize answers 0 or 1 on success, the latter when the thread was already initialized,
	// so the check is for a non-negative result. Both successes must be matched by the
	// OleUninitialize at the end, and the clipboard is used only between the two.
	ASSERT_GE (OleInitialize (nullptr), 0);
	ASSERT_TRUE (ZlmrClipboard::setText (u"copied"));
	ASSERT_TRUE (ZlmrClipboard::instance ()->getData ()->hasText ());
	endApplication ();
	// The source is fetched again after the end, since the one from before may be gone with the
	// application. An object is still expected here, only without text.
	IDataSource* after = ZlmrClipboard::instance ()->getData ();
	ASSERT_NE (after, nullptr);
	EXPECT_FALSE (after->hasText ());
	OleUninitialize ();
}

TEST_F (ApplicationTest, TheWindowManagerGoesWithTheApplication)
{
	application = new UApplication (1, "Managed");
	ASSERT_NE (UWindowManager::instance (), nullptr);
	endApplication ();
	// The null check goes through peekInstance, because instance () gave a manager above although
	// the test had made none.
	EXPECT_EQ (UWindowManager::peekInstance (), nullptr);
}

namespace {

// Counts how often it is executed. The pair "AppTest" and "Counted" identifies it to the manager,
// so the calls that bind a key to it and remove it must use the same two strings.
class CountedCommand: public GCommand
{
public:
	CountedCommand () : GCommand ("AppTest", "Counted", u"Counted") {}
	// A result of 1 counts as handled, which is what makes handleKeyCommand return true for the
	// bound key.
	int32 execute (int32) override
	{
		runs++;
		return 1;
	}
	int32 runs = 0;
};

} // namespace

TEST_F (ApplicationTest, KeyCommandsGoToTheCommandManagerWhileItHoldsAny)
{
	application = new UApplication (1, "Zelmorith Trackloft");
	GCommandManager* manager = GCommandManager::instance ();
	auto* command = new CountedCommand;
	// The test's own reference keeps the command alive past removeCommand, so that runs can still
	// be read at the end. It is given back by the release on the last line.
	command->addRef ();
	ASSERT_EQ (manager->insertCommand (command), command);
	// The arguments are character, virtual key and modifiers. This key has no character, so it is
	// matched by its virtual key 48 alone; 49 below differs in nothing else.
	const UKeyCode f9 (0, 48, 0);
	ASSERT_TRUE (manager->addKeyCommand ("AppTest", "Counted", f9));
	EXPECT_TRUE (application->handleKeyCommand (f9));
	EXPECT_EQ (command->runs, 1);
	EXPECT_FALSE (application->handleKeyCommand (UKeyCode (0, 49, 0))) << "a key bound to nothing";
	manager->removeCommand ("AppTest", "Counted");
	// The manager is shared by the whole process and may hold key commands that this test did not
	// add. Only with none left does the key go on to the menu bar, so the check is made in that
	// case alone.
	if (manager->countKeyCommands () == 0)
		EXPECT_FALSE (application->handleKeyCommand (f9)) << "without key commands the menu bar (none) decides";
	// Still 1: neither the unbound key nor the key pressed after the removal has executed the
	// command again.
	EXPECT_EQ (command->runs, 1);
	command->release ();
}

// Level 100 follows "startupComplete" in the journal because StagedApplication writes its line
// first and then calls the base completion, which runs that level. Level 150 is added but not
// expected during run ().
TEST_F (ApplicationTest, StagesRunInOrderAndLevel100RunsInTheBaseCompletion)
{
	add (&record0, 0);
	add (&record50, 50);
	add (&record100, 100);
	add (&record150, 150);
	application = new StagedApplication (true);
	application->run ();
	EXPECT_EQ (journal, (std::vector<std::string> {"initialize", "level 0", "level 50", "startupComplete", "level 100",
	                                               "canQuit"}));
	EXPECT_TRUE (gController->isQuitting ());
	endApplication ();
	// With a limit of 1000 a leftover level 150 would run now and add its line to the journal. The
	// last line therefore tells whether the shutdown emptied the lists.
	EXPECT_TRUE (OneTimeProcedure::runStartup (1000));
	EXPECT_EQ (journal.back (), "canQuit") << "the level above 100 was dropped at shutdown";
}

TEST_F (ApplicationTest, UploadToolCompletionSkipsLevel100)
{
	// A level 100 procedure is waiting, but the base completion is left out, so its line must be
	// missing while the loop and the quit go on as usual.
	add (&record100, 100);
	application = new StagedApplication (false);
	application->run ();
	EXPECT_EQ (journal, (std::vector<std::string> {"initialize", "startupComplete", "canQuit"}));
}

TEST_F (ApplicationTest, FailingProcedureBelow100EndsRunSilently)
{
	// Level 0 succeeds, level 50 fails, and 70 and 100 are there to be skipped. The quit posted by
	// initialize is never answered either, since the loop does not start; hence no "canQuit".
	add (&record0, 0);
	add (&fail50, 50);
	add (&record70, 70);
	add (&record100, 100);
	application = new StagedApplication (true);
	application->run ();
	EXPECT_EQ (journal, (std::vector<std::string> {"initialize", "level 0", "level 50 fails"}))
	    << "no loop, no completion, nothing after the failure";
	// The failure shows only in this flag. A caller of run () gets no message box, so the flag is
	// the way to learn that the start-up was given up.
	EXPECT_TRUE (application->isQuitRequested ());
	EXPECT_TRUE (testing_::messageBoxes ().empty ()) << "silently";
}

TEST_F (ApplicationTest, FailingLevelZeroDropsTheRestButRunGoesOn)
{
	// Unlike a failure at level 50, this one does not end run (). Levels 50 and 100 are both
	// dropped, the latter even though the base completion is called, and no quit is requested.
	add (&fail0, 0);
	add (&record50, 50);
	add (&record100, 100);
	application = new StagedApplication (true);
	application->run ();
	EXPECT_EQ (journal, (std::vector<std::string> {"initialize", "level 0 fails", "startupComplete", "canQuit"}));
	EXPECT_FALSE (application->isQuitRequested ());
}

TEST_F (ApplicationTest, FailedPlatformStartUpMakesRunReturnAtOnce)
{
	// A running instance: the session's mutex and a frame of this program's class.
	HANDLE instance = CreateMutexW (nullptr, FALSE, u"Local\\ZlmrMain Staged");
	ASSERT_NE (instance, nullptr);
	// The braces zero every field that is not set below, so the class has no icon, cursor or menu
	// that would need care.
	WNDCLASSW frameClass {};
	frameClass.lpfnWndProc = &DefWindowProcW;
	frameClass.lpszClassName = u"ZlmrMain Staged";
	RegisterClassW (&frameClass);
	// The window is never shown; it only has to exist before the application is constructed. Its
	// class name is "ZlmrMain " followed by the application's title.
	HWND running = CreateWindowExW (0, u"ZlmrMain Staged", u"", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr,
	                                nullptr, nullptr, nullptr);
	ASSERT_NE (running, nullptr);
	// Added before the construction on purpose: the constructor is what notices the other
	// instance, and the procedure has to be in the lists by then to show that it is discarded.
	add (&record0, 0);

	application = new StagedApplication (true);
	// Both flags are already set before run () is called, so the decision to quit falls in the
	// constructor.
	EXPECT_TRUE (application->isQuitRequested ());
	EXPECT_TRUE (gController->isQuitting ());
	application->run ();
	EXPECT_TRUE (journal.empty ()) << "no stage ran";
	// Runs whatever the lists still hold. A true result and an empty journal together mean that
	// there was nothing left to run, rather than that something failed.
	EXPECT_TRUE (OneTimeProcedure::runStartup (1000));
	EXPECT_TRUE (journal.empty ()) << "the start-up procedures were discarded";
	endApplication ();
	// The window goes before its class, because Windows refuses to unregister a class that still
	// has windows.
	DestroyWindow (running);
	UnregisterClassW (u"ZlmrMain Staged", nullptr);
	CloseHandle (instance);
}

namespace {

// Refuses to quit until a test sets agree, and counts the questions, so that a test can tell a
// refused quit from one that never came up.
class VetoingApplication: public UApplication
{
public:
	VetoingApplication () : UApplication (1, "Vetoing") {}
	bool canQuit (UWindow* /*window*/) override
	{
		asked++;
		return agree;
	}
	// Keeps each state it is told, in order, so that a repeated state would show up as an extra
	// entry.
	bool activate (bool state) override
	{
		activations.push_back (state);
		return true;
	}
	int asked = 0;
	bool agree = false;
	std::vector<bool> activations;
};

} // namespace

TEST_F (ApplicationTest, QuitVetoedByTheApplicationAndPostedTwice)
{
	VetoingApplication* vetoing = new VetoingApplication;
	application = vetoing;
	gController->postQuit ();
	// Posting a quit only queues it; the idle call handles it. Calling onIdle directly lets the
	// test process the quit without entering the application's loop.
	gController->onIdle (false);
	EXPECT_EQ (vetoing->asked, 1);
	EXPECT_FALSE (gController->isQuitting ());

	// From here the count goes from 1 to 2 and not to 3: the first of the two quits is asked and
	// accepted, and the second finds the controller quitting already.
	vetoing->agree = true;
	gController->postQuit ();
	gController->postQuit ();
	gController->onIdle (false);
	EXPECT_TRUE (gController->isQuitting ());
	EXPECT_EQ (vetoing->asked, 2) << "the second Quit found quitting set and asked nobody";
}

TEST_F (ApplicationTest, MenuQuitCountsOnlyTheExactTag)
{
	VetoingApplication* vetoing = new VetoingApplication;
	application = vetoing;
	// "MenuCanSelect" asks whether the application would handle a tag. It answers 1 for About (16)
	// and 0 for Close (3), which this application does not handle itself.
	FMessage canSelect ("MenuCanSelect");
	canSelect.setInt64 ("Tag", 16);
	EXPECT_EQ (application->handleMessage (&canSelect), 1);
	canSelect.setInt64 ("Tag", 3);
	EXPECT_EQ (application->handleMessage (&canSelect), 0);

	FMessage select ("MenuSelect");
	// The tag is 4294967303, whose lower 32 bits are 7, the tag of Quit. Narrowing it to 32 bits
	// before comparing would quit here, and asked would no longer be 0.
	select.setInt64 ("Tag", 7 + (int64 (1) << 32));
	EXPECT_EQ (application->handleMessage (&select), 0);
	EXPECT_EQ (vetoing->asked, 0);
	select.setInt64 ("Tag", 16);
	// Selecting About opens an alert, which the recorder answers and notes. It is installed only
	// around that one message and removed before its notes are read.
	AlertRecorder* alerts = new AlertRecorder;
	alerts->install ();
	EXPECT_EQ (application->handleMessage (&select), 1);
	alerts->uninstall ();
	EXPECT_EQ (alerts->shown, (std::vector<std::u16string> {u"Vetoing"})) << "About shows the application name";
	alerts->release ();
	select.setInt64 ("Tag", 7);
	// Quit from the menu still asks canQuit, so the application has to agree first or the
	// controller would not be quitting afterwards.
	vetoing->agree = true;
	EXPECT_EQ (application->handleMessage (&select), 1);
	EXPECT_TRUE (gController->isQuitting ());
}

TEST_F (ApplicationTest, DeactivationClearsTheModifiersAndTellsTheApplication)
{
	VetoingApplication* vetoing = new VetoingApplication;
	application = vetoing;
	// A held Shift makes the clearing visible: after the deactivation the modifiers must be 0, as
	// a key released while another program is active would not be seen here.
	gController->setModifiers (UKeyCode::kShift);
	gController->setActive (false);
	EXPECT_FALSE (gController->isActive ());
	EXPECT_EQ (gController->getModifiers (), 0u);
	gController->setActive (false);
	gController->setActive (true);
	// Three calls give two entries. The controller starts active, so the first false is a change,
	// the second false is not, and the final true is one again.
	EXPECT_EQ (vetoing->activations, (std::vector<bool> {false, true})) << "only changes are told";
}

TEST_F (ApplicationTest, CompletionWaitsForTheSkinLoaderThread)
{
	struct Case
	{
		// The state the loader thread leaves behind: 0 lets the program go on, -1 makes the
		// completion quit.
		int32 outcome;
		bool quits;
	} cases[] = {{0, false}, {-1, true}};
	for (const Case& c : cases)
	{
		application = new UApplication (1, "Skinned");
		// Closing releases the window; the test keeps it to look at it.
		auto* splash = new UWindow (UWindow::kModal);
		splash->addRef ();
		splash->show ();
		application->setStartupWindow (splash);
		// State 1 says that loading is under way. It is set before the thread starts, so that the
		// thread's outcome cannot be overwritten by it.
		application->setSkinLoadState (1);
		// The outcome arrives about 30 ms late. A completion that did not wait would still see 1
		// and would miss the -1 of the second case.
		std::thread loader ([&] {
			std::this_thread::sleep_for (std::chrono::milliseconds (30));
			application->setSkinLoadState (c.outcome);
		});
		// Called directly, without run (), so that the wait for the loader is tested apart from
		// the other stages.
		application->startupComplete ();
		// The thread refers to the application and the case by reference, so it must have ended
		// before either goes away. A std::thread destroyed without a join would also terminate the
		// program.
		loader.join ();
		EXPECT_EQ (gController->isQuitting (), c.quits) << c.outcome;
		EXPECT_EQ (application->getStartupWindow (), nullptr);
		gMessenger->deliver ();  // the close that was posted to it
		EXPECT_TRUE (splash->hasWindowFlag (UWindow::kClosing)) << "the start-up window was closed";
		EXPECT_FALSE (splash->isVisible ());
		splash->release ();
		endApplication ();
	}
}

namespace {

// Shows a splash window during start-up.
class SplashApplication: public StagedApplication
{
public:
	// Needs the base completion, because the wait for the start-up window takes place there.
	SplashApplication () : StagedApplication (true) {}
	void initialize () override
	{
		// The base version posts the quit that later ends the loop; without this call the test
		// would not return from run ().
		StagedApplication::initialize ();
		// Closing all windows at quit releases it.
		setStartupWindow (new UWindow (UWindow::kModal));
		// Shift counts as held from now on, so the completion finds a modifier as soon as it
		// starts to wait for the splash.
		gController->setModifiers (UKeyCode::kShift);
	}
};

} // namespace

TEST_F (ApplicationTest, HeldModifierEndsTheSplashWaitAtOnce)
{
	// The limit is made long on purpose: if the modifier were ignored, the test would hang
	// noticeably instead of passing once a short limit ran out.
	UApplication::setStartupWaitLimit (60000);
	application = new SplashApplication;
	application->run ();
	// The limit is static and outlives the application, so the long one must not stay in force for
	// the tests that follow.
	UApplication::setStartupWaitLimit (8000);
	EXPECT_EQ (journal, (std::vector<std::string> {"initialize", "startupComplete", "canQuit"}));
	EXPECT_EQ (application->getStartupWindow (), nullptr);
}

TEST_F (ApplicationTest, NamedValuesKeepTheirFirstValue)
{
	application = new UApplication (1, "Named");
	// "tempo" appears twice to show that 2.5 is kept and 9 ignored. "zero value" is given, but as
	// 0.
	const UApplication::NamedFloat values[] = {{"zero value", 0.0f}, {"tempo", 2.5f}, {"tempo", 9.0f}};
	application->setNamedValues (values, 3);
	// The results read the other way round from what the name suggests: 0 means set and 1 means
	// not set. A value of 0 is reported like a name that was never given.
	EXPECT_EQ (application->isNamedValueSet ("tempo"), 0);
	EXPECT_EQ (application->isNamedValueSet ("zero value"), 1);
	EXPECT_EQ (application->isNamedValueSet ("never set"), 1);

	TaggedValue value;
	// Again 0 means found. 2.5 is exact in a float, so comparing it as a double needs no
	// tolerance.
	EXPECT_EQ (application->getNamedValue ("tempo", value), 0);
	EXPECT_DOUBLE_EQ (value.asNumber (), 2.5);
	EXPECT_EQ (application->getNamedValue ("never set", value), 1);
	EXPECT_EQ (application->getNamedValue ("undefined", value), 1) << "the default entry's own name";
}

TEST_F (ApplicationTest, UniqueTimeStampsIncreaseWithinOneMillisecond)
{
	// Both stamps are taken with the test clock set to 5000, so the second cannot be larger merely
	// because time went by; the function has to see to it itself.
	testing_::useTestClock (5000);
	uint32 first = UApplication::uniqueTimeStamp ();
	uint32 second = UApplication::uniqueTimeStamp ();
	EXPECT_GT (second, first);
}

namespace {

// Opens b.xml and refuses every other name. Each attempt is noted, with a question mark added if
// the flags are not 0, so unexpected flags would spoil the comparison.
class OpeningApplication: public UApplication
{
public:
	OpeningApplication () : UApplication (1, "Opening") {}
	bool openDocument (FNPath* path, int32 flags) override
	{
		opened.push_back (std::u16string (path->getName ().text16 ()) + (flags == 0 ? u"" : u"?"));
		return path->getName () == String (u"b.xml");
	}
	std::vector<std::u16string> opened;
};

} // namespace

TEST_F (ApplicationTest, OpenDocumentsOpensEachAndTellsWhetherOneOpened)
{
	OpeningApplication* opening = new OpeningApplication;
	application = opening;
	CmLinkedList paths;
	// Makes the list the owner of the paths added below; the test itself releases none of them.
	paths.ownership = 1;
	// An empty list opens nothing, so the answer is false and openDocument is not called.
	EXPECT_FALSE (opening->openDocuments (paths));
	paths.add (new FNPath (u"Z:\\a.xml", FPath::kFile));
	paths.add (new FNPath (u"Z:\\b.xml", FPath::kFile));
	paths.add (new FNPath (u"Z:\\c.xml", FPath::kFile));
	// a.xml fails, b.xml opens and c.xml fails. The result is true although the last one failed,
	// and c.xml is still tried after a success, so the loop neither stops early nor returns just
	// the last outcome.
	EXPECT_TRUE (opening->openDocuments (paths));
	EXPECT_EQ (opening->opened, (std::vector<std::u16string> {u"a.xml", u"b.xml", u"c.xml"}));
}

// ---- The warnings log --------------------------------------------------------------------------------------------

TEST_F (ApplicationTest, WarningsAreKeptOnlyWhileCollectingAndOncePerKey)
{
	application = new UApplication (1, "Warned");
	// Collecting is still off. The key given with the second warning is not remembered either;
	// otherwise the same key could not be reported once collecting begins.
	application->addWarning (u"dropped");
	application->addWarningOnce ("key", u"dropped too");
	EXPECT_EQ (application->getWarnings ().getCount (), 0);
	EXPECT_FALSE (application->isWarningReported ("key"));

	application->setCollectWarnings (true);
	// Empty and null texts are both accepted and leave no entry, so the first entry in the list is
	// "first".
	application->addWarning (u"");
	application->addWarning (nullptr);
	application->addWarning (u"first");
	application->addWarningOnce ("key", u"once");
	application->addWarningOnce ("key", u"twice");
	// The last argument picks the ending of the sentence: true says the data is ignored, false
	// that it is being discarded. The first argument is the key, so the second "midi" call adds
	// nothing although its flag differs.
	application->addUnsupportedDataWarning ("midi", u"MIDI", true);
	application->addUnsupportedDataWarning ("video", u"Video", false);
	application->addUnsupportedDataWarning ("midi", u"MIDI", false);
	// Without a name there is no warning, and the key stays unreported, so a later call with a
	// proper name could still use it.
	application->addUnsupportedDataWarning ("none", nullptr, true);
	EXPECT_FALSE (application->isWarningReported ("none"));

	std::vector<std::u16string> texts;
	// A reference to the application's own list, not a copy; that is why its count can be read
	// again after clearWarnings.
	const CmLinkedList& warnings = application->getWarnings ();
	for (int32 i = 0; i < warnings.getCount (); i++)
		texts.push_back (static_cast<CmString*> (warnings.at (i))->text16 ());
	EXPECT_EQ (texts, (std::vector<std::u16string> {
	                      u"first", u"once",
	                      u"The project file contains 'MIDI' data which is not supported by this program version. The "
	                      u"data is ignored.",
	                      u"The project file contains 'Video' data which is not supported by this program version. "
	                      u"The data is being discarded.",
	                  }));

	// Clears the keys together with the texts, but does not switch collecting off: the same key
	// can be reported again right away.
	application->clearWarnings ();
	EXPECT_EQ (warnings.getCount (), 0);
	EXPECT_FALSE (application->isWarningReported ("key"));
	application->addWarningOnce ("key", u"again");
	EXPECT_EQ (warnings.getCount (), 1);
}

namespace uapp_warnings_test {

// Notes the warnings list of each alert before answering it.
class WarningListRecorder: public AlertRecorder
{
public:
	// The notes are taken before the base class is called, since that is what answers the alert.
	int32 handleMessage (FMessage* message) override
	{
		// The desktop may be missing, in which case there is no dialog and the message goes
		// straight on to the base class.
		UWindow* dialog = gDesktop ? gDesktop->findWindowByType (UWindow::kModal) : nullptr;
		if (message->isMessage ("look") && dialog && !dialog->hasWindowFlag (UWindow::kClosing))
		{
			// The filter finds a view by its class name, which is what makes the cast to
			// UStringList valid.
			ViewClassFilter filter ("UStringList");
			if (auto* list = static_cast<UStringList*> (dialog->findView (filter)))
			{
				heights.push_back (list->getHeight ());
				rowHeights.push_back (list->getRowHeight ());
				std::vector<std::u16string> texts;
				for (int32 i = 0; i < list->countStrings (); i++)
				{
					// A copy is converted, so that asking for wide text leaves the list's own
					// string as it was.
					String text (list->getStringAt (i));
					text.makeWide ();
					texts.push_back (text.text16 ());
				}
				rows.push_back (texts);
				selections.push_back (list->getSelectedIndex ());
			}
		}
		return AlertRecorder::handleMessage (message);
	}
	// The four vectors grow together, one entry for each look at an alert with a list, so the same
	// index in each belongs to the same look.
	std::vector<int32> heights;
	std::vector<int32> rowHeights;
	std::vector<int32> selections;
	std::vector<std::vector<std::u16string>> rows;
};

} // namespace uapp_warnings_test

TEST_F (ApplicationTest, ShowingTheWarningsClearsThemAndAnEmptyLogShowsNothing)
{
	application = new UApplication (1, "Warned");
	// With nothing collected the answer is false and no box appears, so a caller need not check
	// for an empty log first.
	EXPECT_FALSE (application->showWarnings (nullptr));
	EXPECT_TRUE (testing_::messageBoxes ().empty ());
	application->setCollectWarnings (true);
	application->addWarning (u"late upload");
	auto* alerts = new uapp_warnings_test::WarningListRecorder;
	alerts->install ();
	EXPECT_TRUE (application->showWarnings (nullptr));
	alerts->uninstall ();
	// Exactly one look is expected, and the assertion also guards the indexing below. The
	// selection of 0 means that the first row starts out selected.
	ASSERT_EQ (alerts->rows.size (), 1u) << "the warnings are a list in the alert";
	EXPECT_EQ (alerts->rows[0], (std::vector<std::u16string> {u"late upload"}));
	EXPECT_EQ (alerts->selections[0], 0);
	alerts->release ();
	// Showing the warnings also empties the log, so the second call has nothing to show. The
	// recorder is already removed by then, and no alert is expected.
	EXPECT_EQ (application->getWarnings ().getCount (), 0);
	EXPECT_FALSE (application->showWarnings (nullptr));
}

TEST_F (ApplicationTest, TheWarningsListShowsTenToTwentyRowsOfTwentyPixels)
{
	application = new UApplication (1, "Warned");
	// Metric 7 is the one the list takes its row height from; set to 20, it makes the expected
	// heights easy to work out.
	UScheme* scheme = new UScheme;
	// Rows of 20 trim nothing from heights of whole rows of 20.
	scheme->setMetric (7, 20);
	UScheme::setMainScheme (scheme);
	// The main scheme keeps its own reference, so the test can let go of the one it got from new.
	scheme->release ();
	struct Case
	{
		int32 count;
		int32 height;
	};
	// The height is held between 10 and 20 rows: 3 warnings still get 10 rows, 10 * 20 = 200, and
	// 35 are cut to 20 rows, 20 * 20 = 400. The list holds every warning in both cases.
	for (const Case& c : {Case {3, 200}, Case {35, 400}})
	{
		application->setCollectWarnings (true);
		// The letter starts again at a after z, so with 35 warnings the texts at 0 and 26 are the
		// same. addWarning keeps repeated texts, so the list still has 35 rows.
		for (int32 i = 0; i < c.count; i++)
			application->addWarning ((u"warning " + std::u16string (1, char16_t (u'a' + i % 26))).c_str ());
		auto* alerts = new uapp_warnings_test::WarningListRecorder;
		alerts->install ();
		EXPECT_TRUE (application->showWarnings (nullptr));
		alerts->uninstall ();
		ASSERT_EQ (alerts->heights.size (), 1u);
		EXPECT_EQ (alerts->heights[0], c.height) << c.count;
		EXPECT_EQ (alerts->rowHeights[0], 20);
		EXPECT_EQ (alerts->rows[0].size (), size_t (c.count));
		alerts->release ();
	}
	// The scheme is shared by the whole process, so it is taken away again before the next test.
	UScheme::setMainScheme (nullptr);
}

namespace {

// The lines of a UTF-16 LE text after its byte-order mark, split at CR LF;
// the text after the last CR LF is the last entry.
std::vector<std::u16string> readLines (const std::string& file, std::string& head)
{
	// Binary mode keeps the bytes as written; otherwise a line end could be translated and the
	// check for CR LF would mean nothing.
	std::ifstream in (file, std::ios::binary);
	std::string bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char> ());
	// The first two bytes are returned apart, so the caller can check the byte-order mark. A file
	// shorter than that gives a shorter head and one empty line.
	head = bytes.substr (0, 2);
	std::u16string text;
	// Low byte first: FC 00 becomes 0x00FC. The casts to unsigned char keep a byte such as FC from
	// being widened as a negative number. An odd byte at the end is left out.
	for (size_t i = 2; i + 1 < bytes.size (); i += 2)
		text += static_cast<char16_t> (static_cast<unsigned char> (bytes[i]) | (static_cast<unsigned char> (bytes[i + 1]) << 8));
	std::vector<std::u16string> lines;
	size_t start = 0;
	// The text "a", CR LF, "b", CR LF gives the three entries "a", "b" and an empty one. That last
	// entry is how the tests see a final line end.
	for (size_t end; (end = text.find (u"\r\n", start)) != std::u16string::npos; start = end + 2)
		lines.push_back (text.substr (start, end - start));
	lines.push_back (text.substr (start));
	return lines;
}

} // namespace

TEST_F (ApplicationTest, ExportedWarningsAreUtf16LinesWithTheirFrame)
{
	application = new UApplication (1, "Zelmorith Trackloft");
	application->setCollectWarnings (true);
	application->addWarning (u"first warning");
	application->addWarning (u"zweite Warnung \u00fc");

	// The same file under two names: "/tmp/w.txt" for reading back and "Z:\\tmp\\w.txt" for the
	// application. Copying character by character is enough as long as the path is plain ASCII.
	std::string posix = base + "/warnings.txt";
	std::u16string windows = u"Z:" + std::u16string (posix.begin (), posix.end ());
	for (char16_t& c : windows)
		c = c == u'/' ? u'\\' : c;
	FNPath file (windows.c_str (), FPath::kFile);
	FNPath document (u"Z:\\songs\\Session.song", FPath::kFile);
	ASSERT_TRUE (application->writeWarnings (file, &document));

	std::string head;
	std::vector<std::u16string> lines = readLines (posix, head);
	EXPECT_EQ (head, std::string ("\xFF\xFE"));
	std::u16string separator (54, u'-');
	// Nine entries: title, loading line, separator, empty line, two warnings, empty line,
	// separator, and the empty rest after the final line end.
	ASSERT_EQ (lines.size (), 9u);
	std::u16string title = u"Zelmorith Trackloft Warnings (";
	EXPECT_EQ (lines[0].substr (0, title.size ()), title);
	EXPECT_EQ (lines[0].back (), u')');
	// The title's length plus 1 allows for the closing bracket; anything longer means there is
	// text between the brackets.
	EXPECT_GT (lines[0].size (), title.size () + 1) << "the date and time";
	EXPECT_EQ (lines[1], u"On loading: Z:\\songs\\Session.song");
	EXPECT_EQ (lines[2], separator);
	EXPECT_EQ (lines[3], u"");
	EXPECT_EQ (lines[4], u"first warning");
	EXPECT_EQ (lines[5], u"zweite Warnung \u00fc");
	EXPECT_EQ (lines[6], u"");
	EXPECT_EQ (lines[7], separator);
	EXPECT_EQ (lines[8], u"") << "a final line end, no terminating zero";

	// The same file is written again. Eight entries instead of seventeen show that it was replaced
	// and not added to.
	ASSERT_TRUE (application->writeWarnings (file, nullptr));
	lines = readLines (posix, head);
	ASSERT_EQ (lines.size (), 8u) << "no document, no loading line";
	EXPECT_EQ (lines[1], separator);
}

TEST_F (ApplicationTest, AFailedStepOfTheWarningsExportKeepsTheFileItWouldReplace)
{
	application = new UApplication (1, "Zelmorith Trackloft");
	application->setCollectWarnings (true);
	application->addWarning (u"a warning");
	std::filesystem::create_directories (base + "/export");
	const std::string posix = base + "/export/warnings.txt";
	// The unnamed stream is closed at the end of the statement, so the older text is on disk
	// before the export begins.
	std::ofstream (posix) << "older warnings";
	std::u16string windows = u"Z:" + std::u16string (posix.begin (), posix.end ());
	for (char16_t& c : windows)
		c = c == u'/' ? u'\\' : c;
	FNPath file (windows.c_str (), FPath::kFile);
	// The helper gets the export as a function, so it can run it under the failures it arranges.
	// It returns its findings as text, and an empty string means it found nothing wrong.
	std::string problems =
	    savefaults::failEachStep (posix, windows, true, [&] { return application->writeWarnings (file, nullptr); }, true);
	EXPECT_EQ (problems, "");
}

namespace {

// Changes no text and measures nothing. It is installed only so that the test can see the shutdown
// remove it.
class PlainTextHook: public UTextHook
{
public:
	const char16* replaceText (UDrawDevice*, const char16* text, const URect&) override { return text; }
	int32 getStringWidth (const UFont*, const char16*) override { return 0; }
	void getStringBounds (const UFont*, const char16*, URect&) override {}
};

// The registry needs a function to register a component. The test looks up the description only,
// so returning nothing is enough.
FUnknown* createNothing (void*, FComponentDescription*)
{
	return nullptr;
}

} // namespace

TEST_F (ApplicationTest, ShutdownTakesDownTheBuilderSkinsComponentsAndTextHook)
{
	application = new UApplication (1, "Shutdown");
	UIWizard* builder = UIWizard::getInstance ();
	builder->addRef ();  // kept to see the process-wide reference go
	// The reference from new goes to the process-wide pointer, and the addRef below adds the
	// test's own. A count of 1 after the end therefore means that the shutdown released exactly
	// the first.
	FSkinManager* skins = new FSkinManager;
	FSkinManager::instance = skins;
	skins->addRef ();
	const FUID classID (0x5E1F0D2A, 0x11C84B7E, 0x9D3A6F20, 0x7B4C8E13);
	ASSERT_TRUE (FComponentRegistry::instance->registerComponent ("Shutdown Test", "One", 1, &createNothing, classID));
	// The hook lives on the test's stack, so a hook left installed after the shutdown would point
	// to an object that ends with this test.
	PlainTextHook hook;
	setTextHook (&hook);

	endApplication ();
	EXPECT_EQ (UIWizard::instance, nullptr);
	EXPECT_EQ (builder->getRefCount (), 1) << "the process-wide builder was let go";
	EXPECT_EQ (FSkinManager::instance, nullptr);
	EXPECT_EQ (skins->getRefCount (), 1);
	EXPECT_EQ (FComponentRegistry::instance->findDescription (classID), nullptr) << "the registry shut down";
	EXPECT_EQ (getTextHook (), nullptr);
	builder->release ();
	skins->release ();
}

namespace {

// Notes the objects it is told go away.
class MenuKeepingApplication: public UApplication
{
public:
	MenuKeepingApplication () : UApplication (1, "Keeping") {}
	// The pointer is noted before the base class drops its own use of the object. The notes are
	// for comparing only, since the objects are being destroyed.
	void removeObject (CmObject* object) override
	{
		removed.push_back (object);
		UApplication::removeObject (object);
	}
	std::vector<CmObject*> removed;
};

} // namespace

TEST_F (ApplicationTest, StandardFileAndEditMenusCarryTheCommandsAndTheirKeys)
{
	application = new UApplication (1, "Menus");
	UMenuBar* bar = application->createMenuBar ();
	ASSERT_NE (bar, nullptr);
	ASSERT_EQ (bar->countMenus (), 2);
	UMenu* file = application->getFileMenu ();
	UMenu* edit = application->getEditMenu ();
	EXPECT_EQ (bar->getMenu (0), file);
	EXPECT_EQ (bar->getMenu (1), edit);
	EXPECT_EQ (std::u16string (file->getTitle ().text16 ()), u"File");
	EXPECT_EQ (std::u16string (edit->getTitle ().text16 ()), u"Edit");
	EXPECT_TRUE (edit->hasFlag (UMenuItem::kCannotDisable));

	// One expected menu item. For separators the name is empty and the tag 0, and the key is left
	// empty as well.
	struct Entry
	{
		const char16* title;  // "~-~" for a separator
		int32 tag;
		const char8* name;
		UKeyCode key;
	};
	const UKeyCode none;
	auto ctrl = [] (char16 c) { return UKeyCode (c, 0, UKeyCode::kControl); };
	const std::vector<Entry> fileEntries = {
	    {u"New", 1, "kNewMenuItem", ctrl (u'N')},        {u"Open...", 2, "kOpenMenuItem", ctrl (u'O')},
	    {u"Close", 3, "kCloseMenuItem", ctrl (u'W')},    {u"~-~", 0, "", none},
	    {u"Save", 4, "kSaveMenuItem", ctrl (u'S')},      {u"Save As...", 5, "kSaveAsMenuItem", none},
	    {u"Revert", 6, "kRevertMenuItem", none},         {u"~-~", 0, "", none},
	    {u"Quit", 7, "quit item", ctrl (u'Q')},
	};
	const std::vector<Entry> editEntries = {
	    {u"Undo", 8, "kUndoMenuItem", ctrl (u'Z')},      {u"Redo", 9, "kRedoMenuItem", ctrl (u'Y')},
	    {u"~-~", 0, "", none},                            {u"Cut", 10, "kCutMenuItem", ctrl (u'X')},
	    {u"Copy", 11, "kCopyMenuItem", ctrl (u'C')},     {u"Paste", 12, "kPasteMenuItem", ctrl (u'V')},
	    {u"Delete", 13, "kDeleteMenuItem", UKeyCode (0, 22, 0)}, {u"~-~", 0, "", none},
	    {u"Select All", 14, "kSelectAllMenuItem", ctrl (u'A')}, {u"Select None", 15, "kSelectNoneMenuItem", none},
	};
	for (auto [menu, entries] : {std::pair (file, &fileEntries), std::pair (edit, &editEntries)})
	{
		// The counts must agree before the loop, as it uses the same index for the menu and for
		// the table.
		ASSERT_EQ (menu->countItems (), static_cast<int32> (entries->size ()));
		for (int32 i = 0; i < menu->countItems (); i++)
		{
			const Entry& e = (*entries)[static_cast<size_t> (i)];
			UMenuItem* item = menu->getItem (i);
			SCOPED_TRACE (std::string (String (e.title).text8 ()));
			EXPECT_EQ (std::u16string (item->getTitle ().text16 ()), e.title);
			EXPECT_EQ (item->getTag (), e.tag);
			// The name's text may be null, and a std::string must not be built from a null
			// pointer, so null is compared as an empty name.
			EXPECT_EQ (std::string (item->getName ().text8 () ? item->getName ().text8 () : ""), e.name);
			UKeyCode key;
			bool hasKey = item->getKeyCode (key);
			// A key is expected if it has a character or a virtual key. Delete has only the
			// virtual key 22, so testing the character alone would miss it.
			EXPECT_EQ (hasKey, e.key.character != 0 || e.key.virtualKey != 0);
			if (hasKey)
				EXPECT_TRUE (key.isEqual (e.key));
			if (!item->isSeparator ())
			{
				// Items find their way back to the application as their handler, and getMenuItem
				// finds the same item by its tag. Separators are left out because they share the
				// tag 0.
				EXPECT_EQ (item->getHandler (), application);
				EXPECT_EQ (application->getMenuItem (e.tag), item);
			}
		}
	}
	// Undo and Redo start disabled, while Cut starts enabled. Cut is at index 3 because the
	// separator takes index 2.
	UMenuItem* undo = edit->getItem (0);
	EXPECT_TRUE (undo->hasFlag (UMenuItem::kFixedState));
	EXPECT_FALSE (undo->isEnabled ());
	EXPECT_FALSE (edit->getItem (1)->isEnabled ());
	EXPECT_TRUE (edit->getItem (3)->isEnabled ());

	// Tag 16 belongs to About, which is in neither of the two menus, so it is found only once an
	// application menu is set. Tag 0 finds nothing although the separators carry it.
	EXPECT_EQ (application->getMenuItem (16), nullptr) << "no application menu";
	EXPECT_EQ (application->getMenuItem (0), nullptr);
	EXPECT_EQ (application->getMenuItem (17), nullptr);
	gController->setMenuBar (bar);
	auto* appMenu = new UMenu (u"Menus", 0, nullptr);
	UMenuItem* about = appMenu->appendCommandItem (u"About", 16, application);
	bar->setApplicationMenu (appMenu);
	EXPECT_EQ (application->getMenuItem (16), about);

	// Ctrl+Q through the menu bar's shortcuts quits.
	EXPECT_TRUE (application->handleKeyCommand (UKeyCode (u'q', 0, UKeyCode::kControl)));
	// The key was sent as a small q while the item was given a capital Q, so the shortcut matches
	// without regard to case.
	EXPECT_TRUE (gController->isQuitting ());
}

TEST_F (ApplicationTest, DestroyedMenusAreReportedAndTheStandardOnesForgotten)
{
	auto* keeping = new MenuKeepingApplication;
	application = keeping;
	UMenuBar* bar = application->createMenuBar ();
	UMenu* file = application->getFileMenu ();
	UMenu* edit = application->getEditMenu ();
	// A menu that the application did not make and does not hold. Its end is reported all the
	// same, when the only reference is released.
	auto* loose = new UMenu (u"Loose", 0, nullptr);
	loose->release ();
	EXPECT_EQ (keeping->removed, std::vector<CmObject*> {loose});
	// Releasing the bar destroys its two menus in their order. From here on file and edit are only
	// compared as pointers and must not be used.
	bar->release ();
	EXPECT_EQ (keeping->removed, (std::vector<CmObject*> {loose, file, edit}));
	EXPECT_EQ (application->getFileMenu (), nullptr);
	EXPECT_EQ (application->getEditMenu (), nullptr);
	// Save is looked up after its menu has gone: the answer must be null rather than a search
	// through a destroyed menu.
	EXPECT_EQ (application->getMenuItem (4), nullptr);
}

TEST_F (ApplicationTest, StartupInfoGoesToTheInfoLineOfAnAboutBoxStartupWindow)
{
	application = new UApplication (1, "Started");
	application->setStartupInfo (u"nowhere");  // no start-up window: nothing

	// The first argument tells the two kinds apart: a true one gets the prefix "Initializing: "
	// from setStartupInfo, a false one shows the text alone.
	auto* splash = new UAboutDialog (true, u"Splash", static_cast<UBitmap*> (nullptr), false);
	application->setStartupWindow (splash);
	application->setStartupInfo (u"fonts");
	EXPECT_EQ (std::u16string (String (splash->getInfoLabel ()->getName ()).text16 ()), u"Initializing: fonts");
	application->setStartupInfo (nullptr);
	EXPECT_EQ (std::u16string (String (splash->getInfoLabel ()->getName ()).text16 ()), u"Initializing: ");

	auto* about = new UAboutDialog (false, u"About", static_cast<UBitmap*> (nullptr), false);
	application->setStartupWindow (about);
	application->setStartupInfo (u"skins");
	EXPECT_EQ (std::u16string (String (about->getInfoLabel ()->getName ()).text16 ()), u"skins");
	// An empty text leaves the line of this kind of box unchanged, while the box made with true
	// above went back to its bare prefix.
	application->setStartupInfo (u"");
	EXPECT_EQ (std::u16string (String (about->getInfoLabel ()->getName ()).text16 ()), u"skins");

	// The status of the start-up work: prefixed in any about box, cleared by an empty text.
	application->setStartupWindow (about);
	// Unlike setStartupInfo, this static call adds the prefix here too, although the box was made
	// with false.
	UApplication::showStartupStatus (u"Reverb.dll");
	EXPECT_EQ (std::u16string (String (about->getInfoLabel ()->getName ()).text16 ()), u"Initializing: Reverb.dll");
	UApplication::showStartupStatus (u"");
	EXPECT_EQ (std::u16string (String (about->getInfoLabel ()->getName ()).text16 ()), u"");

	// Any other window is left alone.
	auto* plain = new UWindow (URect (0, 0, 100, 100), 0, "plain");
	application->setStartupWindow (plain);
	application->setStartupInfo (u"ignored");

	// The application lets go of the window before the test releases all three, so it is not left
	// with a pointer to a destroyed one.
	application->setStartupWindow (nullptr);
	plain->release ();
	about->release ();
	splash->release ();
}

namespace {

// Makes the controls that nothing else made, named after their "flavour".
class ControlMakingApplication: public UApplication
{
public:
	ControlMakingApplication () : UApplication (1, "Controls") {}
	// The view is named after the element's "flavour", so the names of the finished subviews show
	// which elements came through here. The count and the controller are kept to check how the
	// builder called.
	UView* createControl (UIViewElement* element, IController* controller) override
	{
		asked++;
		seenController = controller;
		const char8* flavour = static_cast<UIControlElement*> (element)->getAttribute ("flavour");
		return new UView (URect (0, 0, 20, 10), flavour);
	}
	int asked = 0;
	IController* seenController = nullptr;
};

// Ignores the element and always uses the same name. The template gives its element the flavour
// "no", so a view called "registered" can only have come from this function.
UView* makeRegisteredControl (UIViewElement*, IController*)
{
	return new UView (URect (0, 0, 10, 10), "registered");
}

// The names of the root's subviews, in order.
std::vector<std::string> subviewNames (UView* root)
{
	std::vector<std::string> names;
	for (UView* sub : root->getSubviews ())
		names.push_back (sub->getName ().text8 ());
	return names;
}

} // namespace

TEST_F (ApplicationTest, TheBuilderAsksTheApplicationForAControlNothingElseMade)
{
	// The registration belongs to the class and not to an application, so it still holds for the
	// second application further down.
	UControlClass::registerClass ("ApplicationTestRegistered", &makeRegisteredControl);
	const char8* text = "<template name=\"T\"><control class=\"ApplicationTestUnknown\" flavour=\"lemon\"/>"
	                    "<control class=\"ApplicationTestOther\" flavour=\"lime\"/><control class=\"ApplicationTestRegistered\" flavour=\"no\"/>"
	                    "</template>";
	FController controller;

	auto* making = new ControlMakingApplication;
	application = making;
	TRefHolder<UIWizard> wizard (new UIWizard, false);
	wizard->addDescriptionText (text);
	UView* root = wizard->createViewFromTemplate ("T", controller.asController (), static_cast<UBaseView*> (nullptr));
	ASSERT_NE (root, nullptr);
	// Subviews keep the template's order: two made by the application, then the registered one.
	// The application was asked twice for three controls.
	EXPECT_EQ (subviewNames (root), (std::vector<std::string> {"lemon", "lime", "registered"}));
	EXPECT_EQ (making->asked, 2) << "a registered class is not asked of the application";
	EXPECT_EQ (making->seenController, controller.asController ());
	// The views go before the application that made them is ended.
	root->release ();
	endApplication ();

	// The base application makes nothing: only the registered class's control.
	application = new UApplication (1, "Plain");
	TRefHolder<UIWizard> plainWizard (new UIWizard, false);
	plainWizard->addDescriptionText (text);
	root = plainWizard->createViewFromTemplate ("T", controller.asController (), static_cast<UBaseView*> (nullptr));
	ASSERT_NE (root, nullptr);
	// The two unknown controls are simply missing. The template is still built, so a control that
	// nobody makes does not fail the whole view.
	EXPECT_EQ (subviewNames (root), (std::vector<std::string> {"registered"}));
	root->release ();
}
