/*
 * Checks which Windows icon an icon key or a path leads to, and what becomes of the icon handle
 * afterwards. The fixture installs a recording engine as the graphics factory, so icons that the
 * icon factory converts land in the engine's lists, while the winposix testing layer logs the
 * requests made to the shell. A test asks for an icon and then compares the two records. Both
 * records pile up from call to call, so a loop must clear the ones it counts before each case.
 */
#include "gui/os/win/iconfactory.h"

#include "gui/draw/udrawdevice.h"
#include "recordingbitmapfactory.h"
#include "storage/fnpath.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include "winposix/testing.h"

namespace systemicons_test {

namespace wt = winposix::testing;

namespace {

class IconFactoryTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		engine = new RecordingBitmapEngine;
		setGraphicsFactory (engine);
		// The installed factory keeps the engine alive from here on; the plain pointer stays
		// usable until TearDown installs null.
		engine->release ();
		wt::clearShellIconRequests ();
	}
	void TearDown () override { setGraphicsFactory (nullptr); }

	// The key's bitmap, released at once; whether there was one.
	bool iconOf (const char8* key)
	{
		IPlatformBitmap* bitmap = IconFactory::instance ()->getIcon (key);
		if (bitmap)
			bitmap->release ();
		return bitmap != nullptr;
	}

	RecordingBitmapFactory& bitmaps () { return *engine->bitmaps; }

	RecordingBitmapEngine* engine = nullptr;
};

} // namespace

TEST_F (IconFactoryTest, MessageIconsAreTheSharedSystemIcons)
{
	struct Case
	{
		const char8* key;
		LPCWSTR id;
	} cases[] = {{"kIconQuestion", IDI_QUESTION}, {"kIconExclamation", IDI_EXCLAMATION}, {"kIconAsterisk", IDI_ASTERISK}};
	for (const Case& c : cases)
	{
		// Cleared for each key, so that a size of 1 below means one conversion for this key alone.
		bitmaps ().icons.clear ();
		EXPECT_TRUE (iconOf (c.key)) << c.key;
		ASSERT_EQ (bitmaps ().icons.size (), 1u) << c.key;
		// With a null module, LoadIconW returns the shared system icon, the same handle on each
		// call, so comparing handles is enough. Shared icons must not be destroyed by their user.
		EXPECT_EQ (bitmaps ().icons[0], LoadIconW (nullptr, c.id)) << c.key;
	}
	EXPECT_TRUE (wt::shellIconRequests ().empty ());
}

TEST_F (IconFactoryTest, KeysAreExactAndCaseSensitive)
{
	// Near misses: wrong case, a trailing space, a bare prefix, an empty key, and the words of
	// kIconFullTrash in another order.
	for (const char8* key : {"kiconquestion", "KIconQuestion", "kIconQuestion ", "kIcon", "", "kIconTrashFull"})
		EXPECT_FALSE (iconOf (key)) << "'" << key << "'";
	EXPECT_FALSE (iconOf (nullptr));
	EXPECT_TRUE (bitmaps ().icons.empty ());
	EXPECT_TRUE (wt::shellIconRequests ().empty ());
}

TEST_F (IconFactoryTest, ShellIconsAreAskedByTheirSourceAndDestroyedAfterConversion)
{
	struct Case
	{
		const char8* key;
		// The path as the log records it. Requests with SHGFI_PIDL pass an item list instead of a
		// name and are logged as "::" and a number.
		std::u16string path;
		DWORD attributes;
		// The two trash keys share "::10" and differ in SHGFI_OPENICON alone.
		// SHGFI_USEFILEATTRIBUTES makes the shell go by the given attributes, so C:\TEMP need not
		// exist.
		UINT flags;
	} cases[] = {
	    {"kIconGenericOpenFolder", u"C:\\TEMP", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_NORMAL,
	     SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES | SHGFI_OPENICON},
	    {"kIconGenericClosedFolder", u"C:\\TEMP", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_NORMAL,
	     SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES},
	    {"kIconDesktop", u"::0", 0, SHGFI_ICON | SHGFI_PIDL},
	    {"kIconMyComputer", u"::17", 0, SHGFI_ICON | SHGFI_PIDL},
	    {"kIconTrash", u"::10", 0, SHGFI_ICON | SHGFI_PIDL},
	    {"kIconFullTrash", u"::10", 0, SHGFI_ICON | SHGFI_PIDL | SHGFI_OPENICON},
	};
	for (const Case& c : cases)
	{
		wt::clearShellIconRequests ();
		bitmaps ().icons.clear ();
		bitmaps ().iconsAlive.clear ();
		EXPECT_TRUE (iconOf (c.key)) << c.key;
		auto requests = wt::shellIconRequests ();
		ASSERT_EQ (requests.size (), 1u) << c.key;
		EXPECT_EQ (requests[0].path, c.path) << c.key;
		EXPECT_EQ (requests[0].attributes, c.attributes) << c.key;
		EXPECT_EQ (requests[0].flags, c.flags) << c.key;
		ASSERT_EQ (bitmaps ().icons.size (), 1u) << c.key;
		EXPECT_EQ (bitmaps ().icons[0], requests[0].icon) << c.key;
		// Recorded during the conversion: the handle must still be valid then, and gone by the
		// check below. Destroying it earlier would fail here, not destroying it would fail there.
		EXPECT_TRUE (bitmaps ().iconsAlive[0]) << c.key;
		wt::CursorShape shape;
		EXPECT_FALSE (wt::cursorShape (requests[0].icon, shape)) << c.key << ": the shell's icon was destroyed";
	}
}

