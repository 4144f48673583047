/*
 * Keeps values in step with a source value, switches groups of values on and off reversibly, and
 * reads a number out of a name. The linker registers itself as a dependent of its source; changes
 * arrive in objectChanged and go through propagate to the targets, as does a newly set source or
 * added target. The enable group pairs each list position with a bit: setEnabled records what it
 * changed, and restore reads that record back. The parsing functions share no state with either
 * class.
 */
#include "gui/app/uvaluelinker.h"

#include "base/fclassregistry.h"
#include "gui/app/fcontroller.h"
#include "gui/app/uvalue.h"

#include <cstring>
#include <new>

MetaClass UValueLinker::metaClass ("UValueLinker", &createFObject<UValueLinker>, nullptr, &CmObject::metaClass);

//------------------------------------------------------------------------
// UValueLinker
//------------------------------------------------------------------------

UValueLinker::UValueLinker () : source (nullptr)
{
	targets.ownership = 0;
}

UValueLinker::~UValueLinker ()
{
	// Unregisters, so that the source is not left with a dependent that no longer exists.
	setSource (nullptr);
}

CmObject* UValueLinker::clone ()
{
	UValueLinker* copy = new (std::nothrow) UValueLinker;
	if (!copy)
		return nullptr;
	// Targets go in first, so that the propagation inside setSource reaches them.
	copy->targets.addElementsOf (targets);
	copy->setSource (source);
	return copy;
}

void UValueLinker::setSource (UValue* newSource)
{
	if (source)
		source->removeDependent (this);
	source = newSource;
	if (source)
	{
		source->addDependent (this);
		propagate ();
	}
}

void UValueLinker::addTarget (UValue* value)
{
	if (!value || targets.containsIdentical (value))
		return;
	targets.append (value);
	propagate ();
}

void UValueLinker::removeTarget (UValue* value)
{
	if (value)
		targets.removeIdentical (value);
}

void UValueLinker::propagate ()
{
	if (!source)
		return;
	float position = static_cast<IValue*> (source)->getNormalized ();
	for (int32 i = 0; i < targets.getCount (); i++)
		if (auto* target = static_cast<UValue*> (targets.at (i)))
			static_cast<IValue*> (target)->setNormalizedEx (position, true);
}

void UValueLinker::objectChanged (CmObject* changed, int32 message)
{
	// The kind check has to come before the cast, since the sender may be any CmObject.
	if (!changed || !source || !changed->isKindOf ("UValue") || static_cast<UValue*> (changed) != source)
		return;
	if (message == UValue::kDestroyed)
		setSource (nullptr);
	else
		propagate ();
}

//------------------------------------------------------------------------
// UValueEnableGroup
//------------------------------------------------------------------------

UValueEnableGroup::UValueEnableGroup () : enabledState (true)
{
	values.ownership = 0;
}

void UValueEnableGroup::addValue (UValue* value)
{
	if (!value || !values.append (value))
		return;
	// One bit for each list position, as setEnabled and restore use the same index for both.
	changed.setBitCount (static_cast<uint32> (values.getCount ()));
}

void UValueEnableGroup::addValues (UValueContainer& container)
{
	for (int32 i = 0; i < container.countValues (); i++)
		addValue (container.getValueAt (i));
}

void UValueEnableGroup::setEnabled (bool on)
{
	// Starting afresh means that only the latest call can be undone; values it finds already in
	// the wanted state are not recorded.
	changed.clearAll ();
	for (int32 i = 0; i < values.getCount (); i++)
	{
		IValue* value = static_cast<UValue*> (values.at (i));
		if (value->isEnabled () != on)
		{
			value->setEnabled (on);
			changed.setBit (static_cast<uint32> (i));
		}
	}
	enabledState = on;
}

void UValueEnableGroup::restore ()
{
	// A set bit means that the value was in the opposite state before, so after setEnabled (false)
	// the recorded values are switched on again.
	for (int32 i = 0; i < values.getCount (); i++)
		if (changed.getBit (static_cast<uint32> (i)))
			static_cast<IValue*> (static_cast<UValue*> (values.at (i)))->setEnabled (!enabledState);
	changed.clearAll ();
}

//------------------------------------------------------------------------
// Prefixed numbers
//------------------------------------------------------------------------

namespace {

bool isSpace (char8 c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A signed decimal with leading white space at text; false when no digit
// follows. The 64-bit reading wraps rather than overflowing.
bool readNumber (const char8* text, int64& out)
{
	while (isSpace (*text))
		text++;
	bool negative = false;
	if (*text == '+' || *text == '-')
		negative = *text++ == '-';
	if (*text < '0' || *text > '9')
		return false;
	uint64 number = 0;
	for (; *text >= '0' && *text <= '9'; text++)
		number = number * 10 + static_cast<uint64> (*text - '0');
	out = static_cast<int64> (negative ? 0 - number : number);
	return true;
}

} // namespace

bool parsePrefixedNumber (const char8* text, const char8* prefix, int32& out)
{
	out = -1;
	if (!text || !prefix)
		return false;
	size_t length = std::strlen (prefix);
	if (std::strncmp (text, prefix, length) != 0)
		return false;
	// Retrying at each character skips what cannot be read: behind "Value", "--5" fails at the
	// first minus and gives -5 at the second.
	for (const char8* at = text + length; *at; at++)
	{
		int64 number = 0;
		if (readNumber (at, number))
		{
			// Keeps the low 32 bits, so 4294967297 comes out as 1.
			out = static_cast<int32> (static_cast<uint32> (static_cast<uint64> (number)));
			return true;
		}
	}
	return false;
}

int32 getPrefixedNumber (const char8* text, const char8* prefix)
{
	int32 number = -1;
	parsePrefixedNumber (text, prefix, number);
	return number;
}
