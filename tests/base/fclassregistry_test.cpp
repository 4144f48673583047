/*
 * Checks how classes are found and created by name or 16-byte ID, and how an object is turned back
 * into the text under which it is stored. The static MetaClass records below enter the
 * process-wide registry during start-up, so the ClassFactory tests look them up without any set-up
 * of their own. createInstance takes text to an object, and getClassIdentifier takes an object to
 * text. The MetaClasses tests work on local tables instead, where the hash values, duplicates and
 * removal can be checked without touching the shared registry. Reference counts are checked along
 * the way, since a created object belongs to its caller.
 */
#include "base/fclassregistry.h"

#include "base/fstring.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

const uint8 kShapeID[16] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
const uint8 kCircleID[16] = {0xC1, 0x7C, 0x1E, 0x00, 0xA5, 0x5A, 0x4F, 0x0B, 0x8E, 0x2D, 0x6C, 0x3B, 0x9F, 0xE0, 0x71, 0xAA};
const uint8 kComponentID[16] = {0x0C, 0x0B, 0xE7, 0x4E, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC};
// No record carries this ID, so lookups by it must fail. Only a Component is given it, to act as a
// data object of an unknown class.
const uint8 kUnregisteredID[16] = {0xDE, 0xAD, 0xBE, 0xEF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
// The ID of the class in records/unreferenced_record.cpp.
const char8* const kUnreferencedClassText = "307E115A429C8D4B910F2A63D41788E5";

// Registered under a name and an ID by shapeRecord, which also serves as the base record of Circle
// and Figure.
class Shape: public FObject
{
public:
	DECLARE_FCLASS (Shape, FObject)
};

class Circle: public Shape
{
public:
	DECLARE_FCLASS (Circle, Shape)
};

// Its record has no class ID, so it can be reached by name only, either directly or through the
// alias "Tree".
class TestTree: public FObject
{
public:
	DECLARE_FCLASS (TestTree, FObject)
};

// A framework class without a record.
class Loose: public FObject
{
public:
	DECLARE_FCLASS (Loose, FObject)
};

// Known only by class ID: no framework object, just the data interface.
class Component: public IObjectData
{
public:
	// The ID pointer is kept, not copied, so the array must outlive the object. The callers pass
	// namespace-scope constants.
	explicit Component (const uint8* id, tresult answer = kResultOk) : id (id), answer (answer) {}
	virtual ~Component () = default;

	// FObject::iid is refused on purpose: that is how createdClass comes to report "<no FObject>"
	// for a component.
	tresult queryInterface (const uint8* iid, void** obj) override
	{
		if (FUnknown::iid == iid || IObjectData::iid == iid)
		{
			addRef ();
			*obj = static_cast<IObjectData*> (this);
			return kResultOk;
		}
		*obj = nullptr;
		return kNoInterface;
	}
	uint32 addRef () override { return ++count; }
	// The object deletes itself with its last reference, so count must not be read after the
	// delete and a literal 0 is returned.
	uint32 release () override
	{
		if (--count == 0)
		{
			delete this;
			return 0;
		}
		return count;
	}

	// The ID is written even when answer is a failure. A caller must therefore go by the result
	// code and not by the filled buffer, which the failing component below puts to the test.
	tresult getClassID (uint8 classID[16]) override
	{
		FUID given (id);
		given.copyTo (classID);
		return answer;
	}
	tresult saveData (IAttributeAccess*) override { return kResultOk; }
	tresult restoreData (IAttributeAccess*) override { return kResultOk; }

	const uint8* id;
	tresult answer;
	// Starts at 1: whoever creates the component owns the first reference and must release it.
	uint32 count = 1;
};

// A framework class without a record that also tells its class ID.
class Hybrid: public FObject, public IObjectData
{
public:
	DECLARE_FCLASS (Hybrid, FObject)

	tresult queryInterface (const uint8* iid, void** obj) override
	{
		// Only the data interface is answered here. FObject handles the rest, so a Hybrid can be
		// seen both as a framework object and as data.
		if (IObjectData::iid == iid)
		{
			addRef ();
			*obj = static_cast<IObjectData*> (this);
			return kResultOk;
		}
		return FObject::queryInterface (iid, obj);
	}
	// Both bases declare addRef and release. Sending both to FObject keeps a single count,
	// whichever interface the caller holds.
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	// Tells the ID of componentRecord. No record is named "Hybrid", so this ID is the only way to
	// a registered identifier for the class.
	tresult getClassID (uint8 classID[16]) override
	{
		FUID given (kComponentID);
		given.copyTo (classID);
		return kResultOk;
	}
	tresult saveData (IAttributeAccess*) override { return kResultOk; }
	tresult restoreData (IAttributeAccess*) override { return kResultOk; }
};

FUnknown* createComponent ()
{
	return static_cast<IObjectData*> (new Component (kComponentID));
}

// Static records, registered at start-up like those of the framework's classes.
MetaClass shapeRecord ("Shape", &createFObject<Shape>, kShapeID);
// Takes the address of shapeRecord as its base record and 3 as its version. Static objects of one
// source file are constructed in the order of their definition, so the base record already exists
// here.
MetaClass circleRecord ("Circle", &createFObject<Circle>, kCircleID, &shapeRecord, 3);
MetaClass figureRecord ("Figure", nullptr, nullptr, &shapeRecord);  // abstract
MetaClass plainRecord ("PlainName", nullptr);                         // neither: not registered
MetaClass treeRecord ("TestTree", &createFObject<TestTree>);
// Must follow treeRecord, because it copies the create function from it and also changes the name
// under which that record is stored.
MetaClass treeAlias (treeRecord, "Tree");
// The order of the twins matters: the first one defined is the one found, so swapping them would
// make "Twin" create a Circle.
MetaClass firstTwin ("Twin", &createFObject<Shape>);
MetaClass secondTwin ("Twin", &createFObject<Circle>);
// Has no class name, so it can be found by ID only.
MetaClass componentRecord (nullptr, &createComponent, kComponentID);

std::string hexText (const uint8* id)
{
	// 32 hex digits and the terminator.
	char8 text[33];
	FUID given (id);
	given.toString (text);
	return text;
}

std::string lowerCase (std::string text)
{
	// The cast to unsigned char is needed because std::tolower is undefined for negative values
	// other than EOF, and char may be signed.
	for (char& c : text)
		c = static_cast<char> (std::tolower (static_cast<unsigned char> (c)));
	return text;
}

// The class name of what the factory created for text ("" for null, "<no FObject>"
// for an object that is not a framework object). Checks that the caller received
// the only reference.
std::string createdClass (const char8* text)
{
	FUnknown* created = ClassFactory::instance ()->createInstance (text);
	if (!created)
		return "";
	FObject* object = nullptr;
	std::string name = "<no FObject>";
	if (created->queryInterface (FObject::iid, reinterpret_cast<void**> (&object)) == kResultOk)
	{
		// Copied into a std::string, so the result does not depend on the object, which is gone by
		// the time the function returns.
		name = object->className ();
		// The query added a second reference; giving it back must leave exactly the one that
		// createInstance handed over.
		EXPECT_EQ (object->release (), 1u) << text;
	}
	EXPECT_EQ (created->release (), 0u) << text;
	return name;
}

TEST (ClassFactory, IsOneSingletonThatRecordsCreated)
{
	// No creation is asked for here: the static records have already brought the factory into
	// being during start-up.
	ClassFactory* factory = ClassFactory::instance (false);
	ASSERT_NE (factory, nullptr);
	EXPECT_EQ (ClassFactory::instance (true), factory);
	EXPECT_STREQ (factory->className (), "ClassFactory");
	EXPECT_STREQ (ClassFactory::classID (), "ClassFactory");
	// isKindOf also accepts a parent class, while isA wants the exact class, so the two differ for
	// "FObject".
	EXPECT_TRUE (factory->isKindOf ("FObject", true));
	EXPECT_FALSE (factory->isA ("FObject"));
	// getSize is the number of buckets, not of entries. The hash tests below reduce their values
	// by the same 50 and 20.
	EXPECT_EQ (factory->getMetaClasses ()->getNameTable ().getSize (), 50);
	EXPECT_EQ (factory->getMetaClasses ()->getClassIDTable ().getSize (), 20);
}

TEST (ClassFactory, CreatesObjectsByClassName)
{
	struct Case
	{
		const char8* text;
		const char* created;
	} cases[] = {
		{"Shape", "Shape"},
		{"Circle", "Circle"},
		{"TestTree", "TestTree"},
		{"Tree", "TestTree"},   // the alias creates the aliased class
		{"Twin", "Shape"},      // of two records with one name the first is found
		{"UnreferencedClass", "UnreferencedClass"},  // kept by the whole-archive link
		{"Figure", ""},         // abstract: found, but nothing to create
		{"PlainName", ""},      // never registered
		{"shape", ""},          // names are case-sensitive
		{"Loose", ""},
		{"NoSuchClass", ""},
		{"", ""},
		{nullptr, ""},
	};
	for (const Case& c : cases)
		EXPECT_EQ (createdClass (c.text), c.created) << (c.text ? c.text : "(null)");
}

// The text given to createInstance may also be a class ID. Its hex digits match in either case,
// unlike class names, but there must be exactly 32 of them.
TEST (ClassFactory, CreatesObjectsByClassIDText)
{
	std::string circle = hexText (kCircleID);
	std::string unregistered = hexText (kUnregisteredID);
	// Room for 32 digits, 4 hyphens, 2 braces and the terminator.
	char8 braced[39];
	FUID circleID (kCircleID);
	circleID.toBracedString (braced);
	struct Case
	{
		std::string text;
		const char* created;
	} cases[] = {
		{circle, "Circle"},
		{lowerCase (circle), "Circle"},
		{hexText (kShapeID), "Shape"},
		{kUnreferencedClassText, "UnreferencedClass"},
		{hexText (kComponentID), "<no FObject>"},
		{unregistered, ""},
		{circle.substr (1), ""},             // 31 digits
		{circle + "0", ""},                  // 33 digits
		{braced, ""},                        // only the 32-digit form
		{std::string (32, '0'), ""},         // the empty ID is never registered
	};
	for (const Case& c : cases)
		EXPECT_EQ (createdClass (c.text.c_str ()), c.created) << c.text;
}

TEST (ClassFactory, CreatesObjectsByRawClassID)
{
	ClassFactory* factory = ClassFactory::instance ();
	EXPECT_EQ (factory->findByClassID (kCircleID), &circleRecord);
	EXPECT_EQ (factory->findByClassID (kComponentID), &componentRecord);
	EXPECT_EQ (factory->findByClassID (kUnregisteredID), nullptr);
	EXPECT_EQ (factory->findByClassID (nullptr), nullptr);

	FUnknown* created = factory->createInstanceByID (kCircleID);
	ASSERT_NE (created, nullptr);
	// The cast is valid because the record of Circle creates a framework object. A component from
	// the next block must not be cast this way.
	EXPECT_TRUE (static_cast<FObject*> (created)->isA ("Circle"));
	EXPECT_EQ (created->release (), 0u);

	// The component's record hands out its data interface.
	created = factory->createInstanceByID (kComponentID);
	ASSERT_NE (created, nullptr);
	uint8 id[16] = {};
	// createComponent converted the pointer from IObjectData, so casting back to that type is
	// right.
	EXPECT_EQ (static_cast<IObjectData*> (created)->getClassID (id), kResultOk);
	EXPECT_EQ (FUID (id), FUID (kComponentID));
	EXPECT_EQ (created->release (), 0u);

	EXPECT_EQ (factory->createInstanceByID (kUnregisteredID), nullptr);
	EXPECT_EQ (factory->createInstanceByID (nullptr), nullptr);
}

TEST (MetaClass, RecordsNameTheirBaseRecord)
{
	ClassFactory* factory = ClassFactory::instance ();
	MetaClass* circle = factory->findByName ("Circle");
	ASSERT_EQ (circle, &circleRecord);
	ASSERT_EQ (circle->getBaseClass (), &shapeRecord);
	EXPECT_STREQ (circle->getBaseClass ()->getClassName (), "Shape");
	// The chain of records ends at Shape, which was given no base record, although the C++ class
	// itself derives from FObject.
	EXPECT_EQ (circle->getBaseClass ()->getBaseClass (), nullptr);
	EXPECT_STREQ (circle->getPersistentName (), "Circle");
	EXPECT_EQ (circle->getClassID (), FUID (kCircleID));
	EXPECT_EQ (circle->getVersion (), 3);
	EXPECT_EQ (shapeRecord.getVersion (), 0);

	// A record compares the name with its own and then with those of its base records, case
	// included. It works upwards only: a Circle is a Shape, but not the reverse.
	EXPECT_TRUE (circle->isKindOf ("Circle"));
	EXPECT_TRUE (circle->isKindOf ("Shape"));
	EXPECT_FALSE (circle->isKindOf ("circle"));
	EXPECT_FALSE (circle->isKindOf ("Figure"));
	EXPECT_FALSE (circle->isKindOf (nullptr));
	EXPECT_FALSE (shapeRecord.isKindOf ("Circle"));

	// An abstract record is registered through its base record.
	MetaClass* figure = factory->findByName ("Figure");
	ASSERT_EQ (figure, &figureRecord);
	EXPECT_EQ (figure->getCreateFunction (), nullptr);
	EXPECT_TRUE (figure->isKindOf ("Shape"));
	EXPECT_FALSE (figure->getClassID ().isValid ());

	EXPECT_EQ (factory->findByName ("PlainName"), nullptr);
	EXPECT_EQ (factory->findByName ("Nothing"), nullptr);
	EXPECT_EQ (factory->findByName (nullptr), nullptr);
	EXPECT_EQ (factory->findByName ("Twin"), &firstTwin);
	// A record known only by its ID is not in the name table.
	EXPECT_EQ (componentRecord.getClassName (), nullptr);
}

TEST (MetaClass, AliasCreatesTheAliasedClassUnderItsOwnName)
{
	EXPECT_EQ (ClassFactory::instance ()->findByName ("Tree"), &treeAlias);
	EXPECT_STREQ (treeAlias.getClassName (), "Tree");
	EXPECT_STREQ (treeAlias.getPersistentName (), "Tree");
	EXPECT_EQ (treeAlias.getCreateFunction (), treeRecord.getCreateFunction ());
	// Base record, version and class ID are empty for the alias; treeRecord was made without them
	// too.
	EXPECT_EQ (treeAlias.getBaseClass (), nullptr);
	EXPECT_EQ (treeAlias.getVersion (), 0);
	EXPECT_FALSE (treeAlias.getClassID ().isValid ());
	// The aliased class keeps its name but is stored under the alias.
	EXPECT_STREQ (treeRecord.getClassName (), "TestTree");
	EXPECT_STREQ (treeRecord.getPersistentName (), "Tree");
}

TEST (ClassFactory, GetClassIdentifierTellsTheStoredName)
{
	// Created through the alias, yet its class is TestTree. The first two cases below tell these
	// two names apart.
	TRefHolder<FUnknown> tree (ClassFactory::instance ()->createInstance ("Tree"), false);
	// With false the holder takes over the reference from creation instead of adding one, which is
	// why the counts checked at the end are 1.
	TRefHolder<FObject> circle (new Circle, false);
	TRefHolder<FObject> loose (new Loose, false);
	TRefHolder<FObject> hybrid (new Hybrid, false);
	TRefHolder<FUnknown> component (createComponent (), false);
	TRefHolder<FUnknown> unregisteredComponent (static_cast<IObjectData*> (new Component (kUnregisteredID)), false);
	TRefHolder<FUnknown> failingComponent (static_cast<IObjectData*> (new Component (kComponentID, kResultFalse)), false);
	std::string componentText = hexText (kComponentID);
	std::string unregisteredText = hexText (kUnregisteredID);

	struct Case
	{
		const char* what;
		FUnknown* object;
		// When true, only an identifier that leads back to a record is accepted. A Hybrid then
		// gives its ID text, since its name has no record; when false, it gives its own name
		// "Hybrid".
		bool registeredOnly;
		bool result;
		std::string text;  // what the output holds afterwards
	} cases[] = {
		{"alias, registered", tree, true, true, "Tree"},
		{"alias, any", tree, false, true, "TestTree"},
		{"registered class", circle, true, true, "Circle"},
		{"unregistered class, any", loose, false, true, "Loose"},
		{"unregistered class, registered", loose, true, false, "unchanged"},
		{"unregistered class by ID, registered", hybrid, true, true, componentText},
		{"unregistered class by ID, any", hybrid, false, true, "Hybrid"},
		{"component, registered", component, true, true, componentText},
		{"component, any", component, false, true, componentText},
		{"unregistered component, any", unregisteredComponent, false, true, unregisteredText},
		{"unregistered component, registered", unregisteredComponent, true, false, "unchanged"},
		{"component failing to tell its ID", failingComponent, false, false, "unchanged"},
		{"null", nullptr, false, false, "unchanged"},
	};
	for (const Case& c : cases)
	{
		TRefHolder<StringObject> output (new StringObject, false);
		// A marker text, so that a failing call which still wrote to the output would show.
		output->setText8 ("unchanged");
		EXPECT_EQ (ClassFactory::instance ()->getClassIdentifier (c.object, output, c.registeredOnly), c.result) << c.what;
		EXPECT_EQ (std::string (output->getText8 ()), c.text) << c.what;
	}

	// Every interface reference taken on the way was given back.
	EXPECT_EQ (circle->getRefCount (), 1);
	EXPECT_EQ (hybrid->getRefCount (), 1);
	EXPECT_EQ (static_cast<Component*> (static_cast<IObjectData*> (component.get ()))->count, 1u);
}

TEST (ClassFactory, GetClassIdentifierFailsForAnObjectWithoutEither)
{
	// Answers no interface at all, so it is neither a framework object nor data.
	struct Stranger: FUnknown
	{
		tresult queryInterface (const uint8*, void** obj) override
		{
			*obj = nullptr;
			return kNoInterface;
		}
		// The object lives on the stack, so it does no counting and never deletes itself.
		uint32 addRef () override { return 1; }
		uint32 release () override { return 1; }
	} stranger;
	TRefHolder<StringObject> output (new StringObject, false);
	output->setText8 ("unchanged");
	EXPECT_FALSE (ClassFactory::instance ()->getClassIdentifier (&stranger, output, false));
	EXPECT_FALSE (ClassFactory::instance ()->getClassIdentifier (&stranger, output, true));
	EXPECT_STREQ (output->getText8 (), "unchanged");
}

// Records made here have neither create function nor base record, so they stay
// out of the process-wide registry and only enter the tables they are added to.
TEST (MetaClasses, NameHashIsTheTextHashOverTheBucketCount)
{
	// Each step takes hash = (hash * 64 + character) mod 50. For "CmObject" the values run 17, 47,
	// 37, 16, 30, 21, 43 and 18. A null name counts as an empty one.
	struct Case
	{
		const char8* name;
		int32 bucket;
	} cases[] = {
		{"A", 15},      // 65 mod 50
		{"AB", 26},     // (15 * 64 + 66) mod 50
		{"\xE9", 23},   // bytes are signed: 0xFFFFFFE9 mod 50, not 233 mod 50
		{"CmObject", 18},
		{"", 0},
		{nullptr, 0},
	};
	for (const Case& c : cases)
	{
		MetaClass record (c.name, nullptr);
		EXPECT_EQ (MetaClasses::USorterByName::hash ({&record}, MetaClasses::kNameBuckets), c.bucket)
		    << (c.name ? c.name : "(null)");
	}
	// A sorter without a record must hash as well, without following the null pointer.
	EXPECT_EQ (MetaClasses::USorterByName::hash ({nullptr}, 50), 0);

	// The tables are walked bucket by bucket: "A" (bucket 15) comes before "B" (16).
	MetaClasses tables;
	MetaClass b ("B", nullptr);
	MetaClass a ("A", nullptr);
	// "B" goes in first, so the order in which the iterator returns them can only come from the
	// buckets.
	tables.add (&b);
	tables.add (&a);
	TIterator<MetaClasses::USorterByName>* it = tables.getNameTable ().newIterator ();
	ASSERT_NE (it, nullptr);
	EXPECT_EQ (it->next ().record, &a);
	EXPECT_EQ (it->next ().record, &b);
	EXPECT_TRUE (it->done ());
	// newIterator hands the iterator over to the caller, who has to delete it.
	delete it;
}

TEST (MetaClasses, ClassIDHashSumsTheFourWords)
{
	struct Case
	{
		const FUID& id;
		// Each carry lost beyond 32 bits is worth 2^32 mod 20 = 16. Two lost carries turn the
		// unwrapped 7 into 7 - 32 = -25, which is 15 mod 20.
		int32 bucket;
	} cases[] = {
		{FUnknown::iid, 2},     // 0xC0000046 mod 20
		{IDependent::iid, 15},  // the sum wraps at 32 bits (7 without the wrap)
	};
	for (const Case& c : cases)
	{
		MetaClass record (nullptr, nullptr, c.id);
		EXPECT_EQ (MetaClasses::USorterByCID::hash ({&record}, MetaClasses::kClassIDBuckets), c.bucket);
	}
}

TEST (MetaClasses, DuplicatesStaySideBySideAndTheFirstIsFound)
{
	MetaClasses tables;
	MetaClass first ("Dup", nullptr, kShapeID);
	MetaClass second ("Dup", nullptr, kShapeID);
	// An equal name and ID is no reason to refuse a record: add succeeds for both, and both tables
	// then count two entries.
	ASSERT_TRUE (tables.add (&first));
	ASSERT_TRUE (tables.add (&second));
	EXPECT_EQ (tables.getNameTable ().getCount (), 2);
	EXPECT_EQ (tables.getClassIDTable ().getCount (), 2);
	EXPECT_EQ (tables.findByName ("Dup"), &first);
	EXPECT_EQ (tables.findByClassID (kShapeID), &first);

	// Removal takes out the very record, not the first of its name.
	tables.remove (&second);
	EXPECT_EQ (tables.findByName ("Dup"), &first);
	EXPECT_EQ (tables.findByClassID (kShapeID), &first);
	tables.add (&second);
	// With the first record gone the lookup reaches the second, so a duplicate is hidden behind
	// the first but not lost.
	tables.remove (&first);
	EXPECT_EQ (tables.findByName ("Dup"), &second);
	EXPECT_EQ (tables.findByClassID (kShapeID), &second);
	tables.remove (&second);
	EXPECT_EQ (tables.findByName ("Dup"), nullptr);
	EXPECT_EQ (tables.findByClassID (kShapeID), nullptr);
	tables.remove (&second);  // not there: nothing happens
	EXPECT_EQ (tables.getNameTable ().getCount (), 0);
}

TEST (MetaClasses, RecordsEnterOnlyTheTablesTheirKeysAllow)
{
	MetaClasses tables;
	MetaClass nameOnly ("NameOnly", nullptr);
	MetaClass idOnly (nullptr, nullptr, kCircleID);
	tables.add (&nameOnly);
	tables.add (&idOnly);
	// Two records were added, but each table holds one: a record without a name skips the name
	// table, and one without an ID skips the ID table.
	EXPECT_EQ (tables.getNameTable ().getCount (), 1);
	EXPECT_EQ (tables.getClassIDTable ().getCount (), 1);
	EXPECT_EQ (tables.findByName ("NameOnly"), &nameOnly);
	EXPECT_EQ (tables.findByClassID (kCircleID), &idOnly);
	EXPECT_EQ (tables.findByClassID (FUID ()), nullptr);  // no record answers the empty ID
	EXPECT_FALSE (tables.add (nullptr));
}

} // namespace
