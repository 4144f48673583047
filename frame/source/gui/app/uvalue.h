#pragma once
// UValue: the observable value object that controls, containers and dialogs
// bind to, with its integer and floating-point kinds. IValue is the interface
// through which code that does not know the classes reaches a value.

#include "collect/cmobject.h"

class IString;
class IValueFormatter;
class String;
class UValue;

// A value seen from outside the value classes. Shares the object's reference
// count; answered by queryInterface under any of its three identifiers. The
// slot order is fixed: components call these operations by position.
class IValue: public FUnknown
{
public:
	// The display text cut to 127 characters and terminated at index 127.
	virtual void getText128 (char16 buffer[128]) = 0;
	// The value turns the text into its own kind of value; a formatter that
	// takes the text answers for it.
	virtual tresult setText (const char16* text) = 0;
	virtual int32 getInt () = 0;
	virtual void setIntAndEdit (int32 value) = 0;
	virtual int32 getMin () = 0;
	virtual int32 getMax () = 0;
	// Attaches an outside listener (an IValueListener) through a plug target
	// that the value owns; null detaches the owner.
	virtual void setEditListener (FUnknown* listener, int32 tag) = 0;
	// 0 plain, 1 integer, 2 float, 3 text.
	virtual int32 getValueType () = 0;
	virtual int32 getTag () = 0;
	virtual void enableNotification (bool on) = 0;
	virtual void setEnabled (bool on) = 0;
	virtual bool isEnabled () = 0;
	// true: beginEdit; false: endEdit (true).
	virtual void edit (bool begin) = 0;
	virtual bool isEditing () = 0;
	// With a buffer and a size: the display text, at most *size - 1 units and a
	// terminator. Without a buffer: *size becomes the length + 1. A buffer
	// without a size receives nothing: its room is unknown.
	virtual void getTextBuffer (char16* buffer, int32* size) = 0;
	// setText, with the owner detached meanwhile when notifyOwner is false;
	// nothing for null.
	virtual tresult setTextEx (const char16* text, bool notifyOwner) = 0;
	virtual void setInt (int32 value, bool edit) = 0;
	virtual void setMin (int32 value) = 0;
	virtual void setMax (int32 value) = 0;
	virtual float getFloat () = 0;
	virtual float getMinFloat () = 0;
	virtual float getMaxFloat () = 0;
	virtual void setFloat (float value, bool edit) = 0;
	virtual void setMinFloat (float value) = 0;
	virtual void setMaxFloat (float value) = 0;
	// The position in the range from 0 to 1; 0 for an empty range.
	virtual float getNormalized () = 0;
	virtual void setNormalizedEx (float value, bool edit) = 0;
	// Borrowed.
	virtual FUnknown* getOwner () = 0;
	// False without a default.
	virtual bool resetToDefault () = 0;
	virtual void setDefaultFloat (float value) = 0;
	virtual bool getDefaultFloat (float& value) = 0;
	// 1, 2, 4, 8 and 16 name single options; any other mask is false.
	virtual bool hasOption (int32 mask) = 0;
	virtual void setOption (int32 mask, bool on) = 0;

	// The identifiers under which values answer this interface.
	static const FUID iid;
	static const FUID iid2;
	static const FUID iid3;
};

// Turns a value into text and back, for values that show something other
// than their own text. Implemented outside the value classes.
class IValueFormatter: public FUnknown
{
public:
	// 0 when it wrote the text.
	virtual tresult getText (IValue* value, IString* text) = 0;
	// 0 when it took the text and set the value itself.
	virtual tresult setText (IValue* value, const char16* text) = 0;
};

// The formatter slot of a value.
class IValueFormatting: public FUnknown
{
public:
	// The value keeps its own reference; a change is announced.
	virtual void setFormatter (IValueFormatter* formatter) = 0;
	// Borrowed; null when none is set.
	virtual IValueFormatter* getFormatter () = 0;

	static const FUID iid;
};

// The bracket of an edit, offered by edit listeners that want it.
class IValueEditListener: public FUnknown
{
public:
	virtual void beginEdit (IValue* value) = 0;
	virtual void endEdit (IValue* value) = 0;

