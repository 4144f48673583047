#pragma once
// FController, the base of the framework's controllers (what a window, dialog
// or built view asks for values and sub-objects), and UValueContainer, the
// controller that owns a list of named values.

#include "collect/cmarray.h"
#include "collect/cmobject.h"
#include "gui/app/icontroller.h"

class FDefaults;
class FSortedAttributeTable;
class IValue;
class String;
class UValueProxy;

// Hands out a value's interface by name.
class IValueProvider: public FUnknown
{
public:
	// The value's IValue with a reference for the caller; null when none.
	virtual IValue* getValueInterface (const char8* name) = 0;

	static const FUID iid;
};

// Identity object, reference counted (count 1 at construction); belongs to
// the GUI thread. Keeps named objects (usually sub-controllers), each with a
// counted reference; messages given to notify go to handleMessage.
class FController: public CmObject, public IController, public IValueProvider
{
public:
	DECLARE_CMCLASS (FController, CmObject)

	FController ();
	// Copies the named objects (clones, except those marked not to be copied).
	FController (const FController& other);
	~FController () override;

	// FUnknown: IController, IValueProvider, then what FObject answers.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return CmObject::addRef (); }
	uint32 release () override { return CmObject::release (); }

	CmObject* clone () override;

	// IController
	int32 notify (FMessage* message) override;
	UValue* getValue (const char8* name) override;
	bool testCondition (const char8* name) override;
	// The named object when it is a framework object; borrowed.
	CmObject* getObject (const char8* name) override;
	// Always true.
	bool setObject (FUnknown* object, const char8* name) override;
	UView* createView (UIViewElement* element, UIDescription* description) override;
	UView* verifyView (UView* view, UIViewElement* element) override;
	void templateViewCreated (UView* view, UIViewElement* element) override;
	// The view builder's names for the same questions.
	bool checkCondition (const char8* name) override { return testCondition (name); }
	// The named object's controller interface; borrowed.
	IController* getController (const char8* name) override;

	// IValueProvider
	IValue* getValueInterface (const char8* name) override;

	// The named object as stored; borrowed; null when none.
	FUnknown* getNamedObject (const char8* name);
	int32 countObjects () const;
	// In name order; null out of range or for an entry without an object.
	FUnknown* getObjectAt (int32 index) const;
	const char8* getObjectNameAt (int32 index) const;

	IController* asController () { return static_cast<IController*> (this); }

	// Borrowed; null when no value has the tag (a plain controller has none).
	virtual UValue* findValue (int32 /*tag*/) { return nullptr; }
	// The on/off state of the value with the tag: on is an integer above 0.
	// Nothing without such a value; reading one that is missing gives false.
	void setValueInactive (int32 tag, bool state);
	bool isValueInactive (int32 tag);

private:
	FSortedAttributeTable* namedObjects;
};

// Owns its values (each with a name, possibly empty) in the order they were
// added. Lookups by name take the first value of that name and never find an
// empty name; lookups by tag take the first value with that tag. Missing
// names, tags and indexes give the stated defaults.
class UValueContainer: public FController
{
public:
	DECLARE_CMCLASS (UValueContainer, FController)

	UValueContainer ();
	// Clones every value (keeping its owner and tag) and every name.
	UValueContainer (const UValueContainer& other);
	~UValueContainer () override;

	CmObject* clone () override;
	// Borrowed; null when no value has the tag.
	UValue* findValue (int32 tag) override;

	// IController
	UValue* getValue (const char8* name) override;

	// Takes over the caller's reference; answers the value.
	UValue* add (UValue* value, const char8* name);
	// As add; a non-null owner becomes the value's owner (not counted) with
	// the tag, else only the tag is set.
	UValue* addValue (UValue* value, FUnknown* owner, int32 tag, const char8* name);
	void removeAll ();
	UValue* addPlainValue (FUnknown* owner, int32 tag, const char8* name);
	UValue* addStringValue (FUnknown* owner, int32 tag, const char8* name);
	UValue* addStringListValue (FUnknown* owner, int32 tag, const char8* name);
	UValue* addBitmapValue (FUnknown* owner, int32 tag, const char8* name);
	UValue* addProxyValue (FUnknown* owner, int32 tag, const char8* name);
	UValue* addAliasValue (FUnknown* owner, int32 tag, const char8* name);
	UValue* addIntValue (int32 min, int32 max, FUnknown* owner, int32 tag, const char8* name);
	UValue* addIntDefValue (int32 min, int32 max, int32 defaultValue, FUnknown* owner, int32 tag, const char8* name);
	UValue* addFloatValue (float min, float max, FUnknown* owner, int32 tag, const char8* name);
	UValue* addFloatDefValue (float min, float max, float defaultValue, FUnknown* owner, int32 tag,
	                          const char8* name);
	// An on/off value owned by the command (null when there is none), tag 0.
	UValue* addCommandValue (const char8* category, const char8* command, const char8* name);

	int32 countValues () const { return values.getCount (); }
	// Null out of range.
	UValue* getValueAt (int32 index) const;
	// -1 when the very value is not here.
	int32 indexOf (UValue* value) const;
	// Null out of range and for an empty name.
	const char8* getNameAt (int32 index) const;
	const char8* getNameOf (UValue* value) const;
	const char8* getNameOfTag (int32 tag) const;
	// The value of the tag when it is a proxy; borrowed.
	UValueProxy* getValueProxy (int32 tag);

	// By tag: nothing, or the default, when no value has the tag.
	int32 getIntValue (int32 tag);
	void setIntValue (int32 tag, int32 value);
	void setIntAndEdit (int32 tag, int32 value);
	void toggle (int32 tag);
	float getNormalized (int32 tag);
	void setNormalized (int32 tag, float value);
	void setEnabled (int32 tag, bool on);
	bool isEnabled (int32 tag);
	void toString (int32 tag, String& text);
	void setText (int32 tag, const char16* text);
	void setTextEx (int32 tag, const char16* text, bool notifyOwner);
	// -1.0 also for a value that is not a float value.
	float getFloat (int32 tag);
	void setFloat (int32 tag, float value);
	void setString (int32 tag, const char16* text);
	void setAllEnabled (bool on);

	// By name.
	int32 getIntValue (const char8* name);
	void setIntValue (const char8* name, int32 value);
	void setIntAndEdit (const char8* name, int32 value);
	void toggle (const char8* name);
	void setEnabled (const char8* name, bool on);
	bool isEnabled (const char8* name);
	void toString (const char8* name, String& text);
	void setText (const char8* name, const char16* text);
	// 0.0 also for a value that is not a float value.
	float getFloat (const char8* name);
	void setFloat (const char8* name, float value);
	void setString (const char8* name, const char16* text);

	// Settings: a null key means the value's name. False when the key is
	// empty, no value has the name or the group has no entry for the key.
	bool loadValue (const char8* name, FDefaults& group, const char8* key = nullptr);
	bool storeValue (const char8* name, FDefaults& group, const char8* key = nullptr);
	bool loadAll (FDefaults& group);
	bool storeAll (FDefaults& group);
	// The group of the process-wide settings pool, made when missing.
	bool loadAllFrom (const char8* groupName);
	bool storeAllTo (const char8* groupName);
	// Every value under its name: text, double or 64-bit integer.
	bool storeAttributes (FAttributes& list);
	using CmObject::storeAttributes;

private:
	CmArray values;
	CmArray names;
};
