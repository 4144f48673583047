/*
 * Turns a failed save into one translated message and shows it as a warning. describeSaveFailure
 * writes the sentence that names the file and adds a single cause: the caller's reason if there is
 * one, else the name of the kept file, else words for the Windows error code. Both alert functions
 * get their text from it.
 */
#include "gui/dialogs/usavefailure.h"

#include "gui/dialogs/ualertcontroller.h"
#include "gui/utranslator.h"
#include "storage/fattrfile.h"
#include "storage/ffilesystem.h"
#include "storage/fnpath.h"

#include <windows.h>

String describeSaveFailure (const char16* name, int32 systemError, const char16* keptText, const char16* reason)
{
	String text;
	text.printf (FTranslationTable::lookup (u"\"%s\" could not be saved."), name ? name : u"");
	String why;
	if (reason)
		why.assign (reason);
	else if (keptText)
		why.printf (FTranslationTable::lookup (
		                u"The old version was moved away and the new one could not take its name: it is kept as \"%s\"."),
		            keptText);
	else
		switch (static_cast<DWORD> (systemError))
		{
		// With no error code the cause stays empty, and the message ends after its first sentence.
		case 0: break;
		case ERROR_FILE_READ_ONLY:
		case ERROR_WRITE_PROTECT: why.assign (FTranslationTable::lookup (u"The file is read-only.")); break;
		case ERROR_DISK_FULL: why.assign (FTranslationTable::lookup (u"The disk is full.")); break;
		case ERROR_ACCESS_DENIED:
			why.assign (FTranslationTable::lookup (u"You are not allowed to write the file or its folder."));
			break;
		case ERROR_SHARING_VIOLATION:
		case ERROR_LOCK_VIOLATION:
			why.assign (FTranslationTable::lookup (u"Another program is using the file."));
			break;
		default: getSystemErrorText (systemError, why); break;
		}
	if (!why.isEmpty ())
	{
		text.append (u" ");
		text.append (why.text16 ());
	}
	return text;
}

void alertSaveFailure (const char16* name, int32 systemError, const char16* keptText, const char16* reason)
{
	String text = describeSaveFailure (name, systemError, keptText, reason);
	UAlertController::showAlert (text.text16 (), UAlertController::kWarning, nullptr, nullptr, nullptr, nullptr);
}

void alertAttributeFileSaveFailure (const char16* name, int32 systemError)
{
	FNPath path;
	String fileName (name);
	// When no path can be made, the alert shows the name just as the caller gave it.
	if (getAttributeFilePath (name, path))
		fileName.assign (path.getName ());
	fileName.makeWide ();
	alertSaveFailure (fileName.text16 (), systemError);
}
