// Reads arbitrary bytes as a root-objects document of the attribute-tree text
// form: every reference made into its object, a root restored, the whole read
// again for one wanted root with Mac Roman entities, and the objects written
// back. (The plain tree document has its own target, attrfile_fuzz.)

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fattrxml.h"
#include "base/fmemorystream.h"
#include "collect/cmobject.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// A registered object of its own, so that documents can name a known class.
class FuzzPoint: public CmObject
{
public:
	DECLARE_CMCLASS (FuzzPoint, CmObject)

	bool storeAttributes (FAttributes* a) override { return a->setInt64 ("x", x) && a->setInt64 ("y", y); }
	bool restoreAttributes (FAttributes* a) override { return a->getInt64 ("x", x) && a->getInt64 ("y", y); }

	int64 x = 0;
	int64 y = 0;
};
MetaClass FuzzPoint::metaClass ("FuzzPoint", &createFObject<FuzzPoint>, nullptr, &CmObject::metaClass);

const char8* const kNames[] = {"a", "b", "r"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	std::vector<uint8_t> copy (data, data + size);
	CmObject* objects[3] = {};
	{
		FMemoryStream* stream = new FMemoryStream (copy.data (), static_cast<int32> (copy.size ()));
		FAttrXmlContext context (stream, false);
		if (context.readRootObjects ("Doc", nullptr, false))
		{
			for (int i = 0; i < 3; i++)
				objects[i] = context.getReferencedObject (kNames[i]);
			if (CmObject* point = context.getReferencedObject ("a", "FuzzPoint"))
				point->release ();
			FuzzPoint point;
			context.restoreRoot ("r", &point);
			FAttributes* tree = new FAttributes;
			context.restoreRoot ("b", tree);
			tree->release ();
		}
		stream->release ();
	}
	{
		FMemoryStream* stream = new FMemoryStream (copy.data (), static_cast<int32> (copy.size ()));
		FAttrXmlContext context (stream, false);
		if (context.readRootObjects ("Doc", "a", true))
			if (CmObject* object = context.getReferencedObject ("a"))
				object->release ();
		stream->release ();
	}
	FMemoryStream* out = new FMemoryStream;
	{
		FAttrXmlContext context (out, true);
		for (int i = 0; i < 3; i++)
			if (objects[i])
				context.addReference (kNames[i], objects[i]);
		writeRootObjectsXml (context, "Doc");
	}
	out->release ();
	for (CmObject* object : objects)
		if (object)
			object->release ();
	return 0;
}
