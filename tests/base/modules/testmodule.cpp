// A component module for the module tests, built as a shared library named
// *.dll in several forms:
//   MODULE_INIT     0: no "InitDll", 1: answers true, 2: answers false
//   MODULE_FACTORY  0: no "GetPluginFactory", 1: answers null,
//                   2: a basic factory, 3: a factory with IModuleFactoryWide
//   MODULE_FLAGS    the flags of its factory information
// It reaches the framework only through the module factory interfaces.

#include "base/imodulefactory.h"
#include "moduleprobe.h"

#include <cstring>

// C linkage keeps the plain function name, so a loader can look the entry point up by it; default
// visibility exports it even when the build hides symbols.
#define MODULE_EXPORT extern "C" __attribute__ ((visibility ("default")))

namespace {

// Borrowed: no reference is taken, so the host must keep the context alive until ExitDll clears it
// or another one is set.
FUnknown* hostContext = nullptr;

// Asks the context for the probe anew on each call and returns the reference afterwards. Without a
// context, or with one that offers no probe, the event is dropped silently.
void report (const char8* event)
{
	IModuleProbe* probe = nullptr;
	if (hostContext && hostContext->queryInterface (IModuleProbe::iid, reinterpret_cast<void**> (&probe)) == kResultOk &&
	    probe)
	{
		probe->report (event);
		probe->release ();
	}
}

bool isId (const uint8* a, const uint8* b)
{
	return a && std::memcmp (a, b, 16) == 0;
}

// Writes at most size - 1 characters and leaves the last element alone, so a text that fills the
// field ends properly only if the caller zeroed it. With size 4, "Fx|Reverb" is cut to "Fx|".
void copyText (char8* field, size_t size, const char8* text)
{
	std::strncpy (field, text, size - 1);
}

void copyText (char16* field, size_t size, const char8* text)
{
	// Stops before writing a terminator, so here too the field must arrive zeroed. The cast
	// through unsigned char keeps bytes above 127 from turning into negative values.
	for (size_t i = 0; i + 1 < size && text[i]; i++)
		field[i] = static_cast<unsigned char> (text[i]);
}

constexpr uint8 kClassID[16] = {0x52, 0x65, 0x76, 0x65, 0x72, 0x62, 0x00, 0x01,
                                0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};

class Factory: public IModuleFactoryWide
{
public:
	tresult queryInterface (const uint8* iid, void** obj) override
	{
		// Fixed when the module is built: form 2 answers for the basic interface alone, form 3
		// also for the extended and wide ones.
		bool wide = MODULE_FACTORY == 3;
		if (isId (iid, IModuleFactory::iid) || (wide && (isId (iid, IModuleFactoryEx::iid) ||
		                                                 isId (iid, IModuleFactoryWide::iid))))
		{
			addRef ();
			*obj = this;
			return kResultOk;
		}
		*obj = nullptr;
		return kNoInterface;
	}
	uint32 addRef () override { return ++count; }
	uint32 release () override
	{
		// The factory is a static object, so reaching zero reports the event but deletes nothing,
		// and it can be handed out again.
		if (--count == 0)
			report ("factory released");
		return count;
	}

	tresult getFactoryInfo (ModuleFactoryInfo* info) override
	{
		copyText (info->vendor, sizeof (info->vendor), "Test Vendor");
		copyText (info->url, sizeof (info->url), "http://vendor.test");
		copyText (info->email, sizeof (info->email), "mail@vendor.test");
		info->flags = MODULE_FLAGS;
		return kResultOk;
	}
	int32 countClasses () override { return 1; }
	tresult getClassInfo (int32 index, ModuleClassInfoEx* info) override
	{
		if (index != 0)
			return kInvalidArgument;
		std::memcpy (info->classID, kClassID, 16);
		info->cardinality = 0x7fffffff;
		copyText (info->category, sizeof (info->category), "Audio Effect");
		copyText (info->name, sizeof (info->name), "Test Reverb");
		return kResultOk;
	}
	tresult createInstance (const uint8*, const uint8*, void** obj) override
	{
		*obj = nullptr;
		return kNotImplemented;
	}
	tresult getClassInfoEx (int32 index, ModuleClassInfoEx* info) override
	{
		// Fills the basic fields first and adds the extended ones; an index other than 0 fails
		// before anything is written.
		if (getClassInfo (index, info) != kResultOk)
			return kInvalidArgument;
		info->classFlags = 0x11;
		copyText (info->subCategories, sizeof (info->subCategories), "Fx|Reverb");
		copyText (info->vendor, sizeof (info->vendor), "Test Vendor");
		copyText (info->version, sizeof (info->version), "1.2.3");
		copyText (info->sdkVersion, sizeof (info->sdkVersion), "SDK 2");
		return kResultOk;
	}
	tresult getClassInfoWide (int32 index, ModuleClassInfoWide* info) override
	{
		// Collected in a zeroed narrow structure first, so the texts are terminated before they
		// are widened, and info stays untouched if the index is refused.
		ModuleClassInfoEx ex {};
		if (getClassInfoEx (index, &ex) != kResultOk)
			return kInvalidArgument;
		std::memcpy (info->classID, ex.classID, 16);
		info->cardinality = ex.cardinality;
		std::memcpy (info->category, ex.category, sizeof (info->category));
		copyText (info->name, 64, ex.name);
		info->classFlags = ex.classFlags;
		std::memcpy (info->subCategories, ex.subCategories, sizeof (info->subCategories));
		copyText (info->vendor, 64, ex.vendor);
		copyText (info->version, 64, ex.version);
		copyText (info->sdkVersion, 64, ex.sdkVersion);
		return kResultOk;
	}
	tresult setHostContext (FUnknown* context) override
	{
		// Stored before reporting, because report reaches the probe through this very pointer.
		hostContext = context;
		report ("context");
		return kResultOk;
	}

	uint32 count = 0;
};

Factory factory;

} // namespace

#if MODULE_INIT != 0
MODULE_EXPORT bool InitDll ()
{
	return MODULE_INIT == 1;
}
#endif

#if MODULE_FACTORY != 0
MODULE_EXPORT IModuleFactory* GetPluginFactory ()
{
	if (MODULE_FACTORY == 1)
		return nullptr;
	// The count starts at 0, so this reference belongs to the caller, and one matching release
	// brings "factory released".
	factory.addRef ();
	return &factory;
}
#endif

MODULE_EXPORT bool ExitDll ()
{
	// Must come before the context is cleared, or the event would be lost. For the same reason a
	// factory released after this call reports nothing.
	report ("exit");
	hostContext = nullptr;
	return true;
}
