#pragma once
// IController: the object that receives a window's or view's notifications as
// named messages. Its further operations come with the controllers.

#include "base/fobject.h"

class FMessage;

class IController: public FUnknown
{
public:
	// 1 when the message was handled.
	virtual int32 notify (FMessage* message) = 0;

	static const FUID iid;
};
