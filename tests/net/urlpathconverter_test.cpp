/*
 * Checks the conversion between native paths and file URLs: a native path becomes a FUrl with
 * slashes, a file URL is decoded into a native path, and other URLs, plain FPath objects and null
 * are turned down. The tests call one converter directly, naming the target class, and then repeat
 * the conversion through the shared registry. What convert answers is a new object that the caller
 * releases, while canConvert answers a result code.
 */
#include "base/fstring.h"
#include "nettest.h"
#include "net/urlpathconverter.h"
#include "storage/fnpath.h"

#include <gtest/gtest.h>

#include <string>

namespace urlpathconverter_test {

namespace {

// A null from text16 becomes an empty string, since a std::u16string cannot be built from null.
std::u16string text (const ConstString& s)
{
	return s.text16 () ? std::u16string (s.text16 ()) : std::u16string ();
}

std::u16string fullPath (FPath& path)
{
	String out;
	path.getFullPath (out);
	// text reads the wide form, so the string is made wide first.
	out.makeWide ();
	return text (out);
}

struct UrlPathConverterTest: ::testing::Test
{
	UrlPathConverter* converter = new UrlPathConverter;

	void SetUp () override { nettest::startUp (); }
	void TearDown () override { converter->release (); }
};

TEST_F (UrlPathConverterTest, NativePathBecomesAFileUrlAndComesBack)
{
	FNPath path (u"C:\\Temp\\a b.txt", FPath::kFile);
	FUnknown* made = converter->convert (static_cast<FPath*> (&path), "FUrl");
	FUrl* url = FUrl::cast (made);
	ASSERT_NE (url, nullptr);
	EXPECT_EQ (text (url->getProtocol ()), u"file");
	EXPECT_EQ (text (url->getHost ()), u"");
	EXPECT_EQ (text (url->getFile ()), u"C:/Temp/a b.txt") << "slashes, not percent-encoded";
	// The host is empty and the drive belongs to the file part, so two slashes stand before C:,
	// not three.
	EXPECT_EQ (fullPath (*url), u"file://C:/Temp/a b.txt");
	EXPECT_EQ (text (url->getName ()), u"a b.txt") << "the path part is derived";

	// made is the source of the way back and url points to the same object, so it is released
	// last.
	FUnknown* back = converter->convert (made, "FNPath");
	FNPath* native = FNPath::cast (back);
	ASSERT_NE (native, nullptr);
	EXPECT_EQ (fullPath (*native), u"C:\\Temp\\a b.txt");
	EXPECT_TRUE (native->isFile ());
	back->release ();
	made->release ();
}

TEST_F (UrlPathConverterTest, FileUrlIsDecodedIntoANativePath)
{
	FUrl url (u"file://C:/Temp/a%20b.txt");
	// The source decides what is made: asked for the general class CmObject, a file URL gives an
	// FNPath, with %20 decoded and the slashes turned round.
	FUnknown* made = converter->convert (static_cast<FPath*> (&url), "CmObject");
	ASSERT_NE (FNPath::cast (made), nullptr);
	EXPECT_EQ (fullPath (*FNPath::cast (made)), u"C:\\Temp\\a b.txt");
	made->release ();
}

TEST_F (UrlPathConverterTest, OtherUrlsAndObjectsAreNotConverted)
{
	FUrl http (u"http://example.test/a.txt");
	EXPECT_EQ (converter->convert (static_cast<FPath*> (&http), "FNPath"), nullptr);
	EXPECT_EQ (converter->canConvert (static_cast<FPath*> (&http), "FNPath"), kResultFalse);
	// The text is a native one; the object is turned down for its class, as it is neither an
	// FNPath nor a FUrl.
	FPath plain (u"C:\\a.txt", FPath::kFile);
	EXPECT_EQ (converter->convert (static_cast<FPath*> (&plain), "FUrl"), nullptr) << "an abstract path";
	EXPECT_EQ (converter->convert (nullptr, "FUrl"), nullptr);
}

TEST_F (UrlPathConverterTest, CanConvertByClassName)
{
	FNPath path (u"C:\\a.txt", FPath::kFile);
	FUrl file (u"file://C:/a.txt");
	FUrl http (u"http://h/a.txt");
	// A native path converts to FUrl, a file URL to FNPath, and both to the general class FPath,
	// but neither to its own class. The http URL and null are refused even for a target that a
	// file URL reaches.
	struct Case
	{
		FUnknown* source;
		const char* className;
		tresult answer;
	} cases[] = {
	    {static_cast<FPath*> (&path), "FUrl", kResultOk},      {static_cast<FPath*> (&path), "FPath", kResultOk},
	    {static_cast<FPath*> (&path), "CmObject", kResultOk},  {static_cast<FPath*> (&path), "FNPath", kResultFalse},
	    {static_cast<FPath*> (&path), "CmString", kResultFalse}, {static_cast<FPath*> (&file), "FNPath", kResultOk},
	    {static_cast<FPath*> (&file), "FPath", kResultOk},     {static_cast<FPath*> (&file), "FUrl", kResultFalse},
	    {static_cast<FPath*> (&http), "FNPath", kResultFalse}, {nullptr, "FNPath", kResultFalse},
	};
	for (const Case& c : cases)
		EXPECT_EQ (converter->canConvert (c.source, c.className), c.answer) << c.className;
}

TEST_F (UrlPathConverterTest, AnswersTheConverterInterface)
{
	void* found = nullptr;
	ASSERT_EQ (converter->queryInterface (IConverter::iid, &found), kResultOk);
	EXPECT_EQ (found, static_cast<IConverter*> (converter));
	// queryInterface answers with a reference of its own, given back here; TearDown releases the
	// one from new.
	static_cast<IConverter*> (found)->release ();
	char8 idText[64] = {};
	IConverter::iid.toString (idText);
	EXPECT_STREQ (idText, "674F2C333D884CB1846E53421B17F64D");
	EXPECT_STREQ (converter->className (), "UrlPathConverter");
	EXPECT_TRUE (converter->isKindOf ("ObjectConverter", true));
}

TEST_F (UrlPathConverterTest, InstallsOnceIntoTheConverterRegistry)
{
	// The registry is shared by the process, so the count is compared with what it was before. For
	// it to rise by one, the converter must not have been installed earlier.
	int32 before = Converter::instance ().getCount ();
	installUrlPathConverter ();
	installUrlPathConverter ();
	EXPECT_EQ (Converter::instance ().getCount (), before + 1);

	FNPath path (u"C:\\Temp\\x.txt", FPath::kFile);
	EXPECT_TRUE (Converter::instance ().canConvert (static_cast<FPath*> (&path), "FUrl"));
	FUnknown* made = Converter::instance ().convert (static_cast<FPath*> (&path), "FUrl");
	ASSERT_NE (FUrl::cast (made), nullptr);
	EXPECT_EQ (text (FUrl::cast (made)->getFile ()), u"C:/Temp/x.txt");
	made->release ();
}

} // namespace

} // namespace urlpathconverter_test
