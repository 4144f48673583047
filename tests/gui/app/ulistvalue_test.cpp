// Text and list values: selection over a list of texts, recent lists and the
// one-text value.

#include "gui/app/ulistvalue.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fmemorystream.h"
#include "collect/cmarchive.h"
#include "collect/cmlinkedlist.h"
#include "collect/cmstring.h"
#include "gui/app/utextvalue.h"
#include "valuetesting.h"

using valuetest::Messages;
using valuetest::Owner;
using valuetest::textOf;

namespace {

class ListValue: public valuetest::ValueFixture
{};

// The closing nullptr marks the end: the lists are given this array with no count, so texts added
// here must stay before it.
const char16* const kABC[] = {u"a", u"b", u"c", nullptr};

// Reads the list through its public index access, so comparing two results checks count, order and
// texts at once. It relies on getStringAt answering a real text for each index below getCount,
// since a string can't be built from null.
std::vector<std::u16string> entries (UStringListValue* list)
{
	std::vector<std::u16string> texts;
	for (int32 i = 0; i < list->getCount (); i++)
		texts.push_back (list->getStringAt (i));
	return texts;
}

using Texts = std::vector<std::u16string>;

} // namespace

TEST_F (ListValue, StartsWithoutSelection)
{
	TRefHolder<UStringListValue> list (new UStringListValue (kABC), false);
	EXPECT_EQ (list->getMinValue (), 0);
	EXPECT_EQ (list->getMaxValue (), 2);
	// Three texts give the range 0 to 2, and the index starts at -1, below that range, so nothing
	// is selected and the text is empty.
	EXPECT_EQ (list->getIntValue (), -1);
	EXPECT_EQ (list->getKind (), 3);
	EXPECT_EQ (textOf (list), u"");
	list->setIntValue (1);
	EXPECT_EQ (textOf (list), u"b");

	// Text entry selects by exact text; no match changes nothing.
	Owner* owner = new Owner;
	// The owner comes from new and isn't released here, which goes with passing true; owners
	// living on the stack are passed with false.
	list->setOwner (owner, 0, true);
	IValue* face = list;
	face->setText (u"c");
	EXPECT_EQ (list->getIntValue (), 2);
	face->setText (u"C");
	EXPECT_EQ (list->getIntValue (), 2);
	face->setText (u"c");  // an edit even when already selected
	// The first and the repeated "c" make two edits; the "C" that matched nothing made none.
	EXPECT_EQ (owner->edits, 2);
	list->selectString (u"c");  // selectString edits only on a move
	EXPECT_EQ (owner->edits, 2);
	EXPECT_EQ (list->indexOf (u"b"), 1);
	EXPECT_FALSE (list->contains (u"B"));
}

TEST_F (ListValue, PrependKeepsTheSelectedText)
{
	TRefHolder<UStringListValue> list (new UStringListValue (kABC), false);
	list->setIntValue (1);
	list->prependString (u"z");
	EXPECT_EQ (entries (list), Texts ({u"z", u"a", u"b", u"c"}));
	// The selected b moves from index 1 to 2, so the index has to move with it to keep the same
	// text selected.
	EXPECT_EQ (list->getIntValue (), 2);
	EXPECT_EQ (textOf (list), u"b");
	EXPECT_EQ (list->getMaxValue (), 3);

	// Inserting at the head instead leaves the index, which now selects a.
	TRefHolder<UStringListValue> other (new UStringListValue (kABC), false);
	other->setIntValue (1);
	EXPECT_TRUE (other->insertStringAt (0, u"z"));
	EXPECT_EQ (textOf (other), u"a");
	// The list holds four texts by now, so index 4 is just past the last one and appends. Index 9
	// would leave a gap and is refused, which leaves five.
	EXPECT_TRUE (other->insertStringAt (4, u"end"));
	EXPECT_FALSE (other->insertStringAt (9, u"far"));
	EXPECT_EQ (other->getCount (), 5);

	// No selection stays none, also in an empty list.
	TRefHolder<UStringListValue> empty (new UStringListValue, false);
	EXPECT_EQ (empty->getMinValue (), -1);
	// Shifting the index as for a selected text would turn -1 into 0 and silently select "only";
	// the -1 has to be left alone.
	empty->prependString (u"only");
	EXPECT_EQ (empty->getIntValue (), -1);
	EXPECT_EQ (textOf (empty), u"");
	empty->prependString (u"first");
	EXPECT_EQ (empty->getIntValue (), -1);
	EXPECT_EQ (entries (empty), Texts ({u"first", u"only"}));
}

TEST_F (ListValue, SortedInsertionAndRemoval)
{
	TRefHolder<UStringListValue> list (new UStringListValue (kABC), false);
	// The new text goes before the first larger one: "bb" sorts after "b" and before "c".
	list->addStringSorted (u"bb");
	EXPECT_EQ (entries (list), Texts ({u"a", u"b", u"bb", u"c"}));
	TRefHolder<UStringListValue> empty (new UStringListValue, false);
	empty->addStringSorted (u"x");
	EXPECT_EQ (entries (empty), Texts ({u"x"}));

	EXPECT_TRUE (list->setStringAt (0, u"A"));
	EXPECT_FALSE (list->setStringAt (4, u"no"));
	EXPECT_EQ (list->getStringAt (0), std::u16string (u"A"));
	EXPECT_EQ (list->getStringAt (-1), nullptr);

	// The first call drops "c" and leaves three texts, so index 3 is out of range for the second
	// call and the maximum falls to 2.
	EXPECT_TRUE (list->removeStringAt (3));
	EXPECT_FALSE (list->removeStringAt (3));
	EXPECT_EQ (list->getMaxValue (), 2);

	list->setIntValue (2);
	// Watching starts after the selection is made. Clearing then takes away the selected text,
	// both ends of the range and the index, yet sends one message.
	watch (list);
	list->removeAllStrings ();
	EXPECT_EQ (list->getMinValue (), -1);
	EXPECT_EQ (list->getMaxValue (), -1);
	EXPECT_EQ (textOf (list), u"");
	EXPECT_EQ (flushed (), Messages ({1}));
	// Ends the watch while the list still exists. The cast picks the CmObject base, because the
	// list can also be reached as an IValue.
	handler->removeDependent (static_cast<CmObject*> (list.get ()), &listener);
}

