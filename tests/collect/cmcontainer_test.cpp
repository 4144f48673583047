/*
 * Tests the collection classes through their common base: how the ownership mode (0 plain
 * pointers, 1 owning, 2 shared) steers reference counts, copying, searching, walking, concurrent
 * walking and storing. Most tests loop over a table of factories, fill a container with counted
 * values and compare counts, order or bytes with numbers worked out beforehand. Counts are the
 * main evidence, so a test often takes an extra reference to keep an object readable after the
 * container lets go, and then balances it by hand. The filter and observer classes record what a
 * walk did so that the test can check it afterwards.
 */
#include "collect/cmcontainer.h"

#include "collect/cmarchive.h"
#include "collect/cmarray.h"
#include "collect/cmbtree.h"
#include "collect/cmdlinkedlist.h"
#include "collect/cmhashtable.h"
#include "collect/cmlinkedlist.h"
#include "collect/cmorderedarray.h"
#include "collect/fpointerarchive.h"
#include "collect/containervalue.h"

#include "base/fclassregistry.h"
#include "base/fmemorystream.h"
#include "base/fthread.h"

#ifndef _WIN32
#include <winposix/testing.h>
#endif

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// The record carries a create function, so an archive that meets this class name can make an empty
// object and then fill it through readFromStream. The base record links the class to CmObject.
MetaClass ContainerValue::metaClass ("ContainerValue", &createFObject<ContainerValue>, nullptr, &CmObject::metaClass);

// Stores the value as one int32 and nothing else. readFromStream has to read the same single
// field, or the elements that follow in the archive would be read from the wrong place.
bool ContainerValue::writeToStream (CmObjectArchive& archive)
{
	return archive.getStream ()->writeInt32 (value);
}

bool ContainerValue::readFromStream (CmObjectArchive& archive)
{
	return archive.getStream ()->readInt32 (value);
}

