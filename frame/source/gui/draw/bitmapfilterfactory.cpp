/*
 * Makes bitmap filters by name from a list of name and creator pairs, and keeps one such list per
 * graphics engine in a process-wide map. createFilter finds the name and hands it, with the
 * engine, to the stored creator; for the built-in names that is createBuiltInFilter, which picks
 * the class from the same name. A new filter's initial reference goes to the caller, while
 * forEngine lends a factory that the map owns until forgetEngine.
 */
#include "gui/draw/bitmapfilterfactory.h"

#include "base/fsingleton.h"
#include "gui/draw/colorfilters.h"
#include "gui/draw/geometricfilters.h"

#include <cstring>
#include <map>

namespace {

template <class F>
IBitmapFilter* makeFilter (IGraphicsFactory* factory)
{
	// The parameters are added in a second step, since a virtual call from the base constructor
	// would not reach the derived class.
	F* filter = new F (factory);
	filter->initParameters ();
	return static_cast<IBitmapFilter*> (filter);
}

// The filter factories of the engine factories that asked, released at exit.
class EngineFilterFactories: public FObject
{
public:
	~EngineFilterFactories () override
	{
		for (auto& entry : factories)
			entry.second->release ();
	}
	std::map<IGraphicsFactory*, BitmapFilterFactory*> factories;
};

EngineFilterFactories* engineFilterFactories (bool create)
{
	static FObject* theInstance = nullptr;
	return getSingletonInstance<EngineFilterFactories> (theInstance, create);
}

} // namespace

BitmapFilterFactory::BitmapFilterFactory (IGraphicsFactory* factory) : graphicsFactory (factory)
{
	// All seven names share one creator, which gets the name back on each call. A name added here
	// also needs a branch in createBuiltInFilter, or createFilter returns null for it.
	for (const char8* name : {"AdjustHSL", "Desaturate", "ReplaceColor", "Tint", "Mirror", "Rotate", "PNMScale"})
		registerFilter (createBuiltInFilter, name);
}

BitmapFilterFactory::~BitmapFilterFactory () = default;

tresult BitmapFilterFactory::queryInterface (const uint8* iid, void** obj)
{
	if (IBitmapFilterFactory::iid == iid)
	{
		addRef ();
		*obj = static_cast<IBitmapFilterFactory*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

int32 BitmapFilterFactory::findEntry (const char8* name) const
{
	if (!name)
		return -1;
	for (size_t i = 0; i < registry.size (); i++)
		if (registry[i].name == name)
			return int32 (i);
	return -1;
}

IBitmapFilter* BitmapFilterFactory::createFilter (const char8* name)
{
	const int32 index = findEntry (name);
	// A name may be registered with a null creator; it is counted and listed but creates nothing.
	if (index < 0 || !registry[size_t (index)].creator)
		return nullptr;
	return registry[size_t (index)].creator (name, graphicsFactory);
}

int32 BitmapFilterFactory::countFilters ()
{
	return int32 (registry.size ());
}

const char8* BitmapFilterFactory::getFilterName (int32 index)
{
	if (index < 0 || index >= int32 (registry.size ()))
		return "";
	// Points into the registry's own string, so it holds only until a filter is registered or
	// unregistered.
	return registry[size_t (index)].name.c_str ();
}

tresult BitmapFilterFactory::registerFilter (BitmapFilterCreator creator, const char8* name)
{
	if (!name || findEntry (name) >= 0)
		return kResultFalse;
	registry.push_back ({name, creator});
	return kResultOk;
}

tresult BitmapFilterFactory::unregisterFilter (const char8* name)
{
	const int32 index = findEntry (name);
	if (index < 0)
		return kResultFalse;
	// Later entries move down by one: without "Tint" at index 3, "Mirror" goes from 4 to 3.
	registry.erase (registry.begin () + index);
	return kResultOk;
}

IBitmapFilter* BitmapFilterFactory::createBuiltInFilter (const char8* name, IGraphicsFactory* factory)
{
	if (!name)
		return nullptr;
	if (std::strcmp (name, "AdjustHSL") == 0)
		return makeFilter<AdjustHSLFilter> (factory);
	if (std::strcmp (name, "Desaturate") == 0)
		return makeFilter<DesaturateFilter> (factory);
	if (std::strcmp (name, "ReplaceColor") == 0)
		return makeFilter<ReplaceColorFilter> (factory);
	if (std::strcmp (name, "Tint") == 0)
		return makeFilter<TintFilter> (factory);
	if (std::strcmp (name, "Mirror") == 0)
		return makeFilter<MirrorFilter> (factory);
	if (std::strcmp (name, "Rotate") == 0)
		return makeFilter<RotateFilter> (factory);
	if (std::strcmp (name, "PNMScale") == 0)
		return makeFilter<PNMScaleFilter> (factory);
	return nullptr;
}

IBitmapFilterFactory* BitmapFilterFactory::forEngine (IGraphicsFactory* engine)
{
	EngineFilterFactories* all = engineFilterFactories (true);
	if (!all || !engine)
		return nullptr;
	// The first request inserts a null slot, which is filled through this reference.
	BitmapFilterFactory*& factory = all->factories[engine];
	if (!factory)
		factory = new BitmapFilterFactory (engine);
	return factory;
}

void BitmapFilterFactory::forgetEngine (IGraphicsFactory* engine)
{
	EngineFilterFactories* all = engineFilterFactories (false);
	if (!all)
		return;
	auto found = all->factories.find (engine);
	if (found == all->factories.end ())
		return;
	BitmapFilterFactory* factory = found->second;
	// Erased before the release, so the map never holds a pointer to a destroyed factory.
	all->factories.erase (found);
	factory->release ();
}
