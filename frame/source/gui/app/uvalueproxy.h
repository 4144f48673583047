#pragma once
// Values that stand for another value, their target: UValueProxy forwards to
// the target and shows its owner and tag, UAliasValue keeps its own owner and
// tag, UValueSelector picks its target among candidates by an index value.

#include "base/fthread.h"
#include "collect/cmarray.h"
#include "gui/app/uvalue.h"

// Reaches a proxy's target from outside the value classes.
class IValueProxy: public FUnknown
{
public:
	// Anything that is not a value (or null) clears the target.
	virtual void setTarget (FUnknown* target) = 0;
	// Borrowed; null without a target.
	virtual IValue* getTarget () = 0;
	// Through chains of proxies; borrowed; null without a target.
	virtual IValue* getFinalTarget () = 0;

	static const FUID iid;
};

// Holds a counted reference to its target and is registered as its
// dependent; without a target it answers the defaults of an empty value
// (off, range 0 to 1, discrete). Its tag starts at -1. Belongs to the GUI
// thread, except setTarget, which any thread may call: the target is kept
// under the proxy's own lock, and forwarded calls hold a reference to the
// target while they run, so a target let go meanwhile cannot vanish under them.
class UValueProxy: public UValue
{
public:
	DECLARE_CMCLASS (UValueProxy, UValue)

	// A target given is set as by setTarget.
	explicit UValueProxy (UValue* target = nullptr);
	~UValueProxy () override;

	// IValueProxy, then the value's interfaces, then the target's.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return UValue::addRef (); }
	uint32 release () override { return UValue::release (); }

	// A change of the target: message 2 drops it; any other message takes
	// over the target's owner and tag and is passed on at once.
	void objectChanged (CmObject* changedObject, int32 message) override;
	// A new proxy of the same target; the caller owns it.
	CmObject* clone () override;

	// The proxy's own tag, and the target's.
	void setTag (int32 tag) override;
	void setIntValue (int32 value) override;
	int32 getIntValue () override;
	int32 getMinValue () override;
	void setMinValue (int32 value) override;
	int32 getMaxValue () override;
	void setMaxValue (int32 value) override;
	int32 constrainValue (int32 value) override;
	void setNormalized (float value) override;
	// To the target and the proxy itself.
	void enableNotification (bool on) override;
	void setImmediateNotification (bool on) override;
	void decrement () override;
	void increment () override;
	void takeValueFrom (UValue* other) override;
	bool getDefaultValue (int32& value) override;
	bool setDefaultValue (int32 value) override;
	// The target reports the edit; the proxy's closing-edit bit mirrors the
	// target's meanwhile.
	void performEdit () override;
	void beginEdit () override;
	void endEdit (bool flag) override;
	bool isEditBracketed () override;
	void setEditBracketed (bool on) override;
	bool isDiscrete () override;
	void setDiscrete (bool on) override;
	bool isCentered () override;
	void setCentered (bool on) override;
	bool isEditing () override;
	void setEditing (bool on) override;
	bool isWrapping () override;
	void setWrapping (bool on) override;
	void toString (String& text) override;
	void toDisplayString (String& text, int32 unused) override;
	uint32 setKind (int32 kind) override;
	int32 getKind () override;

	// Retargets (any thread). The same target again only takes over its
	// owner and tag, with a change message when either differed. The change
	// message goes out at once on the GUI thread, else deferred.
	virtual void setTarget (UValue* target);
	// Sets the owner of the proxy and of the target, then a change at once.
	virtual void setOwnerAndTag (FUnknown* owner, int32 tag);
	// Borrowed.
	virtual UValue* getTarget ();
	// The value at the end of a chain of proxies; borrowed.
	virtual UValue* getFinalTarget ();

	// IValue: to the target's interface. Without a target setText fails and
	// the getters answer 0, 0.0 or false.
	tresult setText (const char16* text) override;
	// When the target has no owner but the proxy has, the proxy reports the
	// edit to its own owner as well.
	void setIntAndEdit (int32 value) override;
	int32 getValueType () override;
	void setEnabled (bool on) override;
	bool isEnabled () override;
	float getFloat () override;
	float getMinFloat () override;
	float getMaxFloat () override;
	void setFloat (float value, bool edit) override;
	void setMinFloat (float value) override;
	void setMaxFloat (float value) override;
	float getNormalized () override;
	void setNormalizedEx (float value, bool edit) override;
	bool resetToDefault () override;
	void setDefaultFloat (float value) override;
	bool getDefaultFloat (float& value) override;
	bool hasOption (int32 mask) override;
	void setOption (int32 mask, bool on) override;

