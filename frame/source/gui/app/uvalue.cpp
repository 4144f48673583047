/*
 * Implements the shared behaviour of GUI values and the on/off, integer and float kinds built on
 * it. A setter constrains the number, stores it if it differs and calls notifyChange, which
 * reaches dependents at once or through the update handler. performEdit is a separate signal for
 * the owner and the global edit listeners. Text leaves through toString and enters through
 * setText, and both ask the formatter first. beginEdit and endEdit bracket a user's gesture. Flags
 * share one options word, and changeOptions answers whether a bit really moved, which decides
 * about notifying.
 */
#include "gui/app/uvalue.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fstream.h"
#include "base/fstring.h"
#include "base/fupdatehandler.h"
#include "collect/cmarchive.h"
#include "gui/app/uformat.h"
#include "gui/app/uieventrecorder.h"
#include "gui/app/unumericvalue.h"
#include "gui/app/uplugtarget.h"
#include "gui/utranslator.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>

constinit const FUID IValue::iid (0xA009BE6E, 0xDD754DCA, 0xB927D8C8, 0x4A9E5AB5);
constinit const FUID IValue::iid2 (0x2E61B9C2, 0xAB2F47C9, 0x9CFB458B, 0xDB6E4E1F);
constinit const FUID IValue::iid3 (0xF9EAE1EF, 0x63734416, 0x856041B3, 0x8BF8BB15);
constinit const FUID IValueFormatting::iid (0x12DEC1ED, 0x2E634D77, 0x976DD55B, 0x472A38FF);
constinit const FUID IValueEditListener::iid (0xFD4E5827, 0xC8984306, 0xB49DF0B7, 0x8A80AF22);
constinit const FUID IValuePrecision::iid (0x5FAA79E6, 0x1AD74E60, 0x83C7F1E3, 0x8AEB62CA);

namespace {

// Class IDs in stored byte order.
constexpr uint8 kValueClassID[16] = {0xF5, 0x67, 0xD7, 0xD2, 0xB7, 0xA3, 0x44, 0x4B,
                                     0x8A, 0x8A, 0x83, 0xFD, 0x04, 0xC1, 0xB4, 0x89};
constexpr uint8 kIntDefValueClassID[16] = {0x33, 0x1E, 0x7B, 0x03, 0x64, 0xF3, 0x39, 0x45,
                                           0x92, 0xF2, 0x09, 0xB8, 0x26, 0x02, 0xC8, 0x0B};
constexpr uint8 kFloatDefValueClassID[16] = {0xB1, 0xB9, 0x20, 0x61, 0x64, 0x7B, 0xD5, 0x44,
                                             0xA6, 0xFF, 0xFC, 0x83, 0xC0, 0xE7, 0xC1, 0xC7};

// One observer for all values, not reference counted here; null means nobody observes.
UValueEditObserver* editObserver = nullptr;

FTranslatedString onText ("On");
FTranslatedString offText ("Off");

// Values are handed out as their IValue, as the class registry expects.
template <class T, class... Args>
FUnknown* createValue (Args... args)
{
	T* value = new (std::nothrow) T (args...);
	return value ? static_cast<IValue*> (value) : nullptr;
}

FUnknown* createValue () { return createValue<UValue> (); }
FUnknown* createIntValue () { return createValue<UIntValue> (0, 1); }
FUnknown* createIntDefValue () { return createValue<UIntDefValue> (0, 1, 0); }
FUnknown* createFloatValue () { return createValue<UFloatValue> (0.f, 1.f); }
FUnknown* createFloatDefValue () { return createValue<UFloatDefValue> (0.f, 1.f, 0.f); }

FUnknown* createDiscreteIntDefValue ()
{
	UIntDefValue* value = new (std::nothrow) UIntDefValue (0, 1, 0);
	if (!value)
		return nullptr;
	value->setDiscrete (true);
	return static_cast<IValue*> (value);
}

int32 truncateToInt32 (double v)
{
	// Conversions of values beyond int32 are undefined: saturate them.
	if (std::isnan (v))
		return 0;
	if (v >= 2147483647.0)
		return INT32_MAX;
	if (v <= -2147483648.0)
		return INT32_MIN;
	// The cast cuts towards zero: 2.9 gives 2 and -2.9 gives -2.
	return static_cast<int32> (v);
}

// The number at the start of the text (after blanks): sign, digits, a point
// and digits, an exponent. Anything after it ends it. Nothing readable: 0.
double leadingNumber (const String& text)
{
	String narrow (text);
	// The scan below walks single bytes, so it needs the narrow form.
	narrow.makeNarrow ();
	const char8* p = narrow.text8 ();
	if (!p)
		return 0.0;
	std::string digits;
	while (*p == ' ' || *p == '\t')
		p++;
	if (*p == '+' || *p == '-')
		digits += *p++;
	// Digits on either side of the point are enough: ".5" and "5." are numbers, while "-" or "."
	// alone gives 0.
	bool any = false;
	while (*p >= '0' && *p <= '9')
		digits += *p++, any = true;
	if (*p == '.')
	{
		digits += *p++;
		while (*p >= '0' && *p <= '9')
			digits += *p++, any = true;
	}
	if (!any)
		return 0.0;
	// An exponent counts only when a digit follows it, so "2e" reads as 2 and "2e-3" as 0.002.
	if ((*p == 'e' || *p == 'E') && ((p[1] >= '0' && p[1] <= '9')
	                                 || ((p[1] == '+' || p[1] == '-') && p[2] >= '0' && p[2] <= '9')))
	{
		digits += *p++;
		if (*p == '+' || *p == '-')
			digits += *p++;
		while (*p >= '0' && *p <= '9')
			digits += *p++;
	}
	// strtod sees only the characters collected above, so other forms it knows do not get through:
	// "0x10" gives 0.
	return std::strtod (digits.c_str (), nullptr);
}

// The text with its last comma taken as the decimal point.
String withDecimalPoint (const char16* text, int32 length)
{
	String copy (text, length);
	// Only the last comma is replaced: "1,5" reads as 1.5, while in "1,234,5" the first comma
	// remains and ends the number at 1.
	int32 comma = copy.findPrev (-1, u',');
	if (comma >= 0)
		copy.setCharAt (static_cast<uint32> (comma), u'.');
	return copy;
}

// Text entry of the numeric values: the number alone sets it; an operator as
// the last character combines it with the current value.
struct TextEntry
{
	// This is simply the last character, operator or not. For "12" it is '2', which matches no
	// operator case in setText and so means a plain number.
	char16 op = 0;
	double x = 0.0;

