/*
 * Shifts the hue, saturation and luminance of a skin's colour groups and keeps the shifts in the
 * settings. At start-up the handler reads the groups from the skin description and makes a
 * transform for each, which takes its ranges and defaults from the description and its deltas from
 * the settings. getElementDeltas() turns a group's deltas into those of one element. A controller
 * puts three editable values in front of a transform: their changes arrive in update(), which
 * writes the delta and defers a notification. Edits stay in the transform until saveToSettings()
 * or resetAndSave() stores them.
 */
#include "gui/draw/ucolortransform.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fonetime.h"
#include "base/fupdatehandler.h"
#include "gui/app/uapp.h"
#include "gui/app/uvalue.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/upropertycollection.h"
#include "storage/fdefaultpool.h"
#include "storage/fdefaults.h"

#include <cstring>
#include <new>

constinit const FUID IColorTransform::iid (0xAF98CAB6, 0x6FAA47CE, 0x86F84A9D, 0x27988C42);
constinit const FUID IColorGroupHandler::iid (0x7D04B5FD, 0xE2C943FB, 0x9CE95C90, 0x38994D1C);

MetaClass UColorTransform::metaClass ("UColorTransform", nullptr, nullptr, &CmObject::metaClass);
MetaClass UColorGroupHandler::metaClass ("UColorGroupHandler", nullptr, nullptr, &CmObject::metaClass);

UColorGroupHandler* UColorGroupHandler::instance = nullptr;

namespace {

struct GroupName
{
	const char8* word;
	uint32 bit;
};

// makeName() and parseGroup() both walk this table. The words become part of the transform names,
// and so of the collection looked up in the description and of the settings keys: after renaming a
// word, stored deltas are no longer found.
const GroupName kGroupNames[] = {{"chassis", kGroupChassis}, {"display", kGroupDisplay}};

constexpr const char8* kSettingsGroup = "ColorGroupHandler";

bool startColorGroups ()
{
	return UColorGroupHandler::startup ();
}

bool endColorGroups ()
{
	return UColorGroupHandler::shutdown ();
}

// UIWizard::instance has to be set before this procedure runs, otherwise startup() leaves the
// handler without transforms.
OneTimeProcedure colorGroupStartup (true, &startColorGroups, "ColorGroupHandler", 50);
OneTimeProcedure colorGroupExit (false, &endColorGroups, "ColorGroupHandler", 50);

// The key of one delta: the transform's name and the suffix.
String settingsKey (const String& name, const char8* suffix)
{
	String key (name);
	key.append (suffix);
	return key;
}

} // namespace

//------------------------------------------------------------------------------
// UColorTransform

UColorTransform::UColorTransform (uint32 group, int32 deltaHue, int32 deltaSat, int32 deltaLum)
: group (group), deltaHue (deltaHue), deltaSat (deltaSat), deltaLum (deltaLum)
{
	makeName (group, name);
}

// The base is constructed afresh, so the copy does not take over the other's reference count.
UColorTransform::UColorTransform (const UColorTransform& other)
: CmObject (), name (other.name), group (other.group), deltaHue (other.deltaHue), deltaSat (other.deltaSat),
  deltaLum (other.deltaLum), rangeHue (other.rangeHue), rangeSat (other.rangeSat), rangeLum (other.rangeLum),
  defaultHue (other.defaultHue), defaultSat (other.defaultSat), defaultLum (other.defaultLum)
{
}

tresult UColorTransform::queryInterface (const uint8* iid, void** obj)
{
	// The interface is a second base, so its pointer differs from the object's own and needs the
	// cast. The added reference is the caller's to release.
	if (IColorTransform::iid == iid)
	{
		addRef ();
		*obj = static_cast<IColorTransform*> (this);
		return kResultOk;
	}
	return CmObject::queryInterface (iid, obj);
}

CmObject* UColorTransform::clone ()
{
	return new (std::nothrow) UColorTransform (*this);
}

// Walks the table, not the bits, so the words come in table order: kGroupChassis | kGroupDisplay
// gives "ColorTransformChassisDisplay". Follow bits add nothing to the name.
void UColorTransform::makeName (uint32 group, String& name)
{
	name.assign ("ColorTransform");
	for (const GroupName& entry : kGroupNames)
		if (group & entry.bit)
		{
			char8 word[16];
			// strncpy writes no terminator when the word fills the count, hence the explicit zero
			// after it.
			std::strncpy (word, entry.word, sizeof (word) - 1);
			word[sizeof (word) - 1] = 0;
			word[0] = char8 (word[0] - 'a' + 'A');
			name.append (word);
		}
}

