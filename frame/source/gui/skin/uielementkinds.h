#pragma once
// The element kinds of a view description that are not views. "property" has
// its attributes; the other kinds keep only name and data so far.

#include "gui/draw/ucolor.h"
#include "gui/draw/ugeometry.h"
#include "gui/skin/uidescriptionelement.h"

class UBitmap;
class UBitmapCollection;
class UBitmapFont;
class UFont;
class UPropertyCollection;
class UCursor;
class UIScript;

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

using UIHeaderElement = TUIElementKind<3>;
using UIResourcesElement = TUIElementKind<6>;
using UISchemeElement = TUIElementKind<21>;
using UIScriptsElement = TUIElementKind<27>;
using UIDefinitionsElement = TUIElementKind<29>;
using UITemplatesElement = TUIElementKind<33>;
using UIControllerElement = TUIElementKind<39>;
using UITagListElement = TUIElementKind<106>;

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

	// ---- Compiled script ----
	UIScriptElement () = default;
	UIScriptElement (const UIScriptElement&) = delete;
	UIScriptElement& operator= (const UIScriptElement&) = delete;
	// Releases the compiled script.
	~UIScriptElement () override;
	// Borrowed; null until compiled.
	UIScript* getCompiledScript () const { return compiledScript; }
	// Keeps the caller's reference; releases the previous script.
	void setCompiledScript (UIScript* script);
	// ---- End of compiled script ----

protected:
	String scriptText;
	// ---- Compiled script ----
	UIScript* compiledScript = nullptr;
	// ---- End of compiled script ----
};

#define UI_ELEMENT_KIND(Class, code, Base)                                                            \
	static constexpr int32 kElementCode = code;                                                    \
	UIDescriptionElement* newInstance () override { return new Class; }                            \
	int32 getCode () override { return code; }                                                     \
	bool isKindOf (int32 c) override { return c == code || Base::isKindOf (c); }

// "comment" (1): the "comment" attribute is the name.
class UICommentElement: public UIDescriptionElement
{
public:
	UI_ELEMENT_KIND (UICommentElement, 1, UIDescriptionElement)
	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
};

// "info" (4): a named value of the header.
class UIInfoElement: public UIDescriptionElement
{
public:
	UI_ELEMENT_KIND (UIInfoElement, 4, UIDescriptionElement)
	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;

	String value;
};

// "include" (5) and "translations" (26): "file" is the name, with "/" turned
// into the platform's separator.
class UIIncludeElement: public UIDescriptionElement
{
public:
	UI_ELEMENT_KIND (UIIncludeElement, 5, UIDescriptionElement)
	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;

	String condition;
};

using UITranslationsElement = TUIElementKind<26, UIIncludeElement>;

// "res" (7): a file of the description; valid with a path.
class UIResElement: public UIDescriptionElement
{
public:
	UI_ELEMENT_KIND (UIResElement, 7, UIDescriptionElement)
	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool isValid () override { return !path.isEmpty (); }
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;

	String path;  // UTF-8, separators already the platform's
};

// "bitmap" (8) and the kinds derived from it.
class UIBitmapElement: public UIResElement
{
public:
	UI_ELEMENT_KIND (UIBitmapElement, 8, UIResElement)
	static constexpr uint32 kImageTag = 0x504D4252;

	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;

	String mask;
	String colorize;
	int16 alpha = -1;
	uint32 group = 0;
	bool hasImage = false;  // set while the description holds an image made from it

	// ---- Loaded image ----
	UIBitmapElement () = default;
	~UIBitmapElement () override;
	UIBitmapElement (const UIBitmapElement&) = delete;
	UIBitmapElement& operator= (const UIBitmapElement&) = delete;

	UBitmap* getImage () const { return image; }
	// Takes a reference to the new image, then releases the old one.
	void setImage (UBitmap* newImage);
	// Forgets the image without releasing it: the caller takes the reference over.
	UBitmap* takeImage ();
	// ---- End of loaded image ----

protected:
	// ---- Loaded image ----
	UBitmap* image = nullptr;  // one reference, or null
	// ---- End of loaded image ----
};

class UIFilmstripElement: public UIBitmapElement
{
public:
	UI_ELEMENT_KIND (UIFilmstripElement, 9, UIBitmapElement)
	static const UIStyleWord alignWords[];

	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool isValid () override { return !path.isEmpty () && frameCount > 0; }
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;

	int32 frameCount = 0;
	int32 defaultFrame = 0;
	int32 frameAlign = 0;
	int32 interval = 100;
};

class UIDBitmapElement: public UIBitmapElement
{
public:
	UI_ELEMENT_KIND (UIDBitmapElement, 10, UIBitmapElement)
	static const UIStyleWord styleWords[];

	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;

	uint32 style = 0;
	Rect center;
};

class UISectionElement: public UIBitmapElement
{
public:
	UI_ELEMENT_KIND (UISectionElement, 13, UIBitmapElement)

	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool isValid () override { return !path.isEmpty () && rect.right > rect.left && rect.bottom > rect.top; }
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;

