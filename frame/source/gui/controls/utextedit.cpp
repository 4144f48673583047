/*
 * Makes the text display editable by placing a platform edit control over the field while the user
 * types. beginEdit creates that control, and endEdit reads its text, closes it and commits the
 * text to the value or drops it. A non-null editControl means that editing is under way: getText
 * and setText then work on the editor, setValue is ignored, and value changes are passed on to the
 * editor. Focus, mouse and keys all lead to these two methods. A derived field adds a hint and a
 * bitmap shown under the mouse, and is registered for creation from view descriptions.
 */
#include "gui/controls/utextedit.h"

#include "base/fclassregistry.h"
#include "base/fonetime.h"

#include "base/fmessage.h"
#include "graphed/gcommandmanager.h"
#include "graphed/gkeycommand.h"
#include "gui/app/icontroller.h"
#include "gui/app/uctrler.h"
#include "gui/controls/uautocomplete.h"
#include "gui/app/udesktop.h"
#include "gui/app/ukeyrouting.h"
#include "gui/app/utextvalue.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/uscheme.h"
#include "gui/os/win/mstextedit.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiviewelement.h"
#include "gui/skin/uviewclass.h"

#include <new>

MetaClass UTextEdit::metaClass ("UTextEdit", &createFObject<UTextEdit>, nullptr, &UTextDisplay::metaClass);
MetaClass ULabeledTextEdit::metaClass ("ULabeledTextEdit", &createFObject<ULabeledTextEdit>, nullptr,
                                       &UTextEdit::metaClass);

namespace {

// The dialog style bit that sends Return and Enter to the default button.
constexpr uint32 kDialogTakesReturn = 0x80000000u;

void widen (String& text)
{
	if (!text.isWideString ())
		text.makeWide ();
}

// Widens both strings in place, since a narrow and a wide copy of the same text should count as
// equal. firstDifference is negative when it finds no difference.
bool sameText (String& a, String& b)
{
	widen (a);
	widen (b);
	return a.length () == b.length () && a.firstDifference (b) < 0;
}

UValue* newStringValue (const char16* text)
{
	return new (std::nothrow) UStringValue (text);
}

} // namespace

// The frame is fitted at once, except with kSizeDisplay and no auto width: there the field follows
// the frame, and fitting the frame to the field would turn that round.
UTextEdit::UTextEdit (const URect& frame, int32 style, UValue* value, const char8* title, int32 fieldWidth)
: UTextDisplay (frame, style, value, title, fieldWidth)
{
	applyStyleFlags ();
	if (!((style & kSizeDisplay) && !isAutoWidth ()))
		autoSize (0, 0);
}

// The base class gets no value and so makes an empty string value, which is replaced here by one
// holding the text. If that allocation fails, the empty one stays in use.
UTextEdit::UTextEdit (const URect& frame, int32 style, const char16* text, const char8* title, int32 fieldWidth)
: UTextDisplay (frame, style, nullptr, title, fieldWidth)
{
	if (UValue* own = newStringValue (text))
	{
		setValue (own);
		own->release ();
	}
	applyStyleFlags ();
	if (!((style & kSizeDisplay) && !isAutoWidth ()))
		autoSize (0, 0);
}

UTextEdit::UTextEdit () = default;

// An open editor is not taken over: it belongs to the field it was created for, and two owners
// would release it twice.
UTextEdit::UTextEdit (const UTextEdit& other) : UTextDisplay (other)
{
}

// The completion list and the desktop may still point to this field, so both are told to let go of
// it. An open editor is released without a commit.
UTextEdit::~UTextEdit ()
{
	if (UAutoCompleteController* completion = UAutoCompleteController::getCurrent ())
		if (completion->getField () == this)
			UAutoCompleteController::editEnded ();
	if (editControl)
	{
		editControl->release ();
		editControl = nullptr;
	}
	if (gDesktop && gDesktop->getActiveTextField () == this)
		gDesktop->setActiveTextField (nullptr);
}

