/*
 * Checks how classes found in plug-in modules become components, how their objects are made,
 * wrapped and given back, and how view components are looked up. A fake factory stands in for a
 * module's library: a component asks it for a PcThing, which registered wrappers may then wrap
 * according to interface or category. Counters for destroyed things and for uses of the module
 * show whether each path gives back what it took. Wrappers and view components go into the
 * process-wide registry and stay there, so the tests use category names and class IDs of their
 * own.
 */
#include "base/fclassregistry.h"
#include "base/fcomponentregistry.h"
#include "base/fmodule.h"
#include "collect/cmdelegatingunknown.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace plugincomponent_test {

// Never reset, so tests note the value beforehand and compare the difference.
int destroyedThings = 0;

// What the fake factory makes: answers the extra interface when asked to.
class PcThing: public CmObject
{
public:
	DECLARE_FCLASS (PcThing, CmObject)

	explicit PcThing (const FUID& extra) : extra (extra) {}
	~PcThing () override { destroyedThings++; }

	tresult queryInterface (const uint8* iid, void** obj) override
	{
		// An invalid extra, as made by FUID (), turns the additional interface off; then only the
		// base class answers.
		if (extra.isValid () && FUID (iid) == extra)
		{
			// The caller gets a reference of its own, as with any successful query.
			addRef ();
			*obj = static_cast<FObject*> (this);
			return kResultOk;
		}
		return CmObject::queryInterface (iid, obj);
	}

	FUID extra;
};

// The second word is 1, which PcFactory reads as having no extra interface. idOf (99) is the ID
// whose creation fails.
FUID idOf (uint32 n)
{
	return FUID (0x50430000 + n, 0x1, 0x2, 0x3);
}

// Makes a PcThing for any class ID; the class ID's second word, when not 1,
// names the extra interface; class 99 fails.
class PcFactory: public IModuleFactory
{
public:
	tresult queryInterface (const uint8*, void** obj) override
	{
		*obj = nullptr;
		return kNoInterface;
	}
	// The factory is a static object, so it is not counted and no release can destroy it.
	uint32 addRef () override { return 1; }
	uint32 release () override { return 1; }
	tresult getFactoryInfo (ModuleFactoryInfo*) override { return kResultOk; }
	int32 countClasses () override { return 0; }
	tresult getClassInfo (int32, ModuleClassInfoEx*) override { return kInvalidArgument; }
	tresult createInstance (const uint8* classID, const uint8*, void** obj) override
	{
		*obj = nullptr;
		// The requested interface is ignored; the new object is handed out with the single
		// reference it was born with.
		FUID id (classID);
		if (id == idOf (99))
			return kInvalidArgument;
		*obj = static_cast<FObject*> (new PcThing (extraFor (id)));
		return kResultOk;
	}

	// For the ID (0x50430010, 0xA1, 0, 0) the second word is 0xA1, so the result is (0xA1, 0x77,
	// 0x77, 0x77). For idOf (5) it is 1, and the result is an invalid FUID. Tests call this too,
	// to register a wrapper for just the interface a class will answer.
	static FUID extraFor (const FUID& id)
	{
		uint32 w1, w2, w3, w4;
		id.toWords (w1, w2, w3, w4);
		return w2 != 1 ? FUID (w2, 0x77, 0x77, 0x77) : FUID ();
	}
};

PcFactory theFactory;

// A module whose factory is there without a library.
class PcModule: public FModule
{
public:
	PcModule ()
	{
		// Set directly, so the module has a factory although no library was ever loaded.
		factory = &theFactory;
		ModuleFactoryInfo info {};
		strcpy (info.vendor, "Factory Vendor");
		strcpy (info.url, "http://factory.test");
		strcpy (info.email, "mail@factory.test");
		setFactoryInfo (info);
	}
	// Runs before the base destructor, which therefore no longer finds the shared static factory.
	~PcModule () override { factory = nullptr; }

	// Reads the use count by adding one and taking it back. With one live instance addUse returns
	// 2, so the answer is 1.
	int32 uses ()
	{
		int32 count = addUse () - 1;
		releaseUse ();
		return count;
	}
};

ModuleClassInfoWide recordMade (const FUID& id, const char8* category, const char8* name, int32 cardinality = 1,
                            const char16* vendor = u"")
{
	ModuleClassInfoWide info {};
	id.copyTo (info.classID);
	info.cardinality = cardinality;
	// Like the loops below, this leaves no terminator when the text fills the whole field. Shorter
	// texts end in zeros because info starts zeroed.
	strncpy (info.category, category, sizeof (info.category));
	// Widens character by character, which is right for the plain ASCII names used here.
	for (int32 i = 0; name[i] && i < 64; i++)
		info.name[i] = static_cast<char16> (name[i]);
	for (int32 i = 0; vendor[i] && i < 64; i++)
		info.vendor[i] = vendor[i];
	return info;
}

