/*
 * Moves the attributes shared by views between XML attribute lists, binary streams and plain
 * fields, and turns textual size expressions into numbers. Reading stores either a numeric
 * rectangle or an expression; resolving later evaluates the expression into the same four fields
 * and clears it. The stream form is purely positional, so loading and saving must keep the same
 * order. The control element adds a reference-counted copy of its whole attribute list, from which
 * its accessors parse styles and other values on demand.
 */
#include "gui/skin/uiviewelement.h"

#include "base/fstream.h"
#include "base/xmlreader.h"
#include "collect/cmarray.h"
#include "gui/draw/ugeometry.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uisizeexpression.h"
#include "gui/skin/uiviewwords.h"

#include <cstdio>
#include <cstring>

// The null entry ends the table. Left and right together give 0x100 | 0x400 = 0x500; the word
// "all" is not listed here, so reading and writing handle it separately.
const UIStyleWord UIViewElement::attachmentWords[] = {
	uiStyleWord ("left", kAttachLeft),   uiStyleWord ("top", kAttachTop), uiStyleWord ("right", kAttachRight),
	uiStyleWord ("bottom", kAttachBottom), {nullptr, 0, 0}};

namespace {

void assignTranslated (String& target, const char8* text)
{
	// A null translation becomes the empty text, so the target never keeps its earlier value.
	const char16* translated = UIDescription::translate (text);
	target.assign (translated ? translated : u"");
}

bool saveText (FStream& stream, const String& text)
{
	return UIDescriptionElement::writeString (stream, text);
}

} // namespace

// --- The common block

void UIViewElement::readAttributes (CmArray* attributes)
{
	// The work sits in a non-virtual helper so that UIControlElement can run the same step and
	// then add its own.
	readCommonBlock (attributes);
}

void UIViewElement::writeAttributes (CmArray* attributes)
{
	writeCommonBlock (attributes);
}

// The position is the index into uiEvents, so a reordering here moves texts to other events.
const char8* const UIViewElement::uiEventAttributes[kUIEventTextCount] = {
    "onMouseover", "onMouseout", "onMousedown", "onMouseup", "onSwitchon", "onSwitchoff"};

void UIViewElement::readCommonBlock (CmArray* attributes)
{
	UIDescriptionElement::readAttributes (attributes);

	UPoint position;
	int32 w = 0, h = 0;
	URect rect;
	// Numbers are tried first, then edges, and what remains is kept as an expression for
	// resolveSize. Edges 10, 20, 110, 70 become left 10, top 20, width 100, height 50. Both
	// numeric branches clear the expression, since a leftover one would overwrite these numbers on
	// resolving.
	if (getAttributeSize (attributes, "size", position, w, h))
	{
		left = position.point.x;
		top = position.point.y;
		width = w;
		height = h;
		sizeExpression.assign ("");
	}
	else if (getAttributeRect (attributes, "rect", rect))
	{
		left = rect.rect.left;
		top = rect.rect.top;
		width = rect.rect.right - rect.rect.left;
		height = rect.rect.bottom - rect.rect.top;
		sizeExpression.assign ("");
	}
	else
		sizeExpression.assign (getAttribute (attributes, "size"));

	// "all" must be the entire attribute text to match. Without the attribute the earlier
	// attachment stays.
	if (const char8* attach = getAttribute (attributes, "attach"))
		attachment = std::strcmp (attach, "all") == 0 ? kAttachAll
		                                                : static_cast<uint32> (parseFlags (attach, attachmentWords));

	const char8* titleText = getAttribute (attributes, "title");
	const char8* titleNT = getAttribute (attributes, "titleNT");
	// Cleared first, so an element with neither attribute ends with an empty title. "title" wins
	// over "titleNT" when both are present.
	title.assign ("");
	if (titleText)
		assignTranslated (title, titleText);
	else if (titleNT)
		title.assign (titleNT);

	assignTranslated (tooltip, getAttribute (attributes, "tip"));
	tooltipID.assign (getAttribute (attributes, "tipexID"));
	command.assign (getAttribute (attributes, "command"));
	cursor.assign (getAttribute (attributes, "cursor"));

	// "none" contains "no" and so takes no focus.
	const char8* focus = getAttribute (attributes, "focus");
	// "noRemote" also contains "no", so it has to be tested before the shorter word.
	if (focus && std::strstr (focus, "noRemote"))
	{
		noRemoteFocus = 1;
		noFocus = 0;
	}
	else if (focus && std::strstr (focus, "no"))
	{
		noFocus = 1;
		noRemoteFocus = 0;
	}
	else
		noFocus = 0;

	if (titleNT)
		titleTranslated = 0;

	for (int32 kind = 0; kind < kUIEventTextCount; kind++)
		uiEvents[kind].assign (getAttribute (attributes, uiEventAttributes[kind]));
}

