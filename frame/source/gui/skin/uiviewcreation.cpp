// The view of one view element: its value, its kind's view, the attributes
// every view element shares, the controller's say and its place in the parent.

#include "gui/skin/uiwizard.h"

#include "base/fattributetable.h"
#include "graphed/ulinkview.h"
#include "gui/app/ulistvalue.h"
#include "gui/app/umatrixvalue.h"
#include "gui/app/utextvalue.h"
#include "gui/controls/ubitmapdisplay.h"
#include "gui/controls/ubitmapknob.h"
#include "gui/controls/ubitmapscrollbar.h"
#include "gui/controls/ubitmapslider.h"
#include "gui/controls/ubitmapswitch.h"
#include "gui/controls/ubitmaptextswitch.h"
#include "gui/controls/ublinkswitch.h"
#include "gui/controls/udragpad.h"
#include "gui/controls/udrawnscale.h"
#include "gui/controls/uhelpbutton.h"
#include "gui/controls/uiconswitch.h"
#include "gui/controls/ukeycommandmemo.h"
#include "gui/controls/uknob.h"
#include "gui/controls/uoptionmenu.h"
#include "gui/controls/upopupoverlaygadget.h"
#include "gui/controls/uradiogroup.h"
#include "gui/controls/urangeslider.h"
#include "gui/controls/uribbonslider.h"
#include "gui/controls/uringknob.h"
#include "gui/controls/utextswitch.h"
#include "gui/controls/utextureview.h"
#include "gui/controls/utransparentbutton.h"
#include "gui/dialogs/uwindowcomposer.h"
#include "gui/dialogs/uwindowcomposerdescription.h"
#include "gui/draw/uanimation.h"
#include "gui/draw/ubitmapcollection.h"
#include "gui/draw/udelegatedbitmap.h"
#include "gui/draw/ufilmstrip.h"
#include "gui/script/ugraphicsview.h"
#include "gui/views/uanimatedimage.h"
#include "gui/views/ucolumnlist.h"
#include "gui/views/ucolumnview.h"
#include "gui/views/uexpandview.h"
#include "gui/views/uextensibleview.h"
#include "gui/views/uhoverpad.h"
#include "gui/views/uimageview.h"
#include "gui/views/umatrixclient.h"
#include "gui/views/umatrixview.h"
#include "graphed/gcommand.h"
#include "graphed/gcommandmanager.h"
#include "gui/app/icontroller.h"
#include "gui/app/uapp.h"
#include "gui/app/ucolorvalue.h"
#include "gui/app/ucontrol.h"
#include "gui/app/ucursor.h"
#include "gui/app/uvalue.h"
#include "gui/app/uview.h"
#include "gui/controls/ubitmapcheckbox.h"
#include "gui/controls/ubitmaptextdisplay.h"
#include "gui/controls/ucheckbox.h"
#include "gui/controls/ulabel.h"
#include "gui/controls/utextdisplay.h"
#include "gui/controls/utextedit.h"
#include "gui/controls/utexteditorview.h"
#include "gui/app/unumericvalue.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ubitmapfont.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/ufont.h"
#include "gui/draw/uscheme.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uidescriptionfonts.h"
#include "gui/skin/uielementkinds.h"
#include "gui/skin/uitemplatebuilder.h"
#include "gui/skin/uviewclass.h"
#include "gui/skin/uiviewelement.h"
#include "gui/skin/upropertycollection.h"
#include "gui/utranslator.h"
#include "gui/skin/utaglist.h"
#include "gui/views/ualignview.h"
#include "gui/views/ualternateview.h"
#include "gui/views/ucustomview.h"
#include "gui/views/ucustomviewsettings.h"
#include "gui/views/uframe.h"
#include "gui/views/ulistbox.h"
#include "gui/views/upathselectorview.h"
#include "gui/views/umultipane.h"
#include "gui/views/urackview.h"
#include "gui/views/urowcolumn.h"
#include "gui/views/uscrolldisplay.h"
#include "gui/views/usizehandleview.h"
#include "gui/views/utextview.h"
#include "gui/views/uupdownbox.h"
#include "gui/views/uvaluebox.h"
#include "gui/views/utooltip.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// The numbers are what getCode () returns, so they have to agree with the element classes. The
// last two entries repeat 45 and 105 as the bounds that createViewFromElement tests. The range has
// gaps (46, 88, 102, 103), and the columns codes 90 and 91 lie inside it though they are not views
// of their own; for all of these ViewMaker::make () returns null.
enum ElementCode : int32
{
	kFontCode = 37,
	kPropertyCode = 41,
	kViewCode = 45,
	kControlCode = 47,
	kAlignCode = 48,
	kAlternativeCode = 49,
	kButtonCode = 50,
	kHelpButtonCode = 51,
	kSwitchCode = 52,
	kCheckBoxCode = 53,
	kRadioButtonCode = 54,
	kRadioGroupCode = 55,
	kScrollBarCode = 56,
	kSliderCode = 57,
	kRangeSliderCode = 58,
	kKnobCode = 59,
	kRingKnobCode = 60,
	kTextCode = 61,
	kEditCode = 62,
	kValueBoxCode = 63,
	kRationalBoxCode = 64,
	kUpDownBoxCode = 65,
	kOptionMenuCode = 66,
	kOptionToggleCode = 67,
	kBitmapTextCode = 68,
	kImageCode = 69,
	kLabelCode = 70,
	kTextViewCode = 71,
	kExpandableCode = 72,
	kRowColumnCode = 73,
	kRackCode = 74,
	kBitmapScaleCode = 75,
	kBitmapDisplayCode = 76,
	kDecorCode = 77,
	kMultiPaneCode = 78,
	kListBoxCode = 79,
	kProgressBarCode = 80,
	kBitmapRadioButtonCode = 81,
	kGraphicsCode = 82,
	kLinkCode = 83,
	kCustomViewCode = 84,
	kScrollDisplayCode = 85,
	kTextEditorCode = 86,
	kPathSelectorCode = 87,
	kMatrixCode = 89,
	kColumnsCode = 90,
	kColumnCode = 91,
	kExtensibleCode = 92,
	kSizeHandleCode = 93,
	kHoverPadCode = 94,
	kDependentContentCode = 95,
	kPopupOverlayGadgetCode = 96,
	kKeyCommandMemoCode = 97,
	kTextureCode = 98,
	kRenderCode = 99,
	kDragPadCode = 100,
	kBitmapTextSwitchCode = 101,
	kWindowComposerViewCode = 104,
	kExchangeableCode = 105,
	kFirstViewCode = 45,
	kLastViewCode = 105
};

// Cross picks the class of the check box, while radio, push and use-font are applied afterwards to
// whatever box was made, if it is a UCheckBoxBase.
constexpr uint32 kCheckBoxCross = 0x1;
constexpr uint32 kCheckBoxRadio = 0x2;
constexpr uint32 kCheckBoxUseFont = 0x4;
constexpr uint32 kCheckBoxPush = 0x8;
constexpr uint32 kNoRemoteFlag = 0x10000;

// Switch style words and the scheme's kinds that may stand in for them.
constexpr uint32 kSchemeSwitch = 0x10000;
// The two switch styles for which a titled switch may become the scheme's own push button.
constexpr int32 kPushSwitch = 0;
constexpr int32 kButtonSwitch = 4;
// Kinds a scheme may or may not make. Their callers have a fallback for a null control.
constexpr int32 kSchemeKnobKind = 6;
constexpr int32 kSchemeSwitchKind = 7;
constexpr uint32 kDefaultBlinkRate = 120;
// With neither bit set, a radio group leaves its children where their own elements place them.
constexpr uint32 kHorizontalGroup = 0x1;
constexpr uint32 kVerticalGroup = 0x2;
constexpr int32 kSliderWithoutBackground = 0x400000;
// This is the top bit, so the style, held as int32, is cast back to unsigned before the test.
constexpr uint32 kMultiHandleSlider = 0x80000000;
constexpr uint32 kTiledTexture = 0x1;
constexpr uint32 kScaledTexture = 0x2;
// Predefined colours.
constexpr int32 kOpaqueWhite = 1;
// Stands in for the strip colour of a slider and the colour of a drag pad when the element names
// none.
constexpr int32 kOpaqueGreen = 15;
// What the "animation-mode" words set of an animation's flags.
constexpr uint16 kAnimationModeBits = 0x3FF;

// The colour properties of a table and the client colour each sets.
struct MatrixColor
{
	const char8* name;
	int32 index;
};
// The indexes are the client view's own and do not run on: 8 and 9 have no property here, and
// "stripedRowColor" sets 10.
constexpr MatrixColor kMatrixColors[] = {
    {"backColor", 0},       {"foreColor", 1},       {"selectColor", 2}, {"selectTextColor", 3},
    {"sortedTextColor", 4}, {"lineColor1", 5},      {"lineColor2", 6},  {"focusColor", 7},
    {"stripedRowColor", 10}};

FTranslatedString browseTitle ("Browse...");

// The font of the nearest enclosing "font" element.
bool getEnclosingFont (UIDescriptionElement* element, UFont& font)
{
	// False when no "font" element encloses this one or when it yields no font. Callers use the
	// font only on true and otherwise leave the view's own in place.
	UIDescriptionElement* fontElement = element->findAncestorOfKind (kFontCode);
	return fontElement && fontFromElement (static_cast<UIFontElement*> (fontElement), font);
}

