// The file selector through the system's file dialogs, answered by the
// stand-in's scripted dialogs.

#include "gui/os/win/nativefileselector.h"

#include "base/fmessage.h"
#include "base/fupdatehandler.h"
#include "collect/cmarray.h"
#include "collect/cmstring.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/uview.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/ufileselector.h"
#include "gui/draw/ugeometry.h"
#include "gui/draw/uscheme.h"
#include "storage/fdefaultpool.h"
#include "storage/fdefaults.h"
#include "storage/ffiletype.h"
#include "storage/fnpath.h"

#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>
#include <winposix/testing.h>

#include "../../dialogs/alertrecorder.h"
#include "base/fonetimesaved.h"
#include "isolatedworld.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>

#include <stdlib.h>

namespace {

using namespace winposix::testing;

// Takes the path as text in its native form, so that results can be compared with what win builds.
std::u16string fullOf (const FPath& path)
{
	String text;
	path.getFullPath (text);
	return text.text16 ();
}

struct FileSelector: ::testing::Test
{
	std::string root;
	// The two types cover both cases of the filter: extensions that differ give two patterns, and
	// equal ones give a single pattern.
	FFileType wave {u"Wave", nullptr, u"wav", u"wave", nullptr, nullptr};
	FFileType aiff {u"AIFF", nullptr, u"aif", u"aif", nullptr, nullptr};
	CmArray types {2};

