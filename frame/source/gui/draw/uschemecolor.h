#pragma once
// USchemeColor: a colour with a name that takes its value from the skin.

#include "base/fstring.h"
#include "gui/draw/ucolor.h"
#include "gui/skin/uiwizard.h"

class UScheme;

// A value like any colour (it answers UColor's class names). It resolves its
// name when made and again whenever the view builder's description changes:
// the description's "color" element of the name, else the name read as a
// colour text, else the default. Controls keep such colours as process-wide
// objects made on first use. GUI thread only.
class USchemeColor: public UColor, public UIWizardClient
{
public:
	USchemeColor (const char8* colorName, int32 predefined);
	USchemeColor (const char8* colorName, const UColor& defaultColor);
	// A client of its own, with the other's name and default.
	USchemeColor (const USchemeColor& other);
	~USchemeColor () override;

	USchemeColor& operator= (const USchemeColor&) = delete;

	CmObject* clone () override;

	// UIWizardClient
	void descriptionChanged () override { resolve (); }

	void resolve ();
	const FString& getColorName () const { return colorName; }
	uint32 getDefaultARGB () const { return defaultARGB; }

	// A standard colour of the name, else a further named colour of the
	// scheme; out unchanged and false when neither exists or scheme is null.
	static bool lookup (UScheme* scheme, const char8* name, UColor& out);

private:
	FString colorName;
	uint32 defaultARGB;
};
