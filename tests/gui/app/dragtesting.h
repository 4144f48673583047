#pragma once
// Drags over real native windows of the stand-in: a controller (which starts
// OLE and the platform), windows placed on the screen, views that log the
// drag calls and answer as set, a drop source of the test's own, and a
// scripted run of OLE's drag loop, one step of input per turn.

#include "appfixture.h"

#include "base/fmessage.h"
#include "base/fupdatehandler.h"
#include "gui/app/idatasource.h"
#include "gui/app/udesktop.h"
#include "gui/app/udragpack.h"
#include "gui/app/uwindow.h"

#include "winposix/testing.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace dragtesting {

namespace testing_ = winposix::testing;

// Logs "enter", "leave", "drop" and counts the inside questions.
class DragView: public UView
{
public:
	DragView (const URect& frame, const char8* name) : UView (frame, name) {}

	bool onDragEnter (const UPoint&, UDragPack* pack) override
	{
		log.push_back ("enter");
		lastPack = pack;
		return enterAnswer;
	}
	bool onDragLeave (const UPoint&, UDragPack*) override
	{
		log.push_back ("leave");
		return false;
	}
	bool onDragInside (const UPoint& where, UDragPack*) override
	{
		insideCount++;
		lastInside = where.point;
		return insideAnswer;
	}
	int32 onDrop (const UPoint& where, UDragPack* pack) override
	{
		log.push_back ("drop");
		dropPoint = where.point;
		dropWasExternal = pack->isExternal ();
		String text;
		if (pack->getData () && pack->getData ()->getText (text))
			droppedText = text;
		return dropAnswer;
	}
	int32 handleMessage (FMessage* message) override
	{
		if (message->isMessage ("AllowDragConstrain"))
			return allowConstrain ? 1 : 0;
		return UView::handleMessage (message);
	}
	int count (const std::string& entry) const
	{
		int n = 0;
		for (const std::string& e : log)
			n += e == entry ? 1 : 0;
		return n;
	}
	// The point in screen coordinates of a point of the view.
	POINT screenPoint (int32 x, int32 y)
	{
		UPoint p (x, y);
		localToScreen (p);
		return {p.point.x, p.point.y};
	}

	bool enterAnswer = true;
	bool insideAnswer = true;
	int32 dropAnswer = 2;
	bool allowConstrain = false;
	std::vector<std::string> log;
	int insideCount = 0;
	Point lastInside;
	Point dropPoint;
	bool dropWasExternal = false;
	String droppedText;
	UDragPack* lastPack = nullptr;
};

// A document window at a screen rectangle that counts its activations.
class DragWindow: public UWindow
{
public:
	explicit DragWindow (const URect& frame, int32 windowType = kFloating)
	: UWindow (URect (0, 0, frame.rect.getWidth (), frame.rect.getHeight ()), kFrameless, "drag"),
	  windowType (windowType)
	{
		setFrame (frame, false);
	}
	int32 getWindowType () const override { return windowType; }
	void activate () override
	{
		activations++;
		UWindow::activate ();
	}
	int32 windowType;
	int activations = 0;
};

// The test's own drop source: the same rules as the program's, and a log of
// the effect of every turn.
class TestDropSource final: public IDropSource
{
public:
	HRESULT QueryInterface (REFIID iid, void** object) override
	{
		if (IsEqualIID (iid, IID_IUnknown) || IsEqualIID (iid, IID_IDropSource))
		{
			*object = static_cast<IDropSource*> (this);
			AddRef ();
			return S_OK;
		}
		*object = nullptr;
		return E_NOINTERFACE;
	}
	ULONG AddRef () override { return ++references; }
	ULONG Release () override { return --references; }
	HRESULT QueryContinueDrag (BOOL escape, DWORD keys) override
	{
		if (escape)
			return DRAGDROP_S_CANCEL;
		return (keys & (MK_LBUTTON | MK_RBUTTON)) ? S_OK : DRAGDROP_S_DROP;
	}
	HRESULT GiveFeedback (DWORD effect) override
	{
		effects.push_back (effect);
		return DRAGDROP_S_USEDEFAULTCURSORS;
	}
	std::atomic<int> references {1};
	std::vector<DWORD> effects;
};

using Step = std::function<void ()>;

// Gives the steps one per turn of the drag loop; once they are used up the
// drag is cancelled with Escape, so a drag that does not end cannot hang.
class DragScript
{
public:
	explicit DragScript (std::vector<Step> steps) : steps (std::move (steps))
	{
		testing_::setDragLoopStep ([this] {
			if (next < this->steps.size ())
				this->steps[next++]();
			else if (!escaped)
			{
				escaped = true;
				testing_::pressKey (VK_ESCAPE);
			}
		});
	}
	~DragScript ()
	{
		testing_::setDragLoopStep ({});
		if (escaped)
			testing_::releaseKey (VK_ESCAPE);
	}
	DragScript (const DragScript&) = delete;
	DragScript& operator= (const DragScript&) = delete;

	bool ranOut () const { return escaped; }

private:
	std::vector<Step> steps;
	size_t next = 0;
	bool escaped = false;
};

inline Step moveTo (POINT p)
{
	return [p] { testing_::moveMouseTo (p.x, p.y); };
}

class DragWorldTest: public PrivateWorldTest
{
protected:
	void SetUp () override
	{
		PrivateWorldTest::SetUp ();
		ASSERT_NE (UpdateHandler::instance (), nullptr) << "targets that go are forgotten through it";
		makeController ();
		ASSERT_NE (gDesktop, nullptr);
		ASSERT_GT (testing_::oleInitCount (), 0) << "the platform started OLE";
	}
	void TearDown () override
	{
		testing_::setDragLoopStep ({});
		for (UINT key : {VK_MENU, VK_CONTROL, VK_SHIFT, VK_ESCAPE})
			if (GetAsyncKeyState (static_cast<int> (key)) & 0x8000)
				testing_::releaseKey (key);
		for (auto button : {testing_::MouseButton::left, testing_::MouseButton::right})
			testing_::releaseMouseButton (button);
		PrivateWorldTest::TearDown ();
	}

	// Presses the left button at p and records it as the current mouse
	// event, as a click on a source view does before it makes its pack.
	void pressAt (POINT p)
	{
		testing_::moveMouseTo (p.x, p.y);
		testing_::pressMouseButton (testing_::MouseButton::left);
		gController->setMouseEvent (Point (p.x, p.y), 1);
	}
};

} // namespace dragtesting
