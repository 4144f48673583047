/*
 * Adapts the base scheme by redirecting a few index lookups and creating native check and radio
 * boxes. The colour, brush and pen getters share one flag, which drawSunkenFrame raises around the
 * base drawing so that the frame's bottom colour is swapped. The default constructor enters the
 * scheme in the shared scheme list, and the destructor removes it again.
 */
#include "gui/draw/usystemscheme.h"

#include "base/fclassregistry.h"
#include "gui/controls/uplatformcheckbox.h"
#include "collect/cmilinkedlist.h"
#include "gui/skin/uviewclass.h"

#include <new>

MetaClass USystemScheme::metaClass ("USystemScheme", &createFObject<USystemScheme>, nullptr, &UScheme::metaClass);

namespace {

constexpr const char8* kRegisteredName = "system";

} // namespace

USystemScheme::USystemScheme ()
{
	USchemeClass::registerClass (kRegisteredName, this);
}

// Makes no registration of its own, unlike the default constructor.
USystemScheme::USystemScheme (const USystemScheme& other)
: UScheme (other), substituteFrameBottom (other.substituteFrameBottom)
{}

USystemScheme::~USystemScheme ()
{
	// A scheme registry entry does not hold its scheme: never leave one
	// naming a scheme that is gone.
	CmILinkedList& list = USchemeClass::getList ();
	CmILink* link = list.getFirst ();
	while (link)
	{
		// Read before the removal, which takes link out of the list.
		CmILink* next = link->getNext ();
		// The walk continues after a match, so a scheme entered more than once loses each entry.
		if (static_cast<USchemeClass*> (link)->getScheme () == this)
			list.remove (link);
		link = next;
	}
}

CmObject* USystemScheme::clone ()
{
	return new (std::nothrow) USystemScheme (*this);
}

const UColor& USystemScheme::getStandardColor (int32 index)
{
	return UScheme::getStandardColor (substitute (index));
}

const UBrush& USystemScheme::getBrush (int32 index)
{
	return UScheme::getBrush (substitute (index));
}

const UPen& USystemScheme::getPen (int32 index)
{
	return UScheme::getPen (substitute (index));
}

const UFont& USystemScheme::getFont (int32 index)
{
	// Slots 5 and 6 are redirected on reading only; setFont still stores into them.
	return UScheme::getFont (index == 5 || index == 6 ? 0 : index);
}

UControl* USystemScheme::createStandardControl (int32 kind, const URect& rect, int32 style, UValue* value,
                                                const char16* title)
{
	// The system's own check and radio boxes.
	String text (title ? title : u"");
	switch (kind)
	{
	case kCheckBox: return new (std::nothrow) UPlatformCheckBox (rect, value, text.text8 ());
	case kRadioButton: return new (std::nothrow) UPlatformRadioButton (rect, value, text.text8 ());
	default: return UScheme::createStandardControl (kind, rect, style, value, title);
	}
}

void USystemScheme::drawSunkenFrame (UDrawDevice* port, const URect& rect, bool notch)
{
	// Lookups that reach the overridden getters from here until the reset see "windowback" in
	// place of "framebottom".
	substituteFrameBottom = true;
	UScheme::drawSunkenFrame (port, rect, notch);
	substituteFrameBottom = false;
}
