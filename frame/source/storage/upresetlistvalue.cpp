/*
 * Makes the presets of a list and its sub-lists selectable as one integer value, and adds the
 * menu, the view and the commands around it. Presets are numbered through all lists, followed by
 * the entries of menu extensions, so one number serves as value, menu tag and selection. Choosing
 * a preset applies it to a target object or passes it to a handler with its context; in the other
 * direction, a change of the target looks up the preset that equals it. Storing, removing and
 * renaming work on the current number, and a controller maps named command values to them.
 */
#include "storage/upresetlistvalue.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fstring.h"
#include "collect/cmarray.h"
#include "gui/app/umenuvalue.h"
#include "gui/dialogs/ualertcontroller.h"
#include "gui/dialogs/ucommondialog.h"
#include "gui/dialogs/usavefailure.h"
#include "gui/dialogs/umenu.h"
#include "gui/skin/uiviewelement.h"
#include "gui/skin/uiviewwords.h"
#include "gui/utranslator.h"
#include "storage/upresetoptionmenu.h"

#include <cstring>
#include <new>

// 5E0C9A3B7F2D4C18A61B3E9D0C4F7A25 in stored byte order.
const FUID IPlugStateAccess::iid (0x3B9A0C5E, 0x184C2D7F, 0xA61B3E9D, 0x0C4F7A25);
const FUID IPresetMenuExtension::iid (0x6D1F2B84, 0x4E0A93C7, 0xB25D81E6, 0x3A7C4F90);

MetaClass UPresetListValue::metaClass ("UPresetListValue", nullptr, nullptr, &UValue::metaClass);
MetaClass UPresetControllerHook::metaClass ("UPresetControllerHook", nullptr, nullptr, &CmObject::metaClass);
MetaClass UPresetController::metaClass ("UPresetController", nullptr, nullptr, &FController::metaClass);

namespace presetvalue {

// Bits taken out of the mode given to the handler constructor before kHandlerMode is set; of a
// mode 0xF only 0x2 survives.
constexpr uint16 kHandlerClearedBits = 0x1 | 0x4 | 0x8;
// The class whose instance holds the menu extensions; none is registered by
// the program itself.
constexpr const char8* kExtensionsClass = "PresetMenuExtensions";

FTranslatedString typeInName ("Type In Preset Name");
FTranslatedString nameLabel ("Name");
// The text is used as a printf format with the preset name as its one argument, so a translation
// has to keep the single %s.
FTranslatedString overwriteQuestion ("There already is a preset named\n\"%s\"!\nDo you want to overwrite it?");
FTranslatedString readOnlyWarning ("There already is a preset named\n\"%s\"!\nIt is read only. You cannot overwrite it!");
FTranslatedString invalidPreset ("Preset is invalid!");
// Shown for a preset without a name, with its flat number counted from one.
FTranslatedString unnamedPreset ("Preset %d");
FTranslatedString overwriteButton ("Overwrite");
FTranslatedString cancelButton ("Cancel");
FTranslatedString okButton ("OK");
FTranslatedString savePreset ("Save Preset");
FTranslatedString savePresetDots ("Save Preset...");
FTranslatedString removePreset ("Remove Preset");
FTranslatedString renamePreset ("Rename Preset");

// In such a list getPresetObject gives a new object that the caller must release, and names must
// be unique. Applying, matching, storing and replacing all branch on this.
bool isFolderList (FPresetList* list)
{
	return list && list->getStorageKind () == 2;
}

// Looks in this list alone, not in its sub-lists; the result is an index within the list. Of
// several presets with one name the first is found.
int32 findPresetNamed (FPresetList* list, const String& name)
{
	for (int32 i = 0; i < list->countPresets (false); i++)
	{
		const char16* presetName = list->getPresetName (i);
		if (presetName && ConstString (presetName) == name)
			return i;
	}
	return -1;
}

// Moves presets in and out of any context that answers IPlugStateAccess. It keeps no state of its
// own, so one instance can serve all contexts; a context without that interface provides null and
// ignores an applied preset.
class PlugStateHandler final: public IPresetHandler
{
public:
	CmObject* provideObject (FUnknown* context) override
	{
		IPlugStateAccess* access = stateAccessOf (context);
		return access ? access->getState () : nullptr;
	}
	void applyPreset (FUnknown* context, CmObject* object) override
	{
		if (IPlugStateAccess* access = stateAccessOf (context))
			access->setState (object);
	}

private:
	static IPlugStateAccess* stateAccessOf (FUnknown* context)
	{
		void* found = nullptr;
		if (!context || context->queryInterface (IPlugStateAccess::iid, &found) != kResultOk || !found)
			return nullptr;
		// The context keeps it alive.
		auto* access = static_cast<IPlugStateAccess*> (found);
		access->release ();
		return access;
	}
};

} // namespace presetvalue

using namespace presetvalue;

// The handler is made on the first call and shared from then on. Callers must not delete it.
IPresetHandler* UPresetListValue::getPlugStateHandler ()
{
	static PlugStateHandler handler;
	return &handler;
}

//------------------------------------------------------------------------------
// UPresetListValue
//------------------------------------------------------------------------------

