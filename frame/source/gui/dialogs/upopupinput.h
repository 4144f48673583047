#pragma once
// UPopupInput: a small borderless popup in which the user types a number;
// digits extend it, Backspace shortens it, Return accepts, Escape cancels,
// and a pause accepts it on its own.

#include "collect/cmobject.h"
#include "gui/app/uctrler.h"

class UPopupWindow;
class UTimer;
class UValue;

class UPopupInput
{
public:
	enum Flags : int32
	{
		// While the number is 0 the value is disabled: nothing shows and
		// nothing can be accepted.
		kEmptyUntilTyped = 1
	};

	// The number in 0..2147483647; the result is written only when one was
	// accepted.
	static bool askNumber (int32& result, const char16* label, int32 flags, int32 firstDelay, int32 nextDelay);
	// Runs the popup over the value until it closes; true when accepted.
	static bool run (UValue* value, const char16* label, int32 width, int32 flags, int32 firstDelay,
	                 int32 nextDelay);
	// The popup (the caller owns it): the label and the value's digits in a row.
	static UPopupWindow* createPopup (UValue* value, const char16* label, int32 width);

	// Takes the application controller's keys while it lives and closes the
	// popup when the number is accepted or cancelled. Holds references to the
	// value and the popup (dropped once closed). GUI thread only.
	class NumberInput: public CmObject
	{
	public:
		DECLARE_CMCLASS (NumberInput, CmObject)

		NumberInput (UValue* value, UPopupWindow* popup, int32 flags, int32 firstDelay, int32 nextDelay);
		~NumberInput () override;

		tresult queryInterface (const uint8* iid, void** obj) override;
		// "Timer": the pause is over.
		int32 handleMessage (FMessage* message) override;
		CmObject* clone () override { return nullptr; }

		bool onKey (const UKeyCode& key);
		// Accepted when accept is set and the value is enabled; a second close does nothing.
		void close (bool accept);
		bool isAccepted () const { return accepted; }

		NumberInput (const NumberInput&) = delete;
		NumberInput& operator= (const NumberInput&) = delete;

	private:
		struct KeyHandler: public IKeyHandler
		{
			explicit KeyHandler (NumberInput& owner) : owner (owner) {}
			tresult queryInterface (const uint8* iid, void** obj) override { return owner.queryInterface (iid, obj); }
			uint32 addRef () override { return owner.addRef (); }
			uint32 release () override { return owner.release (); }
			bool onKeyDown (const UKeyCode& key) override { return owner.onKey (key); }
			bool onKeyUp (const UKeyCode&) override { return false; }
			NumberInput& owner;
		};

		void appendDigit (int32 digit);
		void removeDigit ();
		void restartTimer (int32 delay);

		KeyHandler keyHandler;
		UValue* value;
		UPopupWindow* popup;
		UTimer* timer = nullptr;
		int32 firstDelay;
		int32 nextDelay;
		int32 flags;
		bool accepted = false;
	};
};
