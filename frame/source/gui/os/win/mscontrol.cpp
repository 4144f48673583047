/*
 * Wraps native child windows as the platform controls of framework controls. createPlatformControl
 * picks the class, and the constructor creates the window and stores the object in its user data,
 * where fromHandle finds it again. The parent window passes its notifications to
 * handleParentMessage, which hands them to the control; a button click ends in setValueFromClick
 * and so in the owner's value. Buttons also share buttonProc, which offers keys to the framework
 * first and reports focus changes to the desktop.
 */
#include "gui/os/win/mscontrol.h"

#include "base/fclassregistry.h"
#include "base/fwidechar.h"
#include "gui/app/iplatformtexteditor.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/ucontrol.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/draw/ufont.h"
#include "gui/draw/ugeometry.h"
#include "gui/draw/uscheme.h"
#include "gui/os/win/igraphics.h"
#include "gui/controls/uplatformcheckbox.h"
#include "gui/controls/uplatformprogressbar.h"
#include "gui/controls/uscrollbar.h"
#include "gui/controls/utextbutton.h"
#include "gui/controls/utexteditorview.h"
#include "gui/os/win/msbuttons.h"
#include "gui/os/win/mseventhandler.h"
#include "gui/os/win/msprogressbar.h"
#include "gui/os/win/msscrollbar.h"
#include "gui/os/win/mstexteditorview.h"
#include "gui/os/win/platforminfo.h"

#include <windows.h>

#include <commctrl.h>

#include <new>

constinit const FUID IPlatformControl::iid (0x3E5C81A7, 0x6F2D4B90, 0x8A14C3E2, 0x57D09B61);
constinit const FUID ITextEditorView::iid (0x91B7E24C, 0x0D3F46A8, 0xB52C9E17, 0x6A48F0D3);

MetaClass MsControl::metaClass ("MsControl", nullptr, nullptr, &CmObject::metaClass);

namespace {

// Window flags of the holding window that ask for a moved control to be
// repainted at once (0x1), unless painting is deferred (0x10).
constexpr uint32 kRepaintMovedControls = 0x1;
constexpr uint32 kDeferControlPaint = 0x10;
constexpr int32 kWindowsXP = 6;
constexpr uint16 kLeftButton = 1;

// The procedure button windows had before subclassing, taken from the first one and used for all
// later ones.
WNDPROC buttonClassProc = nullptr;

// The common controls the native controls use, registered once at start-up.
bool registerCommonControls ()
{
	INITCOMMONCONTROLSEX classes {sizeof (INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
	return InitCommonControlsEx (&classes) != FALSE;
}

// The variable exists to run the registration during static initialization, before start-up code
// can create a control.
const bool commonControlsRegistered = registerCommonControls ();

} // namespace

//------------------------------------------------------------------------
// Construction
//------------------------------------------------------------------------

MsControl::MsControl (UControl* owner, const char16* windowClass, DWORD style, const URect& frame, HWND parent,
                      DWORD exStyle)
: owner (owner)
{
	const Rect& r = frame.rect;
	// Windows takes a width and height where the frame holds edges: left 10 and right 90 give 80.
	// WS_EX_NOPARENTNOTIFY spares the parent a WM_PARENTNOTIFY when the child is created or
	// destroyed.
	window = CreateWindowExW (exStyle | WS_EX_NOPARENTNOTIFY, asWCHAR (windowClass), asWCHAR (owner ? owner->getName ().text16 () : u""),
	                          style | WS_CHILD | WS_VISIBLE, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
	                          nullptr, instanceHandle, nullptr);
	// Stored as FObject*, the very type fromHandle reads back; with several base classes, another
	// pointer type could hold a different address. Messages sent during CreateWindowExW come
	// earlier and find no object.
	if (window)
		SetWindowLongPtrW (window, GWLP_USERDATA, reinterpret_cast<LONG_PTR> (static_cast<FObject*> (this)));
}

// A copy shares the window and font without owning them, so its end destroys neither. The window's
// user data still names the original.
MsControl::MsControl (const MsControl& other)
: CmObject (), IPlatformControl (), owner (other.owner), window (other.window), font (other.font), ownsWindow (false)
{}

MsControl::~MsControl ()
{
	if (ownsWindow)
	{
		if (window)
		{
			// The owner may be going too: the last messages of the window
			// reach no object.
			SetWindowLongPtrW (window, GWLP_USERDATA, 0);
			DestroyWindow (window);
		}
		// Deleted after the window, which uses the font until it is destroyed.
		if (font)
			DeleteObject (font);
	}
}

CmObject* MsControl::clone ()
{
	return new (std::nothrow) MsControl (*this);
}

tresult MsControl::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IPlatformControl::iid == iid)
	{
		// The reference belongs to the caller, who must release it.
		addRef ();
		*obj = static_cast<IPlatformControl*> (this);
		return kResultOk;
	}
	return CmObject::queryInterface (iid, obj);
}

