#include "collect/cmcontainer.h"

#include "collect/cmarchive.h"
#include "collect/cmlinkedlist.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fprocessorinfo.h"
#include "base/fstream.h"
#include "base/fthread.h"
#include "base/tarray.h"

#include <atomic>
#include <memory>

// Abstract: a record without create function, known by its base chain.
MetaClass CmContainer::metaClass ("CmContainer", nullptr, nullptr, &CmObject::metaClass);

namespace {

// Deletes the iterator that newIterator handed out when the walk ends, also
// when it ends early.
using IteratorHolder = std::unique_ptr<CmIterator>;

// Walks one slice of a container on a thread of its own. The container and
// the filter belong to the caller, who waits for the thread before it lets
// either go.
class ConcurrencyIteratorThread: public FThread
{
public:
	ConcurrencyIteratorThread (const CmContainer* container, CmObjectFilter* filter, std::atomic<bool>* stop,
	                           int32 startIndex, int32 count)
	: FThread ("ConcurrencyIteratorThread"), container (container), filter (filter), stop (stop),
	  startIndex (startIndex), count (count)
	{}

	int32 run () override
	{
		IteratorHolder iterator (container->newIterator ());
		if (!iterator)
			return 0;
		iterator->forward (startIndex);
		while (count > 0)
		{
			if (stop->load ())
				break;
			if (!filter->accept (iterator->current ()))
			{
				stop->store (true);
				break;
			}
			count--;
			iterator->next ();
		}
		return 0;
	}

private:
	const CmContainer* container;
	CmObjectFilter* filter;
	std::atomic<bool>* stop;  // shared by every worker and the calling thread
	int32 startIndex;
	int32 count;
};

// A container whose stream form is being read on this thread, with the mode
// it will take; the frames of the reads one inside the other form a chain.
struct ReadingFrame
{
	const CmContainer* container;
	int16 mode;
	const ReadingFrame* outer;
};

thread_local const ReadingFrame* innermostRead = nullptr;

// Whether the object read as an element of the innermost container would close
// a ring of owning containers: cloning any of them (copyFrom, addAll) would
// then clone the ring again and again. A stored reference to the container
// itself, or to one around it, makes such a ring.
bool closesOwningRing (const CmObject* object)
{
	for (const ReadingFrame* frame = innermostRead; frame && frame->mode == 1; frame = frame->outer)
		if (frame->container == object)
			return true;
	return false;
}

// Whether container, or an owning container among its elements, holds target.
// Only owning containers are walked: copying a sharing or plain one copies
// pointers and ends there.
bool ownsTransitively (const CmContainer* container, const CmObject* target, int32 depth)
{
	if (depth > CmOffsetArchive::kMaxDepth)
		return true;
	IteratorHolder iterator (container->newIterator ());
	if (!iterator)
		return false;
	KindOfMemo containers;
	while (!iterator->done ())
	{
		CmObject* element = iterator->next ();
		if (element == target)
			return true;
		if (element && containers.isKindOf (element, CmContainer::classID ()))
		{
			auto* inner = static_cast<const CmContainer*> (element);
			if (inner->ownership == 1 && ownsTransitively (inner, target, depth + 1))
				return true;
		}
	}
	return false;
}

} // namespace

CmContainer::CmContainer () : ownership (0), size (0) {}

CmContainer::~CmContainer () {}

void CmContainer::retainElement (CmObject* object) const
{
	if (object && ownership == 2)
		object->addRef ();
}

void CmContainer::releaseElement (CmObject* object) const
{
	if (object && (ownership == 1 || ownership == 2))
		object->release ();
}

bool CmContainer::wouldOwnItself (const CmObject* object) const
{
	if (ownership != 1 || !object)
		return false;
	if (object == this)
		return true;
	// Cheap for the common case: an element that is no container.
	if (!object->isKindOf (CmContainer::classID (), true))
		return false;
	auto* container = static_cast<const CmContainer*> (object);
	return container->ownership == 1 && ownsTransitively (container, this, 1);
}

int32 CmContainer::getSize () const
{
	return size;
}

int32 CmContainer::getCount () const
{
	return size;
}

bool CmContainer::isEmpty () const
{
	return size == 0;
}

CmObject* CmContainer::at (int32 index) const
{
	if (index < 0 || index >= getSize ())
		return nullptr;
	IteratorHolder iterator (newIterator ());
	if (!iterator)
		return nullptr;
	for (int32 i = 0; !iterator->done (); i++, iterator->next ())
		if (i == index)
			return iterator->current ();
	return nullptr;
}

CmObject* CmContainer::find (CmObject* object) const
{
	if (!object)
		return nullptr;
	IteratorHolder iterator (newIterator ());
	if (!iterator)
		return nullptr;
	while (!iterator->done ())
	{
		CmObject* element = iterator->next ();
		if (object->isEqual (element))
			return element;
	}
	return nullptr;
}

