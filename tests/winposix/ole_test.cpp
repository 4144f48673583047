// OLE's drag loop: the targets of the windows under the pointer are told of
// the drag with the key state, the screen point and the effect, and the
// source decides when it drops or cancels.

#include "window_fixture.h"

#include "winposix/testing.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace oletest {

namespace testing_ = winposix::testing;

// Logs every call with its point and key state; answers the effect set.
class LogTarget final: public IDropTarget
{
public:
	// Keeps a reference to the log, not a copy, so that several targets write into one list and
	// their order can be compared. The list has to outlive the target.
	LogTarget (std::string name, std::vector<std::string>& log) : name (std::move (name)), log (log) {}
	HRESULT QueryInterface (REFIID iid, void** object) override
	{
		if (IsEqualIID (iid, IID_IUnknown) || IsEqualIID (iid, IID_IDropTarget))
		{
			*object = static_cast<IDropTarget*> (this);
			AddRef ();
			return S_OK;
		}
		*object = nullptr;
		return E_NOINTERFACE;
	}
	ULONG AddRef () override { return ++references; }
	// Only counts and never deletes, because the target is a member of the fixture. The count is
	// there for the tests to read.
	ULONG Release () override { return --references; }
	HRESULT DragEnter (IDataObject* data, DWORD keys, POINTL p, DWORD* effect) override
	{
		// On entry the effect holds what the source allows, and on return what the target chose.
		// It is therefore recorded before the answer overwrites it.
		record ("enter", keys, p, *effect);
		// Kept without a reference, since it is only compared by address.
		sawData = data;
		*effect = answer;
		return S_OK;
	}
	HRESULT DragOver (DWORD keys, POINTL p, DWORD* effect) override
	{
		record ("over", keys, p, *effect);
		*effect = answer;
		return S_OK;
	}
	HRESULT DragLeave () override
	{
		log.push_back (name + " leave");
		return S_OK;
	}
	HRESULT Drop (IDataObject*, DWORD keys, POINTL p, DWORD* effect) override
	{
		record ("drop", keys, p, *effect);
		*effect = answer;
		return S_OK;
	}
	void record (const char* what, DWORD keys, POINTL p, DWORD allowed)
	{
		log.push_back (name + " " + what + " " + std::to_string (p.x) + "," + std::to_string (p.y) + " keys " +
		               std::to_string (keys) + " allowed " + std::to_string (allowed));
	}

	std::string name;
	std::vector<std::string>& log;
	DWORD answer = DROPEFFECT_COPY;
	IDataObject* sawData = nullptr;
	ULONG references = 1;
};

