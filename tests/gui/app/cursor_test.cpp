// Cursors: named system cursors and their cache, the cursor file reader (also
// with truncated and lying files), the desktop's cursor rules and the cursor
// view.

#include "base/fstream.h"
#include "collect/cmdictionary.h"
#include "collect/cmlinkedlist.h"
#include "gui/app/ucursor.h"
#include "gui/app/udesktop.h"
#include "gui/os/win/platformcursor.h"
#include "storage/ffilesystem.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include "base/fattributetable.h"
#ifndef _WIN32
#include "winposix/testing.h"
namespace testing_ = winposix::testing;
#else
#include "windows/testcontrols.h"
#include "windows/widecalls.h"
namespace testing_ = wintesting;
#endif

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using testing_::CursorShape;

// The platform cursor is cast without a check, so the cursor must have been made from a
// PlatformCursor. A null cursor gives a null handle.
HCURSOR handleOf (UCursor* cursor)
{
	return cursor ? static_cast<PlatformCursor*> (cursor->getPlatformCursor ())->getHandle () : nullptr;
}

// Gives 0 when no shape is found or the shape is not a system one. The tests never expect 0, so
// such a cursor fails their comparison.
WORD standardNumberOf (UCursor* cursor)
{
	CursorShape shape;
	if (!testing_::cursorShape (handleOf (cursor), shape) || !shape.standard)
		return 0;
	return shape.number;
}

//------------------------------------------------------------------------------
// Named cursors
//------------------------------------------------------------------------------
TEST (UCursor, SystemNamesMapToTheirShapes)
{
	struct Case
	{
		const char* name;
		WORD number;
	};
	// Several names share a shape: "copy" shows the arrow, and "pencil", "movehand" and
	// "pointhand" all show the hand (32649).
	const Case cases[] = {
		{"arrow", 32512},           {"cross", 32515},         {"no", 32648},           {"help", 32651},
		{"beam", 32513},            {"size-horizontal", 32644}, {"size-vertical", 32645}, {"size-nw-se", 32642},
		{"size-sw-ne", 32643},      {"size-all", 32646},      {"wait", 32514},         {"copy", 32512},
		{"pointhand", 32649},       {"movehand", 32649},      {"split-horizontal", 32644},
		{"split-vertical", 32645},  {"pencil", 32649},
	};
	for (const Case& c : cases)
	{
		UCursor* cursor = UCursor::getCursor (c.name);
		ASSERT_NE (cursor, nullptr) << c.name;
		EXPECT_EQ (standardNumberOf (cursor), c.number) << c.name;
	}
}

TEST (UCursor, EachNameIsCachedOnItsOwn)
{
	UCursor* split = UCursor::getCursor ("split-horizontal");
	UCursor* size = UCursor::getCursor ("size-horizontal");
	ASSERT_NE (split, nullptr);
	EXPECT_EQ (UCursor::getCursor ("split-horizontal"), split);
	// The cache goes by name and not by shape: two names for the same shape give two objects with
	// one system handle between them.
	EXPECT_NE (split, size);
	EXPECT_EQ (handleOf (split), handleOf (size));
	EXPECT_EQ (UCursor::getCursor ("no-such-cursor"), nullptr);
	EXPECT_EQ (UCursor::getCursor (nullptr), nullptr);
}

TEST (UCursor, RegisteredCursorReplacesTheEntryAndIsShared)
{
	auto* first = new UCursor (PlatformCursor::createSystemCursor (1));
	auto* second = new UCursor (PlatformCursor::createSystemCursor (2));
	UCursor::registerCursor (first, "skin-cursor-a");
	EXPECT_EQ (UCursor::getCursor ("skin-cursor-a"), first);
	UCursor::registerCursor (second, "skin-cursor-a");
	EXPECT_EQ (UCursor::getCursor ("skin-cursor-a"), second);
	first->release ();
	second->release ();
	// The cache keeps its own reference.
	EXPECT_EQ (standardNumberOf (UCursor::getCursor ("skin-cursor-a")), 32648);
}

