/*
 * Draws switches with text on them and lets the caption of a UTextSwitch be edited in place. A
 * double click opens a text field on the shared editValue; a change reported by that field posts a
 * message to the switch, and handling the message removes the field and makes the edited text the
 * new name. The name is the source for drawing and for the automatic width, so a change of name
 * can resize the view. UStateTextSwitch has no editor: it lets the base class draw and then puts
 * its on or off text on top.
 */
#include "gui/controls/utextswitch.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "gui/app/uctrler.h"
#include "gui/app/utextvalue.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/controls/utextedit.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ucoloreffect.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/uscheme.h"
#include "gui/utranslator.h"

#include <new>

MetaClass UTextSwitch::metaClass ("UTextSwitch", &createFObject<UTextSwitch>, nullptr, &USwitch::metaClass);
MetaClass UStateTextSwitch::metaClass ("UStateTextSwitch", &createFObject<UStateTextSwitch>, nullptr,
                                       &USwitch::metaClass);

namespace textswitch {

constexpr const char8* kRemoveEditControl = "Remove EditControl";
constexpr int32 kOnButton = 6;
constexpr int32 kPlainButton = 4;
constexpr int32 kPressedButton = 5;
constexpr int32 kRolloverTextIndent = 3;
constexpr int32 kWhite = 1;
constexpr int32 kBlack = 0;

// Without a scheme the result is a default colour, and schemeFont likewise gives a default font,
// so callers need no check of their own.
UColor schemeColor (UScheme* scheme, const char8* name)
{
	return scheme ? scheme->getStandardColor (UScheme::getColorNameIndex (name)) : UColor ();
}

UFont schemeFont (UScheme* scheme, const char8* name)
{
	return scheme ? scheme->getFont (UScheme::getFontIndex (name)) : UFont ();
}

// Works on a copy, so the source keeps its width. Callers need the wide form for text16 ().
String wideText (const ConstString& text)
{
	String wide (text);
	wide.makeWide ();
	return wide;
}

bool isOpaqueBlack (const UColor& color)
{
	return color.getARGB () == 0xFF000000u;
}

// The frame of the new width: around the old centre when attached to both
// sides, at the old right edge when attached to the right only.
URect widenedFrame (const URect& frame, uint32 attachment, int32 width)
{
	// For a frame from 100 to 160 and a new width of 100: attached to both sides, left moves by
	// (60 - 100) / 2 = -20, giving 80 to 180 around the same centre of 130. Attached to the right
	// only gives 60 to 160, and otherwise the left edge stays, giving 100 to 200.
	Rect r = frame.rect;
	int32 oldWidth = r.getWidth ();
	bool left = (attachment & UView::kAttachLeft) != 0;
	bool right = (attachment & UView::kAttachRight) != 0;
	if (left && right)
		r.left += (oldWidth - width) / 2;
	else if (right)
		r.left = r.right - width;
	r.right = r.left + width;
	return URect (r.left, r.top, r.right, r.bottom);
}

void applyFrame (UView* view, const URect& rect)
{
	// A view inside a parent is resized through the parent; only a view without one sets its frame
	// directly.
	if (UView* parent = view->getParent ())
		parent->setSubviewFrame (view, rect, true);
	else
		view->setFrame (rect);
}

} // namespace textswitch

//------------------------------------------------------------------------
// UTextSwitch
//------------------------------------------------------------------------

UTextSwitch::UTextSwitch (const URect& frameRect, UBitmap* newBitmap, const char8* text, int32 newStyle)
: USwitch (frameRect, newBitmap, newStyle)
{
	UScheme* scheme = getScheme ();
	// The font has to be set before setName, which may measure the text with it when the switch
	// has automatic width.
	font = textswitch::schemeFont (scheme, "label");
	editValue = new (std::nothrow) UStringValue (textswitch::wideText (ConstString (text)).text16 ());
	if (newStyle & kDragTransparent)
		font.setColor (textswitch::schemeColor (scheme, "labelcolor"));
	setName (text);
}

UTextSwitch::UTextSwitch (const URect& frameRect, UBitmap* newBitmap, const char8* text, int32 newStyle,
                          UValue* newValue)
: USwitch (frameRect, newValue, newBitmap, newStyle)
{
	font = textswitch::schemeFont (getScheme (), "label");
	editValue = new (std::nothrow) UStringValue (textswitch::wideText (ConstString (text)).text16 ());
	setName (text);
}

UTextSwitch::UTextSwitch (const URect& frameRect, UBitmap* newBitmap, int32 newStyle, UValue* newValue,
                          UStringValue* text)
