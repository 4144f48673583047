#pragma once
// UIDescriptionMutations: the list of texts that "mutations.xml" beside the
// builder's description keeps, read when the process-wide object is made and
// written back at exit when its count changed.

#include "base/fobject.h"
#include "base/fstring.h"
#include "base/xmlhandler.h"
#include "collect/cmarray.h"

class FNPath;
class FPath;

// Reference counted, GUI thread only. The process-wide object is a singleton
// that the framework releases at shutdown.
class UIDescriptionMutations: public FObject
{
public:
	// Made (which reads the file) when there is none, create is true and the
	// framework is not shutting down; else the existing one or null. Borrowed.
	static UIDescriptionMutations* instance (bool create);

	// Reads the file of the process-wide builder's description. A missing
	// builder, description, file system or file leaves the list empty.
	UIDescriptionMutations ();
	~UIDescriptionMutations () override;

	// Writes the whole list when its count is not the one read, replacing the
	// file only with a complete new one. False when that failed (the file
	// then stays as it was); true when written or nothing was to be written.
	bool save ();

	// Appends a copy of the text, given as UTF-8.
	void addText (const char8* text);
	// The texts (CmString), owned by the list.
	CmArray& getTexts () { return texts; }
	int32 getCountAtLoad () const { return countAtLoad; }

	UIDescriptionMutations (const UIDescriptionMutations&) = delete;
	UIDescriptionMutations& operator= (const UIDescriptionMutations&) = delete;

private:
	String rootName;
	String listName;
	String entryName;
	String attributeName;
	FNPath* filePath = nullptr;  // where the file is written; null when it cannot be
	CmArray texts;
	int32 countAtLoad = 0;

	friend class MutationsXmlHandler;
};

// Collects the "title" of every "string" element, wherever it stands.
class MutationsXmlHandler: public XmlHandler
{
public:
	explicit MutationsXmlHandler (UIDescriptionMutations* mutations);
	void startElement (IXmlParser2* parser, const char8* name, const char8** attributes) override;

private:
	UIDescriptionMutations* mutations;  // not referenced: it outlives the parse
};

// The exit procedure "Mutations": the process-wide object, saved. True.
bool saveMutations ();
