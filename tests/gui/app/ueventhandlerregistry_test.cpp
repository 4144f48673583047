/*
 * Checks that the handler registry exists only while something is registered, that its dispatcher
 * passes an event on to all handlers, and that windows report through it. One logging handler
 * serves both tests. Each test must remove what it added, because the registry is static state and
 * the first test expects no dispatcher at its start.
 */
#include "gui/app/ueventhandlerregistry.h"

#include "gui/app/uwindow.h"
#include "fakeplatformwindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class WindowEvents: public IEventHandler
{
public:
	void onWindowOpened (UWindow*, bool opened) override { events.push_back (opened ? "opened" : "closed"); }
	void onWindowMoved (UWindow*) override { events.push_back ("moved"); }
	void onWindowSized (UWindow*) override { events.push_back ("sized"); }
	bool onMouseMove (UWindow*) override { return answer; }
	std::vector<std::string> events;
	bool answer = false;
};

} // namespace

TEST (UEventHandlerRegistry, ExistsOnlyWhileHandlersAreRegisteredAndCallsEveryOne)
{
	EXPECT_EQ (UEventHandlerRegistry::dispatcher, nullptr);
	WindowEvents a, b;
	a.answer = true;
	UEventHandlerRegistry::addHandler (&a);
	UEventHandlerRegistry::addHandler (&b);
	ASSERT_NE (UEventHandlerRegistry::dispatcher, nullptr);
	EXPECT_TRUE (UEventHandlerRegistry::dispatcher->onMouseMove (nullptr));
	UEventHandlerRegistry::dispatcher->onWindowMoved (nullptr);
	EXPECT_EQ (b.events, (std::vector<std::string> {"moved"})) << "called after an earlier true answer too";
	UEventHandlerRegistry::removeHandler (&a);
	// b alone is left and answers false, so the true above came from a.
	EXPECT_FALSE (UEventHandlerRegistry::dispatcher->onMouseMove (nullptr));
	UEventHandlerRegistry::removeHandler (&b);
	EXPECT_EQ (UEventHandlerRegistry::dispatcher, nullptr);
	EXPECT_EQ (UEventHandlerRegistry::instance, nullptr);
}

TEST (UEventHandlerRegistry, WindowsReportOpeningMovesAndSizes)
{
	FakeWindowMaker maker;
	WindowEvents events;
	UEventHandlerRegistry::addHandler (&events);
	{
		UWindow window (URect (0, 0, 100, 100), 0, "w");
		ASSERT_TRUE (window.show ());
		window.hide ();
		window.show ();
		window.setRects (URect (10, 10, 120, 120), URect (0, 0, 110, 110));
	}
	UEventHandlerRegistry::removeHandler (&events);
	// Hiding, showing again and destroying the window add no entry. The new rects change size and
	// position, and the size is reported first.
	EXPECT_EQ (events.events, (std::vector<std::string> {"opened", "sized", "moved"}));
}
