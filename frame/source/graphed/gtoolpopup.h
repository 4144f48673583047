#pragma once
// GToolPopup: the toolbox an edit controller opens at the mouse, one tool
// button per visible tool. Choosing a button posts "Select Tool" to the
// controller; the popup's rows snap to whole buttons and are remembered per
// number of tools.

#include "gui/app/upopupwindow.h"

class GEditController;
class UTimer;

// Reference counted like every window; GUI thread only. The edit controller
// is not counted. Once shown the popup belongs to the window system and
// releases itself when it closes.
class GToolPopup: public UPopupWindow
{
public:
	DECLARE_CMCLASS (GToolPopup, UPopupWindow)

	// The rows value that stands for one column.
	static constexpr int32 kOneColumn = 1000;
	static constexpr int32 kRestTime = 2000;

	// Built, placed at the mouse and shown; a null controller leaves an empty
	// popup.
	GToolPopup (GEditController* controller, bool pressHeld);
	GToolPopup (const GToolPopup& other);
	// Stores the rows for the number of tools.
	~GToolPopup () override;

	CmObject* clone () override;
	// A value of a button: "Select Tool" with the tool's position, posted to
	// the controller. A tool: the controller is told of it.
	void objectChanged (CmObject* changedObject, int32 message) override;
	// "Timer" of the rest timer: the pointer goes to the size handle.
	int32 handleMessage (FMessage* message) override;
	// With pressHeld the button under the pointer is clicked; then the popup
	// closes.
	bool mouseUp (const UPoint& where) override;
	bool mouseMoved (const UPoint& where) override;
	bool onMouseEnter (const UPoint& where) override;
	bool onMouseLeave (const UPoint& where) override;
	// Snaps to whole buttons and stores the rows.
	bool setFrame (const URect& rect, bool redraw = true) override;
	// The window's fitting, then the buttons in rows.
	void sizeToFit () override;

	int32 getRows () const { return rows; }
	int32 getToolCount () const { return toolCount; }
	const UPoint& getButtonSize () const { return buttonSize; }
	UView* getResizeGrip () const { return resizeGrip; }
	UTimer* getTimer () const { return timer; }
	// "requiredRowsFor_N_Tools" of the settings group "GToolPopupDefaults".
	static void makeSettingsKey (int32 toolCount, String& key);

	GToolPopup& operator= (const GToolPopup&) = delete;

private:
	void layoutButtons ();
	void highlightAt (const UPoint& where);

	GEditController* editController = nullptr;  // not counted
	bool pressHeld = false;
	int32 rows = 1;
	UTimer* timer = nullptr;       // owned while running
	UView* resizeGrip = nullptr;   // a subview
	UPoint buttonSize;
	int32 toolCount = 0;
	String settingsKey;
};