CmObject* UTextEdit::clone ()
{
	return new UTextEdit (*this);
}

// The flags are derived from the style word, so this has to run after each change of it, as
// setStyle does. A field meant to open on a double or right click is not focusable.
void UTextEdit::applyStyleFlags ()
{
	setFocusable (!(style & (kDoubleClick | kRightClick)));
	setFlag (kTakesRightClicks, (style & kRightClick) != 0);
}

void UTextEdit::setStyle (int32 newStyle)
{
	style = newStyle;
	applyStyleFlags ();
}

bool UTextEdit::isEditable () const
{
	return value && value->isEnabled ();
}

//------------------------------------------------------------------------------
// Value and messages
//------------------------------------------------------------------------------
void UTextEdit::objectChanged (CmObject* object, int32 message)
{
	// While the editor is open, a changed value updates the editor instead of taking the usual
	// path, so the frame is not auto-sized during typing. Equal text is not written back;
	// otherwise each change made by textEdited would return here and reset the very text being
	// typed.
	if (editControl && value && object == static_cast<CmObject*> (value) && message == UValue::kChanged)
	{
		String valueText, shown;
		value->toString (valueText);
		editControl->getText (shown);
		if (!sameText (valueText, shown))
			editControl->setText (valueText.text16 ());
		return;
	}
	UTextDisplay::objectChanged (object, message);
}

int32 UTextEdit::handleMessage (FMessage* message)
{
	if (!message)
		return 0;
	if (message->isMessage ("Wheel"))
	{
		if (UAutoCompleteController::handleWheel (message))
			return 1;
		// Calls the control directly, past UTextDisplay, which would refuse the wheel.
		return UControl::handleMessage (message);
	}
	// Brings the value up to date with the open editor without closing it. With no editor open the
	// value is already current.
	if (message->isMessage ("SyncValue"))
	{
		if (!editControl)
			return UControl::handleMessage (message);
		String text;
		editControl->getText (text);
		widen (text);
		value->setText (text.text16 ());
		return 1;
	}
	if (editControl)
	{
		if (message->isMessage ("MenuCanSelect"))
		{
			int64 tag = message->getInt64 ("Tag");
			// Tags 8 to 15 are claimed only while the editor is open; 7 or 16, say, goes on to the
			// control.
			if (tag >= 8 && tag <= 15)
				return 1;
		}
		else if (message->isMessage ("MenuSelect"))
			return 1;
	}
	return UControl::handleMessage (message);
}

void UTextEdit::setValue (UValue* newValue)
{
	// The text in the editor belongs to the present value. With another value set in between,
	// endEdit would commit it to the wrong one.
	if (editControl)
		return;
	UTextDisplay::setValue (newValue);
}

//------------------------------------------------------------------------------
// Drawing, mouse and focus
//------------------------------------------------------------------------------
bool UTextEdit::draw (const URect& rect)
{
	UTextDisplay::draw (rect);
	// Comes after the base class has painted the field's background and text, which lie under the
	// editor.
	if (editControl)
		editControl->refresh ();
	return true;
}

bool UTextEdit::mouseDown (const UPoint& /*where*/)
{
	uint16 buttons = getMouseButtons ();
	// A first click with button 1 is declined and the double click let through. Without a
	// controller no click counts as double.
	if ((style & kDoubleClick) && buttons == 1 && !(gController && gController->isDoubleClick ()))
		return false;
	if ((style & kNoFocusRightClick) && buttons == 4)
		return false;
	if ((style & kRightClick) && buttons != 4)
		return false;
	if (editControl)
		return true;
	// takeFocus leads to focusGained, which opens the editor. A field that still has the focus but
	// whose editor is closed gets no such call, so beginEdit is called directly below.
	if (!isFocused ())
	{
		// Gaining the focus opens the editor.
		takeFocus ();
		return true;
	}
	beginEdit ();
	return true;
}

