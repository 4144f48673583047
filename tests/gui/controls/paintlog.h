#pragma once
// A draw device for the knob, display, scale and texture tests that notes the
// bitmaps, rectangles and pie segments drawn, with the brush colour and the
// bitmap's opacity at the time.

#include "../app/windowtesting.h"
#include "../draw/bitmapengine.h"
#include "gui/app/uvalue.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/ufont.h"
#include "gui/draw/uphysicaldrawdevice.h"
#ifndef _WIN32
#include "winposix/testing.h"
#else
#include "windows/testcontrols.h"
#endif

#include <deque>
#include <string>
#include <vector>

namespace controls_paint {

struct Painted
{
	enum Kind
	{
		kBitmapRect,
		kBitmap,
		kFillRect,
		kFillArc
	};
	Kind kind;
	UBitmap* bitmap = nullptr;
	Rect source;
	Rect destination;  // a bitmap drawn at a point: the point as left and top
	int32 mode = 0;
	float start = 0.f, sweep = 0.f;
	uint32 color = 0;  // the brush for fills, 0xAARRGGBB
	double opacity = 1.0;
};

class PaintLog: public UPhysicalDrawDevice
{
public:
	void drawBitmapRect (UBitmap* bitmap, const URect& source, const URect& destination, int16 mode) override
	{
		list.push_back ({Painted::kBitmapRect, bitmap, source.rect, destination.rect, mode, 0.f, 0.f, 0,
		                 bitmap ? bitmap->getOpacity () : 1.0});
	}
	void drawBitmap (UBitmap* bitmap, const UPoint& p, int16 mode) override
	{
		list.push_back ({Painted::kBitmap, bitmap, Rect (), Rect (p.point.x, p.point.y, p.point.x, p.point.y), mode,
		                 0.f, 0.f, 0, bitmap ? bitmap->getOpacity () : 1.0});
	}
	void fillRect (const URect& rect) override
	{
		list.push_back ({Painted::kFillRect, nullptr, Rect (), rect.rect, 0, 0.f, 0.f, brushColor ()});
	}
	void fillArc (const URect& rect, float start, float sweep) override
	{
		list.push_back ({Painted::kFillArc, nullptr, Rect (), rect.rect, 0, start, sweep, brushColor ()});
	}
	void setBrushColor (int32 predefined) override
	{
		UColor color;
		color.setPredefined (predefined);
		brush = color.getARGB ();
	}
	void setBrush (const UBrush& b) override { brush = b.getColor ().getARGB (); }
	void drawStringInRect (const char16* text, const URect& rect, int32, int32) override
	{
		texts.push_back ({text ? text : u"", rect.rect, getFont ().getColor ().getARGB ()});
	}

	std::vector<Painted> ofKind (Painted::Kind kind) const
	{
		std::vector<Painted> result;
		for (const Painted& p : list)
			if (p.kind == kind)
				result.push_back (p);
		return result;
	}
	uint32 brushColor () const { return brush; }

	struct Text
	{
		std::u16string text;
		Rect rect;
		uint32 color;
	};
	std::vector<Painted> list;
	std::vector<Text> texts;
	uint32 brush = 0;
};

// A plain view tree's top that draws through a paint log and counts as shown.
class PaintRoot: public UView
{
public:
	explicit PaintRoot (const URect& frame = URect (0, 0, 400, 300)) : UView (frame, nullptr)
	{
		log = new PaintLog;
		setDrawDevice (log);
	}
	~PaintRoot () override
	{
		removeAllViews ();
		setDrawDevice (nullptr);
		log->release ();
	}
	bool isVisible () const override { return true; }
	// Takes over the caller's reference.
	template <class T>
	T* place (T* view)
	{
		addView (view);
		return view;
	}

	PaintLog* log = nullptr;
};

// A control whose mouse follows a script, for the controls that follow the
// held button in a loop of their own: each pass takes the next point, and the
// button is up once the points are gone.
template <class Base>
class ScriptedMouse: public Base
{
public:
	using Base::Base;
	bool getMousePosition (UPoint& where) override
	{
		if (path.empty ())
			return false;
		where = UPoint (path.front ());
		return true;
	}
	uint16 getMouseButtons () override
	{
		if (started)
			path.pop_front ();
		started = true;
		return path.empty () ? 0 : 1;
	}
	// Presses at the first point and follows the others, the device's button
	// held meanwhile.
	bool press (std::deque<Point> points)
	{
		path = std::move (points);
		started = false;
#ifndef _WIN32
		winposix::testing::pressMouseButton (winposix::testing::MouseButton::left);
		bool handled = this->mouseDown (UPoint (path.front ()));
		winposix::testing::releaseMouseButton (winposix::testing::MouseButton::left);
#else
		wintesting::pressMouseButton (wintesting::MouseButton::left);
		bool handled = this->mouseDown (UPoint (path.front ()));
		wintesting::releaseMouseButton (wintesting::MouseButton::left);
#endif
		return handled;
	}

	std::deque<Point> path;
	bool started = false;
};

// Memory bitmaps and logged filters as the engine, and a root of 400 x 300
// that notes the drawing. Objects handed to keep are released at the end, last
// first.
class PaintingTest: public WindowWorldTest
{
protected:
	void SetUp () override
	{
		WindowWorldTest::SetUp ();
		factory = new testing_draw::BitmapFactory (engineLog);
		setGraphicsFactory (factory);
		factory->release ();
		root = new PaintRoot;
	}
	void TearDown () override
	{
		delete root;
		for (auto it = held.rbegin (); it != held.rend (); ++it)
			(*it)->release ();
		setGraphicsFactory (nullptr);
		WindowWorldTest::TearDown ();
	}

	template <class T>
	T* keep (T* object)
	{
		held.push_back (object);
		return object;
	}
	// Every pixel one ARGB colour.
	UBitmap* bitmap (int32 w, int32 h, uint32 argb = 0xFF808080u)
	{
		auto* result = keep (new UBitmap (UPoint (w, h)));
		testing_draw::MemoryBitmap* memory = testing_draw::asMemory (result->getPlatformBitmap ());
		for (int32 y = 0; y < h; y++)
			for (int32 x = 0; x < w; x++)
				memory->at (x, y) = argb;
		return result;
	}
	// A float value 0..1 at v that notifies at once.
	UFloatValue* floatValue (float v)
	{
		auto* result = keep (new UFloatValue (0.f, 1.f));
		result->setFloatValue (v);
		result->setImmediateNotification (true);
		return result;
	}
	// Placed in the root, which gains a reference of its own.
	template <class T>
	T* shown (T* view)
	{
		view->addRef ();
		return root->place (view);
	}
	// What the view draws over its whole size.
	std::vector<Painted> drawn (UView* view)
	{
		root->log->list.clear ();
		view->passRectToSubviews (URect (0, 0, view->getWidth (), view->getHeight ()));
		return root->log->list;
	}

	testing_draw::EngineLog engineLog;
	testing_draw::BitmapFactory* factory = nullptr;
	PaintRoot* root = nullptr;
	std::vector<CmObject*> held;
};

} // namespace controls_paint
