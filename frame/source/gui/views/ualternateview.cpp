// The visibility switch, the alternate view and the exchangeable view.

#include "gui/views/ualternateview.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fonetime.h"
#include "gui/app/icontroller.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/ulistvalue.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/draw/ufadeanimation.h"
#include "gui/skin/uidescriptionelement.h"
#include "gui/skin/uitemplatebuilder.h"
#include "gui/skin/uiviewelement.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/utaglist.h"
#include "gui/skin/uviewclass.h"

#include <algorithm>
#include <new>

// Ties the content on show to a control's value. UAlternateView keeps its alternatives as subviews
// and shows or hides them in select (), while UExchangeableView builds its content from a template
// in exchangeView (). Both react in objectChanged (), where isOwnValueChange () lets only changes
// of their own value through. With kResizeSetsValue the path also runs backwards: UAlternateView
// picks the alternative from its new size and the frames recorded when subviews were added.
// UVisibiltySwitchControl moves its value to a bound when it is shown or hidden, and is registered
// for the view builder at the end.
MetaClass UVisibiltySwitchControl::metaClass ("UVisibiltySwitchControl", nullptr, nullptr, &UControl::metaClass);
MetaClass UAlternateView::metaClass ("UAlternateView", nullptr, nullptr, &UControl::metaClass);
MetaClass UExchangeableView::metaClass ("UExchangeableView", nullptr, nullptr, &UControl::metaClass);

namespace alternateview_detail {

constexpr uint32 kFadeDuration = 400;
constexpr uint32 kFadeWindowFlag = 0x1;
// Set in altFlags by the first successful attachment, so that later attachments do not repeat the
// selection.
constexpr uint32 kFirstSelectionMade = 0x1;

// Both switching views share the bits of these three behaviours.
constexpr uint32 kResizeToChild = 0x1;
constexpr uint32 kResizeParents = 0x2;

bool isInOpenWindow (UView* view)
{
	UWindow* window = view->getWindow ();
	return window && window->hasWindowFlag (UWindow::kOpened);
}

// The fade needs the animation switch on and a window that shows the view.
void fadeBeforeChange (UView* view)
{
	if (!gController || !gController->isAnimationEnabled () || !view->isAttached ())
		return;
	UWindow* window = view->getWindow ();
	if (window && window->hasWindowFlag (kFadeWindowFlag))
		fadeOutView (view, kFadeDuration);
}

bool hasDisabledAncestry (const UView* view)
{
	// Starts at the view itself, so its own kDisabled bit counts as well as that of any ancestor.
	for (const UView* v = view; v; v = v->getParent ())
		if (v->getViewFlags () & UView::kDisabled)
			return true;
	return false;
}

// Depth first: for each subview its own descendants first, then the subview.
UView* findFirstFocusable (const UView* view)
{
	// Because descendants come first, a focusable panel that holds a focusable field yields the
	// field, not the panel.
	for (UView* sub : view->getSubviews ())
	{
		if (UView* inner = findFirstFocusable (sub))
			return inner;
		if (sub->isFocusable () && sub->isVisible () && !hasDisabledAncestry (sub))
			return sub;
	}
	return nullptr;
}

void focusFirstFocusable (UView* view)
{
	if (UView* target = findFirstFocusable (view))
		target->takeFocus ();
}

UView* desktopFocus ()
{
	return gDesktop ? gDesktop->getFocusView () : nullptr;
}

bool focusLiesIn (UView* focus, UView* view)
{
	return focus && (focus == view || focus->hasAncestor (view));
}

void fitToShownSubviews (UView* view, uint32 style)
{
	// Works from the inside out: each ancestor is fitted after the view below it has its new size.
	view->sizeToSubviews (0, 0);
	if (style & kResizeParents)
		for (UView* p = view->getParent (); p; p = p->getParent ())
			p->sizeToSubviews (0, 0);
}

// True for a change (message 1) of the control's own value. Other messages
// of the own value go to the control's base handling; changes of other
// objects are ignored.
bool isOwnValueChange (UControl* control, CmObject* object, int32 message)
{
	UValue* own = control->getValue ();
	// A control without a value also answers false here, so objectChanged (value, ...) does
	// nothing for a null value, and select () may use the value unchecked.
	if (!own || object != static_cast<CmObject*> (own))
		return false;
	if (message == UValue::kChanged)
		return true;
	// The qualified call reaches the base's version; a virtual call would come back here through
	// the control's own override.
	control->UControl::objectChanged (object, message);
	return false;
}

bool isWheel (FMessage* message)
{
	return message && message->isMessage ("Wheel");
}

} // namespace alternateview_detail