	explicit TextEntry (const char16* text)
	{
		ConstString whole (text);
		int32 length = whole.length ();
		if (length > 0)
			op = whole.charAt16 (static_cast<uint32> (length - 1));
		// The trailing operator needs no removal, since the number ends before it: "5+" gives 5.
		x = leadingNumber (withDecimalPoint (text, length));
	}
};

} // namespace

MetaClass UValue::metaClass ("UValue", &createValue, kValueClassID, &CmObject::metaClass);
MetaClass UIntValue::metaClass ("UIntValue", &createIntValue, nullptr, &UValue::metaClass);
MetaClass UIntDefValue::metaClass ("UIntDefValue", &createIntDefValue, nullptr, &UIntValue::metaClass);
MetaClass UFloatValue::metaClass ("UFloatValue", &createFloatValue, nullptr, &UValue::metaClass);
MetaClass UFloatDefValue::metaClass ("UFloatDefValue", &createFloatDefValue, kFloatDefValueClassID,
                                     &UFloatValue::metaClass);
namespace {
// A second record for the same C++ class: creating by this ID gives a discrete value, while the
// record named "UIntDefValue" creates one without that flag.
MetaClass discreteIntDefRecord (nullptr, &createDiscreteIntDefValue, kIntDefValueClassID, &UIntValue::metaClass);
}

//------------------------------------------------------------------------
// UValue
//------------------------------------------------------------------------

UValue::UValue () : options (kEnabled | 1), tag (0), owner (nullptr), formatter (nullptr) {}

UValue::UValue (const UValue& other)
: CmObject (),
  IValue (),
  IValueFormatting (),
  options (other.options),
  tag (other.tag),
  owner (other.owner),
  formatter (other.formatter)
{
	// The held flag came along with the options, so the copy needs a reference of its own for its
	// destructor to release. An owner that is not held is only pointed to.
	if (owner && (options & kOwnerHeld))
		owner->addRef ();
	if (formatter)
		formatter->addRef ();
}

UValue::~UValue ()
{
	if (formatter)
		formatter->release ();
	if (owner && (options & kOwnerHeld))
		owner->release ();
	// Cleared before the final update goes out, so a dependent that calls back finds neither a
	// formatter nor an owner.
	formatter = nullptr;
	owner = nullptr;
	if (UpdateHandler* handler = UpdateHandler::instance (true))
	{
		handler->triggerUpdates (self (), kDestroyed);
		// A queued change must never reach a dependent after the value is gone.
		handler->cancelUpdates (self ());
	}
}

tresult UValue::queryInterface (const uint8* iid, void** obj)
{
	// The three IDs share one interface pointer. The reference added here belongs to the caller.
	if (iid && (IValue::iid == iid || IValue::iid2 == iid || IValue::iid3 == iid))
	{
		addRef ();
		*obj = static_cast<IValue*> (this);
		return kResultOk;
	}
	// This interface is a different base, so its pointer differs from the IValue one and needs its
	// own cast.
	if (iid && IValueFormatting::iid == iid)
	{
		addRef ();
		*obj = static_cast<IValueFormatting*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

// The interfaces and the object base share a single count through this override and release.
uint32 UValue::addRef ()
{
	return FObject::addRef ();
}

uint32 UValue::release ()
{
	return FObject::release ();
}

void UValue::notifyChange (int32 message)
{
	// Either flag drops the message for good; nothing is kept for later. enableNotification lifts
	// the first and addDependent the second.
	if (options & (kNotificationOff | kQuiet))
		return;
	if (options & kImmediateNotification)
	{
		FObject::notifyChange (message);
		return;
	}
	// The deferred path leaves delivery to the update handler, which is why the destructor has to
	// cancel what is still queued.
	if (UpdateHandler* handler = UpdateHandler::instance (true))
		handler->deferUpdates (self (), message);
}

bool UValue::readFromStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	int32 v = 0;
	if (!stream || !stream->readInt32 (v))
		return false;
	// The number passes through the setter, so it is constrained and may notify, but the owner
	// gets no edit.
	setIntValue (v);
	return true;
}

bool UValue::writeToStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	if (!stream)
		return false;
	stream->writeInt32 (getIntValue ());
	return archive.getError () == 0;
}

bool UValue::storeAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	attributes->setInt64 ("Value", getIntValue ());
	attributes->setInt64 ("Min", getMinValue ());
	attributes->setInt64 ("Max", getMaxValue ());
	return true;
}

