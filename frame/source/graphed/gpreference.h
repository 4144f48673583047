#pragma once
// GPreference and its kinds: one entry of the preference tree. A value or path
// preference keeps three copies of its state: the live one the application
// uses, the default taken at construction and, while the editor shows its
// page, an edit copy that reaches the live state only when applied.

#include "base/fstring.h"
#include "collect/cmobject.h"

class FDefaults;
class FNPath;
class String;
class URect;
class UPathSelectorView;
class UValue;
class UView;

// The application's accessor of a value preference: mode 0 asks it to write
// its state into the value, mode 1 tells it to take the value over.
using GPreferenceCallback = void (*) (UValue* value, int32 mode);

// A page of its own; subclasses build their view and keep their own state.
// Owned by the preference manager once added. GUI thread.
class GPreference: public CmObject
{
public:
	DECLARE_CMCLASS (GPreference, CmObject)

	GPreference ();
	explicit GPreference (const char16* name);
	GPreference (const GPreference& other);

	CmObject* clone () override;

	virtual void setName (const char16* text);
	virtual const FString& getName () const { return name; }
	virtual void resetToDefault () {}
	virtual void apply () {}
	virtual UView* createView (const URect& size);
	virtual void closeView () {}
	virtual bool isValue () const { return false; }
	virtual void setTitle (const char8* text);
	virtual const FString& getTitle () const { return title; }
	virtual void setLocation (const char8* folder, const char8* key);
	// The folder text directly followed by the key; false for an empty key.
	virtual bool getLocationPath (String& path) const;
	virtual void setLocationName (const char8* key);
	virtual void storeToSettings () {}
	virtual void restoreFromSettings () {}
	// "Preference/", the folder and "/" when there is one, then the key;
	// false for an empty key.
	virtual bool getStoragePath (String& path) const;

	const FString& getFolder () const { return folder; }
	const FString& getKey () const { return key; }
	bool isShown () const { return shown; }
	void setShown (bool state) { shown = state; }

	GPreference& operator= (const GPreference&) = delete;

	// The width unit of the value fields and sliders: 80, 120 in a
	// double-byte user interface.
	static int32 preferenceTitleWidth;

protected:
	FString name;
	FString title;
	FString folder;
	FString key;
	bool shown;
};

// A preference over one value object, shown as a control of its kind.
class GPreferenceValue: public GPreference
{
public:
	DECLARE_CMCLASS (GPreferenceValue, GPreference)

	enum Kind : int32
	{
		kCheckBox = 0,
		kText = 1,
		kChoice = 2,
		kNumber = 3,
		kSlider = 4,
		kFramedSlider = 5,
		kButton = 6,
		kPassword = 7
	};

	// Owner tags of the default and the edit copy.
	static constexpr int32 kDefaultTag = 10000;
	static constexpr int32 kEditTag = 20000;

	GPreferenceValue ();
	// Takes over the caller's reference to value; null makes one by kind.
	GPreferenceValue (int32 kind, const char16* name, UValue* value);
	// The live value gets this preference as owner with the tag and starts
	// from the application's state (callback mode 0).
	GPreferenceValue (int32 kind, const char16* name, GPreferenceCallback callback, int32 tag, UValue* value);
	// Takes its own references to the values.
	GPreferenceValue (const GPreferenceValue& other);
	~GPreferenceValue () override;

	CmObject* clone () override;
	void objectChanged (CmObject* changedObject, int32 message) override;
	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;

	void resetToDefault () override;
	void apply () override;
	UView* createView (const URect& size) override;
	void closeView () override;
	bool isValue () const override { return true; }
	// Enters the current value as the setting's default (never overwriting).
	void setLocation (const char8* folder, const char8* key) override;
	void storeToSettings () override;
	void restoreFromSettings () override;

	void setUnit (const char16* text);
	void setCommandName (const char16* text);
	void setCallback (GPreferenceCallback newCallback, int32 tag);
	// Check boxes and option menus while their page is not shown: the next
	// value, wrapping from the maximum to the minimum; -1 otherwise.
	int32 stepValue ();

	int32 getKind () const { return kind; }
	UValue* getValue () const { return value; }
	UValue* getDefaultValue () const { return defaultValue; }
	UValue* getEditValue () const { return editValue; }
	GPreferenceCallback getCallback () const { return callback; }
	const FString& getUnit () const { return unit; }
	const FString& getCommandName () const { return commandName; }

protected:
	void callBack (UValue* target, int32 mode) const;
	// The kinds' controls over size; null for an unknown kind.
	UView* createControl (const URect& size);
	// value takes over from's content with its owner detached meanwhile.
	static void copyDetached (UValue* target, UValue* from);
	// The live value into the group (callback mode 0 first); with
	// onlyWhenAbsent a stored setting is kept. Passwords go in protected.
	void writeSetting (FDefaults* group, bool onlyWhenAbsent);
	// Password texts are kept protected for the user.
	bool isSecret () const { return kind == kPassword; }

	UValue* defaultValue;
	UValue* value;
	UValue* editValue;
	int32 kind;
	GPreferenceCallback callback;
	FString unit;
	FString commandName;

private:
	void makeDefaultCopy ();
};

// A check box tied to a bool of the application.
class GPrefBoolValue: public GPreferenceValue
{
public:
	DECLARE_CMCLASS (GPrefBoolValue, GPreferenceValue)

	GPrefBoolValue ();
	GPrefBoolValue (const char16* name, bool* target);
	GPrefBoolValue (const GPrefBoolValue& other);

	CmObject* clone () override;
	void objectChanged (CmObject* changedObject, int32 message) override;
	// "State": 1 or 0; restoring without "State" changes nothing.
	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;

	UView* createView (const URect& size) override;
	void setLocation (const char8* folder, const char8* key) override;
	void storeToSettings () override;
	void restoreFromSettings () override;

	bool* getTarget () const { return target; }

protected:
	bool* target;
};

// A native path of the application, edited in a path field.
class GPathPreference: public GPreference
{
public:
	DECLARE_CMCLASS (GPathPreference, GPreference)

	GPathPreference ();
	// Shares the path (retained); the default is a copy of it.
	GPathPreference (const char16* name, FNPath* path);
	GPathPreference (const GPathPreference& other);
	~GPathPreference () override;

	CmObject* clone () override;
	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;

	void resetToDefault () override;
	void apply () override;
	UView* createView (const URect& size) override;
	void closeView () override;
	bool isValue () const override { return true; }
	void setLocation (const char8* folder, const char8* key) override;
	void storeToSettings () override;
	void restoreFromSettings () override;

	FNPath* getPath () const { return path; }
	UPathSelectorView* getPathView () const { return pathView; }

protected:
	FNPath* path;
	FNPath* defaultPath;
	UPathSelectorView* pathView;  // not counted; while the page is shown
};
