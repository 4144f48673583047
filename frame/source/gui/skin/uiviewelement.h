#pragma once
// UIViewElement, the description element of every view kind with the common
// block of view attributes; UIControlElement, which keeps its whole attribute
// list for the registered view class it names; the view kinds by code.

#include "gui/skin/uielementkinds.h"

class URect;

class UIViewElement: public UIDescriptionElement
{
public:
	static constexpr int32 kElementCode = 45;
	static constexpr int32 kTemplateCode = 46;
	static constexpr int32 kMaxResolveDepth = 10;
	static constexpr int32 kUIEventTextCount = 6;
	// "onMouseover" ... "onSwitchoff", in UI event kind order.
	static const char8* const uiEventAttributes[kUIEventTextCount];

	// Attachment to the parent's edges.
	enum Attachment : uint32
	{
		kAttachLeft = 0x100,
		kAttachTop = 0x200,
		kAttachRight = 0x400,
		kAttachBottom = 0x800,
		kAttachAll = 0xF00
	};
	static const UIStyleWord attachmentWords[];

	UIViewElement () = default;

	// The common block, then the kind's own attributes.
	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	// resolveSize (0), then the children.
	bool resolve () override;
	// Name, data, size, attachment, title, tooltip, cursor, command; the size
	// expression, tooltip identifier and focus settings are not stored.
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;
	UIDescriptionElement* newInstance () override { return new UIViewElement; }
	int32 getCode () override { return kElementCode; }
	bool isKindOf (int32 code) override { return code == kElementCode || UIDescriptionElement::isKindOf (code); }

	// The nearest "template" from this element up (a template answers itself).
	virtual UIDescriptionElement* getTemplate ();
	// Evaluates the size expression. False, nothing changed, above depth 10;
	// else true, also when the expression cannot be evaluated and stays.
	virtual bool resolveSize (int32 depth);

	// left, top, left + width, top + height.
	void getSizeRect (URect& rect) const;
	void setSizeRect (const URect& rect);
	// "left", "top", "right", "bottom", "width", "height"; 0 for other words.
	int32 getEdge (const char8* word) const;
	void appendTitle (const char8* text);

	int32 left = 0;
	int32 top = 0;
	int32 width = 0;
	int32 height = 0;
	String sizeExpression;
	uint32 attachment = 0;
	String title;
	String tooltip;
	String tooltipID;
	String command;
	String cursor;
	uint8 noFocus = 0;
	int32 noRemoteFocus = 0;
	int32 titleTranslated = 1;
	// The texts of the UI event attributes, read with the common block; they
	// are not part of its written or stream form.
	String uiEvents[kUIEventTextCount];

protected:
	void readCommonBlock (CmArray* attributes);
	void writeCommonBlock (CmArray* attributes);
	bool loadCommonBlock (FStream& stream);
	bool saveCommonBlock (FStream& stream);
};

// "control" (47): keeps a copy of its complete attribute list, which the view
// class named by its "class" reads through the accessors below.
class UIControlElement: public UIViewElement
{
public:
	static constexpr int32 kElementCode = 47;

	UIControlElement () = default;
	~UIControlElement () override;

	// Replaces the kept list by a copy of the read one.
	void readAttributes (CmArray* attributes) override;
	// The kept attributes, the common block over them, then "class" (empty)
	// when the list has none.
	void writeAttributes (CmArray* attributes) override;
	// Valid with a "class" attribute.
	bool isValid () override;
	// The common block, then the kept list (count 0 without one).
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;
	UIDescriptionElement* newInstance () override { return new UIControlElement; }
	int32 getCode () override { return kElementCode; }
	bool isKindOf (int32 code) override { return code == kElementCode || UIViewElement::isKindOf (code); }

