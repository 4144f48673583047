#pragma once
// USchemeColor: a colour that follows a named colour of the scheme in use.

#include "base/fstring.h"
#include "gui/draw/ucolor.h"

class UScheme;

// A value like any colour; it takes the scheme's colour of its name when made
// and again on refresh, and keeps its fallback when the scheme has none.
class USchemeColor: public UColor
{
public:
	DECLARE_CMCLASS (USchemeColor, UColor)

	USchemeColor (const char8* colorName, const UColor& fallback);
	USchemeColor (const USchemeColor& other);
	~USchemeColor () override;

	CmObject* clone () override;

	// The colour of the name in the scheme in use, else the fallback.
	void refresh ();
	const FString& getColorName () const { return colorName; }

	// A standard colour of the name, else a further named colour of the
	// scheme; out unchanged and false when neither exists or scheme is null.
	static bool lookup (UScheme* scheme, const char8* name, UColor& out);

private:
	FString colorName;
	UColor fallback;
};
