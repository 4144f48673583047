/*
 * Lets a test run drawing code and then compare the engine calls it made, in order and with their
 * numbers. The device owns a log; the batches it creates append to it by reference, and a factory
 * built on the same log makes paths whose accessors do likewise, so filling a batch or path and
 * drawing it read as one sequence. The log therefore has to outlive batches, paths and accessors.
 * Public switches make the device refuse batches and the factory refuse paths, fonts or window
 * devices, which sends the caller down its other routes.
 */
#pragma once
// A recording graphics engine for the draw device tests: an engine device that
// logs every call with its arguments, batches and paths that log into the same
// list, and a factory that hands them out. Every drawing call answers 0.

#include "base/fobject.h"
#include "gui/draw/udrawdevice.h"
#include "gui/os/win/igraphics.h"

#include <ostream>
#include <string>
#include <vector>

namespace testing_draw {

// One engine call: its name and its numbers in argument order (points and
// rectangles spread out, flags as 0 or 1).
struct EngineCall
{
	std::string name;
	std::vector<double> values;

	// Compares the doubles exactly, without tolerance, so an expected value has to be the very
	// number the caller computes.
	bool operator== (const EngineCall& other) const = default;
};

// Google Test prints a value through this operator when a comparison fails. A line reads as
// "drawLine (1, 2, 3, 4)", a call without numbers as "saveState ()".
inline std::ostream& operator<< (std::ostream& out, const EngineCall& call)
{
	out << call.name << " (";
	for (size_t i = 0; i < call.values.size (); i++)
		out << (i ? ", " : "") << call.values[i];
	return out << ")";
}

using EngineLog = std::vector<EngineCall>;

// FUnknown through FObject, answering the one engine interface I as well.
template <class I>
class RecordingObject: public FObject, public I
{
public:
	tresult queryInterface (const uint8* iid, void** obj) override
	{
		if (I::iid == iid)
		{
			addRef ();
			*obj = static_cast<I*> (this);
			return kResultOk;
		}
		return FObject::queryInterface (iid, obj);
	}
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }
};

// Logs every line when it is added, not when the batch is drawn. A batch of two lines shows as
// createFastLines, addLine, addLine, drawFastLines.
class RecordingFastLines: public RecordingObject<IFastLines>
{
public:
	explicit RecordingFastLines (EngineLog& log) : log (log) {}
	tresult addLine (const double from[2], const double to[2]) override
	{
		log.push_back ({"addLine", {from[0], from[1], to[0], to[1]}});
		return kResultOk;
	}
	EngineLog& log;
};

// Works like the line batch. The mode is missing from addRect because it is given once, for the
// whole batch, in drawFastRects.
class RecordingFastRects: public RecordingObject<IFastRects>
{
public:
	explicit RecordingFastRects (EngineLog& log) : log (log) {}
	tresult addRect (const double r[4]) override
	{
		log.push_back ({"addRect", {r[0], r[1], r[2], r[3]}});
		return kResultOk;
	}
	EngineLog& log;
};

class RecordingPathAccessor: public RecordingObject<IPathAccessor>
{
public:
	explicit RecordingPathAccessor (EngineLog& log) : log (log) {}
	// Logging the release lets a test check that the accessor was let go before the path was
	// drawn. It also means the log must still exist when the last reference goes.
	~RecordingPathAccessor () override { log.push_back ({"accessorReleased", {}}); }

	tresult beginFigure (const double p[2], bool filled) override
	{
		log.push_back ({"beginFigure", {p[0], p[1], filled ? 1.0 : 0.0}});
		return kResultOk;
	}
	tresult endFigure (bool close) override
	{
		log.push_back ({"endFigure", {close ? 1.0 : 0.0}});
		return kResultOk;
	}
	tresult addLine (const double p[2]) override
	{
		// Named pathLine, not addLine, so that calls ("addLine") finds the lines of batches only.
		log.push_back ({"pathLine", {p[0], p[1]}});
		return kResultOk;
	}
	tresult addBezier (const double c1[2], const double c2[2], const double e[2]) override
	{
		log.push_back ({"pathBezier", {c1[0], c1[1], c2[0], c2[1], e[0], e[1]}});
		return kResultOk;
	}
	EngineLog& log;
};

class RecordingPath: public RecordingObject<IGraphicsPath>
{
public:
	explicit RecordingPath (EngineLog& log) : log (log) {}
	// Every call makes a new accessor whose first reference is the caller's. The path keeps no
	// figures itself; they exist only as log entries.
	IPathAccessor* openAccessor () override { return new RecordingPathAccessor (log); }
	// Leaves the output array untouched, so callers must look at the result before using it.
	tresult getBounds (double*) override { return kNotImplemented; }
	EngineLog& log;
};

