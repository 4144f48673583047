/*
 * Tests the registry wrapper behind gRegistry, and the entries and backups built on it, against
 * the plain Windows registry calls. The fixture points the registry at a private folder before a
 * test and removes that folder afterwards. Tests prepare keys with the system calls and read them
 * through gRegistry, or write through gRegistry and look at the result with rawValue and
 * valueExists, so a mistake made alike in writing and reading still shows. The type of a path
 * steers the calls: a file path is a key plus a value name, a folder path is the key itself or its
 * default value.
 */
#include "base/fclassregistry.h"
#include "gui/app/uapp.h"
#include "storage/fnpath.h"
#include "storage/fregistry.h"

#include <windows.h>
#ifndef _WIN32
#include <winposix/testing.h>
#else
#include "windows/privateregistry.h"
#include "windows/widecalls.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Returns a copy in a string of its own, because the text belongs to the local String and would be
// gone after the return.
std::u16string fullOf (FPath& path)
{
	String full;
	path.getFullPath (full);
	return full.text16 ();
}

// Each test has a registry store of its own in a private folder.
struct FRegistryTest: ::testing::Test
{
	std::string root;

	void SetUp () override
	{
		// mkdtemp replaces the six X characters in place, so the pattern has to be a writable
		// array and not a pointer to a literal.
		char pattern[] = "/tmp/trackloft-registry-XXXXXX";
		ASSERT_NE (mkdtemp (pattern), nullptr);
		root = pattern;
#ifndef _WIN32
		// The pointer comes from the member root, which stays unchanged until TearDown passes
		// nullptr, so it is valid for the whole test.
		winposix::testing::setSpecialFolderRoot (root.c_str ());
#else
		registry.enter (root, true);
#endif
	}
	void TearDown () override
	{
#ifndef _WIN32
		winposix::testing::setSpecialFolderRoot (nullptr);
#else
		registry.leave ();
#endif
		// The folder goes last, after the registry has been turned away from it.
		std::filesystem::remove_all (root);
	}
#ifdef _WIN32
	PrivateRegistry registry;
#endif

	// Sets a value through the system, creating the key.
	void set (HKEY rootKey, const char16_t* key, const char16_t* name, DWORD type, const std::vector<BYTE>& data)
	{
		HKEY handle = nullptr;
		// A failed ASSERT leaves only this helper, not the test that called it, so the test goes
		// on without the value. Missing parent keys are created along with the key.
		ASSERT_EQ (RegCreateKeyExW (rootKey, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr),
		           ERROR_SUCCESS);
		// EXPECT and not ASSERT, so that the handle is closed even when the value could not be
		// set. A null name sets the key's default value.
		EXPECT_EQ (RegSetValueExW (handle, name, 0, type, data.data (), static_cast<DWORD> (data.size ())),
		           ERROR_SUCCESS);
		RegCloseKey (handle);
	}
	// Makes a key without values. As parents are created too, one call with a path such as
	// Tree\A\Deep\Deeper makes several levels.
	void createKey (HKEY rootKey, const char16_t* key)
	{
		HKEY handle = nullptr;
		ASSERT_EQ (RegCreateKeyExW (rootKey, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr),
		           ERROR_SUCCESS);
		RegCloseKey (handle);
	}

	// The key of the encryption keys: three values and two sub-keys.
	void fillKeys ()
	{
		// The tests rely on the order, the sizes and the letter case used here: alpha is made
		// first and has three bytes.
		set (HKEY_LOCAL_MACHINE, u"Software\\Zelmorith\\Keys", u"alpha", REG_BINARY, {1, 2, 3});
		// The characters are written as little-endian UTF-16 bytes: "hi" and its terminator take 6
		// bytes, the size that the read with kAnyType expects.
		set (HKEY_LOCAL_MACHINE, u"Software\\Zelmorith\\Keys", u"text", REG_SZ, {'h', 0, 'i', 0, 0, 0});
		// 5000 bytes do not fit into the 4096-byte buffer of the reading test, which needs a value
		// that is too large.
		set (HKEY_LOCAL_MACHINE, u"Software\\Zelmorith\\Keys", u"Beta", REG_BINARY, std::vector<BYTE> (5000, 7));
		// "Two" is made before "one", yet the enumeration is expected to give "one" first. That
		// tells an order by name without regard to case from the order of creation, and also from
		// a plain character order, where the capital T would come first.
		createKey (HKEY_LOCAL_MACHINE, u"Software\\Zelmorith\\Keys\\Two");
		createKey (HKEY_LOCAL_MACHINE, u"Software\\Zelmorith\\Keys\\one");
	}
};

const char16* const keysText = u"Software\\Zelmorith\\Keys";

//------------------------------------------------------------------------------

