// A menu bar's menus by name and path, and the bar as components see it.

#include "gui/dialogs/umenubar.h"

#include "gui/dialogs/umenu.h"

#include <gtest/gtest.h>

namespace {

// File (with the sub-menu Recent and the item Quit) and Edit.
struct FilledBar
{
	FilledBar ()
	{
		// Quit goes in before Recent, so a path search has to get past a plain item in File to
		// reach the sub-menu.
		file->appendCommandItem (u"Quit", 1, nullptr);
		recent->appendCommandItem (u"First", 2, nullptr);
		file->appendItem (recent);
		bar->addMenu (file);
		bar->addMenu (edit);
	}
	// Only the bar is released here, so a menu that a test takes out again has to be released by
	// that test.
	~FilledBar () { bar->release (); }

	// These initializers run before the constructor's body, so all four objects exist when it
	// links them.
	UMenuBar* bar = new UMenuBar;
	UMenu* file = new UMenu (u"File", 0, nullptr);
	UMenu* recent = new UMenu (u"Recent", 0, nullptr);
	UMenu* edit = new UMenu (u"Edit", 0, nullptr);
};

} // namespace

TEST (UMenuBar, FindsMenusByNameAndPathIgnoringCase)
{
	FilledBar f;
	EXPECT_EQ (f.bar->findMenuByName ("edit"), f.edit);
	struct Case
	{
		const char8* path;
		UMenu* found;
	};
	// Empty parts of a path are skipped, so "/File//Recent/" equals "file/recent". A path whose
	// last part is missing gives null, not the deepest menu reached.
	const Case cases[] = {
	    {"file/recent", f.recent}, {"/File//Recent/", f.recent}, {"FILE", f.file},
	    {"File/Quit", nullptr},  // a plain item is no menu
	    {"File/Old", nullptr},   {"Help", nullptr}, {"", nullptr},
	};
	for (const Case& c : cases)
		EXPECT_EQ (f.bar->findMenuByPath (c.path), c.found) << c.path;
}

TEST (UMenuBar, ComponentsAddFindAndRemoveMenusThroughThePlugInterface)
{
	FilledBar f;
	IPlugMenuBar* plug = nullptr;
	ASSERT_EQ (f.bar->queryInterface (IPlugMenuBar::iid, reinterpret_cast<void**> (&plug)), kResultOk);
	EXPECT_EQ (plug->findPlugMenu ("File/Recent"), static_cast<IPlugMenu*> (f.recent));

	auto* view = new UMenu (u"View", 0, nullptr);
	EXPECT_EQ (plug->addPlugMenu (view), kResultOk);
	EXPECT_EQ (plug->countPlugMenus (), 3);
	// Two menus come from the fixture, so the new one is appended at index 2.
	EXPECT_EQ (plug->getPlugMenu (2), static_cast<IPlugMenu*> (view));
	EXPECT_EQ (plug->removePlugMenu (view), kResultOk);
	EXPECT_EQ (plug->countPlugMenus (), 2);
	EXPECT_EQ (view->getParent (), nullptr);
	// The refused second removal must leave the reference count alone, or the release below would
	// be one too many.
	EXPECT_EQ (plug->removePlugMenu (view), kResultFalse) << "no longer the bar's";
	EXPECT_EQ (plug->addPlugMenu (nullptr), kResultFalse);
	view->release ();  // the creator's reference: the last one
	plug->release ();
}

TEST (UMenuBar, ApplicationMenuKeepsAFixedStateAndLockingLocksEveryMenu)
{
	FilledBar f;
	auto* app = new UMenu (u"App", 0, nullptr);
	f.bar->setApplicationMenu (app);
	EXPECT_EQ (f.bar->getApplicationMenu (), app);
	EXPECT_TRUE (app->hasFlag (UMenuItem::kFixedState));
	// Setting the application menu also puts it into the bar, hence three.
	EXPECT_EQ (f.bar->countMenus (), 3);

	f.bar->setLocked (true);
	EXPECT_FALSE (f.file->updateState ()) << "a locked menu reports itself disabled";
	f.bar->setLocked (false);
	EXPECT_FALSE (f.file->hasFlag (UMenuItem::kLocked));
	// The general removal must also clear the application menu, or the bar would keep a pointer to
	// a menu released on the next line.
	f.bar->removeMenu (app);
	EXPECT_EQ (f.bar->getApplicationMenu (), nullptr);
	app->release ();
}