namespace {

struct Kind
{
	// Used in failure messages and also compared with className () after a round trip, so it has
	// to be the exact class name.
	const char* name;
	// Returns a new container whose single reference belongs to the caller, who wraps it in a
	// ContainerHolder or calls release.
	CmContainer* (*create) ();
};

const Kind kinds[] = {
	{"CmArray", [] () -> CmContainer* { return new CmArray; }},
	{"CmOrderedArray", [] () -> CmContainer* { return new CmOrderedArray; }},
	{"CmLinkedList", [] () -> CmContainer* { return new CmLinkedList; }},
	{"CmStack", [] () -> CmContainer* { return new CmStack; }},
	{"CmQueue", [] () -> CmContainer* { return new CmQueue; }},
};

// Gives a container back with the release that its creator owes.
struct ContainerHolder: TRefHolder<CmContainer>
{
	// Passing false stops the holder from adding a reference of its own. The count stays at the 1
	// that new gave, and the holder's release is the one that ends the container.
	explicit ContainerHolder (CmContainer* container) : TRefHolder<CmContainer> (container, false) {}
};

// Releases every reference an object still has.
void releaseAll (CmObject* object)
{
	// The count is read once, before the loop. The last release destroys the object, so asking it
	// for its count in the loop condition would read freed memory.
	for (int32 n = object->getRefCount (); n > 0; n--)
		object->release ();
}

TEST (CmContainer, ClassRecordsNameTheirBases)
{
	MetaClass* record = CmContainer::metaClass.getBaseClass ();
	ASSERT_NE (record, nullptr);
	EXPECT_STREQ (record->getClassName (), "CmObject");
	EXPECT_EQ (CmContainer::metaClass.getCreateFunction (), nullptr);  // abstract

	struct Case
	{
		const char* name;
		const char* base;
	} cases[] = {
		{"CmArray", "CmContainer"},
		{"CmOrderedArray", "CmContainer"},
		{"CmLinkedList", "CmContainer"},
		{"CmStack", "CmLinkedList"},
		{"CmQueue", "CmLinkedList"},
	};
	for (const Case& c : cases)
	{
		// Creation goes through the class registry by name, the way a reader would do it, so this
		// also shows that each class is registered with a working create function.
		FUnknown* unknown = ClassFactory::instance ()->createInstance (c.name);
		ASSERT_NE (unknown, nullptr) << c.name;
		CmObject* object = castToCmObject (unknown);
		ASSERT_NE (object, nullptr) << c.name;
		EXPECT_STREQ (object->className (), c.name);
		// Checks the direct base only: a CmStack has to name CmLinkedList here, although
		// CmContainer is also among its bases.
		EXPECT_STREQ (object->getMetaClass ()->getBaseClass ()->getClassName (), c.base) << c.name;
		// With true, isKindOf accepts a class further up the chain, while isA wants the object's
		// own class. That is why the same name passes one check and fails the other.
		EXPECT_TRUE (object->isKindOf ("CmContainer", true)) << c.name;
		EXPECT_FALSE (object->isA ("CmContainer")) << c.name;
		EXPECT_EQ (static_cast<CmContainer*> (object)->ownership, 0) << c.name;
		object->release ();
	}
	// Siblings: an ordered array is no kind of CmArray.
	ContainerHolder ordered (new CmOrderedArray);
	EXPECT_FALSE (ordered->isKindOf ("CmArray", true));
}

// The modes as the containers apply them: what adding and removing do to the
// element's count, for every container kind.
TEST (CmContainer, OwnershipModesDecideWhatAddingAndRemovingDoToReferences)
{
	struct Case
	{
		int16 mode;
		int32 afterAdd;     // the test holds 2 references before adding
		int32 afterRemove;
	} cases[] = {
		{0, 2, 2},  // plain pointers
		{1, 2, 1},  // the caller's reference passes in, and is released on removal
		{2, 3, 2},  // a reference of its own
	};
	for (const Kind& kind : kinds)
	{
		for (const Case& c : cases)
		{
			// The holder outlives the inner checks and goes at the end of the pass, when the
			// container is already empty, so its destruction cannot disturb the element's count.
			ContainerHolder container (kind.create ());
			container->ownership = c.mode;
			CmObject* object = new ContainerValue (7);
			// The second reference keeps the object alive through the mode 1 removal, which takes
			// the count from 2 to 1. With one reference the removal would destroy it and the next
			// check would read freed memory.
			object->addRef ();
			ASSERT_TRUE (container->add (object));
			EXPECT_EQ (object->getRefCount (), c.afterAdd) << kind.name << " mode " << c.mode;
			ASSERT_TRUE (container->remove (object));
			EXPECT_EQ (object->getRefCount (), c.afterRemove) << kind.name << " mode " << c.mode;
			EXPECT_TRUE (container->isEmpty ());
			// What is left differs by mode (2, 1 and 2), so the object is released by its actual
			// count and not by a fixed number of calls.
			releaseAll (object);
		}
	}
}

TEST (CmContainer, DestroyingAContainerReleasesItsElementsInModes1And2)
{
	for (const Kind& kind : kinds)
	{
		for (int16 mode : {0, 1, 2})
		{
			CmContainer* container = kind.create ();
			container->ownership = mode;
			CmObject* object = new ContainerValue (1);
			// Without this reference, releasing a mode 1 container would destroy the element
			// before its count could be checked.
			object->addRef ();
			container->add (object);
			// Taken after the add, so the mode's effect on adding is already included: 2, 2 and 3
			// for modes 0, 1 and 2. Releasing the container then leaves 2, 1 and 2.
			int32 before = object->getRefCount ();
			container->release ();
			EXPECT_EQ (object->getRefCount (), mode == 0 ? before : before - 1) << kind.name << " mode " << mode;
			releaseAll (object);
		}
	}
}

TEST (CmContainer, CopyFromClonesInMode1SharesInMode2AndAppends)
{
	for (const Kind& kind : kinds)
	{
		for (int16 mode : {0, 1, 2})
		{
			TestValues values {1, 2};
			ContainerHolder source (kind.create ());
			source->ownership = mode;
			for (size_t i = 0; i < values.size (); i++)
			{
				// In mode 1 the source will release each element when it goes. The extra reference
				// is what it releases, so the one that values holds stays intact.
				if (mode == 1)
					values[i]->addRef ();  // handed over to the source
				source->add (values[i]);
			}
			// Comes to 1 in mode 0 and 2 in modes 1 and 2. Cloning must leave it alone, and
			// sharing must raise it by exactly one.
			int32 countBefore = values[0]->getRefCount ();

			ContainerHolder target (kind.create ());
			TestValues present {0};
			// A fresh container is in mode 0, so the target takes no reference to this element. It
			// is there to show that copyFrom appends and does not replace.
			target->add (present[0]);
			target->copyFrom (*source);

			SCOPED_TRACE (std::string (kind.name) + " mode " + std::to_string (mode));
			// copyFrom also takes over the source's mode, unlike addAll, which leaves the target's
			// mode as it was.
			EXPECT_EQ (target->ownership, mode);
			EXPECT_EQ (target->getCount (), 3);
			EXPECT_EQ (valuesOf (*target), (std::vector<int32> {0, 1, 2}));
			// Index 0 is the element that was there before, so the first copied one sits at 1.
			CmObject* copied = target->at (1);
			if (mode == 1)
			{
				EXPECT_NE (copied, values[0]);  // a clone: the two share no element
				EXPECT_EQ (copied->getRefCount (), 1);
				EXPECT_EQ (values[0]->getRefCount (), countBefore);
			}
			else
			{
				EXPECT_EQ (copied, values[0]);
				EXPECT_EQ (values[0]->getRefCount (), countBefore + (mode == 2 ? 1 : 0));
			}
			// The element added before the copy was taken in under mode 0.
			target->ownership = 0;
			// Removing in mode 1 or 2 would release a reference the target never had and destroy
			// an element that present still holds. The mode is put back afterwards so that the
			// target still releases its clones or shared references when it goes.
			target->removeAt (0);
			target->ownership = mode;
		}
	}
}

TEST (CmContainer, AddAllEvensReferencesOutWhateverTheMode)
{
	for (int16 mode : {0, 1, 2})
	{
		for (bool retain : {false, true})
		{
			TestValues values {1, 2, 3};
			// The source stays in mode 0 and adds nothing to the counts. Before addAll each value
			// has exactly the one reference of the test.
			CmLinkedList source;
			for (size_t i = 0; i < values.size (); i++)
				source.add (values[i]);

			CmArray* target = new CmArray;
			target->ownership = mode;
			// With the retain argument given, the caller decides about references: true adds one
			// per element and false adds none, in each of the three modes. The mode still decides
			// what the target releases later, which is why the two can get out of balance.
			target->addAll (source, retain);
			EXPECT_EQ (target->getCount (), 3);
			EXPECT_EQ (target->at (0), values[0]);  // never cloned
			for (size_t i = 0; i < values.size (); i++)
				EXPECT_EQ (values[i]->getRefCount (), retain ? 2 : 1) << "mode " << mode << " retain " << retain;

			// Give the target what it will release, then let it go.
			if (mode != 0 && !retain)
				for (size_t i = 0; i < values.size (); i++)
					values[i]->addRef ();
			// Mode 0 releases nothing, so the retained references have to be given back by hand.
			// The remaining pairs, mode 0 without retain and modes 1 or 2 with it, already
			// balance.
			if (mode == 0 && retain)
				for (size_t i = 0; i < values.size (); i++)
					values[i]->release ();
			target->release ();
			for (size_t i = 0; i < values.size (); i++)
				EXPECT_EQ (values[i]->getRefCount (), 1);
		}
	}
}

TEST (CmContainer, AddAllClonesInMode1WithoutTakingTheModeAndAddElementsOfNeverClones)
{
	TestValues values {1, 2};
	CmLinkedList source;
	// The source is shared and the target below is owning, so the test can tell which of the two
	// modes addAll follows.
	source.ownership = 2;
	source.add (values[0]);
	source.add (values[1]);

	CmArray clones;
	clones.ownership = 1;
	// Without a retain argument the target's own mode decides, here 1, so the elements are cloned.
	// The source's mode 2 is not carried over.
	clones.addAll (source);
	EXPECT_EQ (clones.ownership, 1);
	EXPECT_EQ (valuesOf (clones), (std::vector<int32> {1, 2}));
	EXPECT_NE (clones.at (0), values[0]);

	CmArray shared;
	shared.ownership = 2;
	// Adds the same objects and counts them by the target's mode: 1 from the test, 2 with the
	// source, 3 with this array.
	shared.addElementsOf (source);
	EXPECT_EQ (shared.at (0), values[0]);
	EXPECT_EQ (values[0]->getRefCount (), 3);  // the test's, the source's, the array's

	// Takes out what the source lists and gives back only this array's references, so the count
	// falls from 3 to 2 and the source stays filled.
	shared.removeAllOf (source);
	EXPECT_TRUE (shared.isEmpty ());
	EXPECT_EQ (values[0]->getRefCount (), 2);
}

// Which object is asked in a search: the containers' own searches ask their
// elements, the base's ask the given object. AnyValue is equal to everything,
// the elements only to their own value.
TEST (CmContainer, SearchesAskTheSideTheirContainerNames)
{
	// The three containers hold the same two values in mode 0, so no references are involved and
	// the values only have to outlive the containers.
	TestValues values {1, 2};
	AnyValue* any = new AnyValue;
	CmArray array;
	CmOrderedArray ordered;
	CmLinkedList list;
	for (CmContainer* container : std::initializer_list<CmContainer*> {&array, &ordered, &list})
	{
		container->add (values[0]);
		container->add (values[1]);
	}

	for (CmContainer* container : std::initializer_list<CmContainer*> {&array, &ordered, &list})
	{
		SCOPED_TRACE (container->className ());
		// The base's searches ask the given object.
		EXPECT_EQ (container->indexOf (any), 0);
		// The qualified names bypass the overrides and run the base's own search. There the given
		// AnyValue is asked and agrees with each element, giving the first element and a count of
		// 2.
		EXPECT_EQ (container->CmContainer::find (any), values[0]);
		EXPECT_EQ (container->CmContainer::occurrencesOf (any), 2);
		// The containers' own ask the elements.
		EXPECT_EQ (container->find (any), nullptr);
		EXPECT_FALSE (container->contains (any));
		EXPECT_EQ (container->occurrencesOf (any), 0);
		// selectEqual asks the elements too.
		CmLinkedList* selected = container->selectEqual (any);
		// A search without matches still returns a list, empty and not null, and the caller has to
		// release it.
		EXPECT_TRUE (selected->isEmpty ());
		selected->release ();
	}
	// The same call gave 0 through a CmContainer pointer. For indexOf the static type of the
	// expression picks the search, so results depend on how the container is declared.
	EXPECT_EQ (array.indexOf (any), -1);
	EXPECT_EQ (ordered.indexOf (any), -1);
	EXPECT_EQ (list.indexOf (any), -1);
	any->release ();
}

TEST (CmContainer, NullAndOutOfRangeArgumentsFindNothing)
{
	for (const Kind& kind : kinds)
	{
		SCOPED_TRACE (kind.name);
		ContainerHolder container (kind.create ());
		TestValues values {5};
		container->add (values[0]);
		// A null element is refused and the count stays at 1, so null as a result of at or find
		// can be read as nothing there.
		EXPECT_FALSE (container->add (nullptr));
		EXPECT_EQ (container->getCount (), 1);
		EXPECT_EQ (container->indexOf (nullptr), -1);
		EXPECT_EQ (container->find (nullptr), nullptr);
		EXPECT_FALSE (container->contains (nullptr));
		EXPECT_FALSE (container->containsIdentical (nullptr));
		EXPECT_EQ (container->occurrencesOf (nullptr), 0);
		EXPECT_FALSE (container->remove (nullptr));
		EXPECT_EQ (container->at (-1), nullptr);
		EXPECT_EQ (container->at (container->getSize ()), nullptr);
		EXPECT_EQ (container->at (container->getSize () + 1), nullptr);
		// Calls the base's own lookup directly, which has to agree with the containers' versions
		// on a valid index and on a negative one.
		EXPECT_EQ (container->CmContainer::at (0), values[0]);
		EXPECT_EQ (container->CmContainer::at (-1), nullptr);
	}
}

TEST (CmContainer, SelectEqualListsEveryEqualElementInOrder)
{
	TestValues values {1, 2, 1, 3, 1};
	CmArray array;
	for (size_t i = 0; i < values.size (); i++)
		array.add (values[i]);
	// The probe is equal by value but is not an element, so matches can only come from comparing
	// values and not from comparing pointers.
	ContainerValue probe (1);
	CmLinkedList* selected = array.selectEqual (&probe);
	ASSERT_NE (selected, nullptr);
	// The result holds plain pointers: it adds no references, as the last check shows, and must
	// not be used after the elements are gone.
	EXPECT_EQ (selected->ownership, 0);
	// The three matches have the same value, so their tags tell them apart. 0, 2 and 4 are the
	// positions of the ones in {1, 2, 1, 3, 1}.
	EXPECT_EQ (tagsOf (*selected), (std::vector<int32> {0, 2, 4}));
	selected->release ();
	EXPECT_EQ (values[0]->getRefCount (), 1);
}

// Accepts values up to a limit and records what it saw.
class UpTo: public CmObjectFilter
{
public:
	explicit UpTo (int32 limit) : limit (limit) {}
	bool accept (CmObject* object) override
	{
		// Recorded before the decision, so a refused value shows up in seen as well. That is how a
		// test can tell where a walk stopped.
		seen.push_back (ContainerValue::cast (object)->value);
		return ContainerValue::cast (object)->value <= limit;
	}

