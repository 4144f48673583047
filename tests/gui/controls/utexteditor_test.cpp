// The text editor's shared buffer: encoding detection, text files, appending
// through the value, summaries and the stored forms.

#include "gui/controls/utexteditor.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fmemorystream.h"
#include "base/fstring.h"
#include "base/fupdatehandler.h"
#include "collect/cmarchive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace utexteditor_test {

// The length is passed explicitly, so zero bytes inside the text survive. The caller gets the
// reference made by new and has to release it.
UTextEditorBuffer* narrowBuffer (const std::string& bytes)
{
	auto* buffer = new UTextEditorBuffer (false);
	EXPECT_TRUE (buffer->put (bytes.data (), static_cast<uint32> (bytes.size ())));
	return buffer;
}

// Valid for a wide buffer only: getUsedSize counts bytes, so half of it is the number of
// characters. Building by length rather than up to a zero keeps terminators in the result, which
// lets the append test count them.
std::u16string wideText (UTextEditorBuffer& buffer)
{
	return std::u16string (static_cast<const char16*> (buffer.getData ()), buffer.getUsedSize () / 2);
}

// The bytes are copied out before the release, because the data pointer belongs to the stream.
std::string written (UTextEditorBuffer& buffer, bool wideOutput)
{
	auto* stream = new FMemoryStream;
	EXPECT_TRUE (buffer.saveText (*stream, wideOutput));
	std::string bytes (static_cast<const char*> (stream->getData ()), static_cast<size_t> (stream->getSize ()));
	stream->release ();
	return bytes;
}

} // namespace utexteditor_test

using namespace utexteditor_test;

TEST (UTextEditorBuffer, DetectEncodingWidensOnlyUtf8ThatSaysSo)
{
	struct Case
	{
		const char* name;
		std::string bytes;
		bool wide;
		std::u16string text;  // checked when wide
	};
	// The name is 16 characters long and replaces 16, so both texts stay 200 bytes. At 100 it
	// fills bytes 100 to 115; at 120 it runs to byte 135.
	std::string padding (200, 'x');
	std::string at100 = padding, at120 = padding;
	at100.replace (100, 16, "ENCODING=\"UTF-8\"");
	at120.replace (120, 16, "ENCODING=\"UTF-8\"");
	// The literal is split after the mark because "ab" are hex digits and would otherwise be read
	// as part of the \xBF escape. Its length is 3 + 2 + 2 = 7 bytes.
	Case cases[] = {
	    {"a mark of three bytes alone", "\xEF\xBB\xBF", false, u""},
	    {"a mark before text", std::string ("\xEF\xBB\xBF" "ab\xC3\xA9", 7), true, u"ab\u00E9"},
	    {"the name at byte 100", at100, true, u""},
	    {"the name ending past byte 128", at120, false, u""},
	    {"no mark and no name", "plain text", false, u""},
	};
	for (Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		UTextEditorBuffer* buffer = narrowBuffer (c.bytes);
		buffer->detectEncoding ();
		EXPECT_EQ (buffer->isWide (), c.wide);
		// The case at byte 100 leaves its text empty, so only its width is checked.
		if (c.wide && !c.text.empty ())
			EXPECT_EQ (wideText (*buffer), c.text);
		if (!c.wide)
			EXPECT_EQ (buffer->getUsedSize (), c.bytes.size ()) << "a narrow text keeps its bytes";
		buffer->release ();
	}
}

TEST (UTextEditorBuffer, SaveTextWritesCrLfAndConvertsWithoutTerminator)
{
	auto* buffer = new UTextEditorBuffer (true);
	buffer->put (u"a\r\nb");
	buffer->put (static_cast<char16> (0));
	EXPECT_EQ (written (*buffer, false), "a\r\nb") << "the input CR dropped, the LF made CR LF";
	// A text file carries no terminator, converted or not.
	std::string wide = written (*buffer, true);
	// Four characters of two bytes, low byte first. The length must be given, since a plain
	// literal would end at its first zero.
	EXPECT_EQ (wide, std::string ("a\0\r\0\n\0b\0", 8));
	buffer->release ();

	UTextEditorBuffer* narrow = narrowBuffer (std::string ("x\n\xE9", 3));
	// This input has a bare LF, and it too comes out as CR LF: three narrow bytes become four wide
	// characters, 8 bytes.
	EXPECT_EQ (written (*narrow, true), std::string ("x\0\r\0\n\0\xE9\0", 8)) << "widened from code page 1252";
	narrow->release ();
}