bool CmContainer::contains (CmObject* object) const
{
	return find (object) != nullptr;
}

bool CmContainer::containsIdentical (CmObject* object) const
{
	if (!object)
		return false;
	IteratorHolder iterator (newIterator ());
	if (!iterator)
		return false;
	while (!iterator->done ())
		if (iterator->next () == object)
			return true;
	return false;
}

int32 CmContainer::occurrencesOf (CmObject* object) const
{
	if (!object)
		return 0;
	IteratorHolder iterator (newIterator ());
	if (!iterator)
		return 0;
	int32 occurrences = 0;
	while (!iterator->done ())
		if (object->isEqual (iterator->next ()))
			occurrences++;
	return occurrences;
}

int32 CmContainer::indexOf (CmObject* object) const
{
	if (!object)
		return -1;
	IteratorHolder iterator (newIterator ());
	if (!iterator)
		return -1;
	for (int32 i = 0; !iterator->done (); i++)
		if (object->isEqual (iterator->next ()))
			return i;
	return -1;
}

void CmContainer::copyFrom (const CmContainer& other)
{
	ownership = other.ownership;
	addAll (other);
}

bool CmContainer::addAll (const CmContainer& other)
{
	IteratorHolder iterator (other.newIterator ());
	if (!iterator)
		return true;
	while (!iterator->done ())
	{
		CmObject* element = iterator->next ();
		if (ownership == 1)
		{
			// The clone's only reference goes to this container, or back.
			CmObject* copy = element->clone ();
			if (copy && !add (copy))
				copy->release ();
		}
		else
			add (element);
	}
	return true;
}

bool CmContainer::addAll (const CmContainer& other, bool retain)
{
	IteratorHolder iterator (other.newIterator ());
	if (!iterator)
		return true;
	while (!iterator->done ())
	{
		CmObject* element = iterator->next ();
		if (!add (element))
			continue;
		if (ownership == 2 && !retain)
			element->release ();
		else if (ownership != 2 && retain)
			element->addRef ();
	}
	return true;
}

bool CmContainer::addElementsOf (const CmContainer& other)
{
	IteratorHolder iterator (other.newIterator ());
	if (!iterator)
		return true;
	while (!iterator->done ())
		add (iterator->next ());
	return true;
}

bool CmContainer::removeAllOf (const CmContainer& other)
{
	// Removing from the container being walked would pull the nodes out from
	// under the iterator; it comes to the same as emptying it.
	if (&other == this)
	{
		removeAll ();
		return true;
	}
	IteratorHolder iterator (other.newIterator ());
	if (!iterator)
		return true;
	while (!iterator->done ())
		remove (iterator->next ());
	return true;
}

void CmContainer::forEach (CmObjectFilter* filter) const
{
	IteratorHolder iterator (newIterator ());
	if (!iterator)
		return;
	while (!iterator->done ())
		if (!filter->accept (iterator->next ()))
			return;
}

CmObject* CmContainer::findFirst (CmObjectFilter* filter) const
{
	IteratorHolder iterator (newIterator ());
	if (!iterator)
		return nullptr;
	while (!iterator->done ())
	{
		CmObject* element = iterator->next ();
		if (filter->accept (element))
			return element;
	}
	return nullptr;
}

CmObject* CmContainer::findLast (CmObjectFilter* filter) const
{
	IteratorHolder iterator (newIterator ());
	if (!iterator)
		return nullptr;
	iterator->last ();
	while (!iterator->done ())
	{
		CmObject* element = iterator->previous ();
		if (filter->accept (element))
			return element;
	}
	return nullptr;
}

bool CmContainer::collect (CmObjectFilter* filter, CmContainer* target) const
{
	IteratorHolder iterator (newIterator ());
	if (!iterator)
		return false;
	bool added = false;
	while (!iterator->done ())
	{
		CmObject* element = iterator->next ();
		if (filter->accept (element) && target->add (element))
			added = true;
	}
	return added;
}

CmLinkedList* CmContainer::selectEqual (CmObject* object) const
{
	CmLinkedList* list = new (std::nothrow) CmLinkedList;
	if (!list)
		return nullptr;
	IteratorHolder iterator (newIterator ());
	if (!iterator)
		return list;
	while (!iterator->done ())
	{
		CmObject* element = iterator->next ();
		if (element->isEqual (object))
			list->add (element);
	}
	return list;
}