using namespace alternateview_detail;

//------------------------------------------------------------------------------
// UVisibiltySwitchControl
//------------------------------------------------------------------------------

UVisibiltySwitchControl::UVisibiltySwitchControl (const URect& frameRect, UValue* valueToUse, uint32 styleBits)
: UControl (frameRect, nullptr, valueToUse, static_cast<int32> (styleBits))
{
}

UVisibiltySwitchControl::UVisibiltySwitchControl (const UVisibiltySwitchControl& other) : UControl (other) {}

CmObject* UVisibiltySwitchControl::clone ()
{
	return new (std::nothrow) UVisibiltySwitchControl (*this);
}

namespace alternateview_detail {

// "on" raises the value to its maximum when it is below; otherwise "off"
// lowers it to its minimum when it is above.
void moveToBound (UValue* value, uint32 bits, uint32 onBit, uint32 offBit)
{
	if (!value)
		return;
	const int32 v = value->getIntValue ();
	if (bits & onBit)
	{
		// A value already at its maximum is not edited again, and does not fall through to the
		// "off" case when both bits are set.
		if (v < value->getMaxValue ())
			value->setIntAndEdit (value->getMaxValue ());
	}
	else if ((bits & offBit) && v > value->getMinValue ())
		value->setIntAndEdit (value->getMinValue ());
}

} // namespace alternateview_detail

bool UVisibiltySwitchControl::show ()
{
	// The flag is tested before the base call, so the value moves only on the way from hidden to
	// shown; a show () with kShown already set leaves it alone.
	if (!(viewFlags & kShown))
		moveToBound (value, static_cast<uint32> (style), kShowOn, kShowOff);
	return UControl::show ();
}

bool UVisibiltySwitchControl::hide ()
{
	// Tested before the base call for the same reason as in show (): hiding a view that is not
	// shown must not touch the value.
	if (viewFlags & kShown)
		moveToBound (value, static_cast<uint32> (style), kHideOn, kHideOff);
	return UControl::hide ();
}

bool UVisibiltySwitchControl::getPlugValue (const UPoint&, bool, UValue*&, FString&)
{
	return false;
}

//------------------------------------------------------------------------------
// UAlternateView
//------------------------------------------------------------------------------

UAlternateView::UAlternateView (const URect& frameRect, UValue* valueToUse, uint32 styleBits)
: UControl (frameRect, nullptr, valueToUse, static_cast<int32> (styleBits))
{
	// select () leaves the enabled state alone for this style, so it is settled once here.
	if (styleBits & kAlwaysActive)
		setEnabled (true);
	if (styleBits & kResizeToChild)
		setResizeShownOnly (true);
}

// altFlags goes along too: a copy of a view that was attached before does not select again on its
// own first attachment.
UAlternateView::UAlternateView (const UAlternateView& other)
: UControl (other), childFrames (other.childFrames), altFlags (other.altFlags)
{
	// The copy's own subview at the same position (the copy shares the
	// subview objects, but the pointer is looked up rather than taken over).
	int32 index = other.indexOf (other.smallestChild);
	smallestChild = index >= 0 && index < countSubviews () ? subviews[static_cast<size_t> (index)] : nullptr;
}

CmObject* UAlternateView::clone ()
{
	return new (std::nothrow) UAlternateView (*this);
}

bool UAlternateView::getPlugValue (const UPoint&, bool, UValue*&, FString&)
{
	return false;
}

void UAlternateView::objectChanged (CmObject* object, int32 message)
{
	if (isOwnValueChange (this, object, message))
		select ();
}

