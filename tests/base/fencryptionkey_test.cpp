/*
 * Checks a key that holds raw bytes and a named list that finds such keys by name. The first tests
 * work in memory: a key is built from bytes, hex text or random data and then read back as bytes
 * or hex. The fixture tests fill a temporary folder or the registry store inside it, let the list
 * load from there, and look the keys up again. Both loaders return how many keys the list holds
 * afterwards, so the expected numbers are totals and not the keys just added.
 */
#include "base/fencryptionkey.h"

#include "base/fclassregistry.h"
#include "collect/cmstring.h"
#include "storage/fnpath.h"

#include <windows.h>
#include <winposix/testing.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <stdlib.h>

namespace {

// Copies the text out, because the String that toHex fills is local and ends with this function.
std::u16string hexOf (const FEncryptionKey& key)
{
	String text;
	return key.toHex (text).text16 ();
}

// Takes the size from getLength, so bytes of value 0 inside a key are kept and compared.
std::vector<uint8> bytesOf (const FEncryptionKey& key)
{
	return std::vector<uint8> (key.getData (), key.getData () + key.getLength ());
}

// A private folder, seen through drive Z:, that also holds the registry store.
struct FEncryptionKeyListLoad: ::testing::Test
{
	// Host path with forward slashes; keysFolder gives the Windows form of the folder below it.
	std::string root;

	void SetUp () override
	{
		// mkdtemp writes the chosen name over the X characters, so this has to be a writable
		// array.
		char pattern[] = "/tmp/trackloft-keys-XXXXXX";
		ASSERT_NE (mkdtemp (pattern), nullptr);
		root = pattern;
		winposix::testing::setSpecialFolderRoot (root.c_str ());
	}
	void TearDown () override
	{
		// The redirection is dropped before the folder is deleted, so it does not outlast the
		// folder.
		winposix::testing::setSpecialFolderRoot (nullptr);
		std::filesystem::remove_all (root);
	}

	// The stream is a temporary that closes at the end of its statement, so the file is complete
	// before a loader opens it. Binary mode keeps the bytes as given.
	void writeFile (const std::string& name, const std::string& bytes)
	{
		std::filesystem::create_directories (root + "/keys");
		std::ofstream (root + "/keys/" + name, std::ios::binary) << bytes;
	}
	std::u16string keysFolder () const
	{
		// A root of /tmp/a gives Z:\tmp\a\keys. Each char is widened on its own, which is right
		// for ASCII paths only.
		std::u16string text = u"Z:";
		for (char c : root + "/keys")
			text += c == '/' ? u'\\' : static_cast<char16_t> (c);
		return text;
	}
	void setValue (const char16_t* key, const char16_t* name, DWORD type, const std::vector<BYTE>& data)
	{
		HKEY handle = nullptr;
		// Creating a key that exists opens it, so repeated calls can put several values under one
		// key.
		ASSERT_EQ (RegCreateKeyExW (HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr),
		           ERROR_SUCCESS);
		EXPECT_EQ (RegSetValueExW (handle, name, 0, type, data.data (), static_cast<DWORD> (data.size ())),
		           ERROR_SUCCESS);
		RegCloseKey (handle);
	}
};

} // namespace

TEST (FEncryptionKey, HexFormIsTwoLowerCaseDigitsPerByte)
{
	// The length is given because the first byte is 0; counting up to a 0 byte would give an empty
	// key.
	FEncryptionKey key ("\x00\x0a\xff", 3);
	EXPECT_EQ (key.getLength (), 3);
	EXPECT_EQ (hexOf (key), u"000aff");
	EXPECT_EQ (hexOf (FEncryptionKey ()), u"");

	FEncryptionKey counted ("abc");
	EXPECT_EQ (counted.getLength (), 3) << "a negative length counts up to the first 0 byte";
}

