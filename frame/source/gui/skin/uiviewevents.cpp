// UI events that a view element declares ("onMouseover" ... "onSwitchoff"),
// turned into executors of the process-wide event collection.

#include "gui/skin/uiwizard.h"

#include "gui/app/uievents.h"
#include "gui/app/uview.h"
#include "gui/draw/uanimation.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/udelegatedbitmap.h"
#include "gui/script/uiscript.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiviewelement.h"
#include "gui/views/uimageview.h"

#include <cstring>

namespace {

bool startsWith (const char8* text, const char8* prefix)
{
	return std::strncmp (text, prefix, std::strlen (prefix)) == 0;
}

// The prefix of the text picks the maker: "script:" looks up a script by name, "inline:" compiles
// the rest of the text, and other text is taken as the name of an animation, which needs a bitmap
// to run on. Null means no executor could be made, and the caller then sets nothing for that
// event.
UIEventHandler* makeExecutor (UIDescription* description, const char8* text, UView* view, UAnimatedBitmap* bitmap)
{
	if (startsWith (text, "script:"))
	{
		// Both prefixes are seven characters long, so "script:fade" looks up "fade".
		UIScript* script = description->getScript (text + 7);
		return script ? new UIScriptExecutor (script, view) : nullptr;
	}
	if (startsWith (text, "inline:"))
	{
		UIScriptContext* context = UIScriptContext::instance ();
		ScriptHandle handle = context ? context->compile (text + 7, -1, nullptr) : 0;
		if (!handle)
			return nullptr;
		UIScript* script = new UIScript (handle);
		UIEventHandler* executor = new UIScriptExecutor (script, view);
		// The reference from new is dropped only after the executor has been built on the script;
		// until then it is what keeps the script alive.
		script->release ();
		return executor;
	}
	if (!bitmap)
		return nullptr;
	UAnimation* animation = description->getAnimation (text, view, bitmap);
	return animation ? new UAnimationExecutor (animation, bitmap) : nullptr;
}

} // namespace

void UIWizard::setUIEventExecutors (UView* view, const String* texts, UAnimatedBitmap* animated)
{
	if (!view || !texts || !UIEventCollection::instance)
		return;
	UIDescription* source = getDescription ();
	// The loop index is both the event kind and the position of its text, so texts must hold
	// kUIEventKindCount entries in the order of the kinds.
	for (int32 kind = 0; kind < kUIEventKindCount; kind++)
	{
		const char8* text = texts[kind].text8 ();
		if (!text || !*text)
			continue;
		if (UIEventHandler* executor = makeExecutor (source, text, view, animated))
			UIEventCollection::instance->setExecutor (view, kind, executor);
	}
}

void UIWizard::applyUIEvents (UView* view, UIViewElement* element)
{
	if (!view || !element)
		return;
	// A switch got its executors, over its own animated bitmap, when it was made.
	if (element->getCode () == UISwitchElement::kElementCode)
		return;
	// The array is passed on as a bare pointer and indexed up to kUIEventKindCount, so a mismatch
	// has to stop the build.
	static_assert (UIViewElement::kUIEventTextCount == kUIEventKindCount);
	// Tested before any bitmap work, so an image view without event texts keeps its plain bitmap.
	bool any = false;
	for (const String& text : element->uiEvents)
		any = any || !text.isEmpty ();
	if (!any || !UIEventCollection::instance)
		return;
	UIDescription* source = getDescription ();

	// The second bitmap when the element names one, else the first, drawn
	// through an animated wrapper by an image view.
	UAnimatedBitmap* animated = nullptr;
	if (view->isKindOf ("UImage"))
	{
		UBitmap* bitmap = nullptr;
		if (element->isKindOf (UIControlElement::kElementCode))
		{
			UIControlElement* control = static_cast<UIControlElement*> (element);
			const char8* icon = control->getAttribute ("icon");
			if (icon && *icon)
				bitmap = source->getBitmap (substituteVariables (icon, false), true);
			if (!bitmap)
			{
				const char8* name = control->getAttribute ("bitmap");
				if (name && *name)
					bitmap = source->getBitmap (substituteVariables (name, false), true);
			}
		}
		// If no frame is found here either, animated stays null and only the script texts can
		// still yield executors.
		if (!bitmap)
			bitmap = static_cast<UImage*> (view)->getCurrentFrame ();
		if (bitmap)
		{
			animated = new UAnimatedBitmap (bitmap);
			static_cast<UImage*> (view)->setBitmap (animated);
		}
	}

	// The view and the animation executors get the same wrapper, so what an animation does to it
	// shows in the view.
	setUIEventExecutors (view, element->uiEvents, animated);
	if (animated)
		animated->release ();
}
