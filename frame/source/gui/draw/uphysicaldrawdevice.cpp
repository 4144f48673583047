/*
 * Turns integer drawing calls into calls on a graphics-engine device, which takes double points
 * and arrays of x, y, width and height. Pen, brush and clip are stored here and pushed to the
 * engine when set, so the shape methods rely on the engine already holding the right colours and
 * line width. The font stays here; its face and colour travel with the text call. Polygons, pies
 * and round rectangles become temporary paths, released when the method ends. Without an engine
 * device the setters still store their values, while the shape and text methods return early.
 */
#include "gui/draw/uphysicaldrawdevice.h"

#include "base/fclassregistry.h"
#include "collect/cmcontainer.h"
#include "gui/draw/ubitmap.h"
#include "gui/os/win/graphicsfactory.h"
#include "gui/os/win/igraphics.h"

// Text goes through UFont; a build without it draws and measures no text.
#include "gui/draw/ufont.h"

#include <new>

MetaClass UPhysicalDrawDevice::metaClass ("UPhysicalDrawDevice", nullptr, nullptr, &CmObject::metaClass);

namespace {

// Edge of the clip that stands for no clipping. Its full width, 60000, is far inside the int32
// range, so computing the size cannot overflow.
constexpr int32 kNoClip = 30000;
// The single-precision value of 2 pi that marks a full ellipse.
constexpr float kFullTurn = static_cast<float> (6.283185307179586);

// An engine rectangle (x, y, width, height).
struct EngineRect
{
	explicit EngineRect (const Rect& r)
	: values {double (r.left), double (r.top), double (r.getWidth ()), double (r.getHeight ())}
	{}
	double values[4];
};

// The dotted line of pens of style 1: one unit on, one off.
const LineStyle& dottedLineStyle ()
{
	// Built on the first call and kept for the rest of the program, because setPen hands the
	// engine a pointer to it.
	static const LineStyle dotted = [] {
		LineStyle s;
		s.dashCount = 2;
		s.dashes[0] = 1.0;
		s.dashes[1] = 1.0;
		return s;
	}();
	return dotted;
}

// Releases an engine object at the end of a scope.
template <class T>
struct EngineRef
{
	// Takes over the reference that a create or build call returned and adds none. Wrapping a
	// borrowed pointer would release it once too often.
	explicit EngineRef (T* object) : object (object) {}
	~EngineRef ()
	{
		if (object)
			object->release ();
	}
	EngineRef (const EngineRef&) = delete;
	EngineRef& operator= (const EngineRef&) = delete;

	T* object;
};

} // namespace

// No engine device is attached yet. The non-throwing new can leave the font null, which is why
// setFont and the text methods test it.
UPhysicalDrawDevice::UPhysicalDrawDevice ()
: clip (-kNoClip, -kNoClip, kNoClip, kNoClip)
, font (new (std::nothrow) UFont)
{
}

UPhysicalDrawDevice::UPhysicalDrawDevice (const UPhysicalDrawDevice& other)
: UDrawDevice ()
, view (other.view)
, clip (other.clip)
, brush (other.brush)
, pen (other.pen)
, font (other.font ? new (std::nothrow) UFont (*other.font) : nullptr)
, penPosition (other.penPosition)
{
	// The member is still null here from its initializer, so this adds a reference for the copy
	// and releases nothing.
	setEngineDevice (other.engineDevice);
}

UPhysicalDrawDevice::~UPhysicalDrawDevice ()
{
	setEngineDevice (nullptr);
	if (font)
		font->release ();
}

void UPhysicalDrawDevice::setEngineDevice (IDrawDevice* device)
{
	// The new device is retained before the old one is released, so that setting the device
	// already held cannot destroy it in between.
	if (device)
		device->addRef ();
	if (engineDevice)
		engineDevice->release ();
	engineDevice = device;
}

bool UPhysicalDrawDevice::hasOddPenWidth () const
{
	// A stroke spreads evenly to both sides of its line, so an odd width covers whole pixels only
	// when the line runs through pixel centres.
	return pen.getWidth () % 2 != 0;
}