	int32 limit;
	// Grows over the filter's whole life and is not reset between walks, so each checked walk uses
	// a fresh filter.
	std::vector<int32> seen;
};

TEST (CmContainer, FiltersWalkInOrderAndStopAtTheFirstRefusal)
{
	TestValues values {1, 2, 3, 4, 5};
	for (const Kind& kind : kinds)
	{
		SCOPED_TRACE (kind.name);
		ContainerHolder container (kind.create ());
		for (size_t i = 0; i < values.size (); i++)
			container->add (values[i]);
		std::vector<int32> order = valuesOf (*container);  // a stack adds at the end too

		// With limit 2 the walk accepts 1 and 2, meets 3, is refused and stops. Three values are
		// seen, the refused one included.
		UpTo upTo2 (2);
		container->forEach (&upTo2);
		EXPECT_EQ (upTo2.seen, (std::vector<int32> (order.begin (), order.begin () + 3)));

		// No value is 0 or less, so the search finds nothing and returns null. In the searches a
		// refusal means go on, whereas forEach takes it as the end.
		UpTo above (0);
		EXPECT_EQ (container->findFirst (&above), nullptr);
		// Searching from the end, 5 and 4 are refused and 3 is the first accepted, so 2 and 1 are
		// not looked at.
		UpTo upTo3 (3);
		EXPECT_EQ (ContainerValue::cast (container->findLast (&upTo3))->value, 3);
		EXPECT_EQ (upTo3.seen, (std::vector<int32> {5, 4, 3}));

		// One target serves both calls. The first takes nothing and returns false, so the contents
		// after the second come from that call alone.
		CmArray target;
		UpTo none (0);
		EXPECT_FALSE (container->collect (&none, &target));
		UpTo some (2);
		EXPECT_TRUE (container->collect (&some, &target));
		EXPECT_EQ (valuesOf (target), (std::vector<int32> {1, 2}));
	}
	CmLinkedList empty;
	UpTo all (100);
	EXPECT_EQ (empty.findLast (&all), nullptr);
}

TEST (CmIterator, SeekToAndSteppingMoveByElements)
{
	TestValues values {10, 20, 30, 40};
	TestValues stranger {99};
	for (const Kind& kind : kinds)
	{
		SCOPED_TRACE (kind.name);
		ContainerHolder container (kind.create ());
		for (size_t i = 0; i < values.size (); i++)
			container->add (values[i]);
		// The caller owns the iterator and deletes it below, while the container it walks is still
		// alive.
		CmIterator* iterator = container->newIterator ();

		// Positions run from 0 to 3. The seek lands on 2, two steps back give 0, three forward
		// give 3, and forward (0) returns the current element without moving.
		EXPECT_TRUE (iterator->seekTo (values[2]));
		EXPECT_EQ (iterator->current (), values[2]);
		EXPECT_EQ (iterator->backward (2), values[0]);
		EXPECT_EQ (iterator->forward (3), values[3]);
		EXPECT_EQ (iterator->forward (0), values[3]);
		// next returns the element it stands on and moves afterwards. At the last element it still
		// returns 40, and only then is the iterator done.
		EXPECT_EQ (iterator->next (), values[3]);
		EXPECT_TRUE (iterator->done ());
		EXPECT_EQ (iterator->next (), nullptr);
		EXPECT_EQ (iterator->current (), nullptr);

		iterator->last ();
		// previous works like next in the other direction: it returns the current element, then
		// steps back.
		EXPECT_EQ (iterator->previous (), values[3]);
		iterator->first ();
		EXPECT_EQ (iterator->previous (), values[0]);
		EXPECT_TRUE (iterator->done ());  // before the first element

		// Seeking an object that is not in the container still returns true and leaves the
		// iterator done. To learn whether it was found, ask done () or current (), not the return
		// value.
		EXPECT_TRUE (iterator->seekTo (stranger[0]));
		EXPECT_TRUE (iterator->done ());
		delete iterator;
	}
}

//------------------------------------------------------------------------------
// Concurrent walks

// Counts the thread objects made while it is installed.
class ThreadCounter: public IThreadObserver
{
public:
	// The observer is one setting for all of FThread, so only one counter may be alive at a time.
	ThreadCounter () { FThread::setObserver (this); }
	// Without this, a thread made later would report to a counter that no longer exists. It sets
	// null and does not restore an earlier observer.
	~ThreadCounter () { FThread::setObserver (nullptr); }
	void threadCreated (FThread*) override { created++; }
	void threadDestroyed (FThread*) override { destroyed++; }

