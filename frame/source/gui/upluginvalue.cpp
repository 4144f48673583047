/*
 * Wraps a plug-in's value object so that reads, writes and edit gestures on the host side end up
 * in the plug-in. Calls take the full interface when the constructor's query finds it, else the
 * few calls of the basic one; without a plug-in value integer reads answer 0 and setIntValue does
 * nothing. Changes travel the other way, through the nested listener or the update handler, and
 * leave as this value's own change notification. The constructor picks the route for changes, and
 * the destructor has to undo that same one.
 */
#include "gui/upluginvalue.h"

#include "base/fclassregistry.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

MetaClass UPluginValue::metaClass ("UPluginValue", nullptr, nullptr, &UValue::metaClass);

UPluginValue::UPluginValue (FUnknown* plugValue, const char8* name) : name (name ? name : ""), plugValue (plugValue)
{
	setImmediateNotification (true);
	if (!plugValue)
		return;
	plugValue->addRef ();
	void* access = nullptr;
	if (plugValue->queryInterface (IValue::iid2, &access) == kResultOk && access)
	{
		plugAccess = static_cast<IValue*> (access);
		// Valid as long as plugValue is held.
		plugAccess->release ();
	}
	IChangeNotifier* notifier = nullptr;
	if (plugValue->queryInterface (IChangeNotifier::iid, reinterpret_cast<void**> (&notifier)) == kResultOk && notifier)
	{
		notifier->addListener (&listener);
		notifier->release ();
		// Remembers the route, so that the destructor removes the listener and does not go to the
		// update handler.
		listening = true;
	}
	else if (IUpdateHandler* handler = getUpdateHandler ())
		handler->addDependent (plugValue, static_cast<IDependent*> (this));
}

// The copy's own reference also keeps the borrowed plugAccess usable. Its listening flag stays
// false, and its listener member is built anew around the copy.
UPluginValue::UPluginValue (const UPluginValue& other)
: UValue (other), name (other.name), plugValue (other.plugValue), plugAccess (other.plugAccess)
{
	if (plugValue)
		plugValue->addRef ();
}

UPluginValue::~UPluginValue ()
{
	if (plugValue)
	{
		// Deregistration has to come before the release below, which may drop the last reference
		// to the plug-in's value.
		IChangeNotifier* notifier = nullptr;
		if (listening &&
		    plugValue->queryInterface (IChangeNotifier::iid, reinterpret_cast<void**> (&notifier)) == kResultOk && notifier)
		{
			notifier->removeListener (&listener);
			notifier->release ();
		}
		else if (IUpdateHandler* handler = getUpdateHandler ())
			handler->removeDependent (plugValue, static_cast<IDependent*> (this));
		plugValue->release ();
	}
}

tresult UPluginValue::queryInterface (const uint8* iid, void** obj)
{
	// The answer needs no addRef, because the listener counts no references.
	if (obj && isPlugId (iid, PlugIn::IValueListener::iid))
	{
		*obj = static_cast<PlugIn::IValueListener*> (&listener);
		return kResultOk;
	}
	return UValue::queryInterface (iid, obj);
}

void UPluginValue::update (FUnknown*, int32 message)
{
	notifyChange (message);
}

CmObject* UPluginValue::clone ()
{
	return new (std::nothrow) UPluginValue (*this);
}

void UPluginValue::setIntValue (int32 value)
{
	if (!plugValue)
		return;
	// The comparison uses the constrained value: if 150 is constrained to 100 and the plug-in
	// already stands at 100, nothing is sent.
	int32 constrained = constrainValue (value);
	if (constrained == UPluginValue::getIntValue ())
		return;
	if (plugAccess)
		plugAccess->setInt (constrained, false);
	else
		basic ()->setValue (constrained);
}

int32 UPluginValue::getIntValue ()
{
	if (plugAccess)
		return plugAccess->getInt ();
	return plugValue ? basic ()->getValue () : 0;
}

int32 UPluginValue::getMinValue ()
{
	if (plugAccess)
		return plugAccess->getMin ();
	return plugValue ? basic ()->getMin () : 0;
}

