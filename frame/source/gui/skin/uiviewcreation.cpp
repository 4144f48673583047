// The view of one view element: its value, its kind's view, the attributes
// every view element shares, the controller's say and its place in the parent.

#include "gui/skin/uiwizard.h"

#include "base/fattributetable.h"
#include "graphed/gcommand.h"
#include "graphed/gcommandmanager.h"
#include "gui/app/icontroller.h"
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
#include <cstring>

namespace {

enum ElementCode : int32
{
	kFontCode = 37,
	kPropertyCode = 41,
	kViewCode = 45,
	kControlCode = 47,
	kAlignCode = 48,
	kAlternativeCode = 49,
	kButtonCode = 50,
	kCheckBoxCode = 53,
	kScrollBarCode = 56,
	kTextCode = 61,
	kEditCode = 62,
	kValueBoxCode = 63,
	kRationalBoxCode = 64,
	kUpDownBoxCode = 65,
	kBitmapTextCode = 68,
	kLabelCode = 70,
	kTextViewCode = 71,
	kTextEditorCode = 86,
	kRowColumnCode = 73,
	kRackCode = 74,
	kDecorCode = 77,
	kMultiPaneCode = 78,
	kListBoxCode = 79,
	kProgressBarCode = 80,
	kCustomViewCode = 84,
	kPathSelectorCode = 87,
	kScrollDisplayCode = 85,
	kSizeHandleCode = 93,
	kExchangeableCode = 105,
	kFirstViewCode = 45,
	kLastViewCode = 105
};

constexpr uint32 kCheckBoxCross = 0x1;
constexpr uint32 kCheckBoxRadio = 0x2;
constexpr uint32 kCheckBoxUseFont = 0x4;
constexpr uint32 kCheckBoxPush = 0x8;
constexpr uint32 kNoRemoteFlag = 0x10000;

FTranslatedString browseTitle ("Browse...");

// The font of the nearest enclosing "font" element.
bool getEnclosingFont (UIDescriptionElement* element, UFont& font)
{
	UIDescriptionElement* fontElement = element->findAncestorOfKind (kFontCode);
	return fontElement && fontFromElement (static_cast<UIFontElement*> (fontElement), font);
}

// True when the text holds the word, not as part of a longer word.
bool hasWord (const char8* text, const char8* word)
{
	if (!text || !word)
		return false;
	size_t length = std::strlen (word);
	for (const char8* p = std::strstr (text, word); p; p = std::strstr (p + 1, word))
	{
		bool startOk = p == text || !(std::isalnum (static_cast<unsigned char> (p[-1])) || p[-1] == '-');
		char8 after = p[length];
		bool endOk = !(std::isalnum (static_cast<unsigned char> (after)) || after == '-');
		if (startOk && endOk)
			return true;
	}
	return false;
}

UScheme* currentScheme ()
{
	return UScheme::currentOrDefault ();
}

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
	ViewMaker (UIWizard& wizard, UIViewElement* element, IController* controller, UValue* value)
	: wizard (wizard), element (element), controller (controller), value (value)
	{
		element->getSizeRect (rect);
	}

