#pragma once
// UCommonDialog: small modal dialogs for everyday questions: the login
// question, shown as a plain native dialog.
// Least version: the login dialog built from views (UStandardDialog).

#include "base/ftypes.h"

class String;

class UCommonDialog
{
public:
	// Asks for a user name and password (the password hidden), with the
	// message above the fields when one is given. Runs modally on the GUI
	// thread. True when the user confirmed; then both results hold the
	// entered texts, else they are left unchanged.
	static bool askLogin (const char16* title, const char16* message, const char16* initialName,
	                      const char16* initialPassword, String& name, String& password);

	// Asks for one line of text in a modal dialog of 350 by 100 with the
	// default text filled in. True when the user confirmed; then result
	// holds the text, else it is left unchanged. The password flag is not
	// used yet.
	static bool askText (const char16* title, const char16* prompt, const char16* initialText, String& result,
	                     int32 password);

	// The window class and control IDs of the login dialog.
	static constexpr const char16* kLoginClassName = u"ZelmorithLoginDialog";
	enum LoginControl
	{
		kLoginName = 101,
		kLoginPassword = 102
	};
};
