/*
 * Drives the path selector view, the single-path controller and the path list controller by
 * setting their values, as a user's input would, and checks the text, paths, frames and dialog
 * requests that follow. Existence checks run against real files in a temporary folder, while file
 * dialogs are answered from a script queued before the click that opens them. Text typed into a
 * selector is followed by a flush of the deferred changes before anything is checked. The
 * controllers are asked straight after a value is set, without a flush.
 */
#include "gui/views/upathselectorview.h"

#include "base/fupdatehandler.h"
#include "collect/cmarray.h"
#include "collect/cmstring.h"
#include "gui/app/ucontrol.h"
#include "gui/app/ulistvalue.h"
#include "gui/app/utextvalue.h"
#include "gui/app/uvalue.h"
#include "gui/controls/ulabel.h"
#include "gui/controls/utextedit.h"
#include "gui/dialogs/ufileselector.h"
#include "gui/draw/uscheme.h"
#include "storage/fnpath.h"
#include "storage/tempfolder.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <winposix/testing.h>

#include <filesystem>
#include <string>

namespace pathselector_test {

namespace wt = winposix::testing;

// Returns a std::u16string so that EXPECT_EQ compares characters instead of pointers, and so that
// the result outlives the local String.
std::u16string textOf (UValue* value)
{
	String text;
	value->toString (text);
	return text.text16 ();
}

std::u16string textOf (FPath* path)
{
	String text;
	path->getFullPath (text);
	return text.text16 ();
}

// Searches the direct children only, in their order, and returns the first one of the class or of
// a class derived from it. The cast relies on the isKindOf test just before it. Without a match
// the result is null, which is why most callers assert on it first.
template <class View>
View* findSubview (UView* parent)
{
	for (UView* view : parent->getSubviews ())
		if (view->isKindOf (View::classID (), true))
			return static_cast<View*> (view);
	return nullptr;
}

// Files in a folder of the test's own, the default scheme metrics (margin 8,
// button height 22, button width 80, field height 20) and deferred changes.
class PathSelectorTest: public TempFolder
{
protected:
	// The base class comes first because it provides the folder the tests write to. The scheme has
	// to be the main one before a test creates a selector, whose layout takes its margin and sizes
	// from it. Clearing the dialogs lets each test count its requests from zero.
	void SetUp () override
	{
		TempFolder::SetUp ();
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		scheme = new UScheme;
		UScheme::setMainScheme (scheme);
		wt::clearFileDialogs ();
		margin = scheme->getMetric (UScheme::getMetricIndex ("margin"));
		fieldHeight = scheme->getMetric (UScheme::getMetricIndex ("datafieldheight"));
	}
	// Pending changes are flushed first, while the scheme is still installed, so that none is
	// carried into the next test. The main scheme is then unset before the fixture gives up its
	// reference to it.
	void TearDown () override
	{
		flush ();
		wt::clearFileDialogs ();
		UScheme::setMainScheme (nullptr);
		scheme->release ();
		TempFolder::TearDown ();
	}
	static void flush () { UpdateHandler::instance ()->flushDeferredChanges (nullptr); }

	// The user types the text into the field.
	static void type (UPathSelectorView* selector, const std::u16string& text)
	{
		// Setting the text alone leaves the change pending; the flush makes the selector react
		// before the caller's next check.
		selector->getTextValue ()->setText (text.c_str ());
		flush ();
	}

