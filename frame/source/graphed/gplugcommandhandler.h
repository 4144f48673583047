#pragma once
// GPlugCommandHandler: puts a separately built component's command target
// into the command manager's handler list, answering "Interpret",
// "CanInterpret" and "EditorCanInterpret" by calling the component.

#include "collect/cmobject.h"

class ICommandTarget;

// Reference counted, GUI thread only. Holds one reference to the target, so
// the component's target lives as long as the handler.
class GPlugCommandHandler: public CmObject
{
public:
	DECLARE_CMCLASS (GPlugCommandHandler, CmObject)

	// target may be null; it gains a reference.
	explicit GPlugCommandHandler (ICommandTarget* target);
	GPlugCommandHandler (const GPlugCommandHandler& other);
	~GPlugCommandHandler () override;
	GPlugCommandHandler& operator= (const GPlugCommandHandler&) = delete;

	// 1 done (or claimed), -1 refused, 0 not the component's.
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;

	ICommandTarget* getTarget () const { return target; }

private:
	ICommandTarget* target;
};
