// The document, resource and definition kinds, and the frame, "for" and
// "mutable" kinds of the layout logic.

#include "base/fstream.h"
#include "base/xmlreader.h"
#include "collect/cmarray.h"
#include "gui/draw/ufont.h"
#include "gui/draw/uscheme.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uielementkinds.h"
#include "gui/skin/uiviewelement.h"
#include "gui/skin/uiviewwords.h"
#include "storage/fpath.h"

#include <cstdio>
#include <cstring>

namespace {

using E = UIDescriptionElement;

// Shared start of the kinds that have both a name and a data attribute. Both fields are assigned
// on each read, so a caller that wants another source for one of them, such as UIColumnElement for
// its bitmap, must assign it after this call.
void readNameAndData (E* element, CmArray* attributes, String& name, String& data)
{
	(void)element;
	name.assign (E::getAttribute (attributes, "name"));
	data.assign (E::getAttribute (attributes, "data"));
}

// Counterpart of readNameAndData; it uses the same two attribute names.
void writeNameAndData (CmArray* attributes, const String& name, const String& data)
{
	E::setAttribute (attributes, "name", name.text8 ());
	E::setAttribute (attributes, "data", data.text8 ());
}

// UTF-8 text with every "/" turned into the platform's separator.
void readPath (CmArray* attributes, const char8* name, String& path)
{
	// A missing attribute gives an empty path, so no path from an earlier read remains.
	const char8* text = E::getAttribute (attributes, name);
	path.assign (text ? text : "");
	// One byte is replaced by one byte, so the length and the index stay valid during the loop.
	// With a backslash as separator "img/a.png" becomes "img\a.png"; otherwise the slash is
	// replaced by itself. Going through bytes does no harm to UTF-8, where the bytes of a
	// multi-byte character are never equal to "/".
	for (int32 i = 0; i < path.length (); i++)
		if (path.text8 ()[i] == '/')
			path.replace (static_cast<uint32> (i), 1, static_cast<char8> (FPath::kSeparator) == '\\' ? "\\" : "/");
}

// For values made of independent bits, each of which can have its own word.
void setWords (CmArray* attributes, const char8* name, uint64 value, const UIStyleWord* table)
{
	String text;
	E::formatFlags (text, value, table);
	E::setAttribute (attributes, name, text.text8 ());
}

// For values that are one of several alternatives; setWords would take the number apart into bits.
void setChoice (CmArray* attributes, const char8* name, uint64 value, const UIStyleWord* table)
{
	String text;
	E::formatChoice (text, value, table);
	E::setAttribute (attributes, name, text.text8 ());
}

// The colour group: the flag words, then "|" and the enumerated words.
const UIStyleWord kGroupFlags[] = {
	uiStyleWord ("hue", 0x1),    uiStyleWord ("sat", 0x2),     uiStyleWord ("lum", 0x4),
	uiStyleWord ("sat25", 0x8),  uiStyleWord ("lum25", 0x10),  uiStyleWord ("sat50", 0x20),
	uiStyleWord ("lum50", 0x40), uiStyleWord ("sat75", 0x80),  uiStyleWord ("lum75", 0x100),
	{nullptr, 0, 0}};
// The kinds start at 0x10000, above the nine flags, so that a single number can hold both and
// writeGroup can part them with a mask. A new flag must stay below 0x10000.
const UIStyleWord kGroupKinds[] = {uiStyleWord ("chassis", 0x10000), uiStyleWord ("display", 0x20000), {nullptr, 0, 0}};

// Both tables are matched against the same text: "hue|lum|display" gives 0x1, 0x4 and 0x20000,
// together 0x20005.
uint32 readGroup (CmArray* attributes)
{
	const char8* text = E::getAttribute (attributes, "group");
	return static_cast<uint32> (E::parseFlags (text, kGroupFlags) | E::parseChoice (text, kGroupKinds));
}

void writeGroup (CmArray* attributes, uint32 group)
{
	String text, kinds;
	// The low half is looked up among the flags and the high half among the kinds: 0x20005 gives
	// "hue|lum" and "display".
	E::formatFlags (text, group & 0xFFFF, kGroupFlags);
	E::formatFlags (kinds, group & 0xFFFF0000, kGroupKinds);
	// The "|" is needed only if both halves produced words; a group of 0x20000 is written as plain
	// "display".
	if (!text.isEmpty () && !kinds.isEmpty ())
		text.append ("|");
	text.append (kinds.text8 ());
	E::setAttribute (attributes, "group", text.text8 ());
}

// Reads two numbers separated by a comma. On a missing or malformed attribute it returns false and
// leaves a and b alone, so callers that ignore the result keep their previous values.
bool readTwo (CmArray* attributes, const char8* name, int32& a, int32& b)
{
	const char8* text = E::getAttribute (attributes, name);
	int32 x, y;
	// sscanf stops after the second number, so text behind it is not looked at: "3,4,5" gives 3
	// and 4.
	if (!text || std::sscanf (text, "%d,%d", &x, &y) != 2)
		return false;
	a = x;
	b = y;
	return true;
}

void writeTwo (CmArray* attributes, const char8* name, int32 a, int32 b)
{
	// Two int32 values of at most 11 characters, a comma and the terminator need 24 bytes.
	char8 text[32];
	std::snprintf (text, sizeof (text), "%d,%d", a, b);
	E::setAttribute (attributes, name, text);
}

// Like readTwo with four numbers: v is filled completely or not at all. What the numbers mean,
// edges or sizes, is up to the caller.
bool readFour (CmArray* attributes, const char8* name, int32 v[4])
{
	const char8* text = E::getAttribute (attributes, name);
	int32 a, b, c, d;
	if (!text || std::sscanf (text, "%d,%d,%d,%d", &a, &b, &c, &d) != 4)
		return false;
	v[0] = a;
	v[1] = b;
	v[2] = c;
	v[3] = d;
	return true;
}

void writeFour (CmArray* attributes, const char8* name, int32 a, int32 b, int32 c, int32 d)
{
	// Four numbers of up to 11 characters, three commas and the terminator make 48 bytes at most.
	char8 text[64];
	std::snprintf (text, sizeof (text), "%d,%d,%d,%d", a, b, c, d);
	E::setAttribute (attributes, name, text);
}

void readTitle (CmArray* attributes, String& title)
{
	// Cleared first, so that an element without either attribute ends up with an empty title and
	// not the one from an earlier read.
	title.assign ("");
	// "title" passes through the translation, "titleNT" is taken literally. If both are present,
	// "title" wins.
	if (const char8* text = E::getAttribute (attributes, "title"))
		title.assign (UIDescription::translate (text));
	else if (const char8* text = E::getAttribute (attributes, "titleNT"))
		title.assign (text);
}

void writeTitle (CmArray* attributes, String& title)
{
	// Works on a copy, because makeNarrow changes the string it is called on and the element's own
	// title must stay as it is.
	String narrow (title);
	narrow.makeNarrow ();
	E::setAttribute (attributes, "title", narrow.text8 ());
}

} // namespace

