// Edit-modifier sets and their pool: lookups, the sorted walk, the stored
// texts, restores that would make a conflict, and the global pool.

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "graphed/geditmodifiers.h"
#include "graphed/gpreferencemanager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace geditmodifiers_test {

// Reads the names by index from 0 up, so the result shows the order in which the set walks its
// actions.
std::vector<std::string> actionNames (const GEditModifiers& set)
{
	std::vector<std::string> names;
	for (int32 i = 0; i < set.countActions (); i++)
		names.emplace_back (set.getActionName (i));
	return names;
}

// Builds a tree with one named sub-tree, the shape a pool stores for a set. The inner tree is
// attached with true and not released here; the caller releases only the outer one.
FAttributes* treeOf (const char8* setName, std::initializer_list<std::pair<const char8*, const char8*>> texts)
{
	FAttributes* inner = new FAttributes;
	for (const auto& text : texts)
		inner->setString8 (text.first, text.second);
	FAttributes* tree = new FAttributes;
	tree->setObject (setName, inner, true);
	return tree;
}

} // namespace geditmodifiers_test

using namespace geditmodifiers_test;

TEST (GEditModifiers, MissingActionsGiveNoBits)
{
	GEditModifiers empty ("Drag & Drop");
	EXPECT_EQ (empty.getModifiers ("Copy"), 0);
	EXPECT_EQ (empty.countActions (), 0);
	EXPECT_EQ (empty.getActionName (0), nullptr);
	// Setting by index changes an existing action and cannot add one, so index 0 of an empty set
	// is refused.
	EXPECT_FALSE (empty.setActionModifiers (0, 2));

	GEditModifiers set ("Drag & Drop");
	set.setModifiers ("Copy", 2);
	EXPECT_EQ (set.getModifiers ("Copy"), 2);
	// Names are compared with regard to case, and an unknown name reads as 0, the same as an
	// action without modifiers.
	EXPECT_EQ (set.getModifiers ("copy"), 0);
	EXPECT_EQ (set.getModifiers ("COPY"), 0);
	// Index 1 is one past the only action and gives 0 as well.
	EXPECT_EQ (set.getActionModifiers (1), 0);
}

TEST (GEditModifiers, ActionsWalkInTheOrderOfTheirNames)
{
	// The names go in unsorted. Capitals sort before small letters, so "copy" comes last, and
	// "Constraint Direction" precedes "Copy" because n comes before p.
	GEditModifiers set ("Drag & Drop");
	set.setModifiers ("Shared Copy", 3);
	set.setModifiers ("copy", 8);
	set.setModifiers ("Copy", 2);
	set.setModifiers ("Constraint Direction", 4);
	// Setting a name that is already there replaces its bits and adds no second entry.
	set.setModifiers ("Shared Copy", 1);
	EXPECT_EQ (actionNames (set), (std::vector<std::string> {"Constraint Direction", "Copy", "Shared Copy", "copy"}));
	EXPECT_EQ (set.getModifiers ("Shared Copy"), 1);
	// The index follows the sorted order, where 2 is "Shared Copy", not the order of insertion.
	EXPECT_EQ (set.getActionModifiers (2), 1);

	EXPECT_TRUE (set.setActionModifiers (0, 6));
	EXPECT_EQ (set.getModifiers ("Constraint Direction"), 6);
	EXPECT_EQ (set.countActions (), 4);
}

TEST (GEditModifiers, ConflictsAreSharedNonZeroBits)
{
	GEditModifiers set ("Size Objects");
	// Two actions may both have 0, since an action without modifiers competes with no other.
	set.setModifiers ("Disable Snapping", 0);
	set.setModifiers ("Common Position", 0);
	EXPECT_FALSE (set.hasConflicts ());
	set.setModifiers ("Common Position", 4);
	EXPECT_FALSE (set.hasConflicts ());
	// Now both actions hold 4, the same non-zero value, and this is the conflict.
	set.setModifiers ("Disable Snapping", 4);
	EXPECT_TRUE (set.hasConflicts ());
}