void UAlternateView::select ()
{
	const uint32 bits = static_cast<uint32> (style);
	// Keeps this view alive to the end of the method, even if a handler reached by showing, hiding
	// or fading drops the last other reference.
	TRefHolder<UAlternateView> hold (this);
	if (!(bits & kAlwaysActive))
		setEnabled (value->isEnabled ());

	const int32 count = countSubviews ();
	int32 target = 0;
	int32 first = 0;
	// With 4 subviews, 0.5 gives index 2; 1.0 would give 4 and is cut to 3. Without subviews the
	// target is -1 and matches nothing.
	if (bits & kUseNormalized)
		target = std::min (static_cast<int32> (value->getNormalized () * count), count - 1);
	else
	{
		// Subviews are counted from the value's minimum: in a range of 1 to 3, the value 2 selects
		// the subview at index 1.
		target = value->getIntValue ();
		first = value->getMinValue ();
	}

	// Must come before the loop, while the old alternative is still the one on show.
	if (bits & kAnimated)
		fadeBeforeChange (this);

	// Read before anything is hidden, since hiding a view may move the focus away from it.
	UView* focus = desktopFocus ();
	bool focusLost = false;
	UView* selected = nullptr;
	// A copy: showing and hiding may reach handlers that change the list.
	std::vector<UView*> views (subviews);
	for (size_t i = 0; i < views.size (); i++)
	{
		UView* view = views[i];
		if (first + static_cast<int32> (i) == target)
		{
			view->show ();
			view->setEnabled (true);
			selected = view;
			continue;
		}
		if (!focusLost && focusLiesIn (focus, view))
			focusLost = true;
		view->hide ();
		view->setEnabled (false);
	}
	// A value past the end, such as 7 with three subviews and minimum 0, matched nothing, so the
	// loop has just hidden the last one too; it is brought back here.
	if ((bits & kLimitLast) && !selected && !views.empty ())
	{
		selected = views.back ();
		selected->show ();
		selected->setEnabled (true);
	}

	// Waits until the selection is settled, because the fit depends on which subviews are shown.
	if (bits & kResizeToChild)
		fitToShownSubviews (this, bits);
	// Passes on the selected alternative with its frame, not this view, and only while the window
	// is open.
	if ((bits & kRequestParentResize) && selected && parent && isInOpenWindow (this))
		parent->setSubviewFrame (selected, URect (selected->getFrame ()), true);
	// The focus moves only if it was inside an alternative that is now hidden; focus elsewhere in
	// the window is left alone.
	if (selected && focusLost)
		focusFirstFocusable (this);
}

UView* UAlternateView::getCurrentAlternative () const
{
	// The alternative that the selection shows: forwarding reaches the view
	// the user sees, also for values whose minimum is not 0 and with
	// "useNormalized".
	const uint32 bits = static_cast<uint32> (style);
	const int32 count = countSubviews ();
	if (!value || count == 0)
		return nullptr;
	int32 index = 0;
	if (bits & kUseNormalized)
		index = std::min (static_cast<int32> (value->getNormalized () * count), count - 1);
	else
		index = value->getIntValue () - value->getMinValue ();
	// Has to agree with select (), or messages would reach a hidden view. With minimum 1, value 5
	// and three subviews the index is 4: kLimitLast makes it 2, otherwise there is no current
	// alternative.
	if (index < 0 || index >= count)
	{
		if (!(bits & kLimitLast))
			return nullptr;
		index = count - 1;
	}
	return subviews[static_cast<size_t> (index)];
}

int32 UAlternateView::handleMessage (FMessage* message)
{
	// Wheel messages end here with 0 and reach neither the alternative nor the base class.
	if (isWheel (message))
		return 0;
	if (UView* current = getCurrentAlternative ())
		return current->handleMessage (message);
	return UControl::handleMessage (message);
}

bool UAlternateView::addView (UView* view)
{
	if (!view)
		return false;
	// Recorded before the base adds the view, so the frame kept is the one the view came with.
	// childFrames runs parallel to the subviews: the same index means the same view.
	if (static_cast<uint32> (style) & kResizeSetsValue)
		noteChildFrame (view, true);
	bool result = UControl::addView (view);
	// Selects anew so that the added view is shown or hidden as the value demands.
	objectChanged (value, UValue::kChanged);
	return result;
}

