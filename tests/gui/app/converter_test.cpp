// The converter registry with its typed conversions, and the file-filter list.

#include "gui/app/converter.h"
#include "gui/app/ufilefilter.h"

#include "collect/cmstring.h"
#include "gui/draw/ubitmap.h"
#include "net/urlpathconverter.h"
#include "storage/fnpath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// An entry with a fixed answer and a fixed result, noting what it was asked.
class ScriptedEntry: public ObjectConverter
{
public:
	// The result is borrowed and not counted: the test has to keep it alive for as long as the
	// entry may hand it out.
	ScriptedEntry (tresult answer, CmObject* result) : answer (answer), result (result) {}

	tresult canConvert (FUnknown*, const char8* className) override
	{
		asked.push_back (className);
		return answer;
	}
	// Hands out a new reference on each call, which the caller releases. A null result plays an
	// entry that is willing but makes nothing. These calls are counted, while canConvert notes the
	// class names it is asked for.
	FUnknown* convert (FUnknown*, const char8*) override
	{
		converted++;
		if (result)
			result->addRef ();
		return result;
	}

	tresult answer;
	CmObject* result;
	std::vector<std::string> asked;
	int converted = 0;
};

// Holds the reference it is given.
template <class T>
struct Held
{
	// No reference is added: the first reference of a new object passes to the holder and is
	// released at its end. A holder must not be copied, as both copies would release the same
	// reference.
	explicit Held (T* p) : p (p) {}
	~Held ()
	{
		if (p)
			p->release ();
	}
	T* operator-> () const { return p; }
	operator T* () const { return p; }
	T* p;
};

} // namespace

TEST (Converter, WithoutEntriesOnlyTheSourceItselfConverts)
{
	Converter registry;
	Held<CmString> text (new CmString ("kept"));
	FUnknown* asText = static_cast<CmObject*> (text);
	int32 count = text->getRefCount ();

	CmString* same = registry.convertToString (asText);
	// The typed conversion hands back the source itself with one more reference, so the caller
	// releases it just like a newly made object.
	EXPECT_EQ (same, text.p);
	EXPECT_EQ (text->getRefCount (), count + 1);
	same->release ();
	EXPECT_TRUE (registry.canConvertToString (asText));

	Held<CmObject> other (new CmObject);
	Held<FNPath> path (new FNPath (u"Z:\\tmp\\a.wav", FPath::kFile));
	FUnknown* asPath = static_cast<CmObject*> (path);
	for (FUnknown* source : {static_cast<FUnknown*> (other.p), asPath})
	{
		EXPECT_EQ (registry.convertToString (source), nullptr);
		EXPECT_FALSE (registry.canConvertToString (source));
		EXPECT_EQ (registry.convertToBitmap (source), nullptr);
		EXPECT_FALSE (registry.canConvertToBitmap (source));
	}
	// The untyped calls ask the entries alone: even "CmString" for a CmString fails here, while
	// convertToString above returned the source.
	for (const char8* name : {"CmString", "FPath", "UBitmap", "CmObject"})
	{
		EXPECT_FALSE (registry.canConvert (asText, name));
		EXPECT_EQ (registry.convert (asText, name), nullptr);
	}

	// A path converts to a path by itself, with no entry knowing "FPath".
	EXPECT_TRUE (registry.canConvertToPath (asPath));
	FPath* samePath = registry.convertToPath (asPath);
	EXPECT_EQ (samePath, static_cast<FPath*> (path.p));
	samePath->release ();
	EXPECT_FALSE (registry.canConvertToPath (asText));
	EXPECT_EQ (registry.convertToString (nullptr), nullptr);
}

TEST (Converter, AFailedAnswerStopsTheQuestionButNotTheConversion)
{
	Held<CmString> made (new CmString ("made"));
	// For canConvert this answer is stronger than kResultFalse: it ends the search, while
	// kResultFalse passes the question on to the next entry.
	Held<ScriptedEntry> refusing (new ScriptedEntry (kResultFailed, nullptr));
	Held<ScriptedEntry> able (new ScriptedEntry (kResultOk, made));
	Converter registry;
	registry.addConverter (refusing);
	registry.addConverter (able);
	Held<CmObject> source (new CmObject);

	EXPECT_FALSE (registry.canConvert (source, "CmString"));
	EXPECT_TRUE (able->asked.empty ()) << "canConvert ends at the failed answer";

	FUnknown* result = registry.convert (source, "CmString");
	EXPECT_EQ (result, static_cast<FUnknown*> (static_cast<CmObject*> (made)));
	EXPECT_EQ (able->converted, 1) << "convert goes on past it";
	result->release ();
	EXPECT_FALSE (registry.canConvertToString (source)) << "nor does the typed question go on";
}

TEST (Converter, TheFirstWillingEntryIsFinalEvenWhenItMakesNothing)
{
	Held<CmString> other (new CmString ("other"));
	// Says yes and then delivers null. The untyped convert takes that null as its result and does
	// not turn to the next entry.
	Held<ScriptedEntry> empty (new ScriptedEntry (kResultOk, nullptr));
	Held<ScriptedEntry> able (new ScriptedEntry (kResultOk, other));
	Converter registry;
	registry.addConverter (empty);
	registry.addConverter (able);
	Held<CmString> source (new CmString ("source"));
	FUnknown* asSource = static_cast<CmObject*> (source);

	EXPECT_EQ (registry.convert (asSource, "CmString"), nullptr);
	EXPECT_EQ (able->converted, 0);
	CmString* text = registry.convertToString (asSource);
	EXPECT_EQ (text, source.p) << "the typed conversion falls back to the source itself";
	text->release ();

	// An entry's own object wins over the source.
	Converter preferring;
	preferring.addConverter (able);
	CmString* converted = preferring.convertToString (asSource);
	EXPECT_EQ (converted, other.p);
	converted->release ();
}

