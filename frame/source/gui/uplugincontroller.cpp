/*
 * Builds host views from a description that a plug-in supplies and connects them to the plug-in's
 * own controller. createPluginView fetches the description text, the template name and the
 * controller object, then lets a UIWizard build the view with a UPluginController, which passes
 * requests for values, commands, sub-controllers, views and messages to the plug-in. The parent
 * controller is asked first for values but last for messages. During the build UPlugFileSys reads
 * files through the plug-in, and UPlugElementAttributes shows an element's attributes to the
 * plug-in's view factory. The controller queries an interface when a call needs it and releases it
 * afterwards.
 */
#include "gui/uplugincontroller.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fmemorystream.h"
#include "base/fmessage.h"
#include "collect/cmarray.h"
#include "collect/cmdictionary.h"
#include "collect/cmstring.h"
#include "graphed/gaction.h"
#include "gui/app/ubaseview.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uidescriptionelement.h"
#include "gui/skin/uiviewelement.h"
#include "gui/skin/uiwizard.h"
#include "gui/upluginvalue.h"
#include "gui/uplugview.h"
#include "gui/utranslator.h"
#include "gui/uplugviewobsolete.h"
#include "storage/fpath.h"
#include "storage/fpresetpool.h"

#include <cstdlib>
#include <cstring>
#include <new>

MetaClass UPluginController::metaClass ("UPluginController", nullptr, nullptr, &FController::metaClass);
MetaClass UPlugFileSys::metaClass ("UPlugFileSys", nullptr, nullptr, &FFileSystem::metaClass);

namespace plugincontroller {

// A non-null result carries the reference that queryInterface added, and the caller must release
// it. A null object, or any result other than kResultOk, gives null.
template <class Interface>
Interface* queryPlug (FUnknown* unknown)
{
	Interface* found = nullptr;
	if (!unknown || unknown->queryInterface (Interface::iid, reinterpret_cast<void**> (&found)) != kResultOk)
		return nullptr;
	return found;
}

// The message must not be null and keeps the action; no reference is added. An object of another
// class under "Action" gives null, and handleMessage then turns to the parent.
GAction* actionOf (FMessage* message)
{
	CmObject* object = message->getObject ("Action");
	return object && object->isKindOf ("GAction") ? static_cast<GAction*> (object) : nullptr;
}

} // namespace plugincontroller

//------------------------------------------------------------------------------
// UPluginController
//------------------------------------------------------------------------------
UPluginController::UPluginController (FUnknown* plugController, void* context)
: plugController (plugController), context (context)
{
	// The caller keeps its own reference and still has to release it, as getController and
	// createPluginView do. A null plug-in controller is allowed: every interface query then finds
	// nothing.
	if (plugController)
		plugController->addRef ();
}

UPluginController::UPluginController (const UPluginController& other)
: FController (other), plugController (other.plugController), context (other.context), parent (other.parent),
  presetController (other.presetController), ownsValues (false)
{
	if (plugController)
		plugController->addRef ();
	if (parent)
		parent->addRef ();
	if (presetController)
		presetController->addRef ();
	// The values stay with the controller that made them.
	for (int32 i = 0; i < other.values.getCount (); i++)
		values.append (other.values.at (i));
	// The copy gets a dictionary of its own, so sub-controllers added later to one are not entered
	// in the other.
	if (other.subControllers)
		subControllers = static_cast<CmDictionary*> (other.subControllers->clone ());
}

UPluginController::~UPluginController ()
{
	if (subControllers)
		subControllers->release ();
	if (plugController)
		plugController->release ();
	if (presetController)
		presetController->release ();
	if (parent)
	{
		parent->release ();
		parent = nullptr;
	}
	// The values count no references: the controller that made them
	// destroys them, a copy only forgets them.
	while (values.getCount () > 0)
	{
		// Each value leaves the list before it is deleted, so the list holds no dangling pointer
		// while a value's destructor runs.
		auto* value = static_cast<UPluginValue*> (values.at (values.getCount () - 1));
		values.removeAt (values.getCount () - 1);
		if (ownsValues)
			delete value;
	}
}

