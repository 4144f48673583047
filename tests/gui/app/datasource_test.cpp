// Data sources: the plain container and the data converter that derives text,
// paths, a bitmap and objects through the converter registry.

#include "gui/app/udataconverter.h"
#include "gui/app/udatacontainer.h"

#include "collect/cmstring.h"
#include "foreigndata.h"
#include "gui/app/converter.h"
#include "gui/app/oleimportdatasource.h"
#include "gui/draw/ubitmap.h"
#include "net/urlpathconverter.h"
#include "storage/fnpath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An object of this test program that the registry turns into text.
class Note: public CmObject
{
public:
	explicit Note (const char8* text) : text (text) {}
	std::string text;
};

// Gives null for a source that is not a CmObject as well as for one of another class, since
// dynamic_cast passes a null pointer through. Callers use the result as a yes-or-no test.
Note* asNote (FUnknown* source)
{
	return dynamic_cast<Note*> (castToCmObject (source));
}

// The test's entry in the process's registry: it makes text of notes and
// notes every object it is asked to make a bitmap of. Added once; the tests
// switch it on.
class NoteConverter: public ObjectConverter
{
public:
	// The class name decides the answer. For a bitmap the source is logged and refused, so a
	// search has to go on to its next candidate. For a string the entry agrees only if the source
	// is a note.
	tresult canConvert (FUnknown* source, const char8* className) override
	{
		// Tested before the logging below, so a switched-off entry leaves nothing in asked.
		if (!active)
			return kResultFalse;
		if (std::string (className) == "UBitmap")
		{
			CmObject* object = castToCmObject (source);
			// A note is logged by its text, a path as "path" and anything else as "?". The check
			// of object keeps a null cast from being called.
			asked.push_back (asNote (source) ? asNote (source)->text : object && object->isKindOf ("FPath") ? "path" : "?");
			return kResultFalse;
		}
		return std::string (className) == "CmString" && asNote (source) ? kResultOk : kResultFalse;
	}
	FUnknown* convert (FUnknown* source, const char8*) override
	{
		// Counted before the source is looked at, so a call that ends in null counts too. Tests
		// read this to tell a mere question from a real conversion.
		made++;
		Note* note = asNote (source);
		return note ? static_cast<CmObject*> (new CmString (note->text.c_str ())) : nullptr;
	}

	// Off except between SetUp and TearDown, because the registered entry outlives the single
	// test.
	bool active = false;
	std::vector<std::string> asked;
	int made = 0;
};

NoteConverter& noteConverter ()
{
	// The lambda runs on the first call only. Later calls return the same object, so the registry
	// does not collect one entry per test.
	static NoteConverter* entry = [] {
		auto* made = new NoteConverter;
		Converter::instance ().addConverter (made);
		return made;
	}();
	return *entry;
}

class DataSources: public ::testing::Test
{
protected:
	// The entry is shared by the tests in this fixture. Without the reset, exact checks such as
	// made being 0 would depend on which tests ran before.
	void SetUp () override
	{
		noteConverter ().active = true;
		noteConverter ().asked.clear ();
		noteConverter ().made = 0;
	}
	void TearDown () override { noteConverter ().active = false; }

	// A null path gives an empty string, so a failed cast shows up as a failed comparison and not
	// as a crash.
	static std::u16string textOf (FPath* path)
	{
		String text;
		if (path)
			path->getFullPath (text);
		text.makeWide ();
		return text.text16 () ? std::u16string (text.text16 ()) : std::u16string ();
	}
	static std::u16string textOf (const String& text)
	{
		// makeWide changes the string it is called on, so it works on a copy and the caller's text
		// keeps its form.
		String copy (text);
		copy.makeWide ();
		return copy.text16 () ? std::u16string (copy.text16 ()) : std::u16string ();
	}
};

} // namespace

