/*
 * Exercises shell links, the file dialogs and the folder browser through their Windows interfaces,
 * with real files below a temporary directory made for each test. Paths exist in two forms: the
 * host form, used to create and delete files, and the Windows form, handed to the calls and
 * compared with what they return. No dialog appears. A test first stores the user's answer with
 * scriptFileDialog, then makes the call, and afterwards reads back what was asked through
 * fileDialogRequests. Scripts and records outlive a single call, so the fixture clears them before
 * and after each test.
 */
#include "../../winposix/src/paths.h"

#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>
#include <winposix/testing.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

namespace shellobjects_test {

namespace fs = std::filesystem;

namespace {

using winposix::windowsPath;
using namespace winposix::testing;

struct ShellObjects : ::testing::Test
{
	std::string root;

	void SetUp () override
	{
		// mkdtemp writes the chosen name over the X characters, so this must be a writable array
		// and not a pointer to a literal.
		char pattern[] = "/tmp/winposix-shellobj-XXXXXX";
		ASSERT_NE (mkdtemp (pattern), nullptr);
		root = pattern;
		clearFileDialogs ();
	}
	void TearDown () override
	{
		clearFileDialogs ();
		fs::remove_all (root);
	}
	std::string host (const std::string& relative) const { return root + "/" + relative; }
	// The same file as host names, spelled as a Windows path in UTF-16.
	std::u16string win (const std::string& relative) const { return windowsPath (host (relative)); }
	void touch (const std::string& relative) const
	{
		// Makes the missing parent folders first, since ofstream creates a file but no directory.
		fs::create_directories (fs::path (host (relative)).parent_path ());
		std::ofstream (host (relative)) << "x";
	}
};

// Owns one shell link through two interfaces. ASSERT macros return from the function and cannot be
// used in a constructor, so tests check the file member before they use the object.
struct LinkObject
{
	IShellLinkW* link = nullptr;
	IPersistFile* file = nullptr;
	LinkObject ()
	{
		EXPECT_EQ (CoCreateInstance (CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
		                             reinterpret_cast<void**> (&link)),
		           S_OK);
		if (link)
		{
			EXPECT_EQ (link->QueryInterface (IID_IPersistFile, reinterpret_cast<void**> (&file)), S_OK);
		}
	}
	~LinkObject ()
	{
		// Each pointer carries its own COM reference, so both are released.
		if (file)
			file->Release ();
		if (link)
			link->Release ();
	}
};

TEST_F (ShellObjects, ALinkFileKeepsItsTargetAndResolvesWhileTheTargetExists)
{
	touch ("docs/Report Ünïcode.txt");
	std::u16string target = win ("docs/Report Ünïcode.txt");
	std::u16string linkFile = win ("report.lnk");
	{
		LinkObject writer;
		ASSERT_TRUE (writer.file);
		EXPECT_EQ (writer.link->SetPath (target.c_str ()), S_OK);
		// S_OK means changed since the last save and S_FALSE means unchanged. SetPath turns the
		// state on and Save turns it off.
		EXPECT_EQ (writer.file->IsDirty (), S_OK);
		EXPECT_EQ (writer.file->Save (linkFile.c_str (), TRUE), S_OK);
		EXPECT_EQ (writer.file->IsDirty (), S_FALSE);
		LPOLESTR current = nullptr;
		EXPECT_EQ (writer.file->GetCurFile (&current), S_OK);
		EXPECT_EQ (std::u16string (current), linkFile);
		// GetCurFile hands over a string from the COM task allocator, and the caller frees it.
		CoTaskMemFree (current);
	}
	LinkObject reader;
	ASSERT_TRUE (reader.file);
	ASSERT_EQ (reader.file->Load (linkFile.c_str (), STGM_READ), S_OK);
	EXPECT_EQ (reader.link->Resolve (nullptr, 0x1F40003), S_OK);
	char16_t path[MAX_PATH] = {};
	WIN32_FIND_DATAW data;
	EXPECT_EQ (reader.link->GetPath (path, MAX_PATH, &data, SLGP_UNCPRIORITY), S_OK);
	EXPECT_EQ (std::u16string (path), target);
	// Room for four characters holds three of the path plus the closing zero.
	char16_t shortBuffer[4] = {};
	reader.link->GetPath (shortBuffer, 4, nullptr, 0);
	EXPECT_EQ (std::u16string (shortBuffer), target.substr (0, 3));

	// The loaded link still names the file, so the failure below shows that Resolve looks at the
	// disk.
	fs::remove (host ("docs/Report Ünïcode.txt"));
	EXPECT_EQ (reader.link->Resolve (nullptr, SLR_NO_UI), HRESULT_FROM_WIN32 (ERROR_FILE_NOT_FOUND));
}

TEST_F (ShellObjects, LoadingRefusesMissingAndForeignFiles)
{
	std::ofstream (host ("plain.lnk")) << "not a link\n";
	LinkObject link;
	ASSERT_TRUE (link.file);
	EXPECT_EQ (link.file->Load (win ("missing.lnk").c_str (), STGM_READ), HRESULT_FROM_WIN32 (ERROR_FILE_NOT_FOUND));
	EXPECT_EQ (link.file->Load (win ("plain.lnk").c_str (), STGM_READ), E_FAIL);
	// Neither failed load left a target behind, so there is nothing to resolve.
	EXPECT_EQ (link.link->Resolve (nullptr, SLR_NO_UI), E_FAIL);
	EXPECT_EQ (link.file->Save (win ("no/such/folder/x.lnk").c_str (), TRUE), E_FAIL);

	void* other = nullptr;
	// An interface identifier passed as the class stands for a class that is not registered.
	EXPECT_EQ (CoCreateInstance (IID_IPersistFile, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &other),
	           REGDB_E_CLASSNOTREG);
	EXPECT_EQ (other, nullptr);
}

TEST_F (ShellObjects, FileDialogsAnswerTheScriptAndRecordTheRequest)
{
	touch ("in/a.wav");
	touch ("in/b.wav");
	// The last value is the filter the user picks, which comes back in nFilterIndex.
	scriptFileDialog ({true, {win ("in/a.wav"), win ("in/b.wav")}, 2});

	char16_t buffer[300] = u"start.wav";
	OPENFILENAMEW info {};
	info.lStructSize = sizeof (info);
	info.lpstrFilter = u"Wave (.wav)\0*.wav\0Any Type (*.*)\0*.*\0";
	info.nFilterIndex = 1;
	info.lpstrFile = buffer;
	info.nMaxFile = 300;
	info.lpstrTitle = u"Pick";
	info.lpstrInitialDir = u"Z:\\tmp";
	info.Flags = OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST;
	ASSERT_TRUE (GetOpenFileNameW (&info));
	std::u16string folder = win ("in");
	EXPECT_EQ (std::u16string (buffer), folder);
	// Several files come back as the folder and then the bare names, each closed by a zero.
	// Counting from the folder's length, a.wav starts at 1 and takes 6 places with its zero, b.wav
	// starts at 7, and the extra zero that ends the list is at 13.
	EXPECT_EQ (std::u16string (buffer + folder.size () + 1), u"a.wav");
	EXPECT_EQ (std::u16string (buffer + folder.size () + 7), u"b.wav");
	EXPECT_EQ (buffer[folder.size () + 13], u'\0');
	EXPECT_EQ (info.nFilterIndex, 2u);

	std::vector<FileDialogRequest> requests = fileDialogRequests ();
	ASSERT_EQ (requests.size (), 1u);
	EXPECT_EQ (requests[0].kind, FileDialogKind::Open);
	EXPECT_EQ (requests[0].title, u"Pick");
	EXPECT_EQ (requests[0].initialFolder, u"Z:\\tmp");
	// This is the name the buffer held before the answer replaced it.
	EXPECT_EQ (requests[0].fileName, u"start.wav");
	EXPECT_EQ (requests[0].filter, (std::vector<std::u16string> {u"Wave (.wav)", u"*.wav", u"Any Type (*.*)", u"*.*"}));

	// Without a script the user cancels; a missing file cannot be confirmed.
	EXPECT_FALSE (GetSaveFileNameW (&info));
	// Zero tells a cancelled dialog from one that failed.
	EXPECT_EQ (CommDlgExtendedError (), 0u);
	scriptFileDialog ({true, {win ("in/missing.wav")}});
	EXPECT_FALSE (GetOpenFileNameW (&info));
	// A single path too long for the buffer reports the size it needs.
	scriptFileDialog ({true, {win ("in/a.wav")}});
	char16_t small[4] = {};
	info.lpstrFile = small;
	info.nMaxFile = 4;
	EXPECT_FALSE (GetOpenFileNameW (&info));
	EXPECT_EQ (CommDlgExtendedError (), static_cast<DWORD> (FNERR_BUFFERTOOSMALL));
	// The first character carries the size, which here is the length of the path plus 2.
	EXPECT_EQ (small[0], win ("in/a.wav").size () + 2);
}

TEST_F (ShellObjects, TheFolderBrowserHandsOutAnItemWithThePath)
{
	fs::create_directories (host ("chosen"));
	scriptFileDialog ({true, {win ("chosen")}});
	char16_t name[MAX_PATH] = {};
	BROWSEINFOW info {};
	info.pszDisplayName = name;
	info.lpszTitle = u"Folder";
	info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
	PIDLIST_ABSOLUTE item = SHBrowseForFolderW (&info);
	ASSERT_NE (item, nullptr);
	char16_t path[MAX_PATH] = {};
	EXPECT_TRUE (SHGetPathFromIDListW (item, path));
	EXPECT_EQ (std::u16string (path), win ("chosen"));
	EXPECT_EQ (std::u16string (name), u"chosen");
	CoTaskMemFree (item);
	// The one script was used up by the first call, so this one counts as cancelled, but it is
	// still recorded.
	EXPECT_EQ (SHBrowseForFolderW (&info), nullptr);
	ASSERT_EQ (fileDialogRequests ().size (), 2u);
	EXPECT_EQ (fileDialogRequests ()[1].kind, FileDialogKind::Folder);
	EXPECT_EQ (fileDialogRequests ()[1].flags, static_cast<DWORD> (BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE));
}

} // namespace

} // namespace shellobjects_test
