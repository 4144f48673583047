// The translation-file reader: UTF-8 files through the expat-based parser,
// everything else through a small tokenizer of 8-bit text with backslash
// escapes, which points at its errors with a context marker.

#include "gui/utranslator.h"

#include "base/fmemorystream.h"
#include "base/fwidechar.h"
#include "base/xmlhandler.h"
#include "base/xmlparser2.h"
#include "gui/dialogs/ualertcontroller.h"

#include <windows.h>

#include <cstring>
#include <string>

namespace {

// Converts in two passes: the first call gives the number of 16-bit units, the second fills the
// text. The explicit length means that no terminator is counted. Zero bytes are answered
// beforehand with an empty text and true, because MultiByteToWideChar returns 0 for them just as
// it does for a failure.
bool toWide (std::u16string& out, const char* bytes, int32 length, UINT codePage)
{
	out.clear ();
	if (length == 0)
		return true;
	int n = MultiByteToWideChar (codePage, 0, bytes, length, nullptr, 0);
	if (n <= 0)
		return false;
	out.resize (static_cast<size_t> (n));
	return MultiByteToWideChar (codePage, 0, bytes, length, asWCHAR (out.data ()), n) == n;
}

// Backslash-n and backslash-t stand for a line feed and a tab.
void replaceLineEscapes (std::u16string& text)
{
	std::u16string result;
	result.reserve (text.size ());
	for (size_t i = 0; i < text.size (); i++)
	{
		// The test of i + 1 leaves a backslash at the very end as it is. A backslash before other
		// characters stays too: the four characters a\nb become three, while a\xb is unchanged.
		if (text[i] == u'\\' && i + 1 < text.size () && (text[i + 1] == u'n' || text[i + 1] == u't'))
		{
			result += text[i + 1] == u'n' ? u'\n' : u'\t';
			i++;
		}
		else
			result += text[i];
	}
	text.swap (result);
}

bool equalsNoCase (const char8* a, const char8* b)
{
	for (; *a && *b; a++, b++)
		if (ConstString::toLower (*a) != ConstString::toLower (*b))
			return false;
	// True when both texts ended together: for "jp" and "jpn" the loop stops after two characters
	// and 0 is compared with 'n'.
	return *a == *b;
}

//------------------------------------------------------------------------------
// The UTF-8 reader's handler.

class FTranslationXmlHandler: public XmlHandler
{
public:
	// The receiver is borrowed and may be null; the elements are then still checked for their
	// order, but nothing is handed on.
	FTranslationXmlHandler (ITranslationReceiver* receiver, bool readLanguages)
	: receiver (receiver), readLanguages (readLanguages)
	{}

	void startElement (IXmlParser2* parser, const char8* name, const char8** attributes) override
	{
		// Inside a String each start tag opens a translation, and its name is the language code.
		// The state stays kInString; clearing the text drops the white space gathered since the
		// tag before.
		if (state == kInString)
		{
			text.clear ();
			return;
		}
		if (std::strcmp (name, "LanguageTable") == 0)
			state = kInLanguageTable;
		else if (std::strcmp (name, "language") == 0)
		{
			// A language element must stand in an open LanguageTable, since endElement returns to
			// that state when the element closes.
			if (state != kInLanguageTable)
			{
				parser->stop ();
				return;
			}
			const char8* code = attribute (attributes, "key");
			state = kInLanguage;
			if (!code)
			{
				parser->stop ();
				return;
			}
			languageCode = code;
		}
		else if (std::strcmp (name, "StringTable") == 0)
			state = kInStringTable;
		else if (std::strcmp (name, "String") == 0)
		{
			if (state != kInStringTable)
			{
				parser->stop ();
				return;
			}
			// A String without its key takes no translations.
			key.clear ();
			if (const char8* value = attribute (attributes, "Key"))
			{
				toWide (key, value, static_cast<int32> (std::strlen (value)), CP_UTF8);
				// Resolved after the conversion, so the receiver gets the key with real line feeds
				// and tabs. endElement treats the translation in the same way.
				replaceLineEscapes (key);
			}
			state = kInString;
		}
	}

