// The element table: element names and creators by element code.

#include "gui/skin/uidescriptionelement.h"
#include "gui/skin/uielementkinds.h"
#include "gui/skin/uiviewelement.h"

#include <cstring>
#include <new>

namespace {

using Creator = UIDescriptionElement* (*) ();

// Gives each kind a plain function with the Creator signature, so the table can hold it as a
// pointer. Kind has to be constructible without arguments; a UISkinElement made this way starts
// with a null description, which its creator must fill in.
template <class Kind>
UIDescriptionElement* create ()
{
	// When memory runs out this yields null instead of throwing, so callers of createElement have
	// to check the result even for a code that has a creator.
	return new (std::nothrow) Kind;
}

// A row does not store its code: its position is the code. Row 41 has to be "property" because
// UIPropertyElement::kElementCode is 41, so a row inserted or removed in the middle would shift
// every later kind to a wrong code. New kinds go at the end, together with a larger
// kNumElementCodes.
struct Row
{
	// Must be set even where the creator is null, since findElementCode compares every row it
	// passes. Names must also be unique, or the later row could not be found.
	const char8* name;
	// Null marks a kind that is known by name but cannot be made.
	Creator creator;
};

// "fontres", "shape", "area", "brush" and "pen" have no creator: the reader
// skips them with their content.
const Row kElementTable[UIDescriptionElement::kNumElementCodes] = {
	{"unknown", &create<UIDescriptionElement>},
	{"comment", &create<UICommentElement>},
	{"skin", &create<UISkinElement>},
	{"header", &create<UIHeaderElement>},
	{"info", &create<UIInfoElement>},
	{"include", &create<UIIncludeElement>},
	{"resources", &create<UIResourcesElement>},
	{"res", &create<UIResElement>},
	{"bitmap", &create<UIBitmapElement>},
	{"filmstrip", &create<UIFilmstripElement>},
	{"dbitmap", &create<UIDBitmapElement>},
	{"bitmapcollection", &create<UIBitmapCollectionElement>},
	{"propertycollection", &create<UIPropertyCollectionElement>},
	{"section", &create<UISectionElement>},
	{"cursor", &create<UICursorElement>},
	{"animation", &create<UIAnimationElement>},
	{"fontres", nullptr},
	{"bitmapfont", &create<UIBitmapFontElement>},
	{"shape", nullptr},
	{"area", nullptr},
	{"preset", &create<UIPresetElement>},
	{"scheme", &create<UISchemeElement>},
	{"color", &create<UIColorElement>},
	{"size", &create<UISizeElement>},
	{"brush", nullptr},
	{"pen", nullptr},
	{"translations", &create<UITranslationsElement>},
	{"scripts", &create<UIScriptsElement>},
	{"script", &create<UIScriptElement>},
	{"definitions", &create<UIDefinitionsElement>},
	{"define", &create<UIDefineElement>},
	{"customsettings", &create<UICustomSettingsElement>},
	{"customitem", &create<UICustomItemElement>},
	{"templates", &create<UITemplatesElement>},
	{"frame", &create<UIFrameElement>},
	{"row", &create<UIRowElement>},
	{"col", &create<UIColElement>},
	{"font", &create<UIFontElement>},
	{"variant", &create<UIVariantElement>},
	{"controller", &create<UIControllerElement>},
	{"separated", &create<UISeparatedElement>},
	{"property", &create<UIPropertyElement>},
	{"for", &create<UIForElement>},
	{"set", &create<UISetElement>},
	{"mutable", &create<UIMutableElement>},
	{"view", &create<UIViewElement>},
	{"template", &create<UITemplateElement>},
	{"control", &create<UIControlElement>},
	{"align", &create<UIAlignElement>},
	{"alternative", &create<UIAlternativeElement>},
	{"button", &create<UIButtonElement>},
	{"helpbutton", &create<UIHelpButtonElement>},
	{"switch", &create<UISwitchElement>},
	{"checkbox", &create<UICheckBoxElement>},
	{"radiobutton", &create<UIRadioButtonElement>},
	{"radiogroup", &create<UIRadioGroupElement>},
	{"scrollbar", &create<UIScrollBarElement>},
	{"slider", &create<UISliderElement>},
	{"rangeslider", &create<UIRangeSliderElement>},
	{"knob", &create<UIKnobElement>},
	{"ringknob", &create<UIRingKnobElement>},
	{"text", &create<UITextElement>},
	{"edit", &create<UIEditElement>},
	{"valuebox", &create<UIValueBoxElement>},
	{"rationalbox", &create<UIRationalBoxElement>},
	{"updownbox", &create<UIUpDownBoxElement>},
	{"optmenu", &create<UIOptionMenuElement>},
	{"opttoggle", &create<UIOptionToggleElement>},
	{"bitmaptext", &create<UIBitmapTextElement>},
	{"image", &create<UIImageElement>},
	{"label", &create<UILabelElement>},
	{"textview", &create<UITextViewElement>},
	{"expandable", &create<UIExpandableElement>},
	{"rowcol", &create<UIRowColumnElement>},
	{"rack", &create<UIRackElement>},
	{"bitmapscale", &create<UIBitmapScaleElement>},
	{"bitmapdisplay", &create<UIBitmapDisplayElement>},
	{"decor", &create<UIDecorElement>},
	{"multipane", &create<UIMultiPaneElement>},
	{"listbox", &create<UIListBoxElement>},
	{"progressbar", &create<UIProgressBarElement>},
	{"bitmapradiobutton", &create<UIBitmapRadioButtonElement>},
	{"graphics", &create<UIGraphicsElement>},
	{"a", &create<UILinkElement>},
	{"customview", &create<UICustomViewElement>},
	{"scrolldisplay", &create<UIScrollDisplayElement>},
	{"texteditor", &create<UITextEditorElement>},
	{"pathselector", &create<UIPathSelectorElement>},
	{"scrollview", &create<UIScrollViewElement>},
	{"matrix", &create<UIMatrixElement>},
	{"columns", &create<UIColumnsElement>},
	{"column", &create<UIColumnElement>},
	{"extensible", &create<UIExtensibleElement>},
	{"sizehandle", &create<UISizeHandleElement>},
	{"hoverpad", &create<UIHoverPadElement>},
	{"dependentcontentview", &create<UIDependentContentViewElement>},
	{"popupoverlaygadget", &create<UIPopupOverlayGadgetElement>},
	{"keycommandmemo", &create<UIKeyCommandMemoElement>},
	{"texture", &create<UITextureElement>},
	{"render", &create<UIRenderElement>},
	{"dragpad", &create<UIDragPadElement>},
	{"bitmaptextswitch", &create<UIBitmapTextSwitchElement>},
	{"windowcomposer", &create<UIWindowComposerElement>},
	{"windowcomposeritem", &create<UIWindowComposerItemElement>},
	{"windowcomposerview", &create<UIWindowComposerViewElement>},
	{"exchangeable", &create<UIExchangeableElement>},
	{"taglist", &create<UITagListElement>},
	{"tagitem", &create<UITagItemElement>},
	{"valuedefine", &create<UIValueDefineElement>},
};

} // namespace