template <class Interface>
Interface* UPluginController::plugInterface () const
{
	return plugincontroller::queryPlug<Interface> (plugController);
}

tresult UPluginController::queryInterface (const uint8* iid, void** obj)
{
	// The state access is part of this object: it is handed out without adding a reference and
	// lasts only as long as the controller.
	if (obj && IPlugStateAccess::iid == iid)
	{
		*obj = static_cast<IPlugStateAccess*> (&stateAccess);
		return kResultOk;
	}
	return FController::queryInterface (iid, obj);
}

CmObject* UPluginController::clone ()
{
	return new (std::nothrow) UPluginController (*this);
}

void UPluginController::setParent (IController* newParent)
{
	// Adding before releasing keeps the object alive when newParent is the parent already set.
	if (newParent)
		newParent->addRef ();
	if (parent)
		parent->release ();
	parent = newParent;
}

UValue* UPluginController::getValue (const char8* name)
{
	// The parent goes first, so its value hides a plug-in value of the same name.
	if (parent)
		if (UValue* value = parent->getValue (name))
			return value;
	if (!plugController || !name)
		return nullptr;
	// A wrapper made earlier is used again, so views asking for the same name share one
	// UPluginValue and the plug-in is not asked again for it.
	for (int32 i = 0; i < values.getCount (); i++)
	{
		auto* value = static_cast<UPluginValue*> (values.at (i));
		if (std::strcmp (value->getName ().text8 (), name) == 0)
			return value;
	}
	IPlugController* source = plugInterface<IPlugController> ();
	if (!source)
		return nullptr;
	FUnknown* answer = nullptr;
	// The result code is not looked at; a non-null answer is what counts.
	source->getValue (name, &answer);
	source->release ();
	if (!answer)
		return nullptr;
	// A value that the host's own builder made for the plug-in goes back as it is.
	CmObject* object = castToCmObject (answer);
	if (object && object->isKindOf ("UValue"))
	{
		// Gives back the reference that came with the answer, so the returned pointer relies on
		// the plug-in holding the value. It is not put into the list either, so this controller
		// does not delete it.
		answer->release ();
		return static_cast<UValue*> (object);
	}
	auto* value = new (std::nothrow) UPluginValue (answer, name);
	answer->release ();
	if (!value)
		return nullptr;
	// Entered under its name for the next lookup.
	values.append (value);
	return value;
}

bool UPluginController::execute (FUnknown* argument)
{
	// The view factory's execute is a fallback for plug-ins without IPlugCommand. A command that
	// fails is not tried again there.
	if (IPlugCommand* command = plugInterface<IPlugCommand> ())
	{
		bool done = command->execute (argument) == kResultOk;
		command->release ();
		return done;
	}
	if (IPlugViewFactory* factory = plugInterface<IPlugViewFactory> ())
	{
		bool done = factory->execute (argument) == kResultOk;
		factory->release ();
		return done;
	}
	return false;
}

