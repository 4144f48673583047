/*
 * Checks what a file type keeps in its fixed record and in its archive form, how types are found
 * by extension, and how detectors recognize a stream by its first bytes. Registered types and
 * detectors stay for the whole process, so the types are static objects and each test that needs
 * them calls registerOnce first. The detectors leave what they saw in shared variables, and a test
 * clears the call count before it relies on it.
 */
#include "base/fmemorystream.h"
#include "collect/cmarchive.h"
#include "storage/ffiletype.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace {

std::u16string fileTypeText (const ConstString& text)
{
	return text.text16 ();
}

// Registered types live as long as the process, as static objects do.
FFileType dosOnly (u"Track Layout", nullptr, u"tlkl", u"tlkx", nullptr, nullptr);
// The arguments are name, Mac type, DOS type, Unix type, MIME type and extra text. These two share
// tlkd so that the order of registration decides between them.
FFileType firstShared (u"First", nullptr, u"tlkd", nullptr, nullptr, nullptr);
FFileType secondShared (u"Second", nullptr, u"tlkd", nullptr, nullptr, nullptr);
FFileType mimeOnly (u"Mime", nullptr, nullptr, nullptr, u"application/x-tlk", nullptr);
// Not registered with the others, so only magicDetector can answer it.
FFileType magicType (u"Magic", nullptr, u"tlkm", u"tlkm", nullptr, nullptr);

// Written by countingDetector on each call. Only the count adds up; the size and the start are
// those of the latest call.
int detectorCalls = 0;
int32 lastSize = 0;
std::string lastStart;

FFileType* countingDetector (const char8* data, int32 size)
{
	detectorCalls++;
	lastSize = size;
	// Copies at most 8 bytes, and only the 5 that exist when the data is 5 bytes long.
	lastStart.assign (data, size < 8 ? size : 8);
	// Null means not recognized, so the search goes on to the other detector.
	return nullptr;
}

FFileType* magicDetector (const char8* data, int32 size)
{
	// The size is checked first, so memcmp never reads past short data.
	return size >= 8 && memcmp (data, "TLKMAGIC", 8) == 0 ? &magicType : nullptr;
}

void registerOnce ()
{
	// Registering again would put countingDetector in twice, and a single detection would then
	// count 2 calls.
	static bool done = false;
	if (done)
		return;
	done = true;
	for (FFileType* type : {&dosOnly, &firstShared, &secondShared, &mimeOnly})
		registerFileType (type);
	registerFileTypeDetector (&countingDetector);
	registerFileTypeDetector (&magicDetector);
}

//------------------------------------------------------------------------------

TEST (FileTypeRecord, HasTheLayoutComponentsRead)
{
	// 4 bytes of Mac type, 8 of DOS type and 64 of name make 76. Components read the record by
	// these offsets, so a changed or padded field would break them.
	EXPECT_EQ (sizeof (FileTypeRecord), 76u);
	EXPECT_EQ (offsetof (FileTypeRecord, dosType), 4u);
	EXPECT_EQ (offsetof (FileTypeRecord, name), 12u);
}

TEST (FFileType, RecordKeepsSevenCharactersOfTheDosType)
{
	FFileType type (std::u16string (70, u'N').c_str (), u"DATA", u"abcdefghij", u"unix", u"a/b", nullptr);
	FileTypeRecord record;
	// Filled with 0x55 so that the zero at the end of each text must have been written by toRecord
	// and was not there before.
	memset (&record, 0x55, sizeof (record));
	type.toRecord (record);
	// The first character goes into the highest byte: D is 0x44, A 0x41, T 0x54.
	EXPECT_EQ (record.macType, 0x44415441u);
	EXPECT_STREQ (record.dosType, "abcdefg");
	EXPECT_EQ (record.dosType[7], 0);
	EXPECT_EQ (std::string (record.name), std::string (63, 'N'));
	EXPECT_EQ (record.name[63], 0);

	FFileType back;
	// Set beforehand to show that fromRecord clears the texts for which the record has no field,
	// instead of leaving old ones.
	back.setUnixType (u"old");
	back.setMimeType (u"old/old");
	back.fromRecord (record);
	EXPECT_EQ (fileTypeText (back.getExtension ()), u"abcdefg");
	EXPECT_EQ (fileTypeText (back.getName ()), std::u16string (63, u'N'));
	EXPECT_TRUE (back.getUnixType ().isEmpty ());
	EXPECT_TRUE (back.getMimeType ().isEmpty ());
	EXPECT_EQ (back.getMacType (), 0x44415441u);
}

TEST (FFileType, RecordTextsConvertThroughTheCodePage)
{
	FFileType type (u"Caf\u00e9 \u20ac", nullptr, u"\u00c9x", nullptr, nullptr, nullptr);
	FileTypeRecord record;
	type.toRecord (record);
	EXPECT_STREQ (record.dosType, "\xe9x");        // lower-cased, then 1252
	EXPECT_STREQ (record.name, "Caf\xe9 \x80");

	// A component's record may fill a field to its end without a terminator.
	FileTypeRecord unterminated;
	memset (&unterminated, 'Q', sizeof (unterminated));
	// Ends only the name, at 63 characters. The DOS type stays without a terminator, and reading
	// must stop after its 8 bytes instead of running on into the name.
	unterminated.name[63] = 0;
	FFileType back;
	back.fromRecord (unterminated);
	EXPECT_EQ (fileTypeText (back.getExtension ()), u"qqqqqqqq");
	EXPECT_EQ (back.getName ().length (), 63);
}

