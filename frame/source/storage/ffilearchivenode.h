#pragma once
// FFileArchiveNode: an entry of an archive's tree, a folder or a file, with
// state flags and, for a changed entry, the native file that holds its content.

#include "collect/cmilinkedlist.h"

class FPath;
class String;

class FFileArchiveNode: public CmILink
{
public:
	DECLARE_CMCLASS (FFileArchiveNode, CmILink)

	enum NodeFlags : uint32
	{
		kNodeRemoved = 1,          // lookups still find it, file operations do not
		kNodeChanged = 2,          // content lives in a native file, not the stored data
		kNodeStoreUncompressed = 4 // never compressed when written
	};

	FFileArchiveNode ();
	// Same parent, flags and source; a copy of the children list.
	FFileArchiveNode (const FFileArchiveNode& other);
	~FFileArchiveNode () override;

	virtual bool isFolder () = 0;
	virtual void getTitle (String& out) = 0;
	virtual void getName (String& out) = 0;
	virtual void setName (const char16* text) = 0;
	virtual int64 getOffset () = 0;
	virtual int64 getSize () = 0;
	virtual int64 getUncompressedSize () = 0;

	// Nodes of equal names (ignoring case) and equal kind.
	bool isEqual (CmObject* other) override;
	// Folders first, then names ignoring case.
	int32 compare (CmObject* other) override;

	bool addChild (FFileArchiveNode* node);
	void removeChild (FFileArchiveNode* node);
	const CmILinkedList& getChildren () const { return children; }
	FFileArchiveNode* getParent () const { return parent; }

	uint32 getFlags () const { return flags; }
	bool hasFlag (uint32 flag) const { return (flags & flag) != 0; }
	void setFlag (uint32 flag, bool state);

	FPath* getSource () const { return source; }
	bool hasSource () const { return source != nullptr; }
	void setSource (FPath* path);

	FFileArchiveNode* findChildFolder (const char16* name);
	int32 countEntries (bool countFolders, bool recursive, int64* totalSize);
	// Archive path: folder text "\a\b\" from the root down, the node's name,
	// type folder or file.
	void getPath (FPath& out);

	FFileArchiveNode& operator= (const FFileArchiveNode&) = delete;

protected:
	FFileArchiveNode* parent;  // not owned
	CmILinkedList children;    // sharing
	uint32 flags;
	FPath* source;             // one reference
};
