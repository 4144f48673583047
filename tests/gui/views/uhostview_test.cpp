// Host views: an outside client drawing through the bridge and receiving
// events, the bridge's operations and the stand-alone draw target.

#include "paintingengine.h"
#include "viewtesting.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "base/fupdatehandler.h"
#include "gui/app/windowtesting.h"
#include "gui/app/udesktop.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/draw/udrawdevice.h"
#include "gui/os/win/d2dfactory.h"
#include "gui/os/win/gdiplusfactory.h"
#include "gui/views/uhostview.h"

#include <windows.h>

#include <functional>

namespace hostview_test {

using namespace testing_views;

// A client offering IHostViewClient and, when asked, a plug view of the new
// generation with a fixed extent.
class Client: public IHostViewClient, public INativePlugView
{
public:
	// Both bases derive from FUnknown, so the identity question is answered through
	// IHostViewClient, the same base unknown () uses. The plug view and the second client
	// interface exist only while plugView is set, and the flag is read at each request, so a test
	// sets it before handing the client over. A refusal nulls the pointer and takes no reference.
	tresult queryInterface (const uint8* iid, void** obj) override
	{
		if (isPlugId (iid, FUnknown::iid))
			*obj = static_cast<IHostViewClient*> (this);
		else if (plugView && isPlugId (iid, INativePlugView::iid))
			*obj = static_cast<INativePlugView*> (this);
		else if (plugView && isPlugId (iid, IHostViewClient2::iid))
			*obj = &second;
		else
		{
			*obj = nullptr;
			return kNoInterface;
		}
		count++;
		return kResultOk;
	}
	uint32 addRef () override { return ++count; }
	// Never deletes: the client lives on the test's stack, and count stays readable after the view
	// has let go.
	uint32 release () override { return --count; }

	// Counts every call, so tests can tell that no drawing happened even when paint is empty.
	tresult draw (IHostDrawDevice* device, const int32*) override
	{
		draws++;
		if (paint)
			paint (device);
		return kResultOk;
	}
	tresult mouseDown (int32 x, int32 y, int32) override
	{
		presses.push_back ({x, y});
		return kResultOk;
	}

	tresult supportsWindowType (const char8*) override { return kResultOk; }
	tresult attachToParent (void*, const char8*) override { return kResultOk; }
	tresult detach () override { return kResultOk; }
	tresult wheel (float) override { return kResultOk; }
	tresult keyDown (char16, int32, int32) override { return kResultOk; }
	tresult keyUp (char16, int32, int32) override { return kResultOk; }
	tresult getExtent (int32* rect) override
	{
		for (int i = 0; i < 4; i++)
			rect[i] = extent[i];
		return kResultOk;
	}
	tresult setExtent (int32*) override { return kResultOk; }
	tresult setFocused (bool) override { return kResultOk; }
	tresult setHostFrame (INativePlugFrame*) override { return kResultOk; }
	tresult isResizable () override { return kResultFalse; }
	tresult constrainExtent (int32*) override { return kResultOk; }

	FUnknown* unknown () { return static_cast<IHostViewClient*> (this); }