: USwitch (frameRect, newValue, newBitmap, newStyle)
{
	font = textswitch::schemeFont (getScheme (), "label");
	editValue = text;
	// A string value passed in is shared and gets a reference of its own. A new one already starts
	// with the reference that the destructor releases.
	if (!editValue)
		editValue = new (std::nothrow) UStringValue;
	else
		editValue->addRef ();
	if (editValue)
	{
		// The caption is read back from the value, so name and editValue start out equal; it is
		// narrowed because setName takes char8 text.
		String caption;
		editValue->toString (caption);
		caption.makeNarrow ();
		setName (caption.text8 ());
	}
}

UTextSwitch::UTextSwitch () = default;

UTextSwitch::UTextSwitch (const UTextSwitch& other)
: USwitch (other), font (other.font), textOffset (other.textOffset), editValue (other.editValue),
  textFlags (other.textFlags)
{
	// Both switches now share the edit value, and each destructor releases it once. The editor
	// member keeps its null default, so an open edit stays with the original.
	if (editValue)
		editValue->addRef ();
}

UTextSwitch::~UTextSwitch ()
{
	// A removal still posted would reach a freed switch.
	if (gMessenger)
		gMessenger->removePosted (static_cast<FUnknown*> (static_cast<IDependent*> (this)));
	if (editor)
	{
		// The switch stops listening before it lets go, so the editor cannot notify a
		// half-destroyed object. Only the switch's own reference is released here, not the view
		// tree's.
		editor->removeDependent (this);
		editor->release ();
		editor = nullptr;
	}
	if (editValue)
		editValue->release ();
	editValue = nullptr;
}

CmObject* UTextSwitch::clone ()
{
	return new (std::nothrow) UTextSwitch (*this);
}

String UTextSwitch::getCaption () const
{
	String caption = textswitch::wideText (name);
	if (style & kAllCaps)
		caption.toUpper ();
	return caption;
}

bool UTextSwitch::isOn ()
{
	// On means anything above the minimum: with a range of 0 to 1 the value 1 is on, with a range
	// of 2 to 5 the values 3 to 5 are. kInvert swaps the result.
	bool on = value->getIntValue () > value->getMinValue ();
	return (style & kInvert) ? !on : on;
}

bool UTextSwitch::isHighlighted ()
{
	bool on = isOn ();
	bool pressed = isPressed ();
	int32 mode = getMode ();
	// In these two modes pressing shows the opposite state, so a switch that is on looks off while
	// held. In the other modes pressing can only add the highlight.
	if (mode == kOnOff || mode == kOn)
		return on != pressed;
	return on || pressed;
}

void UTextSwitch::setName (const char8* text)
{
	if (style & kAutoWidth)
		style |= kRespectWidth;
	const char8* newName = text ? text : "";
	// Measuring and resizing are skipped for an unchanged name, but the repaint below happens
	// either way. Null counts as an empty name.
	if (name != newName)
	{
		USwitch::setName (newName);
		if (style & kAutoWidth)
			sizeToSubviews (0, 0);
	}
	invalidRect (URect (0, 0, getWidth (), getHeight ()));
}

int32 UTextSwitch::getTextWidth ()
{
	String text = textswitch::wideText (name);
	return font.getStringWidth (text.text16 ());
}

void UTextSwitch::drawText (UDrawPort& port, const URect& rect, const UColor& color)
{
	UFont drawn (font);
	drawn.setOptions (0);
	drawn.setColor (color);
	port.setFont (drawn);
	// These flags stay set after drawing, so sizeToSubviews then adds the smaller extra width.
	if (textOffset.point.x != 0)
		textFlags |= kTextLeft;
	if (textOffset.point.y != 0)
		textFlags |= kTextTop;
	String caption = getCaption ();
	port.drawStringInRect (caption.text16 (), rect, textFlags, 0);
}

void UTextSwitch::sizeToSubviews (int32 /*marginX*/, int32 /*marginY*/)
{
	// With automatic width the frame is fitted exactly, growing or shrinking. Without it the frame
	// only grows, and only if there is no bitmap. An empty name leaves the size alone.
	bool autoWidth = (style & kAutoWidth) != 0;
	if ((bitmap && !autoWidth) || name.isEmpty ())
		return;
	// A text 40 wide with no flags and no offset wants 40 + 25 = 65. With a flag set and a
	// horizontal offset of 4 it wants 40 + 10 + 2 * 4 = 58.
	int32 wanted = getTextWidth () + (textFlags == 0 ? kAutoWidthExtra : kAutoWidthExtraFlagged);
	if (textOffset.point.x > 0)
		wanted += 2 * textOffset.point.x;
	int32 width = frame.rect.getWidth ();
	if (autoWidth ? wanted == width : wanted <= width)
		return;
	textswitch::applyFrame (this, textswitch::widenedFrame (frame, getAttachment (), wanted));
	fitBitmapToView ();
}

