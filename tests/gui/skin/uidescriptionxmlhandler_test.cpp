/*
 * Reads descriptions from XML text, compares the element trees that come out, and then tries the
 * description's own lookups, merging, writing and includes. read () parses a text and takes the
 * description only if that worked; ReadResult then releases it at the end of its scope. names ()
 * turns an element's direct children into one string, so a whole level of the tree is compared at
 * once. TestWizard answers conditions from a set and counts the questions. UIWizard::instance and
 * the translation table are shared by the program, so tests that use them depend on the state they
 * set first.
 */
#include "gui/skin/uidescriptionxmlhandler.h"

#include "base/fmemorystream.h"
#include "base/xmlwriter.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uielementkinds.h"
#include "gui/skin/uiviewelement.h"
#include "gui/skin/uiwizard.h"

#include <gtest/gtest.h>

#include "collect/cmarray.h"
#include "gui/draw/ucolor.h"
#include "gui/translationfile.h"
#include "gui/utranslator.h"
#include "storage/fnfilesystem.h"
#include "storage/fpath.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace uidescriptionxmlhandler_test {

using E = UIDescriptionElement;

// Has a template as its root, without a skin around it. The sums in its sizes, such as 180+50, and
// its nested variants are there for the tests that read, merge and write it back.
const char8* const kAlertBox =
	"<template name=\"AlertBox\" attach=\"all\"> <rowcol style=\"vertical|equalsize\" spacing=\"2,2,0,10\"> "
	"<rowcol style=\"horizontal\" spacing=\"0,0,10,0\"> <view name=\"icon\" size=\"0,0,50,50\"/> <rowcol "
	"style=\"vertical\" spacing=\"0,0,0,10\"> <view name=\"message\" size=\"0,0,180,50\"/> </rowcol> </rowcol> "
	"<variant condition=\"hasNotAgainOption\"> <decor style=\"solidrect\" bgcolor=\"schemeGray30\" "
	"size=\"0,0,180+50,20\"> <checkbox name=\"notAgain\" size=\"2,0,180+50,20\"/> </decor> </variant> <align "
	"style=\"hcenter|resizeToChild\"> <rowcol style=\"horizontal\" spacing=\"0,0,5,0\"> <button name=\"button1\" "
	"style=\"default\" attach=\"left\"/> <variant condition=\"hasButton2\"> <button name=\"button2\" "
	"style=\"default\" attach=\"left\"/> </variant> <variant condition=\"hasButton3\"> <button name=\"button3\" "
	"style=\"default\" attach=\"left\"/> </variant> </rowcol> </align> </rowcol> </template>";

// Conditions hold exactly when they are in the set.
class TestWizard: public UIWizard
{
public:
	std::set<std::string> holding;
	// Lets a test prove that a condition was not asked at all, which the resulting tree alone
	// would not show.
	int32 asked = 0;
	bool evaluateCondition (const char8* condition, IController*) override
	{
		asked++;
		// A null condition is looked up as the empty string, since a std::string must not be made
		// from a null pointer.
		return holding.count (condition ? condition : "") != 0;
	}
};

// Owns its description and releases it when it goes out of scope, also after a failed ASSERT. A
// test that gives the description away must set the pointer to null.
struct ReadResult
{
	bool ok = false;
	int32 error = 0;
	UIDescription* description = nullptr;
	~ReadResult ()
	{
		if (description)
			description->release ();
	}
};

// Fills a result passed by reference, because a copied ReadResult would release the same
// description twice.
void read (ReadResult& r, const char8* text, UIWizard* wizard = nullptr)
{
	UIDescriptionXmlHandler handler (text, static_cast<int32> (std::strlen (text)));
	r.ok = handler.parse (wizard);
	r.error = handler.getErrorCode ();
	// After a failed parse nothing is taken, so description stays null and only the error code
	// tells what happened.
	if (r.ok)
		r.description = handler.takeDescription (true);
}

std::string written (UIDescription* description)
{
	FMemoryStream* stream = new FMemoryStream;
	description->write (stream);
	// Copied with its size before the stream is released, as the data belongs to the stream.
	std::string text (static_cast<const char*> (stream->getData ()), static_cast<size_t> (stream->getSize ()));
	stream->release ();
	return text;
}

