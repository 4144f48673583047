/*
 * Ties a view to a shared value and, for platform controls, to a native control. Wheel turns,
 * focus hits and reset clicks change the value; its change message comes back through
 * objectChanged, which updates the enabled state and redraws or passes the value to the native
 * control. The value pointer must be non-null between calls, because methods such as wheel use it
 * untested, so setValue and objectChanged bind a new value right after unbinding the old one.
 * Tooltips, plug names and pop-up templates draw on the attribute table, the value's owner and the
 * window's controller.
 */
#include "gui/app/ucontrol.h"

#include "base/fattributetable.h"
#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fonetime.h"
#include "collect/cmstring.h"
#include "gui/app/icontroller.h"
#include "gui/app/ubaseview.h"
#include "gui/app/udesktop.h"
#include "gui/app/upopupwindow.h"
#include "gui/app/uviewinput.h"
#include "gui/app/iplatformcontrol.h"
#include "gui/app/uctrler.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "graphed/gcommand.h"
#include "graphed/gcommandmanager.h"
#include "graphed/geditmodifiers.h"
#include "gui/skin/uiwizard.h"

#include <new>

constinit const FUID IValueClickHandler::iid (0x7D3A90C4, 0x52E14B8F, 0xA6C1E7D2, 0x0B94F35E);

MetaClass UControl::metaClass ("UControl", &createFObject<UControl>, nullptr, &UView::metaClass);
MetaClass UPlatformControl::metaClass ("UPlatformControl", &createFObject<UPlatformControl>, nullptr,
                                       &UControl::metaClass);

namespace {

constexpr const char8* kDefaultControlKey = "StdDefControl";
constexpr const char8* kCommandCategoryKey = "commandCategory";
constexpr const char8* kCommandNameKey = "commandName";
constexpr const char8* kPopupTemplateKey = "popupTemplateName";
constexpr const char8* kPopupControllerKey = "popupTemplateController";
constexpr const char8* kModifierSet = "Controls";
constexpr const char8* kResetAction = "Reset to Default Value";

constexpr int32 kAxisHorizontal = 2;
constexpr int32 kKindNoWheel = 1;
constexpr int32 kKindReversed = 4;
constexpr int64 kSteppedRange = 150;
constexpr uint32 kShift = 1;
constexpr uint16 kLeftButton = 1;
constexpr uint32 kNoActivateWindow = 0x10000;

// Ctrl-click resets a control to its default unless the user rebinds it.
bool registerResetModifiers ()
{
	// Without a pool or memory the action stays unregistered and the procedure still answers true;
	// isResetClick answers false when it finds no set.
	GEditModifierPool* pool = GEditModifierPool::instance ();
	if (!pool)
		return true;
	GEditModifiers* set = new (std::nothrow) GEditModifiers (kModifierSet);
	if (!set)
		return true;
	set->setModifiers (kResetAction, 4);
	pool->addModifiers (set);
	return true;
}

OneTimeProcedure resetModifiersStartup (true, &registerResetModifiers, "UControl", 50);

uint32 currentModifiers ()
{
	return gController ? gController->getModifiers () : 0;
}

// A text attribute of the view; null when missing or empty.
const char8* textAttribute (const FSortedAttributeTable* attributes, const char8* key)
{
	if (!attributes)
		return nullptr;
	const char8* text = attributes->getString8 (key);
	// An empty text counts as missing, so callers need only a null test.
	return text && *text ? text : nullptr;
}

// The command the attributes name: its title, whether keys are bound to it
// and the texts of those keys. False when there is no such command.
bool findCommand (const char8* category, const char8* name, String& title, bool& hasKey, String& keys)
{
	GCommandManager* manager = GCommandManager::instance ();
	GCommand* command = manager ? manager->findCommand (category, name) : nullptr;
	if (!command)
		return false;
	title = command->getTitle ();
	hasKey = manager->getKeyText (category, name, keys);
	return true;
}

// The window's controller, when it is a framework object.
CmObject* windowController (UView* view)
{
	UWindow* window = view->getWindow ();
	return window ? castToCmObject (window->getController ()) : nullptr;
}

// Sends a message that carries the value and answers the receiver's result.
int32 sendWithValue (CmObject* receiver, FMessage* message, UValue* value)
{
	message->setObject ("Value", value, false);
	return receiver->handleMessage (message);
}

} // namespace

