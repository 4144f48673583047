#pragma once
// UAlertController: the modal alert box.

#include "base/ftypes.h"

class UAlertController
{
public:
	// Shows the message modally and answers the chosen button, 1 for the first.
	// A null first title gives "OK". For now the box offers one button, or two
	// when a second title is given; the further arguments are kept for the
	// box with custom titles.
	static int32 showAlert (const char16* message, int32 kind, const char16* firstTitle,
	                        const char16* secondTitle, const char16* thirdTitle, const char16* dontAskText);
};