//------------------------------------------------------------------------------
// Lines
//------------------------------------------------------------------------------
void UPhysicalDrawDevice::lineTo (const UPoint& p)
{
	if (!engineDevice)
		return;
	// Odd widths go through pixel centres: a width-1 line from (0, 0) to
	// (10, 0) runs from (0.5, 0.5) to (10.5, 0.5).
	double half = hasOddPenWidth () ? 0.5 : 0.0;
	// The stored position stays unshifted and the half is added per call, so the pen width may
	// change between moveTo and lineTo.
	const double from[2] = {penPosition.point.x + half, penPosition.point.y + half};
	const double to[2] = {p.point.x + half, p.point.y + half};
	// The pen moves only when the engine accepted the line; after a failure the next line still
	// starts from the old position.
	if (engineDevice->drawLine (from, to) == kResultOk)
		penPosition = p;
}

void UPhysicalDrawDevice::moveTo (const UPoint& p)
{
	penPosition = p;
}

void UPhysicalDrawDevice::moveBy (const UPoint& delta)
{
	penPosition += delta;
}

// Takes four values per line: x and y of the start, then of the end. The count is of values, so 10
// gives two lines and the last two values are ignored. The pen position is neither used nor moved.
void UPhysicalDrawDevice::drawLines (int32* coordinates, int32 count)
{
	if (!engineDevice || !coordinates || count < 4)
		return;
	double half = hasOddPenWidth () ? 0.5 : 0.0;
	// The engine may give no batch; the loop then draws line by line.
	EngineRef<IFastLines> batch (engineDevice->createFastLines (count / 4));
	for (int32 i = 0; i + 3 < count; i += 4)
	{
		const double from[2] = {coordinates[i] + half, coordinates[i + 1] + half};
		const double to[2] = {coordinates[i + 2] + half, coordinates[i + 3] + half};
		if (batch.object)
			batch.object->addLine (from, to);
		else
			engineDevice->drawLine (from, to);
	}
	if (batch.object)
		engineDevice->drawFastLines (batch.object);
}

//------------------------------------------------------------------------------
// Rectangles and arcs
//------------------------------------------------------------------------------
void UPhysicalDrawDevice::clearRect (const URect& rect)
{
	if (!engineDevice)
		return;
	EngineRect r (rect.rect);
	engineDevice->clearRect (r.values);
}

void UPhysicalDrawDevice::frameRect (const URect& rect)
{
	if (!engineDevice || rect.rect.isEmpty ())
		return;
	// The outline runs through the centres of the rectangle's outer pixels:
	// (10, 10, 20, 20) becomes (10.5, 10.5, 9, 9).
	EngineRect r (rect.rect);
	// The shift is half a pixel for every pen width, unlike in lineTo.
	r.values[0] += 0.5;
	r.values[1] += 0.5;
	r.values[2] -= 1;
	r.values[3] -= 1;
	engineDevice->drawRect (r.values, kDrawOutline);
}

void UPhysicalDrawDevice::fillRect (const URect& rect)
{
	if (!engineDevice || rect.rect.isEmpty ())
		return;
	EngineRect r (rect.rect);
	// Fills need no half-pixel shift: the edges of (10, 10, 20, 20) already lie on pixel borders
	// and enclose pixels 10 to 19.
	engineDevice->drawRect (r.values, kDrawFill);
}

void UPhysicalDrawDevice::fillRoundRect (const URect& rect, int32 radius)
{
	if (!engineDevice || rect.rect.isEmpty ())
		return;
	EngineRef<IGraphicsPath> path (buildRoundRectPath (rect, radius));
	if (!path.object)
		return;
	// The edge is smoothed by an antialiased outline in the fill colour.
	UPen previous (pen);
	// The outline takes its colour from the pen, so the pen is replaced by one in the brush
	// colour. Putting it back through setPen, not by assignment, also restores the engine's line
	// settings.
	UPen edge (brush.getColor ());
	edge.setAntialias (true);
	setPen (edge);
	engineDevice->drawPath (path.object, kDrawOutline | kDrawFill, nullptr);
	setPen (previous);
}

