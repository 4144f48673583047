/*
 * Covers the attribute block that view elements have in common, namely size, attachment, focus,
 * titles and texts, then the control elements that keep their whole attribute list. Elements are
 * created by numeric code, read from a list, and compared through their fields, their written
 * attributes or a stream copy. Size texts are stored while reading and evaluated only by
 * resolveSize or resolve, so several tests check the state before and after that step. Titles
 * depend on the process-wide translation table, which stays German once a test has loaded it.
 */
#include "gui/skin/uiviewelement.h"

#include "base/fmemorystream.h"
#include "gui/draw/ugeometry.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiviewwords.h"
#include "gui/translationfile.h"

#include "attributes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace uiviewelement_test {

using skintest::Attributes;

namespace {

using E = UIDescriptionElement;

// The process table translates a few English texts into German.
void useGermanTitles ()
{
	static const std::string file = translationtest::makeFile (
		{{"de", "Deutsch"}}, {{"Cancel", {{"de", "Abbrechen"}}}, {"Close the dialog", {{"de", "Dialog schliessen"}}}},
		true);
	static const bool loaded = [] {
		FTranslationTable* table = FTranslationTable::instance ();
		table->setLanguageAndLoadFile ("de", nullptr);
		return table->loadMemory (file.data (), static_cast<int32> (file.size ()), true);
	}();
	ASSERT_TRUE (loaded);
}

// The code must be one that creates a view kind, since the cast is unchecked. The caller owns the
// element.
std::unique_ptr<UIViewElement> readView (int32 code, const Attributes& list)
{
	std::unique_ptr<UIViewElement> view (static_cast<UIViewElement*> (E::createElement (code)));
	view->readAttributes (list);
	return view;
}

// Copies the characters, so comparisons go by content, and the result stays valid when the String
// was a temporary.
std::string text (const String& s)
{
	return s.text8 ();
}

} // namespace

TEST (ViewElement, EveryViewKindReadsTheCommonBlock)
{
	Attributes list {{"name", "n"}, {"size", "1,2,3,4"}, {"attach", "all"}, {"command", "File|Open"}};
	int32 views = 0;
	for (int32 code = 0; code < E::kNumElementCodes; code++)
	{
		std::unique_ptr<E> element (E::createElement (code));
		// Some codes create nothing and others create kinds that are not views. The kind check has
		// to come before the cast to UIViewElement below.
		if (!element || !element->isKindOf (45))
			continue;
		views++;
		element->readAttributes (list);
		auto* view = static_cast<UIViewElement*> (element.get ());
		EXPECT_EQ (view->width, 3) << code;
		EXPECT_EQ (view->attachment, 0xF00u) << code;
		EXPECT_EQ (text (view->command), "File|Open") << code;
		Attributes out;
		element->writeAttributes (out);
		EXPECT_EQ (out["size"], "1,2,3,4") << code;
	}
	// Guards the loop itself: without the count, a change that made it skip views would go
	// unnoticed.
	EXPECT_EQ (views, 58);  // 40, 45 to 89, 92 to 101, 104 and 105
}

TEST (ViewElement, SizeRectOrExpression)
{
	struct Case
	{
		Attributes attributes;
		Rect expected;  // left, top, width, height
		const char8* expression;
	};
	// A size of plain numbers beats a rect. A size that is not plain numbers is kept as text,
	// unless a usable rect is present, which then replaces it. The rect holds edges, so
	// 10,20,30,60 becomes a width of 20 and a height of 40. A rect with only two numbers is not
	// usable, which leaves "bad" as the expression and the numbers at 0.
	const Case cases[] = {
		{{{"size", "10,20,30,40"}}, Rect (10, 20, 30, 40), ""},
		{{{"size", "0,0,*,20"}}, Rect (0, 0, 2147483647, 20), ""},
		{{{"rect", "10,20,30,60"}}, Rect (10, 20, 20, 40), ""},
		{{{"size", "0,0,180+50,20"}}, Rect (0, 0, 0, 0), "0,0,180+50,20"},
		{{{"size", "0,0,180+50,20"}, {"rect", "1,2,3,4"}}, Rect (1, 2, 2, 2), ""},  // the rect wins
		{{{"size", "10,20,30,40"}, {"rect", "1,2,3,4"}}, Rect (10, 20, 30, 40), ""},
		{{{"size", "bad"}, {"rect", "1,2"}}, Rect (0, 0, 0, 0), "bad"},
	};
	for (const Case& c : cases)
	{
		auto view = readView (45, c.attributes);
		EXPECT_EQ (Rect (view->left, view->top, view->width, view->height), c.expected) << c.expression;
		EXPECT_EQ (text (view->sizeExpression), c.expression);
	}
}

