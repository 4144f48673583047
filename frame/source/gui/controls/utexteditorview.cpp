/*
 * Binds the platform's native text editor to a value and its buffer, and carries text, cursor,
 * font and key commands between them. The live text sits in the native editor: updateFromValue
 * pushes the value's text into it when the view joins a window, the value changes or a new buffer
 * is set, and updateValue pulls the text back. Calls to the native editor go through editor (),
 * which gives null while there is no native control, so font and background colour are also stored
 * here and applied on attaching. A key is first tried against the command manager's shortcuts,
 * then against the editor's own commands.
 */
#include "gui/controls/utexteditorview.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "collect/cmarray.h"
#include "graphed/gcommand.h"
#include "graphed/gcommandmanager.h"
#include "graphed/gkeycommand.h"
#include "gui/app/iplatformcontrol.h"
#include "gui/app/iplatformtexteditor.h"
#include "gui/controls/utexteditor.h"
#include "gui/dialogs/ualertcontroller.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/draw/uscheme.h"
#include "gui/utranslator.h"

#include <new>

MetaClass UTextEditorView::metaClass ("UTextEditorView", &createFObject<UTextEditorView>, nullptr,
                                      &UPlatformControl::metaClass);

namespace utexteditorview_detail {

constexpr int32 kEditorFont = 11;
constexpr int32 kEditorFontSize = 12;
constexpr int32 kEditorBackground = 28;

// The commands whose keys go to the command manager before the editor sees them.
const char8* const kManagerCommands[][2] = {{"Edit", "Find"}, {"Edit", "Find Next"}, {"File", "Save"}};
// The commands whose keys the native editor performs itself.
const char8* const kEditorCommands[][2] = {{"Edit", "Undo"}, {"Edit", "Redo"},       {"Edit", "Copy"},
                                           {"Edit", "Paste"}, {"Edit", "Cut"},        {"Edit", "Select All"},
                                           {"Edit", "Select None"}};

// The process-wide extra commands, in the order of registration; owns them.
CmArray& extraCommands ()
{
	// The lambda runs once, on first use, so commands can be registered before a view exists. The
	// static is a plain pointer, so the array is not destroyed at exit.
	static CmArray* list = [] {
		auto* made = new CmArray (0, 10);
		made->ownership = 1;
		return made;
	}();
	return *list;
}

// The class check is what makes the static_cast valid. Null and values of other classes both give
// null, so callers that treat those two differently have to test the value again.
UTextEditorValue* editorValueOf (UValue* value)
{
	return value && value->isKindOf ("UTextEditorValue") ? static_cast<UTextEditorValue*> (value) : nullptr;
}

} // namespace utexteditorview_detail

using namespace utexteditorview_detail;

//------------------------------------------------------------------------
// Construction
//------------------------------------------------------------------------

UTextEditorView::UTextEditorView (const URect& frame, UTextEditorBuffer* buffer, int32 style)
: UPlatformControl (frame, nullptr, nullptr, style)
{
	if (buffer)
		buffer->detectEncoding ();
	if (auto* made = new (std::nothrow) UTextEditorValue (buffer))
	{
		setValue (made);
		made->release ();  // the control keeps the only reference
	}
	// Comes last because init finds the buffer through the value that was just set and binds this
	// view to it.
	init ();
}

UTextEditorView::UTextEditorView (const URect& frame, UValue* newValue, int32 style)
: UPlatformControl (frame, nullptr, nullptr, style)
{
	if (newValue)
		setValue (newValue);
	else if (auto* made = new (std::nothrow) UTextEditorValue (nullptr))
	{
		setValue (made);
		made->release ();
	}
	init ();
}

// The cast selects the UValue constructor; a bare nullptr would fit the buffer constructor equally
// well and not compile.
UTextEditorView::UTextEditorView (const URect& frame, int32 style) : UTextEditorView (frame, static_cast<UValue*> (nullptr), style) {}

UTextEditorView::UTextEditorView (const URect& frame, const char8* name, UValue* newValue, int32 style)
: UTextEditorView (frame, newValue, style)
{
	UView::setName (name);
}

