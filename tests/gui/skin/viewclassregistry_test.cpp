/*
 * Checks the registries that turn a name into a view creator, a control creator or a scheme, and
 * the wizard's scheme lookup built on the last of them. Registering adds an entry to the list of
 * its kind, and a lookup compares names exactly and answers with the earliest match. View and
 * control entries carry a creator function, which these tests compare but do not call. Scheme
 * entries carry a bare pointer without a reference, so a registered scheme must live as long as
 * the registry can be asked for it.
 */
#include "gui/skin/uviewclass.h"

#include "gui/draw/uscheme.h"
#include "gui/skin/uiwizard.h"

#include <gtest/gtest.h>

namespace {

UView* makeFirst (UIViewElement*, IController*)
{
	return nullptr;
}

UView* makeSecond (UIViewElement*, IController*)
{
	return nullptr;
}

// Registries are process-wide and only grow, so every test uses names of
// its own.
TEST (UViewClass, LookupsAreExactAndTheFirstRegistrationWins)
{
	EXPECT_FALSE (UViewClass::isRegistered ("t1-overlay"));
	EXPECT_TRUE (UViewClass::registerClass ("t1-overlay", &makeFirst));
	// A repeated name is no failure: the call answers true although lookups keep giving the
	// earlier creator.
	EXPECT_TRUE (UViewClass::registerClass ("t1-overlay", &makeSecond));
	EXPECT_TRUE (UViewClass::isRegistered ("t1-overlay"));
	UViewClass* found = UViewClass::find ("t1-overlay");
	ASSERT_NE (found, nullptr);
	EXPECT_EQ (found->getCreator (), &makeFirst);

	// The misses differ in case, stop short or add a space, so neither a prefix match nor trimming
	// could pass.
	for (const char8* miss : {"T1-overlay", "t1-overla", "t1-overlay ", "", "t1"})
		EXPECT_EQ (UViewClass::find (miss), nullptr) << '"' << miss << '"';
	EXPECT_EQ (UViewClass::find (nullptr), nullptr);

	// Both entries stand in the list, in registration order; the list owns them.
	CmILinkedList& list = UViewClass::getList ();
	EXPECT_EQ (list.ownership, 1);
	int32 count = 0;
	UViewCreator order[2] = {};
	// The list also holds entries under other names, so it is filtered by name. The bound of 2
	// keeps the order array from being overrun.
	for (CmILink* link = list.getFirst (); link; link = link->getNext ())
		if (static_cast<UViewClass*> (link)->getName () == "t1-overlay" && count < 2)
			order[count++] = static_cast<UViewClass*> (link)->getCreator ();
	EXPECT_EQ (count, 2);
	EXPECT_EQ (order[0], &makeFirst);
	EXPECT_EQ (order[1], &makeSecond);
}

TEST (UControlClass, ControlClassesAreAListOfTheirOwn)
{
	ASSERT_TRUE (UControlClass::registerClass ("t2-combobox", &makeFirst));
	ASSERT_TRUE (UControlClass::registerClass ("t2-combobox", &makeSecond));
	ASSERT_NE (UControlClass::find ("t2-combobox"), nullptr);
	EXPECT_EQ (UControlClass::find ("t2-combobox")->getCreator (), &makeFirst);
	EXPECT_FALSE (UControlClass::isRegistered ("t2-ComboBox"));
	EXPECT_FALSE (UViewClass::isRegistered ("t2-combobox"));

	UViewClass::registerClass ("t2-view", &makeSecond);
	EXPECT_FALSE (UControlClass::isRegistered ("t2-view"));
}

TEST (UViewClass, EntriesCarryTheirClassNamesAndCloneWhole)
{
	UViewClass view ("v", &makeFirst);
	UControlClass control ("c", &makeSecond);
	USchemeClass scheme ("s", nullptr);
	EXPECT_STREQ (view.className (), "UViewClass");
	EXPECT_STREQ (control.className (), "UControlClass");
	EXPECT_STREQ (scheme.className (), "USchemeClass");
	for (CmObject* entry : {static_cast<CmObject*> (&view), static_cast<CmObject*> (&control),
	                        static_cast<CmObject*> (&scheme)})
	{
		EXPECT_TRUE (entry->isKindOf ("CmILink"));
		EXPECT_TRUE (entry->isKindOf ("CmObject"));
	}

	// clone makes a heap copy that the caller owns and releases, unlike the three entries on the
	// stack.
	auto* copy = static_cast<UViewClass*> (view.clone ());
	ASSERT_NE (copy, nullptr);
	EXPECT_EQ (copy->getName (), "v");
	EXPECT_EQ (copy->getCreator (), &makeFirst);
	EXPECT_STREQ (copy->className (), "UViewClass");
	copy->release ();
	auto* controlCopy = static_cast<UControlClass*> (control.clone ());
	EXPECT_EQ (controlCopy->getCreator (), &makeSecond);
	controlCopy->release ();
}

TEST (USchemeClass, SchemesAreFoundByNameWithoutAReference)
{
	auto* system = new UScheme;
	ASSERT_TRUE (USchemeClass::registerClass ("t4-system", system));
	auto* other = new UScheme;
	USchemeClass::registerClass ("t4-system", other);
	EXPECT_EQ (USchemeClass::find ("t4-system"), system);
	EXPECT_EQ (system->getRefCount (), 1) << "the registry does not retain";
	EXPECT_TRUE (USchemeClass::isRegistered ("t4-system"));
	EXPECT_FALSE (USchemeClass::isRegistered ("t4-System"));
	// The builder's own names are not in the registry.
	EXPECT_EQ (USchemeClass::find ("main"), nullptr);
	EXPECT_EQ (USchemeClass::find ("dialog"), nullptr);
	// The schemes outlive the registry's use; nothing releases them.
}

TEST (UIWizard, FindSchemeAsksTheRegistryThenMainAndDialog)
{
	auto* mainScheme = new UScheme;
	auto* dialogScheme = new UScheme;
	UScheme::setMainScheme (mainScheme);
	UScheme::setDialogScheme (dialogScheme);

	UIWizard wizard;
	EXPECT_EQ (wizard.findScheme ("main"), mainScheme);
	EXPECT_EQ (wizard.findScheme ("dialog"), dialogScheme);
	EXPECT_EQ (wizard.findScheme (""), nullptr);
	EXPECT_EQ (wizard.findScheme (nullptr), nullptr);
	EXPECT_EQ (wizard.findScheme ("Main"), nullptr);
	EXPECT_EQ (wizard.findScheme ("t5-unknown"), nullptr);

	// Not released at the end: the registry keeps the bare pointer after this test.
	auto* registered = new UScheme;
	USchemeClass::registerClass ("t5-skin", registered);
	EXPECT_EQ (wizard.findScheme ("t5-skin"), registered);

	// The current scheme is the override while one is installed.
	EXPECT_EQ (wizard.getCurrentScheme (), mainScheme);
	UScheme::setCurrentOverride (registered);
	EXPECT_EQ (wizard.getCurrentScheme (), registered);
	UScheme::setCurrentOverride (nullptr);

	// The main and dialog schemes are process-wide settings, so they are unset before the
	// releases; later tests would otherwise find schemes that this one gave up.
	UScheme::setMainScheme (nullptr);
	UScheme::setDialogScheme (nullptr);
	EXPECT_EQ (wizard.findScheme ("main"), nullptr);
	mainScheme->release ();
	dialogScheme->release ();
}

} // namespace
