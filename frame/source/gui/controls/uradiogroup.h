#pragma once
// Radio groups: one "which one" index value kept in step with several on/off
// values. URadioGroup is a container control whose child controls are the
// choices; URadioGroupControl builds one radio button per entry of a string
// list value; URadioValueGroup couples values without views.

#include "gui/app/fcontroller.h"
#include "gui/app/ucontrol.h"
#include "gui/views/urowcolumnlayout.h"

class CmLinkedList;
class UBitmapCollection;
class UStringListValue;

// A choice is on at its maximum and off at its minimum. The group holds one
// reference on every choice value and depends on each and on its own value.
// Reference counted like every view; GUI thread only.
class URadioGroup: public UControl
{
public:
	DECLARE_CMCLASS (URadioGroup, UControl)

	// The group does not touch its value's range while choices come and go;
	// it sets the maximum once, when attached to a window.
	static constexpr int32 kRespectValue = 0x80000;

	// A null value gives the control's default value. Without an owner and
	// without "respectValue" the value's maximum becomes 0. The style goes to
	// the layout engine as well; the item height is its cell pitch.
	URadioGroup (const URect& frame, const char8* name, UValue* value, int32 style, int32 itemHeight);
	URadioGroup ();
	// Copies the choices (own references, not a dependent of them) and the
	// layout settings.
	URadioGroup (const URadioGroup& other);
	~URadioGroup () override;

	void objectChanged (CmObject* object, int32 message) override;
	// "Wheel" is consumed and changes nothing.
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;
	// The view joins the choices first; the group lays out again in a row or
	// column.
	bool addView (UView* view) override;
	bool attachedToWindow (UView* parentView) override;
	// Only the layout engine takes the new style; the control keeps its own.
	void setStyle (int32 newStyle) override;

	// Controls with a value that may join, once per value.
	void addChoice (UView* view);
	void removeChoice (UView* view);
	// Margins and spacings in the engine's order; lays out.
	void setLayoutMetrics (int32 m0, int32 m1, int32 m2, int32 m3);
	void setLayoutMetrics (int32 a, int32 b) { setLayoutMetrics (a, b, a, b); }
	// Counting only the direct subviews that are controls; null when none.
	UControl* getChoiceControl (int32 index) const;
	// The first direct control subview whose value has the tag; null when none.
	UControl* findChoiceByTag (int32 tag) const;

	int32 countChoices () const;
	// Borrowed; null out of range.
	UValue* getChoiceValue (int32 index) const;
	const URowColumnLayout& getLayout () const { return layout; }

protected:
	void setAllChoicesOff (CmObject* except);
	void groupValueChanged ();
	void choiceChanged (UValue* choice);

	CmLinkedList* choices = nullptr;
	URowColumnLayout layout;
};

// The buttons of a string list value: one child per entry, made when the
// control is made, laid out stacked (or side by side with style 0x200) in
// equal cells. The value's integer is the chosen entry.
class URadioGroupControl: public UControl
{
public:
	DECLARE_CMCLASS (URadioGroupControl, UControl)

	static constexpr int32 kSideBySide = 0x200;
	static constexpr int32 kStacked = 0x100;

	// Without entries no child is made. The bitmap collection is borrowed;
	// with it each child is a bitmap switch showing its bitmap, else the
	// scheme's radio button titled by the entry. A null value makes an empty
	// string list value of its own.
	URadioGroupControl (const URect& frame, int32 style, UValue* value, UBitmapCollection* bitmaps);
	// No children; a null value gives an integer value from 0 to 1.
	explicit URadioGroupControl (UValue* value);
	URadioGroupControl ();
	URadioGroupControl (const URadioGroupControl& other);
	~URadioGroupControl () override;

	void objectChanged (CmObject* object, int32 message) override;
	CmObject* clone () override;

	UBitmapCollection* getBitmaps () const { return bitmaps; }

protected:
	void buildChildren (const URect& frame);
	UControl* findChildOf (CmObject* childValue) const;

	UBitmapCollection* bitmaps = nullptr;
};

// Ties member values to one index value: switching a member on switches the
// others off and moves the index; moving the index switches its member on.
// Holds a reference on every member and owns the index value, whose owner it
// is (tag 100). Copies share the index value.
class URadioValueGroup: public FController
{
public:
	DECLARE_CMCLASS (URadioValueGroup, FController)

	static constexpr int32 kIndexTag = 100;

	URadioValueGroup ();
	URadioValueGroup (const URadioValueGroup& other);
	~URadioValueGroup () override;

	void objectChanged (CmObject* object, int32 message) override;
	CmObject* clone () override;
	UValue* getValue (const char8* name) override { return getValueByName (name); }

	// The member is listed in the index value by its name, or by its position
	// in decimal when the name is empty or null. Answers the value.
	UValue* addMember (UValue* value, const char16* name);
	// "index", or a member by its position in decimal; null otherwise.
	// Borrowed.
	UValue* getValueByName (const char8* name);

	// Borrowed.
	UStringListValue* getIndexValue () const { return index; }
	int32 countMembers () const;

protected:
	CmLinkedList* members = nullptr;
	UStringListValue* index = nullptr;
};
