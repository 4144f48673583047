/*
 * Lets the user pick files in the system's open or save dialog, or a folder in the shell's folder
 * browser, and adds the picks to the selector as paths. For files, runFileDialog fills an
 * OPENFILENAMEW and blocks in the system call; meanwhile fileDialogHook finds the selector through
 * lCustData and reports folder, selection and type changes to its listener. For folders,
 * folderBrowserCallback works on a state that lives on runFolderBrowser's stack. The buffer size,
 * the last reported item and the OK button's former procedure are shared by all dialogs of the
 * process.
 */
#include "gui/os/win/nativefileselector.h"

#include "base/fwidechar.h"
#include "gui/app/uchildwindow.h"
#include "gui/app/udesktop.h"
#include "gui/app/uview.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/ualertcontroller.h"
#include "gui/dialogs/ufileselector.h"
#include "gui/draw/ugeometry.h"
#include "gui/utranslator.h"
#include "gui/os/win/modalscope.h"
#include "storage/fdefaultpool.h"
#include "storage/fdefaults.h"
#include "storage/ffiletype.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <windows.h>

#include <commdlg.h>
#include <shlobj.h>

#include <new>
#include <string>
#include <vector>

namespace {

constexpr DWORD kMaxCollectedExtensions = 100;
// The folder browser's "Make New Folder" button, which no header names.
constexpr int kNewFolderButton = 14150;
constexpr DWORD kSingleFileBufferBytes = 522;  // 261 characters

const char16* const kRetryText = u"Error: The selected file names require an unexpected amount of memory. Please retry now...";
const char16* const kStillTooMuchText = u"Error: The selected file names still require too much memory. Operation canceled.";

// The file-name buffer of the several-files dialog; grows after a retry.
DWORD fileBufferSize = 0x82800;

constexpr size_t kMaxTitleLength = 323;
constexpr int32 kDesktopMargin = 5;  // a stored place this near the right or bottom edge is not used

// The last path a selection change reported; cleared when a dialog opens.
std::u16string lastSelection;

String dialogWord (const char16* key)
{
	return String (FTranslationTable::lookup (key));
}

FDefaults* fileDialogLocations ()
{
	FDefaultPool* pool = FDefaultPool::instance ();
	return pool ? pool->getDefaults ("UFileSelector", 0, true) : nullptr;
}

// What the hook keeps for one dialog, in its window's GWLP_USERDATA.
struct FileDialogHook
{
	UFileSelector* selector = nullptr;
	UChildWindow* accessoryWindow = nullptr;
};

// Null before WM_INITDIALOG has stored the state and after WM_DESTROY has cleared it, so each
// caller tests the result.
FileDialogHook* hookOf (HWND hook)
{
	return reinterpret_cast<FileDialogHook*> (GetWindowLongPtrW (hook, GWLP_USERDATA));
}

// The save dialog's OK button: any text but "Save" shows as "Open".
WNDPROC okButtonProcedure = nullptr;

LRESULT CALLBACK saveButtonProc (HWND button, UINT message, WPARAM wParam, LPARAM lParam)
{
	if (message == WM_SETTEXT && lParam)
	{
		// The comparison uses the translated word, because labelControls gives the button its
		// translated label.
		String save (dialogWord (u"Save"));
		if (std::u16string (asChar16 (reinterpret_cast<const WCHAR*> (lParam))) != save.text16 ())
		{
			String open (dialogWord (u"Open"));
			return CallWindowProcW (okButtonProcedure, button, message, wParam,
			                        reinterpret_cast<LPARAM> (open.text16 ()));
		}
	}
	return CallWindowProcW (okButtonProcedure, button, message, wParam, lParam);
}

// Asks twice: a call with size 0 answers the needed length including the ending zero, the second
// one fills the buffer. A length of 1 is an empty text and a negative one a failure; both give an
// empty string. For "C:\" the dialog asks for 4 characters and the buffer has 5, all zero at
// first, so the text is ended in any case.
std::u16string dialogText (HWND dialog, UINT message)
{
	LRESULT needed = SendMessageW (dialog, message, 0, 0);
	if (needed <= 1)
		return {};
	std::vector<char16> buffer (static_cast<size_t> (needed) + 1, 0);
	SendMessageW (dialog, message, static_cast<WPARAM> (buffer.size ()), reinterpret_cast<LPARAM> (buffer.data ()));
	return buffer.data ();
}

std::u16string windowTitle (HWND window)
{
	// The length leaves out the ending zero, hence the one extra character in the buffer and in
	// the count passed on.
	int32 length = GetWindowTextLengthW (window);
	if (length <= 0)
		return {};
	std::vector<char16> buffer (static_cast<size_t> (length) + 1, 0);
	GetWindowTextW (window, asWCHAR (buffer.data ()), length + 1);
	return buffer.data ();
}

// The selector's title (or the window's, cut before its " - ") with the folder.
void showFolderInTitle (HWND dialog, UFileSelector* selector, const std::u16string& folder)
{
	std::u16string title;
	if (!selector->getTitle ().isEmpty ())
		title = selector->getTitle ().text16 ();
	else
	{
		title = windowTitle (dialog);
		// This runs at every folder change, so the suffix of the previous one must go first or the
		// folders would pile up. In "Open - [C:\a]" the dash is at 5 and the cut at 4, which also
		// removes the space and leaves "Open".
		size_t dash = title.find (u'-');
		if (dash != std::u16string::npos)
			title.erase (dash > 0 ? dash - 1 : 0);
	}
	title += u" - [";
	// The folder is shortened so that the whole title, with its closing bracket, stays within 323
	// characters. "Open - [" has 8, which leaves 314 for the folder; a title that is too long by
	// itself leaves 0.
	size_t room = title.size () + 1 < kMaxTitleLength ? kMaxTitleLength - title.size () - 1 : 0;
	title += folder.substr (0, room);
	title += u"]";
	SetWindowTextW (dialog, asWCHAR (title.c_str ()));
}

// The folder, or the typed or selected name (the first of several) in it.
std::u16string currentItem (HWND dialog, bool folderChange)
{
	std::u16string folder = dialogText (dialog, CDM_GETFOLDERPATH);
	if (folderChange)
		return folder;
	std::u16string spec = dialogText (dialog, CDM_GETSPEC);
	if (spec.empty ())
		return dialogText (dialog, CDM_GETFILEPATH);
	if (spec.front () == u'"')
	{
		// Several selected names arrive quoted, as in "a.txt" "b.txt". The closing quote of the
		// first is at 6, so 5 characters from position 1 give a.txt; without a closing quote the
		// rest of the text is taken.
		size_t end = spec.find (u'"', 1);
		spec = spec.substr (1, end == std::u16string::npos ? std::u16string::npos : end - 1);
	}
	// A drive root such as "C:\" already ends in a backslash and must not get a second one.
	if (!folder.empty () && folder.back () != u'\\')
		folder += u'\\';
	return folder + spec;
}

void reportItem (HWND dialog, UFileSelector* selector, bool folderChange)
{
	if (folderChange)
		showFolderInTitle (dialog, selector, dialogText (dialog, CDM_GETFOLDERPATH));
	std::u16string item = currentItem (dialog, folderChange);
	// The dialog can announce the same selection repeatedly; the listener hears of it once. Folder
	// changes are passed on even when the folder is the same.
	if (!folderChange && item == lastSelection)
		return;
	// Only what exists on disk reaches the listener. A name that is typed but not there is
	// remembered below without being reported.
	DWORD attributes = item.empty () ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW (asWCHAR (item.c_str ()));
	if (attributes != INVALID_FILE_ATTRIBUTES)
	{
		bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
		auto* path = new FNPath (item.c_str (), folder ? FPath::kFolder : FPath::kFile);
		if (attributes & FILE_ATTRIBUTE_HIDDEN)
			path->setFlags (path->getFlags () | FPath::kHidden);
		if (folder)
			selector->getListener ()->folderSelected (path);
		else
			selector->getListener ()->pathSelected (path);
		// The path is released as soon as the listener returns, so a listener that wants to keep
		// it needs a reference of its own.
		path->release ();
	}
	if (!folderChange)
		lastSelection = item;
}

// The accessory view in a child window along the hook window at the bottom
// of the dialog, its left edge at the "File name:" label.
void placeAccessoryView (HWND hook, FileDialogHook& state, UView* view)
{
	// The hook window is a child of the real dialog, so sizes and controls are taken from its
	// parent.
	HWND dialog = GetParent (hook);
	RECT client {};
	GetClientRect (dialog, &client);
	int32 height = view->getHeight ();
	MoveWindow (hook, 0, client.bottom - 1, client.right, height + 4, TRUE);
	int32 left = 0;
	RECT label {};
	if (HWND nameLabel = GetDlgItem (dialog, stc3); nameLabel && GetWindowRect (nameLabel, &label))
	{
		// The label's corner is in screen coordinates and the child window is placed inside the
		// hook window. The hook must already be moved to the dialog's left edge here, or the
		// converted x would not match the label.
		POINT corner {label.left, label.top};
		ScreenToClient (hook, &corner);
		left = corner.x > 0 ? corner.x : 0;
	}
	int32 width = client.right - left > 0 ? client.right - left : 0;
	auto* window = new (std::nothrow) UChildWindow (hook, URect (left, 0, left + width, height), 0, "FileSelectorAccessory");
	if (!window)
		return;
	// This reference covers the view's stay in the window; closeAccessoryView gives it back after
	// removeView.
	view->addRef ();
	window->addView (view);
	window->show ();
	state.accessoryWindow = window;
}

void closeAccessoryView (FileDialogHook& state)
{
	UChildWindow* window = state.accessoryWindow;
	if (!window)
		return;
	// Cleared first, so that a WM_SIZE or a second call during the teardown finds no window.
	state.accessoryWindow = nullptr;
	// The view belongs to the selector and is taken out before the window is released, so that it
	// does not go down with the window. It may have left the window already, in which case its
	// reference is not touched.
	if (UView* view = state.selector->getAccessoryView (); view && window->containsView (view))
	{
		window->removeView (view);
		view->release ();
	}
	if (gDesktop && gDesktop->hasWindow (window))
		gDesktop->removeWindow (window);
	window->release ();
}

void labelControls (HWND dialog, UFileSelector* selector)
{
	bool saving = selector->getMode () == UFileSelector::kSaveFile;
	const std::pair<int, const char16*> labels[] = {{stc2, u"Files of type:"}, {stc3, u"File name:"},
	                                                {stc4, u"Look in:"}, {IDCANCEL, u"Cancel"},
	                                                {IDOK, saving ? u"Save" : u"Open"}};
	for (const auto& [id, key] : labels)
	{
		String text (dialogWord (key));
		SendMessageW (dialog, CDM_SETCONTROLTEXT, static_cast<WPARAM> (id), reinterpret_cast<LPARAM> (text.text16 ()));
	}
	if (saving)
		if (HWND ok = GetDlgItem (dialog, IDOK))
		{
			auto previous = reinterpret_cast<WNDPROC> (
			    SetWindowLongPtrW (ok, GWLP_WNDPROC, reinterpret_cast<LONG_PTR> (&saveButtonProc)));
			// If the button already has saveButtonProc, keeping that as the previous procedure
			// would make it call itself without end.
			if (previous != &saveButtonProc)
				okButtonProcedure = previous;
		}
}

// The place the dialog had when it last closed, unless it lies off the desktop.
void moveToStoredLocation (HWND dialog)
{
	FDefaults* group = fileDialogLocations ();
	auto* stored = group ? static_cast<UPoint*> (group->getObject ("Location", "UPoint")) : nullptr;
	if (!stored || !gDesktop)
		return;
	// Works on a copy of the desktop's rectangle: with a right edge of 1920 the limit becomes
	// 1915. Only the dialog's top left corner is tested; when it fails, or nothing is stored, the
	// dialog stays where the system put it.
	Rect area = gDesktop->getRect ().rect;
	area.right -= kDesktopMargin;
	area.bottom -= kDesktopMargin;
	if (area.pointInside (stored->point))
		SetWindowPos (dialog, nullptr, stored->point.x, stored->point.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// Runs inside the system call of runFileDialog. The state is created at WM_INITDIALOG and deleted
// at WM_DESTROY; the answer 0 lets the dialog go on with its own handling of each message.
UINT_PTR CALLBACK fileDialogHook (HWND hook, UINT message, WPARAM /*wParam*/, LPARAM lParam)
{
	switch (message)
	{
	case WM_INITDIALOG:
	{
		auto* info = reinterpret_cast<OPENFILENAMEW*> (lParam);
		auto* selector = info ? reinterpret_cast<UFileSelector*> (info->lCustData) : nullptr;
		if (!selector)
			return 0;
		// Clipping keeps the hook window from painting over the accessory window inside it.
		SetWindowLongW (hook, GWL_STYLE, GetWindowLongW (hook, GWL_STYLE) | WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
		auto* state = new (std::nothrow) FileDialogHook;
		if (!state)
			return 0;
		state->selector = selector;
		SetWindowLongPtrW (hook, GWLP_USERDATA, reinterpret_cast<LONG_PTR> (state));
		if (UView* view = selector->getAccessoryView ())
			placeAccessoryView (hook, *state, view);
		// Otherwise a file that was selected last in the previous dialog would not be reported in
		// this one.
		lastSelection.clear ();
		return 0;
	}
	case WM_SHOWWINDOW:
		// Ends the wait cursor that runFileDialog shows while the dialog is being built.
		if (gDesktop && gDesktop->isWaitCursorShown ())
			gDesktop->setWaitCursor (false);
		return 0;
	case WM_SIZE:
		if (FileDialogHook* state = hookOf (hook); state && state->accessoryWindow)
		{
			RECT client {};
			GetClientRect (GetParent (hook), &client);
			UChildWindow* window = state->accessoryWindow;
			// The accessory window follows the dialog's right edge and keeps its left edge and
			// height: a client width of 700 with the window at 90 makes it 610 wide.
			int32 width = client.right - window->getFrame ().rect.left;
			window->setChildSize (width > 0 ? width : 0, window->getChildSize ().point.y);
		}
		return 0;
	case WM_DESTROY:
		if (FileDialogHook* state = hookOf (hook))
		{
			// The position is read while the parent dialog still exists. The pointer in the window
			// is cleared before the state is deleted, so later messages get null from hookOf.
			RECT place {};
			if (GetWindowRect (GetParent (hook), &place))
				if (FDefaults* group = fileDialogLocations ())
					group->setObject ("Location", new (std::nothrow) UPoint (place.left, place.top));
			closeAccessoryView (*state);
			SetWindowLongPtrW (hook, GWLP_USERDATA, 0);
			delete state;
		}
		return 0;
	case WM_NOTIFY:
	{
		auto* notification = reinterpret_cast<OFNOTIFYW*> (lParam);
		FileDialogHook* state = hookOf (hook);
		if (!notification || !state)
			return 0;
		HWND dialog = GetParent (hook);
		UFileSelector* selector = state->selector;
		switch (notification->hdr.code)
		{
		// Sent when the system has finished arranging the controls; labels or a position set
		// earlier could be overwritten by that.
		case CDN_INITDONE:
			labelControls (dialog, selector);
			moveToStoredLocation (dialog);
			break;
		case CDN_TYPECHANGE:
			// The filter index counts from 1, the selector's types from 0. The extra entries of an
			// open dialog lie behind the types and name none of them.
			if (notification->lpOFN)
				if (FFileType* type = selector->getFileType (static_cast<int32> (notification->lpOFN->nFilterIndex) - 1))
					selector->getListener ()->fileTypeSelected (type);
			break;
		case CDN_FOLDERCHANGE: reportItem (dialog, selector, true); break;
		case CDN_SELCHANGE: reportItem (dialog, selector, false); break;
		default: break;
		}
		return 0;
	}
	default: return 0;
	}
}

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
	// Keeps each extension once, in order of appearance, and drops new ones after the hundredth;
	// this limits the combined entry only, not the separate ones.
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
		// A type "Sound" with wav and wave becomes the text "Sound (.wav,.wave)" and the pattern
		// "*.wav;*.wave". An equal or empty second extension is left out.
		bool hasSecond = !second.empty () && second != extension;
		filter += std::u16string (type->getName ().text16 ()) + u" (." + extension;
		if (hasSecond)
			filter += u",." + second;
		filter += u")";
		// Added as a character, because appending a string literal would stop at its zero and add
		// nothing.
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
		// With one extension the combined entry would only repeat that type. Whichever extra entry
		// comes first follows directly after the types, which is the position runFileDialog
		// preselects when the selector has no type chosen.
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
	// The result contains zeros inside, so it has to be handed on as a whole string; a copy made
	// from its c_str would end after the first text.
	filter += u'\0';
	return filter;
}

// Asks before a save replaces an existing file; anything but "Yes" keeps it.
bool replaceConfirmed (FNPath* path)
{
	// A new file needs no question, and without a file system object none is asked. Otherwise only
	// the answer 1, the "Yes" button, allows the save.
	if (!nativeFileSystem || !nativeFileSystem->exists (path))
		return true;
	String question (UFileSelector::getReplaceQuestion ());
	question.append (path->getName ());
	question.append ("?");
	String yes (FTranslationTable::lookup (u"Yes"));
	String no (FTranslationTable::lookup (u"No"));
	return UAlertController::showAlert (question.text16 (), UAlertController::kQuestion, yes.text16 (), no.text16 (),
	                                    nullptr, nullptr) == 1;
}

// The caller owns the returned reference and either hands it to addPath or releases it.
FNPath* newChosenPath (const std::u16string& text, FFileType* type)
{
	auto* path = new FNPath (text.c_str (), FPath::kFile);
	if (type)
		path->setFileType (*type);
	return path;
}

// False means that the dialog was cancelled or failed. True does not promise a path: when the user
// declines to replace a file, none is added, yet the listener still hears closed (true).
bool runFileDialog (UFileSelector* selector)
{
	int32 mode = selector->getMode ();
	bool openDialog = mode != UFileSelector::kSaveFile;

	OPENFILENAMEW info {};
	info.lStructSize = sizeof (info);
	HWND owner = ownerHandle (selector);
	ModalScope scope (owner);
	info.hwndOwner = owner;
	info.lpstrTitle = selector->getTitle ().isEmpty () ? nullptr : asWCHAR (selector->getTitle ().text16 ());
	// The Explorer style is what makes the CDN_ notifications and CDM_ messages of the hook
	// available. The system's own overwrite prompt is not requested, since replaceConfirmed asks
	// later about the name with its extension.
	info.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_ENABLEHOOK | OFN_HIDEREADONLY;
	info.lpfnHook = &fileDialogHook;
	info.lCustData = reinterpret_cast<LPARAM> (selector);
	if (mode == UFileSelector::kOpenFiles)
		info.Flags |= OFN_ALLOWMULTISELECT;
	if (openDialog)
	{
		info.Flags |= OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
		if (!(selector->getFlags () & UFileSelector::kResolveShortcuts))
			info.Flags |= OFN_NODEREFERENCELINKS;
	}

	DWORD bytes = mode == UFileSelector::kOpenFiles ? fileBufferSize : kSingleFileBufferBytes;
	// One element more than nMaxFile announces, all zero, so looking behind the first ended text
	// stays inside the buffer.
	std::vector<char16> buffer (bytes / sizeof (char16) + 1, 0);
	info.lpstrFile = asWCHAR (buffer.data ());
	info.nMaxFile = static_cast<DWORD> (bytes / sizeof (char16));

	// The dialog structure only points to this text, so it must live until the last dialog call
	// has returned; the same holds for the buffer and initialFolder.
	std::u16string filter = buildFilter (selector, openDialog);
	info.lpstrFilter = asWCHAR (filter.c_str ());
	int32 typeCount = selector->getFileTypeCount ();
	int32 selected = selector->getFileTypeIndex ();
	// The dialog counts filters from 1. With two types, index 0 becomes 1, and no choice becomes 3
	// in an open dialog, the first entry after the types; a save dialog gets 0 and leaves the
	// choice to the system.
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
			// The name must be shorter than the buffer to leave room for the ending zero; a longer
			// one is left out and only the folder is preset.
			if (name.length () < static_cast<int32> (info.nMaxFile))
				name.copyToWide (buffer.data (), 0, name.length ());
		}
		else
			start->getFullPath (initialFolder);
		if (!initialFolder.isEmpty ())
			info.lpstrInitialDir = asWCHAR (initialFolder.text16 ());
	}

	char16 savedFolder[MAX_PATH] = {};
	DWORD savedLength = GetCurrentDirectoryW (MAX_PATH, asWCHAR (savedFolder));
	// Shown until the dialog appears; the hook hides it then.
	bool waitCursorShown = gDesktop && !gDesktop->isWaitCursorShown ();
	if (waitCursorShown)
		gDesktop->setWaitCursor (true);
	BOOL confirmed = FALSE;
	// Shows the dialog at most twice. A cancel has no extended error and leaves the loop at once,
	// as does any error other than a buffer that is too small.
	for (bool retried = false;;)
	{
		confirmed = openDialog ? GetOpenFileNameW (&info) : GetSaveFileNameW (&info);
		if (confirmed || CommDlgExtendedError () != FNERR_BUFFERTOOSMALL)
			break;
		// The user may try once more with the size the dialog asked for.
		DWORD needed = buffer[0];
		if (retried)
		{
			MessageBoxW (owner, asWCHAR (kStillTooMuchText), nullptr, MB_OK | MB_ICONWARNING);
			break;
		}
		if (needed == 0 || MessageBoxW (owner, asWCHAR (kRetryText), nullptr, MB_RETRYCANCEL | MB_ICONWARNING) != IDRETRY)
			break;
		retried = true;
		bytes = needed * 2;
		if (mode == UFileSelector::kOpenFiles)
			fileBufferSize = bytes;
		// Clears the size the dialog left in the first element, which would otherwise be read as a
		// preset name. The storage can move, so lpstrFile is set again.
		buffer.assign (bytes / sizeof (char16) + 1, 0);
		info.lpstrFile = asWCHAR (buffer.data ());
		info.nMaxFile = needed;
	}
	// Covers a dialog that failed before it was shown, where the hook never got to hide the
	// cursor.
	if (waitCursorShown && gDesktop->isWaitCursorShown ())
		gDesktop->setWaitCursor (false);
	// Browsing can change the current directory of the whole process. A length of MAX_PATH or more
	// means that the buffer did not receive the old one, so there is nothing to restore.
	if (savedLength > 0 && savedLength < MAX_PATH)
		SetCurrentDirectoryW (asWCHAR (savedFolder));
	if (!confirmed)
	{
		selector->getListener ()->closed (false);
		return false;
	}

	// Back to counting from 0: with two types, 1 and 2 become 0 and 1, while 3 and above are extra
	// entries and become -1, no type.
	int32 chosenIndex = static_cast<int32> (info.nFilterIndex) - 1;
	if (chosenIndex >= typeCount)
		chosenIndex = -1;
	selector->setFileTypeIndex (chosenIndex);
	FFileType* chosenType = chosenIndex >= 0 ? selector->getFileType (chosenIndex) : nullptr;

	std::u16string first (buffer.data ());
	// One chosen file comes as a full path followed by an empty text. Several come as the folder
	// and then the bare names, each ended by 0, so a character behind the first text tells the two
	// forms apart.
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
		// The extension comes before the replace question, so that the question is about the file
		// that will really be written.
		if (mode == UFileSelector::kSaveFile && chosenType)
			path->appendExtension (false);
		if (mode == UFileSelector::kSaveFile && !replaceConfirmed (path))
			path->release ();
		else
			selector->addPath (path);
	}
	selector->getListener ()->closed (true);
	return true;
}

