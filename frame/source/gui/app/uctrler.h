#pragma once
// UController, the application controller: the object that joins the platform
// shell to the GUI framework and runs the GUI thread's idle pass.

#include "collect/cmobject.h"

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

private:
	bool inIdle;
	bool idleSuspended;
};

// The process-wide controller; null while there is none.
extern UController* gController;
