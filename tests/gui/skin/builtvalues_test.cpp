// The values and colours that built views bind to.

#include "gui/app/icontroller.h"
#include "gui/app/uvalue.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/uscheme.h"
#include "gui/skin/gpreferencevalueaccessor.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uielementkinds.h"
#include "gui/skin/uiviewelement.h"
#include "gui/skin/uiwizard.h"
#include "gui/views/uvaluedefinetable.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace builtvalues_test {

// Answers objects and sub-controllers from maps and records what it was
// asked; owns nothing.
class TestController: public IController
{
public:
	// The pointers are borrowed: the tests put stack values here, so an entry must not be used
	// after its value has gone.
	std::map<std::string, CmObject*> objects;
	std::map<std::string, IController*> children;
	// Filled by getObject alone; getController leaves no trace here, so a walk through
	// sub-controllers does not show up.
	std::vector<std::string> asked;

	tresult queryInterface (const uint8*, void**) override { return kNoInterface; }
	// Counting is switched off because the tests keep their controllers on the stack, where a
	// release must never delete them.
	uint32 addRef () override { return 1; }
	uint32 release () override { return 1; }
	int32 notify (FMessage*) override { return 0; }
	CmObject* getObject (const char8* name) override
	{
		// Recorded before the lookup, so names that are not found appear in the list as well.
		asked.push_back (name);
		auto it = objects.find (name);
		return it == objects.end () ? nullptr : it->second;
	}
	IController* getController (const char8* name) override
	{
		auto it = children.find (name);
		return it == children.end () ? nullptr : it->second;
	}
};

// A "valuedefine" of the name; "local" belongs to the owner given to ensure.
UValue* define (const char8* name, void* owner, bool local)
{
	UIValueDefineElement element;
	element.setName (name);
	element.type = UValueDefineTable::kInt;
	element.scope = local ? UValueDefineTable::kLocalScope : 0;
	element.maximum = 10;
	element.setting = 4;
	UValueDefineTable* table = UValueDefineTable::instance (true);
	// The table keeps the value it makes for the element; this function only looks it up again and
	// adds no reference.
	table->ensure (&element, owner);
	// A global definition is looked up without owner, whatever owner was passed in.
	return table->findValue (name, local ? owner : nullptr);
}

// The preference manager stand-in: records the path it is asked for.
std::vector<std::u16string> askedPath;
int32 lookups = 0;
UValue* preference = nullptr;

// The path is an array of parts closed by a null entry. The answer is the same preference for any
// path, so tests judge the path by askedPath, which holds the latest call only.
UValue* lookupPreference (const char16* const* path)
{
	lookups++;
	askedPath.clear ();
	for (int32 i = 0; path[i]; i++)
		askedPath.emplace_back (path[i]);
	return preference;
}

struct PreferenceScope
{
	PreferenceScope ()
	{
		preference = new UValue;
		lookups = 0;
		GPreferenceValueAccessor::setPreferenceLookup (&lookupPreference);
	}
	~PreferenceScope ()
	{
		// The hook goes first, so no lookup can hand out the value once it has been released.
		GPreferenceValueAccessor::setPreferenceLookup (nullptr);
		preference->release ();
		preference = nullptr;
	}
};

TEST (UValueDefineTable, EachTypeMakesItsKindOfValue)
{
	struct Case
	{
		uint32 type;
		const char8* className;
		// Whether the range and setting are checked; the plain UValue of kBool is judged by its
		// class alone.
		bool ranged;
	};
	const Case cases[] = {
	    {UValueDefineTable::kBool, "UValue", false},
	    {UValueDefineTable::kInt, "UIntValue", true},
	    {UValueDefineTable::kScroll, "UScrollValue", true},
	    {0, nullptr, false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.type);
		UIValueDefineElement element;
		element.type = c.type;
		element.minimum = 2;
		element.maximum = 9;
		// Five lies inside 2 to 9, so the setting must arrive without being limited.
		element.setting = 5;
		UValue* value = UValueDefineTable::createValue (&element);
		if (!c.className)
		{
			EXPECT_EQ (value, nullptr);
			// Type 0 makes no value, so there is nothing to inspect or release.
			continue;
		}
		ASSERT_NE (value, nullptr);
		EXPECT_TRUE (value->isA (c.className));
		if (c.ranged)
		{
			EXPECT_EQ (value->getMinValue (), 2);
			EXPECT_EQ (value->getMaxValue (), 9);
			EXPECT_EQ (value->getIntValue (), 5);
		}
		// createValue hands its reference to the caller, unlike the table's findValue.
		value->release ();
	}
}

