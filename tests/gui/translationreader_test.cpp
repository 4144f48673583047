// The translation-file reader: the choice between the UTF-8 reader and the own
// tokenizer, what each hands on, the tokenizer's checks and messages, and the
// printf check.

#include "gui/utranslator.h"
#include "translationfile.h"

#include <gtest/gtest.h>

using namespace translationtest;

namespace {

// Expects the read to fail and returns the whole error text: the message, a blank line and then an
// excerpt of the file. A read that succeeds is noted as a test failure, but the helper still
// returns, with whatever the error text holds then. The line number comes from the context, so it
// is in the unit of the reader that ran.
std::u16string errorOf (const std::string& bytes, int32* line = nullptr)
{
	Recorder recorder;
	TranslationParseContext context;
	EXPECT_FALSE (readInto (recorder, bytes, &context));
	if (line)
		*line = context.errorLine;
	return text (context.errorText.text16 ());
}

// Cuts the error at the first blank line, so the cases need not spell out the excerpt. Without a
// blank line find gives npos and the whole text is returned.
std::u16string messageOf (const std::string& bytes)
{
	std::u16string error = errorOf (bytes);
	return error.substr (0, error.find (u"\n\n"));
}

// The head fills two lines, so whatever a test puts after it begins on the third line. A
// byte-order mark or an XML declaration can be put in front of it to change the reader.
const std::string head = "<Translation>\r\n<StringTable>\r\n";
const std::string tail = "</StringTable>\r\n</Translation>\r\n";

} // namespace

TEST (TranslationReader, BothReadersHandOnLanguagesAndTranslations)
{
	// The same expectations run for both encodings, so a difference between the two readers shows
	// up here.
	for (bool utf8 : {true, false})
	{
		Recorder recorder;
		// The doubled backslashes put a backslash and a letter into the file. Each reader must
		// turn them into a real line feed and tab, in keys as well as in texts.
		std::string file = makeFile ({{"us", "English"}, {"de", "Deutsch"}},
		                             {{"Cancel", {{"de", "Abbrechen"}, {"fr", "Annuler"}}},
		                              {"Line\\nTab\\t", {{"de", "Zeile\\nTab\\t"}}}},
		                             utf8);
		ASSERT_TRUE (readInto (recorder, file)) << utf8;
		ASSERT_EQ (recorder.languages.size (), 2u);
		EXPECT_EQ (recorder.languages[1].first, "de");
		EXPECT_EQ (recorder.languages[1].second, u"Deutsch");
		// The order is that of the file: Cancel in de, Cancel in fr, then the second key in de, at
		// indices 0, 1 and 2.
		ASSERT_EQ (recorder.translations.size (), 3u);
		EXPECT_EQ (recorder.translations[1].language, "fr");
		EXPECT_EQ (recorder.translations[1].text, u"Annuler");
		EXPECT_EQ (recorder.translations[2].key, u"Line\nTab\t");
		EXPECT_EQ (recorder.translations[2].text, u"Zeile\nTab\t");

		// With readLanguages off the language table is still in the file but is not handed on, and
		// the three translations arrive as before.
		Recorder withoutLanguages;
		ASSERT_TRUE (readInto (withoutLanguages, file, nullptr, false));
		EXPECT_TRUE (withoutLanguages.languages.empty ());
		EXPECT_EQ (withoutLanguages.translations.size (), 3u);
	}
}

TEST (TranslationReader, TheByteOrderMarkOrAnEncodingDeclarationChoosesTheUtf8Reader)
{
	struct Case
	{
		std::string start;
		std::u16string expected;
	};
	// The UTF-8 reader decodes the entity; the own tokenizer leaves it and
	// reads the bytes in code page 1252.
	const std::string body = head + "<String Key=\"k\"><de>\xC3\xA4 &quot;q&quot;</de></String>" + tail;
	// The two bytes C3 A4 show which reader ran: decoded as UTF-8 they are one character, U+00E4,
	// and in code page 1252 they are two, U+00C3 and U+00A4. The encoding name matches in upper
	// and lower case, and a declaration of another encoding stays with the tokenizer.
	const Case cases[] = {
		{"\xEF\xBB\xBF", u"\u00E4 \"q\""},
		{"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", u"\u00E4 \"q\""},
		{"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n", u"\u00E4 \"q\""},
		{"", u"\u00C3\u00A4 &quot;q&quot;"},
		{"<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n", u"\u00C3\u00A4 &quot;q&quot;"},
	};
	for (const Case& c : cases)
	{
		Recorder recorder;
		ASSERT_TRUE (readInto (recorder, c.start + body)) << c.start;
		ASSERT_EQ (recorder.translations.size (), 1u);
		EXPECT_EQ (recorder.translations[0].text, c.expected) << c.start;
	}
}

