#pragma once
// UHostView: a windowless place in the host's view tree for an outside client
// (typically a plug-in), which draws through the drawing bridge and receives
// mouse presses, keys, wheel turns, focus, size and attachment. Created
// through the class registry by interface id; GUI thread only.

#include "gui/app/uview.h"
#include "gui/draw/ugeometry.h"
#include "gui/uplugininterfaces.h"

class UBitmap;
class UDrawDevice;
class UFont;
class UWindow;

// Points are two int32 (x, y), rects four (left, top, right, bottom), passed
// by address; colours are 32-bit ARGB.
class IHostPolygon: public FUnknown
{
public:
	virtual void addPoint (const int32* point) = 0;
	virtual void clear () = 0;
	virtual void addPointDouble (double x, double y) = 0;

	static constexpr uint8 iid[16] = {0x35, 0x84, 0x20, 0x5c, 0x86, 0xb7, 0xc6, 0x4d,
	                                  0xbd, 0x23, 0xed, 0x67, 0x32, 0x4f, 0x04, 0xe1};
};

// The same operations under the later id, answered by the same sub-object.
class IHostPolygon2: public IHostPolygon
{
public:
	static constexpr uint8 iid[16] = {0x38, 0x3d, 0x19, 0x6a, 0x9c, 0xc3, 0xa7, 0x4c,
	                                  0x86, 0x2c, 0xb9, 0xcc, 0x6d, 0x95, 0xe9, 0x2a};
};

// The drawing bridge. Modes: 0 frame, 1 fill, 2 fill then frame; alpha
// values 0.0 to 1.0. Without a port nothing is drawn.
class IHostDrawDevice: public FUnknown
{
public:
	virtual void setPen (uint32 color, int32 width, float alpha) = 0;
	virtual void setBrush (uint32 color, float alpha) = 0;
	virtual void setFont (const char16* name, int32 size, int32 style, float alpha) = 0;
	virtual void setFontObject (FUnknown* font) = 0;
	virtual void setTextColor (uint32 color) = 0;
	virtual void drawLine (const int32* from, const int32* to) = 0;
	virtual void drawRect (const int32* rect, int32 mode) = 0;
	virtual void drawEllipse (const int32* rect, int32 mode) = 0;
	virtual void drawPolygon (IHostPolygon* polygon, int32 mode) = 0;
	virtual void drawPolyline (IHostPolygon* polygon) = 0;
	virtual void drawString (const char16* text, const int32* rect, int32 alignment, int32 flags) = 0;
	virtual void getStringWidth (const char16* text, int32* width) = 0;
	virtual void drawBitmapRect (void* bitmap, const int32* source, const int32* destination) = 0;
	virtual void drawBitmap (void* bitmap, const int32* point) = 0;
	virtual void setClip (const int32* rect) = 0;
	virtual void getClip (int32* rect) = 0;
	virtual void scrollRect (const int32* rect, const int32* offset) = 0;
	virtual void drawBitmapRectAlpha (void* bitmap, const int32* source, const int32* destination, float alpha) = 0;

	static constexpr uint8 iid[16] = {0x3b, 0x50, 0xe0, 0xc2, 0x62, 0x21, 0x7b, 0x48,
	                                  0xae, 0x0b, 0x1d, 0xef, 0x5c, 0x41, 0xb8, 0xb8};
};

// A stand-alone draw target with the bridge's operations.
class IHostDrawTarget: public FUnknown
{
public:
	// Draws into the native device context (HDC); 1 when a port exists or
	// the context cannot be wrapped.
	virtual tresult attachToContext (void* context) = 0;
	// 1 when a port exists already.
	virtual tresult createOffscreen (int32 width, int32 height) = 0;
	// The offscreen's native bitmap (HBITMAP), every alpha byte first raised
	// to at least minimumAlpha; 1 without an offscreen, and with an engine
	// that hands out copies, which the drawing would never reach.
	virtual tresult getOffscreenBitmap (void** bitmap, int32 minimumAlpha) = 0;

	static constexpr uint8 iid[16] = {0x87, 0x25, 0xe0, 0x23, 0x55, 0xe5, 0x77, 0x4f,
	                                  0x98, 0x86, 0x9e, 0x82, 0xd7, 0xfe, 0xb4, 0xe9};
};

class IHostViewScheme: public FUnknown
{
public:
	// 0, or 1 for an unknown name.
	virtual tresult getColor (const char8* name, uint32* color) = 0;
	virtual tresult getMetric (const char8* name, int32* metric) = 0;
	// Writes null for an unknown name.
	virtual tresult getFont (const char8* name, FUnknown** font) = 0;

	static constexpr uint8 iid[16] = {0xac, 0xac, 0x42, 0xa1, 0xe6, 0xfc, 0xc3, 0x44,
	                                  0x97, 0x71, 0xdd, 0x29, 0x59, 0x01, 0xf6, 0x7f};
};

