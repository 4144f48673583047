// The host table and the token file: the four hosts, the tokens restored at
// start-up, stored by a login redirect and cleared by a logout.

#include "trackloftworld.h"
#include "zlmrapplication.h"

#include "base/fattributes.h"
#include "collect/cmdictionary.h"
#include "collect/cmstring.h"
#include "net/furl.h"
#include "storage/fattrfile.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <sddl.h>
#else
#include <sys/stat.h>
#endif

namespace {

class HostTable: public TrackloftWorld
{
protected:
	// The text stored under the name in the token file; "-" when absent.
	std::string stored (const char8* name)
	{
		TRefHolder<FAttributes> tree (new FAttributes, false);
		String text;
		if (!loadAttributesFromXmlFile (u"scat", "scat", tree) || !tree->getString (name, text))
			return "-";
		return text.text8 ();
	}
	std::string token (PTrackloftApplication* app, const char16* displayName)
	{
		ZlmrApplication* host = app->findHostByDisplayName (displayName);
		return host ? host->accessToken.text8 () : "no host";
	}
	bool redirect (PTrackloftApplication* app, const char16* address, const char8* accessToken)
	{
		FUrl url (address);
		CmDictionary parameters;
		parameters.ownership = 1;
		if (accessToken)
			parameters.put (new CmString ("access_token"), new CmString (accessToken));
		return app->storeAccessToken (&url, &parameters);
	}
};

} // namespace

TEST_F (HostTable, HoldsTheFourHostsInOrderFoundByExactNameOrKey)
{
	PTrackloftApplication* app = makeApplication ();
	struct Row
	{
		const char8* displayName;
		const char8* key;
		const char8* clientId;
	};
	const Row rows[] = {
	    {"Meridel", "meridel", "c3f17a0e5b9d2846f0e4a1c7d95b3e28"},
	    {"Orvanta", "orvanta", "7e2b9c40d5a1f8e36c0b4d9a27f1e5c3"},
	    {"Tessaly", "tessaly", "a05f3d8c1e7b42d9f6c0e3b8a1d4f726"},
	    {"Pellino", "pellino", "5d8e1f0a3c6b9e27d4a0f5c1b8e3d962"},
	};
	ASSERT_EQ (app->hosts.getCount (), 4);
	for (int32 i = 0; i < 4; i++)
	{
		auto* host = static_cast<ZlmrApplication*> (app->hosts.at (i));
		ASSERT_TRUE (host->isA ("ZlmrApplication"));
		EXPECT_STREQ (host->displayName.text8 (), rows[i].displayName);
		EXPECT_STREQ (host->key.text8 (), rows[i].key);
		EXPECT_STREQ (host->clientId.text8 (), rows[i].clientId);
		EXPECT_TRUE (host->accessToken.isSecret ());
		EXPECT_EQ (app->findHostByDisplayName (rows[i].displayName), host);
		EXPECT_EQ (app->findHostByKey (rows[i].key), host);
	}
	// A name is not a key, case counts, and nothing matches a part.
	EXPECT_EQ (app->findHostByDisplayName ("orvanta"), nullptr);
	EXPECT_EQ (app->findHostByKey ("Orvanta"), nullptr);
	EXPECT_EQ (app->findHostByKey ("orvan"), nullptr);
	EXPECT_EQ (app->findHostByKey (""), nullptr);

	auto* copy = static_cast<ZlmrApplication*> (app->hosts.at (1)->clone ());
	copy->accessToken.assign ("dG9r");
	ZlmrApplication again (*copy);
	EXPECT_STREQ (again.displayName.text8 (), "Orvanta");
	EXPECT_STREQ (again.accessToken.text8 (), "dG9r");
	EXPECT_TRUE (again.accessToken.isSecret ());
	copy->release ();
}

TEST_F (HostTable, WithoutATokenFileEveryTokenIsEmpty)
{
	PTrackloftApplication* app = makeApplication ();
	for (const char16* name : {u"Meridel", u"Orvanta", u"Tessaly", u"Pellino"})
		EXPECT_EQ (token (app, name), "");
}

TEST_F (HostTable, RestoresTokensByDisplayNameAndKeepsUnknownNamesOnRewrite)
{
	// Meridel has a token, Tessaly logged out, "Quorra" is no host of ours.
	copyFixture ("scat/scat.xml", tokenFile ());
	PTrackloftApplication* app = makeApplication ();
	EXPECT_EQ (token (app, u"Meridel"), "bWVyaWRlbC10b2tlbg==");
	EXPECT_EQ (token (app, u"Orvanta"), "");
	EXPECT_EQ (token (app, u"Tessaly"), "");

	EXPECT_TRUE (redirect (app, u"zlmr://orvanta/successfullLogin?#access_token=1-abc&scope=non-expiring", "1-abc"));
	EXPECT_EQ (token (app, u"Orvanta"), "MS1hYmM=");
	EXPECT_EQ (token (app, u"Meridel"), "bWVyaWRlbC10b2tlbg==");
	EXPECT_EQ (token (app, u"Pellino"), "");

	EXPECT_EQ (stored ("Orvanta"), "MS1hYmM=");
	EXPECT_EQ (stored ("orvanta"), "-");
	EXPECT_EQ (stored ("Meridel"), "bWVyaWRlbC10b2tlbg==");
	EXPECT_EQ (stored ("Quorra"), "cXVvcnJh");
	EXPECT_EQ (stored ("Tessaly"), "");
	// The token never appears in plain form in the file.
	EXPECT_EQ (readFile (tokenFile ()).find ("1-abc"), std::string::npos);
}