// Returns the object it was given without adding a reference, so the caller's reference simply
// passes through.
FUnknown* keepDelegating (CmDelegatingUnknown* delegating, FPluginComponent*, void*)
{
	return static_cast<FObject*> (delegating);
}

// Reset by the test before each createObject, so they show which wrapper was called for that
// object alone.
int madeByInterface = 0;
int madeByCategory = 0;

FUnknown* byInterface (CmDelegatingUnknown* delegating, FPluginComponent*, void*)
{
	madeByInterface++;
	return static_cast<FObject*> (delegating);
}

FUnknown* byCategory (CmDelegatingUnknown* delegating, FPluginComponent*, void*)
{
	madeByCategory++;
	return static_cast<FObject*> (delegating);
}

// Does not release the delegating object either; the tests show that the caller then cleans it up.
FUnknown* makeNothing (CmDelegatingUnknown*, FPluginComponent*, void*)
{
	return nullptr;
}

class PcView: public CmObject
{
public:
	DECLARE_FCLASS (PcView, CmObject)
	explicit PcView (int tag) : tag (tag) {}
	int tag;
};

// The view starts with one reference, which passes to the caller; tagOf gives it back.
FUnknown* viewOne (FObject*, void*)
{
	return static_cast<FObject*> (new PcView (1));
}

FUnknown* viewTwo (FObject*, void*)
{
	return static_cast<FObject*> (new PcView (2));
}

class PcBase: public CmObject
{
public:
	DECLARE_FCLASS (PcBase, CmObject)
};

class PcDerived: public PcBase
{
public:
	DECLARE_FCLASS (PcDerived, PcBase)
};

// Uses up the reference it is given, so the tag is read before the release. Null gives 0, which no
// view uses as its tag. The cast holds only for objects made by viewOne and viewTwo.
int tagOf (FUnknown* made)
{
	int tag = made ? static_cast<PcView*> (castToCmObject (made))->tag : 0;
	if (made)
		made->release ();
	return tag;
}

} // namespace plugincomponent_test

using namespace plugincomponent_test;

// Only a cardinality of exactly 1 is kept. Zero, negative numbers and larger ones such as 2 all
// become 0x7fffffff, the largest int32.
TEST (FPluginComponent, MapsCardinalityToOneOrAny)
{
	TRefHolder<PcModule> module (new PcModule, false);
	const struct
	{
		int32 given;
		int32 expected;
	} cases[] = {{0, 0x7fffffff}, {1, 1}, {2, 0x7fffffff}, {-1, 0x7fffffff}};
	for (const auto& c : cases)
	{
		ModuleClassInfoWide info = recordMade (idOf (1), "Pc Card", "card", c.given);
		TRefHolder<FPluginComponent> component (new FPluginComponent (module, &info, nullptr), false);
		EXPECT_EQ (component->getCardinality (), c.expected) << c.given;
	}
}

TEST (FPluginComponent, TakesTheFactorysVendorDataAndBoundsFullTexts)
{
	TRefHolder<PcModule> module (new PcModule, false);
	// The record has no vendor, address or mail of its own, so all three come from the factory
	// info.
	ModuleClassInfoWide inherit = recordMade (idOf (2), "Pc Vendor", "plain");
	TRefHolder<FPluginComponent> a (new FPluginComponent (module, &inherit, nullptr), false);
	EXPECT_EQ (std::u16string (a->getVendor ()), u"Factory Vendor");
	EXPECT_EQ (std::u16string (a->getUrl ()), u"http://factory.test");
	EXPECT_EQ (std::u16string (a->getEmail ()), u"mail@factory.test");

	// Each text falls back by itself: the vendor is the record's own, while the empty address and
	// mail still come from the factory.
	ModuleClassInfoWide own = recordMade (idOf (3), "Pc Vendor", "own", 1, u"Own Vendor");
	TRefHolder<FPluginComponent> b (new FPluginComponent (module, &own, nullptr), false);
	EXPECT_EQ (std::u16string (b->getVendor ()), u"Own Vendor");
	EXPECT_EQ (std::u16string (b->getUrl ()), u"http://factory.test");
	EXPECT_EQ (std::u16string (b->getEmail ()), u"mail@factory.test");
	EXPECT_TRUE (b->getClassID () == idOf (3));
	EXPECT_STREQ (b->getCategory (), "Pc Vendor");

	// Texts that fill their fields carry no terminator.
	ModuleClassInfoWide full = recordMade (idOf (4), "Pc Vendor", "x");
	// Fills all 32 characters of the category. The component must not read on into the next field,
	// and its getters still return terminated texts, 32 characters for the category and 64 for
	// name and vendor.
	memset (full.category, 'C', sizeof (full.category));
	for (char16& c : full.name)
		c = u'N';
	for (char16& c : full.vendor)
		c = u'V';
	TRefHolder<FPluginComponent> c (new FPluginComponent (module, &full, nullptr), false);
	EXPECT_EQ (std::u16string (c->getName ()), std::u16string (64, u'N'));
	EXPECT_STREQ (c->getNarrowName (), std::string (64, 'N').c_str ());
	EXPECT_EQ (std::string (c->getCategory ()), std::string (32, 'C'));
	EXPECT_EQ (std::u16string (c->getVendor ()), std::u16string (64, u'V'));
}

