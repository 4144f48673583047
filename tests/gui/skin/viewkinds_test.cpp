// The button, switch, slider, knob, text, list, image, container and special
// view kinds: what they read, write back (in order), stream and accept.

#include "gui/skin/uiviewelement.h"

#include "base/fmemorystream.h"
#include "base/xmlreader.h"
#include "collect/cmarray.h"
#include "gui/controls/uknob.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uidescriptionxmlhandler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace viewkinds_test {

using E = UIDescriptionElement;
using Pairs = std::vector<std::pair<const char8*, const char8*>>;

// The common block writes eight attributes when there is no "tipexID" or "focus".
constexpr int32 kCommonBlockCount = 8;

// Owns one attribute list for as long as a test needs it. Keep it a local and pass it on by
// conversion: a copy would hold the same pointer and release it a second time.
class List
{
public:
	explicit List (const Pairs& pairs = {}) : list (E::newAttributeList ())
	{
		// The pairs are added in the order given, but this does not set the order in which a kind
		// writes them back: "radiogroup" gets "bitmaps" before "itemheight" and writes it after.
		for (auto& [name, value] : pairs)
			list->add (new FXmlAttribute (name, value));
	}
	~List () { list->release (); }
	// Lets a List stand directly as the argument of readAttributes, writeAttributes and
	// getAttribute. The pointer is borrowed and must not be used once the List is gone.
	operator CmArray* () const { return list; }

	// "name=value;..." from the given index on.
	std::string from (int32 first) const
	{
		std::string out;
		// A start at or past the count gives an empty text, which is how a kind without attributes
		// of its own, such as "sizehandle", compares equal to "". With ten attributes and first =
		// 8, entries 8 and 9 are joined.
		for (int32 i = first; i < list->getCount (); i++)
		{
			// The cast is unchecked, so whatever is put into the list has to be an FXmlAttribute.
			auto* a = static_cast<FXmlAttribute*> (list->at (i));
			if (!out.empty ())
				out += ";";
			// An empty value still appears as "name=", so the result tells an attribute written
			// empty from one not written at all. The "switch" case relies on this: "template" is
			// missing altogether after streaming.
			out += std::string (a->name.text8 ()) + "=" + a->value.text8 ();
		}
		return out;
	}

private:
	CmArray* list;
};

// Goes from the kind's name to its code, from the code to a new element, and then reads the
// attributes into it. The cast to Kind is unchecked: the caller must name a class that fits the
// kind. A failed creation gives null, and isValid is not consulted, so invalid elements are
// returned too.
template <class Kind = UIViewElement>
std::unique_ptr<Kind> make (const char8* kind, const Pairs& pairs = {})
{
	int32 code = E::findElementCode (kind);
	std::unique_ptr<Kind> element (static_cast<Kind*> (E::createElement (code)));
	if (element)
	{
		// Reading takes place even when there are no pairs, because it can change what the
		// constructor set: a "slider" style goes from 0x8 to 0. A test that wants the
		// constructor's values has to use new directly.
		List list (pairs);
		element->readAttributes (list);
	}
	return element;
}

// The kind's own attributes as written, after the common block.
std::string ownWritten (E* element)
{
	// Skipping a fixed count works because no case here sets "tipexID" or "focus". With either one
	// the common block would be longer and its tail would show up in the result.
	List out;
	element->writeAttributes (out);
	return out.from (kCommonBlockCount);
}

// Saved and loaded into a new element of the kind: its own attributes as
// written then, or "<no stream>" when save or load fails.
std::string streamed (E* element)
{
	// The copy never sees readAttributes. A field that the stream does not carry therefore shows
	// what the new element holds by itself, for example "opacity=-1" for a switch that was given
	// "#80".
	FMemoryStream stream;
	if (!element->save (stream))
		return "<no stream>";
	// Saving leaves the position at the end of the data, so load would find nothing to read
	// without this.
	stream.rewind ();
	std::unique_ptr<E> loaded (element->newInstance ());
	if (!loaded->load (stream))
		return "<load failed>";
	return ownWritten (loaded.get ());
}

// One row of the table: a kind, what it is given, and what is expected of it. The same kind may
// have several rows with different attributes.
struct KindCase
{
	const char8* kind;
	Pairs attributes;
	// Starts after the common block. Null means that the written text is not compared, which is
	// the choice for the rows expected to be invalid.
	const char8* written;
	// When the written text is null as well, the stream is not tried. "<no stream>" stands for a
	// kind whose save returns false.
	const char8* afterStream;  // null: the same as written
	// Often depends on one attribute or on a choice of several: "image" is valid with a
	// "collection" alone but not with a "style" alone, and "a" accepts "href" or "name" but not
	// just a "title".
	bool valid;
};