UScheme* currentScheme ()
{
	return UScheme::currentOrDefault ();
}

// Without a scheme the metric is 0, so a size that was missing stays 0.
int32 schemeMetric (const char8* name)
{
	UScheme* scheme = currentScheme ();
	return scheme ? scheme->getMetric (UScheme::getMetricIndex (name)) : 0;
}

} // namespace

//------------------------------------------------------------------------------

namespace {

// The kinds of this builder; the caller has substituted names where needed.
class ViewMaker
{
public:
	// One maker serves one element. The rectangle starts as the element's, and the make functions
	// widen or fill it in place before they construct the view, so make () is meant to run once.
	// Controller and value may be null.
	ViewMaker (UIWizard& wizard, UIViewElement* element, IController* controller, UValue* value)
	: wizard (wizard), element (element), controller (controller), value (value)
	{
		element->getSizeRect (rect);
	}

	UView* make ()
	{
		// Each case picks the function that knows the element's class, and the static casts in
		// those functions rely on this code. Null means that no view is made, and
		// createViewFromElement then skips all the shared attributes.
		switch (element->getCode ())
		{
		case kViewCode: return makeView ();
		case kControlCode: return makeControl ();
		case kAlignCode: return makeAlign ();
		case kButtonCode: return makeButton ();
		case kCheckBoxCode: return makeCheckBox ();
		case kRowColumnCode: return makeRowColumn ();
		case kRackCode: return makeRack ();
		case kDecorCode: return makeDecor ();
		// Switches, help buttons, radio buttons and radio groups.
		case kHelpButtonCode: return makeHelpButton ();
		case kSwitchCode: return makeSwitch ();
		case kBitmapTextSwitchCode: return makeBitmapTextSwitch ();
		case kRadioButtonCode:
		case kBitmapRadioButtonCode: return makeRadioButton ();
		case kRadioGroupCode: return makeRadioGroup ();
		// Position controls.
		case kScrollBarCode: return makeScrollBar ();
		case kSliderCode: return makeSlider ();
		case kRangeSliderCode: return makeRangeSlider ();
		case kKnobCode: return makeKnob ();
		case kRingKnobCode: return makeRingKnob ();
		case kBitmapScaleCode: return makeBitmapScale ();
		case kBitmapDisplayCode: return makeBitmapDisplay ();
		case kProgressBarCode:
			return makeStandard (UScheme::kProgressBar, int32 (static_cast<UIProgressBarElement*> (element)->style));
		// Texts.
		case kTextCode:
		case kEditCode:
		case kValueBoxCode:
		case kOptionMenuCode:
		case kOptionToggleCode:
		// These six share one function because they differ mainly in the class of the display;
		// title, width, colours and units are handled alike.
		case kBitmapTextCode: return makeTextKind ();
		case kRationalBoxCode: return makeRationalBox ();
		case kUpDownBoxCode: return makeUpDownBox ();
		case kLabelCode: return makeLabel ();
		case kTextViewCode: return makeTextView ();
		case kListBoxCode: return makeListBox ();
		case kLinkCode: return makeLink ();
		case kScrollDisplayCode: return makeScrollDisplay ();
		case kTextEditorCode: return makeTextEditor ();
		case kPathSelectorCode:
			// The temporary wide title lives to the end of this expression, long enough for the
			// constructor to read its text.
			return new UPathSelectorView (rect, int32 (static_cast<UIPathSelectorElement*> (element)->style), nullptr,
			                              wideTitle ().text16 (), browseTitle.get (), value);
		// Pictures and views that draw themselves.
		case kImageCode: return makeImage ();
		case kGraphicsCode: return makeGraphics ();
		case kSizeHandleCode: return new USizeHandleView (rect, 1, 1);
		case kPopupOverlayGadgetCode: return makePopupOverlayGadget ();
		case kKeyCommandMemoCode: return new UKeyCommandMemo (rect, nullptr);
		case kTextureCode: return makeTexture ();
		case kRenderCode: return makeRender ();
		case kDragPadCode: return makeDragPad ();
		// Containers, composed views and tables.
		case kAlternativeCode:
			return new UAlternateView (rect, value, static_cast<UIAlternativeElement*> (element)->style);
		case kExpandableCode: return makeExpandable ();
		case kMultiPaneCode: return makeMultiPane ();
		case kCustomViewCode: return makeCustomView ();
		case kMatrixCode: return makeMatrix ();
		case kExtensibleCode: return makeExtensible ();
		case kHoverPadCode: return makeHoverPad ();
		case kDependentContentCode: return makeDependentContent ();
		case kWindowComposerViewCode: return makeWindowComposerView ();
		case kExchangeableCode: return makeExchangeable ();
		default: return nullptr;
		}
	}

private:
	UIWizard& wizard;
	UIViewElement* element;
	IController* controller;
	// Borrowed: createViewFromElement holds the reference and releases it after the view is
	// finished.
	UValue* value;
	// The frame for the new view. Adjust it before the constructor call, since later changes do
	// not reach the view.
	URect rect;

	const String& title () const { return element->title; }
	// Widens a copy, so the element's own title keeps its form. The caller must keep the returned
	// string alive as long as it uses the text16 pointer.
	String wideTitle () const
	{
		String wide (element->title);
		wide.makeWide ();
		return wide;
	}

	// Null, whether for want of a controller or because it declines, sends the caller on to its
	// own way of making the view.
	UView* fromController ()
	{
		return controller ? controller->createView (element, wizard.getDescription ()) : nullptr;
	}

	// The element's value, style, "bgcolor" and enclosing font.
	UView* makeTextEditor ()
	{
		auto* editor = static_cast<UITextEditorElement*> (element);
		auto* view = new UTextEditorView (rect, value, int32 (editor->style));
		UColor color;
		// The text is parsed as a plain colour, without the resolveColor step that the other kinds
		// use. An unreadable colour leaves the editor's own.
		if (!editor->backgroundColor.isEmpty () && color.parseString (editor->backgroundColor.text8 ()))
			view->setBackgroundColor (color);
		UFont font;
		if (getEnclosingFont (element, font))
			view->setFont (font);
		return view;
	}

	UView* makeRationalBox ()
	{
		auto* text = static_cast<UITextElement*> (element);
		defaultSize ("buttonwidth", "buttonheight");
		// The dynamic cast gives null for a missing value and for one of another class, and the
		// box is then made without a value.
		auto* box = new URationalValueBox (rect, int32 (text->style), title ().text8 (),
		                                   dynamic_cast<URationalValue*> (value));
		box->setTextAlignment (int32 (text->justification));
		return box;
	}

	// Sources are tried in order: the controller, a template of the element's name, a registered
	// view class of that name. What is left is a plain view with the title, so this function does
	// not return null.
	UView* makeView ()
	{
		// Stays in scope until the function returns, so the controller call and both lookups run
		// under it. The name is read from the element after this line.
		UIWizard::NameSubstitution substitution (wizard, element);
		if (UView* view = fromController ())
			return view;

		const char8* name = element->getName ().text8 ();
		if (UIDescriptionElement* source = wizard.getDescription ()->findTemplate (name))
		{
			IController* templateController = controller;
			// "data" may name a sub-controller for the template's content. If the controller knows
			// none of that name, the template gets the controller itself.
			if (!element->getData ().isEmpty () && controller)
				if (IController* sub = controller->getController (element->getData ().text8 ()))
					templateController = sub;
			UView* view = collapseSingleChildView (wizard.buildTemplate (source, templateController, nullptr));
			if (view)
			{
				// Each side missing from the element comes from the built template, separately. An
				// element 0 wide and 50 high with a template of 200 by 100 gives a view of 200 by
				// 50, at the element's position.
				URect frame (rect);
				if (frame.rect.getWidth () <= 0)
					frame.setWidth (view->getFrame ().rect.getWidth ());
				if (frame.rect.getHeight () <= 0)
					frame.setHeight (view->getFrame ().rect.getHeight ());
				// A frame that already fits is not set again.
				if (!(frame.rect == view->getFrame ().rect))
					view->setFrame (frame, false);
				return view;
			}
		}
		else if (UViewClass* viewClass = UViewClass::find (name))
		{
			if (UView* view = viewClass->getCreator () (element, controller))
			{
				if (element->attachment != 0)
					view->setAttachment (element->attachment);
				return view;
			}
		}
		// Reached when the name matches neither a template nor a class, and also when the one that
		// matched made nothing. A template that builds nothing does not lead to the class lookup.
		return new UView (rect, title ().text8 ());
	}

	// The controller comes first, then the creator of the control class the element names, then
	// the application. An unknown class, or a creator that returns null, still gives the
	// application its chance. Without an application the result is null.
	UView* makeControl ()
	{
		UIWizard::NameSubstitution substitution (wizard, element);
		if (UView* view = fromController ())
			return view;
		UIControlElement* control = static_cast<UIControlElement*> (element);
		String className;
		if (control->getClassName (className) && !className.isEmpty ())
		{
			if (UControlClass* controlClass = UControlClass::find (className.text8 ()))
			{
				if (UView* view = controlClass->getCreator () (element, controller))
				{
					if (element->attachment != 0)
						view->setAttachment (element->attachment);
					return view;
				}
			}
		}
		return gApplication ? gApplication->createControl (element, controller) : nullptr;
	}

