#pragma once
// UController, the application controller: the object that joins the platform
// shell to the GUI framework and runs the GUI thread's idle pass.

#include "base/fgeometry.h"
#include "collect/cmobject.h"

struct UKeyCode;

// One per process, made on the GUI thread and reached through gController.
// Its life is ruled by its owner alone: adding and releasing references count
// nothing. GUI thread only.
class UController: public CmObject
{
public:
	DECLARE_FCLASS (UController, CmObject)

	// Becomes the process-wide controller.
	UController ();
	~UController () override;

	uint32 addRef () override { return 1; }
	uint32 release () override { return 1; }

	// One idle pass; the frame window's 10 ms timer calls it without pacing.
	// A paced pass whose next tick is more than 5 ms away first sleeps 5 ms.
	// Delivers the deferred changes and the posted messages. False, doing
	// nothing, while idle processing is suspended.
	bool onIdle (bool pace);
	// Unless idle processing is suspended: the deferred changes, the posted
	// messages, then the deferred changes that their handlers made.
	void deliverPending ();
	// Switches idle processing off (true) or on; answers the previous value.
	bool suspendIdle (bool suspend);

	// Key routing; true when the key was handled. Nothing handles keys yet.
	virtual bool dispatchKeyDown (const UKeyCode& key);
	virtual bool dispatchKeyUp (const UKeyCode& key);
	// The modifier state (1 Shift, 2 Alt, 4 Control), refreshed by the platform.
	void setModifiers (uint32 bits) { modifiers = bits; }
	uint32 getModifiers () const { return modifiers; }

	// Asks to quit (at the end of a session when ending); true when quitting may go on.
	virtual bool quit (bool endingSession);
	bool isQuitting () const { return quitting; }

	bool isApplicationActive () const { return applicationActive; }
	void setApplicationActive (bool active) { applicationActive = active; }
	bool isInMenu () const { return inMenu; }
	void setInMenu (bool state) { inMenu = state; }
	bool isMouseTracking () const { return mouseTracking; }
	void setMouseTracking (bool state) { mouseTracking = state; }
	// The last mouse event's screen position and buttons (1 left).
	const Point& getMousePosition () const { return mousePosition; }
	uint32 getMouseButtons () const { return mouseButtons; }
	void setMousePosition (const Point& where, uint32 buttons)
	{
		mousePosition = where;
		mouseButtons = buttons;
	}

private:
	bool inIdle;
	bool idleSuspended;
	bool quitting = false;
	bool applicationActive = true;
	bool inMenu = false;
	bool mouseTracking = false;
	uint32 modifiers = 0;
	Point mousePosition {};
	uint32 mouseButtons = 0;
};

// The process-wide controller; null while there is none.
extern UController* gController;
