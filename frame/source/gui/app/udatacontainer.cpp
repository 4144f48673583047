/*
 * Holds objects, file paths, plain text, RTF and a bitmap side by side, each answered from its own
 * field without conversion. The creator fills it through the adders and setters, and readers then
 * ask and fetch. Pointers handed out stay owned by the container.
 */
#include "gui/app/udatacontainer.h"

#include "gui/draw/ubitmap.h"
#include "storage/fpath.h"

#include <new>

namespace {

FUID processDataSourceId ()
{
	FUID id;
	id.generate ();
	return id;
}

} // namespace

// Generated anew at each program start, so it must not be stored or compared across runs. It is
// set during dynamic initialisation, so static initialisers that run earlier cannot rely on it,
// unlike the constinit id below.
const FUID IDataSource::iid = processDataSourceId ();
constinit const FUID IDataContainer::iid (0x5A1C3E82, 0x4F0B9D17, 0xA36E2C58, 0x91D4B07E);

IDataContainer* createDataContainer ()
{
	return new (std::nothrow) UDataContainer;
}

UDataContainer::UDataContainer ()
{
	// 2 retains, so addObject leaves the caller's reference alone; 1 adopts, so addFile uses it
	// up.
	objects.ownership = 2;
	paths.ownership = 1;
}

UDataContainer::~UDataContainer ()
{
	if (bitmap)
		bitmap->release ();
}

tresult UDataContainer::queryInterface (const uint8* queried, void** obj)
{
	if (obj && (IDataSource::iid == queried || IDataContainer::iid == queried))
	{
		addRef ();
		*obj = static_cast<IDataContainer*> (this);
		return kResultOk;
	}
	return CmObject::queryInterface (queried, obj);
}

uint32 UDataContainer::addRef ()
{
	return CmObject::addRef ();
}

uint32 UDataContainer::release ()
{
	return CmObject::release ();
}

bool UDataContainer::hasObjects () { return objects.getCount () > 0; }
int32 UDataContainer::countObjects () { return objects.getCount (); }
CmObject* UDataContainer::getObject (int32 index) { return objects.at (index); }
bool UDataContainer::hasText () { return !text.isEmpty (); }
bool UDataContainer::hasRtf () { return !rtf.isEmpty (); }
bool UDataContainer::hasFiles () { return paths.getCount () > 0; }
int32 UDataContainer::countFiles () { return paths.getCount (); }
FPath* UDataContainer::getFile (int32 index) { return FPath::cast (paths.at (index)); }
bool UDataContainer::hasBitmap () { return bitmap != nullptr; }
UBitmap* UDataContainer::getBitmap () { return bitmap; }

bool UDataContainer::getText (String& out)
{
	if (text.isEmpty ())
		return false;
	out = text;
	return true;
}

bool UDataContainer::getRtf (String& out)
{
	if (rtf.isEmpty ())
		return false;
	out = rtf;
	return true;
}

bool UDataContainer::addObject (CmObject* object)
{
	objects.add (object);
	return true;
}

bool UDataContainer::setText (const ConstString& value)
{
	text = value;
	return true;
}

bool UDataContainer::setRtf (const ConstString& value)
{
	rtf = value;
	return true;
}

bool UDataContainer::addFile (FPath* path)
{
	paths.add (path);
	return true;
}

bool UDataContainer::setBitmap (UBitmap* value)
{
	if (bitmap)
		bitmap->release ();
	// Takes over the caller's reference without adding one. Passing the bitmap already held
	// therefore needs a fresh reference, since the old one has just been released.
	bitmap = value;
	return true;
}
