// Presets and preset lists: indexes that skip sub-lists, flags, the attribute
// and binary forms, merging, multi-presets and the pointer registry.

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fattrxml.h"
#include "base/fmemorystream.h"
#include "base/fupdatehandler.h"
#include "collect/cmarchive.h"
#include "collect/cmlinkedlist.h"
#include "collect/cmstring.h"
#include "storage/fpreset.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// The string comes back with one reference, which belongs to the caller. The tests either pass it
// straight to addPreset or addObject, which take that reference over, or put it in a TRefHolder
// constructed with false. Dropping the pointer without one of these leaks the string.
CmString* presetString (const char8* value)
{
	return new CmString (value);
}

std::string presetNameAt (FPresetList& list, int32 index)
{
	const char16* name = list.getPresetName (index);
	return name ? String (name).text8 () : "<none>";
}

std::string presetText (CmObject* object)
{
	return object && object->isKindOf (CmString::classID ()) ? static_cast<CmString*> (object)->text8 () : "<none>";
}

// Told of changes as an owner or a dependent.
class Recorder: public CmObject
{
public:
	// Stores the raw pointer without taking a reference, so the entries serve for comparing
	// identity, not for use after the object may be gone. Calls are appended in order of arrival,
	// and repeated messages stay separate entries.
	void objectChanged (CmObject* object, int32 message) override { calls.emplace_back (object, message); }
	std::vector<std::pair<CmObject*, int32>> calls;
};

// A list holding preset A, sub-list S (with preset S1), read-only preset R
// and preset B.
TRefHolder<FPresetList> sampleList ()
{
	// Items end up in the order A, S, R, B, so their item indexes are 0 to 3, while the preset
	// indexes are 0 for A, 1 for R and 2 for B. The tests below depend on this order.
	TRefHolder<FPresetList> list (new FPresetList (String ("L")), false);
	list->addPreset (presetString ("a"), String ("A"), true, -1);
	// The parent list owns the sub-list, so the returned pointer is not released here.
	FPresetList* sub = list->addSubList (String ("S"));
	sub->addPreset (presetString ("s1"), String ("S1"), true, -1);
	list->addPreset (presetString ("r"), String ("R"), false, -1);
	list->addPreset (presetString ("b"), String ("B"), true, -1);
	return list;
}

struct WithUpdateHandler: ::testing::Test
{
	// deliver calls through the handler without checking it for null. This assertion stops a test
	// early if there is no handler to deliver with.
	void SetUp () override { ASSERT_NE (UpdateHandler::instance (true), nullptr); }
	// Changes that were deferred reach their dependents when this runs. A test that expects such a
	// message has to call it first; direct notifications to pointer owners, as in the registry
	// tests, arrive without it.
	void deliver () { UpdateHandler::instance (false)->flushDeferredChanges (nullptr); }
};
using FPresetPointerListTest = WithUpdateHandler;
using FMultiPresetTest = WithUpdateHandler;

} // namespace

