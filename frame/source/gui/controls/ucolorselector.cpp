/*
 * Holds a chosen colour and runs the dialog that edits it. The dialog keeps brightness, three
 * 8-bit components, a palette index and a colour value in step: an edit of one arrives in
 * objectChanged, is sorted by tag, and the matching apply method updates the others. Plain setters
 * change a value quietly, while setIntAndEdit reports back and so starts the next apply method. A
 * reference colour keeps the hue while the brightness moves. The selector itself changes only on
 * OK or Apply.
 */
#include "gui/controls/ucolorselector.h"

#include "base/fclassregistry.h"
#include "gui/app/ucolorvalue.h"
#include "gui/app/uvalue.h"
#include "gui/controls/ucolorcell.h"
#include "gui/controls/ulabel.h"
#include "gui/controls/uslider.h"
#include "gui/controls/utextedit.h"
#include "gui/draw/uscheme.h"
#include "gui/os/win/nativecolorchooser.h"
#include "gui/utranslator.h"
#include "gui/views/uframe.h"
#include "gui/views/uvaluebox.h"

#include <algorithm>
#include <new>

MetaClass UColorSelector::metaClass ("UColorSelector", &createFObject<UColorSelector>, nullptr, &CmObject::metaClass);

namespace colorselector_impl {

// The channel of predefined white: 8-bit components scale against it.
constexpr int64 kColorFullScale = 0xFF00;
constexpr int32 kSelectorDialogStyle = 0xD0;

FTranslatedString titleText ("Color Selector");
FTranslatedString standardColorsText ("Standard Colors");
FTranslatedString valueText ("Value");
FTranslatedString redText ("Red");
FTranslatedString greenText ("Green");
FTranslatedString blueText ("Blue");

// Only while the brightness rescales the components.
bool updateGuard = false;

int32 to8Bit (uint16 channel)
{
	// Amounts to division by 256, rounded down: 0xFF00 gives 255, 0x8000 gives 128, and 0xFFFF
	// also gives 255.
	return static_cast<int32> (channel * 255 / kColorFullScale);
}

uint16 to16Bit (int32 component)
{
	// The counterpart of to8Bit. The low byte is lost on the way there and back: 0xFFFF becomes
	// 255 and then 0xFF00.
	return static_cast<uint16> (component * 256);
}

int32 brightnessOf (const UColor& c)
{
	// Brightness is the largest component, so (0x4000, 0x8000, 0) has 128.
	return std::max ({to8Bit (c.red), to8Bit (c.green), to8Bit (c.blue)});
}

bool isBlack (const UColor& c)
{
	// Black has no proportions to scale, so the callers replace it as reference by predefined
	// white; raising the brightness from black then gives greys.
	return c.red == 0 && c.green == 0 && c.blue == 0;
}

// channel × v / m, rounded to nearest with halves up; 0 when m is 0.
int32 scaleChannel (uint16 channel, int32 v, int32 m)
{
	// The channel and m are 16-bit, v is 8-bit, so the result is 8-bit. Channel 0x8000 with v =
	// 100 and m = 0xFF00 gives 6618880 / 130560 = 50.
	if (m <= 0)
		return 0;
	return static_cast<int32> ((2 * int64 (channel) * v + m) / (2 * int64 (m)));
}

String narrowText (FTranslatedString& text)
{
	String narrow (text.get ());
	narrow.makeNarrow ();
	return narrow;
}

UIntValue* newComponent (int32 maximum, UModalDialog* owner, int32 tag)
{
	// The dialog keeps the reference from new and gives it up in its destructor. The tag is what
	// objectChanged later uses to tell the values apart; the three components share one.
	auto* value = new UIntValue (0, maximum);
	value->setOwner (owner, tag, false);
	return value;
}

} // namespace colorselector_impl

using namespace colorselector_impl;