// Checks each row in turn for validity, then the written text, then the text after a trip through
// a stream. The last two are told apart because several kinds stream fewer fields than they write.
TEST (ViewKinds, ReadWriteStreamAndValidity)
{
	// Some rules the rows pin down: a leading "#" means hexadecimal, so "#10" is written as 16.
	// Style names come out in the kind's own order, so "invert|showvalue" becomes
	// "showvalue|invert", and an unknown name is dropped. A tuple with too few numbers counts as
	// zeros: "7" as an offset gives 0,0. A "knob" with a "bitmap" ignores its handle and offset.
	const KindCase cases[] = {
		// Buttons and switches
		{"helpbutton", {{"locator", "help/intro"}}, "locator=help/intro", nullptr, true},
		{"radiobutton", {{"style", "x"}}, "", nullptr, true},
		{"bitmapradiobutton", {}, "", nullptr, true},
		{"switch",
		 {{"style", "push|immediate"}, {"just", "left"}, {"bitmap", "b"}, {"icon", "i"}, {"rate", "r"},
		  {"offset", "3,4"}, {"opacity", "#80"}, {"template", "t"}},
		 "style=push|immediate;just=left;bitmap=b;icon=i;icon2=;blink=;rate=r;onMouseover=;onMouseout=;"
		 "onMousedown=;onMouseup=;onSwitchon=;onSwitchoff=;offset=3,4;opacity=128;template=t",
		 "style=push|immediate;just=left;bitmap=b;icon=i;icon2=;blink=;rate=r;onMouseover=;onMouseout=;"
		 "onMousedown=;onMouseup=;onSwitchon=;onSwitchoff=;offset=0,0;opacity=-1",
		 true},
		{"switch",
		 {{"onSwitchoff", "x.off()"}},
		 "style=onoff;just=;bitmap=;icon=;icon2=;blink=;rate=;onMouseover=;onMouseout=;onMousedown=;onMouseup=;"
		 "onSwitchon=;onSwitchoff=x.off();offset=0,0;opacity=-1",
		 nullptr, true},
		{"popupoverlaygadget",
		 {{"template", "Over"}, {"maskcolor", "black"}},
		 "style=onoff;just=;bitmap=;icon=;icon2=;blink=;rate=;onMouseover=;onMouseout=;onMousedown=;onMouseup=;"
		 "onSwitchon=;onSwitchoff=;offset=0,0;opacity=-1;template=Over;maskcolor=black",
		 "<no stream>", true},
		{"popupoverlaygadget", {{"maskcolor", "black"}}, nullptr, "<no stream>", false},
		{"bitmaptextswitch",
		 {{"fontNames", "f1"}, {"margin", "4"}},
		 "style=onoff;just=;bitmap=;icon=;icon2=;blink=;rate=;onMouseover=;onMouseout=;onMousedown=;onMouseup=;"
		 "onSwitchon=;onSwitchoff=;offset=0,0;opacity=-1;fontNames=f1;margin=4",
		 "<no stream>", true},
		{"bitmaptextswitch", {{"margin", "4"}}, nullptr, "<no stream>", false},
		{"radiogroup",
		 {{"style", "vertical|respectValue"}, {"rowheight", "18"}, {"bitmaps", "bm"}, {"itemheight", "#10"}},
		 "style=vertical|respectValue;spacing=0,0,0,0;rowheight=18;itemheight=16;bitmaps=bm",
		 "style=vertical|respectValue;spacing=0,0,0,0;rowheight=18;itemheight=-1;bitmaps=bm", true},
		{"scrollbar", {{"style", "vertical"}, {"bitmaps", "sb"}}, "style=vertical;bitmaps=sb", nullptr, true},
		{"scrollbar", {}, "style=horizontal;bitmaps=", nullptr, true},
		// Sliders and knobs
		{"slider",
		 {{"style", "vertical|jump"}, {"handle", "h"}, {"background", "bg"}, {"bitmap", "bm"},
		  {"rotary-multiplier", "3"}, {"offset", "1,2"}, {"stripcolor", "red"}},
		 "style=vertical|jump;bitmap=bm;handle=h;background=bg;offset=1,2;stripcolor=red;rotary-multiplier=3",
		 "style=vertical|jump;bitmap=;handle=h;background=bg;offset=1,2;stripcolor=red;rotary-multiplier=0", true},
		{"slider", {{"offset", "7"}}, "style=;bitmap=;handle=;background=;offset=0,0;stripcolor=;rotary-multiplier=0",
		 nullptr, true},
		{"rangeslider",
		 {{"style", "horizontal"}, {"name2", "n2"}, {"handle2", "h2"}},
		 "style=vertical-small|horizontal;bitmap=;handle=;background=;offset=0,0;stripcolor=;rotary-multiplier=0;"
		 "name2=n2;handle2=h2",
		 "<no stream>", true},
		{"knob",
		 {{"handle", "h"}, {"background", "bg"}, {"offset", "5,6"}, {"style", "invert|showvalue"}},
		 "bitmap=;handle=h;background=bg;offset=5,6;style=showvalue|invert", nullptr, true},
		{"knob",
		 {{"bitmap", "strip"}, {"handle", "h"}, {"offset", "5,6"}},
		 "bitmap=strip;handle=;background=;offset=0,0;style=", nullptr, true},
		{"ringknob",
		 {{"style", "rollover|invert"}, {"innersize", "12"}, {"nameleft", "l"}, {"reversecolor", "rc"}},
		 "bitmap=;handle=;background=;offset=0,0;style=invert|rollover;innersize=12;nameleft=l;nameright=;"
		 "namealt=;overlay=;backcolor=;ringcolor=;reversecolor=rc",
		 "<no stream>", true},
		{"updownbox", {{"style", "updown|repeat"}}, "style=updown|repeat", nullptr, true},
		{"progressbar", {{"style", "border"}}, "style=border", "style=", true},
		{"dragpad",
		 {{"target", "t"}, {"style", "filled"}, {"margins", "1,2,3,4"}},
		 "style=filled;source=;target=t;color=;margins=1,2,3,4", "<no stream>", true},
		{"dragpad", {{"color", "c"}}, nullptr, "<no stream>", false},
		// Texts
		{"text",
		 {{"style", "border|led"}, {"bgcolor", "white"}, {"titlecolor", "black"}, {"displaywidth", "40"},
		  {"units", "dB"}, {"offset", "1,1"}, {"template", "Pop"}},
		 "style=border|led;just=;bgcolor=white;titlecolor=black;displaywidth=40;units=dB;offset=1,1;template=Pop",
		 "style=border|led;just=;bgcolor=;titlecolor=;displaywidth=40;units=dB;offset=0,0", true},
		{"rationalbox",
		 {{"style", "border|led"}, {"bgcolor", "white"}, {"titlecolor", "black"}, {"displaywidth", "40"},
		  {"units", "dB"}, {"offset", "1,1"}, {"template", "Pop"}},
		 "style=border|led;just=;bgcolor=white;titlecolor=black;displaywidth=40;units=dB;offset=1,1;template=Pop",
		 "style=border|led;just=;bgcolor=;titlecolor=;displaywidth=40;units=dB;offset=0,0", true},
		{"edit", {{"style", "border|immediate"}}, "style=border|immediate;just=;bgcolor=;titlecolor=;displaywidth=-1;"
		 "units=;offset=0,0", nullptr, true},
		{"valuebox", {{"style", "no-slider|immediate"}}, "style=immediate|no-slider;just=;bgcolor=;titlecolor=;"
		 "displaywidth=-1;units=;offset=0,0", nullptr, true},
		{"optmenu", {{"just", "center"}, {"popup-size", "0,0,200,300"}},
		 "style=;just=center;bgcolor=;titlecolor=;displaywidth=-1;units=;offset=0,0;popup-size=0,0,200,300",
		 "style=;just=center;bgcolor=;titlecolor=;displaywidth=-1;units=;offset=0,0;popup-size=0,0,0,0", true},
		{"optmenu", {{"popup-size", "1,2,3"}},
		 "style=;just=;bgcolor=;titlecolor=;displaywidth=-1;units=;offset=0,0;popup-size=0,0,0,0", nullptr, true},
		{"opttoggle", {{"style", "decrement"}},
		 "style=decrement;just=;bgcolor=;titlecolor=;displaywidth=-1;units=;offset=0,0", nullptr, true},
		{"bitmaptext", {{"style", "border|rotate-270"}, {"bitmapfont", "digits"}},
		 "style=border|rotate-270;just=;bgcolor=;titlecolor=;displaywidth=-1;units=;offset=0,0;bitmapfont=digits",
		 nullptr, true},
		{"label", {{"just", "left"}, {"style", "autoheight"}}, "just=;style=autoheight", nullptr, true},
		{"label", {{"just", "right"}}, "just=right;style=", nullptr, true},
		{"textview", {{"just", "center"}, {"style", "edit"}, {"maxwidth", "300"}}, "just=;style=edit;maxwidth=300",
		 "just=;style=edit", true},
		{"textview", {{"just", "right"}}, "just=right", nullptr, true},
		// Lists and the other text kinds
		{"listbox", {{"style", "vscroll|hlines|extLastCol"}}, "style=vscroll|hlines|extLastCol", "style=vscroll|hlines",
		 true},
		{"matrix", {{"style", "border|select"}}, "style=border|select", nullptr, true},
		{"a", {{"href", "https://example.org/"}}, "href=https://example.org/", nullptr, true},
		{"a", {{"name", "link"}}, "href=", nullptr, true},
		{"a", {{"title", "t"}}, nullptr, nullptr, false},
		{"scrolldisplay",
		 {{"bitmapfont", "bf"}, {"step", "2"}, {"distance", "#10"}, {"modeval", "m"}, {"rate", "90"},
		  {"style", "nodrag"}},
		 "bitmapfont=bf;step=2;distance=16;modeval=m;rate=90;style=nodrag",
		 "bitmapfont=;step=2;distance=16;modeval=m;rate=90;style=", true},
		{"texteditor", {{"style", "wordwrap"}, {"bgcolor", "white"}}, "style=wordwrap;bgcolor=white",
		 "style=wordwrap;bgcolor=", true},
		{"pathselector", {{"style", "files-only"}}, "style=files-only", nullptr, true},
		// Images, containers and special views
		{"image", {{"bitmap", "b"}, {"collection", "c"}, {"style", "scale"}, {"margins", "1,2,3,4"}},
		 "bitmap=b;collection=c;style=scale;margins=1,2,3,4", "bitmap=b;collection=;style=scale;margins=1,2,3,4",
		 true},
		{"image", {{"collection", "c"}}, "bitmap=;collection=c;style=;margins=0,0,0,0",
		 "bitmap=;collection=;style=;margins=0,0,0,0", true},
		{"image", {{"style", "scale"}}, nullptr, nullptr, false},
		{"expandable", {{"style", "vertical"}, {"expandtemplate", "More"}, {"id", "x"}},
		 "style=vertical;expandtemplate=More;id=x", nullptr, true},
		{"bitmapscale",
		 {{"maximum", "m"}, {"style", "vertical"}, {"bitmap", "b"}, {"segmentsize", "3"}, {"background", "g"},
		  {"offset", "1,2"}},
		 "maximum=m;style=vertical;bitmap=b;segmentsize=3;background=g;offset=1,2", nullptr, true},
		{"bitmapdisplay", {{"bitmap", "b"}, {"icon", "i"}, {"icon2", "j"}, {"style", "blink"}, {"offset", "1,2"}},
		 "bitmap=b;icon=i;icon2=j;style=blink;offset=1,2", "bitmap=b;icon=i;icon2=j;style=blink;offset=0,0", true},
		{"bitmapdisplay", {{"icon", "i"}}, nullptr, nullptr, false},
		{"multipane", {{"style", "tabsTop"}, {"tabwidth", "80"}}, "style=tabsTop;tabwidth=80", nullptr, true},
		{"graphics", {{"script", "draw()"}}, "script=draw()", nullptr, true},
		{"graphics", {}, nullptr, nullptr, false},
		{"customview", {{"spacing", "1,2,3,4"}}, "", nullptr, true},
		{"scrollview",
		 {{"style", "vscroll|border"}, {"horizontal-value", "h"}, {"vertical-value", "v"}, {"child", "C"},
		  {"bgcolor", "red"}},
		 "style=vscroll|border;horizontal-value=h;vertical-value=v;child=C;bgcolor=red",
		 "style=vscroll|border;horizontal-value=h;vertical-value=v;child=C;bgcolor=", true},
		{"extensible",
		 {{"style", "right|separator"}, {"base", "B"}, {"extension", "X"}, {"separator-size", "4"},
		  {"min-topleft", "10"}, {"min-bottomright", "20"}},
		 "style=right|separator;base=B;extension=X;separator-size=4;min-topleft=10;min-bottomright=20",
		 "style=right|separator;base=B;extension=X;separator-size=0;min-topleft=0;min-bottomright=0", true},
		{"extensible", {{"style", "separator"}, {"base", "B"}, {"extension", "X"}},
		 "style=separator;base=B;extension=X;separator-size=0;min-topleft=0;min-bottomright=0", nullptr, true},
		{"extensible", {{"base", "B"}, {"extension", "X"}}, nullptr, nullptr, false},
		{"extensible", {{"style", "left"}, {"base", "B"}}, nullptr, nullptr, false},
		{"sizehandle", {}, "", nullptr, true},
		{"hoverpad", {}, "style=;show-delay=-1;hide-delay=-1;setting=1", nullptr, true},
		{"hoverpad", {{"style", "persist"}, {"show-delay", "200"}, {"hide-delay", "#FF"}, {"setting", "3"}},
		 "style=persist;show-delay=200;hide-delay=255;setting=3", "style=persist;show-delay=-1;hide-delay=-1;setting=1",
		 true},
		{"dependentcontentview", {{"template", "Inner"}, {"style", "sizechild"}}, "template=Inner;style=sizechild",
		 nullptr, true},
		{"dependentcontentview", {{"style", "sizechild"}}, nullptr, nullptr, false},
		{"texture", {{"bitmap", "t"}, {"align", "window"}, {"style", "tiled"}, {"alpha", "#80"}},
		 "bitmap=t;align=window;style=tiled;alpha=128", "<no stream>", true},
		{"texture", {{"bitmap", "t"}}, "bitmap=t;align=client;style=;alpha=255", "<no stream>", true},
		{"texture", {{"alpha", "10"}}, nullptr, "<no stream>", false},
		{"render", {{"template", "R"}, {"scale", "50"}, {"alpha", "#40"}, {"clip", "1,2,30,40"}},
		 "template=R;scale=50;alpha=64;clip=1,2,30,40", "<no stream>", true},
		{"render", {{"scale", "50"}}, nullptr, "<no stream>", false},
		{"windowcomposerview", {}, "", "<no stream>", true},
	};
	for (const KindCase& c : cases)
	{
		// The written text is part of the trace because the kind alone would not identify the row.
		// Rows without one share "<invalid>", so two failing "extensible" rows look alike here.
		SCOPED_TRACE (std::string (c.kind) + " " + (c.written ? c.written : "<invalid>"));
		auto element = make (c.kind, c.attributes);
		// Stops the whole test on a kind that cannot be created, since the lines below dereference
		// the element.
		ASSERT_TRUE (element);
		EXPECT_EQ (element->isValid (), c.valid);
		if (c.written)
		{
			EXPECT_EQ (ownWritten (element.get ()), c.written);
			// Both arms are plain character pointers, but the left side is a std::string, so the
			// comparison is by content and not by address.
			EXPECT_EQ (streamed (element.get ()), c.afterStream ? c.afterStream : c.written);
		}
		else if (c.afterStream)
			EXPECT_EQ (streamed (element.get ()), c.afterStream);
	}
}