TEST (ViewElement, ResolvingEvaluatesTheExpressionOnce)
{
	auto view = readView (50, {{"size", "0,0,180+50,20"}});
	EXPECT_FALSE (view->resolveSize (11));  // too deep: nothing changes
	EXPECT_EQ (text (view->sizeExpression), "0,0,180+50,20");
	EXPECT_TRUE (view->resolve ());
	EXPECT_EQ (view->width, 230);
	EXPECT_EQ (view->height, 20);
	EXPECT_EQ (text (view->sizeExpression), "");
	view->width = 5;
	// The depth limit matters only while there is a text to evaluate. Without one the call
	// succeeds at any depth and leaves the width set by hand alone.
	EXPECT_TRUE (view->resolveSize (11));  // no expression left
	EXPECT_EQ (view->width, 5);

	Attributes out;
	view->writeAttributes (out);
	EXPECT_EQ (out["size"], "0,0,5,20");
}

TEST (ViewElement, SizeExpressionsChainFromLeftToRight)
{
	struct Case
	{
		const char8* expression;
		Rect expected;  // left, top, width, height
	};
	// An empty part is skipped rather than counted, so in "10,,20" the 20 becomes the top. A
	// negative literal ends its part: -5+3 is -5. There is no precedence: 2+3*4 is 5*4 = 20.
	// Dividing by 0 leaves the left operand, 7; in 5+-3 the minus has no effect, giving 8; and
	// letters after a number are ignored. A fifth part is dropped.
	const Case cases[] = {
		{"10,20,30,40", Rect (10, 20, 30, 40)},
		{"10,,20", Rect (10, 20, 0, 0)},
		{"-5+3,0,10,10", Rect (-5, 0, 10, 10)},
		{"0,0,2+3*4,2*3+4", Rect (0, 0, 20, 10)},
		{"0,0,7/0,5+-3", Rect (0, 0, 7, 8)},
		{"0,0,100-20*2,12px", Rect (0, 0, 160, 12)},
		{"1,2,3,4,5", Rect (1, 2, 3, 4)},
		{"0,0,width*2,top+1", Rect (0, 0, 60, 8)},  // its own edges as read
		// Edges past the 32-bit range wrap and still give the width back.
		{"2000000000,2000000000,1000000000*2,2000000000+0", Rect (2000000000, 2000000000, 2000000000, 2000000000)},
		{"0,0,width+2147483647,height", Rect (0, 0, -2147483619, 40)},
	};
	for (const Case& c : cases)
	{
		auto view = readView (45, {{"rect", "7,7,37,47"}});
		// Assigned after reading, because reading plain numbers clears the expression. The rect
		// supplies the edges that names such as width and top refer to.
		view->sizeExpression.assign (c.expression);
		EXPECT_TRUE (view->resolveSize (0));
		EXPECT_EQ (Rect (view->left, view->top, view->width, view->height), c.expected) << c.expression;
	}
}

