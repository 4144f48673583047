#pragma once
// UColorSelector: holds a colour and lets the user pick another, through the
// system's colour chooser or the framework's own modal dialog,
// UColorSelectorDialog (palette, brightness, red, green and blue, preview and
// the colour's text).

#include "collect/cmobject.h"
#include "gui/dialogs/umodaldialog.h"
#include "gui/draw/ucolor.h"

class UColorCell;
class UColorCellArray;
class UColorValue;
class UIntValue;
class USlider;
class UValueBox;

// A value object; its dependents hear of every colour change. GUI thread only.
class UColorSelector: public CmObject
{
public:
	DECLARE_CMCLASS (UColorSelector, CmObject)

	// Opaque black.
	explicit UColorSelector (int32 useSystemChooser = 0);
	UColorSelector (const UColor& color, int32 useSystemChooser);
	UColorSelector (const UColorSelector& other);

	CmObject* clone () override;

	const UColor& getColor () const { return color; }
	// Tells the dependents (message 1).
	void setColor (const UColor& newColor);
	int32 getUseSystemChooser () const { return useSystemChooser; }

	// The system chooser: true when the user confirmed. The dialog: always
	// true; the colour is whatever the dialog last applied.
	bool run ();

private:
	UColor color;
	int32 useSystemChooser = 0;
};

// The framework's colour dialog. Its values report user edits to it under
// the tags below; the selector is not owned and must outlive the dialog.
class UColorSelectorDialog: public UModalDialog
{
public:
	DECLARE_FCLASS (UColorSelectorDialog, UModalDialog)

	enum Tag : int32
	{
		kOk = 0,
		kApply = 1,
		kCancel = 2,
		kPalette = 3,
		kBrightness = 4,
		kComponents = 6,
		kColorText = 7
	};

	UColorSelectorDialog (const URect& frame, UColorSelector* selector);
	UColorSelectorDialog (const UColorSelectorDialog& other);
	~UColorSelectorDialog () override;

	void objectChanged (CmObject* object, int32 message) override;
	CmObject* clone () override;

	// Borrowed.
	UIntValue* getBrightness () const { return brightness; }
	UIntValue* getRed () const { return red; }
	UIntValue* getGreen () const { return green; }
	UIntValue* getBlue () const { return blue; }
	UIntValue* getPaletteIndex () const { return paletteIndex; }
	UColorValue* getColorValue () const { return colorValue; }
	UColorCell* getPreview () const { return preview; }
	UColorCellArray* getPalette () const { return palette; }
	const UColor& getReferenceColor () const { return referenceColor; }

private:
	void build ();
	void applyPalette ();
	void applyBrightness ();
	void applyComponents ();
	void applyColorText ();
	// The components as an opaque colour.
	UColor componentColor () const;
	void showColor (const UColor& c);

	UColorSelector* selector = nullptr;
	UColor referenceColor;
	USlider* brightnessSlider = nullptr;
	UValueBox* brightnessBox = nullptr;
	UIntValue* brightness = nullptr;
	UIntValue* red = nullptr;
	UIntValue* green = nullptr;
	UIntValue* blue = nullptr;
	UIntValue* paletteIndex = nullptr;
	UColorValue* colorValue = nullptr;
	UColorCellArray* palette = nullptr;
	UColorCell* preview = nullptr;
};
