// Tag lists: built from a description's "taglist" element, and the silent
// fill of a string list value with the tag titles.

#include "gui/skin/utaglist.h"

#include "gui/app/ulistvalue.h"
#include "gui/app/valuetesting.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uidescriptionxmlhandler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Null when the text does not parse, which the caller asserts first. Otherwise the handler gives
// the description up to the caller, who releases it; the handler itself ends with this function.
UIDescription* readDescription (const char8* text)
{
	UIDescriptionXmlHandler handler (text, static_cast<int32> (std::strlen (text)));
	if (!handler.parse (nullptr))
		return nullptr;
	return handler.takeDescription (true);
}

std::u16string titleOf (const StringTriple* tag)
{
	// Works on a copy, so the tag's own title keeps its encoding; text16 needs the wide form.
	String title (tag->title);
	title.makeWide ();
	return title.text16 ();
}

// The titles are UTF-8 bytes. The "e" after \x9F is written \x65 because a hex escape takes in the
// hex digits that follow, and a plain "e" is one. "titleNT" and "title" both supply a title, and
// the third item has neither.
const char8* const kTagLists =
	"<skin><resources>"
	"<taglist name=\"modes\">"
	"<tagitem name=\"ModeA\" titleNT=\"Gr\xC3\xB6\xC3\x9F\x65 \xE6\x97\xA5\" data=\"1\"/>"
	"<tagitem template=\"ModeB\" title=\"B\xC3\xA9\" data=\"two\"/>"
	"<tagitem name=\"ModeC\"/>"
	"</taglist>"
	"<taglist name=\"empty\"></taglist>"
	"</resources></skin>";

} // namespace

TEST (UTagList, TagItemsBecomeTagsInDocumentOrderWithWideTitles)
{
	UIDescription* description = readDescription (kTagLists);
	ASSERT_NE (description, nullptr);
	UTagList* list = description->getTagList ("modes");
	ASSERT_NE (list, nullptr);
	EXPECT_TRUE (list->isA ("UTagList"));
	EXPECT_TRUE (list->isKindOf ("FObject"));
	ASSERT_EQ (list->countTags (), 3);

	EXPECT_STREQ (list->getTag (0)->name.text8 (), "ModeA");
	EXPECT_EQ (titleOf (list->getTag (0)), u"Gr\u00F6\u00DFe \u65E5");
	EXPECT_STREQ (list->getTag (0)->value.text8 (), "1");
	// A nameless item is named after its template.
	EXPECT_STREQ (list->getTag (1)->name.text8 (), "ModeB");
	EXPECT_EQ (titleOf (list->getTag (1)), u"B\u00E9");
	EXPECT_STREQ (list->getTag (1)->value.text8 (), "two");
	EXPECT_EQ (titleOf (list->getTag (2)), u"");
	// With three tags the last index is 2; an index equal to the count gives null.
	EXPECT_EQ (list->getTag (3), nullptr);
	list->release ();

	// Made anew for every caller.
	UTagList* again = description->getTagList ("modes");
	ASSERT_NE (again, nullptr);
	EXPECT_EQ (again->countTags (), 3);
	again->release ();

	// No tag items, or no such list: nothing.
	EXPECT_EQ (description->getTagList ("empty"), nullptr);
	EXPECT_EQ (description->getTagList ("missing"), nullptr);
	EXPECT_EQ (UIDescription::createTagList (nullptr), nullptr);
	description->release ();
}

TEST (UTagList, NullTextsAddEmptyTags)
{
	UTagList list;
	list.addTag (nullptr, nullptr, nullptr);
	ASSERT_EQ (list.countTags (), 1);
	EXPECT_TRUE (list.getTag (0)->name.isEmpty ());
	EXPECT_TRUE (list.getTag (0)->title.isEmpty ());
	EXPECT_TRUE (list.getTag (0)->value.isEmpty ());
}

class UTagListFill: public valuetest::ValueFixture
{
};

TEST_F (UTagListFill, ReplacesTheStringsWithoutTellingDependents)
{
	UTagList list;
	list.addTag ("a", u"Alpha", "1");
	list.addTag ("b", u"", "2");
	list.addTag ("c", u"Gamma", "3");

	// Four strings against three tags: a count of 3 after the fill shows that the old strings went
	// away rather than being written over in part.
	const char16* old[] = {u"x", u"y", u"z", u"w", nullptr};
	TRefHolder<UStringListValue> value (new UStringListValue (old), false);
	watch (value);
	// Empties what is already pending, so that the empty result after the fill speaks for the fill
	// alone.
	flushed ();

	EXPECT_TRUE (list.fillStringList (value));
	ASSERT_EQ (value->getCount (), 3);
	EXPECT_EQ (std::u16string (value->getStringAt (0)), u"Alpha");
	EXPECT_EQ (std::u16string (value->getStringAt (1)), u"");
	EXPECT_EQ (std::u16string (value->getStringAt (2)), u"Gamma");
	EXPECT_TRUE (flushed ().empty ());

	// Notification is on again afterwards.
	value->addString (u"more");
	EXPECT_FALSE (flushed ().empty ());
}
