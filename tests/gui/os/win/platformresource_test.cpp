// Resources of the program read through PlatformResource.

#include "gui/os/win/platformresource.h"

#include "base/fmemorystream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST (PlatformResource, TheBuiltInTranslationTableIsARawDataResource)
{
	PlatformResource resource (PlatformResource::kRawData, "translation.xml");
	int32 size = resource.getSize ();
	ASSERT_GT (size, 1000);
	FMemoryStream* stream = resource.openStream ();
	ASSERT_NE (stream, nullptr);
	EXPECT_EQ (stream->getSize (), size);
	const char* bytes = static_cast<const char*> (stream->getData ());
	// UTF-8 with its byte-order mark and CR LF line ends.
	EXPECT_EQ (std::memcmp (bytes, "\xEF\xBB\xBF<?xml", 8), 0);
	EXPECT_NE (std::string (bytes, size).find ("?>\r\n<Translation>\r\n"), std::string::npos);
	stream->release ();
}

TEST (PlatformResource, AMissingResourceHasNoSizeAndNoStream)
{
	PlatformResource missing (PlatformResource::kRawData, "missing.xml");
	EXPECT_EQ (missing.getSize (), 0);
	EXPECT_EQ (missing.openStream (), nullptr);
	// The kind is part of the name.
	PlatformResource bitmap (PlatformResource::kBitmap, "translation.xml");
	EXPECT_EQ (bitmap.getSize (), 0);
}
