// The button, switch, slider and knob kinds of view elements: their
// attributes, written forms and stream forms.

#include "base/fstream.h"
#include "collect/cmarray.h"
#include "gui/controls/uknob.h"
#include "gui/skin/uiviewelement.h"
#include "gui/skin/uiviewwords.h"

#include <cstdio>

namespace controlelements {

using E = UIDescriptionElement;

// An absent attribute clears the field, so no text of an earlier read survives. readPoint and
// readAttributeInt behave differently and leave their target as it was.
void readText (CmArray* list, const char8* name, String& field)
{
	const char8* text = E::getAttribute (list, name);
	field.assign (text ? text : "");
}

// "%d,%d", taken only when both numbers are there.
void readPoint (CmArray* list, const char8* name, UPoint& point)
{
	// Both numbers go into locals first, because sscanf may have stored one before the text breaks
	// off: "3" alone leaves point unchanged.
	const char8* text = E::getAttribute (list, name);
	int32 x = 0, y = 0;
	if (text && std::sscanf (text, "%d,%d", &x, &y) == 2)
		point.point = Point (x, y);
}

// Writes the attribute even when no word applies; its text is then empty and replaces any earlier
// one.
void setWords (CmArray* list, const char8* name, uint64 value, const UIStyleWord* table)
{
	String text;
	E::formatFlags (text, value, table);
	E::setAttribute (list, name, text.text8 ());
}

// The words of a derived kind's table after those its base wrote.
void appendWords (CmArray* list, const char8* name, uint64 value, const UIStyleWord* table)
{
	// Must run after the base's writeAttributes, which could otherwise overwrite the joined text.
	// If none of the words apply, appendAttribute adds no separator and the base's text stays as
	// it was.
	String text;
	E::formatFlags (text, value, table);
	E::appendAttribute (list, name, text.text8 (), '|');
}

// Two tables' words joined by "|", the separator only between two non-empty parts.
void setTwoTables (CmArray* list, const char8* name, uint64 first, const UIStyleWord* firstTable, uint64 second,
                   const UIStyleWord* secondTable, bool firstIsChoice)
{
	// With firstIsChoice the first value must equal one row exactly; otherwise each row that
	// shares a bit gives a word. formatFlags has already put "|" between the words of one table,
	// so the code below only joins the two halves.
	String text, more;
	if (firstIsChoice)
		E::formatChoice (text, first, firstTable);
	else
		E::formatFlags (text, first, firstTable);
	E::formatFlags (more, second, secondTable);
	if (!text.isEmpty () && !more.isEmpty ())
		text.append ("|");
	text.append (more.text8 ());
	E::setAttribute (list, name, text.text8 ());
}

} // namespace controlelements


//------------------------------------------------------------------------------
void UIHelpButtonElement::readAttributes (CmArray* attributes)
{
	UIViewElement::readAttributes (attributes);
	controlelements::readText (attributes, "locator", locator);
}

void UIHelpButtonElement::writeAttributes (CmArray* attributes)
{
	UIViewElement::writeAttributes (attributes);
	setAttribute (attributes, "locator", locator.text8 ());
}

bool UIHelpButtonElement::load (FStream& stream)
{
	// The common block comes first, and the && chain stops at the first failed read. load and save
	// must name the same fields in the same order, as these calls store no field names to match
	// them by.
	return loadCommonBlock (stream) && readString (stream, locator);
}

bool UIHelpButtonElement::save (FStream& stream)
{
	return saveCommonBlock (stream) && writeString (stream, locator);
}

//------------------------------------------------------------------------------
void UISwitchElement::readAttributes (CmArray* attributes)
{
	UIViewElement::readAttributes (attributes);
	// The kind is one word and the style flags may be several, yet both share this attribute, so
	// the text is scanned with each table and the results are OR-ed. Without the attribute the
	// present style stays, unlike in the slider or knob.
	if (const char8* text = getAttribute (attributes, "style"))
		style = static_cast<uint32> (parseChoice (text, UIViewWords::switchKind)
		                             | parseFlags (text, UIViewWords::switchStyle));
	justification = parseAlignment (getAttribute (attributes, "just"), 0);
	controlelements::readText (attributes, "bitmap", bitmap);
	controlelements::readText (attributes, "icon", icon);
	controlelements::readText (attributes, "icon2", icon2);
	controlelements::readText (attributes, "blink", blink);
	controlelements::readText (attributes, "rate", rate);
	// Attribute names and script texts are parallel arrays: uiEventAttributes[i] names the text in
	// eventScripts[i], here and in writeAttributes.
	for (int32 i = 0; i < kUIEventTextCount; i++)
		controlelements::readText (attributes, uiEventAttributes[i], eventScripts[i]);
	controlelements::readPoint (attributes, "offset", offset);
	// Passing the field as its own default keeps it when the attribute is absent. The parsed
	// number is narrowed to int16.
	opacity = static_cast<int16> (getAttributeInt (attributes, "opacity", opacity));
	controlelements::readText (attributes, "template", templateName);
}

