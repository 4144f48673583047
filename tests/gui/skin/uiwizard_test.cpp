/*
 * Tests UIWizard, which evaluates conditions, substitutes variables and loads the skin description
 * that templates are looked up in. The first tests need no files: they feed words, variables and
 * description texts straight into a wizard. The SkinFolder tests write small XML files or archives
 * to a temporary folder, load them and look for template names to learn which files were read. A
 * recurring rule is that a failed load returns false and leaves the previous description object in
 * place. Static state, such as UIWizard::current, UIWizard::instance and UIDescription::options,
 * is put back so that tests do not affect one another.
 */
#include "../dialogs/alertrecorder.h"
#include "gui/skin/uiwizard.h"

#include "base/fmessage.h"
#include "gui/app/icontroller.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/uscheme.h"
#include "gui/os/win/platformresource.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uidescriptionelement.h"
#include "storage/fnpath.h"
#include "storage/fresourcearchive.h"
#include "storage/tempfolder.h"

#include <winposix/testing.h>
#include <windows.h>
#include <winposix/addresource.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace uiwizard_test {

// Answers conditions from a set and sub-controllers from a map; counts
// nothing and owns nothing.
class TestController: public IController
{
public:
	std::set<std::string> conditions;
	// Plain pointers that are not released here, so a child controller has to outlive the one that
	// lists it.
	std::map<std::string, IController*> children;
	// Holds the names in the order they were asked, which lets a test see the exact text that
	// reached this controller.
	std::vector<std::string> asked;

	tresult queryInterface (const uint8*, void**) override { return kNoInterface; }
	// The constant counts of addRef and release mean that releasing never deletes, so a controller
	// can live on the stack.
	uint32 addRef () override { return 1; }
	uint32 release () override { return 1; }
	int32 notify (FMessage*) override { return 0; }
	bool checkCondition (const char8* name) override
	{
		asked.push_back (name);
		return conditions.count (name) != 0;
	}
	// An unknown name gives null, which the wizard must take as a condition that is not met.
	IController* getController (const char8* name) override
	{
		auto it = children.find (name);
		return it == children.end () ? nullptr : it->second;
	}
};

// Converts a copy because makeNarrow changes the string in place. 65001 is the Windows code page
// number of UTF-8, so texts with any characters compare as bytes; a null text becomes "".
std::string text (const String& s)
{
	String copy (s);
	copy.makeNarrow (65001);
	return copy.text8 () ? copy.text8 () : "";
}

struct ConditionCase
{
	const char8* condition;
	std::set<std::string> defined;
	bool expected;
};

TEST (UIWizard, ConditionsReadLeftToRightWithoutPrecedence)
{
	// The result starts as false and each operand is joined to it by the last operator read. With
	// "b" defined, "a OR b AND c" goes false, true, false. An operand without an operator replaces
	// the result, so "x y" is decided by y alone, and "x and" by the undefined word "and". A NOT
	// at the end has no operand and changes nothing.
	const ConditionCase cases[] = {
		{"a OR b AND c", {"b"}, false},
		{"a AND b OR c", {"c"}, true},
		{"NOT hasBrief AND NOT hasLink", {}, true},
		{"NOT hasBrief AND NOT hasLink", {"hasLink"}, false},
		{"NOT hasBrief AND NOT hasLink", {"hasBrief"}, false},
		{"hasBrief OR hasLink", {}, false},
		{"hasBrief OR hasLink", {"hasLink"}, true},
		{"NOT NOT x", {"x"}, true},
		{"NOT NOT x", {}, false},
		{"x NOT", {"x"}, true},
		{"AND x", {"x"}, false},
		{"OR x", {"x"}, true},
		{"XOR x", {"x"}, true},
		{"x XOR y", {"x", "y"}, false},
		{"x y", {"x"}, false},
		{"x y", {"y"}, true},
		{"AND OR x", {"x"}, true},  // the later operator counts
		{"not x", {"not"}, false},  // lower-case words are operands
		{"x and", {"x"}, false},
		{"", {"x"}, false},
		{" \t\n ", {}, false},
		{"NOT", {}, false},
		{"AND OR XOR", {}, false},
		{"  \tx\n\tOR   y ", {"y"}, true},
		{"WINDOWS", {}, true},
		{"NOT WINDOWS", {}, false},
		{"Mode", {"mode"}, false},
	};
	for (const ConditionCase& c : cases)
	{
		// A fresh wizard for each case keeps the words of one case out of the next.
		UIWizard wizard;
		for (const std::string& word : c.defined)
			wizard.defineWord (word.c_str ());
		EXPECT_EQ (wizard.evaluateCondition (c.condition, nullptr), c.expected) << '"' << c.condition << '"';
	}
	UIWizard wizard;
	// A null condition is false, just like an empty one.
	EXPECT_FALSE (wizard.evaluateCondition (nullptr, nullptr));
}