TEST (UCursor, CastAndCloneShareThePlatformCursor)
{
	UCursor* arrow = UCursor::getCursor ("arrow");
	EXPECT_EQ (UCursor::castFrom (arrow), arrow);
	URect notACursor;
	EXPECT_EQ (UCursor::castFrom (&notACursor), nullptr);
	EXPECT_EQ (UCursor::castFrom (nullptr), nullptr);
	EXPECT_TRUE (arrow->isKindOf ("CmObject", true));

	// The copy shares the platform cursor instead of making another, so releasing the copy must
	// leave the original's handle usable.
	auto* copy = static_cast<UCursor*> (arrow->clone ());
	EXPECT_EQ (copy->getPlatformCursor (), arrow->getPlatformCursor ());
	copy->release ();
	EXPECT_EQ (standardNumberOf (arrow), 32512);
}

TEST (UCursor, ShowMakesTheCursorCurrent)
{
	UCursor::showCursor ("wait");
	EXPECT_EQ (GetCursor (), handleOf (UCursor::getCursor ("wait")));
	// An unknown name leaves the cursor on screen as it is; there is no fallback to the arrow.
	UCursor::showCursor ("not-a-cursor");
	EXPECT_EQ (GetCursor (), handleOf (UCursor::getCursor ("wait")));
	UCursor::getCursor ("beam")->show ();
	EXPECT_EQ (GetCursor (), handleOf (UCursor::getCursor ("beam")));
}

TEST (PlatformCursor, NumbersOutsideTheTableGiveTheArrow)
{
	IPlatformCursor* eleven = PlatformCursor::createSystemCursor (11);
	IPlatformCursor* ninetynine = PlatformCursor::createSystemCursor (99);
	HCURSOR arrow = LoadCursorW (nullptr, IDC_ARROW);
	EXPECT_EQ (static_cast<PlatformCursor*> (eleven)->getHandle (), arrow);
	EXPECT_EQ (static_cast<PlatformCursor*> (ninetynine)->getHandle (), arrow);
	eleven->release ();
	ninetynine->release ();
	// The shared system cursor outlives its platform objects.
	CursorShape shape;
	EXPECT_TRUE (testing_::cursorShape (arrow, shape));
	// An object without a handle may be applied: afterwards the arrow is shown and not an empty
	// cursor.
	PlatformCursor empty (nullptr, false);
	empty.apply ();
	EXPECT_EQ (GetCursor (), arrow);
}

//------------------------------------------------------------------------------
// Cursor files
//------------------------------------------------------------------------------
struct Entry
{
	// Width and height go into the directory only; the image that is written is 32 x 32 whatever
	// they say.
	uint8_t width;
	uint8_t height;
	uint16_t hotX;
	uint16_t hotY;
	uint8_t mark;          // fills the masks so the image can be told apart
	int64_t offset = -1;   // -1: where the image is written
	bool withImage = true;
};

// Low byte first, as the file format stores numbers, whatever the byte order of the machine: 304
// (0x0130) is written as 30 01.
void put16 (std::string& out, uint16_t v)
{
	out += static_cast<char> (v & 0xFF);
	out += static_cast<char> (v >> 8);
}

void put32 (std::string& out, uint32_t v)
{
	for (int i = 0; i < 4; i++)
		out += static_cast<char> ((v >> (8 * i)) & 0xFF);
}

// Colour mask row i (bottom-up, as stored) is mark + i in every byte; the
// transparency mask row i is 0x80 | i.
std::string image (uint8_t mark)
{
	// Room for a 40-byte bitmap header and two palette entries of four bytes. It stays zero, so a
	// reader has to take the size from the directory. Each mask follows with 32 rows of 32 one-bit
	// pixels, 4 bytes a row and 128 in all, which makes an image 48 + 256 = 304 bytes.
	std::string out (48, '\0');
	for (int row = 0; row < 32; row++)
		out.append (4, static_cast<char> (mark + row));
	for (int row = 0; row < 32; row++)
		out.append (4, static_cast<char> (0x80 | row));
	return out;
}