// The engine device. Switches decide whether it offers batches and what a
// line answers.
class RecordingEngineDevice: public RecordingObject<IDrawDevice>
{
public:
	tresult drawLine (const double from[2], const double to[2]) override
	{
		// The call is logged even when lineResult is set to a failure, so a test can see the
		// attempt and what the caller did next.
		log.push_back ({"drawLine", {from[0], from[1], to[0], to[1]}});
		return lineResult;
	}
	tresult drawRect (const double r[4], uint32 mode) override
	{
		// A double holds every uint32 exactly, so modes and colours survive the conversion:
		// 0xFF000000 is logged as 4278190080.
		log.push_back ({"drawRect", {r[0], r[1], r[2], r[3], double (mode)}});
		return kResultOk;
	}
	tresult drawEllipse (const double r[4], uint32 mode) override
	{
		log.push_back ({"drawEllipse", {r[0], r[1], r[2], r[3], double (mode)}});
		return kResultOk;
	}
	tresult drawPath (IGraphicsPath*, uint32 mode, const double*) override
	{
		// Only the mode is logged. Which path was drawn has to be read from the figure entries
		// before it, and the transform leaves no trace.
		log.push_back ({"drawPath", {double (mode)}});
		return kResultOk;
	}
	tresult drawText (const char16* text, const double r[4], IFontFace*, uint32 color, uint32 alignment) override
	{
		// Grows in step with the drawText entries, so texts[i] belongs to the i-th of them. A null
		// text is kept as an empty string, and the font face is not recorded.
		texts.push_back (text ? std::u16string (text) : std::u16string ());
		log.push_back ({"drawText", {r[0], r[1], r[2], r[3], double (color), double (alignment)}});
		return kResultOk;
	}
	tresult drawBitmap (IPlatformBitmap*, const double*, const double*, double) override
	{
		// The bitmap, its rectangles and the last number are not logged; a test can check only
		// that the call came, and when.
		log.push_back ({"drawBitmap", {}});
		return kResultOk;
	}
	tresult drawBitmapScaled (IPlatformBitmap*, const double*, double) override
	{
		log.push_back ({"drawBitmapScaled", {}});
		return kResultOk;
	}
	tresult clearRect (const double r[4]) override
	{
		log.push_back ({"clearRect", {r[0], r[1], r[2], r[3]}});
		return kResultOk;
	}
	tresult setAntialias (bool on) override
	{
		log.push_back ({"setAntialias", {on ? 1.0 : 0.0}});
		return kResultOk;
	}
	tresult setLineColor (uint32 color) override
	{
		log.push_back ({"setLineColor", {double (color)}});
		return kResultOk;
	}
	tresult setLineWidth (double width) override
	{
		log.push_back ({"setLineWidth", {width}});
		return kResultOk;
	}
	tresult setLineStyle (const LineStyle* style) override
	{
		// Copies the style, so the caller's object may go away afterwards. A null style is kept as
		// a default LineStyle, which holds the list in step with the setLineStyle entries.
		lineStyles.push_back (style ? *style : LineStyle ());
		log.push_back ({"setLineStyle", {}});
		return kResultOk;
	}
	tresult setFillColor (uint32 color) override
	{
		log.push_back ({"setFillColor", {double (color)}});
		return kResultOk;
	}
	tresult concatTransform (const double*) override
	{
		// The matrix values are left out, so two different transforms give equal entries.
		log.push_back ({"concatTransform", {}});
		return kResultOk;
	}
	tresult setClipRect (const double r[4]) override
	{
		log.push_back ({"setClipRect", {r[0], r[1], r[2], r[3]}});
		return kResultOk;
	}
	tresult saveState () override
	{
		log.push_back ({"saveState", {}});
		return kResultOk;
	}
	tresult restoreState () override
	{
		log.push_back ({"restoreState", {}});
		return kResultOk;
	}
	IFastLines* createFastLines (int32 sizeHint) override
	{
		// Logged before the switch is looked at, so a refused batch is still seen as asked for.
		// The batch writes into this device's log, and the caller owns its first reference.
		log.push_back ({"createFastLines", {double (sizeHint)}});
		return offerBatches ? new RecordingFastLines (log) : nullptr;
	}
	tresult drawFastLines (IFastLines*) override
	{
		// Does not say which batch was drawn; with several open at once, only the order of the
		// entries can tell.
		log.push_back ({"drawFastLines", {}});
		return kResultOk;
	}
	IFastRects* createFastRects (int32 sizeHint) override
	{
		log.push_back ({"createFastRects", {double (sizeHint)}});
		return offerBatches ? new RecordingFastRects (log) : nullptr;
	}
	tresult drawFastRects (IFastRects*, uint32 mode) override
	{
		log.push_back ({"drawFastRects", {double (mode)}});
		return kResultOk;
	}

