#include "gui/views/ucustomviewsettings.h"

#include "base/fclassregistry.h"
#include "collect/cmlinkedlist.h"

MetaClass UCustomSettingsItem::metaClass ("UCustomSettingsItem", &createFObject<UCustomSettingsItem>, nullptr,
                                          &CmObject::metaClass);
MetaClass UCustomViewSettings::metaClass ("UCustomViewSettings", &createFObject<UCustomViewSettings>, nullptr,
                                          &CmObject::metaClass);

namespace {

CmLinkedList* newOwningList ()
{
	auto* list = new CmLinkedList;
	list->ownership = 1;
	return list;
}

} // namespace

UCustomSettingsItem::UCustomSettingsItem (const char8* name, const char16* title, const char8* condition,
                                          uint16 flags)
: name (name ? name : ""), title (title ? title : u""), condition (condition ? condition : ""), flags (flags)
{
}

UCustomSettingsItem::UCustomSettingsItem (const UCustomSettingsItem& other)
: CmObject (), name (other.name), alternative (other.alternative), title (other.title),
  condition (other.condition), controller (other.controller), family (other.family), group (other.group),
  index (other.index), flags (other.flags)
{
}

CmObject* UCustomSettingsItem::clone ()
{
	return new UCustomSettingsItem (*this);
}

UCustomViewSettings::UCustomViewSettings (const char16* name, const char16* title)
: items (newOwningList ()), variants (newOwningList ()), name (name ? name : u""), title (title ? title : u"")
{
}

UCustomViewSettings::UCustomViewSettings (const UCustomViewSettings& other)
: CmObject (), items (new CmLinkedList (*other.items)), variants (new CmLinkedList (*other.variants)),
  name (other.name), title (other.title), style (other.style), currentVariant (other.currentVariant)
{
}

UCustomViewSettings::~UCustomViewSettings ()
{
	items->release ();
	variants->release ();
}

CmObject* UCustomViewSettings::clone ()
{
	return new UCustomViewSettings (*this);
}

bool UCustomViewSettings::initialize ()
{
	return true;
}

void UCustomViewSettings::addItem (UCustomSettingsItem* item)
{
	if (!item)
		return;
	item->index = static_cast<int16> (items->getCount ());
	if (!items->add (item))
		item->release ();
}

void UCustomViewSettings::addVariant (UCustomSettingsItem* item)
{
	if (item && !variants->add (item))
		item->release ();
}

int32 UCustomViewSettings::countItems () const
{
	return items->getCount ();
}

int32 UCustomViewSettings::countVariants () const
{
	return variants->getCount ();
}

UCustomSettingsItem* UCustomViewSettings::getItem (int32 index) const
{
	if (index < 0 || index >= items->getCount ())
		return nullptr;
	return static_cast<UCustomSettingsItem*> (items->at (index));
}

UCustomSettingsItem* UCustomViewSettings::getVariant (int32 index) const
{
	if (index < 0 || index >= variants->getCount ())
		return nullptr;
	return static_cast<UCustomSettingsItem*> (variants->at (index));
}
