#pragma once
// The boundary between the program and a module's factory: the records the
// factory fills and the interfaces it answers. Modules are built apart from
// the program, so the layouts and the order of the operations are fixed.

#include "base/funknown.h"

// Narrow texts are zero-terminated and zero-padded; wide texts are UTF-16.
struct ModuleFactoryInfo
{
	enum Flags : int32
	{
		kClassesNotCached = 1,   // every start asks the factory
		kResident = 8,           // the module stays loaded once the information is copied into it
		kAnyCategory = 16        // exempt from the allowed-category test
	};

	char8 vendor[64];
	char8 url[256];
	char8 email[128];
	int32 flags;
};

// The basic record is its first 116 bytes, up to the class flags.
struct ModuleClassInfoEx
{
	uint8 classID[16];  // the bytes as FUID holds them
	int32 cardinality;  // 1: a single instance
	char8 category[32];
	char8 name[64];
	uint32 classFlags;
	char8 subCategories[128];
	char8 vendor[64];
	char8 version[64];
	char8 sdkVersion[64];
};

struct ModuleClassInfoWide
{
	uint8 classID[16];
	int32 cardinality;
	char8 category[32];
	char16 name[64];
	uint32 classFlags;
	char8 subCategories[128];
	char16 vendor[64];
	char16 version[64];
	char16 sdkVersion[64];
};

static_assert (sizeof (ModuleFactoryInfo) == 452);
static_assert (offsetof (ModuleFactoryInfo, url) == 64 && offsetof (ModuleFactoryInfo, email) == 320 &&
               offsetof (ModuleFactoryInfo, flags) == 448);
static_assert (sizeof (ModuleClassInfoEx) == 440);
static_assert (offsetof (ModuleClassInfoEx, cardinality) == 16 && offsetof (ModuleClassInfoEx, category) == 20 &&
               offsetof (ModuleClassInfoEx, name) == 52 && offsetof (ModuleClassInfoEx, classFlags) == 116 &&
               offsetof (ModuleClassInfoEx, subCategories) == 120 && offsetof (ModuleClassInfoEx, vendor) == 248 &&
               offsetof (ModuleClassInfoEx, version) == 312 && offsetof (ModuleClassInfoEx, sdkVersion) == 376);
static_assert (sizeof (ModuleClassInfoWide) == 696);
static_assert (offsetof (ModuleClassInfoWide, cardinality) == 16 && offsetof (ModuleClassInfoWide, category) == 20 &&
               offsetof (ModuleClassInfoWide, name) == 52 && offsetof (ModuleClassInfoWide, classFlags) == 180 &&
               offsetof (ModuleClassInfoWide, subCategories) == 184 && offsetof (ModuleClassInfoWide, vendor) == 312 &&
               offsetof (ModuleClassInfoWide, version) == 440 && offsetof (ModuleClassInfoWide, sdkVersion) == 568);

// What "GetPluginFactory" hands over, with one reference for the module. The
// caller zero-fills every record before a filling operation and does not look
// at the result of one.
class IModuleFactory: public FUnknown
{
public:
	virtual tresult getFactoryInfo (ModuleFactoryInfo* info) = 0;
	virtual int32 countClasses () = 0;
	// Fills only the basic record, the first 116 bytes.
	virtual tresult getClassInfo (int32 index, ModuleClassInfoEx* info) = 0;
	// 0 and the new object (one reference for the caller) on success.
	virtual tresult createInstance (const uint8* classID, const uint8* iid, void** obj) = 0;

	// Plain bytes, so that a module compares them without the framework.
	static constexpr uint8 iid[16] = {0x3e, 0x1a, 0x77, 0xc2, 0x58, 0x0d, 0x4b, 0x61,
	                                  0x9a, 0x2f, 0x0c, 0x84, 0xd1, 0x6b, 0x25, 0xe0};
};

class IModuleFactoryEx: public IModuleFactory
{
public:
	virtual tresult getClassInfoEx (int32 index, ModuleClassInfoEx* info) = 0;

	static constexpr uint8 iid[16] = {0x3e, 0x1a, 0x77, 0xc2, 0x58, 0x0d, 0x4b, 0x61,
	                                  0x9a, 0x2f, 0x0c, 0x84, 0xd1, 0x6b, 0x25, 0xe1};
};

class IModuleFactoryWide: public IModuleFactoryEx
{
public:
	virtual tresult getClassInfoWide (int32 index, ModuleClassInfoWide* info) = 0;
	// The program's host context (FHostContext), handed over after loading;
	// it counts no references.
	virtual tresult setHostContext (FUnknown* context) = 0;

	static constexpr uint8 iid[16] = {0x3e, 0x1a, 0x77, 0xc2, 0x58, 0x0d, 0x4b, 0x61,
	                                  0x9a, 0x2f, 0x0c, 0x84, 0xd1, 0x6b, 0x25, 0xe2};
};

// The entry points a module library exports by these names, with C linkage.
using ModuleInitFunction = bool (*) ();
using ModuleFactoryFunction = IModuleFactory* (*) ();
using ModuleExitFunction = bool (*) ();  // the answer is not looked at