bool UValue::restoreAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	// The limits are restored before the value. With a current range of 0 to 1 and a stored
	// maximum of 10, a stored 7 would otherwise be clamped to 1. A missing key leaves its property
	// as it is.
	int32 v = 0;
	if (attributes->getInt32 ("Min", v))
		setMinValue (v);
	if (attributes->getInt32 ("Max", v))
		setMaxValue (v);
	if (attributes->getInt32 ("Value", v))
		setIntValue (v);
	return true;
}

CmObject* UValue::clone ()
{
	return new (std::nothrow) UValue (*this);
}

void UValue::setOwner (FUnknown* newOwner, int32 newTag, bool holdReference)
{
	// Remembered before the flag changes, since the flag tells whether the old owner's reference
	// is ours to release.
	FUnknown* old = (options & kOwnerHeld) ? owner : nullptr;
	owner = newOwner;
	tag = newTag;
	// No reference is added: with holdReference the value takes over the one the caller has. A
	// null owner never counts as held.
	changeOptions (kOwnerHeld, holdReference && newOwner);
	// Released last, so code run by the old owner's end already sees the new owner and tag.
	if (old)
		old->release ();
}

void UValue::setTag (int32 newTag)
{
	tag = newTag;
}

void UValue::setIntValue (int32 value)
{
	// The base value is a switch: every non-zero number turns it on, so 5 reads back as 1.
	if (changeOptions (kOn, value != 0))
		notifyChange (kChanged);
}

int32 UValue::getIntValue ()
{
	return (options & kOn) ? 1 : 0;
}

int32 UValue::getMinValue ()
{
	return 0;
}

void UValue::setMinValue (int32 /*value*/) {}

int32 UValue::getMaxValue ()
{
	return 1;
}

void UValue::setMaxValue (int32 /*value*/) {}

int32 UValue::constrainValue (int32 v)
{
	int32 min = getMinValue ();
	int32 max = getMaxValue ();
	// An empty or reversed range cannot wrap and falls through to plain clamping.
	if (isWrapping () && min < max)
	{
		if (v >= min && v <= max)
			return v;
		// The range repeats every max - min + 1 numbers, so max + 1 gives min
		// and min - 1 gives max; a jump of any size stays inside.
		int64 period = int64 (max) - min + 1;
		// For 1 to 4 the period is 4: 5 has offset 0 and gives 1, and 0 has offset -1, raised to
		// 3, and gives 4. The remainder keeps the sign of the dividend, hence the correction. 64
		// bits are needed because the full int32 range has a period of 2^32.
		int64 offset = (int64 (v) - min) % period;
		if (offset < 0)
			offset += period;
		return static_cast<int32> (min + offset);
	}
	if (v < min)
		v = min;
	if (v > max)
		v = max;
	return v;
}

void UValue::setNormalized (float f)
{
	int32 min = getMinValue ();
	int32 max = getMaxValue ();
	// The offset is cut, not rounded: 0.59 of a range from 0 to 10 gives 5. Doubles keep max - min
	// from overflowing.
	setIntValue (truncateToInt32 (double (min) + truncateToInt32 ((double (max) - min) * f)));
}

void UValue::enableNotification (bool on)
{
	changeOptions (kNotificationOff, !on);
}

void UValue::setImmediateNotification (bool on)
{
	changeOptions (kImmediateNotification, on);
}

void UValue::decrement ()
{
	int32 v = getIntValue ();
	// At the minimum nothing happens, not even an edit. UIntValue and UFloatValue replace this
	// with a step that may wrap.
	if (v != getMinValue ())
		setIntAndEdit (v - 1);
}

void UValue::increment ()
{
	int32 v = getIntValue ();
	if (v != getMaxValue ())
		setIntAndEdit (v + 1);
}

void UValue::takeValueFrom (UValue* other)
{
	if (other)
		setIntAndEdit (other->getIntValue ());
}

bool UValue::getDefaultValue (int32& /*value*/)
{
	return false;
}

bool UValue::setDefaultValue (int32 /*value*/)
{
	return false;
}

void UValue::reportEditToGlobals ()
{
	// kNoEditObserver silences only the observer; the recorder's sink is told regardless. Since
	// beginEdit and endEdit also come here, both listeners see the bracket and not just the edits
	// inside it.
	if (editObserver && !(options & kNoEditObserver))
		editObserver->valueEdited (this);
	if (IUIEditListener* sink = UIEventRecorder::editSink)
		sink->onValueEdit (static_cast<IValue*> (this));
}

void UValue::performEdit ()
{
	reportEditToGlobals ();
	if (!owner)
		return;
	// An owner that is a CmObject is called directly. Any other owner is asked for IDependent, and
	// the reference gained by that query is released after the update.
	if (CmObject* object = castToCmObject (owner))
	{
		object->objectChanged (self (), kChanged);
		return;
	}
	IDependent* dependent = nullptr;
	if (owner->queryInterface (IDependent::iid, reinterpret_cast<void**> (&dependent)) == kResultOk && dependent)
	{
		dependent->update (self (), kChanged);
		dependent->release ();
	}
}

namespace {

// Sends "BeginEdit" or "EndEdit" to the owner; true when the owner is a plug
// target, which takes the bracket itself.
bool sendEditMessage (UValue* value, FUnknown* owner, const char8* id)
{
	CmObject* object = castToCmObject (owner);
	if (!object)
		return false;
	FMessage* message = new (std::nothrow) FMessage (id);
	if (message)
	{
		// The value travels in the message without being owned by it.
		message->setObject ("Value", value, false);
		object->handleMessage (message);
		message->release ();
	}
	return object->isKindOf (UPlugTarget::classID ());
}

} // namespace