TEST (FPresetList, IndexesCountPresetsOnlyAndSubListsApart)
{
	TRefHolder<FPresetList> list = sampleList ();
	// With false the sub-list's content is left out: A, R and B. With true S1 inside S is counted
	// too, which makes 4.
	EXPECT_EQ (list->countPresets (false), 3);
	EXPECT_EQ (list->countPresets (true), 4);
	EXPECT_EQ (presetNameAt (*list, 0), "A");
	// R is the item at position 2 but the preset at index 1, because S between A and R takes no
	// preset index.
	EXPECT_EQ (presetNameAt (*list, 1), "R");
	EXPECT_EQ (presetNameAt (*list, 2), "B");
	EXPECT_EQ (presetNameAt (*list, 3), "<none>");
	EXPECT_EQ (presetText (list->getPresetObject (2)), "b");
	EXPECT_EQ (list->countSubLists (), 1);
	ASSERT_NE (list->getSubList (0), nullptr);
	EXPECT_EQ (list->getSubList (0)->getID (), ConstString ("S"));
	EXPECT_EQ (list->getSubList (1), nullptr);
	EXPECT_EQ (list->findSubList (String ("S")), list->getSubList (0));
	// The search is case-sensitive: "s" does not match "S".
	EXPECT_EQ (list->findSubList (String ("s")), nullptr);

	// Inserting at index 1 puts the preset before R, not before the sub-list.
	EXPECT_EQ (list->addPreset (presetString ("c"), String ("C"), true, 1), 1);
	EXPECT_EQ (presetNameAt (*list, 1), "C");
	// The items are now A, S, C, R, B. C has preset index 1 but item position 2, and S keeps
	// position 1. If the preset index were used as an item position, C would have pushed S to 2.
	EXPECT_EQ (list->getItems ().indexOfIdentical (list->getSubList (0)), 1);
	EXPECT_EQ (list->getItems ().indexOfIdentical (list->getPreset (1)), 2);
	// Past the presets it goes to the end.
	EXPECT_EQ (list->addPreset (presetString ("d"), String ("D"), true, 40), 4);
	// There were four presets before this, so 40 is out of range. The call returns the index
	// really used, 4, and not the one asked for.
	EXPECT_EQ (presetNameAt (*list, 4), "D");
}

TEST (FPresetList, ReadOnlyPresetsRefuseRenameAndRemoval)
{
	TRefHolder<FPresetList> list = sampleList ();
	EXPECT_FALSE (list->isPresetRenamed (0));
	// Renaming also sets the renamed flag, which a preset made by addPreset does not have yet.
	EXPECT_TRUE (list->renamePreset (0, String ("A2")));
	EXPECT_EQ (presetNameAt (*list, 0), "A2");
	EXPECT_TRUE (list->isPresetRenamed (0));
	// Clears the flag again and returns the preset concerned. For an index without a preset, such
	// as 7 further down, the result is null.
	EXPECT_EQ (list->markPresetUnrenamed (0), list->getPreset (0));
	EXPECT_FALSE (list->isPresetRenamed (0));

	// Index 1 is R, added with false as its third argument. Both renaming and removal have to
	// refuse it and leave it in place under its old name.
	EXPECT_FALSE (list->isPresetModifiable (1));
	EXPECT_FALSE (list->renamePreset (1, String ("X")));
	EXPECT_EQ (presetNameAt (*list, 1), "R");
	EXPECT_FALSE (list->removePreset (1));
	EXPECT_FALSE (list->renamePreset (7, String ("X")));
	EXPECT_EQ (list->markPresetUnrenamed (7), nullptr);

	// The result tells whether something was removed. The first call takes R out and gives true;
	// the second finds nothing read-only left and gives false, with A2 and B untouched.
	EXPECT_TRUE (list->removeUnmodifiablePresets ());
	EXPECT_EQ (list->countPresets (false), 2);
	EXPECT_FALSE (list->removeUnmodifiablePresets ());
	// With R gone B has moved down from index 2 to 1, so this removes B. The sub-list is not a
	// preset and stays.
	EXPECT_TRUE (list->removePreset (1));
	EXPECT_EQ (list->countPresets (false), 1);
	EXPECT_EQ (list->countSubLists (), 1);
}

TEST (FPresetList, RemovingAPresetReleasesItsObject)
{
	TRefHolder<FPresetList> list (new FPresetList (String ("L")), false);
	CmString* object = presetString ("x");
	// An extra reference for the test. Without it the string would be destroyed along with its
	// preset, and its count could not be read after the removal.
	object->addRef ();
	list->addPreset (object, String ("X"), true, -1);
	// One reference is the test's, the other the one addPreset took over. A count of 3 would mean
	// that addPreset added its own, and the string would leak.
	EXPECT_EQ (object->getRefCount (), 2);
	EXPECT_TRUE (list->removePreset (0));
	EXPECT_EQ (object->getRefCount (), 1);
	object->release ();
}