//------------------------------------------------------------------------------
void UICommentElement::readAttributes (CmArray* attributes)
{
	// The comment text itself is stored as the element's name.
	name.assign (getAttribute (attributes, "comment"));
}

void UICommentElement::writeAttributes (CmArray* attributes)
{
	setAttribute (attributes, "comment", name.text8 ());
}

//------------------------------------------------------------------------------
void UIInfoElement::readAttributes (CmArray* attributes)
{
	// An info element adds a value, kept as text, to the common name and data.
	readNameAndData (this, attributes, name, data);
	value.assign (getAttribute (attributes, "value"));
}

void UIInfoElement::writeAttributes (CmArray* attributes)
{
	writeNameAndData (attributes, name, data);
	setAttribute (attributes, "value", value.text8 ());
}

bool UIInfoElement::load (FStream& stream)
{
	// The base class reads its part first and the value follows; save keeps the same order.
	return UIDescriptionElement::load (stream) && readString (stream, value);
}

bool UIInfoElement::save (FStream& stream)
{
	return UIDescriptionElement::save (stream) && writeString (stream, value);
}

//------------------------------------------------------------------------------
void UIIncludeElement::readAttributes (CmArray* attributes)
{
	// The file path takes the place of the name, with its slashes already turned into the
	// platform's separator.
	readPath (attributes, "file", name);
	// The condition is only stored as text here; nothing is evaluated while reading.
	condition.assign (getAttribute (attributes, "condition"));
}

void UIIncludeElement::writeAttributes (CmArray* attributes)
{
	setAttribute (attributes, "file", name.text8 ());
	setAttribute (attributes, "condition", condition.text8 ());
}

//------------------------------------------------------------------------------
void UIResElement::readAttributes (CmArray* attributes)
{
	// Base of the kinds that refer to a file: bitmaps, cursors and presets start with this read
	// and then add their own attributes.
	readNameAndData (this, attributes, name, data);
	readPath (attributes, "path", path);
}

void UIResElement::writeAttributes (CmArray* attributes)
{
	writeNameAndData (attributes, name, data);
	setAttribute (attributes, "path", path.text8 ());
}

bool UIResElement::load (FStream& stream)
{
	// The path follows the base part. Derived kinds call this first and append their fields, so a
	// change to this record shifts theirs as well.
	return UIDescriptionElement::load (stream) && readString (stream, path);
}

bool UIResElement::save (FStream& stream)
{
	// Must write exactly what load reads, since the records of bitmaps and presets begin with it.
	return UIDescriptionElement::save (stream) && writeString (stream, path);
}

//------------------------------------------------------------------------------
void UIBitmapElement::readAttributes (CmArray* attributes)
{
	UIResElement::readAttributes (attributes);
	mask.assign (getAttribute (attributes, "mask"));
	colorize.assign (getAttribute (attributes, "colorize"));
	// -1 means that no alpha was given, which keeps it apart from a real 0. writeAttributes tests
	// for the same value.
	alpha = static_cast<int16> (getAttributeInt (attributes, "alpha", -1));
	group = readGroup (attributes);
	// The image made from the old attributes is stale.
	setImage (nullptr);
}

void UIBitmapElement::writeAttributes (CmArray* attributes)
{
	UIResElement::writeAttributes (attributes);
	setAttribute (attributes, "mask", mask.text8 ());
	setAttribute (attributes, "colorize", colorize.text8 ());
	char8 text[16] = "";
	// Without an alpha the attribute is written empty. Otherwise it is hexadecimal with at least
	// two digits: 5 becomes "#05" and 128 becomes "#80". The cast through uint16 keeps the sign of
	// a negative int16 from spreading, so at most four digits appear.
	if (alpha != -1)
		std::snprintf (text, sizeof (text), "#%02X", static_cast<uint32> (static_cast<uint16> (alpha)));
	setAttribute (attributes, "alpha", text);
	writeGroup (attributes, group);
}

bool UIBitmapElement::load (FStream& stream)
{
	uint32 tag = 0;
	return UIResElement::load (stream) && stream.readInt16 (alpha) && stream.readUInt32 (tag) && tag != kImageTag;
}

bool UIBitmapElement::save (FStream& stream)
{
	return UIResElement::save (stream) && stream.writeInt16 (alpha) && stream.writeUInt32 (hasImage ? kImageTag : 0);
}

//------------------------------------------------------------------------------
const UIStyleWord UIFilmstripElement::alignWords[] = {
	uiStyleWord ("vertical", 0x0), uiStyleWord ("horizontal", 0x1), {nullptr, 0, 0}};

// Adds the frame data to a bitmap. The numbers are replaced on each read, with a fallback for each
// missing one, so reading again does not mix old and new values.
void UIFilmstripElement::readAttributes (CmArray* attributes)
{
	UIBitmapElement::readAttributes (attributes);
	frameCount = getAttributeInt (attributes, "framecount", 0);
	defaultFrame = getAttributeInt (attributes, "defaultframe", 0);
	// The alignment is a choice between two values, 0 and 1, and not a set of bits, because
	// "vertical" is 0 and could not be recognised as a bit.
	frameAlign = static_cast<int32> (parseChoice (getAttribute (attributes, "framealign"), alignWords));
	interval = getAttributeInt (attributes, "interval", 100);
	// An interval of 0 or less is replaced by the same 100 that stands in for a missing attribute,
	// so after this read the interval is at least 1.
	if (interval < 1)
		interval = 100;
}