MsControl* MsControl::fromPlatformControl (IPlatformControl* control)
{
	CmObject* object = castToCmObject (control);
	return object && object->isKindOf ("MsControl") ? static_cast<MsControl*> (object) : nullptr;
}

MsControl* MsControl::fromHandle (HWND handle)
{
	if (!handle)
		return nullptr;
	// Other child windows (framework child windows) keep other objects here.
	auto* object = reinterpret_cast<FObject*> (GetWindowLongPtrW (handle, GWLP_USERDATA));
	return object && object->isKindOf ("MsControl") ? static_cast<MsControl*> (object) : nullptr;
}

//------------------------------------------------------------------------
// IPlatformControl
//------------------------------------------------------------------------

void MsControl::setText (const char16* text)
{
	SetWindowTextW (window, asWCHAR (text));
}

void MsControl::setEnabled (bool state)
{
	EnableWindow (window, state);
}

void MsControl::setFrame (const URect& frame)
{
	const Rect& r = frame.rect;
	// Read before the move, because it decides three things below: whether MoveWindow repaints,
	// whether the holder's repaint flags matter, and whether the control must be hidden or shown.
	bool visible = IsWindowVisible (window) != FALSE;
	MoveWindow (window, r.left, r.top, r.right - r.left, r.bottom - r.top, visible);
	UWindow* holder = owner ? owner->getWindow () : nullptr;
	if (visible && holder && holder->hasWindowFlag (kRepaintMovedControls))
	{
		if (PlatformInfo::getWindowsVersionIndex () >= kWindowsXP)
			InvalidateRect (window, nullptr, TRUE);
		// UpdateWindow sends WM_PAINT directly instead of waiting for the message queue to run
		// empty.
		if (!holder->hasWindowFlag (kDeferControlPaint))
			UpdateWindow (window);
	}
	if (!owner || !window)
		return;
	// A control scrolled or clipped out of sight is hidden until it comes back.
	URect inSight;
	// ShowWindow is called just when the two states differ. IsWindowVisible is also false while a
	// parent is hidden; showing the child then sets its own visible style, and it appears together
	// with the parent.
	bool seen = owner->getVisibleRect (inSight);
	if (visible && !seen)
		ShowWindow (window, SW_HIDE);
	else if (!visible && seen)
		ShowWindow (window, SW_SHOW);
}

void MsControl::invalidate (const URect& /*rect*/)
{
	// The rectangle is ignored: the whole control is repainted, background included.
	InvalidateRect (window, nullptr, TRUE);
}

void MsControl::setFocus ()
{
	SetFocus (window);
}

void MsControl::releaseFocus ()
{
	// Does nothing when another window has the focus, so that window keeps it.
	if (!window || GetFocus () != window)
		return;
	UWindow* holder = owner ? owner->getWindow () : nullptr;
	// A shown holder takes the focus so that keystrokes still reach a window of the program; with
	// SetFocus (nullptr) they are discarded.
	if (holder && (holder->getViewFlags () & UView::kShown))
		SetFocus (holder->getNativeHandle ());
	else
		SetFocus (nullptr);
}

