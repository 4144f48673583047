#pragma once
// Colour groups: a skin assigns its colours and bitmaps to groups ("chassis",
// "display"), and each group has a transform, a shift of hue, saturation and
// luminance that the user sets and that is kept in the settings.
// UColorTransform is one group's transform, UColorGroupHandler the
// process-wide owner of all of them, UColorTransformController binds one to
// three values that controls edit.

#include "base/fstring.h"
#include "collect/cmarray.h"
#include "collect/cmobject.h"
#include "gui/app/icontroller.h"

class FDefaults;
class UIntDefValue;
class UValue;

// Group flags: the "group" attribute of a description's "color" and bitmap
// elements. The low twelve bits say how an element follows its group, the
// bits from 0x10000 up to which group it belongs.
enum ColorGroupFlags : uint32
{
	kGroupHue = 0x1,
	kGroupSat = 0x2,
	kGroupLum = 0x4,
	kGroupSat25 = 0x8,
	kGroupLum25 = 0x10,
	kGroupSat50 = 0x20,
	kGroupLum50 = 0x40,
	kGroupSat75 = 0x80,
	kGroupLum75 = 0x100,
	kGroupFollowMask = 0xFFF,
	kGroupChassis = 0x10000,
	kGroupDisplay = 0x20000
};

class IColorTransform: public FUnknown
{
public:
	virtual uint32 getGroup () = 0;
	virtual void setDeltaHue (int32 value) = 0;
	virtual void setDeltaSat (int32 value) = 0;
	virtual void setDeltaLum (int32 value) = 0;
	virtual int32 getDeltaHue () = 0;
	virtual int32 getDeltaSat () = 0;
	virtual int32 getDeltaLum () = 0;
	virtual int32 getRangeHue () = 0;
	virtual int32 getRangeSat () = 0;
	virtual int32 getRangeLum () = 0;
	virtual int32 getDefaultHue () = 0;
	virtual int32 getDefaultSat () = 0;
	virtual int32 getDefaultLum () = 0;
	// True when any current delta is not 0.
	virtual bool isActive () = 0;

	static const FUID iid;
};

// Answers 0 for success and 1 for nothing there.
class IColorGroupHandler: public FUnknown
{
public:
	// Does nothing; answers 1.
	virtual tresult reserved (void* argument) = 0;
	// 1 when there is no transform.
	virtual tresult getCount (int32& count) = 0;
	// Borrowed: the handler keeps owning it. 1 when there is none at index.
	virtual tresult getTransform (int32 index, IColorTransform*& transform) = 0;

	static const FUID iid;
};

// Reference counted, GUI thread only. A delta is valid within default -
// range .. default + range: hue in degrees, saturation and luminance in
// percent. Its settings keys are its name + "(dH)", "(dS)" and "(dL)".
class UColorTransform: public CmObject, public IColorTransform
{
public:
	DECLARE_CMCLASS (UColorTransform, CmObject)

	// Ranges 180/100/100, defaults 0/0/0, the name derived from the group.
	UColorTransform (uint32 group, int32 deltaHue, int32 deltaSat, int32 deltaLum);
	UColorTransform (const UColorTransform& other);

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return CmObject::addRef (); }
	uint32 release () override { return CmObject::release (); }
	CmObject* clone () override;

	// IColorTransform
	uint32 getGroup () override { return group; }
	void setDeltaHue (int32 value) override { deltaHue = value; }
	void setDeltaSat (int32 value) override { deltaSat = value; }
	void setDeltaLum (int32 value) override { deltaLum = value; }
	int32 getDeltaHue () override { return deltaHue; }
	int32 getDeltaSat () override { return deltaSat; }
	int32 getDeltaLum () override { return deltaLum; }
	int32 getRangeHue () override { return rangeHue; }
	int32 getRangeSat () override { return rangeSat; }
	int32 getRangeLum () override { return rangeLum; }
	int32 getDefaultHue () override { return defaultHue; }
	int32 getDefaultSat () override { return defaultSat; }
	int32 getDefaultLum () override { return defaultLum; }
	bool isActive () override { return deltaHue != 0 || deltaSat != 0 || deltaLum != 0; }

	const String& getName () const { return name; }

	// Ranges and defaults from the description's property collection of the
	// transform's name; false, nothing changed, without a builder or one.
	bool loadParameters ();
	// Stores each current delta only where its key is absent.
	void initSettings (FDefaults* settings);
	void saveSettings (FDefaults* settings);
	// Only when all three keys exist: takes them as the deltas, true.
	bool restoreSettings (FDefaults* settings);
	// The deltas become the defaults and initSettings runs; false, nothing
	// changed, without the settings group.
	bool resetToDefaults ();

	// "ColorTransform" and the group names, each with a capital first letter.
	static void makeName (uint32 group, String& name);
	// The group's words of a text ("chassis|display"); other words add none.
	static uint32 parseGroup (const char8* text);
	// What an element of the flags receives from its group's transform: the
	// deltas unchanged without follow bits, otherwise from (0, 0, 0) each set
	// bit in table order, a later bit replacing an earlier one, products
	// truncated toward zero.
	static void getElementDeltas (IColorTransform* transform, uint32 flags, int32& hue, int32& sat, int32& lum);

