#pragma once
// The element kinds of a view description that are not views. "property" has
// its attributes; the other kinds keep only name and data so far.

#include "gui/skin/uidescriptionelement.h"

// An element kind identified by its code, derived from the kind Base: it
// answers its code and asks Base for the others.
template <int32 kCode, class Base = UIDescriptionElement>
class TUIElementKind: public Base
{
public:
	static constexpr int32 kElementCode = kCode;

	TUIElementKind () = default;

	UIDescriptionElement* newInstance () override { return new TUIElementKind; }
	int32 getCode () override { return kCode; }
	bool isKindOf (int32 code) override { return code == kCode || Base::isKindOf (code); }
};

// "property" (41): one named value of its parent. Its "value" is the data;
// the title is kept as written.
class UIPropertyElement: public UIDescriptionElement
{
public:
	static constexpr int32 kElementCode = 41;
	static constexpr uint32 kEmbedded = 0x1;
	static const UIStyleWord styleWords[];

	UIPropertyElement () = default;

	void readAttributes (CmArray* attributes) override;
	// "name", "value", "title", "extra", "condition", "style".
	void writeAttributes (CmArray* attributes) override;
	UIDescriptionElement* newInstance () override { return new UIPropertyElement; }
	int32 getCode () override { return kElementCode; }
	bool isKindOf (int32 code) override { return code == kElementCode || UIDescriptionElement::isKindOf (code); }

	const String& getTitle () const { return title; }
	const String& getExtra () const { return extra; }
	const String& getCondition () const { return condition; }
	uint32 getStyle () const { return style; }

protected:
	String title;
	String extra;
	String condition;
	uint32 style = 0;
};

using UICommentElement = TUIElementKind<1>;
using UIHeaderElement = TUIElementKind<3>;
using UIInfoElement = TUIElementKind<4>;
using UIIncludeElement = TUIElementKind<5>;
using UIResourcesElement = TUIElementKind<6>;
using UIResElement = TUIElementKind<7>;
using UIBitmapElement = TUIElementKind<8, UIResElement>;
using UIFilmstripElement = TUIElementKind<9, UIBitmapElement>;
using UIDBitmapElement = TUIElementKind<10, UIBitmapElement>;
using UIBitmapCollectionElement = TUIElementKind<11>;
using UIPropertyCollectionElement = TUIElementKind<12>;
using UISectionElement = TUIElementKind<13, UIBitmapElement>;
using UICursorElement = TUIElementKind<14, UIResElement>;
using UIAnimationElement = TUIElementKind<15>;
using UIBitmapFontElement = TUIElementKind<17>;
using UIPresetElement = TUIElementKind<20, UIResElement>;
using UISchemeElement = TUIElementKind<21>;
using UIColorElement = TUIElementKind<22>;
using UISizeElement = TUIElementKind<23>;
using UITranslationsElement = TUIElementKind<26, UIIncludeElement>;
using UIScriptsElement = TUIElementKind<27>;
using UIDefinitionsElement = TUIElementKind<29>;
using UIDefineElement = TUIElementKind<30>;
using UICustomSettingsElement = TUIElementKind<31>;
using UICustomItemElement = TUIElementKind<32>;
using UITemplatesElement = TUIElementKind<33>;
using UIFrameElement = TUIElementKind<34>;
using UIRowElement = TUIElementKind<35, UIFrameElement>;
using UIColElement = TUIElementKind<36, UIFrameElement>;
using UIFontElement = TUIElementKind<37>;
using UIControllerElement = TUIElementKind<39>;
using UIForElement = TUIElementKind<42>;
using UIMutableElement = TUIElementKind<44>;
using UIColumnsElement = TUIElementKind<90>;
using UIColumnElement = TUIElementKind<91>;
using UIWindowComposerElement = TUIElementKind<102>;
using UIWindowComposerItemElement = TUIElementKind<103>;
using UITagListElement = TUIElementKind<106>;
using UITagItemElement = TUIElementKind<107>;
using UIValueDefineElement = TUIElementKind<108>;

// "variant" (38) and "set" (43): the "condition" attribute is the name.
class UIConditionElement: public UIDescriptionElement
{
public:
	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
};

using UIVariantElement = TUIElementKind<38, UIConditionElement>;
using UISetElement = TUIElementKind<43, UIConditionElement>;

// "skin" (2): the root of a description's tree. It answers the description
// that owns the tree and caches the six section elements once looked up.
class UISkinElement: public UIDescriptionElement
{
public:
	static constexpr int32 kElementCode = 2;

	explicit UISkinElement (UIDescription* owner = nullptr) : description (owner) {}

	UIDescription* getDescription () override { return description; }
	UIDescriptionElement* newInstance () override { return new UISkinElement; }
	int32 getCode () override { return kElementCode; }
	bool isKindOf (int32 code) override { return code == kElementCode || UIDescriptionElement::isKindOf (code); }

	UIDescription* description;
	UIDescriptionElement* header = nullptr;
	UIDescriptionElement* resources = nullptr;
	UIDescriptionElement* scheme = nullptr;
	UIDescriptionElement* templates = nullptr;
	UIDescriptionElement* scripts = nullptr;
	UIDescriptionElement* definitions = nullptr;
};

// "script" (28): its character data is the script text.
class UIScriptElement: public UIDescriptionElement
{
public:
	static constexpr int32 kElementCode = 28;

	void setText (const char8* text) override { scriptText.assign (text); }
	const char8* getText () override { return scriptText.text8 (); }
	// Name, data, script text.
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;
	UIDescriptionElement* newInstance () override { return new UIScriptElement; }
	int32 getCode () override { return kElementCode; }
	bool isKindOf (int32 code) override { return code == kElementCode || UIDescriptionElement::isKindOf (code); }

protected:
	String scriptText;
};
