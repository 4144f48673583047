/*
 * Holds a single hook: setting one replaces the last, and the notification calls it synchronously.
 */
#include "gui/draw/systemcolors.h"

namespace {

SystemColorsChangedHook changedHook = nullptr;

} // namespace

void setSystemColorsChangedHook (SystemColorsChangedHook hook)
{
	changedHook = hook;
}

SystemColorsChangedHook getSystemColorsChangedHook ()
{
	return changedHook;
}

void systemColorsChanged ()
{
	if (changedHook)
		changedHook ();
}