void UTextEdit::focusGained ()
{
	if (!editControl)
		beginEdit ();
}

void UTextEdit::focusLost ()
{
	// Leaving the field commits, but not by key, so unchanged text is normally not written again.
	endEdit (true, false);
}

bool UTextEdit::removedFromWindow (UView* parentView)
{
	// The edit is dropped, not committed, and closed before the base class takes the view out of
	// its window.
	if (editControl)
		endEdit (false, false);
	return UTextDisplay::removedFromWindow (parentView);
}

//------------------------------------------------------------------------------
// Keys
//------------------------------------------------------------------------------
bool UTextEdit::onKeyDown (const UKeyCode& key)
{
	// The completion list sees the keys first, so that it can use Return, Escape or the arrows
	// before they end the edit.
	if (editControl && UAutoCompleteController::handleKey (this, key))
		return true;
	switch (key.virtualKey)
	{
		case kKeyTab:
		case kKeyPageUp:
		case kKeyPageDown:
			// Nothing is committed here; when the focus moves on, focusLost does it.
			return gDesktop && gDesktop->handleNavigationKey (key);

		case kKeyReturn:
		case kKeyEnter:
		{
			// Committing or closing the window can lead to the release of this field, so a
			// reference is held until the end of the case.
			TRefHolder<CmObject> hold (this);
			// The commit comes before the window sees the key, so that what Return sets off
			// already finds the new value. The window is asked for only afterwards, as the commit
			// may have changed where the field is.
			endEdit (true, true);
			UWindow* window = getWindow ();
			if (window && window->getWindowType () == UWindow::kModal && (window->getStyle () & kDialogTakesReturn))
				window->onKeyDown (key);
			else if (window && (style & kCloseOnReturnEscape))
				window->close ();
			else if (gDesktop)
				gDesktop->restorePreviousFocus ();
			return true;
		}

		case kKeyEscape:
		{
			TRefHolder<CmObject> hold (this);
			// The editor is closed before the focus moves. The focusLost that may follow finds no
			// open editor and so commits nothing.
			endEdit (false, false);
			UWindow* window = getWindow ();
			if (!window)
				return true;
			if (style & kCloseOnReturnEscape)
				window->close ();
			else
			{
				window->setFocusView (nullptr);
				if (gDesktop)
					gDesktop->restorePreviousFocus ();
			}
			return true;
		}

		case kKeyUp:
		case kKeyDown:
		{
			int32 kind = value->getKind ();
			// Values of these two kinds are stepped, and objectChanged shows the result in an open
			// editor. For other kinds the arrows go to the parent.
			if (kind == 2 || kind == 3)
			{
				if (key.virtualKey == kKeyUp)
					value->increment ();
				else
					value->decrement ();
				return true;
			}
			return parent && parent->onKeyDown (key);
		}

		default:
			break;
	}
	// A key assigned to the "Focus" commands is turned into Tab, or Shift and Tab for "Back", so
	// that such shortcuts also work from within a text field.
	if (GCommandManager* manager = GCommandManager::instance ())
		if (GKeyCommand* command = manager->findKeyCommand (key))
		{
			const char8* category = command->getCategory ().text8 ();
			const char8* name = command->getName ().text8 ();
			bool fore = ConstString (name).compare (ConstString ("Fore")) == 0;
			bool back = ConstString (name).compare (ConstString ("Back")) == 0;
			if (ConstString (category).compare (ConstString ("Focus")) == 0 && (fore || back))
			{
				if (gDesktop)
					gDesktop->handleNavigationKey (UKeyCode (0, kKeyTab, back ? UKeyCode::kShift : 0));
				return true;
			}
		}
	return false;
}

//------------------------------------------------------------------------------
// Text
//------------------------------------------------------------------------------
void UTextEdit::getText (String& text)
{
	if (editControl)
	{
		editControl->getText (text);
		widen (text);
		return;
	}
	UTextDisplay::getText (text);
}

