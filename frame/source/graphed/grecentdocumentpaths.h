#pragma once
// GRecentDocumentPaths: the recently used document files of an editor
// application, newest first, kept with the program's settings.

#include "collect/cmlinkedlist.h"

class FPath;
class GApplication;

// One process-wide instance (gRecentDocumentPaths); the application opens the
// entries picked in its recent-documents menus. GUI thread only.
class GRecentDocumentPaths: public CmObject
{
public:
	DECLARE_CMCLASS (GRecentDocumentPaths, CmObject)

	explicit GRecentDocumentPaths (int32 limit);
	GRecentDocumentPaths (const GRecentDocumentPaths& other);
	~GRecentDocumentPaths () override;

	// Native paths only, newest first, under "Paths".
	bool storeAttributes (FAttributes* attributes) override;
	// Neither checks the files nor applies the limit.
	bool restoreAttributes (FAttributes* attributes) override;
	bool writeToStream (CmObjectArchive& archive) override;
	// Native paths whose files are gone are dropped.
	bool readFromStream (CmObjectArchive& archive) override;
	// "MenuSelect" with the "Tag" of the entry opens it; 1 for "MenuSelect"
	// and "MenuCanSelect", 0 otherwise.
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;

	int32 getLimit () const { return limit; }
	// At most limit - 1 entries remain.
	void setLimit (int32 n);
	void setApplication (GApplication* newApplication) { application = newApplication; }
	GApplication* getApplication () const { return application; }
	CmLinkedList& getPaths () { return paths; }
	CmObject* at (int32 index) const { return paths.at (index); }

	// Moves an equal entry, or a clone of the path, to the front and trims the
	// list to its limit; true when the list changed.
	bool addPath (FPath* path);
	// The first equal entry; true when there was one.
	bool removePath (FPath* path);

	GRecentDocumentPaths& operator= (const GRecentDocumentPaths&) = delete;

private:
	CmLinkedList paths;  // of FPath, owning
	int32 limit;
	GApplication* application;
};

// Lives from program start to exit with the limit 100.
extern GRecentDocumentPaths* gRecentDocumentPaths;
