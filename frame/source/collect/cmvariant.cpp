/*
 * Holds one value of changing kind in a type word and 64 bits, and builds expression trees that
 * compute with such values. The bits are an integer, a double's bit pattern or a pointer; the
 * owner bit in the type word decides whether clear frees or releases that pointer, so the setters
 * and assignment clear before they store anything new. Reading converts between kinds, and the
 * comparisons build on that. In a tree, operators own their operand nodes, evaluate them into
 * local variants and combine these into the caller's result.
 */
#include "collect/cmvariant.h"

#include "collect/cmdelegatingunknown.h"
#include "collect/cmregularexpression.h"
#include "collect/cmstring.h"
#include "collect/cmtime.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fstring.h"
#include "base/ftaggedvalue.h"
#include "gui/app/uvalue.h"

#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

MetaClass CmVariant::metaClass ("CmVariant", &createFObject<CmVariant>, nullptr, &CmObject::metaClass);

namespace {

// A heap copy of a zero-terminated text, terminator included, that free gives
// back (tagged values free their own copies the same way); null when the heap
// is exhausted. A null text counts as an empty one.
template <class Unit>
Unit* duplicate (const Unit* text)
{
	static const Unit empty[1] = {0};
	if (!text)
		text = empty;
	size_t n = 0;
	while (text[n])
		n++;
	Unit* copy = static_cast<Unit*> (malloc ((n + 1) * sizeof (Unit)));
	if (copy)
		memcpy (copy, text, (n + 1) * sizeof (Unit));
	return copy;
}

template <class T>
int64 pointerBits (T* pointer)
{
	// Null becomes 0 and back, so a plain test of the value member serves as the null check for
	// the pointer kinds.
	return static_cast<int64> (reinterpret_cast<uintptr_t> (pointer));
}

template <class T>
T* bitsPointer (int64 bits)
{
	return reinterpret_cast<T*> (static_cast<uintptr_t> (bits));
}

int32 sign (double difference)
{
	return difference == 0 ? 0 : (difference < 0 ? -1 : 1);
}

// Doubles outside the int32 range (and NaN) become the integer the processor's
// truncation gives them, 0x80000000, instead of undefined behaviour.
int32 truncateToInt32 (double value)
{
	// Written as a negated range so that NaN, for which both comparisons are false, is caught too.
	// The lower bound lies one below the smallest int32 because -2147483648.5 still truncates to
	// -2147483648.
	if (!(value > -2147483649.0 && value < 2147483648.0))
		return INT32_MIN;
	return static_cast<int32> (value);
}

int64 truncateToInt64 (double value)
{
	// Here the lower bound is the smallest int64 itself: doubles just below it are 2048 apart, so
	// none lies between it and the next integer down.
	if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0))
		return INT64_MIN;
	return static_cast<int64> (value);
}

} // namespace

//------------------------------------------------------------------------
// CmVariant
//------------------------------------------------------------------------

CmVariant::CmVariant () : type (kEmpty), value (0) {}

CmVariant::CmVariant (int32 v) : type (kInteger), value (v) {}

CmVariant::CmVariant (double v) : type (kFloat), value (std::bit_cast<int64> (v)) {}

// Borrows the text: without the owner bit clear leaves it alone, so it must outlive the variant or
// be replaced through makeOwnCopy.
CmVariant::CmVariant (const char16* text) : type (kText16), value (pointerBits (text)) {}

CmVariant::CmVariant (const CmVariant& other) : CmObject (), type (kEmpty), value (0)
{
	*this = other;
}

CmVariant::~CmVariant ()
{
	clear ();
}

