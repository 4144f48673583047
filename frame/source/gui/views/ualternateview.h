#pragma once
// Controls that tie what a view shows to a value: UVisibiltySwitchControl
// sets its value when it is itself shown or hidden; UAlternateView shows the
// one of its subviews whose position matches the value; UExchangeableView
// builds its one subview from the template that the value picks out of a
// list of names.

#include "gui/app/ucontrol.h"

#include <vector>

class IController;
class UIWizard;
class UTagList;

// The style is the control's tag word. No state beyond its value. Reference
// counted like every view; GUI thread only.
class UVisibiltySwitchControl: public UControl
{
public:
	DECLARE_CMCLASS (UVisibiltySwitchControl, UControl)

	// The keywords of the "style" attribute.
	enum Style : uint32
	{
		kShowOn = 0x1,
		kShowOff = 0x2,
		kHideOn = 0x4,
		kHideOff = 0x8
	};

	UVisibiltySwitchControl (const URect& frame, UValue* value, uint32 style);
	UVisibiltySwitchControl (const UVisibiltySwitchControl& other);

	CmObject* clone () override;
	// Only a change of the control's own shown flag sets the value.
	bool show () override;
	bool hide () override;
	// Its value is not offered for plug-in mapping.
	bool getPlugValue (const UPoint& where, bool onlyWhenWanted, UValue*& result, FString& valueName) override;
};

// Shows exactly one of its subviews, the alternatives: the one whose position
// matches the value. Positions count from the value's minimum, or from 0 over
// the normalized value with "useNormalized". Reference counted like every
// view; GUI thread only.
class UAlternateView: public UControl
{
public:
	DECLARE_CMCLASS (UAlternateView, UControl)

	// The keywords of the "style" attribute of "alternative".
	enum Style : uint32
	{
		kResizeToChild = 0x1,
		kResizeParents = 0x2,
		kRequestParentResize = 0x4,
		kAlwaysActive = 0x8,
		kLimitLast = 0x10,
		kUseNormalized = 0x20,
		kResizeSetsValue = 0x40,
		kAnimated = 0x80
	};

	UAlternateView (const URect& frame, UValue* value, uint32 style);
	// The smallest child becomes the copy's subview at the same position.
	UAlternateView (const UAlternateView& other);

	// Message 1 of the own value makes a new selection.
	void objectChanged (CmObject* object, int32 message) override;
	// "Wheel" is answered 0; other messages go to the current alternative.
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;
	// A new alternative is shown only when it is the selected one.
	bool addView (UView* view) override;
	bool removeView (UView* view) override;
	// With "resize-sets-value": picks the alternative that suits the size.
	bool sizeChanged (const URect& oldSize) override;
	bool setSubviewFrame (UView* child, const URect& rect, bool redraw) override;
	bool constrainSize (URect& rect) override;
	// The first attachment makes a selection.
	bool attachedToWindow (UView* parentView) override;
	bool getPlugValue (const UPoint& where, bool onlyWhenWanted, UValue*& result, FString& valueName) override;

	// Sets the normalized value of the position among the alternatives;
	// false with fewer than two.
	bool setValueByPosition (int32 position, bool notify);
	// Keeps the subview with the smallest width + height; record appends the
	// subview's frame to the recorded frames.
	void noteChildFrame (UView* subview, bool record);

	// The alternative that forwarding and picking by size use; null when none.
	UView* getCurrentAlternative () const;
	UView* getSmallestChild () const { return smallestChild; }
	const std::vector<URect>& getChildFrames () const { return childFrames; }

private:
	void select ();
	void fitSelfAndAncestors ();

	std::vector<URect> childFrames;  // only with "resize-sets-value"
	UView* smallestChild = nullptr;  // a subview, not owned
	uint32 altFlags = 0;
};

// Holds at most one subview, built from the template that the entry of the
// template list at the value's position names; every change message of the
// value builds it afresh. Holds a reference to the controller, the builder
// and the template list. Reference counted like every view; GUI thread only.
class UExchangeableView: public UControl
{
public:
	DECLARE_CMCLASS (UExchangeableView, UControl)

	// The keywords of the "style" attribute of "exchangeable".
	enum Style : uint32
	{
		kResizeToChild = 0x1,
		kResizeParents = 0x2,
		kRequestParentResize = 0x4,
		kAlwaysActive = 0x8,
		kAnimated = 0x10
	};

	// A null value becomes a new empty string list value; a null builder the
	// process-wide one. A string list value of another length than the list
	// gets the entries' titles.
	UExchangeableView (UTagList* templateList, const URect& frame, UValue* value, uint32 style,
	                   IController* controller, UIWizard* wizard);
	UExchangeableView (const UExchangeableView& other);
	~UExchangeableView () override;

	void objectChanged (CmObject* object, int32 message) override;
	// "Wheel" is answered 0.
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;
	// Builds the subview first when there is none.
	bool attachedToWindow (UView* parentView) override;

	// Replaces the subview by the view of the value's template; an empty name
	// keeps it, a template that cannot be built leaves the view empty.
	void exchangeView ();

	UTagList* getTemplateList () const { return templateList; }

private:
	IController* controller = nullptr;
	UIWizard* wizard = nullptr;
	UTagList* templateList = nullptr;
};