// Paints the background first and the caption last. The background is the bitmap, the rollover
// effect or a scheme button, in that order of preference; kNoDraw drops only the button, so the
// caption still appears.
bool UTextSwitch::passRectToSubviews (const URect& /*rect*/)
{
	bool enabled = value->isEnabled ();
	if (!enabled && (style & kHideInactive))
		return true;
	UScheme* scheme = getScheme ();
	bool highlight = isHighlighted ();
	UColor textColor = font.getColor ();
	if (!enabled)
		textColor = textswitch::schemeColor (scheme, "labelcolorinactive");
	else if ((style & kAutoTextColor) && isOn ())
		UInvertLightnessEffect ().apply (textColor);

	UDrawPort port (this);
	URect area (0, 0, getWidth (), getHeight ());
	if (bitmap)
	{
		// While a blend is in progress its working image stands in for the normal frame.
		if (blendState && blendState->work)
			port.drawBitmap (blendState->work, UPoint (0, 0), 0);
		else
			drawFrame (port, 0);
	}
	else if (style & kRollover)
	{
		// A disabled rollover switch gets no fill or bevel, just the caption in the inactive
		// colour.
		if (enabled)
		{
			if (!(viewFlags & kMouseOver) && !highlight)
				textColor = textswitch::schemeColor (scheme, "labelcolor");
			else if (scheme)
			{
				UColor fill;
				if (!scheme->findSkinColor ("rolloverButton", fill))
					fill = textswitch::schemeColor (scheme, "buttonface");
				fill.setAlpha (0.5f);
				port.setBrush (UBrush (fill));
				port.fillRect (area);
				scheme->drawThinBevel (&port, URect (0, 0, getWidth () - 1, getHeight () - 1), highlight);
			}
			// A font colour other than opaque black replaces whatever was chosen above, including
			// "labelcolor" and the inverted colour. An opaque black font takes "labelcolor" at
			// rest.
			if (!textswitch::isOpaqueBlack (font.getColor ()))
				textColor = font.getColor ();
		}
	}
	else if (!(style & kNoDraw))
	{
		int32 mode = getMode ();
		int32 kind = textswitch::kPlainButton;
		// kOnOff alternates between elements 6 and 4, kOff stays at 4, and the remaining modes
		// show 5 while highlighted.
		if (mode == kOnOff)
			kind = highlight ? textswitch::kOnButton : textswitch::kPlainButton;
		else if (mode != kOff)
			kind = highlight ? textswitch::kPressedButton : textswitch::kPlainButton;
		if (scheme)
			scheme->drawElement (&port, area, kind, nullptr);
		if (isFocused ())
			showFocus (true);
	}

	int32 dx = textOffset.point.x;
	int32 dy = textOffset.point.y;
	int32 mode = getMode ();
	if ((mode == kPush || mode == kButton) && highlight)
	{
		// The caption moves one unit right and down with the pressed button. In an 80 by 20 switch
		// without offset its rectangle becomes 1, 1, 81, 21; kRollover then moves only the left
		// edge, to 4.
		dx++;
		dy++;
	}
	Rect caption (dx, dy, getWidth () + dx, getHeight () + dy);
	if (style & kRollover)
		caption.left += textswitch::kRolloverTextIndent;
	drawText (port, URect (caption.left, caption.top, caption.right, caption.bottom), textColor);
	return true;
}

bool UTextSwitch::isDoubleClick ()
{
	return gController && gController->isDoubleClick ();
}

bool UTextSwitch::mouseDown (const UPoint& where)
{
	if ((style & kClickThrough) && isDoubleClick ())
	{
		// The second click is consumed even if an editor is already open, so it does not operate
		// the switch.
		if (!editor)
			openEditor ();
		return true;
	}
	return USwitch::mouseDown (where);
}

// Lays a text field over the whole switch, working directly on editValue, so removeEditor can read
// the result from there. Without an edit value there is nothing to edit and no field opens.
void UTextSwitch::openEditor ()
{
	if (!editValue)
		return;
	UTextEdit* edit = new (std::nothrow) UTextEdit (URect (0, 0, getWidth (), getHeight ()), kEditorStyle,
	                                                editValue, "", 0);
	if (!edit)
		return;
	edit->setFont (font);
	edit->setBackgroundBrush (UBrush (UColor (int32 (textswitch::kWhite))));
	edit->addDependent (this);
	// One reference is the switch's, the other the view tree's.
	edit->addRef ();
	editor = edit;
	addView (edit);
	// Comes after addView, as the field has to be in the view tree before it can take the focus.
	edit->takeFocus ();
}