// Makes a new element by calling the creator in the row of that code. The table keeps no pointer
// to the result.
UIDescriptionElement* UIDescriptionElement::createElement (int32 code)
{
	// The range is tested before the row is touched, so the -1 of findElementCode may be passed
	// straight in. "pen" gives 25, which is in range but has no creator, and so ends in null as
	// well.
	if (code < 0 || code >= kNumElementCodes || !kElementTable[code].creator)
		return nullptr;
	return kElementTable[code].creator ();
}

// The reverse of findElementCode. The text is a literal of the table: it stays valid for the whole
// run and must not be freed.
const char8* UIDescriptionElement::getElementName (int32 code)
{
	// The creator is not tested here, so a kind that cannot be made still has its name: 16 gives
	// "fontres".
	if (code < 0 || code >= kNumElementCodes)
		return nullptr;
	return kElementTable[code].name;
}

// Case matters, and the whole name has to match: "bitmap" gives 8, "bitmapfont" 17 and "Bitmap"
// -1. A found code does not promise that createElement can make the element.
int32 UIDescriptionElement::findElementCode (const char8* name)
{
	if (!name)
		return -1;
	for (int32 code = 0; code < kNumElementCodes; code++)
		if (std::strcmp (kElementTable[code].name, name) == 0)
			return code;
	// Failure is -1 and not 0, because 0 is the code of the row named "unknown"; test for a
	// negative result.
	return -1;
}
