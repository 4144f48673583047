#pragma once
// IController: the object that receives a window's or view's notifications as
// named messages. Its further operations come with the controllers.

#include "base/fobject.h"

class CmObject;
class FMessage;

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

	static const FUID iid;
};
