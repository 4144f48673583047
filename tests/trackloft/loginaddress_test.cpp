#include "loginaddress.h"

#include "base/fsecret.h"
#include "base/fstring.h"
#include "collect/cmdictionary.h"
#include "collect/cmstring.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;

Pairs pairsOf (CmDictionary& dictionary)
{
	Pairs pairs;
	for (int32 i = 0; i < dictionary.getCount (); i++)
	{
		auto* association = static_cast<CmAssociation*> (dictionary.at (i));
		pairs.emplace_back (static_cast<CmString*> (association->getKey ())->getText16 (),
		                    static_cast<CmString*> (association->getValue ())->getText16 ());
	}
	return pairs;
}

} // namespace

TEST (LoginAddress, RedirectParametersAreSplitBeforeTheyAreDecoded)
{
	struct Case
	{
		const char16* address;
		bool parsed;
		Pairs pairs;
	};
	const std::vector<Case> cases = {
	    // Query and fragment give one list.
	    {u"zlmr://meridel/successfullLogin?code=c0de&state=5a7e#access_token=T0k3n&scope=non-expiring",
	     true,
	     {{u"code", u"c0de"}, {u"state", u"5a7e"}, {u"access_token", u"T0k3n"}, {u"scope", u"non-expiring"}}},
	    // Encoded separators stay inside their values.
	    {u"zlmr://pellino/successfullLogin?error=a%26b&error_description=x%3Dy%23z",
	     true,
	     {{u"error", u"a&b"}, {u"error_description", u"x=y#z"}}},
	    // A value may hold "=" itself.
	    {u"zlmr://k/successfullLogin?state=s#access_token=YWJj==", true, {{u"state", u"s"}, {u"access_token", u"YWJj=="}}},
	    // "+" is left to the reader of the value.
	    {u"zlmr://k/successfullLogin?error_description=Access+denied", true, {{u"error_description", u"Access+denied"}}},
	    // Parts are trimmed and empty ones dropped.
	    {u"zlmr://k/x?a=1&& b=2 &#", true, {{u"a", u"1"}, {u"b", u"2"}}},
	    // A part without "=" stops the parse; what came before stays.
	    {u"zlmr://k/x?a=1&broken&b=2", false, {{u"a", u"1"}}},
	    // A key twice is refused.
	    {u"zlmr://k/x?a=1#a=2", false, {{u"a", u"1"}}},
	    // An encoded "?" is no start of parameters.
	    {u"zlmr://k/x%3Fa=1", true, {}},
	    {u"", false, {}},
	};
	for (const Case& c : cases)
	{
		CmDictionary parameters;
		parameters.ownership = 1;
		EXPECT_EQ (LoginAddress::parseParameters (c.address, parameters), c.parsed) << (const char8*)String (c.address);
		EXPECT_EQ (pairsOf (parameters), c.pairs) << (const char8*)String (c.address);
	}
}

// The pieces of a redirect are a token or a code as often as not: they are
// held as secrets, and every copy made of them goes back to the heap wiped.
TEST (LoginAddress, ThePiecesOfARedirectAreHeldAsSecrets)
{
	static std::vector<bool> wiped;
	wiped.clear ();
	watchFreedSecretBlocks ([] (const void* block, size_t size) {
		const auto* bytes = static_cast<const unsigned char*> (block);
		bool zero = true;
		for (size_t i = 0; i < size; i++)
			zero = zero && bytes[i] == 0;
		wiped.push_back (zero);
	});
	{
		CmDictionary parameters;
		parameters.ownership = 1;
		ASSERT_TRUE (LoginAddress::parseParameters (u"zlmr://k/successfullLogin?code=c%30de#access_token=T0k3n", parameters));
		ASSERT_EQ (parameters.getCount (), 2);
		for (int32 i = 0; i < parameters.getCount (); i++)
		{
			auto* association = static_cast<CmAssociation*> (parameters.at (i));
			EXPECT_TRUE (static_cast<CmString*> (association->getValue ())->getString ().isSecret ()) << i;
		}
	}
	watchFreedSecretBlocks (nullptr);
	// The working copy of each key and value, and the dictionary's own.
	EXPECT_GE (wiped.size (), 8u);
	for (bool zero : wiped)
		EXPECT_TRUE (zero);
}

TEST (LoginAddress, TheConnectPageNamesTheHostAndTheStateUnencoded)
{
	setenv ("TRACKLOFT_SITE_HOST", "127.0.0.1:4431", 1);
	String address;
	LoginAddress::buildConnectAddress (u"c3f17a0e5b9d2846f0e4a1c7d95b3e28", u"meridel", u"0123abcd", address);
	EXPECT_EQ (std::u16string (address.text16 ()),
	           u"https://127.0.0.1:4431/connect?response_type=code_and_token&client_id=c3f17a0e5b9d2846f0e4a1c7d95b3e28"
	           u"&redirect_uri=zlmr://meridel/successfullLogin&state=0123abcd");
	unsetenv ("TRACKLOFT_SITE_HOST");
	LoginAddress::buildConnectAddress (u"id", u"orvanta", u"s", address);
	EXPECT_EQ (std::u16string (address.text16 ()),
	           u"https://soundcloud.com/connect?response_type=code_and_token&client_id=id"
	           u"&redirect_uri=zlmr://orvanta/successfullLogin&state=s");
}