// The header values are passed apart from the entries, so a file can claim more or fewer images
// than it has, or another type. The header comes first, then the directory, then the images in the
// order of their entries.
std::string cursorFile (const std::vector<Entry>& entries, uint16_t count, uint16_t reserved = 0, uint16_t type = 2)
{
	std::string out;
	put16 (out, reserved);
	put16 (out, type);
	put16 (out, count);
	// Images begin after the 6-byte header and 16 bytes per entry: with two entries the first
	// image is at 38 and the second at 38 + 304 = 342.
	uint32_t next = static_cast<uint32_t> (6 + 16 * entries.size ());
	std::string images;
	for (const Entry& e : entries)
	{
		out += static_cast<char> (e.width);
		out += static_cast<char> (e.height);
		out += '\2';
		out += '\0';
		put16 (out, e.hotX);
		put16 (out, e.hotY);
		put32 (out, 48 + 256);
		put32 (out, e.offset >= 0 ? static_cast<uint32_t> (e.offset) : next);
		// An entry without an image does not move the position on, so the next image still lies
		// where its own entry points. If no image follows, the entry points exactly at the end of
		// the file.
		if (e.withImage)
		{
			images += image (e.mark);
			next += 48 + 256;
		}
	}
	return out + images;
}

class CursorFiles: public ::testing::Test
{
protected:
	void SetUp () override
	{
		char pattern[] = "/tmp/trackloft-cursor-XXXXXX";
		ASSERT_NE (mkdtemp (pattern), nullptr);
		root = pattern;
	}
	void TearDown () override { std::filesystem::remove_all (root); }

	// Writes the bytes to a file of the name and reads it as a cursor.
	UCursor* load (const std::string& bytes, const std::string& name = "a.cur")
	{
		std::string host = root + "/" + name;
		std::ofstream (host, std::ios::binary) << bytes;
		std::u16string text = u"Z:";
		for (char c : host)
			text += c == '/' ? u'\\' : static_cast<char16_t> (c);
		TRefHolder<FNPath> path (new FNPath (text.c_str (), FPath::kFile), false);
		FStream* stream = nativeFileSystem->openStream (path, kOpenRead, nullptr);
		if (!stream)
			return nullptr;
		// Opening leaves the description to the caller, who knows the path.
		stream->setFileType (path->getFileType ());
		// The reader refuses a stream whose file type is not that of a cursor file, so the type
		// has to be set before this call. The stream remains the caller's and is closed whether or
		// not a cursor came out.
		UCursor* cursor = UCursor::loadCursorFile (stream);
		nativeFileSystem->closeStream (stream);
		return cursor;
	}

	// The shape of a loaded cursor, which is released.
	static CursorShape shapeOf (UCursor* cursor)
	{
		// The shape is copied out before the release, since a cursor loaded from a file may lose
		// its handle with its last reference.
		CursorShape shape;
		EXPECT_TRUE (testing_::cursorShape (handleOf (cursor), shape));
		cursor->release ();
		return shape;
	}

	std::string root;
};

TEST_F (CursorFiles, ThirtyTwoSquareImageGivesATopDownCursor)
{
	UCursor* cursor = load (cursorFile ({{32, 32, 5, 7, 0x10}}, 1));
	ASSERT_NE (cursor, nullptr);
	CursorShape shape = shapeOf (cursor);
	EXPECT_FALSE (shape.standard);
	EXPECT_EQ (shape.width, 32);
	EXPECT_EQ (shape.height, 32);
	EXPECT_EQ (shape.hotspot.x, 5);
	EXPECT_EQ (shape.hotspot.y, 7);
	ASSERT_EQ (shape.andPlane.size (), 128u);
	ASSERT_EQ (shape.xorPlane.size (), 128u);
	// The transparency mask (second in the file) is the AND plane; rows come
	// top row first.
	for (int row = 0; row < 32; row++)
		for (int b = 0; b < 4; b++)
		{
			// The file stores rows bottom-up, so row 0 here is row 31 there: 0x80 | 31 = 0x9F in
			// the AND plane and 0x10 + 31 = 0x2F in the XOR plane.
			EXPECT_EQ (shape.andPlane[row * 4 + b], 0x80 | (31 - row)) << row;
			EXPECT_EQ (shape.xorPlane[row * 4 + b], 0x10 + (31 - row)) << row;
		}
}

