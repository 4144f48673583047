/*
 * Turns a value name such as "pref:folder:name" into a live value. getValue splits the name at the
 * colons, translates each part and hands a null-ended table of text pointers to the lookup
 * function registered through setPreferenceLookup; until one is registered, nothing is found. The
 * table points into strings held by the array of parts, so each lookup that gets past the checks
 * replaces both together, and the pointers last until the next such lookup.
 */
#include "gui/skin/gpreferencevalueaccessor.h"

#include "base/fclassregistry.h"
#include "base/fsingleton.h"
#include "collect/cmstring.h"
#include "gui/utranslator.h"

#include <cstring>
#include <new>

MetaClass GPreferenceValueAccessor::metaClass ("GPreferenceValueAccessor",
                                               &createFObject<GPreferenceValueAccessor>, nullptr,
                                               &CmObject::metaClass);

namespace {

GPreferenceValueAccessor::PreferenceLookup preferenceLookup = nullptr;

constexpr const char8* kPrefix = "pref:";

} // namespace

GPreferenceValueAccessor::GPreferenceValueAccessor () : parts (0, 10)
{
	parts.ownership = 1;
	for (const char16*& entry : path)
		entry = nullptr;
}

GPreferenceValueAccessor::GPreferenceValueAccessor (const GPreferenceValueAccessor& other)
: CmObject (), parts (0, 10)
{
	parts.ownership = 1;
	for (int32 i = 0; i < kPathEntries; i++)
		path[i] = other.path[i];
}

GPreferenceValueAccessor::~GPreferenceValueAccessor () = default;

CmObject* GPreferenceValueAccessor::clone ()
{
	return new (std::nothrow) GPreferenceValueAccessor (*this);
}

UValue* GPreferenceValueAccessor::getValue (const char8* name)
{
	if (!preferenceLookup || !name || std::strncmp (name, kPrefix, std::strlen (kPrefix)) != 0)
		return nullptr;

	String wide (name);
	wide.makeWide (65001);
	CmArray pieces (0, 10);
	CmString::splitString16 (wide.text16 (), &pieces, u':', true, false);
	// The first piece is "pref" itself; the table holds the rest and a null.
	int32 count = pieces.getCount () - 1;
	// With kPathEntries at 20, at most 19 parts fit, because the slot after the last one takes the
	// null. "pref:a:b" gives a count of 2 and puts the null in path[2].
	if (count < 0 || count >= kPathEntries)
		return nullptr;

	parts.removeAll ();
	for (int32 i = 0; i < count; i++)
	{
		auto* piece = static_cast<CmString*> (pieces.at (i + 1));
		auto* translated = new CmString (FTranslationTable::lookup (piece->text16 ()));
		parts.add (translated);
		path[i] = translated->text16 ();
	}
	path[count] = nullptr;
	return preferenceLookup (path);
}

GPreferenceValueAccessor* GPreferenceValueAccessor::instance (bool create)
{
	static FObject* theInstance = nullptr;
	return getSingletonInstance<GPreferenceValueAccessor> (theInstance, create);
}

void GPreferenceValueAccessor::setPreferenceLookup (PreferenceLookup lookup)
{
	preferenceLookup = lookup;
}