// Lists direct children as tag or tag:name with commas between, for example "view:icon,rowcol". An
// element without a name gives its tag alone, and a variant shows its condition as its name.
std::string names (E* parent)
{
	std::string out;
	for (int32 i = 0; i < parent->countChildren (); i++)
	{
		if (i)
			out += ",";
		out += parent->getChild (i)->getTagName ();
		if (!parent->getChild (i)->getName ().isEmpty ())
			out += std::string (":") + parent->getChild (i)->getName ().text8 ();
	}
	return out;
}

TEST (UIDescriptionXmlHandler, ReadsTheAlertBoxTemplateIntoItsTree)
{
	// Holds no condition at all, so if variants were decided while reading, the three in the
	// template would lose their content.
	TestWizard wizard;
	ReadResult r;
	read (r, kAlertBox, &wizard);
	ASSERT_TRUE (r.ok);
	ASSERT_TRUE (r.description);
	EXPECT_EQ (wizard.asked, 0);  // variants inside a template are left to the builder

	auto* templ = static_cast<UITemplateElement*> (r.description->findTemplate ("AlertBox"));
	ASSERT_TRUE (templ);
	// "all" sets four bits, 0xF00; the button further down is attached "left" and has just 0x100
	// of them.
	EXPECT_EQ (templ->attachment, 0xF00u);
	EXPECT_EQ (templ->width, 0);
	EXPECT_EQ (templ->windowStyle, 0u);
	ASSERT_EQ (names (templ), "rowcol");

	auto* outer = static_cast<UIRowColumnElement*> (templ->getChild (0));
	// Two style words combine into one value, 0x102 here, while the row inside it with
	// "horizontal" alone has 0x1.
	EXPECT_EQ (outer->style, 0x102u);
	EXPECT_EQ (outer->spacing[0], 2);
	EXPECT_EQ (outer->spacing[3], 10);
	// The text gives no cell size; -1 marks it as not set, as 0 could be a real size.
	EXPECT_EQ (outer->cellSize, -1);
	EXPECT_EQ (names (outer), "rowcol,variant:hasNotAgainOption,align");

	auto* top = static_cast<UIRowColumnElement*> (outer->getChild (0));
	EXPECT_EQ (top->style, 0x1u);
	EXPECT_EQ (top->spacing[2], 10);
	EXPECT_EQ (names (top), "view:icon,rowcol");
	auto* icon = static_cast<UIViewElement*> (top->getChild (0));
	EXPECT_EQ (icon->width, 50);
	EXPECT_EQ (icon->height, 50);
	EXPECT_EQ (names (top->getChild (1)), "view:message");

	E* variant = outer->getChild (1);
	// The variant stays in the tree as an element of its own, with the conditional content below
	// it.
	EXPECT_EQ (variant->getCode (), 38);
	ASSERT_EQ (names (variant), "decor");
	auto* decor = static_cast<UIDecorElement*> (variant->getChild (0));
	EXPECT_EQ (decor->style, -1);
	EXPECT_STREQ (decor->backgroundColor.text8 (), "schemeGray30");
	EXPECT_EQ (decor->width, 230);  // the size expression resolved
	EXPECT_EQ (decor->height, 20);
	ASSERT_EQ (names (decor), "checkbox:notAgain");
	auto* check = static_cast<UICheckBoxElement*> (decor->getChild (0));
	// The size "2,0,180+50,20" is left, top, width, height. The third number is the width itself,
	// 180 + 50 = 230, and not a right edge, which would give 228.
	EXPECT_EQ (check->left, 2);
	EXPECT_EQ (check->width, 230);
	EXPECT_EQ (check->style, 0u);
	EXPECT_TRUE (check->titleValue.isEmpty ());

	auto* align = static_cast<UIAlignElement*> (outer->getChild (2));
	EXPECT_EQ (align->style, 0x801u);
	ASSERT_EQ (names (align), "rowcol");
	E* buttons = align->getChild (0);
	// The second and third button sit inside their variants, so only the first one is a direct
	// child here.
	EXPECT_EQ (names (buttons), "button:button1,variant:hasButton2,variant:hasButton3");
	auto* button1 = static_cast<UIButtonElement*> (buttons->getChild (0));
	EXPECT_EQ (button1->isDefaultButton, 1);
	EXPECT_EQ (button1->attachment, 0x100u);
	EXPECT_EQ (names (buttons->getChild (2)), "button:button3");
}