	void SetUp () override
	{
		// mkdtemp writes the final name into its argument, so this has to be a writable array and
		// not a string literal.
		char pattern[] = "/tmp/trackloft-selector-XXXXXX";
		ASSERT_NE (mkdtemp (pattern), nullptr);
		root = pattern;
		// Both types are members of the fixture, so the array must not delete them.
		types.ownership = 0;
		types.add (&wave);
		types.add (&aiff);
		clearFileDialogs ();
		// Remembered folders are kept in a process-wide pool. Clearing them here and in TearDown
		// stops one test's folder from becoming the next one's starting point.
		FDefaultPool::instance ()->removeDefaults ("Default Paths", 0);
	}
	void TearDown () override
	{
		clearFileDialogs ();
		FDefaultPool::instance ()->removeDefaults ("Default Paths", 0);
		std::filesystem::remove_all (root);
	}
	// Turns a path below the root into the Windows form: "set/a.wav" becomes Z:, the root with
	// backslashes, then \set\a.wav. Each char is widened by itself, so only ASCII names come out
	// right. An empty argument gives the root with a trailing backslash.
	std::u16string win (const std::string& relative) const
	{
		std::u16string text = u"Z:";
		for (char c : root + "/" + relative)
			text += c == '/' ? u'\\' : static_cast<char16_t> (c);
		return text;
	}
	// Makes missing parent folders first, since ofstream creates none. The stream is a temporary,
	// so the file is written and closed by the end of the statement.
	void touch (const std::string& relative) const
	{
		std::filesystem::create_directories (std::filesystem::path (root + "/" + relative).parent_path ());
		std::ofstream (root + "/" + relative) << "x";
	}
};

TEST_F (FileSelector, FilterEntriesFollowTheTypes)
{
	// Nothing is scripted for these dialogs, so they end without a choice and the test looks only
	// at what they asked for.
	UFileSelector open (UFileSelector::kOpenFile, u"Open", &types, -1, nullptr);
	EXPECT_EQ (open.run (), 0);
	UFileSelector single (UFileSelector::kOpenFile, u"Open", aiff, nullptr);
	single.run ();
	UFileSelector save (UFileSelector::kSaveFile, u"Save", &types, 1, nullptr);
	save.run ();

	std::vector<FileDialogRequest> requests = fileDialogRequests ();
	ASSERT_EQ (requests.size (), 3u);
	EXPECT_EQ (requests[0].filter, (std::vector<std::u16string> {u"Wave (.wav,.wave)", u"*.wav;*.wave", u"AIFF (.aif)",
	                                                             u"*.aif", u"All Types: (*.wav;*.wave;*.aif)",
	                                                             u"*.wav;*.wave;*.aif", u"Any Type (*.*)", u"*.*"}));
	// Filter entries count from 1: Wave is 1, AIFF 2 and All Types 3.
	EXPECT_EQ (requests[0].filterIndex, 3u) << "All Types when no type is selected";
	// The mask includes the shortcut flag so that the comparison also proves it is not set.
	EXPECT_EQ (requests[0].flags & (OFN_FILEMUSTEXIST | OFN_NODEREFERENCELINKS), static_cast<DWORD> (OFN_FILEMUSTEXIST));
	EXPECT_EQ (requests[1].filter, (std::vector<std::u16string> {u"AIFF (.aif)", u"*.aif", u"Any Type (*.*)", u"*.*"}))
	    << "one extension makes no All Types entry, and equal extensions are listed once";
	EXPECT_EQ (requests[2].kind, FileDialogKind::Save);
	// The vector holds a label and a pattern for each entry, so two types make four strings.
	EXPECT_EQ (requests[2].filter.size (), 4u) << "a save dialog adds neither entry";
	// Type index 1 counts from zero and becomes entry 2 in the dialog.
	EXPECT_EQ (requests[2].filterIndex, 2u);
	EXPECT_EQ (requests[2].flags & OFN_FILEMUSTEXIST, 0u);
}

TEST_F (FileSelector, OpenDialogsRememberTheFolderPerExtension)
{
	touch ("takes/one.wav");
	// The answer confirms the dialog with one path and leaves the first filter entry chosen.
	scriptFileDialog ({true, {win ("takes/one.wav")}, 1});
	UFileSelector first (UFileSelector::kOpenFile, u"Open", &types, 0, nullptr);
	ASSERT_EQ (first.run (), 1);
	ASSERT_NE (first.getPath (0), nullptr);
	EXPECT_EQ (fullOf (*first.getPath (0)), win ("takes/one.wav"));
	EXPECT_EQ (first.getPath (0)->getFileType ().getExtension ().text16 (), std::u16string (u"wav"));
	EXPECT_EQ (first.getFileTypeIndex (), 0);

	UFileSelector second (UFileSelector::kOpenFile, u"Open", &types, 0, nullptr);
	second.run ();
	// A save dialog stores nothing.
	std::filesystem::create_directories (root + "/elsewhere");
	// Confirmed in another folder on purpose: had the save been remembered, the third dialog would
	// start in "elsewhere".
	scriptFileDialog ({true, {win ("elsewhere/two.wav")}, 1});
	UFileSelector save (UFileSelector::kSaveFile, u"Save", &types, 0, nullptr);
	EXPECT_EQ (save.run (), 1);
	UFileSelector third (UFileSelector::kOpenFile, u"Open", &types, 0, nullptr);
	third.run ();

	std::vector<FileDialogRequest> requests = fileDialogRequests ();
	ASSERT_EQ (requests.size (), 4u);
	// The requests are numbered in the order of the runs: 1 is the second open dialog, 2 the save
	// dialog and 3 the third open dialog.
	EXPECT_EQ (requests[1].initialFolder, win ("takes"));
	EXPECT_EQ (requests[3].initialFolder, win ("takes"));
}

TEST_F (FileSelector, SeveralFilesAndFoldersAreCollected)
{
	touch ("set/a.wav");
	touch ("set/b.aif");
	touch ("set/c.wav");
	std::filesystem::create_directories (root + "/chosen");
	// Entry 4 is Any Type, after the two types and All Types. It matches nothing in the caller's
	// list, so the index comes back as -1.
	scriptFileDialog ({true, {win ("set/c.wav"), win ("set/a.wav"), win ("set/b.aif")}, 4});
	UFileSelector several (UFileSelector::kOpenFiles, u"Open", &types, 0, nullptr);
	ASSERT_EQ (several.run (), 3);
	EXPECT_EQ (fullOf (*several.getPath (0)), win ("set/c.wav")) << "in the order the dialog lists them";
	EXPECT_EQ (fullOf (*several.getPath (1)), win ("set/a.wav"));
	EXPECT_EQ (fullOf (*several.getPath (2)), win ("set/b.aif"));
	EXPECT_EQ (several.getFileTypeIndex (), -1) << "Any Type is no type of the list";
	EXPECT_EQ (several.getPath (3), nullptr);

	FNPath start (win ("set").c_str (), FPath::kFolder);
	scriptFileDialog ({true, {win ("chosen")}});
	UFileSelector folder (UFileSelector::kChooseFolder, u"Folder", &start);
	// The two settings show up in the browser's flags below: unresolved shortcuts as
	// BIF_NOTRANSLATETARGETS, and kNoNewFolder as BIF_NONEWFOLDERBUTTON.
	folder.setResolveShortcuts (false);
	folder.setFlags (folder.getFlags () | UFileSelector::kNoNewFolder);
	ASSERT_EQ (folder.run (), 1);
	EXPECT_TRUE (folder.getPath (0)->isFolder ());
	EXPECT_EQ (fullOf (*folder.getPath (0)), win ("chosen"));
	EXPECT_EQ (fileDialogRequests ().back ().flags,
	           static_cast<DWORD> (BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_NOTRANSLATETARGETS | BIF_NONEWFOLDERBUTTON));
}

TEST_F (FileSelector, TooManyNamesAreRetriedOnceWithTheNeededBuffer)
{
	// Names long enough to overflow the 261 characters of a one-file dialog.
	std::string longName (240, 'n');
	// The root has 30 characters, so the full path comes to 2 + 30 + 1 + 240 + 4 = 277.
	touch (longName + ".wav");
	std::u16string path = win (longName + ".wav");
	clearMessageBoxes ();

	// Two answers with the same path: the first dialog overflows, and the second is the retry with
	// enough room.
	scriptFileDialog ({true, {path}, 1});
	scriptFileDialog ({true, {path}, 1});
	answerMessageBoxes ({IDRETRY});
	UFileSelector retried (UFileSelector::kOpenFile, u"Open", &types, 0, nullptr);
	ASSERT_EQ (retried.run (), 1);
	EXPECT_EQ (fullOf (*retried.getPath (0)), path);
	ASSERT_EQ (messageBoxes ().size (), 1u);
	EXPECT_EQ (messageBoxes ()[0].type & 0xF, static_cast<UINT> (MB_RETRYCANCEL));

	// Cancelled at the question, and a second overflow, both end the dialog.
	clearMessageBoxes ();
	scriptFileDialog ({true, {path}, 1});
	answerMessageBoxes ({IDCANCEL});
	UFileSelector cancelled (UFileSelector::kOpenFile, u"Open", &types, 0, nullptr);
	EXPECT_EQ (cancelled.run (), 0);
	// Two dialogs from the retried selector and one from this one; after Cancel no further dialog
	// is opened.
	EXPECT_EQ (fileDialogRequests ().size (), 3u);
	UFileSelector twice (UFileSelector::kOpenFile, u"Open", &types, 0, nullptr);
	scriptFileDialog ({true, {path}, 1});
	// The first overflow asks for room for 277 characters, but this path has 287, so the retry
	// overflows again.
	touch (std::string (250, 'n') + ".wav");
	scriptFileDialog ({true, {win (std::string (250, 'n') + ".wav")}, 1});
	// Retry answers the question after the first overflow, and OK closes the error after the
	// second.
	answerMessageBoxes ({IDRETRY, IDOK});
	EXPECT_EQ (twice.run (), 0);
	// Counted since the last clearing: one box for the cancelled selector and two here, so index 2
	// is the final error.
	ASSERT_EQ (messageBoxes ().size (), 3u);
	EXPECT_EQ (messageBoxes ()[2].text, u"Error: The selected file names still require too much memory. Operation canceled.");
	clearMessageBoxes ();
}

TEST_F (FileSelector, TypeIndexesBeyondTheListAreRefused)
{
	UFileSelector selector (UFileSelector::kOpenFile, u"Open", &types, 0, nullptr);
	// With two types the valid indexes are 0 and 1, so the count itself is already refused.
	EXPECT_FALSE (selector.setFileTypeIndex (2));
	EXPECT_TRUE (selector.setFileTypeIndex (1));
	EXPECT_EQ (selector.getFileTypeIndex (), 1);
	EXPECT_EQ (selector.getFileTypeCount (), 2);
	EXPECT_EQ (selector.getFileType (1), &aiff) << "the caller's types, not copies";
}

// Notes what the dialog reports, as texts.
class ReportNoter: public IFileSelectorCallback
{
public:
	void pathSelected (FNPath* path) override { reports.push_back (u"file " + fullOf (*path)); }
	// The report is noted before the hook runs, so onFolder can inspect the open dialog without
	// changing the order of the reports. Tests that need no such look leave onFolder empty.
	void folderSelected (FNPath* path) override
	{
		reports.push_back (u"folder " + fullOf (*path));
		if (onFolder)
			onFolder ();
	}
	void fileTypeSelected (FFileType* type) override { reports.push_back (u"type " + std::u16string (type->getName ().text16 ())); }
	void closed (bool ok) override { reports.push_back (ok ? u"closed ok" : u"closed"); }