// The folder browser's callback: titles and the start folder.
struct FolderBrowserState
{
	UFileSelector* selector = nullptr;
	std::u16string start;
	bool selectAgain = false;  // the start folder, once more at the first selection change
};

void setButtonText (HWND dialog, int id, const char16* key)
{
	// A button that the dialog does not have, such as the new folder button under kNoNewFolder, is
	// passed over.
	if (HWND button = GetDlgItem (dialog, id))
	{
		String text (dialogWord (key));
		SetWindowTextW (button, asWCHAR (text.text16 ()));
	}
}

// The browser's folder filter: folders only, without the network folder.
class NetworkHidingFilter: public IFolderFilter
{
public:
	NetworkHidingFilter ()
	{
		PIDLIST_ABSOLUTE item = nullptr;
		// When the network folder cannot be found, network stays null and ShouldShow lets
		// everything through.
		if (SHGetSpecialFolderLocation (nullptr, CSIDL_NETWORK, &item) == S_OK)
		{
			SHCreateItemFromIDList (item, IID_IShellItem, reinterpret_cast<void**> (&network));
			CoTaskMemFree (item);
		}
	}
	virtual ~NetworkHidingFilter ()
	{
		if (network)
			network->Release ();
	}

	HRESULT QueryInterface (REFIID iid, void** object) override
	{
		if (!object)
			return E_POINTER;
		if (IsEqualIID (iid, IID_IUnknown) || IsEqualIID (iid, IID_IFolderFilter))
		{
			*object = static_cast<IFolderFilter*> (this);
			AddRef ();
			return S_OK;
		}
		*object = nullptr;
		return E_NOINTERFACE;
	}
	ULONG AddRef () override { return ++references; }
	ULONG Release () override
	{
		// The count is copied because the member is gone once the object has deleted itself.
		ULONG left = --references;
		if (left == 0)
			delete this;
		return left;
	}