TEST_F (DataSources, AContainerOffersWhatItWasGiven)
{
	IDataContainer* container = createDataContainer ();
	ASSERT_NE (container, nullptr);
	String text;
	EXPECT_FALSE (container->hasText ());
	EXPECT_FALSE (container->getText (text));
	EXPECT_FALSE (container->hasObjects ());
	EXPECT_EQ (container->getObject (0), nullptr);

	// The creator holds the first reference and the container adds the second, so the test still
	// has to release the note at the end.
	auto* note = new Note ("a note");
	EXPECT_TRUE (container->addObject (note));
	EXPECT_EQ (note->getRefCount (), 2) << "objects are retained";
	auto* path = new FNPath (u"Z:\\tmp\\take.wav", FPath::kFile);
	EXPECT_TRUE (container->addFile (path));
	EXPECT_EQ (path->getRefCount (), 1) << "a path's reference is taken over";
	auto* bitmap = new UBitmap;
	EXPECT_TRUE (container->setBitmap (bitmap));
	EXPECT_TRUE (container->setText (ConstString (u"text")));
	EXPECT_TRUE (container->setRtf (ConstString ("{\\rtf1 x}")));

	// Valid indices run from 0 to the count less one. With one object and one file, index 1 and
	// index -1 both give null.
	EXPECT_EQ (container->countObjects (), 1);
	EXPECT_EQ (container->getObject (0), note);
	EXPECT_EQ (container->getObject (1), nullptr);
	EXPECT_EQ (container->countFiles (), 1);
	EXPECT_EQ (container->getFile (0), path);
	EXPECT_EQ (container->getFile (-1), nullptr);
	EXPECT_EQ (container->getBitmap (), bitmap);
	ASSERT_TRUE (container->getText (text));
	EXPECT_EQ (textOf (text), u"text");
	// text still holds "text" from the call above, so this also shows that the old content is
	// replaced, not appended to.
	ASSERT_TRUE (container->getRtf (text));
	EXPECT_EQ (textOf (text), u"{\\rtf1 x}");

	void* found = nullptr;
	ASSERT_EQ (static_cast<FUnknown*> (container)->queryInterface (IDataSource::iid, &found), kResultOk);
	EXPECT_EQ (found, static_cast<IDataSource*> (container));
	// The successful query added a reference, so the container now has two. This release leaves it
	// alive with the note at 2; the next one destroys it and the note drops to 1.
	container->release ();
	EXPECT_EQ (note->getRefCount (), 2) << "one query reference, still held";
	container->release ();
	EXPECT_EQ (note->getRefCount (), 1);
	note->release ();
}

TEST_F (DataSources, TheSourceIdentifierIsMadeInThisProcess)
{
	// Never a constant: zero, or the container's fixed one, would let
	// another process's objects pass for this one's.
	EXPECT_NE (IDataSource::iid, FUID ());
	EXPECT_NE (IDataSource::iid, IDataContainer::iid);
	// The identifier is written as 32 characters, which fit in the 40 with room for the
	// terminator.
	char8 text[40] = {};
	IDataSource::iid.toString (text);
	EXPECT_EQ (std::string (text).size (), 32u);
}

TEST_F (DataSources, TextIsDerivedFromAnObjectThatStaysAsItIs)
{
	IDataContainer* container = createDataContainer ();
	auto* note = new Note ("from the note");
	container->addObject (note);
	// The second argument is what isNoSynthesis reports. Text is still derived from objects when
	// it is true.
	UDataConverter converter (container, true);
	// The converter holds its own reference to the source, so the container lives on until the
	// converter goes out of scope.
	container->release ();

	EXPECT_TRUE (converter.hasText ());
	EXPECT_EQ (noteConverter ().made, 0) << "the question makes nothing";
	String text;
	ASSERT_TRUE (converter.getText (text));
	EXPECT_EQ (textOf (text), u"from the note");
	ASSERT_TRUE (converter.getText (text));
	// Two getText calls led to one conversion. A count of 2 would mean the derived text was not
	// kept.
	EXPECT_EQ (noteConverter ().made, 1) << "found once, then kept";
	EXPECT_EQ (converter.countObjects (), 1);
	EXPECT_EQ (converter.getObject (0), note);
	EXPECT_FALSE (converter.hasFiles ());
	EXPECT_FALSE (converter.hasRtf ());
	note->release ();
}

// Files are numbered among the paths found, not by object index: the note is object 0 and yields
// nothing, so the path, object 1, becomes file 0.
TEST_F (DataSources, PathsAreDerivedFromObjects)
{
	IDataContainer* container = createDataContainer ();
	auto* note = new Note ("no path");
	auto* path = new FNPath (u"Z:\\tmp\\dir", FPath::kFolder);
	container->addObject (note);
	container->addObject (path);
	UDataConverter converter (container, true);
	container->release ();
	EXPECT_TRUE (converter.hasFiles ());
	ASSERT_EQ (converter.countFiles (), 1);
	EXPECT_EQ (converter.getFile (0), path);
	EXPECT_EQ (converter.getFile (1), nullptr);
	note->release ();
	path->release ();
}