TEST (UIDescriptionXmlHandler, PlacesOrRefusesElementsByTheirNesting)
{
	// Each case is one small document and whether the read accepts it. Refusing a known element in
	// a wrong place is an error, while an unknown one is skipped.
	struct Case
	{
		const char8* text;
		bool ok;
	};
	// The last two cases look wrong but pass: what stands inside a skipped element is skipped with
	// it, so the misplaced view and the nested resources are never judged.
	const Case cases[] = {
		{"<template name=\"T\"/>", true},
		{"<skin><skin><templates><template name=\"T\"/></templates></skin></skin>", true},
		{"<skin><resources><resources/></resources></skin>", false},
		{"<skin><view name=\"v\"/></skin>", false},
		{"<view name=\"v\"/>", false},
		{"<skin><resources><template name=\"T\"/></resources></skin>", false},
		{"<template name=\"T\"><header/></template>", false},
		{"<skin><comment comment=\"x\"/></skin>", false},
		{"<skin><fontres><view/><resources><resources/></resources></fontres></skin>", true},
		{"<skin><nosuchthing><view/></nosuchthing></skin>", true},
	};
	for (const Case& c : cases)
	{
		ReadResult r;
		read (r, c.text);
		EXPECT_EQ (r.ok, c.ok) << c.text;
		// An accepted text must leave the error at 0, and every refusal in the table gives the
		// same code.
		EXPECT_EQ (r.error, c.ok ? 0 : 5) << c.text;
	}
}

TEST (UIDescriptionXmlHandler, FailedReadTakesNothing)
{
	// The template comes before the misplaced view, so the parse fails after it has already built
	// something.
	const char8* text = "<skin><templates><template name=\"A\"/></templates><view/></skin>";
	UIDescriptionXmlHandler handler (text, static_cast<int32> (std::strlen (text)));
	EXPECT_FALSE (handler.parse (nullptr));
	EXPECT_EQ (handler.getErrorCode (), 5);

	ReadResult broken;
	// The text ends with its tags still open, which fails in another way than a misplaced element.
	// Only a non-zero code is expected.
	read (broken, "<skin><template name=\"A\">");
	EXPECT_FALSE (broken.ok);
	EXPECT_NE (broken.error, 0);
}

TEST (UIDescriptionXmlHandler, NestingDeeperThanTheLimitFailsTheRead)
{
	// Three levels of skin, templates and template, then views.
	auto nested = [] (int views) {
		// Every view nests in the one before, so the depth is 3 + views.
		std::string text = "<skin><templates><template name=\"T\">";
		for (int i = 0; i < views; i++)
			text += "<view>";
		for (int i = 0; i < views; i++)
			text += "</view>";
		return text + "</template></templates></skin>";
	};
	ReadResult atLimit;
	// 3 + (kMaxDepth - 3) is exactly the limit, which must still be read. The temporary string
	// lives until read () returns, so passing its c_str () is fine.
	read (atLimit, nested (UIDescriptionXmlHandler::kMaxDepth - 3).c_str ());
	EXPECT_TRUE (atLimit.ok);
	ASSERT_NE (atLimit.description, nullptr);
	EXPECT_NE (atLimit.description->findTemplate ("T"), nullptr);

	// One level more than allowed, and then a depth so great that the read has to stop at the
	// limit instead of following the text down.
	for (int views : {UIDescriptionXmlHandler::kMaxDepth - 2, 200000})
	{
		ReadResult deep;
		read (deep, nested (views).c_str ());
		EXPECT_FALSE (deep.ok) << views;
		EXPECT_EQ (deep.error, UIDescriptionXmlHandler::kUnexpectedTag) << views;
	}
}