	std::vector<std::u16string> reports;
	std::function<void ()> onFolder;
};

// With an application controller, whose alerts a recorder answers.
struct HookedFileDialog: FileSelector, IsolatedWorld
{
	void SetUp () override
	{
		// The base prepares the files and clears the scripts first; this override replaces it, so
		// it has to be called by name.
		FileSelector::SetUp ();
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		// Holds the dialog's last place. A leftover from another test would move the dialogs here.
		FDefaultPool::instance ()->removeDefaults ("UFileSelector", 0);
		// The schemes an application would make, for the alert's buttons.
		UScheme* scheme = new UScheme;
		scheme->loadDefaultFonts ();
		UScheme::setMainScheme (scheme);
		UScheme::setDialogScheme (scheme);
		// Only the local reference is given up. The scheme stays in use through the main and
		// dialog settings until TearDown sets both to null.
		scheme->release ();
	}
	void TearDown () override
	{
		UScheme::setDialogScheme (nullptr);
		UScheme::setMainScheme (nullptr);
		FDefaultPool::instance ()->removeDefaults ("UFileSelector", 0);
		FileSelector::TearDown ();
	}
	// Builds one scripted user action. Fields a kind does not use stay empty, so a selection can
	// be given either as typed names or as a full path.
	static FileDialogEvent event (FileDialogEvent::Kind kind, const std::u16string& folder, const std::u16string& spec = {},
	                              const std::u16string& filePath = {})
	{
		FileDialogEvent made;
		made.kind = kind;
		made.folder = folder;
		made.spec = spec;
		made.filePath = filePath;
		return made;
	}

