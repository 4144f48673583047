/*
 * Tests the file system's shell side: opening files and addresses, revealing paths, shell links,
 * and the file and folder selectors with the folders they remember. A test usually makes real
 * files, sets up the shell's answer or queues dialog answers, calls the function, then compares
 * the recorded requests with the expected texts. Queued answers are used up in order, so they must
 * be scripted before the selector runs. Remembered folders live in one "Default Paths" group
 * shared by the whole process, which is why the fixture removes it around every test. Paths for
 * std::filesystem come from host (), those for the code under test from win ().
 */
#include "collect/cmarray.h"
#include "storage/fdefaultpool.h"
#include "storage/fdefaults.h"
#include "storage/ffiletype.h"
#include "storage/fnfilesystem.h"
#include "storage/fnfilesystemshell.h"
#include "storage/fnpath.h"
#include "tempfolder.h"

#include <windows.h>
#include <commdlg.h>
#include <winposix/testing.h>

#include <chrono>
#include <optional>
#include <thread>

#include <stdlib.h>
#include <sys/stat.h>

namespace {

using namespace winposix::testing;

// Returns a copy, because the String that holds the text ends with this call.
std::u16string shellFull (const FPath& path)
{
	String text;
	path.getFullPath (text);
	return text.text16 ();
}

// Gives null where the group does not exist, as right after SetUp. A std::u16string cannot be
// built from null, so rule that out before comparing the text.
const char16_t* storedDefault (const char* key)
{
	FDefaults* group = FDefaultPool::instance ()->getDefaults ("Default Paths", 0, false);
	return group ? group->getString (key) : nullptr;
}

// Has to match the key the selectors build, letter for letter: the extension in lower case, with
// its dot, inside quotes.
constexpr const char* kTextKey = "Default Path for \".txt\" Files";

// Real files in a temporary folder; a fresh "Default Paths" group, no queued
// dialog answers and no intercepted shell for every test.
struct ShellServices: TempFolder
{
	void SetUp () override
	{
		TempFolder::SetUp ();
		// A folder left here by an earlier test would become the starting folder of the next
		// selector and spoil the checks for "nothing stored".
		FDefaultPool::instance ()->removeDefaults ("Default Paths", 0);
		clearFileDialogs ();
	}
	void TearDown () override
	{
		// Interception and queued answers are global. Ending them here rather than in the tests
		// also covers a test that a failed ASSERT leaves early.
		stopInterceptingShellOpens ();
		clearFileDialogs ();
		FDefaultPool::instance ()->removeDefaults ("Default Paths", 0);
		TempFolder::TearDown ();
	}
	void makeFile (const std::string& relative)
	{
		// Writing a file does not create its folders, so "docs/report.txt" needs docs first. For a
		// plain name the parent is the temporary folder itself and nothing is made.
		std::filesystem::create_directories (std::filesystem::path (host (relative)).parent_path ());
		writeFile (relative, "x");
	}
	// A list of the text file type that does not own it.
	static CmArray* textTypes ()
	{
		auto* types = new CmArray (1);
		// The text type is one shared object handed out by reference, so the list must not release
		// it. The list itself belongs to the caller, who releases it.
		types->ownership = 0;
		types->add (&FFileType::getTextFileType ());
		return types;
	}
};

TEST_F (ShellServices, OpenAndOpenWithHandTheShellTheirTexts)
{
	makeFile ("song.wav");
	makeFile ("bin/player");
	// Any answer above 32 counts as success; 42 is just one of them.
	interceptShellOpens (42);
	FNPath song (win ("song.wav").c_str (), FPath::kFile);

	EXPECT_TRUE (shellOpen (u"https://127.0.0.1/help"));
	// Without a program, be it null or empty, the file itself is opened. With one, the program
	// becomes the request's file and the path moves into the parameters.
	EXPECT_TRUE (shellOpenWith (nullptr, &song));
	EXPECT_TRUE (shellOpenWith (u"", &song));
	EXPECT_TRUE (shellOpenWith (win ("bin/player").c_str (), &song));

	std::vector<ShellOpenRequest> requests = shellOpenRequests ();
	ASSERT_EQ (requests.size (), 4u);
	for (const ShellOpenRequest& request : requests)
	{
		EXPECT_EQ (request.verb, u"open");
		EXPECT_EQ (request.directory, u"");
		EXPECT_EQ (request.show, SW_SHOWNORMAL);
	}
	EXPECT_EQ (requests[0].file, u"https://127.0.0.1/help");
	EXPECT_EQ (requests[0].parameters, u"");
	EXPECT_EQ (requests[1].file, win ("song.wav"));
	EXPECT_EQ (requests[2].file, win ("song.wav"));
	EXPECT_EQ (requests[3].file, win ("bin/player"));
	// The quotes keep a path with blanks together as one argument.
	EXPECT_EQ (requests[3].parameters, u"\"" + win ("song.wav") + u"\"");

	// The shell's answers of 32 and below are failures.
	interceptShellOpens (32);
	EXPECT_FALSE (shellOpen (u"https://127.0.0.1/help"));
	EXPECT_FALSE (shellOpenWith (nullptr, &song));
	EXPECT_FALSE (shellOpenWith (u"", nullptr));
}

TEST_F (ShellServices, AnAddressReachesTheBrowserProgram)
{
	std::string script = host ("browser.sh");
	// The script writes one line per argument to a .tmp file and then renames it, so
	// browser.sh.out appears only when complete and the waiting loop cannot read half a record.
	writeFile ("browser.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.out\"\n");
	chmod (script.c_str (), 0700);
	// The old value is copied, since setenv may invalidate the pointer getenv returned.
	std::optional<std::string> saved;
	if (const char* old = getenv ("BROWSER"))
		saved = old;
	setenv ("BROWSER", script.c_str (), 1);

	// Nothing is intercepted in this test, so the open really starts the program named by BROWSER.
	bool opened = shellOpen (u"https://127.0.0.1/page?a=1&b=2");
	// The variable is put back before ASSERT_TRUE, which would leave the test on failure. The loop
	// after it waits at most 500 times 20 ms, about 10 seconds.
	if (saved)
		setenv ("BROWSER", saved->c_str (), 1);
	else
		unsetenv ("BROWSER");
	ASSERT_TRUE (opened);
	// The browser runs on its own; wait a bounded while for its record.
	for (int i = 0; i < 500 && !fileExists ("browser.sh.out"); i++)
		std::this_thread::sleep_for (std::chrono::milliseconds (20));
	// A single line shows that the address arrived as one argument, not cut at its "&".
	EXPECT_EQ (readFile ("browser.sh.out"), "https://127.0.0.1/page?a=1&b=2\n");
}

TEST_F (ShellServices, RevealShowsExistingPathsAndAlwaysAnswersFalse)
{
	makeFile ("docs/report.txt");
	interceptShellOpens (42);
	FNPath file (win ("docs/report.txt").c_str (), FPath::kFile);
	FNPath folder (win ("docs").c_str (), FPath::kFolder);
	FNPath missing (win ("docs/missing.txt").c_str (), FPath::kFile);

	// The answer is false in every case, so only the recorded requests tell success from failure:
	// four calls, two requests.
	EXPECT_FALSE (revealInExplorer (&file));
	EXPECT_FALSE (revealInExplorer (&folder));
	EXPECT_FALSE (revealInExplorer (&missing));
	EXPECT_FALSE (revealInExplorer (nullptr));

	std::vector<ShellOpenRequest> requests = shellOpenRequests ();
	ASSERT_EQ (requests.size (), 2u) << "a missing file starts nothing";
	EXPECT_EQ (requests[0].file, u"explorer.exe");
	// A file is selected inside its folder, while a folder is opened itself and gets no /select.
	EXPECT_EQ (requests[0].parameters, u"/select,\"" + win ("docs/report.txt") + u"\"");
	EXPECT_EQ (requests[1].file, u"explorer.exe");
	EXPECT_EQ (requests[1].parameters, u"\"" + win ("docs") + u"\"");
}

TEST_F (ShellServices, LinksAreCreatedAndResolvedToTheirTargets)
{
	makeFile ("media/take one.wav");
	FNPath target (win ("media/take one.wav").c_str (), FPath::kFile);
	FNPath link (win ("shortcut").c_str (), FPath::kFile);
	// The call changes the link path it is given: "shortcut" becomes "shortcut.lnk", both in the
	// object and on disk.
	ASSERT_TRUE (createShellLink (&target, &link));
	EXPECT_EQ (shellFull (link), win ("shortcut.lnk"));
	EXPECT_TRUE (fileExists ("shortcut.lnk"));

	// The extension counts in any case.
	std::filesystem::rename (host ("shortcut.lnk"), host ("Shortcut.LNK"));
	FNPath upper (win ("Shortcut.LNK").c_str (), FPath::kFile);
	// Marks the path as a link beforehand, so that the check after resolving can show that the
	// file type is replaced along with the path.
	upper.setFileType (FFileType (u"Link", nullptr, u"lnk", nullptr, nullptr, nullptr));
	ASSERT_TRUE (nativeFileSystem->resolveShellLink (upper));
	EXPECT_EQ (shellFull (upper), win ("media/take one.wav"));
	EXPECT_FALSE (upper.getFileType ().getExtension () == String (u"lnk"));

	// Only the last extension counts.
	std::filesystem::copy_file (host ("Shortcut.LNK"), host ("shortcut.lnk.txt"));
	FNPath inner (win ("shortcut.lnk.txt").c_str (), FPath::kFile);
	// The copy holds a working link, so it is refused for its name alone.
	EXPECT_FALSE (nativeFileSystem->resolveShellLink (inner));
	EXPECT_EQ (shellFull (inner), win ("shortcut.lnk.txt"));
}

TEST_F (ShellServices, LinksThatCannotBeResolvedLeaveThePath)
{
	makeFile ("gone.wav");
	FNPath target (win ("gone.wav").c_str (), FPath::kFile);
	FNPath link (win ("dangling").c_str (), FPath::kFile);
	ASSERT_TRUE (createShellLink (&target, &link));
	// Removed only after the link was made: dangling.lnk is well formed but its target is gone.
	// The other two names cover a file that is no link and a file that does not exist.
	std::filesystem::remove (host ("gone.wav"));
	writeFile ("junk.lnk", "no link here");

	for (const char* name : {"dangling.lnk", "junk.lnk", "absent.lnk"})
	{
		FNPath path (win (name).c_str (), FPath::kFile);
		EXPECT_FALSE (nativeFileSystem->resolveShellLink (path)) << name;
		EXPECT_EQ (shellFull (path), win (name)) << name;
	}
	FNPath nowhere (win ("no/such/folder/x").c_str (), FPath::kFile);
	EXPECT_FALSE (createShellLink (&target, &nowhere));
	EXPECT_FALSE (createShellLink (nullptr, &link));
}

TEST_F (ShellServices, TheFolderOfAChosenFileIsRememberedForItsType)
{
	makeFile ("docs/notes.txt");
	makeFile ("later/other.txt");
	CmArray* types = textTypes ();

	// The last number is the chosen filter entry, counted from 1. Entry 1 is the list's type 0;
	// entry 2 is the Any Type entry behind the single type and gives -1.
	scriptFileDialog ({true, {win ("docs/notes.txt")}, 1});
	FNPath* chosen = selectFileDialog (u"Open Notes", types, 0, nullptr, 0, nullptr);
	ASSERT_NE (chosen, nullptr);
	EXPECT_EQ (shellFull (*chosen), win ("docs/notes.txt"));
	// The caller owns the returned path and must release it.
	chosen->release ();
	ASSERT_NE (storedDefault (kTextKey), nullptr);
	// Only the folder is remembered, without the file name.
	EXPECT_EQ (std::u16string (storedDefault (kTextKey)), win ("docs"));
	EXPECT_EQ (getLastChosenFileTypeIndex (), 0);

	// The next selector for the type starts there.
	scriptFileDialog ({true, {win ("later/other.txt")}, 2});
	chosen = selectFileDialog (u"Open Notes", types, 0, nullptr, 0, nullptr);
	ASSERT_NE (chosen, nullptr);
	chosen->release ();
	std::vector<FileDialogRequest> requests = fileDialogRequests ();
	ASSERT_EQ (requests.size (), 2u);
	EXPECT_EQ (requests[0].kind, FileDialogKind::Open);
	EXPECT_EQ (requests[0].title, u"Open Notes");
	EXPECT_EQ (requests[1].initialFolder, win ("docs"));
	EXPECT_EQ (std::u16string (storedDefault (kTextKey)), win ("later"));
	EXPECT_EQ (getLastChosenFileTypeIndex (), -1) << "the Any Type entry is no type of the list";
	types->release ();
}

TEST_F (ShellServices, AGivenFolderFollowsTheChoiceAndNothingIsStored)
{
	makeFile ("docs/notes.txt");
	std::filesystem::create_directories (host ("start"));
	CmArray* types = textTypes ();
	FNPath folder (win ("start").c_str (), FPath::kFolder);

	scriptFileDialog ({true, {win ("docs/notes.txt")}, 1});
	// With a folder passed in, that object takes over the remembering: the dialog starts in
	// "start", the object then holds "docs", and the defaults stay untouched.
	FNPath* chosen = selectFileDialog (u"Open", types, 0, &folder, 0, nullptr);
	ASSERT_NE (chosen, nullptr);
	chosen->release ();
	EXPECT_EQ (shellFull (folder), win ("docs"));
	EXPECT_TRUE (folder.isFolder ());
	EXPECT_EQ (storedDefault (kTextKey), nullptr);
	ASSERT_EQ (fileDialogRequests ().size (), 1u);
	EXPECT_EQ (fileDialogRequests ()[0].initialFolder, win ("start"));
	types->release ();
}

TEST_F (ShellServices, ACancelledSelectorChangesNothing)
{
	makeFile ("docs/notes.txt");
	CmArray* types = textTypes ();
	// One accepted choice first, so that there is an index and a stored folder which the cancelled
	// calls could damage.
	scriptFileDialog ({true, {win ("docs/notes.txt")}, 1});
	FNPath* chosen = selectFileDialog (u"Open", types, 0, nullptr, 0, nullptr);
	ASSERT_NE (chosen, nullptr);
	chosen->release ();
	int32 lastIndex = getLastChosenFileTypeIndex ();

	FNPath folder (win ("docs").c_str (), FPath::kFolder);
	// No answer is queued from here on, and a dialog without an answer counts as cancelled.
	EXPECT_EQ (selectFileDialog (u"Open", types, 0, &folder, 0, nullptr), nullptr);
	EXPECT_EQ (selectFileDialog (u"Open", types, 0, nullptr, 0, nullptr), nullptr);
	EXPECT_EQ (selectFolderDialog (u"Save", types, 0, nullptr, 0, nullptr), nullptr);
	CmArray results;
	EXPECT_EQ (selectFilesDialog (u"Open", &results, types, 0, nullptr, 0, nullptr), 0);
	EXPECT_EQ (results.getCount (), 0);
	EXPECT_EQ (shellFull (folder), win ("docs"));
	EXPECT_EQ (getLastChosenFileTypeIndex (), lastIndex);
	EXPECT_EQ (std::u16string (storedDefault (kTextKey)), win ("docs"));
	types->release ();
}

TEST_F (ShellServices, SeveralFilesGoIntoTheSharingResultList)
{
	makeFile ("set/a.txt");
	makeFile ("set/b.txt");
	CmArray* types = textTypes ();
	CmArray results;
	scriptFileDialog ({true, {win ("set/a.txt"), win ("set/b.txt")}, 1});
	EXPECT_EQ (selectFilesDialog (u"Open Several", &results, types, 0, nullptr, 0, nullptr), 2);
	// The selector itself switches the caller's list to sharing, and the test releases none of the
	// paths.
	EXPECT_EQ (results.ownership, 2);
	ASSERT_EQ (results.getCount (), 2);
	EXPECT_EQ (shellFull (*static_cast<FNPath*> (results.at (0))), win ("set/a.txt"));
	EXPECT_EQ (shellFull (*static_cast<FNPath*> (results.at (1))), win ("set/b.txt"));
	EXPECT_EQ (std::u16string (storedDefault (kTextKey)), win ("set"));
	ASSERT_EQ (fileDialogRequests ().size (), 1u);
	EXPECT_TRUE (fileDialogRequests ()[0].flags & OFN_ALLOWMULTISELECT);
	types->release ();
}

TEST_F (ShellServices, TheOneTypeSelectorsRunTheOpenAndSaveDialogs)
{
	makeFile ("docs/notes.txt");
	// Both answers are queued up front: the open dialog takes the first, the save dialog the
	// second.
	scriptFileDialog ({true, {win ("docs/notes.txt")}, 1});
	scriptFileDialog ({true, {win ("out/new")}, 1});
	FNPath* opened = nativeFileSystem->runFileSelector (u"Open", FFileType::getTextFileType (), nullptr, 0, nullptr);
	FNPath* saved = nativeFileSystem->runFolderSelector (u"Save", FFileType::getTextFileType (), nullptr, 0, nullptr);
	ASSERT_NE (opened, nullptr);
	ASSERT_NE (saved, nullptr);
	// Nothing creates the folder "out"; the save selector returns the path all the same.
	EXPECT_EQ (shellFull (*saved), win ("out/new.txt")) << "the save dialog appends the type's extension";
	opened->release ();
	saved->release ();

	std::vector<FileDialogRequest> requests = fileDialogRequests ();
	ASSERT_EQ (requests.size (), 2u);
	EXPECT_EQ (requests[0].kind, FileDialogKind::Open);
	// The filter is a flat list of label and pattern pairs. The open dialog gets the Any Type pair
	// added, the save dialog does not.
	EXPECT_EQ (requests[0].filter, (std::vector<std::u16string> {u"Text File (.txt)", u"*.txt", u"Any Type (*.*)", u"*.*"}));
	EXPECT_EQ (requests[1].kind, FileDialogKind::Save);
	EXPECT_EQ (requests[1].filter, (std::vector<std::u16string> {u"Text File (.txt)", u"*.txt"}));
	EXPECT_EQ (requests[1].initialFolder, win ("docs")) << "the type's remembered folder";
}

TEST_F (ShellServices, TheDefaultFolderFollowsTheChosenFolderAndIsStored)
{
	std::filesystem::create_directories (host ("projects"));
	FNPath* global = nativeFileSystem->getGlobalDefaultPath ();
	ASSERT_NE (global, nullptr);
	// The global path is one object used by the whole process, so its value is copied here and
	// assigned back at the end.
	FNPath saved (*global);

	scriptFileDialog ({true, {win ("projects")}});
	FNPath* chosen = selectDefaultFolder (u"Default Folder", nullptr);
	ASSERT_NE (chosen, nullptr);
	chosen->release ();
	// With no folder passed, the choice is written into the global path object itself, which the
	// pointer taken earlier still shows.
	EXPECT_EQ (shellFull (*global), win ("projects"));
	ASSERT_EQ (fileDialogRequests ().size (), 1u);
	EXPECT_EQ (fileDialogRequests ()[0].kind, FileDialogKind::Folder);
	EXPECT_EQ (fileDialogRequests ()[0].title, u"Default Folder");

	// The settings take it when they are saved, and give it back when loaded.
	storeGlobalDefaultPath ();
	ASSERT_NE (storedDefault ("Global Default"), nullptr);
	EXPECT_EQ (std::u16string (storedDefault ("Global Default")), win ("projects"));
	*global = saved;
	// The global path was just set back to its old value, so "projects" can only come from the
	// settings.
	loadGlobalDefaultPath ();
	EXPECT_EQ (shellFull (*global), win ("projects"));

	// A missing folder is no answer; a given folder is the one that changes.
	scriptFileDialog ({true, {win ("missing")}});
	EXPECT_EQ (selectDefaultFolder (u"Default Folder", nullptr), nullptr);
	EXPECT_EQ (shellFull (*global), win ("projects"));
	FNPath own (win ("").c_str (), FPath::kFolder);
	scriptFileDialog ({true, {win ("projects")}});
	chosen = selectDefaultFolder (u"Default Folder", &own);
	ASSERT_NE (chosen, nullptr);
	chosen->release ();
	EXPECT_EQ (shellFull (own), win ("projects"));
	*global = saved;
}

TEST_F (ShellServices, TheTypeKeyNamesTheExtension)
{
	CmArray types (2);
	// This list does own its type, which is made with new just below, unlike the shared text type.
	types.ownership = 1;
	types.add (new FFileType (u"Wave", nullptr, u"WAV", nullptr, nullptr, nullptr));
	FNPath* out = nullptr;
	String key;
	// True means that the index names a type and the key was built, not that a folder was found; a
	// null out tells that. "WAV" enters the key as ".wav".
	EXPECT_TRUE (loadTypeDefaultFolder (&types, 0, &out, key));
	EXPECT_EQ (std::u16string (key.text16 ()), u"Default Path for \".wav\" Files");
	EXPECT_EQ (out, nullptr) << "nothing stored yet";
	// Index 1 lies behind the only type, and a null list has no types at all; both are refused.
	EXPECT_FALSE (loadTypeDefaultFolder (&types, 1, &out, key));
	EXPECT_FALSE (loadTypeDefaultFolder (nullptr, 0, &out, key));

	FNPath stored (win ("waves").c_str (), FPath::kFolder);
	stored.storeAsDefault ("Default Path for \".wav\" Files");
	EXPECT_TRUE (loadTypeDefaultFolder (&types, 0, &out, key));
	ASSERT_NE (out, nullptr);
	EXPECT_EQ (shellFull (*out), win ("waves"));
}

} // namespace