void UPhysicalDrawDevice::drawRects (CmContainer& rects, bool fill)
{
	if (!engineDevice)
		return;
	uint32 mode = fill ? kDrawFill : kDrawOutline;
	EngineRef<IFastRects> batch (engineDevice->createFastRects (rects.getCount ()));
	CmIterator* it = rects.newIterator ();
	if (!it)
		return;
	while (!it->done ())
	{
		// The cast is unchecked, so the container must hold URect objects; null entries are
		// skipped.
		auto* rect = static_cast<URect*> (it->next ());
		if (!rect)
			continue;
		EngineRect r (rect->rect);
		if (!batch.object)
		{
			// One by one the rectangles are drawn as they are.
			engineDevice->drawRect (r.values, mode);
			continue;
		}
		if (!fill)
		{
			// The same move to pixel centres as in frameRect.
			r.values[0] += 0.5;
			r.values[1] += 0.5;
			r.values[2] -= 1;
			r.values[3] -= 1;
		}
		batch.object->addRect (r.values);
	}
	delete it;
	if (batch.object)
		engineDevice->drawFastRects (batch.object, mode);
}

void UPhysicalDrawDevice::frameArc (const URect& rect, float startAngle, float sweep)
{
	if (!engineDevice)
		return;
	// The comparison is exact: a sweep has to be the float value of 2 pi to become an ellipse. A
	// slightly different one, or a negative full turn, goes through the pie path.
	if (sweep == kFullTurn)
	{
		EngineRect r (rect.rect);
		engineDevice->drawEllipse (r.values, kDrawOutline);
		return;
	}
	EngineRef<IGraphicsPath> path (buildPiePath (rect, startAngle, sweep));
	if (path.object)
		engineDevice->drawPath (path.object, kDrawOutline, nullptr);
}

void UPhysicalDrawDevice::fillArc (const URect& rect, float startAngle, float sweep)
{
	if (!engineDevice || sweep == 0)
		return;
	if (sweep == kFullTurn)
	{
		EngineRect r (rect.rect);
		// The optional outline uses the current pen, not the fill colour as in fillRoundRect.
		engineDevice->drawEllipse (r.values, getFilledEllipseOutline () ? kDrawOutline | kDrawFill : kDrawFill);
		return;
	}
	EngineRef<IGraphicsPath> path (buildPiePath (rect, startAngle, sweep));
	if (path.object)
		engineDevice->drawPath (path.object, kDrawFill, nullptr);
}

//------------------------------------------------------------------------------
// Polygons
//------------------------------------------------------------------------------
// Every point goes to its pixel's centre, whatever the pen width.
void UPhysicalDrawDevice::drawPolygon (const UPolygon& polygon, uint32 mode, bool close, bool filled)
{
	// Shared by the three polygon methods. The mode picks outline or fill for the engine, while
	// close and filled describe the figure inside the path.
	if (!engineDevice || polygon.getCount () == 0)
		return;
	IGraphicsFactory* factory = getGraphicsFactory (true);
	if (!factory)
		return;
	EngineRef<IGraphicsPath> path (factory->createPath ());
	if (!path.object)
		return;
	IPathAccessor* accessor = path.object->openAccessor ();
	if (!accessor)
		return;
	// Values alternate x and y. With a count of 6 the first pair begins the figure and the loop
	// adds the pairs at 2 and 4.
	const double* c = polygon.getCoordinates ();
	const double first[2] = {c[0] + 0.5, c[1] + 0.5};
	accessor->beginFigure (first, filled);
	// The count is of coordinates, two per point.
	for (int32 i = 2; i + 1 < polygon.getCount (); i += 2)
	{
		const double p[2] = {c[i] + 0.5, c[i + 1] + 0.5};
		accessor->addLine (p);
	}
	if (close)
		accessor->endFigure (true);
	// Releasing the accessor completes the path.
	accessor->release ();
	engineDevice->drawPath (path.object, mode, nullptr);
}

void UPhysicalDrawDevice::framePolygon (const UPolygon& polygon)
{
	drawPolygon (polygon, kDrawOutline, true, false);
}

void UPhysicalDrawDevice::fillPolygon (const UPolygon& polygon)
{
	drawPolygon (polygon, kDrawFill, true, true);
}

