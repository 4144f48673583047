/*
 * Shows a message box by running a view template with a controller that answers the builder's
 * questions. The constructor makes one value per button in use and one for the check box;
 * queryOption derives the template's conditions from which values exist, createView supplies the
 * message and icon views, and processView puts the titles on the controls. A pressed button comes
 * back through objectChanged and valueChanged, which store the result and close the dialog, and
 * run then returns it. AlertService wraps the same path for callers that only know the interface.
 */
#include "gui/dialogs/ualertcontroller.h"

#include "base/fclassregistry.h"
#include "base/fstring.h"
#include "gui/app/uapp.h"
#include "gui/app/ucontrol.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/uvalue.h"
#include "gui/app/uview.h"
#include "gui/dialogs/umodaldialog.h"
#include "gui/dialogs/ustandarddialog.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ufont.h"
#include "gui/draw/uscheme.h"
#include "gui/os/win/iconfactory.h"
#include "gui/os/win/igraphics.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uidescriptionfonts.h"
#include "gui/skin/uielementkinds.h"
#include "gui/skin/uiviewelement.h"
#include "gui/skin/uiwizard.h"
#include "gui/utranslator.h"
#include "gui/views/uimageview.h"
#include "gui/views/utextview.h"

#include <cstring>
#include <string>

namespace {

FTranslatedString okTitle ("OK");
FTranslatedString notAgainWarning ("Please, don't display this warning again.");
FTranslatedString notAgainQuestion ("Please, don't ask again.");
FTranslatedString notAgainInformation ("Please, don't show this message again.");

// Both the search in the skin and the built-in template rely on this name, so the two must stay
// equal.
constexpr const char8* kTemplateName = "AlertBox";

// The template of the alert: the outer margins are 10 pixels, so that a
// message and the buttons keep clear of the window's edges.
const char8 kBuiltInTemplate[] =
    "<template name=\"AlertBox\" attach=\"all\">"
    " <rowcol style=\"vertical|equalsize\" spacing=\"10,10,0,10\">"
    " <rowcol style=\"horizontal\" spacing=\"0,0,10,0\">"
    " <view name=\"icon\" size=\"0,0,50,50\"/>"
    " <rowcol style=\"vertical\" spacing=\"0,0,0,10\">"
    " <view name=\"message\" size=\"0,0,180,50\"/>"
    " </rowcol>"
    " </rowcol>"
    " <variant condition=\"hasNotAgainOption\">"
    " <decor style=\"solidrect\" bgcolor=\"schemeGray30\" size=\"0,0,180+50,20\">"
    " <checkbox name=\"notAgain\" size=\"2,0,180+50,20\"/>"
    " </decor>"
    " </variant>"
    " <align style=\"hcenter|resizeToChild\">"
    " <rowcol style=\"horizontal\" spacing=\"0,0,5,0\">"
    " <button name=\"button1\" style=\"default\" attach=\"left\"/>"
    " <variant condition=\"hasButton2\">"
    " <button name=\"button2\" style=\"default\" attach=\"left\"/>"
    " </variant>"
    " <variant condition=\"hasButton3\">"
    " <button name=\"button3\" style=\"default\" attach=\"left\"/>"
    " </variant>"
    " </rowcol>"
    " </align>"
    " </rowcol>"
    " </template>";

bool hasText (const char16* text)
{
	return text && *text;
}

bool isName (const char8* name, const char8* expected)
{
	// The name may be null, which matches nothing; strcmp itself must not be given a null pointer.
	return name && std::strcmp (name, expected) == 0;
}

// The builder with the built-in template, made on the first alert the skin
// has no template for and released when the process ends.
struct PrivateBuilder
{
	UIWizard* builder = nullptr;
	~PrivateBuilder ()
	{
		if (builder)
			builder->release ();
	}
	UIWizard* get ()
	{
		if (!builder)
		{
			// The private builder must not become the builder of code that
			// names none.
			UIWizard* previous = UIWizard::current;
			builder = new UIWizard;
			UIWizard::current = previous;
			// The text is added only once, right after the builder is made; later alerts reuse the
			// parsed template.
			builder->addDescriptionText (kBuiltInTemplate);
		}
		return builder;
	}
};
PrivateBuilder privateBuilder;

//------------------------------------------------------------------------------
class AlertService: public IAlertService
{
public:
	// No reference is counted here: the object is static, and addRef and release answer a constant
	// 1 without ever destroying it.
	tresult queryInterface (const uint8* iid, void** obj) override
	{
		if (IAlertService::iid == iid || FUnknown::iid == iid)
		{
			*obj = static_cast<IAlertService*> (this);
			return kResultOk;
		}
		*obj = nullptr;
		return kNoInterface;
	}
	uint32 addRef () override { return 1; }
	uint32 release () override { return 1; }
	int32 showWarning (const char16* message, const char16* b1, const char16* b2, const char16* b3) override
	{
		return UAlertController::showAlert (message, UAlertController::kWarning, b1, b2, b3, nullptr);
	}
	int32 showQuestion (const char16* message, const char16* b1, const char16* b2, const char16* b3,
	                    bool* notAgain) override
	{
		return UAlertController::showAlert (message, UAlertController::kQuestion, b1, b2, b3, notAgain);
	}
};
AlertService alertService;

} // namespace