TEST (UIWizard, ConditionWordsAskTheControllerThenTheWordList)
{
	UIWizard wizard;
	TestController pane;
	pane.conditions = {"visible"};
	TestController root;
	root.conditions = {"ready"};
	root.children["pane"] = &pane;

	EXPECT_TRUE (wizard.evaluateCondition ("pane/visible", &root));
	// The part before the slash only selects the child controller. The child is asked once, for
	// "visible" without the prefix.
	EXPECT_EQ (pane.asked, std::vector<std::string> ({"visible"}));
	// pane denies "hidden" and the word list does not hold it either, so NOT makes the second half
	// true.
	EXPECT_TRUE (wizard.evaluateCondition ("ready AND NOT pane/hidden", &root));
	EXPECT_FALSE (wizard.evaluateCondition ("missing/visible", &root));
	// Nothing after the slash leaves no condition to ask for, and the answer is false even though
	// the child exists.
	EXPECT_FALSE (wizard.checkControllerCondition ("pane/", &root));
	EXPECT_FALSE (wizard.checkControllerCondition ("ready", nullptr));

	// Without a controller the whole text is a word of the list.
	EXPECT_FALSE (wizard.evaluateCondition ("pane/visible", nullptr));
	wizard.defineWord ("pane/visible");
	EXPECT_TRUE (wizard.evaluateCondition ("pane/visible", nullptr));
	// A word the controller denies may still be defined.
	wizard.defineWord ("local");
	// root denies "local", and the word list is asked next, so a denial by the controller is not
	// final.
	EXPECT_TRUE (wizard.evaluateCondition ("local", &root));
}

TEST (UIWizard, WordsAreStoredOnceAndWindowsIsAlwaysDefined)
{
	UIWizard wizard;
	EXPECT_TRUE (wizard.isWordDefined ("WINDOWS"));
	// Neither defining nor undefining touches the built-in word; it stays true afterwards.
	wizard.defineWord ("WINDOWS");
	wizard.undefineWord ("WINDOWS");
	EXPECT_TRUE (wizard.isWordDefined ("WINDOWS"));

	// Defining twice keeps one entry and no count, so a single undefineWord is enough to remove
	// the word.
	wizard.defineWord ("x");
	wizard.defineWord ("x");
	wizard.undefineWord ("x");
	EXPECT_FALSE (wizard.isWordDefined ("x"));
	// Undefining a word that was never defined must do no harm.
	wizard.undefineWord ("never");

	wizard.defineWord ("a");
	wizard.defineWord ("b");
	wizard.clearWords ();
	EXPECT_FALSE (wizard.isWordDefined ("a"));
	EXPECT_FALSE (wizard.isWordDefined ("b"));
}

TEST (UIWizard, InnerVariablesWinAndSubstitutionReplacesEveryOccurrence)
{
	UIWizard wizard;
	const char8* plain = "level[i]";
	// Compares pointers, not characters: with nothing to replace, the caller gets its own text
	// back.
	EXPECT_EQ (wizard.substituteVariables (plain, false), plain) << "no variable: the text itself";

	wizard.getVariables ().push (new UIWizardVariable ("[i]", CmVariant (1)));
	EXPECT_STREQ (wizard.substituteVariables (plain, false), "level1");
	// The list works as a stack. The newest "[i]" hides the older one, so the value is now 3, as
	// inner loops over the same name need.
	wizard.getVariables ().push (new UIWizardVariable ("[i]", CmVariant (3)));
	EXPECT_STREQ (wizard.substituteVariables ("[i]-[i]-[i]", false), "3-3-3");
	{
		// The scope pushes its variable when it is built and pops it at the closing brace. Inside,
		// "$name[i]" is first resolved through both variables to "knob3", and only then looked up
		// as a condition word.
		UIWizard::VariableScope scope (wizard, "$name", "knob");
		EXPECT_STREQ (wizard.substituteVariables ("$name[i]", false), "knob3");
		wizard.defineWord ("knob3");
		EXPECT_TRUE (wizard.evaluateCondition ("$name[i]", nullptr)) << "operands are substituted";
	}
	EXPECT_STREQ (wizard.substituteVariables ("$name", false), "$name") << "the scope popped its variable";

	// The buffer itself may come back as the text.
	const char8* first = wizard.substituteVariables ("a[i]", false);
	EXPECT_STREQ (wizard.substituteVariables (first, false), "a3");
}

