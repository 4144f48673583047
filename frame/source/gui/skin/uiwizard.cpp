#include "gui/skin/uiwizard.h"

bool UIWizard::evaluateCondition (const char8* condition, IController* controller)
{
	(void)condition;
	(void)controller;
	return true;
}