class IHostView: public FUnknown
{
public:
	virtual void setClient (FUnknown* client) = 0;
	// Null for the whole view.
	virtual void invalidate (const int32* rect) = 0;
	virtual void redraw (const int32* rect) = 0;
	virtual void getMouseButtons (int32* buttons) = 0;
	virtual void getMousePosition (int32* x, int32* y) = 0;
	// No reference added.
	virtual void getScheme (IHostViewScheme** scheme) = 0;

	static constexpr uint8 iid[16] = {0x5f, 0xf6, 0x89, 0xfe, 0x78, 0xc2, 0x99, 0x40,
	                                  0xad, 0x9c, 0x94, 0x24, 0xa6, 0x1b, 0xc9, 0x38};
};

class IHostViewCoordinates: public FUnknown
{
public:
	virtual tresult localToWindow (int32* point) = 0;
	virtual tresult localToScreen (int32* point) = 0;

	static constexpr uint8 iid[16] = {0x78, 0x07, 0x7f, 0xd4, 0xaa, 0x0a, 0x74, 0x4c,
	                                  0x89, 0x7c, 0xa8, 0x08, 0xac, 0x43, 0xb5, 0x90};
};

class IHostViewActivation: public FUnknown
{
public:
	// 0x80004005 when there is nothing to do.
	virtual tresult setActive (bool state) = 0;

	static constexpr uint8 iid[16] = {0xd5, 0xba, 0x0a, 0xc2, 0xd5, 0x03, 0x62, 0x44,
	                                  0x87, 0xd4, 0xb7, 0xd4, 0xb2, 0x1e, 0x78, 0xbb};
};

// The client's own interface, asked for at the moment of use.
class IHostViewClient: public FUnknown
{
public:
	virtual tresult draw (IHostDrawDevice* device, const int32* rect) = 0;
	// 0 when handled.
	virtual tresult mouseDown (int32 x, int32 y, int32 buttons) = 0;
};

// A further client interface, only handed on to whoever asks the view with
// the "GetIHostViewClient2" message; its operations are the asker's business.
class IHostViewClient2: public FUnknown
{
public:
	static constexpr uint8 iid[16] = {0x3c, 0x51, 0x9e, 0x02, 0x7d, 0x14, 0x4b, 0x48,
	                                  0x8e, 0x06, 0x41, 0x5f, 0x2a, 0x90, 0x6d, 0x21};
};

// The polygon a client fills for the bridge's polygon operations.
class UHostPolygon: public CmObject
{
public:
	DECLARE_CMCLASS (UHostPolygon, CmObject)

	UHostPolygon ();

	tresult queryInterface (const uint8* iid, void** obj) override;

	IHostPolygon* getInterface () { return &polygonInterface; }
	const UPolygon& getPolygon () const { return polygon; }

private:
	class Interface: public IHostPolygon
	{
	public:
		explicit Interface (UHostPolygon& owner) : owner (owner) {}
		tresult queryInterface (const uint8* iid, void** obj) override { return owner.queryInterface (iid, obj); }
		uint32 addRef () override { return owner.addRef (); }
		uint32 release () override { return owner.release (); }
		void addPoint (const int32* point) override;
		void clear () override { owner.polygon.clear (); }
		void addPointDouble (double x, double y) override { owner.polygon.addPoint (x, y); }

	private:
		UHostPolygon& owner;
	};

	Interface polygonInterface;
	UPolygon polygon;
};

// The drawing bridge over one port, alive for one draw call.
class UHostDrawPort: public FObject, public IHostDrawDevice
{
public:
	DECLARE_FCLASS (UHostDrawPort, FObject)

	// Adds a reference to the port (may be null).
	explicit UHostDrawPort (UDrawDevice* port);
	~UHostDrawPort () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	void setPen (uint32 color, int32 width, float alpha) override;
	void setBrush (uint32 color, float alpha) override;
	void setFont (const char16* name, int32 size, int32 style, float alpha) override;
	void setFontObject (FUnknown* font) override;
	void setTextColor (uint32 color) override;
	void drawLine (const int32* from, const int32* to) override;
	void drawRect (const int32* rect, int32 mode) override;
	void drawEllipse (const int32* rect, int32 mode) override;
	void drawPolygon (IHostPolygon* polygon, int32 mode) override;
	void drawPolyline (IHostPolygon* polygon) override;
	void drawString (const char16* text, const int32* rect, int32 alignment, int32 flags) override;
	void getStringWidth (const char16* text, int32* width) override;
	void drawBitmapRect (void* bitmap, const int32* source, const int32* destination) override;
	void drawBitmap (void* bitmap, const int32* point) override;
	void setClip (const int32* rect) override;
	void getClip (int32* rect) override;
	void scrollRect (const int32* rect, const int32* offset) override;
	void drawBitmapRectAlpha (void* bitmap, const int32* source, const int32* destination, float alpha) override;

