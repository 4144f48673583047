// Component descriptions: their order, the objects they make (bare or
// wrapped), run-time numbers and the fields they carry.

#include "base/fcomponentdescription.h"

#include "collect/cmdelegatingunknown.h"
#include "gui/app/uctrler.h"
#include "storage/fnpath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace componentdescription_test {

// Goes up in Part's constructor and down in its destructor, so a test that ends its releases at 0
// has shown that no Part was left behind.
int livingParts = 0;

// Counts the live objects the descriptions made.
class Part: public CmObject
{
public:
	DECLARE_FCLASS (Part, CmObject)
	explicit Part (void* argument = nullptr) : argument (argument) { livingParts++; }
	~Part () override { livingParts--; }
	// Keeps the pointer handed to the create function unchanged, so a test can tell by address
	// what a description passed on.
	void* argument;
};

FUnknown* makePart (void* argument, FComponentDescription*)
{
	return static_cast<FObject*> (new Part (argument));
}

FUnknown* makeNothing (void*, FComponentDescription*)
{
	return nullptr;
}

// Serves by its address alone as an argument or context; the 7 is not read.
int contextValue = 7;

// Receives the context that was fixed when the description was constructed, whereas makePart
// receives an argument given with the single createObject call.
FUnknown* makeCompiledIn (void* context)
{
	return static_cast<FObject*> (new Part (context));
}

FUnknown* makeCompiledInNothing (void*)
{
	return nullptr;
}