void UPluginValue::setMinValue (int32 value)
{
	// Without the full interface the new limit is dropped.
	if (plugAccess)
		plugAccess->setMin (value);
}

int32 UPluginValue::getMaxValue ()
{
	if (plugAccess)
		return plugAccess->getMax ();
	return plugValue ? basic ()->getMax () : 0;
}

void UPluginValue::setMaxValue (int32 value)
{
	if (plugAccess)
		plugAccess->setMax (value);
}

void UPluginValue::setNormalized (float value)
{
	if (plugAccess)
		plugAccess->setNormalizedEx (value, false);
	else
		UValue::setNormalized (value);
}

void UPluginValue::enableNotification (bool on)
{
	UValue::enableNotification (on);
	if (plugAccess)
		plugAccess->enableNotification (on);
	IValueOptions* options = nullptr;
	if (plugValue && plugValue->queryInterface (IValueOptions::iid, reinterpret_cast<void**> (&options)) == kResultOk &&
	    options)
	{
		options->setOption (1, on);
		options->release ();
	}
}

void UPluginValue::beginEdit ()
{
	if (plugAccess)
		plugAccess->edit (true);
	UValue::beginEdit ();
}

void UPluginValue::endEditing ()
{
	if (plugAccess)
		plugAccess->edit (false);
	UValue::endEdit (true);
}

bool UPluginValue::isEditing ()
{
	return plugAccess ? plugAccess->isEditing () : hasOptionBits (kEditing);
}

void UPluginValue::setEditing (bool on)
{
	if (plugAccess)
		plugAccess->edit (on);
	UValue::setEditing (on);
}

namespace {

// Counts characters without the closing zero, so toString allocates up to one cell more.
constexpr int32 kMaxPluginText = 65536;

} // namespace

void UPluginValue::toString (String& text)
{
	if (!plugValue)
		return;
	if (plugAccess)
	{
		// The plug-in's length is not trusted: one that gives none (a refusal)
		// is an empty text, a longer text is cut to kMaxPluginText characters.
		text.assign (u"");
		// The first call passes no buffer and only asks for the size. That size includes the
		// closing zero, so 1 or less means there is no text.
		int32 size = 0;
		plugAccess->getTextBuffer (nullptr, &size);
		if (size <= 1)
			return;
		// An answer of 70000 gives 65537 cells: 65536 characters and the closing zero.
		const int32 room = std::min (size, kMaxPluginText + 1);
		std::unique_ptr<char16[]> buffer (new (std::nothrow) char16[size_t (room)]);
		if (!buffer)
			return;
		std::fill_n (buffer.get (), room, char16 (0));
		size = room;
		plugAccess->getTextBuffer (buffer.get (), &size);
		// Ends a text that fills the whole buffer; a shorter one is ended by the zeros filled in
		// above.
		buffer[size_t (room) - 1] = 0;
		text.assign (buffer.get ());
		return;
	}
	char16 buffer[128] = {};
	basic ()->getText (buffer);
	buffer[127] = 0;
	text.assign (buffer);
}

tresult UPluginValue::setText (const char16* text)
{
	if (plugAccess)
		return plugAccess->setText (text);
	return plugValue ? basic ()->setText (text) : kResultFalse;
}

void UPluginValue::setIntAndEdit (int32 value)
{
	// Unlike in setIntValue, the value goes out neither constrained nor compared with the current
	// one.
	if (plugAccess)
		plugAccess->setInt (value, true);
	else if (plugValue)
		basic ()->setValue (value);
}

float UPluginValue::getNormalized ()
{
	return plugAccess ? plugAccess->getNormalized () : UValue::getNormalized ();
}

tresult UPluginValue::Listener::findValue (const char8* text, FUnknown** out)
{
	// The match is exact, including case. A caller that only wants to know whether the name fits
	// may pass a null out.
	if (text && owner.name.text8 () && std::strcmp (text, owner.name.text8 ()) == 0)
	{
		if (out)
			*out = owner.plugValue;
		return kResultOk;
	}
	if (out)
		*out = nullptr;
	return kResultFalse;
}

tresult UPluginValue::Listener::update (FUnknown*, int32)
{
	owner.notifyChange (1);
	return kResultOk;
}
