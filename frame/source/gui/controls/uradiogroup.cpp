/*
 * Keeps a set of on/off values exclusive and ties it to one number, the position of the one that
 * is on. URadioGroup does this for the controls added to it, URadioGroupControl builds its own
 * buttons from the entries of a list value, and URadioValueGroup works on values without views.
 * Control runs both ways through objectChanged: a new number switches a member on, and a member
 * going on switches the others off and sets the number. Reports of a member going off are ignored,
 * which keeps the two directions from chasing each other.
 */
#include "gui/controls/uradiogroup.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "collect/cmlinkedlist.h"
#include "gui/app/ulistvalue.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/controls/ubitmapswitch.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ubitmapcollection.h"
#include "gui/draw/uscheme.h"

#include <new>

MetaClass URadioGroup::metaClass ("URadioGroup", &createFObject<URadioGroup>, nullptr, &UControl::metaClass);
MetaClass URadioGroupControl::metaClass ("URadioGroupControl", &createFObject<URadioGroupControl>, nullptr,
                                         &UControl::metaClass);
MetaClass URadioValueGroup::metaClass ("URadioValueGroup", &createFObject<URadioValueGroup>, nullptr,
                                       &FController::metaClass);

namespace radiogroup {

constexpr int32 kSharing = 2;
constexpr uint32 kRowOrColumn = URowColumnLayout::kHorizontal | URowColumnLayout::kVertical;

CmLinkedList* newSharingList ()
{
	CmLinkedList* list = new (std::nothrow) CmLinkedList;
	// In this mode URadioGroup adds and drops no references to its choices itself.
	// URadioValueGroup uses a plain list and counts its members by hand.
	if (list)
		list->ownership = kSharing;
	return list;
}

UValue* asValue (CmObject* object)
{
	// Takes null, so callers can pass the result of a list lookup straight in.
	return object && object->isKindOf (UValue::classID ()) ? static_cast<UValue*> (object) : nullptr;
}

UControl* asControl (UView* view)
{
	return view && view->isKindOf (UControl::classID ()) ? static_cast<UControl*> (view) : nullptr;
}

// An edit of the value from begin to end, as the user makes one.
void editTo (UValue* value, int32 number)
{
	// Listeners told of the edit may drop the last other reference before endEdit is reached.
	TRefHolder<CmObject> keep (value);
	value->beginEdit ();
	value->setIntAndEdit (number);
	value->endEdit (true);
}

void setToMinimum (UValue* value)
{
	// Set without beginEdit and endEdit: switching the others off is a consequence, not an edit by
	// the user.
	value->setIntValue (value->getMinValue ());
}

} // namespace radiogroup

//------------------------------------------------------------------------
// URadioGroup
//------------------------------------------------------------------------

URadioGroup::URadioGroup (const URect& frameRect, const char8* groupName, UValue* newValue, int32 newStyle,
                          int32 itemHeight)
: UControl (frameRect, groupName, newValue, newStyle), choices (radiogroup::newSharingList ()), layout (uint32 (newStyle))
{
	layout.setCellPitch (itemHeight);
	// A value without an owner starts with the range of a single choice, and addChoice widens it.
	// The range of an owned value is not reset here.
	if (!value->getOwner () && !(style & kRespectValue))
		value->setMaxValue (0);
	layout.layout (this);
}

URadioGroup::URadioGroup () : choices (radiogroup::newSharingList ()) {}

URadioGroup::URadioGroup (const URadioGroup& other) : UControl (other), choices (radiogroup::newSharingList ()), layout (other.layout)
{
	// The copy holds the choices but does not listen to them.
	if (choices && other.choices)
		for (int32 i = 0; i < other.choices->getCount (); i++)
			choices->append (other.choices->at (i));
}

URadioGroup::~URadioGroup ()
{
	if (choices)
	{
		// The choices' values can outlive the group and must not report to it afterwards.
		for (int32 i = 0; i < choices->getCount (); i++)
			if (UValue* choice = radiogroup::asValue (choices->at (i)))
				choice->removeDependent (this);
		choices->release ();
		choices = nullptr;
	}
}

CmObject* URadioGroup::clone ()
{
	return new (std::nothrow) URadioGroup (*this);
}

int32 URadioGroup::countChoices () const
{
	return choices ? choices->getCount () : 0;
}

UValue* URadioGroup::getChoiceValue (int32 index) const
{
	return choices ? radiogroup::asValue (choices->at (index)) : nullptr;
}

