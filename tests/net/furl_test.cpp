#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fmemorystream.h"
#include "collect/cmarchive.h"
#include "nettest.h"

#include <gtest/gtest.h>

#include <string>

namespace furl_test {

namespace {

std::u16string text (const ConstString& s)
{
	return s.text16 () ? std::u16string (s.text16 ()) : std::u16string ();
}

std::u16string fullPath (FUrl& url)
{
	String out;
	url.getFullPath (out);
	return text (out);
}

struct UrlTest: ::testing::Test
{
	void SetUp () override { nettest::startUp (); }
};

using FUrlTest = UrlTest;

TEST_F (FUrlTest, ParsesEveryFieldAndDerivesThePath)
{
	FUrl url (u"  http://anna:secret@example.test:8080/a/b.html ");
	EXPECT_EQ (text (url.getProtocol ()), u"http");
	EXPECT_EQ (text (url.getUser ()), u"anna");
	EXPECT_EQ (text (url.getPassword ()), u"secret");
	EXPECT_EQ (text (url.getHost ()), u"example.test");
	EXPECT_EQ (url.getPort (), 8080);
	EXPECT_EQ (text (url.getFile ()), u"a/b.html");
	EXPECT_EQ (text (url.getFolder ()), u"http://example.test:8080/a");
	EXPECT_EQ (text (url.getName ()), u"b.html");
	EXPECT_EQ (url.getType (), FPath::kFile);
	EXPECT_EQ (fullPath (url), u"http://example.test:8080/a/b.html") << "user and password are never written";
}

TEST_F (FUrlTest, ParseCases)
{
	struct Case
	{
		const char16_t* input;
		const char16_t* host;
		uint16 port;
		const char16_t* file;
		const char16_t* user;
		const char16_t* password;
		const char16_t* folder;
		const char16_t* name;
		uint16 type;
		const char16_t* full;
	};
	const Case cases[] = {
	    // The registry gives the default port; the text ends with the slash.
	    {u"http://example.test", u"example.test", 80, u"", u"", u"", u"http://example.test:80", u"", FPath::kFolder,
	     u"http://example.test:80/"},
	    // A user part without ":" sets neither user nor password.
	    {u"http://anna@example.test/x", u"example.test", 80, u"x", u"", u"", u"http://example.test:80", u"x",
	     FPath::kFile, u"http://example.test:80/x"},
	    {u"http://h:0/dir/sub/", u"h", 0, u"dir/sub/", u"", u"", u"http://h/dir", u"sub", FPath::kFolder,
	     u"http://h/dir/sub/"},
	    // A port that is no number is 0.
	    {u"http://h:abc/f", u"h", 0, u"f", u"", u"", u"http://h", u"f", FPath::kFile, u"http://h/f"},
	    {u"http://u:p:q@h:65537/", u"h", 1, u"", u"u", u"p:q", u"http://h:1", u"", FPath::kFolder, u"http://h:1/"},
	    // An unknown protocol has no default port.
	    {u"gopher://h/f", u"h", 0, u"f", u"", u"", u"gopher://h", u"f", FPath::kFile, u"gopher://h/f"},
	};
	for (const Case& c : cases)
	{
		FUrl url (c.input);
		SCOPED_TRACE (&c - cases);
		EXPECT_EQ (text (url.getHost ()), c.host);
		EXPECT_EQ (url.getPort (), c.port);
		EXPECT_EQ (text (url.getFile ()), c.file);
		EXPECT_EQ (text (url.getUser ()), c.user);
		EXPECT_EQ (text (url.getPassword ()), c.password);
		EXPECT_EQ (text (url.getFolder ()), c.folder);
		EXPECT_EQ (text (url.getName ()), c.name);
		EXPECT_EQ (url.getType (), c.type);
		EXPECT_EQ (fullPath (url), c.full);
	}
}

TEST_F (FUrlTest, AFileTextKeepsEverythingAfterTheProtocolAndLeavesThePathAlone)
{
	FUrl url (u"file:///home/me/My%20Files/a.txt");
	EXPECT_EQ (text (url.getFile ()), u"/home/me/My%20Files/a.txt");
	EXPECT_TRUE (url.getFolder ().isEmpty ()) << "parse does not derive the path of a file URL";
	EXPECT_EQ (fullPath (url), u"file:///home/me/My%20Files/a.txt");

	url.updatePath ();
	EXPECT_EQ (text (url.getFolder ()), u"file:///home/me/My%20Files");
	EXPECT_EQ (text (url.getName ()), u"a.txt");
	EXPECT_EQ (url.getType (), FPath::kFile);

	FUrl folder (u"file", u"", 0, u"C:/dir/", u"", u"");
	EXPECT_EQ (text (folder.getFolder ()), u"file://C:");
	EXPECT_EQ (text (folder.getName ()), u"dir");
	EXPECT_EQ (folder.getType (), FPath::kFolder);
}

TEST_F (FUrlTest, ATextWithoutProtocolKeepsThePreviousOne)
{
	FUrl url (u"http://first.test/a");
	url.parse (u"second.test:81/b/c");
	EXPECT_EQ (text (url.getProtocol ()), u"http");
	EXPECT_EQ (text (url.getHost ()), u"second.test");
	EXPECT_EQ (url.getPort (), 81);
	EXPECT_EQ (text (url.getFile ()), u"b/c");
}

TEST_F (FUrlTest, ProtocolsAreMatchedExactly)
{
	FUrl url (u"HTTP://example.test/");
	EXPECT_EQ (url.getPort (), 0);
	EXPECT_FALSE (url.ensureHandler ());
	EXPECT_EQ (url.getHandler (), nullptr);
	IByteStream* stream = reinterpret_cast<IByteStream*> (1);
	EXPECT_EQ (url.getStream (&stream), kResultFalse);
	EXPECT_EQ (url.getStream (nullptr), kInvalidArgument);
}

TEST_F (FUrlTest, DescendEncodesTheNameAndAscendClimbsBack)
{
	FUrl url (u"http://h/a/");
	url.descend (u"my file", FPath::kFile);
	EXPECT_EQ (text (url.getFile ()), u"a/my%20file");
	EXPECT_EQ (text (url.getName ()), u"my%20file");
	EXPECT_EQ (text (url.getFolder ()), u"http://h:80/a");

	url.descend (u"sub", FPath::kFolder);
	EXPECT_EQ (text (url.getFile ()), u"a/my%20file/sub/");
	EXPECT_EQ (url.getType (), FPath::kFolder);

	EXPECT_TRUE (url.ascend ());
	EXPECT_EQ (text (url.getFile ()), u"a/my%20file/");
	EXPECT_TRUE (url.ascend ());
	EXPECT_TRUE (url.ascend ());
	EXPECT_TRUE (url.isRoot ());
	EXPECT_FALSE (url.ascend ());
	EXPECT_EQ (url.getType (), FPath::kFolder);

	url.descend (u"top", FPath::kFile);
	EXPECT_EQ (text (url.getFile ()), u"top") << "no slash before the first name";
}

TEST_F (FUrlTest, SetNameEncodesTheNameButKeepsTheFilePart)
{
	FUrl url (u"http://h/a/b");
	url.setName (u"c d");
	EXPECT_EQ (text (url.getName ()), u"c%20d");
	EXPECT_EQ (text (url.getFile ()), u"a/b");
}

TEST (UrlEncoding, EncodesUtf8BytesExceptTheKeptOnes)
{
	struct Case
	{
		const char16_t* plain;
		const char16_t* encoded;
	};
	const Case cases[] = {
	    {u"\u00e4", u"%c3%a4"},
	    {u"\t", u"%09"},
	    {u"a b:c", u"a%20b%3ac"},
	    {u"-./09AZaz&+=?_~", u"-./09AZaz&+=?_~"},
	    {u"%", u"%25"},
	    {u"\U0001F600", u"%f0%9f%98%80"},
	};
	for (const Case& c : cases)
	{
		String s (c.plain);
		urlEncode (s);
		EXPECT_EQ (text (s), c.encoded);
		urlDecode (s);
		EXPECT_EQ (text (s), c.plain);
	}
}

TEST (UrlEncoding, DecodeCases)
{
	struct Case
	{
		const char16_t* encoded;
		const char16_t* plain;
	};
	const Case cases[] = {
	    {u"%C3%A4", u"\u00e4"},
	    {u"%2541", u"%41"},  // a decoded "%" is not decoded again
	    {u"%4g", u"@"},      // a character that is no hex digit counts as 0
	    {u"a%4", u"a%4"},    // too short: kept
	    {u"a%", u"a%"},
	    {u"%ff", u"\ufffd"},  // no UTF-8
	};
	for (const Case& c : cases)
	{
		String s (c.encoded);
		urlDecode (s);
		EXPECT_EQ (text (s), c.plain);
	}
}

TEST_F (FUrlTest, CopiesCompareEqualAndGetAHandlerOfTheirOwn)
{
	FUrl url (u"file", u"", 0, u"C:/a.txt", u"", u"");
	ASSERT_TRUE (url.ensureHandler ());
	FUrl copy (url);
	EXPECT_TRUE (copy == url);
	EXPECT_TRUE (url.isEqual (&copy));
	ASSERT_NE (copy.getHandler (), nullptr);
	EXPECT_NE (copy.getHandler (), url.getHandler ());
	EXPECT_EQ (copy.getHandler ()->getUrl (), &copy);

	FUrl other (u"http://anna:x@h/a");
	FUrl same (u"http://anna:y@h/a");
	EXPECT_FALSE (other == same) << "passwords differ";
	same = other;
	EXPECT_TRUE (other == same);
	EXPECT_EQ (text (same.getFolder ()), u"http://h:80");
}

TEST_F (FUrlTest, AttributesHoldTheFields)
{
	FUrl url (u"http://anna:secret@h:81/a/b");
	FAttributes attributes;
	EXPECT_TRUE (url.storeAttributes (&attributes));
	FUrl restored;
	EXPECT_TRUE (restored.restoreAttributes (&attributes));
	EXPECT_TRUE (restored == url);
	EXPECT_EQ (text (restored.getName ()), u"b");

	FAttributes empty;
	FUrl bare (u"http://h/");
	EXPECT_TRUE (bare.storeAttributes (&empty));
	String value;
	EXPECT_FALSE (empty.getString ("File", value)) << "an empty file part is not written";
	EXPECT_FALSE (empty.getString ("User", value));
	FUrl keepsPort (u"http://x:99/");
	EXPECT_TRUE (keepsPort.restoreAttributes (&empty));
	EXPECT_EQ (keepsPort.getPort (), 80);
}

TEST_F (FUrlTest, AnArchiveCarriesTheFieldsAndThePathIsDerivedAgain)
{
	FUrl url (u"http://anna:secret@h:81/a/b");
	FMemoryStream stream;
	{
		CmOffsetArchive archive (&stream, true, nullptr);
		EXPECT_TRUE (archive.writeObject (&url, false));
		EXPECT_EQ (archive.getError (), 0);
	}
	stream.seek (0, FStreamer::kSeekSet);
	CmOffsetArchive archive (&stream, false, nullptr);
	CmObject* read = archive.readObject ("FPath", false);
	ASSERT_NE (read, nullptr);
	FUrl* restored = FUrl::cast (read);
	ASSERT_NE (restored, nullptr);
	EXPECT_TRUE (*restored == url);
	EXPECT_EQ (text (restored->getFolder ()), u"http://h:81/a");
	EXPECT_EQ (archive.getClassVersion ("FUrl"), 1);
	read->release ();
}

TEST_F (FUrlTest, TheIUrlInterfaceReadsAndReplacesTheUrl)
{
	FUnknown* made = ClassFactory::instance ()->createInstanceByID (IUrl::iid);
	ASSERT_NE (made, nullptr);
	auto* iurl = static_cast<IUrl*> (made);
	EXPECT_EQ (iurl->setUrl (u"http://anna:pw@h:81/a"), kResultOk);
	char16 buffer[1024];
	EXPECT_EQ (iurl->getUrl (buffer), kResultOk);
	EXPECT_EQ (std::u16string (buffer), u"http://h:81/a");

	EXPECT_EQ (iurl->set (u"http", u" other ", 82, u"x/y"), kResultOk);
	FUrl* url = FUrl::cast (static_cast<FUnknown*> (iurl));
	ASSERT_NE (url, nullptr);
	EXPECT_EQ (text (url->getHost ()), u"other");
	EXPECT_TRUE (url->getUser ().isEmpty ());
	EXPECT_EQ (text (url->getName ()), u"y");

	// A long text is cut at 1023 characters.
	std::u16string longFile (2000, u'f');
	iurl->set (u"http", u"h", 0, longFile.c_str ());
	EXPECT_EQ (iurl->getUrl (buffer), kResultOk);
	EXPECT_EQ (std::u16string (buffer).size (), 1023u);
	iurl->release ();
}

TEST_F (FUrlTest, CastAnswersOnlyUrls)
{
	FUrl url (u"http://h/");
	FPath path;
	EXPECT_EQ (FUrl::cast (static_cast<CmObject*> (&url)), &url);
	EXPECT_EQ (FUrl::cast (static_cast<CmObject*> (&path)), nullptr);
	EXPECT_EQ (FUrl::cast (static_cast<CmObject*> (nullptr)), nullptr);
	EXPECT_EQ (FUrl::cast (static_cast<FUnknown*> (static_cast<FObject*> (&path))), nullptr);
	EXPECT_EQ (FUrl::cast (static_cast<FUnknown*> (static_cast<FObject*> (&url))), &url);
}

} // namespace

} // namespace furl_test