	// Atomic so that the counts hold whichever thread reports a creation or an end.
	std::atomic<int> created {0};
	std::atomic<int> destroyed {0};
};

// Records on which thread each element was tested; refuses one value.
class ThreadRecorder: public CmObjectFilter
{
public:
	// The default of -1 refuses nothing in these tests, because the values of Numbers start at 0.
	explicit ThreadRecorder (int32 refused = -1) : refused (refused) {}
	bool accept (CmObject* object) override
	{
		int32 value = ContainerValue::cast (object)->value;
		// accept runs on several threads at once and visits may insert a new key, which is not
		// safe without the lock. The tests read visits unlocked, after the walk has returned and
		// its threads are done.
		std::lock_guard<std::mutex> guard (lock);
		visits[value].push_back (std::this_thread::get_id ());
		return value != refused;
	}

	int32 refused;
	std::mutex lock;
	std::map<int32, std::vector<std::thread::id>> visits;
};

struct Numbers
{
	explicit Numbers (int32 count)
	{
		// In mode 1 the reference from new passes to the array, which frees the values with
		// itself. Each value equals its index, and the tests rely on that to work out an element's
		// slice.
		array.ownership = 1;
		for (int32 i = 0; i < count; i++)
			array.add (new ContainerValue (i));
	}
	CmArray array;
};

TEST (CmContainer, ConcurrentWalkSpreadsSlicesOverTheThreadsThatMeetTheMinimum)
{
	struct Case
	{
		int32 count;
		int32 threads;
		int32 minimum;
		// The largest number of threads, up to the limit, whose share still reaches the minimum.
		// For 100 elements and a minimum of 40, three would get 33 each, too few, while two get
		// 50.
		int32 used;       // threads that walk, the calling one included
		// Rounded down, so 10 elements on 4 threads make slices of 2, 2, 2 and 4. With no elements
		// it is 0, and the loop that divides by it does not run.
		int32 perThread;  // the calling thread's slice also takes the remainder
	} cases[] = {
		{100, 4, 40, 2, 50},
		{100, 4, 60, 1, 100},
		{100, 4, 25, 4, 25},
		{100, 3, 0, 3, 33},
		{10, 4, 1, 4, 2},
		{0, 4, 0, 4, 0},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (::testing::Message () << c.count << " elements, " << c.threads << " threads, minimum " << c.minimum);
		Numbers numbers (c.count);
		ThreadRecorder recorder;
		ThreadCounter counter;
		EXPECT_TRUE (numbers.array.forEachConcurrently (&recorder, c.threads, c.minimum));
		// The calling thread walks a slice itself, so one thread fewer than used is created. The
		// equal number destroyed shows that none outlives the call.
		EXPECT_EQ (counter.created.load (), c.used - 1);
		EXPECT_EQ (counter.destroyed.load (), c.used - 1);

		// Every element once; each slice on one thread; the last on the caller's.
		// (A thread that ended may pass its id on, so ids are not counted.)
		ASSERT_EQ (int32 (recorder.visits.size ()), c.count);
		for (int32 i = 0; i < c.count; i++)
		{
			ASSERT_EQ (recorder.visits[i].size (), 1u) << i;
			// The remainder would land in a slice that does not exist: with 100 elements in slices
			// of 33, element 99 gives 3. The limit of used - 1 puts it in the last slice, number
			// 2.
			int32 slice = std::min (i / c.perThread, c.used - 1);
			std::thread::id id = recorder.visits[i][0];
			// The first element of a slice stands for its thread. The others in the slice must
			// have been tested on the same one.
			std::thread::id first = recorder.visits[slice * c.perThread][0];
			EXPECT_EQ (id, first) << i;
			EXPECT_EQ (id == std::this_thread::get_id (), slice == c.used - 1) << i;
		}
	}
}

TEST (CmContainer, ConcurrentWalkFailsWhenAnyThreadMeetsARefusal)
{
	// Slices of 33 cover 0 to 32, 33 to 65 and 66 to 99, so each refused value falls to another
	// thread. One failing slice has to make the whole result false, whichever it is.
	for (int32 refused : {0, 40, 99})  // in the first worker's, the second's and the caller's slice
	{
		Numbers numbers (100);
		ThreadRecorder recorder (refused);
		EXPECT_FALSE (numbers.array.forEachConcurrently (&recorder, 3, 10)) << refused;
		EXPECT_EQ (recorder.visits[refused].size (), 1u);
	}
	Numbers numbers (100);
	ThreadRecorder single (50);
	// A single thread tests 0 to 50 and stops there, which makes 51 values seen.
	EXPECT_FALSE (numbers.array.forEachConcurrently (&single, 1, 0));
	EXPECT_EQ (single.visits.size (), 51u);  // one thread stops at the refusal
}

#ifndef _WIN32
// Stand-in only: the process's processors are given to the stand-in.
TEST (CmContainer, ConcurrentWalkWithoutThreadCountTakesTheProcessorsOfTheProcess)
{
	struct Case
	{
		ULONG_PTR affinity;
		int32 used;
	} cases[] = {
		{0x7, 3},
		{0x1, 1},
		{0x0, 1},  // nothing known: the calling thread alone
	};
	for (const Case& c : cases)
	{
		// Each set bit is one processor the process may use, so 0x7 gives three threads. With 30
		// elements and a minimum of 1, the minimum does not lower that number.
		winposix::testing::setProcessAffinity (c.affinity);
		Numbers numbers (30);
		ThreadRecorder recorder;
		ThreadCounter counter;
		// A thread count of 0 asks the walk to choose the number itself.
		EXPECT_TRUE (numbers.array.forEachConcurrently (&recorder, 0, 1));
		EXPECT_EQ (counter.created.load (), c.used - 1) << c.affinity;
	}
	// The setting belongs to the whole process and would carry over into later tests. The loop
	// uses only EXPECT checks, so a failed one does not skip this line.
	winposix::testing::useRealProcessAffinity ();
}
#endif

//------------------------------------------------------------------------------
// Stored forms

// Known to no registry: a reader cannot create it.
class UnlistedValue: public ContainerValue
{
public:
	explicit UnlistedValue (int32 value) : ContainerValue (value) {}
	// The archive stores the class name of this record and not the one of ContainerValue. Writing
	// therefore works, and only reading fails.
	MetaClass* getMetaClass () override { return &unlistedRecord; }

