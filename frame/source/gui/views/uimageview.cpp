/*
 * Draws a view from a list of bitmaps of which one is current: plain, scaled, repeated or cut
 * along margins. UImage owns one reference for each entry in its list, while currentFrame borrows
 * from that list, and an attached UValue can replace the frames or choose the index. The
 * subclasses mainly change passRectToSubviews, which does the drawing and returns false when it
 * has no bitmap. UScaledMarginImage also borrows cut sections from UImageSectionCache, shared by
 * all views of the process, and must give them back while the frame they were cut from is still
 * alive.
 */
#include "gui/views/uimageview.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "gui/app/ubitmapvalue.h"
#include "gui/app/uvalue.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ubitmapresource.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/uscaledbitmapholder.h"
#include "gui/views/uanimatedimage.h"

#include <cstdint>
#include <new>

MetaClass UImage::metaClass ("UImage", &createFObject<UImage>, nullptr, &UView::metaClass);
MetaClass UScaledImage::metaClass ("UScaledImage", &createFObject<UScaledImage>, nullptr, &UImage::metaClass);
MetaClass URepeatedImage::metaClass ("URepeatedImage", &createFObject<URepeatedImage>, nullptr, &UImage::metaClass);
MetaClass URepeatedHorizontalMarginImage::metaClass ("URepeatedHorizontalMarginImage",
                                                     &createFObject<URepeatedHorizontalMarginImage>, nullptr,
                                                     &UImage::metaClass);
MetaClass URepeatedVerticalMarginImage::metaClass ("URepeatedVerticalMarginImage",
                                                   &createFObject<URepeatedVerticalMarginImage>, nullptr,
                                                   &UImage::metaClass);
MetaClass UTiledMarginImage::metaClass ("UTiledMarginImage", &createFObject<UTiledMarginImage>, nullptr,
                                        &UImage::metaClass);
MetaClass UTiledBorderImage::metaClass ("UTiledBorderImage", &createFObject<UTiledBorderImage>, nullptr,
                                        &UImage::metaClass);
MetaClass USnapScaledImage::metaClass ("USnapScaledImage", &createFObject<USnapScaledImage>, nullptr,
                                       &UImage::metaClass);
MetaClass UScaledMarginImage::metaClass ("UScaledMarginImage", &createFObject<UScaledMarginImage>, nullptr,
                                         &UImage::metaClass);

namespace {

// Margins that add up to nothing fall back to 18 on every side.
URect defaultedMargins (const URect& margins)
{
	const Rect& m = margins.rect;
	// The rect holds four border widths, not a rectangle's corners: 0, 0, 0, 0 becomes 18 each,
	// while 4, 0, 0, 0 stays as it is.
	if (m.left + m.top + m.right + m.bottom == 0)
		return URect (18, 18, 18, 18);
	return margins;
}

} // namespace

//------------------------------------------------------------------------------
// UImage
//------------------------------------------------------------------------------

UImage::UImage () = default;

UImage::UImage (const URect& frameRect, UBitmap* bitmap) : UView (frameRect, "")
{
	if (bitmap)
	{
		bitmap->addRef ();
		Rect& f = frame.rect;
		// A frame without width or height takes the bitmap's: (10, 10, 10, 10) with a 32 by 16
		// bitmap becomes (10, 10, 42, 26).
		if (f.right <= f.left)
			f.right = f.left + bitmap->getWidth ();
		if (f.bottom <= f.top)
			f.bottom = f.top + bitmap->getHeight ();
		sizeToFit ();
		frames.push_back (bitmap);
	}
	else
		sizeToFit ();
	UImage::selectFrame (0);
}

UImage::UImage (const URect& frameRect, int32 firstResourceId, int32 count, void* module) : UView (frameRect, "")
{
	for (int32 i = 0; i < count; i++)
	{
		// Ids run on from the first: 100 with a count of 3 stands for 100, 101 and 102. The list
		// keeps the creating reference, so there is no addRef. A failed allocation is skipped and
		// moves later frames down one index.
		if (auto* bitmap = new (std::nothrow) UBitmapResource (firstResourceId + i, module))
			frames.push_back (bitmap);
	}
	UImage::selectFrame (0);
}

