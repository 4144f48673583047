#pragma once
// Controllers made of other controllers: FControllerList keeps named
// sub-controllers and asks them in turn, FControllerEntry is one of its
// entries, and FControllerDelegate hands every controller question on to a
// second controller.

#include "base/fstring.h"
#include "collect/cmlinkedlist.h"
#include "gui/app/fcontroller.h"

// One name with one object (a counted reference, may be null).
class FControllerEntry: public CmObject
{
public:
	DECLARE_CMCLASS (FControllerEntry, CmObject)

	// Takes a reference on object.
	FControllerEntry (const char8* name, FUnknown* object);
	~FControllerEntry () override;

	// The same name and object, with a reference of its own.
	CmObject* clone () override;

	const char8* getName () const { return name.text8 (); }
	// Borrowed.
	FUnknown* getEntryObject () const { return object; }

private:
	FString name;
	FUnknown* object;
};

// Owns its entries, in the order they were added. Messages and conditions go
// to the entries' controllers in that order; objects are found by entry name
// or, with path lookup, by a dotted path through the named objects.
class FControllerList: public FController
{
public:
	DECLARE_CMCLASS (FControllerList, FController)

	FControllerList ();
	~FControllerList () override;

	// Asks the entries in order: 1 ends the walk with 1; 2 is remembered and
	// answered at the end; otherwise 0. A message that comes back while the
	// entries are asked answers 0 at once.
	int32 notify (FMessage* message) override;
	// True as soon as one entry's controller says true.
	bool testCondition (const char8* name) override;
	// A list has no values of its own.
	UValue* getValue (const char8* name) override;

	// The object of the first entry with exactly this name; null for a null or
	// empty name or none. With path lookup a name with '.' is first walked
	// part by part through the controllers' getObject, beginning here.
	// Borrowed.
	virtual FUnknown* findObject (const char8* name);

	// Appends an entry (which takes a reference); answers object.
	FUnknown* addEntry (const char8* name, FUnknown* object);
	// Removes and destroys the first entry holding this very object.
	void removeEntry (FUnknown* object);
	int32 countEntries () const { return entries.getCount (); }
	// Null out of range.
	FUnknown* getEntryObjectAt (int32 index);
	const char8* getEntryNameAt (int32 index);

	void setPathLookup (bool on) { pathLookup = on; }
	bool isPathLookup () const { return pathLookup; }

private:
	CmLinkedList entries;
	bool pathLookup;
	bool busy;

	FControllerEntry* entryAt (int32 index) const;
	FUnknown* findByPath (const char8* name);
};

// An IController to embed in another object, which supplies addRef and
// release: every question goes to the target (a counted reference, may be
// null), except setObject, which is refused.
class FControllerDelegate: public IController
{
public:
	// Takes a reference on target.
	explicit FControllerDelegate (IController* target = nullptr);
	// Releases the target.
	virtual ~FControllerDelegate ();

	// Releases the old target and keeps a reference on the new one.
	void setTarget (IController* target);
	// Borrowed.
	IController* getTarget () const { return target; }

	// FUnknown and IController answer the delegate; other IDs are asked of
	// the target.
	tresult queryInterface (const uint8* iid, void** obj) override;

	// IController: the target's answers; without one 0, null, false, null,
	// null, the given view and nothing.
	int32 notify (FMessage* message) override;
	UValue* getValue (const char8* name) override;
	bool testCondition (const char8* name) override;
	CmObject* getObject (const char8* name) override;
	bool setObject (FUnknown* object, const char8* name) override;
	UView* createView (UIViewElement* element, UIDescription* description) override;
	UView* verifyView (UView* view, UIViewElement* element) override;
	void templateViewCreated (UView* view, UIViewElement* element) override;

	FControllerDelegate (const FControllerDelegate&) = delete;
	FControllerDelegate& operator= (const FControllerDelegate&) = delete;

private:
	IController* target;
};