void UISwitchElement::writeAttributes (CmArray* attributes)
{
	UIViewElement::writeAttributes (attributes);
	// The style is split by kKindMask. The kind bits go to formatChoice, which compares the whole
	// value and would find no row if flag bits were mixed in; the rest goes to formatFlags.
	controlelements::setTwoTables (attributes, "style", style & kKindMask, UIViewWords::switchKind, style & ~kKindMask,
	              UIViewWords::switchStyle, true);
	// formatAlignment writes the default 0 as an empty text, and reading that gives 0 again.
	String just;
	formatAlignment (just, justification, 0);
	setAttribute (attributes, "just", just.text8 ());
	setAttribute (attributes, "bitmap", bitmap.text8 ());
	setAttribute (attributes, "icon", icon.text8 ());
	setAttribute (attributes, "icon2", icon2.text8 ());
	setAttribute (attributes, "blink", blink.text8 ());
	setAttribute (attributes, "rate", rate.text8 ());
	for (int32 i = 0; i < kUIEventTextCount; i++)
		setAttribute (attributes, uiEventAttributes[i], eventScripts[i].text8 ());
	setAttributePoint (attributes, "offset", offset);
	setAttributeInt (attributes, "opacity", opacity);
	// Added only when set, so a switch without a template gets no empty "template" attribute from
	// here.
	if (!templateName.isEmpty ())
		setAttribute (attributes, "template", templateName.text8 ());
}

bool UISwitchElement::hasEventScripts () const
{
	for (const String& script : eventScripts)
		if (!script.isEmpty ())
			return true;
	return false;
}

bool UISwitchElement::load (FStream& stream)
{
	// Serves as a flag, not a length: a value other than 0 means that all of eventScripts follows.
	int32 count = 0;
	if (!loadCommonBlock (stream) || !stream.readUInt32 (style) || !stream.readUInt32 (justification)
	    || !readString (stream, bitmap) || !readString (stream, icon) || !readString (stream, icon2)
	    || !readString (stream, blink) || !readString (stream, rate) || !stream.readInt32 (count))
		return false;
	if (count == 0)
		return true;
	for (String& script : eventScripts)
		if (!readString (stream, script))
			return false;
	return true;
}

bool UISwitchElement::save (FStream& stream)
{
	// Asked once, so the flag written and the decision to write the block agree. If one script has
	// text, the empty ones are written too, because load reads the full array by position.
	const bool scripts = hasEventScripts ();
	if (!saveCommonBlock (stream) || !stream.writeUInt32 (style) || !stream.writeUInt32 (justification)
	    || !writeString (stream, bitmap) || !writeString (stream, icon) || !writeString (stream, icon2)
	    || !writeString (stream, blink) || !writeString (stream, rate) || !stream.writeInt32 (scripts ? 1 : 0))
		return false;
	if (!scripts)
		return true;
	for (const String& script : eventScripts)
		if (!writeString (stream, script))
			return false;
	return true;
}

//------------------------------------------------------------------------------
void UIPopupOverlayGadgetElement::readAttributes (CmArray* attributes)
{
	// The base reads "template" into templateName and this kind reads the same attribute into
	// overlayTemplate, so both hold the same text afterwards.
	UISwitchElement::readAttributes (attributes);
	controlelements::readText (attributes, "template", overlayTemplate);
	controlelements::readText (attributes, "maskcolor", maskColor);
}

void UIPopupOverlayGadgetElement::writeAttributes (CmArray* attributes)
{
	UISwitchElement::writeAttributes (attributes);
	// Replaces the "template" the base may just have written, so this must follow the base call.
	// It is written even when empty.
	setAttribute (attributes, "template", overlayTemplate.text8 ());
	setAttribute (attributes, "maskcolor", maskColor.text8 ());
}