void UValue::beginEdit ()
{
	// Set before any report, so a listener that asks isEditing already gets true.
	setEditing (true);
	reportEditToGlobals ();
	// A plug target has taken the bracket as a message, so the extra performEdit below would tell
	// it twice. Other owners continue to the bracketed check even after receiving the message.
	if ((options & kEditMessages) && owner && sendEditMessage (this, owner, "BeginEdit"))
		return;
	if (isEditBracketed ())
		performEdit ();
}

void UValue::endEdit (bool flag)
{
	// Cleared first, so the reports below already show the gesture as finished.
	setEditing (false);
	reportEditToGlobals ();
	if ((options & kEditMessages) && owner && sendEditMessage (this, owner, "EndEdit"))
		return;
	if ((options & kAlwaysEditOnEnd) || isEditBracketed ())
	{
		// The owner may drop the last outside reference during the edit.
		TRefHolder<CmObject> keep (self ());
		// The previous state is put back afterwards, which keeps nested calls correct. During the
		// edit the owner sees kClosingEdit set for endEdit (false) and clear for endEdit (true).
		bool closing = (options & kClosingEdit) != 0;
		changeOptions (kClosingEdit, !flag);
		performEdit ();
		changeOptions (kClosingEdit, closing);
	}
}

bool UValue::isEditBracketed ()
{
	return (options & kEditBracketed) != 0;
}

void UValue::setEditBracketed (bool on)
{
	changeOptions (kEditBracketed, on);
}

bool UValue::isSignalFlag ()
{
	return (options & kSignalFlag) != 0;
}

void UValue::setSignalFlag (bool on)
{
	// Sent with a message of its own, so dependents can tell it from a new number.
	if (changeOptions (kSignalFlag, on))
		notifyChange (kSignalChanged);
}

bool UValue::isDiscrete ()
{
	return (options & kDiscrete) != 0;
}

void UValue::setDiscrete (bool on)
{
	changeOptions (kDiscrete, on);
}

bool UValue::isUserFlag ()
{
	return (options & kUserFlag) != 0;
}

void UValue::setUserFlag (bool on)
{
	changeOptions (kUserFlag, on);
}

bool UValue::isCentered ()
{
	return (options & kCentered) != 0;
}

void UValue::setCentered (bool on)
{
	changeOptions (kCentered, on);
}

bool UValue::isEditing ()
{
	return (options & kEditing) != 0;
}

void UValue::setEditing (bool on)
{
	if (changeOptions (kEditing, on))
		notifyChange (kEditingChanged);
}

bool UValue::isWrapping ()
{
	return (options & kWrapping) != 0;
}

// The plain switch ignores the request; UIntValue and UFloatValue override this to keep the flag.
void UValue::setWrapping (bool /*on*/) {}

void UValue::getTextForNormalized (float f, String& text)
{
	// The value itself is changed for a moment, so notifications are off meanwhile. If they were
	// off already, they stay off at the end.
	bool switched = !(options & kNotificationOff);
	if (switched)
		enableNotification (false);
	float saved = getNormalized ();
	setNormalized (f);
	toString (text);
	setNormalized (saved);
	if (switched)
		enableNotification (true);
}

void UValue::getTextForInt (int32 v, String& text)
{
	bool switched = !(options & kNotificationOff);
	if (switched)
		enableNotification (false);
	int32 saved = getIntValue ();
	// The setter applies the range: asking a non-wrapping 0 to 100 integer for 200 gives the text
	// of 100. A formatter reading the value sees this temporary number too. No edit is sent, so
	// the owner never learns of it.
	setIntValue (v);
	toString (text);
	setIntValue (saved);
	if (switched)
		enableNotification (true);
}

bool UValue::formatterText (String& text)
{
	if (!formatter)
		return false;
	StringObject* result = new (std::nothrow) StringObject;
	if (!result)
		return false;
	// The text is copied only on kResultOk. After a refusal the caller's string is untouched and
	// the caller builds its own form.
	bool taken = formatter->getText (static_cast<IValue*> (this), static_cast<IString*> (result)) == kResultOk;
	if (taken)
		text = result->getText ();
	result->release ();
	return taken;
}

bool UValue::formatterTakes (const char16* text, tresult& result)
{
	if (!formatter)
		return false;
	result = formatter->setText (static_cast<IValue*> (this), text);
	// Any answer other than kResultOk means not taken: the callers then parse the text themselves
	// and drop the formatter's result.
	return result == kResultOk;
}

void UValue::toString (String& text)
{
	if (formatterText (text))
		return;
	text = (options & kOn) ? onText.get () : offText.get ();
}

void UValue::toDisplayString (String& text, int32 /*unused*/)
{
	toString (text);
}

uint32 UValue::setKind (int32 kind)
{
	uint32 old = options;
	options = (options & ~uint32 (kKindMask)) | (uint32 (kind) & kKindMask);
	// Answers the bits that differ, 0 when the kind stays. Going from 1 to 2 gives 3 if the mask
	// covers both bits.
	return old ^ options;
}

int32 UValue::getKind ()
{
	return static_cast<int32> (options & kKindMask);
}

void UValue::getText128 (char16 buffer[128])
{
	if (!buffer)
		return;
	String text;
	toString (text);
	text.makeWide ();
	// A text of 127 characters or more is cut to 127, leaving the last element for the terminator.
	text.copyToWide (buffer, 0, text.length () < 127 ? -1 : 127);
	buffer[127] = 0;
}

