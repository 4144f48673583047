#pragma once
// UTextFindConroller (spelled so), the find dialog of a text editor buffer
// with its search history and options, and UControlValueFilter, which finds
// the control bound to a value.

#include "base/fstring.h"
#include "gui/app/fcontroller.h"
#include "gui/app/uctrler.h"
#include "gui/app/uview.h"

class CmLinkedList;
class UControl;
class UStringListValue;
class UTextEditorBuffer;
class UWindow;

// Accepts a control bound to the value: visible unless anyVisibility, and
// focusable when mustBeFocusable. The value is not held.
class UControlValueFilter: public ViewFilter
{
public:
	UControlValueFilter (UValue* value, bool mustBeFocusable, bool anyVisibility)
	: value (value), mustBeFocusable (mustBeFocusable), anyVisibility (anyVisibility)
	{}
	bool acceptView (UView* view) override;

	UValue* value;
	bool mustBeFocusable;
	bool anyVisibility;
};

// Searches the editor view that shows its buffer. The history ("FindHistory",
// a list of texts, newest first) and the options "Match Case" and "Match
// Whole Word" live in a settings group, written back only by "Close". The
// controller handles keys while it exists (Esc closes its dialog). Holds a
// reference on the buffer. A copy's values report to the controller it was
// copied from, which the copy holds. GUI thread only.
class UTextFindConroller: public FController, public IKeyHandler
{
public:
	DECLARE_CMCLASS (UTextFindConroller, FController)

	enum Tags : int32
	{
		kFindText = 0,
		kMatchCase = 1,
		kMatchWholeWord = 2,
		kFindNext = 3,
		kClose = 4,
		kHistory = 5
	};
	// At most this many earlier searches are offered.
	static constexpr int32 kMaxHistory = 31;

	// A null buffer is accepted; the controller then never searches.
	UTextFindConroller (UTextEditorBuffer* buffer, const char8* settingsName);
	UTextFindConroller (const UTextFindConroller& other);
	~UTextFindConroller () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return CmObject::addRef (); }
	uint32 release () override { return CmObject::release (); }
	CmObject* clone () override;

	// The dialog's values by their tags.
	void objectChanged (CmObject* object, int32 message) override;
	// "ModelCompare", "requestFocus" and "Before Open".
	int32 handleMessage (FMessage* message) override;
	UValue* getValue (const char8* name) override;

	// IKeyHandler
	bool onKeyDown (const UKeyCode& key) override { return onKey (key); }
	bool onKeyUp (const UKeyCode& /*key*/) override { return false; }
	bool onKey (const UKeyCode& key);

	// parent null: the desktop; templateName null: "FindTextDialog", added
	// to the view builder's description when it has no such template.
	void openDialog (UWindow* parent, const char8* templateName);

	UValueContainer& getValues () { return values; }
	UTextEditorBuffer* getBuffer () const { return buffer; }
	// The window of the open dialog, or null.
	UWindow* getDialogWindow ();

	static const char8* const kFindTextDialog;

private:
	void find ();
	void closeDialog ();
	UStringListValue* historyValue ();

	UValueContainer values;
	UTextEditorBuffer* buffer = nullptr;
	FString settingsName;
	CmLinkedList* history = nullptr;  // the settings group's
	UTextFindConroller* copiedFrom = nullptr;  // held
};
