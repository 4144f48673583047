/*
 * Connects clients that speak through binary interfaces and plain integer arrays with the views
 * and drawing devices of this framework. UHostView holds such a client and forwards painting,
 * input, focus, size and window changes to it; for the optional interfaces it asks the client anew
 * at each event and releases the answer after use. While painting, the client draws through a
 * UHostDrawPort, which turns its arguments into framework types. UHostOffscreenDevice is the same
 * port over a device context or a bitmap of its own, and UHostPolygon collects points for it.
 */
#include "gui/views/uhostview.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "gui/app/uctrler.h"
#include "gui/app/iplatformwindow.h"
#include "gui/app/udesktop.h"
#include "gui/app/uscreen.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/uoffscreen.h"
#include "gui/os/win/igraphics.h"
#include "gui/draw/ufont.h"
#include "gui/draw/uscheme.h"

#include <new>

MetaClass UHostPolygon::metaClass ("UHostPolygon", nullptr, nullptr, &CmObject::metaClass);
MetaClass UHostView::metaClass ("UHostView", nullptr, nullptr, &UView::metaClass);

namespace hostview {

FUnknown* createHostView ()
{
	// The reference the object is born with passes to the caller, who has to release it.
	auto* view = new (std::nothrow) UHostView;
	return view ? view->getInterface () : nullptr;
}

FUnknown* createHostDrawTarget ()
{
	auto* device = new (std::nothrow) UHostOffscreenDevice;
	// The object has several interface bases; the cast selects the one whose id this factory is
	// registered under.
	return device ? static_cast<IHostDrawTarget*> (device) : nullptr;
}

FUnknown* createHostPolygon ()
{
	auto* polygon = new (std::nothrow) UHostPolygon;
	return polygon ? polygon->getInterface () : nullptr;
}

// Known by interface ids only.
MetaClass hostViewByClassID (nullptr, &createHostView, IHostView::iid);
MetaClass hostDrawTargetByClassID (nullptr, &createHostDrawTarget, IHostDrawTarget::iid);
MetaClass hostPolygonByClassID (nullptr, &createHostPolygon, IHostPolygon::iid);
// Both polygon ids create the same class, whose queryInterface answers either id with the same
// interface.
MetaClass hostPolygon2ByClassID (nullptr, &createHostPolygon, IHostPolygon2::iid);

// Expects four values in the order left, top, right, bottom and does not test for null; the
// callers do that first.
URect toRect (const int32* r)
{
	return URect (r[0], r[1], r[2], r[3]);
}

// Alpha 0.0 .. 1.0 as the 16-bit channel.
UColor toColor (uint32 argb, float alpha)
{
	// The separate alpha replaces the one in the top byte of argb.
	UColor color (argb);
	color.setAlpha (alpha);
	return color;
}

} // namespace hostview

using namespace hostview;

//------------------------------------------------------------------------------
UHostPolygon::UHostPolygon ()
: polygonInterface (*this), polygon (96)
{
}

tresult UHostPolygon::queryInterface (const uint8* iid, void** obj)
{
	if (isPlugId (iid, IHostPolygon::iid) || isPlugId (iid, IHostPolygon2::iid))
	{
		// The interface is a member of the polygon and lives as long as it does, so the reference
		// is counted on the polygon.
		addRef ();
		*obj = &polygonInterface;
		return kResultOk;
	}
	return CmObject::queryInterface (iid, obj);
}

void UHostPolygon::Interface::addPoint (const int32* point)
{
	if (point)
		owner.polygon.addPoint (point[0], point[1]);
}

//------------------------------------------------------------------------------
UHostDrawPort::UHostDrawPort (UDrawDevice* port)
: port (port)
{
	// The port gets a reference of its own, so the creator may release its one right after this. A
	// null port is allowed, as UHostOffscreenDevice starts without one; that is why the drawing
	// methods test for it.
	if (port)
		port->addRef ();
}

UHostDrawPort::~UHostDrawPort ()
{
	if (port)
		port->release ();
}

