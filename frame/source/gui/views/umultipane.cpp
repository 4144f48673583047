// The multi-pane view.

#include "gui/views/umultipane.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "collect/cmlinkedlist.h"
#include "gui/app/ukeyrouting.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/dialogs/updatecollector.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/ufont.h"
#include "gui/draw/uscheme.h"
#include "gui/draw/utextlayout.h"

#include <algorithm>
#include <new>

MetaClass UMultiPane::metaClass ("UMultiPane", &createFObject<UMultiPane>, nullptr, &UView::metaClass);

namespace multipane_detail {

constexpr int32 kTabHeightMetric = 12;
constexpr int32 kTabFont = 12;
constexpr int32 kWindowBackBrush = 17;
constexpr int32 kLabelColor = 20;
constexpr int32 kTabNameMargin = 18;

// The scheme's panel drawing kinds.
constexpr int32 kPanelTabsTop = 11;
constexpr int32 kPanelTabsBottom = 12;
constexpr int32 kTopTabActive = 13;
constexpr int32 kTopTabInactive = 14;
constexpr int32 kBottomTabActive = 15;
constexpr int32 kBottomTabInactive = 16;

// Ownership 0 leaves the counting of references to UMultiPane: addView stores the caller's
// reference, the copy constructor takes one for each pane, and the destructor releases them one by
// one.
CmLinkedList* newPaneList ()
{
	auto* list = new CmLinkedList;
	list->ownership = 0;
	return list;
}

} // namespace multipane_detail

using namespace multipane_detail;

UMultiPane::UMultiPane () : panes (newPaneList ())
{
	setFocusable (true);
}

UMultiPane::UMultiPane (const URect& frameRect, uint32 styleBits)
: UView (frameRect, nullptr), panes (newPaneList ()), style (styleBits)
{
	setFocusable (true);
	// No pane exists yet, so tabWidth stays 0 here; addView and attachedToWindow compute it again
	// later.
	computeTabs ();
	sizeToFit ();
}

UMultiPane::UMultiPane (const UMultiPane& other)
: UView (other), panes (newPaneList ()), style (other.style), tabWidth (other.tabWidth),
  fixedTabWidth (other.fixedTabWidth), tabStrip (other.tabStrip), activeIndex (other.activeIndex),
  value (other.value), attached (other.attached)
{
	// The copy shares the panes, as it shares the subviews, with references
	// of its own.
	for (int32 i = 0; i < other.panes->getCount (); i++)
	{
		CmObject* pane = other.panes->at (i);
		pane->addRef ();
		panes->add (pane);
	}
	// The member initialiser copied only the pointer. The reference and the dependency taken here
	// are the pair that setValue (nullptr) gives up in the destructor.
	if (value)
	{
		value->addRef ();
		value->addDependent (this);
	}
}

UMultiPane::~UMultiPane ()
{
	// Works on a copy because removing a view changes subviews during the loop. The shown pane has
	// two references, one as a subview and one in the pane list; this loop drops the first, the
	// next loop the second. The UView:: prefix matters, since the class's own removeView would
	// take the view out of the panes.
	std::vector<UView*> shown (subviews);
	for (UView* view : shown)
	{
		UView::removeView (view);
		view->release ();
	}
	while (CmObject* pane = panes->removeFirst ())
		pane->release ();
	panes->release ();
	setValue (nullptr);
}

CmObject* UMultiPane::clone ()
{
	return new (std::nothrow) UMultiPane (*this);
}

int32 UMultiPane::countPanes () const
{
	return panes->getCount ();
}

UView* UMultiPane::getPane (int32 index) const
{
	if (index < 0 || index >= panes->getCount ())
		return nullptr;
	return static_cast<UView*> (panes->at (index));
}

// The index is not checked; the rectangle is pure arithmetic. With a strip starting at 6 and a tab
// width of 50, index 2 spans 106 to 156.
URect UMultiPane::getTabRect (int32 index) const
{
	int32 left = tabStrip.rect.left + index * tabWidth;
	return URect (left, tabStrip.rect.top, left + tabWidth, tabStrip.rect.bottom);
}

void UMultiPane::setValue (UValue* newValue)
{
	if (value)
	{
		value->removeDependent (this);
		value->release ();
	}
	value = newValue;
	if (!value)
		return;
	// The maximum is raised before the index is written, so that the index lies within the value's
	// range. The dependency comes last, so this first write does not come back through
	// objectChanged. With no active pane (-1) the value keeps its own integer.
	raiseValueMaximum ();
	if (activeIndex >= 0)
		value->setIntValue (activeIndex);
	value->addRef ();
	value->addDependent (this);
}