TEST (FPluginComponent, TheFirstFittingWrapperMakesTheObject)
{
	TRefHolder<PcModule> module (new PcModule, false);
	// Interface wrapper before the category wrapper of "Pc Wrap A".
	const FUID ifaceA = PcFactory::extraFor (FUID (0x50430010, 0xA1, 0, 0));
	// The thing made for class A fits both wrappers, by its interface and by its category. The
	// earlier registration decides, so the order of these calls is what is being tested.
	FComponentRegistry::registerPluginWrapper (ifaceA, &byInterface);
	FComponentRegistry::registerPluginWrapper ("Pc Wrap A", &byCategory);
	// Category wrapper before the interface wrapper of "Pc Wrap B".
	const FUID ifaceB = PcFactory::extraFor (FUID (0x50430011, 0xB1, 0, 0));
	FComponentRegistry::registerPluginWrapper ("Pc Wrap B", &byCategory);
	FComponentRegistry::registerPluginWrapper (ifaceB, &byInterface);

	ModuleClassInfoWide a = recordMade (FUID (0x50430010, 0xA1, 0, 0), "Pc Wrap A", "a");
	TRefHolder<FPluginComponent> componentA (new FPluginComponent (module, &a, nullptr), false);
	// Clears what earlier objects counted, so exactly one of the two may rise to 1.
	madeByInterface = madeByCategory = 0;
	FUnknown* made = componentA->createObject (nullptr);
	ASSERT_NE (made, nullptr);
	EXPECT_EQ (madeByInterface, 1);
	EXPECT_EQ (madeByCategory, 0);
	// The object holds one use of the module for as long as it lives, and its last release gives
	// it back.
	EXPECT_EQ (module->uses (), 1);
	made->release ();
	EXPECT_EQ (module->uses (), 0);

	ModuleClassInfoWide b = recordMade (FUID (0x50430011, 0xB1, 0, 0), "Pc Wrap B", "b");
	TRefHolder<FPluginComponent> componentB (new FPluginComponent (module, &b, nullptr), false);
	madeByInterface = madeByCategory = 0;
	made = componentB->createObject (nullptr);
	ASSERT_NE (made, nullptr);
	EXPECT_EQ (madeByInterface, 0);
	EXPECT_EQ (madeByCategory, 1);
	made->release ();

	// No wrapper fits: the delegating object itself, and the class turns available.
	ModuleClassInfoWide plain = recordMade (idOf (5), "Pc Wrap None", "plain");
	TRefHolder<FPluginComponent> componentPlain (new FPluginComponent (module, &plain, nullptr), false);
	// Set to false first, so that the check below shows createObject itself turning it on.
	componentPlain->setAvailable (false);
	made = componentPlain->createObject (nullptr);
	ASSERT_NE (made, nullptr);
	// The way down from FUnknown goes through FObject, the same base the wrappers return their
	// objects by. The check is that the result is the delegating object and not the thing inside
	// it.
	EXPECT_NE (CmDelegatingUnknown::cast (static_cast<CmObject*> (static_cast<FObject*> (made))), nullptr);
	EXPECT_TRUE (componentPlain->isAvailable ());
	made->release ();
}

