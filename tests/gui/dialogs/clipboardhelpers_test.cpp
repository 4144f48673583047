// The clipboard helpers over the process's clipboard, and the update
// collector's single redraw at the end of the outermost scope.

#include "gui/dialogs/clipboardhelpers.h"
#include "gui/dialogs/updatecollector.h"

#include "gui/privateclipboard.h"

#include "collect/cmstring.h"
#include "gui/app/idatasource.h"
#include "gui/app/uview.h"
#include "gui/app/uwindow.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace clipboardhelpers_test {

// Counts the redraws it is asked for.
class CountingWindow: public UWindow
{
public:
	CountingWindow () : UWindow (URect (0, 0, 200, 100), 0, "counting") {}
	void update () override
	{
		if (!isCollectingUpdates ())
			updates++;
	}
	int updates = 0;
};

// A framework object of another class than CmString.
class OtherObject: public CmObject
{
};

class ClipboardHelpersTest: public ::testing::Test
{
protected:
	void SetUp () override { ASSERT_GE (clipboard.started, 0); }
	void TearDown () override { copyObjectToClipboard (nullptr); }

	PrivateClipboard clipboard;
};

} // namespace clipboardhelpers_test

using namespace clipboardhelpers_test;

TEST (UpdateCollector, NestedScopesRedrawOnlyAtTheEndOfTheOutermost)
{
	auto* window = new CountingWindow;
	auto* view = new UView (URect (10, 10, 50, 50), "inner");
	window->addView (view);
	{
		UpdateCollector outer (view, true);
		EXPECT_TRUE (window->isCollectingUpdates ());
		{
			UpdateCollector inner (window, false);
		}
		EXPECT_EQ (window->updates, 0);
		EXPECT_TRUE (window->isCollectingUpdates ());
	}
	EXPECT_EQ (window->updates, 1);
	EXPECT_FALSE (window->isCollectingUpdates ());

	// A window that collected before keeps collecting and is not redrawn.
	window->collectUpdates (1);
	{
		UpdateCollector collector (view, false);
	}
	EXPECT_TRUE (window->isCollectingUpdates ());
	EXPECT_EQ (window->updates, 1);
	window->release ();
}

TEST (UpdateCollector, AViewInNoWindowIsLeftAlone)
{
	auto* view = new UView (URect (0, 0, 20, 20), "loose");
	{
		UpdateCollector collector (view, true);
		UpdateCollector none (nullptr, true);
	}
	EXPECT_EQ (view->getWindow (), nullptr);
	view->release ();
}

TEST_F (ClipboardHelpersTest, AnObjectComesBackAndItsClassIsChecked)
{
	auto* text = new CmString ("copied");
	text->addRef ();
	copyObjectToClipboard (text);
	// The call consumed one reference; the clipboard holds its own.
	EXPECT_GE (text->getRefCount (), 2);

	EXPECT_EQ (getClipboardObject ("CmString"), text);
	EXPECT_EQ (getClipboardObject ("CmObject"), text);
	EXPECT_EQ (getClipboardObject (nullptr), text);
	EXPECT_EQ (getClipboardObject ("UView"), nullptr);

	copyObjectToClipboard (new OtherObject);
	EXPECT_EQ (getClipboardObject ("CmString"), nullptr);
	EXPECT_NE (getClipboardObject (nullptr), nullptr);
	EXPECT_EQ (text->getRefCount (), 1);
	text->release ();
}

TEST_F (ClipboardHelpersTest, NullEmptiesTheClipboard)
{
	copyObjectToClipboard (new CmString ("gone soon"));
	ASSERT_NE (getClipboardObject (nullptr), nullptr);
	copyObjectToClipboard (nullptr);
	EXPECT_EQ (getClipboardObject (nullptr), nullptr);
	IDataSource* content = getClipboardContent ();
	ASSERT_NE (content, nullptr);
	EXPECT_FALSE (content->hasObjects ());
}