UImage::UImage (const UImage& other)
: UView (other), messageTarget (other.messageTarget), drawMode (other.drawMode)
{
	for (UBitmap* bitmap : other.frames)
	{
		bitmap->addRef ();
		frames.push_back (bitmap);
	}
	currentFrame = other.currentFrame;
	if (other.value)
	{
		value = other.value;
		value->addRef ();
		value->addDependent (this);
	}
}

UImage::~UImage ()
{
	UImage::removeAllFrames ();
	currentFrame = nullptr;
	// Takes the view off the value's dependents, so a value that lives longer does not notify a
	// view that is gone.
	UImage::setValue (nullptr);
}

CmObject* UImage::clone ()
{
	return new (std::nothrow) UImage (*this);
}

UImage* UImage::createImageView (const URect& frame, UBitmap* bitmap, uint32 style, const URect& margins)
{
	// The low 16 bits are compared as one number, not bit by bit, so an unlisted mix such as 3
	// gives a plain UImage. The high bits reach UScaledImage as options: 0x00010001 selects it
	// with 0x00010000.
	switch (style & 0xFFFF)
	{
	case 1: return new (std::nothrow) UScaledImage (frame, bitmap, style & 0xFFFF0000);
	case 2:
	case 4:
	case 6: return new (std::nothrow) URepeatedImage (frame, bitmap, style);
	case 8: return new (std::nothrow) URepeatedHorizontalMarginImage (frame, bitmap, style, margins);
	case 16: return new (std::nothrow) URepeatedVerticalMarginImage (frame, bitmap, style, margins);
	case 40:
	case 41: return new (std::nothrow) UAnimatedImage (frame, bitmap, style, nullptr, 0x11);
	case 128: return new (std::nothrow) UTiledMarginImage (frame, bitmap, margins, style);
	case 129: return new (std::nothrow) UScaledMarginImage (frame, bitmap, margins, style);
	case 256: return new (std::nothrow) UTiledBorderImage (frame, bitmap, margins, style);
	case 512: return new (std::nothrow) USnapScaledImage (frame, bitmap, USnapScaledImage::kHorizontal);
	case 1024: return new (std::nothrow) USnapScaledImage (frame, bitmap, USnapScaledImage::kVertical);
	default: return new (std::nothrow) UImage (frame, bitmap);
	}
}

UBitmap* UImage::getFrameAt (int32 index) const
{
	return index >= 0 && index < countFrames () ? frames[size_t (index)] : nullptr;
}

bool UImage::selectFrame (int16 index)
{
	// An index outside the list gives null: the view then shows nothing, and the call still
	// returns true.
	UBitmap* next = getFrameAt (index);
	if (next != currentFrame)
	{
		currentFrame = next;
		invalid ();
	}
	return true;
}

bool UImage::addFrame (UBitmap* bitmap)
{
	if (!bitmap)
		return false;
	bitmap->addRef ();
	frames.push_back (bitmap);
	if (!currentFrame)
		selectFrame (0);
	return true;
}

// Replaces the current frame only; the others stay. The new one goes to the end, so indices shift:
// A, B, C with B current and D set becomes A, C, D with D current at index 2. Null takes the
// current frame out and selects no other.
bool UImage::setBitmap (UBitmap* bitmap)
{
	if (currentFrame)
	{
		for (size_t i = 0; i < frames.size (); i++)
		{
			if (frames[i] == currentFrame)
			{
				frames.erase (frames.begin () + std::ptrdiff_t (i));
				break;
			}
		}
		currentFrame->release ();
		currentFrame = nullptr;
	}
	if (bitmap)
	{
		bitmap->addRef ();
		frames.push_back (bitmap);
		selectFrame (int16 (frames.size () - 1));
	}
	else
		invalid ();
	return true;
}