	using UIDescriptionElement::getAttribute;
	// The empty text when the list or the attribute is missing.
	const char8* getAttribute (const char8* name);
	// True when the text is not empty.
	bool getAttribute (const char8* name, String& out);
	// False, out unchanged, when missing or empty; else the decimal number.
	bool getIntAttribute (const char8* name, int32& out);
	bool getClassName (String& out);
	// False when "just" is missing or empty; else the justification, default 0.
	bool getJustification (int32& out);
	// False and 0 when "style" is missing or empty.
	bool getStyle (const UIStyleWord* table, int32& out);
	bool getStyleValue (const UIStyleWord* table, int32& out);
	bool getTextStyle (int32& out);
	bool getEditStyle (int32& out);
	bool getSwitchStyle (int32& out);
	// "style" holds the word "default".
	bool isDefault ();
	// The kept value; true when it is not empty.
	bool getKeptAttribute (const char8* name, String& out);

	CmArray* getAttributeList () { return attributeList; }

protected:
	CmArray* attributeList = nullptr;  // owning, or null
};

// A view kind identified by its code, derived from the view kind Base.
template <int32 kCode, class Base = UIViewElement>
using TUIViewKind = TUIElementKind<kCode, Base>;

// "separated" (40): two parts with a divider.
class UISeparatedElement: public UIViewElement
{
public:
	static constexpr int32 kElementCode = 40;

	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;
	UIDescriptionElement* newInstance () override { return new UISeparatedElement; }
	int32 getCode () override { return kElementCode; }
	bool isKindOf (int32 code) override { return code == kElementCode || UIViewElement::isKindOf (code); }

	uint32 style = 0;
	String bitmap;
	int32 minTopLeft = 35;
	int32 minBottomRight = 35;
};

// "alternative" (49).
class UIAlternativeElement: public UIViewElement
{
public:
	static constexpr int32 kElementCode = 49;

	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;
	UIDescriptionElement* newInstance () override { return new UIAlternativeElement; }
	int32 getCode () override { return kElementCode; }
	bool isKindOf (int32 code) override { return code == kElementCode || UIViewElement::isKindOf (code); }

	uint32 style = 0;
};

// "exchangeable" (105): streams the common block only.
class UIExchangeableElement: public UIViewElement
{
public:
	static constexpr int32 kElementCode = 105;

	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	UIDescriptionElement* newInstance () override { return new UIExchangeableElement; }
	int32 getCode () override { return kElementCode; }
	bool isKindOf (int32 code) override { return code == kElementCode || UIViewElement::isKindOf (code); }

	String templateList;
	uint32 style = 0;
};

// "template" (46): the root of a built view tree and its window settings.
class UITemplateElement: public UIViewElement
{
public:
	static constexpr int32 kElementCode = 46;

	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	// The own size, the children, then the size-limit expression; a limit
	// of -1 then takes the template's width or height.
	bool resolve () override;
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;
	UIDescriptionElement* newInstance () override { return new UITemplateElement; }
	int32 getCode () override { return kElementCode; }
	bool isKindOf (int32 code) override { return code == kElementCode || UIViewElement::isKindOf (code); }

	String background;
	String wallpaper;
	String scheme;
	uint8 buttons = 0;
	uint32 preset = 0;
	uint32 windowStyle = 0;
	uint32 backgroundStyle = 0;
	uint32 viewStyle = 0;
	int32 sizeLimits[4] = {0, 0, 0, 0};
	String sizeLimitExpression;
	String help;
};

// "rowcol" (73) and "rack" (74): rows or columns of views.
class UIRowColumnElement: public UIViewElement
{
public:
	static constexpr int32 kElementCode = 73;
	static constexpr uint32 kVertical = 0x2;

	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	// The spacing expression, then the own size and the children.
	bool resolve () override;
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;
	UIDescriptionElement* newInstance () override { return new UIRowColumnElement; }
	int32 getCode () override { return kElementCode; }
	bool isKindOf (int32 code) override { return code == kElementCode || UIViewElement::isKindOf (code); }

	uint32 style = 0;
	int32 spacing[4] = {0, 0, 0, 0};
	String spacingExpression;
	int32 cellSize = -1;  // "rowheight" when vertical, else "colwidth"
};

// "align" (48): style 3 (both centres) when its words give nothing.
class UIAlignElement: public UIViewElement
{
public:
	static constexpr int32 kElementCode = 48;

	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;
	UIDescriptionElement* newInstance () override { return new UIAlignElement; }
	int32 getCode () override { return kElementCode; }
	bool isKindOf (int32 code) override { return code == kElementCode || UIViewElement::isKindOf (code); }