	Rect rect;
};

class UICursorElement: public UIResElement
{
public:
	UI_ELEMENT_KIND (UICursorElement, 14, UIResElement)

	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;

	int32 hotspotX = 0;
	int32 hotspotY = 0;

	// ---- Loaded cursor ----
	UICursorElement () = default;
	UICursorElement (const UICursorElement&) = delete;
	UICursorElement& operator= (const UICursorElement&) = delete;
	// Releases the loaded cursor.
	~UICursorElement () override;
	UCursor* cursor = nullptr;  // one reference; null until a cursor was made
	// ---- End of loaded cursor ----
};

class UIPresetElement: public UIResElement
{
public:
	UI_ELEMENT_KIND (UIPresetElement, 20, UIResElement)
	static constexpr uint32 kTemporary = 0x1;

	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;

	uint32 flags = 0;
};

// "color" (22) of the scheme section.
class UIColorElement: public UIDescriptionElement
{
public:
	UI_ELEMENT_KIND (UIColorElement, 22, UIDescriptionElement)

	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	// Alpha is not in the stream; loading makes it full.
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;

	UColor color;
	uint32 group = 0;
};

// "size" (23) of the scheme section.
class UISizeElement: public UIDescriptionElement
{
public:
	UI_ELEMENT_KIND (UISizeElement, 23, UIDescriptionElement)

	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;

	int32 value = 0;
};

// "define" (30): a number for size expressions.
class UIDefineElement: public UIDescriptionElement
{
public:
	UI_ELEMENT_KIND (UIDefineElement, 30, UIDescriptionElement)

	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;

	int32 value = 0;
};

// "windowcomposer" (102); not streamed.
class UIWindowComposerElement: public UIDescriptionElement
{
public:
	UI_ELEMENT_KIND (UIWindowComposerElement, 102, UIDescriptionElement)

	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool load (FStream&) override { return false; }
	bool save (FStream&) override { return false; }

	String storageID;
};

// "tagitem" (107): named after "template" when it has no name.
class UITagItemElement: public UIDescriptionElement
{
public:
	UI_ELEMENT_KIND (UITagItemElement, 107, UIDescriptionElement)

	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;

	String title;
};

// "valuedefine" (108): a value the builder makes; not streamed.
class UIValueDefineElement: public UIDescriptionElement
{
public:
	UI_ELEMENT_KIND (UIValueDefineElement, 108, UIDescriptionElement)
	static const UIStyleWord typeWords[];
	static const UIStyleWord scopeWords[];

	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool load (FStream&) override { return false; }
	bool save (FStream&) override { return false; }

	uint32 type = 0;
	uint32 scope = 0;
	int32 minimum = 0;
	int32 maximum = 0;
	int32 setting = 0;
	int32 defaultValue = 0;
	String lookup;
};

// "frame" (34), "row" (35), "col" (36): the direction is the kind's.
class UIFrameElement: public UIDescriptionElement
{
public:
	UI_ELEMENT_KIND (UIFrameElement, 34, UIDescriptionElement)

	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;

	int32 width = 0;
	int32 height = 0;
	int32 margin = 0;
	int32 spacing = 0;
	uint32 attachment = 0;
	uint32 style = 0;
	String title;
};

using UIRowElement = TUIElementKind<35, UIFrameElement>;
using UIColElement = TUIElementKind<36, UIFrameElement>;

// "for" (42): repeats its children over a range.
class UIForElement: public UIDescriptionElement
{
public:
	UI_ELEMENT_KIND (UIForElement, 42, UIDescriptionElement)
	static const UIStyleWord styleWords[];

	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;

	int32 rangeFirst = 0;
	int32 rangeSecond = 0;
	int32 offsetX = 0;
	int32 offsetY = 0;
	int32 step = 1;
	String condition;
	uint32 style = 0;
};

// "mutable" (44): neither name nor data are read.
class UIMutableElement: public UIDescriptionElement
{
public:
	UI_ELEMENT_KIND (UIMutableElement, 44, UIDescriptionElement)

	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;

	String variable;
	String setting;
	String impose;
	String condition;
	String child;
};

// "animation" (15): keeps its whole attribute list, replaced on every read.
class UIAnimationElement: public UIDescriptionElement
{
public:
	UI_ELEMENT_KIND (UIAnimationElement, 15, UIDescriptionElement)

	UIAnimationElement () = default;
	~UIAnimationElement () override;
	UIAnimationElement (const UIAnimationElement&) = delete;
	UIAnimationElement& operator= (const UIAnimationElement&) = delete;

	void readAttributes (CmArray* attributes) override;
	// Name, data, the kept attributes, then "bitmap" and "mode" (empty) when
	// the list has none.
	void writeAttributes (CmArray* attributes) override;
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;

	int16 mode = 0;
	CmArray* attributeList = nullptr;  // owning, or null
};

