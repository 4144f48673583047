#pragma once
// An engine device that paints into a memory bitmap: filled and outlined
// rectangles, and horizontal or vertical lines, in the colours last set. The
// fixture gives a window of 100 x 100 drawn through it, with a scheme of its
// own as the main scheme.

#include "gui/app/uwindow.h"
#include "gui/draw/uphysicaldrawdevice.h"
#include "gui/draw/uscheme.h"
#include "../draw/bitmapengine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace testing_views {

using namespace testing_draw;

// A root that counts as shown on screen, as a shown window does.
class VisibleRoot: public UView
{
public:
	using UView::UView;
	bool isVisible () const override { return (viewFlags & kShown) != 0; }
};

class PaintingDevice: public BitmapDevice
{
public:
	using BitmapDevice::BitmapDevice;

	tresult setFillColor (uint32 color) override
	{
		fill = color;
		return RecordingEngineDevice::setFillColor (color);
	}
	tresult setLineColor (uint32 color) override
	{
		line = color;
		return RecordingEngineDevice::setLineColor (color);
	}
	tresult drawRect (const double r[4], uint32 mode) override
	{
		RecordingEngineDevice::drawRect (r, mode);
		if (mode & kDrawFill)
			paint (int32 (r[0]), int32 (r[1]), int32 (r[0] + r[2]), int32 (r[1] + r[3]), fill);
		if (mode & kDrawOutline)
		{
			// The outline runs through pixel centres.
			const int32 l = int32 (std::floor (r[0])), t = int32 (std::floor (r[1]));
			const int32 rr = int32 (std::floor (r[0] + r[2])), b = int32 (std::floor (r[1] + r[3]));
			paint (l, t, rr + 1, t + 1, line);
			paint (l, b, rr + 1, b + 1, line);
			paint (l, t, l + 1, b + 1, line);
			paint (rr, t, rr + 1, b + 1, line);
		}
		return kResultOk;
	}
	tresult drawLine (const double from[2], const double to[2]) override
	{
		RecordingEngineDevice::drawLine (from, to);
		const int32 x0 = int32 (std::floor (std::min (from[0], to[0]))), x1 = int32 (std::floor (std::max (from[0], to[0])));
		const int32 y0 = int32 (std::floor (std::min (from[1], to[1]))), y1 = int32 (std::floor (std::max (from[1], to[1])));
		if (x0 == x1 || y0 == y1)
			paint (x0, y0, x1 + 1, y1 + 1, line);
		return kResultOk;
	}

	void paint (int32 l, int32 t, int32 r, int32 b, uint32 color)
	{
		for (int32 y = std::max (t, 0); y < std::min (b, target->height); y++)
			for (int32 x = std::max (l, 0); x < std::min (r, target->width); x++)
				target->at (x, y) = color;
	}

	uint32 fill = 0;
	uint32 line = 0;
};

class PaintedWindowTest: public ::testing::Test
{
protected:
	static constexpr uint32 kBlank = 0x00000000;

	void SetUp () override
	{
		scheme = new UScheme;
		UScheme::setMainScheme (scheme);
		scheme->release ();
		pixels = new MemoryBitmap (100, 100);
		engine = new PaintingDevice (pixels);
		device = new UPhysicalDrawDevice;
		device->setEngineDevice (engine);
		window.setDrawDevice (device);
	}
	void TearDown () override
	{
		window.removeAllViews ();
		window.setDrawDevice (nullptr);
		device->release ();
		engine->release ();
		pixels->release ();
		UScheme::setMainScheme (nullptr);
	}

	void paintWindow () { window.passRectToSubviews (URect (0, 0, 100, 100)); }
	uint32 at (int32 x, int32 y) { return pixels->at (x, y); }

	UScheme* scheme = nullptr;
	MemoryBitmap* pixels = nullptr;
	PaintingDevice* engine = nullptr;
	UPhysicalDrawDevice* device = nullptr;
	UWindow window {URect (0, 0, 100, 100), 0, "window"};
};

} // namespace testing_views