TEST_F (DataSources, DataFromOtherProgramsBecomesPathsThenTheText)
{
	// Two formats in one source: a drop list of two paths and a text. They become 2 + 1 = 3
	// objects, paths at 0 and 1, text at 2.
	auto* data = new ForeignData ({{CF_HDROP, dropBlock ({u"Z:\\tmp\\one.wav", u"Z:\\tmp\\two.wav"})},
	                               {CF_UNICODETEXT, wideBlock (u"dropped text")}});
	auto* import = new OleImportDataSource (data);
	// data is still read further down. It stays valid because the import source holds a reference,
	// and the converter in turn holds the import source.
	data->Release ();
	// False permits synthesis, which is what lets paths and text be offered as objects here.
	UDataConverter converter (import, false);
	import->release ();

	EXPECT_TRUE (converter.hasObjects ());
	ASSERT_EQ (converter.countObjects (), 3);
	EXPECT_EQ (textOf (FPath::cast (converter.getObject (0))), u"Z:\\tmp\\one.wav");
	EXPECT_EQ (textOf (FPath::cast (converter.getObject (1))), u"Z:\\tmp\\two.wav");
	auto* text = dynamic_cast<CmString*> (converter.getObject (2));
	ASSERT_NE (text, nullptr);
	EXPECT_EQ (textOf (text->getString ()), u"dropped text");
	EXPECT_EQ (converter.getObject (3), nullptr);
	EXPECT_EQ (data->blocksLeft (), 0) << "every medium is released";

	// Data leaving the program invents no objects.
	auto* textOnly = new ForeignData ({{CF_UNICODETEXT, wideBlock (u"only text")}});
	auto* plain = new OleImportDataSource (textOnly);
	textOnly->Release ();
	// With synthesis off the text itself is still offered, but no string object is made of it, so
	// the count stays 0.
	UDataConverter outgoing (plain, true);
	plain->release ();
	EXPECT_TRUE (outgoing.hasText ());
	EXPECT_FALSE (outgoing.hasObjects ());
	EXPECT_EQ (outgoing.countObjects (), 0);
}

TEST_F (DataSources, ABitmapIsLookedForInEveryObjectBeforeAnyFile)
{
	IDataContainer* container = createDataContainer ();
	auto* first = new Note ("first");
	auto* second = new Note ("second");
	container->addObject (first);
	container->addObject (second);
	// No release for this path at the end, as addFile takes over the reference; the two notes are
	// retained and must be released.
	container->addFile (new FNPath (u"Z:\\tmp\\picture.bmp", FPath::kFile));
	UDataConverter converter (container, true);
	container->release ();

	EXPECT_FALSE (converter.hasBitmap ());
	// Compared before getBitmap is called, so the list shows the candidates of a single search.
	// Each one is refused, which drives the search through both notes to the file.
	EXPECT_EQ (noteConverter ().asked, (std::vector<std::string> {"first", "second", "path"}));
	EXPECT_EQ (converter.getBitmap (), nullptr);
	first->release ();
	second->release ();
}

TEST_F (DataSources, AnEmptyConverterOffersNothing)
{
	// Built without a source, so each question below must cope with having nothing to ask.
	UDataConverter empty;
	String text;
	EXPECT_FALSE (empty.hasObjects () || empty.hasText () || empty.hasRtf () || empty.hasFiles () || empty.hasBitmap ());
	EXPECT_FALSE (empty.getText (text));
	EXPECT_EQ (empty.countObjects () + empty.countFiles (), 0);
	EXPECT_EQ (empty.getObject (0), nullptr);
	EXPECT_EQ (empty.getFile (0), nullptr);
	EXPECT_EQ (empty.getBitmap (), nullptr);
	EXPECT_STREQ (empty.className (), "UDataConverter");

	// A copy shares the source with a reference of its own.
	IDataContainer* container = createDataContainer ();
	container->setText (ConstString (u"shared"));
	auto* converter = new UDataConverter (container, true);
	auto* copy = static_cast<UDataConverter*> (converter->clone ());
	container->release ();
	converter->release ();
	// The container's and the first converter's references are gone by now; the text can only come
	// through the reference the copy took.
	ASSERT_TRUE (copy->getText (text));
	EXPECT_EQ (textOf (text), u"shared");
	EXPECT_TRUE (copy->isNoSynthesis ());
	copy->release ();
}