	UScheme* scheme = nullptr;
	// Read from the scheme in SetUp, so the expectations built on them follow the scheme. The
	// literal edges in the tests, such as 160 or a top of 1, hold only for the default metrics.
	int32 margin = 0;
	int32 fieldHeight = 0;
};

// A refused text must be undone in both places, the field and the path. Style 0x14 differs from
// the 0x10 of the next test by the bit 0x4, and with it a text is taken only if it names an
// existing file.
TEST_F (PathSelectorTest, ExistingFileKindKeepsThePreviousTextForAMissingFile)
{
	writeFile ("a.wav", "a");
	writeFile ("b.wav", "b");
	// The folder has to exist on disk; otherwise its refusal below would only repeat the missing
	// file case.
	std::filesystem::create_directory (host ("folder"));
	auto* start = new FNPath (win ("a.wav").c_str (), FPath::kFile);
	auto* selector = new UPathSelectorView (URect (0, 0, 300, 30), 0x14, start, nullptr, u"Browse...", nullptr);
	// Gives up the test's own reference; from here on the start path is read through the selector.
	start->release ();
	UValue* field = selector->getTextValue ();
	EXPECT_EQ (textOf (field), win ("a.wav"));

	type (selector, win ("missing.wav"));
	EXPECT_EQ (textOf (field), win ("a.wav"));
	EXPECT_EQ (textOf (selector->getPath ()), win ("a.wav"));

	type (selector, win ("folder"));
	EXPECT_EQ (textOf (selector->getPath ()), win ("a.wav")) << "a folder is no file";

	// After two refusals a valid file is still accepted, so a refusal leaves nothing behind that
	// blocks the next entry.
	type (selector, win ("b.wav"));
	EXPECT_EQ (textOf (field), win ("b.wav"));
	EXPECT_EQ (textOf (selector->getPath ()), win ("b.wav"));
	selector->release ();
}

TEST_F (PathSelectorTest, WithoutMustExistAnyTextIsTaken)
{
	// Nothing is written to disk in this test, so the text cannot pass through an existence check.
	// That hasPath() is true afterwards shows that it reports a path being set, not a file being
	// there.
	auto* selector = new UPathSelectorView (URect (0, 0, 300, 30), 0x10, nullptr, nullptr, nullptr, nullptr);
	type (selector, win ("not/there.wav"));
	EXPECT_EQ (textOf (selector->getPath ()), win ("not/there.wav"));
	EXPECT_TRUE (selector->hasPath ());
	selector->release ();
}

TEST_F (PathSelectorTest, FieldReachesTheRightEdgeWithoutButton)
{
	// Neither a label nor a button text is given, so the field is the sole subview. It takes the
	// scheme's field height of 20 and not the view's 30, and being attached on both sides it
	// follows later changes of the width.
	auto* selector = new UPathSelectorView (URect (0, 0, 300, 30), 0, nullptr, nullptr, nullptr, nullptr);
	EXPECT_EQ (selector->getBrowseButton (), nullptr);
	ASSERT_EQ (selector->countSubviews (), 1);
	auto* field = findSubview<UTextEdit> (selector);
	ASSERT_NE (field, nullptr);
	EXPECT_EQ (field->getFrame ().rect, Rect (0, 0, 300, fieldHeight));
	EXPECT_EQ (field->getAttachment (), uint32 (UView::kAttachLeft | UView::kAttachRight));
	selector->release ();

	// A narrow view is laid out two button widths wide.
	selector = new UPathSelectorView (URect (0, 0, 50, 30), 0, nullptr, nullptr, nullptr, nullptr);
	// Two button widths of 80 make 160, well past the view's own right edge at 50.
	EXPECT_EQ (findSubview<UTextEdit> (selector)->getFrame ().rect.right, 160);
	selector->release ();
}

TEST_F (PathSelectorTest, ButtonStandsAtTheRightEdgeAndTheFieldBeforeIt)
{
	// The button is placed first, against the right edge at 300, and the field gets what remains
	// to its left less one margin. Their heights differ by 22 - 20 = 2, so the field is moved down
	// by half of that, 1.
	auto* selector = new UPathSelectorView (URect (0, 0, 300, 30), 0, nullptr, nullptr, u"Browse...", nullptr);
	UControl* button = selector->getBrowseButton ();
	ASSERT_NE (button, nullptr);
	auto* field = findSubview<UTextEdit> (selector);
	ASSERT_NE (field, nullptr);
	EXPECT_EQ (selector->indexOf (field), 0) << "without label the field comes first";
	EXPECT_EQ (button->getFrame ().rect.right, 300);
	EXPECT_EQ (button->getFrame ().rect.top, 0);
	EXPECT_EQ (field->getFrame ().rect.right, button->getFrame ().rect.left - margin);
	EXPECT_EQ (field->getFrame ().rect.top, 1) << "centred on the 22 pixels of the button";
	EXPECT_EQ (button->getAttachment (), uint32 (UView::kAttachRight));
	// The owner is whom the value reports a click to, and the tag is how that click can be told
	// from other values. The cast turns the selector into the base pointer type that getOwner() is
	// compared as.
	EXPECT_EQ (button->getValue ()->getOwner (), static_cast<FUnknown*> (selector));
	EXPECT_EQ (button->getValue ()->getTag (), UPathSelectorView::kBrowseTag);

	// Disabling the selector must reach the button's value too, not just the selector's own state.
	selector->setEnabled (false);
	EXPECT_FALSE (selector->isEnabled ());
	EXPECT_FALSE (button->getValue ()->isEnabled ());
	selector->release ();
}

TEST_F (PathSelectorTest, EmptyValueGivesAnEmptyPathOfTheKind)
{
	// Pairs a style with the path type it must lead to. Style 0 gives a folder just as 0x20 does,
	// so folder is the kind used when none is asked for.
	struct Case
	{
		int32 style;
		uint16 type;
	};
	for (const Case& c : {Case {0x10, FPath::kFile}, Case {0x20, FPath::kFolder}, Case {0, FPath::kFolder}})
	{
		SCOPED_TRACE (c.style);
		auto* value = new UStringValue;
		// A file path in each case, so that in the two folder cases the resulting type can only
		// come from the style.
		auto* given = new FNPath (win ("ignored.wav").c_str (), FPath::kFile);
		auto* selector = new UPathSelectorView (URect (0, 0, 300, 30), c.style, given, nullptr, nullptr, value);
		// The selector works on the very value it was given, so a caller that keeps the pointer
		// sees later changes.
		EXPECT_EQ (selector->getTextValue (), value);
		EXPECT_EQ (selector->getPath ()->getType (), c.type);
		EXPECT_FALSE (selector->hasPath ()) << "the path argument is not used with a value";
		EXPECT_EQ (textOf (value), u"");
		selector->release ();
		given->release ();
		value->release ();
	}
}

TEST_F (PathSelectorTest, LabelAboveTheFieldHalfAMarginHigher)
{
	// With style 0x1 both start at the left edge, and half the margin of 8 leaves 4 pixels between
	// the label's bottom and the field's top. The label comes directly before its field in the
	// subview order.
	auto* selector = new UPathSelectorView (URect (0, 0, 300, 60), 0x1, nullptr, u"Folder", nullptr, nullptr);
	auto* label = findSubview<ULabel> (selector);
	auto* field = findSubview<UTextEdit> (selector);
	ASSERT_NE (label, nullptr);
	ASSERT_NE (field, nullptr);
	EXPECT_EQ (selector->indexOf (field), selector->indexOf (label) + 1);
	EXPECT_EQ (label->getFrame ().rect.left, 0);
	EXPECT_EQ (field->getFrame ().rect.left, 0);
	EXPECT_EQ (field->getFrame ().rect.top, label->getFrame ().rect.bottom + margin / 2);
	selector->release ();

	// Beside it without the style: a margin to its right, at the top.
	selector = new UPathSelectorView (URect (0, 0, 300, 60), 0, nullptr, u"Folder", nullptr, nullptr);
	// Both pointers have to be looked up again, since the earlier ones belonged to the selector
	// just released.
	label = findSubview<ULabel> (selector);
	field = findSubview<UTextEdit> (selector);
	EXPECT_EQ (field->getFrame ().rect.left, label->getFrame ().rect.right + margin);
	EXPECT_EQ (field->getFrame ().rect.top, 0);
	selector->release ();
}

TEST_F (PathSelectorTest, BrowseAsksByKindAndTakesTheChoiceUntested)
{
	// The open dialog and the folder browser themselves answer only what
	// exists; the save dialog does not.
	std::filesystem::create_directory (host ("folder"));
	writeFile ("a.wav", "a");
	// Couples a style with the dialog it must open: an existing file is asked for with the open
	// dialog, a file that need not exist with the save dialog, a folder with the folder browser.
	struct Case
	{
		int32 style;
		wt::FileDialogKind kind;
		const char* chosen;
	};
	for (const Case& c : {Case {0x14, wt::FileDialogKind::Open, "a.wav"},
	                      Case {0x10, wt::FileDialogKind::Save, "new.wav"},
	                      Case {0x20, wt::FileDialogKind::Folder, "folder"}})
	{
		SCOPED_TRACE (c.style);
		// Clears the request of the previous case, otherwise the count of 1 below would hold for
		// the first case only.
		wt::clearFileDialogs ();
		auto* selector = new UPathSelectorView (URect (0, 0, 300, 30), c.style, nullptr, nullptr, u"Browse...", nullptr);
		// The answer must be queued before the click, because the dialog is opened and answered
		// within setIntAndEdit(). That is also why no flush is needed before the checks.
		wt::scriptFileDialog ({true, {win (c.chosen)}, 0});
		selector->getBrowseButton ()->getValue ()->setIntAndEdit (1);
		ASSERT_EQ (wt::fileDialogRequests ().size (), 1u);
		EXPECT_EQ (wt::fileDialogRequests ()[0].kind, c.kind);
		EXPECT_EQ (textOf (selector->getTextValue ()), win (c.chosen)) << "the selector itself tests nothing";
		selector->release ();
	}
}

// A copy shares the original's browse button, whose value reports to the
// original: released first, the original must still be there for it.
TEST_F (PathSelectorTest, ACopyKeepsTheOriginalItsBrowseButtonReportsTo)
{
	writeFile ("a.wav", "a");
	auto* original = new UPathSelectorView (URect (0, 0, 300, 30), 0x14, nullptr, nullptr, u"Browse...", nullptr);
	auto* copy = static_cast<UPathSelectorView*> (original->clone ());
	ASSERT_NE (copy, nullptr);
	// One reference is the test's, the other the copy's. The release below therefore brings the
	// count to 1 and leaves the original alive.
	EXPECT_EQ (original->getRefCount (), 2u) << "held by its copy";
	original->release ();
	wt::scriptFileDialog ({true, {win ("a.wav")}, 0});
	// The click goes from the shared button to the original, which writes the chosen path into the
	// text value that the copy shows as well.
	copy->getBrowseButton ()->getValue ()->setIntAndEdit (1);
	EXPECT_EQ (wt::fileDialogRequests ().size (), 1u);
	EXPECT_EQ (textOf (copy->getTextValue ()), win ("a.wav")) << "the shared text";
	copy->release ();
}

// Unlike the selector tests this one never flushes: the controller accepts or undoes the text
// within setText().
TEST_F (PathSelectorTest, PathControllerRestoresTheTextOfAMissingPath)
{
	writeFile ("take.txt", "t");
	auto* controller = new UPathController (false);
	controller->setMustExist (1);
	UValue* pathString = controller->getValue ("pathString");
	ASSERT_NE (pathString, nullptr);
	pathString->setText (win ("missing.txt").c_str ());
	// No path had been accepted yet, so the text restored is the empty one.
	EXPECT_EQ (textOf (pathString), u"");
	pathString->setText (win ("take.txt").c_str ());
	EXPECT_EQ (textOf (controller->getPath ()), win ("take.txt"));

	auto* folder = new FNPath (win ().c_str (), FPath::kFolder);
	// The controller has just taken a file; handing it a folder path switches its kind and
	// rewrites the text value to match.
	controller->setPath (folder);
	EXPECT_TRUE (controller->isFolder ());
	EXPECT_EQ (textOf (pathString), win ());
	folder->release ();
	controller->release ();
}

//------------------------------------------------------------------------------
// Path lists

class PathListTest: public PathSelectorTest
{
protected:
	// The list's ownership mode is set before anything is added, since addToList() relies on the
	// list to keep its objects alive.
	void SetUp () override
	{
		PathSelectorTest::SetUp ();
		list = new CmArray (10, 10);
		list->ownership = 2;
	}
	void TearDown () override
	{
		list->release ();
		PathSelectorTest::TearDown ();
	}