void MsControl::setFont (UFont& newFont)
{
	IFontFace* face = newFont.getPlatformFace ();
	if (!face)
		return;
	// Asks the face for its native interface; a face that has none leaves the holder empty, and
	// the control keeps its present font. The later failure exits keep it too.
	TRefHolder<INativeFontFace> described (face, INativeFontFace::iid);
	if (!described)
		return;
	LOGFONTW description {};
	if (described->getLogFont (&description) != kResultOk)
		return;
	HFONT made = CreateFontIndirectW (&description);
	if (!made)
		return;
	// WM_SETFONT hands over the handle without copying the font, so the new one must be set before
	// the old one is deleted, and the new one must live as long as the window uses it.
	SendMessageW (window, WM_SETFONT, reinterpret_cast<WPARAM> (made), FALSE);
	if (font && ownsWindow)
		DeleteObject (font);
	font = made;
}

//------------------------------------------------------------------------
// Clicks and focus
//------------------------------------------------------------------------

void MsControl::setValueFromClick (int32 newValue)
{
	if (!owner)
		return;
	// The reaction to the value (a dialog the click closes) may release the owner.
	TRefHolder<UControl> keep (owner);
	// Anything the change opens (a menu, a dialog) opens at the control.
	UPoint origin (0, 0);
	// Turns the control's own (0, 0) into the screen position of its top left corner.
	owner->localToScreen (origin);
	if (gController)
		gController->setMouseEvent (origin.point, kLeftButton);
	// Focus comes before the edit, whose reaction may already close the dialog holding this
	// control.
	if (owner->isEnabled ())
		owner->takeFocus ();
	owner->getValue ()->setIntAndEdit (newValue);
}

void MsControl::synchronizeFocus (HWND handle, UINT message)
{
	MsControl* control = fromHandle (handle);
	synchronizeFocus (control ? control->owner : nullptr, message);
}

void MsControl::synchronizeFocus (UControl* focusOwner, UINT message)
{
	if (!focusOwner || !gDesktop)
		return;
	if (message == WM_SETFOCUS)
	{
		// A view that already has the desktop's focus does not take it a second time when the
		// native focus follows.
		if (gDesktop->getFocusView () != focusOwner)
			focusOwner->takeFocus ();
	}
	else if (message == WM_KILLFOCUS)
	{
		// If the desktop has meanwhile given the focus to another view, that choice stays.
		if (gDesktop->getFocusView () == focusOwner)
			gDesktop->clearFocus ();
	}
}

// False leaves the message to the caller's own handling; result is written just when the answer is
// true.
bool MsControl::handleParentMessage (UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
	HWND child = reinterpret_cast<HWND> (lParam);
	if (message == WM_COMMAND)
	{
		// BN_CLICKED is 0, and a menu command also has a zero high word. The child handle, null
		// for menus, tells them apart.
		if (!child || HIWORD (wParam) != BN_CLICKED)
			return false;
		MsControl* control = fromHandle (child);
		if (!control)
			return false;
		// The reaction may release the framework control and with it this one.
		TRefHolder<MsControl> keep (control);
		control->clicked ();
		result = 0;
		return true;
	}
	if (message == WM_HSCROLL || message == WM_VSCROLL)
	{
		MsControl* control = fromHandle (child);
		// A window's built-in scroll bars send a null handle and end here. The kind must be
		// checked before the cast to MsScrollBar below.
		if (!control || !control->isKindOf ("MsScrollBar"))
			return false;
		TRefHolder<MsControl> keep (control);
		// The low word is the scroll request; the thumb position in the high word is not passed
		// on.
		if (!static_cast<MsScrollBar*> (control)->scroll (LOWORD (wParam)))
			return false;
		result = 0;
		return true;
	}
	return false;
}

//------------------------------------------------------------------------
// Buttons
//------------------------------------------------------------------------

WNDPROC MsControl::getButtonClassProc ()
{
	return buttonClassProc;
}