// Splits the text at '|', blank or comma. "chassis|display" gives 0x10000 | 0x20000 = 0x30000; a
// null or empty text gives 0.
uint32 UColorTransform::parseGroup (const char8* text)
{
	uint32 bits = 0;
	for (const char8* start = text; start && *start;)
	{
		const char8* end = start;
		while (*end && *end != '|' && *end != ' ' && *end != ',')
			end++;
		const size_t length = size_t (end - start);
		// The length test makes this a match of whole words: "chass" is no "chassis", and the
		// empty word between two separators matches nothing.
		for (const GroupName& entry : kGroupNames)
			if (length == std::strlen (entry.word) && std::strncmp (start, entry.word, length) == 0)
				bits |= entry.bit;
		// Steps over one separator, but stays on the terminating zero so that the loop ends there.
		start = *end ? end + 1 : end;
	}
	return bits;
}

void UColorTransform::getElementDeltas (IColorTransform* transform, uint32 flags, int32& hue, int32& sat, int32& lum)
{
	hue = sat = lum = 0;
	if (!transform)
		return;
	const int32 h = transform->getDeltaHue (), s = transform->getDeltaSat (), l = transform->getDeltaLum ();
	// Group bits lie above the mask, so flags of 0x10000 alone take the deltas in full, while a
	// single follow bit is enough to leave the components not named at 0.
	if ((flags & kGroupFollowMask) == 0)
	{
		hue = h, sat = s, lum = l;
		return;
	}
	// In table order; a later bit replaces what an earlier one set.
	if (flags & kGroupHue)
		hue = h;
	if (flags & kGroupSat)
		sat = s;
	if (flags & kGroupLum)
		lum = l;
	// With flags 0x21 (hue, half saturation) and deltas (30, -25, 10) the result is (30, -12, 0):
	// -12.5 loses its fraction and luminance is not followed.
	if (flags & kGroupSat25)
		sat = int32 (s * 0.25);
	if (flags & kGroupLum25)
		lum = int32 (l * 0.25);
	if (flags & kGroupSat50)
		sat = int32 (s * 0.5);
	if (flags & kGroupLum50)
		lum = int32 (l * 0.5);
	if (flags & kGroupSat75)
		sat = int32 (s * 0.75);
	if (flags & kGroupLum75)
		lum = int32 (l * 0.75);
}

bool UColorTransform::loadParameters ()
{
	UIWizard* wizard = UIWizard::instance;
	if (!wizard)
		return false;
	UPropertyCollection* collection = wizard->getDescription ()->getPropertyCollection (name.text8 ());
	if (!collection)
		return false;
	// A property that is absent falls back to the number given here, not to what the transform
	// held before.
	rangeHue = collection->getPropertyInt ("rangeHue", 180);
	rangeSat = collection->getPropertyInt ("rangeSat", 100);
	rangeLum = collection->getPropertyInt ("rangeLum", 100);
	defaultHue = collection->getPropertyInt ("deltaHue", 0);
	defaultSat = collection->getPropertyInt ("deltaSat", 0);
	defaultLum = collection->getPropertyInt ("deltaLum", 0);
	return true;
}

void UColorTransform::initSettings (FDefaults* settings)
{
	if (!settings)
		return;
	settings->initInt (settingsKey (name, "(dH)").text8 (), deltaHue);
	settings->initInt (settingsKey (name, "(dS)").text8 (), deltaSat);
	settings->initInt (settingsKey (name, "(dL)").text8 (), deltaLum);
}

void UColorTransform::saveSettings (FDefaults* settings)
{
	if (!settings)
		return;
	settings->setInt (settingsKey (name, "(dH)").text8 (), deltaHue);
	settings->setInt (settingsKey (name, "(dS)").text8 (), deltaSat);
	settings->setInt (settingsKey (name, "(dL)").text8 (), deltaLum);
}