	UView* make ()
	{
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
		case kTextCode: return new UTextDisplay (rect, 0, value, title ().text8 (), 0);
		case kEditCode: return new UTextEdit (rect, 0, value, title ().text8 (), 0);
		case kValueBoxCode:
			return new UValueBox (rect, int32 (static_cast<UIValueBoxElement*> (element)->style), value,
			                      title ().text8 (), 0);
		case kRationalBoxCode: return makeRationalBox ();
		case kUpDownBoxCode:
			return new UUpDownBox (rect, int32 (static_cast<UIUpDownBoxElement*> (element)->style), value,
			                       title ().text8 ());
		case kLabelCode: return new ULabel (rect, title ().text8 (), 0, 0);
		case kTextViewCode: return new UTextView (rect, title ().text8 (), 0, value, 0);
		case kTextEditorCode: return makeTextEditor ();
		case kScrollBarCode: return makeStandard (UScheme::kScrollBar);
		case kProgressBarCode: return makeStandard (UScheme::kProgressBar);
		case kListBoxCode:
			return new UListBox (rect, int32 (static_cast<UIListBoxElement*> (element)->style),
			                     title ().isEmpty () ? nullptr : wideTitle ().text16 (), value);
		case kSizeHandleCode: return new USizeHandleView (rect, 1, 1);
		case kPathSelectorCode:
			return new UPathSelectorView (rect, int32 (static_cast<UIPathSelectorElement*> (element)->style), nullptr,
			                              wideTitle ().text16 (), browseTitle.get (), value);
		case kAlternativeCode:
			return new UAlternateView (rect, value, static_cast<UIAlternativeElement*> (element)->style);
		case kMultiPaneCode: return makeMultiPane ();
		case kCustomViewCode: return makeCustomView ();
		case kExchangeableCode: return makeExchangeable ();
		case kBitmapTextCode: return makeBitmapText ();
		case kScrollDisplayCode: return makeScrollDisplay ();
		default: return nullptr;
		}
	}

