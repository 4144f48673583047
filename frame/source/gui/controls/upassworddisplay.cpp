/*
 * Hides a text edit's characters on screen while leaving its stored text alone. drawText sets a
 * mark bit in the style word, runs the base class's drawing and clears the bit again; getText
 * tests that bit and hands out stars while it is set. Calls to getText outside a draw therefore
 * give the real text. The lower half registers a factory that builds the control from a view
 * description's "password" element.
 */
#include "gui/controls/upassworddisplay.h"

#include "base/fclassregistry.h"
#include "base/fonetime.h"
#include "gui/app/icontroller.h"
#include "gui/skin/uviewclass.h"
#include "gui/skin/uiviewelement.h"

#include <new>

MetaClass UPasswordDisplay::metaClass ("UPasswordDisplay", &createFObject<UPasswordDisplay>, nullptr,
                                       &UTextEdit::metaClass);

UPasswordDisplay::UPasswordDisplay (const URect& frame, int32 style, UValue* value, const char8* title,
                                    int32 fieldWidth)
: UTextEdit (frame, style, value, title, fieldWidth)
{
}

UPasswordDisplay::UPasswordDisplay (const URect& frame, int32 style, const char16* text, const char8* title,
                                    int32 fieldWidth)
: UTextEdit (frame, style, text, title, fieldWidth)
{
}

UPasswordDisplay::UPasswordDisplay () = default;

UPasswordDisplay::UPasswordDisplay (const UPasswordDisplay& other) : UTextEdit (other)
{
}

CmObject* UPasswordDisplay::clone ()
{
	return new UPasswordDisplay (*this);
}

void UPasswordDisplay::getText (String& text)
{
	UTextEdit::getText (text);
	if (!isMasking ())
		return;
	// The fill character below is a char16, so a narrow string is widened first. The length is
	// kept: "abc" becomes "***", and an empty text stays empty.
	if (!text.isWideString ())
		text.makeWide ();
	text.assignRepeated (u'*', text.length ());
}

void UPasswordDisplay::drawText (UDrawPort& port, const URect& rect)
{
	// The mark must be set before the base class draws, since getText yields stars only between
	// this line and the clearing below.
	setMasking (true);
	UTextEdit::drawText (port, rect);
	setMasking (false);
}

void UPasswordDisplay::setMasking (bool on)
{
	style = on ? (style | kMaskMark) : (style & ~kMaskMark);
}

// ---- Creation from a view description ----

namespace {

// A "control" element of class "password": the element's value, its title
// and "displaywidth" (0 when absent), style 0.
UView* createPasswordDisplay (UIViewElement* element, IController* controller)
{
	if (!element)
		return nullptr;
	URect frame;
	element->getSizeRect (frame);
	UValue* value = nullptr;
	// The value is looked up only when there is a controller and the element names one; otherwise
	// the control is built with a null value.
	if (controller && !element->getData ().isEmpty ())
		value = controller->getValue (element->getData ().text8 ());
	int32 fieldWidth = 0;
	// The kind is tested before the cast; an element of another kind leaves the width at 0.
	if (element->isKindOf (UIControlElement::kElementCode))
		static_cast<UIControlElement*> (element)->getIntAttribute ("displaywidth", fieldWidth);
	String title (element->title);
	title.makeNarrow ();
	return new (std::nothrow) UPasswordDisplay (frame, 0, value, title.text8 (), fieldWidth);
}

bool registerPasswordDisplay ()
{
	return UControlClass::registerClass ("password", &createPasswordDisplay);
}

} // namespace

OneTimeProcedure passwordDisplayStartup (true, &registerPasswordDisplay, "UPasswordDisplay", 50);