CmVariant& CmVariant::operator= (const CmVariant& other)
{
	// Clearing first would free the very text or object that is to be copied.
	if (&other == this)
		return *this;
	clear ();
	// The copy owns its text or object even when the other only borrowed it; an object is cloned,
	// not shared.
	uint16 kind = other.getType ();
	if (kind == kText8 && other.value)
		setBits (kind, pointerBits (duplicate (bitsPointer<const char8> (other.value))));
	else if (kind == kText16 && other.value)
		setBits (kind, pointerBits (duplicate (bitsPointer<const char16> (other.value))));
	else if (kind == kObject && other.value)
		setBits (kind, pointerBits (bitsPointer<CmObject> (other.value)->clone ()));
	else
	{
		// Reached by plain values and by null pointers; kind carries no owner bit, so nothing is
		// claimed.
		type = kind;
		value = other.value;
		return *this;
	}
	// A copy that could not be made leaves a null pointer and nothing owned.
	if (value)
		type |= kOwner;
	return *this;
}

void CmVariant::setBits (uint16 newType, int64 bits)
{
	type = newType;
	value = bits;
}

void CmVariant::clear ()
{
	// Texts come from malloc in duplicate and go back through free, objects give up one reference.
	// A borrowed pointer is merely forgotten.
	if ((type & kOwner) && value)
	{
		uint16 kind = getType ();
		if (kind == kText8 || kind == kText16)
			free (bitsPointer<void> (value));
		else if (kind == kObject)
			bitsPointer<CmObject> (value)->release ();
		value = 0;
	}
	type = kEmpty;
}

void CmVariant::setText8 (const char8* text, bool copy)
{
	clear ();
	if (copy && text)
	{
		char8* own = duplicate (text);
		setBits (own ? kText8 | kOwner : kText8, pointerBits (own));
	}
	else
		setBits (kText8, pointerBits (text));
}

void CmVariant::setText16 (const char16* text, bool copy)
{
	clear ();
	if (copy && text)
	{
		char16* own = duplicate (text);
		setBits (own ? kText16 | kOwner : kText16, pointerBits (own));
	}
	else
		setBits (kText16, pointerBits (text));
}

// A framework object is stored without the owner bit, so the caller keeps it alive or arranges
// ownership afterwards, as setFromTaggedValue does.
void CmVariant::setObject (FUnknown* object)
{
	clear ();
	CmObject* framework = castToCmObject (object);
	if (framework || !object)
	{
		setBits (kObject, pointerBits (framework));
		return;
	}
	// An interface outside the framework lives in a wrapper of the variant's own.
	auto* wrapper = new (std::nothrow) CmDelegatingUnknown (object, nullptr);
	setBits (wrapper ? kObject | kOwner : kObject, pointerBits (static_cast<CmObject*> (wrapper)));
}

void CmVariant::makeOwnCopy ()
{
	// Comparing the whole type word, not getType, skips a text that is owned already, which would
	// otherwise leak. If the heap is exhausted the variant goes on borrowing.
	if (type == kText8 && value)
	{
		if (char8* own = duplicate (bitsPointer<const char8> (value)))
			setBits (kText8 | kOwner, pointerBits (own));
	}
	else if (type == kText16 && value)
	{
		if (char16* own = duplicate (bitsPointer<const char16> (value)))
			setBits (kText16 | kOwner, pointerBits (own));
	}
}

void CmVariant::setOwner (bool state)
{
	// Changes the bit alone: turning it on makes clear free or release the current pointer,
	// turning it off leaves that to someone else.
	type = state ? (type | kOwner) : (type & ~kOwner);
}

CmObject* CmVariant::getObject () const
{
	return getType () == kObject ? bitsPointer<CmObject> (value) : nullptr;
}

CmObject* CmVariant::getObject (FClassName className) const
{
	CmObject* object = getObject ();
	return object && object->isKindOf (className, true) ? object : nullptr;
}

// Never answers null: a variant without such a text, or with a null one, reads as the empty text.
const char16* CmVariant::getText16 () const
{
	if ((type & kText16) && value)
		return bitsPointer<const char16> (value);
	return u"";
}