TEST (UIWizard, DefinedValuesComeBeforeTheControllersObjects)
{
	UIWizard wizard;
	TestController controller;
	UValue own;
	// The same object stands under both names, so an answer of own for "level" would show that the
	// controller was asked before the registry.
	controller.objects["level"] = &own;
	controller.objects["gain"] = &own;
	UValue* defined = define ("level", &controller, true);
	ASSERT_NE (defined, nullptr);

	CmObject* found = wizard.findValue ("level", &controller);
	EXPECT_EQ (found, defined);
	// One reference is the table's and one was added by findValue, which is why the caller has to
	// release.
	EXPECT_EQ (defined->getRefCount (), 2) << "one reference for the caller";
	found->release ();
	EXPECT_TRUE (controller.asked.empty ()) << "the registry answered first";

	// Nothing defines "gain", so the search goes on to the controller, whose object also comes
	// back with an added reference.
	found = wizard.findValue ("gain", &controller);
	EXPECT_EQ (found, &own);
	EXPECT_EQ (own.getRefCount (), 2);
	found->release ();

	// A definition without owner is found by a build without controller.
	UValue* global = define ("t-global", nullptr, false);
	found = wizard.findValue ("t-global", nullptr);
	EXPECT_EQ (found, global);
	// A failed EXPECT does not end the test, so a null answer has to be kept away from release.
	if (found)
		found->release ();

	// An empty or null name and a name that no source knows all end in null.
	EXPECT_EQ (wizard.findValue ("", &controller), nullptr);
	EXPECT_EQ (wizard.findValue (nullptr, &controller), nullptr);
	EXPECT_EQ (wizard.findValue ("unknown", &controller), nullptr);
}

TEST (UIWizard, SlashPathsWalkSubControllers)
{
	UIWizard wizard;
	UValue zoom;
	TestController editor;
	editor.objects["zoom"] = &zoom;
	TestController root;
	root.children["editor"] = &editor;

	// The part before the slash picks the child controller through getController, and the last
	// part is asked of that child as an object.
	EXPECT_EQ (wizard.findControllerObject ("editor/zoom", &root), &zoom);
	EXPECT_EQ (zoom.getRefCount (), 1) << "the path lookup borrows";
	EXPECT_EQ (wizard.findControllerObject ("zoom", &editor), nullptr) << "no slash: not a path";
	EXPECT_EQ (wizard.findControllerObject ("editor/zoom", nullptr), nullptr);
	EXPECT_EQ (wizard.findControllerObject ("nobody/zoom", &root), nullptr);

	// The same path through findValue adds a reference, so here the result must be released.
	CmObject* found = wizard.findValue ("editor/zoom", &root);
	EXPECT_EQ (found, &zoom);
	if (found)
		found->release ();

	// A path that leads nowhere goes on to the later sources with the whole text.
	UValue whole;
	root.objects["nobody/zoom"] = &whole;
	found = wizard.findValue ("nobody/zoom", &root);
	EXPECT_EQ (found, &whole);
	if (found)
		found->release ();
	// The root was asked for an object just once. For "editor/zoom" it only supplied the child,
	// and the question for "zoom" went to the editor's own list.
	EXPECT_EQ (root.asked, std::vector<std::string> ({"nobody/zoom"}));
}