TEST_F (ListValue, RecentListsKeepTheNewestFirst)
{
	TRefHolder<URecentStringListValue> recent (new URecentStringListValue (3), false);
	for (const char16* text : {u"x", u"y", u"z", u"w"})
		recent->addString (text);
	// Four additions meet a limit of three, so x, the oldest, falls off the end.
	EXPECT_EQ (entries (recent), Texts ({u"w", u"z", u"y"}));
	// A text already in the list moves to the front instead of being added twice, so y isn't
	// pushed out.
	recent->addString (u"z");
	EXPECT_EQ (entries (recent), Texts ({u"z", u"w", u"y"}));
	// Lowering the limit trims the list at once, from the old end.
	recent->setMaxRecent (1);
	EXPECT_EQ (entries (recent), Texts ({u"z"}));
	EXPECT_EQ (recent->getMaxRecent (), 1);

	// Through the class registry it keeps five.
	TRefHolder<FUnknown> made (ClassFactory::instance ()->createInstance ("URecentStringListValue"), false);
	URecentStringListValue* byName = static_cast<URecentStringListValue*> (castToCmObject (made));
	ASSERT_NE (byName, nullptr);
	EXPECT_EQ (byName->getMaxRecent (), 5);
}

TEST_F (ListValue, ListsSurviveArchivesAndAttributes)
{
	TRefHolder<URecentStringListValue> list (new URecentStringListValue (4), false);
	// Each text goes to the front in turn, so a, b, c end up as c, b, a.
	list->addStrings (kABC);
	list->setIntValue (1);

	TRefHolder<FAttributes> attributes (new FAttributes, false);
	ASSERT_TRUE (list->storeAttributes (attributes));
	// Starts with a limit of 9 so that the 4 found afterwards can only come from the attributes.
	TRefHolder<URecentStringListValue> restored (new URecentStringListValue (9), false);
	ASSERT_TRUE (restored->restoreAttributes (attributes));
	EXPECT_EQ (entries (restored), entries (list));
	EXPECT_EQ (restored->getIntValue (), 1);
	EXPECT_EQ (restored->getMaxRecent (), 4);

	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	{
		// The block ends the writing archive before the stream is rewound and read by a second
		// one.
		CmOffsetArchive archive (stream, true, nullptr);
		EXPECT_TRUE (list->writeToStream (archive));
	}
	stream->rewind ();
	CmOffsetArchive archive (stream, false, nullptr);
	TRefHolder<UStringListValue> read (new UStringListValue, false);
	Owner* owner = new Owner;
	read->setOwner (owner, 0, true);
	// The owner is set beforehand because reading is reported to it as one edit.
	EXPECT_TRUE (read->readFromStream (archive));
	EXPECT_EQ (entries (read), entries (list));
	EXPECT_EQ (read->getMinValue (), 0);
	EXPECT_EQ (read->getMaxValue (), 2);
	EXPECT_EQ (owner->edits, 1);

	// Copies own their texts.
	TRefHolder<CmObject> copy (list->clone (), false);
	list->setStringAt (0, u"changed");
	EXPECT_EQ (static_cast<UStringListValue*> (copy.get ())->getStringAt (0), std::u16string (u"c"));  // newest first
	CmLinkedList target;
	target.ownership = 1;
	list->copyStrings (target);
	EXPECT_EQ (target.getCount (), 3);
}

TEST_F (ListValue, StringValueTellsChangesAndEdits)
{
	TRefHolder<UStringValue> value (new UStringValue (u"same"), false);
	Owner* owner = new Owner;
	value->setOwner (owner, 0, true);
	watch (value);
	EXPECT_EQ (value->getIntValue (), 1);
	IValue* face = value;
	EXPECT_EQ (face->getValueType (), 3);

	// Setting the same text again still counts as an edit but sends no change message; the two are
	// told apart throughout this test.
	face->setText (u"same");
	EXPECT_EQ (owner->edits, 1);
	EXPECT_EQ (flushed (), Messages ());
	face->setText (u"");
	EXPECT_EQ (value->getIntValue (), 0);
	EXPECT_EQ (flushed (), Messages ({1}));
	// The third edit, although the text was empty already. The assignment that follows adds none,
	// so takeValueFrom below brings the count to four.
	value->setStringAndEdit (u"");
	EXPECT_EQ (owner->edits, 3);
	*value = u"new";
	EXPECT_EQ (textOf (value), u"new");

	TRefHolder<UStringValue> other (new UStringValue (u"taken"), false);
	value->takeValueFrom (other);
	EXPECT_EQ (textOf (value), u"taken");
	EXPECT_EQ (owner->edits, 4);

	TRefHolder<FAttributes> attributes (new FAttributes, false);
	ASSERT_TRUE (value->storeAttributes (attributes));
	TRefHolder<UStringValue> back (new UStringValue, false);
	EXPECT_TRUE (back->restoreAttributes (attributes));
	EXPECT_EQ (textOf (back), u"taken");
	TRefHolder<FAttributes> none (new FAttributes, false);
	// Attributes without a stored text make restoring fail.
	EXPECT_FALSE (back->restoreAttributes (none));
	handler->removeDependent (static_cast<CmObject*> (value.get ()), &listener);
}
