/*
 * Drives a find dialog for one text editor buffer and keeps its search history and options in the
 * settings. The constructor loads both into values that the dialog's controls are bound to by
 * name; openDialog builds the window from a template, and changes to the values come back through
 * objectChanged, which starts a search or closes the dialog. find reads those values, updates the
 * history and searches the buffer's view, then posts a message to itself to restore the focus.
 * closeDialog writes history and options back, whereas Escape, caught in onKey, closes without
 * storing.
 */
#include "gui/views/utextfindcontroller.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "collect/cmlinkedlist.h"
#include "collect/cmstring.h"
#include "gui/app/ubaseview.h"
#include "gui/app/ucontrol.h"
#include "gui/app/udesktop.h"
#include "gui/app/ukeyrouting.h"
#include "gui/app/ulistvalue.h"
#include "gui/app/utextvalue.h"
#include "gui/app/uwindow.h"
#include "gui/controls/utexteditor.h"
#include "gui/controls/utexteditorview.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "storage/fdefaultpool.h"
#include "storage/fdefaults.h"

#include <new>

MetaClass UTextFindConroller::metaClass ("UTextFindConroller", nullptr, nullptr, &FController::metaClass);

// One line; every tag after the first preceded by one blank.
const char8* const UTextFindConroller::kFindTextDialog =
    "<template name=\"FindTextDialog\" title=\"Find\" style=\"panelstyle|rememberpos|focusnavigation\" "
    "size=\"50,50,320,90\"> <font name=\"label\"> <control class=\"combobox\" name=\"findText\" menu=\"history\" "
    "size=\"10,10,200,20\" style=\"border\" just=\"left\" /> </font> <button name=\"findNext\" title=\"Find Next\" "
    "size=\"230,10,80,scheme.buttonheight\" attach=\"left\"/> <button name=\"close\" title=\"Close\" "
    "size=\"230,findNext.bottom+5,80,scheme.buttonheight\" attach=\"left\"/> <checkbox name=\"matchCase\" "
    "title=\"Match case\" size=\"10,40,10,20\" attach=\"left\"/> <checkbox name=\"matchWholeWord\" "
    "title=\"Match whole word\" size=\"10,60,10,20\" attach=\"left\"/> </template>";

namespace utextfindcontroller_detail {

constexpr const char8* kHistoryKey = "FindHistory";
constexpr const char8* kMatchCaseKey = "Match Case";
constexpr const char8* kMatchWholeWordKey = "Match Whole Word";
// A selection of this many UTF-16 bytes or more is no find text.
constexpr uint32 kMaxSelectionBytes = 50;
constexpr int32 kPopupKind = 3;

FDefaults* settingsGroup (const FString& name)
{
	FDefaultPool* pool = FDefaultPool::instance ();
	return pool ? pool->getDefaults (name.text8 (), 0, true) : nullptr;
}

} // namespace utextfindcontroller_detail

using namespace utextfindcontroller_detail;

// Accepts the control bound to the wanted value. The class test has to precede the cast to
// UControl; the visibility and focus tests apply only as the two flags ask.
bool UControlValueFilter::acceptView (UView* view)
{
	if (!anyVisibility && !view->isVisible ())
		return false;
	if (!view->isKindOf ("UControl"))
		return false;
	if (mustBeFocusable && !view->isFocusable ())
		return false;
	return static_cast<UControl*> (view)->getValue () == value;
}

//------------------------------------------------------------------------
// Construction
//------------------------------------------------------------------------

