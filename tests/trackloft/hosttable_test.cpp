// The host table and the token file: the four hosts, the tokens restored at
// start-up, stored by a login redirect and cleared by a logout.

#include "trackloftworld.h"
#include "zlmrapplication.h"

#include "base/fattributes.h"
#include "collect/cmdictionary.h"
#include "collect/cmstring.h"
#include "net/furl.h"
#include "storage/fattrfile.h"

#ifndef _WIN32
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
	// This process keeps its token; the next one starts without it.
	EXPECT_EQ (token (app, u"Meridel"), "bWVyaWRlbC10b2tlbg==");
	endApplication ();
	EXPECT_EQ (token (makeApplication (), u"Meridel"), "");
}