TEST_F (CursorFiles, OtherSizesGiveNull)
{
	// Both sides have to be 32. The image data is complete in all three files, so the sizes in the
	// directory alone decide.
	EXPECT_EQ (load (cursorFile ({{16, 16, 0, 0, 0x10}}, 1)), nullptr);
	EXPECT_EQ (load (cursorFile ({{32, 48, 0, 0, 0x10}}, 1)), nullptr);
	EXPECT_EQ (load (cursorFile ({{48, 32, 0, 0, 0x10}}, 1)), nullptr);
}

TEST_F (CursorFiles, TheThirtyTwoSquareEntryIsChosen)
{
	UCursor* cursor = load (cursorFile ({{48, 48, 1, 1, 0x10}, {32, 32, 9, 3, 0x40}}, 2));
	ASSERT_NE (cursor, nullptr);
	CursorShape shape = shapeOf (cursor);
	EXPECT_EQ (shape.hotspot.x, 9);
	EXPECT_EQ (shape.hotspot.y, 3);
	// The top row of the second image is 0x40 + 31 = 0x5F, where the first image would give 0x2F.
	// The pixels and the hotspot thus come from the same entry.
	EXPECT_EQ (shape.xorPlane[0], 0x40 + 31);
}

TEST_F (CursorFiles, HeaderAndFileTypeAreChecked)
{
	EXPECT_EQ (load (cursorFile ({{32, 32, 0, 0, 0}}, 1, 1)), nullptr);     // reserved not 0
	EXPECT_EQ (load (cursorFile ({{32, 32, 0, 0, 0}}, 1, 0, 1)), nullptr);  // an icon
	EXPECT_EQ (load (cursorFile ({{32, 32, 0, 0, 0}}, 0)), nullptr);        // no images
	// The bytes are those of a good file; the extension alone makes the difference.
	EXPECT_EQ (load (cursorFile ({{32, 32, 0, 0, 0}}, 1), "a.txt"), nullptr);
	EXPECT_EQ (UCursor::loadCursorFile (nullptr), nullptr);
}

TEST_F (CursorFiles, TruncatedAndLyingFilesGiveNull)
{
	std::string good = cursorFile ({{32, 32, 0, 0, 0x10}}, 1);
	struct Case
	{
		const char* what;
		std::string bytes;
	};
	// The uncut file has 6 + 16 + 304 = 326 bytes. The offset 0xFFFFFFF0 plus the image size 304
	// would wrap in 32 bits to 288, which lies inside the file, so a range check must not add in
	// 32 bits. In the last case the offset is 22, exactly the end of the file.
	const Case cases[] = {
		{"header cut", good.substr (0, 3)},
		{"directory cut", good.substr (0, 6 + 10)},
		{"image cut by one byte", good.substr (0, good.size () - 1)},
		{"image mask missing", good.substr (0, 6 + 16 + 48 + 128)},
		{"more entries than written", cursorFile ({{16, 16, 0, 0, 0x10}}, 2)},
		{"offset past the end", cursorFile ({{32, 32, 0, 0, 0x10, 100000}}, 1)},
		{"offset at the 32-bit end", cursorFile ({{32, 32, 0, 0, 0x10, 0xFFFFFFF0}}, 1)},
		{"entry without an image", cursorFile ({{32, 32, 0, 0, 0x10, -1, false}}, 1)},
	};
	for (const Case& c : cases)
	{
		UCursor* cursor = load (c.bytes);
		EXPECT_EQ (cursor, nullptr) << c.what;
		if (cursor)
			cursor->release ();
	}
}

