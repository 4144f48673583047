/*
 * Combines a text field with an arrow button that offers ready-made choices from a second value.
 * The text is the control's own value, which the field built here shares, while menuValue supplies
 * the choices. The arrow's value reports to objectChanged, which calls popup; that shows the menu
 * of a menu value, or else a list filled by stepping menuValue through its range. A picked choice
 * is written into the control's value as text, so typing and choosing end in the same place.
 */
#include "gui/views/ucombobox.h"

#include "base/fclassregistry.h"
#include "base/fonetime.h"
#include "gui/app/icontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/ukeyrouting.h"
#include "gui/app/umenuvalue.h"
#include "gui/app/upopupwindow.h"
#include "gui/app/utextvalue.h"
#include "gui/app/uvalue.h"
#include "gui/controls/utextedit.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/dialogs/umenu.h"
#include "gui/draw/uscheme.h"
#include "gui/skin/uidescriptionfonts.h"
#include "gui/skin/uielementkinds.h"
#include "gui/skin/uiviewelement.h"
#include "gui/views/ustringlist.h"
#include "gui/views/uupdownbox.h"

#include <cstring>
#include <new>

MetaClass UComboBox::metaClass ("UComboBox", nullptr, nullptr, &UControl::metaClass);

namespace ucombobox_detail {

constexpr int32 kArrowStyle = 8;  // one button, arrow down
constexpr uint64 kListStyle = 0x20E00012;
constexpr int32 kFontElementCode = 37;

// Ends the popup of the list once the user picks a row.
class ListChooser: public CmObject
{
public:
	// Both pointers are borrowed without a reference; runList keeps the window, and with it the
	// list, alive until the chooser is released.
	ListChooser (UStringList* list, UPopupWindow* popup) : list (list), popup (popup) {}

	void objectChanged (CmObject* object, int32 message) override
	{
		// The first picked row counts. Once it is set, further notifications are ignored, so the
		// popup is closed from here just once.
		if (chosen >= 0 || message != UValue::kChanged || object != &list->getSelectionValue ())
			return;
		int32 row = list->getSelectionValue ().getIntValue ();
		if (row < 0)
			return;
		chosen = row;
		popup->close ();
	}

	UStringList* list;
	UPopupWindow* popup;
	int32 chosen = -1;
};

// The combo box's text value: the value with the name of the element; a
// named object that is a value will do.
UValue* namedValue (IController* controller, const String& name)
{
	if (!controller || name.isEmpty ())
		return nullptr;
	UValue* value = controller->getValue (name.text8 ());
	if (!value)
		if (CmObject* object = controller->getObject (name.text8 ()))
			if (object->isKindOf ("UValue"))
				value = static_cast<UValue*> (object);
	return value;
}

} // namespace ucombobox_detail

using namespace ucombobox_detail;

//------------------------------------------------------------------------
// Construction
//------------------------------------------------------------------------

UComboBox::UComboBox (const URect& frame, int32 style, UValue* value, UValue* newMenuValue, int32 textStyle,
                      int32 options)
: UControl (frame, nullptr, value, 0), menuValue (newMenuValue)
{
	if (!value)
	{
		// Field and combo box share one text.
		auto* text = new UStringValue;
		// The value now holds its own reference, so the one from new is given back.
		setValue (text);
		text->release ();
	}
	initButton ();
	URect editFrame (0, 0, frame.rect.getWidth () - kArrowWidth, frame.rect.getHeight ());
	// The field has no title; its last number (0: the whole width) is the options word.
	(void)textStyle;
	auto* field = new UTextEdit (editFrame, style, this->value, "", options);
	field->setAttachment (kAttachLeft | kAttachRight);
	edit = field;
	addView (field);
}

UComboBox::UComboBox (const URect& frame, UValue* value, UValue* newMenuValue, UTextDisplay* newEdit)
: UControl (frame, nullptr, value, 0), menuValue (newMenuValue)
{
	initButton ();
	setEdit (newEdit);
}