int64 CmVariant::getInteger () const
{
	switch (getType ())
	{
		case kInteger:
			return value;
		case kFloat:
			// Truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
			return truncateToInt64 (std::bit_cast<double> (value));
		case kText8:
		{
			int64 read = 0;
			const char8* text = bitsPointer<const char8> (value);
			// Reads the number at the front and ignores the rest, so "12 dB" gives 12; a text that
			// doesn't begin with one gives 0.
			if (!text || sscanf (text, "%" SCNd64, &read) != 1)
				return 0;
			return read;
		}
		case kText16:
		{
			int64 read = 0;
			if (!ConstString::parseInt64Wide (bitsPointer<const char16> (value), read))
				return 0;
			return read;
		}
	}
	return 0;
}

double CmVariant::getFloat () const
{
	switch (getType ())
	{
		case kFloat:
			return std::bit_cast<double> (value);
		case kInteger:
			return static_cast<double> (value);
		case kText8:
		{
			double read = 0.0;
			const char8* text = bitsPointer<const char8> (value);
			if (!text || sscanf (text, "%lf", &read) != 1)
				return 0.0;
			return read;
		}
		case kText16:
		{
			double read = 0.0;
			if (!ConstString (bitsPointer<const char16> (value)).parseFloat (read))
				return 0.0;
			return read;
		}
	}
	return 0.0;
}

bool CmVariant::toString (String& text) const
{
	switch (getType ())
	{
		case kText8:
			text.assign (bitsPointer<const char8> (value));
			return true;
		case kText16:
			text.assign (bitsPointer<const char16> (value));
			return true;
		case kInteger:
			text.printf ("%I64d", value);
			return true;
		case kFloat:
			// Two decimals are all that is kept: 3.14159 becomes "3.14", which is also how a float
			// enters a joined text.
			text.printf ("%.2lf", std::bit_cast<double> (value));
			return true;
		case kObject:
			if (CmObject* object = getObject (CmString::classID ()))
			{
				text.assign (static_cast<CmString*> (object)->getString ());
				return true;
			}
			if (CmObject* object = getObject (CmTime::classID ()))
			{
				// The local date in the short form, a space, the time without seconds.
				CmTime* time = static_cast<CmTime*> (object);
				String date, clock;
				time->getDate ().format (date, 0);
				time->toString (clock, false);
				date.makeWide ();
				date.append (u" ");
				date.append (clock);
				text.assign (date);
				return true;
			}
			// Other objects have no text; the caller's string is left as it was, so callers such
			// as storeInValue supply the empty text themselves.
			return false;
	}
	return false;
}

bool CmVariant::equals (const CmVariant& other) const
{
	uint16 a = getType ();
	uint16 b = other.getType ();
	// Empty equals only empty, never 0 or the empty text; without this the numeric comparison at
	// the end would read it as 0.
	if (b == kEmpty)
		return a == kEmpty;
	if (a == kEmpty)
		return false;
	if (a == b)
	{
		switch (a)
		{
			case kFloat:
				// Compared as doubles rather than bits, so 0.0 equals -0.0 and NaN equals nothing.
				return std::bit_cast<double> (value) == std::bit_cast<double> (other.value);
			case kText8:
			{
				const char8* x = bitsPointer<const char8> (value);
				const char8* y = bitsPointer<const char8> (other.value);
				// A null text equals a null or empty one, from either side.
				if (!x || !y)
					return (!x || !*x) && (!y || !*y);
				return strcmp (x, y) == 0;
			}
			case kText16:
				return ConstString (bitsPointer<const char16> (value))
				           .compare (ConstString (bitsPointer<const char16> (other.value)), kCaseSensitive) == 0;
			case kObject:
			{
				CmObject* x = getObject ();
				CmObject* y = other.getObject ();
				return x && y && x->isEqual (y);
			}
		}
		return value == other.value;
	}
	if (isText () && other.isText ())
	{
		String x, y;
		toString (x);
		other.toString (y);
		return x.compare (y, kCaseSensitive) == 0;
	}
	// Mixed kinds meet as numbers: the integer 5 equals the text "5.0", and a text with no number
	// counts as 0.
	return getFloat () == other.getFloat ();
}