TEST_F (FRegistryTest, CountsTheValuesOrSubKeysOfAKey)
{
	fillKeys ();
	FNPath path (keysText, FPath::kFolder);
	// The last argument chooses what is counted: true for the values, false for the sub-keys. The
	// two counts differ, 3 and 2, so a mix-up would be noticed.
	EXPECT_EQ (gRegistry->countEntries (FRegistry::kLocalMachine, &path, true), 3u);
	EXPECT_EQ (gRegistry->countEntries (FRegistry::kLocalMachine, &path, false), 2u);

	FNPath separated (FPath::kFolder);
	separated.setFolder (u"Software\\Zelmorith\\Keys\\");
	EXPECT_EQ (gRegistry->countEntries (FRegistry::kLocalMachine, &separated, true), 3u)
	    << "a trailing separator names the same key";

	FNPath missing (u"Software\\Zelmorith\\Nothing", FPath::kFolder);
	// A folder path without text names no key. It must count 0 and not fall back to the sub-keys
	// of the hive itself.
	FNPath empty (FPath::kFolder);
	EXPECT_EQ (gRegistry->countEntries (FRegistry::kLocalMachine, &missing, true), 0u);
	EXPECT_EQ (gRegistry->countEntries (FRegistry::kLocalMachine, &empty, false), 0u);
	EXPECT_EQ (gRegistry->countEntries (FRegistry::kCurrentUser, &path, true), 0u) << "another root";
	// The valid root indices are 0 to 2, so 3 is the first one past the end.
	EXPECT_EQ (gRegistry->countEntries (3, &path, true), 0u);
	EXPECT_EQ (gRegistry->countEntries (FRegistry::kLocalMachine, nullptr, true), 0u);
}

TEST_F (FRegistryTest, EnumeratesNamesAsLeavesOfTheKeyPath)
{
	fillKeys ();
	FNPath path (keysText, FPath::kFolder);
	// Starts out empty and is filled by enumerate, which sets folder, name and type together.
	FNPath out;

	std::vector<std::u16string> names;
	for (uint32 i = 0; i < 3; i++)
	{
		ASSERT_TRUE (gRegistry->enumerate (out, FRegistry::kLocalMachine, &path, i, true));
		names.push_back (out.getName ().text16 ());
		// The folder part comes back with a trailing separator although the path passed in has
		// none.
		EXPECT_EQ (std::u16string (out.getFolder ().text16 ()), u"Software\\Zelmorith\\Keys\\");
		EXPECT_EQ (out.getType (), FPath::kFile);
	}
#ifndef _WIN32
	EXPECT_EQ (names, (std::vector<std::u16string> {u"alpha", u"text", u"Beta"})) << "in the order they were made";
#else
	// Windows promises no order of values (Wine's is by name): each comes once.
	std::sort (names.begin (), names.end ());
	EXPECT_EQ (names, (std::vector<std::u16string> {u"Beta", u"alpha", u"text"}));
#endif
	// Keeps the last result, because the next call asks for index 3 of three values and must leave
	// out as it was.
	std::u16string last = fullOf (out);
	EXPECT_FALSE (gRegistry->enumerate (out, FRegistry::kLocalMachine, &path, 3, true));
	EXPECT_EQ (fullOf (out), last) << "unchanged past the end";

	// With false the same index counts sub-keys. Their name is appended to the key path without a
	// separator after it.
	ASSERT_TRUE (gRegistry->enumerate (out, FRegistry::kLocalMachine, &path, 0, false));
	EXPECT_EQ (fullOf (out), u"Software\\Zelmorith\\Keys\\one");
	ASSERT_TRUE (gRegistry->enumerate (out, FRegistry::kLocalMachine, &path, 1, false));
	EXPECT_EQ (fullOf (out), u"Software\\Zelmorith\\Keys\\Two");
	EXPECT_FALSE (gRegistry->enumerate (out, FRegistry::kLocalMachine, &path, 2, false));

	EXPECT_FALSE (gRegistry->enumerate (out, 3, &path, 0, true));
	FNPath missing (u"Software\\Nothing", FPath::kFolder);
	EXPECT_FALSE (gRegistry->enumerate (out, FRegistry::kLocalMachine, &missing, 0, true));
}

