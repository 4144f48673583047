/*
 * Checks how the attributes of a font element become a UFont and how a font is written back into
 * them. fontFromElement goes through the element's face list for an installed face, then for a
 * portable standard name, and last takes the scheme font that has the element's name. The fixture
 * fakes the installed faces with a test graphics factory and sets a main scheme. The factory, the
 * face cache, the main scheme and its override are process-wide, so TearDown resets them before
 * the next test. A failed lookup must leave the caller's font unchanged.
 */
#include "gui/skin/uidescriptionfonts.h"

#include "collect/cmarray.h"
#include "gui/draw/udrawdevice.h"
#include "gui/draw/ufont.h"
#include "gui/draw/uscheme.h"
#include "gui/skin/uielementkinds.h"
#include "../draw/fontengine.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace fontelements_test {

using namespace fonttest;

namespace {

// Installed faces "Arial" and "Courier New"; a main scheme whose "label" is
// italic Tahoma 11 in blue.
class FontElementTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		// Empties the face cache first, so that no face found through an earlier test's collection
		// answers here.
		UFontFaceCache::removeAll ();
		collection = new TestCollection (log);
		collection->addFamily (u"Arial");
		collection->addFamily (u"Courier New");
		auto* factory = new TestFactory (collection);
		setGraphicsFactory (factory);
		// The fixture gives up its own reference once the factory is installed; TearDown just
		// resets the global to null.
		factory->release ();

		scheme = new UScheme;
		UFont label (u"Tahoma", 11, UFont::kItalic, 0, 1.0f);
		label.setColor (UColor (uint32 (0xFF0000FF)));
		// Index 1 is the slot the name "label" finds. Its blue colour tells a kept scheme colour
		// from the default black in the cases below.
		scheme->setFont (1, label);
		UScheme::setMainScheme (scheme);
	}
	void TearDown () override
	{
		UScheme::setCurrentOverride (nullptr);
		// The globals let go of the schemes before the fixture releases its own, so neither points
		// to an object that is gone.
		UScheme::setMainScheme (nullptr);
		scheme->release ();
		UFontFaceCache::removeAll ();
		setGraphicsFactory (nullptr);
		collection->release ();
	}

	// Goes through an attribute list, the way a parsed element gets its fields. The element copies
	// what it needs before the list is released. The caller deletes the element; it is not
	// reference counted here.
	static UIFontElement* element (std::vector<std::pair<const char8*, const char8*>> attributes)
	{
		CmArray* list = UIDescriptionElement::newAttributeList ();
		for (auto& a : attributes)
			UIDescriptionElement::setAttribute (list, a.first, a.second);
		auto* font = new UIFontElement;
		font->readAttributes (list);
		list->release ();
		return font;
	}

	EngineLog log;
	TestCollection* collection = nullptr;
	UScheme* scheme = nullptr;
};

std::u16string name (const UFont& font)
{
	// A std::u16string must not be made from a null pointer, so a font without a name text gives
	// an empty string.
	return font.getName ().text16 () ? font.getName ().text16 () : u"";
}

struct FontCase
{
	std::vector<std::pair<const char8*, const char8*>> attributes;
	std::u16string name;
	int32 size;
	int16 style;
	int16 options;
	uint32 color;
};

} // namespace

TEST_F (FontElementTest, InstalledFaceThenStandardFaceThenSchemeFont)
{
	// A missing size gives 12 and a missing colour opaque black for a face. For a scheme font,
	// size "30" is ignored in favour of 11, and a missing colour also gives black, not the
	// scheme's blue; just a colour that fails to parse leaves the blue in place.
	const FontCase cases[] = {
	    // The first installed face of the list, with the element's size, style, mode and colour.
	    {{{"face", "Nope, Arial ,Courier New"}, {"size", "14"}, {"style", "bold"}, {"color", "#102030"}},
	     u"Arial", 14, UFont::kBold, 0, 0xFF102030},
	    {{{"face", " , Courier New"}, {"mode", "opaque"}}, u"Courier New", 12, 0, 1, 0xFF000000},
	    // No installed face: the first portable standard name.
	    {{{"face", "Nope, helvetica, courier"}, {"size", "9"}, {"style", "italic"}, {"mode", "opaque"}},
	     UFont (2, 9, 0, 0, 1.0f).getName ().text16 (), 9, UFont::kItalic, 1, 0xFF000000},
	    // Neither: the scheme font of the element's name, keeping its size and
	    // its style unless the element has one.
	    {{{"name", "label"}, {"face", "Nope"}, {"size", "30"}}, u"Tahoma", 11, UFont::kItalic, 0, 0xFF000000},
	    {{{"name", "label"}, {"style", "bold"}, {"mode", "opaque"}}, u"Tahoma", 11, UFont::kBold, 1, 0xFF000000},
	    // A colour text that does not parse keeps the colour the font had.
	    {{{"name", "label"}, {"color", "no colour"}}, u"Tahoma", 11, UFont::kItalic, 0, 0xFF0000FF},
	    {{{"face", "Arial"}, {"color", "no colour"}}, u"Arial", 12, 0, 0, 0xFF000000},
	};
	for (const FontCase& c : cases)
	{
		SCOPED_TRACE (c.attributes[0].second);
		UIFontElement* e = element (c.attributes);
		// Starts from values that none of the cases expects, so a field that fontFromElement
		// forgets to set shows up.
		UFont font (u"Before", 99, 0, 5, 1.0f);
		font.setColor (UColor (uint32 (0xFFABCDEF)));
		ASSERT_TRUE (fontFromElement (e, font));
		EXPECT_EQ (name (font), c.name);
		EXPECT_EQ (font.getSize (), c.size);
		EXPECT_EQ (font.getStyle (), c.style);
		EXPECT_EQ (font.getOptions (), c.options);
		EXPECT_EQ (font.getColor ().getARGB (), c.color);
		delete e;
	}
}

