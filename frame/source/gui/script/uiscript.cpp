#include "gui/script/uiscript.h"

#include "base/fclassregistry.h"

MetaClass UIScript::metaClass ("UIScript", &createFObject<UIScript>, nullptr, &CmObject::metaClass);

namespace {

IScriptEngine* engine = nullptr;

} // namespace

IScriptEngine* IScriptEngine::instance ()
{
	return engine;
}

void IScriptEngine::setInstance (IScriptEngine* newEngine)
{
	engine = newEngine;
}

UIScript::UIScript (CmObject* compiled) : compiled (compiled)
{
	if (compiled)
		compiled->addRef ();
}

UIScript::~UIScript ()
{
	if (compiled)
		compiled->release ();
}

bool UIScript::run (FUnknown* argument)
{
	IScriptEngine* scriptEngine = IScriptEngine::instance ();
	return scriptEngine && compiled && scriptEngine->run (compiled, argument);
}