//------------------------------------------------------------------------
// UControl: binding
//------------------------------------------------------------------------

UControl::UControl (const URect& frameRect, const char8* text, UValue* newValue, int32 newStyle)
: UView (frameRect, text), style (newStyle)
{
	if (newValue)
	{
		// A passed value gets a reference of the control's own; a value made here already carries
		// one. The destructor releases either in the same way.
		newValue->addRef ();
		value = newValue;
	}
	else
		value = new UIntValue (0, 100);
	value->addDependent (this);
	// Inside a constructor this runs the base version even for a UPlatformControl; the native
	// control learns of a disabled state later, in attachedToWindow.
	setEnabled (value->isEnabled ());
}

UControl::UControl () : value (new UIntValue (0, 100)) {}

UControl::UControl (const UControl& other) : UView (other), value (other.value), style (other.style)
{
	// The copy needs its own reference and its own dependency, since its destructor gives up both.
	value->addRef ();
	value->addDependent (this);
}

UControl::~UControl ()
{
	unbindValue (true);
}

CmObject* UControl::clone ()
{
	return new (std::nothrow) UControl (*this);
}

void UControl::unbindValue (bool releaseIt)
{
	if (!value)
		return;
	UValue* old = value;
	// Cleared before the dependency ends, so a message arriving meanwhile finds no value and
	// objectChanged ignores it. The release comes last because removeDependent still needs the
	// object.
	value = nullptr;
	old->removeDependent (this);
	if (releaseIt)
		old->release ();
}

// Takes over the new value's first reference. Call it only when no value is bound: it overwrites
// the pointer without releasing anything.
void UControl::bindPrivateValue ()
{
	value = new UIntValue (0, 100);
	value->addDependent (this);
}

void UControl::setValue (UValue* newValue)
{
	// Counted before the old value goes: binding the value already bound could otherwise destroy
	// it when the control holds the last reference.
	if (newValue)
		newValue->addRef ();
	unbindValue (true);
	if (newValue)
	{
		value = newValue;
		value->addDependent (this);
	}
	else
		bindPrivateValue ();
	// Announced through the value, so this control refreshes along its normal path in
	// objectChanged; other dependents of the value hear it too.
	if (hasPlatformWindow ())
		value->notifyChange (UValue::kChanged);
}

void UControl::objectChanged (CmObject* object, int32 message)
{
	if (!value || object != static_cast<CmObject*> (value))
		return;
	if (message == UValue::kChanged)
	{
		bool enabled = value->isEnabled ();
		setEnabled (enabled);
		// A disabled control must not keep the keyboard focus; the focus is cleared only when this
		// very control has it.
		if (!enabled)
			if (UWindow* window = getWindow ())
				if (window->isFocusView (this))
					window->setFocusView (nullptr);
		invalidRect (URect (0, 0, getWidth (), getHeight ()));
	}
	else if (message == UValue::kDestroyed)
	{
		// A value already being destroyed must not be released again.
		unbindValue (value->getRefCount () > 1);
		// Binds a replacement at once, so that later calls can go on using the value without a
		// null test.
		bindPrivateValue ();
	}
}

bool UControl::attachedToWindow (UView* parentView)
{
	return UView::attachedToWindow (parentView);
}

void UControl::setControlsEnabled (bool state)
{
	// The state is kept in the value, so controls bound to the same value share it.
	setValueEnabled (state);
}

//------------------------------------------------------------------------
// UControl: messages
//------------------------------------------------------------------------