TEST (UIDescriptionXmlHandler, SkippedElementsTakeTheirChildrenWithThem)
{
	ReadResult r;
	// Puts elements that would be valid by themselves inside skipped ones: "inner" could stand in
	// the resources and "hidden" in the template. Both must vanish with their parent.
	read (r,
	      "<skin><resources><fontres name=\"f\"><bitmapcollection name=\"inner\"/></fontres>"
	      "<bitmapcollection name=\"c\"><property name=\"p\" value=\"1\"/></bitmapcollection>"
	      "<property name=\"lost\"/></resources>"
	      "<templates><template name=\"T\"><unknownview><view name=\"hidden\"/></unknownview>"
	      "<view name=\"seen\"/></template></templates></skin>");
	ASSERT_TRUE (r.ok);
	E* resources = r.description->getResourcesSection ();
	// "lost" is a property outside a collection. It is dropped without failing the read, and the
	// skipped fontres leaves no empty element behind.
	EXPECT_EQ (names (resources), "bitmapcollection:c");
	EXPECT_EQ (names (resources->getChild (0)), "property:p");
	EXPECT_EQ (names (r.description->findTemplate ("T")), "view:seen");
}

TEST (UIDescriptionXmlHandler, DocumentVariantsFollowTheirCondition)
{
	// The "no" variant also holds a view, which would be refused directly under skin. The read
	// still succeeds, so the content of a variant that does not hold is not checked.
	const char8* text =
		"<skin><variant condition=\"yes\"><template name=\"A\"/></variant>"
		"<variant condition=\"no\"><template name=\"B\"/><view/></variant>"
		"<templates><template name=\"C\"><variant condition=\"no\"><view name=\"kept\"/></variant></template>"
		"</templates></skin>";
	TestWizard wizard;
	wizard.holding.insert ("yes");
	ReadResult r;
	read (r, text, &wizard);
	ASSERT_TRUE (r.ok);
	// Only the two variants outside a template are asked, one for "yes" and one for "no". A count
	// of 3 would mean that the one in template C was decided too early.
	EXPECT_EQ (wizard.asked, 2);
	EXPECT_TRUE (r.description->findTemplate ("A"));
	EXPECT_FALSE (r.description->findTemplate ("B"));
	// A was written outside the templates section but ends up in it, and its variant leaves no
	// trace.
	EXPECT_EQ (names (r.description->getTemplatesSection ()), "template:A,template:C");
	// Inside a template the variant stays for the builder.
	EXPECT_EQ (names (r.description->findTemplate ("C")), "variant:no");

	// Without a context every variant's content is read.
	ReadResult all;
	read (all, "<skin><variant condition=\"no\"><template name=\"B\"/></variant></skin>");
	ASSERT_TRUE (all.ok);
	EXPECT_TRUE (all.description->findTemplate ("B"));
}

TEST (UIDescriptionXmlHandler, ResourcesNestWhereTheirKindSays)
{
	ReadResult r;
	// Mixes elements that are in place with ones that are not: the bitmap "invalid" has no path,
	// the cursor stands in a bitmap collection, and the customitem "lost" is outside any
	// customsettings.
	read (r,
	      "<skin><resources><bitmapcollection name=\"c\"><bitmap name=\"b\" path=\"b.png\"/>"
	      "<bitmap name=\"invalid\"/><cursor name=\"k\" path=\"k.cur\"/></bitmapcollection>"
	      "<customsettings name=\"s\"><customitem name=\"i\"/></customsettings><customitem name=\"lost\"/>"
	      "</resources><scheme><color name=\"frame\" value=\"#102030\"/></scheme></skin>");
	ASSERT_TRUE (r.ok);
	E* resources = r.description->getResourcesSection ();
	// The cursor is moved up beside the collection it was written in, while "lost" is dropped.
	// None of this fails the read.
	EXPECT_EQ (names (resources), "bitmapcollection:c,cursor:k,customsettings:s");
	EXPECT_EQ (names (resources->getChild (0)), "bitmap:b");
	EXPECT_EQ (names (resources->getChild (2)), "customitem:i");
	UColor color;
	EXPECT_TRUE (r.description->getColor ("frame", color));
}