void UTextSwitch::removeEditor ()
{
	// Several changes can post several messages; those that arrive after the editor is gone end
	// here.
	if (!editor)
		return;
	UTextEdit* edit = editor;
	// Cleared before the view is taken out, so objectChanged no longer treats a notification
	// during removal as an edit.
	editor = nullptr;
	edit->removeDependent (this);
	// Once the view tree has given up the field, its reference is released here; the release after
	// that is the switch's own.
	if (removeView (edit))
		edit->release ();
	edit->release ();
	if (editValue)
	{
		String text;
		editValue->toString (text);
		text.makeNarrow ();
		setName (text.text8 ());
	}
}

void UTextSwitch::objectChanged (CmObject* object, int32 message)
{
	if (editor && object == static_cast<CmObject*> (editor))
	{
		// The editor is still inside its own notification: it goes later.
		if (gMessenger)
			if (FMessage* post = new (std::nothrow) FMessage (textswitch::kRemoveEditControl))
				gMessenger->post (static_cast<FUnknown*> (static_cast<IDependent*> (this)), post, true);
		// The base class does not see the editor's changes, which concern the caption and not the
		// switch's value.
		return;
	}
	USwitch::objectChanged (object, message);
}

int32 UTextSwitch::handleMessage (FMessage* message)
{
	if (message->isMessage (textswitch::kRemoveEditControl))
	{
		// Holds a reference so that the switch outlives the removal, even if something reacting to
		// it releases the switch.
		TRefHolder<CmObject> keep (this);
		removeEditor ();
		return 1;
	}
	return USwitch::handleMessage (message);
}

//------------------------------------------------------------------------
// UStateTextSwitch
//------------------------------------------------------------------------

namespace textswitch {

UFont stateFont (UScheme* scheme)
{
	UFont result = schemeFont (scheme, "dataXL");
	result.setColor (UColor (int32 (kBlack)));
	result.setOptions (0);
	return result;
}

} // namespace textswitch

UStateTextSwitch::UStateTextSwitch (const URect& frameRect, UBitmap* newBitmap, const char8* newOffText,
                                    const char8* newOnText, int32 newStyle)
: UStateTextSwitch (frameRect, newBitmap, newOffText, newOnText, nullptr, newStyle)
{
}

UStateTextSwitch::UStateTextSwitch (const URect& frameRect, UBitmap* newBitmap, const char8* newOffText,
                                    const char8* newOnText, UValue* newValue, int32 newStyle)
: USwitch (frameRect, newValue, newBitmap, newStyle), onText (newOnText ? newOnText : ""),
  offText (newOffText ? newOffText : ""),
  textRect (0, 0, frameRect.rect.getWidth (), frameRect.rect.getHeight ())
{
	onFont = textswitch::stateFont (getScheme ());
	offFont = onFont;
}

UStateTextSwitch::UStateTextSwitch () = default;

UStateTextSwitch::UStateTextSwitch (const UStateTextSwitch& other)
: USwitch (other), onFont (other.onFont), offFont (other.offFont), onText (other.onText), offText (other.offText),
  textRect (other.textRect)
{
}

CmObject* UStateTextSwitch::clone ()
{
	return new (std::nothrow) UStateTextSwitch (*this);
}

void UStateTextSwitch::setTextRect (const URect& rect)
{
	textRect = rect;
}

bool UStateTextSwitch::passRectToSubviews (const URect& rect)
{
	// The base class draws first so that the text lies on top. A disabled switch shows no text at
	// all.
	USwitch::passRectToSubviews (rect);
	if (!value->isEnabled ())
		return true;
	bool on = false;
	// Compares the whole style word, so a single option bit added to the mode already leads to the
	// default case.
	switch (style)
	{
	case kPush:
	case kButton: on = getSubFrameIndex () != 0; break;
	case kOnOff:
	case kOn:
	{
		int32 index = getFrameIndex ();
		// Frames 1 and 2 count as on, the others as off. The push modes above go by the sub-frame
		// instead, where anything but 0 is on.
		on = index == 1 || index == 2;
		break;
	}
	default:
		// Option bits or other modes: no text.
		return true;
	}
	UDrawPort port (this);
	port.setFont (on ? onFont : offFont);
	String text = textswitch::wideText (on ? onText : offText);
	port.drawStringInRect (text.text16 (), textRect, 0, 0);
	return true;
}