int32 UControl::handleMessage (FMessage* message)
{
	if (message->isMessage ("Wheel"))
	{
		if (message->getInt64 ("Axis") == kAxisHorizontal)
			return 0;
		return wheel (message->getFloat ("Distance")) ? 1 : 0;
	}
	if (message->isMessage ("FocusHit"))
	{
		if (!value->isEnabled ())
			return 0;
		// Flips between the two ends: with a range of 0 to 100, 0 becomes 100, while 100 and
		// anything between, such as 37, become 0.
		value->setIntAndEdit (value->getIntValue () == value->getMinValue () ? value->getMaxValue ()
		                                                                      : value->getMinValue ());
		return 1;
	}
	return 0;
}

bool UControl::wheel (double distance)
{
	if (!value->isEnabled () || value->getKind () == kKindNoWheel)
		return false;
	// The edit may hand the value over to another binding.
	TRefHolder<UValue> edited (value);
	// Opens one edit around whatever follows; every path below reaches endEdit, so keep early
	// returns out of this stretch.
	edited->beginEdit ();
	if (edited->getKind () == kKindReversed)
		distance = -distance;
	// The subtraction is done in 64 bits because a range from INT32_MIN to INT32_MAX would
	// overflow 32. A range of 0 to 100 is stepped; 0 to 150 already takes the continuous branch
	// unless the value is discrete.
	if (edited->isDiscrete () || int64 (edited->getMaxValue ()) - edited->getMinValue () < kSteppedRange)
	{
		// Only the sign counts here: a distance of 3 is still one step, and 0 changes nothing
		// although the wheel counts as handled.
		if (distance < 0)
			edited->decrement ();
		else if (distance > 0)
			edited->increment ();
	}
	else
	{
		// From 0.5, a distance of 1 leads to 0.51, or to 0.502 with Shift.
		float factor = (currentModifiers () & kShift) ? 0.002f : 0.01f;
		float n = edited->getNormalized () + static_cast<float> (distance) * factor;
		// A wrapping value receives the position unclamped, for instance 1.005, and deals with the
		// overrun in setNormalized.
		if (!edited->isWrapping ())
			n = n < 0.f ? 0.f : (n > 1.f ? 1.f : n);
		edited->setNormalized (n);
		edited->performEdit ();
	}
	edited->endEdit (false);
	return true;
}

//------------------------------------------------------------------------
// UControl: value shortcuts and style
//------------------------------------------------------------------------

void UControl::setDefaultLook (bool /*state*/)
{
	// The base control has no separate default look, so the state is ignored and only a redraw is
	// requested.
	invalid ();
}

void UControl::setValueInt (int32 v)
{
	value->setIntValue (v);
}

int32 UControl::getValueInt ()
{
	return value->getIntValue ();
}

int32 UControl::getValueMin ()
{
	return value->getMinValue ();
}

void UControl::setValueMin (int32 v)
{
	value->setMinValue (v);
}

int32 UControl::getValueMax ()
{
	return value->getMaxValue ();
}

void UControl::setValueMax (int32 v)
{
	value->setMaxValue (v);
}

int32 UControl::constrainValue (int32 v)
{
	return value->constrainValue (v);
}

void UControl::setValueOwner (FUnknown* owner, int32 tag)
{
	value->setOwner (owner, tag, false);
}

void UControl::setValueTag (int32 tag)
{
	value->setTag (tag);
}

int32 UControl::getValueTag ()
{
	return value->getTag ();
}

void UControl::setValueEnabled (bool state)
{
	static_cast<IValue*> (value)->setEnabled (state);
}

bool UControl::isValueEnabled () const
{
	return static_cast<IValue*> (value)->isEnabled ();
}

void UControl::addStyle (int32 bits)
{
	// With style 5, adding 4 does nothing and adding 2 calls setStyle (7). The call is virtual, so
	// a UPlatformControl also updates its native control.
	if ((style | bits) != style)
		setStyle (style | bits);
}

