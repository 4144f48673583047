#include "base/fprogress.h"

ProgressReporter::ProgressReporter () : cancelFlag (nullptr), nestingCount (0), scale (1) {}

ProgressReporter::~ProgressReporter () {}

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
	nestingCount++;
}

void ProgressReporter::end ()
{
	nestingCount--;
}

void ProgressReporter::setText (const char16* /*text*/) {}

void ProgressReporter::setCancelFlag (bool* flag)
{
	cancelFlag = flag;
}

bool* ProgressReporter::getCancelFlag ()
{
	return cancelFlag;
}

void ProgressReporter::setValue (int32 /*value*/) {}

int32 ProgressReporter::getValue ()
{
	return 0;
}

void ProgressReporter::advance (int32 amount)
{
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
