// The common file dialogs and the folder browser, answered from the queue a
// test scripts. A hooked file dialog has a hidden window with its labels and
// buttons and a child window for the hook, which hears what the script does.

#include "utf.h"

#include "windows.h"
#include "winposix/testing.h"
#include "winposix/wincommdlg.h"
#include "winposix/winshellobj.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <string>

// The folder browser's new-folder button.
constexpr int kNewFolderButton = 14150;

using namespace winposix::testing;

// An item list here is one fixed block that holds a whole path, or a "::" name, as text. Code that
// fills it zeroes the block first and takes only text shorter than MAX_PATH, so a terminator
// remains.
struct _ITEMIDLIST
{
	char16_t path[MAX_PATH];
};

namespace {

// The lock guards both containers. Answers leave from the front as dialogs run; requests pile up
// until clearFileDialogs.
struct Script
{
	std::mutex lock;
	std::deque<FileDialogAnswer> answers;
	std::vector<FileDialogRequest> requests;
};

Script& script ()
{
	// Made on first use and never deleted, so a dialog that runs during exit still finds it.
	static Script* instance = new Script;
	return *instance;
}

// Kept for each thread, as CommDlgExtendedError reports on the caller's own last file dialog.
// runFileDialog resets it on entry; the folder browser leaves it alone.
thread_local DWORD lastDialogError = 0;

std::u16string text (const char16_t* value)
{
	return value ? std::u16string (value) : std::u16string ();
}

// ---- The hooked file dialog ----

const char16_t* const kDialogClass = u"WinposixFileDialog";
const char16_t* const kHookClass = u"WinposixFileDialogHook";
const char16_t* const kLabelClass = u"WinposixFileDialogLabel";
constexpr int kDialogLeft = 120;
constexpr int kDialogTop = 80;
constexpr int kDialogWidth = 560;
constexpr int kDialogHeight = 400;

// The dialog that runs on this thread.
struct HookedDialog
{
	LPOFNHOOKPROC hook = nullptr;
	// Starts as lpstrInitialDir and follows each scripted event that names a folder.
	std::u16string folder;
	std::u16string spec;
	std::u16string filePath;
};
// Points at a local of runHook, so it is valid only while that call runs. Both window procedures
// read it, and it is null when no hooked dialog runs.
thread_local HookedDialog* running = nullptr;

// Copies the text when it fits; the size it needs with its terminator.
LRESULT answerText (const std::u16string& value, WPARAM size, LPARAM buffer)
{
	// "abc" needs 4: with a size of 3 or a null buffer nothing is written and 4 comes back, so a
	// hook can ask for the size first.
	auto needed = static_cast<LRESULT> (value.size () + 1);
	auto* out = reinterpret_cast<char16_t*> (buffer);
	if (out && static_cast<LRESULT> (size) >= needed)
		std::memcpy (out, value.c_str (), static_cast<size_t> (needed) * sizeof (char16_t));
	return needed;
}

LRESULT CALLBACK dialogProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	// Without a running dialog there is no state to answer from, so the CDM messages get the
	// default treatment too.
	if (running)
		switch (message)
		{
		case CDM_GETSPEC: return answerText (running->spec, wParam, lParam);
		case CDM_GETFILEPATH: return answerText (running->filePath, wParam, lParam);
		case CDM_GETFOLDERPATH: return answerText (running->folder, wParam, lParam);
		case CDM_SETCONTROLTEXT:
		{
			// wParam is the control's id and lParam its new text. An id that no child has gives 0.
			HWND control = GetDlgItem (window, static_cast<int> (wParam));
			return control && SetWindowTextW (control, reinterpret_cast<LPCWSTR> (lParam)) ? 1 : 0;
		}
		default: break;
		}
	return DefWindowProcW (window, message, wParam, lParam);
}

LRESULT CALLBACK hookWindowProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	// A nonzero answer from the hook ends the message; zero passes it on to the default procedure.
	if (running && running->hook)
		if (UINT_PTR handled = running->hook (window, message, wParam, lParam))
			return static_cast<LRESULT> (handled);
	return DefWindowProcW (window, message, wParam, lParam);
}