// -1, 0 or 1 wherever numbers or 8-bit texts decide; the 16-bit text comparison
// and an object's compare give their own sizes.
int32 CmVariant::compareTo (const CmVariant& other) const
{
	uint16 a = getType ();
	uint16 b = other.getType ();
	if (a != b)
	{
		if (isText () && other.isText ())
		{
			String x, y;
			toString (x);
			other.toString (y);
			return x.compare (y, kCaseSensitive);
		}
		return sign (getFloat () - other.getFloat ());
	}
	if (a == kText8 && value && other.value)
	{
		int32 order = strcmp (bitsPointer<const char8> (value), bitsPointer<const char8> (other.value));
		return order == 0 ? 0 : (order < 0 ? -1 : 1);
	}
	if (a == kText16 && value && other.value)
		return ConstString (bitsPointer<const char16> (value))
		    .compare (ConstString (bitsPointer<const char16> (other.value)), kCaseSensitive);
	if (a == kObject && value && other.value)
		return bitsPointer<CmObject> (value)->compare (bitsPointer<CmObject> (other.value));
	double x = getFloat ();
	double y = other.getFloat ();
	return x == y ? 0 : (x < y ? -1 : 1);
}

TaggedValue CmVariant::toTaggedValue () const
{
	TaggedValue result;
	switch (getType ())
	{
		case kInteger:
			result.assign (getInteger ());
			break;
		case kFloat:
			result.assign (getFloat ());
			break;
		case kText8:
			result.assign (bitsPointer<const char8> (value));
			break;
		case kText16:
			result.assign (bitsPointer<const char16> (value));
			break;
		case kObject:
			if (CmObject* object = getObject ())
			{
				// The reference added here is the one the result holds; marking the own copy hands
				// its release to the tagged value.
				object->addRef ();
				result.assign (static_cast<FUnknown*> (static_cast<FObject*> (object)));
				result.setHoldsOwnCopy (true);
			}
			break;
	}
	return result;
}

void CmVariant::storeInTaggedValue (TaggedValue& target) const
{
	// Read before any assign, which may change it: a target that held its own copy gets one again,
	// any other gets the bare pointer.
	bool owning = target.holdsOwnCopy ();
	switch (getType ())
	{
		case kInteger:
			target.assign (getInteger ());
			return;
		case kFloat:
			target.assign (getFloat ());
			return;
		case kText8:
		{
			const char8* text = bitsPointer<const char8> (value);
			if (!owning)
			{
				target.assign (text);
				return;
			}
			char8* own = duplicate (text);
			target.assign (own);
			target.setHoldsOwnCopy (own != nullptr);
			return;
		}
		case kText16:
		{
			const char16* text = bitsPointer<const char16> (value);
			if (!owning)
			{
				target.assign (text);
				return;
			}
			char16* own = duplicate (text);
			target.assign (own);
			target.setHoldsOwnCopy (own != nullptr);
			return;
		}
		case kObject:
		{
			CmObject* object = getObject ();
			if (!object)
				return;
			// Taken before assign, so that the object survives should the target let go of a
			// reference to the same one.
			if (owning)
				object->addRef ();
			target.assign (static_cast<FUnknown*> (static_cast<FObject*> (object)));
			target.setHoldsOwnCopy (owning);
			return;
		}
	}
	target.empty ();
}

void CmVariant::setFromTaggedValue (const TaggedValue& source)
{
	clear ();
	switch (source.typeFlags ())
	{
		case TaggedValue::kInteger:
			setBits (kInteger, source.asInteger ());
			return;
		case TaggedValue::kFloat:
			setBits (kFloat, std::bit_cast<int64> (source.asDouble ()));
			return;
		case TaggedValue::kText8:
			// Texts are copied whatever the source holds, so the variant doesn't depend on the
			// source's lifetime.
			setText8 (source.asText8 (), true);
			return;
		case TaggedValue::kText16:
			setText16 (source.asText16 (), true);
			return;
		case TaggedValue::kObject:
			setObject (source.asObject ());
			// Borrowed from a borrowing source, but given a reference of its own when the source
			// has one. The owner test leaves out the wrapper setObject creates, which is owned
			// already.
			if (source.holdsOwnCopy () && !isOwner () && value)
			{
				bitsPointer<CmObject> (value)->addRef ();
				type |= kOwner;
			}
			return;
	}
	setBits (kEmpty, 0);
}

