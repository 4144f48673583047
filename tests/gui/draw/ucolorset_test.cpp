// Colour sets: reading by index and name, notifications held and released,
// the defaults, skin overrides of single entries, the colour adjustments and
// both stored forms read as outside data.

#include "gui/draw/ucolorset.h"

#include "base/fattributes.h"
#include "base/fupdatehandler.h"
#include "collect/cmstring.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/uscheme.h"
#include "gui/skin/uiwizard.h"
#include "storage/fnpath.h"
#include "storage/tempfolder.h"
#include "valuearchive.h"

#include <gtest/gtest.h>

#include <string>

namespace ucolorset_test {

namespace {

// The conversion runs on a copy because makeNarrow changes the string in place and the argument is
// const. 65001 is the UTF-8 code page. A null text8 becomes "", as a std::string must not be built
// from a null pointer.
std::string narrow (const String& text)
{
	String copy (text);
	copy.makeNarrow (65001);
	return copy.text8 () ? copy.text8 () : "";
}

// Counts the change messages of the set it watches.
class Watcher: public FObject
{
public:
	// Asks for the update handler before registering and ignores the result: the call is there so
	// that the handler is in place by the time addDependent runs.
	explicit Watcher (UColorSet& set) : set (set)
	{
		UpdateHandler::instance ();
		set.addDependent (this);
	}
	// Unregisters from the set, so the set must outlive the watcher. The tests declare the set
	// first, and locals are destroyed in reverse order.
	~Watcher () override { set.removeDependent (this); }
	void update (FUnknown*, int32 message) override
	{
		// Only message 1 is counted; a message with another number leaves told as it is.
		if (message == 1)
			told++;
	}
	UColorSet& set;
	int32 told = 0;
};

// Red, Green, Red.
void fill (UColorSet& set)
{
	// The name Red is given twice with different colours, at 0 and 2, so that a lookup by name
	// shows which of the two wins.
	set.addColor ("Red", UColor (0xFFFF0000u));
	set.addColor ("Green", UColor (0xFF00FF00u));
	set.addColor ("Red", UColor (0xFF800000u));
}

} // namespace

TEST (UColorSet, OutOfRangeIndexesAnswerFixedValuesAndNamesFindTheLastMatch)
{
	UColorSet set ("Palette");
	fill (set);
	// With three entries the valid indexes are 0 to 2, so -1 and 3 lie just outside at either end.
	for (int32 index : {-1, 3})
	{
		EXPECT_EQ (narrow (set.getName (index)), "Index out of range!");
		EXPECT_EQ (set.getColor (index).getARGB (), UColor::getPredefinedARGB (1));
	}
	int32 index = 0;
	EXPECT_TRUE (set.findName ("Red", index));
	EXPECT_EQ (index, 2);
	// Names are matched with their case. A failed search overwrites the index with -1 instead of
	// leaving the 2 found before.
	EXPECT_FALSE (set.findName ("red", index));
	EXPECT_EQ (index, -1);
	EXPECT_EQ (set.getColorByName ("Red").getARGB (), 0xFF800000u);
	// Entries 0 and 2 now hold the same colour. The search by colour answers 0, the first match,
	// while the search by name answers the last.
	set.setColor (2, UColor (0xFFFF0000u));
	EXPECT_EQ (set.indexOfColor (UColor (0xFFFF0000u)), 0) << "the first colour";
	EXPECT_EQ (set.indexOfColor (UColor (0xFF123456u)), -1);

	// Inserting at 1 gives Red, Blue, Green, Red; removing entry 0 then leaves Blue, Green, Red.
	set.addColor ("Blue", UColor (0xFF0000FFu), 1);
	EXPECT_EQ (narrow (set.getName (1)), "Blue");
	set.removeEntry (0);
	EXPECT_EQ (narrow (set.getName (0)), "Blue");
	EXPECT_EQ (set.getCount (), 3);
}

TEST (UColorSet, HeldNotificationsAreSentOnceOnRelease)
{
	UColorSet set ("Palette");
	fill (set);
	Watcher watcher (set);
	set.setColor (0, UColor (0xFF010101u));
	EXPECT_EQ (watcher.told, 1);
	EXPECT_FALSE (set.holdNotifications (true));
	// Ten edits spread over entries 0, 1 and 2 while messages are held. They add nothing to the
	// count until the release, which sends one message for all ten, so told goes from 1 to 2.
	for (int32 i = 0; i < 10; i++)
		set.setColor (i % 3, UColor (0xFF000000u | uint32 (i)));
	EXPECT_EQ (watcher.told, 1);
	EXPECT_TRUE (set.holdNotifications (false));
	EXPECT_EQ (watcher.told, 2);
	set.holdNotifications (false);
	EXPECT_EQ (watcher.told, 2) << "nothing pending";

	// Indexes outside the entries: setColor stores and tells nothing, setName
	// and removeEntry tell all the same.
	set.setColor (7, UColor (0xFF000000u));
	EXPECT_EQ (watcher.told, 2);
	set.setName (7, "x");
	set.removeEntry (7);
	// Two messages before, plus one each from setName and removeEntry, make 4.
	EXPECT_EQ (watcher.told, 4);
}

TEST (UColorSet, ResettingToTheDefaultsKeepsOrRebuildsTheEntries)
{
	UColorSet set ("Palette");
	fill (set);
	// Takes the three present entries as the defaults. The edits after it change the live entries
	// alone, which is what lets the reset bring back the first colour and the name Green.
	set.makeDefault ();
	set.setColor (0, UColor (0xFF111111u));
	set.setName (1, "Grass");
	Watcher watcher (set);
	set.resetToDefaults ();
	// The number of entries still equals that of the defaults, so they are kept and a single
	// message covers both the restored colour and the restored name.
	EXPECT_EQ (watcher.told, 1);
	EXPECT_EQ (set.getColor (0).getARGB (), 0xFFFF0000u);
	EXPECT_EQ (narrow (set.getName (1)), "Green");

	// With two entries against three defaults the reset cannot keep the entries and builds them
	// anew.
	set.removeEntry (2);
	// Clears the count after removeEntry has sent its own message, so the 4 below belongs to the
	// reset alone: 1 for the removal and 3 for the additions.
	watcher.told = 0;
	set.resetToDefaults ();
	EXPECT_EQ (set.getCount (), 3);
	EXPECT_EQ (watcher.told, 4) << "the removal, then one for each added entry";
}

TEST (UColorSet, LightenKeepsLightnessWithinTheScale)
{
	UColorSet set ("Palette");
	UColor light;
	light.setHSL (0, 128, 230);
	set.addColor ("Light", light);
	int32 h, s, l;
	set.getColor (0).getHSL (h, s, l);
	// The lightness is read back instead of being taken as 230, since the conversion to a colour
	// and back may shift it a little. At 228 or more, adding 40 would give at least 268, so the
	// result has to be cut to 255.
	const int32 before = l;
	ASSERT_GE (before, 228);
	set.lighten (40);
	set.getColor (0).getHSL (h, s, l);
	EXPECT_EQ (l, 255);
	// 300 is more than the whole scale: taken from 255 it would give -45, and the result stops at
	// 0.
	set.darken (300);
	set.getColor (0).getHSL (h, s, l);
	EXPECT_EQ (l, 0);
}

//------------------------------------------------------------------------------
// Skin overrides

namespace {

// Gives each test a temporary folder and a main scheme of its own, which the skin's colours are
// read into and the colour sets look them up in.
struct ColorSetSkinTest: TempFolder
{
	void SetUp () override
	{
		TempFolder::SetUp ();
		scheme = new UScheme;
		UScheme::setMainScheme (scheme);
	}
	void TearDown () override
	{
		// The main scheme is unset before the release, so that no pointer to a deleted scheme
		// stays behind. The wizard is shared by the whole process, and its description is cleared
		// so that this skin does not reach later tests.
		UScheme::setMainScheme (nullptr);
		scheme->release ();
		UIWizard::getInstance ()->setDescription (nullptr);
		TempFolder::TearDown ();
	}
	UScheme* scheme = nullptr;
};

} // namespace

TEST_F (ColorSetSkinTest, ASkinColourOfTheEntrysKeyReplacesTheGivenOne)
{
	// The key is made of "ColorSet", the set's name, the entry's index and the entry's name,
	// joined by dots. Entry 0 of Palette therefore matches, while the second Red looks for
	// "ColorSet.Palette.1.Red", which the skin does not have.
	writeFile ("skin.xml", "<skin><scheme><color name=\"ColorSet.Palette.0.Red\" value=\"#123456\"/></scheme>"
	                       "<templates><template name=\"Main\"/></templates></skin>");
	FNPath path (win ("skin.xml").c_str (), FPath::kFile);
	UIWizard* wizard = UIWizard::getInstance ();
	ASSERT_TRUE (wizard->loadSkin (&path));
	ASSERT_TRUE (wizard->reloadDescription ());
	UColor found;
	// Checks first that the skin colour reached the scheme, so that a failure further down points
	// at the colour set and not at the loading.
	ASSERT_TRUE (scheme->findSkinColor ("ColorSet.Palette.0.Red", found));

	UColorSet set ("Palette");
	set.addColor ("Red", UColor (0xFFFF0000u));
	set.addColor ("Red", UColor (0xFFFF0000u));
	EXPECT_EQ (set.getColor (0).getARGB (), 0xFF123456u);
	EXPECT_EQ (set.getColor (1).getARGB (), 0xFFFF0000u) << "entry 1 has a key of its own";

	// Restoring adds through the same path.
	UColorSet other ("Other");
	auto* attributes = new FAttributes;
	set.storeAttributes (attributes);
	attributes->rewindLists ();
	// The set is renamed after it was stored, so the name Palette in the other set can only come
	// from the attributes.
	set.setSetName ("Elsewhere");
	other.restoreAttributes (attributes);
	EXPECT_EQ (narrow (other.getSetName ()), "Palette");
	EXPECT_EQ (other.getColor (0).getARGB (), 0xFF123456u);
	attributes->release ();
}

//------------------------------------------------------------------------------
// Stored forms

TEST (UColorSet, AttributesReadAlphaZeroAsOpaqueAndSkipIncompleteEntries)
{
	auto* attributes = new FAttributes;
	attributes->setString8 ("SetName", "Palette");
	// Three cases: alpha 0 is read as 0xFF, alpha 0x80 is kept, and an entry without a name is
	// left out, so three stored trees give two entries.
	const struct
	{
		const char8* name;
		int64 color;
		bool complete;
	} entries[] = {{"Clear", 0x00102030, true}, {"Half", 0x80102030, true}, {"Nameless", 0xFF000000, false}};
	for (const auto& e : entries)
	{
		auto* tree = new FAttributes;
		if (e.complete)
			tree->setString8 ("Name", e.name);
		tree->setInt64 ("Color", e.color);
		attributes->addToSubList ("Set", tree);
	}
	auto* byDefault = new FAttributes;
	byDefault->setString8 ("Name", "Base");
	// The default has alpha 0 as well and comes back as 0xFF445566, so the rule for alpha covers
	// the "DefSet" list too.
	byDefault->setInt64 ("Color", 0x00445566);
	attributes->addToSubList ("DefSet", byDefault);
	attributes->setInt64 ("FixedSize", 1);

	UColorSet set;
	EXPECT_TRUE (set.restoreAttributes (attributes));
	ASSERT_EQ (set.getCount (), 2);
	EXPECT_EQ (set.getColor (0).getARGB (), 0xFF102030u);
	EXPECT_EQ (set.getColor (1).getARGB (), 0x80102030u);
	EXPECT_EQ (set.countDefaults (), 1);
	EXPECT_TRUE (set.isFixedSize ());
	// Two entries against one default: the reset rebuilds the set, and entry 0 becomes Base.
	set.resetToDefaults ();
	EXPECT_EQ (set.getColor (0).getARGB (), 0xFF445566u);
	attributes->release ();

	// Stored and restored again, with the fixed size only when set.
	auto* stored = new FAttributes;
	set.setFixedSize (false);
	set.storeAttributes (stored);
	EXPECT_FALSE (stored->contains ("FixedSize"));
	UColorSet copy;
	// Set to true beforehand to show that a missing "FixedSize" is read as false and does not
	// leave the old value standing.
	copy.setFixedSize (true);
	copy.restoreAttributes (stored);
	EXPECT_FALSE (copy.isFixedSize ());
	EXPECT_EQ (copy.getColor (0).getARGB (), 0xFF445566u);
	stored->release ();
}

TEST (UColorSet, TheBinaryFormRoundTripsAndStopsAtTheFirstFailedRead)
{
	UColorSet set ("Palette");
	fill (set);
	set.makeDefault ();
	set.setFixedSize (true);
	ValueArchive archive;
	ASSERT_TRUE (archive.write (set));
	UColorSet back;
	ASSERT_TRUE (archive.read (back));
	EXPECT_EQ (narrow (back.getSetName ()), "Palette");
	ASSERT_EQ (back.getCount (), 3);
	EXPECT_EQ (back.getColor (2).getARGB (), 0xFF800000u);
	EXPECT_EQ (back.countDefaults (), 3);
	EXPECT_TRUE (back.isFixedSize ());

	// A stored count of four thousand million with one entry behind it, the
	// entry without alpha.
	TRefHolder<FMemoryStream> bytes (new FMemoryStream, false);
	// Writes the binary form by hand in the order the reader expects: the set's name, the number
	// of entries, then a name and a colour for each entry.
	ASSERT_TRUE (CmString::writeString (String ("Huge"), *bytes));
	// 0xFFFFFFF0 is 4294967280. The count comes from outside, so reading has to end when the data
	// does: the second entry's read fails and the loop stops there.
	bytes->writeUInt32 (0xFFFFFFF0u);
	CmString::writeString (String ("Clear"), *bytes);
	bytes->writeUInt32 (0x00102030u);
	// Writing left the position at the end of the stream; the reader has to begin at the set's
	// name.
	bytes->rewind ();
	CmOffsetArchive reader (bytes, false, nullptr);
	UColorSet huge;
	// A failed read answers false but keeps what was complete before it, here one entry with its
	// alpha 0 turned into 0xFF.
	EXPECT_FALSE (huge.readFromStream (reader));
	ASSERT_EQ (huge.getCount (), 1);
	EXPECT_EQ (huge.getColor (0).getARGB (), 0xFF102030u);
}

} // namespace ucolorset_test
