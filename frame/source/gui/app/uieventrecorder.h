#pragma once
// The edit side of the UI event recorder: the listener interface that sees
// commands, actions and value edits, and the process-wide sink that values
// call while the recorder has edit listeners.

#include "base/funknown.h"

class IValue;

// Answers are not used.
class IUIEditListener: public FUnknown
{
public:
	virtual tresult onCommand (const char8* category, const char8* name, const char16* title) = 0;
	virtual tresult onAction (const char8* category, const char8* name, const char16* title,
	                          const char16* description) = 0;
	// At the start, at each step and at the end of an edit; null allowed.
	virtual tresult onValueEdit (IValue* value) = 0;
	virtual tresult notify (int32 first, int32 second) = 0;

	static const FUID iid;
};

class UIEventRecorder
{
public:
	// The recorder's own listener while it has edit listeners, else null.
	// Not counted.
	static IUIEditListener* editSink;
};