// Writes an element, reads the result into a new one of the same kind and writes that again.
// Equality is judged by the two texts, so a field that is never written is outside this check.
TEST (ViewKinds, WrittenAttributesReadBackToTheSameFields)
{
	// Goes through attributes and not through a stream, so kinds that refuse to save, such as
	// "rangeslider" and "texture", can be included.
	const char8* kinds[] = {"switch", "radiogroup", "slider", "rangeslider", "knob", "ringknob", "text", "edit",
	                        "valuebox", "optmenu", "opttoggle", "bitmaptext", "label", "listbox",
	                        "extensible", "texture", "render"};
	// One set serves all the kinds, and each picks out the style names it knows: "text" ignores
	// "immediate", which "valuebox" accepts. "base", "extension" and "separator" are there for
	// "extensible".
	const Pairs attributes = {{"style", "vertical|horizontal|border|immediate|no-slider|respectValue|rollover|"
	                                    "invert|rotate-90|extLastCol|separator|tiled|decrement|edit|jump"},
	                          {"just", "center"},
	                          {"base", "B"},
	                          {"extension", "X"},
	                          {"bitmap", "b"},
	                          {"template", "T"}};
	for (const char8* kind : kinds)
	{
		SCOPED_TRACE (kind);
		auto first = make (kind, attributes);
		List written;
		first->writeAttributes (written);
		std::unique_ptr<E> second (first->newInstance ());
		// The full list is read, common block included, while the comparison below leaves that
		// block out.
		second->readAttributes (written);
		EXPECT_EQ (ownWritten (second.get ()), ownWritten (first.get ()));
	}
}

