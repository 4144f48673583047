#include "gui/app/uplugtarget.h"

#include "base/fmessage.h"
#include "gui/app/uvalue.h"

#include <new>

UPlugTarget::UPlugTarget (FUnknown* listener) : listener (listener) {}

void UPlugTarget::objectChanged (CmObject* changedObject, int32 /*message*/)
{
	if (!listener || !changedObject || !changedObject->isKindOf (UValue::classID ()))
		return;
	UValue* value = static_cast<UValue*> (changedObject);
	static_cast<IValueListener*> (listener)->valueEdited (static_cast<IValue*> (value), value->getTag ());
}

int32 UPlugTarget::handleMessage (FMessage* message)
{
	if (!message)
		return 0;
	bool begin = message->isMessage ("BeginEdit");
	if (!begin && !message->isMessage ("EndEdit"))
		return 0;
	CmObject* object = message->getObject ("Value");
	if (!object || !object->isKindOf (UValue::classID ()) || !listener)
		return 1;
	IValue* value = static_cast<UValue*> (object);
	IValueEditListener* editListener = nullptr;
	if (listener->queryInterface (IValueEditListener::iid, reinterpret_cast<void**> (&editListener)) != kResultOk
	    || !editListener)
		return 1;
	if (begin)
		editListener->beginEdit (value);
	else
		editListener->endEdit (value);
	editListener->release ();
	return 1;
}

CmObject* UPlugTarget::clone ()
{
	return new (std::nothrow) UPlugTarget (listener);
}

UPlugTarget* UPlugTarget::castToPlugTarget (FUnknown* object)
{
	CmObject* cm = castToCmObject (object);
	return cm && cm->isKindOf (UPlugTarget::classID ()) ? static_cast<UPlugTarget*> (cm) : nullptr;
}
