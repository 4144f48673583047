#pragma once
// The user-interface language as the platform sees it: the process-wide
// language record with the language the program chose, the system's and the
// user's Windows languages as indexes of the language table, and the user's
// measurement system.

#include "base/ftypes.h"

// A plain record, zeroed when made. The process has one (instance), used on
// the GUI thread without a lock; tests may make records of their own.
class LanguageSettings
{
public:
	LanguageSettings ();

	// The process-wide record, made on first use.
	static LanguageSettings* instance ();

	// The language-table index of the system's default language, or 0 when the
	// table does not have it; asked of Windows once and kept.
	int32 getSystemLanguageIndex ();
	// The chosen index once one is chosen; until then the index of the user's
	// Windows interface language (0 when the table does not have it), asked anew
	// on every call.
	int32 getUILanguageIndex () const;
	// Chooses the user-interface language by its index; from then on it is the
	// answer of getUILanguageIndex.
	void setUILanguageIndex (int32 index);

private:
	int32 systemLanguageIndex;
	int32 chosenLanguageIndex;
	bool systemLanguageKnown;
	bool languageChosen;
};

// 1 when the user's locale is metric, 0 when it measures in U.S. units, -1
// when Windows says neither.
int32 getMeasurementSystem ();
