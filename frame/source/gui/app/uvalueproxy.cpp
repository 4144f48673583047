/*
 * Lets one value stand in for another: calls on the proxy are carried out by its target, and
 * changes of the target come back through objectChanged and are passed on as the proxy's own. The
 * target pointer is guarded by targetLock, which nested calls take again, so it has to be
 * re-entrant; forwarded calls go through TargetRef. A retarget unregisters from the old target
 * before it stores and registers with the new one, and a counted old target is released after
 * that. The subclasses vary what a retarget carries over, how it is announced and whether the
 * target is counted.
 */
#include "gui/app/uvalueproxy.h"

#include "base/fclassregistry.h"
#include "gui/app/uctrler.h"

#include <new>

constinit const FUID IValueProxy::iid (0x24D943E2, 0x14504302, 0x9D43C313, 0x0C41CC2A);

namespace {

// Class IDs in stored byte order.
constexpr uint8 kValueProxyClassID[16] = {0xEA, 0x7F, 0xD5, 0xE0, 0xC3, 0x26, 0x06, 0x4C,
                                          0xAA, 0xD6, 0x97, 0xC8, 0xD6, 0x1F, 0x8B, 0x57};
constexpr uint8 kAliasValueClassID[16] = {0xDE, 0x06, 0x79, 0x92, 0xA4, 0x33, 0x9A, 0x46,
                                          0x80, 0x26, 0xB0, 0x22, 0xA5, 0xD9, 0x77, 0xB0};

template <class T>
FUnknown* createProxy ()
{
	// Running out of memory gives null here instead of an exception, and the caller gets that
	// null.
	T* value = new (std::nothrow) T ();
	return value ? static_cast<IValue*> (value) : nullptr;
}

bool onGuiThread ()
{
	// Without an application controller there is only the one thread to speak of.
	return !gController || gController->isGuiThread ();
}

} // namespace

MetaClass UValueProxy::metaClass ("UValueProxy", &createProxy<UValueProxy>, kValueProxyClassID, &UValue::metaClass);
MetaClass UAliasValue::metaClass ("UAliasValue", &createProxy<UAliasValue>, kAliasValueClassID,
                                  &UValueProxy::metaClass);

//------------------------------------------------------------------------
// UValueProxy::TargetRef
//------------------------------------------------------------------------

UValueProxy::TargetRef::TargetRef (UValueProxy& proxy) : value (nullptr), counted (proxy.countsTarget)
{
	// Reading the pointer and counting it happen under one lock; otherwise another thread could
	// retarget and release the target between the two steps.
	FGuard guard (proxy.targetLock);
	value = proxy.target;
	// A proxy that does not own its target must not touch the count: the
	// target may be on its way out, with nothing left to hold.
	if (value && counted)
		value->addRef ();
}

UValueProxy::TargetRef::~TargetRef ()
{
	if (value && counted)
		value->release ();
}

//------------------------------------------------------------------------
// UValueProxy
//------------------------------------------------------------------------

UValueProxy::UValueProxy (NoTarget)
{
	tag = -1;
}

UValueProxy::UValueProxy (UValue* newTarget) : UValueProxy (NoTarget {})
{
	// Inside this constructor the call runs UValueProxy's own setTarget, even for a derived
	// object, which is why subclasses start from NoTarget and call theirs afterwards. A null
	// target skips the call, so no change is announced.
	if (newTarget)
		setTarget (newTarget);
}

UValueProxy::~UValueProxy ()
{
	// A subclass destructor that has already detached leaves null behind, so the reference is not
	// released twice.
	if (UValue* old = detachTarget (true))
	{
		if (countsTarget)
			old->release ();
	}
}

tresult UValueProxy::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IValueProxy::iid == iid)
	{
		// The reference is counted on the proxy itself, as ProxyInterface forwards addRef and
		// release to it.
		addRef ();
		*obj = &proxyInterface;
		return kResultOk;
	}
	// The proxy's own interfaces win over the target's. One that only the target knows is the
	// target's own, and calls through it bypass the proxy.
	tresult result = UValue::queryInterface (iid, obj);
	if (result == kResultOk)
		return result;
	TargetRef t (*this);
	if (t)
		return t->queryInterface (iid, obj);
	return result;
}