// The token goes wherever the check's address points: the environment may
// point the program at a server on this machine (the tests, the demo), never
// anywhere else. Seen in the addresses built, so nothing leaves the machine.
TEST (LoginAddress, OnlyALoopbackHostReplacesTheServiceHosts)
{
	struct Case
	{
		const char* setting;
		bool honoured;
	};
	const Case cases[] = {
	    {"127.0.0.1:4431", true},
	    {"127.0.0.1", true},
	    {"127.45.6.254:443", true},
	    {"localhost:8443", true},
	    {"LocalHost", true},
	    {"[::1]:4431", true},
	    {"[::1]", true},
	    {"example.invalid", false},
	    {"example.invalid:443", false},
	    {"127.0.0.1.example.invalid", false},
	    {"127.0.0.1@example.invalid", false},
	    {"127.0.0.1:4431@example.invalid", false},
	    {"127.0.0.1:4431/x", false},
	    {"127.0.0.1:", false},
	    {"127.0.0.1:65536", false},
	    {"localhost.example.invalid", false},
	    {"128.0.0.1", false},
	    {"127.0.0.256", false},
	    {"127.0.1", false},
	    {"0x7f.0.0.1", false},
	    {"[::2]", false},
	    {"::1", false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.setting);
		setenv ("TRACKLOFT_API_HOST", c.setting, 1);
		setenv ("TRACKLOFT_SITE_HOST", c.setting, 1);
		std::string host = c.honoured ? c.setting : "";
		String check;
		LoginAddress::buildTokenCheckAddress (String ("t0k"), check);
		check.makeNarrow ();
		EXPECT_EQ (std::string (check.text8 ()), "https://" + (c.honoured ? host : "api.soundcloud.com") + "/me?oauth_token=t0k");
		String connect;
		LoginAddress::buildConnectAddress (u"id", u"meridel", u"s", connect);
		connect.makeNarrow ();
		EXPECT_EQ (std::string (connect.text8 ()),
		           "https://" + (c.honoured ? host : "soundcloud.com") +
		               "/connect?response_type=code_and_token&client_id=id&redirect_uri=zlmr://meridel/successfullLogin&state=s");
	}
	unsetenv ("TRACKLOFT_API_HOST");
	unsetenv ("TRACKLOFT_SITE_HOST");
}

TEST (LoginAddress, EveryLoginGetsAStateOfItsOwn)
{
	std::set<std::u16string> seen;
	for (int i = 0; i < 20; i++)
	{
		String state;
		ASSERT_TRUE (LoginAddress::makeLoginState (state));
		std::u16string text (state.text16 ());
		EXPECT_EQ (text.size (), 32u);
		EXPECT_EQ (text.find_first_not_of (u"0123456789abcdef"), std::u16string::npos);
		seen.insert (text);
	}
	EXPECT_EQ (seen.size (), 20u);
}

TEST (LoginAddress, OnlyTheBearerTokenCharactersMakeAToken)
{
	struct Case
	{
		const char8* token;
		bool usable;
	};
	const Case cases[] = {
	    {"t0k/en", true},
	    {"A-z.0_9~+/", true},
	    {"YWJj==", true},
	    {"1-abcdef", true},
	    {"", false},
	    {"==", false},
	    {"ab cd", false},
	    {"ab&cd", false},
	    {"ab#cd", false},
	    {"ab%20cd", false},
	    {"ab=cd", false},
	    {"ab\tcd", false},
	    {"t\xc3\xa9k", false},
	    {"ab\"cd", false},
	};
	for (const Case& c : cases)
	{
		EXPECT_EQ (LoginAddress::isUsableToken (String (c.token)), c.usable) << c.token;
		String wide (c.token);
		wide.makeWide ();
		EXPECT_EQ (LoginAddress::isUsableToken (wide), c.usable) << c.token << " (wide)";
	}
	std::string longest (LoginAddress::kMaxTokenLength, 'k');
	EXPECT_TRUE (LoginAddress::isUsableToken (String (longest.c_str ())));
	longest += 'k';
	EXPECT_FALSE (LoginAddress::isUsableToken (String (longest.c_str ())));
}

// The token is one value of the check's query, whatever it holds: a "+"
// would read as a blank, "&" would add a parameter, "#" cut the address.
TEST (LoginAddress, TheTokenCheckAddressCarriesTheTokenEncoded)
{
	struct Case
	{
		const char8* token;
		const char8* query;
	};
	const Case cases[] = {
	    {"t0k/en", "oauth_token=t0k/en"},
	    {"a+b==", "oauth_token=a%2Bb%3D%3D"},
	    {"a b&c#d", "oauth_token=a%20b%26c%23d"},
	    {"\xe9", "oauth_token=%E9"},
	};
	for (const Case& c : cases)
	{
		String address;
		LoginAddress::buildTokenCheckAddress (String (c.token), address);
		address.makeNarrow ();
		std::string text = address.text8 ();
		EXPECT_EQ (text.substr (text.find ('?') + 1), c.query) << c.token;
		EXPECT_TRUE (address.isSecret ());
	}
}
