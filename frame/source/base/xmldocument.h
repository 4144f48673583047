#pragma once
// The XML document model: a Document owns a root Element; elements hold their
// attributes and an ordered list of child nodes (elements, character data,
// comments). Loaded through the expat-based parser, written back as UTF-8.
// Names, attributes and comments are wide text; character data stays UTF-8
// until getText.

#include "base/fbuffer.h"
#include "base/fobject.h"
#include "base/fstring.h"
#include "base/tarray.h"
#include "base/tlinkedlist.h"
#include "base/xmlhandler.h"
#include "base/xmlparser2.h"

#include <cstddef>
#include <new>

class IByteStream;
class NodeArena;

class Node: public FObject
{
public:
	DECLARE_FCLASS (Node, FObject)

	explicit Node (const char16* name);
	Node (const Node& other);

	virtual bool write (IByteStream* stream) = 0;

	// A node lives on the heap, or in a block of the nodes that one loading
	// made, behind the node made before it; release frees it either way. A
	// block goes back to the heap with the last of its nodes. Nothing throws:
	// a failed allocation gives null.
	static void* operator new (size_t size) noexcept;
	static void* operator new (size_t size, const std::nothrow_t&) noexcept;
	// extra bytes of room follow the object.
	static void* operator new (size_t size, NodeArena& arena, size_t extra) noexcept;
	static void operator delete (void* node) noexcept;
	static void operator delete (void* node, NodeArena& arena, size_t extra) noexcept;

	String name;
};

class Attribute: public Node
{
public:
	DECLARE_FCLASS (Attribute, Node)

	Attribute (const char16* name, const char16* value);
	Attribute (const Attribute& other);

	// name="value", both escaped, in UTF-8.
	bool write (IByteStream* stream) override;

	String value;
};

// The name holds the comment's text.
class Comment: public Node
{
public:
	DECLARE_FCLASS (Comment, Node)

	explicit Comment (const char16* text);
	Comment (const Comment& other);

	bool write (IByteStream* stream) override;
};

// One piece of character data, UTF-8 as read.
class ElementData final: public Node
{
public:
	DECLARE_FCLASS (ElementData, Node)

	ElementData ();
	ElementData (const ElementData& other);
	~ElementData () override;

	// Replaces the bytes; a zero byte follows them, not counted.
	bool setData (const char8* bytes, int32 length);
	const char8* getData () const;
	int32 getLength () const { return length; }
	// Only spaces, tabs, CRs and LFs (or nothing).
	bool isWhitespace () const;

	bool write (IByteStream* stream) override;

private:
	friend class DocumentBuilder;
	// With room bytes behind the object (operator new with extra), which take
	// the data and its terminator while they fit.
	explicit ElementData (int32 room);

	char8* inlineRoom () const { return reinterpret_cast<char8*> (const_cast<ElementData*> (this + 1)); }
	// Whether data is a heap block of its own, neither the room nor the empty text.
	bool ownsBlock () const;

	char8* data;       // the room behind the object, an own block, or the empty text
	int32 length = 0;
	int32 room = 0;    // bytes behind the object
};

// The children of an element. The list's own nodes, like the tree's, come
// from the blocks of the loading that adds them, else from the heap.
class ChildList: public TDLinkedList<Node*>
{
public:
	ChildList () = default;
	~ChildList () override { removeAll (); }

protected:
	void* allocateNode (size_t bytes) override;
	void freeNode (void* node) override;
};

class Element: public Node
{
public:
	DECLARE_FCLASS (Element, Node)

	Element (const char16* name, Element* parent);
	// Copies every attribute and child; copied elements get this one as parent.
	Element (const Element& other);
	~Element () override;

	Attribute* findAttribute (const char16* name) const;
	// The non-blank character data of the children joined, trimmed and decoded
	// from UTF-8 into out; true when anything is left.
	bool getText (String& out) const;

	// The element takes a reference of its own; removing releases it.
	bool addChild (Node* node);
	bool removeChild (Node* node);
	void removeAllChildren ();
	bool insertBefore (Node* position, Node* node);
	bool addAttribute (Attribute* attribute);
	bool removeAttribute (Attribute* attribute);

	Element* getParent () const { return parent; }
	TDLinkedList<Node*>& getChildren () { return children; }
	const TDLinkedList<Node*>& getChildren () const { return children; }
	TArray<Attribute*>& getAttributes () { return attributes; }

	// Replaces the blank character data between children by a line break and
	// tabs, so that each child element and comment starts its own line. Like
	// write and the destructor, it walks the tree without recursion.
	void format (int32 depth);
	bool write (IByteStream* stream) override;

private:
	Element* parent;  // not counted
	ChildList children;
	TArray<Attribute*> attributes;
};

class Document: public FObject
{
public:
	DECLARE_FCLASS (Document, FObject)

	// Deeper documents fail to load, as the binary form of attribute trees does.
	static constexpr int32 kMaxDepth = 256;

	explicit Document (Element* root = nullptr);
	~Document () override;

	// Replaces the tree by the one read from the stream; false, without root,
	// when the stream holds no well-formed document or one nested deeper than
	// kMaxDepth elements.
	bool load (IByteStream* stream);
	// Byte order mark, XML declaration and the root, re-indented when pretty.
	// False without root or at the first failed write.
	bool write (IByteStream* stream, bool pretty);

	Element* getRoot () const { return root; }

private:
	Element* root;
};

// Builds the tree while the parser reads.
class DocumentBuilder: public FObject, public IXmlHandler
{
public:
	DECLARE_FCLASS (DocumentBuilder, FObject)

	DocumentBuilder ();
	~DocumentBuilder () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	void startElement (IXmlParser2* parser, const char8* name, const char8** attributes) override;
	void endElement (IXmlParser2* parser, const char8* name) override;
	void characterData (IXmlParser2* parser, const char8* text, int32 length) override;
	void comment (IXmlParser2* parser, const char8* text) override;

	FXmlParser2 parser;
	NodeArena* arena = nullptr;  // where the nodes are made; the heap when null
	Element* root = nullptr;  // the builder's reference until it is handed on
	Element* current = nullptr;
	bool done = false;
	int32 depth = 0;  // open elements
};