TEST (UIDescriptionXmlHandler, CommentsBecomeElementsWhenAsked)
{
	const char8* text = "<skin><!--top--><templates><template name=\"T\"><!--inner--></template></templates></skin>";
	UIDescriptionXmlHandler handler (text, static_cast<int32> (std::strlen (text)));
	// Has to be set before parse (), as comments are turned into elements while the text is read.
	handler.setKeepComments (true);
	ASSERT_TRUE (handler.parse (nullptr));
	UIDescription* d = handler.takeDescription (false);
	E* templ = d->findTemplate ("T");
	ASSERT_EQ (templ->countChildren (), 1);
	// A comment is an element of kind 1 that carries its text as its name, so names () shows it as
	// "comment:top".
	EXPECT_EQ (templ->getChild (0)->getCode (), 1);
	EXPECT_STREQ (templ->getChild (0)->getName ().text8 (), "inner");
	EXPECT_EQ (names (d->getRoot ()), "comment:top,templates");
	// Released by hand, since this description did not come through a ReadResult.
	d->release ();

	ReadResult plain;
	read (plain, text);
	ASSERT_TRUE (plain.ok);
	// The same text by default: both comments are ignored and the template is left without
	// children.
	EXPECT_EQ (plain.description->findTemplate ("T")->countChildren (), 0);
}

TEST (UIDescriptionXmlHandler, KeepsScriptTextWithoutIndentation)
{
	ReadResult r;
	// Covers spaces, a tab and an escaped character. Leading white space goes from each line, the
	// line breaks stay, and &lt; arrives as a plain less-than sign.
	read (r, "<skin><scripts><script name=\"onLoad\">\n    a = 1;\n\tb &lt; 2;\n</script></scripts></skin>");
	ASSERT_TRUE (r.ok);
	E* script = r.description->findScript ("onLoad");
	ASSERT_TRUE (script);
	EXPECT_STREQ (script->getText (), "\na = 1;\nb < 2;\n");
}

TEST (UIDescription, FindTemplateAnswersOnlyAFirstTemplate)
{
	UIDescription* description = new UIDescription;
	E* section = description->getTemplatesSection ();
	// Built by kind number, 45 for a view and 46 for a template, because reading would refuse a
	// view in this section. The elements are not released here; they go with the description.
	E* view = E::createElement (45);
	view->setName ("X");
	UIDescription::addToSection (section, view);
	E* templ = E::createElement (46);
	templ->setName ("X");
	UIDescription::addToSection (section, templ);
	E* other = E::createElement (46);
	other->setName ("Y");
	UIDescription::addToSection (section, other);

	// The first child called "X" is the view. The search stops there and gives null, although a
	// template of that name follows.
	EXPECT_EQ (description->findTemplate ("X"), nullptr);
	EXPECT_EQ (description->findTemplate ("Y"), other);
	EXPECT_EQ (description->findTemplate ("Z"), nullptr);
	// Names are matched with their case, so "y" does not find "Y".
	EXPECT_EQ (description->findTemplate ("y"), nullptr);
	EXPECT_EQ (section->getDescription (), description);
	description->release ();
}

TEST (UIDescription, MergeKeepsTheFirstTemplateAndDropsScripts)
{
	ReadResult first;
	read (first, kAlertBox);
	ASSERT_TRUE (first.ok);
	// Kept for comparing addresses, as the second description has a template of the same name.
	E* original = first.description->findTemplate ("AlertBox");

	ReadResult second;
	read (second,
	      "<skin><header><info name=\"i\"/></header><scripts><script name=\"s\"/></scripts>"
	      "<definitions><define name=\"d\"/></definitions>"
	      "<templates><template name=\"AlertBox\"/><template name=\"Alpha\"/></templates></skin>");
	ASSERT_TRUE (second.ok);
	first.description->merge (second.description);
	// The merge has taken the second description over. Without this line its ReadResult would
	// release it once more.
	second.description = nullptr;

	UIDescription* d = first.description;
	EXPECT_EQ (d->findTemplate ("AlertBox"), original);
	// The second AlertBox is still added to the section. The first one wins only because
	// findTemplate () stops at the first match.
	EXPECT_EQ (names (d->getTemplatesSection ()), "template:AlertBox,template:AlertBox,template:Alpha");
	EXPECT_TRUE (d->findTemplate ("Alpha"));
	// Merged elements must answer with their new description, as the one they came from is gone.
	EXPECT_EQ (d->findTemplate ("Alpha")->getDescription (), d);
	EXPECT_TRUE (d->findInfo ("i"));
	EXPECT_TRUE (d->getDefine ("d"));
	EXPECT_FALSE (d->findScript ("s"));
}