void UIFilmstripElement::writeAttributes (CmArray* attributes)
{
	UIBitmapElement::writeAttributes (attributes);
	setAttributeInt (attributes, "framecount", frameCount);
	setAttributeInt (attributes, "defaultframe", defaultFrame);
	// setChoice is needed for the same reason: as a flag list, the value 0 has no bit from which
	// to name "vertical".
	setChoice (attributes, "framealign", static_cast<uint64> (frameAlign), alignWords);
	setAttributeInt (attributes, "interval", interval);
}

// The bitmap's record comes first, then four numbers in the order in which save writes them.
bool UIFilmstripElement::load (FStream& stream)
{
	return UIBitmapElement::load (stream) && stream.readInt32 (frameCount) && stream.readInt32 (defaultFrame)
	       && stream.readInt32 (frameAlign) && stream.readInt32 (interval);
}

bool UIFilmstripElement::save (FStream& stream)
{
	return UIBitmapElement::save (stream) && stream.writeInt32 (frameCount) && stream.writeInt32 (defaultFrame)
	       && stream.writeInt32 (frameAlign) && stream.writeInt32 (interval);
}

//------------------------------------------------------------------------------
const UIStyleWord UIDBitmapElement::styleWords[] = {
	uiStyleWord ("hrepeat", 0x1), uiStyleWord ("vrepeat", 0x2), {nullptr, 0, 0}};

void UIDBitmapElement::readAttributes (CmArray* attributes)
{
	UIBitmapElement::readAttributes (attributes);
	// Both words may be given together: "hrepeat|vrepeat" is 0x3. Without the attribute the style
	// stays as it was.
	if (const char8* text = getAttribute (attributes, "style"))
		style = static_cast<uint32> (parseFlags (text, styleWords));
	int32 v[4];
	// The attribute gives left, top, width and height, but the field stores edges: "10,10,20,20"
	// becomes a rectangle from 10,10 to 30,30. If the four numbers cannot be read, the old
	// rectangle remains.
	if (readFour (attributes, "center", v))
		center = Rect (v[0], v[1], v[0] + v[2], v[1] + v[3]);
}

void UIDBitmapElement::writeAttributes (CmArray* attributes)
{
	UIBitmapElement::writeAttributes (attributes);
	setWords (attributes, "style", style, styleWords);
	// Turns the edges back into width and height, so 10 to 30 is written as 20, the form that
	// readAttributes expects.
	writeFour (attributes, "center", center.left, center.top, center.right - center.left, center.bottom - center.top);
}

bool UIDBitmapElement::load (FStream& stream)
{
	// The stream holds the rectangle's edges directly, with no conversion to width and height as
	// in the attribute.
	return UIBitmapElement::load (stream) && stream.readUInt32 (style) && stream.readInt32 (center.left)
	       && stream.readInt32 (center.top) && stream.readInt32 (center.right) && stream.readInt32 (center.bottom);
}

bool UIDBitmapElement::save (FStream& stream)
{
	return UIBitmapElement::save (stream) && stream.writeUInt32 (style) && stream.writeInt32 (center.left)
	       && stream.writeInt32 (center.top) && stream.writeInt32 (center.right) && stream.writeInt32 (center.bottom);
}

//------------------------------------------------------------------------------
void UISectionElement::readAttributes (CmArray* attributes)
{
	// The part of the image may be given in two ways. "rect" holds the four edges; "size" holds
	// left, top, width and height. So "rect" with "5,5,15,25" and "size" with "5,5,10,20" describe
	// the same area.
	UIBitmapElement::readAttributes (attributes);
	int32 v[4];
	// "rect" has priority, and "size" is tried only if "rect" is missing or malformed. If neither
	// can be read, the rectangle is left unchanged.
	if (readFour (attributes, "rect", v))
		rect = Rect (v[0], v[1], v[2], v[3]);
	else if (readFour (attributes, "size", v))
		rect = Rect (v[0], v[1], v[0] + v[2], v[1] + v[3]);
}

void UISectionElement::writeAttributes (CmArray* attributes)
{
	UIBitmapElement::writeAttributes (attributes);
	// The edges are always written as "rect", so an area that was read from "size" comes out in
	// the other form with the same meaning.
	writeFour (attributes, "rect", rect.left, rect.top, rect.right, rect.bottom);
}

bool UISectionElement::load (FStream& stream)
{
	// The four edges follow the bitmap's record in the order left, top, right, bottom.
	return UIBitmapElement::load (stream) && stream.readInt32 (rect.left) && stream.readInt32 (rect.top)
	       && stream.readInt32 (rect.right) && stream.readInt32 (rect.bottom);
}

bool UISectionElement::save (FStream& stream)
{
	return UIBitmapElement::save (stream) && stream.writeInt32 (rect.left) && stream.writeInt32 (rect.top)
	       && stream.writeInt32 (rect.right) && stream.writeInt32 (rect.bottom);
}

//------------------------------------------------------------------------------
void UICursorElement::readAttributes (CmArray* attributes)
{
	UIResElement::readAttributes (attributes);
	// The result is not needed: when the attribute is missing or malformed, readTwo leaves both
	// coordinates as they were.
	readTwo (attributes, "hotspot", hotspotX, hotspotY);
}

void UICursorElement::writeAttributes (CmArray* attributes)
{
	UIResElement::writeAttributes (attributes);
	writeTwo (attributes, "hotspot", hotspotX, hotspotY);
}

//------------------------------------------------------------------------------
namespace {
// The table takes its bit from the class constant, so the word and the code that tests kTemporary
// cannot drift apart.
const UIStyleWord kPresetFlags[] = {uiStyleWord ("temporary", UIPresetElement::kTemporary), {nullptr, 0, 0}};
}

