/*
 * Paints decorations through the scheme and hosts content that is rebuilt from a template. A
 * UFrame derives its size rect, the area inside border and title, from its kind, name and frame;
 * the constructors that take a frame, setName and setContentSize bring it up to date through
 * sizeToFit, and draw undoes that inset to paint the whole frame. UDependentContentView is a
 * dependent of its subject: a change leads to rebuild, which drops the old content, asks the
 * builder for a new view and then fits its own frame to the result or collapses.
 */
#include "gui/views/uframe.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "gui/app/icontroller.h"
#include "gui/app/uwindow.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/uscheme.h"
#include "gui/skin/uiwizard.h"

#include <cstring>
#include <new>

MetaClass UFrame::metaClass ("UFrame", &createFObject<UFrame>, nullptr, &UView::metaClass);
MetaClass UDependentContentView::metaClass ("UDependentContentView", nullptr, nullptr, &UView::metaClass);

namespace {

constexpr int32 kTitleFont = 1;

struct KindWord
{
	const char8* word;
	int32 kind;
};

// The table's order decides when a text holds several of the words: "framerect solidrect" gives
// kSolidRect, because that entry comes first here.
constexpr KindWord kKindWords[] = {
    {"workarea", UFrame::kWorkArea},         {"dialogframe", UFrame::kDialogFrame},
    {"groupframe", UFrame::kGroupFrame},     {"toptab-inactive", UFrame::kTopTabInactive},
    {"separator", UFrame::kSeparator},       {"solidrect", UFrame::kSolidRect},
    {"solidroundrect", UFrame::kSolidRoundRect}, {"framerect", UFrame::kFrameRect},
    {"invisible", UFrame::kInvisible},       {"mousedowntrue", UFrame::kMouseDownTrue},
    {"wheelmovetrue", UFrame::kWheelMoveTrue},
};

// The hyphen counts as part of a word, so "toptab-inactive" is one word and "separator" is not
// found in "separator-line".
bool isWordChar (char8 c)
{
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// A keyword counts when its first occurrence stands alone.
bool hasWord (const char8* text, const char8* word)
{
	const char8* at = std::strstr (text, word);
	if (!at)
		return false;
	size_t n = std::strlen (word);
	// at[-1] is read just when the match is not at the start, and at[n] is at worst the closing
	// zero, which is no word character. In "mygroupframe groupframe" the first match is inside a
	// word, so the answer is false.
	return (at == text || !isWordChar (at[-1])) && !isWordChar (at[n]);
}

// Can still be null when there is no current or default scheme, so callers have to test for it.
UScheme* schemeOf (const UView* view)
{
	if (UScheme* scheme = view->getScheme ())
		return scheme;
	return UScheme::currentOrDefault ();
}

int32 titleHeight (UScheme* scheme, const char16* title)
{
	UFont font (scheme ? scheme->getFont (kTitleFont) : UFont ());
	URect bounds;
	font.getStringBounds (title, bounds);
	return bounds.rect.getHeight ();
}

} // namespace

//------------------------------------------------------------------------------
// UFrame
//------------------------------------------------------------------------------
UFrame::UFrame () = default;

UFrame::UFrame (const URect& frame, int32 kind, const char8* name)
: UView (frame, name), kind (kind)
{
	takeSchemeBrush (kDefaultBrush);
	sizeToFit ();
}

// The type of the third argument chooses between this constructor and the next: a plain 5 is a
// brush index, while 5u or 0xFF000000, which does not fit a signed int, is taken as a colour.
UFrame::UFrame (const URect& frame, int32 kind, int32 brushIndex, const char8* name)
: UView (frame, name), kind (kind)
{
	takeSchemeBrush (brushIndex);
	sizeToFit ();
}

UFrame::UFrame (const URect& frame, int32 kind, uint32 argb, const char8* name)
: UView (frame, name), kind (kind), brush (UColor (argb))
{
	sizeToFit ();
}

UFrame::UFrame (const UFrame& other) : UView (other), kind (other.kind), brush (other.brush) {}

UFrame::~UFrame () = default;

// The brush is copied from the scheme in force at construction. Without a scheme the default brush
// stays.
void UFrame::takeSchemeBrush (int32 index)
{
	if (UScheme* scheme = UScheme::currentOrDefault ())
		brush = scheme->getBrush (index);
}

int32 UFrame::parseKind (const char8* style)
{
	if (style)
		for (const KindWord& k : kKindWords)
			if (hasWord (style, k.word))
				return k.kind;
	return kWorkArea;
}

int32 UFrame::handleMessage (FMessage* message)
{
	if (kind == kWheelMoveTrue && message && message->isMessage ("Wheel"))
		return 1;
	return UView::handleMessage (message);
}

CmObject* UFrame::clone ()
{
	return new (std::nothrow) UFrame (*this);
}

bool UFrame::draw (const URect&)
{
	UDrawPort port (this);
	if (!port.getDevice ())
		return true;
	port.setBrush (brush);
	// The two line kinds also need a pen, which takes its colour from the brush.
	if (kind == kFrameRect || kind == kSeparator)
		port.setPen (UPen (brush.getColor ()));
	UScheme* scheme = schemeOf (this);
	if (kind == kInvisible || !scheme)
		return true;
	// Local coordinates start at the size rect; the box covers the whole
	// frame, and a title goes to the frame's top, so the port is moved to
	// the frame's corner.
	const Rect& clip = port.getPortClip ().rect;
	// With a size rect starting at (2, 2) the origin moves by (-2, -2), and a clip of (0, 0, 96,
	// 96) becomes (2, 2, 98, 98), so that it still covers the same pixels.
	port.redirect (UPoint (-size.rect.left, -size.rect.top),
	               URect (clip.left + size.rect.left, clip.top + size.rect.top, clip.right + size.rect.left,
	                      clip.bottom + size.rect.top));
	scheme->drawElement (&port, URect (0, 0, frame.rect.getWidth (), frame.rect.getHeight ()), kind,
	                     name.isEmpty () ? nullptr : name.text16 ());
	return true;
}

UColor UFrame::getBackgroundColor () const
{
	if (kind >= 0 && parent)
		return parent->getBackgroundColor ();
	return brush.getColor ();
}

bool UFrame::mouseDown (const UPoint& where)
{
	if (kind == kMouseDownTrue)
		return true;
	return UView::mouseDown (where);
}

void UFrame::setName (const char8* text)
{
	// A dialog or group frame gains or loses its title line with the name, so the size rect is
	// worked out again.
	UView::setName (text);
	sizeToFit ();
}

// The two rectangle kinds use the whole frame; the others keep a border of 2. A group frame of 200
// x 100 with a title 14 high gets (2, 16, 198, 98).
void UFrame::sizeToFit ()
{
	const int32 w = frame.rect.getWidth ();
	const int32 h = frame.rect.getHeight ();
	if (kind == kSolidRect || kind == kFrameRect)
		size.rect = Rect (0, 0, w, h);
	else if ((kind == kDialogFrame || kind == kGroupFrame) && !name.isEmpty ())
	{
		int32 t = titleHeight (schemeOf (this), name.text16 ());
		size.rect = Rect (2, t + 2, w - 2, h - 2);
	}
	else
		size.rect = Rect (2, 2, w - 2, h - 2);
	invalidInParent ();
}

void UFrame::setContentSize (const URect& rect, bool redraw)
{
	// The border and title take the same room at whatever size, so the missing content size can
	// simply be added to the frame. An untitled group frame of 200 x 100 has a content of 196 x
	// 96; asking for 300 x 96 widens the frame by 104 to 304.
	sizeToFit ();
	int32 dw = rect.rect.getWidth () - size.rect.getWidth ();
	int32 dh = rect.rect.getHeight () - size.rect.getHeight ();
	if (dw == 0 && dh == 0)
		return;
	URect r (frame);
	r.rect.right += dw;
	r.rect.bottom += dh;
	setFrame (r, redraw);
}

//------------------------------------------------------------------------------
// UDependentContentView
//------------------------------------------------------------------------------
UDependentContentView::UDependentContentView (const URect& frame, CmObject* subject, const char8* templateName,
                                              IController* provider, const char8* key, UIWizard* builder, uint8 style)
: UView (frame, nullptr)
, subject (subject)
, provider (provider)
, key (key ? key : "")
, templateName (templateName ? templateName : "")
, builder (builder ? builder : UIWizard::getInstance ())
, style (style)
{
	// The parameters hide the members of the same name. For the builder this matters: the
	// parameter may be null while the member holds the process-wide one.
	if (this->subject)
	{
		this->subject->addRef ();
		this->subject->addDependent (this);
	}
	if (this->builder)
		this->builder->addRef ();
	rebuild ();
}

// content is missing from the initialisers and so stays null, which keeps rebuild from removing a
// view that belongs to the source.
UDependentContentView::UDependentContentView (const UDependentContentView& other)
: UView (other)
, subject (other.subject)
, provider (other.provider)
, key (other.key)
, templateName (other.templateName)
, builder (other.builder)
, style (other.style)
{
	// The copy shares the source's subviews, content included; it leaves that
	// content alone and builds its own on the next change.
	if (subject)
	{
		subject->addRef ();
		subject->addDependent (this);
	}
	if (builder)
		builder->addRef ();
}

UDependentContentView::~UDependentContentView ()
{
	if (subject)
	{
		// Leaves the subject's dependents before giving up the reference that keeps the subject
		// alive.
		subject->removeDependent (this);
		subject->release ();
	}
	if (builder)
		builder->release ();
}

void UDependentContentView::objectChanged (CmObject* object, int32 message)
{
	if (object == subject && message == 1)
		rebuild ();
}

CmObject* UDependentContentView::clone ()
{
	return new (std::nothrow) UDependentContentView (*this);
}

void UDependentContentView::rebuild ()
{
	if (content)
	{
		// The member is cleared first, so getContent does not return a view that is being removed.
		// A successful removeView leaves the reference with the caller, hence the release.
		UView* old = content;
		content = nullptr;
		if (removeView (old))
			old->release ();
	}
	IController* controller = provider;
	// With a key the content belongs to a controller that the provider names; if it knows none,
	// nothing is built.
	if (controller && !key.isEmpty ())
		controller = provider->getController (key.text8 ());
	if (controller && builder)
		content = builder->createViewFromTemplate (templateName.text8 (), controller, 0);
	if (!content)
	{
		// Without content the view shrinks to nothing at its top left corner. The request goes
		// through the parent, if there is one, so that the parent takes part in the change.
		URect r (frame.rect.left, frame.rect.top, frame.rect.left, frame.rect.top);
		if (parent)
			parent->setSubviewFrame (this, r, true);
		else
			setFrame (r, true);
		return;
	}
	URect r (content->getFrame ());
	// The content keeps its template size, moved to the corner of the size rect, unless kSizeChild
	// gives it the whole size rect.
	r.rect.moveTo (Point (size.rect.left, size.rect.top));
	if (style & kSizeChild)
		r = size;
	content->setAttachment (kAttachAll);
	content->setFrame (r, true);
	addView (content);
	if (!(style & kSizeWindow))
	{
		sizeToSubviews (0, 0);
		return;
	}
	// The view grows by what the content needs beyond the size rect, and its
	// window follows through the view's attachments.
	URect f (frame);
	// With a size rect of 100 x 50 and a content of 140 x 60, the frame grows by 40 and 10.
	// Together with kSizeChild the difference is zero and the frame stays.
	f.rect.right += r.rect.getWidth () - size.rect.getWidth ();
	f.rect.bottom += r.rect.getHeight () - size.rect.getHeight ();
	if (parent)
		parent->setSubviewFrame (this, f, true);
	else
		setFrame (f, true);
}
