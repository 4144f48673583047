#include "storage/upresetlistvalue.h"

#include "base/fclassregistry.h"
#include "base/fstring.h"
#include "storage/fpreset.h"

#include <cstring>
#include <new>

// 5E0C9A3B7F2D4C18A61B3E9D0C4F7A25 in stored byte order.
const FUID IPlugStateAccess::iid (0x3B9A0C5E, 0x184C2D7F, 0xA61B3E9D, 0x0C4F7A25);

MetaClass UPresetListValue::metaClass ("UPresetListValue", nullptr, nullptr, &UValue::metaClass);
MetaClass UPresetController::metaClass ("UPresetController", nullptr, nullptr, &FController::metaClass);

namespace {

constexpr uint16 kHandlerMode = 0x2;
constexpr uint16 kHandlerClearedBits = 0x1 | 0x4 | 0x8;

} // namespace

UPresetListValue::UPresetListValue (FPresetList* list, IPlugStateAccess* stateSource, uint16 mode)
: presetList (list), source (stateSource), presetMode (static_cast<uint16> ((mode & ~kHandlerClearedBits) | kHandlerMode))
{
	if (presetList)
		presetList->retain ();
	if (source)
		source->addRef ();
}

UPresetListValue::UPresetListValue (const UPresetListValue& other)
: UValue (other), presetList (other.presetList), source (other.source), currentIndex (other.currentIndex),
  presetMode (other.presetMode)
{
	if (presetList)
		presetList->retain ();
	if (source)
		source->addRef ();
}

UPresetListValue::~UPresetListValue ()
{
	if (presetList)
		presetList->releaseList ();
	if (source)
		source->release ();
}

CmObject* UPresetListValue::clone ()
{
	return new (std::nothrow) UPresetListValue (*this);
}

int32 UPresetListValue::getMaxValue ()
{
	return presetList ? presetList->countPresets (false) - 1 : -1;
}

void UPresetListValue::setIntValue (int32 index)
{
	if (options & kNotificationOff)
	{
		currentIndex = index;
		return;
	}
	index = constrainValue (index);
	if (index < 0)
	{
		if (currentIndex != -1)
		{
			currentIndex = -1;
			notifyChange (kChanged);
		}
		return;
	}
	if (index != currentIndex)
	{
		currentIndex = index;
		applyCurrentPreset ();
		notifyChange (kChanged);
	}
	else
		applyCurrentPreset ();
}

void UPresetListValue::applyCurrentPreset ()
{
	CmObject* object = presetList ? presetList->getPresetObject (currentIndex) : nullptr;
	if (!object)
	{
		currentIndex = -1;
		notifyChange (kChanged);
		return;
	}
	if (source)
		source->setState (object);
}

//------------------------------------------------------------------------------
// UPresetController
//------------------------------------------------------------------------------

UPresetController::UPresetController (UPresetListValue* value) : listValue (value) {}

UPresetController::~UPresetController ()
{
	if (listValue)
		listValue->release ();
}

UValue* UPresetController::getValue (const char8* name)
{
	if (name && std::strcmp (name, "preset list") == 0)
		return listValue;
	return FController::getValue (name);
}