	static const FUID iid;
};

// The process-wide observer of user edits; it sees every edited value whose
// option 0x200000 is clear. Not owned by the values.
class UValueEditObserver
{
public:
	virtual void valueEdited (UValue* value) = 0;

protected:
	~UValueEditObserver () = default;
};

// A plain value is on or off. Identity object, reference counted, owned by its
// creator; belongs to the GUI thread. Changes go to the dependents registered
// with the update handler: deferred until the handler flushes unless
// immediate notification is on. Edits (user actions) go separately to the
// edit observer, the recorder's edit sink and the owner.
class UValue: public CmObject, public IValue, public IValueFormatting
{
public:
	DECLARE_CMCLASS (UValue, CmObject)

	// Option bits.
	enum Options : uint32
	{
		kKindMask = 0xF,
		kQuiet = 0x10,
		kOwnerHeld = 0x20,
		kOn = 0x100,
		kEnabled = 0x200,
		kEditing = 0x400,
		kNotificationOff = 0x800,
		kImmediateNotification = 0x1000,
		kEditBracketed = 0x2000,
		kOption2 = 0x4000,
		kDiscrete = 0x8000,
		kEditMessages = 0x10000,
		kOption4 = 0x20000,
		kUserFlag = 0x40000,
		kAlwaysEditOnEnd = 0x80000,
		kOption8 = 0x100000,
		kNoEditObserver = 0x200000,
		kWrapping = 0x400000,
		kClosingEdit = 0x800000,
		kCentered = 0x1000000,
		kSignalFlag = 0x2000000
	};

	// Change messages.
	enum Messages : int32
	{
		kChanged = 1,
		kDestroyed = 2,
		kEditingChanged = 4,
		kSignalChanged = 5
	};

	UValue ();
	// Copies options, tag, owner and formatter; the owner gains a reference
	// only when the copied options hold one. The count starts at 1.
	UValue (const UValue& other);
	// Releases formatter and held owner, tells the dependents at once that the
	// value goes, then drops what is still queued for it.
	~UValue () override;

	// FUnknown: IValue, IValueFormatting, then what FObject answers.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// Nothing while change messages are off; at once with immediate
	// notification; otherwise queued with the update handler.
	void notifyChange (int32 message) override;

	// One int32 through getIntValue / setIntValue.
	bool readFromStream (CmObjectArchive& archive) override;
	bool writeToStream (CmObjectArchive& archive) override;
	// "Value", "Min", "Max"; restored as Min, Max, Value.
	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;
	// A new value of the same class; the caller owns it.
	CmObject* clone () override;

	// The caller hands over the reference that holdReference keeps.
	virtual void setOwner (FUnknown* owner, int32 tag, bool holdReference);
	virtual void setTag (int32 tag);
	// A plain value is on for any non-zero number.
	virtual void setIntValue (int32 value);
	virtual int32 getIntValue ();
	virtual int32 getMinValue ();
	virtual void setMinValue (int32 value);
	virtual int32 getMaxValue ();
	virtual void setMaxValue (int32 value);
	// Clamped into the range, or wrapped with the wrapping option.
	virtual int32 constrainValue (int32 value);
	virtual void setNormalized (float value);
	void enableNotification (bool on) override;
	virtual void setImmediateNotification (bool on);
	virtual void decrement ();
	virtual void increment ();
	virtual void takeValueFrom (UValue* other);
	virtual bool getDefaultValue (int32& value);
	virtual bool setDefaultValue (int32 value);
	// Tells the edit observer, the edit sink and the owner.
	virtual void performEdit ();
	virtual void beginEdit ();
	virtual void endEdit (bool flag);
	virtual bool isEditBracketed ();
	virtual void setEditBracketed (bool on);
	virtual bool isSignalFlag ();
	virtual void setSignalFlag (bool on);
	virtual bool isDiscrete ();
	virtual void setDiscrete (bool on);
	virtual bool isUserFlag ();
	virtual void setUserFlag (bool on);
	virtual bool isCentered ();
	virtual void setCentered (bool on);
	bool isEditing () override;
	virtual void setEditing (bool on);
	virtual bool isWrapping ();
	// A plain value cannot wrap.
	virtual void setWrapping (bool on);
	// What the value would show there, without changing it or telling anyone.
	virtual void getTextForNormalized (float value, String& text);
	virtual void getTextForInt (int32 value, String& text);
	virtual void toString (String& text);
	virtual void toDisplayString (String& text, int32 unused);
	// Replaces the low four option bits; answers the bits that changed.
	virtual uint32 setKind (int32 kind);
	virtual int32 getKind ();