	UView* makeAlign ()
	{
		UIAlignElement* align = static_cast<UIAlignElement*> (element);
		// A style of 0 counts as not given and becomes 3.
		uint32 style = align->style ? align->style : 3;
		// An empty group is passed as null, so the view can tell it from a named one.
		return new UAlignView (rect, style, align->group.isEmpty () ? nullptr : align->group.text8 ());
	}

	UView* makeButton ()
	{
		defaultSize ("buttonwidth", "buttonheight");
		UControl* button = makeStandard (UScheme::kPushButton, 0, title ().text16 ());
		// The scheme may make no button, so the pointer is tested before the default flag is set.
		if (button && static_cast<UIButtonElement*> (element)->isDefaultButton)
			button->setDefaultControl (true);
		return button;
	}

	UView* makeCheckBox ()
	{
		UICheckBoxElement* checkBox = static_cast<UICheckBoxElement*> (element);
		// Both sides use the height metric, which makes a box without a size square.
		defaultSize ("checkboxheight", "checkboxheight");

		String text (title ());
		if (!checkBox->titleValue.isEmpty () && controller)
		{
			// The key is copied because the builder's buffer is reused by the next substitution.
			// If the controller's object is a value, its text replaces the title; otherwise the
			// title stays.
			String key (wizard.substituteVariables (checkBox->titleValue.text8 (), false));
			CmObject* object = controller->getObject (key.text8 ());
			if (object && object->isKindOf ("UValue"))
			{
				static_cast<UValue*> (object)->toString (text);
			}
		}

		UControl* control = nullptr;
		UBitmap* bitmap = checkBox->bitmap.isEmpty () ? nullptr
		                                              : wizard.getDescription ()->getBitmap (checkBox->bitmap.text8 (), true);
		// A bitmap takes precedence over the cross word, and the scheme's standard box is the last
		// choice. A named bitmap that the description lacks counts as none.
		if (bitmap)
			control = new UBitmapCheckBox (rect, value, text.text8 (), bitmap);
		else if (checkBox->style & kCheckBoxCross)
			control = new UCrossCheckBox (rect, value, text.text8 ());
		else
			control = makeStandard (UScheme::kCheckBox, 0, text.text16 ());

		// The drawn kinds take the behaviour words; the system's own box has none.
		if (control && control->isKindOf ("UCheckBoxBase"))
		{
			UCheckBoxBase* box = static_cast<UCheckBoxBase*> (control);
			// The words add to the flags the box already has; a missing word clears nothing.
			uint16 flags = box->getFlags ();
			if (checkBox->style & kCheckBoxRadio)
				flags |= UCheckBoxBase::kRadio;
			if (checkBox->style & kCheckBoxPush)
				flags |= UCheckBoxBase::kPush;
			box->setFlags (flags);
			UFont font;
			if ((checkBox->style & kCheckBoxUseFont) && getEnclosingFont (element, font))
				box->setFont (font);
		}
		return control;
	}

	UView* makeRowColumn ()
	{
		UIRowColumnElement* rowColumn = static_cast<UIRowColumnElement*> (element);
		URowColumn* view = new URowColumn (rect, rowColumn->style);
		configureRowColumn (view, rowColumn);
		return view;
	}

	UView* makeRack ()
	{
		UIRowColumnElement* rowColumn = static_cast<UIRowColumnElement*> (element);
		URackView* view = new URackView (rect, rowColumn->style, value);
		// The rack is set up by the same function as the row-column view, since its element has
		// the same fields.
		configureRowColumn (view, rowColumn);
		return view;
	}

	void configureRowColumn (URowColumn* view, UIRowColumnElement* rowColumn)
	{
		view->setName (title ().text8 ());
		// Four margins in the order setMargins takes them; the cell size goes to the layout, not
		// to the view.
		const int32* s = rowColumn->spacing;
		view->setMargins (s[0], s[1], s[2], s[3]);
		view->getLayout ().setCellPitch (rowColumn->cellSize);
	}

	UView* makeDecor ()
	{
		UIDecorElement* decor = static_cast<UIDecorElement*> (element);
		UFrame* frame = new UFrame (rect, decor->style, nullptr);
		UColor color;
		// A colour that cannot be resolved leaves the frame's own colour in place.
		if (!decor->backgroundColor.isEmpty () && wizard.resolveColor (decor->backgroundColor.text8 (), color))
			frame->setFrameColor (UBrush (color));
		if (!title ().isEmpty ())
			frame->setName (wizard.substituteVariables (title ().text8 (), false));
		// Set without a test, so an attachment of 0 reaches the frame as well. The shared code in
		// createViewFromElement passes on nonzero ones only.
		frame->setAttachment (element->attachment);
		return frame;
	}

	UView* makeMultiPane ()
	{
		UIMultiPaneElement* paneElement = static_cast<UIMultiPaneElement*> (element);
		auto* view = new UMultiPane (rect, paneElement->style);
		if (!title ().isEmpty ())
			view->setName (title ().text8 ());
		// The value found by the element's name goes first. Failing that, "data" is looked up in
		// the controller. The pane may still end up with a null value.
		UValue* paneValue = value;
		if (!paneValue && controller && !element->getData ().isEmpty ())
			paneValue = controller->getValue (element->getData ().text8 ());
		view->setValue (paneValue);
		if (paneElement->tabWidth > 0)
			view->setFixedTabWidth (paneElement->tabWidth);
		return view;
	}

	UView* makeCustomView ()
	{
		// The name designates settings, not a value. The controller's own settings override those
		// of the description. With neither there is no view.
		const char8* settingsName = element->getName ().text8 ();
		UCustomViewSettings* settings = nullptr;
		if (controller)
			if ((settings = UCustomViewSettings::fromController (controller->getController (settingsName))))
				settings->addRef ();
		if (!settings)
			settings = wizard.getDescription ()->getCustomSettings (settingsName);
		if (!settings)
			return nullptr;
		auto* view = new UCustomView (settings, controller, rect);
		const int32* s = static_cast<UICustomViewElement*> (element)->spacing;
		view->getLayout ().setMetrics (s[0], s[1], s[2], s[3]);
		return view;
	}

	UView* makeExchangeable ()
	{
		UIExchangeableElement* exchangeable = static_cast<UIExchangeableElement*> (element);
		UTagList* list = nullptr;
		if (!exchangeable->templateList.isEmpty ())
			list = wizard.getDescription ()->getTagList (exchangeable->templateList.text8 ());
		// Without a usable named list, one is made from the element itself. This also covers a
		// name that the description does not know.
		if (!list)
			list = UIDescription::createTagList (element);
		if (!list)
			return nullptr;
		UView* view = new UExchangeableView (list, rect, value, exchangeable->style, controller, &wizard);
		// Drops this function's reference once the view is built, so the view has to hold its own.
		list->release ();
		return view;
	}

	// "data" names the text value and "modeval" the mode value; a bitmap
	// font draws the text when "bitmapfont" names one.
	UView* makeScrollDisplay ()
	{
		UIScrollDisplayElement* ticker = static_cast<UIScrollDisplayElement*> (element);
		// The value the name designates; without one, the value "data" names.
		CmObject* text = value ? nullptr : wizard.findValue (element->getData ().text8 (), controller);
		CmObject* mode = ticker->modeValue.isEmpty () ? nullptr : wizard.findValue (ticker->modeValue.text8 (), controller);
		// The lookup result and its use as a value are kept apart: an object of another kind is
		// not shown, but it is still released at the end.
		UValue* textValue = value ? value : text && text->isKindOf ("UValue") ? static_cast<UValue*> (text) : nullptr;
		UValue* modeValue = mode && mode->isKindOf ("UValue") ? static_cast<UValue*> (mode) : nullptr;
		UBitmapFont* font =
		    ticker->bitmapFont.isEmpty () ? nullptr : description ()->getBitmapFont (substituted (ticker->bitmapFont).text8 ());
		UScrollDisplayDef* definition = nullptr;
		int32 scrollStyle = 0;
		if (font)
		{
			definition = new UBitmapScrollDisplayDef (font);
			// A font with transparency gets style bits here. An opaque one keeps style 0, which
			// the background step below uses as its sign.
			if (font->hasTransparency ())
				scrollStyle = 0x880;
		}
		UScrollDisplay* display = new UScrollDisplay (rect, textValue, scrollStyle, definition, modeValue,
		                                              title ().text8 (), int32 (ticker->style));
		if (!font)
		{
			// The enclosing font; without one, the element's first font child.
			UFont textFont;
			if (getEnclosingFont (element, textFont))
				display->setFont (textFont);
			else
				for (int32 i = 0; i < element->countChildren (); i++)
				{
					// The first font child decides: the search ends there even if no font can be
					// made from it.
					UIDescriptionElement* child = element->getChild (i);
					if (child->getCode () != kFontCode)
						continue;
					if (fontFromElement (static_cast<UIFontElement*> (child), textFont))
						display->setFont (textFont);
					break;
				}
		}
		else if (scrollStyle == 0)
		{
			// Reached with an opaque bitmap font. It gets the list background of the main scheme,
			// if there is one.
			if (UScheme* scheme = UScheme::getMainScheme ())
				display->setBackground (scheme->getBrush (UScheme::getColorNameIndex ("listback")));
		}
		// Zero means not given for step, distance and rate, and the display keeps its own setting.
		// A missing "rate" is read as 0, so it ends up here too.
		if (ticker->step != 0)
			display->step = ticker->step;
		if (ticker->distance != 0)
			display->gap = ticker->distance;
		if (ticker->rate != 0)
			display->setInterval (ticker->rate);
		// Both lookups returned a reference, which is given back after the display has been
		// constructed. When the element's own value was used, text is null because no lookup took
		// place.
		if (text)
			text->release ();
		if (mode)
			mode->release ();
		return display;
	}

