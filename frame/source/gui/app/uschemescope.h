#pragma once
// USchemeScope: makes a scheme the current-scheme override while a scope
// runs, as views built in it take it (from templates, for instance).

#include "gui/draw/uscheme.h"

// GUI thread only. Scopes nest: each puts back the override it found.
class USchemeScope
{
public:
	// The scheme is not retained; null installs no override for the scope.
	explicit USchemeScope (UScheme* scheme) : previous (UScheme::getCurrentOverride ())
	{
		UScheme::setCurrentOverride (scheme);
	}
	~USchemeScope () { UScheme::setCurrentOverride (previous); }

	USchemeScope (const USchemeScope&) = delete;
	USchemeScope& operator= (const USchemeScope&) = delete;

private:
	UScheme* previous;
};