UComboBox::UComboBox (const UComboBox& other)
: UControl (other)
, menuValue (other.menuValue)
, edit (other.edit)
, listHeight (other.listHeight)
, flags (other.flags)
, copiedFrom (const_cast<UComboBox*> (&other))
{
	// The shared arrow's value reports to the original.
	copiedFrom->addRef ();
	if (menuValue)
		menuValue->addRef ();
}

UComboBox::~UComboBox ()
{
	if (menuValue)
		menuValue->release ();
	if (copiedFrom)
		copiedFrom->release ();
}

CmObject* UComboBox::clone ()
{
	return new (std::nothrow) UComboBox (*this);
}

void UComboBox::initButton ()
{
	flags |= kUpdateTargetOnSelect;
	// The combo box itself takes no focus by clicking or tabbing; focusGained hands any focus it
	// is given to the field.
	setFocusable (false);
	// Constructors that call this have stored the pointer without a reference, which is added here
	// for the destructor to release. It must therefore run exactly once for each of them; the copy
	// constructor adds its own.
	if (menuValue)
		menuValue->addRef ();
	URect arrowFrame (getWidth () - kArrowWidth, 0, getWidth (), getHeight () - 1);
	auto* arrow = new UUpDownBox (arrowFrame, kArrowStyle, nullptr, "");
	arrow->setAttachment (kAttachRight);
	// Makes the arrow's value report to this control under kArrowTag, which is what objectChanged
	// looks for.
	arrow->setValueOwner (this, kArrowTag);
	addView (arrow);
}

void UComboBox::setEdit (UTextDisplay* newEdit)
{
	if (edit)
	{
		UTextDisplay* old = edit;
		edit = nullptr;
		// The old control is released only if it was really taken out of this view.
		if (removeView (old))
			old->release ();
	}
	edit = newEdit;
	if (!edit)
		return;
	edit->setFrame (URect (0, 0, getWidth () - kArrowWidth, getHeight ()), false);
	addView (edit);
}

void UComboBox::setMenuValue (UValue* newMenuValue)
{
	// Referencing the new value before releasing the old one keeps the value alive when the same
	// one is set again.
	if (newMenuValue)
		newMenuValue->addRef ();
	if (menuValue)
		menuValue->release ();
	menuValue = newMenuValue;
}

void UComboBox::setFont (const UFont& font)
{
	if (edit)
		edit->setFont (font);
}

void UComboBox::setJustification (int32 justification)
{
	if (edit && edit->isKindOf ("UTextEdit"))
		edit->setAlignment (justification);
}

//------------------------------------------------------------------------
// Events
//------------------------------------------------------------------------

void UComboBox::focusGained ()
{
	if (edit)
		edit->takeFocus ();
}

bool UComboBox::onKeyDown (const UKeyCode& key)
{
	if (key.virtualKey == kKeyDown)
	{
		// The key counts as handled even when there are no choices and popup returns -1.
		popup ();
		return true;
	}
	return UControl::onKeyDown (key);
}

void UComboBox::objectChanged (CmObject* object, int32 message)
{
	auto* changed = dynamic_cast<UValue*> (object);
	// The control's own value is excluded, so a text value with the same tag is not taken for the
	// arrow. The arrow's return to 0 is swallowed without opening anything.
	if (changed && changed != value && changed->getTag () == kArrowTag)
	{
		if (changed->getIntValue () != 0)
			popup ();
		return;
	}
	UControl::objectChanged (object, message);
}

//------------------------------------------------------------------------
// The choices
//------------------------------------------------------------------------