// Keeps smallestChild up to date, comparing width plus height: 150 x 120 (270) is smaller than 200
// x 100 (300). On a tie the earlier view stays. record is false when the frames are already stored
// and only the smallest has to be found again.
void UAlternateView::noteChildFrame (UView* subview, bool record)
{
	const Rect& r = subview->getFrame ().rect;
	if (!smallestChild)
		smallestChild = subview;
	else
	{
		int32 index = indexOf (smallestChild);
		if (index >= 0 && index < static_cast<int32> (childFrames.size ()))
		{
			const Rect& s = childFrames[static_cast<size_t> (index)].rect;
			if (s.getWidth () + s.getHeight () > r.getWidth () + r.getHeight ())
				smallestChild = subview;
		}
	}
	if (record)
		childFrames.push_back (URect (r));
}

bool UAlternateView::removeView (UView* view)
{
	const bool bySize = (static_cast<uint32> (style) & kResizeSetsValue) != 0;
	if (bySize)
	{
		// The index must be taken before the base removes the view; afterwards it could not be
		// found, and childFrames would no longer match the subviews.
		int32 index = indexOf (view);
		if (index >= 0 && index < static_cast<int32> (childFrames.size ()))
			childFrames.erase (childFrames.begin () + index);
		if (smallestChild == view)
			smallestChild = nullptr;
	}
	bool result = UControl::removeView (view);
	// The smallest view has just gone, or there was none, so the remaining ones are compared again
	// without storing their frames a second time.
	if (bySize && !smallestChild)
	{
		std::vector<UView*> views (subviews);
		for (UView* s : views)
			noteChildFrame (s, false);
	}
	return result;
}

bool UAlternateView::setValueByPosition (int32 position, bool notify)
{
	// Fewer than two subviews would make the divisor n - 1 zero or negative. With five subviews,
	// position 2 becomes 0.5.
	const int32 n = countSubviews ();
	if (n < 2)
		return false;
	float f = static_cast<float> (position) / static_cast<float> (n - 1);
	// With five subviews and a maximum of 2 the limit is 0.5, so positions 3 (0.75) and 4 (1.0)
	// both go to the end of the range.
	if ((static_cast<uint32> (style) & kLimitLast) && f > double (value->getMaxValue ()) / double (n - 1))
		f = 1.f;
	value->setNormalizedEx (f, notify);
	return true;
}

bool UAlternateView::sizeChanged (const URect& oldSize)
{
	if (!(static_cast<uint32> (style) & kResizeSetsValue))
		return UControl::sizeChanged (oldSize);
	UView* current = getCurrentAlternative ();
	int32 currentIndex = indexOf (current);
	// Leaves the resize to the base when there is nothing to choose: no current alternative, no
	// recorded frame for it, or a new frame equal to the recorded one.
	if (!current || currentIndex >= static_cast<int32> (childFrames.size ()) ||
	    childFrames[static_cast<size_t> (currentIndex)].rect == frame.rect)
		return UControl::sizeChanged (oldSize);

	// The fallback when none of the recorded frames fits into the new one.
	UView* best = smallestChild;
	int32 bestScore = 0;
	std::vector<UView*> views (subviews);
	for (size_t i = 0; i < views.size () && i < childFrames.size (); i++)
	{
		// Only alternatives whose recorded frame lies wholly inside the new frame compete; the
		// recorded frames serve here because the current ones change with each resize.
		if (!frame.rect.rectInside (childFrames[i].rect))
			continue;
		// A subview whose 200 x 100 frame is fully covered scores 300, one of 100 x 50 scores 150,
		// so the largest fitting alternative wins. On equal scores the first one stays.
		int32 score = frame.rect.overlapWidth (views[i]->getFrame ().rect) +
		              frame.rect.overlapHeight (views[i]->getFrame ().rect);
		if (score > bestScore)
		{
			best = views[i];
			bestScore = score;
		}
	}
	if (best)
	{
		// The value is changed first, then the chosen alternative gets the whole new frame. This
		// path does not call the base, so the other subviews keep their frames.
		setValueByPosition (indexOf (best), true);
		best->setFrame (frame, true);
	}
	return true;
}