TEST (TranslationReader, NonAsciiFilesInUtf8AndInCodePage1252)
{
	Recorder utf8;
	// The literals are split before the letter e because it is a hex digit: unsplit, \x9Fe would
	// be read as one escape that is too large for a char.
	ASSERT_TRUE (readInto (utf8, makeFile ({{"de", "Deutsch"}}, {{"Gr\xC3\xBC\xC3\x9F" "e", {{"de", "Stra\xC3\x9F" "e \xE2\x82\xAC"}}}}, true)));
	Recorder cp1252;
	ASSERT_TRUE (readInto (cp1252, makeFile ({{"de", "Deutsch"}}, {{"Gr\xFC\xDF" "e", {{"de", "Stra\xDF" "e \x80"}}}}, false)));
	// Both files must end in the same UTF-16 text. The euro sign, for one, is E2 82 AC in the
	// first file and the single byte 80 in the second.
	for (Recorder* recorder : {&utf8, &cp1252})
	{
		ASSERT_EQ (recorder->translations.size (), 1u);
		EXPECT_EQ (recorder->translations[0].key, u"Gr\u00FC\u00DFe");
		EXPECT_EQ (recorder->translations[0].text, u"Stra\u00DFe \u20AC");
	}
}

TEST (TranslationReader, TheOwnTokenizerEscapesExceptInJapanese)
{
	Recorder recorder;
	// In Shift-JIS the second byte of "so" is a backslash: Japanese texts keep
	// every backslash as it stands.
	std::string file = head + "<String Key=\"say \\\"hi\\\" \\< \\\\ \\x\">"
	                          "<de>sag \\\"hallo\\\" \\< \\\\ \\x</de><jp>\x83\x5C\\n</jp></String>" + tail;
	ASSERT_TRUE (readInto (recorder, file));
	ASSERT_EQ (recorder.translations.size (), 2u);
	// A backslash is dropped before a quote, an angle bracket or another backslash. Before a
	// letter without a meaning, as in \x, it stays.
	EXPECT_EQ (recorder.translations[0].key, u"say \"hi\" < \\ \\x");
	EXPECT_EQ (recorder.translations[0].text, u"sag \"hallo\" < \\ \\x");
	EXPECT_EQ (recorder.translations[1].language, "jp");
	// The bytes 83 5C become the one character U+30BD. The backslash and n behind them stay two
	// characters, where a German text would get a line feed.
	EXPECT_EQ (recorder.translations[1].text, u"\u30BD\\n");
}