IController* UPluginController::getController (const char8* name)
{
	if (!name)
		return nullptr;
	// This name is served by the host: a preset controller is made on first request from the
	// plug-in's persistent state and then kept. Other names lead to the plug-in's sub-controllers.
	if (std::strcmp (name, "Preset") == 0)
	{
		if (presetController)
			return presetController->asController ();
		PlugIn::IPersistentState* state = plugInterface<PlugIn::IPersistentState> ();
		if (!state)
			return nullptr;
		uint8 classId[16] = {};
		state->getClassId (classId);
		state->release ();
		// Room for two hexadecimal digits for each of the 16 bytes, 32 in all, and the terminator.
		// The text selects the preset list.
		char8 text[33] = {};
		FUID (classId).toString (text);
		// Without a preset pool the list is null, and the list value is made all the same.
		FPresetList* list = FPresetPool::instance () ? FPresetPool::instance ()->getPresetList (String (text), 0, nullptr) : nullptr;
		auto* listValue = new (std::nothrow) UPresetListValue (&stateAccess, list, UPresetListValue::getPlugStateHandler (), 0);
		if (!listValue)
			return nullptr;
		presetController = new (std::nothrow) UPresetController (listValue);
		return presetController ? presetController->asController () : nullptr;
	}
	if (!subControllers)
	{
		subControllers = new (std::nothrow) CmDictionary;
		if (!subControllers)
			return nullptr;
		// The dictionary owns its keys and controllers: after a successful put, the references
		// from new belong to it.
		subControllers->ownership = 1;
	}
	CmString key (name);
	// Sub-controllers are made once for each name, so later requests get the same object and its
	// values.
	if (CmObject* known = subControllers->getValue (&key))
		if (known->isKindOf (classID ()))
			return static_cast<UPluginController*> (known)->asController ();
	ISubControllerSource* source = plugInterface<ISubControllerSource> ();
	if (!source)
		return nullptr;
	FUnknown* out = nullptr;
	tresult result = source->getController (name, &out);
	source->release ();
	// The plug-in may have filled in an object although it reports failure, so that reference is
	// released too.
	if (result != kResultOk)
	{
		if (out)
			out->release ();
		return nullptr;
	}
	// A success without an object still yields a controller, whose interface queries find nothing.
	// The context is passed on; no parent is set.
	auto* made = new (std::nothrow) UPluginController (out, context);
	if (out)
		out->release ();
	if (!made)
		return nullptr;
	// The key used for the lookup lives on the stack; the dictionary needs one that outlasts this
	// call.
	auto* storedKey = new (std::nothrow) CmString (name);
	// After a failed put both objects still belong to this method, which is why both are released.
	if (!storedKey || !subControllers->put (storedKey, made))
	{
		if (storedKey)
			storedKey->release ();
		made->release ();
		return nullptr;
	}
	return made->asController ();
}

UView* UPluginController::createView (UIViewElement* element, UIDescription* description)
{
	IPlugViewFactory* factory = plugInterface<IPlugViewFactory> ();
	IPlugViewFactory2* factory2 = plugInterface<IPlugViewFactory2> ();
	// Without a factory or an element the parent gets the request. A factory that is asked but
	// makes no view ends in null, and the parent is not tried.
	if ((!factory && !factory2) || !element)
	{
		if (factory)
			factory->release ();
		if (factory2)
			factory2->release ();
		return parent ? parent->createView (element, description) : nullptr;
	}
	URect size;
	element->getSizeRect (size);
	int32 rect[4] = {size.rect.left, size.rect.top, size.rect.right, size.rect.bottom};
	const char8* name = element->getName ().text8 ();
	String title (element->title);
	title.makeNarrow ();

	INativePlugViewOld* oldView = nullptr;
	INativePlugView* newView = nullptr;
	UView* answer = nullptr;
	// The newer factory wins when the plug-in offers both.
	if (factory2)
	{
		auto* attributes = new (std::nothrow) UPlugElementAttributes (element);
		// The slot works in both directions: it goes in with the element's attributes and comes
		// back with the plug-in's view. If it still holds the attributes, no view was made.
		FUnknown* slot = attributes;
		factory2->createView (name, rect, &slot);
		// A view that is already a UView goes to the caller unwrapped, together with the reference
		// in the slot.
		CmObject* object = slot && slot != attributes ? castToCmObject (slot) : nullptr;
		if (object && object->isKindOf ("UView"))
			answer = static_cast<UView*> (object);
		else if (slot && slot != attributes)
		{
			// The older interface is tried first. The query adds a reference of its own, so the
			// one in the slot can be released below.
			oldView = plugincontroller::queryPlug<INativePlugViewOld> (slot);
			if (!oldView)
				newView = plugincontroller::queryPlug<INativePlugView> (slot);
			slot->release ();
		}
		if (attributes)
			attributes->release ();
	}
	else
		factory->createView (name, rect, &oldView);
	if (factory)
		factory->release ();
	if (factory2)
		factory2->release ();
	if (answer)
		return answer;
	// The wrapper takes over the reference in oldView, as the one below does with newView, so
	// neither is released here.
	if (oldView)
		return new (std::nothrow) UPlugViewObsolete (size, title.text8 (), oldView);
	if (newView)
		return new (std::nothrow) UPlugView (size, title.text8 (), newView);
	return nullptr;
}