UTextFindConroller::UTextFindConroller (UTextEditorBuffer* newBuffer, const char8* name)
: buffer (newBuffer), settingsName (name ? name : "")
{
	// Balanced by the release in the destructor; the buffer may be null, and find then does
	// nothing.
	if (buffer)
		buffer->addRef ();
	// Null without a defaults pool; the options then start at 0 and no history is loaded.
	FDefaults* group = settingsGroup (settingsName);
	if (group)
	{
		history = static_cast<CmLinkedList*> (group->getObject (kHistoryKey, "CmLinkedList"));
		if (!history)
		{
			// A first use stores an empty list in the group, so closeDialog has one to fill.
			history = new CmLinkedList;
			history->ownership = 1;
			group->setObject (kHistoryKey, history);
		}
	}

	// The object has several bases at different addresses. The values, the messenger and the
	// desktop lookup have to be given the IController one to mean the same object.
	FUnknown* self = static_cast<IController*> (this);
	values.addStringValue (self, kFindText, "findText");
	values.addPlainValue (self, kFindNext, "findNext");
	values.addPlainValue (self, kClose, "close");
	values.addPlainValue (self, kMatchCase, "matchCase")->setIntValue (group ? group->getInt (kMatchCaseKey) : 0);
	values.addPlainValue (self, kMatchWholeWord, "matchWholeWord")
	    ->setIntValue (group ? group->getInt (kMatchWholeWordKey) : 0);
	values.addStringListValue (self, kHistory, "history");

	UStringListValue* list = historyValue ();
	if (history && list)
	{
		int32 taken = 0;
		for (int32 i = 0; i < history->getCount () && taken < kMaxHistory; i++)
		{
			// Null or foreign entries are skipped without using up the limit.
			CmObject* entry = history->at (i);
			if (!entry || !entry->isKindOf ("CmString"))
				continue;
			String text (*static_cast<CmString*> (entry));
			text.makeWide ();
			list->addString (text.text16 ());
			taken++;
		}
	}

	// The initial find text: a short selection, else the newest search.
	UTextEditorView* view = buffer ? buffer->getView () : nullptr;
	UTextEditorBuffer selected (true);
	auto* findText = static_cast<UStringValue*> (values.findValue (kFindText));
	// The size is in bytes: 24 UTF-16 units make 48 and are taken, 25 make 50 and are not.
	if (view && view->getSelectedText (selected) && selected.getUsedSize () < kMaxSelectionBytes)
	{
		// setString gets no length, so the text needs a terminating zero; it is added after the
		// size test and does not count there.
		selected.put (static_cast<char16> (0));
		findText->setString (static_cast<const char16*> (selected.getData ()));
	}
	else if (list && list->getCount () > 0)
		findText->setString (list->getStringAt (0));

	if (gController)
		gController->addKeyHandler (this);
}

UTextFindConroller::UTextFindConroller (const UTextFindConroller& other)
: FController (other), IKeyHandler (), values (other.values), buffer (other.buffer), settingsName (other.settingsName),
  history (other.history), copiedFrom (const_cast<UTextFindConroller*> (&other))
{
	if (buffer)
		buffer->addRef ();
	// The cloned values keep their owner, the original.
	copiedFrom->addRef ();
}

UTextFindConroller::~UTextFindConroller ()
{
	// A "requestFocus" still waiting reaches no destroyed controller.
	if (gMessenger)
		gMessenger->removePosted (static_cast<IController*> (this));
	if (gController)
		gController->removeKeyHandler (this);
	if (buffer)
		buffer->release ();
	if (copiedFrom)
		copiedFrom->release ();
}

CmObject* UTextFindConroller::clone ()
{
	return new (std::nothrow) UTextFindConroller (*this);
}

tresult UTextFindConroller::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IKeyHandler::iid == iid)
	{
		addRef ();
		*obj = static_cast<IKeyHandler*> (this);
		return kResultOk;
	}
	return FController::queryInterface (iid, obj);
}

UValue* UTextFindConroller::getValue (const char8* name)
{
	// The dialog's own values win over those of the base class with the same name.
	if (UValue* value = values.getValue (name))
		return value;
	return FController::getValue (name);
}

UStringListValue* UTextFindConroller::historyValue ()
{
	UValue* value = values.findValue (kHistory);
	return value && value->isKindOf ("UStringListValue") ? static_cast<UStringListValue*> (value) : nullptr;
}

UWindow* UTextFindConroller::getDialogWindow ()
{
	// Looked up on each call instead of remembered, so no pointer to a closed window is kept.
	return gDesktop ? gDesktop->findWindowByController (static_cast<IController*> (this)) : nullptr;
}

//------------------------------------------------------------------------
// The dialog
//------------------------------------------------------------------------

void UTextFindConroller::openDialog (UWindow* parent, const char8* templateName)
{
	UIWizard* wizard = UIWizard::instance;
	if (!wizard)
		return;
	if (!templateName)
	{
		templateName = "FindTextDialog";
		UIDescription* description = wizard->getDescription ();
		// A template of this name in the loaded description takes precedence over the built-in
		// text.
		if (!description || !description->findTemplate (templateName))
			wizard->addDescriptionText (kFindTextDialog);
	}
	UView* view = wizard->createViewFromTemplate (templateName, static_cast<IController*> (this), 0);
	if (!view)
		return;
	if (!view->isKindOf ("UBaseView"))
	{
		// The reference from createViewFromTemplate is given back here as well as on the normal
		// way out.
		view->release ();
		return;
	}
	auto* base = static_cast<UBaseView*> (view);
	base->setSettingsKey (settingsName.text8 ());
	UWindow* window = base->openWindow (kPopupKind, false, true);
	if (window)
	{
		if (parent)
			parent->addOwnedWindow (window);
		else if (gDesktop)
			gDesktop->addOwnedWindow (window);
	}
	view->release ();
}

