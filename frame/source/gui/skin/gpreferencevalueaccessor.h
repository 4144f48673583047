#pragma once
// GPreferenceValueAccessor: resolves the value names "pref:folder:...:name" of
// view descriptions to the live values of the editor framework's preferences.

#include "collect/cmarray.h"

class UValue;

// One per process (instance), GUI thread only. The path table is scratch
// space of one lookup.
class GPreferenceValueAccessor: public CmObject
{
public:
	DECLARE_CMCLASS (GPreferenceValueAccessor, CmObject)

	// Path parts plus the terminating null.
	static constexpr int32 kPathEntries = 20;

	// The preference manager's search: the live value of the value preference
	// at the path (translated parts, ended by a null), borrowed; or null.
	using PreferenceLookup = UValue* (*) (const char16* const* path);

	GPreferenceValueAccessor ();
	// Copies the path table.
	GPreferenceValueAccessor (const GPreferenceValueAccessor& other);
	~GPreferenceValueAccessor () override;

	CmObject* clone () override;

	// The value a "pref:" name designates, borrowed; null for any other name,
	// while no preference manager is set up, for a path of more parts than
	// the table holds, or when nothing is found.
	virtual UValue* getValue (const char8* name);

	// The accessor, made on the first request with create set; null once the
	// program is shutting down.
	static GPreferenceValueAccessor* instance (bool create);

	// Set by the preference manager while it exists; null: none.
	static void setPreferenceLookup (PreferenceLookup lookup);

	GPreferenceValueAccessor& operator= (const GPreferenceValueAccessor&) = delete;

protected:
	const char16* path[kPathEntries];
	CmArray parts;  // owning, the translated texts the table points to
};
