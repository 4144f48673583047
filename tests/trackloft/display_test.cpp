// The upload program on an X display: started without an argument under an
// Xvfb server of the test's own, it shows its alert on the screen, and a key
// pressed there answers it.

#include "xvfbserver.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#ifdef TRACKLOFT_PROGRAM

namespace {

std::string titleOf (Display* display, ::Window window)
{
	Atom name = XInternAtom (display, "_NET_WM_NAME", False);
	Atom type;
	int format;
	unsigned long count, after;
	unsigned char* data = nullptr;
	std::string title;
	if (XGetWindowProperty (display, window, name, 0, 256, False, AnyPropertyType, &type, &format, &count, &after,
	                        &data) == Success &&
	    data)
	{
		title.assign (reinterpret_cast<char*> (data), count);
		XFree (data);
	}
	return title;
}

// A shown top-level window with that title; 0 when there is none.
::Window findShown (Display* display, const std::string& title)
{
	::Window root, parent, *children = nullptr;
	unsigned count = 0;
	::Window found = 0;
	if (!XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count))
		return 0;
	for (unsigned i = 0; i < count && !found; i++)
	{
		XWindowAttributes a {};
		if (XGetWindowAttributes (display, children[i], &a) && a.map_state == IsViewable &&
		    titleOf (display, children[i]) == title)
			found = children[i];
	}
	if (children)
		XFree (children);
	return found;
}

} // namespace

TEST (TrackloftOnDisplay, TheAlertOfAStartWithoutArgumentShowsOnTheScreenAndAKeyAnswersIt)
{
	XvfbServer server;
	if (!server.start ())
		GTEST_SKIP () << server.error ();
	Display* display = XOpenDisplay (server.name ().c_str ());
	ASSERT_NE (display, nullptr);

	char pattern[] = "/tmp/trackloft-display-XXXXXX";
	ASSERT_NE (mkdtemp (pattern), nullptr);
	std::string base = pattern;
	for (const char* folder : {"/home", "/runtime"})
		std::filesystem::create_directories (base + folder);
	std::vector<std::string> settings = {
	    "HOME=" + base + "/home",
	    "XDG_RUNTIME_DIR=" + base + "/runtime",
	    "DISPLAY=" + server.name (),
	    "WINPOSIX_TEXT_LOG=" + base + "/texts",
	    "PATH=/usr/bin:/bin",
	};
	std::vector<char*> environment;
	for (std::string& setting : settings)
		environment.push_back (setting.data ());
	environment.push_back (nullptr);
	const char* program = TRACKLOFT_PROGRAM;
	char* argv[] = {const_cast<char*> (program), nullptr};
	pid_t child = -1;
	ASSERT_EQ (posix_spawn (&child, program, nullptr, nullptr, argv, environment.data ()), 0);

	// The alert appears on the screen, with more on it than a background.
	::Window alert = 0;
	std::set<unsigned long> colours;
	auto until = std::chrono::steady_clock::now () + std::chrono::seconds (60);
	while (std::chrono::steady_clock::now () < until && colours.size () < 3)
	{
		std::this_thread::sleep_for (std::chrono::milliseconds (50));
		alert = findShown (display, "Zelmorith Trackloft");
		if (!alert)
			continue;
		XWindowAttributes a {};
		if (!XGetWindowAttributes (display, alert, &a))
			continue;
		colours.clear ();
		if (XImage* image = XGetImage (display, alert, 0, 0, static_cast<unsigned> (a.width),
		                               static_cast<unsigned> (a.height), AllPlanes, ZPixmap))
		{
			for (int y = 0; y < a.height; y += 2)
				for (int x = 0; x < a.width; x += 2)
					colours.insert (XGetPixel (image, x, y) & 0xFFFFFF);
			XDestroyImage (image);
		}
	}
	ASSERT_NE (alert, 0u) << "no alert on the screen";
	EXPECT_GE (colours.size (), 3u) << "the alert shows nothing drawn";

	// The icon area, 50 by 50 at the top left inside the margin of 10, shows the
	// warning icon: pixels other than the dialog's background, around the
	// middle of the area.
	int iconPixels = 0;
	int leftPixels = 0;
	int upperPixels = 0;
	if (XImage* image = XGetImage (display, alert, 0, 0, 70, 70, AllPlanes, ZPixmap))
	{
		const unsigned long background = XGetPixel (image, 0, 0) & 0xFFFFFF;
		for (int y = 10; y < 60; y++)
			for (int x = 10; x < 60; x++)
				if ((XGetPixel (image, x, y) & 0xFFFFFF) != background)
				{
					iconPixels++;
					leftPixels += x < 10 + 9;
					upperPixels += y < 35;
				}
		XDestroyImage (image);
	}
	EXPECT_GE (iconPixels, 50) << "the icon area is empty";
	// The rows above the height of a caption are drawn too.
	EXPECT_GE (upperPixels, 50) << "the icon's top is missing";
	// A 32-pixel icon in the middle leaves 9 pixels free on its left.
	EXPECT_EQ (leftPixels, 0) << "the icon is not in the middle of its area";

	// Return, typed on the screen's keyboard with the pointer over the alert.
	XWindowAttributes a {};
	XGetWindowAttributes (display, alert, &a);
	int x = 0, y = 0;
	::Window ignored;
	XTranslateCoordinates (display, alert, DefaultRootWindow (display), a.width / 2, a.height / 2, &x, &y, &ignored);
	XTestFakeMotionEvent (display, DefaultScreen (display), x, y, 0);
	XTestFakeKeyEvent (display, XKeysymToKeycode (display, XK_Return), True, 0);
	XTestFakeKeyEvent (display, XKeysymToKeycode (display, XK_Return), False, 0);
	XSync (display, False);

	int status = 0;
	bool ended = false;
	until = std::chrono::steady_clock::now () + std::chrono::seconds (60);
	while (std::chrono::steady_clock::now () < until && !(ended = waitpid (child, &status, WNOHANG) == child))
		std::this_thread::sleep_for (std::chrono::milliseconds (20));
	if (!ended)
	{
		kill (child, SIGKILL);
		waitpid (child, &status, 0);
	}
	ASSERT_TRUE (ended) << "the program did not end once the alert was answered";
	ASSERT_TRUE (WIFEXITED (status));
	EXPECT_EQ (WEXITSTATUS (status), 2);  // no argument
	std::ifstream texts (base + "/texts");
	std::string drawn ((std::istreambuf_iterator<char> (texts)), std::istreambuf_iterator<char> ());
	EXPECT_NE (drawn.find ("You cannot start the Zelmorith Trackloft directly."), std::string::npos);

	XCloseDisplay (display);
	std::error_code error;
	std::filesystem::remove_all (base, error);
}

#endif
