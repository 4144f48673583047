/*
 * Checks the collections of name and value pairs that a description builds from its
 * propertycollection elements. The first successful request tests the condition of each property
 * against the words of UIWizard::current, copies those that hold into a UPropertyCollection and
 * caches it; later requests give the same object. If no property qualifies the answer is null and
 * is not cached, so a later request can still succeed. The collection is reference counted and can
 * outlive the description. The last test fills one by hand, without a description.
 */
#include "gui/skin/upropertycollection.h"

#include "gui/skin/uidescription.h"
#include "gui/skin/uidescriptionxmlhandler.h"
#include "gui/skin/uielementkinds.h"
#include "gui/skin/uiwizard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A description read from its resources text, with a builder current whose
// words the conditions test.
class PropertyCollectionTest: public ::testing::Test
{
protected:
	void SetUp () override { UIWizard::current = &wizard; }
	void TearDown () override
	{
		// current points to a member of this fixture, so it must be cleared before the fixture is
		// destroyed.
		UIWizard::current = nullptr;
		if (description)
			description->release ();
	}

	// Wraps the resources in a full document. It may be called again in one test: the earlier
	// description is released first, and its cached collections are no longer asked for.
	UIDescription* read (const std::string& resources)
	{
		const std::string text = "<skin><resources>" + resources + "</resources></skin>";
		UIDescriptionXmlHandler handler (text.c_str (), int32 (text.size ()));
		EXPECT_TRUE (handler.parse (nullptr));
		if (description)
			description->release ();
		description = handler.takeDescription (false);
		return description;
	}

	UIWizard wizard;
	UIDescription* description = nullptr;
};

} // namespace

TEST_F (PropertyCollectionTest, KeepsThePropertiesWhoseConditionHeldAtTheFirstRequest)
{
	// No word is defined yet, so "dark" and "big OR dark" fail while "NOT dark" holds. The blue
	// colour and the depth are left; the bitmap is no property and is passed over.
	read ("<propertycollection name=\"look\">"
	      "<property name=\"color\" value=\"red\" condition=\"dark\"/>"
	      "<property name=\"color\" value=\"blue\" title=\"Colour\" extra=\"x\"/>"
	      "<property name=\"size\" value=\"12\" condition=\"big OR dark\"/>"
	      "<property name=\"depth\" value=\"3\" condition=\"NOT dark\"/>"
	      "<bitmap name=\"notaproperty\" path=\"b.png\"/>"
	      "</propertycollection>");
	UPropertyCollection* look = description->getPropertyCollection ("look");
	ASSERT_NE (look, nullptr);
	// A null name counts the properties of every name.
	EXPECT_EQ (look->countProperties (nullptr), 2);
	EXPECT_STREQ (look->getPropertyValue ("color"), "blue");
	EXPECT_EQ (look->getPropertyInt ("depth", 0), 3);
	// The size property failed its condition, so the caller's default of 77 comes back instead of
	// 12.
	EXPECT_EQ (look->getPropertyInt ("size", 77), 77);
	// The copy holds name and value only.
	auto* copied = static_cast<UIPropertyElement*> (look->getProperty ("color"));
	EXPECT_TRUE (copied->getTitle ().isEmpty ());
	EXPECT_TRUE (copied->getExtra ().isEmpty ());
	// The copy belongs to the collection, not to the element it was read from.
	EXPECT_EQ (copied->getParent (), look);

	// Built once: later words change nothing.
	wizard.defineWord ("dark");
	// With "dark" defined, a rebuild would keep red, blue and size and count 3, so the unchanged 2
	// shows that the cached object answers.
	EXPECT_EQ (description->getPropertyCollection ("look"), look);
	EXPECT_EQ (look->countProperties (nullptr), 2);
	EXPECT_EQ (description->getPropertyCollection ("absent"), nullptr);
}

TEST_F (PropertyCollectionTest, NothingIsCachedUntilAPropertyQualifies)
{
	read ("<propertycollection name=\"late\"><property name=\"a\" value=\"1\" condition=\"ready\"/>"
	      "</propertycollection><propertycollection name=\"none\"/>");
	// "late" has a property whose condition fails, "none" has no property; both answer null.
	EXPECT_EQ (description->getPropertyCollection ("late"), nullptr);
	EXPECT_EQ (description->getPropertyCollection ("none"), nullptr);
	wizard.defineWord ("ready");
	UPropertyCollection* late = description->getPropertyCollection ("late");
	ASSERT_NE (late, nullptr);
	EXPECT_EQ (late->getPropertyInt ("a", 0), 1);

	// Without a builder no condition holds.
	UIWizard::current = nullptr;
	// Reading again gives a fresh description with nothing cached. The word "ready" is still
	// defined in the wizard, but conditions ask the current builder, and there is none.
	read ("<propertycollection name=\"late\"><property name=\"a\" value=\"1\" condition=\"ready\"/>"
	      "</propertycollection>");
	EXPECT_EQ (description->getPropertyCollection ("late"), nullptr);
}

TEST_F (PropertyCollectionTest, IsAnElementAndAReferenceCountedObject)
{
	read ("<propertycollection name=\"p\"><property name=\"k\" value=\"v\"/></propertycollection>");
	UPropertyCollection* kept = description->getPropertyCollection ("p");
	ASSERT_NE (kept, nullptr);
	EXPECT_STREQ (kept->className (), "UPropertyCollection");
	EXPECT_TRUE (kept->isKindOf ("UPropertyCollection"));
	EXPECT_TRUE (kept->isKindOf ("FObject"));
	EXPECT_FALSE (kept->isKindOf ("UPropertyCollection2"));
	// The class can be asked for by name and by number; the number is the one getCode returns.
	EXPECT_TRUE (kept->isKindOf (45));
	EXPECT_EQ (kept->getCode (), 45);
	// The collection does not take over the name "p" of its element, and it has no parent.
	EXPECT_TRUE (kept->getName ().isEmpty ());
	EXPECT_EQ (kept->getParent (), nullptr);

	// A holder outlives the description.
	kept->addRef ();
	// Drops the description's reference, which leaves the one taken above. The pointer is then set
	// to null so that TearDown does not release the description again.
	description->release ();
	description = nullptr;
	EXPECT_EQ (kept->getRefCount (), 1);
	EXPECT_STREQ (kept->getPropertyValue ("k"), "v");
	kept->release ();
}

TEST (UPropertyCollection, AddPropertyAppendsNamedValues)
{
	auto* collection = new UPropertyCollection;
	EXPECT_EQ (collection->countProperties (nullptr), 0);
	// A repeated name is appended, not replaced. The optional index counts among properties of
	// that name, so index 1 finds 50, while getPropertyName counts over the whole collection.
	collection->addProperty (String ("rangeHue"), String ("40"));
	collection->addProperty (String ("rangeHue"), String ("50"));
	collection->addProperty (String ("on"), String ("true"));
	EXPECT_EQ (collection->countProperties ("rangeHue"), 2);
	EXPECT_EQ (collection->getPropertyInt ("rangeHue", 0, 1), 50);
	EXPECT_TRUE (collection->getPropertyBool ("on", false));
	EXPECT_STREQ (collection->getPropertyName (2), "on");
	// Adding properties leaves the count at 1, so a single release is enough.
	EXPECT_EQ (collection->getRefCount (), 1);
	collection->release ();
}
