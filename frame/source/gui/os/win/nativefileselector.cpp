#include "gui/os/win/nativefileselector.h"

#include "gui/app/uwindow.h"
#include "gui/dialogs/ufileselector.h"
#include "gui/os/win/modalscope.h"
#include "storage/ffiletype.h"
#include "storage/fnpath.h"

#include <commdlg.h>
#include <shlobj.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

constexpr DWORD kMaxCollectedExtensions = 100;
constexpr DWORD kSingleFileBufferBytes = 522;  // 261 characters

const char16* const kRetryText = u"Error: The selected file names require an unexpected amount of memory. Please retry now...";
const char16* const kStillTooMuchText = u"Error: The selected file names still require too much memory. Operation canceled.";

// The file-name buffer of the several-files dialog; grows after a retry.
DWORD fileBufferSize = 0x82800;

HWND ownerHandle (UFileSelector* selector)
{
	UWindow* owner = selector->getOwnerWindow ();
	return owner ? owner->getNativeHandle () : nullptr;
}

// The display texts and patterns of the dialog's filter list, each ended by
// 0, with a second 0 at the end.
std::u16string buildFilter (UFileSelector* selector, bool openDialog)
{
	std::u16string filter;
	std::vector<std::u16string> collected;
	auto collect = [&collected] (const std::u16string& extension) {
		for (const std::u16string& known : collected)
			if (known == extension)
				return;
		if (collected.size () < kMaxCollectedExtensions)
			collected.push_back (extension);
	};
	for (int32 i = 0; i < selector->getFileTypeCount (); i++)
	{
		FFileType* type = selector->getFileType (i);
		if (!type)
			continue;
		std::u16string extension = type->getExtension ().text16 ();
		std::u16string second = type->getUnixType ().text16 ();
		bool hasSecond = !second.empty () && second != extension;
		filter += std::u16string (type->getName ().text16 ()) + u" (." + extension;
		if (hasSecond)
			filter += u",." + second;
		filter += u")";
		filter += u'\0';
		filter += u"*." + extension;
		if (hasSecond)
			filter += u";*." + second;
		filter += u'\0';
		collect (extension);
		if (hasSecond)
			collect (second);
	}
	if (openDialog)
	{
		if (collected.size () > 1)
		{
			std::u16string joined;
			for (const std::u16string& extension : collected)
				joined += (joined.empty () ? u"*." : u";*.") + extension;
			filter += u"All Types: (" + joined + u")";
			filter += u'\0';
			filter += joined;
			filter += u'\0';
		}
		filter += u"Any Type (*.*)";
		filter += u'\0';
		filter += u"*.*";
		filter += u'\0';
	}
	filter += u'\0';
	return filter;
}

FNPath* newChosenPath (const std::u16string& text, FFileType* type)
{
	auto* path = new FNPath (text.c_str (), FPath::kFile);
	if (type)
		path->setFileType (*type);
	return path;
}