void CmVariant::storeInValue (UValue* target) const
{
	if (!target)
		return;
	switch (getType ())
	{
		case kInteger:
			// Keeps the low 32 bits: 4294967297 arrives as 1.
			target->setIntValue (static_cast<int32> (static_cast<uint32> (static_cast<uint64> (value))));
			return;
		case kFloat:
		{
			double number = std::bit_cast<double> (value);
			// Only a float value can take the fraction; for the rest 2.9 becomes 2.
			if (target->isKindOf (UFloatValue::classID (), true))
				static_cast<UFloatValue*> (target)->setFloatValue (static_cast<float> (number));
			else
				target->setIntValue (truncateToInt32 (number));
			return;
		}
		case kText8:
		{
			String wide (bitsPointer<const char8> (value));
			wide.makeWide ();
			static_cast<IValue*> (target)->setText (wide.text16 ());
			return;
		}
		case kText16:
			static_cast<IValue*> (target)->setText (getText16 ());
			return;
	}
	String text;
	if (!toString (text))
		text.assign (u"");
	text.makeWide ();
	static_cast<IValue*> (target)->setText (text.text16 ());
}

bool CmVariant::isEqual (CmObject* other)
{
	if (CmVariant* variant = castToCmVariant (other))
		return equals (*variant);
	return other == this;
}

int32 CmVariant::compare (CmObject* other)
{
	if (CmVariant* variant = castToCmVariant (other))
		return compareTo (*variant);
	return CmObject::compare (other);
}

bool CmVariant::storeAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	// The whole type word goes out, owner bit included; restoring an object or text settles that
	// bit anew.
	attributes->setInt64 ("type", type);
	switch (getType ())
	{
		case kObject:
			// Pointed to without a reference: the variant keeps it alive.
			attributes->setObjectIfNotNull ("obj", getObject (), false);
			break;
		case kFloat:
			attributes->setFloat ("fValue", std::bit_cast<double> (value));
			break;
		case kText8:
			attributes->setString8 ("str", bitsPointer<const char8> (value));
			break;
		case kText16:
			attributes->setString16 ("str", bitsPointer<const char16> (value));
			break;
		default:
			attributes->setInt64 ("lValue", value);
			break;
	}
	return true;
}

bool CmVariant::restoreAttributes (FAttributes* attributes)
{
	clear ();
	int64 storedType = 0;
	if (!attributes || !attributes->getInt64 ("type", storedType))
		return false;
	type = static_cast<uint16> (storedType);
	switch (getType ())
	{
		case kObject:
			// The tree's reference becomes the variant's.
			value = pointerBits (attributes->getObject ("obj"));
			type |= kOwner;
			break;
		case kFloat:
		{
			double read = 0.0;
			attributes->getFloat ("fValue", read);
			value = std::bit_cast<int64> (read);
			break;
		}
		case kText8:
			// The tree's text is borrowed only until the copy is made.
			value = pointerBits (attributes->getString8Ptr ("str"));
			// A stored owner bit has to go first: makeOwnCopy copies only when the type word is
			// the bare kind, and with the bit left on, clear would free the tree's text.
			type &= ~kOwner;
			makeOwnCopy ();
			break;
		case kText16:
			value = pointerBits (attributes->getStringPtr ("str"));
			type &= ~kOwner;
			makeOwnCopy ();
			break;
		default:
			attributes->getInt64 ("lValue", value);
			break;
	}
	return true;
}

CmObject* CmVariant::clone ()
{
	return new (std::nothrow) CmVariant (*this);
}