bool UColorTransform::restoreSettings (FDefaults* settings)
{
	// Read into locals first: when the second or third key is missing, the deltas must not be left
	// half replaced.
	int32 h = 0, s = 0, l = 0;
	if (!settings || !settings->getInt (settingsKey (name, "(dH)").text8 (), h)
	    || !settings->getInt (settingsKey (name, "(dS)").text8 (), s)
	    || !settings->getInt (settingsKey (name, "(dL)").text8 (), l))
		return false;
	deltaHue = h, deltaSat = s, deltaLum = l;
	return true;
}

bool UColorTransform::resetToDefaults ()
{
	// Asked for before any delta changes, so that false means the transform is as it was.
	FDefaults* settings = UColorGroupHandler::getSettings ();
	if (!settings)
		return false;
	deltaHue = defaultHue, deltaSat = defaultSat, deltaLum = defaultLum;
	initSettings (settings);
	return true;
}

//------------------------------------------------------------------------------
// UColorGroupHandler

UColorGroupHandler::UColorGroupHandler () : transforms (0, 10)
{
	transforms.ownership = 1;
	instance = this;
}

UColorGroupHandler::~UColorGroupHandler ()
{
	// A handler constructed later has taken the slot, and must keep it when this one goes.
	if (instance == this)
		instance = nullptr;
}

tresult UColorGroupHandler::queryInterface (const uint8* iid, void** obj)
{
	if (IColorGroupHandler::iid == iid)
	{
		addRef ();
		*obj = static_cast<IColorGroupHandler*> (this);
		return kResultOk;
	}
	return CmObject::queryInterface (iid, obj);
}

tresult UColorGroupHandler::reserved (void*)
{
	return kResultFalse;
}

tresult UColorGroupHandler::getCount (int32& count)
{
	count = transforms.getCount ();
	return count > 0 ? kResultOk : kResultFalse;
}

tresult UColorGroupHandler::getTransform (int32 index, IColorTransform*& transform)
{
	// On failure the caller's pointer is left as it was, so the result has to be checked before it
	// is used.
	CmObject* object = transforms.at (index);
	if (!object || !object->isKindOf (UColorTransform::classID ()))
		return kResultFalse;
	transform = static_cast<UColorTransform*> (object);
	return kResultOk;
}

void UColorGroupHandler::addTransform (UColorTransform* transform)
{
	if (!transform)
		return;
	// Comes first because resetToDefaults() below copies the defaults loaded here. Without a
	// settings group neither branch applies and the deltas stay as constructed.
	transform->loadParameters ();
	if (FDefaults* settings = getSettings (); settings && !transform->restoreSettings (settings))
		transform->resetToDefaults ();
	// The array owns what it accepts; if it takes nothing, the reference handed over would have no
	// owner and is given up here.
	if (!transforms.add (transform))
		transform->release ();
}

void UColorGroupHandler::createTransform (uint32 group)
{
	if (!instance)
		return;
	if (auto* transform = new (std::nothrow) UColorTransform (group, 0, 0, 0))
		instance->addTransform (transform);
}

UColorTransform* UColorGroupHandler::findTransform (uint32 flags)
{
	for (int32 i = 0; i < transforms.getCount (); i++)
	{
		auto* transform = static_cast<UColorTransform*> (transforms.at (i));
		// One common bit is enough: flags 0x10001 find the chassis transform through 0x10000. A
		// transform of group 0 is not found by any flags.
		if (transform->getGroup () & flags)
			return transform;
	}
	return nullptr;
}

FDefaults* UColorGroupHandler::getSettings ()
{
	// The pool of "Plumtree" is released at exit like every singleton.
	static FObject* ownPool = nullptr;
	static bool chosen = false;
	static bool useOwn = false;
	if (!chosen)
	{
		// Set before the attempt, so a pool that fails to load is not tried again and the choice
		// holds for the rest of the process.
		chosen = true;
		if (auto* pool = new (std::nothrow) FStandaloneDefaultPool)
		{
			if (pool->load (u"Plumtree", "Defaults"))
			{
				ownPool = pool;
				// Registers the address of the static pointer, which is why the pool is kept in a
				// static and not in a local.
				FObject::addSingleton (&ownPool);
				useOwn = true;
			}
			else
				pool->release ();
		}
	}
	FDefaultPool* pool = useOwn ? static_cast<FStandaloneDefaultPool*> (ownPool) : FDefaultPool::instance ();
	if (!pool)
		return nullptr;
	const int32 version = gApplication ? gApplication->getDefaultsVersion () : 1;
	return pool->getDefaults (kSettingsGroup, version, true);
}