	static MetaClass unlistedRecord;
};
MetaClass UnlistedValue::unlistedRecord ("ContainerUnlistedValue", nullptr);

// Copies the whole stream from its start, whatever the current position, so the bytes stay valid
// after the stream is gone.
std::vector<uint8> bytesOf (FMemoryStream& stream)
{
	const uint8* data = static_cast<const uint8*> (stream.getData ());
	return std::vector<uint8> (data, data + stream.getSize ());
}

TEST (CmContainer, EmptyContainerStoresItsModeAndACountOfZero)
{
	struct Case
	{
		CmContainer* (*create) ();
		int16 mode;
		// The common part is the mode in two bytes and the count in four, low byte first: mode 2
		// with no elements is 02 00 00 00 00 00. Arrays write four more bytes ahead of it, so 7
		// gives 07 00 00 00.
		std::vector<uint8> bytes;
	} cases[] = {
		{[] () -> CmContainer* { return new CmLinkedList; }, 2, {0x02, 0x00, 0x00, 0x00, 0x00, 0x00}},
		{[] () -> CmContainer* { return new CmOrderedArray; }, 0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
		{[] () -> CmContainer* { return new CmQueue; }, 1, {0x01, 0x00, 0x00, 0x00, 0x00, 0x00}},
		// Arrays put growBy in front; doubling (-1) is stored as 10.
		{[] () -> CmContainer* { return new CmArray (0, 7); }, 1, {0x07, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}},
		{[] () -> CmContainer* { return new CmArray (0, -1); }, 0, {0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
	};
	for (const Case& c : cases)
	{
		ContainerHolder container (c.create ());
		container->ownership = c.mode;
		TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
		{
			// The second argument is true for writing and false for reading. The inner block ends
			// the archive before the stream's bytes are examined.
			CmOffsetArchive archive (stream, true, nullptr);
			EXPECT_TRUE (container->writeToStream (archive));
		}
		EXPECT_EQ (bytesOf (*stream), c.bytes) << container->className ();
	}
}

TEST (CmContainer, ContainersComeBackFromAnArchiveWithModeAndElements)
{
	for (const Kind& kind : kinds)
	{
		for (int16 mode : {1, 2})
		{
			SCOPED_TRACE (std::string (kind.name) + " mode " + std::to_string (mode));
			ContainerHolder container (kind.create ());
			// Filled in mode 1 so that the references from new pass in. Filling in mode 2 would
			// add a second one to each value and leave the first without an owner.
			container->ownership = 1;
			for (int32 v : {3, 1, 2})
				container->add (new ContainerValue (v));
			container->ownership = mode;  // each element now holds one reference, the container's

			CmContainer* copy = roundTrip (container);
			ASSERT_NE (copy, nullptr);
			EXPECT_STREQ (copy->className (), kind.name);
			EXPECT_EQ (copy->ownership, mode);
			// Compared with the original and not with {3, 1, 2}, because a kind may arrange its
			// elements in an order of its own.
			EXPECT_EQ (valuesOf (*copy), valuesOf (*container));
			// The archive is gone: the container's references are all that is left.
			for (int32 i = 0; i < copy->getCount (); i++)
				EXPECT_EQ (copy->at (i)->getRefCount (), 1);
			copy->release ();
		}
	}
}

TEST (CmContainer, ElementStoredTwiceComesBackAsOneObject)
{
	TestValues values {1, 2};
	CmLinkedList list;
	list.ownership = 2;
	list.add (values[0]);
	list.add (values[1]);
	// The same object goes in a second time, so the writer has to store a reference to it and not
	// a second record.
	list.add (values[0]);

	CmContainer* copy = roundTrip (&list);
	ASSERT_NE (copy, nullptr);
	EXPECT_EQ (valuesOf (*copy), (std::vector<int32> {1, 2, 1}));
	EXPECT_NE (copy->at (0), values[0]);
	// The two positions hold one object again, with one reference for each, hence the count of 2
	// below.
	EXPECT_EQ (copy->at (0), copy->at (2));
	EXPECT_EQ (copy->at (0)->getRefCount (), 2);
	copy->release ();
}

TEST (CmContainer, ReadingInMode0LeavesTheReadersReferencesToTheCaller)
{
	TestValues values {4, 5};
	CmArray array;
	array.add (values[0]);
	array.add (values[1]);

	CmContainer* copy = roundTrip (&array);
	ASSERT_NE (copy, nullptr);
	EXPECT_EQ (copy->ownership, 0);
	EXPECT_EQ (valuesOf (*copy), (std::vector<int32> {4, 5}));
	// The pointers are saved first, because after the release there is no container left to ask
	// for them.
	std::vector<CmObject*> elements {copy->at (0), copy->at (1)};
	copy->release ();
	for (CmObject* element : elements)
	{
		EXPECT_EQ (element->getRefCount (), 1);  // nobody else owns it
		element->release ();
	}
}

TEST (CmContainer, FailedElementStopsReadingAndKeepsWhatCameBefore)
{
	TestValues values {1, 3};
	UnlistedValue* unlisted = new UnlistedValue (2);
	CmLinkedList list;
	list.ownership = 2;
	list.add (values[0]);
	list.add (unlisted);
	list.add (values[1]);
	// The list has its own reference, so the test gives up the one from new and the list alone
	// keeps the object.
	unlisted->release ();

	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	{
		CmOffsetArchive archive (stream, true, nullptr);
		ASSERT_TRUE (list.writeToStream (archive));
	}
	stream->rewind ();
	// Declared outside the block so that it outlives the archive. The count of 1 checked below
	// then shows that the reader's own references are gone.
	CmLinkedList copy;
	{
		CmOffsetArchive archive (stream, false, nullptr);
		EXPECT_FALSE (copy.readFromStream (archive));
		EXPECT_EQ (archive.getError (), kArchiveUnknownClass);
	}
	// Mode and first element were read before the failure and stay. A failed read does not clear
	// the container, so callers have to check the result.
	EXPECT_EQ (copy.ownership, 2);
	EXPECT_EQ (valuesOf (copy), (std::vector<int32> {1}));
	EXPECT_EQ (copy.at (0)->getRefCount (), 1);

	// A stream that ends early fails as well.
	std::vector<uint8> bytes = bytesOf (*stream);
	TRefHolder<FMemoryStream> truncated (new FMemoryStream, false);
	// Four bytes hold the two of the mode and only half of the four-byte count, so reading fails
	// before any element.
	truncated->writeRaw (bytes.data (), 4);
	truncated->rewind ();
	CmLinkedList empty;
	CmOffsetArchive archive (truncated, false, nullptr);
	EXPECT_FALSE (empty.readFromStream (archive));
	EXPECT_TRUE (empty.isEmpty ());
}

// An owning container that held itself, directly or through another owning
// one, would clone itself without end when copied: a stored reference that
// closes such a ring fails the read.
TEST (CmContainer, AStoredRingOfOwningContainersIsRefused)
{
	// Writes each number low byte first, so 8 becomes 08 00 00 00, the order the archive reads.
	// The stream is built by hand because the containers themselves refuse to form such a ring.
	auto int32s = [] (std::initializer_list<uint32> values) {
		std::vector<uint8> bytes;
		for (uint32 value : values)
			for (int shift = 0; shift < 32; shift += 8)
				bytes.push_back (uint8 (value >> shift));
		return bytes;
	};
	// Class 1 "CmArray" version 0, then object 2: grow step 10, owning, one element.
	std::vector<uint8> head = int32s ({0xFFFFFFFFu, 8});
	head.insert (head.end (), {'C', 'm', 'A', 'r', 'r', 'a', 'y', 0, 0, 0});
	// Four bytes of grow step, two of mode and four of count, the layout arrays use when they
	// store themselves. The element belonging to that count has to follow in the next part.
	const std::vector<uint8> owningOne {10, 0, 0, 0, 1, 0, 1, 0, 0, 0};
	struct Case
	{
		const char* note;
		std::vector<std::vector<uint8>> parts;
	} cases[] = {
		{"the array itself", {head, owningOne, int32s ({2})}},
		{"through an inner array", {head, owningOne, int32s ({0x80000001u}), owningOne, int32s ({2})}},
	};
	for (const Case& c : cases)
	{
		TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
		for (const std::vector<uint8>& part : c.parts)
			stream->writeRaw (part.data (), static_cast<int32> (part.size ()));
		stream->rewind ();
		FPointerArchive archive (stream, false);
		TRefHolder<CmObject> read (archive.readObject (nullptr), false);
		EXPECT_EQ (read.get (), nullptr) << c.note;
		// The refusal is reported as a failed read of the object's contents, unlike the unknown
		// class error for a type that cannot be created.
		EXPECT_EQ (archive.getError (), kArchiveStreamFailed) << c.note;
	}
}

// Every kind that can hold a container, for the rings made in code.
const Kind ringKinds[] = {
	{"CmArray", [] () -> CmContainer* { return new CmArray; }},
	{"CmOrderedArray", [] () -> CmContainer* { return new CmOrderedArray; }},
	{"CmLinkedList", [] () -> CmContainer* { return new CmLinkedList; }},
	{"CmStack", [] () -> CmContainer* { return new CmStack; }},
	{"CmQueue", [] () -> CmContainer* { return new CmQueue; }},
	{"CmDLinkedList", [] () -> CmContainer* { return new CmDLinkedList; }},
	{"CmBTree", [] () -> CmContainer* { return new CmBTree; }},
	{"CmHashTable", [] () -> CmContainer* { return new CmHashTable (7); }},
};

// Takes every element out without releasing it, so that a ring the container
// should have refused ends as a failed check, not as a double release.
void dropWithoutRelease (CmContainer* container)
{
	int16 mode = container->ownership;
	// In mode 0 removeAll only drops the pointers. The elements keep their references, so the
	// caller has to settle those itself.
	container->ownership = 0;
	container->removeAll ();
	container->ownership = mode;
}

// A new plain list that holds only the object.
CmLinkedList* plainListOf (CmObject* object)
{
	// The list stays in mode 0 and leaves the object's count unchanged. The caller releases the
	// list, and that does not touch the object.
	auto* list = new CmLinkedList;
	list->add (object);
	return list;
}

// An owning container that held itself would clone itself without end when
// copied and release itself twice when destroyed; plain pointers and shared
// references neither clone nor double-release, so those modes may.
TEST (CmContainer, AnOwningContainerRefusesToHoldItself)
{
	for (const Kind& kind : ringKinds)
	{
		for (int16 mode : {0, 1, 2})
		{
			SCOPED_TRACE (std::string (kind.name) + " mode " + std::to_string (mode));
			CmContainer* container = kind.create ();
			container->ownership = mode;
			EXPECT_EQ (container->add (container), mode != 1);
			// In mode 2 the container holds a reference to itself, so the count is 2 and the final
			// release would not end it. Removing it first brings the count back to 1.
			if (mode != 1)
				EXPECT_TRUE (container->remove (container));
			else if (container->containsIdentical (container))
				dropWithoutRelease (container);
			EXPECT_TRUE (container->isEmpty ());
			EXPECT_EQ (container->getRefCount (), 1);
			container->release ();
		}
	}
}

// A in B in A, and a longer ring of owning containers: the add that would close
// it is refused, and copying and releasing the rest ends.
TEST (CmContainer, AnOwningContainerRefusesWhatHoldsIt)
{
	for (const Kind& kind : ringKinds)
	{
		// Two is the shortest ring through another container. Forty shows that the check looks all
		// the way down and not just one or two levels.
		for (int32 length : {2, 3, 40})
		{
			SCOPED_TRACE (std::string (kind.name) + " ring of " + std::to_string (length));
			// chain[0] holds chain[1] holds ... chain[length - 1].
			std::vector<CmContainer*> chain;
			for (int32 i = 0; i < length; i++)
			{
				chain.push_back (kind.create ());
				chain.back ()->ownership = 1;
			}
			// Built from the inside out. Afterwards each container except the first is owned by
			// the one before it, and the test keeps only the reference to chain[0].
			for (int32 i = length - 1; i > 0; i--)
				ASSERT_TRUE (chain[i - 1]->add (chain[i]));  // the new reference passes in

			CmContainer* innermost = chain.back ();
			EXPECT_FALSE (innermost->add (chain.front ()));
			// Reached only if the ring was closed after all. Opening it at the innermost link lets
			// the release of the first container free the chain once.
			if (innermost->containsIdentical (chain.front ()))
			{
				dropWithoutRelease (innermost);
				chain.front ()->release ();
				continue;
			}
			// The copy holds copies all the way down, and ends.
			CmObject* copy = chain.front ()->clone ();
			ASSERT_NE (copy, nullptr);
			int32 depth = 0;
			// Goes down one level per pass and ends when at (0) returns null on the empty
			// innermost copy. For a chain of 2 the counts are 1 and 0, and depth ends at 2.
			for (CmObject* level = copy; level; depth++)
			{
				CmContainer* container = static_cast<CmContainer*> (level);
				EXPECT_EQ (container->getCount (), depth + 1 < length ? 1 : 0);
				level = container->at (0);
			}
			EXPECT_EQ (depth, length);
			copy->release ();
			// Neither the refused add nor the cloning may leave a reference on the first
			// container.
			EXPECT_EQ (chain.front ()->getRefCount (), 1);
			chain.front ()->release ();
		}
	}
}

// Each way in besides add takes the same refusal.
TEST (CmContainer, EveryAddPathOfAnOwningContainerRefusesItself)
{
	using Path = bool (*) (CmContainer* container, CmObject* object);
	struct Case
	{
		const char* name;
		CmContainer* (*create) ();
		// Returns whether the object got in. The casts inside are unchecked, so each path has to
		// be paired with a create function for its own class.
		Path path;
	};
	auto array = [] () -> CmContainer* { return new CmArray; };
	auto list = [] () -> CmContainer* { return new CmLinkedList; };
	auto dlist = [] () -> CmContainer* { return new CmDLinkedList; };
	const Case cases[] = {
		{"CmArray::insertAt", array, [] (CmContainer* c, CmObject* o) { return static_cast<CmArray*> (c)->insertAt (0, o); }},
		{"CmArray::replaceAt", array, [] (CmContainer* c, CmObject* o) { return static_cast<CmArray*> (c)->replaceAt (0, o); }},
		{"CmArray::addSorted", array, [] (CmContainer* c, CmObject* o) { return static_cast<CmArray*> (c)->addSorted (o); }},
		{"CmArray::mergeSorted", array,
		 [] (CmContainer* c, CmObject* o) {
			 // This path takes a container as its source, so the object is wrapped in a plain list
			 // that is released when the path returns.
			 TRefHolder<CmLinkedList> holder (plainListOf (o), false);
			 return static_cast<CmArray*> (c)->mergeSorted (*holder);
		 }},
		{"CmLinkedList::prepend", list, [] (CmContainer* c, CmObject* o) { return static_cast<CmLinkedList*> (c)->prepend (o); }},
		{"CmLinkedList::insertAt", list, [] (CmContainer* c, CmObject* o) { return static_cast<CmLinkedList*> (c)->insertAt (0, o); }},
		{"CmLinkedList::insertBefore", list,
		 [] (CmContainer* c, CmObject* o) { return static_cast<CmLinkedList*> (c)->insertBefore (c->at (0), o); }},
		{"CmLinkedList::insertAfter", list,
		 [] (CmContainer* c, CmObject* o) { return static_cast<CmLinkedList*> (c)->insertAfter (c->at (0), o); }},
		{"CmLinkedList::addSorted", list, [] (CmContainer* c, CmObject* o) { return static_cast<CmLinkedList*> (c)->addSorted (o); }},
		{"CmLinkedList::replaceAt", list, [] (CmContainer* c, CmObject* o) { return static_cast<CmLinkedList*> (c)->replaceAt (0, o); }},
		{"CmStack::push", [] () -> CmContainer* { return new CmStack; },
		 [] (CmContainer* c, CmObject* o) { return static_cast<CmStack*> (c)->push (o); }},
		{"CmQueue::put", [] () -> CmContainer* { return new CmQueue; },
		 [] (CmContainer* c, CmObject* o) { return static_cast<CmQueue*> (c)->put (o); }},
		{"CmDLinkedList::prepend", dlist, [] (CmContainer* c, CmObject* o) { return static_cast<CmDLinkedList*> (c)->prepend (o); }},
		{"CmDLinkedList::insertAt", dlist, [] (CmContainer* c, CmObject* o) { return static_cast<CmDLinkedList*> (c)->insertAt (0, o); }},
		{"CmDLinkedList::insertBefore", dlist,
		 [] (CmContainer* c, CmObject* o) { return static_cast<CmDLinkedList*> (c)->insertBefore (c->at (0), o); }},
		{"CmDLinkedList::insertAfter", dlist,
		 [] (CmContainer* c, CmObject* o) { return static_cast<CmDLinkedList*> (c)->insertAfter (c->at (0), o); }},
		{"CmDLinkedList::replaceAt", dlist, [] (CmContainer* c, CmObject* o) { return static_cast<CmDLinkedList*> (c)->replaceAt (0, o); }},
		{"CmContainer::addAll retaining", list,
		 [] (CmContainer* c, CmObject* o) {
			 TRefHolder<CmLinkedList> holder (plainListOf (o), false);
			 // Retaining passes the object itself. In mode 1 the one-argument form would clone it,
			 // and the refusal would not be put to the test. Membership serves as the answer here.
			 c->addAll (*holder, true);
			 return c->containsIdentical (o);
		 }},
		{"CmContainer::addElementsOf", array,
		 [] (CmContainer* c, CmObject* o) {
			 TRefHolder<CmLinkedList> holder (plainListOf (o), false);
			 c->addElementsOf (*holder);
			 return c->containsIdentical (o);
		 }},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		CmContainer* container = c.create ();
		container->ownership = 1;
		// Gives the paths that work at index 0 or beside at (0) a real element to insert next to
		// or replace.
		ASSERT_TRUE (container->add (new ContainerValue (1)));
		EXPECT_FALSE (c.path (container, container));
		if (container->containsIdentical (container))
		{
			dropWithoutRelease (container);
			releaseAll (container);
			continue;
		}
		// A refused call must change nothing. For replaceAt this means the old element is still
		// there and was not dropped before the new one was turned down.
		EXPECT_EQ (valuesOf (*container), (std::vector<int32> {1}));
		EXPECT_EQ (container->getRefCount (), 1);
		container->release ();
	}
}

TEST (CmContainer, UnknownStoredModeIsRefusedBeforeAnyElement)
{
	TestValues values {1, 2};
	CmLinkedList list;
	list.ownership = 2;
	list.add (values[0]);
	list.add (values[1]);
	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	{
		CmOffsetArchive archive (stream, true, nullptr);
		ASSERT_TRUE (list.writeToStream (archive));
	}
	// The same record with mode 7 in place of 2.
	std::vector<uint8> bytes = bytesOf (*stream);
	TRefHolder<FMemoryStream> patched (new FMemoryStream, false);
	// The mode is the first two bytes of a stored list, so the new value is written first and the
	// old record follows from byte 2 on.
	ASSERT_TRUE (patched->writeInt16 (7));
	patched->writeRaw (bytes.data () + 2, static_cast<int32> (bytes.size () - 2));
	patched->rewind ();

	CmLinkedList copy;
	// Set to 1 so that it differs from both the stored 7 and the original 2. Finding 1 afterwards
	// shows that the refused mode was not assigned.
	copy.ownership = 1;
	CmOffsetArchive archive (patched, false, nullptr);
	EXPECT_FALSE (copy.readFromStream (archive));
	EXPECT_TRUE (copy.isEmpty ());
	EXPECT_EQ (copy.ownership, 1);
	EXPECT_EQ (values[0]->getRefCount (), 2);  // ours and the list's
}

} // namespace