void UIViewElement::writeCommonBlock (CmArray* attributes)
{
	UIDescriptionElement::writeAttributes (attributes);

	// One non-zero value is enough to write all four numbers.
	if (left || top || width || height)
		setAttributeSize (attributes, "size", UPoint (left, top), width, height);
	else
		setAttribute (attributes, "size", "");

	String words;
	if (attachment == kAttachAll)
		words.assign ("all");
	else
		formatFlags (words, attachment, attachmentWords);
	setAttribute (attributes, "attach", words.text8 ());

	// A title is written as it reads now, translated or not; "titleNT" is never written.
	setAttribute (attributes, "title", title.text8 ());
	setAttribute (attributes, "tip", tooltip.text8 ());
	if (!tooltipID.isEmpty ())
		setAttribute (attributes, "tipexID", tooltipID.text8 ());
	setAttribute (attributes, "command", command.text8 ());
	setAttribute (attributes, "cursor", cursor.text8 ());
	// noFocus takes precedence; with neither flag set, no "focus" is written by this block.
	if (noFocus)
		setAttribute (attributes, "focus", "no");
	else if (noRemoteFocus == 1)
		setAttribute (attributes, "focus", "noRemote");
}

bool UIViewElement::load (FStream& stream)
{
	return loadCommonBlock (stream);
}

bool UIViewElement::save (FStream& stream)
{
	return saveCommonBlock (stream);
}

bool UIViewElement::loadCommonBlock (FStream& stream)
{
	if (!UIDescriptionElement::load (stream))
		return false;
	// The numbers are not checked; the texts after them are.
	stream.readInt32 (left);
	stream.readInt32 (top);
	stream.readInt32 (width);
	stream.readInt32 (height);
	stream.readUInt32 (attachment);
	// Reading stops at the first text that fails, leaving the later ones as they were, while the
	// numbers have already been replaced.
	return readString (stream, title) && readString (stream, tooltip) && readString (stream, cursor)
	       && readString (stream, command);
}

bool UIViewElement::saveCommonBlock (FStream& stream)
{
	if (!UIDescriptionElement::save (stream))
		return false;
	// The order must match loadCommonBlock exactly, because nothing in the stream marks which
	// field comes next.
	stream.writeInt32 (left);
	stream.writeInt32 (top);
	stream.writeInt32 (width);
	stream.writeInt32 (height);
	stream.writeUInt32 (attachment);
	return saveText (stream, title) && saveText (stream, tooltip) && saveText (stream, cursor)
	       && saveText (stream, command);
}

// --- Resolving and geometry

bool UIViewElement::resolve ()
{
	// The result is dropped on purpose of order only: the own size is settled before the children,
	// and an expression that stays unevaluated does not stop them.
	resolveSize (0);
	return UIDescriptionElement::resolve ();
}

UIDescriptionElement* UIViewElement::getTemplate ()
{
	if (getCode () == kTemplateCode)
		return this;
	return findAncestorOfKind (kTemplateCode);
}

bool UIViewElement::resolveSize (int32 depth)
{
	if (sizeExpression.isEmpty ())
		return true;
	// Depth 10 is still evaluated and 11 is refused. The depth is handed on to the evaluator,
	// which bounds sizes that depend on one another.
	if (depth > kMaxResolveDepth)
		return false;
	URect rect;
	if (evaluateSizeExpression (this, sizeExpression.text8 (), rect, depth))
	{
		setSizeRect (rect);
		// With the expression gone, later calls return at once and keep the stored numbers. After
		// a failed evaluation it stays, so a later call tries again, and a non-empty expression is
		// the sign of that failure.
		sizeExpression.assign ("");
	}
	return true;
}

void UIViewElement::getSizeRect (URect& rect) const
{
	// Edges wrap in 32 bits, as the size expressions compute them.
	rect.rect = Rect (left, top, static_cast<int32> (static_cast<uint32> (left) + static_cast<uint32> (width)),
	                  static_cast<int32> (static_cast<uint32> (top) + static_cast<uint32> (height)));
}

// Inverse of getSizeRect, with unsigned subtraction because signed overflow is undefined. Left
// 2147483640 and width 16 give a right edge of -2147483640, and subtracting here returns 16.
void UIViewElement::setSizeRect (const URect& rect)
{
	left = rect.rect.left;
	top = rect.rect.top;
	width = static_cast<int32> (static_cast<uint32> (rect.rect.right) - static_cast<uint32> (rect.rect.left));
	height = static_cast<int32> (static_cast<uint32> (rect.rect.bottom) - static_cast<uint32> (rect.rect.top));
}