TEST (TranslationReader, TheOwnTokenizerChecksItsInput)
{
	// Longer than the tokenizer accepts for a comment, a processing instruction, a name or an
	// attribute value.
	const std::string longText (40000, 'a');
	struct Case
	{
		std::string file;
		std::u16string message;
	};
	// Each file has a fault that must be met before any other, since the read ends at the first
	// one. Names are compared with case: String takes Key and refuses key, while the language tag
	// takes key. The messages are compared letter by letter, so a change of wording in the
	// tokenizer must be repeated here.
	const Case cases[] = {
		{head + "<String a=\"1\" b=\"2\" c=\"3\" d=\"4\" e=\"5\" f=\"6\" g=\"7\" h=\"8\" i=\"9\">" + tail,
		 u"Too many attribute/value pairs"},
		{head + "<String Key=\"a\" Other=\"b\"><de>x</de></String>" + tail,
		 u"The string tag requires a single 'key' attribute with value!"},
		{head + "<String key=\"a\"><de>x</de></String>" + tail, u"The string tag doesn't support this attribute name!"},
		// A lower-case "string" is a language element.
		{head + "<string Key=\"a\"></string>" + tail, u"You must set the string key first!"},
		{head + "<String Key=\"a\"><de x=\"1\">x</de></String>" + tail,
		 u"Attribute/value pairs are not supported in that context!"},
		{head + "<String Key=\"a\"><de><fr>x</fr></de></String>" + tail, u"You haven't finished the previous translation!"},
		{head + "<String Key=\"a\"><String Key=\"b\"></String></String>" + tail, u"The string key is already set!"},
		{head + "</StringTable x>" + "</Translation>", u"syntax error at end tag"},
		{head + "</Other>" + tail, u"Non expected end tag"},
		{head + "text" + tail, u"The key is not set!"},
		{"<Translation>text</Translation>", u"The context is not valid for raw text yet!"},
		{"<Translation x=\"1\"></Translation>", u"This tag doesn't support attributes (or unknown tag)!"},
		{"<Other></Other>", u"This tag is not supported in that context!"},
		{"<LanguageTable><language key=\"de\" name=\"x\">Deutsch</language></LanguageTable>",
		 u"The language tag requires a single key/value pair!"},
		{"<LanguageTable><language code=\"de\">Deutsch</language></LanguageTable>",
		 u"This tag doesnt support this attribute name!"},
		{"<Translation><!DOCTYPE x></Translation>", u"Non supported '<!' tag"},
		{"<Translation><!-- open", u"Non closed comment"},
		{"<Translation><? open", u"Non closed processing instruction ( '<? ... ?>')"},
		{"<Translation><-x></Translation>", u"Name is not legal"},
		{"<Translation a=x></Translation>", u"Attribute value invalid (or too long)"},
		{"<Translation a></Translation>", u"Attribute field not valid"},
		// The four texts that must read "long".
		{"<Translation><!--" + longText + "--></Translation>", u"Too long comment"},
		{"<Translation><?" + longText + "?></Translation>", u"Too long processing instruction"},
		{"<Translation><" + longText + "></Translation>", u"Name too long"},
		{"<Translation a=\"" + longText + "\"></Translation>", u"Attribute value invalid (or too long)"},
	};
	// Only the first 120 bytes are printed on a failure, as some of the files hold 40000 letters.
	for (const Case& c : cases)
		EXPECT_EQ (messageOf (c.file), c.message) << c.file.substr (0, 120);
}

TEST (TranslationReader, TheOwnTokenizerAcceptsWhatTheFormatAllows)
{
	Recorder recorder;
	// Tables at the top level, white space before ">" of an end tag, comments
	// and processing instructions, empty elements.
	std::string file =
		"<?xml version=\"1.0\"?>\r\n<!-- texts -->\r\n<LanguageTable/>\r\n<StringTable >\r\n"
		"<String Key=\"a\"><de>b</de></String >\r\n<String Key=\"e\"/>\r\n</StringTable  >\r\n";
	EXPECT_TRUE (readInto (recorder, file));
	// The second String has a key but no language element inside, so it hands on nothing and is no
	// error.
	EXPECT_EQ (recorder.translations.size (), 1u);
	// An empty Translation element fails, though without a message of its own.
	int32 line = 0;
	std::u16string error = errorOf ("\r\n<Translation/>", &line);
	// rfind with position 0 asks whether the text starts with the pattern. Here the blank line
	// comes at once, so the message before it is empty.
	EXPECT_EQ (error.rfind (u"\n\n", 0), 0u);
	EXPECT_EQ (line, 1);
	// A receiver that answers general failure ends the read.
	Recorder refusing;
	// The recorder stores a translation before it answers. The first one is therefore kept, and
	// the count of 1 proves that the second was not delivered after the refusal.
	refusing.answer = kResultFailed;
	EXPECT_FALSE (readInto (refusing, makeFile ({}, {{"a", {{"de", "b"}, {"fr", "c"}}}}, false)));
	EXPECT_EQ (refusing.translations.size (), 1u);
}

