#pragma once
// Link collections: an XML file of web links (title, address, category) per
// language, read for the user-interface language, and the controller that
// turns a collection into menu items and opens the chosen link in the
// user's web browser.

#include "base/fstring.h"
#include "collect/cmarray.h"

class FMessage;
class FNPath;
class IByteStream;
class UMenu;

// One link. Value object, reference counted.
class ULinkCollectionEntry: public CmObject
{
public:
	DECLARE_CMCLASS (ULinkCollectionEntry, CmObject)

	// The id "Separator" marks a separator line.
	static constexpr const char16* kSeparatorId = u"Separator";

	ULinkCollectionEntry ();
	ULinkCollectionEntry (const ULinkCollectionEntry& other);
	~ULinkCollectionEntry () override;
	CmObject* clone () override;

	// Only http, https and mailto addresses are opened; any other link is
	// listed disabled, as one without address is.
	bool hasOpenableUrl () const;

	String id;
	String title;
	String url;
	String category;  // the submenu's title; empty for a top-level item
};

// The links of one file in reading order. Value object, reference counted.
class ULinkCollection: public CmObject
{
public:
	DECLARE_CMCLASS (ULinkCollection, CmObject)

	ULinkCollection ();
	// Copies of the entries.
	ULinkCollection (const ULinkCollection& other);
	~ULinkCollection () override;
	CmObject* clone () override;

	// Replaces the entries by those of the stream for the current language:
	// the blocks named with it (when the file's "languages" lists it, else
	// those of "us") and every "all" block. False when the stream holds no
	// well-formed "LinkCollection" document.
	bool load (IByteStream* stream);
	int32 countEntries () const { return entries.getCount (); }
	// Borrowed; null out of range.
	ULinkCollectionEntry* getEntry (int32 index) const;
	// The first entry with exactly that id, or null. Borrowed.
	ULinkCollectionEntry* findEntry (const char16* id) const;

private:
	CmArray entries;
};

// Builds link menus from one collection and opens the chosen link. The
// menus' items name it as their handler without a reference, so it must
// outlive them. GUI thread only.
class LinkCollectionMenuController: public CmObject
{
public:
	DECLARE_CMCLASS (LinkCollectionMenuController, CmObject)

	// The items' tags are firstItemId + the entry's index.
	explicit LinkCollectionMenuController (int32 firstItemId);
	// Shares the collection (one more reference).
	LinkCollectionMenuController (const LinkCollectionMenuController& other);
	~LinkCollectionMenuController () override;
	LinkCollectionMenuController& operator= (const LinkCollectionMenuController&) = delete;
	CmObject* clone () override;

	// "MenuSelect" of a link item opens the link: 1 when one was opened, else 0.
	int32 handleMessage (FMessage* message) override;

	// Reads the file once: nothing while a collection is kept or for a null
	// path; an unreadable file keeps none (a later call may try again), a
	// faulty one keeps an empty collection.
	void loadCollection (FNPath* path);
	// Appends the links to the menu, each category in a submenu of its own.
	void buildMenu (UMenu* menu);

	// Borrowed; null until loaded.
	ULinkCollection* getCollection () const { return collection; }
	int32 getFirstItemId () const { return firstItemId; }

private:
	int32 firstItemId;
	ULinkCollection* collection = nullptr;
};