	HRESULT ShouldShow (IShellFolder* folder, PCIDLIST_ABSOLUTE folderItem, PCUITEMID_CHILD child) override
	{
		if (!network)
			return S_OK;
		// S_OK shows an item and S_FALSE hides it. An item that cannot be created or compared is
		// shown; order starts at 1 so that it does not pass for a match.
		IShellItem* item = nullptr;
		if (SHCreateItemWithParent (folderItem, folder, child, IID_IShellItem, reinterpret_cast<void**> (&item)) != S_OK)
			return S_OK;
		int order = 1;
		bool isNetwork = item->Compare (network, SICHINT_CANONICAL, &order) == S_OK && order == 0;
		item->Release ();
		return isNetwork ? S_FALSE : S_OK;
	}
	HRESULT GetEnumFlags (IShellFolder* /*folder*/, PCIDLIST_ABSOLUTE /*folderItem*/, HWND* /*window*/, DWORD* flags) override
	{
		if (!flags)
			return E_POINTER;
		*flags = SHCONTF_FOLDERS;
		return S_OK;
	}

private:
	IShellItem* network = nullptr;
	ULONG references = 1;  // the browser's thread only
};

// Installs the filter through the dialog's folder-filter site.
void hideNetworkFolder (IUnknown* dialogObject)
{
	IFolderFilterSite* site = nullptr;
	if (dialogObject->QueryInterface (IID_IFolderFilterSite, reinterpret_cast<void**> (&site)) != S_OK || !site)
		return;
	if (auto* filter = new (std::nothrow) NetworkHidingFilter)
	{
		site->SetFilter (filter);
		// Gives up the reference the filter was created with; from here on the site's own
		// reference keeps it alive.
		filter->Release ();
	}
	site->Release ();
}

