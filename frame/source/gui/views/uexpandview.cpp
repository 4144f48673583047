/*
 * Opens and closes collapsible sections and paints the plus/minus box that can be bound to the
 * same value. A request reaches setExpanded from a click, a group action, a rack or a change of
 * the bound value. It opens or closes the section at once, or starts an animation that reports
 * back through setAnimatedValue until closeAtOnce ends a closing. The flags expanded and
 * collapsing carry the state: a section still counts as expanded while it is closing. They change
 * before the value is written, so the value's own notification finds nothing left to do.
 */
#include "gui/views/uexpandview.h"

#include "base/fclassregistry.h"
#include "base/fonetime.h"
#include "base/fmessage.h"
#include "gui/app/icontroller.h"
#include "gui/app/uctrler.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/controls/ulabel.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/uscheme.h"
#include "gui/views/urackview.h"
#include "gui/skin/uviewclass.h"
#include "gui/skin/uiviewelement.h"
#include "gui/skin/uiwizard.h"

#include <cstring>
#include <new>

MetaClass UExpandView::metaClass ("UExpandView", nullptr, nullptr, &UView::metaClass);
MetaClass UExpansionBox::metaClass ("UExpansionBox", nullptr, nullptr, &USwitchBase::metaClass);

namespace {

constexpr uint32 kAlt = 0x2;
constexpr uint32 kControl = 0x4;

// The hyphen belongs to a word, so "title" is not found in "title-expand": the character after the
// match is '-' and hasWord answers false.
bool isWordChar (char8 c)
{
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// A keyword counts when its first occurrence stands alone.
bool hasWord (const char8* text, const char8* word)
{
	if (!text)
		return false;
	const char8* at = std::strstr (text, word);
	if (!at)
		return false;
	size_t n = std::strlen (word);
	// at[-1] is read only when the match is not at the start of the text; at[n] is at worst the
	// terminating zero, which is no word character, so a keyword may end the text.
	return (at == text || !isWordChar (at[-1])) && !isWordChar (at[n]);
}

// Turns the controller's animation switch off for its lifetime.
class AnimationOff
{
public:
	// The result of setAnimationEnabled is taken as the earlier state, which the destructor puts
	// back.
	AnimationOff () : was (gController ? gController->setAnimationEnabled (false) : false) {}
	~AnimationOff ()
	{
		if (gController)
			gController->setAnimationEnabled (was);
	}
	AnimationOff (const AnimationOff&) = delete;
	AnimationOff& operator= (const AnimationOff&) = delete;

private:
	bool was;
};

} // namespace

//------------------------------------------------------------------------------
// UExpandView
//------------------------------------------------------------------------------
UExpandView::UExpandView (const URect& frame, uint32 style, const char8* name, const char8* templateName,
                          IController* controller, UValue* value, const char8* identifier)
: UView (frame, name)
, style (style)
, controller (controller)
, templateName (templateName ? templateName : "")
, identifier (identifier ? identifier : "")
, value (value)
{
	if (controller)
		controller->addRef ();
	if (value)
	{
		value->addRef ();
		value->addDependent (this);
	}
	// The frame passed in is that of the closed view, so its extent along the axis is the header:
	// a vertical view of 200 x 20 gets 20. This must precede setExpanded below, because open
	// places the content by it.
	headerSize = extentOf (this->frame);
	if (style & kTitle)
		addView (new ULabel (URect (5, 0, 40, 20), name, 1, 1));
	// Inside the constructor the virtual buildContent resolves to this class's version, so a
	// subclass's override is not reached by start-expand.
	if (style & kStartExpand)
		setExpanded (true, false);
}

// headerSize is copied, not measured, because the source's frame may include open content. The
// flags and the content pointer keep their member defaults: false, false and null.
UExpandView::UExpandView (const UExpandView& other)
: UView (other)
, style (other.style)
, headerSize (other.headerSize)
, expandedExtent (other.expandedExtent)
, controller (other.controller)
, templateName (other.templateName)
, identifier (other.identifier)
, value (other.value)
{
	// The copied subviews are the source's; a copy starts closed and builds
	// content of its own.
	if (controller)
		controller->addRef ();
	if (value)
	{
		value->addRef ();
		value->addDependent (this);
	}
}

UExpandView::~UExpandView ()
{
	// Animations stop first: their target is a member of this view, and a later step would use the
	// content and value released below.
	stopAnimationsOf (this);
	if (value)
	{
		value->removeDependent (this);
		value->release ();
	}
	// Attached content is left to the subview handling; content detached by static-expand is
	// reachable only through this pointer and is released here.
	if (content && content->getParent () != this)
		content->release ();
	if (controller)
		controller->release ();
}

// The keywords are tested independently and null text gives 0. "vertical title-expand" gives 0x1 |
// 0x20 = 0x21, without kTitle.
uint32 UExpandView::parseStyle (const char8* text)
{
	struct Word
	{
		const char8* word;
		uint32 bit;
	};
	static const Word words[] = {
	    {"vertical", kVertical},         {"title", kTitle},
	    {"preload-expansion", kPreloadExpansion}, {"start-expand", kStartExpand},
	    {"static-expand", kStaticExpand}, {"title-expand", kTitleExpand},
	    {"overlap", kOverlap},           {"animationDeny", kAnimationDeny},
	};
	uint32 bits = 0;
	for (const Word& w : words)
		if (hasWord (text, w.word))
			bits |= w.bit;
	return bits;
}

tresult UExpandView::queryInterface (const uint8* iid, void** obj)
{
	if (IAnimationTarget::iid == iid)
	{
		// The animation target has no count of its own and forwards to the view, so a reference to
		// the interface is a reference to the view.
		addRef ();
		*obj = static_cast<IAnimationTarget*> (&animationTarget);
		return kResultOk;
	}
	return UView::queryInterface (iid, obj);
}

CmObject* UExpandView::clone ()
{
	return new (std::nothrow) UExpandView (*this);
}

bool UExpandView::isParentOf (UView* view) const
{
	if (!view)
		return false;
	if (view->hasAncestor (const_cast<UExpandView*> (this)))
		return true;
	return content && content->getParent () != this && (view == content || view->hasAncestor (content));
}

bool UExpandView::mayAnimate (bool animate) const
{
	return animate && !(style & kAnimationDeny) && gController && gController->isAnimationEnabled ();
}

void UExpandView::setExtent (URect& r, int32 extent) const
{
	if (isVertical ())
		r.rect.bottom = r.rect.top + extent;
	else
		r.rect.right = r.rect.left + extent;
}

void UExpandView::sizeAlongAxis ()
{
	if (isVertical ())
		sizeToSubviews (-1, 0);
	else
		sizeToSubviews (0, -1);
}

void UExpandView::applyOwnFrame (const URect& r)
{
	// Going through the parent lets its setSubviewFrame react: when this view is the content of
	// another open UExpandView, the outer one is resized along with it.
	if (parent)
		parent->setSubviewFrame (this, r, true);
	else
		setFrame (r, true);
}

UView* UExpandView::buildContent ()
{
	// A null result, from a missing builder or a failed template, makes open return early with the
	// view still closed and the value untouched.
	UIWizard* builder = UIWizard::current ? UIWizard::current : UIWizard::getInstance ();
	if (!builder)
		return nullptr;
	return builder->createViewFromTemplate (templateName.text8 (), controller, 0);
}

// Not a pure query: it resizes the view along its axis before comparing. Without an enclosing
// UScrollView the answer is false.
bool UExpandView::isHiddenInScrollView ()
{
	UView* scrollView = nullptr;
	ViewClassFilter filter ("UScrollView");
	scrollView = findAncestor (filter);
	if (!scrollView)
		return false;
	sizeAlongAxis ();
	// The view one pixel thick across the axis; closed, it reaches as far as
	// it would open.
	URect r (frame);
	// One pixel of thickness keeps the size across the axis out of the test, so a vertical section
	// wider than its scroll view is not hidden for that reason.
	if (isVertical ())
		r.rect.right = r.rect.left + 1;
	else
		r.rect.bottom = r.rect.top + 1;
	if (r.rect.isEmpty ())
		setExtent (r, extentOf (r) + expandedExtent);
	// Frames are in the coordinates of the parent, so each pair of corners is converted by the
	// parent of the view it belongs to.
	UPoint topLeft (r.rect.left, r.rect.top);
	UPoint bottomRight (r.rect.right, r.rect.bottom);
	if (parent)
	{
		parent->localToWindow (topLeft);
		parent->localToWindow (bottomRight);
	}
	UPoint scrollTopLeft (scrollView->getFrame ().rect.left, scrollView->getFrame ().rect.top);
	UPoint scrollBottomRight (scrollView->getFrame ().rect.right, scrollView->getFrame ().rect.bottom);
	if (UView* scrollParent = scrollView->getParent ())
	{
		scrollParent->localToWindow (scrollTopLeft);
		scrollParent->localToWindow (scrollBottomRight);
	}
	Rect inWindow (topLeft.point.x, topLeft.point.y, bottomRight.point.x, bottomRight.point.y);
	Rect scrollRect (scrollTopLeft.point.x, scrollTopLeft.point.y, scrollBottomRight.point.x, scrollBottomRight.point.y);
	return !scrollRect.rectInside (inWindow);
}

void UExpandView::setExpanded (bool state, bool animate)
{
	if (!isVisible ())
		return;
	// Opening needs a fully closed view. Closing needs an open one that is not closing yet, which
	// includes one still in its opening animation. An animated request to open during a closing
	// turns it round. Repeating a request already fulfilled or under way does nothing, which also
	// absorbs the echo from the bound value.
	bool animated = mayAnimate (animate);
	if (state && !expanded && !collapsing)
		open (animated);
	else if (!state && expanded && !collapsing)
	{
		if (!content)
			return;
		if (!animated)
			closeAtOnce ();
		else
		{
			// Set before startClosing writes 0 to the value, so that the request to close coming
			// back through followValue is ignored.
			collapsing = true;
			startClosing ();
		}
	}
	else if (state && expanded && collapsing && animated)
	{
		collapsing = false;
		startOpening (true);
	}
}

void UExpandView::open (bool animated)
{
	if (!content)
	{
		content = buildContent ();
		if (!content)
			return;
	}
	// For a vertical view with a header of 20 and content of 200 x 100, the content moves to top
	// 20, its bottom becomes 120 and expandedExtent 100. With overlap it keeps its own position.
	URect r (content->getFrame ());
	if (!(style & kOverlap))
		r.rect.moveTo (isVertical () ? Point (0, headerSize) : Point (headerSize, 0));
	// Both attached along the axis: the content reaches the view's far edge.
	const uint32 axisBits = isVertical () ? (kAttachTop | kAttachBottom) : (kAttachLeft | kAttachRight);
	// Here the view's size decides, not the template's: a view 300 high with a header of 20 gives
	// the content a bottom of 300 and an extent of 280.
	if ((getAttachment () & axisBits) == axisBits && (content->getAttachment () & axisBits) == axisBits)
	{
		if (isVertical ())
			r.rect.bottom = getHeight ();
		else
			r.rect.right = getWidth ();
	}
	// Taken before startOpening shrinks the content to 0, since it is the end value of the
	// animation.
	expandedExtent = extentOf (r);
	if (isVertical ())
		r.rect.right = r.rect.left + getWidth ();
	else
		r.rect.bottom = r.rect.top + getHeight ();
	content->setFrame (r, true);
	content->setAttachment (kAttachAll);
	addView (content);
	// Must be true before the sizing and the value edit: setSubviewFrame ignores the content while
	// it is false, and the value's notification would open the view a second time.
	expanded = true;

	// A section the scroll view would cut off gets its full size at once even when animation is
	// allowed, because the scrolling below needs the final content rectangle.
	bool hidden = isHiddenInScrollView ();
	if (hidden || !animated)
		sizeAlongAxis ();
	else
		startOpening (false);
	invalid ();
	setValueByUser (1);
	if (hidden)
	{
		URect shown (content->getFrame ());
		makeRectVisible (shown, animated ? 2 : 0);
	}
}

void UExpandView::startOpening (bool continuing)
{
	if (!content)
		return;
	if (expandedExtent == 0)
		expandedExtent = extentOf (content->getFrame ());
	double start = 0;
	// A new opening runs from 0 to expandedExtent. A closing turned round at 40 of 100 runs from
	// 40 to 100, so the content does not jump.
	if (!continuing)
	{
		URect r (content->getFrame ());
		setExtent (r, 0);
		content->setFrame (r, true);
	}
	else
		start = extentOf (content->getFrame ());
	sizeAlongAxis ();
	// An earlier closing animation has to end here, or both would set the content's extent in
	// turn.
	stopAnimationsOf (this);
	animateValue (&animationTarget, kOpening, start, expandedExtent, kAnimationTime, this);
	setValueByUser (1);
}

void UExpandView::startClosing ()
{
	// The start is the current extent, not expandedExtent: a section caught at 60 while opening
	// closes from 60. The value becomes 0 at the beginning, so bound controls change before the
	// section has closed.
	stopAnimationsOf (this);
	animateValue (&animationTarget, kClosing, extentOf (content->getFrame ()), 0, kAnimationTime, this);
	setValueByUser (0);
}

bool UExpandView::setAnimatedValue (int32 id, double number)
{
	// With static-expand the content outlives the closing, so the content pointer alone would not
	// stop a late closing step; expanded has to be checked too.
	if (!content || (id == kClosing && !expanded))
		return false;
	URect r (content->getFrame ());
	setExtent (r, int32 (number));
	content->setFrame (r, true);
	sizeAlongAxis ();
	// The fraction is cut off, so a step of 0.8 already counts as 0 and ends the closing.
	if (id == kClosing && int32 (number) == 0)
		closeAtOnce ();
	return true;
}

void UExpandView::closeAtOnce ()
{
	if (content && content->getParent () == this)
		removeView (content);  // the view's reference stays in content
	if (!(style & kStaticExpand))
	{
		// The controller hears of the closing while the content still exists, already out of the
		// view. With static-expand neither the message nor the release takes place.
		if (controller)
		{
			FMessage* message = new (std::nothrow) FMessage ("Reset State");
			if (message)
			{
				message->setObject ("Parent", this, false);
				controller->notify (message);
				message->release ();
			}
		}
		if (content)
			content->release ();
		content = nullptr;
	}
	URect r (frame);
	setExtent (r, headerSize);
	applyOwnFrame (r);
	invalid ();
	expanded = false;
	collapsing = false;
	// After an animated closing the value is 0 already, so no second edit follows; a direct
	// closing usually still finds 1 here.
	if (value && value->getIntValue () != 0)
		setValueByUser (0);
}

void UExpandView::setValueByUser (int32 number)
{
	if (value)
		value->setIntAndEdit (number);
}

void UExpandView::followValue (bool animate)
{
	// Anything but the minimum opens: with a range starting at 0, 0 closes and 1 opens.
	if (value)
		setExpanded (value->getIntValue () != value->getMinValue (), animate);
}

void UExpandView::objectChanged (CmObject* object, int32 message)
{
	if (!value || object != static_cast<CmObject*> (value))
		return UView::objectChanged (object, message);
	if (message == UValue::kChanged)
		followValue (true);
	else if (message == UValue::kDestroyed)
	{
		value->removeDependent (this);
		// While the value is being destroyed its count is down already.
		if (value->getRefCount () > 1)
			value->release ();
		// The other methods test for null, so the view goes on working without a value.
		value = nullptr;
	}
}

bool UExpandView::mouseDown (const UPoint& where)
{
	// Subviews get no clicks during an animation, but the header still does, so a click can turn
	// an opening into a closing. With a header of 20 the positions 0 to 19 count.
	if (!isAnimating (this) && UView::mouseDown (where))
		return true;
	if (!(style & kTitleExpand))
		return false;
	int32 along = isVertical () ? where.point.y : where.point.x;
	if (along >= 0 && along < headerSize)
	{
		toggle (!expanded);
		return true;
	}
	return false;
}

void UExpandView::toggle (bool state)
{
	// The whole modifier word is compared, so Control and Alt together count as neither. Without a
	// modifier, closing concerns this view alone and only opening affects the group.
	uint32 modifiers = gController ? gController->getModifiers () : 0;
	if (modifiers == kControl)
		setExpanded (state, true);
	else if (modifiers == kAlt)
		setGroupExpanded (state);
	else if (!state)
		setExpanded (false, true);
	else
		expandExclusive ();
}

UView* UExpandView::findAwareAncestor () const
{
	for (UView* p = parent; p; p = p->getParent ())
	{
		FMessage* message = new (std::nothrow) FMessage ("UExpandViewAware");
		if (!message)
			return nullptr;
		int32 answer = p->handleMessage (message);
		message->release ();
		if (answer == 1)
			return p;
	}
	return nullptr;
}

namespace {

// Content of a closed section is not among the subviews, so sections inside it are not collected.
void collectExpandViews (UView* view, std::vector<UExpandView*>& group)
{
	for (UView* sub : view->getSubviews ())
	{
		if (UExpandView* e = dynamic_cast<UExpandView*> (sub))
			group.push_back (e);
		collectExpandViews (sub, group);
	}
}

} // namespace

void UExpandView::collectGroup (std::vector<UExpandView*>& group) const
{
	if (UView* aware = findAwareAncestor ())
		collectExpandViews (aware, group);
}

bool UExpandView::isInGroup ()
{
	std::vector<UExpandView*> group;
	collectGroup (group);
	// Under an aware ancestor the list contains this view too, so a single entry means there are
	// no others.
	return group.size () > 1;
}

void UExpandView::setGroupExpanded (bool state)
{
	std::vector<UExpandView*> group;
	collectGroup (group);
	// Without an aware ancestor the view forms a group of its own.
	if (group.empty ())
		group.push_back (this);
	for (UExpandView* member : group)
	{
		if (!state && member->collapsing)
			continue;
		member->setExpanded (state, true);
	}
}

void UExpandView::expandExclusive ()
{
	std::vector<UExpandView*> group;
	collectGroup (group);
	if (group.empty ())
		group.push_back (this);
	for (UExpandView* member : group)
	{
		// Others already closing are left to finish. This view is not skipped, so opening it
		// during its own closing turns that round.
		if (member != this && member->collapsing)
			continue;
		member->setExpanded (member == this, true);
	}
}

bool UExpandView::setSubviewFrame (UView* child, const URect& rect, bool redraw)
{
	bool result = UView::setSubviewFrame (child, rect, redraw);
	// The view follows its open content: content growing from 100 to 150 under a header of 20
	// makes the view 170, or 150 with overlap.
	if (child && child == content && expanded)
	{
		URect r (frame);
		setExtent (r, extentOf (content->getFrame ()) + ((style & kOverlap) ? 0 : headerSize));
		applyOwnFrame (r);
	}
	return result;
}

bool UExpandView::attachedToWindow (UView* parentView)
{
	bool result;
	{
		// Sections that open while the base class attaches the tree take their full size at once;
		// the braces switch animation back before the value is handled.
		AnimationOff off;
		result = UView::attachedToWindow (parentView);
	}
	// A value marked on removal is announced again, so that its owners
	// learn the state it comes back with.
	if (value && value->isUserFlag ())
	{
		value->setUserFlag (false);
		value->performEdit ();
	}
	followValue (false);
	return result;
}

bool UExpandView::removedFromWindow (UView* parentView)
{
	stopAnimationsOf (this);
	UWindow* window = getWindow ();
	// The mark stays on the value until attachedToWindow finds and clears it. A closing window
	// sets no mark, and the window is asked for before the base class handles the removal.
	if (value && value->getIntValue () != 0 && !(window && window->hasWindowFlag (UWindow::kClosing)))
	{
		value->setUserFlag (true);
		value->performEdit ();
	}
	return UView::removedFromWindow (parentView);
}

//------------------------------------------------------------------------------
// UExpansionBox
//------------------------------------------------------------------------------
UExpansionBox::UExpansionBox (const URect& frame, UValue* value, uint32 boxStyle, uint32 switchStyle)
: USwitchBase (frame, value, nullptr,
               int32 ((boxStyle & (kAlwaysMinus | kAlwaysPlus)) ? switchStyle : (switchStyle | USwitchBase::kOnOff)))
, boxStyle (boxStyle)
{}

UExpansionBox::UExpansionBox (const UExpansionBox& other)
: USwitchBase (other), boxStyle (other.boxStyle), backgroundColor (other.backgroundColor), penColor (other.penColor)
{}

UExpansionBox::~UExpansionBox () = default;

uint32 UExpansionBox::parseBoxStyle (const char8* text)
{
	// "transparent" replaces the opaque bit instead of joining it, and "plus" wins when both signs
	// are named: "transparent plus" gives 0x4 | 0x10 = 0x14.
	uint32 bits = kOpaque;
	if (hasWord (text, "transparent"))
		bits = kTransparent;
	if (hasWord (text, "plus"))
		bits |= kAlwaysPlus;
	else if (hasWord (text, "minus"))
		bits |= kAlwaysMinus;
	return bits;
}

CmObject* UExpansionBox::clone ()
{
	return new (std::nothrow) UExpansionBox (*this);
}

void UExpansionBox::setBackgroundColor (const UColor& color)
{
	backgroundColor.set (color.red, color.green, color.blue, color.alpha);
}

void UExpansionBox::setPenColor (const UColor& color)
{
	penColor.set (color.red, color.green, color.blue, color.alpha);
}

bool UExpansionBox::showsMinus ()
{
	if (boxStyle & kAlwaysMinus)
		return true;
	if (boxStyle & kAlwaysPlus)
		return false;
	UValue* v = getValue ();
	// Without a value the box shows the plus sign.
	return v && v->getIntValue () > v->getMinValue ();
}

bool UExpansionBox::passRectToSubviews (const URect&)
{
	UDrawPort port (this);
	if (!port.getDevice ())
		return true;
	// In a view 20 wide, left is 5 and the box covers columns 5 to 13. The horizontal stroke goes
	// from x 7 to 11 at half = 4 below the top, leaving two pixels on either side.
	const int32 left = (getWidth () - 9) / 2;
	const int32 top = (getHeight () - 9) / 2;
	int32 w = 9, h = 9;
	// An odd size gives the sign a centre pixel.
	if (w % 2 == 0)
		w--;
	if (h % 2 == 0)
		h--;
	URect box (left, top, left + w, top + h);
	if (boxStyle & kTransparent)
	{
		// Without a scheme a transparent box gets no frame, but its sign is still drawn. The pen
		// is set afterwards, so the sign has penColor whatever pen the scheme used.
		if (UScheme* scheme = getScheme ())
			scheme->drawBoxFrame (&port, box, false);
		port.setPen (UPen (penColor));
	}
	else
	{
		port.setPen (UPen (penColor));
		port.setBrush (UBrush (backgroundColor));
		port.fillRect (box);
		port.frameRect (box);
	}
	const int32 half = w / 2;
	const Rect& b = box.rect;
	port.moveTo (UPoint (b.left + 2, b.top + half));
	port.lineTo (UPoint (b.right - 3, b.top + half));
	if (!showsMinus ())
	{
		port.moveTo (UPoint (b.left + half, b.top + 2));
		port.lineTo (UPoint (b.left + half, b.bottom - 3));
	}
	return true;
}

// Racks open, close and name their expandable views through these; the rack
// checks the class before it calls them.
namespace {

bool rackIsExpanded (UView* view)
{
	return static_cast<UExpandView*> (view)->isExpanded ();
}

void rackSetExpanded (UView* view, bool expanded, bool animate)
{
	static_cast<UExpandView*> (view)->setExpanded (expanded, animate);
}

const char8* rackIdentifier (UView* view)
{
	return static_cast<UExpandView*> (view)->getIdentifier ().text8 ();
}

// The constant exists for its initialiser, which runs during static initialisation;
// setExpandOperations must therefore work before main starts.
const bool racksKnowExpandViews = [] {
	URackView::ExpandOperations operations;
	operations.isExpanded = &rackIsExpanded;
	operations.setExpanded = &rackSetExpanded;
	operations.getIdentifier = &rackIdentifier;
	URackView::setExpandOperations (operations);
	return true;
}();

} // namespace

//------------------------------------------------------------------------------
// Creation from a view description
//------------------------------------------------------------------------------
namespace expansionbox {

constexpr uint32 kImmediate = 0x100;

// A "control" element of the class "ExpansionBox": "boxStyle" gives the look,
// "backCol" (unless transparent) and "penCol" the colours, "data" the value.
UView* createExpansionBox (UIViewElement* element, IController* controller)
{
	// The kind is checked before the static_cast below, which tests nothing itself.
	if (!element || !element->isKindOf (UIControlElement::kElementCode))
		return nullptr;
	UIControlElement* control = static_cast<UIControlElement*> (element);
	URect frame;
	element->getSizeRect (frame);
	UValue* value = nullptr;
	// No controller or an empty "data" leaves the value null; the box is created all the same.
	if (controller && !element->getData ().isEmpty ())
		value = controller->getValue (element->getData ().text8 ());
	const uint32 boxStyle = UExpansionBox::parseBoxStyle (control->getAttribute ("boxStyle"));
	UExpansionBox* box = new (std::nothrow) UExpansionBox (frame, value, boxStyle, kImmediate);
	if (!box)
		return nullptr;
	UColor color;
	const char8* back = control->getAttribute ("backCol");
	// A colour that is absent, empty or does not parse leaves the member's default, and "backCol"
	// is ignored for a transparent box.
	if (!(boxStyle & UExpansionBox::kTransparent) && back && *back && color.parseString (back))
		box->setBackgroundColor (color);
	const char8* pen = control->getAttribute ("penCol");
	if (pen && *pen && color.parseString (pen))
		box->setPenColor (color);
	return box;
}

bool registerExpansionBox ()
{
	return UControlClass::registerClass ("ExpansionBox", &createExpansionBox);
}

} // namespace expansionbox

OneTimeProcedure expansionBoxStartup (true, &expansionbox::registerExpansionBox, "UExpansionBox", 50);
