/*
 * Moves data between the program and the OLE clipboard. Writing wraps a data source in an OLE
 * object and remembers that object; reading first asks OLE whether it is still current and, if so,
 * hands back the wrapped source directly. Otherwise the foreign data object goes behind an import
 * source and a converter, which is cached so that repeated reads of unchanged data give the same
 * pointer. Both remembered objects are counted references, and each write drops them before it
 * stores anything new.
 */
#include "gui/app/zlmrclipboard.h"

#include "base/fclassregistry.h"
#include "base/fstring.h"
#include "gui/app/oleimportdatasource.h"
#include "gui/app/udataconverter.h"
#include "gui/app/zlmrdataobject.h"

#include <windows.h>

#include <new>

MetaClass ZlmrClipboard::metaClass ("ZlmrClipboard", nullptr, nullptr, &CmObject::metaClass);

constinit const FUID IClipboard::iid (0x2E7F4B19, 0x83C24A05, 0xB6D1903E, 0x5C28F7A4);

ZlmrClipboard::ZlmrClipboard (const ZlmrClipboard& other)
: CmObject (), IClipboard (), cache (other.cache), own (other.own)
{
	if (cache)
		cache->addRef ();
	if (own)
		own->addRef ();
}

ZlmrClipboard::~ZlmrClipboard ()
{
	replaceCache (nullptr);
	replaceOwn (nullptr);
}

IClipboard* ZlmrClipboard::instance ()
{
	static ZlmrClipboard clipboard;
	return &clipboard;
}

bool ZlmrClipboard::setText (const char16* text)
{
	if (!text || !text[0])
		return false;
	IDataContainer* container = createDataContainer ();
	if (!container)
		return false;
	container->setText (ConstString (text));
	// Data leaving the program offers what can be derived, invents nothing.
	auto* data = new (std::nothrow) UDataConverter (container, true);
	// The converter alone keeps the container from here on; if it could not be made, this frees
	// the container.
	container->release ();
	if (!data)
		return false;
	// setData takes over the reference that new gave, so data is not released here.
	instance ()->setData (data);
	return true;
}

tresult ZlmrClipboard::queryInterface (const uint8* queried, void** obj)
{
	if (obj && IClipboard::iid == queried)
	{
		addRef ();
		*obj = static_cast<IClipboard*> (this);
		return kResultOk;
	}
	return CmObject::queryInterface (queried, obj);
}

uint32 ZlmrClipboard::addRef ()
{
	return CmObject::addRef ();
}

uint32 ZlmrClipboard::release ()
{
	return CmObject::release ();
}

CmObject* ZlmrClipboard::clone ()
{
	return new (std::nothrow) ZlmrClipboard (*this);
}

void ZlmrClipboard::replaceCache (UDataConverter* converter)
{
	// The member changes before the old object is released, so code run by that release already
	// finds the new value.
	UDataConverter* old = cache;
	cache = converter;
	if (old)
		old->release ();
}

void ZlmrClipboard::replaceOwn (ZlmrDataObject* object)
{
	ZlmrDataObject* old = own;
	own = object;
	if (old)
		old->release ();
}

tresult ZlmrClipboard::setData (IDataSource* data)
{
	// The caller's reference keeps data alive here even if it is the cached converter or the
	// source of own.
	replaceCache (nullptr);
	replaceOwn (nullptr);
	if (!data)
	{
		OleSetClipboard (nullptr);
		return kResultOk;
	}
	if (auto* object = new (std::nothrow) ZlmrDataObject (data))
	{
		OleSetClipboard (object);  // the clipboard holds its own reference
		replaceOwn (object);
	}
	// The data object has a reference of its own; if none could be made, this gives up the data.
	data->release ();
	return kResultOk;
}

IDataSource* ZlmrClipboard::getData ()
{
	// The program's own data, put there by this process: its very source.
	// OleGetClipboard answers an object of the clipboard's own, not the one
	// set, so only OleIsCurrentClipboard tells.
	if (own && OleIsCurrentClipboard (own) == S_OK)
		return own->getSource ();
	replaceOwn (nullptr);

	IDataObject* current = nullptr;
	if (OleGetClipboard (&current) != S_OK || !current)
	{
		if (current)
			current->Release ();
		// An empty converter stands for "no data".
		if (!cache || cache->getSource ())
			replaceCache (new (std::nothrow) UDataConverter (nullptr, false));
		return cache;
	}

	// Unchanged since the last read.
	if (cache)
	{
		// Same data object pointer means same content: keeping the converter also keeps pointers
		// from earlier calls valid.
		CmObject* object = castToCmObject (cache->getSource ());
		if (object && object->isA (OleImportDataSource::classID ()) &&
		    static_cast<OleImportDataSource*> (object)->getDataObject () == current)
		{
			current->Release ();
			return cache;
		}
	}

	auto* import = new (std::nothrow) OleImportDataSource (current);
	current->Release ();
	replaceCache (new (std::nothrow) UDataConverter (import, false));
	if (import)
		import->release ();
	return cache;
}
