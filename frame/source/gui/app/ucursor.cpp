// Cursors: the named cursor cache, the cursor file reader, the desktop's
// cursor state and the cursor view.

#include "gui/app/ucursor.h"

#include "base/fattributetable.h"
#include "base/fclassregistry.h"
#include "base/fstream.h"
#include "collect/cmdictionary.h"
#include "collect/cmlinkedlist.h"
#include "gui/app/udesktop.h"
#include "gui/draw/ugeometry.h"
#include "gui/os/win/platformcursor.h"
#include "storage/ffiletype.h"

#include <cstdint>
#include <cstring>
#include <new>

// Makes mouse cursors and decides which one the desktop shows. Named cursors come from a
// process-wide cache that fills itself from a table of system shapes, while bitmaps and cursor
// files give new, uncached objects. The desktop holds a current cursor with its owner, and a wait
// cursor. Setting the current one during a wait only records it, and it appears when the wait
// ends. Pushing saves the current pair on a stack in the desktop's attributes, and popping feeds
// it back through setCursor. Stored cursors are reference counted; the owner is a plain pointer.
MetaClass UCursor::metaClass ("UCursor", nullptr, nullptr, &CmObject::metaClass);
MetaClass UCursorView::metaClass ("UCursorView", nullptr, nullptr, &UView::metaClass);

namespace {

// Pairs the name that callers pass with the number handed to PlatformCursor::createSystemCursor.
struct SystemCursor
{
	const char8* name;
	int32 number;
};

// Several names share a shape.
const SystemCursor kSystemCursors[] = {
	{"arrow", 0},
	{"cross", 1},
	{"no", 2},
	{"help", 3},
	{"beam", 4},
	{"size-horizontal", 5},
	{"size-vertical", 6},
	{"size-nw-se", 7},
	{"size-sw-ne", 8},
	{"size-all", 9},
	{"wait", 10},
	{"copy", 11},
	{"pointhand", 12},
	{"movehand", 13},
	{"split-horizontal", 5},
	{"split-vertical", 6},
	{"pencil", 12},
};

// Lives to the end of the program, like the system cursors it owns.
FSortedAttributeTable& cursorCache ()
{
	// A static pointer has no destructor to run, so nothing here is released during exit.
	static auto* cache = new FSortedAttributeTable;
	return *cache;
}

// pushCursor creates the stack under this attribute name; popCursor and releaseCursors look it up
// again.
const char8 kCursorStackKey[] = "cursorStack";

// Reads exactly size bytes; a short read counts as failure.
bool readExactly (FStream* stream, void* buffer, int64 size)
{
	return stream->readRaw (buffer, size) == size;
}

uint16 le16 (const uint8* p)
{
	// Assembled byte by byte, so the machine's byte order does not matter: the bytes 02 01 give
	// 0x0102.
	return static_cast<uint16> (p[0] | (p[1] << 8));
}

uint32 le32 (const uint8* p)
{
	// Each byte is widened before its shift, because as a promoted int a top byte of 0x80 or more
	// would run into the sign bit.
	return static_cast<uint32> (p[0]) | (static_cast<uint32> (p[1]) << 8) | (static_cast<uint32> (p[2]) << 16) |
	       (static_cast<uint32> (p[3]) << 24);
}

// Masks are stored bottom row first: row i trades places with row 31 - i.
void flipRows (uint8 (&mask)[128])
{
	// A row is 32 pixels at one bit each, so 4 bytes, and 32 rows fill the 128. Row 0 trades bytes
	// 0 to 3 for bytes 124 to 127. The loop stops at 16 because going on to 32 would swap each
	// pair back.
	for (int row = 0; row < 16; row++)
	{
		uint8 line[4];
		memcpy (line, mask + row * 4, 4);
		memcpy (mask + row * 4, mask + (31 - row) * 4, 4);
		memcpy (mask + (31 - row) * 4, line, 4);
	}
}

} // namespace

//------------------------------------------------------------------------------
// UCursor
//------------------------------------------------------------------------------
UCursor::UCursor (IPlatformCursor* platformCursor) : platformCursor (platformCursor) {}

UCursor::UCursor (const UCursor& other) : CmObject (), platformCursor (other.platformCursor)
{
	if (platformCursor)
		platformCursor->addRef ();
}

