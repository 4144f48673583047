#pragma once
// UAlertController: the one way the system shows a message box. A modal
// standard dialog built from the view template "AlertBox" (the skin's, else
// the built-in one) with the kind's icon, the message, up to three buttons
// and an optional do-not-ask-again check box. IAlertService offers the same
// to components through the class factory.

#include "gui/app/fcontroller.h"

class String;
class UFont;
class UIDescriptionElement;
class UIWizard;
class UValue;
class UView;

// Obtained from the class factory by its class ID (which is also its
// interface ID); the object is static and never freed.
class IAlertService: public FUnknown
{
public:
	// An alert of kind warning without check box.
	virtual int32 showWarning (const char16* message, const char16* button1, const char16* button2,
	                           const char16* button3) = 0;
	// An alert of kind question.
	virtual int32 showQuestion (const char16* message, const char16* button1, const char16* button2,
	                            const char16* button3, bool* notAgain) = 0;

	static const FUID iid;
};

// Lives on the stack of showAlert for one alert; GUI thread only.
class UAlertController: public UValueContainer
{
public:
	DECLARE_CMCLASS (UAlertController, UValueContainer)

	enum AlertKind : int32
	{
		kWarning = 0,
		kQuestion = 1,
		kInformation = 2
	};
	enum Tags : int32
	{
		kMessageTag = 100,
		kButton1Tag = 101,
		kButton2Tag = 102,
		kButton3Tag = 103,
		kNotAgainTag = 104
	};

	// The texts are the caller's and must outlive the controller; a null
	// first title shows "OK", null or empty further titles mean no such
	// button, a null flag no check box. The controller takes over the
	// caller's reference to the message view.
	UAlertController (const char16* message, UView* messageView, int32 kind, const char16* button1,
	                  const char16* button2, const char16* button3, bool* notAgain);
	~UAlertController () override;

	// Shows the alert modally: 1, 2 or 3 for the button pressed, 0 when the
	// box was closed otherwise (Escape, the close box). The flag, when
	// given, follows the check box while the user toggles it and is left
	// alone when the box is never touched.
	static int32 showAlert (const char16* message, int32 kind, const char16* button1, const char16* button2,
	                        const char16* button3, bool* notAgain);
	// The same with the caller's view in the message area (reference taken over).
	static int32 showAlertWithView (UView* messageView, int32 kind, const char16* button1, const char16* button2,
	                                const char16* button3, bool* notAgain);
	static int32 run (UAlertController* controller);

	// The values, and "message" made on the first request while a text is set.
	UValue* getValueByName (const char8* name);
	// The template's conditions.
	bool queryOption (const char8* name);
	// "message" and "icon"; null for any other name.
	UView* createView (const char8* name, UIDescriptionElement* element);
	// Each view the builder made: buttons take their titles, the check box
	// the kind's text when it has none.
	UView* processView (UView* view, UIViewElement* element) override;
	// A button ends the alert with its number; the check box sets the flag.
	void valueChanged (CmObject* changed);

	int32 getResult () const { return result; }
	// The caller's text; null with a message view.
	const char16* getMessage () const { return message; }
	int32 getKind () const { return kind; }

	// The create function of the service's class record: the static service,
	// or null while a nested platform operation runs.
	static FUnknown* getAlertService ();
	// The built-in "AlertBox" template.
	static const char8* getBuiltInTemplate ();
	// The message's wrap width: with the icon and the margins an alert fits
	// a screen 1280 pixels wide.
	static constexpr int32 kMessageWidth = 800;
	// The text with a line break put into every word that is wider than
	// the width in the font: a path after the separators (\ and /) of
	// each line's last fitting part, any other word between characters.
	// Only the words that did not fit change.
	static String breakLongWords (const char16* text, const UFont& font, int32 width);

	// The builder's questions, answered by the operations above.
	UValue* getValue (const char8* name) override { return getValueByName (name); }
	CmObject* getObject (const char8* name) override;
	bool testCondition (const char8* name) override { return queryOption (name); }
	using FController::createView;
	UView* createView (UIViewElement* element, UIDescription* description) override;
	void objectChanged (CmObject* object, int32 message) override;

private:
	int32 kind;
	const char16* message;
	UView* messageView;
	const char16* button1;
	const char16* button2;
	const char16* button3;
	bool* notAgain;
	int32 result = 0;

	// The skin's builder when its description has "AlertBox", else the
	// private one with the built-in template.
	static UIWizard* chooseBuilder ();
	// What the values report to: this controller.
	FUnknown* owner () { return static_cast<CmObject*> (this); }
};