	// IValue
	void getText128 (char16 buffer[128]) override;
	tresult setText (const char16* text) override;
	int32 getInt () override;
	void setIntAndEdit (int32 value) override;
	int32 getMin () override;
	int32 getMax () override;
	void setEditListener (FUnknown* listener, int32 tag) override;
	int32 getValueType () override;
	int32 getTag () override { return tag; }
	void setEnabled (bool on) override;
	bool isEnabled () override;
	void edit (bool begin) override;
	void getTextBuffer (char16* buffer, int32* size) override;
	tresult setTextEx (const char16* text, bool notifyOwner) override;
	void setInt (int32 value, bool edit) override;
	void setMin (int32 value) override;
	void setMax (int32 value) override;
	float getFloat () override;
	float getMinFloat () override;
	float getMaxFloat () override;
	void setFloat (float value, bool edit) override;
	void setMinFloat (float value) override;
	void setMaxFloat (float value) override;
	float getNormalized () override;
	void setNormalizedEx (float value, bool edit) override;
	FUnknown* getOwner () override { return owner; }
	bool resetToDefault () override;
	void setDefaultFloat (float value) override;
	bool getDefaultFloat (float& value) override;
	bool hasOption (int32 mask) override;
	void setOption (int32 mask, bool on) override;

	// IValueFormatting
	void setFormatter (IValueFormatter* formatter) override;
	IValueFormatter* getFormatter () override { return formatter; }

	// Clears the quiet bit and registers the dependent with the update handler.
	tresult addDependent (IDependent* dependent);
	// The first two steps of performEdit: observer and edit sink only.
	void reportEditToGlobals ();
	// The default as a position from 0 to 1; false without a default or range.
	bool getDefaultNormalized (float& value);
	uint32 getOptions () const { return options; }
	bool hasOptionBits (uint32 mask) const { return (options & mask) == mask; }
	// For the bits without an operation of their own (0x800, 0x4000, 0x10000,
	// 0x20000, 0x80000, 0x100000, 0x200000, 0x800000).
	void setOptionBits (uint32 mask, bool on) { changeOptions (mask, on); }

	// The interface with a new reference; null for null.
	static IValue* toValueInterface (UValue* value);

	static void setEditObserver (UValueEditObserver* observer);
	static UValueEditObserver* getEditObserver ();

protected:
	// Sets or clears bits and answers whether the word changed.
	bool changeOptions (uint32 mask, bool state);
	// The formatter's text; false when there is none or it declines.
	bool formatterText (String& text);
	// The formatter's answer to the text; false when it did not take it.
	bool formatterTakes (const char16* text, tresult& result);
	// Operations that keep working on a counted pointer to this value.
	CmObject* self () { return static_cast<CmObject*> (this); }

	uint32 options;
	int32 tag;
	FUnknown* owner;
	IValueFormatter* formatter;
};

// An integer held inside [min, max].
class UIntValue: public UValue
{
public:
	DECLARE_CMCLASS (UIntValue, UValue)

	// The value starts at min.
	UIntValue (int32 min, int32 max);
	UIntValue (const UIntValue& other);
	CmObject* clone () override;

	void setIntValue (int32 value) override;
	int32 getIntValue () override { return value; }
	int32 getMinValue () override { return min; }
	int32 getMaxValue () override { return max; }
	// Max follows a min above it; the value is raised to a new min.
	void setMinValue (int32 value) override;
	// Min stays; the value is lowered to a new max.
	void setMaxValue (int32 value) override;
	void setNormalized (float value) override;
	void decrement () override;
	void increment () override;
	void setWrapping (bool on) override;
	void toString (String& text) override;

