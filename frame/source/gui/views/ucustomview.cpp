// The customisable view.

#include "gui/views/ucustomview.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "collect/cmlinkedlist.h"
#include "gui/app/icontroller.h"
#include "gui/app/uctrler.h"
#include "gui/dialogs/umenu.h"
#include "gui/views/ucustomviewsettings.h"

#include <new>

// Null stands where the settings classes pass createFObject; this view has no default constructor,
// as it needs its settings.
MetaClass UCustomView::metaClass ("UCustomView", nullptr, nullptr, &UView::metaClass);

namespace customview_detail {

// Compared with the whole button state, so a right click with another button held down does not
// count.
constexpr uint16 kRightButton = 4;
constexpr uint32 kBothModifiers = 0x2 | 0x4;

} // namespace customview_detail

using namespace customview_detail;

// The settings get plain pointers to this view and to its layout member, which is why the
// destructor must detach them. The content is only marked as pending here; attachedToWindow builds
// it.
UCustomView::UCustomView (UCustomViewSettings* settingsToUse, IController* parentController, const URect& frameRect)
: UView (frameRect, nullptr), settings (settingsToUse)
{
	const bool vertical = settings && (settings->getStyle () & UCustomViewSettings::kVertical);
	layout.setStyle ((vertical ? URowColumnLayout::kVertical : URowColumnLayout::kHorizontal) |
	                 URowColumnLayout::kEqualSize);
	if (settings)
	{
		settings->attachView (this, parentController, &layout);
		setFlag (kTakesRightClicks, !(settings->getStyle () & UCustomViewSettings::kExtended));
	}
	customFlags |= kBuildPending;
}

// The settings still point at the original, so the getView test in the destructor keeps a dying
// copy from storing the setup or detaching the original.
UCustomView::UCustomView (const UCustomView& other)
: UView (other), layout (other.layout), settings (other.settings), customFlags (other.customFlags)
{
	if (settings)
		settings->addRef ();
}

UCustomView::~UCustomView ()
{
	// Family messages are posted to views by postFamilyMessage and may still be waiting; they must
	// not arrive at a destroyed view.
	if (gMessenger)
		gMessenger->removePosted (static_cast<CmObject*> (this));
	if (settings)
	{
		if (settings->getView () == this)
		{
			settings->storeSetup ();
			// Passes the parent controller back in, so only the view and the layout are forgotten.
			settings->attachView (nullptr, settings->getParentController (), nullptr);
		}
		settings->release ();
	}
}

CmObject* UCustomView::clone ()
{
	return new (std::nothrow) UCustomView (*this);
}

int32 UCustomView::handleMessage (FMessage* message)
{
	if (!message)
		return 0;
	if (message->isMessage ("ContextMenu"))
	{
		CmObject* object = message->getObject ("Menu");
		const uint16 style = settings ? settings->getStyle () : 0;
		if (object && object->isKindOf ("UMenu") && (style & UCustomViewSettings::kExtended) &&
		    !(style & UCustomViewSettings::kNoMenu))
		{
			static_cast<UMenu*> (object)->appendItem (settings->buildMenu ());
			return 2;
		}
		return 0;
	}
	if (message->isMessage ("UExpandViewAware"))
		return 1;
	// The same spelling is used where the message is posted and where the settings handle it; all
	// three places must change together.
	if (message->isMessage ("ShowFamliyItems"))
		return settings ? settings->handleMessage (message) : 0;
	return 0;
}

bool UCustomView::mouseDown (const UPoint& where)
{
	if (!settings || (settings->getStyle () & UCustomViewSettings::kExtended))
		return UView::mouseDown (where);
	const uint16 buttons = gController ? gController->getMouseButtons () : 0;
	const uint32 modifiers = gController ? gController->getModifiers () : 0;
	if (buttons != kRightButton || (modifiers & kBothModifiers) == kBothModifiers)
		return UView::mouseDown (where);
	// A subview that takes right clicks itself comes first.
	if (UView::mouseDown (where))
		return true;

	// The menu belongs to the first nested custom view that has settings and contains the point,
	// otherwise to this view. Window coordinates serve as the common ground, because each
	// candidate has its own local ones.
	UCustomView* target = this;
	UPoint inWindow (where);
	localToWindow (inWindow);
	CmLinkedList inner;
	inner.ownership = 0;
	collectViewsOfClass ("UCustomView", inner, true);
	for (int32 i = 0; i < inner.getCount (); i++)
	{
		auto* candidate = static_cast<UCustomView*> (inner.at (i));
		UPoint p (inWindow);
		candidate->windowToLocal (p);
		URect bounds;
		candidate->getSize (bounds);
		if (candidate->getSettings () && bounds.rect.pointInside (p.point))
		{
			target = candidate;
			break;
		}
	}
	UPoint local (inWindow);
	target->windowToLocal (local);
	// A menu command can rebuild or remove views, so this one is held until the menu is done.
	TRefHolder<UCustomView> hold (this);
	target->getSettings ()->popupMenu (local);
	return true;
}

bool UCustomView::setSubviewFrame (UView* child, const URect& rect, bool redraw)
{
	UView::setSubviewFrame (child, rect, redraw);
	layout.layout (this);
	return true;
}

bool UCustomView::removedFromWindow (UView* parentView)
{
	bool result = UView::removedFromWindow (parentView);
	if (settings)
		settings->sendCloseState ();
	return result;
}

bool UCustomView::attachedToWindow (UView* parentView)
{
	bool result = UView::attachedToWindow (parentView);
	if ((customFlags & kBuildPending) && settings)
	{
		// Cleared before building, so the content is built once even if the view is attached
		// again. The stored setup is read first, because rebuildView works from the order, hidden
		// flags and variant it sets.
		customFlags &= static_cast<uint16> (~kBuildPending);
		settings->restoreSetup ();
		settings->rebuildView ();
	}
	return result;
}
