#pragma once
// UAboutDialog: the about box and splash window, a borderless dialog built
// around one image or, without one, around the application's title, with an
// info line at the bottom. A splash window is shown without a modal loop and
// fed start-up texts; an about box runs modally and closes on a click.

#include "gui/dialogs/umodaldialog.h"

class UBitmap;
class UFont;
class UImage;
class ULabel;

// Reference counted like every window; GUI thread only. An about box releases
// itself when its modal run ends; a splash window stays with its creator.
class UAboutDialog: public UModalDialog
{
public:
	DECLARE_FCLASS (UAboutDialog, UModalDialog)

	static uint32 getWindowStyle (bool splash, bool styleFlag);

	// The image is the bitmap resource; without one, the title and an info line.
	UAboutDialog (bool splash, const char16* title, int32 bitmapResource, bool styleFlag);
	// The image is the bitmap (the caller keeps its reference) or, for null,
	// the title and an info line.
	UAboutDialog (bool splash, const char16* title, UBitmap* bitmap, bool styleFlag);
	UAboutDialog (const UAboutDialog& other);

	CmObject* clone () override;
	// A subview's click, or any click on a splash window, does nothing else;
	// otherwise a drag moves the dialog and a click closes it. Always handled.
	bool mouseDown (const UPoint& where) override;

	// Nothing without an info line (a dialog with an image); the window is
	// redrawn at once.
	void setInfoText (const char16* text);
	bool isSplash () const { return splash; }
	void setInfoLabel (ULabel* label) { infoLabel = label; }
	ULabel* getInfoLabel () const { return infoLabel; }
	// A splash window is shown and drawn at once; an about box runs modally
	// and then releases itself, so the caller must not release it again.
	bool show () override;
	// False without an image view; the dialog is resized and centred again
	// only when the size changes.
	bool setImage (UBitmap* bitmap);
	// Borrowed: the dialog owns the label.
	ULabel* addLabel (const URect& rect, const char16* text, const UFont& font, int32 style);
	// Inset from the dialog's edges: bit 1 left, 2 right, 0x10 top, 0x20 bottom.
	ULabel* addInsetLabel (const char16* text, const UFont& font, int32 edges, int32 horizontalInset,
	                       int32 verticalInset);

	UAboutDialog& operator= (const UAboutDialog&) = delete;

protected:
	void buildLayout (UImage* imageView);

private:
	void initImage (UBitmap* bitmap);
	void placeCentred ();
	void centreInMonitor0 ();

	bool splash = false;
	ULabel* infoLabel = nullptr;  // in the view tree
	bool inModalRun = false;
};