private:
	String name;
	uint32 group;
	int32 deltaHue, deltaSat, deltaLum;
	int32 rangeHue = 180, rangeSat = 100, rangeLum = 100;
	int32 defaultHue = 0, defaultSat = 0, defaultLum = 0;
};

// The process-wide owner of the transforms, made by the start-up procedure
// "ColorGroupHandler" from the description's "ColorTransforms" collection and
// released by the exit procedure of that name. Owns its transforms.
class UColorGroupHandler: public CmObject, public IColorGroupHandler
{
public:
	DECLARE_CMCLASS (UColorGroupHandler, CmObject)

	// Becomes the process-wide handler.
	UColorGroupHandler ();
	// Clears the process-wide slot when it is this one.
	~UColorGroupHandler () override;

	UColorGroupHandler (const UColorGroupHandler&) = delete;
	UColorGroupHandler& operator= (const UColorGroupHandler&) = delete;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return CmObject::addRef (); }
	uint32 release () override { return CmObject::release (); }
	CmObject* clone () override { return nullptr; }

	// IColorGroupHandler
	tresult reserved (void* argument) override;
	tresult getCount (int32& count) override;
	tresult getTransform (int32 index, IColorTransform*& transform) override;

	// Loads the transform's parameters; with the settings group, restores it
	// or, failing that, resets it and stores its defaults. Takes over the
	// caller's reference.
	void addTransform (UColorTransform* transform);
	// A new transform (group, 0, 0, 0) added to the handler, when there is one.
	static void createTransform (uint32 group);
	// The first transform sharing a bit with the flags; borrowed, or null.
	UColorTransform* findTransform (uint32 flags);

	static UColorGroupHandler* getInstance () { return instance; }
	// The group "ColorGroupHandler" of the application's settings version in
	// the colour-group pool: the pool of the file "Plumtree" when it can be
	// restored, else the application's settings pool (chosen on first use).
	// Null when no group is obtained.
	static FDefaults* getSettings ();

	// The procedures' work: a new handler with a transform for each property
	// of the description's "ColorTransforms"; the handler released.
	static bool startup ();
	static bool shutdown ();

private:
	static UColorGroupHandler* instance;
	CmArray transforms;  // of UColorTransform, owning
};

// Binds a transform to three integer values named "deltaH", "deltaS" and
// "deltaL" that controls find through it by name. A change of a value sets
// the matching delta and defers a change (1) to the controller's dependents.
// Holds one reference to the transform; answers the class name "CmObject".
class UColorTransformController: public CmObject, public IController
{
public:
	// The transform may be null.
	explicit UColorTransformController (IColorTransform* transform);
	~UColorTransformController () override;

	UColorTransformController (const UColorTransformController&) = delete;
	UColorTransformController& operator= (const UColorTransformController&) = delete;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return CmObject::addRef (); }
	uint32 release () override { return CmObject::release (); }
	CmObject* clone () override { return nullptr; }
	void update (FUnknown* changedObject, int32 message) override;
	// "dH", "dS", "dL"; restoring needs all three and applies them.
	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;

	// IController
	int32 notify (FMessage*) override { return 0; }
	// "deltaH", "deltaS", "deltaL"; borrowed.
	CmObject* getObject (const char8* name) override;
	UValue* getValue (const char8* name) override;

	void setTransform (IColorTransform* transform);
	IColorTransform* getTransform () const { return transform; }
	// Remembers the numbers, sets them as the deltas and notifies (1).
	void applyDeltas (int32 hue, int32 sat, int32 lum);
	// A current delta differs from the remembered one.
	bool isModified ();
	void remember ();
	void revert ();
	void suspend () { suspended = true; }
	void revertIfModified ();
	void commit ();
	void saveToSettings ();
	bool restoreFromSettings ();
	void resetAndSave ();
	void resetAndRebind ();

private:
	void bind ();
	UIntDefValue* values[3];  // hue, saturation, luminance
	IColorTransform* transform = nullptr;
	int32 remembered[3] = {0, 0, 0};
	bool suspended = false;
};
