/*
 * Drives the registry calls against a store file that lies in a temporary folder of its own for
 * each test. SetUp makes the folder and names it as the special-folder root before the first
 * registry call, so the keys a test makes land below it. The helpers create, open and set go
 * through the same public calls that are tested, and the handles that create and open obtain are
 * kept until TearDown closes them. Some tests fork children that work on the same store, which
 * shows that changes travel between processes through the file and not through memory. Others
 * write the file by hand or read its text to pin down the format.
 */
#include <windows.h>
#include <winreg.h>
#include <shlobj.h>
#include <winposix/testing.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Registry data is counted in bytes, so text is laid out as little-endian UTF-16, with two zero
// bytes after it unless terminator is false. u"abc" gives 61 00 62 00 63 00 00 00, eight bytes, or
// six without the terminator.
std::vector<BYTE> bytesOf (std::u16string_view text, bool terminator = true)
{
	std::vector<BYTE> bytes;
	// Goes by code unit, not by character: a surrogate pair gives four bytes, and zeros inside the
	// view are kept because its length decides the end.
	for (char16_t c : text)
	{
		bytes.push_back (static_cast<BYTE> (c & 0xFF));
		bytes.push_back (static_cast<BYTE> (c >> 8));
	}
	if (terminator)
		bytes.insert (bytes.end (), {0, 0});
	return bytes;
}

