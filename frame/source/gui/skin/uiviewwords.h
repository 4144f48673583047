#pragma once
// The word tables of the view kinds: the "style" words and the other words
// that view elements turn into bits or choices. Words are spelled as the
// stored view descriptions spell them.

#include "gui/skin/uidescriptionelement.h"

struct UIViewWords
{
	// "template"
	static const UIStyleWord templateButtons[];     // flags, 8-bit
	static const UIStyleWord templatePresets[];     // "style", enumerated part
	static const UIStyleWord templateStyle[];       // "style", flags part
	static const UIStyleWord templateViewStyle[];   // "view-style"
	// "image", and the "background-style" of "template"
	static const UIStyleWord imageStyle[];
	// "rowcol", "rack", "radiogroup", "frame", "row", "col"
	static const UIStyleWord rowColumnStyle[];
	static const UIStyleWord radioGroupStyle[];     // further flags
	static const UIStyleWord alignStyle[];
	static const UIStyleWord alternativeStyle[];
	static const UIStyleWord exchangeableStyle[];
	static const UIStyleWord separatedStyle[];
	static const UIStyleWord buttonStyle[];
	// "switch", "popupoverlaygadget", "bitmaptextswitch"
	static const UIStyleWord switchKind[];          // enumerated part
	static const UIStyleWord switchStyle[];         // flags part
	static const UIStyleWord checkBoxKind[];        // enumerated part
	static const UIStyleWord checkBoxStyle[];       // flags part
	static const UIStyleWord scrollBarStyle[];      // enumerated
	static const UIStyleWord sliderOrientation[];
	static const UIStyleWord sliderStyle[];         // further flags
	static const UIStyleWord rangeSliderStyle[];    // replaces the slider value
	static const UIStyleWord knobMode[];            // enumerated, 16-bit
	static const UIStyleWord knobStyle[];           // "knob", "ringknob"
	static const UIStyleWord ringKnobStyle[];       // further flags
	static const UIStyleWord textStyle[];           // "text" and its derived kinds
	static const UIStyleWord editStyle[];           // "edit", "valuebox": further flags
	static const UIStyleWord valueBoxStyle[];       // further flags
	static const UIStyleWord optionMenuStyle[];     // further flags
	static const UIStyleWord optionToggleStyle[];   // further flags
	static const UIStyleWord bitmapTextRotation[];  // enumerated, ORed in
	static const UIStyleWord upDownBoxStyle[];
	static const UIStyleWord labelStyle[];
	static const UIStyleWord textViewStyle[];       // ORed into the justification
	static const UIStyleWord expandableStyle[];
	static const UIStyleWord bitmapScaleStyle[];
	static const UIStyleWord bitmapDisplayStyle[];
	static const UIStyleWord decorStyle[];          // enumerated, signed
	static const UIStyleWord multiPaneStyle[];
	static const UIStyleWord scrollViewStyle[];     // "scrollview", "listbox", "matrix"
	static const UIStyleWord listBoxStyle[];        // further flags, 64-bit field
	static const UIStyleWord progressBarStyle[];
	static const UIStyleWord scrollDisplayStyle[];
	static const UIStyleWord textEditorStyle[];
	static const UIStyleWord pathSelectorStyle[];
	static const UIStyleWord extensibleDirection[]; // enumerated part
	static const UIStyleWord extensibleStyle[];     // flags part
	static const UIStyleWord hoverPadStyle[];
	static const UIStyleWord dependentContentViewStyle[];
	static const UIStyleWord textureAlign[];        // "align", enumerated
	static const UIStyleWord textureStyle[];
	static const UIStyleWord dragPadStyle[];
};