TEST (UIWizard, SubstitutionThatWouldNeverEndStopsWithTheTextAsItStands)
{
	UIWizard wizard;
	wizard.getVariables ().push (new UIWizardVariable ("[i]", CmVariant (7)));
	{
		// The value contains its own name, so each replacement would leave a new "x" to replace.
		// The wizard gives up on the whole text, which is why "[i]" stays unreplaced too, although
		// an outer variable has a value for it.
		UIWizard::VariableScope scope (wizard, "x", "<x>");
		// The inner variable never runs out: substitution stops at once.
		EXPECT_STREQ (wizard.substituteVariables ("a x [i]", false), "a x [i]");
		// The endless variable matters only where its name occurs; this text still gets the outer
		// value 7.
		EXPECT_STREQ (wizard.substituteVariables ("[i] only", false), "7 only") << "no x: nothing endless";
	}
	{
		// A value that is its name is endless too.
		UIWizard::VariableScope scope (wizard, "y", "y");
		EXPECT_STREQ (wizard.substituteVariables ("y", false), "y");
	}
	{
		// A replacement may make a new occurrence across its edge, which the
		// search from the start finds: "aab", "aba", "baa".
		UIWizard::VariableScope scope (wizard, "ab", "ba");
		EXPECT_STREQ (wizard.substituteVariables ("aab", false), "baa");
	}
}

TEST (UIWizard, CurrentIsTheFirstWizardWhileItLives)
{
	// The pointer is static and may already be set by another wizard. It is cleared so that the
	// first wizard built below can claim it, and restored at the end.
	UIWizard* saved = UIWizard::current;
	UIWizard::current = nullptr;
	{
		UIWizard first;
		EXPECT_EQ (UIWizard::current, &first);
		{
			UIWizard second;
			// A later wizard does not take the pointer over, and its end does not clear it either.
			EXPECT_EQ (UIWizard::current, &first);
		}
		EXPECT_EQ (UIWizard::current, &first);
	}
	EXPECT_EQ (UIWizard::current, nullptr);
	UIWizard::current = saved;
}

TEST (UIWizard, CloneSharesTheDescriptionAndCopiesWordsAndVariables)
{
	auto* wizard = new UIWizard;
	UIDescription* description = wizard->getDescription ();
	wizard->defineWord ("w");
	wizard->getVariables ().push (new UIWizardVariable ("[i]", CmVariant (2)));
	// The count starts at one, so the checks below can read off exactly who still holds the
	// description.
	EXPECT_EQ (description->getRefCount (), 1);

	auto* copy = static_cast<UIWizard*> (wizard->clone ());
	ASSERT_NE (copy, nullptr);
	EXPECT_EQ (copy->getDescription (), description);
	// Cloning adds a reference instead of copying the description, so a change to its templates is
	// visible through both wizards.
	EXPECT_EQ (description->getRefCount (), 2);
	EXPECT_TRUE (copy->isWordDefined ("w"));
	EXPECT_STREQ (copy->substituteVariables ("[i]", false), "2");
	wizard->undefineWord ("w");
	EXPECT_TRUE (copy->isWordDefined ("w")) << "the copy has its own list";
	// The wizard goes first on purpose: the description has to survive on the copy's reference
	// alone, and the count drops from 2 to 1.
	wizard->release ();
	EXPECT_EQ (description->getRefCount (), 1);
	EXPECT_STREQ (copy->className (), "UIWizard");
	EXPECT_TRUE (copy->isKindOf ("CmObject"));
	copy->release ();
}

