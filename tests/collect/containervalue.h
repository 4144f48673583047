#pragma once
// Element objects for the container tests: values that compare, order, copy
// and store by their number.

#include "collect/cmarchive.h"
#include "collect/cmcontainer.h"

#include "base/fmemorystream.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

// Equal and ordered by value; tag tells apart objects of equal value. Its
// class record (defined in cmcontainer_test.cpp) lets archives create it.
class ContainerValue: public CmObject
{
public:
	DECLARE_CMCLASS (ContainerValue, CmObject)

	explicit ContainerValue (int32 value = 0, int32 tag = 0) : value (value), tag (tag) {}

	static ContainerValue* cast (CmObject* object)
	{
		return object && object->isKindOf (classID (), true) ? static_cast<ContainerValue*> (object) : nullptr;
	}

	bool isEqual (CmObject* other) override
	{
		ContainerValue* that = cast (other);
		return that && that->value == value;
	}
	int32 compare (CmObject* other) override
	{
		ContainerValue* that = cast (other);
		return that ? value - that->value : CmObject::compare (other);
	}
	CmObject* clone () override { return new ContainerValue (value, tag); }
	bool writeToStream (CmObjectArchive& archive) override;
	bool readFromStream (CmObjectArchive& archive) override;

	int32 value;
	int32 tag;
};

// Sorts by value like ContainerValue but is equal only to itself, so that a
// search by isEqual and one by compare answer differently.
class IdentityValue: public ContainerValue
{
public:
	explicit IdentityValue (int32 value = 0, int32 tag = 0) : ContainerValue (value, tag) {}
	bool isEqual (CmObject* other) override { return other == this; }
};

// Equal to everything: shows which side of a search is asked.
class AnyValue: public ContainerValue
{
public:
	AnyValue () : ContainerValue (-1000) {}
	bool isEqual (CmObject*) override { return true; }
};

// The values of a container's elements in iteration order (-1 for an element
// that is no ContainerValue).
inline std::vector<int32> valuesOf (const CmContainer& container)
{
	std::vector<int32> values;
	CmIterator* iterator = container.newIterator ();
	while (!iterator->done ())
	{
		ContainerValue* value = ContainerValue::cast (iterator->next ());
		values.push_back (value ? value->value : -1);
	}
	delete iterator;
	return values;
}

// The tags, to tell equal values apart.
inline std::vector<int32> tagsOf (const CmContainer& container)
{
	std::vector<int32> tags;
	CmIterator* iterator = container.newIterator ();
	while (!iterator->done ())
	{
		ContainerValue* value = ContainerValue::cast (iterator->next ());
		tags.push_back (value ? value->tag : -1);
	}
	delete iterator;
	return tags;
}

// Writes the container as an archive record and reads it back: a new
// container the caller releases, or null.
inline CmContainer* roundTrip (CmContainer* container)
{
	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	{
		CmOffsetArchive archive (stream, true, nullptr);
		EXPECT_TRUE (archive.writeObject (container));
		EXPECT_EQ (archive.getError (), 0);
	}
	stream->rewind ();
	CmOffsetArchive archive (stream, false, nullptr);
	CmObject* object = archive.readObject (CmContainer::classID ());
	EXPECT_EQ (archive.getError (), 0);
	return static_cast<CmContainer*> (object);
}

// Fresh objects, one reference each, released with the holder.
class TestValues
{
public:
	TestValues (std::initializer_list<int32> values)
	{
		int32 tag = 0;
		for (int32 v : values)
			objects.push_back (new ContainerValue (v, tag++));
	}
	~TestValues ()
	{
		for (ContainerValue* object : objects)
			object->release ();
	}
	ContainerValue* operator[] (size_t i) const { return objects[i]; }
	size_t size () const { return objects.size (); }

	TestValues (const TestValues&) = delete;
	TestValues& operator= (const TestValues&) = delete;

private:
	std::vector<ContainerValue*> objects;
};
