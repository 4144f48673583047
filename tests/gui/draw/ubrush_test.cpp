/*
 * Checks how brushes, pens and line styles behave as values and how they are saved. A brush goes
 * through a word archive, an object record in a memory stream and an attribute tree; a pen goes
 * through the word archive and refuses attributes. The archive forms drop the colour's alpha and
 * return it opaque, while the attribute form keeps it, so the comparisons after a round trip
 * differ by route. A pen's line style takes part in copies and clones but not in its archive form.
 */
#include "gui/draw/ubrush.h"

#include "base/fattributes.h"
#include "base/fmemorystream.h"
#include "gui/draw/valuearchive.h"

#include <gtest/gtest.h>

TEST (UBrush, DefaultsAndCopies)
{
	UBrush brush;
	EXPECT_EQ (brush.getColor (), UColor (1));
	EXPECT_FALSE (brush.getAntialias ());

	UBrush red (12);
	red.setAntialias (true);
	UBrush copy (red);
	EXPECT_TRUE (copy.getAntialias ());
	EXPECT_TRUE (copy == red);
	TRefHolder<CmObject> clone (red.clone (), false);
	EXPECT_TRUE (*static_cast<UBrush*> (clone.get ()) == red);

	brush = red;
	EXPECT_TRUE (brush == red);
	brush.setAntialias (false);
	EXPECT_TRUE (brush != red);
	// Same colour as red but with the flag off, so the flag alone makes two brushes unequal.
	EXPECT_TRUE (UBrush (UColor (12)) != red);
}

TEST (UBrush, ArchiveFormAndVersionOneKeepsTheFlag)
{
	UBrush brush (UColor (0x80102030u));
	brush.setAntialias (true);
	ValueArchive archive;
	ASSERT_TRUE (archive.write (brush));
	// The colour (red, blue, green), 0, 1, the float 1.0 as two words, the flag.
	EXPECT_EQ (archive.words (),
	           (std::vector<uint16> {0x1000, 0x3000, 0x2000, 0, 1, 0x0000, 0x3F80, 1}));

	UBrush current;
	EXPECT_TRUE (archive.read (current, 2));
	EXPECT_TRUE (current.getAntialias ());
	// Each byte becomes the high byte of a 16-bit channel, so 0x10 is 0x1000. The alpha 0x80 was
	// not among the words, hence the full 0xFFFF.
	EXPECT_EQ (current.getColor (), UColor (0x1000, 0x2000, 0x3000, 0xFFFF));

	// A version 1 reader stops before the flag and leaves it as it was.
	for (bool before : {false, true})
	{
		UBrush old;
		old.setAntialias (before);
		// The stored flag is the opposite of the reader's in both rounds, so a reader that took it
		// from the archive would fail each time.
		brush.setAntialias (!before);
		ValueArchive older;
		ASSERT_TRUE (older.write (brush));
		EXPECT_TRUE (older.read (old, 1));
		EXPECT_EQ (old.getAntialias (), before);
		EXPECT_EQ (old.getColor (), current.getColor ());
	}
}

TEST (UBrush, ArchiveRecordCarriesVersionTwo)
{
	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	UBrush brush (21);
	brush.setAntialias (true);
	{
		// The inner block ends the writer before the stream is rewound for the reader.
		CmOffsetArchive writer (stream, true, nullptr);
		ASSERT_TRUE (writer.writeObject (&brush));
	}
	stream->rewind ();
	CmOffsetArchive reader (stream, false, nullptr);
	TRefHolder<CmObject> back (reader.readObject ("UBrush"), false);
	ASSERT_NE (back.get (), nullptr);
	auto* read = static_cast<UBrush*> (back.get ());
	EXPECT_TRUE (read->getAntialias ());
	// Packed values are compared because the archive returns alpha as 0xFFFF; packing keeps the
	// high byte of a channel and so hides a difference in the low one.
	EXPECT_EQ (read->getColor ().getARGB (), UColor (21).getARGB ());
}

TEST (UBrush, AttributesNestTheColour)
{
	UBrush brush (UColor (0x40FF0000u));
	brush.setAntialias (true);
	TRefHolder<FAttributes> attributes (new FAttributes, false);
	ASSERT_TRUE (brush.storeAttributes (attributes));
	FAttributes* color = attributes->getSubAttributes ("Color");
	ASSERT_NE (color, nullptr);
	EXPECT_EQ (color->getInt64 ("Red"), 0xFF00);
	EXPECT_EQ (attributes->getInt64 ("Antialias"), 1);

	UBrush back;
	EXPECT_TRUE (back.restoreAttributes (attributes));
	EXPECT_TRUE (back == brush);
}