void MsControl::subclassButton ()
{
	if (!window)
		return;
	auto previous = reinterpret_cast<WNDPROC> (
	    SetWindowLongPtrW (window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR> (&MsControl::buttonProc)));
	// The second test keeps buttonProc from being recorded as its own predecessor, which would
	// make it call itself without end.
	if (!buttonClassProc && previous != &MsControl::buttonProc)
		buttonClassProc = previous;
	if (UScheme* scheme = owner ? owner->getScheme () : nullptr)
	{
		// The same scheme font with which getPlatformButtonSize measures labels; change both
		// together, or labels may no longer fit.
		UFont schemeFont (scheme->getFont (1));
		setFont (schemeFont);
	}
}

LRESULT CALLBACK MsControl::buttonProc (HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
	// A key the framework takes does not reach the native button.
	if (handleKeyMessage (handle, message, wParam, lParam))
		return 0;
	if (!buttonClassProc)
		return DefWindowProcW (handle, message, wParam, lParam);
	// The button handles the focus change first, so its own state is up to date when the framework
	// reacts. Afterwards the control is looked up from the handle again.
	LRESULT result = CallWindowProcW (buttonClassProc, handle, message, wParam, lParam);
	if (message == WM_SETFOCUS || message == WM_KILLFOCUS)
		synchronizeFocus (handle, message);
	return result;
}

//------------------------------------------------------------------------
// Creation and measuring
//------------------------------------------------------------------------

IPlatformControl* createPlatformControl (UControl* control, const URect& frame)
{
	// A missing control, holder or native window gives null, since a child window cannot be
	// created without a parent.
	UWindow* holder = control ? control->getWindow () : nullptr;
	HWND parent = holder ? holder->getNativeHandle () : nullptr;
	if (!parent)
		return nullptr;
	MsControl* made = nullptr;
	// The first kind that matches wins.
	if (control->isKindOf ("UTextButton"))
		made = new (std::nothrow) MsTextButton (static_cast<UTextButton*> (control), frame, parent);
	else if (control->isKindOf ("UPlatformCheckBox"))
		made = new (std::nothrow) MsCheckBox (static_cast<UPlatformCheckBox*> (control), frame, parent);
	else if (control->isKindOf ("UPlatformRadioButton"))
		made = new (std::nothrow) MsRadioButton (static_cast<UPlatformRadioButton*> (control), frame, parent);
	else if (control->isKindOf ("UScrollBar"))
		made = new (std::nothrow) MsScrollBar (static_cast<UScrollBar*> (control), frame, parent);
	else if (control->isKindOf ("UTextEditorView"))
		made = new (std::nothrow) MsTextEditorView (static_cast<UTextEditorView*> (control), frame, parent);
	else if (control->isKindOf ("UPlatformProgressBar"))
		made = new (std::nothrow) MsProgressBar (static_cast<UPlatformProgressBar*> (control), frame, parent);
	// Null when no kind matched or memory ran out.
	return made ? static_cast<IPlatformControl*> (made) : nullptr;
}

bool getPlatformButtonSize (UControl* control, URect& rect)
{
	if (!control)
		return false;
	// Other kinds of control get false, and the rectangle stays as it was.
	bool textButton = control->isKindOf ("UTextButton");
	if (!textButton && !control->isKindOf ("UPlatformCheckBox") && !control->isKindOf ("UPlatformRadioButton"))
		return false;
	UScheme* scheme = UScheme::currentOrDefault ();
	UFont label (scheme ? scheme->getFont (1) : UFont ());
	// Room around the label: a text 60 pixels wide gives 85 for a text button and 80 for a check
	// box or radio button.
	int32 width = label.getStringWidth (control->getName ().text16 ()) + 20 + (textButton ? 5 : 0);
	rect.rect.right = rect.rect.left + width;
	// The height is taken from the control's present frame, not measured; left and top stay as the
	// caller set them.
	rect.rect.bottom = rect.rect.top + control->getFrame ().rect.getHeight ();
	return true;
}