// With the editor open only its text is replaced; the value follows when the edit is committed or
// synchronised.
void UTextEdit::setText (const char16* text)
{
	if (editControl)
	{
		editControl->setText (text);
		return;
	}
	if (value->isEnabled ())
		commitText (text);
}

void UTextEdit::commitText (const char16* text)
{
	if (!value->isEnabled ())
		return;
	// Setting the text notifies others, who may replace the field's value meanwhile. The local
	// pointer and the held reference make sure that endEdit reaches the same object as beginEdit,
	// and that it still exists.
	UValue* target = value;
	TRefHolder<CmObject> keep (static_cast<CmObject*> (target));
	if (target->isEditBracketed ())
	{
		target->beginEdit ();
		target->setText (text ? text : u"");
		target->endEdit (true);
	}
	else
		target->setText (text ? text : u"");
}

// With kImmediate the value follows the typing while the editor stays open. It is set directly,
// without the beginEdit and endEdit that commitText puts round a bracketed value.
void UTextEdit::textEdited ()
{
	if (!(style & kImmediate) || !value || !editControl)
		return;
	String text;
	editControl->getText (text);
	widen (text);
	value->setText (text.text16 ());
}

void UTextEdit::setSelection (int32 start, int32 end)
{
	if (editControl)
		editControl->setSelection (start, end);
}

bool UTextEdit::getSelection (int32& start, int32& end)
{
	return editControl && editControl->getSelection (start, end);
}

//------------------------------------------------------------------------------
// Editing
//------------------------------------------------------------------------------
bool UTextEdit::beginEdit ()
{
	// Opening twice is harmless: an editor that is already there counts as success.
	if (editControl)
		return true;
	if (!getWindow () || !value)
		return false;
	TRefHolder<CmObject> hold (this);

	// The field is cut to its visible part, so that the editor does not stick out of a partly
	// hidden view. Both corners are then converted, because the editor is placed in window
	// coordinates.
	URect visible;
	getVisibleRect (visible);
	Rect r = fieldRect.rect;
	r.intersect (visible.rect, r);
	UPoint topLeft (r.left, r.top), bottomRight (r.right, r.bottom);
	localToWindow (topLeft);
	localToWindow (bottomRight);
	r = Rect (topLeft.point.x, topLeft.point.y, bottomRight.point.x, bottomRight.point.y);
	int32 x = getTextInsetX ();
	// The same inset as in drawText keeps the text from jumping when the editor opens.
	// Left-aligned text needs it on the left only, other text on both sides.
	r.left += x;
	if (!(alignment & kLeft))
		r.right -= x;

	UFontMetrics metrics;
	font.getFontMetrics (metrics);
	int32 h = metrics.height;
	int32 top;
	// The editor is one font line high and placed like the drawn text. For a field from 10 to 30
	// and a height of 14, centring gives 10 + (30 - 14 - 10) / 2 = 13, so 13 to 27. At the bottom,
	// a descent of 3 gives 30 - 14 + 3 = 19.
	if (alignment & kBottom)
		top = r.bottom - h + metrics.descent;
	else if (alignment & kTop)
		top = r.top;
	else
		top = r.top + (r.bottom - h - r.top) / 2;
	r.top = top;
	r.bottom = top + h;

	editControl = createPlatformTextEdit (this, URect (r));
	if (!editControl)
		return false;
	// Done only after the editor was created, so a failed start leaves no active field behind.
	if (gDesktop)
		gDesktop->setActiveTextField (this);
	invalid ();
	return true;
}