UPresetListValue::UPresetListValue (CmObject* target, FPresetList* list, uint16 mode)
: presetList (list), emptyText (u"-"), presetMode (mode), targetPointer (nullptr, this)
{
	if (presetList)
		presetList->retain ();
	createExtensions ();
	if (target)
	{
		// The target is set first because objectChanged compares against it. That call then finds
		// the preset equal to the target, with notification off so that choosing the starting
		// index is not announced as a change.
		targetPointer.setTarget (target);
		enableNotification (false);
		objectChanged (target, kChanged);
		enableNotification (true);
	}
}

// The context is counted, but the handler is kept as a bare pointer and must outlive this value
// and its clones. No target is set, so presets go out through the handler alone.
UPresetListValue::UPresetListValue (FUnknown* context, FPresetList* list, IPresetHandler* handler, uint16 mode)
: presetList (list), emptyText (u"-"), presetMode (static_cast<uint16> ((mode & ~kHandlerClearedBits) | kHandlerMode)),
  targetPointer (nullptr, this), handlerContext (context), presetHandler (handler)
{
	if (presetList)
		presetList->retain ();
	if (handlerContext)
		handlerContext->addRef ();
	createExtensions ();
}

UPresetListValue::UPresetListValue (const UPresetListValue& other)
: UValue (other), presetList (other.presetList), currentIndex (other.currentIndex), emptyText (other.emptyText),
  extensions (other.extensions), presetMode (other.presetMode), targetPointer (other.targetPointer.getTarget (), this),
  handlerContext (other.handlerContext), presetHandler (other.presetHandler)
{
	// The copy shares the list, the extensions and the context with the original and takes its own
	// reference on each, since both destructors release them.
	if (presetList)
		presetList->retain ();
	if (extensions)
		extensions->addRef ();
	if (handlerContext)
		handlerContext->addRef ();
}

UPresetListValue::~UPresetListValue ()
{
	if (presetList)
		presetList->releaseList ();
	if (extensions)
	{
		// Clones share the container, so only its last holder may empty it; doing so earlier would
		// take the entries away from the others.
		if (extensions->getRefCount () == 1)
			extensions->removeAll ();
		extensions->release ();
	}
	targetPointer.setTarget (nullptr);
	if (handlerContext)
		handlerContext->release ();
}

CmObject* UPresetListValue::clone ()
{
	return new (std::nothrow) UPresetListValue (*this);
}

void UPresetListValue::createExtensions ()
{
	// With no class registered under that name, extensions stays null and the numbering ends with
	// the presets.
	ClassFactory* factory = ClassFactory::instance ();
	FUnknown* made = factory ? factory->createInstance (kExtensionsClass) : nullptr;
	if (!made)
		return;
	// The factory's reference is kept with the container. An instance of another class is of no
	// use here and is given back.
	extensions = dynamic_cast<CmContainer*> (made);
	if (!extensions)
		made->release ();
}

// Null for an element that does not offer the interface. The methods that number, name, run or
// list the entries all skip such an element, which keeps their numbers in step.
IPresetMenuExtension* UPresetListValue::extensionAt (int32 index) const
{
	CmObject* element = extensions ? extensions->at (index) : nullptr;
	if (!element)
		return nullptr;
	void* found = nullptr;
	if (element->queryInterface (IPresetMenuExtension::iid, &found) != kResultOk || !found)
		return nullptr;
	// The element keeps it alive.
	auto* extension = static_cast<IPresetMenuExtension*> (found);
	extension->release ();
	return extension;
}

//------------------------------------------------------------------------------
// Flat numbering
//------------------------------------------------------------------------------

void UPresetListValue::collectLists (CmArray& lists) const
{
	if (!presetList)
		return;
	// The array grows while the loop walks it, which gives the lists level by level: a root A with
	// sub-lists B and C, where B holds D, yields A, B, C, D. This order defines the flat numbers,
	// so changing it changes what a number means.
	lists.add (presetList);
	for (int32 next = 0; next < lists.getCount (); next++)
	{
		auto* list = static_cast<FPresetList*> (lists.at (next));
		for (int32 i = 0; i < list->countSubLists (); i++)
			if (FPresetList* sub = list->getSubList (i))
				lists.add (sub);
	}
}

// Counts presets only. The result is also the number of the first extension separator.
int32 UPresetListValue::countAllPresets () const
{
	CmArray lists;
	collectLists (lists);
	int32 count = 0;
	for (int32 i = 0; i < lists.getCount (); i++)
		count += static_cast<FPresetList*> (lists.at (i))->countPresets (false);
	return count;
}