private:
	UIWizard& wizard;
	UIViewElement* element;
	IController* controller;
	UValue* value;
	URect rect;

	const String& title () const { return element->title; }
	String wideTitle () const
	{
		String wide (element->title);
		wide.makeWide ();
		return wide;
	}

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
		// A size of 0 takes the scheme's button size.
		if (rect.rect.getWidth () == 0)
			rect.rect.right = rect.rect.left + schemeMetric ("buttonwidth");
		if (rect.rect.getHeight () == 0)
			rect.rect.bottom = rect.rect.top + schemeMetric ("buttonheight");
		auto* box = new URationalValueBox (rect, int32 (text->style), title ().text8 (),
		                                   dynamic_cast<URationalValue*> (value));
		box->setTextAlignment (int32 (text->justification));
		return box;
	}

	UView* makeView ()
	{
		UIWizard::NameSubstitution substitution (wizard, element);
		if (UView* view = fromController ())
			return view;

		const char8* name = element->getName ().text8 ();
		if (UIDescriptionElement* source = wizard.getDescription ()->findTemplate (name))
		{
			IController* templateController = controller;
			if (!element->getData ().isEmpty () && controller)
				if (IController* sub = controller->getController (element->getData ().text8 ()))
					templateController = sub;
			UView* view = collapseSingleChildView (wizard.buildTemplate (source, templateController, nullptr));
			if (view)
			{
				URect frame (rect);
				if (frame.rect.getWidth () <= 0)
					frame.setWidth (view->getFrame ().rect.getWidth ());
				if (frame.rect.getHeight () <= 0)
					frame.setHeight (view->getFrame ().rect.getHeight ());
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
		return new UView (rect, title ().text8 ());
	}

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
		// Least version: UApplication's control for an element (the base
		// application answers null).
		return nullptr;
	}

	UView* makeAlign ()
	{
		UIAlignElement* align = static_cast<UIAlignElement*> (element);
		uint32 style = align->style ? align->style : 3;
		return new UAlignView (rect, style, align->group.isEmpty () ? nullptr : align->group.text8 ());
	}

	UView* makeButton ()
	{
		if (rect.rect.getWidth () == 0)
			rect.setWidth (schemeMetric ("buttonwidth"));
		if (rect.rect.getHeight () == 0)
			rect.setHeight (schemeMetric ("buttonheight"));
		UScheme* scheme = currentScheme ();
		if (!scheme)
			return nullptr;
		UControl* button = scheme->createStandardControl (UScheme::kPushButton, rect, 0, value, title ().text16 ());
		if (button && static_cast<UIButtonElement*> (element)->isDefaultButton)
			button->setDefaultControl (true);
		return button;
	}

	UView* makeCheckBox ()
	{
		UICheckBoxElement* checkBox = static_cast<UICheckBoxElement*> (element);
		const int32 side = schemeMetric ("checkboxheight");
		if (rect.rect.getWidth () == 0)
			rect.setWidth (side);
		if (rect.rect.getHeight () == 0)
			rect.setHeight (side);

		String text (title ());
		if (!checkBox->titleValue.isEmpty () && controller)
		{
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
		if (bitmap)
			control = new UBitmapCheckBox (rect, value, text.text8 (), bitmap);
		else if (checkBox->style & kCheckBoxCross)
			control = new UCrossCheckBox (rect, value, text.text8 ());
		else if (UScheme* scheme = currentScheme ())
			control = scheme->createStandardControl (UScheme::kCheckBox, rect, 0, value, text.text16 ());

		// The drawn kinds take the behaviour words; the system's own box has none.
		if (control && control->isKindOf ("UCheckBoxBase"))
		{
			UCheckBoxBase* box = static_cast<UCheckBoxBase*> (control);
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
		configureRowColumn (view, rowColumn);
		return view;
	}

	void configureRowColumn (URowColumn* view, UIRowColumnElement* rowColumn)
	{
		view->setName (title ().text8 ());
		const int32* s = rowColumn->spacing;
		view->setMargins (s[0], s[1], s[2], s[3]);
		view->getLayout ().setCellPitch (rowColumn->cellSize);
	}

	UView* makeDecor ()
	{
		UIDecorElement* decor = static_cast<UIDecorElement*> (element);
		UFrame* frame = new UFrame (rect, decor->style, nullptr);
		UColor color;
		if (!decor->backgroundColor.isEmpty () && wizard.resolveColor (decor->backgroundColor.text8 (), color))
			frame->setFrameColor (UBrush (color));
		if (!title ().isEmpty ())
			frame->setName (wizard.substituteVariables (title ().text8 (), false));
		frame->setAttachment (element->attachment);
		return frame;
	}

	UView* makeMultiPane ()
	{
		UIMultiPaneElement* paneElement = static_cast<UIMultiPaneElement*> (element);
		auto* view = new UMultiPane (rect, paneElement->style);
		if (!title ().isEmpty ())
			view->setName (title ().text8 ());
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
		if (!list)
			list = UIDescription::createTagList (element);
		if (!list)
			return nullptr;
		UView* view = new UExchangeableView (list, rect, value, exchangeable->style, controller, &wizard);
		list->release ();
		return view;
	}

	// With a bitmap font of the name: the rotating display for a turn in
	// the style, else the bitmap display; without one a plain text display.
	UView* makeBitmapText ()
	{
		UIBitmapTextElement* text = static_cast<UIBitmapTextElement*> (element);
		UBitmapFont* font = text->bitmapFont.isEmpty () ? nullptr
		                                                : wizard.getDescription ()->getBitmapFont (text->bitmapFont.text8 ());
		if (!font)
			return new UTextDisplay (rect, 0, value, title ().text8 (), 0);
		const int32 style = int32 (text->style);
		UBitmapTextDisplay* display = (style & UBitmapTextDisplay::kRotationMask)
		                                  ? new UBitmapRotateTextDisplay (rect, style, value, font, title ().text8 (), 0)
		                                  : new UBitmapTextDisplay (rect, style, value, font, title ().text8 (), 0);
		display->setAlignment (int32 (text->justification));
		return display;
	}

	// "data" names the text value and "modeval" the mode value; a bitmap
	// font draws the text when "bitmapfont" names one.
	UView* makeScrollDisplay ()
	{
		UIScrollDisplayElement* ticker = static_cast<UIScrollDisplayElement*> (element);
		CmObject* text = wizard.findValue (element->getData ().text8 (), controller);
		CmObject* mode = ticker->modeValue.isEmpty () ? nullptr : wizard.findValue (ticker->modeValue.text8 (), controller);
		UValue* textValue = text && text->isKindOf ("UValue") ? static_cast<UValue*> (text) : nullptr;
		UValue* modeValue = mode && mode->isKindOf ("UValue") ? static_cast<UValue*> (mode) : nullptr;
		UBitmapFont* font = ticker->bitmapFont.isEmpty () ? nullptr
		                                                  : wizard.getDescription ()->getBitmapFont (ticker->bitmapFont.text8 ());
		UScrollDisplayDef* definition = nullptr;
		int32 scrollStyle = 0;
		if (font)
		{
			definition = new UBitmapScrollDisplayDef (font);
			if (font->hasTransparency ())
				scrollStyle = 0x880;
		}
		UScrollDisplay* display = new UScrollDisplay (rect, textValue, scrollStyle, definition, modeValue,
		                                              title ().text8 (), int32 (ticker->style));
		if (!font)
		{
			for (int32 i = 0; i < element->countChildren (); i++)
			{
				UIDescriptionElement* child = element->getChild (i);
				if (child->getCode () != kFontCode)
					continue;
				UFont childFont;
				if (fontFromElement (static_cast<UIFontElement*> (child), childFont))
					display->setFont (childFont);
				break;
			}
		}
		else if (scrollStyle == 0)
		{
			if (UScheme* scheme = UScheme::getMainScheme ())
				display->setBackground (scheme->getBrush (UScheme::getColorNameIndex ("listback")));
		}
		if (ticker->step != 0)
			display->step = ticker->step;
		if (ticker->distance != 0)
			display->gap = ticker->distance;
		if (ticker->rate != 0)
			display->setInterval (ticker->rate);
		if (text)
			text->release ();
		if (mode)
			mode->release ();
		return display;
	}

	UView* makeStandard (int32 kind)
	{
		UScheme* scheme = currentScheme ();
		return scheme ? scheme->createStandardControl (kind, rect, 0, value, title ().text16 ()) : nullptr;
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
	if (code < kFirstViewCode || code > kLastViewCode)
		return nullptr;

	CmObject* found = nullptr;
	if (code != kViewCode && code != kControlCode && code != kAlignCode && code != kCustomViewCode
	    && !element->getName ().isEmpty ())
		found = findValue (element->getName ().text8 (), controller);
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
			if (!(property->getStyle () & UIPropertyElement::kEmbedded))
				continue;
			if (!properties)
				properties = new UPropertyCollection;
			properties->addProperty (property->getName (), property->getData ());
		}
		if (properties)
		{
			view->useAttributes ().setUnknown ("PropertyCollection", static_cast<FObject*> (properties), 2);
			properties->release ();
		}

		if (!element->command.isEmpty ())
		{
			const char8* text = element->command.text8 ();
			const char8* bar = std::strchr (text, '|');
			if (bar && !std::strchr (bar + 1, '|'))
			{
				String category (substituteVariables (String (text, static_cast<int32> (bar - text)).text8 (), false));
				String name (substituteVariables (bar + 1, false));
				GCommandManager* manager = GCommandManager::instance ();
				GCommand* command = manager ? manager->findCommand (category.text8 (), name.text8 ()) : nullptr;
				if (command)
				{
					view->useAttributes ().setString8 ("commandCategory", command->getCategory ().text8 (), false);
					view->useAttributes ().setString8 ("commandName", command->getName ().text8 (), false);
				}
			}
		}

		if (element->attachment != 0)
			view->setAttachment (element->attachment);
		if (element->width <= 0 || element->height <= 0)
			view->sizeToSubviews (0, 0);
		if (element->noFocus)
			view->setFocusable (false);
		else if (element->noRemoteFocus)
			view->setNavigationExcluded (true);

		applyUIEvents (view, element);
	}

	if (controller && view)
		view = controller->processView (view, element);

	if (view && parent)
	{
		if (!element->cursor.isEmpty ())
		{
			UCursor* cursor = getDescription ()->getCursor (element->cursor.text8 ());
			if (cursor)
			{
				UCursorView* cursorView = new UCursorView (view->getFrame (), cursor, nullptr);
				cursorView->setAttachment (view->getAttachment ());
				parent->addView (cursorView);
			}
		}
		parent->addView (view);
	}

	if (found)
		found->release ();
	return view;
}