TEST_F (FRegistryTest, ReadsBinaryValuesOnly)
{
	fillKeys ();
	FNPath path (keysText, FPath::kFolder);
	FNPath value;
	// The path filled in by enumerate goes straight into getBinary below, which shows that the
	// one's result fits the other's argument.
	ASSERT_TRUE (gRegistry->enumerate (value, FRegistry::kLocalMachine, &path, 0, true));

	unsigned char buffer[4096];
	// The filler 0xee occurs in none of the values, so a byte that still holds it was not written.
	memset (buffer, 0xee, sizeof buffer);
	// The result is the number of bytes read. The fourth byte must keep the filler, as alpha has
	// only three.
	EXPECT_EQ (gRegistry->getBinary (FRegistry::kLocalMachine, &value, buffer, sizeof buffer), 3);
	EXPECT_EQ (buffer[0], 1);
	EXPECT_EQ (buffer[2], 3);
	EXPECT_EQ (buffer[3], 0xee);

	memset (buffer, 0xee, sizeof buffer);
	FNPath text (u"Software\\Zelmorith\\Keys\\text", FPath::kFile);
	// getBinary answers 0 for a value of another type and leaves the buffer alone. The same value
	// is then read with kAnyType, so the type and not the path was the cause.
	EXPECT_EQ (gRegistry->getBinary (FRegistry::kLocalMachine, &text, buffer, sizeof buffer), 0) << "a text";
	EXPECT_EQ (buffer[0], 0xee);
	EXPECT_EQ (gRegistry->read (FRegistry::kLocalMachine, &text, buffer, sizeof buffer, FRegistry::kAnyType), 6);
	EXPECT_EQ (buffer[0], 'h');

	FNPath large (u"Software\\Zelmorith\\Keys\\Beta", FPath::kFile);
	// A value that does not fit counts as a failure: the answer is 0, not a part of the 5000
	// bytes.
	EXPECT_EQ (gRegistry->getBinary (FRegistry::kLocalMachine, &large, buffer, sizeof buffer), 0)
	    << "larger than the buffer";
	FNPath missing (u"Software\\Zelmorith\\Keys\\gamma", FPath::kFile);
	EXPECT_EQ (gRegistry->getBinary (FRegistry::kLocalMachine, &missing, buffer, sizeof buffer), 0);
	EXPECT_EQ (gRegistry->getBinary (7, &value, buffer, sizeof buffer), 0);
	// A file path with a bare name has a value name but no key, and the read has to fail although
	// a value of that name exists under another key.
	FNPath noKey (u"alpha", FPath::kFile);
	EXPECT_EQ (gRegistry->getBinary (FRegistry::kLocalMachine, &noKey, buffer, sizeof buffer), 0);
}

TEST_F (FRegistryTest, AFolderPathReadsTheDefaultValue)
{
	// The default value has two bytes and the named one a single byte, so the returned size alone
	// tells which of them was read.
	set (HKEY_CURRENT_USER, u"Software\\Zelmorith", nullptr, REG_BINARY, {9, 8});
	set (HKEY_CURRENT_USER, u"Software\\Zelmorith", u"named", REG_BINARY, {1});
	unsigned char buffer[16] = {};
	FNPath key (u"Software\\Zelmorith", FPath::kFolder);
	EXPECT_EQ (gRegistry->getBinary (FRegistry::kCurrentUser, &key, buffer, sizeof buffer), 2);
	EXPECT_EQ (buffer[0], 9);
	FNPath named (u"Software\\Zelmorith\\named", FPath::kFile);
	EXPECT_EQ (gRegistry->getBinary (FRegistry::kCurrentUser, &named, buffer, sizeof buffer), 1);
	EXPECT_EQ (buffer[0], 1);
}

TEST_F (FRegistryTest, RootIndicesNameTheirHives)
{
	// Pairs a root index of the wrapper with the system handle it should stand for. The keys
	// differ, so a key found under a wrong index reveals a wrong mapping.
	struct Case
	{
		uint32 root;
		HKEY hive;
		const char16_t* key;
	};
	const Case cases[] = {
	    {FRegistry::kLocalMachine, HKEY_LOCAL_MACHINE, u"Software\\Zelmorith\\Machine"},
	    {FRegistry::kCurrentUser, HKEY_CURRENT_USER, u"Software\\Zelmorith\\User"},
	    {FRegistry::kClassesRoot, HKEY_CLASSES_ROOT, u"ZelmorithClass\\shell"},
	};
	// All values are written before the first lookup, so the keys of the other hives exist while
	// an index is tried. The byte is the index plus one and thus never 0, the value that byte
	// starts with below.
	for (const Case& c : cases)
		set (c.hive, c.key, u"v", REG_BINARY, {static_cast<BYTE> (c.root + 1)});
	for (const Case& c : cases)
	{
		// Each key is looked up under each index: nine lookups, of which exactly the three with
		// the matching index may succeed.
		for (uint32 root = 0; root < 3; root++)
		{
			FNPath key (c.key, FPath::kFolder);
			FNPath value;
			bool found = gRegistry->enumerate (value, root, &key, 0, true);
			EXPECT_EQ (found, root == c.root) << "root " << root;
			unsigned char byte = 0;
			if (found)
			{
				EXPECT_EQ (gRegistry->getBinary (root, &value, &byte, 1), 1);
				EXPECT_EQ (byte, c.root + 1);
			}
		}
	}
}

//------------------------------------------------------------------------------
// Writing, typed values, deletion