void UMultiPane::raiseValueMaximum ()
{
	// Only ever raises: with four panes a maximum of 1 becomes 3, while a maximum of 10 stays.
	if (value && value->getMaxValue () < countPanes () - 1)
		value->setMaxValue (countPanes () - 1);
}

int32 UMultiPane::tabHeight () const
{
	UScheme* scheme = getScheme ();
	return scheme ? scheme->getMetric (kTabHeightMetric) : 0;
}

UFont UMultiPane::tabFont (bool bold) const
{
	UScheme* scheme = getScheme ();
	UFont font;
	if (scheme)
		font = scheme->getFont (kTabFont);
	if (bold)
		font.setStyle (static_cast<int16> (font.getStyle () | UFont::kBold));
	return font;
}

void UMultiPane::computeTabs ()
{
	// A hidden view, or one without tabs, keeps its previous tab width and strip; attachedToWindow
	// computes them again.
	if (!isVisible () || isHideTabs ())
		return;
	const int32 width = frame.rect.getWidth ();
	const int32 height = frame.rect.getHeight ();
	const int32 count = countPanes ();
	if (fixedTabWidth >= 1)
		tabWidth = fixedTabWidth;
	else
	{
		// Names are measured in bold because the active tab is drawn bold, and all tabs share one
		// width whichever is active.
		UFont font (tabFont (true));
		int32 widest = 0;
		for (int32 i = 0; i < count; i++)
		{
			const FString& paneName = getPane (i)->getName ();
			if (!paneName.isEmpty ())
				widest = std::max (widest, font.getStringWidth (paneName.text16 ()));
		}
		tabWidth = widest > 0 ? widest + kTabNameMargin : 0;
	}
	// Fixed and measured widths alike are squeezed to the frame. If the widest name takes 40, a
	// tab is 58 wide; three of them need 174, so in a frame 150 wide each gets 50. The count test
	// also guards the division.
	if (count > 0 && tabWidth * count > width)
		tabWidth = width / count;

	Rect& strip = tabStrip.rect;
	strip.left = isHideFrame () ? 0 : 6;
	strip.right = isHideFrame () ? width : width - 12;
	if (isTabsTop ())
	{
		strip.top = 0;
		strip.bottom = tabHeight ();
	}
	else
	{
		strip.top = height - tabHeight ();
		strip.bottom = height;
	}
}

// The receiver is the pane itself, which must not be null. It can tell the two cases apart: on
// attachment the message carries "onAttach", on a switch it carries the view, and the index is
// present in both.
void UMultiPane::sendSetActivePane (UView* pane, int32 index, bool onAttach)
{
	TRefHolder<FMessage> message (new FMessage ("SetActivePane"), false);
	if (onAttach)
		message->setInt64 ("onAttach", 1);
	else
		message->setObject ("View", pane, false);
	message->setInt64 ("Index", index);
	pane->handleMessage (message);
}

void UMultiPane::setActivePane (int32 index)
{
	if (index == activeIndex || countPanes () == 0)
		return;
	// Panes and dependents of the value are called below and might drop the last outside
	// reference, so the view holds itself until it is done.
	TRefHolder<UMultiPane> hold (this);
	{
		UpdateCollector collector (this, false);
		std::vector<UView*> shown (subviews);
		for (UView* view : shown)
		{
			UView::removeView (view);
			view->release ();
		}
		UView* pane = getPane (index);
		if (pane)
		{
			// This reference belongs to the subview list and is separate from the one in panes.
			// UView::addView is named explicitly because the class's own addView would try to
			// register the view as a new pane.
			pane->addRef ();
			// A pane shared with a copy of this view may be shown there.
			if (UView::addView (pane))
				sendSetActivePane (pane, index, false);
			else
				pane->release ();
		}
		// Must be set before the value is written: objectChanged then finds the value equal to
		// activeIndex and does not switch again.
		activeIndex = index;
		if (value)
			value->setIntAndEdit (index);
	}
}