// An element has to answer for the codes of the kinds it builds on as well as for its own.
TEST (ViewKinds, KindTestsAnswerForTheBases)
{
	// Code 45 is in every row. Code 0 is listed for some rows only, which says nothing about the
	// others.
	const std::pair<const char8*, std::vector<int32>> cases[] = {
		{"rangeslider", {58, 57, 45, 0}},     {"ringknob", {60, 59, 45, 0}},
		{"popupoverlaygadget", {96, 52, 45}}, {"bitmaptextswitch", {101, 52, 45}},
		{"radiogroup", {55, 73, 45, 0}},      {"keycommandmemo", {97, 47, 45, 0}},
		{"valuebox", {63, 62, 61, 45, 0}},    {"optmenu", {66, 61, 45}},
		{"rationalbox", {64, 61, 45}},        {"bitmaptext", {68, 61, 45}},
		{"matrix", {89, 79, 45, 0}},          {"texture", {98, 45, 0}},
	};
	for (const auto& [kind, codes] : cases)
	{
		auto element = make (kind);
		for (int32 code : codes)
			EXPECT_TRUE (element->isKindOf (code)) << kind << " " << code;
		// A code that none of these kinds may accept, so that an isKindOf returning true for
		// everything would fail.
		EXPECT_FALSE (element->isKindOf (46)) << kind;
	}
	// The relation runs one way: "slider" refuses the 58 that "rangeslider" accepts, and likewise
	// "text" refuses 62 and "listbox" refuses 89.
	EXPECT_FALSE (make ("slider")->isKindOf (58));
	EXPECT_FALSE (make ("text")->isKindOf (62));
	EXPECT_FALSE (make ("listbox")->isKindOf (89));
}