void UPhysicalDrawDevice::drawPolyline (const UPolygon& polygon)
{
	if (!engineDevice || polygon.getCount () == 0)
		return;
	// Polylines are always smoothed, whatever the pen says.
	bool switched = !pen.getAntialias ();
	// Only the engine is switched; the pen keeps its flag, and the engine returns to it after
	// drawing.
	if (switched)
		engineDevice->setAntialias (true);
	drawPolygon (polygon, kDrawOutline, false, false);
	if (switched)
		engineDevice->setAntialias (false);
}

//------------------------------------------------------------------------------
// Pen, brush and font
//------------------------------------------------------------------------------
void UPhysicalDrawDevice::setPenColor (int32 predefinedColor)
{
	setPen (UPen (predefinedColor));
}

void UPhysicalDrawDevice::setPen (const UPen& newPen)
{
	pen = newPen;
	if (!engineDevice)
		return;
	engineDevice->setLineColor (pen.getColor ().getARGB ());
	engineDevice->setLineWidth (pen.getWidth ());
	static const LineStyle solid;
	const LineStyle* style = &solid;
	// The pattern is taken from the stored pen, not from the argument, which may be a temporary as
	// in setPenColor. Styles other than custom and dotted draw solid.
	if (pen.getStyle () == UPen::kCustom)
		style = &pen.getLineStyle ();
	else if (pen.getStyle () == UPen::kDotted)
		style = &dottedLineStyle ();
	engineDevice->setLineStyle (style);
	engineDevice->setAntialias (pen.getAntialias ());
}

void UPhysicalDrawDevice::setBrushColor (int32 predefinedColor)
{
	setBrush (UBrush (predefinedColor));
}

void UPhysicalDrawDevice::setBrush (const UBrush& newBrush)
{
	brush = newBrush;
	if (!engineDevice)
		return;
	engineDevice->setFillColor (brush.getColor ().getARGB ());
	// Pen and brush share the engine's one antialias switch, so the one set last decides for both.
	engineDevice->setAntialias (brush.getAntialias ());
}

void UPhysicalDrawDevice::setFont (const UFont& newFont)
{
	// Assigning into the owned font, not replacing it, keeps references from getFont valid.
	if (font)
		*font = newFont;
}

UFont& UPhysicalDrawDevice::getFont ()
{
	return *font;
}

//------------------------------------------------------------------------------
// Text
//------------------------------------------------------------------------------
void UPhysicalDrawDevice::drawString (const char16* text, const UPoint& baselineStart)
{
	if (!engineDevice || !text)
		return;
	if (UTextHook* hook = getTextHook ())
	{
		// The hook is given a 1 by 1 rectangle at the baseline start. It may return other text, or
		// null to draw nothing.
		URect spot (baselineStart.point.x, baselineStart.point.y, baselineStart.point.x + 1,
		            baselineStart.point.y + 1);
		text = hook->replaceText (this, text, spot);
		if (!text)
			return;
	}
	IFontFace* face = font ? font->getPlatformFace () : nullptr;
	if (!face)
		return;
	UFontMetrics metrics;
	font->getFontMetrics (metrics);
	// The engine gets a rectangle with top alignment, so the baseline is converted: baseline y 100
	// with ascent 12 and descent 3 gives top 88 and height 15. The width is that of the text after
	// the hook's replacement.
	const double r[4] = {double (baselineStart.point.x), double (baselineStart.point.y - metrics.ascent),
	                     double (font->getStringWidth (text)), double (metrics.ascent + metrics.descent)};
	engineDevice->drawText (text, r, face, font->getColor ().getARGB (), kAlignLeft | kAlignTop);
}

void UPhysicalDrawDevice::drawStringInRect (const char16* text, const URect& rect, int32 alignment, int32 inset)
{
	if (!engineDevice || !text)
		return;
	if (UTextHook* hook = getTextHook ())
	{
		text = hook->replaceText (this, text, rect);
		if (!text)
			return;
	}
	EngineRect r (rect.rect);
	if (inset != 0)
	{
		// Both sides move inwards: with inset 4, x 10 and width 100 become 14 and 92. Top and
		// height stay.
		r.values[0] += inset;
		r.values[2] -= 2.0 * inset;
	}
	uint32 engineAlignment = 0;
	// Left wins over right when both bits are set, and top over bottom. 0x21 gives left and
	// bottom; a pair with neither bit passes no flag for that direction.
	if (alignment & 0x01)
		engineAlignment |= kAlignLeft;
	else if (alignment & 0x02)
		engineAlignment |= kAlignRight;
	if (alignment & 0x10)
		engineAlignment |= kAlignTop;
	else if (alignment & 0x20)
		engineAlignment |= kAlignBottom;
	IFontFace* face = font ? font->getPlatformFace () : nullptr;
	if (!face)
		return;
	engineDevice->drawText (text, r.values, face, font->getColor ().getARGB (), engineAlignment);
}

