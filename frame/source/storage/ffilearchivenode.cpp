/*
 * Keeps the tree of archive entries: a node points up to its parent without owning it and shares
 * its children through a list. addChild sets both directions, and getPath later climbs the parent
 * pointers to spell out a path. Comparison rests on kind and name, which subclasses supply.
 */
#include "storage/ffilearchivenode.h"

#include "base/fclassregistry.h"

#include "base/fstring.h"
#include "collect/cmcontainer.h"
#include "storage/fpath.h"

MetaClass FFileArchiveNode::metaClass ("FFileArchiveNode", nullptr, nullptr, &CmILink::metaClass);

FFileArchiveNode::FFileArchiveNode () : parent (nullptr), flags (0), source (nullptr)
{
	children.ownership = 2;
}

FFileArchiveNode::FFileArchiveNode (const FFileArchiveNode& other)
: CmILink (other), parent (other.parent), flags (other.flags), source (other.source)
{
	children.ownership = 2;
	// The copy lists the same child nodes, whose parent pointers still name the original.
	for (CmILink* link = other.children.getFirst (); link; link = link->getNext ())
		children.add (link);
	if (source)
		source->addRef ();
}

FFileArchiveNode::~FFileArchiveNode ()
{
	if (source)
		source->release ();
	source = nullptr;
	children.removeAll ();
}

bool FFileArchiveNode::isEqual (CmObject* other)
{
	if (!other || !other->isKindOf ("FFileArchiveNode"))
		return false;
	auto* node = static_cast<FFileArchiveNode*> (other);
	if (node->isFolder () != isFolder ())
		return false;
	String a, b;
	getName (a);
	node->getName (b);
	return a.compare (b, kCaseInsensitive) == 0;
}

int32 FFileArchiveNode::compare (CmObject* other)
{
	if (!other || !other->isKindOf ("FFileArchiveNode"))
		return CmObject::compare (other);
	auto* node = static_cast<FFileArchiveNode*> (other);
	// Kind decides before names: a folder "z" against a file "a" gives -1.
	bool mine = isFolder (), theirs = node->isFolder ();
	if (mine != theirs)
		return mine ? -1 : 1;
	String a, b;
	getName (a);
	node->getName (b);
	int32 result = a.compare (b, kCaseInsensitive);
	return result < 0 ? -1 : result > 0 ? 1 : 0;
}

bool FFileArchiveNode::addChild (FFileArchiveNode* node)
{
	node->parent = this;
	return children.add (node);
}

void FFileArchiveNode::removeChild (FFileArchiveNode* node)
{
	children.removeIdentical (node);
}

void FFileArchiveNode::setFlag (uint32 flag, bool state)
{
	flags = state ? (flags | flag) : (flags & ~flag);
}

void FFileArchiveNode::setSource (FPath* path)
{
	// Referencing the new path before releasing the old keeps a path alive when it is set again.
	// Null clears the source.
	if (path)
		path->addRef ();
	if (source)
		source->release ();
	source = path;
}

FFileArchiveNode* FFileArchiveNode::findChildFolder (const char16* name)
{
	String wanted (name);
	for (CmILink* link = children.getFirst (); link; link = link->getNext ())
	{
		auto* child = static_cast<FFileArchiveNode*> (link);
		if (!child->isFolder ())
			continue;
		String childName;
		child->getName (childName);
		if (childName.compare (wanted, kCaseInsensitive) == 0)
			return child;
	}
	return nullptr;
}

// Adds to *totalSize without resetting it, so the caller sets the start value. With one file and a
// subfolder of two files, a recursive count with folders gives 1 + 1 + 2 = 4; without either
// option it gives 1.
int32 FFileArchiveNode::countEntries (bool countFolders, bool recursive, int64* totalSize)
{
	int32 count = 0;
	for (CmILink* link = children.getFirst (); link; link = link->getNext ())
	{
		auto* child = static_cast<FFileArchiveNode*> (link);
		if (child->isFolder ())
		{
			if (countFolders)
				count++;
			if (recursive)
				count += child->countEntries (countFolders, recursive, totalSize);
		}
		else
		{
			count++;
			if (totalSize)
				*totalSize += child->getUncompressedSize ();
		}
	}
	return count;
}

void FFileArchiveNode::getPath (FPath& out)
{
	String folder;
	// Builds from the inside out: for parents "b", "a" and an unnamed root, folder grows from "b\"
	// to "a\b\" to "\a\b\".
	for (FFileArchiveNode* node = parent; node; node = node->parent)
	{
		String name;
		node->getName (name);
		name.append (u"\\");
		name.append (folder);
		folder = name;
	}
	String name;
	getName (name);
	FPath result (name.text16 (), folder.text16 (), isFolder () ? FPath::kFolder : FPath::kFile);
	out = result;
}
