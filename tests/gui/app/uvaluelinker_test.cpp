// Values that follow a source value, groups of values switched on and off and
// restored, and numbers read behind a name prefix.

#include "valuetesting.h"

#include "gui/app/fcontroller.h"
#include "gui/app/uvaluelinker.h"

#include <gtest/gtest.h>

using namespace valuetest;

namespace {

using LinkerTest = ValueFixture;

} // namespace

TEST_F (LinkerTest, TargetsTakeTheSourcesPositionInTheirOwnRangeAsAnEdit)
{
	struct Case
	{
		int32 source;            // in 0..100
		int32 min, max;          // an integer target's range
		int32 expected;
	};
	// Half of 0..7 is 3.5 and 4 is expected, so the position is not simply multiplied by max - min
	// and cut off. The last two rows hold the ends: 100 and 0 must land exactly on 9 and 5.
	const Case cases[] = {
	    {50, 0, 7, 4},      {33, 0, 7, 2},    {50, -10, 10, 0},
	    {33, -10, 10, -3},  // -10 + 7.1 cut toward zero, not down to -4
	    {100, 5, 9, 9},     {0, 5, 9, 5},
	};
	for (const Case& c : cases)
	{
		UIntValue source (0, 100);
		source.setIntValue (c.source);
		UIntValue target (c.min, c.max);
		UFloatValue floating (0.f, 2.f);
		Owner owner;
		target.setOwner (&owner, 1, false);
		UValueLinker linker;
		linker.addTarget (&target);
		linker.addTarget (&floating);
		// Both targets are linked before there is a source, so this one call has to carry the
		// position over; no flush stands between it and the checks.
		linker.setSource (&source);
		EXPECT_EQ (target.getIntValue (), c.expected) << c.source << " into " << c.min << ".." << c.max;
		EXPECT_FLOAT_EQ (floating.getFloatValue (), c.source / 50.f);
		EXPECT_GE (owner.edits, 1) << "reported as an edit";
	}
}

TEST_F (LinkerTest, ChangesOfTheSourceAreFollowedUntilTheSourceIsLeft)
{
	UIntValue source (0, 10), target (0, 100);
	UValueLinker linker;
	linker.setSource (&source);
	linker.addTarget (&target);

	source.setIntValue (3);
	// The change is deferred, so the flush has to bring it to the linker; 3 of 0..10 then becomes
	// 30 of 0..100.
	flushed ();
	EXPECT_EQ (target.getIntValue (), 30);

	// A target that was already linked: no second entry, no propagation.
	target.setIntValue (77);
	linker.addTarget (&target);
	EXPECT_EQ (linker.countTargets (), 1);
	EXPECT_EQ (target.getIntValue (), 77);

	// A change of a target is not watched.
	flushed ();
	// Written back, 77 of 0..100 would have moved the source to 7 or 8.
	EXPECT_EQ (source.getIntValue (), 3);

	linker.setSource (nullptr);
	EXPECT_EQ (target.getIntValue (), 77) << "leaving the source only unregisters";
	source.setIntValue (9);
	flushed ();
	EXPECT_EQ (target.getIntValue (), 77);

	// The source has been at 9 since the linker left it, so the value must be read here, without
	// waiting for another change.
	linker.setSource (&source);
	EXPECT_EQ (target.getIntValue (), 90) << "a new source propagates at once";
	linker.removeTarget (&target);
	source.setIntValue (1);
	flushed ();
	EXPECT_EQ (target.getIntValue (), 90);
}

TEST_F (LinkerTest, ASourceThatGoesAwayIsForgotten)
{
	UIntValue target (0, 10);
	UValueLinker linker;
	linker.addTarget (&target);
	{
		UIntValue source (0, 10);
		linker.setSource (&source);
		source.setImmediateNotification (true);
		source.setIntValue (4);
		EXPECT_EQ (target.getIntValue (), 4);
	}
	EXPECT_EQ (linker.getSource (), nullptr);
	// Without a source there is no position to pass on: the call must leave the target at 4 and
	// not reset it to its minimum.
	linker.propagate ();
	EXPECT_EQ (target.getIntValue (), 4);
}

