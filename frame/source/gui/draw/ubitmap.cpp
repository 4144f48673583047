/*
 * Wraps one engine bitmap in a reference-counted object with a cached size and an opacity, and
 * does loading, pixel edits, filtering, saving and drawing on it. Copies, sections and plain
 * drawing all meet in drawPlatformBitmap, which chooses between unscaled and scaled engine calls.
 * Filters take the engine bitmap as a parameter and give back a new one, which either replaces the
 * old or goes into a new object. Saving looks up a codec in a shared list made on first use. The
 * tiling functions work out source and destination rectangles and leave the painting to the port.
 */
#include "gui/draw/ubitmap.h"

#include "base/fclassregistry.h"
#include "base/fonetime.h"
#include "base/fstream.h"
#include "base/tarray.h"
#include "collect/cmarray.h"
#include "collect/cmcontainer.h"
#include "gui/dialogs/ufileselector.h"
#include "storage/ffiletype.h"
#include "storage/fnfilesystem.h"
#include "storage/fpath.h"
#include "net/furl.h"
#include "storage/farchivemanager.h"
#include "storage/fattrfile.h"
#include "storage/ffilesystem.h"
#include "storage/fnpath.h"
#include "base/ftaggedvalue.h"
#include "gui/draw/ibitmapfilter.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/udrawdevice.h"
#include "gui/draw/uoffscreen.h"
#include "gui/draw/uphysicaldrawdevice.h"
#include "gui/draw/vector.h"
#include "gui/os/win/igraphics.h"

#include <algorithm>
#include <new>

MetaClass UBitmap::metaClass ("UBitmap", &createFObject<UBitmap>, nullptr, &CmObject::metaClass);

namespace {

IBitmapFactory* getBitmapFactory ()
{
	IGraphicsFactory* factory = getGraphicsFactory ();
	return factory ? factory->getBitmapFactory () : nullptr;
}

IPlatformBitmap* createPlatformBitmap (int32 width, int32 height)
{
	// An empty or negative size gives null just as a lacking factory does, so callers check a
	// single result.
	IBitmapFactory* factory = getBitmapFactory ();
	if (!factory || width <= 0 || height <= 0)
		return nullptr;
	const double size[2] = {double (width), double (height)};
	return factory->createBitmap (size);
}

void setFloat (IBitmapFilter* filter, const char8* name, double value)
{
	TaggedValue tagged;
	tagged.assign (value);
	filter->setParameter (name, &tagged);
}

void setInteger (IBitmapFilter* filter, const char8* name, int64 value)
{
	TaggedValue tagged;
	tagged.assign (value);
	filter->setParameter (name, &tagged);
}

void setObject (IBitmapFilter* filter, const char8* name, FUnknown* object)
{
	TaggedValue tagged;
	tagged.assign (object);
	filter->setParameter (name, &tagged);
}

// The filter's output for the input bitmap, with a reference; null when the
// filter gives none.
IPlatformBitmap* runFilter (IBitmapFilter* filter, IPlatformBitmap* input)
{
	if (!filter || !input)
		return nullptr;
	setObject (filter, "Bitmap", input);
	TaggedValue output;
	// The same parameter name serves both directions: it was set as the input above, and reading
	// it with true asks for the output.
	if (filter->getParameter ("Bitmap", &output, true) != kResultOk || !output.asObject ())
		return nullptr;
	IPlatformBitmap* result = nullptr;
	// The query gives the caller a reference of its own, which outlasts the tagged value that goes
	// out of scope here.
	if (output.asObject ()->queryInterface (IPlatformBitmap::iid, reinterpret_cast<void**> (&result)) != kResultOk)
		return nullptr;
	return result;
}

void release (IBitmapFilter* filter)
{
	if (filter)
		filter->release ();
}

} // namespace

//------------------------------------------------------------------------------
// Construction

UBitmap::UBitmap () = default;

UBitmap::UBitmap (IPlatformBitmap* bitmap)
{
	setPlatformBitmap (bitmap);
}

UBitmap::UBitmap (const UPoint& newSize, int32 options) : size (newSize)
{
	// The size stays as requested even if no engine bitmap could be made, so a failure shows in
	// platformBitmap and not in the size.
	platformBitmap = createPlatformBitmap (size.point.x, size.point.y);
	if (platformBitmap && options != 0)
	{
		IPlatformBitmapOptions* bitmapOptions = nullptr;
		// Options are an optional interface; a bitmap that does not answer to it is used without
		// them.
		if (platformBitmap->queryInterface (IPlatformBitmapOptions::iid, reinterpret_cast<void**> (&bitmapOptions))
		    == kResultOk)
		{
			bitmapOptions->setOptions (uint32 (options));
			bitmapOptions->release ();
		}
	}
}

UBitmap::UBitmap (FStream* stream)
{
	IBitmapFactory* factory = getBitmapFactory ();
	if (!factory || !stream)
		return;
	platformBitmap = factory->loadBitmapFromStream (stream);
	readSize ();
}

// ---- Loading from a location ----
namespace {

// A path inside an archive that the archive manager holds is read from the
// archive's entry. Null, with inArchive set, when the entry cannot be named
// or opened; inArchive stays false for a path no mounted archive holds.
IPlatformBitmap* loadFromArchive (IBitmapFactory* factory, FPath* path, bool& inArchive)
{
	inArchive = false;
	if (!isVirtualPath (path))
		return nullptr;
	FArchiveManager* manager = FArchiveManager::getInstance ();
	FFileSystem* archive = manager ? manager->archiveFor (path) : nullptr;
	if (!archive)
		return nullptr;
	// Set before the entry is opened: once an archive claims the path, a failure must not send
	// createFromLocation on to the ordinary loader.
	inArchive = true;
	TRefHolder<FPath> entry (toInternalPath (path), false);
	if (!entry)
		return nullptr;
	FStream* stream = archive->openStream (entry, kOpenRead | kOpenShareRead, nullptr);
	if (!stream)
		return nullptr;
	IPlatformBitmap* loaded = factory->loadBitmapFromStream (stream);
	// The archive that opened the stream closes it, after the codec has read from it and whether
	// or not a bitmap came out.
	archive->closeStream (stream);
	return loaded;
}

// A "file" URL as the native path it names: decoded, with backslashes. Null
// for any other location.
FNPath* nativePathOfFileUrl (FUnknown* location)
{
	FUrl* url = FUrl::cast (location);
	if (!url || !(url->getProtocol () == ConstString (u"file")))
		return nullptr;
	String text (url->getFile ());
	text.makeWide ();
	// Decoding comes before the replacement, so a slash written as %2F becomes a backslash as
	// well.
	urlDecode (text);
	text.replaceChars (u"/", u'\\');
	return new (std::nothrow) FNPath (text.text16 (), FPath::kFile);
}

} // namespace

