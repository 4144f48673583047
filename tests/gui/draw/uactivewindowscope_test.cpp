/*
 * Checks that a UActiveWindowScope makes the window of a given view the desktop's active one for
 * the length of a block and puts the previous one back at its end. The fixture builds a new
 * desktop with three windows for each test. The tests set a starting state, make the scope in an
 * inner block so that its destructor runs at a known point, and compare what the desktop reports
 * inside and after that block.
 */
#include "gui/draw/uactivewindowscope.h"

#include "gui/app/udesktop.h"
#include "gui/app/uview.h"
#include "gui/app/uwindow.h"
#include "gui/draw/ugeometry.h"

#include <gtest/gtest.h>

namespace {

// A window of the type that joins the desktop's windows when made, as a
// shown window has.
class TypedWindow: public UWindow
{
public:
	explicit TypedWindow (int32 type = kDocument) : UWindow (type) {}
};

// A desktop, two ordinary windows each holding a control view, and a popup
// window, which the desktop never makes active.
class ActiveWindowScopeTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		// A desktop left over from an earlier test stops the setup here, before a second one is
		// made. TearDown still runs then and finds only null pointers.
		ASSERT_EQ (gDesktop, nullptr);
		desktop = new UDesktop;
		first = new TypedWindow;
		second = new TypedWindow;
		popup = new TypedWindow (UWindow::kPopup);
		firstControl = addControl (*first);
		secondControl = addControl (*second);
		popupControl = addControl (*popup);
	}
	void TearDown () override
	{
		// A test that releases a window itself must set its pointer to null, or the window would
		// be released twice here. The windows go before the desktop they joined.
		for (TypedWindow* window : {first, second, popup})
			if (window)
				window->release ();
		delete desktop;
	}

	static UView* addControl (UWindow& window)
	{
		auto* view = new UView (URect (0, 0, 10, 10), "control");
		window.addView (view);
		return view;
	}

	UWindow* active () const { return desktop->getActiveWindow (); }

	UDesktop* desktop = nullptr;
	TypedWindow* first = nullptr;
	TypedWindow* second = nullptr;
	TypedWindow* popup = nullptr;
	UView* firstControl = nullptr;
	UView* secondControl = nullptr;
	UView* popupControl = nullptr;
};

} // namespace

TEST_F (ActiveWindowScopeTest, ActivatesTheControlsWindowAndRestoresThePrevious)
{
	desktop->setActiveWindow (first);
	{
		UActiveWindowScope scope (secondControl);
		EXPECT_EQ (active (), second);
	}
	EXPECT_EQ (active (), first);
}

TEST_F (ActiveWindowScopeTest, AlreadyActiveWindowStaysActive)
{
	desktop->setActiveWindow (second);
	{
		UActiveWindowScope scope (secondControl);
		EXPECT_EQ (active (), second);
	}
	EXPECT_EQ (active (), second);
}

TEST_F (ActiveWindowScopeTest, NoWindowActiveBeforeMeansNoneAfter)
{
	// Making the three windows has activated none of them.
	ASSERT_EQ (active (), nullptr);
	{
		UActiveWindowScope scope (secondControl);
		EXPECT_EQ (active (), second);
	}
	EXPECT_EQ (active (), nullptr);
}

TEST_F (ActiveWindowScopeTest, RefusedWindowStaysInactiveThroughout)
{
	desktop->setActiveWindow (first);
	{
		UActiveWindowScope scope (popupControl);
		EXPECT_EQ (active (), first);
	}
	EXPECT_EQ (active (), first);
}

TEST_F (ActiveWindowScopeTest, NestedScopesRestoreInReverseOrder)
{
	desktop->setActiveWindow (first);
	{
		UActiveWindowScope outer (secondControl);
		{
			// This scope remembers second and the outer one remembers first, so the two ends bring
			// back second, then first.
			UActiveWindowScope inner (firstControl);
			EXPECT_EQ (active (), first);
		}
		EXPECT_EQ (active (), second);
	}
	EXPECT_EQ (active (), first);
}

// A control's own window counts, and so does the window itself as view.
TEST_F (ActiveWindowScopeTest, ViewsDeepInsideAWindowAndTheWindowItself)
{
	auto* inner = new UView (URect (0, 0, 5, 5), "inner");
	secondControl->addView (inner);
	{
		UActiveWindowScope scope (inner);
		EXPECT_EQ (active (), second);
	}
	{
		UActiveWindowScope scope (first);
		EXPECT_EQ (active (), first);
	}
	EXPECT_EQ (active (), nullptr);
}

TEST_F (ActiveWindowScopeTest, ViewWithoutWindowChangesNothing)
{
	UView loose (URect (0, 0, 10, 10), "loose");
	desktop->setActiveWindow (first);
	{
		UActiveWindowScope scope (&loose);
		EXPECT_EQ (active (), first);
		// Activated meanwhile by someone else: the scope's end leaves it.
		desktop->setActiveWindow (second);
	}
	EXPECT_EQ (active (), second);
	{
		UActiveWindowScope scope (nullptr);
	}
	EXPECT_EQ (active (), second);
}

TEST_F (ActiveWindowScopeTest, PreviousWindowDestroyedMeanwhileIsNotRestored)
{
	desktop->setActiveWindow (first);
	{
		UActiveWindowScope scope (secondControl);
		// Destroys the window that the scope has remembered; giving it back to the desktop at the
		// scope's end would activate a dead object. With nothing to restore, second stays active.
		first->release ();
		first = nullptr;
	}
	EXPECT_EQ (active (), second);
}