// Two templates and no header; tests use it as a known description whose "Alpha" must still be
// found after a failed load.
const char8* kTemplateText = "<skin><templates><template name=\"Alpha\"/><template name=\"Beta\"/></templates></skin>";

TEST (UIWizard, DescriptionTextsMergeAndBadTextsAddNothing)
{
	UIWizard wizard;
	wizard.addDescriptionText ("<skin><templates><template name=\"First\"/></templates></skin>");
	UIDescription* description = wizard.getDescription ();
	EXPECT_NE (description->findTemplate ("First"), nullptr);

	wizard.addDescriptionText (kTemplateText);
	// Pointers to the description taken earlier stay valid, because a merge adds to the object and
	// does not replace it.
	EXPECT_EQ (wizard.getDescription (), description) << "merged into the same description";
	EXPECT_NE (description->findTemplate ("Alpha"), nullptr);
	EXPECT_NE (description->findTemplate ("First"), nullptr);

	// The inner template is never closed, so the text is not well-formed and none of it is merged.
	// Unlike loadSkin, this path leaves the last error empty, so callers get no message.
	wizard.addDescriptionText ("<skin><templates><template name=\"Broken\"></templates>");
	EXPECT_EQ (description->findTemplate ("Broken"), nullptr);
	EXPECT_TRUE (wizard.getLastError ().isEmpty ()) << "text parse errors are silent";

	UIDescriptionElement* first =
		wizard.addTemplateText ("<skin><templates><template name=\"Gamma\"/><template name=\"Zeta\"/></templates></skin>");
	ASSERT_NE (first, nullptr);
	// The result is the element inside the description itself, and of several templates it is the
	// first one in the text.
	EXPECT_EQ (first, description->findTemplate ("Gamma"));
	EXPECT_EQ (wizard.addTemplateText ("<skin><header><info name=\"x\" value=\"1\"/></header></skin>"), nullptr);
	String value;
	// The header entry was readable, yet it is not merged: without a template the text is dropped
	// as a whole.
	EXPECT_FALSE (description->getInfo ("x", value)) << "a text without templates adds nothing";
}

TEST (UIWizard, DetachTemplateHandsTheElementOver)
{
	UIWizard wizard;
	wizard.addDescriptionText (kTemplateText);
	UIDescriptionElement* alpha = wizard.getDescription ()->findTemplate ("Alpha");
	ASSERT_NE (alpha, nullptr);
	// Detaching removes the element without deleting it, so from here on the caller owns it.
	// Deleting it while still attached would leave the description with a dangling pointer.
	wizard.detachTemplate (alpha);
	EXPECT_EQ (wizard.getDescription ()->findTemplate ("Alpha"), nullptr);
	delete alpha;
	// A bitmap name that nothing defines gives null.
	EXPECT_EQ (wizard.getBitmap ("none", true), nullptr);
}

// Records the changes it is told about into a shared log.
class RecordingClient: public UIWizardClient
{
public:
	// Needs no explicit registration: building a client is enough to be told of changes, and
	// deleting it ends that.
	RecordingClient (std::vector<std::string>& log, const char* name) : log (log), name (name) {}
	void descriptionChanged () override { log.push_back (std::string ("changed ") + name); }
	void descriptionNotice () override { log.push_back (std::string ("notice ") + name); }

	// A reference to the test's own vector, so several clients write into one log and their order
	// can be checked. The vector must outlive them.
	std::vector<std::string>& log;
	const char* name;
};

//------------------------------------------------------------------------------
// Skins on disk

struct SkinFolder: TempFolder
{
	// Held by the fixture and not by the test, because TearDown still runs after a failed ASSERT
	// has left the test body early.
	UScheme* scheme = nullptr;

	void SetUp () override
	{
		TempFolder::SetUp ();
		registerResourceFileType ();
		// The options are static and some tests clear bits in them, so every test has to start
		// from the defaults again.
		UIDescription::options = UIDescription::kDefaultOptions;
		winposix::testing::clearMessageBoxes ();
	}
	void TearDown () override
	{
		// The main scheme pointer is cleared before the release, so it never refers to a deleted
		// scheme. The folder itself goes last, in the base class.
		UScheme::setMainScheme (nullptr);
		if (scheme)
			scheme->release ();
		TempFolder::TearDown ();
	}