void UPhysicalDrawDevice::drawChar (char16 c, const UPoint& p)
{
	// The text is terminated here and takes the drawString path, so the text hook sees single
	// characters too.
	const char16 text[2] = {c, 0};
	drawString (text, p);
}

int32 UPhysicalDrawDevice::getStringWidth (const char16* text)
{
	if (UTextHook* hook = getTextHook ())
		return hook->getStringWidth (font, text);
	return font ? font->getStringWidth (text) : 0;
}

void UPhysicalDrawDevice::getStringBounds (const char16* text, URect& bounds)
{
	if (UTextHook* hook = getTextHook ())
	{
		hook->getStringBounds (font, text, bounds);
		return;
	}
	if (font)
		font->getStringBounds (text, bounds);
}

void UPhysicalDrawDevice::getFontMetrics (UFontMetrics& metrics)
{
	if (font)
		font->getFontMetrics (metrics);
}

//------------------------------------------------------------------------------
// Bitmaps: the bitmap draws itself through the engine device, so that each
// kind (sections, nine-part bitmaps) decides what reaches the engine.
//------------------------------------------------------------------------------
void UPhysicalDrawDevice::drawBitmapRect (UBitmap* bitmap, const URect& source, const URect& destination, int16 mode)
{
	if (bitmap)
		bitmap->draw (this, source, destination, uint16 (mode));
}

void UPhysicalDrawDevice::drawBitmap (UBitmap* bitmap, const UPoint& p, int16 mode)
{
	if (!bitmap)
		return;
	const int32 width = bitmap->getWidth ();
	const int32 height = bitmap->getHeight ();
	bitmap->draw (this, URect (0, 0, width, height), URect (p.point.x, p.point.y, p.point.x + width, p.point.y + height),
	              uint16 (mode));
}

void UPhysicalDrawDevice::drawBitmapAlpha (UBitmap* bitmap, const URect& source, const URect& destination, int32 alpha)
{
	// Scales 0 to 255 to an opacity of 0.0 to 1.0, so 51 becomes 0.2. Values outside that range
	// are not clamped here.
	if (bitmap)
		bitmap->drawPlatformBitmap (this, source, destination, alpha / 255.0);
}

//------------------------------------------------------------------------------
// Clipping and state
//------------------------------------------------------------------------------
void UPhysicalDrawDevice::setClipRect (const URect& rect)
{
	clip = rect;
	if (clip.rect.right < clip.rect.left)
		clip.rect.left = clip.rect.right;
	if (clip.rect.bottom < clip.rect.top)
		clip.rect.top = clip.rect.bottom;
	if (!engineDevice)
		return;
	// The engine gets the stored rectangle: (30, 0, 10, 10) is kept as
	// (10, 0, 10, 10) and reaches the engine as the empty (10, 0, 0, 10), not
	// with a width of -20 that an engine might read as a 20-pixel strip.
	EngineRect r (clip.rect);
	engineDevice->setClipRect (r.values);
}

void UPhysicalDrawDevice::resetState ()
{
	// The brush goes before the pen because both set the engine's antialias switch; the pen's
	// setting is the one left in force. Font and pen position are kept.
	setBrush (UBrush (1));
	setPen (UPen (0));
	setClipRect (URect (-kNoClip, -kNoClip, kNoClip, kNoClip));
}

void UPhysicalDrawDevice::saveState ()
{
	if (engineDevice)
		engineDevice->saveState ();
}

void UPhysicalDrawDevice::restoreState ()
{
	// getPen, getBrush and getClipRect go on answering what was set after saveState, so a caller
	// that needs them to match the engine has to set them again.
	if (engineDevice)
		engineDevice->restoreState ();
}
