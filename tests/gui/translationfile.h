#pragma once
// Translation files for the tests, built from short entries.

#include "base/fstring.h"
#include "gui/utranslator.h"

#include <string>
#include <utility>
#include <vector>

namespace translationtest {

// Languages as (code, name); strings as (key, [(language, text)...]).
struct Entry
{
	std::string key;
	std::vector<std::pair<std::string, std::string>> texts;
};

// A translation file with CR LF line ends; with utf8 it starts with the
// byte-order mark, otherwise it is 8-bit text for the own tokenizer.
inline std::string makeFile (const std::vector<std::pair<std::string, std::string>>& languages,
                             const std::vector<Entry>& entries, bool utf8)
{
	std::string file = utf8 ? "\xEF\xBB\xBF" : "";
	file += "<Translation>\r\n<LanguageTable>\r\n";
	for (auto& [code, name] : languages)
		file += "<language key=\"" + code + "\">" + name + "</language>\r\n";
	file += "</LanguageTable>\r\n<StringTable>\r\n";
	for (const Entry& entry : entries)
	{
		file += "<String Key=\"" + entry.key + "\">\r\n";
		for (auto& [language, text] : entry.texts)
			file += "<" + language + ">" + text + "</" + language + ">\r\n";
		file += "</String>\r\n";
	}
	file += "</StringTable>\r\n</Translation>\r\n";
	return file;
}

inline std::u16string text (const char16* value)
{
	return value ? std::u16string (value) : std::u16string (u"(null)");
}

// Records what the reader hands on.
struct Recorder: ITranslationReceiver
{
	std::vector<std::pair<std::string, std::u16string>> languages;
	struct Translation
	{
		std::u16string key;
		std::string language;
		std::u16string text;
	};
	std::vector<Translation> translations;
	tresult answer = kResultOk;

	tresult addLanguage (const char8* code, const char16* name) override
	{
		languages.emplace_back (code, name);
		return kResultOk;
	}
	tresult addTranslation (const char16* key, const char8* language, const char16* value) override
	{
		translations.push_back ({key, language, value});
		return answer;
	}
};

// Reads the bytes into the recorder without alerts.
inline bool readInto (Recorder& recorder, const std::string& bytes, TranslationParseContext* out = nullptr,
                      bool readLanguages = true)
{
	TranslationParseContext context;
	context.receiver = &recorder;
	context.data = reinterpret_cast<const uint8*> (bytes.data ());
	context.size = static_cast<int32> (bytes.size ());
	context.readLanguages = readLanguages;
	bool ok = FTranslationTable::parse (context, false);
	if (out)
	{
		out->errorText = context.errorText;
		out->errorLine = context.errorLine;
	}
	return ok;
}

} // namespace translationtest