	// Wizard paths use the win form of a name, while direct file system calls such as makeFolder
	// use the host form.
	FNPath path (const std::string& relative) const { return FNPath (win (relative).c_str (), FPath::kFile); }
	// Creates missing parents as well, so "sub/deeper" makes both folders.
	void makeFolder (const std::string& relative) const { std::filesystem::create_directories (host (relative)); }

	// Include tags belong in the header part, since that is where the tests pass them; either part
	// may be empty.
	static std::string skin (const std::string& header, const std::string& templates)
	{
		return "<skin><header>" + header + "</header><templates>" + templates + "</templates></skin>";
	}
	static std::string tmpl (const std::string& name) { return "<template name=\"" + name + "\"/>"; }
	static std::string include (const std::string& file) { return "<include file=\"" + file + "\"/>"; }

	// The path object lives only for this call, so a later reloadDescription cannot lean on it.
	bool load (UIWizard& wizard, const std::string& relative)
	{
		FNPath p = path (relative);
		return wizard.loadSkin (&p);
	}
};

TEST_F (SkinFolder, MissingSkinNamesThePath)
{
	UIWizard wizard;
	wizard.addDescriptionText (kTemplateText);
	UIDescription* old = wizard.getDescription ();

	EXPECT_FALSE (load (wizard, "missing.xml"));
	// The message carries the full Windows path in quotes, on a line of its own. Both sides go
	// through text(), so they are compared as UTF-8.
	std::u16string expected = u"Skin file \n\n'" + win ("missing.xml") + u"'\n\nnot found";
	String wanted (expected.c_str ());
	EXPECT_EQ (text (wizard.getLastError ()), text (wanted));
	EXPECT_EQ (wizard.getDescription (), old);
	EXPECT_NE (old->findTemplate ("Alpha"), nullptr);
	// A null path is refused like a missing file.
	EXPECT_FALSE (wizard.loadSkin (nullptr));
}

TEST_F (SkinFolder, AnUnusableArchiveIsAnInvalidSkinFile)
{
	UIWizard wizard;
	// The file exists and has the archive extension, but its content cannot be opened as one.
	writeFile ("broken.zrf", "this is no archive");
	EXPECT_FALSE (load (wizard, "broken.zrf"));
	EXPECT_EQ (text (wizard.getLastError ()), "Invalid Skin File!");

	// Neither XML nor archive: refused, the error text left alone.
	writeFile ("skin.txt", "<skin/>");
	EXPECT_FALSE (load (wizard, "skin.txt"));
	EXPECT_EQ (text (wizard.getLastError ()), "Invalid Skin File!");
}

TEST_F (SkinFolder, XmlSkinLoadsAndABrokenOneKeepsTheOldDescription)
{
	UIWizard wizard;
	writeFile ("good.xml", skin ("", tmpl ("Main")));
	ASSERT_TRUE (load (wizard, "good.xml"));
	UIDescription* loaded = wizard.getDescription ();
	EXPECT_NE (loaded->findTemplate ("Main"), nullptr);
	EXPECT_TRUE (wizard.getLastError ().isEmpty ());
	// The context is filled in after a successful load as well, so it does not by itself mean that
	// something failed; the empty error does.
	EXPECT_EQ (text (wizard.getLastErrorContext ()), "Line 1");

	writeFile ("bad.xml", "<skin>\n<templates>\n<template name=\"X\">\n</templates></skin>");
	EXPECT_FALSE (load (wizard, "bad.xml"));
	EXPECT_EQ (text (wizard.getLastError ()), "Xml data malformed!");
	EXPECT_EQ (text (wizard.getLastErrorContext ()), "Line 4");
	EXPECT_EQ (wizard.getDescription (), loaded);
	EXPECT_NE (loaded->findTemplate ("Main"), nullptr);

	// Well-formed XML, but a view may not stand directly under skin, so this reaches a different
	// error from the malformed file above.
	writeFile ("misplaced.xml", "<skin><view name=\"v\"/></skin>");
	EXPECT_FALSE (load (wizard, "misplaced.xml"));
	EXPECT_EQ (text (wizard.getLastError ()), "Unexpected Tag!");

	// Collects message boxes instead of showing them. showValidationError takes the stored error
	// and context of the last load, so it has to follow the failure it reports.
	AlertWorld alerts;
	wizard.showValidationError ();
	auto boxes = alerts.shown ();
	ASSERT_EQ (boxes.size (), 1u);
	EXPECT_EQ (boxes[0], u"Skin validation failed: Unexpected Tag!\nLine 1");
}

