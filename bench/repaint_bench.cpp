// Repainting a dialog of 50 controls (captions, buttons, check boxes, edit
// fields and value displays made by the view builder, in the scheme the
// application runs with) through the view tree and presenting it on an Xvfb
// display, against cairo drawing the same primitives for the same rectangles
// (a caption's text; a filled box, a frame and a line of text for the other
// controls) into an image and putting it on an X window of the same size;
// with and without shared memory on both sides: similar work, not the same
// pixels, so the table gives no ratio. Starts an Xvfb server of its own.

#include "benchcontroller.h"
#include "benchpair.h"
#include "standintext.h"

#include "base/fupdatehandler.h"
#include "gui/app/icontroller.h"
#include "gui/app/utextvalue.h"
#include "gui/app/uvalue.h"
#include "gui/app/uview.h"
#include "gui/app/uwindow.h"
#include "gui/draw/uscheme.h"
#include "gui/skin/uiwizard.h"

#include "winposix/testing.h"
#include "xvfbserver.h"

#include <windows.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <cairo.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 420;

XvfbServer& server ()
{
	static XvfbServer s;
	static bool started = s.start (1280, 1024);
	(void) started;
	return s;
}

// One control of the dialog: what it is, where, and the text it shows (a
// caption's, button's or check box's title, a field's value).
struct Control
{
	const char* element;
	int x, y, w, h;
	std::string text;
	std::string name;  // the name of its value, none for a caption
};

bool isField (const Control& c)
{
	return c.element == std::string ("edit") || c.element == std::string ("text");
}

// Five columns of ten, as a settings dialog lays them out: captions, buttons,
// check boxes, edit fields and value displays.
std::vector<Control> controls ()
{
	static const char* const kinds[] = {"label", "button", "checkbox", "edit", "text"};
	std::vector<Control> all;
	for (int column = 0; column < 5; column++)
		for (int row = 0; row < 10; row++)
		{
			const std::string n = std::to_string (row * 5 + column);
			Control c {kinds[column], 8 + column * 126, 8 + row * 40, 118, 24, column >= 3 ? "Value " : "Item ", ""};
			c.text += n;
			if (column > 0)
				c.name = "v" + n;
			all.push_back (c);
		}
	return all;
}

// As the program describes its dialogs: captions by their titles, buttons
// and check boxes with titles and values, the fields framed, showing their
// values from the left.
std::string dialogDescription ()
{
	std::string text = "<skin><templates><template name=\"Dialog\" size=\"0,0," + std::to_string (kWidth) + ","
	                   + std::to_string (kHeight) + "\">";
	for (const Control& c : controls ())
	{
		text += std::string ("<") + c.element + " size=\"" + std::to_string (c.x) + "," + std::to_string (c.y) + ","
		        + std::to_string (c.w) + "," + std::to_string (c.h) + "\"";
		if (isField (c))
			text += " style=\"border\" just=\"left\"";
		else
			text += " title=\"" + c.text + "\"";
		if (!c.name.empty ())
			text += " name=\"" + c.name + "\"";
		text += "/>";
	}
	return text + "</template></templates></skin>";
}

// Answers a value for every name, as a dialog's controller does: the
// fields' texts, an on/off value for the others.
class Values: public IController
{
public:
	~Values ()
	{
		for (auto& entry : values)
			entry.second->release ();
	}
	tresult queryInterface (const uint8*, void**) override { return kNoInterface; }
	uint32 addRef () override { return 1; }
	uint32 release () override { return 1; }
	int32 notify (FMessage*) override { return 0; }
	CmObject* getObject (const char8* name) override { return getValue (name); }
	UValue* getValue (const char8* name) override
	{
		UValue*& value = values[name];
		if (value)
			return value;
		for (const Control& c : controls ())
			if (isField (c) && c.name == name)
				return value = new UStringValue (String (c.text.c_str ()).text16 ());
		return value = new UIntValue (0, 1);
	}

private:
	std::map<std::string, UValue*> values;
};

int32 countViews (UView* view)
{
	int32 n = 1;
	for (UView* child : view->getSubviews ())
		n += countViews (child);
	return n;
}