TEST (GEditModifiers, StoresModifierTextsInNameOrder)
{
	GEditModifiers set ("Drag & Drop");
	// The bits are 1 for Shift, 2 for Alt, 4 for Ctrl and 8 for Meta. So 5 is written as
	// "Shift+Ctrl", 6 as "Ctrl+Alt" and 15 as all four, in a fixed order of keys.
	set.setModifiers ("Shared Copy", 5);
	set.setModifiers ("Copy", 6);
	set.setModifiers ("Constraint Direction", 0);
	set.setModifiers ("Any", 15);
	FAttributes* tree = new FAttributes;
	EXPECT_TRUE (set.storeAttributes (tree));
	EXPECT_STREQ (tree->getString8Ptr ("Shared Copy"), "Shift+Ctrl");
	EXPECT_STREQ (tree->getString8Ptr ("Copy"), "Ctrl+Alt");
	EXPECT_STREQ (tree->getString8Ptr ("Constraint Direction"), "none");
	EXPECT_STREQ (tree->getString8Ptr ("Any"), "Shift+Ctrl+Alt+Meta");

	// The stored form round-trips, and readers accept any order and the
	// other names of the keys.
	GEditModifiers copy ("Drag & Drop");
	// Restoring ignores names the set lacks, so the actions must exist first. Their starting bits
	// all differ from the stored ones: Any begins at 0 and becomes 15, the others begin at 1.
	for (const char8* action : {"Any", "Constraint Direction", "Copy", "Shared Copy"})
		copy.setModifiers (action, 1);
	copy.setModifiers ("Any", 0);
	// The stored 5, 6 and 15 have bits in common and are still accepted, so a conflict takes the
	// same whole value, not just one shared key.
	EXPECT_TRUE (copy.restoreAttributes (tree));
	for (const char8* action : {"Any", "Constraint Direction", "Copy", "Shared Copy"})
		EXPECT_EQ (copy.getModifiers (action), set.getModifiers (action)) << action;
	tree->release ();
}

TEST (GEditModifiers, RestoresTextsAsBits)
{
	struct Case
	{
		const char8* text;
		int32 bits;
	};
	// The order of the keys does not matter: "Ctrl+Shift" and "Shift+Ctrl" both give 4 + 1 = 5.
	// Command reads as Ctrl, Option as Alt and Control as Meta. The key names are case-sensitive,
	// so "shift" contributes no bit.
	for (const Case& c : {Case {"Ctrl+Shift", 5}, Case {"Shift+Ctrl", 5}, Case {"none", 0}, Case {"Command", 4},
	                      Case {"Option", 2}, Case {"Control", 8}, Case {"Meta+Alt", 10}, Case {"shift", 0}})
	{
		GEditModifiers set ("Controls");
		// The action starts at 1, so a text that yields 0 is seen to overwrite it.
		set.setModifiers ("Reset to Default Value", 1);
		FAttributes* tree = new FAttributes;
		tree->setString8 ("Reset to Default Value", c.text);
		set.restoreAttributes (tree);
		EXPECT_EQ (set.getModifiers ("Reset to Default Value"), c.bits) << c.text;
		tree->release ();
	}
}

TEST (GEditModifiers, RestoreThatWouldConflictKeepsEveryAction)
{
	// Once both actions change and once only one of them.
	for (const char8* sharedBefore : {"Shift+Alt", "Alt"})
	{
		GEditModifiers set ("Drag & Drop");
		set.setModifiers ("Copy", 4);
		set.setModifiers ("Shared Copy", static_cast<int32> (sharedBefore[0] == 'S' ? 3 : 1));
		set.setModifiers ("Constraint Direction", 8);
		int32 shared = set.getModifiers ("Shared Copy");
		FAttributes* tree = new FAttributes;
		// Both texts mean 2, so Copy and Shared Copy would end up with equal bits. The Shift for
		// Constraint Direction would be harmless by itself, but the restore is all or nothing and
		// drops it too.
		tree->setString8 ("Copy", "Alt");
		tree->setString8 ("Shared Copy", "Alt");
		tree->setString8 ("Constraint Direction", "Shift");
		tree->setString8 ("Unknown", "Ctrl");
		// The answer is true even though no action was changed, so it does not tell a caller
		// whether the stored texts were taken over.
		EXPECT_TRUE (set.restoreAttributes (tree));
		EXPECT_EQ (set.getModifiers ("Copy"), 4);
		EXPECT_EQ (set.getModifiers ("Shared Copy"), shared);
		EXPECT_EQ (set.getModifiers ("Constraint Direction"), 8);
		EXPECT_EQ (actionNames (set), (std::vector<std::string> {"Constraint Direction", "Copy", "Shared Copy"}));
		tree->release ();
	}

	// Names the set lacks are ignored and unnamed actions keep their bits.
	GEditModifiers set ("Drag & Drop");
	set.setModifiers ("Copy", 4);
	set.setModifiers ("Shared Copy", 3);
	FAttributes* tree = new FAttributes;
	// Alt gives Copy the value 2. Shared Copy stays at 3, which contains that bit but is a
	// different combination, so the restore goes through.
	tree->setString8 ("Copy", "Alt");
	tree->setString8 ("Paste", "Ctrl");
	set.restoreAttributes (tree);
	EXPECT_EQ (set.getModifiers ("Copy"), 2);
	EXPECT_EQ (set.getModifiers ("Shared Copy"), 3);
	EXPECT_EQ (set.countActions (), 2);
	tree->release ();
}