TEST (FPresetList, AttributeFormRoundTripsThroughXml)
{
	TRefHolder<FPresetList> list = sampleList ();
	// Index 2 is B. Renaming it gives the list one preset with the renamed flag, so the reading
	// side can tell renamed, unrenamed and read-only presets apart.
	list->renamePreset (2, String ("B2"));
	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	{
		// The context ends with this block, before the stream is rewound and read through a second
		// context.
		FAttrXmlContext context (stream, true);
		ASSERT_TRUE (context.addRoot ("PresetList", list));
		ASSERT_TRUE (writeRootObjectsXml (context, "Presets"));
	}
	// Writing left the position at the end of the stream; reading has to start from the beginning.
	stream->rewind ();
	TRefHolder<FPresetList> read (new FPresetList, false);
	{
		FAttrXmlContext context (stream, false);
		ASSERT_TRUE (context.readRootObjects ("Presets", nullptr, false));
		// The root is looked up under the name it was given in addRoot, so the two strings have to
		// match.
		ASSERT_TRUE (context.restoreRoot ("PresetList", read));
	}
	EXPECT_EQ (read->getID (), ConstString ("L"));
	ASSERT_EQ (read->countPresets (false), 3);
	EXPECT_EQ (presetNameAt (*read, 2), "B2");
	EXPECT_EQ (presetText (read->getPresetObject (0)), "a");
	EXPECT_TRUE (read->isPresetModifiable (0));
	EXPECT_FALSE (read->isPresetRenamed (0));
	// The flags come back for each preset on its own: A modifiable and unrenamed, R read-only, B2
	// renamed. A flag kept once for the whole list would fail one of these checks.
	EXPECT_FALSE (read->isPresetModifiable (1));
	EXPECT_TRUE (read->isPresetRenamed (2));
	ASSERT_EQ (read->countSubLists (), 1);
	EXPECT_EQ (presetNameAt (*read->getSubList (0), 0), "S1");
	// The sub-list stays between A and R.
	EXPECT_EQ (read->getItems ().indexOfIdentical (read->getSubList (0)), 1);
}

TEST (FPresetList, OlderFormIsReadOnlyWithoutItems)
{
	// Builds a tree in the older layout, with presets under "Presets" and nested lists under
	// "SubLists". With withItems the same tree also has the newer "Items", holding a different
	// preset, so the result shows which of the two layouts was read.
	auto olderTree = [] (bool withItems) {
		TRefHolder<FAttributes> tree (new FAttributes, false);
		tree->setString8 ("ID", "L");
		auto* preset = new FAttributes;
		preset->setString8 ("Name", "Old");
		preset->setInt64 ("No Modify", 1);
		tree->addToSubList ("Presets", preset);
		auto* sub = new FAttributes;
		sub->setString8 ("ID", "OldSub");
		tree->addToSubList ("SubLists", sub);
		if (withItems)
			tree->addToObjectList ("Items", new FPreset (presetString ("n"), String ("New")), true);
		return tree;
	};

	TRefHolder<FPresetList> list (new FPresetList, false);
	ASSERT_TRUE (list->restoreAttributes (olderTree (false)));
	EXPECT_EQ (list->getName (), ConstString ("L"));  // no "Name": the ID
	ASSERT_EQ (list->countPresets (false), 1);
	EXPECT_EQ (presetNameAt (*list, 0), "Old");
	EXPECT_FALSE (list->isPresetModifiable (0));
	ASSERT_EQ (list->countSubLists (), 1);
	EXPECT_EQ (list->getSubList (0)->getID (), ConstString ("OldSub"));

	// The same list is restored a second time, so its earlier content has to be replaced and not
	// added to. As "Items" is present, the older keys are ignored: New is the one preset, and
	// neither Old nor OldSub appears.
	ASSERT_TRUE (list->restoreAttributes (olderTree (true)));
	ASSERT_EQ (list->countPresets (false), 1);
	EXPECT_EQ (presetNameAt (*list, 0), "New");
	EXPECT_EQ (list->countSubLists (), 0);

	// Without "ID" the list fails and stays empty.
	TRefHolder<FAttributes> noId (new FAttributes, false);
	noId->addToObjectList ("Items", new FPreset (presetString ("n"), String ("New")), true);
	// The list still held New from the restore before. The zero count therefore shows two things:
	// nothing was taken from this tree, and the earlier content was dropped as well.
	EXPECT_FALSE (list->restoreAttributes (noId));
	EXPECT_EQ (list->countItems (true, true, false), 0);
}