// Binary mode keeps the bytes as they are, so two results can be compared to show that a file was
// not touched. A file that cannot be opened gives an empty string.
std::string readFile (const std::string& path)
{
	std::ifstream in (path, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf ();
	return text.str ();
}

// Runs body in a forked process, another "program" of the same user, and
// answers its exit code (what body answers).
int inOtherProcess (const std::function<int ()>& body)
{
	// The child starts with a copy of this process's memory, including the root folder and the
	// handles already open. It must leave through _exit: a normal return would carry on with the
	// test and run TearDown, which removes the folder the parent still uses.
	pid_t child = fork ();
	if (child == 0)
		_exit (body ());
	int status = 0;
	waitpid (child, &status, 0);
	// A child ended by a signal has no exit code and answers 100, a number that the bodies in
	// these tests do not return themselves.
	return WIFEXITED (status) ? WEXITSTATUS (status) : 100;
}

// Each test has its own private root: the registry store lies inside it.
struct Registry : ::testing::Test
{
	std::string root;
	// Handles to close in TearDown. A test that opens a key by a direct call has to close it or
	// add it here itself.
	std::vector<HKEY> keys;

	void SetUp () override
	{
		// mkdtemp writes the final name over the X characters, so the pattern has to be a writable
		// array and not a pointer to a literal.
		char pattern[] = "/tmp/winposix-registry-XXXXXX";
		ASSERT_NE (mkdtemp (pattern), nullptr);
		root = pattern;
		// Has to come before the first registry call of the test, which would otherwise work on
		// the store of the real user.
		winposix::testing::setSpecialFolderRoot (root.c_str ());
	}
	void TearDown () override
	{
		// The results are not checked, since some tests delete the key behind a handle that is
		// still listed here. The handles are closed while the root still points at this test's
		// store.
		for (HKEY key : keys)
			RegCloseKey (key);
		// The root is taken back before the folder goes, so that nothing is looked up below a
		// removed folder.
		winposix::testing::setSpecialFolderRoot (nullptr);
		std::filesystem::remove_all (root);
	}

	// For keys that must come into being: a failure is recorded, the test goes on, and the answer
	// is null. The handle belongs to the fixture, so callers may ignore it and must not close it.
	HKEY create (HKEY parent, const char16_t* path, REGSAM access = KEY_ALL_ACCESS, DWORD* disposition = nullptr)
	{
		HKEY key = nullptr;
		EXPECT_EQ (RegCreateKeyExW (parent, path, 0, nullptr, 0, access, nullptr, &key, disposition), ERROR_SUCCESS)
		    << "creating a key";
		if (key)
			keys.push_back (key);
		return key;
	}
	// Unlike create, this hands the result code back, because many callers expect the opening to
	// fail.
	LONG open (HKEY parent, const char16_t* path, REGSAM access, HKEY& key)
	{
		// Cleared first, so that a handle left from an earlier call is not added to keys a second
		// time when this opening fails.
		key = nullptr;
		LONG result = RegOpenKeyExW (parent, path, 0, access, &key);
		if (key)
			keys.push_back (key);
		return result;
	}
	// The size passed on is the byte count of data, including whatever terminator the caller put
	// in. A null name sets the key's unnamed value.
	void set (HKEY key, const char16_t* name, DWORD type, const std::vector<BYTE>& data)
	{
		EXPECT_EQ (RegSetValueExW (key, name, 0, type, data.data (), static_cast<DWORD> (data.size ())), ERROR_SUCCESS);
	}
	// Asks for index 0, 1, 2 and so on until a call fails. A failure other than the end of the
	// list is recorded as a test failure, and the names found so far are still returned.
	std::vector<std::u16string> valueNames (HKEY key)
	{
		std::vector<std::u16string> names;
		char16_t name[256];
		for (DWORD i = 0;; i++)
		{
			// Counts characters, not bytes. The call takes it as the room in name and leaves the
			// length without the terminator in it, so it must be set anew for each index.
			DWORD size = 256;
			LONG result = RegEnumValueW (key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
			if (result != ERROR_SUCCESS)
			{
				EXPECT_EQ (result, ERROR_NO_MORE_ITEMS);
				return names;
			}
			names.emplace_back (name, size);
		}
	}
	std::vector<std::u16string> subKeyNames (HKEY key)
	{
		std::vector<std::u16string> names;
		char16_t name[256];
		for (DWORD i = 0;; i++)
		{
			// In and out as for value names: room on the way in, length on the way out, hence set
			// again for each key.
			DWORD size = 256;
			LONG result = RegEnumKeyExW (key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
			if (result != ERROR_SUCCESS)
			{
				EXPECT_EQ (result, ERROR_NO_MORE_ITEMS);
				return names;
			}
			names.emplace_back (name, size);
		}
	}
};

// One value as it is written and as it must come back. The type is a plain number, so that types
// without a name of their own can be stored too.
struct StoredValue
{
	const char16_t* name;
	DWORD type;
	std::vector<BYTE> data;
};

// The order matters twice: checkValues compares by index, and the round-trip test changes entry 4,
// "Count", by its position. Put new entries at the end, with names under 256 characters and at
// most 512 bytes of data, the room checkValues has.
std::vector<StoredValue> everyKindOfValue ()
{
	// The length is given because the literal holds zeros and would otherwise end after "one": 3 +
	// 1 + 9 + 1 makes 14 characters.
	std::vector<BYTE> multi = bytesOf (std::u16string (u"one\0two words\0", 14));
	// 14 characters are 28 bytes, bytesOf adds two and this adds two more, so the value is 32
	// bytes long.
	multi.insert (multi.end (), {0, 0});
	return {
	    {u"", REG_SZ, bytesOf (u"the default value")},
	    {u"Text", REG_SZ, bytesOf (u"quotes \" and \\ back\\slashes, \u00fcml\u00e4uts, \U0001D11E, tab\tnewline\n")},
	    {u"Empty text", REG_SZ, bytesOf (u"")},
	    {u"Expand", REG_EXPAND_SZ, bytesOf (u"%HOME%\\bin")},
	    {u"Count", REG_DWORD, {0xEF, 0xBE, 0xAD, 0xDE}},
	    {u"Big", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 0x80}},
	    {u"Key bytes", REG_BINARY, {0x00, 0xA1, 0xFF, 0x00, 0x7F}},
	    {u"No bytes", REG_BINARY, {}},
	    {u"Names", REG_MULTI_SZ, multi},
	    // String types whose bytes are no clean text still come back byte for byte.
	    {u"Unterminated", REG_SZ, bytesOf (u"abc", false)},
	    {u"Odd size", REG_SZ, {'a', 0, 'b'}},
	    {u"Inner zero", REG_SZ, bytesOf (std::u16string (u"a\0b", 3))},
	    {u"Short dword", REG_DWORD, {1, 2}},
	    {u"Own type", 0x1234, {9, 8, 7}},
	    {u"name \"quoted\"\nover lines", REG_DWORD, {1, 0, 0, 0}},
	    {u"lone \xD800 surrogate", REG_SZ, bytesOf (u"x")},
	};
}

// Answers 0 when key holds exactly these values, in this order.
int checkValues (HKEY key, const std::vector<StoredValue>& expected)
{
	// Differences are told by number because this also runs in a forked child, whose test failures
	// would not reach the parent. 10 + i means value i could not be read, 40 + i that it differs,
	// 90 that the list goes on too long. Sixteen values give 10 to 25 and 40 to 55, so the ranges
	// stay apart, and the sums fit in an exit code, which holds no more than 255.
	for (size_t i = 0; i < expected.size (); i++)
	{
		char16_t name[256];
		// nameSize counts characters while size below counts bytes. Both are overwritten by the
		// call, so they are declared inside the loop.
		DWORD nameSize = 256, type = 0;
		BYTE data[512];
		DWORD size = sizeof (data);
		if (RegEnumValueW (key, static_cast<DWORD> (i), name, &nameSize, nullptr, &type, data, &size) != ERROR_SUCCESS)
			return 10 + static_cast<int> (i);
		if (std::u16string (name, nameSize) != expected[i].name || type != expected[i].type ||
		    std::vector<BYTE> (data, data + size) != expected[i].data)
			return 40 + static_cast<int> (i);
	}
	// One index past the expected values has to be the end, or a surplus value would go unnoticed.
	char16_t name[256];
	DWORD nameSize = 256;
	if (RegEnumValueW (key, static_cast<DWORD> (expected.size ()), name, &nameSize, nullptr, nullptr, nullptr,
	                   nullptr) != ERROR_NO_MORE_ITEMS)
		return 90;
	return 0;
}

TEST_F (Registry, ValuesOfEveryTypeRoundTripThroughTheStoreFile)
{
	// Made before the fork, because the child only opens the key and does not create it.
	HKEY key = create (HKEY_CURRENT_USER, u"Software\\Zelmorith\\Round trip");
	std::vector<StoredValue> values = everyKindOfValue ();

	// Another program of the user writes the values; this one reads them back
	// from the file that program left, through the handle it held all along.
	int status = inOtherProcess ([&] {
		// The child opens a handle of its own with just the right to set values. It exits with 1
		// when opening fails and with 2 when a value is refused.
		HKEY other = nullptr;
		if (RegOpenKeyExW (HKEY_CURRENT_USER, u"Software\\Zelmorith\\Round trip", 0, KEY_SET_VALUE, &other))
			return 1;
		for (const StoredValue& value : values)
			if (RegSetValueExW (other, value.name, 0, value.type, value.data.data (),
			                    static_cast<DWORD> (value.data.size ())))
				return 2;
		return 0;
	});
	// Without the child's values the comparison below would mean nothing, so the test stops here.
	ASSERT_EQ (status, 0);
	EXPECT_EQ (checkValues (key, values), 0);

	// And the other way round: a change made here reaches a new process.
	set (key, u"Count", REG_DWORD, {42, 0, 0, 0});
	// Entry 4 is "Count". Replacing a value does not move it, so the expected list changes only in
	// its data, and the child forked next gets the changed copy.
	values[4].data = {42, 0, 0, 0};
	EXPECT_EQ (inOtherProcess ([&] {
		           HKEY other = nullptr;
		           if (RegOpenKeyExW (HKEY_CURRENT_USER, u"Software\\Zelmorith\\Round trip", 0, KEY_READ, &other))
			           return 1;
		           return checkValues (other, values);
	           }),
	           0);
}

// Three writers add 20 values each under names that do not collide. If one wrote back a state read
// before another's change, that change would vanish and the count would fall below 60.
TEST_F (Registry, WritersInSeveralProcessesLoseNoChange)
{
	// The key exists before the first fork, so the children compete only in setting values.
	create (HKEY_CURRENT_USER, u"Software\\Shared");
	constexpr int kWriters = 3, kValues = 20;
	std::vector<pid_t> children;
	for (int writer = 0; writer < kWriters; writer++)
	{
		pid_t child = fork ();
		if (child == 0)
		{
			HKEY key = nullptr;
			if (RegOpenKeyExW (HKEY_CURRENT_USER, u"Software\\Shared", 0, KEY_SET_VALUE, &key))
				_exit (1);
			for (int i = 0; i < kValues; i++)
			{
				// Names run from "w0-A" to "w2-T". One digit and one letter are enough for up to
				// 10 writers and 26 values; beyond that the characters leave those ranges.
				std::u16string name = u"w" + std::u16string (1, static_cast<char16_t> (u'0' + writer)) + u"-" +
				                      std::u16string (1, static_cast<char16_t> (u'A' + i));
				DWORD number = static_cast<DWORD> (writer * 100 + i);
				if (RegSetValueExW (key, name.c_str (), 0, REG_DWORD, reinterpret_cast<BYTE*> (&number), 4))
					_exit (2);
			}
			// Ends the child here; otherwise it would go on with the loop, fork writers of its own
			// and finish the parent's test.
			_exit (0);
		}
		children.push_back (child);
	}
	// Each writer has to be finished before the values are counted, and a failed call in a child
	// shows only in its exit code.
	for (pid_t child : children)
	{
		int status = 0;
		waitpid (child, &status, 0);
		EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
	}
	HKEY key = nullptr;
	ASSERT_EQ (open (HKEY_CURRENT_USER, u"Software\\Shared", KEY_READ, key), ERROR_SUCCESS);
	DWORD values = 0;
	ASSERT_EQ (RegQueryInfoKeyW (key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
	                             nullptr, nullptr),
	           ERROR_SUCCESS);
	// Only the number of values is compared. 3 * 20 is 60, and since the names differ, a smaller
	// count means a lost change.
	EXPECT_EQ (values, static_cast<DWORD> (kWriters * kValues));
}

TEST_F (Registry, ValuesEnumerateInCreationOrderAndSubKeysByName)
{
	HKEY key = create (HKEY_LOCAL_MACHINE, u"Software\\Zelmorith\\Keys");
	for (const char16_t* name : {u"zeta", u"Alpha", u"mid"})
		set (key, name, REG_BINARY, {1});
	EXPECT_EQ (valueNames (key), (std::vector<std::u16string> {u"zeta", u"Alpha", u"mid"}));
	// A replaced value keeps its place; a deleted one closes the gap.
	set (key, u"ZETA", REG_BINARY, {2, 2});
	// "ZETA" meets the existing "zeta": the data is replaced, while place and spelling stay.
	EXPECT_EQ (valueNames (key), (std::vector<std::u16string> {u"zeta", u"Alpha", u"mid"}));
	EXPECT_EQ (RegDeleteValueW (key, u"alpha"), ERROR_SUCCESS);
	set (key, u"new", REG_BINARY, {3});
	// "alpha" removed "Alpha", and "new" went to the end, not into the gap.
	EXPECT_EQ (valueNames (key), (std::vector<std::u16string> {u"zeta", u"mid", u"new"}));

	for (const char16_t* name : {u"gamma", u"beta", u"ALPHA2", u"Alpha"})
		create (key, name);
	// Sorted without regard to case, whatever the order of creation. "Alpha" comes before "ALPHA2"
	// as the shorter of two equal beginnings; a plain comparison of codes would put "ALPHA2"
	// first, since 'L' is below 'l'.
	EXPECT_EQ (subKeyNames (key), (std::vector<std::u16string> {u"Alpha", u"ALPHA2", u"beta", u"gamma"}));
}

TEST_F (Registry, EnumerationAnswersMoreDataAndNoMoreItems)
{
	HKEY key = create (HKEY_CURRENT_USER, u"Software\\Lists");
	create (key, u"a rather long key name");
	set (key, u"a rather long value name", REG_DWORD, {1, 0, 0, 0});

	// Room for seven characters and the terminator, far too little for the names of 22 and 24
	// characters made above.
	char16_t name[8];
	DWORD size = 8;
	EXPECT_EQ (RegEnumKeyExW (key, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
	EXPECT_EQ (RegEnumKeyW (key, 0, name, 8), ERROR_MORE_DATA);
	// Set again because the earlier call may have changed it.
	size = 8;
	EXPECT_EQ (RegEnumValueW (key, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

	char16_t big[128];
	EXPECT_EQ (RegEnumKeyW (key, 0, big, 128), ERROR_SUCCESS);
	EXPECT_EQ (std::u16string (big), u"a rather long key name");
	// The key has one sub-key and one value, so index 1 is already past the end of both lists.
	EXPECT_EQ (RegEnumKeyW (key, 1, big, 128), ERROR_NO_MORE_ITEMS);
	size = 128;
	EXPECT_EQ (RegEnumValueW (key, 1, big, &size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
}

TEST_F (Registry, NamesIgnoreCaseAndKeepTheirFirstSpelling)
{
	DWORD disposition = 0;
	create (HKEY_CURRENT_USER, u"Software\\Zelmorith\\Trackloft", KEY_ALL_ACCESS, &disposition);
	EXPECT_EQ (disposition, static_cast<DWORD> (REG_CREATED_NEW_KEY));
	// Other case and a backslash at the end still lead to the same key, which the disposition
	// confirms.
	HKEY again = create (HKEY_CURRENT_USER, u"SOFTWARE\\zelmorith\\TRACKLOFT\\", KEY_ALL_ACCESS, &disposition);
	EXPECT_EQ (disposition, static_cast<DWORD> (REG_OPENED_EXISTING_KEY));

	HKEY software = nullptr;
	ASSERT_EQ (open (HKEY_CURRENT_USER, u"software", KEY_READ, software), ERROR_SUCCESS);
	std::vector<std::u16string> names = subKeyNames (software);
	// Searched for rather than compared as a whole list, since "Software" may hold other keys as
	// well. The spelling must be that of the first creation, not "zelmorith" from the second.
	EXPECT_NE (std::find (names.begin (), names.end (), u"Zelmorith"), names.end ());

	set (again, u"Path", REG_SZ, bytesOf (u"first"));
	set (again, u"PATH", REG_SZ, bytesOf (u"second"));
	EXPECT_EQ (valueNames (again), (std::vector<std::u16string> {u"Path"}));
	char16_t text[32];
	// In bytes here, 64 for 32 characters, whereas the enumeration calls count names in
	// characters.
	DWORD size = sizeof (text);
	ASSERT_EQ (RegQueryValueExW (again, u"path", nullptr, nullptr, reinterpret_cast<BYTE*> (text), &size),
	           ERROR_SUCCESS);
	// The terminator was stored as part of the data, so the text in the buffer ends where it
	// should.
	EXPECT_EQ (std::u16string (text), u"second");
}

TEST_F (Registry, QueriesAnswerSizesAndRefuseShortBuffers)
{
	HKEY key = create (HKEY_CURRENT_USER, u"Software\\Sizes");
	set (key, u"Text", REG_SZ, bytesOf (u"twelve chars"));  // 26 bytes
	set (key, u"Number", REG_DWORD, {7, 0, 0, 0});

	DWORD type = 0, size = 0;
	// With no data buffer the call succeeds and only tells type and size: 12 characters and the
	// terminator are 26 bytes.
	EXPECT_EQ (RegQueryValueExW (key, u"Text", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
	EXPECT_EQ (type, static_cast<DWORD> (REG_SZ));
	EXPECT_EQ (size, 26u);
	BYTE small[10];
	size = sizeof (small);
	EXPECT_EQ (RegQueryValueExW (key, u"Text", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
	// Even when refused, the call tells the size needed, so a caller can make room and ask again.
	EXPECT_EQ (size, 26u);
	EXPECT_EQ (RegQueryValueExW (key, u"Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
	// The key's unnamed value is absent until it is set.
	EXPECT_EQ (RegQueryValueExW (key, nullptr, nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);

	create (key, u"Sub key");
	DWORD subKeys = 0, longestKey = 0, values = 0, longestName = 0, largest = 0;
	FILETIME written {};
	ASSERT_EQ (RegQueryInfoKeyW (key, nullptr, nullptr, nullptr, &subKeys, &longestKey, nullptr, &values, &longestName,
	                             &largest, nullptr, &written),
	           ERROR_SUCCESS);
	EXPECT_EQ (subKeys, 1u);
	// Name lengths are in characters without the terminator: 7 for "Sub key" and 6 for "Number",
	// the longer of the two value names. The largest data below is in bytes and includes the
	// stored terminator.
	EXPECT_EQ (longestKey, 7u);
	EXPECT_EQ (values, 2u);
	EXPECT_EQ (longestName, 6u);
	EXPECT_EQ (largest, 26u);
	// A FILETIME counts steps of 100 nanoseconds from 1601, so its high half grows by one about
	// every seven minutes and is zero only for a time that was never filled in.
	EXPECT_NE (written.dwHighDateTime, 0u);
}

TEST_F (Registry, DeletingAKeyNeedsItToHaveNoSubKeys)
{
	// Creates "Doomed" on the way to "Child". Despite its name, the variable holds the handle of
	// the child.
	HKEY parent = create (HKEY_CURRENT_USER, u"Software\\Doomed\\Child");
	EXPECT_EQ (RegDeleteKeyW (HKEY_CURRENT_USER, u"Software\\Doomed"), ERROR_ACCESS_DENIED);
	EXPECT_EQ (RegDeleteKeyW (HKEY_CURRENT_USER, u"Software\\Doomed\\child"), ERROR_SUCCESS);
	// A handle on a deleted key answers so.
	EXPECT_EQ (RegSetValueExW (parent, u"x", 0, REG_BINARY, reinterpret_cast<const BYTE*> ("x"), 1), ERROR_KEY_DELETED);
	// The same call that was denied above succeeds now that the child is gone, and a repeat finds
	// nothing.
	EXPECT_EQ (RegDeleteKeyW (HKEY_CURRENT_USER, u"Software\\Doomed"), ERROR_SUCCESS);
	EXPECT_EQ (RegDeleteKeyW (HKEY_CURRENT_USER, u"Software\\Doomed"), ERROR_FILE_NOT_FOUND);
	HKEY gone = nullptr;
	EXPECT_EQ (open (HKEY_CURRENT_USER, u"Software\\Doomed", KEY_READ, gone), ERROR_FILE_NOT_FOUND);
	EXPECT_EQ (gone, nullptr);

	// A key deletes itself through its own handle with an empty name; roots stay.
	HKEY self = create (HKEY_CURRENT_USER, u"Software\\Self");
	EXPECT_EQ (RegDeleteKeyW (self, u""), ERROR_SUCCESS);
	EXPECT_EQ (RegDeleteKeyW (HKEY_CURRENT_USER, u""), ERROR_ACCESS_DENIED);
	EXPECT_EQ (RegDeleteKeyW (HKEY_CLASSES_ROOT, u""), ERROR_ACCESS_DENIED);
	// The key is new and holds no values, so there is nothing to delete.
	EXPECT_EQ (RegDeleteValueW (create (HKEY_CURRENT_USER, u"Software\\Values"), u"none"), ERROR_FILE_NOT_FOUND);
}

TEST_F (Registry, HandlesAllowOnlyTheirAccessRights)
{
	HKEY created = create (HKEY_CURRENT_USER, u"Software\\Rights");
	set (created, u"v", REG_DWORD, {1, 0, 0, 0});
	create (created, u"sub");
	BYTE data[4] = {2, 0, 0, 0};
	DWORD size = 4;
	char16_t name[32];
	DWORD nameSize = 32;

	// The right to query values covers reading them only; setting, deleting and listing sub-keys
	// each need a right this handle lacks.
	HKEY query = nullptr;
	ASSERT_EQ (open (HKEY_CURRENT_USER, u"Software\\Rights", KEY_QUERY_VALUE, query), ERROR_SUCCESS);
	EXPECT_EQ (RegQueryValueExW (query, u"v", nullptr, nullptr, data, &size), ERROR_SUCCESS);
	EXPECT_EQ (RegSetValueExW (query, u"v", 0, REG_DWORD, data, 4), ERROR_ACCESS_DENIED);
	EXPECT_EQ (RegDeleteValueW (query, u"v"), ERROR_ACCESS_DENIED);
	EXPECT_EQ (RegEnumKeyExW (query, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_ACCESS_DENIED);

	HKEY read = nullptr, made = nullptr;
	ASSERT_EQ (open (HKEY_CURRENT_USER, u"Software\\Rights", KEY_READ, read), ERROR_SUCCESS);
	// KEY_READ does not include the right to create sub-keys, so a missing key is refused.
	EXPECT_EQ (RegCreateKeyExW (read, u"new", 0, nullptr, 0, KEY_READ, nullptr, &made, nullptr), ERROR_ACCESS_DENIED);
	// Opening an existing key through it needs no creation right.
	EXPECT_EQ (RegCreateKeyExW (read, u"sub", 0, nullptr, 0, KEY_READ, nullptr, &made, nullptr), ERROR_SUCCESS);
	// Opened by a direct call and not through the fixture's helper, so it is added by hand for
	// TearDown to close.
	keys.push_back (made);

	HKEY write = nullptr;
	ASSERT_EQ (open (HKEY_CURRENT_USER, u"Software\\Rights", KEY_WRITE, write), ERROR_SUCCESS);
	EXPECT_EQ (RegSetValueExW (write, u"v", 0, REG_DWORD, data, 4), ERROR_SUCCESS);
	// Rights are not ranked: a handle that may write the value may still not read it.
	EXPECT_EQ (RegQueryValueExW (write, u"v", nullptr, nullptr, data, &size), ERROR_ACCESS_DENIED);
}

TEST_F (Registry, HivesAreSeparateAndClassesRootIsTheMachineClasses)
{
	set (create (HKEY_CURRENT_USER, u"Software\\Only here"), u"v", REG_DWORD, {1, 0, 0, 0});
	HKEY key = nullptr;
	// The same path under the other hive must not find the key just made for the user.
	EXPECT_EQ (open (HKEY_LOCAL_MACHINE, u"Software\\Only here", KEY_READ, key), ERROR_FILE_NOT_FOUND);

	// The classes key comes back when something is put under HKEY_CLASSES_ROOT.
	ASSERT_EQ (RegDeleteKeyW (HKEY_LOCAL_MACHINE, u"Software\\Classes"), ERROR_SUCCESS);
	// With the machine's classes key deleted, a look below HKEY_CLASSES_ROOT finds nothing and
	// reports a missing key, not a bad handle.
	EXPECT_EQ (open (HKEY_CLASSES_ROOT, u"CLSID", KEY_READ, key), ERROR_FILE_NOT_FOUND);
	// Also brings back "Software\\Classes" and the levels between, since creation makes the
	// missing parts of a path.
	HKEY server = create (HKEY_CLASSES_ROOT, u"CLSID\\{ADB880A6-D8FF-11CF-9377-00AA003B7A11}\\InprocServer32");
	set (server, nullptr, REG_EXPAND_SZ, bytesOf (u"%SystemRoot%\\hhctrl.ocx"));
	ASSERT_EQ (open (HKEY_LOCAL_MACHINE,
	                 u"Software\\Classes\\CLSID\\{ADB880A6-D8FF-11CF-9377-00AA003B7A11}\\InprocServer32", KEY_READ, key),
	           ERROR_SUCCESS);
	DWORD type = 0, size = 0;
	// Set with a null name and read with an empty one: both mean the key's unnamed value.
	EXPECT_EQ (RegQueryValueExW (key, u"", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
	EXPECT_EQ (type, static_cast<DWORD> (REG_EXPAND_SZ));
}

TEST_F (Registry, PathsAndHandlesAreChecked)
{
	HKEY key = nullptr;
	EXPECT_EQ (RegOpenKeyExW (HKEY_CURRENT_USER, u"\\Software", 0, KEY_READ, &key), ERROR_BAD_PATHNAME);
	EXPECT_EQ (RegCreateKeyExW (HKEY_CURRENT_USER, u"\\Software", 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr),
	           ERROR_BAD_PATHNAME);
	// A null or empty sub-key opens the key itself.
	ASSERT_EQ (RegOpenKeyExW (HKEY_CURRENT_USER, nullptr, 0, KEY_READ, &key), ERROR_SUCCESS);
	EXPECT_EQ (RegCloseKey (key), ERROR_SUCCESS);
	// The handle is dead after the first close. It was opened directly and is not in keys, so
	// TearDown does not close it once more.
	EXPECT_EQ (RegCloseKey (key), ERROR_INVALID_HANDLE);
	// The predefined roots can be closed at any time without an error.
	EXPECT_EQ (RegCloseKey (HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
	DWORD size = 0;
	EXPECT_EQ (RegQueryValueExW (key, u"v", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
	// Four bytes are announced but no data is given, which is refused rather than read.
	EXPECT_EQ (RegSetValueExW (HKEY_CURRENT_USER, u"v", 0, REG_BINARY, nullptr, 4), ERROR_NOACCESS);
}

TEST_F (Registry, StoreFileIsPrivateAndReadable)
{
	set (create (HKEY_CURRENT_USER, u"Software\\Zelmorith"), u"Greeting", REG_SZ, bytesOf (u"hello"));
	std::string file = winposix::testing::registryFile ();
	EXPECT_EQ (file, root + "/.config/winposix/registry");
	struct stat st;
	ASSERT_EQ (stat (file.c_str (), &st), 0);
	// The mask drops the file-type bits. The owner may read and write the store and nobody else
	// may; the folder below has 0700, where the owner also needs the execute bit to enter it.
	EXPECT_EQ (st.st_mode & 0777, 0600u);
	ASSERT_EQ (stat ((root + "/.config/winposix").c_str (), &st), 0);
	EXPECT_EQ (st.st_mode & 0777, 0700u);
	std::string text = readFile (file);
	// A reverse search limited to position 0 succeeds only if the text begins with this line.
	EXPECT_EQ (text.rfind ("winposix registry 1\n", 0), 0u);
	EXPECT_NE (text.find ("key "), std::string::npos);
	// Each part of the path is quoted on its own. The number between "key" and the path is left
	// out of the comparison.
	EXPECT_NE (text.find (" \"HKEY_CURRENT_USER\" \"Software\" \"Zelmorith\"\n"), std::string::npos);
	EXPECT_NE (text.find ("value \"Greeting\" sz \"hello\"\n"), std::string::npos);
	// No side file with this ending may remain beside the store once a change is done.
	EXPECT_FALSE (std::filesystem::exists (file + ".new"));
}

TEST_F (Registry, DamagedLinesAreSkippedAndForeignFilesLeftAlone)
{
	std::string folder = root + "/.config/winposix";
	std::filesystem::create_directories (folder);
	std::string file = folder + "/registry";
	{
		// Written before the first registry call of the test. The braces end the stream's life, so
		// the text is in the file before it is read.
		std::ofstream out (file);
		// Each bad line fails in its own way: a quote left open, a digit that is not hexadecimal,
		// 4294967296, which is one more than 32 bits hold, an unknown word, and an unknown root.
		out << "winposix registry 1\n"
		       "key 0 \"HKEY_CURRENT_USER\" \"Software\"\n"
		       "key 0 \"HKEY_CURRENT_USER\" \"Software\" \"Good\"\n"
		       "value \"kept\" dword 5\n"
		       "value \"broken quote sz \"x\n"
		       "value \"bad hex\" hex 3 \"0g\"\n"
		       "value \"too big\" dword 4294967296\n"
		       "nonsense line\n"
		       "key 0 \"HKEY_NOWHERE\" \"Lost\"\n"
		       "value \"lost\" dword 1\n";
	}
	HKEY key = nullptr;
	ASSERT_EQ (open (HKEY_CURRENT_USER, u"Software\\Good", KEY_READ, key), ERROR_SUCCESS);
	// "lost" stands after the rejected key line and must not fall to "Good", the last accepted
	// key. "kept" shows that good lines survive beside the bad ones.
	EXPECT_EQ (valueNames (key), (std::vector<std::u16string> {u"kept"}));

	// A file of another format is read as empty and never overwritten.
	{
		// Replaces the whole file. Only the number in the first line marks it as foreign; the key
		// line itself would be readable.
		std::ofstream out (file);
		out << "winposix registry 2\nkey 0 \"HKEY_CURRENT_USER\" \"Software\" \"Good\"\n";
	}
	std::string before = readFile (file);
	// The key was found a moment ago, so this also shows that the changed file is read again.
	EXPECT_EQ (open (HKEY_CURRENT_USER, u"Software\\Good", KEY_READ, key), ERROR_FILE_NOT_FOUND);
	HKEY made = nullptr;
	// The change is refused with an error, not dropped in silence, and the comparison of bytes
	// below shows that the file was left as it was.
	EXPECT_EQ (RegCreateKeyExW (HKEY_CURRENT_USER, u"Software\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made,
	                            nullptr),
	           ERROR_BADDB);
	EXPECT_EQ (readFile (file), before);
}

TEST_F (Registry, ShellFoldersHoldTheSpecialFolders)
{
	HKEY key = nullptr;
	// The test creates nothing here: the key has to be present in a fresh store.
	ASSERT_EQ (open (HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
	                 KEY_QUERY_VALUE, key),
	           ERROR_SUCCESS);
	// Pairs a value name in the registry with the folder number that the shell call takes for the
	// same folder.
	struct Case
	{
		const char16_t* value;
		int folder;
	};
	for (Case c : {Case {u"AppData", CSIDL_APPDATA}, Case {u"Local AppData", CSIDL_LOCAL_APPDATA},
	               Case {u"Personal", CSIDL_PERSONAL}, Case {u"My Music", CSIDL_MYMUSIC},
	               Case {u"Desktop", CSIDL_DESKTOPDIRECTORY}})
	{
		char16_t stored[MAX_PATH] = {}, folder[MAX_PATH] = {};
		DWORD size = sizeof (stored), type = 0;
		ASSERT_EQ (RegQueryValueExW (key, c.value, nullptr, &type, reinterpret_cast<BYTE*> (stored), &size),
		           ERROR_SUCCESS);
		EXPECT_EQ (type, static_cast<DWORD> (REG_SZ));
		// The flag asks for the path without requiring the folder to exist, which most of them
		// need not do below a new root.
		ASSERT_EQ (SHGetFolderPathW (nullptr, c.folder | CSIDL_FLAG_DONT_VERIFY, nullptr, SHGFP_TYPE_CURRENT, folder),
		           S_OK);
		// Both ways of asking must give the same path, since programs use either one.
		EXPECT_EQ (std::u16string (stored), std::u16string (folder));
	}
	// The application-data folder is there to put settings in.
	EXPECT_TRUE (std::filesystem::is_directory (root + "/.config"));

	// The machine-wide key is checked in the same way, with the program folder from the shell call
	// as the expected value.
	ASSERT_EQ (open (HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Windows\\CurrentVersion", KEY_QUERY_VALUE, key),
	           ERROR_SUCCESS);
	char16_t programs[MAX_PATH] = {};
	DWORD size = sizeof (programs);
	ASSERT_EQ (RegQueryValueExW (key, u"ProgramFilesDir", nullptr, nullptr, reinterpret_cast<BYTE*> (programs), &size),
	           ERROR_SUCCESS);
	char16_t expected[MAX_PATH] = {};
	ASSERT_EQ (SHGetFolderPathW (nullptr, CSIDL_PROGRAM_FILES | CSIDL_FLAG_DONT_VERIFY, nullptr, 0, expected), S_OK);
	EXPECT_EQ (std::u16string (programs), std::u16string (expected));
}

} // namespace