TEST (GEditModifiers, CopiesShareNothing)
{
	GEditModifiers set ("Select Tool");
	set.setModifiers ("Toggle", 4);
	GEditModifiers* copy = static_cast<GEditModifiers*> (set.clone ());
	// Changing the clone must leave the original at 4, which shows that the two do not share their
	// list of actions.
	copy->setModifiers ("Toggle", 1);
	EXPECT_EQ (set.getModifiers ("Toggle"), 4);
	EXPECT_EQ (copy->getModifiers ("Toggle"), 1);
	EXPECT_EQ (copy->getName ().compare (ConstString ("Select Tool"), kCaseSensitive), 0);
	copy->release ();
}

TEST (GEditModifierPool, FindsTheFirstSetOfAName)
{
	GEditModifierPool* pool = new GEditModifierPool;
	// The pool accepts two sets of the same name and keeps them in the order they were added, so
	// the lookup stops at the first. The test releases the pool and not the sets.
	auto* first = new GEditModifiers ("Select Tool");
	auto* second = new GEditModifiers ("Select Tool");
	EXPECT_TRUE (pool->addModifiers (first));
	EXPECT_TRUE (pool->addModifiers (second));
	EXPECT_EQ (pool->countModifiers (), 2);
	EXPECT_EQ (pool->findModifiers ("Select Tool"), first);
	EXPECT_EQ (pool->findModifiers ("select tool"), nullptr);
	EXPECT_EQ (pool->getModifiersAt (1), second);
	// Like the lookup by name, an index past the end gives null.
	EXPECT_EQ (pool->getModifiersAt (2), nullptr);
	pool->release ();
}

TEST (GEditModifierPool, RestoreCreatesNoSetAndSkipsMissingTrees)
{
	GEditModifierPool* pool = new GEditModifierPool;
	auto* tools = new GEditModifiers ("Select Tool");
	tools->setModifiers ("Toggle", 4);
	pool->addModifiers (tools);
	auto* drag = new GEditModifiers ("Drag & Drop");
	drag->setModifiers ("Copy", 2);
	pool->addModifiers (drag);

	// The tree names one set the pool lacks and one it has, and says nothing about Select Tool.
	// Only Drag & Drop may change: its Copy goes from 2 to 8, the bit for Meta.
	FAttributes* tree = treeOf ("Size Objects", {{"Disable Snapping", "Ctrl"}});
	FAttributes* more = new FAttributes;
	more->setString8 ("Copy", "Meta");
	tree->setObject ("Drag & Drop", more, true);
	EXPECT_TRUE (pool->restoreAttributes (tree));
	EXPECT_EQ (pool->countModifiers (), 2);
	EXPECT_EQ (pool->findModifiers ("Size Objects"), nullptr);
	EXPECT_EQ (tools->getModifiers ("Toggle"), 4);
	EXPECT_EQ (drag->getModifiers ("Copy"), 8);
	tree->release ();

	// Stored sets nest under their names, and a clone is independent.
	FAttributes* stored = new FAttributes;
	pool->storeAttributes (stored);
	FAttributes* nested = stored->getSubAttributes ("Select Tool");
	ASSERT_NE (nested, nullptr);
	EXPECT_STREQ (nested->getString8Ptr ("Toggle"), "Ctrl");
	auto* copy = static_cast<GEditModifierPool*> (pool->clone ());
	ASSERT_EQ (copy->countModifiers (), 2);
	// Index 0 is Select Tool in both pools because it was added first. A different pointer there
	// means the sets themselves were copied, not only the list of them.
	EXPECT_NE (copy->getModifiersAt (0), tools);
	copy->getModifiersAt (0)->setModifiers ("Toggle", 1);
	EXPECT_EQ (tools->getModifiers ("Toggle"), 4);
	copy->release ();
	stored->release ();
	pool->release ();
}

TEST (GEditModifierPool, ClassesAreCreatedByName)
{
	for (const char8* name : {"GEditModifiers", "GEditModifierPool"})
	{
		// The factory finds a class by its registered name, so a missing registration shows up
		// here as null.
		FUnknown* made = ClassFactory::instance ()->createInstance (name);
		ASSERT_NE (made, nullptr) << name;
		made->release ();
	}
}