TEST (FEncryptionKey, ReadsHexTextPairByPair)
{
	struct Case
	{
		const char16* text;
		int32 length;
		std::vector<uint8> bytes;
	} const cases[] = {
	    {u"0aFF1", -1, {0x0a, 0xff, 0x01}},  // the lone last digit is read on its own
	    {u"000aff", -1, {0x00, 0x0a, 0xff}},
	    {u"0aff", 2, {0x0a}},                 // only the first length characters
	    {u"zz12", -1, {0x00, 0x12}},          // a pair that cannot be read gives 0
	    {u"", -1, {}},
	};
	for (const Case& c : cases)
	{
		// Starts with content, so the cases also show that the old bytes are replaced, even by an
		// empty text.
		FEncryptionKey key ("old");
		key.setFromHex (c.text, c.length);
		EXPECT_EQ (bytesOf (key), c.bytes) << std::string (c.text, c.text + std::char_traits<char16>::length (c.text));
	}

	FEncryptionKey key;
	key.setFromHex (u"00ff10", -1);
	EXPECT_EQ (hexOf (key), u"00ff10") << "round trip";
}

TEST (FEncryptionKey, GeneratesKeysOfTheAskedSizeFromRandomBytes)
{
	struct Case
	{
		int32 digits;
		int32 bytes;
	} const cases[] = {{0, 16}, {-5, 16}, {32, 16}, {40, 20}, {64, 32}, {3, 2}, {1, 1}};
	// A count of zero or less means 32 digits. Two digits make one byte and a lone digit makes one
	// more: 40 gives 20 bytes, 3 gives 2.
	for (const Case& c : cases)
	{
		FEncryptionKey key;
		ASSERT_TRUE (key.generate (c.digits));
		EXPECT_EQ (key.getLength (), c.bytes) << c.digits;
	}

	// An odd count ends in one lone digit, read as a byte below 16.
	for (int i = 0; i < 20; i++)
	{
		// Repeated because a full random byte would also fall below 16 once in 16 tries.
		FEncryptionKey odd;
		ASSERT_TRUE (odd.generate (3));
		EXPECT_LT (odd.getData ()[1], 16);
	}

	// Fresh bytes each time, with none of the fixed digits of an identifier:
	// the thirteenth hex digit of a GUID's text is always 4.
	std::set<std::u16string> seen;
	std::set<char16> thirteenth;
	for (int i = 0; i < 64; i++)
	{
		FEncryptionKey key;
		ASSERT_TRUE (key.generate (32));
		std::u16string hex = hexOf (key);
		seen.insert (hex);
		thirteenth.insert (hex[12]);
	}
	EXPECT_EQ (seen.size (), 64u);
	EXPECT_GT (thirteenth.size (), 1u);
}

TEST (FEncryptionKey, ComparesByContentAndClonesItsBytes)
{
	FEncryptionKey a ("\x01\x02", 2);
	FEncryptionKey same ("\x01\x02", 2);
	FEncryptionKey longer ("\x01\x02\x00", 3);
	EXPECT_TRUE (a.isEqual (&same));
	EXPECT_FALSE (a.isEqual (&longer)) << "the same first bytes but another length";
	// The same two bytes in an object of another class: equality depends on the class too.
	CmString text ("\x01\x02");
	EXPECT_FALSE (a.isEqual (&text));
	EXPECT_EQ (FEncryptionKey::asEncryptionKey (&text), nullptr);

	// The false makes the holder take over the reference from clone instead of adding its own.
	TRefHolder<CmObject> copy (a.clone (), false);
	ASSERT_NE (FEncryptionKey::asEncryptionKey (copy), nullptr);
	EXPECT_TRUE (copy->isEqual (&a));
	// Changed after cloning: a clone that shared the buffer would now read 9.
	a.setKey ("\x09", 1);
	EXPECT_EQ (bytesOf (*FEncryptionKey::asEncryptionKey (copy)), (std::vector<uint8> {1, 2})) << "its own bytes";

	FEncryptionKey replaced ("long key");
	replaced.setKey (a);
	EXPECT_TRUE (replaced.isEqual (&a));

	TRefHolder<FUnknown> made (ClassFactory::instance ()->createInstance ("FEncryptionKey"), false);
	FEncryptionKey* empty = FEncryptionKey::asEncryptionKey (castToCmObject (made));
	ASSERT_NE (empty, nullptr);
	EXPECT_EQ (empty->getLength (), 0);
}

