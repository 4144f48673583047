#pragma once
// ProgressReporter: the base through which long operations report their
// progress and learn that the user cancelled them.

#include "base/ftypes.h"

class UValue;

// A plain object with virtual operations, not reference counted: the code that
// makes a reporter owns it, and whoever receives one only borrows it. The
// value operations act on an attached progress display; without one they do
// nothing and the value reads as 0. Derived reporters (the console, dialogs)
// may keep the value themselves. The cancel flag may be set
// by another thread; everything else belongs to one thread.
class ProgressReporter
{
public:
	ProgressReporter ();
	virtual ~ProgressReporter ();

	// True while begin calls outnumber end calls.
	virtual bool isActive () const;
	// The flag behind the cancel flag pointer; false when there is none.
	virtual bool isCancelled ();
	virtual void begin ();
	virtual void end ();
	virtual void setText (const char16* text);
	// The flag stays the caller's; null watches none.
	virtual void setCancelFlag (bool* flag);
	virtual bool* getCancelFlag ();
	virtual void setMinimum (int32 value);
	virtual void setMaximum (int32 value);
	virtual void setValue (int32 value);
	// 0 when no display is attached.
	virtual int32 getValue ();
	// value = value + amount.
	virtual void advance (int32 amount);
	// The divisor that callers apply to byte counts before they report them; 1 by default.
	virtual int32 getScale ();

	// Sets the watched flag to true; nothing when none is watched.
	void requestCancel ();
	void setScale (int32 newScale) { scale = newScale; }

	ProgressReporter (const ProgressReporter&) = delete;
	ProgressReporter& operator= (const ProgressReporter&) = delete;

	// ---- Attached displays ----
	// The value operations act on the attached progress value and setText on
	// the attached text value (a UStringValue); both stay their owner's and
	// must outlive the attachment. Null detaches.
	void attachDisplay (UValue* progressValue);
	void attachText (UValue* textValue);
	// A request to cancel kept in the reporter's own value, apart from the
	// watched cancel flag.
	virtual void setCancelRequest (bool state);
	virtual bool isCancelRequested ();
	// ---- End of attached displays ----

protected:
	bool* cancelFlag;
	int32 nestingCount;
	int32 scale;

	// ---- Attached displays ----
	UValue* attachedValue = nullptr;  // not owned
	UValue* attachedText = nullptr;   // not owned
	UValue* requestValue = nullptr;   // owned
	// ---- End of attached displays ----
};
