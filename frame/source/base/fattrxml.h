#pragma once
// The XML text form of attribute trees: the plain tree document, in which one
// document element holds a tree's entries, and the root-objects document, in
// which named root objects and named references to objects share one file.
// Objects are written once as instances and referred to by number elsewhere.

#include "base/fattributetable.h"
#include "base/ftypes.h"

#include <vector>

class CmObject;
class FAttributes;
class FStream;
class FXmlReference;

// One read or one write over an open stream, which the caller keeps open for
// the context's life.
class FAttrXmlContext
{
public:
	FAttrXmlContext (FStream* stream, bool isWrite);
	// Releases both tables and trims the pool of spare byte buffers.
	~FAttrXmlContext ();

	// Reads a plain tree document whose document element is rootName; its
	// entries are added to target. False on any error; entries added before
	// it stay.
	bool read (const char8* rootName, FAttributes* target);

	// The root-objects document. The caller keeps the objects alive until the
	// write is done.
	bool addReference (const char8* name, CmObject* object);
	bool addRoot (const char8* name, CmObject* object);
	// Reads the named references and root trees into the tables; with a
	// wanted root name only that reference is read, and reading stops once
	// its object is complete.
	bool readRootObjects (const char8* rootName, const char8* wantedRootName, bool macRomanEntities);
	// The object of the named reference, made from its stored state on first
	// request; null when there is none or it is not a kind of className. The
	// caller receives a reference.
	CmObject* getReferencedObject (const char8* name, const char8* className = nullptr);
	// Hands the named root's tree to the object; false when there is none.
	bool restoreRoot (const char8* name, CmObject* object);

	// Takes over the caller's count of each reference that a read of root
	// objects made and emptied the list. The context unlinks them when it
	// ends, so that stored objects whose state mentions themselves, never
	// asked for, do not keep each other alive.
	void keepReadReferences (std::vector<FXmlReference*>& read);

	// The parser's error code of the last read (0 for none).
	int32 getError () const { return lastError; }
	FStream* getStream () const { return stream; }
	bool isWriting () const { return isWrite; }
	FAttributeTable& getReferences () { return references; }
	FAttributeTable& getRoots () { return roots; }

	FAttrXmlContext (const FAttrXmlContext&) = delete;
	FAttrXmlContext& operator= (const FAttrXmlContext&) = delete;

private:
	FAttributeTable references;
	FAttributeTable roots;
	std::vector<FXmlReference*> readReferences;
	FStream* stream;
	bool isWrite;
	int32 lastError = 0;
};

// Writes a plain tree document; false when an object cannot store itself or
// a write to the stream fails (the stream then holds a partial document).
bool writeAttributesXml (FAttrXmlContext& context, const char8* rootName, FAttributes* tree);
// Writes the context's references and roots as a root-objects document.
bool writeRootObjectsXml (FAttrXmlContext& context, const char8* rootName);