	// ---- Helpers of the kinds below ----

	UIDescription* description () { return wizard.getDescription (); }

	// The text with the builder's variables replaced (a copy: the builder's
	// buffer lives only until the next substitution).
	String substituted (const String& text, bool translate = false)
	{
		return String (wizard.substituteVariables (text.text8 (), translate));
	}

	// The title as text kinds show it: translated when "title" gave it.
	String shownTitle () { return substituted (title (), element->titleTranslated != 0); }

	// Null for an empty name or a bitmap the description lacks.
	UBitmap* bitmapOf (const String& name, bool substitute)
	{
		if (name.isEmpty ())
			return nullptr;
		// A substituted name is a temporary that lives until this call returns. Callers pass false
		// for names that are to be taken literally.
		return description ()->getBitmap (substitute ? substituted (name).text8 () : name.text8 (), true);
	}

	// Accepts null and returns null for any bitmap of another kind, so callers can test a lookup
	// and its kind in one condition.
	static UFilmStrip* asFilmStrip (UBitmap* bitmap)
	{
		return bitmap && bitmap->isKindOf ("UFilmStrip") ? static_cast<UFilmStrip*> (bitmap) : nullptr;
	}

	// The controller's object of the (substituted) name when it is a value;
	// null for an empty name or without a controller.
	UValue* controllerValue (const String& name, bool substitute = true)
	{
		if (name.isEmpty () || !controller)
			return nullptr;
		// The object is borrowed and not released, unlike the results of findValue elsewhere in
		// this file.
		CmObject* object = controller->getObject (substitute ? substituted (name).text8 () : name.text8 ());
		return object && object->isKindOf ("UValue") ? static_cast<UValue*> (object) : nullptr;
	}

	// Each side is handled separately, and only an exact 0 is replaced. A button of 80 by 0 keeps
	// its 80 and takes the scheme's height.
	void defaultSize (const char8* widthMetric, const char8* heightMetric)
	{
		if (rect.rect.getWidth () == 0)
			rect.setWidth (schemeMetric (widthMetric));
		if (rect.rect.getHeight () == 0)
			rect.setHeight (schemeMetric (heightMetric));
	}

	// An empty rectangle takes the size, keeping its place.
	void sizeWhenEmpty (int32 width, int32 height)
	{
		// Unlike defaultSize, this replaces both sides together, because the size comes from a
		// picture whose proportions belong together.
		if (!rect.rect.isEmpty ())
			return;
		rect.setWidth (width);
		rect.setHeight (height);
	}

	// ---- Switches, help buttons, radio buttons and radio groups ----

	UView* makeHelpButton ()
	{
		defaultSize ("buttonwidth", "buttonheight");
		auto* help = static_cast<UIHelpButtonElement*> (element);
		// A named string, so that the pointer taken from it stays valid through the constructor.
		// An empty title is passed as null.
		String wide (wideTitle ());
		return new UHelpButton (rect, title ().isEmpty () ? nullptr : wide.text16 (), help->locator.text8 ());
	}

	UView* makeRadioButton ()
	{
		// The height metric serves for both sides, as with check boxes.
		defaultSize ("radiobuttonheight", "radiobuttonheight");
		return makeStandard (UScheme::kRadioButton, 0, title ().text16 ());
	}

	UView* makeSwitch ()
	{
		auto* switchElement = static_cast<UISwitchElement*> (element);
		const int32 style = int32 (switchElement->style);
		// The scheme gets the first try when the style asks for it. A control it makes is returned
		// at once, so event scripts, opacity and popup template are not applied to it. Null
		// continues with the kinds below.
		if (switchElement->style & kSchemeSwitch)
			if (UControl* control = makeStandard (kSchemeSwitchKind, style))
				return control;

		const bool scripted = switchElement->hasEventScripts ();
		UAnimatedBitmap* animated = nullptr;
		// The title decides the family. Only the untitled branch can set the animated bitmap; for
		// a titled switch it stays null.
		UView* result = title ().isEmpty () ? makeUntitledSwitch (switchElement, scripted, animated)
		                                     : makeTitledSwitch (switchElement);
		// Has to precede the release below, since the animated bitmap is passed along.
		if (result && scripted)
			wizard.setUIEventExecutors (result, switchElement->eventScripts, animated);
		if (animated)
			animated->release ();
		// A negative opacity means none was given. Otherwise the low eight bits count: 255 stays
		// 255, 256 becomes 0.
		if (result && result->isKindOf ("USwitchBase") && switchElement->opacity >= 0)
			static_cast<USwitchBase*> (result)->setBitmapAlpha (uint8 (switchElement->opacity & 0xFF));
		if (result && !switchElement->templateName.isEmpty () && result->isKindOf ("UControl"))
			static_cast<UControl*> (result)->setPopupTemplate (switchElement->templateName.text8 (), controller);
		return result;
	}

	// "rate" as an unsigned number; 120 when it is none.
	static uint32 blinkRate (const String& text)
	{
		const char8* digits = text.text8 ();
		// strtoul alone would accept leading blanks and a sign, so the first character must be a
		// digit. "250" gives 250, while "-5", "250ms" and the name of a value give 120. The cast
		// is needed because isdigit is undefined for negative characters.
		if (!digits || !std::isdigit (static_cast<unsigned char> (*digits)))
			return kDefaultBlinkRate;
		char8* end = nullptr;
		unsigned long rate = std::strtoul (digits, &end, 10);
		return end && *end == 0 ? uint32 (rate) : kDefaultBlinkRate;
	}

	// With event scripts the icon, or else the bitmap, is drawn through an
	// animated wrapper that the caller releases.
	UView* makeUntitledSwitch (UISwitchElement* switchElement, bool scripted, UAnimatedBitmap*& animated)
	{
		const int32 style = int32 (switchElement->style);
		UBitmap* bitmap = bitmapOf (switchElement->bitmap, true);
		UBitmap* icon = bitmapOf (switchElement->icon, true);
		UBitmap* icon2 = bitmapOf (switchElement->icon2, true);
		if (scripted && (icon || bitmap))
		{
			// A reference to whichever pointer is used, so assigning the wrapper replaces the icon
			// or the bitmap itself. The code below then picks its class and draws through the
			// wrapper without knowing of it.
			UBitmap*& wrapped = icon ? icon : bitmap;
			animated = new UAnimatedBitmap (wrapped);
			wrapped = animated;
		}

		UValue* blinkValue = controllerValue (switchElement->blink, false);
		// Blinking needs both its value and a bitmap, and it takes precedence over the icons,
		// which this switch does not receive. "rate" is tried both as the name of a value and as a
		// number.
		if (blinkValue && bitmap)
		{
			UValue* rateValue = controllerValue (switchElement->rate, false);
			return new UBlinkSwitch (rect, bitmap, value, blinkValue, rateValue, blinkRate (switchElement->rate));
		}
		// Without a bitmap the result is a transparent button with the first icon, or with none.
		// The second icon matters only together with a bitmap.
		if (!bitmap)
			return new UTransparentButton (rect, value, icon, style, nullptr);
		if (!icon && !icon2)
			return new USwitch (rect, value, bitmap, style);
		auto* iconSwitch = new UIconSwitch (rect, bitmap, icon, icon2, style, value);
		iconSwitch->setIconOffset (switchElement->offset);
		return iconSwitch;
	}

	UView* makeTitledSwitch (UISwitchElement* switchElement)
	{
		const int32 style = int32 (switchElement->style);
		defaultSize ("buttonwidth", "buttonheight");
		UBitmap* bitmap = bitmapOf (switchElement->bitmap, true);
		UBitmap* icon = bitmapOf (switchElement->icon, true);
		// An icon takes precedence over text and bitmap: the title then becomes the name of the
		// view and is not passed as text.
		if (icon)
		{
			auto* button = new UTransparentButton (rect, value, icon, style, nullptr);
			button->setName (title ().text8 ());
			return button;
		}

		// The title may name an object of the controller. A string value is handed to the switch
		// itself; an object of another kind only rules out the standard push button below.
		CmObject* object = controller ? controller->getObject (substituted (title ()).text8 ()) : nullptr;
		UTextSwitch* textSwitch = nullptr;
		// The standard push button is used only if the switch asks for nothing special: no object,
		// no bitmap, a push or button style and exactly the scheme's button height. If that metric
		// is 20, a height of 0 was set to 20 above and qualifies, while 24 gives a text switch.
		if (object && object->isKindOf ("UStringValue"))
			textSwitch = new UTextSwitch (rect, bitmap, style, value, static_cast<UStringValue*> (object));
		else if (!object && !bitmap && rect.rect.getHeight () == schemeMetric ("buttonheight")
		         && (style == kPushSwitch || style == kButtonSwitch))
			return makeStandard (UScheme::kPushButton, 0, title ().text16 ());
		else
			textSwitch = new UTextSwitch (rect, bitmap, substituted (title (), true).text8 (), style, value);
		setTextSwitchLook (textSwitch, switchElement);
		UFont font;
		if (getEnclosingFont (element, font))
			textSwitch->setFont (font);
		return textSwitch;
	}