// What a side failed to draw, empty when it drew every control: in each
// control's rectangle pixels other than the dialog's light background, among
// them the dark ink of the text it shows. The framework draws the controls in its
// scheme's look and cairo plain boxes, so the two are compared control by
// control, not pixel for pixel. Pixels are 0x..RRGGBB, rows top down.
std::string undrawnControl (const std::vector<uint32_t>& pixels, int width, int height)
{
	if (width < kWidth || height < kHeight || pixels.size () < static_cast<size_t> (width) * height)
		return "an area of " + std::to_string (width) + " x " + std::to_string (height) + " pixels";
	// Right of the last column and below the last row: no control there.
	const uint32_t background = pixels[static_cast<size_t> (kHeight - 3) * width + kWidth - 3] & 0xFFFFFF;
	auto dark = [] (uint32_t p) { return (p >> 16) < 0x80 && ((p >> 8) & 0xFF) < 0x80 && (p & 0xFF) < 0x80; };
	if (dark (background))
		return "a dark ground where the text should stand out";
	for (const Control& c : controls ())
	{
		int drawn = 0, ink = 0;
		for (int y = c.y; y < c.y + c.h; y++)
			for (int x = c.x; x < c.x + c.w; x++)
			{
				uint32_t p = pixels[static_cast<size_t> (y) * width + x] & 0xFFFFFF;
				drawn += p != background;
				ink += p != background && dark (p);
			}
		if (drawn < 20)
			return std::string ("nothing drawn for the ") + c.element + " " + c.text;
		if (ink < 10)
			return std::string ("no text in the ") + c.element + " " + c.text;
	}
	return "";
}

void pump ()
{
	MSG msg;
	while (PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE))
	{
		TranslateMessage (&msg);
		DispatchMessageW (&msg);
	}
}

void framework (benchmark::State& state, bool sharedMemory)
{
	if (server ().name ().empty ())
		return state.SkipWithError (("no X server: " + server ().error ()).c_str ());
	if (!winposix::testing::useDisplay (server ().name ().c_str (), sharedMemory) || !bench::controllerStarted ())
		return state.SkipWithError ("the display or the controller cannot be used");
	UIWizard* wizard = new UIWizard;
	wizard->addDescriptionText (dialogDescription ().c_str ());
	static Values values;
	// The look the controls are made and drawn with: the scheme the
	// application makes when it runs, with the system's colours and the
	// default fonts (a bare scheme has every colour one dark one and no fonts).
	static bool schemed = [] {
		auto* scheme = new UScheme;
		scheme->loadSystemColors ();
		scheme->loadDefaultFonts ();
		UScheme::setMainScheme (scheme);
		UScheme::setDialogScheme (scheme);
		scheme->release ();
		return true;
	}();
	(void) schemed;
	UView* dialog = wizard->createViewFromTemplate ("Dialog", &values, static_cast<UBaseView*> (nullptr));
	auto* window = new UWindow (URect (40, 40, 40 + kWidth, 40 + kHeight), UWindow::kTitleBar | UWindow::kCloseBox,
	                            "Dialog");
	if (!dialog || countViews (dialog) < 51)
		state.SkipWithError ("the dialog's controls were not built");
	else
	{
		window->addView (dialog);
		window->show ();
		pump ();
		winposix::testing::flushDisplay ();
		HWND handle = window->getNativeHandle ();
		std::vector<uint32_t> pixels;
		int width = 0, height = 0;
		std::string undrawn = handle && winposix::testing::readWindowPixels (handle, pixels, width, height)
		                          ? undrawnControl (pixels, width, height)
		                          : "no window";
		if (!undrawn.empty ())
			state.SkipWithError (("the dialog shows " + undrawn).c_str ());
		else
			for (auto _ : bench::timed (state))
			{
				window->invalid ();
				UpdateWindow (handle);
				winposix::testing::flushDisplay ();
			}
		// Closing lets go of the window's reference.
		window->close ();
		window = nullptr;
	}
	pump ();
	if (window)
		window->release ();
	wizard->release ();
	UpdateHandler::instance ()->flushDeferredChanges (nullptr);
	winposix::testing::useDisplay (nullptr);
}

// The same boxes, frames and texts with cairo, put on a window of our own.
struct XTarget
{
	Display* display = nullptr;
	::Window window = 0;
	GC gc = nullptr;
	XImage* image = nullptr;
	XShmSegmentInfo shm {};
	bool shared = false;
	cairo_surface_t* surface = nullptr;