	String group;
	uint32 style = 3;
};

// "button" (50): the default-button flag from the word "default".
class UIButtonElement: public UIViewElement
{
public:
	static constexpr int32 kElementCode = 50;

	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	UIDescriptionElement* newInstance () override { return new UIButtonElement; }
	int32 getCode () override { return kElementCode; }
	bool isKindOf (int32 code) override { return code == kElementCode || UIViewElement::isKindOf (code); }

	uint8 isDefaultButton = 0;
};

// "checkbox" (53).
class UICheckBoxElement: public UIViewElement
{
public:
	static constexpr int32 kElementCode = 53;

	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;
	UIDescriptionElement* newInstance () override { return new UICheckBoxElement; }
	int32 getCode () override { return kElementCode; }
	bool isKindOf (int32 code) override { return code == kElementCode || UIViewElement::isKindOf (code); }

	uint32 style = 0;
	String bitmap;
	String titleValue;
};

// "decor" (77): a signed choice of the decor words, 0 ("workarea") by default.
class UIDecorElement: public UIViewElement
{
public:
	static constexpr int32 kElementCode = 77;

	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;
	UIDescriptionElement* newInstance () override { return new UIDecorElement; }
	int32 getCode () override { return kElementCode; }
	bool isKindOf (int32 code) override { return code == kElementCode || UIViewElement::isKindOf (code); }

	int32 style = 0;
	String backgroundColor;
};

// --- Buttons, switches, sliders and knobs. Each kind reads its base kind's
// attributes first; those without a stream form fail load and save.

using UIRadioButtonElement = TUIViewKind<54>;
using UIBitmapRadioButtonElement = TUIViewKind<81>;

// "helpbutton" (51).
class UIHelpButtonElement: public TUIViewKind<51>
{
public:
	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;
	UIDescriptionElement* newInstance () override { return new UIHelpButtonElement; }

	String locator;
};

// "switch" (52): the kind in the low byte, the flags above it.
class UISwitchElement: public TUIViewKind<52>
{
public:
	static constexpr uint32 kKindMask = 0xFF;

	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	// The event scripts only when there is one; no offset, opacity or template.
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;
	UIDescriptionElement* newInstance () override { return new UISwitchElement; }

	// Any of the six event scripts is not empty.
	bool hasEventScripts () const;

	uint32 style = 1;  // "onoff"
	uint32 justification = 0;
	String bitmap;
	String icon;
	String icon2;
	String blink;
	String rate;
	// "onMouseover" ... "onSwitchoff", in that order.
	String eventScripts[kUIEventTextCount];
	UPoint offset;
	int16 opacity = -1;
	String templateName;
};

// "popupoverlaygadget" (96): "template" also names the overlay's template.
class UIPopupOverlayGadgetElement: public TUIElementKind<96, UISwitchElement>
{
public:
	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool isValid () override { return !overlayTemplate.isEmpty (); }
	bool load (FStream&) override { return false; }
	bool save (FStream&) override { return false; }
	UIDescriptionElement* newInstance () override { return new UIPopupOverlayGadgetElement; }

	String overlayTemplate;
	String maskColor;
};

// "bitmaptextswitch" (101).
class UIBitmapTextSwitchElement: public TUIElementKind<101, UISwitchElement>
{
public:
	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool isValid () override { return !fontNames.isEmpty (); }
	bool load (FStream&) override { return false; }
	bool save (FStream&) override { return false; }
	UIDescriptionElement* newInstance () override { return new UIBitmapTextSwitchElement; }

	String fontNames;
	int32 margin = 0;
};

// "radiogroup" (55): a "rowcol" whose style may also hold "respectValue".
class UIRadioGroupElement: public TUIElementKind<55, UIRowColumnElement>
{
public:
	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;
	UIDescriptionElement* newInstance () override { return new UIRadioGroupElement; }

	String bitmaps;
	int32 itemHeight = -1;
};