void UControl::removeStyle (int32 bits)
{
	// With style 7, removing 2 calls setStyle (5); removing it again does nothing.
	if ((style & ~bits) != style)
		setStyle (style & ~bits);
}

void UControl::setDefaultControl (bool state)
{
	if (!state)
	{
		// Clearing the mark does not create an attribute table for a control that has none.
		if (attributes)
			attributes->remove (kDefaultControlKey);
		return;
	}
	// A control that cannot be the default ignores the request without telling the caller.
	if (canBeDefaultControl ())
		useAttributes ().setInt (kDefaultControlKey, 1);
}

bool UControl::isDefaultControl () const
{
	// The presence of the key is the mark; its stored number is not read.
	return attributes && attributes->contains (kDefaultControlKey);
}

//------------------------------------------------------------------------
// UControl: reset, clicks and focus
//------------------------------------------------------------------------

bool UControl::isResetClick ()
{
	if (!gController || gController->getMouseButtons () != kLeftButton)
		return false;
	GEditModifierPool* pool = GEditModifierPool::instance ();
	GEditModifiers* set = pool ? pool->findModifiers (kModifierSet) : nullptr;
	if (!set)
		return false;
	// Bits 0 mean no combination selects the reset, not a plain click.
	int32 keys = set->getModifiers (kResetAction);
	// The match is exact: when the action needs 4, modifiers of 4 pass, but 5, with Shift added,
	// do not.
	return keys != 0 && currentModifiers () == static_cast<uint32> (keys);
}

bool UControl::resetToDefault ()
{
	// The click is tested first, so the value is left alone on an ordinary click.
	return isResetClick () && value->resetToDefault ();
}

void UControl::reportValueClick ()
{
	FUnknown* owner = value->getOwner ();
	if (!owner)
		return;
	IValueClickHandler* handler = nullptr;
	// A successful query hands over a reference, which is released after the call. An owner
	// without this interface is simply not told.
	if (owner->queryInterface (IValueClickHandler::iid, reinterpret_cast<void**> (&handler)) != kResultOk || !handler)
		return;
	handler->valueClicked (static_cast<IValue*> (value), static_cast<int32> (currentModifiers ()));
	handler->release ();
}

bool UControl::takeAncestorControllerFocus ()
{
	for (UView* view = getParent (); view; view = view->getParent ())
		if (view->isKindOf ("UBaseView"))
		{
			// Base views do not take the controller focus yet.
		}
	return false;
}

//------------------------------------------------------------------------
// UControl: commands, tooltips and plugs
//------------------------------------------------------------------------

bool UControl::getCommand (FString& category, FString& commandName)
{
	const char8* c = textAttribute (attributes, kCommandCategoryKey);
	const char8* n = textAttribute (attributes, kCommandNameKey);
	// Both strings are always overwritten, with an empty text for a missing attribute, so nothing
	// from an earlier call remains.
	category.assign (c ? c : "");
	commandName.assign (n ? n : "");
	return c && n;
}

bool UControl::hasTooltip () const
{
	if (UView::hasTooltip ())
		return true;
	const char8* category = textAttribute (attributes, kCommandCategoryKey);
	const char8* commandName = textAttribute (attributes, kCommandNameKey);
	String title;
	String keys;
	bool hasKey = false;
	// The command must exist and have a key; its title and key texts are fetched but not used
	// here.
	return category && commandName && findCommand (category, commandName, title, hasKey, keys) && hasKey;
}