// "bitmapfont" (17).
class UIBitmapFontElement: public UIDescriptionElement
{
public:
	UI_ELEMENT_KIND (UIBitmapFontElement, 17, UIDescriptionElement)

	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;

	String bitmap;
	String characters;
	String characterWidths;
	int16 columns = 1;
	int16 givenWidth = 0;
	String fallback;

	// ---- Built fonts ----
	UIBitmapFontElement () = default;
	~UIBitmapFontElement () override;
	UIBitmapFontElement (const UIBitmapFontElement&) = delete;
	UIBitmapFontElement& operator= (const UIBitmapFontElement&) = delete;

	UBitmapFont* font = nullptr;          // one reference, or null
	UFont* fallbackFont = nullptr;        // owned, or null
	// ---- End of built fonts ----
};

// "customsettings" (31).
class UICustomSettingsElement: public UIDescriptionElement
{
public:
	UI_ELEMENT_KIND (UICustomSettingsElement, 31, UIDescriptionElement)
	static const UIStyleWord styleWords[];

	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;

	String title;
	uint32 style = 0;
	String category;
};

// "customitem" (32). The stream keeps name, data, style, title, group and
// condition only.
class UICustomItemElement: public UIDescriptionElement
{
public:
	UI_ELEMENT_KIND (UICustomItemElement, 32, UIDescriptionElement)
	static const UIStyleWord styleWords[];

	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;

	String title;
	uint32 style = 0;
	String group;
	String condition;
	String command;
	String alternative;
	String controller;
	String family;
	String shortcut;  // the key text as written
};

// "windowcomposeritem" (103); not streamed.
class UIWindowComposerItemElement: public UIDescriptionElement
{
public:
	UI_ELEMENT_KIND (UIWindowComposerItemElement, 103, UIDescriptionElement)
	static const UIStyleWord styleWords[];
	static const UIStyleWord locationWords[];

	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool load (FStream&) override { return false; }
	bool save (FStream&) override { return false; }

	String title;
	uint32 style = 0;
	uint32 location = 0;
	String exclusive;
};

// "font" (37): the font of the views inside it.
class UIFontElement: public UIDescriptionElement
{
public:
	UI_ELEMENT_KIND (UIFontElement, 37, UIDescriptionElement)
	static const UIStyleWord styleWords[];

	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;
	bool isValid () override { return !face.isEmpty () || !name.isEmpty (); }
	bool load (FStream& stream) override;
	bool save (FStream& stream) override;
	// The inverse of reading a font from the element: the font's face, size,
	// style bits, option word and colour text.
	void setFontFields (const UFont& font);

	String face;
	int32 size = 12;
	uint16 style = 0;
	int16 mode = 0;
	String color {"black"};
};

// "columns" (90) and "column" (91) of a list.
class UIColumnsElement: public UIDescriptionElement
{
public:
	UI_ELEMENT_KIND (UIColumnsElement, 90, UIDescriptionElement)
	static const UIStyleWord styleWords[];

	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;

	uint32 style = 0;
	String autosave;
};

class UIColumnElement: public UIDescriptionElement
{
public:
	UI_ELEMENT_KIND (UIColumnElement, 91, UIDescriptionElement)
	static const UIStyleWord typeWords[];
	static const UIStyleWord flagWords[];
	static constexpr uint32 kBitmapType = 0x10;

	void readAttributes (CmArray* attributes) override;
	void writeAttributes (CmArray* attributes) override;

	String title;
	uint32 justification = 1;
	int32 width = 0;
	int32 minWidth = 0;
	String tooltip;
	uint32 style = 0;
	uint32 disabled = 0;
};

// ---- Cached resource objects ----
// "bitmapcollection" (11): holds bitmap kinds and caches the collection made
// of their images.
class UIBitmapCollectionElement: public UIDescriptionElement
{
public:
	UI_ELEMENT_KIND (UIBitmapCollectionElement, 11, UIDescriptionElement)

	UIBitmapCollectionElement () = default;
	~UIBitmapCollectionElement () override;
	UIBitmapCollectionElement (const UIBitmapCollectionElement&) = delete;
	UIBitmapCollectionElement& operator= (const UIBitmapCollectionElement&) = delete;

	UBitmapCollection* collection = nullptr;  // one reference, or null
};

// "propertycollection" (12): holds "property" elements and caches the
// collection built of those whose condition held.
class UIPropertyCollectionElement: public UIDescriptionElement
{
public:
	UI_ELEMENT_KIND (UIPropertyCollectionElement, 12, UIDescriptionElement)

	UIPropertyCollectionElement () = default;
	~UIPropertyCollectionElement () override;
	UIPropertyCollectionElement (const UIPropertyCollectionElement&) = delete;
	UIPropertyCollectionElement& operator= (const UIPropertyCollectionElement&) = delete;

	UPropertyCollection* collection = nullptr;  // one reference, or null
};
// ---- End of cached resource objects ----