UBitmap* UBitmap::createFromLocation (FUnknown* location)
{
	// A failed load still returns an object, one without an engine bitmap; null means that the
	// object itself could not be allocated. Callers therefore have to look at the platform bitmap
	// as well.
	UBitmap* bitmap = new (std::nothrow) UBitmap;
	IBitmapFactory* factory = getBitmapFactory ();
	if (!bitmap || !factory || !location)
		return bitmap;
	bool inArchive = false;
	if (FPath* path = FPath::cast (location))
		bitmap->platformBitmap = loadFromArchive (factory, path, inArchive);
	if (!inArchive)
	{
		// A file URL is turned into a native path first; any other location goes to the factory as
		// it came.
		TRefHolder<FNPath> native (nativePathOfFileUrl (location), false);
		bitmap->platformBitmap = factory->loadBitmap (native ? static_cast<FPath*> (native) : location);
	}
	bitmap->readSize ();
	return bitmap;
}
// ---- End of loading from a location ----

UBitmap::UBitmap (const UBitmap& other)
: CmObject (), opacity (other.opacity), size (other.size), colorKeyApplied (other.colorKeyApplied)
{
	if (!other.platformBitmap)
		return;
	platformBitmap = createPlatformBitmap (size.point.x, size.point.y);
	if (platformBitmap)
	{
		URect whole (0, 0, size.point.x, size.point.y);
		// The pixels are copied by drawing, which applies the source's opacity to them.
		drawBitmapInto (const_cast<UBitmap*> (&other), whole, whole, kPlain);
	}
	// The opacity is now part of the pixels. Keeping 0.5 here would apply it a second time and
	// show the copy at 0.25.
	opacity = 1.0;
}

UBitmap::~UBitmap ()
{
	if (platformBitmap)
		platformBitmap->release ();
}

tresult UBitmap::queryInterface (const uint8* iid, void** obj)
{
	if (IPlatformBitmap::iid == iid)
	{
		// Answers with the engine bitmap it holds and not with itself, so the reference handed out
		// counts on that bitmap and does not keep this object alive.
		IPlatformBitmap* bitmap = getPlatformBitmap ();
		if (!bitmap)
		{
			*obj = nullptr;
			return kNoInterface;
		}
		bitmap->addRef ();
		*obj = bitmap;
		return kResultOk;
	}
	return CmObject::queryInterface (iid, obj);
}

CmObject* UBitmap::clone ()
{
	return new (std::nothrow) UBitmap (*this);
}

void UBitmap::readSize ()
{
	if (!platformBitmap)
		return;
	double dimensions[2] = {0, 0};
	platformBitmap->getSize (dimensions);
	size = UPoint (int32 (dimensions[0]), int32 (dimensions[1]));
}

void UBitmap::setPlatformBitmap (IPlatformBitmap* bitmap)
{
	// The new bitmap is retained before the old one is released, so that setting the bitmap
	// already held does not destroy it.
	if (bitmap)
		bitmap->addRef ();
	if (platformBitmap)
		platformBitmap->release ();
	platformBitmap = bitmap;
	readSize ();
}

//------------------------------------------------------------------------------
// Drawing

void UBitmap::makeColorTransparent (const UColor& key)
{
	// The key is written into the pixels for good, and the flag keeps later draws from scanning
	// the bitmap again. The copy constructor passes the flag on because the copied pixels are
	// already keyed.
	if (!platformBitmap || colorKeyApplied)
		return;
	// The comparison covers all 32 bits: for opaque white, 0xFFFFFFFF matches and 0xFEFFFFFF does
	// not.
	const uint32 keyValue = key.getARGB ();
	UBitmapAccess access (platformBitmap, kAccessWrite);
	for (int32 y = 0; access.isOpen () && y < access.getHeight (); y++)
	{
		// A new moveTo for each row, since the accessor gives row addresses one by one and rows
		// need not follow each other in memory.
		if (!access.moveTo (0, uint32 (y)))
			break;
		for (int32 x = 0; x < access.getWidth (); x++, access.next ())
			if (access.getPixel () == keyValue)
				access.setPixel (0);
	}
	colorKeyApplied = 1;
}

bool UBitmap::drawBitmapInto (UBitmap* source, const URect& sourceRect, const URect& destRect, uint16 mode)
{
	// The result is true on each path and does not tell whether anything was drawn.
	if (!source || !platformBitmap)
		return true;
	UOffscreen* device = new (std::nothrow) UOffscreen (this);
	if (!device)
		return true;
	if (device->getEngineDevice ())
		source->draw (device, sourceRect, destRect, mode);
	device->release ();  // the drawing lands in the bitmap here
	return true;
}

UBitmap* UBitmap::createSection (const URect& rect)
{
	if (rect.rect.isEmpty () || !getPlatformBitmap ())
		return nullptr;
	const int32 width = rect.rect.getWidth ();
	const int32 height = rect.rect.getHeight ();
	UBitmap* section = new (std::nothrow) UBitmap (UPoint (width, height), 0);
	if (!section)
		return nullptr;
	// The constructor cannot report a failure, so a section without an engine bitmap is recognized
	// here and given back.
	if (!section->platformBitmap)
	{
		section->release ();
		return nullptr;
	}
	section->drawBitmapInto (this, rect, URect (0, 0, width, height), kPlain);
	return section;
}

bool UBitmap::draw (UPhysicalDrawDevice* device, const URect& sourceRect, const URect& destRect, uint16 mode)
{
	// The first white-transparent draw changes this bitmap's own pixels, so later plain draws show
	// the transparency too.
	if ((mode == kWhiteTransparent || mode == kDisabledWhiteTransparent) && !colorKeyApplied)
		makeColorTransparent (UColor (uint32 (0xFFFFFFFF)));
	if (mode == kDisabled || mode == kDisabledWhiteTransparent)
	{
		// The section already carries this bitmap's opacity.
		UBitmap* section = createSection (sourceRect);
		if (!section)
			return false;
		bool result = false;
		// The grey look is made on a temporary section, which leaves this bitmap in colour. If the
		// filter is not available nothing is drawn and the result is false.
		if (section->desaturate (0.5f, 0.5f))
			result = section->drawPlatformBitmap (device, URect (0, 0, section->getWidth (), section->getHeight ()),
			                                      destRect, section->opacity);
		section->release ();
		return result;
	}
	return drawPlatformBitmap (device, sourceRect, destRect, opacity);
}