	// The calls of one name, in order.
	EngineLog calls (const std::string& name) const
	{
		// Returns copies, so the result stays valid while the device goes on logging. A name that
		// never occurred gives an empty list.
		EngineLog found;
		for (const EngineCall& call : log)
			if (call.name == name)
				found.push_back (call);
		return found;
	}

	EngineLog log;
	std::vector<std::u16string> texts;
	std::vector<LineStyle> lineStyles;
	bool offerBatches = true;
	// Answered by drawLine alone; the other drawing calls report success regardless.
	tresult lineResult = kResultOk;
};

// Fonts of one family: every face has ascent 8.2, descent 2.1 and line height
// 12.5, and a text is 6.7 pixels per character wide.
class FixedFontFamily;

// Keeps a bare pointer to its family, which therefore has to outlive the face. Size and style are
// stored and reported but do not change the measures.
class FixedFontFace: public RecordingObject<IFontFace>
{
public:
	FixedFontFace (IFontDescription* family, double size, int32 style) : family (family), size (size), style (style) {}

	IFontDescription* getDescription () override { return family; }
	tresult getMetrics (double metrics[4]) override
	{
		// The order is ascent, descent, line height, and then the ascent value once more.
		metrics[0] = 8.2;
		metrics[1] = 2.1;
		metrics[2] = 12.5;
		metrics[3] = 8.2;
		return kResultOk;
	}
	double getSize () override { return size; }
	int32 getStyle () override { return style; }
	tresult getTextWidth (const char16* text, double* width) override
	{
		*width = 6.7 * std::u16string (text ? text : u"").size ();
		return kResultOk;
	}

	IFontDescription* family;
	double size;
	int32 style;
};

class FixedFontFamily: public RecordingObject<IFontDescription>
{
public:
	const char16* getFamilyName () override { return u"Fixed"; }
	IFontFace* createFontFace (double size, int32 style) override { return new FixedFontFace (this, size, style); }
};

// Holds exactly one family, created with the collection and released with it. A lookup by any name
// succeeds, so code that asks for a particular font still gets fixed measures.
class FixedFontCollection: public RecordingObject<IFontCollection>
{
public:
	~FixedFontCollection () override { family->release (); }
	int32 countFamilies () override { return 1; }
	// Callers borrow the family; no reference is added here or in findFamily.
	IFontDescription* getFamily (int32 index) override { return index == 0 ? family : nullptr; }
	IFontDescription* findFamily (const char16*) override { return family; }
	tresult registerFontFiles (FFileIterator*) override { return kResultFalse; }

	FixedFontFamily* family = new FixedFontFamily;
};

// A factory whose paths log into the device's log; it also keeps devices for
// windows when asked to.
class RecordingFactory: public FObject, public IGraphicsFactory, public INativeGraphicsFactory
{
public:
	explicit RecordingFactory (EngineLog& pathLog) : pathLog (pathLog) {}

	tresult queryInterface (const uint8* iid, void** obj) override
	{
		// Each interface is a separate part of the object, so each branch has to cast to its own
		// one. Handing out one part's address for the other would make calls go to the wrong
		// functions.
		if (IGraphicsFactory::iid == iid)
		{
			addRef ();
			*obj = static_cast<IGraphicsFactory*> (this);
			return kResultOk;
		}
		if (INativeGraphicsFactory::iid == iid)
		{
			addRef ();
			*obj = static_cast<INativeGraphicsFactory*> (this);
			return kResultOk;
		}
		return FObject::queryInterface (iid, obj);
	}
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	IBitmapFactory* getBitmapFactory () override { return nullptr; }
	IBitmapFilterFactory* getBitmapFilterFactory () override { return nullptr; }
	IFontCollection* getFontCollection () override { return giveFonts ? &fonts : nullptr; }
	IGraphicsPath* createPath () override { return givePaths ? new RecordingPath (pathLog) : nullptr; }
	IDrawDevice* createBitmapDrawDevice (IPlatformBitmap*) override { return nullptr; }

	IDrawDevice* createWindowDrawDevice (HWND, const double*) override { return nullptr; }
	IDrawDevice* createContextDrawDevice (HDC, const double*, uint32, IDrawDeviceListener*, IDCTransfer*) override
	{
		return nullptr;
	}
	// Defined at the end of the header, because it creates a RecordingPermanentDevice and that
	// class has to be complete by then.
	IDrawDevice* createPermanentDrawDevice (HWND window, IPermanentDrawDevice*, IDCTransfer*) override;
	IFontFace* createFontFace (const LOGFONTW*) override { return nullptr; }