tresult UHostDrawPort::queryInterface (const uint8* iid, void** obj)
{
	if (isPlugId (iid, IHostDrawDevice::iid))
	{
		// The pointer handed out must be that of the interface base, which need not equal the
		// address of the object.
		addRef ();
		*obj = static_cast<IHostDrawDevice*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

void UHostDrawPort::setPen (uint32 color, int32 width, float alpha)
{
	if (!port)
		return;
	UPen pen (toColor (color, alpha));
	pen.setWidth (width);
	port->setPen (pen);
}

void UHostDrawPort::setBrush (uint32 color, float alpha)
{
	if (port)
		port->setBrush (UBrush (toColor (color, alpha)));
}

void UHostDrawPort::setFont (const char16* name, int32 size, int32 style, float alpha)
{
	if (!port)
		return;
	// Without a name the current font's name is used again. currentName has to live until the new
	// font is built, because fontName may point into it.
	UFont& current = port->getFont ();
	String currentName (current.getName ());
	currentName.makeWide ();
	const char16* fontName = name && name[0] ? name : currentName.text16 ();
	port->setFont (UFont (fontName, size, static_cast<int16> (style), 0, alpha));
}

void UHostDrawPort::setFontObject (FUnknown* font)
{
	// An object that is not a UFont is ignored, and the current font stays.
	CmObject* object = castToCmObject (font);
	if (port && object && object->isKindOf (UFont::classID ()))
		port->setFont (*static_cast<UFont*> (object));
}

void UHostDrawPort::setTextColor (uint32 color)
{
	if (!port)
		return;
	// The text colour is part of the font, so the current font is copied, coloured and set again.
	// A later setFont builds its font without this colour.
	UFont font (port->getFont ());
	font.setColor (UColor (color));
	port->setFont (font);
}

void UHostDrawPort::drawLine (const int32* from, const int32* to)
{
	if (!port || !from || !to)
		return;
	port->moveTo (UPoint (from[0], from[1]));
	port->lineTo (UPoint (to[0], to[1]));
}

void UHostDrawPort::drawRect (const int32* rect, int32 mode)
{
	if (!port || !rect)
		return;
	// Mode 0 draws the outline, 1 the area and 2 both; other values draw nothing. The area comes
	// first so that it does not cover the outline.
	URect r = toRect (rect);
	if (mode == 1 || mode == 2)
		port->fillRect (r);
	if (mode == 0 || mode == 2)
		port->frameRect (r);
}

void UHostDrawPort::drawEllipse (const int32* rect, int32 mode)
{
	if (!port || !rect)
		return;
	URect r = toRect (rect);
	// Two pi: the arcs run once around, which makes them ellipses. The modes are those of
	// drawRect.
	constexpr float kFullCircle = 6.2831855f;
	if (mode == 1 || mode == 2)
		port->fillArc (r, 0.0f, kFullCircle);
	if (mode == 0 || mode == 2)
		port->frameArc (r, 0.0f, kFullCircle);
}

namespace hostview {

// The points of a UHostPolygon of this process; null for anything else.
const UPolygon* polygonOf (IHostPolygon* polygon)
{
	// The class is checked before the cast, since a client may bring its own implementation of the
	// interface, whose points cannot be reached this way.
	CmObject* object = castToCmObject (polygon);
	return object && object->isKindOf (UHostPolygon::classID ()) ? &static_cast<UHostPolygon*> (object)->getPolygon ()
	                                                              : nullptr;
}

} // namespace hostview

void UHostDrawPort::drawPolygon (IHostPolygon* polygon, int32 mode)
{
	const UPolygon* points = polygonOf (polygon);
	if (!port || !points)
		return;
	if (mode == 1 || mode == 2)
		port->fillPolygon (*points);
	if (mode == 0 || mode == 2)
		port->framePolygon (*points);
}

void UHostDrawPort::drawPolyline (IHostPolygon* polygon)
{
	const UPolygon* points = polygonOf (polygon);
	if (port && points)
		port->drawPolyline (*points);
}

void UHostDrawPort::drawString (const char16* text, const int32* rect, int32 alignment, int32 flags)
{
	if (port && text && rect)
		port->drawStringInRect (text, toRect (rect), alignment, flags);
}

void UHostDrawPort::getStringWidth (const char16* text, int32* width)
{
	// The width is left untouched when there is no port or no text, so the caller should set it
	// beforehand.
	if (port && text && width)
		*width = port->getStringWidth (text);
}

namespace hostview {

// The engine's native bitmap factory, with a reference; null without one.
INativeBitmapFactory* nativeBitmapFactory ()
{
	IGraphicsFactory* graphics = getGraphicsFactory (true);
	IBitmapFactory* bitmaps = graphics ? graphics->getBitmapFactory () : nullptr;
	INativeBitmapFactory* native = nullptr;
	if (!bitmaps || bitmaps->queryInterface (INativeBitmapFactory::iid, reinterpret_cast<void**> (&native)) != kResultOk)
		return nullptr;
	return native;
}

// The native bitmap wrapped for one call; null when it cannot be.
UBitmap* wrapNativeBitmap (void* handle)
{
	// A null handle is turned down before the factory is asked, so no reference is left to release
	// on that path.
	INativeBitmapFactory* native = handle ? nativeBitmapFactory () : nullptr;
	if (!native)
		return nullptr;
	IPlatformBitmap* platform = native->createBitmapFromHandle (static_cast<HBITMAP> (handle));
	native->release ();
	if (!platform)
		return nullptr;
	auto* bitmap = new (std::nothrow) UBitmap (platform);
	// Our reference to the platform bitmap goes whether or not the wrapper could be allocated; the
	// wrapper has to hold its own.
	platform->release ();
	return bitmap;
}

} // namespace hostview

void UHostDrawPort::drawBitmapRect (void* bitmap, const int32* source, const int32* destination)
{
	if (!port || !source || !destination)
		return;
	// The handle is wrapped anew at each call and the wrapper dropped after drawing, so nothing is
	// kept here between two calls. A handle that cannot be wrapped draws nothing.
	if (UBitmap* wrapped = wrapNativeBitmap (bitmap))
	{
		port->drawBitmapRect (wrapped, toRect (source), toRect (destination), 0);
		wrapped->release ();
	}
}

void UHostDrawPort::drawBitmap (void* bitmap, const int32* point)
{
	if (!port || !point)
		return;
	if (UBitmap* wrapped = wrapNativeBitmap (bitmap))
	{
		port->drawBitmap (wrapped, UPoint (point[0], point[1]), 0);
		wrapped->release ();
	}
}

void UHostDrawPort::drawBitmapRectAlpha (void* bitmap, const int32* source, const int32* destination, float alpha)
{
	if (!port || !source || !destination)
		return;
	if (UBitmap* wrapped = wrapNativeBitmap (bitmap))
	{
		// The device takes alpha as 0 .. 255.
		float limited = alpha < 0.0f ? 0.0f : alpha > 1.0f ? 1.0f : alpha;
		// After the limiting to 0.0 .. 1.0 the product stays within 0 .. 255. The cast drops the
		// fraction, so 0.5 becomes 127.
		port->drawBitmapAlpha (wrapped, toRect (source), toRect (destination), static_cast<int32> (limited * 255.0f));
		wrapped->release ();
	}
}

void UHostDrawPort::setClip (const int32* rect)
{
	if (port && rect)
		port->setClipRect (toRect (rect));
}

void UHostDrawPort::getClip (int32* rect)
{
	if (!port || !rect)
		return;
	URect clip;
	// The array must have room for four values; it is written as left, top, right, bottom, the
	// order setClip reads.
	port->getClipRect (clip);
	rect[0] = clip.rect.left;
	rect[1] = clip.rect.top;
	rect[2] = clip.rect.right;
	rect[3] = clip.rect.bottom;
}

void UHostDrawPort::scrollRect (const int32* rect, const int32* offset)
{
	// Scrolling moves pixels of a real window, so it needs a UDrawPort whose view is in one. For
	// other ports the call does nothing.
	auto* drawPort = port && port->isKindOf (UDrawPort::classID ()) ? static_cast<UDrawPort*> (port) : nullptr;
	UView* view = drawPort ? drawPort->getView () : nullptr;
	UWindow* window = view ? view->getWindow () : nullptr;
	if (!window || !rect || !offset)
		return;
	UPoint origin;
	view->getWindowOffset (origin);
	IPlatformWindow* platform = window->getPlatformWindow ();
	if (!platform)
		return;
	// The platform window expects window coordinates. With the view at (10, 20), the rectangle (0,
	// 0, 50, 50) becomes (10, 20, 60, 70). The offset is a distance and needs no conversion.
	URect moved (rect[0] + origin.point.x, rect[1] + origin.point.y, rect[2] + origin.point.x, rect[3] + origin.point.y);
	platform->scroll (moved, UPoint (offset[0], offset[1]));
}

//------------------------------------------------------------------------------
UHostOffscreenDevice::UHostOffscreenDevice ()
: UHostDrawPort (nullptr)
{
}

UHostOffscreenDevice::~UHostOffscreenDevice ()
{
	// The port draws into the bitmap: it goes first.
	if (port)
		port->release ();
	// The base class destructor runs after this one and releases the port too; the null keeps it
	// from doing so a second time.
	port = nullptr;
	if (offscreen)
		offscreen->release ();
}

tresult UHostOffscreenDevice::queryInterface (const uint8* iid, void** obj)
{
	if (isPlugId (iid, IHostDrawTarget::iid))
	{
		addRef ();
		*obj = static_cast<IHostDrawTarget*> (this);
		return kResultOk;
	}
	return UHostDrawPort::queryInterface (iid, obj);
}

tresult UHostOffscreenDevice::attachToContext (void* context)
{
	// A device gets its port once, either here or in createOffscreen; a second attempt fails and
	// leaves the first port in place.
	if (port || !context)
		return kResultFalse;
	auto dc = static_cast<HDC> (context);
	RECT box {};
	// The context's clip box at this moment becomes the area of the screen port. The box starts
	// zeroed, so a failing call leaves an empty area and not random numbers.
	GetClipBox (dc, &box);
	auto* screen = new (std::nothrow) UScreen (dc, URect (box.left, box.top, box.right, box.bottom));
	// A screen without an engine device could not draw, so it is dropped and reported as a
	// failure.
	if (screen && !screen->getEngineDevice ())
	{
		screen->release ();
		screen = nullptr;
	}
	if (!screen)
		return kResultFalse;
	// The reference from creation becomes the one the destructor releases.
	port = screen;
	return kResultOk;
}

tresult UHostOffscreenDevice::createOffscreen (int32 width, int32 height)
{
	if (port)
		return kResultFalse;
	auto* bitmap = new (std::nothrow) UBitmap (UPoint (width, height));
	if (!bitmap)
		return kResultFalse;
	// The object can exist without usable pixels behind it, so this is tested apart from the
	// allocation.
	if (!bitmap->isValid ())
	{
		bitmap->release ();
		return kResultFalse;
	}
	offscreen = bitmap;
	port = new (std::nothrow) UOffscreen (offscreen);
	return port ? kResultOk : kResultFalse;
}

// Gives out the bitmap that this device draws into, after raising low alpha values to
// minimumAlpha. The result is null on failure, including for a device attached to a context, which
// has no bitmap of its own.
tresult UHostOffscreenDevice::getOffscreenBitmap (void** bitmap, int32 minimumAlpha)
{
	if (!bitmap)
		return kInvalidArgument;
	*bitmap = nullptr;
	if (!offscreen || !port)
		return kResultFalse;
	IPlatformBitmap* platform = offscreen->getPlatformBitmap ();
	INativeBitmapFactory* native = platform ? nativeBitmapFactory () : nullptr;
	if (!native)
		return kResultFalse;
	bool mustDelete = false;
	HBITMAP handle = native->getBitmapHandle (platform, &mustDelete);
	native->release ();
	if (!handle)
		return kResultFalse;
	// An engine that hands out copies cannot share the offscreen's pixels:
	// the client would get a handle per call that its drawing never reaches.
	if (mustDelete)
	{
		DeleteObject (handle);
		return kResultFalse;
	}
	// Values from 255 up leave the pixels as they are, and negative ones count as 0.
	if (minimumAlpha < 255)
	{
		auto floor = static_cast<uint8> (minimumAlpha < 0 ? 0 : minimumAlpha);
		DIBSECTION section {};
		// GetObjectW fills the whole DIBSECTION just for bitmaps whose bits can be reached
		// directly. Others, and those without 32 bits a pixel, are handed out unchanged.
		if (GetObjectW (handle, sizeof (section), &section) == sizeof (section) && section.dsBm.bmBits &&
		    section.dsBm.bmBitsPixel == 32)
		{
			auto* pixels = static_cast<uint8*> (section.dsBm.bmBits);
			// A negative height marks a bitmap stored from the top down, so its absolute value is
			// used for the number of bytes.
			size_t count = size_t (section.dsBm.bmWidthBytes) * size_t (section.dsBm.bmHeight < 0 ? -section.dsBm.bmHeight
			                                                                                     : section.dsBm.bmHeight);
			// Alpha is the fourth byte of each pixel, hence the start at 3 and the step of 4. With
			// a floor of 40, an alpha of 0 becomes 40 and one of 200 stays; the colour bytes are
			// not touched.
			for (size_t i = 3; i < count; i += 4)
				if (pixels[i] < floor)
					pixels[i] = floor;
		}
	}
	*bitmap = handle;
	// The handle still belongs to the offscreen bitmap: the caller must not delete it or use it
	// once this device is gone.
	return kResultOk;
}

//------------------------------------------------------------------------------
UHostView::UHostView (const URect& frame)
: UView (frame, nullptr)
{
	setFocusable (true);
	setFlag (kHostViewFlag, true);
}

// The copy shares the client under its own reference. It does not go through setClient, so the
// client is not asked for its extent again.
UHostView::UHostView (const UHostView& other)
: UView (other), client (other.client), previousActive (other.previousActive)
{
	if (client)
		client->addRef ();
	if (previousActive)
		previousActive->addRef ();
}

UHostView::~UHostView ()
{
	setClient (nullptr);
	if (previousActive)
		previousActive->release ();
}

// Asks the client for one of its optional interfaces. The answer comes with a reference that the
// caller must release; null means no client or no such interface.
template <class I>
I* UHostView::ask () const
{
	void* answer = nullptr;
	if (!client || client->queryInterface (I::iid, &answer) != kResultOk)
		return nullptr;
	return static_cast<I*> (answer);
}

tresult UHostView::queryInterface (const uint8* iid, void** obj)
{
	void* answer = nullptr;
	if (isPlugId (iid, IHostView::iid))
		answer = &viewInterface;
	else if (isPlugId (iid, IHostViewCoordinates::iid))
		answer = &coordinatesInterface;
	else if (isPlugId (iid, IHostViewActivation::iid))
		answer = &activationInterface;
	else if (isPlugId (iid, IHostViewScheme::iid))
		answer = &schemeInterface;
	if (!answer)
		return UView::queryInterface (iid, obj);
	// The four interfaces are members of the view, so a reference to one of them keeps the whole
	// view alive.
	addRef ();
	*obj = answer;
	return kResultOk;
}

CmObject* UHostView::clone ()
{
	return new (std::nothrow) UHostView (*this);
}

// sizeChanged, which would send the extent straight back to the client, is not called from here.
// sizeToFit then brings the size rect in line with the new frame.
void UHostView::takeExtent (int32* rect)
{
	// The client's extent replaces the frame as it is: no move, no redraw.
	getFrame () = toRect (rect);
	sizeToFit ();
}

// The old client is released and the new one gets a reference, then the view takes over the size
// the client reports. If the client answers to both plug view interfaces, the extent from
// INativePlugView is read last and stays. A client with neither leaves the frame alone.
void UHostView::setClient (FUnknown* newClient)
{
	if (newClient == client)
		return;
	if (client)
		client->release ();
	client = newClient;
	if (!client)
		return;
	client->addRef ();
	if (auto* old2 = ask<INativePlugViewOld2> ())
	{
		registerDesktopView (true);
		int32 rect[4] = {0, 0, 0, 0};
		old2->getExtent (rect);
		old2->release ();
		takeExtent (rect);
	}
	if (auto* plugView = ask<INativePlugView> ())
	{
		int32 rect[4] = {0, 0, 0, 0};
		plugView->getExtent (rect);
		plugView->release ();
		takeExtent (rect);
	}
}

bool UHostView::passRectToSubviews (const URect& rect)
{
	if (client)
	{
		// The client is cast without a query, here and in mouseDown, so the pointer given to
		// setClient must be that of an IHostViewClient.
		auto* viewClient = static_cast<IHostViewClient*> (client);
		auto* port = new (std::nothrow) UDrawPort (this);
		if (port)
		{
			auto* bridge = new (std::nothrow) UHostDrawPort (port);
			// The bridge holds its own reference to the port, so releasing the bridge after
			// drawing also frees the port, unless the client has kept the bridge.
			port->release ();
			if (bridge)
			{
				int32 update[4] = {rect.rect.left, rect.rect.top, rect.rect.right, rect.rect.bottom};
				viewClient->draw (bridge, update);
				bridge->release ();
			}
		}
	}
	// The subviews are painted after the client and so appear on top of it.
	return UView::passRectToSubviews (rect);
}

bool UHostView::mouseDown (const UPoint& where)
{
	// Subviews come first; the client sees the clicks that they leave.
	if (UView::mouseDown (where))
		return true;
	if (!client)
		return false;
	int32 buttons = gController ? gController->getMouseButtons () : 0;
	return static_cast<IHostViewClient*> (client)->mouseDown (where.point.x, where.point.y, buttons) == kResultOk;
}

bool UHostView::onKeyDown (const UKeyCode& key)
{
	// The older interface is asked first, and a key it takes does not reach the newer one. It gets
	// the character cut to 8 bits, so 0x20AC arrives as 0xAC, while INativePlugView gets it whole.
	if (auto* old = ask<INativePlugViewOld> ())
	{
		tresult answer = old->keyDown (static_cast<uint8> (key.character), key.virtualKey, key.modifiers);
		old->release ();
		if (answer == kResultOk)
			return true;
	}
	if (auto* plugView = ask<INativePlugView> ())
	{
		tresult answer = plugView->keyDown (key.character, key.virtualKey, key.modifiers);
		plugView->release ();
		if (answer == kResultOk)
			return true;
	}
	return false;
}

bool UHostView::onKeyUp (const UKeyCode& key)
{
	// Follows the order of onKeyDown, but the older style of client is asked through
	// INativePlugViewOld2 here.
	if (auto* old2 = ask<INativePlugViewOld2> ())
	{
		tresult answer = old2->keyUp (static_cast<uint8> (key.character), key.virtualKey, key.modifiers);
		old2->release ();
		if (answer == kResultOk)
			return true;
	}
	if (auto* plugView = ask<INativePlugView> ())
	{
		tresult answer = plugView->keyUp (key.character, key.virtualKey, key.modifiers);
		plugView->release ();
		if (answer == kResultOk)
			return true;
	}
	return false;
}

int32 UHostView::handleMessage (FMessage* message)
{
	if (message && message->isMessage ("Wheel"))
	{
		// Whatever the axis.
		float distance = static_cast<float> (message->getFloat ("Distance"));
		// As with keys, the first interface that answers kResultOk ends the search. A wheel
		// message that nobody takes goes on to the base handling at the end.
		if (auto* old = ask<INativePlugViewOld> ())
		{
			tresult answer = old->wheel (distance);
			old->release ();
			if (answer == kResultOk)
				return 1;
		}
		if (auto* plugView = ask<INativePlugView> ())
		{
			tresult answer = plugView->wheel (distance);
			plugView->release ();
			if (answer == kResultOk)
				return 1;
		}
	}
	if (message && message->isMessage ("GetIHostViewClient2"))
	{
		auto* client2 = ask<IHostViewClient2> ();
		if (!client2)
			return 0;
		// Our reference is released right after this, so the message has to hold one of its own
		// for the receiver.
		message->getInterface ()->setObject ("Client", client2);
		client2->release ();
		return 1;
	}
	// This goes to CmObject directly and passes over UView's own message handling.
	return CmObject::handleMessage (message);
}

void UHostView::focusGained ()
{
	// Unlike keys, focus changes have no answer, so a client with both interfaces is told twice,
	// here and in focusLost.
	if (auto* old2 = ask<INativePlugViewOld2> ())
	{
		old2->setFocused (true);
		old2->release ();
	}
	if (auto* plugView = ask<INativePlugView> ())
	{
		plugView->setFocused (true);
		plugView->release ();
	}
}

void UHostView::focusLost ()
{
	if (auto* old2 = ask<INativePlugViewOld2> ())
	{
		old2->setFocused (false);
		old2->release ();
	}
	if (auto* plugView = ask<INativePlugView> ())
	{
		plugView->setFocused (false);
		plugView->release ();
	}
}

void UHostView::onIdle (uint32)
{
	if (auto* old = ask<INativePlugViewOld> ())
	{
		old->idle ();
		old->release ();
	}
}

bool UHostView::sizeChanged (const URect& oldSize)
{
	UView::sizeChanged (oldSize);
	// The client gets the frame, which is in the parent's coordinates, and not the size rect. The
	// array is filled anew for the second interface, so what the first call does to its own has no
	// effect there.
	const Rect& frame = getFrame ().rect;
	if (auto* old = ask<INativePlugViewOld> ())
	{
		int32 rect[4] = {frame.left, frame.top, frame.right, frame.bottom};
		old->setExtent (rect);
		old->release ();
	}
	if (auto* plugView = ask<INativePlugView> ())
	{
		int32 rect[4] = {frame.left, frame.top, frame.right, frame.bottom};
		plugView->setExtent (rect);
		plugView->release ();
	}
	return true;
}

bool UHostView::attachedToWindow (UView* parent)
{
	// The handle is null when the view has no window. The client is attached before UView does its
	// part; removedFromWindow keeps the reverse order and detaches the client last.
	UWindow* window = getWindow ();
	void* handle = window ? window->getNativeHandle () : nullptr;
	if (auto* old = ask<INativePlugViewOld> ())
	{
		old->attachToParent (handle);
		old->release ();
	}
	if (auto* plugView = ask<INativePlugView> ())
	{
		plugView->attachToParent (handle, "HWND");
		plugView->release ();
	}
	return UView::attachedToWindow (parent);
}

bool UHostView::removedFromWindow (UView* parent)
{
	// Activation is given back first, because setActive needs the window, which may be out of
	// reach after the removal.
	if (previousActive)
		setActive (false);
	bool result = UView::removedFromWindow (parent);
	if (auto* old = ask<INativePlugViewOld> ())
	{
		old->detach ();
		old->release ();
	}
	if (auto* plugView = ask<INativePlugView> ())
	{
		plugView->detach ();
		plugView->release ();
	}
	return result;
}

// Makes the view's window active and later returns to the one before. With A active and the view
// in B, true remembers A and activates B, and false activates A again. If C has become active
// meanwhile, false changes nothing and fails.
tresult UHostView::setActive (bool state)
{
	UWindow* window = getWindow ();
	if (!gDesktop)
		return kResultFailed;
	if (state && !previousActive)
	{
		// The reference keeps the remembered window alive until it is activated again or this view
		// is destroyed. While a window is remembered, a second call with true fails and does not
		// overwrite it.
		previousActive = gDesktop->getActiveWindow ();
		if (previousActive)
			previousActive->addRef ();
		gDesktop->setActiveWindow (window);
		return kResultOk;
	}
	if (!state && window && gDesktop->getActiveWindow () == window)
	{
		gDesktop->setActiveWindow (previousActive);
		if (previousActive)
			previousActive->release ();
		previousActive = nullptr;
		return kResultOk;
	}
	return kResultFailed;
}

//------------------------------------------------------------------------------
void UHostView::ViewInterface::invalidate (const int32* rect)
{
	// A null rectangle stands for the whole view, here and in redraw.
	if (rect)
		view.invalidRect (toRect (rect));
	else
		view.invalidRect (view.getSizeRect ());
}

void UHostView::ViewInterface::redraw (const int32* rect)
{
	view.invalidAndRedraw (rect ? toRect (rect) : view.getSizeRect ());
}

void UHostView::ViewInterface::getMouseButtons (int32* buttons)
{
	if (!buttons)
		return;
	UWindow* window = view.getWindow ();
	*buttons = window ? static_cast<int16> (window->getMouseButtons ()) : 0;
}

void UHostView::ViewInterface::getMousePosition (int32* x, int32* y)
{
	UPoint where;
	view.getMousePosition (where);
	// Either pointer may be null if the caller wants just one coordinate.
	if (x)
		*x = where.point.x;
	if (y)
		*y = where.point.y;
}

void UHostView::ViewInterface::getScheme (IHostViewScheme** scheme)
{
	if (scheme)
		*scheme = view.getSchemeInterface ();
}

tresult UHostView::CoordinatesInterface::localToWindow (int32* point)
{
	if (!point)
		return kInvalidArgument;
	UPoint p (point[0], point[1]);
	// The array serves as input and output: the converted point replaces the local one. The
	// qualified call uses UView's conversion directly, also in localToScreen.
	view.UView::localToWindow (p);
	point[0] = p.point.x;
	point[1] = p.point.y;
	return kResultOk;
}

tresult UHostView::CoordinatesInterface::localToScreen (int32* point)
{
	if (!point)
		return kInvalidArgument;
	UPoint p (point[0], point[1]);
	view.UView::localToScreen (p);
	point[0] = p.point.x;
	point[1] = p.point.y;
	return kResultOk;
}

tresult UHostView::SchemeInterface::getColor (const char8* name, uint32* color)
{
	UScheme* scheme = view.getScheme ();
	// An unknown name is turned down before the lookup, and the caller's colour is then left as it
	// was.
	if (!scheme || !color || UScheme::getColorNameIndex (name) < 0)
		return kResultFalse;
	UColor found;
	scheme->getColor (name, 0, found);
	*color = found.getARGB ();
	return kResultOk;
}

tresult UHostView::SchemeInterface::getMetric (const char8* name, int32* metric)
{
	UScheme* scheme = view.getScheme ();
	int32 index = UScheme::getMetricIndex (name);
	// The index is tested before use because an unknown name gives a negative one.
	if (!scheme || !metric || index < 0)
		return kResultFalse;
	*metric = scheme->getMetric (index);
	return kResultOk;
}

tresult UHostView::SchemeInterface::getFont (const char8* name, FUnknown** font)
{
	if (!font)
		return kResultFalse;
	*font = nullptr;
	UScheme* scheme = view.getScheme ();
	int32 index = UScheme::getFontIndex (name);
	if (!scheme || index < 0)
		return kResultFalse;
	*font = const_cast<UFont*> (&scheme->getFont (index));
	// The font is the scheme's own and is handed out without a further reference, so the caller
	// must not release it. It can be passed on to setFontObject.
	return kResultOk;
}