UCursor::~UCursor ()
{
	if (platformCursor)
		platformCursor->release ();
}

CmObject* UCursor::clone ()
{
	// The clone shares the platform cursor instead of copying it; null when memory runs out.
	return new (std::nothrow) UCursor (*this);
}

UCursor* UCursor::getCursor (const char8* name)
{
	if (!name)
		return nullptr;
	FSortedAttributeTable& cache = cursorCache ();
	// The cache is asked before the table, so a cursor registered under a system name such as
	// "wait" takes the place of the built-in shape.
	if (UCursor* cached = castFrom (cache.getObjectOfClass (name)))
		return cached;
	// Names must match exactly, case included. Two names with one number, such as size-horizontal
	// and split-horizontal, still get a UCursor and a cache entry each.
	for (const SystemCursor& entry : kSystemCursors)
	{
		if (strcmp (entry.name, name) != 0)
			continue;
		IPlatformCursor* platform = PlatformCursor::createSystemCursor (entry.number);
		if (!platform)
			return nullptr;
		auto* cursor = new (std::nothrow) UCursor (platform);
		if (!cursor)
		{
			// No UCursor took over the platform cursor, so its reference is still held here.
			platform->release ();
			return nullptr;
		}
		// The cache adopts the new cursor's reference.
		if (!cache.setObject (name, cursor, FSortedAttributeTable::kAdopt))
		{
			// A refused entry leaves the reference here; dropping it also lets go of the platform
			// cursor through the destructor.
			cursor->release ();
			return nullptr;
		}
		return cursor;
	}
	return nullptr;
}

void UCursor::showCursor (const char8* name)
{
	if (UCursor* cursor = getCursor (name))
		cursor->show ();
}

void UCursor::registerCursor (UCursor* cursor, const char8* name)
{
	// Shared, not adopted as in getCursor, so the caller still has to release its own reference.
	if (name)
		cursorCache ().setObject (name, cursor, FSortedAttributeTable::kShare);
}

UCursor* UCursor::createFromBitmap (UBitmap* bitmap, const UPoint& hotspot)
{
	IPlatformCursor* platform = PlatformCursor::createBitmapCursor (bitmap, hotspot);
	if (!platform)
		return nullptr;
	// The UCursor takes over the platform reference, which has to be given back here only when no
	// object could be made.
	auto* cursor = new (std::nothrow) UCursor (platform);
	if (!cursor)
		platform->release ();
	return cursor;
}

const FFileType& UCursor::getFileType ()
{
	static const FFileType type (nullptr, u"curs", u"cur", nullptr, nullptr, nullptr);
	return type;
}

UCursor* UCursor::loadCursorFile (FStream* stream)
{
	if (!stream || stream->getFileType () != getFileType ())
		return nullptr;

	// Three 16-bit fields: a reserved 0, the type, which is 2 for cursors, and the number of
	// images. An icon file has type 1 and is refused.
	uint8 header[6];
	if (!readExactly (stream, header, sizeof (header)))
		return nullptr;
	uint16 count = le16 (header + 4);
	if (le16 (header) != 0 || le16 (header + 2) != 2 || count == 0)
		return nullptr;

	// Every read and seek is checked, so a file that ends early or points
	// outside itself stops the reader instead of handing stale bytes on: a
	// directory that ends early gives null, an image whose masks cannot be read
	// is passed over like one the platform refuses.
	const int64 directory = 6;
	for (uint16 index = 0; index < count; index++)
	{
		// Entries are 16 bytes each behind the 6-byte header, so entry 2 starts at 6 + 2 * 16 =
		// 38. The position is set afresh each round because reading masks moves the stream away
		// from the directory.
		int64 entryPosition = directory + static_cast<int64> (index) * 16;
		if (stream->seek (entryPosition, FStreamer::kSeekSet) != entryPosition)
			return nullptr;
		uint8 entry[16];
		if (!readExactly (stream, entry, sizeof (entry)))
			return nullptr;
		// The mask buffers and flipRows are fixed to 32 x 32 at one bit a pixel, so other sizes
		// are passed over. The first 32 x 32 image that the platform accepts is used.
		if (entry[0] != 32 || entry[1] != 32)
			continue;
		// In a cursor's directory entry, bytes 4 to 7 hold the hotspot and bytes 12 to 15 the
		// offset of the image.
		UPoint hotspot (le16 (entry + 4), le16 (entry + 6));
		// Past the 40-byte bitmap header and the two-colour palette; computed
		// wide so that an offset near the 32-bit end cannot wrap.
		int64 imagePosition = static_cast<int64> (le32 (entry + 12)) + 48;
		// An image right behind a one-entry directory has offset 22, so its masks start at 22 + 48
		// = 70. A failed seek here skips only this image, while a failed directory read ends the
		// search.
		if (stream->seek (imagePosition, FStreamer::kSeekSet) != imagePosition)
			continue;
		uint8 colourMask[128];
		uint8 transparencyMask[128];
		if (!readExactly (stream, colourMask, sizeof (colourMask)) ||
		    !readExactly (stream, transparencyMask, sizeof (transparencyMask)))
			continue;
		// Both masks have to be turned, or the shape and its transparency would no longer line up.
		flipRows (colourMask);
		flipRows (transparencyMask);
		// The file has the colour mask first; the platform takes the
		// transparency (AND) plane first.
		IPlatformCursor* platform =
		    PlatformCursor::createMaskCursor (transparencyMask, colourMask, UPoint (32, 32), hotspot);
		if (!platform)
			continue;
		auto* cursor = new (std::nothrow) UCursor (platform);
		// Running out of memory ends the search with null; further images are not tried.
		if (!cursor)
			platform->release ();
		return cursor;
	}
	return nullptr;
}

