// The option words of the small parser and of the writer, bit by bit.

#include "base/xmlparser.h"
#include "base/xmlwriter.h"

#include <gtest/gtest.h>

namespace {

using Getter = bool (FXmlParser::*) () const;

// Ties one bit of the option word to the getter that should read it; the name only labels a
// failure.
struct ParserBit
{
	const char* name;
	uint32 bit;
	Getter getter;
};

// The seven bits are distinct powers of two. An option added to the parser is tested only once it
// has a row here.
const ParserBit kParserBits[] = {
    {"deliver comments", 0x01, &FXmlParser::getDeliverComments},
    {"backslash quotes", 0x02, &FXmlParser::getBackslashQuotes},
    {"split nested comments", 0x04, &FXmlParser::getSplitNestedComments},
    {"spaces in tokens", 0x08, &FXmlParser::getSpacesInTokens},
    {"stop at root end", 0x10, &FXmlParser::getStopAtRootEnd},
    {"wide high values", 0x20, &FXmlParser::getWideHighValues},
    {"Mac Roman entities", 0x40, &FXmlParser::getMacRomanEntities},
};

} // namespace

TEST (FXmlParserOptions, EachGetterReadsItsOwnBit)
{
	FXmlParser* parser = new FXmlParser;
	EXPECT_EQ (parser->getOptions (), 0u);
	for (const ParserBit& reading : kParserBits)
	{
		SCOPED_TRACE (reading.name);
		EXPECT_FALSE ((parser->*reading.getter) ());
		// Every other bit set: this getter still reads 0; only its bit: 1.
		parser->setOptions (0xFFFFFFFFu & ~reading.bit);
		// For bit 0x04 the word is 0xFFFFFFFB, so a getter that looks at a neighbouring bit would
		// answer true here.
		EXPECT_FALSE ((parser->*reading.getter) ());
		parser->setOptions (reading.bit);
		// Comparing addresses makes the expected value true for one row only, so with a single bit
		// set exactly one of the getters may answer true.
		for (const ParserBit& other : kParserBits)
			EXPECT_EQ ((parser->*other.getter) (), &other == &reading) << other.name;
		parser->setOptions (0);
	}
	parser->release ();
}

TEST (FXmlParserOptions, SettersChangeOnlyTheirBit)
{
	FXmlParser* parser = new FXmlParser;
	// 0x45 is 0x40, 0x04 and 0x01, and holds neither 0x08 nor 0x10. The word goes to 0x5D, then
	// 0x55, then back to 0x45, which shows that the other bits survive both setting and clearing.
	parser->setOptions (0x45);
	parser->setSpacesInTokens (true);
	parser->setStopAtRootEnd (true);
	EXPECT_EQ (parser->getOptions (), 0x45u | 0x08u | 0x10u);
	parser->setSpacesInTokens (false);
	EXPECT_EQ (parser->getOptions (), 0x45u | 0x10u);
	parser->setStopAtRootEnd (false);
	EXPECT_EQ (parser->getOptions (), 0x45u);

	// The interface's switches land in the same word.
	parser->setSpacesInText (true);
	// Both bits were cleared just above, so finding them set proves that these two calls set them.
	parser->stopAfterRoot ();
	EXPECT_TRUE (parser->getSpacesInTokens ());
	EXPECT_TRUE (parser->getStopAtRootEnd ());
	parser->release ();
}

TEST (FXmlWriterOptions, GettersReadTheLowTwoBits)
{
	struct Case
	{
		// 0xFFFFFFFC sets every bit except the lowest two, so both getters must still answer
		// false.
		uint32 options;
		bool skipEmpty;
		bool escape;
	} cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {0xFFFFFFFC, false, false}, {3, true, true}};
	for (const Case& c : cases)
	{
		// The writer gets no stream, because only its option word is asked for and nothing is
		// written.
		FXmlWriter* writer = new FXmlWriter (nullptr, c.options);
		EXPECT_EQ (writer->getSkipEmptyValues (), c.skipEmpty) << c.options;
		EXPECT_EQ (writer->getEscapeValues (), c.escape) << c.options;
		writer->release ();
	}
}