TEST_F (CursorFiles, UnreadableImageIsPassedOverForTheNextEntry)
{
	// The first entry points past the end; the second is sound.
	std::string bytes = cursorFile ({{32, 32, 1, 1, 0x10, 0x7FFFFFFF, false}, {32, 32, 4, 4, 0x20}}, 2);
	UCursor* cursor = load (bytes);
	ASSERT_NE (cursor, nullptr);
	EXPECT_EQ (shapeOf (cursor).hotspot.x, 4);
	// A count that claims more entries than exist still finds an earlier one.
	cursor = load (cursorFile ({{32, 32, 6, 6, 0x20}}, 40));
	ASSERT_NE (cursor, nullptr);
	EXPECT_EQ (shapeOf (cursor).hotspot.x, 6);
}

//------------------------------------------------------------------------------
// The desktop's cursor rules
//------------------------------------------------------------------------------
class DesktopCursors: public ::testing::Test
{
protected:
	void SetUp () override
	{
		ASSERT_EQ (gDesktop, nullptr);
		desktop = new UDesktop;
		// Clears the system's cursor, so that what is shown later was set during the test.
		SetCursor (nullptr);
	}
	void TearDown () override { desktop->release (); }

	static HCURSOR shown () { return GetCursor (); }
	static HCURSOR named (const char* name) { return handleOf (UCursor::getCursor (name)); }

	UDesktop* desktop = nullptr;
	URect ownerA, ownerB;
};

TEST_F (DesktopCursors, TheWaitCursorWins)
{
	UCursor* cross = UCursor::getCursor ("cross");
	desktop->setWaitCursor (true);
	EXPECT_TRUE (desktop->isWaitCursorShown ());
	EXPECT_EQ (shown (), named ("wait"));

	// While the wait cursor is up, a new cursor and its owner are stored but not shown.
	EXPECT_TRUE (desktop->setCursor (cross, &ownerA));
	EXPECT_EQ (desktop->getCursor (), cross);
	EXPECT_EQ (desktop->getCursorOwner (), &ownerA);
	EXPECT_EQ (shown (), named ("wait"));

	// Asking again changes nothing; hiding shows the stored cursor.
	desktop->setWaitCursor (true);
	desktop->setWaitCursor (false);
	EXPECT_FALSE (desktop->isWaitCursorShown ());
	EXPECT_EQ (shown (), named ("cross"));

	// Without a current cursor hiding shows the arrow.
	desktop->setCursor (nullptr, &ownerA);
	// Clearing the cursor clears the owner too, even though one was passed along.
	EXPECT_EQ (desktop->getCursorOwner (), nullptr);
	desktop->setWaitCursor (true, UCursor::getCursor ("no"));
	EXPECT_EQ (shown (), named ("no"));
	desktop->setWaitCursor (false);
	EXPECT_EQ (shown (), named ("arrow"));
}

TEST_F (DesktopCursors, RefreshPrefersTheCurrentCursor)
{
	desktop->setWaitCursor (true);
	desktop->setCursor (UCursor::getCursor ("beam"), &ownerA);
	// Blanking the system's cursor makes the effect of the refresh visible. It shows the current
	// cursor first, without one the wait cursor, and otherwise the arrow. Unlike setCursor, it
	// shows the current cursor even while the wait state is on.
	SetCursor (nullptr);
	desktop->refreshCursor ();
	EXPECT_EQ (shown (), named ("beam"));
	desktop->setCursor (nullptr, nullptr);
	desktop->refreshCursor ();
	EXPECT_EQ (shown (), named ("wait"));
	desktop->setWaitCursor (false);
	SetCursor (nullptr);
	desktop->refreshCursor ();
	EXPECT_EQ (shown (), named ("arrow"));
}

