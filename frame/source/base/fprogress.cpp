/*
 * Passes progress from a long operation to borrowed display values and carries cancellation back.
 * The value operations do nothing until a display is attached. Cancelling has two separate
 * channels: the caller's flag, set by requestCancel and read by isCancelled, and the reporter's
 * own request value. Neither interrupts anything; the operation has to poll.
 */
#include "base/fprogress.h"

#include "gui/app/utextvalue.h"
#include "gui/app/uvalue.h"

#include <new>

ProgressReporter::ProgressReporter () : cancelFlag (nullptr), nestingCount (0), scale (1)
{
	requestValue = new (std::nothrow) UValue;
}

ProgressReporter::~ProgressReporter ()
{
	if (requestValue)
		requestValue->release ();
}

bool ProgressReporter::isActive () const
{
	return nestingCount > 0;
}

bool ProgressReporter::isCancelled ()
{
	return cancelFlag && *cancelFlag;
}

void ProgressReporter::begin ()
{
	// Calls nest: after two begins and one end the count is 1 and the reporter is still active.
	nestingCount++;
}

void ProgressReporter::end ()
{
	nestingCount--;
}

void ProgressReporter::setText (const char16* text)
{
	// The class check guards the downcast; text for another kind of value is dropped.
	if (attachedText && attachedText->isKindOf (UStringValue::classID ()))
		static_cast<UStringValue*> (attachedText)->setString (text);
}

void ProgressReporter::setCancelFlag (bool* flag)
{
	cancelFlag = flag;
}

bool* ProgressReporter::getCancelFlag ()
{
	return cancelFlag;
}

void ProgressReporter::setMinimum (int32 value)
{
	if (attachedValue)
		attachedValue->setMinValue (value);
}

void ProgressReporter::setMaximum (int32 value)
{
	if (attachedValue)
		attachedValue->setMaxValue (value);
}

void ProgressReporter::setValue (int32 value)
{
	if (attachedValue)
		attachedValue->setIntValue (value);
}

int32 ProgressReporter::getValue ()
{
	return attachedValue ? attachedValue->getIntValue () : 0;
}

void ProgressReporter::advance (int32 amount)
{
	// Goes through the virtual getValue and setValue, so a derived reporter that keeps its own
	// value need not override this.
	setValue (getValue () + amount);
}

int32 ProgressReporter::getScale ()
{
	return scale;
}

void ProgressReporter::requestCancel ()
{
	if (cancelFlag)
		*cancelFlag = true;
}

void ProgressReporter::attachDisplay (UValue* progressValue)
{
	attachedValue = progressValue;
}

void ProgressReporter::attachText (UValue* textValue)
{
	attachedText = textValue;
}

void ProgressReporter::setCancelRequest (bool state)
{
	if (requestValue)
		requestValue->setIntValue (state ? 1 : 0);
}

bool ProgressReporter::isCancelRequested ()
{
	return requestValue && requestValue->getIntValue () > 0;
}
