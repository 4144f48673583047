/*
 * Builds skin elements from attribute lists and checks three things: the fields after reading, the
 * text written back, and what survives a save and load through a memory stream. Most cases go
 * through readKind, which fills a fresh element, and writtenValue, which writes that element into
 * an empty list and picks out one attribute. streamCopy adds the binary round trip. Expected
 * values are often deliberately unequal to the input, because reading applies defaults, masks and
 * fallbacks, and the stream form carries fewer fields than the attribute form. The tests share no
 * state.
 */
#include "gui/skin/uielementkinds.h"

#include "base/fmemorystream.h"
#include "gui/skin/uiviewelement.h"

#include "attributes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace uielementkinds_test {

using skintest::Attributes;

namespace {

using E = UIDescriptionElement;

// The element is default-constructed and read just once, so a field without an attribute in the
// pairs shows the default that reading gives it.
template <class T>
std::unique_ptr<T> readKind (std::initializer_list<std::pair<const char8*, const char8*>> pairs)
{
	auto element = std::make_unique<T> ();
	Attributes list (pairs);
	element->readAttributes (list);
	return element;
}

// The output list starts empty, so "<absent>" means the element did not write that attribute,
// while "" means it wrote it with an empty value.
template <class T>
std::string writtenValue (T& element, const char8* name)
{
	Attributes out;
	element.writeAttributes (out);
	return out[name];
}

TEST (UIBitmapElement, AlphaIsAHexByteWrittenBackInHex)
{
	struct Case
	{
		const char8* alpha;
		int16 stored;
		const char8* written;
	};
	// A leading # selects hex and keeps only the low byte: #12C is 0x12C = 300, and 300 & 0xFF =
	// 44, which is written as #2C. Plain decimal is not masked, so 300 is stored whole and written
	// as #12C; reading that text again would give 44. Without the attribute the field is -1 and
	// the written text is empty.
	const Case cases[] = {{"#80", 128, "#80"}, {nullptr, -1, ""}, {"300", 300, "#12C"}, {"#12C", 44, "#2C"}};
	for (const Case& c : cases)
	{
		auto bitmap = c.alpha ? readKind<UIBitmapElement> ({{"path", "a.png"}, {"alpha", c.alpha}})
		                      : readKind<UIBitmapElement> ({{"path", "a.png"}});
		EXPECT_EQ (bitmap->alpha, c.stored) << (c.alpha ? c.alpha : "none");
		EXPECT_EQ (writtenValue (*bitmap, "alpha"), c.written);
	}
}

TEST (UIBitmapElement, GroupPathAndValidity)
{
	auto bitmap = readKind<UIBitmapElement> ({{"path", "skin/knobs/a.png"}, {"group", "sat|display"}});
	EXPECT_EQ (bitmap->group, 0x20002u);
	EXPECT_EQ (writtenValue (*bitmap, "group"), "sat|display");
	// Forward slashes in a path are turned into backslashes while reading.
	EXPECT_STREQ (bitmap->path.text8 (), "skin\\knobs\\a.png");
	EXPECT_TRUE (bitmap->isValid ());
	EXPECT_TRUE (bitmap->isKindOf (7));
	EXPECT_FALSE (readKind<UIBitmapElement> ({{"name", "x"}})->isValid ());

	// An interval of 0 is replaced by 100 when it is read.
	auto film = readKind<UIFilmstripElement> ({{"path", "f.png"}, {"interval", "0"}});
	EXPECT_EQ (film->interval, 100);
	EXPECT_FALSE (film->isValid ());  // no frames
	EXPECT_TRUE (film->isKindOf (8));

	auto dbitmap = readKind<UIDBitmapElement> ({{"path", "d.png"}, {"center", "10,10,5,5"}});
	// The four numbers of center are left, top, width and height, so right is 10 + 5 = 15. Writing
	// turns the edges back into a width and height of 5.
	EXPECT_EQ (dbitmap->center.right, 15);
	EXPECT_EQ (dbitmap->center.bottom, 15);
	EXPECT_EQ (writtenValue (*dbitmap, "center"), "10,10,5,5");

	// The text "x" is no rectangle, so without a size the section has no area and is not valid.
	// With one, the size supplies the rectangle, and it is written under "rect" as edges: 1 + 3 =
	// 4 and 2 + 4 = 6.
	EXPECT_FALSE (readKind<UISectionElement> ({{"path", "s.png"}, {"rect", "x"}})->isValid ());
	auto section = readKind<UISectionElement> ({{"path", "s.png"}, {"rect", "x"}, {"size", "1,2,3,4"}});
	EXPECT_TRUE (section->isValid ());
	EXPECT_EQ (writtenValue (*section, "rect"), "1,2,4,6");
}

TEST (UIBitmapElement, StreamRefusesAHeldImage)
{
	auto bitmap = readKind<UIBitmapElement> ({{"name", "b"}, {"path", "b.png"}, {"alpha", "#10"}});
	FMemoryStream* stream = new FMemoryStream;
	ASSERT_TRUE (bitmap->save (*stream));
	// Saving succeeds with and without a held image, so the stream now has two records one after
	// the other. The two loads below read them in that order: the first is accepted, the second is
	// refused because its image flag is set.
	bitmap->hasImage = true;
	ASSERT_TRUE (bitmap->save (*stream));
	stream->seek (0, 0);
	UIBitmapElement copy;
	EXPECT_TRUE (copy.load (*stream));
	EXPECT_EQ (copy.alpha, 16);
	EXPECT_STREQ (copy.path.text8 (), "b.png");
	EXPECT_FALSE (copy.load (*stream));
	stream->release ();
}

TEST (UIColorElement, StreamLoadMakesAlphaFull)
{
	UIColorElement color;
	color.color.set (1, 2, 3, 4);
	FMemoryStream* stream = new FMemoryStream;
	ASSERT_TRUE (color.save (*stream));
	stream->seek (0, 0);
	UIColorElement copy;
	ASSERT_TRUE (copy.load (*stream));
	// The saved alpha of 4 does not come back: loading gives 0xFFFF whatever was set, while the
	// other three channels survive.
	EXPECT_EQ (copy.color, UColor (1, 2, 3, 0xFFFF));
	stream->release ();
}

TEST (UIElementKinds, WordsAndNamesOfDefinitionKinds)
{
	auto value = readKind<UIValueDefineElement> ({{"type", "int"}, {"scope", "local"}, {"min", "#1FF"}});
	EXPECT_EQ (value->type, 0x66u);
	// The hex minimum is cut to its low byte like a bitmap's alpha: 0x1FF becomes 0xFF = 255.
	EXPECT_EQ (value->minimum, 255);
	EXPECT_EQ (writtenValue (*value, "type"), "int");
	EXPECT_EQ (writtenValue (*value, "scope"), "local");
	// This kind has no stream form, so save reports failure. The temporary stream lives until the
	// call has returned.
	EXPECT_FALSE (value->save (*std::make_unique<FMemoryStream> ()));

	// getName falls back to another attribute when there is no name: the template here, then the
	// file (with its slashes converted) and the comment text below. An explicit name wins over the
	// template. The temporary element and string last until the end of the full expression, so the
	// text8 pointers stay valid during the comparison.
	EXPECT_STREQ (readKind<UITagItemElement> ({{"template", "T"}})->getName ().text8 (), "T");
	EXPECT_STREQ (readKind<UITagItemElement> ({{"name", "N"}, {"template", "T"}})->getName ().text8 (), "N");
	EXPECT_STREQ (readKind<UIIncludeElement> ({{"file", "a/b.xml"}})->getName ().text8 (), "a\\b.xml");
	EXPECT_STREQ (readKind<UICommentElement> ({{"comment", "c"}})->getName ().text8 (), "c");
	EXPECT_EQ (readKind<UIDefineElement> ({{"value", "#80"}})->value, 128);
}

TEST (UIElementKinds, LogicKinds)
{
	auto frame = readKind<UIColElement> ({{"style", "horizontal|vertical|clip"}, {"attach", "all"}});
	// Three style words are given, but the result holds a single bit.
	EXPECT_EQ (frame->style, 0x20u);
	EXPECT_EQ (writtenValue (*frame, "attach"), "all");
	EXPECT_TRUE (frame->isKindOf (34));

	auto loop = readKind<UIForElement> ({{"variable", "i"}, {"range", "5"}, {"offset", "1,2"}, {"style", "failskip"}});
	// A range needs two numbers. The lone "5" is not taken as an end value, so both bounds stay 0,
	// and they are still written as "0,0".
	EXPECT_EQ (loop->rangeFirst, 0);
	EXPECT_EQ (loop->rangeSecond, 0);
	EXPECT_EQ (loop->offsetY, 2);
	EXPECT_EQ (loop->step, 1);
	EXPECT_EQ (loop->style, 1u);
	// The style is read but not written back, so a loop loses it in an attribute round trip.
	EXPECT_EQ (writtenValue (*loop, "style"), "<absent>");
	EXPECT_EQ (writtenValue (*loop, "range"), "0,0");

	auto mutableElement = readKind<UIMutableElement> ({{"name", "n"}, {"variable", "v"}});
	// The name attribute is ignored by this kind; only the variable is kept.
	EXPECT_TRUE (mutableElement->getName ().isEmpty ());
	EXPECT_STREQ (mutableElement->variable.text8 (), "v");

	auto variant = readKind<UIVariantElement> ({{"condition", "a AND b"}, {"name", "x"}});
	// The condition doubles as the name and replaces the given "x", and no name attribute is
	// written.
	EXPECT_STREQ (variant->getName ().text8 (), "a AND b");
	EXPECT_EQ (writtenValue (*variant, "name"), "<absent>");
}

TEST (UIElementKinds, LayoutViewKinds)
{
	EXPECT_EQ (readKind<UIAlignElement> ({})->style, 3u);
	// A style without a known word gives the same value as no style at all.
	EXPECT_EQ (readKind<UIAlignElement> ({{"style", "nothing"}})->style, 3u);

	auto templ = readKind<UITemplateElement> ({{"style", "dialogstyle"}});
	EXPECT_EQ (templ->preset, 0x800F0u);
	EXPECT_EQ (templ->windowStyle, 0x800F0u);
	// The one preset word sets several bits, and writing lists a word for each part it finds. The
	// output is therefore longer than the input.
	EXPECT_EQ (writtenValue (*templ, "style"), "dialogstyle|closebutton|title|frame|menu");

	// In a size limit, -1 stands for the view's own extent and * for the largest int32. The -1
	// entries become 40 and 30 only in resolve, since the size may still be an expression before
	// that.
	auto limits = readKind<UITemplateElement> ({{"size", "0,0,40,30"}, {"sizelimit", "-1,-1,*,*"}});
	limits->resolve ();
	EXPECT_EQ (limits->sizeLimits[0], 40);
	EXPECT_EQ (limits->sizeLimits[1], 30);
	EXPECT_EQ (limits->sizeLimits[2], 2147483647);

	// The style decides which attribute feeds cellSize: rowheight when vertical, colwidth
	// otherwise. The colwidth of 7 is therefore ignored here and the cell size stays at -1.
	auto vertical = readKind<UIRowColumnElement> ({{"style", "vertical"}, {"colwidth", "7"}});
	EXPECT_EQ (vertical->cellSize, -1);
	EXPECT_EQ (writtenValue (*vertical, "rowheight"), "-1");
	EXPECT_EQ (writtenValue (*vertical, "colwidth"), "<absent>");
	auto horizontal = readKind<UIRowColumnElement> ({{"colwidth", "7"}, {"spacing", "1+1,0,0,0"}});
	EXPECT_EQ (horizontal->cellSize, 7);
	// Spacing that is not plain numbers is kept as text until resolve evaluates it, 1+1 giving 2,
	// and then clears the text.
	horizontal->resolve ();
	EXPECT_EQ (horizontal->spacing[0], 2);
	EXPECT_TRUE (horizontal->spacingExpression.isEmpty ());

	auto decor = readKind<UIDecorElement> ({{"style", "bogus"}});
	// An unknown word falls back to 0, which is also the value of "workarea", so that word is what
	// gets written.
	EXPECT_EQ (decor->style, 0);
	EXPECT_EQ (writtenValue (*decor, "style"), "workarea");
	auto check = readKind<UICheckBoxElement> ({{"style", "cross|push"}, {"title-value", "t"}});
	EXPECT_EQ (check->style, 0x9u);
	EXPECT_EQ (writtenValue (*check, "style"), "cross|push");
	EXPECT_EQ (writtenValue (*readKind<UIButtonElement> ({}), "style"), "<absent>");
}

// Returns null when either the save or the load fails; the load is not tried after a failed save.
// The stream must be moved back to its start in between, or the load would begin at the end of the
// saved data. The stream is released on both outcomes.
template <class T>
std::unique_ptr<T> streamCopy (T& element)
{
	FMemoryStream* stream = new FMemoryStream;
	auto copy = std::make_unique<T> ();
	bool ok = element.save (*stream);
	stream->seek (0, 0);
	ok = ok && copy->load (*stream);
	stream->release ();
	return ok ? std::move (copy) : nullptr;
}

TEST (UIElementKinds, StreamFormsLeaveOutWhatTheyDoNotCarry)
{
	auto button = readKind<UIButtonElement> ({{"name", "b"}, {"style", "default"}});
	auto buttonCopy = streamCopy (*button);
	ASSERT_TRUE (buttonCopy);
	EXPECT_STREQ (buttonCopy->getName ().text8 (), "b");
	// The default flag was set by the style but is not in the stream, so the copy has the
	// constructor's 0.
	EXPECT_EQ (buttonCopy->isDefaultButton, 0);

	auto decor = readKind<UIDecorElement> ({{"style", "framerect"}, {"bgcolor", "red"}});
	auto decorCopy = streamCopy (*decor);
	ASSERT_TRUE (decorCopy);
	// Decor styles can be negative, and the sign has to survive the stream.
	EXPECT_EQ (decorCopy->style, -3);
	EXPECT_TRUE (decorCopy->backgroundColor.isEmpty ());

	auto check = readKind<UICheckBoxElement> ({{"bitmap", "bm"}, {"title-value", "t"}});
	auto checkCopy = streamCopy (*check);
	ASSERT_TRUE (checkCopy);
	EXPECT_STREQ (checkCopy->bitmap.text8 (), "bm");
	EXPECT_TRUE (checkCopy->titleValue.isEmpty ());

	auto item = readKind<UICustomItemElement> ({{"name", "i"}, {"group", "g"}, {"command", "c"}});
	auto itemCopy = streamCopy (*item);
	ASSERT_TRUE (itemCopy);
	EXPECT_STREQ (itemCopy->group.text8 (), "g");
	EXPECT_TRUE (itemCopy->command.isEmpty ());

	auto rowcol = readKind<UIRowColumnElement> ({{"style", "vertical"}, {"spacing", "1,2,3,4"}, {"rowheight", "9"}});
	auto rowcolCopy = streamCopy (*rowcol);
	ASSERT_TRUE (rowcolCopy);
	EXPECT_EQ (rowcolCopy->spacing[3], 4);
	EXPECT_EQ (rowcolCopy->cellSize, 9);

	UIWindowComposerItemElement composerItem;
	EXPECT_FALSE (streamCopy (composerItem));
}

TEST (UIElementKinds, FontColumnAndAnimationForms)
{
	auto font = readKind<UIFontElement> ({{"mode", "Opaque"}, {"style", "bold|mono-spacing"}});
	// Mode words are matched with case: "Opaque" is not recognised and gives 0, while "opaque"
	// below gives 1.
	EXPECT_EQ (font->mode, 0);
	EXPECT_EQ (font->size, 12);
	EXPECT_EQ (font->style, 0x201);
	EXPECT_STREQ (font->color.text8 (), "black");
	EXPECT_FALSE (font->isValid ());
	EXPECT_EQ (readKind<UIFontElement> ({{"face", "Arial"}, {"mode", "opaque"}})->mode, 1);

	auto column = readKind<UIColumnElement> (
		{{"data", "d"}, {"style", "bitmap|edit"}, {"bitmap", "icons"}, {"just", "left"}});
	EXPECT_EQ (column->style, 0x10010u);
	// With the bitmap style the data name comes from the bitmap attribute, so "icons" takes the
	// place of "d".
	EXPECT_STREQ (column->getData ().text8 (), "icons");
	EXPECT_EQ (writtenValue (*column, "just"), "");
	EXPECT_EQ (writtenValue (*column, "style"), "bitmap|edit");
	EXPECT_EQ (writtenValue (*column, "bitmap"), "icons");
	EXPECT_EQ (column->justification, 1u);

	auto animation = readKind<UIAnimationElement> ({{"name", "a"}, {"speed", "3"}, {"mode", "repeat|backward"}});
	EXPECT_EQ (animation->mode, 0x21);
	EXPECT_EQ (writtenValue (*animation, "speed"), "3");
	auto plain = readKind<UIAnimationElement> ({{"name", "a"}});
	EXPECT_EQ (writtenValue (*plain, "bitmap"), "");
	auto animationCopy = streamCopy (*animation);
	ASSERT_TRUE (animationCopy);
	EXPECT_EQ (writtenValue (*animationCopy, "speed"), "3");

	EXPECT_STREQ (readKind<UIWindowComposerItemElement> ({{"template", "T"}})->getName ().text8 (), "T");
}

} // namespace

} // namespace uielementkinds_test