// A1 B6 BD 37 FB 65 94 49 98 86 04 54 94 61 A2 BB in memory order.
constinit const FUID IAlertService::iid (0x37BDB6A1, 0x65FB4994, 0x98860454, 0x9461A2BB);

namespace {
// Nameless: found by its class ID only.
const uint8 kAlertServiceClassID[16] = {0xA1, 0xB6, 0xBD, 0x37, 0xFB, 0x65, 0x94, 0x49,
                                        0x98, 0x86, 0x04, 0x54, 0x94, 0x61, 0xA2, 0xBB};
// The class record hands out the service through getAlertService, so each request runs that
// function's check again.
MetaClass alertServiceClass (nullptr, &UAlertController::getAlertService, kAlertServiceClassID);
} // namespace

MetaClass UAlertController::metaClass ("UAlertController", nullptr, nullptr, &UValueContainer::metaClass);

//------------------------------------------------------------------------------
UAlertController::UAlertController (const char16* message, UView* messageView, int32 kind, const char16* button1,
                                    const char16* button2, const char16* button3, bool* notAgain)
: kind (kind)
, message (messageView ? nullptr : message)
, messageView (messageView)
, button1 (button1 ? button1 : okTitle.get ())
, button2 (hasText (button2) ? button2 : nullptr)
, button3 (hasText (button3) ? button3 : nullptr)
, notAgain (notAgain)
{
	// Button 1 has a value in every alert. The other values exist only when their part is wanted,
	// and queryOption later reads their presence as the template's conditions.
	addPlainValue (owner (), kButton1Tag, "button1");
	// The member is tested, not the parameter of the same name: an empty title has become null in
	// the member, while the parameter would still be non-null.
	if (this->button2)
		addPlainValue (owner (), kButton2Tag, "button2");
	if (this->button3)
		addPlainValue (owner (), kButton3Tag, "button3");
	if (notAgain)
		addPlainValue (owner (), kNotAgainTag, "notAgain");
}

UAlertController::~UAlertController ()
{
	// This drops the reference taken over from the caller; the view tree holds the one that
	// createView added.
	if (messageView)
		messageView->release ();
}

int32 UAlertController::showAlert (const char16* message, int32 kind, const char16* button1, const char16* button2,
                                   const char16* button3, bool* notAgain)
{
	UAlertController* controller =
	    new UAlertController (message, nullptr, kind, button1, button2, button3, notAgain);
	// The answer is copied out before the release, which may destroy the controller that holds it.
	int32 answer = run (controller);
	controller->release ();
	return answer;
}

int32 UAlertController::showAlertWithView (UView* messageView, int32 kind, const char16* button1,
                                           const char16* button2, const char16* button3, bool* notAgain)
{
	// The text is null here, so getValueByName makes no "message" value and createView hands out
	// the caller's view instead.
	UAlertController* controller =
	    new UAlertController (nullptr, messageView, kind, button1, button2, button3, notAgain);
	int32 answer = run (controller);
	controller->release ();
	return answer;
}

