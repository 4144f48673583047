#include "gui/skin/uiwizard.h"

UIWizard* UIWizard::instance = nullptr;

bool UIWizard::evaluateCondition (const char8* condition, IController* controller)
{
	(void)condition;
	(void)controller;
	return true;
}
