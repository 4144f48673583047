#pragma once
// BitmapFilterFactory: makes bitmap filters by name for one graphics engine.
// Every engine factory keeps one; the seven built-in filters are registered
// at construction.

#include "base/fobject.h"
#include "gui/draw/ibitmapfilter.h"

#include <string>
#include <vector>

class IGraphicsFactory;

// Identity object, reference counted, GUI thread only. Holds no reference to
// its engine factory and must not outlive it.
class BitmapFilterFactory: public FObject, public IBitmapFilterFactory
{
public:
	DECLARE_FCLASS (BitmapFilterFactory, FObject)

	explicit BitmapFilterFactory (IGraphicsFactory* factory);
	~BitmapFilterFactory () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	// IBitmapFilterFactory; names compare case-sensitively.
	IBitmapFilter* createFilter (const char8* name) override;
	int32 countFilters () override;
	// "" out of range.
	const char8* getFilterName (int32 index) override;
	tresult registerFilter (BitmapFilterCreator creator, const char8* name) override;
	tresult unregisterFilter (const char8* name) override;

	// The creator of the built-in filters; null for any other name.
	static IBitmapFilter* createBuiltInFilter (const char8* name, IGraphicsFactory* factory);

	// The filter factory kept for an engine factory: made on the first request
	// and kept (borrowed) until forgetEngine or the end of the process.
	static IBitmapFilterFactory* forEngine (IGraphicsFactory* engine);
	// Releases the one kept for the engine; its destructor calls this.
	static void forgetEngine (IGraphicsFactory* engine);

	BitmapFilterFactory (const BitmapFilterFactory&) = delete;
	BitmapFilterFactory& operator= (const BitmapFilterFactory&) = delete;

private:
	struct Entry
	{
		std::string name;
		BitmapFilterCreator creator;
	};
	int32 findEntry (const char8* name) const;

	std::vector<Entry> registry;
	IGraphicsFactory* graphicsFactory;
};
