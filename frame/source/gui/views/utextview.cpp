/*
 * Shows a text that can follow a bound value, size the view to itself and be edited in a modal
 * dialog after a click. The text is kept in the view's name; setName, setText and value changes
 * all go through one method that redraws when it differs. Measuring sets the frame, and a frame
 * change may in turn measure again, which ends once the frame stays the same. An editable view
 * also adds a copy command to the context menu.
 */
#include "gui/views/utextview.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "gui/app/uvalue.h"
#include "gui/app/zlmrclipboard.h"
#include "gui/dialogs/umenu.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/uscheme.h"
#include "gui/draw/utextlayout.h"
#include "gui/utranslator.h"
#include "gui/controls/utexteditorview.h"
#include "gui/views/utexteditordialog.h"

#include <algorithm>
#include <new>

MetaClass UTextView::metaClass ("UTextView", &createFObject<UTextView>, nullptr, &UView::metaClass);

namespace {

UFont defaultFont ()
{
	if (UScheme* scheme = UScheme::currentOrDefault ())
		return scheme->getFont (1);
	return UFont ();
}

} // namespace

UTextView::UTextView () : font (defaultFont ()) {}

UTextView::UTextView (const URect& frameRect, const char8* text, uint32 style, UValue* boundValue, int32 maxWidth)
: UView (frameRect, text),
  font (defaultFont ()),
  style (style),
  minWidth (frameRect.rect.getWidth ()),
  minHeight (frameRect.rect.getHeight ()),
  maxWidth (maxWidth)
{
	// The value's text replaces the one passed in. The view holds a reference and registers as a
	// dependent, both undone in the destructor.
	if (boundValue)
	{
		String valueText;
		boundValue->toString (valueText);
		name.assign (valueText);
		value = boundValue;
		value->addRef ();
		value->addDependent (this);
	}
	// Virtual calls do not reach a derived class from a constructor; the qualified name makes that
	// plain.
	if (style & kAutoSize)
		UTextView::sizeToSubviews (0, 0);
}

UTextView::UTextView (const UTextView& other)
: UView (other),
  textRect (other.textRect),
  font (other.font),
  style (other.style),
  editListener (other.editListener),
  value (other.value),
  minWidth (other.minWidth),
  minHeight (other.minHeight),
  maxWidth (other.maxWidth)
{
	if (value)
	{
		// The copy needs its own reference and registration, since its destructor removes both.
		value->addRef ();
		value->addDependent (this);
	}
}

UTextView::~UTextView ()
{
	if (value)
	{
		// Deregistering comes first, because the release may destroy the value.
		value->removeDependent (this);
		value->release ();
	}
}

CmObject* UTextView::clone ()
{
	return new (std::nothrow) UTextView (*this);
}

String UTextView::getText () const
{
	String text (name);
	text.makeWide ();
	return text;
}

void UTextView::applyText (const String& text)
{
	if (name.compare (text) == 0 && name.length () == text.length ())
		return;
	name.assign (text);
	redraw ();
}

void UTextView::setName (const char8* text)
{
	applyText (String (text ? text : ""));
}

void UTextView::setText (const char16* text)
{
	applyText (String (text ? text : u""));
}

void UTextView::setFont (const UFont& value)
{
	// The parameter hides the member of the same name, so value here is the font and not the bound
	// value.
	font = value;
	if (style & kAutoSize)
		sizeToSubviews (0, 0);
}

void UTextView::objectChanged (CmObject* object, int32 message)
{
	if (value && object == static_cast<CmObject*> (value) && message == UValue::kChanged)
	{
		String text;
		value->toString (text);
		applyText (text);
		return;
	}
	UView::objectChanged (object, message);
}

bool UTextView::passRectToSubviews (const URect&)
{
	String text = getText ();
	if (text.isEmpty ())
		return true;
	UDrawPort port (this);
	port.setFont (font);
	URect area (0, 0, getWidth (), getHeight ());
	// Shortens the local copy alone; editing and copying still get the full text.
	if (style & kFitString)
		truncateText (port, text, area, 4);
	UTextLayout::drawText (port, text.text16 (), area, font, int32 (style & 0xFF));
	return true;
}