TEST (ViewKinds, SwitchKindFlagsAndEventScripts)
{
	auto plain = make<UISwitchElement> ("switch");
	// With no "style" given the value is 1, which is written back as "onoff". A given style
	// replaces this default instead of adding to it: "push" yields 0, and 0x10006 has the lowest
	// bit clear.
	EXPECT_EQ (plain->style, 1u);
	EXPECT_FALSE (plain->hasEventScripts ());
	EXPECT_EQ (make<UISwitchElement> ("switch", {{"style", "push"}})->style, 0u);
	EXPECT_EQ (make<UISwitchElement> ("switch", {{"style", "menu|scheme"}})->style, 0x10006u);

	// The single "template" attribute fills two fields, yet the table shows it written once.
	auto gadget = make<UIPopupOverlayGadgetElement> ("popupoverlaygadget", {{"template", "Overlay"}});
	EXPECT_STREQ (gadget->templateName.text8 (), "Overlay");
	EXPECT_STREQ (gadget->overlayTemplate.text8 (), "Overlay");

	auto scripted = make<UISwitchElement> ("switch", {{"onMousedown", "a()"}});
	EXPECT_TRUE (scripted->hasEventScripts ());
	// Index 2 follows the order in which the scripts are written: onMouseover, onMouseout,
	// onMousedown. Changing that order would also change what this index means.
	EXPECT_STREQ (scripted->eventScripts[2].text8 (), "a()");
}

