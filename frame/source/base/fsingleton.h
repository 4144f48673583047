#pragma once
// The instance pattern of process-wide services: created on first use, released
// at process exit in registration order, never created once shutdown began.

#include "base/fobject.h"

// Answers the object kept in variable. When the variable is null, create is set
// and shutdown has not begun, it first creates a T (count 1), stores it and
// registers the variable, whose reference FObject::releaseSingletons gives back.
// Null when nothing was created. The variable is an FObject pointer so that its
// address can be registered as it is. One thread at a time.
//
//     UpdateHandler* UpdateHandler::instance (bool create)
//     {
//         static FObject* theInstance = nullptr;
//         return getSingletonInstance<UpdateHandler> (theInstance, create);
//     }
template <class T>
T* getSingletonInstance (FObject*& variable, bool create)
{
	if (!variable && create && !FObject::isShuttingDown ())
	{
		variable = new T;
		FObject::addSingleton (&variable);
	}
	return static_cast<T*> (variable);
}