bool UAlternateView::setSubviewFrame (UView* child, const URect& rect, bool redraw)
{
	UControl::setSubviewFrame (child, rect, redraw);
	// A hidden child does not affect the size, so only a visible one causes a new fit. The result
	// is true whatever the base answered.
	if (child && child->isVisible () && (static_cast<uint32> (style) & kResizeToChild))
		fitToShownSubviews (this, static_cast<uint32> (style));
	return true;
}

bool UAlternateView::constrainSize (URect& rect)
{
	// The size limits are those of the alternative on show, so they change with the selection.
	if (UView* current = getCurrentAlternative ())
		return current->constrainSize (rect);
	return UControl::constrainSize (rect);
}

bool UAlternateView::attachedToWindow (UView* parentView)
{
	if (!UControl::attachedToWindow (parentView))
		return false;
	// Selections made by addView () before the view had a window skipped the steps that need one,
	// so the first attachment selects once more.
	if (!(altFlags & kFirstSelectionMade))
		objectChanged (value, UValue::kChanged);
	altFlags |= kFirstSelectionMade;
	return true;
}

//------------------------------------------------------------------------------
// UExchangeableView
//------------------------------------------------------------------------------

namespace alternateview_detail {

// A new empty string list value when none is given; the constructor lets go
// of its reference once the control holds the value.
UValue* valueOrStringList (UValue* value)
{
	return value ? value : new UStringListValue;
}

} // namespace alternateview_detail

UExchangeableView::UExchangeableView (UTagList* list, const URect& frameRect, UValue* valueToUse, uint32 styleBits,
                                      IController* controllerToUse, UIWizard* wizardToUse)
: UControl (frameRect, nullptr, valueOrStringList (valueToUse), static_cast<int32> (styleBits)),
  controller (controllerToUse), wizard (wizardToUse ? wizardToUse : UIWizard::getInstance ()), templateList (list)
{
	// The view keeps the only reference to a value it made.
	if (!valueToUse)
		value->release ();
	if (controller)
		controller->addRef ();
	if (wizard)
		wizard->addRef ();
	if (templateList)
	{
		templateList->addRef ();
		if (value->isKindOf ("UStringListValue"))
		{
			auto* strings = static_cast<UStringListValue*> (value);
			// A list whose count already matches the tags keeps its strings; only a differing
			// count, as with a newly made empty list, is filled from the tags.
			if (strings->getCount () != templateList->countTags ())
				templateList->fillStringList (strings);
		}
	}
}

UExchangeableView::UExchangeableView (const UExchangeableView& other)
: UControl (other), controller (other.controller), wizard (other.wizard), templateList (other.templateList)
{
	// Each copy takes its own references, since each destructor releases all three.
	if (controller)
		controller->addRef ();
	if (wizard)
		wizard->addRef ();
	if (templateList)
		templateList->addRef ();
}

UExchangeableView::~UExchangeableView ()
{
	if (wizard)
		wizard->release ();
	if (templateList)
		templateList->release ();
	if (controller)
		controller->release ();
}

CmObject* UExchangeableView::clone ()
{
	return new (std::nothrow) UExchangeableView (*this);
}

void UExchangeableView::objectChanged (CmObject* object, int32 message)
{
	if (!isOwnValueChange (this, object, message))
		return;
	// Without kAlwaysActive the view follows the enabled state of its value, even if the exchange
	// below then finds no template.
	if (!(static_cast<uint32> (style) & kAlwaysActive))
		setEnabled (value->isEnabled ());
	exchangeView ();
}

int32 UExchangeableView::handleMessage (FMessage* message)
{
	if (isWheel (message))
		return 0;
	return UControl::handleMessage (message);
}

