#include "base/uhostlist.h"

#include "base/fclassregistry.h"

#include <algorithm>
#include <new>

// d8 62 85 8e f5 67 76 45 81 75 61 c2 b1 34 e3 4a in memory order.
constinit const FUID IHostList::iid (0x8E8562D8, 0x67F54576, 0x817561C2, 0xB134E34A);

MetaClass UHostList::metaClass ("UHostList", &createFObject<UHostList>, nullptr, &CmObject::metaClass);

namespace {

FUnknown* createHostListInterface ()
{
	auto* list = new (std::nothrow) UHostList;
	return list ? list->getInterface () : nullptr;
}

// Known by the interface's ID: creation hands out the IHostList table.
MetaClass hostListByClassID (nullptr, &createHostListInterface, IHostList::iid);

} // namespace

UHostList::UHostList ()
: hostInterface (*this)
{
}

UHostList::~UHostList ()
{
	for (FUnknown* item : items)
		item->release ();
}

tresult UHostList::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IHostList::iid == iid)
	{
		addRef ();
		*obj = &hostInterface;
		return kResultOk;
	}
	return CmObject::queryInterface (iid, obj);
}

FUnknown* UHostList::getAt (int32 index) const
{
	return index >= 0 && index < getCount () ? items[static_cast<size_t> (index)] : nullptr;
}

void UHostList::add (FUnknown* item)
{
	if (!item)
		return;
	item->addRef ();
	items.push_back (item);
}

void UHostList::remove (FUnknown* item)
{
	auto found = std::find (items.begin (), items.end (), item);
	if (!item || found == items.end ())
		return;
	items.erase (found);
	item->release ();
}