TEST (UIDescription, WritesTemplatesAtTopLevelAndReadsBackEqual)
{
	ReadResult source;
	std::string text = std::string ("<skin><definitions><define name=\"d\"/></definitions><templates>") + kAlertBox
	                   + "<template name=\"Second\"/></templates></skin>";
	read (source, text.c_str ());
	ASSERT_TRUE (source.ok);
	std::string out = written (source.description);
	// Neither the root nor the templates section is written as a tag, so the templates stand at
	// the top level. The search for "<templates" does not match "<template ", which is expected in
	// the text.
	EXPECT_EQ (out.find ("<skin"), std::string::npos);
	EXPECT_EQ (out.find ("<templates"), std::string::npos);
	EXPECT_NE (out.find ("<definitions"), std::string::npos);
	EXPECT_LT (out.find ("\"AlertBox\""), out.find ("\"Second\""));

	// The written text has several top-level elements, so it needs a root again before it can be
	// read as XML.
	std::string wrapped = "<skin>" + out + "</skin>";
	ReadResult back;
	read (back, wrapped.c_str ());
	ASSERT_TRUE (back.ok) << out;
	// Compares the second writing with the first, not with the source, whose layout is not kept.
	// Equal texts show that nothing was lost on the way.
	EXPECT_EQ (written (back.description), out);
	// The path runs from the template to the outer rowcol, its second child the variant, and the
	// decor inside. The width is still 230 after the round trip.
	auto* decor = back.description->findTemplate ("AlertBox")->getChild (0)->getChild (1)->getChild (0);
	EXPECT_EQ (static_cast<UIDecorElement*> (decor)->width, 230);
	EXPECT_TRUE (back.description->findTemplate ("Second"));
}

TEST (UIDescription, HeaderInfosAndIncludes)
{
	ReadResult r;
	read (r,
	      "<skin><header><info name=\"version\" value=\"3\"/><bitmap name=\"preview\" path=\"p/q.png\"/>"
	      "<include file=\"a.xml\"/><include file=\"b.xml\" condition=\"no\"/><include file=\"\"/>"
	      "<translations file=\"de.xml\" condition=\"no\"/></header></skin>");
	ASSERT_TRUE (r.ok);
	UIDescription* d = r.description;
	String value;
	EXPECT_TRUE (d->getInfo ("version", value));
	EXPECT_STREQ (value.text8 (), "3");
	EXPECT_TRUE (d->getInfo ("preview", value));
	// A header bitmap answers like an info, with its path as the value. Slashes have become
	// backslashes.
	EXPECT_STREQ (value.text8 (), "p\\q.png");
	EXPECT_FALSE (d->getInfo ("none", value));
	// The last argument decides whether a missing info may be added. With false nothing is added
	// and the call reports failure.
	EXPECT_FALSE (d->setInfo ("author", "x", false));
	EXPECT_TRUE (d->setInfo ("author", "x", true));
	EXPECT_TRUE (d->getInfo ("author", value));
	EXPECT_STREQ (value.text8 (), "x");

	// An earlier test may have made the process-wide builder: it is put
	// aside, and back at the end.
	UIWizard* previous = UIWizard::instance;
	// From here to the end only EXPECT is used, since a failed ASSERT would leave the test before
	// the previous builder is put back.
	UIWizard::instance = nullptr;
	CmArray paths;
	// Set before anything is collected, as the test does not free the collected entries itself.
	paths.ownership = 1;
	// Of three includes, a.xml and b.xml count; the one with an empty file name is left out.
	EXPECT_EQ (d->collectIncludes (paths), 2);  // no builder: every condition counts
	TestWizard wizard;
	UIWizard::instance = &wizard;
	CmArray filtered;
	filtered.ownership = 1;
	// The wizard holds no condition, so "no" fails and b.xml drops out. a.xml has no condition and
	// stays.
	EXPECT_EQ (d->collectIncludes (filtered), 1);
	// Cleared before the next step, which counts a translation whose condition is "no" and so
	// needs the builder gone. It also keeps a local object from staying registered.
	UIWizard::instance = nullptr;
	CmArray translations;
	translations.ownership = 1;
	EXPECT_EQ (d->collectTranslations (translations), 1);

	UIDescription* empty = new UIDescription;
	EXPECT_FALSE (empty->getInfo ("version", value));
	// paths still has its two entries from before, so the result is the number added by this call
	// and not the size of the array.
	EXPECT_EQ (empty->collectIncludes (paths), 0);
	empty->release ();
	UIWizard::instance = previous;
}