bool UMultiPane::addView (UView* view)
{
	// As for any subview: a pane is shown inside this view, so it must not be
	// this view or one above it, nor one that another view or this one holds.
	if (!view || view->getParent () || panes->indexOfIdentical (view) >= 0)
		return false;
	for (UView* up = this; up; up = up->getParent ())
		if (up == view)
			return false;
	// The caller's reference moves into the list without an addRef. The pane has to be stored
	// first, since setActivePane does nothing while the pane count is 0.
	panes->add (view);
	if (subviews.empty () && !isRespectValue ())
		setActivePane (0);
	// A new name or a higher count can change the width shared by all tabs.
	computeTabs ();
	raiseValueMaximum ();
	return true;
}

bool UMultiPane::removeView (UView* view)
{
	const int32 index = view ? panes->indexOfIdentical (view) : -1;
	if (index < 0 || !panes->removeIdentical (view))
		return false;
	if (std::find (subviews.begin (), subviews.end (), view) != subviews.end ())
	{
		// Only the subview reference is released; the one the pane list held passes to the caller.
		UView::removeView (view);
		view->release ();
		// Pane 0 was perhaps the one shown: forget it so that pane 0 shows.
		activeIndex = -1;
		// When the last pane has gone this returns at once and activeIndex stays -1.
		setActivePane (0);
	}
	else if (index < activeIndex)
	{
		// The shown pane moved up one place.
		activeIndex--;
		if (value)
			value->setIntValue (activeIndex);
	}
	return false;
}

void UMultiPane::objectChanged (CmObject* object, int32 message)
{
	if (value && object == static_cast<CmObject*> (value))
	{
		// An equal index means the change came from this view or needs no switch, which ends the
		// round trip between value and view.
		int32 index = value->getIntValue ();
		if (index != activeIndex)
		{
			setActivePane (index);
			invalid ();
		}
		return;
	}
	UView::objectChanged (object, message);
}

bool UMultiPane::onKeyDown (const UKeyCode& key)
{
	if (handleScrollKey (key))
		return true;
	return UView::onKeyDown (key);
}

bool UMultiPane::handleScrollKey (const UKeyCode& key)
{
	const int32 count = countPanes ();
	if (key.virtualKey != kKeyTab || !(key.modifiers & UKeyCode::kControl) || count == 0)
		return false;
	// Going back one is going forward count - 1, which keeps the remainder from turning negative:
	// with four panes and pane 0 active, (0 + 3) % 4 is 3. With a single pane nothing changes, yet
	// the key counts as handled.
	int32 step = (key.modifiers & UKeyCode::kShift) ? count - 1 : 1;
	setActivePane ((activeIndex + step) % count);
	invalid ();
	return true;
}

bool UMultiPane::mouseDown (const UPoint& where)
{
	if (UView::mouseDown (where))
		return true;
	// A disabled value locks the tabs, and the click is swallowed wherever it fell.
	if (value && !value->isEnabled ())
		return true;
	// Tabs lie in frame coordinates; the local origin is the size rect's.
	Point p (where.point.x + size.rect.left, where.point.y + size.rect.top);
	for (int32 i = 0; i < countPanes (); i++)
	{
		if (getTabRect (i).rect.pointInside (p))
		{
			setActivePane (i);
			invalid ();
			if (UWindow* window = getWindow ())
				window->update ();
			return true;
		}
	}
	return false;
}

void UMultiPane::sizeToFit ()
{
	// size is the content area in frame coordinates. For a frame of 200 by 100 with tabs 20 high
	// on top it runs from y 22 to 100, so a frame y of 10 is a local y of -12; mouseDown and draw
	// convert with this origin.
	size.rect = Rect (0, 0, frame.rect.getWidth (), frame.rect.getHeight ());
	if (isTabsTop ())
		size.rect.top += tabHeight () + 2;
	if (isTabsBottom ())
		size.rect.bottom -= tabHeight () + 2;
}

bool UMultiPane::sizeChanged (const URect& oldSize)
{
	// sizeToSubviews sets this flag while it changes the frame, so that the panes it has just
	// measured are not resized in turn.
	if (isLayoutSuspended ())
		return true;
	const int32 oldTabWidth = tabWidth;
	computeTabs ();
	sizeToFit ();
	if (tabWidth != oldTabWidth)
		invalid ();
	// Passes the whole pane list, not just the subviews, so a pane hidden now already fits when it
	// is shown later.
	std::vector<UView*> all;
	for (int32 i = 0; i < countPanes (); i++)
		all.push_back (getPane (i));
	resizeSubviews (oldSize, all);
	notifyChange (11);
	return true;
}