TEST (TranslationReader, TheOwnTokenizerPointsAtTheFault)
{
	int32 line = -1;
	// The marker goes directly behind the faulty tag, and the rest of the file follows it.
	std::u16string error = errorOf ("<Translation>\r\n<Bad>\r\n</Translation>", &line);
	EXPECT_EQ (error, u"This tag is not supported in that context!\n\n<Translation>\r\n<Bad>  <====== HERE ======  \r\n</Translation>");
	EXPECT_EQ (line, 1);

	// Earlier lines are left out once two lines and 30 bytes are taken in; the
	// text after the marker stops after 200 bytes.
	std::string lines;
	for (int i = 0; i < 6; i++)
		lines += "<!-- comment line " + std::to_string (i) + " -->\r\n";
	std::string after (300, 'z');
	error = errorOf ("<Translation>\r\n" + lines + "<Bad>" + after, &line);
	// Skips the message and the two line feeds behind it, leaving only the excerpt.
	std::u16string context = error.substr (error.find (u"\n\n") + 2);
	EXPECT_EQ (context.rfind (u"<!-- comment line 4 -->\r\n<!-- comment line 5 -->\r\n<Bad>  <====== HERE ======  ", 0), 0u)
		<< std::string (context.begin (), context.end ());
	// The 13 is the length of the searched piece, from HERE to the second blank, so the difference
	// is the number of characters behind the marker: 200 of the 300.
	EXPECT_EQ (context.size () - context.find (u"HERE ======  ") - 13, 200u);
	EXPECT_EQ (line, 7);
}

TEST (TranslationReader, TheUtf8ReaderReportsTheParsersErrorAndSkipsStringsWithoutKey)
{
	int32 line = 0;
	std::u16string error = errorOf ("\xEF\xBB\xBF<Translation>\r\n<StringTable>\r\n</Translation>", &line);
	EXPECT_EQ (error.rfind (u"Xml Error: ", 0), 0u);
	EXPECT_NE (error.find (u"\r\nLine: 3"), std::u16string::npos);
	EXPECT_EQ (line, 3);

	Recorder recorder;
	// The second String has no key, so its text is dropped while the read as a whole still
	// succeeds.
	std::string file = "\xEF\xBB\xBF" + head + "<String Key=\"a\"><de>b</de></String><String><de>c</de></String>" + tail;
	ASSERT_TRUE (readInto (recorder, file));
	ASSERT_EQ (recorder.translations.size (), 1u);
	EXPECT_EQ (recorder.translations[0].text, u"b");
	// A language element outside the language table stops the read.
	EXPECT_FALSE (readInto (recorder, "\xEF\xBB\xBF<Translation><language key=\"de\">x</language></Translation>"));
}

TEST (PrintfFormats, PlaceholdersOfEveryTranslationMustMatchTheKey)
{
	struct Case
	{
		const char* key;
		const char* translation;
		bool passes;
	};
	// Placeholders are compared by kind, so %i against %s fails, and so does a missing one. A
	// doubled percent sign is no placeholder, and a translation of "=" stands for the key itself
	// and so matches.
	const Case cases[] = {
		{"%d files", "%d Dateien", true},
		{"%d files", "%s Dateien", false},
		{"100%% of %d", "100%% von %d", true},
		{"%s of %i", "%s von %s", false},
		{"%s of %i", "=", true},
		{"50% off", "50 % Rabatt", true},  // no letter after the key's sign
		{"%i items", "Elemente", false},
	};
	for (const Case& c : cases)
	{
		std::string file = makeFile ({{"de", "Deutsch"}}, {{"ok", {{"de", "gut"}}}, {c.key, {{"de", c.translation}}}}, false);
		String message;
		int32 line = -1;
		EXPECT_EQ (checkPrintfFormats (file.data (), static_cast<int32> (file.size ()), message, line), c.passes)
			<< c.key << " / " << c.translation;
		if (!c.passes)
		{
			EXPECT_EQ (text (message.text16 ()), u"printf mismatch at line 9");
			EXPECT_EQ (line, 9);
		}
	}
	// A faulty file gives the reader's own message.
	std::string broken = head + "<Bad/>" + tail;
	String message;
	// Starts at -1, which is no line.
	int32 line = -1;
	EXPECT_FALSE (checkPrintfFormats (broken.data (), static_cast<int32> (broken.size ()), message, line));
	// Inside the string table Bad is taken as a language element, and no key is set yet. Only the
	// start is compared because the excerpt follows the message.
	EXPECT_EQ (text (message.text16 ()).rfind (u"You must set the string key first!", 0), 0u);
}