void UIPresetElement::readAttributes (CmArray* attributes)
{
	UIResElement::readAttributes (attributes);
	// The flags are replaced on each read.
	flags = static_cast<uint32> (parseFlags (getAttribute (attributes, "flags"), kPresetFlags));
}

void UIPresetElement::writeAttributes (CmArray* attributes)
{
	UIResElement::writeAttributes (attributes);
	setWords (attributes, "flags", flags, kPresetFlags);
}

bool UIPresetElement::load (FStream& stream)
{
	// The flags come after the name, data and path that the base classes read.
	return UIResElement::load (stream) && stream.readUInt32 (flags);
}

bool UIPresetElement::save (FStream& stream)
{
	return UIResElement::save (stream) && stream.writeUInt32 (flags);
}

//------------------------------------------------------------------------------
void UIColorElement::readAttributes (CmArray* attributes)
{
	readNameAndData (this, attributes, name, data);
	// The colour changes only if "value" is present, whereas the group below is replaced on each
	// read.
	if (const char8* text = getAttribute (attributes, "value"))
		parseColor (text, color);
	group = readGroup (attributes);
}

void UIColorElement::writeAttributes (CmArray* attributes)
{
	writeNameAndData (attributes, name, data);
	String text;
	// The colour is formatted back to text under the same "value" attribute that parseColor reads
	// from.
	formatColor (text, color);
	setAttribute (attributes, "value", text.text8 ());
	writeGroup (attributes, group);
}

bool UIColorElement::load (FStream& stream)
{
	// The components are read into locals, so color is not touched unless all three arrive.
	uint16 r = 0, g = 0, b = 0;
	if (!UIDescriptionElement::load (stream) || !stream.readUInt16 (r) || !stream.readUInt16 (g)
	    || !stream.readUInt16 (b))
		return false;
	// The stream has no fourth component, so it is set to its largest value, 0xFFFF, whatever the
	// colour had when it was saved.
	color.set (r, g, b, 0xFFFF);
	return true;
}

// Writes red, green and blue as 16-bit numbers. The group is not part of this record.
bool UIColorElement::save (FStream& stream)
{
	return UIDescriptionElement::save (stream) && stream.writeUInt16 (color.red) && stream.writeUInt16 (color.green)
	       && stream.writeUInt16 (color.blue);
}

//------------------------------------------------------------------------------
void UISizeElement::readAttributes (CmArray* attributes)
{
	readNameAndData (this, attributes, name, data);
	// A number given in the attribute wins, and the scheme is then not consulted.
	if (readAttributeInt (attributes, "value", value))
		return;
	// A metric's name without a value takes the scheme's current metric.
	int32 index = UScheme::getMetricIndex (name.text8 ());
	// Both tests are needed: the name may not be that of a metric, which gives a negative index,
	// and there may be no main scheme. In either case value keeps what it had.
	UScheme* scheme = UScheme::getMainScheme ();
	if (index >= 0 && scheme)
		value = scheme->getMetric (index);
}

void UISizeElement::writeAttributes (CmArray* attributes)
{
	writeNameAndData (attributes, name, data);
	// The number is written even if it came from the scheme, so the next read finds an explicit
	// value and no longer follows the metric.
	setAttributeInt (attributes, "value", value);
}

bool UISizeElement::load (FStream& stream)
{
	return UIDescriptionElement::load (stream) && stream.readInt32 (value);
}

bool UISizeElement::save (FStream& stream)
{
	return UIDescriptionElement::save (stream) && stream.writeInt32 (value);
}

//------------------------------------------------------------------------------
void UIDefineElement::readAttributes (CmArray* attributes)
{
	readNameAndData (this, attributes, name, data);
	// A missing value means 0 here; there is no lookup by name as in UISizeElement.
	value = getAttributeInt (attributes, "value", 0);
}

void UIDefineElement::writeAttributes (CmArray* attributes)
{
	writeNameAndData (attributes, name, data);
	setAttributeInt (attributes, "value", value);
}

// Same record layout as a size element: the base part, then one number.
bool UIDefineElement::load (FStream& stream)
{
	return UIDescriptionElement::load (stream) && stream.readInt32 (value);
}

bool UIDefineElement::save (FStream& stream)
{
	return UIDescriptionElement::save (stream) && stream.writeInt32 (value);
}

//------------------------------------------------------------------------------
void UIWindowComposerElement::readAttributes (CmArray* attributes)
{
	readNameAndData (this, attributes, name, data);
	// The storage identifier is optional, and writeAttributes leaves it out when it is empty.
	storageID.assign (getAttribute (attributes, "storage-id"));
}

void UIWindowComposerElement::writeAttributes (CmArray* attributes)
{
	writeNameAndData (attributes, name, data);
	if (!storageID.isEmpty ())
		setAttribute (attributes, "storage-id", storageID.text8 ());
}

//------------------------------------------------------------------------------
void UITagItemElement::readAttributes (CmArray* attributes)
{
	readNameAndData (this, attributes, name, data);
	// An item without a name takes that of its template. readNameAndData must have run before,
	// since the test looks at what it stored.
	if (name.isEmpty ())
		name.assign (getAttribute (attributes, "template"));
	readTitle (attributes, title);
}

void UITagItemElement::writeAttributes (CmArray* attributes)
{
	// A name taken over from "template" is written as "name", which the next read prefers.
	writeNameAndData (attributes, name, data);
	writeTitle (attributes, title);
}

//------------------------------------------------------------------------------
const UIStyleWord UIValueDefineElement::typeWords[] = {
	uiStyleWord ("bool", 0x65), uiStyleWord ("int", 0x66), uiStyleWord ("scroll", 0x67), {nullptr, 0, 0}};
// Like the types above, these are plain numbers and not bits: 0xCA and 0xC9 have 0xC8 in common,
// just as 0x65 and 0x66 have 0x64. They must go through parseChoice and formatChoice, because flag
// functions could not tell them apart.
const UIStyleWord UIValueDefineElement::scopeWords[] = {
	uiStyleWord ("global", 0xCA), uiStyleWord ("local", 0xC9), {nullptr, 0, 0}};

