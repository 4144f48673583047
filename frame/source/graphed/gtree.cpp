#include "graphed/gtree.h"

#include "base/fclassregistry.h"
#include "base/fstring.h"

MetaClass GTree::metaClass ("GTree", nullptr, nullptr, &CmObject::metaClass);

GTree::GTree (const char16* name, CmObject* data, int32 treeFlags)
: rootName (new String (name)), rootData (data), flags (treeFlags)
{
	if (rootData)
		rootData->addRef ();
}

GTree::~GTree ()
{
	if (rootData)
		rootData->release ();
	delete rootName;
}