TEST (FFileType, FoundByAnyOfItsExtensionsIgnoringCase)
{
	registerOnce ();
	EXPECT_EQ (findFileTypeByExtension (u"TLKX"), &dosOnly) << "the Unix type matches though the DOS type differs";
	EXPECT_EQ (findFileTypeByExtension (u"Tlkl"), &dosOnly);
	EXPECT_EQ (findFileTypeByExtension (u"tlkd"), &firstShared) << "the first registered wins";
	// The MIME type is compared too, again without regard to case.
	EXPECT_EQ (findFileTypeByExtension (u"Application/X-TLK"), &mimeOnly);
	EXPECT_EQ (findFileTypeByExtension (u"nothing-registered"), nullptr);
	// Several registered types have empty fields, yet an empty text must not match them.
	EXPECT_EQ (findFileTypeByExtension (u""), nullptr);
	EXPECT_EQ (findFileTypeByExtension (nullptr), nullptr);
}

TEST (FFileType, DetectorsSeeTheFirstKilobyte)
{
	registerOnce ();
	FMemoryStream empty;
	detectorCalls = 0;
	EXPECT_EQ (detectFileType (&empty), nullptr);
	EXPECT_EQ (detectorCalls, 0) << "nothing read, nobody asked";

	std::string content = "TLKMAGIC" + std::string (3000, 'x');
	FMemoryStream stream;
	stream.writeRaw (content.data (), static_cast<int64> (content.size ()));  // leaves the position at the end
	detectorCalls = 0;
	EXPECT_EQ (detectFileType (&stream), &magicType);
	EXPECT_EQ (detectorCalls, 1);
	// The stream holds 3008 bytes, but a detector gets no more than the first 1024.
	EXPECT_EQ (lastSize, 1024);
	EXPECT_EQ (lastStart, "TLKMAGIC") << "read from the start of the stream";

	FMemoryStream shortStream;
	shortStream.writeRaw ("plain", 5);
	EXPECT_EQ (detectFileType (&shortStream), nullptr);
	EXPECT_EQ (lastSize, 5);
	EXPECT_EQ (detectFileType (nullptr), nullptr);
}

TEST (FFileType, ArchiveFormKeepsMacTypeExtensionsAndName)
{
	FFileType type (u"Key Commands", u"KEYC", u"Key", u"keys", u"application/x-keys", nullptr);
	FMemoryStream stream;
	{
		// The block ends the writing archive before the stream is rewound and read.
		CmOffsetArchive archive (&stream, true, nullptr);
		ASSERT_TRUE (archive.writeObject (&type, false));
	}
	stream.rewind ();
	CmOffsetArchive archive (&stream, false, nullptr);
	CmObject* read = archive.readObject ("FFileType", false);
	FFileType* back = FFileType::cast (read);
	ASSERT_NE (back, nullptr);
	EXPECT_EQ (back->getMacType (), type.getMacType ());
	EXPECT_EQ (fileTypeText (back->getExtension ()), u"key");
	EXPECT_EQ (fileTypeText (back->getUnixType ()), u"keys");
	EXPECT_EQ (fileTypeText (back->getName ()), u"Key Commands");
	EXPECT_TRUE (back->getMimeType ().isEmpty ()) << "the MIME type is not stored";
	// readObject hands over a reference, and back is the same object, so one release is enough.
	read->release ();
}

TEST (FFileType, ShortArchiveFormFailsToRead)
{
	FMemoryStream stream;
	// Built by hand in the order of the archive form: the Mac type, then a text led by its length
	// in bytes.
	stream.writeInt32 (0x54455854);
	stream.writeInt32 (4);  // a text of 4 bytes that never comes
	stream.rewind ();
	CmOffsetArchive archive (&stream, false, nullptr);
	FFileType type;
	EXPECT_FALSE (type.readFromStream (archive));
	// Reading fails only at the text, so the Mac type read before it has already been stored.
	// After a false result the object may be partly filled.
	EXPECT_EQ (type.getMacType (), 0x54455854u);
}

TEST (FFileType, TheTextFileType)
{
	FFileType& text = FFileType::getTextFileType ();
	// Each call gives the same object, so it can be compared by address and is not the caller's to
	// release.
	EXPECT_EQ (&text, &FFileType::getTextFileType ());
	EXPECT_EQ (fileTypeText (text.getName ()), u"Text File");
	EXPECT_EQ (text.getMacType (), 0x54455854u);
	EXPECT_EQ (fileTypeText (text.getExtension ()), u"txt");
	EXPECT_EQ (fileTypeText (text.getUnixType ()), u"txt");
	EXPECT_EQ (fileTypeText (text.getMimeType ()), u"text/plain");
	EXPECT_TRUE (text.getExtraText ().isEmpty ());
}

TEST (FFileType, CopiesAndCasts)
{
	FFileType type (u"N", u"AB", u"x", nullptr, nullptr, u"EXTRA");
	// A is 0x41 and B 0x42; the two missing characters become zero bytes at the low end.
	EXPECT_EQ (type.getMacType (), 0x41420000u) << "a short code is padded with zero bytes";
	EXPECT_EQ (fileTypeText (type.getExtraText ()), u"extra");
	FFileType* copy = type.clone ();
	ASSERT_NE (copy, nullptr);
	EXPECT_TRUE (copy->isEqual (&type));
	EXPECT_EQ (fileTypeText (copy->getExtraText ()), u"extra");
	CmObject other;
	EXPECT_FALSE (copy->isEqual (&other));
	EXPECT_EQ (FFileType::cast (&other), nullptr);
	EXPECT_EQ (FFileType::cast (nullptr), nullptr);
	// clone made a separate object that belongs to the test, unlike type, which ends with its
	// scope.
	copy->release ();
}

} // namespace