tresult UValue::setText (const char16* text)
{
	tresult result = kResultOk;
	if (formatterTakes (text, result))
		return result;
	// Only the exact translated word for on, in the same case, switches on; any other text
	// switches off.
	setIntAndEdit (ConstString (text).compare (ConstString (onText.get ()), kCaseSensitive) == 0 ? 1 : 0);
	return kResultOk;
}

int32 UValue::getInt ()
{
	return getIntValue ();
}

void UValue::setIntAndEdit (int32 value)
{
	setIntValue (value);
	// The edit follows even when the number did not change, and after the store, so the owner
	// reads the new value.
	performEdit ();
}

int32 UValue::getMin ()
{
	return getMinValue ();
}

int32 UValue::getMax ()
{
	return getMaxValue ();
}

void UValue::setEditListener (FUnknown* listener, int32 newTag)
{
	UPlugTarget* target = nullptr;
	if (listener)
	{
		target = new (std::nothrow) UPlugTarget (listener);
		IValueEditListener* editListener = nullptr;
		// The query only tests whether the listener understands edit brackets. The reference it
		// gives is dropped at once, since the plug target is what talks to the listener.
		if (listener->queryInterface (IValueEditListener::iid, reinterpret_cast<void**> (&editListener)) == kResultOk
		    && editListener)
		{
			changeOptions (kEditMessages, true);
			editListener->release ();
		}
	}
	// The value keeps the plug target's only reference.
	setOwner (target ? static_cast<CmObject*> (target) : nullptr, newTag, true);
}

int32 UValue::getValueType ()
{
	return 0;
}

void UValue::setEnabled (bool on)
{
	if (changeOptions (kEnabled, on))
		notifyChange (kChanged);
}

bool UValue::isEnabled ()
{
	return (options & kEnabled) != 0;
}

void UValue::edit (bool begin)
{
	if (begin)
		beginEdit ();
	else
		endEdit (true);
}

void UValue::getTextBuffer (char16* buffer, int32* size)
{
	String text;
	toString (text);
	text.makeWide ();
	if (!buffer)
	{
		// Without a buffer only the needed size is answered, terminator included: "On" gives 3.
		if (size)
			*size = text.length () + 1;
		return;
	}
	// Without a size the buffer's room is unknown: nothing is written.
	if (!size || *size < 1)
		return;
	int32 count = text.length ();
	// One element is kept for the terminator: with a size of 3, "Off" becomes "Of".
	if (count > *size - 1)
		count = *size - 1;
	text.copyToWide (buffer, 0, count);
	buffer[count] = 0;
}

tresult UValue::setTextEx (const char16* text, bool notifyOwner)
{
	if (!text)
		return kResultFalse;
	if (notifyOwner)
		return setText (text);
	// With no owner set, performEdit returns before reaching one, while dependents and the global
	// listeners still hear of the entry. The pointer is only parked, so no reference count moves.
	FUnknown* detached = owner;
	owner = nullptr;
	tresult result = setText (text);
	owner = detached;
	return result;
}

void UValue::setInt (int32 value, bool doEdit)
{
	setIntValue (value);
	if (doEdit)
		performEdit ();
}

void UValue::setMin (int32 value)
{
	setMinValue (value);
}

void UValue::setMax (int32 value)
{
	setMaxValue (value);
}

float UValue::getFloat ()
{
	return static_cast<float> (getIntValue ());
}

float UValue::getMinFloat ()
{
	return static_cast<float> (getMinValue ());
}

float UValue::getMaxFloat ()
{
	return static_cast<float> (getMaxValue ());
}

void UValue::setFloat (float value, bool doEdit)
{
	setInt (truncateToInt32 (value), doEdit);
}

void UValue::setMinFloat (float value)
{
	setMinValue (truncateToInt32 (value));
}

void UValue::setMaxFloat (float value)
{
	setMaxValue (truncateToInt32 (value));
}

float UValue::getNormalized ()
{
	int32 min = getMinValue ();
	int32 max = getMaxValue ();
	// A range of one point has no width to divide by; it answers 0.
	if (max == min)
		return 0.f;
	return static_cast<float> ((double (getIntValue ()) - min) / (double (max) - min));
}

void UValue::setNormalizedEx (float value, bool doEdit)
{
	setNormalized (value);
	if (doEdit)
		performEdit ();
}

bool UValue::resetToDefault ()
{
	int32 value = 0;
	if (!getDefaultValue (value))
		return false;
	// A bracketed value gets a complete gesture, begin, edit and end, so listeners see the same
	// order as from a user. The edit is reported even if the value already was at its default.
	bool bracketed = isEditBracketed ();
	if (bracketed)
		beginEdit ();
	setIntAndEdit (value);
	if (bracketed)
		endEdit (true);
	return true;
}

void UValue::setDefaultFloat (float value)
{
	setDefaultValue (truncateToInt32 (double (value) + 0.5));
}

bool UValue::getDefaultFloat (float& value)
{
	int32 v = 0;
	if (!getDefaultValue (v))
		return false;
	value = static_cast<float> (v);
	return true;
}

bool UValue::hasOption (int32 mask)
{
	// These numbers are the interface's own and are mapped one by one to internal flags. They are
	// matched whole, so a combination such as 3 answers false.
	switch (mask)
	{
		case 1: return (options & kEditBracketed) != 0;
		case 2: return (options & kOption2) != 0;
		case 4: return (options & kOption4) != 0;
		case 8: return (options & kOption8) != 0;
		case 16: return isWrapping ();
		default: return false;
	}
}