	// Text is handed on here, not at the start tag. Closing a String leads back to the string
	// table, closing a table leads outside, and closing a language or a translation passes the
	// gathered text to the receiver.
	void endElement (IXmlParser2* parser, const char8* name) override
	{
		if (std::strcmp (name, "String") == 0 && state == kInString)
			state = kInStringTable;
		else
		{
			// The conversion waits for the end tag because a text may arrive in several pieces. An
			// empty text leaves wideText empty, and the tests below then pass nothing on.
			if (!text.empty ())
				toWide (wideText, text.data (), static_cast<int32> (text.size ()), CP_UTF8);
			if (state == kInLanguageTable || state == kInStringTable)
				state = kOutside;
			else if (state == kInLanguage)
			{
				// The state does not change for an unknown element nested in a language, so its
				// end tag arrives here under another name and stops the parser.
				if (std::strcmp (name, "language") != 0)
				{
					parser->stop ();
					return;
				}
				if (readLanguages && receiver && !languageCode.empty () && !wideText.empty ())
					receiver->addLanguage (languageCode.c_str (), wideText.c_str ());
				languageCode.clear ();
				state = kInLanguageTable;
			}
			else if (state == kInString && !key.empty () && !wideText.empty ())
			{
				replaceLineEscapes (wideText);
				// The element's name serves as the language code. kResultFailed alone stops the
				// parser; kResultFalse, as for a translation the receiver does not want, lets the
				// reading go on.
				if (receiver && receiver->addTranslation (key.c_str (), name, wideText.c_str ()) == kResultFailed)
					parser->stop ();
			}
		}
		// Needed after a String too: the line breaks and blanks between its translations were
		// gathered in kInString and would otherwise run into the next text.
		text.clear ();
		wideText.clear ();
	}

	void characterData (IXmlParser2*, const char8* data, int32 length) override
	{
		// The parser may split one text over several calls, so the pieces are appended. The data
		// has a length and no terminator.
		if (state == kInLanguage || state == kInString)
			text.append (data, static_cast<size_t> (length));
	}

private:
	enum State
	{
		kOutside = 0,
		kInLanguageTable = 1,
		kInLanguage = 2,
		kInStringTable = 3,
		kInString = 4
	};

	// The array alternates names and values and ends with a null, hence the step of two. The
	// comparison respects case: a language has "key", a String has "Key".
	static const char8* attribute (const char8** attributes, const char8* name)
	{
		for (int32 i = 0; attributes && attributes[i]; i += 2)
			if (std::strcmp (attributes[i], name) == 0)
				return attributes[i + 1];
		return nullptr;
	}

	ITranslationReceiver* receiver;
	bool readLanguages;
	std::string text;
	std::u16string wideText;
	std::string languageCode;  // while a language element is open
	std::u16string key;        // while a String is open
	int32 state = kOutside;
};

// Takes the parser's error text.
class ErrorTextResult: public IStringResult
{
public:
	tresult queryInterface (const uint8*, void** obj) override
	{
		if (obj)
			*obj = nullptr;
		return kNoInterface;
	}
	// No counting: the object lives on the stack of readUtf8, and its scope alone ends its life.
	uint32 addRef () override { return 1; }
	uint32 release () override { return 1; }
	void setText (const char8* value) override { text = value ? value : ""; }