//------------------------------------------------------------------------------
// UColorSelector
//------------------------------------------------------------------------------
UColorSelector::UColorSelector (int32 useSystemChooser) : useSystemChooser (useSystemChooser)
{
}

UColorSelector::UColorSelector (const UColor& color, int32 useSystemChooser)
: color (color), useSystemChooser (useSystemChooser)
{
	notifyChange (1);
}

UColorSelector::UColorSelector (const UColorSelector& other)
: CmObject (), color (other.color), useSystemChooser (other.useSystemChooser)
{
}

CmObject* UColorSelector::clone ()
{
	return new (std::nothrow) UColorSelector (*this);
}

void UColorSelector::setColor (const UColor& newColor)
{
	// The new colour is not compared with the old one, so the dependents are told even when it is
	// the same. It is stored first, so they already read the new colour.
	color = newColor;
	notifyChange (1);
}

bool UColorSelector::run ()
{
	// Only the system chooser's answer says whether the user confirmed. The dialog path gives true
	// even when the dialog could not be created.
	if (useSystemChooser)
		return runNativeColorChooser (this);
	auto* dialog = new (std::nothrow) UColorSelectorDialog (URect (0, 0, 400, 310), this);
	if (!dialog)
		return true;
	dialog->runModal ();
	dialog->release ();
	return true;
}

//------------------------------------------------------------------------------
// UColorSelectorDialog
//------------------------------------------------------------------------------
UColorSelectorDialog::UColorSelectorDialog (const URect& frame, UColorSelector* selector)
: UModalDialog (frame, kSelectorDialogStyle, titleText.get ()), selector (selector), referenceColor (1)
{
	// The values must exist before build, which hands them to the controls.
	brightness = newComponent (255, this, kBrightness);
	red = newComponent (255, this, kComponents);
	green = newComponent (255, this, kComponents);
	blue = newComponent (255, this, kComponents);
	paletteIndex = newComponent (32, this, kPalette);
	colorValue = new UColorValue;
	colorValue->setOwner (this, kColorText, false);
	build ();

	const UColor& start = selector->getColor ();
	// Plain setters, so that filling in the start colour sets off none of the apply methods.
	brightness->setIntValue (brightnessOf (start));
	red->setIntValue (to8Bit (start.red));
	green->setIntValue (to8Bit (start.green));
	blue->setIntValue (to8Bit (start.blue));
	paletteIndex->setIntValue (0);
	colorValue->setColor (start, false);
}

// The links point into the copy's view tree; no caller copies a dialog.
UColorSelectorDialog::UColorSelectorDialog (const UColorSelectorDialog& other)
: UModalDialog (other), selector (other.selector), referenceColor (other.referenceColor)
{
}

UColorSelectorDialog::~UColorSelectorDialog ()
{
	for (UValue* value : {static_cast<UValue*> (brightness), static_cast<UValue*> (red), static_cast<UValue*> (green),
	                      static_cast<UValue*> (blue), static_cast<UValue*> (paletteIndex),
	                      static_cast<UValue*> (colorValue)})
		if (value)
		{
			// A control may still hold a reference and keep the value alive after this. Clearing
			// the owner first keeps it from reporting to a dialog that is gone. In a copied dialog
			// the pointers are null and skipped.
			value->setOwner (nullptr, 0, false);
			value->release ();
		}
}

CmObject* UColorSelectorDialog::clone ()
{
	return new (std::nothrow) UColorSelectorDialog (*this);
}

