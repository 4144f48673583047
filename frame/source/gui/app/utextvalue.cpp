/*
 * Keeps one string behind the common value interface, so text fields, formatters, archives and
 * attributes work on the same content. Typed text is offered to the formatter first and otherwise
 * goes through setString, which compares, stores and notifies. A change and an edit are separate
 * signals: dependents hear that the text differs, while performEdit tells the owner about an entry
 * even when the text stayed the same.
 */
#include "gui/app/utextvalue.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "collect/cmarchive.h"
#include "collect/cmstring.h"

#include <new>

namespace {

constexpr uint8 kStringValueClassID[16] = {0xB9, 0x2E, 0x51, 0x96, 0xE8, 0x2D, 0x60, 0x49,
                                           0xB2, 0x68, 0x4A, 0x13, 0x1C, 0xF7, 0xC5, 0xF8};

FUnknown* createStringValue ()
{
	UStringValue* value = new (std::nothrow) UStringValue;
	return value ? static_cast<IValue*> (value) : nullptr;
}

} // namespace

MetaClass UStringValue::metaClass ("UStringValue", &createStringValue, kStringValueClassID, &UValue::metaClass);

UStringValue::UStringValue (const char16* initial)
{
	text.assign (initial ? initial : u"");
}

UStringValue::UStringValue (const UStringValue& other) : UValue (other), text (other.text) {}

CmObject* UStringValue::clone ()
{
	return new (std::nothrow) UStringValue (*this);
}

int32 UStringValue::getIntValue ()
{
	return text.isEmpty () ? 0 : 1;
}

void UStringValue::toString (String& out)
{
	if (formatterText (out))
		return;
	out = text;
}

void UStringValue::takeValueFrom (UValue* other)
{
	if (!other || !other->isKindOf (UStringValue::classID ()))
		return;
	setString (static_cast<UStringValue*> (other)->getString ().text16 ());
	performEdit ();
}

bool UStringValue::readFromStream (CmObjectArchive& archive)
{
	// Reading goes into a local string, so a failed read leaves the current text in place.
	String read;
	bool ok = CmString::readStringFromStreamer (read, archive);
	if (ok)
		text = read;
	performEdit ();
	notifyChange (kChanged);
	return ok && archive.getError () == 0;
}

bool UStringValue::writeToStream (CmObjectArchive& archive)
{
	return CmString::writeStringToStreamer (text, archive) && archive.getError () == 0;
}

bool UStringValue::storeAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	return attributes->setString ("String", text);
}

bool UStringValue::restoreAttributes (FAttributes* attributes)
{
	if (!attributes || !attributes->getString ("String", text))
		return false;
	// Only a change goes out here; the owner gets no edit, unlike in readFromStream.
	notifyChange (kChanged);
	return true;
}

tresult UStringValue::setText (const char16* newText)
{
	tresult result = kResultOk;
	// A formatter that accepts the text is responsible for setting the value, so nothing more is
	// stored or reported here.
	if (formatterTakes (newText, result))
		return result;
	setString (newText);
	performEdit ();
	return kResultOk;
}

void UStringValue::setString (const char16* newText)
{
	ConstString candidate (newText);
	// The lengths must match as well before the text counts as unchanged and the notification is
	// skipped.
	if (text.compare (candidate, kCaseSensitive) == 0 && text.length () == candidate.length ())
		return;
	text.assign (newText ? newText : u"");
	notifyChange (kChanged);
}

UStringValue& UStringValue::operator= (const char16* newText)
{
	setString (newText);
	return *this;
}

void UStringValue::setStringAndEdit (const char16* newText)
{
	setString (newText);
	performEdit ();
}
