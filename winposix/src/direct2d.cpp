// The "d2d1" and "Dwrite" modules: their factory functions and factories.

#include "direct2d.h"

#include "d2d1.h"
#include "dwrite.h"
#include "windows.h"
#include "winposix/testing.h"

#include <mutex>
#include <new>
#include <string>
#include <unordered_map>

namespace winposix {

// Creates the Direct2D and DirectWrite factories behind the two exported creation functions, and
// keeps per-module figures on the objects made. One mutex-guarded structure, reached through
// counts (), holds the refused calls, the live objects and the forced failures, keyed by module or
// entry-point name. The functions in winposix::testing read those figures or arm a failure, and
// the creation functions look for one before they check the type or allocate. An armed failure
// therefore has to be set before the factory call it is meant for.
const char* const kD2DModule = "d2d1";

const char* const kDWriteModule = "Dwrite";

namespace {

struct ModuleCounts
{
	std::mutex lock;
	std::unordered_map<std::string, int> refused;
	std::unordered_map<std::string, int> live;
	std::unordered_map<std::string, bool> failingFactories;
};

// Allocated on first use and not deleted, so an object released while static objects are being
// torn down at exit still finds a valid mutex and maps.
ModuleCounts& counts ()
{
	static ModuleCounts* c = new ModuleCounts;
	return *c;
}

} // namespace

// Looks the name up with find, so asking about an entry point that no test touched adds no entry
// and answers false.
bool factoryFails (const char* entryPoint)
{
	ModuleCounts& c = counts ();
	std::lock_guard<std::mutex> guard (c.lock);
	auto it = c.failingFactories.find (entryPoint);
	return it != c.failingFactories.end () && it->second;
}

namespace {

class StandInD2DFactory: public ModuleObject<ID2D1Factory, IID_ID2D1Factory>
{
public:
	StandInD2DFactory (): ModuleObject (kD2DModule) {}

	HRESULT CreatePathGeometry (ID2D1PathGeometry** pathGeometry) override
	{
		// The permission check comes first, so a refused call leaves *pathGeometry as it was.
		if (!enter ())
			return E_FAIL;
		if (!pathGeometry)
			return E_POINTER;
		*pathGeometry = new (std::nothrow) StandInPathGeometry;
		return *pathGeometry ? S_OK : E_OUTOFMEMORY;
	}
	HRESULT CreateStrokeStyle (const D2D1_STROKE_STYLE_PROPERTIES* properties, const FLOAT* dashes, UINT count,
	                           ID2D1StrokeStyle** strokeStyle) override
	{
		return enter () ? newStrokeStyle (properties, dashes, count, strokeStyle) : E_FAIL;
	}
	HRESULT CreateDrawingStateBlock (const D2D1_DRAWING_STATE_DESCRIPTION* description, IDWriteRenderingParams*,
	                                 ID2D1DrawingStateBlock** block) override
	{
		return enter () ? newDrawingStateBlock (description, block) : E_FAIL;
	}
	HRESULT CreateWicBitmapRenderTarget (IWICBitmap* target, const D2D1_RENDER_TARGET_PROPERTIES* properties,
	                                     ID2D1RenderTarget** renderTarget) override
	{
		return enter () ? newWicBitmapTarget (target, properties, renderTarget) : E_FAIL;
	}
	HRESULT CreateHwndRenderTarget (const D2D1_RENDER_TARGET_PROPERTIES* properties,
	                                const D2D1_HWND_RENDER_TARGET_PROPERTIES* window,
	                                ID2D1HwndRenderTarget** renderTarget) override
	{
		return enter () ? newHwndTarget (properties, window, renderTarget) : E_FAIL;
	}
	HRESULT CreateDCRenderTarget (const D2D1_RENDER_TARGET_PROPERTIES* properties,
	                              ID2D1DCRenderTarget** renderTarget) override
	{
		return enter () ? newDCTarget (properties, renderTarget) : E_FAIL;
	}
};

} // namespace

// A call is allowed while GetModuleHandleA finds the module. Otherwise one refusal is booked under
// its name and the caller has to give up.
bool moduleCallAllowed (const char* module)
{
	if (GetModuleHandleA (module))
		return true;
	ModuleCounts& c = counts ();
	std::lock_guard<std::mutex> guard (c.lock);
	c.refused[module]++;
	return false;
}

void moduleObjectMade (const char* module)
{
	ModuleCounts& c = counts ();
	std::lock_guard<std::mutex> guard (c.lock);
	c.live[module]++;
}

void moduleObjectGone (const char* module)
{
	ModuleCounts& c = counts ();
	std::lock_guard<std::mutex> guard (c.lock);
	c.live[module]--;
}

} // namespace winposix

using namespace winposix;

HRESULT D2D1CreateFactory (D2D1_FACTORY_TYPE type, REFIID iid, const D2D1_FACTORY_OPTIONS*, void** factory)
{
	if (!factory)
		return E_POINTER;
	*factory = nullptr;
	if (factoryFails ("D2D1CreateFactory"))
		return E_FAIL;
	if (type != D2D1_FACTORY_TYPE_SINGLE_THREADED && type != D2D1_FACTORY_TYPE_MULTI_THREADED)
		return E_INVALIDARG;
	auto* made = new (std::nothrow) StandInD2DFactory;
	if (!made)
		return E_OUTOFMEMORY;
	// QueryInterface takes a reference for the caller and Release drops the one from creation. An
	// iid that is not supported thus leaves no object behind.
	HRESULT result = made->QueryInterface (iid, factory);
	made->Release ();
	return result;
}

HRESULT DWriteCreateFactory (DWRITE_FACTORY_TYPE type, REFIID iid, IUnknown** factory)
{
	if (!factory)
		return E_POINTER;
	*factory = nullptr;
	if (factoryFails ("DWriteCreateFactory"))
		return E_FAIL;
	if (type != DWRITE_FACTORY_TYPE_SHARED && type != DWRITE_FACTORY_TYPE_ISOLATED)
		return E_INVALIDARG;
	IDWriteFactory* made = newDWriteFactory ();
	if (!made)
		return E_OUTOFMEMORY;
	// QueryInterface writes through a void**, while the parameter here is an IUnknown**. The local
	// starts as null, so nothing undefined can reach *factory.
	void* object = nullptr;
	HRESULT result = made->QueryInterface (iid, &object);
	*factory = static_cast<IUnknown*> (object);
	made->Release ();
	return result;
}

namespace winposix::testing {

// The setting lasts until it is set back to false. The names that matter are the two looked up
// above, "D2D1CreateFactory" and "DWriteCreateFactory".
void setFactoryFunctionFails (const char* entryPoint, bool fails)
{
	ModuleCounts& c = counts ();
	std::lock_guard<std::mutex> guard (c.lock);
	c.failingFactories[entryPoint] = fails;
}

int refusedObjectCalls (const char* module)
{
	ModuleCounts& c = counts ();
	std::lock_guard<std::mutex> guard (c.lock);
	return c.refused[module];
}

// Objects made minus objects gone: after three made and one released this gives 2. A module not
// seen before gives 0.
int liveModuleObjects (const char* module)
{
	ModuleCounts& c = counts ();
	std::lock_guard<std::mutex> guard (c.lock);
	return c.live[module];
}

} // namespace winposix::testing