TEST_F (IconFactoryTest, ApplicationIconComesFromTheProgramFile)
{
	char16 module[1024] = {0};
	// The expected path is asked from Windows, since it depends on where the test program lies. A
	// result of 0 means failure.
	ASSERT_NE (GetModuleFileNameW (nullptr, module, 1024), 0u);
	EXPECT_TRUE (iconOf ("kIconApplication"));
	auto requests = wt::shellIconRequests ();
	ASSERT_EQ (requests.size (), 1u);
	EXPECT_EQ (requests[0].path, std::u16string (module));
	EXPECT_EQ (requests[0].flags & (SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES), 0u) << "large, from the file itself";
}

TEST_F (IconFactoryTest, PathIconsByKindWithDrivesCompleted)
{
	IIconFactory* icons = IconFactory::instance ();
	struct Case
	{
		const char16* path;
		FPath::PathType type;
		bool open;
		std::u16string asked;
		DWORD attributes;
		// Files and links are asked by attributes, so these need not exist. The drive goes without
		// SHGFI_USEFILEATTRIBUTES, hence its attributes of 0.
		UINT flags;
	} cases[] = {
	    {u"C:\\nowhere\\report.txt", FPath::kFile, false, u"C:\\nowhere\\report.txt", FILE_ATTRIBUTE_NORMAL,
	     SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES},
	    {u"C:\\nowhere\\missing.lnk", FPath::kShellLink, true, u"C:\\nowhere\\missing.lnk", FILE_ATTRIBUTE_NORMAL,
	     SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES | SHGFI_OPENICON},
	    // A drive is a folder, looked at on disk as its root.
	    {u"Z:", FPath::kVolume, false, u"Z:\\", 0, SHGFI_ICON | SHGFI_SMALLICON},
	};
	for (const Case& c : cases)
	{
		wt::clearShellIconRequests ();
		FNPath path (c.path, c.type);
		IPlatformBitmap* bitmap = icons->getIconForPath (&path, c.open);
		ASSERT_NE (bitmap, nullptr) << std::string (c.path, c.path + 2);
		bitmap->release ();
		auto requests = wt::shellIconRequests ();
		ASSERT_EQ (requests.size (), 1u);
		EXPECT_EQ (requests[0].path, c.asked);
		EXPECT_EQ (requests[0].attributes, c.attributes);
		EXPECT_EQ (requests[0].flags, c.flags);
	}

	// A folder is looked at on disk: a missing one gives nothing.
	FNPath missing (u"C:\\no such folder here", FPath::kFolder);
	EXPECT_EQ (icons->getIconForPath (&missing, false), nullptr);
	EXPECT_EQ (icons->getIconForPath (nullptr, false), nullptr);
}

TEST_F (IconFactoryTest, NothingWithoutAConversion)
{
	// Makes the recording factory return no bitmap, so a key that is known still yields null.
	bitmaps ().answers = false;
	EXPECT_FALSE (iconOf ("kIconQuestion"));
	EXPECT_FALSE (iconOf ("kIconTrash"));
	auto requests = wt::shellIconRequests ();
	// Two keys were asked, but the question icon comes from the system icons, so the trash icon
	// accounts for the single request.
	ASSERT_EQ (requests.size (), 1u);
	wt::CursorShape shape;
	EXPECT_FALSE (wt::cursorShape (requests[0].icon, shape)) << "destroyed even when the conversion failed";
}

} // namespace systemicons_test