// Turns a flat number into a list and an index within it. With 3 presets in the root and 2 in its
// first sub-list, number 4 passes the root as 4 - 3 = 1 and gives index 1 of the sub-list. Numbers
// of extension entries, and negative ones, fail and leave null and -1.
bool UPresetListValue::resolveIndex (int32 flatIndex, FPresetList*& list, int32& index) const
{
	list = nullptr;
	index = -1;
	if (!presetList || flatIndex < 0)
		return false;
	// A number within the root list, or a root without sub-lists, is settled without collecting
	// the lists.
	if (presetList->countSubLists () == 0 || flatIndex < presetList->countPresets (false))
	{
		if (flatIndex >= presetList->countPresets (false))
			return false;
		list = presetList;
		index = flatIndex;
		return true;
	}
	CmArray lists;
	collectLists (lists);
	for (int32 i = 0; i < lists.getCount (); i++)
	{
		auto* candidate = static_cast<FPresetList*> (lists.at (i));
		int32 count = candidate->countPresets (false);
		if (flatIndex < count)
		{
			list = candidate;
			index = flatIndex;
			return true;
		}
		flatIndex -= count;
	}
	return false;
}

// The flat number of the list's first preset, or -1 for a list outside the tree. An empty list
// gives the number at which the next list starts.
int32 UPresetListValue::getFlatIndexOfList (FPresetList* wanted) const
{
	CmArray lists;
	collectLists (lists);
	int32 flat = 0;
	for (int32 i = 0; i < lists.getCount (); i++)
	{
		auto* list = static_cast<FPresetList*> (lists.at (i));
		if (list == wanted)
			return flat;
		flat += list->countPresets (false);
	}
	return -1;
}

//------------------------------------------------------------------------------
// The value
//------------------------------------------------------------------------------

int32 UPresetListValue::getMinValue ()
{
	// -1 stands for no preset and is part of the range only while notification is on.
	return (options & kNotificationOff) ? 0 : -1;
}

int32 UPresetListValue::getMaxValue ()
{
	// An extension takes one number for its separator and one for each entry. With 6 presets and
	// one extension of 3 entries the maximum is 5 + 3 + 1 = 9: the separator is 6, the entries are
	// 7 to 9.
	int32 maximum = countAllPresets () - 1;
	if (extensions)
		for (int32 i = 0; i < extensions->getCount (); i++)
			if (IPresetMenuExtension* extension = extensionAt (i))
				maximum += extension->getEntryCount () + 1;
	return maximum;
}

// Selects and applies a preset, or runs an extension entry. An entry acts as a command: it leaves
// currentIndex alone, so it can work on the preset that is still selected.
void UPresetListValue::setIntValue (int32 index)
{
	// With notification off the number is only stored, neither limited nor applied, so it may then
	// also be that of an extension entry.
	if (options & kNotificationOff)
	{
		currentIndex = index;
		return;
	}
	index = constrainValue (index);
	int32 presets = countAllPresets ();
	if (index < presets)
	{
		// Choosing the selected preset again applies it once more, which brings back its state
		// after edits, but announces no change. An index of -1 also comes this way and applies
		// nothing, because resolveIndex refuses it.
		if (index != currentIndex)
		{
			currentIndex = index;
			applyCurrentPreset ();
			notifyChange (kChanged);
		}
		else
			applyCurrentPreset ();
		return;
	}
	// Here place is the number of the extension's separator. With 6 presets and 3 entries, index 8
	// runs entry 8 - 6 - 1 = 1, the second. The separator itself gives -1, which performEntry has
	// to tolerate.
	int32 place = presets;
	for (int32 i = 0; extensions && i < extensions->getCount (); i++)
	{
		IPresetMenuExtension* extension = extensionAt (i);
		if (!extension)
			continue;
		int32 count = extension->getEntryCount ();
		if (index <= place + count)
		{
			// In handler mode the extension gets the context the handler works on, otherwise this
			// value, together with a null handler.
			FUnknown* target = presetHandler ? handlerContext : static_cast<FUnknown*> (static_cast<IValue*> (this));
			extension->performEntry (index - place - 1, target, presetHandler);
			return;
		}
		place += count + 1;
	}
}

// Sends the current preset one of four ways: to the handler, as attributes into the target, as the
// new object itself, or as a clone. Without a selected preset it does nothing.
void UPresetListValue::applyCurrentPreset ()
{
	FPresetList* list = nullptr;
	int32 index = -1;
	if (!resolveIndex (currentIndex, list, index))
		return;
	// Decides two things below: whether the reference is ours to release, and whether the object
	// can be handed on without a copy.
	const bool fresh = isFolderList (list);
	CmObject* object = list->getPresetObject (index);
	if (!object)
	{
		UAlertController::showAlert (invalidPreset.get (), UAlertController::kWarning, okButton.get (), nullptr, nullptr,
		                             nullptr);
		// A preset that gives no object cannot stay selected, so the value falls back to none and
		// says so.
		currentIndex = -1;
		notifyChange (kChanged);
		return;
	}
	// Folder lists read a new object each time.
	TRefHolder<CmObject> held (object, !fresh);
	CmObject* target = targetPointer.getTarget ();
	if (presetHandler)
		presetHandler->applyPreset (handlerContext, object);
	else if (!target)
		return;
	else if (isAttributeMode ())
	{
		// In attribute mode the target stays the same object and only its contents change, so it
		// has to announce the change itself. A preset of another class is skipped.
		if (object->isKindOf (FAttributes::classID ()))
		{
			target->restoreAttributes (static_cast<FAttributes*> (object));
			target->notifyChange (kChanged);
		}
	}
	else if (fresh)
		targetPointer.applyObject (object, this);
	else if (CmObject* copy = object->clone ())
	{
		// The list keeps its own object; the target gets a clone, so that later edits do not alter
		// the stored preset.
		targetPointer.applyObject (copy, this);
		copy->release ();
	}
}