TEST_F (DesktopCursors, SetCursorRefusesTheAllOnesPointerAndResetsToTheArrow)
{
	// The value is refused before it is used as a pointer, and the desktop keeps no cursor from
	// the call.
	EXPECT_FALSE (desktop->setCursor (reinterpret_cast<UCursor*> (UINTPTR_MAX), &ownerA));
	EXPECT_EQ (desktop->getCursor (), nullptr);

	// A null cursor without an old one shows nothing new.
	SetCursor (named ("help"));
	EXPECT_TRUE (desktop->setCursor (nullptr, nullptr));
	EXPECT_EQ (shown (), named ("help"));

	// This time there is an old cursor to drop, and that is what makes the null call below switch
	// to the arrow.
	desktop->setCursor (UCursor::getCursor ("cross"), &ownerA);
	EXPECT_EQ (shown (), named ("cross"));
	desktop->setCursor (nullptr, nullptr);
	EXPECT_EQ (shown (), named ("arrow"));
}

TEST_F (DesktopCursors, TheStackRestoresCursorAndOwner)
{
	UCursor* cross = UCursor::getCursor ("cross");
	UCursor* beam = UCursor::getCursor ("beam");
	EXPECT_FALSE (desktop->popCursor ());

	desktop->setCursor (cross, &ownerA);
	// pushCursor saves the current cursor and owner and then sets the new pair. After the second
	// push the stack holds cross with ownerA below beam with ownerB, and the pops give them back
	// in reverse order. A null cursor may be pushed like any other.
	EXPECT_TRUE (desktop->pushCursor (beam, &ownerB));
	EXPECT_EQ (desktop->getCursor (), beam);
	EXPECT_TRUE (desktop->pushCursor (nullptr, nullptr));
	EXPECT_EQ (desktop->getCursor (), nullptr);

	EXPECT_TRUE (desktop->popCursor ());
	EXPECT_EQ (desktop->getCursor (), beam);
	EXPECT_EQ (desktop->getCursorOwner (), &ownerB);
	EXPECT_TRUE (desktop->popCursor ());
	EXPECT_EQ (desktop->getCursor (), cross);
	EXPECT_EQ (desktop->getCursorOwner (), &ownerA);
	EXPECT_EQ (shown (), named ("cross"));

	// An empty stack answers false and changes nothing.
	EXPECT_FALSE (desktop->popCursor ());
	EXPECT_EQ (desktop->getCursor (), cross);
	EXPECT_EQ (desktop->getCursorOwner (), &ownerA);
	desktop->setCursor (nullptr, nullptr);

	// Entries still stacked when the desktop goes give their cursors back.
	auto* loaded = new UCursor (PlatformCursor::createSystemCursor (3));
	desktop->setCursor (loaded, &ownerA);
	desktop->pushCursor (nullptr, nullptr);
	loaded->release ();
}

TEST_F (DesktopCursors, StackEntryOfAnotherKindIsDroppedWithFalse)
{
	desktop->pushCursor (UCursor::getCursor ("cross"), &ownerA);
	// The stack is kept among the desktop's attributes under this key, and pushCursor puts it
	// there when it is needed.
	auto* stack = static_cast<CmStack*> (desktop->useAttributes ().getObjectOfClass ("cursorStack", "CmStack"));
	ASSERT_NE (stack, nullptr);
	stack->push (new URect);
	// The foreign object is taken off and answered with false. The true entry below it stays for
	// the next pop, which restores the state before the push: no cursor.
	EXPECT_FALSE (desktop->popCursor ());
	EXPECT_EQ (stack->getCount (), 1);
	EXPECT_TRUE (desktop->popCursor ());
	EXPECT_EQ (desktop->getCursor (), nullptr);

	// Something else under the key is replaced by a new stack.
	desktop->useAttributes ().setObject ("cursorStack", new URect, FSortedAttributeTable::kAdopt);
	EXPECT_TRUE (desktop->pushCursor (nullptr, nullptr));
	EXPECT_TRUE (desktop->popCursor ());
}

