#pragma once
// UPresetListValue: a value whose integer selects a preset of a preset list
// and applies it to a state source; UPresetController offers the value to a
// view description. IPlugStateAccess is the state source that presets
// capture and restore.

#include "gui/app/fcontroller.h"
#include "gui/app/uvalue.h"

class FPresetList;

// Reads and restores the state of an object for presets. getState answers a
// new FAttributes (one reference for the caller) or null; setState accepts
// only an FAttributes.
class IPlugStateAccess: public FUnknown
{
public:
	virtual CmObject* getState () = 0;
	virtual bool setState (CmObject* object) = 0;

	static const FUID iid;
};

// Least version: UPresetListValue with storing, removing and renaming presets, the sub-lists' flat numbering,
// menu extensions, entry texts and a target object followed through a preset pointer.
//
// Holds the list through its retain and releaseList, and one reference to the
// state source. GUI thread only.
class UPresetListValue: public UValue
{
public:
	DECLARE_CMCLASS (UPresetListValue, UValue)

	// Nothing selected. The mode keeps the bits of the handler form (value 2
	// set; 1, 4 and 8 clear).
	UPresetListValue (FPresetList* list, IPlugStateAccess* source, uint16 mode);
	UPresetListValue (const UPresetListValue& other);
	~UPresetListValue () override;

	CmObject* clone () override;

	// The selected preset, -1 for none.
	int32 getIntValue () override { return currentIndex; }
	// Selecting a preset applies it to the source; a change of the
	// selection is announced with message 1.
	void setIntValue (int32 index) override;
	int32 getMinValue () override { return -1; }
	// The presets of the list minus 1.
	int32 getMaxValue () override;

	FPresetList* getPresetList () const { return presetList; }

private:
	void applyCurrentPreset ();

	FPresetList* presetList;
	IPlugStateAccess* source;
	int32 currentIndex = -1;
	uint16 presetMode;
};

// Least version: UPresetController's store, remove and rename values, its store and remove menu and the preset menu
// control.
//
// Offers the preset list value under "preset list". Takes over the caller's
// reference to the value. GUI thread only.
class UPresetController: public FController
{
public:
	DECLARE_CMCLASS (UPresetController, FController)

	explicit UPresetController (UPresetListValue* listValue);
	~UPresetController () override;
	UPresetController (const UPresetController&) = delete;
	UPresetController& operator= (const UPresetController&) = delete;

	CmObject* clone () override { return nullptr; }
	UValue* getValue (const char8* name) override;

	UPresetListValue* getListValue () const { return listValue; }

private:
	UPresetListValue* listValue;
};
