/*
 * Turns command messages into calls on a component's ICommandTarget. handleMessage picks the call
 * by the message's name, takes category and name from the attached GAction and maps the
 * component's result code to the handler's answer. Each handler, clones included, takes its own
 * reference to the target and gives it back on destruction.
 */
#include "graphed/gplugcommandhandler.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "graphed/gaction.h"
#include "gui/uplugininterfaces.h"

#include <new>

MetaClass GPlugCommandHandler::metaClass ("GPlugCommandHandler", nullptr, nullptr, &CmObject::metaClass);

namespace plugcommandhandler {

GAction* actionOf (FMessage* message)
{
	CmObject* object = message->getObject ("Action");
	return object && object->isKindOf ("GAction") ? static_cast<GAction*> (object) : nullptr;
}

} // namespace plugcommandhandler

GPlugCommandHandler::GPlugCommandHandler (ICommandTarget* target) : target (target)
{
	if (target)
		target->addRef ();
}

GPlugCommandHandler::GPlugCommandHandler (const GPlugCommandHandler& other) : target (other.target)
{
	if (target)
		target->addRef ();
}

GPlugCommandHandler::~GPlugCommandHandler ()
{
	if (target)
		target->release ();
}

int32 GPlugCommandHandler::handleMessage (FMessage* message)
{
	if (!target || !message)
		return 0;
	bool checkOnly = message->isMessage ("CanInterpret");
	if (checkOnly || message->isMessage ("Interpret"))
	{
		GAction* action = plugcommandhandler::actionOf (message);
		if (!action)
			return 0;
		// Checking and doing use the same call, told apart by checkOnly; codes other than
		// kResultOk and kResultFailed count as "not mine" and give 0.
		tresult result = target->perform (action->getCategory ().text8 (), action->getName ().text8 (), checkOnly);
		if (result == kResultOk)
			return 1;
		return result == kResultFailed ? -1 : 0;
	}
	if (message->isMessage ("EditorCanInterpret"))
	{
		IEditorCommandTarget* editor = nullptr;
		if (target->queryInterface (IEditorCommandTarget::iid, reinterpret_cast<void**> (&editor)) != kResultOk ||
		    !editor)
			return 0;
		// The successful queryInterface handed over a reference, so the path from here must reach
		// release, even without an action.
		int32 answer = 0;
		if (GAction* action = plugcommandhandler::actionOf (message))
			answer = editor->canInterpret (action->getCategory ().text8 (), action->getName ().text8 ()) == kResultOk;
		editor->release ();
		return answer;
	}
	return 0;
}

CmObject* GPlugCommandHandler::clone ()
{
	return new (std::nothrow) GPlugCommandHandler (*this);
}