// POSIX file modes: Windows keeps the file in the user's own profile instead.
#ifndef _WIN32
TEST_F (HostTable, TheTokenFileIsReadableByTheOwnerOnly)
{
	PTrackloftApplication* app = makeApplication ();
	ASSERT_TRUE (redirect (app, u"zlmr://pellino/successfullLogin#access_token=t", "t"));
	struct stat info {};
	ASSERT_EQ (stat (tokenFile ().c_str (), &info), 0);
	EXPECT_EQ (info.st_mode & 0777, 0600u);
}
#endif

TEST_F (HostTable, OnlyTheHostPartOfTheAddressPicksAHost)
{
	PTrackloftApplication* app = makeApplication ();
	struct Case
	{
		const char16* address;
		const char8* host;  // null: none
	};
	const Case cases[] = {
	    {u"zlmr://orvanta/successfullLogin?#access_token=x", "Orvanta"},
	    {u"zlmr://tessaly", "Tessaly"},
	    {u"zlmr://meridel?logout", "Meridel"},
	    {u"zlmr://Orvanta/successfullLogin", nullptr},
	    {u"zlmr://orvanta.example/successfullLogin", nullptr},
	    {u"zlmr://evil/successfullLogin?host=orvanta#access_token=pellino", nullptr},
	    {u"zlmr:///orvanta", nullptr},
	    {u"orvanta/logout", nullptr},
	};
	for (const Case& c : cases)
	{
		ZlmrApplication* host = app->findHostForAddress (c.address);
		if (c.host)
		{
			ASSERT_NE (host, nullptr) << String (c.address).text8 ();
			EXPECT_STREQ (host->displayName.text8 (), c.host);
		}
		else
			EXPECT_EQ (host, nullptr) << String (c.address).text8 ();
	}
}

TEST_F (HostTable, ARedirectWithoutTokenOrKnownHostStoresNothing)
{
	PTrackloftApplication* app = makeApplication ();
	EXPECT_FALSE (redirect (app, u"zlmr://orvanta/successfullLogin#error=access_denied", nullptr));
	EXPECT_FALSE (redirect (app, u"zlmr://elsewhere/successfullLogin#access_token=orvanta", "orvanta"));
	EXPECT_FALSE (std::filesystem::exists (tokenFile ()));
	for (const char16* name : {u"Meridel", u"Orvanta", u"Tessaly", u"Pellino"})
		EXPECT_EQ (token (app, name), "");
}

TEST_F (HostTable, ALogoutClearsTheStoredTokenOfTheHostItNamesOnly)
{
	copyFixture ("scat/scat.xml", tokenFile ());
	PTrackloftApplication* app = makeApplication ();
	ASSERT_TRUE (redirect (app, u"zlmr://tessaly/successfullLogin#access_token=tess", "tess"));
	ASSERT_EQ (stored ("Tessaly"), "dGVzcw==");

	// No known host: nothing is cleared, not even the third host's token.
	app->logout (u"zlmr://nowhere/logout?from=tessaly");
	EXPECT_TRUE (app->finishPending);
	EXPECT_EQ (stored ("Tessaly"), "dGVzcw==");
	EXPECT_EQ (stored ("Meridel"), "bWVyaWRlbC10b2tlbg==");

	app->logout (u"zlmr://meridel/logout");
	EXPECT_EQ (stored ("Meridel"), "");
	EXPECT_EQ (stored ("Tessaly"), "dGVzcw==");
	EXPECT_EQ (stored ("Quorra"), "cXVvcnJh");
	// No token reaches a list of texts the user may see or save.
	EXPECT_EQ (app->errorMessages.getCount (), 0);
	EXPECT_EQ (app->noteMessages.getCount (), 0);
	EXPECT_EQ (app->getWarnings ().getCount (), 0);
	// The token goes from this process too: nothing more is sent with it.
	EXPECT_EQ (token (app, u"Meridel"), "");
	EXPECT_EQ (token (app, u"Tessaly"), "dGVzcw==");
	endApplication ();
	EXPECT_EQ (token (makeApplication (), u"Meridel"), "");
}

