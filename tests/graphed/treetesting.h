#pragma once
// Small trees for the tree tests: an informer that gives CmString objects
// their text as title and children from a table, a viewer that records what it
// is told, and a walk written as "name:depth" words.

#include "base/fupdatehandler.h"
#include "collect/cmstring.h"
#include "graphed/gtree.h"
#include "graphed/gtreeinformer.h"
#include "graphed/gtreeiterator.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tree_testing {

inline std::string narrow (const char16* text)
{
	std::string out;
	for (; text && *text; text++)
		out += static_cast<char> (*text);
	return out;
}

inline std::u16string wide (const std::string& text)
{
	return std::u16string (text.begin (), text.end ());
}

// The entry's name, or its data object's text.
inline std::string label (GTreeEntry* entry)
{
	if (!entry)
		return "-";
	if (CmObject* data = entry->getDataObject ())
		return narrow (static_cast<CmString*> (data)->text16 ());
	return narrow (entry->getName ().text16 ());
}

inline std::string subLabels (GTreeEntry* entry)
{
	std::string out;
	for (GTreeEntry* sub = entry ? entry->getFirstSubEntry () : nullptr; sub; sub = sub->getNextEntry ())
		out += (out.empty () ? "" : " ") + label (sub);
	return out;
}

inline std::string walk (GTreeIterator& iterator, bool withDepth = true)
{
	std::string out;
	while (!iterator.done ())
	{
		int32 depth = iterator.depth ();
		GTreeEntry* entry = iterator.next ();
		out += (out.empty () ? "" : " ") + label (entry) + (withDepth ? ":" + std::to_string (depth) : "");
	}
	return out;
}

inline CmString* text (const char* value)
{
	return new CmString (value);
}

// Titles from the CmString texts, children from a table keyed by title.
class TextInformer: public GTreeInformer
{
public:
	TextInformer (GTree* tree, int32 options = 0) : GTreeInformer (tree, options) {}

	const char16* getObjectTitle (CmObject* object) override
	{
		return object ? static_cast<CmString*> (object)->text16 () : nullptr;
	}
	bool isFolderObject (CmObject* object, GTreeEntry*) override
	{
		return object && children.count (narrow (static_cast<CmString*> (object)->text16 ()));
	}
	bool getSubObjects (CmObject* object, CmContainer* list, uint8& options) override
	{
		auto found = children.find (narrow (static_cast<CmString*> (object)->text16 ()));
		if (found == children.end ())
			return false;
		builds++;
		options = subOptions;
		for (const std::string& child : found->second)
			list->add (text (child.c_str ()));
		return true;
	}
	bool removeObjects (CmContainer*, CmObject*) override { return allowRemove; }
	bool moveObjects (CmContainer*, CmObject*, CmObject*) override { return allowMove; }

	std::map<std::string, std::vector<std::string>> children;
	int builds = 0;
	uint8 subOptions = 0;
	bool allowRemove = true;
	bool allowMove = true;
};

// Stands in for a viewer: remembers each change it is told of.
class RecordingViewer: public CmObject
{
public:
	void objectChanged (CmObject* changed, int32 message) override
	{
		GTreeEntry* entry = changed && changed->isKindOf ("GTreeEntry") ? static_cast<GTreeEntry*> (changed) : nullptr;
		heard.push_back ({entry, message, entry ? entry->getFlags () : uint16 (0)});
	}
	struct Heard
	{
		GTreeEntry* entry;
		int32 message;
		uint16 flags;
	};
	std::vector<Heard> heard;
};

// R with A (A1, A2) and B, all named entries without data objects.
struct SmallTree
{
	explicit SmallTree (int32 flags = 0) : tree (new GTree (u"R", nullptr, flags))
	{
		root = tree->getRoot ();
		a = tree->addNamedEntry (root, u"A", -1);
		b = tree->addNamedEntry (root, u"B", -1);
		a1 = tree->addNamedEntry (a, u"A1", -1);
		a2 = tree->addNamedEntry (a, u"A2", -1);
	}
	~SmallTree () { tree->release (); }

	GTree* tree;
	GTreeEntry* root;
	GTreeEntry* a;
	GTreeEntry* b;
	GTreeEntry* a1;
	GTreeEntry* a2;
};

class TreeTest: public ::testing::Test
{
protected:
	void SetUp () override { UpdateHandler::instance (true); }
};

} // namespace tree_testing