void UImage::removeAllFrames ()
{
	std::vector<UBitmap*> old;
	// Emptied before the releases, so code they run sees no half-released list. currentFrame is
	// not touched: the caller clears it or selects anew.
	old.swap (frames);
	for (UBitmap* bitmap : old)
		bitmap->release ();
}

void UImage::setValue (UValue* newValue)
{
	if (newValue == value)
		return;
	if (value)
	{
		value->removeDependent (this);
		value->release ();
	}
	value = newValue;
	if (!value)
		return;
	value->addRef ();
	value->addDependent (this);
	// A bitmap value is loaded at once below; for other values the frame is chosen when kChanged
	// reaches objectChanged.
	value->deferChange (UValue::kChanged);
	if (value->isKindOf (UBitmapValue::classID ()))
		reloadFromBitmapValue ();
}

void UImage::reloadFromBitmapValue ()
{
	removeAllFrames ();
	if (UBitmap* bitmap = static_cast<UBitmapValue*> (value)->getBitmap ())
		addFrame (bitmap);
	// addFrame selects only when nothing is current, and the old pointer may still stand there, so
	// the choice is made here. Without a bitmap it becomes null.
	selectFrame (0);
}

void UImage::objectChanged (CmObject* object, int32 message)
{
	if (value && object == static_cast<CmObject*> (value) && message == UValue::kChanged)
	{
		// A bitmap value brings new frames; any other value is the index itself, so 2 shows the
		// third frame and a number past the end shows none.
		if (value->isKindOf (UBitmapValue::classID ()))
			reloadFromBitmapValue ();
		else
			selectFrame (int16 (value->getInt ()));
		return;
	}
	UView::objectChanged (object, message);
}

bool UImage::passRectToSubviews (const URect& rect)
{
	if (!currentFrame)
		return false;
	UDrawPort port (this);
	port.attachView ();
	Rect part;
	// Drawn at its own size from the top left, and only where the update needs it: a 40 by 20
	// bitmap and an update of (30, 10, 100, 100) leave (30, 10, 40, 20), used as source and target
	// alike.
	Rect bounds (0, 0, currentFrame->getWidth (), currentFrame->getHeight ());
	if (bounds.intersect (rect.rect, part))
		port.drawBitmapRect (currentFrame, URect (part), URect (part), drawMode);
	return true;
}

bool UImage::sendMouseMessage (const char8* id, const UPoint& where)
{
	if (!messageTarget)
		return false;
	FMessage* message = new (std::nothrow) FMessage (id);
	if (!message)
		return false;
	message->setObject ("Where", new (std::nothrow) UPoint (where), true);
	message->setObject ("View", this, false);
	messageTarget->handleMessage (message);
	message->release ();
	return true;
}

bool UImage::mouseDown (const UPoint& where)
{
	sendMouseMessage ("MouseDown", where);
	return UView::mouseDown (where);
}

bool UImage::mouseUp (const UPoint& where)
{
	sendMouseMessage ("MouseUp", where);
	return UView::mouseUp (where);
}

bool UImage::onMouseMove (const UPoint& where)
{
	sendMouseMessage ("MouseMove", where);
	return UView::onMouseMove (where);
}

//------------------------------------------------------------------------------
// Scaled and repeated
//------------------------------------------------------------------------------

UScaledImage::UScaledImage (const URect& frame, UBitmap* bitmap, uint32 options)
: UImage (frame, bitmap), options (options)
{
}

CmObject* UScaledImage::clone ()
{
	return new (std::nothrow) UScaledImage (*this);
}

bool UScaledImage::sizeChanged (const URect& oldSize)
{
	invalid ();
	return UImage::sizeChanged (oldSize);
}

bool UScaledImage::passRectToSubviews (const URect&)
{
	if (!currentFrame)
		return false;
	UDrawPort port (this);
	port.attachView ();
	// The update rect is ignored and the bitmap drawn for the full size. Without kKeepAspect width
	// and height scale separately.
	if (options & kKeepAspect)
		UBitmap::drawFitted (port, currentFrame, size, false);
	else
		port.drawBitmapRect (currentFrame, URect (0, 0, currentFrame->getWidth (), currentFrame->getHeight ()), size,
		                     drawMode);
	return true;
}

