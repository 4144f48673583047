/*
 * Queries an object once for IObjectData and gives that reference back once, however often release
 * is called.
 */
#include "base/finterfaceholder.h"

#include "base/fclassregistry.h"

FInterfaceHolder::FInterfaceHolder (FUnknown* object) : data (nullptr)
{
	if (!object)
		return;
	if (object->queryInterface (IObjectData::iid, reinterpret_cast<void**> (&data)) != kResultOk)
		data = nullptr;
}

void FInterfaceHolder::release ()
{
	if (data)
		data->release ();
	data = nullptr;
}
