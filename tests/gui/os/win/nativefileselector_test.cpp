// The file selector through the system's file dialogs, answered by the
// stand-in's scripted dialogs.

#include "gui/os/win/nativefileselector.h"

#include "collect/cmarray.h"
#include "gui/dialogs/ufileselector.h"
#include "storage/fdefaultpool.h"
#include "storage/fdefaults.h"
#include "storage/ffiletype.h"
#include "storage/fnpath.h"

#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>
#include <winposix/testing.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <stdlib.h>

namespace {

using namespace winposix::testing;

std::u16string fullOf (const FPath& path)
{
	String text;
	path.getFullPath (text);
	return text.text16 ();
}

struct FileSelector: ::testing::Test
{
	std::string root;
	FFileType wave {u"Wave", nullptr, u"wav", u"wave", nullptr, nullptr};
	FFileType aiff {u"AIFF", nullptr, u"aif", u"aif", nullptr, nullptr};
	CmArray types {2};

	void SetUp () override
	{
		char pattern[] = "/tmp/trackloft-selector-XXXXXX";
		ASSERT_NE (mkdtemp (pattern), nullptr);
		root = pattern;
		types.ownership = 0;
		types.add (&wave);
		types.add (&aiff);
		clearFileDialogs ();
		FDefaultPool::instance ()->removeDefaults ("Default Paths", 0);
	}
	void TearDown () override
	{
		clearFileDialogs ();
		FDefaultPool::instance ()->removeDefaults ("Default Paths", 0);
		std::filesystem::remove_all (root);
	}
	std::u16string win (const std::string& relative) const
	{
		std::u16string text = u"Z:";
		for (char c : root + "/" + relative)
			text += c == '/' ? u'\\' : static_cast<char16_t> (c);
		return text;
	}
	void touch (const std::string& relative) const
	{
		std::filesystem::create_directories (std::filesystem::path (root + "/" + relative).parent_path ());
		std::ofstream (root + "/" + relative) << "x";
	}
};

TEST_F (FileSelector, FilterEntriesFollowTheTypes)
{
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
	EXPECT_EQ (requests[0].filterIndex, 3u) << "All Types when no type is selected";
	EXPECT_EQ (requests[0].flags & (OFN_FILEMUSTEXIST | OFN_NODEREFERENCELINKS), static_cast<DWORD> (OFN_FILEMUSTEXIST));
	EXPECT_EQ (requests[1].filter, (std::vector<std::u16string> {u"AIFF (.aif)", u"*.aif", u"Any Type (*.*)", u"*.*"}))
	    << "one extension makes no All Types entry, and equal extensions are listed once";
	EXPECT_EQ (requests[2].kind, FileDialogKind::Save);
	EXPECT_EQ (requests[2].filter.size (), 4u) << "a save dialog adds neither entry";
	EXPECT_EQ (requests[2].filterIndex, 2u);
	EXPECT_EQ (requests[2].flags & OFN_FILEMUSTEXIST, 0u);
}

TEST_F (FileSelector, OpenDialogsRememberTheFolderPerExtension)
{
	touch ("takes/one.wav");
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
	touch ("elsewhere/two.wav");
	scriptFileDialog ({true, {win ("elsewhere/two.wav")}, 1});
	UFileSelector save (UFileSelector::kSaveFile, u"Save", &types, 0, nullptr);
	EXPECT_EQ (save.run (), 1);
	UFileSelector third (UFileSelector::kOpenFile, u"Open", &types, 0, nullptr);
	third.run ();

	std::vector<FileDialogRequest> requests = fileDialogRequests ();
	ASSERT_EQ (requests.size (), 4u);
	EXPECT_EQ (requests[1].initialFolder, win ("takes"));
	EXPECT_EQ (requests[3].initialFolder, win ("takes"));
}

TEST_F (FileSelector, SeveralFilesAndFoldersAreCollected)
{
	touch ("set/a.wav");
	touch ("set/b.aif");
	std::filesystem::create_directories (root + "/chosen");
	scriptFileDialog ({true, {win ("set/a.wav"), win ("set/b.aif")}, 4});
	UFileSelector several (UFileSelector::kOpenFiles, u"Open", &types, 0, nullptr);
	ASSERT_EQ (several.run (), 2);
	EXPECT_EQ (fullOf (*several.getPath (1)), win ("set/b.aif"));
	EXPECT_EQ (several.getFileTypeIndex (), -1) << "Any Type is no type of the list";
	EXPECT_EQ (several.getPath (2), nullptr);

	FNPath start (win ("set").c_str (), FPath::kFolder);
	scriptFileDialog ({true, {win ("chosen")}});
	UFileSelector folder (UFileSelector::kChooseFolder, u"Folder", &start);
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
	touch (longName + ".wav");
	std::u16string path = win (longName + ".wav");
	clearMessageBoxes ();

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
	EXPECT_EQ (fileDialogRequests ().size (), 3u);
	UFileSelector twice (UFileSelector::kOpenFile, u"Open", &types, 0, nullptr);
	scriptFileDialog ({true, {path}, 1});
	touch (std::string (250, 'n') + ".wav");
	scriptFileDialog ({true, {win (std::string (250, 'n') + ".wav")}, 1});
	answerMessageBoxes ({IDRETRY, IDOK});
	EXPECT_EQ (twice.run (), 0);
	ASSERT_EQ (messageBoxes ().size (), 3u);
	EXPECT_EQ (messageBoxes ()[2].text, u"Error: The selected file names still require too much memory. Operation canceled.");
	clearMessageBoxes ();
}

TEST_F (FileSelector, TypeIndexesBeyondTheListAreRefused)
{
	UFileSelector selector (UFileSelector::kOpenFile, u"Open", &types, 0, nullptr);
	EXPECT_FALSE (selector.setFileTypeIndex (2));
	EXPECT_TRUE (selector.setFileTypeIndex (1));
	EXPECT_EQ (selector.getFileTypeIndex (), 1);
	EXPECT_EQ (selector.getFileTypeCount (), 2);
	EXPECT_EQ (selector.getFileType (1), &aiff) << "the caller's types, not copies";
}

} // namespace
