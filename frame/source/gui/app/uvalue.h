#pragma once
// UValue: the observable value object that controls and containers bind to, and
// UFloatValue, its floating-point kind. IValue is the interface through which
// code that does not know the classes reaches a value.

#include "collect/cmobject.h"

// A value seen from outside the value classes. Shares the object's reference
// count; answered by queryInterface under any of its identifiers.
class IValue: public FUnknown
{
public:
	// The value turns the text into its own kind of value. 0 when taken.
	virtual tresult setText (const char16* text) = 0;

	// The identifiers under which values answer this interface.
	static const FUID iid;
	static const FUID iid2;
	static const FUID iid3;
};

// A plain value is on or off. Identity object, reference counted, owned by its
// creator; belongs to the GUI thread. Changes go to the dependents registered
// with the update handler: deferred until the handler flushes unless
// immediate notification is on.
class UValue: public CmObject, public IValue
{
public:
	DECLARE_CMCLASS (UValue, CmObject)

	// Option bits.
	enum Options : uint32
	{
		kKindMask = 0xF,
		kQuiet = 0x10,
		kOn = 0x100,
		kEnabled = 0x200,
		kNotificationOff = 0x800,
		kImmediateNotification = 0x1000
	};

	// Change messages.
	enum Messages : int32
	{
		kChanged = 1,
		kDestroyed = 2
	};

	UValue ();
	// Copies the options; the count starts at 1.
	UValue (const UValue& other);
	// Tells the dependents at once that the value goes and drops what is still
	// queued for it.
	~UValue () override;

	// FUnknown: IValue, then what FObject answers.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// Nothing while change messages are off; at once with immediate
	// notification; otherwise queued with the update handler.
	void notifyChange (int32 message) override;

	// A new value of the same class; the caller owns it.
	CmObject* clone () override;

	// A plain value is on for any non-zero number.
	virtual void setIntValue (int32 value);
	virtual int32 getIntValue ();

	// IValue. A plain value is on for "On" (case-sensitive), off for any other
	// text; a null text is off.
	tresult setText (const char16* text) override;

	// 1 on/off, 2 numeric, 3 list; the low four option bits.
	virtual int32 getKind ();

protected:
	// Sets or clears bits and answers whether the word changed.
	bool changeOptions (uint32 mask, bool state);

	uint32 options;
};

// A floating-point value held inside [min, max].
class UFloatValue: public UValue
{
public:
	DECLARE_CMCLASS (UFloatValue, UValue)

	// The value starts at min.
	UFloatValue (float min, float max);
	UFloatValue (const UFloatValue& other);

	CmObject* clone () override;

	// Through the float setter; reads truncated toward zero.
	void setIntValue (int32 value) override;
	int32 getIntValue () override;

	virtual float getFloatValue ();
	// Stores the value clamped into the range; a change is announced.
	virtual void setFloatValue (float value);
	// Raised to min, then lowered to max: max wins when min exceeds it.
	virtual float constrainFloat (float value);

	float getMinFloat () const { return min; }
	float getMaxFloat () const { return max; }

protected:
	float value;
	float min;
	float max;
};
