/*
 * Lays a native "EDIT" window over a text edit and routes its input between the framework and the
 * system's own field code. createPlatformTextEdit makes the window from the control's value and
 * hands it to an MsTextEdit, which styles, focuses and then subclasses it. From then on messages
 * pass through editProc to handle, which lets the framework see keys first and calls the class
 * procedure for what remains. Edits are reported to the owner through textEdited after the field
 * has changed.
 */
#include "gui/os/win/mstextedit.h"

#include "base/fwidechar.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/ueventhandlerregistry.h"
#include "gui/app/ukeyrouting.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/controls/utextedit.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/draw/ufont.h"
#include "gui/os/win/igraphics.h"
#include "gui/os/win/mscontrol.h"
#include "gui/os/win/mseventhandler.h"

#include <new>
#include <vector>

constinit const FUID IPlatformTextEdit::iid (0x6C1E93A4, 0x2F7B4D05, 0x9A38E1C6, 0x47D0B2F9);

namespace {

COLORREF toColorRef (const UColor& color)
{
	// Keeps the high byte of each component, so 0x8000 becomes 0x80.
	return RGB (color.red >> 8, color.green >> 8, color.blue >> 8);
}

} // namespace

IPlatformTextEdit* createPlatformTextEdit (UTextEdit* control, const URect& frame)
{
	if (!control || !control->getValue ())
		return nullptr;
	UWindow* holder = control->getWindow ();
	HWND parent = holder ? holder->getNativeHandle () : nullptr;
	if (!parent)
		return nullptr;
	String text;
	control->getValue ()->toString (text);
	if (!text.isWideString ())
		text.makeWide ();
	// Centred unless a side is asked for; with both flags set, right wins.
	DWORD alignment = ES_CENTER;
	if (control->getAlignment () & UTextDisplay::kRight)
		alignment = ES_RIGHT;
	else if (control->getAlignment () & UTextDisplay::kLeft)
		alignment = ES_LEFT;
	Rect r = frame.rect;
	int32 margin = 0;
	if (control->getStyle () & UTextDisplay::kTransparent)
	{
		// The window grows by 2 on each side and the margin takes the same 2 back, so the text
		// stays in place: with left at 10 the window starts at 8 and its text at 8 + 2 = 10.
		r.left -= 2;
		r.right += 2;
		margin = 2;
	}
	HWND window = CreateWindowExW (0, asWCHAR (u"EDIT"), asWCHAR (text.text16 ()), WS_CHILD | ES_AUTOHSCROLL | alignment, r.left, r.top,
	                               r.getWidth (), r.getHeight (), parent, nullptr, nullptr, nullptr);
	if (!window)
		return nullptr;
	SendMessageW (window, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG (margin, margin));
	MsTextEdit* edit = new (std::nothrow) MsTextEdit (control, window);
	if (!edit)
	{
		// No object owns the window yet, so it has to be destroyed here.
		DestroyWindow (window);
		return nullptr;
	}
	return edit;
}

MsTextEdit::MsTextEdit (UTextEdit* owner, HWND window) : window (window), owner (owner)
{
	UColor background = owner->getBackgroundColor ();
	UFont drawFont (owner->getDrawFont ());
	UColor foreground = drawFont.getColor ();
	// Text and background of one brightness would hide the text.
	if (foreground.isBrighterThan (0.5f) == background.isBrighterThan (0.5f))
		background.contrastShift (1.0f);
	textColor = toColorRef (foreground);
	backColor = toColorRef (background);
	brush = CreateSolidBrush (backColor);

	if (IFontFace* face = drawFont.getPlatformFace ())
	{
		INativeFontFace* native = nullptr;
		if (face->queryInterface (INativeFontFace::iid, reinterpret_cast<void**> (&native)) == kResultOk && native)
		{
			LOGFONTW description {};
			if (native->getLogFont (&description) == kResultOk)
				font = CreateFontIndirectW (&description);
			native->release ();
		}
	}
	if (font)
		SendMessageW (window, WM_SETFONT, reinterpret_cast<WPARAM> (font), 0);
	SendMessageW (window, EM_SETSEL, 0, -1);
	ShowWindow (window, SW_SHOW);
	SetFocus (window);
	// Subclassing comes last, so messages caused by the set-up above, such as the WM_SETFOCUS from
	// SetFocus, go straight to the class procedure and do not reach handle.
	classProc = reinterpret_cast<WNDPROC> (
	    SetWindowLongPtrW (window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR> (&MsTextEdit::editProc)));
	SetWindowLongPtrW (window, GWLP_USERDATA, reinterpret_cast<LONG_PTR> (this));
}

MsTextEdit::~MsTextEdit ()
{
	if (window)
	{
		SetWindowLongPtrW (window, GWLP_USERDATA, 0);
		if (classProc)
			SetWindowLongPtrW (window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR> (classProc));
		DestroyWindow (window);
	}
	// WM_SETFONT does not pass ownership to the control, so the font is deleted here, once the
	// window that used it is gone.
	if (font)
		DeleteObject (font);
	if (brush)
		DeleteObject (brush);
}

tresult MsTextEdit::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IPlatformTextEdit::iid == iid)
	{
		addRef ();
		*obj = static_cast<IPlatformTextEdit*> (this);
		return kResultOk;
	}
	return CmObject::queryInterface (iid, obj);
}

void MsTextEdit::setText (const char16* text)
{
	SetWindowTextW (window, asWCHAR (text ? text : u""));
}