URepeatedImage::URepeatedImage (const URect& frame, UBitmap* bitmap, uint32 style)
: UImage (frame, bitmap), style (style)
{
}

CmObject* URepeatedImage::clone ()
{
	return new (std::nothrow) URepeatedImage (*this);
}

bool URepeatedImage::passRectToSubviews (const URect& rect)
{
	if (!currentFrame)
		return false;
	UDrawPort port (this);
	port.attachView ();
	// Both bits tile in two directions; a style with neither bit repeats vertically.
	if ((style & (kHRepeat | kVRepeat)) == (kHRepeat | kVRepeat))
		UBitmap::drawTiled (port, currentFrame, size, rect);
	else if (style & kHRepeat)
		UBitmap::drawRepeatedHorizontally (port, currentFrame, size, rect);
	else
		UBitmap::drawRepeatedVertically (port, currentFrame, size, rect);
	return true;
}

URepeatedHorizontalMarginImage::URepeatedHorizontalMarginImage (const URect& frame, UBitmap* bitmap, uint32 style,
                                                                const URect& margins)
: UImage (frame, bitmap), style (style), margins (margins)
{
}

CmObject* URepeatedHorizontalMarginImage::clone ()
{
	return new (std::nothrow) URepeatedHorizontalMarginImage (*this);
}

bool URepeatedHorizontalMarginImage::passRectToSubviews (const URect& rect)
{
	if (!currentFrame)
		return false;
	UDrawPort port (this);
	port.attachView ();
	UBitmap::drawHorizontalMargins (port, rect, currentFrame, size, margins);
	return true;
}

URepeatedVerticalMarginImage::URepeatedVerticalMarginImage (const URect& frame, UBitmap* bitmap, uint32 style,
                                                            const URect& margins)
: UImage (frame, bitmap), style (style), margins (margins)
{
}

CmObject* URepeatedVerticalMarginImage::clone ()
{
	return new (std::nothrow) URepeatedVerticalMarginImage (*this);
}

bool URepeatedVerticalMarginImage::passRectToSubviews (const URect& rect)
{
	if (!currentFrame)
		return false;
	UDrawPort port (this);
	port.attachView ();
	UBitmap::drawVerticalMargins (port, rect, currentFrame, size, margins);
	return true;
}

//------------------------------------------------------------------------------
// Tiled margins and border
//------------------------------------------------------------------------------

UTiledMarginImage::UTiledMarginImage (const URect& frame, UBitmap* bitmap, const URect& margins, uint32 style)
: UImage (frame, bitmap), margins (defaultedMargins (margins)), style (style)
{
}

CmObject* UTiledMarginImage::clone ()
{
	return new (std::nothrow) UTiledMarginImage (*this);
}

bool UTiledMarginImage::passRectToSubviews (const URect& rect)
{
	if (!currentFrame)
		return false;
	UDrawPort port (this);
	port.attachView ();
	UBitmap::drawTiledMargins (port, rect, currentFrame, size, margins);
	return true;
}

void UTiledMarginImage::sizeToFit ()
{
	UImage::sizeToFit ();
	invalid ();
}

UTiledBorderImage::UTiledBorderImage (const URect& frame, UBitmap* bitmap, const URect& margins, uint32 style)
: UImage (frame, bitmap), margins (defaultedMargins (margins)), style (style)
{
}

CmObject* UTiledBorderImage::clone ()
{
	return new (std::nothrow) UTiledBorderImage (*this);
}

bool UTiledBorderImage::passRectToSubviews (const URect& rect)
{
	if (!currentFrame)
		return false;
	UDrawPort port (this);
	port.attachView ();
	UBitmap::drawTiledBorder (port, rect, currentFrame, size, margins);
	return true;
}