UTextEditorView::UTextEditorView () : UTextEditorView (URect (), static_cast<UValue*> (nullptr), 0) {}

UTextEditorView::UTextEditorView (const UTextEditorView& other)
: UPlatformControl (other), findText (other.findText), findOptions (other.findOptions), font (other.font),
  backgroundColor (other.backgroundColor)
{}

UTextEditorView::~UTextEditorView ()
{
	// The buffer may have been bound to another view in the meantime, and that binding has to
	// survive. Only a buffer that still names this view is detached.
	if (UTextEditorBuffer* buffer = getBuffer ())
		if (buffer->getView () == this)
			buffer->detachView ();
}

CmObject* UTextEditorView::clone ()
{
	return new (std::nothrow) UTextEditorView (*this);
}

bool UTextEditorView::init ()
{
	if (UScheme* scheme = UScheme::currentOrDefault ())
	{
		font = scheme->getFont (kEditorFont);
		backgroundColor = scheme->getStandardColor (kEditorBackground);
	}
	// Applied after the scheme's font is copied, which would otherwise bring its own size; it also
	// covers the case without a scheme.
	font.setSize (kEditorFontSize);
	if (UTextEditorBuffer* buffer = getBuffer ())
		buffer->setView (this);
	setFocusable (true);
	return true;
}

//------------------------------------------------------------------------
// Buffer and value
//------------------------------------------------------------------------

UTextEditorBuffer* UTextEditorView::getBuffer () const
{
	UTextEditorValue* editorValue = editorValueOf (value);
	return editorValue ? editorValue->getBuffer () : nullptr;
}

bool UTextEditorView::setBuffer (UTextEditorBuffer* buffer, bool keepText)
{
	UTextEditorValue* editorValue = editorValueOf (value);
	if (!editorValue)
		return false;
	// The live text has to be written while the value still points at the old buffer. After the
	// switch updateValue would overwrite the new buffer with it.
	if (keepText)
		updateValue ();
	if (UTextEditorBuffer* old = editorValue->getBuffer ())
		old->detachView ();
	editorValue->setBuffer (buffer);
	if (buffer)
		buffer->setView (this);
	updateFromValue ();
	return true;
}

// Shows the value in the native editor: a UTextEditorValue through its buffer, with the cursor
// restored, another value through its string form, and no value as empty text. A UTextEditorValue
// without a buffer leaves the editor as it is.
void UTextEditorView::updateFromValue ()
{
	if (UTextEditorValue* editorValue = editorValueOf (value))
	{
		UTextEditorBuffer* buffer = editorValue->getBuffer ();
		if (!buffer)
			return;
		// Has to precede isWide (), whose answer tells the native editor how to read the raw data.
		buffer->detectEncoding ();
		setText (buffer->getData (), buffer->isWide ());
		// The stored position refers to the text just set, so it cannot be applied earlier.
		setCursor (buffer->getCursor ());
		return;
	}
	if (!value)
	{
		setText ("", false);
		return;
	}
	String text;
	value->toString (text);
	// Both branches need one pointer type, hence the cast to const void*. The characters belong to
	// the local string, which lives until setText has returned.
	setText (text.isWideString () ? static_cast<const void*> (text.text16 ()) : text.text8 (), text.isWideString ());
}

// Pulls the live text back into the value. Call it while the native editor exists: getText empties
// its target first, so without an editor the buffer ends up empty, and a plain value receives an
// empty text.
void UTextEditorView::updateValue ()
{
	if (UTextEditorValue* editorValue = editorValueOf (value))
	{
		UTextEditorBuffer* buffer = editorValue->getBuffer ();
		if (!buffer)
			return;
		getText (*buffer);
		buffer->setCursor (getCursor ());
		// Comes after text and cursor are stored, so that whatever reacts to the edit finds both
		// up to date.
		editorValue->performEdit ();
		return;
	}
	if (!value)
		return;
	// Wide, because the plain value is handed a char16 pointer below.
	UTextEditorBuffer text (true);
	getText (text);
	text.put (static_cast<char16> (0));  // an empty editor delivers nothing
	static_cast<IValue*> (value)->setText (static_cast<const char16*> (text.getData ()));
}