TEST (UPen, DefaultsAndCopiesKeepTheLineStyle)
{
	UPen pen;
	EXPECT_EQ (pen.getColor (), UColor (0));
	EXPECT_EQ (pen.getWidth (), 1);
	EXPECT_EQ (pen.getStyle (), UPen::kSolid);
	EXPECT_TRUE (pen.getLineStyle ().isPlainSolid ());
	EXPECT_FALSE (pen.getAntialias ());

	LineStyle dashes;
	dashes.cap = 1;
	dashes.dashCount = 2;
	dashes.dashes[0] = 4;
	dashes.dashes[1] = 2;
	UPen custom (18);
	// The style number and the dash pattern are separate settings, and a copy has to carry both.
	custom.setStyle (UPen::kCustom);
	custom.setLineStyle (dashes);
	custom.setWidth (3);
	UPen copy (custom);
	EXPECT_EQ (copy.getLineStyle (), dashes);
	EXPECT_EQ (copy.getWidth (), 3);
	UPen assigned;
	assigned = custom;
	EXPECT_EQ (assigned.getLineStyle (), dashes);
	EXPECT_EQ (assigned.getColor (), UColor (18));
	TRefHolder<CmObject> clone (custom.clone (), false);
	EXPECT_EQ (static_cast<UPen*> (clone.get ())->getLineStyle ().dashes[1], 2);
}

TEST (UPen, ArchiveRoundTripWithoutLineStyle)
{
	UPen pen (12);
	pen.setStyle (UPen::kDotted);
	pen.setWidth (-7);
	pen.setAntialias (true);
	LineStyle style;
	style.dashCount = 1;
	style.dashes[0] = 5;
	pen.setLineStyle (style);
	ValueArchive archive;
	ASSERT_TRUE (archive.write (pen));
	std::vector<uint16> words = archive.words ();
	ASSERT_EQ (words.size (), 10u);
	EXPECT_EQ (words[3], 0);
	EXPECT_EQ (words[4], 1);  // style
	// The width takes two words, low half first: -7 is 0xFFFFFFF9, stored as 0xFFF9 and 0xFFFF.
	EXPECT_EQ (static_cast<int32> (words[5] | (words[6] << 16)), -7);

	UPen back;
	EXPECT_TRUE (archive.read (back));
	EXPECT_EQ (back.getStyle (), UPen::kDotted);
	EXPECT_EQ (back.getWidth (), -7);
	EXPECT_TRUE (back.getAntialias ());
	EXPECT_EQ (back.getColor ().getARGB (), UColor (12).getARGB ());
	// The dash set on the pen was not written, so the fresh reader still has its default line
	// style.
	EXPECT_TRUE (back.getLineStyle ().isPlainSolid ());

	// A negative stored style is sign-extended.
	pen.setStyle (-2);
	ValueArchive negative;
	ASSERT_TRUE (negative.write (pen));
	EXPECT_TRUE (negative.read (back));
	// The style has a single word, so -2 is stored as 0xFFFE; widened without its sign it would
	// read as 65534.
	EXPECT_EQ (back.getStyle (), -2);
}

TEST (UPen, HasNoAttributeForm)
{
	UPen pen;
	TRefHolder<FAttributes> attributes (new FAttributes, false);
	EXPECT_FALSE (pen.storeAttributes (attributes));
}

TEST (LineStyle, EqualityIgnoresUnusedDashes)
{
	LineStyle a, b;
	a.dashCount = b.dashCount = 2;
	a.dashes[0] = b.dashes[0] = 3;
	a.dashes[1] = b.dashes[1] = 1;
	// Index 5 lies beyond the dash count of 2, so this entry must not affect the comparison.
	a.dashes[5] = 9;
	EXPECT_EQ (a, b);
	b.dashes[1] = 2;
	EXPECT_NE (a, b);
	LineStyle c;
	// A changed miter limit is enough to stop a style being plain solid, even without dashes.
	c.miterLimit = 10;
	EXPECT_FALSE (c.isPlainSolid ());
}
