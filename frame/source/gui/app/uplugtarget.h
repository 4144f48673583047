#pragma once
// UPlugTarget: the owner a value gets when outside code attaches an edit
// listener through IValue::setEditListener. It turns the value's owner calls
// into calls on the listener's interfaces.

#include "base/fmessenger.h"
#include "collect/cmobject.h"

class IValue;

// ---- Plug target interface ----
// What outside code asks of a plug target.
class IPlugTarget: public FUnknown
{
public:
	// Sends "IsPlugTarget" to the object's message handler (the object itself
	// when it is a framework object); true when it answers non-zero.
	virtual bool isPlugTarget (FUnknown* object) = 0;

	static const FUID iid;
};
// ---- End of Plug target interface ----

// The listener an outside client attaches to a value: every edit arrives at
// valueEdited with the value's tag.
class IValueListener: public IMessageHandler
{
public:
	virtual void valueEdited (IValue* value, int32 tag) = 0;
};

// Owned by the one value that holds it (the value keeps the only reference).
// The listener is not counted: the client keeps it alive while attached.
class UPlugTarget: public CmObject, public IPlugTarget
{
public:
	DECLARE_FCLASS (UPlugTarget, CmObject)

	explicit UPlugTarget (FUnknown* listener);

	// An edit of a value reaches the listener's valueEdited; other objects
	// are ignored.
	void objectChanged (CmObject* changedObject, int32 message) override;
	// "BeginEdit" and "EndEdit" with a value in "Value" reach the listener's
	// IValueEditListener when it has one; handled (1) even when nothing could
	// be called. Other messages: 0.
	int32 handleMessage (FMessage* message) override;
	// A new target on the same listener.
	CmObject* clone () override;

	FUnknown* getListener () const { return listener; }

	// The object when it is a plug target, else null; no reference added.
	static UPlugTarget* castToPlugTarget (FUnknown* object);

	// ---- Plug target interface ----
	// IPlugTarget, then what FObject answers.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return CmObject::addRef (); }
	uint32 release () override { return CmObject::release (); }
	bool isPlugTarget (FUnknown* object) override;
	// ---- End of Plug target interface ----

private:
	FUnknown* listener;
};