TEST_F (SkinFolder, IncludesNestTwoLevelsDeep)
{
	UIWizard wizard;
	writeFile ("top.xml", skin (include ("one.xml"), tmpl ("Top")));
	writeFile ("one.xml", skin (include ("two.xml"), tmpl ("One")));
	writeFile ("two.xml", skin (include ("three.xml"), tmpl ("Two")));
	writeFile ("three.xml", skin ("", tmpl ("Three")));

	// Depth 0 includes 1 includes 2 includes 3: refused, nothing changes.
	wizard.addDescriptionText (kTemplateText);
	UIDescription* old = wizard.getDescription ();
	EXPECT_FALSE (load (wizard, "top.xml"));
	EXPECT_EQ (wizard.getDescription (), old);
	EXPECT_EQ (old->findTemplate ("Top"), nullptr);

	// Without its own include, two.xml now ends the chain at depth 2, which is the deepest level
	// allowed.
	writeFile ("two.xml", skin ("", tmpl ("Two")));
	ASSERT_TRUE (load (wizard, "top.xml"));
	UIDescription* loaded = wizard.getDescription ();
	for (const char8* name : {"Top", "One", "Two"})
		EXPECT_NE (loaded->findTemplate (name), nullptr) << name;

	// Without the include bit only the top file counts.
	UIDescription::options &= ~UIDescription::kFollowIncludes;
	ASSERT_TRUE (load (wizard, "top.xml"));
	EXPECT_EQ (wizard.getDescription ()->findTemplate ("One"), nullptr);
}

TEST_F (SkinFolder, OneFailingIncludeFailsTheLoad)
{
	UIWizard wizard;
	writeFile ("first.xml", skin ("", tmpl ("Keep")));
	ASSERT_TRUE (load (wizard, "first.xml"));
	UIDescription* kept = wizard.getDescription ();

	// The first include loads and the second is missing. One failure spoils the whole load, so
	// neither "Top" nor "Fine" reaches the wizard.
	writeFile ("top.xml", skin (include ("fine.xml") + include ("absent.xml"), tmpl ("Top")));
	writeFile ("fine.xml", skin ("", tmpl ("Fine")));
	EXPECT_FALSE (load (wizard, "top.xml"));
	EXPECT_EQ (wizard.getDescription (), kept);

	// An XML error inside an include is the error reported.
	writeFile ("absent.xml", "<skin>\n<oops></skin>");
	EXPECT_FALSE (load (wizard, "top.xml"));
	EXPECT_EQ (text (wizard.getLastError ()), "Xml data malformed!");
	EXPECT_EQ (text (wizard.getLastErrorContext ()), "Line 2");
	EXPECT_EQ (wizard.getDescription (), kept);
}

TEST_F (SkinFolder, IncludePathsWithAFolderFollowTheIncludingFile)
{
	UIWizard wizard;
	makeFolder ("sub/deeper");
	writeFile ("top.xml", skin (include ("sub/one.xml"), tmpl ("Top")));
	// A bare name is taken from the root; a folder part from beside the file.
	writeFile ("sub/one.xml", skin (include ("two.xml") + include ("deeper/three.xml"), tmpl ("One")));
	// Each included name exists in two places with a different template in each, so the template
	// found tells which path was followed. The bare "two.xml" must give RootTwo, and
	// "deeper/three.xml", seen from sub, must give Three.
	writeFile ("two.xml", skin ("", tmpl ("RootTwo")));
	writeFile ("sub/two.xml", skin ("", tmpl ("SubTwo")));
	writeFile ("sub/deeper/three.xml", skin ("", tmpl ("Three")));
	writeFile ("deeper/three.xml", skin ("", tmpl ("Wrong")));

	ASSERT_TRUE (load (wizard, "top.xml"));
	UIDescription* loaded = wizard.getDescription ();
	EXPECT_NE (loaded->findTemplate ("RootTwo"), nullptr);
	EXPECT_EQ (loaded->findTemplate ("SubTwo"), nullptr);
	EXPECT_NE (loaded->findTemplate ("Three"), nullptr);
	EXPECT_EQ (loaded->findTemplate ("Wrong"), nullptr);
}