TEST (ViewElement, EdgesAndTheSizeRect)
{
	auto view = readView (45, {{"size", "10,5,30,20"}});
	EXPECT_EQ (view->getEdge ("right"), 40);
	EXPECT_EQ (view->getEdge ("bottom"), 25);
	EXPECT_EQ (view->getEdge ("left"), 10);
	EXPECT_EQ (view->getEdge ("height"), 20);
	// Unknown names give 0 instead of an error, and names are matched with case, so "Right" is
	// unknown too.
	EXPECT_EQ (view->getEdge ("middle"), 0);
	EXPECT_EQ (view->getEdge ("Right"), 0);
	URect rect;
	view->getSizeRect (rect);
	EXPECT_EQ (rect.rect, Rect (10, 5, 40, 25));
	// Takes edges and stores extents: 11 - 1 = 10 and 22 - 2 = 20.
	view->setSizeRect (URect (1, 2, 11, 22));
	EXPECT_EQ (Rect (view->left, view->top, view->width, view->height), Rect (1, 2, 10, 20));
}

TEST (ViewElement, AttachmentWords)
{
	struct Case
	{
		const char8* text;  // null: absent
		uint32 bits;
		const char8* written;
	};
	// Words are searched for in the text, so a space separates them as well as a bar does. Writing
	// uses a fixed order and shortens the full set 0xF00 to "all", however it was spelled. With no
	// bits set the attribute is still written, but empty.
	const Case cases[] = {
		{"all", 0xF00, "all"},
		{"left|top", 0x300, "left|top"},
		{"left|top|right|bottom", 0xF00, "all"},
		{"bottom right", 0xC00, "right|bottom"},
		{"all|left", 0x100, "left"},  // only the exact text is "all"
		{nullptr, 0, ""},
	};
	for (const Case& c : cases)
	{
		Attributes list {{"name", "v"}};
		if (c.text)
			E::setAttribute (list, "attach", c.text);
		auto view = readView (45, list);
		EXPECT_EQ (view->attachment, c.bits) << (c.text ? c.text : "absent");
		Attributes out;
		view->writeAttributes (out);
		EXPECT_EQ (out["attach"], c.written);
	}
}

TEST (ViewElement, FocusWords)
{
	struct Case
	{
		const char8* text;
		uint8 noFocus;
		int32 noRemote;
		const char8* written;
	};
	// Words are found as parts of the text, so "none" counts as "no" and is written back as "no".
	// "noRemote" contains "no" as well but sets only its own flag. When neither flag is set,
	// nothing is written.
	const Case cases[] = {
		{"none", 1, 0, "no"},  // it contains "no"
		{"no", 1, 0, "no"},
		{"noRemote", 0, 1, "noRemote"},
		{"yes", 0, 0, "<absent>"},
	};
	for (const Case& c : cases)
	{
		auto view = readView (45, {{"focus", c.text}});
		EXPECT_EQ (view->noFocus, c.noFocus) << c.text;
		EXPECT_EQ (view->noRemoteFocus, c.noRemote) << c.text;
		Attributes out;
		view->writeAttributes (out);
		EXPECT_EQ (out["focus"], c.written) << c.text;
	}
}

TEST (ViewElement, TitlesAreTranslatedUnlessGivenAsTitleNT)
{
	useGermanTitles ();
	struct Case
	{
		Attributes attributes;
		const char8* title;
		int32 translated;
	};
	// The flag depends only on whether titleNT is present, even when title supplies the text. A
	// title without an entry in the table is kept as it is and still counts as translated.
	const Case cases[] = {
		{{{"title", "Cancel"}}, "Abbrechen", 1},
		{{{"titleNT", "Cancel"}}, "Cancel", 0},
		{{{"title", "Cancel"}, {"titleNT", "Other"}}, "Abbrechen", 0},  // title wins, the flag follows titleNT
		{{{"title", "Untranslated"}}, "Untranslated", 1},
		{{}, "", 1},
	};
	for (const Case& c : cases)
	{
		std::unique_ptr<UIViewElement> view (static_cast<UIViewElement*> (E::createElement (53)));
		// Reading must replace the old title even when the list has none: the case without
		// attributes expects "" rather than this text.
		view->title.assign ("stale");
		view->readAttributes (c.attributes);
		EXPECT_EQ (text (view->title), c.title);
		EXPECT_EQ (view->titleTranslated, c.translated) << c.title;
	}

	auto view = readView (45, {{"titleNT", "Cancel"}, {"tip", "Close the dialog"}});
	EXPECT_EQ (text (view->tooltip), "Dialog schliessen");
	Attributes out;
	auto translated = readView (45, {{"title", "Cancel"}});
	translated->writeAttributes (out);
	EXPECT_EQ (out["title"], "Abbrechen");  // written back translated
	EXPECT_EQ (out["titleNT"], "<absent>");

	// Translation happens during reading, so the option has to be off before readView and can be
	// set again before the result is checked. The option is shared, and leaving it off would
	// change later tests.
	UIDescription::options &= ~UIDescription::kTranslate;
	auto english = readView (45, {{"title", "Cancel"}});
	UIDescription::options |= UIDescription::kTranslate;
	EXPECT_EQ (text (english->title), "Cancel");
}

