/*
 * Checks a fresh upload request's defaults, then what a clone shares with its source and what it
 * owns. Requests and list strings are reference counted: a list takes its own reference on add, so
 * the creator still has to release the one it got from new.
 */
#include "uploadrequest.h"

#include "collect/cmstring.h"

#include <gtest/gtest.h>

TEST (UploadRequest, StartsAtTheDefaultsOfAnUploadWithNothingNamed)
{
	UploadRequest* request = new UploadRequest;
	EXPECT_STREQ (request->className (), "UploadRequest");
	EXPECT_TRUE (request->isKindOf ("CmObject"));
	EXPECT_FALSE (request->isA ("CmObject"));
	EXPECT_EQ (request->tempo, -1.0);
	EXPECT_EQ (request->license, "all-rights-reserved");
	EXPECT_EQ (request->sharing, "private");
	EXPECT_TRUE (request->commentable);
	EXPECT_TRUE (request->streamable);
	EXPECT_FALSE (request->downloadable);
	EXPECT_EQ (request->releaseDate.getJulianDay (), 0u);
	EXPECT_EQ (request->host, nullptr);
	EXPECT_TRUE (request->title.isEmpty ());
	EXPECT_TRUE (request->trackType.isEmpty ());
	EXPECT_TRUE (request->publishers.isEmpty ());
	EXPECT_TRUE (request->keywords.isEmpty ());

	// Filled beforehand so that the empty result proves getFilePath clears the caller's string
	// when no audio file is set.
	FString path ("left over");
	request->getFilePath (path);
	EXPECT_TRUE (path.isEmpty ());
	request->release ();
}

TEST (UploadRequest, CloneSharesTheListStringsAndCopiesTheValues)
{
	UploadRequest* defaults = new UploadRequest;
	CmString* soundcloud = new CmString ("soundcloud");
	defaults->publishers.add (soundcloud);
	defaults->keywords.add (new CmString ("ambient"));
	defaults->keywords.at (0)->release ();  // the list keeps the only reference
	// No object lies at this address; it is only compared, so cloning and releasing a request must
	// not dereference its host.
	defaults->host = reinterpret_cast<ZlmrApplication*> (0x1234);
	defaults->sharing.assign ("public");
	defaults->tempo = 98.5;
	defaults->audioFile.setNativePath (u"Z:\\music\\song.wav");
	defaults->releaseDate.setYear (2012);

	UploadRequest* copy = static_cast<UploadRequest*> (defaults->clone ());
	ASSERT_NE (copy, nullptr);
	EXPECT_STREQ (copy->className (), "UploadRequest");
	// Compares pointers, not text: the clone's list holds the very same string object.
	EXPECT_EQ (copy->publishers.at (0), soundcloud);
	EXPECT_EQ (copy->keywords.at (0), defaults->keywords.at (0));
	EXPECT_EQ (copy->host, defaults->host);
	EXPECT_EQ (copy->sharing, "public");
	EXPECT_EQ (copy->tempo, 98.5);
	EXPECT_EQ (copy->releaseDate.getJulianDay (), defaults->releaseDate.getJulianDay ());
	FString path;
	copy->getFilePath (path);
	EXPECT_EQ (path, ConstString (u"Z:\\music\\song.wav"));

	// Values are copies: changing the clone leaves the defaults alone.
	copy->sharing.assign ("private");
	copy->publishers.add (new CmString ("other"));
	// Index 1, as the shared string is at 0; this drops the creation reference and leaves the
	// clone's list as owner.
	copy->publishers.at (1)->release ();
	EXPECT_EQ (defaults->sharing, "public");
	EXPECT_EQ (defaults->publishers.getCount (), 1);

	// The shared string outlives the record that made it.
	defaults->release ();
	EXPECT_EQ (static_cast<CmString*> (copy->publishers.at (0))->getString (), "soundcloud");
	// Drops the test's own reference, so the next check reads a string that only the clone's list
	// keeps alive.
	soundcloud->release ();
	EXPECT_EQ (static_cast<CmString*> (copy->publishers.at (0))->getString (), "soundcloud");
	copy->release ();
}