	// The second client interface shares the client's count.
	class Second: public IHostViewClient2
	{
	public:
		// Only keeps the reference, which is why it can be built from *this before the members
		// declared after it are initialised.
		explicit Second (Client& owner) : owner (owner) {}
		// Forwarding all three calls makes both interfaces one object to the outside: a reference
		// taken on second shows up in the client's count and has to be released there too.
		tresult queryInterface (const uint8* iid, void** obj) override { return owner.queryInterface (iid, obj); }
		uint32 addRef () override { return owner.addRef (); }
		uint32 release () override { return owner.release (); }
		Client& owner;
	};
	Second second {*this};
	// Starts at 1 for the test's own hold, so 2 means that one more reference is out and 1 that
	// all others were returned.
	uint32 count = 1;
	bool plugView = false;
	int32 extent[4] = {0, 0, 200, 100};
	int draws = 0;
	std::vector<std::pair<int32, int32>> presses;
	std::function<void (IHostDrawDevice*)> paint;
};

// Goes through the class factory, as an outside client would, and returns null if nothing is
// registered for the id. The final static_cast is unchecked and relies on the class registered for
// IHostView being UHostView.
UHostView* makeHostView ()
{
	FUnknown* made = ClassFactory::instance ()->createInstanceByID (IHostView::iid);
	return made ? static_cast<UHostView*> (castToCmObject (made)) : nullptr;
}

class HostViewTest: public PaintedWindowTest
{
protected:
	// The view joins the window without a client, and each test sets its own. The frame starts 10
	// units in from the window's corner, so view and window coordinates differ and a missing
	// offset would show in the pixels.
	void SetUp () override
	{
		PaintedWindowTest::SetUp ();
		view = makeHostView ();
		ASSERT_NE (view, nullptr);
		view->setFrame (URect (10, 10, 60, 60), false);
		window.addView (view);
	}
	// Matches whole names in the engine's log. The log keeps growing through a test, so clear it
	// before the calls that are to be counted.
	int count (const char* name) const
	{
		return int (std::count_if (engine->log.begin (), engine->log.end (),
		                           [&] (const EngineCall& call) { return call.name == name; }));
	}
	UHostView* view = nullptr;
};

TEST_F (HostViewTest, PlainClientDrawsAndGetsPressesButNoKeys)
{
	Client client;
	client.paint = [] (IHostDrawDevice* device) {
		device->setBrush (0xFFFF0000, 1.0f);
		// In view coordinates. With the view at (10, 10) the filled square covers 10 to 20 in the
		// window, so the pixel at (15, 15) is red while (5, 5), outside the view, stays blank.
		int32 rect[4] = {0, 0, 10, 10};
		device->drawRect (rect, 1);
	};
	view->getInterface ()->setClient (client.unknown ());
	// One reference is the test's, the other the view's. The count must be exactly 2, so the view
	// may not keep extra ones from the interfaces it asks for.
	EXPECT_EQ (client.count, 2u);
	EXPECT_EQ (frameOf (view), Rect (10, 10, 60, 60)) << "no plug view, no extent";
	paintWindow ();
	EXPECT_EQ (client.draws, 1);
	EXPECT_EQ (at (15, 15), 0xFFFF0000u) << "drawn in the view's own coordinates";
	EXPECT_EQ (at (5, 5), kBlank);

	// Called on the view directly, so the point is already in view coordinates and has to reach
	// the client unchanged.
	EXPECT_TRUE (view->mouseDown (UPoint (3, 4)));
	ASSERT_EQ (client.presses.size (), 1u);
	EXPECT_EQ (client.presses[0], (std::pair<int32, int32> (3, 4)));
	EXPECT_FALSE (view->onKeyDown (UKeyCode (u'a', 0, 0)));
	EXPECT_FALSE (view->onKeyUp (UKeyCode (u'a', 0, 0)));
	// Wheel movement arrives as a message. Without a plug view there is nobody to take it, and 0
	// reports it as not handled.
	FMessage wheel ("Wheel");
	wheel.setFloat ("Distance", 1.0);
	EXPECT_EQ (view->handleMessage (&wheel), 0);
	FMessage ask ("GetIHostViewClient2");
	EXPECT_EQ (view->handleMessage (&ask), 0);
	EXPECT_EQ (ask.getInterface ()->getObject ("Client"), nullptr);
	EXPECT_EQ (client.count, 2u) << "interfaces asked for are released";

	// Setting the same client again must neither add a reference nor drop the one held.
	view->getInterface ()->setClient (client.unknown ());
	EXPECT_EQ (client.count, 2u) << "the current client changes nothing";
	// Null takes the client away and gives its reference back, leaving the test's own. This has to
	// happen before client goes out of scope, as the view would otherwise keep a pointer to a dead
	// stack object.
	view->getInterface ()->setClient (nullptr);
	EXPECT_EQ (client.count, 1u);
	paintWindow ();
	EXPECT_EQ (client.draws, 1) << "no client, no drawing";
}

TEST_F (HostViewTest, PlugViewClientGivesTheFrameItsExtent)
{
	Client client;
	// Set before setClient, because queryInterface refuses the plug view as long as the flag is
	// off.
	client.plugView = true;
	view->getInterface ()->setClient (client.unknown ());
	// The frame from SetUp, (10, 10, 60, 60), is replaced as a whole by the client's extent,
	// position included.
	EXPECT_EQ (frameOf (view), Rect (0, 0, 200, 100));
	EXPECT_EQ (view->getWidth (), 200);
	EXPECT_EQ (view->getHeight (), 100);
	EXPECT_TRUE (view->onKeyDown (UKeyCode (u'a', 0, 0)));
	FMessage wheel ("Wheel");
	wheel.setFloat ("Distance", 1.0);
	EXPECT_EQ (view->handleMessage (&wheel), 1);
	{
		// The inner block ends the message before the count is checked below, so a reference it
		// may hold on second, which counts on the client, is gone by then.
		FMessage ask ("GetIHostViewClient2");
		EXPECT_EQ (view->handleMessage (&ask), 1);
		EXPECT_EQ (ask.getInterface ()->getObject ("Client"), &client.second);
	}
	view->getInterface ()->setClient (nullptr);
	EXPECT_EQ (client.count, 1u);
}

TEST_F (HostViewTest, SchemeAnswersKnownNamesOnly)
{
	IHostViewScheme* scheme = nullptr;
	view->getInterface ()->getScheme (&scheme);
	ASSERT_NE (scheme, nullptr);
	// A bogus non-null value, never dereferenced: finding null afterwards proves that the failing
	// call wrote to the pointer and didn't just leave it alone.
	FUnknown* font = reinterpret_cast<FUnknown*> (1);
	EXPECT_EQ (scheme->getFont ("no such font", &font), kResultFalse);
	EXPECT_EQ (font, nullptr);
	EXPECT_EQ (scheme->getFont ("label", &font), kResultOk);
	EXPECT_NE (font, nullptr);
	int32 metric = 0;
	EXPECT_EQ (scheme->getMetric ("no such metric", &metric), kResultFalse);
	uint32 color = 0;
	EXPECT_EQ (scheme->getColor ("no such colour", &color), kResultFalse);
}

TEST_F (HostViewTest, BridgeDrawsByModeAndNothingWithoutAPort)
{
	auto* polygon = static_cast<IHostPolygon*> (ClassFactory::instance ()->createInstanceByID (IHostPolygon2::iid));
	ASSERT_NE (polygon, nullptr);
	int32 corner[2] = {0, 0};
	polygon->addPoint (corner);
	// Whole and fractional points go into the same polygon, which ends up as the triangle (0, 0),
	// (10.5, 0), (5, 8).
	polygon->addPointDouble (10.5, 0.0);
	polygon->addPointDouble (5.0, 8.0);

	struct Case
	{
		// The mode decides how many engine calls one shape makes: 0 and 1 give one each, 2 gives
		// two, and 3 gives none.
		int32 mode;
		int rects, ellipses;
	};
	const Case cases[] = {{0, 1, 1}, {1, 1, 1}, {2, 2, 2}, {3, 0, 0}};
	for (const Case& c : cases)
	{
		// Each mode starts with an empty log and a bridge of its own, so the counts belong to this
		// case alone.
		engine->log.clear ();
		auto* bridge = new UHostDrawPort (device);
		int32 rect[4] = {1, 1, 20, 20};
		bridge->drawRect (rect, c.mode);
		bridge->drawEllipse (rect, c.mode);
		bridge->release ();
		EXPECT_EQ (count ("drawRect"), c.rects) << "mode " << c.mode;
		// An ellipse may reach the engine as an ellipse or as a path, so the two are added up. For
		// mode 2 the sum has to be 2, whichever way was taken.
		EXPECT_EQ (count ("drawEllipse") + count ("drawPath"), c.ellipses) << "mode " << c.mode;
	}

	engine->log.clear ();
	// A bridge without a port, made on the stack and therefore not released. Its calls must return
	// without touching the engine.
	UHostDrawPort none (nullptr);
	int32 rect[4] = {1, 1, 20, 20};
	none.drawRect (rect, 2);
	none.drawPolygon (polygon, 2);
	// Filled with 7 beforehand, so an untouched array can be told from one that was written with
	// zeros.
	int32 clip[4] = {7, 7, 7, 7};
	none.getClip (clip);
	EXPECT_EQ (clip[0], 7);
	EXPECT_TRUE (engine->log.empty ());
	polygon->release ();
}

TEST (UHostOffscreenDevice, RaisesAlphaOnlyBelowTheMinimum)
{
	auto* target = static_cast<IHostDrawTarget*> (ClassFactory::instance ()->createInstanceByID (IHostDrawTarget::iid));
	ASSERT_NE (target, nullptr);
	void* bitmap = nullptr;
	EXPECT_EQ (target->getOffscreenBitmap (&bitmap, 0), kResultFalse) << "no offscreen yet";
	ASSERT_EQ (target->createOffscreen (4, 3), kResultOk);
	EXPECT_EQ (target->createOffscreen (4, 3), kResultFalse);
	// The context is a made-up pointer, so the call has to refuse before using it.
	EXPECT_EQ (target->attachToContext (reinterpret_cast<void*> (1)), kResultFalse) << "a port exists";

	ASSERT_EQ (target->getOffscreenBitmap (&bitmap, 255), kResultOk);
	ASSERT_NE (bitmap, nullptr);
	DIBSECTION section {};
	// GetObjectW fills the whole DIBSECTION only for a bitmap made as a DIB section; for other
	// bitmaps it returns a smaller size. Getting the full size means that bmBits can be read
	// directly.
	ASSERT_EQ (GetObjectW (static_cast<HBITMAP> (bitmap), sizeof (section), &section), int (sizeof (section)));
	auto* pixels = static_cast<uint8*> (section.dsBm.bmBits);
	ASSERT_NE (pixels, nullptr);
	// Pixels are four bytes in the order blue, green, red, alpha, so index 3 is the alpha of the
	// first pixel.
	EXPECT_EQ (pixels[3], 0) << "255 leaves the bitmap unchanged";

	ASSERT_EQ (target->getOffscreenBitmap (&bitmap, 128), kResultOk);
	ASSERT_EQ (GetObjectW (static_cast<HBITMAP> (bitmap), sizeof (section), &section), int (sizeof (section)));
	pixels = static_cast<uint8*> (section.dsBm.bmBits);
	EXPECT_EQ (pixels[3], 128);
	// Alpha of the last pixel: 4 pixels by 4 bytes by 3 rows are 48 bytes, so its index is 47.
	// Checking both ends shows that the whole bitmap was raised. Rows of 16 bytes need no padding.
	EXPECT_EQ (pixels[4 * 4 * 3 - 1], 128);
	target->release ();
}

// The handle is the offscreen's own: what the client draws through the
// device is in it, and every call answers the same handle. Engines that hand
// out copies refuse.
TEST (UHostOffscreenDevice, AnswersTheOffscreensOwnBitmapOrRefuses)
{
	auto* target = static_cast<IHostDrawTarget*> (ClassFactory::instance ()->createInstanceByID (IHostDrawTarget::iid));
	ASSERT_NE (target, nullptr);
	ASSERT_EQ (target->createOffscreen (4, 3), kResultOk);
	IHostDrawDevice* device = nullptr;
	// The device is another interface of the same target and comes with its own reference,
	// released separately below.
	ASSERT_EQ (target->queryInterface (IHostDrawDevice::iid, reinterpret_cast<void**> (&device)), kResultOk);
	void* first = nullptr;
	// Taken before anything is drawn, so the pixel check further down can tell a live handle from
	// a snapshot.
	ASSERT_EQ (target->getOffscreenBitmap (&first, 255), kResultOk);
	const int32 whole[4] = {0, 0, 4, 3};
	device->setBrush (0xFF2040C0, 1.0f);
	device->drawRect (whole, 1);
	void* second = nullptr;
	ASSERT_EQ (target->getOffscreenBitmap (&second, 255), kResultOk);
	EXPECT_EQ (second, first) << "one handle, not one per call";
	DIBSECTION section {};
	ASSERT_EQ (GetObjectW (static_cast<HBITMAP> (first), sizeof (section), &section), int (sizeof (section)));
	auto* pixels = static_cast<uint8*> (section.dsBm.bmBits);
	ASSERT_NE (pixels, nullptr);
	// The brush 0xFF2040C0 is stored with its lowest byte first: blue 0xC0, then green 0x40.
	EXPECT_EQ (pixels[0], 0xC0) << "the drawing reached the handle given out before it";
	EXPECT_EQ (pixels[1], 0x40);
	device->release ();
	target->release ();

	// One GDI+ factory at a time: the default engine's would shut GDI+ down under the new one.
	setGraphicsFactory (nullptr);
	// The factories are created with the table, and the loop installs them one after the other.
	// The D2D entry is null where Direct2D isn't available, and the loop passes over it.
	struct Engine
	{
		const char* name;
		IGraphicsFactory* factory;
	} engines[] = {
	    {"GDI+", new Graphics::GdiPlusFactory},
	    {"D2D", Graphics::isD2DAvailable () ? new Graphics::D2DFactory : nullptr},
	};
	for (const Engine& engine : engines)
	{
		if (!engine.factory)
			continue;
		SCOPED_TRACE (engine.name);
		setGraphicsFactory (engine.factory);
		target = static_cast<IHostDrawTarget*> (ClassFactory::instance ()->createInstanceByID (IHostDrawTarget::iid));
		ASSERT_NE (target, nullptr);
		if (target->createOffscreen (4, 3) == kResultOk)
		{
			// Pointing the variable at itself is just a handy non-null start value. It must be
			// null after the refusal, so a caller can't mistake a leftover for a bitmap.
			void* copy = &copy;
			EXPECT_EQ (target->getOffscreenBitmap (&copy, 255), kResultFalse);
			EXPECT_EQ (copy, nullptr);
		}
		else
			ADD_FAILURE () << "no offscreen";
		target->release ();
		// The target goes first, then the factory is uninstalled, and only then is the reference
		// from new released, so nothing is still set to a factory that is gone.
		setGraphicsFactory (nullptr);
		engine.factory->release ();
	}
}

} // namespace hostview_test

