#include "gui/views/utexteditordialog.h"

UTextEditorDialog::UTextEditorDialog (const char16* title, const URect& frame) : title (title), frame (frame) {}

bool UTextEditorDialog::runModal ()
{
	return false;
}
