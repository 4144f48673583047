#pragma once
// UIWizard: the process-wide view builder. So far only what reading a
// description asks of it: the evaluation of "variant" conditions.

#include "base/ftypes.h"

class IController;

class UIWizard
{
public:
	// The process-wide builder, or null.
	static UIWizard* instance;

	UIWizard () = default;
	virtual ~UIWizard () = default;

	// True for an empty or null condition.
	virtual bool evaluateCondition (const char8* condition, IController* controller);
};