UValue* UValueProxy::detachTarget (bool clearOwner)
{
	FGuard guard (targetLock);
	UValue* old = target;
	if (!old)
		return nullptr;
	old->removeDependent (asDependent ());
	target = nullptr;
	// Owner null and tag 0 remain after a target is lost, unlike the tag -1 of a proxy that has
	// not had one. The alias passes false, since its owner and tag do not come from the target.
	if (clearOwner)
		UValue::setOwner (nullptr, 0, false);
	return old;
}

void UValueProxy::announceRetarget ()
{
	if (onGuiThread ())
		FObject::notifyChange (kChanged);
	else
		notifyChange (kChanged);
}

void UValueProxy::setTarget (UValue* newTarget)
{
	UValue* old = nullptr;
	{
		FGuard guard (targetLock);
		if (newTarget == target)
		{
			// Null replaced by null: nothing to take over and nothing to announce.
			if (!target)
				return;
			FUnknown* targetOwner = target->getOwner ();
			int32 targetTag = target->getTag ();
			if (targetOwner == owner && targetTag == tag)
				return;
			UValue::setOwner (targetOwner, targetTag, false);
		}
		else
		{
			// This also resets owner and tag, so that a null newTarget leaves none of the old ones
			// behind.
			old = detachTarget (true);
			// Stored at once, so that a reader on another thread sees either
			// the old target (still counted) or the new one.
			target = newTarget;
			if (newTarget)
			{
				// The proxy's own reference, given back at the next retarget or in the destructor.
				newTarget->addRef ();
				newTarget->addDependent (asDependent ());
				UValue::setOwner (newTarget->getOwner (), newTarget->getTag (), false);
			}
		}
	}
	// The old target may go now; its last words reach no one of ours.
	if (old)
		old->release ();
	// Sent once target, owner and tag are in place, so that a listener reading the proxy back gets
	// the new state.
	announceRetarget ();
}

void UValueProxy::setOwnerAndTag (FUnknown* newOwner, int32 newTag)
{
	// Proxy and target are both changed before the message below goes out, so that its receivers
	// find them in agreement.
	setOwner (newOwner, newTag, false);
	if (TargetRef t {*this})
		t->setOwner (newOwner, newTag, false);
	FObject::notifyChange (kChanged);
}

UValue* UValueProxy::getTarget ()
{
	FGuard guard (targetLock);
	return target;
}

UValue* UValueProxy::getFinalTarget ()
{
	TargetRef t (*this);
	if (!t)
		return nullptr;
	// Each proxy resolves the rest of the chain: a proxy on a proxy on a plain value answers that
	// value, or null when the inner proxy is empty. The reference in t ends with the return, so
	// the result is only borrowed.
	if (UValueProxy* inner = castToValueProxy (t.get ()))
		return inner->getFinalTarget ();
	return t.get ();
}

bool UValueProxy::dropIfTarget (CmObject* dying)
{
	// Held across the drop, so that a retarget from another thread meanwhile
	// is not the one dropped.
	FGuard guard (targetLock);
	// The null check keeps a null object from matching an empty target.
	if (!dying || dying != static_cast<CmObject*> (target))
		return false;
	// The call is virtual, so subclasses let go in their own way: the alias keeps its owner and
	// tag, the non-owning proxy sends no message.
	setTarget (nullptr);
	return true;
}

bool UValueProxy::isTarget (CmObject* object)
{
	FGuard guard (targetLock);
	return object && object == static_cast<CmObject*> (target);
}

void UValueProxy::objectChanged (CmObject* changedObject, int32 message)
{
	if (message == kDestroyed)
	{
		// The target's end is not passed on as kDestroyed, since the proxy itself lives on;
		// dependents hear at most of a retarget.
		dropIfTarget (changedObject);
		return;
	}
	if (!isTarget (changedObject))
		return;
	if (TargetRef t {*this})
	{
		// Owner and tag are brought up to date before the message goes on, so that its receivers
		// see the current ones.
		if (t->getOwner () != owner || t->getTag () != tag)
			UValue::setOwner (t->getOwner (), t->getTag (), false);
	}
	FObject::notifyChange (message);
}

CmObject* UValueProxy::clone ()
{
	TargetRef t (*this);
	// The reference in t lasts until the new proxy has taken its own.
	return new (std::nothrow) UValueProxy (t.get ());
}

void UValueProxy::setTag (int32 newTag)
{
	UValue::setTag (newTag);
	if (TargetRef t {*this})
		t->setTag (newTag);
}

// Forwarding: the target's answer, or the given default without a target.
#define FORWARD(call, fallback)                                                  \
	if (TargetRef t {*this})                                                     \
		return t->call;                                                          \
	return fallback;