void UValue::setOption (int32 mask, bool on)
{
	switch (mask)
	{
		case 1: setEditBracketed (on); break;
		case 2: changeOptions (kOption2, on); break;
		case 16: setWrapping (on); break;
		default: break;
	}
}

void UValue::setFormatter (IValueFormatter* newFormatter)
{
	// Added before the old one is released, so setting the same formatter again cannot destroy it.
	if (newFormatter)
		newFormatter->addRef ();
	IValueFormatter* old = formatter;
	formatter = newFormatter;
	if (old)
		old->release ();
	// The number is the same, but its text may now differ.
	notifyChange (kChanged);
}

tresult UValue::addDependent (IDependent* dependent)
{
	// Lifts the silence that notifyChange keeps while kQuiet is set, since there is now someone to
	// tell.
	changeOptions (kQuiet, false);
	return FObject::addDependent (dependent);
}

bool UValue::getDefaultNormalized (float& value)
{
	float def = 0.f;
	if (!getDefaultFloat (def))
		return false;
	float min = getMinFloat ();
	float max = getMaxFloat ();
	if (max == min)
		return false;
	// A default of 5 in a range from 0 to 20 gives 0.25.
	value = (def - min) / (max - min);
	return true;
}

IValue* UValue::toValueInterface (UValue* value)
{
	if (!value)
		return nullptr;
	// The reference added here is the caller's to release.
	value->addRef ();
	return static_cast<IValue*> (value);
}

void UValue::setEditObserver (UValueEditObserver* observer)
{
	editObserver = observer;
}

UValueEditObserver* UValue::getEditObserver ()
{
	return editObserver;
}

bool UValue::changeOptions (uint32 mask, bool state)
{
	uint32 old = options;
	options = state ? (options | mask) : (options & ~mask);
	// Callers use this answer to notify only on a real change, so setting a flag twice sends one
	// message.
	return options != old;
}

//------------------------------------------------------------------------
// UIntValue
//------------------------------------------------------------------------

UIntValue::UIntValue (int32 min, int32 max) : value (min), min (min), max (max)
{
	// Replaces the options the base constructor set, so a derived class must add its flags after
	// this has run.
	options = kEnabled | 2;
}

UIntValue::UIntValue (const UIntValue& other) : UValue (other), value (other.value), min (other.min), max (other.max)
{}

CmObject* UIntValue::clone ()
{
	return new (std::nothrow) UIntValue (*this);
}

void UIntValue::setIntValue (int32 v)
{
	v = constrainValue (v);
	// Compared after constraining: 300 sent to a clamped 0 to 100 value that already holds 100
	// notifies nobody.
	if (v == value)
		return;
	value = v;
	notifyChange (kChanged);
}

void UIntValue::setMinValue (int32 v)
{
	if (v == min)
		return;
	min = v;
	// A minimum above the maximum pushes the maximum up, so the range never turns over here.
	if (max < v)
		max = v;
	// The limits are stored by now, as constrainValue reads them. Either branch sends exactly one
	// change: the setter's own when the value must move, the direct one otherwise.
	if (value < v)
		setIntValue (v);
	else
		notifyChange (kChanged);
}

void UIntValue::setMaxValue (int32 v)
{
	if (v == max)
		return;
	max = v;
	// Same scheme as for the minimum: the new limit is in place before the value is moved down to
	// it.
	if (value > v)
		setIntValue (v);
	else
		notifyChange (kChanged);
}

void UIntValue::setNormalized (float f)
{
	// Rounds to the nearest step: 0.5 of 0 to 3 is 1.5 and gives 2. The offset is rounded before
	// min is added, so a negative minimum rounds the same way: 0.26 of -10 to 0 gives -7.
	setIntValue (truncateToInt32 (double (min) + truncateToInt32 ((double (max) - min) * f + 0.5)));
}

void UIntValue::decrement ()
{
	// No stop at the minimum: the setter constrains the result, so a wrapping value goes on to its
	// maximum, and an edit is reported even at the end of a clamped range. The test only keeps the
	// subtraction from overflowing.
	setIntAndEdit (value == INT32_MIN ? value : value - 1);
}

void UIntValue::increment ()
{
	setIntAndEdit (value == INT32_MAX ? value : value + 1);
}

void UIntValue::setWrapping (bool on)
{
	changeOptions (kWrapping, on);
}

void UIntValue::toString (String& text)
{
	if (formatterText (text))
		return;
	text.printf ("%d", value);
}

int32 UIntValue::getValueType ()
{
	return 1;
}

float UIntValue::getNormalized ()
{
	if (max == min)
		return 0.f;
	return static_cast<float> ((double (value) - min) / (double (max) - min));
}

tresult UIntValue::setText (const char16* text)
{
	tresult result = kResultOk;
	if (formatterTakes (text, result))
		return result;
	// With a current value of 10, "5+" gives 15, "3*" gives 30, "4/" gives 2.5 and thus 2, and
	// "-5" simply sets -5, because its last character is no operator.
	TextEntry entry (text);
	double current = value;
	double next;
	switch (entry.op)
	{
		case u'*': next = current * entry.x; break;
		// Adding and subtracting use the whole part of the operand, so "2.7+" adds 2; multiplying
		// and dividing keep the fraction, so "1.5*" turns 10 into 15.
		case u'+': next = current + truncateToInt32 (entry.x); break;
		case u'-': next = current - truncateToInt32 (entry.x); break;
		// Division by zero, which includes an unreadable number, keeps the current value.
		case u'/': next = entry.x != 0.0 ? current / entry.x : current; break;
		default: next = entry.x; break;
	}
	// The result is computed in double and saturated here, so a large sum or product reaches the
	// range check without overflowing.
	setIntAndEdit (truncateToInt32 (next));
	return kResultOk;
}