	UDrawDevice* getPort () const { return port; }

protected:
	UDrawDevice* port;
};

// The bridge drawing into an offscreen bitmap or a native device context.
class UHostOffscreenDevice: public UHostDrawPort, public IHostDrawTarget
{
public:
	DECLARE_FCLASS (UHostOffscreenDevice, UHostDrawPort)

	UHostOffscreenDevice ();
	~UHostOffscreenDevice () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	tresult attachToContext (void* context) override;
	tresult createOffscreen (int32 width, int32 height) override;
	tresult getOffscreenBitmap (void** bitmap, int32 minimumAlpha) override;

	UBitmap* getOffscreen () const { return offscreen; }

private:
	UBitmap* offscreen = nullptr;
};

class UHostView: public UView
{
public:
	DECLARE_CMCLASS (UHostView, UView)

	enum { kHostViewFlag = 0x8 };

	explicit UHostView (const URect& frame = URect ());
	// Shares the client and the previous window, with references of its own.
	UHostView (const UHostView& other);
	// Sets the client to null.
	~UHostView () override;
	UHostView& operator= (const UHostView&) = delete;

	tresult queryInterface (const uint8* iid, void** obj) override;
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;
	bool passRectToSubviews (const URect& rect) override;
	bool mouseDown (const UPoint& where) override;
	bool onKeyDown (const UKeyCode& key) override;
	bool onKeyUp (const UKeyCode& key) override;
	void focusGained () override;
	void focusLost () override;
	void onIdle (uint32 ticks) override;
	bool sizeChanged (const URect& oldSize) override;
	bool removedFromWindow (UView* parent) override;
	bool attachedToWindow (UView* parent) override;

	void setClient (FUnknown* client);
	FUnknown* getClient () const { return client; }
	tresult setActive (bool state);

	IHostView* getInterface () { return &viewInterface; }
	IHostViewScheme* getSchemeInterface () { return &schemeInterface; }

private:
	// The client's interface I, with a reference; null when not offered.
	template <class I>
	I* ask () const;
	void takeExtent (int32* rect);

	class ViewInterface: public IHostView
	{
	public:
		explicit ViewInterface (UHostView& view) : view (view) {}
		tresult queryInterface (const uint8* iid, void** obj) override { return view.queryInterface (iid, obj); }
		uint32 addRef () override { return view.addRef (); }
		uint32 release () override { return view.release (); }
		void setClient (FUnknown* client) override { view.setClient (client); }
		void invalidate (const int32* rect) override;
		void redraw (const int32* rect) override;
		void getMouseButtons (int32* buttons) override;
		void getMousePosition (int32* x, int32* y) override;
		void getScheme (IHostViewScheme** scheme) override;

	private:
		UHostView& view;
	};
	class CoordinatesInterface: public IHostViewCoordinates
	{
	public:
		explicit CoordinatesInterface (UHostView& view) : view (view) {}
		tresult queryInterface (const uint8* iid, void** obj) override { return view.queryInterface (iid, obj); }
		uint32 addRef () override { return view.addRef (); }
		uint32 release () override { return view.release (); }
		tresult localToWindow (int32* point) override;
		tresult localToScreen (int32* point) override;

	private:
		UHostView& view;
	};
	class ActivationInterface: public IHostViewActivation
	{
	public:
		explicit ActivationInterface (UHostView& view) : view (view) {}
		tresult queryInterface (const uint8* iid, void** obj) override { return view.queryInterface (iid, obj); }
		uint32 addRef () override { return view.addRef (); }
		uint32 release () override { return view.release (); }
		tresult setActive (bool state) override { return view.setActive (state); }

	private:
		UHostView& view;
	};
	class SchemeInterface: public IHostViewScheme
	{
	public:
		explicit SchemeInterface (UHostView& view) : view (view) {}
		tresult queryInterface (const uint8* iid, void** obj) override { return view.queryInterface (iid, obj); }
		uint32 addRef () override { return view.addRef (); }
		uint32 release () override { return view.release (); }
		tresult getColor (const char8* name, uint32* color) override;
		tresult getMetric (const char8* name, int32* metric) override;
		tresult getFont (const char8* name, FUnknown** font) override;

	private:
		UHostView& view;
	};

	ViewInterface viewInterface {*this};
	CoordinatesInterface coordinatesInterface {*this};
	ActivationInterface activationInterface {*this};
	SchemeInterface schemeInterface {*this};
	FUnknown* client = nullptr;
	UWindow* previousActive = nullptr;
};