int32 UComboBox::popup ()
{
	if (!menuValue)
		return -1;
	UMenuValue* menuOwner = UMenuValue::castToMenuValue (static_cast<IValue*> (menuValue));
	if (menuOwner && menuOwner->getMenu ())
	{
		// The menu runs its own event loop, during which the last outside reference to the combo
		// box could go.
		TRefHolder<UComboBox> keep (this);
		menuOwner->beforePopup ();
		UPoint where (0, getHeight ());
		localToScreen (where);
		UMenuItem* item = nullptr;
		int32 index = menuOwner->getMenu ()->popup (where, -1, nullptr, UMenu::kNoPreselect, &item);
		if (index >= 0)
		{
			// In tag mode the value takes the picked item's tag, otherwise its position. It has to
			// be set before toString, which then gives the text of the new choice.
			menuOwner->setIntValue (menuOwner->isTagMode () && item ? item->getTag () : index);
			String text;
			menuOwner->toString (text);
			text.makeWide ();
			static_cast<IValue*> (value)->setText (text.text16 ());
			menuOwner->performEdit ();
		}
		// Runs after a cancelled menu as well, so each beforePopup has its counterpart.
		menuOwner->afterPopup ();
		return index;
	}
	return popupList ();
}

void UComboBox::choose (UValue* list, int32 index)
{
	// The choice is set first because toString describes the current one.
	static_cast<IValue*> (list)->setIntAndEdit (index);
	String text;
	list->toString (text);
	text.makeWide ();
	// Without kUpdateTargetOnSelect the target (the value's owner) is not told;
	// the text control, a dependent, still follows.
	static_cast<IValue*> (value)->setTextEx (text.text16 (), (flags & kUpdateTargetOnSelect) != 0);
}

int32 UComboBox::popupList ()
{
	UValue* list = menuValue;
	TRefHolder<UComboBox> keep (this);
	TRefHolder<UValue> keepList (list);
	// Reading the texts means setting the value to each number in turn. Notifications are off
	// meanwhile so that dependents don't follow every step, and the earlier setting is restored
	// afterwards, not simply switched on.
	const bool notifying = !list->hasOptionBits (UValue::kNotificationOff);
	list->enableNotification (false);
	int32 minimum = list->getMinValue ();
	int32 maximum = list->getMaxValue ();
	int32 current = list->getIntValue ();
	UScheme* scheme = getScheme ();
	int32 scrollBar = scheme ? scheme->getMetric (UScheme::getMetricIndex ("scrollbarwidth")) : 0;
	auto* rows = new UStringList (URect (0, 0, getWidth () + scrollBar, listHeight), kListStyle, 0, nullptr);
	// Counted wide: a maximum of INT32_MAX has no int32 after it.
	for (int64 v = minimum; v <= maximum && v - minimum < UMatrixView::kMaxRowCount; v++)
	{
		list->setIntValue (int32 (v));
		String text;
		list->toString (text);
		text.makeWide ();
		rows->appendString (text.text16 ());
	}
	// Rows count from 0 and values from the minimum: in a range of 5 to 9, the current value 7 is
	// row 2, and picking row 3 chooses 8.
	rows->selectRow (current - minimum);
	// The old number must be back before notifications are, so that a cancelled list leaves no
	// trace.
	list->setIntValue (current);
	list->enableNotification (notifying);

	UPoint where (0, getHeight ());
	localToScreen (where);
	int32 row = runList (rows, where);
	if (row >= 0)
		choose (list, minimum + row);
	// Focus returns to the field whether or not a row was picked.
	if (edit)
		edit->takeFocus ();
	return row;
}

// The rows must be a UStringList. Returns the picked row, or -1 when the popup ends without a
// choice.
int32 UComboBox::runList (UView* rows, const UPoint& where)
{
	auto* list = static_cast<UStringList*> (rows);
	auto* window = new UPopupWindow (URect (where.point.x, where.point.y, where.point.x + rows->getWidth (),
	                                        where.point.y + rows->getHeight ()),
	                                 0, "ComboList");
	window->addView (list);
	int32 selected = list->getSelectedIndex ();
	if (selected >= 0)
		list->makeCellVisible (0, selected);
	auto* chooser = new ListChooser (list, window);
	// The chooser has to hear of the pick while the popup is still running, since it is what
	// closes the window. It is attached after the current row was selected, so that row does not
	// count as a pick.
	list->getSelectionValue ().setImmediateNotification (true);
	list->getSelectionValue ().addDependent (chooser);
	// Closing drops the window's own reference; this one keeps the list
	// alive until the chooser is gone.
	window->addRef ();
	UPopupWindow::runPopup (window);
	list->getSelectionValue ().removeDependent (chooser);
	int32 chosen = chooser->chosen;
	chooser->release ();
	// Covers a popup that ended without its window being closed.
	if (!window->hasWindowFlag (UWindow::kClosing))
		window->closeWindow ();
	window->release ();
	return chosen;
}