TEST (FPluginComponent, AWrapperThatMakesNothingLeavesNothing)
{
	TRefHolder<PcModule> module (new PcModule, false);
	FComponentRegistry::registerPluginWrapper ("Pc Wrap Null", &makeNothing);
	ModuleClassInfoWide info = recordMade (idOf (6), "Pc Wrap Null", "null");
	TRefHolder<FPluginComponent> component (new FPluginComponent (module, &info, nullptr), false);
	component->setAvailable (false);
	// By the time the wrapper answers null the factory has already made a thing. It must be
	// destroyed once and the use of the module given back, and the class must not turn available.
	int before = destroyedThings;
	EXPECT_EQ (component->createObject (nullptr), nullptr);
	EXPECT_EQ (destroyedThings, before + 1);
	EXPECT_EQ (module->uses (), 0);
	EXPECT_FALSE (component->isAvailable ());

	// The factory fails for this ID, so nothing exists for the wrapper to be called with.
	ModuleClassInfoWide failing = recordMade (idOf (99), "Pc Wrap Null", "fails");
	TRefHolder<FPluginComponent> broken (new FPluginComponent (module, &failing, nullptr), false);
	EXPECT_EQ (broken->createObject (nullptr), nullptr);
	EXPECT_EQ (broken->createInstance (false), nullptr);
	// A component without a module can make nothing and has nothing to keep resident; both calls
	// must cope with the null.
	TRefHolder<FPluginComponent> orphan (new FPluginComponent (nullptr, &info, nullptr), false);
	EXPECT_EQ (orphan->createObject (nullptr), nullptr);
	EXPECT_FALSE (orphan->setModuleResident (true));
}

TEST (FPluginComponent, ABareInstanceIsHandedBackOnce)
{
	TRefHolder<PcModule> module (new PcModule, false);
	ModuleClassInfoWide info = recordMade (idOf (7), "Pc Bare", "bare");
	TRefHolder<FPluginComponent> component (new FPluginComponent (module, &info, nullptr), false);
	// With false the caller gets the factory's object without a delegating one around it. It must
	// go back through releaseInstance, which also gives back the use of the module.
	FUnknown* instance = component->createInstance (false);
	ASSERT_NE (instance, nullptr);
	EXPECT_EQ (module->uses (), 1);
	int before = destroyedThings;
	EXPECT_TRUE (component->releaseInstance (instance));
	EXPECT_EQ (destroyedThings, before + 1);
	EXPECT_EQ (module->uses (), 0);
	// The object is destroyed by now, so this answer cannot come from asking it; a second return
	// of the same pointer is refused.
	EXPECT_FALSE (component->releaseInstance (instance));

	// A wrapped instance keeps the module in use by itself. releaseInstance refuses it and changes
	// nothing; a plain release ends both the object and the use.
	FUnknown* wrapped = component->createInstance (true);
	ASSERT_NE (wrapped, nullptr);
	EXPECT_EQ (module->uses (), 1);
	EXPECT_FALSE (component->releaseInstance (wrapped));
	wrapped->release ();
	EXPECT_EQ (module->uses (), 0);
}

TEST (FPluginComponent, TheRegistryHandsInstancesBackAndSetsResidence)
{
	TRefHolder<PcModule> module (new PcModule, false);
	ModuleClassInfoWide info = recordMade (idOf (8), "Pc Registry", "listed");
	FComponentRegistry& registry = *FComponentRegistry::instance;
	// The description is handed over without a holder; it stays in the registry until
	// removeDescription below.
	ASSERT_TRUE (registry.registerDescription (new FPluginComponent (module, &info, nullptr)));
	IComponentRegistry* plugs = registry.getInterface ();

	FUnknown* instance = plugs->createInstance ("Pc Registry", "listed");
	ASSERT_NE (instance, nullptr);
	EXPECT_EQ (module->uses (), 1);
	int before = destroyedThings;
	// The caller names no component here; the registry finds the one that made the instance.
	plugs->releaseInstance (instance);
	EXPECT_EQ (destroyedThings, before + 1);
	EXPECT_EQ (module->uses (), 0);

	EXPECT_TRUE (registry.setModuleResident (idOf (8), true));
	EXPECT_TRUE (module->isResident ());
	EXPECT_TRUE (registry.setModuleResident (idOf (8), false));
	EXPECT_FALSE (module->isResident ());
	// No class is registered under this ID, so there is no module to set.
	EXPECT_FALSE (registry.setModuleResident (idOf (98), true));
	// The registry outlives this test, so the entry is taken out to keep later lookups from
	// finding it.
	registry.removeDescription (idOf (8));
}