bool UBitmap::drawPlatformBitmap (UPhysicalDrawDevice* device, const URect& sourceRect, const URect& destRect,
                                  double alpha)
{
	// Full transparency counts as a successful draw, even without a device or a bitmap.
	if (alpha == 0.0)
		return true;
	IDrawDevice* engine = device ? device->getEngineDevice () : nullptr;
	IPlatformBitmap* bitmap = getPlatformBitmap ();
	if (!engine || !bitmap)
		return false;
	const Rect& source = sourceRect.rect;
	const Rect& dest = destRect.rect;
	tresult result = kResultFalse;
	if (source.getWidth () == dest.getWidth () && source.getHeight () == dest.getHeight ())
	{
		// What lies beyond the bitmap's right and bottom edges is left out.
		const int32 width = source.getWidth () - std::max (0, source.right - getWidth ());
		// Rows 0 to 40 asked of a bitmap 32 high give 40 - (40 - 32) = 32. Source and destination
		// begin at the same corner, so cutting the far edges keeps the scale at 1.
		const int32 height = source.getHeight () - std::max (0, source.bottom - getHeight ());
		const double from[4] = {double (source.left), double (source.top), double (width), double (height)};
		const double at[2] = {double (dest.left), double (dest.top)};
		result = engine->drawBitmap (bitmap, from, at, alpha);
	}
	else
	{
		const double into[4] = {double (dest.left), double (dest.top), double (dest.getWidth ()),
		                        double (dest.getHeight ())};
		if (source == Rect (0, 0, getWidth (), getHeight ()))
			result = engine->drawBitmapScaled (bitmap, into, alpha);
		else
		{
			// drawBitmapScaled takes no source rectangle, so a part of the bitmap is first cut out
			// into a bitmap of its own.
			UBitmap* section = createSection (sourceRect);
			if (!section)
				return false;
			result = engine->drawBitmapScaled (section->getPlatformBitmap (), into, alpha);
			section->release ();
		}
	}
	return result == kResultOk;
}

UBitmap* UBitmap::createScaledCopy (const Point& target, int32 quality)
{
	// Quality 0 filters in one or two steps, 1 filters in one, and any other value lets the engine
	// scale while drawing. An unchanged size needs none of them and gives a plain copy.
	if (target == size.point)
		return new (std::nothrow) UBitmap (*this);
	if (quality == 0)
	{
		// One step is enough if the target is at least half the present size both ways, as from
		// 100 x 100 to 50 x 50. Going to 20 x 20 passes through 60 x 60.
		if (getWidth () <= 2 * target.x && getHeight () <= 2 * target.y)
			return createScaledCopy (target, 1);
		// Halfway first, so that each filtered step shrinks by at most half.
		UBitmap* halfway =
		    createScaledCopy (Point ((target.x + getWidth ()) / 2, (target.y + getHeight ()) / 2), 1);
		if (!halfway)
			return nullptr;
		UBitmap* result = halfway->createScaledCopy (target, 1);
		halfway->release ();
		return result;
	}
	if (quality == 1)
	{
		IBitmapFilter* filter = createFilter ("PNMScale");
		if (!filter)
			return nullptr;
		Vector* destination = new (std::nothrow) Vector (2, target.x, target.y);
		if (destination)
		{
			setObject (filter, "destinationSize", static_cast<IVector*> (destination));
			destination->release ();
		}
		UBitmap* result = applyOnCopy (filter);
		filter->release ();
		return result;
	}
	IGraphicsFactory* factory = getGraphicsFactory ();
	if (!factory || !getPlatformBitmap ())
		return nullptr;
	// On this way the opacity is drawn into the new pixels, whereas the filter way hands it to the
	// copy as a value through applyOnCopy.
	IPlatformBitmap* scaled = createPlatformBitmap (target.x, target.y);
	if (!scaled)
		return nullptr;
	UBitmap* result = nullptr;
	if (IDrawDevice* engine = factory->createBitmapDrawDevice (scaled))
	{
		const double into[4] = {0, 0, double (target.x), double (target.y)};
		if (engine->drawBitmapScaled (getPlatformBitmap (), into, opacity) == kResultOk)
			result = new (std::nothrow) UBitmap (scaled);
		engine->release ();
	}
	// The UBitmap made above holds its own reference, so the local one is dropped whether or not
	// the drawing worked.
	scaled->release ();
	return result;
}

//------------------------------------------------------------------------------
// Pixels

bool UBitmap::fillColor (const UColor& color, int32 mode)
{
	if (!platformBitmap)
		return false;
	const uint32 value = color.getARGB ();
	UBitmapAccess access (platformBitmap, kAccessWrite);
	for (int32 y = 0; access.isOpen () && y < access.getHeight (); y++)
	{
		if (!access.moveTo (0, uint32 (y)))
			break;
		for (int32 x = 0; x < access.getWidth (); x++, access.next ())
		{
			// Mode 1 recolours and keeps each pixel's alpha, passing over fully transparent ones:
			// 0x80112233 filled with 0xFF445566 becomes 0x80445566. In other modes the pixel is
			// overwritten, alpha included.
			if (mode == 1)
			{
				const uint32 pixel = access.getPixel ();
				if (pixel & 0xFF000000)
					access.setPixel ((pixel & 0xFF000000) | (value & 0x00FFFFFF));
			}
			else
				access.setPixel (value);
		}
	}
	return true;
}

void UBitmap::scaleAlpha (double factor)
{
	if (!platformBitmap)
		return;
	UBitmapAccess access (platformBitmap, kAccessWrite);
	for (int32 y = 0; access.isOpen () && y < access.getHeight (); y++)
	{
		if (!access.moveTo (0, uint32 (y)))
			break;
		for (int32 x = 0; x < access.getWidth (); x++, access.next ())
		{
			const uint32 pixel = access.getPixel ();
			// The product is truncated and cut to its low byte. Alpha 200 with factor 0.5 gives
			// 100, but with 1.5 it is 300 and wraps to 44, so factors are expected between 0 and
			// 1.
			const uint32 alpha = uint32 (int64 ((pixel >> 24) * factor)) & 0xFF;
			access.setPixel ((alpha << 24) | (pixel & 0x00FFFFFF));
		}
	}
}