// A switch without scripts should store just a count of zero, and one with any script should store
// all six texts. The sizes prove the second part, the last bytes the first.
TEST (ViewKinds, SwitchStreamsTheEventScriptsOnlyWhenThereIsOne)
{
	auto sizeOf = [] (E* element) {
		FMemoryStream stream;
		// EXPECT is needed here because the ASSERT macros return without a value, which a lambda
		// returning the size does not allow.
		EXPECT_TRUE (element->save (stream));
		return stream.getSize ();
	};
	// The two elements differ in one script and nothing else, so everything but the script texts
	// cancels out when their sizes are compared.
	auto without = make ("switch");
	auto with = make ("switch", {{"onSwitchon", "x"}});
	// The count, then six stored texts of which one holds "x".
	FMemoryStream emptyText;
	// The size of a stored text is measured with writeString, so the test does not depend on how a
	// string is laid out.
	ASSERT_TRUE (E::writeString (emptyText, String ("")));
	FMemoryStream oneText;
	ASSERT_TRUE (E::writeString (oneText, String ("x")));
	EXPECT_EQ (sizeOf (with.get ()), sizeOf (without.get ()) + 5 * emptyText.getSize () + oneText.getSize ());

	FMemoryStream stream;
	ASSERT_TRUE (without->save (stream));
	// The count is the last thing written: 0.
	const uint8* bytes = static_cast<const uint8*> (stream.getData ());
	const int64 size = stream.getSize ();
	// Starts at a value that cannot pass the check. The bytes are copied with memcpy because the
	// count may lie at an unaligned address, and zero reads the same in either byte order.
	int32 count = -1;
	std::memcpy (&count, bytes + size - 4, 4);
	EXPECT_EQ (count, 0);
}

// Reading without a "style" or "rate" does not keep the constructor's value but replaces it with
// 0. Elements built in code and elements read from a description therefore start out different.
TEST (ViewKinds, SliderStyleDefaultsDependOnReading)
{
	std::unique_ptr<UISliderElement> fresh (new UISliderElement);
	EXPECT_EQ (fresh->style, 0x8u);
	EXPECT_EQ (make<UISliderElement> ("slider")->style, 0u);

	// The table shows this style written as "vertical-small|horizontal", one name more than was
	// given. Reading the longer text back must still result in 0x2.
	auto range = make<UISliderElement> ("rangeslider", {{"style", "horizontal"}});
	EXPECT_EQ (range->style, 0x2u);
	List written;
	range->writeAttributes (written);
	// The pointer from getAttribute is passed on as a pair's value, so the list it came from has
	// to stay alive during this call.
	auto again = make<UISliderElement> ("rangeslider", {{"style", E::getAttribute (written, "style")}});
	EXPECT_EQ (again->style, 0x2u);

	std::unique_ptr<UIScrollDisplayElement> display (new UIScrollDisplayElement);
	EXPECT_EQ (display->rate, 150);
	EXPECT_EQ (make<UIScrollDisplayElement> ("scrolldisplay")->rate, 0);
}