// Answers 1 when the plug-in handled the message and -1 when it reported failure. Otherwise the
// parent decides, and without a parent the answer is 0.
int32 UPluginController::handleMessage (FMessage* message)
{
	if (!message)
		return 0;
	// Both messages take the same path; the flag tells perform to check only and not to carry out
	// the action.
	bool checkOnly = message->isMessage ("CanInterpret");
	if (checkOnly || message->isMessage ("Interpret"))
	{
		GAction* action = plugincontroller::actionOf (message);
		if (ICommandTarget* target = action ? plugInterface<ICommandTarget> () : nullptr)
		{
			tresult result = target->perform (action->getCategory ().text8 (), action->getName ().text8 (), checkOnly);
			target->release ();
			// Any result other than these two means that the plug-in does not know the action, and
			// the message goes on to the parent.
			if (result == kResultOk)
				return 1;
			if (result == kResultFailed)
				return -1;
		}
	}
	else if (message->isMessage ("modal apply") || message->isMessage ("Apply"))
	{
		if (IApplyTarget* target = plugInterface<IApplyTarget> ())
		{
			tresult result = target->apply ();
			target->release ();
			// Only kResultFailed counts as failure here; kResultFalse, for one, is still answered
			// with 1.
			return result == kResultFailed ? -1 : 1;
		}
	}
	else if (message->isMessage ("Selection Changed"))
	{
		if (ISelectionTarget* target = plugInterface<ISelectionTarget> ())
		{
			// The sender may be missing, and the plug-in has no say in the result: the message
			// counts as handled.
			target->selectionChanged (message->getObject ("Sender"));
			target->release ();
			return 1;
		}
	}
	// Also reached for the messages above when the plug-in lacks the matching interface.
	return parent ? parent->notify (message) : 0;
}

CmObject* UPluginController::StateAccess::getState ()
{
	PlugIn::IPersistentState* state = owner.plugInterface<PlugIn::IPersistentState> ();
	if (!state)
		return nullptr;
	auto* attributes = new (std::nothrow) FAttributes;
	// A failed save discards the partly filled attributes, so the caller gets either a complete
	// state, which it must release, or null.
	if (attributes && state->saveState (static_cast<IAttributeAccess*> (attributes)) != kResultOk)
	{
		attributes->release ();
		attributes = nullptr;
	}
	state->release ();
	return attributes;
}

bool UPluginController::StateAccess::setState (CmObject* object)
{
	// The class test is what makes the static_cast to FAttributes below valid.
	if (!object || !object->isA ("FAttributes"))
		return false;
	PlugIn::IPersistentState* state = owner.plugInterface<PlugIn::IPersistentState> ();
	if (!state)
		return false;
	bool loaded = state->loadState (static_cast<IAttributeAccess*> (static_cast<FAttributes*> (object))) == kResultOk;
	state->release ();
	return loaded;
}

//------------------------------------------------------------------------------
// UPlugFileSys
//------------------------------------------------------------------------------
UPlugFileSys::UPlugFileSys (IPlugFileAccess* fileAccess) : fileAccess (fileAccess) {}

UPlugFileSys::UPlugFileSys (const UPlugFileSys& other) : fileAccess (other.fileAccess)
{
	// A copy needs a reference of its own because its destructor releases one; the constructor
	// from a pointer takes over the caller's instead.
	if (fileAccess)
		fileAccess->addRef ();
}