void UPresetListValue::objectChanged (CmObject* changedObject, int32 message)
{
	// Messages from anything but the target, and null senders, go to the base class.
	CmObject* target = targetPointer.getTarget ();
	if (!changedObject || changedObject != target)
	{
		UValue::objectChanged (changedObject, message);
		return;
	}
	// Matching needs preset objects that can be compared with the target. A folder list would have
	// to read each one anew, and attribute mode stores attribute trees instead.
	if (!presetList || isFolderList (presetList) || isAttributeMode ())
		return;
	CmArray objects;
	// The position found is used as a flat number, so this depends on collectObjects returning the
	// objects in the order of that numbering.
	presetList->collectObjects (&objects);
	int32 found = -1;
	for (int32 i = 0; i < objects.getCount (); i++)
		if (objects.at (i)->isEqual (target))
		{
			found = i;
			break;
		}
	// No equal preset gives -1, so editing the target away from its preset deselects it. Nothing
	// is applied here, since the target already has the state.
	if (found != currentIndex)
	{
		currentIndex = found;
		notifyChange (kChanged);
	}
}

int32 UPresetListValue::handleMessage (FMessage* message)
{
	// The menu items carry flat numbers as tags, so a tag can be set as the value directly,
	// extension entries included.
	if (message && message->isMessage ("MenuSelect"))
		setIntValue (static_cast<int32> (message->getInt64 ("Tag")));
	return 1;
}

// Selects by name across all lists, the first match in flat order winning. A match at index 1 of
// the second list, after a root of 3 presets, gives 3 + 1 = 4. A name that is not found selects
// nothing.
tresult UPresetListValue::setText (const char16* text)
{
	int32 found = -1;
	CmArray lists;
	collectLists (lists);
	int32 flat = 0;
	ConstString wanted (text ? text : u"");
	for (int32 i = 0; i < lists.getCount () && found < 0; i++)
	{
		auto* list = static_cast<FPresetList*> (lists.at (i));
		int32 at = findPresetNamed (list, String (wanted));
		if (at >= 0)
			found = flat + at;
		flat += list->countPresets (false);
	}
	setIntValue (found);
	return kResultOk;
}

void UPresetListValue::toString (String& text)
{
	text.assign (u"");
	int32 presets = countAllPresets ();
	// Covers -1; both public constructors start emptyText as a single dash.
	if (currentIndex < 0)
	{
		text.assign (emptyText);
		return;
	}
	if (currentIndex < presets)
	{
		FPresetList* list = nullptr;
		int32 index = -1;
		if (!resolveIndex (currentIndex, list, index))
			return;
		const char16* name = list->getPresetName (index);
		String shown (name ? name : u"");
		// An unnamed preset with flat number 4 is shown as "Preset 5", in the translated wording.
		if (shown.isEmpty ())
			shown.printf (unnamedPreset.get (), currentIndex + 1);
		// A preset from a sub-list is shown with the list's name, such as "Drums - Warm", unless
		// the mode turns that off. Presets of the root list stand alone.
		if (list != presetList && !(presetMode & kNoListNameInText))
		{
			text.assign (list->getName ());
			text.append (u" - ");
			text.append (shown);
		}
		else
			text.assign (shown);
		return;
	}
	// The same walk as in setIntValue, giving titles instead of running entries. setIntValue
	// stores such numbers only with notification off, which lets a caller read an entry's text
	// without performing it.
	int32 place = presets;
	for (int32 i = 0; extensions && i < extensions->getCount (); i++)
	{
		IPresetMenuExtension* extension = extensionAt (i);
		if (!extension)
			continue;
		int32 count = extension->getEntryCount ();
		if (currentIndex == place)
		{
			text.assign (u"~-~");
			return;
		}
		if (currentIndex <= place + count)
		{
			const char16* title = extension->getEntryTitle (currentIndex - place - 1);
			text.assign (title ? title : u"");
			return;
		}
		place += count + 1;
	}
}

void UPresetListValue::setEmptyText (const char16* text)
{
	// No notification is sent, so a view that already shows the text does not learn of the change
	// from here.
	emptyText.assign (text ? text : u"");
}

//------------------------------------------------------------------------------
// Storing, removing, renaming
//------------------------------------------------------------------------------

int32 UPresetListValue::checkPresetName (FPresetList* list, const String& name, bool overwriteAllowed)
{
	// Answers the index of the preset to overwrite, -1 when the name is free, -2 when the user
	// gave up and -3 when another name is needed. An empty name is -3 without an alert.
	if (name.isEmpty ())
		return -3;
	int32 k = list ? findPresetNamed (list, name) : -1;
	if (k < 0)
		return -1;
	String message;
	// A rename does not allow overwriting, so for it a taken name always ends in the warning below
	// and never yields an index.
	if (overwriteAllowed && list->isPresetModifiable (k))
	{
		message.printf (overwriteQuestion.get (), name.text16 ());
		int32 answer = UAlertController::showAlert (message.text16 (), UAlertController::kQuestion,
		                                            overwriteButton.get (), cancelButton.get (), nullptr, nullptr);
		// Answer 1 is the first button, here Overwrite; anything else counts as giving up.
		return answer == 1 ? k : -2;
	}
	message.printf (readOnlyWarning.get (), name.text16 ());
	int32 answer = UAlertController::showAlert (message.text16 (), UAlertController::kWarning, okButton.get (),
	                                            cancelButton.get (), nullptr, nullptr);
	// After OK the user may type another name, after Cancel the whole operation ends.
	return answer == 1 ? -3 : -2;
}

