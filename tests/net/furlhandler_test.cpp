#include "base/fstream.h"
#include "nettest.h"
#include "storage/fnfilesystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

namespace {

// A private folder under /tmp, seen through drive Z:.
struct FileUrlTest: ::testing::Test
{
	std::string root;

	void SetUp () override
	{
		nettest::startUp ();
		char pattern[] = "/tmp/trackloft-net-XXXXXX";
		ASSERT_NE (mkdtemp (pattern), nullptr);
		root = pattern;
	}
	void TearDown () override
	{
		std::error_code ignored;
		std::filesystem::remove_all (root, ignored);
	}

	void writeFile (const std::string& relative, const std::string& bytes)
	{
		std::filesystem::create_directories (std::filesystem::path (root + "/" + relative).parent_path ());
		std::ofstream out (root + "/" + relative, std::ios::binary);
		out << bytes;
	}

	// The file part of a file URL for a host path below the folder.
	std::u16string filePart (const std::string& encodedRelative)
	{
		std::u16string part = u"Z:";
		for (char c : root + "/" + encodedRelative)
			part += static_cast<char16_t> (static_cast<unsigned char> (c));
		return part;
	}

	static std::string readAll (FStream* stream)
	{
		std::string bytes;
		char buffer[64];
		int64 n = 0;
		while ((n = stream->readRaw (buffer, sizeof (buffer))) > 0)
			bytes.append (buffer, static_cast<size_t> (n));
		return bytes;
	}
};

TEST_F (FileUrlTest, OpensTheDecodedNativeFileWithItsLength)
{
	writeFile ("My Files/a.txt", "content of a");
	FUrl url (u"file", u"", 0, filePart ("My%20Files/a.txt").c_str (), u"", u"");
	FUrlHandler* handler = url.getHandler ();
	ASSERT_NE (handler, nullptr);
	EXPECT_TRUE (handler->isA ("FUrlFileHandler"));
	EXPECT_EQ (handler->getStream (), nullptr);

	ASSERT_TRUE (handler->open ());
	EXPECT_EQ (handler->getContentLength (), 12);
	ASSERT_NE (handler->getStream (), nullptr);
	EXPECT_EQ (readAll (handler->getStream ()), "content of a");

	EXPECT_TRUE (handler->close ());
	EXPECT_EQ (handler->getStream (), nullptr);
	EXPECT_FALSE (handler->close ()) << "not open";
}

TEST_F (FileUrlTest, OpeningAgainKeepsOnlyTheNewestStream)
{
	writeFile ("b.txt", "bb");
	FUrl url (u"file", u"", 0, filePart ("b.txt").c_str (), u"", u"");
	FUrlHandler* handler = url.getHandler ();
	ASSERT_TRUE (handler->open ());
	ASSERT_TRUE (handler->open ());
	EXPECT_EQ (readAll (handler->getStream ()), "bb");
	EXPECT_TRUE (handler->close ());
	EXPECT_FALSE (handler->close ());
}

TEST_F (FileUrlTest, AMissingFileDoesNotOpen)
{
	FUrl url (u"file", u"", 0, filePart ("missing.txt").c_str (), u"", u"");
	FUrlHandler* handler = url.getHandler ();
	ASSERT_NE (handler, nullptr);
	EXPECT_FALSE (handler->open ());
	EXPECT_EQ (handler->getStream (), nullptr);
	EXPECT_EQ (handler->getContentLength (), 0);
	IByteStream* stream = nullptr;
	EXPECT_EQ (url.getStream (&stream), kResultFalse);
}

TEST_F (FileUrlTest, TheUrlInterfaceHandsOutTheHandlersByteStream)
{
	writeFile ("c.bin", "xyz");
	std::u16string text = u"file://" + filePart ("c.bin");
	FUrl url (text.c_str ());
	IByteStream* stream = nullptr;
	ASSERT_EQ (url.getStream (&stream), kResultOk);
	ASSERT_NE (stream, nullptr);
	char buffer[8] = {};
	int32 got = 0;
	EXPECT_EQ (stream->read (buffer, 8, &got), kResultOk);
	EXPECT_EQ (std::string (buffer, static_cast<size_t> (got)), "xyz");
	EXPECT_TRUE (url.getHandler ()->close ());
}

FUrlHandler* noHandler (FUrl*)
{
	return nullptr;
}

FUrlHandler* fileHandler (FUrl* url)
{
	return new FUrlFileHandler (url);
}

TEST (ProtocolRegistry, TheFirstEntryGivesThePortAndTheFirstHandlerWins)
{
	nettest::startUp ();
	registerProtocol (u"test-proto", 1234, &noHandler);
	registerProtocol (u"test-proto", 4321, &fileHandler);
	FUrl url (u"test-proto://h/f");
	EXPECT_EQ (url.getPort (), 1234);
	FUrlHandler* handler = url.getHandler ();
	ASSERT_NE (handler, nullptr) << "an entry that makes no handler is passed over";
	EXPECT_EQ (handler->getUrl (), &url);

	FUrl file (u"file://C:/x");
	EXPECT_EQ (file.getPort (), 0);
	FUrl defaults (u"test-proto", u"h", u"f");
	EXPECT_EQ (defaults.getPort (), 1234);
	EXPECT_EQ (std::u16string (defaults.getFolder ().text16 ()), u"test-proto://h:1234");
}

TEST (FUrlStream, IsASocketStreamThatKnowsItsUrl)
{
	nettest::startUp ();
	FUrl url (u"http://h/");
	FUrlStream* stream = new FUrlStream (true);
	stream->setUrl (&url);
	EXPECT_TRUE (stream->isKindOf ("NStream"));
	EXPECT_EQ (FUrlStream::cast (stream), stream);
	EXPECT_EQ (FUrlStream::cast (static_cast<CmObject*> (&url)), nullptr);
	FUrlStream* copy = stream->clone ();
	EXPECT_EQ (copy->getUrl (), &url);
	copy->release ();
	stream->release ();
}

} // namespace