void UIBitmapTextSwitchElement::readAttributes (CmArray* attributes)
{
	UISwitchElement::readAttributes (attributes);
	controlelements::readText (attributes, "fontNames", fontNames);
	// Keeps the present margin when the attribute is missing or empty, whereas a missing
	// "fontNames" clears its field.
	readAttributeInt (attributes, "margin", margin);
}

void UIBitmapTextSwitchElement::writeAttributes (CmArray* attributes)
{
	UISwitchElement::writeAttributes (attributes);
	setAttribute (attributes, "fontNames", fontNames.text8 ());
	setAttributeInt (attributes, "margin", margin);
}

//------------------------------------------------------------------------------
void UIRadioGroupElement::readAttributes (CmArray* attributes)
{
	UIRowColumnElement::readAttributes (attributes);
	// OR-ed so that the bits the base call left in style survive; a missing attribute adds 0.
	style |= static_cast<uint32> (parseFlags (getAttribute (attributes, "style"), UIViewWords::radioGroupStyle));
	controlelements::readText (attributes, "bitmaps", bitmaps);
	itemHeight = getAttributeInt (attributes, "itemheight", itemHeight);
}

void UIRadioGroupElement::writeAttributes (CmArray* attributes)
{
	UIRowColumnElement::writeAttributes (attributes);
	// Appended for the same reason: setWords would replace the text that the base put under
	// "style".
	controlelements::appendWords (attributes, "style", style, UIViewWords::radioGroupStyle);
	setAttributeInt (attributes, "itemheight", itemHeight);
	setAttribute (attributes, "bitmaps", bitmaps.text8 ());
}

bool UIRadioGroupElement::load (FStream& stream)
{
	return UIRowColumnElement::load (stream) && readString (stream, bitmaps);
}

bool UIRadioGroupElement::save (FStream& stream)
{
	return UIRowColumnElement::save (stream) && writeString (stream, bitmaps);
}

//------------------------------------------------------------------------------
void UIScrollBarElement::readAttributes (CmArray* attributes)
{
	UIViewElement::readAttributes (attributes);
	// One row decides the whole style, so of several words the one that comes first in the table
	// counts. A missing or unknown word gives 0.
	style = static_cast<uint32> (parseChoice (getAttribute (attributes, "style"), UIViewWords::scrollBarStyle));
	controlelements::readText (attributes, "bitmaps", bitmaps);
}

void UIScrollBarElement::writeAttributes (CmArray* attributes)
{
	UIViewElement::writeAttributes (attributes);
	String word;
	formatChoice (word, style, UIViewWords::scrollBarStyle);
	setAttribute (attributes, "style", word.text8 ());
	setAttribute (attributes, "bitmaps", bitmaps.text8 ());
}

bool UIScrollBarElement::load (FStream& stream)
{
	return loadCommonBlock (stream) && stream.readUInt32 (style) && readString (stream, bitmaps);
}

bool UIScrollBarElement::save (FStream& stream)
{
	return saveCommonBlock (stream) && stream.writeUInt32 (style) && writeString (stream, bitmaps);
}

//------------------------------------------------------------------------------
void UISliderElement::readAttributes (CmArray* attributes)
{
	UIViewElement::readAttributes (attributes);
	// Set on every read: a slider read without "style" has none of the new
	// element's "horizontal".
	const char8* text = getAttribute (attributes, "style");
	style = static_cast<uint32> (parseFlags (text, UIViewWords::sliderOrientation)
	                             | parseFlags (text, UIViewWords::sliderStyle));
	controlelements::readText (attributes, "handle", handle);
	controlelements::readText (attributes, "background", background);
	controlelements::readText (attributes, "bitmap", bitmap);
	rotaryMultiplier = getAttributeInt (attributes, "rotary-multiplier", rotaryMultiplier);
	controlelements::readPoint (attributes, "offset", offset);
	controlelements::readText (attributes, "stripcolor", stripColor);
}

void UISliderElement::writeAttributes (CmArray* attributes)
{
	UIViewElement::writeAttributes (attributes);
	// The full style goes in twice, and each table picks out the bits it knows. Unlike the switch,
	// this needs no mask, because formatFlags tests rows by shared bits.
	controlelements::setTwoTables (attributes, "style", style, UIViewWords::sliderOrientation, style, UIViewWords::sliderStyle, false);
	setAttribute (attributes, "bitmap", bitmap.text8 ());
	setAttribute (attributes, "handle", handle.text8 ());
	setAttribute (attributes, "background", background.text8 ());
	setAttributePoint (attributes, "offset", offset);
	setAttribute (attributes, "stripcolor", stripColor.text8 ());
	setAttributeInt (attributes, "rotary-multiplier", rotaryMultiplier);
}

