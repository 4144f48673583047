/*
 * Shows a label or an image as a link and passes clicks to the shared browser. The factories build
 * the view and then its subview; setLink fills both the address and the tooltip, and mouseDown
 * later chooses mail or page by the prefix of the address.
 */
#include "graphed/ulinkview.h"

#include "base/fclassregistry.h"
#include "graphed/ghtmlbrowser.h"
#include "gui/controls/ulabel.h"
#include "gui/draw/uscheme.h"
#include "gui/views/uimageview.h"

MetaClass ULinkView::metaClass ("ULinkView", nullptr, nullptr, &UView::metaClass);

namespace {

// The scheme's colour "hyperlink".
const int32 kHyperlinkColor = 35;

bool startsWithMailTo (const FString& text)
{
	// The match is exact in case, and the length is tested first so that seven characters can be
	// read.
	static const char16 prefix[] = u"mailto:";
	if (text.length () < 7)
		return false;
	const char16* chars = text.text16 ();
	for (int32 i = 0; i < 7; i++)
		if (chars[i] != prefix[i])
			return false;
	return true;
}

} // namespace

ULinkView::ULinkView ()
{
}

ULinkView::ULinkView (const URect& frame, const char16* text)
: UView (frame, nullptr)
{
	setLink (text);
}

ULinkView::ULinkView (const ULinkView& other)
: UView (other)
, link (other.link)
{
	// The view copy shares its subviews; the label gets a copy of its own, so
	// renaming one link never changes the other.
	for (size_t i = 0; other.label && i < subviews.size (); i++)
		if (subviews[i] == other.label)
		{
			// The copied list's entry and its reference go first; the clone then takes the same
			// index, which keeps the order of the subviews.
			subviews.erase (subviews.begin () + static_cast<std::ptrdiff_t> (i));
			other.label->release ();
			label = static_cast<ULabel*> (other.label->clone ());
			insertView (static_cast<int32> (i), label);
			break;
		}
}

ULinkView::~ULinkView ()
{
}

ULinkView* ULinkView::createLinkView (const URect& frame, const char16* title, const char16* text)
{
	URect labelRect (0, 0, frame.rect.getWidth (), frame.rect.getHeight ());
	ULabel* label = new ULabel (labelRect, "", ULabel::kLeft, ULabel::kAutoWidth);
	// The title stays wide: the label draws every character as it is.
	label->setName16 (title);
	UFont font (label->getFont ());
	if (UScheme* scheme = UScheme::getMainScheme ())
		font.setColor (scheme->getStandardColor (kHyperlinkColor));
	font.setStyle (4);
	label->setFont (font);

	ULinkView* view = new ULinkView (frame, text);
	view->addView (label);
	view->label = label;
	// The label must already be a subview for the view to fit itself to it. The attachment
	// follows, so it applies to later size changes.
	view->sizeToSubviews (0, 0);
	label->setAttachment (kAttachAll);
	return view;
}

ULinkView* ULinkView::createImageLinkView (const URect& frame, UBitmap* bitmap, const char16* text)
{
	// The label pointer stays null here, so setName does nothing on an image link.
	ULinkView* view = new ULinkView (frame, text);
	view->addView (new UImage (URect (0, 0, frame.rect.getWidth (), frame.rect.getHeight ()), bitmap));
	return view;
}

CmObject* ULinkView::clone ()
{
	return new ULinkView (*this);
}

bool ULinkView::mouseDown (const UPoint& where)
{
	GHTMLBrowser* browser = GHTMLBrowser::instance;
	// Without a browser or an address the base class handles the click. A mail link loses its
	// seven-character prefix: mailto:info is posted as info.
	if (!browser || link.isEmpty ())
		return UView::mouseDown (where);
	if (startsWithMailTo (link))
		browser->postMailTo (link.text16 () + 7);
	else
		browser->postOpenURL (link.text16 ());
	return true;
}

bool ULinkView::onMouseEnter (const UPoint&)
{
	return setCursorByName ("pointhand");
}

void ULinkView::setName (const char8* text)
{
	if (label)
		label->setName (text);
}

void ULinkView::setLink (const char16* text)
{
	// Null becomes an empty link, so the tooltip is emptied too.
	link.assign (text ? text : u"");
	tooltip.assign (link.text16 ());
}