void MsTextEdit::getText (String& text)
{
	text.assign (u"");
	int length = GetWindowTextLengthW (window);
	if (length <= 0)
		return;
	// One unit more than the length for the terminating null, which the size given to
	// GetWindowTextW must include: 5 characters need 6.
	std::vector<char16> buffer (static_cast<size_t> (length) + 1, 0);
	GetWindowTextW (window, asWCHAR (buffer.data ()), length + 1);
	text.assign (buffer.data ());
}

void MsTextEdit::setSelection (int32 start, int32 end)
{
	SendMessageW (window, EM_SETSEL, static_cast<WPARAM> (start), static_cast<LPARAM> (end));
}

bool MsTextEdit::getSelection (int32& start, int32& end)
{
	DWORD from = 0, to = 0;
	SendMessageW (window, EM_GETSEL, reinterpret_cast<WPARAM> (&from), reinterpret_cast<LPARAM> (&to));
	start = static_cast<int32> (from);
	end = static_cast<int32> (to);
	return true;
}

MsTextEdit* MsTextEdit::fromWindow (HWND window)
{
	// User data is read as an object only when the window runs editProc; another window may keep
	// something else there.
	if (!window || GetWindowLongPtrW (window, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR> (&MsTextEdit::editProc))
		return nullptr;
	return reinterpret_cast<MsTextEdit*> (GetWindowLongPtrW (window, GWLP_USERDATA));
}

HBRUSH MsTextEdit::colorField (HWND field, HDC dc)
{
	MsTextEdit* edit = fromWindow (field);
	if (!edit)
		return nullptr;
	SetTextColor (dc, edit->textColor);
	SetBkColor (dc, edit->backColor);
	// The brush stays the property of the edit object; whoever receives it must not delete it.
	return edit->brush;
}

bool MsTextEdit::isEditable () const
{
	return owner && owner->isEditable ();
}

LRESULT MsTextEdit::callClass (UINT message, WPARAM wParam, LPARAM lParam)
{
	return classProc ? CallWindowProcW (classProc, window, message, wParam, lParam) : 0;
}

LRESULT CALLBACK MsTextEdit::editProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	auto* self = reinterpret_cast<MsTextEdit*> (GetWindowLongPtrW (window, GWLP_USERDATA));
	if (!self)
		return 0;
	// The owner's reaction to a key may end the editing and release the field.
	self->addRef ();
	UTextEdit* owner = self->owner;
	if (owner)
		owner->addRef ();
	LRESULT result = self->handle (message, wParam, lParam);
	if (owner)
		owner->release ();
	// May destroy the object and its window, so the result is already in a local and self is not
	// used afterwards.
	self->release ();
	return result;
}

LRESULT MsTextEdit::handle (UINT message, WPARAM wParam, LPARAM lParam)
{
	switch (message)
	{
		case WM_GETDLGCODE:
			// Makes a dialog's keyboard handling leave Tab, Enter, Escape and the arrows to this
			// field.
			return DLGC_WANTALLKEYS;

		case WM_SETFOCUS:
		case WM_KILLFOCUS:
		{
			LRESULT result = callClass (message, wParam, lParam);
			MsControl::synchronizeFocus (owner, message);
			return result;
		}

		case WM_KEYDOWN:
		case WM_SYSKEYDOWN:
		{
			UKeyCode key;
			if (!translateKeyMessage (lParam, wParam, key))
				return callClass (message, wParam, lParam);
			// Keys are offered to the registered dispatcher, then to the owner, and only then to
			// the field; the first one to accept a key ends its way.
			if (UEventHandlerRegistry::dispatcher && UEventHandlerRegistry::dispatcher->onKeyDown (key))
				return 0;
			if (owner && owner->onKeyDown (key))
				return 0;
			// The keypad types digits here whatever Num Lock says.
			if (key.virtualKey >= 24 && key.virtualKey <= 33 && GetKeyState (VK_NUMLOCK) == 0)
			{
				// Maps 24 to 33 onto '0' to '9', so 27 gives '3'. The character is sent to the
				// window itself and comes back through the WM_CHAR case, which applies the
				// editable check and reports the edit.
				SendMessageW (window, WM_CHAR, static_cast<WPARAM> (u'0' + (key.virtualKey - 24)), 0);
				return 0;
			}
			if (key.virtualKey == kKeyBackspace || key.virtualKey == kKeyDelete)
			{
				// Delete changes the text without a WM_CHAR, so the editable check and the report
				// to the owner are needed in this case too.
				if (!isEditable ())
					return 0;
				LRESULT result = callClass (message, wParam, lParam);
				if (owner)
					owner->textEdited ();
				return result;
			}
			return callClass (message, wParam, lParam);
		}

		case WM_KEYUP:
		case WM_SYSKEYUP:
		{
			UKeyCode key;
			// The release of a lone Shift, Control or Alt is also passed to the controller; its
			// answer is not used and the field still gets the message.
			if (translateKeyMessage (lParam, wParam, key) && key.character == 0 &&
			    (key.virtualKey == kKeyShift || key.virtualKey == kKeyControl || key.virtualKey == kKeyAlt) && gController)
				gController->dispatchKeyDown (key);
			return callClass (message, wParam, lParam);
		}

		case WM_CHAR:
		case WM_PASTE:
		{
			// Also covers a missing owner, for which isEditable is false; the next condition
			// relies on that when it uses owner unchecked.
			if (!isEditable ())
				return 0;
			// A key-code field shows the key, not the character it types.
			if (message == WM_CHAR && owner->isKindOf ("UKeyCodeEdit"))
				return 0;
			LRESULT result = callClass (message, wParam, lParam);
			if (owner)
				owner->textEdited ();
			return result;
		}

		default:
			return callClass (message, wParam, lParam);
	}
}