bool CmContainer::forEachConcurrently (CmObjectFilter* filter, int32 threads, int32 minimumPerThread) const
{
	if (threads <= 0)
	{
		threads = ProcessorInfo ().activeProcessorCount;
		if (threads == 0)
			threads = 1;
	}
	int32 count = getCount ();
	int32 perThread = count / threads;
	while (perThread < minimumPerThread && threads > 1)
	{
		threads--;
		perThread = count / threads;
	}

	if (threads == 1 || perThread < minimumPerThread)
	{
		IteratorHolder iterator (newIterator ());
		if (!iterator)
			return true;
		while (!iterator->done ())
			if (!filter->accept (iterator->next ()))
				return false;
		return true;
	}

	std::atomic<bool> stop (false);
	TArray<ConcurrencyIteratorThread*> workers (0, 10);
	for (int32 i = 1; i < threads && !stop.load (); i++)
	{
		auto* worker = new (std::nothrow) ConcurrencyIteratorThread (this, filter, &stop, (i - 1) * perThread, perThread);
		if (!worker)
		{
			stop.store (true);  // a slice nobody walks cannot be reported as accepted
			break;
		}
		if (!workers.add (worker))
		{
			delete worker;
			stop.store (true);
			break;
		}
		worker->start ();
		// A thread that could not be made leaves its slice to this one.
		if (!worker->getHandle ())
			worker->run ();
	}

	if (!stop.load ())
	{
		IteratorHolder iterator (newIterator ());
		if (!iterator)
			stop.store (true);
		else
		{
			iterator->forward ((threads - 1) * perThread);
			while (!iterator->done () && !stop.load ())
			{
				if (!filter->accept (iterator->current ()))
				{
					stop.store (true);
					break;
				}
				iterator->next ();
			}
		}
	}

	for (int32 i = 0; i < workers.getCount (); i++)
	{
		workers.at (i)->waitForEnd (0xFFFFFFFF);
		delete workers.at (i);
	}
	return !stop.load ();
}

bool CmContainer::writeOwnership (FStreamer& stream) const
{
	stream.writeInt16 (ownership);
	return true;
}

bool CmContainer::readOwnership (FStreamer& stream)
{
	stream.readInt16 (ownership);
	return true;
}

bool CmContainer::writeToStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	if (!stream || !stream->writeInt16 (ownership) || !stream->writeInt32 (getCount ()))
		return false;
	IteratorHolder iterator (newIterator ());
	if (!iterator)
		return true;
	while (!iterator->done ())
		if (!archive.writeObject (iterator->next (), true))
			return false;
	return true;
}

bool CmContainer::readFromStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	if (!stream)
		return false;
	int16 storedOwnership = 0;
	int32 storedCount = 0;
	if (!stream->readInt16 (storedOwnership))
		return false;
	// An unknown mode would leave every element read unreleased: refuse it.
	if (storedOwnership < 0 || storedOwnership > 2)
		return false;
	// Mode 0 while adding: the reference that the archive hands over for each
	// object becomes the container's own.
	ownership = 0;
	ReadingFrame frame {this, storedOwnership, innermostRead};
	innermostRead = &frame;
	bool result = stream->readInt32 (storedCount) && storedCount >= 0;
	for (int32 i = 0; result && i < storedCount; i++)
	{
		CmObject* object = archive.readObject (CmObject::classID ());
		if (!object)
			result = false;
		else if (closesOwningRing (object) || !add (object))
		{
			object->release ();
			result = false;
		}
	}
	innermostRead = frame.outer;
	ownership = storedOwnership;
	return result;
}

bool CmContainer::storeAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	if (ownership != 0 && !attributes->setInt64 ("ownership", ownership))
		return false;
	IteratorHolder iterator (newIterator ());
	if (!iterator)
		return true;
	// The list only points to the elements: they stay this container's.
	while (!iterator->done ())
		if (!attributes->addToObjectList ("obj", iterator->next (), false))
			return false;
	return true;
}

bool CmContainer::restoreAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	// Mode 0 while adding: the reference the tree hands over for each object
	// becomes the container's own.
	ownership = 0;
	int32 storedOwnership = 0;
	attributes->getInt32 ("ownership", storedOwnership);
	while (CmObject* object = attributes->getNextFromObjectList ("obj"))
		if (!add (object))
			object->release ();
	ownership = static_cast<int16> (storedOwnership);
	return true;
}

//------------------------------------------------------------------------------

CmIterator::~CmIterator () {}

bool CmIterator::seekTo (CmObject* object)
{
	first ();
	while (!done () && current () != object)
		next ();
	return true;
}

CmObject* CmIterator::forward (int32 n)
{
	for (int32 i = 0; i < n; i++)
		next ();
	return current ();
}

CmObject* CmIterator::backward (int32 n)
{
	for (int32 i = 0; i < n; i++)
		previous ();
	return current ();
}

//------------------------------------------------------------------------------

CmObjectFilter::~CmObjectFilter () {}