// Drops when the left button is up and cancels on Escape, which is looked at first, so it wins
// when both happen in one turn. It is owned by the fixture, so its reference counts are fixed
// numbers that keep nothing alive.
class QuietSource final: public IDropSource
{
public:
	HRESULT QueryInterface (REFIID, void** object) override
	{
		*object = nullptr;
		return E_NOINTERFACE;
	}
	ULONG AddRef () override { return 2; }
	ULONG Release () override { return 1; }
	HRESULT QueryContinueDrag (BOOL escape, DWORD keys) override
	{
		asked.push_back (keys);
		if (escape)
			return DRAGDROP_S_CANCEL;
		return (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
	}
	HRESULT GiveFeedback (DWORD effect) override
	{
		effects.push_back (effect);
		return DRAGDROP_S_USEDEFAULTCURSORS;
	}
	std::vector<DWORD> asked;
	std::vector<DWORD> effects;
};

// A data object that is only passed around.
class NoData final: public IDataObject
{
public:
	HRESULT QueryInterface (REFIID, void** object) override
	{
		*object = nullptr;
		return E_NOINTERFACE;
	}
	ULONG AddRef () override { return ++references; }
	ULONG Release () override { return --references; }
	HRESULT GetData (FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
	HRESULT GetDataHere (FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
	HRESULT QueryGetData (FORMATETC*) override { return DV_E_FORMATETC; }
	HRESULT GetCanonicalFormatEtc (FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
	HRESULT SetData (FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
	HRESULT EnumFormatEtc (DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
	HRESULT DAdvise (FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
	HRESULT DUnadvise (DWORD) override { return E_NOTIMPL; }
	HRESULT EnumDAdvise (IEnumSTATDATA**) override { return E_NOTIMPL; }
	ULONG references = 1;
};

class OleDragTest: public wintest::WindowTest
{
protected:
	void SetUp () override
	{
		WindowTest::SetUp ();
		// A negative result is a failure. S_FALSE, for a thread that is already initialized,
		// passes.
		ASSERT_GE (OleInitialize (nullptr), 0);
		a = wintest::createWindow ("a", WS_POPUP | WS_VISIBLE, {100, 100, 200, 200});
		b = wintest::createWindow ("b", WS_POPUP | WS_VISIBLE, {300, 100, 500, 300});
		// The child's origin is 310,110 on the screen and it is registered for no drops, so a drag
		// over it has to look for a target further up.
		child = wintest::createWindow ("child", WS_CHILD | WS_VISIBLE, {10, 10, 60, 60}, b);
		ASSERT_EQ (RegisterDragDrop (a, &targetA), S_OK);
		ASSERT_EQ (RegisterDragDrop (b, &targetB), S_OK);
	}
	void TearDown () override
	{
		testing_::setDragLoopStep ({});
		RevokeDragDrop (a);
		RevokeDragDrop (b);
		testing_::releaseMouseButton (testing_::MouseButton::left);
		// The high bit tells that the key is down now. A test may end with Escape or Shift still
		// pressed, and the next one would begin with that key state.
		if (GetAsyncKeyState (VK_ESCAPE) & 0x8000)
			testing_::releaseKey (VK_ESCAPE);
		if (GetAsyncKeyState (VK_SHIFT) & 0x8000)
			testing_::releaseKey (VK_SHIFT);
		OleUninitialize ();
		WindowTest::TearDown ();
	}
	// One step of input per turn; then Escape, so a drag cannot hang.
	HRESULT run (std::vector<std::function<void ()>> steps, DWORD allowed, DWORD& effect)
	{
		// The step function refers to this counter and to the steps, which end with this call.
		// That is why the loop's step is emptied again before returning.
		size_t next = 0;
		testing_::setDragLoopStep ([&] {
			if (next < steps.size ())
				steps[next++]();
			else
				testing_::pressKey (VK_ESCAPE);
		});
		HRESULT result = DoDragDrop (&data, &source, allowed, &effect);
		testing_::setDragLoopStep ({});
		return result;
	}

	std::vector<std::string> log;
	LogTarget targetA {"a", log};
	LogTarget targetB {"b", log};
	QuietSource source;
	NoData data;
	HWND a = nullptr, b = nullptr, child = nullptr;
};

std::function<void ()> moveTo (int x, int y)
{
	return [x, y] { testing_::moveMouseTo (x, y); };
}

} // namespace oletest

using namespace oletest;

TEST_F (OleDragTest, TargetsUnderThePointerAreEnteredMovedOverLeftAndDroppedOn)
{
	testing_::moveMouseTo (50, 50);
	testing_::pressMouseButton (testing_::MouseButton::left);
	targetB.answer = DROPEFFECT_MOVE;
	// No drop effect used here is 99, so a result that was never written would show.
	DWORD effect = 99;
	HRESULT result = run ({moveTo (120, 130), moveTo (121, 130), [] { testing_::pressKey (VK_SHIFT); },
	                       moveTo (320, 120),  // the child has no target: its parent's answers
	                       [] { testing_::releaseMouseButton (testing_::MouseButton::left); }},
	                      DROPEFFECT_COPY | DROPEFFECT_MOVE, effect);
	EXPECT_EQ (result, DRAGDROP_S_DROP);
	EXPECT_EQ (effect, static_cast<DWORD> (DROPEFFECT_MOVE));
	// Key state 1 is the left button, 5 adds Shift (4), and 4 is what remains at the drop, when
	// the button is up. Allowed 3 is copy (1) with move (2). Shift alone brings an "over" at an
	// unchanged point, since a new key state can change the answer.
	const std::vector<std::string> expected = {
		"a enter 120,130 keys 1 allowed 3", "a over 121,130 keys 1 allowed 3", "a over 121,130 keys 5 allowed 3",
		"a leave",                          "b enter 320,120 keys 5 allowed 3", "b drop 320,120 keys 4 allowed 3",
	};
	EXPECT_EQ (log, expected);
	EXPECT_EQ (targetB.sawData, &data);
	// The drag starts at 50,50 over no target, which gives 0. Then come copy for the enter and the
	// two overs on a, and move for the enter on b. The drop itself asks for no feedback.
	EXPECT_EQ (source.effects, (std::vector<DWORD> {0, 1, 1, 1, 2}));
	EXPECT_EQ (targetA.references, 2u) << "only the registration's reference is left";
	EXPECT_EQ (data.references, 1u);
}

TEST_F (OleDragTest, EscapeOrATargetThatRefusesEndsWithACancelAndALeave)
{
	struct Case
	{
		const char* what;
		DWORD answer;
		bool escape;
	};
	// In the second case the button is released and the source asks for a drop, but the target has
	// answered with no effect. The drag then ends like a cancelled one, with a leave in place of
	// the drop.
	const Case cases[] = {{"escape", DROPEFFECT_COPY, true}, {"refused", DROPEFFECT_NONE, false}};
	for (const Case& c : cases)
	{
		log.clear ();
		targetA.answer = c.answer;
		testing_::moveMouseTo (150, 150);
		testing_::pressMouseButton (testing_::MouseButton::left);
		DWORD effect = 99;
		HRESULT result = run ({c.escape ? std::function<void ()> ([] { testing_::pressKey (VK_ESCAPE); })
		                                : [] { testing_::releaseMouseButton (testing_::MouseButton::left); }},
		                      DROPEFFECT_COPY, effect);
		// The key has to be up before the next case, whose drag would otherwise begin with Escape
		// held.
		testing_::releaseKey (VK_ESCAPE);
		EXPECT_EQ (result, DRAGDROP_S_CANCEL) << c.what;
		EXPECT_EQ (effect, static_cast<DWORD> (DROPEFFECT_NONE)) << c.what;
		ASSERT_EQ (log.size (), 2u) << c.what;
		EXPECT_EQ (log.back (), "a leave") << c.what;
	}
	DWORD effect = 0;
	EXPECT_EQ (DoDragDrop (nullptr, &source, DROPEFFECT_COPY, &effect), E_INVALIDARG);
}

TEST_F (OleDragTest, RelativeMovesAreRecordedAndMoveThePointer)
{
	testing_::moveMouseTo (200, 200);
	testing_::clearSentMouseInputs ();
	INPUT inputs[2] {};
	inputs[0].type = INPUT_MOUSE;
	inputs[0].mi.dx = -4;
	inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_MOVE_NOCOALESCE;
	// Copies type and flags, so both moves are relative: x goes 200 - 4 + 7 = 203 and y goes 200 +
	// 0 + 3 = 203.
	inputs[1] = inputs[0];
	inputs[1].mi.dx = 7;
	inputs[1].mi.dy = 3;
	ASSERT_EQ (SendInput (2, inputs, sizeof (INPUT)), 2u);
	POINT p {};
	GetCursorPos (&p);
	EXPECT_EQ (p.x, 203);
	EXPECT_EQ (p.y, 203);
	std::vector<MOUSEINPUT> sent = testing_::sentMouseInputs ();
	ASSERT_EQ (sent.size (), 2u);
	EXPECT_EQ (sent[0].dx, -4);
	EXPECT_EQ (sent[1].dy, 3);
	// 0x2000 is MOUSEEVENTF_MOVE_NOCOALESCE and 1 is MOUSEEVENTF_MOVE: the flags are recorded as
	// they were sent.
	EXPECT_EQ (sent[1].dwFlags, 0x2001u);
}