void UIValueDefineElement::readAttributes (CmArray* attributes)
{
	readNameAndData (this, attributes, name, data);
	// Type and scope each take one word from their table.
	type = static_cast<uint32> (parseChoice (getAttribute (attributes, "type"), typeWords));
	scope = static_cast<uint32> (parseChoice (getAttribute (attributes, "scope"), scopeWords));
	// The limits, the setting and the default are 0 when missing. Nothing here checks that minimum
	// is below maximum or that the default lies between them.
	minimum = getAttributeInt (attributes, "min", 0);
	maximum = getAttributeInt (attributes, "max", 0);
	setting = getAttributeInt (attributes, "setting", 0);
	defaultValue = getAttributeInt (attributes, "default", 0);
	lookup.assign (getAttribute (attributes, "lookup"));
}

void UIValueDefineElement::writeAttributes (CmArray* attributes)
{
	writeNameAndData (attributes, name, data);
	// setChoice matches the readers above; setWords would misread the overlapping numbers.
	setChoice (attributes, "type", type, typeWords);
	setChoice (attributes, "scope", scope, scopeWords);
	setAttributeInt (attributes, "min", minimum);
	setAttributeInt (attributes, "max", maximum);
	setAttributeInt (attributes, "setting", setting);
	setAttributeInt (attributes, "default", defaultValue);
	setAttribute (attributes, "lookup", lookup.text8 ());
}

//------------------------------------------------------------------------------
void UIFrameElement::readAttributes (CmArray* attributes)
{
	readNameAndData (this, attributes, name, data);
	// Width and height are 0 when their attributes are missing, so nothing from an earlier read
	// stays.
	width = getAttributeInt (attributes, "width", 0);
	height = getAttributeInt (attributes, "height", 0);
	// The scheme's "margin" metric is the default of both.
	margin = getAttributeInt (attributes, "margin", 0);
	spacing = getAttributeInt (attributes, "spacing", 0);
	// "all" is a word of its own for kAttachAll and counts only if it is the whole text. Any other
	// text is taken as a list of attachment words, and without the attribute the attachment is
	// left as it was.
	if (const char8* text = getAttribute (attributes, "attach"))
		attachment = std::strcmp (text, "all") == 0 ? static_cast<uint32> (UIViewElement::kAttachAll)
		                                            : static_cast<uint32> (parseFlags (text, UIViewElement::attachmentWords));
	// The direction is the kind's own.
	style = static_cast<uint32> (parseFlags (getAttribute (attributes, "style"), UIViewWords::rowColumnStyle)) & ~0x3u;
	readTitle (attributes, title);
}

void UIFrameElement::writeAttributes (CmArray* attributes)
{
	writeNameAndData (attributes, name, data);
	setAttributeInt (attributes, "width", width);
	setAttributeInt (attributes, "height", height);
	setAttributeInt (attributes, "margin", margin);
	setAttributeInt (attributes, "spacing", spacing);
	// Tested first so that the full set is written as the single word "all", which readAttributes
	// turns back into the same constant, and not as a list of words.
	if (attachment == UIViewElement::kAttachAll)
		setAttribute (attributes, "attach", "all");
	else
		setWords (attributes, "attach", attachment, UIViewElement::attachmentWords);
	// The two lowest bits were cleared when the style was read from attributes, so it gives no
	// direction words then: 0x7 would have been kept as 0x4.
	setWords (attributes, "style", style, UIViewWords::rowColumnStyle);
	writeTitle (attributes, title);
}

bool UIFrameElement::load (FStream& stream)
{
	// The four sizes come first and the style last. Neither the attachment nor the title belongs
	// to this record.
	return UIDescriptionElement::load (stream) && stream.readInt32 (width) && stream.readInt32 (height)
	       && stream.readInt32 (margin) && stream.readInt32 (spacing) && stream.readUInt32 (style);
}

bool UIFrameElement::save (FStream& stream)
{
	return UIDescriptionElement::save (stream) && stream.writeInt32 (width) && stream.writeInt32 (height)
	       && stream.writeInt32 (margin) && stream.writeInt32 (spacing) && stream.writeUInt32 (style);
}

//------------------------------------------------------------------------------
const UIStyleWord UIForElement::styleWords[] = {
	uiStyleWord ("failskip", 0x1), uiStyleWord ("failspace", 0x2), {nullptr, 0, 0}};

void UIForElement::readAttributes (CmArray* attributes)
{
	// The loop variable's name is stored as the element's name.
	name.assign (getAttribute (attributes, "variable"));
	// Range and offset keep their previous values if they cannot be read as two numbers. The step
	// below, in contrast, falls back to 1.
	readTwo (attributes, "range", rangeFirst, rangeSecond);
	readTwo (attributes, "offset", offsetX, offsetY);
	step = getAttributeInt (attributes, "step", 1);
	condition.assign (getAttribute (attributes, "condition"));
	style = static_cast<uint32> (parseFlags (getAttribute (attributes, "style"), styleWords));
}

void UIForElement::writeAttributes (CmArray* attributes)
{
	setAttribute (attributes, "variable", name.text8 ());
	writeTwo (attributes, "range", rangeFirst, rangeSecond);
	writeTwo (attributes, "offset", offsetX, offsetY);
	setAttributeInt (attributes, "step", step);
	setAttribute (attributes, "condition", condition.text8 ());
}

//------------------------------------------------------------------------------
void UIMutableElement::readAttributes (CmArray* attributes)
{
	// The five attributes are kept as plain text; nothing is parsed or evaluated here.
	variable.assign (getAttribute (attributes, "variable"));
	setting.assign (getAttribute (attributes, "setting"));
	impose.assign (getAttribute (attributes, "impose"));
	condition.assign (getAttribute (attributes, "condition"));
	child.assign (getAttribute (attributes, "child"));
}

void UIMutableElement::writeAttributes (CmArray* attributes)
{
	// Each text is written under the name it was read from, including empty ones.
	setAttribute (attributes, "variable", variable.text8 ());
	setAttribute (attributes, "setting", setting.text8 ());
	setAttribute (attributes, "impose", impose.text8 ());
	setAttribute (attributes, "condition", condition.text8 ());
	setAttribute (attributes, "child", child.text8 ());
}

