#include "base/xmldocument.h"

#include "base/fstream.h"
#include "base/xmlwriter.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <vector>

// Where the builder makes the nodes of one loading: blocks of 64 KB, each node
// placed behind the one before it with a word in front that names its block.
// A block counts its nodes still alive and goes back to the heap when the
// last of them is freed and the loading has moved on, so a document's nodes
// cost one heap block per 64 KB and lie in reading order, and a node that is
// kept after its document is gone keeps only its own block.
class NodeArena
{
public:
	struct Block
	{
		// The nodes alive, plus kFilling while the arena still places nodes in it.
		std::atomic<int64> live;
	};

	NodeArena () = default;
	~NodeArena () { retire (); }

	void* allocate (size_t size) noexcept;
	// A node of the block is gone.
	static void release (Block* block) noexcept
	{
		if (block->live.fetch_sub (1, std::memory_order_acq_rel) == 1)
			free (block);
	}

	NodeArena (const NodeArena&) = delete;
	NodeArena& operator= (const NodeArena&) = delete;

private:
	static constexpr size_t kBlockSize = 64 * 1024;
	static constexpr int64 kFilling = int64 (1) << 40;

	void retire () noexcept;

	Block* block = nullptr;
	char* next = nullptr;
	char* end = nullptr;
	int64 placed = 0;  // nodes placed in the block
};

namespace {

// The word in front of every node: its block, or null for a node of its own
// on the heap.
using NodeHeader = NodeArena::Block*;
constexpr size_t kHeaderSize = sizeof (NodeHeader);
static_assert (kHeaderSize == 8, "nodes stay 8-byte aligned");

void* heapNode (size_t size) noexcept
{
	auto* header = static_cast<NodeHeader*> (malloc (kHeaderSize + size));
	if (!header)
		return nullptr;
	*header = nullptr;
	return header + 1;
}

void freeNodeBlock (void* node) noexcept
{
	if (!node)
		return;
	NodeHeader* header = static_cast<NodeHeader*> (node) - 1;
	if (*header)
		NodeArena::release (*header);
	else
		free (header);
}

// The arena of the loading that runs on this thread, for the children lists.
thread_local NodeArena* loadingArena = nullptr;

} // namespace

void NodeArena::retire () noexcept
{
	if (!block)
		return;
	// The filling mark goes, the nodes placed come in: whatever was freed
	// meanwhile has been counted down already.
	if (block->live.fetch_add (placed - kFilling, std::memory_order_acq_rel) + placed - kFilling == 0)
		free (block);
	block = nullptr;
	next = end = nullptr;
	placed = 0;
}

void* NodeArena::allocate (size_t size) noexcept
{
	size_t total = kHeaderSize + ((size + 7) & ~size_t (7));
	// A large piece of text has a heap block of its own.
	if (total > kBlockSize / 8)
		return heapNode (size);
	if (static_cast<size_t> (end - next) < total)
	{
		retire ();
		void* fresh = malloc (kBlockSize);
		if (!fresh)
			return heapNode (size);
		block = new (fresh) Block {kFilling};
		next = static_cast<char*> (fresh) + ((sizeof (Block) + 7) & ~size_t (7));
		end = static_cast<char*> (fresh) + kBlockSize;
	}
	auto* header = reinterpret_cast<NodeHeader*> (next);
	*header = block;
	next += total;
	placed++;
	return header + 1;
}