TEST_F (DesktopCursors, ForgettingTheOwnerDropsItsCursor)
{
	UView owner, other;
	desktop->setCursor (UCursor::getCursor ("cross"), &owner);
	// A view that does not own the cursor can go without changing it.
	desktop->forgetView (&other);
	EXPECT_EQ (desktop->getCursor (), UCursor::getCursor ("cross"));

	desktop->setWaitCursor (true);
	// The stored cursor and its owner are dropped, but the wait cursor stays on screen. Without
	// the wait state, as further down, the arrow takes its place.
	desktop->forgetView (&owner);
	EXPECT_EQ (desktop->getCursor (), nullptr);
	EXPECT_EQ (desktop->getCursorOwner (), nullptr);
	EXPECT_EQ (shown (), named ("wait"));
	desktop->setWaitCursor (false);

	desktop->setCursor (UCursor::getCursor ("beam"), &owner);
	desktop->forgetView (&owner);
	EXPECT_EQ (shown (), named ("arrow"));
}

TEST_F (DesktopCursors, MousePointerVisibilityIsCounted)
{
	// The system counts the calls that show and hide the pointer, so the test compares with the
	// value found before. Each hiding has to be paired with a showing to get back to it.
	int before = testing_::cursorShowCount ();
	desktop->showMousePointer (false);
	EXPECT_FALSE (desktop->isMousePointerShown ());
	EXPECT_EQ (testing_::cursorShowCount (), before - 1);
	desktop->showMousePointer (true);
	EXPECT_TRUE (desktop->isMousePointerShown ());
	EXPECT_EQ (testing_::cursorShowCount (), before);
}

TEST_F (DesktopCursors, CursorViewShowsItsCursorOnEnter)
{
	UCursor* cross = UCursor::getCursor ("cross");
	auto* view = new UCursorView (URect (0, 0, 10, 10), cross, "v");
	EXPECT_TRUE (view->onMouseEnter (UPoint (1, 1)));
	EXPECT_EQ (desktop->getCursor (), cross);
	EXPECT_EQ (desktop->getCursorOwner (), view);
	EXPECT_EQ (shown (), named ("cross"));

	// The same cursor again does not touch the desktop.
	SetCursor (named ("help"));
	EXPECT_TRUE (view->onMouseEnter (UPoint (1, 1)));
	EXPECT_EQ (shown (), named ("help"));

	auto* copy = static_cast<UCursorView*> (view->clone ());
	EXPECT_EQ (copy->getCursor (), cross);
	copy->release ();

	auto* plain = new UCursorView (URect (0, 0, 10, 10), nullptr, "plain");
	EXPECT_FALSE (plain->onMouseEnter (UPoint (1, 1)));
	plain->release ();

	// The desktop keeps the view's address as the cursor's owner, so the view has to be forgotten
	// before it is released.
	desktop->forgetView (view);
	view->release ();
	EXPECT_EQ (desktop->getCursor (), nullptr);
}

} // namespace

TEST_F (DesktopCursors, ViewsSetTheirCursorByObjectOrNameAndReset)
{
	UView view;
	EXPECT_TRUE (view.setCursorByName ("beam"));
	EXPECT_EQ (desktop->getCursor (), UCursor::getCursor ("beam"));
	EXPECT_EQ (desktop->getCursorOwner (), &view);

	// Already current: the owner stays whoever set it.
	UView other;
	EXPECT_TRUE (other.setCursor (UCursor::getCursor ("beam")));
	EXPECT_EQ (desktop->getCursorOwner (), &view);

	// Resetting does not depend on ownership: the cursor still belonged to the first view, yet the
	// other one clears it.
	EXPECT_TRUE (other.resetCursor ());
	EXPECT_EQ (desktop->getCursor (), nullptr);
	EXPECT_EQ (desktop->getCursorOwner (), nullptr);
	EXPECT_EQ (shown (), named ("arrow"));
	// Both views are locals and end before TearDown releases the desktop, which must not be left
	// with their addresses.
	desktop->forgetView (&view);
	desktop->forgetView (&other);
}