//------------------------------------------------------------------------------
UIAnimationElement::~UIAnimationElement ()
{
	// The element holds its own reference to the list, and the list may be null if nothing was
	// ever read or loaded.
	if (attributeList)
		attributeList->release ();
}

// Keeps a copy of the complete attribute list besides the fields, so that attributes this class
// has no member for survive until writeAttributes.
void UIAnimationElement::readAttributes (CmArray* attributes)
{
	readNameAndData (this, attributes, name, data);
	mode = static_cast<int16> (parseFlags (getAttribute (attributes, "mode"), animationModeWords));
	// The previous copy is given up first, otherwise a second read would leak it.
	if (attributeList)
		attributeList->release ();
	// A copy is taken because the element keeps the list beyond this call and later releases it,
	// while the list passed in belongs to the caller.
	attributeList = copyAttributeList (attributes);
}

void UIAnimationElement::writeAttributes (CmArray* attributes)
{
	writeNameAndData (attributes, name, data);
	// Puts the remembered attributes back. The mode text also comes from this list; the mode field
	// is not formatted into words here.
	if (attributeList)
		copyAttributes (attributes, attributeList);
	// Makes sure that "bitmap" and "mode" are present in the output, empty if the remembered list
	// did not have them. An existing value is left alone, so this has to follow the copying.
	for (const char8* kept : {"bitmap", "mode"})
		if (!getAttribute (attributes, kept))
			setAttribute (attributes, kept, "");
}

bool UIAnimationElement::load (FStream& stream)
{
	// The old list is replaced only after the base part and the mode were read, so a failure up to
	// here leaves it in place.
	if (!UIDescriptionElement::load (stream) || !stream.readInt16 (mode))
		return false;
	if (attributeList)
		attributeList->release ();
	// The new list is filled in place. If reading it fails, the element still owns the partly
	// filled list and releases it later.
	attributeList = newAttributeList ();
	return readAttributeList (attributeList, stream);
}

bool UIAnimationElement::save (FStream& stream)
{
	if (!UIDescriptionElement::save (stream) || !stream.writeInt16 (mode))
		return false;
	// load expects a list in this position in any case, so without one a 0 is written in its stead
	// to keep the stream in step.
	if (!attributeList)
		return stream.writeInt32 (0);
	return writeAttributeList (attributeList, stream);
}

//------------------------------------------------------------------------------
void UIBitmapFontElement::readAttributes (CmArray* attributes)
{
	readNameAndData (this, attributes, name, data);
	// Character set and widths are stored as text, without being interpreted here.
	bitmap.assign (getAttribute (attributes, "bitmap"));
	characters.assign (getAttribute (attributes, "chars"));
	characterWidths.assign (getAttribute (attributes, "charwidth"));
	// The columns default to 1 and the given width to 0. Both are cut to 16 bits, the size they
	// also have in the stream.
	columns = static_cast<int16> (getAttributeInt (attributes, "columns", 1));
	givenWidth = static_cast<int16> (getAttributeInt (attributes, "givenwidth", 0));
	fallback.assign (getAttribute (attributes, "fallback"));
}

void UIBitmapFontElement::writeAttributes (CmArray* attributes)
{
	writeNameAndData (attributes, name, data);
	setAttribute (attributes, "bitmap", bitmap.text8 ());
	setAttribute (attributes, "chars", characters.text8 ());
	setAttribute (attributes, "charwidth", characterWidths.text8 ());
	setAttributeInt (attributes, "columns", columns);
	setAttributeInt (attributes, "givenwidth", givenWidth);
	setAttribute (attributes, "fallback", fallback.text8 ());
}

bool UIBitmapFontElement::load (FStream& stream)
{
	// The order differs from that of the attributes: the two 16-bit numbers stand between the
	// characters and their widths. save must follow it exactly.
	return UIDescriptionElement::load (stream) && readString (stream, bitmap) && readString (stream, characters)
	       && stream.readInt16 (columns) && stream.readInt16 (givenWidth) && readString (stream, characterWidths)
	       && readString (stream, fallback);
}

bool UIBitmapFontElement::save (FStream& stream)
{
	return UIDescriptionElement::save (stream) && writeString (stream, bitmap) && writeString (stream, characters)
	       && stream.writeInt16 (columns) && stream.writeInt16 (givenWidth) && writeString (stream, characterWidths)
	       && writeString (stream, fallback);
}

//------------------------------------------------------------------------------
const UIStyleWord UICustomSettingsElement::styleWords[] = {
	uiStyleWord ("grouping", 0x1), uiStyleWord ("reorder", 0x2), uiStyleWord ("sizewindow", 0x4),
	uiStyleWord ("extended", 0x8), uiStyleWord ("nomenu", 0x10),  uiStyleWord ("vertical", 0x20),
	{nullptr, 0, 0}};

void UICustomSettingsElement::readAttributes (CmArray* attributes)
{
	readNameAndData (this, attributes, name, data);
	readTitle (attributes, title);
	// The words are independent bits and can be combined: "grouping|vertical" gives 0x21.
	style = static_cast<uint32> (parseFlags (getAttribute (attributes, "style"), styleWords));
	category.assign (getAttribute (attributes, "category"));
}

void UICustomSettingsElement::writeAttributes (CmArray* attributes)
{
	writeNameAndData (attributes, name, data);
	// The title is written from a narrowed copy, so the element's own string does not change.
	writeTitle (attributes, title);
	setWords (attributes, "style", style, styleWords);
	setAttribute (attributes, "category", category.text8 ());
}

bool UICustomSettingsElement::load (FStream& stream)
{
	// The style comes ahead of the two strings, whereas in the attributes the title is written
	// first.
	return UIDescriptionElement::load (stream) && stream.readUInt32 (style) && readString (stream, title)
	       && readString (stream, category);
}