TEST (FPluginWrapper, TheWrapperKeepsTheDelegatingObjectItWasGiven)
{
	const FUID iface = PcFactory::extraFor (FUID (0, 0xC1, 0, 0));
	FComponentRegistry::registerPluginWrapper (iface, &keepDelegating);
	// The thing answers just the interface registered above, (0xC1, 0x77, 0x77, 0x77), which is
	// how wrap picks the wrapper.
	TRefHolder<PcThing> thing (new PcThing (iface), false);
	FUnknown* wrapped = FPluginWrapper::wrap (static_cast<FObject*> (thing.get ()));
	ASSERT_NE (wrapped, nullptr);
	auto* wrappedObject = static_cast<CmObject*> (static_cast<FObject*> (wrapped));
	CmDelegatingUnknown* delegating = CmDelegatingUnknown::cast (wrappedObject);
	ASSERT_NE (delegating, nullptr);
	// Only the returned pointer holds the delegating object; the wrapper added nothing.
	EXPECT_EQ (delegating->getRefCount (), 1);
	// castToCmObject sees through the delegating object to the thing, whereas the plain casts
	// above stay at the delegating object. The thing's count is 2: the holder's reference and the
	// delegating object's.
	EXPECT_EQ (castToCmObject (wrapped), thing.get ());
	EXPECT_EQ (thing->getRefCount (), 2);
	wrapped->release ();
	EXPECT_EQ (thing->getRefCount (), 1);

	const FUID refused = PcFactory::extraFor (FUID (0, 0xC2, 0, 0));
	FComponentRegistry::registerPluginWrapper (refused, &makeNothing);
	TRefHolder<PcThing> other (new PcThing (refused), false);
	// When the wrapper makes nothing, the delegating object goes again and the thing is back at
	// the holder's single reference.
	EXPECT_EQ (FPluginWrapper::wrap (static_cast<FObject*> (other.get ())), nullptr);
	EXPECT_EQ (other->getRefCount (), 1);
	// No registered wrapper fits an object without an extra interface, and wrap then gives null.
	// createObject differs: it returns the delegating object in that case.
	TRefHolder<PcThing> stranger (new PcThing (FUID ()), false);
	EXPECT_EQ (FPluginWrapper::wrap (static_cast<FObject*> (stranger.get ())), nullptr);
}

TEST (FViewComponent, ExactClassesComeBeforeBasesAndPositionsEndAtTheMatches)
{
	FComponentRegistry& registry = *FComponentRegistry::instance;
	// The base class is registered first on purpose: a derived object must still get the view of
	// its exact class at position 0.
	ASSERT_TRUE (registry.registerViewComponent ("PcBase", "Pc View", &viewOne));
	ASSERT_TRUE (registry.registerViewComponent ("PcDerived", "Pc View", &viewTwo));
	TRefHolder<PcDerived> derived (new PcDerived, false);
	TRefHolder<PcBase> base (new PcBase, false);

	// Counting takes each matching entry once, so derived gives 2 and base gives 1, although
	// createViewComponent accepts more positions than that.
	EXPECT_EQ (registry.countViewComponents (derived, "Pc View"), 2);
	EXPECT_EQ (registry.countViewComponents (base, "Pc View"), 1);
	EXPECT_EQ (registry.countViewComponents (base, "Pc Other"), 0);
	EXPECT_EQ (tagOf (registry.createViewComponent (derived, nullptr, "Pc View", 0)), 2);
	// The second pass counts on from the first.
	EXPECT_EQ (tagOf (registry.createViewComponent (derived, nullptr, "Pc View", 1)), 1);
	// For derived the exact pass puts PcDerived at 0. The pass over bases then puts PcBase at 1
	// and PcDerived again at 2, so 3 is the first position without a view.
	EXPECT_EQ (tagOf (registry.createViewComponent (derived, nullptr, "Pc View", 3)), 0);
	EXPECT_EQ (tagOf (registry.createViewComponent (base, nullptr, "Pc View", 0)), 1);
	// An exact match counts in both passes.
	EXPECT_EQ (tagOf (registry.createViewComponent (base, nullptr, "Pc View", 1)), 1);
	// For base, its single entry takes position 0 in the first pass and 1 in the second, so 2 is
	// past the end.
	EXPECT_EQ (tagOf (registry.createViewComponent (base, nullptr, "Pc View", 2)), 0);

	// The class can also be made by its name alone, without a registry entry; the holder takes
	// over the new object's reference.
	FUnknown* made = ClassFactory::instance ()->createInstance ("FViewComponent");
	TRefHolder<CmObject> byName (castToCmObject (made), false);
	EXPECT_TRUE (byName && byName->isA ("FViewComponent"));
}