// "scrollbar" (56).
class UIScrollBarElement: public TUIViewKind<56>
{
public:
	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;
	UIDescriptionElement* newInstance () override { return new UIScrollBarElement; }

	uint32 style = 0;
	String bitmaps;
};

// "slider" (57): "horizontal" until read; reading sets the style anew.
class UISliderElement: public TUIViewKind<57>
{
public:
	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	// No bitmap and no rotary multiplier.
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;
	UIDescriptionElement* newInstance () override { return new UISliderElement; }

	uint32 style = 0x8;
	String handle;
	String background;
	String bitmap;
	int32 rotaryMultiplier = 0;
	UPoint offset;
	String stripColor;
};

// "rangeslider" (58): its own style words replace the slider's value.
class UIRangeSliderElement: public TUIElementKind<58, UISliderElement>
{
public:
	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool load (FStream&) override { return false; }
	bool save (FStream&) override { return false; }
	UIDescriptionElement* newInstance () override { return new UIRangeSliderElement; }

	String name2;
	String handle2;
};

// "knob" (59): "knobmode" sets the mode of every knob and is not kept.
class UIKnobElement: public TUIViewKind<59>
{
public:
	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;
	UIDescriptionElement* newInstance () override { return new UIKnobElement; }

	String bitmap;
	// Only without a bitmap.
	String handle;
	String background;
	UPoint offset;
	uint32 style = 0;
};

// "ringknob" (60).
class UIRingKnobElement: public TUIElementKind<60, UIKnobElement>
{
public:
	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool load (FStream&) override { return false; }
	bool save (FStream&) override { return false; }
	UIDescriptionElement* newInstance () override { return new UIRingKnobElement; }

	int32 innerSize = 0;
	String nameLeft;
	String nameRight;
	String nameAlt;
	String overlay;
	String backColor;
	String ringColor;
	String reverseColor;
};

// "updownbox" (65).
class UIUpDownBoxElement: public TUIViewKind<65>
{
public:
	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;
	UIDescriptionElement* newInstance () override { return new UIUpDownBoxElement; }

	uint32 style = 0;
};

// "progressbar" (80): streams the common block only.
class UIProgressBarElement: public TUIViewKind<80>
{
public:
	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	UIDescriptionElement* newInstance () override { return new UIProgressBarElement; }

	uint32 style = 0;
};

// "keycommandmemo" (97): a "control" that needs no "class".
class UIKeyCommandMemoElement: public TUIElementKind<97, UIControlElement>
{
public:
	bool isValid () override { return true; }
	UIDescriptionElement* newInstance () override { return new UIKeyCommandMemoElement; }
};

// "dragpad" (100).
class UIDragPadElement: public TUIViewKind<100>
{
public:
	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool isValid () override { return !source.isEmpty () || !target.isEmpty (); }
	bool load (FStream&) override { return false; }
	bool save (FStream&) override { return false; }
	UIDescriptionElement* newInstance () override { return new UIDragPadElement; }

	uint32 style = 0;
	String source;
	String target;
	String color;
	URect margins;
};

// --- Texts, lists and editors

// "text" (61) and its derived kinds justify by a default of their own.
class UITextElement: public TUIViewKind<61>
{
public:
	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	// No colours, offset or template.
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;
	UIDescriptionElement* newInstance () override { return new UITextElement; }

	// 0 (centred); the option menu answers 1 (left).
	virtual int32 getDefaultJustification () { return 0; }

	uint32 style = 0;
	uint32 justification = 0;
	String backgroundColor;
	String titleColor;
	int32 displayWidth = -1;
	String units;
	UPoint offset;
	String templateName;
};

// "edit" (62).
class UIEditElement: public TUIElementKind<62, UITextElement>
{
public:
	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	UIDescriptionElement* newInstance () override { return new UIEditElement; }
};

// "valuebox" (63).
class UIValueBoxElement: public TUIElementKind<63, UIEditElement>
{
public:
	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	UIDescriptionElement* newInstance () override { return new UIValueBoxElement; }
};

// "rationalbox" (64): exactly a "text".
using UIRationalBoxElement = TUIViewKind<64, UITextElement>;