bool runFileDialog (UFileSelector* selector)
{
	int32 mode = selector->getMode ();
	bool openDialog = mode != UFileSelector::kSaveFile;

	OPENFILENAMEW info {};
	info.lStructSize = sizeof (info);
	HWND owner = ownerHandle (selector);
	ModalScope scope (owner);
	info.hwndOwner = owner;
	info.lpstrTitle = selector->getTitle ().isEmpty () ? nullptr : selector->getTitle ().text16 ();
	info.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY;
	if (mode == UFileSelector::kOpenFiles)
		info.Flags |= OFN_ALLOWMULTISELECT;
	if (openDialog)
	{
		info.Flags |= OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
		if (!(selector->getFlags () & UFileSelector::kResolveShortcuts))
			info.Flags |= OFN_NODEREFERENCELINKS;
	}

	DWORD bytes = mode == UFileSelector::kOpenFiles ? fileBufferSize : kSingleFileBufferBytes;
	std::vector<char16> buffer (bytes / sizeof (char16) + 1, 0);
	info.lpstrFile = buffer.data ();
	info.nMaxFile = static_cast<DWORD> (bytes / sizeof (char16));

	std::u16string filter = buildFilter (selector, openDialog);
	info.lpstrFilter = filter.c_str ();
	int32 typeCount = selector->getFileTypeCount ();
	int32 selected = selector->getFileTypeIndex ();
	if (selected >= 0)
		info.nFilterIndex = static_cast<DWORD> (selected + 1);
	else
		info.nFilterIndex = openDialog ? static_cast<DWORD> (typeCount + 1) : 0;

	// A file path starts in its folder with its name; a folder in itself.
	String initialFolder;
	if (FNPath* start = selector->getInitialFolder ())
	{
		if (start->getType () == FPath::kFile)
		{
			initialFolder = start->getFolder ();
			const String& name = start->getName ();
			if (name.length () < static_cast<int32> (info.nMaxFile))
				name.copyToWide (buffer.data (), 0, name.length ());
		}
		else
			start->getFullPath (initialFolder);
		if (!initialFolder.isEmpty ())
			info.lpstrInitialDir = initialFolder.text16 ();
	}

	char16 savedFolder[MAX_PATH] = {};
	DWORD savedLength = GetCurrentDirectoryW (MAX_PATH, savedFolder);
	BOOL confirmed = FALSE;
	for (bool retried = false;;)
	{
		confirmed = openDialog ? GetOpenFileNameW (&info) : GetSaveFileNameW (&info);
		if (confirmed || CommDlgExtendedError () != FNERR_BUFFERTOOSMALL)
			break;
		// The user may try once more with the size the dialog asked for.
		DWORD needed = buffer[0];
		if (retried)
		{
			MessageBoxW (owner, kStillTooMuchText, nullptr, MB_OK | MB_ICONWARNING);
			break;
		}
		if (needed == 0 || MessageBoxW (owner, kRetryText, nullptr, MB_RETRYCANCEL | MB_ICONWARNING) != IDRETRY)
			break;
		retried = true;
		bytes = needed * 2;
		if (mode == UFileSelector::kOpenFiles)
			fileBufferSize = bytes;
		buffer.assign (bytes / sizeof (char16) + 1, 0);
		info.lpstrFile = buffer.data ();
		info.nMaxFile = needed;
	}
	if (savedLength > 0 && savedLength < MAX_PATH)
		SetCurrentDirectoryW (savedFolder);
	if (!confirmed)
		return false;

	int32 chosenIndex = static_cast<int32> (info.nFilterIndex) - 1;
	if (chosenIndex >= typeCount)
		chosenIndex = -1;
	selector->setFileTypeIndex (chosenIndex);
	FFileType* chosenType = chosenIndex >= 0 ? selector->getFileType (chosenIndex) : nullptr;

	std::u16string first (buffer.data ());
	const char16* next = buffer.data () + first.size () + 1;
	if (mode == UFileSelector::kOpenFiles && *next)
	{
		// The folder, then every name.
		std::u16string folder = first;
		if (folder.empty () || folder.back () != u'\\')
			folder += u'\\';
		for (; *next; next += std::char_traits<char16>::length (next) + 1)
			selector->addPath (newChosenPath (folder + next, chosenType));
	}
	else
	{
		FNPath* path = newChosenPath (first, chosenType);
		if (mode == UFileSelector::kSaveFile && chosenType)
			path->appendExtension (false);
		selector->addPath (path);
	}
	return true;
}

bool runFolderBrowser (UFileSelector* selector)
{
	BROWSEINFOW info {};
	HWND owner = ownerHandle (selector);
	ModalScope scope (owner);
	char16 displayName[MAX_PATH] = {};
	info.hwndOwner = owner;
	info.pszDisplayName = displayName;
	info.lpszTitle = selector->getTitle ().text16 ();
	info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
	if (!(selector->getFlags () & UFileSelector::kResolveShortcuts))
		info.ulFlags |= BIF_NOTRANSLATETARGETS;
	if (selector->getFlags () & UFileSelector::kNoNewFolder)
		info.ulFlags |= BIF_NONEWFOLDERBUTTON;
	PIDLIST_ABSOLUTE item = SHBrowseForFolderW (&info);
	if (!item)
		return false;
	char16 path[MAX_PATH] = {};
	bool chosen = SHGetPathFromIDListW (item, path) && path[0];
	CoTaskMemFree (item);
	if (chosen)
		selector->addPath (new FNPath (path, FPath::kFolder));
	return chosen;
}

} // namespace

bool runNativeFileSelector (UFileSelector* selector)
{
	if (!selector)
		return false;
	return selector->getMode () == UFileSelector::kChooseFolder ? runFolderBrowser (selector) : runFileDialog (selector);
}