TEST (FEncryptionKeyList, AddStoresACloneAndReplacesAKeyOfTheSameName)
{
	// A null name selects the default name, Keys, which loadFromRegistry also uses to pick its
	// registry key.
	FEncryptionKeyList list (nullptr);
	EXPECT_EQ (std::u16string (list.getName ().text16 ()), u"Keys");
	EXPECT_EQ (std::u16string (FEncryptionKeyList (u"Other").getName ().text16 ()), u"Other");

	TRefHolder<FEncryptionKey> first (new FEncryptionKey ("one"), false);
	TRefHolder<FEncryptionKey> second (new FEncryptionKey ("two"), false);
	list.add (u"archive", first);
	EXPECT_EQ (first->getRefCount (), 1) << "the caller keeps its key";
	ASSERT_NE (list.find (u"archive"), nullptr);
	EXPECT_NE (list.find (u"archive"), first.get ());
	EXPECT_TRUE (list.find (u"archive")->isEqual (first));

	// The second add under one name must leave a single entry, and the lookup below it shows that
	// names are case-sensitive.
	list.add (u"archive", second);
	EXPECT_EQ (list.count (), 1);
	EXPECT_TRUE (list.find (u"archive")->isEqual (second));
	EXPECT_EQ (list.find (u"Archive"), nullptr);
	EXPECT_EQ (list.find (nullptr), nullptr);
}

TEST_F (FEncryptionKeyListLoad, LoadsKeyFilesOfAtMost4096Bytes)
{
	writeFile ("alpha.key", "secret");
	writeFile ("limit.key", std::string (4096, 'x'));
	writeFile ("large.key", std::string (5000, 'y'));
	writeFile ("empty.key", "");
	writeFile ("notes.txt", "not a key");
	// A folder whose name ends like a key file must not be counted.
	std::filesystem::create_directories (root + "/keys/folder.key");

	FEncryptionKeyList list (nullptr);
	FNPath folder (keysFolder ().c_str (), FPath::kFolder);
	// Only alpha and limit qualify: 4096 bytes is still accepted, and the name in the list is the
	// file name without .key.
	EXPECT_EQ (list.loadFromFolder (&folder), 2);
	ASSERT_NE (list.find (u"alpha"), nullptr);
	EXPECT_EQ (bytesOf (*list.find (u"alpha")), (std::vector<uint8> {'s', 'e', 'c', 'r', 'e', 't'}));
	ASSERT_NE (list.find (u"limit"), nullptr);
	EXPECT_EQ (list.find (u"limit")->getLength (), 4096);
	EXPECT_EQ (list.find (u"large"), nullptr) << "5000 bytes are skipped";
	EXPECT_EQ (list.find (u"empty"), nullptr);
	EXPECT_EQ (list.find (u"notes"), nullptr);

	FNPath missing (u"Z:\\no\\such\\folder", FPath::kFolder);
	EXPECT_EQ (list.loadFromFolder (&missing), 2) << "the count of the list afterwards";
	EXPECT_EQ (list.loadFromFolder (nullptr), 2);
}

TEST_F (FEncryptionKeyListLoad, LoadsBinaryValuesOfTheListsRegistryKey)
{
	const char16_t* keyPath = u"Software\\Zelmorith\\Keys";
	setValue (keyPath, u"alpha", REG_BINARY, {1, 2, 3});
	// The letter h and its terminator in UTF-16. The value is skipped for its type, not its size.
	setValue (keyPath, u"text", REG_SZ, {'h', 0, 0, 0});
	setValue (keyPath, u"large", REG_BINARY, std::vector<BYTE> (5000, 7));
	setValue (keyPath, u"empty", REG_BINARY, {});
	setValue (u"Software\\Zelmorith\\Other", u"beta", REG_BINARY, {9});

	FEncryptionKeyList keys (nullptr);
	EXPECT_EQ (keys.loadFromRegistry (), 1);
	ASSERT_NE (keys.find (u"alpha"), nullptr);
	EXPECT_EQ (bytesOf (*keys.find (u"alpha")), (std::vector<uint8> {1, 2, 3}));

	// The list's name is the last part of the registry path, so beta is found here and was not
	// among the keys above.
	FEncryptionKeyList other (u"Other");
	EXPECT_EQ (other.loadFromRegistry (), 1);
	EXPECT_NE (other.find (u"beta"), nullptr);

	FEncryptionKeyList none (u"Nothing");
	EXPECT_EQ (none.loadFromRegistry (), 0);
}
