#pragma once
// UPopupSlider: a small popup holding one slider, opened on a press and
// dragged while the button stays down; it closes on release.

#include "gui/app/icontroller.h"
#include "gui/app/upopupwindow.h"

class UValue;

class UPopupSlider: public UPopupWindow, public IController
{
public:
	DECLARE_FCLASS (UPopupSlider, UPopupWindow)

	// Orientation bit 0x1: vertical.
	UPopupSlider (UValue* value, int32 orientation);
	UPopupSlider (const UPopupSlider& other);
	~UPopupSlider () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return UPopupWindow::addRef (); }
	uint32 release () override { return UPopupWindow::release (); }
	CmObject* clone () override;
	void objectChanged (CmObject* object, int32 message) override;

	// IController for its template.
	int32 notify (FMessage*) override { return 0; }
	CmObject* getObject (const char8* name) override;
	UView* processView (UView* view, UIViewElement* element) override;

	UView* getSlider () const { return slider; }
	// The handle's centre in the popup's coordinates.
	UPoint getHandlePoint (int32 orientation);
	// Stores where the pointer was and puts it on the handle.
	void placeMouseOnHandle (int32 orientation);
	// The slider tracks the held button in its own loop.
	void track ();

	// Top-left corner for a popup frame at the anchor on the desktop: centred
	// on the anchor across the slider's direction, kept on the desktop.
	static UPoint placeAt (const URect& popupFrame, const Rect& desktop, const UPoint& anchor, int32 orientation);

private:
	UView* slider = nullptr;
	UValue* value = nullptr;
	UPoint savedMousePosition;
};

// Opens, places, tracks and closes a popup slider; anchor in screen
// coordinates; orientation 1 vertical.
void openPopupSlider (UView* caller, const UPoint& anchor, UValue* value, int32 orientation);