TEST (FPresetList, BinaryFormHoldsOnlyModifiablePresets)
{
	TRefHolder<FPresetList> list = sampleList ();
	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	{
		CmOffsetArchive archive (stream, true, nullptr);
		// Writes the list with its class, so that readObject can create the right object on the
		// other side without being given one.
		ASSERT_TRUE (archive.writeObject (list));
		ASSERT_EQ (archive.getError (), 0);
	}
	stream->rewind ();
	CmObject* object = nullptr;
	{
		CmOffsetArchive archive (stream, false, nullptr);
		object = archive.readObject (FPresetList::classID ());
		ASSERT_EQ (archive.getError (), 0);
	}
	ASSERT_NE (object, nullptr);
	// readObject hands over a reference, which the holder takes on because of false.
	TRefHolder<FPresetList> read (static_cast<FPresetList*> (object), false);
	EXPECT_EQ (read->getID (), ConstString ("L"));
	EXPECT_EQ (read->getName (), ConstString ("L"));
	// R is read-only and is left out, so B moves from preset index 2 to index 1. The sub-list is
	// missing from this form too, unlike in the XML form, where it survives.
	ASSERT_EQ (read->countPresets (false), 2);
	EXPECT_EQ (presetNameAt (*read, 0), "A");
	EXPECT_EQ (presetNameAt (*read, 1), "B");
	EXPECT_EQ (presetText (read->getPresetObject (1)), "b");
	EXPECT_EQ (read->countSubLists (), 0);
}

TEST (FPresetList, BinaryListWithoutIdFails)
{
	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	stream->writeInt32 (70000);  // a string count beyond the limit
	stream->rewind ();
	// Starts from a filled list on purpose: the zero count at the end shows that a failed read
	// empties the list and does not leave its former content behind.
	TRefHolder<FPresetList> list = sampleList ();
	CmOffsetArchive archive (stream, false, nullptr);
	EXPECT_FALSE (list->readFromStream (archive));
	EXPECT_EQ (list->countItems (true, true, false), 0);
}

TEST (FPresetList, CloneIsDeep)
{
	TRefHolder<FPresetList> list = sampleList ();
	// clone returns a new object with one reference for the caller, which the holder takes over.
	TRefHolder<FPresetList> copy (static_cast<FPresetList*> (list->clone ()), false);
	ASSERT_EQ (copy->countPresets (true), 4);
	EXPECT_NE (copy->getSubList (0), list->getSubList (0));
	EXPECT_NE (copy->getPreset (0), list->getPreset (0));
	// Presets share their objects.
	EXPECT_EQ (copy->getPresetObject (0), list->getPresetObject (0));
	TRefHolder<FPresetListOwnFile> own (new FPresetListOwnFile (String ("O")), false);
	TRefHolder<CmObject> ownCopy (own->clone (), false);
	// The copy has to keep the derived class. A clone that came back as a plain FPresetList would
	// have storage kind 0 and lose its own file.
	EXPECT_TRUE (ownCopy->isA (FPresetListOwnFile::classID ()));
	EXPECT_EQ (static_cast<FPresetList*> (ownCopy.get ())->getStorageKind (), 1);
	EXPECT_EQ (list->getStorageKind (), 0);
}