// Stops at the first class that fails. runHook keeps the result in a static, so this runs once in
// the process and a failure is not tried again.
bool registerDialogClasses ()
{
	const std::pair<const char16_t*, WNDPROC> classes[] = {
	    {kDialogClass, &dialogProc}, {kHookClass, &hookWindowProc}, {kLabelClass, &DefWindowProcW}};
	for (const auto& [name, procedure] : classes)
	{
		WNDCLASSW windowClass {};
		windowClass.lpfnWndProc = procedure;
		windowClass.lpszClassName = name;
		if (!RegisterClassW (&windowClass))
			return false;
	}
	return true;
}

std::u16string windowText (HWND window)
{
	// Text beyond 511 characters is cut; the zeroed buffer reads as empty when nothing is written
	// to it.
	char16_t buffer[512] = {};
	GetWindowTextW (window, buffer, 512);
	return buffer;
}

// The notification lives on this stack frame, so it has to be sent and not posted: the hook is
// done with it when SendMessageW returns. The hook gets the caller's own structure and can change
// it.
void notifyHook (HWND hookWindow, HWND dialog, UINT code, LPOPENFILENAMEW info)
{
	OFNOTIFYW notification {};
	notification.hdr.hwndFrom = dialog;
	notification.hdr.code = code;
	notification.lpOFN = info;
	SendMessageW (hookWindow, WM_NOTIFY, 0, reinterpret_cast<LPARAM> (&notification));
}