UIWizard* UAlertController::chooseBuilder ()
{
	// A skin wins only if its description really contains the template; a skin without one still
	// gets a working alert from the private builder. The builder returned is borrowed.
	UIWizard* skin = UIWizard::instance;
	if (skin)
		if (UIDescription* description = skin->getDescription ())
			if (description->findTemplate (kTemplateName))
				return skin;
	return privateBuilder.get ();
}

int32 UAlertController::run (UAlertController* controller)
{
	// The wait cursor is touched only on the GUI thread, and only if it was shown, so that the
	// alert can be used with a normal pointer and the earlier state comes back afterwards.
	bool onGuiThread = gController && gController->isGuiThread ();
	bool hidWaitCursor = false;
	if (onGuiThread && gDesktop && gDesktop->isWaitCursorShown ())
	{
		gDesktop->setWaitCursor (false);
		hidWaitCursor = true;
	}

	// Without an application object the window title stays empty.
	String title;
	if (gApplication)
		title.assign (gApplication->getTitle ());
	UStandardDialog::runTemplate (kTemplateName, controller->asController (), 0, title.text16 (), chooseBuilder (),
	                              nullptr, 0);

	// The globals are tested again because the modal run lies in between and other code has run
	// meanwhile.
	if (hidWaitCursor && gController && gController->isGuiThread () && gDesktop)
		gDesktop->setWaitCursor (true);
	// The result is still 0 when no button ended the alert.
	return controller->result;
}

//------------------------------------------------------------------------------
UValue* UAlertController::getValueByName (const char8* name)
{
	// Existing values come first, so the message value made below is found here on the second
	// request and is not added twice.
	if (UValue* value = UValueContainer::getValue (name))
		return value;
	if (isName (name, "message") && message)
	{
		UValue* value = addStringValue (owner (), kMessageTag, "message");
		if (value)
			setString (kMessageTag, message);
		return value;
	}
	return nullptr;
}

CmObject* UAlertController::getObject (const char8* name)
{
	// The own lookup runs first, so a request for "message" by this way also creates its value.
	if (UValue* value = getValueByName (name))
		return value;
	return UValueContainer::getObject (name);
}

bool UAlertController::queryOption (const char8* name)
{
	// The template brings its own button row, so standard buttons are declined whatever the
	// alert's kind.
	if (isName (name, "skipAddStandardButtons"))
		return true;
	// For example, an alert with the titles "Yes", "No" and an empty third one has values 101 and
	// 102 only, so hasButton2 is true and hasButton3 is false.
	if (isName (name, "hasButton2"))
		return findValue (kButton2Tag) != nullptr;
	if (isName (name, "hasButton3"))
		return findValue (kButton3Tag) != nullptr;
	if (isName (name, "hasNotAgainOption"))
		return findValue (kNotAgainTag) != nullptr;
	if (isName (name, "hasMessageView"))
		return messageView != nullptr;
	if (isName (name, "isWarning"))
		return kind == kWarning;
	if (isName (name, "isQuestion"))
		return kind == kQuestion;
	if (isName (name, "isInformation"))
		return kind == kInformation;
	return false;
}

namespace {

void elementSize (UIDescriptionElement* element, URect& rect)
{
	// For an element of another type the rectangle is left as the caller set it.
	if (UIViewElement* view = dynamic_cast<UIViewElement*> (element))
		view->getSizeRect (rect);
}

bool fontOfElement (UIDescriptionElement* element, UFont& font)
{
	if (!element)
		return false;
	for (int32 i = 0; i < element->countChildren (); i++)
		if (UIFontElement* child = dynamic_cast<UIFontElement*> (element->getChild (i)))
			return fontFromElement (child, font);
	return false;
}

} // namespace

