// The common file dialogs and the folder browser, answered from the queue a
// test scripts. There is no dialog window, so hooks and callbacks are not called.

#include "utf.h"

#include "windows.h"
#include "winposix/testing.h"
#include "winposix/wincommdlg.h"
#include "winposix/winshellobj.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

using namespace winposix::testing;

struct _ITEMIDLIST
{
	char16_t path[MAX_PATH];
};

namespace {

struct Script
{
	std::mutex lock;
	std::deque<FileDialogAnswer> answers;
	std::vector<FileDialogRequest> requests;
};

Script& script ()
{
	static Script* instance = new Script;
	return *instance;
}

thread_local DWORD lastDialogError = 0;

std::u16string text (const char16_t* value)
{
	return value ? std::u16string (value) : std::u16string ();
}

// Takes the next answer (a cancel when none is queued) and records the request.
FileDialogAnswer take (const FileDialogRequest& request)
{
	Script& state = script ();
	std::lock_guard<std::mutex> guard (state.lock);
	state.requests.push_back (request);
	FileDialogAnswer answer;
	if (!state.answers.empty ())
	{
		answer = state.answers.front ();
		state.answers.pop_front ();
	}
	return answer;
}

BOOL runFileDialog (LPOPENFILENAMEW info, FileDialogKind kind)
{
	lastDialogError = 0;
	if (!info || !info->lpstrFile || info->nMaxFile == 0)
	{
		lastDialogError = 0x0002;  // CDERR_INITIALIZATION
		return FALSE;
	}
	FileDialogRequest request;
	request.kind = kind;
	request.owner = info->hwndOwner;
	request.title = text (info->lpstrTitle);
	request.initialFolder = text (info->lpstrInitialDir);
	request.fileName = text (info->lpstrFile);
	for (const char16_t* entry = info->lpstrFilter; entry && *entry; entry += std::char_traits<char16_t>::length (entry) + 1)
		request.filter.emplace_back (entry);
	request.filterIndex = info->nFilterIndex;
	request.flags = info->Flags;
	FileDialogAnswer answer = take (request);
	if (!answer.confirm || answer.paths.empty ())
		return FALSE;
	if (kind == FileDialogKind::Open && (info->Flags & OFN_FILEMUSTEXIST))
		for (const std::u16string& path : answer.paths)
			if (GetFileAttributesW (path.c_str ()) == INVALID_FILE_ATTRIBUTES)
				return FALSE;

	// The buffer's content: one full path, or the folder and then the names.
	std::u16string content;
	WORD nameOffset = 0;
	bool several = answer.paths.size () > 1 && kind == FileDialogKind::Open && (info->Flags & OFN_ALLOWMULTISELECT);
	if (several)
	{
		const std::u16string& first = answer.paths.front ();
		size_t cut = first.rfind (u'\\');
		std::u16string folder = cut == std::u16string::npos ? std::u16string () : first.substr (0, cut);
		content = folder;
		content += u'\0';
		nameOffset = static_cast<WORD> (folder.size () + 1);
		for (const std::u16string& path : answer.paths)
		{
			size_t slash = path.rfind (u'\\');
			content += slash == std::u16string::npos ? path : path.substr (slash + 1);
			content += u'\0';
		}
	}
	else
	{
		content = answer.paths.front ();
		size_t slash = content.rfind (u'\\');
		nameOffset = static_cast<WORD> (slash == std::u16string::npos ? 0 : slash + 1);
		content += u'\0';
	}
	content += u'\0';
	if (content.size () > info->nMaxFile)
	{
		info->lpstrFile[0] = static_cast<char16_t> (std::min<size_t> (content.size (), 0xFFFF));
		lastDialogError = FNERR_BUFFERTOOSMALL;
		return FALSE;
	}
	std::memcpy (info->lpstrFile, content.data (), content.size () * sizeof (char16_t));
	info->nFileOffset = nameOffset;
	if (answer.filterIndex)
		info->nFilterIndex = answer.filterIndex;
	return TRUE;
}

} // namespace

BOOL GetOpenFileNameW (LPOPENFILENAMEW info)
{
	return runFileDialog (info, FileDialogKind::Open);
}

BOOL GetSaveFileNameW (LPOPENFILENAMEW info)
{
	return runFileDialog (info, FileDialogKind::Save);
}

DWORD CommDlgExtendedError ()
{
	return lastDialogError;
}

PIDLIST_ABSOLUTE SHBrowseForFolderW (LPBROWSEINFOW info)
{
	if (!info)
		return nullptr;
	FileDialogRequest request;
	request.kind = FileDialogKind::Folder;
	request.owner = info->hwndOwner;
	request.title = text (info->lpszTitle);
	request.flags = info->ulFlags;
	FileDialogAnswer answer = take (request);
	if (!answer.confirm || answer.paths.empty () || answer.paths.front ().size () >= MAX_PATH)
		return nullptr;
	auto* item = static_cast<PIDLIST_ABSOLUTE> (CoTaskMemAlloc (sizeof (ITEMIDLIST)));
	if (!item)
		return nullptr;
	const std::u16string& folder = answer.paths.front ();
	std::memset (item, 0, sizeof (ITEMIDLIST));
	std::memcpy (item->path, folder.data (), folder.size () * sizeof (char16_t));
	if (info->pszDisplayName)
	{
		size_t slash = folder.rfind (u'\\');
		std::u16string name = slash == std::u16string::npos ? folder : folder.substr (slash + 1);
		std::memcpy (info->pszDisplayName, name.c_str (), (name.size () + 1) * sizeof (char16_t));
	}
	return item;
}

BOOL SHGetPathFromIDListW (PCIDLIST_ABSOLUTE item, LPWSTR path)
{
	if (!item || !path)
		return FALSE;
	std::memcpy (path, item->path, sizeof (item->path));
	// Virtual items ("::" and a number) have no file-system path.
	if (item->path[0] == u':' && item->path[1] == u':')
	{
		path[0] = 0;
		return FALSE;
	}
	return item->path[0] != 0;
}

namespace winposix::testing {

void scriptFileDialog (const FileDialogAnswer& answer)
{
	Script& state = script ();
	std::lock_guard<std::mutex> guard (state.lock);
	state.answers.push_back (answer);
}

std::vector<FileDialogRequest> fileDialogRequests ()
{
	Script& state = script ();
	std::lock_guard<std::mutex> guard (state.lock);
	return state.requests;
}

void clearFileDialogs ()
{
	Script& state = script ();
	std::lock_guard<std::mutex> guard (state.lock);
	state.answers.clear ();
	state.requests.clear ();
}

} // namespace winposix::testing