// Safe to call without an open editor: it then commits and notifies nothing. byKey tells an
// explicit Return from a mere loss of focus, which matters for unchanged text.
void UTextEdit::endEdit (bool commit, bool byKey)
{
	if (UAutoCompleteController* completion = UAutoCompleteController::getCurrent ())
		if (completion->getField () == this)
			UAutoCompleteController::editEnded ();
	if (gDesktop && gDesktop->getActiveTextField () == this)
		gDesktop->setActiveTextField (nullptr);
	bool wasOpen = editControl != nullptr;
	bool doCommit = commit && wasOpen;
	String edited;
	if (wasOpen)
	{
		editControl->getText (edited);
		widen (edited);
	}
	// Unchanged text is not committed when the focus just moves on, or with kImmediate, where the
	// value has it already. If the field shows "12", leaving it writes nothing, while Return
	// commits "12" again. kAlwaysNotify commits in each case.
	if (doCommit && !(style & kAlwaysNotify) && ((style & kImmediate) || !byKey))
	{
		String shown;
		// The base class version reads the value; this class's getText would return the editor's
		// own text, and the two would always match.
		UTextDisplay::getText (shown);
		if (sameText (edited, shown))
			doCommit = false;
	}
	if (editControl)
	{
		IPlatformTextEdit* closing = editControl;
		// Cleared before the release, so that a call coming back in during the closing already
		// finds the field closed.
		editControl = nullptr;
		closing->release ();
	}
	// With the editor closed, the value's change takes the base class path in objectChanged and
	// can auto-size the frame. That is why the text was read out beforehand.
	if (doCommit)
		commitText (edited.text16 ());
	if (wasOpen)
		notifyChange (UValue::kChanged);
	invalid ();
}

//------------------------------------------------------------------------------
// ULabeledTextEdit
//------------------------------------------------------------------------------
ULabeledTextEdit::ULabeledTextEdit (const URect& frame, int32 style, UValue* value, const char8* title,
                                    int32 fieldWidth, UBitmap* bitmap, const char16* hint)
: UTextEdit (frame, style, value, title, fieldWidth)
{
	if (bitmap)
		setLabelBitmap (bitmap);
	if (hint)
		setLabelString (hint);
}

ULabeledTextEdit::ULabeledTextEdit (const URect& frame, int32 style, const char16* text, const char8* title,
                                    int32 fieldWidth, UBitmap* bitmap, const char16* hint)
: UTextEdit (frame, style, text, title, fieldWidth)
{
	if (bitmap)
		setLabelBitmap (bitmap);
	if (hint)
		setLabelString (hint);
}

ULabeledTextEdit::ULabeledTextEdit () = default;

ULabeledTextEdit::ULabeledTextEdit (const ULabeledTextEdit& other)
: UTextEdit (other), labelBitmap (other.labelBitmap), labelString (other.labelString),
  labelBitmapWidth (other.labelBitmapWidth), labelStringWidth (other.labelStringWidth)
{
	// Both fields now point to the same bitmap, and each destructor releases it once.
	if (labelBitmap)
		labelBitmap->addRef ();
}

ULabeledTextEdit::~ULabeledTextEdit ()
{
	if (labelBitmap)
		labelBitmap->release ();
}

CmObject* ULabeledTextEdit::clone ()
{
	return new ULabeledTextEdit (*this);
}

void ULabeledTextEdit::setLabelString (const char16* text)
{
	labelString.assign (text ? text : u"");
	widen (labelString);
	String measured (labelString);
	// Measured in capitals with kAllCaps. The width is kept for draw, so the string has to be
	// changed through this method.
	if (style & kAllCaps)
		measured.toUpper ();
	UFont data;
	if (UScheme* scheme = UScheme::getMainScheme ())
		data = scheme->getFont (UScheme::getFontIndex ("data"));
	labelStringWidth = data.getStringWidth (measured.text16 ());
}

void ULabeledTextEdit::setLabelBitmap (UBitmap* bitmap)
{
	// The new bitmap is referenced before the old one is released; passing the same bitmap again
	// could otherwise destroy it.
	if (bitmap)
		bitmap->addRef ();
	if (labelBitmap)
		labelBitmap->release ();
	labelBitmap = bitmap;
	labelBitmapWidth = labelBitmap ? labelBitmap->getWidth () : 0;
}

