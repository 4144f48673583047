#include "gui/dialogs/clipboardhelpers.h"

#include "collect/cmobject.h"
#include "gui/app/idatasource.h"
#include "gui/app/udataconverter.h"
#include "gui/app/zlmrclipboard.h"

#include <new>

void copyObjectToClipboard (CmObject* object)
{
	if (!object)
	{
		ZlmrClipboard::instance ()->setData (nullptr);
		return;
	}
	// Data already in the clipboard's terms (a converter holding a text, say)
	// is offered as it is; any other object as the one item of new data.
	IDataSource* source = nullptr;
	if (object->queryInterface (IDataSource::iid, reinterpret_cast<void**> (&source)) == kResultOk && source)
	{
		copyDataToClipboard (source);
		source->release ();
	}
	else if (IDataContainer* container = createDataConverter ())
	{
		container->addObject (object);
		copyDataToClipboard (container);
		container->release ();
	}
	object->release ();
}

IDataContainer* createDataConverter ()
{
	return createDataContainer ();
}

void copyDataToClipboard (IDataSource* data)
{
	if (!data)
		return;
	// Data leaving the program offers what can be derived, invents nothing.
	if (auto* converter = new (std::nothrow) UDataConverter (data, true))
		ZlmrClipboard::instance ()->setData (converter);
}

IDataSource* getClipboardContent ()
{
	return ZlmrClipboard::instance ()->getData ();
}

CmObject* getClipboardObject (const char8* className)
{
	IDataSource* content = getClipboardContent ();
	CmObject* object = content ? content->getObject (0) : nullptr;
	if (!object || (className && !object->isKindOf (className, true)))
		return nullptr;
	return object;
}