	// Shared by the text switch and the bitmap text switch, whose element carries the same offset
	// and justification.
	static void setTextSwitchLook (UTextSwitch* textSwitch, UISwitchElement* switchElement)
	{
		textSwitch->setTextOffset (switchElement->offset);
		textSwitch->setTextFlags (int32 (switchElement->justification));
	}

	UView* makeBitmapTextSwitch ()
	{
		auto* switchElement = static_cast<UIBitmapTextSwitchElement*> (element);
		auto* textSwitch = new UBitmapTextSwitch (rect, bitmapOf (switchElement->bitmap, true),
		                                          substituted (title ()).text8 (), int32 (switchElement->style), value);
		setTextSwitchLook (textSwitch, switchElement);
		textSwitch->setMargin (switchElement->margin);
		if (!switchElement->fontNames.isEmpty ())
			if (UPropertyCollection* names = description ()->getPropertyCollection (switchElement->fontNames.text8 ()))
			{
				// The name table and the four arguments of setFontSet share one order: normal,
				// pressed, rollover, disabled. A property that is missing or empty leaves null for
				// that state.
				UBitmapFont* fonts[UBitmapTextSwitch::kFontStates] = {};
				static const char8* const kFontProperties[UBitmapTextSwitch::kFontStates] = {
				    "fontNormal", "fontPressed", "fontRollover", "fontDisabled"};
				for (int32 i = 0; i < UBitmapTextSwitch::kFontStates; i++)
				{
					const char8* name = names->getPropertyValue (kFontProperties[i]);
					fonts[i] = name && *name ? description ()->getBitmapFont (name) : nullptr;
				}
				textSwitch->setFontSet (fonts[0], fonts[1], fonts[2], fonts[3]);
			}
		return textSwitch;
	}

	UView* makeRadioGroup ()
	{
		auto* group = static_cast<UIRadioGroupElement*> (element);
		// A group without children but with a string list value is made as one control from that
		// list. Any orientation other than horizontal is stacked.
		if (element->countChildren () == 0 && value && value->isKindOf ("UStringListValue"))
		{
			UBitmapCollection* bitmaps =
			    group->bitmaps.isEmpty () ? nullptr : description ()->getBitmapCollection (group->bitmaps.text8 ());
			const int32 orientation =
			    (group->style & kHorizontalGroup) ? URadioGroupControl::kSideBySide : URadioGroupControl::kStacked;
			return new URadioGroupControl (rect, orientation, value, bitmaps);
		}

		auto* view = new URadioGroup (rect, nullptr, value, int32 (group->style), group->itemHeight);
		const int32* s = group->spacing;
		view->setLayoutMetrics (s[0], s[1], s[2], s[3]);
		if (!(group->style & (kHorizontalGroup | kVerticalGroup)))
		{
			// Every control of the built children is a choice, in tree order.
			wizard.buildChildren (view, element, controller);
			// The subviews exist only after buildChildren, so the choices are gathered afterwards.
			// The group is both the receiver and the start of the search.
			addChoices (view, view);
		}
		else
		{
			// The group's own layout places the collected views.
			TArray<UIDescriptionElement*> children;
			// The elements are collected first and then built one by one with the group as parent;
			// those that are not view elements are skipped.
			wizard.collectElements (element, controller, &children);
			for (int32 i = 0; i < children.getCount (); i++)
				if (children.at (i)->isKindOf (UIViewElement::kElementCode))
					wizard.createViewFromElement (view, static_cast<UIViewElement*> (children.at (i)), controller);
		}
		return view;
	}

	// Walks depth first and adds a control before going into its own subviews, so controls nested
	// inside other controls become choices too.
	static void addChoices (URadioGroup* group, UView* view)
	{
		for (UView* child : view->getSubviews ())
		{
			if (child->isKindOf ("UControl"))
				group->addChoice (child);
			addChoices (group, child);
		}
	}

	// ---- Sliders, knobs, scroll bars, scales and bitmap displays ----

	UView* makeScrollBar ()
	{
		auto* bar = static_cast<UIScrollBarElement*> (element);
		// One metric covers both sides, so a missing thickness works for either direction. The
		// missing length takes it as well.
		defaultSize ("scrollbarwidth", "scrollbarwidth");
		UBitmapCollection* bitmaps =
		    bar->bitmaps.isEmpty () ? nullptr : description ()->getBitmapCollection (bar->bitmaps.text8 ());
		// Bitmaps make the bar independent of the scheme. The standard one may be null, hence the
		// test before the name is set.
		UControl* control = bitmaps ? new UBitmapScrollBar (rect, bitmaps, int32 (bar->style), value, true, 2, 0)
		                            : makeStandard (UScheme::kScrollBar, int32 (bar->style));
		if (control)
			control->setName (title ().text8 ());
		return control;
	}

	// Three ways in order: a film strip, then a handle or background bitmap, then the scheme's
	// slider. A "bitmap" that is no film strip is passed over as if it were not given.
	UView* makeSlider ()
	{
		auto* slider = static_cast<UISliderElement*> (element);
		int32 style = int32 (slider->style);
		UControl* control = nullptr;
		// The film strip and its handle are named as they stand.
		if (UFilmStrip* strip = asFilmStrip (bitmapOf (slider->bitmap, false)))
		{
			sizeWhenEmpty (strip->getWidth (), strip->getHeight ());
			control = new URibbonSlider (rect, style, value, strip, slider->rotaryMultiplier,
			                             bitmapOf (slider->handle, false));
		}
		else if (!slider->handle.isEmpty () || !slider->background.isEmpty ())
		{
			UBitmap* handle = bitmapOf (slider->handle, true);
			UBitmap* background = bitmapOf (slider->background, true);
			// Tells the slider that it has no background bitmap. It also applies when a background
			// is named but not found.
			if (!background)
				style |= kSliderWithoutBackground;
			if (uint32 (style) & kMultiHandleSlider)
			{
				auto* multi = new UMultiHandleBitmapSlider (rect, style, value, handle, background, slider->offset);
				// Properties may repeat under one name. They are taken by index in their order in
				// the element, and handles and selectors are counted separately.
				for (int32 i = 0, n = element->countProperties ("handle"); i < n; i++)
					multi->addHandleBitmap (bitmapOf (String (element->getPropertyValue ("handle", i)), true));
				for (int32 i = 0, n = element->countProperties ("selector"); i < n; i++)
					multi->addHandleSelector (controllerValue (String (element->getPropertyValue ("selector", i))));
				control = multi;
			}
			else
			{
				auto* bitmapSlider = new UBitmapSlider (rect, style, value, handle, background, slider->offset);
				// Green is used for an empty colour and is also passed as the fallback when a
				// colour text is given.
				bitmapSlider->setStripColor (slider->stripColor.isEmpty () ? UColor (kOpaqueGreen)
				                                                           : UColor (slider->stripColor.text8 (), UColor (kOpaqueGreen)));
				control = bitmapSlider;
			}
		}
		if (!control)
			control = makeStandard (UScheme::kSlider, style);
		if (control)
			control->setName (title ().text8 ());
		return control;
	}

	UView* makeRangeSlider ()
	{
		auto* slider = static_cast<UIRangeSliderElement*> (element);
		// "name2" designates the second value through the controller. Missing bitmaps and a
		// missing second value are passed as null.
		return new URangeSliderView (rect, int32 (slider->style), value, bitmapOf (slider->handle, true),
		                             bitmapOf (slider->background, true), controllerValue (slider->name2),
		                             bitmapOf (slider->handle2, true), slider->offset);
	}

	// Order of choice: a film strip, a background bitmap, the scheme's knob, the drawn knob. A
	// handle counts only together with a background.
	UView* makeKnob ()
	{
		auto* knob = static_cast<UIKnobElement*> (element);
		const int32 style = int32 (knob->style);
		UControl* control = nullptr;
		if (UFilmStrip* strip = asFilmStrip (bitmapOf (knob->bitmap, true)))
		{
			sizeWhenEmpty (strip->getWidth (), strip->getHeight ());
			control = new UAnimatedKnob (rect, style, value, strip);
		}
		else if (UBitmap* background = bitmapOf (knob->background, true))
			control = new UBitmapKnob (rect, style, value, bitmapOf (knob->handle, true), background, knob->offset);
		else
		{
			// The standard scheme makes no knob.
			control = makeStandard (kSchemeKnobKind, style);
			if (!control)
				control = new UKnob (rect, style, value);
		}
		// No null test is needed: the last branch ends with a drawn knob, so there is a control on
		// each path.
		control->setName (substituted (title ()).text8 ());
		return control;
	}

	UView* makeRingKnob ()
	{
		auto* knob = static_cast<UIRingKnobElement*> (element);
		// The three side values are looked up through the controller and may be null, as may the
		// bitmaps. A bitmap that is no film strip is dropped.
		auto* ring = new URingKnob (rect, value, controllerValue (knob->nameLeft), controllerValue (knob->nameRight),
		                            controllerValue (knob->nameAlt), int32 (knob->style), bitmapOf (knob->overlay, true),
		                            bitmapOf (knob->handle, true), bitmapOf (knob->background, true),
		                            asFilmStrip (bitmapOf (knob->bitmap, true)));
		// One variable serves three colours. Each is applied only if its own text resolves, so a
		// failed one leaves the ring's own colour.
		UColor color;
		if (!knob->backColor.isEmpty () && wizard.resolveColor (knob->backColor.text8 (), color))
			ring->setBackColor (color);
		if (!knob->reverseColor.isEmpty () && wizard.resolveColor (knob->reverseColor.text8 (), color))
			ring->setReverseColor (color);
		if (!knob->ringColor.isEmpty () && wizard.resolveColor (knob->ringColor.text8 (), color))
			ring->setRingColor (color);
		ring->setInnerSize (knob->innerSize);
		ring->setName (substituted (title ()).text8 ());
		return ring;
	}

