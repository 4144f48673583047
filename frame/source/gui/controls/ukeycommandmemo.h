#pragma once
// UKeyCommandMemo: a one-line control that reminds the user of a command and
// its keys: the command's category and name on the left, the keys bound to
// it (or "Not Assigned") on the right. A click opens the key-command editor
// on that command.

#include "base/fstring.h"
#include "gui/app/ucontrol.h"

class GCommand;

// Reference counted like every view; holds a reference on its command.
// GUI thread only.
class UKeyCommandMemo: public UControl
{
public:
	DECLARE_CMCLASS (UKeyCommandMemo, UControl)

	// The view builder's: the command is found when attached, by the view
	// attributes "commandCategory" and "commandName".
	UKeyCommandMemo (const URect& frame, const char8* name);
	// The command of the global command manager, when it has one.
	UKeyCommandMemo (const URect& frame, const char8* name, const char8* category, const char8* commandName);
	UKeyCommandMemo (const URect& frame, const char8* name, GCommand* command);
	UKeyCommandMemo ();
	UKeyCommandMemo (const UKeyCommandMemo& other);
	~UKeyCommandMemo () override;

	CmObject* clone () override;
	// "Wheel" is not taken.
	int32 handleMessage (FMessage* message) override;
	bool draw (const URect& rect) override;
	// Opens the key-command editor; always handled.
	bool mouseDown (const UPoint& where) override;
	// Fits the width to the text and the key text.
	void sizeToSubviews (int32 marginX, int32 marginY) override;
	bool attachedToWindow (UView* parent) override;

	// Borrowed; null until found.
	GCommand* getCommand () const { return command; }
	const String& getText () const { return text; }
	// The keys bound to the command as the command manager writes them; false
	// (and the translated "Not Assigned") when none.
	bool getKeyText (String& keys) const;

private:
	void setCommand (GCommand* newCommand);

	GCommand* command = nullptr;
	String text;
};