TEST (UIDescription, SetColorMakesOneElement)
{
	UIDescription* d = new UIDescription;
	UColor color;
	EXPECT_FALSE (d->getColor ("frame", color));
	// The first call has to make the element and the second must find it by name and change it;
	// otherwise the section would have two children.
	d->setColor ("frame", UColor (1, 2, 3, 0xFFFF));
	d->setColor ("frame", UColor (4, 5, 6, 0xFFFF));
	EXPECT_EQ (d->getSchemeSection ()->countChildren (), 1);
	EXPECT_TRUE (d->getColor ("frame", color));
	EXPECT_EQ (color, UColor (4, 5, 6, 0xFFFF));
	d->release ();
}

TEST (UIDescriptionXmlHandler, HeaderTranslationFilesLoadThroughTheFileSystem)
{
	FTranslationTable* table = FTranslationTable::instance ();
	ASSERT_TRUE (table);
	// The table belongs to the whole program. Setting the language without a file gives a known
	// start, in which the greeting below has no translation.
	table->setLanguageAndLoadFile ("de", nullptr);
	std::filesystem::path folder = std::filesystem::temp_directory_path () / "desc-translations-test";
	std::filesystem::create_directories (folder);
	std::string file = translationtest::makeFile ({{"de", "Deutsch"}}, {{"Skin Greeting", {{"de", "Hallo Skin"}}}}, true);
	std::ofstream (folder / "tl.xml", std::ios::binary) << file;

	// A Windows temporary folder has its drive; on the stand-in drive Z: shows
	// the host's root. The reader turns "/" into "\\".
	std::string path = (folder / "tl.xml").generic_string ();
	if (!folder.has_root_name ())
		path = "Z:" + path;
	std::string text = "<skin><header><translations file=\"" + path + "\"/></header></skin>";
	// A text without a translation is returned as it is. This confirms the start state, without
	// which the last check would prove nothing.
	EXPECT_STREQ (String (FTranslationTable::lookup (u"Skin Greeting")).text8 (), "Skin Greeting");

	// Without a file system nothing is read.
	ReadResult plain;
	// read () gives the handler no file system, so the same text with the same path must leave the
	// table unchanged.
	read (plain, text.c_str ());
	ASSERT_TRUE (plain.ok);
	EXPECT_STREQ (String (FTranslationTable::lookup (u"Skin Greeting")).text8 (), "Skin Greeting");

	FMemoryStream* stream = new FMemoryStream (text.data (), static_cast<int32> (text.size ()));
	{
		// The inner scope ends the handler before the stream it reads from is released. Here the
		// handler gets a file system, so parsing the header loads the file.
		UIDescriptionXmlHandler handler (stream, nativeFileSystem);
		EXPECT_TRUE (handler.parse (nullptr));
	}
	stream->release ();
	// Looked up in the shared table and not in the description, which was never taken from the
	// handler: the translations outlast it.
	String translated (FTranslationTable::lookup (u"Skin Greeting"));
	translated.makeNarrow ();
	EXPECT_STREQ (translated.text8 (), "Hallo Skin");
	std::filesystem::remove_all (folder);
}

} // namespace uidescriptionxmlhandler_test