// The reference in t covers the whole call, even if the call itself leads to a retarget. Without a
// target nothing happens, so an output argument such as the text of toString stays as it was.
#define FORWARD_VOID(call)                                                       \
	if (TargetRef t {*this})                                                     \
		t->call;

void UValueProxy::setIntValue (int32 value) { FORWARD_VOID (setIntValue (value)) }
// The qualified fallback reads the proxy's own UValue part; an unqualified call would come back to
// this override.
int32 UValueProxy::getIntValue () { FORWARD (getIntValue (), UValue::getIntValue ()) }
int32 UValueProxy::getMinValue () { FORWARD (getMinValue (), UValue::getMinValue ()) }
void UValueProxy::setMinValue (int32 value) { FORWARD_VOID (setMinValue (value)) }
int32 UValueProxy::getMaxValue () { FORWARD (getMaxValue (), UValue::getMaxValue ()) }
void UValueProxy::setMaxValue (int32 value) { FORWARD_VOID (setMaxValue (value)) }
// Without a target there is no range to apply, so the answer is 0 whatever the input.
int32 UValueProxy::constrainValue (int32 value) { FORWARD (constrainValue (value), 0) }
void UValueProxy::setNormalized (float value) { FORWARD_VOID (setNormalized (value)) }
void UValueProxy::decrement () { FORWARD_VOID (decrement ()) }
void UValueProxy::increment () { FORWARD_VOID (increment ()) }
void UValueProxy::takeValueFrom (UValue* other) { FORWARD_VOID (takeValueFrom (other)) }
bool UValueProxy::getDefaultValue (int32& value) { FORWARD (getDefaultValue (value), false) }
bool UValueProxy::setDefaultValue (int32 value) { FORWARD (setDefaultValue (value), false) }
void UValueProxy::beginEdit () { FORWARD_VOID (beginEdit ()) }
void UValueProxy::endEdit (bool flag) { FORWARD_VOID (endEdit (flag)) }
bool UValueProxy::isEditBracketed () { FORWARD (isEditBracketed (), false) }
void UValueProxy::setEditBracketed (bool on) { FORWARD_VOID (setEditBracketed (on)) }
bool UValueProxy::isDiscrete () { FORWARD (isDiscrete (), true) }
void UValueProxy::setDiscrete (bool on) { FORWARD_VOID (setDiscrete (on)) }
bool UValueProxy::isCentered () { FORWARD (isCentered (), false) }
void UValueProxy::setCentered (bool on) { FORWARD_VOID (setCentered (on)) }
bool UValueProxy::isEditing () { FORWARD (isEditing (), false) }
void UValueProxy::setEditing (bool on) { FORWARD_VOID (setEditing (on)) }
bool UValueProxy::isWrapping () { FORWARD (isWrapping (), false) }
void UValueProxy::setWrapping (bool on) { FORWARD_VOID (setWrapping (on)) }
void UValueProxy::toString (String& text) { FORWARD_VOID (toString (text)) }
void UValueProxy::toDisplayString (String& text, int32 unused) { FORWARD_VOID (toDisplayString (text, unused)) }
// Without a target there is no kind to change.
uint32 UValueProxy::setKind (int32 kind) { FORWARD (setKind (kind), 0u) }
int32 UValueProxy::getKind () { FORWARD (getKind (), 0) }

tresult UValueProxy::setText (const char16* text) { FORWARD (setText (text), kResultFailed) }
int32 UValueProxy::getValueType () { FORWARD (getValueType (), 0) }
void UValueProxy::setEnabled (bool on) { FORWARD_VOID (setEnabled (on)) }
bool UValueProxy::isEnabled () { FORWARD (isEnabled (), false) }
float UValueProxy::getFloat () { FORWARD (getFloat (), 0.f) }
float UValueProxy::getMinFloat () { FORWARD (getMinFloat (), 0.f) }
float UValueProxy::getMaxFloat () { FORWARD (getMaxFloat (), 0.f) }
void UValueProxy::setFloat (float value, bool edit) { FORWARD_VOID (setFloat (value, edit)) }
void UValueProxy::setMinFloat (float value) { FORWARD_VOID (setMinFloat (value)) }
void UValueProxy::setMaxFloat (float value) { FORWARD_VOID (setMaxFloat (value)) }
float UValueProxy::getNormalized () { FORWARD (getNormalized (), 0.f) }
bool UValueProxy::resetToDefault () { FORWARD (resetToDefault (), false) }
void UValueProxy::setDefaultFloat (float value) { FORWARD_VOID (setDefaultFloat (value)) }
bool UValueProxy::getDefaultFloat (float& value) { FORWARD (getDefaultFloat (value), false) }
bool UValueProxy::hasOption (int32 mask) { FORWARD (hasOption (mask), false) }
void UValueProxy::setOption (int32 mask, bool on) { FORWARD_VOID (setOption (mask, on)) }