bool ULabeledTextEdit::draw (const URect& rect)
{
	UTextEdit::draw (rect);
	// The hint and the bitmap appear only over a field whose integer value is 0, with the mouse on
	// it and without the focus.
	if (value->getIntValue () != 0 || !isHighlighted () || isFocused ())
		return true;
	UDrawPort port (this);
	if (!port.getDevice ())
		return true;
	UFont data;
	if (UScheme* scheme = UScheme::getMainScheme ())
		data = scheme->getFont (UScheme::getFontIndex ("data"));
	data.setColor (UColor (8));
	port.setFont (data);
	const Rect& area = fieldRect.rect;
	// The hint is left out if it would run into the bitmap: 80 + 16 fits a field of 100, but in
	// one of 90 only the bitmap is drawn, at the right edge.
	if (labelStringWidth + labelBitmapWidth <= area.getWidth ())
		port.drawStringInRect (labelString.text16 (), fieldRect, kLeft, 0);
	if (labelBitmap)
		port.drawBitmap (labelBitmap, UPoint (area.right - labelBitmapWidth, area.top), 0);
	return true;
}

bool ULabeledTextEdit::onMouseEnter (const UPoint& /*where*/)
{
	if (style != kHover)
		return false;
	setMouseOver (true);
	return true;
}

bool ULabeledTextEdit::onMouseLeave (const UPoint& /*where*/)
{
	if (style != kHover)
		return false;
	setMouseOver (false);
	return true;
}

//------------------------------------------------------------------------------
// Creation from a view description
//------------------------------------------------------------------------------
namespace {

const UIStyleWord labeledEditWords[] = {uiStyleWord ("hover", ULabeledTextEdit::kHover), {nullptr, 0, 0}};

// A "control" element of class "ULabeledTextEdit": the value of the element's
// name, the bitmap "labelBitmap" of the description, the hint "labelString"
// and "just".
// Without the bitmap nothing is made.
UView* createLabeledTextEdit (UIViewElement* element, IController* controller)
{
	// The kind is checked first because the cast below does no check of its own.
	if (!element || !element->isKindOf (UIControlElement::kElementCode))
		return nullptr;
	auto* control = static_cast<UIControlElement*> (element);
	String bitmapName;
	UIDescription* description = element->getDescription ();
	if (!control->getAttribute ("labelBitmap", bitmapName) || !description)
		return nullptr;
	bitmapName.makeNarrow ();
	UBitmap* bitmap = description->getBitmap (bitmapName.text8 (), true);
	if (!bitmap)
		return nullptr;

	int32 style = 0;
	control->getStyle (labeledEditWords, style);
	UValue* value = nullptr;
	if (controller && !element->getName ().isEmpty ())
	{
		const char8* name = element->getName ().text8 ();
		// The controller's value comes first, then an object of that name if it is a UValue. If
		// neither exists, value stays null and the field makes a string value of its own.
		value = controller->getValue (name);
		CmObject* object = value ? nullptr : controller->getObject (name);
		if (object && object->isKindOf ("UValue"))
			value = static_cast<UValue*> (object);
	}
	String hint;
	control->getAttribute ("labelString", hint);
	hint.makeWide ();
	URect frame;
	element->getSizeRect (frame);
	// The empty title and the width 0 give the field the whole frame. The constructor takes its
	// own reference to the bitmap.
	auto* field = new (std::nothrow) ULabeledTextEdit (frame, style, value, "", 0, bitmap, hint.text16 ());
	if (!field)
		return nullptr;
	int32 justification = 0;
	control->getJustification (justification);
	field->setAlignment (justification);
	return field;
}

bool registerTextControls ()
{
	return UControlClass::registerClass ("ULabeledTextEdit", &createLabeledTextEdit);
}

} // namespace

// A static object that hands the registration to the startup procedures, so no other code here has
// to call it.
OneTimeProcedure textControlsStartup (true, &registerTextControls, "TextControls", 50);
