#pragma once
// The process-wide registries that extend the view description by name: view
// classes for "view" elements, control classes for "control" elements and
// schemes for a template's "scheme". Each is a list in registration order;
// a name may be registered twice, and lookups find the first.

#include "base/fstring.h"
#include "collect/cmilinkedlist.h"

class IController;
class UIViewElement;
class UScheme;
class UView;

// Makes the view of an element: a new view (one reference, owned by the
// caller) or null. The controller of the build may be null.
using UViewCreator = UView* (*) (UIViewElement* element, IController* controller);

// An entry of the view-class list. The lists own their entries; registration
// happens at start-up, lookups while building, all on the GUI thread.
class UViewClass: public CmILink
{
public:
	DECLARE_CMCLASS (UViewClass, CmILink)

	UViewClass (const char8* name, UViewCreator creator);
	UViewClass (const UViewClass& other);
	~UViewClass () override;

	CmObject* clone () override;

	// Appends a new entry; an existing entry of the name stays first. True.
	static bool registerClass (const char8* name, UViewCreator creator);
	static bool isRegistered (const char8* name);
	// The first entry of the name, or null; the list keeps it.
	static UViewClass* find (const char8* name);
	// The list, head first.
	static CmILinkedList& getList ();

	const String& getName () const { return name; }
	UViewCreator getCreator () const { return creator; }

protected:
	String name;
	UViewCreator creator;
};

// An entry of the control-class list, for "control" elements by their "class".
class UControlClass: public CmILink
{
public:
	DECLARE_CMCLASS (UControlClass, CmILink)

	UControlClass (const char8* name, UViewCreator creator);
	UControlClass (const UControlClass& other);
	~UControlClass () override;

	CmObject* clone () override;

	static bool registerClass (const char8* name, UViewCreator creator);
	static bool isRegistered (const char8* name);
	static UControlClass* find (const char8* name);
	static CmILinkedList& getList ();

	const String& getName () const { return name; }
	UViewCreator getCreator () const { return creator; }

protected:
	String name;
	UViewCreator creator;
};

// An entry of the scheme list. The scheme is not retained: a scheme registers
// itself and outlives every lookup.
class USchemeClass: public CmILink
{
public:
	DECLARE_CMCLASS (USchemeClass, CmILink)

	USchemeClass (const char8* name, UScheme* scheme);
	USchemeClass (const USchemeClass& other);
	~USchemeClass () override;

	CmObject* clone () override;

	static bool registerClass (const char8* name, UScheme* scheme);
	// The scheme registered first under the name, or null.
	static UScheme* find (const char8* name);
	static bool isRegistered (const char8* name);
	static CmILinkedList& getList ();

	const String& getName () const { return name; }
	UScheme* getScheme () const { return scheme; }

protected:
	String name;
	UScheme* scheme;
};