CmVariant* castToCmVariant (CmObject* object)
{
	if (object && object->isKindOf (CmVariant::classID (), true))
		return static_cast<CmVariant*> (object);
	return nullptr;
}

//------------------------------------------------------------------------
// Expression nodes
//------------------------------------------------------------------------

namespace {

// Indexed by code; index 0 holds none.
const char8* const kOperatorSymbols[] = {nullptr, "+", "-", "*", "/", ">", "<", "==", "!=", "&&", "||"};
// Codes 11 and 12.
const char8* const kTextOperatorSymbols[] = {"=~", "."};

} // namespace

CmVariantConstant::CmVariantConstant (const CmVariant& value) : value (value) {}

CmVariant& CmVariantConstant::evaluate (CmVariant& result, void* /*context*/)
{
	result = value;
	return result;
}

void CmVariantConstant::getText (String& text)
{
	if (!value.toString (text))
		text.assign ("");
}

CmVariantExpression* CmVariantConstant::clone ()
{
	return new (std::nothrow) CmVariantConstant (value);
}

void CmVariantConstant::accept (CmVariantExpressionVisitor& visitor)
{
	visitor.visitConstant (this);
}

CmVariantOperator::CmVariantOperator (int32 code) : code (code), left (nullptr), right (nullptr) {}

// If a constant can't be allocated its operand stays null, and evaluate then treats it as missing.
CmVariantOperator::CmVariantOperator (const CmVariant& leftValue, int32 code, const CmVariant& rightValue)
: code (code), left (new (std::nothrow) CmVariantConstant (leftValue)),
  right (new (std::nothrow) CmVariantConstant (rightValue))
{}

CmVariantOperator::~CmVariantOperator ()
{
	delete left;
	delete right;
}

// Takes the node over, so it must belong to no other parent. The comparison keeps a node set twice
// from being deleted and then stored.
void CmVariantOperator::setLeft (CmVariantExpression* node)
{
	if (node == left)
		return;
	delete left;
	left = node;
}

void CmVariantOperator::setRight (CmVariantExpression* node)
{
	if (node == right)
		return;
	delete right;
	right = node;
}

// Missing operands and codes outside the switch give the integer 0. Both sides are evaluated up
// front, right before left, so && and || don't short-circuit and whatever a node does with the
// context happens on both sides.
CmVariant& CmVariantOperator::evaluate (CmVariant& result, void* context)
{
	result = CmVariant (0);
	if (code == kNone || !left || !right)
		return result;

	CmVariant r, l;
	right->evaluate (r, context);
	left->evaluate (l, context);

	switch (code)
	{
		case kAdd:
			// Arithmetic goes through double, so a sum is a float: the text "1.5" plus the integer
			// 2 gives 3.5.
			result = CmVariant (l.getFloat () + r.getFloat ());
			break;
		case kSubtract:
			result = CmVariant (l.getFloat () - r.getFloat ());
			break;
		case kMultiply:
			result = CmVariant (l.getFloat () * r.getFloat ());
			break;
		case kDivide:
		{
			double divisor = r.getFloat ();
			// A zero divisor gives 0 instead of infinity or NaN.
			result = CmVariant (divisor == 0.0 ? 0.0 : l.getFloat () / divisor);
			break;
		}
		// Only an order of exactly 1 or -1 counts: a text or object comparison
		// that answers another size gives 0.
		case kGreater:
			result = CmVariant (l.compareTo (r) == 1 ? 1 : 0);
			break;
		case kLess:
			result = CmVariant (l.compareTo (r) == -1 ? 1 : 0);
			break;
		case kEqual:
			result = CmVariant (l.equals (r) ? 1 : 0);
			break;
		case kNotEqual:
			result = CmVariant (l.equals (r) ? 0 : 1);
			break;
		case kAnd:
			result = CmVariant (l.isTrue () && r.isTrue () ? 1 : 0);
			break;
		case kOr:
			result = CmVariant (l.isTrue () || r.isTrue () ? 1 : 0);
			break;
	}
	return result;
}