	UView* makeBitmapScale ()
	{
		auto* scale = static_cast<UIBitmapScaleElement*> (element);
		const int32 style = int32 (scale->style);
		// Both bitmaps are named as they stand.
		UBitmap* on = bitmapOf (scale->bitmap, false);
		UBitmap* off = bitmapOf (scale->background, false);
		UValue* maximum = controllerValue (scale->maximum, false);
		UDrawnScale* view = nullptr;
		// Both bitmaps are required; with one of them missing, the scale is drawn and the other is
		// not used. The bitmap scale has a separate constructor without a maximum, while the drawn
		// scale takes a null one.
		if (on && off)
			view = maximum ? new UBitmapScale (rect, value, maximum, style, on, off, scale->offset)
			               : new UBitmapScale (rect, value, style, on, off, scale->offset);
		else
			view = new UDrawnScale (rect, value, maximum, style);
		view->setSegmentSize (scale->segmentSize);
		view->setName (title ().text8 ());
		return view;
	}

	UView* makeBitmapDisplay ()
	{
		auto* display = static_cast<UIBitmapDisplayElement*> (element);
		UBitmap* bitmap = bitmapOf (display->bitmap, true);
		// There is nothing to display without the bitmap, so the element makes no view.
		if (!bitmap)
			return nullptr;
		auto* view = new UBitmapDisplay (rect, value, bitmap, int32 (display->style), bitmapOf (display->icon, true),
		                                 bitmapOf (display->icon2, true));
		view->setOffset (display->offset);
		view->setName (title ().text8 ());
		return view;
	}

	// ---- Text controls, value boxes, option menus, labels and links ----

	UView* makeTextKind ()
	{
		auto* text = static_cast<UITextElement*> (element);
		const int32 code = element->getCode ();
		const int32 style = int32 (text->style);
		defaultSize ("datafieldwidth", "datafieldheight");
		// Only a plain text passes "no width given" on.
		int32 width = text->displayWidth;
		// -1 marks a width that was not given. The plain text receives it unchanged, and the other
		// five kinds receive 0.
		if (width == -1 && code != kTextCode)
			width = 0;
		// Kept in a variable because the name below points into it and is used by the constructor
		// calls in the switch.
		String shown (shownTitle ());
		const char8* name = shown.text8 ();

		UTextDisplay* display = nullptr;
		switch (code)
		{
		case kEditCode: display = new UTextEdit (rect, style, value, name, width); break;
		case kValueBoxCode: display = new UValueBox (rect, style, value, name, width); break;
		case kOptionMenuCode:
		{
			auto* menu = new UOptionMenu (rect, style, value, name, width);
			// Set for each option menu; an element without a valid "popup-size" passes a zero
			// rectangle.
			menu->setPopupRect (static_cast<UIOptionMenuElement*> (element)->popupSize);
			display = menu;
			break;
		}
		case kOptionToggleCode: display = new UOptionToggle (rect, style, value, name, width); break;
		case kBitmapTextCode: display = makeBitmapText (style, name, width); break;
		default: display = new UTextDisplay (rect, style, value, name, width); break;
		}

		UColor color;
		// Applies only to the title colour. The background, the popup template and the enclosing
		// font follow in createViewFromElement, once the view is known to be a text display.
		if (!text->titleColor.isEmpty () && wizard.resolveColor (text->titleColor.text8 (), color))
			display->setTitleColor (color);
		display->setAlignment (int32 (text->justification));
		display->setInset (text->offset);
		if (!text->units.isEmpty ())
			display->setUnit (UIDescription::translate (substituted (text->units, true).text8 ()));
		return display;
	}

	// With a bitmap font of the name: the rotating display for a turn in
	// the style, else the bitmap display; without one a plain text display.
	UTextDisplay* makeBitmapText (int32 style, const char8* name, int32 width)
	{
		auto* text = static_cast<UIBitmapTextElement*> (element);
		UBitmapFont* font = text->bitmapFont.isEmpty () ? nullptr
		                                                : description ()->getBitmapFont (substituted (text->bitmapFont).text8 ());
		if (!font)
			return new UTextDisplay (rect, style, value, name, width);
		// The rotation bits share the style field, and the whole style is still passed on to
		// either class.
		if (style & UBitmapTextDisplay::kRotationMask)
			return new UBitmapRotateTextDisplay (rect, style, value, font, name, width);
		return new UBitmapTextDisplay (rect, style, value, font, name, width);
	}

	UView* makeUpDownBox ()
	{
		// The button height serves as both width and height.
		defaultSize ("buttonheight", "buttonheight");
		return new UUpDownBox (rect, int32 (static_cast<UIUpDownBoxElement*> (element)->style), value,
		                       title ().text8 ());
	}

	UView* makeLabel ()
	{
		auto* label = static_cast<UILabelElement*> (element);
		defaultSize ("datafieldwidth", "datafieldheight");
		String text (shownTitle ());
		if (value)
			value->toString (text);
		return new ULabel (rect, text.text8 (), label->justification, label->style);
	}

	UView* makeTextView ()
	{
		auto* text = static_cast<UITextViewElement*> (element);
		// The justification field carries the text view's style bits as well, and both go to the
		// view in this one argument.
		auto* view = new UTextView (rect, title ().text8 (), text->justification, value, text->maxWidth);
		UFont font;
		if (getEnclosingFont (element, font))
			view->setFont (font);
		return view;
	}

	UView* makeListBox ()
	{
		// The controller may supply its own list. Otherwise a list box is made from the low 32
		// bits of the element's style.
		if (UView* view = fromController ())
			return view;
		return new UListBox (rect, int32 (static_cast<UIListBoxElement*> (element)->style),
		                     title ().isEmpty () ? nullptr : wideTitle ().text16 (), value);
	}

	UView* makeLink ()
	{
		String target (static_cast<UILinkElement*> (element)->link);
		if (!element->getName ().isEmpty () && controller)
		{
			// A value of the element's name overrides the "href" target. Its text is read now, so
			// the link keeps the target it has at this moment.
			CmObject* object = controller->getObject (substituted (element->getName ()).text8 ());
			if (object && object->isKindOf ("UValue"))
				static_cast<UValue*> (object)->toString (target);
		}
		target.makeWide ();
		if (!title ().isEmpty ())
		{
			// The title "%url" shows the target itself in place of a text. Both strings are made
			// wide before their text16 pointers are used.
			String shown (title () == String ("%url") ? target : wideTitle ());
			shown.makeWide ();
			if (ULinkView* link = ULinkView::createLinkView (rect, shown.text16 (), target.text16 ()))
				return link;
		}
		// Used for an untitled link and also when createLinkView returns null.
		return new ULinkView (rect, target.text16 ());
	}

	// ---- Images, textures, rendered templates and drawing views ----

	UView* makeImage ()
	{
		auto* image = static_cast<UIImageElement*> (element);
		UBitmap* bitmap = bitmapOf (image->bitmap, true);
		UBitmapCollection* collection =
		    image->collection.isEmpty () ? nullptr
		                                 : description ()->getBitmapCollection (substituted (image->collection).text8 ());
		UImage* view = UImage::createImageView (rect, bitmap, image->style, image->margins);
		if (!view)
			return nullptr;
		view->setName (title ().text8 ());

		if (collection && collection->getCount () > 0)
		{
			// A collection replaces the frames the view started with. The "bitmap" properties
			// further down are added after the existing ones.
			view->removeAllFrames ();
			for (int32 i = 0; i < collection->getCount (); i++)
				view->addFrame (collection->getAt (i));
			view->setValue (controllerValue (element->getName ()));
		}
		if (const int32 count = element->countProperties ("bitmap"))
		{
			// Frames are added in the order of the properties. A bitmap that is not found is
			// passed as null and not skipped.
			for (int32 i = 0; i < count; i++)
				view->addFrame (bitmapOf (String (element->getPropertyValue ("bitmap", i)), true));
			view->setValue (controllerValue (element->getName ()));
		}
		if (view->isKindOf ("UAnimatedImage"))
		{
			auto* animatedImage = static_cast<UAnimatedImage*> (view);
			if (UAnimation* animation = animatedImage->getAnimation ())
			{
				// With a value attached, the automatic start is turned off, so the value is in
				// charge of the animation. This value also replaces one set for the frames above.
				animatedImage->setValue (value);
				if (value)
					animatedImage->setAutoStart (false);
				// Only the low ten bits are replaced. Flags of 0x1405 with a mode of 0x2 become
				// 0x1402. A mode text that parses to 0 leaves the flags as they were.
				if (const char8* mode = element->getPropertyValue ("animation-mode"))
					if (uint32 flags = UIDescriptionElement::parseAnimationMode (mode))
						animation->setFlags (uint16 ((animation->getFlags () & ~kAnimationModeBits) | (flags & kAnimationModeBits)));
			}
		}
		return view;
	}