// The match is exact and case-sensitive. A result of 0 may be a real edge or an unknown or null
// word; callers cannot tell them apart.
int32 UIViewElement::getEdge (const char8* word) const
{
	if (!word)
		return 0;
	if (std::strcmp (word, "left") == 0)
		return left;
	if (std::strcmp (word, "top") == 0)
		return top;
	if (std::strcmp (word, "right") == 0)
		return left + width;
	if (std::strcmp (word, "bottom") == 0)
		return top + height;
	if (std::strcmp (word, "width") == 0)
		return width;
	if (std::strcmp (word, "height") == 0)
		return height;
	return 0;
}

void UIViewElement::appendTitle (const char8* text)
{
	// The text is added as given, without translation.
	title.append (text);
}

// --- The control element

UIControlElement::~UIControlElement ()
{
	if (attributeList)
		attributeList->release ();
}

void UIControlElement::readAttributes (CmArray* attributes)
{
	readCommonBlock (attributes);
	// The old list is released before the copy is made, so the argument must not be this element's
	// own kept list.
	if (attributeList)
		attributeList->release ();
	attributeList = copyAttributeList (attributes);
}

void UIControlElement::writeAttributes (CmArray* attributes)
{
	// The kept attributes go first so that the current common fields replace the values once read,
	// such as a title changed since.
	copyAttributes (attributes, attributeList);
	writeCommonBlock (attributes);
	if (!UIDescriptionElement::getAttribute (attributes, "class"))
		setAttribute (attributes, "class", "");
}

bool UIControlElement::isValid ()
{
	// Presence is enough: an empty "class" is valid here, although getClassName answers false for
	// it.
	return UIDescriptionElement::getAttribute (attributeList, "class") != nullptr;
}

bool UIControlElement::load (FStream& stream)
{
	if (!loadCommonBlock (stream))
		return false;
	// Created before the old list is released, so a failure here leaves the old one in place. If
	// reading the entries fails later, the element already holds the new list.
	CmArray* list = newAttributeList ();
	if (!list)
		return false;
	if (attributeList)
		attributeList->release ();
	attributeList = list;
	return readAttributeList (attributeList, stream);
}

bool UIControlElement::save (FStream& stream)
{
	return saveCommonBlock (stream) && writeAttributeList (attributeList, stream);
}

const char8* UIControlElement::getAttribute (const char8* name)
{
	const char8* text = UIDescriptionElement::getAttribute (attributeList, name);
	// Never null, which lets the style accessors dereference the result without a check.
	return text ? text : "";
}

bool UIControlElement::getAttribute (const char8* name, String& out)
{
	// The output is overwritten even when the answer is false, unlike in getIntAttribute.
	out.assign (getAttribute (name));
	return !out.isEmpty ();
}

bool UIControlElement::getKeptAttribute (const char8* name, String& out)
{
	return getAttribute (name, out);
}

bool UIControlElement::getIntAttribute (const char8* name, int32& out)
{
	return readAttributeInt (attributeList, name, out);
}

bool UIControlElement::getClassName (String& out)
{
	return getAttribute ("class", out);
}

bool UIControlElement::getJustification (int32& out)
{
	const char8* text = getAttribute ("just");
	// The output is left untouched here, whereas the style accessors set it to 0.
	if (!*text)
		return false;
	out = static_cast<int32> (parseAlignment (text, 0));
	return true;
}

// Combines flag words, while getStyleValue picks a single choice. True only says that "style" has
// text, not that the table knows its words.
bool UIControlElement::getStyle (const UIStyleWord* table, int32& out)
{
	const char8* text = getAttribute ("style");
	out = *text ? static_cast<int32> (parseFlags (text, table)) : 0;
	return *text != 0;
}

bool UIControlElement::getStyleValue (const UIStyleWord* table, int32& out)
{
	const char8* text = getAttribute ("style");
	out = *text ? static_cast<int32> (parseChoice (text, table)) : 0;
	return *text != 0;
}

bool UIControlElement::getTextStyle (int32& out)
{
	return getStyle (UIViewWords::textStyle, out);
}

bool UIControlElement::getEditStyle (int32& out)
{
	const char8* text = getAttribute ("style");
	// The same text is parsed against both tables and the bits are merged, so the two tables need
	// to agree on their bit values.
	out = *text ? static_cast<int32> (parseFlags (text, UIViewWords::textStyle)
	                                  | parseFlags (text, UIViewWords::editStyle))
	            : 0;
	return *text != 0;
}

bool UIControlElement::getSwitchStyle (int32& out)
{
	const char8* text = getAttribute ("style");
	// One choice gives the kind and the flags are merged over it: kind 1 with a flag of 0x100
	// gives 0x101. A missing style gives 0, not the 1 that UISwitchElement starts with.
	out = *text ? static_cast<int32> (parseChoice (text, UIViewWords::switchKind)
	                                  | parseFlags (text, UIViewWords::switchStyle))
	            : 0;
	return *text != 0;
}

bool UIControlElement::isDefault ()
{
	// The word as the button style table has it.
	return parseFlags (getAttribute ("style"), UIViewWords::buttonStyle) != 0;
}
