#pragma once
// UPluginValue: makes a value that a plug-in hands out look like an ordinary
// UValue, so that the host's controls bind to it.

#include "base/fstring.h"
#include "gui/app/uvalue.h"
#include "gui/uplugininterfaces.h"

class IPlugValueBasic;

// Counts no references (addRef and release answer 1): it lives exactly as
// long as the value list of the controller that made it. Holds one reference
// to the plug-in's value. GUI thread only.
class UPluginValue: public UValue
{
public:
	DECLARE_CMCLASS (UPluginValue, UValue)

	// Registers for the plug-in's change reports: through its IChangeNotifier,
	// else as a dependent with the update handler.
	UPluginValue (FUnknown* plugValue, const char8* name);
	// Copies the base, name and plug-in value; the copy does not listen.
	UPluginValue (const UPluginValue& other);
	~UPluginValue () override;
	UPluginValue& operator= (const UPluginValue&) = delete;

	// FUnknown: IValueListener gives the listener part, then what UValue answers.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return 1; }
	uint32 release () override { return 1; }
	// A change of the plug-in value: the value's own change notification.
	void update (FUnknown* changedObject, int32 message) override;
	CmObject* clone () override;

	// Forwarded to the plug-in value.
	void setIntValue (int32 value) override;
	int32 getIntValue () override;
	int32 getMinValue () override;
	void setMinValue (int32 value) override;
	int32 getMaxValue () override;
	void setMaxValue (int32 value) override;
	void setNormalized (float value) override;
	void enableNotification (bool on) override;
	void beginEdit () override;
	bool isEditing () override;
	void setEditing (bool on) override;
	void toString (String& text) override;
	// The end of an edit that beginEdit started.
	virtual void endEditing ();

	// IValue operations the value answers through the plug-in.
	tresult setText (const char16* text) override;
	void setIntAndEdit (int32 value) override;
	float getNormalized () override;

	const String& getName () const { return name; }
	FUnknown* getPlugValue () const { return plugValue; }
	PlugIn::IValueListener* asListener () { return &listener; }

private:
	class Listener final: public PlugIn::IValueListener
	{
	public:
		explicit Listener (UPluginValue& owner) : owner (owner) {}
		tresult queryInterface (const uint8* iid, void** obj) override { return owner.queryInterface (iid, obj); }
		uint32 addRef () override { return 1; }
		uint32 release () override { return 1; }
		tresult findValue (const char8* name, FUnknown** out) override;
		tresult update (FUnknown* changed, int32 message) override;

	private:
		UPluginValue& owner;
	};

	// The first slots of the value interface, for a value that answers no more
	// of it; one that does is called through plugAccess, its own type.
	IPlugValueBasic* basic () const { return reinterpret_cast<IPlugValueBasic*> (plugValue); }

	Listener listener {*this};
	String name;
	FUnknown* plugValue;
	IValue* plugAccess = nullptr;  // the full interface of plugValue, not counted
	bool listening = false;
};