int32 UComboBox::popupListAsMenu ()
{
	if (!menuValue)
		return -1;
	UValue* list = menuValue;
	TRefHolder<UValue> keepList (list);
	String current;
	value->toString (current);
	current.makeWide ();
	auto* menu = new UMenu (u"", 0, nullptr);
	const bool notifying = !list->hasOptionBits (UValue::kNotificationOff);
	list->enableNotification (false);
	int32 was = list->getIntValue ();
	const int64 minimum = list->getMinValue ();
	for (int64 v = minimum; v <= list->getMaxValue () && v - minimum < UMatrixView::kMaxRowCount; v++)
	{
		list->setIntValue (int32 (v));
		String text;
		list->toString (text);
		text.makeWide ();
		// Each item's tag is the value itself, so it goes to choose without adding the minimum: in
		// a range of 5 to 9 the third item has index 2 and tag 7.
		UMenuItem* item = menu->appendCommandItem (text.text16 (), int32 (v), nullptr);
		// The mark goes by text, not by number, so text typed freely that matches no choice leaves
		// the menu without one.
		if (item && current.compare (text) == 0)
			item->setChecked (true);
	}
	list->setIntValue (was);
	list->enableNotification (notifying);
	UPoint where (0, getHeight ());
	localToScreen (where);
	int32 tag = -1;
	int32 index = menu->popup (where, -1, &tag);
	if (index >= 0)
		choose (list, tag);
	menu->release ();
	return index;
}

//------------------------------------------------------------------------
// View descriptions
//------------------------------------------------------------------------

UView* UComboBox::createFromDescription (UIViewElement* element, IController* controller)
{
	if (!element || !element->isKindOf (UIControlElement::kElementCode))
		return nullptr;
	auto* control = static_cast<UIControlElement*> (element);
	// Either value may be missing: without a text value the constructor makes one, and without a
	// menu value the arrow opens nothing.
	UValue* value = namedValue (controller, element->getName ());
	String menuName;
	control->getAttribute ("menu", menuName);
	UValue* menu = namedValue (controller, menuName);
	int32 style = 0;
	control->getEditStyle (style);
	int32 justification = 0;
	control->getJustification (justification);
	URect frame;
	element->getSizeRect (frame);
	UScheme* scheme = UScheme::currentOrDefault ();
	// A width or height of zero in the description means the scheme's standard field size, if
	// there is a scheme.
	if (frame.rect.getWidth () == 0 && scheme)
		frame.setWidth (scheme->getMetric (UScheme::getMetricIndex ("datafieldwidth")));
	if (frame.rect.getHeight () == 0 && scheme)
		frame.setHeight (scheme->getMetric (UScheme::getMetricIndex ("datafieldheight")));
	auto* box = new (std::nothrow) UComboBox (frame, style, value, menu, 0, 0);
	if (!box)
		return nullptr;
	box->setJustification (justification);
	if (UIDescriptionElement* fontElement = element->findAncestorOfKind (kFontElementCode))
	{
		UFont font;
		if (fontFromElement (static_cast<UIFontElement*> (fontElement), font))
			box->setFont (font);
	}
	const char8* styleText = control->getAttribute ("style");
	// Has to come after construction, because initButton sets this flag.
	if (styleText && strstr (styleText, "noTargetUpdateOnSelect"))
		box->flags &= ~kUpdateTargetOnSelect;
	return box;
}