void UTiledBorderImage::sizeToFit ()
{
	UImage::sizeToFit ();
	invalid ();
}

//------------------------------------------------------------------------------
// USnapScaledImage
//------------------------------------------------------------------------------

USnapScaledImage::USnapScaledImage () : holder (new (std::nothrow) UScaledBitmapHolder (nullptr, 1)) {}

USnapScaledImage::USnapScaledImage (const URect& frame, UBitmap* bitmap, int32 snapMode)
: UImage (frame, bitmap), holder (new (std::nothrow) UScaledBitmapHolder (bitmap, 1)), snapMode (snapMode)
{
}

// The copy makes its own holder, because drawing sets the wanted size in it: two views sharing one
// would keep changing each other's size. Only the source bitmap is shared.
USnapScaledImage::USnapScaledImage (const USnapScaledImage& other)
: UImage (other),
  holder (new (std::nothrow) UScaledBitmapHolder (other.holder ? other.holder->getSource () : nullptr, 1)),
  snapMode (other.snapMode)
{
}

USnapScaledImage::~USnapScaledImage () = default;

CmObject* USnapScaledImage::clone ()
{
	return new (std::nothrow) USnapScaledImage (*this);
}

bool USnapScaledImage::passRectToSubviews (const URect& rect)
{
	if (!holder || !holder->getSource ())
		return false;
	UBitmap* source = holder->getSource ();
	// Raised to the next multiple of 32, a multiple included.
	auto snap = [] (int32 v) { return v - v % 32 + 32; };
	// The step keeps the wanted size steady while the view is resized: widths 64 to 95 all ask for
	// 96, and 96 asks for 128. The other side keeps the source's size.
	if (snapMode == kVertical)
		holder->setWantedSize (source->getWidth (), snap (getHeight ()));
	else
		holder->setWantedSize (snap (getWidth ()), source->getHeight ());
	UBitmap* bitmap = holder->getBitmap ();
	if (!bitmap)
		return false;
	UDrawPort port (this);
	port.attachView ();
	UBitmap::drawRepeatedHorizontally (port, bitmap, size, rect);
	return true;
}

//------------------------------------------------------------------------------
// UScaledMarginImage
//------------------------------------------------------------------------------

UScaledMarginImage::UScaledMarginImage (const URect& frame, UBitmap* bitmap, const URect& margins, uint32 style)
: UImage (frame, bitmap), margins (defaultedMargins (margins)), style (style)
{
	// The base constructor selected the frame through UImage's own selectFrame, as overrides are
	// not reached from there, so the sections are still to be taken.
	takeSections ();
}

UScaledMarginImage::UScaledMarginImage (const UScaledMarginImage& other)
: UImage (other), margins (other.margins), style (other.style)
{
	// The copy takes the sections itself instead of copying the list, so that each view gives back
	// the uses it took.
	takeSections ();
}

UScaledMarginImage::~UScaledMarginImage ()
{
	// Has to run before UImage's destructor releases the frames, since the section rects are
	// worked out from the frame's size.
	giveSectionsBack ();
}

CmObject* UScaledMarginImage::clone ()
{
	return new (std::nothrow) UScaledMarginImage (*this);
}

UBitmap* UScaledMarginImage::getSection (int32 index) const
{
	return index >= 0 && size_t (index) < sections.size () ? sections[size_t (index)] : nullptr;
}

// The order is top, left, middle, right, bottom; corners are left out because they are drawn
// unscaled from the frame. A 60 by 40 bitmap with margins of 18 gives (18, 0, 42, 18), (0, 18, 18,
// 22), (18, 18, 42, 22), (42, 18, 60, 22) and (18, 22, 42, 40). giveSectionsBack works out the
// same rects to find its cache entries, so the margins must not change while sections are held.
void UScaledMarginImage::sectionRects (UBitmap* bitmap, URect rects[5]) const
{
	const Rect& m = margins.rect;
	const int32 w = bitmap->getWidth ();
	const int32 h = bitmap->getHeight ();
	rects[0] = URect (m.left, 0, w - m.right, m.top);
	rects[1] = URect (0, m.top, m.left, h - m.bottom);
	rects[2] = URect (m.left, m.top, w - m.right, h - m.bottom);
	rects[3] = URect (w - m.right, m.top, w, h - m.bottom);
	rects[4] = URect (m.left, h - m.bottom, w - m.right, h);
}