// Returns the object to store with a reference that the list takes over. Null alone means there is
// no target; failed tells the caller that attributes could not be stored.
CmObject* UPresetListValue::makeStoredObject (FPresetList* list, bool& failed)
{
	failed = false;
	CmObject* target = targetPointer.getTarget ();
	if (!isAttributeMode ())
	{
		if (!target)
			return nullptr;
		// A folder list gets the target itself with an extra reference. Other lists get a clone,
		// which later changes of the target do not reach.
		if (isFolderList (list))
		{
			target->addRef ();
			return target;
		}
		return target->clone ();
	}
	auto* tree = new (std::nothrow) FAttributes;
	if (!tree || !target || !target->storeAttributes (tree))
	{
		if (tree)
			tree->release ();
		failed = true;
		return nullptr;
	}
	return tree;
}

// Replaces preset k without losing it when the new one cannot be added. The object's reference is
// used up on every path; the result is the new preset's index or -1.
int32 UPresetListValue::replacePreset (FPresetList* list, int32 k, CmObject* object, const String& name)
{
	if (!isFolderList (list))
	{
		// The new preset goes before the old one, which goes only then.
		int32 added = list->addPreset (object, name, true, k);
		// The insertion moved the old preset one place on: with k = 2 the new one stands at 2 and
		// the old one at 3. When adding failed, the old one is still at k and must stay.
		if (added >= 0)
			list->removePreset (added + 1);
		return added;
	}
	// A folder list cannot hold two files of one name: the old file is
	// renamed aside and removed once the new one is written.
	String aside;
	// Looks for a free name by counting up: "Bass (1)", then "Bass (2)", and so on.
	for (int32 n = 1; n < 1000; n++)
	{
		aside.printf (u"%s (%d)", name.text16 (), n);
		if (findPresetNamed (list, aside) < 0)
			break;
	}
	// addPreset, which would take over the object's reference, is not reached here, so it has to
	// be released.
	if (!list->renamePreset (k, aside))
	{
		if (object)
			object->release ();
		return -1;
	}
	int32 added = list->addPreset (object, name, true, k);
	// The old preset is looked up again by its temporary name, because adding may have moved it
	// from k.
	int32 old = findPresetNamed (list, aside);
	if (added < 0)
	{
		// Gives the old preset its name back, so a failed write leaves the list as it was.
		if (old >= 0)
			list->renamePreset (old, name);
		return -1;
	}
	if (old >= 0)
		list->removePreset (old);
	// Removing the old preset may have shifted the new one, so the index from addPreset is no
	// longer used.
	return findPresetNamed (list, name);
}

// Asks for a name, stores the current state under it and selects the result. False covers a
// missing list, a cancelled dialog and a failed store; only the last of these shows a failure
// alert.
bool UPresetListValue::storePreset (const char16* title)
{
	if (!presetList)
		return false;
	CmObject* handlerObject = nullptr;
	if (presetHandler)
	{
		// Fetched before the user is asked, so that no name has to be typed when there is nothing
		// to store.
		handlerObject = presetHandler->provideObject (handlerContext);
		if (!handlerObject)
			return false;
	}
	// Takes over the reference from provideObject and gives it back on each return below.
	TRefHolder<CmObject> heldHandlerObject (handlerObject, false);

	FPresetList* list = nullptr;
	int32 index = -1;
	String name;
	// The new preset goes into the list of the selected one, or into the root without a selection.
	// The old name is proposed only when that preset may be overwritten.
	if (resolveIndex (currentIndex, list, index))
	{
		if (list->isPresetModifiable (index))
			if (const char16* current = list->getPresetName (index))
				name.assign (current);
	}
	else
		list = presetList;

	// Starts as "ask again" so that the dialog appears at least once. After a refused name the
	// loop offers the text typed last.
	int32 check = -3;
	while (check == -3)
	{
		String answer;
		if (!UCommonDialog::askText (title ? title : typeInName.get (), nameLabel.get (), name.text16 (), answer, 0))
			return false;
		name.assign (answer);
		check = checkPresetName (list, name, true);
	}
	if (check == -2)
		return false;

	CmObject* object = nullptr;
	if (handlerObject)
	{
		// The list takes the reference it is handed; ours goes at the end.
		handlerObject->addRef ();
		object = handlerObject;
	}
	else
	{
		// A separate flag is needed because a null object alone does not mean that storing failed.
		bool failed = false;
		object = makeStoredObject (list, failed);
		if (failed)
		{
			alertSaveFailure (name.text16 (), 0);
			return false;
		}
	}

	// From here check is either an index to overwrite or -1 for a free name, since -2 has returned
	// and -3 keeps the loop going.
	int32 added = check >= 0 ? replacePreset (list, check, object, name) : list->addPreset (object, name, true, -1);
	if (added < 0)
	{
		// Said here, where the user asked for it, whoever called: the preset
		// of that name (when there was one) stays.
		const String& file = list->getFailedFileName ();
		alertSaveFailure (file.isEmpty () ? name.text16 () : file.text16 (), list->getFailedFileError ());
		return false;
	}
	// The index within the list becomes a flat number: a list starting at 3 with the preset added
	// at 2 gives 5. It is set directly, not through setIntValue, which would apply the preset just
	// stored back to the target.
	currentIndex = getFlatIndexOfList (list) + added;
	notifyChange (kChanged);
	return true;
}

