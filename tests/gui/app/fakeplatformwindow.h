/*
 * Replaces the real native window in tests with one that keeps a log: calls worth checking go into
 * public vectors, counters and last values, the rest do nothing or answer null or false. While a
 * FakeWindowMaker exists, its static function is registered with MsWindow and makes these windows.
 * A test then fetches the one behind a framework window and reads what was asked of it. The maker
 * must be in place before the windows are shown, because its destructor sets the registration back
 * to null.
 */
#pragma once
// A native window that records what the framework window asks of it, and the
// maker that hands such windows to the first show.

#include "gui/app/iplatformwindow.h"
#include "gui/app/uwindow.h"
#include "gui/draw/ugeometry.h"
#include "gui/os/win/mswindow.h"

#include <utility>
#include <vector>

class FakePlatformWindow: public FObject, public IPlatformWindow
{
public:
	tresult queryInterface (const uint8* iid, void** obj) override { return FObject::queryInterface (iid, obj); }
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	void show (bool state) override { shows.push_back (state); }
	void setTitle (const char16*) override {}
	void setFrame (const UPoint& position, const UPoint& clientSize) override
	{
		boundsCalls++;
		bounds.push_back ({position.point, clientSize.point});
		lastPosition = position;
		lastSize = clientSize;
	}
	void update () override {}
	void center () override { centred++; }
	void bringToFront () override { fronts++; }
	void enable (bool) override {}
	// A null rect is logged as a default Rect, so the two cases look the same in the log.
	void invalidate (const URect* rect) override { invalidated.push_back (rect ? rect->rect : Rect ()); }
	void eraseBackground (const URect&) override {}
	void setShowState (int32) override {}
	HWND getNativeHandle () override { return nullptr; }
	void clientToScreen (UPoint&) override {}
	// The sign tells on from off: mask 4 switched on is logged as 4, switched off as -4.
	void setStyleFlag (int32 mask, bool on) override { styleCalls.push_back (on ? mask : -mask); }
	void setBackgroundColor (const UBrush&) override {}
	void setOpacity (float) override {}
	void setModalState (int32 state) override
	{
		modalStates.push_back (state);
		modalState = state;
	}
	int32 getModalState () override { return modalState; }
	void scroll (const URect& area, const UPoint& delta) override { scrolls.push_back ({area.rect, delta.point}); }
	void convertPoint (uint8, UPoint&) override {}
	void setMouseCapture (bool state) override { captures.push_back (state); }
	bool addTooltip (UView*, const char16*) override { return false; }
	bool removeTooltip (UView*) override { return false; }
	void setTransparentColor (const UColor&) override {}
	bool getNormalRect (URect&) override { return false; }
	HDC getOffscreenDC () override { return nullptr; }

	std::vector<bool> shows;
	int32 boundsCalls = 0;
	std::vector<std::pair<Point, Point>> bounds;  // position, client size
	UPoint lastPosition;
	UPoint lastSize;
	int32 centred = 0;
	std::vector<Rect> invalidated;
	std::vector<std::pair<Rect, Point>> scrolls;  // area, delta
	std::vector<int32> styleCalls;
	int32 fronts = 0;
	int32 modalState = 2;
	std::vector<int32> modalStates;
	std::vector<bool> captures;
};

// Native windows for the windows shown while it is in place; with fail set the
// platform cannot make one.
class FakeWindowMaker
{
public:
	FakeWindowMaker ()
	{
		current = this;
		// The registered function is static, so it can find this maker's fields through current
		// alone.
		MsWindow::setMaker (&make);
	}
	~FakeWindowMaker ()
	{
		MsWindow::setMaker (nullptr);
		current = nullptr;
	}
	// The native window of the framework window (no reference).
	static FakePlatformWindow* of (UWindow& window)
	{
		// The cast is unchecked and holds only for windows whose native window came from make.
		return static_cast<FakePlatformWindow*> (window.getPlatformWindow ());
	}

	bool fail = false;
	int32 attempts = 0;

private:
	static IPlatformWindow* make (UWindow*, HWND)
	{
		// Counted before the fail test, so refused attempts show up as well.
		current->attempts++;
		if (current->fail)
			return nullptr;
		return new FakePlatformWindow;
	}
	static inline FakeWindowMaker* current = nullptr;
};