TEST (ViewElement, WritesTheCommonBlockInOrder)
{
	auto view = readView (45, {{"cursor", "hand"}, {"name", "v"}, {"tipexID", "T1"}, {"size", "0,0,0,0"},
	                           {"command", "Edit|Copy"}, {"focus", "none"}, {"extra", "dropped"}});
	// An attribute already in the list keeps its position and only gets a new value, so "tip"
	// stays first and its "old" becomes "". The others are appended in the writer's order, not in
	// the order they were read. "extra" is not part of the common block and is lost.
	Attributes out {{"tip", "old"}};
	view->writeAttributes (out);
	const char8* expected[] = {"tip", "name", "data", "size", "attach", "title", "tipexID", "command", "cursor", "focus"};
	// Asserted before the loop, which reads ten names by index.
	ASSERT_EQ (out.count (), 10);
	for (int32 i = 0; i < 10; i++)
		EXPECT_EQ (out.name (i), expected[i]) << i;
	EXPECT_EQ (out["tip"], "");
	EXPECT_EQ (out["size"], "");  // all four numbers 0

	auto plain = readView (45, {{"name", "v"}});
	Attributes without;
	plain->writeAttributes (without);
	// tipexID and focus are written only when set, unlike the other attributes, which appear even
	// when empty.
	EXPECT_EQ (without["tipexID"], "<absent>");
	EXPECT_EQ (without["focus"], "<absent>");
}

TEST (ViewElement, TheStreamFormLosesTheIdentifierFocusAndExpression)
{
	auto view = readView (45, {{"name", "v"}, {"data", "d"}, {"size", "1,2,3,4"}, {"attach", "left"},
	                           {"titleNT", "T"}, {"tip", "tip"}, {"tipexID", "ID"}, {"command", "c"},
	                           {"cursor", "hand"}, {"focus", "noRemote"}});
	// Set after reading so that the view has both numbers and a text. Only the numbers reach the
	// stream.
	view->sizeExpression.assign ("0,0,a,b");
	FMemoryStream stream;
	ASSERT_TRUE (view->save (stream));
	// The position after saving is the length of the record; it must be taken before the rewind.
	int64 size = stream.tell ();
	stream.rewind ();
	std::unique_ptr<UIViewElement> read (static_cast<UIViewElement*> (E::createElement (45)));
	ASSERT_TRUE (read->load (stream));
	EXPECT_EQ (text (read->getName ()), "v");
	EXPECT_EQ (text (read->getData ()), "d");
	EXPECT_EQ (Rect (read->left, read->top, read->width, read->height), Rect (1, 2, 3, 4));
	EXPECT_EQ (read->attachment, 0x100u);
	EXPECT_EQ (text (read->title), "T");
	EXPECT_EQ (text (read->tooltip), "tip");
	EXPECT_EQ (text (read->command), "c");
	EXPECT_EQ (text (read->cursor), "hand");
	EXPECT_EQ (text (read->tooltipID), "");
	EXPECT_EQ (read->noRemoteFocus, 0);
	EXPECT_EQ (text (read->sizeExpression), "");
	// The flag is not carried either: titleNT had made it 0 on the source, and the loaded view has
	// 1 again.
	EXPECT_EQ (read->titleTranslated, 1);

	// A stream that ends inside the texts fails.
	stream.rewind ();
	std::string bytes (static_cast<size_t> (size), '\0');
	stream.readRaw (bytes.data (), size);
	// Two bytes short of the full record, so the cut falls behind the title. Loading fails, but
	// fields read before the end keep their new values, which is why the title is already "T"
	// below.
	FMemoryStream cut (bytes.data (), static_cast<int32> (size - 2));
	std::unique_ptr<UIViewElement> partial (static_cast<UIViewElement*> (E::createElement (45)));
	EXPECT_FALSE (partial->load (cut));
	EXPECT_EQ (text (partial->title), "T");
}