TEST (FPresetList, MergeAddsPresetsAndMergesSubListsByName)
{
	TRefHolder<FPresetList> list = sampleList ();
	TRefHolder<FPresetList> other (new FPresetList (String ("L")), false);
	other->addPreset (presetString ("c"), String ("C"), true, -1);
	other->addSubList (String ("S"))->addPreset (presetString ("s2"), String ("S2"), true, -1);
	other->addSubList (String ("T"));
	// A raw pointer without a reference. It stays valid because the merge moves the preset over to
	// the other list.
	CmObject* shared = other->getPreset (0);

	// Items are moved, not copied. C arrives as the same object at index 3, after A, R and B,
	// still with a count of 1, and the source list is left empty.
	list->mergeList (other);
	EXPECT_EQ (other->countItems (true, true, false), 0);
	ASSERT_EQ (list->countPresets (false), 4);
	EXPECT_EQ (list->getPreset (3), shared);
	EXPECT_EQ (shared->getRefCount (), 1);
	ASSERT_EQ (list->countSubLists (), 2);
	FPresetList* sub = list->getSubList (0);
	// Both lists have a sub-list S, so S2 joins S1 in the existing one. T has no counterpart and
	// becomes the second sub-list.
	ASSERT_EQ (sub->countPresets (false), 2);
	EXPECT_EQ (presetNameAt (*sub, 1), "S2");
	EXPECT_EQ (list->getSubList (1)->getID (), ConstString ("T"));
}

TEST (FPresetList, RemovingItemsByIdentityAndKind)
{
	TRefHolder<FPresetList> list = sampleList ();
	FPreset* nested = list->getSubList (0)->getPreset (0);
	// With false just the list's own items are searched, and S1 lies one level down in S. The
	// second call, with true, also looks inside sub-lists and removes it, leaving A, R and B.
	EXPECT_FALSE (list->removeItem (nested, false));
	EXPECT_TRUE (list->removeItem (nested, true));
	EXPECT_EQ (list->countPresets (true), 3);
	// The first argument stands for presets, the second for sub-lists. This call drops S and keeps
	// the three presets; the one below does the reverse.
	list->removeItems (false, true);
	EXPECT_EQ (list->countSubLists (), 0);
	EXPECT_EQ (list->countPresets (false), 3);
	list->removeItems (true, false);
	EXPECT_EQ (list->countItems (true, true, true), 0);
}

TEST_F (FPresetPointerListTest, RegistryDependsOnceOnASharedTarget)
{
	TRefHolder<CmString> target (presetString ("live"), false);
	TRefHolder<Recorder> owner (new Recorder, false);
	FPresetPointerList& registry = FPresetPointerList::instance ();
	// The registry is shared by the whole process and may already hold entries, so the checks
	// compare against this starting count.
	int32 before = registry.getCount ();
	{
		FPresetPointer first (target, owner);
		FPresetPointer second (target, owner);
		EXPECT_EQ (registry.getCount (), before + 2);
		// One reference from the holder and one from each pointer. The registry takes none, or the
		// count would be higher.
		EXPECT_EQ (target->getRefCount (), 3);

		// One delivery to the registry, passed on to both pointers' owner.
		target->notifyChange (7);
		// Both pointers have the same owner, so it is called twice, once for each. Had the
		// registry become a dependent of the target once per pointer, there would be more calls.
		ASSERT_EQ (owner->calls.size (), 2u);
		EXPECT_EQ (owner->calls[0].first, target.get ());
		EXPECT_EQ (owner->calls[0].second, 7);

		// Setting null takes this pointer out of the registry. The registry must still follow the
		// target for the other pointer, as the next notification shows with one call.
		first.setTarget (nullptr);
		EXPECT_EQ (registry.getCount (), before + 1);
		owner->calls.clear ();
		target->notifyChange (7);
		EXPECT_EQ (owner->calls.size (), 1u);

		second.setTarget (nullptr);
		owner->calls.clear ();
		target->notifyChange (7);
		EXPECT_TRUE (owner->calls.empty ());
		EXPECT_EQ (registry.getCount (), before);

		// A pointer emptied before registers again when it gets a target. It is still set when the
		// block ends, so here the destructor has to do the cleaning up.
		second.setTarget (target);
		EXPECT_EQ (registry.getCount (), before + 1);
	}
	// Destroyed pointers leave the registry and release their target.
	EXPECT_EQ (registry.getCount (), before);
	// The one reference left is the holder's.
	EXPECT_EQ (target->getRefCount (), 1);
	owner->calls.clear ();
	target->notifyChange (7);
	EXPECT_TRUE (owner->calls.empty ());
}