#undef FORWARD
#undef FORWARD_VOID

void UValueProxy::enableNotification (bool on)
{
	// Both are switched, because the proxy sends messages of its own besides passing on the
	// target's.
	if (TargetRef t {*this})
		t->enableNotification (on);
	UValue::enableNotification (on);
}

void UValueProxy::setImmediateNotification (bool on)
{
	if (TargetRef t {*this})
		t->setImmediateNotification (on);
	UValue::setImmediateNotification (on);
}

void UValueProxy::performEdit ()
{
	TargetRef t (*this);
	if (!t)
		return;
	// The bit is saved and put back rather than cleared, since it may have been set on the proxy
	// before this edit.
	bool closing = hasOptionBits (kClosingEdit);
	changeOptions (kClosingEdit, t->hasOptionBits (kClosingEdit));
	t->performEdit ();
	changeOptions (kClosingEdit, closing);
}

void UValueProxy::setIntAndEdit (int32 value)
{
	TargetRef t (*this);
	if (!t)
		return;
	t->setIntAndEdit (value);
	// The qualified call reports from the proxy; the override would forward and make the target
	// perform the edit again. A target with an owner has done its own reporting, so the proxy adds
	// nothing then.
	if (!t->getOwner () && owner)
		UValue::performEdit ();
}

void UValueProxy::setNormalizedEx (float value, bool edit)
{
	TargetRef t (*this);
	if (!t)
		return;
	// The target takes the position through the plain setter, and the edit is performed on the
	// proxy's own UValue part instead. For an alias this means that the edit comes from the alias,
	// with its own owner and tag.
	t->setNormalized (value);
	if (edit)
		UValue::performEdit ();
}

void UValueProxy::ProxyInterface::setTarget (FUnknown* newTarget)
{
	// The caller may pass any FUnknown, so the kind is checked before the cast. What fails becomes
	// null, which clears the target.
	CmObject* object = castToCmObject (newTarget);
	UValue* value = object && object->isKindOf (UValue::classID ()) ? static_cast<UValue*> (object) : nullptr;
	proxy.setTarget (value);
}

IValue* UValueProxy::ProxyInterface::getTarget ()
{
	UValue* value = proxy.getTarget ();
	return value ? static_cast<IValue*> (value) : nullptr;
}

IValue* UValueProxy::ProxyInterface::getFinalTarget ()
{
	UValue* value = proxy.getFinalTarget ();
	return value ? static_cast<IValue*> (value) : nullptr;
}

UValueProxy* castToValueProxy (CmObject* object)
{
	// Callers may pass null or an object of another class, and get null for both.
	return object && object->isKindOf (UValueProxy::classID (), true) ? static_cast<UValueProxy*> (object) : nullptr;
}

//------------------------------------------------------------------------
// UAliasValue
//------------------------------------------------------------------------

UAliasValue::UAliasValue (UValue* newTarget) : UValueProxy (NoTarget {})
{
	// Called here so that the alias's own setTarget runs; the base version would overwrite owner
	// and tag with the target's.
	if (newTarget)
		setTarget (newTarget);
}

UAliasValue::~UAliasValue ()
{
	// Detaching clears the pointer, so the base destructor finds no target and does not release it
	// again.
	if (UValue* old = detachTarget (false))
	{
		old->release ();
		notifyChange (kChanged);
	}
}

void UAliasValue::objectChanged (CmObject* changedObject, int32 message)
{
	if (message == kDestroyed)
		dropIfTarget (changedObject);
	else if (isTarget (changedObject))
		FObject::notifyChange (message);
}

CmObject* UAliasValue::clone ()
{
	TargetRef t (*this);
	return new (std::nothrow) UAliasValue (t.get ());
}

void UAliasValue::setTag (int32 newTag)
{
	UValue::setTag (newTag);
}