namespace hostview_test {

// A client of the earlier generation: logs what the view passes on.
class OldClient: public IHostViewClient, public INativePlugViewOld2
{
public:
	// Either old id gets the INativePlugViewOld2 pointer. The newer plug view and client ids fall
	// to the last branch, which leaves the view only the old interfaces to work with.
	tresult queryInterface (const uint8* iid, void** obj) override
	{
		if (isPlugId (iid, FUnknown::iid))
			*obj = static_cast<IHostViewClient*> (this);
		else if (isPlugId (iid, INativePlugViewOld::iid) || isPlugId (iid, INativePlugViewOld2::iid))
			*obj = static_cast<INativePlugViewOld2*> (this);
		else
		{
			*obj = nullptr;
			return kNoInterface;
		}
		count++;
		return kResultOk;
	}
	uint32 addRef () override { return ++count; }
	uint32 release () override { return --count; }
	FUnknown* unknown () { return static_cast<IHostViewClient*> (this); }

	tresult draw (IHostDrawDevice*, const int32*) override { return kResultOk; }
	tresult mouseDown (int32, int32, int32) override { return kResultFalse; }
	tresult attachToParent (void*) override { return note ("attach"); }
	tresult detach () override { return note ("detach"); }
	tresult idle () override { return note ("idle"); }
	tresult wheel (float) override { return kResultFalse; }
	tresult keyDown (int32 character, int32, int32) override { return note ("down " + std::to_string (character)); }
	// Logs only left and right. That is enough to tell a frame with its position from a bare size.
	tresult setExtent (int32* r) override { return note ("extent " + std::to_string (r[0]) + " " + std::to_string (r[2])); }
	tresult setFocused (bool state) override { return note (state ? "focus" : "unfocus"); }
	tresult getExtent (int32* rect) override
	{
		const int32 extent[4] = {5, 6, 45, 26};
		for (int i = 0; i < 4; i++)
			rect[i] = extent[i];
		return kResultOk;
	}
	tresult setHostFrame (INativePlugFrameOld*) override { return kResultOk; }
	tresult keyUp (int32 character, int32, int32) override { return note ("up " + std::to_string (character)); }

