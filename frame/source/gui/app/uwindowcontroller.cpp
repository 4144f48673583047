/*
 * Couples five values to the window of an owner controller. Edits reach objectChanged, which looks
 * the window up through the desktop and acts on it if its style permits. In the other direction,
 * notify reads the window's state from messages and writes it into the values. The owner
 * controller must be set first, because without it getWindow finds nothing, so edits and title
 * messages have no effect.
 */
#include "gui/app/uwindowcontroller.h"

#include "base/fmessage.h"
#include "base/fstring.h"
#include "gui/app/udesktop.h"
#include "gui/app/utextvalue.h"
#include "gui/app/uwindow.h"

#include <cstring>
#include <new>

namespace {

enum Tags : int32
{
	kMinimizeTag = 0,
	kMaximizeTag = 1,
	kCloseTag = 2,
	kOpacityTag = 3
};

void addRefValue (UValue* value)
{
	if (value)
		value->addRef ();
}

void releaseValue (UValue* value)
{
	if (value)
		value->release ();
}

} // namespace

UWindowController::UWindowController ()
: minimizeValue (new (std::nothrow) UValue ()),
  maximizeValue (new (std::nothrow) UValue ()),
  closeValue (new (std::nothrow) UValue ()),
  titleValue (new (std::nothrow) UStringValue ()),
  opacityValue (new (std::nothrow) UIntValue (0, 100)),
  ownerController (nullptr)
{
	// titleValue gets no owner here and objectChanged has no branch for it, so the title flows
	// from the window to the value and not back.
	FUnknown* self = static_cast<CmObject*> (this);
	if (minimizeValue)
		minimizeValue->setOwner (self, kMinimizeTag, false);
	if (maximizeValue)
		maximizeValue->setOwner (self, kMaximizeTag, false);
	if (closeValue)
		closeValue->setOwner (self, kCloseTag, false);
	if (opacityValue)
		opacityValue->setOwner (self, kOpacityTag, false);
}

UWindowController::UWindowController (const UWindowController& other)
: FController (other),
  minimizeValue (other.minimizeValue),
  maximizeValue (other.maximizeValue),
  closeValue (other.closeValue),
  titleValue (other.titleValue),
  opacityValue (other.opacityValue),
  ownerController (other.ownerController)
{
	// The destructor releases all five values, so each shared pointer needs a reference here to
	// balance that. setOwner is not called again, so the values keep the owner they already had.
	addRefValue (minimizeValue);
	addRefValue (maximizeValue);
	addRefValue (closeValue);
	addRefValue (titleValue);
	addRefValue (opacityValue);
}

UWindowController::~UWindowController ()
{
	releaseValue (minimizeValue);
	releaseValue (maximizeValue);
	releaseValue (closeValue);
	releaseValue (titleValue);
	releaseValue (opacityValue);
}

CmObject* UWindowController::clone ()
{
	return new (std::nothrow) UWindowController (*this);
}

// Looked up on each call instead of cached, so the answer follows the windows the desktop holds at
// that moment.
UWindow* UWindowController::getWindow ()
{
	if (!ownerController || !gDesktop)
		return nullptr;
	return gDesktop->findWindowByController (ownerController);
}

UValue* UWindowController::getValue (const char8* name)
{
	if (!name)
		return nullptr;
	struct Entry
	{
		const char8* name;
		UValue* value;
	};
	// The table is rebuilt per call because it copies member pointers. A value whose allocation
	// failed yields null, just like an unknown name.
	const Entry entries[] = {{"window.minimize", minimizeValue},
	                         {"window.maximize", maximizeValue},
	                         {"window.close", closeValue},
	                         {"window.title", titleValue},
	                         {"window.opacity", opacityValue}};
	for (const Entry& entry : entries)
	{
		if (std::strcmp (entry.name, name) == 0)
			return entry.value;
	}
	return nullptr;
}

int32 UWindowController::notify (FMessage* message)
{
	if (!message)
		return 0;
	// These three messages carry the window themselves, so its state can be read without the owner
	// lookup. They return 0 even when the values were updated, unlike the title message, which
	// returns 1.
	if (message->isMessage ("MsgWindowMaximized") || message->isMessage ("MsgWindowMinimized")
	    || message->isMessage ("Before Open"))
	{
		CmObject* object = message->getObject ("Window");
		if (object && object->isKindOf (UWindow::classID ()))
		{
			auto* window = static_cast<UWindow*> (object);
			if (minimizeValue)
				minimizeValue->setIntValue (window->isMinimized () ? 1 : 0);
			if (maximizeValue)
				maximizeValue->setIntValue (window->isMaximized () ? 1 : 0);
		}
		return 0;
	}
	if (message->isMessage ("MsgWindowTitle"))
	{
		UWindow* window = getWindow ();
		if (window && titleValue)
			titleValue->setString (window->getName ().text16 ());
		return 1;
	}
	return 0;
}

void UWindowController::objectChanged (CmObject* changedObject, int32 /*message*/)
{
	if (!changedObject)
		return;
	UWindow* window = getWindow ();
	if (!window)
		return;
	uint32 style = window->getStyle ();
	if (changedObject == minimizeValue)
	{
		// Without the matching box style the request is refused, and the value goes back to 0 so
		// that bound controls do not show a state the window never took.
		if (style & UWindow::kMinimizeBox)
			window->setMinimized (minimizeValue->getIntValue () != 0);
		else
			minimizeValue->setIntValue (0);
	}
	else if (changedObject == maximizeValue)
	{
		if (style & UWindow::kMaximizeBox)
			window->setMaximized (maximizeValue->getIntValue () != 0);
		else
			maximizeValue->setIntValue (0);
	}
	else if (changedObject == closeValue)
	{
		// Zero is ignored, so setting the value back to 0 does not close the window.
		if (closeValue->getIntValue () != 0)
			window->close ();
	}
	else if (changedObject == static_cast<CmObject*> (opacityValue))
	{
		// The window takes the normalized form, not the integer from the 0 to 100 range.
		if (style & UWindow::kOpacityAdjustable)
			window->setOpacity (static_cast<IValue*> (opacityValue)->getNormalized ());
	}
}