TEST_F (SkinFolder, ReloadReadsTheRecordedSourceAndTellsTheClients)
{
	UIWizard* saved = UIWizard::instance;
	// Clearing the static pointer makes getInstance build a new wizard, so the test does not touch
	// one already in use.
	UIWizard::instance = nullptr;
	std::vector<std::string> log;
	{
		UIWizard* wizard = UIWizard::getInstance ();
		EXPECT_EQ (UIWizard::getInstance (), wizard);
		// The client on the stack ends with the inner block, before the wizard is released below.
		RecordingClient a (log, "a");
		auto* b = new RecordingClient (log, "b");

		// Reloading needs a recorded file source. With no description, or one that came from a
		// text, it returns false and tells nobody.
		EXPECT_FALSE (wizard->reloadDescription ()) << "no description yet";
		wizard->addDescriptionText (kTemplateText);
		EXPECT_FALSE (wizard->reloadDescription ()) << "a text records no source";

		writeFile ("skin.xml", skin ("", tmpl ("Before")));
		ASSERT_TRUE (load (*wizard, "skin.xml"));
		// The file changes between load and reload, so finding "After" proves that it was read
		// again and not taken from memory.
		writeFile ("skin.xml", skin ("", tmpl ("After")));
		ASSERT_TRUE (wizard->reloadDescription ());
		EXPECT_NE (wizard->getDescription ()->findTemplate ("After"), nullptr);
		EXPECT_EQ (wizard->getDescription ()->findTemplate ("Before"), nullptr);
		// One entry per client: neither the added text nor the plain load was announced, only the
		// successful reload, in the order the clients were built.
		EXPECT_EQ (log, std::vector<std::string> ({"changed a", "changed b"}));

		// A deleted client must leave the list, or the notice below would call into freed memory.
		delete b;
		wizard->sendNotice ();
		EXPECT_EQ (log.back (), "notice a");

		// A reload that fails keeps what was loaded; the message does the same.
		log.clear ();
		UIDescription* kept = wizard->getDescription ();
		writeFile ("skin.xml", "<skin>");
		FMessage reload ("ReloadDescription");
		// The return value says that the message was recognised, not that the reload worked: it is
		// 1 even though the file is now broken. An unknown message gives 0.
		EXPECT_EQ (wizard->handleMessage (&reload), 1);
		EXPECT_EQ (wizard->getDescription (), kept);
		EXPECT_TRUE (log.empty ());
		FMessage other ("Other");
		EXPECT_EQ (wizard->handleMessage (&other), 0);

		writeFile ("skin.xml", skin ("", tmpl ("Again")));
		EXPECT_EQ (wizard->handleMessage (&reload), 1);
		EXPECT_NE (wizard->getDescription ()->findTemplate ("Again"), nullptr);
		EXPECT_EQ (log, std::vector<std::string> ({"changed a"}));
	}
	// Drops the last reference; the wizard then clears the static pointer itself, so a later
	// getInstance can build another.
	UIWizard::instance->release ();
	EXPECT_EQ (UIWizard::instance, nullptr);
	UIWizard::instance = saved;
}

TEST_F (SkinFolder, LoadingResetsTheDefaultSchemeAndReloadAppliesSkinColours)
{
	scheme = new UScheme;
	UScheme::setMainScheme (scheme);
	// A colour from an earlier skin, there only to show whether a load resets the scheme.
	scheme->setSkinColor ("stale", UColor (1, 2, 3, 0xFFFF), 0);
	UIWizard wizard;
	// "buttonface" names a standard colour, read back below through index 0, while "accent" is an
	// extra name kept as a skin colour. One skin thus covers both ways of storing a colour.
	const std::string colours =
		"<skin><scheme><color name=\"buttonface\" value=\"#102030\"/><color name=\"accent\" value=\"#405060\"/>"
		"</scheme><templates>" +
		tmpl ("S") + "</templates></skin>";
	writeFile ("skin.xml", colours);
	ASSERT_TRUE (load (wizard, "skin.xml"));
	UColor color;
	EXPECT_FALSE (scheme->findSkinColor ("stale", color)) << "reset before the top file is read";
	EXPECT_FALSE (scheme->findSkinColor ("accent", color)) << "a plain load does not apply the scheme section";

	ASSERT_TRUE (wizard.reloadDescription ());
	ASSERT_TRUE (scheme->findSkinColor ("accent", color));
	// The mask drops the alpha byte, leaving red, green and blue: "#405060" compares as 0x405060.
	EXPECT_EQ (color.getARGB () & 0xFFFFFF, 0x405060u);
	EXPECT_EQ (scheme->getStandardColor (0).getARGB () & 0xFFFFFF, 0x102030u);

	// Without the reset bit the scheme keeps what it had.
	UIDescription::options &= ~UIDescription::kResetScheme;
	ASSERT_TRUE (load (wizard, "skin.xml"));
	EXPECT_TRUE (scheme->findSkinColor ("accent", color));
}