void UMultiPane::sizeToSubviews (int32 marginX, int32 marginY)
{
	const int32 count = countPanes ();
	if (isSkipResize () || count == 0)
	{
		if (isSkipResize ())
			UView::sizeToSubviews (marginX, marginY);
		return;
	}
	// The tab row is empty in height, so it is joined by hand.
	int32 right = count * tabWidth;
	int32 bottom = 0;
	for (int32 i = 0; i < count; i++)
	{
		const Rect& r = getPane (i)->getFrame ().rect;
		right = std::max (right, r.right);
		bottom = std::max (bottom, r.bottom);
	}
	URect r (frame);
	// The difference between frame and size height is the space the tabs take. With panes reaching
	// 100, a margin of 5 and 22 for the tabs, the new height is 127. A negative margin leaves that
	// dimension alone.
	if (marginY >= 0)
		r.rect.bottom = r.rect.top + bottom + marginY + (frame.rect.getHeight () - size.rect.getHeight ());
	if (marginX >= 0)
		r.rect.right = r.rect.left + right + marginX + (frame.rect.getWidth () - size.rect.getWidth ());
	if (r.rect == frame.rect)
		return;
	const bool wasSuspended = isLayoutSuspended ();
	setFlag (kLayoutSuspended, true);
	if (parent)
		parent->setSubviewFrame (this, r, isVisible ());
	else
		setFrame (r, false);
	setFlag (kLayoutSuspended, wasSuspended);
}

bool UMultiPane::attachedToWindow (UView* parentView)
{
	// Under "respectValue" addView shows no pane, so the first one is chosen here from the value.
	if (isRespectValue () && value)
		setActivePane (value->getIntValue ());
	computeTabs ();
	attached = true;
	if (UView* pane = getFirstSubview ())
		sendSetActivePane (pane, activeIndex, true);
	return UView::attachedToWindow (parentView);
}

UColor UMultiPane::getBackgroundColor () const
{
	UScheme* scheme = getScheme ();
	return scheme ? scheme->getBrush (kWindowBackBrush).getColor () : UView::getBackgroundColor ();
}

bool UMultiPane::draw (const URect&)
{
	UDrawPort port (this);
	if (!port.getDevice ())
		return true;
	UScheme* scheme = getScheme ();
	if (!scheme)
		return true;
	// Frame coordinates: the local origin is the size rect's.
	const int32 dx = -size.rect.left;
	const int32 dy = -size.rect.top;
	const int32 tabs = isHideTabs () ? 0 : tabHeight ();
	URect panel (dx, dy, dx + frame.rect.getWidth (), dy + frame.rect.getHeight ());
	if (isTabsTop ())
		panel.rect.top += tabs;
	else
		panel.rect.bottom -= tabs;
	if (!isHideFrame ())
		scheme->drawElement (&port, panel, isTabsTop () ? kPanelTabsTop : kPanelTabsBottom, nullptr);
	if (isHideTabs ())
		return true;

	// Each tab narrows the clip to itself, so the caller's clip is kept here and restored after
	// the loop.
	URect clip;
	port.getClipRect (clip);
	UColor labelColor (scheme->getBrush (kLabelColor).getColor ());
	for (int32 i = 0; i < countPanes (); i++)
	{
		URect tab (getTabRect (i));
		tab.rect.left += dx;
		tab.rect.right += dx;
		tab.rect.top += dy;
		tab.rect.bottom += dy;
		const bool active = i == activeIndex;
		port.setClipRect (tab);
		int32 kind = isTabsTop () ? (active ? kTopTabActive : kTopTabInactive)
		                          : (active ? kBottomTabActive : kBottomTabInactive);
		scheme->drawElement (&port, tab, kind, nullptr);

		// A copy, because makeWide and truncateText alter the text. A pane without a name still
		// gets its tab, only without a label.
		String text (getPane (i)->getName ());
		text.makeWide ();
		if (text.isEmpty ())
			continue;
		UFont font (tabFont (active));
		font.setColor (labelColor);
		port.setFont (font);
		if (port.getStringWidth (text.text16 ()) > tab.rect.getWidth ())
		{
			URect inner (tab);
			inner.rect.left += 2;
			inner.rect.right -= 2;
			truncateText (port, text, inner, 0);
			port.drawStringInRect (text.text16 (), inner, 0x1, 0);
		}
		else
			port.drawStringInRect (text.text16 (), tab, 0, 0);
	}
	port.setClipRect (clip);
	return true;
}