// The raw value as the registry holds it.
std::vector<BYTE> rawValue (HKEY rootKey, const char16_t* key, const char16_t* name, DWORD& type)
{
	// An empty result means that the key or value is missing, that the value has no data, or that
	// it exceeds the 512 bytes of the buffer. If the key cannot be opened, type keeps what the
	// caller put in.
	HKEY handle = nullptr;
	if (RegOpenKeyExW (rootKey, key, 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS)
		return {};
	BYTE data[512];
	DWORD size = sizeof data;
	LSTATUS status = RegQueryValueExW (handle, name, nullptr, &type, data, &size);
	RegCloseKey (handle);
	return status == ERROR_SUCCESS ? std::vector<BYTE> (data, data + size) : std::vector<BYTE> {};
}

bool valueExists (HKEY rootKey, const char16_t* key, const char16_t* name)
{
	HKEY handle = nullptr;
	if (RegOpenKeyExW (rootKey, key, 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS)
		return false;
	// With no buffer and no size pointer the system only reports whether the value is there, so
	// its type and length do not matter.
	LSTATUS status = RegQueryValueExW (handle, name, nullptr, nullptr, nullptr, nullptr);
	RegCloseKey (handle);
	return status == ERROR_SUCCESS;
}

TEST_F (FRegistryTest, ATrailingSeparatorNamesTheSameKey)
{
	// The wrapper splits this full path at its last separator: the key is Software\Zelmorith\App
	// and the value name is Size. The two paths below give name and folder separately, once with
	// and once without a separator at the end.
	FNPath plain (u"Software\\Zelmorith\\App\\Size", FPath::kFile);
	ASSERT_TRUE (gRegistry->setDWord (FRegistry::kCurrentUser, &plain, 42));

	uint32 value = 0;
	FPath single (u"Size", u"Software\\Zelmorith\\App\\", FPath::kFile);
	ASSERT_TRUE (gRegistry->getDWord (FRegistry::kCurrentUser, &single, value));
	EXPECT_EQ (value, 42u);
	FPath bare (u"Size", u"Software\\Zelmorith\\App", FPath::kFile);
	ASSERT_TRUE (gRegistry->getDWord (FRegistry::kCurrentUser, &bare, value));
	EXPECT_EQ (value, 42u);

	FNPath key (u"Software\\Zelmorith\\App", FPath::kFolder);
	ASSERT_TRUE (gRegistry->setString (FRegistry::kCurrentUser, &key, u"default"));
	DWORD type = 0;
	// The null name asks for the default value. "default" has 7 characters, which with the
	// terminator makes 8 units of 2 bytes, or 16 bytes.
	std::vector<BYTE> raw = rawValue (HKEY_CURRENT_USER, u"Software\\Zelmorith\\App", nullptr, type);
	EXPECT_EQ (type, static_cast<DWORD> (REG_SZ));
	EXPECT_EQ (raw.size (), 16u) << "a folder path writes the key's default value";
	// Two values, Size and the default value: the default value counts like a named one, and the
	// three spellings of the path have not made a second key.
	EXPECT_EQ (gRegistry->countEntries (FRegistry::kCurrentUser, &key, true), 2u);
}

TEST_F (FRegistryTest, TextsAreStoredWithTheirTerminator)
{
	FNPath path (u"Software\\Zelmorith\\Texts\\Name", FPath::kFile);
	ASSERT_TRUE (gRegistry->setString (FRegistry::kCurrentUser, &path, u""));
	DWORD type = 0;
	std::vector<BYTE> raw = rawValue (HKEY_CURRENT_USER, u"Software\\Zelmorith\\Texts", u"Name", type);
	EXPECT_EQ (type, static_cast<DWORD> (REG_SZ));
	EXPECT_EQ (raw, (std::vector<BYTE> {0, 0})) << "the empty text is its terminator";
	// A null text is accepted and leaves the same two bytes as the empty text.
	ASSERT_TRUE (gRegistry->setString (FRegistry::kCurrentUser, &path, nullptr));
	EXPECT_EQ (rawValue (HKEY_CURRENT_USER, u"Software\\Zelmorith\\Texts", u"Name", type).size (), 2u);

	ASSERT_TRUE (gRegistry->setString (FRegistry::kCurrentUser, &path, u"Grüße"));
	// Five characters and the terminator, 6 times 2 bytes. Stored as UTF-8 the size would differ,
	// since two of the letters need two bytes each there.
	EXPECT_EQ (rawValue (HKEY_CURRENT_USER, u"Software\\Zelmorith\\Texts", u"Name", type).size (), 12u);
	String text;
	ASSERT_TRUE (gRegistry->getString (FRegistry::kCurrentUser, &path, text));
	EXPECT_EQ (std::u16string (text.text16 ()), u"Grüße");

	// Stored by someone else without a terminator, beside a shorter value.
	set (HKEY_CURRENT_USER, u"Software\\Zelmorith\\Texts", u"Bare", REG_SZ, {'a', 0, 'b', 0});
	FNPath bare (u"Software\\Zelmorith\\Texts\\Bare", FPath::kFile);
	ASSERT_TRUE (gRegistry->getString (FRegistry::kCurrentUser, &bare, text));
	EXPECT_EQ (std::u16string (text.text16 ()), u"ab");
}

TEST_F (FRegistryTest, ReadsFailOnMissingValuesAndOtherTypes)
{
	createKey (HKEY_CURRENT_USER, u"Software\\Zelmorith\\Empty");
	FNPath inEmpty (u"Software\\Zelmorith\\Empty\\Name", FPath::kFile);
	// The preset text shows that a failed getString does not clear or change its output. The same
	// holds for number further down.
	String text (u"kept");
	EXPECT_EQ (gRegistry->getMaxValueSize (FRegistry::kCurrentUser, &inEmpty), 0u);
	EXPECT_FALSE (gRegistry->getString (FRegistry::kCurrentUser, &inEmpty, text)) << "a key without values";
	EXPECT_EQ (std::u16string (text.text16 ()), u"kept");

	FNPath textPath (u"Software\\Zelmorith\\Typed\\Text", FPath::kFile);
	FNPath numberPath (u"Software\\Zelmorith\\Typed\\Number", FPath::kFile);
	// The text consists of digits, so getDWord would have something to convert. It must still
	// refuse, because the stored type decides and not the content.
	ASSERT_TRUE (gRegistry->setString (FRegistry::kCurrentUser, &textPath, u"1234"));
	ASSERT_TRUE (gRegistry->setDWord (FRegistry::kCurrentUser, &numberPath, 0xCAFE));
	uint32 number = 7;
	EXPECT_FALSE (gRegistry->getDWord (FRegistry::kCurrentUser, &textPath, number)) << "a REG_SZ value";
	EXPECT_EQ (number, 7u);
	EXPECT_FALSE (gRegistry->getString (FRegistry::kCurrentUser, &numberPath, text)) << "a REG_DWORD value";
	EXPECT_EQ (std::u16string (text.text16 ()), u"kept");
	ASSERT_TRUE (gRegistry->getDWord (FRegistry::kCurrentUser, &numberPath, number));
	EXPECT_EQ (number, 0xCAFEu);

	// A binary value of two bytes is no DWORD.
	set (HKEY_CURRENT_USER, u"Software\\Zelmorith\\Typed", u"Short", REG_DWORD, {1, 2});
	FNPath shortPath (u"Software\\Zelmorith\\Typed\\Short", FPath::kFile);
	// The type is REG_DWORD here, so only the length of 2 instead of 4 bytes is left as the reason
	// to fail.
	EXPECT_FALSE (gRegistry->getDWord (FRegistry::kCurrentUser, &shortPath, number));
}

TEST_F (FRegistryTest, NumbersAreKeptAsTexts)
{
	FNPath path (u"Software\\Zelmorith\\Numbers\\Value", FPath::kFile);
	// Reading the value back with getString proves the stored form: setInt writes decimal text,
	// not a REG_DWORD.
	ASSERT_TRUE (gRegistry->setInt (FRegistry::kCurrentUser, &path, -1234));
	String text;
	ASSERT_TRUE (gRegistry->getString (FRegistry::kCurrentUser, &path, text));
	EXPECT_EQ (std::u16string (text.text16 ()), u"-1234");
	int32 number = 0;
	ASSERT_TRUE (gRegistry->getInt (FRegistry::kCurrentUser, &path, number));
	EXPECT_EQ (number, -1234);

	ASSERT_TRUE (gRegistry->setFloat (FRegistry::kCurrentUser, &path, 2.5));
	ASSERT_TRUE (gRegistry->getString (FRegistry::kCurrentUser, &path, text));
	// Six digits follow the point whatever the number, so a value with more decimals would lose
	// some of them in the store.
	EXPECT_EQ (std::u16string (text.text16 ()), u"2.500000");
	double real = 0;
	ASSERT_TRUE (gRegistry->getFloat (FRegistry::kCurrentUser, &path, real));
	EXPECT_DOUBLE_EQ (real, 2.5);

	struct Case
	{
		const char16_t* text;
		double value;
	};
	// getFloat takes the number at the start of the text and ignores the rest, "3.75 metres"
	// giving 3.75. Text without a number counts as 0.0 and still as a success.
	const Case cases[] = {{u"3.75 metres", 3.75}, {u"abc", 0.0}, {u"", 0.0}, {u"-0.5", -0.5}};
	for (const Case& c : cases)
	{
		ASSERT_TRUE (gRegistry->setString (FRegistry::kCurrentUser, &path, c.text));
		// None of the cases has the value 99, so the comparison shows that getFloat really wrote
		// its output, also when the result is 0.
		real = 99;
		EXPECT_TRUE (gRegistry->getFloat (FRegistry::kCurrentUser, &path, real));
		EXPECT_DOUBLE_EQ (real, c.value);
	}
	ASSERT_TRUE (gRegistry->setString (FRegistry::kCurrentUser, &path, u"none"));
	number = 5;
	// Unlike getFloat, getInt fails on text without a number and leaves the output alone. A caller
	// can thus keep a default in the variable.
	EXPECT_FALSE (gRegistry->getInt (FRegistry::kCurrentUser, &path, number));
	EXPECT_EQ (number, 5);
}

TEST_F (FRegistryTest, BinaryValuesRoundTrip)
{
	FNPath path (u"Software\\Zelmorith\\Blocks\\Key", FPath::kFile);
	// The zero at the start and the bytes above 0x7f show that the length comes from the size
	// argument and that the bytes are not treated as text.
	const unsigned char data[] = {0, 1, 0xff, 0x80, 7};
	EXPECT_EQ (gRegistry->setBinary (FRegistry::kLocalMachine, &path, data, sizeof data), 5);
	unsigned char back[8] = {};
	EXPECT_EQ (gRegistry->getBinary (FRegistry::kLocalMachine, &path, back, sizeof back), 5);
	EXPECT_EQ (memcmp (back, data, sizeof data), 0);
	EXPECT_EQ (gRegistry->getMaxValueSize (FRegistry::kLocalMachine, &path), 5u);
	// Only the type is wanted from this call, so the returned bytes are dropped.
	DWORD type = 0;
	rawValue (HKEY_LOCAL_MACHINE, u"Software\\Zelmorith\\Blocks", u"Key", type);
	EXPECT_EQ (type, static_cast<DWORD> (REG_BINARY));
}

TEST_F (FRegistryTest, AnUnknownRootOrEmptyKeyFailsEveryOperation)
{
	FNPath path (u"Software\\Zelmorith\\Value", FPath::kFile);
	FNPath key (u"Software\\Zelmorith", FPath::kFolder);
	FNPath noKey (u"Value", FPath::kFile);
	// The value exists under a valid root first, so the failures below come from the root index
	// and not from a missing value.
	ASSERT_TRUE (gRegistry->setDWord (FRegistry::kCurrentUser, &path, 1));
	// 3 is the first invalid index, and 0xffffffff would be -1 if it were compared as a signed
	// number and pass a check against the upper bound alone.
	for (uint32 root : {3u, 7u, 0xffffffffu})
	{
		uint32 number = 0;
		String text;
		EXPECT_FALSE (gRegistry->setString (root, &path, u"x"));
		EXPECT_FALSE (gRegistry->setDWord (root, &path, 1));
		EXPECT_EQ (gRegistry->setBinary (root, &path, "ab", 2), 0);
		EXPECT_FALSE (gRegistry->setInt (root, &path, 1));
		EXPECT_FALSE (gRegistry->getDWord (root, &path, number));
		EXPECT_FALSE (gRegistry->getString (root, &path, text));
		EXPECT_EQ (gRegistry->getMaxValueSize (root, &path), 0u);
		EXPECT_FALSE (gRegistry->deleteValue (root, &path));
		EXPECT_FALSE (gRegistry->deleteKey (root, &key));
		// The one call that answers true here: a key that cannot be reached counts as empty. A
		// true result therefore does not prove that the key exists.
		EXPECT_TRUE (gRegistry->isEmptyKey (root, &key));
	}
	EXPECT_FALSE (gRegistry->setDWord (FRegistry::kCurrentUser, &noKey, 1)) << "an empty key text";
	EXPECT_FALSE (gRegistry->setString (FRegistry::kCurrentUser, nullptr, u"x"));
	uint32 number = 0;
	EXPECT_TRUE (gRegistry->getDWord (FRegistry::kCurrentUser, &path, number)) << "the value is untouched";
}

TEST_F (FRegistryTest, EmptyKeysHaveNoSubKeysAndAtMostOneValue)
{
	FNPath key (u"Software\\Zelmorith\\Probe", FPath::kFolder);
	EXPECT_TRUE (gRegistry->isEmptyKey (FRegistry::kCurrentUser, &key)) << "missing";
	createKey (HKEY_CURRENT_USER, u"Software\\Zelmorith\\Probe");
	EXPECT_TRUE (gRegistry->isEmptyKey (FRegistry::kCurrentUser, &key));
	FNPath first (u"Software\\Zelmorith\\Probe\\a", FPath::kFile);
	FNPath second (u"Software\\Zelmorith\\Probe\\b", FPath::kFile);
	ASSERT_TRUE (gRegistry->setDWord (FRegistry::kCurrentUser, &first, 1));
	// One value does not stop a key from being empty in this sense. Code that removes keys on this
	// answer has to reckon with losing that value.
	EXPECT_TRUE (gRegistry->isEmptyKey (FRegistry::kCurrentUser, &key));
	ASSERT_TRUE (gRegistry->setDWord (FRegistry::kCurrentUser, &second, 1));
	EXPECT_FALSE (gRegistry->isEmptyKey (FRegistry::kCurrentUser, &key));
	ASSERT_TRUE (gRegistry->deleteValue (FRegistry::kCurrentUser, &second));
	EXPECT_FALSE (gRegistry->deleteValue (FRegistry::kCurrentUser, &second)) << "gone already";
	// One value is left at this point, which alone would still count as empty, so the sub-key
	// decides the next answer.
	createKey (HKEY_CURRENT_USER, u"Software\\Zelmorith\\Probe\\Sub");
	EXPECT_FALSE (gRegistry->isEmptyKey (FRegistry::kCurrentUser, &key));
}

TEST_F (FRegistryTest, DeletingAKeyTakesEverythingBelowIt)
{
	set (HKEY_CURRENT_USER, u"Software\\Zelmorith\\Tree", u"top", REG_DWORD, {1, 0, 0, 0});
	set (HKEY_CURRENT_USER, u"Software\\Zelmorith\\Tree\\A", u"a", REG_DWORD, {1, 0, 0, 0});
	// Several levels below A, so that deleting Tree has to reach keys that have sub-keys
	// themselves.
	createKey (HKEY_CURRENT_USER, u"Software\\Zelmorith\\Tree\\A\\Deep\\Deeper");
	createKey (HKEY_CURRENT_USER, u"Software\\Zelmorith\\Tree\\B");
	createKey (HKEY_CURRENT_USER, u"Software\\Zelmorith\\Kept");

	// A plain file path names a value, not a key.
	FNPath value (u"Software\\Zelmorith\\Tree\\top", FPath::kFile);
	// Given a file path, deleteKey removes just the value. That the key itself stays is seen
	// below, where deleting Tree still succeeds.
	ASSERT_TRUE (gRegistry->deleteKey (FRegistry::kCurrentUser, &value));
	EXPECT_FALSE (valueExists (HKEY_CURRENT_USER, u"Software\\Zelmorith\\Tree", u"top"));

	FNPath tree (u"Software\\Zelmorith\\Tree", FPath::kFolder);
	ASSERT_TRUE (gRegistry->deleteKey (FRegistry::kCurrentUser, &tree));
	HKEY handle = nullptr;
	EXPECT_EQ (RegOpenKeyExW (HKEY_CURRENT_USER, u"Software\\Zelmorith\\Tree", 0, KEY_READ, &handle),
	           ERROR_FILE_NOT_FOUND);
	FNPath parent (u"Software\\Zelmorith", FPath::kFolder);
	// Only "Kept" remains under the parent. A count of 0 would mean that the deletion went one
	// level too high.
	EXPECT_EQ (gRegistry->countEntries (FRegistry::kCurrentUser, &parent, false), 1u) << "the sibling stays";
	EXPECT_FALSE (gRegistry->deleteKey (FRegistry::kCurrentUser, &tree)) << "gone already";
}

//------------------------------------------------------------------------------
// Entries and backups

TEST_F (FRegistryTest, ABackupOfAMissingValueRestoresByDeletingIt)
{
	FRegistryBackup backup (u"Setup");
	// The entry takes over the new path, so the test releases the entry and never the path.
	auto* entry = new FRegistryEntry (FRegistry::kCurrentUser,
	                                  new FNPath (u"Software\\Zelmorith\\Open\\Command", FPath::kFile), u"new");
	EXPECT_FALSE (entry->isCurrent ());
	ASSERT_TRUE (entry->write (&backup));
	EXPECT_TRUE (entry->isCurrent ());
	DWORD type = 0;
	// The backup lies in the same key, under the backup's name, a dot and the value's name. As
	// there was no old text to keep, it holds the marker "~~~" with its terminator, 8 bytes, which
	// tells restore to delete the value.
	std::vector<BYTE> marker = rawValue (HKEY_CURRENT_USER, u"Software\\Zelmorith\\Open", u"Setup.Command", type);
	EXPECT_EQ (marker, (std::vector<BYTE> {'~', 0, '~', 0, '~', 0, 0, 0}));

	ASSERT_TRUE (entry->restore (&backup));
	EXPECT_FALSE (valueExists (HKEY_CURRENT_USER, u"Software\\Zelmorith\\Open", u"Command"));
	EXPECT_FALSE (valueExists (HKEY_CURRENT_USER, u"Software\\Zelmorith\\Open", u"Setup.Command"));
	// The first restore removed the backup along with the value, so a second one finds nothing and
	// reports failure.
	EXPECT_FALSE (entry->restore (&backup)) << "nothing left to restore";
	EXPECT_FALSE (entry->restore (nullptr));
	entry->release ();
}

TEST_F (FRegistryTest, ABackupGoesBackOneStep)
{
	FNPath path (u"Software\\Zelmorith\\Open\\Command", FPath::kFile);
	ASSERT_TRUE (gRegistry->setString (FRegistry::kCurrentUser, &path, u"original"));
	FRegistryBackup backup (u"Setup");

	ASSERT_TRUE (backup.writeEntry (FRegistry::kCurrentUser, &path, u"first"));
	// There is a single place for the backup. This write replaces "original" in it with "first",
	// and "original" cannot be brought back any more.
	ASSERT_TRUE (backup.writeEntry (FRegistry::kCurrentUser, &path, u"second"));
	FNPath kept (u"Software\\Zelmorith\\Open\\Setup.Command", FPath::kFile);
	String text;
	ASSERT_TRUE (gRegistry->getString (FRegistry::kCurrentUser, &kept, text));
	EXPECT_EQ (std::u16string (text.text16 ()), u"first");

	// The text already stored changes nothing, not even the backup.
	ASSERT_TRUE (backup.writeEntry (FRegistry::kCurrentUser, &path, u"second"));
	ASSERT_TRUE (gRegistry->getString (FRegistry::kCurrentUser, &kept, text));
	EXPECT_EQ (std::u16string (text.text16 ()), u"first");

	ASSERT_TRUE (backup.restoreEntry (FRegistry::kCurrentUser, &path));
	ASSERT_TRUE (gRegistry->getString (FRegistry::kCurrentUser, &path, text));
	EXPECT_EQ (std::u16string (text.text16 ()), u"first");
	EXPECT_FALSE (valueExists (HKEY_CURRENT_USER, u"Software\\Zelmorith\\Open", u"Setup.Command"));
}

TEST_F (FRegistryTest, TheDefaultValueIsBackedUpUnderTheBackupName)
{
	FNPath key (u"Software\\Classes\\HtmlDefBrowser\\shell\\open\\command", FPath::kFolder);
	ASSERT_TRUE (gRegistry->setString (FRegistry::kLocalMachine, &key, u"old.exe"));
	FRegistryBackup backup (u"Browser");
	// The default value has no name to put after a dot, so its backup is a value named just like
	// the backup object. The returned path belongs to the caller, who has to release it.
	FPath* backupPath = backup.backupPathFor (&key);
	ASSERT_NE (backupPath, nullptr);
	EXPECT_EQ (fullOf (*backupPath), u"Software\\Classes\\HtmlDefBrowser\\shell\\open\\command\\Browser");
	EXPECT_TRUE (backupPath->isFile ());
	backupPath->release ();
	EXPECT_EQ (backup.backupPathFor (nullptr), nullptr);

	// key lives on the stack and must not be released by the entry, so the entry gets a clone of
	// its own.
	FRegistryEntry entry (FRegistry::kLocalMachine, key.clone (), u"new.exe");
	ASSERT_TRUE (entry.write (&backup));
	EXPECT_TRUE (valueExists (HKEY_LOCAL_MACHINE, u"Software\\Classes\\HtmlDefBrowser\\shell\\open\\command",
	                          u"Browser"));
	ASSERT_TRUE (entry.restore (&backup));
	String text;
	ASSERT_TRUE (gRegistry->getString (FRegistry::kLocalMachine, &key, text));
	EXPECT_EQ (std::u16string (text.text16 ()), u"old.exe");
	EXPECT_FALSE (valueExists (HKEY_LOCAL_MACHINE, u"Software\\Classes\\HtmlDefBrowser\\shell\\open\\command",
	                           u"Browser"));
}

TEST_F (FRegistryTest, EntriesCompareCaseSensitivelyAndShareTheirPath)
{
	FNPath* path = new FNPath (u"Software\\Zelmorith\\Name", FPath::kFile);
	FRegistryEntry entry (FRegistry::kCurrentUser, path, u"Value");
	// Without a backup object the text is written and the old one is not kept anywhere.
	ASSERT_TRUE (entry.write (nullptr));
	EXPECT_TRUE (entry.isCurrent ());
	ASSERT_TRUE (gRegistry->setString (FRegistry::kCurrentUser, path, u"VALUE"));
	EXPECT_FALSE (entry.isCurrent ());

	auto* copy = static_cast<FRegistryEntry*> (entry.clone ());
	ASSERT_NE (copy, nullptr);
	// The same pointer, not an equal path: clone shares the path object, so a change made to it
	// through one entry would show in the other.
	EXPECT_EQ (copy->getPath (), path);
	EXPECT_EQ (copy->getRoot (), FRegistry::kCurrentUser);
	copy->release ();
	EXPECT_TRUE (entry.getPath ()->isKindOf ("FNPath")) << "the entry's own reference survives the copy";

	// An entry made without arguments has no place to write to, and both calls have to answer
	// false.
	FRegistryEntry empty;
	EXPECT_FALSE (empty.isCurrent ());
	EXPECT_FALSE (empty.write (nullptr));
}

TEST_F (FRegistryTest, BackupsAreNamedAfterTheApplicationByDefault)
{
	FRegistryBackup unnamed (nullptr);
	String expected (UApplication::getApplicationName ());
	expected.append (u".bak");
	EXPECT_EQ (std::u16string (unnamed.getName ().text16 ()), std::u16string (expected.text16 ()));
	// An empty name is treated like a null one. Otherwise the backup of a named value would begin
	// with a bare dot.
	FRegistryBackup empty (u"");
	EXPECT_EQ (std::u16string (empty.getName ().text16 ()), std::u16string (expected.text16 ()));

	// Both classes can be made from their name alone, without arguments. The factory hands out a
	// reference that the test must release.
	FUnknown* made = ClassFactory::instance ()->createInstance ("FRegistryBackup");
	ASSERT_NE (made, nullptr);
	made->release ();
	made = ClassFactory::instance ()->createInstance ("FRegistryEntry");
	ASSERT_NE (made, nullptr);
	made->release ();
}

} // namespace