	std::string text;
};

// Either the parser or the stream may be missing after a failed allocation; each is released when
// it exists, and the result is then false without an error text.
bool readUtf8 (TranslationParseContext& context)
{
	auto* handler = new (std::nothrow) FTranslationXmlHandler (context.receiver, context.readLanguages);
	if (!handler)
		return false;
	auto* parser = new (std::nothrow) FXmlParser2 (handler, "UTF-8");
	auto* stream = new (std::nothrow) FMemoryStream (const_cast<uint8*> (context.data), context.size);
	bool ok = false;
	if (parser && stream)
	{
		ok = parser->parse (stream);
		if (!ok)
		{
			// The error text and line are fetched before the parser is released below. The text
			// arrives in 8 bits and is widened in place.
			ErrorTextResult error;
			parser->getErrorText (&error);
			context.errorText = error.text.c_str ();
			context.errorText.makeWide ();
			context.errorLine = parser->getLineNumber ();
		}
	}
	if (stream)
		stream->release ();
	if (parser)
		parser->release ();
	// This gives up the reference from the creation above, after the parser that calls the handler
	// has been released.
	handler->release ();
	return ok;
}

//------------------------------------------------------------------------------
// The own tokenizer.

class TranslationTokenizer
{
public:
	// A limit on lengths rather than an allocated buffer. The names and values of one tag are
	// counted together, each with one byte for a terminator: "String" and "Key" use 7 + 4 = 11.
	static constexpr int32 kBufferSize = 32768;
	static constexpr int32 kMaxAttributes = 8;

	// The bytes are not copied, so the context's data must outlive the tokenizer.
	TranslationTokenizer (TranslationParseContext& context)
	: receiver (context.receiver),
	  begin (context.data),
	  end (context.data + context.size),
	  position (context.data),
	  readLanguages (context.readLanguages)
	{}

	// The null name marks the top level, the one place where the end of the input is a success.
	bool read () { return readContent (nullptr); }

	// The message, the separator and the text around the failure.
	void report (TranslationParseContext& context) const
	{
		// Some failures set no message, such as input that ends inside a tag or a receiver that
		// stops the reading. The text then starts with the separator.
		std::string text = message ? message : "";
		text += "\n\n";
		text += errorContext ();
		std::u16string wide;
		toWide (wide, text.data (), static_cast<int32> (text.size ()), CP_ACP);
		context.errorText = wide.c_str ();
		// The count starts at 0 and grows in skipWhite.
		context.errorLine = line;
	}

	int32 getStringCount () const { return stringCount; }
	int32 getTranslationCount () const { return translationCount; }

private:
	struct Attribute
	{
		std::string name;
		std::string value;
	};

	// Returns 0 at the end, so comparisons with a character fail there without a test of their
	// own. A zero byte in the file looks the same, which is why loops ask atEnd.
	int current () const { return position < end ? *position : 0; }
	int peek (int32 offset) const { return position + offset < end ? position[offset] : 0; }
	bool atEnd () const { return position >= end; }

	// Keeps the pointer, not a copy, so the text must be a literal. The false result lets callers
	// return the failure in one statement.
	bool fail (const char* text)
	{
		message = text;
		return false;
	}

