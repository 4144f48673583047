// The view classes of this folder that the view builder creates by their
// registered control class names.

#include "base/fonetime.h"
#include "gui/skin/uviewclass.h"
#include "gui/views/ucombobox.h"
#include "gui/views/ustretchview.h"

namespace uiwizardlinkerhelper_detail {

bool registerViewClasses ()
{
	UStretchView::registerClasses ();
	UControlClass::registerClass ("combobox", &UComboBox::createFromDescription);
	return true;
}

} // namespace uiwizardlinkerhelper_detail

OneTimeProcedure wizardLinkerHelperStartup (true, &uiwizardlinkerhelper_detail::registerViewClasses,
                                            "UIWizardLinkerHelper", 50);