bool UPresetListValue::removeCurrentPreset ()
{
	if (currentIndex < 0)
		return false;
	FPresetList* list = nullptr;
	int32 index = -1;
	if (resolveIndex (currentIndex, list, index))
		list->removePreset (index);
	// The selection is cleared instead of kept, because the same number may now belong to the
	// following preset, and setting that would apply it.
	setIntValue (-1);
	return true;
}

// Unlike toString it gives an unnamed preset an empty name, with no list name or number added. On
// false the text is left untouched.
bool UPresetListValue::getCurrentPresetName (String& name)
{
	FPresetList* list = nullptr;
	int32 index = -1;
	if (!resolveIndex (currentIndex, list, index))
		return false;
	const char16* current = list->getPresetName (index);
	name.assign (current ? current : u"");
	return true;
}

bool UPresetListValue::canRenameCurrentPreset ()
{
	FPresetList* list = nullptr;
	int32 index = -1;
	return resolveIndex (currentIndex, list, index) && list->isPresetModifiable (index);
}

// A null name asks the user; a given name is used without a dialog.
bool UPresetListValue::renameCurrentPreset (const char16* newName)
{
	FPresetList* list = nullptr;
	int32 index = -1;
	if (!resolveIndex (currentIndex, list, index) || !list->isPresetModifiable (index))
		return false;
	const char16* current = list->getPresetName (index);
	String oldName (current ? current : u"");
	String name;
	if (newName)
		name.assign (newName);
	else if (!UCommonDialog::askText (typeInName.get (), nameLabel.get (), oldName.text16 (), name, 0))
		return false;
	// An unchanged name counts as done. It must not reach the check below, which would find the
	// preset itself and report its name as taken.
	if (name == oldName)
		return true;
	// Only a free name goes on. Unlike storePreset this does not ask again after an empty or taken
	// name.
	if (checkPresetName (list, name, false) != -1)
		return false;
	if (!list->renamePreset (index, name))
		return false;
	notifyChange (kChanged);
	return true;
}

//------------------------------------------------------------------------------
// The preset menu
//------------------------------------------------------------------------------

namespace presetvalue {

// Tags the items with flat numbers, starting at firstFlat for this list; the handler gets them
// back through its menu message.
void appendPresetItems (UMenu* menu, FPresetList* list, int32 firstFlat, int32 selected, CmObject* handler)
{
	for (int32 i = 0; i < list->countPresets (false); i++)
	{
		const char16* name = list->getPresetName (i);
		UMenuItem* item = menu->appendCommandItem (name ? name : u"", firstFlat + i, handler);
		if (item && firstFlat + i == selected)
			item->setChecked (true);
	}
}

// Stored order: presets and sub-menus where the sub-lists stand.
void appendStoredOrder (UMenu* menu, FPresetList* list, UPresetListValue* value, int32 selected)
{
	// Each level looks up its own first number, so the tags agree with the flat numbering although
	// the menu shows the items in another order.
	int32 first = value->getFlatIndexOfList (list);
	int32 presetIndex = 0;
	CmArray& items = list->getItems ();
	for (int32 i = 0; i < items.getCount (); i++)
	{
		// Sub-lists stand among the presets, so presets need a counter of their own: for the items
		// preset, sub-list, preset the two presets are tagged first + 0 and first + 1.
		auto* item = static_cast<FPresetItem*> (items.at (i));
		if (FPresetList* sub = item->asList ())
		{
			auto* subMenu = new (std::nothrow) UMenu (sub->getName ().text16 (), 0, nullptr);
			if (!subMenu)
				continue;
			appendStoredOrder (subMenu, sub, value, selected);
			menu->appendItem (subMenu);
			continue;
		}
		const char16* name = list->getPresetName (presetIndex);
		UMenuItem* entry = menu->appendCommandItem (name ? name : u"", first + presetIndex, value);
		if (entry && first + presetIndex == selected)
			entry->setChecked (true);
		presetIndex++;
	}
}

constexpr uint32 kRootMenuFlag = 0x400;

} // namespace presetvalue