	UView* makeGraphics ()
	{
		auto* graphics = static_cast<UIGraphicsElement*> (element);
		UIScript* script = graphics->script.isEmpty () ? nullptr : description ()->getScript (graphics->script.text8 ());
		// Without a script that the description knows, no view is made.
		return script ? new UGraphicsView (rect, title ().text8 (), script) : nullptr;
	}

	UView* makePopupOverlayGadget ()
	{
		auto* gadget = static_cast<UIPopupOverlayGadgetElement*> (element);
		UColor mask;
		// A colour text that does not parse is not treated as an error; the gadget is still made
		// with what the variable holds.
		if (!gadget->maskColor.isEmpty ())
			mask.parseString (gadget->maskColor.text8 ());
		auto* view = new UPopupOverlayGadget (rect, int32 (gadget->style), nullptr, bitmapOf (gadget->icon, true),
		                                      controller, gadget->overlayTemplate.text8 (), mask);
		// The bitmap is optional and set after construction, while the icon goes through the
		// constructor.
		if (UBitmap* bitmap = bitmapOf (gadget->bitmap, true))
			view->setBitmap (bitmap);
		return view;
	}

	UView* makeTexture ()
	{
		auto* texture = static_cast<UITextureElement*> (element);
		UBitmap* bitmap = bitmapOf (texture->bitmap, true);
		if (!bitmap)
			return nullptr;
		const int32 alignment = int32 (texture->alignment);
		// Tiling is tested first and wins if both words are given. With neither word there is no
		// view, even though the bitmap exists.
		if (texture->style & kTiledTexture)
			return new UTextureTiledView (rect, bitmap, alignment, texture->alpha);
		if (texture->style & kScaledTexture)
			return new UTextureScaleView (rect, bitmap, alignment, texture->alpha);
		return nullptr;
	}

	// A picture of a template instance, made once; the instance is not kept.
	UView* makeRender ()
	{
		auto* render = static_cast<UIRenderElement*> (element);
		if (render->templateName.isEmpty ())
			return nullptr;
		UIDescriptionElement* source = description ()->findTemplate (substituted (render->templateName).text8 ());
		if (!source)
			return nullptr;
		UView* instance = wizard.buildTemplate (source, controller, nullptr);
		if (!instance)
			return nullptr;
		// The picture is taken while the instance still exists. From here on, the function owns
		// the bitmap and has to release it on each path.
		UBitmap* bitmap = instance->createSnapshot (true);
		instance->release ();

		// The clip is first cut to the picture. For a picture of 100 by 80, a clip from (50, 50)
		// to (150, 150) becomes (50, 50) to (100, 80), a section of 50 by 30. An empty clip keeps
		// the whole picture.
		if (bitmap && !render->clip.rect.isEmpty ())
		{
			Rect part (render->clip.rect);
			UBitmap* section = nullptr;
			// A clip wholly outside the picture leaves nothing to show.
			if (part.bound (Rect (0, 0, bitmap->getWidth (), bitmap->getHeight ())))
				section = bitmap->createSection (URect (part));
			// The full picture is given back and the section takes its place. If there is no
			// section, the null ends the function further down.
			bitmap->release ();
			bitmap = section;
		}
		if (bitmap && render->scale != 100)
		{
			// The scale is in percent, and 64 bits keep the product from overflowing. A width of
			// 50 at 50 gives 25. A width of 1 at 50 is cut to 0, so nothing is made.
			const int32 width = int32 (int64 (bitmap->getWidth ()) * render->scale / 100);
			const int32 height = int32 (int64 (bitmap->getHeight ()) * render->scale / 100);
			// A scale that leaves no pixel makes nothing, as a missing picture does.
			UBitmap* scaled = width > 0 && height > 0 ? bitmap->createScaledCopy (Point (width, height), 1) : nullptr;
			bitmap->release ();
			bitmap = scaled;
		}
		if (!bitmap)
			return nullptr;
		// Comes after clipping and scaling, so an element without a size takes that of the final
		// picture.
		sizeWhenEmpty (bitmap->getWidth (), bitmap->getHeight ());
		UView* view = new UTextureImageView (rect, bitmap, render->alpha);
		bitmap->release ();
		return view;
	}

	UView* makeDragPad ()
	{
		auto* pad = static_cast<UIDragPadElement*> (element);
		// Green holds when no colour is named. The pad receives the colour as one ARGB number.
		UColor color (kOpaqueGreen);
		if (!pad->color.isEmpty ())
			color.parseString (pad->color.text8 ());
		return new UDragPad (rect, value, pad->source.text8 (), pad->target.text8 (), int32 (pad->style),
		                     color.getARGB (), pad->margins);
	}

	// ---- Containers, composed views and tables ----

	UView* makeExpandable ()
	{
		auto* expandable = static_cast<UIExpandableElement*> (element);
		// The template is passed by name and not built here, so the view gets the controller it
		// will need for it.
		return new UExpandView (rect, expandable->style, title ().text8 (), expandable->expandTemplate.text8 (),
		                        controller, value, expandable->identifier.text8 ());
	}

	// The template's controller: the controller, or its sub-controller that
	// the element's "data" names.
	IController* templateController ()
	{
		if (controller && !element->getData ().isEmpty ())
			if (IController* sub = controller->getController (element->getData ().text8 ()))
				return sub;
		return controller;
	}

	UView* makeExtensible ()
	{
		auto* extensible = static_cast<UIExtensibleElement*> (element);
		UIDescriptionElement* source =
		    extensible->base.isEmpty () ? nullptr : description ()->findTemplate (extensible->base.text8 ());
		if (!source)
			return nullptr;
		// The same controller builds the base and goes to the view, so both work with the one that
		// "data" names.
		IController* baseController = templateController ();
		// The base is built at once, while the extension goes to the view by name only. A base
		// that cannot be built means no view.
		UView* base = collapseSingleChildView (wizard.buildTemplate (source, baseController, nullptr));
		if (!base)
			return nullptr;
		auto* view = new UExtensibleView (rect, value, extensible->style, base, baseController,
		                                  extensible->extension.text8 (), extensible->minTopLeft,
		                                  extensible->minBottomRight, extensible->separatorSize);
		// The view is told of its builder only if that is not the common instance.
		if (&wizard != UIWizard::instance)
			view->setBuilder (&wizard);
		return view;
	}

	UView* makeHoverPad ()
	{
		auto* pad = static_cast<UIHoverPadElement*> (element);
		return new UHoverPad (rect, value, pad->style, pad->showDelay, pad->hideDelay, pad->setting);
	}

	UView* makeDependentContent ()
	{
		// The content depends on the value, so without one no view is made. The style is cut to
		// its low eight bits.
		if (!value)
			return nullptr;
		auto* dependent = static_cast<UIDependentContentViewElement*> (element);
		return new UDependentContentView (rect, value, dependent->templateName.text8 (), controller, nullptr, &wizard,
		                                  uint8 (dependent->style));
	}

	UView* makeWindowComposerView ()
	{
		UWindowComposerDescription* composer = description ()->getWindowComposer (element->getName ().text8 ());
		if (!composer)
			return nullptr;
		auto* composerController = new UWindowComposerController (composer, controller);
		UView* view = new UWindowComposerView (composerController, rect);
		// Each reference is dropped after the next object has been built on it: the view has to
		// hold the controller, and the controller the description.
		composerController->release ();
		composer->release ();
		return view;
	}

	// A table of a matrix value's definition; any other value leaves the
	// element to the controller.
	UView* makeMatrix ()
	{
		// The definition is needed to make the table, so a missing value and one of another class
		// are treated alike.
		UPlugMatrixDef* model =
		    value && value->isKindOf ("UMatrixValue") ? static_cast<UMatrixValue*> (value)->getDefinition () : nullptr;
		if (!model)
			return fromController ();

		UIColumnsElement* columnsElement = nullptr;
		// The search stops at the first "columns" child; further ones are ignored.
		for (int32 i = 0; i < element->countChildren () && !columnsElement; i++)
			if (element->getChild (i)->getCode () == kColumnsCode)
				columnsElement = static_cast<UIColumnsElement*> (element->getChild (i));
		UColumnList* columns = columnsElement ? makeColumns (columnsElement, model) : nullptr;

		const uint64 style = static_cast<UIMatrixElement*> (element)->style;
		// The definition belongs to the value, so a reference is added before the table receives
		// it.
		model->addRef ();
		// The 64-bit style is passed as two halves, low one first: 0x0000000200000001 gives 1 and
		// 2.
		auto* table = new UMatrixView (rect, uint32 (style), uint32 (style >> 32), model, columns, 16, 0);
		if (columnsElement && !columnsElement->autosave.isEmpty ())
			if (UColumnView* header = table->getColumnView ())
				if (UColumnList* list = header->getColumnList ())
					list->setName (columnsElement->autosave.text8 ());

		// The colours are looked up only for an element with property children of its own. A
		// property that is not set leaves the client's colour, and white is the fallback passed
		// for its text.
		if (hasPropertyChildren ())
			if (UMatrixClient* client = table->getClientView ())
				for (const MatrixColor& entry : kMatrixColors)
					if (const char8* text = element->getPropertyValue (entry.name))
						client->setColor (entry.index, UColor (text, UColor (kOpaqueWhite)));
		return table;
	}