void UControl::getTooltip (FString& text, const UPoint& where)
{
	// The window's controller is asked first; the value's owner is asked only when there is no
	// such controller, not when the controller declines.
	CmObject* handler = windowController (this);
	if (!handler)
		handler = castToCmObject (value->getOwner ());
	if (handler)
	{
		FMessage* message = new (std::nothrow) FMessage ("GetToolTip");
		CmString* result = new (std::nothrow) CmString;
		UPoint* point = new (std::nothrow) UPoint (where);
		if (message && result && point)
		{
			message->setObject ("control", this, false);
			message->setObject ("result", result, false);
			message->setObject ("where", point, true);
			// The message now owns the point. Clearing the local pointer keeps the cleanup below
			// from releasing it a second time.
			point = nullptr;
			// An answer of 1 settles the text even when the result is empty; any other answer
			// falls through to the command.
			if (handler->handleMessage (message) == 1)
			{
				text.assign (result->getString ());
				message->release ();
				result->release ();
				return;
			}
		}
		// Still set only when one of the three allocations failed and the point was never handed
		// over.
		if (point)
			point->release ();
		if (result)
			result->release ();
		if (message)
			message->release ();
	}

	const char8* category = textAttribute (attributes, kCommandCategoryKey);
	const char8* commandName = textAttribute (attributes, kCommandNameKey);
	String title;
	String keys;
	bool hasKey = false;
	if (category && commandName && findCommand (category, commandName, title, hasKey, keys))
	{
		// The view's own tooltip replaces the command's title but keeps the key text: title "Undo"
		// with keys "Ctrl+Z" gives "Undo Ctrl+Z", or "Undo [!]" when no key is bound.
		if (tooltip.isEmpty ())
			text.assign (title);
		else
			text.assign (tooltip);
		if (hasKey)
		{
			text.append (" ");
			text.append (keys);
		}
		else
			text.append (" [!]");
		return;
	}
	UView::getTooltip (text, where);
}

bool UControl::getPlugValue (const UPoint& where, bool onlyWhenWanted, UValue*& result, FString& valueName)
{
	if (onlyWhenWanted && !isInteractive ())
		return false;
	// The control's own value is the answer unless both steps of the mapping below succeed.
	result = value;
	CmObject* owner = castToCmObject (value->getOwner ());
	CmObject* controller = windowController (this);
	if (owner && controller)
	{
		// Mapping takes two agreements: the owner must accept the value as a plug target, and only
		// then is the controller asked for a replacement.
		FMessage* ask = new (std::nothrow) FMessage ("IsPlugTarget");
		if (ask && sendWithValue (owner, ask, value) == 1)
		{
			FMessage* map = new (std::nothrow) FMessage ("MapPlugValue");
			if (map && sendWithValue (controller, map, value) == 1)
			{
				CmObject* mapped = map->getObject ("MappedValue");
				// An object of another class is ignored, so the cast is valid and the control's
				// own value stays the result.
				if (mapped && mapped->isKindOf (UValue::classID ()))
					result = static_cast<UValue*> (mapped);
			}
			if (map)
				map->release ();
		}
		if (ask)
			ask->release ();
	}

	// The name comes from the first source that has one: the view's name, the owner's reply, then
	// the tooltip.
	valueName.assign (name);
	if (valueName.isEmpty () && owner)
	{
		FMessage* ask = new (std::nothrow) FMessage ("Get Value Name");
		if (ask)
		{
			ask->setString ("String", u"");
			sendWithValue (owner, ask, value);
			// The reply is read from the message itself; the owner's return code is not consulted.
			if (const char16* answer = ask->getString ("String"))
				valueName.assign (answer);
			ask->release ();
		}
	}
	if (valueName.isEmpty ())
		getTooltip (valueName, where);
	return result != nullptr;
}

//------------------------------------------------------------------------
// UControl: pop-up template
//------------------------------------------------------------------------

void UControl::setPopupTemplate (const char8* templateName, FUnknown* controller)
{
	if (!templateName || !*templateName)
	{
		if (attributes)
		{
			attributes->remove (kPopupTemplateKey);
			attributes->remove (kPopupControllerKey);
		}
		return;
	}
	useAttributes ().setString8 (kPopupTemplateKey, templateName, false);
	// Stored only when given; openPopupTemplate turns to the value's owner when it finds no stored
	// controller.
	if (controller)
		attributes->setUnknown (kPopupControllerKey, controller, 0);
}

