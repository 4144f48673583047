/*
 * Forwards what a value tells its owner to a listener supplied from outside. Changes arrive
 * through objectChanged and go to valueEdited, while the begin and end of an edit arrive as
 * messages and go to an interface the listener may or may not offer. The listener is held without
 * a reference, so it must outlive its use here. isPlugTarget works the other way round and
 * questions some other object by message.
 */
#include "gui/app/uplugtarget.h"

#include "base/fmessage.h"
#include "gui/app/uvalue.h"

#include <new>

// 852108475D6D1742928DE11DB0418A03 in stored byte order.
constinit const FUID IPlugTarget::iid (0x47082185, 0x6D5D4217, 0x928DE11D, 0xB0418A03);

UPlugTarget::UPlugTarget (FUnknown* listener) : listener (listener) {}

void UPlugTarget::objectChanged (CmObject* changedObject, int32 /*message*/)
{
	if (!listener || !changedObject || !changedObject->isKindOf (UValue::classID ()))
		return;
	UValue* value = static_cast<UValue*> (changedObject);
	// The cast is not checked at run time: the listener given to the constructor must be an
	// IValueListener.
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
	// The query yields a reference of its own, which is released after the call.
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

tresult UPlugTarget::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IPlugTarget::iid == iid)
	{
		addRef ();
		*obj = static_cast<IPlugTarget*> (this);
		return kResultOk;
	}
	return CmObject::queryInterface (iid, obj);
}

bool UPlugTarget::isPlugTarget (FUnknown* object)
{
	if (!object)
		return false;
	FMessage* message = new (std::nothrow) FMessage ("IsPlugTarget");
	if (!message)
		return false;
	int32 answer = 0;
	// A framework object takes the message directly; others are reached through the message's
	// interface. An object that offers no handler leaves the answer at 0, which means no.
	if (CmObject* cm = castToCmObject (object))
		answer = cm->handleMessage (message);
	else
	{
		// Only an object that offers a message handler can be asked.
		IMessageHandler* handler = nullptr;
		if (object->queryInterface (IMessageHandler::iid, reinterpret_cast<void**> (&handler)) == kResultOk && handler)
		{
			answer = handler->handleMessage (message->getInterface ());
			handler->release ();
		}
	}
	message->release ();
	return answer != 0;
}