void UAliasValue::setTarget (UValue* newTarget)
{
	UValue* old = nullptr;
	{
		FGuard guard (targetLock);
		// Since the alias takes over neither owner nor tag, the same target leaves nothing to
		// refresh, unlike in the base class.
		if (newTarget == target)
			return;
		old = detachTarget (false);
		target = newTarget;
		if (newTarget)
		{
			newTarget->addRef ();
			newTarget->addDependent (asDependent ());
		}
	}
	if (old)
		old->release ();
	notifyChange (kChanged);
}

void UAliasValue::setOwnerAndTag (FUnknown* newOwner, int32 newTag)
{
	if (TargetRef t {*this})
		t->setOwner (newOwner, newTag, false);
}

//------------------------------------------------------------------------
// UValueSelector
//------------------------------------------------------------------------

UValueSelector::UValueSelector () : UValueProxy (NoTarget {}), index (new (std::nothrow) UIntValue (0, 1)), candidates (0, 10)
{
	candidates.ownership = 2;
	// The index reports to the same objectChanged as the target, which tells the two apart by
	// comparing pointers.
	if (index)
		index->addDependent (asDependent ());
}

UValueSelector::UValueSelector (const UValueSelector& other)
: UValueProxy (NoTarget {}), index (other.index), candidates (0, 10)
{
	candidates.ownership = 2;
	if (index)
	{
		// The index object is shared, not copied, so moving it retargets both selectors. The
		// candidate lists are separate from here on.
		index->addRef ();
		index->addDependent (asDependent ());
	}
	for (int32 i = 0; i < other.candidates.getCount (); i++)
		candidates.add (other.candidates.at (i));
	UValueProxy& source = const_cast<UValueSelector&> (other);
	// Takes the other's present target instead of looking it up by index, so a target set directly
	// carries over too.
	setTarget (source.getTarget ());
}

UValueSelector::~UValueSelector ()
{
	if (index)
	{
		// Unregistering comes before the release, as this reference may be the last one.
		index->removeDependent (asDependent ());
		index->release ();
		index = nullptr;
	}
	// The current target survives this, because the proxy part holds its own reference until the
	// base destructor runs.
	candidates.removeAll ();
}

void UValueSelector::objectChanged (CmObject* changedObject, int32 message)
{
	if (changedObject && changedObject == static_cast<CmObject*> (index))
	{
		if (message != kDestroyed)
		{
			// With three candidates, index 2 picks the last. Only UValue objects get into the
			// list, so the cast holds; a position without a candidate gives null and clears the
			// target.
			CmObject* candidate = candidates.at (index->getIntValue ());
			setTarget (static_cast<UValue*> (candidate));
		}
		// Messages of the index end here; dependents hear of the move through the one that
		// setTarget sends.
		return;
	}
	UValueProxy::objectChanged (changedObject, message);
}

CmObject* UValueSelector::clone ()
{
	return new (std::nothrow) UValueSelector (*this);
}

void UValueSelector::addCandidate (UValue* value)
{
	if (!value || !candidates.add (value))
		return;
	// The maximum is the last valid position: the first candidate narrows the initial range to 0
	// to 0, and a third one makes it 0 to 2.
	if (index)
		index->setMaxValue (candidates.getCount () - 1);
}

//------------------------------------------------------------------------
// UNonOwningValueProxy
//------------------------------------------------------------------------

UNonOwningValueProxy::UNonOwningValueProxy () : UValueProxy (NoTarget {})
{
	// This has to be set before there is a target, since TargetRef and the base destructor read it
	// to decide about releasing.
	countsTarget = false;
}

UNonOwningValueProxy::~UNonOwningValueProxy ()
{
	// Before the base destructor, which would release what was never counted.
	detachTarget (true);
}

CmObject* UNonOwningValueProxy::clone ()
{
	TargetRef t (*this);
	// The new proxy counts the target itself. Here t does not, so the target has to be alive
	// during the call.
	return new (std::nothrow) UValueProxy (t.get ());
}

void UNonOwningValueProxy::setTarget (UValue* newTarget)
{
	FGuard guard (targetLock);
	if (newTarget == target)
		return;
	// Owner and tag are reset too, so that clearing leaves none behind. No release follows, since
	// no reference was taken.
	detachTarget (true);
	target = newTarget;
	if (newTarget)
	{
		// The uncounted pointer depends on this registration: the target's kDestroyed message
		// leads through dropIfTarget back to this method, which clears it.
		newTarget->addDependent (asDependent ());
		UValue::setOwner (newTarget->getOwner (), newTarget->getTag (), false);
	}
}