TEST (Converter, EntriesAreAskedInOrderAsOftenAsAdded)
{
	Held<ScriptedEntry> entry (new ScriptedEntry (kResultFalse, nullptr));
	Converter registry;
	registry.addConverter (entry);
	registry.addConverter (entry);
	// Null is ignored, so the count stays at 2, while the same entry added twice counts as two.
	registry.addConverter (nullptr);
	EXPECT_EQ (registry.getCount (), 2);
	Held<CmObject> source (new CmObject);
	EXPECT_FALSE (registry.canConvertToBitmap (source));
	EXPECT_EQ (entry->asked, (std::vector<std::string> {"UBitmap", "UBitmap"}));

	// A copy holds the same entries, each with a reference of its own.
	int32 count = entry->getRefCount ();
	// The copy belongs to the caller. Releasing it gives back the two references it took on the
	// entry.
	auto* copy = static_cast<Converter*> (registry.clone ());
	EXPECT_EQ (copy->getCount (), 2);
	EXPECT_EQ (entry->getRefCount (), count + 2);
	copy->release ();
	EXPECT_EQ (entry->getRefCount (), count);
}

//------------------------------------------------------------------------------
// File filters: one list for the process, kept till exit.

TEST (UFileFilter, AnEmptyListAnswersNothing)
{
	// The list has no removal: a process of its own sees it empty whatever ran before.
	GTEST_FLAG_SET (death_test_style, "threadsafe");
	// The threadsafe style starts the program anew for this statement, so filters added by other
	// tests are not there. A failed expectation in the child would not reach the parent, so the
	// exit code carries the result: 0 only if all four answers are right.
	EXPECT_EXIT (
		{
			bool ok = UFileFilter::countFilters () == 0 && UFileFilter::getFilter (0) == nullptr;
			ok &= UFileFilter::findFilter ("WAV") == nullptr;
			ok &= UFileFilter::findFilterForType (FFileType (u"Wave", nullptr, u"wav", nullptr, nullptr, nullptr)) ==
			      nullptr;
			std::_Exit (ok ? 0 : 1);
		},
		::testing::ExitedWithCode (0), "");
}

TEST (UFileFilter, FiltersAreFoundByPositionTypeAndExactName)
{
	// The list may already hold filters from elsewhere in the process, so positions and counts are
	// taken relative to this number.
	int32 before = UFileFilter::countFilters ();
	FFileType wave (u"Wave", nullptr, u"wav", nullptr, u"audio/wav", nullptr);
	FFileType dosOnly (u"Aiff", nullptr, u"aif", nullptr, nullptr, nullptr);
	Held<UFileFilter> first (new UFileFilter (wave, "WAV"));
	Held<UFileFilter> second (new UFileFilter (wave, "Wave 2"));
	Held<UFileFilter> aiff (new UFileFilter (dosOnly, "AIFF"));
	Held<UFileFilter> unnamed (new UFileFilter (dosOnly));
	for (UFileFilter* filter : {first.p, second.p, aiff.p, unnamed.p})
		UFileFilter::addFilter (filter);
	// Null is not added: the count rises by 4 for five calls.
	UFileFilter::addFilter (nullptr);
	int32 count = UFileFilter::countFilters ();
	ASSERT_EQ (count, before + 4);
	EXPECT_EQ (first->getRefCount (), 2) << "the list holds a reference";

	EXPECT_EQ (UFileFilter::getFilter (before), first.p);
	EXPECT_EQ (UFileFilter::getFilter (count - 1), unnamed.p);
	EXPECT_EQ (UFileFilter::getFilter (-1), nullptr);
	EXPECT_EQ (UFileFilter::getFilter (count), nullptr);

	// The type asked for carries a MIME type and nothing else, and that is enough for a match.
	EXPECT_EQ (UFileFilter::findFilterForType (FFileType (nullptr, nullptr, nullptr, nullptr, u"audio/wav", nullptr)),
	           first.p)
	    << "of two with the same type, the one added first";
	// DOS types are compared without regard to case, "AIF" against "aif", and they decide here
	// because the filter has no MIME type. Two filters have this type, and the earlier one wins.
	FFileType aifWithMime (u"x", nullptr, u"AIF", nullptr, u"audio/aiff", nullptr);
	EXPECT_EQ (UFileFilter::findFilterForType (aifWithMime), aiff.p) << "an empty MIME type, an equal DOS type";
	EXPECT_EQ (UFileFilter::findFilterForType (FFileType (u"Wave", nullptr, nullptr, nullptr, nullptr, nullptr)),
	           nullptr)
	    << "names do not make types equal";

	EXPECT_EQ (UFileFilter::findFilter ("Wave 2"), second.p);
	// Names are compared with their case, so "wav" does not find "WAV".
	EXPECT_EQ (UFileFilter::findFilter ("wav"), nullptr);
	EXPECT_EQ (UFileFilter::findFilter ("Wave"), nullptr) << "the whole name";
	EXPECT_EQ (UFileFilter::findFilter (nullptr), nullptr);
	EXPECT_EQ (unnamed->getName (), nullptr);

	Held<CmObject> plain (new CmObject);
	EXPECT_EQ (UFileFilter::cast (plain), nullptr);
	EXPECT_EQ (UFileFilter::cast (aiff), aiff.p);
	EXPECT_EQ (UFileFilter::cast (nullptr), nullptr);
}
