#pragma once
// The binary form of attribute trees: the compact form in which a tree writes
// itself into a binary object archive, with the same content as the XML text
// form. Objects are written once as instances and referred to by number.

#include "base/fattrxml.h"

#include <unordered_map>
#include <vector>

class CmObject;
class CmObjectArchive;
class FAttributes;
class FXmlInstance;
class FXmlReference;

// One binary read or write of a tree over the context's stream; a read also
// knows its archive, through which the older object records are read and
// whose allow-list decides which classes the read may create.
class FAttrBinaryContext: public FAttrXmlContext
{
public:
	FAttrBinaryContext (FStream* stream, bool isWrite, CmObjectArchive* archive = nullptr)
	: FAttrXmlContext (stream, isWrite), archive (archive)
	{}

	CmObjectArchive* getArchive () const { return archive; }

	// Whether the read may make objects of the class: always without an
	// archive or allow-list, else only a registered class the list admits.
	bool mayCreate (const char8* className) const;

	// Nesting of the tree being read or written; damaged input nested deeper
	// is refused, and so is a tree to be written deeper.
	bool enterTree () { return ++depth <= kMaxDepth; }
	void leaveTree () { --depth; }
	static constexpr int32 kMaxDepth = 256;

private:
	CmObjectArchive* archive;
	int32 depth = 0;
};

// The objects one write has met, each with the number it is written under
// (counted from 1 within the write; a stored wrapper keeps one number for
// all its mentions). Holds a reference to every object it numbered.
class FAttrWrittenSet
{
public:
	FAttrWrittenSet () = default;
	~FAttrWrittenSet ();

	uint64 idOf (CmObject* object);
	bool contains (CmObject* object) { return written.count (idOf (object)) != 0; }
	void add (CmObject* object) { written.emplace (idOf (object), true); }

	FAttrWrittenSet (const FAttrWrittenSet&) = delete;
	FAttrWrittenSet& operator= (const FAttrWrittenSet&) = delete;

private:
	uint64 lastId = 0;
	std::unordered_map<uint64, uint64> wrapperIds;
	std::unordered_map<CmObject*, uint64> objectIds;
	std::unordered_map<uint64, bool> written;
	std::vector<CmObject*> held;
};

// The instances one read has made, by number (the first of each number), and
// the references still to be linked to them. Holds a reference to each.
class FAttrInstanceTable
{
public:
	FAttrInstanceTable () = default;
	~FAttrInstanceTable ();

	// Takes over the caller's reference.
	void add (FXmlInstance* instance);
	FXmlInstance* find (uint64 id) const;

	FAttrInstanceTable (const FAttrInstanceTable&) = delete;
	FAttrInstanceTable& operator= (const FAttrInstanceTable&) = delete;

private:
	std::unordered_map<uint64, FXmlInstance*> first;
	std::vector<FXmlInstance*> all;
};

// The references one read makes, each with the instance whose state holds
// it (none for the tree's own). Linking them all could close a cycle, an
// object whose state reaches itself, which no release would ever end: the
// links that would close one hold no reference (the target holds them).
class FAttrLinks
{
public:
	// Around the reading of an instance's state; made is the instance then
	// made from it, null when none was.
	void enterInstance ();
	void leaveInstance (FXmlInstance* made);
	// Not held: the caller keeps the reference until link has run.
	void addReference (FXmlReference* reference);
	// Links every unlinked reference to find (table, its number), where that
	// answers an instance; a link that closes a cycle holds no reference.
	using Finder = FXmlInstance* (*) (const void* table, uint64 id);
	void link (Finder find, const void* table);

private:
	struct Node
	{
		FXmlInstance* instance = nullptr;
		std::vector<size_t> inner;  // instances read inside its state: held by it
		std::vector<FXmlReference*> references;
	};
	std::vector<Node> nodes;
	std::vector<size_t> open;  // nodes whose state is being read
	std::vector<FXmlReference*> outside;
};

class FAttrReferenceList
{
public:
	FAttrReferenceList () = default;
	~FAttrReferenceList ();

	// A new unlinked reference of the number, held by the list; null when
	// memory runs out.
	FXmlReference* make (uint64 id);
	// Around the reading of an instance's state (FAttrLinks).
	void enterInstance () { links.enterInstance (); }
	void leaveInstance (FXmlInstance* made) { links.leaveInstance (made); }
	// Links every reference to the instance of its number, where there is
	// one; a link that closes a cycle holds no reference.
	void resolve (const FAttrInstanceTable& instances);
	// Hands every reference to the context, which unlinks them when it ends.
	void handOverTo (FAttrXmlContext& context) { context.keepReadReferences (references); }

	FAttrReferenceList (const FAttrReferenceList&) = delete;
	FAttrReferenceList& operator= (const FAttrReferenceList&) = delete;

private:
	std::vector<FXmlReference*> references;
	FAttrLinks links;
};

// Writes the tree record; false when an object cannot store its state, a
// tree lies deeper than the reader takes (kMaxDepth trees, one inside the
// other) or a byte block is larger than its int32 count holds (the stream
// then holds a partial record). Stream failures are the archive's to notice.
// Entries holding no object, or lists of no known kind, are left out.
bool writeAttributesBinary (FAttrBinaryContext& context, FAttributes* tree, FAttrWrittenSet& written);
bool writeObjectInstanceBinary (FAttrBinaryContext& context, CmObject* object, FAttrWrittenSet& written);

// Reads a tree record into target. Objects are not made: they arrive as
// stored instances and references. False on any unreadable or unknown
// record, and on an archive object that is a tree still being read; the
// entries read before it stay in target.
bool readAttributesBinary (FAttrBinaryContext& context, FAttributes* target, FAttrInstanceTable& instances,
                           FAttrReferenceList& references);
// An instance record; the table holds the result (no reference for the
// caller). Null when it cannot be read. A class the read may not create
// gives an instance that makes no object.
FXmlInstance* readObjectInstanceBinary (FAttrBinaryContext& context, FAttrInstanceTable& instances,
                                        FAttrReferenceList& references);
// Reads the named instances into the context's references and the named
// trees into its roots, then links the references.
bool readRootObjectsBinary (FAttrBinaryContext& context);