void CmVariantOperator::getText (String& text)
{
	text.assign (code >= kAdd && code <= kOr ? kOperatorSymbols[code] : "");
}

CmVariantExpression* CmVariantOperator::clone ()
{
	return cloneOperandsInto (new (std::nothrow) CmVariantOperator (code));
}

// Takes over a fresh node made by the caller's clone, so that derived operators keep their class.
// An operand that was missing stays missing, but one that couldn't be cloned deletes the copy with
// whatever it got: the answer is a whole tree or null.
CmVariantOperator* CmVariantOperator::cloneOperandsInto (CmVariantOperator* copy)
{
	if (!copy)
		return nullptr;
	copy->setLeft (left ? left->clone () : nullptr);
	copy->setRight (right ? right->clone () : nullptr);
	if ((left && !copy->left) || (right && !copy->right))
	{
		delete copy;
		return nullptr;
	}
	return copy;
}

void CmVariantOperator::accept (CmVariantExpressionVisitor& visitor)
{
	// Operands are not visited from here; going down the tree is up to the visitor.
	visitor.visitOperator (this);
}

CmVariantTextOperator::CmVariantTextOperator (int32 code) : CmVariantOperator (code) {}

CmVariantTextOperator::CmVariantTextOperator (const CmVariant& leftValue, int32 code, const CmVariant& rightValue)
: CmVariantOperator (leftValue, code, rightValue)
{}

CmVariant& CmVariantTextOperator::evaluate (CmVariant& result, void* context)
{
	if (code == kNone || !left || !right)
	{
		// A missing operand gives the empty kind here, not the 0 of the base class.
		result.clear ();
		return result;
	}
	if (code == kJoin)
	{
		CmVariant l, r;
		left->evaluate (l, context);
		right->evaluate (r, context);
		String joined, tail;
		// A kind with no text adds nothing. The text "gain " joined with the float 0.5 gives "gain
		// 0.50".
		l.toString (joined);
		r.toString (tail);
		joined.makeWide ();
		joined.append (tail);
		result.setText16 (joined.text16 (), true);
		return result;
	}
	if (code == kMatch)
	{
		CmVariant r, l;
		right->evaluate (r, context);
		left->evaluate (l, context);
		result = CmVariant (0);
		// The pattern is built anew for each evaluation from the right side; should the allocation
		// fail, the answer stays 0.
		if (CmRegularExpression* pattern = new (std::nothrow) CmRegularExpression (r.getText16 (), false))
		{
			if (pattern->matches (l.getText16 ()))
				result = CmVariant (1);
			pattern->release ();
		}
		return result;
	}
	return CmVariantOperator::evaluate (result, context);
}

void CmVariantTextOperator::getText (String& text)
{
	if (code == kMatch || code == kJoin)
		text.assign (kTextOperatorSymbols[code - kMatch]);
	else
		CmVariantOperator::getText (text);
}

CmVariantExpression* CmVariantTextOperator::clone ()
{
	return cloneOperandsInto (new (std::nothrow) CmVariantTextOperator (code));
}

// The reverse of getText, by whole symbols: ">" gives kGreater, while ">=" matches none and gives
// kNone.
int32 CmVariantTextOperator::operatorCode (const char8* text)
{
	if (!text)
		return kNone;
	for (int32 c = kAdd; c <= kOr; c++)
		if (strcmp (text, kOperatorSymbols[c]) == 0)
			return c;
	for (int32 c = kMatch; c <= kJoin; c++)
		if (strcmp (text, kTextOperatorSymbols[c - kMatch]) == 0)
			return c;
	return kNone;
}

CmVariantTextOperator* CmVariantTextOperator::createTextOperator (int32 code)
{
	// The caller owns the node, which answers the empty kind until setLeft and setRight have given
	// it both operands.
	return new (std::nothrow) CmVariantTextOperator (code);
}