	// Returns kResultOk for every logged call, so a key noted here also counts as handled by the
	// client.
	tresult note (const std::string& what)
	{
		log.push_back (what);
		return kResultOk;
	}
	uint32 count = 1;
	std::vector<std::string> log;
};

class HostViewWindowTest: public WindowWorldTest
{
protected:
	void SetUp () override
	{
		WindowWorldTest::SetUp ();
		window = new OpenedTestWindow;
		window->setAttached (true);
		gDesktop->addWindow (window);
	}
	void TearDown () override
	{
		gDesktop->removeWindow (window);
		window->release ();
		// Delivers what is still queued after the window has gone, but before the base fixture
		// takes its world down.
		gMessenger->deliver ();
		WindowWorldTest::TearDown ();
	}
	UWindow* window = nullptr;
};

TEST_F (HostViewWindowTest, OldClientFollowsTheViewsLife)
{
	OldClient client;
	UHostView* view = makeHostView ();
	ASSERT_NE (view, nullptr);
	view->getInterface ()->setClient (client.unknown ());
	EXPECT_EQ (frameOf (view), Rect (5, 6, 45, 26)) << "the extent as it is";
	// The view isn't in a window yet. The log holding nothing but "idle" also shows that setting
	// the client neither attached it nor sent it an extent.
	gDesktop->onIdle (0);
	EXPECT_EQ (client.log, (std::vector<std::string> {"idle"})) << "registered with the desktop";

	client.log.clear ();
	window->addView (view);
	// Only the first entry is checked, as attaching has to come before whatever else the view
	// passes on.
	EXPECT_EQ (client.log.front (), "attach");
	client.log.clear ();
	EXPECT_TRUE (view->onKeyDown (UKeyCode (char16 (0x1E41), 0, 0)));
	EXPECT_TRUE (view->onKeyUp (UKeyCode (u'b', 0, 0)));
	view->focusGained ();
	view->setFrame (URect (2, 2, 22, 12), false);
	// 0x1E41 is cut to its low byte 0x41, which is 65, and 'b' is 98. The frame from 2 to 22 is
	// logged as "extent 2 22"; a bare size would have read "extent 0 20".
	EXPECT_EQ (client.log, (std::vector<std::string> {"down 65", "up 98", "focus", "extent 2 22"}))
	    << "keys as their low 8 bits; the frame with its position";

	client.log.clear ();
	// Removing hands the view back to the test, which goes on using it and releases it at the end.
	window->removeView (view);
	EXPECT_EQ (client.log.back (), "detach");
	view->getInterface ()->setClient (nullptr);
	client.log.clear ();
	gDesktop->onIdle (0);
	EXPECT_TRUE (client.log.empty ()) << "still registered, but no client to tell";
	EXPECT_EQ (client.count, 1u);
	view->release ();
}

TEST_F (HostViewWindowTest, ActivationRemembersAndRestoresThePreviousWindow)
{
	auto* other = new OpenedTestWindow;
	gDesktop->addWindow (other);
	UHostView* view = makeHostView ();
	window->addView (view);
	// Makes other the active window, so there is a previous one to remember that differs from the
	// view's own.
	gDesktop->setActiveWindow (other);

	EXPECT_EQ (view->setActive (true), kResultOk);
	EXPECT_EQ (gDesktop->getActiveWindow (), window);
	// A second activation is refused and must not overwrite the remembered window, or the view's
	// own window would be stored as the one to return to.
	EXPECT_EQ (view->setActive (true), kResultFailed) << "a previous window is held already";
	EXPECT_EQ (view->setActive (false), kResultOk);
	EXPECT_EQ (gDesktop->getActiveWindow (), other);
	// The restore above used up the remembered window, so there is nothing left to go back to.
	EXPECT_EQ (view->setActive (false), kResultFailed);
	EXPECT_EQ (gDesktop->getActiveWindow (), other) << "nothing changed";

	window->removeView (view);
	view->release ();
	gDesktop->removeWindow (other);
	other->release ();
}

} // namespace hostview_test