	EngineLog& pathLog;
	bool givePaths = true;
	bool giveFonts = false;
	bool givePermanentDevices = false;
	// Held by value: it lives and dies with the factory, and not by its reference count.
	// References taken on it must be balanced, since a count of zero would make it delete a
	// member.
	FixedFontCollection fonts;
	std::vector<HWND> permanentRequests;
};

// A kept window device; it also counts how many exist.
class RecordingPermanentDevice: public RecordingEngineDevice, public IPermanentDrawDevice
{
public:
	// Counting in constructor and destructor shows whether a device is still held by someone after
	// its window is done with it.
	RecordingPermanentDevice () { alive++; }
	~RecordingPermanentDevice () override { alive--; }

	tresult queryInterface (const uint8* iid, void** obj) override
	{
		if (IPermanentDrawDevice::iid == iid)
		{
			addRef ();
			*obj = static_cast<IPermanentDrawDevice*> (this);
			return kResultOk;
		}
		return RecordingEngineDevice::queryInterface (iid, obj);
	}
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	// IDrawDevice through the recording device.
	tresult drawLine (const double a[2], const double b[2]) override { return RecordingEngineDevice::drawLine (a, b); }
	// The class contains IDrawDevice twice, once in the recording device and once in
	// IPermanentDrawDevice. An override in one base does not fill in the other, so each method is
	// forwarded by hand; a method new to IDrawDevice needs a forwarder here too.
	tresult drawRect (const double r[4], uint32 m) override { return RecordingEngineDevice::drawRect (r, m); }
	tresult drawEllipse (const double r[4], uint32 m) override { return RecordingEngineDevice::drawEllipse (r, m); }
	tresult drawPath (IGraphicsPath* p, uint32 m, const double* t) override
	{
		return RecordingEngineDevice::drawPath (p, m, t);
	}
	tresult drawText (const char16* s, const double r[4], IFontFace* f, uint32 c, uint32 a) override
	{
		return RecordingEngineDevice::drawText (s, r, f, c, a);
	}
	tresult drawBitmap (IPlatformBitmap* b, const double* s, const double* d, double a) override
	{
		return RecordingEngineDevice::drawBitmap (b, s, d, a);
	}
	tresult drawBitmapScaled (IPlatformBitmap* b, const double* d, double a) override
	{
		return RecordingEngineDevice::drawBitmapScaled (b, d, a);
	}
	tresult clearRect (const double r[4]) override { return RecordingEngineDevice::clearRect (r); }
	tresult setAntialias (bool on) override { return RecordingEngineDevice::setAntialias (on); }
	tresult setLineColor (uint32 c) override { return RecordingEngineDevice::setLineColor (c); }
	tresult setLineWidth (double w) override { return RecordingEngineDevice::setLineWidth (w); }
	tresult setLineStyle (const LineStyle* s) override { return RecordingEngineDevice::setLineStyle (s); }
	tresult setFillColor (uint32 c) override { return RecordingEngineDevice::setFillColor (c); }
	tresult concatTransform (const double* m) override { return RecordingEngineDevice::concatTransform (m); }
	tresult setClipRect (const double r[4]) override { return RecordingEngineDevice::setClipRect (r); }
	tresult saveState () override { return RecordingEngineDevice::saveState (); }
	tresult restoreState () override { return RecordingEngineDevice::restoreState (); }
	IFastLines* createFastLines (int32 n) override { return RecordingEngineDevice::createFastLines (n); }
	tresult drawFastLines (IFastLines* l) override { return RecordingEngineDevice::drawFastLines (l); }
	IFastRects* createFastRects (int32 n) override { return RecordingEngineDevice::createFastRects (n); }
	tresult drawFastRects (IFastRects* r, uint32 m) override { return RecordingEngineDevice::drawFastRects (r, m); }

	// Beginning, ending, resizing and scrolling leave no log entries, so expected sequences
	// contain drawing calls only.
	tresult beginDraw () override { return kResultOk; }
	tresult endDraw () override { return kResultOk; }
	tresult resize (const double*) override { return 1; }
	tresult scrollRect (const double*, double, double) override { return kNotImplemented; }

	// Devices that exist.
	static inline int32 alive = 0;
};

inline IDrawDevice* RecordingFactory::createPermanentDrawDevice (HWND window, IPermanentDrawDevice*, IDCTransfer*)
{
	// Recorded before the switch is checked, so refused requests can be counted as well.
	permanentRequests.push_back (window);
	if (!givePermanentDevices)
		return nullptr;
	// With two IDrawDevice parts a direct conversion would be ambiguous; the cast settles on the
	// one in IPermanentDrawDevice. A query for IDrawDevice gives the other one, so the two
	// pointers can differ for the same device.
	return static_cast<IPermanentDrawDevice*> (new RecordingPermanentDevice);
}

} // namespace testing_draw