	IValueProxy* getProxyInterface () { return &proxyInterface; }

protected:
	// The target with a reference for the caller's use (none for a proxy that
	// does not own its target); null without one.
	class TargetRef
	{
	public:
		explicit TargetRef (UValueProxy& proxy);
		~TargetRef ();
		UValue* operator-> () const { return value; }
		explicit operator bool () const { return value != nullptr; }
		UValue* get () const { return value; }
		TargetRef (const TargetRef&) = delete;
		TargetRef& operator= (const TargetRef&) = delete;

	private:
		UValue* value;
		bool counted;
	};

	// For subclasses that set their target their own way.
	struct NoTarget {};
	explicit UValueProxy (NoTarget);

	IDependent* asDependent () { return static_cast<IDependent*> (static_cast<FObject*> (this)); }
	// The change message of a retarget: at once on the GUI thread, else by
	// the value's own policy.
	void announceRetarget ();
	// The target's end: setTarget (null) when the dying object is the target.
	bool dropIfTarget (CmObject* dying);
	bool isTarget (CmObject* object);
	// Drops the target as setTarget (null) does, but sends nothing; answers
	// the old target, whose reference (if counted) the caller releases.
	UValue* detachTarget (bool clearOwner);

	FLock targetLock;
	UValue* target = nullptr;
	bool countsTarget = true;

private:
	class ProxyInterface: public IValueProxy
	{
	public:
		explicit ProxyInterface (UValueProxy& proxy) : proxy (proxy) {}
		tresult queryInterface (const uint8* iid, void** obj) override { return proxy.queryInterface (iid, obj); }
		uint32 addRef () override { return proxy.addRef (); }
		uint32 release () override { return proxy.release (); }
		void setTarget (FUnknown* target) override;
		IValue* getTarget () override;
		IValue* getFinalTarget () override;

	private:
		UValueProxy& proxy;
	};

	ProxyInterface proxyInterface {*this};
};

// A second name for a value: edits and reads reach the target, but the
// alias keeps its own owner and tag, so it can sit in another container.
class UAliasValue: public UValueProxy
{
public:
	DECLARE_CMCLASS (UAliasValue, UValueProxy)

	explicit UAliasValue (UValue* target = nullptr);
	~UAliasValue () override;

	void objectChanged (CmObject* changedObject, int32 message) override;
	CmObject* clone () override;
	// Only the alias's own tag.
	void setTag (int32 tag) override;
	// Announced by the value's own policy; owner and tag stay.
	void setTarget (UValue* target) override;
	// Only the target's owner and tag; no message.
	void setOwnerAndTag (FUnknown* owner, int32 tag) override;
};

// A proxy whose target is the candidate at its index value. The index starts
// with the range 0 to 1 and follows the candidate count.
class UValueSelector: public UValueProxy
{
	DECLARE_FCLASS (UValueSelector, UValueProxy)

public:
	UValueSelector ();
	// Shares the target and the index value and retains the candidates.
	UValueSelector (const UValueSelector& other);
	~UValueSelector () override;

	// A change of the index picks the candidate (null out of range).
	void objectChanged (CmObject* changedObject, int32 message) override;
	CmObject* clone () override;

	// Retained; the index range grows to the new count.
	void addCandidate (UValue* value);
	// The index value, for binding a control; borrowed.
	UIntValue* getIndexValue () const { return index; }
	int32 countCandidates () const { return candidates.getCount (); }

private:
	UIntValue* index;
	CmArray candidates;
};

// The proxy that the desktop keeps for the value under the mouse: it holds no
// reference to its target and sends no change message when retargeted, so it
// never keeps a value alive. The target's destruction still clears it.
class UNonOwningValueProxy: public UValueProxy
{
public:
	UNonOwningValueProxy ();
	~UNonOwningValueProxy () override;

	// An owning proxy of the same target.
	CmObject* clone () override;
	void setTarget (UValue* target) override;
};

// The object when it is a proxy of any kind; null otherwise; no reference.
UValueProxy* castToValueProxy (CmObject* object);