TEST_F (FPresetPointerListTest, ApplyingAnObjectExchangesItInEveryPointer)
{
	TRefHolder<CmString> old (presetString ("old"), false);
	TRefHolder<CmString> fresh (presetString ("new"), false);
	TRefHolder<Recorder> owner (new Recorder, false);
	FPresetPointer first (old, owner);
	// A pointer without an owner takes part in the exchange, but there is no one to tell.
	FPresetPointer second (old, nullptr);

	// Called on one pointer, this replaces the target in both, since they point to the same
	// object. The references move along: old drops from 3 to 1, fresh rises from 1 to 3.
	first.applyObject (fresh, nullptr);
	EXPECT_EQ (first.getTarget (), fresh.get ());
	EXPECT_EQ (second.getTarget (), fresh.get ());
	EXPECT_EQ (old->getRefCount (), 1);
	EXPECT_EQ (fresh->getRefCount (), 3);
	// One call, because second has no owner. It carries the new object, not the one replaced.
	ASSERT_EQ (owner->calls.size (), 1u);
	EXPECT_EQ (owner->calls[0].first, fresh.get ());
	EXPECT_EQ (owner->calls[0].second, 1);

	// The registry now follows the new object, no longer the old one.
	owner->calls.clear ();
	old->notifyChange (3);
	EXPECT_TRUE (owner->calls.empty ());
	fresh->notifyChange (3);
	EXPECT_EQ (owner->calls.size (), 1u);
}

TEST_F (FMultiPresetTest, MultiPresetNotesChangesOfItsLiveObjects)
{
	TRefHolder<CmString> a (presetString ("a"), false);
	TRefHolder<CmString> b (presetString ("b"), false);
	TRefHolder<FMultiPreset> multi (new FMultiPreset, false);
	// addObject takes over a reference, and the holder needs to keep its own; hence the extra one
	// before the call. The count of 2 below is the holder's and the multi-preset's.
	a->addRef ();
	multi->addObject (a);
	b->addRef ();
	multi->addObject (b);
	EXPECT_FALSE (multi->isCopy ());
	EXPECT_EQ (multi->getObjectAt (1), b.get ());
	EXPECT_EQ (a->getRefCount (), 2);

	TRefHolder<Recorder> dependent (new Recorder, false);
	multi->addDependent (dependent);
	a->notifyChange (5);
	a->notifyChange (5);
	b->notifyChange (5);
	CmLinkedList changed;
	EXPECT_TRUE (multi->collectChangedObjects (&changed));
	// Two entries for three notifications: a changed twice but is noted once, and the order is
	// that of the first change.
	ASSERT_EQ (changed.getCount (), 2);
	EXPECT_EQ (changed.at (0), a.get ());

	deliver ();
	// The three changes were deferred and reach the dependent as a single message. Delivery also
	// clears the noted objects, so the next query finds none.
	ASSERT_EQ (dependent->calls.size (), 1u);
	EXPECT_EQ (dependent->calls[0].second, 1);
	EXPECT_FALSE (multi->collectChangedObjects (nullptr));
	// Locals are destroyed in reverse order, so the recorder goes before the multi-preset. It has
	// to be signed off first, or it would still be registered when it is destroyed.
	multi->removeDependent (dependent);
}