void UColorSelectorDialog::build ()
{
	UScheme* scheme = getScheme ();
	// Without a scheme each metric is 0; the layout still runs, but with no margins or row
	// heights.
	auto metric = [scheme] (const char8* name) { return scheme ? scheme->getMetric (UScheme::getMetricIndex (name)) : 0; };
	int32 m = metric ("margin");
	int32 bh = metric ("buttonheight");
	int32 bw = metric ("buttonwidth");
	int32 dh = metric ("datafieldheight");
	int32 W = getFrame ().rect.getWidth ();
	int32 H = getFrame ().rect.getHeight ();

	auto* content = new UFrame (URect (m, m, W - m, H - 2 * m - bh), UFrame::kGroupFrame, "");
	addView (content);
	int32 FW = content->getFrame ().rect.getWidth ();
	int32 FH = content->getFrame ().rect.getHeight ();
	// The distance from one row to the next. With m = 10 and dh = 20 it is 30: the brightness
	// label starts at 90, the red one at 120.
	int32 s = m + dh;

	content->addView (new ULabel (URect (m, m, FW - m, dh), narrowText (standardColorsText).text8 (), 1, 1));
	// Two field heights tall, so each of the palette's two rows gets one.
	palette = new UColorCellArray (URect (m, m + dh, FW - m, m + 3 * dh), paletteIndex);
	content->addView (palette);

	content->addView (new ULabel (URect (m, 3 * m + 3 * dh, FW - m, 3 * m + 4 * dh), narrowText (valueText).text8 (), 1, 1));
	Rect boxRect (55, 2 * m + 3 * dh + 6, 110, 2 * m + 4 * dh + 6);
	Rect sliderRect (110, 2 * m + 3 * dh + 6, FW - m, 2 * m + 4 * dh + 6);
	// The number box and the slider share one value, so an edit in either reaches the dialog in
	// the same way.
	brightnessBox = new UValueBox (URect (boxRect), 1, brightness, "", 0);
	content->addView (brightnessBox);
	brightnessSlider = new USlider (URect (sliderRect), 0x400, brightness);
	brightnessSlider->setAttachment (UView::kAttachRight);
	content->addView (brightnessSlider);

	Rect labelRect (m, 3 * m + 3 * dh, m + 50, 3 * m + 4 * dh);
	FTranslatedString* names[] = {&redText, &greenText, &blueText};
	UIntValue* values[] = {red, green, blue};
	for (int32 row = 0; row < 3; row++)
	{
		labelRect.top += s;
		labelRect.bottom += s;
		boxRect.top += s;
		boxRect.bottom += s;
		sliderRect.top += s;
		sliderRect.bottom += s;
		content->addView (new ULabel (URect (labelRect), narrowText (*names[row]).text8 (), 1, 1));
		content->addView (new UValueBox (URect (boxRect), 1, values[row], "", 0));
		auto* slider = new USlider (URect (sliderRect), 0x400, values[row]);
		slider->setAttachment (UView::kAttachRight);
		content->addView (slider);
	}

	// Centred in the content frame and one row step below the blue row, which labelRect holds
	// after the loop.
	int32 previewLeft = m + (FW - 100) / 2;
	int32 previewTop = labelRect.top + s;
	auto* previewFrame = new UFrame (URect (previewLeft, previewTop, previewLeft + 100, previewTop + 50),
	                                 UFrame::kGroupFrame, "");
	content->addView (previewFrame);
	preview = new UColorCell (URect (0, 0, 94, 44), selector->getColor (), 0, 0);
	previewFrame->addView (preview);

	addView (new UTextEdit (URect (FW - bw - m, FH - bh - m, FW - m, FH - m), 3, colorValue, "", 0));

	if (!scheme)
		return;
	// The first button stands at the right edge and each further one a button width and margin to
	// its left: from right to left cancel, OK, apply.
	Rect buttonRect (W - m - bw, H - m - bh, W - m, H - m);
	struct Button
	{
		FTranslatedString* text;
		int32 tag;
	};
	const Button buttons[] = {{&StandardTexts::cancel, kCancel}, {&StandardTexts::ok, kOk}, {&StandardTexts::apply, kApply}};
	for (const Button& b : buttons)
	{
		UControl* button = scheme->createStandardControl (UScheme::kPushButton, URect (buttonRect), 0, nullptr, b.text->get ());
		if (button)
		{
			// The button was created without a value, so it reports through its own one, under the
			// tag that objectChanged expects.
			button->setValueOwner (this, b.tag);
			addView (button);
			if (b.tag == kOk)
				setDefaultButton (button);
		}
		buttonRect.left -= bw + m;
		buttonRect.right -= bw + m;
	}
}