TEST (UIWizard, ValueNamesTakeTheLoopIndex)
{
	UIWizard wizard;
	TestController controller;
	UValue first, second;
	controller.objects["level1"] = &first;
	controller.objects["level2"] = &second;
	// Two variables share one name; the one pushed last wins, so "level[i]" becomes "level2" and
	// not "level1".
	wizard.getVariables ().push (new UIWizardVariable ("[i]", CmVariant (1)));
	wizard.getVariables ().push (new UIWizardVariable ("[i]", CmVariant (2)));

	CmObject* found = wizard.findValue ("level[i]", &controller);
	EXPECT_EQ (found, &second);
	if (found)
		found->release ();

	// The element's name is substituted only while the scope lives.
	UIControlElement element;
	element.setName ("level[i]");
	{
		// The scope writes the substituted name into the element and its destructor puts the
		// original text back, so a later pass can substitute another index.
		UIWizard::NameSubstitution scope (wizard, &element);
		EXPECT_EQ (element.getName (), "level2");
	}
	EXPECT_EQ (element.getName (), "level[i]");
}

TEST (GPreferenceValueAccessor, PrefNamesAreSplitTranslatedAndLimited)
{
	PreferenceScope scope;
	GPreferenceValueAccessor* accessor = GPreferenceValueAccessor::instance (true);
	ASSERT_NE (accessor, nullptr);
	// Asking without permission to create returns the instance that already exists.
	EXPECT_EQ (GPreferenceValueAccessor::instance (false), accessor);
	EXPECT_STREQ (accessor->className (), "GPreferenceValueAccessor");

	// The prefix is dropped, the rest is split at the colons, and the blank before "Snap" is
	// trimmed.
	EXPECT_EQ (accessor->getValue ("pref:General: Snap"), preference);
	EXPECT_EQ (askedPath, std::vector<std::u16string> ({u"General", u"Snap"}));
	// A prefix with a capital letter and a name without the prefix are both refused before the
	// lookup runs, so the count stays at 1.
	EXPECT_EQ (accessor->getValue ("Pref:General"), nullptr);
	EXPECT_EQ (accessor->getValue ("General:Snap"), nullptr);
	EXPECT_EQ (lookups, 1);

	// Nineteen parts fit the table with its end mark; twenty do not.
	std::string nineteen = "pref";
	// Adds p0 to p18, which makes nineteen parts; with the closing null entry the path takes
	// twenty pointers.
	for (int32 i = 0; i < 19; i++)
		nineteen += ":p" + std::to_string (i);
	EXPECT_EQ (accessor->getValue (nineteen.c_str ()), preference);
	EXPECT_EQ (askedPath.size (), 19u);
	EXPECT_EQ (askedPath.back (), u"p18");
	std::string twenty = nineteen + ":p19";
	EXPECT_EQ (accessor->getValue (twenty.c_str ()), nullptr);
	// The first name and the nineteen parts reached the lookup; the twenty parts were turned away
	// before it.
	EXPECT_EQ (lookups, 2);

	// The builder's last source.
	UIWizard wizard;
	TestController controller;
	CmObject* found = wizard.findValue ("pref:General:Snap", &controller);
	EXPECT_EQ (found, preference);
	if (found)
		found->release ();
	// The controller got the whole text first, and only its miss let the preferences answer.
	EXPECT_EQ (controller.asked, std::vector<std::string> ({"pref:General:Snap"}));

	// Cleared early to test the state without a lookup; the scope's destructor clears it again,
	// which does no harm.
	GPreferenceValueAccessor::setPreferenceLookup (nullptr);
	EXPECT_EQ (accessor->getValue ("pref:General:Snap"), nullptr) << "no preference manager";
}

struct SchemeColours: ::testing::Test
{
	UScheme* scheme = nullptr;
	void SetUp () override
	{
		scheme = new UScheme;
		UScheme::setMainScheme (scheme);
		// Standard colour 0 is the one that "buttonface" reads, while "accent" is a skin colour
		// found by its name.
		scheme->setColor (0, UColor (0xFF102030u), 0);
		scheme->setSkinColor ("accent", UColor (0xFF405060u), 0);
	}
	void TearDown () override
	{
		// A failed ASSERT leaves the test body at once, so an override it installed may still be
		// set here.
		UScheme::setCurrentOverride (nullptr);
		// The global pointer is cleared before the fixture gives up its reference.
		UScheme::setMainScheme (nullptr);
		scheme->release ();
	}
};