// Shows the dialog to its hook and plays the scripted events.
void runHook (LPOPENFILENAMEW info, FileDialogKind kind, const FileDialogAnswer& answer, FileDialogRequest& request)
{
	static bool registered = registerDialogClasses ();
	if (!registered)
		return;
	HookedDialog dialogState;
	dialogState.hook = info->lpfnHook;
	dialogState.folder = text (info->lpstrInitialDir);
	// Keeps the dialog that may already run on this thread, as a hook can open another one; each
	// way out below puts it back.
	HookedDialog* outer = running;
	// Set before the windows are created, so messages sent during creation already reach the hook.
	running = &dialogState;

	HWND dialog = CreateWindowExW (0, kDialogClass, kind == FileDialogKind::Save ? u"Save As" : u"Open", WS_POPUP,
	                               kDialogLeft, kDialogTop, kDialogWidth, kDialogHeight, info->hwndOwner, nullptr,
	                               nullptr, nullptr);
	const std::pair<int, const char16_t*> controls[] = {{stc2, u"Files of &type:"}, {stc3, u"File &name:"},
	                                                   {stc4, u"Look &in:"}, {IDOK, u"&Open"}, {IDCANCEL, u"Cancel"}};
	// The labels land at 300, 325 and 350. After stc4 the step of -50 returns to 300, so the two
	// buttons stand at 300 and 325 beside the first two labels.
	int top = 300;
	for (const auto& [id, label] : controls)
	{
		bool button = id == IDOK || id == IDCANCEL;
		// For a child window the menu argument carries its id, by which GetDlgItem finds it later.
		CreateWindowExW (0, button ? u"BUTTON" : kLabelClass, label, WS_CHILD | WS_VISIBLE, button ? 440 : 10, top, 100,
		                 20, dialog, reinterpret_cast<HMENU> (static_cast<intptr_t> (id)), nullptr, nullptr);
		top += id == stc4 ? -50 : 25;
	}
	// A child of the dialog, so a hook reaches the dialog through GetParent of the window it is
	// given.
	HWND hookWindow = CreateWindowExW (0, kHookClass, u"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, dialog, nullptr,
	                                   nullptr, nullptr);
	// With either window lacking, no event is played and request.hooked stays as it was.
	// Destroying the dialog takes its children along.
	if (!dialog || !hookWindow)
	{
		if (dialog)
			DestroyWindow (dialog);
		running = outer;
		return;
	}
	request.hooked = true;
	SendMessageW (hookWindow, WM_INITDIALOG, 0, reinterpret_cast<LPARAM> (info));
	notifyHook (hookWindow, dialog, CDN_INITDONE, info);
	// Measured after WM_INITDIALOG and CDN_INITDONE, so a move that the hook makes in either of
	// them shows in shownAt.
	GetWindowRect (dialog, &request.shownAt);
	SendMessageW (hookWindow, WM_SHOWWINDOW, TRUE, 0);
	for (const FileDialogEvent& event : answer.events)
	{
		// Updated before the hook is notified, since the hook may ask for CDM_GETFOLDERPATH while
		// it handles the event. An empty folder keeps the current one.
		if (!event.folder.empty ())
			dialogState.folder = event.folder;
		switch (event.kind)
		{
		case FileDialogEvent::FolderChange: notifyHook (hookWindow, dialog, CDN_FOLDERCHANGE, info); break;
		case FileDialogEvent::SelectionChange:
			// Both are set first so that CDM_GETSPEC and CDM_GETFILEPATH answer with the new
			// selection inside CDN_SELCHANGE.
			dialogState.spec = event.spec;
			dialogState.filePath = event.filePath;
			notifyHook (hookWindow, dialog, CDN_SELCHANGE, info);
			break;
		case FileDialogEvent::TypeChange:
			// Written into the caller's structure, where the hook reads it; it stays there even
			// when the answer is a cancel.
			info->nFilterIndex = event.filterIndex;
			notifyHook (hookWindow, dialog, CDN_TYPECHANGE, info);
			break;
		// Changes the button behind the hook's back: no notification goes out.
		case FileDialogEvent::OkText: SetWindowTextW (GetDlgItem (dialog, IDOK), event.text.c_str ()); break;
		case FileDialogEvent::Resize:
			SetWindowPos (dialog, nullptr, 0, 0, event.width, event.height, SWP_NOMOVE | SWP_NOZORDER);
			// The hook window hears the dialog's new size, although its own size does not change.
			SendMessageW (hookWindow, WM_SIZE, 0, MAKELPARAM (event.width, event.height));
			break;
		}
		// One title for each event, so a test can see after which event the hook changed it.
		request.titles.push_back (windowText (dialog));
	}
	// Moves the dialog after the last event and before its end, so a hook that reads the position
	// on WM_DESTROY finds the new place.
	if (answer.move)
		SetWindowPos (dialog, nullptr, answer.moveTo.x, answer.moveTo.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
	// Read after all events and before DestroyWindow, so the texts are those the hook left behind.
	request.typeLabel = windowText (GetDlgItem (dialog, stc2));
	request.nameLabel = windowText (GetDlgItem (dialog, stc3));
	request.folderLabel = windowText (GetDlgItem (dialog, stc4));
	request.okText = windowText (GetDlgItem (dialog, IDOK));
	request.cancelText = windowText (GetDlgItem (dialog, IDCANCEL));
	DestroyWindow (dialog);
	// Restored only now, because the hook must still hear the messages that DestroyWindow sends.
	running = outer;
}

void record (const FileDialogRequest& request)
{
	Script& state = script ();
	std::lock_guard<std::mutex> guard (state.lock);
	state.requests.push_back (request);
}

// Takes the next answer (a cancel when none is queued); with record the
// request is recorded too.
FileDialogAnswer take (const FileDialogRequest& request, bool recordNow = true)
{
	Script& state = script ();
	std::lock_guard<std::mutex> guard (state.lock);
	if (recordNow)
		state.requests.push_back (request);
	FileDialogAnswer answer;
	if (!state.answers.empty ())
	{
		// Copied out under the lock, so the caller plays the answer without holding it and a hook
		// may call the script functions itself.
		answer = state.answers.front ();
		state.answers.pop_front ();
	}
	return answer;
}

BOOL runFileDialog (LPOPENFILENAMEW info, FileDialogKind kind)
{
	lastDialogError = 0;
	// A call without a usable buffer fails here, before an answer is taken or a request recorded,
	// so the script stays in step.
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
	// The buffer is read as text on entry, so the caller must have terminated it, if only with a
	// zero first character.
	request.fileName = text (info->lpstrFile);
	// The filter is a run of terminated strings closed by an empty one: "Text\0*.txt\0\0" gives
	// the two entries "Text" and "*.txt".
	for (const char16_t* entry = info->lpstrFilter; entry && *entry; entry += std::char_traits<char16_t>::length (entry) + 1)
		request.filter.emplace_back (entry);
	request.filterIndex = info->nFilterIndex;
	request.flags = info->Flags;
	request.bufferSize = info->nMaxFile;
	// Not recorded yet: runHook still has to add what the hook did to the request.
	FileDialogAnswer answer = take (request, false);
	if ((info->Flags & OFN_ENABLEHOOK) && (info->Flags & OFN_EXPLORER) && info->lpfnHook)
		runHook (info, kind, answer, request);
	// Recorded before the answer is judged, so cancelled and failed dialogs appear in the list as
	// well.
	record (request);
	// Returns with lastDialogError still 0, which is how a caller tells a cancel from an error.
	if (!answer.confirm || answer.paths.empty ())
		return FALSE;
	// One missing path fails the whole answer, and the caller sees it as a cancel. Saving does not
	// check.
	if (kind == FileDialogKind::Open && (info->Flags & OFN_FILEMUSTEXIST))
		for (const std::u16string& path : answer.paths)
			if (GetFileAttributesW (path.c_str ()) == INVALID_FILE_ATTRIBUTES)
				return FALSE;

	// The buffer's content: one full path, or the folder and then the names.
	std::u16string content;
	WORD nameOffset = 0;
	// Without OFN_ALLOWMULTISELECT, or when saving, only the first of several paths is used.
	bool several = answer.paths.size () > 1 && kind == FileDialogKind::Open && (info->Flags & OFN_ALLOWMULTISELECT);
	if (several)
	{
		const std::u16string& first = answer.paths.front ();
		// The folder comes from the first path alone and the others give just their names, so
		// scripted paths must share one folder.
		size_t cut = first.rfind (u'\\');
		std::u16string folder = cut == std::u16string::npos ? std::u16string () : first.substr (0, cut);
		content = folder;
		content += u'\0';
		// For C:\a\x.txt and C:\a\y.txt the folder has 4 characters, so the first name starts at
		// 5, after the terminator.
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
	// The extra terminator closes the list. It counts for a single path too: C:\a\x.txt has 10
	// characters and needs a buffer of 12.
	content += u'\0';
	if (content.size () > info->nMaxFile)
	{
		// The first character carries the needed size, capped at what 16 bits hold. The nMaxFile
		// check on entry makes this write fit.
		info->lpstrFile[0] = static_cast<char16_t> (std::min<size_t> (content.size (), 0xFFFF));
		lastDialogError = FNERR_BUFFERTOOSMALL;
		return FALSE;
	}
	std::memcpy (info->lpstrFile, content.data (), content.size () * sizeof (char16_t));
	info->nFileOffset = nameOffset;
	// Zero keeps the index in the structure, which may be one that a TypeChange event set.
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

namespace {

const char16_t* const kBrowserClass = u"WinposixFolderBrowser";

// The selections the running browser's callback made.
thread_local std::vector<std::u16string>* browserSelections = nullptr;

LRESULT CALLBACK browserProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	// A nonzero wParam says that lParam is a path string. With zero it would be an item list,
	// which goes to the default procedure.
	if (message == BFFM_SETSELECTIONW && browserSelections && wParam && lParam)
	{
		browserSelections->push_back (reinterpret_cast<LPCWSTR> (lParam));
		return TRUE;
	}
	return DefWindowProcW (window, message, wParam, lParam);
}

bool registerBrowserClass ()
{
	WNDCLASSW windowClass {};
	windowClass.lpfnWndProc = &browserProc;
	windowClass.lpszClassName = kBrowserClass;
	return RegisterClassW (&windowClass) != 0;
}

// ---- Shell items and the browser's folder filter ----

bool isVirtualItem (const std::u16string& path)
{
	return path.size () >= 2 && path[0] == u':' && path[1] == u':';
}

// Windows compares names without regard to letter case.
int compareIgnoringCase (const std::u16string& a, const std::u16string& b)
{
	// Folds only a to z; other letters must match exactly.
	auto fold = [] (char16_t c) { return c >= u'a' && c <= u'z' ? char16_t (c - u'a' + u'A') : c; };
	size_t n = std::min (a.size (), b.size ());
	for (size_t i = 0; i < n; i++)
		if (fold (a[i]) != fold (b[i]))
			return fold (a[i]) < fold (b[i]) ? -1 : 1;
	// When one is the start of the other the shorter sorts first: "c:\a" against "C:\AB" gives -1.
	return a.size () == b.size () ? 0 : (a.size () < b.size () ? -1 : 1);
}

// Answers the interfaces given and counts its references.
template <class Interface, const IID& kInterfaceId>
class ComObject: public Interface
{
public:
	// Virtual because Release deletes through this base class, and BrowserSite must release its
	// filter then.
	virtual ~ComObject () = default;
	HRESULT QueryInterface (REFIID iid, void** object) override
	{
		if (!object)
			return E_POINTER;
		if (IsEqualIID (iid, IID_IUnknown) || IsEqualIID (iid, kInterfaceId))
		{
			*object = static_cast<Interface*> (this);
			// This reference belongs to the caller, who has to release it.
			this->AddRef ();
			return S_OK;
		}
		*object = nullptr;
		return E_NOINTERFACE;
	}
	ULONG AddRef () override { return ++references; }
	ULONG Release () override
	{
		// The count is kept in a local because the member is gone after the delete.
		ULONG left = --references;
		if (left == 0)
			delete this;
		return left;
	}

private:
	// Starts at 1 for whoever creates the object, who must call Release once even after handing it
	// on.
	std::atomic<ULONG> references {1};
};

// An item named by its path, or by "::" and its number.
class ShellItem: public ComObject<IShellItem, IID_IShellItem>
{
public:
	explicit ShellItem (std::u16string path): path (std::move (path)) {}

	HRESULT GetDisplayName (SIGDN form, LPWSTR* name) override
	{
		if (!name)
			return E_POINTER;
		*name = nullptr;
		// A "::" name is no file-system path, so only this form refuses it. The other forms return
		// the stored text unchanged.
		if (form == SIGDN_FILESYSPATH && isVirtualItem (path))
			return E_INVALIDARG;
		// The caller owns the copy and frees it with CoTaskMemFree.
		auto* copy = static_cast<LPWSTR> (CoTaskMemAlloc ((path.size () + 1) * sizeof (char16_t)));
		if (!copy)
			return E_OUTOFMEMORY;
		std::memcpy (copy, path.c_str (), (path.size () + 1) * sizeof (char16_t));
		*name = copy;
		return S_OK;
	}
	HRESULT Compare (IShellItem* other, SICHINTF /*hint*/, int* order) override
	{
		if (!other || !order)
			return E_INVALIDARG;
		// Asks the other item for its name through the interface, so it need not be a ShellItem.
		// Different names give S_FALSE with the order set.
		LPWSTR name = nullptr;
		if (other->GetDisplayName (SIGDN_DESKTOPABSOLUTEPARSING, &name) != S_OK)
			return E_FAIL;
		*order = compareIgnoringCase (path, name);
		CoTaskMemFree (name);
		return *order == 0 ? S_OK : S_FALSE;
	}

private:
	std::u16string path;
};

// The browser's object behind BFFM_IUNKNOWN, which keeps the filter set on it.
class BrowserSite: public ComObject<IFolderFilterSite, IID_IFolderFilterSite>
{
public:
	~BrowserSite () override
	{
		if (filter)
			filter->Release ();
	}
	HRESULT SetFilter (IUnknown* given) override
	{
		// QueryInterface hands over a reference, which the site keeps. A null argument leaves
		// taken null and so clears the filter; an object without IFolderFilter is refused and the
		// old filter stays.
		IFolderFilter* taken = nullptr;
		if (given && given->QueryInterface (IID_IFolderFilter, reinterpret_cast<void**> (&taken)) != S_OK)
			return E_NOINTERFACE;
		if (filter)
			filter->Release ();
		filter = taken;
		return S_OK;
	}

	IFolderFilter* filter = nullptr;
};

// {000214E6-0000-0000-C000-000000000046}
inline constexpr IID kShellFolderId = {0x000214E6, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
using BrowserFolder = ComObject<IShellFolder, kShellFolderId>;

// Lists the scripted items of the browser's folder (the desktop) as its
// filter chooses them: first the kinds of item, then each item.
void listBrowserItems (IFolderFilter* filter, const std::vector<std::u16string>& items, FileDialogRequest& request)
{
	request.folderFilter = filter != nullptr;
	auto* folder = new BrowserFolder;
	ITEMIDLIST desktop {};
	// Three characters for "::0"; the zeroed rest of the block terminates them.
	std::memcpy (desktop.path, u"::0", 3 * sizeof (char16_t));
	DWORD kinds = SHCONTF_FOLDERS | SHCONTF_NONFOLDERS;
	HWND window = nullptr;
	// The filter may narrow the kinds in place. Unless it returns S_OK its change is dropped and
	// both kinds are listed.
	if (filter && filter->GetEnumFlags (folder, &desktop, &window, &kinds) != S_OK)
		kinds = SHCONTF_FOLDERS | SHCONTF_NONFOLDERS;
	for (const std::u16string& path : items)
	{
		if (path.size () >= MAX_PATH)
			continue;
		// Virtual items count as folders without a look at the disk. A path that does not exist
		// counts as a non-folder.
		DWORD attributes = isVirtualItem (path) ? FILE_ATTRIBUTE_DIRECTORY : GetFileAttributesW (path.c_str ());
		bool isFolder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
		if (!(kinds & (isFolder ? SHCONTF_FOLDERS : SHCONTF_NONFOLDERS)))
			continue;
		ITEMIDLIST item {};
		std::memcpy (item.path, path.data (), path.size () * sizeof (char16_t));
		// Only S_OK shows the item; S_FALSE and errors both hide it.
		if (filter && filter->ShouldShow (folder, &desktop, &item) != S_OK)
			continue;
		request.listed.push_back (path);
	}
	folder->Release ();
}

// Shows the browser to its callback and plays the scripted selection changes.
void runBrowserCallback (LPBROWSEINFOW info, const FileDialogAnswer& answer, FileDialogRequest& request)
{
	static bool registered = registerBrowserClass ();
	if (!registered)
		return;
	HWND dialog = CreateWindowExW (0, kBrowserClass, u"Browse For Folder", WS_POPUP, 100, 100, 320, 400,
	                               info->hwndOwner, nullptr, nullptr, nullptr);
	if (!dialog)
		return;
	const std::pair<int, const char16_t*> buttons[] = {
	    {IDOK, u"OK"}, {IDCANCEL, u"Cancel"}, {kNewFolderButton, u"&Make New Folder"}};
	for (const auto& [id, label] : buttons)
		CreateWindowExW (0, u"BUTTON", label, WS_CHILD | WS_VISIBLE, 10 + 100 * (id % 3), 360, 90, 24, dialog,
		                 reinterpret_cast<HMENU> (static_cast<intptr_t> (id)), nullptr, nullptr);
	// Saved for a browser opened from within another one's callback on this thread.
	std::vector<std::u16string>* outer = browserSelections;
	browserSelections = &request.selections;
	request.hooked = true;
	auto* site = new BrowserSite;
	// The callback gets the site first so that it can set its filter; it must add its own
	// reference to keep the object beyond the call.
	info->lpfn (dialog, BFFM_IUNKNOWN, reinterpret_cast<LPARAM> (static_cast<IUnknown*> (site)), info->lParam);
	info->lpfn (dialog, BFFM_INITIALIZED, 0, info->lParam);
	// Comes after BFFM_INITIALIZED, so a filter set in either of the two calls is in force.
	listBrowserItems (site->filter, answer.items, request);
	for (const FileDialogEvent& event : answer.events)
	{
		// The browser knows only selection changes; other kinds of event and folders too long for
		// an item list are passed over.
		if (event.kind != FileDialogEvent::SelectionChange || event.folder.size () >= MAX_PATH)
			continue;
		ITEMIDLIST item {};
		std::memcpy (item.path, event.folder.data (), event.folder.size () * sizeof (char16_t));
		info->lpfn (dialog, BFFM_SELCHANGED, reinterpret_cast<LPARAM> (&item), info->lParam);
	}
	// From here on a selection the callback sets no longer goes into this request.
	browserSelections = outer;
	// A null object tells the callback to let go of the site, before the release below gives up
	// the browser's own reference.
	info->lpfn (dialog, BFFM_IUNKNOWN, 0, info->lParam);
	site->Release ();
	request.titles.push_back (windowText (dialog));
	request.okText = windowText (GetDlgItem (dialog, IDOK));
	request.cancelText = windowText (GetDlgItem (dialog, IDCANCEL));
	request.newFolderText = windowText (GetDlgItem (dialog, kNewFolderButton));
	DestroyWindow (dialog);
}

} // namespace

PIDLIST_ABSOLUTE SHBrowseForFolderW (LPBROWSEINFOW info)
{
	if (!info)
		return nullptr;
	FileDialogRequest request;
	request.kind = FileDialogKind::Folder;
	request.owner = info->hwndOwner;
	request.title = text (info->lpszTitle);
	request.flags = info->ulFlags;
	FileDialogAnswer answer = take (request, false);
	if (info->lpfn)
		runBrowserCallback (info, answer, request);
	record (request);
	// A folder that does not fit an item list with its terminator is treated as a cancel.
	if (!answer.confirm || answer.paths.empty () || answer.paths.front ().size () >= MAX_PATH)
		return nullptr;
	// The caller owns the item list and frees it with CoTaskMemFree.
	auto* item = static_cast<PIDLIST_ABSOLUTE> (CoTaskMemAlloc (sizeof (ITEMIDLIST)));
	if (!item)
		return nullptr;
	const std::u16string& folder = answer.paths.front ();
	std::memset (item, 0, sizeof (ITEMIDLIST));
	std::memcpy (item->path, folder.data (), folder.size () * sizeof (char16_t));
	if (info->pszDisplayName)
	{
		// C:\a\b gives "b", and a name without a backslash, such as "::0", is used whole. The
		// caller's buffer should hold MAX_PATH characters.
		size_t slash = folder.rfind (u'\\');
		std::u16string name = slash == std::u16string::npos ? folder : folder.substr (slash + 1);
		std::memcpy (info->pszDisplayName, name.c_str (), (name.size () + 1) * sizeof (char16_t));
	}
	return item;
}

HRESULT SHCreateItemFromIDList (PCIDLIST_ABSOLUTE item, REFIID iid, void** object)
{
	if (!object)
		return E_POINTER;
	*object = nullptr;
	if (!item)
		return E_INVALIDARG;
	auto* made = new (std::nothrow) ShellItem (item->path);
	if (!made)
		return E_OUTOFMEMORY;
	// On success the caller holds the one reference left after the Release below. For an unknown
	// interface that Release deletes the item and the object pointer stays null.
	HRESULT result = made->QueryInterface (iid, object);
	made->Release ();
	return result;
}

HRESULT SHCreateItemWithParent (PCIDLIST_ABSOLUTE /*parent*/, IShellFolder* /*parentFolder*/, PCUITEMID_CHILD child,
                                REFIID iid, void** object)
{
	// A child item list holds the whole path here.
	return SHCreateItemFromIDList (child, iid, object);
}

BOOL SHGetPathFromIDListW (PCIDLIST_ABSOLUTE item, LPWSTR path)
{
	if (!item || !path)
		return FALSE;
	// Copies the full array whatever the path's length, so the caller's buffer must hold MAX_PATH
	// characters.
	std::memcpy (path, item->path, sizeof (item->path));
	// Virtual items ("::" and a number) have no file-system path.
	if (item->path[0] == u':' && item->path[1] == u':')
	{
		// Empties what was just copied, so a caller that ignores the result does not take the "::"
		// name for a path.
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
	// Answers are used in the order they were queued, one for each dialog, whether for files or
	// folders.
	state.answers.push_back (answer);
}

std::vector<FileDialogRequest> fileDialogRequests ()
{
	Script& state = script ();
	std::lock_guard<std::mutex> guard (state.lock);
	// A copy made under the lock, so later dialogs do not change what the test holds.
	return state.requests;
}

void clearFileDialogs ()
{
	Script& state = script ();
	std::lock_guard<std::mutex> guard (state.lock);
	// Drops unused answers along with the requests, so that neither reaches the next test.
	state.answers.clear ();
	state.requests.clear ();
}

} // namespace winposix::testing