// Sections follow the current frame.
void UScaledMarginImage::takeSections ()
{
	// Selecting the same frame again must not count a second use, as giveSectionsBack returns only
	// one.
	if (currentFrame == cutFrom)
		return;
	giveSectionsBack ();
	cutFrom = currentFrame;
	if (!cutFrom)
		return;
	URect rects[5];
	sectionRects (cutFrom, rects);
	// A section that could not be made is stored as null, which keeps the indices in step with the
	// rects.
	for (const URect& r : rects)
		sections.push_back (UImageSectionCache::take (cutFrom, r));
}

void UScaledMarginImage::giveSectionsBack ()
{
	// The list holds no references, and the cache may release a section on its last use, so the
	// pointers go first.
	sections.clear ();
	if (!cutFrom)
		return;
	URect rects[5];
	sectionRects (cutFrom, rects);
	for (const URect& r : rects)
		UImageSectionCache::giveBack (cutFrom, r);
	cutFrom = nullptr;
}

bool UScaledMarginImage::selectFrame (int16 index)
{
	UImage::selectFrame (index);
	takeSections ();
	return true;
}

bool UScaledMarginImage::setBitmap (UBitmap* bitmap)
{
	// The base may release the last reference to the current frame, so its sections go back
	// before. New ones are taken when the base calls selectFrame.
	if (cutFrom && cutFrom == currentFrame)
		giveSectionsBack ();
	return UImage::setBitmap (bitmap);
}

void UScaledMarginImage::removeAllFrames ()
{
	giveSectionsBack ();
	UImage::removeAllFrames ();
}

void UScaledMarginImage::sizeToFit ()
{
	UImage::sizeToFit ();
	invalid ();
}

bool UScaledMarginImage::passRectToSubviews (const URect& rect)
{
	if (!currentFrame)
		return false;
	UDrawPort port (this);
	port.attachView ();
	const Rect& r = size.rect;
	const Rect& m = margins.rect;
	const Rect& update = rect.rect;
	const int32 bw = currentFrame->getWidth ();
	const int32 bh = currentFrame->getHeight ();
	auto corner = [&] (const Rect& source, const Rect& dest) {
		if (dest.intersects (update))
			port.drawBitmapRect (currentFrame, URect (source), URect (dest), 0);
	};
	auto stretched = [&] (int32 index, const Rect& dest) {
		UBitmap* section = getSection (index);
		if (section && dest.intersects (update))
			port.drawBitmapRect (section, URect (0, 0, section->getWidth (), section->getHeight ()), URect (dest), 0);
	};
	// Three bands, each skipped as a whole when the update misses it. A view of 100 by 60 with
	// margins of 18 has them at 0 to 18, 18 to 42 and 42 to 60; the top right corner of a 60 wide
	// bitmap goes from (42, 0, 60, 18) to (82, 0, 100, 18).
	const Rect topBand (r.left, r.top, r.right, r.top + m.top);
	const Rect middleBand (r.left, r.top + m.top, r.right, r.bottom - m.bottom);
	const Rect bottomBand (r.left, r.bottom - m.bottom, r.right, r.bottom);
	if (topBand.intersects (update))
	{
		corner (Rect (0, 0, m.left, m.top), Rect (r.left, r.top, r.left + m.left, r.top + m.top));
		stretched (0, Rect (r.left + m.left, r.top, r.right - m.right, r.top + m.top));
		corner (Rect (bw - m.right, 0, bw, m.top), Rect (r.right - m.right, r.top, r.right, r.top + m.top));
	}
	if (middleBand.intersects (update))
	{
		stretched (1, Rect (r.left, r.top + m.top, r.left + m.left, r.bottom - m.bottom));
		stretched (2, Rect (r.left + m.left, r.top + m.top, r.right - m.right, r.bottom - m.bottom));
		stretched (3, Rect (r.right - m.right, r.top + m.top, r.right, r.bottom - m.bottom));
	}
	if (bottomBand.intersects (update))
	{
		corner (Rect (0, bh - m.bottom, m.left, bh), Rect (r.left, r.bottom - m.bottom, r.left + m.left, r.bottom));
		stretched (4, Rect (r.left + m.left, r.bottom - m.bottom, r.right - m.right, r.bottom));
		corner (Rect (bw - m.right, bh - m.bottom, bw, bh),
		        Rect (r.right - m.right, r.bottom - m.bottom, r.right, r.bottom));
	}
	return true;
}