const uint8 kID[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

TEST (FComponentDescription, OrdersByCategoryThenNameByCharacterCode)
{
	struct Case
	{
		const char8* categoryA;
		const char8* nameA;
		const char8* categoryB;
		const char8* nameB;
		// What a->compare (b) must give; the swapped call must give its negative, so one row
		// checks both directions.
		int32 expected;
	};
	// Letters compare by code: 'R' (0x52) comes before 'r' (0x72), and in the fifth row 'Z' (0x5A)
	// before 'b' (0x62), so the category follows the same rule. In the last row a name that is a
	// prefix of the other comes first.
	const Case cases[] = {
	    {"Effect", "Reverb", "Effect", "reverb", -1},  // upper case sorts first
	    {"Effect", "reverb", "Effect", "Reverb", 1},
	    {"Effect", "Reverb", "Effect", "Reverb", 0},
	    {"Alpha", "zzz", "Beta", "aaa", -1},  // the category decides whatever the names
	    {"beta", "aaa", "Zeta", "zzz", 1},
	    {"Effect", "Reverb", "Effect", "Reverb 2", -1},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (std::string (c.nameA) + " / " + c.nameB);
		TRefHolder<FComponentDescription> a (new FComponentDescription (c.categoryA, c.nameA, nullptr, 1, kID), false);
		TRefHolder<FComponentDescription> b (new FComponentDescription (c.categoryB, c.nameB, nullptr, 1, kID), false);
		EXPECT_EQ (a->compare (b), c.expected);
		EXPECT_EQ (b->compare (a), -c.expected);
	}
}

TEST (FComponentDescription, PlainDescriptionMakesANewObjectWrappedOrNot)
{
	TRefHolder<FComponentDescription> description (new FComponentDescription ("C", "N", &makePart, 1, kID), false);
	// Switched off first, so that the check after the loop can only pass if making an object
	// switched it on.
	description->setAvailable (false);
	FUnknown* first = description->createInstance (true);
	FUnknown* second = description->createInstance (false);
	ASSERT_NE (first, nullptr);
	ASSERT_NE (second, nullptr);
	EXPECT_NE (first, second);
	EXPECT_EQ (livingParts, 2);
	for (FUnknown* made : {first, second})
	{
		CmObject* object = castToCmObject (made);
		ASSERT_NE (object, nullptr);
		EXPECT_TRUE (object->isA ("Part")) << "never wrapped";
		// createInstance takes no argument of its own, so the create function sees null;
		// createObject further down passes one through.
		EXPECT_EQ (static_cast<Part*> (object)->argument, nullptr);
	}
	EXPECT_TRUE (description->isAvailable ()) << "a made object turns it available";
	first->release ();
	second->release ();
	// One release for each object was enough to destroy it, so both were handed out with a single
	// reference.
	EXPECT_EQ (livingParts, 0);

	FUnknown* withArgument = description->createObject (&contextValue);
	EXPECT_EQ (static_cast<Part*> (castToCmObject (withArgument))->argument, &contextValue);
	withArgument->release ();
}

TEST (FComponentDescription, MakingNothingLeavesAvailabilityAlone)
{
	// The null is written as a CreateFunction because the braced list needs one type for both
	// elements; a bare nullptr would not let auto be deduced. The two cases are no function at all
	// and a function that yields null.
	for (auto create : {FComponentDescription::CreateFunction (nullptr), &makeNothing})
	{
		TRefHolder<FComponentDescription> description (new FComponentDescription ("C", "N", create, 1, kID), false);
		description->setAvailable (false);
		EXPECT_EQ (description->createInstance (true), nullptr);
		EXPECT_FALSE (description->isAvailable ());
	}
}

TEST (FCompiledInComponentDescription, WrappedInstanceGoesWithOneRelease)
{
	TRefHolder<FCompiledInComponentDescription> description (
	    new FCompiledInComponentDescription (1, "Name", "Category", FUID (kID), &makeCompiledIn, &contextValue), false);
	description->setAvailable (false);
	FUnknown* wrapped = description->createInstance (true);
	ASSERT_NE (wrapped, nullptr);
	CmObject* wrapper = castToCmObject (wrapped);
	// The wrapper answers interface queries for the object inside it.
	ASSERT_NE (wrapper, nullptr);
	EXPECT_TRUE (wrapper->isA ("Part"));
	// The cast down to Part holds only because castToCmObject led through the wrapper to the
	// object inside, not to the wrapper itself.
	EXPECT_EQ (static_cast<Part*> (wrapper)->argument, &contextValue);
	EXPECT_EQ (livingParts, 1);
	EXPECT_FALSE (description->isAvailable ()) << "the compiled-in kind leaves it alone";
	// The caller owns just the wrapper's reference, so this one release has to take the Part with
	// it.
	wrapped->release ();
	EXPECT_EQ (livingParts, 0);
}

TEST (FCompiledInComponentDescription, BareInstanceIsTheObjectItself)
{
	TRefHolder<FCompiledInComponentDescription> description (
	    new FCompiledInComponentDescription (1, "Name", "Category", FUID (kID), &makeCompiledIn, &contextValue), false);
	FUnknown* bare = description->createInstance (false);
	ASSERT_NE (bare, nullptr);
	EXPECT_EQ (CmDelegatingUnknown::cast (castToCmObject (bare)), nullptr);
	EXPECT_TRUE (castToCmObject (bare)->isA ("Part"));
	bare->release ();
	EXPECT_EQ (livingParts, 0);

	TRefHolder<FCompiledInComponentDescription> empty (
	    new FCompiledInComponentDescription (1, "Name", "Category", FUID (kID), &makeCompiledInNothing, nullptr), false);
	EXPECT_EQ (empty->createInstance (true), nullptr);
	EXPECT_EQ (empty->createInstance (false), nullptr);
}

TEST (FCompiledInComponentDescription, CopyMakesObjectsThroughTheSameFunction)
{
	TRefHolder<FCompiledInComponentDescription> description (
	    new FCompiledInComponentDescription (3, "Name", "Category", FUID (kID), &makeCompiledIn, &contextValue), false);
	TRefHolder<CmObject> copy (description->clone (), false);
	ASSERT_TRUE (copy->isA ("FCompiledInComponentDescription"));
	EXPECT_TRUE (copy->isKindOf ("FComponentDescription", true));
	auto* copied = static_cast<FCompiledInComponentDescription*> (copy.get ());
	EXPECT_EQ (copied->getCardinality (), 3);
	EXPECT_EQ (copied->getClassFlags (), 0u);
	FUnknown* bare = copied->createInstance (false);
	// Getting contextValue's address back proves that the copy took over the context as well as
	// the function.
	EXPECT_EQ (static_cast<Part*> (castToCmObject (bare))->argument, &contextValue);
	bare->release ();
}

TEST (FComponentDescription, RunTimeNumbersAreGivenInTurnAndKept)
{
	// In a process of its own, started afresh (not a fork of this one, whose
	// earlier tests may have numbered descriptions), so that the first
	// description asked is the first.
	GTEST_FLAG_SET (death_test_style, "threadsafe");
	// Only the exit code comes back from the child, so the three conditions are folded into it: 0
	// when the numbers are 1 and 2 and a second asking repeats them, otherwise 1.
	EXPECT_EXIT (
	    {
		    FComponentDescription first ("C", "first", nullptr, 1, nullptr);
		    FComponentDescription second ("C", "second", nullptr, 1, nullptr);
		    int32 a = first.getRuntimeID ();
		    int32 b = second.getRuntimeID ();
		    bool kept = first.getRuntimeID () == a && second.getRuntimeID () == b;
		    std::exit (a == 1 && b == 2 && kept ? 0 : 1);
	    },
	    ::testing::ExitedWithCode (0), "");
	TRefHolder<FComponentDescription> a (new FComponentDescription ("C", "a", nullptr, 1, nullptr), false);
	TRefHolder<FComponentDescription> b (new FComponentDescription ("C", "b", nullptr, 1, nullptr), false);
	int32 first = a->getRuntimeID ();
	// The starting number here depends on the tests run before, so just the step is checked: if a
	// drew 5, b must draw 6.
	EXPECT_EQ (b->getRuntimeID (), first + 1);
	EXPECT_EQ (a->getRuntimeID (), first);
}

TEST (FComponentDescription, CarriesItsFieldsAndCopiesThemAll)
{
	// Null texts must read back as empty ones, and 0x7fffffff is the largest int32, so the
	// cardinality has to pass through uncut.
	FComponentDescription description (nullptr, nullptr, &makePart, 0x7fffffff, kID);
	EXPECT_STREQ (description.getCategory (), "");
	EXPECT_EQ (std::u16string (description.getName ()), u"");
	EXPECT_FALSE (FComponentDescription ("C", "N", nullptr, 1, nullptr).getClassID ().isValid ());

	description.setName ("R\xe9verb");  // narrow, code page 1252
	description.setSubCategories ("Fx|Reverb");
	description.setVersion (u"1.0");
	description.setSdkVersion (u"SDK 2");
	description.setSubPath (u"Sub\\Reverb.dll");
	description.setClassFlags (0x11);
	EXPECT_EQ (std::u16string (description.getName ()), u"R\u00e9verb");
	// Drawn before the clone, so the copy can be checked for carrying the same number instead of
	// drawing the next one.
	int32 runtimeID = description.getRuntimeID ();

	TRefHolder<CmObject> copy (description.clone (), false);
	ASSERT_TRUE (copy->isA ("FComponentDescription"));
	auto* copied = static_cast<FComponentDescription*> (copy.get ());
	EXPECT_EQ (std::u16string (copied->getName ()), u"R\u00e9verb");
	EXPECT_EQ (copied->getClassID (), FUID (kID));
	EXPECT_EQ (copied->getCardinality (), 0x7fffffff);
	EXPECT_EQ (copied->getClassFlags (), 0x11u);
	EXPECT_STREQ (copied->getSubCategories ().text8 (), "Fx|Reverb");
	EXPECT_EQ (std::u16string (copied->getVersion ().text16 ()), u"1.0");
	EXPECT_EQ (std::u16string (copied->getSdkVersion ().text16 ()), u"SDK 2");
	EXPECT_EQ (std::u16string (copied->getSubPath ().text16 ()), u"Sub\\Reverb.dll");
	EXPECT_EQ (copied->getRuntimeID (), runtimeID);
	EXPECT_EQ (copied->compare (&description), 0);
	// Null is a permitted argument and compares as if it came after the description.
	EXPECT_EQ (description.compare (nullptr), -1);
}

TEST (FComponentDescription, ModulePathIsTheProgramMadeOnce)
{
	FComponentDescription a ("C", "a", nullptr, 1, nullptr);
	FComponentDescription b ("C", "b", nullptr, 1, nullptr);
	FNPath* path = a.getModulePath ();
	ASSERT_NE (path, nullptr);
	// The same pointer from two descriptions shows one shared path object, which the test does not
	// release.
	EXPECT_EQ (b.getModulePath (), path);
	EXPECT_EQ (std::u16string (path->getName ().text16 ()), std::u16string (UController::getProgramFileName ().text16 ()));
	EXPECT_NE (std::u16string (a.getVendor ()), u"");
	EXPECT_NE (std::u16string (a.getUrl ()), u"");
	EXPECT_NE (std::u16string (a.getEmail ()), u"");
}

} // namespace componentdescription_test