TEST (ViewElement, TemplateIsTheNearestEnclosingTemplate)
{
	// Only the outermost element is held by a smart pointer; the others are handed to their
	// parents through addChild.
	std::unique_ptr<E> outer (E::createElement (46));
	E* inner = E::createElement (46);
	E* row = E::createElement (73);
	E* button = E::createElement (50);
	outer->addChild (inner);
	inner->addChild (row);
	row->addChild (button);
	EXPECT_EQ (static_cast<UIViewElement*> (button)->getTemplate (), inner);
	// A template is its own nearest template; the search starts at the element itself, not at its
	// parent.
	EXPECT_EQ (static_cast<UIViewElement*> (inner)->getTemplate (), inner);
	std::unique_ptr<UIViewElement> alone (static_cast<UIViewElement*> (E::createElement (45)));
	EXPECT_EQ (alone->getTemplate (), nullptr);
	static_cast<UIViewElement*> (button)->appendTitle ("OK");
	static_cast<UIViewElement*> (button)->appendTitle ("!");
	EXPECT_EQ (text (static_cast<UIViewElement*> (button)->title), "OK!");
}

TEST (ControlElement, KeepsEveryAttributeAndWritesItBack)
{
	auto control = readView (47, {{"class", "UMeter"}, {"name", "m"}, {"segments", "12"}, {"tip", "x"}});
	auto* c = static_cast<UIControlElement*> (control.get ());
	EXPECT_TRUE (c->isValid ());
	Attributes out;
	c->writeAttributes (out);
	// The kept list comes first, in the order it was read, including attributes the common block
	// does not know, such as "segments". Common attributes it lacked follow after it. "tip" was in
	// the list and so keeps its fourth place.
	const char8* expected[] = {"class", "name", "segments", "tip", "data", "size", "attach", "title", "command", "cursor"};
	ASSERT_EQ (out.count (), 10);
	for (int32 i = 0; i < 10; i++)
		EXPECT_EQ (out.name (i), expected[i]) << i;
	EXPECT_EQ (out["segments"], "12");
	EXPECT_EQ (out["class"], "UMeter");

	// Reading again replaces the kept list.
	c->readAttributes (Attributes {{"name", "m"}});
	EXPECT_FALSE (c->isValid ());
	Attributes again;
	c->writeAttributes (again);
	// The class is written even when there is none, and then it is empty; "segments" went away
	// with the old list.
	EXPECT_EQ (again["class"], "");
	EXPECT_EQ (again["segments"], "<absent>");
}