	static bool isSpace (int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

	// Counts CR, LF, CR LF and LF CR as one line each.
	void skipWhite ()
	{
		while (!atEnd () && isSpace (*position))
		{
			int c = *position++;
			if (c == '\r' || c == '\n')
			{
				line++;
				// The partner of the break just read is swallowed with it: CR LF CR LF counts two
				// lines, LF LF also two.
				int other = c == '\r' ? '\n' : '\r';
				if (!atEnd () && *position == other)
					position++;
			}
		}
	}

	static bool isNameStart (int c)
	{
		// Bytes from 128 up count as letters, so names may hold 8-bit characters of a code page.
		// Callers pass unsigned bytes, which keeps these values positive.
		return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 128 || c == '_'
		       || c == ':';
	}
	static bool isNameChar (int c) { return isNameStart (c) || c == '.' || c == '-'; }

	// Names and values of one tag share the buffer.
	bool readName (std::string& name)
	{
		name.clear ();
		if (!isNameStart (current ()))
			return fail ("Name is not legal");
		while (!atEnd () && isNameChar (*position))
		{
			// Checks the bytes used by earlier names and values of the tag, this name so far and
			// its terminator before one more byte is taken.
			if (bufferUsed + static_cast<int32> (name.size ()) + 1 >= kBufferSize)
				return fail ("Name too long");
			name += static_cast<char> (*position++);
		}
		bufferUsed += static_cast<int32> (name.size ()) + 1;
		return true;
	}

	// The escaped character, or 0 when the backslash stays.
	static int escaped (int c)
	{
		switch (c)
		{
			case 'n': return '\n';
			case 't': return '\t';
			case '"': return '"';
			case '<': return '<';
			case '\\': return '\\';
			default: return 0;
		}
	}

	bool readValue (std::string& value)
	{
		value.clear ();
		if (current () != '"')
			return fail ("Attribute value invalid (or too long)");
		position++;
		while (!atEnd () && *position != '"')
		{
			int c = *position++;
			// An escaped pair is consumed at once, so \" puts a quote into the value without
			// ending it. With an unknown pair such as \x the backslash stays and x is read in the
			// next pass.
			if (c == '\\' && !atEnd () && escaped (*position))
				c = escaped (*position++);
			if (bufferUsed + static_cast<int32> (value.size ()) + 1 >= kBufferSize)
				return fail ("Attribute value invalid (or too long)");
			value += static_cast<char> (c);
		}
		if (!atEnd ())
			position++;  // the closing quote
		bufferUsed += static_cast<int32> (value.size ()) + 1;
		return true;
	}

	// Skips to the end mark; the content must fit the buffer.
	bool skipTo (const char* endMark, const char* tooLong, const char* notClosed)
	{
		size_t markLength = std::strlen (endMark);
		int32 length = 0;
		while (true)
		{
			// The remaining length is tested first, so memcmp does not read beyond the input.
			if (end - position < static_cast<std::ptrdiff_t> (markLength))
				return fail (notClosed);
			if (std::memcmp (position, endMark, markLength) == 0)
			{
				position += markLength;
				return true;
			}
			// Allows 32767 bytes before the end mark; the next one fails.
			if (++length >= kBufferSize)
				return fail (tooLong);
			position++;
		}
	}

	// Reads up to the end tag of openName. Nesting comes from recursion: readStartTag calls
	// elementRule, which calls this method again for the content, so each level compares the end
	// tag with its own name.
	bool readContent (const char8* openName)
	{
		while (true)
		{
			// Remembers where the white space began, because a text that follows it must keep it.
			const uint8* mark = position;
			// White space before a tag is dropped, except inside a translation: there blanks alone
			// reach readText and count as a text.
			if (!rawText)
				skipWhite ();
			if (atEnd ())
				return openName == nullptr;
			if (current () == '<' && peek (1) == '!')
			{
				// Of the "<!" forms only comments are read; a DOCTYPE or CDATA section ends the
				// reading.
				if (peek (2) != '-' || peek (3) != '-')
					return fail ("Non supported '<!' tag");
				position += 4;
				if (!skipTo ("-->", "Too long comment", "Non closed comment"))
					return false;
				continue;
			}
			if (current () == '<' && peek (1) == '?')
			{
				position += 2;
				if (!skipTo ("?>", "Too long processing instruction",
				             "Non closed processing instruction ( '<? ... ?>')"))
					return false;
				continue;
			}
			if (current () == '<' && peek (1) == '/')
			{
				position += 2;
				bufferUsed = 0;
				std::string name;
				if (!readName (name))
					return false;
				if (!openName || name != openName)
					return fail ("Non expected end tag");
				skipWhite ();
				if (current () != '>')
					return fail ("syntax error at end tag");
				position++;
				return true;
			}
			if (current () == '<')
			{
				// This consumes the whole element with its content and end tag, so the loop
				// continues behind it.
				position++;
				if (!readStartTag ())
					return false;
				continue;
			}
			// Goes back over the skipped white space, so that it becomes part of the text.
			position = mark;
			if (!readText ())
				return openName == nullptr;
			if (!textRule ())
				return false;
		}
	}

	bool readStartTag ()
	{
		bufferUsed = 0;
		std::string name;
		if (!readName (name))
			return false;
		skipWhite ();
		// The attributes live in this call. elementRule copies the values it needs into members
		// before it reads the content.
		Attribute attributes[kMaxAttributes];
		int32 count = 0;
		bool isEmpty = false;
		while (true)
		{
			if (atEnd ())
				return false;
			if (current () == '>')
			{
				position++;
				break;
			}
			if (current () == '/' && peek (1) == '>')
			{
				position += 2;
				isEmpty = true;
				break;
			}
			// Tested before the index is used: the eighth pair still fits, a ninth fails.
			if (count == kMaxAttributes)
				return fail ("Too many attribute/value pairs");
			Attribute& attribute = attributes[count++];
			if (!readName (attribute.name))
				return false;
			skipWhite ();
			if (current () != '=')
				return fail ("Attribute field not valid");
			position++;
			skipWhite ();
			if (!readValue (attribute.value))
				return false;
			skipWhite ();
		}
		return elementRule (name, attributes, count, isEmpty);
	}

	// Reads up to the next "<"; false when the text is too long for the buffer.
	bool readText ()
	{
		text.clear ();
		// In Japanese code page 932 the byte of a backslash can be the second half of a
		// double-byte character, so "jp" texts are taken without resolving escapes.
		bool escapes = !(code && equalsNoCase (code->c_str (), "jp"));
		while (!atEnd () && *position != '<')
		{
			int c = *position++;
			// An escaped "<" is consumed here and so does not end the text: a\<b gives a<b.
			if (escapes && c == '\\' && !atEnd () && escaped (*position))
				c = escaped (*position++);
			if (static_cast<int32> (text.size ()) + 1 >= kBufferSize)
				return false;
			text += static_cast<char> (c);
		}
		return true;
	}

	// Decides what a tag means from the open table, key and language, sets that context, reads the
	// content and takes the context back, also after a failure.
	bool elementRule (const std::string& name, const Attribute* attributes, int32 count, bool isEmpty)
	{
		if (!inStringTable && !inLanguageTable)
		{
			if (count > 0)
				return fail ("This tag doesn't support attributes (or unknown tag)!");
			if (name == "LanguageTable" || name == "StringTable")
			{
				if (isEmpty)
					return true;
				// The flag stays set during the recursive call, so that tags and texts inside know
				// their table.
				bool& flag = name == "LanguageTable" ? inLanguageTable : inStringTable;
				flag = true;
				bool ok = readContent (name.c_str ());
				flag = false;
				return ok;
			}
			if (name == "Translation")
				return !isEmpty && readContent (name.c_str ());
			return fail ("This tag is not supported in that context!");
		}
		if (inLanguageTable)
		{
			if (name != "language")
				return fail ("This tag is not supported in that context!");
			if (count != 1)
				return fail ("The language tag requires a single key/value pair!");
			if (attributes[0].name != "key")
				return fail ("This tag doesnt support this attribute name!");
			languageCode = attributes[0].value;
			// A non-null code tells textRule that a language is open. It points to the member,
			// which outlives the attribute it was copied from.
			code = &languageCode;
			bool ok = isEmpty || readContent (name.c_str ());
			code = nullptr;
			return ok;
		}
		if (name == "String")
		{
			// A key that is still set means that this String stands inside another one.
			if (key)
				return fail ("The string key is already set!");
			if (count != 1)
				return fail ("The string tag requires a single 'key' attribute with value!");
			if (attributes[0].name != "Key")
				return fail ("The string tag doesn't support this attribute name!");
			stringCount++;
			keyText = attributes[0].value;
			key = &keyText;
			bool ok = isEmpty || readContent (name.c_str ());
			key = nullptr;
			return ok;
		}
		if (!key)
			return fail ("You must set the string key first!");
		if (count > 0)
			return fail ("Attribute/value pairs are not supported in that context!");
		if (code)
			return fail ("You haven't finished the previous translation!");
		// Inside a String the tag name itself is the language code, as with a tag named "us".
		languageCode = name;
		code = &languageCode;
		rawText = true;
		bool ok = isEmpty || readContent (name.c_str ());
		rawText = false;
		code = nullptr;
		return ok;
	}

	bool textRule ()
	{
		if (inLanguageTable)
		{
			if (!code)
				return fail ("The language code is not set! Can't read a language name yet!");
			std::u16string name;
			if (receiver && readLanguages && toWide (name, text.data (), static_cast<int32> (text.size ()), CP_ACP))
				receiver->addLanguage (code->c_str (), name.c_str ());
			return true;
		}
		if (!inStringTable)
			return fail ("The context is not valid for raw text yet!");
		if (!key)
			return fail ("The key is not set!");
		if (!code)
			return fail ("The language is not set!");
		// Without a receiver the context rules above have still been checked.
		if (!receiver)
			return true;
		std::u16string wideKey, wideText;
		// The translation's code page follows its language, while the key is converted with the
		// system's own code page.
		UINT codePage = equalsNoCase (code->c_str (), "jp") ? 932 : 1252;
		// A pair that cannot be converted is left out, and the reading goes on.
		if (!toWide (wideKey, key->data (), static_cast<int32> (key->size ()), CP_ACP)
		    || !toWide (wideText, text.data (), static_cast<int32> (text.size ()), codePage))
			return true;
		tresult result = receiver->addTranslation (wideKey.c_str (), code->c_str (), wideText.c_str ());
		// Stops without a message; the receiver knows the reason. kResultFalse goes on but is not
		// counted.
		if (result == kResultFailed)
			return false;
		if (result == kResultOk)
			translationCount++;
		return true;
	}

	// The current line up to the failure, at least the two lines before it and
	// further lines while the context is short, the marker and what follows.
	std::string errorContext () const
	{
		const uint8* at = position < end ? position : end;
		auto isBreak = [] (uint8 c) { return c == '\r' || c == '\n'; };
		const uint8* start = at;
		// The end is not a readable byte, so the walk begins one before it.
		if (start == end && start > begin)
			start--;
		while (start > begin && !isBreak (*start))
			start--;
		int32 lines = 0;
		while (start > begin)
		{
			// With ten characters a line and LF at 10, 21 and 32, a failure at 38 first goes back
			// to 32, then to 21 and 10. Two lines are then done, but the distance is 28, below 30,
			// so a third brings the start to 0.
			std::ptrdiff_t distance = at - start;
			if ((lines >= 2 && distance >= 30) || distance >= 300)
				break;
			while (start > begin && isBreak (*start))
				start--;
			while (start > begin && !isBreak (*start))
				start--;
			lines++;
		}
		if (isBreak (*start))
			start++;
		// Matters when the failure is at a break on the very first byte: the step above would pass
		// it and make the length negative.
		if (start > at)
			start = at;
		std::string result (reinterpret_cast<const char*> (start), static_cast<size_t> (at - start));
		result += "  <====== HERE ======  ";
		std::ptrdiff_t rest = end - at;
		result.append (reinterpret_cast<const char*> (at), static_cast<size_t> (rest < 200 ? rest : 200));
		return result;
	}

	ITranslationReceiver* receiver;
	const uint8* begin;
	const uint8* end;
	const uint8* position;
	const char* message = nullptr;
	bool inStringTable = false;
	bool inLanguageTable = false;
	const std::string* code = nullptr;
	const std::string* key = nullptr;
	std::string languageCode;
	std::string keyText;
	std::string text;
	int32 stringCount = 0;
	int32 translationCount = 0;
	int32 line = 0;
	bool rawText = false;
	bool readLanguages;
	int32 bufferUsed = 0;
};

// Answers the reader's choice: the byte-order mark or an encoding declaration
// of UTF-8 near the start.
bool isUtf8File (const uint8* data, int32 size)
{
	// Only the first 128 bytes are examined. Other files, including UTF-8 without mark or
	// declaration, go to the tokenizer.
	int32 n = size < 128 ? size : 128;
	if (n < 4)
		return false;
	if (data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
		return true;
	char head[128] = {};
	for (int32 i = 0; i < 127 && i < size && data[i]; i++)
		head[i] = static_cast<char> (data[i]);
	static const char pattern[] = "encoding=\"utf-8\"";
	const int32 patternLength = sizeof (pattern) - 1;
	// The pattern has 16 characters, so the last start is 111 and the comparison ends at index
	// 126, the last one that was filled. Only the file's side is lowered; the pattern is lower
	// case already.
	for (int32 i = 0; i < n && i + patternLength <= 127; i++)
	{
		int32 k = 0;
		while (k < patternLength && ConstString::toLower (head[i + k]) == pattern[k])
			k++;
		if (k == patternLength)
			return true;
	}
	return false;
}

//------------------------------------------------------------------------------
// The format checker.

class FormatChecker: public ITranslationReceiver
{
public:
	// Set before kResultFailed is returned, which tells this stop from a syntax error.
	bool mismatch = false;

	tresult addLanguage (const char8*, const char16*) override { return kResultOk; }

	tresult addTranslation (const char16* key, const char8*, const char16* text) override
	{
		// A lone "=" stands for the key itself, so there is nothing to compare.
		if (text[0] == u'=' && text[1] == 0)
			return kResultOk;
		const char16* search = text;
		for (const char16* k = key; *k; k++)
		{
			if (*k != u'%')
				continue;
			// Pairs the percent signs in order, each search starting behind the last one found.
			// For the key "%d of %s" and the text "%s of %d" the first pair is d against s, a
			// mismatch.
			const char16* found = search;
			while (*found && *found != u'%')
				found++;
			char16 theirs = 0;
			if (*found)
			{
				theirs = found[1];
				search = found + 1;
			}
			else
				search = text;
			char16 ours = k[1];
			// Only a letter straight after the percent sign is compared: "%%" or "%5d" in the key
			// passes whatever the text has there.
			bool isLetter = (ours >= u'a' && ours <= u'z') || (ours >= u'A' && ours <= u'Z');
			if (ours != theirs && isLetter)
			{
				mismatch = true;
				return kResultFailed;
			}
		}
		return kResultOk;
	}
};

} // namespace

//------------------------------------------------------------------------------

bool FTranslationTable::parse (TranslationParseContext& context, bool showErrors)
{
	// The results are reset first, so empty input returns false with no text, line -1 and no
	// alert.
	context.errorText = static_cast<const char16*> (nullptr);
	context.errorLine = -1;
	if (!context.data || context.size <= 0)
		return false;
	bool ok;
	if (isUtf8File (context.data, context.size))
		ok = readUtf8 (context);
	else
	{
		TranslationTokenizer tokenizer (context);
		ok = tokenizer.read ();
		// The report needs the tokenizer's position, so it is made while the tokenizer still
		// exists.
		if (!ok)
			tokenizer.report (context);
	}
	if (!ok && showErrors)
		UAlertController::showAlert (context.errorText.text16 (), 0, nullptr, nullptr, nullptr, nullptr);
	return ok;
}

bool checkPrintfFormats (const void* bytes, int32 size, String& message, int32& line)
{
	FormatChecker checker;
	TranslationParseContext context;
	context.receiver = &checker;
	context.data = static_cast<const uint8*> (bytes);
	context.size = size;
	context.readLanguages = true;
	if (FTranslationTable::parse (context, false))
		return true;
	// The checker's stop leaves no useful message of its own, so one is made from the line.
	// Message and line are set on failure only.
	if (checker.mismatch)
		message.printf ("printf mismatch at line %d", context.errorLine);
	else
		message = context.errorText;
	line = context.errorLine;
	return false;
}
