#pragma once
// COM objects of the stand-in's loadable modules ("d2d1", "Dwrite"): each has a
// real reference count, and once its module is unloaded every call into it is
// refused and counted, as the code behind it would be gone.

#include "unknwn.h"

#include <atomic>

namespace winposix {

// True while the module is loaded; otherwise counts a refused call.
bool moduleCallAllowed (const char* module);
void moduleObjectMade (const char* module);
void moduleObjectGone (const char* module);

template <class Interface, const IID& interfaceId>
class ModuleObject: public Interface
{
public:
	explicit ModuleObject (const char* module): module (module) { moduleObjectMade (module); }
	virtual ~ModuleObject () { moduleObjectGone (module); }

	HRESULT QueryInterface (REFIID iid, void** object) override
	{
		if (!object)
			return E_POINTER;
		*object = nullptr;
		if (!enter ())
			return E_FAIL;
		if (!IsEqualIID (iid, IID_IUnknown) && !IsEqualIID (iid, interfaceId))
			return E_NOINTERFACE;
		refs++;
		*object = static_cast<Interface*> (this);
		return S_OK;
	}
	ULONG AddRef () override
	{
		if (!enter ())
			return 0;
		return ++refs;
	}
	ULONG Release () override
	{
		if (!enter ())
			return 0;
		ULONG left = --refs;
		if (left == 0)
			delete this;
		return left;
	}

protected:
	// Every operation of the object starts here.
	bool enter () const { return moduleCallAllowed (module); }

private:
	const char* module;
	std::atomic<ULONG> refs {1};
};

} // namespace winposix
