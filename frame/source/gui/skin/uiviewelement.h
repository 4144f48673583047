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

// The view kinds. Those without a class of their own read and write the
// common block only.
using UIHelpButtonElement = TUIViewKind<51>;
using UISwitchElement = TUIViewKind<52>;
using UIRadioButtonElement = TUIViewKind<54>;
using UIRadioGroupElement = TUIViewKind<55, UIRowColumnElement>;
using UIScrollBarElement = TUIViewKind<56>;
using UISliderElement = TUIViewKind<57>;
using UIRangeSliderElement = TUIViewKind<58, UISliderElement>;
using UIKnobElement = TUIViewKind<59>;
using UIRingKnobElement = TUIViewKind<60, UIKnobElement>;

// "text" and its derived kinds justify by a default of their own.
class UITextElement: public UIViewElement
{
public:
	static constexpr int32 kElementCode = 61;

	UIDescriptionElement* newInstance () override { return new UITextElement; }
	int32 getCode () override { return kElementCode; }
	bool isKindOf (int32 code) override { return code == kElementCode || UIViewElement::isKindOf (code); }

	// 0 (centred); the option menu answers 1 (left).
	virtual int32 getDefaultJustification () { return 0; }
};

class UIOptionMenuElement: public TUIElementKind<66, UITextElement>
{
public:
	UIDescriptionElement* newInstance () override { return new UIOptionMenuElement; }
	int32 getDefaultJustification () override { return 1; }
};

using UIEditElement = TUIViewKind<62, UITextElement>;
using UIValueBoxElement = TUIViewKind<63, UIEditElement>;
using UIRationalBoxElement = TUIViewKind<64, UITextElement>;
using UIUpDownBoxElement = TUIViewKind<65>;
using UIOptionToggleElement = TUIViewKind<67, UITextElement>;
using UIBitmapTextElement = TUIViewKind<68, UITextElement>;
using UIImageElement = TUIViewKind<69>;
using UILabelElement = TUIViewKind<70>;
using UITextViewElement = TUIViewKind<71>;
using UIExpandableElement = TUIViewKind<72>;
using UIRackElement = TUIViewKind<74, UIRowColumnElement>;
using UIBitmapScaleElement = TUIViewKind<75>;
using UIBitmapDisplayElement = TUIViewKind<76>;
using UIMultiPaneElement = TUIViewKind<78>;
using UIListBoxElement = TUIViewKind<79>;
using UIProgressBarElement = TUIViewKind<80>;
using UIBitmapRadioButtonElement = TUIViewKind<81>;
using UIGraphicsElement = TUIViewKind<82>;
using UILinkElement = TUIViewKind<83>;
using UICustomViewElement = TUIViewKind<84>;
using UIScrollDisplayElement = TUIViewKind<85>;
using UITextEditorElement = TUIViewKind<86>;
using UIPathSelectorElement = TUIViewKind<87>;
using UIScrollViewElement = TUIViewKind<88>;
using UIMatrixElement = TUIViewKind<89, UIListBoxElement>;
using UIExtensibleElement = TUIViewKind<92>;
using UISizeHandleElement = TUIViewKind<93>;
using UIHoverPadElement = TUIViewKind<94>;
using UIDependentContentViewElement = TUIViewKind<95>;
using UIPopupOverlayGadgetElement = TUIViewKind<96, UISwitchElement>;
using UIKeyCommandMemoElement = TUIViewKind<97, UIControlElement>;
using UITextureElement = TUIViewKind<98>;
using UIRenderElement = TUIViewKind<99>;
using UIDragPadElement = TUIViewKind<100>;
using UIBitmapTextSwitchElement = TUIViewKind<101, UISwitchElement>;
using UIWindowComposerViewElement = TUIViewKind<104>;