// Reading a knob can change a static member shared by all knobs, so the elements are dropped at
// once and the static is what gets checked.
TEST (ViewKinds, KnobModeIsProcessWideAndOnlySetWhenGiven)
{
	// Kept for the last line, which puts it back for other tests. The checks in between are
	// EXPECTs because an ASSERT would return early and leave the mode changed.
	const int16 before = UKnob::knobMode;
	make ("knob", {{"knobmode", "relativ-circular"}});
	EXPECT_EQ (UKnob::knobMode, 1);
	make ("knob", {{"knobmode", "linear"}});
	EXPECT_EQ (UKnob::knobMode, 2);
	// No "knobmode" here, so the 2 set by the previous knob has to survive.
	make ("ringknob", {{"style", "centered"}});
	EXPECT_EQ (UKnob::knobMode, 2);
	make ("ringknob", {{"knobmode", "circular"}});
	EXPECT_EQ (UKnob::knobMode, 0);
	List written;
	make ("knob", {{"knobmode", "linear"}})->writeAttributes (written);
	// A null pointer means the attribute was not written at all, as opposed to written empty.
	// Saving a description through attributes therefore loses the mode.
	EXPECT_EQ (E::getAttribute (written, "knobmode"), nullptr);
	UKnob::knobMode = before;
}

TEST (ViewKinds, RadioGroupAddsRespectValueToTheRowColumnStyle)
{
	auto group = make<UIRadioGroupElement> ("radiogroup", {{"style", "vertical|respectValue"}, {"rowheight", "22"}});
	// Both names must end up in the one value, 0x80002, with neither replacing the other.
	EXPECT_EQ (group->style, 0x80002u);
	// "rowheight" is held in cellSize, whereas "itemheight" has its own field and stays at -1 when
	// it is not given.
	EXPECT_EQ (group->cellSize, 22);
	EXPECT_EQ (group->itemHeight, -1);
}

// The default differs by kind: with no "just", "text" has 0 while "optmenu", "label" and
// "textview" have 1. For "optmenu" an explicit "center" is what brings it to 0.
TEST (ViewKinds, TextJustificationFields)
{
	EXPECT_EQ (make<UITextElement> ("text")->justification, 0u);
	EXPECT_EQ (make<UITextElement> ("optmenu")->justification, 1u);
	EXPECT_EQ (make<UITextElement> ("optmenu", {{"just", "center"}})->justification, 0u);
	EXPECT_EQ (make<UILabelElement> ("label")->justification, 1);

	auto centredEdit = make<UITextViewElement> ("textview", {{"just", "center"}, {"style", "edit"}});
	// Centring contributes nothing to the value, so what remains is 0x1000, which comes with
	// "edit".
	EXPECT_EQ (centredEdit->justification, 0x1000u);
	List written;
	centredEdit->writeAttributes (written);
	// The table shows a centred view writing an empty "just", so a view made from that text falls
	// back to the default of 1 and is no longer centred.
	auto back = make<UITextViewElement> ("textview", {{"just", E::getAttribute (written, "just")}});
	EXPECT_EQ (back->justification, 1u);
	// The style's 0x4000 is combined with the default justification of 1.
	EXPECT_EQ (make<UITextViewElement> ("textview", {{"style", "auto-size"}})->justification, 0x4001u);
}

TEST (ViewKinds, TextStylesOfTheDerivedKinds)
{
	// Spaces separate style names just as "|" does.
	EXPECT_EQ (make<UITextElement> ("valuebox", {{"style", "border immediate no-slider"}})->style, 0x8080001u);
	EXPECT_EQ (make<UITextElement> ("text", {{"style", "immediate"}})->style, 0u);
	// Two rotations given together leave a single bit set, not one for each.
	EXPECT_EQ (make<UITextElement> ("bitmaptext", {{"style", "rotate-180|rotate-90"}})->style, 0x80000u);

	auto menu = make<UIOptionMenuElement> ("optmenu", {{"popup-size", "0,0,200,300"}});
	EXPECT_EQ (menu->popupSize.rect.right, 200);
	EXPECT_EQ (menu->popupSize.rect.bottom, 300);
	// The last two numbers are a width and a height, not a corner: 10 + 200 gives 210 and 20 + 300
	// gives 320. The case above starts at 0,0 and could not show the difference.
	auto moved = make<UIOptionMenuElement> ("optmenu", {{"popup-size", "10,20,200,300"}});
	EXPECT_EQ (moved->popupSize.rect.right, 210);
	EXPECT_EQ (moved->popupSize.rect.bottom, 320);

	auto list = make<UIListBoxElement> ("listbox", {{"style", "extLastCol|hscroll"}});
	// The value needs more than 32 bits, hence the ull suffix; a narrower style field would lose
	// the upper flag.
	EXPECT_EQ (list->style, 0x400000001ull);
}