UCursor* UCursor::castFrom (CmObject* object)
{
	// The class test has to come before the cast, since static_cast checks nothing itself.
	return object && object->isKindOf ("UCursor", true) ? static_cast<UCursor*> (object) : nullptr;
}

void UCursor::show ()
{
	if (platformCursor)
		platformCursor->apply ();
}

//------------------------------------------------------------------------------
// The desktop's cursor state
//------------------------------------------------------------------------------
bool UDesktop::setCursor (UCursor* newCursor, CmObject* owner)
{
	// A pointer with all bits set is refused before addRef could touch it, and the current cursor
	// stays.
	if (reinterpret_cast<uintptr_t> (newCursor) == UINTPTR_MAX)
		return false;
	UCursor* old = cursor;
	// The new cursor gains its reference before the old one loses its own. If both are the same
	// object with a single reference, the other order would destroy it while it is still in use.
	if (newCursor)
		newCursor->addRef ();
	cursor = newCursor;
	cursorOwner = newCursor ? owner : nullptr;
	// During a wait the choice is only stored, and setWaitCursor shows it at the end. Setting null
	// when there was no cursor leaves the screen alone.
	if (!waitCursor)
	{
		if (cursor)
			cursor->show ();
		else if (old)
			UCursor::showCursor ("arrow");
	}
	if (old)
		old->release ();
	return true;
}

void UDesktop::refreshCursor ()
{
	if (cursor)
		cursor->show ();
	else if (waitCursor)
		waitCursor->show ();
	else
		UCursor::showCursor ("arrow");
}

void UDesktop::setWaitCursor (bool show, UCursor* given)
{
	// Waits do not nest: a second show is ignored, and one hide ends the wait however many shows
	// came before. A hide without a wait also returns here, so the release below never meets null.
	if (show == (waitCursor != nullptr))
		return;
	if (show)
	{
		// If no wait cursor can be had, the state stays off and a later call tries again.
		UCursor* wait = given ? given : UCursor::getCursor ("wait");
		if (!wait)
			return;
		// getCursor only lends its result and a given cursor belongs to the caller, so the desktop
		// takes a reference that the hide call returns.
		wait->addRef ();
		waitCursor = wait;
		wait->show ();
		return;
	}
	waitCursor->release ();
	waitCursor = nullptr;
	// setCursor may have run during the wait, so this shows the cursor as it is now, not the one
	// from before.
	if (cursor)
		cursor->show ();
	else
		UCursor::showCursor ("arrow");
}

void UDesktop::showMousePointer (bool show)
{
	mousePointerShown = show;
	PlatformCursor::showCursor (show);
}