bool UISliderElement::load (FStream& stream)
{
	// Holds the point until the last read has succeeded, so a failed load leaves offset alone;
	// style and the texts read before the failure have already changed by then.
	UPoint point;
	if (!loadCommonBlock (stream) || !stream.readUInt32 (style) || !readString (stream, handle)
	    || !readString (stream, background) || !UIDescriptionElement::readPoint (stream, point)
	    || !readString (stream, stripColor))
		return false;
	offset.point = point.point;
	return true;
}

bool UISliderElement::save (FStream& stream)
{
	return saveCommonBlock (stream) && stream.writeUInt32 (style) && writeString (stream, handle)
	       && writeString (stream, background) && writePoint (stream, offset) && writeString (stream, stripColor);
}

void UIRangeSliderElement::readAttributes (CmArray* attributes)
{
	UISliderElement::readAttributes (attributes);
	// Assigned, not OR-ed: the bits the base has just parsed from the same text are dropped, and
	// style holds only what rangeSliderStyle yields.
	style = static_cast<uint32> (parseFlags (getAttribute (attributes, "style"), UIViewWords::rangeSliderStyle));
	controlelements::readText (attributes, "name2", name2);
	controlelements::readText (attributes, "handle2", handle2);
}

void UIRangeSliderElement::writeAttributes (CmArray* attributes)
{
	UISliderElement::writeAttributes (attributes);
	controlelements::appendWords (attributes, "style", style, UIViewWords::rangeSliderStyle);
	setAttribute (attributes, "name2", name2.text8 ());
	setAttribute (attributes, "handle2", handle2.text8 ());
}

//------------------------------------------------------------------------------
void UIKnobElement::readAttributes (CmArray* attributes)
{
	UIViewElement::readAttributes (attributes);
	// knobMode is a static member of UKnob, so reading this attribute on one element sets it for
	// all knobs. It changes only when the attribute is present, and a text without a known word
	// sets 0.
	if (const char8* mode = getAttribute (attributes, "knobmode"))
		UKnob::knobMode = static_cast<int16> (parseChoice (mode, UIViewWords::knobMode));
	controlelements::readText (attributes, "bitmap", bitmap);
	// A knob drawn from one bitmap has no handle, background or offset.
	if (bitmap.isEmpty ())
	{
		// With a bitmap these three are not read and not cleared either: they keep the values they
		// had before.
		controlelements::readText (attributes, "handle", handle);
		controlelements::readText (attributes, "background", background);
		controlelements::readPoint (attributes, "offset", offset);
	}
	style = static_cast<uint32> (parseFlags (getAttribute (attributes, "style"), UIViewWords::knobStyle));
}

void UIKnobElement::writeAttributes (CmArray* attributes)
{
	UIViewElement::writeAttributes (attributes);
	// Writes bitmap, handle, background and offset together, whichever of them is in use; the
	// choice between them is made on reading.
	setAttribute (attributes, "bitmap", bitmap.text8 ());
	setAttribute (attributes, "handle", handle.text8 ());
	setAttribute (attributes, "background", background.text8 ());
	setAttributePoint (attributes, "offset", offset);
	controlelements::setWords (attributes, "style", style, UIViewWords::knobStyle);
}

bool UIKnobElement::load (FStream& stream)
{
	UPoint point;
	// The bitmap sits between background and offset, so this layout differs from the slider's and
	// has to match save below.
	if (!loadCommonBlock (stream) || !stream.readUInt32 (style) || !readString (stream, handle)
	    || !readString (stream, background) || !readString (stream, bitmap)
	    || !UIDescriptionElement::readPoint (stream, point))
		return false;
	offset.point = point.point;
	return true;
}

bool UIKnobElement::save (FStream& stream)
{
	return saveCommonBlock (stream) && stream.writeUInt32 (style) && writeString (stream, handle)
	       && writeString (stream, background) && writeString (stream, bitmap) && writePoint (stream, offset);
}