UPlugFileSys::~UPlugFileSys ()
{
	if (fileAccess)
		fileAccess->release ();
}

CmObject* UPlugFileSys::clone ()
{
	return new (std::nothrow) UPlugFileSys (*this);
}

FStream* UPlugFileSys::openStream (FPath* path, int32 mode, int32*)
{
	// Only the mode bits 1 and 4 are accepted: mode 5 passes, while 2 and 3 are refused because of
	// bit 2.
	if (!fileAccess || !path || (mode & ~(1 | 4)))
		return nullptr;
	String text;
	path->getFullPath (text);
	text.makeWide ();
	int32 size = 0;
	// The file is read in two calls: one with a null buffer asks for the size, the next one fills
	// the block. An empty file cannot be opened.
	if (fileAccess->readFile (text.text16 (), nullptr, &size) != kResultOk || size <= 0)
		return nullptr;
	void* block = std::malloc (static_cast<size_t> (size));
	if (!block)
		return nullptr;
	// A failed or short read must not pass for the file's content.
	int32 read = size;
	if (fileAccess->readFile (text.text16 (), block, &read) != kResultOk || read != size)
	{
		std::free (block);
		return nullptr;
	}
	// The stream works on the block without owning it, so it has to be closed through closeStream,
	// which frees the block.
	auto* stream = new (std::nothrow) FMemoryStream (block, size);
	if (!stream)
		std::free (block);
	return stream;
}

bool UPlugFileSys::closeStream (FStream* stream)
{
	if (!fileAccess || !stream || !stream->isKindOf ("FMemoryStream"))
		return false;
	// The address is fetched before the release, which may destroy the stream, and the block is
	// freed after it, so the stream does not outlive its memory.
	void* block = static_cast<FMemoryStream*> (stream)->getData ();
	stream->release ();
	std::free (block);
	return true;
}

bool UPlugFileSys::exists (FPath*)
{
	// The plug-in is not asked here. A file it cannot supply shows up later, when openStream
	// returns null.
	return true;
}

int64 UPlugFileSys::getSize (FStream* stream)
{
	if (!stream || !stream->isKindOf ("FMemoryStream"))
		return 0;
	return static_cast<FMemoryStream*> (stream)->getSize ();
}

int64 UPlugFileSys::getFileSize (FPath* path)
{
	if (!fileAccess || !path)
		return 0;
	String text;
	path->getFullPath (text);
	text.makeWide ();
	int32 size = 0;
	// Only the size is asked for and nothing is read. An answer of 0 can mean an empty file as
	// well as a failure.
	if (fileAccess->readFile (text.text16 (), nullptr, &size) != kResultOk)
		return 0;
	return static_cast<int64> (size);
}

//------------------------------------------------------------------------------
// UPlugElementAttributes
//------------------------------------------------------------------------------
UPlugElementAttributes::UPlugElementAttributes (UIDescriptionElement* element) : element (element) {}

UPlugElementAttributes::~UPlugElementAttributes ()
{
	if (attributes)
		attributes->release ();
}

tresult UPlugElementAttributes::queryInterface (const uint8* iid, void** obj)
{
	if (!obj)
		return kInvalidArgument;
	if (FUnknown::iid == iid || isPlugId (iid, IPlugElementAttributes::iid))
	{
		addRef ();
		*obj = static_cast<IPlugElementAttributes*> (this);
		return kResultOk;
	}
	*obj = nullptr;
	return kNoInterface;
}

uint32 UPlugElementAttributes::addRef ()
{
	return static_cast<uint32> (++refCount);
}

uint32 UPlugElementAttributes::release ()
{
	// Starts the end of the object at zero; the count is kept in a local so that nothing is read
	// from the object after the delete.
	int32 left = --refCount;
	if (left <= 0)
	{
		delete this;
		return 0;
	}
	return static_cast<uint32> (left);
}