// Builds either the stored order or, for each list, its sub-menus followed by its presets;
// extension entries come last, in the root menu. The caller releases the menu. It is null when it
// could not be made and empty without a preset list.
UMenu* UPresetListValue::createPresetMenu ()
{
	auto* root = new (std::nothrow) UMenu (u"", kRootMenuFlag, nullptr);
	if (!root || !presetList)
		return root;
	if (presetMode & kStoredOrderMenu)
		appendStoredOrder (root, presetList, this, currentIndex);
	else
	{
		CmArray lists;
		collectLists (lists);
		// Runs parallel to lists: menus[i] is the menu that shows lists.at (i). A slot stays null
		// when its menu could not be made.
		std::vector<UMenu*> menus (static_cast<size_t> (lists.getCount ()), nullptr);
		menus[0] = root;
		int32 flat = 0;
		// Slot 0 is the root, so the first sub-list found belongs in slot 1.
		int32 nextList = 1;
		for (int32 i = 0; i < lists.getCount (); i++)
		{
			auto* list = static_cast<FPresetList*> (lists.at (i));
			UMenu* menu = menus[static_cast<size_t> (i)];
			// The sub-lists follow in the same order in the list of lists.
			for (int32 s = 0; s < list->countSubLists (); s++, nextList++)
			{
				FPresetList* sub = list->getSubList (s);
				auto* subMenu = new (std::nothrow) UMenu (sub ? sub->getName ().text16 () : u"", 0, nullptr);
				if (!subMenu || !menu)
				{
					// A sub-menu without a parent menu would have no owner, so it is released. Its
					// slot stays null, and its presets are left out.
					if (subMenu)
						subMenu->release ();
					continue;
				}
				menus[static_cast<size_t> (nextList)] = subMenu;
				menu->appendItem (subMenu);
			}
			if (menu)
				appendPresetItems (menu, list, flat, currentIndex, this);
			// Advances even when the list has no menu, so the tags of later lists stay right.
			flat += list->countPresets (false);
		}
	}
	// Uses the slots setIntValue expects: the separator at place, entry e at place + 1 + e.
	int32 place = countAllPresets ();
	for (int32 i = 0; extensions && i < extensions->getCount (); i++)
	{
		IPresetMenuExtension* extension = extensionAt (i);
		if (!extension)
			continue;
		root->appendCommandItem (u"~-~", place, this);
		int32 count = extension->getEntryCount ();
		for (int32 e = 0; e < count; e++)
		{
			const char16* entryTitle = extension->getEntryTitle (e);
			root->appendCommandItem (entryTitle ? entryTitle : u"", place + 1 + e, this);
		}
		place += count + 1;
	}
	return root;
}

// Lets the user pick a preset without applying it. The result comes straight from getPresetObject,
// so it is a new object from a folder list but one the list still holds otherwise; the caller must
// tell them apart before releasing it.
CmObject* UPresetListValue::choosePresetFromMenu (const UPoint& where, FPresetList* list)
{
	if (!list)
		return nullptr;
	// The cast picks the constructor that takes a target. With neither target nor handler, this
	// temporary value has nothing to apply a preset to.
	UPresetListValue* chooser = new (std::nothrow) UPresetListValue (static_cast<CmObject*> (nullptr), list, 0);
	if (!chooser)
		return nullptr;
	UMenu* menu = chooser->createPresetMenu ();
	CmObject* chosen = nullptr;
	if (menu)
	{
		UMenuItem* item = nullptr;
		if (menu->popup (where, -1, nullptr, UMenu::kNoPreselect, &item) >= 0 && item)
		{
			FPresetList* owner = nullptr;
			int32 index = -1;
			// The tag of a separator or an extension entry does not resolve, so such a choice
			// returns null. The item is used before its menu is released.
			if (chooser->resolveIndex (item->getTag (), owner, index))
				chosen = owner->getPresetObject (index);
		}
		menu->release ();
	}
	chooser->release ();
	return chosen;
}

//------------------------------------------------------------------------------
// UPresetControllerHook
//------------------------------------------------------------------------------

UPresetControllerHook::UPresetControllerHook (UPresetListValue* value, bool dots) : owner (value), showDots (dots) {}

tresult UPresetControllerHook::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IPresetMenuExtension::iid == iid)
	{
		addRef ();
		*obj = static_cast<IPresetMenuExtension*> (this);
		return kResultOk;
	}
	return CmObject::queryInterface (iid, obj);
}

// The indexes must match the cases in performEntry, and getEntryCount has to agree with both.
const char16* UPresetControllerHook::getEntryTitle (int32 index)
{
	switch (index)
	{
		case 0: return showDots ? savePresetDots.get () : savePreset.get ();
		case 1: return removePreset.get ();
		case 2: return renamePreset.get ();
		default: return nullptr;
	}
}

// Works on the value the hook was made with, not on the one passed in. Other indexes, such as the
// -1 of a separator, do nothing.
void UPresetControllerHook::performEntry (int32 index, FUnknown* /*valueOrContext*/, IPresetHandler* /*handler*/)
{
	if (!owner)
		return;
	switch (index)
	{
		case 0: owner->storePreset (nullptr); break;
		case 1: owner->removeCurrentPreset (); break;
		case 2:
			if (owner->canRenameCurrentPreset ())
				owner->renameCurrentPreset (nullptr);
			break;
		default: break;
	}
}

//------------------------------------------------------------------------------
// UPresetController
//------------------------------------------------------------------------------