bool UICustomSettingsElement::save (FStream& stream)
{
	return UIDescriptionElement::save (stream) && stream.writeUInt32 (style) && writeString (stream, title)
	       && writeString (stream, category);
}

//------------------------------------------------------------------------------
const UIStyleWord UICustomItemElement::styleWords[] = {
	uiStyleWord ("fixed", 0x1),     uiStyleWord ("hidden", 0x2),    uiStyleWord ("variant", 0x8),
	uiStyleWord ("sizable", 0x10),  uiStyleWord ("floating", 0x20), {nullptr, 0, 0}};

void UICustomItemElement::readAttributes (CmArray* attributes)
{
	readNameAndData (this, attributes, name, data);
	// The title is translated or taken literally, as readTitle decides; the strings below are
	// stored as they stand.
	readTitle (attributes, title);
	style = static_cast<uint32> (parseFlags (getAttribute (attributes, "style"), styleWords));
	group.assign (getAttribute (attributes, "group"));
	condition.assign (getAttribute (attributes, "condition"));
	command.assign (getAttribute (attributes, "command"));
	alternative.assign (getAttribute (attributes, "alternative"));
	controller.assign (getAttribute (attributes, "controller"));
	family.assign (getAttribute (attributes, "family"));
	shortcut.assign (getAttribute (attributes, "shortcut"));
}

void UICustomItemElement::writeAttributes (CmArray* attributes)
{
	writeNameAndData (attributes, name, data);
	writeTitle (attributes, title);
	// Only bits that have a word in the table can be written. 0x4 has none, so it would not show
	// up in the attribute.
	setWords (attributes, "style", style, styleWords);
	setAttribute (attributes, "group", group.text8 ());
	setAttribute (attributes, "condition", condition.text8 ());
	setAttribute (attributes, "command", command.text8 ());
	setAttribute (attributes, "alternative", alternative.text8 ());
	setAttribute (attributes, "controller", controller.text8 ());
	setAttribute (attributes, "family", family.text8 ());
	setAttribute (attributes, "shortcut", shortcut.text8 ());
}

bool UICustomItemElement::load (FStream& stream)
{
	// Beyond the base part the record holds the style, title, group and condition. The command,
	// alternative, controller, family and shortcut are not in it.
	return UIDescriptionElement::load (stream) && stream.readUInt32 (style) && readString (stream, title)
	       && readString (stream, group) && readString (stream, condition);
}

bool UICustomItemElement::save (FStream& stream)
{
	return UIDescriptionElement::save (stream) && stream.writeUInt32 (style) && writeString (stream, title)
	       && writeString (stream, group) && writeString (stream, condition);
}

//------------------------------------------------------------------------------
const UIStyleWord UIWindowComposerItemElement::styleWords[] = {
	uiStyleWord ("optional", 0x1),      uiStyleWord ("default-show", 0x2), uiStyleWord ("sizable", 0x4),
	uiStyleWord ("attach-invert", 0x8), uiStyleWord ("resize", 0x10),      {nullptr, 0, 0}};
// Places are single bits, so several can be named at once: "top|left" gives 0x6.
const UIStyleWord UIWindowComposerItemElement::locationWords[] = {
	uiStyleWord ("center", 0x1), uiStyleWord ("top", 0x2),     uiStyleWord ("left", 0x4),
	uiStyleWord ("right", 0x8),  uiStyleWord ("bottom", 0x10), uiStyleWord ("inner", 0x20),
	{nullptr, 0, 0}};

void UIWindowComposerItemElement::readAttributes (CmArray* attributes)
{
	readNameAndData (this, attributes, name, data);
	// As with a tag item, the template's name is used if the item has none of its own. An explicit
	// name has priority.
	if (name.isEmpty ())
		name.assign (getAttribute (attributes, "template"));
	readTitle (attributes, title);
	style = static_cast<uint32> (parseFlags (getAttribute (attributes, "style"), styleWords));
	location = static_cast<uint32> (parseFlags (getAttribute (attributes, "location"), locationWords));
	exclusive.assign (getAttribute (attributes, "exclusive"));
}

void UIWindowComposerItemElement::writeAttributes (CmArray* attributes)
{
	writeNameAndData (attributes, name, data);
	writeTitle (attributes, title);
	// Style and location use separate tables and separate numbers. The same bit means different
	// things in them: 0x4 is "sizable" in one and "left" in the other.
	setWords (attributes, "style", style, styleWords);
	setWords (attributes, "location", location, locationWords);
	setAttribute (attributes, "exclusive", exclusive.text8 ());
}

//------------------------------------------------------------------------------
const UIStyleWord UIFontElement::styleWords[] = {
	uiStyleWord ("bold", 0x1),           uiStyleWord ("italic", 0x2),
	uiStyleWord ("underline", 0x4),      uiStyleWord ("strikeout", 0x8),
	uiStyleWord ("anti-aliased", 0x100), uiStyleWord ("mono-spacing", 0x200),
	{nullptr, 0, 0}};

void UIFontElement::readAttributes (CmArray* attributes)
{
	readNameAndData (this, attributes, name, data);
	face.assign (getAttribute (attributes, "face"));
	// A font without a size gets 12.
	size = getAttributeInt (attributes, "size", 12);
	// The highest bit in the table is 0x200, so the 16-bit field holds each of the words:
	// "bold|anti-aliased" gives 0x101. A word with a bit above 0x8000 would be lost in this cast.
	style = static_cast<uint16> (parseFlags (getAttribute (attributes, "style"), styleWords));
	const char8* modeText = getAttribute (attributes, "mode");
	if (modeText && std::strcmp (modeText, "opaque") == 0)
		mode = 1;
	// The colour stays in text form and is not parsed here; without the attribute the field is
	// left as it was.
	if (const char8* text = getAttribute (attributes, "color"))
		color.assign (text);
}

void UIFontElement::writeAttributes (CmArray* attributes)
{
	writeNameAndData (attributes, name, data);
	setAttribute (attributes, "face", face.text8 ());
	setAttributeInt (attributes, "size", size);
	setWords (attributes, "style", style, styleWords);
	// Only the mode 1 has a word; any other value is written as an empty attribute.
	setAttribute (attributes, "mode", mode == 1 ? "opaque" : "");
	setAttribute (attributes, "color", color.text8 ());
}