void UBitmap::getOpaqueBounds (UBitmap* bitmap, URect& area, float threshold)
{
	if (!bitmap || !bitmap->getPlatformBitmap ())
		return;
	UBitmapAccess access (bitmap->getPlatformBitmap (), kAccessPremultiplied);
	if (!access.isOpen ())
		return;
	// area is both input and output: the region to search on entry, the bounds found on return. It
	// stays as it was if no pixel passes the threshold.
	Rect scan (area.rect);
	scan.bound (Rect (0, 0, access.getWidth (), access.getHeight ()));
	// Truncated, and compared with greater-than: 0.5 gives 127, so alpha 128 counts and 127 does
	// not. A threshold of 0 accepts any alpha above 0.
	const uint32 limit = uint8 (threshold * 255);
	// Starts inside out, so the first hit sets all four edges and an untouched rectangle can be
	// told by right not exceeding left.
	Rect found (INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
	for (int32 y = scan.top; y < scan.bottom; y++)
	{
		if (!access.moveTo (uint32 (scan.left), uint32 (y)))
			break;
		for (int32 x = scan.left; x < scan.right; x++, access.next ())
		{
			if ((access.getPixel () >> 24) > limit)
			{
				found.left = std::min (found.left, x);
				found.top = std::min (found.top, y);
				// Right and bottom are exclusive: a single hit at (3, 4) gives the rectangle 3, 4,
				// 4, 5.
				found.right = std::max (found.right, x + 1);
				found.bottom = std::max (found.bottom, y + 1);
			}
		}
	}
	if (found.right > found.left)
		area.rect = found;
}

//------------------------------------------------------------------------------
// Filters

IBitmapFilter* UBitmap::createFilter (const char8* name)
{
	IGraphicsFactory* factory = getGraphicsFactory ();
	IBitmapFilterFactory* filters = factory ? factory->getBitmapFilterFactory () : nullptr;
	// The caller owns the filter it gets and releases it after use.
	return filters ? filters->createFilter (name) : nullptr;
}

bool UBitmap::applyInPlace (IBitmapFilter* filter)
{
	IPlatformBitmap* result = runFilter (filter, getPlatformBitmap ());
	if (!result)
		return false;
	// The old bitmap is the filter's input and goes only after the result exists, so a failed
	// filter leaves this object unchanged. The reference from runFilter is taken over as it is.
	if (platformBitmap)
		platformBitmap->release ();
	platformBitmap = result;
	// A filter may return a bitmap of another size.
	readSize ();
	return true;
}

UBitmap* UBitmap::applyOnCopy (IBitmapFilter* filter)
{
	IPlatformBitmap* result = runFilter (filter, getPlatformBitmap ());
	if (!result)
		return nullptr;
	UBitmap* copy = new (std::nothrow) UBitmap (result);
	// The copy has retained the result in its constructor, so the reference from runFilter is
	// given up here.
	result->release ();
	if (copy)
		copy->opacity = opacity;
	return copy;
}

bool UBitmap::tint (const UColor& color, float factor)
{
	IBitmapFilter* filter = createFilter ("Tint");
	if (!filter)
		return false;
	// Widened from the unsigned value, so a colour with its alpha bits set stays positive in 64
	// bits.
	setInteger (filter, "color", int64 (color.getARGB ()));
	setFloat (filter, "factor", factor);
	const bool result = applyInPlace (filter);
	filter->release ();
	return result;
}

// A percentage of 100 gives the factor 1.0, 101 gives 0 and 150 gives 0.49.
bool UBitmap::tint (const UColor& color, int32 percent)
{
	// Percentages beyond 100 wrap round rather than saturate.
	return tint (color, float (percent % 101) / 100.0f);
}

bool UBitmap::desaturate (float grayFactor, float alphaFactor)
{
	IBitmapFilter* filter = createFilter ("Desaturate");
	if (!filter)
		return false;
	setFloat (filter, "grayFactor", grayFactor);
	setFloat (filter, "alphaFactor", alphaFactor);
	const bool result = applyInPlace (filter);
	filter->release ();
	return result;
}

UBitmap* UBitmap::createDesaturatedCopy (float grayFactor, float alphaFactor)
{
	IBitmapFilter* filter = createFilter ("Desaturate");
	if (!filter)
		return nullptr;
	setFloat (filter, "grayFactor", grayFactor);
	setFloat (filter, "alphaFactor", alphaFactor);
	UBitmap* result = applyOnCopy (filter);
	filter->release ();
	return result;
}

bool UBitmap::adjustHSL (int32 hue, int32 saturation, int32 luminance)
{
	IBitmapFilter* filter = createFilter ("AdjustHSL");
	if (!filter)
		return false;
	// All three offsets are centred on 0.5, which stands for no change. Hue -180 to 180 maps to 0
	// to 1, so 90 gives 0.75; saturation and luminance do the same for -100 to 100, so 50 gives
	// 0.75.
	setFloat (filter, "hueOffset", hue / 360.0 + 0.5);
	setFloat (filter, "saturationShift", saturation / 200.0 + 0.5);
	setFloat (filter, "luminanceShift", luminance / 200.0 + 0.5);
	const bool result = applyInPlace (filter);
	filter->release ();
	return result;
}

bool UBitmap::mirror (bool horizontal, bool vertical)
{
	IBitmapFilter* filter = createFilter ("Mirror");
	if (!filter)
		return false;
	// Switches are passed as numbers, 1.0 for on and 0.0 for off.
	setFloat (filter, "horizontal", horizontal ? 1.0 : 0.0);
	setFloat (filter, "vertical", vertical ? 1.0 : 0.0);
	const bool result = applyInPlace (filter);
	filter->release ();
	return result;
}

UBitmap* UBitmap::createMirroredCopy (bool horizontal, bool vertical)
{
	IBitmapFilter* filter = createFilter ("Mirror");
	if (!filter)
		return nullptr;
	setFloat (filter, "horizontal", horizontal ? 1.0 : 0.0);
	setFloat (filter, "vertical", vertical ? 1.0 : 0.0);
	UBitmap* result = applyOnCopy (filter);
	filter->release ();
	return result;
}

UBitmap* UBitmap::createRotatedCopy (float degrees, bool extend)
{
	IBitmapFilter* filter = createFilter ("Rotate");
	if (!filter)
		return nullptr;
	// The filter takes the angle as a fraction of a full turn: 90 degrees are 0.25.
	setFloat (filter, "angle", degrees / 360.0);
	setFloat (filter, "extend", extend ? 1.0 : 0.0);
	setFloat (filter, "interpolation", 1.0);
	UBitmap* result = applyOnCopy (filter);
	filter->release ();
	return result;
}

//------------------------------------------------------------------------------
// Image codecs

namespace {

// The engine's codecs, one reference each; made on first use, null while the
// engine gives none.
TArray<IImageCodec*>* imageCodecs = nullptr;

bool releaseCodecsAtExit ()
{
	UBitmap::releaseImageCodecs ();
	return true;
}

OneTimeProcedure codecListRelease (false, &releaseCodecsAtExit, "UBitmap", 50);

TArray<IImageCodec*>* getImageCodecs ()
{
	if (imageCodecs)
		return imageCodecs;
	IBitmapFactory* factory = getBitmapFactory ();
	if (!factory)
		return nullptr;
	imageCodecs = new (std::nothrow) TArray<IImageCodec*> (0, 10);
	if (imageCodecs && factory->fillImageCodecList (imageCodecs) != kResultOk)
		UBitmap::releaseImageCodecs ();  // the next use tries again
	// Read again from the shared pointer, which releaseImageCodecs has reset to null if filling
	// the list failed.
	return imageCodecs;
}

bool codecHandles (IImageCodec* codec, const FFileType& type)
{
	for (int32 i = 0; i < codec->countExtensions (); i++)
	{
		// A codec lists bare extensions, so a file type is built from each one and the comparison
		// is left to FFileType.
		FFileType codecType (codec->getName (), nullptr, codec->getExtension (i), nullptr, codec->getContentType (),
		                     nullptr);
		if (codecType == type)
			return true;
	}
	return false;
}

// The first codec of the file type, borrowed, or null.
IImageCodec* findCodec (const FFileType& type)
{
	// The order of the list decides between codecs that share an extension. The codec belongs to
	// the list and must not be released by the caller.
	TArray<IImageCodec*>* codecs = getImageCodecs ();
	for (int32 i = 0; codecs && i < codecs->getCount (); i++)
		if (codecHandles (codecs->at (i), type))
			return codecs->at (i);
	return nullptr;
}

bool encode (IPlatformBitmap* bitmap, IImageCodec* codec, FStream* stream, FUnknown* options)
{
	IImageEncoder* encoder = codec->createEncoder ();
	if (!encoder)
		return false;
	// The bitmap is set first, and if the encoder refuses it nothing is written to the stream.
	const bool done = encoder->setBitmap (bitmap, options) == kResultOk && encoder->writeTo (stream) == kResultOk;
	encoder->release ();
	return done;
}

} // namespace

void UBitmap::releaseImageCodecs ()
{
	if (!imageCodecs)
		return;
	for (int32 i = 0; i < imageCodecs->getCount (); i++)
		if (IImageCodec* codec = imageCodecs->at (i))
			codec->release ();
	delete imageCodecs;
	// Resetting the pointer lets getImageCodecs build a fresh list if codecs are needed again.
	imageCodecs = nullptr;
}

bool UBitmap::canSave (const FPath& path)
{
	IImageCodec* codec = findCodec (const_cast<FPath&> (path).getFileType ());
	return codec && codec->canEncode ();
}

void UBitmap::collectImageFileTypes (CmContainer& list, bool readable)
{
	TArray<IImageCodec*>* codecs = getImageCodecs ();
	for (int32 i = 0; codecs && i < codecs->getCount (); i++)
	{
		IImageCodec* codec = codecs->at (i);
		if (readable ? !codec->canDecode () : !codec->canEncode ())
			continue;
		for (int32 e = 0; e < codec->countExtensions (); e++)
		{
			// One file type per extension, so a codec with three extensions adds up to three
			// entries.
			FFileType* type = new (std::nothrow) FFileType (codec->getName (), nullptr, codec->getExtension (e),
			                                                nullptr, codec->getContentType (), nullptr);
			// A type the list does not accept is released here, as nobody else holds it.
			if (type && !list.add (type))
				type->release ();
		}
	}
}

bool UBitmap::save (const FPath& path, FUnknown* options)
{
	if (!getPlatformBitmap () || !nativeFileSystem)
		return false;
	auto& target = const_cast<FPath&> (path);
	// The codec follows from the type of the target path and is settled before any file is
	// created.
	IImageCodec* codec = findCodec (target.getFileType ());
	if (!codec || !codec->canEncode ())
		return false;
	FNPath temporary;
	// The image goes into a temporary file beside the target and not into the target itself, so an
	// encoder that fails halfway has not written over the existing picture.
	FStream* stream = createFileBeside (target, temporary);
	if (!stream)
		return false;
	const bool done = encode (getPlatformBitmap (), codec, stream, options);
	// done tells the final step whether the temporary file holds a complete image.
	return replaceWithWrittenFile (stream, temporary, target, done);
}

bool UBitmap::save (FStream* stream, FUnknown* options)
{
	if (!getPlatformBitmap () || !stream)
		return false;
	// There is no path here, so the stream's own file type picks the codec; a type that no codec
	// handles writes nothing.
	IImageCodec* codec = findCodec (stream->getFileType ());
	if (!codec || !codec->canEncode ())
		return false;
	return encode (getPlatformBitmap (), codec, stream, options);
}

// ---- Image file selection ----
namespace {

// The first chosen path of a selector over the image types, with a reference.
FNPath* runImageSelector (int32 mode, const char16* title, bool readable, FNPath* start)
{
	CmArray types (10);
	types.ownership = 1;  // the selector's list borrows them
	UBitmap::collectImageFileTypes (types, readable);
	UFileSelector selector (mode, title, &types, 0, start);
	if (selector.run () <= 0)
		return nullptr;
	FNPath* chosen = selector.getPath (0);
	// The selector is a local object, so the path is retained for the caller before the selector
	// goes.
	if (chosen)
		chosen->addRef ();
	return chosen;
}

} // namespace

FNPath* UBitmap::selectImageFileToOpen (const char16* title)
{
	return runImageSelector (UFileSelector::kOpenFile, title, true, nullptr);
}

FNPath* UBitmap::selectImageFileToSave (const char16* title, FUnknown* startPath, const char16* name)
{
	FNPath* start = FNPath::cast (startPath);
	if (!name || !*name)
		return runImageSelector (UFileSelector::kSaveFile, title, false, start);
	// The dialog takes the name from a file path to start with.
	FNPath initial (FPath::kFile);
	if (start)
	{
		// Works on a copy, which leaves the caller's start path unchanged.
		initial = *start;
		// In a folder or volume the name becomes a new last part; for a file path it replaces the
		// present file name.
		if (initial.isFolder () || initial.isVolume ())
			initial.descend (name, FPath::kFile);
		else
			initial.setName (name);
	}
	else
		initial.setName (name);
	return runImageSelector (UFileSelector::kSaveFile, title, false, &initial);
}
// ---- End of image file selection ----

//------------------------------------------------------------------------------
// Drawing through a port

void UBitmap::drawFitted (UDrawDevice& port, UBitmap* bitmap, const URect& rect, bool forceScale)
{
	if (!bitmap)
		return;
	const int32 w = bitmap->getWidth ();
	const int32 h = bitmap->getHeight ();
	const int32 W = rect.rect.getWidth ();
	const int32 H = rect.rect.getHeight ();
	// A bitmap that fits is centred at its own size; with forceScale it is enlarged instead.
	if (!forceScale && w <= W && h <= H)
	{
		Rect bounds (0, 0, w, h);
		bounds.center (rect.rect);
		port.drawBitmap (bitmap, UPoint (bounds.left, bounds.top), kPlain);
		return;
	}
	// Guards the divisions below, which use both dimensions.
	if (w == 0 || h == 0)
		return;
	URect dest (rect);
	// Full width is tried first. A 200 x 100 bitmap in a 100 x 100 rectangle gets height 50 and
	// moves down by 25. A 100 x 200 one would need height 200, so the height is filled instead,
	// with width 50 and 25 free on the left.
	int32 height = W * h / w;
	if (height > H)
	{
		const int32 width = H * w / h;
		dest.rect.left = rect.rect.left + (W - width) / 2;
		dest.rect.right = dest.rect.left + width;
	}
	else
	{
		dest.rect.top = rect.rect.top + (H - height) / 2;
		dest.rect.bottom = dest.rect.top + height;
	}
	port.drawBitmapRect (bitmap, URect (0, 0, w, h), dest, kPlain);
}

void UBitmap::drawRepeatedHorizontally (UDrawDevice& port, UBitmap* bitmap, const URect& rect,
                                        const URect& updateRect)
{
	if (!bitmap)
		return;
	const int32 width = bitmap->getWidth ();
	if (width < 1)
		return;
	const Rect& r = rect.rect;
	const Rect& update = updateRect.rect;
	int32 x = r.left;
	// Skips whole copies left of the update area while staying on the grid that starts at r.left:
	// with left edge 0, width 10 and update edge 37, x begins at 30.
	if (x < update.left)
		x += (update.left - x) / width * width;
	for (; x <= r.right - width && x <= update.right; x += width)
		if (x + width >= update.left)
			port.drawBitmapRect (bitmap, URect (0, 0, width, r.getHeight ()), URect (x, r.top, x + width, r.bottom),
			                     kPlain);
	// The rest narrower than a copy is cut, not squeezed: a rectangle 35 wide with copies of 10
	// ends in a piece of 5. If the loop stopped at the update edge, nothing is left to draw.
	if (x < r.right && x <= update.right)
		port.drawBitmapRect (bitmap, URect (0, 0, r.right - x, r.getHeight ()), URect (x, r.top, r.right, r.bottom),
		                     kPlain);
}

void UBitmap::drawRepeatedVertically (UDrawDevice& port, UBitmap* bitmap, const URect& rect,
                                      const URect& updateRect)
{
	if (!bitmap)
		return;
	const int32 height = bitmap->getHeight ();
	if (height < 1)
		return;
	const Rect& r = rect.rect;
	const Rect& update = updateRect.rect;
	int32 y = r.top;
	// The same skipping as in the horizontal case, in whole bitmap heights, so the pattern does
	// not shift with the update area.
	if (y < update.top)
		y += (update.top - y) / height * height;
	for (; y <= r.bottom - height && y <= update.bottom; y += height)
		if (y + height >= update.top)
			port.drawBitmapRect (bitmap, URect (0, 0, r.getWidth (), height), URect (r.left, y, r.right, y + height),
			                     kPlain);
	if (y < r.bottom && y <= update.bottom)
		port.drawBitmapRect (bitmap, URect (0, 0, r.getWidth (), r.bottom - y), URect (r.left, y, r.right, r.bottom),
		                     kPlain);
}

void UBitmap::drawTiled (UDrawDevice& port, UBitmap* bitmap, const URect& rect, const URect& updateRect)
{
	if (!bitmap)
		return;
	const int32 height = bitmap->getHeight ();
	if (height < 1)
		return;
	const Rect& r = rect.rect;
	const Rect& update = updateRect.rect;
	int32 y = r.top;
	for (; y + height <= r.bottom; y += height)
		if (y + height >= update.top && y <= update.bottom)
			drawRepeatedHorizontally (port, bitmap, URect (r.left, y, r.right, y + height), updateRect);
	// The last row is lower than the bitmap; the smaller rectangle height also limits the source
	// height, which cuts the row at the bottom.
	if (y < r.bottom && y <= update.bottom)
		drawRepeatedHorizontally (port, bitmap, URect (r.left, y, r.right, r.bottom), updateRect);
}

namespace {

// Copies of part (unscaled) laid in a grid over dest, the grid anchored at
// anchor; copies are cut to dest and drawn only where they meet update.
void repeatPart (UDrawDevice& port, UBitmap* bitmap, const Rect& part, const Rect& dest, const Rect& update,
                 const Point& anchor)
{
	const int32 w = part.getWidth ();
	const int32 h = part.getHeight ();
	if (w <= 0 || h <= 0 || dest.isEmpty ())
		return;
	// visible decides which copies are worth drawing; they are still cut to dest alone, so a copy
	// may reach beyond the update area.
	Rect visible (dest);
	if (!visible.bound (update))
		return;
	// The first copies start at or before the visible area, on the grid.
	auto gridStart = [] (int32 from, int32 origin, int32 length) {
		// The remainder takes the sign of the difference, so a start before the origin needs
		// correcting. From 5 with origin 12 and length 10, -7 becomes 3 and the grid starts at 2.
		int32 offset = (from - origin) % length;
		if (offset < 0)
			offset += length;
		return from - offset;
	};
	for (int32 y = gridStart (visible.top, anchor.y, h); y < visible.bottom; y += h)
		for (int32 x = gridStart (visible.left, anchor.x, w); x < visible.right; x += w)
		{
			Rect copy (x, y, x + w, y + h);
			if (!copy.bound (dest))
				continue;
			// The source is cut by the same amounts as the copy. A copy 10 wide at x = 2, cut to a
			// dest that begins at 5, takes source columns 3 to 10 of the part.
			const Rect source (part.left + copy.left - x, part.top + copy.top - y, part.left + copy.right - x,
			                   part.top + copy.bottom - y);
			port.drawBitmapRect (bitmap, URect (source), URect (copy), UBitmap::kPlain);
		}
}

// A fixed band of the bitmap drawn unscaled at a point.
void drawFixed (UDrawDevice& port, UBitmap* bitmap, const Rect& part, int32 x, int32 y)
{
	// Draws the band whole, without regard to the update area.
	if (part.isEmpty ())
		return;
	port.drawBitmapRect (bitmap, URect (part), URect (x, y, x + part.getWidth (), y + part.getHeight ()),
	                     UBitmap::kPlain);
}

// The part of a band that lies within bounds, drawn unscaled with its
// corner at (x, y).
void drawBandWithin (UDrawDevice& port, UBitmap* bitmap, const Rect& part, int32 x, int32 y, const Rect& bounds)
{
	// Trims the band to bounds and shifts the source by the same amount, so it is cut and not
	// scaled.
	Rect target (x, y, x + part.getWidth (), y + part.getHeight ());
	if (part.isEmpty () || !target.bound (bounds))
		return;
	const Rect source (part.left + target.left - x, part.top + target.top - y, part.left + target.right - x,
	                   part.top + target.bottom - y);
	port.drawBitmapRect (bitmap, URect (source), URect (target), UBitmap::kPlain);
}

void drawNineParts (UDrawDevice& port, const URect& updateRect, UBitmap* bitmap, const URect& rect,
                    const URect& margins, bool withCenter)
{
	if (!bitmap)
		return;
	const int32 W = bitmap->getWidth ();
	const int32 H = bitmap->getHeight ();
	const Rect& m = margins.rect;
	const Rect& r = rect.rect;
	const Rect& update = updateRect.rect;
	// Bitmap columns and rows, then destination columns and rows.
	const int32 bx[4] = {0, m.left, W - m.right, W};
	// The two inner lines come from the margins, which leave three bands each way. A bitmap 30
	// wide with side margins of 10 is split at 0, 10, 20, 30; over a rectangle from 100 to 200 the
	// middle 10 columns repeat from 110 to 190.
	const int32 by[4] = {0, m.top, H - m.bottom, H};
	const int32 dx[4] = {r.left, r.left + m.left, r.right - m.right, r.right};
	const int32 dy[4] = {r.top, r.top + m.top, r.bottom - m.bottom, r.bottom};
	for (int32 row = 0; row < 3; row++)
		for (int32 column = 0; column < 3; column++)
		{
			if (row == 1 && column == 1 && !withCenter)
				continue;
			const Rect part (bx[column], by[row], bx[column + 1], by[row + 1]);
			// Corners keep their size. Edges and centre are repeated, anchored at their own corner
			// and not at the update area, so partial redraws match what is already there.
			if (row != 1 && column != 1)
				drawFixed (port, bitmap, part, dx[column], dy[row]);
			else
			{
				const Rect dest (dx[column], dy[row], dx[column + 1], dy[row + 1]);
				repeatPart (port, bitmap, part, dest, update, Point (dest.left, dest.top));
			}
		}
}

} // namespace

void UBitmap::drawTiledFromOrigin (UDrawDevice& port, UBitmap* bitmap, const URect& rect, const UPoint& origin)
{
	if (!bitmap)
		return;
	// The grid hangs on origin and not on the rectangle, so neighbouring rectangles drawn with one
	// origin show a continuous pattern. The rectangle serves as the update area as well.
	repeatPart (port, bitmap, Rect (0, 0, bitmap->getWidth (), bitmap->getHeight ()), rect.rect, rect.rect,
	            origin.point);
}

void UBitmap::drawHorizontalMargins (UDrawDevice& port, const URect& updateRect, UBitmap* bitmap, const URect& rect,
                                     const URect& margins)
{
	if (!bitmap)
		return;
	const int32 W = bitmap->getWidth ();
	const int32 H = bitmap->getHeight ();
	const Rect& m = margins.rect;
	const Rect& r = rect.rect;
	drawFixed (port, bitmap, Rect (0, 0, m.left, H), r.left, r.top);
	// The strip is as high as the bitmap, whatever the height of rect, and the top and bottom
	// margins are not used.
	const Rect dest (r.left + m.left, r.top, r.right - m.right, r.top + H);
	repeatPart (port, bitmap, Rect (m.left, 0, W - m.right, H), dest, updateRect.rect, Point (dest.left, dest.top));
	drawFixed (port, bitmap, Rect (W - m.right, 0, W, H), r.right - m.right, r.top);
}

void UBitmap::drawVerticalMargins (UDrawDevice& port, const URect& updateRect, UBitmap* bitmap, const URect& rect,
                                   const URect& margins)
{
	if (!bitmap)
		return;
	const int32 W = bitmap->getWidth ();
	const int32 H = bitmap->getHeight ();
	const Rect& m = margins.rect;
	const Rect& r = rect.rect;
	drawFixed (port, bitmap, Rect (0, 0, W, m.top), r.left, r.top);
	// The column is as wide as the bitmap; just the top and bottom margins matter here.
	const Rect dest (r.left, r.top + m.top, r.left + W, r.bottom - m.bottom);
	repeatPart (port, bitmap, Rect (0, m.top, W, H - m.bottom), dest, updateRect.rect, Point (dest.left, dest.top));
	drawFixed (port, bitmap, Rect (0, H - m.bottom, W, H), r.left, r.bottom - m.bottom);
}

void UBitmap::drawTiledMargins (UDrawDevice& port, const URect& updateRect, UBitmap* bitmap, const URect& rect,
                                const URect& margins)
{
	drawNineParts (port, updateRect, bitmap, rect, margins, true);
}

void UBitmap::drawTiledBorder (UDrawDevice& port, const URect& updateRect, UBitmap* bitmap, const URect& rect,
                               const URect& margins)
{
	drawNineParts (port, updateRect, bitmap, rect, margins, false);
}

void UBitmap::drawThreePartVertical (UDrawDevice& port, const URect& destination, const URect& clip, UBitmap* bitmap,
                                     const URect& margins, int32 sourceTop, int32 sourceHeight)
{
	if (!bitmap || sourceHeight <= 0)
		return;
	const int32 W = bitmap->getWidth ();
	const Rect& d = destination.rect;
	// Bands larger than the source leave the middle empty, never negative.
	const int32 top = std::clamp (margins.rect.top, 0, sourceHeight);
	// The top band takes its share first. With a source height of 10 and margins of 8 and 6, top
	// is 8 and bottom is cut to 2.
	const int32 bottom = std::clamp (margins.rect.bottom, 0, sourceHeight - top);
	// sourceTop and sourceHeight select a horizontal strip, so one bitmap can hold several
	// pictures one above the other.
	const int32 sourceBottom = sourceTop + sourceHeight;
	Rect bounds (d.left, d.top, d.left + W, d.bottom);
	if (!bounds.bound (clip.rect))
		return;
	const Rect middle (d.left, d.top + top, d.left + W, d.bottom - bottom);
	Rect shown (middle);
	// The area is cut to the clip but the grid stays anchored at the uncut middle, so the pattern
	// does not move when the clip does.
	if (shown.bound (bounds))
		repeatPart (port, bitmap, Rect (0, sourceTop + top, W, sourceBottom - bottom), shown, bounds,
		            Point (middle.left, middle.top));
	drawBandWithin (port, bitmap, Rect (0, sourceTop, W, sourceTop + top), d.left, d.top, bounds);
	// Drawn last, so in a destination too short for both bands the lower one covers the upper.
	drawBandWithin (port, bitmap, Rect (0, sourceBottom - bottom, W, sourceBottom), d.left, d.bottom - bottom, bounds);
}

void UBitmap::drawThreePartHorizontal (UDrawDevice& port, const URect& destination, const URect& clip,
                                       UBitmap* bitmap, const URect& margins)
{
	if (!bitmap || bitmap->getWidth () <= 0)
		return;
	const int32 W = bitmap->getWidth ();
	const int32 H = bitmap->getHeight ();
	const Rect& d = destination.rect;
	const int32 left = std::clamp (margins.rect.left, 0, W);
	// Clamped as in the vertical case: the left band takes its share first, and the right one gets
	// at most what is left of the width.
	const int32 right = std::clamp (margins.rect.right, 0, W - left);
	Rect bounds (d.left, d.top, d.right, d.top + H);
	if (!bounds.bound (clip.rect))
		return;
	const Rect middle (d.left + left, d.top, d.right - right, d.top + H);
	Rect shown (middle);
	// The middle is drawn before the end bands, again anchored at its uncut corner.
	if (shown.bound (bounds))
		repeatPart (port, bitmap, Rect (left, 0, W - right, H), shown, bounds, Point (middle.left, middle.top));
	drawBandWithin (port, bitmap, Rect (0, 0, left, H), d.left, d.top, bounds);
	drawBandWithin (port, bitmap, Rect (W - right, 0, W, H), d.right - right, d.top, bounds);
}

//------------------------------------------------------------------------------
// UBitmapAccess

UBitmapAccess::UBitmapAccess (IPlatformBitmap* platformBitmap, uint32 mode)
{
	if (!platformBitmap)
		return;
	accessor = platformBitmap->openAccessor (mode);
	if (!accessor)
		return;
	// The bitmap is retained only once an accessor exists. Without one the object stays closed and
	// moveTo refuses each position.
	bitmap = platformBitmap;
	bitmap->addRef ();
	double dimensions[2] = {0, 0};
	bitmap->getSize (dimensions);
	width = int32 (dimensions[0]);
	height = int32 (dimensions[1]);
	// The offsets give each channel's byte position within a four-byte pixel, so getPixel and
	// setPixel can use one ARGB value for all formats. For kPixelABGR the bytes are alpha, blue,
	// green, red.
	switch (accessor->getPixelFormat ())
	{
		case kPixelARGB:
			redOffset = 1, greenOffset = 2, blueOffset = 3, alphaOffset = 0;
			break;
		case kPixelRGBA:
			redOffset = 0, greenOffset = 1, blueOffset = 2, alphaOffset = 3;
			break;
		case kPixelABGR:
			redOffset = 3, greenOffset = 2, blueOffset = 1, alphaOffset = 0;
			break;
		default:
			break;
	}
}

UBitmapAccess::~UBitmapAccess ()
{
	// The accessor commits written pixels as it goes.
	if (accessor)
		accessor->release ();
	// Released after the accessor, which was opened on this bitmap.
	if (bitmap)
		bitmap->release ();
}

bool UBitmapAccess::moveTo (uint32 x, uint32 y)
{
	// Coordinates are unsigned, so a negative number converted by the caller turns out huge and is
	// refused here. On a refusal the previous position stays in force.
	if (!accessor || x >= uint32 (width) || y >= uint32 (height))
		return false;
	auto* rowAddress = static_cast<uint8*> (accessor->getRowAddress (int32 (y)));
	if (!rowAddress)
		return false;
	current = rowAddress + x * 4;
	column = x;
	row = y;
	return true;
}

uint32 UBitmapAccess::getPixel () const
{
	// Nothing is checked here: moveTo must have succeeded before a pixel is read or written.
	return (uint32 (current[alphaOffset]) << 24) | (uint32 (current[redOffset]) << 16)
	       | (uint32 (current[greenOffset]) << 8) | uint32 (current[blueOffset]);
}

void UBitmapAccess::setPixel (uint32 argb)
{
	// Each cast keeps the low byte of the shifted value, which isolates one channel: 0x80112233
	// stores 0x80, 0x11, 0x22 and 0x33 at their offsets.
	current[alphaOffset] = uint8 (argb >> 24);
	current[redOffset] = uint8 (argb >> 16);
	current[greenOffset] = uint8 (argb >> 8);
	current[blueOffset] = uint8 (argb);
}