// "optmenu" (66): left-justified by default.
class UIOptionMenuElement: public TUIElementKind<66, UITextElement>
{
public:
	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	UIDescriptionElement* newInstance () override { return new UIOptionMenuElement; }
	int32 getDefaultJustification () override { return 1; }

	// Read and written as left, top, width, height.
	URect popupSize;
};

// "opttoggle" (67).
class UIOptionToggleElement: public TUIElementKind<67, UITextElement>
{
public:
	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	UIDescriptionElement* newInstance () override { return new UIOptionToggleElement; }
};

// "bitmaptext" (68): a rotation in the style.
class UIBitmapTextElement: public TUIElementKind<68, UITextElement>
{
public:
	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;
	UIDescriptionElement* newInstance () override { return new UIBitmapTextElement; }

	String bitmapFont;
};

// "label" (70).
class UILabelElement: public TUIViewKind<70>
{
public:
	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;
	UIDescriptionElement* newInstance () override { return new UILabelElement; }

	int32 style = 0;
	int32 justification = 1;
};

// "textview" (71): the justification and the style bits share one field.
class UITextViewElement: public TUIViewKind<71>
{
public:
	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	// No maximum width.
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;
	UIDescriptionElement* newInstance () override { return new UITextViewElement; }

	uint32 justification = 1;
	int32 maxWidth = -1;
};

// "listbox" (79): the scroll-view and list words in one 64-bit style, of
// which the stream form keeps the lower half.
class UIListBoxElement: public TUIViewKind<79>
{
public:
	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;
	UIDescriptionElement* newInstance () override { return new UIListBoxElement; }

	uint64 style = 0;
};

// "matrix" (89): exactly a "listbox".
using UIMatrixElement = TUIViewKind<89, UIListBoxElement>;

// "a" (83): a link.
class UILinkElement: public TUIViewKind<83>
{
public:
	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool isValid () override { return !link.isEmpty () || !name.isEmpty (); }
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;
	UIDescriptionElement* newInstance () override { return new UILinkElement; }

	String link;  // translated
};

// "scrolldisplay" (85): a rate of 150 until read.
class UIScrollDisplayElement: public TUIViewKind<85>
{
public:
	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	// No bitmap font and no style.
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;
	UIDescriptionElement* newInstance () override { return new UIScrollDisplayElement; }

	String bitmapFont;
	int32 step = 1;
	int32 distance = 0;
	String modeValue;
	int32 rate = 150;
	uint32 style = 0;
};

// "texteditor" (86).
class UITextEditorElement: public TUIViewKind<86>
{
public:
	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;
	UIDescriptionElement* newInstance () override { return new UITextEditorElement; }

	uint32 style = 0;
	String backgroundColor;
};

// "pathselector" (87).
class UIPathSelectorElement: public TUIViewKind<87>
{
public:
	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;
	UIDescriptionElement* newInstance () override { return new UIPathSelectorElement; }

	uint32 style = 0;
};

// --- Images, containers and special views

// "image" (69).
class UIImageElement: public TUIViewKind<69>
{
public:
	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool isValid () override { return !bitmap.isEmpty () || !collection.isEmpty (); }
	// No collection.
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;
	UIDescriptionElement* newInstance () override { return new UIImageElement; }

	String bitmap;
	String collection;
	uint32 style = 0;
	URect margins;
};

// "expandable" (72).
class UIExpandableElement: public TUIViewKind<72>
{
public:
	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;
	UIDescriptionElement* newInstance () override { return new UIExpandableElement; }

	uint32 style = 0;
	String expandTemplate;
	String identifier;
};

// "bitmapscale" (75).
class UIBitmapScaleElement: public TUIViewKind<75>
{
public:
	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;
	UIDescriptionElement* newInstance () override { return new UIBitmapScaleElement; }

	String maximum;
	uint32 style = 0;
	String bitmap;
	int32 segmentSize = 1;
	String background;
	UPoint offset;
};

// "bitmapdisplay" (76).
class UIBitmapDisplayElement: public TUIViewKind<76>
{
public:
	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool isValid () override { return !bitmap.isEmpty (); }
	// No offset.
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;
	UIDescriptionElement* newInstance () override { return new UIBitmapDisplayElement; }

