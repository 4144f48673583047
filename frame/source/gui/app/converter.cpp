#include "gui/app/converter.h"

#include "base/fclassregistry.h"

#include <new>

constinit const FUID IConverter::iid (0x674F2C33, 0x3D884CB1, 0x846E5342, 0x1B17F64D);

MetaClass Converter::metaClass ("Converter", &createFObject<Converter>, nullptr, &CmObject::metaClass);

Converter::Converter (const Converter& other) : CmObject (), entries (other.entries)
{
	for (IConverter* entry : entries)
		entry->addRef ();
}

Converter::~Converter ()
{
	for (IConverter* entry : entries)
		entry->release ();
}

CmObject* Converter::clone ()
{
	return new (std::nothrow) Converter (*this);
}

Converter& Converter::instance ()
{
	static Converter registry;
	return registry;
}

void Converter::addConverter (IConverter* entry)
{
	if (!entry)
		return;
	entry->addRef ();
	entries.push_back (entry);
}

bool Converter::canConvert (FUnknown* source, const char8* className)
{
	for (IConverter* entry : entries)
	{
		tresult answer = entry->canConvert (source, className);
		if (answer == kResultOk)
			return true;
		if (answer == kResultFailed)
			return false;
	}
	return false;
}

FUnknown* Converter::convert (FUnknown* source, const char8* className)
{
	for (IConverter* entry : entries)
		if (entry->canConvert (source, className) == kResultOk)
			return entry->convert (source, className);
	return nullptr;
}
