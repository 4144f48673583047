#include "gui/app/uvalue.h"

#include "base/fclassregistry.h"
#include "base/fstring.h"
#include "base/fupdatehandler.h"

#include <new>

constinit const FUID IValue::iid (0xA009BE6E, 0xDD754DCA, 0xB927D8C8, 0x4A9E5AB5);
constinit const FUID IValue::iid2 (0x2E61B9C2, 0xAB2F47C9, 0x9CFB458B, 0xDB6E4E1F);
constinit const FUID IValue::iid3 (0xF9EAE1EF, 0x63734416, 0x856041B3, 0x8BF8BB15);

namespace {

FUnknown* createFloatValue ()
{
	return static_cast<FObject*> (new (std::nothrow) UFloatValue (0.f, 1.f));
}

} // namespace

MetaClass UValue::metaClass ("UValue", &createFObject<UValue>, nullptr, &CmObject::metaClass);
MetaClass UFloatValue::metaClass ("UFloatValue", &createFloatValue, nullptr, &UValue::metaClass);

//------------------------------------------------------------------------
// UValue
//------------------------------------------------------------------------

UValue::UValue () : options (kEnabled | 1) {}

UValue::UValue (const UValue& other) : CmObject (), IValue (), options (other.options) {}

UValue::~UValue ()
{
	if (UpdateHandler* handler = UpdateHandler::instance (true))
	{
		handler->triggerUpdates (static_cast<CmObject*> (this), kDestroyed);
		// A queued change must never reach a dependent after the value is gone.
		handler->cancelUpdates (static_cast<CmObject*> (this));
	}
}

tresult UValue::queryInterface (const uint8* iid, void** obj)
{
	if (iid && (IValue::iid == iid || IValue::iid2 == iid || IValue::iid3 == iid))
	{
		addRef ();
		*obj = static_cast<IValue*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

uint32 UValue::addRef ()
{
	return FObject::addRef ();
}

uint32 UValue::release ()
{
	return FObject::release ();
}

void UValue::notifyChange (int32 message)
{
	if (options & (kNotificationOff | kQuiet))
		return;
	if (options & kImmediateNotification)
	{
		FObject::notifyChange (message);
		return;
	}
	if (UpdateHandler* handler = UpdateHandler::instance (true))
		handler->deferUpdates (static_cast<CmObject*> (this), message);
}

CmObject* UValue::clone ()
{
	return new (std::nothrow) UValue (*this);
}

void UValue::setIntValue (int32 value)
{
	if (changeOptions (kOn, value != 0))
		notifyChange (kChanged);
}

int32 UValue::getIntValue ()
{
	return (options & kOn) ? 1 : 0;
}

tresult UValue::setText (const char16* text)
{
	setIntValue (ConstString (text).compare (ConstString ("On"), kCaseSensitive) == 0 ? 1 : 0);
	return kResultOk;
}

int32 UValue::getKind ()
{
	return static_cast<int32> (options & kKindMask);
}

bool UValue::changeOptions (uint32 mask, bool state)
{
	uint32 old = options;
	options = state ? (options | mask) : (options & ~mask);
	return options != old;
}

//------------------------------------------------------------------------
// UFloatValue
//------------------------------------------------------------------------

UFloatValue::UFloatValue (float min, float max) : value (min), min (min), max (max)
{
	options = kEnabled | 2;
}

UFloatValue::UFloatValue (const UFloatValue& other)
: UValue (other), value (other.value), min (other.min), max (other.max)
{}

CmObject* UFloatValue::clone ()
{
	return new (std::nothrow) UFloatValue (*this);
}

void UFloatValue::setIntValue (int32 v)
{
	setFloatValue (static_cast<float> (v));
}

int32 UFloatValue::getIntValue ()
{
	return static_cast<int32> (value);
}

float UFloatValue::getFloatValue ()
{
	return value;
}

void UFloatValue::setFloatValue (float v)
{
	v = constrainFloat (v);
	if (v == value)
		return;
	value = v;
	notifyChange (kChanged);
}

float UFloatValue::constrainFloat (float v)
{
	if (v < min)
		v = min;
	if (v > max)
		v = max;
	return v;
}
