// Data protection for the user: what CryptProtectData gives back only this
// user's key unprotects, unaltered and with the same entropy.

#include <windows.h>
#include <wincrypt.h>
#include <winposix/testing.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace dpapi_test {

// Each test runs with two fresh temporary folders. The key file is created under whichever one is
// the runtime folder, so switching from mine to other stands in for a change of user.
class DataProtection: public ::testing::Test
{
protected:
	void SetUp () override
	{
		for (std::string* folder : {&mine, &other})
		{
			// mkdtemp overwrites the X's in place, so the pattern has to be a writable array,
			// filled anew for each folder.
			char pattern[] = "/tmp/trackloft-dpapi-XXXXXX";
			ASSERT_NE (mkdtemp (pattern), nullptr);
			*folder = pattern;
		}
		winposix::testing::useRuntimeFolder (mine.c_str ());
	}
	void TearDown () override
	{
		// The override is dropped before the folders go, so nothing later resolves to a deleted
		// path.
		winposix::testing::useRuntimeFolder (nullptr);
		std::filesystem::remove_all (mine);
		std::filesystem::remove_all (other);
	}
	// Returns the blob as raw bytes, or an empty string on failure, which is why callers check for
	// empty. The cast only satisfies the non-const DATA_BLOB field.
	static std::string protect (const std::string& text, DATA_BLOB* entropy = nullptr)
	{
		DATA_BLOB in {static_cast<DWORD> (text.size ()), reinterpret_cast<BYTE*> (const_cast<char*> (text.data ()))};
		DATA_BLOB out {};
		if (!CryptProtectData (&in, nullptr, entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
			return "";
		std::string blob (reinterpret_cast<char*> (out.pbData), out.cbData);
		LocalFree (out.pbData);
		return blob;
	}
	// False when it does not unprotect.
	static bool unprotect (std::string blob, std::string& text, DATA_BLOB* entropy = nullptr)
	{
		DATA_BLOB in {static_cast<DWORD> (blob.size ()), reinterpret_cast<BYTE*> (blob.data ())};
		DATA_BLOB out {};
		if (!CryptUnprotectData (&in, nullptr, entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
			return false;
		// Reached only on success: after a failure text keeps its old value and there is no output
		// to free.
		text.assign (reinterpret_cast<char*> (out.pbData), out.cbData);
		LocalFree (out.pbData);
		return true;
	}

	std::string mine;
	std::string other;
};

} // namespace dpapi_test

using namespace dpapi_test;

TEST_F (DataProtection, RoundTripsWithoutShowingTheText)
{
	for (std::string text : {std::string ("s3cret-word"), std::string ()})
	{
		std::string blob = protect (text);
		ASSERT_FALSE (blob.empty ());
		// Searching for an empty string matches at position 0, so this check would fail for the
		// empty text.
		if (!text.empty ())
		{
			EXPECT_EQ (blob.find (text), std::string::npos);
		}
		// Starts non-empty so that the empty text passes only if unprotect really assigned it.
		std::string back ("x");
		ASSERT_TRUE (unprotect (blob, back));
		EXPECT_EQ (back, text);
	}
	EXPECT_NE (protect ("same"), protect ("same")) << "a fresh nonce each time";
	struct stat info {};
	ASSERT_EQ (stat ((mine + "/winposix/dpapi.key").c_str (), &info), 0);
	// Masks the group and other bits: 0600 gives 0, while 0640 would give 040.
	EXPECT_EQ (info.st_mode & 077, 0u) << "the key is the owner's only";
}

TEST_F (DataProtection, AlteredForeignOrOtherUsersDataDoesNotUnprotect)
{
	std::string blob = protect ("s3cret-word");
	std::string text;
	std::string altered = blob;
	// Flips one bit in the middle and leaves the length alone, so only the content can give the
	// change away.
	altered[altered.size () / 2] ^= 1;
	EXPECT_FALSE (unprotect (altered, text));
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_DATA));
	EXPECT_FALSE (unprotect ("plain text of an older file", text));

	char salt[] = "salt";
	// Four bytes, without the terminating zero.
	DATA_BLOB entropy {4, reinterpret_cast<BYTE*> (salt)};
	std::string salted = protect ("s3cret-word", &entropy);
	EXPECT_FALSE (unprotect (salted, text)) << "the entropy is part of it";
	EXPECT_TRUE (unprotect (salted, text, &entropy));

	// Another user has another key.
	winposix::testing::useRuntimeFolder (other.c_str ());
	EXPECT_FALSE (unprotect (blob, text));
}
