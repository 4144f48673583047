// The launch argument in a command line: what follows the program's path.

#include "gui/os/win/mseventhandler.h"

#include <gtest/gtest.h>

#include <string>

TEST (CommandLineArgument, TextAfterTheProgramPathTrimmedWithItsQuotes)
{
	struct Case
	{
		const char16_t* line;
		bool found;
		const char16_t* argument;
	};
	// Quotes round the program's path protect its blanks, and without the closing quote no
	// argument is found. The argument keeps its own quotes but loses the blanks around it. Blanks
	// alone after the path count as no argument, and so does a line that begins with a blank.
	const Case cases[] = {
		{u"\"C:\\Program Files\\Trackloft.exe\" \"C:\\My Requests\\a.xml\"", true, u"\"C:\\My Requests\\a.xml\""},
		{u"Trackloft.exe   zlmr://host/successfullLogin?code=1  ", true, u"zlmr://host/successfullLogin?code=1"},
		{u"C:\\Trackloft.exe", false, u""},
		{u"\"C:\\Program Files\\Trackloft.exe\"", false, u""},
		{u"\"C:\\Program Files\\Trackloft.exe", false, u""},
		{u"Trackloft.exe    ", false, u""},
		{u" leading", false, u""},
	};
	for (const Case& c : cases)
	{
		String out;
		EXPECT_EQ (splitCommandLineArgument (c.line, out), c.found) << std::string (c.line, c.line + 10);
		if (c.found)
		{
			EXPECT_EQ (std::u16string (out.text16 ()), c.argument);
		}
	}
}