void UIRingKnobElement::readAttributes (CmArray* attributes)
{
	UIKnobElement::readAttributes (attributes);
	// Adds the ring bits to those the knob set, as both kinds share the "style" text. The base
	// assigns style afresh on each read, so bits of an earlier read do not pile up.
	style |= static_cast<uint32> (parseFlags (getAttribute (attributes, "style"), UIViewWords::ringKnobStyle));
	readAttributeInt (attributes, "innersize", innerSize);
	controlelements::readText (attributes, "nameleft", nameLeft);
	controlelements::readText (attributes, "nameright", nameRight);
	controlelements::readText (attributes, "namealt", nameAlt);
	controlelements::readText (attributes, "overlay", overlay);
	controlelements::readText (attributes, "backcolor", backColor);
	controlelements::readText (attributes, "ringcolor", ringColor);
	controlelements::readText (attributes, "reversecolor", reverseColor);
}

void UIRingKnobElement::writeAttributes (CmArray* attributes)
{
	UIKnobElement::writeAttributes (attributes);
	// Must follow the base call, whose setWords replaces the whole "style" text. A base text of
	// "a" and a ring word "b" end as "a|b".
	controlelements::appendWords (attributes, "style", style, UIViewWords::ringKnobStyle);
	setAttributeInt (attributes, "innersize", innerSize);
	setAttribute (attributes, "nameleft", nameLeft.text8 ());
	setAttribute (attributes, "nameright", nameRight.text8 ());
	setAttribute (attributes, "namealt", nameAlt.text8 ());
	setAttribute (attributes, "overlay", overlay.text8 ());
	setAttribute (attributes, "backcolor", backColor.text8 ());
	setAttribute (attributes, "ringcolor", ringColor.text8 ());
	setAttribute (attributes, "reversecolor", reverseColor.text8 ());
}

//------------------------------------------------------------------------------
void UIUpDownBoxElement::readAttributes (CmArray* attributes)
{
	UIViewElement::readAttributes (attributes);
	// The style comes from this one table, so words without a row are ignored and a missing
	// attribute gives 0.
	style = static_cast<uint32> (parseFlags (getAttribute (attributes, "style"), UIViewWords::upDownBoxStyle));
}

void UIUpDownBoxElement::writeAttributes (CmArray* attributes)
{
	UIViewElement::writeAttributes (attributes);
	controlelements::setWords (attributes, "style", style, UIViewWords::upDownBoxStyle);
}

bool UIUpDownBoxElement::load (FStream& stream)
{
	return loadCommonBlock (stream) && stream.readUInt32 (style);
}

bool UIUpDownBoxElement::save (FStream& stream)
{
	return saveCommonBlock (stream) && stream.writeUInt32 (style);
}

void UIProgressBarElement::readAttributes (CmArray* attributes)
{
	UIViewElement::readAttributes (attributes);
	// Works as in the up-down box, with progressBarStyle as the table.
	style = static_cast<uint32> (parseFlags (getAttribute (attributes, "style"), UIViewWords::progressBarStyle));
}

void UIProgressBarElement::writeAttributes (CmArray* attributes)
{
	UIViewElement::writeAttributes (attributes);
	controlelements::setWords (attributes, "style", style, UIViewWords::progressBarStyle);
}

//------------------------------------------------------------------------------
void UIDragPadElement::readAttributes (CmArray* attributes)
{
	UIViewElement::readAttributes (attributes);
	style = static_cast<uint32> (parseFlags (getAttribute (attributes, "style"), UIViewWords::dragPadStyle));
	controlelements::readText (attributes, "source", source);
	controlelements::readText (attributes, "target", target);
	controlelements::readText (attributes, "color", color);
	// margins changes only if the text starts with four numbers; "*" is accepted for a number and
	// becomes 2147483647. The result is ignored, so a malformed text just keeps the old margins.
	getAttributeRect (attributes, "margins", margins);
}

void UIDragPadElement::writeAttributes (CmArray* attributes)
{
	UIViewElement::writeAttributes (attributes);
	controlelements::setWords (attributes, "style", style, UIViewWords::dragPadStyle);
	setAttribute (attributes, "source", source.text8 ());
	setAttribute (attributes, "target", target.text8 ());
	setAttribute (attributes, "color", color.text8 ());
	// Written as plain numbers: a side read from "*" goes out as 2147483647, which reads back to
	// the same value.
	setAttributeRect (attributes, "margins", margins);
}