TEST (ControlElement, AccessorsReadTheKeptList)
{
	auto control = readView (47, {{"class", "UMeter"}, {"count", "x7"}, {"empty", ""}, {"just", "right|bottom"},
	                              {"style", "onoff|immediate|default|border"}});
	auto* c = static_cast<UIControlElement*> (control.get ());
	EXPECT_STREQ (c->getAttribute ("missing"), "");
	String out;
	EXPECT_TRUE (c->getClassName (out));
	EXPECT_EQ (text (out), "UMeter");
	// The form with an out parameter reports an empty value as false, just as for an attribute
	// that is not there. The form that returns the text gives "" for a name that is not in the
	// list.
	EXPECT_FALSE (c->getAttribute ("empty", out));
	EXPECT_TRUE (c->getKeptAttribute ("count", out));

	int32 value = 99;
	EXPECT_FALSE (c->getIntAttribute ("empty", value));
	EXPECT_EQ (value, 99);
	// Characters before the first digit are skipped, so "x7" reads as 7. A failed read, as just
	// above, leaves the variable at 99.
	EXPECT_TRUE (c->getIntAttribute ("count", value));
	EXPECT_EQ (value, 7);
	EXPECT_TRUE (c->getJustification (value));
	EXPECT_EQ (value, 0x22);
	// The same style text is read against a different word table by each getter, and words a table
	// does not know are ignored. Each result replaces the previous value instead of adding to it.
	EXPECT_TRUE (c->getSwitchStyle (value));
	EXPECT_EQ (value, 0x101);
	EXPECT_TRUE (c->getTextStyle (value));
	EXPECT_EQ (value, 0x1);
	EXPECT_TRUE (c->getEditStyle (value));
	EXPECT_EQ (value, 0x80001);  // "immediate" of the edit words
	EXPECT_TRUE (c->getStyleValue (UIViewWords::switchKind, value));
	EXPECT_EQ (value, 1);
	EXPECT_TRUE (c->isDefault ());

	auto bare = readView (47, {{"class", "UMeter"}});
	auto* b = static_cast<UIControlElement*> (bare.get ());
	value = 5;
	EXPECT_FALSE (b->getStyle (UIViewWords::buttonStyle, value));
	// Unlike getIntAttribute, getStyle overwrites the variable with 0 when the attribute is not
	// there.
	EXPECT_EQ (value, 0);
	EXPECT_FALSE (b->getJustification (value));
	EXPECT_FALSE (b->isDefault ());
}

TEST (ControlElement, TheStreamFormCarriesTheKeptList)
{
	auto control = readView (97, {{"class", "UKeyMemo"}, {"name", "memo"}, {"key", "F2"}});
	FMemoryStream stream;
	ASSERT_TRUE (control->save (stream));
	stream.rewind ();
	std::unique_ptr<E> read (E::createElement (97));
	ASSERT_TRUE (read->load (stream));
	auto* c = static_cast<UIControlElement*> (read.get ());
	// "key" is not a common attribute, so it survives only because the stream carries the kept
	// list. The class comes back the same way and keeps the copy valid.
	EXPECT_STREQ (c->getAttribute ("key"), "F2");
	EXPECT_TRUE (c->isValid ());

	// Without a list the count is 0.
	std::unique_ptr<E> empty (E::createElement (47));
	FMemoryStream emptyStream;
	ASSERT_TRUE (empty->save (emptyStream));
	emptyStream.rewind ();
	std::unique_ptr<E> readEmpty (E::createElement (47));
	ASSERT_TRUE (readEmpty->load (emptyStream));
	EXPECT_FALSE (readEmpty->isValid ());
}

TEST (ViewElement, TextKindsJustifyByTheirDefault)
{
	for (int32 code = 61; code <= 68; code++)
	{
		std::unique_ptr<E> element (E::createElement (code));
		if (!element->isKindOf (61))
			continue;  // "updownbox" is no text kind
		auto* textKind = static_cast<UITextElement*> (element.get ());
		// Only code 66 starts out with 1. newInstance has to pass this default on, so the fresh
		// element is checked against the same rule.
		EXPECT_EQ (textKind->getDefaultJustification (), code == 66 ? 1 : 0) << code;
		std::unique_ptr<E> fresh (element->newInstance ());
		EXPECT_EQ (static_cast<UITextElement*> (fresh.get ())->getDefaultJustification (), code == 66 ? 1 : 0);
	}
	std::unique_ptr<E> upDown (E::createElement (65));
	EXPECT_FALSE (upDown->isKindOf (61));
}

TEST (ViewElement, ReadingPlainNumbersAgainDropsAnExpression)
{
	auto view = readView (45, {{"size", "0,0,scheme.buttonwidth,20"}});
	EXPECT_EQ (text (view->sizeExpression), "0,0,scheme.buttonwidth,20");
	view->readAttributes (Attributes {{"rect", "0,0,10,10"}});
	// If the old text stayed, the next resolve would evaluate it and overwrite the width of 10
	// just read.
	EXPECT_EQ (text (view->sizeExpression), "");
	EXPECT_EQ (view->width, 10);
}

} // namespace uiviewelement_test