// The result is true on every path: a handler that cannot be made, or a skin without colour
// groups, does not count as a failed start.
bool UColorGroupHandler::startup ()
{
	// The handler makes itself the process-wide one; the exit releases it.
	if (!new (std::nothrow) UColorGroupHandler)
		return true;
	UIWizard* wizard = UIWizard::instance;
	if (!wizard)
		return true;
	UPropertyCollection* groups = wizard->getDescription ()->getPropertyCollection ("ColorTransforms");
	// Only the property names count here: each is parsed as a group text, so one property named
	// "chassis|display" makes a single transform for both groups.
	for (int32 i = 0; groups && i < groups->countProperties (nullptr); i++)
		createTransform (UColorTransform::parseGroup (groups->getPropertyName (i)));
	return true;
}

bool UColorGroupHandler::shutdown ()
{
	// Gives up the reference from startup(). The destructor clears the slot, so the pointer is not
	// reset here.
	if (instance)
		instance->release ();
	return true;
}

//------------------------------------------------------------------------------
// UColorTransformController

namespace {

const char8* const kValueNames[3] = {"deltaH", "deltaS", "deltaL"};
const char8* const kAttributeNames[3] = {"dH", "dS", "dL"};

} // namespace

UColorTransformController::UColorTransformController (IColorTransform* newTransform) : transform (newTransform)
{
	if (transform)
		transform->addRef ();
	for (UIntDefValue*& value : values)
		value = new UIntDefValue (0, 0, 0);
	// Bound before the controller becomes a dependent, so filling the values does not come back
	// through update() as if the user had edited them.
	bind ();
	for (UIntDefValue* value : values)
		value->addDependent (this);
}

UColorTransformController::~UColorTransformController ()
{
	// The handler holds no reference: a deferred change must not outlive us.
	if (UpdateHandler* handler = UpdateHandler::instance (false))
		handler->cancelUpdates (static_cast<FObject*> (this));
	for (UIntDefValue* value : values)
	{
		// Detached before the release, since a value may live on through references held elsewhere
		// and must not report to a destroyed controller.
		value->removeDependent (this);
		value->release ();
	}
	if (transform)
		transform->release ();
}

tresult UColorTransformController::queryInterface (const uint8* iid, void** obj)
{
	if (IController::iid == iid)
	{
		addRef ();
		*obj = static_cast<IController*> (this);
		return kResultOk;
	}
	return CmObject::queryInterface (iid, obj);
}

CmObject* UColorTransformController::getObject (const char8* name)
{
	return getValue (name);
}

UValue* UColorTransformController::getValue (const char8* name)
{
	for (int32 i = 0; name && i < 3; i++)
		if (std::strcmp (name, kValueNames[i]) == 0)
			return values[i];
	return nullptr;
}

// Copies the transform's numbers into the values and makes them the remembered state. Without a
// transform the values show 0 and are disabled.
void UColorTransformController::bind ()
{
	if (!transform)
	{
		for (UIntDefValue* value : values)
		{
			value->setIntValue (0);
			value->setEnabled (false);
		}
		return;
	}
	// All numbers are fetched before the loop: once the controller is a dependent, a value being
	// set can lead to update(), which writes to the transform.
	const int32 ranges[3] = {transform->getRangeHue (), transform->getRangeSat (), transform->getRangeLum ()};
	const int32 defaults[3] = {transform->getDefaultHue (), transform->getDefaultSat (), transform->getDefaultLum ()};
	const int32 deltas[3] = {transform->getDeltaHue (), transform->getDeltaSat (), transform->getDeltaLum ()};
	for (int32 i = 0; i < 3; i++)
	{
		// The range spreads around the default: default 20 with range 100 allows -80 to 120.
		values[i]->setMinValue (defaults[i] - ranges[i]);
		values[i]->setMaxValue (defaults[i] + ranges[i]);
		values[i]->setDefaultFloat (float (defaults[i]));
		values[i]->setIntValue (deltas[i]);
	}
	remember ();
	for (UIntDefValue* value : values)
		value->setEnabled (true);
}