TEST (UTextEditorValue, AppendKeepsOneTerminatorAtTheEnd)
{
	auto* value = new UTextEditorValue (nullptr);
	UTextEditorBuffer* buffer = value->getBuffer ();
	ASSERT_TRUE (buffer && buffer->isWide ());
	value->appendText (u"one", false);
	EXPECT_EQ (wideText (*buffer), std::u16string (u"one\0", 4));
	// The new text has to go in front of the old terminator: 3 + 4 characters and one zero make 8.
	// A zero left in the middle would make it 9.
	value->appendText (u" two", true);
	EXPECT_EQ (wideText (*buffer), std::u16string (u"one two\0", 8));
	String text;
	value->getString (text);
	EXPECT_EQ (std::u16string (text.text16 ()), u"one two");

	// A narrow buffer takes the text as UTF-8.
	UTextEditorBuffer* narrow = narrowBuffer (std::string ("a\0", 2));
	// The test gives up its own reference straight after this, so the later reads through narrow
	// rely on the value keeping the buffer alive.
	value->setBuffer (narrow);
	narrow->release ();
	// U+00E9 becomes the two bytes C3 A9, placed between the "a" and the terminator, 4 bytes in
	// all.
	value->appendText (u"\u00E9", false);
	EXPECT_EQ (std::string (static_cast<const char*> (narrow->getData ()), narrow->getUsedSize ()),
	           std::string ("a\xC3\xA9\0", 4));
	value->release ();
}

TEST (UTextEditorBuffer, SummaryTrimsBlanksAndLineBreaks)
{
	auto* buffer = new UTextEditorBuffer (true);
	buffer->put (u"  line one\nline two");  // the limit counts from the first word
	String summary;
	// Nine characters from the first word are "line one" and the line feed, which is trimmed.
	// Counted from the leading blanks, nine would end at "line on".
	EXPECT_TRUE (buffer->getSummary (summary, 9));
	EXPECT_EQ (std::u16string (summary.text16 ()), u"line one");
	// Puts add to what is there, so the first text must go before a text of blanks alone can be
	// tried.
	buffer->clear (true);
	buffer->put (u" \n\t");
	EXPECT_FALSE (buffer->getSummary (summary, 9));
	buffer->release ();
}

TEST (UTextEditorBuffer, AttributesRestoreFromLegacyDataFirst)
{
	auto* tree = new FAttributes;
	// Four narrow bytes without a terminator. "Text" is set as well, with other contents, to show
	// which of the two wins.
	tree->setBinary ("Data", "caf\xE9", 4, true);
	tree->setString16 ("Text", u"ignored");
	tree->setInt64 ("Cursor", 3);
	auto* buffer = new UTextEditorBuffer (false);
	EXPECT_TRUE (buffer->restoreAttributes (tree));
	EXPECT_TRUE (buffer->isWide ());
	// Only the first four characters are compared, so this says nothing about a terminator after
	// them. The comparison after the second restore covers the whole buffer.
	EXPECT_EQ (wideText (*buffer).substr (0, 4), u"caf\u00E9");
	EXPECT_EQ (buffer->getCursor (), 3);
	tree->release ();

	// Stored and restored again, through "Text".
	auto* stored = new FAttributes;
	EXPECT_TRUE (buffer->storeAttributes (stored));
	auto* copy = new UTextEditorBuffer (false);
	EXPECT_TRUE (copy->restoreAttributes (stored));
	EXPECT_TRUE (copy->isWide ());
	EXPECT_EQ (wideText (*copy), u"caf\u00E9");
	EXPECT_EQ (copy->getCursor (), 3);
	stored->release ();
	copy->release ();
	buffer->release ();
}