bool URadioGroup::addView (UView* view)
{
	// The choice joins first, so range and state are settled before the view is added and laid
	// out.
	addChoice (view);
	bool added = UControl::addView (view);
	if (style & radiogroup::kRowOrColumn)
		layout.layout (this);
	return added;
}

void URadioGroup::addChoice (UView* view)
{
	UControl* control = radiogroup::asControl (view);
	if (!control || !choices || !control->canJoinGroup ())
		return;
	UValue* choice = control->getValue ();
	// Two controls on the same value count as one choice.
	if (!choice || choices->contains (choice))
		return;
	choice->addDependent (this);
	choices->append (choice);
	// The new choice's position. The third choice gives 2 and raises a maximum of 1 to 2; a
	// maximum that is already larger stays.
	int32 n = choices->getCount () - 1;
	if (!(style & kRespectValue) && value->getMaxValue () < n)
		value->setMaxValue (n);
	if (value->getOwner ())
	{
		// The controller's value decides; the choice follows silently.
		bool wasOff = choice->hasOptionBits (UValue::kNotificationOff);
		choice->enableNotification (false);
		// With the group's value at 1, the choice at position 1 goes to its maximum and one at
		// position 2 to its minimum. Notification is off meanwhile, otherwise choiceChanged would
		// take this for a press and edit the owner's value.
		choice->setIntValue (value->getIntValue () == n ? choice->getMaxValue () : choice->getMinValue ());
		choice->enableNotification (!wasOff);
	}
	else if (choice->getIntValue () != choice->getMinValue ())
		value->setIntValue (n);
	if (!value->isEnabled ())
		choice->setEnabled (false);
}

void URadioGroup::removeChoice (UView* view)
{
	UControl* control = radiogroup::asControl (view);
	if (!control || !choices)
		return;
	UValue* choice = control->getValue ();
	if (!choice || !choices->containsIdentical (choice))
		return;
	// The group stops listening before the list lets go of the value, which may be its last
	// holder.
	choice->removeDependent (this);
	choices->removeIdentical (choice);
	int32 last = choices->getCount () - 1;
	if (!(style & kRespectValue) && value->getMaxValue () != last)
		value->setMaxValue (last);
}

bool URadioGroup::attachedToWindow (UView* parentView)
{
	// With kRespectValue the maximum is left alone while choices come and go and is set here
	// instead; four choices give 3.
	if (style & kRespectValue)
		value->setMaxValue (countChoices () - 1);
	return UControl::attachedToWindow (parentView);
}

int32 URadioGroup::handleMessage (FMessage* message)
{
	// A wheel never changes the choice.
	if (message->isMessage ("Wheel"))
		return 1;
	return UControl::handleMessage (message);
}

void URadioGroup::setStyle (int32 newStyle)
{
	layout.setStyle (uint32 (newStyle));
	layout.layout (this);
}

void URadioGroup::setLayoutMetrics (int32 m0, int32 m1, int32 m2, int32 m3)
{
	layout.setMetrics (m0, m1, m2, m3);
	layout.layout (this);
}

UControl* URadioGroup::getChoiceControl (int32 index) const
{
	// Counts the control children, while getChoiceValue counts the joined choices. The two differ
	// once a control may not join or shares its value with another.
	int32 n = 0;
	for (UView* view : subviews)
		if (UControl* control = radiogroup::asControl (view))
		{
			if (n == index)
				return control;
			n++;
		}
	return nullptr;
}

UControl* URadioGroup::findChoiceByTag (int32 tag) const
{
	for (UView* view : subviews)
		if (UControl* control = radiogroup::asControl (view))
			if (control->getValue () && control->getValue ()->getTag () == tag)
				return control;
	return nullptr;
}

void URadioGroup::setAllChoicesOff (CmObject* except)
{
	for (int32 i = 0; i < countChoices (); i++)
	{
		UValue* choice = getChoiceValue (i);
		if (choice && static_cast<CmObject*> (choice) != except)
			radiogroup::setToMinimum (choice);
	}
}