void UTextEditorView::objectChanged (CmObject* object, int32 message)
{
	UPlatformControl::objectChanged (object, message);
	if (value && object == static_cast<CmObject*> (value) && message == UValue::kChanged)
		updateFromValue ();
}

//------------------------------------------------------------------------
// The native editor
//------------------------------------------------------------------------

ITextEditorView* UTextEditorView::editor () const
{
	ITextEditorView* result = nullptr;
	// A successful query adds a reference that the caller must give back. The methods below pass
	// false to TRefHolder so that it takes over this reference instead of adding a second one.
	if (nativeControl &&
	    nativeControl->queryInterface (ITextEditorView::iid, reinterpret_cast<void**> (&result)) == kResultOk)
		return result;
	return nullptr;
}

void UTextEditorView::setBackgroundColor (const UColor& color)
{
	// Stored even without a native editor, so that attachedToWindow can apply it later. setFont
	// works the same way.
	backgroundColor = color;
	if (TRefHolder<ITextEditorView> e {editor (), false})
		e->setBackgroundColor (color);
}

void UTextEditorView::setFont (const UFont& newFont)
{
	font = newFont;
	if (TRefHolder<ITextEditorView> e {editor (), false})
		e->setFont (newFont);
}

void UTextEditorView::setText (const void* text, bool wide)
{
	if (TRefHolder<ITextEditorView> e {editor (), false})
		e->setText (text, wide);
}

void UTextEditorView::appendText (const char16* text)
{
	if (TRefHolder<ITextEditorView> e {editor (), false})
		e->appendText (text);
}

void UTextEditorView::getText (UTextEditorBuffer& out)
{
	// Done whether or not there is an editor, so the caller gets an empty result and not leftovers
	// from earlier use.
	out.setUsedSize (0);
	if (TRefHolder<ITextEditorView> e {editor (), false})
		e->getText (out, out.isWide ());
}

int32 UTextEditorView::getTextLength ()
{
	TRefHolder<ITextEditorView> e {editor (), false};
	return e ? e->getTextLength () : 0;
}

void UTextEditorView::setSelection (int32 start, int32 end)
{
	if (TRefHolder<ITextEditorView> e {editor (), false})
		e->setSelection (start, end);
}

bool UTextEditorView::getSelection (int32* start, int32* end)
{
	// Without a native editor, start and end stay as the caller left them, so check the result
	// before using them.
	TRefHolder<ITextEditorView> e {editor (), false};
	return e ? e->getSelection (start, end) : false;
}

bool UTextEditorView::getSelectedText (Buffer& out)
{
	TRefHolder<ITextEditorView> e {editor (), false};
	return e ? e->getSelectedText (out, true) : false;
}

void UTextEditorView::selectLine (int32 line)
{
	if (TRefHolder<ITextEditorView> e {editor (), false})
		e->selectLine (line);
}

void UTextEditorView::selectCurrentLine ()
{
	if (TRefHolder<ITextEditorView> e {editor (), false})
		e->selectLine (e->lineFromChar (e->getCursor ()));
}

void UTextEditorView::setCursor (int32 position)
{
	if (TRefHolder<ITextEditorView> e {editor (), false})
		e->setCursor (position);
}

int32 UTextEditorView::getCursor ()
{
	TRefHolder<ITextEditorView> e {editor (), false};
	return e ? e->getCursor () : 0;
}

//------------------------------------------------------------------------
// Finding and commands
//------------------------------------------------------------------------

bool UTextEditorView::find (const char16* text, int32 options)
{
	// Text and options are kept even if the search fails, so findNext can repeat it. Null becomes
	// an empty text, for which findNext returns false at once.
	findText.assign (text ? text : u"");
	findOptions = options;
	return findNext ();
}