TEST_F (FontElementTest, FontFieldsReadBackAsTheSameFont)
{
	UFont arial (u"Arial", 14, UFont::kBold | UFont::kItalic, 1, 1.0f);
	arial.setColor (UColor (uint32 (0xFF102030)));
	UFont translucent (u"Courier New", 9, 0, 0, 1.0f);
	// An alpha of 0x80 checks that the colour's transparency survives the text form, too.
	translucent.setColor (UColor (uint32 (0x80FF0000)));
	for (const UFont& font : {arial, translucent, UFont (u"Arial", 12, 0, 0, 1.0f)})
	{
		SCOPED_TRACE (name (font).size ());
		// Every font field begins with a different value, and "Nope" is not installed, so the
		// lookup below can succeed only if setFontFields replaced the face.
		UIFontElement* e = element ({{"name", "label"}, {"face", "Nope"}, {"size", "30"}, {"style", "underline"}});
		e->setFontFields (font);
		EXPECT_STREQ (e->getName ().text8 (), "label") << "the name stays";
		UFont read (u"Before", 99, 0, 5, 1.0f);
		ASSERT_TRUE (fontFromInstalledFace (e, read));
		EXPECT_EQ (read, font);

		// The fields survive the element's text form.
		CmArray* list = UIDescriptionElement::newAttributeList ();
		e->writeAttributes (list);
		UIFontElement copy;
		copy.readAttributes (list);
		list->release ();
		UFont reread;
		ASSERT_TRUE (fontFromInstalledFace (&copy, reread));
		EXPECT_EQ (reread, font);
		delete e;
	}
}

TEST_F (FontElementTest, FailingElementLeavesTheFontAsItWas)
{
	UFont before (u"Before", 99, 0, 5, 1.0f);
	// The three failures are an unknown scheme name, "Label" in the wrong case, and an empty face
	// list without a name.
	for (UIFontElement* e : {element ({{"face", "Nope"}, {"name", "notascheme font"}}), element ({{"name", "Label"}}),
	                         element ({{"face", ""}})})
	{
		UFont font (before);
		EXPECT_FALSE (fontFromElement (e, font));
		EXPECT_EQ (font, before);
		delete e;
	}

	// Without any scheme a scheme font name finds nothing.
	UScheme::setMainScheme (nullptr);
	// "label" is in the scheme from SetUp, so what makes this lookup fail is the missing main
	// scheme alone.
	UIFontElement* label = element ({{"name", "label"}});
	UFont font (before);
	EXPECT_FALSE (fontFromSchemeFont (label, font));
	EXPECT_EQ (font, before);
	delete label;
}

TEST_F (FontElementTest, SchemeOverrideIsTheSchemeInForce)
{
	UScheme* other = new UScheme;
	other->setFont (0, UFont (u"Verdana", 15, 0, 0, 1.0f));
	// The fixture's main scheme sets no font for "message", so Verdana 15 can come only from the
	// override.
	UScheme::setCurrentOverride (other);
	UIFontElement* message = element ({{"name", "message"}});
	UFont font;
	ASSERT_TRUE (fontFromSchemeFont (message, font));
	EXPECT_EQ (name (font), u"Verdana");
	EXPECT_EQ (font.getSize (), 15);
	delete message;
	// The override is cleared before the scheme is released, or the global would point to a
	// deleted object.
	UScheme::setCurrentOverride (nullptr);
	other->release ();
}

// Names match by exact case, and an unknown or null name gives -1. "column" at 13 is the last
// entry, so index 14 gives null.
TEST (UScheme, FontNamesFollowTheTable)
{
	EXPECT_EQ (UScheme::getFontIndex ("message"), 0);
	EXPECT_EQ (UScheme::getFontIndex ("smalldata"), 6);
	EXPECT_EQ (UScheme::getFontIndex ("column"), 13);
	EXPECT_EQ (UScheme::getFontIndex ("Column"), -1);
	EXPECT_EQ (UScheme::getFontIndex (nullptr), -1);
	EXPECT_STREQ (UScheme::getFontName (9), "monospaced");
	EXPECT_EQ (UScheme::getFontName (14), nullptr);
}

} // namespace fontelements_test