void URadioGroup::groupValueChanged ()
{
	// The edits below call listeners that may release the group.
	TRefHolder<CmObject> keep (this);
	UValue* chosen = getChoiceValue (value->getIntValue ());
	if (chosen)
	{
		// An edit of the chosen value comes back through choiceChanged, which finds the group's
		// value already at this position and edits nothing. A disabled choice is not switched on,
		// yet the others still go off.
		if (chosen->getIntValue () != chosen->getMaxValue () && chosen->isEnabled ())
			radiogroup::editTo (chosen, chosen->getMaxValue ());
		setAllChoicesOff (chosen);
	}
	else
		setAllChoicesOff (nullptr);

	bool enabled = value->isEnabled ();
	bool viewEnabled = !(viewFlags & kDisabled);
	// The view's flag remembers the last state passed on, so the choices are enabled or disabled
	// just when the group's value differs from it.
	if (enabled != viewEnabled)
	{
		setEnabled (enabled);
		for (int32 i = 0; i < countChoices (); i++)
			if (UValue* choice = getChoiceValue (i))
				choice->setEnabled (enabled);
	}
	// A disabled group must not keep the keyboard focus.
	if (!enabled)
		if (UWindow* window = getWindow ())
			if (window->isFocusView (this))
				window->setFocusView (nullptr);
}

void URadioGroup::choiceChanged (UValue* choice)
{
	// A choice switched off by itself changes nothing else.
	if (choice->getIntValue () == choice->getMinValue ())
		return;
	TRefHolder<CmObject> keep (this);
	for (int32 k = 0; k < countChoices (); k++)
	{
		UValue* entry = getChoiceValue (k);
		if (!entry)
			continue;
		// With choices 0 to 2 and the value at 0, switching on choice 1 sets choice 0 to its
		// minimum, edits the value to 1 and then sets choice 2 to its minimum. The edit runs
		// groupValueChanged in between, which finds choice 1 on.
		if (entry == choice)
		{
			if (value->getIntValue () != k)
				radiogroup::editTo (value, k);
		}
		else
			radiogroup::setToMinimum (entry);
	}
}

void URadioGroup::objectChanged (CmObject* object, int32 message)
{
	// The group's own value is a UValue too, so it must be told apart before the test for choices.
	if (value && object == static_cast<CmObject*> (value))
	{
		if (message == UValue::kChanged)
			groupValueChanged ();
		else if (message == UValue::kDestroyed)
			UControl::objectChanged (object, message);
		return;
	}
	if (UValue* choice = radiogroup::asValue (object))
	{
		if (message == UValue::kChanged && choices && choices->containsIdentical (choice))
			choiceChanged (choice);
		return;
	}
	UControl::objectChanged (object, message);
}

//------------------------------------------------------------------------
// URadioGroupControl
//------------------------------------------------------------------------

namespace radiogroup {

// The control's own value when none is given: counted by the caller.
UValue* newOwnListValue (UValue* given)
{
	// Either way the caller holds one reference, which the constructor gives back after setValue
	// has taken its own.
	if (given)
	{
		given->addRef ();
		return given;
	}
	return new (std::nothrow) UStringListValue;
}

} // namespace radiogroup

URadioGroupControl::URadioGroupControl (const URect& frameRect, int32 newStyle, UValue* newValue,
                                        UBitmapCollection* newBitmaps)
: UControl (frameRect, "", nullptr, newStyle), bitmaps (newBitmaps)
{
	UValue* bound = radiogroup::newOwnListValue (newValue);
	if (bound)
	{
		setValue (bound);
		bound->release ();
	}
	// The list made above has no entries yet, so there is nothing to build without a given value.
	if (newValue)
		buildChildren (frameRect);
}

URadioGroupControl::URadioGroupControl (UValue* newValue) : UControl (URect (), "", nullptr, 0)
{
	UValue* bound = newValue;
	if (bound)
		bound->addRef ();
	else
		bound = new (std::nothrow) UIntValue (0, 1);
	if (bound)
	{
		setValue (bound);
		bound->release ();
	}
}

URadioGroupControl::URadioGroupControl () = default;

URadioGroupControl::URadioGroupControl (const URadioGroupControl& other) : UControl (other), bitmaps (other.bitmaps)
{
}

URadioGroupControl::~URadioGroupControl ()
{
	// The buttons' values may live on elsewhere and must stop reporting to this control.
	for (UView* view : subviews)
		if (UControl* child = radiogroup::asControl (view))
			if (child->getValue ())
				child->getValue ()->removeDependent (this);
}

CmObject* URadioGroupControl::clone ()
{
	return new (std::nothrow) URadioGroupControl (*this);
}

