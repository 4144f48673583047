/*
 * Runs the native font chooser on the selector itself, which holds the font.
 */
#include "gui/dialogs/ufontselector.h"

#include "base/fclassregistry.h"
#include "gui/os/win/nativefontchooser.h"

MetaClass UFontSelector::metaClass ("UFontSelector", &createFObject<UFontSelector>, nullptr, &CmObject::metaClass);

bool UFontSelector::run ()
{
	return runNativeFontChooser (this);
}