bool UIFontElement::load (FStream& stream)
{
	// Style and mode are 16-bit numbers in the stream, while the size takes 32. The widths matter
	// as much as the order, because the reads follow each other without separators.
	return UIDescriptionElement::load (stream) && readString (stream, face) && stream.readInt32 (size)
	       && stream.readUInt16 (style) && stream.readInt16 (mode) && readString (stream, color);
}

bool UIFontElement::save (FStream& stream)
{
	return UIDescriptionElement::save (stream) && writeString (stream, face) && stream.writeInt32 (size)
	       && stream.writeUInt16 (style) && stream.writeInt16 (mode) && writeString (stream, color);
}

// Fills the element from an existing font, in the same form the attributes would give. The name
// and data of the element are not touched.
void UIFontElement::setFontFields (const UFont& font)
{
	face.assign (font.getName ());
	// 65001 is the code page number of UTF-8, so a face name with characters beyond ASCII is
	// narrowed without losing them.
	face.makeNarrow (65001);
	size = font.getSize ();
	style = static_cast<uint16> (font.getStyle ());
	mode = font.getOptions ();
	// The colour is turned into text because the field holds what the "color" attribute would
	// contain.
	formatColor (color, font.getColor ());
}

//------------------------------------------------------------------------------
const UIStyleWord UIColumnsElement::styleWords[] = {
	uiStyleWord ("move", 0x1), uiStyleWord ("size", 0x2),      uiStyleWord ("translate", 0x4),
	uiStyleWord ("sort", 0x8), uiStyleWord ("hideable", 0x10), {nullptr, 0, 0}};

void UIColumnsElement::readAttributes (CmArray* attributes)
{
	readNameAndData (this, attributes, name, data);
	style = static_cast<uint32> (parseFlags (getAttribute (attributes, "style"), styleWords));
	// The autosave text is stored as given; writeAttributes omits it when empty.
	autosave.assign (getAttribute (attributes, "autosave"));
}

void UIColumnsElement::writeAttributes (CmArray* attributes)
{
	writeNameAndData (attributes, name, data);
	setWords (attributes, "style", style, styleWords);
	if (!autosave.isEmpty ())
		setAttribute (attributes, "autosave", autosave.text8 ());
}

const UIStyleWord UIColumnElement::typeWords[] = {
	uiStyleWord ("text", 0x1),      uiStyleWord ("counter", 0x2), uiStyleWord ("checkbox", 0x4),
	uiStyleWord ("checkmark", 0x8), uiStyleWord ("bitmap", 0x10), {nullptr, 0, 0}};
// The flags lie above the types, from 0x10000 on, so both fit into one style number.
// writeAttributes divides it at that boundary, so a new type must stay within the low 16 bits.
const UIStyleWord UIColumnElement::flagWords[] = {
	uiStyleWord ("edit", 0x10000), uiStyleWord ("doubleclick", 0x20000), {nullptr, 0, 0}};

void UIColumnElement::readAttributes (CmArray* attributes)
{
	readNameAndData (this, attributes, name, data);
	readTitle (attributes, title);
	// The 1 is the fallback alignment handed to the parser; writeAttributes passes the same number
	// to the formatter, and the two should be changed together.
	justification = parseAlignment (getAttribute (attributes, "just"), 1);
	width = getAttributeInt (attributes, "width", 0);
	minWidth = getAttributeInt (attributes, "minwidth", 0);
	// The tip is emptied first, so a column without "tip" does not keep an old one. A given text
	// is stored in its translated form.
	tooltip.assign ("");
	if (const char8* text = getAttribute (attributes, "tip"))
		tooltip.assign (UIDescription::translate (text));
	// The type is one word and the flags may be several: "checkbox|edit" gives 0x4 and 0x10000,
	// together 0x10004. Without the attribute the old style remains.
	if (const char8* text = getAttribute (attributes, "style"))
		style = static_cast<uint32> (parseChoice (text, typeWords) | parseFlags (text, flagWords));
	// Uses the words of the columns element, so a bit in disabled means the same as that bit in
	// the style of the whole list: "sort" is 0x8 in both.
	if (const char8* text = getAttribute (attributes, "disable"))
		disabled = static_cast<uint32> (parseFlags (text, UIColumnsElement::styleWords));
	// For a bitmap column the "bitmap" attribute replaces what was read from "data". This has to
	// come after the style, which decides it, and after readNameAndData, which would otherwise
	// overwrite it.
	if (style & kBitmapType)
		data.assign (getAttribute (attributes, "bitmap"));
}

void UIColumnElement::writeAttributes (CmArray* attributes)
{
	writeNameAndData (attributes, name, data);
	writeTitle (attributes, title);
	String text;
	formatAlignment (text, justification, 1);
	setAttribute (attributes, "just", text.text8 ());
	setAttributeInt (attributes, "width", width);
	setAttributeInt (attributes, "minwidth", minWidth);
	// Narrowed on a copy, so the tooltip kept by the element stays unchanged.
	String tip (tooltip);
	tip.makeNarrow ();
	setAttribute (attributes, "tip", tip.text8 ());
	String type, flags;
	// Splits the style at bit 16: 0x10004 gives the type 0x4, "checkbox", and the flag 0x10000,
	// "edit".
	formatChoice (type, style & 0xFFFF, typeWords);
	formatFlags (flags, style & 0xFFFF0000, flagWords);
	// The separator is added only if there is both a type and a flag word.
	if (!type.isEmpty () && !flags.isEmpty ())
		type.append ("|");
	type.append (flags.text8 ());
	setAttribute (attributes, "style", type.text8 ());
	// The same test as in readAttributes. The data field then appears twice, as "data" and as
	// "bitmap", and the latter is the one that counts when read back.
	if (style & kBitmapType)
		setAttribute (attributes, "bitmap", data.text8 ());
	setWords (attributes, "disable", disabled, UIColumnsElement::styleWords);
}