void UTextFindConroller::closeDialog ()
{
	if (UWindow* window = getDialogWindow ())
		window->close ();
	UStringListValue* list = historyValue ();
	if (history && list)
	{
		// Rebuilt in the order of the dialog's list, newest first, so the next controller finds
		// the latest search at index 0.
		history->removeAll ();
		history->ownership = 1;
		for (int32 i = 0; i < list->getCount (); i++)
			history->append (new CmString (list->getStringAt (i)));
	}
	if (FDefaults* group = settingsGroup (settingsName))
	{
		group->setInt (kMatchCaseKey, values.findValue (kMatchCase)->getIntValue ());
		group->setInt (kMatchWholeWordKey, values.findValue (kMatchWholeWord)->getIntValue ());
	}
}

void UTextFindConroller::find ()
{
	String text;
	values.findValue (kFindText)->toString (text);
	text.makeWide ();
	UTextEditorView* view = buffer ? buffer->getView () : nullptr;
	// Nothing enters the history when there is no text or no view to search.
	if (text.isEmpty () || !view)
		return;
	// Each text once, newest first.
	if (UStringListValue* list = historyValue ())
	{
		// The old entry goes before the new one is put in front, as that would shift its index.
		// Searching for c in a, b, c leaves c, a, b.
		int32 index = list->indexOf (text.text16 ());
		if (index >= 0)
			list->removeStringAt (index);
		list->prependString (text.text16 ());
	}
	// Bit 0 stands for case, bit 1 for whole words; both together give 3.
	int32 options = 0;
	if (values.findValue (kMatchCase)->getIntValue ())
		options |= 0x1;
	if (values.findValue (kMatchWholeWord)->getIntValue ())
		options |= 0x2;
	// Keeps the view alive through the search, even if that drops other references.
	TRefHolder<UTextEditorView> keep (view);
	view->find (text.text16 (), options);

	// The focus goes back to the text field after the search.
	if (UWindow* window = getDialogWindow ())
	{
		UControlValueFilter filter (values.findValue (kFindText), true, false);
		if (UView* field = window->findView (filter))
		{
			auto* message = new FMessage ("requestFocus");
			// The reference keeps the field alive while the message waits in the queue.
			field->addRef ();
			message->setObject ("view", field, true);
			if (gMessenger)
				gMessenger->post (static_cast<IController*> (this), message);
			else
				message->release ();
		}
	}
}

void UTextFindConroller::objectChanged (CmObject* object, int32 /*message*/)
{
	auto* value = dynamic_cast<UValue*> (object);
	if (!value)
		return;
	switch (value->getTag ())
	{
		case kFindText: find (); break;
		case kFindNext:
			// A change back to 0 does not search again.
			if (value->getIntValue ())
				find ();
			break;
		case kClose:
			if (value->getIntValue ())
				closeDialog ();
			break;
		default: break;
	}
}

int32 UTextFindConroller::handleMessage (FMessage* message)
{
	// The buffer test keeps a controller without one from matching a message without a "Model".
	if (message->isMessage ("ModelCompare"))
		return buffer && message->getObject ("Model") == static_cast<CmObject*> (buffer) ? 1 : 0;
	if (message->isMessage ("requestFocus"))
	{
		CmObject* object = message->getObject ("view");
		if (object && object->isKindOf ("UView"))
			static_cast<UView*> (object)->takeFocus ();
		return 1;
	}
	if (message->isMessage ("Before Open"))
	{
		CmObject* object = message->getObject ("Window");
		if (object && object->isKindOf ("UWindow"))
		{
			// The window is not open yet and its views may not count as visible, hence the last
			// argument differs from the one in find.
			UControlValueFilter filter (values.findValue (kFindText), true, true);
			if (UView* field = static_cast<UWindow*> (object)->findView (filter))
				field->takeFocus ();
		}
		return 1;
	}
	return 0;
}

bool UTextFindConroller::onKey (const UKeyCode& key)
{
	// The handler stays registered for the controller's whole life, so other keys, Escape with a
	// modifier and Escape without an open dialog are answered false.
	if (key.virtualKey != kKeyEscape || key.modifiers != 0)
		return false;
	UWindow* window = getDialogWindow ();
	if (!window)
		return false;
	// History and options stay as stored.
	window->close ();
	return true;
}
