// The string-list window as components get it: by its class identifier,
// before and after open, and what releasing it does to its window.

#include "gui/views/ustringlistwindow.h"

#include "base/fclassregistry.h"
#include "base/fmessenger.h"
#include "gui/app/udocwindow.h"
#include "gui/app/windowtesting.h"

#include <algorithm>
#include <string>

namespace stringlistwindow_test {

class StringListWindowTest: public WindowWorldTest
{
protected:
	// Creates the object through the class registry, the way a component does. The caller owns the
	// reference and has to release it; without a factory the result is null.
	IStringListWindow* make ()
	{
		ClassFactory* factory = ClassFactory::instance ();
		if (!factory)
			return nullptr;
		return static_cast<IStringListWindow*> (factory->createInstanceByID (IStringListWindow::iid.bytes ()));
	}
	// The cast holds because the tests pass in what make created; it gives access to getWindow.
	static UStringListWindow* objectOf (IStringListWindow* unknown) { return static_cast<UStringListWindow*> (unknown); }
};

TEST_F (StringListWindowTest, TheClassIdentifierIsAlsoTheInterfaceIdentifier)
{
	const uint8 bytes[16] = {0x6B, 0x4D, 0xAD, 0xF4, 0xB0, 0x9A, 0x36, 0x47,
	                         0x86, 0xBE, 0x9F, 0x4A, 0x58, 0xA7, 0xAA, 0x79};
	EXPECT_TRUE (IStringListWindow::iid == bytes);
	IStringListWindow* made = make ();
	ASSERT_NE (made, nullptr);
	void* asked = nullptr;
	EXPECT_EQ (made->queryInterface (bytes, &asked), kResultOk);
	EXPECT_EQ (asked, static_cast<void*> (made));
	// queryInterface added a reference for the pointer it handed out, so it is released separately
	// from the one make returned.
	static_cast<FUnknown*> (asked)->release ();
	made->release ();
}

TEST_F (StringListWindowTest, BeforeOpenTheOperationsFailAndAddNothing)
{
	IStringListWindow* made = make ();
	ASSERT_NE (made, nullptr);
	// The three operations that need a window fail with the same code, while countStrings, which
	// returns a number and no result code, answers 0.
	EXPECT_EQ (made->appendString (u"early"), tresult (0x8000FFFF));
	EXPECT_EQ (made->removeAll (), tresult (0x8000FFFF));
	EXPECT_EQ (made->setVisible (true), tresult (0x8000FFFF));
	EXPECT_EQ (made->countStrings (), 0);
	EXPECT_EQ (made->open (u"Log"), kResultOk);
	EXPECT_EQ (made->countStrings (), 0) << "the early line was not kept";
	made->release ();
	pump ();
}

TEST_F (StringListWindowTest, OpenTwiceKeepsTheFirstWindowAndTitle)
{
	IStringListWindow* made = make ();
	ASSERT_NE (made, nullptr);
	EXPECT_EQ (made->open (u"Log"), kResultOk);
	UDocWindow* first = objectOf (made)->getWindow ();
	ASSERT_NE (first, nullptr);
	EXPECT_EQ (made->open (u"Other"), 1);
	EXPECT_EQ (objectOf (made)->getWindow (), first);
	EXPECT_STREQ (first->getName ().text8 (), "Log");
	EXPECT_EQ (first->getFrame ().rect.getWidth (), 500);

	// The same calls that failed before open succeed once there is a window to hold the lines.
	EXPECT_EQ (made->appendString (u"one"), kResultOk);
	EXPECT_EQ (made->appendString (u"two"), kResultOk);
	EXPECT_EQ (made->countStrings (), 2);
	EXPECT_EQ (made->removeAll (), kResultOk);
	EXPECT_EQ (made->countStrings (), 0);
	made->release ();
	pump ();
}

TEST_F (StringListWindowTest, ReleasingTheLastReferenceClosesAHiddenWindow)
{
	IStringListWindow* made = make ();
	ASSERT_NE (made, nullptr);
	made->open (u"Log");
	UDocWindow* window = objectOf (made)->getWindow ();
	// The extra reference keeps the window object alive after its owner is gone, so that the
	// controller can still be taken off it below.
	window->addRef ();
	// The controller notes what reaches it in the fixture's log under the name given here, hence
	// the "log:" prefix looked for later.
	auto* controller = new LogController ("log", log);
	window->setController (controller);
	// setVisible was not called, so the close request has to come from this release and cannot
	// depend on the window being on screen.
	made->release ();
	pump ();
	EXPECT_NE (std::find (log.begin (), log.end (), "log:MsgCloseRequest"), log.end ());
	// The window lets go of the controller before the controller is released, or it would be left
	// with a pointer to a freed object.
	window->setController (nullptr);
	controller->release ();
	window->release ();
}

} // namespace stringlistwindow_test