bool UTextEditorView::findNext ()
{
	if (findText.isEmpty ())
		return false;
	TRefHolder<ITextEditorView> e {editor (), false};
	// No alert here: it is reserved for a search that ran and found nothing.
	if (!e)
		return false;
	if (e->find (findText.text16 (), findOptions, -1))
		return true;
	UAlertController::showAlert (FTranslationTable::lookup (u"Text not found."), UAlertController::kWarning, nullptr,
	                             nullptr, nullptr, nullptr);
	return false;
}

void UTextEditorView::addEditorCommand (const char8* category, const char8* name)
{
	// Duplicates are not filtered out, and if the allocation fails the command is silently
	// dropped.
	if (auto* command = new (std::nothrow) GCommand (category, name))
		extraCommands ().add (command);
}

// Tries the key in two rounds: bindings the command manager performs, then bindings the native
// editor performs. False means that neither took the key.
bool UTextEditorView::onKeyDown (const UKeyCode& key)
{
	GCommandManager* manager = GCommandManager::instance ();
	CmArray keys (0, 10);
	if (manager)
	{
		for (const auto& command : kManagerCommands)
			manager->getKeyCommands (command[0], command[1], keys);
		CmArray& extras = extraCommands ();
		for (int32 i = 0; i < extras.getCount (); i++)
		{
			auto* command = static_cast<GCommand*> (extras.at (i));
			manager->getKeyCommands (command->getCategory ().text8 (), command->getName ().text8 (), keys);
		}
		for (int32 i = 0; i < keys.getCount (); i++)
		{
			auto* bound = static_cast<GKeyCommand*> (keys.at (i));
			// A matching binding alone does not consume the key. If the manager declines it, the
			// key goes on to the editor's commands.
			if (bound->getKey ().isEqual (key) && manager->performKeyCommand (key))
				return true;
		}
	}
	// The array is used again for the second round. Bindings left over from the first would be
	// sent to the native editor as if they were its own commands.
	keys.removeAll ();

	// Sent before the editor's commands are looked up, so a shortcut such as Copy sends it too,
	// while a key the manager performed does not.
	if ((style & kTypingMessages) && value && value->getOwner ())
	{
		if (CmObject* owner = castToCmObject (value->getOwner ()))
		{
			if (auto* message = new (std::nothrow) FMessage ("TextEditTyping"))
			{
				message->setObject ("View", this, false);
				owner->handleMessage (message);
				message->release ();
			}
		}
	}

	if (manager)
		for (const auto& command : kEditorCommands)
			manager->getKeyCommands (command[0], command[1], keys);
	TRefHolder<ITextEditorView> e {editor (), false};
	if (!e)
		return false;
	for (int32 i = 0; i < keys.getCount (); i++)
	{
		auto* bound = static_cast<GKeyCommand*> (keys.at (i));
		// The first matching binding decides the result. The editor gets the bare name, such as
		// "Undo", without the category.
		if (bound->getKey ().isEqual (key))
			return e->performCommand (bound->getName ().text8 ());
	}
	return false;
}

//------------------------------------------------------------------------
// Window events
//------------------------------------------------------------------------

bool UTextEditorView::attachedToWindow (UView* parentView)
{
	if (!UPlatformControl::attachedToWindow (parentView) || !nativeControl)
		return false;
	if (TRefHolder<ITextEditorView> e {editor (), false})
	{
		// Brings a new native editor up to date with what was set while there was none: font,
		// colour, then the value's text.
		e->setFont (font);
		e->setBackgroundColor (backgroundColor);
		updateFromValue ();
	}
	return true;
}

bool UTextEditorView::removedFromWindow (UView* parentView)
{
	// Must run before the base class takes the view out of the window, while the native editor can
	// still supply the text.
	if (style & kSyncOnDetach)
		updateValue ();
	return UPlatformControl::removedFromWindow (parentView);
}

void UTextEditorView::focusLost ()
{
	if (style & kSyncOnFocus)
	{
		// The value is updated before the change is announced, so listeners that read it see the
		// new text.
		updateValue ();
		notifyChange (1);
	}
	UPlatformControl::focusLost ();
}
