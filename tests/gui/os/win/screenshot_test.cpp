// What a framework window with native controls looks like on the stand-in:
// its pixels compared with a reference image.

#include "gui/os/win/mscontrol.h"

#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/controls/uplatformcheckbox.h"
#include "gui/controls/uplatformprogressbar.h"
#include "gui/controls/utextbutton.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/ucolor.h"
#include "gui/os/win/mseventhandler.h"
#include "gui/os/win/mswindow.h"

#include "isolatedworld.h"
#include "platformstatekept.h"
#ifndef _WIN32
#include "winposix/testing.h"
namespace testing_ = winposix::testing;
#else
#include "windows/testcontrols.h"
#include "windows/widecalls.h"
namespace testing_ = wintesting;
#endif

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifndef _WIN32
// Stand-in only: the reference image is the stand-in's drawing; Windows draws
// the controls by its theme.
namespace {

class PlainController: public UController
{
public:
	PlainController () : UController (1) {}
};

class ShotWindow: public UWindow
{
public:
	ShotWindow () : UWindow (URect (0, 0, 200, 70), 0, "Shot") { setFrame (URect (40, 40, 240, 110), false); }
	int32 getWindowType () const override { return kFloating; }
};

struct Image
{
	int width = 0;
	int height = 0;
	std::vector<uint32_t> pixels;  // 0xAARRGGBB
};

std::string fixturePath (const char* name)
{
	const char* root = std::getenv ("TRACKLOFT_FIXTURES");
	return std::string (root ? root : TRACKLOFT_FIXTURES_DIR) + "/images/" + name;
}

// A binary PPM (P6, maximum 255); false when the file is none.
bool readPpm (const std::string& path, Image& image)
{
	std::ifstream in (path, std::ios::binary);
	std::string magic;
	int maximum = 0;
	if (!(in >> magic >> image.width >> image.height >> maximum) || magic != "P6" || maximum != 255)
		return false;
	in.get ();
	std::vector<unsigned char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char> ());
	if (bytes.size () != static_cast<size_t> (image.width) * image.height * 3)
		return false;
	image.pixels.resize (static_cast<size_t> (image.width) * image.height);
	for (size_t i = 0; i < image.pixels.size (); i++)
		image.pixels[i] = 0xFF000000u | (uint32_t (bytes[i * 3]) << 16) | (uint32_t (bytes[i * 3 + 1]) << 8) | bytes[i * 3 + 2];
	return true;
}

void writePpm (const std::string& path, const Image& image)
{
	std::ofstream out (path, std::ios::binary);
	out << "P6\n" << image.width << " " << image.height << "\n255\n";
	for (uint32_t p : image.pixels)
	{
		char rgb[3] = {char ((p >> 16) & 0xFF), char ((p >> 8) & 0xFF), char (p & 0xFF)};
		out.write (rgb, 3);
	}
}

bool isNear (uint32_t a, uint32_t b)
{
	for (int shift : {0, 8, 16})
		if (std::abs (int ((a >> shift) & 0xFF) - int ((b >> shift) & 0xFF)) > 8)
			return false;
	return true;
}

void paintAll ()
{
	MSG message;
	while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
		DispatchMessageW (&message);
}

} // namespace

// The image pins the stand-in's own drawing of the controls. The titles are
// empty on purpose: text comes from the machine's fonts, antialiased and
// varying with the fonts installed, so it stays out of the image.
TEST (NativeControlScreenshot, ButtonCheckBoxAndHalfProgressLookAsRecorded)
{
	// The window classes the window registers go again with it.
	PlatformStateKept platformState;
	IsolatedWorld world;
	PlainController controller;
	KillTimer (frameWindow, kFrameTimerID);
	MsWindow::setMaker (nullptr);

	ShotWindow* window = new ShotWindow;
	// A dialog's grey, which the check box takes over through the parent.
	window->setBackgroundColor (UBrush (UColor (0xFFD4D0C8u)));
	UIntValue* checked = new UIntValue (0, 1);
	checked->setIntValue (1);
	UIntValue* half = new UIntValue (0, 200);
	half->setIntValue (100);
	window->addView (new UTextButton (URect (10, 10, 90, 34), nullptr, "", 0));
	window->addView (new UPlatformCheckBox (URect (10, 44, 90, 60), checked, ""));
	window->addView (new UPlatformProgressBar (URect (100, 16, 190, 30), half, 0));
	ASSERT_TRUE (window->show ());
	HWND handle = window->getNativeHandle ();
	ASSERT_NE (handle, nullptr);
	paintAll ();

	Image shot;
	ASSERT_TRUE (testing_::readWindowPixels (handle, shot.pixels, shot.width, shot.height));
	for (uint32_t& p : shot.pixels)
		p |= 0xFF000000u;
	const std::string reference = fixturePath ("native_controls.ppm");
	// Set to a path to record a new reference there (look at it before use).
	if (const char* record = std::getenv ("TRACKLOFT_RECORD_SCREENSHOT"))
		writePpm (record, shot);

	Image expected;
	ASSERT_TRUE (readPpm (reference, expected)) << reference;
	ASSERT_EQ (shot.width, expected.width);
	ASSERT_EQ (shot.height, expected.height);
	int differing = 0;
	for (size_t i = 0; i < shot.pixels.size (); i++)
		if (!isNear (shot.pixels[i], expected.pixels[i]))
			differing++;
	EXPECT_LE (differing, 4) << "pixels that differ from " << reference;

	gDesktop->clearFocus ();
	gDesktop->removeWindow (window);
	window->release ();
	checked->release ();
	half->release ();
}
#endif
