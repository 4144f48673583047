/*
 * Builds a one-field form and writes the typed name back to the layout it was given. The
 * constructor prefills the field and hands the frame to setContent, whose button row reports back
 * through objectChanged; that call stores the name, sets the confirmed flag and closes the dialog.
 */
#include "gui/dialogs/unewlayoutdialog.h"

#include "gui/app/uvalue.h"
#include "gui/controls/utextedit.h"
#include "gui/dialogs/uwindowmanager.h"
#include "gui/draw/ugeometry.h"
#include "gui/draw/uscheme.h"
#include "gui/utranslator.h"
#include "gui/views/uframe.h"

namespace newlayoutdialog_detail {
FTranslatedString workspaceNameLabel ("Workspace Name");
FTranslatedString layoutNameLabel ("Layout Name");
constexpr int32 kLabelWidth = 150;
} // namespace newlayoutdialog_detail

using namespace newlayoutdialog_detail;

UNewLayoutDialog::UNewLayoutDialog (UWindowLayout* layout, const char16* title)
: UModalDialog (URect (150, 150, 500, 240), static_cast<int32> (0x80002000), title), layout (layout)
{
	// Without a scheme all three metrics are 0, and the name field gets no height.
	UScheme* scheme = getScheme ();
	int32 margin = scheme ? scheme->getMetric (0) : 0;
	int32 fieldHeight = scheme ? scheme->getMetric (3) : 0;
	int32 buttonRow = scheme ? scheme->getMetric (1) : 0;

	URect content (0, 0, getWidth (), getHeight () - buttonRow - margin);
	content.rect.inset (margin);
	auto* frame = new UFrame (content, 3, nullptr);

	int32 top = (frame->getHeight () - fieldHeight) / 2;
	URect field (margin, top, frame->getWidth () - margin, top + fieldHeight);
	String label (layout && layout->isWorkspace () ? workspaceNameLabel.get () : layoutNameLabel.get ());
	String name (layout ? String (layout->getName ()) : String ());
	nameField = new UTextEdit (field, 0x200001, name.text16 (), label.text8 (), kLabelWidth);
	nameField->setAlignment (1);
	frame->addView (nameField);
	// The frame's reference passes to setContent, so nothing here releases it.
	setContent (frame);
	setFocusView (nameField);
}

UNewLayoutDialog::~UNewLayoutDialog () = default;

void UNewLayoutDialog::objectChanged (CmObject* object, int32 message)
{
	(void)message;
	if (!object || !object->isKindOf ("UValue"))
		return;
	switch (static_cast<UValue*> (object)->getTag ())
	{
		case 1:
		{
			// Set even when there is no layout to name, and before close, so that a caller can
			// read isConfirmed once the run has ended; cancel leaves it false.
			confirmed = true;
			if (layout && nameField)
			{
				String text;
				nameField->getText (text);
				layout->setName (text);
			}
			close ();
			break;
		}
		case -1:
			close ();
			break;
		default:
			break;
	}
}