const char8* UControl::getPopupTemplateName () const
{
	return textAttribute (attributes, kPopupTemplateKey);
}

bool UControl::mouseDown (const UPoint& where)
{
	if (UView::mouseDown (where))
		return true;
	return openPopupTemplate ();
}

bool UControl::openPopupTemplate ()
{
	// A template name can only come from the attribute table, so passing this test also proves
	// that the table used below exists.
	if (!value->isEnabled () || !getPopupTemplateName ())
		return false;
	FUnknown* controller = attributes->getUnknown (kPopupControllerKey);
	if (!controller)
		controller = value->getOwner ();
	UWindow* window = getWindow ();
	if (!window || !controller)
		return false;
	IController* templateController = nullptr;
	if (controller->queryInterface (IController::iid, reinterpret_cast<void**> (&templateController)) != kResultOk ||
	    !templateController)
		return false;
	// A wizard that is currently active takes precedence over the shared instance.
	UIWizard* builder = UIWizard::current ? UIWizard::current : UIWizard::getInstance ();
	UView* view = builder ? builder->createViewFromTemplate (getPopupTemplateName (), templateController, 0) : nullptr;
	// The reference from the query is needed only while the view is built, and is dropped whether
	// or not that worked.
	templateController->release ();
	// Only a base view can open a window; this check is what makes the later cast to UBaseView
	// valid.
	if (view && !view->isKindOf ("UBaseView"))
	{
		view->release ();
		view = nullptr;
	}
	if (!view)
		return false;

	// The pop-up may end with this control's window: the control stays
	// while it runs.
	addRef ();
	// The pop-up opens at the control's top right corner. The frame is in the parent's
	// coordinates, so the parent converts the point to the screen.
	UPoint corner (frame.rect.right, frame.rect.top);
	if (parent)
		parent->localToScreen (corner);
	UWindow* popup = static_cast<UBaseView*> (view)->openWindow (3, false, false);
	view->release ();
	if (!popup)
	{
		// Balances the addRef above; each exit after it has to do the same.
		release ();
		return false;
	}
	popup->setController (nullptr);
	popup->setStyleFlag (UWindow::kReturnCloses | UWindow::kEscapeCloses, true);
	popup->setPosition (corner);
	popup->show ();
	EnabledViewFilter enabled;
	// The first enabled view gets the focus, so that keys work at once. This has to come before
	// runPopup, which returns only when the pop-up has ended.
	if (UView* first = popup->findFirstDeepest (enabled))
	{
		popup->setFocusView (first);
		if (gDesktop)
			gDesktop->restoreWindowFocus (popup);
	}
	// The cast is unchecked and relies on openWindow having made a UPopupWindow for the arguments
	// above.
	UPopupWindow::runPopup (static_cast<UPopupWindow*> (popup));
	// This may be the last reference, so no member may be touched afterwards.
	release ();
	return true;
}

//------------------------------------------------------------------------
// UPlatformControl
//------------------------------------------------------------------------

UPlatformControl::UPlatformControl (const URect& frameRect, const char8* text, UValue* newValue, int32 newStyle)
: UControl (frameRect, text, newValue, newStyle)
{
	// The native control is placed in window coordinates, so it must follow when an ancestor moves
	// or resizes, even if this control's own frame stays the same.
	setAncestorSizeDependent (true);
	setAncestorMoveDependent (true);
}

UPlatformControl::UPlatformControl ()
{
	setAncestorSizeDependent (true);
	setAncestorMoveDependent (true);
}

// The native control is not copied: the new object starts without one and makes its own when
// attached.
UPlatformControl::UPlatformControl (const UPlatformControl& other) : UControl (other) {}

UPlatformControl::~UPlatformControl ()
{
	releaseNativeControl ();
}

CmObject* UPlatformControl::clone ()
{
	return new (std::nothrow) UPlatformControl (*this);
}