TEST (ViewKinds, SpecialViewFields)
{
	auto texture = make<UITextureElement> ("texture", {{"bitmap", "b"}, {"align", "window"}});
	EXPECT_EQ (texture->alignment, 9u);
	EXPECT_EQ (texture->alpha, 255);
	// There is no "bitmap", so this texture is invalid, but its fields are still read and can be
	// checked.
	EXPECT_EQ (make<UITextureElement> ("texture", {{"alpha", "#80"}})->alpha, 128);

	auto extensible = make<UIExtensibleElement> ("extensible", {{"style", "separator"}, {"base", "B"}, {"extension", "X"}});
	EXPECT_EQ (extensible->style, 0x1u);

	auto pad = make<UIHoverPadElement> ("hoverpad");
	EXPECT_EQ (pad->showDelay, -1);
	EXPECT_EQ (pad->hideDelay, -1);

	auto custom = make<UICustomViewElement> ("customview", {{"spacing", "1,2,3,4"}});
	EXPECT_EQ (custom->spacing[2], 3);
	// A spacing that is not made of plain numbers is kept as text at first. The call to resolve
	// works it out, so 2+3 becomes 5, and then clears the text. Until then the numbers in spacing
	// are not the ones meant.
	auto expression = make<UICustomViewElement> ("customview", {{"spacing", "0,0,2+3,4"}});
	EXPECT_STREQ (expression->spacingExpression.text8 (), "0,0,2+3,4");
	EXPECT_TRUE (expression->resolve ());
	EXPECT_EQ (expression->spacing[2], 5);
	EXPECT_TRUE (expression->spacingExpression.isEmpty ());

	auto render = make<UIRenderElement> ("render", {{"template", "T"}});
	EXPECT_EQ (render->scale, 100);
	EXPECT_EQ (render->alpha, 255);
}

// A refused save must write nothing and a refused load must change nothing, so that a caller can
// go on using both the stream and the element.
TEST (ViewKinds, StreamlessKindsLeaveTheStreamAndThemselvesAlone)
{
	// The same kinds that expect "<no stream>" in the table. A base that streams does not make the
	// derived kind do so: "slider" and "knob" do save.
	const char8* kinds[] = {"popupoverlaygadget", "bitmaptextswitch", "rangeslider", "ringknob", "dragpad",
	                        "texture", "render", "windowcomposerview"};
	for (const char8* kind : kinds)
	{
		auto element = make (kind, {{"name", "kept"}});
		FMemoryStream stream;
		EXPECT_FALSE (element->save (stream)) << kind;
		EXPECT_EQ (stream.getSize (), 0) << kind;

		FMemoryStream other;
		// The stream is filled with real data from a "view" of another name. The load then fails
		// because of the kind and not for lack of data, and a partial read would show as "other".
		ASSERT_TRUE (make ("view", {{"name", "other"}})->save (other));
		other.rewind ();
		EXPECT_FALSE (element->load (other)) << kind;
		EXPECT_STREQ (element->getName ().text8 (), "kept") << kind;
	}
}

// Validity decides what becomes part of a template: an invalid child is left out while parsing
// still succeeds and the siblings after it are kept.
TEST (ViewKinds, TheReaderDropsInvalidKinds)
{
	// Names ending in 1 lack something their kind requires, and names ending in 2 are complete.
	// The "a" with just a title has no name, so if it were kept it would add an empty entry to the
	// list below.
	const char8* text =
		"<skin><templates><template name=\"T\">"
		"<popupoverlaygadget name=\"a1\"/><popupoverlaygadget name=\"a2\" template=\"O\"/>"
		"<bitmaptextswitch name=\"b1\"/><bitmaptextswitch name=\"b2\" fontNames=\"f\"/>"
		"<dragpad name=\"c1\"/><dragpad name=\"c2\" target=\"t\"/>"
		"<image name=\"d1\"/><image name=\"d2\" bitmap=\"b\"/>"
		"<a title=\"x\"/><a name=\"e2\"/>"
		"<bitmapdisplay name=\"f1\"/><graphics name=\"g1\"/><texture name=\"h1\"/><render name=\"i1\"/>"
		"<extensible name=\"j1\" base=\"B\" extension=\"X\"/><extensible name=\"j2\" base=\"B\" extension=\"X\" "
		"style=\"separator\"/><dependentcontentview name=\"k1\"/><keycommandmemo name=\"l2\"/>"
		"</template></templates></skin>";
	UIDescriptionXmlHandler handler (text, static_cast<int32> (std::strlen (text)));
	ASSERT_TRUE (handler.parse (nullptr));
	// From here the description belongs to the test, which releases it at the end. The template
	// found in it is borrowed and must not be used after that.
	UIDescription* description = handler.takeDescription (true);
	ASSERT_NE (description, nullptr);
	E* templ = description->findTemplate ("T");
	ASSERT_NE (templ, nullptr);
	// Joining the names into one text checks which children remain, their number and their
	// document order in a single comparison.
	std::string names;
	for (int32 i = 0; i < templ->countChildren (); i++)
		names += std::string (templ->getChild (i)->getName ().text8 ()) + ",";
	EXPECT_EQ (names, "a2,b2,c2,d2,e2,j2,l2,");
	description->release ();
}

} // namespace viewkinds_test