bool UExchangeableView::attachedToWindow (UView* parentView)
{
	// Builds the content ahead of the base call and only when there is none, so a view attached
	// again, or a copy that already has subviews, keeps what it holds.
	if (subviews.empty ())
		exchangeView ();
	return UControl::attachedToWindow (parentView);
}

void UExchangeableView::exchangeView ()
{
	const uint32 bits = static_cast<uint32> (style);
	UView* focus = desktopFocus ();
	// Only this answer is used later: removeAllViews () may destroy the focus view, so the pointer
	// must not be touched after it. Focus on this view itself does not count as inside.
	const bool focusInside = focus && focus->hasAncestor (this);
	if (!templateList || !wizard)
		return;
	const StringTriple* tag = templateList->getTag (value->getIntValue ());
	// An index without a tag, or a tag without a name, leaves the present content standing,
	// whereas a template that yields no view empties the container below.
	if (!tag || tag->name.isEmpty ())
		return;
	TRefHolder<UExchangeableView> hold (this);
	// The new view is built before the old content goes, so the old one stays in place for the
	// fade.
	UView* view = collapseSingleChildView (wizard->createViewFromTemplate (tag->name.text8 (), controller, 0));
	if (!view)
	{
		removeAllViews ();
		return;
	}
	if (bits & kAnimated)
		fadeBeforeChange (this);
	removeAllViews ();
	// Here the new view keeps its own size and the container adapts to it; in the other case the
	// view is stretched over the container and attached to all sides, so that it goes on filling
	// it.
	if (bits & kResizeToChild)
	{
		UControl::addView (view);
		fitToShownSubviews (this, bits);
	}
	else
	{
		view->setFrame (URect (0, 0, getWidth (), getHeight ()), true);
		view->setAttachment (kAttachAll);
		UControl::addView (view);
		if ((bits & kRequestParentResize) && parent && isInOpenWindow (this))
			parent->setSubviewFrame (view, URect (view->getFrame ()), true);
	}
	if (focusInside)
		focusFirstFocusable (this);
}

//------------------------------------------------------------------------------
// Control class
//------------------------------------------------------------------------------

namespace alternateview_detail {

// These bits become the control's style unchanged, so they must equal the ones that show () and
// hide () test. The null entry ends the table.
const UIStyleWord kVisibleSwitchWords[] = {
	{"show-on", 0x1, 0}, {"show-off", 0x2, 0}, {"hide-on", 0x4, 0}, {"hide-off", 0x8, 0}, {nullptr, 0, 0}};

// The value the builder finds for the element's name; the control takes its
// own reference.
UView* createVisibleSwitch (UIViewElement* element, IController* controller)
{
	if (!element)
		return nullptr;
	URect frame;
	element->getSizeRect (frame);
	// The cast is valid for control elements only, hence the check of the kind before the
	// attribute is read.
	const char8* styleText = element->isKindOf (UIControlElement::kElementCode)
	                             ? static_cast<UIControlElement*> (element)->getAttribute ("style")
	                             : "";
	uint32 style = static_cast<uint32> (UIDescriptionElement::parseFlags (styleText, kVisibleSwitchWords));
	CmObject* found = element->getName ().isEmpty () ? nullptr
	                                                 : UIWizard::getInstance ()->findValue (element->getName ().text8 (),
	                                                                                        controller);
	// An object of another kind counts as no value, which moveToBound () accepts, but its
	// reference is still released below.
	UValue* value = found && found->isKindOf ("UValue") ? static_cast<UValue*> (found) : nullptr;
	UView* view = new (std::nothrow) UVisibiltySwitchControl (frame, value, style);
	// Released only after the control is made, as this reference may be the one that keeps the
	// value alive until then.
	if (found)
		found->release ();
	return view;
}

bool registerVisibleSwitch ()
{
	return UControlClass::registerClass ("visible-switch", &createVisibleSwitch);
}

} // namespace alternateview_detail

// Nothing here calls registerVisibleSwitch () directly; it is handed to this static object,
// without which "visible-switch" would not be registered.
OneTimeProcedure visibleSwitchStartup (true, &alternateview_detail::registerVisibleSwitch, "UVisibiltySwitchControl", 25);