void URadioGroupControl::buildChildren (const URect& frameRect)
{
	UValue* list = value;
	TRefHolder<CmObject> keep (list);
	// The range starts at 0, so a maximum of 3 means four entries.
	int32 entries = list->getMaxValue () + 1;
	// An empty list (range -1 .. -1) has no entries and no cells to divide.
	if (entries <= 0)
		return;
	int32 remembered = list->getIntValue ();
	bool sideBySide = (style & kSideBySide) != 0;
	int32 width = frameRect.rect.getWidth ();
	int32 height = frameRect.rect.getHeight ();
	// Whole pixels: 100 divided among three entries gives cells of 33, and the last pixel stays
	// unused.
	int32 cell = (sideBySide ? width : height) / entries;
	int32 offset = 0;
	UScheme* scheme = UScheme::currentOrDefault ();
	for (int32 i = 0; i < entries; i++)
	{
		URect cellRect = sideBySide ? URect (offset, 0, offset + cell, height) : URect (0, offset, width, offset + cell);
		offset += cell;
		// The list gives the text of its current entry, so it is stepped through all of them and
		// set back at the end. While entry i is current, just i children exist if none was
		// skipped, so objectChanged finds no child at that position to switch on.
		list->setIntValue (i);
		String text;
		list->toString (text);
		text.makeWide ();
		UControl* child = nullptr;
		if (bitmaps)
		{
			UBitmap* bitmap = bitmaps->getAt (i);
			int32 bw = bitmap ? bitmap->getWidth () : 0;
			int32 bh = bitmap ? bitmap->getHeight () : 0;
			Rect at = cellRect.rect;
			// A bitmap switch takes the bitmap's size at the cell's top left corner. A missing
			// bitmap gives a switch of size 0, which still holds its position.
			child = new (std::nothrow) USwitch (URect (at.left, at.top, at.left + bw, at.top + bh), bitmap,
			                                    USwitchBase::kOn);
		}
		else if (scheme)
			child = scheme->createStandardControl (UScheme::kRadioButton, cellRect, 0, nullptr, text.text16 ());
		if (!child)
			continue;
		// Listening to the child's value is how a press on the button reaches objectChanged.
		if (child->getValue ())
			child->getValue ()->addDependent (this);
		addView (child);
	}
	// By now the children exist, so a change reported here can switch on the one at the remembered
	// position.
	list->setIntValue (remembered);
}

UControl* URadioGroupControl::findChildOf (CmObject* childValue) const
{
	for (UView* view : subviews)
		if (UControl* child = radiogroup::asControl (view))
			if (static_cast<CmObject*> (child->getValue ()) == childValue)
				return child;
	return nullptr;
}

void URadioGroupControl::objectChanged (CmObject* object, int32 message)
{
	if (value && object == static_cast<CmObject*> (value))
	{
		if (message == UValue::kDestroyed)
		{
			UControl::objectChanged (object, message);
			return;
		}
		// The position counts every subview.
		int32 i = value->getIntValue ();
		if (i >= 0 && i < countSubviews ())
			if (UControl* child = radiogroup::asControl (subviews[size_t (i)]))
			{
				// Edited only while it is off; a button that is on already, because its press
				// caused this change, is left alone.
				UValue* childValue = child->getValue ();
				if (childValue && childValue->getIntValue () == childValue->getMinValue ())
					radiogroup::editTo (childValue, childValue->getMaxValue ());
			}
		return;
	}
	UValue* changed = radiogroup::asValue (object);
	if (!changed)
	{
		UControl::objectChanged (object, message);
		return;
	}
	TRefHolder<CmObject> keep (this);
	if (message == UValue::kDestroyed)
	{
		// A button without its value is of no use, so it leaves the control. removeView hands its
		// reference back, which is released here.
		if (UControl* child = findChildOf (changed))
			if (removeView (child))
				child->release ();
		changed->removeDependent (this);
		return;
	}
	if (changed->getIntValue () <= changed->getMinValue ())
		return;
	// The position counts only the control children.
	int32 position = -1;
	int32 n = 0;
	// A copy of the list is walked, because setting a child's value calls listeners that may add
	// or remove views.
	for (UView* view : std::vector<UView*> (subviews))
	{
		UControl* child = radiogroup::asControl (view);
		if (!child)
			continue;
		if (static_cast<CmObject*> (child->getValue ()) == object)
			position = n;
		else
			child->setValueInt (child->getValueMin ());
		n++;
	}
	// Pressing the third button while the list is at 0 edits it to 2. That change returns to the
	// branch above, which finds the button on and stops.
	if (position >= 0 && value->getIntValue () != position)
		radiogroup::editTo (value, position);
}