//------------------------------------------------------------------------
// UIntDefValue
//------------------------------------------------------------------------

UIntDefValue::UIntDefValue (int32 min, int32 max, int32 defaultValue) : UIntValue (min, max), defaultValue (defaultValue)
{}

UIntDefValue::UIntDefValue (const UIntDefValue& other) : UIntValue (other), defaultValue (other.defaultValue) {}

CmObject* UIntDefValue::clone ()
{
	return new (std::nothrow) UIntDefValue (*this);
}

bool UIntDefValue::getDefaultValue (int32& v)
{
	v = defaultValue;
	return true;
}

bool UIntDefValue::setDefaultValue (int32 v)
{
	// Stored as given, without a range check or a notification. resetToDefault applies the range
	// when the default is used.
	defaultValue = v;
	return true;
}

//------------------------------------------------------------------------
// UFloatValue
//------------------------------------------------------------------------

UFloatValue::UFloatValue (float min, float max) : value (min), min (min), max (max), step (0.f), precision (4)
{
	options = kEnabled | 2;
}

UFloatValue::UFloatValue (const UFloatValue& other)
: UValue (other),
  IValuePrecision (),
  value (other.value),
  min (other.min),
  max (other.max),
  step (other.step),
  precision (other.precision)
{}

tresult UFloatValue::queryInterface (const uint8* iid, void** obj)
{
	// Only the precision interface is new at this level; every other ID goes on to UValue.
	if (iid && IValuePrecision::iid == iid)
	{
		addRef ();
		*obj = static_cast<IValuePrecision*> (this);
		return kResultOk;
	}
	return UValue::queryInterface (iid, obj);
}

CmObject* UFloatValue::clone ()
{
	return new (std::nothrow) UFloatValue (*this);
}

bool UFloatValue::readFromStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	float v = 0.f;
	if (!stream || !stream->readFloat (v))
		return false;
	// Unlike the integer form, reading a float also reports an edit to the owner.
	setFloatAndEdit (v);
	return true;
}

bool UFloatValue::writeToStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	if (!stream)
		return false;
	stream->writeFloat (getFloatValue ());
	return archive.getError () == 0;
}

bool UFloatValue::storeAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	// Only the number is stored, without its limits, so restoring constrains it to the range this
	// value has at that time.
	attributes->setFloat ("Value", getFloatValue ());
	return true;
}

bool UFloatValue::restoreAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	double v = 0.0;
	if (attributes->getFloat ("Value", v))
		setFloatAndEdit (static_cast<float> (v));
	return true;
}

void UFloatValue::setIntValue (int32 v)
{
	// A float holds whole numbers exactly only up to 2^24, so 16777217 becomes 16777216.
	setFloatValue (static_cast<float> (v));
}

int32 UFloatValue::getIntValue ()
{
	return truncateToInt32 (value);
}

int32 UFloatValue::getMinValue ()
{
	return truncateToInt32 (min);
}

int32 UFloatValue::getMaxValue ()
{
	// The integer view of the limits loses their fraction: a maximum of 2.5 reads as 2.
	return truncateToInt32 (max);
}

void UFloatValue::setMinValue (int32 v)
{
	setMinFloat (static_cast<float> (v));
}

void UFloatValue::setMaxValue (int32 v)
{
	setMaxFloat (static_cast<float> (v));
}

void UFloatValue::setNormalized (float f)
{
	setFloatValue (min + (max - min) * f);
}

void UFloatValue::decrement ()
{
	// The setter constrains the result, so stepping past an end clamps or wraps there.
	setFloatAndEdit (value - getStep ());
}

void UFloatValue::increment ()
{
	setFloatAndEdit (value + getStep ());
}

void UFloatValue::takeValueFrom (UValue* other)
{
	if (!other)
		return;
	// The class is checked first, because the general route through getIntValue would drop the
	// fraction of another float.
	if (other->isKindOf (UFloatValue::classID ()))
		setFloatAndEdit (static_cast<UFloatValue*> (other)->getFloatValue ());
	else if (other->isKindOf (URationalValue::classID ()))
	{
		URationalValue* rational = static_cast<URationalValue*> (other);
		int32 n = rational->getNumerator ();
		int32 d = rational->getDenominator ();
		// A zero denominator, and INT32_MIN over -1, whose quotient does not fit int32, both give
		// 0.
		setFloatAndEdit (d != 0 && !(n == INT32_MIN && d == -1) ? static_cast<float> (n / d) : 0.f);
	}
	else
		setIntAndEdit (other->getIntValue ());
}

bool UFloatValue::getDefaultValue (int32& v)
{
	float f = 0.f;
	// The integer form goes through the float one, so a subclass that overrides the float pair
	// serves both.
	if (!getDefaultFloatValue (f))
		return false;
	v = truncateToInt32 (f);
	return true;
}

bool UFloatValue::setDefaultValue (int32 v)
{
	return setDefaultFloatValue (static_cast<float> (v));
}

void UFloatValue::setWrapping (bool on)
{
	changeOptions (kWrapping, on);
}

void UFloatValue::toString (String& text)
{
	if (formatterText (text))
		return;
	formatFloat (text, value, precision);
}