String UAlertController::breakLongWords (const char16* text, const UFont& font, int32 width)
{
	// Measuring works on a copy, as the font passed in is const.
	UFont measuring (font);
	std::u16string source (text ? text : u"");
	std::u16string result;
	result.reserve (source.size ());
	// The comparison is strict: a piece exactly as wide as the limit counts as too wide.
	auto fits = [&] (const std::u16string& piece) { return measuring.getStringWidth (piece.c_str ()) < width; };
	auto isBlank = [] (char16 c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
	size_t at = 0;
	while (at < source.size ())
	{
		// Blanks are copied one by one, so the line breaks and runs of spaces already in the text
		// survive unchanged.
		if (isBlank (source[at]))
		{
			result.push_back (source[at++]);
			continue;
		}
		size_t end = at;
		while (end < source.size () && !isBlank (source[end]))
			end++;
		// Here at is the word's first character and end the one after its last. A word is never
		// empty, since the character at its start is not blank.
		std::u16string word = source.substr (at, end - at);
		at = end;
		if (fits (word))
		{
			result += word;
			continue;
		}
		// Each line takes as much of the word as fits, ended after its last
		// separator when it has one; a part without one is cut where it
		// stops fitting (one character at least, so that the loop ends).
		std::u16string rest = word;
		while (!rest.empty () && !fits (rest))
		{
			// The longest start that fits: its width grows with its length.
			size_t fitting = 1;
			// The search keeps a start of length fitting that fits (length 1 is accepted untested)
			// and a length tooLong that does not. It ends when the two are neighbours; for a rest
			// of one character it does not run at all.
			size_t tooLong = rest.size ();
			while (tooLong - fitting > 1)
			{
				size_t middle = fitting + (tooLong - fitting) / 2;
				if (fits (rest.substr (0, middle)))
					fitting = middle;
				else
					tooLong = middle;
			}
			size_t cut = fitting;
			// Searching backwards from the last fitting character keeps the separator on the line
			// it ends. Even a separator at index 0 gives a cut of 1, so the rest always shrinks.
			size_t separator = rest.find_last_of (u"\\/", fitting - 1);
			if (separator != std::u16string::npos)
				cut = separator + 1;
			// Never between the two halves of a surrogate pair.
			else if (cut > 1 && rest[cut] >= 0xDC00 && rest[cut] <= 0xDFFF)
				cut--;
			result += rest.substr (0, cut);
			result.push_back (u'\n');
			rest.erase (0, cut);
		}
		// The last piece gets no line break, so whatever blank follows the word in the source
		// stays next to it.
		result += rest;
	}
	return String (result.c_str ());
}

UView* UAlertController::createView (const char8* name, UIDescriptionElement* element)
{
	URect area;
	elementSize (element, area);
	if (isName (name, "message"))
	{
		if (messageView)
		{
			// The caller of createView receives a reference of its own; the controller keeps the
			// one its destructor releases.
			messageView->addRef ();
			return messageView;
		}
		// Wrapped where automatic sizing wraps: a long text stays inside the
		// alert instead of running off its right edge.
		UTextView* view = new UTextView (area, "", UTextView::kAutoSize | UTextView::kLeft | UTextView::kWordWrap,
		                                 nullptr, kMessageWidth);
		UFont font;
		// The font comes from the first source that has one: the template's element, then font 0
		// of the main scheme, then the view's own font. Breaking the words must use the same font
		// that the view will show, or the measured widths would not match.
		bool fontGiven = fontOfElement (element, font);
		UScheme* scheme = fontGiven ? nullptr : UScheme::getMainScheme ();
		if (scheme)
		{
			font = scheme->getFont (0);
			fontGiven = true;
		}
		// Wide all the way: a message in Japanese or Chinese has no narrow
		// form. A word wider than a line (a long path) is broken, so that
		// neither the message nor the alert runs off the screen. The view
		// fits itself to the text in its font.
		String shown = breakLongWords (message, fontGiven ? font : view->getFont (), kMessageWidth);
		// The broken text is set before the font, so that the view has its final text when the
		// font is applied. Without a font to apply, the view is asked for its size directly.
		view->setText (shown.text16 ());
		if (fontGiven)
			view->setFont (font);
		else
			view->sizeToSubviews (0, 0);
		return view;
	}
	if (isName (name, "icon"))
	{
		// Any kind other than warning or question gets the asterisk icon.
		const char8* key = kind == kWarning ? "kIconExclamation" : kind == kQuestion ? "kIconQuestion" : "kIconAsterisk";
		IIconFactory* icons = IconFactory::instance ();
		IPlatformBitmap* platformBitmap = icons ? icons->getIcon (key) : nullptr;
		// Without a platform icon no view is made, and the caller gets null.
		if (!platformBitmap)
			return nullptr;
		UBitmap* bitmap = new UBitmap (platformBitmap);
		platformBitmap->release ();
		int32 width = bitmap->getWidth ();
		int32 height = bitmap->getHeight ();
		// The icon keeps its own size and is centred, not scaled: 32 by 32 in an area of 50 by 50
		// starts at offset 9. A larger icon gets a negative offset and sticks out equally on both
		// sides.
		int32 left = area.rect.left + (area.rect.getWidth () - width) / 2;
		int32 top = area.rect.top + (area.rect.getHeight () - height) / 2;
		UImage* image = new UImage (URect (left, top, left + width, top + height), bitmap);
		// This gives up only the reference from the creation above, once the image view has been
		// given the bitmap.
		bitmap->release ();
		// The rows and columns of the layout move a view to their own place:
		// a box of the whole area keeps the image in its middle.
		UView* box = new UView (area, nullptr);
		box->addView (image);
		return box;
	}
	return nullptr;
}

UView* UAlertController::createView (UIViewElement* element, UIDescription* /*description*/)
{
	return element ? createView (element->getName ().text8 (), element) : nullptr;
}

UView* UAlertController::processView (UView* view, UIViewElement* /*element*/)
{
	UControl* control = dynamic_cast<UControl*> (view);
	// Views that are no controls, and controls whose value does not belong to this controller,
	// pass through unchanged.
	if (!control || indexOf (control->getValue ()) < 0)
		return view;
	switch (control->getValue ()->getTag ())
	{
		case kButton1Tag: control->setName16 (button1); break;
		case kButton2Tag: control->setName16 (button2); break;
		case kButton3Tag: control->setName16 (button3); break;
		case kNotAgainTag:
		{
			// A text given in the template takes precedence over the kind's standard text.
			if (!control->getName ().isEmpty ())
				break;
			const char16* text = kind == kWarning    ? notAgainWarning.get ()
			                     : kind == kQuestion ? notAgainQuestion.get ()
			                     : kind == kInformation ? notAgainInformation.get ()
			                                          : nullptr;
			if (text)
				control->setName16 (text);
			break;
		}
		default: break;
	}
	return view;
}

void UAlertController::valueChanged (CmObject* changed)
{
	UValue* value = dynamic_cast<UValue*> (changed);
	if (!value)
		return;
	int32 tag = static_cast<IValue*> (value)->getTag ();
	int32 number = value->getIntValue ();
	// Only a positive number counts as a press, so a button value returning to 0 does not end the
	// alert.
	if ((tag == kButton1Tag || tag == kButton2Tag || tag == kButton3Tag) && number > 0)
	{
		// The tags follow each other from 101, so tag 102 gives result 2. The result is set before
		// the dialog closes, because run reads it as soon as the modal run returns.
		result = tag - 100;
		// The controller keeps no pointer to its dialog and finds it through the desktop; if there
		// is none, only the result is stored.
		UWindow* window = gDesktop ? gDesktop->findWindowByController (asController ()) : nullptr;
		if (UModalDialog* dialog = dynamic_cast<UModalDialog*> (window))
			dialog->close ();
	}
	else if (tag == kNotAgainTag && notAgain)
		*notAgain = number > 0;
}

void UAlertController::objectChanged (CmObject* object, int32 message)
{
	// Other messages go on to the base class, so its own handling is kept.
	if (message == UValue::kChanged)
		valueChanged (object);
	else
		UValueContainer::objectChanged (object, message);
}

FUnknown* UAlertController::getAlertService ()
{
	if (gController && gController->isInPlatformOperation ())
		return nullptr;
	return &alertService;
}

const char8* UAlertController::getBuiltInTemplate ()
{
	return kBuiltInTemplate;
}