TEST_F (FMultiPresetTest, MultiPresetCloneIsACopyOfClones)
{
	TRefHolder<CmString> a (presetString ("a"), false);
	TRefHolder<FMultiPreset> live (new FMultiPreset, false);
	a->addRef ();
	live->addObject (a);

	TRefHolder<FMultiPreset> copy (static_cast<FMultiPreset*> (live->clone ()), false);
	EXPECT_TRUE (copy->isCopy ());
	ASSERT_EQ (copy->countObjects (), 1);
	// The copy holds a clone of the string. Equality therefore goes by content, and it holds in
	// both directions although one side is live and the other a copy.
	EXPECT_NE (copy->getObjectAt (0), a.get ());
	EXPECT_EQ (presetText (copy->getObjectAt (0)), "a");
	EXPECT_TRUE (live->isEqual (copy));
	EXPECT_TRUE (copy->isEqual (live));

	// Changes the string inside the live multi-preset; the copy keeps its clone with "a", so the
	// two now differ.
	a->assign ("changed");
	EXPECT_FALSE (live->isEqual (copy));
	TRefHolder<FMultiPreset> empty (new FMultiPreset, false);
	// Differing object counts, 1 against 0, make them unequal; an object of another class, as in
	// the next line, does too.
	EXPECT_FALSE (live->isEqual (empty));
	EXPECT_FALSE (live->isEqual (a));
}

TEST_F (FMultiPresetTest, MultiPresetFormsRoundTrip)
{
	TRefHolder<FMultiPreset> copy (new FMultiPreset, false);
	{
		TRefHolder<FMultiPreset> live (new FMultiPreset, false);
		live->addObject (presetString ("a"));
		live->addObject (presetString ("b"));
		// The copy outlives the live multi-preset, which goes at the end of this block, because it
		// holds clones of its own.
		copy.adopt (static_cast<FMultiPreset*> (live->clone ()));
	}

	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	{
		CmOffsetArchive archive (stream, true, nullptr);
		ASSERT_TRUE (archive.writeObject (copy));
	}
	stream->rewind ();
	{
		CmOffsetArchive archive (stream, false, nullptr);
		TRefHolder<CmObject> read (archive.readObject (FMultiPreset::classID ()), false);
		ASSERT_NE (read.get (), nullptr);
		// The state of being a copy has to survive the binary form as well, not just the objects.
		EXPECT_TRUE (static_cast<FMultiPreset*> (read.get ())->isCopy ());
		EXPECT_TRUE (copy->isEqual (read));
	}

	TRefHolder<FAttributes> tree (new FAttributes, false);
	ASSERT_TRUE (copy->storeAttributes (tree));
	TRefHolder<FMultiPreset> restored (new FMultiPreset, false);
	ASSERT_TRUE (restored->restoreAttributes (tree));
	EXPECT_TRUE (restored->isEqual (copy));

	// An empty tree has nothing of what storeAttributes wrote, so restoring from it has to report
	// failure.
	TRefHolder<FAttributes> noFlag (new FAttributes, false);
	EXPECT_FALSE (restored->restoreAttributes (noFlag));
}

