// Languages and locales: the languages of the user and the system taken from
// the POSIX locale variables, the date and time data of the locales the
// stand-in carries, and the measurement system.

#include "locale.h"

#include "windows.h"
#include "winposix/testing.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace winposix {
namespace {

// Answers which language and locale the user and the system have, and looks up date, time and
// measurement data for a locale. An override set by a test wins; otherwise the POSIX variables are
// read again on every call and their value is translated through a table of language codes. A
// lookup first replaces the default locale identifiers by real languages, then picks a data row by
// primary language alone, so all regions of a language share one row. The first row, the invariant
// one, also serves known languages without data and must stay first.
const LocaleData kLocales[] = {
	{0x7F, u"MM/dd/yyyy", u"dddd, dd MMMM yyyy", u"HH:mm:ss", u"AM", u"PM",
	 {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"},
	 {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"},
	 {u"January", u"February", u"March", u"April", u"May", u"June", u"July", u"August", u"September",
	  u"October", u"November", u"December"},
	 {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun", u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"}, true},
	{0x09, u"M/d/yyyy", u"dddd, MMMM d, yyyy", u"h:mm:ss tt", u"AM", u"PM",
	 {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"},
	 {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"},
	 {u"January", u"February", u"March", u"April", u"May", u"June", u"July", u"August", u"September",
	  u"October", u"November", u"December"},
	 {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun", u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"}, false},
	{0x07, u"dd.MM.yyyy", u"dddd, d. MMMM yyyy", u"HH:mm:ss", u"", u"",
	 {u"Sonntag", u"Montag", u"Dienstag", u"Mittwoch", u"Donnerstag", u"Freitag", u"Samstag"},
	 {u"So", u"Mo", u"Di", u"Mi", u"Do", u"Fr", u"Sa"},
	 {u"Januar", u"Februar", u"März", u"April", u"Mai", u"Juni", u"Juli", u"August", u"September",
	  u"Oktober", u"November", u"Dezember"},
	 {u"Jan", u"Feb", u"Mär", u"Apr", u"Mai", u"Jun", u"Jul", u"Aug", u"Sep", u"Okt", u"Nov", u"Dez"}, true},
	{0x0C, u"dd/MM/yyyy", u"dddd d MMMM yyyy", u"HH:mm:ss", u"", u"",
	 {u"dimanche", u"lundi", u"mardi", u"mercredi", u"jeudi", u"vendredi", u"samedi"},
	 {u"dim.", u"lun.", u"mar.", u"mer.", u"jeu.", u"ven.", u"sam."},
	 {u"janvier", u"février", u"mars", u"avril", u"mai", u"juin", u"juillet", u"août", u"septembre",
	  u"octobre", u"novembre", u"décembre"},
	 {u"janv.", u"févr.", u"mars", u"avr.", u"mai", u"juin", u"juil.", u"août", u"sept.", u"oct.", u"nov.",
	  u"déc."}, true},
	{0x11, u"yyyy/MM/dd", u"yyyy'年'M'月'd'日'", u"H:mm:ss", u"午前", u"午後",
	 {u"日曜日", u"月曜日", u"火曜日", u"水曜日", u"木曜日", u"金曜日", u"土曜日"},
	 {u"日", u"月", u"火", u"水", u"木", u"金", u"土"},
	 {u"1月", u"2月", u"3月", u"4月", u"5月", u"6月", u"7月", u"8月", u"9月", u"10月", u"11月", u"12月"},
	 {u"1月", u"2月", u"3月", u"4月", u"5月", u"6月", u"7月", u"8月", u"9月", u"10月", u"11月", u"12月"}, true},
	{0x0A, u"dd/MM/yyyy", u"dddd, d' de 'MMMM' de 'yyyy", u"H:mm:ss", u"a. m.", u"p. m.",
	 {u"domingo", u"lunes", u"martes", u"miércoles", u"jueves", u"viernes", u"sábado"},
	 {u"dom", u"lun", u"mar", u"mié", u"jue", u"vie", u"sáb"},
	 {u"enero", u"febrero", u"marzo", u"abril", u"mayo", u"junio", u"julio", u"agosto", u"septiembre",
	  u"octubre", u"noviembre", u"diciembre"},
	 {u"ene", u"feb", u"mar", u"abr", u"may", u"jun", u"jul", u"ago", u"sep", u"oct", u"nov", u"dic"}, true},
	{0x10, u"dd/MM/yyyy", u"dddd d MMMM yyyy", u"HH:mm:ss", u"", u"",
	 {u"domenica", u"lunedì", u"martedì", u"mercoledì", u"giovedì", u"venerdì", u"sabato"},
	 {u"dom", u"lun", u"mar", u"mer", u"gio", u"ven", u"sab"},
	 {u"gennaio", u"febbraio", u"marzo", u"aprile", u"maggio", u"giugno", u"luglio", u"agosto", u"settembre",
	  u"ottobre", u"novembre", u"dicembre"},
	 {u"gen", u"feb", u"mar", u"apr", u"mag", u"giu", u"lug", u"ago", u"set", u"ott", u"nov", u"dic"}, true},
	{0x13, u"d-M-yyyy", u"dddd d MMMM yyyy", u"HH:mm:ss", u"", u"",
	 {u"zondag", u"maandag", u"dinsdag", u"woensdag", u"donderdag", u"vrijdag", u"zaterdag"},
	 {u"zo", u"ma", u"di", u"wo", u"do", u"vr", u"za"},
	 {u"januari", u"februari", u"maart", u"april", u"mei", u"juni", u"juli", u"augustus", u"september",
	  u"oktober", u"november", u"december"},
	 {u"jan", u"feb", u"mrt", u"apr", u"mei", u"jun", u"jul", u"aug", u"sep", u"okt", u"nov", u"dec"}, true},
	{0x16, u"dd/MM/yyyy", u"dddd, d' de 'MMMM' de 'yyyy", u"HH:mm:ss", u"", u"",
	 {u"domingo", u"segunda-feira", u"terça-feira", u"quarta-feira", u"quinta-feira", u"sexta-feira",
	  u"sábado"},
	 {u"dom", u"seg", u"ter", u"qua", u"qui", u"sex", u"sáb"},
	 {u"janeiro", u"fevereiro", u"março", u"abril", u"maio", u"junho", u"julho", u"agosto", u"setembro",
	  u"outubro", u"novembro", u"dezembro"},
	 {u"jan", u"fev", u"mar", u"abr", u"mai", u"jun", u"jul", u"ago", u"set", u"out", u"nov", u"dez"}, true},
};

// POSIX language codes and the Windows language they stand for. A null region
// matches any; more specific rows come first.
struct LanguageName
{
	const char* code;
	// Compared exactly, including case, with the part of the locale name after the underscore.
	const char* region;
	WORD primary;
	WORD sublanguage;
};

// The search stops at the first fit, so a row with a region has to stand before the null row of
// the same code: with "en" first, "en_GB" would never reach sublanguage 2. The primary values also
// decide which languages knownLanguage accepts, so a new data row in kLocales needs its language
// here as well.
const LanguageName kLanguageNames[] = {
	{"en", "GB", 0x09, 2}, {"en", nullptr, 0x09, 1}, {"de", nullptr, 0x07, 1}, {"fr", nullptr, 0x0C, 1},
	{"ja", nullptr, 0x11, 1}, {"es", nullptr, 0x0A, 1}, {"it", nullptr, 0x10, 1}, {"ar", nullptr, 0x01, 1},
	{"bg", nullptr, 0x02, 1}, {"ca", nullptr, 0x03, 1}, {"zh", "CN", 0x04, 2}, {"zh", nullptr, 0x04, 1},
	{"cs", nullptr, 0x05, 1}, {"da", nullptr, 0x06, 1}, {"el", nullptr, 0x08, 1}, {"fi", nullptr, 0x0B, 1},
	{"he", nullptr, 0x0D, 1}, {"hu", nullptr, 0x0E, 1}, {"is", nullptr, 0x0F, 1}, {"ko", nullptr, 0x12, 1},
	{"nl", nullptr, 0x13, 1}, {"nb", nullptr, 0x14, 1}, {"no", nullptr, 0x14, 1}, {"nn", nullptr, 0x14, 2},
	{"pl", nullptr, 0x15, 1}, {"pt", "PT", 0x16, 2}, {"pt", nullptr, 0x16, 1}, {"ro", nullptr, 0x18, 1},
	{"ru", nullptr, 0x19, 1}, {"hr", nullptr, 0x1A, 1}, {"sr", nullptr, 0x1A, 2}, {"sk", nullptr, 0x1B, 1},
	{"sq", nullptr, 0x1C, 1}, {"sv", nullptr, 0x1D, 1}, {"th", nullptr, 0x1E, 1}, {"tr", nullptr, 0x1F, 1},
	{"ur", nullptr, 0x20, 1}, {"id", nullptr, 0x21, 1}, {"uk", nullptr, 0x22, 1}, {"be", nullptr, 0x23, 1},
	{"sl", nullptr, 0x24, 1}, {"et", nullptr, 0x25, 1}, {"lv", nullptr, 0x26, 1}, {"lt", nullptr, 0x27, 1},
	{"fa", nullptr, 0x29, 1}, {"vi", nullptr, 0x2A, 1}, {"hy", nullptr, 0x2B, 1}, {"az", nullptr, 0x2C, 1},
	{"eu", nullptr, 0x2D, 1}, {"mk", nullptr, 0x2F, 1}, {"af", nullptr, 0x36, 1}, {"fo", nullptr, 0x38, 1},
	{"hi", nullptr, 0x39, 1}, {"ms", nullptr, 0x3E, 1},
};

constexpr LANGID kEnglishUS = MAKELANGID (0x09, 1);

// 0 means no override in all three. They are atomic so that a test can change them while other
// threads read.
std::atomic<LANGID> testUILanguage {0};
std::atomic<LANGID> testSystemLanguage {0};
std::atomic<LCID> testUserLocale {0};

bool knownLanguage (WORD primary)
{
	// The invariant language has no POSIX code and so no row in the table; it has to be accepted
	// separately.
	if (primary == PRIMARYLANGID (LOCALE_INVARIANT))
		return true;
	for (const LanguageName& name : kLanguageNames)
		if (name.primary == primary)
			return true;
	return false;
}

// "de_AT.UTF-8@euro" is German of Austria; "C", "POSIX" and what we do not
// know are English of the United States.
LANGID languageOfLocaleName (const char* name)
{
	if (!name || !name[0])
		return kEnglishUS;
	std::string text (name);
	// Cuts off encoding and modifier. If neither is there, the search gives npos and substr keeps
	// the whole name.
	text = text.substr (0, text.find_first_of (".@"));
	std::string code = text.substr (0, text.find ('_'));
	// Stays empty for a bare "en", which then fits only a row with a null region.
	std::string region = text.find ('_') == std::string::npos ? std::string () : text.substr (text.find ('_') + 1);
	// "en_GB.UTF-8" arrives as "en" and "GB" and gives 0x0809, sublanguage 2 shifted left by 10
	// bits plus 0x09. "en_AU" has no row of its own, falls to the null region and gives 0x0409.
	for (const LanguageName& entry : kLanguageNames)
		if (code == entry.code && (!entry.region || region == entry.region))
			return MAKELANGID (entry.primary, entry.sublanguage);
	return kEnglishUS;
}

// The first of the variables that is set and not empty.
const char* firstSet (std::initializer_list<const char*> variables)
{
	// An empty variable counts as unset, as POSIX has it, so the next one gets its turn. The
	// pointer returned belongs to the environment and is valid only until that variable changes;
	// the callers here turn it into a language at once.
	for (const char* variable : variables)
		if (const char* value = getenv (variable); value && value[0])
			return value;
	return nullptr;
}

// The language of a locale identifier, with the user's and the system's
// default locales looked up.
LANGID resolveLanguage (LCID locale)
{
	// Drops the sort order in the upper half of the identifier; only the language is compared from
	// here on.
	LANGID language = LANGIDFROMLCID (locale);
	// The neutral language 0 is treated like the user default. Both go through GetUserDefaultLCID,
	// so an override by setUserLocale reaches findLocale and GetLocaleInfoW too.
	if (language == 0 || language == LOCALE_USER_DEFAULT)
		return LANGIDFROMLCID (GetUserDefaultLCID ());
	if (language == LOCALE_SYSTEM_DEFAULT)
		return GetSystemDefaultLangID ();
	return language;
}

} // namespace

// Null only for a language that is in neither table. The result points into the constant table, so
// callers must not free it and may keep it.
const LocaleData* findLocale (LCID locale)
{
	WORD primary = PRIMARYLANGID (resolveLanguage (locale));
	if (!knownLanguage (primary))
		return nullptr;
	for (const LocaleData& data : kLocales)
		if (data.primaryLanguage == primary)
			return &data;
	// A language with a code but no data gets the invariant row: Polish, 0x15, is known and so
	// reads "MM/dd/yyyy" and English month names, and counts as metric.
	return &kLocales[0];
}

} // namespace winposix

LANGID GetUserDefaultUILanguage ()
{
	// The value is loaded once, so the one tested is also the one returned even if a test changes
	// it meanwhile.
	if (LANGID language = winposix::testUILanguage.load ())
		return language;
	// The order is the POSIX precedence: LC_ALL overrides the category, and LANG is the fallback.
	return winposix::languageOfLocaleName (winposix::firstSet ({"LC_ALL", "LC_MESSAGES", "LANG"}));
}

LANGID GetSystemDefaultLangID ()
{
	if (LANGID language = winposix::testSystemLanguage.load ())
		return language;
	// Looks at LANG alone, so user and system can differ: with LC_ALL=ja_JP and LANG=de_DE the
	// user interface is Japanese, 0x0411, and the system German, 0x0407.
	return winposix::languageOfLocaleName (winposix::firstSet ({"LANG"}));
}

LCID GetUserDefaultLCID ()
{
	if (LCID locale = winposix::testUserLocale.load ())
		return locale;
	// Uses LC_TIME where the interface language uses LC_MESSAGES, so dates can follow another
	// locale than the texts.
	return MAKELCID (winposix::languageOfLocaleName (winposix::firstSet ({"LC_ALL", "LC_TIME", "LANG"})),
	                 SORT_DEFAULT);
}

int GetLocaleInfoW (LCID locale, LCTYPE type, LPWSTR data, int size)
{
	// A null buffer is allowed only with size 0, which asks for the length.
	if (size < 0 || (size > 0 && !data))
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return 0;
	}
	const winposix::LocaleData* localeData = winposix::findLocale (locale);
	if (!localeData)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return 0;
	}
	// The measurement system is the only type answered. The no-override flag is masked out first,
	// as it makes no difference here; any other extra bit fails.
	if ((type & ~LOCALE_NOUSEROVERRIDE) != LOCALE_IMEASURE)
	{
		SetLastError (ERROR_INVALID_FLAGS);
		return 0;
	}
	// Only the United States measure in U.S. units.
	bool metric = localeData->metric;
	// The English row is shared by all regions and says not metric, so the sublanguage has to be
	// checked as well: 0x0409 stays at U.S. units, 0x0809 becomes metric. The locale is resolved
	// again because the caller may have passed a default identifier.
	LANGID language = winposix::resolveLanguage (locale);
	if (PRIMARYLANGID (language) == 0x09 && SUBLANGID (language) != 1)
		metric = true;
	// The length counts the terminator: one digit and the null. It is reported only after the
	// checks above, so a bad locale or type fails even when just the length is asked for.
	if (size == 0)
		return 2;
	// Only size 1 gets here, too small for digit and terminator; the buffer is left untouched.
	if (size < 2)
	{
		SetLastError (ERROR_INSUFFICIENT_BUFFER);
		return 0;
	}
	// The digits are those of Windows: "0" for metric, "1" for U.S. units.
	data[0] = metric ? u'0' : u'1';
	data[1] = 0;
	return 2;
}

namespace winposix::testing {

// Nothing is cached, so a change shows from the next query on, and passing 0 to any of these
// setters returns to the environment variables.
void setUserUILanguage (LANGID language) { testUILanguage = language; }
void setSystemDefaultLanguage (LANGID language) { testSystemLanguage = language; }
void setUserLocale (LCID locale) { testUserLocale = locale; }

} // namespace winposix::testing