// A token that cannot be saved serves this process; a note names the file and
// says that the next start asks for the login again. The save fails for real:
// the token file's name is taken by a folder, and so is its safety copy's.
TEST_F (HostTable, ATokenThatCannotBeSavedServesTheRunAndIsNoted)
{
	std::filesystem::create_directories (tokenFile ());
	std::filesystem::create_directories (dataFolder () + "/scat_old.xml/kept");
	PTrackloftApplication* app = makeApplication ();
	ASSERT_TRUE (redirect (app, u"zlmr://orvanta/successfullLogin#access_token=1-abc", "1-abc"));
	EXPECT_EQ (token (app, u"Orvanta"), "MS1hYmM=");
	ASSERT_EQ (app->noteMessages.getCount (), 1);
	String note (static_cast<CmString*> (app->noteMessages.at (0))->getString ());
	note.makeNarrow (65001);
	std::string text = note.text8 ();
	EXPECT_NE (text.find ("scat.xml\" could not be written.\n"), std::string::npos) << text;
	EXPECT_NE (text.find ("Your SoundCloud login could not be saved"), std::string::npos) << text;
	EXPECT_EQ (text.find ("1-abc"), std::string::npos);
}

#ifdef _WIN32
namespace {

// The token file's security descriptor with its access list, as Windows reports it.
std::vector<BYTE> tokenFileDescriptor ()
{
	String folder;
	getApplicationDataFolder ().getFullPath (folder);
	std::wstring path (reinterpret_cast<const wchar_t*> (folder.text16 ()));
	if (!path.empty () && path.back () != L'\\')
		path += L'\\';
	path += L"scat.xml";
	DWORD size = 0;
	GetFileSecurityW (path.c_str (), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
	std::vector<BYTE> descriptor (size);
	if (!size || !GetFileSecurityW (path.c_str (), DACL_SECURITY_INFORMATION, descriptor.data (), size, &size))
		descriptor.clear ();
	return descriptor;
}

} // namespace

// The token file grants its user and the system and nobody else.
TEST_F (HostTable, TheTokenFileGrantsItsUserAndTheSystemOnly)
{
	PTrackloftApplication* app = makeApplication ();
	ASSERT_TRUE (redirect (app, u"zlmr://pellino/successfullLogin#access_token=t", "t"));
	std::vector<BYTE> descriptor = tokenFileDescriptor ();
	ASSERT_FALSE (descriptor.empty ());
	BOOL present = FALSE, defaulted = FALSE;
	PACL list = nullptr;
	ASSERT_TRUE (GetSecurityDescriptorDacl (descriptor.data (), &present, &list, &defaulted));
	ASSERT_TRUE (present && list);

	HANDLE process = nullptr;
	ASSERT_TRUE (OpenProcessToken (GetCurrentProcess (), TOKEN_QUERY, &process));
	BYTE userBlock[256] = {};
	DWORD userSize = 0;
	ASSERT_TRUE (GetTokenInformation (process, TokenUser, userBlock, sizeof userBlock, &userSize));
	CloseHandle (process);
	auto sidText = [] (PSID sid) {
		LPWSTR text = nullptr;
		std::wstring result;
		if (ConvertSidToStringSidW (sid, &text))
		{
			result = text;
			LocalFree (text);
		}
		return result;
	};
	std::wstring user = sidText (reinterpret_cast<TOKEN_USER*> (userBlock)->User.Sid);

	std::map<std::wstring, DWORD> granted;
	for (DWORD i = 0; i < list->AceCount; i++)
	{
		void* entry = nullptr;
		ASSERT_TRUE (GetAce (list, i, &entry));
		auto* header = static_cast<ACE_HEADER*> (entry);
		ASSERT_EQ (header->AceType, ACCESS_ALLOWED_ACE_TYPE) << i;
		auto* allowed = static_cast<ACCESS_ALLOWED_ACE*> (entry);
		granted[sidText (&allowed->SidStart)] |= allowed->Mask;
	}
	ASSERT_EQ (granted.size (), 2u);
	// The user reads, writes, deletes and may change the entries.
	const DWORD userRights = FILE_GENERIC_READ | FILE_GENERIC_WRITE | DELETE | WRITE_DAC;
	EXPECT_EQ (granted[user] & userRights, userRights);
	EXPECT_EQ (granted[L"S-1-5-18"] & FILE_ALL_ACCESS, static_cast<DWORD> (FILE_ALL_ACCESS));
}

// Nothing of the folder's entries is inherited: the access list is protected.
TEST_F (HostTable, TheTokenFileInheritsNothingFromItsFolder)
{
	PTrackloftApplication* app = makeApplication ();
	ASSERT_TRUE (redirect (app, u"zlmr://pellino/successfullLogin#access_token=t", "t"));
	std::vector<BYTE> descriptor = tokenFileDescriptor ();
	ASSERT_FALSE (descriptor.empty ());
	SECURITY_DESCRIPTOR_CONTROL control = 0;
	DWORD revision = 0;
	ASSERT_TRUE (GetSecurityDescriptorControl (descriptor.data (), &control, &revision));
	EXPECT_TRUE (control & SE_DACL_PROTECTED);
}
#endif