TEST_F (FMultiPresetTest, ApplyingAMultiPresetExchangesEachObject)
{
	TRefHolder<CmString> a (presetString ("a"), false);
	TRefHolder<CmString> b (presetString ("b"), false);
	TRefHolder<FMultiPreset> live (new FMultiPreset, false);
	a->addRef ();
	live->addObject (a);
	b->addRef ();
	live->addObject (b);

	// A value holds the live multi-preset through a pointer of its own.
	TRefHolder<Recorder> value (new Recorder, false);
	TRefHolder<Recorder> other (new Recorder, false);
	FPresetPointer held (live, value);
	FPresetPointer watcher (live, other);

	TRefHolder<FMultiPreset> preset (static_cast<FMultiPreset*> (live->clone ()), false);
	// Changes the clone alone, so the first object differs between preset and live while the
	// second is equal in content.
	static_cast<CmString*> (preset->getObjectAt (0))->assign ("a2");
	CmObject* newA = preset->getObjectAt (0);

	// Objects are exchanged by position: live receives the preset's own objects. The second one is
	// replaced even though its text is the same, and live gives up its reference to a, whose count
	// returns to 1.
	held.applyObject (preset, value);
	EXPECT_EQ (live->getObjectAt (0), newA);
	EXPECT_EQ (presetText (live->getObjectAt (1)), "b");
	EXPECT_NE (live->getObjectAt (1), b.get ());
	EXPECT_EQ (a->getRefCount (), 1);
	// The source is not told; the other holder is.
	EXPECT_TRUE (value->calls.empty ());
	ASSERT_EQ (other->calls.size (), 1u);
	// The holder is told about the multi-preset it points to, not about the objects exchanged
	// inside it.
	EXPECT_EQ (other->calls[0].first, live.get ());

	// A copy is never applied to.
	preset->applyMulti (live, nullptr);
	EXPECT_EQ (presetText (preset->getObjectAt (0)), "a2");
}

TEST (FPreset, AttributeFormMarksReadOnlyAndUnrenamed)
{
	TRefHolder<FPreset> preset (new FPreset (presetString ("x"), String ("P")), false);
	TRefHolder<FAttributes> tree (new FAttributes, false);
	ASSERT_TRUE (preset->storeAttributes (tree));
	EXPECT_FALSE (tree->contains ("No Modify"));
	// The attributes record the exceptions: "No Modify" is written for a read-only preset and
	// "Unrenamed" for one not renamed. A new FPreset is modifiable and unrenamed, so just the
	// second key appears.
	EXPECT_EQ (tree->getInt64 ("Unrenamed"), 1);

	// This sets the whole group of flags, not one more. With kRenamed alone the preset is no
	// longer modifiable, which turns both keys around.
	preset->setPresetFlags (FPreset::kRenamed);
	TRefHolder<FAttributes> second (new FAttributes, false);
	ASSERT_TRUE (preset->storeAttributes (second));
	EXPECT_EQ (second->getInt64 ("No Modify"), 1);
	EXPECT_FALSE (second->contains ("Unrenamed"));

	TRefHolder<FPreset> read (new FPreset, false);
	ASSERT_TRUE (read->restoreAttributes (second));
	EXPECT_EQ (read->getPresetFlags (), uint32 (FPreset::kRenamed));
	EXPECT_EQ (presetText (read->getPresetObject ()), "x");
	// A read-only preset keeps its name.
	read->setName (String ("Q"));
	EXPECT_EQ (read->getName (), ConstString ("P"));
}

TEST (PresetClassRecords, EveryStoredNameMakesItsClass)
{
	struct Case
	{
		// The name as it may stand in stored data, next to the class name expected from it.
		// "PPreset" and "PPresetList" are further names that have to lead to FPreset and
		// FPresetList.
		const char8* stored;
		const char8* made;
	} cases[] = {{"FPresetPointerList", "FPresetPointerList"}, {"FPresetPointer", "FPresetPointer"},
	             {"FMultiPreset", "FMultiPreset"},             {"FPreset", "FPreset"},
	             {"PPreset", "FPreset"},                       {"FPresetList", "FPresetList"},
	             {"PPresetList", "FPresetList"}};
	for (const Case& c : cases)
	{
		FUnknown* made = ClassFactory::instance ()->createInstance (c.stored);
		ASSERT_NE (made, nullptr) << c.stored;
		FObject* object = static_cast<FObject*> (made);
		EXPECT_STREQ (object->className (), c.made) << c.stored;
		// createInstance gives the caller a reference, which is returned here as no holder is
		// used.
		made->release ();
	}
}