void UTextView::changeFrame (const URect& rect)
{
	// This ends the round of sizeChanged and changeFrame, which would otherwise call each other
	// again for the same frame.
	if (rect.rect == frame.rect)
		return;
	if (parent)
		parent->setSubviewFrame (this, rect, true);
	else
		setFrame (rect, true);
}

void UTextView::sizeToSubviews (int32, int32)
{
	String text = getText ();
	UPoint natural;
	UTextLayout::measureText (text.text16 (), font, natural);
	int32 width = natural.point.x;
	int32 height = natural.point.y;
	// Only a text wider than the limit is wrapped, and the view then takes the longest wrapped
	// line. With a limit of 200, a 350 wide text whose longest line comes to 190 gives 190; a
	// minimum of 250 would still win. A limit of 0 or less means none.
	if (maxWidth > 0 && width > maxWidth)
	{
		UTextLayout layout (text.text16 (), URect (0, 0, maxWidth, 10), font);
		width = layout.getMaxLineWidth ();
		height = layout.getTextHeight ();
	}
	width = std::max (width, minWidth);
	height = std::max (height, minHeight);
	const Rect& f = frame.rect;
	changeFrame (URect (f.left, f.top, f.left + width, f.top + height));
}

bool UTextView::sizeChanged (const URect& oldSize)
{
	UView::sizeChanged (oldSize);
	const bool widthChanged = oldSize.rect.getWidth () != getWidth ();
	const bool heightChanged = oldSize.rect.getHeight () != getHeight ();
	if (!(style & kAutoSize))
	{
		if ((!name.isEmpty () && widthChanged) || (heightChanged && (style & kBottom)))
			redraw ();
		return true;
	}
	// The height follows the width, so the height change made below comes back with the width
	// unchanged and stops here.
	if (widthChanged)
	{
		String text = getText ();
		int32 height = std::max (UTextLayout::getTextHeight (text.text16 (), getWidth (), font), minHeight);
		const Rect& f = frame.rect;
		changeFrame (URect (f.left, f.top, f.right, f.top + height));
	}
	return true;
}

bool UTextView::mouseDown (const UPoint& where)
{
	if (!(style & kEdit))
		return UView::mouseDown (where);
	URect area (textRect);
	// An empty text rect stands for the whole view.
	if (area.rect.isEmpty ())
		area = URect (0, 0, getWidth (), getHeight ());
	UPoint topLeft (area.rect.left, area.rect.top);
	localToScreen (topLeft);
	URect onScreen (topLeft.point.x, topLeft.point.y, topLeft.point.x + area.rect.getWidth (),
	                topLeft.point.y + area.rect.getHeight ());
	// "sync-on-focus": OK takes the edited text from the editor before it closes.
	auto* dialog = new UTextEditorDialog (onScreen, FTranslationTable::lookup (u"Edit"), UTextEditorView::kSyncOnFocus);
	dialog->setFont (font);
	String text = getText ();
	dialog->setText (text.text16 ());
	dialog->runModal ();
	// The result and the text are taken before releaseAfterRun, after which the dialog may be
	// gone.
	bool cancelled = dialog->isCancelled ();
	String edited (dialog->getText ());
	dialog->releaseAfterRun ();
	if (cancelled)
		return true;
	// This changes the view's text but does not write to the bound value; the listener is told of
	// the edit instead.
	setText (edited.text16 ());
	if (editListener)
	{
		if (FMessage* message = new (std::nothrow) FMessage ("Text Edit"))
		{
			message->setObject ("TextView", this, false);
			editListener->handleMessage (message);
			message->release ();
		}
	}
	return true;
}

int32 UTextView::handleMessage (FMessage* message)
{
	if (!(style & kEdit))
		return 0;
	if (message->isMessage ("ContextMenu"))
	{
		// The cast also gives null when the message carries no menu.
		auto* menu = dynamic_cast<UMenu*> (message->getObject ("Menu"));
		if (!menu)
			return 0;
		menu->appendCommandItem (FTranslationTable::lookup (u"Copy"), 1, this);
		return 2;
	}
	// Tag 1 is the one given to the copy item above, so the two must stay the same.
	if (message->isMessage ("MenuSelect") && message->getInt64 ("Tag") == 1)
	{
		String text = getText ();
		ZlmrClipboard::setText (text.text16 ());
		return 1;
	}
	return 0;
}
