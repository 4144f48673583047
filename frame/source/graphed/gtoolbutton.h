#pragma once
// The views that put tools in front of the user: GToolButton, the icon switch
// of one tool in a tool bar or tool popup, with the menu of the tool's
// options; GToolPanel, the option palette of one tool as a small panel of
// icon buttons.

#include "gui/app/fcontroller.h"
#include "gui/app/udocwindow.h"
#include "gui/controls/uiconswitch.h"

class GTool;
class UMenu;
class URadioGroup;

// Reference counted like every view; GUI thread only. Holds one reference to
// its tool and is the tool's dependent.
class GToolButton: public UIconSwitch
{
public:
	DECLARE_CMCLASS (GToolButton, UIconSwitch)

	// Without it the button is kStripHeight taller than its icon area; the
	// strip below the icon shows the option mark.
	static constexpr int32 kNoOptionStrip = 0x1000000;
	static constexpr int32 kStripHeight = 10;

	// Takes over the caller's reference to the tool.
	GToolButton (const URect& frame, UBitmap* switchBitmap, GTool* tool, int32 style, UValue* value);
	GToolButton ();
	// A reference of its own to the same tool, whose dependent it becomes.
	GToolButton (const GToolButton& other);
	~GToolButton () override;

	CmObject* clone () override;
	void objectChanged (CmObject* changedObject, int32 message) override;
	// The switch, then the option mark; true.
	bool passRectToSubviews (const URect& rect) override;
	// The whole button, through the parent.
	bool invalidRect (const URect& rect) override;
	// On, with options: the option menu. Otherwise the switch's press.
	bool mouseDown (const UPoint& where) override;
	// A press on the option strip.
	bool mouseDownOutside (const UPoint& where) override { return mouseDown (where); }
	bool hasTooltip () const override { return true; }
	void getTooltip (FString& text, const UPoint& where) override;
	// The size rect leaves out the option strip.
	void sizeToFit () override;

	// (0, 0, 30, 30) without a bitmap, else one of its four stacked states.
	static void toolButtonRect (UBitmap* switchBitmap, URect& out);
	// The bitmap of the view builder's description; null without one.
	static UBitmap* skinBitmap (const char8* name);

	// Borrowed.
	GTool* getTool () const { return tool; }
	// The menu the press shows: one item per option, the current one
	// checked, and "Open as Palette" when the tool offers it. New reference.
	UMenu* createOptionMenu ();

	GToolButton& operator= (const GToolButton&) = delete;

private:
	bool hasOptionStrip () const { return (style & kNoOptionStrip) == 0; }
	bool isOn () const;
	// The icon of the tool's current option, else the tool's.
	void updateIcon ();

	GTool* tool = nullptr;  // counted
};

// The option palette of one tool: one icon button per option in a radio
// group, in rows of at most six. Reference counted like every window; GUI
// thread only. The tool and the owner are not counted; the tool learns of the
// panel's end through change message 2.
class GToolPanel: public UPanel
{
public:
	DECLARE_CMCLASS (GToolPanel, UPanel)

	static constexpr int32 kFirstTag = 1000;

	// Joins the first document window when there is one, then builds.
	GToolPanel (GTool* tool, CmObject* owner);
	GToolPanel (const GToolPanel& other);
	~GToolPanel () override;

	CmObject* clone () override;
	// A switched-on option value selects its option and tells the owner.
	void objectChanged (CmObject* changedObject, int32 message) override;

	virtual void rebuild ();
	// Shows the tool's option, or none while the tool is not selected.
	virtual void showToolState (bool selected);
	virtual void buildButtons ();

	// The radio group's integer value, when it is an integer value.
	void setChoice (int32 index);
	// Borrowed; null before the first build.
	URadioGroup* getChoices () const { return choices; }
	GTool* getTool () const { return tool; }
	// The tool goes away: the panel forgets it and closes.
	void toolDestroyed ();
	UValueContainer& getValues () { return values; }

	// Groups of at most six options: the number of buttons in a full row.
	static int32 buttonsPerRow (int32 optionCount);

	GToolPanel& operator= (const GToolPanel&) = delete;

private:
	UValueContainer values;
	GTool* tool = nullptr;          // not counted
	CmObject* owner = nullptr;      // not counted
	URadioGroup* choices = nullptr;  // a subview
};