TEST_F (LinkerTest, ACloneFollowsTheSameSource)
{
	UIntValue source (0, 10), target (0, 10);
	UValueLinker linker;
	linker.setSource (&source);
	linker.addTarget (&target);
	auto* copy = static_cast<UValueLinker*> (linker.clone ());
	ASSERT_NE (copy, nullptr);
	EXPECT_EQ (copy->getSource (), &source);
	EXPECT_EQ (copy->countTargets (), 1);
	// With the first linker out of the way, the 6 can reach the target just through the copy,
	// which shows that the copy has its own registration with the source.
	linker.setSource (nullptr);
	source.setIntValue (6);
	flushed ();
	EXPECT_EQ (target.getIntValue (), 6);
	copy->release ();
}

TEST (UValueEnableGroup, RestoreGivesBackOnlyWhatSetEnabledChanged)
{
	UValueContainer container;
	UValue* a = container.addIntValue (0, 1, nullptr, 1, "a");
	UValue* b = container.addIntValue (0, 1, nullptr, 2, "b");
	UValue* c = container.addIntValue (0, 1, nullptr, 3, "c");
	// Already off before the group acts, so setEnabled (false) changes nothing here and restore
	// must not switch it on.
	static_cast<IValue*> (b)->setEnabled (false);

	UValueEnableGroup group;
	group.addValues (container);
	ASSERT_EQ (group.countValues (), 3);
	group.setEnabled (false);
	for (UValue* v : {a, b, c})
		EXPECT_FALSE (static_cast<IValue*> (v)->isEnabled ());
	group.restore ();
	EXPECT_TRUE (static_cast<IValue*> (a)->isEnabled ());
	EXPECT_FALSE (static_cast<IValue*> (b)->isEnabled ()) << "was disabled before";
	EXPECT_TRUE (static_cast<IValue*> (c)->isEnabled ());

	// A second restore has nothing left to give back.
	static_cast<IValue*> (a)->setEnabled (false);
	group.restore ();
	EXPECT_FALSE (static_cast<IValue*> (a)->isEnabled ());

	// The same in the other direction: a and b are off and get switched on, c is on already, so
	// restore has to switch a and b off again and leave c alone.
	group.setEnabled (true);
	group.restore ();
	EXPECT_FALSE (static_cast<IValue*> (a)->isEnabled ());
	EXPECT_FALSE (static_cast<IValue*> (b)->isEnabled ());
	EXPECT_TRUE (static_cast<IValue*> (c)->isEnabled ());
}

TEST (PrefixedNumber, IsReadBehindThePrefixOrAtTheFirstPlaceANumberStarts)
{
	struct Case
	{
		const char8* text;
		const char8* prefix;
		bool read;
		int32 number;
	};
	const Case cases[] = {
	    {"Value2", "Value", true, 2},
	    {"Value", "Value", false, -1},       // nothing behind the prefix
	    {"Other2", "Value", false, -1},
	    {"value2", "Value", false, -1},      // case-sensitive
	    {"Value  17x", "Value", true, 17},   // white space before, rest ignored
	    {"Value-5", "Value", true, -5},
	    {"Value_abc42", "Value", true, 42},  // tried at each following character
	    {"Valuexyz", "Value", false, -1},
	    {"Value4294967297", "Value", true, 1},  // the low 32 bits of 2^32 + 1
	    {"V7", "", true, 7},
	    {nullptr, "V", false, -1},
	};
	for (const Case& c : cases)
	{
		// Differs from each expected number, so a failed read that left the variable alone would
		// be noticed: failure has to write -1.
		int32 number = 1234;
		EXPECT_EQ (parsePrefixedNumber (c.text, c.prefix, number), c.read) << (c.text ? c.text : "(null)");
		EXPECT_EQ (number, c.number) << (c.text ? c.text : "(null)");
		EXPECT_EQ (getPrefixedNumber (c.text, c.prefix), c.number);
	}
}