	// A controller's end runs the exit list; the lists come back for the tests after.
	OneTimeListsSaved oneTimeLists;
	// Declared after the saved lists and so destroyed before them, which lets them be restored
	// once the controller's end has run.
	UController controller {1};
};

TEST_F (HookedFileDialog, SavingOverAnExistingFileAsksFirst)
{
	touch ("out/take.wav");
	AlertRecorder alerts;
	alerts.install ();
	// One answer for each round of the loop: 2 declines the replacement and 1 accepts it.
	alerts.answers = {2, 1};
	for (bool replace : {false, true})
	{
		SCOPED_TRACE (replace ? "Yes" : "No");
		scriptFileDialog ({true, {win ("out/take.wav")}, 1});
		UFileSelector save (UFileSelector::kSaveFile, u"Save", &types, 0, nullptr);
		EXPECT_TRUE (runNativeFileSelector (&save)) << "the dialog was confirmed either way";
		// After No the run still counts as confirmed, so a caller has to look at the number of
		// paths to learn whether there is a file to write.
		EXPECT_EQ (save.getPathCount (), replace ? 1 : 0);
	}
	alerts.uninstall ();
	EXPECT_EQ (alerts.shown, (std::vector<std::u16string> (2, u"Do you want to replace take.wav?")));

	// A new file is not asked about.
	scriptFileDialog ({true, {win ("out/new.wav")}, 1});
	UFileSelector fresh (UFileSelector::kSaveFile, u"Save", &types, 0, nullptr);
	EXPECT_EQ (fresh.run (), 1);
	EXPECT_EQ (alerts.shown.size (), 2u);
}

TEST_F (HookedFileDialog, HookLabelsTheDialogAndReportsWhatTheUserSelects)
{
	touch ("set/a.wav");
	touch ("set/b.aif");
	std::filesystem::create_directories (root + "/set/sub");
	FileDialogAnswer answer;
	answer.events = {event (FileDialogEvent::FolderChange, win ("set")),
	                 event (FileDialogEvent::SelectionChange, {}, u"a.wav"),
	                 event (FileDialogEvent::SelectionChange, {}, u"a.wav"),  // the same again: not reported
	                 event (FileDialogEvent::SelectionChange, {}, u"\"b.aif\" \"a.wav\""),
	                 event (FileDialogEvent::SelectionChange, {}, {}, win ("set/sub")),
	                 event (FileDialogEvent::SelectionChange, {}, u"missing.wav")};
	FileDialogEvent type;
	type.kind = FileDialogEvent::TypeChange;
	// The dialog counts its entries from 1, so 2 is AIFF.
	type.filterIndex = 2;
	answer.events.push_back (type);
	scriptFileDialog (answer);

	ReportNoter noter;
	UFileSelector open (UFileSelector::kOpenFile, u"Pick", &types, -1, nullptr);
	open.setListener (&noter);
	EXPECT_EQ (open.run (), 0);
	// Seven events lead to five reports before the closing one. The repeated a.wav is skipped, of
	// the two quoted names only b.aif is reported, a selected folder is reported as a folder, and
	// missing.wav is dropped because no such file exists.
	EXPECT_EQ (noter.reports, (std::vector<std::u16string> {u"folder " + win ("set"), u"file " + win ("set/a.wav"),
	                                                         u"file " + win ("set/b.aif"), u"folder " + win ("set/sub"),
	                                                         u"type AIFF", u"closed"}));

	std::vector<FileDialogRequest> requests = fileDialogRequests ();
	ASSERT_EQ (requests.size (), 1u);
	const FileDialogRequest& shown = requests[0];
	ASSERT_TRUE (shown.hooked);
	// Masked first, so all the bits named here must be set while further flags do not matter.
	EXPECT_EQ (shown.flags & 0x880024u, 0x880024u);
	EXPECT_EQ (shown.bufferSize, 261u);
	EXPECT_EQ (shown.titles.front (), u"Pick - [" + win ("set") + u"]");
	EXPECT_EQ (shown.typeLabel, u"Files of type:");
	EXPECT_EQ (shown.nameLabel, u"File name:");
	EXPECT_EQ (shown.folderLabel, u"Look in:");
	EXPECT_EQ (shown.okText, u"Open");
	EXPECT_EQ (shown.cancelText, u"Cancel");
	EXPECT_FALSE (gDesktop->isWaitCursorShown ());
}

TEST_F (HookedFileDialog, UntitledDialogKeepsItsOwnTitleBeforeTheFolder)
{
	FileDialogAnswer answer;
	// Two changes in a row, since only the second can show whether the title is built anew or
	// grows with each folder.
	answer.events = {event (FileDialogEvent::FolderChange, win ("one")), event (FileDialogEvent::FolderChange, win ("two"))};
	scriptFileDialog (answer);
	UFileSelector save (UFileSelector::kSaveFile, u"", &types, 0, nullptr);
	save.run ();
	const FileDialogRequest shown = fileDialogRequests ().back ();
	ASSERT_EQ (shown.titles.size (), 2u);
	EXPECT_EQ (shown.titles[0], u"Save As - [" + win ("one") + u"]");
	EXPECT_EQ (shown.titles[1], u"Save As - [" + win ("two") + u"]") << "the earlier folder is cut off";
	EXPECT_EQ (shown.okText, u"Save");

	// A long folder is cut to keep the title within 323 characters.
	answer.events = {event (FileDialogEvent::FolderChange, u"Z:\\" + std::u16string (400, u'f'))};
	scriptFileDialog (answer);
	UFileSelector titled (UFileSelector::kOpenFile, u"Open", &types, 0, nullptr);
	titled.run ();
	// The folder alone has 403 characters, so a title of exactly 323 proves the cut.
	EXPECT_EQ (fileDialogRequests ().back ().titles[0].size (), 323u);
}

TEST_F (HookedFileDialog, SaveButtonShowsOpenForAnyOtherText)
{
	FileDialogAnswer answer;
	FileDialogEvent folderSelected;
	// Plays the dialog changing its own button text, with the ampersand that marks the access key.
	// The expected label has no ampersand, so the text was replaced and not just passed through.
	folderSelected.kind = FileDialogEvent::OkText;
	folderSelected.text = u"&Open";
	answer.events = {folderSelected};
	scriptFileDialog (answer);
	UFileSelector save (UFileSelector::kSaveFile, u"Save", &types, 0, nullptr);
	save.run ();
	EXPECT_EQ (fileDialogRequests ().back ().okText, u"Open");
}

TEST_F (HookedFileDialog, DialogReturnsToItsLastPlaceWhenThatIsOnTheDesktop)
{
	FileDialogAnswer moved;
	moved.move = true;
	// The place at which the dialog is closed is what gets stored, under "Location" in the
	// "UFileSelector" defaults.
	moved.moveTo = {210, 140};
	scriptFileDialog (moved);
	UFileSelector first (UFileSelector::kOpenFile, u"Open", &types, 0, nullptr);
	first.run ();
	FDefaults* group = FDefaultPool::instance ()->getDefaults ("UFileSelector", 0, false);
	ASSERT_NE (group, nullptr);
	auto* stored = static_cast<UPoint*> (group->getObject ("Location", "UPoint"));
	ASSERT_NE (stored, nullptr);
	EXPECT_EQ (stored->point, Point (210, 140));

	// A new selector object, so the place can only have come from the stored defaults.
	UFileSelector second (UFileSelector::kOpenFile, u"Open", &types, 0, nullptr);
	second.run ();
	RECT shownAt = fileDialogRequests ().back ().shownAt;
	EXPECT_EQ (shownAt.left, 210);
	EXPECT_EQ (shownAt.top, 140);

	// Replaces the stored place with one to the left of the desktop, as can remain after a screen
	// has been removed.
	group->setObject ("Location", new UPoint (-500, 10));
	UFileSelector third (UFileSelector::kOpenFile, u"Open", &types, 0, nullptr);
	third.run ();
	shownAt = fileDialogRequests ().back ().shownAt;
	EXPECT_NE (shownAt.left, -500) << "a place off the desktop is not used";
}

TEST_F (HookedFileDialog, AccessoryViewSitsBelowTheControlsWhileTheDialogIsOpen)
{
	UView* view = new UView (URect (0, 0, 150, 30), "Accessory");
	HWND host = nullptr;
	RECT hostRect {}, viewRect {}, labelRect {};
	ReportNoter noter;
	// The accessory's window exists only while the dialog is open, so everything is measured
	// inside the callback and compared after the run. A failed ASSERT in here leaves only the
	// lambda; host then stays null and the check after the run stops the test.
	noter.onFolder = [&] {
		UWindow* window = view->getWindow ();
		ASSERT_NE (window, nullptr);
		HWND own = window->getNativeHandle ();
		// The view's window lies in a host window, which in turn is a child of the dialog. The
		// label is therefore looked up from the host's parent.
		host = GetParent (own);
		GetWindowRect (host, &hostRect);
		GetWindowRect (own, &viewRect);
		GetWindowRect (GetDlgItem (GetParent (host), stc3), &labelRect);
	};
	FileDialogAnswer answer;
	// A single folder change is enough to have folderSelected called, and with it the measuring.
	answer.events = {event (FileDialogEvent::FolderChange, win (""))};
	scriptFileDialog (answer);
	UFileSelector open (UFileSelector::kOpenFile, u"Open", &types, 0, nullptr);
	open.setAccessoryView (view);
	open.setListener (&noter);
	open.run ();
	ASSERT_NE (host, nullptr);
	EXPECT_EQ (hostRect.bottom - hostRect.top, 34) << "4 pixels higher than the view";
	EXPECT_EQ (viewRect.left, labelRect.left) << "aligned with the File name label";
	EXPECT_EQ (viewRect.bottom - viewRect.top, 30);
	EXPECT_EQ (view->getWindow (), nullptr) << "the window went with the dialog";
	EXPECT_FALSE (IsWindow (host));
	// The selector did not take over the test's reference, so the view can still be asked for its
	// window above and is released here.
	view->release ();
}

TEST_F (HookedFileDialog, FolderBrowserNamesItsButtonsAndSelectsTheStartTwice)
{
	touch ("set/a.wav");
	std::filesystem::create_directories (root + "/chosen");
	FileDialogAnswer answer {true, {win ("chosen")}};
	// Two selection changes, so that the test can tell a start folder selected once more from one
	// selected again at every change.
	answer.events = {event (FileDialogEvent::SelectionChange, win ("chosen")),
	                 event (FileDialogEvent::SelectionChange, win ("set"))};
	scriptFileDialog (answer);
	// The start is a file; the browser shows folders, so the folder containing it is selected,
	// with a trailing backslash.
	FNPath start (win ("set/a.wav").c_str (), FPath::kFile);
	UFileSelector folder (UFileSelector::kChooseFolder, u"Pick a folder", &start);
	ASSERT_EQ (folder.run (), 1);
	EXPECT_EQ (fullOf (*folder.getPath (0)), win ("chosen"));

	const FileDialogRequest shown = fileDialogRequests ().back ();
	ASSERT_TRUE (shown.hooked);
	EXPECT_EQ (shown.titles, (std::vector<std::u16string> {u"Pick a folder"}));
	EXPECT_EQ (shown.okText, u"OK");
	EXPECT_EQ (shown.cancelText, u"Cancel");
	EXPECT_EQ (shown.newFolderText, u"New Folder");
	std::u16string startFolder = win ("set/");
	// The first entry comes from opening the dialog and the second from the first change. A third
	// would mean that the user's own choice is overridden again.
	EXPECT_EQ (shown.selections, (std::vector<std::u16string> {startFolder, startFolder}))
	    << "the file's folder, once more at the first selection change only";
}

TEST_F (HookedFileDialog, FolderBrowserHidesTheNetworkAndFilesOnlyWhenAsked)
{
	touch ("set/a.wav");
	std::filesystem::create_directories (root + "/chosen");
	const std::u16string network = u"::18", computer = u"::17";
	struct Case
	{
		bool hideNetwork;
		std::vector<std::u16string> listed;
	};
	// Without the flag no filter is installed and all four items appear. With it the network goes,
	// and so does a.wav, because the filter also drops files; the order of the rest is kept.
	const Case cases[] = {
	    {false, {win ("set"), win ("set/a.wav"), network, computer}},
	    {true, {win ("set"), computer}},
	};
	for (const Case& c : cases)
	{
		// Each round starts without scripts or requests from the one before.
		clearFileDialogs ();
		FileDialogAnswer answer {true, {win ("chosen")}};
		answer.items = {win ("set"), win ("set/a.wav"), network, computer};
		scriptFileDialog (answer);
		UFileSelector folder (UFileSelector::kChooseFolder, u"Pick a folder", nullptr);
		if (c.hideNetwork)
			folder.setFlags (folder.getFlags () | UFileSelector::kHideNetwork);
		// The chosen folder has to come back in both rounds, so filtering the list does not
		// disturb the result.
		ASSERT_EQ (folder.run (), 1);
		const FileDialogRequest shown = fileDialogRequests ().back ();
		EXPECT_EQ (shown.folderFilter, c.hideNetwork);
		EXPECT_EQ (shown.listed, c.listed) << "hideNetwork " << c.hideNetwork;
		EXPECT_EQ (fullOf (*folder.getPath (0)), win ("chosen"));
	}
}

// Notes the "FileSelector" messages it receives, with the attribute each
// carried, and whether mouse tracking was on while the dialog was open.
class SelectorReceiver: public CmObject
{
public:
	// Turns a message into one line: its type, then the path or file type it carries. A type that
	// is missing or no CmString gives "?", so a malformed message shows up in the comparison
	// instead of crashing. Other messages are left unhandled with 0.
	int32 handleMessage (FMessage* message) override
	{
		if (!message->isMessage ("FileSelector"))
			return 0;
		CmObject* type = message->getObject ("Type");
		std::u16string text = type && type->isKindOf ("CmString") ? static_cast<CmString*> (type)->text16 () : u"?";
		for (const char8* name : {"SelectedPath", "FolderPath"})
			if (auto* path = dynamic_cast<FNPath*> (message->getObject (name)))
				text += u" " + fullOf (*path);
		if (auto* fileType = dynamic_cast<FFileType*> (message->getObject ("FileType")))
			text += u" " + std::u16string (fileType->getName ().text16 ());
		received.push_back (text);
		// Read at the moment the message arrives, since the state is restored by the time run
		// returns. Without a controller it counts as off.
		trackingSeen.push_back (gController && gController->isMouseTracking ());
		return 1;
	}
	std::vector<std::u16string> received;
	std::vector<bool> trackingSeen;
};

TEST_F (HookedFileDialog, ReportsReachTheMessageReceiverWhileTrackingIsOff)
{
	touch ("set/a.wav");
	FileDialogAnswer answer {true, {win ("set/a.wav")}, 1};
	answer.events = {event (FileDialogEvent::FolderChange, win ("set")),
	                 event (FileDialogEvent::SelectionChange, {}, u"a.wav")};
	FileDialogEvent type;
	type.kind = FileDialogEvent::TypeChange;
	type.filterIndex = 2;
	answer.events.push_back (type);
	// The same events with a different end, so the two runs may differ only in their last message.
	FileDialogAnswer cancelled = answer;
	cancelled.confirm = false;

	// Switched on first; otherwise the receiver would see it off even if the selector did nothing
	// about it.
	controller.setMouseTracking (true);
	SelectorReceiver receiver;
	scriptFileDialog (answer);
	UFileSelector open (UFileSelector::kOpenFile, u"Pick", &types, 0, nullptr);
	open.setMessageReceiver (&receiver);
	EXPECT_EQ (open.run (), 1);
	scriptFileDialog (cancelled);
	UFileSelector again (UFileSelector::kOpenFile, u"Pick", &types, 0, nullptr);
	again.setMessageReceiver (&receiver);
	EXPECT_EQ (again.run (), 0);

	std::vector<std::u16string> during = {u"NewSelectedFolder " + win ("set"), u"NewSelectedPath " + win ("set/a.wav"),
	                                      u"NewFileType AIFF"};
	std::vector<std::u16string> expected = during;
	// The confirming message names the chosen file, while the cancelling one carries no path.
	expected.push_back (u"OkClicked " + win ("set/a.wav"));
	expected.insert (expected.end (), during.begin (), during.end ());
	expected.push_back (u"kCancelClicked");
	EXPECT_EQ (receiver.received, expected);
	// One entry for each message of both runs, including the closing ones: tracking comes back
	// only after the last report.
	EXPECT_EQ (receiver.trackingSeen, std::vector<bool> (expected.size (), false));
	EXPECT_TRUE (controller.isMouseTracking ()) << "the tracking state comes back";

	// Without a receiver the same reports go nowhere.
	scriptFileDialog (answer);
	UFileSelector silent (UFileSelector::kOpenFile, u"Pick", &types, 0, nullptr);
	EXPECT_EQ (silent.run (), 1);
	// The count is unchanged, so the earlier receiver was bound to its own selectors and hears
	// nothing of this one.
	EXPECT_EQ (receiver.received.size (), expected.size ());
}

TEST_F (FileSelector, CloneCopiesTheQuestionAndItsAnswers)
{
	UFileSelector open (UFileSelector::kOpenFiles, u"Open", &types, 1, nullptr);
	// A path in the list before cloning, so that the copy has an answer to take along besides the
	// question.
	open.addPath (new FNPath (win ("a.wav").c_str (), FPath::kFile));
	open.setResolveShortcuts (false);
	auto* copy = static_cast<UFileSelector*> (open.clone ());
	ASSERT_NE (copy, nullptr);
	EXPECT_EQ (copy->getMode (), UFileSelector::kOpenFiles);
	EXPECT_EQ (std::u16string (copy->getTitle ().text16 ()), u"Open");
	EXPECT_EQ (copy->getFileTypeIndex (), 1);
	// Compared by address: the type is the fixture's own object in both selectors, so it has to
	// outlive the copy as well.
	EXPECT_EQ (copy->getFileType (1), &aiff) << "the caller's types stay shared";
	EXPECT_EQ (copy->getFlags (), 0);
	ASSERT_NE (copy->getPath (0), nullptr);
	// Different objects with equal text, so either selector can go without taking the other's
	// paths with it.
	EXPECT_NE (copy->getPath (0), open.getPath (0)) << "the paths are the copy's own";
	EXPECT_EQ (fullOf (*copy->getPath (0)), win ("a.wav"));
	copy->release ();
}

} // namespace
