/*
 * Implements the yes-or-no tests that a window search applies to each candidate. Candidates arrive
 * as plain objects, so the window tests first go through asWindow, which turns null and foreign
 * classes into a refusal. The filters keep the pointers they are given without taking a reference
 * or a copy, so names, controllers, models and sub-filters must outlive them.
 */
#include "gui/app/uwindowfilter.h"

#include "base/fmessage.h"
#include "collect/cmcontainer.h"
#include "gui/app/icontroller.h"
#include "gui/app/uwindow.h"

namespace {

UWindow* asWindow (CmObject* object)
{
	return object && object->isKindOf ("UWindow", true) ? static_cast<UWindow*> (object) : nullptr;
}

// Controllers need not be CmObjects: their class is asked through FObject.
bool isControllerOfClass (IController* controller, const char8* className)
{
	if (!controller)
		return false;
	FObject* object = nullptr;
	if (controller->queryInterface (FObject::iid, reinterpret_cast<void**> (&object)) != kResultOk || !object)
		return false;
	bool result = object->isKindOf (className, true);
	// A successful queryInterface hands over a reference, so it is given back once the class has
	// been checked.
	object->release ();
	return result;
}

} // namespace

bool WindowTypeFilter::accept (CmObject* object)
{
	UWindow* window = asWindow (object);
	return window && window->getWindowType () == type;
}

bool WindowControllerFilter::accept (CmObject* object)
{
	UWindow* window = asWindow (object);
	return window && window->getController () == controller;
}

bool WindowClassFilter::accept (CmObject* object)
{
	// This test precedes the window check, so without a class name even null or an object that is
	// no window is accepted.
	if (!className)
		return true;
	UWindow* window = asWindow (object);
	if (!window)
		return false;
	if (window->isKindOf (className, true))
		return true;
	UView* first = window->getFirstSubview ();
	return first && first->isKindOf (className, true);
}

bool WindowKeyNameFilter::accept (CmObject* object)
{
	UWindow* window = asWindow (object);
	// Asking for the name also settles it: a window without one derives it from a class name and
	// keeps it.
	return window && window->getSettingsName () == (keyName ? keyName : "");
}

bool ViewNameFilter::accept (CmObject* object)
{
	if (!object || !object->isKindOf ("UView", true))
		return false;
	return static_cast<UView*> (object)->getName () == (name ? name : "");
}

bool WindowControllerClassFilter::accept (CmObject* object)
{
	UWindow* window = asWindow (object);
	if (!window)
		return false;
	return !className || isControllerOfClass (window->getController (), className);
}

// The static type of the argument picks this constructor. The same container passed as a CmObject
// pointer would count as a single model.
WindowModelFilter::WindowModelFilter (CmContainer* models)
: model (models)
, isList (true)
{
}

bool WindowModelFilter::accept (CmObject* object)
{
	if (!model)
		return true;
	UWindow* window = asWindow (object);
	if (!window)
		return false;
	FMessage message ("ModelCompare");
	message.setObject (isList ? "Models" : "Model", model, false);
	return window->handleMessage (&message) == 1;
}

bool CompoundWindowFilter::accept (CmObject* object)
{
	// The mode is a plain integer, and a value other than kAny, such as 2, behaves like kAll. Both
	// loops stop at the first deciding filter, and an empty list is refused here but accepted
	// below.
	if (mode == kAny)
	{
		for (WindowFilter* filter : filters)
			if (filter->accept (object))
				return true;
		return false;
	}
	for (WindowFilter* filter : filters)
		if (!filter->accept (object))
			return false;
	return true;
}