//------------------------------------------------------------------------------
// UImageSectionCache
//------------------------------------------------------------------------------

namespace {

// Keyed by bitmap address and rect. The source is not counted, so an entry must be gone before its
// bitmap is: a new bitmap at the same address would match it.
struct SectionEntry
{
	UBitmap* source;  // identity only
	Rect rect;
	UBitmap* section;  // retained
	int32 uses;
};

constexpr uint32 kSectionBuckets = 10;

// Lives as long as the process; entries exist only while views hold them.
std::vector<SectionEntry>* sectionBuckets ()
{
	static auto* buckets = new std::vector<SectionEntry>[kSectionBuckets];
	return buckets;
}

std::vector<SectionEntry>& bucketFor (UBitmap* source, const Rect& r)
{
	// Widened to 64 bits before adding, so large coordinates cannot overflow. Different rects may
	// share a bucket: coordinate sums of 78 and 58 for one bitmap are the same modulo 10, and the
	// full comparison in take tells them apart.
	uint64 key = (uint64 (reinterpret_cast<uintptr_t> (source)) >> 4) + uint64 (int64 (r.left) + r.top + r.right + r.bottom);
	return sectionBuckets ()[key % kSectionBuckets];
}

} // namespace

// The section is lent, not given: the caller does not release it but calls giveBack once for each
// take, with the same bitmap and rect.
UBitmap* UImageSectionCache::take (UBitmap* source, const URect& rect)
{
	std::vector<SectionEntry>& bucket = bucketFor (source, rect.rect);
	for (SectionEntry& entry : bucket)
	{
		if (entry.source == source && entry.rect == rect.rect)
		{
			entry.uses++;
			return entry.section;
		}
	}
	// When the source yields no section, a new bitmap of the same size takes its place and is
	// cached like one. Only if that fails too is nothing stored and null returned.
	UBitmap* section = source->createSection (rect);
	if (!section)
		section = new (std::nothrow) UBitmap (UPoint (rect.rect.getWidth (), rect.rect.getHeight ()));
	if (!section)
		return nullptr;
	bucket.push_back ({source, rect.rect, section, 1});
	return section;
}

void UImageSectionCache::giveBack (UBitmap* source, const URect& rect)
{
	std::vector<SectionEntry>& bucket = bucketFor (source, rect.rect);
	for (size_t i = 0; i < bucket.size (); i++)
	{
		SectionEntry& entry = bucket[i];
		if (entry.source != source || entry.rect != rect.rect)
			continue;
		if (--entry.uses == 0)
		{
			// Saved first, because entry refers into the bucket and erase moves or ends what it
			// refers to.
			UBitmap* section = entry.section;
			bucket.erase (bucket.begin () + std::ptrdiff_t (i));
			section->release ();
		}
		return;
	}
}

// Counts sections, not uses: two views on the same bitmap with equal margins add five, not ten.
int32 UImageSectionCache::countEntries ()
{
	int32 count = 0;
	for (uint32 i = 0; i < kSectionBuckets; i++)
		count += int32 (sectionBuckets ()[i].size ());
	return count;
}