namespace {

bool isBlank (char8 c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool writeBytes (IByteStream* stream, const void* bytes, int32 count)
{
	if (count == 0)
		return true;
	int32 written = 0;
	return stream && stream->write (bytes, count, &written) == kResultOk && written == count;
}

bool writeText (IByteStream* stream, const char8* text)
{
	return writeBytes (stream, text, static_cast<int32> (std::strlen (text)));
}

bool writeBuffer (IByteStream* stream, const Buffer& buffer)
{
	return writeBytes (stream, buffer.getData (), static_cast<int32> (buffer.getUsedSize ()));
}

// UTF-8, or the system's code page for a text that UTF-8 cannot take.
std::string toUTF8 (const String& text)
{
	String narrow (text);
	if (!narrow.makeNarrow (65001))
		narrow.makeNarrow (0);
	return narrow.text8 () ? narrow.text8 () : "";
}

String fromUTF8 (const char8* text)
{
	String wide;
	if (!wide.assignUTF8 (text ? text : ""))
	{
		wide.assign (text ? text : "");
		wide.makeWide (0);
	}
	return wide;
}

// fromUTF8 into out. Names and values are mostly ASCII, which every code page
// reads alike: those are widened here straight into out's one block, without
// the narrow copy and the two-pass conversion.
void assignFromUTF8 (String& out, const char8* text)
{
	char16 units[128];
	int32 count = 0;
	for (; text && text[count]; count++)
	{
		auto c = static_cast<uint8> (text[count]);
		if (c >= 0x80 || count == static_cast<int32> (sizeof (units) / sizeof (units[0])))
		{
			String wide = fromUTF8 (text);
			out.takeFrom (wide);
			return;
		}
		units[count] = c;
	}
	out.assign (units, count, false);
}

bool writeEscapedWide (IByteStream* stream, const String& text)
{
	Buffer out;
	const char16* wide = text.text16 ();
	if (!escapeXmlTextWide (out, wide ? wide : u""))
	{
		// Not convertible to UTF-8: the system's code page instead.
		String narrow (text);
		narrow.makeNarrow (0);
		out.setUsedSize (0);
		escapeXmlText (out, narrow.text8 (), true);
	}
	return writeBuffer (stream, out);
}

// Releases the nodes taken from a list. An element about to go away hands its
// own children to the work list first, so a deep tree is freed without one
// call level per tree level.
void releaseNodes (TDLinkedList<Node*>& list)
{
	std::vector<Node*> pending;
	while (list.getCount () > 0)
		pending.push_back (list.removeFirst ());
	while (!pending.empty ())
	{
		Node* node = pending.back ();
		pending.pop_back ();
		if (node->getRefCount () == 1 && node->isA ("Element"))
		{
			TDLinkedList<Node*>& children = static_cast<Element*> (node)->getChildren ();
			while (children.getCount () > 0)
				pending.push_back (children.removeFirst ());
		}
		node->release ();
	}
}

bool writeStartTag (IByteStream* stream, Element* element)
{
	if (!writeText (stream, "<") || !writeText (stream, toUTF8 (element->name).c_str ()))
		return false;
	TArray<Attribute*>& attributes = element->getAttributes ();
	for (int32 i = 0; i < attributes.getCount (); i++)
		if (!writeText (stream, " ") || !attributes.at (i)->write (stream))
			return false;
	return writeText (stream, element->getChildren ().getCount () == 0 ? "/>" : ">");
}

ElementData* newBlank (int32 tabs)
{
	std::string indent = "\n" + std::string (tabs, '\t');
	ElementData* blank = new (std::nothrow) ElementData;
	if (blank)
		blank->setData (indent.c_str (), static_cast<int32> (indent.size ()));
	return blank;
}

// Appends a node whose reference the list takes over; a node the list cannot
// take is released.
void appendOwned (TDLinkedList<Node*>& children, Node* node)
{
	if (node && !children.add (node))
		node->release ();
}

// The same for the builder's new nodes and attributes: the creation reference
// becomes the container's, without counting up and down again.
template <class Container, class T>
void adoptOwned (Container& container, T* object)
{
	if (!container.add (object))
		object->release ();
}

// One level of re-indentation; the child elements are added to found. The
// children are taken off the list and put back in one pass, with the blank
// pieces left out or added, so that many children cost no search each.
void formatLevel (Element* element, int32 depth, std::vector<std::pair<Element*, int32>>& found)
{
	TDLinkedList<Node*>& children = element->getChildren ();
	std::vector<Node*> old;
	old.reserve (static_cast<size_t> (children.getCount ()));
	while (children.getCount () > 0)
		old.push_back (children.removeFirst ());
	bool lastWasBlank = false;
	for (Node* child : old)
	{
		if (child->isA ("ElementData"))
		{
			if (static_cast<ElementData*> (child)->isWhitespace ())
			{
				child->release ();
				lastWasBlank = true;
				continue;
			}
			lastWasBlank = false;
		}
		else if (child->isA ("Element") || child->isA ("Comment"))
		{
			// Only blank text as the very last child asks for the closing break;
			// so a second pass finds what the first one made.
			lastWasBlank = false;
			appendOwned (children, newBlank (depth + 1));
			if (child->isA ("Element"))
				found.push_back ({static_cast<Element*> (child), depth + 1});
		}
		appendOwned (children, child);
	}
	if (lastWasBlank)
		appendOwned (children, newBlank (depth));
}

bool writeEndTag (IByteStream* stream, Element* element)
{
	return writeText (stream, "</") && writeText (stream, toUTF8 (element->name).c_str ()) && writeText (stream, ">");
}

} // namespace

//------------------------------------------------------------------------------

void* Node::operator new (size_t size) noexcept
{
	return heapNode (size);
}

void* Node::operator new (size_t size, const std::nothrow_t&) noexcept
{
	return heapNode (size);
}

void* Node::operator new (size_t size, NodeArena& arena, size_t extra) noexcept
{
	return arena.allocate (size + extra);
}

void Node::operator delete (void* node) noexcept
{
	freeNodeBlock (node);
}

void Node::operator delete (void* node, NodeArena&, size_t) noexcept
{
	Node::operator delete (node);
}

Node::Node (const char16* name)
{
	// Most nodes start without a name (character data, and the builder's,
	// which decodes it afterwards): the empty wide text needs no work.
	if (name && *name)
		this->name.assign (name);
}

Node::Node (const Node& other)
: FObject (), name (other.name)
{
}

Attribute::Attribute (const char16* name, const char16* value)
: Node (name), value (value ? value : u"")
{
}

Attribute::Attribute (const Attribute& other)
: Node (other), value (other.value)
{
}

bool Attribute::write (IByteStream* stream)
{
	return writeEscapedWide (stream, name) && writeText (stream, "=\"") && writeEscapedWide (stream, value)
	       && writeText (stream, "\"");
}

Comment::Comment (const char16* text)
: Node (text)
{
}

Comment::Comment (const Comment& other)
: Node (other)
{
}

bool Comment::write (IByteStream* stream)
{
	return writeText (stream, "<!--") && writeText (stream, toUTF8 (name).c_str ()) && writeText (stream, "-->");
}

namespace {

// The data of every ElementData without bytes of its own; never written to.
char8 noData[1] = {0};

} // namespace

// Empty without a block of its own: getData answers the empty text.
ElementData::ElementData ()
: Node (u""), data (noData)
{
}

ElementData::ElementData (int32 room)
: Node (u""), data (noData), room (room)
{
}

ElementData::ElementData (const ElementData& other)
: Node (other), data (noData)
{
	setData (other.getData (), other.length);
}

// Only this file asks it, on every node that goes away.
inline bool ElementData::ownsBlock () const
{
	// The room counts only where there is room: a block of the heap cannot lie
	// inside this node's own allocation.
	return data != noData && !(room > 0 && data == inlineRoom ());
}

ElementData::~ElementData ()
{
	if (ownsBlock ())
		free (data);
}

bool ElementData::setData (const char8* bytes, int32 count)
{
	if (count < 0)
		count = 0;
	bool owned = ownsBlock ();
	char8* target = nullptr;
	if (count < room)
		target = inlineRoom ();
	else
		// Room for the bytes and the terminator only.
		target = static_cast<char8*> (malloc (static_cast<size_t> (count) + 1));
	if (!target)
	{
		// No room: empty, as if nothing had been given.
		if (owned)
			free (data);
		data = noData;
		length = 0;
		return false;
	}
	if (count > 0)
		memmove (target, bytes, static_cast<size_t> (count));
	target[count] = 0;
	if (owned && target != data)
		free (data);
	data = target;
	length = count;
	return true;
}

const char8* ElementData::getData () const
{
	return data;
}

bool ElementData::isWhitespace () const
{
	const char8* bytes = getData ();
	for (int32 i = 0; i < length; i++)
		if (!isBlank (bytes[i]))
			return false;
	return true;
}

bool ElementData::write (IByteStream* stream)
{
	Buffer out;
	escapeXmlText (out, getData (), true);
	return writeBuffer (stream, out);
}

//------------------------------------------------------------------------------

void* ChildList::allocateNode (size_t bytes)
{
	return loadingArena ? loadingArena->allocate (bytes) : heapNode (bytes);
}

void ChildList::freeNode (void* node)
{
	freeNodeBlock (node);
}

//------------------------------------------------------------------------------

Element::Element (const char16* name, Element* parent)
: Node (name), parent (parent)
{
}

Element::Element (const Element& other)
: Node (other), parent (other.parent)
{
	for (int32 i = 0; i < other.attributes.getCount (); i++)
	{
		Attribute* copy = new (std::nothrow) Attribute (*const_cast<Element&> (other).attributes.at (i));
		if (copy && !attributes.add (copy))
			copy->release ();
	}
	TDLinkedListIterator<Node*> source (const_cast<Element&> (other).children);
	while (!source.done ())
	{
		Node* child = source.next ();
		Node* copy = nullptr;
		if (child->isA ("Element"))
		{
			Element* element = new (std::nothrow) Element (*static_cast<Element*> (child));
			if (element)
				element->parent = this;
			copy = element;
		}
		else if (child->isA ("Comment"))
			copy = new (std::nothrow) Comment (*static_cast<Comment*> (child));
		else if (child->isA ("ElementData"))
			copy = new (std::nothrow) ElementData (*static_cast<ElementData*> (child));
		if (copy && !children.add (copy))
			copy->release ();
	}
}

Element::~Element ()
{
	removeAllChildren ();
	for (int32 i = 0; i < attributes.getCount (); i++)
		attributes.at (i)->release ();
	attributes.removeAll ();
}

Attribute* Element::findAttribute (const char16* wanted) const
{
	if (!wanted)
		return nullptr;
	TArray<Attribute*>& all = const_cast<Element*> (this)->attributes;
	for (int32 i = 0; i < all.getCount (); i++)
		if (all.at (i)->name.compare (ConstString (wanted), kCaseSensitive) == 0)
			return all.at (i);
	return nullptr;
}

bool Element::getText (String& out) const
{
	std::string bytes = out.isEmpty () ? std::string () : toUTF8 (out);
	TDLinkedListIterator<Node*> all (const_cast<Element*> (this)->children);
	while (!all.done ())
	{
		Node* child = all.next ();
		if (!child->isA ("ElementData"))
			continue;
		auto* data = static_cast<ElementData*> (child);
		if (!data->isWhitespace ())
			bytes.append (data->getData (), data->getLength ());
	}
	size_t begin = 0;
	size_t end = bytes.size ();
	while (begin < end && isBlank (bytes[begin]))
		begin++;
	while (end > begin && isBlank (bytes[end - 1]))
		end--;
	bytes.resize (end);
	assignFromUTF8 (out, bytes.c_str () + begin);
	return !out.isEmpty ();
}

bool Element::addChild (Node* node)
{
	if (!node || !children.add (node))
		return false;
	node->addRef ();
	return true;
}

bool Element::removeChild (Node* node)
{
	if (!node || !children.remove (node))
		return false;
	node->release ();
	return true;
}

void Element::removeAllChildren ()
{
	releaseNodes (children);
}

bool Element::insertBefore (Node* position, Node* node)
{
	int32 index = children.indexOf (position);
	if (!node || index < 0 || !children.insertAt (index, node))
		return false;
	node->addRef ();
	return true;
}

bool Element::addAttribute (Attribute* attribute)
{
	if (!attribute || !attributes.add (attribute))
		return false;
	attribute->addRef ();
	return true;
}

bool Element::removeAttribute (Attribute* attribute)
{
	if (!attribute || !attributes.remove (attribute))
		return false;
	attribute->release ();
	return true;
}

void Element::format (int32 depth)
{
	// A work list of elements still to indent, not one call per level.
	std::vector<std::pair<Element*, int32>> pending {{this, depth}};
	while (!pending.empty ())
	{
		auto next = pending.back ();
		pending.pop_back ();
		formatLevel (next.first, next.second, pending);
	}
}

bool Element::write (IByteStream* stream)
{
	// The open elements and where each stands in its children, not one call
	// per level; the children are walked, not counted up to each time.
	struct Open
	{
		explicit Open (Element* element) : element (element), next (element->children) {}
		Element* element;
		TDLinkedListIterator<Node*> next;
	};
	if (!writeStartTag (stream, this))
		return false;
	if (children.getCount () == 0)
		return true;
	// A deque keeps the iterators where they are made.
	std::deque<Open> open;
	open.emplace_back (this);
	while (!open.empty ())
	{
		Open& top = open.back ();
		if (top.next.done ())
		{
			if (!writeEndTag (stream, top.element))
				return false;
			open.pop_back ();
			continue;
		}
		Node* child = top.next.next ();
		if (child->isA ("Element"))
		{
			auto* element = static_cast<Element*> (child);
			if (!writeStartTag (stream, element))
				return false;
			if (element->children.getCount () > 0)
				open.emplace_back (element);
		}
		else if (!child->write (stream))
			return false;
	}
	return true;
}

//------------------------------------------------------------------------------

Document::Document (Element* root)
: root (root)
{
	if (root)
		root->addRef ();
}

Document::~Document ()
{
	if (root)
		root->release ();
}

bool Document::load (IByteStream* stream)
{
	if (root)
		root->release ();
	root = nullptr;
	// The arena outlives the builder: a failed load releases its nodes first.
	NodeArena arena;
	DocumentBuilder builder;
	builder.arena = &arena;
	builder.parser.setHandler (&builder);
	NodeArena* outer = loadingArena;
	loadingArena = &arena;
	bool parsed = builder.parser.parse (stream);
	loadingArena = outer;
	builder.parser.setHandler (nullptr);
	if (parsed)
		root = builder.root;
	else if (builder.root)
		builder.root->release ();
	builder.root = nullptr;
	return root != nullptr;
}

bool Document::write (IByteStream* stream, bool pretty)
{
	if (!root)
		return false;
	static const uint8 kMark[] = {0xEF, 0xBB, 0xBF};
	if (!writeBytes (stream, kMark, 3) || !writeText (stream, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"))
		return false;
	if (pretty)
		root->format (0);
	return root->write (stream);
}

//------------------------------------------------------------------------------

DocumentBuilder::DocumentBuilder () {}

DocumentBuilder::~DocumentBuilder ()
{
	parser.setHandler (nullptr);
	if (root)
		root->release ();
}

tresult DocumentBuilder::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IXmlHandler::iid == iid)
	{
		addRef ();
		*obj = static_cast<IXmlHandler*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

uint32 DocumentBuilder::addRef () { return FObject::addRef (); }
uint32 DocumentBuilder::release () { return FObject::release (); }

void DocumentBuilder::startElement (IXmlParser2* from, const char8* name, const char8** attributes)
{
	if (done)
		return;
	if (depth >= Document::kMaxDepth)
	{
		// Outside input: a tree this deep is refused rather than built.
		done = true;
		if (from)
			from->stop ();
		return;
	}
	// Made with empty names that are then decoded in place: one block per text.
	Element* element = arena ? new (*arena, 0) Element (nullptr, current) : new (std::nothrow) Element (nullptr, current);
	if (!element)
		return;
	assignFromUTF8 (element->name, name);
	for (int32 i = 0; attributes && attributes[i] && attributes[i + 1]; i += 2)
	{
		Attribute* attribute = arena ? new (*arena, 0) Attribute (nullptr, nullptr) : new (std::nothrow) Attribute (nullptr, nullptr);
		if (attribute)
		{
			assignFromUTF8 (attribute->name, attributes[i]);
			assignFromUTF8 (attribute->value, attributes[i + 1]);
			adoptOwned (element->getAttributes (), attribute);
		}
	}
	// The new element becomes the root, or its parent's child with the
	// creation reference.
	if (!root)
		root = element;
	else if (!current || !current->getChildren ().add (element))
	{
		element->release ();
		return;
	}
	current = element;
	depth++;
}

void DocumentBuilder::endElement (IXmlParser2*, const char8*)
{
	if (done || !current)
		return;
	depth--;
	if (current == root)
		done = true;
	else
		current = current->getParent ();
}

void DocumentBuilder::characterData (IXmlParser2*, const char8* text, int32 length)
{
	if (done || !current)
		return;
	// The bytes go behind the node, in the same block.
	int32 room = length > 0 ? length + 1 : 0;
	ElementData* data = arena ? new (*arena, static_cast<size_t> (room)) ElementData (room) : new (std::nothrow) ElementData;
	if (!data)
		return;
	data->setData (text, length);
	adoptOwned (current->getChildren (), data);
}

void DocumentBuilder::comment (IXmlParser2*, const char8* text)
{
	if (done || !current)
		return;
	Comment* node = arena ? new (*arena, 0) Comment (nullptr) : new (std::nothrow) Comment (nullptr);
	if (!node)
		return;
	assignFromUTF8 (node->name, text);
	adoptOwned (current->getChildren (), node);
}