void UColorTransformController::setTransform (IColorTransform* newTransform)
{
	// The new reference is taken before the old one is given up, so passing the transform already
	// held does not destroy it.
	if (newTransform)
		newTransform->addRef ();
	if (transform)
		transform->release ();
	// Must precede bind(): changes reported while binding are written to whatever transform is set
	// here.
	transform = newTransform;
	bind ();
}

void UColorTransformController::update (FUnknown* changedObject, int32 message)
{
	CmObject* changed = castToCmObject (changedObject);
	// With no transform bound, value changes go to the base class, as do other messages.
	if (message != UValue::kChanged || !changed || !transform)
		return CmObject::update (changedObject, message);
	for (int32 i = 0; i < 3; i++)
		if (changed == static_cast<CmObject*> (values[i]))
		{
			const int32 number = values[i]->getIntValue ();
			if (i == 0)
				transform->setDeltaHue (number);
			else if (i == 1)
				transform->setDeltaSat (number);
			else
				transform->setDeltaLum (number);
			deferChange (UValue::kChanged);
			return;
		}
}

void UColorTransformController::applyDeltas (int32 hue, int32 sat, int32 lum)
{
	// Remembered and set before the notification, so dependents that ask find the new deltas and
	// isModified() answers false.
	remembered[0] = hue, remembered[1] = sat, remembered[2] = lum;
	if (transform)
	{
		transform->setDeltaHue (hue);
		transform->setDeltaSat (sat);
		transform->setDeltaLum (lum);
	}
	notifyChange (UValue::kChanged);
}

bool UColorTransformController::storeAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	for (int32 i = 0; i < 3; i++)
		attributes->setInt64 (kAttributeNames[i], values[i]->getIntValue ());
	return true;
}

bool UColorTransformController::restoreAttributes (FAttributes* attributes)
{
	// The numbers are uninitialised until read; returning at the first missing one keeps them from
	// being applied.
	int32 numbers[3];
	for (int32 i = 0; i < 3; i++)
		if (!attributes || !attributes->getInt32 (kAttributeNames[i], numbers[i]))
			return false;
	applyDeltas (numbers[0], numbers[1], numbers[2]);
	return true;
}

bool UColorTransformController::isModified ()
{
	return transform
	       && (transform->getDeltaHue () != remembered[0] || transform->getDeltaSat () != remembered[1]
	           || transform->getDeltaLum () != remembered[2]);
}

void UColorTransformController::remember ()
{
	for (int32 i = 0; i < 3; i++)
		remembered[i] = values[i]->getIntValue ();
}

void UColorTransformController::revert ()
{
	// Goes through the values, not the transform: their change reaches update(), which writes the
	// old delta back and tells the dependents.
	for (int32 i = 0; i < 3; i++)
		values[i]->setIntValue (remembered[i]);
}

void UColorTransformController::revertIfModified ()
{
	// After suspend() edits survive this call until commit() lifts the suspension.
	if (isModified () && !suspended)
		revert ();
}

void UColorTransformController::commit ()
{
	deferChange (UValue::kChanged);
	// Makes the current numbers the new baseline, so a later revert() returns to them.
	remember ();
	suspended = false;
}

void UColorTransformController::saveToSettings ()
{
	// The cast assumes that a CmObject behind the interface is a UColorTransform; do not bind
	// another kind of CmObject here.
	if (auto* own = static_cast<UColorTransform*> (castToCmObject (transform)))
		own->saveSettings (UColorGroupHandler::getSettings ());
}

bool UColorTransformController::restoreFromSettings ()
{
	auto* own = static_cast<UColorTransform*> (castToCmObject (transform));
	return own && own->restoreSettings (UColorGroupHandler::getSettings ());
}

void UColorTransformController::resetAndSave ()
{
	for (UIntDefValue* value : values)
		value->setIntValue (0);
	// Saves the transform's deltas, not the values, so the zeros have to pass through update()
	// first.
	saveToSettings ();
}

void UColorTransformController::resetAndRebind ()
{
	if (auto* own = static_cast<UColorTransform*> (castToCmObject (transform)))
		own->resetToDefaults ();
	// The reset changed the transform behind the values' back; binding again brings them, and the
	// remembered numbers, into line.
	bind ();
	notifyChange (UValue::kChanged);
}
