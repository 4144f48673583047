#include "gui/dialogs/clipboardhelpers.h"

#include "gui/app/idatasource.h"
#include "gui/app/udataconverter.h"
#include "gui/app/zlmrclipboard.h"

#include <new>

void copyObjectToClipboard (CmObject* object)
{
	IClipboard* clipboard = ZlmrClipboard::instance ();
	if (!object)
	{
		if (clipboard)
			clipboard->setData (nullptr);
		return;
	}
	IDataSource* source = nullptr;
	if (object->queryInterface (IDataSource::iid, reinterpret_cast<void**> (&source)) != kResultOk || !source)
	{
		source = nullptr;
		if (IDataContainer* container = createDataContainer ())
		{
			container->addObject (object);
			source = container;
		}
	}
	if (source && clipboard)
	{
		// Data leaving the program offers what can be derived, invents nothing.
		if (auto* converter = new (std::nothrow) UDataConverter (source, true))
			clipboard->setData (converter);
	}
	if (source)
		source->release ();
	object->release ();
}