TEST_F (SkinFolder, SkinPackagesLoadFromArchivesAndResources)
{
	makeFolder ("src");
	writeFile ("src/skin.xml", skin ("", tmpl ("Packed")));
	{
		FNPath target = path ("pack.zrf");
		FNPath source (win ("src").c_str (), FPath::kFolder);
		TRefHolder<FResourceArchive> archive (new FResourceArchive (&target), false);
		ASSERT_TRUE (archive->createFromFolder (&source, 0, nullptr, nullptr));
		// The archive must be complete on disk before it is loaded below, so closing it is
		// checked, and the block ends the holder's life first.
		ASSERT_TRUE (archive->close ());
	}
	UIWizard wizard;
	ASSERT_TRUE (load (wizard, "pack.zrf"));
	EXPECT_NE (wizard.getDescription ()->findTemplate ("Packed"), nullptr);

	// The same archive as a module resource.
	static const std::string packed = readFile ("pack.zrf");
	static const std::string plain = skin ("", tmpl ("FromResource"));
	static const std::string extra = skin ("", tmpl ("Extra"));
	ASSERT_TRUE (winposixAddResource (RT_RCDATA, u"WIZARDTEST.ZRF", packed.data (), DWORD (packed.size ())));
	ASSERT_TRUE (winposixAddResource (RT_RCDATA, u"WIZARDTEST.XML", plain.data (), DWORD (plain.size ())));
	ASSERT_TRUE (winposixAddResource (RT_RCDATA, u"WIZARDEXTRA.XML", extra.data (), DWORD (extra.size ())));

	UIWizard fromPackage;
	PlatformResource package (PlatformResource::kRawData, "WIZARDTEST.ZRF");
	ASSERT_TRUE (fromPackage.loadSkinPackage (&package));
	EXPECT_NE (fromPackage.getDescription ()->findTemplate ("Packed"), nullptr);
	PlatformResource none (PlatformResource::kRawData, "NO-SUCH-RESOURCE");
	EXPECT_FALSE (fromPackage.loadSkinPackage (&none));
	// This resource exists but holds plain XML, so the refusal comes from its content and not from
	// a missing name as above.
	PlatformResource notAnArchive (PlatformResource::kRawData, "WIZARDTEST.XML");
	EXPECT_FALSE (fromPackage.loadSkinPackage (&notAnArchive));

	UIWizard fromResource;
	PlatformResource xml (PlatformResource::kRawData, "WIZARDTEST.XML");
	PlatformResource more (PlatformResource::kRawData, "WIZARDEXTRA.XML");
	// The second argument chooses between replacing (false) and merging (true). After the merge
	// both templates are found; loading again with false drops "FromResource".
	ASSERT_TRUE (fromResource.loadDescriptionResource (&xml, false));
	ASSERT_TRUE (fromResource.loadDescriptionResource (&more, true));
	EXPECT_NE (fromResource.getDescription ()->findTemplate ("FromResource"), nullptr);
	EXPECT_NE (fromResource.getDescription ()->findTemplate ("Extra"), nullptr);
	ASSERT_TRUE (fromResource.loadDescriptionResource (&more, false));
	EXPECT_EQ (fromResource.getDescription ()->findTemplate ("FromResource"), nullptr);
	// A missing resource fails in merge mode too, instead of counting as an empty addition.
	EXPECT_FALSE (fromResource.loadDescriptionResource (&none, true));
}

} // namespace uiwizard_test