TEST_F (SchemeColours, ColourTextsAreLiteralsOrNamesOfTheDefaultScheme)
{
	UIWizard wizard;
	UColor color;
	EXPECT_FALSE (wizard.resolveColor (nullptr, color));
	ASSERT_TRUE (wizard.resolveColor ("#11223344", color));
	// The first six digits are red, green and blue. The mask removes the alpha byte, so the final
	// pair 44 is not checked.
	EXPECT_EQ (color.getARGB () & 0xFFFFFF, 0x112233u);
	ASSERT_TRUE (wizard.resolveColor ("buttonface", color));
	EXPECT_EQ (color.getARGB () & 0xFFFFFF, 0x102030u);
	ASSERT_TRUE (wizard.resolveColor ("accent", color));
	EXPECT_EQ (color.getARGB () & 0xFFFFFF, 0x405060u);
	EXPECT_FALSE (wizard.resolveColor ("nosuchcolour", color));

	// The default scheme counts, whatever a template installed.
	auto* other = new UScheme;
	other->setSkinColor ("accent", UColor (0xFF000001u), 0);
	UScheme::setCurrentOverride (other);
	// The override's accent is 000001, so getting 405060 proves that the main scheme was read.
	ASSERT_TRUE (wizard.resolveColor ("accent", color));
	EXPECT_EQ (color.getARGB () & 0xFFFFFF, 0x405060u);
	UScheme::setCurrentOverride (nullptr);
	other->release ();

	wizard.getVariables ().push (new UIWizardVariable ("$c", CmVariant (0)));
	// While this scope lives the variable holds "accent" instead of 0, so "$c" is replaced by a
	// name first and then looked up as a colour.
	UIWizard::VariableScope name (wizard, "$c", "accent");
	ASSERT_TRUE (wizard.resolveColor ("$c", color));
	EXPECT_EQ (color.getARGB () & 0xFFFFFF, 0x405060u);
}

TEST_F (SchemeColours, SchemeColourTakesTheHueAndWritesItBack)
{
	UIWizard wizard;
	// Taken before the call, since getSchemeColor overwrites the stored colour and the old
	// saturation would be lost.
	UColor before;
	ASSERT_TRUE (scheme->findSkinColor ("accent", before));
	// With a null scheme the call works on the main scheme: it sets the hue to 120 degrees and
	// keeps the saturation.
	const UColor& answer = wizard.getSchemeColor ("accent", 120, nullptr);
	EXPECT_NEAR (answer.getHue (), 120, 1);
	EXPECT_EQ (answer.getSaturation (), before.getSaturation ());
	UColor stored;
	ASSERT_TRUE (scheme->findSkinColor ("accent", stored));
	EXPECT_EQ (stored, answer);
	// The new colour is stored in two places, the scheme and the wizard's description.
	ASSERT_TRUE (wizard.getDescription ()->getColor ("accent", stored));
	EXPECT_EQ (stored, answer);

	const UColor& standard = wizard.getSchemeColor ("buttonface", 240, scheme);
	EXPECT_NEAR (standard.getHue (), 240, 1);
	// For a standard colour the write goes to the scheme's indexed table, not to a skin colour.
	EXPECT_EQ (scheme->getStandardColor (0), standard);

	// A copy, because the method returns a reference and comparing that with the next answer could
	// compare an object with itself.
	UColor unchanged = wizard.getSchemeColor ("buttonface", 240, scheme);
	EXPECT_EQ (wizard.getSchemeColor ("nosuchcolour", 10, scheme), unchanged) << "the last answer, unchanged";
	// An unknown name must not create an entry in the description either.
	EXPECT_FALSE (wizard.getDescription ()->getColor ("nosuchcolour", stored));
}

} // namespace builtvalues_test