CmArray* UPlugElementAttributes::attributeList ()
{
	// Written out from the element on first need and then kept, so changes made to the element
	// afterwards do not show up in the attributes.
	if (!attributes && element)
	{
		attributes = UIDescriptionElement::newAttributeList ();
		if (attributes)
			element->writeAttributes (attributes);
	}
	return attributes;
}

const char8* UPlugElementAttributes::getName ()
{
	return element ? element->getName ().text8 () : nullptr;
}

const char8* UPlugElementAttributes::getTitle ()
{
	if (!element)
		return nullptr;
	CmArray* list = attributeList ();
	// A "title" is looked up in the translation table, a "titleNT" is taken as it stands. If both
	// are present, "title" wins.
	const char8* text = list ? UIDescriptionElement::getAttribute (list, "title") : nullptr;
	if (text)
	{
		title.assign (text);
		// The table works on wide text, so the title is widened for the lookup and narrowed again
		// at the end.
		title.makeWide ();
		title.assign (FTranslationTable::lookup (title.text16 ()));
	}
	else if (const char8* untranslated = list ? UIDescriptionElement::getAttribute (list, "titleNT") : nullptr)
		title.assign (untranslated);
	else
		return nullptr;
	title.makeNarrow ();
	// The text belongs to this object's title member: the next getTitle call overwrites it, and
	// the last release ends it.
	return title.text8 ();
}

const char8* UPlugElementAttributes::getTooltip ()
{
	CmArray* list = attributeList ();
	const char8* text = list ? UIDescriptionElement::getAttribute (list, "tip") : nullptr;
	if (!text)
		return nullptr;
	// Kept in a member separate from the title, so a plug-in can hold both texts at once.
	tooltip.assign (text);
	tooltip.makeWide ();
	tooltip.assign (FTranslationTable::lookup (tooltip.text16 ()));
	tooltip.makeNarrow ();
	return tooltip.text8 ();
}

const char8* UPlugElementAttributes::getAttribute (const char8* key)
{
	CmArray* list = attributeList ();
	return list && key ? UIDescriptionElement::getAttribute (list, key) : nullptr;
}

int32 UPlugElementAttributes::getAttributeOr (const char8* key, int32 defaultValue)
{
	CmArray* list = attributeList ();
	return list && key ? UIDescriptionElement::getAttributeInt (list, key, defaultValue) : defaultValue;
}

int32 UPlugElementAttributes::countProperties ()
{
	return element ? element->countProperties (nullptr) : 0;
}

const char8* UPlugElementAttributes::getPropertyName (int32 index)
{
	return element ? element->getPropertyName (index) : nullptr;
}

const char8* UPlugElementAttributes::getPropertyValue (int32 index)
{
	return element ? element->getPropertyValueAt (index) : nullptr;
}

const char8* UPlugElementAttributes::findProperty (const char8* text)
{
	return element && text ? element->getPropertyValue (text) : nullptr;
}

int32 UPlugElementAttributes::findPropertyInt (const char8* text, int32 defaultValue)
{
	const char8* value = findProperty (text);
	// The default stands in for a missing property only: "12px" gives 12, and "abc" gives 0
	// whatever the default is.
	return value ? static_cast<int32> (std::strtol (value, nullptr, 10)) : defaultValue;
}

bool UPlugElementAttributes::findPropertyBool (const char8* text, bool defaultValue)
{
	const char8* value = findProperty (text);
	if (!value)
		return defaultValue;
	// Only the exact text "true" or a leading number 1 is true. "TRUE", "yes" and "2" are false,
	// even when the default is true.
	return std::strcmp (value, "true") == 0 || std::strtol (value, nullptr, 10) == 1;
}

