#include "storage/fnpath.h"
#include "storage/fregistry.h"

#include <windows.h>
#include <winposix/testing.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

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
		char pattern[] = "/tmp/trackloft-registry-XXXXXX";
		ASSERT_NE (mkdtemp (pattern), nullptr);
		root = pattern;
		winposix::testing::setSpecialFolderRoot (root.c_str ());
	}
	void TearDown () override
	{
		winposix::testing::setSpecialFolderRoot (nullptr);
		std::filesystem::remove_all (root);
	}

	// Sets a value through the system, creating the key.
	void set (HKEY rootKey, const char16_t* key, const char16_t* name, DWORD type, const std::vector<BYTE>& data)
	{
		HKEY handle = nullptr;
		ASSERT_EQ (RegCreateKeyExW (rootKey, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr),
		           ERROR_SUCCESS);
		EXPECT_EQ (RegSetValueExW (handle, name, 0, type, data.data (), static_cast<DWORD> (data.size ())),
		           ERROR_SUCCESS);
		RegCloseKey (handle);
	}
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
		set (HKEY_LOCAL_MACHINE, u"Software\\Zelmorith\\Keys", u"alpha", REG_BINARY, {1, 2, 3});
		set (HKEY_LOCAL_MACHINE, u"Software\\Zelmorith\\Keys", u"text", REG_SZ, {'h', 0, 'i', 0, 0, 0});
		set (HKEY_LOCAL_MACHINE, u"Software\\Zelmorith\\Keys", u"Beta", REG_BINARY, std::vector<BYTE> (5000, 7));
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
	EXPECT_EQ (gRegistry->countEntries (FRegistry::kLocalMachine, &path, true), 3u);
	EXPECT_EQ (gRegistry->countEntries (FRegistry::kLocalMachine, &path, false), 2u);

	FNPath separated (FPath::kFolder);
	separated.setFolder (u"Software\\Zelmorith\\Keys\\");
	EXPECT_EQ (gRegistry->countEntries (FRegistry::kLocalMachine, &separated, true), 3u)
	    << "a trailing separator names the same key";

	FNPath missing (u"Software\\Zelmorith\\Nothing", FPath::kFolder);
	FNPath empty (FPath::kFolder);
	EXPECT_EQ (gRegistry->countEntries (FRegistry::kLocalMachine, &missing, true), 0u);
	EXPECT_EQ (gRegistry->countEntries (FRegistry::kLocalMachine, &empty, false), 0u);
	EXPECT_EQ (gRegistry->countEntries (FRegistry::kCurrentUser, &path, true), 0u) << "another root";
	EXPECT_EQ (gRegistry->countEntries (3, &path, true), 0u);
	EXPECT_EQ (gRegistry->countEntries (FRegistry::kLocalMachine, nullptr, true), 0u);
}

TEST_F (FRegistryTest, EnumeratesNamesAsLeavesOfTheKeyPath)
{
	fillKeys ();
	FNPath path (keysText, FPath::kFolder);
	FNPath out;

	const char16* values[] = {u"alpha", u"text", u"Beta"};  // in the order they were made
	for (uint32 i = 0; i < 3; i++)
	{
		ASSERT_TRUE (gRegistry->enumerate (out, FRegistry::kLocalMachine, &path, i, true));
		EXPECT_EQ (std::u16string (out.getName ().text16 ()), values[i]);
		EXPECT_EQ (std::u16string (out.getFolder ().text16 ()), u"Software\\Zelmorith\\Keys\\");
		EXPECT_EQ (out.getType (), FPath::kFile);
	}
	EXPECT_FALSE (gRegistry->enumerate (out, FRegistry::kLocalMachine, &path, 3, true));
	EXPECT_EQ (fullOf (out), u"Software\\Zelmorith\\Keys\\Beta") << "unchanged past the end";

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
	ASSERT_TRUE (gRegistry->enumerate (value, FRegistry::kLocalMachine, &path, 0, true));

	unsigned char buffer[4096];
	memset (buffer, 0xee, sizeof buffer);
	EXPECT_EQ (gRegistry->getBinary (FRegistry::kLocalMachine, &value, buffer, sizeof buffer), 3);
	EXPECT_EQ (buffer[0], 1);
	EXPECT_EQ (buffer[2], 3);
	EXPECT_EQ (buffer[3], 0xee);

	memset (buffer, 0xee, sizeof buffer);
	FNPath text (u"Software\\Zelmorith\\Keys\\text", FPath::kFile);
	EXPECT_EQ (gRegistry->getBinary (FRegistry::kLocalMachine, &text, buffer, sizeof buffer), 0) << "a text";
	EXPECT_EQ (buffer[0], 0xee);
	EXPECT_EQ (gRegistry->read (FRegistry::kLocalMachine, &text, buffer, sizeof buffer, FRegistry::kAnyType), 6);
	EXPECT_EQ (buffer[0], 'h');

	FNPath large (u"Software\\Zelmorith\\Keys\\Beta", FPath::kFile);
	EXPECT_EQ (gRegistry->getBinary (FRegistry::kLocalMachine, &large, buffer, sizeof buffer), 0)
	    << "larger than the buffer";
	FNPath missing (u"Software\\Zelmorith\\Keys\\gamma", FPath::kFile);
	EXPECT_EQ (gRegistry->getBinary (FRegistry::kLocalMachine, &missing, buffer, sizeof buffer), 0);
	EXPECT_EQ (gRegistry->getBinary (7, &value, buffer, sizeof buffer), 0);
	FNPath noKey (u"alpha", FPath::kFile);
	EXPECT_EQ (gRegistry->getBinary (FRegistry::kLocalMachine, &noKey, buffer, sizeof buffer), 0);
}

TEST_F (FRegistryTest, AFolderPathReadsTheDefaultValue)
{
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
	for (const Case& c : cases)
		set (c.hive, c.key, u"v", REG_BINARY, {static_cast<BYTE> (c.root + 1)});
	for (const Case& c : cases)
	{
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

} // namespace