	bool open (const std::string& name, bool sharedMemory)
	{
		display = XOpenDisplay (name.c_str ());
		if (!display)
			return false;
		int screen = DefaultScreen (display);
		window = XCreateSimpleWindow (display, RootWindow (display, screen), 40, 40, kWidth, kHeight, 0, 0, 0);
		XMapWindow (display, window);
		gc = XCreateGC (display, window, 0, nullptr);
		Visual* visual = DefaultVisual (display, screen);
		int depth = DefaultDepth (display, screen);
		shared = sharedMemory && XShmQueryExtension (display);
		if (shared)
		{
			image = XShmCreateImage (display, visual, static_cast<unsigned> (depth), ZPixmap, nullptr, &shm, kWidth, kHeight);
			shm.shmid = shmget (IPC_PRIVATE, static_cast<size_t> (image->bytes_per_line) * kHeight, IPC_CREAT | 0600);
			shm.shmaddr = image->data = static_cast<char*> (shmat (shm.shmid, nullptr, 0));
			shm.readOnly = False;
			XShmAttach (display, &shm);
			XSync (display, False);
			shmctl (shm.shmid, IPC_RMID, nullptr);
		}
		else
		{
			char* data = static_cast<char*> (std::calloc (static_cast<size_t> (kWidth) * kHeight, 4));
			image = XCreateImage (display, visual, static_cast<unsigned> (depth), ZPixmap, 0, data, kWidth, kHeight, 32, 0);
		}
		surface = cairo_image_surface_create_for_data (reinterpret_cast<unsigned char*> (image->data), CAIRO_FORMAT_RGB24,
		                                               kWidth, kHeight, image->bytes_per_line);
		XSync (display, False);
		return true;
	}
	~XTarget ()
	{
		if (surface)
			cairo_surface_destroy (surface);
		if (image && shared)
		{
			XShmDetach (display, &shm);
			shmdt (shm.shmaddr);
			image->data = nullptr;
		}
		if (image)
			XDestroyImage (image);
		if (display)
			XCloseDisplay (display);
	}
	void put ()
	{
		if (shared)
			XShmPutImage (display, window, gc, image, 0, 0, 0, 0, kWidth, kHeight, False);
		else
			XPutImage (display, window, gc, image, 0, 0, 0, 0, kWidth, kHeight);
		XSync (display, False);
	}
};

// Per control what the framework draws for it: a caption's text; a box, its
// frame and the text for the others.
void drawControls (cairo_t* cr, const std::vector<Control>& all)
{
	cairo_set_source_rgb (cr, 0.94, 0.94, 0.94);
	cairo_paint (cr);
	cairo_set_line_width (cr, 1);
	for (const Control& c : all)
	{
		if (c.element != std::string ("label"))
		{
			cairo_rectangle (cr, c.x + 0.5, c.y + 0.5, c.w - 1, c.h - 1);
			cairo_set_source_rgb (cr, 1, 1, 1);
			cairo_fill_preserve (cr);
			cairo_set_source_rgb (cr, 0.5, 0.5, 0.5);
			cairo_stroke (cr);
		}
		cairo_set_source_rgb (cr, 0, 0, 0);
		cairo_move_to (cr, c.x + 4, c.y + 16);
		cairo_show_text (cr, c.text.c_str ());
	}
}

void cairoSide (benchmark::State& state, bool sharedMemory)
{
	if (server ().name ().empty ())
		return state.SkipWithError (("no X server: " + server ().error ()).c_str ());
	XTarget target;
	if (!target.open (server ().name (), sharedMemory))
		return state.SkipWithError ("the display cannot be used");
	std::vector<Control> all = controls ();
	cairo_t* cr = cairo_create (target.surface);
	// The face the stand-in shows for the scheme's label font, at its size
	// in pixels, antialiased in grey without hinting as the stand-in draws.
	cairo_select_font_face (cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
	cairo_set_font_size (cr, 11);
	bench::drawTextAsTheStandIn (cr);
	drawControls (cr, all);
	cairo_surface_flush (target.surface);
	const auto* data = reinterpret_cast<const uint32_t*> (cairo_image_surface_get_data (target.surface));
	const int stride = cairo_image_surface_get_stride (target.surface) / 4;
	std::string undrawn = undrawnControl (std::vector<uint32_t> (data, data + static_cast<size_t> (stride) * kHeight),
	                                      stride, kHeight);
	if (!undrawn.empty ())
		state.SkipWithError (("cairo's image shows " + undrawn).c_str ());
	else
		for (auto _ : bench::timed (state))
		{
			drawControls (cr, all);
			cairo_surface_flush (target.surface);
			target.put ();
		}
	cairo_destroy (cr);
}

void registerAll ()
{
	for (int64_t shared : {int64_t (1), int64_t (0)})
		bench::registerPair (
		    std::string ("repaint a 50-control dialog and present it vs cairo boxes and text + ")
		        + (shared ? "XShmPutImage" : "XPutImage") + ", similar work (controls)",
		    50, [shared] (benchmark::State& s) { framework (s, shared != 0); },
		    [shared] (benchmark::State& s) { cairoSide (s, shared != 0); }, 0, true);
}

bench::Registrar registrar (registerAll);

} // namespace
