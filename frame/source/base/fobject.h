#pragma once
// FObject: the reference-counted root of every framework object.
// Identity object: born with one reference owned by its creator, destroyed by
// the release that takes the count from 1 to 0. Counting is atomic, so
// references may be added and released from any thread.

#include "base/funknown.h"

class IUpdateHandler;

class FObject: public IDependent
{
public:
	FObject ();

	// FUnknown
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// IDependent
	void update (FUnknown* changedObject, int32 message) override;

	virtual ~FObject ();

	// Run-time class names. isA is the exact-class test; isKindOf also walks the
	// base classes when asked. A null class ID matches nothing.
	virtual bool isA (FClassName classID) const;
	virtual FClassName className () const;
	virtual bool isKindOf (FClassName classID, bool askBaseClass = true) const;

	// Change announcements, forwarded to the process-wide update handler.
	virtual void notifyChange (int32 message);
	virtual void deferChange (int32 message);
	virtual void changeDone (int32 message);

	static FClassName classID () { return "FObject"; }

	// Neither the object nor the dependent gains a reference.
	tresult addDependent (IDependent* dependent);
	tresult removeDependent (IDependent* dependent);

	// The process-wide update handler; null until the first one is created.
	static IUpdateHandler* getUpdateHandler ();
	static void setUpdateHandler (IUpdateHandler* handler);

	// Byte-exact comparison of two class IDs; false when either is null.
	static bool isEqualClassName (FClassName a, FClassName b);

	// Process-wide singletons (see base/fsingleton.h for the instance pattern).
	// True once the singletons are being released; nothing is created after.
	static bool isShuttingDown ();
	// Registers a static variable whose object is released at exit; ignored once
	// shutdown has begun, and then the object is never released.
	static void addSingleton (FObject** variable);
	// Releases the objects of the registered variables in registration order and
	// sets each variable to null. Runs at process exit; a second call does nothing.
	static void releaseSingletons ();

	// Current count, for tests and diagnostics; may be stale at once.
	int32 getRefCount () const { return __atomic_load_n (&refCount, __ATOMIC_ACQUIRE); }

	static const FUID iid;

	FObject (const FObject&) = delete;
	FObject& operator= (const FObject&) = delete;

protected:
	int32 refCount;
};

// The interface of the process-wide update handler; FObject only forwards to it.
class IUpdateHandler: public FUnknown
{
public:
	virtual tresult addDependent (FUnknown* object, IDependent* dependent) = 0;
	virtual tresult removeDependent (FUnknown* object, IDependent* dependent) = 0;
	virtual tresult triggerUpdates (FUnknown* object, int32 message) = 0;
	virtual tresult deferUpdates (FUnknown* object, int32 message) = 0;

	static const FUID iid;
};

// Every framework class declares its class name and walks to its base.
#define DECLARE_FCLASS(ClassName, BaseClass)                                     \
public:                                                                          \
	static FClassName classID () { return #ClassName; }                          \
	FClassName className () const override { return #ClassName; }                \
	bool isA (FClassName cid) const override { return ClassName::isKindOf (cid, false); } \
	bool isKindOf (FClassName cid, bool askBaseClass = true) const override      \
	{                                                                            \
		if (FObject::isEqualClassName (cid, #ClassName))                         \
			return true;                                                         \
		return askBaseClass ? BaseClass::isKindOf (cid, true) : false;           \
	}

// Holds one pointer with one reference to it; see TRefHolder's constructors for
// who supplies that reference.
template <class T>
class TRefHolder
{
public:
	TRefHolder () : ptr (nullptr) {}
	// addRef true: the holder adds its own reference; false: the caller hands
	// over a reference it already owns.
	TRefHolder (T* p, bool addRef = true) : ptr (p)
	{
		if (ptr && addRef)
			ptr->addRef ();
	}
	// Holds the result of an interface query (null when the query fails).
	TRefHolder (FUnknown* unknown, const uint8* iid) : ptr (nullptr)
	{
		if (unknown)
			unknown->queryInterface (iid, reinterpret_cast<void**> (&ptr));
	}
	TRefHolder (const TRefHolder& other) : ptr (other.ptr)
	{
		if (ptr)
			ptr->addRef ();
	}
	TRefHolder (TRefHolder&& other) noexcept : ptr (other.ptr) { other.ptr = nullptr; }
	~TRefHolder ()
	{
		if (ptr)
			ptr->release ();
	}

	TRefHolder& operator= (T* p)
	{
		if (p)
			p->addRef ();
		T* old = ptr;
		ptr = p;
		if (old)
			old->release ();
		return *this;
	}
	TRefHolder& operator= (const TRefHolder& other) { return *this = other.ptr; }
	TRefHolder& operator= (TRefHolder&& other) noexcept
	{
		if (this != &other)
		{
			T* old = ptr;
			ptr = other.ptr;
			other.ptr = nullptr;
			if (old)
				old->release ();
		}
		return *this;
	}

	// Takes over a reference the caller owns, releasing the old object.
	void adopt (T* p)
	{
		T* old = ptr;
		ptr = p;
		if (old)
			old->release ();
	}
	// Gives the held reference to the caller.
	T* detach ()
	{
		T* p = ptr;
		ptr = nullptr;
		return p;
	}

	operator T* () const { return ptr; }
	T* operator-> () const { return ptr; }
	T* get () const { return ptr; }

private:
	T* ptr;
};