//------------------------------------------------------------------------------
// createPluginView
//------------------------------------------------------------------------------
namespace plugincontroller {

UView* createFromOldProvider (IPlugViewProviderOld* provider, const char8* name)
{
	int32 rect[4] = {0, 0, 0, 0};
	// The size is needed first, because the provider gets the same rectangle again when it makes
	// the view.
	if (provider->getViewSize (name, rect) != kResultOk)
		return nullptr;
	INativePlugViewOld* plugView = nullptr;
	provider->createView (name, rect, &plugView);
	if (!plugView)
		return nullptr;
	auto* base = new (std::nothrow) UBaseView (URect (rect[0], rect[1], rect[2], rect[3]), nullptr);
	if (!base)
	{
		plugView->release ();
		return nullptr;
	}
	// The base view has the provider's rectangle, and the plug view fills it from the origin: 10,
	// 20, 210, 120 gives 0, 0, 200, 100 inside. The plug view wrapper takes over the reference; if
	// it cannot be made, the reference is released and the base view is returned empty.
	auto* view = new (std::nothrow) UPlugViewObsolete (URect (0, 0, rect[2] - rect[0], rect[3] - rect[1]), "", plugView);
	if (view)
		base->addView (view);
	else
		plugView->release ();
	return base;
}

} // namespace plugincontroller

UView* createPluginView (FUnknown* plugIn, const char8* name, IController* parent)
{
	IPlugViewProvider* provider = plugincontroller::queryPlug<IPlugViewProvider> (plugIn);
	if (!provider)
	{
		// Providers of the earlier generation have no description text, so their view is made
		// directly and the parent controller is not used.
		IPlugViewProviderOld* old = plugincontroller::queryPlug<IPlugViewProviderOld> (plugIn);
		if (!old)
			return nullptr;
		UView* view = plugincontroller::createFromOldProvider (old, name);
		old->release ();
		return view;
	}
	char8 templateName[128] = {};
	int32 size = 0;
	// This first call fetches the template name and the text size; the text itself follows in a
	// second call once there is room for it. A negative size is refused before it can reach the
	// allocation.
	if (provider->getDescription (name, templateName, nullptr, &size) != kResultOk || size < 0)
	{
		provider->release ();
		return nullptr;
	}
	// One byte more than described: the text is read up to a terminator that
	// the plug-in does not write. The name buffer gets one as well.
	templateName[127] = 0;
	auto* data = static_cast<char8*> (std::calloc (static_cast<size_t> (size) + 1, 1));
	if (!data)
	{
		provider->release ();
		return nullptr;
	}
	provider->getDescription (name, nullptr, data, nullptr);
	data[size] = 0;
	FUnknown* controllerObject = nullptr;
	// The controller is optional: if it stays null, the UPluginController below can answer values
	// only from the parent.
	provider->getController (name, &controllerObject);

	UView* view = nullptr;
	if (auto* wizard = new (std::nothrow) UIWizard)
	{
		wizard->addDescriptionText (data);
		// The file system takes over the reference from the query. If the plug-in has no
		// IPlugFileAccess it holds null, and openStream then returns null.
		UPlugFileSys* fileSystem = new (std::nothrow) UPlugFileSys (plugincontroller::queryPlug<IPlugFileAccess> (plugIn));
		if (fileSystem)
			wizard->getDescription ()->setFileSystem (fileSystem, nullptr);
		if (auto* controller = new (std::nothrow) UPluginController (controllerObject, nullptr))
		{
			// Set before the build, because getValue asks the parent first when the new views look
			// up their values.
			controller->setParent (parent);
			view = wizard->createViewFromTemplate (templateName, controller->asController (), 0);
			// The built views hold their own references.
			controller->release ();
		}
		// Taken out of the description before the release below can destroy the file system.
		wizard->getDescription ()->setFileSystem (nullptr, nullptr);
		if (fileSystem)
			fileSystem->release ();
		wizard->release ();
	}
	// Freed only after the wizard has been released, so the text stays in place throughout the
	// build.
	std::free (data);
	if (controllerObject)
		controllerObject->release ();
	provider->release ();
	return view;
}
