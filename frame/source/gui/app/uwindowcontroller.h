#pragma once
// UWindowController: exposes a window's minimized, maximized and closing
// state, its title and its opacity as values that controls can bind to.

#include "gui/app/fcontroller.h"

class UIntValue;
class UStringValue;
class UWindow;

// Embedded in the controller that owns a window; finds that window through
// the desktop by the owner's controller interface. Owns its five values
// (shared with its copies); the owner controller is not counted. GUI thread.
class UWindowController: public FController
{
public:
	DECLARE_FCLASS (UWindowController, FController)

	UWindowController ();
	// Shares the values, each with a reference of its own.
	UWindowController (const UWindowController& other);
	~UWindowController () override;

	// An edit of one of the values acts on the window; nothing without one.
	void objectChanged (CmObject* changedObject, int32 message) override;
	CmObject* clone () override;

	// The window of the owner controller; null without an owner or window.
	virtual UWindow* getWindow ();

	// IController: the window's state and title messages; see the source.
	int32 notify (FMessage* message) override;
	// "window.minimize", "window.maximize", "window.close", "window.title"
	// and "window.opacity", exactly; borrowed.
	UValue* getValue (const char8* name) override;

	void setOwnerController (IController* controller) { ownerController = controller; }
	IController* getOwnerController () const { return ownerController; }

private:
	UValue* minimizeValue;
	UValue* maximizeValue;
	UValue* closeValue;
	UStringValue* titleValue;
	UIntValue* opacityValue;
	IController* ownerController;
};