	// Each column is added in the same pass to the header's list and to the definition. Keep the
	// two calls together, since both sides rely on the same order. Children of other kinds are
	// skipped for both.
	UColumnList* makeColumns (UIColumnsElement* columnsElement, UPlugMatrixDef* model)
	{
		auto* columns = new UColumnList (uint16 (columnsElement->style));
		for (int32 i = 0; i < columnsElement->countChildren (); i++)
		{
			UIDescriptionElement* child = columnsElement->getChild (i);
			if (child->getCode () != kColumnCode)
				continue;
			auto* column = static_cast<UIColumnElement*> (child);
			String columnTitle (column->title);
			columnTitle.makeWide ();
			String tip (column->tooltip);
			tip.makeWide ();
			columns->addColumn (column->width, columnTitle.text16 (), column->minWidth, column->disabled,
			                    tip.isEmpty () ? nullptr : tip.text16 ());
			// For a bitmap column, "data" names the bitmap. Columns of other types pass null.
			UBitmap* bitmap = (column->style & UIColumnElement::kBitmapType)
			                      ? description ()->getBitmap (column->getData ().text8 (), true)
			                      : nullptr;
			model->addColumn (column->getName ().text8 (), int32 (column->style), int32 (column->justification),
			                  bitmap);
		}
		return columns;
	}

	bool hasPropertyChildren ()
	{
		for (int32 i = 0; i < element->countChildren (); i++)
			if (element->getChild (i)->getCode () == kPropertyCode)
				return true;
		return false;
	}

	// The current scheme's control of the kind; null for a kind it does not make.
	UControl* makeStandard (int32 kind, int32 style, const char16* text = nullptr)
	{
		// Passes the current rectangle, so default sizes have to be filled in before the call.
		// Null also results when there is no scheme, and callers that go on to use the control
		// must test it.
		UScheme* scheme = currentScheme ();
		return scheme ? scheme->createStandardControl (kind, rect, style, value, text) : nullptr;
	}
};

// "bgcolor" of a text kind: a colour, else the name of the controller's
// colour value; "template" names the control's popup template.
void applyTextColorAndTemplate (UIWizard& wizard, UTextDisplay* display, UITextElement* element,
                                IController* controller)
{
	if (!element->backgroundColor.isEmpty ())
	{
		UColor color;
		// A resolved colour is fixed. Otherwise the text is taken as the name of a colour value,
		// which is attached to the display itself. If neither fits, the background stays as it is.
		if (wizard.resolveColor (element->backgroundColor.text8 (), color))
			display->setBackgroundBrush (UBrush (color));
		else if (controller)
		{
			CmObject* object = controller->getObject (element->backgroundColor.text8 ());
			if (object && object->isKindOf ("UColorValue"))
				display->setBackgroundValue (static_cast<UColorValue*> (object));
		}
	}
	if (!element->templateName.isEmpty ())
		display->setPopupTemplate (element->templateName.text8 (), controller);
}

} // namespace

//------------------------------------------------------------------------------

UView* UIWizard::createViewFromElement (UView* parent, UIViewElement* element, IController* controller)
{
	if (!element)
		return nullptr;
	const int32 code = element->getCode ();
	// Elements that are not views, such as fonts and properties, end here.
	if (code < kFirstViewCode || code > kLastViewCode)
		return nullptr;

	CmObject* found = nullptr;
	// For a view or custom view the name designates a template, class or settings, so no value is
	// looked up. The align and control kinds are left out of the lookup too.
	if (code != kViewCode && code != kControlCode && code != kAlignCode && code != kCustomViewCode
	    && !element->getName ().isEmpty ())
		found = findValue (element->getName ().text8 (), controller);
	// An object of another kind is not used as a value, but it stays in found so that its
	// reference can be released at the end.
	UValue* value = found && found->isKindOf ("UValue") ? static_cast<UValue*> (found) : nullptr;

	UView* view = ViewMaker (*this, element, controller, value).make ();

	if (view)
	{
		// Text displays: the enclosing font and the raw colour of a control.
		if (view->isKindOf ("UTextDisplay"))
		{
			UTextDisplay* display = static_cast<UTextDisplay*> (view);
			UFont font;
			if (getEnclosingFont (element, font))
				display->setFont (font);
			// The range 61 to 68 also contains the rational box (64) and the up-down box (65). The
			// kind test makes sure the cast to the text element is valid.
			if (code >= kTextCode && code <= kBitmapTextCode && element->isKindOf (kTextCode))
				applyTextColorAndTemplate (*this, display, static_cast<UITextElement*> (element), controller);
			else if (code == kControlCode)
			{
				UColor color;
				const char8* text = static_cast<UIControlElement*> (element)->getAttribute ("bgcolor");
				if (text && *text && color.parseString (text))
					display->setTitleColor (color);
			}
		}

		if (code == kControlCode && view->isKindOf ("UControl"))
		{
			UControl* control = static_cast<UControl*> (view);
			// The view has to be able to be a default control, and the element has to ask for it.
			if (control->canBeDefaultControl () && static_cast<UIControlElement*> (element)->isDefault ())
				control->setDefaultControl (true);
		}

		UFont font;
		if (view->isKindOf ("ULabel"))
		{
			if (getEnclosingFont (element, font))
				static_cast<ULabel*> (view)->setFont (font);
		}
		else if (view->isKindOf ("UCheckBoxBase") && getEnclosingFont (element, font))
			static_cast<UCheckBoxBase*> (view)->setFont (font);

		if (!element->tooltip.isEmpty ())
			view->setTooltip (substituteVariables (element->tooltip.text8 (), false));
		if (!element->tooltipID.isEmpty ())
		{
			// The word "off" opts the view out of automatic extended tips. The id is set in either
			// case.
			if (UToolTipHandler::isTipExEnabled () && element->tooltipID == String ("off"))
				UToolTipHandler::setNoTipExAutoAssign (view);
			view->setTooltipId (element->tooltipID.text8 ());
		}
		else if (UToolTipHandler::isTipExEnabled () && !element->getName ().isEmpty ())
			UToolTipHandler::setTipExViewName (view, substituteVariables (element->getName ().text8 (), false));

		UPropertyCollection* properties = nullptr;
		for (int32 i = 0; i < element->countChildren (); i++)
		{
			UIDescriptionElement* child = element->getChild (i);
			if (child->getCode () != kPropertyCode)
				continue;
			UIPropertyElement* property = static_cast<UIPropertyElement*> (child);
			// Only properties marked as embedded travel with the view; the others are settings for
			// the maker functions. The collection is created with the first one, so a view without
			// any gets no attribute.
			if (!(property->getStyle () & UIPropertyElement::kEmbedded))
				continue;
			if (!properties)
				properties = new UPropertyCollection;
			properties->addProperty (property->getName (), property->getData ());
		}
		if (properties)
		{
			view->useAttributes ().setUnknown ("PropertyCollection", static_cast<FObject*> (properties), 2);
			// Gives back the creating reference after the view's attributes have received the
			// collection.
			properties->release ();
		}

		if (!element->command.isEmpty ())
		{
			const char8* text = element->command.text8 ();
			const char8* bar = std::strchr (text, '|');
			// Exactly one bar is accepted: "File|Save" gives the category "File" and the name
			// "Save", while "File" and "A|B|C" are ignored.
			if (bar && !std::strchr (bar + 1, '|'))
			{
				// Both parts are copied into strings because the second substitution reuses the
				// buffer of the first.
				String category (substituteVariables (String (text, static_cast<int32> (bar - text)).text8 (), false));
				String name (substituteVariables (bar + 1, false));
				GCommandManager* manager = GCommandManager::instance ();
				GCommand* command = manager ? manager->findCommand (category.text8 (), name.text8 ()) : nullptr;
				// The attributes are set only for a command that exists, and they take the
				// command's own spelling of category and name.
				if (command)
				{
					view->useAttributes ().setString8 ("commandCategory", command->getCategory ().text8 (), false);
					view->useAttributes ().setString8 ("commandName", command->getName ().text8 (), false);
				}
			}
		}

		if (element->attachment != 0)
			view->setAttachment (element->attachment);
		// One missing side is enough: an element of 0 by 50 also has its view fitted to its
		// subviews.
		if (element->width <= 0 || element->height <= 0)
			view->sizeToSubviews (0, 0);
		// A view without focus needs no exclusion from navigation, so the first flag hides the
		// second.
		if (element->noFocus)
			view->setFocusable (false);
		else if (element->noRemoteFocus)
			view->setNavigationExcluded (true);

		applyUIEvents (view, element);
	}

	// The controller sees the view with its attributes and events applied, but before it has a
	// parent. It may return another view or null, and its result is what is added and returned.
	if (controller && view)
		view = controller->processView (view, element);

	// Without a parent the view is handed back unattached, and the cursor is not set up.
	if (view && parent)
	{
		if (!element->cursor.isEmpty ())
		{
			UCursor* cursor = getDescription ()->getCursor (element->cursor.text8 ());
			if (cursor)
			{
				// The cursor view covers the same frame and takes the same attachment, so the two
				// keep matching when the parent is resized. It is added before the view itself. An
				// unknown cursor name adds nothing.
				UCursorView* cursorView = new UCursorView (view->getFrame (), cursor, nullptr);
				cursorView->setAttachment (view->getAttachment ());
				parent->addView (cursorView);
			}
		}
		parent->addView (view);
	}

	// Released last, because the value used throughout is this same object.
	if (found)
		found->release ();
	return view;
}

