#pragma once
// IController: the object that receives a window's or view's notifications as
// named messages. IControllerAttributes: what a controller may offer beside it
// to keep its own part of its window's stored state.

#include "base/fobject.h"

class CmObject;
class FAttributes;
class FMessage;
class UWindow;
// ---- Controller services ----
class UIDescription;
class UIViewElement;
class UValue;
class UView;
// ---- End of Controller services ----

class IController: public FUnknown
{
public:
	// 1 when the message was handled.
	virtual int32 notify (FMessage* message) = 0;
	// What a view build asks of its controller. The defaults know nothing.
	// An object the controller answers by name; borrowed, no reference added.
	virtual CmObject* getObject (const char8* /*name*/) { return nullptr; }
	virtual bool checkCondition (const char8* /*name*/) { return false; }
	// A sub-controller by name; borrowed.
	virtual IController* getController (const char8* /*name*/) { return nullptr; }
	// ---- Controller services ----
	// The value bound to the name; borrowed; null when none.
	virtual UValue* getValue (const char8* /*name*/) { return nullptr; }
	// A condition of the controller's templates.
	virtual bool testCondition (const char8* /*name*/) { return false; }
	// Keeps a counted reference under the name, replacing what the name held;
	// null removes the name.
	virtual bool setObject (FUnknown* /*object*/, const char8* /*name*/) { return false; }
	// A view the controller makes itself for the element; null lets the view
	// builder make it.
	virtual UView* createView (UIViewElement* /*element*/, UIDescription* /*description*/) { return nullptr; }
	// The view to use in place of the one just built (by default that view).
	virtual UView* verifyView (UView* view, UIViewElement* /*element*/) { return view; }
	// After a view was built from a template and given this controller.
	virtual void templateViewCreated (UView* /*view*/, UIViewElement* /*element*/) {}
	// ---- End of Controller services ----
	// ---- Template building ----
	// Every view the builder made for an element passes here before it is
	// added; the answer is added instead (null: nothing is added). A
	// controller that answers something else takes over the view it was given.
	// By default the view as verifyView answers it.
	virtual UView* processView (UView* view, UIViewElement* element) { return verifyView (view, element); }
	// A template's view is complete (element: the template).
	virtual void viewCreated (UView* view, UIViewElement* element) { templateViewCreated (view, element); }
	// ---- End of template building ----

	static const FUID iid;
};

// Asked of a window's controller through queryInterface; a controller without
// it stores nothing of its own with the window.
class IControllerAttributes: public FUnknown
{
public:
	// After the window stored its own values into attributes.
	virtual void storeWindowAttributes (UWindow* window, FAttributes* attributes) = 0;
	// After the window restored its own values; names missing from attributes
	// leave the controller's state as it is.
	virtual void restoreWindowAttributes (UWindow* window, FAttributes* attributes) = 0;

	static const FUID iid;
};