	// Hands the object over: the caller's reference is dropped right after the add. A pointer the
	// test still keeps, such as first, is good only as long as the list holds the object.
	void addToList (CmObject* object)
	{
		list->add (object);
		object->release ();
	}

	CmArray* list = nullptr;
};

// The list holds path, string, path, while the entries show the two paths alone. Entry 1 is thus
// list element 2, and the two numberings differ from the first element that is not a path onward.
TEST_F (PathListTest, OnlyPathsAreEntriesAndRemovingTakesTheSameIndexOfTheList)
{
	auto* first = new FNPath (win ("first").c_str (), FPath::kFolder);
	auto* second = new FNPath (win ("second").c_str (), FPath::kFolder);
	addToList (first);
	addToList (new CmString ("not a path"));
	addToList (second);

	auto* controller = new UPathListController;
	controller->setList (list);
	auto* entries = static_cast<UStringListValue*> (controller->getValue ("pathList"));
	ASSERT_NE (entries, nullptr);
	ASSERT_EQ (entries->getCount (), 2);
	EXPECT_EQ (std::u16string (entries->getStringAt (1)), win ("second"));

	// Removing acts on the current entry, so the selection has to be set before the button value
	// is triggered. With 1 selected, list element 1, the string, leaves the list and both paths
	// stay.
	entries->setIntValue (1);
	controller->getValue ("removePath")->setIntAndEdit (1);
	ASSERT_EQ (entries->getCount (), 1);
	EXPECT_EQ (std::u16string (entries->getStringAt (0)), win ("first"));
	ASSERT_EQ (list->getCount (), 2);
	EXPECT_EQ (list->at (0), first);
	EXPECT_EQ (list->at (1), second) << "element 1 was the other object, not the second path";
	controller->release ();
}

// Each press needs a scripted answer of its own. Two requests but one element show that the
// duplicate is dropped after the user has chosen it, not by keeping the dialog from opening.
TEST_F (PathListTest, AddingAFolderTwiceAddsItOnce)
{
	std::filesystem::create_directory (host ("music"));
	auto* controller = new UPathListController;
	controller->setList (list);
	auto* entries = static_cast<UStringListValue*> (controller->getValue ("pathList"));
	for (int32 i = 0; i < 2; i++)
	{
		wt::scriptFileDialog ({true, {win ("music")}, 0});
		controller->getValue ("addPath")->setIntAndEdit (1);
	}
	ASSERT_EQ (wt::fileDialogRequests ().size (), 2u);
	EXPECT_EQ (wt::fileDialogRequests ()[0].kind, wt::FileDialogKind::Folder);
	// The addition goes into the list passed to setList() and into the entries alike, so the two
	// counts must agree.
	EXPECT_EQ (list->getCount (), 1);
	EXPECT_EQ (entries->getCount (), 1);

	// A folder that does not exist is not added.
	wt::scriptFileDialog ({true, {win ("nothing here")}, 0});
	controller->getValue ("addPath")->setIntAndEdit (1);
	EXPECT_EQ (list->getCount (), 1);
	controller->release ();
}

} // namespace pathselector_test