IPlatformControl* UPlatformControl::createNativeControl (const URect& rect)
{
	return createPlatformControl (this, rect);
}

URect UPlatformControl::getWindowRect ()
{
	// A control of 100 by 20 whose origin lies at (30, 40) in the window gives (30, 40, 130, 60).
	UPoint origin (0, 0);
	localToWindow (origin);
	return URect (origin.point.x, origin.point.y, origin.point.x + getWidth (), origin.point.y + getHeight ());
}

void UPlatformControl::releaseNativeControl ()
{
	if (IPlatformControl* old = nativeControl)
	{
		// Cleared before the release, so that calls coming back during it find no native control.
		nativeControl = nullptr;
		old->release ();
	}
}

void UPlatformControl::objectChanged (CmObject* object, int32 message)
{
	// The base class goes first: when the value is being destroyed it binds a private one, the
	// comparison below then fails, and the native control is not handed the dying value.
	UControl::objectChanged (object, message);
	if (nativeControl && value && object == static_cast<CmObject*> (value))
		nativeControl->valueChanged (value);
}

bool UPlatformControl::invalidRect (const URect& rect)
{
	if (nativeControl)
		nativeControl->invalidate (rect);
	return true;
}

bool UPlatformControl::setEnabled (bool enable)
{
	// Compares with the stored flag, so an unchanged state reaches neither the view nor the native
	// control.
	if (((viewFlags & kDisabled) == 0) == enable)
		return true;
	UView::setEnabled (enable);
	// Without a native control the state remains in the view flags, from which attachedToWindow
	// picks it up.
	if (nativeControl)
		nativeControl->setEnabled (enable);
	return true;
}

void UPlatformControl::focusGained ()
{
	// With a disabled value the native control does not receive the focus, although the view was
	// given it.
	if (nativeControl && (!value || value->isEnabled ()))
		nativeControl->setFocus ();
}

void UPlatformControl::focusLost ()
{
	if (nativeControl)
		nativeControl->releaseFocus ();
}

void UPlatformControl::setName (const char8* text)
{
	UView::setName (text);
	// Passes on the name as the view stored it, so narrow and wide texts take the same route.
	if (nativeControl)
		nativeControl->setText (name.text16 ());
}

void UPlatformControl::setName16 (const char16* text)
{
	UView::setName16 (text);
	if (nativeControl)
		nativeControl->setText (name.text16 ());
}

void UPlatformControl::setStyle (int32 newStyle)
{
	// The new word is stored first, so it is in place when the native control updates.
	UControl::setStyle (newStyle);
	if (nativeControl)
		nativeControl->updateStyle ();
}

bool UPlatformControl::moved ()
{
	if (nativeControl)
		nativeControl->setFrame (getWindowRect ());
	return true;
}

bool UPlatformControl::sizeChanged (const URect& /*oldSize*/)
{
	// A resize needs no path of its own, because moved passes position and size together.
	return moved ();
}

void UPlatformControl::ancestorSizeChanged ()
{
	moved ();
}

bool UPlatformControl::removedFromWindow (UView* parentView)
{
	// The native control goes before the base class takes the view out of the window.
	releaseNativeControl ();
	return UView::removedFromWindow (parentView);
}

bool UPlatformControl::attachedToWindow (UView* parentView)
{
	UWindow* window = getWindow ();
	if (!window)
		return false;
	if (window->hasStyle (kNoActivateWindow))
		setFocusable (false);
	// Attaching again without a removal in between would otherwise leak the earlier native
	// control.
	releaseNativeControl ();
	nativeControl = createNativeControl (getWindowRect ());
	if (!nativeControl)
		return false;
	// The new native control gets the current value now, since changes made before it existed
	// never reached it.
	nativeControl->valueChanged (value);
	if (viewFlags & kDisabled)
		nativeControl->setEnabled (false);
	// Reached only with a native control in place, so the base class never attaches a control that
	// could not be shown.
	return UView::attachedToWindow (parentView);
}