//------------------------------------------------------------------------
// URadioValueGroup
//------------------------------------------------------------------------

URadioValueGroup::URadioValueGroup ()
: members (new (std::nothrow) CmLinkedList), index (new (std::nothrow) UStringListValue)
{
	if (index)
	{
		// The cast by way of CmObject settles which FUnknown address is stored; the destructor
		// compares with the same one.
		index->setOwner (static_cast<FUnknown*> (static_cast<CmObject*> (this)), kIndexTag, false);
		index->addDependent (this);
	}
}

URadioValueGroup::URadioValueGroup (const URadioValueGroup& other)
: FController (other), members (new (std::nothrow) CmLinkedList), index (other.index)
{
	// The copy shares the index value and the members and takes a reference to each, but registers
	// with none of them. The index value's owner stays as it was.
	if (index)
		index->addRef ();
	if (members && other.members)
		for (int32 i = 0; i < other.members->getCount (); i++)
			if (CmObject* member = other.members->at (i))
			{
				member->addRef ();
				members->append (member);
			}
}

URadioValueGroup::~URadioValueGroup ()
{
	if (members)
	{
		for (int32 i = 0; i < members->getCount (); i++)
			if (UValue* member = radiogroup::asValue (members->at (i)))
			{
				// Both undo what addMember did: the listening and the reference.
				member->removeDependent (this);
				member->release ();
			}
		members->release ();
		members = nullptr;
	}
	if (index)
	{
		index->removeDependent (this);
		// A copy may keep the shared index value: it must not report to a freed owner.
		if (index->getOwner () == static_cast<FUnknown*> (static_cast<CmObject*> (this)))
			index->setOwner (nullptr, 0, false);
		index->release ();
		index = nullptr;
	}
}

CmObject* URadioValueGroup::clone ()
{
	return new (std::nothrow) URadioValueGroup (*this);
}

int32 URadioValueGroup::countMembers () const
{
	return members ? members->getCount () : 0;
}

// Hands back the member it was given, also when nothing was added. Members and index strings grow
// together, so that the index value's number is the position in the member list.
UValue* URadioValueGroup::addMember (UValue* member, const char16* memberName)
{
	if (!member || !members || !index)
		return member;
	members->append (member);
	member->addRef ();
	member->addDependent (this);
	String text;
	if (memberName && memberName[0])
		text.assign (memberName);
	else
		text.printf ("%d", members->getCount () - 1);
	text.makeWide ();
	index->addString (text.text16 ());
	return member;
}

UValue* URadioValueGroup::getValueByName (const char8* name)
{
	if (!name)
		return nullptr;
	if (ConstString (name) == "index")
		return index;
	// Only a whole decimal number names a member.
	if (!name[0])
		return nullptr;
	int32 position = 0;
	for (const char8* c = name; *c; c++)
	{
		// The bound is tested before the next digit is added: the largest number that can arise is
		// 1000000009, which fits in 32 bits. "12" gives 1, then 12; "-1" and "1a" give null.
		if (*c < '0' || *c > '9' || position > 100000000)
			return nullptr;
		position = position * 10 + (*c - '0');
	}
	return members ? radiogroup::asValue (members->at (position)) : nullptr;
}

void URadioValueGroup::objectChanged (CmObject* object, int32 message)
{
	UValue* changed = radiogroup::asValue (object);
	if (!changed || message != UValue::kChanged || !members)
		return;
	TRefHolder<CmObject> keep (this);
	if (changed == index)
	{
		// The member's own report then arrives below and switches the others off.
		if (UValue* member = radiogroup::asValue (members->at (index->getIntValue ())))
			radiogroup::editTo (member, member->getMaxValue ());
		return;
	}
	// Each setToMinimum below can report back here; without this return a member going off would
	// be taken for the chosen one.
	if (changed->getIntValue () == changed->getMinValue ())
		return;
	int32 position = members->indexOfIdentical (changed);
	if (position < 0)
		return;
	for (int32 i = 0; i < members->getCount (); i++)
		if (UValue* member = radiogroup::asValue (members->at (i)))
			if (member != changed)
				radiogroup::setToMinimum (member);
	// The others are off before the index moves, so its listeners find one member on at most.
	if (index)
		index->setIntValue (position);
}