	String bitmap;
	String icon;
	String icon2;
	uint32 style = 0;
	UPoint offset;
};

// "multipane" (78).
class UIMultiPaneElement: public TUIViewKind<78>
{
public:
	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;
	UIDescriptionElement* newInstance () override { return new UIMultiPaneElement; }

	uint32 style = 0;
	int32 tabWidth = 0;
};

// "graphics" (82).
class UIGraphicsElement: public TUIViewKind<82>
{
public:
	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool isValid () override { return !script.isEmpty (); }
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;
	UIDescriptionElement* newInstance () override { return new UIGraphicsElement; }

	String script;
};

// "customview" (84): "spacing" is read but neither written nor streamed.
class UICustomViewElement: public TUIViewKind<84>
{
public:
	void readAttributes (CmArray* attributes) override;
	// The spacing expression, then the own size and the children.
	bool resolve () override;
	UIDescriptionElement* newInstance () override { return new UICustomViewElement; }

	int32 spacing[4] = {0, 0, 0, 0};
	String spacingExpression;
};

// "scrollview" (88).
class UIScrollViewElement: public TUIViewKind<88>
{
public:
	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	// No background colour.
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;
	UIDescriptionElement* newInstance () override { return new UIScrollViewElement; }

	int32 style = 0;
	String horizontalValue;
	String verticalValue;
	String child;
	String backgroundColor;
};

// "extensible" (92): a direction word and flags.
class UIExtensibleElement: public TUIViewKind<92>
{
public:
	static constexpr uint32 kDirectionMask = 0x78;

	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool isValid () override { return !base.isEmpty () && !extension.isEmpty () && style != 0; }
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;
	UIDescriptionElement* newInstance () override { return new UIExtensibleElement; }

	uint32 style = 0;
	String base;
	String extension;
	int32 separatorSize = 0;
	int32 minTopLeft = 0;
	int32 minBottomRight = 0;
};

// "sizehandle" (93).
using UISizeHandleElement = TUIViewKind<93>;

// "hoverpad" (94): streams the style only.
class UIHoverPadElement: public TUIViewKind<94>
{
public:
	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;
	UIDescriptionElement* newInstance () override { return new UIHoverPadElement; }

	uint32 style = 0;
	int32 showDelay = -1;
	int32 hideDelay = -1;
	int32 setting = 1;
};

// "dependentcontentview" (95).
class UIDependentContentViewElement: public TUIViewKind<95>
{
public:
	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool isValid () override { return !templateName.isEmpty (); }
	// The template as a narrow stream text.
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;
	UIDescriptionElement* newInstance () override { return new UIDependentContentViewElement; }

	String templateName;
	uint32 style = 0;
};

// "texture" (98).
class UITextureElement: public TUIViewKind<98>
{
public:
	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool isValid () override { return !bitmap.isEmpty (); }
	bool load (FStream&) override { return false; }
	bool save (FStream&) override { return false; }
	UIDescriptionElement* newInstance () override { return new UITextureElement; }

	String bitmap;
	uint32 alignment = 0;  // "client"
	uint32 style = 0;
	uint16 alpha = 255;
};

// "render" (99).
class UIRenderElement: public TUIViewKind<99>
{
public:
	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool isValid () override { return !templateName.isEmpty (); }
	bool load (FStream&) override { return false; }
	bool save (FStream&) override { return false; }
	UIDescriptionElement* newInstance () override { return new UIRenderElement; }

	String templateName;
	int32 scale = 100;
	uint16 alpha = 255;
	// Read and written as left, top, width, height.
	URect clip;
	int32 renderState = 0;  // 0 on every read
};

// "windowcomposerview" (104): the common block, no stream form.
class UIWindowComposerViewElement: public TUIViewKind<104>
{
public:
	bool load (FStream&) override { return false; }
	bool save (FStream&) override { return false; }
	UIDescriptionElement* newInstance () override { return new UIWindowComposerViewElement; }
};

// "rack" (74): exactly a "rowcol".
using UIRackElement = TUIViewKind<74, UIRowColumnElement>;