UColor UColorSelectorDialog::componentColor () const
{
	return UColor (to16Bit (red->getIntValue ()), to16Bit (green->getIntValue ()), to16Bit (blue->getIntValue ()), 0xFFFF);
}

void UColorSelectorDialog::showColor (const UColor& c)
{
	// The preview has a colour value of its own, apart from colorValue, so both must be set.
	// Neither call reports an edit, so applyColorText is not started from here.
	if (preview)
		preview->setColor (c);
	colorValue->setColor (c, false);
}

void UColorSelectorDialog::objectChanged (CmObject* object, int32 message)
{
	if (!object || !object->isKindOf ("UValue"))
		return;
	if (message != UValue::kChanged)
		return;
	switch (static_cast<UValue*> (object)->getTag ())
	{
	case kOk:
	case kApply:
		// The result is built from the three components, not from the colour text's value, so it
		// is opaque and has 8-bit precision. It is stored before the window closes.
		selector->setColor (componentColor ());
		if (static_cast<UValue*> (object)->getTag () == kOk)
			closeWindow ();
		break;
	case kCancel: closeWindow (); break;
	case kPalette: applyPalette (); break;
	case kBrightness: applyBrightness (); break;
	case kComponents: applyComponents (); break;
	case kColorText: applyColorText (); break;
	default: break;
	}
}

void UColorSelectorDialog::applyPalette ()
{
	UColor c (paletteIndex->getIntValue ());
	// The brightness still scales the old reference colour here.
	brightness->setIntAndEdit (brightnessOf (c));
	red->setIntValue (to8Bit (c.red));
	green->setIntValue (to8Bit (c.green));
	blue->setIntValue (to8Bit (c.blue));
	showColor (c);
	referenceColor = isBlack (c) ? UColor (1) : c;
}

void UColorSelectorDialog::applyBrightness ()
{
	int32 v = brightness->getIntValue ();
	int32 m = std::max ({referenceColor.red, referenceColor.green, referenceColor.blue});
	// Red and green are set quietly and blue reports last, so applyComponents sees three finished
	// components. The guard makes it show them without taking them as the new reference. With
	// reference (0xFF00, 0x8000, 0), brightness 100 gives 100, 50, 0; going down to 0 and back to
	// 255 gives 255, 128, 0 again, because the reference was kept.
	updateGuard = true;
	red->setIntValue (scaleChannel (referenceColor.red, v, m));
	green->setIntValue (scaleChannel (referenceColor.green, v, m));
	blue->setIntAndEdit (scaleChannel (referenceColor.blue, v, m));
	updateGuard = false;
}

void UColorSelectorDialog::applyComponents ()
{
	UColor c = componentColor ();
	showColor (c);
	if (updateGuard)
		return;
	// Must come before the brightness edit, which scales this reference. For components 200, 100,
	// 50 the brightness becomes 200 and the scaling gives the same 200, 100, 50 back; the guard
	// set meanwhile ends the chain.
	referenceColor = isBlack (c) ? UColor (1) : c;
	brightness->setIntAndEdit (brightnessOf (c));
}

void UColorSelectorDialog::applyColorText ()
{
	UColor c;
	colorValue->getColor (c);
	// Quiet setters throughout, so no other apply method runs. The reference keeps the full 16-bit
	// channels of the entered colour, while the components are rounded down.
	brightness->setIntValue (brightnessOf (c));
	red->setIntValue (to8Bit (c.red));
	green->setIntValue (to8Bit (c.green));
	blue->setIntValue (to8Bit (c.blue));
	if (preview)
		preview->setColor (c);
	referenceColor = isBlack (c) ? UColor (1) : c;
}