float UFloatValue::getFloatValue ()
{
	return value;
}

void UFloatValue::setFloatValue (float v)
{
	v = constrainFloat (v);
	// Compared after constraining, so an overshoot that lands on the present value sends no
	// change.
	if (v == value)
		return;
	value = v;
	notifyChange (kChanged);
}

float UFloatValue::constrainFloat (float f)
{
	float low = getMinFloat ();
	float high = getMaxFloat ();
	if (isWrapping () && low < high)
	{
		if (f >= low && f <= high)
			return f;
		// Whole-unit overshoots continue from the other end as integers do
		// (max + 1 gives min); any other overshoot continues cyclically, so
		// the result always stays in the range.
		double span = double (high) - low;
		// For 0 to 10, 11 leaves r = 1 and gives 0 + 1 - 1 = 0, and -1 leaves r = -1 and gives 10
		// - 1 + 1 = 10.
		double r = std::fmod (double (f) - low, span);
		double wrapped = r >= 0 ? low + r - 1.0 : high + r + 1.0;
		// The unit correction can leave the range when the overshoot is no whole unit: 10.5 first
		// gives -0.5, and the cyclic form then gives 0.5. The negated test is also true for NaN,
		// which a plain "outside" comparison would miss.
		if (!(wrapped >= low && wrapped <= high))
			wrapped = r >= 0 ? low + r : high + r;
		// Catches what is still unusable, such as the NaN that fmod returns for an infinite input,
		// and settles on the minimum.
		if (!(wrapped >= low && wrapped <= high))
			wrapped = low;
		return static_cast<float> (wrapped);
	}
	if (f < low)
		f = low;
	if (f > high)
		f = high;
	return f;
}

void UFloatValue::setFloatAndEdit (float v)
{
	setFloatValue (v);
	performEdit ();
}

bool UFloatValue::getDefaultFloatValue (float& /*value*/)
{
	return false;
}

bool UFloatValue::setDefaultFloatValue (float /*value*/)
{
	return false;
}

int32 UFloatValue::getValueType ()
{
	return 2;
}

void UFloatValue::setFloat (float v, bool doEdit)
{
	setFloatValue (v);
	if (doEdit)
		performEdit ();
}

void UFloatValue::setMinFloat (float f)
{
	if (f == min)
		return;
	min = f;
	if (max < f)
		max = f;
	// The value moves only if the new minimum passed it, and one change is sent either way, as in
	// UIntValue.
	if (value < f)
		setFloatValue (f);
	else
		notifyChange (kChanged);
}

void UFloatValue::setMaxFloat (float f)
{
	if (f == max)
		return;
	max = f;
	if (value > f)
		setFloatValue (f);
	else
		notifyChange (kChanged);
}

float UFloatValue::getNormalized ()
{
	if (max == min)
		return 0.f;
	return (value - min) / (max - min);
}

bool UFloatValue::resetToDefault ()
{
	float def = 0.f;
	if (!getDefaultFloatValue (def))
		return false;
	// Already at the default counts as success without an edit or a bracket, whereas the base
	// version reports an edit regardless.
	if (def == value)
		return true;
	bool bracketed = isEditBracketed ();
	if (bracketed)
		beginEdit ();
	setFloatAndEdit (def);
	if (bracketed)
		endEdit (true);
	return true;
}

void UFloatValue::setDefaultFloat (float f)
{
	setDefaultFloatValue (f);
}

bool UFloatValue::getDefaultFloat (float& f)
{
	return getDefaultFloatValue (f);
}

tresult UFloatValue::setText (const char16* text)
{
	tresult result = kResultOk;
	if (formatterTakes (text, result))
		return result;
	// The same entry rules as for integers, but operands and results keep their fraction: with a
	// current value of 2, "0.5+" gives 2.5 and "4/" gives 0.5.
	TextEntry entry (text);
	double current = value;
	double next;
	switch (entry.op)
	{
		case u'*': next = current * entry.x; break;
		case u'+': next = current + entry.x; break;
		case u'-': next = current - entry.x; break;
		case u'/': next = entry.x != 0.0 ? current / entry.x : current; break;
		default: next = entry.x; break;
	}
	setFloatAndEdit (static_cast<float> (next));
	return kResultOk;
}

float UFloatValue::getStep ()
{
	// A step of 0 means none was set. One unit of the last shown decimal is used instead:
	// precision 4 gives 0.0001 and precision 0 gives 1.
	if (step != 0.f)
		return step;
	float s = 1.f;
	for (int32 i = 0; i < precision; i++)
		s /= 10.f;
	return s;
}

//------------------------------------------------------------------------
// UFloatDefValue
//------------------------------------------------------------------------

UFloatDefValue::UFloatDefValue (float min, float max, float defaultValue)
: UFloatValue (min, max), defaultValue (defaultValue)
{}

UFloatDefValue::UFloatDefValue (const UFloatDefValue& other) : UFloatValue (other), defaultValue (other.defaultValue)
{}

CmObject* UFloatDefValue::clone ()
{
	return new (std::nothrow) UFloatDefValue (*this);
}

bool UFloatDefValue::getDefaultFloatValue (float& v)
{
	// This override is enough to give the value a default everywhere: the integer, float and
	// normalized queries and resetToDefault all come through here.
	v = defaultValue;
	return true;
}

bool UFloatDefValue::setDefaultFloatValue (float v)
{
	// Neither constrained nor notified; the range is applied when resetToDefault stores it as the
	// value.
	defaultValue = v;
	return true;
}