TEST (UTextEditorBuffer, ArchiveFormRoundTripsAndTheLegacyFormIsWidened)
{
	auto* buffer = new UTextEditorBuffer (true);
	buffer->put (u"line\nzwei \u00FC");
	buffer->put (static_cast<char16> (0));
	buffer->setCursor (4);
	// The holder takes over the reference made by new, so the stream needs no release of its own.
	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	{
		CmOffsetArchive writer (stream, true, nullptr);
		ASSERT_TRUE (writer.writeObject (buffer));
	}
	stream->rewind ();
	{
		CmOffsetArchive reader (stream, false, nullptr);
		TRefHolder<CmObject> back (reader.readObject ("UTextEditorBuffer"), false);
		ASSERT_NE (back.get (), nullptr);
		auto* read = static_cast<UTextEditorBuffer*> (back.get ());
		EXPECT_TRUE (read->isWide ());
		EXPECT_EQ (read->getCursor (), 4);
		String text;
		// Declared after the holder, the value is destroyed first, while the buffer it works on is
		// still held.
		UTextEditorValue value (read);
		value.getString (text);
		EXPECT_EQ (std::u16string (text.text16 ()), u"line\nzwei \u00FC");
	}
	buffer->release ();

	// Version 0: the buffer's own form (sizes and bytes), the cursor and two
	// unused words; the narrow bytes are read in code page 1252.
	TRefHolder<FMemoryStream> legacy (new FMemoryStream, false);
	// The first size, 8, matches the raw bytes written, and the second, 5, the letters of the
	// word; three zeros fill the difference.
	legacy->writeUInt32 (8);
	legacy->writeUInt32 (5);
	legacy->writeRaw ("na\xEFve\0\0\0", 8);
	legacy->writeInt32 (2);
	legacy->writeInt32 (0);
	legacy->writeInt32 (0);
	legacy->rewind ();
	CmOffsetArchive reader (legacy, false, nullptr);
	auto* old = new UTextEditorBuffer (false);
	ASSERT_TRUE (old->readFromStream (reader));
	EXPECT_TRUE (old->isWide ());
	EXPECT_EQ (old->getCursor (), 2);
	EXPECT_EQ (wideText (*old).substr (0, 5), u"na\u00EFve");
	old->release ();

	// A legacy form cut short is refused.
	TRefHolder<FMemoryStream> cut (new FMemoryStream, false);
	// Both sizes announce 1000 bytes but three follow, so the read has to report failure.
	cut->writeUInt32 (1000);
	cut->writeUInt32 (1000);
	cut->writeRaw ("abc", 3);
	cut->rewind ();
	CmOffsetArchive cutReader (cut, false, nullptr);
	auto* damaged = new UTextEditorBuffer (false);
	EXPECT_FALSE (damaged->readFromStream (cutReader));
	damaged->release ();
}

TEST (UTextEditorBuffer, RegistryMakesAnEmptyWideBufferAndAValueWithOne)
{
	EXPECT_EQ (UTextEditorBuffer::metaClass.getVersion (), 1);
	FUnknown* made = UTextEditorBuffer::metaClass.getCreateFunction () ();
	auto* buffer = static_cast<UTextEditorBuffer*> (castToCmObject (made));
	ASSERT_NE (buffer, nullptr);
	EXPECT_TRUE (buffer->isWide ());
	EXPECT_EQ (buffer->getUsedSize (), 0u);
	buffer->release ();

	FUnknown* value = UTextEditorValue::metaClass.getCreateFunction () ();
	// The query hands out a reference of its own, released after the append; the one from the
	// create function is released at the end.
	ITextEditorValue* appender = nullptr;
	ASSERT_EQ (value->queryInterface (ITextEditorValue::iid, reinterpret_cast<void**> (&appender)), kResultOk);
	appender->appendText (u"x", false);
	appender->release ();
	auto* editorValue = static_cast<UTextEditorValue*> (castToCmObject (value));
	ASSERT_NE (editorValue->getBuffer (), nullptr);
	EXPECT_TRUE (editorValue->getBuffer ()->isWide ());
	EXPECT_FALSE (UTextEditorValue::metaClass.getClassID () == FUID ()) << "registered under a class identifier";
	value->release ();
}