	int32 getValueType () override;
	float getNormalized () override;
	// A number, or an operation on the value: "5+", "2*", "3-", "4/".
	tresult setText (const char16* text) override;

protected:
	int32 value;
	int32 min;
	int32 max;
};

// An integer value with a default, so that resetToDefault works.
class UIntDefValue: public UIntValue
{
public:
	DECLARE_CMCLASS (UIntDefValue, UIntValue)

	// The value starts at min, not at the default.
	UIntDefValue (int32 min, int32 max, int32 defaultValue);
	UIntDefValue (const UIntDefValue& other);
	CmObject* clone () override;

	bool getDefaultValue (int32& value) override;
	// Stored without a message.
	bool setDefaultValue (int32 value) override;

protected:
	int32 defaultValue;
};

// The number of decimals a float value shows.
class IValuePrecision: public FUnknown
{
public:
	virtual void setPrecision (int32 precision) = 0;
	virtual int32 getPrecision () = 0;

	static const FUID iid;
};

// A floating-point value held inside [min, max], stepped by a step that
// follows its precision unless set.
class UFloatValue: public UValue, public IValuePrecision
{
public:
	DECLARE_CMCLASS (UFloatValue, UValue)

	// The value starts at min; step 0 (from the precision), precision 4.
	UFloatValue (float min, float max);
	UFloatValue (const UFloatValue& other);

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return UValue::addRef (); }
	uint32 release () override { return UValue::release (); }

	CmObject* clone () override;
	// A 32-bit float; reading reports an edit.
	bool readFromStream (CmObjectArchive& archive) override;
	bool writeToStream (CmObjectArchive& archive) override;
	// Only "Value", as a float.
	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;

	// Through the float setter; reads truncated toward zero.
	void setIntValue (int32 value) override;
	int32 getIntValue () override;
	int32 getMinValue () override;
	int32 getMaxValue () override;
	void setMinValue (int32 value) override;
	void setMaxValue (int32 value) override;
	void setNormalized (float value) override;
	void decrement () override;
	void increment () override;
	void takeValueFrom (UValue* other) override;
	bool getDefaultValue (int32& value) override;
	bool setDefaultValue (int32 value) override;
	void setWrapping (bool on) override;
	void toString (String& text) override;

	virtual float getFloatValue ();
	// Stores the value constrained into the range; a change is announced.
	virtual void setFloatValue (float value);
	// Raised to min, then lowered to max (max wins when min exceeds it), or
	// wrapped with the wrapping option.
	virtual float constrainFloat (float value);
	virtual void setFloatAndEdit (float value);
	virtual bool getDefaultFloatValue (float& value);
	virtual bool setDefaultFloatValue (float value);

	// IValue
	int32 getValueType () override;
	float getFloat () override { return value; }
	float getMinFloat () override { return min; }
	float getMaxFloat () override { return max; }
	void setFloat (float value, bool edit) override;
	void setMinFloat (float value) override;
	void setMaxFloat (float value) override;
	float getNormalized () override;
	bool resetToDefault () override;
	void setDefaultFloat (float value) override;
	bool getDefaultFloat (float& value) override;
	tresult setText (const char16* text) override;

	// IValuePrecision: stored without a message.
	void setPrecision (int32 newPrecision) override { precision = newPrecision; }
	int32 getPrecision () override { return precision; }

	void setStep (float newStep) { step = newStep; }
	// The step set, else 10 to the power -precision (1.0 for precision 0 or less).
	float getStep ();

protected:
	float value;
	float min;
	float max;
	float step;
	int32 precision;
};

// A float value with a default.
class UFloatDefValue: public UFloatValue
{
public:
	DECLARE_CMCLASS (UFloatDefValue, UFloatValue)

	// The value starts at min.
	UFloatDefValue (float min, float max, float defaultValue);
	UFloatDefValue (const UFloatDefValue& other);
	CmObject* clone () override;

	bool getDefaultFloatValue (float& value) override;
	// Stored without a message.
	bool setDefaultFloatValue (float value) override;

protected:
	float defaultValue;
};
