#pragma once
// UCommonDialog: the small modal dialog of the everyday questions (a number,
// a text, a password, a text with choices, a user name and password). A skin
// styles it with the template "CommonDialog", bound to the dialog's values
// "title", "type", "prompt" and "userinput"; without one the ask operations
// lay their controls out from the scheme's metrics.

#include "base/fstring.h"
#include "gui/app/icontroller.h"
#include "gui/dialogs/umodaldialog.h"

class UMenu;
class UTextEdit;
class UValue;
class UValueContainer;

// Reference counted like every window; an ask operation makes one, runs it
// modally, reads the answer and releases it. GUI thread only.
class UCommonDialog: public UModalDialog
{
public:
	DECLARE_FCLASS (UCommonDialog, UModalDialog)

	// The question kinds of "type" that the ask operations set.
	enum Type : int32
	{
		kPlainQuestion = 0,  // number, float, choices, login
		kTextQuestion = 2,
		kPasswordQuestion = 4
	};
	// Tags of the dialog's values.
	enum ValueTag : int32
	{
		kTitleTag = 2000,
		kTypeTag = 2001,
		kPromptTag = 2002,
		kUserInputTag = 2003
	};

	// Builds the view of the "CommonDialog" template when the view builder
	// has one; otherwise the dialog stays empty.
	UCommonDialog (const URect& rect, const char16* title, uint32 style, int32 type, const char16* prompt);
	UCommonDialog (const UCommonDialog& other);
	~UCommonDialog () override;
	UCommonDialog& operator= (const UCommonDialog&) = delete;

	tresult queryInterface (const uint8* iid, void** obj) override;
	CmObject* clone () override;
	// Tag 1 confirms and closes, tag -1 closes.
	void objectChanged (CmObject* object, int32 message) override;
	// A template's title view that its text outgrows widens the dialog on
	// both sides before the first showing.
	bool show () override;

	// With the template "CommonDialog": its window style plus 0x80000000;
	// otherwise the style plus 0x800820F0.
	static uint32 getDialogStyle (uint32 style);

	// Remembers the views named "title" and "userinput"; answers the view.
	UView* viewCreated (UView* view, UIViewElement* element);
	// Points "userinput" at the value (not retained beyond the proxy's
	// reference) and focuses the user-input view.
	void setUserInput (UValue* value);

	bool isConfirmed () const { return confirmed; }
	UValueContainer* getValues () const { return values; }
	UView* getUserInputView () const { return userInputView; }
	UView* getTitleView () const { return titleView; }
	IController* getControllerInterface () { return &controllerInterface; }

	// The value when confirmed, else 0 (or 0.0).
	static int32 askNumber (const char16* title, const char16* label, int32 initial, int32 minimum, int32 maximum);
	static float askFloat (const char16* title, const char16* label, float initial, float minimum, float maximum);
	// password non-zero asks with a hidden edit. True when confirmed; then
	// result holds the text, else it is left unchanged.
	static bool askText (const char16* title, const char16* prompt, const char16* initialText, String& result,
	                     int32 password);
	static bool askPassword (const char16* title, const char16* prompt, const char16* initialText, String& result);
	// The choices are offered in a combo box; the menu stays the caller's.
	static bool askTextWithChoices (const char16* title, const char16* prompt, const char16* initialText,
	                                String& result, UMenu* choices);
	// The message (may be null) above the name and password fields; both
	// results are written only when confirmed.
	static bool askLogin (const char16* title, const char16* message, const char16* initialName,
	                      const char16* initialPassword, String& name, String& password);

private:
	// The interface the view builder talks to; lives inside the dialog.
	class ControllerInterface: public IController
	{
	public:
		explicit ControllerInterface (UCommonDialog& dialog) : dialog (dialog) {}
		tresult queryInterface (const uint8* iid, void** obj) override { return dialog.queryInterface (iid, obj); }
		uint32 addRef () override { return dialog.addRef (); }
		uint32 release () override { return dialog.release (); }
		int32 notify (FMessage* message) override;
		UValue* getValue (const char8* name) override;
		UView* verifyView (UView* view, UIViewElement* element) override { return dialog.viewCreated (view, element); }

	private:
		UCommonDialog& dialog;
	};

	void buildFromTemplate ();
	void widenForTitle ();

	// The edits whose texts are the answer; read as OK confirms, while their
	// native edits still hold what was typed.
	void setAnswerEdits (UTextEdit* first, UTextEdit* second);

	ControllerInterface controllerInterface {*this};
	UTextEdit* answerEdits[2] = {nullptr, nullptr};  // not owned
	String answers[2];
	bool confirmed = false;
	UValueContainer* values = nullptr;  // one reference
	UView* userInputView = nullptr;     // not owned
	UView* titleView = nullptr;         // not owned
	bool widened = false;
};