int CALLBACK folderBrowserCallback (HWND dialog, UINT message, LPARAM lParam, LPARAM data)
{
	auto* state = reinterpret_cast<FolderBrowserState*> (data);
	if (!state)
		return 0;
	if (message == BFFM_IUNKNOWN)
	{
		if (lParam && (state->selector->getFlags () & UFileSelector::kHideNetwork))
			hideNetworkFolder (reinterpret_cast<IUnknown*> (lParam));
	}
	else if (message == BFFM_INITIALIZED)
	{
		SetWindowTextW (dialog, asWCHAR (state->selector->getTitle ().text16 ()));
		setButtonText (dialog, IDOK, u"OK");
		setButtonText (dialog, IDCANCEL, u"Cancel");
		setButtonText (dialog, kNewFolderButton, u"New Folder");
		if (!state->start.empty ())
		{
			// TRUE says that the start folder is passed as a path, not as an item list. The flag
			// is set afterwards, so a selection change caused by this message does not use up the
			// second attempt.
			SendMessageW (dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM> (state->start.c_str ()));
			state->selectAgain = true;
		}
	}
	else if (message == BFFM_SELCHANGED && state->selectAgain)
	{
		// Cleared before sending, because setting the selection can bring another BFFM_SELCHANGED
		// into this function.
		state->selectAgain = false;
		SendMessageW (dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM> (state->start.c_str ()));
	}
	return 0;
}