namespace presetvalue {

constexpr int32 kPresetControlStart = 0x8000001;
constexpr int32 kMidiPlugCleared = 0x1;
constexpr int32 kMidiPlugSet = 0x220;
constexpr int32 kInvisibleBit = 0x2000000;
constexpr int32 kHideFirstBit = 0x4000000;

} // namespace presetvalue

// Takes over the caller's reference to the value: none is added here, yet the destructor releases
// one.
UPresetController::UPresetController (UPresetListValue* value) : listValue (value) {}

UPresetController::~UPresetController ()
{
	for (UValue* value : {static_cast<UValue*> (menuValue), storeValue, removeValue, renameValue})
		if (value)
		{
			// Someone else may still hold the value after the release, so its link to this
			// controller is cut first.
			value->setOwner (nullptr, 0, false);
			value->release ();
		}
	if (listValue)
		listValue->release ();
}

// Makes the value on first use and keeps it in the slot. The controller becomes its owner, so that
// changes arrive in objectChanged. After a failed allocation the slot stays null and the next call
// tries again.
UValue* UPresetController::makeCommandValue (UValue*& slot)
{
	if (!slot)
	{
		slot = new (std::nothrow) UValue;
		if (slot)
			slot->setOwner (asController (), 0, false);
	}
	return slot;
}

UValue* UPresetController::getValue (const char8* name)
{
	if (!name)
		return nullptr;
	if (std::strcmp (name, "preset list") == 0)
		return listValue;
	if (std::strcmp (name, "store preset") == 0)
		return makeCommandValue (storeValue);
	if (std::strcmp (name, "remove preset") == 0)
		return makeCommandValue (removeValue);
	if (std::strcmp (name, "rename preset") == 0)
		return makeCommandValue (renameValue);
	if (std::strcmp (name, "storeremovemenu") == 0)
	{
		if (!menuValue)
		{
			// The menu value works by tag, so its integer is the tag that objectChanged compares.
			// The local reference is dropped once the value has been given the menu.
			auto* menu = new (std::nothrow) UMenu (u"", 0, nullptr);
			if (!menu)
				return nullptr;
			menu->appendCommandItem (savePreset.get (), kStoreTag, nullptr);
			menu->appendCommandItem (u"~-~", 0, nullptr);
			menu->appendCommandItem (removePreset.get (), kRemoveTag, nullptr);
			menuValue = new (std::nothrow) UMenuValue (menu, UMenuValue::kTagMode);
			menu->release ();
			if (menuValue)
				menuValue->setOwner (asController (), 0, false);
		}
		return menuValue;
	}
	return nullptr;
}

UView* UPresetController::createView (UIViewElement* element, UIDescription* description)
{
	// Only a control element of the class "preset control" is handled here; everything else is
	// left to the base class.
	if (!element || !element->isKindOf (UIControlElement::kElementCode))
		return FController::createView (element, description);
	auto* control = static_cast<UIControlElement*> (element);
	String className;
	if (!control->getClassName (className) || className != ConstString ("preset control"))
		return FController::createView (element, description);
	int32 style = 0;
	// An element with properties takes its style from them, starting at a fixed value; one without
	// any takes it from its style words.
	if (control->countProperties (nullptr) > 0)
	{
		style = kPresetControlStart;
		// Replaces a bit instead of just adding some: 0x8000001 becomes 0x8000220.
		if (control->getPropertyBool ("midiplugstyle", false))
			style = (style & ~kMidiPlugCleared) | kMidiPlugSet;
		if (control->getPropertyBool ("invisible", false))
			style |= kInvisibleBit;
		if (control->getPropertyBool ("hidefirst", false))
			style |= kHideFirstBit;
	}
	else
	{
		int32 words = 0;
		if (control->getStyle (UIViewWords::textStyle, words))
			style |= words;
		if (control->getStyle (UIViewWords::optionMenuStyle, words))
			style |= words;
	}
	URect rect;
	element->getSizeRect (rect);
	// The view gets the same list value that getValue returns for "preset list", so both show one
	// selection.
	return new (std::nothrow) UPresetOptionMenu (rect, style, listValue);
}

void UPresetController::objectChanged (CmObject* changedObject, int32 message)
{
	if (!listValue || !changedObject)
	{
		FController::objectChanged (changedObject, message);
		return;
	}
	// changedObject is not null at this point, so a command value that was never made cannot
	// match. The menu value is told apart by its tag, and a tag that is neither of the two does
	// nothing.
	if (changedObject == menuValue)
	{
		int32 tag = menuValue->getIntValue ();
		if (tag == kStoreTag)
			listValue->storePreset (nullptr);
		else if (tag == kRemoveTag)
			listValue->removeCurrentPreset ();
	}
	else if (changedObject == storeValue && storeValue->getIntValue () != 0)
		listValue->storePreset (nullptr);
	else if (changedObject == removeValue && removeValue->getIntValue () != 0)
		listValue->removeCurrentPreset ();
	else if (changedObject == renameValue && renameValue->getIntValue () != 0)
		listValue->renameCurrentPreset (nullptr);
	else
		FController::objectChanged (changedObject, message);
}