bool UDesktop::pushCursor (UCursor* newCursor, CmObject* owner)
{
	FSortedAttributeTable& table = useAttributes ();
	auto* stack = static_cast<CmStack*> (table.getObjectOfClass (kCursorStackKey, "CmStack"));
	// The first push makes the stack, and it stays in the attributes even when popped empty.
	if (!stack)
	{
		stack = new (std::nothrow) CmStack;
		if (!stack)
			return false;
		stack->ownership = 1;
		table.setObject (kCursorStackKey, stack, FSortedAttributeTable::kAdopt);
	}
	// The entry keeps a reference to its cursor until it is popped.
	if (cursor)
		cursor->addRef ();
	// The old pair has to be saved before setCursor overwrites it. A null cursor is saved too, so
	// that popping can bring back the state without one.
	stack->push (new (std::nothrow) CmAssociation (cursor, cursorOwner));
	setCursor (newCursor, owner);
	return true;
}

bool UDesktop::popCursor ()
{
	FSortedAttributeTable* table = getAttributes ();
	auto* stack = table ? static_cast<CmStack*> (table->getObjectOfClass (kCursorStackKey, "CmStack")) : nullptr;
	if (!stack || stack->isEmpty ())
		return false;
	// The popped entry's reference now belongs to this method, so each way out below releases it.
	CmObject* entry = stack->pop ();
	auto* pair = entry && entry->isKindOf ("CmAssociation", true) ? static_cast<CmAssociation*> (entry) : nullptr;
	if (!pair)
	{
		if (entry)
			entry->release ();
		return false;
	}
	// This cursor still carries the reference that pushCursor added. setCursor takes one of its
	// own first, and then the saved one is returned.
	auto* saved = static_cast<UCursor*> (pair->getKey ());
	setCursor (saved, pair->getValue ());
	if (saved)
		saved->release ();
	entry->release ();
	return true;
}

void UDesktop::forgetCursorOwner (UView* view)
{
	// The desktop holds no reference to the owner, so the pointer has to be dropped before the
	// view goes away. A view that does not own the current cursor changes nothing.
	if (!view || cursorOwner != view)
		return;
	UCursor* old = cursor;
	cursor = nullptr;
	cursorOwner = nullptr;
	if (old)
	{
		old->release ();
		if (!waitCursor)
			UCursor::showCursor ("arrow");
	}
}

void UDesktop::copyCursors (const UDesktop& other)
{
	// Overwrites the fields without releasing what they held, so the desktop must not hold any
	// cursors yet. The stack of pushed cursors is not copied here.
	cursor = other.cursor;
	cursorOwner = other.cursorOwner;
	waitCursor = other.waitCursor;
	if (cursor)
		cursor->addRef ();
	if (waitCursor)
		waitCursor->addRef ();
}

void UDesktop::releaseCursors ()
{
	// Stack entries keep references to their cursors.
	FSortedAttributeTable* table = getAttributes ();
	if (auto* stack = table ? static_cast<CmStack*> (table->getObjectOfClass (kCursorStackKey, "CmStack")) : nullptr)
		while (CmObject* entry = stack->pop ())
		{
			// Two references end here: the one pushCursor added to the saved cursor, and the
			// entry's own.
			if (entry->isKindOf ("CmAssociation", true))
				if (CmObject* saved = static_cast<CmAssociation*> (entry)->getKey ())
					saved->release ();
			entry->release ();
		}
	if (cursor)
		cursor->release ();
	if (waitCursor)
		waitCursor->release ();
	// Cleared so that a second call finds nothing left to release.
	cursor = nullptr;
	waitCursor = nullptr;
	cursorOwner = nullptr;
}

//------------------------------------------------------------------------------
// UCursorView
//------------------------------------------------------------------------------
UCursorView::UCursorView (const URect& frame, UCursor* cursor, const char8* name) : UView (frame, name), cursor (cursor)
{
	if (cursor)
		cursor->addRef ();
}

UCursorView::UCursorView (const UCursorView& other) : UView (other), cursor (other.cursor)
{
	if (cursor)
		cursor->addRef ();
}

UCursorView::~UCursorView ()
{
	if (cursor)
		cursor->release ();
}

CmObject* UCursorView::clone ()
{
	return new (std::nothrow) UCursorView (*this);
}

bool UCursorView::onMouseEnter (const UPoint&)
{
	// A view without a cursor reports false and leaves the present one alone.
	return cursor && setCursor (cursor);
}