// A file's folder, or the folder itself; a bare drive gets its backslash.
std::u16string startFolderOf (FNPath* start)
{
	if (!start)
		return {};
	String text;
	if (start->getType () == FPath::kFile)
		text = start->getFolder ();
	else
		start->getFullPath (text);
	std::u16string folder = text.isEmpty () ? std::u16string () : std::u16string (text.text16 ());
	// "C:" alone would mean the current directory of that drive; "C:\" is its root.
	if (!folder.empty () && folder.back () == u':')
		folder += u'\\';
	return folder;
}

bool runFolderBrowser (UFileSelector* selector)
{
	BROWSEINFOW info {};
	FolderBrowserState state;
	state.selector = selector;
	state.start = startFolderOf (selector->getInitialFolder ());
	info.lpfn = &folderBrowserCallback;
	info.lParam = reinterpret_cast<LPARAM> (&state);
	HWND owner = ownerHandle (selector);
	ModalScope scope (owner);
	char16 displayName[MAX_PATH] = {};
	info.hwndOwner = owner;
	info.pszDisplayName = asWCHAR (displayName);
	info.lpszTitle = asWCHAR (selector->getTitle ().text16 ());
	// The new dialog style needs COM to be initialised on the calling thread.
	info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
	if (!(selector->getFlags () & UFileSelector::kResolveShortcuts))
		info.ulFlags |= BIF_NOTRANSLATETARGETS;
	if (selector->getFlags () & UFileSelector::kNoNewFolder)
		info.ulFlags |= BIF_NONEWFOLDERBUTTON;
	PIDLIST_ABSOLUTE item = SHBrowseForFolderW (&info);
	if (!item)
		return false;
	char16 path[MAX_PATH] = {};
	// Virtual items have no file system path; choosing one counts as no choice. The item list
	// belongs to the caller and is freed either way.
	bool chosen = SHGetPathFromIDListW (item, asWCHAR (path)) && path[0];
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
